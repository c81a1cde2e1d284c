/*
 * Gives the rows of a PNG as blue, green and red, read from bytes in memory or from an input
 * object. Opening reads the header, checks the size and sets up the expansion of samples before a
 * reader is built. A plain file is then decoded one row per request, while an interlaced one is
 * decoded whole at the first request and served from that buffer.
 */
#include "formats/detail/PngRowReader.h"

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/PngSession.h"
#include "formats/detail/SampleConversion.h"

namespace greylab::formats::detail {
namespace {

// An exception parked by the input is the real cause, so it goes before anything libpng reported.
// A missing png or info structure means that creating it failed for want of memory, and there is
// no message to show.
[[noreturn]] void fail(const PngReading& r) {
    if (r.inputFailure) std::rethrow_exception(r.inputFailure);
    if (r.png == nullptr || r.info == nullptr) throw std::bad_alloc();
    failPicture(PictureFormat::Png, r.failure.message);
}

// The buffer starts with room for one row, which a plain file overwrites each time; an interlaced
// file replaces it with the whole picture.
class PngRowReader final : public PictureRowReader {
  public:
    PngRowReader(const PictureInfo& info, std::unique_ptr<PngReading> reading,
                 std::unique_ptr<ByteInput> input, SampleLayout layout, bool wide,
                 std::size_t rowBytes, bool interlaced)
        : PictureRowReader(info),
          reading_(std::move(reading)),
          input_(std::move(input)),
          layout_(layout),
          wide_(wide),
          rowBytes_(rowBytes),
          interlaced_(interlaced),
          samples_(wordsFor(rowBytes)) {}

  protected:
    void decodeRow(std::uint8_t* bgr) override {
        const std::uint16_t* row = samples_.data();
        if (interlaced_) {
            // Only the first request decodes. Later ones use the count of rows already read as the
            // index into the buffer.
            if (rowsRead() == 0) decodeWhole();
            row = samples_.data() + std::size_t(rowsRead()) * wordsFor(rowBytes_);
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

    // Adam7 scatters every row over seven passes: only the whole picture gives a row.
    void decodeWhole() {
        // Rounding up to whole words keeps each row aligned for 16-bit reading: five RGB pixels at
        // 8 bits are 15 bytes and take 8 words.
        const std::size_t stride = wordsFor(rowBytes_);
        samples_.assign(stride * std::size_t(info().height), 0);
        std::vector<std::uint8_t*> rows(std::size_t(info().height));
        for (std::size_t y = 0; y < rows.size(); ++y)
            rows[y] = reinterpret_cast<std::uint8_t*>(samples_.data() + y * stride);
        if (!guardedReadImage(*reading_, rows.data())) fail(*reading_);
    }

    // The reading holds a plain pointer to the input, so the two are kept together for as long as
    // rows are asked for.
    std::unique_ptr<PngReading> reading_;
    // Null when the picture is read from memory.
    std::unique_ptr<ByteInput> input_;
    SampleLayout layout_;
    bool wide_;
    std::size_t rowBytes_;
    bool interlaced_;
    std::vector<std::uint16_t> samples_;
};

// After the expansion every file is grey, grey + alpha, RGB or RGBA, at 8 or 16 bits.
SampleLayout layoutOf(int channels) {
    // The third value is the place of alpha within a pixel, or -1 where there is none; the second
    // tells colour from grey.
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

std::unique_ptr<PictureRowReader> open(std::unique_ptr<PngReading> reading,
                                       std::unique_ptr<ByteInput> input,
                                       const DecodeOptions& options) {
    PngReading& r = *reading;
    // Set before any guarded call, as reading the header already needs the source.
    r.input = input.get();
    if (!guardedCreate(r, options.maxWorkingMemory) || !guardedReadInfo(r)) fail(r);
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    checkPictureSize(PictureFormat::Png, width, height, options);
    // Colour type and interlacing are taken before the expansion is set up, since it changes what
    // libpng reports: a palette file becomes RGB.
    const int colourType = png_get_color_type(r.png, r.info);
    const bool interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;

    if (!guardedSetUpRows(r)) fail(r);
    // These describe the rows as they will be delivered, so they are asked for only after the
    // set-up.
    const int channels = png_get_channels(r.png, r.info);
    const bool wide = png_get_bit_depth(r.png, r.info) == 16;
    const std::size_t rowBytes = png_get_rowbytes(r.png, r.info);
    // Buffer sizes and conversion both count on rows without padding: 100 RGBA pixels at 16 bits
    // must be 800 bytes.
    if (rowBytes != std::size_t(width) * std::size_t(channels) * (wide ? 2 : 1))
        failPicture(PictureFormat::Png, "unexpected row layout");
    // A plain file needs one row at a time and skips this check. An interlaced 8000 x 8000 RGB
    // picture at 8 bits needs 192,000,000 bytes at once.
    if (interlaced && rowBytes * height > options.maxWorkingMemory)
        failPicture(PictureFormat::Png, "an interlaced picture of " + std::to_string(width) +
                                            " x " + std::to_string(height) +
                                            " pixels needs more memory than the limit of " +
                                            std::to_string(options.maxWorkingMemory) + " bytes");

    PictureInfo info;
    info.format = PictureFormat::Png;
    info.width = int(width);
    info.height = int(height);
    // A palette file has the colour bit set, so it counts as colour even if its entries are all
    // grey.
    info.sourceGrey = (colourType & PNG_COLOR_MASK_COLOR) == 0;
    return std::make_unique<PngRowReader>(info, std::move(reading), std::move(input),
                                          layoutOf(channels), wide, rowBytes, interlaced);
}

}  // namespace

std::unique_ptr<PictureRowReader> openPngRowReader(std::span<const std::uint8_t> bytes,
                                                   const DecodeOptions& options) {
    auto reading = std::make_unique<PngReading>();
    reading->memory = bytes;
    return open(std::move(reading), nullptr, options);
}

// The reader takes over the input and keeps it alive while rows are pulled.
std::unique_ptr<PictureRowReader> openPngRowReader(std::unique_ptr<ByteInput> input,
                                                   const DecodeOptions& options) {
    return open(std::make_unique<PngReading>(), std::move(input), options);
}

}  // namespace greylab::formats::detail
