#include "video_sprites.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "video_basic.h"

// Names and paths are held to what the info format has always allowed: 254
// characters (a 255-byte buffer with its terminator).
static const size_t kMaxName = 254;

// More frames than this cannot be held in memory as surfaces anyway; a
// header declaring more is treated as broken rather than allocated for.
static const int kMaxFrames = 1 << 20;

// ---------------------------------------------------------------------------
// Reading the info file
// ---------------------------------------------------------------------------

// Reads one whole line of any length into line (newline kept, as fgets
// would). Returns false at the end of the file with nothing read.
static bool read_line(FILE* f, std::string& line)
{
    line.clear();
    int c;
    while ((c = fgetc(f)) != EOF) {
        line.push_back((char)c);
        if (c == '\n') break;
    }
    return !line.empty();
}

static bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static const char* skip_space(const char* p)
{
    while (is_space(*p)) p++;
    return p;
}

// Reads a decimal int the way scanf's "%d" does (leading white space, an
// optional sign, at least one digit). Values beyond int's range are held at
// its bounds instead of overflowing. Returns the position after the number,
// or null when there is no number here.
static const char* scan_int(const char* p, int* out)
{
    p = skip_space(p);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        p++;
    }
    if (*p < '0' || *p > '9') return NULL;
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v <= (long long)INT_MAX + 1) v = v * 10 + (*p - '0');
        p++;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    *out = (int)v;
    return p;
}

// Parses the header line, "FILES: %d": the word and colon at the very start,
// then any white space (or none) before the number. Leaves *count as it was
// when the line does not match.
static void parse_header(const char* line, int* count)
{
    static const char kWord[] = "FILES:";
    if (strncmp(line, kWord, sizeof kWord - 1) != 0) return;
    int n;
    if (scan_int(line + sizeof kWord - 1, &n) != NULL) *count = n;
}

// The fields of a frame line. They live across lines: a field missing from
// a line keeps the previous line's value.
struct FrameFields {
    std::string name;
    int pause = 0;
    int red = 0, green = 0, blue = 0;
};

// Parses a frame line, "%s %d %d %d %d": the image name (no white space),
// the pause and the key's red, green and blue. Stops at the first field that
// is missing or malformed; it and all later fields keep their values.
static void parse_frame_line(const char* line, FrameFields& f)
{
    const char* p = skip_space(line);
    if (*p == '\0') return;
    const char* start = p;
    while (*p != '\0' && !is_space(*p)) p++;
    f.name.assign(start, (size_t)(p - start));

    int* numbers[] = {&f.pause, &f.red, &f.green, &f.blue};
    for (int* n : numbers) {
        p = scan_int(p, n);
        if (p == NULL) return;
    }
}

// Lines skipped between frame lines: comments, line ends and empty lines.
// Only the first character counts, so an indented '#' is a frame line.
static bool is_skipped(const std::string& line)
{
    char c = line.c_str()[0];  // a NUL byte ends the line, as for C strings
    return c == '#' || c == '\r' || c == '\n' || c == '\0';
}

// Converts a loaded frame to the display format. The colour key it carries
// (the info file's or the image file's own) is read in the image's format and
// set again on the converted frame with RLE acceleration, so keyed frames blit
// from run-length encoded spans. Returns null when the conversion fails.
static SDL_Surface* to_display_format(SDL_Surface* loaded)
{
    bool keyed = (loaded->flags & SDL_SRCCOLORKEY) != 0;
    Uint8 r = 0, g = 0, b = 0;
    if (keyed) SDL_GetRGB(loaded->format->colorkey, loaded->format, &r, &g, &b);

    SDL_Surface* converted = SDL_DisplayFormat(loaded);
    if (converted != NULL && keyed) {
        SDL_SetColorKey(converted, SDL_SRCCOLORKEY | SDL_RLEACCEL, SDL_MapRGB(converted->format, r, g, b));
    }
    return converted;
}

// ---------------------------------------------------------------------------
// KOR_SpriteBase
// ---------------------------------------------------------------------------

KOR_SpriteBase::KOR_SpriteBase() : mAnim(NULL), mBuilt(0), mNumframes(0), mW(0), mH(0)
{
}

void KOR_SpriteBase::free()
{
    if (mAnim != NULL) {
        for (int i = 0; i < mNumframes; i++) {
            if (mAnim[i].image != NULL) SDL_FreeSurface(mAnim[i].image);
        }
        delete[] mAnim;
    }
    mAnim = NULL;
    mBuilt = 0;
    mNumframes = 0;
    mW = 0;
    mH = 0;
}

// Reports a read error on the info file, if one happened.
static bool read_failed(FILE* file, const std::string& info)
{
    if (!ferror(file)) return false;
    printf("*KOR_SpriteBase.init: ERROR reading file %s: %s\n", info.c_str(), strerror(errno));
    return true;
}

// Loads the frames listed by an open info file; returns init's status.
// mNumframes follows the frames stored, so it is right on every exit.
static int load_frames(KOR_SpriteBase& set, FILE* file, const std::string& dir, const std::string& info)
{
    std::string line;
    int declared = 0;
    if (read_line(file, line)) parse_header(line.c_str(), &declared);
    if (read_failed(file, info)) return -1;

    if (declared < 0 || declared > kMaxFrames) {
        printf("*KOR_SpriteBase.init: ERROR frame count %i out of range (0 to %i)\n", declared, kMaxFrames);
        return -1;
    }
    if (declared > 0) {
        set.mAnim = new (std::nothrow) KOR_SpriteFrame[declared]();
        if (set.mAnim == NULL) {
            printf("*KOR_SpriteBase.init: ERROR no memory for %i frames\n", declared);
            return -1;
        }
    }
    set.mBuilt = 1;
    printf("*KOR_SpriteBase: Load sprite frames: %i:\n", declared);

    FrameFields f;
    int n = 0;
    while (n < declared && read_line(file, line)) {
        if (is_skipped(line)) continue;
        parse_frame_line(line.c_str(), f);

        if (f.name.size() > kMaxName) {
            printf("\tframe %i: ERROR image name longer than %i characters\n", n, (int)kMaxName);
            return -1;
        }
        std::string path = dir + "/" + f.name;
        if (path.size() > kMaxName) {
            printf("\tframe %i: ERROR image path longer than %i characters\n", n, (int)kMaxName);
            return -1;
        }

        SDL_Surface* loaded = KOR_SurfaceLoad(path.c_str());
        if (loaded == NULL) {
            printf("\tframe %i: ERROR loading frame '%s'\n", n, path.c_str());
            return -1;
        }
        printf("\tframe %i: %s\n", n, path.c_str());
        fflush(NULL);

        if (f.red >= 0) {
            SDL_SetColorKey(loaded, SDL_SRCCOLORKEY,
                            SDL_MapRGB(loaded->format, f.red & 0xFF, f.green & 0xFF, f.blue & 0xFF));
        }
        SDL_Surface* image = to_display_format(loaded);
        SDL_FreeSurface(loaded);
        if (image == NULL) {
            printf("\tframe %i: ERROR converting frame '%s' to the display format: %s\n", n, path.c_str(),
                   SDL_GetError());
            return -1;
        }

        set.mAnim[n].image = image;
        set.mAnim[n].pause = f.pause;
        if (set.mW == 0) set.mW = image->w;
        if (set.mH == 0) set.mH = image->h;
        n++;
        set.mNumframes = n;
    }
    if (read_failed(file, info)) return -1;

    printf("*KOR_SpriteBase: Sprite frames loaded: %i\n", set.mNumframes);
    return 0;
}

int KOR_SpriteBase::init(const char* dir)
{
    std::string base = (dir != NULL) ? dir : "";
    std::string path = base + "/info";
    if (path.size() > kMaxName) {
        printf("*KOR_SpriteBase.init: ERROR info file path longer than %i characters\n", (int)kMaxName);
        return -1;
    }
    FILE* file = fopen(path.c_str(), "r");
    if (file == NULL) {
        printf("ERROR opening file %s\n\n", path.c_str());
        return -1;
    }

    free();
    int status = load_frames(*this, file, base, path);
    fclose(file);
    return status;
}

// ---------------------------------------------------------------------------
// KOR_Sprite
// ---------------------------------------------------------------------------

KOR_Sprite::KOR_Sprite()
    : mFrame(0), mX(0), mY(0), mOldX(0), mOldY(0), mAnimating(0), mDrawn(0), mSpeed(0.0f),
      mLastupdate(0), mSpriteBase(NULL), mBackreplacement(NULL), mScreen(NULL), mSaved(0), mSavedW(0),
      mSavedH(0)
{
}

KOR_Sprite::~KOR_Sprite()
{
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
        SDL_Surface* frame0 = first_frame(base);
        if (frame0 != NULL) {
            // A plain surface in the frames' own (display) format, without
            // colour key, so that every saved pixel is put back as it was.
            SDL_PixelFormat* fmt = frame0->format;
            mBackreplacement = SDL_CreateRGBSurface(SDL_SWSURFACE, frame0->w, frame0->h, fmt->BitsPerPixel,
                                                    fmt->Rmask, fmt->Gmask, fmt->Bmask, fmt->Amask);
            if (mBackreplacement != NULL && fmt->palette != NULL && mBackreplacement->format->palette != NULL) {
                SDL_SetColors(mBackreplacement, fmt->palette->colors, 0, fmt->palette->ncolors);
            }
        }
    }
    mScreen = screen;
    return 0;
}

void KOR_Sprite::draw()
{
    if (!frameUsable(mFrame)) return;

    if (mAnimating == 1) {
        // Elapsed time by unsigned difference, so the tick counter's wrap and
        // values past 2^31 need no special case; the scaled pause in double.
        double due = (double)mSpriteBase->mAnim[mFrame].pause * (double)mSpeed;
        Uint32 elapsed = SDL_GetTicks() - mLastupdate;
        if ((double)elapsed > due) {
            mFrame++;
            if (mFrame > mSpriteBase->mNumframes - 1) mFrame = 0;
            mLastupdate = SDL_GetTicks();
        }
    }
    if (mDrawn == 0) mDrawn = 1;
    ZUL_SurfaceDraw(mScreen, mSpriteBase->mAnim[mFrame].image, mX, mY);
}

void KOR_Sprite::clearBG()
{
    if (mDrawn != 1 || mSaved == 0 || mBackreplacement == NULL || mScreen == NULL) return;
    if (first_frame(mSpriteBase) == NULL) return;
    ZUL_SurfaceDraw(mScreen, mBackreplacement, mOldX, mOldY, mSavedW, mSavedH, 0, 0);
}

void KOR_Sprite::updateBG()
{
    if (mBackreplacement == NULL || mScreen == NULL || first_frame(mSpriteBase) == NULL) return;
    int w = mSpriteBase->mW < mBackreplacement->w ? mSpriteBase->mW : mBackreplacement->w;
    int h = mSpriteBase->mH < mBackreplacement->h ? mSpriteBase->mH : mBackreplacement->h;
    ZUL_SurfaceDraw(mBackreplacement, mScreen, 0, 0, w, h, mX, mY);
    mOldX = mX;
    mOldY = mY;
    mSavedW = w;
    mSavedH = h;
    mSaved = 1;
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

void KOR_Sprite::xadd(int nr) { mX += nr; }
void KOR_Sprite::yadd(int nr) { mY += nr; }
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
    mSavedW = 0;
    mSavedH = 0;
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
