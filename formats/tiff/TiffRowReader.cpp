#include "formats/tiff/TiffRowReader.h"

#include "formats/tiff/TiffBandReader.h"

namespace greylab::formats::detail {
namespace {

class TiffRowReader final : public PictureRowReader {
  public:
    TiffRowReader(std::unique_ptr<OpenedTiff> tiff, std::unique_ptr<TiffBandReader> bands)
        : PictureRowReader(tiff->info()), tiff_(std::move(tiff)), bands_(std::move(bands)) {}

  protected:
    void decodeRow(std::uint8_t* bgr) override {
        if (next_ == bandRows_) {
            bandRows_ = bands_->readBand();
            next_ = 0;
        }
        convertTiffRow(bands_->bandRow(next_++), tiff_->layout, bgr, info().width);
    }

  private:
    std::unique_ptr<OpenedTiff> tiff_;  // held by address: libtiff keeps pointers into it
    std::unique_ptr<TiffBandReader> bands_;
    std::uint32_t bandRows_ = 0;
    std::uint32_t next_ = 0;
};

}  // namespace

std::unique_ptr<PictureRowReader> openTiffRowReader(int fd, std::uint64_t fileLength,
                                                    const DecodeOptions& options) {
    TiffMemory source;
    source.fd = fd;
    source.fileLength = fileLength;
    auto tiff = std::make_unique<OpenedTiff>();
    openTiffPicture(*tiff, source, options);
    auto bands = std::make_unique<TiffBandReader>(tiff->session, tiff->layout, tiff->width,
                                                  tiff->height, options.maxWorkingMemory);
    if (bands->bandMemory() > options.maxBandBytes &&
        !bands->bandTileRowsThroughSpill(options.maxHeldBytes))
        return nullptr;
    return std::make_unique<TiffRowReader>(std::move(tiff), std::move(bands));
}

}  // namespace greylab::formats::detail
