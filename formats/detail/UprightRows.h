#pragma once
// One rule for every format that records how its picture is stored (EXIF orientations 1 to
// 8: a JPEG's, PNG's or WebP's EXIF block, a TIFF's Orientation tag): the picture is given
// upright. Decoded whole, each stored row goes straight to where it belongs in the caller's
// rows. Read by rows, a picture whose rows only need mirroring streams; one that must be
// turned (or that its format cannot give bottom-up) needs the whole picture, and is held
// by the whole-picture decoder while it fits DecodeOptions::maxHeldBytes, or set aside in a
// spill file beyond (formats/detail/TurnedRows.h).

#include <memory>

#include "formats/DecodeOptions.h"
#include "formats/PictureRowReader.h"
#include "formats/RowSink.h"

namespace greylab::formats::detail {

// A codec's rows as its file stores them, top row first, and the orientation (1 to 8) that
// puts them upright.
struct StoredRows {
    std::unique_ptr<PictureRowReader> rows;
    int orientation = 1;
};

// Every row into `sink`, started with the upright picture's information.
PictureInfo decodeUpright(StoredRows stored, RowSink& sink);

// The upright rows in order, never null: as stored (1), each row mirrored as it is read (2),
// else through a spill file.
std::unique_ptr<PictureRowReader> uprightRows(StoredRows stored);

// For a reader of a regular file, which may leave a picture to the whole-picture decoder:
// the same, but null for a picture that needs the whole to be turned and is no larger than
// DecodeOptions::maxHeldBytes (as 3 bytes a pixel).
std::unique_ptr<PictureRowReader> uprightRowsOrHeld(StoredRows stored,
                                                    const DecodeOptions& options);

}  // namespace greylab::formats::detail
