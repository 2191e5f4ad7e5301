// kor-bench-sdl2's presents: the 320x240 frames of kor-bench's
// BM_Present_* (present_cases.h) shown through SDL2's software renderer
// with SDL_RenderSetLogicalSize and integer scaling, nearest neighbour, as
// an SDL2 game would scale its frame: the frame uploaded to a streaming
// texture, the renderer cleared, the texture copied, presented. The tall
// pixels case (1x2) has no logical size of SDL2's: the texture is copied
// onto the whole output. Dirty rectangles have no counterpart.
#include "present_sdl2.h"

#include <cstdio>
#include <string>

#include <SDL.h>

#include "present_cases.h"

namespace {

using kor_present::kCases;
using kor_present::kLogicalH;
using kor_present::kLogicalW;

void BM_Present_Sdl2Logical(benchmark::State& state, int index)
{
    const kor_present::PresentCase& c = kCases[index];
    Uint32 format = c.bpp == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, kLogicalW * c.fx, kLogicalH * c.fy, c.bpp, format);
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, kLogicalW, kLogicalH, c.bpp, format);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_Renderer* renderer = out != NULL ? SDL_CreateSoftwareRenderer(out) : NULL;
    SDL_Texture* texture = renderer != NULL ? SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING,
                                                                kLogicalW, kLogicalH)
                                            : NULL;
    if (frame == NULL || texture == NULL) {
        state.SkipWithError(("cannot make the renderer: " + std::string(SDL_GetError())).c_str());
    } else {
        for (int y = 0; y < kLogicalH; y++)
            for (int x = 0; x < kLogicalW; x++) {
                SDL_Rect at = {x, y, 1, 1};
                SDL_FillRect(frame, &at, SDL_MapRGB(frame->format, (Uint8)(x * 3), (Uint8)(y * 5), (Uint8)(x ^ y)));
            }
        if (c.fx == c.fy) {
            SDL_RenderSetLogicalSize(renderer, kLogicalW, kLogicalH);
            SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
        }
        for (auto _ : state) {
            SDL_UpdateTexture(texture, NULL, frame->pixels, frame->pitch);
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, NULL, NULL);
            SDL_RenderPresent(renderer);
        }
        state.SetBytesProcessed(state.iterations() * (long long)out->w * out->h * out->format->BytesPerPixel);
        state.counters["out_w"] = out->w;
        state.counters["out_h"] = out->h;
    }
    if (texture != NULL) SDL_DestroyTexture(texture);
    if (renderer != NULL) SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(frame);
    SDL_FreeSurface(out);
}

}  // namespace

void kor_register_present_sdl2()
{
    for (int i = 0; i < kor_present::kCaseCount; i++) {
        if (kCases[i].rects > 0) continue;
        std::string name = "BM_Present_Sdl2Logical/" + std::to_string(i);
        benchmark::RegisterBenchmark(name.c_str(), [i](benchmark::State& state) { BM_Present_Sdl2Logical(state, i); });
    }
}
