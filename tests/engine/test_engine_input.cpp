// Buttons from events pushed into SDL's queue under the dummy driver: the
// key map, diagonals, presses and releases inside one frame, remapping,
// quitting, and a joystick (a stand-in from the test seams) on both targets.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_input.h"
#include "engine/engine_log.h"
#include "engine/machine_gp2x.h"
#include "kor_expect.h"
#include "kor_test.h"

using kor_test::lines;
using kor_test::StartsWith;
using kor_test::StdoutCapture;

namespace {

typedef std::set<int> Buttons;

const char* const kNames[KOR_INPUT_BUTTONS] = {
    "UP", "UPLEFT", "LEFT", "DOWNLEFT", "DOWN", "DOWNRIGHT", "RIGHT", "UPRIGHT", "START", "SELECT",
    "L", "R", "A", "B", "X", "Y", "VOLUP", "VOLDOWN", "CLICK",
};

std::string names(const Buttons& b)
{
    std::string s = "{";
    for (int code : b) s += std::string(s.size() > 1 ? " " : "") + kNames[code];
    return s + "}";
}

// What one of the three questions says for every button.
enum Ask { HELD, PRESSED, RELEASED };
Buttons answer(const KOR_Input& in, Ask ask)
{
    Buttons b;
    for (int code = 0; code < KOR_INPUT_BUTTONS; code++) {
        bool yes = ask == HELD ? in.held(code) : ask == PRESSED ? in.pressed(code) : in.released(code);
        if (yes) b.insert(code);
    }
    return b;
}

void push(SDL_Event& e)
{
    ASSERT_EQ(SDL_PushEvent(&e), 0) << SDL_GetError();
}

void key(int sym, bool down)
{
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.type = e.type;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = (SDLKey)sym;
    push(e);
}

void joy_button(int which, int button, bool down)
{
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.type = e.type;
    e.jbutton.which = (Uint8)which;
    e.jbutton.button = (Uint8)button;
    e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    push(e);
}

void joy_axis(int which, int axis, int value)
{
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.type = e.type;
    e.jaxis.which = (Uint8)which;
    e.jaxis.axis = (Uint8)axis;
    e.jaxis.value = (Sint16)value;
    push(e);
}

void joy_hat(int which, Uint8 value)
{
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = SDL_JOYHATMOTION;
    e.jhat.type = e.type;
    e.jhat.which = (Uint8)which;
    e.jhat.hat = 0;
    e.jhat.value = value;
    push(e);
}

void simple(Uint8 type)
{
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = type;
    push(e);
}

class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(kor_test::open_display(), nullptr);
        seams::reset();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
    }
    void TearDown() override { seams::reset(); }

    // Polls and checks what is held, pressed and released afterwards.
    void expect_after_poll(KOR_Input& in, const Buttons& held, const Buttons& pressed, const Buttons& released,
                           const std::string& what)
    {
        in.poll();
        EXPECT_EQ(names(answer(in, HELD)), names(held)) << what << ": held";
        EXPECT_EQ(names(answer(in, PRESSED)), names(pressed)) << what << ": pressed";
        EXPECT_EQ(names(answer(in, RELEASED)), names(released)) << what << ": released";
    }

    // An engine whose joystick is the seam's stand-in, and an input that read it.
    void with_joystick(KOR_Input& in, int target, std::string* log = nullptr)
    {
        seams::state().joystick_fake = true;
        KOR_Engine engine;
        engine.machine_target = target;
        engine.input_joy_enabled = 1;
        engine.joystick = SDL_JoystickOpen(0);
        ASSERT_EQ(engine.joystick, seams::fake_joystick());
        StdoutCapture cap;
        in.init(engine);
        std::string out = cap.finish();
        if (log != nullptr) *log = out;
    }
};

}  // namespace

TEST_F(Input, DefaultKeyMapHoldsItsButtons)
{
    struct Case {
        int key;
        Buttons buttons;
    };
    const std::vector<Case> cases = {
        {SDLK_UP, {GP2X_BUTTON_UP}},
        {SDLK_DOWN, {GP2X_BUTTON_DOWN}},
        {SDLK_LEFT, {GP2X_BUTTON_LEFT}},
        {SDLK_RIGHT, {GP2X_BUTTON_RIGHT}},
        {SDLK_KP8, {GP2X_BUTTON_UP}},
        {SDLK_KP2, {GP2X_BUTTON_DOWN}},
        {SDLK_KP4, {GP2X_BUTTON_LEFT}},
        {SDLK_KP6, {GP2X_BUTTON_RIGHT}},
        // A diagonal also points along both of its directions.
        {SDLK_KP7, {GP2X_BUTTON_UPLEFT, GP2X_BUTTON_UP, GP2X_BUTTON_LEFT}},
        {SDLK_KP9, {GP2X_BUTTON_UPRIGHT, GP2X_BUTTON_UP, GP2X_BUTTON_RIGHT}},
        {SDLK_KP1, {GP2X_BUTTON_DOWNLEFT, GP2X_BUTTON_DOWN, GP2X_BUTTON_LEFT}},
        {SDLK_KP3, {GP2X_BUTTON_DOWNRIGHT, GP2X_BUTTON_DOWN, GP2X_BUTTON_RIGHT}},
        {SDLK_a, {GP2X_BUTTON_A}},
        {SDLK_b, {GP2X_BUTTON_B}},
        {SDLK_x, {GP2X_BUTTON_X}},
        {SDLK_y, {GP2X_BUTTON_Y}},
        {SDLK_l, {GP2X_BUTTON_L}},
        {SDLK_r, {GP2X_BUTTON_R}},
        {SDLK_RETURN, {GP2X_BUTTON_START}},
        {SDLK_KP_ENTER, {GP2X_BUTTON_START}},
        {SDLK_ESCAPE, {GP2X_BUTTON_SELECT}},
        {SDLK_KP_PLUS, {GP2X_BUTTON_VOLUP}},
        {SDLK_KP_MINUS, {GP2X_BUTTON_VOLDOWN}},
        {SDLK_c, {GP2X_BUTTON_CLICK}},
        {SDLK_KP5, {GP2X_BUTTON_CLICK}},
        {SDLK_SPACE, {}},
        {SDLK_q, {}},
        {SDLK_F1, {}},
    };
    for (const Case& c : cases) {
        KOR_Input in;
        const std::string what = SDL_GetKeyName((SDLKey)c.key);
        key(c.key, true);
        expect_after_poll(in, c.buttons, c.buttons, {}, what + " down");
        key(c.key, false);
        expect_after_poll(in, {}, {}, c.buttons, what + " up");
        expect_after_poll(in, {}, {}, {}, what + " afterwards");
    }
}

TEST_F(Input, TwoArrowsMakeADiagonal)
{
    struct Case {
        int first, second;
        int diagonal;
    };
    const std::vector<Case> cases = {
        {SDLK_UP, SDLK_LEFT, GP2X_BUTTON_UPLEFT},
        {SDLK_RIGHT, SDLK_UP, GP2X_BUTTON_UPRIGHT},
        {SDLK_DOWN, SDLK_LEFT, GP2X_BUTTON_DOWNLEFT},
        {SDLK_RIGHT, SDLK_DOWN, GP2X_BUTTON_DOWNRIGHT},
    };
    for (const Case& c : cases) {
        KOR_Input in;
        const std::string what = std::string(SDL_GetKeyName((SDLKey)c.first)) + "+" + SDL_GetKeyName((SDLKey)c.second);
        key(c.first, true);
        in.poll();
        const Buttons one = answer(in, HELD);
        ASSERT_EQ(one.size(), 1u) << what;
        key(c.second, true);
        in.poll();
        const Buttons both = answer(in, HELD);
        ASSERT_EQ(both.size(), 3u) << what;
        EXPECT_TRUE(both.count(c.diagonal)) << what;
        Buttons fresh;
        for (int b : both)
            if (!one.count(b)) fresh.insert(b);
        EXPECT_EQ(names(answer(in, PRESSED)), names(fresh)) << what;
        // Letting go of the first arrow ends the diagonal; the second stays.
        key(c.first, false);
        in.poll();
        EXPECT_FALSE(in.held(c.diagonal)) << what;
        EXPECT_TRUE(in.released(c.diagonal)) << what;
        EXPECT_EQ(answer(in, HELD).size(), 1u) << what;
        key(c.second, false);
        in.poll();
        EXPECT_TRUE(answer(in, HELD).empty()) << what;
    }
}

TEST_F(Input, APressAndReleaseInOneFrameStillShows)
{
    KOR_Input in;
    key(SDLK_b, true);
    key(SDLK_b, false);
    expect_after_poll(in, {}, {GP2X_BUTTON_B}, {GP2X_BUTTON_B}, "tap");
    expect_after_poll(in, {}, {}, {}, "next frame");

    // Released and pressed again within one frame: held, and both seen.
    key(SDLK_a, true);
    expect_after_poll(in, {GP2X_BUTTON_A}, {GP2X_BUTTON_A}, {}, "down");
    key(SDLK_a, false);
    key(SDLK_a, true);
    expect_after_poll(in, {GP2X_BUTTON_A}, {GP2X_BUTTON_A}, {GP2X_BUTTON_A}, "up and down again");
}

TEST_F(Input, AButtonStaysHeldAcrossPollsAndKeyRepeatPressesOnce)
{
    KOR_Input in;
    key(SDLK_RIGHT, true);
    expect_after_poll(in, {GP2X_BUTTON_RIGHT}, {GP2X_BUTTON_RIGHT}, {}, "down");
    for (int frame = 0; frame < 3; frame++) {
        // What key repeat sends: more downs without ups.
        key(SDLK_RIGHT, true);
        expect_after_poll(in, {GP2X_BUTTON_RIGHT}, {}, {}, "repeat " + std::to_string(frame));
        expect_after_poll(in, {GP2X_BUTTON_RIGHT}, {}, {}, "no events " + std::to_string(frame));
    }
    key(SDLK_RIGHT, false);
    expect_after_poll(in, {}, {}, {GP2X_BUTTON_RIGHT}, "up");
    // An up without a down does nothing.
    key(SDLK_RIGHT, false);
    expect_after_poll(in, {}, {}, {}, "second up");
}

TEST_F(Input, TwoKeysOnOneButtonHoldItUntilBothAreUp)
{
    KOR_Input in;
    key(SDLK_RETURN, true);
    key(SDLK_KP_ENTER, true);
    expect_after_poll(in, {GP2X_BUTTON_START}, {GP2X_BUTTON_START}, {}, "both down");
    key(SDLK_RETURN, false);
    expect_after_poll(in, {GP2X_BUTTON_START}, {}, {}, "one up");
    key(SDLK_KP_ENTER, false);
    expect_after_poll(in, {}, {}, {GP2X_BUTTON_START}, "both up");
}

TEST_F(Input, EveryEventOfABusyFrameIsRead)
{
    // 50 keys tapped and 10 left down, all in one frame: 110 events.
    KOR_Input in;
    std::vector<int> keys;
    for (int k = SDLK_a; k <= SDLK_z; k++) keys.push_back(k);
    for (int k = SDLK_0; k <= SDLK_9; k++) keys.push_back(k);
    for (int k = SDLK_F1; k <= SDLK_F12; k++) keys.push_back(k);
    keys.push_back(SDLK_RETURN);
    keys.push_back(SDLK_ESCAPE);
    ASSERT_EQ(keys.size(), 50u);
    for (int k : keys) {
        key(k, true);
        key(k, false);
    }
    const std::vector<int> held_keys = {SDLK_UP, SDLK_LEFT, SDLK_KP3, SDLK_l, SDLK_r, SDLK_KP_PLUS,
                                        SDLK_KP_MINUS, SDLK_KP5, SDLK_SPACE, SDLK_KP_ENTER};
    for (int k : held_keys) key(k, true);
    EXPECT_EQ(in.poll(), 110);
    // Every tap came up, also of the buttons that other keys hold down
    // later in the frame (L, R, START by keypad Enter, CLICK by keypad 5).
    const Buttons taps = {GP2X_BUTTON_A, GP2X_BUTTON_B, GP2X_BUTTON_X, GP2X_BUTTON_Y, GP2X_BUTTON_L,
                          GP2X_BUTTON_R, GP2X_BUTTON_CLICK, GP2X_BUTTON_START, GP2X_BUTTON_SELECT};
    const Buttons held = {GP2X_BUTTON_UP, GP2X_BUTTON_LEFT, GP2X_BUTTON_UPLEFT, GP2X_BUTTON_DOWN,
                          GP2X_BUTTON_RIGHT, GP2X_BUTTON_DOWNRIGHT, GP2X_BUTTON_UPRIGHT, GP2X_BUTTON_DOWNLEFT,
                          GP2X_BUTTON_L, GP2X_BUTTON_R, GP2X_BUTTON_VOLUP, GP2X_BUTTON_VOLDOWN,
                          GP2X_BUTTON_CLICK, GP2X_BUTTON_START};
    Buttons pressed = held;
    pressed.insert(taps.begin(), taps.end());
    EXPECT_EQ(names(answer(in, HELD)), names(held));
    EXPECT_EQ(names(answer(in, PRESSED)), names(pressed));
    EXPECT_EQ(names(answer(in, RELEASED)), names(taps));
    EXPECT_EQ(in.poll(), 0);
}

TEST_F(Input, MapChangesWhatAKeyHolds)
{
    KOR_Input in;
    StdoutCapture cap;
    EXPECT_EQ(in.map(SDLK_SPACE, GP2X_BUTTON_B), 0);
    EXPECT_EQ(in.map(SDLK_UP, KOR_INPUT_NONE), 0);
    EXPECT_EQ(in.map(SDLK_w, GP2X_BUTTON_UP), 0);
    EXPECT_EQ(cap.finish(), "");
    key(SDLK_SPACE, true);
    key(SDLK_UP, true);
    expect_after_poll(in, {GP2X_BUTTON_B}, {GP2X_BUTTON_B}, {}, "space and up");
    key(SDLK_w, true);
    expect_after_poll(in, {GP2X_BUTTON_B, GP2X_BUTTON_UP}, {GP2X_BUTTON_UP}, {}, "w");

    // Mapped again while down: it lets go of what it held when it went down.
    EXPECT_EQ(in.map(SDLK_SPACE, GP2X_BUTTON_A), 0);
    key(SDLK_SPACE, false);
    expect_after_poll(in, {GP2X_BUTTON_UP}, {}, {GP2X_BUTTON_B}, "space up after the remap");
    key(SDLK_SPACE, true);
    expect_after_poll(in, {GP2X_BUTTON_UP, GP2X_BUTTON_A}, {GP2X_BUTTON_A}, {}, "space down after the remap");
}

TEST_F(Input, MapRefusesKeysAndButtonsOutOfRange)
{
    struct Case {
        int key, button;
    };
    const std::vector<Case> cases = {
        {-1, GP2X_BUTTON_A}, {SDLK_LAST, GP2X_BUTTON_A}, {100000, GP2X_BUTTON_A},
        {SDLK_SPACE, KOR_INPUT_BUTTONS}, {SDLK_SPACE, -2}, {SDLK_SPACE, 1000},
    };
    for (const Case& c : cases) {
        KOR_Input in;
        StdoutCapture cap;
        EXPECT_EQ(in.map(c.key, c.button), 1) << c.key << " " << c.button;
        const std::vector<std::string> out = lines(cap.finish());
        ASSERT_EQ(out.size(), 1u);
        EXPECT_THAT(out[0], StartsWith("*KOR_Input.map: ERROR key " + std::to_string(c.key) + " or button " +
                                   std::to_string(c.button) + " out of range"))
            << out[0];
        // The map is as it was: space still holds nothing, Return START.
        key(SDLK_SPACE, true);
        key(SDLK_RETURN, true);
        expect_after_poll(in, {GP2X_BUTTON_START}, {GP2X_BUTTON_START}, {}, "after a refused map");
        key(SDLK_SPACE, false);
        key(SDLK_RETURN, false);
        in.poll();
    }
}

TEST_F(Input, QuitStaysSetAndCodesOutOfRangeAreNeverHeld)
{
    KOR_Input in;
    EXPECT_FALSE(in.quit());
    simple(SDL_QUIT);
    key(SDLK_a, true);
    in.poll();
    EXPECT_TRUE(in.quit());
    EXPECT_TRUE(in.held(GP2X_BUTTON_A));
    in.poll();
    EXPECT_TRUE(in.quit());
    for (int code : {-1, KOR_INPUT_BUTTONS, 255, 100000}) {
        EXPECT_FALSE(in.held(code));
        EXPECT_FALSE(in.pressed(code));
        EXPECT_FALSE(in.released(code));
    }
}

TEST_F(Input, LosingTheFocusReleasesTheKeys)
{
    KOR_Input in;
    key(SDLK_LEFT, true);
    key(SDLK_a, true);
    in.poll();
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = SDL_ACTIVEEVENT;
    e.active.gain = 0;
    e.active.state = SDL_APPMOUSEFOCUS;
    push(e);
    expect_after_poll(in, {GP2X_BUTTON_LEFT, GP2X_BUTTON_A}, {}, {}, "mouse focus lost");
    e.active.state = SDL_APPINPUTFOCUS;
    push(e);
    expect_after_poll(in, {}, {}, {GP2X_BUTTON_LEFT, GP2X_BUTTON_A}, "input focus lost");
    // The ups that come later find nothing held.
    key(SDLK_LEFT, false);
    expect_after_poll(in, {}, {}, {}, "late up");
}

TEST_F(Input, PcPadButtonsAxesAndHat)
{
    KOR_Input in;
    std::string log;
    with_joystick(in, KOR_MACHINE_GENERIC, &log);
    EXPECT_EQ(log, "*KOR_Input.init: Reading the keyboard and joystick 0 ('test seam joystick')\n");
    struct Case {
        int button;
        Buttons buttons;
    };
    const std::vector<Case> cases = {
        {0, {GP2X_BUTTON_A}}, {1, {GP2X_BUTTON_B}}, {2, {GP2X_BUTTON_X}}, {3, {GP2X_BUTTON_Y}},
        {4, {GP2X_BUTTON_L}}, {5, {GP2X_BUTTON_R}}, {6, {GP2X_BUTTON_SELECT}}, {7, {GP2X_BUTTON_START}},
        {8, {}}, {9, {GP2X_BUTTON_CLICK}}, {10, {}}, {255, {}},
    };
    for (const Case& c : cases) {
        const std::string what = "pad button " + std::to_string(c.button);
        joy_button(0, c.button, true);
        expect_after_poll(in, c.buttons, c.buttons, {}, what + " down");
        joy_button(0, c.button, false);
        expect_after_poll(in, {}, {}, c.buttons, what + " up");
    }

    struct Move {
        int axis, value;
        Buttons held;
    };
    const std::vector<Move> moves = {
        {0, -20000, {GP2X_BUTTON_LEFT}},
        {0, -32768, {GP2X_BUTTON_LEFT}},
        {1, 32767, {GP2X_BUTTON_LEFT, GP2X_BUTTON_DOWN, GP2X_BUTTON_DOWNLEFT}},
        {0, 20000, {GP2X_BUTTON_RIGHT, GP2X_BUTTON_DOWN, GP2X_BUTTON_DOWNRIGHT}},
        {1, -KOR_INPUT_AXIS_DEADZONE, {GP2X_BUTTON_RIGHT}},
        {1, -KOR_INPUT_AXIS_DEADZONE - 1, {GP2X_BUTTON_RIGHT, GP2X_BUTTON_UP, GP2X_BUTTON_UPRIGHT}},
        {0, KOR_INPUT_AXIS_DEADZONE, {GP2X_BUTTON_UP}},
        {1, 0, {}},
        // Axes past the first two are not directions.
        {2, 32767, {}},
        {3, -32768, {}},
    };
    for (const Move& m : moves) {
        joy_axis(0, m.axis, m.value);
        in.poll();
        EXPECT_EQ(names(answer(in, HELD)), names(m.held)) << "axis " << m.axis << " at " << m.value;
    }

    struct Hat {
        Uint8 value;
        Buttons held;
    };
    const std::vector<Hat> hats = {
        {SDL_HAT_UP, {GP2X_BUTTON_UP}},
        {SDL_HAT_LEFTUP, {GP2X_BUTTON_UP, GP2X_BUTTON_LEFT, GP2X_BUTTON_UPLEFT}},
        {SDL_HAT_RIGHTDOWN, {GP2X_BUTTON_DOWN, GP2X_BUTTON_RIGHT, GP2X_BUTTON_DOWNRIGHT}},
        {SDL_HAT_CENTERED, {}},
    };
    for (const Hat& h : hats) {
        joy_hat(0, h.value);
        in.poll();
        EXPECT_EQ(names(answer(in, HELD)), names(h.held)) << "hat " << (int)h.value;
    }

    // Another joystick's events are not read.
    joy_button(1, 0, true);
    joy_axis(1, 0, -32768);
    joy_hat(1, SDL_HAT_UP);
    expect_after_poll(in, {}, {}, {}, "second joystick");

    // The keyboard still works beside the pad, and both can hold one button.
    key(SDLK_a, true);
    joy_button(0, 0, true);
    key(SDLK_a, false);
    expect_after_poll(in, {GP2X_BUTTON_A}, {GP2X_BUTTON_A}, {}, "key and pad button");
    joy_button(0, 0, false);
    expect_after_poll(in, {}, {}, {GP2X_BUTTON_A}, "pad button up");

    StdoutCapture cap;
    EXPECT_EQ(in.mapJoystick(10, GP2X_BUTTON_VOLUP), 0);
    EXPECT_EQ(in.mapJoystick(0, KOR_INPUT_NONE), 0);
    EXPECT_EQ(in.mapJoystick(256, GP2X_BUTTON_A), 1);
    EXPECT_EQ(in.mapJoystick(3, KOR_INPUT_BUTTONS), 1);
    const std::vector<std::string> out = lines(cap.finish());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_THAT(out[0], StartsWith("*KOR_Input.mapJoystick: ERROR joystick button 256 or button 12 out of range"));
    joy_button(0, 10, true);
    joy_button(0, 0, true);
    expect_after_poll(in, {GP2X_BUTTON_VOLUP}, {GP2X_BUTTON_VOLUP}, {}, "remapped pad buttons");
}

TEST_F(Input, HandheldJoystickButtonsAreTheButtonCodes)
{
    KOR_Input in;
    std::string log;
    with_joystick(in, KOR_MACHINE_GP2X, &log);
    EXPECT_EQ(log, "*KOR_Input.init: Reading the keyboard and joystick 0 ('test seam joystick', the GP2X buttons)\n");
    for (int code = 0; code < KOR_INPUT_BUTTONS; code++) {
        Buttons expected = {code};
        // The stick's diagonals point along both of their directions too.
        if (code == GP2X_BUTTON_UPLEFT) expected = {code, GP2X_BUTTON_UP, GP2X_BUTTON_LEFT};
        if (code == GP2X_BUTTON_UPRIGHT) expected = {code, GP2X_BUTTON_UP, GP2X_BUTTON_RIGHT};
        if (code == GP2X_BUTTON_DOWNLEFT) expected = {code, GP2X_BUTTON_DOWN, GP2X_BUTTON_LEFT};
        if (code == GP2X_BUTTON_DOWNRIGHT) expected = {code, GP2X_BUTTON_DOWN, GP2X_BUTTON_RIGHT};
        joy_button(0, code, true);
        expect_after_poll(in, expected, expected, {}, std::string(kNames[code]) + " down");
        joy_button(0, code, false);
        expect_after_poll(in, {}, {}, expected, std::string(kNames[code]) + " up");
    }
    // Joystick buttons past the GP2X's own hold nothing.
    joy_button(0, KOR_INPUT_BUTTONS, true);
    joy_button(0, 200, true);
    expect_after_poll(in, {}, {}, {}, "buttons past CLICK");

    // Moving from UP to UPLEFT on the stick: UP stays held, LEFT and UPLEFT go down.
    joy_button(0, GP2X_BUTTON_UP, true);
    in.poll();
    joy_button(0, GP2X_BUTTON_UPLEFT, true);
    joy_button(0, GP2X_BUTTON_UP, false);
    expect_after_poll(in, {GP2X_BUTTON_UP, GP2X_BUTTON_LEFT, GP2X_BUTTON_UPLEFT},
                      {GP2X_BUTTON_LEFT, GP2X_BUTTON_UPLEFT}, {}, "up to up-left");

    // A new init releases everything and takes the target's map again.
    KOR_Engine pc;
    StdoutCapture cap;
    in.init(pc);
    EXPECT_EQ(cap.finish(), "*KOR_Input.init: Reading the keyboard\n");
    EXPECT_TRUE(answer(in, HELD).empty());
    joy_button(0, GP2X_BUTTON_A, true);
    expect_after_poll(in, {}, {}, {}, "joystick events without a joystick");
}

TEST_F(Input, AJoystickAskedForButNotOpenedIsAWarning)
{
    struct Case {
        int target, joy_enabled;
        std::string line;
    };
    const std::string warning = "*KOR_Input.init: Warning: no joystick was opened - reading the keyboard only\n";
    const std::vector<Case> cases = {
        {KOR_MACHINE_GENERIC, 0, "*KOR_Input.init: Reading the keyboard\n"},
        {KOR_MACHINE_GENERIC, 1, warning},
        {KOR_MACHINE_GP2X, 0, warning},
    };
    for (const Case& c : cases) {
        KOR_Engine engine;
        engine.machine_target = c.target;
        engine.input_joy_enabled = c.joy_enabled;
        KOR_Input in;
        StdoutCapture cap;
        in.init(engine);
        EXPECT_EQ(cap.finish(), c.line);
        KOR_SetLog(KOR_LOG_ERRORS);
        StdoutCapture quiet;
        in.init(engine);
        EXPECT_EQ(quiet.finish(), c.line == warning ? warning : "");
        KOR_SetLog(KOR_LOG_ALL);
        joy_button(0, 0, true);
        key(SDLK_a, true);
        expect_after_poll(in, {GP2X_BUTTON_A}, {GP2X_BUTTON_A}, {}, "keyboard only");
        key(SDLK_a, false);
        in.poll();
    }
}

TEST_F(Input, AGameThatReadsItsOwnEventsHandsThemOn)
{
    KOR_Input in;
    SDL_Event down, motion, up;
    SDL_memset(&down, 0, sizeof down);
    down.type = SDL_KEYDOWN;
    down.key.keysym.sym = SDLK_x;
    motion = down;
    motion.type = SDL_MOUSEMOTION;
    up = down;
    up.type = SDL_KEYUP;
    in.startFrame();
    in.handle(down);
    in.handle(motion);
    EXPECT_EQ(names(answer(in, HELD)), names({GP2X_BUTTON_X}));
    EXPECT_EQ(names(answer(in, PRESSED)), names({GP2X_BUTTON_X}));
    in.startFrame();
    EXPECT_TRUE(answer(in, PRESSED).empty());
    EXPECT_EQ(names(answer(in, HELD)), names({GP2X_BUTTON_X}));
    in.handle(up);
    EXPECT_EQ(names(answer(in, RELEASED)), names({GP2X_BUTTON_X}));
    EXPECT_TRUE(answer(in, HELD).empty());
    // Nothing was taken from SDL's queue.
    EXPECT_EQ(in.poll(), 0);
}
