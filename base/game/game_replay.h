#ifndef KOR_GAME_REPLAY_H
#define KOR_GAME_REPLAY_H

// A frame loop's record of a run (KOR_Loop with --record FILE, replayed with
// --replay FILE): for every frame, the time the frame was drawn at and the
// game's buttons, so that a replayed run sees the same input and reads the
// same clock as the recorded one and draws the same frames.
//
// The file is plain text, one line a frame between a header and an end:
//   KOR replay 1
//   fps 60
//   flags --autoplay
//   # ms held pressed released quit
//   1031 0 0 0 0
//   1048 40 40 0 0
//   ...
//   end 600
// - "KOR replay 1" is the first line; "fps N" (0 to 1000) the second: the
//   rate the run was paced at; "flags" the third, with the game's own flags
//   the run was given (KOR_Loop::flag), each "--NAME", one blank before each;
// - lines starting with '#' are comments;
// - a frame line is five numbers separated by one blank: the frame's time
//   (KOR_Ticks(), 0 to 4294967295, in decimal), the held, pressed and
//   released buttons as hexadecimal masks (bit b: button b of the
//   GP2X_BUTTON_* codes, below 80000), and quit, 0 or 1;
// - "end N" closes the file, N the number of frame lines; nothing follows.
// Every line ends with a newline. A file that is not a regular file, is
// larger than KOR_REPLAY_MAX_FILE bytes, holds more than
// KOR_REPLAY_MAX_FRAMES frames, is cut short (no end line, or a count that
// disagrees) or has any malformed line is refused whole, with one ERROR
// line naming the file, the line and what is wrong.
//
//   KOR_Replay run;
//   if (run.load("runs/level1.txt") != 0) { /* refused: the log says why */ }

#include <string>
#include <vector>

#include <SDL.h>

#include "engine/engine_input.h"

#define KOR_REPLAY_MAX_FILE (64u << 20)
#define KOR_REPLAY_MAX_FRAMES (1 << 22)

// One recorded frame.
struct KOR_ReplayFrame {
    Uint32 ms;             // the frame's time, as KOR_Ticks() gave it
    KOR_InputState input;  // the buttons as the frame saw them
};

// A recorded run: what load() read or what a recording gathered.
class KOR_Replay {
public:
    int fps = 0;                          // the rate the run was paced at
    std::vector<std::string> flags;       // the game's own flags ("--NAME") the run was given
    std::vector<KOR_ReplayFrame> frames;  // in order

    // Reads a record file (the format above), replacing what the record
    // held. Returns 0, or 1 with an ERROR line ("*KOR_Replay.load: ...");
    // a refused file leaves the record empty.
    int load(const char* path);

    // Writes the record to path (the format above). Returns 0 (with
    // "*KOR_Replay.save: Saved N frames to '<path>'"), or 1 with an ERROR
    // line when the file cannot be written whole.
    int save(const char* path) const;
};

#endif
