// KOR_Font::draw, blended and solid, against rendering with SDL_ttf,
// blitting and freeing the rendered text. The same text drawn again is
// kept by the font and not rendered again; "changing" draws a new text
// every time (a counter), which renders on every draw on both sides.
#include <string>

#include <benchmark/benchmark.h>
#include <SDL_ttf.h>

#include "bench_fixture.h"
#include "video/video_fonts.h"

namespace {

using kor_bench::display;

const int kSize = 24;
const int kX = 100, kY = 100;
const std::string kText = "Score: 0123456789";
const SDL_Color kWhite = {255, 255, 255, 0};

// The text of draw n: the same every time, or a new one when changing.
std::string text_of(bool changing, unsigned long n)
{
    return changing ? "Score: " + std::to_string(1000000000ul + n) : kText;
}

void kor_font_draw(benchmark::State& state, int mode, bool changing)
{
    SDL_Surface* screen = display();
    KOR_Font font;
    {
        kor_bench::QuietStdout quiet;
        if (font.LoadTTF(kor_bench::font_path(), kSize) != 0) {
            state.SkipWithError("font did not load");
            return;
        }
        font.mode = mode;
        font.color = kWhite;
        unsigned long n = 0;
        for (auto _ : state) {
            font.draw(text_of(changing, n++), screen, kX, kY);
        }
    }
    font.free();
}

void raw_font_draw(benchmark::State& state, int mode, bool changing)
{
    SDL_Surface* screen = display();
    TTF_Font* font = TTF_OpenFont(kor_bench::font_path(), kSize);
    if (font == NULL) {
        state.SkipWithError("font did not load");
        return;
    }
    {
        kor_bench::QuietStdout quiet;
        unsigned long n = 0;
        for (auto _ : state) {
            const std::string line = text_of(changing, n++);
            SDL_Surface* text = mode == TEXT_BLENDED ? TTF_RenderText_Blended(font, line.c_str(), kWhite)
                                                     : TTF_RenderText_Solid(font, line.c_str(), kWhite);
            if (text != NULL) {
                SDL_Rect to = {kX, kY, 0, 0};
                SDL_BlitSurface(text, NULL, screen, &to);
                SDL_FreeSurface(text);
            }
        }
    }
    TTF_CloseFont(font);
}

void BM_Kor_FontDraw(benchmark::State& state, int mode)
{
    kor_font_draw(state, mode, false);
}
void BM_Raw_FontDraw(benchmark::State& state, int mode)
{
    raw_font_draw(state, mode, false);
}
void BM_Kor_FontDrawChanging(benchmark::State& state, int mode)
{
    kor_font_draw(state, mode, true);
}
void BM_Raw_FontDrawChanging(benchmark::State& state, int mode)
{
    raw_font_draw(state, mode, true);
}

}  // namespace

static kor_bench::AddCases added({
    {"BM_Kor_FontDraw/blended", BM_Kor_FontDraw, TEXT_BLENDED},
    {"BM_Raw_FontDraw/blended", BM_Raw_FontDraw, TEXT_BLENDED},
    {"BM_Kor_FontDraw/solid", BM_Kor_FontDraw, TEXT_NONE},
    {"BM_Raw_FontDraw/solid", BM_Raw_FontDraw, TEXT_NONE},
    {"BM_Kor_FontDrawChanging/blended", BM_Kor_FontDrawChanging, TEXT_BLENDED},
    {"BM_Raw_FontDrawChanging/blended", BM_Raw_FontDrawChanging, TEXT_BLENDED},
});
