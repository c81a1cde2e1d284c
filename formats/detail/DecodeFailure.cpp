/*
 * Words the reasons for which decoding fails and hands each to failPicture together with the
 * format. These functions are declared [[noreturn]], so they depend on failPicture throwing or
 * otherwise not coming back.
 */
#include "formats/detail/DecodeFailure.h"

#include "formats/PictureFormatError.h"

namespace greylab::formats::detail {

void failTruncated(PictureFormat format) { failPicture(format, "file is truncated"); }

void failInvalid(PictureFormat format, const std::string& why) {
    const std::string name = formatName(format);
    failPicture(format, "not a valid " + name + " file" + (why.empty() ? "" : ": " + why));
}

void failUnsupported(PictureFormat format, const std::string& feature, bool plural) {
    // feature opens the sentence and plural must agree with it: "tiled images" with plural set
    // gives "tiled images are not supported".
    failPicture(format, feature + (plural ? " are" : " is") + " not supported");
}

void failMemoryLimit(PictureFormat format, std::size_t limit) {
    failPicture(format,
                "decoding needs more memory than the limit of " + std::to_string(limit) + " bytes");
}

void failMemoryEstimate(PictureFormat format, std::uint64_t estimate, std::size_t limit) {
    failPicture(format, "decoding needs an estimated " + std::to_string(estimate) +
                            " bytes, more than the memory limit of " + std::to_string(limit) +
                            " bytes");
}

}  // namespace greylab::formats::detail
