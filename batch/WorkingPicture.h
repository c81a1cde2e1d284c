#pragma once
// One picture's working state, as the main window holds it for the image last opened:
// the source as loaded (never written), the result that is saved, the grey matrix and the
// filter matrix. Each picture of a batch has its own, so pictures can be processed side by
// side; the windows' process-wide state is not used.

#include <string>

#include "ByteMatrix.h"
#include "Step.h"
#include "TBitmap.h"

namespace greylab::batch {

class WorkingPicture {
  public:
    // Loads `path` as "open" does; the platform's exceptions pass through.
    static WorkingPicture open(const std::string& path);

    // Runs one step as the windows would. A refused step throws StepRefused with the
    // sentence the message box would show, before anything is changed.
    void apply(const Step& step);

    // Writes the result as "save" does (atomically); the platform's exceptions pass through.
    void save(const std::string& path) const;

    const TBitmap& result() const noexcept { return result_; }

  private:
    void greyTone();
    void threshold(std::int32_t threshold);
    void filter(int maskRow);
    void requireGreyConverted() const;

    TBitmap source_;
    TBitmap result_;
    ByteMatrix grey_;
    ByteMatrix filter_;
    bool greyConverted_ = false;
};

}  // namespace greylab::batch
