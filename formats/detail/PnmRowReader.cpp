#include "formats/detail/PnmRowReader.h"

#include <cstddef>
#include <string>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/SampleConversion.h"

namespace greylab::formats::detail {
namespace {

[[noreturn]] void fail(const std::string& reason) { failPicture(PictureFormat::Pnm, reason); }

bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Skips white space and comments (from '#' to the end of the line), then reads a decimal
// number. Numbers are capped well above any size or maxval the reader accepts, so a
// line of digits cannot overflow.
std::uint64_t readNumber(ByteInput& input, const char* what) {
    int c = input.get();
    while (isSpace(c) || c == '#') {
        if (c == '#')
            while (c != '\n' && c != '\r' && c != -1) c = input.get();
        c = input.get();
    }
    if (c == -1) fail("file is truncated");
    if (c < '0' || c > '9') fail(std::string("the header's ") + what + " is not a number");
    std::uint64_t value = 0;
    for (; c >= '0' && c <= '9'; c = input.get()) {
        value = value * 10 + std::uint64_t(c - '0');
        if (value > (std::uint64_t{1} << 40))
            fail(std::string("the header's ") + what + " is too large");
    }
    // The single white space character that ends the header belongs to the header.
    if (c == -1) fail("file is truncated");
    if (!isSpace(c)) fail(std::string("the header's ") + what + " is not followed by white space");
    return value;
}

// Samples are scaled from 0..maxval to 0..255, rounding to nearest: v exactly for 255,
// (v * 255 + maxval / 2) / maxval for any other (for 65535 the 16-bit rule of
// SampleConversion.h). A sample above maxval is damage and fails.
class PnmRowReader final : public PictureRowReader {
  public:
    PnmRowReader(const PictureInfo& info, std::unique_ptr<ByteInput> input, unsigned maxval)
        : PictureRowReader(info),
          input_(std::move(input)),
          maxval_(maxval),
          samplesPerRow_(std::size_t(info.width) * (info.sourceGrey ? 1 : 3)),
          bytes_(samplesPerRow_ * (maxval > 255 ? 2 : 1)) {
        if (maxval_ != 255) scaled_.resize(samplesPerRow_);
    }

  protected:
    void decodeRow(std::uint8_t* bgr) override {
        if (input_->read(bytes_.data(), bytes_.size()) != bytes_.size()) fail("file is truncated");
        const std::uint8_t* samples = bytes_.data();
        if (maxval_ != 255) {
            scale();
            samples = scaled_.data();
        }
        convertRow(samples, SampleLayout{info().sourceGrey ? 1 : 3, !info().sourceGrey, -1, false},
                   bgr, info().width);
    }

  private:
    void scale() {
        const bool wide = maxval_ > 255;
        const std::uint32_t half = maxval_ / 2;
        for (std::size_t i = 0; i < samplesPerRow_; ++i) {
            const std::uint32_t v =
                wide ? std::uint32_t(bytes_[2 * i] << 8 | bytes_[2 * i + 1]) : bytes_[i];
            if (v > maxval_)
                fail("sample " + std::to_string(v) + " is above the maxval " +
                     std::to_string(maxval_));
            scaled_[i] = static_cast<std::uint8_t>((v * 255 + half) / maxval_);
        }
    }

    std::unique_ptr<ByteInput> input_;
    std::uint32_t maxval_;
    std::size_t samplesPerRow_;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> scaled_;
};

}  // namespace

std::unique_ptr<PictureRowReader> openPnmRowReader(std::unique_ptr<ByteInput> input,
                                                   const DecodeOptions& options) {
    std::uint8_t magic[2] = {0, 0};
    if (input->read(magic, 2) != 2 || magic[0] != 'P') fail("not a PNM file");
    if (magic[1] != '5' && magic[1] != '6')
        fail(std::string("P") + char(magic[1]) +
             " files are not read: only binary greymaps (P5) and pixmaps (P6) are");
    const std::uint64_t width = readNumber(*input, "width");
    const std::uint64_t height = readNumber(*input, "height");
    checkPictureSize(PictureFormat::Pnm, width, height, options);
    const std::uint64_t maxval = readNumber(*input, "maxval");
    if (maxval == 0 || maxval > 65535)
        fail("maxval " + std::to_string(maxval) + " is outside 1 to 65535");

    PictureInfo info;
    info.format = PictureFormat::Pnm;
    info.width = int(width);
    info.height = int(height);
    info.sourceGrey = magic[1] == '5';
    return std::make_unique<PnmRowReader>(info, std::move(input), unsigned(maxval));
}

}  // namespace greylab::formats::detail
