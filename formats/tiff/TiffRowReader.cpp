/*
 * Delivers an opened picture's rows one at a time, fetching a band whenever the last is used up
 * and converting each row to blue, green, red. Orientations 1 to 4 are settled by the order of the
 * rows and by mirroring. openTiffRowReader chooses between this streaming, a turn through a spill
 * file, and null, which leaves the picture to the whole-picture decoder.
 */
#include "formats/tiff/TiffRowReader.h"

#include <cstddef>
#include <utility>

#include "formats/detail/Orientation.h"
#include "formats/detail/TurnedRows.h"
#include "formats/tiff/TiffBandReader.h"

namespace greylab::formats::detail {
namespace {

class TiffRowReader final : public PictureRowReader {
  public:
    TiffRowReader(std::unique_ptr<OpenedTiff> tiff, std::unique_ptr<TiffBandReader> bands,
                  int orientation)
        : PictureRowReader(tiff->info()),
          tiff_(std::move(tiff)),
          bands_(std::move(bands)),
          bottomUp_(orientation == 3 || orientation == 4),
          mirrored_(orientation == 2 || orientation == 3) {
        if (bottomUp_) bands_->fromTheBottom();
    }

  protected:
    void decodeRow(std::uint8_t* bgr) override {
        if (next_ == bandRows_) {
            bandRows_ = bands_->readBand();
            next_ = 0;
        }
        // Bands then come from the last up but hold their rows top to bottom, so each is walked
        // backwards: a band of 4 rows gives r = 3, 2, 1, 0.
        const std::uint32_t r = bottomUp_ ? bandRows_ - 1 - next_ : next_;
        ++next_;
        convertTiffRow(bands_->bandRow(r), tiff_->layout, bgr, info().width);
        if (mirrored_) mirrorRow(bgr, std::size_t(info().width));
    }

  private:
    std::unique_ptr<OpenedTiff> tiff_;  // held by address: libtiff keeps pointers into it
    // Declared after tiff_ so that it is destroyed first: it refers to the session and layout held
    // there.
    std::unique_ptr<TiffBandReader> bands_;
    bool bottomUp_;
    bool mirrored_;
    std::uint32_t bandRows_ = 0;
    std::uint32_t next_ = 0;
};

}  // namespace

std::unique_ptr<PictureRowReader> tiffBandRows(std::unique_ptr<OpenedTiff> tiff,
                                               std::unique_ptr<TiffBandReader> bands,
                                               int orientation) {
    return std::make_unique<TiffRowReader>(std::move(tiff), std::move(bands), orientation);
}

std::unique_ptr<PictureRowReader> openTiffRowReader(int fd, std::uint64_t fileLength,
                                                    const DecodeOptions& options) {
    TiffMemory source;
    source.fd = fd;
    source.fileLength = fileLength;
    auto tiff = std::make_unique<OpenedTiff>();
    openTiffPicture(*tiff, source, options);
    auto bands = std::make_unique<TiffBandReader>(tiff->session, tiff->layout, tiff->width,
                                                  tiff->height, options.maxWorkingMemory);
    // The spill is set up only for a band over the limit, as the second call is skipped when the
    // first test is false.
    if (bands->bandMemory() > options.maxBandBytes &&
        !bands->bandTileRowsThroughSpill(options.maxHeldBytes))
        return nullptr;
    const int orientation = tiff->orientation;
    if (!swapsSides(orientation))
        return tiffBandRows(std::move(tiff), std::move(bands), orientation);
    // A picture stored sideways only comes together whole: held by the whole-picture decoder
    // while it is small, set aside in a spill file beyond that.
    const std::uint64_t pictureBytes = std::uint64_t(tiff->width) * tiff->height * 3;
    if (pictureBytes <= options.maxHeldBytes) return nullptr;
    // Orientation 1 asks for the rows as stored, so that the turn is applied only once.
    return turnThroughSpill(tiffBandRows(std::move(tiff), std::move(bands), 1), orientation);
}

}  // namespace greylab::formats::detail
