// The sprite scene: N animated 32 x 32 colour-keyed sprites moving over a
// background, each frame: restore every sprite's background (in reverse
// order), move, save the background, draw, present. The same scene four ways:
//   BM_Scene_Kor       the toolkit: clearBG, updateBG, draw, SDL_Flip, the
//                      clock read once a frame and held (KOR_HoldTicks), as
//                      KOR_Loop holds it for a game
//   BM_Scene_KorRects  the same, presented with KOR_SpritePresent (only what
//                      changed, SDL_UpdateRects) instead of SDL_Flip
//   BM_Scene_Raw       a hand-written SDL 1.2 loop: RLE-keyed frames, the
//                      background saved and restored by SDL_BlitSurface into
//                      a surface per sprite, one tick reading per frame
//   BM_Scene_Copy      the copy limit: every copy a row memcpy, the frame
//                      too (no key)
// and the alpha scene, the same with soft-edged RGBA figures and their
// shadows (kor_scene::soft_pixels) instead of keyed discs:
//   BM_Scene_AlphaKor  the toolkit, as BM_Scene_Kor
//   BM_Scene_AlphaRaw  a hand-written SDL 1.2 loop as BM_Scene_Raw, frames
//                      from SDL_DisplayFormatAlpha with SDL_SRCALPHA |
//                      SDL_RLEACCEL (SDL's fastest alpha blit)
// (its copy limit is BM_Scene_Copy's). The argument is N; one iteration is
// one frame of the scene. And one alpha frame of N x N pixels drawn over
// the display, one draw an iteration:
//   BM_Scene_AlphaFrameKor/N       a sprite showing it (its runs)
//   BM_Scene_AlphaFrameKor16Byte/N the same with 16-byte vectors only (as
//                                  without AVX2, and on arm64)
//   BM_Scene_AlphaFrameImage/N     a converted KOR_Surface, ZUL_SurfaceDraw
//   BM_Scene_AlphaFrameSdl/N       SDL_BlitSurface, SDL_RLEACCEL
//   BM_Scene_AlphaFrameSdlPlain/N  SDL_BlitSurface, without RLE
// The alpha parts are not measured on a 3-byte display (they skip): the
// toolkit makes alpha runs for 2- and 4-byte displays only. And one keyed
// scene frame (32 x 32) drawn over the display, one draw an iteration, the
// numbers that decide between the toolkit's runs and SDL's RLE blit at each
// depth and on each SDL implementation:
//   BM_Scene_KeyFrameKor/32       a sprite showing it (whichever of the two
//                                 the toolkit chose; counter from_runs 1
//                                 for its runs)
//   BM_Scene_KeyFrameRuns/32      its runs (KOR_DrawRuns), checked once
//                                 against SDL's colour-key blit
//   BM_Scene_KeyFrameSdl/32       SDL_BlitSurface, SDL_RLEACCEL
//   BM_Scene_KeyFrameSdlPlain/32  SDL_BlitSurface, colour key without RLE
//   BM_Scene_KeyFrameCopy/32      every row a memcpy, no key (the copy limit)
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include <SDL_image.h>

#include "bench_fixture.h"
#include "engine/engine_clock.h"
#include "internal/video_blit.h"
#include "internal/video_runs.h"
#include "internal/video_simd.h"
#include "video/video_basic.h"
#include "video/video_sprites.h"

namespace {

using kor_bench::display;
using kor_scene::kSize;

KOR_SpriteBase* scene_set()
{
    static KOR_SpriteBase set;
    if (set.frameCount() == 0) {
        display();
        kor_bench::QuietStdout quiet;
        set.init(kor_bench::scene_dir().c_str());
    }
    return &set;
}

KOR_SpriteBase* alpha_scene_set()
{
    static KOR_SpriteBase set;
    if (!set.mBuilt) {
        display();
        kor_bench::QuietStdout quiet;
        set.init(kor_bench::alpha_scene_dir().c_str());
    }
    return &set;
}

// Whether the alpha parts apply to the display; skips the benchmark when
// they do not.
bool alpha_applies(benchmark::State& state)
{
    if (display()->format->BytesPerPixel != 3) return true;
    state.SkipWithError("alpha frames are not measured on a 3-byte display: the toolkit makes alpha runs for 2- and "
                        "4-byte displays only");
    return false;
}

// Fills the display with the background and returns the scene's frame set
// (the keyed one unless alpha), or null (the benchmark skipped) when it did
// not load or an alpha scene does not apply to the display.
KOR_SpriteBase* start(benchmark::State& state, bool alpha = false)
{
    SDL_Surface* screen = display();
    if (alpha && !alpha_applies(state)) return NULL;
    KOR_SpriteBase* set = alpha ? alpha_scene_set() : scene_set();
    if (set->frameCount() != kor_scene::kFrames) {
        state.SkipWithError("scene frame set did not load");
        return NULL;
    }
    for (int y = 0; y < screen->h; y += 4) {
        for (int x = 0; x < screen->w; x += 4) {
            int r, g, b;
            kor_scene::background_rgb(x, y, r, g, b);
            SDL_Rect at = {(Sint16)x, (Sint16)y, 4, 4};
            SDL_FillRect(screen, &at, SDL_MapRGB(screen->format, (Uint8)r, (Uint8)g, (Uint8)b));
        }
    }
    return set;
}

void finish(benchmark::State& state, int count)
{
    state.counters["sprites"] = count;
}

// present: 0 SDL_Flip, 1 KOR_SpritePresent.
void kor_scene_loop(benchmark::State& state, int count, int present, bool alpha = false)
{
    SDL_Surface* screen = display();
    KOR_SpriteBase* set = start(state, alpha);
    if (set == NULL) return;
    std::vector<kor_scene::Mover> movers = kor_scene::movers(count, screen->w, screen->h);
    std::vector<KOR_Sprite> sprites((size_t)count);
    for (int i = 0; i < count; i++) {
        sprites[i].init(set, screen);
        sprites[i].setSpeed(1.0f);
        sprites[i].rewind();
        sprites[i].setFrame(i % kor_scene::kFrames);
        sprites[i].set(movers[i].x, movers[i].y);
        sprites[i].updateBG();
        sprites[i].draw();
    }
    SDL_Flip(screen);
    KOR_SpritePresent(screen, sprites.data(), count);  // forgets the first frame's changes
    for (auto _ : state) {
        KOR_HoldTicks(1, SDL_GetTicks());
        for (int i = count - 1; i >= 0; i--) sprites[i].clearBG();
        for (int i = 0; i < count; i++) {
            movers[i].step(screen->w, screen->h);
            sprites[i].set(movers[i].x, movers[i].y);
            sprites[i].updateBG();
            sprites[i].draw();
        }
        if (present == 0) SDL_Flip(screen);
        else KOR_SpritePresent(screen, sprites.data(), count);
    }
    KOR_HoldTicks(0, 0);
    for (KOR_Sprite& s : sprites) s.free();
    finish(state, count);
}

void BM_Scene_Kor(benchmark::State& state, int count)
{
    kor_scene_loop(state, count, 0);
}

void BM_Scene_KorRects(benchmark::State& state, int count)
{
    kor_scene_loop(state, count, 1);
}

void BM_Scene_AlphaKor(benchmark::State& state, int count)
{
    kor_scene_loop(state, count, 0, true);
}

// The frames as an SDL 1.2 game makes them: SDL_DisplayFormatAlpha, then
// SDL_SRCALPHA with RLE acceleration, or without when rle is false.
std::vector<SDL_Surface*> sdl_alpha_frames(const std::string& dir, int count, bool rle = true)
{
    std::vector<SDL_Surface*> out;
    for (int i = 0; i < count; i++) {
        std::string file = dir + (count == 1 ? "/a.png" : "/a" + std::to_string(i) + ".png");
        SDL_Surface* loaded = IMG_Load(file.c_str());
        SDL_Surface* frame = loaded ? SDL_DisplayFormatAlpha(loaded) : NULL;
        SDL_FreeSurface(loaded);
        if (frame != NULL) SDL_SetAlpha(frame, SDL_SRCALPHA | (rle ? SDL_RLEACCEL : 0), SDL_ALPHA_OPAQUE);
        out.push_back(frame);
    }
    return out;
}

// The hand-written SDL 1.2 loop over the frames given.
void raw_scene_loop(benchmark::State& state, int count, const std::vector<SDL_Surface*>& frames);

void BM_Scene_Raw(benchmark::State& state, int count)
{
    KOR_SpriteBase* set = start(state);
    if (set == NULL) return;
    // The frames as raw SDL code would hold them: an array of images.
    std::vector<SDL_Surface*> frames((size_t)kor_scene::kFrames);
    for (int i = 0; i < kor_scene::kFrames; i++) frames[(size_t)i] = set->frame(i)->image;
    raw_scene_loop(state, count, frames);
}

void BM_Scene_AlphaRaw(benchmark::State& state, int count)
{
    if (start(state, true) == NULL) return;
    std::vector<SDL_Surface*> frames = sdl_alpha_frames(kor_bench::alpha_scene_dir(), kor_scene::kFrames);
    for (SDL_Surface* f : frames) {
        if (f == NULL) {
            state.SkipWithError("alpha frames did not convert");
            return;
        }
    }
    raw_scene_loop(state, count, frames);
    for (SDL_Surface* f : frames) SDL_FreeSurface(f);
}

void raw_scene_loop(benchmark::State& state, int count, const std::vector<SDL_Surface*>& frames)
{
    SDL_Surface* screen = display();
    std::vector<kor_scene::Mover> movers = kor_scene::movers(count, screen->w, screen->h);
    std::vector<SDL_Surface*> saved((size_t)count);
    std::vector<SDL_Rect> at((size_t)count);
    std::vector<kor_scene::Animation> anim((size_t)count);
    SDL_PixelFormat* f = screen->format;
    Uint32 now = SDL_GetTicks();
    for (int i = 0; i < count; i++) {
        saved[i] = SDL_CreateRGBSurface(SDL_SWSURFACE, kSize, kSize, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask,
                                        f->Amask);
        anim[i] = {i % kor_scene::kFrames, now};
        at[i] = {(Sint16)movers[i].x, (Sint16)movers[i].y, kSize, kSize};
        SDL_Rect r = at[i];
        SDL_BlitSurface(screen, &r, saved[i], NULL);
        r = at[i];
        SDL_BlitSurface(frames[(size_t)anim[i].frame], NULL, screen, &r);
    }
    SDL_Flip(screen);
    for (auto _ : state) {
        for (int i = count - 1; i >= 0; i--) {
            SDL_Rect r = at[i];
            SDL_BlitSurface(saved[i], NULL, screen, &r);
        }
        now = SDL_GetTicks();
        for (int i = 0; i < count; i++) {
            movers[i].step(screen->w, screen->h);
            at[i] = {(Sint16)movers[i].x, (Sint16)movers[i].y, kSize, kSize};
            SDL_Rect r = at[i];
            SDL_BlitSurface(screen, &r, saved[i], NULL);
            anim[i].step(now);
            r = at[i];
            SDL_BlitSurface(frames[(size_t)anim[i].frame], NULL, screen, &r);
        }
        SDL_Flip(screen);
    }
    for (SDL_Surface* s : saved) SDL_FreeSurface(s);
    finish(state, count);
}

// Copies a size x size block between two pixel buffers row by row.
inline void copy_rows(Uint8* dst, int dst_pitch, const Uint8* src, int src_pitch, size_t row)
{
    for (int y = 0; y < kSize; y++) {
        memcpy(dst, src, row);
        dst += dst_pitch;
        src += src_pitch;
    }
}

void BM_Scene_Copy(benchmark::State& state, int count)
{
    SDL_Surface* screen = display();
    if (start(state) == NULL) return;
    // The frames without key, in the display's format.
    std::vector<SDL_Surface*> frames;
    for (int i = 0; i < kor_scene::kFrames; i++) {
        frames.push_back(kor_bench::frame_file(kor_bench::scene_dir() + "/s" + std::to_string(i) + ".png", 0));
    }
    std::vector<kor_scene::Mover> movers = kor_scene::movers(count, screen->w, screen->h);
    int bpp = screen->format->BytesPerPixel, pitch = screen->pitch;
    size_t row = (size_t)kSize * bpp;
    // Hidden from the compiler, which would otherwise copy the rows, a known
    // multiple of 8 bytes, with an inline rep movsq: slower than memcpy for
    // rows this short.
    benchmark::DoNotOptimize(row);
    std::vector<Uint8> saved((size_t)count * kSize * row);
    std::vector<kor_scene::Animation> anim((size_t)count);
    std::vector<int> x((size_t)count), y((size_t)count);
    if (SDL_MUSTLOCK(screen)) SDL_LockSurface(screen);
    Uint8* pixels = (Uint8*)screen->pixels;
    Uint32 now = SDL_GetTicks();
    for (int i = 0; i < count; i++) {
        anim[i] = {i % kor_scene::kFrames, now};
        x[i] = movers[i].x;
        y[i] = movers[i].y;
        Uint8* under = pixels + y[i] * pitch + x[i] * bpp;
        copy_rows(&saved[(size_t)i * kSize * row], (int)row, under, pitch, row);
        SDL_Surface* frame = frames[anim[i].frame];
        copy_rows(under, pitch, (const Uint8*)frame->pixels, frame->pitch, row);
    }
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
    SDL_Flip(screen);
    for (auto _ : state) {
        if (SDL_MUSTLOCK(screen)) SDL_LockSurface(screen);
        for (int i = count - 1; i >= 0; i--) {
            copy_rows(pixels + y[i] * pitch + x[i] * bpp, pitch, &saved[(size_t)i * kSize * row], (int)row, row);
        }
        now = SDL_GetTicks();
        for (int i = 0; i < count; i++) {
            movers[i].step(screen->w, screen->h);
            x[i] = movers[i].x;
            y[i] = movers[i].y;
            Uint8* under = pixels + y[i] * pitch + x[i] * bpp;
            copy_rows(&saved[(size_t)i * kSize * row], (int)row, under, pitch, row);
            anim[i].step(now);
            SDL_Surface* frame = frames[anim[i].frame];
            copy_rows(under, pitch, (const Uint8*)frame->pixels, frame->pitch, row);
        }
        if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
        SDL_Flip(screen);
    }
    for (SDL_Surface* s : frames) SDL_FreeSurface(s);
    finish(state, count);
}

// One alpha frame drawn at a point of the display, over and over.
const int kFrameX = 37, kFrameY = 29;

void alpha_frame_kor(benchmark::State& state, int size)
{
    SDL_Surface* screen = display();
    if (!alpha_applies(state)) return;
    static KOR_SpriteBase sets[2];
    KOR_SpriteBase& set = sets[size == 32 ? 0 : 1];
    if (!set.mBuilt) {
        kor_bench::QuietStdout quiet;
        set.init(kor_bench::alpha_dir(size).c_str());
    }
    if (set.frameCount() != 1) {
        state.SkipWithError("alpha frame did not load");
        return;
    }
    KOR_Sprite sprite;
    sprite.init(&set, screen);
    sprite.set(kFrameX, kFrameY);
    for (auto _ : state) sprite.draw();
    sprite.free();
}

void BM_Scene_AlphaFrameKor(benchmark::State& state, int size)
{
    alpha_frame_kor(state, size);
}

// As BM_Scene_AlphaFrameKor, with 16-byte vectors only: how processors
// without AVX2 draw a 2-byte display (the same code as NEON's on arm64).
void BM_Scene_AlphaFrameKor16Byte(benchmark::State& state, int size)
{
    KOR_BlendAllowAVX2(0);
    alpha_frame_kor(state, size);
    KOR_BlendAllowAVX2(1);
}

void BM_Scene_AlphaFrameImage(benchmark::State& state, int size)
{
    SDL_Surface* screen = display();
    if (!alpha_applies(state)) return;
    KOR_Surface image;
    {
        kor_bench::QuietStdout quiet;
        if (image.LoadIMG((kor_bench::alpha_dir(size) + "/a.png").c_str()) != 0 || image.convert() != 0) {
            state.SkipWithError("alpha image did not load");
            return;
        }
    }
    for (auto _ : state) ZUL_SurfaceDraw(screen, image.surface, kFrameX, kFrameY);
    image.free();
}

void sdl_alpha_frame(benchmark::State& state, int size, bool rle)
{
    SDL_Surface* screen = display();
    if (!alpha_applies(state)) return;
    std::vector<SDL_Surface*> frame = sdl_alpha_frames(kor_bench::alpha_dir(size), 1, rle);
    if (frame[0] == NULL) {
        state.SkipWithError("alpha frame did not convert");
        return;
    }
    for (auto _ : state) {
        SDL_Rect at = {kFrameX, kFrameY, 0, 0};
        SDL_BlitSurface(frame[0], NULL, screen, &at);
    }
    SDL_FreeSurface(frame[0]);
}

void BM_Scene_AlphaFrameSdl(benchmark::State& state, int size)
{
    sdl_alpha_frame(state, size, true);
}

void BM_Scene_AlphaFrameSdlPlain(benchmark::State& state, int size)
{
    sdl_alpha_frame(state, size, false);
}

// The display's kSize x kSize rectangle at (x, y), row by row.
std::vector<Uint8> grab(SDL_Surface* s, int x, int y)
{
    const size_t row = (size_t)kSize * s->format->BytesPerPixel;
    std::vector<Uint8> out(row * kSize);
    const Uint8* from = (const Uint8*)s->pixels + (size_t)y * s->pitch + (size_t)x * s->format->BytesPerPixel;
    copy_rows(out.data(), (int)row, from, s->pitch, row);
    return out;
}

// Puts what grab took back.
void put(SDL_Surface* s, int x, int y, const std::vector<Uint8>& pixels)
{
    const size_t row = (size_t)kSize * s->format->BytesPerPixel;
    Uint8* to = (Uint8*)s->pixels + (size_t)y * s->pitch + (size_t)x * s->format->BytesPerPixel;
    copy_rows(to, s->pitch, pixels.data(), (int)row, row);
}

// The scene's first frame as a game loads it (kor_bench::frame_file), its
// key set with key_flags.
SDL_Surface* key_frame(Uint32 key_flags)
{
    return kor_bench::frame_file(kor_bench::scene_dir() + "/s0.png", key_flags);
}

void BM_Scene_KeyFrameKor(benchmark::State& state, int)
{
    SDL_Surface* screen = display();
    KOR_SpriteBase* set = start(state);
    if (set == NULL) return;
    KOR_Sprite sprite;
    sprite.init(set, screen);
    sprite.set(kFrameX, kFrameY);
    for (auto _ : state) sprite.draw();
    sprite.free();
    state.counters["from_runs"] = set->frame(0)->runs != NULL ? 1 : 0;
}

void BM_Scene_KeyFrameRuns(benchmark::State& state, int)
{
    SDL_Surface* screen = display();
    if (start(state) == NULL) return;
    SDL_Surface* frame = key_frame(SDL_SRCCOLORKEY | SDL_RLEACCEL);
    SDL_Surface* plain = key_frame(SDL_SRCCOLORKEY);
    KOR_FrameRuns* runs = KOR_MakeRuns(frame);
    KOR_Block b;
    bool placed = KOR_ClipBlock(kFrameX, kFrameY, frame->w, frame->h, 0, 0, frame->w, frame->h, screen->clip_rect, b);
    if (runs == NULL || !placed) {
        state.SkipWithError("the toolkit made no runs of the keyed frame");
    } else if (SDL_MUSTLOCK(screen)) {
        state.SkipWithError("the display needs locking");
    } else {
        // The runs must put what SDL's colour-key blit puts.
        std::vector<Uint8> under = grab(screen, kFrameX, kFrameY);
        bool drawn = KOR_DrawRuns(runs, screen, b);
        std::vector<Uint8> ours = grab(screen, kFrameX, kFrameY);
        put(screen, kFrameX, kFrameY, under);
        SDL_Rect at = {kFrameX, kFrameY, 0, 0};
        SDL_BlitSurface(plain, NULL, screen, &at);
        std::vector<Uint8> theirs = grab(screen, kFrameX, kFrameY);
        put(screen, kFrameX, kFrameY, under);
        if (!drawn) {
            state.SkipWithError("the runs do not draw onto the display");
        } else if (ours != theirs) {
            state.SkipWithError("the runs drew other pixels than SDL's colour-key blit");
        } else {
            for (auto _ : state) KOR_DrawRuns(runs, screen, b);
        }
    }
    KOR_FreeRuns(runs);
    SDL_FreeSurface(plain);
    SDL_FreeSurface(frame);
}

void sdl_key_frame(benchmark::State& state, Uint32 key_flags)
{
    SDL_Surface* screen = display();
    if (start(state) == NULL) return;
    SDL_Surface* frame = key_frame(key_flags);
    for (auto _ : state) {
        SDL_Rect at = {kFrameX, kFrameY, 0, 0};
        SDL_BlitSurface(frame, NULL, screen, &at);
    }
    SDL_FreeSurface(frame);
}

void BM_Scene_KeyFrameSdl(benchmark::State& state, int)
{
    sdl_key_frame(state, SDL_SRCCOLORKEY | SDL_RLEACCEL);
}

void BM_Scene_KeyFrameSdlPlain(benchmark::State& state, int)
{
    sdl_key_frame(state, SDL_SRCCOLORKEY);
}

void BM_Scene_KeyFrameCopy(benchmark::State& state, int)
{
    SDL_Surface* screen = display();
    if (start(state) == NULL) return;
    if (SDL_MUSTLOCK(screen)) {
        state.SkipWithError("the display needs locking");
        return;
    }
    SDL_Surface* frame = key_frame(0);
    int bpp = screen->format->BytesPerPixel;
    size_t row = (size_t)kSize * bpp;
    benchmark::DoNotOptimize(row);  // as in BM_Scene_Copy
    Uint8* to = (Uint8*)screen->pixels + (size_t)kFrameY * screen->pitch + (size_t)kFrameX * bpp;
    for (auto _ : state) {
        copy_rows(to, screen->pitch, (const Uint8*)frame->pixels, frame->pitch, row);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(frame);
}

}  // namespace

static kor_bench::AddCases added({
    {"BM_Scene_AlphaFrameKor/32", BM_Scene_AlphaFrameKor, 32},
    {"BM_Scene_AlphaFrameKor16Byte/32", BM_Scene_AlphaFrameKor16Byte, 32},
    {"BM_Scene_AlphaFrameImage/32", BM_Scene_AlphaFrameImage, 32},
    {"BM_Scene_AlphaFrameSdl/32", BM_Scene_AlphaFrameSdl, 32},
    {"BM_Scene_AlphaFrameSdlPlain/32", BM_Scene_AlphaFrameSdlPlain, 32},
    {"BM_Scene_AlphaFrameKor/64", BM_Scene_AlphaFrameKor, 64},
    {"BM_Scene_AlphaFrameKor16Byte/64", BM_Scene_AlphaFrameKor16Byte, 64},
    {"BM_Scene_AlphaFrameImage/64", BM_Scene_AlphaFrameImage, 64},
    {"BM_Scene_AlphaFrameSdl/64", BM_Scene_AlphaFrameSdl, 64},
    {"BM_Scene_AlphaFrameSdlPlain/64", BM_Scene_AlphaFrameSdlPlain, 64},
    {"BM_Scene_KeyFrameKor/32", BM_Scene_KeyFrameKor, 32},
    {"BM_Scene_KeyFrameRuns/32", BM_Scene_KeyFrameRuns, 32},
    {"BM_Scene_KeyFrameSdl/32", BM_Scene_KeyFrameSdl, 32},
    {"BM_Scene_KeyFrameSdlPlain/32", BM_Scene_KeyFrameSdlPlain, 32},
    {"BM_Scene_KeyFrameCopy/32", BM_Scene_KeyFrameCopy, 32},
    {"BM_Scene_Kor/50", BM_Scene_Kor, 50},
    {"BM_Scene_Raw/50", BM_Scene_Raw, 50},
    {"BM_Scene_Copy/50", BM_Scene_Copy, 50},
    {"BM_Scene_KorRects/50", BM_Scene_KorRects, 50},
    {"BM_Scene_AlphaKor/50", BM_Scene_AlphaKor, 50},
    {"BM_Scene_AlphaRaw/50", BM_Scene_AlphaRaw, 50},
    {"BM_Scene_Kor/200", BM_Scene_Kor, 200},
    {"BM_Scene_Raw/200", BM_Scene_Raw, 200},
    {"BM_Scene_Copy/200", BM_Scene_Copy, 200},
    {"BM_Scene_KorRects/200", BM_Scene_KorRects, 200},
    {"BM_Scene_AlphaKor/200", BM_Scene_AlphaKor, 200},
    {"BM_Scene_AlphaRaw/200", BM_Scene_AlphaRaw, 200},
    {"BM_Scene_Kor/1000", BM_Scene_Kor, 1000},
    {"BM_Scene_Raw/1000", BM_Scene_Raw, 1000},
    {"BM_Scene_Copy/1000", BM_Scene_Copy, 1000},
    {"BM_Scene_KorRects/1000", BM_Scene_KorRects, 1000},
});
