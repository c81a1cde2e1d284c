// Picture files exactly as greylab-batch reads and writes them: the same functions it
// calls (platform/graphics/AnyPictureFile.h, formats/OutputFormats.h).

#include "python/PictureFiles.h"

#include "formats/OutputFormats.h"
#include "platform/graphics/AnyPictureFile.h"

namespace greylab::python {

TBitmap readPictureFile(const std::string& path) { return loadAnyPictureFile(path).bitmap; }

std::optional<formats::PictureFormat> formatNamed(std::string_view name) {
    if (const auto choice = formats::formatNamed(name)) return choice->format;
    return std::nullopt;
}

const char* formatNames() { return formats::formatNamesForMessages(); }

formats::PictureFormat formatForPath(const std::string& path) {
    return formats::formatForOutputName(path);
}

void writePictureFile(const TBitmap& bitmap, const std::string& path, formats::PictureFormat format,
                      int jpegQuality) {
    saveAnyPictureFile(bitmap, path, format, jpegQuality);
}

}  // namespace greylab::python
