#include "formats/png/PngRowReader.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/DecodeFailure.h"
#include "formats/detail/ExifOrientation.h"
#include "formats/detail/MemoryBudget.h"
#include "formats/detail/Orientation.h"
#include "formats/detail/SampleConversion.h"
#include "formats/detail/SpillFile.h"
#include "formats/png/PngSession.h"

namespace greylab::formats::detail {
namespace {

bool mentions(std::string_view text, std::initializer_list<std::string_view> words) {
    for (const std::string_view word : words)
        if (text.find(word) != std::string_view::npos) return true;
    return false;
}

// libpng reports faults only as text: the common ones are told apart by their words, and
// every one is reported in ours.
[[noreturn]] void fail(const PngReading& r) {
    if (r.inputFailure) std::rethrow_exception(r.inputFailure);
    if (r.png == nullptr || r.info == nullptr) throw std::bad_alloc();
    const std::string_view text = r.failure.message;
    if (text == kPngTruncated) failTruncated(PictureFormat::Png);
    if (mentions(text, {"memory", "Out of"})) throw std::bad_alloc();
    if (mentions(text, {"CRC"})) failInvalid(PictureFormat::Png, "a chunk's checksum is wrong");
    if (mentions(text, {"IHDR"})) failInvalid(PictureFormat::Png, "its header is invalid");
    if (mentions(text, {"PLTE", "palette"}))
        failInvalid(PictureFormat::Png, "its palette is missing or invalid");
    if (mentions(text, {"critical"}))
        failInvalid(PictureFormat::Png, "it holds a critical chunk of an unknown kind");
    if (mentions(text, {"IDAT", "image data", "filter", "zlib", "check", "distance", "code"}))
        failInvalid(PictureFormat::Png, "its compressed picture data is damaged");
    failInvalid(PictureFormat::Png);
}

// Whether Adam7's pass (0 to 6) gives pixels to row y of a picture `width` pixels wide.
bool inAdam7Pass(int pass, std::uint32_t width, std::uint32_t y) {
    static constexpr std::uint32_t kFirstRow[] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr std::uint32_t kRowStep[] = {8, 8, 8, 4, 4, 2, 2};
    static constexpr std::uint32_t kFirstColumn[] = {0, 4, 0, 2, 0, 1, 0};
    const auto p = std::size_t(pass);
    return y % kRowStep[p] == kFirstRow[p] && width > kFirstColumn[p];
}

class PngRowReader final : public PictureRowReader {
  public:
    PngRowReader(const PictureInfo& info, std::unique_ptr<PngReading> reading,
                 std::unique_ptr<ByteInput> input, SampleLayout layout, bool wide,
                 std::size_t rowBytes, bool interlaced, bool spill)
        : PictureRowReader(info),
          reading_(std::move(reading)),
          input_(std::move(input)),
          layout_(layout),
          wide_(wide),
          rowBytes_(rowBytes),
          interlaced_(interlaced),
          samples_(wordsFor(rowBytes)) {
        if (spill) spill_ = std::make_unique<SpillFile>(PictureFormat::Png);
    }

  protected:
    void decodeRow(std::uint8_t* bgr) override {
        const std::uint16_t* row = samples_.data();
        if (interlaced_ && spill_) {
            if (rowsRead() == 0) decodeIntoSpill();
            spill_->read(std::uint64_t(rowsRead()) * rowBytes_,
                         reinterpret_cast<std::uint8_t*>(samples_.data()), rowBytes_);
        } else if (interlaced_) {
            if (rowsRead() == 0) decodeWhole();
            row = whole_.get() + std::size_t(rowsRead()) * wordsFor(rowBytes_);
        } else if (!guardedReadRow(*reading_, reinterpret_cast<std::uint8_t*>(samples_.data()))) {
            fail(*reading_);
        }
        if (wide_)
            convertRow(row, layout_, bgr, info().width);
        else
            convertRow(reinterpret_cast<const std::uint8_t*>(row), layout_, bgr, info().width);
    }

  private:
    // Rows are kept in 16-bit words so that wide samples are read through their own type.
    static std::size_t wordsFor(std::size_t bytes) { return (bytes + 1) / 2; }

    // Adam7 scatters every row over seven passes: only the whole picture gives a row. The
    // block is left uncleared, so that its pages become resident only as the passes fill
    // them; the seventh pass writes every byte.
    void decodeWhole() {
        const std::size_t stride = wordsFor(rowBytes_);
        whole_ =
            std::make_unique_for_overwrite<std::uint16_t[]>(stride * std::size_t(info().height));
        std::vector<std::uint8_t*> rows(std::size_t(info().height));
        for (std::size_t y = 0; y < rows.size(); ++y)
            rows[y] = reinterpret_cast<std::uint8_t*>(whole_.get() + y * stride);
        if (!guardedReadImage(*reading_, rows.data())) fail(*reading_);
    }

    // A larger picture is assembled in a spill file instead. Each pass adds its pixels to
    // the rows it touches: such a row is read back (unless this pass is its first), given
    // the pass's pixels by libpng, and written again. libpng visits every row in every
    // pass, and leaves the rows that are not in the pass alone.
    void decodeIntoSpill() {
        const auto width = std::uint32_t(info().width);
        const auto height = std::uint32_t(info().height);
        auto* row = reinterpret_cast<std::uint8_t*>(samples_.data());
        std::vector<bool> stored(height);
        for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass)
            for (std::uint32_t y = 0; y < height; ++y) {
                const bool touched =
                    inAdam7Pass(png_get_current_pass_number(reading_->png), width, y);
                const std::uint64_t at = std::uint64_t(y) * rowBytes_;
                if (touched && stored[y]) spill_->read(at, row, rowBytes_);
                if (!guardedReadRow(*reading_, row)) fail(*reading_);
                if (touched) {
                    spill_->write(at, row, rowBytes_);
                    stored[y] = true;
                }
            }
    }

    std::unique_ptr<PngReading> reading_;
    std::unique_ptr<ByteInput> input_;
    SampleLayout layout_;
    bool wide_;
    std::size_t rowBytes_;
    bool interlaced_;
    std::vector<std::uint16_t> samples_;
    std::unique_ptr<std::uint16_t[]> whole_;  // an interlaced picture's rows
    std::unique_ptr<SpillFile> spill_;        // or, beyond maxHeldBytes, their file
};

// After the expansion every file is grey, grey + alpha, RGB or RGBA, at 8 or 16 bits.
SampleLayout layoutOf(int channels) {
    switch (channels) {
        case 1:
            return {1, false, -1, false};
        case 2:
            return {2, false, 1, false};
        case 3:
            return {3, true, -1, false};
        default:
            return {4, true, 3, false};
    }
}

StoredRows open(std::unique_ptr<PngReading> reading, std::unique_ptr<ByteInput> input,
                const DecodeOptions& options) {
    PngReading& r = *reading;
    r.input = input.get();
    if (!guardedCreate(r, libraryMemoryLimit(0, options)) || !guardedReadInfo(r)) fail(r);
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    // libpng has read every chunk before the picture data, an eXIf among them.
    const int orientation = exifOrientation(r.exif.payload());
    if (swapsSides(orientation))
        checkPictureSize(PictureFormat::Png, height, width, options);
    else
        checkPictureSize(PictureFormat::Png, width, height, options);
    // Every stored row, without even its filter byte, must come out of the bytes left.
    if (const auto left = r.remaining())
        requireJustified(PictureFormat::Png,
                         std::uint64_t(png_get_rowbytes(r.png, r.info)) * std::uint64_t(height),
                         *left, kDeflateMaxRatio);
    const int colourType = png_get_color_type(r.png, r.info);
    const bool interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;

    if (!guardedSetUpRows(r)) fail(r);
    const int channels = png_get_channels(r.png, r.info);
    const bool wide = png_get_bit_depth(r.png, r.info) == 16;
    const std::size_t rowBytes = png_get_rowbytes(r.png, r.info);
    if (rowBytes != std::size_t(width) * std::size_t(channels) * (wide ? 2 : 1))
        failInvalid(PictureFormat::Png, "its rows do not have the layout of its header");
    const std::uint64_t decodedBytes = std::uint64_t(rowBytes) * height;
    const bool spill = interlaced && decodedBytes > options.maxHeldBytes;
    if (interlaced && !spill && decodedBytes > options.maxWorkingMemory)
        failPicture(PictureFormat::Png, "an interlaced picture of " + std::to_string(width) +
                                            " x " + std::to_string(height) +
                                            " pixels needs more memory than the limit of " +
                                            std::to_string(options.maxWorkingMemory) + " bytes");

    PictureInfo info;
    info.format = PictureFormat::Png;
    info.width = int(width);
    info.height = int(height);
    info.sourceGrey = (colourType & PNG_COLOR_MASK_COLOR) == 0;
    return {std::make_unique<PngRowReader>(info, std::move(reading), std::move(input),
                                           layoutOf(channels), wide, rowBytes, interlaced, spill),
            orientation};
}

}  // namespace

StoredRows openPngRowReader(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
    auto reading = std::make_unique<PngReading>();
    reading->memory = bytes;
    return open(std::move(reading), nullptr, options);
}

StoredRows openPngRowReader(std::unique_ptr<ByteInput> input, const DecodeOptions& options) {
    return open(std::make_unique<PngReading>(), std::move(input), options);
}

}  // namespace greylab::formats::detail
