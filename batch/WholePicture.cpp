/*
 * Takes one file from loading through its steps to saving; a refusal returns before savePicture is
 * reached, which is why nothing is written then.
 */
#include "batch/WholePicture.h"

#include "batch/PictureLoading.h"
#include "batch/PictureSaving.h"
#include "platform/graphics/TPicture.h"
#include "session/ImageState.h"

namespace greylab::batch {

Refusal processWholePicture(const std::string& input, const OutputTarget& target,
                            const std::vector<Step>& steps, int jpegQuality, BlockPool* blocks) {
    LoadedPicture loaded = loadPicture(input, blocks);
    TPicture picture;
    // Only the bitmap is moved out: loaded.format is still needed below, when the target sets no
    // format.
    picture.Assign(std::move(loaded.bitmap));
    ImageState state(blocks);  // each file starts from the state at program start
    if (const Refusal refusal = runSteps(state, picture, steps)) return refusal;
    savePicture(picture.Bitmap(), target, target.format.value_or(loaded.format), jpegQuality);
    return {};
}

}  // namespace greylab::batch
