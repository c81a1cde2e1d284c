#include "formats/pnm/PnmHeader.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "formats/PictureFormatError.h"
#include "formats/detail/DecodeFailure.h"

namespace greylab::formats::detail {
namespace {

constexpr PictureFormat kPnm = PictureFormat::Pnm;

// Far above any size or maxval the reader accepts, so that a line of digits cannot wrap.
constexpr std::uint64_t kNumberCap = std::uint64_t{1} << 40;
// PAM header lines and tuple types are short; a longer one is damage, not a picture.
constexpr std::size_t kLongestPamLine = 1024;

[[noreturn]] void failHeader(const std::string& why) { failInvalid(kPnm, why); }

// A word of the file, shown in a message only when it is short and printable: damaged
// bytes must not reach the user's terminal, nor break the message's single line. Empty
// when the word may not be shown.
std::string shown(std::string_view word) {
    constexpr std::size_t kLongest = 24;
    const bool printable =
        std::all_of(word.begin(), word.end(), [](char c) { return c >= ' ' && c < 0x7F; });
    if (word.empty() || word.size() > kLongest || !printable) return {};
    return std::string(word);
}

// Skips white space and comments, then reads a decimal number, which must end in white
// space (consumed with it: the single white space that ends a raw header belongs to it).
std::uint64_t readHeaderNumber(ByteInput& input, const char* what) {
    int c = nextPnmCharAfterSpace(input);
    if (c < '0' || c > '9') failHeader(std::string("the header's ") + what + " is not a number");
    std::uint64_t value = 0;
    for (; c >= '0' && c <= '9'; c = getPnmChar(input)) {
        value = value * 10 + std::uint64_t(c - '0');
        if (value > kNumberCap)
            failPicture(kPnm, std::string("the header's ") + what + " is too large");
    }
    if (c == -1) failTruncated(kPnm);
    if (!isPnmSpace(c))
        failHeader(std::string("the header's ") + what + " is not followed by white space");
    return value;
}

void checkMaxval(std::uint64_t maxval) {
    if (maxval == 0 || maxval > 65535)
        failHeader("maxval " + std::to_string(maxval) + " is outside 1 to 65535");
}

// One line of a PAM header, without its newline.
std::string readPamLine(ByteInput& input) {
    std::string line;
    for (int c = input.get(); c != '\n'; c = input.get()) {
        if (c == -1) failTruncated(kPnm);
        if (line.size() == kLongestPamLine) failHeader("a header line is too long");
        line.push_back(char(c));
    }
    return line;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isPnmSpace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && isPnmSpace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

[[noreturn]] void failUnknownLine(std::string_view keyword) {
    const std::string name = shown(keyword);
    failHeader(name.empty() ? "a header line is not a PAM header line"
                            : "the header line \"" + name + "\" is not a PAM header line");
}

std::uint64_t pamNumber(std::string_view value, std::string_view keyword) {
    const std::string what = "the header's " + std::string(keyword);
    if (value.empty()) failHeader(what + " is not a number");
    std::uint64_t number = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') failHeader(what + " is not a number");
        number = number * 10 + std::uint64_t(c - '0');
        if (number > kNumberCap) failPicture(kPnm, what + " is too large");
    }
    return number;
}

struct PamFields {
    std::uint64_t width = 0, height = 0, depth = 0, maxval = 0;
    bool hasWidth = false, hasHeight = false, hasDepth = false, hasMaxval = false;
    std::string tupleType;
};

// Applies one header line; false at ENDHDR.
bool applyPamLine(std::string_view line, PamFields& fields) {
    line = trimmed(line);
    if (line.empty() || line.front() == '#') return true;
    std::size_t end = 0;
    while (end < line.size() && !isPnmSpace(static_cast<unsigned char>(line[end]))) ++end;
    const std::string_view keyword = line.substr(0, end);
    const std::string_view value = trimmed(line.substr(end));
    if (keyword == "ENDHDR") return false;
    if (keyword == "TUPLTYPE") {
        // Several lines make one type, joined by single spaces.
        if (!fields.tupleType.empty()) fields.tupleType += ' ';
        fields.tupleType += value;
        if (fields.tupleType.size() > kLongestPamLine) failHeader("the tuple type is too long");
        return true;
    }
    const auto set = [&](std::uint64_t& field, bool& has) {
        field = pamNumber(value, keyword);
        has = true;
    };
    if (keyword == "WIDTH")
        set(fields.width, fields.hasWidth);
    else if (keyword == "HEIGHT")
        set(fields.height, fields.hasHeight);
    else if (keyword == "DEPTH")
        set(fields.depth, fields.hasDepth);
    else if (keyword == "MAXVAL")
        set(fields.maxval, fields.hasMaxval);
    else
        failUnknownLine(keyword);
    return true;
}

// The tuple types greylab reads, and the depth each has; a PAM without one is read by its
// depth, as grey or RGB.
void applyTupleType(const PamFields& fields, PnmHeader& header) {
    struct Kind {
        std::string_view name;
        int depth;
        bool colour;
        bool alpha;
    };
    static constexpr Kind kKinds[] = {
        {"BLACKANDWHITE", 1, false, false},
        {"GRAYSCALE", 1, false, false},
        {"RGB", 3, true, false},
        {"BLACKANDWHITE_ALPHA", 2, false, true},
        {"GRAYSCALE_ALPHA", 2, false, true},
        {"RGB_ALPHA", 4, true, true},
    };
    std::string_view type = fields.tupleType;
    if (type.empty()) {
        if (fields.depth != 1 && fields.depth != 3)
            failUnsupported(
                kPnm,
                "PAM pictures of depth " + std::to_string(fields.depth) + " without a tuple type",
                true);
        type = fields.depth == 1 ? "GRAYSCALE" : "RGB";
    }
    for (const Kind& kind : kKinds)
        if (kind.name == type) {
            if (std::uint64_t(kind.depth) != fields.depth)
                failHeader("the tuple type " + std::string(type) + " needs a depth of " +
                           std::to_string(kind.depth) + ", not " + std::to_string(fields.depth));
            header.depth = kind.depth;
            header.colour = kind.colour;
            header.alpha = kind.alpha;
            return;
        }
    const std::string name = shown(type);
    failUnsupported(kPnm,
                    name.empty() ? "PAM pictures of an unknown tuple type"
                                 : "PAM pictures of tuple type " + name,
                    true);
}

void readPamHeader(ByteInput& input, const DecodeOptions& options, PnmHeader& header) {
    // The magic number's line ends here, with at most a comment.
    const std::string rest = readPamLine(input);
    if (const std::string_view after = trimmed(rest); !after.empty() && after.front() != '#')
        failHeader("the magic number is not on a line of its own");
    PamFields fields;
    while (applyPamLine(readPamLine(input), fields)) {
    }
    if (!fields.hasWidth || !fields.hasHeight || !fields.hasDepth || !fields.hasMaxval)
        failHeader("the header lacks one of WIDTH, HEIGHT, DEPTH and MAXVAL");
    checkPictureSize(kPnm, fields.width, fields.height, options);
    checkMaxval(fields.maxval);
    header.raster = PnmRaster::Binary;
    header.width = std::uint32_t(fields.width);
    header.height = std::uint32_t(fields.height);
    header.maxval = std::uint32_t(fields.maxval);
    applyTupleType(fields, header);
}

// The least number of bytes the raster can take: exact for the raw kinds, a character and
// a separator a sample for the plain ones (the last may end the file).
std::uint64_t leastRasterBytes(const PnmHeader& header) {
    const std::uint64_t rows = header.height;
    const std::uint64_t samples = header.samplesPerRow() * rows;
    switch (header.raster) {
        case PnmRaster::PlainBits:
            return samples;
        case PnmRaster::PackedBits:
            return (std::uint64_t(header.width) + 7) / 8 * rows;
        case PnmRaster::PlainNumbers:
            return 2 * samples - 1;
        case PnmRaster::Binary:
            break;
    }
    return samples * (header.maxval > 255 ? 2 : 1);
}

}  // namespace

bool isPnmSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int getPnmChar(ByteInput& input) {
    int c = input.get();
    if (c == '#')
        while (c != '\n' && c != '\r' && c != -1) c = input.get();
    return c;
}

int nextPnmCharAfterSpace(ByteInput& input) {
    int c = getPnmChar(input);
    while (isPnmSpace(c)) c = getPnmChar(input);
    if (c == -1) failTruncated(kPnm);
    return c;
}

PnmHeader readPnmHeader(ByteInput& input, const DecodeOptions& options) {
    std::uint8_t magic[2] = {0, 0};
    if (input.read(magic, 2) != 2 || magic[0] != 'P' || magic[1] < '1' || magic[1] > '7')
        failHeader("the magic number is missing");
    PnmHeader header;
    const int kind = magic[1] - '0';
    if (kind == 7) {
        readPamHeader(input, options, header);
    } else {
        const std::uint64_t width = readHeaderNumber(input, "width");
        const std::uint64_t height = readHeaderNumber(input, "height");
        checkPictureSize(kPnm, width, height, options);
        header.width = std::uint32_t(width);
        header.height = std::uint32_t(height);
        const bool bitmap = kind == 1 || kind == 4;
        if (!bitmap) {
            const std::uint64_t maxval = readHeaderNumber(input, "maxval");
            checkMaxval(maxval);
            header.maxval = std::uint32_t(maxval);
        } else {
            header.maxval = 1;
        }
        header.colour = kind == 3 || kind == 6;
        header.depth = header.colour ? 3 : 1;
        const bool plain = kind <= 3;
        header.raster = bitmap  ? (plain ? PnmRaster::PlainBits : PnmRaster::PackedBits)
                        : plain ? PnmRaster::PlainNumbers
                                : PnmRaster::Binary;
    }
    if (const auto left = input.remaining(); left && *left < leastRasterBytes(header))
        failTruncated(kPnm);
    return header;
}

}  // namespace greylab::formats::detail
