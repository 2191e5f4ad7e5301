#ifndef KOR_VIDEO_SPRITES_H
#define KOR_VIDEO_SPRITES_H

#include <SDL.h>

// One frame of a frame set.
struct KOR_SpriteFrame {
    SDL_Surface* image;  // the frame in display format, colour key applied
    int pause;           // milliseconds on screen at speed 1.0
};

// A frame set: the shared, read-only part of an animated sprite, loaded
// from a sprite directory whose "info" file lists the frame images. The
// frame set owns its frames; any number of sprites can show it. Loading
// converts frames to the display format, so the display must be open.
//
// The info file:
//   FILES: 3
//   # name  pause  red green blue   (red -1: no colour key)
//   spin0.png 100 255 0 255
//   spin1.png 100 255 0 255
//   spin2.png 100 255 0 255
//
//   KOR_SpriteBase spin;
//   if (spin.init("sprites/spin") != 0) { /* only the frames loaded are usable */ }
class KOR_SpriteBase {
public:
    KOR_SpriteFrame* mAnim;  // mNumframes frames, allocated by init
    int mBuilt;              // 1 once init has read the header and allocated the frames
    int mNumframes;          // number of frames loaded and usable
    int mW;                  // width of the first frame loaded, 0 before
    int mH;                  // height of the first frame loaded, 0 before

    // An empty, unbuilt frame set.
    KOR_SpriteBase();

    // Loads the frame set from the directory dir (no trailing slash),
    // releasing a frame set loaded before. Returns 0 when the info file was
    // read to its end or to the declared count, -1 when the info file cannot
    // be opened, its count is unusable, or a frame cannot be loaded. After a
    // failure the frames loaded so far stay usable and mNumframes counts them.
    int init(const char* dir);

    // Releases the frames and leaves the set empty and unbuilt; safe to
    // call again. Sprites showing the set must not be drawn afterwards.
    void free();
};

// One visible instance of a frame set: a position on a target, a current
// frame and an animation stepped against the tick clock when it is drawn.
// It borrows its frame set and target and owns its background buffer (a
// plain copy of the target under the sprite, the size of frame 0), which
// free() releases.
//
//   KOR_Sprite ball;
//   ball.init(&spin, screen);
//   ball.set(100, 50);
//   ball.setSpeed(1.0);
//   ball.updateBG();      // save what lies under it
//   ball.draw();          // step the animation if due and blit
//   SDL_Flip(screen);
//   ball.clearBG();       // put the background back before moving
class KOR_Sprite {
public:
    KOR_Sprite();
    ~KOR_Sprite();

    // Binds the frame set and target; starts the animation when the set has
    // more than one frame and creates the background buffer. Returns 0.
    int init(KOR_SpriteBase* base, SDL_Surface* screen);

    // Steps to the next frame when the current one's pause times the speed
    // has run out (at most one step a call, wrapping to 0), then blits the
    // current frame at the sprite's position. Draws nothing without a
    // usable frame.
    void draw();

    // Puts back the background saved by updateBG(); nothing before that.
    void clearBG();

    // Saves the target under the sprite's position into the background buffer.
    void updateBG();

    void setFrame(int nr);    // current frame; an index outside the set is never drawn
    int getFrame();
    void setSpeed(float nr);  // pause factor: 2.0 plays half as fast
    float getSpeed();
    void toggleAnim();        // running <-> stopped
    void startAnim();
    void stopAnim();
    void rewind();            // back to frame 0, its pause starting now
    void xadd(int nr);        // move by nr pixels
    void yadd(int nr);
    void xset(int nr);
    void yset(int nr);
    void set(int x, int y);
    float getx();
    float gety();
    int getw();               // width of frame 0, or 0 without a usable frame 0
    int geth();               // height of frame 0, or 0 without a usable frame 0

    // Releases the background buffer; safe to call again.
    void free();

private:
    int mFrame;
    int mX;
    int mY;
    int mOldX;
    int mOldY;
    int mAnimating;
    int mDrawn;
    float mSpeed;
    Uint32 mLastupdate;
    KOR_SpriteBase* mSpriteBase;
    SDL_Surface* mBackreplacement;
    SDL_Surface* mScreen;
    int mSaved;  // 1 once updateBG has saved a background
};

// Returns 1 when the middle 80 % boxes of the two sprites (the size of
// frame 0 at each sprite's position) overlap or touch, 0 otherwise or when
// either sprite has no usable frame 0.
short Sprite_Collide(KOR_Sprite& object1, KOR_Sprite& object2);

#endif
