#ifndef KOR_VIDEO_IMAGE_H
#define KOR_VIDEO_IMAGE_H

#include <string>

#include <SDL.h>

// How image files are read: KOR_SurfaceLoad and everything
// built on it (KOR_Surface::LoadIMG, frame images of KOR_SpriteBase::init
// and the sprite sheets their regions are cut from, the images kor-sprite
// reads) check a file before any decoder sees it, and refuse what is not
// safe to decode.
//
//   KOR_SetImageLimits(2048, 2048, 1 << 22);  // a handheld game: smaller images only
//   SDL_Surface* img = KOR_SurfaceLoad("images/huge.png");
//   if (img == NULL) printf("%s\n", SDL_GetError());  // the reason
//
// The checks, in order; the first that fails refuses the file, with the
// reason in SDL_GetError():
// - the file is a regular file (opened without blocking, so a pipe or a
//   device never stalls the load) of at most 256 MiB;
// - its format, from its first bytes (never from its name), is one of:
//   PNG  (signature, then an IHDR chunk: size; every chunk must fit in the
//        file up to IEND), decoded by SDL_image's PNG reader (libpng);
//   BMP  ("BM", a Windows or OS/2 info header: size, 1, 4, 8, 16, 24 or 32
//        bits a pixel, uncompressed or with bit fields, and palette and
//        pixel rows inside the file), decoded by SDL's BMP reader;
//   GIF  ("GIF87a"/"GIF89a": size of the first image), decoded with giflib
//        into an 8-bit surface with its colour map (256 entries) and its
//        transparent index as colour key;
//   JPEG (SOI, then the markers up to the first frame header: size),
//        decoded by SDL_image's JPEG reader (libjpeg);
//   PCX  (version 5: size, planes and bits SDL_image reads, rows and their
//        runs inside the file), decoded by SDL_image's PCX reader;
//   TGA  (no signature: a file whose name ends in ".tga" and matches none
//        of the above, as SDL_image takes it; type, depth, colour map, rows
//        and their run-length packets inside the file), decoded by
//        SDL_image's TGA reader.
//   Anything else (TIFF, XPM ... or no image at all) is refused, as are
//   compressed BMPs (RLE);
// - a BMP of 32 bits a pixel keeps its alpha on both SDL implementations,
//   as SDL 2 reads it (uncompressed: the fourth byte, unless it is 0
//   everywhere; bit fields: the alpha mask of a longer header);
// - width and height are 1 or more and within the limits below: over them
//   the file is refused before decoding, and an ERROR line gives the image's
//   size and the limits ("*KOR_SurfaceLoad: ERROR image '..' is WxH
//   (N pixels), over the limit of WxH and N pixels");
// - a row at 4 bytes a pixel fits SDL 1.2's 16-bit pitch (at most 16383
//   pixels wide), so that the image can be converted to any display format,
//   and its rows lie within SDL 1.2's 16-bit rectangles (at most 32768);
// - after decoding: the surface has the size the header gave, and every
//   pixel of a palette image indexes a colour of its palette.

// Loads a PNG, BMP, GIF, JPEG, PCX or TGA file without conversion, after the checks
// above (a regular file, a format read from its own header, a
// size within the limits). Returns the image, or null when the file cannot
// be loaded or file is null (SDL_GetError() says why). Logs nothing, but for
// an image over the size limits (an ERROR line with its size and the
// limits). The caller owns the result and releases it with SDL_FreeSurface.
SDL_Surface* KOR_SurfaceLoad(const char* file);
SDL_Surface* KOR_SurfaceLoad(const std::string& file);

// The reason the last KOR_SurfaceLoad that failed gave (what SDL_GetError()
// said right then), kept until the next failed load, whatever is called in
// between: after a frame set's "\tframe N: ERROR loading frame" line, or a
// KOR_Surface::LoadIMG ERROR line, it tells the game why. "" before any
// failure. The text belongs to the toolkit.
// (The toolkit's loaders write a reason line of their own after their
// ERROR line: "*KOR_Surface.LoadIMG: Reason: No such file or directory".)
//   if (set.init("sprites/hero") != 0) printf("because: %s\n", KOR_SurfaceLoadError());
const char* KOR_SurfaceLoadError();

// The default limits: what SDL 1.2 can hold. 16383 pixels wide (a row of
// 4-byte pixels in its 16-bit pitch), 32768 tall (the rows its 16-bit
// rectangles reach) and 2^26 pixels in all (256 MiB at 4 bytes a pixel: a
// 2048x32768 collision mask loads). Whatever limits are set, the pitch and
// the rectangles hold every image to 16383 x 32768.
#define KOR_IMAGE_MAX_WIDTH 16383
#define KOR_IMAGE_MAX_HEIGHT 32768
#define KOR_IMAGE_MAX_PIXELS (1L << 26)
// The square side of the earlier defaults, for games that name it.
#define KOR_IMAGE_MAX_SIDE 16384

// Sets the largest image that is decoded, for the whole process: width and
// height in pixels and their product. Returns 0, or 1 when a value is below
// 1 (an ERROR line says so and the limits stay as they were).
int KOR_SetImageLimits(int max_width, int max_height, long max_pixels);

// The limits in force; any pointer may be null.
void KOR_GetImageLimits(int* max_width, int* max_height, long* max_pixels);

#endif
