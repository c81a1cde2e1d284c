#include "WorkingPicture.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Binarise.h"
#include "Convolution.h"
#include "FilterMasks.h"
#include "GreyTone.h"
#include "GreyWrite.h"
#include "StepRefused.h"
#include "TPicture.h"

namespace greylab::batch {

WorkingPicture WorkingPicture::open(const std::string& path) {
    WorkingPicture picture;
    picture.source_ = loadPictureFile(path);
    // The windows load the file a second time for the result view; a copy of the decoded
    // bitmap is the same picture without reading and decoding the file twice.
    picture.result_ = picture.source_;
    // New matrices start cleared, so the filter matrix's border cells, which no convolution
    // writes, hold 0 when a filter step copies them into the grey matrix.
    picture.grey_ = ByteMatrix(picture.source_.Height(), picture.source_.Width());
    picture.filter_ = ByteMatrix(picture.source_.Height(), picture.source_.Width());
    return picture;
}

void WorkingPicture::apply(const Step& step) {
    switch (step.kind) {
        case Step::Kind::Grey:
            greyTone();
            break;
        case Step::Kind::Threshold:
            threshold(step.threshold);
            break;
        case Step::Kind::Filter:
            filter(step.maskRow);
            break;
    }
}

void WorkingPicture::save(const std::string& path) const { saveBitmapFile(result_, path); }

void WorkingPicture::greyTone() {
    if (source_.PixelFormat() != pf24bit) throw StepRefused("Only RBG image is processed!");
    greylab::greyTone(std::as_const(source_).Rows24(), result_.Rows24(), grey_);
    greyConverted_ = true;
}

void WorkingPicture::requireGreyConverted() const {
    if (!greyConverted_) throw StepRefused("The image needs to be converted to grey tone!");
}

void WorkingPicture::threshold(std::int32_t threshold) {
    requireGreyConverted();
    binariseInPlace(grey_, result_.Rows24(), threshold);
}

void WorkingPicture::filter(int maskRow) {
    requireGreyConverted();
    const int height = result_.Height();
    const int width = result_.Width();
    convolve3x3(grey_, height, width, &FilterMasks[9 * maskRow], maskRow == kUnsharpMask, filter_);

    // "ok": the whole filter matrix, its border cells included, becomes the grey image.
    const int rows = std::min({height, grey_.rows(), filter_.rows()});
    const int cols = std::min({width, grey_.cols(), filter_.cols()});
    for (int i = 0; i < rows && cols > 0; ++i)
        std::memcpy(grey_[i], filter_[i], static_cast<std::size_t>(cols));
    greyWrite(grey_, result_.Rows24());
}

}  // namespace greylab::batch
