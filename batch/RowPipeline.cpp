#include "batch/RowPipeline.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "imaging/Binarise.h"
#include "imaging/Convolution.h"
#include "imaging/FilterMasks.h"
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

// Filtering "ok": output row i from source rows i − 1, i, i + 1, so each row is handed on
// once the row below it has come. The top and bottom rows and the outermost columns are 0,
// and every row is when the picture has fewer than three rows or columns.
class FilterStage final : public GreyStage {
  public:
    FilterStage(int width, int height, int maskRow, GreyStage& next)
        : width_(width),
          height_(height),
          mask_(&FilterMasks[9 * static_cast<std::size_t>(maskRow)]),
          timesNine_(maskRow == kUnsharpMask),
          next_(next),
          out_(cells(width)) {
        if (filters()) window_.fill(std::vector<std::uint8_t>(cells(width)));
    }

    void take(std::uint8_t* grey) override {
        if (!filters()) {
            handOnZeros();
            return;
        }
        const int i = received_++;
        std::memcpy(window_[slot(i)].data(), grey, cells(width_));
        if (i == 0) handOnZeros();
        if (i >= 2) {
            convolveRow3x3(window_[slot(i - 2)].data(), window_[slot(i - 1)].data(),
                           window_[slot(i)].data(), width_, mask_, timesNine_, out_.data());
            out_.front() = 0;
            out_.back() = 0;
            next_.take(out_.data());
        }
        if (i == height_ - 1) handOnZeros();
    }

  private:
    bool filters() const { return width_ >= 3 && height_ >= 3; }
    static std::size_t slot(int row) { return static_cast<std::size_t>(row % 3); }
    // Cleared again every time: the stages after this one may change the row.
    void handOnZeros() {
        std::memset(out_.data(), 0, out_.size());
        next_.take(out_.data());
    }

    int width_;
    int height_;
    const float* mask_;
    bool timesNine_;
    GreyStage& next_;
    std::array<std::vector<std::uint8_t>, 3> window_;  // the last three source rows
    std::vector<std::uint8_t> out_;
    int received_ = 0;
};

}  // namespace

RowPipeline::RowPipeline(int width, int height, const StepPlan& plan, RowOutput output)
    : width_(width), output_(std::move(output)), grey_(plan.grey) {
    if (plan.refusal != nullptr) throw std::logic_error("a refused plan cannot run");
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
            stages_.push_back(std::make_unique<FilterStage>(width, height, step->maskRow, *next));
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
