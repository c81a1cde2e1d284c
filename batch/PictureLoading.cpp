#include "batch/PictureLoading.h"

#include <unistd.h>

#include "batch/CommandLine.h"
#include "formats/FileBytes.h"

namespace greylab::batch {

LoadedPicture loadPicture(const std::string& input, BlockPool* blocks) {
    if (input == kStandardStream) return decodeAnyPicture(formats::readToEnd(STDIN_FILENO).bytes());
    return loadAnyPictureFile(input, blocks);
}

}  // namespace greylab::batch
