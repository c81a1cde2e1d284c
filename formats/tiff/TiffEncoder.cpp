#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/Encoders.h"
#include "formats/tiff/TiffSession.h"

namespace greylab::formats::detail {
namespace {

[[noreturn]] void fail(const TiffMemory& memory, const char* fallback) {
    if (memory.writeFailure) std::rethrow_exception(memory.writeFailure);
    if (memory.writeFailed) throw std::bad_alloc();
    failPicture(PictureFormat::Tiff, memory.firstError.empty() ? fallback : memory.firstError);
}

// Strips of about this size compress nearly as well as one strip, and let a reader decode
// a band at a time.
constexpr std::size_t kStripBytes = std::size_t{1} << 18;

// Classic TIFF's offsets are 32 bits. A file whose samples come near 4 GiB is written as
// BigTIFF: deflate can add a little to incompressible samples, and the directory follows
// them. The rule looks at the picture's size alone, so the same rows give the same bytes.
constexpr std::uint64_t kLargestClassicSamples =
    (std::uint64_t{1} << 32) - (std::uint64_t{1} << 26);

const char* openMode(int width, int height, bool grey) {
    const std::uint64_t samples = std::uint64_t(width) * std::uint64_t(height) * (grey ? 1u : 3u);
    return samples > kLargestClassicSamples ? "w8" : "w";
}

class TiffEncoder final : public PictureEncoder {
  public:
    // Assembled in memory and handed to `sink` whole, or written in place through `place`.
    TiffEncoder(int width, int height, bool grey, ByteSink sink, PositionedSink place)
        : PictureEncoder(width, height),
          grey_(grey),
          sink_(std::move(sink)),
          samples_(std::size_t(width) * (grey ? 1 : 3)) {
        if (place)
            memory_.positioned = std::move(place);
        else
            memory_.writable = &file_;
        tiff_ = openTiff(memory_, openMode(width, height, grey),
                         std::numeric_limits<std::size_t>::max());
        if (!tiff_) fail(memory_, "cannot start the file");
        TIFF* tiff = tiff_.get();
        const auto rowsPerStrip = std::uint32_t(
            std::clamp<std::size_t>(kStripBytes / samples_.size(), 1, std::size_t(height)));
        const bool set = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(width)) &&
                         TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(height)) &&
                         TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
                         TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, grey ? 1 : 3) &&
                         TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                                      grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB) &&
                         TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                         TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
                         TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
                         TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        if (!set) fail(memory_, "cannot set up the file");
    }

  protected:
    void encodeRow(const std::uint8_t* bgr) override {
        storedSamples(bgr, width(), grey_, samples_.data());
        if (TIFFWriteScanline(tiff_.get(), samples_.data(), std::uint32_t(row_++), 0) < 0)
            fail(memory_, "cannot write a row");
    }

    // Only a complete file reaches a sink: TIFF's directory is written last and points
    // back into the file.
    void complete() override {
        if (!TIFFFlush(tiff_.get())) fail(memory_, "cannot complete the file");
        tiff_.reset();
        if (memory_.writeFailed) fail(memory_, "cannot complete the file");
        if (sink_) sink_(file_.data(), file_.size());
    }

  private:
    bool grey_;
    ByteSink sink_;
    std::vector<std::uint8_t> samples_;
    std::vector<std::uint8_t> file_;
    TiffMemory memory_;
    TiffHandle tiff_;
    int row_ = 0;
};

}  // namespace

std::unique_ptr<PictureEncoder> makeTiffEncoder(int width, int height, const EncodeOptions& options,
                                                ByteSink sink) {
    return std::make_unique<TiffEncoder>(width, height, options.grey, std::move(sink), nullptr);
}

std::unique_ptr<PictureEncoder> makeTiffEncoder(int width, int height, const EncodeOptions& options,
                                                PositionedSink place) {
    return std::make_unique<TiffEncoder>(width, height, options.grey, nullptr, std::move(place));
}

}  // namespace greylab::formats::detail
