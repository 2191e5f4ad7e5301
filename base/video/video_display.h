#ifndef KOR_VIDEO_DISPLAY_H
#define KOR_VIDEO_DISPLAY_H

// The logical display (KOR_DisplayOpen, KOR_Present, KOR_PresentRects) moved to engine/engine_display.h; this header is kept
// for games that include it by its old path, and includes only that one.
#include "engine/engine_display.h"

#endif
