#include "video_fonts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <unistd.h>

#include "internal/engine_file.h"
#include "internal/video_draw.h"
#include "engine/engine_log.h"
#include "internal/engine_record.h"


KOR_Font::KOR_Font(std::string filename, int size) : KOR_Font()
{
    try {
        this->filename = filename;
        this->size = size;
        LoadTTF();
    } catch (...) {
        KOR_LogError("*KOR_Font.LoadTTF: ERROR out of memory\n");
    }
}

// Moves: the new record takes every field, the source is left as a new one.
KOR_RECORD_MOVES(KOR_Font)

void KOR_Font::free()
{
    dropKept();
    if (font != NULL) {
        TTF_CloseFont(font);
        font = NULL;
    }
    if (source != NULL) {
        SDL_RWclose(source);
        source = NULL;
    }
}

// Opens the font file for SDL_ttf: only a regular file, opened without
// blocking (a pipe or a device never stalls the load), read through the
// stream returned, which the caller closes after the font. Null when it
// cannot be opened (reason: the text for the log, written into why of
// why_size bytes, or null for a file that does not open at all, whose
// errno goes into *open_errno).
static SDL_RWops* open_font_file(const char* filename, const char*& reason, char* why, size_t why_size,
                                 int* open_errno)
{
    reason = NULL;
    unsigned long long size = 0;
    int failure = 0;
    int fd = KOR_OpenRegularFile(filename, ~0ull, &size, &failure);
    if (fd < 0) {
        if (failure == KOR_FILE_UNOPENED) *open_errno = errno != 0 ? errno : ENOENT;
        else reason = KOR_FileFailureText(failure, KOR_FILE_MEDIA, ~0ull, why, why_size);
        return NULL;
    }
    FILE* f = fdopen(fd, "rb");
    SDL_RWops* rw = f != NULL ? SDL_RWFromFP(f, 1) : NULL;
    if (rw == NULL) {
        if (f != NULL) fclose(f);
        else close(fd);
        reason = "out of memory";
    }
    return rw;
}

// Whether a text is beyond what the font measures (measure false) or
// renders, checked before SDL_ttf sees it; the reason goes into why. SDL_ttf
// converts a text on the stack (a few million characters overflow it),
// caches glyphs as large as the font is high, and makes an image whose row
// of 4-byte pixels SDL 1.2 keeps in a 16-bit pitch.
static bool text_refused(TTF_Font* font, const std::string& text, bool measure, char* why, size_t why_size)
{
    if (text.size() > KOR_FONT_MAX_TEXT) {
        snprintf(why, why_size, "over the limit of %i characters", KOR_FONT_MAX_TEXT);
        return true;
    }
    const int height = TTF_FontHeight(font);
    if (height > KOR_FONT_MAX_HEIGHT) {
        snprintf(why, why_size, "the font is %i pixels high, over the limit of %i (its point size is too large)",
                 height, KOR_FONT_MAX_HEIGHT);
        return true;
    }
    if (measure) return false;
    int w = 0, h = 0;
    if (TTF_SizeText(font, text.c_str(), &w, &h) != 0) return false;  // the render says why
    if (w > KOR_FONT_MAX_WIDTH || h > KOR_FONT_MAX_WIDTH || (long long)w * h > KOR_FONT_MAX_PIXELS) {
        snprintf(why, why_size, "the text would be %ix%i pixels, over the limit of %i either way and %i pixels", w, h,
                 KOR_FONT_MAX_WIDTH, KOR_FONT_MAX_PIXELS);
        return true;
    }
    return false;
}

int KOR_Font::sizeText(std::string text, int* w, int* h)
{
    int tw = 0, th = 0;
    int status = 1;
    char why[160];
    if (font == NULL) {
        KOR_LogError("*KOR_Font.sizeText: ERROR measuring. A font was not loaded previously\n");
    } else if (text_refused(font, text, true, why, sizeof why)) {
        KOR_LogError("*KOR_Font.sizeText: ERROR measuring the text - Reason: %s\n", why);
    } else if (TTF_SizeText(font, text.c_str(), &tw, &th) != 0) {
        KOR_LogError("*KOR_Font.sizeText: ERROR measuring the text - Reason: %s\n", SDL_GetError());
        tw = th = 0;
    } else {
        status = 0;
    }
    if (w != NULL) *w = tw;
    if (h != NULL) *h = th;
    return status;
}

int KOR_Font::LoadTTF(std::string filename, int size, SDL_Color color_, int mode_)
{
    color = color_;
    mode = mode_;
    return LoadTTF(std::move(filename), size);
}

int KOR_Font::LoadTTF(std::string filename, int size)
{
    const char* reason = NULL;
    char why[96];
    int open_errno = 0;
    SDL_RWops* rw = open_font_file(filename.c_str(), reason, why, sizeof why, &open_errno);
    if (rw == NULL && reason == NULL) {
        KOR_LogError("*KOR_Font.LoadTTF: ERROR Loading the TTF file: '%s'\n", filename.c_str());
        KOR_LogError("*KOR_Font.LoadTTF: Reason: %s\n", strerror(open_errno));
        return 1;
    }
    if (rw != NULL && size <= 0) {
        snprintf(why, sizeof why, "point size %i is not above 0", size);
        reason = why;
    }
    TTF_Font* opened = reason == NULL ? TTF_OpenFontRW(rw, 0, size) : NULL;
    if (opened == NULL) {
        if (reason == NULL) reason = SDL_GetError();
        KOR_LogError("*KOR_Font.LoadTTF: ERROR opening the TTF file: '%s' - Reason: %s\n", filename.c_str(), reason);
        if (rw != NULL) SDL_RWclose(rw);
        return 1;
    }
    free();
    font = opened;
    source = rw;
    KOR_Log("*KOR_Font.LoadTTF: Loaded the TTF file: '%s'\n", filename.c_str());
    return 0;
}

int KOR_Font::LoadTTF()
{
    try {
        std::string copy = filename;
        LoadTTF(copy, size);
    } catch (...) {
        KOR_LogError("*KOR_Font.LoadTTF: ERROR out of memory\n");
    }
    return 0;
}

void KOR_Font::draw(std::string text, SDL_Surface* surf, int draw_x, int draw_y)
{
    SDL_Surface* image = NULL;  // kept by the font, borrowed here
    char why[160];
    const bool refused = font != NULL && !text.empty() && text_refused(font, text, false, why, sizeof why);
    if (refused) {
        KOR_LogError("*KOR_Font.draw: ERROR rendering a text of %zu characters: %s\n", text.size(), why);
    } else if (font != NULL && !text.empty()) {
        image = render(text);
    }
    if (image == NULL && font != NULL && !text.empty() && !refused &&
        (mode == TEXT_NONE || mode == TEXT_BLENDED || mode == TEXT_SHADED)) {
        KOR_LogError("*KOR_Font.draw: ERROR rendering a text of %zu characters: %s\n", text.size(), SDL_GetError());
    }
    KOR_DrawImage(surf, image, draw_x, draw_y);
}

void KOR_Font::draw(std::string text, SDL_Surface* scr)
{
    if (font == NULL) {
        KOR_LogError("*KOR_Font.draw: ERROR drawing. A font was not loaded previously\n");
    }
    draw(std::move(text), scr, x, y);  // moved: no copy that could run out of memory
}

static bool same_rgb(SDL_Color a, SDL_Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The image of text in the font's mode and colours: a kept one, or one
// rendered now and kept in place of the one drawn longest ago. Null when
// the mode is none of the three or SDL_ttf renders nothing; failures are
// not kept, so the next draw tries again.
SDL_Surface* KOR_Font::render(const std::string& text)
{
    draws++;
    Kept* slot = &kept[0];
    for (Kept& k : kept) {
        if (k.image != NULL && k.mode == mode && same_rgb(k.color, color) &&
            (mode != TEXT_SHADED || same_rgb(k.background, background)) && k.text == text) {
            k.used = draws;
            return k.image;
        }
        if (slot->image != NULL && (k.image == NULL || k.used < slot->used)) slot = &k;
    }
    SDL_Surface* image = NULL;
    if (mode == TEXT_NONE) {
        image = TTF_RenderText_Solid(font, text.c_str(), color);
    } else if (mode == TEXT_BLENDED) {
        image = TTF_RenderText_Blended(font, text.c_str(), color);
    } else if (mode == TEXT_SHADED) {
        image = TTF_RenderText_Shaded(font, text.c_str(), color, background);
    }
    if (image == NULL) return NULL;
    try {
        slot->text = text;  // the slot keeps its old text and image if this fails
    } catch (...) {
        SDL_FreeSurface(image);
        SDL_SetError("Out of memory to keep the rendered text");
        return NULL;
    }
    if (slot->image != NULL) SDL_FreeSurface(slot->image);
    slot->mode = mode;
    slot->color = color;
    slot->background = background;
    slot->image = image;
    slot->used = draws;
    return image;
}

void KOR_Font::dropKept()
{
    for (Kept& k : kept) {
        if (k.image != NULL) SDL_FreeSurface(k.image);
        k.image = NULL;
        std::string().swap(k.text);
    }
}
