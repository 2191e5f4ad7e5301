#ifndef KOR_SPRITE_TOOL_H
#define KOR_SPRITE_TOOL_H

// kor-sprite: checks, previews and makes sprite directories with the
// toolkit's own info reader and frame-set loader. Each command returns the
// process's exit status; messages for the user go to standard error, the
// command's output (findings, an info file) to standard output.

#include <functional>
#include <string>

#include <SDL.h>

#include "video/video_sprites.h"

namespace kor_sprite {

// Exit statuses.
const int kClean = 0;     // done, nothing to report
const int kWarnings = 1;  // check: the set loads, with warnings
const int kFailed = 2;    // check: the set would fail to load; any command: could not do its work

// The limits of the frame-set loader (video_frames.h), which the checks
// hold frame sets to.
const size_t kMaxName = KOR_INFO_MAX_NAME;     // image name, built path "dir/name", info path
const int kMaxFrames = KOR_INFO_MAX_FRAMES;    // frames a header may declare
const size_t kMaxInfoFile = KOR_INFO_MAX_FILE;

// `kor-sprite check DIR`: every problem of the sprite directory, with its
// info-file line; kClean, kWarnings or kFailed.
int check(const std::string& dir);

// `kor-sprite preview DIR OUT [--scale N] [--font FILE] [--depth 16|32]`: a
// contact sheet PNG, drawn on a display of that depth (default 32).
int preview(const std::string& dir, const std::string& out, int scale, const std::string& font, int depth = 32);

// `kor-sprite grid IMAGE W H [PAUSE_MS]`: an info file of W x H cells.
int grid(const std::string& image, int w, int h, int pause);

// `kor-sprite map check MAP`: the map's problems, each with its file and
// line, and a summary; kClean, kWarnings or kFailed.
int map_check(const std::string& path);

// `kor-sprite map render MAP OUT`: the whole map, drawn by the toolkit, as a PNG.
int map_render(const std::string& path, const std::string& out);

// Shared helpers (support.cpp).

// Runs a command; when memory runs out in it (an exception), says "out of
// memory" and returns kFailed instead of letting the exception end the
// process.
int guarded(const std::function<int()>& command);

// Prints "kor-sprite: <text>" and a line end to standard error.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Starts SDL's video (the dummy driver when SDL_VIDEODRIVER is not set) and
// opens a small software display of depth bits a pixel (16 or 32), once.
// False after saying why.
bool open_display(int depth = 32);

// Runs fn with standard output caught (the toolkit's log) and returns what
// it printed.
std::string quietly(const std::function<void()>& fn);

// The directory as given, without trailing slashes ("/" stays).
std::string strip_slashes(std::string dir);

// The last ERROR line of a captured log, without its tab and line end; ""
// when there is none.
std::string last_error(const std::string& log);

// Reads a regular file of at most kMaxInfoFile bytes, without blocking on a
// pipe or device. False with why set.
bool read_text_file(const std::string& path, std::string& text, std::string& why);

// True when the w x h block of img at (x, y) has no visible pixel: all of
// them alpha 0 or the image's colour key. The block must lie inside img.
bool block_transparent(SDL_Surface* img, int x, int y, int w, int h);

// Counts the pixels of the w x h block of img at (x, y) whose value is
// `value` (alpha bits left out).
long block_count(SDL_Surface* img, int x, int y, int w, int h, Uint32 value);

}  // namespace kor_sprite

#endif
