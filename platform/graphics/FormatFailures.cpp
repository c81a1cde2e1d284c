/*
 * Switches on the failure's kind to pick what to throw; withPlatformFailures calls it from its
 * catch block, so the new exception replaces the one being handled.
 */
#include "platform/graphics/FormatFailures.h"

#include "platform/graphics/Exceptions.h"

namespace greylab {

void throwPlatformFailure(const formats::PictureFormatError& failure) {
    using Kind = formats::PictureFormatError::Kind;
    const std::string& message = failure.Message();
    switch (failure.kind()) {
        case Kind::Invalid:
            throw EInvalidGraphic(message);
        case Kind::ReadError:
            throw EReadError(message);
        case Kind::WriteError:
            throw EWriteError(message);
        case Kind::CannotOpen:
            throw EFOpenError(message);
        case Kind::CannotCreate:
            throw EFCreateError(message);
        case Kind::TooLarge:
            throw EInvalidGraphicOperation(message);
        case Kind::OutOfMemory:
            throw EOutOfMemory(message);
    }
    // Reached only by a kind that has no case above: a [[noreturn]] function must not run off its
    // end.
    throw Exception(message);
}

}  // namespace greylab
