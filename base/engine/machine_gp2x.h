#ifndef KOR_MACHINE_GP2X_H
#define KOR_MACHINE_GP2X_H

// SDL joystick button numbers of the GP2X handheld, for games that poll
// the joystick KOR_Engine::initialize opens on that target (engine.joystick,
// or SDL_JOYBUTTONDOWN events with event.jbutton.button). The stick's eight
// directions are buttons too. KOR_Input (engine_input.h) names its buttons
// by these codes on every target, the PC's keys included. Declarations
// only; no code.
//
//   SDL_Event event;
//   while (SDL_PollEvent(&event)) {
//       if (event.type == SDL_JOYBUTTONDOWN && event.jbutton.button == GP2X_BUTTON_START) {
//           quit = true;
//       }
//   }
//   if (SDL_JoystickGetButton(engine.joystick, GP2X_BUTTON_LEFT)) x -= 2;
#define GP2X_BUTTON_UP 0
#define GP2X_BUTTON_DOWN 4
#define GP2X_BUTTON_LEFT 2
#define GP2X_BUTTON_RIGHT 6
#define GP2X_BUTTON_UPLEFT 1
#define GP2X_BUTTON_UPRIGHT 7
#define GP2X_BUTTON_DOWNLEFT 3
#define GP2X_BUTTON_DOWNRIGHT 5
#define GP2X_BUTTON_CLICK 18    // pressing the stick
#define GP2X_BUTTON_A 12
#define GP2X_BUTTON_B 13
#define GP2X_BUTTON_X 14
#define GP2X_BUTTON_Y 15
#define GP2X_BUTTON_L 10
#define GP2X_BUTTON_R 11
#define GP2X_BUTTON_START 8
#define GP2X_BUTTON_SELECT 9
#define GP2X_BUTTON_VOLUP 16
#define GP2X_BUTTON_VOLDOWN 17

// No button: what a key or joystick button mapped to nothing holds
// (KOR_Input::map, KOR_Input::mapJoystick; a profile's keys, engine_profile.h).
#define KOR_INPUT_NONE -1

#endif
