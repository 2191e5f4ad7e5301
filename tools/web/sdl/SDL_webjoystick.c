/* KOR's browser back end of SDL 1.2: joysticks.
 *
 * Built in the place of SDL's dummy joystick driver (SDL_config.h of this
 * directory), so that SDL_INIT_JOYSTICK starts (the handheld target asks
 * for it). The joysticks are the browser's gamepads that are connected when
 * the joystick subsystem starts (navigator.getGamepads(), through
 * kor_web.js): their buttons and first two axes. A page usually sees a
 * gamepad only after one of its buttons was pressed on it, so a game
 * started before that has none. */
#include "SDL_config.h"

#include "SDL_events.h"
#include "SDL_joystick.h"
#include "SDL_sysjoystick.h"
#include "SDL_joystick_c.h"

/* kor_web.js */
extern int korweb_pad_count(void);
extern int korweb_pad_info(int index, int *buttons, int *axes);
extern int korweb_pad_read(int index, int *buttons, int nbuttons, int *axes, int naxes);

#define PAD_MAX_BUTTONS 32
#define PAD_MAX_AXES 2

struct joystick_hwdata {
	int buttons[PAD_MAX_BUTTONS];
	int axes[PAD_MAX_AXES];
};

int SDL_SYS_JoystickInit(void)
{
	SDL_numjoysticks = korweb_pad_count();
	return SDL_numjoysticks;
}

const char *SDL_SYS_JoystickName(int index)
{
	return "browser gamepad";
}

int SDL_SYS_JoystickOpen(SDL_Joystick *joystick)
{
	int buttons = 0, axes = 0;
	if (!korweb_pad_info(joystick->index, &buttons, &axes)) {
		SDL_SetError("The browser's gamepad %d is gone", joystick->index);
		return -1;
	}
	joystick->hwdata = (struct joystick_hwdata *)SDL_calloc(1, sizeof(struct joystick_hwdata));
	if (joystick->hwdata == NULL) {
		SDL_OutOfMemory();
		return -1;
	}
	joystick->nbuttons = buttons < PAD_MAX_BUTTONS ? buttons : PAD_MAX_BUTTONS;
	joystick->naxes = axes < PAD_MAX_AXES ? axes : PAD_MAX_AXES;
	joystick->nhats = 0;
	joystick->nballs = 0;
	return 0;
}

void SDL_SYS_JoystickUpdate(SDL_Joystick *joystick)
{
	int buttons[PAD_MAX_BUTTONS], axes[PAD_MAX_AXES], i;
	struct joystick_hwdata *old = joystick->hwdata;
	if (old == NULL) return;
	if (!korweb_pad_read(joystick->index, buttons, joystick->nbuttons, axes, joystick->naxes)) return;
	for (i = 0; i < joystick->nbuttons; i++) {
		if (buttons[i] != old->buttons[i]) {
			SDL_PrivateJoystickButton(joystick, (Uint8)i, buttons[i] ? SDL_PRESSED : SDL_RELEASED);
			old->buttons[i] = buttons[i];
		}
	}
	for (i = 0; i < joystick->naxes; i++) {
		if (axes[i] != old->axes[i]) {
			SDL_PrivateJoystickAxis(joystick, (Uint8)i, (Sint16)axes[i]);
			old->axes[i] = axes[i];
		}
	}
}

void SDL_SYS_JoystickClose(SDL_Joystick *joystick)
{
	SDL_free(joystick->hwdata);
	joystick->hwdata = NULL;
}

void SDL_SYS_JoystickQuit(void)
{
}
