#pragma once
// What decoding a file gives, as one text a table of cases can compare: "decodes", the
// message of a Kind::Invalid failure, or the kind and message of any other failure (so a
// wrong kind of failure shows up as a different text).

#include <cstdint>
#include <span>
#include <string>

#include "formats/PictureFormatError.h"
#include "formats/bmp/BmpCodec.h"

namespace greylab::test {

inline std::string kindName(formats::PictureFormatError::Kind kind) {
    using Kind = formats::PictureFormatError::Kind;
    switch (kind) {
        case Kind::Invalid:
            return "Invalid";
        case Kind::ReadError:
            return "ReadError";
        case Kind::WriteError:
            return "WriteError";
        case Kind::CannotOpen:
            return "CannotOpen";
        case Kind::CannotCreate:
            return "CannotCreate";
        case Kind::TooLarge:
            return "TooLarge";
        case Kind::OutOfMemory:
            return "OutOfMemory";
    }
    return "unknown kind";
}

inline std::string decodeOutcome(std::span<const std::uint8_t> file) {
    try {
        formats::decodeBmp(file);
        return "decodes";
    } catch (const formats::PictureFormatError& e) {
        if (e.kind() == formats::PictureFormatError::Kind::Invalid) return e.Message();
        return kindName(e.kind()) + ": " + e.Message();
    }
}

}  // namespace greylab::test
