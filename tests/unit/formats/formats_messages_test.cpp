// What a damaged or unsupported file of each format is told: one line in the tool's own
// words, naming the format and the kind of fault (truncated, not a valid file, a feature
// named as not supported, too large), never a library's internal text. The same message
// from the whole-picture decoder and from each row reader that takes the format.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FormatFixtures.h"
#include "HeldFixtures.h"
#include "formats/PictureDecoder.h"
#include "formats/PictureFormatError.h"
#include "formats/PictureRowReader.h"

namespace greylab::formats {
namespace {

using test::bigEndian32;
using test::Bytes;
using test::bytesOf;
using test::deflated;

// The tail of the size-limit messages. The limit is 2^28 pixels: 16000 x 16000 is 256000000 and
// stays below it, so such a header gets as far as the missing data, while 65000 x 65000 and 70000
// x 70000 exceed it.
const std::string kTooLarge = " pixels is larger than the limit of 268435456 pixels";

// Joins two byte strings. The left side is taken by value, so in a chain such as a + b + c the
// result of the first sum is the one extended by the second, and the named fixtures are left as
// they were.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first `length` bytes of the file. The length must not exceed the file's size, since the end
// iterator is computed without a check.
Bytes cut(const Bytes& file, std::size_t length) {
    return Bytes(file.begin(), file.begin() + std::ptrdiff_t(length));
}

// The offset of the first match. A pattern that does not occur is recorded as a failure of the
// running test, and the file's size is returned. EXPECT is used because gtest's ASSERT macros need
// a function returning void.
std::size_t find(const Bytes& file, const Bytes& what) {
    const auto at = std::search(file.begin(), file.end(), what.begin(), what.end());
    EXPECT_NE(at, file.end());
    return std::size_t(at - file.begin());
}

// Runs the action and turns its outcome into text that can be compared. Only PictureFormatError is
// caught: an exception of another type, such as std::bad_alloc, passes through and gtest reports
// it as a failure, so it cannot be mistaken for a message.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PictureFormatError& e) {
        // Copied into the returned string, because the text of what() may not outlive the
        // exception.
        return e.what();
    }
    // A file that decodes without complaint yields this text, which no expected message equals, so
    // the comparison fails and shows what happened.
    return "no error";
}

// --- PNG ---------------------------------------------------------------------------------

Bytes pngHeader(std::uint32_t width, std::uint32_t height, int depth, int colourType) {
    // The 13 data bytes of an IHDR chunk. The three zeros are the compression method, the filter
    // method and no interlacing. Nothing is checked here, so a width of 0 or a depth of 3 can be
    // written on purpose.
    return bigEndian32(width) + bigEndian32(height) +
           Bytes{std::uint8_t(depth), std::uint8_t(colourType), 0, 0, 0};
}

// The eight bytes that open a PNG. With them in place the hand-built files are recognised as PNG,
// and their faults are reported under that name.
const Bytes kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A PNG of the given chunks after its signature and header.
Bytes pngOf(const Bytes& header, const Bytes& chunks) {
    // pngChunk frames the header with its length and checksum, so a header with bad values fails
    // for those values and not for its checksum. The chunks are inserted as given, in the order
    // given.
    return kPngSignature + test::pngChunk("IHDR", header) + chunks + test::pngChunk("IEND", {});
}

// A sound 9 x 6 PNG from which damaged ones are made. Colour type 2 is RGB and 3 is palette, the
// two used here.
Bytes smallPng(int colourType = 2) {
    test::PngRecipe recipe;
    recipe.width = 9;
    recipe.height = 6;
    recipe.colourType = colourType;
    // For a palette picture the samples are indices, so the ramp is held to 3, the last of the
    // four palette entries below; the other types use the full 8-bit range.
    recipe.samples = test::sampleRamp(9 * 6 * std::size_t(test::channelsOf(colourType)),
                                      colourType == 3 ? 3 : 255, 1);
    // Four entries make a PLTE chunk of 12 data bytes, a size that cases() relies on when it cuts
    // the chunk out.
    if (colourType == 3) recipe.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    return test::buildPng(recipe);
}

// The 57 bytes of libpng's public crash reproducer: a 1 x 1 picture whose text chunk
// declares nearly 2^30 bytes.
Bytes pngWithHugeText() {
    // Assembled by hand, since pngChunk would write the true length. The declared length,
    // 0x3FFFFFFF, is 2^30 - 1, and just a few bytes follow it, so the expected fault is truncation
    // and not a failed allocation.
    Bytes chunk = bigEndian32(0x3FFFFFFF) + bytesOf("zTXtky{") + Bytes{0xF1, 0, 0, 0};
    return kPngSignature + test::pngChunk("IHDR", pngHeader(1, 1, 1, 3)) + chunk +
           test::pngChunk("IEND", {});
}

// --- JPEG --------------------------------------------------------------------------------

Bytes smallJpeg(int components = 3, int width = 24, int height = 16) {
    // A sound JPEG from which damaged ones are made. The default of 24 x 16 shows up in an
    // expected message: the case with its height set to 0 reports 24 x 0 pixels.
    test::JpegRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.components = components;
    const auto samples =
        test::sampleRamp(std::size_t(width * height * components), 255, std::uint32_t(width));
    recipe.samples.assign(samples.begin(), samples.end());
    return test::buildJpeg(recipe);
}

// The file with the start-of-frame marker replaced by `marker`, and its precision, height
// and width set when given.
Bytes withFrame(Bytes file, std::uint8_t marker, int precision = -1, int height = -1,
                int width = -1) {
    // Looks for the baseline start-of-frame marker, so the file must be a baseline JPEG. From
    // there the segment holds the marker (2 bytes), its length (2), the precision at +4, the
    // height at +5 and the width at +7, the last two with the high byte first.
    const std::size_t at = find(file, {0xFF, 0xC0});
    // Changing this byte alone changes the coding process the file declares: 0xC3 is lossless,
    // 0xC5 differential (hierarchical) and 0xC1 extended sequential, which permits 12-bit samples.
    // Passing 0xC0 keeps the frame as it is.
    file[at + 1] = marker;
    if (precision >= 0) file[at + 4] = std::uint8_t(precision);
    // Minus one means leave alone, while 0 is a real value, used for the picture without rows. A
    // height of 16000, 0x3E80, is stored as 0x3E and then 0x80.
    if (height >= 0) {
        file[at + 5] = std::uint8_t(height >> 8);
        file[at + 6] = std::uint8_t(height);
    }
    if (width >= 0) {
        file[at + 7] = std::uint8_t(width >> 8);
        file[at + 8] = std::uint8_t(width);
    }
    return file;
}

Bytes jpegWithBadHuffmanTable() {
    Bytes file = smallJpeg();
    // The first Huffman table segment: marker (2 bytes), length (2), one byte of class and number,
    // then at +5 the 16 counts of codes for each code length.
    const std::size_t table = find(file, {0xFF, 0xC4});
    // Sixteen counts of 255 add up to 4080 codes, far beyond the 256 a table can have. The file
    // keeps its length, so the expected message speaks of an invalid file and not of a truncated
    // one.
    std::fill_n(file.begin() + std::ptrdiff_t(table + 5), 16, 0xFF);  // the code counts
    return file;
}

// The scan's data cut short and the file ended there, as a broken copy leaves it.
Bytes jpegWithShortScan() {
    // A larger picture than the default, so that a quarter of its scan still holds picture data.
    const Bytes whole = smallJpeg(3, 128, 128);
    const std::size_t scan = find(whole, {0xFF, 0xDA});
    // Keeps everything before the scan and a quarter of the bytes from its marker on, then adds an
    // end-of-image marker. The file therefore closes properly, and the shortage shows only while
    // the rows are being decoded.
    return cut(whole, scan + (whole.size() - scan) / 4) + Bytes{0xFF, 0xD9};
}

// --- TIFF --------------------------------------------------------------------------------

test::TiffRecipe tiffRecipe(int photometric = PHOTOMETRIC_RGB, int samplesPerPixel = 3) {
    // The base the TIFF fixtures vary: 20 x 18, which in RGB is 1080 samples, 60 to a row. The
    // sample count follows samplesPerPixel, so a four-channel or grey recipe stays consistent.
    test::TiffRecipe recipe;
    recipe.width = 20;
    recipe.height = 18;
    recipe.photometric = photometric;
    recipe.samplesPerPixel = samplesPerPixel;
    recipe.samples = test::sampleRamp(20 * 18 * std::size_t(samplesPerPixel), 255, 4);
    return recipe;
}

Bytes smallTiff(int photometric = PHOTOMETRIC_RGB, int samplesPerPixel = 3) {
    // The base recipe built unchanged. Faults are then patched into the finished bytes with
    // withTag, because a file built whole from a recipe would not contradict itself.
    return test::buildTiff(tiffRecipe(photometric, samplesPerPixel));
}

// Reads four bytes, least significant first: 08 00 00 00 gives 8. All four must lie inside the
// file.
std::uint32_t little32(const Bytes& file, std::size_t at) {
    return std::uint32_t(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
}

// The first directory's entry for `tag` in a little-endian file (what libtiff writes here).
std::size_t tiffEntry(const Bytes& file, unsigned tag) {
    // Bytes 4 to 7 of a TIFF hold the offset of its first directory, which begins with a two-byte
    // count of entries.
    const std::size_t directory = little32(file, 4);
    const std::size_t entries = std::size_t(file[directory] | file[directory + 1] << 8);
    for (std::size_t e = 0; e < entries; ++e) {
        // Entries are 12 bytes each after the two-byte count, so the third (e = 2) starts at
        // directory + 26. Inside an entry the tag is at +0, the type at +2, the count at +4 and
        // the value, or the offset of the values, at +8.
        const std::size_t at = directory + 2 + e * 12;
        if (unsigned(file[at] | file[at + 1] << 8) == tag) return at;
    }
    // A missing tag fails the test but does not stop it; the 0 returned below is just a value to
    // go on with.
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}

// Sets a one-value SHORT or LONG entry, LONG when the value needs it.
Bytes withTag(Bytes file, unsigned tag, std::uint32_t value) {
    // The entry must hold one value: with more than fit in four bytes, the field at +8 is an
    // offset instead. This is why the 12-bit case patches a grey file, as an RGB one has three
    // BitsPerSample values.
    const std::size_t at = tiffEntry(file, tag);
    // The type is a two-byte number whose high byte is already 0, so its low byte is enough.
    // Without this change 70000 would be read as a SHORT and lose its upper half.
    if (value > 0xFFFF) file[at + 2] = TIFF_LONG;
    // Four bytes are written for a SHORT too: in little-endian order its value lands in the first
    // two and the rest become zero. 70000, 0x11170, is stored as 70 11 01 00.
    for (int i = 0; i < 4; ++i) file[at + 8 + std::size_t(i)] = std::uint8_t(value >> (8 * i));
    return file;
}

// Rewrites the header's offset of the first directory and nothing else. 0xFFF0 lies past the end
// and is expected to count as truncation; 0xF0 lies among the strips, where picture data read as a
// directory counts as damage.
Bytes tiffWithDirectoryAt(std::uint32_t offset) {
    Bytes file = smallTiff();
    for (int i = 0; i < 4; ++i) file[4 + std::size_t(i)] = std::uint8_t(offset >> (8 * i));
    return file;
}

// One PackBits strip (at most 64 bytes from one) whose byte count says `bytes`.
Bytes packBitsTiffWithStripBytes(std::uint32_t bytes) {
    // The picture needs 1080 samples from its one strip. Two PackBits bytes yield at most 128, so
    // the 10 bytes claimed in cases() could give 640 at best, and the decoder can tell from the
    // sizes alone that data is missing.
    test::TiffRecipe recipe = tiffRecipe();
    recipe.compression = COMPRESSION_PACKBITS;
    recipe.rowsPerStrip = 18;  // one strip, whose byte count is one inline value
    return withTag(test::buildTiff(recipe), TIFFTAG_STRIPBYTECOUNTS, bytes);
}

// LZW strips of two rows, the first moved to start four bytes before the end.
Bytes tiffWithFirstStripAtTheEnd() {
    test::TiffRecipe recipe = tiffRecipe();
    recipe.compression = COMPRESSION_LZW;
    Bytes file = test::buildTiff(recipe);
    // With several strips the offsets do not fit in the entry, so its value field points to an
    // array of them. The array's first element belongs to the first strip.
    const std::size_t offsets = little32(file, tiffEntry(file, TIFFTAG_STRIPOFFSETS) + 8);
    // The strip's byte count is left alone, so a strip longer than four bytes now reaches past the
    // end of the file.
    const std::uint32_t at = std::uint32_t(file.size() - 4);
    for (int i = 0; i < 4; ++i) file[offsets + std::size_t(i)] = std::uint8_t(at >> (8 * i));
    return file;
}

Bytes tiffWithDamagedLzw() {
    test::TiffRecipe recipe = tiffRecipe();
    recipe.compression = COMPRESSION_LZW;
    // As many rows as the picture has, so there is one strip. Its offset then sits in the entry
    // itself, and the message can name strip 0.
    recipe.rowsPerStrip = 18;
    Bytes file = test::buildTiff(recipe);
    // Unlike in the function above, the value field here is the strip's own offset, not that of an
    // array.
    const std::size_t strip = little32(file, tiffEntry(file, TIFFTAG_STRIPOFFSETS) + 8);
    // All ones read as nine-bit codes give 511, an entry the LZW table does not have at the start
    // of a strip. The strip keeps its place and size, so this is damage and not truncation.
    std::fill_n(file.begin() + std::ptrdiff_t(strip), 12, 0xFF);
    return file;
}

// --- The table ---------------------------------------------------------------------------

// --- WebP, GIF ---------------------------------------------------------------------------

Bytes littleEndian32(std::uint32_t v) {
    // The byte order of RIFF sizes, least significant first: 400 becomes 90 01 00 00.
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// A RIFF container holding one chunk, whose size field may claim more than it holds.
Bytes webpFile(const std::string& type, const Bytes& payload, std::uint32_t claimed = 0) {
    // A claim of 0 stands for the payload's true size.
    const std::uint32_t size = claimed != 0 ? claimed : std::uint32_t(payload.size());
    Bytes chunk = bytesOf(type) + littleEndian32(size) + payload;
    // RIFF chunks are padded to an even length, and the padding is left out of the chunk's own
    // size. A payload of 23 bytes gives 8 + 23 = 31, padded to 32.
    if (chunk.size() % 2 != 0) chunk.push_back(0);
    // The RIFF size covers the four bytes of WEBP and the padded chunk, 36 in that example. It is
    // taken from the real bytes even when the chunk claims more, so the container agrees with the
    // file and the chunk alone overruns it.
    return bytesOf("RIFF") + littleEndian32(std::uint32_t(4 + chunk.size())) + bytesOf("WEBP") +
           chunk;
}

// A GIF89a header and logical screen of the given size with a two-colour global table.
Bytes gifScreen(std::uint16_t width, std::uint16_t height) {
    // 19 bytes in all: the signature (6), the screen (7) and two colours, black and white (6).
    // 0x80 announces a global table of the smallest size. No picture or trailer is included;
    // callers append them.
    return bytesOf("GIF89a") + Bytes{std::uint8_t(width),
                                     std::uint8_t(width >> 8),
                                     std::uint8_t(height),
                                     std::uint8_t(height >> 8),
                                     0x80,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     255,
                                     255,
                                     255};
}

// The picture says 100 rows, its data holds one, then its end code and the trailer.
Bytes gifWithDataForOneRow() {
    // Built as 100 x 1, so the compressed data is complete and properly ended for a single row.
    Bytes file = test::gifWithCodeSize(8, 100, 1);
    const std::size_t height = 6 + 7 + 6 + 1 + 6;  // header, screen, table, ',', left, top, width
    // The low byte of the height at offset 26; the high byte is already 0. The data now ends
    // cleanly 99 rows early, which is expected to be reported as an invalid file and not as a
    // truncated one.
    file[height] = 100;
    return file;
}

// One damaged or unsupported file and the message it must produce.
struct Case {
    // Names the case in the output of a failure.
    const char* what;
    Bytes file;
    // The complete message, compared for equality, so a change of wording in the decoder needs the
    // same change here.
    std::string expected;
};

// Built when the test calls it, so failures recorded by find and tiffEntry while patching belong
// to the running test.
std::vector<Case> cases() {
    const Bytes png = smallPng();
    Bytes pngBadCrc = png;
    // Offset 17 is the second byte of the width, after the signature (8), the chunk's length (4)
    // and its type (4). The width goes from 9 to 65545 while the stored checksum stays, so the
    // checksum no longer matches.
    pngBadCrc[17] ^= 1;
    Bytes pngNoPalette = smallPng(3);
    const std::size_t plte = find(pngNoPalette, bytesOf("PLTE"));
    // Removes the whole chunk, 24 bytes: the length (4) before the type, then the type (4), the 12
    // bytes of colours and the checksum (4). The remaining chunks stay intact, so the missing
    // palette is the one fault.
    pngNoPalette.erase(pngNoPalette.begin() + std::ptrdiff_t(plte - 4),
                       pngNoPalette.begin() + std::ptrdiff_t(plte + 8 + 12));
    // Matches the rows below, so that a case using both differs from a sound picture just in the
    // chunk it adds or replaces.
    const Bytes rgbHeader = pngHeader(9, 6, 8, 2);
    // Six rows of 28 bytes: a filter byte, 0 for none, and 9 x 3 samples. Under the 10000 x 10000
    // header the same data runs out early, which is the truncation that case expects.
    const Bytes rows(6 * 28, 0);
    const Bytes jpeg = smallJpeg();
    Bytes jpegGarbage = jpeg;
    // Starts after the start-of-image marker and the first segment's marker, so the segment's
    // length becomes 0x5555, or 21845. That reaches past the end of this small file, hence a
    // truncated file is expected.
    std::fill_n(jpegGarbage.begin() + 4, 40, 0x55);
    test::JpegRecipe cmyk;
    cmyk.width = 8;
    cmyk.height = 8;
    cmyk.components = 4;
    cmyk.samples.assign(8 * 8 * 4, 100);
    const Bytes tiff = smallTiff();
    // Grey, with a sample format other than unsigned; the rest of the recipe is sound, so the
    // refusal must come from the format.
    test::TiffRecipe signedSamples = tiffRecipe(PHOTOMETRIC_MINISBLACK, 1);
    signedSamples.sampleFormat = SAMPLEFORMAT_INT;
    test::TiffRecipe floats = signedSamples;
    floats.sampleFormat = SAMPLEFORMAT_IEEEFP;

    // Grouped by format. Literals given with a length, such as the 8-byte TIFF header, contain
    // zero bytes, at which a conversion from a plain literal would stop. The GIF cut at 29 keeps
    // the 19 bytes up to the colour table and the 10 of the picture's descriptor, so the next
    // byte, the LZW code size, is the first one missing.
    return {
        {"png truncated", cut(png, png.size() - 30), "PNG: file is truncated"},
        {"png header cut", cut(png, 20), "PNG: file is truncated"},
        {"png text chunk of 2^30 bytes", pngWithHugeText(), "PNG: file is truncated"},
        {"png 10000 x 10000 from a few bytes",
         pngOf(pngHeader(10000, 10000, 8, 2), test::pngChunk("IDAT", deflated(rows))),
         "PNG: file is truncated"},
        {"png bad checksum", pngBadCrc, "PNG: not a valid PNG file: a chunk's checksum is wrong"},
        {"png zero width", pngOf(pngHeader(0, 6, 8, 2), {}),
         "PNG: not a valid PNG file: its header is invalid"},
        {"png depth 3", pngOf(pngHeader(9, 6, 3, 0), {}),
         "PNG: not a valid PNG file: its header is invalid"},
        {"png palette missing", pngNoPalette,
         "PNG: not a valid PNG file: its palette is missing or invalid"},
        {"png garbage data", pngOf(rgbHeader, test::pngChunk("IDAT", Bytes(80, 0x12))),
         "PNG: not a valid PNG file: its compressed picture data is damaged"},
        {"png unknown critical chunk",
         pngOf(rgbHeader, test::pngChunk("CRIT", {1}) + test::pngChunk("IDAT", deflated(rows))),
         "PNG: not a valid PNG file: it holds a critical chunk of an unknown kind"},
        {"png huge", pngOf(pngHeader(70000, 70000, 8, 2), test::pngChunk("IDAT", deflated(rows))),
         "PNG: picture of 70000 x 70000" + kTooLarge},

        {"jpeg truncated", cut(jpeg, jpeg.size() / 2), "JPEG: file is truncated"},
        {"jpeg scan ends early", jpegWithShortScan(), "JPEG: file is truncated"},
        {"jpeg segment past the end", cut(jpeg, 2) + Bytes{0xFF, 0xE1, 0x40, 0x00, 'E', 'x'},
         "JPEG: file is truncated"},
        {"jpeg 16000 x 16000 from a few bytes", withFrame(jpeg, 0xC0, -1, 16000, 16000),
         "JPEG: file is truncated"},
        {"jpeg segment overwritten", jpegGarbage, "JPEG: file is truncated"},
        {"jpeg bad huffman table", jpegWithBadHuffmanTable(), "JPEG: not a valid JPEG file"},
        {"jpeg lossless", withFrame(jpeg, 0xC3), "JPEG: lossless JPEG is not supported"},
        {"jpeg hierarchical", withFrame(jpeg, 0xC5), "JPEG: hierarchical JPEG is not supported"},
        {"jpeg 12-bit", withFrame(jpeg, 0xC1, 12), "JPEG: 12-bit samples are not supported"},
        {"jpeg cmyk", test::buildJpeg(cmyk), "JPEG: CMYK pictures are not supported"},
        {"jpeg no rows", withFrame(jpeg, 0xC0, -1, 0),
         "JPEG: picture of 24 x 0 pixels has no pixels"},
        {"jpeg huge", withFrame(jpeg, 0xC0, -1, 65000, 65000),
         "JPEG: picture of 65000 x 65000" + kTooLarge},

        {"tiff header only", bytesOf(std::string("II*\0\x08\0\0\0", 8)), "TIFF: file is truncated"},
        {"tiff directory cut", cut(tiff, tiff.size() - 20), "TIFF: file is truncated"},
        {"tiff directory past the end", tiffWithDirectoryAt(0xFFF0), "TIFF: file is truncated"},
        {"tiff strip past the end", tiffWithFirstStripAtTheEnd(), "TIFF: file is truncated"},
        {"tiff strip too short to hold its rows", packBitsTiffWithStripBytes(10),
         "TIFF: file is truncated"},
        {"tiff damaged lzw", tiffWithDamagedLzw(),
         "TIFF: not a valid TIFF file: strip 0 is damaged"},
        {"tiff old-style jpeg",
         withTag(withTag(tiff, TIFFTAG_COMPRESSION, COMPRESSION_OJPEG), TIFFTAG_PHOTOMETRIC,
                 PHOTOMETRIC_YCBCR),
         "TIFF: old-style JPEG compression is not supported"},
        {"tiff unknown compression", withTag(tiff, TIFFTAG_COMPRESSION, 65000),
         "TIFF: compression scheme 65000 is not supported"},
        {"tiff ycbcr uncompressed", withTag(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR),
         "TIFF: YCbCr pictures without JPEG compression are not supported"},
        {"tiff logluv", withTag(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_LOGLUV),
         "TIFF: LogLuv pictures are not supported"},
        {"tiff cmyk", smallTiff(PHOTOMETRIC_SEPARATED, 4), "TIFF: CMYK pictures are not supported"},
        {"tiff lab", smallTiff(PHOTOMETRIC_CIELAB), "TIFF: L*a*b* pictures are not supported"},
        {"tiff signed", test::buildTiff(signedSamples),
         "TIFF: signed integer samples are not supported"},
        {"tiff float", test::buildTiff(floats), "TIFF: floating-point samples are not supported"},
        {"tiff 12-bit grey",
         withTag(smallTiff(PHOTOMETRIC_MINISBLACK, 1), TIFFTAG_BITSPERSAMPLE, 12),
         "TIFF: 12-bit grey pictures are not supported"},
        {"tiff zero width", withTag(tiff, TIFFTAG_IMAGEWIDTH, 0),
         "TIFF: not a valid TIFF file: its header or first directory is damaged"},
        {"tiff huge", withTag(withTag(tiff, TIFFTAG_IMAGEWIDTH, 70000), TIFFTAG_IMAGELENGTH, 70000),
         "TIFF: picture of 70000 x 70000" + kTooLarge},

        {"pnm truncated raw", bytesOf("P5\n3 2\n255\nabcde"), "PNM: file is truncated"},
        {"pnm truncated plain", bytesOf("P2\n3 2\n255\n1 2 3 4 5"), "PNM: file is truncated"},
        {"pnm truncated bitmap", bytesOf("P4\n9 3\n\xFF\x80\xFF\x80"), "PNM: file is truncated"},
        {"pnm truncated pam", bytesOf("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nENDHDR\nabc"),
         "PNM: file is truncated"},
        {"pnm pam header cut", bytesOf("P7\nWIDTH 2\nHEIGHT 1\n"), "PNM: file is truncated"},
        {"pnm 30000 x 8000 from a few bytes",
         bytesOf("P6\n30000 8000\n255\n" + std::string(99, 'x')), "PNM: file is truncated"},
        {"pnm width not a number", bytesOf("P5\nwide 1\n255\n"),
         "PNM: not a valid PNM file: the header's width is not a number"},
        {"pnm maxval 0", bytesOf(std::string("P5\n1 1\n0\n\0", 10)),
         "PNM: not a valid PNM file: maxval 0 is outside 1 to 65535"},
        {"pnm maxval 70000", bytesOf(std::string("P2\n1 1\n70000\n0\n")),
         "PNM: not a valid PNM file: maxval 70000 is outside 1 to 65535"},
        {"pnm raw sample above maxval", bytesOf("P5\n2 1\n100\n\x10\xC8"),
         "PNM: not a valid PNM file: sample 200 is above the maxval 100"},
        {"pnm plain sample above maxval", bytesOf("P3 1 1 255\n1 300 2\n"),
         "PNM: not a valid PNM file: sample 300 is above the maxval 255"},
        {"pnm plain letters", bytesOf("P2 2 1 255\n1 x\n"),
         "PNM: not a valid PNM file: a plain sample is not a number"},
        {"pnm plain bitmap of 2", bytesOf("P1 3 1\n1 2 0\n"),
         "PNM: not a valid PNM file: a plain bitmap holds other than 0 and 1"},
        {"pam without depth", bytesOf("P7\nWIDTH 1\nHEIGHT 1\nMAXVAL 255\nENDHDR\nx"),
         "PNM: not a valid PNM file: the header lacks one of WIDTH, HEIGHT, DEPTH and MAXVAL"},
        {"pam unknown line", bytesOf("P7\nWIDTH 1\nCOLOUR 3\nENDHDR\n"),
         "PNM: not a valid PNM file: the header line \"COLOUR\" is not a PAM header line"},
        {"pam damaged line", bytesOf("P7\nWIDTH 1\nWI\x01\x9b[2J 3\nENDHDR\n"),
         "PNM: not a valid PNM file: a header line is not a PAM header line"},
        {"pam damaged type",
         bytesOf("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE \x1b[2J\nENDHDR\nx"),
         "PNM: PAM pictures of an unknown tuple type are not supported"},
        {"pam depth against type",
         bytesOf("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\nabcd"),
         "PNM: not a valid PNM file: the tuple type RGB needs a depth of 3, not 4"},
        {"pam cmyk",
         bytesOf("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\nabcd"),
         "PNM: PAM pictures of tuple type CMYK are not supported"},
        {"pam depth 2 untyped", bytesOf("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nENDHDR\nab"),
         "PNM: PAM pictures of depth 2 without a tuple type are not supported"},
        {"pnm no rows", bytesOf("P5\n3 0\n255\n"), "PNM: picture of 3 x 0 pixels has no pixels"},
        {"pnm huge", bytesOf("P6\n70000 70000\n255\n"),
         "PNM: picture of 70000 x 70000" + kTooLarge},
        {"pnm digits", bytesOf("P5 99999999999999999999 1 255\n"),
         "PNM: the header's width is too large"},

        {"tiff directory inside the strips", tiffWithDirectoryAt(0xF0),
         "TIFF: not a valid TIFF file: its header or first directory is damaged"},
        {"empty", {}, "Picture: file is empty"},
        {"bmp", bytesOf(std::string("BM\x36\0\0\0", 6)),
         "BMP: read by greylab's BMP codec, not by the format library"},
        {"unknown", bytesOf("GIF90a......"),
         "Picture: not a PNG, JPEG, TIFF, PNM, BMP, WebP, HEIF, GIF or JPEG XL file"},

        {"webp riff longer than the file",
         bytesOf(std::string("RIFF\xF0\0\0\0WEBPVP8L\x05\0\0\0", 20)), "WebP: file is truncated"},
        {"webp chunk longer than the riff", webpFile("VP8L", bytesOf("\x2f\0\0\0"), 400),
         "WebP: file is truncated"},
        {"webp animated", webpFile("VP8X", Bytes{0x02, 0, 0, 0, 9, 0, 0, 9, 0, 0}),
         "WebP: animated pictures are not supported"},
        {"webp damaged", webpFile("VP8L", bytesOf("this is not a bitstream")),
         "WebP: not a valid WebP file: its compressed picture data is damaged"},
        {"heif box longer than the file", bytesOf(std::string("\0\0\1\0ftypheic\0\0\0\0", 16)),
         "HEIF: file is truncated"},
        {"heif without meta",
         bytesOf(std::string("\0\0\0\x10"
                             "ftypheic\0\0\0\0",
                             16)),
         "HEIF: not a valid HEIF file: its boxes are damaged"},
        {"gif without a picture", gifScreen(3, 2) + Bytes{';'}, "GIF: no picture in the file"},
        {"gif cut in its picture", gifScreen(3, 2) + Bytes{',', 0, 0, 0, 0, 3, 0, 2, 0, 0, 2, 22},
         "GIF: file is truncated"},
        {"gif screen of no pixels", gifScreen(0, 2) + Bytes{';'},
         "GIF: picture of 0 x 2 pixels has no pixels"},
        {"gif screen beyond its bytes", gifScreen(16000, 16000) + Bytes{';'},
         "GIF: file is truncated"},
        // giflib decodes codes of up to 8 bits' pixels; the format's codes reach 12 bits.
        {"gif of a 100 x 100 picture with LZW code size 11", test::gifWithCodeSize(11, 100, 100),
         "GIF: an LZW code size of 11 bits is not supported"},
        {"gif cut before its code size", cut(test::gifWithCodeSize(11, 100, 100), 29),
         "GIF: file is truncated"},
        {"gif cut in its data", cut(test::gifWithCodeSize(8, 100, 100), 200),
         "GIF: file is truncated"},
        {"gif whose data ends before its last pixel", gifWithDataForOneRow(),
         "GIF: not a valid GIF file: its picture data ends before its last pixel"},
        {"avif image sequence", test::avifSequenceWithoutStill(),
         "HEIF: image sequences without a still picture are not supported"},
        {"jxl cut after its signature", Bytes{0xFF, 0x0A, 0x7A}, "JPEG XL: file is truncated"},
        {"jxl box longer than the file", Bytes{0,    0,    0, 0x0C, 'J', 'X', 'L', ' ', '\r', '\n',
                                               0x87, '\n', 0, 0,    1,   0,   'j', 'x', 'l',  'c'},
         "JPEG XL: file is truncated"},
    };
}

// Takes each file through the whole-picture decoder, then PNG, PNM and JPEG files through their
// row reader as well, and expects the same text from both. EXPECT lets the remaining cases run
// after a mismatch.
TEST(Messages, EachFaultIsNamedInTheToolsWords) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const std::string whole = messageOf([&] { decodeBgrPicture(c.file); });
        EXPECT_EQ(whole, c.expected);
        // Called outside messageOf, so it must return for every file of the table, the empty and
        // the unknown one included; an exception here would end the test.
        const PictureFormat format = detectFormat(c.file);
        if (format == PictureFormat::Png || format == PictureFormat::Pnm) {
            EXPECT_EQ(messageOf([&] {
                          // Opening and reading share one action, because a fault may surface at
                          // either point: a bad header when the reader is opened, a short file
                          // perhaps not before a later row.
                          const auto reader = openRowReader(c.file);
                          // Three bytes to a pixel. The size comes from the reader, so it fits the
                          // width the reader will write.
                          std::vector<std::uint8_t> row(std::size_t(reader->info().width) * 3);
                          // Reads down to the last row; stopping sooner would miss faults that lie
                          // deeper in the data.
                          for (int y = 0; y < reader->info().height; ++y)
                              reader->readRow(row.data());
                      }),
                      c.expected)
                << "row reader";
        }
        // JPEG has an opener of its own, since openRowReader refuses it, as the next test shows.
        if (format == PictureFormat::Jpeg) {
            EXPECT_EQ(messageOf([&] {
                          const auto reader = openJpegRowReader(c.file);
                          std::vector<std::uint8_t> row(std::size_t(reader->info().width) * 3);
                          for (int y = 0; y < reader->info().height; ++y)
                              reader->readRow(row.data());
                      }),
                      c.expected)
                << "row reader";
        }
    }
}

// Sound files given to the wrong opener, so the message can concern nothing but the format. Its
// prefix names the format found, not the one the opener reads.
TEST(Messages, RowReadersNameWhatTheyDoNotRead) {
    EXPECT_EQ(messageOf([] { openRowReader(smallJpeg()); }),
              "JPEG: row-by-row reading is available for PNG and PNM files only");
    EXPECT_EQ(messageOf([] { openJpegRowReader(smallPng()); }), "PNG: not a JPEG file");
}

}  // namespace
}  // namespace greylab::formats
