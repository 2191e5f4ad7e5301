#ifndef KOR_INTERNAL_VIDEO_RUNS_H
#define KOR_INTERNAL_VIDEO_RUNS_H

#include <SDL.h>

#include "internal/video_blit.h"

// A frame's pixels, row by row, as runs made once when the frame is loaded,
// which the draw copies or blends without looking at the pixels it skips.
// - A colour-keyed frame: its pixels that are not the key, copied as they
//   are; drawn onto a target of the frame's own pixel format it puts there
//   exactly what SDL's colour-key blit puts there.
// - A frame with per-pixel alpha (32 bits, 8 bits a channel, as the
//   frame-set loader converts it): its opaque pixels in the display's
//   format, copied; its translucent pixels blended exactly onto the target
//   (video_alpha.h says how, and where that differs from SDL); its
//   transparent pixels left out.
// Opaque runs of a few pixels are copied in place, long ones with memcpy;
// which of the two (or both, by length) is chosen per frame from its runs.
// The runs are made by video_runs.cpp; their translucent pixels are drawn by
// the window draws of video_simd.h.
struct KOR_FrameRuns;

// Encodes a frame: a colour-keyed frame of 2, 3 or 4 bytes per pixel
// without per-pixel alpha (its runs are faster than SDL's RLE blit at every
// depth, on both implementations); or a frame with per-pixel alpha (SDL_SRCALPHA, 8-bit channels, its
// surface alpha opaque) for the open display, when that has 2 bytes a pixel
// (565, 555) or 4 with 8-bit channels. The frame is locked while it is read.
// Returns null, and the frame is then drawn by SDL, for any other surface,
// display or when memory runs out. Release with KOR_FreeRuns.
KOR_FrameRuns* KOR_MakeRuns(SDL_Surface* frame);

// KOR_MakeRuns with an alpha frame's runs made for a target of format
// target instead of the display's (any 2-byte format of 4- to 8-bit
// channels, or 4-byte of 8-bit channels; null for any other).
KOR_FrameRuns* KOR_MakeRunsFor(SDL_Surface* frame, const SDL_PixelFormat* target);

// The bytes runs hold (their record, rows, runs, pixels and windows), for
// the frame-set budget; 0 for null.
size_t KOR_RunsBytes(const KOR_FrameRuns* runs);

// Releases runs made by KOR_MakeRuns; null is fine.
void KOR_FreeRuns(KOR_FrameRuns* runs);

// Draws the clipped block b of the encoded frame onto dst, when dst has the
// format the runs were made for (a keyed frame's own, an alpha frame's
// display's), and returns true; returns false, drawing nothing, when it has
// another format (then SDL must blit the frame) or a lock of dst fails.
// Allocates nothing and logs nothing.
bool KOR_DrawRuns(const KOR_FrameRuns* runs, SDL_Surface* dst, const KOR_Block& b);

#endif
