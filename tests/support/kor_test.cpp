#include "kor_test.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

#include <SDL_ttf.h>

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

TempDir::TempDir()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kor-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == NULL) {
        perror("mkdtemp");
        abort();
    }
    path_ = buf.data();
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& text) const
{
    std::string p = file(name);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
    return p;
}

std::string TempDir::mkdir(const std::string& name) const
{
    std::string p = file(name);
    std::filesystem::create_directories(p);
    return p;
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

static Uint32 read_pixel(SDL_Surface* s, int x, int y)
{
    int bpp = s->format->BytesPerPixel;
    Uint8* p = (Uint8*)s->pixels + y * s->pitch + x * bpp;
    switch (bpp) {
    case 1: return *p;
    case 2: return *(Uint16*)p;
    case 3: return p[0] | (p[1] << 8) | (p[2] << 16);
    default: return *(Uint32*)p;
    }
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
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) result.out.append(buf, (size_t)n);
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    if (err != NULL) {
        rewind(err);
        while ((n = (ssize_t)fread(buf, 1, sizeof buf, err)) > 0) result.err.append(buf, (size_t)n);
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

std::string freesans_path()
{
    return "/usr/share/fonts/truetype/freefont/FreeSans.ttf";
}

std::string data_path(const std::string& name)
{
    return std::string(KOR_TEST_DATA_DIR) + "/" + name;
}

}  // namespace kor_test
