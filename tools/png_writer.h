/*
 * Turns raw pixels into a complete PNG in memory, then writes it to disk in a single call. write()
 * puts a filter byte before each row and wraps the rows in a zlib stream. The finished parts go
 * through chunk(), which adds the length and the crc32() checksum around them. Only the checksum
 * table outlives a call.
 */
#ifndef KOR_TOOLS_PNG_WRITER_H
#define KOR_TOOLS_PNG_WRITER_H

// A tiny PNG writer with no dependencies: 8-bit RGB or RGBA, zlib "stored"
// blocks (no compression). Used by the data generator, the test fixtures
// and the screenshot tools. Header-only.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace png_writer {

// Passing an earlier result as crc continues that checksum over more data, because the inversion
// on return is undone by the one on entry.
inline uint32_t crc32(const unsigned char* data, size_t len, uint32_t crc = 0)
{
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < len; i++) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

inline void put32(std::vector<unsigned char>& out, uint32_t v)
{
    out.push_back((unsigned char)(v >> 24));
    out.push_back((unsigned char)(v >> 16));
    out.push_back((unsigned char)(v >> 8));
    out.push_back((unsigned char)v);
}

// The length counts the body alone, while the checksum covers the type and the body. type needs at
// least four characters.
inline void chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& body)
{
    put32(out, (uint32_t)body.size());
    std::vector<unsigned char> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, crc32(typed.data(), typed.size()));
}

// pixels: width*height*channels bytes, rows top to bottom; channels 3 (RGB) or 4 (RGBA).
inline bool write(const std::string& path, int width, int height, int channels,
                  const std::vector<unsigned char>& pixels)
{
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) ||
        pixels.size() != (size_t)width * height * channels) {
        return false;
    }
    std::vector<unsigned char> raw;
    size_t stride = (size_t)width * channels;
    raw.reserve((stride + 1) * height);
    for (int row = 0; row < height; row++) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), pixels.begin() + row * stride, pixels.begin() + (row + 1) * stride);
    }

    std::vector<unsigned char> z = {0x78, 0x01};
    size_t pos = 0;
    // A stored block holds its length in 16 bits, so longer data is split. An 800x600 RGB picture
    // has 2401 * 600 = 1440600 bytes and takes 22 blocks, the last one 64365 bytes long.
    do {
        size_t n = raw.size() - pos;
        if (n > 65535) n = 65535;
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back((unsigned char)(n & 0xFF));
        z.push_back((unsigned char)(n >> 8));
        z.push_back((unsigned char)(~n & 0xFF));
        z.push_back((unsigned char)((~n >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    // Adler-32 of the uncompressed bytes, filter bytes included, which ends the zlib stream.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> ihdr;
    put32(ihdr, (uint32_t)width);
    put32(ihdr, (uint32_t)height);
    ihdr.push_back(8);
    ihdr.push_back(channels == 4 ? 6 : 2);
    ihdr.push_back(0);
    ihdr.push_back(0);
    ihdr.push_back(0);
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});

    FILE* f = fopen(path.c_str(), "wb");
    if (f == NULL) return false;
    bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first so that the file is closed even after a short write.
    return fclose(f) == 0 && ok;
}

}  // namespace png_writer

#endif
