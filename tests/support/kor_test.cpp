#include "kor_test.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <csetjmp>
#include <map>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL_ttf.h>
#include <gif_lib.h>
#include <jpeglib.h>

#include "internal/video_blit.h"
#include "kor_version.h"
#include "support/png_file.h"

namespace kor_test {

StdoutCapture::StdoutCapture() : saved_fd_(-1), file_(NULL), done_(false)
{
    fflush(stdout);
    file_ = tmpfile();
    saved_fd_ = dup(1);
    dup2(fileno(file_), 1);
}

StdoutCapture::~StdoutCapture()
{
    finish();
    if (file_ != NULL) fclose(file_);
}

std::string StdoutCapture::finish()
{
    std::string text;
    if (done_) return text;
    done_ = true;
    fflush(stdout);
    dup2(saved_fd_, 1);
    close(saved_fd_);
    fseek(file_, 0, SEEK_SET);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, file_)) > 0) text.append(buf, n);
    return text;
}

std::ostream& operator<<(std::ostream& os, const RGB& c)
{
    return os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Image::Image(int w_, int h_, RGB c) : w(w_), h(h_), rgba((size_t)w_ * h_ * 4)
{
    fill_rect(0, 0, w, h, c);
}

void Image::set(int x, int y, RGB c, int alpha)
{
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    unsigned char* p = &rgba[((size_t)y * w + x) * 4];
    p[0] = (unsigned char)c.r;
    p[1] = (unsigned char)c.g;
    p[2] = (unsigned char)c.b;
    p[3] = (unsigned char)alpha;
}

void Image::fill_rect(int x, int y, int rw, int rh, RGB c)
{
    for (int j = y; j < y + rh; j++)
        for (int i = x; i < x + rw; i++) set(i, j, c);
}

bool Image::save_png(const std::string& path) const
{
    std::vector<unsigned char> rgb;
    rgb.reserve((size_t)w * h * 3);
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
    return kor_support::write_png(path, w, h, 3, rgb.data());
}

bool Image::save_png_rgba(const std::string& path) const
{
    return kor_support::write_png(path, w, h, 4, rgba.data());
}

bool Image::save_bmp(const std::string& path) const
{
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
    if (s == NULL) return false;
    SDL_LockSurface(s);
    for (int y = 0; y < h; y++) {
        unsigned char* row = (unsigned char*)s->pixels + y * s->pitch;
        for (int x = 0; x < w; x++) {
            const unsigned char* p = &rgba[((size_t)y * w + x) * 4];
            row[x * 3 + 0] = p[0];
            row[x * 3 + 1] = p[1];
            row[x * 3 + 2] = p[2];
        }
    }
    SDL_UnlockSurface(s);
    bool ok = SDL_SaveBMP(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

bool Image::save_gif(const std::string& path, bool interlaced) const
{
    // A colour map of the image's colours (transparent pixels share one entry).
    std::map<Uint32, int> index;
    std::vector<GifColorType> colours;
    std::vector<GifPixelType> pixels((size_t)w * h);
    int transparent = -1;
    for (size_t i = 0; i < pixels.size(); i++) {
        const unsigned char* p = &rgba[i * 4];
        Uint32 key = p[3] == 0 ? 0xFFFFFFFFu : (Uint32)(p[0] << 16 | p[1] << 8 | p[2]);
        auto found = index.find(key);
        if (found == index.end()) {
            if (colours.size() == 256) return false;
            found = index.emplace(key, (int)colours.size()).first;
            colours.push_back(GifColorType{p[0], p[1], p[2]});
            if (p[3] == 0) transparent = found->second;
        }
        pixels[i] = (GifPixelType)found->second;
    }
    int bits = 1;
    while ((1 << bits) < (int)colours.size()) bits++;
    colours.resize((size_t)1 << bits, GifColorType{0, 0, 0});
    int error = 0;
    ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    bool ok = map != NULL && gif != NULL;
    if (ok) {
        EGifSetGifVersion(gif, true);
        ok = EGifPutScreenDesc(gif, w, h, bits, 0, map) == GIF_OK;
    }
    if (ok && transparent >= 0) {
        GifByteType gce[4] = {1, 0, 0, (GifByteType)transparent};
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, w, h, interlaced, NULL) == GIF_OK;
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; ok && pass < (interlaced ? 4 : 1); pass++) {
        for (int y = interlaced ? kStart[pass] : 0; ok && y < h; y += interlaced ? kStep[pass] : 1)
            ok = EGifPutLine(gif, &pixels[(size_t)y * w], w) == GIF_OK;
    }
    if (gif != NULL && EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    GifFreeMapObject(map);
    return ok;
}

namespace {
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};
void jpeg_fail(j_common_ptr cinfo)
{
    longjmp(((JpegError*)cinfo->err)->jump, 1);
}
}  // namespace

bool Image::save_jpeg(const std::string& path) const
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == NULL) return false;
    std::vector<unsigned char> rgb;
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpeg_fail;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        fclose(f);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = (JDIMENSION)w;
    cinfo.image_height = (JDIMENSION)h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rgb[(size_t)cinfo.next_scanline * w * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return fclose(f) == 0;
}

bool Image::save_tga(const std::string& path) const
{
    // Type 2 (uncompressed true colour), 24 bits, rows from the top.
    std::string out(18, '\0');
    out[2] = 2;
    out[12] = (char)(w & 0xFF);
    out[13] = (char)(w >> 8);
    out[14] = (char)(h & 0xFF);
    out[15] = (char)(h >> 8);
    out[16] = 24;
    out[17] = 0x20;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        out += (char)rgba[i + 2];
        out += (char)rgba[i + 1];
        out += (char)rgba[i];
    }
    std::ofstream f(path, std::ios::binary);
    f << out;
    return (bool)f;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a child's standard output from fd to its end, waits for the child
// and fills in how it ended.
template <typename Result>
static void collect(pid_t pid, int fd, Result& result)
{
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) result.out.append(buf, (size_t)n);
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

Limited run_limited(const std::function<int()>& body, unsigned seconds)
{
    Limited result;
    int pipefd[2];
    if (pipe(pipefd) != 0) return result;
    fflush(NULL);
    pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        dup2(pipefd[1], 1);
        close(pipefd[1]);
        // Classic SDL 1.2 leaves SIGALRM ignored once its display is open:
        // the time limit must end the child whatever the body opened before.
        signal(SIGALRM, SIG_DFL);
        alarm(seconds);
        struct rusage before;
        getrusage(RUSAGE_SELF, &before);
        int status = 250;  // an exception escaped the body
        try {
            status = body();
        } catch (...) {
        }
        fflush(NULL);
        struct rusage after;
        getrusage(RUSAGE_SELF, &after);
        // The growth goes after the body's output, on a line of its own.
        printf("\n@grown_kb=%ld\n", after.ru_maxrss - before.ru_maxrss);
        fflush(NULL);
        _exit(status & 0xFF);
    }
    close(pipefd[1]);
    collect(pid, pipefd[0], result);
    size_t mark = result.out.rfind("\n@grown_kb=");
    if (mark != std::string::npos) {
        result.grown_kb = strtol(result.out.c_str() + mark + 11, NULL, 10);
        result.out.erase(mark);
    }
    return result;
}

SDL_Surface* open_display(int w, int h, int bpp)
{
    static bool started = false;
    if (!started) {
        if (getenv("SDL_VIDEODRIVER") == NULL) setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (getenv("SDL_AUDIODRIVER") == NULL) setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_VIDEO) < 0) {
            fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
            return NULL;
        }
        if (TTF_Init() < 0) {
            fprintf(stderr, "TTF_Init: %s\n", SDL_GetError());
            return NULL;
        }
        started = true;
    }
    SDL_Surface* s = SDL_GetVideoSurface();
    if (s != NULL && s->w == w && s->h == h && s->format->BitsPerPixel == bpp) return s;
    s = SDL_SetVideoMode(w, h, bpp, SDL_SWSURFACE);
    if (s == NULL) fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
    return s;
}

// The pixel value at (x, y) of a locked s, read as the toolkit reads it.
static Uint32 read_pixel(SDL_Surface* s, int x, int y)
{
    const int bpp = s->format->BytesPerPixel;
    return KOR_PixelValue((const Uint8*)s->pixels + (size_t)y * s->pitch + (size_t)x * bpp, bpp);
}

Uint32 pixel_at(SDL_Surface* s, int x, int y)
{
    if (s == NULL || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
    bool lock = SDL_MUSTLOCK(s);
    if (lock) SDL_LockSurface(s);
    Uint32 v = read_pixel(s, x, y);
    if (lock) SDL_UnlockSurface(s);
    return v;
}

RGB rgb_at(SDL_Surface* s, int x, int y)
{
    Uint8 r, g, b;
    SDL_GetRGB(pixel_at(s, x, y), s->format, &r, &g, &b);
    return RGB{r, g, b};
}

RGB shown(SDL_Surface* s, RGB c)
{
    Uint8 r, g, b;
    SDL_GetRGB(SDL_MapRGB(s->format, (Uint8)c.r, (Uint8)c.g, (Uint8)c.b), s->format, &r, &g, &b);
    return {r, g, b};
}

bool near(RGB a, RGB b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

void fill(SDL_Surface* s, RGB c)
{
    SDL_FillRect(s, NULL, SDL_MapRGB(s->format, (Uint8)c.r, (Uint8)c.g, (Uint8)c.b));
}

void fill_pattern(SDL_Surface* s)
{
    for (int y = 0; y < s->h; y++) {
        for (int x = 0; x < s->w; x++) {
            SDL_Rect r = {(Sint16)x, (Sint16)y, 1, 1};
            SDL_FillRect(s, &r, SDL_MapRGB(s->format, (Uint8)x, (Uint8)y, (Uint8)(x ^ y)));
        }
    }
}

std::vector<Uint32> snapshot(SDL_Surface* s)
{
    std::vector<Uint32> out;
    bool lock = SDL_MUSTLOCK(s);
    if (lock) SDL_LockSurface(s);
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++) out.push_back(read_pixel(s, x, y));
    if (lock) SDL_UnlockSurface(s);
    return out;
}

bool RawCapture::load(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (f == NULL) return false;
    bool ok = fscanf(f, "KORRAW %d %d %u %u %u", &w, &h, &masks[0], &masks[1], &masks[2]) == 5 &&
              fgetc(f) == '\n' && w > 0 && h > 0;
    if (ok) {
        px.resize((size_t)w * h);
        ok = fread(px.data(), sizeof(Uint32), px.size(), f) == px.size();
    }
    fclose(f);
    return ok;
}

RunResult run_program(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& env,
                      const std::string& cwd, bool capture_err)
{
    RunResult result;
    int pipefd[2];
    if (argv.empty() || pipe(pipefd) != 0) return result;
    // Standard error goes to a file, read once the program has ended, so
    // that neither stream's pipe can fill while the other is read.
    FILE* err = capture_err ? tmpfile() : NULL;
    fflush(NULL);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        if (err != NULL) dup2(fileno(err), 2);
        close(pipefd[0]);
        close(pipefd[1]);
        for (const auto& kv : env) {
            if (kv.second.empty()) unsetenv(kv.first.c_str());
            else setenv(kv.first.c_str(), kv.second.c_str(), 1);
        }
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(NULL);
        execv(args[0], args.data());
        _exit(127);
    }
    close(pipefd[1]);
    collect(pid, pipefd[0], result);
    if (err != NULL) {
        char buf[4096];
        size_t n;
        rewind(err);
        while ((n = fread(buf, 1, sizeof buf, err)) > 0) result.err.append(buf, n);
        fclose(err);
    }
    return result;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

const std::vector<std::string>& engine_banner()
{
    static const std::vector<std::string> banner = {
        "",
        "Using 'Corvantis Gaming Toolit' - " KOR_VERSION,
        "Written by the KOR developers",
        "Free software under the GNU LGPL, version 2.1 or later",
        "",
    };
    return banner;
}

std::string freesans_path()
{
    return "/usr/share/fonts/truetype/freefont/FreeSans.ttf";
}

std::string data_path(const std::string& name)
{
    return std::string(KOR_TEST_DATA_DIR) + "/" + name;
}

}  // namespace kor_test
