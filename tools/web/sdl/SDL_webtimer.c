/* KOR's browser back end of SDL 1.2: the clock.
 *
 * Built in the place of SDL's dummy timer (SDL_config.h of this directory).
 * SDL_GetTicks counts milliseconds from SDL_StartTicks on the browser's
 * clock (performance.now()); SDL_Delay gives the browser the turn for that
 * long (emscripten_sleep: the program is linked with -sASYNCIFY, so a game's
 * own while loop can wait without holding the page). SDL_AddTimer and
 * SDL_SetTimer need a thread, which the browser build has not: they fail
 * with SDL's "not supported" error. */
#include "SDL_config.h"

#include <emscripten.h>

#include "SDL_timer.h"
#include "SDL_timer_c.h"

extern void KORWEB_Yielded(void);  /* SDL_webvideo.c */

static double start_ms = 0.0;

void SDL_StartTicks(void)
{
	start_ms = emscripten_get_now();
}

Uint32 SDL_GetTicks(void)
{
	return (Uint32)(Uint64)(emscripten_get_now() - start_ms);
}

void SDL_Delay(Uint32 ms)
{
	emscripten_sleep(ms);
	KORWEB_Yielded();
}

int SDL_SYS_TimerInit(void)
{
	return 0;
}

void SDL_SYS_TimerQuit(void)
{
}

int SDL_SYS_StartTimer(void)
{
	SDL_SetError("Timers are not supported in the browser build");
	return -1;
}

void SDL_SYS_StopTimer(void)
{
}
