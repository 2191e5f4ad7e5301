#include "game_loop.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "engine/engine_log.h"
#include "internal/engine_log.h"
#include "engine/engine_display.h"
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
    "[--replay FILE] [--scale N] [--seed N] [--verbose] [--FLAG ...] [--OPTION VALUE ...]\n";

// The loop's own options, which are never the game's.
static const char* const kLoopOptions[] = {"--frames", "--screenshot", "--screenshot-every", "--fps", "--record",
                                           "--replay", "--scale", "--seed", "--verbose"};

// The largest window factor --scale takes.
static const long kMaxScale = 16;

// The most unknown arguments the Warning names; more are counted.
static const size_t kMaxNamed = 16;

// A whole argument as a number from lo to hi.
template <typename T>
static bool read_number(const char* text, T lo, T hi, T& out)
{
    std::string_view s = text != NULL ? text : "";
    auto r = std::from_chars(s.data(), s.data() + s.size(), out, 10);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && out >= lo && out <= hi;
}

static bool loop_option(std::string_view name)
{
    for (const char* o : kLoopOptions) {
        if (name == o) return true;
    }
    return false;
}

// Whether text holds no white space or control character (a flag's name).
static bool printable(std::string_view text)
{
    for (unsigned char c : text) {
        if (c <= ' ' || c == 0x7F) return false;
    }
    return true;
}

// Whether text holds no control character (an option's value).
static bool value_text(std::string_view text)
{
    for (unsigned char c : text) {
        if (c < ' ' || c == 0x7F) return false;
    }
    return true;
}

// A seed nobody chose: the clock's nanoseconds, the time of day and the
// process, mixed (splitmix64's finaliser) so that runs a moment apart differ.
static Uint64 fresh_seed()
{
    Uint64 z = (Uint64)std::chrono::steady_clock::now().time_since_epoch().count();
    z ^= (Uint64)time(NULL) << 32;
    z ^= (Uint64)getpid() << 16;
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The most whole presents a second of a loop at fps frames a second (0:
// unpaced); 0 presents every frame. Only sdl12-compat holds presents back:
// an unpaced loop by default, any loop faster than KOR_PRESENT_HZ when the
// player sets it.
static int presentRate(int fps)
{
    // sdl12-compat reports a patch level of 50 and more (SDL 1.2.50 ...).
    if (SDL_Linked_Version()->patch < 50) return 0;
    int hz = fps == 0 ? KOR_PRESENT_HZ_DEFAULT : 0;
    const char* text = getenv("KOR_PRESENT_HZ");
    int n = 0;
    if (text != NULL && read_number(text, 0, 1000, n)) {
        hz = n;
    } else if (text != NULL) {
        KOR_LogError("*KOR_Loop.init: Warning: KOR_PRESENT_HZ '%s' is not a rate from 0 to 1000: ignored\n", text);
    }
    // A loop paced at that rate or slower presents every frame.
    if (fps > 0 && fps <= hz) hz = 0;
    return hz;
}

KOR_Loop::KOR_Loop()
    : quit_button(GP2X_BUTTON_SELECT), mArgc(0), mArgv(NULL), mFps(60), mPending(false), mParsed(false),
      mEngine(NULL), mScreen(NULL), mStatus(0), mStarted(false), mDone(false), mChecked(false), mRan(false),
      mFrame(0), mDrawn(0), mTicks(0), mMaxFrames(-1), mEvery(0), mReplaying(false), mSeedGiven(false), mSeed(0),
      mRecordDecides(false), mSprites(NULL), mSpriteCount(0), mWhole(false), mQuiet(false), mLogChanges(0),
      mPresentHz(0), mPresentedAt(0), mHeld(false)
{
}

KOR_Loop::KOR_Loop(int argc, char** argv, KOR_Engine& engine, int fps) : KOR_Loop()
{
    mArgc = argc;
    mArgv = argv;
    mFps = fps;
    mEngine = &engine;
    mPending = true;
    // Quiet unless asked: from its first frame on, a game's loop logs its
    // errors and warnings only (the start-up lines before it are kept).
    bool verbose = false;
    for (int i = 1; argv != NULL && i < argc; i++) verbose = verbose || (argv[i] != NULL && strcmp(argv[i], "--verbose") == 0);
    mQuiet = !verbose;
    mLogChanges = KOR_LogChanges();
    // The window's scale must be set before the game opens the display.
    parse(argc, argv, &engine);
}

KOR_Loop::~KOR_Loop()
{
    if (mStarted && !mDone) KOR_HoldTicks(0, 0);
}

// Reads the harness arguments of argv into the loop's settings (and the
// game's own into mArgs); returns what is wrong with them (null: nothing),
// arg the argument it concerns.
const char* KOR_Loop::readArguments(int argc, char** argv, KOR_Engine* engine, std::string& arg, long& rate)
{
    const char* bad = NULL;
    for (int i = 1; i < argc && bad == NULL; i++) {
        arg = argv[i] != NULL ? argv[i] : "";
        const char* value = i + 1 < argc ? argv[i + 1] : NULL;
        long n = 0;
        if (arg == "--frames") {
            if (!read_number(value, 0L, 2147483647L, n)) bad = "--frames takes a number of frames, 0 or more";
            mMaxFrames = n;
            i++;
        } else if (arg == "--screenshot") {
            if (value == NULL || *value == '\0') bad = "--screenshot takes a file name";
            else mShot = value;
            i++;
        } else if (arg == "--screenshot-every") {
            const char* dir = i + 2 < argc ? argv[i + 2] : NULL;
            if (!read_number(value, 1L, 2147483647L, n) || dir == NULL || *dir == '\0') {
                bad = "--screenshot-every takes a number of frames, 1 or more, and a directory";
            }
            mEvery = n;
            if (dir != NULL) mEveryDir = dir;
            i += 2;
        } else if (arg == "--fps") {
            if (!read_number(value, 0L, 1000L, n)) bad = "--fps takes a rate from 0 (unpaced) to 1000";
            rate = n;
            i++;
        } else if (arg == "--scale") {
            if (!read_number(value, 1L, kMaxScale, n)) bad = "--scale takes a window factor from 1 to 16";
            else if (engine != NULL) engine->video_scale = (int)n;
            i++;
        } else if (arg == "--seed") {
            unsigned long long seed = 0;
            if (!read_number(value, 0ULL, 18446744073709551615ULL, seed)) {
                bad = "--seed takes a number from 0 to 18446744073709551615";
            }
            mSeed = seed;
            mSeedGiven = true;
            i++;
        } else if (arg == "--verbose") {
            KOR_SetLog(KOR_LOG_ALL);
        } else if (arg == "--record" || arg == "--replay") {
            if (value == NULL || *value == '\0') bad = arg == "--record" ? "--record takes a file name" : "--replay takes a file name";
            else (arg == "--record" ? mRecordPath : mReplayPath) = value;
            i++;
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            // The game's own: "--NAME", "--NAME=VALUE", or "--NAME VALUE"
            // when a word that is no flag follows (the game's asking tells
            // a flag from an option).
            GameArg g;
            const size_t eq = arg.find('=');
            g.name = arg.substr(0, eq);
            g.has_value = eq != std::string::npos;
            if (g.has_value) g.value = arg.substr(eq + 1);
            if (!g.has_value && value != NULL && strncmp(value, "--", 2) != 0) {
                g.value = value;
                g.has_value = true;
                i++;
            }
            if (g.name.size() < 3) bad = "a flag or option needs a name after its dashes";
            else if (!printable(g.name)) bad = "a flag holds no white space or control character";
            else if (!value_text(g.value)) bad = "a value holds no control character";
            mArgAt[g.name] = mArgs.size();
            mArgs.push_back(std::move(g));
        } else {
            bad = "unknown argument";
        }
    }
    if (bad == NULL && !mRecordPath.empty() && !mReplayPath.empty()) bad = "--record and --replay do not go together";
    if (bad == NULL && mSeedGiven && !mReplayPath.empty()) bad = "--seed and --replay do not go together: the record has its seed";
    return bad;
}

bool KOR_Loop::parse(int argc, char** argv, KOR_Engine* engine)
{
    mParsed = true;
    if (argv == NULL) argc = 0;
    const char* program = argc > 0 && argv != NULL && argv[0] != NULL ? argv[0] : "game";
    long rate = -1;
    std::string arg;
    const char* bad = readArguments(argc, argv, engine, arg, rate);
    if (bad != NULL) {
        KOR_LogError("*KOR_Loop.init: ERROR argument '%s': %s\n", arg.c_str(), bad);
        KOR_LogError(kUsage, program);
        mStatus = 2;
        mDone = true;
        return false;
    }
    if (!mReplayPath.empty()) {
        if (mRecord.load(mReplayPath) != 0) {
            mStatus = 2;
            mDone = true;
            return false;
        }
        mReplaying = true;
        if (rate < 0) rate = mRecord.fps;
        // Looked up by name, however many the record holds.
        mRecordFlags.insert(mRecord.flags.begin(), mRecord.flags.end());
        for (const KOR_ReplayOption& o : mRecord.options) mRecordOptions[o.name] = o.value;
        mRecordDecides = mRecord.version >= 2;
        mSeed = mRecord.seed;
    } else if (!mSeedGiven) {
        mSeed = fresh_seed();
    }
    mRandom.seed(mSeed);
    mFps = rate >= 0 ? (int)rate : mFps;
    return true;
}

int KOR_Loop::init(int argc, char** argv, KOR_Engine& engine, SDL_Surface* screen, int fps)
{
    mPending = false;
    mEngine = &engine;
    mScreen = screen;
    if (!mParsed) {
        mFps = fps;
        parse(argc, argv, NULL);
    }
    if (mStatus == 2) return 1;
    input.init(engine);
    if (clock.setFPS(mFps) != 0) clock.setFPS(60);
    mPresentHz = presentRate(clock.getFPS());
    if (screen == NULL) {
        KOR_LogError("*KOR_Loop.init: ERROR no display is open: the loop draws no frame\n");
        mStatus = 1;
        mDone = true;
        return 1;
    }
    const int bpp = screen->format != NULL ? screen->format->BitsPerPixel : 0;
    if (mReplaying && mRecord.display_w > 0 &&
        (mRecord.display_w != screen->w || mRecord.display_h != screen->h || mRecord.display_bpp != bpp)) {
        KOR_LogError("*KOR_Loop.init: Warning: the record '%s' was made on a %ix%ix%i display, this one is "
                     "%ix%ix%i: the replay may draw other frames\n",
                     mReplayPath.c_str(), mRecord.display_w, mRecord.display_h, mRecord.display_bpp, screen->w,
                     screen->h, bpp);
    }
    if (!mReplaying) {
        mRecord.fps = clock.getFPS();
        mRecord.seed = mSeed;
        mRecord.display_w = screen->w;
        mRecord.display_h = screen->h;
        mRecord.display_bpp = bpp;
    }
    KOR_Log("*KOR_Loop.init: seed %llu (--seed %llu plays the same chances again)\n", (unsigned long long)mSeed,
            (unsigned long long)mSeed);
    mRan = true;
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
    // The last frame drawn stays the frame number after the loop.
    mFrame = mDrawn > 0 ? mDrawn - 1 : 0;
    if (!mShot.empty() && mStatus != 2) {
        if (drawn) {
            save_shot(mScreen, mShot, mStatus);
        } else {
            KOR_LogError("*KOR_Loop.frame: ERROR no frame was drawn: the screenshot '%s' is not written\n",
                         mShot.c_str());
            if (mStatus == 0) mStatus = 1;
        }
    }
    KOR_HoldTicks(0, 0);
}

bool KOR_Loop::frame()
{
    if (mPending) init(mArgc, mArgv, *mEngine, SDL_GetVideoSurface(), mFps);
    if (mDone) return false;
    if (mStatus == 2) {
        // An option the game read was malformed.
        finish(false);
        return false;
    }
    if (mStarted) {
        // The frame the game has drawn.
        mDrawn++;
        if (!mChecked) checkArguments();
        if (mStatus == 2) {
            finish(false);
            return false;
        }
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
        // A level the game set since the loop was made, or lower before it, stays.
        if (mQuiet && KOR_LogChanges() == mLogChanges && KOR_GetLog() == KOR_LOG_ALL) KOR_SetLog(KOR_LOG_ERRORS);
        clock.tick();
        mFrame = 0;
    }
    if (!begin()) {
        // The frame begun is not drawn: the last one drawn is the frame before.
        finish(mDrawn > 0);
        return false;
    }
    return true;
}

long KOR_Loop::frameNumber() const
{
    return mFrame;
}

long KOR_Loop::framesDrawn() const
{
    return mDrawn;
}

Uint32 KOR_Loop::ticks() const
{
    return mTicks;
}

const KOR_Loop::GameArg* KOR_Loop::given(const std::string& name) const
{
    auto at = mArgAt.find(name);
    return at != mArgAt.end() ? &mArgs[at->second] : NULL;
}

bool KOR_Loop::flag(const char* name) const
{
    if (name == NULL) return false;
    try {
        const std::string n = name;
        const bool first = mAskedFlags.insert(n).second;
        if (first && (n.size() < 3 || n.compare(0, 2, "--") != 0 || !printable(n) || loop_option(n))) {
            KOR_LogError("*KOR_Loop.flag: ERROR '%s' is no flag of the game's: --NAME of printable characters, not "
                         "one of the loop's own options\n", name);
        }
        if (n.size() < 3 || loop_option(n)) return false;
        bool on;
        if (mRecordDecides) on = mRecordFlags.count(n) > 0;
        else on = given(n) != NULL || mRecordFlags.count(n) > 0;
        if (first && on) mFlagsOn.push_back(n);
        return on;
    } catch (...) {
        return false;  // no memory for the name: as if not given
    }
}

void KOR_Loop::optionFailed(const char* name, const std::string& text, const char* why)
{
    KOR_LogError("*KOR_Loop.option: ERROR %s '%s%s%s': %s\n", mRecordDecides ? "the record's option" : "argument", name,
                 text.empty() ? "" : " ", text.c_str(), why);
    if (!mRecordDecides) KOR_LogError(kUsage, mArgc > 0 && mArgv != NULL && mArgv[0] != NULL ? mArgv[0] : "game");
    mStatus = 2;
}

// Finds an option's text: from the record (second version) when replaying,
// else from the command line. found is whether there is one; false when
// the name is none of the game's or the option was given without a value
// (logged).
bool KOR_Loop::optionText(const char* name, std::string& text, bool& found)
{
    found = false;
    const std::string n = name != NULL ? name : "";
    const bool first = mAskedOptions.find(n) == mAskedOptions.end();
    if (n.size() < 3 || n.compare(0, 2, "--") != 0 || !printable(n) || loop_option(n)) {
        if (first) {
            KOR_LogError("*KOR_Loop.option: ERROR '%s' is no option of the game's: --NAME of printable characters, "
                         "not one of the loop's own options\n", n.c_str());
            mAskedOptions[n] = "";
        }
        return false;
    }
    if (mRecordDecides) {
        auto r = mRecordOptions.find(n);
        found = r != mRecordOptions.end();
        if (found) text = r->second;
        return true;
    }
    const GameArg* g = given(n);
    if (g == NULL) return true;
    if (!g->has_value) {
        if (first) optionFailed(name, "", "the option takes a value: --NAME VALUE or --NAME=VALUE");
        return false;
    }
    found = true;
    text = g->value;
    return true;
}

int KOR_Loop::option(const char* name, int def, int lo, int hi)
try {
    std::string text;
    bool found = false;
    const bool first = name != NULL && mAskedOptions.find(name) == mAskedOptions.end();
    int value = def;
    if (optionText(name, text, found) && found && !read_number(text.c_str(), lo, hi, value)) {
        value = def;
        if (first) {
            char why[96];
            snprintf(why, sizeof why, "%s takes a whole number from %i to %i", name, lo, hi);
            optionFailed(name, text, why);
        }
    }
    if (first && name != NULL && mAskedOptions.find(name) == mAskedOptions.end()) {
        mAskedOptions[name] = std::to_string(value);
        mOptionOrder.push_back(name);
    }
    return value;
} catch (...) {
    return def;  // no memory to look the option up: its default
}

int KOR_Loop::option(const char* name, int def)
{
    return option(name, def, -2147483647 - 1, 2147483647);
}

std::string KOR_Loop::option(const char* name, const std::string& def)
try {
    std::string text;
    bool found = false;
    const bool first = name != NULL && mAskedOptions.find(name) == mAskedOptions.end();
    const std::string value = optionText(name, text, found) && found ? text : def;
    // Kept for the record unless it is a default no record can hold (a
    // replay then gives the default again).
    if (first && name != NULL && mAskedOptions.find(name) == mAskedOptions.end() && value_text(value)) {
        mAskedOptions[name] = value;
        mOptionOrder.push_back(name);
    }
    return value;
} catch (...) {
    return std::string();  // no memory even for the default
}

KOR_Random& KOR_Loop::random()
{
    return mRandom;
}

void KOR_Loop::checkArguments()
{
    mChecked = true;
    std::string unknown, unused;
    size_t unknowns = 0, unuseds = 0;
    std::unordered_set<std::string> seen;
    for (const GameArg& g : mArgs) {
        if (!seen.insert(g.name).second) continue;
        const bool as_flag = mAskedFlags.count(g.name) > 0, as_option = mAskedOptions.count(g.name) > 0;
        if (mRecordDecides && (as_flag || as_option)) {
            if (unuseds++ < kMaxNamed) unused += (unused.empty() ? "" : ", ") + g.name;
        } else if (!as_flag && !as_option) {
            if (unknowns++ < kMaxNamed) unknown += (unknown.empty() ? "" : ", ") + g.name;
        } else if (as_flag && !as_option && g.has_value) {
            // "--NAME VALUE" for a flag: the value stands alone, as any word that is no argument.
            KOR_LogError("*KOR_Loop.frame: ERROR argument '%s': unknown argument (%s is a flag, without a value)\n",
                         g.value.c_str(), g.name.c_str());
            KOR_LogError(kUsage, mArgc > 0 && mArgv != NULL && mArgv[0] != NULL ? mArgv[0] : "game");
            mStatus = 2;
            return;
        }
    }
    if (unknowns > 0) {
        std::string known;
        for (const std::string& f : mAskedFlags) {
            if (f.size() > 2 && f.compare(0, 2, "--") == 0 && printable(f) && !loop_option(f)) {
                known += (known.empty() ? "" : ", ") + f;
            }
        }
        for (const std::string& o : mOptionOrder) known += (known.empty() ? "" : ", ") + o + " VALUE";
        if (unknowns > kMaxNamed) unknown += " and " + std::to_string(unknowns - kMaxNamed) + " more";
        KOR_LogError("*KOR_Loop.frame: Warning: the game does not know %s; it knows %s\n", unknown.c_str(),
                     known.empty() ? "no flag or option of its own" : known.c_str());
    }
    if (unuseds > 0) {
        if (unuseds > kMaxNamed) unused += " and " + std::to_string(unuseds - kMaxNamed) + " more";
        KOR_LogError("*KOR_Loop.frame: Warning: %s given with --replay not used: the record's flags and options "
                     "are\n", unused.c_str());
    }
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
    if (!mDone) {
        // The game left the loop during a frame: that frame is drawn.
        if (mStarted) mDrawn++;
        finish(mStarted);
    }
    if (!mChecked && mRan && mStatus != 2) checkArguments();
    if (!mRecordPath.empty() && mRan && mStatus != 2) {
        try {
            mRecord.flags = mFlagsOn;
            mRecord.options.clear();
            for (const std::string& name : mOptionOrder) mRecord.options.push_back({name, mAskedOptions[name]});
            if (mRecord.save(mRecordPath) != 0 && mStatus == 0) mStatus = 1;
        } catch (...) {
            KOR_LogError("*KOR_Replay.save: ERROR writing replay file '%s': out of memory\n", mRecordPath.c_str());
            if (mStatus == 0) mStatus = 1;
        }
        mRecordPath.clear();
    }
    if (mEngine != NULL) mEngine->finalize();
    return mStatus;
}
