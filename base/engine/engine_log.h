#ifndef KOR_ENGINE_LOG_H
#define KOR_ENGINE_LOG_H

// How much the toolkit writes to standard output. Every line the toolkit
// prints goes through here, so a game can quieten it: a text drawn every
// frame logs its position on every draw at the default level.
//
//   KOR_SetLog(KOR_LOG_ERRORS);   // from now on only ERROR and Warning lines
//   ...
//   KOR_SetLog(KOR_LOG_ALL);      // back to every line
//
// The level holds for the whole process and may be changed at any time,
// also before KOR_Engine::initialize (which then prints its banner or not).
// A game's frame loop made with its arguments (KOR_Loop, game/game_loop.h)
// sets KOR_LOG_ERRORS from its first frame on unless the game is run with
// --verbose or has set a level itself.

#define KOR_LOG_NONE 0    // nothing at all
#define KOR_LOG_ERRORS 1  // only lines that report an ERROR or a Warning (and the reason lines after them)
#define KOR_LOG_ALL 2     // every line (the default)

// Sets the level. Returns 0, or 1 for a level that is none of the three:
// an ERROR line says so (when the current level shows errors) and the
// level stays as it was.
int KOR_SetLog(int level);

// The current level.
int KOR_GetLog();

// The toolkit's own output, printf-style, written to standard output as
// formatted: KOR_Log for what is loaded and drawn (only at KOR_LOG_ALL),
// KOR_LogError for ERROR and Warning lines (at KOR_LOG_ERRORS and above).
void KOR_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KOR_LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif
