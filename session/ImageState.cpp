/*
 * Holds a mask choice as a flag over greyMatrix_ and delays the filtering. Choosing a mask sets
 * the flag; then either a writer asks for the matrix and the result goes to FilterMatrix, or the
 * filter step takes the selection and filters in place. FilterMatrix is empty while a selection is
 * pending.
 */
#include "session/ImageState.h"

#include <cassert>
#include <cstddef>
#include <utility>

#include "imaging/FilterMasks.h"
#include "session/StepPlan.h"
#include "session/WorkingImagePasses.h"

namespace greylab {

namespace {

constexpr std::array<float, 9> kNoMask{};

}  // namespace

const std::array<float, 9>& ImageState::CurrentMask() const {
    // Before any choice the row is -1, which the cast below would turn into a huge index.
    if (selectedMask_ < 0) return kNoMask;
    return kFilterMaskTable[static_cast<std::size_t>(selectedMask_)].weights;
}

bool ImageState::CurrentMaskTimesNine() const {
    return selectedMask_ >= 0 &&
           kFilterMaskTable[static_cast<std::size_t>(selectedMask_)].timesNine;
}

ByteMatrix& ImageState::WritableGreyMatrix() {
    if (filterSelectionPending_) {
        ByteMatrix filtered(greyMatrix_.rows(), greyMatrix_.cols(), blocks_);
        runOnGreyImage(planOnGreyImage({Step{Step::Kind::Filter, 0, selectedMask_}}), greyMatrix_,
                       filtered);
        // Reached only once the pass has succeeded: if it throws, the selection stays pending.
        FilterMatrix = std::move(filtered);
        filterSelectionPending_ = false;
    }
    return greyMatrix_;
}

void ImageState::ReplaceGreyMatrix(ByteMatrix grey) noexcept {
    greyMatrix_ = std::move(grey);
    FilterMatrix = ByteMatrix();
    filterSelectionPending_ = false;
}

void ImageState::ChooseMask(int row) {
    assert(row >= 0 && row < kMaskCount);
    selectedMask_ = row;
    FilterMatrix = ByteMatrix();
    filterSelectionPending_ = true;
}

ByteMatrix& ImageState::TakePendingSelection() {
    assert(filterSelectionPending_);
    filterSelectionPending_ = false;
    return greyMatrix_;
}

}  // namespace greylab
