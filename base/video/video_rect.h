#ifndef KOR_VIDEO_RECT_H
#define KOR_VIDEO_RECT_H

// A rectangle of int pixels, the way a game thinks of what it draws: a
// sprite's box (KOR_Sprite::rect), the screen, a map's solid block, a part
// of a view. A plain record: x and y its top-left corner, w and h its size.
// Every operation returns a new rectangle and leaves this one as it was; the
// sums are made in 64 bits and held at the int limits, so no position or
// size wraps around. A rectangle whose w or h is 0 or below is empty: it
// overlaps and contains nothing.
//
//   KOR_Rect field(screen);                          // the whole screen
//   KOR_Rect box = player.rect();                    // the sprite's box
//   if (box.deflate(4).overlaps(apple.rect())) ...   // caught, 4 pixels inside the edges
//   player.set(box.move(dx, 0).clamp(field));        // moved, kept on the screen
//   SDL_Rect r = box;                                // SDL's rectangle, no cast
//   SDL_FillRect(screen, &r, colour);
//
// pygame's Rect does the same: move, inflate, clamp, clip (intersect here),
// union (unite), colliderect (overlaps), collidepoint and contains
// (contains), center (centerX, centerY). One difference: inflate(n) adds n
// pixels on every side here, where pygame's inflate(x, y) adds x to the
// width in all (half on each side).

#include <SDL.h>

struct KOR_Rect {
    int x = 0;  // left edge
    int y = 0;  // top edge
    int w = 0;  // width; 0 or below: empty
    int h = 0;  // height; 0 or below: empty

    // Empty, at (0, 0).
    KOR_Rect() = default;
    KOR_Rect(int x, int y, int w, int h);

    // SDL's rectangle as it is (its 16-bit fields always fit).
    KOR_Rect(const SDL_Rect& r);

    // The whole of a surface, (0, 0, w, h); empty for a null surface.
    explicit KOR_Rect(const SDL_Surface* surface);

    // SDL's rectangle: the part of this one that SDL_Rect's fields can hold
    // (x and y from -32768 to 32767, w and h from 0 to 65535); an empty
    // rectangle gives w and h 0.
    operator SDL_Rect() const;

    bool empty() const;     // w or h is 0 or below
    int right() const;      // x + w: the first column right of the rectangle
    int bottom() const;     // y + h: the first row below it
    int centerX() const;    // x + w / 2
    int centerY() const;    // y + h / 2

    // Moved by dx to the right and dy down (left and up when negative).
    KOR_Rect move(int dx, int dy) const;

    // The same size with its top-left corner at (left, top), or its centre
    // at (cx, cy) (centerX() and centerY() then give them back).
    KOR_Rect at(int left, int top) const;
    KOR_Rect centeredAt(int cx, int cy) const;

    // Grown by dx pixels on the left and on the right and dy on the top and
    // the bottom (shrunk for negative values); inflate(n) is inflate(n, n).
    // deflate is the same the other way: deflate(4) cuts 4 pixels off every
    // side, an inset for collisions.
    KOR_Rect inflate(int dx, int dy) const;
    KOR_Rect inflate(int n) const;
    KOR_Rect deflate(int dx, int dy) const;
    KOR_Rect deflate(int n) const;

    // Moved (not resized) to lie inside area: each way it is pushed in from
    // the edge it crosses, and centred on area when it is larger than area.
    KOR_Rect clamp(const KOR_Rect& area) const;

    // The part both rectangles cover; empty (0 by 0 at this rectangle's
    // corner) when they do not overlap.
    KOR_Rect intersect(const KOR_Rect& other) const;

    // The smallest rectangle covering both. An empty one adds nothing: the
    // other comes back (empty only when both are).
    KOR_Rect unite(const KOR_Rect& other) const;

    // Whether they share at least one pixel: touching edges do not overlap,
    // and an empty rectangle overlaps nothing.
    bool overlaps(const KOR_Rect& other) const;

    // Whether the pixel (px, py) lies inside: x <= px < right(), y <= py < bottom().
    bool contains(int px, int py) const;

    // Whether other lies wholly inside (its edges within these edges; an
    // empty other counts when its corner does). An empty rectangle contains nothing.
    bool contains(const KOR_Rect& other) const;

    // The same rectangle with a negative width or height turned round: the
    // corner moved by it and the size made positive.
    KOR_Rect normalized() const;

    bool operator==(const KOR_Rect& other) const;
    bool operator!=(const KOR_Rect& other) const;
};

#endif
