// libFuzzer entry point for image files through the toolkit's own entry
// points: each input is written as an image file, loaded with
// KOR_SurfaceLoad, converted to the display format (KOR_SurfaceConvert,
// KOR_DisplayFormat, KOR_DisplayFormatAlpha and SDL's own two), a block
// copied out of it, and blitted; then loaded again as the image of a sprite
// directory whose frames are the whole image and two regions of it, as a
// sprite sheet (decoded once, copied, colour key or alpha, conversion, RLE),
// and drawn by a sprite.
// Images are held to 1024 x 1024 and 2^18 pixels here, so that each input
// stays quick; the full limits are the unit tests' business. The file is
// named image.tga: a file of no other format's bytes is then read as a TGA,
// as SDL_image takes one by its name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL.h>

#include "kor_test.h"
#include "video/video_basic.h"
#include "video/video_image.h"
#include "video/video_sprites.h"

static kor_test::TempDir* g_dir = NULL;
static SDL_Surface* g_screen = NULL;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_screen = kor_test::open_display(64, 48, 32);  // dummy drivers
    if (g_screen == NULL) abort();
    g_dir = new kor_test::TempDir();
    atexit([] { delete g_dir; });
    g_dir->write("sprite/info", "FILES: 3\nimage.tga 10 255 0 255\nimage.tga@0,0,1,1 10 -1 0 0\nimage.tga@1,1,2,2 10\n");
    KOR_SetImageLimits(1024, 1024, 1L << 18);

    // The log would drown the fuzzer's own output (which goes to stderr).
    if (freopen("/dev/null", "w", stdout) == NULL) abort();

    // Warm up the decoders, so their one-time set-up is not taken for a leak.
    kor_test::Image img(4, 3, {10, 20, 30});
    if (!img.save_png(g_dir->file("w.png")) || !img.save_gif(g_dir->file("w.gif")) || !img.save_jpeg(g_dir->file("w.jpg")))
        abort();
    for (const char* name : {"w.png", "w.gif", "w.jpg"}) SDL_FreeSurface(KOR_SurfaceLoad(g_dir->file(name).c_str()));
    return 0;
}

static void show(SDL_Surface* image)
{
    SDL_Surface* made[] = {KOR_SurfaceConvert(image), KOR_DisplayFormat(image), KOR_DisplayFormatAlpha(image),
                           SDL_DisplayFormat(image), SDL_DisplayFormatAlpha(image),
                           KOR_SurfaceCopy(image, image->w / 2, image->h / 2, (image->w + 1) / 2, (image->h + 1) / 2)};
    ZUL_SurfaceDraw(g_screen, image, 1, 2);
    ZUL_SurfaceDraw(g_screen, image, -3, 40, 8, 8, 1, 1);
    int x = 30;
    for (SDL_Surface* s : made) {
        ZUL_SurfaceDraw(g_screen, s, x, -5);
        x += 5;
        SDL_FreeSurface(s);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = g_dir->file("sprite/image.tga");
    FILE* f = fopen(path.c_str(), "wb");
    if (f == NULL) abort();
    if (size > 0 && fwrite(data, 1, size, f) != size) abort();
    fclose(f);

    SDL_Surface* image = KOR_SurfaceLoad(path.c_str());
    if (image != NULL) {
        show(image);
        SDL_FreeSurface(image);
    }

    KOR_SpriteBase set;
    set.init(g_dir->file("sprite").c_str());
    KOR_Sprite sprite;
    sprite.init(&set, g_screen);
    sprite.set(20, 10);
    sprite.updateBG();
    sprite.draw();
    sprite.clearBG();
    sprite.free();
    set.free();
    return 0;
}
