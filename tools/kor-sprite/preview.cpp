// kor-sprite preview DIR OUT [--scale N] [--font FILE] [--depth 16|32]:
// every frame of the set, in order, on a checkerboard, drawn as the toolkit
// draws it on a display of that depth (colour key and alpha honoured, alpha
// blended exactly, faint pixels left out at 16 bits), with its number and
// pause under it, saved as PNG.
#include <algorithm>
#include <cstdio>
#include <string>

#include <SDL_ttf.h>

#include "kor_sprite.h"
#include "video/video_basic.h"
#include "video/video_fonts.h"
#include "video/video_info.h"
#include "video/video_png.h"
#include "video/video_sprites.h"

namespace kor_sprite {

namespace {

// The layout, in pixels of the sheet (kor-sprite(1) gives the same).
const int kGap = 8;          // around and between cells
const int kMinCellW = 64;    // a cell is at least this wide, for its labels
const int kLabelH = 30;      // two lines of text under each frame
const int kRowWidth = 1024;  // cells are put in rows of about this width
const int kChecker = 8;      // checkerboard squares, from each frame's top-left corner
const int kMaxSide = 16384;  // the sheet's largest width or height
const Uint8 kLight = 0xCC, kDark = 0x99;
const SDL_Color kInk = {0, 0, 0, 0};

void fill_rect(SDL_Surface* s, int x, int y, int w, int h, Uint8 grey)
{
    SDL_Rect r = {(Sint16)x, (Sint16)y, (Uint16)w, (Uint16)h};
    SDL_FillRect(s, &r, SDL_MapRGB(s->format, grey, grey, grey));
}

void checkerboard(SDL_Surface* s, int x0, int y0, int w, int h)
{
    for (int y = 0; y < h; y += kChecker) {
        for (int x = 0; x < w; x += kChecker) {
            bool light = ((x / kChecker + y / kChecker) % 2) == 0;
            fill_rect(s, x0 + x, y0 + y, std::min(kChecker, w - x), std::min(kChecker, h - y), light ? kLight : kDark);
        }
    }
}

// The frame enlarged n times (each pixel an n x n block), in its own format
// with its colour key and alpha; null when there is no memory.
SDL_Surface* enlarge(SDL_Surface* frame, int n)
{
    const SDL_PixelFormat* f = frame->format;
    SDL_Surface* big = SDL_CreateRGBSurface(SDL_SWSURFACE, frame->w * n, frame->h * n, f->BitsPerPixel, f->Rmask,
                                            f->Gmask, f->Bmask, f->Amask);
    if (big == NULL) return NULL;
    if (SDL_MUSTLOCK(frame) && SDL_LockSurface(frame) != 0) {
        SDL_FreeSurface(big);
        return NULL;
    }
    const int bpp = f->BytesPerPixel;
    for (int y = 0; y < big->h; y++) {
        const Uint8* src = (const Uint8*)frame->pixels + (size_t)(y / n) * frame->pitch;
        Uint8* dst = (Uint8*)big->pixels + (size_t)y * big->pitch;
        for (int x = 0; x < big->w; x++) {
            for (int b = 0; b < bpp; b++) dst[(size_t)x * bpp + b] = src[(size_t)(x / n) * bpp + b];
        }
    }
    if (SDL_MUSTLOCK(frame)) SDL_UnlockSurface(frame);
    SDL_SetAlpha(big, frame->flags & SDL_SRCALPHA, f->alpha);
    if (frame->flags & SDL_SRCCOLORKEY) SDL_SetColorKey(big, SDL_SRCCOLORKEY, f->colorkey);
    return big;
}

}  // namespace

int preview(const std::string& given, const std::string& out, int scale, const std::string& font, int depth)
{
    const std::string dir = strip_slashes(given);
    if (!open_display(depth)) return kFailed;
    if (!TTF_WasInit() && TTF_Init() < 0) {
        say("cannot start SDL_ttf: %s", SDL_GetError());
        return kFailed;
    }

    // Sized before loading: a set with more frames than rows of the sheet
    // can hold is refused unread, and the frames may hold no more memory
    // than the largest sheet shows at this scale.
    std::string text, why;
    if (read_text_file(dir + "/info", text, why)) {
        KOR_InfoReader info;
        info.start(text.data(), text.size());
        long long lines = 0;
        if (info.count > 0 && info.count <= kMaxFrames) {
            while (info.next()) lines++;
        }
        const long long most_cols = std::max(1, kRowWidth / (kMinCellW + kGap));
        const long long least_h = kGap + (lines + most_cols - 1) / most_cols * ((long long)scale + kLabelH + kGap);
        if (least_h > kMaxSide) {
            say("%s has %lld frames: the contact sheet would be at least %lld pixels high, more than %i", dir.c_str(),
                lines, least_h, kMaxSide);
            return kFailed;
        }
    }
    const long long budget = KOR_GetFrameSetBudget();
    KOR_SetFrameSetBudget(std::min(budget, (long long)kMaxSide * kMaxSide * 4 / ((long long)scale * scale)));
    KOR_SpriteBase set;
    int rc = 0;
    std::string log = quietly([&] { rc = set.init(dir.c_str()); });
    KOR_SetFrameSetBudget(budget);
    if (rc != 0) {
        say("%s does not load: %s (kor-sprite check %s lists every problem)", dir.c_str(), last_error(log).c_str(),
            dir.c_str());
        set.free();
        return kFailed;
    }
    const int n = set.frameCount();
    if (n == 0) {
        say("%s has no frames to show", dir.c_str());
        set.free();
        return kFailed;
    }

    KOR_Font label;
    int font_rc = 0;
    quietly([&] { font_rc = label.LoadTTF(font, 11); });
    if (font_rc != 0) {
        say("cannot load the font '%s' for the labels (--font FILE names another)", font.c_str());
        set.free();
        return kFailed;
    }
    label.mode = TEXT_BLENDED;
    label.color = kInk;

    long long fw = 0, fh = 0;
    for (int i = 0; i < n; i++) {
        fw = std::max<long long>(fw, set.frame(i)->image->w);
        fh = std::max<long long>(fh, set.frame(i)->image->h);
    }
    const long long cell_w = std::max<long long>(fw * scale, kMinCellW), cell_h = fh * scale;
    const long long cols = std::max<long long>(1, std::min<long long>(n, kRowWidth / (cell_w + kGap)));
    const long long rows = (n + cols - 1) / cols;
    const long long W = kGap + cols * (cell_w + kGap), H = kGap + rows * (cell_h + kLabelH + kGap);
    if (W > kMaxSide || H > kMaxSide) {
        say("the contact sheet would be %lldx%lld pixels, more than %i a side (try a smaller --scale)", W, H, kMaxSide);
        label.free();
        set.free();
        return kFailed;
    }

    SDL_PixelFormat* fmt = SDL_GetVideoSurface()->format;
    SDL_Surface* sheet =
        SDL_CreateRGBSurface(SDL_SWSURFACE, (int)W, (int)H, fmt->BitsPerPixel, fmt->Rmask, fmt->Gmask, fmt->Bmask, 0);
    if (sheet == NULL) {
        say("no memory for a %lldx%lld contact sheet: %s", W, H, SDL_GetError());
        label.free();
        set.free();
        return kFailed;
    }
    SDL_FillRect(sheet, NULL, SDL_MapRGB(sheet->format, 255, 255, 255));

    int status = kClean;
    quietly([&] {
        for (int i = 0; i < n && status == kClean; i++) {
            SDL_Surface* frame = set.frame(i)->image;
            const int x = (int)(kGap + (i % cols) * (cell_w + kGap));
            const int y = (int)(kGap + (i / cols) * (cell_h + kLabelH + kGap));
            checkerboard(sheet, x, y, frame->w * scale, frame->h * scale);
            // A frame with alpha goes through a copy of its own pixels (no
            // RLE) that is blended as sprites blend it on the display.
            const bool alpha = (frame->flags & SDL_SRCALPHA) != 0 && frame->format->Amask != 0;
            SDL_Surface* big = scale == 1 && !alpha ? frame : enlarge(frame, scale);
            if (big == NULL) {
                status = kFailed;
                break;
            }
            if (alpha) KOR_BlendExactly(big);
            ZUL_SurfaceDraw(sheet, big, x, y);
            if (big != frame) SDL_FreeSurface(big);
            label.draw("#" + std::to_string(i), sheet, x, (int)(y + cell_h + 1));
            label.draw(std::to_string(set.frame(i)->pause) + " ms", sheet, x, (int)(y + cell_h + 15));
        }
    });
    if (status != kClean) say("no memory to enlarge the frames %i times", scale);

    if (status == kClean) {
        int saved = 0;
        log = quietly([&] { saved = KOR_SavePNG(sheet, out.c_str()); });
        if (saved != 0) {
            say("cannot write %s: %s", out.c_str(), last_error(log).c_str());
            status = kFailed;
        } else {
            printf("%s: %lldx%lld, %i frame%s\n", out.c_str(), W, H, n, n == 1 ? "" : "s");
        }
    }
    SDL_FreeSurface(sheet);
    label.free();
    set.free();
    return status;
}

}  // namespace kor_sprite
