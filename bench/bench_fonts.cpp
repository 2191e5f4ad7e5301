// KOR_Font::draw, blended and solid, against rendering with SDL_ttf,
// blitting and freeing the rendered text.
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

void BM_Kor_FontDraw(benchmark::State& state, int mode)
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
        for (auto _ : state) {
            font.draw(kText, screen, kX, kY);
        }
    }
    font.free();
}

void BM_Raw_FontDraw(benchmark::State& state, int mode)
{
    SDL_Surface* screen = display();
    TTF_Font* font = TTF_OpenFont(kor_bench::font_path(), kSize);
    if (font == NULL) {
        state.SkipWithError("font did not load");
        return;
    }
    {
        kor_bench::QuietStdout quiet;
        for (auto _ : state) {
            SDL_Surface* text = mode == TEXT_BLENDED ? TTF_RenderText_Blended(font, kText.c_str(), kWhite)
                                                     : TTF_RenderText_Solid(font, kText.c_str(), kWhite);
            if (text != NULL) {
                SDL_Rect to = {kX, kY, 0, 0};
                SDL_BlitSurface(text, NULL, screen, &to);
                SDL_FreeSurface(text);
            }
        }
    }
    TTF_CloseFont(font);
}

}  // namespace

static kor_bench::AddCases added({
    {"BM_Kor_FontDraw/blended", BM_Kor_FontDraw, TEXT_BLENDED},
    {"BM_Raw_FontDraw/blended", BM_Raw_FontDraw, TEXT_BLENDED},
    {"BM_Kor_FontDraw/solid", BM_Kor_FontDraw, TEXT_NONE},
    {"BM_Raw_FontDraw/solid", BM_Raw_FontDraw, TEXT_NONE},
});
