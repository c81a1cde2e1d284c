/*
 * Sends a finished bitmap to the target's file or, encoded piece by piece, to standard output, in
 * the format the caller has already settled.
 */
#include "batch/PictureSaving.h"

#include <unistd.h>

#include "formats/AtomicOutputFile.h"
#include "picturefiles/AnyPictureFile.h"

namespace greylab::batch {

void savePicture(const TBitmap& bitmap, const OutputTarget& target, PictureFormat format,
                 int jpegQuality) {
    if (!target.toStandardOutput()) {
        // The run syncs its outputs' file systems once at its end (OutputSync.h).
        saveAnyPictureFile(bitmap, target.path, format, jpegQuality,
                           formats::Durability::SyncedByCaller);
        return;
    }
    formats::AtomicOutputFile out(formats::AtomicOutputFile::Stream{STDOUT_FILENO});
    encodeAnyPicture(
        bitmap, format, jpegQuality,
        [&out](const std::uint8_t* bytes, std::size_t size) { out.append(bytes, size); });
    // An exception from the encoder skips this call, so a half-encoded picture is never committed.
    out.commit();
}

}  // namespace greylab::batch
