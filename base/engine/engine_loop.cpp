#include "engine_loop.h"

#include <cerrno>
#include <cstdlib>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine_log.h"
#include "video/video_display.h"
#include "video/video_png.h"
#include "video/video_sprites.h"

// Shows the frame just drawn: the whole display (KOR_Present: a flip, or the
// logical display scaled onto the real one), or only what the sprites
// changed (KOR_SpritePresent). The loop's one way to the screen.
static void present(SDL_Surface* screen, KOR_Sprite* sprites, int count, bool whole)
{
    if (screen == NULL) return;
    if (sprites != NULL && count > 0 && !whole) {
        KOR_SpritePresent(screen, sprites, count);
        return;
    }
    KOR_Present(screen);
    // What the sprites changed is on screen with the rest.
    for (int i = 0; sprites != NULL && i < count; i++) sprites[i].changed(NULL);
}

static const char* const kUsage =
    "usage: %s [--frames N] [--screenshot FILE.png] [--screenshot-every K DIR] [--fps N] [--record FILE] "
    "[--replay FILE] [--scale N] [--FLAG ...]\n";

// A whole argument as a number from lo to hi.
// The largest window factor --scale takes.
static const long kMaxScale = 16;

static bool read_number(const char* text, long lo, long hi, long& out)
{
    std::string_view s = text != NULL ? text : "";
    auto r = std::from_chars(s.data(), s.data() + s.size(), out, 10);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && out >= lo && out <= hi;
}

KOR_Loop::KOR_Loop()
    : quit_button(GP2X_BUTTON_SELECT), mArgc(0), mArgv(NULL), mFps(60), mPending(false), mEngine(NULL), mScreen(NULL), mStatus(0), mStarted(false), mDone(false),
      mFrame(0), mTicks(0), mMaxFrames(-1), mEvery(0), mReplaying(false), mSprites(NULL), mSpriteCount(0),
      mWhole(false), mPresentHz(0), mPresentedAt(0), mHeld(false)
{
}

KOR_Loop::KOR_Loop(int argc, char** argv, KOR_Engine& engine, int fps) : KOR_Loop()
{
    mArgc = argc;
    mArgv = argv;
    mFps = fps;
    mEngine = &engine;
    mPending = true;
    // The window's scale must be set before the game opens the display.
    for (int i = 1; argv != NULL && i + 1 < argc; i++) {
        long n = 0;
        if (argv[i] != NULL && strcmp(argv[i], "--scale") == 0 && read_number(argv[i + 1], 1, kMaxScale, n)) {
            engine.video_scale = (int)n;
        }
    }
}

KOR_Loop::~KOR_Loop()
{
    if (mStarted && !mDone) KOR_HoldTicks(0, 0);
}

int KOR_Loop::init(int argc, char** argv, KOR_Engine& engine, SDL_Surface* screen, int fps)
{
    mPending = false;
    mEngine = &engine;
    mScreen = screen;
    input.init(engine);
    const char* program = argc > 0 && argv != NULL && argv[0] != NULL ? argv[0] : "game";
    long rate = -1;
    const char* bad = NULL;  // what is wrong with the arguments
    std::string arg;
    for (int i = 1; i < argc && bad == NULL; i++) {
        arg = argv[i] != NULL ? argv[i] : "";
        const char* value = i + 1 < argc ? argv[i + 1] : NULL;
        long n = 0;
        if (arg == "--frames") {
            if (!read_number(value, 0, 2147483647L, n)) bad = "--frames takes a number of frames, 0 or more";
            mMaxFrames = n;
            i++;
        } else if (arg == "--screenshot") {
            if (value == NULL || *value == '\0') bad = "--screenshot takes a file name";
            else mShot = value;
            i++;
        } else if (arg == "--screenshot-every") {
            const char* dir = i + 2 < argc ? argv[i + 2] : NULL;
            if (!read_number(value, 1, 2147483647L, n) || dir == NULL || *dir == '\0') {
                bad = "--screenshot-every takes a number of frames, 1 or more, and a directory";
            }
            mEvery = n;
            if (dir != NULL) mEveryDir = dir;
            i += 2;
        } else if (arg == "--fps") {
            if (!read_number(value, 0, 1000, n)) bad = "--fps takes a rate from 0 (unpaced) to 1000";
            rate = n;
            i++;
        } else if (arg == "--scale") {
            if (!read_number(value, 1, kMaxScale, n)) bad = "--scale takes a window factor from 1 to 16";
            i++;
        } else if (arg == "--record" || arg == "--replay") {
            if (value == NULL || *value == '\0') bad = arg == "--record" ? "--record takes a file name" : "--replay takes a file name";
            else (arg == "--record" ? mRecordPath : mReplayPath) = value;
            i++;
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            for (unsigned char c : arg) {
                if (c <= ' ' || c == 0x7F) bad = "a flag holds no white space or control character";
            }
            mFlags.push_back(arg);
        } else {
            bad = "unknown argument";
        }
    }
    if (bad == NULL && !mRecordPath.empty() && !mReplayPath.empty()) bad = "--record and --replay do not go together";
    if (bad != NULL) {
        KOR_LogError("*KOR_Loop.init: ERROR argument '%s': %s\n", arg.c_str(), bad);
        KOR_LogError(kUsage, program);
        mStatus = 2;
        mDone = true;
        return 1;
    }
    if (!mReplayPath.empty()) {
        if (mRecord.load(mReplayPath.c_str()) != 0) {
            mStatus = 2;
            mDone = true;
            return 1;
        }
        mReplaying = true;
        if (rate < 0) rate = mRecord.fps;
        for (const std::string& f : mRecord.flags) {
            if (!flag(f.c_str())) mFlags.push_back(f);
        }
    }
    if (clock.setFPS(rate >= 0 ? (int)rate : fps) != 0) clock.setFPS(60);
    // Whole presents held to the display's rate where they cost most.
    mPresentHz = 0;
    if (SDL_Linked_Version()->patch >= 50) {
        mPresentHz = KOR_PRESENT_HZ_DEFAULT;
        const char* hz = getenv("KOR_PRESENT_HZ");
        long n = 0;
        if (hz != NULL && read_number(hz, 0, 1000, n)) {
            mPresentHz = (int)n;
        } else if (hz != NULL) {
            KOR_LogError("*KOR_Loop.init: Warning: KOR_PRESENT_HZ '%s' is not a rate from 0 to 1000; using %i\n", hz,
                         KOR_PRESENT_HZ_DEFAULT);
        }
        // A loop paced at the display's rate or slower presents every frame.
        if (clock.getFPS() > 0 && clock.getFPS() <= mPresentHz) mPresentHz = 0;
    }
    mRecord.fps = clock.getFPS();
    mRecord.flags = mFlags;
    if (screen == NULL) {
        KOR_LogError("*KOR_Loop.init: ERROR no display is open: the loop draws no frame\n");
        mStatus = 1;
        mDone = true;
        return 1;
    }
    return 0;
}

// Saves the display to path; a failure makes the status 1.
static void save_shot(SDL_Surface* screen, const std::string& path, int& status)
{
    if (KOR_SavePNG(screen, path) != 0 && status == 0) status = 1;
}

bool KOR_Loop::begin()
{
    if (mReplaying) {
        if ((size_t)mFrame >= mRecord.frames.size()) return false;
        // The window's close still ends a replay; every other event is the record's.
        SDL_Event e;
        bool closed = false;
        while (SDL_PollEvent(&e)) closed = closed || e.type == SDL_QUIT;
        if (closed) return false;
        const KOR_ReplayFrame& f = mRecord.frames[(size_t)mFrame];
        input.setState(f.input);
        mTicks = f.ms;
    } else {
        input.poll();
        mTicks = SDL_GetTicks();
        if (!mRecordPath.empty() && mRecord.frames.size() < (size_t)KOR_REPLAY_MAX_FRAMES) {
            mRecord.frames.push_back({mTicks, input.state()});
            if (mRecord.frames.size() == (size_t)KOR_REPLAY_MAX_FRAMES) {
                KOR_LogError("*KOR_Loop.frame: Warning: the record holds its most frames (%i); the frames after "
                             "this one are not recorded\n", KOR_REPLAY_MAX_FRAMES);
            }
        }
    }
    KOR_HoldTicks(1, mTicks);
    mWhole = false;
    if (input.quit()) return false;
    if (quit_button != KOR_INPUT_NONE && input.pressed(quit_button)) return false;
    return true;
}

void KOR_Loop::show(bool last)
{
    const bool whole = mSprites == NULL || mSpriteCount == 0 || mWhole;
    if (whole && mPresentHz > 0 && !last) {
        // Sooner than 1/mPresentHz s after the last whole present: held back.
        Uint32 now = SDL_GetTicks();
        if (mPresentedAt != 0 && (Uint64)(Uint32)(now - mPresentedAt) * (Uint64)mPresentHz < 1000) {
            mHeld = true;
            return;
        }
        mPresentedAt = now != 0 ? now : 1;
    }
    mHeld = false;
    present(mScreen, mSprites, mSpriteCount, mWhole);
}

void KOR_Loop::finish(bool drawn)
{
    mDone = true;
    // The last frame drawn reaches the screen.
    if (mHeld) show(true);
    if (!mShot.empty() && drawn) save_shot(mScreen, mShot, mStatus);
    KOR_HoldTicks(0, 0);
}

bool KOR_Loop::frame()
{
    if (mPending) init(mArgc, mArgv, *mEngine, SDL_GetVideoSurface(), mFps);
    if (mDone) return false;
    if (mStarted) {
        // The frame the game has drawn.
        if (mEvery > 0 && mFrame % mEvery == 0) {
            char name[32];
            snprintf(name, sizeof name, "/frame%06ld.png", mFrame);
            save_shot(mScreen, mEveryDir + name, mStatus);
        }
        if ((mMaxFrames >= 0 && mFrame + 1 >= mMaxFrames) ||
            (mReplaying && (size_t)mFrame + 1 >= mRecord.frames.size())) {
            mHeld = false;  // the last frame, presented below, replaces a frame held back
            finish(true);
            show(true);
            return false;
        }
        show(false);
        clock.tick();
        mFrame++;
    } else {
        if (mMaxFrames == 0 || (mReplaying && mRecord.frames.empty())) {
            finish(false);
            return false;
        }
        mStarted = true;
        clock.tick();
        mFrame = 0;
    }
    if (!begin()) {
        // The frame begun is not drawn: the last one drawn is the frame before.
        finish(mFrame > 0);
        return false;
    }
    return true;
}

long KOR_Loop::frameNumber() const
{
    return mFrame;
}

Uint32 KOR_Loop::ticks() const
{
    return mTicks;
}

bool KOR_Loop::flag(const char* name) const
{
    for (const std::string& f : mFlags) {
        if (name != NULL && f == name) return true;
    }
    return false;
}

void KOR_Loop::presentSprites(KOR_Sprite* sprites, int count)
{
    mSprites = count > 0 ? sprites : NULL;
    mSpriteCount = sprites != NULL && count > 0 ? count : 0;
}

void KOR_Loop::presentWhole()
{
    mWhole = true;
}

int KOR_Loop::end()
{
    mPending = false;
    if (!mDone) finish(mStarted);
    if (!mRecordPath.empty() && mStarted) {
        if (mRecord.save(mRecordPath.c_str()) != 0 && mStatus == 0) mStatus = 1;
        mRecordPath.clear();
    }
    if (mEngine != NULL) mEngine->finalize();
    return mStatus;
}
