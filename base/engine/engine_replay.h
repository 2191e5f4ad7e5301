#ifndef KOR_ENGINE_REPLAY_H
#define KOR_ENGINE_REPLAY_H

// A frame loop's records (KOR_Replay) moved to game/game_replay.h; this header is kept
// for games that include it by its old path, and includes only that one.
#include "game/game_replay.h"

#endif
