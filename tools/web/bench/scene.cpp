// The sprite scene of kor-bench (bench/scene_art.h), for comparing the
// browser build with the native one in the same run: 200 animated 32x32
// colour-keyed sprites move over a patterned background; each frame
// restores their backgrounds, moves them, saves and draws them
// (KOR_Sprite's clearBG, updateBG, draw), then presents the display
// (SDL_Flip: natively SDL's dummy driver, in the browser the canvas).
//   scene WIDTHxHEIGHTxBPP [FRAMES]
// Prints the draw time and the present time a frame, in ms, the best of
// five runs of FRAMES (300) frames:
//   scene 320x240x16: draw 0.1234 ms, present 0.0456 ms a frame
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "kor.h"
#include "scene_art.h"

using Clock = std::chrono::steady_clock;

static double ms_since(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

int main(int argc, char* argv[])
{
    int w = 0, h = 0, bpp = 0;
    if (argc < 2 || !kor_scene::parse_display(argv[1], w, h, bpp)) {
        fprintf(stderr, "usage: scene WIDTHxHEIGHTxBPP [FRAMES]\n");
        return 2;
    }
    const int frames = argc > 2 ? atoi(argv[2]) : 300;
    const int count = 200, runs = 5;
    KOR_SetLog(KOR_LOG_ERRORS);
    KOR_Engine engine;
    SDL_Surface* screen = engine.open(w, h, bpp);
    if (screen == NULL || frames < 1) return 1;

    // The frames as PNG files, loaded as a game loads them.
    std::vector<std::string> files;
    for (int f = 0; f < kor_scene::kFrames; f++) {
        std::vector<unsigned char> rgb = kor_scene::disc_pixels(kor_scene::kSize, f * 40);
        SDL_Surface* s = SDL_CreateRGBSurfaceFrom(rgb.data(), kor_scene::kSize, kor_scene::kSize, 24,
                                                  kor_scene::kSize * 3, 0x0000FF, 0x00FF00, 0xFF0000, 0);
        std::string file = "/tmp/kor-scene-" + std::to_string(f) + ".png";
        if (s == NULL || KOR_SavePNG(s, file) != 0) return 1;
        SDL_FreeSurface(s);
        files.push_back(file);
    }
    KOR_SpriteBase set;
    if (set.initFiles(files, kor_scene::kPause, kor_scene::kKeyR, kor_scene::kKeyG, kor_scene::kKeyB) != 0) {
        fprintf(stderr, "scene: the frames did not load: %s\n", KOR_SurfaceLoadError());
        return 1;
    }

    for (int y = 0; y < h; y += 4) {
        for (int x = 0; x < w; x += 4) {
            int r, g, b;
            kor_scene::background_rgb(x, y, r, g, b);
            SDL_Rect at = {(Sint16)x, (Sint16)y, 4, 4};
            SDL_FillRect(screen, &at, SDL_MapRGB(screen->format, (Uint8)r, (Uint8)g, (Uint8)b));
        }
    }
    std::vector<kor_scene::Mover> movers = kor_scene::movers(count, w, h);
    std::vector<KOR_Sprite> sprites((size_t)count);
    for (int i = 0; i < count; i++) {
        sprites[i].init(&set, screen);
        sprites[i].setSpeed(1.0f);
        sprites[i].setFrame(i % kor_scene::kFrames);
        sprites[i].set(movers[i].x, movers[i].y);
        sprites[i].updateBG();
        sprites[i].draw();
    }
    SDL_Flip(screen);

    double best_draw = 1e9, best_present = 1e9;
    for (int run = 0; run < runs; run++) {
        double draw = 0, present = 0;
        for (int f = 0; f < frames; f++) {
            Clock::time_point t = Clock::now();
            for (int i = count - 1; i >= 0; i--) sprites[i].clearBG();
            for (int i = 0; i < count; i++) {
                movers[i].step(w, h);
                sprites[i].set(movers[i].x, movers[i].y);
                sprites[i].updateBG();
                sprites[i].draw();
            }
            draw += ms_since(t);
            t = Clock::now();
            SDL_Flip(screen);
            present += ms_since(t);
        }
        if (draw / frames < best_draw) best_draw = draw / frames;
        if (present / frames < best_present) best_present = present / frames;
    }
    printf("scene %dx%dx%d: draw %.4f ms, present %.4f ms a frame\n", w, h, bpp, best_draw, best_present);
    for (KOR_Sprite& s : sprites) s.free();
    set.free();
    engine.finalize();
    return 0;
}
