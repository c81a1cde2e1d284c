#pragma once
// The steps of a plan applied to a picture that arrives one row at a time, top row first:
// each step once, as a row stage. Each output row is handed on as soon as the rows it
// depends on have come: the grey tone and a threshold need their own row only, a 3×3 mask
// the rows above and below it. A chain therefore holds a few rows per filter, however tall
// the picture, and gives the rows the whole-picture steps give, byte for byte: the same row
// kernels, the outermost rows and columns of a filter 0, every row 0 when the picture is
// too small to filter. greylab-batch runs it between a file's reader and writer, the Python
// module between arrays.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/RowStores.h"
#include "session/StepPlan.h"

namespace greylab {

// Where a chain's output rows go. The last stage writes each row straight into the place
// the sink gives for it, so an array or a picture in memory is written where it lies.
class ChainRowSink {
  public:
    virtual ~ChainRowSink() = default;
    // Where output row `row` is to be written; every byte of it is written.
    virtual std::uint8_t* rowFor(int row) = 0;
    // Output row `row` is complete.
    virtual void finished(int row) = 0;

    // For a consumer of grey values that shows them too: where row `row` is also to be
    // written as 24-bit grey pixels (3 × width bytes), or null when it is not, and how.
    // The last stage writes both in one walk of the row.
    virtual std::uint8_t* viewRowFor(int /*row*/) { return nullptr; }
    virtual RowStores viewStores() const { return RowStores::Cached; }
    // How the last stage stores grey values that are not shown (valueStoresFor): streamed
    // for an array far larger than the caches. The chain makes streamed values visible once
    // its last row is finished, on the thread that pushed the rows.
    virtual RowStores valueStores() const { return RowStores::Cached; }
};

// How a sink of grey values that nothing shows stores them: streamed once the walk's input
// and output together outgrow the caches (imaging/RowStores.h). A threshold of 24 MP, 24 MB
// in and 24 MB out, gains a quarter from streamed stores.
RowStores valueStoresFor(std::size_t inputBytes, std::size_t outputBytes);

class RowChain {
  public:
    // What the consumer of the output reads, so that no stage writes more: 24-bit rows
    // (3 × width bytes of blue, green, red, as a file or a view holds them), or grey values
    // (width bytes), which need a plan with a "grey".
    enum class Output { Bgr24, GreyValues };

    // The plan must have no refusal. The sink must outlive the chain.
    RowChain(int width, int height, const StepPlan& plan, Output kind, ChainRowSink& sink);
    ~RowChain();
    RowChain(const RowChain&) = delete;
    RowChain& operator=(const RowChain&) = delete;

    // The next source row, 3 × width bytes of blue, green, red (or red, green, blue: the
    // grey tone treats the channels alike), read during the call only. Once all `height`
    // rows have been pushed, every output row has been finished.
    void push(const std::uint8_t* bgr);
    // The next source row as grey values, for a plan made by planOnGreyImage: the steps
    // after the grey tone run on it.
    void pushGrey(const std::uint8_t* grey);

    // One stage of grey rows; declared here so that the chain can hold them.
    class GreyStage;

  private:
    struct Outputs;

    int width_;
    Output kind_;
    bool grey_;
    std::unique_ptr<Outputs> out_;
    std::vector<std::uint8_t> greyRow_;
    // Built from the last stage back: stages_.back() takes the grey tone.
    std::vector<std::unique_ptr<GreyStage>> stages_;
};

// A sink that hands each row, from a row of its own, to a function: for a consumer that
// takes rows one at a time, such as a file's writer.
class RowHandOff final : public ChainRowSink {
  public:
    using Receiver = std::function<void(const std::uint8_t* row)>;
    RowHandOff(std::size_t rowBytes, Receiver receiver)
        : row_(rowBytes), receiver_(std::move(receiver)) {}
    std::uint8_t* rowFor(int) override { return row_.data(); }
    void finished(int) override { receiver_(row_.data()); }

  private:
    std::vector<std::uint8_t> row_;
    Receiver receiver_;
};

}  // namespace greylab
