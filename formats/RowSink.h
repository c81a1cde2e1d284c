#pragma once
// Where a decoder delivers its picture: the caller says where each row goes, so a picture
// can be decoded straight into the caller's own bitmap without a second copy.

#include <cstdint>

#include "formats/PictureFormat.h"

namespace greylab::formats {

// What a decoder knows once it has read a file's header. Sizes are those of the delivered
// picture, after any orientation has been applied.
struct PictureInfo {
    PictureFormat format = PictureFormat::Unknown;
    int width = 0;
    int height = 0;
    // The file stores grey samples only (PNG grey types, one-component JPEG, grey TIFF,
    // PGM); its rows are still delivered with three equal channels.
    bool sourceGrey = false;
};

// Every row is 3 x width bytes of blue, green, red, 8 bits each, row 0 at the top.
class RowSink {
  public:
    virtual ~RowSink() = default;
    // Called once, after the size checks and before any row is asked for.
    virtual void start(const PictureInfo& info) = 0;
    // Where row y goes. A decoder may ask for the rows in any order and more than once
    // (orientation and tiles need that); a returned address must stay valid until the
    // decoding call returns.
    virtual std::uint8_t* row(int y) = 0;
};

}  // namespace greylab::formats
