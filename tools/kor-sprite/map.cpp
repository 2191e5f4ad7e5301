// `kor-sprite map check MAP` and `kor-sprite map render MAP OUT.png`: a map
// made in Tiled loaded as the toolkit loads it (KOR_Map::LoadTMX), its
// problems listed with their lines, and the whole map drawn into a PNG.
#include <cstdio>
#include <string>
#include <vector>

#include <SDL.h>

#include "kor_sprite.h"
#include "map/map_draw.h"
#include "map/map_tmx.h"
#include "video/video_image.h"
#include "video/video_png.h"

namespace kor_sprite {

namespace {

// Loads the map with the log caught; the toolkit's own lines, ERROR and
// Warning ones among them, in *log. checking: going on past every tileset,
// layer and object refused (KOR_Map::CheckTMX), to name every problem.
int load(KOR_Map& map, const std::string& path, std::string* log, bool checking = false)
{
    long status = 1;
    *log = quietly([&] { status = checking ? map.CheckTMX(path.c_str()) : map.LoadTMX(path.c_str()); });
    return status != 0 ? 1 : 0;
}

}  // namespace

int map_check(const std::string& path)
{
    if (!open_display()) return kFailed;
    KOR_Map map;
    std::string log;
    int status = load(map, path, &log, true);
    int warnings = 0;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        if (line.find("ERROR") != std::string::npos || line.find("Warning") != std::string::npos) {
            printf("%s\n", line.c_str());
            warnings += line.find("Warning") != std::string::npos;
        }
        start = end + 1;
    }
    if (status != 0) return kFailed;
    size_t objects = 0, tile_layers = 0;
    for (const KOR_MapLayer& l : map.layers) {
        objects += l.objects.size();
        tile_layers += l.kind == KOR_MAP_LAYER_TILES;
    }
    printf("%s: %dx%d cells of %dx%d pixels (%dx%d pixels from %d,%d), %zu tile layers, %zu object layers with %zu "
           "objects, %zu tilesets\n",
           path.c_str(), map.width, map.height, map.tilewidth, map.tileheight, map.bounds_w, map.bounds_h,
           map.bounds_x, map.bounds_y, tile_layers, map.layers.size() - tile_layers, objects, map.tilesets.size());
    map.free();
    return warnings > 0 ? kWarnings : kClean;
}

int map_render(const std::string& path, const std::string& out)
{
    if (!open_display()) return kFailed;
    KOR_Map map;
    std::string log;
    if (load(map, path, &log) != 0) {
        say("%s does not load: %s", path.c_str(), last_error(log).c_str());
        return kFailed;
    }
    int max_w = 0, max_h = 0;
    long max_pixels = 0;
    KOR_GetImageLimits(&max_w, &max_h, &max_pixels);
    if (map.bounds_w < 1 || map.bounds_h < 1 || map.bounds_w > max_w || map.bounds_h > max_h ||
        (long long)map.bounds_w * map.bounds_h > max_pixels) {
        say("%s is %dx%d pixels: a picture of it must be from 1x1 to %dx%d and %ld pixels", path.c_str(), map.bounds_w,
            map.bounds_h, max_w, max_h, max_pixels);
        map.free();
        return kFailed;
    }
    SDL_Surface* screen = SDL_GetVideoSurface();
    SDL_Surface* target = SDL_CreateRGBSurface(SDL_SWSURFACE, map.bounds_w, map.bounds_h, 32, screen->format->Rmask,
                                               screen->format->Gmask, screen->format->Bmask, 0);
    if (target == NULL) {
        say("no memory for a %dx%d picture: %s", map.bounds_w, map.bounds_h, SDL_GetError());
        map.free();
        return kFailed;
    }
    // The map's background colour, or black, under its tiles.
    Uint32 bg = map.background;
    SDL_FillRect(target, NULL, SDL_MapRGB(target->format, (bg >> 16) & 0xFF, (bg >> 8) & 0xFF, bg & 0xFF));
    map.anim_time = 0;
    map.draw(target, map.bounds_x, map.bounds_y);
    map.free();
    int saved = 1;
    std::string save_log = quietly([&] { saved = KOR_SavePNG(target, out.c_str()); });
    SDL_FreeSurface(target);
    if (saved != 0) {
        say("%s", last_error(save_log).c_str());
        return kFailed;
    }
    return kClean;
}

}  // namespace kor_sprite
