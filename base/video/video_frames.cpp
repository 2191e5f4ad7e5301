#include "video_frames.h"

#include <utility>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include "video_basic.h"
#include "internal/video_blit.h"
#include "internal/video_runs.h"
#include "video_info.h"
#include "engine/engine_file.h"
#include "internal/video_image_check.h"
#include "engine/engine_log.h"
#include "internal/engine_record.h"

// The limits of the load (video_frames.h).
static const size_t kMaxName = KOR_INFO_MAX_NAME;
static const int kMaxFrames = KOR_INFO_MAX_FRAMES;
static const size_t kMaxInfoFile = KOR_INFO_MAX_FILE;

// ---------------------------------------------------------------------------
// Reading the info file
// ---------------------------------------------------------------------------


// Reads the info file at path into text through the data-file gate (a
// regular file only, opened without blocking, so a pipe or device named
// "info" cannot stall the load; a file cut short while being read gives what
// is there). Returns 0; 1 when it cannot be opened; -1 when it cannot be read
// (logged here).
static int read_info_file(const std::string& path, std::string& text)
{
    KOR_FileError e;
    if (KOR_ReadDataFile(path.c_str(), kMaxInfoFile, text, &e) == 0) return 0;
    if (e.failure == KOR_FILE_UNOPENED) return 1;
    if (e.failure == KOR_FILE_NO_MEMORY) {
        KOR_LogError("*KOR_SpriteBase.init: ERROR no memory to read file %s\n", path.c_str());
        return -1;
    }
    char why[160];
    KOR_LogError("*KOR_SpriteBase.init: ERROR reading file %s: %s\n", path.c_str(),
                 KOR_FileErrorText(e, KOR_FILE_TEXT, why, sizeof why));
    return -1;
}

// ---------------------------------------------------------------------------
// KOR_SpriteBase
// ---------------------------------------------------------------------------

// Moves: the new record takes every field, the source is left as a new one.
KOR_RECORD_MOVES(KOR_SpriteBase)

void KOR_SpriteBase::free()
{
    if (mAnim != NULL) {
        for (int i = 0; i < mNumframes; i++) {
            if (mAnim[i].image != NULL) SDL_FreeSurface(mAnim[i].image);
            KOR_FreeRuns(mAnim[i].runs);
        }
        delete[] mAnim;
    }
    mAnim = NULL;
    mBuilt = 0;
    mNumframes = 0;
    mW = 0;
    mH = 0;
}

// The images of one init's frames, each decoded once however many frame
// lines name it. The uses of every file are counted from the info text
// before the first frame is loaded, so an image is released as soon as its
// last frame is cut from it and no more than the images still needed are
// held; what an early failure leaves is released with the cache.
class ImageCache {
public:
    long long held = 0;  // bytes the frames this load stored keep (images and runs), for the budget

    struct Entry {
        SDL_Surface* image = NULL;  // decoded, in the file's own format; null before and after its uses
        int uses = 0;               // frame lines still to come that name the file
    };

    // Counts the uses of every file the frame lines of text name.
    void count(const char* text, size_t length)
    {
        KOR_InfoReader info;
        info.start(text, length);
        if (info.count < 0 || info.count > kMaxFrames) return;
        while (info.next()) {
            KOR_InfoImage im;
            KOR_InfoSplit(info.frame.name, im);
            entries_[im.file].uses++;
        }
    }

    // The entry of a file that count() saw.
    Entry& entry(std::string_view file) { return entries_[file]; }

    // Counts one use of a file named by a frame made in code.
    void use(std::string_view file) { entries_[file].uses++; }

    ~ImageCache()
    {
        for (auto& e : entries_) {
            if (e.second.image != NULL) SDL_FreeSurface(e.second.image);
        }
    }

private:
    std::unordered_map<std::string_view, Entry> entries_;  // names point into the info text
};

// Cuts frame n's image from its decoded file: the region, or the whole
// image (taken as it is at the file's last use, copied before). Releases
// the decoded image after its last use. Returns null after logging why.
static SDL_Surface* cut_frame(ImageCache::Entry& e, const KOR_InfoImage& im, int n, const std::string& path)
{
    e.uses--;
    SDL_Surface* cut = NULL;
    if (im.region && ((long long)im.x + im.w > e.image->w || (long long)im.y + im.h > e.image->h)) {
        KOR_LogError("\tframe %i: ERROR region of '%s' lies outside the %ix%i image\n", n, path.c_str(),
                     e.image->w, e.image->h);
    } else if (!im.region && e.uses <= 0) {
        cut = e.image;
        e.image = NULL;
    } else {
        cut = im.region ? KOR_SurfaceCopy(e.image, im.x, im.y, im.w, im.h)
                        : KOR_SurfaceCopy(e.image, 0, 0, e.image->w, e.image->h);
        if (cut == NULL) KOR_LogError("\tframe %i: ERROR copying frame '%s': %s\n", n, path.c_str(), SDL_GetError());
    }
    if (e.uses <= 0 && e.image != NULL) {
        SDL_FreeSurface(e.image);
        e.image = NULL;
    }
    return cut;
}

// Allocates the frames of a load and logs its start: the header's count
// checked as the info loader checks it. Returns 0 or -1 (logged).
static int start_frames(KOR_SpriteBase& set, long long declared)
{
    if (declared < 0 || declared > kMaxFrames) {
        KOR_LogError("*KOR_SpriteBase.init: ERROR frame count %lld out of range (0 to %i)\n", declared, kMaxFrames);
        return -1;
    }
    if (declared > 0) {
        set.mAnim = new (std::nothrow) KOR_SpriteFrame[(size_t)declared]();
        if (set.mAnim == NULL) {
            KOR_LogError("*KOR_SpriteBase.init: ERROR no memory for %lld frames\n", declared);
            return -1;
        }
    }
    set.mBuilt = 1;
    KOR_Log("*KOR_SpriteBase: Load sprite frames: %lld:\n", declared);
    return 0;
}

// The memory budget of one frame set's frame images (KOR_SetFrameSetBudget).
static long long frame_set_budget = KOR_FRAMESET_BUDGET;

int KOR_SetFrameSetBudget(long long bytes)
{
    if (bytes < 1) {
        KOR_LogError("*KOR_SetFrameSetBudget: ERROR budget %lld is below 1 byte\n", bytes);
        return 1;
    }
    frame_set_budget = bytes;
    return 0;
}

long long KOR_GetFrameSetBudget()
{
    return frame_set_budget;
}

// Logs that frame n of w x h pixels would bring the set over its budget.
static void log_over_budget(long long held, long long w, long long h, int n, const std::string& path)
{
    KOR_LogError("\tframe %i: ERROR frame '%s' (%lldx%lld) would bring the frame set over its memory budget of "
                 "%lld bytes (%lld held)\n",
                 n, path.c_str(), w, h, frame_set_budget, held);
}

// Whether a frame of w x h pixels (at 4 bytes a pixel, the most a display
// format takes) still fits the budget after held bytes, checked before it
// is decoded, cut or converted; logs when not.
static bool within_budget(long long held, long long w, long long h, int n, const std::string& path)
{
    if (held + w * h * 4 <= frame_set_budget) return true;
    log_over_budget(held, w, h, n, path);
    return false;
}

// Loads the next frame (number set.mNumframes) from the image name of a
// frame line, "file" or "file@x,y,w,h": relative to dir when dir is given
// (an info file's directory), else as it is (a frame set made in code).
// Returns 0, or -1 after logging one "\tframe <n>: ERROR ..." line.
static int load_frame(KOR_SpriteBase& set, ImageCache& images, std::string_view name, const std::string* dir,
                      int pause, int red, int green, int blue)
{
    int n = set.mNumframes;
    if (name.size() > kMaxName) {
        KOR_LogError("\tframe %i: ERROR image name longer than %i characters\n", n, (int)kMaxName);
        return -1;
    }
    std::string path = dir != NULL ? *dir + "/" + std::string(name) : std::string(name);
    if (path.size() > kMaxName) {
        KOR_LogError("\tframe %i: ERROR image path longer than %i characters\n", n, (int)kMaxName);
        return -1;
    }
    KOR_InfoImage im;
    if (KOR_InfoSplit(name, im) != 0) {
        KOR_LogError("\tframe %i: ERROR bad region in '%s': %s\n", n, path.c_str(), im.error);
        return -1;
    }

    ImageCache::Entry& source = images.entry(im.file);
    // The budget, before a frame is decoded, copied or converted.
    if (source.image == NULL && !within_budget(images.held, 1, 1, n, path)) return -1;
    if (source.image == NULL) {
        source.image = KOR_SurfaceLoad((dir != NULL ? *dir + "/" + std::string(im.file) : std::string(im.file)).c_str());
    }
    if (source.image == NULL) {
        KOR_LogError("\tframe %i: ERROR loading frame '%s'\n", n, path.c_str());
        KOR_LogError("\tframe %i: Reason: %s\n", n, KOR_SurfaceLoadReason());
        return -1;
    }
    // A region outside its image is cut_frame's to report.
    const bool inside = !im.region || ((long long)im.x + im.w <= source.image->w &&
                                       (long long)im.y + im.h <= source.image->h);
    if (inside && !within_budget(images.held, im.region ? im.w : source.image->w,
                                 im.region ? im.h : source.image->h, n, path)) {
        return -1;
    }
    SDL_Surface* cut = cut_frame(source, im, n, path);
    if (cut == NULL) return -1;
    KOR_Log("\tframe %i: %s\n", n, path.c_str());
    fflush(NULL);

    // A frame with real alpha keeps it and is drawn blended: the info
    // line's colour key does not apply to it.
    if (red >= 0 && !KOR_SurfaceHasAlpha(cut)) {
        SDL_SetColorKey(cut, SDL_SRCCOLORKEY, SDL_MapRGB(cut->format, red & 0xFF, green & 0xFF, blue & 0xFF));
    }
    SDL_Surface* image = KOR_SurfaceConvert(cut);
    SDL_FreeSurface(cut);
    if (image == NULL) {
        KOR_LogError("\tframe %i: ERROR converting frame '%s' to the display format: %s\n", n, path.c_str(),
                     SDL_GetError());
        return -1;
    }

    // What the frame keeps: its image and the runs it is drawn from (a copy
    // of its visible pixels; SDL's own run-length encoding replaces the
    // pixels it encodes). A frame that brings the set over its budget is
    // released again.
    KOR_FrameRuns* runs = KOR_MakeRuns(image);
    const long long kept = (long long)image->h * image->pitch + (long long)KOR_RunsBytes(runs);
    if (images.held + kept > frame_set_budget) {
        log_over_budget(images.held, image->w, image->h, n, path);
        KOR_FreeRuns(runs);
        SDL_FreeSurface(image);
        return -1;
    }
    images.held += kept;
    set.mAnim[n].image = image;
    set.mAnim[n].pause = pause;
    set.mAnim[n].runs = runs;
    if (set.mW == 0) set.mW = image->w;
    if (set.mH == 0) set.mH = image->h;
    set.mNumframes = n + 1;
    return 0;
}

// Loads the frames an info file's text lists; returns init's status.
// mNumframes follows the frames stored, so it is right on every exit.
static int load_frames(KOR_SpriteBase& set, const char* text, size_t length, const std::string& dir)
{
    KOR_InfoReader info;
    info.start(text, length);
    if (start_frames(set, info.count) != 0) return -1;

    ImageCache images;
    images.count(text, length);
    while (info.next()) {
        const KOR_InfoFrame& f = info.frame;
        if (load_frame(set, images, f.name, &dir, f.pause, f.red, f.green, f.blue) != 0) return -1;
    }

    KOR_Log("*KOR_SpriteBase: Sprite frames loaded: %i\n", set.mNumframes);
    return 0;
}

// No exception leaves the loader: running out of memory for a name or a
// path fails the load like any other failure.
int KOR_SpriteBase::init(const char* dir)
try {
    std::string base = (dir != NULL) ? dir : "";
    std::string path = base + "/info";
    if (path.size() > kMaxName) {
        KOR_LogError("*KOR_SpriteBase.init: ERROR info file path longer than %i characters\n", (int)kMaxName);
        return -1;
    }
    std::string text;
    int status = read_info_file(path, text);
    if (status == 1) {
        KOR_LogError("ERROR opening file %s\n\n", path.c_str());
        return -1;
    }
    free();
    if (status != 0) return -1;
    return load_frames(*this, text.data(), text.size(), base);
} catch (...) {
    KOR_LogError("*KOR_SpriteBase.init: ERROR out of memory\n");
    return -1;
}

// ---------------------------------------------------------------------------
// Frame sets made in code
// ---------------------------------------------------------------------------

// One frame of a load from code: its image name as a frame line would give
// it ("file" or "file@x,y,w,h"), its pause and its key.
struct CodeFrame {
    std::string name;
    int pause, red, green, blue;
};

// A frame's image name: the file, and its region when w is not 0.
static std::string frame_name(const char* image, int x, int y, int w, int h)
{
    std::string name = image != NULL ? image : "";
    if (w == 0 && h == 0 && x == 0 && y == 0) return name;
    return name + "@" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
           std::to_string(h);
}

// Loads the frames of a list made in code, as the info loader loads the
// lines of an info file: the same checks, limits, alpha rules, cache and
// log lines, the paths as given. sheet, when it holds one, is the decoded
// image that every frame's file names: handed on to the cache, which frees it.
using SurfaceOwner = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

// asked is the number of frames the caller asked for: the list holds no
// more than one past the limit.
static int load_code_frames(KOR_SpriteBase& set, const std::vector<CodeFrame>& frames, SurfaceOwner& sheet,
                            long long asked)
{
    ImageCache images;
    for (const CodeFrame& f : frames) {
        KOR_InfoImage im;
        KOR_InfoSplit(f.name, im);
        images.use(im.file);
    }
    if (sheet != NULL && !frames.empty()) {
        KOR_InfoImage im;
        KOR_InfoSplit(frames[0].name, im);
        ImageCache::Entry& e = images.entry(im.file);
        e.image = sheet.release();
    }
    if (start_frames(set, asked) != 0) return -1;
    for (const CodeFrame& f : frames) {
        if (load_frame(set, images, f.name, NULL, f.pause, f.red, f.green, f.blue) != 0) return -1;
    }
    KOR_Log("*KOR_SpriteBase: Sprite frames loaded: %i\n", set.mNumframes);
    return 0;
}

int KOR_SpriteBase::initFrames(const KOR_FrameSpec* frames, int count)
try {
    free();
    if (count < 0 || (count > 0 && frames == NULL)) {
        KOR_LogError("*KOR_SpriteBase.initFrames: ERROR %i frames given%s\n", count, frames == NULL ? " and none" : "");
        return -1;
    }
    std::vector<CodeFrame> list;
    for (int i = 0; i < count && i <= kMaxFrames; i++) {
        const KOR_FrameSpec& f = frames[i];
        list.push_back({frame_name(f.image, f.x, f.y, f.w, f.h), f.pause, f.red, f.green, f.blue});
    }
    SurfaceOwner none(NULL, SDL_FreeSurface);
    return load_code_frames(*this, list, none, count);
} catch (...) {
    KOR_LogError("*KOR_SpriteBase.init: ERROR out of memory\n");
    return -1;
}

int KOR_SpriteBase::initFiles(const std::vector<std::string>& files, int pause, int red, int green, int blue)
try {
    free();
    std::vector<CodeFrame> list;
    for (size_t i = 0; i < files.size() && i <= (size_t)kMaxFrames; i++) {
        list.push_back({files[i], pause, red, green, blue});
    }
    SurfaceOwner none(NULL, SDL_FreeSurface);
    return load_code_frames(*this, list, none, (long long)files.size());
} catch (...) {
    KOR_LogError("*KOR_SpriteBase.init: ERROR out of memory\n");
    return -1;
}

// The file name of number n in pattern: its one "%d" (or "%0<width>d")
// replaced by n, "%%" by '%'. Returns false for a pattern without exactly
// one number in it, or with any other '%'.
static bool numbered_name(const char* pattern, int n, std::string& out)
{
    out.clear();
    int numbers = 0;
    for (const char* p = pattern; *p != '\0'; p++) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p++;
            continue;
        }
        const char* q = p + 1;
        int width = 0;
        if (*q == '0') {
            q++;
            while (*q >= '0' && *q <= '9' && width < 100) width = width * 10 + (*q++ - '0');
        }
        if (*q != 'd' || width > 20) return false;
        std::string digits = std::to_string(n);
        if (n >= 0 && (int)digits.size() < width) digits.insert(0, (size_t)width - digits.size(), '0');
        out += digits;
        numbers++;
        p = q;
    }
    return numbers == 1;
}

int KOR_SpriteBase::initNumbered(const char* pattern, int first, int count, int pause, int red, int green, int blue)
try {
    free();
    std::string name;
    if (pattern == NULL || count < 0 || count > kMaxFrames || (long long)first + count - 1 > INT_MAX ||
        !numbered_name(pattern, first, name)) {
        KOR_LogError("*KOR_SpriteBase.initNumbered: ERROR bad pattern '%s' or count %i: one %%d or %%0<width>d, "
                     "count 0 to %i\n", pattern != NULL ? pattern : "", count, kMaxFrames);
        return -1;
    }
    std::vector<CodeFrame> list;
    for (int i = 0; i < count; i++) {
        numbered_name(pattern, first + i, name);
        list.push_back({name, pause, red, green, blue});
    }
    SurfaceOwner none(NULL, SDL_FreeSurface);
    return load_code_frames(*this, list, none, count);
} catch (...) {
    KOR_LogError("*KOR_SpriteBase.init: ERROR out of memory\n");
    return -1;
}

// Whether every pixel of the w by h block of img at (x, y) is invisible:
// alpha 0 in an image with an alpha channel, else the key colour (the one
// given, red 0 or more, or the image's own) in one without.
static bool cell_empty(SDL_Surface* img, int x, int y, int w, int h, int red, int green, int blue)
{
    const SDL_PixelFormat* fmt = img->format;
    const Uint32 amask = fmt->Amask;
    const bool alpha = KOR_SurfaceHasAlpha(img) != 0;
    bool keyed = !alpha && red >= 0;
    Uint32 key = keyed ? SDL_MapRGB(img->format, red & 0xFF, green & 0xFF, blue & 0xFF) : 0;
    if (!alpha && !keyed && (img->flags & SDL_SRCCOLORKEY) != 0) {
        keyed = true;
        key = fmt->colorkey;
    }
    if (!alpha && !keyed) return false;
    if (SDL_MUSTLOCK(img) && SDL_LockSurface(img) != 0) return false;
    const int bpp = fmt->BytesPerPixel;
    bool empty = true;
    for (int j = 0; j < h && empty; j++) {
        const Uint8* p = (const Uint8*)img->pixels + (size_t)(y + j) * img->pitch + (size_t)x * bpp;
        for (int i = 0; i < w; i++, p += bpp) {
            Uint32 v = KOR_PixelValue(p, bpp);
            if (alpha ? (v & amask) != 0 : (v & ~amask) != (key & ~amask)) {
                empty = false;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(img)) SDL_UnlockSurface(img);
    return empty;
}

int KOR_SpriteBase::initSheet(const char* image, int w, int h, int pause, int red, int green, int blue)
try {
    free();
    const char* file = image != NULL ? image : "";
    if (w < 1 || h < 1) {
        KOR_LogError("*KOR_SpriteBase.initSheet: ERROR cells of %ix%i in '%s': 1x1 or more\n", w, h, file);
        return -1;
    }
    SurfaceOwner sheet(KOR_SurfaceLoad(file), SDL_FreeSurface);
    if (sheet == NULL) {
        KOR_LogError("*KOR_SpriteBase.initSheet: ERROR loading sheet '%s' - Reason: %s\n", file, SDL_GetError());
        return -1;
    }
    const int cols = sheet->w / w, rows = sheet->h / h;
    // Counted before any cell is looked at or listed: a sheet within the
    // image limits cut into 1x1 cells has tens of millions.
    if ((long long)cols * rows > kMaxFrames) {
        KOR_LogError("*KOR_SpriteBase.initSheet: ERROR '%s' (%ix%i) cut into %ix%i cells gives %lld cells, more "
                     "than the %i frames a set may hold\n",
                     file, sheet->w, sheet->h, w, h, (long long)cols * rows, kMaxFrames);
        return -1;
    }
    std::vector<CodeFrame> list;
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols; c++) {
            if (cell_empty(sheet.get(), c * w, r * h, w, h, red, green, blue)) continue;
            list.push_back({frame_name(file, c * w, r * h, w, h), pause, red, green, blue});
        }
    }
    return load_code_frames(*this, list, sheet, (long long)list.size());
} catch (...) {
    KOR_LogError("*KOR_SpriteBase.init: ERROR out of memory\n");
    return -1;
}

int KOR_SpriteBase::init(const std::string& dir)
{
    return init(dir.c_str());
}

int KOR_SpriteBase::initNumbered(const std::string& pattern, int first, int count, int pause, int red, int green,
                                 int blue)
{
    return initNumbered(pattern.c_str(), first, count, pause, red, green, blue);
}

int KOR_SpriteBase::initSheet(const std::string& image, int w, int h, int pause, int red, int green, int blue)
{
    return initSheet(image.c_str(), w, h, pause, red, green, blue);
}
