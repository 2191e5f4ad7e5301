// Handheld profiles and the engine's logical display settings: what
// initialize opens and logs for each (in child processes, each with its own
// SDL), KOR_PROFILE in the environment against the setting, and each
// profile's key map through pushed events.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "kor_expect.h"
#include "engine/engine_base.h"
#include "engine/engine_input.h"
#include "engine/engine_profile.h"
#include "engine/machine_gp2x.h"
#include "kor_test.h"
#include "engine/engine_display.h"

using kor_test::HasSubstr;
using kor_test::lines;

namespace {

// The lines initialize prints after the banner up to SDL_ttf, then what it
// opened.
struct Opened {
    std::vector<std::string> log;
    std::string result;
};

Opened start(const char* profile_env, const std::function<void(KOR_Engine&)>& configure)
{
    kor_test::Limited r = kor_test::run_limited([&]() {
        if (profile_env != NULL) setenv("KOR_PROFILE", profile_env, 1);
        else unsetenv("KOR_PROFILE");
        KOR_Engine engine;
        engine.machine_target = KOR_MACHINE_GENERIC;
        engine.video_res_w = 320;
        engine.video_res_h = 240;
        engine.video_bpp = 32;
        engine.audio_frequency = 22050;
        engine.audio_buffer = 1024;
        engine.audio_mode = AUDIO_S16LSB;
        configure(engine);
        SDL_Surface* screen = NULL;
        engine.initialize(screen);
        SDL_Surface* display = SDL_GetVideoSurface();
        if (screen == NULL || display == NULL) {
            printf("result: no display\n");
            return 0;
        }
        printf("result: screen %ix%ix%i, display %ix%ix%i flags 0x%X%s, profile %i\n", screen->w, screen->h,
               screen->format->BitsPerPixel, display->w, display->h, display->format->BitsPerPixel,
               (unsigned)seams::state().video_flags, screen == display ? " (the screen)" : "",
               engine.machine_profile);
        return 0;
    });
    Opened o;
    for (const std::string& line : lines(r.out)) {
        if (line.rfind("result: ", 0) == 0) o.result = line.substr(8);
        else if (line.rfind("*", 0) == 0 && line.find("Starting") == std::string::npos) o.log.push_back(line);
    }
    return o;
}

void nothing(KOR_Engine&) {}

TEST(Profile, DefaultsAndNoneOpenTheTargetsOwnDisplay)
{
    for (const char* env : {(const char*)NULL, "", "none"}) {
        Opened o = start(env, nothing);
        EXPECT_EQ(o.log, std::vector<std::string>{"*KOR_Engine.initialize: Creating main SDL surface"})
            << (env ? env : "unset");
        EXPECT_EQ(o.result, "screen 320x240x32, display 320x240x32 flags 0x40000000 (the screen), profile 0");
    }
}

TEST(Profile, MiyooScalesTheGameTwiceOntoItsScreen)
{
    const std::vector<std::string> log = {
        "*KOR_Engine.initialize: Creating main SDL surface",
        "*KOR_Engine.initialize: Profile miyoo (Miyoo Mini class devices): 640x480x16",
        "*KOR_Display.open: logical 320x240x16 on a 640x480 window, picture 640x480 at 0,0, scale 2x2",
    };
    Opened o = start("miyoo", nothing);
    EXPECT_EQ(o.log, log);
    EXPECT_EQ(o.result, "screen 320x240x16, display 640x480x16 flags 0x0, profile 2");
    // The setting does the same; the GP2X target's game is 320x240 too.
    o = start(NULL, [](KOR_Engine& e) {
        e.machine_profile = KOR_PROFILE_MIYOO;
        e.machine_target = KOR_MACHINE_GP2X;
        e.video_res_w = 999;
        e.video_bpp = 16;
    });
    std::vector<std::string> gp2x = log;
    gp2x[0] = "*KOR_Engine.initialize: Creating main GP2X SDL surface";
    EXPECT_EQ(o.log, gp2x);
    EXPECT_EQ(o.result, "screen 320x240x16, display 640x480x16 flags 0x0, profile 2");
}

TEST(Profile, DinguxHandsBackItsOwnDisplayAtTheGamesSize)
{
    Opened o = start("dingux", [](KOR_Engine& e) { e.machine_target = KOR_MACHINE_GP2X; });
    EXPECT_EQ(o.log, (std::vector<std::string>{
        "*KOR_Engine.initialize: Creating main GP2X SDL surface",
        "*KOR_Engine.initialize: Profile dingux (Dingux, OpenDingux and RetroFW devices): 320x240x16, scaled by "
        "the display",
        "*KOR_Display.open: logical 320x240x16, scaled by the display itself",
    }));
    EXPECT_EQ(o.result, "screen 320x240x16, display 320x240x16 flags 0x1 (the screen), profile 1");
}

TEST(Profile, BadChoicesSayErrorAndUseWhatIsLeft)
{
    Opened o = start("gameboy", [](KOR_Engine& e) { e.machine_profile = KOR_PROFILE_MIYOO; });
    ASSERT_GE(o.log.size(), 1u);
    EXPECT_EQ(o.log[0], "*KOR_Engine.initialize: ERROR KOR_PROFILE 'gameboy' is not a profile (dingux, miyoo or "
                        "none); it is not used");
    EXPECT_EQ(o.result, "screen 320x240x16, display 640x480x16 flags 0x0, profile 2");
    o = start(NULL, [](KOR_Engine& e) { e.machine_profile = 9; });
    EXPECT_EQ(o.log, (std::vector<std::string>{
        "*KOR_Engine.initialize: ERROR machine_profile 9 is not a profile; none is used",
        "*KOR_Engine.initialize: Creating main SDL surface",
    }));
    EXPECT_EQ(o.result, "screen 320x240x32, display 320x240x32 flags 0x40000000 (the screen), profile 0");
    // An unknown target opens no display, whatever the profile.
    o = start("miyoo", [](KOR_Engine& e) { e.machine_target = 1; });
    EXPECT_EQ(o.log, std::vector<std::string>{});
    EXPECT_EQ(o.result, "no display");
}

TEST(Profile, TheEnginesScaleSettingsOpenALogicalDisplay)
{
    struct {
        const char* name;
        std::function<void(KOR_Engine&)> set;
        const char* open_line;
        const char* result;
    } cases[] = {
        {"--scale 2", [](KOR_Engine& e) { e.video_scale = 2; },
         "*KOR_Display.open: logical 320x240x32 on a 640x480 window, picture 640x480 at 0,0, scale 2x2",
         "screen 320x240x32, display 640x480x32 flags 0x0, profile 0"},
        {"tall pixels", [](KOR_Engine& e) { e.video_pixel_aspect = KOR_PIXEL_TALL; e.video_bpp = 16; },
         "*KOR_Display.open: logical 320x240x16 on a 320x480 window, picture 320x480 at 0,0, scale 1x2",
         "screen 320x240x16, display 320x480x16 flags 0x0, profile 0"},
        {"aspect", [](KOR_Engine& e) {
             e.video_display_w = 1000; e.video_display_h = 700; e.video_scale_mode = KOR_SCALE_ASPECT; },
         "*KOR_Display.open: logical 320x240x32 on a 1000x700 window, picture 933x700 at 33,0, any ratio",
         "screen 320x240x32, display 1000x700x32 flags 0x0, profile 0"},
    };
    for (const auto& c : cases) {
        Opened o = start(NULL, c.set);
        EXPECT_EQ(o.log, (std::vector<std::string>{"*KOR_Engine.initialize: Creating main SDL surface", c.open_line}))
            << c.name;
        EXPECT_EQ(o.result, c.result) << c.name;
    }
    Opened o = start(NULL, [](KOR_Engine& e) {
        e.video_display_w = 1000;
        e.video_display_h = 700;
        e.video_resizable = 1;
    });
    EXPECT_EQ(o.log, (std::vector<std::string>{
        "*KOR_Engine.initialize: Creating main SDL surface",
        "*KOR_Display.open: logical 320x240x32 on a 1000x700 window, picture 640x480 at 180,110, scale 2x2"}));
    EXPECT_EQ(o.result, "screen 320x240x32, display 1000x700x32 flags 0x10, profile 0");
    // A logical size the display cannot take: the target's ERROR line.
    o = start(NULL, [](KOR_Engine& e) { e.video_scale = 2; e.video_res_w = 0; });
    ASSERT_EQ(o.log.size(), 3u);
    EXPECT_EQ(o.log[2], "*KOR_Engine.initialize: ERROR while creating main SDL Surface. ");
    EXPECT_EQ(o.result, "no display");
}

// The keys each profile names hold their buttons; keys it does not name,
// the PC's letters among them, hold nothing.
TEST(Profile, EachKeyMapThroughPushedEvents)
{
    ASSERT_NE(kor_test::open_display(16, 16, 16), nullptr);
    for (int i = 0; i < KOR_ProfileCount(); i++) {
        const KOR_Profile* p = KOR_ProfileAt(i);
        SCOPED_TRACE(p->name);
        KOR_Engine engine;
        engine.machine_profile = p->id;
        KOR_Input input;
        kor_test::StdoutCapture out;
        input.init(engine);
        EXPECT_EQ(lines(out.finish()), (std::vector<std::string>{
            std::string("*KOR_Input.init: The keys of the ") + p->name + " profile",
            "*KOR_Input.init: Reading the keyboard"}));
        std::vector<int> keys;
        for (int k = 0; k < p->key_count; k++) keys.push_back(p->keys[k].key);
        keys.push_back(SDLK_a);
        keys.push_back(SDLK_x);
        keys.push_back(SDLK_KP8);
        for (int key : keys) {
            int want = KOR_INPUT_NONE;
            for (int k = 0; k < p->key_count; k++)
                if (p->keys[k].key == key) want = p->keys[k].button;
            for (bool down : {true, false}) {
                SDL_Event e;
                memset(&e, 0, sizeof e);
                e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.type = e.type;
                e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
                e.key.keysym.sym = (SDLKey)key;
                ASSERT_EQ(SDL_PushEvent(&e), 0);
                input.poll();
                for (int b = 0; b < KOR_INPUT_BUTTONS; b++) {
                    bool direction = b == GP2X_BUTTON_UPLEFT || b == GP2X_BUTTON_UPRIGHT ||
                                     b == GP2X_BUTTON_DOWNLEFT || b == GP2X_BUTTON_DOWNRIGHT;
                    if (direction) continue;
                    EXPECT_EQ(input.held(b), down && b == want) << "key " << key << " button " << b;
                }
            }
        }
    }
    EXPECT_EQ(KOR_ProfileFind("miyoo")->id, KOR_PROFILE_MIYOO);
    EXPECT_EQ(KOR_ProfileFind("gp2x"), nullptr);
    EXPECT_EQ(KOR_ProfileGet(KOR_PROFILE_NONE), nullptr);
    EXPECT_EQ(KOR_ProfileAt(KOR_ProfileCount()), nullptr);
}

// On the Miyoo, Y (Left Alt) and START (Return) together are two buttons,
// not the fullscreen key.
TEST(Profile, AltEnterUnderAProfileIsTwoButtons)
{
    kor_test::Limited r = kor_test::run_limited([]() {
        setenv("KOR_PROFILE", "miyoo", 1);
        KOR_Engine engine;
        engine.video_res_w = 320;
        engine.video_res_h = 240;
        engine.video_bpp = 16;
        SDL_Surface* screen = NULL;
        engine.initialize(screen);
        KOR_Input input;
        input.init(engine);
        SDL_Event e;
        memset(&e, 0, sizeof e);
        e.type = SDL_KEYDOWN;
        e.key.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_LALT;
        SDL_PushEvent(&e);
        e.key.keysym.sym = SDLK_RETURN;
        e.key.keysym.mod = KMOD_LALT;
        SDL_PushEvent(&e);
        input.poll();
        printf("result: Y %i START %i fullscreen %i\n", input.held(GP2X_BUTTON_Y), input.held(GP2X_BUTTON_START),
               KOR_DisplayCurrent()->fullscreen);
        return 0;
    });
    std::vector<std::string> got = lines(r.out);
    EXPECT_NE(std::find(got.begin(), got.end(), "result: Y 1 START 1 fullscreen 0"), got.end()) << r.out;
}

}  // namespace

namespace {

// tools/run-demo --help lists every profile; an unknown one is refused.
TEST(Profile, RunDemoListsEveryProfile)
{
    const std::string script = std::string(KOR_SOURCE_DIR) + "/tools/run-demo";
    if (access(script.c_str(), R_OK) != 0 || access("/bin/bash", X_OK) != 0)
        GTEST_SKIP() << "the source tree's tools/run-demo or /bin/bash is not here";
    kor_test::RunResult help = kor_test::run_program({"/bin/bash", script, "--help"});
    EXPECT_EQ(help.status, 0);
    for (int i = 0; i < KOR_ProfileCount(); i++) {
        const KOR_Profile* p = KOR_ProfileAt(i);
        EXPECT_THAT(help.out, HasSubstr(std::string(" ") + p->name + "  ")) << p->name << "\n" << help.out;
    }
    kor_test::RunResult bad = kor_test::run_program({"/bin/bash", script, "--profile", "gp2x"}, {}, "", true);
    EXPECT_EQ(bad.status, 2);
    EXPECT_THAT(bad.err, HasSubstr("'gp2x' is not a profile")) << bad.err;
}

}  // namespace
