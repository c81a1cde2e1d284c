// The decoders of the formats read whole (JPEG XL, HEIF, WebP, GIF): which of a JPEG XL
// file's extra channels are applied, refused or left out; and the memory limit, which each
// of them holds before its library allocates, from an estimate of the file's headers that
// grows with what the library will hold (size, layers, channels, depth, alpha, grid tiles).

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "HeldFixtures.h"
#include "PictureChecks.h"
#include "formats/PictureDecoder.h"
#include "formats/PictureFormatError.h"

namespace greylab::formats {
namespace {

using test::Bytes;
using test::JxlExtra;
using test::JxlRecipe;

// Keeps the picture and whether the decoder ever started it.
class WatchedSink : public BgrPictureSink {
  public:
    WatchedSink() : BgrPictureSink(picture_) {}
    void start(const PictureInfo& info) override {
        started_ = true;
        BgrPictureSink::start(info);
    }
    bool started() const { return started_; }
    const BgrPicture& picture() const { return picture_; }

  private:
    BgrPicture picture_;
    bool started_ = false;
};

// The failure's text, or "" when the file decodes.
std::string decode(const Bytes& file, WatchedSink& sink,
                   std::size_t memoryLimit = kDefaultMemoryLimit) {
    DecodeOptions options;
    options.maxWorkingMemory = memoryLimit;
    try {
        decodePicture(file, sink, options);
    } catch (const PictureFormatError& e) {
        return e.what();
    }
    return "";
}

// Blue, green, red rows of a width x height picture: `left` on the left half, `right` on
// the other.
Bytes halves(int width, int height, std::array<std::uint8_t, 3> left,
             std::array<std::uint8_t, 3> right) {
    Bytes rows;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto& pixel = x < width / 2 ? left : right;
            rows.insert(rows.end(), pixel.begin(), pixel.end());
        }
    return rows;
}

constexpr std::array<std::uint8_t, 3> kGrey = {test::kGreyLevel, test::kGreyLevel,
                                               test::kGreyLevel};
constexpr std::array<std::uint8_t, 3> kRed = {0, 0, 255};

TEST(HeldDecoders, JpegXlExtraChannelsAreAppliedRefusedOrLeftOut) {
    struct Case {
        const char* what;
        JxlRecipe recipe;
        std::string refusal;  // "" when the picture decodes to `expected`
        Bytes expected;
    };
    const int w = 16;
    const int h = 16;
    const std::vector<Case> cases = {
        {"CMYK with alpha, a CMYK profile and a black channel",
         {w, h, {JxlExtra::Alpha, JxlExtra::Black}, 1, true},
         "JPEG XL: CMYK pictures are not supported",
         {}},
        {"a black channel in layers",
         {w, h, {JxlExtra::Black}, 3, true},
         "JPEG XL: CMYK pictures are not supported",
         {}},
        // libjxl lays a spot colour over the picture itself, as its own decoder shows it.
        {"a red spot colour on the left half",
         {w, h, {JxlExtra::Spot}, 1, false},
         "",
         halves(w, h, kRed, kGrey)},
        {"depth, thermal and optional channels",
         {w, h, {JxlExtra::Depth, JxlExtra::Thermal, JxlExtra::Optional}, 1, false},
         "",
         halves(w, h, kGrey, kGrey)},
        {"opaque alpha beside depth",
         {w, h, {JxlExtra::Alpha, JxlExtra::Depth}, 1, false},
         "",
         halves(w, h, kGrey, kGrey)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WatchedSink sink;
        const std::string message = decode(test::buildJxl(c.recipe), sink);
        EXPECT_EQ(message, c.refusal);
        if (!c.refusal.empty()) {
            EXPECT_FALSE(sink.started()) << "a refused picture's rows were started";
            continue;
        }
        EXPECT_TRUE(test::samePixels(c.expected, sink.picture().pixels, w));
    }
}

TEST(HeldDecoders, GifBuilderWritesPicturesGiflibReadsUpToEightBitCodes) {
    // The file of the too wide code size differs from these only in its code size.
    for (int codeSize : {2, 8}) {
        SCOPED_TRACE("code size " + std::to_string(codeSize));
        WatchedSink sink;
        EXPECT_EQ(decode(test::gifWithCodeSize(codeSize, 100, 100), sink), "");
        EXPECT_TRUE(
            test::samePixels(halves(100, 100, {0, 0, 0}, {0, 0, 0}), sink.picture().pixels, 100));
    }
}

struct Estimated {
    const char* what;
    Bytes file;
    const char* format;
};

std::vector<Estimated> estimatedFiles() {
    return {
        {"jxl 16 x 16", test::buildJxl({16, 16, {}, 1, false}), "JPEG XL"},
        {"jxl 32 x 32", test::buildJxl({32, 32, {}, 1, false}), "JPEG XL"},
        {"jxl 32 x 32, alpha and depth",
         test::buildJxl({32, 32, {JxlExtra::Alpha, JxlExtra::Depth}, 1, false}), "JPEG XL"},
        {"jxl 32 x 32, three layers", test::buildJxl({32, 32, {}, 3, false}), "JPEG XL"},
        {"avif 32 x 32", test::buildAvif(32, 32, 8, false), "HEIF"},
        {"avif 32 x 32, alpha", test::buildAvif(32, 32, 8, true), "HEIF"},
        {"avif 32 x 32, 10 bits", test::buildAvif(32, 32, 10, false), "HEIF"},
        {"avif 64 x 64", test::buildAvif(64, 64, 8, false), "HEIF"},
        {"avif grid of 2 x 2 tiles of 32 x 32",
         test::avifGrid(test::buildAvif(32, 32, 8, false), 2, 2), "HEIF"},
        {"avif grid of one 64 x 64 tile shown at 16 x 16",
         test::avifGrid(test::buildAvif(64, 64, 8, false), 1, 1, 16, 16), "HEIF"},
        {"webp 32 x 32, lossy", test::buildWebp(32, 32, false, false), "WebP"},
        {"webp 32 x 32, lossless with alpha", test::buildWebp(32, 32, true, true), "WebP"},
    };
}

// The estimate a refusal states, with the limit it was refused at.
std::uint64_t refusedEstimate(const Estimated& e, std::size_t limit) {
    WatchedSink sink;
    const std::string message = decode(e.file, sink, limit);
    const std::regex refusal(std::string(e.format) +
                             ": decoding needs an estimated ([0-9]+) bytes, more than the memory "
                             "limit of " +
                             std::to_string(limit) + " bytes");
    std::smatch match;
    EXPECT_TRUE(std::regex_match(message, match, refusal)) << message;
    EXPECT_FALSE(sink.started()) << "rows were started before the refusal";
    return match.empty() ? 0 : std::stoull(match[1].str());
}

TEST(HeldDecoders, EachIsRefusedBeforeDecodingWhenItsEstimateIsAboveTheLimit) {
    for (const Estimated& e : estimatedFiles()) {
        SCOPED_TRACE(e.what);
        const std::uint64_t estimate = refusedEstimate(e, 1);
        ASSERT_GT(estimate, 1u);
        // The estimate is the threshold: one byte less is refused, the estimate itself taken.
        EXPECT_EQ(refusedEstimate(e, std::size_t(estimate - 1)), estimate);
        WatchedSink sink;
        EXPECT_EQ(decode(e.file, sink, std::size_t(estimate)), "");
        EXPECT_TRUE(sink.started());
    }
}

TEST(HeldDecoders, EstimatesGrowWithWhatTheLibrariesHold) {
    const std::vector<Estimated> files = estimatedFiles();
    std::map<std::string, std::uint64_t> estimate;
    for (const Estimated& e : files) estimate[e.what] = refusedEstimate(e, 1);
    const std::pair<const char*, const char*> smallerLarger[] = {
        {"jxl 16 x 16", "jxl 32 x 32"},
        {"jxl 32 x 32", "jxl 32 x 32, alpha and depth"},
        {"jxl 32 x 32", "jxl 32 x 32, three layers"},
        {"avif 32 x 32", "avif 32 x 32, alpha"},
        {"avif 32 x 32", "avif 32 x 32, 10 bits"},
        // A grid's tiles are decoded besides the picture they make up, however small it is.
        {"avif 64 x 64", "avif grid of 2 x 2 tiles of 32 x 32"},
        {"avif 32 x 32", "avif grid of one 64 x 64 tile shown at 16 x 16"},
        {"webp 32 x 32, lossy", "webp 32 x 32, lossless with alpha"},
    };
    for (const auto& [smaller, larger] : smallerLarger)
        EXPECT_LT(estimate.at(smaller), estimate.at(larger)) << smaller << " against " << larger;
}

}  // namespace
}  // namespace greylab::formats
