#pragma once
// Picture files of every format greylab reads and writes, as bitmaps: how greylab-batch
// and the Python module open an input and write a result. Every failure is the platform's
// exception of its kind (platform/graphics/FormatFailures.h), with the format's message.
// (The windows read and write BMP only, platform/graphics/TPicture.h; a BMP here goes
// through the very same code.)

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "formats/AtomicOutputFile.h"
#include "formats/DecodeOptions.h"
#include "formats/PictureEncoder.h"
#include "formats/PictureFormat.h"
#include "formats/PictureRowReader.h"
#include "platform/graphics/TBitmap.h"

namespace greylab {

struct LoadedPicture {
    TBitmap bitmap;
    formats::PictureFormat format = formats::PictureFormat::Bmp;  // the file's own format
};

// Whether a name ends in ".bmp" in any case: such a file is opened exactly as the windows
// open it, whatever it holds.
bool namedAsBmp(const std::string& path);

// A name ending in ".bmp": the windows' open (loadPictureFile), at the file's own depth,
// with its messages. Any other name: the format told by the content, a BMP by greylab's
// codec, PNG, JPEG, TIFF and PNM by the format library into a 24-bit bitmap.
// The file's bytes, and a BMP's pixels, come from `blocks` when given. The decoding library
// works within `memoryLimit` bytes besides the picture (formats::DecodeOptions'
// maxWorkingMemory), and so does every function below that reads a file.
LoadedPicture loadAnyPictureFile(const std::string& path, BlockPool* blocks = nullptr,
                                 std::size_t memoryLimit = formats::kDefaultMemoryLimit);

// The rows of the picture file open at `fd` (named `path`) from its first byte, a band at a
// time, by the rules of loadAnyPictureFile: a name ending in ".bmp" is only ever read as a
// BMP. Null where the file is left to loadAnyPictureFile (formats::openFileRowReader says
// which files those are). Pictures of any size the format can describe are taken.
// Failures are formats' (PictureFormatError), with the texts loadAnyPictureFile gives.
std::unique_ptr<formats::PictureRowReader> openAnyPictureRows(
    int fd, const std::string& path, std::size_t memoryLimit = formats::kDefaultMemoryLimit);

// A whole file's bytes, by their content, as for a name that does not end in ".bmp".
LoadedPicture decodeAnyPicture(std::span<const std::uint8_t> bytes,
                               std::size_t memoryLimit = formats::kDefaultMemoryLimit);

// The bytes of `bitmap` as a `format` file, handed to `sink` in order: BMP as the windows'
// save writes it (the bitmap's own depth and header form); PNG, JPEG, TIFF and PNM by the
// format library from 24-bit rows, with one grey channel (PGM for PNM) when every pixel's
// three channels are equal.
void encodeAnyPicture(const TBitmap& bitmap, formats::PictureFormat format, int jpegQuality,
                      const formats::ByteSink& sink);

// The same written under exactly `path` through a temporary file that replaces it once
// complete (formats/AtomicOutputFile.h); failures as the windows' save reports them.
void saveAnyPictureFile(const TBitmap& bitmap, const std::string& path,
                        formats::PictureFormat format, int jpegQuality,
                        formats::Durability durability = formats::Durability::SyncedBeforeRename);

}  // namespace greylab
