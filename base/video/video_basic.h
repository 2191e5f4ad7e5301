#ifndef KOR_VIDEO_BASIC_H
#define KOR_VIDEO_BASIC_H

#include <string>

#include <SDL.h>

#include "engine/engine_record.h"  // KOR_OwningRecord
#include "video_convert.h"  // KOR_SurfaceConvert, which convert() is built on
#include "video_image.h"    // KOR_SurfaceLoad, which LoadIMG is built on

// Images and blits, the lowest drawing layer: a positioned image record
// (KOR_Surface) and free functions that load an image or copy an image or a
// rectangle of it onto a target. Every blit clips to the target and honours
// the source's colour key; positions may be any int (an image placed far
// off the target stays off it). Nothing here hands SDL a null surface: a
// null image or target draws nothing.
//
//   KOR_Surface logo;                            // owns its image once loaded
//   if (logo.LoadIMG("images/logo.png") == 0) {  // 1: the log names the file
//       logo.x = 100; logo.y = 50;
//       logo.draw(screen);
//       SDL_Flip(screen);
//   }
//   logo.free();                                 // also fine after a failed load
//
//   KOR_Surface back;                            // a background drawn every frame:
//   if (back.LoadIMG("images/sky.png") == 0 && back.convert() == 0) { /* blits at display speed */ }
//
//   SDL_Surface* tiles = KOR_SurfaceLoad("images/tiles.png");  // caller owns it
//   ZUL_SurfaceDraw(screen, tiles, 0, 0, 16, 16, 32, 0);       // the tile at (32, 0)
//   SDL_FreeSurface(tiles);
//
// Alpha: an image whose alpha channel has at least one pixel that is not
// fully opaque (KOR_SurfaceHasAlpha) is drawn blended over the target; an
// image without one, or with an alpha channel that is opaque everywhere, is
// copied, its colour key (if any) left out. Images with alpha that convert()
// made for the display are blended exactly onto 16- and 32-bit targets,
// faint pixels left out at 16 bits (video_alpha.h); images as loaded, and
// text, go through SDL's blend as before.

// A positioned image: loads an image file, draws it at (x, y) onto a target
// and releases it. The record owns its image between a successful LoadIMG
// and free(); it has no destructor that releases it, so the owner calls
// free(). A new record is at (0, 0) with no image.
struct KOR_FrameRuns;

// KOR_Surface's fields, all of them (its moves take them whole).
class KOR_SurfaceFields : public KOR_OwningRecord {
public:
    int x = 0;                    // left edge on the target
    int y = 0;                    // top edge on the target
    SDL_Surface* surface = NULL;  // the image (file's own format, or the display's after convert()), or null; owned

private:
    friend class KOR_Surface;
    // Private: an image with alpha that convert() made: its runs
    // (KOR_Surface::draw blends from them while surface is still that image); owned.
    KOR_FrameRuns* mRuns = NULL;
    SDL_Surface* mRunsFor = NULL;
};

class KOR_Surface : public KOR_SurfaceFields {
public:
    // A new record: at (0, 0), no image; no SDL work. A record owns its image,
    // so it cannot be copied (two copies would free it twice); moving hands the
    // image on and leaves the source with none.
    KOR_OWNING_RECORD(KOR_Surface);

    // Loads an image file as KOR_SurfaceLoad does (PNG, BMP, GIF or JPEG,
    // checked first: video_image.h), keeping its pixel format (no conversion
    // to the display's), and logs the result. An image the record held
    // before is released first. Returns 0, or 1 when the file cannot be
    // loaded or filename is null: an ERROR line names the file and the line
    // after it says why ("*KOR_Surface.LoadIMG: Reason: No such file or
    // directory"; an image over the size limits also logs its size and the
    // limits before), and surface is then null.
    int LoadIMG(const char* filename);
    int LoadIMG(const std::string& filename);

    // Logs the position ("*KOR_Surface.draw: x=.., y=..") and blits the
    // whole image onto surf with its top-left corner at (x, y), clipped to
    // surf. Draws nothing (but still logs) when the record has no image or
    // surf is null.
    void draw(SDL_Surface* surf);

    // Covers the w by h rectangle of surf whose top-left corner is (x, y)
    // with copies of the image side by side, the first at (x, y), clipped
    // to the rectangle and to surf's clip rectangle (which is left as it
    // was): a tiled background in one call. Prints nothing; draws nothing
    // without an image or surf, or for w or h of 0 or less.
    void tile(SDL_Surface* surf, int x, int y, int w, int h);

    // Puts the image into the display's pixel format (KOR_SurfaceConvert),
    // so that it blits at display speed: alpha kept when the image has real
    // alpha, its colour key kept otherwise. The display must be open. An
    // image with alpha is left without RLE acceleration, so that each draw
    // blends it exactly from its pixels (video_alpha.h), and draw() blends
    // it from runs made here (as sprite frames are drawn) while surface is
    // this image: replace the image through LoadIMG, convert and free only.
    // Returns 0, or 1 when the record has no image or the conversion fails:
    // an ERROR line says why (with SDL's reason) and the image stays as it
    // was. Prints nothing on success.
    int convert();

    // Releases the image and leaves surface null; safe to call again and
    // on a record that never loaded one.
    void free();

};

// KOR_SurfaceHasAlpha (video_convert.h): whether an image is drawn blended.

// Marks image, an image with per-pixel alpha of 8-bit channels that was not
// made by KOR_Surface::convert (a copy, an image as loaded), to be drawn as
// convert's images are: by KOR_Surface::draw and ZUL_SurfaceDraw with the
// exact blend of video_alpha.h onto 16- and 32-bit targets. Changes only a
// field SDL keeps unused; a null image is ignored. kor-sprite's preview
// draws its enlarged alpha frames so.
void KOR_BlendExactly(SDL_Surface* image);

// Returns a new surface holding the w by h block of img whose top-left
// corner is (x, y), in img's pixel format with its palette, colour key and
// alpha, or null when the block does not lie inside img, img is null or
// there is no memory (SDL_GetError() says why). The caller owns the result
// and releases it with SDL_FreeSurface; img is only read.
SDL_Surface* KOR_SurfaceCopy(SDL_Surface* img, int x, int y, int w, int h);

// Blits the whole of img onto screen with its top-left corner at (x, y),
// clipped to screen. Positions of any int value are handled: an image
// placed far off the target stays off it. A null img or screen draws
// nothing. Prints nothing; borrows both surfaces.
void ZUL_SurfaceDraw(SDL_Surface* screen, SDL_Surface* img, int x, int y);

// Blits the w by h rectangle of img whose top-left corner is (x2, y2) onto
// screen at (x, y): target, image, destination, size, source, in that
// order. The rectangle is clipped to img and to screen; sizes of 0 or less
// draw nothing, larger than 65535 count as 65535. Prints nothing.
void ZUL_SurfaceDraw(SDL_Surface* screen, SDL_Surface* img, int x, int y,
                     int w, int h, int x2, int y2);

#endif
