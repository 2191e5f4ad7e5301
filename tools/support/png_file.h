#ifndef KOR_SUPPORT_PNG_FILE_H
#define KOR_SUPPORT_PNG_FILE_H

// PNG files for the tests, benchmarks, data generators and the capture
// library, written through the toolkit's KOR_SavePNG without its log line
// (ERROR lines still show).

#include <string>

#include <SDL.h>

namespace kor_support {

// Writes w x h pixels of 8-bit RGB (channels 3) or RGBA (channels 4), row
// after row, as a PNG file. Returns false when it cannot be written.
bool write_png(const std::string& path, int w, int h, int channels, const unsigned char* pixels);

// Writes a surface as KOR_SavePNG does. Returns false when it cannot be written.
bool save_png(SDL_Surface* surface, const std::string& path);

}  // namespace kor_support

#endif
