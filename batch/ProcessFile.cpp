#include "batch/ProcessFile.h"

#include <algorithm>
#include <exception>
#include <new>

#include "platform/graphics/ErrorText.h"
#include "platform/graphics/Exceptions.h"
#include "batch/StepRefused.h"
#include "batch/WorkingPicture.h"

namespace greylab::batch {

std::optional<std::string> processFile(const std::string& input, const std::string& output,
                                       const std::vector<Step>& steps) noexcept {
    try {
        try {
            const auto greySteps = std::ranges::count_if(
                steps, [](const Step& step) { return step.kind == Step::Kind::Grey; });
            auto picture = WorkingPicture::open(input, static_cast<int>(greySteps));
            for (const Step& step : steps) picture.apply(step);
            picture.save(output);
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
