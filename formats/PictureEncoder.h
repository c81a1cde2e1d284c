#pragma once
// Writes a picture as PNG, JPEG, TIFF, PNM, WebP or AVIF, fed row by row with 24-bit rows (blue,
// green, red, top-down), to a byte sink of the caller's choice (a temporary file, standard
// output). The same rows always give the same bytes: nothing time- or host-dependent is
// written.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "formats/BgrPicture.h"
#include "formats/PictureFormat.h"

namespace greylab::formats {

// Receives the file in order, in pieces. An exception it throws ends the encoding and
// reaches the caller of writeRow or finish unchanged.
using ByteSink = std::function<void(const std::uint8_t* bytes, std::size_t size)>;
// Writes bytes at an offset of a file that can be written anywhere (a regular file), for a
// format whose writer goes back to patch what it wrote before.
using PositionedSink =
    std::function<void(std::uint64_t offset, std::span<const std::uint8_t> bytes)>;

inline constexpr int kDefaultJpegQuality = 92;
// A JPEG of at most this many pixels (16 MP) gets Huffman tables optimised for its picture,
// which needs every block's coefficients at once (about 3 bytes a pixel, 2 in grey); a
// larger one is written with the standard tables, as it comes. The rule looks at the size
// alone, so the same picture always gives the same bytes.
inline constexpr std::uint64_t kMaxOptimisedJpegPixels = std::uint64_t{1} << 24;
// A quality left to the format: JPEG is then written at kDefaultJpegQuality, WebP and AVIF
// lossless.
inline constexpr int kQualityNotChosen = -1;

struct EncodeOptions {
    // The caller's promise that every pixel's three channels are equal (see isGreyPicture):
    // PNG, JPEG and TIFF are then written with one grey channel, PNM as a greymap (P5);
    // otherwise as RGB, or a pixmap (P6).
    bool grey = false;
    // 1 (smallest) to 100 (best), or kQualityNotChosen; also the quality of lossy WebP and
    // AVIF.
    int jpegQuality = kQualityNotChosen;
};

class PictureEncoder {
  public:
    virtual ~PictureEncoder() = default;
    // The next row, 3 x width bytes. std::logic_error after the last row.
    void writeRow(const std::uint8_t* bgr);
    // Completes the file once every row is written (std::logic_error before), handing the
    // sink whatever it has not had yet.
    void finish();

  protected:
    PictureEncoder(int width, int height) : width_(width), height_(height) {}
    int width() const { return width_; }
    int height() const { return height_; }
    // Rows written before the one being encoded.
    int rowsWritten() const { return rowsWritten_; }
    virtual void encodeRow(const std::uint8_t* bgr) = 0;
    virtual void complete() = 0;

  private:
    int width_;
    int height_;
    int rowsWritten_ = 0;
    bool finished_ = false;
};

// PNG: 8-bit grey or RGB, deflate, no ancillary chunks. JPEG: libjpeg-turbo's default
// 2x2 chroma subsampling, baseline, Huffman tables as kMaxOptimisedJpegPixels says. TIFF: one
// picture, 8 bits a sample, deflate with horizontal prediction, strips of about 256 KiB, as
// BigTIFF when the samples come within 64 MiB of 4 GiB; TIFF cannot be streamed to a sink (its
// writer seeks back), so the whole file is assembled in memory and handed to the sink by
// finish() (makeTiffFileEncoder writes in place instead). PNM: binary, maxval 255. WebP
// (libwebp) and AVIF (libheif, its format PictureFormat::Heif) are encoded whole by finish():
// lossless unless a quality is chosen; AVIF has a grey form, WebP writes grey as three equal
// channels.
// Throws PictureFormatError for sizes the format cannot hold (JPEG: 65500 a side), a
// quality outside 1 to 100, or BMP, GIF, JPEG XL and Unknown (BMP is written by greylab's
// BMP codec; GIF and JPEG XL are read only).
std::unique_ptr<PictureEncoder> makeEncoder(PictureFormat format, int width, int height,
                                            const EncodeOptions& options, ByteSink sink);

// TIFF as makeEncoder writes it, written in place as it goes: nothing of the picture is
// held but a row and a strip.
std::unique_ptr<PictureEncoder> makeTiffFileEncoder(int width, int height,
                                                    const EncodeOptions& options,
                                                    PositionedSink place);

// Every row of the picture through one encoder.
void encodePicture(const BgrPicture& picture, PictureFormat format, const EncodeOptions& options,
                   const ByteSink& sink);

// Whether every pixel has equal blue, green and red.
bool isGreyRow(const std::uint8_t* bgr, int width);
bool isGreyPicture(const BgrPicture& picture);

}  // namespace greylab::formats
