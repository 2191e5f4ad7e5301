// The blit paths of a colour-keyed frame, for the throughput chart: SDL's
// plain colour-key blit, its RLE blit, and a memcpy of the same rows (what
// copying the pixels costs at the least).
#include <cstring>

#include <benchmark/benchmark.h>

#include "bench_fixture.h"

namespace {

using kor_bench::display;

void blit_loop(benchmark::State& state, int size, Uint32 key_flags)
{
    SDL_Surface* screen = display();
    SDL_Surface* frame = kor_bench::disc_frame(size, key_flags);
    Sint16 x = (Sint16)((screen->w - size) / 2), y = (Sint16)((screen->h - size) / 2);
    for (auto _ : state) {
        SDL_Rect to = {x, y, 0, 0};
        SDL_BlitSurface(frame, NULL, screen, &to);
    }
    SDL_FreeSurface(frame);
    state.counters["pixels"] = size * size;
}

void BM_Path_Key(benchmark::State& state, int size)
{
    blit_loop(state, size, SDL_SRCCOLORKEY);
}

void BM_Path_Rle(benchmark::State& state, int size)
{
    blit_loop(state, size, SDL_SRCCOLORKEY | SDL_RLEACCEL);
}

void BM_Path_Copy(benchmark::State& state, int size)
{
    SDL_Surface* screen = display();
    SDL_Surface* frame = kor_bench::disc_frame(size, 0);
    int x = (screen->w - size) / 2, y = (screen->h - size) / 2;
    int bpp = screen->format->BytesPerPixel;
    if (SDL_MUSTLOCK(screen)) SDL_LockSurface(screen);
    if (SDL_MUSTLOCK(frame)) SDL_LockSurface(frame);
    for (auto _ : state) {
        Uint8* dst = (Uint8*)screen->pixels + y * screen->pitch + x * bpp;
        const Uint8* src = (const Uint8*)frame->pixels;
        for (int row = 0; row < size; row++) {
            memcpy(dst, src, (size_t)size * bpp);
            dst += screen->pitch;
            src += frame->pitch;
        }
        benchmark::ClobberMemory();
    }
    if (SDL_MUSTLOCK(frame)) SDL_UnlockSurface(frame);
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
    SDL_FreeSurface(frame);
    state.counters["pixels"] = size * size;
}

}  // namespace

static kor_bench::AddCases added({
    {"BM_Path_Key/16", BM_Path_Key, 16},
    {"BM_Path_Rle/16", BM_Path_Rle, 16},
    {"BM_Path_Copy/16", BM_Path_Copy, 16},
    {"BM_Path_Key/32", BM_Path_Key, 32},
    {"BM_Path_Rle/32", BM_Path_Rle, 32},
    {"BM_Path_Copy/32", BM_Path_Copy, 32},
    {"BM_Path_Key/64", BM_Path_Key, 64},
    {"BM_Path_Rle/64", BM_Path_Rle, 64},
    {"BM_Path_Copy/64", BM_Path_Copy, 64},
    {"BM_Path_Key/128", BM_Path_Key, 128},
    {"BM_Path_Rle/128", BM_Path_Rle, 128},
    {"BM_Path_Copy/128", BM_Path_Copy, 128},
    {"BM_Path_Key/256", BM_Path_Key, 256},
    {"BM_Path_Rle/256", BM_Path_Rle, 256},
    {"BM_Path_Copy/256", BM_Path_Copy, 256},
});
