/*
 * Turns a layer's gids into the text of a TMX data element. tmx_data writes the tag and its
 * attributes around the result of tmx_data_text, which formats XML and CSV directly. For any other
 * encoding it packs the gids into bytes, then runs them through compress and base64 in that order.
 */
#include "support/tmx_writer.h"

#include <zlib.h>
#include <zstd.h>

namespace kor_support {

std::string base64(const std::vector<unsigned char>& b)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < b.size(); i += 3) {
        // Three bytes form a 24-bit number that is cut into four 6-bit digits: 1, 0, 0 gives 0,
        // 16, 0, 0, or "AQAA".
        unsigned v = (unsigned)b[i] << 16 | (unsigned)b[i + 1] << 8 | b[i + 2];
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    // One or two bytes may be left over, and padding with = fills the last group to four
    // characters. Empty input gives an empty string.
    if (i + 1 == b.size()) {
        unsigned v = (unsigned)b[i] << 16;
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == b.size()) {
        unsigned v = (unsigned)b[i] << 16 | (unsigned)b[i + 1] << 8;
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::vector<unsigned char> compress(const std::vector<unsigned char>& bytes, const std::string& compression)
{
    if (compression == "zstd") {
        std::vector<unsigned char> out(ZSTD_compressBound(bytes.size()));
        size_t n = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3);
        // The buffer was sized for the worst case, so it is cut to the real length; an error
        // yields an empty result.
        out.resize(ZSTD_isError(n) ? 0 : n);
        return out;
    }
    if (compression != "zlib" && compression != "gzip") return bytes;
    z_stream z = {};
    // Window bits of 15 select a zlib wrapper, and adding 16 selects gzip.
    deflateInit2(&z, 9, Z_DEFLATED, compression == "gzip" ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    // The single deflate call with Z_FINISH must fit all its output at once, hence the buffer
    // sized from deflateBound.
    std::vector<unsigned char> out(deflateBound(&z, (uLong)bytes.size()) + 32);
    z.next_in = (Bytef*)bytes.data();
    z.avail_in = (uInt)bytes.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string tmx_data_text(const std::vector<uint32_t>& gids, int width, const std::string& encoding,
                          const std::string& compression)
{
    std::string out;
    if (encoding == "xml") {
        for (uint32_t g : gids) out += g == 0 ? "<tile/>" : "<tile gid=\"" + std::to_string(g) + "\"/>";
        return out;
    }
    if (encoding == "csv") {
        out += "\n";
        for (size_t i = 0; i < gids.size(); i++) {
            out += std::to_string(gids[i]);
            if (i + 1 < gids.size()) out += ",";
            // The comma comes before the line break, so 1, 2, 3, 4 at width 2 gives "1,2," and
            // then "3,4". A width of zero or less puts everything on one line and avoids a modulo
            // by zero.
            if (width > 0 && (i + 1) % (size_t)width == 0) out += "\n";
        }
        return out;
    }
    std::vector<unsigned char> bytes;
    for (uint32_t g : gids) {
        // Shifts put the lowest byte first on any host: 0x80000001 becomes 01 00 00 80.
        bytes.push_back((unsigned char)g);
        bytes.push_back((unsigned char)(g >> 8));
        bytes.push_back((unsigned char)(g >> 16));
        bytes.push_back((unsigned char)(g >> 24));
    }
    return "\n" + base64(compress(bytes, compression)) + "\n";
}

std::string tmx_data(const std::vector<uint32_t>& gids, int width, const std::string& encoding,
                     const std::string& compression)
{
    std::string attrs;
    if (encoding != "xml") attrs += " encoding=\"" + encoding + "\"";
    if (!compression.empty()) attrs += " compression=\"" + compression + "\"";
    return "<data" + attrs + ">" + tmx_data_text(gids, width, encoding, compression) + "</data>";
}

}  // namespace kor_support
