/*
 * Saves surfaces and raw pixel buffers as PNG files. write_png describes the caller's bytes to SDL
 * as a surface and passes it to save_png, which turns the toolkit's log level down around its one
 * KOR_SavePNG call and then restores it.
 */
#include "support/png_file.h"

#include "engine/engine_log.h"
#include "video/video_png.h"

namespace kor_support {

bool save_png(SDL_Surface* surface, const std::string& path)
{
    int level = KOR_GetLog();
    // The level is only ever lowered, so a caller already at or below KOR_LOG_ERRORS keeps its own
    // setting.
    if (level > KOR_LOG_ERRORS) KOR_SetLog(KOR_LOG_ERRORS);
    int status = KOR_SavePNG(surface, path.c_str());
    KOR_SetLog(level);
    return status == 0;
}

bool write_png(const std::string& path, int w, int h, int channels, const unsigned char* pixels)
{
    if (w <= 0 || h <= 0 || (channels != 3 && channels != 4) || pixels == NULL) return false;
    // Masks that read the bytes R, G, B (, A) in memory order.
    Uint32 r, g, b, a;
    if (SDL_BYTEORDER == SDL_BIG_ENDIAN) {
        int shift = channels == 4 ? 8 : 0;
        r = 0xFF0000u << shift;
        g = 0x00FF00u << shift;
        b = 0x0000FFu << shift;
        a = channels == 4 ? 0xFFu : 0;
    } else {
        // SDL applies masks to a pixel read as a native integer, so here the first byte in memory
        // is the lowest one.
        r = 0x0000FFu;
        g = 0x00FF00u;
        b = 0xFF0000u;
        a = channels == 4 ? 0xFF000000u : 0;
    }
    // The surface borrows the pixels, so freeing it leaves them to the caller. The pitch of w *
    // channels means rows must have no padding.
    SDL_Surface* s = SDL_CreateRGBSurfaceFrom(const_cast<unsigned char*>(pixels), w, h, channels * 8,
                                              w * channels, r, g, b, a);
    if (s == NULL) return false;
    bool ok = save_png(s, path);
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace kor_support
