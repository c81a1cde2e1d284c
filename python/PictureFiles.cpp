// The module's one door into greylab-batch (batch/): loading, the output formats' names and
// saving, used as the tool uses them.

#include "python/PictureFiles.h"

#include "batch/CommandLine.h"
#include "batch/OutputFormat.h"
#include "batch/OutputPaths.h"
#include "batch/PictureLoading.h"
#include "batch/PictureSaving.h"

namespace greylab::python {

namespace {

// greylab-batch takes "-" for standard input or output; a path given here is a file.
std::string asFileName(const std::string& path) {
    return path == batch::kStandardStream ? "./" + path : path;
}

}  // namespace

TBitmap readPictureFile(const std::string& path) {
    return batch::loadPicture(asFileName(path)).bitmap;
}

std::optional<formats::PictureFormat> formatNamed(std::string_view name) {
    if (const auto choice = batch::formatNamed(name)) return choice->format;
    return std::nullopt;
}

const char* formatNames() { return batch::formatNamesForMessages(); }

formats::PictureFormat formatForPath(const std::string& path) {
    return batch::formatForOutputName(path);
}

void writePictureFile(const TBitmap& bitmap, const std::string& path, formats::PictureFormat format,
                      int jpegQuality) {
    batch::OutputTarget target;
    target.path = asFileName(path);
    target.format = format;
    batch::savePicture(bitmap, target, format, jpegQuality);
}

}  // namespace greylab::python
