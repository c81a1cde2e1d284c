#pragma once
// The steps of a plan applied to a picture that arrives one row at a time, top row first.
// Each output row is handed on as soon as the rows it depends on have come: the grey tone
// and a threshold need their own row only, a 3×3 mask the rows above and below it. A chain
// therefore holds a few rows per filter, however tall the picture, and gives the rows the
// whole-picture steps give, byte for byte: the same row kernels, the outermost rows and
// columns of a filter 0, every row 0 when the picture is too small to filter.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "batch/StepPlan.h"

namespace greylab::batch {

class RowPipeline {
  public:
    // Receives each output row, 3 × width bytes of blue, green, red, top row first; the
    // bytes are valid during the call only.
    using RowOutput = std::function<void(const std::uint8_t* bgr)>;

    // The plan must have no refusal.
    RowPipeline(int width, int height, const StepPlan& plan, RowOutput output);
    ~RowPipeline();
    RowPipeline(const RowPipeline&) = delete;
    RowPipeline& operator=(const RowPipeline&) = delete;

    // The next source row, 3 × width bytes of blue, green, red. Once all `height` rows have
    // been pushed, every output row has been handed on.
    void push(const std::uint8_t* bgr);

    // One stage of grey rows; declared here so that the pipeline can hold them.
    class GreyStage;

  private:
    int width_;
    RowOutput output_;
    bool grey_;
    std::vector<std::uint8_t> greyRow_;
    std::vector<std::uint8_t> bgrRow_;
    std::vector<std::unique_ptr<GreyStage>> stages_;  // stages_.front() takes the grey tone
};

}  // namespace greylab::batch
