/*
 * Builds small JPEG XL, AVIF, WebP and GIF files in memory and returns each as a byte vector.
 * Pixels for JPEG XL, AVIF and WebP are computed here and go through libjxl, libheif and libwebp,
 * while the GIF, the grid AVIF and the AVIF sequence are put together byte by byte. avifGrid
 * starts from a finished AVIF: tileOf pulls out its properties and coded data, and new boxes are
 * wrapped round them. Library errors that are checked end in fail, which throws
 * std::runtime_error. No state is kept between calls.
 */
#include "HeldFixtures.h"

#include <jxl/encode.h>
#include <lcms2.h>
#include <libheif/heif.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

namespace greylab::formats::test {
namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("fixture writing failed: " + what);
}

// The two arguments must be different vectors, since inserting a vector's own range into itself is
// undefined.
void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

Bytes operator+(Bytes a, const Bytes& b) {
    append(a, b);
    return a;
}

Bytes bigEndian32(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

// The size field counts its own 8 header bytes as well as the payload: 20 bytes of brands give a
// size of 28. `type` must point at four characters or more, as exactly four are copied and no
// terminator is looked for.
Bytes box(const char* type, const Bytes& payload) {
    Bytes out = bigEndian32(std::uint32_t(8 + payload.size()));
    out.insert(out.end(), type, type + 4);
    append(out, payload);
    return out;
}

// --- JPEG XL -----------------------------------------------------------------------------

// Little CMS lookup tables between CMYK and Lab: ink darkens, black most of all. Enough for
// a profile libjxl stores as CMYK; no colour is converted with it.
int cmykToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
    // The three inks are averaged to 0..1 and black scales what lightness they leave. Full cyan
    // alone gives L = 100 * (1 - 1/3), about 66.7; full black gives 0 whatever the inks.
    const double ink = (in[0] + in[1] + in[2]) / (3.0 * 65535.0);
    const double black = in[3] / 65535.0;
    const cmsCIELab lab{100.0 * (1.0 - black) * (1.0 - ink), 0.0, 0.0};
    cmsFloat2LabEncoded(out, &lab);
    return 1;
}

// Uses lightness alone and answers in black only: L = 100 gives no ink, L = 0 gives 65535, and a
// and b are ignored.
int labToCmyk(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
    cmsCIELab lab;
    cmsLabEncoded2Float(&lab, in);
    out[0] = out[1] = out[2] = 0;
    out[3] = cmsUInt16Number((1.0 - lab.L / 100.0) * 65535.0);
    return 1;
}

// Fills one profile tag with a table that has two grid points per input, so the sampler sees only
// the corners: 2^4 = 16 nodes from CMYK, 2^3 = 8 from Lab. Inserting the stage hands it to the
// pipeline, and cmsWriteTag keeps its own copy, which is why freeing the pipeline at the end is
// enough.
void writeLut(cmsHPROFILE profile, cmsTagSignature tag, int inputs, int outputs,
              cmsSAMPLER16 sampler) {
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, cmsUInt32Number(inputs), cmsUInt32Number(outputs));
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 2, cmsUInt32Number(inputs),
                                             cmsUInt32Number(outputs), nullptr);
    if (lut == nullptr || table == nullptr ||
        !cmsStageSampleCLut16bit(table, sampler, nullptr, 0) ||
        !cmsPipelineInsertStage(lut, cmsAT_BEGIN, table) || !cmsWriteTag(profile, tag, lut))
        fail("CMYK profile table");
    cmsPipelineFree(lut);
}

// A printer profile (version 2, CMYK to Lab and back).
Bytes cmykProfile() {
    // A placeholder starts without tags, so the version, class and both colour spaces are set here
    // before any table is written.
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    if (profile == nullptr) fail("CMYK profile");
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    writeLut(profile, cmsSigAToB0Tag, 4, 3, cmykToLab);
    writeLut(profile, cmsSigBToA0Tag, 3, 4, labToCmyk);
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", "greylab test CMYK");
    if (!cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ()) ||
        !cmsWriteTag(profile, cmsSigProfileDescriptionTag, text) ||
        !cmsWriteTag(profile, cmsSigCopyrightTag, text))
        fail("CMYK profile tags");
    cmsMLUfree(text);
    cmsUInt32Number size = 0;
    Bytes bytes;
    // The first call, with no buffer, only reports the size needed; the second fills the buffer.
    // If the first fails, `bytes` stays empty, which is what the check after closing the profile
    // catches.
    if (cmsSaveProfileToMem(profile, nullptr, &size)) {
        bytes.resize(size);
        cmsSaveProfileToMem(profile, bytes.data(), &size);
    }
    cmsCloseProfile(profile);
    if (bytes.empty()) fail("CMYK profile saving");
    return bytes;
}

JxlExtraChannelType jxlType(JxlExtra extra) {
    switch (extra) {
        case JxlExtra::Alpha:
            return JXL_CHANNEL_ALPHA;
        case JxlExtra::Black:
            return JXL_CHANNEL_BLACK;
        case JxlExtra::Spot:
            return JXL_CHANNEL_SPOT_COLOR;
        case JxlExtra::Depth:
            return JXL_CHANNEL_DEPTH;
        case JxlExtra::Thermal:
            return JXL_CHANNEL_THERMAL;
        case JxlExtra::Optional:
            return JXL_CHANNEL_OPTIONAL;
    }
    // Reached only by a value outside the enumerators; it keeps every path returning something.
    return JXL_CHANNEL_OPTIONAL;
}

// Gives one byte a pixel, row by row, the layout addLayer announces with its one-channel format.
// The half is an integer division: at width 5, columns 0 and 1 are full and 2 to 4 are empty.
// Ramps wrap at 256, so x = 40, y = 0 gives 280 - 256 = 24.
Bytes extraSamples(const JxlRecipe& recipe, JxlExtra extra) {
    Bytes samples;
    for (int y = 0; y < recipe.height; ++y)
        for (int x = 0; x < recipe.width; ++x) {
            if (extra == JxlExtra::Alpha)
                samples.push_back(255);
            else if (extra == JxlExtra::Black || extra == JxlExtra::Spot)
                samples.push_back(x < recipe.width / 2 ? 255 : 0);
            else
                samples.push_back(std::uint8_t(x * 7 + y));
        }
    return samples;
}

// Must run before any frame is added. Inside it the order matters too: the basic info announces
// how many extra channels there are, then each is described by its index, then the colour profile
// is set.
void setHeader(JxlEncoder* encoder, const JxlRecipe& recipe) {
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = std::uint32_t(recipe.width);
    info.ysize = std::uint32_t(recipe.height);
    info.bits_per_sample = 8;
    // Stays 3 for a CMYK profile as well: JPEG XL carries cyan, magenta and yellow as the colour
    // channels and black as an extra channel, which the recipe must list itself.
    info.num_color_channels = 3;
    info.num_extra_channels = std::uint32_t(recipe.extras.size());
    // The header states alpha depth separately from the extra channel list, so it has to agree
    // with the 8 bits given to the alpha channel further down.
    for (JxlExtra extra : recipe.extras)
        if (extra == JxlExtra::Alpha) info.alpha_bits = 8;
    // Lossless coding needs the samples kept in the profile's own space rather than converted to
    // the codec's internal one.
    info.uses_original_profile = JXL_TRUE;
    if (JxlEncoderSetBasicInfo(encoder, &info) != JXL_ENC_SUCCESS) fail("JPEG XL header");
    for (std::size_t i = 0; i < recipe.extras.size(); ++i) {
        JxlExtraChannelInfo channel;
        JxlEncoderInitExtraChannelInfo(jxlType(recipe.extras[i]), &channel);
        channel.bits_per_sample = 8;
        if (recipe.extras[i] == JxlExtra::Spot) {
            channel.spot_color[0] = 1.0f;  // pure red, fully solid
            channel.spot_color[3] = 1.0f;
        }
        if (JxlEncoderSetExtraChannelInfo(encoder, i, &channel) != JXL_ENC_SUCCESS)
            fail("JPEG XL extra channel");
    }
    if (recipe.cmykProfile) {
        const Bytes icc = cmykProfile();
        if (JxlEncoderSetICCProfile(encoder, icc.data(), icc.size()) != JXL_ENC_SUCCESS)
            fail("JPEG XL CMYK profile");
    } else {
        JxlColorEncoding colour;
        JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
        if (JxlEncoderSetColorEncoding(encoder, &colour) != JXL_ENC_SUCCESS) fail("JPEG XL colour");
    }
}

// Adds one frame and then its extra channels, in the order in which setHeader described them.
// Layers after the first hold colour 0 and are blended by adding, so the sum stays at kGreyLevel:
// 200 + 0 + 0 = 200 for three layers. A single-layer recipe leaves the frame header at its
// defaults.
void addLayer(JxlEncoderFrameSettings* settings, const JxlRecipe& recipe, int layer) {
    if (recipe.layers > 1) {
        JxlFrameHeader frame;
        JxlEncoderInitFrameHeader(&frame);
        frame.layer_info.blend_info.blendmode = layer == 0 ? JXL_BLEND_REPLACE : JXL_BLEND_ADD;
        if (JxlEncoderSetFrameHeader(settings, &frame) != JXL_ENC_SUCCESS) fail("JPEG XL layer");
    }
    const std::size_t pixels = std::size_t(recipe.width) * std::size_t(recipe.height);
    const Bytes colour(3 * pixels, layer == 0 ? kGreyLevel : 0);
    const JxlPixelFormat three{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    if (JxlEncoderAddImageFrame(settings, &three, colour.data(), colour.size()) != JXL_ENC_SUCCESS)
        fail("JPEG XL frame");
    const JxlPixelFormat one{1, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    // The colour frame has to be added first, because these buffers fill in the extra channels of
    // the frame added last.
    for (std::size_t i = 0; i < recipe.extras.size(); ++i) {
        const Bytes samples = extraSamples(recipe, recipe.extras[i]);
        if (JxlEncoderSetExtraChannelBuffer(settings, &one, samples.data(), samples.size(),
                                            std::uint32_t(i)) != JXL_ENC_SUCCESS)
            fail("JPEG XL extra channel samples");
    }
}

// --- GIF ---------------------------------------------------------------------------------

// LZW codes packed from the lowest bit up, in sub-blocks of at most 255 bytes.
class CodePacker {
  public:
    // Fewer than 8 bits wait in `bits_` between calls, so a code of up to 12 bits fits easily.
    // Each new code goes above the waiting bits and full bytes leave from the bottom. With 9-bit
    // codes, 256 gives byte 0x00 and leaves a 1 waiting; a following 0 gives byte 0x01 and leaves
    // two zero bits.
    void put(std::uint32_t code, int width) {
        bits_ |= std::uint64_t(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            bytes_.push_back(std::uint8_t(bits_));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    // Call once, after the last put: it flushes the unfinished byte, padded with zero bits,
    // without resetting the count. Each block is led by its length and a zero length ends the
    // list, so 600 bytes become blocks of 255, 255 and 90, then 0.
    Bytes subBlocks() {
        if (count_ > 0) bytes_.push_back(std::uint8_t(bits_));
        Bytes out;
        for (std::size_t at = 0; at < bytes_.size(); at += 255) {
            const std::size_t size = std::min<std::size_t>(255, bytes_.size() - at);
            out.push_back(std::uint8_t(size));
            out.insert(out.end(), bytes_.begin() + std::ptrdiff_t(at),
                       bytes_.begin() + std::ptrdiff_t(at + size));
        }
        out.push_back(0);
        return out;
    }

  private:
    std::uint64_t bits_ = 0;
    int count_ = 0;
    Bytes bytes_;
};

Bytes littleEndian16(int v) { return {std::uint8_t(v), std::uint8_t(v >> 8)}; }

}  // namespace

// Sets the header, adds the layers in order, closes the input and drains the encoder into a
// growing buffer. The frame settings belong to the encoder and go with it.
Bytes buildJxl(const JxlRecipe& recipe) {
    JxlEncoder* encoder = JxlEncoderCreate(nullptr);
    if (encoder == nullptr) fail("JPEG XL encoder");
    setHeader(encoder, recipe);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    if (JxlEncoderSetFrameLossless(settings, JXL_TRUE) != JXL_ENC_SUCCESS) fail("JPEG XL lossless");
    for (int layer = 0; layer < recipe.layers; ++layer) addLayer(settings, recipe, layer);
    // Tells the encoder that no more frames follow, so it can mark the last one and finish the
    // stream.
    JxlEncoderCloseInput(encoder);
    Bytes file(4096);
    std::uint8_t* next = file.data();
    std::size_t left = file.size();
    JxlEncoderStatus status = JXL_ENC_NEED_MORE_OUTPUT;
    // The encoder moves `next` forward and lowers `left` as it writes. Growing the vector may move
    // its storage, so the bytes used are measured first and `next` is rebuilt from them: with 4096
    // bytes full, the size becomes 8192 and `left` 4096.
    while ((status = JxlEncoderProcessOutput(encoder, &next, &left)) == JXL_ENC_NEED_MORE_OUTPUT) {
        const std::size_t used = std::size_t(next - file.data());
        file.resize(file.size() * 2);
        next = file.data() + used;
        left = file.size() - used;
    }
    JxlEncoderDestroy(encoder);
    if (status != JXL_ENC_SUCCESS) fail("JPEG XL output");
    // Cuts off the unused tail; `next` points just past the last byte written.
    file.resize(std::size_t(next - file.data()));
    return file;
}

namespace {

// Write callback for heif_context_write; the last argument is the user pointer, here the address
// of buildAvif's `file`. It may be called more than once, as it only adds at the end.
heif_error appendTo(heif_context*, const void* data, std::size_t size, void* bytes) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    static_cast<Bytes*>(bytes)->insert(static_cast<Bytes*>(bytes)->end(), p, p + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

void check(const heif_error& error, const char* what) {
    if (error.code != heif_error_Ok) fail(std::string(what) + ": " + error.message);
}

}  // namespace

// Fills separate R, G, B and optional alpha planes, encodes them as AV1 and collects the file
// through appendTo. `bits` sets both the sample range and the bytes per sample: one for 8, two
// otherwise.
Bytes buildAvif(int width, int height, int bits, bool alpha, bool flat) {
    heif_image* image = nullptr;
    check(heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_444, &image),
          "HEIF image");
    const heif_channel channels[] = {heif_channel_R, heif_channel_G, heif_channel_B,
                                     heif_channel_Alpha};
    const int maxval = (1 << bits) - 1;
    for (int c = 0; c < (alpha ? 4 : 3); ++c) {
        check(heif_image_add_plane(image, channels[c], width, height, bits), "HEIF plane");
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, channels[c], &stride);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int ramp = flat ? 100 : x * 5 + y * 3;
                // Scales the 8-bit ramp to the full range and wraps it below maxval; alpha is
                // maxval, opaque. A flat picture at 8 bits is 100, 140, 180 in R, G, B; at 10 bits
                // R is 100 * 1023 / 255 = 401.
                const int v = c == 3 ? maxval : (ramp + c * 40) * maxval / 255 % maxval;
                if (bits == 8) {
                    plane[y * stride + x] = std::uint8_t(v);
                } else {
                    // The stride counts bytes, not samples, so only x is doubled. The low byte
                    // comes first.
                    plane[y * stride + 2 * x] = std::uint8_t(v);
                    plane[y * stride + 2 * x + 1] = std::uint8_t(v >> 8);
                }
            }
    }
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    check(heif_context_get_encoder_for_format(context, heif_compression_AV1, &encoder),
          "AV1 encoder");
    // Debian's libaom takes 10 bits in 4:2:2 (it stops on 4:2:0 and 4:4:4 through libheif).
    check(heif_encoder_set_lossy_quality(encoder, 90), "AV1 quality");
    check(heif_encoder_set_parameter_string(encoder, "chroma", bits == 8 ? "444" : "422"),
          "AV1 chroma");
    check(heif_context_encode_image(context, image, encoder, nullptr, nullptr), "AV1 encoding");
    Bytes file;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = appendTo;
    check(heif_context_write(context, &writer, &file), "HEIF writing");
    heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(context);
    return file;
}

namespace {

// Reads `size` bytes, 0 to 4, as one number; size 0 gives 0. Using at() makes a read past the end
// throw instead of returning stray bytes.
std::uint32_t bigEndianAt(const Bytes& bytes, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) v = v << 8 | bytes.at(at + std::size_t(i));
    return v;
}

// The payload of each box of `type` in bytes [from, to), as offsets into `bytes`.
std::vector<std::pair<std::size_t, std::size_t>> boxesOf(const Bytes& bytes, std::size_t from,
                                                         std::size_t to, const char* type) {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    // Walks sibling boxes by their size fields without entering them. A size below 8 is refused,
    // as it could not cover the header and a 0 would never move the loop on. A remainder shorter
    // than a header is ignored.
    while (from + 8 <= to) {
        const std::size_t size = bigEndianAt(bytes, from, 4);
        if (size < 8 || from + size > to) fail("AVIF tile boxes");
        if (std::equal(type, type + 4, bytes.begin() + std::ptrdiff_t(from + 4)))
            found.emplace_back(from + 8, from + size);
        from += size;
    }
    return found;
}

// Both a missing box and a repeated one throw, so a source file with two av1C boxes, for example,
// is refused rather than half understood.
std::pair<std::size_t, std::size_t> onlyBoxOf(const Bytes& bytes, std::size_t from, std::size_t to,
                                              const char* type) {
    const auto found = boxesOf(bytes, from, to, type);
    if (found.size() != 1) fail(std::string("AVIF tile box ") + type);
    return found.front();
}

// Puts the version in the top byte and the flags in the lower 24 bits ahead of the payload:
// version 2 with flags 1 becomes 02 00 00 01.
Bytes fullBox(const char* type, int version, std::uint32_t flags, const Bytes& payload) {
    Bytes body = bigEndian32(std::uint32_t(version) << 24 | flags);
    append(body, payload);
    return box(type, body);
}

Bytes bigEndian16(std::uint32_t v) { return {std::uint8_t(v >> 8), std::uint8_t(v)}; }

// What a grid needs of a one-picture AVIF as libheif writes it: its AV1 configuration and
// pixel information boxes, its size and its coded data (one extent, after a base offset).
struct Tile {
    Bytes properties;  // av1C and pixi, whole boxes
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes coded;
};

// Descends meta, iprp, ipco for the properties, then reads iloc for the place of the coded bytes.
// It takes the first item in iloc as the picture.
Tile tileOf(const Bytes& file) {
    Tile tile;
    const auto meta = onlyBoxOf(file, 0, file.size(), "meta");
    // meta is a full box, so its children start after 4 bytes of version and flags; iprp and ipco
    // are plain and need no such step.
    const std::size_t children = meta.first + 4;
    const auto iprp = onlyBoxOf(file, children, meta.second, "iprp");
    const auto ipco = onlyBoxOf(file, iprp.first, iprp.second, "ipco");
    // The order here fixes the property numbers avifGrid uses: av1C becomes 3 and pixi 4. Stepping
    // back 8 bytes takes each box's header along, so it can be pasted as it stands.
    for (const char* type : {"av1C", "pixi"}) {
        const auto property = onlyBoxOf(file, ipco.first, ipco.second, type);
        tile.properties.insert(tile.properties.end(),
                               file.begin() + std::ptrdiff_t(property.first - 8),
                               file.begin() + std::ptrdiff_t(property.second));
    }
    const auto ispe = onlyBoxOf(file, ipco.first, ipco.second, "ispe");
    tile.width = bigEndianAt(file, ispe.first + 4, 4);
    tile.height = bigEndianAt(file, ispe.first + 8, 4);
    // iloc version 0: sizes, one item, its data reference, base offset, one extent.
    const auto iloc = onlyBoxOf(file, children, meta.second, "iloc");
    std::size_t at = iloc.first + 4;
    // Field widths are stored as half bytes: 0x44 means 4-byte offsets and 4-byte lengths. The
    // upper half of the next byte is the width of the base offset, which may be 0.
    const int offsetSize = file.at(at) >> 4;
    const int lengthSize = file.at(at) & 15;
    const int baseSize = file.at(at + 1) >> 4;
    at += 2 + 2 + 2 + 2;  // sizes, item count, item, data reference
    const std::size_t base = baseSize == 0 ? 0 : bigEndianAt(file, at, baseSize);
    at += std::size_t(baseSize) + 2;  // the extent count
    const std::size_t offset = base + bigEndianAt(file, at, offsetSize);
    const std::size_t length = bigEndianAt(file, at + std::size_t(offsetSize), lengthSize);
    // Checked before the copy, because iterators past the end of the file would not be caught.
    if (offset + length > file.size()) fail("AVIF tile data");
    tile.coded.assign(file.begin() + std::ptrdiff_t(offset),
                      file.begin() + std::ptrdiff_t(offset + length));
    return tile;
}

}  // namespace

// Writes ftyp, then meta with all descriptions, then mdat. Rows and columns must each be 1 to 256,
// as they are stored less one in a byte, and item numbers up to 1 + tiles must fit 16 bits. Three
// columns and two rows of 64 x 64 tiles give 192 x 128 by default.
Bytes avifGrid(const Bytes& tileFile, int columns, int rows, std::uint32_t outputWidth,
               std::uint32_t outputHeight) {
    const Tile tile = tileOf(tileFile);
    if (outputWidth == 0) outputWidth = tile.width * std::uint32_t(columns);
    if (outputHeight == 0) outputHeight = tile.height * std::uint32_t(rows);
    const auto tiles = std::uint32_t(columns * rows);
    Bytes grid = {0, 1, std::uint8_t(rows - 1), std::uint8_t(columns - 1)};  // 32-bit sizes
    append(grid, bigEndian32(outputWidth));
    append(grid, bigEndian32(outputHeight));

    // Major brand, four zero bytes of minor version, then the compatible brands. Four bytes are
    // copied by count, so the zeros inside the literal do not cut it short.
    Bytes ftypBrands;
    for (const char* brand : {"avif", "\0\0\0\0", "avif", "mif1", "miaf"})
        ftypBrands.insert(ftypBrands.end(), brand, brand + 4);
    const Bytes ftyp = box("ftyp", ftypBrands);
    Bytes hdlr(4, 0);
    append(hdlr, {'p', 'i', 'c', 't'});
    // Twelve reserved bytes and the terminator of an empty handler name.
    append(hdlr, Bytes(13, 0));
    // Item 1 is the grid, items 2 on its tiles (hidden).
    Bytes entries = fullBox("infe", 2, 0, {0, 1, 0, 0, 'g', 'r', 'i', 'd', 0});
    Bytes references = {0, 1};
    append(references, bigEndian16(tiles));
    Bytes associations = bigEndian32(1 + tiles);
    append(associations, {0, 1, 1, 1});  // the grid: its size
    // One pass fills three tables that must agree on the item numbers: the item entries, the
    // grid's references, whose order places tiles row by row, and the property associations. Flag
    // 1 in infe is what hides a tile.
    for (std::uint32_t id = 2; id < 2 + tiles; ++id) {
        Bytes entry = bigEndian16(id);
        append(entry, {0, 0, 'a', 'v', '0', '1', 0});
        append(entries, fullBox("infe", 2, 1, entry));
        append(references, bigEndian16(id));
        append(associations, bigEndian16(id));
        // Three associations follow, each a 1-based index into ipco with the top bit marking it
        // essential.
        append(associations, {3, 2, 0x80 | 3, 4});  // tile size, av1C (essential), pixi
    }
    Bytes itemInfo = bigEndian16(1 + tiles);
    append(itemInfo, entries);
    Bytes sizes = bigEndian32(outputWidth);
    append(sizes, bigEndian32(outputHeight));
    Bytes tileSize = bigEndian32(tile.width);
    append(tileSize, bigEndian32(tile.height));
    // Position in ipco is a property's number: grid size 1, tile size 2, then av1C 3 and pixi 4
    // from tileOf. Changing this order means changing the associations above.
    Bytes properties = fullBox("ispe", 0, 0, sizes);
    append(properties, fullBox("ispe", 0, 0, tileSize));
    append(properties, tile.properties);
    const Bytes iprp = box("iprp", box("ipco", properties) + fullBox("ipma", 0, 0, associations));

    // The data: the grid's description, then the one tile's coded picture every tile points at.
    const auto locations = [&](std::uint32_t gridAt, std::uint32_t codedAt) {
        Bytes payload = {0x44, 0x00};  // 4-byte offsets and lengths, no base offset
        append(payload, bigEndian16(1 + tiles));
        for (std::uint32_t id = 1; id < 2 + tiles; ++id) {
            append(payload, bigEndian16(id));
            append(payload, {0, 0, 0, 1});  // data reference, one extent
            append(payload, bigEndian32(id == 1 ? gridAt : codedAt));
            append(payload, bigEndian32(std::uint32_t(id == 1 ? grid.size() : tile.coded.size())));
        }
        return fullBox("iloc", 0, 0, payload);
    };
    const auto metaWith = [&](const Bytes& iloc) {
        return fullBox("meta", 0, 0,
                       fullBox("hdlr", 0, 0, hdlr) + fullBox("pitm", 0, 0, {0, 1}) + iloc +
                           fullBox("iinf", 0, 0, itemInfo) +
                           fullBox("iref", 0, 0, box("dimg", references)) + iprp);
    };
    // Offsets in iloc count from the start of the file, yet depend on the length of the meta box
    // that holds them. A trial meta with zero offsets gives that length, which stays the same with
    // the real ones since each field has a fixed width. The 8 is the mdat header.
    const auto gridAt = std::uint32_t(ftyp.size() + metaWith(locations(0, 0)).size() + 8);
    const auto codedAt = gridAt + std::uint32_t(grid.size());
    return ftyp + metaWith(locations(gridAt, codedAt)) + box("mdat", grid + tile.coded);
}

// Interleaves the channels itself, wrapping the ramp at 256, and encodes at quality 80 when lossy.
// libwebp returns size 0 on failure; otherwise it allocates the output, which is copied before
// WebPFree releases it.
Bytes buildWebp(int width, int height, bool lossless, bool alpha) {
    const int channels = alpha ? 4 : 3;
    Bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                pixels.push_back(c == 3 ? 255 : std::uint8_t(x * 5 + y * 3 + c * 40));
    const int stride = width * channels;
    std::uint8_t* out = nullptr;
    std::size_t size = 0;
    if (lossless)
        size = alpha ? WebPEncodeLosslessRGBA(pixels.data(), width, height, stride, &out)
                     : WebPEncodeLosslessRGB(pixels.data(), width, height, stride, &out);
    else
        size = alpha ? WebPEncodeRGBA(pixels.data(), width, height, stride, 80, &out)
                     : WebPEncodeRGB(pixels.data(), width, height, stride, 80, &out);
    if (size == 0) fail("WebP");
    Bytes file(out, out + size);
    WebPFree(out);
    return file;
}

// `codeSize` must be at least 2: with 1, the count between clears would be 4 - 2 - 2 = 0 and the
// remainder below would divide by zero. Width and height are stored in 16 bits each.
Bytes gifWithCodeSize(int codeSize, int width, int height) {
    Bytes file = {'G', 'I', 'F', '8', '9', 'a'};
    append(file, littleEndian16(width));
    append(file, littleEndian16(height));
    // 0x80 announces a global table whose size field 0 means 2^(0+1) = 2 entries; background index
    // and aspect ratio follow, then the six colour bytes.
    append(file, {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // a table of two colours, black first
    file.push_back(',');
    append(file, littleEndian16(0));
    append(file, littleEndian16(0));
    append(file, littleEndian16(width));
    append(file, littleEndian16(height));
    file.push_back(0);
    file.push_back(std::uint8_t(codeSize));
    // The code width grows when the decoder's table reaches the next power of two: a clear
    // code comes before that, so that every code has the first width.
    const std::uint32_t clear = 1u << codeSize;
    const int codeWidth = std::min(codeSize + 1, 12);
    // After a clear the next free entry is clear + 2, and each code but the first adds one. With
    // codeSize 8 this is 512 - 256 - 2 = 254 codes, after which the next entry is 511, still one
    // short of 10-bit codes.
    const std::uint32_t codesBetweenClears = (1u << codeWidth) - clear - 2;
    CodePacker packer;
    std::uint32_t sinceClear = 0;
    for (long pixel = 0; pixel < long(width) * height; ++pixel) {
        // True at the first pixel as well, which gives the stream its opening clear code.
        if (sinceClear % codesBetweenClears == 0) {
            packer.put(clear, codeWidth);
            sinceClear = 0;
        }
        packer.put(0, codeWidth);
        ++sinceClear;
    }
    // The end code is the one right after the clear code.
    packer.put(clear + 1, codeWidth);
    append(file, packer.subBlocks());
    file.push_back(';');
    return file;
}

// The movie header is a plain box of 100 zero bytes, since its version and flags are zero and part
// of those bytes. In all, 32 bytes of ftyp and 116 of moov.
Bytes avifSequenceWithoutStill() {
    Bytes ftyp;
    for (const char* brand : {"avis", "\0\0\0\0", "avis", "msf1", "miaf", "MA1B"})
        ftyp.insert(ftyp.end(), brand, brand + 4);
    Bytes file = box("ftyp", ftyp);
    append(file, box("moov", box("mvhd", Bytes(100, 0))));
    return file;
}

}  // namespace greylab::formats::test
