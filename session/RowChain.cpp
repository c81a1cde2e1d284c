#include "session/RowChain.h"

#include <cstring>
#include <stdexcept>

#include "imaging/Binarise.h"
#include "imaging/FilterMasks.h"
#include "imaging/FilterRows.h"
#include "imaging/GreyTone.h"
#include "imaging/GreyWrite.h"

namespace greylab {

// Takes grey rows in order, each read during the call only, and hands its own rows, in
// order, to the next stage or, as the last stage, to the chain's sink.
class RowChain::GreyStage {
  public:
    virtual ~GreyStage() = default;
    virtual void take(const std::uint8_t* grey) = 0;
};

namespace {

using GreyStage = RowChain::GreyStage;
using Output = RowChain::Output;

std::size_t cells(int width) { return static_cast<std::size_t>(width); }

// The chain's output rows, numbered as they are finished.
class OutputRows {
  public:
    OutputRows(ChainRowSink& sink, Output kind, int height)
        : sink_(sink), kind_(kind), height_(height) {}
    Output kind() const { return kind_; }
    std::uint8_t* next() { return sink_.rowFor(row_); }
    // Null unless the output is grey values that the sink also shows.
    std::uint8_t* nextView() {
        return kind_ == Output::GreyValues ? sink_.viewRowFor(row_) : nullptr;
    }
    RowStores viewStores() const { return sink_.viewStores(); }
    // How grey values that nothing shows are stored.
    RowStores valueStores() const { return sink_.valueStores(); }
    void finish() {
        sink_.finished(row_++);
        // The last row: streamed values made visible by the thread that wrote them.
        if (row_ == height_ && kind_ == Output::GreyValues &&
            sink_.valueStores() == RowStores::Streamed)
            finishStreamedStores();
    }

  private:
    ChainRowSink& sink_;
    Output kind_;
    int height_;
    int row_ = 0;
};

// Grey values as the chain's output: as they are, or as grey pixels, as the whole-picture
// steps write the result view.
void emitGrey(const std::uint8_t* grey, std::size_t width, OutputRows& out) {
    std::uint8_t* const row = out.next();
    if (out.kind() == Output::GreyValues) {
        if (row != grey) std::memcpy(row, grey, width);
        if (std::uint8_t* const view = out.nextView())
            greyWriteRow(grey, view, width, out.viewStores());
    } else {
        greyWriteRow(grey, row, width);
    }
    out.finish();
}

// Thresholding "ok". As the last stage it binarises straight into the output row.
class ThresholdStage final : public GreyStage {
  public:
    ThresholdStage(int width, std::int32_t threshold, GreyStage* next, OutputRows& out)
        : width_(cells(width)),
          threshold_(threshold),
          next_(next),
          out_(out),
          row_(next != nullptr ? width_ : 0) {}
    void take(const std::uint8_t* grey) override {
        if (next_ != nullptr) {
            binariseValuesRow(grey, row_.data(), width_, threshold_);
            next_->take(row_.data());
            return;
        }
        std::uint8_t* const row = out_.next();
        if (out_.kind() != Output::GreyValues) {
            binariseRow(grey, row, width_, threshold_);
        } else if (std::uint8_t* const view = out_.nextView()) {
            // Shown too: the values and the view in one walk where they are the same row.
            if (row == grey) {
                binariseRowInPlace(row, view, width_, threshold_, out_.viewStores());
            } else {
                binariseValuesRow(grey, row, width_, threshold_);
                greyWriteRow(row, view, width_, out_.viewStores());
            }
        } else {
            binariseValuesRow(grey, row, width_, threshold_, out_.valueStores());
        }
        out_.finish();
    }

  private:
    std::size_t width_;
    std::int32_t threshold_;
    GreyStage* next_;  // null for the last stage
    OutputRows& out_;
    std::vector<std::uint8_t> row_;
};

// Filtering "ok": the rows of FilterRows, the one home of what a filtered picture holds,
// each handed on as soon as it is finished. As the last stage with grey values for output,
// FilterRows writes straight into the output rows.
class FilterStage final : public GreyStage, private FilteredRowSink {
  public:
    FilterStage(int width, int height, const FilterMask& mask, GreyStage* next, OutputRows& out)
        : filter_(width, height, mask.weights.data(), mask.timesNine),
          width_(cells(width)),
          next_(next),
          out_(out),
          direct_(next == nullptr && out.kind() == Output::GreyValues),
          row_(direct_ ? 0 : width_) {}

    void take(const std::uint8_t* grey) override { filter_.take(grey, *this); }

  private:
    // The stages after this one read the row during their call only: it is written afresh
    // every time.
    std::uint8_t* rowFor(int) override { return direct_ ? out_.next() : row_.data(); }
    void finished(int) override {
        if (direct_) {
            if (std::uint8_t* const view = out_.nextView())
                greyWriteRow(out_.next(), view, width_, out_.viewStores());
            out_.finish();
        } else if (next_ != nullptr) {
            next_->take(row_.data());
        } else {
            emitGrey(row_.data(), width_, out_);
        }
    }

    FilterRows filter_;
    std::size_t width_;
    GreyStage* next_;  // null for the last stage
    OutputRows& out_;
    bool direct_;
    std::vector<std::uint8_t> row_;
};

}  // namespace

// The output rows live as long as the chain; the stages refer to them.
struct RowChain::Outputs : OutputRows {
    using OutputRows::OutputRows;
};

RowChain::RowChain(int width, int height, const StepPlan& plan, Output kind, ChainRowSink& sink)
    : width_(width),
      kind_(kind),
      grey_(plan.grey),
      out_(std::make_unique<Outputs>(sink, kind, height)) {
    if (plan.refusal) throw std::logic_error("a refused plan cannot run");
    if (kind == Output::GreyValues && !grey_)
        throw std::logic_error("grey values need a plan with a grey tone");
    if (!grey_) return;
    greyRow_.resize(cells(width));
    // Built from the last stage back, so that each knows the one after it.
    const std::vector<Step>& steps = plan.afterGrey;
    GreyStage* next = nullptr;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (step->kind == Step::Kind::Threshold)
            stages_.push_back(
                std::make_unique<ThresholdStage>(width, step->threshold, next, *out_));
        else
            stages_.push_back(std::make_unique<FilterStage>(
                width, height, kFilterMaskTable[static_cast<std::size_t>(step->maskRow)], next,
                *out_));
        next = stages_.back().get();
    }
}

RowChain::~RowChain() = default;

void RowChain::push(const std::uint8_t* bgr) {
    const std::size_t width = cells(width_);
    if (!grey_) {
        // No step: the picture as loaded.
        std::memcpy(out_->next(), bgr, 3 * width);
        out_->finish();
        return;
    }
    if (stages_.empty()) {
        // The grey tone alone, written straight into the output row.
        std::uint8_t* const row = out_->next();
        std::uint8_t* const view = out_->nextView();
        if (kind_ != Output::GreyValues) {
            greyToneRow(bgr, row, greyRow_.data(), width);
        } else if (view != nullptr && view != bgr) {
            greyToneRow(bgr, view, row, width, out_->viewStores());
        } else if (view != nullptr) {
            greyValuesRow(bgr, row, width);
            // Shown over its own source row: read, so the row is in the cache to be
            // overwritten there.
            greyWriteRow(row, view, width);
        } else {
            greyValuesRow(bgr, row, width, out_->valueStores());
        }
        out_->finish();
        return;
    }
    greyValuesRow(bgr, greyRow_.data(), width);
    stages_.back()->take(greyRow_.data());
}

void RowChain::pushGrey(const std::uint8_t* grey) {
    if (!grey_) throw std::logic_error("grey rows need a plan with a grey tone");
    if (stages_.empty())
        emitGrey(grey, cells(width_), *out_);
    else
        stages_.back()->take(grey);
}

RowStores valueStoresFor(std::size_t inputBytes, std::size_t outputBytes) {
    return rowStoresFor(inputBytes + outputBytes);
}

}  // namespace greylab
