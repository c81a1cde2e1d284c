#include "session/WorkingImagePasses.h"

#include <algorithm>
#include <cstddef>

#include "imaging/GreyWrite.h"
#include "imaging/RowStores.h"
#include "session/RowChain.h"

namespace greylab {

namespace {

std::size_t cells(int count) { return static_cast<std::size_t>(std::max(count, 0)); }

// The chain's grey values go to the grey image's own rows, and each row is shown in the
// view too, where the view shows it: by the chain's last stage in the same walk where the
// view holds whole rows, else here once the row is finished.
class WorkingImageRows final : public ChainRowSink {
  public:
    // `viewIsSource`: the view's rows are the chain's input, read just before each is
    // shown, so they are in the cache already and are best overwritten there.
    WorkingImageRows(ByteMatrix& grey, Bgr24Rows view, int height, int width,
                     bool viewIsSource = false)
        : grey_(grey),
          view_(view),
          shownRows_(std::min(height, view.height)),
          shownCols_(cells(std::min(width, view.width))),
          wholeRows_(shownCols_ == cells(width)),
          stores_(viewIsSource ? RowStores::Cached
                               : rowStoresFor(3 * shownCols_ * cells(shownRows_))) {}
    ~WorkingImageRows() override {
        if (stores_ == RowStores::Streamed) finishStreamedStores();
    }
    WorkingImageRows(const WorkingImageRows&) = delete;
    WorkingImageRows& operator=(const WorkingImageRows&) = delete;

    std::uint8_t* rowFor(int row) override { return grey_[row]; }
    std::uint8_t* viewRowFor(int row) override {
        return wholeRows_ && row < shownRows_ ? view_.row(row) : nullptr;
    }
    RowStores viewStores() const override { return stores_; }
    void finished(int row) override {
        if (!wholeRows_ && row < shownRows_ && shownCols_ != 0)
            greyWriteRow(grey_[row], view_.row(row), shownCols_, stores_);
    }

  private:
    ByteMatrix& grey_;
    Bgr24Rows view_;
    int shownRows_;
    std::size_t shownCols_;
    bool wholeRows_;
    RowStores stores_;
};

// Straight into another grey image's rows.
class GreyImageRows final : public ChainRowSink {
  public:
    explicit GreyImageRows(ByteMatrix& grey) : grey_(grey) {}
    std::uint8_t* rowFor(int row) override { return grey_[row]; }
    void finished(int) override {}

  private:
    ByteMatrix& grey_;
};

}  // namespace

void greyToneIntoWorkingImage(ConstBgr24Rows source, ByteMatrix& grey, Bgr24Rows view) {
    const int height = std::min({source.height, view.height, grey.rows()});
    const int width = std::min({source.width, view.width, grey.cols()});
    if (height <= 0 || width <= 0) return;
    WorkingImageRows rows(grey, view, height, width, source.first == view.first);
    RowChain chain(width, height, planOnGreyImage({}), RowChain::Output::GreyValues, rows);
    for (int i = 0; i < height; ++i) chain.push(source.row(i));
}

void runOnWorkingImage(const StepPlan& plan, ByteMatrix& grey, int height, int width,
                       Bgr24Rows view) {
    height = std::min(height, grey.rows());
    width = std::min(width, grey.cols());
    if (height <= 0 || width <= 0) return;
    WorkingImageRows rows(grey, view, height, width);
    RowChain chain(width, height, plan, RowChain::Output::GreyValues, rows);
    // A stage reads its row during the call only, and a filter keeps its own copies of the
    // rows it still needs, so each row may be overwritten by the chain's output.
    for (int i = 0; i < height; ++i) chain.pushGrey(grey[i]);
}

void runOnGreyImage(const StepPlan& plan, const ByteMatrix& source, ByteMatrix& target) {
    const int height = std::min(source.rows(), target.rows());
    const int width = std::min(source.cols(), target.cols());
    if (height <= 0 || width <= 0) return;
    GreyImageRows rows(target);
    RowChain chain(width, height, plan, RowChain::Output::GreyValues, rows);
    for (int i = 0; i < height; ++i) chain.pushGrey(source[i]);
}

}  // namespace greylab
