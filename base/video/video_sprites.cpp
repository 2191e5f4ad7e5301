#include "video_sprites.h"

// Frame sets, sprites and collision: not written yet.
