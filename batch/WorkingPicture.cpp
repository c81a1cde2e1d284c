#include "batch/WorkingPicture.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "imaging/Binarise.h"
#include "imaging/Convolution.h"
#include "imaging/FilterMasks.h"
#include "imaging/GreyTone.h"
#include "imaging/GreyWrite.h"
#include "batch/StepRefused.h"
#include "platform/graphics/TPicture.h"

namespace greylab::batch {

WorkingPicture WorkingPicture::open(const std::string& path, int greyStepsToCome) {
    WorkingPicture picture;
    picture.source_ = loadPictureFile(path);
    // The windows load the file a second time for the result view; a copy of the decoded
    // bitmap is the same picture without reading and decoding the file twice. When the
    // source will be read at most once, the result starts as the source itself, and that
    // one grey step converts it in place.
    picture.sourceKept_ = greyStepsToCome > 1;
    if (picture.sourceKept_)
        picture.result_ = picture.source_;
    else
        picture.result_ = std::move(picture.source_);
    // New matrices start cleared, so the filter matrix's border cells, which no convolution
    // writes, hold 0 when a filter step copies them into the grey matrix.
    picture.grey_ = ByteMatrix(picture.result_.Height(), picture.result_.Width());
    picture.filter_ = ByteMatrix(picture.result_.Height(), picture.result_.Width());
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
    const TBitmap& source = sourceKept_ ? source_ : result_;
    if (source.PixelFormat() != pf24bit) throw StepRefused("Only RBG image is processed!");
    if (sourceKept_) {
        greylab::greyTone(std::as_const(source_).Rows24(), result_.Rows24(), grey_);
    } else {
        if (greyConverted_)
            throw std::logic_error("the source was not kept for a second grey step");
        greyToneInPlace();
    }
    greyConverted_ = true;
}

void WorkingPicture::greyToneInPlace() {
    const Bgr24Rows rows = result_.Rows24();
    const int height = std::min(rows.height, grey_.rows());
    const int width = std::min(rows.width, grey_.cols());
    if (height <= 0 || width <= 0) return;
    // The kernels take distinct source and target rows; each row's grey pixels go to a
    // scratch row first and are then written back over the colour pixels they came from.
    const auto w = static_cast<std::size_t>(width);
    std::vector<std::uint8_t> scratch(3 * w);
    for (int i = 0; i < height; ++i) {
        greyToneRow(rows.row(i), scratch.data(), grey_[i], w);
        greyWriteRow(grey_[i], rows.row(i), w);
    }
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
    copyCells(filter_, grey_, height, width);
    greyWrite(grey_, result_.Rows24());
}

}  // namespace greylab::batch
