#ifndef KOR_MAP_DRAW_H
#define KOR_MAP_DRAW_H

// Drawing a map (map_tmx.h) through a camera, and the camera itself.
// KOR_Map's draws put world pixel (camera_x, camera_y) at the top-left
// corner of the target or of a view rectangle on it, and draw only the tiles
// in view, clipped to the view and to the target's clip rectangle. A layer
// with parallax factors is drawn with its own camera: the map's parallax
// origin plus factor times the camera's distance from it, to the nearest
// pixel (a camera on the origin draws every layer where it lies, as
// tmxrasterizer's whole-map picture does; Tiled's editor measures from the
// view's centre instead, so its picture is KOR's with the origin moved up
// and left by half the view). An object layer draws its tile objects (in
// its draw order, "topdown" by y or "index", while each is visible), each
// prepared at load where Tiled puts it: the tileset's object alignment
// (bottom-left by default) and tile offset, scaled to the object's size,
// flipped and turned about its position, sampled nearest-neighbour as
// tmxrasterizer --no-smoothing samples it; an object layer's shapes are
// the game's to draw. An image layer that repeats covers the view along the
// axes it repeats on. Every tile a map shows was copied at load into an
// image of its own in the display's format, its flips, its layer's tint
// (multiplied as Tiled multiplies it) and its layer's opacity (as alpha)
// applied:
// on a target of that format an opaque tile is drawn as row copies, a keyed
// tile from its runs or by SDL's RLE colour-key blit, an alpha tile (or a
// tile of a faded layer) from the toolkit's exact alpha runs, as the frames
// of a frame set are: the same pixels as an alpha sprite, blended exactly,
// and on a 16-bit display without its pixels fainter than the alpha
// threshold (video_alpha.h, KOR_SetAlphaThreshold); on a 24-bit display, or
// a target of another format, SDL's blit blends or converts. draw() and
// drawView() into a target of the display's format draw the map's bottom
// run of static tile layers (visible, parallax factor 1) from their
// composite: chunks of 256x256 world pixels drawn once as they come into
// view, within the map's cache_budget, the view copied from them, with the
// pixels of the live draw; chunks that show what lies under the layers or
// that an animated tile reaches are drawn live, and layers above the run
// are drawn live over it. A draw allocates only the chunks that come into
// view and their records (out of memory it draws live); drawLayer never
// uses the composite. Animated tiles show the frame due at the map's
// anim_time (by default the toolkit's clock, KOR_Ticks(), which the frame
// loop holds at each frame's time, so that a replay draws the recorded
// frames at any pace), as Tiled shows it: a frame lasts up to and including
// the millisecond its duration ends, and a frame of no duration is where
// the animation stops. Sprites are placed in world
// positions and drawn at world minus camera; a game that draws a sprite
// between two layers draws the layers one by one.
//
//   KOR_Camera cam;
//   cam.view_w = 320; cam.view_h = 240;             // the view's size
//   cam.dead_x = 120; cam.dead_y = 80;              // a dead zone in the middle of the view
//   cam.dead_w = 80;  cam.dead_h = 80;
//   for (;;) {
//       ... move the player in world pixels (px, py) ...
//       bool moved = cam.follow(level, px, py, 16, 24);  // and stop at the map's edges
//       SDL_Rect view = { 0, 0, 320, 240 };
//       level.drawLayer(screen, view, ground, cam.x, cam.y);
//       hero.set(px - cam.x, py - cam.y);           // world - camera
//       hero.draw();
//       level.drawLayer(screen, view, front, cam.x, cam.y);
//       SDL_Flip(screen);
//   }
//
// While the camera stays where it is the map on screen does not change, so
// a game that redraws only what its sprites changed (clearBG/updateBG,
// KOR_SpritePresent) can go on doing so; after the camera moved (follow()
// returns true) the whole view is drawn again.

#include <climits>

#include <SDL.h>

class KOR_Map;

// A camera over a map: the world pixel at the view's top-left corner and the
// view's size, with a dead zone (a rectangle in view pixels) inside which
// the followed target moves without moving the camera. A new camera is at
// (0, 0) with no view and no dead zone (it then centres nothing: set the
// view's size first).
struct KOR_Camera {
    int x = 0, y = 0;            // world pixel at the view's top-left corner
    int view_w = 0, view_h = 0;  // the view's size, pixels
    int dead_x = 0, dead_y = 0, dead_w = 0, dead_h = 0;  // the dead zone, in view pixels

    // Moves the camera the least that keeps the target rectangle (world
    // pixels) inside the dead zone, then keeps the view inside the map
    // (clamp). A target larger than the dead zone keeps its top-left corner
    // in it. Returns true when the camera moved.
    bool follow(const KOR_Map& map, int target_x, int target_y, int target_w, int target_h);

    // Keeps the view inside the map's world bounds: it stops at each edge. A
    // map narrower (lower) than the view puts the map's left (top) edge at
    // the view's. Returns true when the camera moved.
    bool clamp(const KOR_Map& map);

    // World to view pixels and back; a position beyond the int range is
    // held at its limit (INT_MIN or INT_MAX).
    int screenX(int world_x) const { return held((long long)world_x - x); }
    int screenY(int world_y) const { return held((long long)world_y - y); }
    int worldX(int screen_x) const { return held((long long)screen_x + x); }
    int worldY(int screen_y) const { return held((long long)screen_y + y); }

private:
    static int held(long long v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : (int)v; }
};

#endif
