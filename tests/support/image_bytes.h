#ifndef KOR_TEST_IMAGE_BYTES_H
#define KOR_TEST_IMAGE_BYTES_H

// Image files made byte by byte, for the tests of what the image loader
// accepts and refuses: headers that claim any size with almost no data
// behind them, and the small broken files an attacker would hand a game.
#include <cstdint>
#include <string>

#include "bytes.h"

namespace kor_test {
namespace bytes {

inline uint32_t crc32(const std::string& bytes)
{
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return c ^ 0xFFFFFFFFu;
}

inline std::string png_chunk(const std::string& type, const std::string& data)
{
    return be32((uint32_t)data.size()) + type + data + be32(crc32(type + data));
}

// A PNG of IHDR (8-bit RGB of the given size) and IEND: no image data.
inline std::string png_header(uint32_t w, uint32_t h)
{
    std::string ihdr = be32(w) + be32(h) + std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + png_chunk("IEND", "");
}

// A BMP with a 40-byte info header, the given palette entries (each 4 bytes,
// grey) and `data` as its pixel rows.
inline std::string bmp(int32_t w, int32_t h, int bits, uint32_t compression, uint32_t colours,
                       const std::string& data, uint32_t palette_entries = 0)
{
    uint32_t offset = 14 + 40 + palette_entries * 4;
    std::string out = "BM" + le32(offset + (uint32_t)data.size()) + le32(0) + le32(offset);
    out += le32(40) + le32((uint32_t)w) + le32((uint32_t)h) + le16(1) + le16((uint32_t)bits) + le32(compression) +
           le32((uint32_t)data.size()) + le32(2835) + le32(2835) + le32(colours) + le32(0);
    for (uint32_t i = 0; i < palette_entries; i++) {
        char g = (char)(i * 255 / (palette_entries > 1 ? palette_entries - 1 : 1));
        out += std::string{g, g, g, 0};
    }
    return out + data;
}

// A GIF89a whose first image is w x h, with a 2-colour global map and the
// given LZW code size and data sub-block.
inline std::string gif(uint32_t w, uint32_t h, int code_size = 2, const std::string& data = "\x02\x44\x01")
{
    std::string out = "GIF89a" + le16(w) + le16(h) + std::string("\x80\x00\x00", 3);
    out += std::string("\x00\x00\x00\xff\xff\xff", 6);
    out += "\x2c" + le16(0) + le16(0) + le16(w) + le16(h) + std::string(1, '\0');
    out += std::string(1, (char)code_size) + std::string(1, (char)data.size()) + data + std::string("\x00\x3b", 2);
    return out;
}

// A JPEG of SOI, a JFIF APP0 segment, a baseline frame header of the given
// size (3 components) and EOI: no tables, no scan.
inline std::string jpeg_header(uint32_t w, uint32_t h)
{
    std::string out("\xff\xd8", 2);
    out += std::string("\xff\xe0", 2) + be16(16) + std::string("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14);
    out += std::string("\xff\xc0", 2) + be16(17) + std::string(1, 8) + be16(h) + be16(w) + std::string(1, 3);
    out += std::string("\x01\x22\x00\x02\x11\x01\x03\x11\x01", 9);
    return out + std::string("\xff\xd9", 2);
}

// An 18-byte TGA header (uncompressed true colour of the given size) with no pixels.
inline std::string tga_header(uint32_t w, uint32_t h)
{
    return std::string("\0\0\2\0\0\0\0\0\0\0\0\0", 12) + le16(w) + le16(h) + std::string("\x18\x20", 2);
}

// A 128-byte PCX header of version 5: w x h pixels of `planes` planes of
// `bits` bits, run-length encoded (encoding 1) or not (0), with
// bytes_per_line bytes a plane's row (0: the least, rounded up to even).
inline std::string pcx_header(uint32_t w, uint32_t h, int bits, int planes, int encoding = 1, int bytes_per_line = 0)
{
    if (bytes_per_line == 0) bytes_per_line = (int)((w * bits + 15) / 16 * 2);
    std::string out = std::string("\x0a\x05", 2) + std::string(1, (char)encoding) + std::string(1, (char)bits);
    out += le16(0) + le16(0) + le16((w - 1) & 0xFFFF) + le16((h - 1) & 0xFFFF) + le16(72) + le16(72);
    out += std::string(48, '\0') + std::string(1, '\0') + std::string(1, (char)planes);
    out += le16((uint32_t)bytes_per_line) + le16(1) + std::string(58, '\0');
    return out;
}

// PCX rows run-length encoded as PCX writers encode them: runs of up to 63
// equal bytes, and single bytes of 0xC0 or more as runs of one.
inline std::string pcx_rle(const std::string& raw)
{
    std::string out;
    for (size_t i = 0; i < raw.size();) {
        size_t n = 1;
        while (i + n < raw.size() && raw[i + n] == raw[i] && n < 63) n++;
        if (n > 1 || (unsigned char)raw[i] >= 0xC0) out += std::string(1, (char)(0xC0 + n));
        out += raw[i];
        i += n;
    }
    return out;
}

// A TGA header: image type (1 colour-mapped, 2 true colour, 3 grey; + 8 run-
// length encoded), w x h pixels of `bits`, `colours` colour-map entries of
// map_bits, flags (0x20: rows from the top; the low bits: alpha bits).
inline std::string tga_header_of(int type, uint32_t w, uint32_t h, int bits, int colours = 0, int map_bits = 0,
                                 int flags = 0x20)
{
    std::string out = std::string(1, '\0') + std::string(1, (char)(colours > 0 ? 1 : 0)) + std::string(1, (char)type);
    out += le16(0) + le16((uint32_t)colours) + std::string(1, (char)map_bits);
    out += le16(0) + le16(0) + le16(w) + le16(h) + std::string(1, (char)bits) + std::string(1, (char)flags);
    return out;
}

// TGA pixels run-length encoded as TGA writers encode them: repeated pixels
// of bpp bytes in packets of up to 128, the others raw in packets of up to 128.
inline std::string tga_rle(const std::string& raw, size_t bpp)
{
    std::string out;
    const size_t n = raw.size() / bpp;
    auto px = [&](size_t i) { return raw.substr(i * bpp, bpp); };
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        while (i + run < n && run < 128 && px(i + run) == px(i)) run++;
        if (run > 1) {
            out += std::string(1, (char)(0x80 | (run - 1))) + px(i);
            i += run;
            continue;
        }
        size_t lit = 1;
        while (i + lit < n && lit < 128 && !(i + lit + 1 < n && px(i + lit) == px(i + lit + 1))) lit++;
        out += std::string(1, (char)(lit - 1)) + raw.substr(i * bpp, lit * bpp);
        i += lit;
    }
    return out;
}

}  // namespace bytes
}  // namespace kor_test

#endif
