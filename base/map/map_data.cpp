#include "internal/map_data.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include <zlib.h>
#include <zstd.h>

namespace {

// Fills the fault and returns 1.
__attribute__((format(printf, 3, 4))) int refuse(KOR_MapDataFault* fault, long long at, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(fault->what, sizeof fault->what, fmt, ap);
    va_end(ap);
    fault->at = at;
    return 1;
}

// The value of a base64 digit, or -1.
int b64(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

int decode_csv(const char* text, size_t text_len, uint32_t* out, size_t count, KOR_MapDataFault* fault)
{
    size_t i = 0, p = 0;
    for (;;) {
        while (p < text_len && isspace((unsigned char)text[p])) p++;
        if (p >= text_len) break;
        if (!isdigit((unsigned char)text[p])) return refuse(fault, (long long)p, "CSV data holds something that is not a tile id");
        unsigned long long v = 0;
        while (p < text_len && isdigit((unsigned char)text[p])) {
            v = v * 10 + (unsigned)(text[p] - '0');
            if (v > 0xFFFFFFFFull) return refuse(fault, (long long)p, "CSV data holds a tile id beyond 32 bits");
            p++;
        }
        if (i >= count) return refuse(fault, (long long)p, "CSV data holds more tile ids than the layer's cells");
        out[i++] = (uint32_t)v;
        while (p < text_len && isspace((unsigned char)text[p])) p++;
        if (p < text_len) {
            if (text[p] != ',') return refuse(fault, (long long)p, "CSV data holds something that is not a tile id");
            p++;
        }
    }
    if (i != count)
        return refuse(fault, (long long)text_len, "CSV data holds %zu tile ids, the layer %zu cells", i, count);
    return 0;
}

// Base64, white space ignored, padding only at the end.
int decode_base64(const char* text, size_t text_len, std::vector<unsigned char>& bytes, KOR_MapDataFault* fault)
{
    bytes.reserve(text_len / 4 * 3 + 3);
    unsigned acc = 0;
    int bits = 0, pad = 0;
    for (size_t p = 0; p < text_len; p++) {
        unsigned char c = (unsigned char)text[p];
        if (isspace(c)) continue;
        if (c == '=') {
            pad++;
            continue;
        }
        int v = b64(c);
        if (v < 0 || pad > 0) return refuse(fault, (long long)p, "malformed base64 data");
        acc = (acc << 6) | (unsigned)v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back((unsigned char)(acc >> bits));
        }
    }
    if (pad > 2 || bits >= 6 || (acc & ((1u << bits) - 1)) != 0)
        return refuse(fault, (long long)text_len, "malformed base64 data");
    return 0;
}

// Inflates zlib or gzip data into want bytes of out.
int inflate_zlib(const std::vector<unsigned char>& bytes, const char* compression, std::vector<unsigned char>& out,
                 size_t want, KOR_MapDataFault* fault)
{
    out.resize(want);
    z_stream z;
    memset(&z, 0, sizeof z);
    int bits_window = strcmp(compression, "gzip") == 0 ? 15 + 16 : 15;
    if (inflateInit2(&z, bits_window) != Z_OK) return refuse(fault, -1, "zlib cannot start: out of memory");
    z.next_in = const_cast<unsigned char*>(bytes.data());
    z.avail_in = (uInt)bytes.size();
    z.next_out = out.data();
    z.avail_out = (uInt)want;
    int r = Z_OK;
    while (r == Z_OK && z.avail_out > 0) r = inflate(&z, Z_NO_FLUSH);
    size_t got = want - z.avail_out;
    bool more = false;
    if (r == Z_OK && z.avail_out == 0) {
        // Full: the stream must end here, without a byte more.
        unsigned char extra;
        z.next_out = &extra;
        z.avail_out = 1;
        r = inflate(&z, Z_NO_FLUSH);
        more = z.avail_out == 0;
    }
    inflateEnd(&z);
    if (more) return refuse(fault, -1, "%s data decompresses to more than the layer's %zu bytes", compression, want);
    if (r == Z_MEM_ERROR) return refuse(fault, -1, "%s data cannot be decompressed: out of memory", compression);
    if (r != Z_STREAM_END) return refuse(fault, -1, "%s data is malformed or cut short", compression);
    if (got != want)
        return refuse(fault, -1, "%s data decompresses to %zu bytes, the layer's cells %zu", compression, got, want);
    return 0;
}

// Decompresses a zstd frame into want bytes of out.
int inflate_zstd(const std::vector<unsigned char>& bytes, std::vector<unsigned char>& out, size_t want,
                 KOR_MapDataFault* fault)
{
    out.resize(want);
    ZSTD_DCtx* z = ZSTD_createDCtx();
    if (z == NULL) return refuse(fault, -1, "zstd cannot start: out of memory");
    ZSTD_inBuffer in = { bytes.data(), bytes.size(), 0 };
    ZSTD_outBuffer o = { out.data(), want, 0 };
    size_t r = 1;
    bool bad = false, more = false;
    while (in.pos < in.size && o.pos < o.size) {
        r = ZSTD_decompressStream(z, &o, &in);
        if (ZSTD_isError(r)) { bad = true; break; }
        if (r == 0 && in.pos == in.size) break;
    }
    if (!bad && o.pos == o.size && r != 0) {
        // Full: the frame must end here, without a byte more.
        unsigned char extra;
        ZSTD_outBuffer one = { &extra, 1, 0 };
        r = ZSTD_decompressStream(z, &one, &in);
        if (ZSTD_isError(r)) bad = true;
        more = one.pos > 0;
    }
    const char* why = bad ? ZSTD_getErrorName(r) : "";
    ZSTD_freeDCtx(z);
    size_t got = o.pos;
    if (more) return refuse(fault, -1, "zstd data decompresses to more than the layer's %zu bytes", want);
    if (bad) return refuse(fault, -1, "zstd data is malformed: %s", why);
    if (r != 0 || in.pos != in.size) return refuse(fault, -1, "zstd data is cut short or followed by more");
    if (got != want) return refuse(fault, -1, "zstd data decompresses to %zu bytes, the layer's cells %zu", got, want);
    return 0;
}

}  // namespace

int KOR_MapDecodeData(const char* text, size_t length, const char* encoding, const char* compression, uint32_t* out,
                      size_t count, KOR_MapDataFault* fault)
{
    if (strcmp(encoding, "csv") == 0) {
        if (compression[0] != '\0') return refuse(fault, -1, "compression \"%.20s\" of CSV data is not read", compression);
        return decode_csv(text, length, out, count, fault);
    }
    if (strcmp(encoding, "base64") != 0) return refuse(fault, -1, "encoding \"%.20s\" is not read", encoding);

    std::vector<unsigned char> bytes;
    if (decode_base64(text, length, bytes, fault) != 0) return 1;
    const size_t want = count * 4;
    std::vector<unsigned char> inflated;
    const unsigned char* src = bytes.data();
    if (compression[0] == '\0') {
        if (bytes.size() != want)
            return refuse(fault, -1, "base64 data holds %zu bytes, the layer's %zu cells %zu", bytes.size(), count, want);
    } else if (strcmp(compression, "zlib") == 0 || strcmp(compression, "gzip") == 0) {
        if (inflate_zlib(bytes, compression, inflated, want, fault) != 0) return 1;
        src = inflated.data();
    } else if (strcmp(compression, "zstd") == 0) {
        if (inflate_zstd(bytes, inflated, want, fault) != 0) return 1;
        src = inflated.data();
    } else {
        return refuse(fault, -1, "compression \"%.20s\" is not read", compression);
    }
    for (size_t i = 0; i < count; i++)
        out[i] = (uint32_t)src[4 * i] | ((uint32_t)src[4 * i + 1] << 8) | ((uint32_t)src[4 * i + 2] << 16) |
                 ((uint32_t)src[4 * i + 3] << 24);
    return 0;
}
