/*
 * Builds the bytes of a BMP file from a pixel function, header fields first and then the padded
 * rows.
 */
#include "tests/ui/support/ExpectedFiles.h"

namespace greylab::testing {

namespace {
// Low byte first, whatever the machine's own byte order: 0x1234 goes out as 34 12.
void put16(QByteArray& out, std::uint32_t v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}
void put32(QByteArray& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
}  // namespace

QByteArray expectedBmp24(int width, int height,
                         const std::function<std::uint8_t(int, int, int)>& bgr) {
    // Rows are filled up to a multiple of 4 bytes: width 3 has 9 bytes of pixels and a stride of
    // 12.
    const int stride = (width * 3 + 3) / 4 * 4;
    const std::uint32_t image = std::uint32_t(stride) * std::uint32_t(height);
    QByteArray out;
    out.append("BM");
    // The whole file's size: 14 bytes of file header and 40 of picture header come before the
    // pixels.
    put32(out, 54 + image);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, std::uint32_t(width));
    put32(out, std::uint32_t(height));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);  // no compression
    put32(out, image);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int row = height - 1; row >= 0; --row) {
        for (int col = 0; col < width; ++col)
            for (int c = 0; c < 3; ++c) out.append(char(bgr(row, col, c)));
        for (int pad = width * 3; pad < stride; ++pad) out.append('\0');
    }
    return out;
}

QByteArray expectedGreyBmp24(int width, int height,
                             const std::function<std::uint8_t(int, int)>& grey) {
    return expectedBmp24(width, height, [&](int row, int col, int) { return grey(row, col); });
}

}  // namespace greylab::testing
