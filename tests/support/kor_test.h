#ifndef KOR_TEST_SUPPORT_H
#define KOR_TEST_SUPPORT_H

// Shared helpers of the test programs: standard output capture, temporary
// fixture directories, fixture images and pixel reading on a headless display.

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "seams.h"
#include "support/temp_dir.h"

namespace kor_test {

// Captures everything written to standard output (stdio and raw fd 1)
// between construction and finish().
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    std::string finish();

private:
    int saved_fd_;
    FILE* file_;
    bool done_;
};

// The shared temporary directory (tools/support/temp_dir.h).
using kor_support::TempDir;

struct RGB {
    int r, g, b;
    bool operator==(const RGB& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const RGB& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& os, const RGB& c);

// An image of w x h RGBA pixels, with writers to PNG, BMP, GIF, JPEG and TGA.
struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    Image(int w_, int h_, RGB fill = {0, 0, 0});
    void set(int x, int y, RGB c, int alpha = 255);
    void fill_rect(int x, int y, int rw, int rh, RGB c);
    bool save_png(const std::string& path) const;         // RGB, alpha dropped
    bool save_png_rgba(const std::string& path) const;    // with alpha
    bool save_bmp(const std::string& path) const;
    // At most 256 colours; pixels of alpha 0 get the transparent index.
    bool save_gif(const std::string& path, bool interlaced = false) const;
    bool save_jpeg(const std::string& path) const;        // quality 95, lossy
    bool save_tga(const std::string& path) const;         // uncompressed, 24-bit
};

// Reads a whole file (empty when it cannot be read).
std::string read_file(const std::string& path);

// The end of a test body run in a child process (run_limited).
struct Limited {
    int status = -1;         // the body's return value (its exit status), or -1
    int signal = 0;          // the signal that ended it (SIGALRM: out of time), or 0
    std::string out;         // its standard output
    long grown_kb = 0;       // how far its peak resident memory grew, in KiB
};

// Runs body in a forked child with `seconds` to finish, capturing its
// standard output; the child ends with the body's return value (0 to 255),
// or 250 when an exception escapes it.
Limited run_limited(const std::function<int()>& body, unsigned seconds = 20);

// Starts SDL video (dummy driver outside a desktop) and SDL_ttf once per
// process and returns a software display of the given size and depth (the
// one already open when it matches).
SDL_Surface* open_display(int w = 320, int h = 240, int bpp = 32);

// Pixel access through the surface's own format; locks when SDL_MUSTLOCK says so.
Uint32 pixel_at(SDL_Surface* s, int x, int y);
RGB rgb_at(SDL_Surface* s, int x, int y);
void fill(SDL_Surface* s, RGB c);
// A colour as a surface shows it: mapped into its format and read back.
RGB shown(SDL_Surface* s, RGB c);
// Whether every channel of a and b lies within tolerance levels.
bool near(RGB a, RGB b, int tolerance);
// Fills s with a pattern that differs at every pixel of a 256 x 256 area.
void fill_pattern(SDL_Surface* s);
// Copies every pixel value of s, for comparing a whole surface before/after
// (EXPECT_SAME_PIXELS, kor_expect.h).
std::vector<Uint32> snapshot(SDL_Surface* s);

// Runs a program to its end with extra environment variables (an empty
// value removes the variable) in the directory cwd (empty: this one). Its
// standard error is caught into err with capture_err, else it is the test's.
struct RunResult {
    int status = -1;         // exit status, or -1 when it did not exit normally
    int signal = 0;          // the signal that ended it, or 0
    std::string out;         // its standard output
    std::string err;         // its standard error, with capture_err
};
RunResult run_program(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& env = {},
                      const std::string& cwd = "", bool capture_err = false);

// A display saved by the capture library in its raw form (kor_capture.cpp,
// KOR_CAPTURE_FORMAT=raw): "KORRAW w h rmask gmask bmask\n", then w * h
// pixel values of 4 bytes each, row by row.
struct RawCapture {
    int w = 0, h = 0;
    Uint32 masks[3] = {0, 0, 0};
    std::vector<Uint32> px;
    // Reads path; false when it is missing, cut short or not such a file.
    bool load(const std::string& path);
    Uint32 at(int x, int y) const { return px[(size_t)y * w + x]; }
};

// Splits text into lines (without their newlines), for line-by-line comparison.
std::vector<std::string> lines(const std::string& text);

// The toolkit's banner, line by line, as KOR_Engine::initialize prints it first.
const std::vector<std::string>& engine_banner();

// The FreeSans font from Debian's fonts-freefont-ttf.
std::string freesans_path();
// Test data committed with the tests (tests/data).
std::string data_path(const std::string& name);

}  // namespace kor_test

#endif
