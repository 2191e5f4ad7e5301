#ifndef KOR_VIDEO_H
#define KOR_VIDEO_H

// The video toolkit: everything that loads and draws. Each part has its own
// header, all included here:
//   video_alpha.h    KOR_SetAlphaThreshold: how images and frames with alpha are blended
//   video_basic.h    KOR_Surface, ZUL_SurfaceDraw: images and blits
//   video_colors.h   KOR_Colors: the palette of named colours
//   video_convert.h  KOR_SurfaceConvert, KOR_DisplayFormat: images in the display's format
//   video_fonts.h    KOR_Font: TrueType text
//   video_image.h    KOR_SurfaceLoad, KOR_SetImageLimits: which image files are read, and how large
//   video_info.h     KOR_InfoReader: a sprite directory's info file read from memory
//   video_pixel.h    KOR_GetPixel, KOR_PixelValue: a pixel's value
//   video_png.h      KOR_SavePNG: a surface (a screenshot) saved as PNG
//   video_fill.h     KOR_FillRect: a rectangle filled with one pixel value, as SDL_FillRect fills it, faster
//   video_rect.h     KOR_Rect: int rectangles (move, inflate, clamp, overlaps, contains, unite)
//   video_frames.h   KOR_SpriteBase: frame sets, the frames sprites show
//   video_sprites.h  KOR_Sprite, Sprite_Collide, KOR_SpritePresent: animated sprites (includes video_frames.h)
// The display they draw onto, with KOR_Present, KOR_PresentRects and the
// scaler behind them, is the engine's (engine/engine_display.h,
// engine/engine_scale.h), included here too. The clipping, blits and row
// copies behind these draws, the file checks and
// the decoders are the toolkit's own, not installed.
//
// All of it draws onto surfaces the caller passes, as a rule the display
// that KOR_Engine::initialize hands back, and needs that call first: frames
// are converted to the display's format and text needs SDL_ttf started.
//
//   #include "video/video.h"
//
//   KOR_Surface logo;                        // an image: loaded, drawn, freed
//   logo.LoadIMG("images/logo.png");
//   logo.draw(screen);
//   KOR_SpriteBase spin;                     // frames, shared by sprites
//   spin.init("sprites/spin");
//   KOR_Sprite s;                            // one of them on the screen
//   s.init(&spin, screen);
//   s.set(200, 100);
//   s.draw();
//   SDL_Flip(screen);
//   s.free(); spin.free(); logo.free();

#include "video_alpha.h"
#include "video_basic.h"
#include "video_colors.h"
#include "video_convert.h"
#include "video_fonts.h"
#include "video_image.h"
#include "video_info.h"
#include "video_pixel.h"
#include "video_png.h"
#include "video_fill.h"
#include "video_rect.h"
#include "engine/engine_display.h"
#include "video_frames.h"
#include "video_sprites.h"

#endif
