#pragma once
// How greylab-batch opens an input: a named file, or standard input, made a regular file
// first (formats::asRegularFile) so that it too is read row by row from its first byte and
// never held whole; and, for the files no row reader takes, the input read whole into a
// bitmap.

#include <cstddef>
#include <string>

#include "formats/DecodeOptions.h"
#include "formats/FileDescriptor.h"
#include "picturefiles/AnyPictureFile.h"

namespace greylab::batch {

struct OpenedInput {
    std::string name;  // kStandardStream ("-"): standard input
    // Open for reading from its first byte. Invalid for a name that cannot be opened (the
    // whole read then gives its message) and for standard input when no temporary file can
    // be made (it is then read into memory).
    formats::FileDescriptor file{-1};
};

// Throws the failure to read standard input.
OpenedInput openInput(const std::string& name);

// The whole picture: a named file as every greylab program but the windows opens one, its
// bytes and BMP pixels from `blocks` when given; standard input by its content. Its
// decoding library works within `memoryLimit` bytes besides the picture.
LoadedPicture loadPicture(const OpenedInput& input, BlockPool* blocks = nullptr,
                          std::size_t memoryLimit = formats::kDefaultMemoryLimit);

}  // namespace greylab::batch
