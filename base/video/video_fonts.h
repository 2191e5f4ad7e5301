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
// Every draw renders the text afresh (Latin-1), blits it through a
// temporary KOR_Surface (which logs the position) and releases it. The
// record owns the opened font; its destructor does not close it, free()
// does. SDL_ttf must have been started (KOR_Engine::initialize).
//
//   KOR_Font text;
//   text.LoadTTF("fonts/FreeSans.ttf", 24);
//   text.mode = TEXT_BLENDED;
//   text.color = gamecolor.white;
//   text.x = 10; text.y = 10;
//   text.draw("Score: 0", screen);           // at (x, y)
//   text.draw("Game over", screen, 100, 200);
class KOR_Font {
public:
    std::string filename;  // font file opened by LoadTTF()
    int size;              // point size used by LoadTTF()
    int mode;              // TEXT_NONE or TEXT_BLENDED
    int x;                 // left edge of text drawn without a position
    int y;                 // top edge of text drawn without a position
    SDL_Color color;       // text colour

    // Draws text onto surf with its top-left corner at (draw_x, draw_y).
    // Draws nothing without an opened font, in another mode than TEXT_NONE
    // and TEXT_BLENDED, or for an empty text; the position is logged anyway.
    void draw(std::string text, SDL_Surface* surf, int draw_x, int draw_y);

    // Draws text onto scr at (x, y); logs an ERROR line first when no font
    // is opened.
    void draw(std::string text, SDL_Surface* scr);

    // Closes the opened font, if any; safe to call again.
    void free();

    // An empty font: no file, size 0, TEXT_NONE, at (0, 0), black.
    KOR_Font();

    // Sets filename and size and opens that file at that size (LoadTTF()).
    KOR_Font(std::string filename, int size);

    // Opens the font file at the given point size, closing the font opened
    // before. Returns 0, or 1 when the file cannot be read or is no font;
    // a failed load leaves the font opened before as it was.
    // filename and size are not written.
    int LoadTTF(std::string filename, int size);

    // Opens filename at size. Logs as the other LoadTTF; always returns 0.
    int LoadTTF();

private:
    TTF_Font* font;  // the opened font, or null
};

#endif
