#ifndef KOR_VIDEO_SPRITES_H
#define KOR_VIDEO_SPRITES_H

// Animated sprites. A frame set (KOR_SpriteBase) is the heavy, shared part:
// the frame images, loaded once from a sprite directory. A sprite
// (KOR_Sprite) is a light instance showing a frame set at a position on a
// target, stepping through the frames against the tick clock as it is drawn.
//
//   KOR_SpriteBase spin;                    // owns the frames
//   if (spin.init("sprites/spin") != 0) { /* log says why; frames loaded so far usable */ }
//   KOR_Sprite ball;                        // borrows spin and screen
//   ball.init(&spin, screen);
//   ball.set(100, 50);
//   ball.setSpeed(1.0);
//   for (;;) {
//       ball.clearBG();                     // put back what the last draw covered
//       ball.xadd(2);
//       ball.updateBG();                    // save what lies under the new position
//       ball.draw();                        // step the animation if due, blit
//       SDL_Flip(screen);
//   }
//   ball.free();                            // the sprite's background buffer
//   spin.free();                            // the frames, after every sprite using them

#include <SDL.h>

// The limits of a frame set's load (KOR_SpriteBase::init):
// names and paths are held to what the info format has always allowed, 254
// characters (a 255-byte buffer with its terminator); more frames than
// KOR_INFO_MAX_FRAMES cannot be held in memory as surfaces anyway, so a
// header declaring more is treated as broken; an info file larger than
// KOR_INFO_MAX_FILE bytes is refused rather than read (a real one is a few
// lines a frame, and the whole file is held while it is read).
#define KOR_INFO_MAX_NAME 254
#define KOR_INFO_MAX_FRAMES (1 << 20)
#define KOR_INFO_MAX_FILE (64u << 20)

struct KOR_Block;
struct KOR_FrameRuns;

// One frame of a frame set.
struct KOR_SpriteFrame {
    SDL_Surface* image;  // the frame in display format, colour key applied or alpha kept; owned by the frame set
    int pause;           // milliseconds on screen at speed 1.0
    KOR_FrameRuns* runs = NULL;  // a keyed frame's opaque pixels as sprites draw them, or null; owned by the set
};

// A frame set: the shared, read-only part of an animated sprite, loaded from
// a sprite directory whose "info" file lists the frame images. The frame set
// owns its frame array and frame images; any number of sprites can show it.
// Loading converts frames to the display format, so the display must be open.
//
// The info file (its format in full: video_info.h):
//   FILES: 3
//   # name  pause  red green blue   (red -1: no colour key)
//   spin0.png 100 255 0 255
//   spin1.png 100 255 0 255
//   spin2.png 100 255 0 255
//
// - Lines may be of any length; image names and built paths "dir/name" (and
//   "dir/info") may have at most 254 characters; counts from 0 to 1048576;
//   the info file must be a regular file of at most 64 MiB.
//
// Alpha: a frame whose image has an alpha channel with at least one pixel
// that is not fully opaque (an RGBA PNG with transparent or half-transparent
// pixels) keeps its per-pixel alpha and is drawn blended over the target;
// the info line's colour key does not apply to it. Every other frame (no
// alpha channel, or one that is opaque everywhere) is converted without
// alpha and keyed by its info line. A set may mix both.
//
// Sprite sheets: "name@x,y,w,h" names the w by h rectangle of the image
// whose top-left corner is (x, y), in plain decimal digits, x and y 0 or
// more, w and h 1 or more, inside the image (KOR_InfoSplit in video_info.h).
// Each frame is cut from its image and then keyed, or keeps its alpha, on
// its own pixels. An image that several lines name is decoded once per init.
// A text after the last '@' that is no region ("ball@2x.png") leaves the
// whole name a file name.
//   FILES: 3
//   ball.png@0,0,12,12   100 -1 0 0
//   ball.png@12,0,12,12  100 -1 0 0
//   ball.png@24,0,12,12  100 -1 0 0
//
// Keyed and alpha frames are RLE-accelerated (SDL_RLEACCEL): lock a frame
// image (SDL_LockSurface when SDL_MUSTLOCK says so) before reading its pixels.
// Where SDL's RLE blit is slow (2- and 3-byte pixels; sdl12-compat), sprites
// draw a keyed frame onto a target of its format from a copy of its opaque
// pixels made at load (the frame's runs), pixel for pixel what the blit
// would draw; an alpha frame is drawn onto a 16- or 32-bit display from runs
// too, blended exactly (video_alpha.h: faint pixels left out at 16 bits);
// so change no frame image after the load.
class KOR_SpriteBase {
public:
    KOR_SpriteFrame* mAnim;  // the frames, mNumframes of them usable; allocated by init
    int mBuilt;              // 1 once init has read the header and allocated the frames
    int mNumframes;          // number of frames loaded and usable
    int mW;                  // width of the first frame loaded, 0 before
    int mH;                  // height of the first frame loaded, 0 before

    // An empty, unbuilt frame set; no SDL work.
    KOR_SpriteBase();

    // A set owns its frames, so it cannot be copied (two copies would free them
    // twice); moving hands the frames on and leaves the source empty and
    // unbuilt. Sprites bound to the source stay bound to it (and draw
    // nothing from it) until they are bound again with KOR_Sprite::init.
    KOR_SpriteBase(const KOR_SpriteBase&) = delete;
    KOR_SpriteBase& operator=(const KOR_SpriteBase&) = delete;
    KOR_SpriteBase(KOR_SpriteBase&& other) noexcept;
    KOR_SpriteBase& operator=(KOR_SpriteBase&& other) noexcept;

    // Loads the frame set from the directory dir (no trailing slash) and
    // logs each frame. A frame set loaded before is released first, once the
    // info file has been opened. Returns 0 when the info file was read to its
    // end or to the declared count (mNumframes is then the number of frame
    // lines found, at most the declared count), or -1 when:
    // - the info file cannot be opened ("ERROR opening file <path>" and an
    //   empty line; the frame set is left unchanged);
    // - the info file cannot be read, or the header's count is negative or
    //   too large (nothing is allocated, the set is empty and unbuilt);
    // - a frame's name or path is too long, its region is malformed or lies
    //   outside its image, its image cannot be loaded or the frame cannot
    //   be converted to the display format (mBuilt is 1 and the frames
    //   before it stay loaded and usable: mNumframes counts them). Each
    //   such failure logs one "\tframe <n>: ERROR ..." line with the path;
    // - memory runs out ("ERROR out of memory" or the step's own line; the
    //   frames loaded so far stay usable).
    int init(const char* dir);

    // Releases the frames and leaves the set empty and unbuilt; safe to call
    // again and on a new set. Sprites showing the set must not be drawn
    // afterwards until they are bound again with KOR_Sprite::init.
    void free();

private:
    void swapWith(KOR_SpriteBase& other) noexcept;  // every field, for the moves
};

// One visible instance of a frame set: a position on a target, a current
// frame and an animation stepped against the tick clock when it is drawn.
// It borrows its frame set and target (both must outlive its use) and owns
// its background buffer: a plain copy (no colour key) of the target under the
// sprite, in the target's pixel format and as large as the largest frame of
// the set, which free() releases; the destructor does not. Its size (getw,
// geth) and its collision box are frame 0's. A sprite without a usable frame
// 0 (no frame set, a set not built or without frames) draws, saves and
// restores nothing and has size 0.
class KOR_Sprite {
public:
    // At frame 0, position (0, 0), stopped, speed 0.0, unbound; no SDL work.
    KOR_Sprite();
    // Does nothing: call free() to release the background buffer.
    ~KOR_Sprite();

    // A sprite owns its background buffer, so it cannot be copied (two copies
    // would free it twice); moving hands on the buffer, the binding, the
    // position and the animation and leaves the source as a new sprite.
    KOR_Sprite(const KOR_Sprite&) = delete;
    KOR_Sprite& operator=(const KOR_Sprite&) = delete;
    KOR_Sprite(KOR_Sprite&& other) noexcept;
    KOR_Sprite& operator=(KOR_Sprite&& other) noexcept;

    // Binds the frame set and the target surface and creates the background
    // buffer (releasing one made before). Starts the animation when the set
    // has more than one frame. Returns 0; without a usable frame 0 the
    // sprite is bound but has no buffer and draws nothing; without a target
    // it has no buffer either.
    int init(KOR_SpriteBase* base, SDL_Surface* screen);

    // When the animation runs and more than the current frame's pause times
    // the speed has passed since the last frame change, steps to the next
    // frame (after the last one: frame 0) and restarts the clock; at most one
    // step per call, missed frames are not caught up. Then blits the current
    // frame with its top-left corner at the sprite's position, clipped to the
    // target. Does nothing while the current frame index is outside the
    // loaded frames. Neither saves nor restores the background.
    void draw();

    // Puts back the background that updateBG() saved, at the position it was
    // saved from, inside the target's clip rectangle as it is now: every pixel
    // any frame drawn there covered. Does nothing before the first draw or
    // before any updateBG().
    void clearBG();

    // Saves the target under the sprite's current position (the size of the
    // set's largest frame, within the target's bounds) into the background
    // buffer. Saving and restoring copy pixel values as they are, row by row,
    // under SDL_LockSurface when the target needs it.
    void updateBG();

    // The rectangle of the target that draw() and clearBG() have changed
    // since the last call (the bounding box of what they wrote, inside the
    // target's clip rectangle): writes it to rect (unless null), forgets it
    // and returns 1; returns 0 and leaves rect as it was when they changed
    // nothing. KOR_SpritePresent is built on it.
    int changed(SDL_Rect* rect);

    void setFrame(int nr);    // current frame, stored as given; an index outside the set draws nothing
    int getFrame();           // current frame index
    void setSpeed(float nr);  // pause factor: 2.0 plays half as fast, 0.0 steps on every draw
    float getSpeed();         // the pause factor
    void toggleAnim();        // running <-> stopped
    void startAnim();         // runs the animation
    void stopAnim();          // stops it at the current frame
    void rewind();            // back to frame 0, its pause starting now
    void xadd(int nr);        // moves right by nr pixels (left when negative), held at the int limits
    void yadd(int nr);        // moves down by nr pixels (up when negative), held at the int limits
    void xset(int nr);        // left edge on the target
    void yset(int nr);        // top edge on the target
    void set(int x, int y);   // both edges
    float getx();             // left edge
    float gety();             // top edge
    int getw();               // width of frame 0, or 0 without a usable frame 0
    int geth();               // height of frame 0, or 0 without a usable frame 0

    // Releases the background buffer (nothing saved is kept); safe to call
    // again. The sprite stays bound; init makes a new buffer.
    void free();

private:
    void swapWith(KOR_Sprite& other) noexcept;  // every field, for the moves
    int mFrame;                      // current frame index
    int mX;                          // left edge on the target
    int mY;                          // top edge on the target
    int mOldX;                       // where the background was last saved
    int mOldY;
    int mAnimating;                  // 1 while the animation runs
    int mDrawn;                      // 1 once the sprite has been drawn
    float mSpeed;                    // factor applied to every frame's pause
    Uint32 mLastupdate;              // tick of the last frame change, compared by unsigned difference
    KOR_SpriteBase* mSpriteBase;     // borrowed
    SDL_Surface* mBackreplacement;   // owned: background buffer, the largest frame's size, target format
    SDL_Surface* mScreen;            // borrowed target
    int mSaved;                      // 1 once updateBG has saved a background into the buffer
    int mChangedX0, mChangedY0;      // what draw and clearBG changed since changed(): from here
    int mChangedX1, mChangedY1;      // to here (exclusive); nothing when mChangedX1 <= mChangedX0

    bool frameUsable(int nr) const;  // frame nr is loaded and may be read
    void touch(const KOR_Block& b);  // adds a block written on the target to what changed
};

// Presents on screen only what the count sprites of the array changed since
// the last present (each one's changed() rectangle), with SDL_UpdateRects,
// and forgets it. For a single-buffered display (no SDL_DOUBLEBUF) on which
// only the sprites change from frame to frame: everything else drawn there
// the caller presents itself (SDL_UpdateRect), or uses SDL_Flip. With a few
// sprites on a large display this costs a fraction of SDL_Flip where a flip
// copies the whole display (sdl12-compat, a window); with hundreds of
// sprites, or where SDL_Flip costs nothing (classic SDL's dummy driver),
// SDL_Flip is as fast or faster. Allocates nothing.
//
//   for (int i = count - 1; i >= 0; i--) sprites[i].clearBG();
//   for (int i = 0; i < count; i++) { move(sprites[i]); sprites[i].updateBG(); sprites[i].draw(); }
//   KOR_SpritePresent(screen, sprites, count);   // instead of SDL_Flip(screen)
void KOR_SpritePresent(SDL_Surface* screen, KOR_Sprite* sprites, int count);

// Returns 1 when the middle 80 % boxes of the two sprites overlap or touch,
// 0 otherwise. Each box is the size of the sprite's frame 0 (whatever frame
// it shows) at its position, with 10 % cut off each side, computed in double
// precision. A sprite without a usable frame 0 collides with nothing (0).
// Changes neither sprite.
short Sprite_Collide(KOR_Sprite& object1, KOR_Sprite& object2);

#endif
