// ZUL_SurfaceDraw (whole and rectangle) and KOR_Surface::draw against
// SDL_BlitSurface of the same image onto the same display, KOR_Surface::tile
// of a 16x16 piece over 320x240 against a blit a tile, KOR_FillRect of the
// whole display against SDL_FillRect, and KOR_SurfaceLoad against IMG_Load
// of the same file.
#include <string>

#include <benchmark/benchmark.h>
#include <SDL_image.h>

#include "bench_fixture.h"
#include "video/video_basic.h"
#include "video/video_fill.h"

namespace {

using kor_bench::display;

// The picture as loaded (24-bit RGB, so every blit converts) and in the
// display's format (a same-format copy).
enum Kind { kLoaded = 0, kDisplay = 1 };
enum File { kPicture = 0, kFrame = 1 };

SDL_Surface* picture(int kind)
{
    static SDL_Surface* loaded = NULL;
    static SDL_Surface* converted = NULL;
    if (loaded == NULL) {
        display();
        loaded = KOR_SurfaceLoad(kor_bench::picture_png().c_str());
        converted = loaded ? SDL_DisplayFormat(loaded) : NULL;
    }
    return kind == kLoaded ? loaded : converted;
}

const int kX = 100, kY = 80;                       // whole picture drawn here
const int kRectW = 64, kRectH = 64, kRectSX = 32, kRectSY = 32, kRectX = 300, kRectY = 200;

void BM_Kor_ZulDraw(benchmark::State& state, int kind)
{
    SDL_Surface* screen = display();
    SDL_Surface* img = picture(kind);
    for (auto _ : state) {
        ZUL_SurfaceDraw(screen, img, kX, kY);
    }
}

void BM_Raw_ZulDraw(benchmark::State& state, int kind)
{
    SDL_Surface* screen = display();
    SDL_Surface* img = picture(kind);
    for (auto _ : state) {
        SDL_Rect to = {kX, kY, 0, 0};
        SDL_BlitSurface(img, NULL, screen, &to);
    }
}

void BM_Kor_ZulDrawRect(benchmark::State& state, int kind)
{
    SDL_Surface* screen = display();
    SDL_Surface* img = picture(kind);
    for (auto _ : state) {
        ZUL_SurfaceDraw(screen, img, kRectX, kRectY, kRectW, kRectH, kRectSX, kRectSY);
    }
}

void BM_Raw_ZulDrawRect(benchmark::State& state, int kind)
{
    SDL_Surface* screen = display();
    SDL_Surface* img = picture(kind);
    for (auto _ : state) {
        SDL_Rect from = {kRectSX, kRectSY, kRectW, kRectH};
        SDL_Rect to = {kRectX, kRectY, 0, 0};
        SDL_BlitSurface(img, &from, screen, &to);
    }
}

// The record draws its own copy of the picture; its log line goes to /dev/null.
void BM_Kor_SurfaceDraw(benchmark::State& state, int kind)
{
    SDL_Surface* screen = display();
    KOR_Surface record;
    record.surface = picture(kind);
    record.x = kX;
    record.y = kY;
    {
        kor_bench::QuietStdout quiet;
        for (auto _ : state) {
            record.draw(screen);
        }
    }
    record.surface = NULL;  // borrowed from picture()
}

void BM_Raw_SurfaceDraw(benchmark::State& state, int kind)
{
    SDL_Surface* screen = display();
    SDL_Surface* img = picture(kind);
    kor_bench::QuietStdout quiet;
    for (auto _ : state) {
        SDL_Rect to = {kX, kY, 0, 0};
        SDL_BlitSurface(img, NULL, screen, &to);
    }
}

// Loading an image file: the 256 x 256 picture (a 196 KB PNG) or one 32 x 32
// sprite frame (3 KB), released again each time.
std::string image_file(int kind)
{
    return kind == kPicture ? kor_bench::picture_png() : kor_bench::frames_dir(1) + "/f0000.png";
}

void BM_Kor_SurfaceLoad(benchmark::State& state, int kind)
{
    display();
    std::string file = image_file(kind);
    bool ok = true;
    for (auto _ : state) {
        SDL_Surface* img = KOR_SurfaceLoad(file.c_str());
        ok &= img != NULL;
        SDL_FreeSurface(img);
    }
    if (!ok) state.SkipWithError("image did not load");
}

void BM_Raw_SurfaceLoad(benchmark::State& state, int kind)
{
    display();
    std::string file = image_file(kind);
    bool ok = true;
    for (auto _ : state) {
        SDL_Surface* img = IMG_Load(file.c_str());
        ok &= img != NULL;
        SDL_FreeSurface(img);
    }
    if (!ok) state.SkipWithError("image did not load");
}

}  // namespace

// A size x size piece of the picture in the display's format, tiled over a
// 320x240 background.
const int kTileAreaW = 320, kTileAreaH = 240;

SDL_Surface* tile_piece(int size)
{
    static SDL_Surface* piece = NULL;
    if (piece == NULL) piece = KOR_SurfaceCopy(picture(kDisplay), 0, 0, size, size);
    return piece;
}

void BM_Kor_SurfaceTile(benchmark::State& state, int size)
{
    SDL_Surface* screen = display();
    KOR_Surface record;
    record.surface = tile_piece(size);
    for (auto _ : state) record.tile(screen, 0, 0, kTileAreaW, kTileAreaH);
    record.surface = NULL;  // the piece is kept for the raw loop
}

void BM_Raw_SurfaceTile(benchmark::State& state, int size)
{
    SDL_Surface* screen = display();
    SDL_Surface* piece = tile_piece(size);
    for (auto _ : state) {
        for (int y = 0; y < kTileAreaH; y += size) {
            for (int x = 0; x < kTileAreaW; x += size) {
                SDL_Rect to = {(Sint16)x, (Sint16)y, 0, 0};
                SDL_BlitSurface(piece, NULL, screen, &to);
            }
        }
    }
}

// The whole display cleared, as a game clears it every frame.
void BM_Kor_Fill(benchmark::State& state, int)
{
    SDL_Surface* screen = display();
    Uint32 colour = 0;
    for (auto _ : state) KOR_FillRect(screen, NULL, colour++);
}

void BM_Raw_Fill(benchmark::State& state, int)
{
    SDL_Surface* screen = display();
    Uint32 colour = 0;
    for (auto _ : state) SDL_FillRect(screen, NULL, colour++);
}

static kor_bench::AddCases added({
    {"BM_Kor_SurfaceLoad/picture", BM_Kor_SurfaceLoad, kPicture},
    {"BM_Raw_SurfaceLoad/picture", BM_Raw_SurfaceLoad, kPicture},
    {"BM_Kor_SurfaceLoad/frame", BM_Kor_SurfaceLoad, kFrame},
    {"BM_Raw_SurfaceLoad/frame", BM_Raw_SurfaceLoad, kFrame},
    {"BM_Kor_ZulDraw/loaded", BM_Kor_ZulDraw, kLoaded},
    {"BM_Raw_ZulDraw/loaded", BM_Raw_ZulDraw, kLoaded},
    {"BM_Kor_ZulDraw/display", BM_Kor_ZulDraw, kDisplay},
    {"BM_Raw_ZulDraw/display", BM_Raw_ZulDraw, kDisplay},
    {"BM_Kor_ZulDrawRect/display", BM_Kor_ZulDrawRect, kDisplay},
    {"BM_Raw_ZulDrawRect/display", BM_Raw_ZulDrawRect, kDisplay},
    {"BM_Kor_SurfaceDraw/loaded", BM_Kor_SurfaceDraw, kLoaded},
    {"BM_Raw_SurfaceDraw/loaded", BM_Raw_SurfaceDraw, kLoaded},
    {"BM_Kor_SurfaceDraw/display", BM_Kor_SurfaceDraw, kDisplay},
    {"BM_Raw_SurfaceDraw/display", BM_Raw_SurfaceDraw, kDisplay},
    {"BM_Kor_SurfaceTile/16", BM_Kor_SurfaceTile, 16},
    {"BM_Raw_SurfaceTile/16", BM_Raw_SurfaceTile, 16},
    {"BM_Kor_Fill/display", BM_Kor_Fill, 0},
    {"BM_Raw_Fill/display", BM_Raw_Fill, 0},
});
