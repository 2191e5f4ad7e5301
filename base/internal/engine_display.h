#ifndef KOR_INTERNAL_ENGINE_DISPLAY_H
#define KOR_INTERNAL_ENGINE_DISPLAY_H

// The engine's opt-in logical display and profiles, for
// KOR_Engine::initialize only (games set the engine's settings instead).

#include <SDL.h>

class KOR_Engine;

// Whether initialize opens a logical display instead of the target's
// display: a profile (KOR_PROFILE in the environment, written into
// machine_profile, or machine_profile itself) or any logical display setting
// on the generic or GP2X target. Logs an ERROR for a profile that does not
// exist (none is then used). Prints nothing otherwise.
bool KOR_EngineDisplayWanted(KOR_Engine& engine);

// Opens it: logs the target's "Creating main ... surface" line, the
// profile's line and the display's, and returns the logical surface; null
// after the target's ERROR line when it cannot be opened.
SDL_Surface* KOR_EngineDisplayOpen(KOR_Engine& engine);

#endif
