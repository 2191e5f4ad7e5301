#ifndef KOR_ENGINE_LOOP_H
#define KOR_ENGINE_LOOP_H

// The frame loop of a game: each frame() reads the input, presents what the
// game drew in the frame before, waits for the clock and counts the frame,
// and it ends the game on the window's close and on the quit button. It
// reads the program's arguments and so gives every game, with no code of
// its own, a headless harness:
//   --frames N                stop after N frames
//   --screenshot FILE.png     save the last frame drawn when the loop ends
//   --screenshot-every K DIR  save frames 0, K, 2K ... as DIR/frame000000.png ...
//   --fps N                   pace at N frames a second (0: unpaced, for benchmarks)
//   --record FILE             write every frame's buttons and time to FILE (engine_replay.h;
//                             the first KOR_REPLAY_MAX_FRAMES frames, a Warning past them)
//   --replay FILE             play FILE's frames back instead of the input
//   --scale N                 show the display N times larger in its window (1 to 16;
//                             sets engine.video_scale when the loop is made before
//                             the display opens: video/video_display.h)
//   --NAME                    any other flag: the game's own, read with flag()
// A replayed run sees the buttons and reads the clock (KOR_Ticks(), which
// sprites animate by) exactly as the recorded run did, so it draws the same
// frames bit for bit, every time, as long as the game takes its time from
// KOR_Ticks() (or ticks()) and its chances from a seeded generator (rand()
// without srand, or srand with a fixed seed). A replay ends after its last
// frame, like --frames. A game's own test: record a run once, keep the
// record and the screenshot, and compare the replay's screenshot with it.
//
//   KOR_Engine engine;
//   KOR_Loop game(argc, argv, engine);         // 60 frames a second
//   SDL_Surface* screen = engine.open(320, 240, 16);
//   while (game.frame()) {
//       if (game.input.held(GP2X_BUTTON_LEFT)) x -= 2;
//       ...                                    // draw onto screen
//   }
//   return game.end();                         // the status for main
//
// The loop presents with KOR_Present (SDL_Flip without a logical display),
// or, after presentSprites(), only what
// the given sprites changed (KOR_SpritePresent) unless presentWhole() was
// called for the frame.
//
// On sdl12-compat (SDL 1.2 over SDL2), where a whole present converts and
// copies the frame twice, a loop that runs faster than the display can show
// (unpaced, or paced above KOR_PRESENT_HZ_DEFAULT frames a second) presents
// whole frames at most that often: a frame that comes sooner after the last
// present is drawn but not presented; the next present shows the newest
// frame, and the loop's last frame is always presented. This is what
// sdl12-compat itself does with a game's partial updates. The player's
// environment variable KOR_PRESENT_HZ sets the rate (1 to 1000; 0 presents
// every frame); classic SDL 1.2 presents every frame.

#include <string>
#include <vector>

#include <SDL.h>

#include "engine_base.h"
#include "engine_clock.h"
#include "engine_input.h"
#include "engine_replay.h"
#include "machine_gp2x.h"

class KOR_Sprite;

// The most whole presents a second of a loop running faster on sdl12-compat
// (KOR_PRESENT_HZ in the environment sets another): a display's refresh.
#define KOR_PRESENT_HZ_DEFAULT 60

class KOR_Loop {
public:
    KOR_Input input;   // the frame's buttons (a replay's, when replaying)
    KOR_Clock clock;   // paces the loop; --fps sets its rate
    int quit_button;   // pressing it ends the loop: GP2X_BUTTON_SELECT (Escape on the PC); KOR_INPUT_NONE: none

    // Nothing read, no frame begun. No SDL work.
    KOR_Loop();

    // The same, keeping the arguments, the engine and the rate for the
    // first frame(), which runs init(argc, argv, engine, the display the
    // engine opened, fps) then: so a game can make its loop before it opens
    // the display. argv and engine must outlive the loop's first frame.
    // No SDL work.
    KOR_Loop(int argc, char** argv, KOR_Engine& engine, int fps = 60);

    // Lets KOR_Ticks() follow the clock again if the loop still holds it (a
    // game that left the loop without end()); writes nothing, no SDL work.
    ~KOR_Loop();

    // Reads the harness arguments of argv (argv[0] is the program), takes
    // the engine's input (KOR_Input::init) and the display it opened, and
    // sets the clock to fps frames a second (--fps, or when replaying the
    // recording's rate, overrides it). Returns 0, or 1 when an argument is
    // malformed or unknown, a number out of range, or the replay file
    // refused: an ERROR line says which (and a usage line follows for an
    // argument); frame() then returns false at once and end() returns 2.
    // Without a display (screen null) frame() returns false at once with an
    // ERROR line and end() returns 1. A replay brings the game's own flags
    // of its recording (flag()), besides those given.
    int init(int argc, char** argv, KOR_Engine& engine, SDL_Surface* screen, int fps = 60);

    // Ends the frame the game drew (its screenshot for --screenshot-every;
    // presents it; waits for the clock) and begins the next: reads the input
    // (or the replay's next frame) and holds KOR_Ticks() at the frame's
    // time. Returns true for a frame to draw, false when the loop ends: the
    // window was closed, the quit button pressed, --frames N frames drawn
    // or the replay's frames played, or init failed. At the end the last
    // frame drawn is saved for --screenshot and KOR_Ticks() follows the
    // clock again. The first call begins frame 0.
    bool frame();

    // The number of the frame being drawn, from 0.
    long frameNumber() const;

    // The frame's time: what KOR_Ticks() gives during it.
    Uint32 ticks() const;

    // Whether the game's own flag "--NAME" was given (name with its dashes).
    bool flag(const char* name) const;

    // From now on each frame presents only what these count sprites changed
    // (KOR_SpritePresent: a single-buffered display on which only sprites
    // change); null or 0 sprites present the whole display again.
    void presentSprites(KOR_Sprite* sprites, int count);

    // The frame being drawn changed more than the sprites: present it whole.
    void presentWhole();

    // Ends the loop (when frame() has not), writes the record for --record
    // and calls the engine's finalize() (on the GP2X: back to its menu).
    // Returns what main should return: 0, 1 when a screenshot or the record
    // could not be written, 2 when init failed. Call it once.
    int end();

private:
    int mArgc;             // kept by the constructor for the first frame()
    char** mArgv;
    int mFps;
    bool mPending;         // init is still to run at the first frame()
    KOR_Engine* mEngine;
    SDL_Surface* mScreen;
    int mStatus;           // 0, 1 (a file not written), 2 (init failed)
    bool mStarted;         // frame 0 has begun
    bool mDone;            // the loop has ended
    long mFrame;           // the frame being drawn
    Uint32 mTicks;         // its time
    long mMaxFrames;       // --frames, or -1
    std::string mShot;     // --screenshot
    long mEvery;           // --screenshot-every K, or 0
    std::string mEveryDir; // and its directory
    std::string mRecordPath, mReplayPath;
    bool mReplaying;
    KOR_Replay mRecord;    // what is recorded, or what is replayed
    std::vector<std::string> mFlags;
    KOR_Sprite* mSprites;
    int mSpriteCount;
    bool mWhole;           // the frame is presented whole whatever the sprites
    int mPresentHz;        // the most whole presents a second when frames come faster; 0: every frame
    Uint32 mPresentedAt;   // when the last whole present was made
    bool mHeld;            // a frame drawn since then is not presented yet

    bool begin();          // reads the next frame's input; false when it ends the loop
    void show(bool last);  // presents the frame drawn, or holds it back (mPresentHz)
    void finish(bool drawn);  // the end: the screenshot (when a frame was drawn), the clock let go
};

#endif
