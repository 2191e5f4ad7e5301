// The map scene: a view scrolled one pixel a frame (right, and down every
// fourth frame) over a 200 x 200 map of 16 x 16 tiles in three layers (an
// opaque ground, a colour-keyed layer with a third of its cells set, an
// alpha layer with a sixth), drawn whole every frame and presented. Three
// ways:
//   BM_Scene_MapKor    the toolkit: KOR_Map::draw (its static layers from
//                      their composite, within the default cache_budget),
//                      SDL_Flip
//   BM_Scene_MapLive   the same with cache_budget 0: every layer drawn live
//   BM_Scene_MapRaw    a hand-written SDL 1.2 tile loop: per layer, one
//                      SDL_BlitSurface per visible tile from the tileset in
//                      display format (opaque; RLE colour key; alpha)
//   BM_Scene_MapCopy   the copy limit: the view's pixels, once per layer, as
//                      row copies (memcpy), then SDL_Flip
//   BM_Scene_MapChunks a hand-written cache of the map's static layers over
//                      the live draw (cache_budget 0), the design the
//                      toolkit's composite follows, as it was measured
//                      before the toolkit had it: the layers composited
//                      once into chunks of 256x256
//                      pixels in the display's format, each drawn by
//                      KOR_Map::drawView when it first comes into view, at
//                      most kChunksKept kept (the least recently shown one
//                      dropped); each frame the view copied row by row from
//                      the chunks it shows, then SDL_Flip; checked once
//                      against KOR_Map::draw's pixels
// The argument is the number of layers (3). With --kor_display=320x240x16
// the scene runs on the handheld's display. And the load:
//   BM_Kor_MapLoad     KOR_Map::LoadTMX of that map, its layers base64 + zlib
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include "bench_fixture.h"
#include "map/map_draw.h"
#include "map/map_tmx.h"
#include "support/png_file.h"
#include "support/temp_dir.h"
#include "support/tmx_writer.h"

namespace {

using kor_bench::display;

const int kCells = 200, kTile = 16;

// The map's files, made once in a directory of their own.
const std::string& map_file()
{
    static kor_support::TempDir dir("kor-bench-map");
    static std::string path;
    if (!path.empty()) return path;
    // Three tilesets of 8 tiles: opaque, keyed (magenta outside a disc), alpha.
    for (int kind = 0; kind < 3; kind++) {
        std::vector<unsigned char> px((size_t)8 * kTile * kTile * 4);
        for (int t = 0; t < 8; t++)
            for (int y = 0; y < kTile; y++)
                for (int x = 0; x < kTile; x++) {
                    unsigned char* p = &px[((size_t)y * 8 * kTile + t * kTile + x) * 4];
                    int dx = x - 8, dy = y - 8;
                    bool inside = dx * dx + dy * dy < 40;
                    p[0] = (unsigned char)(40 + t * 25);
                    p[1] = (unsigned char)(x * 15);
                    p[2] = (unsigned char)(y * 15);
                    p[3] = 255;
                    if (kind == 1 && !inside) { p[0] = 255; p[1] = 0; p[2] = 255; }
                    if (kind == 2) p[3] = (unsigned char)(inside ? 160 : 0);
                }
        kor_support::write_png(dir.file("set" + std::to_string(kind) + ".png"), 8 * kTile, kTile, kind == 2 ? 4 : 3,
                               px.data());
    }
    std::string tmx = "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" width=\"200\" height=\"200\" "
                      "tilewidth=\"16\" tileheight=\"16\" infinite=\"0\">\n";
    for (int kind = 0; kind < 3; kind++)
        tmx += " <tileset firstgid=\"" + std::to_string(1 + 8 * kind) + "\" name=\"s\" tilewidth=\"16\" "
               "tileheight=\"16\"><image source=\"set" + std::to_string(kind) + ".png\"" +
               (kind == 1 ? " trans=\"ff00ff\"" : "") + "/></tileset>\n";
    for (int kind = 0; kind < 3; kind++) {
        std::vector<uint32_t> g((size_t)kCells * kCells, 0);
        for (int i = 0; i < kCells * kCells; i++) {
            unsigned h = (unsigned)i * 2654435761u;
            if (kind == 0 || (kind == 1 && h % 3 == 0) || (kind == 2 && h % 6 == 1))
                g[(size_t)i] = (uint32_t)(1 + 8 * kind + (h >> 8) % 8);
        }
        tmx += " <layer id=\"" + std::to_string(kind + 1) + "\" name=\"l" + std::to_string(kind) +
               "\" width=\"200\" height=\"200\">" + kor_support::tmx_data(g, kCells, "base64", "zlib") + "</layer>\n";
    }
    tmx += "</map>\n";
    path = dir.write("map.tmx", tmx);
    return path;
}

// The scene's map, loaded once: with the default cache budget (its static
// layers drawn from their composite) or, live, with none (every layer
// drawn every frame).
KOR_Map* scene_map(bool live = true)
{
    static KOR_Map maps[2];
    KOR_Map& map = maps[live ? 1 : 0];
    if (map.layers.empty()) {
        display();
        kor_bench::QuietStdout quiet;
        map.LoadTMX(map_file().c_str());
        map.cache_budget = live ? 0 : KOR_MAP_CACHE_BUDGET;
    }
    return map.layers.size() == 3 ? &map : NULL;
}

// The camera of frame n: one pixel right a frame, one down every fourth,
// wrapping inside the map.
void camera(long n, SDL_Surface* screen, int& x, int& y)
{
    int range_x = kCells * kTile - screen->w, range_y = kCells * kTile - screen->h;
    x = (int)(n % range_x);
    y = (int)((n / 4) % range_y);
}

void finish(benchmark::State& state)
{
    state.counters["layers"] = 3;
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

// The toolkit's draw of the map with its cache budget or of the live one.
void map_scene(benchmark::State& state, bool live)
{
    SDL_Surface* screen = display();
    KOR_Map* map = scene_map(live);
    if (map == NULL) {
        state.SkipWithError("the map did not load");
        return;
    }
    map->anim_time = 0;
    long n = 0;
    for (auto _ : state) {
        int x, y;
        camera(n++, screen, x, y);
        map->draw(screen, x, y);
        SDL_Flip(screen);
    }
    finish(state);
}

void BM_Scene_MapKor(benchmark::State& state, int)
{
    map_scene(state, false);
}

void BM_Scene_MapLive(benchmark::State& state, int)
{
    map_scene(state, true);
}

void BM_Scene_MapRaw(benchmark::State& state, int)
{
    SDL_Surface* screen = display();
    KOR_Map* map = scene_map();
    if (map == NULL) {
        state.SkipWithError("the map did not load");
        return;
    }
    // The tilesets as a hand-written game prepares them.
    std::string dir = map_file().substr(0, map_file().rfind('/'));
    SDL_Surface* sets[3];
    for (int kind = 0; kind < 3; kind++) {
        SDL_Surface* raw = IMG_Load((dir + "/set" + std::to_string(kind) + ".png").c_str());
        if (kind == 1) SDL_SetColorKey(raw, SDL_SRCCOLORKEY | SDL_RLEACCEL, SDL_MapRGB(raw->format, 255, 0, 255));
        sets[kind] = kind == 2 ? SDL_DisplayFormatAlpha(raw) : SDL_DisplayFormat(raw);
        SDL_FreeSurface(raw);
    }
    long n = 0;
    for (auto _ : state) {
        int cx, cy;
        camera(n++, screen, cx, cy);
        for (int kind = 0; kind < 3; kind++) {
            const KOR_MapLayer& l = map->layers[(size_t)kind];
            int c0 = cx / kTile, r0 = cy / kTile;
            int c1 = (cx + screen->w - 1) / kTile, r1 = (cy + screen->h - 1) / kTile;
            for (int r = r0; r <= r1; r++)
                for (int c = c0; c <= c1; c++) {
                    uint32_t g = l.gids[(size_t)r * kCells + c];
                    if (g == 0) continue;
                    int t = (int)((g - 1) % 8);
                    SDL_Rect src = {(Sint16)(t * kTile), 0, kTile, kTile};
                    SDL_Rect dst = {(Sint16)(c * kTile - cx), (Sint16)(r * kTile - cy), 0, 0};
                    SDL_BlitSurface(sets[kind], &src, screen, &dst);
                }
        }
        SDL_Flip(screen);
    }
    for (SDL_Surface* s : sets) SDL_FreeSurface(s);
    finish(state);
}

void BM_Scene_MapCopy(benchmark::State& state, int)
{
    SDL_Surface* screen = display();
    // A source as large as the map's width and the view's height, per layer.
    int bpp = screen->format->BytesPerPixel;
    size_t src_pitch = (size_t)kCells * kTile * bpp;
    std::vector<Uint8> source[3];
    for (auto& s : source) s.assign(src_pitch * (size_t)screen->h, 0x5A);
    size_t row = (size_t)screen->w * bpp;
    benchmark::DoNotOptimize(row);
    long n = 0;
    for (auto _ : state) {
        int cx, cy;
        camera(n++, screen, cx, cy);
        if (SDL_MUSTLOCK(screen)) SDL_LockSurface(screen);
        for (auto& s : source) {
            const Uint8* from = s.data() + (size_t)cx * bpp;
            Uint8* to = (Uint8*)screen->pixels;
            for (int y = 0; y < screen->h; y++) {
                memcpy(to, from, row);
                from += src_pitch;
                to += screen->pitch;
            }
        }
        if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
        SDL_Flip(screen);
    }
    finish(state);
}

// The chunks of the composite: kChunk pixels square, at most kChunksKept
// (about twice what an 800x600 view shows: 4 x 3, or 5 x 4 across edges).
const int kChunk = 256, kChunksKept = 40;

struct Chunk {
    int cx = 0, cy = 0;   // its place, in chunks
    long shown = -1;      // the frame that last showed it
    SDL_Surface* pixels = NULL;
};

struct Chunks {
    std::vector<Chunk> kept;
    long made = 0;

    // The chunk at (cx, cy), composited now when it is not kept.
    Chunk& at(KOR_Map* map, SDL_Surface* screen, int cx, int cy, long frame)
    {
        for (Chunk& c : kept) {
            if (c.cx == cx && c.cy == cy && c.pixels != NULL) {
                c.shown = frame;
                return c;
            }
        }
        Chunk* slot = NULL;
        if ((int)kept.size() < kChunksKept) {
            kept.push_back(Chunk());
            slot = &kept.back();
        } else {
            slot = &kept[0];
            for (Chunk& c : kept) {
                if (c.shown < slot->shown) slot = &c;
            }
        }
        const SDL_PixelFormat* f = screen->format;
        if (slot->pixels == NULL) {
            slot->pixels = SDL_CreateRGBSurface(SDL_SWSURFACE, kChunk, kChunk, f->BitsPerPixel, f->Rmask, f->Gmask,
                                                f->Bmask, f->Amask);
        }
        slot->cx = cx;
        slot->cy = cy;
        slot->shown = frame;
        SDL_FillRect(slot->pixels, NULL, 0);
        SDL_Rect all = {0, 0, (Uint16)kChunk, (Uint16)kChunk};
        map->drawView(slot->pixels, all, cx * kChunk, cy * kChunk);
        made++;
        return *slot;
    }

    // The view at camera (x, y) copied onto the screen from the chunks.
    void show(KOR_Map* map, SDL_Surface* screen, int x, int y, long frame)
    {
        const int bpp = screen->format->BytesPerPixel;
        for (int cy = y / kChunk; cy * kChunk < y + screen->h; cy++) {
            for (int cx = x / kChunk; cx * kChunk < x + screen->w; cx++) {
                Chunk& c = at(map, screen, cx, cy, frame);
                int x0 = std::max(x, cx * kChunk), x1 = std::min(x + screen->w, (cx + 1) * kChunk);
                int y0 = std::max(y, cy * kChunk), y1 = std::min(y + screen->h, (cy + 1) * kChunk);
                size_t row = (size_t)(x1 - x0) * bpp;
                const Uint8* from = (const Uint8*)c.pixels->pixels + (size_t)(y0 - cy * kChunk) * c.pixels->pitch +
                                    (size_t)(x0 - cx * kChunk) * bpp;
                Uint8* to = (Uint8*)screen->pixels + (size_t)(y0 - y) * screen->pitch + (size_t)(x0 - x) * bpp;
                for (int r = y0; r < y1; r++) {
                    memcpy(to, from, row);
                    from += c.pixels->pitch;
                    to += screen->pitch;
                }
            }
        }
    }

    ~Chunks()
    {
        for (Chunk& c : kept) SDL_FreeSurface(c.pixels);
    }
};

void BM_Scene_MapChunks(benchmark::State& state, int)
{
    SDL_Surface* screen = display();
    KOR_Map* map = scene_map();
    if (map == NULL) {
        state.SkipWithError("the map did not load");
        return;
    }
    if (SDL_MUSTLOCK(screen)) {
        state.SkipWithError("the display needs locking");
        return;
    }
    map->anim_time = 0;
    Chunks chunks;
    {
        // The composite must show what the map's own draw shows.
        int x, y;
        camera(12345, screen, x, y);
        map->draw(screen, x, y);
        std::vector<Uint8> direct((Uint8*)screen->pixels, (Uint8*)screen->pixels + (size_t)screen->pitch * screen->h);
        chunks.show(map, screen, x, y, -1);
        if (memcmp(direct.data(), screen->pixels, direct.size()) != 0) {
            state.SkipWithError("the chunks show other pixels than KOR_Map::draw");
            return;
        }
    }
    long n = 0;
    for (auto _ : state) {
        int x, y;
        camera(n, screen, x, y);
        chunks.show(map, screen, x, y, n);
        n++;
        SDL_Flip(screen);
    }
    finish(state);
    state.counters["chunks_made"] = (double)chunks.made;
    state.counters["chunk_kb"] = (double)kChunk * kChunk * screen->format->BytesPerPixel / 1024.0;
}

void BM_Kor_MapLoad(benchmark::State& state, int)
{
    display();
    const std::string& path = map_file();
    for (auto _ : state) {
        KOR_Map map;
        kor_bench::QuietStdout quiet;
        if (map.LoadTMX(path.c_str()) != 0) {
            state.SkipWithError("the map did not load");
            return;
        }
        map.free();
    }
}

}  // namespace

static kor_bench::AddCases added({
    {"BM_Scene_MapKor/3", BM_Scene_MapKor, 3},
    {"BM_Scene_MapLive/3", BM_Scene_MapLive, 3},
    {"BM_Scene_MapRaw/3", BM_Scene_MapRaw, 3},
    {"BM_Scene_MapCopy/3", BM_Scene_MapCopy, 3},
    {"BM_Scene_MapChunks/3", BM_Scene_MapChunks, 3},
    {"BM_Kor_MapLoad/200", BM_Kor_MapLoad, 200},
});
