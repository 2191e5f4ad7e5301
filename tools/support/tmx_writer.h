#ifndef KOR_SUPPORT_TMX_WRITER_H
#define KOR_SUPPORT_TMX_WRITER_H

// Pieces of TMX maps for the tests, benchmarks and data generators: a tile
// layer's <data> element in each of the encodings Tiled writes.

#include <cstdint>
#include <string>
#include <vector>

namespace kor_support {

// Bytes as base64 (no line breaks).
std::string base64(const std::vector<unsigned char>& bytes);

// Compresses bytes as zlib, gzip or zstd ("" leaves them as they are).
std::vector<unsigned char> compress(const std::vector<unsigned char>& bytes, const std::string& compression);

// The gids of a layer row by row, width a row, as a <data> element (or
// its chunks' text) in encoding "xml" (<tile> elements), "csv" or
// "base64", the last with compression "", "zlib", "gzip" or "zstd".
std::string tmx_data_text(const std::vector<uint32_t>& gids, int width, const std::string& encoding,
                          const std::string& compression);
std::string tmx_data(const std::vector<uint32_t>& gids, int width, const std::string& encoding,
                     const std::string& compression);

}  // namespace kor_support

#endif
