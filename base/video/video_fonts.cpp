#include "video_fonts.h"

#include <cstdio>

#include "video_basic.h"
#include "engine/engine_log.h"

KOR_Font::KOR_Font() : size(0), mode(TEXT_NONE), x(0), y(0), font(NULL)
{
    color.r = 0;
    color.g = 0;
    color.b = 0;
    color.unused = 0;
}

KOR_Font::KOR_Font(std::string filename, int size) : KOR_Font()
{
    this->filename = filename;
    this->size = size;
    LoadTTF();
}

void KOR_Font::free()
{
    if (font != NULL) {
        TTF_CloseFont(font);
        font = NULL;
    }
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
        if (mode == TEXT_NONE) {
            rendered.surface = TTF_RenderText_Solid(font, text.c_str(), color);
        } else if (mode == TEXT_BLENDED) {
            rendered.surface = TTF_RenderText_Blended(font, text.c_str(), color);
        }
    }
    rendered.draw(surf);
    rendered.free();
}

void KOR_Font::draw(std::string text, SDL_Surface* scr)
{
    if (font == NULL) {
        KOR_LogError("*KOR_Font.draw: ERROR drawing. A font was not loaded previously\n");
    }
    draw(text, scr, x, y);
}
