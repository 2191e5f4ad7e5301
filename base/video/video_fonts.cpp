#include "video_fonts.h"

#include <cstdio>

#include "video_basic.h"
#include "engine/engine_log.h"

static const SDL_Color kBlack = {0, 0, 0, 0};

KOR_Font::KOR_Font()
    : size(0), mode(TEXT_NONE), x(0), y(0), color(kBlack), background(kBlack), font(NULL), draws(0)
{
    for (Kept& k : kept) {
        k.mode = 0;
        k.color = kBlack;
        k.background = kBlack;
        k.image = NULL;
        k.used = 0;
    }
}

KOR_Font::KOR_Font(std::string filename, int size) : KOR_Font()
{
    this->filename = filename;
    this->size = size;
    LoadTTF();
}

void KOR_Font::free()
{
    dropKept();
    if (font != NULL) {
        TTF_CloseFont(font);
        font = NULL;
    }
}

int KOR_Font::sizeText(std::string text, int* w, int* h)
{
    int tw = 0, th = 0;
    int status = 1;
    if (font == NULL) {
        KOR_LogError("*KOR_Font.sizeText: ERROR measuring. A font was not loaded previously\n");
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

int KOR_Font::LoadTTF(std::string filename, int size)
{
    FILE* check = fopen(filename.c_str(), "r");
    if (check == NULL) {
        KOR_LogError("*KOR_Font.LoadTTF: ERROR Loading the TTF file: '%s'\n", filename.c_str());
        return 1;
    }
    fclose(check);

    TTF_Font* opened = TTF_OpenFont(filename.c_str(), size);
    if (opened == NULL) {
        KOR_LogError("*KOR_Font.LoadTTF: ERROR opening the TTF file: '%s' - Reason: %s\n",
               filename.c_str(), SDL_GetError());
        return 1;
    }
    free();
    font = opened;
    KOR_Log("*KOR_Font.LoadTTF: Loaded the TTF file: '%s'\n", filename.c_str());
    return 0;
}

int KOR_Font::LoadTTF()
{
    std::string copy = filename;
    LoadTTF(copy, size);
    return 0;
}

void KOR_Font::draw(std::string text, SDL_Surface* surf, int draw_x, int draw_y)
{
    KOR_Surface rendered;
    rendered.x = draw_x;
    rendered.y = draw_y;
    if (font != NULL && !text.empty()) {
        rendered.surface = render(text);
    }
    // The image stays kept: it is not freed here.
    rendered.draw(surf);
}

void KOR_Font::draw(std::string text, SDL_Surface* scr)
{
    if (font == NULL) {
        KOR_LogError("*KOR_Font.draw: ERROR drawing. A font was not loaded previously\n");
    }
    draw(text, scr, x, y);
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
    if (slot->image != NULL) SDL_FreeSurface(slot->image);
    slot->text = text;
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
