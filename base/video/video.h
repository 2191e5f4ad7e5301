#ifndef KOR_VIDEO_H
#define KOR_VIDEO_H

// The video toolkit: surfaces and blits, the palette, fonts and sprites.
#include "video_basic.h"
#include "video_colors.h"
#include "video_fonts.h"
#include "video_sprites.h"

#endif
