// The bare frame loop: a game's frame with nothing drawn, one iteration
// one frame, on the display kor-bench opened (any --kor_display, under the
// dummy driver or in a window):
//   BM_Scene_Loop        KOR_Loop unpaced (--fps 0): the input read, the
//                        clock, KOR_Present; on sdl12-compat whole frames
//                        presented at most KOR_PRESENT_HZ_DEFAULT times a
//                        second (game/game_loop.h)
//   BM_Scene_LoopEvery   the same with KOR_PRESENT_HZ=0: every frame presented
//   BM_Scene_Present     KOR_Present alone, every call
//   BM_Scene_RawLoop     a hand-written SDL 1.2 loop: SDL_PollEvent until the
//                        queue is empty, SDL_GetTicks, SDL_Flip
// kor-bench-sdl2 and scene_pygame.py have the same loop (BM_Scene_Sdl2Loop,
// BM_Scene_PygameLoop). The argument is unused (0).
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "bench_fixture.h"
#include "game/game_loop.h"
#include "engine/engine_display.h"

namespace {

using kor_bench::display;

void loop(benchmark::State& state, const char* present_hz)
{
    SDL_Surface* screen = display();
    if (present_hz != NULL) setenv("KOR_PRESENT_HZ", present_hz, 1);
    else unsetenv("KOR_PRESENT_HZ");
    KOR_Engine engine;
    KOR_Loop game;
    char name[] = "kor-bench", fps[] = "--fps", zero[] = "0";
    char* argv[] = {name, fps, zero, NULL};
    {
        kor_bench::QuietStdout quiet;
        game.init(3, argv, engine, screen);
    }
    unsetenv("KOR_PRESENT_HZ");
    game.frame();  // frame 0 begins
    for (auto _ : state) {
        if (!game.frame()) {
            state.SkipWithError("the loop ended");
            break;
        }
    }
    kor_bench::QuietStdout quiet;
    game.end();
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Scene_Loop(benchmark::State& state, int)
{
    loop(state, NULL);
}

void BM_Scene_LoopEvery(benchmark::State& state, int)
{
    loop(state, "0");
}

void BM_Scene_Present(benchmark::State& state, int)
{
    SDL_Surface* screen = display();
    for (auto _ : state) KOR_Present(screen);
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Scene_RawLoop(benchmark::State& state, int)
{
    SDL_Surface* screen = display();
    for (auto _ : state) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        benchmark::DoNotOptimize(SDL_GetTicks());
        SDL_Flip(screen);
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

static kor_bench::AddCases added({
    {"BM_Scene_Loop/0", BM_Scene_Loop, 0},
    {"BM_Scene_LoopEvery/0", BM_Scene_LoopEvery, 0},
    {"BM_Scene_Present/0", BM_Scene_Present, 0},
    {"BM_Scene_RawLoop/0", BM_Scene_RawLoop, 0},
});
