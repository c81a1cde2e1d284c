/*
 * Turns a netpbm raster into rows of 8-bit blue, green and red. openPnmRowReader parses the
 * header, which leaves the input at the raster's first byte, and gives both to a PnmRowReader.
 * Each decodeRow call then reads on from where the last one stopped, so rows come in file order
 * and nothing else may move the input between calls. Bitmaps are written straight to the output,
 * while other rasters pass through samples_ and samplesToBgr unless their bytes can be used as
 * they are.
 */
#include "formats/pnm/PnmRowReader.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/DecodeFailure.h"
#include "formats/detail/SampleConversion.h"
#include "formats/pnm/PnmHeader.h"

namespace greylab::formats::detail {
namespace {

constexpr PictureFormat kPnm = PictureFormat::Pnm;
// Plain samples are read up to this, enough to tell any of them from a maxval.
constexpr std::uint32_t kLargest = 999999;

[[noreturn]] void failSample(std::uint32_t value, std::uint32_t maxval) {
    failInvalid(
        kPnm, "sample " + std::to_string(value) + " is above the maxval " + std::to_string(maxval));
}

// Every kind of raster, a row at a time. Samples are scaled from 0..maxval to 0..255 and
// alpha laid over white by the formulas of SampleConversion.h; raw greymaps and pixmaps at
// maxval 255 go straight through. A sample above maxval is damage and fails; so does a
// file that ends before the last row.
class PnmRowReader final : public PictureRowReader {
  public:
    PnmRowReader(const PictureInfo& info, std::unique_ptr<ByteInput> input, const PnmHeader& header)
        : PictureRowReader(info),
          input_(std::move(input)),
          header_(header),
          samples_(std::size_t(header.samplesPerRow())) {
        // The raw kinds are read a whole row at a time, so the buffer holds exactly one. Packed
        // rows are padded to a full byte: a width of 10 takes (10 + 7) / 8 = 2 bytes.
        if (header.raster == PnmRaster::PackedBits)
            bytes_.resize((std::size_t(header.width) + 7) / 8);
        else if (header.raster == PnmRaster::Binary)
            bytes_.resize(samples_.size() * (header.maxval > 255 ? 2 : 1));
    }

  protected:
    void decodeRow(std::uint8_t* bgr) override {
        switch (header_.raster) {
            case PnmRaster::PlainBits:
                return plainBits(bgr);
            case PnmRaster::PackedBits:
                return packedBits(bgr);
            case PnmRaster::PlainNumbers:
                plainNumbers();
                return samplesToBgr(bgr);
            case PnmRaster::Binary:
                break;
        }
        readBytes();
        // No byte can exceed a maxval of 255, so this way needs neither the range check nor the
        // scaling. Alpha has to go the longer way, since opaqueLayout names no alpha sample.
        if (header_.maxval == 255 && !header_.alpha)
            return convertRow(bytes_.data(), opaqueLayout(), bgr, info().width);
        binarySamples();
        samplesToBgr(bgr);
    }

  private:
    SampleLayout opaqueLayout() const { return {header_.depth, header_.colour, -1, false}; }

    void readBytes() {
        if (input_->read(bytes_.data(), bytes_.size()) != bytes_.size()) failTruncated(kPnm);
    }

    static void putGrey(std::uint8_t* bgr, std::size_t x, std::uint8_t v) {
        bgr[3 * x] = v;
        bgr[3 * x + 1] = v;
        bgr[3 * x + 2] = v;
    }

    void plainBits(std::uint8_t* bgr) {
        for (std::size_t x = 0; x < header_.width; ++x) {
            // Reads a single character, so the digits need no space between them: "0110" and "0 1
            // 1 0" give the same four pixels.
            const int c = nextPnmCharAfterSpace(*input_);
            if (c != '0' && c != '1') failInvalid(kPnm, "a plain bitmap holds other than 0 and 1");
            putGrey(bgr, x, c == '1' ? 0 : 255);
        }
    }

    void packedBits(std::uint8_t* bgr) {
        readBytes();
        for (std::size_t x = 0; x < header_.width; ++x) {
            // The high bit comes first: pixel 10 is in byte 1, shifted down by 7 - 2 = 5. Padding
            // bits after the last pixel are ignored.
            const bool black = (bytes_[x / 8] >> (7 - x % 8)) & 1;
            putGrey(bgr, x, black ? 0 : 255);
        }
    }

    // Decimal samples, each ended by white space or a comment (the last may end the file).
    void plainNumbers() {
        for (std::uint16_t& sample : samples_) {
            int c = nextPnmCharAfterSpace(*input_);
            if (c < '0' || c > '9') failInvalid(kPnm, "a plain sample is not a number");
            std::uint32_t value = 0;
            // Capping after each digit keeps a long run of digits from wrapping, as a step reaches
            // at most 999999 * 10 + 9. The loop also consumes the character that ends the number.
            for (; c >= '0' && c <= '9'; c = getPnmChar(*input_))
                value = std::min<std::uint32_t>(value * 10 + std::uint32_t(c - '0'), kLargest);
            // The end of the file may end any number here; if more samples are due, the next
            // search for a digit fails as truncated.
            if (c != -1 && !isPnmSpace(c)) failInvalid(kPnm, "a plain sample is not a number");
            // Checked before the narrowing to 16 bits, which would turn 65536 into 0.
            if (value > header_.maxval) failSample(value, header_.maxval);
            sample = std::uint16_t(value);
        }
    }

    void binarySamples() {
        const bool wide = header_.maxval > 255;
        for (std::size_t i = 0; i < samples_.size(); ++i) {
            // Wide samples have the high byte first: bytes 1 and 44 give 1 * 256 + 44 = 300.
            const std::uint32_t v =
                wide ? std::uint32_t(bytes_[2 * i] << 8 | bytes_[2 * i + 1]) : bytes_[i];
            if (v > header_.maxval) failSample(v, header_.maxval);
            samples_[i] = std::uint16_t(v);
        }
    }

    void samplesToBgr(std::uint8_t* bgr) {
        const std::uint32_t maxval = header_.maxval;
        if (!header_.alpha) {
            // Takes memory on the first row that comes this way; later rows find it at its size.
            scaled_.resize(samples_.size());
            for (std::size_t i = 0; i < samples_.size(); ++i)
                scaled_[i] = scaleTo8(samples_[i], maxval);
            return convertRow(scaled_.data(), opaqueLayout(), bgr, info().width);
        }
        const std::size_t depth = std::size_t(header_.depth);
        for (std::size_t x = 0; x < header_.width; ++x) {
            const std::uint16_t* p = &samples_[x * depth];
            const std::uint16_t a = p[depth - 1];
            // Grey with alpha has one colour sample, so all three outputs read p[0]; with colour,
            // the file's red, green, blue order is reversed.
            const std::size_t green = header_.colour ? 1 : 0;
            const std::size_t blue = header_.colour ? 2 : 0;
            bgr[3 * x] = overWhite(p[blue], a, maxval);
            bgr[3 * x + 1] = overWhite(p[green], a, maxval);
            bgr[3 * x + 2] = overWhite(p[0], a, maxval);
        }
    }

    std::unique_ptr<ByteInput> input_;
    PnmHeader header_;
    std::vector<std::uint16_t> samples_;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> scaled_;
};

}  // namespace

std::unique_ptr<PictureRowReader> openPnmRowReader(std::unique_ptr<ByteInput> input,
                                                   const DecodeOptions& options) {
    // Must come before the move below, which gives the input away.
    const PnmHeader header = readPnmHeader(*input, options);
    PictureInfo info;
    info.format = kPnm;
    info.width = int(header.width);
    info.height = int(header.height);
    info.sourceGrey = !header.colour;
    return std::make_unique<PnmRowReader>(info, std::move(input), header);
}

}  // namespace greylab::formats::detail
