/*
 * Turns the tags of a directory into a TiffLayout, or throws at the first finding that rules the
 * picture out. readTiffLayout runs the steps, and their order matters: compression and plane
 * arrangement are stored before readKind judges YCbCr by them, the kind is settled before
 * checkBits, and readPalette runs only on a depth checkBits has passed. The helpers fill one
 * shared layout, whose defaults stand wherever a step leaves a field alone. The name functions
 * serve only the refusal messages.
 */
#include "formats/tiff/TiffLayout.h"

#include <cstddef>
#include <string>

#include "formats/detail/DecodeFailure.h"
#include "formats/detail/SampleConversion.h"

namespace greylab::formats::detail {
namespace {

constexpr PictureFormat kTiff = PictureFormat::Tiff;

// For tags libtiff hands out as one 16-bit value: it writes through the pointer without knowing
// its type, so a tag of another shape must not be passed. The value stays 0 if libtiff has neither
// the tag nor a default for it.
std::uint16_t field16(TIFF* tiff, ttag_t tag) {
    std::uint16_t value = 0;
    TIFFGetFieldDefaulted(tiff, tag, &value);
    return value;
}

std::string compressionName(std::uint16_t compression) {
    switch (compression) {
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTRLEW:
            return "CCITT modified Huffman compression";
        case COMPRESSION_CCITTFAX3:
            return "CCITT Group 3 fax compression";
        case COMPRESSION_CCITTFAX4:
            return "CCITT Group 4 fax compression";
        case COMPRESSION_OJPEG:
            return "old-style JPEG compression";
        case COMPRESSION_JPEG:
            return "JPEG compression";
        case COMPRESSION_NEXT:
            return "NeXT compression";
        case COMPRESSION_THUNDERSCAN:
            return "ThunderScan compression";
        case COMPRESSION_PIXARLOG:
            return "PixarLog compression";
        case COMPRESSION_JBIG:
            return "JBIG compression";
        case COMPRESSION_SGILOG:
        case COMPRESSION_SGILOG24:
            return "SGI LogLuv compression";
        case COMPRESSION_JP2000:
            return "JPEG 2000 compression";
        case COMPRESSION_LERC:
            return "LERC compression";
        case COMPRESSION_LZMA:
            return "LZMA compression";
        case COMPRESSION_ZSTD:
            return "Zstandard compression";
        case COMPRESSION_WEBP:
            return "WebP compression";
        default:
            return "compression scheme " + std::to_string(compression);
    }
}

std::string photometricName(std::uint16_t photometric) {
    switch (photometric) {
        case PHOTOMETRIC_MASK:
            return "transparency masks";
        case PHOTOMETRIC_SEPARATED:
            return "CMYK pictures";
        case PHOTOMETRIC_CIELAB:
        case PHOTOMETRIC_ICCLAB:
        case PHOTOMETRIC_ITULAB:
            return "L*a*b* pictures";
        case PHOTOMETRIC_CFA:
            return "colour filter array pictures";
        case PHOTOMETRIC_LOGL:
            return "LogL pictures";
        case PHOTOMETRIC_LOGLUV:
            return "LogLuv pictures";
        default:
            return "pictures of photometric interpretation " + std::to_string(photometric);
    }
}

std::string sampleFormatName(std::uint16_t format) {
    switch (format) {
        case SAMPLEFORMAT_INT:
            return "signed integer samples";
        case SAMPLEFORMAT_IEEEFP:
            return "floating-point samples";
        case SAMPLEFORMAT_COMPLEXINT:
        case SAMPLEFORMAT_COMPLEXIEEEFP:
            return "complex samples";
        default:
            return "samples of sample format " + std::to_string(format);
    }
}

const char* kindName(TiffKind kind) {
    switch (kind) {
        case TiffKind::Grey:
            return "grey";
        case TiffKind::Palette:
            return "palette";
        case TiffKind::Rgb:
            break;
    }
    return "RGB";
}

// Early writers stored 8-bit colour maps; libtiff's own reader tells them apart the same
// way, by no entry passing 255.
void readPalette(TIFF* tiff, TiffLayout& layout) {
    // libtiff fills these with pointers to its own arrays, in the order red, green, blue, so
    // nothing is freed here and the entries are copied into the layout.
    std::uint16_t* maps[3] = {nullptr, nullptr, nullptr};
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &maps[0], &maps[1], &maps[2]))
        failInvalid(kTiff, "a palette picture has no colour map");
    // A 4-bit picture has 16 entries a channel and an 8-bit one 256, which is all the layout's
    // palette has room for; checkBits has already refused deeper palettes.
    const std::size_t entries = std::size_t{1} << layout.bits;
    // Judged over the three channels together: one entry of 256 or more makes the whole map
    // 16-bit, and then even an entry of 200 goes through to8 instead of being kept as 200.
    bool eightBit = true;
    for (const std::uint16_t* map : maps)
        for (std::size_t i = 0; i < entries; ++i) eightBit = eightBit && map[i] <= 255;
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < entries; ++i)
            layout.palette[c][i] = eightBit ? std::uint8_t(maps[c][i]) : to8(maps[c][i]);
}

// Fewer than 8 bits only for one grey or palette sample a pixel; RGB at 8 or 16 only.
void checkBits(const TiffLayout& layout) {
    const bool fewBits = layout.bits == 1 || layout.bits == 2 || layout.bits == 4;
    bool supported = layout.bits == 8;
    if (layout.kind == TiffKind::Grey) supported = supported || fewBits || layout.bits == 16;
    if (layout.kind == TiffKind::Palette) supported = supported || fewBits;
    if (layout.kind == TiffKind::Rgb) supported = supported || layout.bits == 16;
    if (!supported)
        failUnsupported(kTiff,
                        std::to_string(layout.bits) + "-bit " + kindName(layout.kind) + " pictures",
                        true);
    // RGB with so few bits has already failed above, so this refuses, for example, 4-bit grey with
    // an alpha sample, which has 2 samples a pixel.
    if (fewBits && layout.samplesPerPixel != 1)
        failUnsupported(kTiff,
                        std::to_string(layout.bits) + "-bit pictures of " +
                            std::to_string(layout.samplesPerPixel) + " samples a pixel",
                        true);
}

// The first extra sample is alpha when the file says so; any other extra sample is
// ignored, as viewers do.
void readAlpha(TIFF* tiff, int colourSamples, TiffLayout& layout) {
    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    // On this return alphaIndex stays -1, meaning no alpha. The last test keeps the index inside
    // the pixel: a grey picture of 1 sample that still lists an extra one has no sample 1 to read.
    if (layout.kind == TiffKind::Palette || extraCount == 0 || extraTypes == nullptr ||
        layout.samplesPerPixel <= colourSamples)
        return;
    if (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA) {
        // Samples count from 0, so the first extra one follows the colours: index 1 for grey, 3
        // for RGB.
        layout.alphaIndex = colourSamples;
        layout.premultiplied = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
    }
}

// The kind of picture and the number of colour samples it has; YCbCr is read as RGB, which
// only libjpeg can deliver.
int readKind(TIFF* tiff, TiffLayout& layout) {
    std::uint16_t photometric = 0;
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        failInvalid(kTiff, "its photometric interpretation is missing");
    switch (photometric) {
        case PHOTOMETRIC_MINISWHITE:
            layout.minIsWhite = true;
            [[fallthrough]];
        case PHOTOMETRIC_MINISBLACK:
            layout.kind = TiffKind::Grey;
            return 1;
        case PHOTOMETRIC_PALETTE:
            layout.kind = TiffKind::Palette;
            return 1;
        case PHOTOMETRIC_YCBCR:
            // Relies on compression and separatePlanes being filled in already. The colour mode
            // set below is a setting of libtiff's JPEG codec, not a tag stored in the file, so it
            // comes after the compression is known to be JPEG; it changes what later reads through
            // this handle deliver.
            if (layout.compression != COMPRESSION_JPEG)
                failUnsupported(kTiff, "YCbCr pictures without JPEG compression", true);
            if (layout.separatePlanes)
                failUnsupported(kTiff, "YCbCr pictures in separate planes", true);
            if (!TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
                failInvalid(kTiff, "its YCbCr samples cannot be converted");
            [[fallthrough]];
        case PHOTOMETRIC_RGB:
            layout.kind = TiffKind::Rgb;
            return 3;
        default:
            failUnsupported(kTiff, photometricName(photometric), true);
    }
}

}  // namespace

TiffLayout readTiffLayout(TIFF* tiff) {
    TiffLayout layout;
    layout.compression = field16(tiff, TIFFTAG_COMPRESSION);
    // Old-style JPEG is refused even where libtiff was built with it; any other scheme passes if
    // this build of libtiff has its codec.
    if (layout.compression == COMPRESSION_OJPEG || !TIFFIsCODECConfigured(layout.compression))
        failUnsupported(kTiff, compressionName(layout.compression));
    layout.bits = field16(tiff, TIFFTAG_BITSPERSAMPLE);
    layout.samplesPerPixel = field16(tiff, TIFFTAG_SAMPLESPERPIXEL);
    // With one sample a pixel both arrangements store the same bytes, so such a picture counts as
    // interleaved.
    layout.separatePlanes =
        field16(tiff, TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE && layout.samplesPerPixel > 1;
    const int colourSamples = readKind(tiff, layout);
    const std::uint16_t format = field16(tiff, TIFFTAG_SAMPLEFORMAT);
    // Samples declared as untyped (VOID) are read as unsigned integers.
    if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID)
        failUnsupported(kTiff, sampleFormatName(format), true);
    // Surplus samples are no error: 4 for RGB leave one for readAlpha to look at, while 2 fail
    // here.
    if (layout.samplesPerPixel < colourSamples)
        failInvalid(kTiff, std::to_string(layout.samplesPerPixel) +
                               " samples a pixel are too few for an RGB picture");
    checkBits(layout);
    readAlpha(tiff, colourSamples, layout);
    if (layout.kind == TiffKind::Palette) readPalette(tiff, layout);
    return layout;
}

}  // namespace greylab::formats::detail
