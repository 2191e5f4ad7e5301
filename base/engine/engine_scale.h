#ifndef KOR_ENGINE_SCALE_H
#define KOR_ENGINE_SCALE_H

// Nearest-neighbour scaling of one surface onto a rectangle of another of
// the same pixel format: the pixel-art scaler behind the logical display
// (engine_display.h), usable on its own.
//
// The mapping is one rule for every factor: the source of src_w by src_h
// pixels is laid onto the destination rectangle (dst_x, dst_y, dst_w,
// dst_h), and destination pixel (X, Y) of that rectangle shows source pixel
// (floor((X - dst_x) * src_w / dst_w), floor((Y - dst_y) * src_h / dst_h)).
// A whole present and any number of partial ones therefore put the same
// pixels on the destination.
//
// Speed: when dst_w is src_w times 1, 2, 3 or 4 and dst_h any whole
// multiple of src_h (1x, 2x, 3x, 4x, and tall pixels 1x2, 2x4 ...), at 2 or
// 4 bytes per pixel, each destination row is built once from its source row
// and copied with memcpy to the rows below that show the same source row;
// on x86 the 2x, 3x and 4x rows are built with SSE2. Every other factor
// (fit-with-aspect, downscaling) and 1 or 3 bytes per pixel take a general
// path, built once per row as well. Nothing is allocated.
//
//   KOR_ScaleMap map = { 320, 240, 0, 0, 640, 480 };          // 2x
//   KOR_ScaleRect(logical, display, map, NULL, NULL);          // the whole frame
//   SDL_Rect dirty = { 10, 10, 16, 16 }, out;
//   if (KOR_ScaleRect(logical, display, map, &dirty, &out) == 0)
//       SDL_UpdateRects(display, 1, &out);                     // only what changed

#include <SDL.h>

// Where a source of src_w by src_h pixels lies on the destination.
struct KOR_ScaleMap {
    int src_w, src_h;            // the source's size (at least 1 each)
    int dst_x, dst_y;            // top-left corner of the picture on the destination
    int dst_w, dst_h;            // the picture's size there (at least 1 each)
};

// Scales the rectangle `from` of src (null: the whole src_w by src_h
// source; clipped to it and to src's own size) onto dst by map, writing
// exactly the destination pixels whose source pixel lies in `from`, clipped
// to dst's bounds. Both surfaces must have the same bytes per pixel; each
// is locked when SDL_MUSTLOCK says so. Writes the destination rectangle
// written to out (unless null) and returns 0; returns 1 when nothing was
// written: nothing left after clipping (out gets w = h = 0), or, with an
// ERROR line, null surfaces, formats of different pixel sizes, a map of no
// size or a lock that failed. src is only read.
int KOR_ScaleRect(SDL_Surface* src, SDL_Surface* dst, const KOR_ScaleMap& map, const SDL_Rect* from,
                  SDL_Rect* out);

// The destination rectangle KOR_ScaleRect writes for the source rectangle
// `from` (same clipping, against a destination of dst_w by dst_h pixels).
// Returns 0, or 1 with out's w = h = 0 when nothing is left. Prints nothing.
int KOR_ScaleArea(const KOR_ScaleMap& map, const SDL_Rect* from, int dst_w, int dst_h, SDL_Rect* out);

#endif
