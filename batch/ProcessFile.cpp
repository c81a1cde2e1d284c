#include "batch/ProcessFile.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>

#include "batch/StepRefused.h"
#include "platform/graphics/ErrorText.h"
#include "platform/graphics/Exceptions.h"
#include "platform/graphics/TPicture.h"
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

// One picture through the windows' commands, on this thread's own working state: "open"
// (the result view a copy of the source view), the steps, then "save".
void runCommands(const std::string& input, const std::string& output,
                 const std::vector<Step>& steps) {
    TBitmap result = loadPictureFile(input);
    // Only Grey Tone reads the source view. When it runs at most once, the loaded bitmap
    // itself serves as the result view, without a copy of the picture, and the grey tone
    // is made in place.
    const auto greySteps = std::ranges::count_if(
        steps, [](const Step& step) { return step.kind == Step::Kind::Grey; });
    const std::optional<TBitmap> source =
        greySteps > 1 ? std::optional<TBitmap>(result) : std::nullopt;
    const TBitmap& sourceView = source ? *source : result;
    beginImage(newImageMatrices(result.Height(), result.Width()));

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
    saveBitmapFile(result, output);
}

}  // namespace

std::optional<std::string> processFile(const std::string& input, const std::string& output,
                                       const std::vector<Step>& steps) noexcept {
    try {
        try {
            const FreshState state;
            runCommands(input, output, steps);
            return std::nullopt;
        } catch (const StepRefused& refusal) {
            return refusal.Message();  // a message box sentence: shown as it stands
        } catch (const Exception& failure) {
            return errorBoxText(failure.Message());
        } catch (const std::bad_alloc&) {
            // The matrices are plain allocations; report them as the bitmaps' own
            // allocation failure does.
            return errorBoxText("Out of memory");
        } catch (const std::exception& failure) {
            return errorBoxText(failure.what());
        } catch (...) {
            return std::string();  // a failure with no message, as the error box would show it
        }
    } catch (...) {
        // Only copying a message can fail here, when memory has run out; this text fits in
        // the string itself and needs no allocation.
        return std::string("Out of memory.");
    }
}

}  // namespace greylab::batch
