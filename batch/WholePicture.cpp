#include "batch/WholePicture.h"

#include <algorithm>
#include <optional>

#include "batch/PictureLoading.h"
#include "batch/PictureSaving.h"
#include "batch/StepRefused.h"
#include "session/FilterSteps.h"
#include "session/GreyToneStep.h"
#include "session/ImageState.h"
#include "session/OpenStep.h"
#include "session/Refusals.h"
#include "session/ThresholdSteps.h"

namespace greylab::batch {

namespace {

// Each file starts from the state at program start, and leaves nothing of it behind.
struct FreshState {
    FreshState() { resetImageState(); }
    ~FreshState() { resetImageState(); }
    FreshState(const FreshState&) = delete;
    FreshState& operator=(const FreshState&) = delete;
};

void refuseIf(const char* refusal) {
    if (refusal != nullptr) throw StepRefused(refusal);
}

// The windows' commands on the opened picture: "open" (the result view a copy of the
// source view), then the steps. Only Grey Tone reads the source view. When it runs at most
// once, the loaded bitmap itself serves as the result view, without a copy of the picture,
// and the grey tone is made in place.
void runCommands(TBitmap& result, const std::vector<Step>& steps) {
    const auto greySteps = std::ranges::count_if(
        steps, [](const Step& step) { return step.kind == Step::Kind::Grey; });
    const std::optional<TBitmap> source =
        greySteps > 1 ? std::optional<TBitmap>(result) : std::nullopt;
    const TBitmap& sourceView = source ? *source : result;
    beginImage(ByteMatrix(result.Height(), result.Width()));

    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::Kind::Grey:
                refuseIf(greyToneRefusal([&]() -> const TBitmap& { return sourceView; }));
                makeGreyTone(sourceView, result);
                break;
            case Step::Kind::Threshold:
                refuseIf(greyImageRefusal());
                Threshold = step.threshold;
                applyThreshold(result);
                break;
            case Step::Kind::Filter: {
                refuseIf(greyImageRefusal());
                TBitmap noPreview;
                selectMask(step.maskRow, result.Height(), result.Width(), noPreview);
                applyFilter(result);
                break;
            }
        }
    }
}

}  // namespace

void processWholePicture(const std::string& input, const OutputTarget& target,
                         const std::vector<Step>& steps, int jpegQuality) {
    const FreshState state;
    LoadedPicture picture = loadPicture(input);
    runCommands(picture.bitmap, steps);
    savePicture(picture.bitmap, target, target.format.value_or(picture.format), jpegQuality);
}

}  // namespace greylab::batch
