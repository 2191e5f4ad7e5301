#ifndef KOR_INTERNAL_ENGINE_LOG_H
#define KOR_INTERNAL_ENGINE_LOG_H

// Internal: not installed, games do not include it.

// How many times KOR_SetLog has set a level: the frame loop quietens the
// log at its first frame only when the game has not set one since the loop
// was made.
unsigned long KOR_LogChanges();

#endif
