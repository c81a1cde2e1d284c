#include "platform/graphics/TPicture.h"

namespace greylab {

void TPicture::SaveToFile(const std::string& path) const {
    // A picture that holds nothing is written like an empty bitmap: an empty file. (Two calls,
    // not a conditional expression, which would copy the bitmap.)
    if (bitmap_)
        saveBitmapFile(*bitmap_, path);
    else
        saveBitmapFile(TBitmap(), path);
}

void TPicture::Assign(TBitmap bitmap) {
    bitmap_ = std::move(bitmap);
    bitmap_->SetOnChange([this] { changed(); });
    changed();
}

TBitmap& TPicture::Bitmap() {
    if (!bitmap_) Assign(TBitmap());
    return *bitmap_;
}

void TPicture::SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

void TPicture::changed() {
    if (onChange_) onChange_();
}

}  // namespace greylab
