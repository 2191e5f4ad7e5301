#include "engine_log.h"

#include <cstdarg>
#include <cstdio>

static int log_level = KOR_LOG_ALL;

int KOR_SetLog(int level)
{
    if (level != KOR_LOG_NONE && level != KOR_LOG_ERRORS && level != KOR_LOG_ALL) {
        KOR_LogError("*KOR_SetLog: ERROR unknown log level %i (KOR_LOG_NONE 0, KOR_LOG_ERRORS 1, KOR_LOG_ALL 2)\n",
                     level);
        return 1;
    }
    log_level = level;
    return 0;
}

int KOR_GetLog()
{
    return log_level;
}

void KOR_Log(const char* format, ...)
{
    if (log_level < KOR_LOG_ALL) return;
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

void KOR_LogError(const char* format, ...)
{
    if (log_level < KOR_LOG_ERRORS) return;
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}
