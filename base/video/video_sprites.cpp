#include "video_sprites.h"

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

#include <unistd.h>

#include "video_basic.h"
#include "video_blit.h"
#include "video_display.h"
#include "video_info.h"
#include "engine/engine_file.h"
#include "engine/engine_log.h"

// The limits of the load (video_sprites.h).
static const size_t kMaxName = KOR_INFO_MAX_NAME;
static const int kMaxFrames = KOR_INFO_MAX_FRAMES;
static const size_t kMaxInfoFile = KOR_INFO_MAX_FILE;

// ---------------------------------------------------------------------------
// Reading the info file
// ---------------------------------------------------------------------------


// Reads the info file at path into text. Only a regular file is read, and it
// is opened without blocking, so a pipe or device named "info" cannot stall
// the load. Returns 0; 1 when it cannot be opened; -1 when it cannot be read
// (logged here).
static int read_info_file(const std::string& path, std::unique_ptr<char[]>& text, size_t& length)
{
    unsigned long long size = 0;
    int failure = 0;
    int fd = KOR_OpenRegularFile(path.c_str(), kMaxInfoFile, &size, &failure);
    if (fd < 0) {
        switch (failure) {
        case KOR_FILE_UNOPENED: return 1;
        case KOR_FILE_UNREADABLE:
            KOR_LogError("*KOR_SpriteBase.init: ERROR reading file %s: %s\n", path.c_str(), strerror(errno));
            break;
        case KOR_FILE_DIRECTORY:
            KOR_LogError("*KOR_SpriteBase.init: ERROR reading file %s: %s\n", path.c_str(), strerror(EISDIR));
            break;
        case KOR_FILE_NOT_REGULAR:
            KOR_LogError("*KOR_SpriteBase.init: ERROR reading file %s: not a regular file\n", path.c_str());
            break;
        default:
            KOR_LogError("*KOR_SpriteBase.init: ERROR reading file %s: larger than %zu bytes\n", path.c_str(),
                         kMaxInfoFile);
            break;
        }
        return -1;
    }
    int status = 0;
    text.reset(new (std::nothrow) char[(size_t)size + 1]);
    if (text == NULL) {
        KOR_LogError("*KOR_SpriteBase.init: ERROR no memory to read file %s\n", path.c_str());
        status = -1;
    } else {
        // A file cut short while being read gives what is there.
        long long got = KOR_ReadFile(fd, text.get(), (size_t)size);
        if (got < 0) {
            KOR_LogError("*KOR_SpriteBase.init: ERROR reading file %s: %s\n", path.c_str(), strerror(errno));
            status = -1;
        }
        length = got < 0 ? 0 : (size_t)got;
    }
    close(fd);
    return status;
}

// ---------------------------------------------------------------------------
// KOR_SpriteBase
// ---------------------------------------------------------------------------

KOR_SpriteBase::KOR_SpriteBase() : mAnim(NULL), mBuilt(0), mNumframes(0), mW(0), mH(0)
{
}

// Moves: the new record takes everything, the source is left as a new one.
KOR_SpriteBase::KOR_SpriteBase(KOR_SpriteBase&& other) noexcept : KOR_SpriteBase()
{
    swapWith(other);
}

KOR_SpriteBase& KOR_SpriteBase::operator=(KOR_SpriteBase&& other) noexcept
{
    if (this != &other) {
        KOR_SpriteBase taken(std::move(other));
        free();
        swapWith(taken);
    }
    return *this;
}

void KOR_SpriteBase::swapWith(KOR_SpriteBase& other) noexcept
{
    std::swap(mAnim, other.mAnim);
    std::swap(mBuilt, other.mBuilt);
    std::swap(mNumframes, other.mNumframes);
    std::swap(mW, other.mW);
    std::swap(mH, other.mH);
}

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

// Loads the frames an info file's text lists; returns init's status.
// mNumframes follows the frames stored, so it is right on every exit.
static int load_frames(KOR_SpriteBase& set, const char* text, size_t length, const std::string& dir)
{
    KOR_InfoReader info;
    info.start(text, length);
    int declared = info.count;
    if (declared < 0 || declared > kMaxFrames) {
        KOR_LogError("*KOR_SpriteBase.init: ERROR frame count %i out of range (0 to %i)\n", declared, kMaxFrames);
        return -1;
    }
    if (declared > 0) {
        set.mAnim = new (std::nothrow) KOR_SpriteFrame[declared]();
        if (set.mAnim == NULL) {
            KOR_LogError("*KOR_SpriteBase.init: ERROR no memory for %i frames\n", declared);
            return -1;
        }
    }
    set.mBuilt = 1;
    KOR_Log("*KOR_SpriteBase: Load sprite frames: %i:\n", declared);

    ImageCache images;
    images.count(text, length);
    while (info.next()) {
        const KOR_InfoFrame& f = info.frame;
        int n = set.mNumframes;
        if (f.name.size() > kMaxName) {
            KOR_LogError("\tframe %i: ERROR image name longer than %i characters\n", n, (int)kMaxName);
            return -1;
        }
        std::string path = dir + "/" + std::string(f.name);
        if (path.size() > kMaxName) {
            KOR_LogError("\tframe %i: ERROR image path longer than %i characters\n", n, (int)kMaxName);
            return -1;
        }
        KOR_InfoImage im;
        if (KOR_InfoSplit(f.name, im) != 0) {
            KOR_LogError("\tframe %i: ERROR bad region in '%s': %s\n", n, path.c_str(), im.error);
            return -1;
        }

        ImageCache::Entry& source = images.entry(im.file);
        if (source.image == NULL) source.image = KOR_SurfaceLoad((dir + "/" + std::string(im.file)).c_str());
        if (source.image == NULL) {
            KOR_LogError("\tframe %i: ERROR loading frame '%s'\n", n, path.c_str());
            return -1;
        }
        SDL_Surface* cut = cut_frame(source, im, n, path);
        if (cut == NULL) return -1;
        KOR_Log("\tframe %i: %s\n", n, path.c_str());
        fflush(NULL);

        // A frame with real alpha keeps it and is drawn blended: the info
        // line's colour key does not apply to it.
        if (f.red >= 0 && !KOR_SurfaceHasAlpha(cut)) {
            SDL_SetColorKey(cut, SDL_SRCCOLORKEY, SDL_MapRGB(cut->format, f.red & 0xFF, f.green & 0xFF, f.blue & 0xFF));
        }
        SDL_Surface* image = KOR_SurfaceConvert(cut);
        SDL_FreeSurface(cut);
        if (image == NULL) {
            KOR_LogError("\tframe %i: ERROR converting frame '%s' to the display format: %s\n", n, path.c_str(),
                         SDL_GetError());
            return -1;
        }

        set.mAnim[n].image = image;
        set.mAnim[n].pause = f.pause;
        set.mAnim[n].runs = KOR_MakeRuns(image);
        if (set.mW == 0) set.mW = image->w;
        if (set.mH == 0) set.mH = image->h;
        set.mNumframes = n + 1;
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
    std::unique_ptr<char[]> text;
    size_t length = 0;
    int status = read_info_file(path, text, length);
    if (status == 1) {
        KOR_LogError("ERROR opening file %s\n\n", path.c_str());
        return -1;
    }
    free();
    if (status != 0) return -1;
    return load_frames(*this, text.get(), length, base);
} catch (...) {
    KOR_LogError("*KOR_SpriteBase.init: ERROR out of memory\n");
    return -1;
}

// ---------------------------------------------------------------------------
// KOR_Sprite
// ---------------------------------------------------------------------------

KOR_Sprite::KOR_Sprite()
    : mFrame(0), mX(0), mY(0), mOldX(0), mOldY(0), mAnimating(0), mDrawn(0), mSpeed(0.0f),
      mLastupdate(0), mSpriteBase(NULL), mBackreplacement(NULL), mScreen(NULL), mSaved(0),
      mChangedX0(0), mChangedY0(0), mChangedX1(0), mChangedY1(0)
{
}

KOR_Sprite::~KOR_Sprite()
{
}

// Moves: the new record takes everything, the source is left as a new one.
KOR_Sprite::KOR_Sprite(KOR_Sprite&& other) noexcept : KOR_Sprite()
{
    swapWith(other);
}

KOR_Sprite& KOR_Sprite::operator=(KOR_Sprite&& other) noexcept
{
    if (this != &other) {
        KOR_Sprite taken(std::move(other));
        free();
        swapWith(taken);
    }
    return *this;
}

void KOR_Sprite::swapWith(KOR_Sprite& other) noexcept
{
    std::swap(mFrame, other.mFrame);
    std::swap(mX, other.mX);
    std::swap(mY, other.mY);
    std::swap(mOldX, other.mOldX);
    std::swap(mOldY, other.mOldY);
    std::swap(mAnimating, other.mAnimating);
    std::swap(mDrawn, other.mDrawn);
    std::swap(mSpeed, other.mSpeed);
    std::swap(mLastupdate, other.mLastupdate);
    std::swap(mSpriteBase, other.mSpriteBase);
    std::swap(mBackreplacement, other.mBackreplacement);
    std::swap(mScreen, other.mScreen);
    std::swap(mSaved, other.mSaved);
    std::swap(mChangedX0, other.mChangedX0);
    std::swap(mChangedY0, other.mChangedY0);
    std::swap(mChangedX1, other.mChangedX1);
    std::swap(mChangedY1, other.mChangedY1);
}

// The frame set's frame 0, or null when the sprite has no usable frame 0.
static SDL_Surface* first_frame(const KOR_SpriteBase* base)
{
    if (base == NULL || base->mBuilt == 0 || base->mNumframes < 1 || base->mAnim == NULL) return NULL;
    return base->mAnim[0].image;
}

bool KOR_Sprite::frameUsable(int nr) const
{
    const KOR_SpriteBase* base = mSpriteBase;
    return base != NULL && base->mAnim != NULL && nr >= 0 && nr < base->mNumframes &&
           base->mAnim[nr].image != NULL;
}

int KOR_Sprite::init(KOR_SpriteBase* base, SDL_Surface* screen)
{
    free();
    mSpriteBase = base;
    if (base != NULL && base->mBuilt != 0) {
        if (base->mNumframes > 1) mAnimating = 1;
        if (first_frame(base) != NULL && screen != NULL) {
            // The background buffer covers the largest frame, so a restore
            // puts back all that any frame covered. It is a plain surface in
            // the target's own format (whatever the frames' format), without
            // colour key, so that saving and restoring are row copies.
            int w = 0, h = 0;
            for (int i = 0; i < base->mNumframes; i++) {
                SDL_Surface* image = base->mAnim[i].image;
                if (image != NULL && image->w > w) w = image->w;
                if (image != NULL && image->h > h) h = image->h;
            }
            SDL_PixelFormat* fmt = screen->format;
            mBackreplacement = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, fmt->BitsPerPixel, fmt->Rmask, fmt->Gmask,
                                                    fmt->Bmask, fmt->Amask);
            if (mBackreplacement != NULL && fmt->palette != NULL && mBackreplacement->format->palette != NULL) {
                SDL_SetColors(mBackreplacement, fmt->palette->colors, 0, fmt->palette->ncolors);
            }
        }
    }
    mScreen = screen;
    return 0;
}

// Adds a block just written on the target to what changed since the last
// changed() call.
void KOR_Sprite::touch(const KOR_Block& b)
{
    int x1 = b.dx + b.w, y1 = b.dy + b.h;
    if (mChangedX1 <= mChangedX0) {
        mChangedX0 = b.dx;
        mChangedY0 = b.dy;
        mChangedX1 = x1;
        mChangedY1 = y1;
        return;
    }
    if (b.dx < mChangedX0) mChangedX0 = b.dx;
    if (b.dy < mChangedY0) mChangedY0 = b.dy;
    if (x1 > mChangedX1) mChangedX1 = x1;
    if (y1 > mChangedY1) mChangedY1 = y1;
}

void KOR_Sprite::draw()
{
    if (!frameUsable(mFrame)) return;

    const KOR_SpriteFrame* frames = mSpriteBase->mAnim;
    if (mAnimating == 1) {
        // Elapsed time by unsigned difference, so the tick counter's wrap and
        // values past 2^31 need no special case; the scaled pause in double.
        // A step restarts the clock at the same reading.
        Uint32 now = SDL_GetTicks();
        if ((double)(Uint32)(now - mLastupdate) > (double)frames[mFrame].pause * (double)mSpeed) {
            mFrame = mFrame + 1 < mSpriteBase->mNumframes ? mFrame + 1 : 0;
            mLastupdate = now;
        }
    }
    mDrawn = 1;
    const KOR_SpriteFrame& shown = frames[mFrame];
    SDL_Surface* image = shown.image;
    KOR_Block b;
    if (mScreen != NULL &&
        KOR_ClipBlock(mX, mY, image->w, image->h, 0, 0, image->w, image->h, mScreen->clip_rect, b)) {
        // A keyed frame from its runs where it has them (a memcpy a run of
        // opaque pixels, faster there than SDL's RLE blit); anything else,
        // or onto a target of another format, through SDL.
        if (shown.runs == NULL || !KOR_DrawRuns(shown.runs, mScreen, b)) KOR_BlitBlock(image, mScreen, b);
        touch(b);
    }
}

void KOR_Sprite::clearBG()
{
    if (mDrawn != 1 || mSaved == 0 || mBackreplacement == NULL || mScreen == NULL) return;
    if (first_frame(mSpriteBase) == NULL) return;
    // The saved rectangle, clipped to the target's clip rectangle as it is now.
    const int w = mBackreplacement->w, h = mBackreplacement->h;
    KOR_Block b;
    if (KOR_ClipBlock(mOldX, mOldY, w, h, 0, 0, w, h, mScreen->clip_rect, b)) {
        KOR_CopyBlock(mBackreplacement, mScreen, b);
        touch(b);
    }
}

void KOR_Sprite::updateBG()
{
    if (mBackreplacement == NULL || mScreen == NULL || first_frame(mSpriteBase) == NULL) return;
    // The buffer's rectangle at the sprite's position, clipped to the
    // target's bounds (not its clip rectangle: a restore clips to that).
    int w = mBackreplacement->w, h = mBackreplacement->h;
    KOR_Block b;
    if (KOR_ClipBlock(0, 0, w, h, mX, mY, mScreen->w, mScreen->h, mBackreplacement->clip_rect, b)) {
        KOR_CopyBlock(mScreen, mBackreplacement, b);
    }
    mOldX = mX;
    mOldY = mY;
    mSaved = 1;
}

int KOR_Sprite::changed(SDL_Rect* rect)
{
    if (mChangedX1 <= mChangedX0) return 0;
    if (rect != NULL) {
        rect->x = (Sint16)mChangedX0;
        rect->y = (Sint16)mChangedY0;
        rect->w = (Uint16)(mChangedX1 - mChangedX0);
        rect->h = (Uint16)(mChangedY1 - mChangedY0);
    }
    mChangedX0 = mChangedX1 = 0;
    return 1;
}

void KOR_Sprite::setFrame(int nr) { mFrame = nr; }
int KOR_Sprite::getFrame() { return mFrame; }
void KOR_Sprite::setSpeed(float nr) { mSpeed = nr; }
float KOR_Sprite::getSpeed() { return mSpeed; }
void KOR_Sprite::toggleAnim() { mAnimating = (mAnimating == 1) ? 0 : 1; }
void KOR_Sprite::startAnim() { mAnimating = 1; }
void KOR_Sprite::stopAnim() { mAnimating = 0; }

void KOR_Sprite::rewind()
{
    mFrame = 0;
    mLastupdate = SDL_GetTicks();
}

// A position moved by nr, held at the int limits instead of overflowing.
static int moved(int pos, int nr)
{
    long long v = (long long)pos + nr;
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

void KOR_Sprite::xadd(int nr) { mX = moved(mX, nr); }
void KOR_Sprite::yadd(int nr) { mY = moved(mY, nr); }
void KOR_Sprite::xset(int nr) { mX = nr; }
void KOR_Sprite::yset(int nr) { mY = nr; }

void KOR_Sprite::set(int x, int y)
{
    mX = x;
    mY = y;
}

float KOR_Sprite::getx() { return (float)mX; }
float KOR_Sprite::gety() { return (float)mY; }

int KOR_Sprite::getw()
{
    SDL_Surface* frame0 = first_frame(mSpriteBase);
    return frame0 != NULL ? frame0->w : 0;
}

int KOR_Sprite::geth()
{
    SDL_Surface* frame0 = first_frame(mSpriteBase);
    return frame0 != NULL ? frame0->h : 0;
}

void KOR_Sprite::free()
{
    if (mBackreplacement != NULL) {
        SDL_FreeSurface(mBackreplacement);
        mBackreplacement = NULL;
    }
    mSaved = 0;
    mChangedX0 = mChangedX1 = 0;
}

// ---------------------------------------------------------------------------
// Presenting what sprites changed
// ---------------------------------------------------------------------------

void KOR_SpritePresent(SDL_Surface* screen, KOR_Sprite* sprites, int count)
{
    if (screen == NULL || sprites == NULL) return;
    // Batches on the stack: no allocation per frame.
    SDL_Rect rects[64];
    int n = 0;
    for (int i = 0; i < count; i++) {
        if (sprites[i].changed(&rects[n])) n++;
        if (n == 64 || (n > 0 && i == count - 1)) {
            KOR_PresentRects(screen, n, rects);
            n = 0;
        }
    }
}

// ---------------------------------------------------------------------------
// Collision
// ---------------------------------------------------------------------------

short Sprite_Collide(KOR_Sprite& object1, KOR_Sprite& object2)
{
    int w1 = object1.getw(), h1 = object1.geth();
    int w2 = object2.getw(), h2 = object2.geth();
    if (w1 == 0 || h1 == 0 || w2 == 0 || h2 == 0) return 0;  // no frame 0: no size, no box

    double x1 = object1.getx(), y1 = object1.gety();
    double x2 = object2.getx(), y2 = object2.gety();
    double left1 = x1 + 0.1 * w1, right1 = x1 + 0.9 * w1;
    double top1 = y1 + 0.1 * h1, bottom1 = y1 + 0.9 * h1;
    double left2 = x2 + 0.1 * w2, right2 = x2 + 0.9 * w2;
    double top2 = y2 + 0.1 * h2, bottom2 = y2 + 0.9 * h2;

    if (top2 > bottom1) return 0;
    if (top1 > bottom2) return 0;
    if (left2 > right1) return 0;
    if (left1 > right2) return 0;
    return 1;
}
