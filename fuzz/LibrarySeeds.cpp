/*
 * Writes small WebP, HEIF, AVIF, GIF and JPEG XL files into a folder as starting inputs for
 * fuzzing. writeLibrarySeeds runs one writer per format; each has its library encode a tiny
 * picture into a byte vector, which save stores under a fixed name. The WebP, HEIF and JPEG XL
 * pictures take their pixels from samples(), while the GIF frames draw their own palette indices.
 * A last step adds files made by the format tests' builders. An error reported by an encoder ends
 * the process through fail.
 */
#include "LibrarySeeds.h"

#include <gif_lib.h>
#include <jxl/encode.h>
#include <libheif/heif.h>
#include <webp/encode.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "HeldFixtures.h"

namespace greylab::fuzz {
namespace {

namespace test = greylab::formats::test;

using Bytes = std::vector<std::uint8_t>;

// Both sides are odd, so 4:2:0 chroma meets a partial block at the right and bottom edges. The
// frame of gif-off-corner.gif is placed by hand to overhang this size, so a larger picture needs
// its numbers changed too.
constexpr int kWidth = 11;
constexpr int kHeight = 7;

// The folder must exist already, since the stream creates only the file; a file of the same name
// is replaced.
void save(const std::string& folder, const std::string& name, const Bytes& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Exits on the spot, which is why the callers release no library objects on their error paths.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "seed writing failed: %s\n", what.c_str());
    std::exit(1);
}

// Samples of a gradient with a diagonal edge, `channels` a pixel, the last one alpha
// (clear, partial and opaque) when there are two or four; `wide` samples are 16-bit.
std::vector<std::uint16_t> samples(int channels, int maxval) {
    std::vector<std::uint16_t> out;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < channels; ++c) {
                const bool alpha = (channels == 2 || channels == 4) && c == channels - 1;
                // With maxval 255, alpha steps through 0, 127 and 255. Colour is worked out in 0
                // to 255 and then scaled: x 1, y 0, c 1 gives 73, which stays 73 at 8 bits and
                // becomes 292 at maxval 1023.
                const int v = alpha ? (x + y) % 3 * maxval / 2
                                    : ((x * 23 + y * 37 + c * 50) % 256) * maxval / 255;
                // The diagonal edge: on and below it each sample is inverted, alpha included, so
                // the first pixel's red is 255 rather than 0.
                out.push_back(std::uint16_t(x > y ? v : maxval - v));
            }
    return out;
}

// Keeps only the low byte of each value, so the samples must have been made with a maxval of at
// most 255.
Bytes bytesOf(const std::vector<std::uint16_t>& values) {
    return Bytes(values.begin(), values.end());
}

void writeWebp(const std::string& folder) {
    for (bool alpha : {false, true})
        for (bool lossless : {false, true}) {
            const Bytes pixels = bytesOf(samples(alpha ? 4 : 3, 255));
            std::uint8_t* out = nullptr;
            const int stride = kWidth * (alpha ? 4 : 3);
            std::size_t size = 0;
            if (lossless)
                size = alpha ? WebPEncodeLosslessRGBA(pixels.data(), kWidth, kHeight, stride, &out)
                             : WebPEncodeLosslessRGB(pixels.data(), kWidth, kHeight, stride, &out);
            else
                size = alpha ? WebPEncodeRGBA(pixels.data(), kWidth, kHeight, stride, 75, &out)
                             : WebPEncodeRGB(pixels.data(), kWidth, kHeight, stride, 75, &out);
            // libwebp's one-shot encoders return the file's size, and 0 means failure. On success
            // the buffer is libwebp's, so it is copied by save's argument before WebPFree releases
            // it.
            if (size == 0) fail("WebP");
            save(folder,
                 std::string("webp-") + (lossless ? "lossless" : "lossy") +
                     (alpha ? "-alpha" : "") + ".webp",
                 Bytes(out, out + size));
            WebPFree(out);
        }
    // The extended header of an animation, so that the fuzzer meets the animation flag.
    const Bytes animated = {'R', 'I', 'F', 'F', 22, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8',
                            'X', 10,  0,   0,   0,  2, 0, 0, 0,   10,  0,   0,   6,   0,   0};
    // Written by hand because the one-shot encoders above produce still pictures only.
    save(folder, "webp-animated-header.webp", animated);
}

void check(const heif_error& error, const char* what) {
    if (error.code != heif_error_Ok) fail(std::string(what) + ": " + error.message);
}

// Receives the address of the Bytes given to heif_context_write. Appending keeps the result right
// however many pieces libheif delivers.
heif_error appendTo(heif_context*, const void* data, std::size_t size, void* bytes) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    static_cast<Bytes*>(bytes)->insert(static_cast<Bytes*>(bytes)->end(), p, p + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// Fills one plane per channel, encodes the image into a context and then writes the context out
// through appendTo. The source is always full-resolution RGB; chroma only tells the encoder how to
// subsample, as in "420".
Bytes heifFile(heif_compression_format compression, int bits, bool alpha, const char* chroma) {
    heif_image* image = nullptr;
    check(heif_image_create(kWidth, kHeight, heif_colorspace_RGB, heif_chroma_444, &image),
          "HEIF image");
    const int maxval = (1 << bits) - 1;
    const std::vector<std::uint16_t> values = samples(alpha ? 4 : 3, maxval);
    const heif_channel channels[4] = {heif_channel_R, heif_channel_G, heif_channel_B,
                                      heif_channel_Alpha};
    const int count = alpha ? 4 : 3;
    for (int c = 0; c < count; ++c) {
        check(heif_image_add_plane(image, channels[c], kWidth, kHeight, bits), "HEIF plane");
        int stride = 0;
        // libheif chooses the stride, in bytes, and may pad rows, so each row is found through it
        // rather than through kWidth.
        std::uint8_t* plane = heif_image_get_plane(image, channels[c], &stride);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // samples() interleaves the channels while the planes are separate: x 2, y 1, c 1
                // of three channels is at (7 + 4 + 2) * 3 + 1 = 40.
                const std::uint16_t v = values[std::size_t((y * kWidth + x) * count + c)];
                if (bits == 8) {
                    plane[y * stride + x] = std::uint8_t(v);
                } else {
                    // Deeper samples take two bytes, low byte first: 292 is stored as 0x24, 0x01.
                    plane[y * stride + 2 * x] = std::uint8_t(v);
                    plane[y * stride + 2 * x + 1] = std::uint8_t(v >> 8);
                }
            }
    }
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    check(heif_context_get_encoder_for_format(context, compression, &encoder), "HEIF encoder");
    check(heif_encoder_set_lossy_quality(encoder, 60), "HEIF quality");
    check(heif_encoder_set_parameter_string(encoder, "chroma", chroma), "HEIF chroma");
    check(heif_context_encode_image(context, image, encoder, nullptr, nullptr), "HEIF encoding");
    Bytes file;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = appendTo;
    check(heif_context_write(context, &writer, &file), "HEIF writing");
    heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(context);
    return file;
}

// libheif needs both an HEVC and an AV1 encoder at run time; check ends the program at the first
// one it cannot supply.
void writeHeif(const std::string& folder) {
    save(folder, "heif-hevc.heic", heifFile(heif_compression_HEVC, 8, false, "420"));
    save(folder, "heif-av1.avif", heifFile(heif_compression_AV1, 8, false, "420"));
    save(folder, "heif-av1-alpha.avif", heifFile(heif_compression_AV1, 8, true, "444"));
    // Debian's libaom takes 10 bits in 4:2:2 (it stops on 4:2:0 through libheif).
    save(folder, "heif-av1-10bit.avif", heifFile(heif_compression_AV1, 10, false, "422"));
}

// giflib takes a count other than size as a write error, so the full size is returned.
int appendGif(GifFileType* gif, const GifByteType* data, int size) {
    auto* bytes = static_cast<Bytes*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + size);
    return size;
}

// The rectangle may reach past the screen; transparent is an index into gifFile's eight colours.
struct GifFrame {
    int left, top, width, height;
    bool interlaced;
    int transparent;  // -1: none
};

Bytes gifFile(const std::vector<GifFrame>& frames) {
    Bytes file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, appendGif, &error);
    if (gif == nullptr) fail("GIF open");
    // The version must be chosen before the screen descriptor, as giflib writes the file's
    // signature along with it. Transparency needs the 89a form.
    EGifSetGifVersion(gif, true);
    // Eight entries because a GIF palette's size is a power of two; 3 bits index them. The largest
    // products, 252 and 119, still fit a byte.
    GifColorType colours[8];
    for (int i = 0; i < 8; ++i)
        colours[i] = {GifByteType(i * 36), GifByteType(255 - i * 30), GifByteType(i * 17)};
    ColorMapObject* map = GifMakeMapObject(8, colours);
    if (EGifPutScreenDesc(gif, kWidth, kHeight, 3, 0, map) == GIF_ERROR) fail("GIF screen");
    for (const GifFrame& frame : frames) {
        if (frame.transparent >= 0) {
            // The low bit of the first byte says that the last byte holds a transparent index. The
            // extension applies to the image after it, so it has to go out before the descriptor.
            const GifByteType control[4] = {1, 0, 0, GifByteType(frame.transparent)};
            if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_ERROR)
                fail("GIF control");
        }
        if (EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height,
                             frame.interlaced, nullptr) == GIF_ERROR)
            fail("GIF frame");
        std::vector<GifPixelType> line(std::size_t(frame.width));
        for (int y = 0; y < frame.height; ++y) {
            // Diagonal stripes that stay within the palette: x 6, y 3 gives index 1.
            for (int x = 0; x < frame.width; ++x) line[std::size_t(x)] = GifPixelType((x + y) % 8);
            if (EGifPutLine(gif, line.data(), frame.width) == GIF_ERROR) fail("GIF line");
        }
    }
    // Closing writes the trailer and frees gif, so file is complete only after this. The map is
    // still ours to free, because giflib made its own copy for the screen.
    if (EGifCloseFile(gif, &error) == GIF_ERROR) fail("GIF close");
    GifFreeMapObject(map);
    return file;
}

void writeGif(const std::string& folder) {
    save(folder, "gif-plain.gif", gifFile({{0, 0, kWidth, kHeight, false, -1}}));
    save(folder, "gif-transparent.gif", gifFile({{0, 0, kWidth, kHeight, false, 3}}));
    save(folder, "gif-interlaced.gif", gifFile({{0, 0, kWidth, kHeight, true, -1}}));
    // The frame ends at 6 + 8 = 14 across and 4 + 5 = 9 down, beyond the 11 x 7 screen on both
    // sides.
    save(folder, "gif-off-corner.gif", gifFile({{6, 4, 8, 5, false, 2}}));
    save(folder, "gif-two-frames.gif",
         gifFile({{0, 0, kWidth, kHeight, false, -1}, {2, 2, 3, 3, false, 0}}));
}

// One or two channels mean grey, three or four mean colour, and an even count has alpha last. The
// encoder wants the basic info, then the colour encoding, then the frame.
Bytes jxlFile(int channels, bool lossless, bool container) {
    JxlEncoder* encoder = JxlEncoderCreate(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = kWidth;
    info.ysize = kHeight;
    info.bits_per_sample = 8;
    info.num_color_channels = channels >= 3 ? 3 : 1;
    const bool alpha = channels == 2 || channels == 4;
    info.num_extra_channels = alpha ? 1 : 0;
    info.alpha_bits = alpha ? 8 : 0;
    // Lossless coding needs the original profile kept; otherwise libjxl converts the pixels to its
    // own colour space, which loses exactness.
    info.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;
    if (JxlEncoderUseContainer(encoder, container ? JXL_TRUE : JXL_FALSE) != JXL_ENC_SUCCESS ||
        JxlEncoderSetBasicInfo(encoder, &info) != JXL_ENC_SUCCESS)
        fail("JPEG XL header");
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, channels < 3 ? JXL_TRUE : JXL_FALSE);
    if (JxlEncoderSetColorEncoding(encoder, &colour) != JXL_ENC_SUCCESS) fail("JPEG XL colour");
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    if (lossless ? JxlEncoderSetFrameLossless(settings, JXL_TRUE) != JXL_ENC_SUCCESS
                 : JxlEncoderSetFrameDistance(settings, 1.5f) != JXL_ENC_SUCCESS)
        fail("JPEG XL settings");
    const Bytes pixels = bytesOf(samples(channels, 255));
    const JxlPixelFormat format{std::uint32_t(channels), JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    if (JxlEncoderAddImageFrame(settings, &format, pixels.data(), pixels.size()) != JXL_ENC_SUCCESS)
        fail("JPEG XL frame");
    // Tells the encoder that no more frames follow; without it the output would never be finished.
    JxlEncoderCloseInput(encoder);
    Bytes file(4096);
    std::uint8_t* next = file.data();
    std::size_t left = file.size();
    JxlEncoderStatus status = JXL_ENC_NEED_MORE_OUTPUT;
    while ((status = JxlEncoderProcessOutput(encoder, &next, &left)) == JXL_ENC_NEED_MORE_OUTPUT) {
        // resize may move the buffer, so the offset is saved first and next rebuilt from it. When
        // the first 4096 bytes are full, the buffer becomes 8192, with next at 4096 and 4096 left.
        const std::size_t used = std::size_t(next - file.data());
        file.resize(file.size() * 2);
        next = file.data() + used;
        left = file.size() - used;
    }
    if (status != JXL_ENC_SUCCESS) fail("JPEG XL output");
    // Drops the unused tail, which would otherwise end up in the seed as zero bytes.
    file.resize(std::size_t(next - file.data()));
    JxlEncoderDestroy(encoder);
    return file;
}

void writeJxl(const std::string& folder) {
    save(folder, "jxl-lossless.jxl", jxlFile(3, true, false));
    save(folder, "jxl-lossy.jxl", jxlFile(3, false, false));
    save(folder, "jxl-grey.jxl", jxlFile(1, true, false));
    save(folder, "jxl-alpha-container.jxl", jxlFile(4, true, true));
    save(folder, "jxl-grey-alpha-lossy.jxl", jxlFile(2, false, false));
}

// The held formats' files of the format tests, hostile ones among them.
void writeHeldFixtures(const std::string& folder) {
    using test::JxlExtra;
    using test::JxlRecipe;
    save(folder, "jxl-cmyk-alpha.jxl",
         test::buildJxl(JxlRecipe{8, 8, {JxlExtra::Alpha, JxlExtra::Black}, 1, true}));
    save(folder, "jxl-spot.jxl", test::buildJxl(JxlRecipe{8, 8, {JxlExtra::Spot}, 1, false}));
    save(folder, "jxl-layers-depth-thermal.jxl",
         test::buildJxl(JxlRecipe{8, 8, {JxlExtra::Depth, JxlExtra::Thermal}, 3, false}));
    save(folder, "gif-lzw-code-size-11.gif", test::gifWithCodeSize(11, 100, 100));
    save(folder, "avif-sequence-without-still.avif", test::avifSequenceWithoutStill());
    // One tile is built once and used for both small grids that follow.
    const test::Bytes tile = test::buildAvif(16, 16, 8, false);
    save(folder, "avif-grid-3x2.avif", test::avifGrid(tile, 3, 2));
    save(folder, "avif-grid-tile-past-picture.avif", test::avifGrid(tile, 1, 1, 4, 4));
    // 16384 x 16384 pixels in some 40 KB: refused by its estimate.
    save(folder, "avif-grid-16384.avif",
         test::avifGrid(test::buildAvif(512, 512, 8, false, true), 32, 32));
}

}  // namespace

// The writers do not depend on one another, but a failure in one ends the process: seeds already
// saved stay, and later ones are not written.
void writeLibrarySeeds(const std::string& folder) {
    writeWebp(folder);
    writeHeif(folder);
    writeGif(folder);
    writeJxl(folder);
    writeHeldFixtures(folder);
}

}  // namespace greylab::fuzz
