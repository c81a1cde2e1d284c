#pragma once
// One picture's working state, as the main window holds it for the image last opened:
// the source as loaded (never written), the result that is saved, the grey matrix and the
// filter matrix. Each picture of a batch has its own, so pictures can be processed side by
// side; the windows' process-wide state is not used.

#include <string>

#include "pixels/ByteMatrix.h"
#include "batch/Step.h"
#include "platform/graphics/TBitmap.h"

namespace greylab::batch {

class WorkingPicture {
  public:
    // Loads `path` as "open" does; the platform's exceptions pass through.
    // `greyStepsToCome`: how many grey steps will run. Only grey reads the source, so with
    // at most one the loaded bitmap itself becomes the result, without a copy of the picture.
    static WorkingPicture open(const std::string& path, int greyStepsToCome);

    // Runs one step as the windows would. A refused step throws StepRefused with the
    // sentence the message box would show, before anything is changed.
    void apply(const Step& step);

    // Writes the result as "save" does (atomically); the platform's exceptions pass through.
    void save(const std::string& path) const;

    const TBitmap& result() const noexcept { return result_; }

  private:
    void greyTone();
    void greyToneInPlace();
    void threshold(std::int32_t threshold);
    void filter(int maskRow);
    void requireGreyConverted() const;

    TBitmap source_;  // empty when the result took its place
    bool sourceKept_ = true;
    TBitmap result_;
    ByteMatrix grey_;
    ByteMatrix filter_;
    bool greyConverted_ = false;
};

}  // namespace greylab::batch
