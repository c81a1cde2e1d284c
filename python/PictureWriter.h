#pragma once
// A picture file written band by band, top band first, through formats' PictureFileWriter:
// how greylab.dask writes an array of any height while holding a band of it. The bytes are
// those write() writes for the same pixels, and the file replaces its target only once
// complete, so an unfinished or failed write leaves an existing file as it was.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/PictureFileWriter.h"
#include "formats/PictureFormat.h"
#include "python/ArrayArguments.h"

namespace greylab::python {

class PictureWriter {
  public:
    // `grey`: every pixel to come has three equal channels (as write() finds out from the
    // whole picture), so the formats that have a grey form are written in it. Throws
    // formats' PictureFormatError, as the codecs and AtomicOutputFile do.
    PictureWriter(const std::string& path, int width, int height, formats::PictureFormat format,
                  bool grey, int jpegQuality);
    PictureWriter(const PictureWriter&) = delete;
    PictureWriter& operator=(const PictureWriter&) = delete;
    ~PictureWriter();

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    int rowsWritten() const noexcept { return rowsWritten_; }

    // The next rows, `band.width` == width(); std::out_of_range past the last row.
    // PictureFormatError when the file cannot be written.
    void writeRows(const PixelArray& band);
    // Completes the file and renames it over the target, once every row has come
    // (std::logic_error before).
    void commit();

  private:
    int width_;
    int height_;
    int rowsWritten_ = 0;
    formats::PictureFileWriter file_;
    std::vector<std::uint8_t> row_;
};

}  // namespace greylab::python
