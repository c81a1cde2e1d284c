#pragma once
// A view's picture: loaded from a file by the name's extension, saved in its own kind.
// It holds nothing or a bitmap; the bitmap accessor gives an empty bitmap in place of
// nothing.

#include <functional>
#include <optional>
#include <string>

#include "formats/AtomicOutputFile.h"
#include "pixels/BlockPool.h"
#include "platform/graphics/TBitmap.h"

namespace greylab {

// Reads the picture a file holds, choosing the kind by the name's extension (the text after
// the last dot of the last path element, compared without regard to case; "bmp" only).
// Fails with "Unknown picture file extension (.%s)", "Cannot open file %s" or the codec's
// failures. Nothing but the returned bitmap is touched, so a caller can load first and
// change its state only when everything has succeeded. The file's bytes and the picture's
// pixels come from `blocks` when given: the pool of whoever keeps opening pictures.
TBitmap loadPictureFile(const std::string& path, BlockPool* blocks = nullptr);

// Writes a bitmap as a BMP file under exactly `path`. The bytes go to a temporary file
// beside it that replaces `path` only once complete, so a failed save leaves an existing
// file as it was (formats/AtomicOutputFile.h). Fails with "Cannot create file %s" or "Stream
// write error".
void saveBitmapFile(const TBitmap& bitmap, const std::string& path,
                    formats::Durability durability = formats::Durability::SyncedBeforeRename);

class TPicture {
  public:
    // The bitmap reports its changes to this picture, which is therefore never copied or
    // moved: it stays where its view made it.
    TPicture() = default;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    bool HasGraphic() const noexcept { return bitmap_.has_value(); }

    void LoadFromFile(const std::string& path) { Assign(loadPictureFile(path)); }
    void SaveToFile(const std::string& path) const;
    void Assign(TBitmap bitmap);

    // The picture as a bitmap; a picture that holds nothing gets an empty one first.
    TBitmap& Bitmap();

    // Called whenever the picture or its bitmap's size or format changes.
    void SetOnChange(std::function<void()> onChange);

  private:
    void changed();

    std::optional<TBitmap> bitmap_;
    std::function<void()> onChange_;
};

}  // namespace greylab
