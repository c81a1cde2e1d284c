#include "batch/RowPipeline.h"

#include <algorithm>
#include <stdexcept>

#include "imaging/Binarise.h"
#include "imaging/FilterMasks.h"
#include "imaging/FilterRows.h"
#include "imaging/GreyTone.h"
#include "imaging/GreyWrite.h"

namespace greylab::batch {

// Takes grey rows in order and hands its own rows, in order, to the next stage. A row
// handed on may be changed by the stages after it.
class RowPipeline::GreyStage {
  public:
    virtual ~GreyStage() = default;
    virtual void take(std::uint8_t* grey) = 0;
};

namespace {

using GreyStage = RowPipeline::GreyStage;

std::size_t cells(int width) { return static_cast<std::size_t>(width); }

// The last stage: grey values written as grey pixels, as the whole-picture steps write
// the result view.
class GreyOutput final : public GreyStage {
  public:
    GreyOutput(int width, std::uint8_t* bgr, const RowPipeline::RowOutput& output)
        : width_(width), bgr_(bgr), output_(output) {}
    void take(std::uint8_t* grey) override {
        greyWriteRow(grey, bgr_, cells(width_));
        output_(bgr_);
    }

  private:
    int width_;
    std::uint8_t* bgr_;
    const RowPipeline::RowOutput& output_;
};

// Thresholding "ok": the grey values binarised in place. The binarisation writes pixels
// too; when nothing follows, those are the output row itself.
class ThresholdStage final : public GreyStage {
  public:
    ThresholdStage(int width, std::int32_t threshold, GreyStage* next, std::uint8_t* outputBgr,
                   const RowPipeline::RowOutput& output)
        : width_(width),
          threshold_(threshold),
          next_(next),
          bgr_(next == nullptr ? outputBgr : nullptr),
          scratch_(next == nullptr ? 0 : 3 * cells(width)),
          output_(output) {
        if (bgr_ == nullptr) bgr_ = scratch_.data();
    }
    void take(std::uint8_t* grey) override {
        binariseRowInPlace(grey, bgr_, cells(width_), threshold_);
        if (next_ == nullptr)
            output_(bgr_);
        else
            next_->take(grey);
    }

  private:
    int width_;
    std::int32_t threshold_;
    GreyStage* next_;
    std::uint8_t* bgr_;
    std::vector<std::uint8_t> scratch_;
    const RowPipeline::RowOutput& output_;
};

// Filtering "ok": the rows of FilterRows, the one home of what a filtered picture holds,
// each handed on as soon as it is finished.
class FilterStage final : public GreyStage, private FilteredRowSink {
  public:
    FilterStage(int width, int height, const FilterMask& mask, GreyStage& next)
        : filter_(width, height, mask.weights.data(), mask.timesNine),
          next_(next),
          out_(cells(width)) {}

    void take(std::uint8_t* grey) override { filter_.take(grey, *this); }

  private:
    // The stages after this one may change the row: it is written afresh every time.
    std::uint8_t* rowFor(int) override { return out_.data(); }
    void finished(int) override { next_.take(out_.data()); }

    FilterRows filter_;
    GreyStage& next_;
    std::vector<std::uint8_t> out_;
};

}  // namespace

RowPipeline::RowPipeline(int width, int height, const StepPlan& plan, RowOutput output)
    : width_(width), output_(std::move(output)), grey_(plan.grey) {
    if (plan.refusal) throw std::logic_error("a refused plan cannot run");
    bgrRow_.resize(3 * cells(width));
    if (!grey_) return;
    greyRow_.resize(cells(width));
    // Built from the last stage back, so that each knows the one after it.
    const std::vector<Step>& steps = plan.afterGrey;
    GreyStage* next = nullptr;
    if (!steps.empty() && steps.back().kind != Step::Kind::Threshold) {
        stages_.push_back(std::make_unique<GreyOutput>(width, bgrRow_.data(), output_));
        next = stages_.back().get();
    }
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (step->kind == Step::Kind::Threshold)
            stages_.push_back(std::make_unique<ThresholdStage>(width, step->threshold, next,
                                                               bgrRow_.data(), output_));
        else
            stages_.push_back(std::make_unique<FilterStage>(
                width, height, kFilterMaskTable[static_cast<std::size_t>(step->maskRow)], *next));
        next = stages_.back().get();
    }
    std::reverse(stages_.begin(), stages_.end());
}

RowPipeline::~RowPipeline() = default;

void RowPipeline::push(const std::uint8_t* bgr) {
    if (!grey_) {
        output_(bgr);  // no step: the picture as loaded
        return;
    }
    // With nothing after it, the grey tone's pixels are the output row itself.
    greyToneRow(bgr, bgrRow_.data(), greyRow_.data(), cells(width_));
    if (stages_.empty())
        output_(bgrRow_.data());
    else
        stages_.front()->take(greyRow_.data());
}

}  // namespace greylab::batch
