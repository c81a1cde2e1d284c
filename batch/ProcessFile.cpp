#include "batch/ProcessFile.h"

#include <cstdlib>
#include <exception>
#include <string_view>

#include "batch/HeldPicture.h"
#include "batch/PictureLoading.h"
#include "batch/PictureRows.h"
#include "picturefiles/AnyPictureFile.h"
#include "platform/graphics/ErrorText.h"
#include "platform/graphics/Exceptions.h"
#include "session/StepPlan.h"

namespace greylab::batch {

namespace {

Refusal run(const FileJob& job) {
    const OpenedInput input = openInput(job.input);
    const StepPlan plan = planSteps(job.steps);
    if (job.path != ProcessingPath::Whole && input.file.valid()) {
        const int fd = input.file.get();
        const auto rowsAsRead = [fd, &job] {
            return openAnyPictureRows(fd, job.input, job.memoryLimit);
        };
        if (const std::optional<Refusal> done =
                runPictureRows(rowsAsRead, job.output, plan, job.jpegQuality, job.rowThreads))
            return *done;
    }
    if (job.path == ProcessingPath::Streamed)
        throw Exception("cannot be streamed (GREYLAB_BATCH_PATH=streamed)");
    return processHeldPicture(input, job.output, job.steps, plan, job.jpegQuality, job.rowThreads,
                              job.blocks, job.memoryLimit);
}

// The failure as the error box would show it. Only copying a message can fail here, when
// memory has run out; the text of that fits in the string itself and needs no allocation.
std::string reported(const std::exception_ptr& failure) noexcept {
    try {
        return errorBoxText(failureMessage(failure));
    } catch (...) {
        return "Out of memory.";
    }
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
        // A refusal's sentence is printed as it stands.
        if (const Refusal refusal = run(job)) return std::string(refusal.Sentence());
        return std::nullopt;
    } catch (...) {
        // greylab's own failures (Failure) with their messages; memory that ran out as a
        // bitmap's allocation reports it.
        return reported(std::current_exception());
    }
}

}  // namespace greylab::batch
