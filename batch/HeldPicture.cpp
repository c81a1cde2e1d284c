#include "batch/HeldPicture.h"

#include "batch/PictureSaving.h"
#include "picturefiles/HeldPictureRows.h"

namespace greylab::batch {

Refusal processHeldPicture(const OpenedInput& input, const OutputTarget& target,
                           const std::vector<Step>& steps, const StepPlan& plan, int jpegQuality,
                           RowThreads threads, BlockPool* blocks, std::size_t memoryLimit) {
    const LoadedPicture loaded = loadPicture(input, blocks, memoryLimit);
    const TBitmap& bitmap = loaded.bitmap;
    if (bitmap.PixelFormat() != pf24bit) {
        // No step runs on another depth: the steps are refused, or there are none and the
        // picture is written as it is, a BMP at its own depth.
        if (const Refusal refusal = refusalOfSteps(steps, bitmap.PixelFormat())) return refusal;
        savePicture(bitmap, target, target.format.value_or(loaded.format), jpegQuality);
        return {};
    }
    // Rows held in memory always open.
    return *runPictureRows([&loaded] { return heldPictureRows(loaded); }, target, plan, jpegQuality,
                           threads);
}

}  // namespace greylab::batch
