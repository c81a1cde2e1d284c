#include "formats/bmp/BmpLayout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <limits>
#include <string>

#include "formats/bmp/BmpBytes.h"
#include "formats/bmp/BmpError.h"

namespace greylab::formats::detail::bmp {

namespace {

// The fields of the information header that the reader uses, whatever its form.
struct InfoFields {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colorsUsed = 0;
};

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

bool isKnownHeaderSize(std::uint32_t size) {
    constexpr std::array<std::uint32_t, 7> kSizes{12, 40, 52, 56, 64, 108, 124};
    for (std::uint32_t known : kSizes)
        if (size == known) return true;
    return false;
}

InfoFields readInfoFields(std::span<const std::uint8_t> file) {
    if (file.size() < kFileHeaderSize + 4)
        failInvalid("the file ends inside the information header");
    InfoFields info;
    const std::uint8_t* h = file.data() + kFileHeaderSize;
    info.headerSize = loadU32(h);
    if (!isKnownHeaderSize(info.headerSize))
        failInvalid("the information header size " + std::to_string(info.headerSize) +
                    " is none of 12, 40, 52, 56, 64, 108 and 124");
    if (file.size() - kFileHeaderSize < info.headerSize)
        failInvalid("the file ends inside the information header");
    if (info.headerSize == kCoreHeaderSize) {
        // The core header's sizes are unsigned 16-bit numbers: its rows are always bottom-up.
        info.width = loadU16(h + 4);
        info.height = loadU16(h + 6);
        info.planes = loadU16(h + 8);
        info.bits = loadU16(h + 10);
        return info;
    }
    info.width = loadI32(h + 4);
    info.height = loadI32(h + 8);
    info.planes = loadU16(h + 12);
    info.bits = loadU16(h + 14);
    info.compression = loadU32(h + 16);
    // Bytes 20..31 (image size, resolution) are not needed: the image size in particular is
    // often wrong, and every size is computed from the width, height and depth instead.
    info.colorsUsed = loadU32(h + 32);
    return info;
}

void checkGeometry(const InfoFields& info, std::uint64_t maxPixels) {
    if (info.planes != 1)
        failInvalid("the plane count is " + std::to_string(info.planes) + ", not 1");
    if (info.width <= 0)
        failInvalid("the width " + std::to_string(info.width) + " is not positive");
    if (info.height == 0) failInvalid("the height is 0");
    if (info.height == std::numeric_limits<std::int32_t>::min())
        failInvalid("the height " + std::to_string(info.height) + " is out of range");
    switch (info.bits) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            failInvalid(std::to_string(info.bits) +
                        " bits per pixel is not a depth this program reads (1, 4, 8, 16, 24, 32)");
    }
    // Both factors are below 2^31, so the product cannot overflow 64 bits; after this check
    // every later size (rows, strides, totals) fits comfortably.
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(info.width) *
        static_cast<std::uint64_t>(info.height < 0 ? -info.height : info.height);
    if (pixels > maxPixels)
        failInvalid(std::to_string(info.width) + " x " +
                    std::to_string(info.height < 0 ? -info.height : info.height) +
                    " pixels are more than the " + std::to_string(maxPixels) +
                    " this program reads");
}

void checkCompression(const InfoFields& info) {
    const std::uint32_t c = info.compression;
    if (info.headerSize == kOs2HeaderSize) {
        // OS/2 gives codes 3 and 4 other meanings and knows no bit fields.
        if (c == 3) failInvalid("OS/2 Huffman compression is not supported");
        if (c == 4) failInvalid("OS/2 RLE24 compression is not supported");
        if (c > kRle4) failInvalid("unknown compression method " + std::to_string(c));
    }
    switch (c) {
        case kRgb:
            break;
        case kRle8:
            if (info.bits != 8)
                failInvalid("RLE8 compression needs 8 bits per pixel, not " +
                            std::to_string(info.bits));
            break;
        case kRle4:
            if (info.bits != 4)
                failInvalid("RLE4 compression needs 4 bits per pixel, not " +
                            std::to_string(info.bits));
            break;
        case kBitFields:
        case kAlphaBitFields:
            if (info.bits != 16 && info.bits != 32)
                failInvalid("bit-field compression needs 16 or 32 bits per pixel, not " +
                            std::to_string(info.bits));
            break;
        case kJpeg:
            failInvalid("JPEG-compressed pixels are not supported");
        case kPng:
            failInvalid("PNG-compressed pixels are not supported");
        default:
            failInvalid("unknown compression method " + std::to_string(c));
    }
    if ((c == kRle8 || c == kRle4) && info.height < 0)
        failInvalid("RLE-compressed pixels cannot be stored top-down");
}

void checkMasks(const ColorMasks& masks, std::uint32_t bits) {
    struct Named {
        const char* name;
        std::uint32_t value;
    };
    const std::array<Named, 4> all{
        {{"red", masks.red}, {"green", masks.green}, {"blue", masks.blue}, {"alpha", masks.alpha}}};
    const std::uint32_t depthBits = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    for (const Named& m : all) {
        if (m.value == 0) {
            // A picture without alpha has no alpha mask; every colour needs one.
            if (&m != &all[3]) failInvalid(std::string("the ") + m.name + " mask is zero");
            continue;
        }
        if ((m.value & ~depthBits) != 0)
            failInvalid(std::string("the ") + m.name + " mask " + hex(m.value) + " is wider than " +
                        std::to_string(bits) + " bits per pixel");
        const std::uint32_t shifted = m.value >> std::countr_zero(m.value);
        if ((shifted & (shifted + 1)) != 0)
            failInvalid(std::string("the ") + m.name + " mask " + hex(m.value) +
                        " is not one contiguous run of bits");
    }
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            if ((all[i].value & all[j].value) != 0)
                failInvalid(std::string("the ") + all[i].name + " and " + all[j].name +
                            " masks overlap");
}

ColorMasks defaultMasks(std::uint32_t bits) {
    return bits == 16 ? ColorMasks{0x7C00, 0x03E0, 0x001F, 0}
                      : ColorMasks{0xFF0000, 0xFF00, 0xFF, 0};
}

bool hasBitFields(const InfoFields& info) {
    return info.compression == kBitFields || info.compression == kAlphaBitFields;
}

// Bytes of masks after the information header: only the 40-byte header is followed by
// them; the longer ones hold the masks inside.
std::size_t trailingMaskBytes(const InfoFields& info) {
    if (!hasBitFields(info) || info.headerSize != kInfoHeaderSize) return 0;
    return info.compression == kAlphaBitFields ? 16 : 12;
}

// The masks of a bit-field file, checked; the default layout comes back as no masks.
ColorMasks readMasks(std::span<const std::uint8_t> file, const InfoFields& info) {
    const std::uint8_t* p = file.data() + kFileHeaderSize + kInfoHeaderSize;
    ColorMasks masks;
    masks.red = loadU32(p);
    masks.green = loadU32(p + 4);
    masks.blue = loadU32(p + 8);
    const bool alphaAfterHeader =
        info.compression == kAlphaBitFields && info.headerSize == kInfoHeaderSize;
    if (info.headerSize >= 56 || alphaAfterHeader) masks.alpha = loadU32(p + 12);
    checkMasks(masks, info.bits);
    // The default layout is kept as "no masks", the form the rest of the program knows.
    return masks == defaultMasks(info.bits) ? ColorMasks{} : masks;
}

std::vector<RgbQuad> readPalette(const std::uint8_t* p, std::size_t entries,
                                 std::size_t entrySize) {
    std::vector<RgbQuad> palette(entries);
    for (std::size_t i = 0; i < entries; ++i, p += entrySize) {
        palette[i].rgbBlue = p[0];
        palette[i].rgbGreen = p[1];
        palette[i].rgbRed = p[2];
        if (entrySize == 4) palette[i].rgbReserved = p[3];
    }
    return palette;
}

}  // namespace

Layout readLayout(std::span<const std::uint8_t> file, std::uint64_t maxPixels) {
    const InfoFields info = readInfoFields(file);
    checkGeometry(info, maxPixels);
    checkCompression(info);

    Layout layout;
    layout.width = static_cast<int>(info.width);
    layout.topDown = info.height < 0;
    layout.height = static_cast<int>(layout.topDown ? -info.height : info.height);
    layout.bitsPerPixel = static_cast<int>(info.bits);
    layout.compression = info.compression;
    layout.headerForm =
        info.headerSize == kCoreHeaderSize ? BmpHeaderForm::Core : BmpHeaderForm::Info;

    const std::size_t headersEnd = kFileHeaderSize + info.headerSize + trailingMaskBytes(info);
    if (headersEnd > file.size()) failInvalid("the file ends inside the bit-field masks");
    // Checked before the masks are read: pixels that start where masks should be (a
    // writer that left the masks out) are not taken for masks.
    const std::size_t offset = loadU32(file.data() + 10);
    if (offset < headersEnd)
        failInvalid("the pixel data offset " + std::to_string(offset) + " points into the headers");
    if (hasBitFields(info)) layout.masks = readMasks(file, info);

    if (info.bits <= 8) {
        const std::size_t maxEntries = std::size_t{1} << info.bits;
        std::size_t entries = maxEntries;
        if (info.headerSize != kCoreHeaderSize && info.colorsUsed != 0) {
            if (info.colorsUsed > maxEntries)
                failInvalid("the colour table declares " + std::to_string(info.colorsUsed) +
                            " entries, more than the " + std::to_string(maxEntries) + " that " +
                            (info.bits == 1 ? std::string("1 bit per pixel allows")
                                            : std::to_string(info.bits) + " bits per pixel allow"));
            entries = info.colorsUsed;
        }
        const std::size_t entrySize = info.headerSize == kCoreHeaderSize ? 3 : 4;
        // Some writers store fewer entries than they declare and start the pixels right after
        // them; the pixel offset tells. Pixels that use a missing entry are refused later.
        entries = std::min(entries, (offset - headersEnd) / entrySize);
        if (headersEnd + entries * entrySize > file.size())
            failInvalid("the file ends inside the colour table");
        if (entries == 0) failInvalid("the colour table has no entries");
        layout.palette = readPalette(file.data() + headersEnd, entries, entrySize);
    }

    if (offset > file.size())
        failInvalid("the pixel data offset " + std::to_string(offset) +
                    " is past the end of the file (" + std::to_string(file.size()) + " bytes)");
    layout.pixelOffset = offset;
    const std::uint64_t rowBits =
        static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.bitsPerPixel);
    layout.rowBytes = static_cast<std::size_t>((rowBits + 7) / 8);
    layout.stride = bmpStride(layout.width, layout.bitsPerPixel);
    return layout;
}

}  // namespace greylab::formats::detail::bmp
