#include "engine_log.h"
#include "internal/engine_log.h"

#include <cstdarg>
#include <cstdio>

static int log_level = KOR_LOG_ALL;
static unsigned long log_changes = 0;

int KOR_SetLog(int level)
{
    if (level != KOR_LOG_NONE && level != KOR_LOG_ERRORS && level != KOR_LOG_ALL) {
        KOR_LogError("*KOR_SetLog: ERROR unknown log level %i (KOR_LOG_NONE 0, KOR_LOG_ERRORS 1, KOR_LOG_ALL 2)\n",
                     level);
        return 1;
    }
    log_level = level;
    log_changes++;
    return 0;
}

unsigned long KOR_LogChanges()
{
    return log_changes;
}

int KOR_GetLog()
{
    return log_level;
}

// Prints a line of the given level when the log level keeps it.
static void log_line(int level, const char* format, va_list args)
{
    if (log_level >= level) vprintf(format, args);
}

void KOR_Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    log_line(KOR_LOG_ALL, format, args);
    va_end(args);
}

void KOR_LogError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    log_line(KOR_LOG_ERRORS, format, args);
    va_end(args);
}
