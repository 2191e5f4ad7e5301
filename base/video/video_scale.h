#ifndef KOR_VIDEO_SCALE_H
#define KOR_VIDEO_SCALE_H

// The nearest-neighbour scaler (KOR_ScaleRect) moved to engine/engine_scale.h; this header is kept
// for games that include it by its old path, and includes only that one.
#include "engine/engine_scale.h"

#endif
