#ifndef KOR_VIDEO_FONTS_H
#define KOR_VIDEO_FONTS_H

#include <string>

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/engine_record.h"  // KOR_OwningRecord

// Rendering modes for KOR_Font::mode.
#define TEXT_NONE 0     // one colour, no smoothing (TTF_RenderText_Solid)
#define TEXT_BLENDED 1  // smoothed edges with alpha (TTF_RenderText_Blended)
#define TEXT_SHADED 2   // smoothed, on a box of the background colour (TTF_RenderText_Shaded)

// Limits of what a font measures and draws, checked before SDL_ttf sees the
// text (measured on this system: a text of about 4 million characters
// overflows SDL_ttf's stack when measured or drawn; a 3000-point font with
// a 1 MiB text makes its width a negative int and crashes its renderer; a
// 20000-point font costs 1.6 GB).
// Longest text, in characters, that sizeText measures and draw renders.
#define KOR_FONT_MAX_TEXT 4096
// Highest font (TTF_FontHeight, about 1.15 times the point size: FreeSans
// at 890 points) that measures or draws; a larger one opens, but only logs.
#define KOR_FONT_MAX_HEIGHT 1024
// Widest and tallest text image draw renders, in pixels (a row of 4-byte
// pixels within SDL 1.2's 16-bit pitch of 65532 bytes), and its largest
// area (64 MiB at 4 bytes a pixel).
#define KOR_FONT_MAX_WIDTH 16383
#define KOR_FONT_MAX_PIXELS (4096 * 4096)

// The font a game gets without choosing one of its own (as pygame's
// Font(None, size)): FreeSans of Debian's fonts-freefont-ttf, which the
// toolkit's packages depend on. A build may name another.
//   font.LoadTTF(KOR_FONT_DEFAULT, 20, colors.white);
#ifndef KOR_FONT_DEFAULT
#define KOR_FONT_DEFAULT "/usr/share/fonts/truetype/freefont/FreeSans.ttf"
#endif

// How many rendered texts a font keeps for drawing again.
#define KOR_FONT_CACHE 8

// KOR_Font's fields, all of them (its moves take them whole).
class KOR_FontFields : public KOR_OwningRecord {
public:
    std::string filename;                // font file that LoadTTF() opens
    int size = 0;                        // point size that LoadTTF() uses
    int mode = TEXT_NONE;                // TEXT_NONE, TEXT_BLENDED or TEXT_SHADED
    int x = 0;                           // left edge of text drawn without a position
    int y = 0;                           // top edge of text drawn without a position
    SDL_Color color = {0, 0, 0, 0};      // text colour
    SDL_Color background = {0, 0, 0, 0}; // colour of the box behind TEXT_SHADED text

private:
    friend class KOR_Font;
    TTF_Font* font = NULL;     // Private: the opened font, or null; owned
    SDL_RWops* source = NULL;  // Private: the font file SDL_ttf reads the font from, or null; owned

    // Private: one rendered text kept for drawing again.
    struct Kept {
        std::string text;
        int mode = 0;
        SDL_Color color = {0, 0, 0, 0};
        SDL_Color background = {0, 0, 0, 0};
        SDL_Surface* image = NULL;  // owned; null for an unused place
        unsigned long used = 0;     // when it was last drawn, for dropping the oldest
    };
    Kept kept[KOR_FONT_CACHE];
    unsigned long draws = 0;   // Private: draws that used the kept images
};

// A TrueType font with its own size, mode, colour and default position.
// A draw renders the text (one line, Latin-1) and blits it as
// KOR_Surface::draw blits an image, logging the position as it does. The font keeps the last
// KOR_FONT_CACHE texts it rendered: drawing a text again in the same mode
// and colours blits the kept image without rendering, so a score drawn
// every frame renders once per change. Any change of text, mode, colour or
// (when shaded) background renders afresh; LoadTTF and free() drop what is
// kept. The record owns the opened font and the kept images; its destructor
// releases neither, free() does. SDL_ttf must have been started
// (KOR_Engine::initialize). The fields are set directly; a change takes
// effect on the next draw.
//
//   KOR_Font text;
//   if (text.LoadTTF("fonts/FreeSans.ttf", 24) != 0) { /* draws nothing; the log says why */ }
//   text.mode = TEXT_BLENDED;
//   text.color = gamecolor.white;
//   KOR_SetLog(KOR_LOG_ERRORS);              // no position line per draw
//   while (playing) {
//       std::string score = "Score: " + std::to_string(points);
//       int w = 0;
//       text.sizeText(score, &w, NULL);
//       text.draw(score, screen, (screen->w - w) / 2, 10);   // centred; renders when points change
//       ...
//   }
//   text.free();
class KOR_Font : public KOR_FontFields {
public:
    // Draws text onto surf with its top-left corner at (draw_x, draw_y),
    // clipped to surf. Draws nothing without an opened font, in a mode
    // other than the three, for an empty text or a null surf; the position
    // line is logged anyway. A text beyond the limits above (longer than
    // KOR_FONT_MAX_TEXT characters, a font higher than KOR_FONT_MAX_HEIGHT
    // pixels, an image over KOR_FONT_MAX_WIDTH pixels either way or
    // KOR_FONT_MAX_PIXELS in all) is refused before SDL_ttf renders it, and
    // a text SDL_ttf cannot render fails: either logs an ERROR line with the
    // reason first ("ERROR rendering a text of N characters: ...") and
    // draws nothing.
    void draw(std::string text, SDL_Surface* surf, int draw_x, int draw_y);

    // Draws text onto scr at the font's (x, y), as above; logs an ERROR line
    // first when no font is opened.
    void draw(std::string text, SDL_Surface* scr);

    // Closes the opened font, if any, and releases the kept images; safe
    // to call again. The fields stay.
    void free();

    // Measures text as a draw would render it, without drawing: stores its
    // width and height in pixels into *w and *h (either may be null), as
    // TTF_SizeText does. Returns 0, or 1 with an ERROR line when no font is
    // opened, the text is longer than KOR_FONT_MAX_TEXT characters, the font
    // is higher than KOR_FONT_MAX_HEIGHT pixels, or SDL_ttf cannot measure
    // it (*w and *h are then 0). Logs
    // nothing on success. (The point size is the field size, hence the name.)
    int sizeText(std::string text, int* w, int* h);

    // Sets filename and size and opens that file at that size (LoadTTF());
    // when that fails the font has no opened font and draws nothing.
    KOR_Font(std::string filename, int size);

    // An empty font: no file, size 0, TEXT_NONE, at (0, 0), black on a
    // black background, no opened font, nothing kept. No SDL work.
    // A font owns its opened font and kept images, so it cannot be copied (two
    // copies would close it twice); moving hands them on with the fields and
    // leaves the source as a new font.
    KOR_OWNING_RECORD(KOR_Font);

    // Opens the font file at the given point size, closing the font opened
    // before and dropping the kept images. Only a regular file is read,
    // opened without blocking. Returns 0, or 1 when the file cannot be
    // opened, is not a regular file, is no font, or size is 0 or below (an
    // ERROR line names the file, with the reason; for a file that does not
    // open the reason is a line of its own after it, "*KOR_Font.LoadTTF:
    // Reason: No such file or directory"); a failed load leaves the font
    // opened before as it was.
    // The filename and size fields are not written.
    int LoadTTF(std::string filename, int size);

    // A font ready to draw in one statement: sets color and mode (smoothed
    // edges, TEXT_BLENDED, unless told otherwise), then opens the file at
    // size as LoadTTF(filename, size) does (same log lines, same status).
    //   font.LoadTTF("fonts/FreeSans.ttf", 20, colors.white);
    int LoadTTF(std::string filename, int size, SDL_Color color, int mode = TEXT_BLENDED);

    // Opens the file named by the filename field at the size field, logging
    // as the other LoadTTF. Always returns 0: only the log tells a failure.
    int LoadTTF();

private:
    SDL_Surface* render(const std::string& text);
    void dropKept();
};

#endif
