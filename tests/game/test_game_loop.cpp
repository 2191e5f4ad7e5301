// The frame loop (KOR_Loop): how it ends, its harness options, and a run
// recorded from pushed events and replayed, on the virtual tick clock. The
// record file itself: test_game_replay.cpp.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL_image.h>

#include "kor_expect.h"
#include "engine/engine_log.h"
#include "game/game_loop.h"
#include "sprite_fixture.h"
#include "video/video_basic.h"
#include "video/video_colors.h"
#include "video/video_fonts.h"
#include "video/video_png.h"

using namespace kor_test::sprites;
using kor_test::HasSubstr;
using kor_test::lines;
using kor_test::rgb_at;
using kor_test::snapshot;
using kor_test::StartsWith;

namespace {

class Loop : public ::testing::Test {
protected:
    void SetUp() override
    {
        seams::reset();
        screen = kor_test::open_display(64, 48, 32);
        ASSERT_NE(screen, nullptr);
        seams::use_virtual_clock(1000);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
    }
    void TearDown() override
    {
        KOR_HoldTicks(0, 0);
        seams::real_clock();
        seams::reset();
    }
    SDL_Surface* screen = nullptr;
};

// What a run of the test game did.
struct GameRun {
    int init = -1;
    int status = -1;
    long frames = 0;                  // frames drawn
    std::vector<std::string> states;  // per frame: its time, buttons and what the game made of them
    std::vector<Uint32> last;         // the display after the last frame
    std::string out;
};

void push_key(SDLKey key, bool down)
{
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

void push_quit()
{
    SDL_Event e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// Runs a small game in the loop with the given arguments. Each frame it
// moves a block by the arrows, colours it by A and by the frame's time, and
// draws an animated sprite; events(k) pushes the events frame k + 1 reads.
GameRun play(SDL_Surface* screen, const std::vector<std::string>& args, const std::function<void(long)>& events = {},
         int quit_button = GP2X_BUTTON_SELECT)
{
    TempDir d;
    KOR_SpriteBase set;
    {
        StdoutCapture quiet;
        solid_set(d, set, {30, 70, 50}, 6, 6);
    }
    std::vector<std::string> argv_s = {"game"};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_s) argv.push_back(&a[0]);
    argv.push_back(NULL);
    KOR_Engine engine;
    KOR_Loop game;
    GameRun r;
    StdoutCapture cap;
    r.init = game.init((int)argv_s.size(), argv.data(), engine, screen);
    game.quit_button = quit_button;
    KOR_Sprite spin;
    spin.init(&set, screen, 0, 30);
    spin.setScheduled(1);
    int x = 0;
    while (game.frame()) {
        const KOR_InputState in = game.input.state();
        x += 3 * (game.input.held(GP2X_BUTTON_RIGHT) - game.input.held(GP2X_BUTTON_LEFT));
        SDL_FillRect(screen, NULL, SDL_MapRGB(screen->format, 0, 0, (Uint8)KOR_Ticks()));
        SDL_Rect block = {(Sint16)(x & 63), 4, 8, 8};
        SDL_FillRect(screen, &block, SDL_MapRGB(screen->format, game.input.held(GP2X_BUTTON_A) ? 255 : 90, 200, 0));
        spin.draw();
        r.states.push_back(std::to_string(game.frameNumber()) + " t=" + std::to_string(game.ticks()) + " held=" +
                           std::to_string(in.held) + " pressed=" + std::to_string(in.pressed) + " x=" +
                           std::to_string(x) + " spin=" + std::to_string(spin.getFrame()));
        r.frames++;
        if (events) events(game.frameNumber());
    }
    r.last = snapshot(screen);
    r.status = game.end();
    r.out = cap.finish();
    spin.free();
    set.free();
    return r;
}

// The test game with its sprite presented alone (presentSprites), the
// whole display on the frames whole() names.
struct Presented {
    int frames = 0;
    std::vector<int> rect_calls;  // SDL_UpdateRects calls made by each frame's present
};

Presented present_sprites(SDL_Surface* screen, const std::function<bool(long)>& whole)
{
    TempDir d;
    KOR_SpriteBase set;
    KOR_Engine engine;
    KOR_Loop game;
    char name[] = "game", frames[] = "--frames", six[] = "6";
    char* argv[] = {name, frames, six, NULL};
    StdoutCapture quiet;
    solid_set(d, set, {30, 70, 50}, 6, 6);
    game.init(3, argv, engine, screen);
    KOR_Sprite spin;
    spin.init(&set, screen, 10, 12);
    game.presentSprites(&spin, 1);
    Presented p;
    int before = seams::state().update_rects_calls;
    while (game.frame()) {
        if (p.frames > 0) p.rect_calls.push_back(seams::state().update_rects_calls - before);
        before = seams::state().update_rects_calls;
        spin.draw();
        if (whole(game.frameNumber())) game.presentWhole();
        p.frames++;
    }
    p.rect_calls.push_back(seams::state().update_rects_calls - before);
    game.end();
    spin.free();
    set.free();
    return p;
}

// The pushed input of the recorded run.
void script(long k)
{
    if (k == 2) push_key(SDLK_RIGHT, true);
    if (k == 9) push_key(SDLK_a, true);
    if (k == 11) push_key(SDLK_a, false);
    if (k == 14) push_key(SDLK_RIGHT, false);
    if (k == 15) push_key(SDLK_LEFT, true);
    if (k == 20) {
        push_key(SDLK_LEFT, false);
        push_key(SDLK_b, true);
        push_key(SDLK_b, false);
    }
}

}  // namespace

TEST_F(Loop, EndsOnTheWindowsCloseAndOnTheQuitButton)
{
    GameRun closed = play(screen, {}, [](long k) {
        if (k == 3) push_quit();
    });
    EXPECT_EQ(closed.init, 0);
    EXPECT_EQ(closed.frames, 4);
    EXPECT_EQ(closed.status, 0);

    GameRun escaped = play(screen, {}, [](long k) {
        if (k == 5) push_key(SDLK_ESCAPE, true);
    });
    EXPECT_EQ(escaped.frames, 6);

    // Without a quit button Escape is a button like any other; --frames ends it.
    GameRun kept = play(
        screen, {"--frames", "12"},
        [](long k) {
            if (k == 5) push_key(SDLK_ESCAPE, true);
        },
        KOR_INPUT_NONE);
    EXPECT_EQ(kept.frames, 12);
}

TEST_F(Loop, FramesScreenshotsAndPace)
{
    TempDir d;
    EXPECT_EQ(play(screen, {"--frames", "0"}).frames, 0);
    EXPECT_EQ(play(screen, {"--frames", "1"}).frames, 1);

    const std::string shot = d.file("last.png");
    GameRun r = play(screen, {"--frames", "7", "--screenshot", shot, "--screenshot-every", "3", d.path()});
    EXPECT_EQ(r.frames, 7);
    EXPECT_EQ(r.status, 0);
    SDL_Surface* saved = IMG_Load(shot.c_str());
    ASSERT_NE(saved, nullptr);
    SDL_Surface* mine = SDL_ConvertSurface(saved, screen->format, SDL_SWSURFACE);
    EXPECT_SAME_PIXELS(r.last, snapshot(mine), mine) << "the screenshot is not the last frame drawn";
    SDL_FreeSurface(mine);
    SDL_FreeSurface(saved);
    for (const char* f : {"frame000000.png", "frame000003.png", "frame000006.png"}) {
        EXPECT_EQ(access(d.file(f).c_str(), F_OK), 0) << f;
    }
    EXPECT_NE(access(d.file("frame000001.png").c_str(), F_OK), 0);

    // 60 frames a second by default: frame 60 is drawn one second after frame 0.
    GameRun paced = play(screen, {"--frames", "61"});
    ASSERT_EQ(paced.states.size(), 61u);
    Uint32 t0 = std::stoul(paced.states[0].substr(paced.states[0].find("t=") + 2));
    Uint32 t60 = std::stoul(paced.states[60].substr(paced.states[60].find("t=") + 2));
    EXPECT_EQ(t60 - t0, 1000u);

    // --fps 0: never waits.
    seams::state().delay_calls = 0;
    GameRun unpaced = play(screen, {"--frames", "50", "--fps", "0"});
    EXPECT_EQ(unpaced.frames, 50);
    EXPECT_EQ(seams::state().delay_calls, 0);

    // A screenshot that cannot be written: status 1.
    GameRun unwritable = play(screen, {"--frames", "2", "--screenshot", d.file("no/such/dir.png")});
    EXPECT_EQ(unwritable.status, 1);
}

TEST_F(Loop, AReplayDrawsTheRecordedFramesEveryTime)
{
    TempDir d;
    const std::string record = d.file("run.replay");
    GameRun recorded = play(screen, {"--frames", "30", "--record", record, "--autoplay"}, script);
    ASSERT_EQ(recorded.status, 0) << recorded.out;
    ASSERT_EQ(recorded.frames, 30);
    EXPECT_THAT(recorded.out, HasSubstr("*KOR_Replay.save: Saved 30 frames to '" + record + "'")) << recorded.out;
    EXPECT_THAT(recorded.states[5], HasSubstr("held=64")) << recorded.states[5];  // RIGHT is button 6
    EXPECT_THAT(recorded.states[21], HasSubstr("pressed=8192")) << recorded.states[21];  // B pressed and released

    for (Uint32 start : {5000u, 123456u}) {
        SCOPED_TRACE(start);
        seams::set_clock(start);  // another clock: the replay's times are the record's
        GameRun replayed = play(screen, {"--replay", record}, [](long k) {
            if (k == 4) push_key(SDLK_LEFT, true);  // real input is not read during a replay
        });
        EXPECT_EQ(replayed.status, 0) << replayed.out;
        EXPECT_EQ(replayed.states, recorded.states);
        EXPECT_TRUE(replayed.last == recorded.last) << "the last frame differs";
    }
    // The replay's frames end it early under --frames.
    EXPECT_EQ(play(screen, {"--replay", record, "--frames", "10"}).frames, 10);
    // A run that quit is replayed up to its quit.
    const std::string quit = d.file("quit.replay");
    GameRun quitted = play(screen, {"--record", quit}, [](long k) {
        if (k == 6) push_key(SDLK_ESCAPE, true);
    });
    EXPECT_EQ(quitted.frames, 7);
    GameRun again = play(screen, {"--replay", quit});
    EXPECT_EQ(again.frames, 7);
    EXPECT_EQ(again.states, quitted.states);
}

TEST_F(Loop, MalformedArgumentsEndTheLoopBeforeItsFirstFrame)
{
    TempDir d;
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--frames"}, "ERROR argument '--frames': --frames takes a number of frames, 0 or more"},
        {{"--frames", "-1"}, "ERROR argument '--frames'"},
        {{"--frames", "12x"}, "ERROR argument '--frames'"},
        {{"--fps", "1001"}, "ERROR argument '--fps': --fps takes a rate from 0 (unpaced) to 1000"},
        {{"--screenshot"}, "ERROR argument '--screenshot': --screenshot takes a file name"},
        {{"--screenshot-every", "0", "dir"}, "ERROR argument '--screenshot-every'"},
        {{"--screenshot-every", "2"}, "ERROR argument '--screenshot-every'"},
        {{"--record", "a", "--replay", "b"}, "--record and --replay do not go together"},
        {{"--scale", "0"}, "ERROR argument '--scale': --scale takes a window factor from 1 to 16"},
        {{"--scale", "17"}, "ERROR argument '--scale'"},
        {{"--scale"}, "ERROR argument '--scale'"},
        {{"frames"}, "ERROR argument 'frames': unknown argument"},
        {{"--=3"}, "ERROR argument '--=3': a flag or option needs a name after its dashes"},
        {{"--two words"}, "ERROR argument '--two words': a flag holds no white space or control character"},
        {{"--name=a\tb"}, "ERROR argument '--name=a\tb': a value holds no control character"},
        {{"--seed", "-1"}, "ERROR argument '--seed': --seed takes a number from 0 to 18446744073709551615"},
        {{"--replay", d.file("missing")}, "*KOR_Replay.load: ERROR reading replay file '" + d.file("missing") + "'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        GameRun r = play(screen, c.first);
        EXPECT_EQ(r.init, 1);
        EXPECT_EQ(r.frames, 0);
        EXPECT_EQ(r.status, 2);
        EXPECT_THAT(r.out, HasSubstr(c.second)) << r.out;
    }
    GameRun no_display;
    {
        KOR_Engine engine;
        KOR_Loop game;
        char name[] = "game";
        char* argv[] = {name, NULL};
        StdoutCapture cap;
        EXPECT_EQ(game.init(1, argv, engine, NULL), 1);
        EXPECT_FALSE(game.frame());
        EXPECT_EQ(game.end(), 1);
        EXPECT_THAT(cap.finish(), HasSubstr("*KOR_Loop.init: ERROR no display is open"));
    }
}

// --scale N reaches the engine before the game opens its display, so the
// window shows the game's own size N times larger.
TEST(LoopScale, TheScaleArgumentSetsTheWindowFactorBeforeTheDisplayOpens)
{
    const std::vector<std::pair<std::vector<std::string>, int>> cases = {
        {{}, 0}, {{"--scale", "3"}, 3}, {{"--frames", "1", "--scale", "2"}, 2}, {{"--scale", "0"}, 0}, {{"--scale", "x"}, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"game"};
        args.insert(args.end(), c.first.begin(), c.first.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(NULL);
        KOR_Engine engine;
        StdoutCapture quiet;
        KOR_Loop game((int)args.size(), argv.data(), engine);
        EXPECT_EQ(engine.video_scale, c.second) << args.size();
    }
    KOR_SetLog(KOR_LOG_ALL);  // the loop quietened the log
}

TEST_F(Loop, PresentsOnlyWhatTheSpritesChangedUnlessTheFrameIsWhole)
{
    seams::state().updated_rects.clear();
    Presented p = present_sprites(screen, [](long k) { return k == 2 || k == 4; });
    EXPECT_EQ(p.frames, 6);
    EXPECT_EQ(p.rect_calls, (std::vector<int>{1, 1, 0, 1, 0, 1}));
    ASSERT_FALSE(seams::state().updated_rects.empty());
    const SDL_Rect& r = seams::state().updated_rects[0];
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 12);
    EXPECT_EQ(r.w, 6);
    EXPECT_EQ(r.h, 6);
}

namespace {

// The ERROR and Warning lines of a run's output, each with its newline: a
// loop game prints its start-up lines, then only these.
std::string problems(const std::string& out)
{
    std::string kept;
    for (const std::string& line : lines(out)) {
        if (line.find("ERROR") != std::string::npos || line.find("Warning") != std::string::npos) kept += line + "\n";
    }
    return kept;
}

// argv for a loop made from a list of arguments, "game" first.
struct Argv {
    explicit Argv(const std::vector<std::string>& args) : text({"game"})
    {
        text.insert(text.end(), args.begin(), args.end());
        for (std::string& a : text) ptrs.push_back(&a[0]);
        ptrs.push_back(NULL);
    }
    int argc() { return (int)text.size(); }
    char** argv() { return ptrs.data(); }
    std::vector<std::string> text;
    std::vector<char*> ptrs;
};

// What a game made the short way saw: its loop made first, its flag and
// options asked before the first frame (as a game chooses its display),
// a chance drawn before the loop and one every frame.
struct Asked {
    bool hard = false;
    int depth = 0;
    std::string name;
    std::vector<int> chances;
    long frames = 0;
    long number = -1, drawn = -1;  // frameNumber() and framesDrawn() after the loop
    int status = -1;
    std::string out;
};

Asked ask_game(const std::vector<std::string>& args, const std::function<void(long)>& events = {})
{
    Argv a(args);
    KOR_Engine engine;
    Asked r;
    StdoutCapture cap;
    {
        KOR_Loop game(a.argc(), a.argv(), engine);
        r.hard = game.flag("--hard");
        r.depth = game.option("--depth", 16, 8, 32);
        r.name = game.option("--name", std::string("nobody"));
        KOR_Random& random = game.random();
        r.chances.push_back(random.between(0, 999));
        while (game.frame()) {
            r.chances.push_back(random.between(0, 999));
            r.frames++;
            if (events) events(game.frameNumber());
        }
        r.number = game.frameNumber();
        r.drawn = game.framesDrawn();
        r.status = game.end();
    }
    r.out = cap.finish();
    KOR_SetLog(KOR_LOG_ALL);  // the loop quietened the log
    return r;
}

int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

}  // namespace

TEST_F(Loop, FlagsAndOptionsAnswerBeforeTheDisplayOpensFromTheCommandLine)
{
    const Asked plain = ask_game({"--frames", "2"});
    EXPECT_FALSE(plain.hard);
    EXPECT_EQ(plain.depth, 16);
    EXPECT_EQ(plain.name, "nobody");
    EXPECT_EQ(plain.status, 0) << plain.out;

    const Asked given = ask_game({"--hard", "--depth", "24", "--name", "Ada Lovelace", "--frames", "1"});
    EXPECT_TRUE(given.hard);
    EXPECT_EQ(given.depth, 24);
    EXPECT_EQ(given.name, "Ada Lovelace");
    EXPECT_EQ(given.status, 0) << given.out;
    EXPECT_EQ(problems(given.out), "") << "a game made with the loop logs no problem";

    const Asked equals = ask_game({"--depth=32", "--name=", "--frames", "1"});
    EXPECT_EQ(equals.depth, 32);
    EXPECT_EQ(equals.name, "");
    EXPECT_EQ(ask_game({"--depth", "-8", "--frames", "1"}).status, 2);

    // A malformed option ends the loop before its first frame, naming what was asked.
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--depth", "40"}, "*KOR_Loop.option: ERROR argument '--depth 40': --depth takes a whole number from 8 to 32"},
        {{"--depth", "2x"}, "*KOR_Loop.option: ERROR argument '--depth 2x': --depth takes a whole number from 8 to 32"},
        {{"--depth"}, "*KOR_Loop.option: ERROR argument '--depth': the option takes a value"},
        {{"--depth", "--hard"}, "*KOR_Loop.option: ERROR argument '--depth': the option takes a value"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.second);
        const Asked r = ask_game(c.first);
        EXPECT_EQ(r.frames, 0);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.depth, 16) << "the default";
        EXPECT_THAT(r.out, HasSubstr(c.second)) << r.out;
        EXPECT_THAT(r.out, HasSubstr("usage: game ")) << r.out;
    }
    // A value after a flag is an argument of its own, and unknown: found when frame 0 ends.
    const Asked stray = ask_game({"--hard", "stray", "--frames", "5"});
    EXPECT_TRUE(stray.hard);
    EXPECT_EQ(stray.frames, 1);
    EXPECT_EQ(stray.status, 2);
    EXPECT_THAT(stray.out, HasSubstr("*KOR_Loop.frame: ERROR argument 'stray': unknown argument (--hard is a flag")) << stray.out;
}

TEST_F(Loop, AnUnknownFlagGetsOneWarningNamingItAndTheKnownOnes)
{
    const Asked r = ask_game({"--hadr", "--frames", "4", "--level", "3"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.frames, 4);
    EXPECT_EQ(problems(r.out), "*KOR_Loop.frame: Warning: the game does not know --hadr, --level; it knows --hard, --depth VALUE, "
                     "--name VALUE\n");
    // The loop's own options are not the game's.
    KOR_Engine engine;
    Argv a({"--frames", "1"});
    StdoutCapture cap;
    KOR_Loop game(a.argc(), a.argv(), engine);
    EXPECT_FALSE(game.flag("--frames"));
    EXPECT_FALSE(game.flag("--frames"));
    EXPECT_EQ(game.option("--fps", 5), 5);
    EXPECT_FALSE(game.flag("-x"));
    while (game.frame()) {
    }
    EXPECT_EQ(game.end(), 0);
    const std::string out = cap.finish();
    KOR_SetLog(KOR_LOG_ALL);
    EXPECT_EQ(count_of(out, "*KOR_Loop.flag: ERROR '--frames' is no flag of the game's"), 1) << out;
    EXPECT_EQ(count_of(out, "*KOR_Loop.option: ERROR '--fps' is no option of the game's"), 1) << out;
    EXPECT_EQ(count_of(out, "*KOR_Loop.flag: ERROR '-x' is no flag of the game's"), 1) << out;
}

TEST_F(Loop, AReplayRestoresTheFlagsOptionsAndChancesBeforeTheGameReadsThem)
{
    TempDir d;
    const std::string record = d.file("run.replay");
    const Asked recorded = ask_game({"--frames", "5", "--record", record, "--hard", "--depth", "24"});
    ASSERT_EQ(recorded.status, 0) << recorded.out;
    const std::string text = kor_test::read_file(record);
    const std::string head = "KOR replay 2\nfps 60\nflags --hard\nseed ";
    ASSERT_EQ(text.substr(0, head.size()), head) << text;
    EXPECT_THAT(text, HasSubstr("\ndisplay 64x48x32\noption --depth 24\noption --name nobody\n# ms")) << text;

    // Neither flag nor options given: the record's, and its chances.
    const Asked replayed = ask_game({"--replay", record});
    EXPECT_EQ(replayed.status, 0) << replayed.out;
    EXPECT_TRUE(replayed.hard);
    EXPECT_EQ(replayed.depth, 24);
    EXPECT_EQ(replayed.name, "nobody");
    EXPECT_EQ(replayed.chances, recorded.chances);
    EXPECT_EQ(problems(replayed.out), "");

    // What the command line says beside a record is not used, with a Warning.
    const Asked overridden = ask_game({"--replay", record, "--depth", "8", "--name", "x"});
    EXPECT_EQ(overridden.depth, 24);
    EXPECT_EQ(overridden.chances, recorded.chances);
    EXPECT_EQ(problems(overridden.out), "*KOR_Loop.frame: Warning: --depth, --name given with --replay not used: the record's "
                              "flags and options are\n");

    // A fixed seed gives the same chances on every run; another seed others.
    const Asked seeded = ask_game({"--frames", "20", "--seed", "77"});
    EXPECT_EQ(ask_game({"--frames", "20", "--seed", "77"}).chances, seeded.chances);
    EXPECT_NE(ask_game({"--frames", "20", "--seed", "78"}).chances, seeded.chances);
    KOR_Random same(77);
    EXPECT_EQ(seeded.chances[0], same.between(0, 999));
    const Asked clash = ask_game({"--replay", record, "--seed", "3"});
    EXPECT_EQ(clash.status, 2);
    EXPECT_THAT(clash.out, HasSubstr("--seed and --replay do not go together")) << clash.out;

    // A record of another display replays with a Warning.
    ASSERT_NE(kor_test::open_display(32, 24, 16), nullptr);
    const Asked elsewhere = ask_game({"--replay", record});
    EXPECT_EQ(elsewhere.status, 0);
    EXPECT_EQ(elsewhere.chances, recorded.chances);
    EXPECT_EQ(problems(elsewhere.out), "*KOR_Loop.init: Warning: the record '" + record + "' was made on a 64x48x32 display, "
                             "this one is 32x24x16: the replay may draw other frames\n");
    ASSERT_NE(kor_test::open_display(64, 48, 32), nullptr);
}

// A record written before the seed, the display and the options were kept
// (tests/data/records/loop-game-v1.replay, made by the test game of play()
// with the script above and --autoplay --hard) replays as it did.
TEST_F(Loop, ARecordOfTheFirstVersionReplaysAsBefore)
{
    const std::string old = kor_test::data_path("records/loop-game-v1.replay");
    GameRun live = play(screen, {"--frames", "30"}, script);
    ASSERT_EQ(live.frames, 30);
    seams::set_clock(777);
    GameRun replayed = play(screen, {"--replay", old});
    EXPECT_EQ(replayed.status, 0) << replayed.out;
    EXPECT_EQ(replayed.states, live.states);
    EXPECT_TRUE(replayed.last == live.last) << "the last frame differs";

    // Its flags are on, besides those given.
    KOR_Engine engine;
    Argv a({"--replay", old, "--easy"});
    StdoutCapture cap;
    KOR_Loop game(a.argc(), a.argv(), engine);
    EXPECT_TRUE(game.flag("--autoplay"));
    EXPECT_TRUE(game.flag("--hard"));
    EXPECT_TRUE(game.flag("--easy"));
    EXPECT_FALSE(game.flag("--other"));
    EXPECT_EQ(game.option("--depth", 16), 16);
    long frames = 0;
    while (game.frame()) frames++;
    EXPECT_EQ(game.end(), 0);
    cap.finish();
    KOR_SetLog(KOR_LOG_ALL);
    EXPECT_EQ(frames, 30);
}

TEST_F(Loop, TheFrameNumberAfterTheLoopIsTheLastFrameDrawn)
{
    const Asked counted = ask_game({"--frames", "6"});
    EXPECT_EQ(counted.number, 5);
    EXPECT_EQ(counted.drawn, 6);
    const Asked escaped = ask_game({}, [](long k) {
        if (k == 3) push_key(SDLK_ESCAPE, true);
    });
    EXPECT_EQ(escaped.frames, 4);
    EXPECT_EQ(escaped.number, 3);
    EXPECT_EQ(escaped.drawn, 4);
    const Asked closed = ask_game({}, [](long k) {
        if (k == 1) push_quit();
    });
    EXPECT_EQ(closed.number, 1);
    EXPECT_EQ(closed.drawn, 2);
    const Asked none = ask_game({"--frames", "0"});
    EXPECT_EQ(none.number, 0);
    EXPECT_EQ(none.drawn, 0);
}

// No frame drawn: the screenshot is refused with a line and status 1, the
// record of a run of no frame is written (and replays as none).
TEST_F(Loop, RunsOfNoFrameRefuseTheScreenshotAndWriteTheRecord)
{
    TempDir d;
    const std::string shot = d.file("shot.png"), record = d.file("none.replay");
    const Asked pictured = ask_game({"--frames", "0", "--screenshot", shot});
    EXPECT_EQ(pictured.status, 1);
    EXPECT_EQ(problems(pictured.out), "*KOR_Loop.frame: ERROR no frame was drawn: the screenshot '" + shot + "' is not written\n");
    EXPECT_NE(access(shot.c_str(), F_OK), 0);

    const Asked recorded = ask_game({"--frames", "0", "--record", record});
    EXPECT_EQ(recorded.status, 0) << recorded.out;
    EXPECT_THAT(kor_test::read_file(record), HasSubstr("\n# ms held pressed released quit\nend 0\n"));

    const Asked replayed = ask_game({"--replay", record, "--screenshot", shot});
    EXPECT_EQ(replayed.status, 1);
    EXPECT_EQ(replayed.frames, 0);
    EXPECT_THAT(replayed.out, HasSubstr("ERROR no frame was drawn: the screenshot")) << replayed.out;
    EXPECT_NE(access(shot.c_str(), F_OK), 0);
}

// A loop game is quiet: drawing text for 120 frames logs no line but for
// ERROR and Warning lines; --verbose gives the toolkit's whole log.
TEST_F(Loop, ALoopGameLogsOnlyErrorsAndWarningsUnlessVerbose)
{
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        Argv a(verbose ? std::vector<std::string>{"--frames", "120", "--verbose"}
                       : std::vector<std::string>{"--frames", "120"});
        KOR_Engine engine;
        StdoutCapture cap;
        KOR_Loop game(a.argc(), a.argv(), engine);
        KOR_Font font;
        font.LoadTTF(kor_test::freesans_path(), 12, KOR_Colors().white);
        KOR_Surface missing;
        missing.LoadIMG("no/such/image.png");
        while (game.frame()) font.draw("Score: " + std::to_string(game.frameNumber() / 10), screen, 2, 2);
        EXPECT_EQ(game.end(), 0);
        font.free();
        const std::string out = cap.finish();
        KOR_SetLog(KOR_LOG_ALL);
        EXPECT_EQ(count_of(out, "*KOR_Surface.LoadIMG: ERROR Loading image file: 'no/such/image.png'"), 1) << out;
        // The start-up lines before the first frame are kept, a line a frame is not.
        EXPECT_EQ(count_of(out, "*KOR_Surface.draw: x=2, y=2"), verbose ? 120 : 0);
        EXPECT_EQ(count_of(out, "*KOR_Font.LoadTTF: Loaded the TTF file"), 1);
        EXPECT_EQ(count_of(out, "*KOR_Loop.init: seed "), 1);
    }
    // A game that sets a level after making its loop keeps it.
    {
        Argv a({"--frames", "3"});
        KOR_Engine engine;
        StdoutCapture cap;
        KOR_Loop game(a.argc(), a.argv(), engine);
        KOR_SetLog(KOR_LOG_ALL);
        KOR_Font font;
        font.LoadTTF(kor_test::freesans_path(), 12, KOR_Colors().white);
        while (game.frame()) font.draw("x", screen, 2, 2);
        game.end();
        font.free();
        EXPECT_EQ(count_of(cap.finish(), "*KOR_Surface.draw: x=2, y=2"), 3);
    }
    // A game that set a level before its loop keeps it.
    KOR_SetLog(KOR_LOG_NONE);
    {
        Argv a({"--frames", "1"});
        KOR_Engine engine;
        KOR_Loop game(a.argc(), a.argv(), engine);
        EXPECT_EQ(KOR_GetLog(), KOR_LOG_NONE);
        while (game.frame()) {
        }
        game.end();
    }
    KOR_SetLog(KOR_LOG_ALL);
}

// The flags line of a record holding 160,000 distinct flags: the replay
// looks each up by name (a list searched for each one took 48 s).
TEST_F(Loop, ARecordOfManyFlagsReplays)
{
    TempDir d;
    std::string text = "KOR replay 1\nfps 60\nflags";
    for (int i = 0; i < 160000; i++) text += " --f" + std::to_string(i);
    text += "\n10 0 0 0 0\nend 1\n";
    d.write("many.replay", text);
    KOR_Engine engine;
    Argv a({"--replay", d.file("many.replay")});
    StdoutCapture cap;
    KOR_Loop game(a.argc(), a.argv(), engine);
    EXPECT_TRUE(game.flag("--f0"));
    EXPECT_TRUE(game.flag("--f159999"));
    EXPECT_FALSE(game.flag("--f160000"));
    int frames = 0;
    while (game.frame()) frames++;
    EXPECT_EQ(game.end(), 0);
    cap.finish();
    KOR_SetLog(KOR_LOG_ALL);
    EXPECT_EQ(frames, 1);
}

namespace {

// A whole frame drawn 5 ms of the tick clock after the one before, the loop
// at --fps fps: the SDL_Flip calls made by each of 12 frames of the loop and
// its end, with KOR_PRESENT_HZ as given (null: unset), and the output.
struct Flips {
    std::vector<int> per_frame;
    std::string out;
};

Flips flips_of_loop(SDL_Surface* screen, const char* fps, const char* hz)
{
    if (hz != NULL) setenv("KOR_PRESENT_HZ", hz, 1);
    else unsetenv("KOR_PRESENT_HZ");
    Argv a({"--frames", "12", "--fps", fps});
    KOR_Engine engine;
    KOR_Loop game;
    StdoutCapture cap;
    game.init(a.argc(), a.argv(), engine, screen);
    Flips f;
    int before = seams::state().flip_calls;
    bool first = true;
    while (game.frame()) {
        if (!first) f.per_frame.push_back(seams::state().flip_calls - before);
        first = false;
        before = seams::state().flip_calls;
        seams::set_clock(seams::state().clock_ms + 5);
        SDL_FillRect(screen, NULL, (Uint32)game.frameNumber());
    }
    f.per_frame.push_back(seams::state().flip_calls - before);
    game.end();
    f.out = cap.finish();
    unsetenv("KOR_PRESENT_HZ");
    return f;
}

}  // namespace

TEST_F(Loop, OnSdl12CompatAnUnpacedLoopPresentsWholeFramesAtTheDisplaysRateAndItsLastOne)
{
    const bool compat = SDL_Linked_Version()->patch >= 50;
    const std::vector<int> every(12, 1);
    // 60 a second: a frame 20 ms after the last present is shown, those
    // 5, 10 and 15 ms after it are held back; the last is always shown.
    const std::vector<int> at60 = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1};
    // 100 a second: every second frame (10 ms apart).
    const std::vector<int> at100 = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1};
    struct Case {
        const char* fps;
        const char* hz;  // KOR_PRESENT_HZ; null: unset
        std::vector<int> on_compat;
    };
    const std::vector<Case> cases = {
        // Unpaced: held to 60 a second unless the player says otherwise.
        {"0", NULL, at60},
        {"0", "60", at60},
        {"0", "100", at100},
        {"0", "0", every},
        // Paced at any rate: every frame (a 120 or 144 Hz display shows
        // them), unless the player holds them to a slower rate.
        {"200", NULL, every},
        {"60", NULL, every},
        {"200", "60", at60},
        {"200", "0", every},
        {"60", "60", every},
    };
    for (const Case& c : cases) {
        Flips f = flips_of_loop(screen, c.fps, c.hz);
        EXPECT_EQ(f.per_frame, compat ? c.on_compat : every) << "--fps " << c.fps << " KOR_PRESENT_HZ " << (c.hz ? c.hz : "unset");
        EXPECT_EQ(count_of(f.out, "KOR_PRESENT_HZ"), 0) << f.out;
    }
    // A rate outside 0 to 1000 is ignored with a Warning (on sdl12-compat,
    // the only implementation that reads it).
    for (const char* fps : {"0", "200"}) {
        for (const char* bad : {"-1", "1001", "fast", ""}) {
            Flips f = flips_of_loop(screen, fps, bad);
            EXPECT_EQ(f.per_frame, !compat ? every : std::string(fps) == "0" ? at60 : every) << fps << " " << bad;
            const std::string warning = std::string("*KOR_Loop.init: Warning: KOR_PRESENT_HZ '") + bad +
                                        "' is not a rate from 0 to 1000: ignored\n";
            EXPECT_EQ(count_of(f.out, warning), compat ? 1 : 0) << f.out;
            EXPECT_EQ(count_of(f.out, "KOR_PRESENT_HZ"), compat ? 1 : 0) << f.out;
        }
    }
}
