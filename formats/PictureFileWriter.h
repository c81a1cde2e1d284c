#pragma once
// A picture file written row by row, top row first, by its format's writer, each behind the
// one writer interface (PictureEncoder): BMP's and TIFF's writing in place, every other
// format's in order. The file
// replaces its target only once finish() has written the last byte (AtomicOutputFile), so
// an unfinished or failed write leaves an existing file as it was. greylab-batch and
// greylab.dask write through it.

#include <cstdint>
#include <memory>
#include <string>

#include "formats/AtomicOutputFile.h"
#include "formats/PictureEncoder.h"
#include "formats/PictureFormat.h"
#include "formats/bmp/BmpCodec.h"

namespace greylab::formats {

class PictureFileWriter {
  public:
    // `bmpForm` is the header form of a BMP result; `options` those of the other formats.
    // Throws PictureFormatError for a target that cannot be created and for a size the
    // format cannot hold, before anything of the picture is written.
    PictureFileWriter(const std::string& path, PictureFormat format, int width, int height,
                      const EncodeOptions& options, BmpHeaderForm bmpForm, Durability durability);
    // The same written to an open stream (standard output), which gets the file only once
    // finish() has it complete (AtomicOutputFile::Stream).
    PictureFileWriter(AtomicOutputFile::Stream stream, PictureFormat format, int width, int height,
                      const EncodeOptions& options, BmpHeaderForm bmpForm);
    PictureFileWriter(const PictureFileWriter&) = delete;
    PictureFileWriter& operator=(const PictureFileWriter&) = delete;
    ~PictureFileWriter();

    // The next row: 3 × width bytes of blue, green, red.
    void writeRow(const std::uint8_t* bgr);
    // Completes the picture once every row has come and puts the file in place.
    void finish();

  private:
    void startEncoder(PictureFormat format, int width, int height, const EncodeOptions& options,
                      BmpHeaderForm bmpForm);

    AtomicOutputFile file_;
    std::unique_ptr<PictureEncoder> encoder_;
};

}  // namespace greylab::formats
