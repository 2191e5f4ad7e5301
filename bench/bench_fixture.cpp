#include "bench_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include <SDL_image.h>
#include <SDL_ttf.h>

#include "scene_art.h"
#include "support/png_file.h"
#include "support/temp_dir.h"
#include "engine/engine_display.h"

namespace kor_bench {

namespace {

// The generated files live in a fresh temporary directory, removed at exit.
const std::string& data_dir()
{
    static kor_support::TempDir dir("kor-bench");
    return dir.path();
}

void write_or_die(const std::string& path, int w, int h, const std::vector<unsigned char>& rgb)
{
    if (!kor_support::write_png(path, w, h, 3, rgb.data())) {
        fprintf(stderr, "kor-bench: cannot write %s\n", path.c_str());
        exit(1);
    }
}

void write_text_or_die(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "w");
    if (f == NULL || fputs(text.c_str(), f) < 0 || fclose(f) != 0) {
        fprintf(stderr, "kor-bench: cannot write %s\n", path.c_str());
        exit(1);
    }
}

std::string info_line(const std::string& name, int pause = 100)
{
    char line[160];
    snprintf(line, sizeof line, "%s %d %d %d %d\n", name.c_str(), pause, kKeyR, kKeyG, kKeyB);
    return line;
}

}  // namespace

std::vector<Case>& cases()
{
    static std::vector<Case> all;
    return all;
}

AddCases::AddCases(std::initializer_list<Case> list)
{
    cases().insert(cases().end(), list.begin(), list.end());
}

namespace {
int g_w = 800, g_h = 600, g_bpp = 32;
}

bool set_display_mode(const char* mode)
{
    return kor_scene::parse_display(mode, g_w, g_h, g_bpp, true);
}

std::string display_mode()
{
    return std::to_string(g_w) + "x" + std::to_string(g_h) + "x" + std::to_string(g_bpp);
}

SDL_Surface* display()
{
    static SDL_Surface* screen = NULL;
    if (screen == NULL) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (SDL_Init(SDL_INIT_VIDEO) < 0 || TTF_Init() < 0) {
            fprintf(stderr, "kor-bench: cannot start SDL: %s\n", SDL_GetError());
            return NULL;
        }
        KOR_DisplayHints();  // the toolkit's settings for sdl12-compat, which every version here shares
        screen = SDL_SetVideoMode(g_w, g_h, g_bpp, SDL_SWSURFACE);
        if (screen == NULL) {
            fprintf(stderr, "kor-bench: cannot open the display: %s\n", SDL_GetError());
            return NULL;
        }
        // A display of another depth than asked for would measure other
        // blits under the asked one's name.
        if (screen->format->BitsPerPixel != g_bpp || screen->format->BytesPerPixel * 8 != g_bpp) {
            fprintf(stderr, "kor-bench: asked for a %d-bit display, SDL opened one of %d bits, %d bytes a pixel\n",
                    g_bpp, screen->format->BitsPerPixel, screen->format->BytesPerPixel);
            screen = NULL;
            return NULL;
        }
        SDL_FillRect(screen, NULL, SDL_MapRGB(screen->format, 16, 32, 48));
    }
    return screen;
}

std::string picture_png()
{
    static std::string path;
    if (path.empty()) {
        const int n = 256;
        std::vector<unsigned char> rgb((size_t)n * n * 3);
        for (int y = 0; y < n; y++) {
            for (int x = 0; x < n; x++) {
                unsigned char* p = &rgb[((size_t)y * n + x) * 3];
                p[0] = (unsigned char)x;
                p[1] = (unsigned char)y;
                p[2] = (unsigned char)(x ^ y);
            }
        }
        path = data_dir() + "/picture.png";
        write_or_die(path, n, n, rgb);
    }
    return path;
}

std::string sprite_dir(int size)
{
    static std::map<int, std::string> made;
    std::string& dir = made[size];
    if (dir.empty()) {
        dir = data_dir() + "/sprite" + std::to_string(size);
        std::filesystem::create_directory(dir);
        write_or_die(dir + "/frame.png", size, size, kor_scene::disc_pixels(size, 0));
        write_text_or_die(dir + "/info", "FILES: 1\n" + info_line("frame.png"));
    }
    return dir;
}

std::string animated_dir(int size)
{
    static std::map<int, std::string> made;
    std::string& dir = made[size];
    if (dir.empty()) {
        dir = data_dir() + "/animated" + std::to_string(size);
        std::filesystem::create_directory(dir);
        write_or_die(dir + "/frame.png", size, size, kor_scene::disc_pixels(size, 0));
        write_text_or_die(dir + "/info", "FILES: 2\n" + info_line("frame.png", kLongPause) +
                                             info_line("frame.png", kLongPause));
    }
    return dir;
}

std::string scene_dir()
{
    static std::string dir;
    if (dir.empty()) {
        dir = data_dir() + "/scene";
        std::filesystem::create_directory(dir);
        std::string info = "FILES: " + std::to_string(kor_scene::kFrames) + "\n";
        for (int i = 0; i < kor_scene::kFrames; i++) {
            std::string name = "s" + std::to_string(i) + ".png";
            write_or_die(dir + "/" + name, kor_scene::kSize, kor_scene::kSize,
                         kor_scene::disc_pixels(kor_scene::kSize, 40 * i));
            info += info_line(name, kor_scene::kPause);
        }
        write_text_or_die(dir + "/info", info);
    }
    return dir;
}

std::string alpha_scene_dir()
{
    static std::string dir;
    if (dir.empty()) {
        dir = data_dir() + "/alpha-scene";
        std::filesystem::create_directory(dir);
        std::string info = "FILES: " + std::to_string(kor_scene::kFrames) + "\n";
        for (int i = 0; i < kor_scene::kFrames; i++) {
            std::string name = "a" + std::to_string(i) + ".png";
            std::vector<unsigned char> rgba = kor_scene::soft_pixels(kor_scene::kSize, 40 * i);
            if (!kor_support::write_png(dir + "/" + name, kor_scene::kSize, kor_scene::kSize, 4, rgba.data())) {
                fprintf(stderr, "kor-bench: cannot write %s\n", name.c_str());
                exit(1);
            }
            info += name + " " + std::to_string(kor_scene::kPause) + " -1 0 0\n";
        }
        write_text_or_die(dir + "/info", info);
    }
    return dir;
}

std::string alpha_dir(int size)
{
    static std::map<int, std::string> made;
    std::string& dir = made[size];
    if (dir.empty()) {
        dir = data_dir() + "/alpha" + std::to_string(size);
        std::filesystem::create_directory(dir);
        std::vector<unsigned char> rgba = kor_scene::soft_pixels(size, 0);
        if (!kor_support::write_png(dir + "/a.png", size, size, 4, rgba.data())) {
            fprintf(stderr, "kor-bench: cannot write %s/a.png\n", dir.c_str());
            exit(1);
        }
        write_text_or_die(dir + "/info", "FILES: 1\na.png " + std::to_string(kLongPause) + " -1 0 0\n");
    }
    return dir;
}

std::string frames_dir(int count)
{
    static std::map<int, std::string> made;
    std::string& dir = made[count];
    if (dir.empty()) {
        dir = data_dir() + "/frames" + std::to_string(count);
        std::filesystem::create_directory(dir);
        std::string info = "FILES: " + std::to_string(count) + "\n# name pause red green blue\n";
        for (int i = 0; i < count; i++) {
            char name[32];
            snprintf(name, sizeof name, "f%04d.png", i);
            write_or_die(dir + "/" + name, 32, 32, kor_scene::disc_pixels(32, i));
            info += info_line(name);
        }
        write_text_or_die(dir + "/info", info);
    }
    return dir;
}

const char* font_path()
{
    return "/usr/share/fonts/truetype/freefont/FreeSans.ttf";
}

SDL_Surface* disc_frame(int size, Uint32 key_flags)
{
    return frame_file(sprite_dir(size) + "/frame.png", key_flags);
}

SDL_Surface* frame_file(const std::string& file, Uint32 key_flags)
{
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (loaded == NULL) {
        fprintf(stderr, "kor-bench: cannot load %s: %s\n", file.c_str(), IMG_GetError());
        exit(1);
    }
    SDL_SetColorKey(loaded, SDL_SRCCOLORKEY, SDL_MapRGB(loaded->format, kKeyR, kKeyG, kKeyB));
    SDL_Surface* frame = SDL_DisplayFormat(loaded);
    SDL_FreeSurface(loaded);
    if (frame == NULL) {
        fprintf(stderr, "kor-bench: cannot convert %s: %s\n", file.c_str(), SDL_GetError());
        exit(1);
    }
    SDL_SetColorKey(frame, key_flags, SDL_MapRGB(frame->format, kKeyR, kKeyG, kKeyB));
    return frame;
}

QuietStdout::QuietStdout()
{
    fflush(stdout);
    saved_ = dup(1);
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
        dup2(null_fd, 1);
        close(null_fd);
    }
}

QuietStdout::~QuietStdout()
{
    fflush(stdout);
    if (saved_ >= 0) {
        dup2(saved_, 1);
        close(saved_);
    }
}

}  // namespace kor_bench
