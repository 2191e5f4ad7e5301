#ifndef KOR_INTERNAL_MAP_DATA_H
#define KOR_INTERNAL_MAP_DATA_H

// The data of a tile layer, or of one chunk of an infinite map's layer,
// decoded from the text of its element into gids: CSV, or base64 either
// uncompressed or compressed with zlib, gzip or zstd (the gids' four bytes
// little-endian), exactly count of them. A pure function of the text: it
// opens no file and looks at no other part of the map, so it is fuzzed on
// its own (tests/fuzz/fuzz_map_data.cpp). Layers of <tile> elements (no
// encoding) are read by the XML walk (map_load.cpp). Internal: not
// installed, games do not include it.
//
//   KOR_MapDataFault fault;
//   std::vector<uint32_t> gids(cells);
//   if (KOR_MapDecodeData(text, strlen(text), "base64", "zlib", gids.data(), cells, &fault) != 0)
//       ... fault.what, at byte fault.at of the text (or, -1, the element itself) ...

#include <cstddef>
#include <cstdint>

// Why data was refused.
struct KOR_MapDataFault {
    char what[256];  // what is wrong, as the load's ERROR line says it
    long long at;    // the byte of the text it lies at, or -1 when it concerns the <data> element as a whole
};

// Decodes length bytes of text (white space between the values and in
// base64 ignored) in the given encoding ("csv" or "base64") and compression
// ("" for none, "zlib", "gzip" or "zstd"; base64 only) into out, which
// holds count gids. Returns 0 with out filled, or 1 with fault set: an
// encoding or compression it does not read, a value that is not a gid,
// malformed base64 or compressed data, or more or fewer gids than count.
// Allocates only what decoding takes (the base64 bytes and the inflated
// layer); std::bad_alloc passes to the caller.
int KOR_MapDecodeData(const char* text, size_t length, const char* encoding, const char* compression, uint32_t* out,
                      size_t count, KOR_MapDataFault* fault);

#endif
