#include "formats/BgrPicture.h"

namespace greylab::formats {

void BgrPictureSink::start(const PictureInfo& info) {
    picture_.info = info;
    // Every byte is written by the decoder, but a damaged file can end half-way; a cleared
    // buffer keeps whatever the caller sees defined.
    picture_.pixels.assign(std::size_t(info.width) * 3 * std::size_t(info.height), 0);
}

}  // namespace greylab::formats
