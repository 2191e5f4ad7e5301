#ifndef KOR_ENGINE_LOOP_H
#define KOR_ENGINE_LOOP_H

// The frame loop (KOR_Loop) moved to game/game_loop.h; this header is kept
// for games that include it by its old path, and includes only that one.
#include "game/game_loop.h"

#endif
