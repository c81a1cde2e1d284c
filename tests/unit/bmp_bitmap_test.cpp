// The platform's side of the BMP codec: a bitmap holds formats' picture itself (decoded rows
// are taken, not copied; rows not yet reached are not made to be written), and every kind of
// formats' failure reaches the windows as the platform's exception class with its message.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "formats/bmp/BmpCodec.h"
#include "platform/graphics/BitmapBytes.h"
#include "platform/graphics/Exceptions.h"
#include "platform/graphics/FormatFailures.h"
#include "tests/unit/support/BmpBuilder.h"

namespace greylab {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Kind = formats::PictureFormatError::Kind;

// The class and message of the platform failure `call` raises.
template <class Call>
std::pair<std::type_index, std::string> failureOf(Call call) {
    try {
        call();
    } catch (const Exception& e) {
        return {typeid(e), e.Message()};
    }
    return {typeid(void), "no failure"};
}

TEST(BmpBitmap, EachKindOfFormatFailureBecomesItsPlatformClass) {
    const std::pair<Kind, std::type_index> cases[] = {
        {Kind::Invalid, typeid(EInvalidGraphic)},
        {Kind::ReadError, typeid(EReadError)},
        {Kind::WriteError, typeid(EWriteError)},
        {Kind::CannotOpen, typeid(EFOpenError)},
        {Kind::CannotCreate, typeid(EFCreateError)},
        {Kind::TooLarge, typeid(EInvalidGraphicOperation)},
        {Kind::OutOfMemory, typeid(EOutOfMemory)},
    };
    for (const auto& [kind, type] : cases) {
        const auto [thrown, message] = failureOf([kind = kind] {
            withPlatformFailures([&] { throw formats::PictureFormatError("the text", kind); });
        });
        EXPECT_EQ(thrown, type) << static_cast<int>(kind);
        EXPECT_EQ(message, "the text");
    }
}

TEST(BmpBitmap, DecodingFailuresKeepTheirClassesAndTexts) {
    using Failure = std::pair<std::type_index, std::string>;
    EXPECT_EQ(failureOf([] { decodeBmp(Bytes(13, 'B')); }),
              Failure(typeid(EReadError), "Stream read error"));
    EXPECT_EQ(failureOf([] { decodeBmp(Bytes(14, 0)); }),
              Failure(typeid(EInvalidGraphic), "Bitmap image is not valid"));
    test::BmpRecipe cut;
    cut.width = 4;
    EXPECT_EQ(failureOf([&] { decodeBmp(test::buildBmp(cut)); }),
              Failure(typeid(EInvalidGraphic),
                      "Bitmap image is not valid: the pixel data end before the last row"));
}

TEST(BmpBitmap, ABitmapTakesADecodedPictureWithoutACopy) {
    test::BmpRecipe recipe;
    recipe.width = 2;
    recipe.height = 2;
    recipe.pixels = test::paddedRows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    formats::BmpPicture picture = formats::decodeBmp(test::buildBmp(recipe));
    const std::uint8_t* rows = picture.pixels.data();
    const TBitmap bitmap(std::move(picture));
    EXPECT_EQ(bitmap.ScanLine(0), rows);
    EXPECT_EQ(Bytes(bitmap.ScanLine(0), bitmap.ScanLine(0) + 6), (Bytes{7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(decodeBmp(test::buildBmp(recipe)).PixelFormat(), pf24bit);
}

// Rows are made when first reached; a bitmap saved before that is written with zero rows,
// as it would read, and a change of shape gives its rows back.
TEST(BmpBitmap, RowsAreMadeOnlyWhenReached) {
    TBitmap bitmap;
    bitmap.SetShape(5, 3, pf8bit);
    EXPECT_FALSE(bitmap.Contents().hasRows());
    const Bytes unreached = encodeBmp(bitmap);
    EXPECT_FALSE(bitmap.Contents().hasRows());
    bitmap.ScanLine(1);
    EXPECT_TRUE(bitmap.Contents().hasRows());
    EXPECT_EQ(encodeBmp(bitmap), unreached);
    bitmap.SetWidth(6);
    EXPECT_FALSE(bitmap.Contents().hasRows());
}

TEST(BmpBitmap, BitmapsTooLargeForTheFormatAreRefusedWithoutTheirRows) {
    TBitmap huge;
    huge.SetShape(40000, 40000, pf24bit);  // 4.8 GB of rows
    EXPECT_EQ(failureOf([&] { encodeBmp(huge); }),
              std::make_pair(std::type_index(typeid(EInvalidGraphicOperation)),
                             std::string("Bitmap is too large to be saved as a BMP file")));
    bool written = false;
    EXPECT_EQ(failureOf([&] {
                  encodeBmpBlocks(huge, 1 << 20,
                                  [&](std::span<const std::uint8_t>) { written = true; });
              }).first,
              typeid(EInvalidGraphicOperation));
    EXPECT_FALSE(written);
    EXPECT_FALSE(huge.Contents().hasRows());
}

TEST(BmpBitmap, RowsThatCannotBeHadAreOutOfMemory) {
    TBitmap endless;
    endless.SetShape(INT_MAX, INT_MAX, pf32bit);
    EXPECT_EQ(failureOf([&] { endless.ScanLine(0); }),
              std::make_pair(std::type_index(typeid(EOutOfMemory)), std::string("Out of memory")));
}

}  // namespace
}  // namespace greylab
