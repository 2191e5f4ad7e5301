#include "engine_input.h"

#include "engine_log.h"
#include "engine_profile.h"
#include "machine_gp2x.h"
#include "engine_display.h"

namespace {

struct KeyButton {
    int key;
    int button;
};

const KeyButton kDefaultKeys[] = {
    {SDLK_UP, GP2X_BUTTON_UP},
    {SDLK_DOWN, GP2X_BUTTON_DOWN},
    {SDLK_LEFT, GP2X_BUTTON_LEFT},
    {SDLK_RIGHT, GP2X_BUTTON_RIGHT},
    {SDLK_KP8, GP2X_BUTTON_UP},
    {SDLK_KP2, GP2X_BUTTON_DOWN},
    {SDLK_KP4, GP2X_BUTTON_LEFT},
    {SDLK_KP6, GP2X_BUTTON_RIGHT},
    {SDLK_KP7, GP2X_BUTTON_UPLEFT},
    {SDLK_KP9, GP2X_BUTTON_UPRIGHT},
    {SDLK_KP1, GP2X_BUTTON_DOWNLEFT},
    {SDLK_KP3, GP2X_BUTTON_DOWNRIGHT},
    {SDLK_a, GP2X_BUTTON_A},
    {SDLK_b, GP2X_BUTTON_B},
    {SDLK_x, GP2X_BUTTON_X},
    {SDLK_y, GP2X_BUTTON_Y},
    {SDLK_l, GP2X_BUTTON_L},
    {SDLK_r, GP2X_BUTTON_R},
    {SDLK_RETURN, GP2X_BUTTON_START},
    {SDLK_KP_ENTER, GP2X_BUTTON_START},
    {SDLK_ESCAPE, GP2X_BUTTON_SELECT},
    {SDLK_KP_PLUS, GP2X_BUTTON_VOLUP},
    {SDLK_KP_MINUS, GP2X_BUTTON_VOLDOWN},
    {SDLK_c, GP2X_BUTTON_CLICK},
    {SDLK_KP5, GP2X_BUTTON_CLICK},
};

// A PC pad's buttons as Linux numbers them for the common layout.
const int kPadButtons[] = {
    GP2X_BUTTON_A, GP2X_BUTTON_B, GP2X_BUTTON_X, GP2X_BUTTON_Y, GP2X_BUTTON_L,
    GP2X_BUTTON_R, GP2X_BUTTON_SELECT, GP2X_BUTTON_START, KOR_INPUT_NONE, GP2X_BUTTON_CLICK,
};

bool is_button(int button)
{
    return button >= 0 && button < KOR_INPUT_BUTTONS;
}

// The button an axis pointing in dir (-1 or 1) holds.
int axis_button(int axis, int dir)
{
    if (axis == 0) return dir < 0 ? GP2X_BUTTON_LEFT : GP2X_BUTTON_RIGHT;
    return dir < 0 ? GP2X_BUTTON_UP : GP2X_BUTTON_DOWN;
}

}  // namespace

KOR_Input::KOR_Input() : mAxis{0, 0}, mHat(0), mJoystick(-1), mSources{}, mHeld{}, mPressed{}, mReleased{},
                         mQuit(false)
{
    for (int k = 0; k < SDLK_LAST; k++) {
        mKeyMap[k] = KOR_INPUT_NONE;
        mKeyHolds[k] = KOR_INPUT_NONE;
    }
    for (const KeyButton& kb : kDefaultKeys) mKeyMap[kb.key] = (signed char)kb.button;
    for (int b = 0; b < 256; b++) mJoyHolds[b] = KOR_INPUT_NONE;
    setJoystickMap(false);
}

// The GP2X's joystick buttons are the button codes; a PC pad has the pad map.
void KOR_Input::setJoystickMap(bool gp2x)
{
    const int pad = (int)(sizeof(kPadButtons) / sizeof(kPadButtons[0]));
    for (int b = 0; b < 256; b++) {
        int button = KOR_INPUT_NONE;
        if (gp2x && is_button(b)) button = b;
        if (!gp2x && b < pad) button = kPadButtons[b];
        mJoyMap[b] = (signed char)button;
    }
}

void KOR_Input::init(const KOR_Engine& engine)
{
    releaseAll();
    const bool gp2x = engine.machine_target == KOR_MACHINE_GP2X;
    setJoystickMap(gp2x);
    const KOR_Profile* profile = KOR_ProfileGet(engine.machine_profile);
    if (profile != NULL) {
        KOR_ProfileMapKeys(profile, *this);
        KOR_Log("*KOR_Input.init: The keys of the %s profile\n", profile->name);
    }
    mJoystick = engine.joystick != NULL ? SDL_JoystickIndex(engine.joystick) : -1;
    if (mJoystick < 0) {
        if (gp2x || engine.input_joy_enabled == 1) {
            KOR_LogError("*KOR_Input.init: Warning: no joystick was opened - reading the keyboard only\n");
        } else {
            KOR_Log("*KOR_Input.init: Reading the keyboard\n");
        }
        return;
    }
    const char* name = SDL_JoystickName(mJoystick);
    KOR_Log("*KOR_Input.init: Reading the keyboard and joystick %i ('%s'%s)\n", mJoystick,
            name != NULL ? name : "", gp2x ? ", the GP2X buttons" : "");
}

int KOR_Input::poll()
{
    startFrame();
    int count = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (KOR_DisplayEvent(&event)) {  // a resize or Alt+Enter; mouse positions made logical
            count++;
            continue;
        }
        handle(event);
        count++;
    }
    return count;
}

void KOR_Input::startFrame()
{
    for (int b = 0; b < KOR_INPUT_BUTTONS; b++) {
        mPressed[b] = 0;
        mReleased[b] = 0;
    }
}

bool KOR_Input::held(int button) const
{
    return is_button(button) && mHeld[button];
}

bool KOR_Input::pressed(int button) const
{
    return is_button(button) && mPressed[button];
}

bool KOR_Input::released(int button) const
{
    return is_button(button) && mReleased[button];
}

bool KOR_Input::quit() const
{
    return mQuit;
}

int KOR_Input::map(int key, int button)
{
    if (key < 0 || key >= SDLK_LAST || (button != KOR_INPUT_NONE && !is_button(button))) {
        KOR_LogError("*KOR_Input.map: ERROR key %i or button %i out of range (keys 0 to %i, buttons 0 to %i or "
                     "KOR_INPUT_NONE)\n", key, button, SDLK_LAST - 1, KOR_INPUT_BUTTONS - 1);
        return 1;
    }
    mKeyMap[key] = (signed char)button;
    return 0;
}

int KOR_Input::mapJoystick(int joy_button, int button)
{
    if (joy_button < 0 || joy_button > 255 || (button != KOR_INPUT_NONE && !is_button(button))) {
        KOR_LogError("*KOR_Input.mapJoystick: ERROR joystick button %i or button %i out of range (joystick "
                     "buttons 0 to 255, buttons 0 to %i or KOR_INPUT_NONE)\n", joy_button, button,
                     KOR_INPUT_BUTTONS - 1);
        return 1;
    }
    mJoyMap[joy_button] = (signed char)button;
    return 0;
}

// Applies one event to the sources, then marks what went down or up.
void KOR_Input::handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        mQuit = true;
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int key = event.key.keysym.sym;
        if (key < 0 || key >= SDLK_LAST) return;
        press(mKeyHolds[key], mKeyMap[key], event.type == SDL_KEYDOWN);
        break;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        if (mJoystick < 0 || event.jbutton.which != mJoystick) return;
        int b = event.jbutton.button;
        press(mJoyHolds[b], mJoyMap[b], event.type == SDL_JOYBUTTONDOWN);
        break;
    }
    case SDL_JOYAXISMOTION: {
        if (mJoystick < 0 || event.jaxis.which != mJoystick || event.jaxis.axis > 1) return;
        int axis = event.jaxis.axis;
        int dir = event.jaxis.value < -KOR_INPUT_AXIS_DEADZONE ? -1 : event.jaxis.value > KOR_INPUT_AXIS_DEADZONE ? 1 : 0;
        if (dir == mAxis[axis]) return;
        if (mAxis[axis] != 0) hold(axis_button(axis, mAxis[axis]), -1);
        if (dir != 0) hold(axis_button(axis, dir), 1);
        mAxis[axis] = dir;
        break;
    }
    case SDL_JOYHATMOTION: {
        if (mJoystick < 0 || event.jhat.which != mJoystick || event.jhat.hat != 0) return;
        static const struct { Uint8 bit; int button; } hats[] = {
            {SDL_HAT_UP, GP2X_BUTTON_UP}, {SDL_HAT_DOWN, GP2X_BUTTON_DOWN},
            {SDL_HAT_LEFT, GP2X_BUTTON_LEFT}, {SDL_HAT_RIGHT, GP2X_BUTTON_RIGHT},
        };
        for (const auto& h : hats) {
            bool was = (mHat & h.bit) != 0, is = (event.jhat.value & h.bit) != 0;
            if (was != is) hold(h.button, is ? 1 : -1);
        }
        mHat = event.jhat.value;
        break;
    }
    case SDL_ACTIVEEVENT:
        // Keys that go up while another window has the focus send nothing.
        if (event.active.gain == 0 && (event.active.state & SDL_APPINPUTFOCUS)) {
            for (int k = 0; k < SDLK_LAST; k++) {
                if (mKeyHolds[k] != KOR_INPUT_NONE) {
                    hold(mKeyHolds[k], -1);
                    mKeyHolds[k] = KOR_INPUT_NONE;
                }
            }
            break;
        }
        return;
    default:
        return;
    }
    update();
}

void KOR_Input::hold(int button, int delta)
{
    mSources[button] += delta;
}

// A key or joystick button going down holds what its map says until it
// comes up; repeated downs hold nothing more.
void KOR_Input::press(signed char& holds, signed char mapped, bool down)
{
    if (down && holds == KOR_INPUT_NONE && mapped != KOR_INPUT_NONE) {
        holds = mapped;
        hold(holds, 1);
    } else if (!down && holds != KOR_INPUT_NONE) {
        hold(holds, -1);
        holds = KOR_INPUT_NONE;
    }
}

// Recomputes which buttons are held, with the directions made the same on
// both targets, and marks the changes since the last event.
void KOR_Input::update()
{
    bool raw[KOR_INPUT_BUTTONS];
    for (int b = 0; b < KOR_INPUT_BUTTONS; b++) raw[b] = mSources[b] > 0;
    bool up = raw[GP2X_BUTTON_UP] || raw[GP2X_BUTTON_UPLEFT] || raw[GP2X_BUTTON_UPRIGHT];
    bool down = raw[GP2X_BUTTON_DOWN] || raw[GP2X_BUTTON_DOWNLEFT] || raw[GP2X_BUTTON_DOWNRIGHT];
    bool left = raw[GP2X_BUTTON_LEFT] || raw[GP2X_BUTTON_UPLEFT] || raw[GP2X_BUTTON_DOWNLEFT];
    bool right = raw[GP2X_BUTTON_RIGHT] || raw[GP2X_BUTTON_UPRIGHT] || raw[GP2X_BUTTON_DOWNRIGHT];
    bool now[KOR_INPUT_BUTTONS];
    for (int b = 0; b < KOR_INPUT_BUTTONS; b++) now[b] = raw[b];
    now[GP2X_BUTTON_UP] = up;
    now[GP2X_BUTTON_DOWN] = down;
    now[GP2X_BUTTON_LEFT] = left;
    now[GP2X_BUTTON_RIGHT] = right;
    now[GP2X_BUTTON_UPLEFT] = up && left;
    now[GP2X_BUTTON_UPRIGHT] = up && right;
    now[GP2X_BUTTON_DOWNLEFT] = down && left;
    now[GP2X_BUTTON_DOWNRIGHT] = down && right;
    for (int b = 0; b < KOR_INPUT_BUTTONS; b++) {
        if (now[b] && !mHeld[b]) mPressed[b] = 1;
        if (!now[b] && mHeld[b]) mReleased[b] = 1;
        mHeld[b] = now[b];
    }
}

// Forgets every source without marking anything released.
void KOR_Input::releaseAll()
{
    for (int k = 0; k < SDLK_LAST; k++) mKeyHolds[k] = KOR_INPUT_NONE;
    for (int b = 0; b < 256; b++) mJoyHolds[b] = KOR_INPUT_NONE;
    mAxis[0] = mAxis[1] = 0;
    mHat = 0;
    for (int b = 0; b < KOR_INPUT_BUTTONS; b++) {
        mSources[b] = 0;
        mHeld[b] = mPressed[b] = mReleased[b] = 0;
    }
}

KOR_InputState KOR_Input::state() const
{
    KOR_InputState s = {0, 0, 0, mQuit ? 1 : 0};
    for (int b = 0; b < KOR_INPUT_BUTTONS; b++) {
        if (mHeld[b]) s.held |= 1u << b;
        if (mPressed[b]) s.pressed |= 1u << b;
        if (mReleased[b]) s.released |= 1u << b;
    }
    return s;
}

void KOR_Input::setState(const KOR_InputState& s)
{
    releaseAll();
    for (int b = 0; b < KOR_INPUT_BUTTONS; b++) {
        mHeld[b] = (s.held >> b) & 1u;
        mPressed[b] = (s.pressed >> b) & 1u;
        mReleased[b] = (s.released >> b) & 1u;
    }
    if (s.quit) mQuit = true;
}

int KOR_ProfileMapKeys(const KOR_Profile* profile, KOR_Input& input)
{
    if (profile == NULL) return 1;
    for (int k = 0; k < SDLK_LAST; k++) input.map(k, KOR_INPUT_NONE);
    for (int i = 0; i < profile->key_count; i++) input.map(profile->keys[i].key, profile->keys[i].button);
    return 0;
}
