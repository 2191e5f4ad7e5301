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

#include "engine/engine_record.h"  // KOR_OwningRecord

#include "video_frames.h"
#include "video_rect.h"

struct KOR_Block;

// KOR_Sprite's fields, all of them (its moves take them whole); private,
// read through the sprite's calls.
class KOR_SpriteFields : public KOR_OwningRecord {
private:
    friend class KOR_Sprite;
    int mFrame = 0;                      // current frame index
    int mX = 0;                          // left edge on the target
    int mY = 0;                          // top edge on the target
    int mOldX = 0;                       // where the background was last saved
    int mOldY = 0;
    int mAnimating = 0;                  // 1 while the animation runs
    int mDrawn = 0;                      // 1 once the sprite has been drawn
    float mSpeed = 0.0f;                 // factor applied to every frame's pause
    Uint32 mLastupdate = 0;              // tick of the last frame change, compared by unsigned difference
    KOR_SpriteBase* mSpriteBase = NULL;  // borrowed
    SDL_Surface* mBackreplacement = NULL;  // owned: background buffer, the largest frame's size, target format
    SDL_Surface* mScreen = NULL;         // borrowed target
    int mSaved = 0;                      // 1 once updateBG has saved a background into the buffer
    int mChangedX0 = 0, mChangedY0 = 0;  // what draw and clearBG changed since changed(): from here
    int mChangedX1 = 0, mChangedY1 = 0;  // to here (exclusive); nothing when mChangedX1 <= mChangedX0
    int mScheduled = 0;                  // 1: deadlines follow the schedule (setScheduled); 2: from the next draw
    double mDueFrac = 0.0;               // scheduled: the last deadline is mLastupdate plus this (0 to 1 ms)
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
class KOR_Sprite : public KOR_SpriteFields {
public:
    // Does nothing: call free() to release the background buffer.
    ~KOR_Sprite();

    // A new sprite: at frame 0, position (0, 0), stopped, speed 0.0,
    // unbound; no SDL work. A sprite owns its background buffer, so it
    // cannot be copied (two copies would free it twice); moving hands on the
    // buffer, the binding, the position and the animation and leaves the
    // source as a new sprite.
    KOR_OWNING_RECORD(KOR_Sprite);

    // Binds the frame set and the target surface and creates the background
    // buffer (releasing one made before). Starts the animation when the set
    // has more than one frame. Returns 0; without a usable frame 0 the
    // sprite is bound but has no buffer and draws nothing; without a target
    // it has no buffer either.
    int init(KOR_SpriteBase* base, SDL_Surface* screen);

    // The same in one statement for a game: binds base and screen as
    // init(base, screen) does, puts the sprite at (x, y) and plays it at the
    // set's own pauses (speed 1.0). Returns 0.
    //   ball.init(&balls, screen, 100, 50);
    int init(KOR_SpriteBase* base, SDL_Surface* screen, int x, int y);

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
    void set(const KOR_Rect& r);  // both edges from r's top-left corner (r's size is not used)
    float getx();             // left edge
    float gety();             // top edge
    int xget();               // left edge, as xset takes it
    int yget();               // top edge, as yset takes it
    void show(int nr);        // shows frame nr still: setFrame(nr) and stopAnim()

    // Opt-in animation that keeps its schedule (on 1, off 0; off is the
    // default stepping above). Frame k's deadline is the last deadline
    // plus its pause times the speed, not the draw that noticed the last
    // one, so a 120 ms pause averages 120 ms at any frame rate: a draw at or
    // after the deadline steps, and steps on over every deadline that has
    // passed (several frames a draw when the pauses are shorter than the
    // draws lie apart). A draw more than a whole loop late (a stall), and a
    // frame whose scaled pause is 0 or less, step one frame and start the
    // schedule afresh at that draw. Switching it on starts the schedule at
    // the next draw (the current frame from then on), rewind() at once; the
    // clock read is KOR_Ticks().
    void setScheduled(int on);
    int getw();               // width of frame 0, or 0 without a usable frame 0
    int geth();               // height of frame 0, or 0 without a usable frame 0

    // The sprite's box: its position and frame 0's size (the size getw and
    // geth give), empty without a usable frame 0. For collisions and for
    // keeping a sprite on screen (video_rect.h):
    //   player.set(player.rect().clamp(KOR_Rect(screen)));
    KOR_Rect rect() const;

    // Releases the background buffer (nothing saved is kept); safe to call
    // again. The sprite stays bound; init makes a new buffer.
    void free();

private:
    bool frameUsable(int nr) const;  // frame nr is loaded and may be read
    void touch(const KOR_Block& b);  // adds a block written on the target to what changed
    void stepScheduled(Uint32 now);  // the scheduled animation's steps for a draw at now
};

// Presents on screen only what the count sprites of the array changed since
// the last present (each one's changed() rectangle), with KOR_PresentRects
// (SDL_UpdateRects; on a logical display only those rectangles are scaled
// and shown, engine/engine_display.h), and forgets it. For a single-buffered
// display (no SDL_DOUBLEBUF), or the logical display, on which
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

// Returns 1 when the two sprites' boxes (rect()), each with inset pixels
// cut off every side (a negative inset adds them), share at least one
// pixel, 0 otherwise: touching boxes do not collide, and a sprite without a
// usable frame 0 collides with nothing. Changes neither sprite.
//   if (Sprite_Collide(player, apple, 4)) ...   // 4 pixels inside the edges
short Sprite_Collide(KOR_Sprite& object1, KOR_Sprite& object2, int inset);

#endif
