// The frame loop (KOR_Loop): how it ends, its harness options, and a run
// recorded from pushed events and replayed, on the virtual tick clock; and
// the record file (KOR_Replay) refusing what is not one.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL_image.h>

#include "kor_expect.h"
#include "engine/engine_loop.h"
#include "sprite_fixture.h"
#include "video/video_png.h"

using namespace kor_test::sprites;
using kor_test::HasSubstr;
using kor_test::lines;
using kor_test::rgb_at;
using kor_test::snapshot;
using kor_test::StartsWith;

namespace {

class LoopTest : public ::testing::Test {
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

TEST_F(LoopTest, EndsOnTheWindowsCloseAndOnTheQuitButton)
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

TEST_F(LoopTest, FramesScreenshotsAndPace)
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

TEST_F(LoopTest, AReplayDrawsTheRecordedFramesEveryTime)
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

TEST_F(LoopTest, MalformedArgumentsEndTheLoopBeforeItsFirstFrame)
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
        KOR_Loop game((int)args.size(), argv.data(), engine);
        EXPECT_EQ(engine.video_scale, c.second) << args.size();
    }
}

TEST(ReplayFile, WhatIsNoRecordIsRefusedWithALine)
{
    TempDir d;
    const std::string head = "KOR replay 1\nfps 60\nflags\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "line 0: the file is cut short before its header ends"},
        {"KOR replay 2\n", "line 1: not a KOR replay file"},
        {"KOR replay 1\nfps 61x\nflags\nend 0\n", "line 2: the second line must be 'fps N'"},
        {"KOR replay 1\nfps 2000\nflags\nend 0\n", "line 2: the second line must be 'fps N'"},
        {"KOR replay 1\nfps 60\n# ms\nend 0\n", "line 3: the third line must be 'flags'"},
        {"KOR replay 1\nfps 60\nflags -x\nend 0\n", "line 3: malformed flags"},
        {"KOR replay 1\nfps 60\nflags --a  --b\nend 0\n", "line 3: malformed flags"},
        {head + "10 0 0 0\nend 1\n", "line 4: malformed frame line"},
        {head + "10 0 0 0 0 0\nend 1\n", "line 4: malformed frame line"},
        {head + "10  0 0 0 0\nend 1\n", "line 4: malformed frame line"},
        {head + "10 g 0 0 0\nend 1\n", "line 4: malformed frame line"},
        {head + "-10 0 0 0 0\nend 1\n", "line 4: malformed frame line"},
        {head + "4294967296 0 0 0 0\nend 1\n", "line 4: malformed frame line"},
        {head + "10 80000 0 0 0\nend 1\n", "line 4: a button mask names a button above 18"},
        {head + "10 0 0 0 2\nend 1\n", "line 4: quit must be 0 or 1"},
        {head + "10 0 0 0 0\n11 0 0 0 0\n", "line 5: no end line: the file is cut short"},
        {head + "10 0 0 0 0\n11 0 0 0 0", "line 5: the line has no newline"},
        {head + "10 0 0 0 0\nend 2\n", "line 5: the end line's count disagrees"},
        {head + "10 0 0 0 0\nend 1\n12 0 0 0 0\n", "line 6: text after the end line"},
        {head + "end one\n", "line 4: malformed end line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        d.write("r", c.first);
        KOR_Replay r;
        StdoutCapture cap;
        EXPECT_EQ(r.load(d.file("r").c_str()), 1);
        const std::vector<std::string> out = lines(cap.finish());
        ASSERT_EQ(out.size(), 1u);
        const std::string want = "*KOR_Replay.load: ERROR replay file '" + d.file("r") + "' " + c.second;
        EXPECT_THAT(out[0], StartsWith(want)) << out[0];
        EXPECT_TRUE(r.frames.empty());
    }
    // Larger than the limit (a sparse file), a directory, nothing at all.
    const std::string big = d.file("big");
    d.write("big", "");
    ASSERT_EQ(truncate(big.c_str(), (off_t)KOR_REPLAY_MAX_FILE + 1), 0);
    for (const auto& c : std::vector<std::pair<std::string, std::string>>{
             {big, "larger than 67108864 bytes"}, {d.path(), "a directory"}, {d.file("none"), "No such file"}}) {
        KOR_Replay r;
        StdoutCapture cap;
        EXPECT_EQ(r.load(c.first.c_str()), 1);
        const std::string out = cap.finish();
        EXPECT_THAT(out, HasSubstr("*KOR_Replay.load: ERROR reading replay file '" + c.first + "': " + c.second)) << out;
    }
    // What save() writes, load() reads back.
    KOR_Replay w;
    w.fps = 50;
    w.flags = {"--autoplay", "--hard"};
    w.frames = {{4294967295u, {0x7FFFF, 1, 0x40000, 1}}, {0, {0, 0, 0, 0}}};
    {
        StdoutCapture quiet;
        ASSERT_EQ(w.save(d.file("w").c_str()), 0);
    }
    KOR_Replay back;
    StdoutCapture cap;
    ASSERT_EQ(back.load(d.file("w").c_str()), 0);
    EXPECT_EQ(lines(cap.finish()), (std::vector<std::string>{"*KOR_Replay.load: Loaded 2 frames from '" + d.file("w") + "'"}));
    EXPECT_EQ(back.fps, 50);
    EXPECT_EQ(back.flags, w.flags);
    ASSERT_EQ(back.frames.size(), 2u);
    EXPECT_EQ(back.frames[0].ms, 4294967295u);
    EXPECT_EQ(back.frames[0].input.held, 0x7FFFFu);
    EXPECT_EQ(back.frames[0].input.released, 0x40000u);
    EXPECT_EQ(back.frames[0].input.quit, 1);
}

TEST_F(LoopTest, PresentsOnlyWhatTheSpritesChangedUnlessTheFrameIsWhole)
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

// A whole frame 5 ms of the tick clock after the one before, unpaced:
// SDL_Flip calls made by each of 12 frames of the loop and its end, with
// KOR_PRESENT_HZ as given (null: unset).
struct Flips {
    std::vector<int> per_frame;
    std::string out;
};

Flips flips_of_unpaced_loop(SDL_Surface* screen, const char* hz)
{
    if (hz != NULL) setenv("KOR_PRESENT_HZ", hz, 1);
    else unsetenv("KOR_PRESENT_HZ");
    KOR_Engine engine;
    KOR_Loop game;
    char name[] = "game", frames[] = "--frames", twelve[] = "12", fps[] = "--fps", zero[] = "0";
    char* argv[] = {name, frames, twelve, fps, zero, NULL};
    StdoutCapture cap;
    game.init(5, argv, engine, screen);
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

TEST_F(LoopTest, OnSdl12CompatAFasterLoopPresentsWholeFramesAtTheDisplaysRateAndItsLastOne)
{
    const bool compat = SDL_Linked_Version()->patch >= 50;
    const std::vector<int> every(12, 1);
    // 60 a second: a frame 20 ms after the last present is shown, those
    // 5, 10 and 15 ms after it are held back; the last is always shown.
    const std::vector<int> at60 = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1};
    Flips unset = flips_of_unpaced_loop(screen, NULL);
    EXPECT_EQ(unset.per_frame, compat ? at60 : every);
    EXPECT_EQ(flips_of_unpaced_loop(screen, "60").per_frame, compat ? at60 : every);
    EXPECT_EQ(flips_of_unpaced_loop(screen, "0").per_frame, every);
    // 100 a second: every second frame (10 ms apart).
    const std::vector<int> at100 = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1};
    EXPECT_EQ(flips_of_unpaced_loop(screen, "100").per_frame, compat ? at100 : every);
    for (const char* bad : {"-1", "1001", "fast", ""}) {
        Flips f = flips_of_unpaced_loop(screen, bad);
        EXPECT_EQ(f.per_frame, compat ? at60 : every) << bad;
        const std::string warning =
            std::string("*KOR_Loop.init: Warning: KOR_PRESENT_HZ '") + bad + "' is not a rate from 0 to 1000; using 60";
        EXPECT_EQ(f.out.find(warning + "\n") != std::string::npos, compat) << f.out;
        EXPECT_EQ(f.out.find("KOR_PRESENT_HZ") != std::string::npos, compat) << f.out;
    }
}
