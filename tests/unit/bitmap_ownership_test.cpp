// A bitmap's change callback belongs to its owner: copies and moves carry the picture, never
// the callback. An assigned bitmap keeps its own callback and calls it once; a new one made
// by copying or moving has none, so a change to it reaches nobody else's view.

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "platform/graphics/TBitmap.h"

namespace greylab {
namespace {

struct Owned {
    TBitmap bitmap;
    int calls = 0;
    Owned() {
        bitmap.SetShape(5, 3, pf24bit);
        bitmap.ScanLine(2)[14] = 99;
        bitmap.SetOnChange([this] { ++calls; });
    }
};

struct Operation {
    const char* name;
    std::function<void(Owned& from, Owned& to)> apply;
    bool movesFrom;
};

void PrintTo(const Operation& op, std::ostream* out) { *out << op.name; }

class BitmapOwnership : public ::testing::TestWithParam<Operation> {};

TEST_P(BitmapOwnership, CarriesThePictureButNeverTheCallback) {
    const Operation& op = GetParam();
    Owned from;
    Owned to;
    to.bitmap.SetShape(1, 1, pf8bit);
    to.calls = 0;

    op.apply(from, to);

    EXPECT_EQ(to.bitmap.Width(), 5);
    EXPECT_EQ(to.bitmap.Height(), 3);
    EXPECT_EQ(to.bitmap.PixelFormat(), pf24bit);
    EXPECT_EQ(to.bitmap.ScanLine(2)[14], 99);
    EXPECT_EQ(from.calls, 0) << "the source's owner hears nothing of the operation";
    if (op.movesFrom) {
        EXPECT_TRUE(from.bitmap.Empty());
        EXPECT_EQ(from.bitmap.PixelFormat(), pfDevice);
    } else {
        EXPECT_EQ(from.bitmap.ScanLine(2)[14], 99);
    }

    // Later changes reach the target's own owner only.
    const int callsAfterOperation = to.calls;
    to.bitmap.SetHeight(7);
    from.bitmap.SetHeight(9);
    EXPECT_EQ(from.calls, 1);
    EXPECT_EQ(to.calls, callsAfterOperation + 1);
}

// The target of an assignment keeps its callback and is told once; a bitmap made by copying
// or moving starts without one, so the source's owner is never told of the new bitmap's changes.
INSTANTIATE_TEST_SUITE_P(
    AllFour, BitmapOwnership,
    ::testing::Values(Operation{"CopyAssign",
                                [](Owned& from, Owned& to) {
                                    to.bitmap = from.bitmap;
                                    EXPECT_EQ(to.calls, 1);
                                },
                                false},
                      Operation{"MoveAssign",
                                [](Owned& from, Owned& to) {
                                    to.bitmap = std::move(from.bitmap);
                                    EXPECT_EQ(to.calls, 1);
                                },
                                true},
                      Operation{"CopyConstruct",
                                [](Owned& from, Owned& to) {
                                    TBitmap made(from.bitmap);
                                    to.bitmap = made;
                                    to.calls = 0;
                                    made.SetWidth(
                                        6);  // must reach nobody: the source's owner least of all
                                },
                                false},
                      Operation{"MoveConstruct",
                                [](Owned& from, Owned& to) {
                                    TBitmap made(std::move(from.bitmap));
                                    to.bitmap = made;
                                    to.calls = 0;
                                    made.SetWidth(
                                        6);  // must reach nobody: the source's owner least of all
                                },
                                true}),
    [](const ::testing::TestParamInfo<Operation>& tested) {
        return std::string(tested.param.name);
    });

}  // namespace
}  // namespace greylab
