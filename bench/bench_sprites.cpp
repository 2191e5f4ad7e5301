// KOR_Sprite::draw of colour-keyed frames against SDL_BlitSurface of the
// same frames onto the same display, still and animated.
#include <map>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_fixture.h"
#include "video/video_sprites.h"

namespace {

using kor_bench::display;

// Frame sets stay loaded for the whole run, one per directory.
KOR_SpriteBase* frame_set(const std::string& dir)
{
    // Map nodes stay put when other directories are added, so a pointer returned earlier remains
    // valid for the rest of the run.
    static std::map<std::string, KOR_SpriteBase> sets;
    KOR_SpriteBase& set = sets[dir];
    // An empty set counts as not loaded, so a directory that gave no frames is tried again on the
    // next call.
    if (set.frameCount() == 0) {
        display();
        kor_bench::QuietStdout quiet;
        set.init(dir.c_str());
    }
    return &set;
}

// Looks at frame 0 alone, and at the count first so that an empty set is never asked for a frame.
// On false the benchmark is already marked as skipped and the caller just returns.
bool usable(benchmark::State& state, KOR_SpriteBase* set)
{
    if (set->frameCount() < 1 || set->frame(0)->image == NULL) {
        state.SkipWithError("frame set did not load");
        return false;
    }
    return true;
}

// Centred on the display.
int place(int size, int span) { return (span - size) / 2; }

// Placement is done once, before timing. On a display 640 wide, a 16-pixel frame goes to x = (640
// - 16) / 2 = 312.
void BM_Kor_SpriteDraw(benchmark::State& state, int size)
{
    SDL_Surface* screen = display();
    KOR_SpriteBase* set = frame_set(kor_bench::sprite_dir(size));
    if (!usable(state, set)) return;
    KOR_Sprite sprite;
    sprite.init(set, screen);
    sprite.set(place(size, screen->w), place(size, screen->h));
    for (auto _ : state) {
        sprite.draw();
    }
    sprite.free();
    state.counters["pixels"] = size * size;
}

// Blits the very surface the toolkit's set holds, so both sides start from the same pixels and
// flags and differ only in the drawing path.
void BM_Raw_SpriteDraw(benchmark::State& state, int size)
{
    SDL_Surface* screen = display();
    KOR_SpriteBase* set = frame_set(kor_bench::sprite_dir(size));
    if (!usable(state, set)) return;
    SDL_Surface* frame = set->frame(0)->image;
    Sint16 x = (Sint16)place(size, screen->w), y = (Sint16)place(size, screen->h);
    for (auto _ : state) {
        // Rebuilt on every pass because SDL_BlitSurface writes the clipped rectangle back into it;
        // the width and height given here are ignored.
        SDL_Rect to = {x, y, 0, 0};
        SDL_BlitSurface(frame, NULL, screen, &to);
    }
    state.counters["pixels"] = size * size;
}

// A running animation reads the tick clock on every draw; its frames'
// pauses are so long that it never steps during the run.
void BM_Kor_SpriteDrawAnimated(benchmark::State& state, int size)
{
    SDL_Surface* screen = display();
    KOR_SpriteBase* set = frame_set(kor_bench::animated_dir(size));
    if (!usable(state, set)) return;
    KOR_Sprite sprite;
    sprite.init(set, screen);
    sprite.set(place(size, screen->w), place(size, screen->h));
    sprite.setSpeed(1.0f);
    sprite.rewind();
    for (auto _ : state) {
        sprite.draw();
    }
    sprite.free();
    state.counters["pixels"] = size * size;
}

void BM_Raw_SpriteDrawAnimated(benchmark::State& state, int size)
{
    SDL_Surface* screen = display();
    KOR_SpriteBase* set = frame_set(kor_bench::animated_dir(size));
    if (!usable(state, set)) return;
    Sint16 x = (Sint16)place(size, screen->w), y = (Sint16)place(size, screen->h);
    // The frames as raw SDL code would hold them: an array of images and pauses.
    const int count = set->frameCount();
    std::vector<SDL_Surface*> images((size_t)count);
    std::vector<int> pauses((size_t)count);
    // Copied out before timing, so the loop reads two plain arrays and makes no calls into the
    // set.
    for (int i = 0; i < count; i++) {
        images[(size_t)i] = set->frame(i)->image;
        pauses[(size_t)i] = set->frame(i)->pause;
    }
    int frame = 0;
    double speed = 1.0;
    Uint32 last = SDL_GetTicks();
    for (auto _ : state) {
        Uint32 now = SDL_GetTicks();
        // The unsigned difference survives the tick counter's wrap: last = 4294967290 and now = 10
        // give 16. The comparison is strict, so a pause of 100 at speed 1.0 steps at 101 ms, and a
        // larger speed value means a longer wait.
        if ((double)(Uint32)(now - last) > pauses[(size_t)frame] * speed) {
            // usable() has ensured that count is at least 1, so the modulo is defined; a single
            // frame stays at 0.
            frame = (frame + 1) % count;
            last = SDL_GetTicks();
        }
        SDL_Rect to = {x, y, 0, 0};
        SDL_BlitSurface(images[(size_t)frame], NULL, screen, &to);
    }
    state.counters["pixels"] = size * size;
}

}  // namespace

// Registered during static initialisation. The number in each name is only text, so it must be
// kept equal to the size passed beside it.
static kor_bench::AddCases added({
    {"BM_Kor_SpriteDraw/16", BM_Kor_SpriteDraw, 16},
    {"BM_Raw_SpriteDraw/16", BM_Raw_SpriteDraw, 16},
    {"BM_Kor_SpriteDraw/32", BM_Kor_SpriteDraw, 32},
    {"BM_Raw_SpriteDraw/32", BM_Raw_SpriteDraw, 32},
    {"BM_Kor_SpriteDraw/64", BM_Kor_SpriteDraw, 64},
    {"BM_Raw_SpriteDraw/64", BM_Raw_SpriteDraw, 64},
    {"BM_Kor_SpriteDraw/128", BM_Kor_SpriteDraw, 128},
    {"BM_Raw_SpriteDraw/128", BM_Raw_SpriteDraw, 128},
    {"BM_Kor_SpriteDraw/256", BM_Kor_SpriteDraw, 256},
    {"BM_Raw_SpriteDraw/256", BM_Raw_SpriteDraw, 256},
    {"BM_Kor_SpriteDrawAnimated/16", BM_Kor_SpriteDrawAnimated, 16},
    {"BM_Raw_SpriteDrawAnimated/16", BM_Raw_SpriteDrawAnimated, 16},
    {"BM_Kor_SpriteDrawAnimated/128", BM_Kor_SpriteDrawAnimated, 128},
    {"BM_Raw_SpriteDrawAnimated/128", BM_Raw_SpriteDrawAnimated, 128},
});
