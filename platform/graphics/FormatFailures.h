#pragma once
// The one place where formats' failures become the platform's exceptions: each kind of
// PictureFormatError has its exception class, and the message goes over unchanged.

#include <utility>

#include "formats/PictureFormatError.h"

namespace greylab {

// Invalid → EInvalidGraphic, ReadError → EReadError, WriteError → EWriteError, CannotOpen →
// EFOpenError, CannotCreate → EFCreateError, TooLarge → EInvalidGraphicOperation,
// OutOfMemory → EOutOfMemory.
[[noreturn]] void throwPlatformFailure(const formats::PictureFormatError& failure);

// Runs `work`, a call into formats/, with its failures turned into the platform's.
template <class Work>
decltype(auto) withPlatformFailures(Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const formats::PictureFormatError& failure) {
        throwPlatformFailure(failure);
    }
}

}  // namespace greylab
