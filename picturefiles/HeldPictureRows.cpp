/*
 * Serves a picture already in memory through the row reader interface. The base class gets its
 * size and format once, at construction, and each decodeRow then copies one 24-bit row out of the
 * held bitmap.
 */
#include "picturefiles/HeldPictureRows.h"

#include <cstring>

#include "platform/graphics/BgrRows.h"

namespace greylab {

namespace {

class HeldRows final : public formats::PictureRowReader {
  public:
    explicit HeldRows(const LoadedPicture& picture)
        : PictureRowReader(infoOf(picture)), bitmap_(picture.bitmap), rows_(picture.bitmap) {}
    formats::BmpHeaderForm bmpHeaderForm() const override { return bitmap_.HeaderForm(); }

  private:
    static formats::PictureInfo infoOf(const LoadedPicture& picture) {
        formats::PictureInfo info;
        info.format = picture.format;
        info.width = picture.bitmap.Width();
        info.height = picture.bitmap.Height();
        return info;
    }
    void decodeRow(std::uint8_t* bgr) override {
        // rowsRead() serves as the index of the row wanted now. Copying gives the caller its own
        // bytes, whereas rows_ may reuse one buffer.
        std::memcpy(bgr, rows_.row(rowsRead()), 3 * static_cast<std::size_t>(info().width));
    }

    const TBitmap& bitmap_;
    BgrRowsOf rows_;
};

}  // namespace

std::unique_ptr<formats::PictureRowReader> heldPictureRows(const LoadedPicture& picture) {
    return std::make_unique<HeldRows>(picture);
}

}  // namespace greylab
