#pragma once
// What decoding a file gives, as one text a table of cases can compare: "decodes", the
// message of an EInvalidGraphic, or the kind and message of any other failure (so a wrong
// kind of failure shows up as a different text).

#include <cstdint>
#include <span>
#include <string>

#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/Exceptions.h"

namespace greylab::test {

inline std::string decodeOutcome(std::span<const std::uint8_t> file) {
    try {
        decodeBmp(file);
        return "decodes";
    } catch (const EInvalidGraphic& e) {
        return e.Message();
    } catch (const EReadError& e) {
        return "EReadError: " + e.Message();
    } catch (const Exception& e) {
        return "other failure: " + e.Message();
    }
}

}  // namespace greylab::test
