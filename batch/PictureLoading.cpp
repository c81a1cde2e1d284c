/*
 * Opens inputs and decodes whole pictures; a named file is read again by its name, not through the
 * descriptor opened earlier.
 */
#include "batch/PictureLoading.h"

#include <fcntl.h>
#include <unistd.h>

#include "batch/CommandLine.h"
#include "formats/FileBytes.h"

namespace greylab::batch {

OpenedInput openInput(const std::string& name) {
    if (name == kStandardStream) return {name, formats::asRegularFile(STDIN_FILENO)};
    return {name, formats::FileDescriptor(::open(name.c_str(), O_RDONLY | O_CLOEXEC))};
}

LoadedPicture loadPicture(const OpenedInput& input, BlockPool* blocks, std::size_t memoryLimit) {
    if (input.name != kStandardStream) return loadAnyPictureFile(input.name, blocks, memoryLimit);
    // Reads from the start wherever an earlier row reader left the position. The temporary holding
    // the bytes lasts until decoding returns.
    if (input.file.valid())
        return decodeAnyPicture(formats::readFromStart(input.file.get()).bytes(), memoryLimit);
    return decodeAnyPicture(formats::readToEnd(STDIN_FILENO).bytes(), memoryLimit);
}

}  // namespace greylab::batch
