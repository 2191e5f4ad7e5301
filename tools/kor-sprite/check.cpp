// kor-sprite check DIR: reads DIR's info file with the toolkit's reader,
// looks at every frame line on its own (so that one broken frame hides no
// other problem) and loads the set with the toolkit's loader, then prints
// every finding with its info-file line.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "kor_sprite.h"
#include "video/video_alpha.h"
#include "video/video_basic.h"
#include "video/video_pixel.h"
#include "video/video_image.h"
#include "video/video_info.h"
#include "video/video_sprites.h"

namespace kor_sprite {

namespace {

struct Finding {
    int line;    // info-file line, 0 for the file as a whole
    bool error;  // the set would fail to load; else a warning
    std::string text;
};

class Findings {
public:
    void add(int line, bool error, const char* format, ...) __attribute__((format(printf, 4, 5)))
    {
        char buf[1024];
        va_list args;
        va_start(args, format);
        vsnprintf(buf, sizeof buf, format, args);
        va_end(args);
        list_.push_back({line, error, buf});
    }
    int errors() const { return (int)std::count_if(list_.begin(), list_.end(), [](const Finding& f) { return f.error; }); }
    int warnings() const { return (int)list_.size() - errors(); }

    // Prints them in line order ("PATH:LINE: error: ...").
    void print(const std::string& info_path)
    {
        std::stable_sort(list_.begin(), list_.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
        for (const Finding& f : list_) {
            if (f.line > 0) printf("%s:%i: %s: %s\n", info_path.c_str(), f.line, f.error ? "error" : "warning", f.text.c_str());
            else printf("%s: %s: %s\n", info_path.c_str(), f.error ? "error" : "warning", f.text.c_str());
        }
    }

private:
    std::vector<Finding> list_;
};

// The decoded images of the frame lines, each released after its last use.
class Images {
public:
    explicit Images(const std::string& dir) : dir_(dir) {}
    ~Images()
    {
        for (auto& e : map_) {
            if (e.second.image != NULL) SDL_FreeSurface(e.second.image);
        }
    }
    void count_use(const std::string& file) { map_[file].uses++; }

    // The decoded image of file, or null with why set (decoded once).
    SDL_Surface* get(const std::string& file, std::string& why)
    {
        Entry& e = map_[file];
        if (e.image == NULL && !e.failed) {
            // The toolkit's own line for a refused image would break into
            // the listing: the reason comes from KOR_SurfaceLoadError() instead.
            const std::string path = dir_ + "/" + file;
            quietly([&] { e.image = KOR_SurfaceLoad(path.c_str()); });
            if (e.image == NULL) {
                e.failed = true;
                e.why = KOR_SurfaceLoadError();
            }
        }
        why = e.why;
        return e.image;
    }

    // One use of file is over.
    void done(const std::string& file)
    {
        Entry& e = map_[file];
        if (--e.uses <= 0 && e.image != NULL) {
            SDL_FreeSurface(e.image);
            e.image = NULL;
        }
    }

private:
    struct Entry {
        SDL_Surface* image = NULL;
        int uses = 0;
        bool failed = false;
        std::string why;
    };
    std::string dir_;
    std::map<std::string, Entry> map_;
};

// The pixels of img whose alpha is above 0 and below the toolkit's default
// faintness threshold.
long faint_pixels(SDL_Surface* img)
{
    if (SDL_MUSTLOCK(img) && SDL_LockSurface(img) != 0) return 0;
    long n = 0;
    for (int y = 0; y < img->h; y++) {
        const Uint8* row = (const Uint8*)img->pixels + (size_t)y * img->pitch;
        for (int x = 0; x < img->w; x++) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(KOR_PixelValue(row + (size_t)x * img->format->BytesPerPixel, img->format->BytesPerPixel),
                        img->format, &r, &g, &b, &a);
            if (a > 0 && a < KOR_ALPHA_THRESHOLD_DEFAULT) n++;
        }
    }
    if (SDL_MUSTLOCK(img)) SDL_UnlockSurface(img);
    return n;
}

// The first frame line's size, against which later frames are measured.
struct FirstSize {
    bool known = false;
    int w = 0, h = 0;
};

// Looks at one frame line: its name and region, its image, its key and
// alpha, its size and pause.
void check_frame(const KOR_InfoFrame& f, int n, const std::string& dir, Images& images, FirstSize& first,
                 Findings& out)
{
    const int line = f.line;
    const std::string name(f.name);
    if (f.pause <= 0) {
        out.add(line, false, "frame %i: pause %i ms: the frame is left at the next draw", n, f.pause);
    }
    if (name.size() > kMaxName) {
        out.add(line, true, "frame %i: image name longer than %zu characters", n, kMaxName);
        return;
    }
    const std::string path = dir + "/" + name;
    if (path.size() > kMaxName) {
        out.add(line, true, "frame %i: image path '%s' longer than %zu characters", n, path.c_str(), kMaxName);
        return;
    }
    KOR_InfoImage im;
    if (KOR_InfoSplit(f.name, im) != 0) {
        out.add(line, true, "frame %i: bad region in '%s': %s", n, name.c_str(), im.error);
        return;
    }
    const std::string file(im.file);
    std::string why;
    SDL_Surface* image = images.get(file, why);
    if (image == NULL) {
        out.add(line, true, "frame %i: cannot load image '%s': %s", n, (dir + "/" + file).c_str(), why.c_str());
        images.done(file);
        return;
    }
    int x = 0, y = 0, w = image->w, h = image->h;
    if (im.region) {
        if ((long long)im.x + im.w > image->w || (long long)im.y + im.h > image->h) {
            out.add(line, true, "frame %i: region %i,%i,%i,%i lies outside the %ix%i image '%s'", n, im.x, im.y, im.w,
                    im.h, image->w, image->h, file.c_str());
            images.done(file);
            return;
        }
        x = im.x, y = im.y, w = im.w, h = im.h;
    }

    if (f.red >= 0) {
        const int r = f.red & 0xFF, g = f.green & 0xFF, b = f.blue & 0xFF;
        SDL_Surface* cut = KOR_SurfaceCopy(image, x, y, w, h);
        if (cut != NULL && KOR_SurfaceHasAlpha(cut)) {
            out.add(line, false, "frame %i: key colour %i,%i,%i does not apply: the frame has alpha", n, r, g, b);
        } else if (block_count(image, x, y, w, h, SDL_MapRGB(image->format, r, g, b)) == 0) {
            out.add(line, false, "frame %i: key colour %i,%i,%i occurs in no pixel of the frame", n, r, g, b);
        }
        if (cut != NULL) SDL_FreeSurface(cut);
    }
    {
        // Pixels too faint to see at 32 bits, which SDL drew as a box at 16
        // (the toolkit leaves them out there): an artist may want them gone.
        SDL_Surface* cut = KOR_SurfaceCopy(image, x, y, w, h);
        long faint = cut != NULL && KOR_SurfaceHasAlpha(cut) ? faint_pixels(cut) : 0;
        if (faint > 0) {
            out.add(line, false,
                    "frame %i: %li pixel%s of alpha 1 to %i: invisible at 32 bits, a box around the frame where SDL "
                    "draws it at 16 (the toolkit leaves them out there)",
                    n, faint, faint == 1 ? "" : "s", KOR_ALPHA_THRESHOLD_DEFAULT - 1);
        }
        if (cut != NULL) SDL_FreeSurface(cut);
    }
    if (!first.known) {
        first = {true, w, h};
    } else if (w != first.w || h != first.h) {
        out.add(line, false, "frame %i is %ix%i, frame 0 is %ix%i: sprites save their background and collide at frame 0's size",
                n, w, h, first.w, first.h);
    }
    images.done(file);
}

const char* plural(int n) { return n == 1 ? "" : "s"; }

// Prints the findings and the closing line; returns the exit status.
int report(Findings& out, const std::string& info_path, const std::string& dir, int frames)
{
    out.print(info_path);
    const int errors = out.errors(), warnings = out.warnings();
    if (errors > 0) {
        printf("%s: would fail to load: %i error%s, %i warning%s\n", dir.c_str(), errors, plural(errors), warnings,
               plural(warnings));
        return kFailed;
    }
    if (warnings > 0) {
        printf("%s: %i frame%s, %i warning%s\n", dir.c_str(), frames, plural(frames), warnings, plural(warnings));
        return kWarnings;
    }
    printf("%s: %i frame%s, loads clean\n", dir.c_str(), frames, plural(frames));
    return kClean;
}

}  // namespace

int check(const std::string& given)
{
    const std::string dir = strip_slashes(given);
    const std::string info_path = dir + "/info";
    Findings out;
    std::string text, why;
    if (!read_text_file(info_path, text, why)) {
        out.add(0, true, "cannot read the info file: %s", why.c_str());
        return report(out, info_path, dir, 0);
    }
    if (!open_display()) return kFailed;

    KOR_InfoReader info;
    info.start(text.data(), text.size());
    const int declared = info.count;
    if (!info.header) {
        out.add(1, false, "no header 'FILES: n' on the first line: the set has no frames");
    } else if (declared < 0 || declared > kMaxFrames) {
        out.add(1, true, "frame count %i out of range (0 to %i)", declared, kMaxFrames);
    } else if (declared == 0) {
        out.add(1, false, "the header declares 0 frames: the set has no frames");
    }

    // Every frame line on its own, the images counted first so that each
    // is decoded once and released after its last frame.
    Images images(dir);
    std::vector<int> frame_lines;
    if (declared > 0 && declared <= kMaxFrames) {
        KOR_InfoReader uses;
        uses.start(text.data(), text.size());
        while (uses.next()) {
            KOR_InfoImage im;
            KOR_InfoSplit(uses.frame.name, im);
            images.count_use(std::string(im.file));
        }
        FirstSize first;
        while (info.next()) {
            frame_lines.push_back(info.frame.line);
            check_frame(info.frame, info.frames - 1, dir, images, first, out);
        }
        if (info.frames < declared) {
            out.add(1, false, "the header declares %i frames, the file has %i frame lines", declared, info.frames);
        } else {
            // Frame lines past the declared count are not read.
            KOR_InfoReader rest = info;
            rest.count = rest.frames + kMaxFrames;
            int extra = 0, from = 0;
            while (rest.next()) {
                if (extra++ == 0) from = rest.frame.line;
            }
            if (extra > 0) {
                out.add(from, false, "%i frame line%s after the %i declared %s not read", extra, plural(extra),
                        declared, extra == 1 ? "is" : "are");
            }
        }
    }

    // The toolkit's own load decides; what it refuses that the lines above
    // did not show is reported with its own words.
    KOR_SpriteBase set;
    int rc = 0;
    std::string log = quietly([&] { rc = set.init(dir.c_str()); });
    int loaded = set.frameCount();
    set.free();
    if (rc != 0 && out.errors() == 0) {
        std::string reason = last_error(log);
        if (reason.empty()) reason = "(no reason given)";
        int n = -1, line = 0;
        if (sscanf(reason.c_str(), "frame %d:", &n) == 1 && n == loaded && n >= 0 && n < (int)frame_lines.size()) {
            line = frame_lines[n];
        }
        out.add(line, true, "the toolkit's loader fails: %s", reason.c_str());
    }

    return report(out, info_path, dir, (int)frame_lines.size());
}

}  // namespace kor_sprite
