/*
 * Builds small PNG, JPEG, TIFF and PNM files in memory and supplies the pixels to compare a
 * decoder with. For PNG and TIFF these are computed from the recipe alone, as 8-bit blue, green,
 * red with alpha blended onto white; a finished JPEG or TIFF can also be run through libjpeg or
 * libtiff directly. Samples are interleaved row by row. TIFF files pass through callbacks over a
 * byte vector with a position, so nothing touches the disk.
 */
#include "FormatFixtures.h"

#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// jpeglib.h uses size_t and FILE without including their headers: it must come after them.
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace greylab::formats::test {
namespace {

void put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

// Round half up of n / d, written apart from the decoders' own form.
std::uint64_t roundDiv(std::uint64_t n, std::uint64_t d) { return (2 * n + d) / (2 * d); }

// Depths below 8 divide evenly: 255 / (2^depth - 1) is 255, 85 or 17 for 1, 2 or 4 bits, so no
// rounding is needed. A four-bit 7 gives 7 * 255 / 15 = 119.
std::uint8_t scaleToByte(std::uint32_t v, int depth) {
    if (depth == 16) return narrow16(v);
    if (depth == 8) return std::uint8_t(v);
    return std::uint8_t(v * 255 / ((1u << depth) - 1));
}

// Packs one row of samples at `depth` bits, most significant bits first.
void packRow(Bytes& out, const std::uint16_t* samples, std::size_t count, int depth) {
    if (depth == 16) {
        for (std::size_t i = 0; i < count; ++i) {
            out.push_back(std::uint8_t(samples[i] >> 8));
            out.push_back(std::uint8_t(samples[i]));
        }
        return;
    }
    if (depth == 8) {
        for (std::size_t i = 0; i < count; ++i) out.push_back(std::uint8_t(samples[i]));
        return;
    }
    unsigned bitsUsed = 0;
    std::uint8_t current = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Each sample goes just below the bits already used: at depth 2 the samples 1, 2, 3 shift
        // by 6, 4 and 2 and make 0x6C. Depths 1, 2 and 4 divide 8, so bitsUsed hits 8 exactly and
        // no sample straddles two bytes.
        current = std::uint8_t(current | (samples[i] << (8 - unsigned(depth) - bitsUsed)));
        bitsUsed += unsigned(depth);
        if (bitsUsed == 8) {
            out.push_back(current);
            current = 0;
            bitsUsed = 0;
        }
    }
    // A partly filled last byte is kept with zero bits below, so the next row starts on a byte
    // boundary.
    if (bitsUsed > 0) out.push_back(current);
}

}  // namespace

// The nearest value to v / 257: 128 gives 0 and 129 gives 1, where dropping the low byte would
// give 0 for both.
std::uint8_t narrow16(std::uint32_t v) {
    return std::uint8_t(roundDiv(std::uint64_t(v) * 255, 65535));
}

// Blends a colour that is not premultiplied onto white: colour 100 at alpha 128 gives (12800 + 255
// * 127) / 255, rounded to 177. Alpha must not exceed 255, or the unsigned difference wraps.
std::uint8_t overWhite8(std::uint32_t c, std::uint32_t a) {
    return std::uint8_t(roundDiv(std::uint64_t(c) * a + 255ull * (255 - a), 255));
}

// Blends at full depth and narrows in the same division, so there is one rounding instead of two.
// The largest numerator, 65535 * 65535 * 255, is about 1.1e12 and fits 64 bits even after roundDiv
// doubles it.
std::uint8_t overWhite16(std::uint64_t c, std::uint64_t a) {
    return std::uint8_t(roundDiv((c * a + 65535ull * (65535 - a)) * 255, 65535ull * 65535ull));
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Produces a whole zlib stream, header and checksum included, at the highest level. compressBound
// gives the worst-case size; compress2 then stores the real length in size, so the buffer is
// trimmed afterwards.
Bytes deflated(const Bytes& data) {
    uLongf size = compressBound(uLong(data.size()));
    Bytes out(size);
    compress2(out.data(), &size, data.data(), uLong(data.size()), 9);
    out.resize(size);
    return out;
}

Bytes bigEndian32(std::uint32_t value) {
    Bytes out;
    put32(out, value);
    return out;
}

// The same blend for samples of another range: maxval 255 gives the results of overWhite8 and
// 65535 those of overWhite16. With maxval 15, colour 5 at alpha 10 gives 125 * 255 / 225, rounded
// to 142. maxval must not be 0, as it is the divisor.
std::uint8_t overWhiteAt(std::uint64_t c, std::uint64_t a, std::uint64_t maxval) {
    return std::uint8_t(roundDiv((c * a + maxval * (maxval - a)) * 255, maxval * maxval));
}

// Fills the vector from a linear congruential generator, so one seed gives the same values on
// every run. They jump about rather than rise steadily, and whatever the seed, the first two are 0
// and maxValue.
std::vector<std::uint16_t> sampleRamp(std::size_t count, std::uint32_t maxValue,
                                      std::uint32_t seed) {
    std::vector<std::uint16_t> values(count);
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        values[i] = std::uint16_t((state >> 8) % (maxValue + 1));
    }
    if (count > 0) values[0] = 0;
    if (count > 1) values[1] = std::uint16_t(maxValue);
    return values;
}

// --- PNG ---------------------------------------------------------------------------------

int channelsOf(int colourType) {
    switch (colourType) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
    }
}

// The length counts the payload alone, while the CRC covers type and payload but not the length.
// An empty IEND thus takes 4 + 4 + 4 = 12 bytes.
Bytes pngChunk(const std::string& type, const Bytes& payload) {
    Bytes out;
    put32(out, std::uint32_t(payload.size()));
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), payload.begin(), payload.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
    return out;
}

Bytes buildPng(const PngRecipe& recipe) {
    const std::size_t channels = std::size_t(channelsOf(recipe.colourType));
    Bytes raw;
    // Adam7's seven passes as (first column, first row, column step, row step); a plain
    // file is one pass over everything.
    struct Pass {
        std::uint32_t x0, y0, dx, dy;
    };
    const std::vector<Pass> passes =
        recipe.interlaced
            ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
            : std::vector<Pass>{{0, 0, 1, 1}};
    for (const Pass& pass : passes) {
        // A pass without columns must add nothing, not even filter bytes: in a picture 4 pixels
        // wide the second pass, starting at column 4, is skipped.
        if (pass.x0 >= recipe.width || pass.y0 >= recipe.height) continue;
        for (std::uint32_t y = pass.y0; y < recipe.height; y += pass.dy) {
            std::vector<std::uint16_t> row;
            for (std::uint32_t x = pass.x0; x < recipe.width; x += pass.dx)
                for (std::size_t c = 0; c < channels; ++c)
                    row.push_back(
                        recipe.samples[(std::size_t(y) * recipe.width + x) * channels + c]);
            raw.push_back(0);  // filter: none
            packRow(raw, row.data(), row.size(), recipe.depth);
        }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    Bytes packed(packedSize);
    if (compress(packed.data(), &packedSize, raw.data(), uLong(raw.size())) != Z_OK)
        throw std::runtime_error("zlib failed");
    packed.resize(packedSize);

    Bytes header;
    put32(header, recipe.width);
    put32(header, recipe.height);
    header.push_back(std::uint8_t(recipe.depth));
    header.push_back(std::uint8_t(recipe.colourType));
    header.push_back(0);
    header.push_back(0);
    header.push_back(recipe.interlaced ? 1 : 0);

    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto append = [&file](const Bytes& chunk) {
        file.insert(file.end(), chunk.begin(), chunk.end());
    };
    // Chunk order matters: IHDR comes first, PLTE before tRNS, and both before the image data.
    append(pngChunk("IHDR", header));
    if (!recipe.palette.empty()) {
        Bytes plte;
        for (const auto& entry : recipe.palette)
            plte.insert(plte.end(), entry.begin(), entry.end());
        append(pngChunk("PLTE", plte));
    }
    if (!recipe.transparency.empty()) append(pngChunk("tRNS", recipe.transparency));
    append(pngChunk("IDAT", packed));
    append(pngChunk("IEND", {}));
    return file;
}

// Walks the pixels in picture order whether or not the file is interlaced, since interlacing
// changes only the order of storage. Alpha starts as opaque and is replaced by an alpha channel, a
// palette entry's alpha or, on a colour key match, 0.
Bytes expectedPng(const PngRecipe& recipe) {
    const std::size_t channels = std::size_t(channelsOf(recipe.colourType));
    const std::uint32_t maxValue = (1u << recipe.depth) - 1;
    // For grey and RGB, transparency holds one two-byte key per channel, high byte first. The key
    // is compared with the raw sample before any scaling, so at 16 bits only an exact match is
    // transparent.
    const auto key = [&recipe](std::size_t i) {
        return std::uint32_t(recipe.transparency[2 * i] << 8 | recipe.transparency[2 * i + 1]);
    };
    Bytes out;
    for (std::size_t p = 0; p < std::size_t(recipe.width) * recipe.height; ++p) {
        const std::uint16_t* s = &recipe.samples[p * channels];
        std::uint32_t rgb[3];
        std::uint32_t alpha = maxValue;
        int depth = recipe.depth;
        switch (recipe.colourType) {
            case 0:
            case 4:
                rgb[0] = rgb[1] = rgb[2] = s[0];
                if (recipe.colourType == 4) alpha = s[1];
                if (recipe.colourType == 0 && !recipe.transparency.empty() && s[0] == key(0))
                    alpha = 0;
                break;
            case 3: {
                for (int c = 0; c < 3; ++c) rgb[c] = recipe.palette[s[0]][std::size_t(c)];
                alpha = s[0] < recipe.transparency.size() ? recipe.transparency[s[0]] : 255;
                // Palette colours and alphas are bytes whatever the index depth, so a four-bit
                // index must not make them scale again.
                depth = 8;
                break;
            }
            default:
                for (int c = 0; c < 3; ++c) rgb[c] = s[c];
                if (recipe.colourType == 6) alpha = s[3];
                if (recipe.colourType == 2 && !recipe.transparency.empty() && s[0] == key(0) &&
                    s[1] == key(1) && s[2] == key(2))
                    alpha = 0;
                break;
        }
        // Counts down to put blue first. Samples of 16 bits are blended before narrowing, the
        // others are widened to a byte first; below 8 bits alpha is only 0 or the maximum, which
        // become 0 and 255.
        for (int c = 2; c >= 0; --c) {
            if (depth == 16)
                out.push_back(overWhite16(rgb[c], alpha));
            else
                out.push_back(overWhite8(scaleToByte(rgb[c], depth),
                                         depth == 8 ? alpha : scaleToByte(alpha, depth)));
        }
    }
    return out;
}

// --- JPEG --------------------------------------------------------------------------------

Bytes buildJpeg(const JpegRecipe& recipe) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // Starting from a null buffer makes libjpeg allocate the output with malloc and enlarge it as
    // needed; freeing it is left to this function.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(recipe.width);
    info.image_height = JDIMENSION(recipe.height);
    info.input_components = recipe.components;
    info.in_color_space = recipe.components == 1   ? JCS_GRAYSCALE
                          : recipe.components == 3 ? JCS_RGB
                                                   : JCS_CMYK;
    // Needs in_color_space to be set, and overwrites the tuning fields, so quality, progression,
    // arithmetic coding, restarts and sampling must follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, recipe.quality, TRUE);
    if (recipe.progressive) jpeg_simple_progression(&info);
    info.arith_code = recipe.arithmetic ? TRUE : FALSE;
    info.restart_interval = recipe.restartInterval;
    // From RGB input the defaults encode YCbCr with component 0 as luma and chroma factors of 1,
    // so a lumaSampling of 2 halves chroma in both directions and 1 keeps it at full size.
    if (recipe.components == 3) {
        info.comp_info[0].h_samp_factor = recipe.lumaSampling;
        info.comp_info[0].v_samp_factor = recipe.lumaSampling;
    }
    jpeg_start_compress(&info, TRUE);
    // Extra markers belong between jpeg_start_compress and the first scanline.
    if (!recipe.app1.empty())
        jpeg_write_marker(&info, JPEG_APP0 + 1, recipe.app1.data(), unsigned(recipe.app1.size()));
    for (const auto& [marker, payload] : recipe.markers)
        jpeg_write_marker(&info, marker, payload.data(), unsigned(payload.size()));
    const std::size_t rowBytes = std::size_t(recipe.width) * std::size_t(recipe.components);
    for (int y = 0; y < recipe.height; ++y) {
        JSAMPROW row = const_cast<JSAMPLE*>(recipe.samples.data() + std::size_t(y) * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The memory destination's buffer outlives the compressor, and size is final after
    // jpeg_finish_compress; the bytes are copied out before the buffer is freed.
    Bytes file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

Bytes plainJpegDecode(const Bytes& file, int& width, int& height) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    // Must stand between reading the header, which sets the default output space, and starting the
    // decompressor, which puts the choice to use.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = int(info.output_width);
    height = int(info.output_height);
    const std::size_t rowBytes = std::size_t(width) * 3;
    Bytes rgb(rowBytes * std::size_t(height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb.data() + info.output_scanline * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    for (std::size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
    return rgb;
}

// Builds a payload of 32 bytes: the 6-byte prefix, an 8-byte TIFF header, and a directory with one
// 12-byte entry. u32 is composed from u16 with the halves ordered to suit, so both byte orders
// share one sequence of calls below.
Bytes exifWithOrientation(int orientation, bool bigEndian) {
    Bytes out = {'E', 'x', 'i', 'f', 0, 0};
    const auto u16 = [&](std::uint32_t v) {
        if (bigEndian) {
            out.push_back(std::uint8_t(v >> 8));
            out.push_back(std::uint8_t(v));
        } else {
            out.push_back(std::uint8_t(v));
            out.push_back(std::uint8_t(v >> 8));
        }
    };
    const auto u32 = [&](std::uint32_t v) {
        if (bigEndian) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
    };
    out.push_back(bigEndian ? 'M' : 'I');
    out.push_back(bigEndian ? 'M' : 'I');
    u16(42);
    // The offset counts from the byte order mark, not from the Exif prefix.
    u32(8);       // first directory right after the header
    u16(1);       // one entry
    u16(0x0112);  // Orientation
    u16(3);       // SHORT
    u32(1);       // one value
    // A SHORT sits at the start of the four-byte value field in either byte order; written as a
    // 32-bit value, a big-endian file would have it in the wrong half.
    u16(std::uint32_t(orientation));
    u16(0);  // the value field's unused half
    u32(0);  // no next directory
    return out;
}

// Goes through the upright picture and fetches each pixel from its stored place, so every output
// pixel is written once. For orientation 6 a stored 4 by 2 picture becomes 2 by 4, and upright (1,
// 3) comes from column 3, row 2 - 1 - 1 = 0: the top right corner moves to the bottom right.
Bytes orientBgr(const Bytes& bgr, int width, int height, int orientation, int& uprightWidth,
                int& uprightHeight) {
    const bool swap = orientation >= 5;
    uprightWidth = swap ? height : width;
    uprightHeight = swap ? width : height;
    Bytes out(bgr.size());
    for (int y = 0; y < uprightHeight; ++y)
        for (int x = 0; x < uprightWidth; ++x) {
            int sx = x;
            int sy = y;
            switch (orientation) {
                case 2:
                    sx = width - 1 - x;
                    break;
                case 3:
                    sx = width - 1 - x;
                    sy = height - 1 - y;
                    break;
                case 4:
                    sy = height - 1 - y;
                    break;
                case 5:
                    sx = y;
                    sy = x;
                    break;
                case 6:
                    sx = y;
                    sy = height - 1 - x;
                    break;
                case 7:
                    sx = width - 1 - y;
                    sy = height - 1 - x;
                    break;
                case 8:
                    sx = width - 1 - y;
                    sy = x;
                    break;
                default:
                    break;
            }
            std::memcpy(&out[(std::size_t(y) * std::size_t(uprightWidth) + std::size_t(x)) * 3],
                        &bgr[(std::size_t(sy) * std::size_t(width) + std::size_t(sx)) * 3], 3);
        }
    return out;
}

// --- TIFF --------------------------------------------------------------------------------

namespace {

struct GrowingFile {
    Bytes bytes;
    std::uint64_t position = 0;
};

// Reads a fixture, and reads back what a writer wrote when it links a further directory.
tmsize_t tiffRead(thandle_t h, void* to, tmsize_t size) {
    auto& f = *static_cast<GrowingFile*>(h);
    if (size <= 0 || f.position >= f.bytes.size()) return 0;
    const std::size_t count = std::min<std::size_t>(std::size_t(size), f.bytes.size() - f.position);
    std::memcpy(to, f.bytes.data() + f.position, count);
    f.position += count;
    return tmsize_t(count);
}
tmsize_t tiffWrite(thandle_t h, void* from, tmsize_t size) {
    auto& f = *static_cast<GrowingFile*>(h);
    // Grows only when writing past the end, so going back to patch an earlier offset keeps the
    // rest. After a seek beyond the end, resize fills the gap with zeros.
    if (f.bytes.size() < f.position + std::uint64_t(size))
        f.bytes.resize(f.position + std::uint64_t(size));
    std::memcpy(f.bytes.data() + f.position, from, std::size_t(size));
    f.position += std::uint64_t(size);
    return size;
}
toff_t tiffSeek(thandle_t h, toff_t offset, int whence) {
    auto& f = *static_cast<GrowingFile*>(h);
    // offset is unsigned, so a negative step arrives as a huge number and the addition wraps round
    // to the right position.
    f.position = (whence == SEEK_SET   ? 0
                  : whence == SEEK_CUR ? f.position
                                       : f.bytes.size()) +
                 offset;
    return f.position;
}
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t h) { return static_cast<GrowingFile*>(h)->bytes.size(); }
// Returning 0 declines memory mapping, so libtiff goes through tiffRead.
int tiffMap(thandle_t, void**, toff_t*) { return 0; }
void tiffUnmap(thandle_t, void*, toff_t) {}

}  // namespace

namespace {

// The tags a camera, a scanner or an editor adds that change no pixel.
void describe(TIFF* tiff) {
    TIFFSetField(tiff, TIFFTAG_SOFTWARE, "greylab format fixtures");
    TIFFSetField(tiff, TIFFTAG_ARTIST, "nobody");
    TIFFSetField(tiff, TIFFTAG_DATETIME, "2024:01:02 03:04:05");
    TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, "a seed");
    TIFFSetField(tiff, TIFFTAG_DOCUMENTNAME, "seed.tif");
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0F);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0F);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    const Bytes profile(128, 7);
    TIFFSetField(tiff, TIFFTAG_ICCPROFILE, std::uint32_t(profile.size()), profile.data());
}

// One directory: the picture as the recipe says.
void writeTiffPage(TIFF* tiff, const TiffRecipe& recipe) {
    const std::size_t spp = std::size_t(recipe.samplesPerPixel);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, recipe.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, recipe.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, recipe.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, recipe.samplesPerPixel);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, recipe.photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, recipe.compression);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 recipe.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    if (recipe.sampleFormat != SAMPLEFORMAT_UINT)
        TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, recipe.sampleFormat);
    // Tests for >= 0 because 0 is a tag value in its own right, an extra sample of unspecified
    // meaning.
    if (recipe.extraSample >= 0) {
        const std::uint16_t extra = std::uint16_t(recipe.extraSample);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (!recipe.colourMap.empty()) {
        // Three runs of equal length: all reds, then greens, then blues. libtiff reads 2^bits
        // entries from each pointer, so each run must be that long.
        const std::size_t n = recipe.colourMap.size() / 3;
        TIFFSetField(tiff, TIFFTAG_COLORMAP, recipe.colourMap.data(), recipe.colourMap.data() + n,
                     recipe.colourMap.data() + 2 * n);
    }
    // Quality and predictor are tags that the chosen codec registers, so TIFFTAG_COMPRESSION must
    // already be set by now.
    if (recipe.compression == COMPRESSION_JPEG) TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 95);
    if (recipe.predictor != 1) TIFFSetField(tiff, TIFFTAG_PREDICTOR, recipe.predictor);
    if (recipe.describedTags) describe(tiff);
    if (recipe.orientation != 0) TIFFSetField(tiff, TIFFTAG_ORIENTATION, recipe.orientation);
    // YCbCr from RGB rows: libjpeg converts as it compresses.
    if (recipe.photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);

    // One plane's or all samples' values for pixels [x0, x0 + count) of row y, packed. Tiles
    // reach past the picture: the edge pixels are repeated there, as writers do, so that
    // JPEG tiles see no false edge.
    const auto packed = [&](std::uint32_t y, std::uint32_t x0, std::uint32_t count, int plane) {
        // A negative plane takes all samples of a pixel, interleaved. In a 37-pixel row, a
        // 16-pixel tile at x0 = 32 repeats column 36 for x = 37 to 47.
        std::vector<std::uint16_t> values;
        for (std::uint32_t x = x0; x < x0 + count; ++x)
            for (std::size_t c = 0; c < spp; ++c)
                if (plane < 0 || int(c) == plane)
                    values.push_back(
                        recipe.samples[(std::size_t(std::min(y, recipe.height - 1)) * recipe.width +
                                        std::min(x, recipe.width - 1)) *
                                           spp +
                                       c]);
        Bytes out;
        if (recipe.bits == 16) {
            out.resize(values.size() * 2);
            std::memcpy(out.data(), values.data(), out.size());  // native order, as libtiff expects
        } else {
            packRow(out, values.data(), values.size(), recipe.bits);
        }
        return out;
    };
    const int planes = recipe.separatePlanes ? recipe.samplesPerPixel : 1;
    // Ready-made blocks are stored as they are, without running the codec, and numbered in order.
    // They replace the samples entirely, hence the early return.
    if (!recipe.rawBlocks.empty()) {
        if (recipe.tileSize > 0) {
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, recipe.tileSize);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, recipe.tileSize);
        } else {
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, recipe.rowsPerStrip);
        }
        for (std::size_t n = 0; n < recipe.rawBlocks.size(); ++n) {
            auto* bytes = const_cast<std::uint8_t*>(recipe.rawBlocks[n].data());
            const auto size = tmsize_t(recipe.rawBlocks[n].size());
            if (recipe.tileSize > 0)
                TIFFWriteRawTile(tiff, std::uint32_t(n), bytes, size);
            else
                TIFFWriteRawStrip(tiff, std::uint32_t(n), bytes, size);
        }
        return;
    }
    if (recipe.tileSize > 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, recipe.tileSize);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, recipe.tileSize);
        for (int plane = 0; plane < planes; ++plane)
            for (std::uint32_t ty = 0; ty < recipe.height; ty += recipe.tileSize)
                for (std::uint32_t tx = 0; tx < recipe.width; tx += recipe.tileSize) {
                    Bytes tile;
                    for (std::uint32_t r = 0; r < recipe.tileSize; ++r) {
                        const Bytes row =
                            packed(ty + r, tx, recipe.tileSize, planes > 1 ? plane : -1);
                        tile.insert(tile.end(), row.begin(), row.end());
                    }
                    TIFFWriteTile(tiff, tile.data(), tx, ty, 0, std::uint16_t(plane));
                }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, recipe.rowsPerStrip);
        // All rows of one plane are written before the next, as compressed strips have to be
        // filled from top to bottom.
        for (int plane = 0; plane < planes; ++plane)
            for (std::uint32_t y = 0; y < recipe.height; ++y) {
                Bytes row = packed(y, 0, recipe.width, planes > 1 ? plane : -1);
                TIFFWriteScanline(tiff, row.data(), y, std::uint16_t(plane));
            }
    }
}

}  // namespace

Bytes buildTiff(const TiffRecipe& recipe) {
    GrowingFile file;
    TIFF* tiff = TIFFClientOpen("fixture", recipe.bigTiff ? "w8" : "w", &file, tiffRead, tiffWrite,
                                tiffSeek, tiffClose, tiffSize, tiffMap, tiffUnmap);
    if (tiff == nullptr) throw std::runtime_error("TIFFClientOpen failed");
    for (int page = 0; page < recipe.pages; ++page) {
        // Writes out the previous page's directory and begins a fresh one, so writeTiffPage has to
        // set every tag again.
        if (page > 0) TIFFWriteDirectory(tiff);
        writeTiffPage(tiff, recipe);
    }
    // Must precede the use of file.bytes, for it flushes pending data and the last page's
    // directory.
    TIFFClose(tiff);
    return file.bytes;
}

// Fetches the strips or tiles without decoding them, in index order. writeTiffPage numbers
// rawBlocks the same way, so the result can be put into a recipe with the same layout.
std::vector<Bytes> rawTiffBlocks(const Bytes& file) {
    GrowingFile source{file, 0};
    TIFF* tiff = TIFFClientOpen("fixture", "r", &source, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                tiffSize, tiffMap, tiffUnmap);
    if (tiff == nullptr) throw std::runtime_error("TIFFClientOpen failed");
    const bool tiled = TIFFIsTiled(tiff) != 0;
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    std::vector<Bytes> blocks;
    for (std::uint32_t n = 0; n < count; ++n) {
        Bytes block(std::size_t(TIFFGetStrileByteCount(tiff, n)));
        const tmsize_t got = tiled
                                 ? TIFFReadRawTile(tiff, n, block.data(), tmsize_t(block.size()))
                                 : TIFFReadRawStrip(tiff, n, block.data(), tmsize_t(block.size()));
        if (got != tmsize_t(block.size())) throw std::runtime_error("a raw block is short");
        blocks.push_back(std::move(block));
    }
    TIFFClose(tiff);
    return blocks;
}

Bytes plainTiffDecode(const Bytes& file) {
    GrowingFile source{file, 0};
    TIFF* tiff = TIFFClientOpen("fixture", "r", &source, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                tiffSize, tiffMap, tiffUnmap);
    if (tiff == nullptr) throw std::runtime_error("TIFFClientOpen failed");
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    std::vector<std::uint32_t> raster(std::size_t(width) * height);
    // Top-left orientation puts the first row first; libtiff's plain call would start from the
    // bottom row. The final 0 lets it go on after a read error.
    if (!TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0))
        throw std::runtime_error("TIFFReadRGBAImageOriented failed");
    TIFFClose(tiff);
    Bytes out;
    for (std::uint32_t pixel : raster) {
        out.push_back(std::uint8_t(TIFFGetB(pixel)));
        out.push_back(std::uint8_t(TIFFGetG(pixel)));
        out.push_back(std::uint8_t(TIFFGetR(pixel)));
    }
    return out;
}

Bytes expectedTiff(const TiffRecipe& recipe) {
    const std::size_t spp = std::size_t(recipe.samplesPerPixel);
    const std::uint32_t maxValue = (1u << recipe.bits) - 1;
    // YCbCr counts as RGB because its recipes carry RGB samples that libjpeg converts while
    // compressing.
    const bool rgb = recipe.photometric == 2 || recipe.photometric == PHOTOMETRIC_YCBCR;
    const std::size_t colours = rgb ? 3 : 1;
    const bool alpha = recipe.extraSample == 1 || recipe.extraSample == 2;
    bool eightBitMap = true;
    // A single value above 255 marks the map as 16-bit; otherwise its entries are taken as bytes,
    // unscaled.
    for (std::uint16_t v : recipe.colourMap) eightBitMap = eightBitMap && v <= 255;
    Bytes out;
    for (std::size_t p = 0; p < std::size_t(recipe.width) * recipe.height; ++p) {
        const std::uint16_t* s = &recipe.samples[p * spp];
        std::uint8_t bgr[3];
        if (recipe.photometric == 3) {
            const std::size_t n = recipe.colourMap.size() / 3;
            for (std::size_t c = 0; c < 3; ++c) {
                const std::uint16_t v = recipe.colourMap[c * n + s[0]];
                bgr[2 - c] = eightBitMap ? std::uint8_t(v) : narrow16(v);
            }
        } else {
            for (std::size_t c = 0; c < 3; ++c) {
                std::uint32_t v = s[rgb ? c : 0];
                // White-is-zero samples are inverted at full depth before anything else, so an
                // eight-bit 0 becomes 255.
                if (recipe.photometric == 0) v = maxValue - v;
                std::uint8_t result = scaleToByte(v, recipe.bits);
                if (alpha) {
                    const std::uint32_t a = s[colours];
                    // The colour is already multiplied by its alpha, so only the white share is
                    // added. Eight-bit 50 at alpha 100 gives 50 + 255 - 100 = 205; the limit
                    // catches colours above their alpha.
                    if (recipe.extraSample == 1) {
                        const std::uint32_t sum =
                            std::min<std::uint32_t>(v + maxValue - a, maxValue);
                        result = scaleToByte(sum, recipe.bits);
                    } else {
                        result = recipe.bits == 16 ? overWhite16(v, a) : overWhite8(v, a);
                    }
                }
                bgr[2 - c] = result;
            }
        }
        out.insert(out.end(), bgr, bgr + 3);
    }
    return out;
}

// --- PNM ---------------------------------------------------------------------------------

Bytes buildPnm(bool grey, int width, int height, int maxval,
               const std::vector<std::uint16_t>& samples) {
    const std::string header = std::string(grey ? "P5" : "P6") +
                               "\n# written by the format tests\n" + std::to_string(width) + " " +
                               std::to_string(height) + "\n" + std::to_string(maxval) + "\n";
    Bytes out(header.begin(), header.end());
    for (std::uint16_t v : samples) {
        // Above 255 a sample takes two bytes, high byte first: with maxval 1000 the value 300 is
        // written as 1, 44.
        if (maxval > 255) out.push_back(std::uint8_t(v >> 8));
        out.push_back(std::uint8_t(v));
    }
    return out;
}

}  // namespace greylab::formats::test
