#pragma once
// Reads a picture one row at a time, top-down and upright (as its orientation says), so
// that a caller can stream a picture of any size through bounded memory: a row of the
// file's samples and the decompressor's state, never the whole picture. Where the rows only
// come together whole (an interlaced PNG's last pass, a picture stored turned), the reader
// holds the decoded picture up to DecodeOptions::maxHeldBytes and keeps a larger one in a
// temporary file.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "formats/DecodeOptions.h"
#include "formats/RowSink.h"
#include "formats/bmp/BmpCodec.h"

namespace greylab::formats {

class PictureRowReader {
  public:
    virtual ~PictureRowReader() = default;
    // Known once the reader is open: the header has been read and its sizes checked.
    const PictureInfo& info() const { return info_; }
    // Rows delivered so far; the next readRow fills row rowsRead().
    int rowsRead() const { return rowsRead_; }
    // Decodes the next row into 3 x width bytes (blue, green, red). Throws
    // PictureFormatError on damage, std::logic_error when every row has been read.
    void readRow(std::uint8_t* bgr);
    // The header form a BMP copy of the picture keeps: a BMP file's own, else the usual one.
    virtual BmpHeaderForm bmpHeaderForm() const { return BmpHeaderForm::Info; }

  protected:
    explicit PictureRowReader(const PictureInfo& info) : info_(info) {}
    virtual void decodeRow(std::uint8_t* bgr) = 0;

  private:
    PictureInfo info_;
    int rowsRead_ = 0;
};

// The format is told by the content. Files that are neither PNG nor PNM fail with
// PictureFormatError. A PNG stored turned comes upright through a temporary file (here and
// from the streams below). The bytes must outlive the reader.
std::unique_ptr<PictureRowReader> openRowReader(std::span<const std::uint8_t> bytes,
                                                const DecodeOptions& options = {});
// Reads from where the stream stands; the stream is not closed, and is left somewhere
// after the picture (the reader reads ahead in blocks).
std::unique_ptr<PictureRowReader> openRowReader(std::FILE* file, const DecodeOptions& options = {});
// Reads from where the descriptor stands (a pipe is fine); the descriptor is not closed,
// and is left somewhere after the picture (the reader reads ahead in blocks).
std::unique_ptr<PictureRowReader> openRowReaderFd(int fd, const DecodeOptions& options = {});

// A regular file's picture from its first byte, whatever the descriptor's position, read
// in blocks and never whole: BMP, PNG, PNM, JPEG and TIFF. The descriptor must outlive
// the reader. Null when the file's layout gives no rows in order and the file is left to
// decodePicture: a BMP other than 24-bit, or one the streaming reader does not take
// (decodeBmp then says what it is); a JPEG turned or mirrored by its EXIF orientation, a TIFF
// stored sideways and a PNG stored other than upright or mirrored left to right, unless it is
// larger than DecodeOptions::maxHeldBytes (it then comes upright through a spill file); a TIFF of
// strips too tall to hold one at a time; a format without a row reader, or none known. A damaged
// header of a file it does take fails with the message decodePicture gives.
std::unique_ptr<PictureRowReader> openFileRowReader(int fd, const DecodeOptions& options = {});

// A JPEG file held in memory (the bytes must outlive the reader), row by row with the same
// pixels and failures as decodePicture; libjpeg keeps a progressive file's coefficients,
// within DecodeOptions::maxWorkingMemory. Null when the file's EXIF orientation turns the
// picture: its rows only come together whole. PictureFormatError for another format.
std::unique_ptr<PictureRowReader> openJpegRowReader(std::span<const std::uint8_t> bytes,
                                                    const DecodeOptions& options = {});

}  // namespace greylab::formats
