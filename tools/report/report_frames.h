#ifndef KOR_REPORT_REPORT_FRAMES_H
#define KOR_REPORT_REPORT_FRAMES_H

// The tables of whole frames against pygame and SDL2: the bare frame loop,
// the scrolling map and the catch game, under the dummy driver and in an X
// window (Xvfb), with the goals of sdl12-compat against pygame.

#include <map>
#include <string>

#include "bench_runs.h"

namespace kor_report {

// Whether a kind's runs are read by their time on the clock: those in an X
// window (KIND-x11), where the X server's share of a present is not the
// program's CPU time, and the catch game's (whole processes).
bool timed_on_the_clock(const std::string& kind);

// Adds the tables for whatever of these runs there are.
void frame_tables(Report& r, std::map<std::string, Runs>& all);

}  // namespace kor_report

#endif
