#ifndef KOR_GAME_LOOP_H
#define KOR_GAME_LOOP_H

// The frame loop of a game: each frame() reads the input, presents what the
// game drew in the frame before, waits for the clock and counts the frame,
// and it ends the game on the window's close and on the quit button. It
// reads the program's arguments when it is made, before the game opens its
// display, and so gives every game, with no code of its own, a headless
// harness:
//   --frames N                stop after N frames
//   --screenshot FILE.png     save the last frame drawn when the loop ends
//   --screenshot-every K DIR  save frames 0, K, 2K ... as DIR/frame000000.png ...
//   --fps N                   pace at N frames a second (0: unpaced, for benchmarks)
//   --record FILE             write every frame's buttons and time to FILE (game_replay.h;
//                             the first KOR_REPLAY_MAX_FRAMES frames, a Warning past them)
//   --replay FILE             play FILE's frames back instead of the input
//   --scale N                 show the display N times larger in its window (1 to 16;
//                             sets engine.video_scale when the loop is made before
//                             the display opens: engine/engine_display.h)
//   --seed N                  seed random() with N (0 to 18446744073709551615) instead of the clock
//   --verbose                 the toolkit's whole log (a loop made with the arguments logs
//                             only ERROR and Warning lines otherwise)
//   --NAME, --NAME VALUE      the game's own flags and options, read with flag() and
//                             option() (also written --NAME=VALUE)
// A replayed run sees the buttons and reads the clock (KOR_Ticks(), which
// sprites animate by) exactly as the recorded run did, and its random()
// starts from the recorded seed, so it draws the same frames bit for bit,
// every time, as long as the game takes its time from KOR_Ticks() (or
// ticks()) and its chances from random() (or another seeded KOR_Random,
// engine/engine_random.h). The game's flags and options come back from the
// record too, before the game reads them. A replay ends after its last
// frame, like --frames. A game's own test: record a run once, keep the
// record and the screenshot, and compare the replay's screenshot with it.
//
//   KOR_Engine engine;
//   KOR_Loop game(argc, argv, engine);         // 60 frames a second
//   bool hard = game.flag("--hard");           // answered at once, from the record when replaying
//   int depth = game.option("--depth", 16, 16, 32);
//   SDL_Surface* screen = engine.open(320, 240, depth);
//   KOR_Random& random = game.random();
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
// copies the frame twice, an unpaced loop (--fps 0, a clock rate of 0),
// which runs faster than any display shows, presents whole frames at most
// KOR_PRESENT_HZ_DEFAULT times a second: a frame that comes sooner after
// the last present is drawn but not presented; the next present shows the
// newest frame, and the loop's last frame is always presented. A loop paced
// at any rate presents every frame (a 120 or 144 Hz display shows them).
// The player's environment variable KOR_PRESENT_HZ overrides this for every
// loop: 1 to 1000 holds whole presents to that many a second in any loop
// that runs faster, 0 presents every frame (a value outside that range is
// ignored with a Warning line). Classic SDL 1.2 presents every frame.

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <SDL.h>

#include "engine/engine_base.h"
#include "engine/engine_clock.h"
#include "engine/engine_input.h"
#include "engine/engine_random.h"
#include "game_replay.h"
#include "engine/machine_gp2x.h"

class KOR_Sprite;

// The most whole presents a second of an unpaced loop on sdl12-compat
// (KOR_PRESENT_HZ in the environment sets another): a display's refresh.
#define KOR_PRESENT_HZ_DEFAULT 60

class KOR_Loop {
public:
    KOR_Input input;   // the frame's buttons (a replay's, when replaying)
    KOR_Clock clock;   // paces the loop; --fps sets its rate
    int quit_button;   // pressing it ends the loop: GP2X_BUTTON_SELECT (Escape on the PC); KOR_INPUT_NONE: none

    // Nothing read, no frame begun; random() seeded with 0 until init().
    // No SDL work.
    KOR_Loop();

    // The loop of a game, made before the game opens its display: reads the
    // arguments at once (as init() does: a malformed one or a refused
    // replay file logs its ERROR line now, and the loop then draws no
    // frame), loads the record of --replay, seeds random() and sets
    // engine.video_scale for --scale, so that flag(), option() and random()
    // answer from here on. From the first frame on, the toolkit's log is
    // quietened from its default, every line, to ERROR and Warning lines
    // only (KOR_LOG_ERRORS) unless --verbose is given: what the engine and
    // the game's loads print before it is kept, a line a frame is not. A
    // game that sets a level with KOR_SetLog after making the loop keeps
    // it, and so does a level set lower before. The first frame() runs the rest of init(argc,
    // argv, engine, the display the engine opened, fps). argv and engine
    // must outlive the loop's first frame. No SDL work.
    KOR_Loop(int argc, char** argv, KOR_Engine& engine, int fps = 60);

    // Lets KOR_Ticks() follow the clock again if the loop still holds it (a
    // game that left the loop without end()); writes nothing, no SDL work.
    ~KOR_Loop();

    // Reads the harness arguments of argv (argv[0] is the program), unless
    // the constructor above has read them, takes the engine's input
    // (KOR_Input::init) and the display it opened, and sets the clock to
    // fps frames a second (--fps, or when replaying the recording's rate,
    // overrides it). Returns 0, or 1 when an argument is malformed or
    // unknown, a number out of range, or the replay file refused: an ERROR
    // line says which (and a usage line follows for an argument); frame()
    // then returns false at once and end() returns 2. Without a display
    // (screen null) frame() returns false at once with an ERROR line and
    // end() returns 1. A replayed record made on a display of another size
    // or depth gives a Warning: its frames may come out otherwise. Leaves
    // the log level as it is (but for --verbose).
    int init(int argc, char** argv, KOR_Engine& engine, SDL_Surface* screen, int fps = 60);

    // Ends the frame the game drew (its screenshot for --screenshot-every;
    // presents it; waits for the clock) and begins the next: reads the input
    // (or the replay's next frame) and holds KOR_Ticks() at the frame's
    // time. Returns true for a frame to draw, false when the loop ends: the
    // window was closed, the quit button pressed, --frames N frames drawn
    // or the replay's frames played, or init failed. At the end the last
    // frame drawn is saved for --screenshot (when no frame was drawn, an
    // ERROR line says so and end() returns 1) and KOR_Ticks() follows the
    // clock again. The first call begins frame 0. When frame 0 ends, each
    // of the game's flags and options on the command line that the game has
    // not asked for gets a Warning (one line naming them and the ones the
    // game knows); a value given to a flag the game reads as a flag ends
    // the loop there, as a malformed argument does.
    bool frame();

    // The number of the frame being drawn, from 0. After the loop, the last
    // frame drawn, however the loop ended (0 when none was drawn).
    long frameNumber() const;

    // How many frames have been drawn: during a frame the ones before it,
    // after the loop all of them.
    long framesDrawn() const;

    // The frame's time: what KOR_Ticks() gives during it.
    Uint32 ticks() const;

    // Whether the game's own flag "--NAME" (name with its dashes) is on:
    // given on the command line, or, when replaying, on in the record (a
    // record of the first version: on in the record or given). Answers from
    // the loop's construction on; every flag asked and found on goes into
    // the record of --record.
    bool flag(const char* name) const;

    // The game's own option "--NAME": the value given as "--NAME VALUE" or
    // "--NAME=VALUE" (when replaying, the record's), or def when it is not
    // given. An int option must be a whole number from lo to hi; a value
    // that is not, or a "--NAME" given without a value, logs an ERROR line
    // with what was asked (and a usage line) and gives def, and the loop
    // ends as for a malformed argument (before frame 0 when asked before
    // it, else at the next frame(); end() returns 2). A text option is any
    // text without control characters. Answers from the loop's
    // construction on; every option asked goes into the record of --record
    // with the value the game got.
    //   SDL_Surface* screen = engine.open(800, 600, game.option("--depth", 32, 16, 32));
    int option(const char* name, int def, int lo, int hi);
    int option(const char* name, int def);                            // any int
    std::string option(const char* name, const std::string& def);     // text

    // The game's generator of chances, the same on every build: seeded by
    // --seed N, by the record being replayed, or else from the clock, when
    // the arguments are read; the seed goes into the record of --record.
    KOR_Random& random();

    // From now on each frame presents only what these count sprites changed
    // (KOR_SpritePresent: a single-buffered display on which only sprites
    // change); null or 0 sprites present the whole display again.
    void presentSprites(KOR_Sprite* sprites, int count);

    // The frame being drawn changed more than the sprites: present it whole.
    void presentWhole();

    // Ends the loop (when frame() has not), writes the record for --record
    // (also of a run of no frame) and calls the engine's finalize() (on the
    // GP2X: back to its menu). Returns what main should return: 0, 1 when a
    // screenshot or the record could not be written (or no frame was drawn
    // for --screenshot), 2 when init failed or an option was malformed.
    // Call it once.
    int end();

private:
    // One of the game's own arguments on the command line.
    struct GameArg {
        std::string name;   // "--NAME"
        std::string value;  // after it, when it has one
        bool has_value;
    };

    int mArgc;             // kept by the constructor for the first frame()
    char** mArgv;
    int mFps;
    bool mPending;         // init is still to run at the first frame()
    bool mParsed;          // the arguments have been read
    KOR_Engine* mEngine;
    SDL_Surface* mScreen;
    int mStatus;           // 0, 1 (a file not written), 2 (init failed, an option malformed)
    bool mStarted;         // frame 0 has begun
    bool mDone;            // the loop has ended
    bool mChecked;         // the game's arguments have been checked against what it asked
    bool mRan;             // init succeeded: the loop ran (a record is written for --record)
    long mFrame;           // the frame being drawn
    long mDrawn;           // the frames drawn
    Uint32 mTicks;         // its time
    long mMaxFrames;       // --frames, or -1
    std::string mShot;     // --screenshot
    long mEvery;           // --screenshot-every K, or 0
    std::string mEveryDir; // and its directory
    std::string mRecordPath, mReplayPath;
    bool mReplaying;
    bool mSeedGiven;       // --seed
    Uint64 mSeed;
    KOR_Replay mRecord;    // what is recorded, or what is replayed
    KOR_Random mRandom;
    std::vector<GameArg> mArgs;                               // the game's own arguments, in order
    std::unordered_map<std::string, size_t> mArgAt;           // name: its last place in mArgs
    std::unordered_set<std::string> mRecordFlags;             // a replayed record's flags
    std::unordered_map<std::string, std::string> mRecordOptions;  // and its options
    bool mRecordDecides;   // a replayed record of the second version: flags and options from it alone
    mutable std::set<std::string> mAskedFlags;                // every flag name asked for
    mutable std::vector<std::string> mFlagsOn;                // those found on, in the order asked
    std::map<std::string, std::string> mAskedOptions;         // every option asked for: the value given
    std::vector<std::string> mOptionOrder;                    // in the order asked
    KOR_Sprite* mSprites;
    int mSpriteCount;
    bool mWhole;           // the frame is presented whole whatever the sprites
    bool mQuiet;           // the log is quietened at the first frame (no --verbose)
    unsigned long mLogChanges;  // KOR_LogChanges() when the loop was made
    int mPresentHz;        // the most whole presents a second when frames come faster; 0: every frame
    Uint32 mPresentedAt;   // when the last whole present was made
    bool mHeld;            // a frame drawn since then is not presented yet

    const char* readArguments(int argc, char** argv, KOR_Engine* engine, std::string& arg, long& rate);
    bool parse(int argc, char** argv, KOR_Engine* engine);  // reads the arguments; false: logged, the loop failed
    bool begin();          // reads the next frame's input; false when it ends the loop
    void show(bool last);  // presents the frame drawn, or holds it back (mPresentHz)
    void finish(bool drawn);  // the end: the screenshot (when a frame was drawn), the clock let go
    void checkArguments(); // the game's arguments against what it asked for (at the end of frame 0)
    const GameArg* given(const std::string& name) const;  // the game's argument of that name, or null
    bool optionText(const char* name, std::string& text, bool& found);  // an option's text; false: malformed
    void optionFailed(const char* name, const std::string& text, const char* why);
};

#endif
