// kor-bench-sdl2: the sprite scene of kor-bench (bench_scene.cpp) written for
// SDL2 surfaces, as a game on SDL2 without a renderer would write it: frames
// converted to the display's format with an RLE colour key, each sprite's
// background saved and restored by SDL_BlitSurface into a surface of its
// own, one tick reading per frame, SDL_UpdateWindowSurface to present.
//
//   kor-bench-sdl2 [--kor_rounds=N] [--kor_display=WxHxBPP] [benchmark options]
//
// SDL2 gives a window the surface its driver chooses (32-bit on the dummy
// driver); for a 16-bit display the scene is drawn on a 16-bit surface that
// is blitted to the window's surface before each present, which is how a
// game keeps a 16-bit frame buffer on SDL2 (BM_Scene_Sdl2); the same without
// that conversion is BM_Scene_Sdl2Unconverted. The alpha scene
// (BM_Scene_Sdl2Alpha) draws the soft-edged RGBA figures of
// kor_scene::soft_pixels instead, each converted to a 32-bit format with
// alpha as SDL2 blends it fastest onto the frame buffer (ARGB8888,
// SDL_BLENDMODE_BLEND). BM_Scene_Sdl2Loop is bench_loop.cpp's bare frame
// loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "present_sdl2.h"
#include "scene_art.h"

namespace {

using kor_scene::kSize;

int g_w = 800, g_h = 600, g_bpp = 32;
SDL_Window* g_window = NULL;
SDL_Surface* g_window_surface = NULL;
SDL_Surface* g_screen = NULL;  // the window's surface, or the 16-bit frame buffer
std::vector<SDL_Surface*> g_frames;
std::vector<SDL_Surface*> g_alpha_frames;

bool open_display()
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "kor-bench-sdl2: cannot start SDL: %s\n", SDL_GetError());
        return false;
    }
    g_window = SDL_CreateWindow("kor-bench-sdl2", 0, 0, g_w, g_h, 0);
    g_window_surface = g_window ? SDL_GetWindowSurface(g_window) : NULL;
    if (g_window_surface == NULL) {
        fprintf(stderr, "kor-bench-sdl2: cannot open the display: %s\n", SDL_GetError());
        return false;
    }
    g_screen = g_window_surface;
    if (g_window_surface->format->BitsPerPixel != g_bpp) {
        g_screen = SDL_CreateRGBSurfaceWithFormat(0, g_w, g_h, g_bpp,
                                                  g_bpp == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888);
        if (g_screen == NULL) {
            fprintf(stderr, "kor-bench-sdl2: cannot make a %d-bit frame buffer: %s\n", g_bpp, SDL_GetError());
            return false;
        }
    }
    for (int i = 0; i < kor_scene::kFrames; i++) {
        std::vector<unsigned char> rgb = kor_scene::disc_pixels(kSize, 40 * i);
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), kSize, kSize, 24, kSize * 3,
                                                                  SDL_PIXELFORMAT_RGB24);
        SDL_Surface* frame = picture ? SDL_ConvertSurface(picture, g_screen->format, 0) : NULL;
        SDL_FreeSurface(picture);
        if (frame == NULL) {
            fprintf(stderr, "kor-bench-sdl2: cannot make a frame: %s\n", SDL_GetError());
            return false;
        }
        SDL_SetColorKey(frame, SDL_TRUE, SDL_MapRGB(frame->format, kor_scene::kKeyR, kor_scene::kKeyG,
                                                    kor_scene::kKeyB));
        SDL_SetSurfaceRLE(frame, 1);
        g_frames.push_back(frame);

        std::vector<unsigned char> rgba = kor_scene::soft_pixels(kSize, 40 * i);
        SDL_Surface* soft = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), kSize, kSize, 32, kSize * 4,
                                                               SDL_PIXELFORMAT_RGBA32);
        SDL_Surface* alpha = soft ? SDL_ConvertSurfaceFormat(soft, SDL_PIXELFORMAT_ARGB8888, 0) : NULL;
        SDL_FreeSurface(soft);
        if (alpha == NULL) {
            fprintf(stderr, "kor-bench-sdl2: cannot make an alpha frame: %s\n", SDL_GetError());
            return false;
        }
        SDL_SetSurfaceBlendMode(alpha, SDL_BLENDMODE_BLEND);
        g_alpha_frames.push_back(alpha);
    }
    return true;
}

// convert: copy a 16-bit frame buffer to the window's surface first.
void present(bool convert)
{
    if (convert && g_screen != g_window_surface) SDL_BlitSurface(g_screen, NULL, g_window_surface, NULL);
    SDL_UpdateWindowSurface(g_window);
}

void scene(benchmark::State& state, int count, bool convert, const std::vector<SDL_Surface*>& frames)
{
    SDL_Surface* screen = g_screen;
    for (int y = 0; y < screen->h; y += 4) {
        for (int x = 0; x < screen->w; x += 4) {
            int r, g, b;
            kor_scene::background_rgb(x, y, r, g, b);
            SDL_Rect at = {x, y, 4, 4};
            SDL_FillRect(screen, &at, SDL_MapRGB(screen->format, (Uint8)r, (Uint8)g, (Uint8)b));
        }
    }
    std::vector<kor_scene::Mover> movers = kor_scene::movers(count, screen->w, screen->h);
    std::vector<SDL_Surface*> saved((size_t)count);
    std::vector<SDL_Rect> at((size_t)count);
    std::vector<kor_scene::Animation> anim((size_t)count);
    Uint32 now = SDL_GetTicks();
    for (int i = 0; i < count; i++) {
        saved[i] = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, screen->format->BitsPerPixel,
                                                  screen->format->format);
        anim[i] = {i % kor_scene::kFrames, now};
        at[i] = {movers[i].x, movers[i].y, kSize, kSize};
        SDL_Rect r = at[i];
        SDL_BlitSurface(screen, &r, saved[i], NULL);
        r = at[i];
        SDL_BlitSurface(frames[anim[i].frame], NULL, screen, &r);
    }
    present(convert);
    for (auto _ : state) {
        for (int i = count - 1; i >= 0; i--) {
            SDL_Rect r = at[i];
            SDL_BlitSurface(saved[i], NULL, screen, &r);
        }
        now = SDL_GetTicks();
        for (int i = 0; i < count; i++) {
            movers[i].step(screen->w, screen->h);
            at[i] = {movers[i].x, movers[i].y, kSize, kSize};
            SDL_Rect r = at[i];
            SDL_BlitSurface(screen, &r, saved[i], NULL);
            anim[i].step(now);
            r = at[i];
            SDL_BlitSurface(frames[anim[i].frame], NULL, screen, &r);
        }
        present(convert);
    }
    for (SDL_Surface* s : saved) SDL_FreeSurface(s);
    state.counters["sprites"] = count;
}

// The bare frame loop of bench_loop.cpp: the events read, the clock, the
// window's surface presented (converted first from a 16-bit frame buffer).
void loop(benchmark::State& state)
{
    for (auto _ : state) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        benchmark::DoNotOptimize(SDL_GetTicks());
        present(true);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 1, kept = 1;
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], "--kor_rounds=", 13) == 0) {
            rounds = atoi(argv[i] + 13);
            if (rounds < 1 || rounds > 1000) {
                fprintf(stderr, "kor-bench-sdl2: --kor_rounds must be 1 to 1000\n");
                return 1;
            }
        } else if (strncmp(argv[i], "--kor_display=", 14) == 0) {
            if (!kor_scene::parse_display(argv[i] + 14, g_w, g_h, g_bpp)) {
                fprintf(stderr, "kor-bench-sdl2: --kor_display must be WxHxBPP, BPP 16 or 32, sides 64 to 8192\n");
                return 1;
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!open_display()) return 1;

    // BM_Scene_Sdl2 presents what it drew. For a 16-bit display,
    // BM_Scene_Sdl2Unconverted leaves out the conversion to the window's
    // 32-bit surface, what SDL2 would cost with a 16-bit window.
    bool converts = g_screen != g_window_surface;
    for (int r = 0; r < rounds; r++) {
        for (int count : {50, 200, 1000}) {
            for (bool convert : {true, false}) {
                if (!convert && !converts) continue;
                std::string name = std::string(convert ? "BM_Scene_Sdl2/" : "BM_Scene_Sdl2Unconverted/") +
                                   std::to_string(count);
                benchmark::RegisterBenchmark(name.c_str(), [count, convert](benchmark::State& state) {
                    scene(state, count, convert, g_frames);
                });
            }
            if (count == 1000) continue;
            std::string alpha = "BM_Scene_Sdl2Alpha/" + std::to_string(count);
            benchmark::RegisterBenchmark(alpha.c_str(), [count](benchmark::State& state) {
                scene(state, count, true, g_alpha_frames);
            });
        }
        benchmark::RegisterBenchmark("BM_Scene_Sdl2Loop/0", [](benchmark::State& state) { loop(state); });
        kor_register_present_sdl2();
    }
    SDL_version v;
    SDL_GetVersion(&v);
    char version[32];
    snprintf(version, sizeof version, "%d.%d.%d", v.major, v.minor, v.patch);
    char mode[48];
    snprintf(mode, sizeof mode, "%dx%dx%d", g_w, g_h, g_bpp);
    benchmark::AddCustomContext("sdl_version", version);
    benchmark::AddCustomContext("kor_rounds", std::to_string(rounds));
    benchmark::AddCustomContext("kor_display", mode);
    benchmark::AddCustomContext("kor_library", std::string("SDL2 surfaces, SDL ") + version);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (SDL_Surface* f : g_frames) SDL_FreeSurface(f);
    for (SDL_Surface* f : g_alpha_frames) SDL_FreeSurface(f);
    if (g_screen != g_window_surface) SDL_FreeSurface(g_screen);
    SDL_DestroyWindow(g_window);
    SDL_Quit();
    return 0;
}
