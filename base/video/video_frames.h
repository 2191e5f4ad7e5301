#ifndef KOR_VIDEO_FRAMES_H
#define KOR_VIDEO_FRAMES_H

// Frame sets: the heavy, shared part of an animated sprite (KOR_SpriteBase),
// the frame images loaded once; the sprites that show them are in
// video_sprites.h, which includes this header.
//
//   KOR_SpriteBase spin;                    // owns the frames
//   if (spin.init("sprites/spin") != 0) { /* log says why; frames loaded so far usable */ }
//   ...                                     // sprites show it (video_sprites.h)
//   spin.free();                            // the frames, after every sprite using them

#include <string>
#include <vector>

#include <SDL.h>

#include "engine/engine_record.h"  // KOR_OwningRecord

// The limits of a frame set's load (KOR_SpriteBase::init):
// names and paths are held to what the info format has always allowed, 254
// characters (a 255-byte buffer with its terminator); more frames than
// KOR_INFO_MAX_FRAMES cannot be held in memory as surfaces anyway, so a
// header declaring more is treated as broken; an info file larger than
// KOR_INFO_MAX_FILE bytes is refused rather than read (a real one is a few
// lines a frame, and the whole file is held while it is read).
#define KOR_INFO_MAX_NAME 254
#define KOR_INFO_MAX_FRAMES (1 << 20)
#define KOR_INFO_MAX_FILE (64u << 20)

struct KOR_FrameRuns;

// One frame of a frame set made in code (KOR_SpriteBase::initFrames).
struct KOR_FrameSpec {
    const char* image;  // path of the image file, as given (not relative to any directory)
    int x, y, w, h;     // the region of the image the frame shows; all 0: the whole image
    int pause;          // milliseconds on screen at speed 1.0
    int red, green, blue;  // colour key; red -1: none (a key the file brings stays)
};

// One frame of a frame set.
struct KOR_SpriteFrame {
    SDL_Surface* image;  // the frame in display format, colour key applied or alpha kept; owned by the frame set
    int pause;           // milliseconds on screen at speed 1.0
    KOR_FrameRuns* runs = NULL;  // Private: a keyed or alpha frame's runs as sprites draw them, or null; owned by the set
};

// A frame set: the shared, read-only part of an animated sprite, loaded from
// a sprite directory whose "info" file lists the frame images. The frame set
// owns its frame array and frame images; any number of sprites can show it.
// Loading converts frames to the display format, so the display must be open.
//
// The info file (its format in full: video_info.h):
//   FILES: 3
//   # name  pause  red green blue   (red -1: no colour key)
//   spin0.png 100 255 0 255
//   spin1.png 100 255 0 255
//   spin2.png 100 255 0 255
//
// - Lines may be of any length; image names and built paths "dir/name" (and
//   "dir/info") may have at most 254 characters; counts from 0 to 1048576;
//   the info file must be a regular file of at most 64 MiB.
//
// Alpha: a frame whose image has an alpha channel with at least one pixel
// that is not fully opaque (an RGBA PNG with transparent or half-transparent
// pixels) keeps its per-pixel alpha and is drawn blended over the target;
// the info line's colour key does not apply to it. Every other frame (no
// alpha channel, or one that is opaque everywhere) is converted without
// alpha and keyed by its info line. A set may mix both.
//
// Sprite sheets: "name@x,y,w,h" names the w by h rectangle of the image
// whose top-left corner is (x, y), in plain decimal digits, x and y 0 or
// more, w and h 1 or more, inside the image (KOR_InfoSplit in video_info.h).
// Each frame is cut from its image and then keyed, or keeps its alpha, on
// its own pixels. An image that several lines name is decoded once per init.
// A text after the last '@' that is no region ("ball@2x.png") leaves the
// whole name a file name.
//   FILES: 3
//   ball.png@0,0,12,12   100 -1 0 0
//   ball.png@12,0,12,12  100 -1 0 0
//   ball.png@24,0,12,12  100 -1 0 0
//
// Keyed and alpha frames are RLE-accelerated (SDL_RLEACCEL): lock a frame
// image (SDL_LockSurface when SDL_MUSTLOCK says so) before reading its pixels.
// Sprites draw a keyed frame of 2 to 4 bytes a pixel onto a target of its
// format from a copy of its opaque pixels made at load (the frame's runs),
// faster than SDL's RLE blit and pixel for pixel what the blit would draw; an alpha frame is drawn onto a 16- or 32-bit display from runs
// too, blended exactly (video_alpha.h: faint pixels left out at 16 bits);
// so change no frame image after the load.
// The memory budget of one frame set: the bytes its frames may keep, for
// every load of a frame set in the process. A frame keeps its image in the
// display's format and, where sprites draw it from them, its runs (a copy
// of its visible pixels, and an alpha frame's blend windows); both are
// counted as they are made, on either SDL implementation (SDL's own
// run-length encoding replaces the pixels it encodes). Before each frame is
// decoded, cut from its sheet or converted, the load checks that the frame
// still fits at 4 bytes a pixel, and once it is converted that its image
// and runs do; one that does not is released and fails the load (-1) with
// "\tframe N: ERROR frame '<path>' (WxH) would bring the frame set over its
// memory budget of B bytes (H held)", the frames before it loaded (as for
// any failed frame). Measured, the process grows by the budget and at most
// 5 % more (the surfaces' own records and the allocator's), and by the
// sheets being cut. Default KOR_FRAMESET_BUDGET, 256 MiB: 1000 opaque frames
// of 256 x 256 at 32 bits, fewer with runs (a keyed frame of 256 x 256 keeps
// up to twice its pixels, an alpha frame up to five times).
#define KOR_FRAMESET_BUDGET (256LL << 20)
// Sets the budget; returns 0, or 1 when bytes is below 1 (an ERROR line
// says so and the budget stays as it was).
int KOR_SetFrameSetBudget(long long bytes);
// The budget in force.
long long KOR_GetFrameSetBudget();

// KOR_SpriteBase's fields, all of them (its moves take them whole).
class KOR_SpriteBaseFields : public KOR_OwningRecord {
public:
    KOR_SpriteFrame* mAnim = NULL;  // the frames, mNumframes of them usable; allocated by init
    int mBuilt = 0;                 // 1 once init has read the header and allocated the frames
    int mNumframes = 0;             // number of frames loaded and usable
    int mW = 0;                     // width of the first frame loaded, 0 before
    int mH = 0;                     // height of the first frame loaded, 0 before
};

class KOR_SpriteBase : public KOR_SpriteBaseFields {
public:
    // A new set: empty, unbuilt; no SDL work. A set owns its frames, so it
    // cannot be copied (two copies would free them twice); moving hands the
    // frames on and leaves the source empty and unbuilt. Sprites bound to the
    // source stay bound to it (and draw nothing from it) until they are bound
    // again with KOR_Sprite::init.
    KOR_OWNING_RECORD(KOR_SpriteBase);

    // Loads the frame set from the directory dir (no trailing slash) and
    // logs each frame. A frame set loaded before is released first, once the
    // info file has been opened. Returns 0 when the info file was read to its
    // end or to the declared count (mNumframes is then the number of frame
    // lines found, at most the declared count), or -1 when:
    // - the info file cannot be opened ("ERROR opening file <path>" and an
    //   empty line; the frame set is left unchanged);
    // - the info file cannot be read, or the header's count is negative or
    //   too large (nothing is allocated, the set is empty and unbuilt);
    // - a frame's name or path is too long, its region is malformed or lies
    //   outside its image, its image cannot be loaded or the frame cannot
    //   be converted to the display format (mBuilt is 1 and the frames
    //   before it stay loaded and usable: mNumframes counts them). Each
    //   such failure logs one "\tframe <n>: ERROR ..." line with the path;
    //   an image that cannot be loaded is followed by a line saying why,
    //   "\tframe <n>: Reason: No such file or directory";
    // - memory runs out ("ERROR out of memory" or the step's own line; the
    //   frames loaded so far stay usable).
    int init(const char* dir);
    int init(const std::string& dir);

    // Frame sets made in code, beside init(dir): the frames and their log
    // lines are those of the equivalent info file (the same checks, limits,
    // alpha rules and decode-once cache, one "\tframe N: path" line a
    // frame), but paths are taken as the caller gives them, relative to the
    // working directory, and may hold white space. Each releases the set
    // loaded before first, then returns 0 or -1 as init does; a failed frame
    // logs its "\tframe N: ERROR ..." line and leaves frames 0 to N-1.
    // red, green, blue: the colour key of every frame (red -1: none).
    //
    //   hero.initFiles({"art/hero0.png", "art/hero1.png"}, 120);
    //   hero.initNumbered("art/hero%d.png", 0, 4, 120);         // hero0.png .. hero3.png
    //   balls.initSheet("art/balls.png", 12, 12, 80, 255, 0, 255); // magenta keyed out
    //   KOR_FrameSpec f[] = {{"art/a.png", 0, 0, 0, 0, 100, -1, 0, 0},
    //                        {"art/b.png", 0, 0, 16, 16, 50, 0, 0, 0}};
    //   mixed.initFrames(f, 2);

    // One frame from each file, in order, each pause ms long.
    int initFiles(const std::vector<std::string>& files, int pause, int red = -1, int green = 0, int blue = 0);

    // count frames from the files that pattern names with the numbers first
    // to first + count - 1 in place of its one "%d" (or "%0Wd", padded with
    // zeros to W digits; "%%" is a '%'). A pattern with no number, two or
    // another '%' form logs an ERROR line and gives -1, the set empty.
    int initNumbered(const char* pattern, int first, int count, int pause, int red = -1, int green = 0,
                     int blue = 0);
    int initNumbered(const std::string& pattern, int first, int count, int pause, int red = -1, int green = 0,
                     int blue = 0);

    // The sheet image cut into w by h cells, left to right, top to bottom,
    // leaving out the cells in which no pixel is visible (alpha 0 in an
    // image with alpha; the key colour, or the file's own key, in one
    // without), as `kor-sprite grid` does; pixels right of and below the
    // last whole cell are not used. Frame N's path in the log is
    // "image@x,y,w,h", as an info line naming the region would give it. A
    // sheet that cannot be loaded, cells below 1x1 or more cells than
    // KOR_INFO_MAX_FRAMES (counted before any is listed) give an ERROR line
    // with the reason and -1, the set empty; a sheet of only empty cells
    // gives a built set of no frame.
    int initSheet(const char* image, int w, int h, int pause, int red = -1, int green = 0, int blue = 0);
    int initSheet(const std::string& image, int w, int h, int pause, int red = -1, int green = 0, int blue = 0);

    // count frames given one by one (KOR_FrameSpec above).
    int initFrames(const KOR_FrameSpec* frames, int count);

    // The frames loaded and usable: how many (0 for an empty or unbuilt set),
    // and frame n, or null when n is not one of them. The frame and its
    // image stay the set's; they live until free() or the next init.
    int frameCount() const { return mAnim != NULL && mNumframes > 0 ? mNumframes : 0; }
    const KOR_SpriteFrame* frame(int n) const { return n >= 0 && n < frameCount() ? &mAnim[n] : NULL; }

    // Releases the frames and leaves the set empty and unbuilt; safe to call
    // again and on a new set. Sprites showing the set must not be drawn
    // afterwards until they are bound again with KOR_Sprite::init.
    void free();

};

#endif
