#ifndef KOR_GAME_REPLAY_H
#define KOR_GAME_REPLAY_H

// A frame loop's record of a run (KOR_Loop with --record FILE, replayed with
// --replay FILE): for every frame, the time the frame was drawn at and the
// game's buttons, so that a replayed run sees the same input and reads the
// same clock as the recorded one and draws the same frames.
//
// The file is plain text, one line a frame between a header and an end:
//   KOR replay 2
//   fps 60
//   flags --autoplay
//   seed 8051972604713285157
//   display 800x600x32
//   option --depth 32
//   option --name Ada Lovelace
//   # ms held pressed released quit
//   1031 0 0 0 0
//   1048 40 40 0 0
//   ...
//   end 600
// - "KOR replay 2" is the first line; "fps N" (0 to 1000) the second: the
//   rate the run was paced at; "flags" the third, with the game's own flags
//   that the game asked for and found on (KOR_Loop::flag), each "--NAME",
//   one blank before each;
// - "seed N" the fourth: the seed of the loop's generator (KOR_Loop::random,
//   0 to 18446744073709551615); "display WxHxB" the fifth: the size (0 to
//   65535 each way) and depth (0 to 32) of the display the run drew on, 0
//   where it is not known;
// - then, before the first frame line, an "option --NAME VALUE" line for
//   each of the game's options the game asked for (KOR_Loop::option), with
//   the value it was given: the rest of the line after one blank (it may be
//   empty or hold blanks, never a control character); no name twice;
// - lines starting with '#' are comments;
// - a frame line is five numbers separated by one blank: the frame's time
//   (KOR_Ticks(), 0 to 4294967295, in decimal), the held, pressed and
//   released buttons as hexadecimal masks (bit b: button b of the
//   GP2X_BUTTON_* codes, below 80000), and quit, 0 or 1;
// - "end N" closes the file, N the number of frame lines; nothing follows.
// Every line ends with a newline. Records of the first version ("KOR replay
// 1", written before the seed, the display and the options were kept) have
// the first three lines and then the frames; they load as they always did,
// their flags being every game flag the run was given.
// A file that is not a regular file, is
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

// One of the game's options as a run asked for it, with its value.
struct KOR_ReplayOption {
    std::string name;   // "--NAME"
    std::string value;  // as text: "32", "Ada Lovelace", ""
};

// A recorded run: what load() read or what a recording gathered.
class KOR_Replay {
public:
    int fps = 0;                          // the rate the run was paced at
    std::vector<std::string> flags;       // the game's own flags ("--NAME") that were on
    std::vector<KOR_ReplayFrame> frames;  // in order

    // What a record of the second version adds (a first-version record
    // loads with them as a new record has them):
    int version = 2;                          // the version load() read (1 or 2); save() writes 2
    Uint64 seed = 0;                          // the seed of the loop's generator
    int display_w = 0, display_h = 0;         // the display the run drew on; 0: not known
    int display_bpp = 0;
    std::vector<KOR_ReplayOption> options;    // the game's options, in the order asked

    // Reads a record file (the format above), replacing what the record
    // held. Returns 0, or 1 with an ERROR line ("*KOR_Replay.load: ...");
    // a refused file leaves the record empty.
    int load(const char* path);
    int load(const std::string& path);

    // Writes the record to path (the format above, second version). Returns
    // 0 (with "*KOR_Replay.save: Saved N frames to '<path>'"), or 1 with an
    // ERROR line when the file cannot be written whole, or when a flag or an
    // option is not one the format holds (nothing is written then).
    int save(const char* path) const;
    int save(const std::string& path) const;
};

#endif
