#ifndef KOR_BENCH_FIXTURE_H
#define KOR_BENCH_FIXTURE_H

// What every benchmark shares: one headless display (32-bit unless chosen),
// generated image files and sprite directories, and a way to send the
// toolkit's log lines to /dev/null while a loop runs.

#include <string>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "scene_art.h"

namespace kor_bench {

// One benchmark: a name as the report shows it (BM_Kor_<what>/<arg> for a
// toolkit path, BM_Raw_<what>/<arg> for the raw SDL code doing the same work,
// BM_Path_<what>/<size> for a blit path of the throughput chart), the
// function and its argument.
struct Case {
    std::string name;
    void (*run)(benchmark::State&, int);
    int arg;
};

// Every benchmark, in the order the files add them; main() registers them
// once per round, so that each toolkit path runs right next to its raw pair
// and every pair is measured again in every round.
std::vector<Case>& cases();

// Adds cases at start-up: `static AddCases added({...});` in a source file.
struct AddCases {
    AddCases(std::initializer_list<Case> list);
};

// The software display, opened once (SDL video and SDL_ttf started with it):
// 800 x 600 x 32 unless set_display_mode chose another before. Null when SDL
// cannot start or opens a display of another depth than asked for.
SDL_Surface* display();

// Chooses the display's mode from "WxHxBPP" (BPP 16, 24 or 32) before the
// first display(); false (and no change) when mode is not such a text.
bool set_display_mode(const char* mode);

// The display's mode as "WxHxBPP".
std::string display_mode();

// A 256 x 256 RGB picture as a PNG file.
std::string picture_png();

// A directory holding an info file and one size x size colour-keyed frame.
std::string sprite_dir(int size);

// A directory holding an info file that lists two size x size frames (the
// same colour-keyed image) whose pause is so long that the animation never
// steps while a benchmark runs.
std::string animated_dir(int size);

// The sprite scene's frame set: kor_scene::kFrames colour-keyed discs of
// kor_scene::kSize pixels square, kor_scene::kPause ms each, files s0.png ...
std::string scene_dir();

// The alpha scene's frame set: kor_scene::kFrames soft-edged figures with
// a shadow (kor_scene::soft_pixels), RGBA, kor_scene::kSize pixels square,
// kor_scene::kPause ms each, files a0.png ...
std::string alpha_scene_dir();

// A directory holding one size x size soft-edged RGBA frame, file a.png,
// listed in its info file with a pause so long that it never steps.
std::string alpha_dir(int size);

// A directory holding an info file that lists count 32 x 32 frames, each
// its own PNG file.
std::string frames_dir(int count);

// The FreeSans font from Debian's fonts-freefont-ttf.
const char* font_path();

// The key colour of every generated frame.
const int kKeyR = kor_scene::kKeyR, kKeyG = kor_scene::kKeyG, kKeyB = kor_scene::kKeyB;

// The pause of the frames of animated_dir(), in milliseconds (about 11 days).
const int kLongPause = 1000000000;

// A size x size frame in display format with about a third of its pixels
// (outside a centred disc) in the key colour; the key is set with flags.
// The caller frees it.
SDL_Surface* disc_frame(int size, Uint32 key_flags);

// The same for any frame file: loaded, converted to the display format with
// the key colour keyed out, then its key set with key_flags (0: no key).
SDL_Surface* frame_file(const std::string& file, Uint32 key_flags);

// Points file descriptor 1 at /dev/null while alive, so that the
// toolkit's log lines cost what writing them costs but print nothing.
class QuietStdout {
public:
    QuietStdout();
    ~QuietStdout();

private:
    int saved_;
};

}  // namespace kor_bench

#endif
