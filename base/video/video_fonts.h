#ifndef KOR_VIDEO_FONTS_H
#define KOR_VIDEO_FONTS_H

#include <string>

#include <SDL.h>
#include <SDL_ttf.h>

// Rendering modes for KOR_Font::mode.
#define TEXT_NONE 0     // one colour, no smoothing (TTF_RenderText_Solid)
#define TEXT_BLENDED 1  // smoothed edges with alpha (TTF_RenderText_Blended)
#define TEXT_SHADED 2   // declared; draws nothing

// A TrueType font with its own size, mode, colour and default position.
// Every draw renders the text afresh (one line, Latin-1), blits it through
// a temporary KOR_Surface (which logs the position) and releases it at
// once: nothing is cached, so text drawn every frame costs one render per
// draw. The record owns the opened font; its destructor does not close it,
// free() does. SDL_ttf must have been started (KOR_Engine::initialize).
// The fields are set directly; a change takes effect on the next draw.
//
//   KOR_Font text;
//   if (text.LoadTTF("fonts/FreeSans.ttf", 24) != 0) { /* draws nothing; the log says why */ }
//   text.mode = TEXT_BLENDED;
//   text.color = gamecolor.white;
//   text.x = 10; text.y = 10;
//   text.draw("Score: 0", screen);           // at (x, y)
//   text.draw("Game over", screen, 100, 200);
//   text.free();
class KOR_Font {
public:
    std::string filename;  // font file that LoadTTF() opens
    int size;              // point size that LoadTTF() uses
    int mode;              // TEXT_NONE or TEXT_BLENDED
    int x;                 // left edge of text drawn without a position
    int y;                 // top edge of text drawn without a position
    SDL_Color color;       // text colour

    // Draws text onto surf with its top-left corner at (draw_x, draw_y),
    // clipped to surf. Draws nothing without an opened font, in another mode
    // than TEXT_NONE and TEXT_BLENDED, for an empty text or a null surf; the
    // position line is logged anyway.
    void draw(std::string text, SDL_Surface* surf, int draw_x, int draw_y);

    // Draws text onto scr at the font's (x, y), as above; logs an ERROR line
    // first when no font is opened.
    void draw(std::string text, SDL_Surface* scr);

    // Closes the opened font, if any; safe to call again. The fields stay.
    void free();

    // An empty font: no file, size 0, TEXT_NONE, at (0, 0), black, no
    // opened font. No SDL work.
    KOR_Font();

    // Sets filename and size and opens that file at that size (LoadTTF());
    // when that fails the font has no opened font and draws nothing.
    KOR_Font(std::string filename, int size);

    // Opens the font file at the given point size, closing the font opened
    // before. Returns 0, or 1 when the file cannot be read or is no font
    // (an ERROR line names the file, with SDL's reason for a file that is no
    // font); a failed load leaves the font opened before as it was.
    // The filename and size fields are not written.
    int LoadTTF(std::string filename, int size);

    // Opens the file named by the filename field at the size field, logging
    // as the other LoadTTF. Always returns 0: only the log tells a failure.
    int LoadTTF();

private:
    TTF_Font* font;  // the opened font, or null; owned
};

#endif
