#ifndef KOR_BENCH_PRESENT_SDL2_H
#define KOR_BENCH_PRESENT_SDL2_H

#include <benchmark/benchmark.h>

// Registers BM_Present_Sdl2Logical/<case> once (present_sdl2.cpp); call it
// once per round.
void kor_register_present_sdl2();

#endif
