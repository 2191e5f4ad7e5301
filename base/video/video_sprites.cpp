#include "video_sprites.h"

#include <utility>
#include <climits>

#include "internal/video_blit.h"
#include "internal/video_runs.h"
#include "engine/engine_clock.h"
#include "engine/engine_display.h"
#include "internal/engine_record.h"

// ---------------------------------------------------------------------------
// KOR_Sprite
// ---------------------------------------------------------------------------

KOR_Sprite::~KOR_Sprite()
{
}

// Moves: the new record takes every field, the source is left as a new one.
KOR_RECORD_MOVES(KOR_Sprite)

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

// The block of a whole w by h source (a frame, the background buffer) at
// (x, y) on a target whose clip rectangle is clip: where it lies wholly
// inside, as it is, in one test, which is where a sprite is nearly always;
// else as KOR_ClipBlock clips it. False when nothing of it is inside.
static inline bool place_whole(int x, int y, int w, int h, const SDL_Rect& clip, KOR_Block& b)
{
    if (x >= clip.x && y >= clip.y && (long long)x + w <= clip.x + clip.w && (long long)y + h <= clip.y + clip.h &&
        w > 0 && h > 0) {
        b.sx = b.sy = 0;
        b.dx = x;
        b.dy = y;
        b.w = w;
        b.h = h;
        return true;
    }
    return KOR_ClipBlock(x, y, w, h, 0, 0, w, h, clip, b);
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
        Uint32 now = KOR_Ticks();
        if (mScheduled == 2) {
            mScheduled = 1;
            mLastupdate = now;
        } else if (mScheduled == 1) {
            stepScheduled(now);
        } else if ((double)(Uint32)(now - mLastupdate) > (double)frames[mFrame].pause * (double)mSpeed) {
            mFrame = mFrame + 1 < mSpriteBase->mNumframes ? mFrame + 1 : 0;
            mLastupdate = now;
        }
    }
    mDrawn = 1;
    const KOR_SpriteFrame& shown = frames[mFrame];
    SDL_Surface* image = shown.image;
    KOR_Block b;
    if (mScreen != NULL && place_whole(mX, mY, image->w, image->h, mScreen->clip_rect, b)) {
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
    if (place_whole(mOldX, mOldY, w, h, mScreen->clip_rect, b)) {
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
    const SDL_Rect& clip = mBackreplacement->clip_rect;
    KOR_Block b;
    if (mX >= 0 && mY >= 0 && (long long)mX + w <= mScreen->w && (long long)mY + h <= mScreen->h && clip.x == 0 &&
        clip.y == 0 && clip.w == w && clip.h == h) {
        // Wholly inside the target, the buffer's clip rectangle its bounds:
        // the whole buffer, in one test.
        b = {mX, mY, 0, 0, w, h};
        KOR_CopyBlock(mScreen, mBackreplacement, b);
    } else if (KOR_ClipBlock(0, 0, w, h, mX, mY, mScreen->w, mScreen->h, clip, b)) {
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
    mLastupdate = KOR_Ticks();
    mDueFrac = 0.0;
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

void KOR_Sprite::set(const KOR_Rect& r)
{
    set(r.x, r.y);
}

int KOR_Sprite::init(KOR_SpriteBase* base, SDL_Surface* screen, int x, int y)
{
    init(base, screen);
    set(x, y);
    setSpeed(1.0f);
    return 0;
}

int KOR_Sprite::xget() { return mX; }
int KOR_Sprite::yget() { return mY; }

void KOR_Sprite::show(int nr)
{
    setFrame(nr);
    stopAnim();
}

void KOR_Sprite::setScheduled(int on)
{
    // The schedule starts at the next draw, so that it reads the clock only
    // where draws do (within a frame loop's frame, at the frame's time).
    mScheduled = on == 1 ? 2 : 0;
    mDueFrac = 0.0;
}

// Steps over every deadline up to now. The last deadline is kept as the
// tick mLastupdate plus the fraction mDueFrac, so pauses that are not whole
// milliseconds once scaled keep their average too.
void KOR_Sprite::stepScheduled(Uint32 now)
{
    const KOR_SpriteFrame* frames = mSpriteBase->mAnim;
    const int count = mSpriteBase->mNumframes;
    double late = (double)(Uint32)(now - mLastupdate) - mDueFrac;  // since the last deadline
    double pause = (double)frames[mFrame].pause * (double)mSpeed;
    if (late < pause) return;
    double passed = 0.0;  // from the last deadline to the new one
    const int from = mFrame;
    for (int steps = 0;; steps++) {
        if (pause <= 0.0 || steps >= count) {
            // Nothing to keep time by, or a whole loop missed: one step, the
            // schedule afresh from now.
            mFrame = from + 1 < count ? from + 1 : 0;
            mLastupdate = now;
            mDueFrac = 0.0;
            return;
        }
        passed += pause;
        late -= pause;
        mFrame = mFrame + 1 < count ? mFrame + 1 : 0;
        if (!frameUsable(mFrame)) break;
        pause = (double)frames[mFrame].pause * (double)mSpeed;
        if (late < pause) break;
    }
    double due = mDueFrac + passed;
    double whole = (double)(Uint32)due;
    mLastupdate += (Uint32)whole;
    mDueFrac = due - whole;
}

float KOR_Sprite::getx() { return (float)mX; }
float KOR_Sprite::gety() { return (float)mY; }

KOR_Rect KOR_Sprite::rect() const
{
    SDL_Surface* frame0 = first_frame(mSpriteBase);
    return frame0 != NULL ? KOR_Rect(mX, mY, frame0->w, frame0->h) : KOR_Rect(mX, mY, 0, 0);
}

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

short Sprite_Collide(KOR_Sprite& object1, KOR_Sprite& object2, int inset)
{
    const KOR_Rect a = object1.rect(), b = object2.rect();
    if (a.empty() || b.empty()) return 0;  // no frame 0: no box, whatever the inset
    return a.deflate(inset).overlaps(b.deflate(inset)) ? 1 : 0;
}
