#include "batch/ProcessFile.h"

#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>

#include "batch/StepPlan.h"
#include "batch/StepRefused.h"
#include "batch/StreamedFile.h"
#include "batch/WholePicture.h"
#include "platform/graphics/ErrorText.h"
#include "platform/graphics/Exceptions.h"

namespace greylab::batch {

namespace {

void run(const FileJob& job) {
    if (job.path != ProcessingPath::Whole &&
        streamFile(job.input, job.output, planSteps(job.steps), job.jpegQuality))
        return;
    if (job.path == ProcessingPath::Streamed)
        throw Exception("cannot be streamed (GREYLAB_BATCH_PATH=streamed)");
    processWholePicture(job.input, job.output, job.steps, job.jpegQuality);
}

}  // namespace

ProcessingPath processingPathFromEnvironment() {
    const char* value = std::getenv("GREYLAB_BATCH_PATH");
    const std::string_view path = value != nullptr ? value : "";
    if (path == "whole") return ProcessingPath::Whole;
    if (path == "streamed") return ProcessingPath::Streamed;
    return ProcessingPath::Auto;
}

std::optional<std::string> processFile(const FileJob& job) noexcept {
    try {
        try {
            run(job);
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
