// The presents of a logical display: a 320x240 frame scaled onto the real
// display by KOR_ScaleRect (what KOR_Present and KOR_PresentRects do before
// SDL flips or updates), by case (present_cases.h):
//   BM_Present_Kor    the toolkit's scaler
//   BM_Present_Copy   the copy limit: one memcpy of the output's bytes (for
//                     rectangles, a row memcpy of each output rectangle)
//   BM_Present_Plain  a plain per-pixel nearest-neighbour loop over the same
//                     output pixels
// SDL2's logical size on its software renderer doing the same whole frames
// is BM_Present_Sdl2Logical in kor-bench-sdl2. One iteration is one present.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_fixture.h"
#include "present_cases.h"
#include "scene_art.h"
#include "engine/engine_scale.h"

namespace {

using kor_present::kCases;
using kor_present::kLogicalH;
using kor_present::kLogicalW;

struct Frames {
    SDL_Surface* logical = NULL;
    SDL_Surface* out = NULL;
    SDL_Surface* copy_source = NULL;  // a frame of the output's size, for the copy limit
    KOR_ScaleMap map = {};
    std::vector<SDL_Rect> rects;      // logical rectangles
    std::vector<SDL_Rect> out_rects;  // what they cover on the output
};

Frames make(int index)
{
    const kor_present::PresentCase& c = kCases[index];
    Frames f;
    Uint32 r = c.bpp == 16 ? 0xF800 : 0xFF0000, g = c.bpp == 16 ? 0x07E0 : 0xFF00, b = c.bpp == 16 ? 0x1F : 0xFF;
    int w = kLogicalW * c.fx, h = kLogicalH * c.fy;
    f.logical = SDL_CreateRGBSurface(SDL_SWSURFACE, kLogicalW, kLogicalH, c.bpp, r, g, b, 0);
    f.out = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, c.bpp, r, g, b, 0);
    f.copy_source = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, c.bpp, r, g, b, 0);
    if (f.logical == NULL || f.out == NULL || f.copy_source == NULL) return f;
    for (int y = 0; y < kLogicalH; y++)
        for (int x = 0; x < kLogicalW; x++) {
            int cr, cg, cb;
            kor_scene::background_rgb(x, y, cr, cg, cb);
            SDL_Rect at = {(Sint16)x, (Sint16)y, 1, 1};
            SDL_FillRect(f.logical, &at, SDL_MapRGB(f.logical->format, (Uint8)cr, (Uint8)cg, (Uint8)cb));
        }
    f.map = {kLogicalW, kLogicalH, 0, 0, w, h};
    if (c.rects > 0) {
        // Each sprite's rectangle covers where it was and where it is (it
        // moves by up to 3 pixels a frame).
        for (const kor_scene::Mover& m : kor_scene::movers(c.rects, kLogicalW, kLogicalH)) {
            SDL_Rect lr = {(Sint16)(m.x > 3 ? m.x - 3 : 0), (Sint16)(m.y > 3 ? m.y - 3 : 0), kor_scene::kSize + 6,
                           kor_scene::kSize + 6};
            SDL_Rect out;
            if (KOR_ScaleArea(f.map, &lr, w, h, &out) == 0) {
                f.rects.push_back(lr);
                f.out_rects.push_back(out);
            }
        }
    }
    return f;
}

void release(Frames& f)
{
    SDL_FreeSurface(f.logical);
    SDL_FreeSurface(f.out);
    SDL_FreeSurface(f.copy_source);
}

void finish(benchmark::State& state, const Frames& f)
{
    long long bytes = 0;
    if (f.out_rects.empty()) bytes = (long long)f.out->w * f.out->h * f.out->format->BytesPerPixel;
    for (const SDL_Rect& r : f.out_rects) bytes += (long long)r.w * r.h * f.out->format->BytesPerPixel;
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["out_w"] = f.out->w;
    state.counters["out_h"] = f.out->h;
}

void BM_Present_Kor(benchmark::State& state, int index)
{
    Frames f = make(index);
    if (f.out == NULL) {
        state.SkipWithError("cannot make the surfaces");
        return;
    }
    for (auto _ : state) {
        if (f.rects.empty()) {
            KOR_ScaleRect(f.logical, f.out, f.map, NULL, NULL);
        } else {
            for (const SDL_Rect& r : f.rects) KOR_ScaleRect(f.logical, f.out, f.map, &r, NULL);
        }
        benchmark::ClobberMemory();
    }
    finish(state, f);
    release(f);
}

void BM_Present_Copy(benchmark::State& state, int index)
{
    Frames f = make(index);
    if (f.out == NULL) {
        state.SkipWithError("cannot make the surfaces");
        return;
    }
    const int bpp = f.out->format->BytesPerPixel, pitch = f.out->pitch;
    for (auto _ : state) {
        if (f.out_rects.empty()) {
            memcpy(f.out->pixels, f.copy_source->pixels, (size_t)pitch * f.out->h);
        } else {
            for (const SDL_Rect& r : f.out_rects) {
                for (int y = r.y; y < r.y + r.h; y++) {
                    size_t at = (size_t)y * pitch + (size_t)r.x * bpp;
                    memcpy((Uint8*)f.out->pixels + at, (const Uint8*)f.copy_source->pixels + at, (size_t)r.w * bpp);
                }
            }
        }
        benchmark::ClobberMemory();
    }
    finish(state, f);
    release(f);
}

// Every output pixel read from its source pixel, one at a time.
template <typename Pixel>
void plain_nearest(const Frames& f, const SDL_Rect& r)
{
    const KOR_ScaleMap& m = f.map;
    for (int y = r.y; y < r.y + r.h; y++) {
        const Pixel* src = (const Pixel*)((const Uint8*)f.logical->pixels + (size_t)(y * m.src_h / m.dst_h) *
                                          f.logical->pitch);
        Pixel* dst = (Pixel*)((Uint8*)f.out->pixels + (size_t)y * f.out->pitch);
        for (int x = r.x; x < r.x + r.w; x++) dst[x] = src[x * m.src_w / m.dst_w];
    }
}

void BM_Present_Plain(benchmark::State& state, int index)
{
    Frames f = make(index);
    if (f.out == NULL) {
        state.SkipWithError("cannot make the surfaces");
        return;
    }
    std::vector<SDL_Rect> rects = f.out_rects;
    if (rects.empty()) rects.push_back({0, 0, (Uint16)f.out->w, (Uint16)f.out->h});
    const bool wide = f.out->format->BytesPerPixel == 4;
    for (auto _ : state) {
        for (const SDL_Rect& r : rects) {
            if (wide) plain_nearest<Uint32>(f, r);
            else plain_nearest<Uint16>(f, r);
        }
        benchmark::ClobberMemory();
    }
    finish(state, f);
    release(f);
}

kor_bench::AddCases added({
    {"BM_Present_Kor/0", BM_Present_Kor, 0},   {"BM_Present_Copy/0", BM_Present_Copy, 0},
    {"BM_Present_Plain/0", BM_Present_Plain, 0}, {"BM_Present_Kor/1", BM_Present_Kor, 1},
    {"BM_Present_Copy/1", BM_Present_Copy, 1},   {"BM_Present_Plain/1", BM_Present_Plain, 1},
    {"BM_Present_Kor/2", BM_Present_Kor, 2},     {"BM_Present_Copy/2", BM_Present_Copy, 2},
    {"BM_Present_Plain/2", BM_Present_Plain, 2}, {"BM_Present_Kor/3", BM_Present_Kor, 3},
    {"BM_Present_Copy/3", BM_Present_Copy, 3},   {"BM_Present_Plain/3", BM_Present_Plain, 3},
    {"BM_Present_Kor/4", BM_Present_Kor, 4},     {"BM_Present_Copy/4", BM_Present_Copy, 4},
    {"BM_Present_Plain/4", BM_Present_Plain, 4},
});

}  // namespace
