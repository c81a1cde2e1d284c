/*
 * Puts a StreamingBmpReader behind the PictureRowReader interface. The opener copies the reader's
 * sizes into a PictureInfo and passes both to an adapter, which owns the reader and has it fill
 * each requested row.
 */
#include "formats/bmp/BmpRowReader.h"

#include "formats/PictureRowReader.h"
#include "formats/bmp/StreamingBmpReader.h"

namespace greylab::formats::detail {
namespace {

class BmpRowReader final : public PictureRowReader {
  public:
    BmpRowReader(const PictureInfo& info, std::unique_ptr<StreamingBmpReader> reader)
        : PictureRowReader(info), reader_(std::move(reader)) {}
    BmpHeaderForm bmpHeaderForm() const override { return reader_->headerForm(); }

  protected:
    void decodeRow(std::uint8_t* bgr) override { reader_->readRow(bgr); }

  private:
    std::unique_ptr<StreamingBmpReader> reader_;
};

}  // namespace

std::unique_ptr<PictureRowReader> openBmpRowReader(int fd, const DecodeOptions& options) {
    std::unique_ptr<StreamingBmpReader> reader = StreamingBmpReader::open(fd, options);
    if (!reader) return nullptr;
    PictureInfo info;
    info.format = PictureFormat::Bmp;
    info.width = reader->width();
    info.height = reader->height();
    // The sizes had to be copied into info beforehand, because this move leaves reader null.
    return std::make_unique<BmpRowReader>(info, std::move(reader));
}

}  // namespace greylab::formats::detail
