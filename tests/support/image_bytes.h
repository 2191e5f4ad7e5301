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

}  // namespace bytes
}  // namespace kor_test

#endif
