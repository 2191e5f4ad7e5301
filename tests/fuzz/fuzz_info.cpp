// libFuzzer entry point for the info-file reader: each input becomes the
// info file of a sprite directory that also holds two small valid frames
// (a.png, b.png), a frame with alpha (rgba.png) and a sheet of three 4 x 4
// cells (sheet.png), is loaded with KOR_SpriteBase::init on a dummy-driver
// display, shown once by a sprite, and released.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "kor_test.h"
#include "support/png_file.h"
#include "video/video_sprites.h"

static kor_test::TempDir* g_temp = NULL;
static std::string g_dir;
static SDL_Surface* g_screen = NULL;

static void write_frame(const std::string& path, int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    std::vector<unsigned char> px;
    for (int i = 0; i < w * h; i++) {
        bool key = (i % 3) == 0;  // some magenta for the key
        px.push_back(key ? 255 : r);
        px.push_back(key ? 0 : g);
        px.push_back(key ? 255 : b);
    }
    if (!kor_support::write_png(path, w, h, 3, px.data())) abort();
}

// Transparent, half-transparent and opaque pixels in turn.
static void write_rgba_frame(const std::string& path, int w, int h)
{
    std::vector<unsigned char> px;
    const unsigned char alphas[3] = {0, 128, 255};
    for (int i = 0; i < w * h; i++) {
        px.push_back((unsigned char)(40 * i));
        px.push_back(200);
        px.push_back(255);
        px.push_back(alphas[i % 3]);
    }
    if (!kor_support::write_png(path, w, h, 4, px.data())) abort();
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_screen = kor_test::open_display(64, 48, 32);  // dummy drivers
    if (g_screen == NULL) abort();

    g_temp = new kor_test::TempDir();
    atexit([] { delete g_temp; });
    g_dir = g_temp->path();
    write_frame(g_dir + "/a.png", 5, 4, 10, 200, 30);
    write_frame(g_dir + "/b.png", 3, 7, 200, 10, 90);
    write_rgba_frame(g_dir + "/rgba.png", 6, 5);
    write_frame(g_dir + "/sheet.png", 12, 4, 90, 90, 10);

    // The log would drown the fuzzer's own output (which goes to stderr).
    if (freopen("/dev/null", "w", stdout) == NULL) abort();

    // Warm up the image loader, so its one-time set-up is not taken for a leak.
    KOR_SpriteBase warm;
    FILE* f = fopen((g_dir + "/info").c_str(), "w");
    if (f == NULL) abort();
    fputs("FILES: 4\na.png 10 255 0 255\nb.png 10 -1 0 0\nrgba.png\nsheet.png@4,0,4,4\n", f);
    fclose(f);
    warm.init(g_dir.c_str());
    warm.free();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Keep the reader inside its directory: ".." would let image names reach
    // any file on the machine (devices and pipes included).
    for (size_t i = 0; i + 1 < size; i++) {
        if (data[i] == '.' && data[i + 1] == '.') return 0;
    }
    std::string info = g_dir + "/info";
    FILE* f = fopen(info.c_str(), "wb");
    if (f == NULL) abort();
    if (size > 0 && fwrite(data, 1, size, f) != size) abort();
    fclose(f);

    KOR_SpriteBase set;
    set.init(g_dir.c_str());

    KOR_Sprite sprite;
    sprite.init(&set, g_screen);
    sprite.setSpeed(0.0f);
    sprite.set(10, 10);
    sprite.updateBG();
    sprite.draw();
    sprite.draw();
    sprite.clearBG();
    sprite.setFrame(set.mNumframes);
    sprite.draw();
    (void)Sprite_Collide(sprite, sprite);
    sprite.free();
    set.free();
    return 0;
}
