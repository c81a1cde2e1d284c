// A HEIF file's rotation and mirror properties (irot, imir) put its picture upright as a
// JPEG's EXIF orientation does. The files are written by libheif itself, which stores each
// EXIF orientation as those properties, around a lossless grey AV1 picture, so the upright
// pixels are known exactly: the stored ones turned by the EXIF definition.

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <memory>
#include <string>

#include "FormatFixtures.h"
#include "PictureChecks.h"
#include "formats/PictureDecoder.h"

namespace greylab::formats {
namespace {

using test::Bytes;

// The sides differ, so a quarter turn shows in the size alone: orientations 5 to 8 come out as 10
// x 19.
constexpr int kWidth = 19;
constexpr int kHeight = 10;

// The sum may pass 255 and then wraps modulo 256: at (18, 9) it is 234 + 63 + 2 = 299, kept as 43.
// The remainder term makes the ramp uneven.
std::uint8_t storedGrey(int x, int y) { return std::uint8_t(x * 13 + y * 7 + (x * y) % 5); }

// libheif hands back as `bytes` the pointer given to heif_context_write, so that must point to a
// Bytes. Each call appends, so output arriving in several pieces stays in order.
heif_error appendTo(heif_context*, const void* data, std::size_t size, void* bytes) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    static_cast<Bytes*>(bytes)->insert(static_cast<Bytes*>(bytes)->end(), p, p + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// ASSERT_EQ may only stand in a function that returns void, so orientedAvif, which returns Bytes,
// checks its calls through this helper.
void check(const heif_error& error) { ASSERT_EQ(error.code, heif_error_Ok) << error.message; }

Bytes orientedAvif(int orientation) {
    Bytes file;
    heif_image* image = nullptr;
    check(heif_image_create(kWidth, kHeight, heif_colorspace_monochrome, heif_chroma_monochrome,
                            &image));
    check(heif_image_add_plane(image, heif_channel_Y, kWidth, kHeight, 8));
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_Y, &stride);
    // Rows are stepped by the stride libheif reports, which may exceed the 19 bytes of a row
    // because of padding.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) plane[y * stride + x] = storedGrey(x, y);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    check(heif_context_get_encoder_for_format(context, heif_compression_AV1, &encoder));
    // Lossy coding would change the greys, and the test compares against the exact values of
    // storedGrey.
    check(heif_encoder_set_lossless(encoder, 1));
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation(orientation);
    check(heif_context_encode_image(context, image, encoder, options, nullptr));
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = appendTo;
    check(heif_context_write(context, &writer, &file));
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(context);
    return file;
}

TEST(HeifOrientation, EachRotationAndMirrorComesOutUpright) {
    Bytes stored;
    // Each grey is written three times, since the decoder's output is BGR with equal channels for
    // a grey picture.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) stored.insert(stored.end(), 3, storedGrey(x, y));
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const Bytes file = orientedAvif(orientation);
        ASSERT_FALSE(file.empty());
        // Orientation 1 needs no turn, so only 2 to 8 must carry a property; its four-letter box
        // type is looked for in the raw bytes.
        if (orientation != 1) {
            const std::string text(file.begin(), file.end());
            EXPECT_TRUE(text.find("irot") != std::string::npos ||
                        text.find("imir") != std::string::npos)
                << "libheif wrote no rotation or mirror";
        }
        int uprightWidth = 0;
        int uprightHeight = 0;
        const Bytes expected =
            test::orientBgr(stored, kWidth, kHeight, orientation, uprightWidth, uprightHeight);
        const BgrPicture picture = decodeBgrPicture(file);
        // A wrong size ends the test here, before pixels are compared using a row width that does
        // not fit them.
        ASSERT_EQ(picture.info.width, uprightWidth);
        ASSERT_EQ(picture.info.height, uprightHeight);
        EXPECT_TRUE(test::samePixels(expected, picture.pixels, uprightWidth));
    }
}

}  // namespace
}  // namespace greylab::formats
