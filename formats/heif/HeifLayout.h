#pragma once
// What a HEIF file's boxes say about its pictures, read before libheif is given the file:
// whether it holds a still picture at all (an image sequence may hold only a track of
// frames), and the grid tiles libheif decodes one by one on the way to the primary picture
// and its alpha. Boxes that do not parse are passed over: libheif then says what is wrong.

#include <cstdint>
#include <span>

namespace greylab::formats::detail {

struct HeifLayout {
    bool hasStillPictures = false;  // a 'meta' box, which lists the still pictures
    bool hasTrack = false;          // a 'moov' box, or a sequence brand ('msf1', 'avis', 'hevs')
    // The pixels of the largest tile of the primary picture's grid or its alpha's grid, as
    // their 'ispe' boxes give them; 0 when neither is a grid.
    std::uint64_t largestTilePixels = 0;
};

// The file's top-level boxes must lie within its bytes (checkTopLevelBoxes).
HeifLayout readHeifLayout(std::span<const std::uint8_t> file);

}  // namespace greylab::formats::detail
