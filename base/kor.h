#ifndef KOR_H
#define KOR_H

// The whole toolkit in one include: SDL and its companion libraries, the
// engine and the video toolkit.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include "engine/engine_base.h"
#include "engine/machine_gp2x.h"
#include "video/video.h"

#endif
