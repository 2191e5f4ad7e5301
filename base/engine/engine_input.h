#ifndef KOR_ENGINE_INPUT_H
#define KOR_ENGINE_INPUT_H

#include <SDL.h>

#include "engine_base.h"
#include "engine_profile.h"
#include "machine_gp2x.h"

// Number of buttons: the button codes are the GP2X_BUTTON_* values of
// machine_gp2x.h, 0 to 18, on every target.
#define KOR_INPUT_BUTTONS 19
// KOR_INPUT_NONE, no button: map(key, KOR_INPUT_NONE) makes a key,
// mapJoystick(n, KOR_INPUT_NONE) a joystick button, do nothing
// (machine_gp2x.h, beside the button codes).
// How far (of 32767) a joystick axis must be pushed to hold a direction.
#define KOR_INPUT_AXIS_DEADZONE 8000

// The buttons of one frame as numbers: bit b of each mask is button b
// (GP2X_BUTTON_* codes), quit is 1 once the window was asked to close. A
// frame loop's record and replay (game/game_replay.h) keep them.
struct KOR_InputState {
    Uint32 held;
    Uint32 pressed;
    Uint32 released;
    int quit;
};

// The game's buttons, read once per frame. poll() takes every event waiting
// in SDL's queue and updates the buttons; held(), pressed() and released()
// then answer for the frame, by the GP2X_BUTTON_* codes on every target, so
// a game is written once for the PC and the handheld:
// - on the GP2X the buttons are the handheld's joystick buttons;
// - on the PC they come from the keyboard (the key map below, which map()
//   changes) and, when KOR_Engine::initialize opened one, from the first
//   joystick (the pad map below, which mapJoystick() changes).
//
// Directions are the same on both targets: LEFT is held while anything
// points left, left-up or left-down (on the GP2X the stick's UPLEFT button
// holds UP and LEFT too), and UPLEFT is held while something points up and
// left (on the PC: two arrow keys together, or keypad 7).
//
// The PC key map:
//   Up, Down, Left, Right arrows, keypad 8 2 4 6   UP, DOWN, LEFT, RIGHT
//   keypad 7 9 1 3                                  UPLEFT, UPRIGHT, DOWNLEFT, DOWNRIGHT
//   A, B, X, Y                                      A, B, X, Y
//   L, R                                            L, R
//   Return, keypad Enter                            START
//   Escape                                          SELECT
//   keypad +, keypad -                              VOLUP, VOLDOWN
//   C, keypad 5                                     CLICK (pressing the stick)
// The PC pad map (the first joystick; its usual layout on Linux):
//   buttons 0 1 2 3 -> A B X Y, 4 5 -> L R, 6 -> SELECT, 7 -> START,
//   9 -> CLICK; axes 0 and 1 and the first hat -> the directions.
//
// A press and a release in the same frame still show: pressed() and
// released() are both true for that frame and held() is false. A key held
// down shows as pressed once, whatever key repeat SDL sends. Losing the
// window's input focus releases the keys held. The window's close button
// sets quit(). poll() takes all events from SDL's queue; a game that reads
// other events too (the mouse, text) polls SDL itself and, once per frame,
// calls startFrame() and then handle() with every event it took.
//
//   KOR_Input input;
//   input.init(engine);                   // after engine.initialize(screen)
//   while (!input.quit() && !input.pressed(GP2X_BUTTON_SELECT)) {
//       input.poll();                     // once per frame
//       if (input.held(GP2X_BUTTON_LEFT)) x -= 4;
//       if (input.held(GP2X_BUTTON_RIGHT)) x += 4;
//       if (input.pressed(GP2X_BUTTON_B)) jump();
//       ...                               // draw, SDL_Flip(screen), clock.tick()
//   }
class KOR_Input {
public:
    // The key map and pad map above, nothing held, no joystick read (as on
    // the PC without one) until init(). No SDL work.
    KOR_Input();

    // Takes the machine target and the joystick from an engine that has run
    // initialize(), and sets the joystick map for the target: on the GP2X
    // each joystick button is the button of its own code, on the PC the pad
    // map applies (call mapJoystick() after init). The key map stays as it
    // is, unless the engine runs a handheld profile (engine_profile.h):
    // then the profile's key map replaces it. Borrows engine.joystick (the engine keeps it open). Releases every
    // button and logs what it reads ("*KOR_Input.init: ..."), with a Warning
    // when the engine was to open a joystick and has none: it then reads the
    // keyboard only. Call it again after another initialize().
    void init(const KOR_Engine& engine);

    // Reads every pending SDL event and updates the buttons; what was
    // pressed or released during the frame before is forgotten first
    // (startFrame(), then handle() for each event). Each event goes to
    // KOR_DisplayEvent (engine_display.h) first: a window resize or
    // Alt+Enter on a logical display is used up there. Returns the number
    // of events read.
    int poll();

    // Forgets what was pressed and released during the frame before.
    void startFrame();

    // Updates the buttons with one event; events of other kinds are left alone.
    void handle(const SDL_Event& event);

    // Whether the button is down now. False for a code outside 0..18.
    bool held(int button) const;
    // Whether it went down during the last poll (also when it came up again).
    bool pressed(int button) const;
    // Whether it came up during the last poll (also when it went down first).
    bool released(int button) const;
    // Whether the window was asked to close (SDL_QUIT); stays true.
    bool quit() const;

    // Makes key hold button (a GP2X_BUTTON_* code) from now on, or nothing
    // for KOR_INPUT_NONE; several keys may hold one button. A key held down
    // while it is mapped again holds its old button until it comes up.
    // Returns 0, or 1 with an ERROR line for a key outside SDL's keys or a
    // button outside 0..18 (the map is then unchanged).
    int map(int key, int button);

    // The same for joystick button joy_button (0..255) of the joystick that
    // init() took, on either target.
    int mapJoystick(int joy_button, int button);

    // The buttons of the frame as numbers (KOR_InputState above).
    KOR_InputState state() const;

    // Makes the buttons those of state (bits above the 19 buttons are
    // ignored; quit stays set once set), as if the frame's events had said
    // so: what keys and joystick buttons held before is forgotten, so the
    // next poll() starts from the buttons state gives. A replay's frames
    // are read this way.
    void setState(const KOR_InputState& state);

private:
    signed char mKeyMap[SDLK_LAST];     // button each key holds, or KOR_INPUT_NONE
    signed char mKeyHolds[SDLK_LAST];   // button a key that is down holds, or KOR_INPUT_NONE
    signed char mJoyMap[256];           // the same for joystick buttons
    signed char mJoyHolds[256];
    int mAxis[2];                       // -1, 0 or 1: where axes 0 (x) and 1 (y) point
    Uint8 mHat;                         // SDL_HAT_* bits of the first hat
    int mJoystick;                      // SDL index of the joystick read, or -1
    int mSources[KOR_INPUT_BUTTONS];    // keys, joystick buttons, axes and hat holding each button
    unsigned char mHeld[KOR_INPUT_BUTTONS];
    unsigned char mPressed[KOR_INPUT_BUTTONS];
    unsigned char mReleased[KOR_INPUT_BUTTONS];
    bool mQuit;

    void setJoystickMap(bool gp2x);
    void hold(int button, int delta);
    void press(signed char& holds, signed char mapped, bool down);
    void update();
    void releaseAll();
};

// Replaces input's key map with the profile's (engine_profile.h; every other
// key holds nothing). Returns 0, or 1 for a null profile (the map is
// unchanged). KOR_Input::init does it for the engine's profile.
int KOR_ProfileMapKeys(const KOR_Profile* profile, KOR_Input& input);

#endif
