// libFuzzer entry point for a tile layer's data alone (KOR_MapDecodeData):
// the first byte picks the encoding and compression, the next two the
// number of cells (little-endian, below 4096), the rest is the data's text.
// It opens no file and needs no display.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "internal/map_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kinds[][2] = {
        {"csv", ""}, {"base64", ""}, {"base64", "zlib"}, {"base64", "gzip"}, {"base64", "zstd"},
        {"csv", "zlib"}, {"base64", "lzma"}, {"xml", ""},
    };
    if (size < 3) return 0;
    const char* const* kind = kinds[data[0] % (sizeof kinds / sizeof kinds[0])];
    const size_t count = (size_t)(data[1] | (data[2] << 8)) % 4096;
    const std::string text((const char*)data + 3, size - 3);  // NUL-terminated, as pugixml gives it
    std::vector<uint32_t> gids(count + 1, 0xDEADBEEF);
    KOR_MapDataFault fault;
    if (KOR_MapDecodeData(text.c_str(), text.size(), kind[0], kind[1], gids.data(), count, &fault) != 0) {
        // A fault names what is wrong and lies inside the text or on the element.
        if (fault.what[0] == '\0' || strlen(fault.what) >= sizeof fault.what) __builtin_trap();
        if (fault.at < -1 || fault.at > (long long)text.size()) __builtin_trap();
    }
    if (gids[count] != 0xDEADBEEF) __builtin_trap();  // nothing written past the cells
    return 0;
}
