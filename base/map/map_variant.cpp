#include "internal/map_variant.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/engine_log.h"
#include "internal/video_image_check.h"  // KOR_SurfaceLoadReason
#include "internal/video_runs.h"
#include "internal/video_simd.h"  // the windows of alpha runs, for their bound
#include "video/video_basic.h"
#include "video/video_convert.h"
#include "video/video_image.h"

namespace {

// A variant's key: the gid with its flip flags, the layer's alpha, whether
// an animated tile is to be shown still (a frame of an animation), and the
// number of the layer's tint among the map's tints (0: none).
uint64_t variant_key(uint32_t gid, int alpha, bool still, uint32_t tint_number)
{
    return (uint64_t)gid | ((uint64_t)(alpha & 0xFF) << 32) | ((uint64_t)(still ? 1 : 0) << 40) |
           ((uint64_t)tint_number << 41);
}

// Qt's division by 255 of a product of two bytes, rounded as Tiled's
// pictures are.
inline Uint32 div255(Uint32 x)
{
    return (x + (x >> 8) + 0x80) >> 8;
}

// Makes the pixels of raw in the colour r, g, b transparent, as a colour key
// would: their alpha 0 in an image with alpha, the palette entry of exactly
// that colour keyed in one with a palette (SDL_MapRGB would give the nearest
// one), the colour keyed otherwise. False when raw cannot be locked.
bool key_colour(SDL_Surface* raw, Uint8 r, Uint8 g, Uint8 b)
{
    SDL_PixelFormat* fmt = raw->format;
    if (fmt->Amask != 0) {
        if (SDL_MUSTLOCK(raw) && SDL_LockSurface(raw) < 0) return false;
        for (int y = 0; y < raw->h; y++) {
            Uint8* row = (Uint8*)raw->pixels + (size_t)y * raw->pitch;
            for (int x = 0; x < raw->w; x++) {
                Uint8* p = row + (size_t)x * fmt->BytesPerPixel;
                Uint32 px = 0;
                memcpy(&px, p, fmt->BytesPerPixel < 4 ? fmt->BytesPerPixel : 4);
                Uint8 pr, pg, pb, pa;
                SDL_GetRGBA(px, fmt, &pr, &pg, &pb, &pa);
                if (pr == r && pg == g && pb == b) {
                    px = SDL_MapRGBA(fmt, pr, pg, pb, 0);
                    memcpy(p, &px, fmt->BytesPerPixel < 4 ? fmt->BytesPerPixel : 4);
                }
            }
        }
        if (SDL_MUSTLOCK(raw)) SDL_UnlockSurface(raw);
    } else if (fmt->palette != NULL) {
        for (int i = 0; i < fmt->palette->ncolors; i++) {
            const SDL_Color& c = fmt->palette->colors[i];
            if (c.r == r && c.g == g && c.b == b) {
                SDL_SetColorKey(raw, SDL_SRCCOLORKEY, (Uint32)i);
                break;
            }
        }
    } else {
        SDL_SetColorKey(raw, SDL_SRCCOLORKEY, SDL_MapRGB(fmt, r, g, b));
    }
    return true;
}

// Flips a copy of the w by h block at (x, y) of raw: diagonally (x and y
// swapped) first, then horizontally, then vertically, as Tiled applies the
// flags. The result has raw's format, palette and colour key.
SDL_Surface* flipped_copy(SDL_Surface* raw, int x, int y, int w, int h, uint32_t flags)
{
    SDL_Surface* block = KOR_SurfaceCopy(raw, x, y, w, h);
    if (block == NULL || (flags & (KOR_MAP_FLIP_H | KOR_MAP_FLIP_V | KOR_MAP_FLIP_D)) == 0) return block;
    bool d = (flags & KOR_MAP_FLIP_D) != 0;
    int ow = d ? h : w, oh = d ? w : h;
    SDL_PixelFormat* fmt = block->format;
    SDL_Surface* out = SDL_CreateRGBSurface(SDL_SWSURFACE, ow, oh, fmt->BitsPerPixel, fmt->Rmask, fmt->Gmask,
                                            fmt->Bmask, fmt->Amask);
    if (out == NULL) {
        SDL_FreeSurface(block);
        return NULL;
    }
    if (fmt->palette != NULL && out->format->palette != NULL)
        SDL_SetColors(out, fmt->palette->colors, 0, fmt->palette->ncolors);
    if (block->flags & SDL_SRCCOLORKEY) SDL_SetColorKey(out, SDL_SRCCOLORKEY, fmt->colorkey);
    if (fmt->Amask != 0) SDL_SetAlpha(out, SDL_SRCALPHA, SDL_ALPHA_OPAQUE);
    else SDL_SetAlpha(out, 0, SDL_ALPHA_OPAQUE);
    int bpp = fmt->BytesPerPixel;
    // Neither surface is RLE-encoded or locked by anyone else: both are new.
    SDL_LockSurface(block);
    SDL_LockSurface(out);
    for (int oy = 0; oy < oh; oy++)
        for (int ox = 0; ox < ow; ox++) {
            int tx = (flags & KOR_MAP_FLIP_H) ? ow - 1 - ox : ox;
            int ty = (flags & KOR_MAP_FLIP_V) ? oh - 1 - oy : oy;
            int sx = d ? ty : tx, sy = d ? tx : ty;
            memcpy((Uint8*)out->pixels + (size_t)oy * out->pitch + (size_t)ox * bpp,
                   (const Uint8*)block->pixels + (size_t)sy * block->pitch + (size_t)sx * bpp, (size_t)bpp);
        }
    SDL_UnlockSurface(out);
    SDL_UnlockSurface(block);
    SDL_FreeSurface(block);
    return out;
}

// How a variant's image is drawn: copied when it is opaque in the display's
// format, from runs when it is keyed or has alpha (and the runs can be
// made: a keyed tile of the toolkit's run depths, an alpha tile for a
// display of 2 or 4 bytes a pixel), by SDL's blit otherwise. An alpha
// tile's runs are made for the display's format and blend as an alpha
// sprite's frames do (video_alpha.h): exactly, and at 16 bits without its
// faintest pixels (KOR_SetAlphaThreshold).
void choose_draw(KOR_MapVariant& v)
{
    SDL_Surface* screen = SDL_GetVideoSurface();
    Uint32 fl = v.image->flags;
    if ((fl & (SDL_SRCCOLORKEY | SDL_SRCALPHA)) == 0 && screen != NULL &&
        v.image->format->BitsPerPixel == screen->format->BitsPerPixel &&
        v.image->format->Rmask == screen->format->Rmask && v.image->format->Gmask == screen->format->Gmask &&
        v.image->format->Bmask == screen->format->Bmask) {
        v.how = KOR_MAP_DRAW_COPY;
    } else if (((fl & SDL_SRCCOLORKEY) != 0 && (fl & SDL_SRCALPHA) == 0) ||
               ((fl & SDL_SRCALPHA) != 0 && v.image->format->Amask != 0)) {
        v.runs = KOR_MakeRuns(v.image);
        if (v.runs != NULL) v.how = KOR_MAP_DRAW_RUNS;
    }
}

// The most bytes the runs of a variant's image can hold (0: it is not
// drawn from runs), counted from its pixels before the runs are made, so
// that the runs of a large tile are held to the map's budget before they
// take the memory: its opaque pixels in the target's bytes, its runs'
// records, and for an alpha image a window of translucent pixels (a cache
// line of tints and its place) for every KOR_WINDOW2 or KOR_WINDOW4 pixels
// of each stretch of translucent pixels of a row, or fewer.
long long runs_bound(SDL_Surface* img)
{
    const SDL_PixelFormat* f = img->format;
    const Uint32 fl = img->flags;
    const bool keyed = (fl & SDL_SRCCOLORKEY) != 0 && (fl & SDL_SRCALPHA) == 0 && f->Amask == 0;
    const bool alpha = (fl & SDL_SRCALPHA) != 0 && f->Amask != 0 && f->BytesPerPixel == 4;
    SDL_Surface* screen = SDL_GetVideoSurface();
    const int bpp = alpha ? (screen != NULL ? screen->format->BytesPerPixel : 0) : f->BytesPerPixel;
    if ((!keyed && !alpha) || bpp < 2 || bpp > 4 || (alpha && bpp == 3)) return 0;
    if (SDL_MUSTLOCK(img) && SDL_LockSurface(img) < 0) return 0;
    const int span = bpp == 2 ? KOR_WINDOW2 : KOR_WINDOW4;
    const long long per_run = 8, per_window = 2 * sizeof(Uint16) + KOR_WINDOW_TINTS * sizeof(Uint16);
    long long bytes = 1024 + ((long long)img->h + 1) * 2 * sizeof(Uint32);
    for (int y = 0; y < img->h; y++) {
        const Uint8* row = (const Uint8*)img->pixels + (size_t)y * img->pitch;
        int before = 0, stretch = 0;  // the kind of the pixel before (0 none, 1 translucent, 2 drawn as it is)
        for (int x = 0; x <= img->w; x++) {
            int k = 0;
            if (x < img->w) {
                Uint32 px = 0;
                memcpy(&px, row + (size_t)x * f->BytesPerPixel, f->BytesPerPixel);
                if (keyed) {
                    k = (px & (f->Rmask | f->Gmask | f->Bmask)) == (f->colorkey & (f->Rmask | f->Gmask | f->Bmask)) ? 0 : 2;
                } else {
                    Uint32 a = (px & f->Amask) >> f->Ashift;
                    k = a == 0 ? 0 : a == 255 ? 2 : 1;
                }
            }
            if (k == 2) bytes += bpp + (before != 2 ? per_run : 0);
            if (k == 1) stretch++;
            if (k != 1 && stretch > 0) {
                bytes += (stretch + span - 1) / span * per_window;
                stretch = 0;
            }
            before = k;
        }
    }
    if (SDL_MUSTLOCK(img)) SDL_UnlockSurface(img);
    return bytes;
}

// img in the display's format with alpha, locked for its pixels to be
// changed; NULL when it cannot be made.
SDL_Surface* locked_alpha_copy(SDL_Surface* img)
{
    SDL_Surface* out = KOR_DisplayFormatAlpha(img);
    if (out == NULL) return NULL;
    if (SDL_MUSTLOCK(out) && SDL_LockSurface(out) < 0) {
        SDL_FreeSurface(out);
        return NULL;
    }
    return out;
}

// out of locked_alpha_copy unlocked, blended by its pixels' alpha.
SDL_Surface* unlocked_alpha(SDL_Surface* out)
{
    if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
    SDL_SetAlpha(out, SDL_SRCALPHA, SDL_ALPHA_OPAQUE);
    return out;
}

}  // namespace

SDL_Surface* KOR_MapTintedCopy(SDL_Surface* img, Uint32 tint)
{
    SDL_Surface* out = locked_alpha_copy(img);
    if (out == NULL) return NULL;
    SDL_PixelFormat* fmt = out->format;
    const Uint32 ta = tint >> 24, tr = (tint >> 16) & 0xFF, tg = (tint >> 8) & 0xFF, tb = tint & 0xFF;
    // As Tiled tints with Qt: the premultiplied pixel multiplied with the
    // opaque tint colour (where the pixel is not opaque the tint colour
    // shows through that much), cut back to the pixel's alpha, darkened by
    // the tint's own alpha, and written back unpremultiplied.
    auto channel = [ta](Uint32 c, Uint32 t, Uint32 a) {
        Uint32 p = div255(c * a);
        Uint32 m = div255(div255(t * p + t * (255 - a)) * a);
        if (ta < 255) m = div255(m * ta);
        if (a == 255) return m;
        Uint32 inv = (255u * 0x10000u + a / 2) / a;
        return std::min<Uint32>(255u, (m * inv + 0x8000u) >> 16);
    };
    for (int y = 0; y < out->h; y++) {
        Uint32* row = (Uint32*)((Uint8*)out->pixels + (size_t)y * out->pitch);
        for (int x = 0; x < out->w; x++) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(row[x], fmt, &r, &g, &b, &a);
            if (a == 0) continue;
            row[x] = SDL_MapRGBA(fmt, (Uint8)channel(r, tr, a), (Uint8)channel(g, tg, a), (Uint8)channel(b, tb, a), a);
        }
    }
    return unlocked_alpha(out);
}

SDL_Surface* KOR_MapLookedCopy(SDL_Surface* img, int alpha, Uint32 tint)
{
    SDL_Surface* out = NULL;
    if (tint != KOR_MAP_NO_TINT) {
        SDL_Surface* tinted = KOR_MapTintedCopy(img, tint);
        if (tinted == NULL) return NULL;
        // A tile that stays opaque is drawn as one, by copies.
        out = KOR_SurfaceConvert(tinted);
        SDL_FreeSurface(tinted);
        if (out == NULL) return NULL;
    }
    if (alpha < 255) {
        SDL_Surface* faded = KOR_MapFadedCopy(out != NULL ? out : img, alpha);
        if (out != NULL) SDL_FreeSurface(out);
        out = faded;
    }
    return out;
}

SDL_Surface* KOR_MapFlippedCopy(SDL_Surface* img, int x, int y, int w, int h, uint32_t flags)
{
    return flipped_copy(img, x, y, w, h, flags);
}

SDL_Surface* KOR_MapRepeatedCopy(SDL_Surface* img, int nx, int ny)
{
    SDL_PixelFormat* fmt = img->format;
    SDL_Surface* out = SDL_CreateRGBSurface(SDL_SWSURFACE, img->w * nx, img->h * ny, fmt->BitsPerPixel, fmt->Rmask,
                                            fmt->Gmask, fmt->Bmask, fmt->Amask);
    if (out == NULL) return NULL;
    if (fmt->palette != NULL && out->format->palette != NULL)
        SDL_SetColors(out, fmt->palette->colors, 0, fmt->palette->ncolors);
    if (SDL_MUSTLOCK(img) && SDL_LockSurface(img) < 0) {
        SDL_FreeSurface(out);
        return NULL;
    }
    const size_t row = (size_t)img->w * fmt->BytesPerPixel;
    for (int y = 0; y < out->h; y++) {
        const Uint8* from = (const Uint8*)img->pixels + (size_t)(y % img->h) * img->pitch;
        Uint8* to = (Uint8*)out->pixels + (size_t)y * out->pitch;
        for (int k = 0; k < nx; k++) memcpy(to + k * row, from, row);
    }
    if (SDL_MUSTLOCK(img)) SDL_UnlockSurface(img);
    if (img->flags & SDL_SRCCOLORKEY) SDL_SetColorKey(out, SDL_SRCCOLORKEY | SDL_RLEACCEL, fmt->colorkey);
    if (img->flags & SDL_SRCALPHA) SDL_SetAlpha(out, SDL_SRCALPHA, fmt->alpha);
    else SDL_SetAlpha(out, 0, SDL_ALPHA_OPAQUE);
    return out;
}

SDL_Surface* KOR_MapFadedCopy(SDL_Surface* img, int alpha)
{
    SDL_Surface* out = locked_alpha_copy(img);
    if (out == NULL) return NULL;
    SDL_PixelFormat* fmt = out->format;
    for (int y = 0; y < out->h; y++) {
        Uint32* row = (Uint32*)((Uint8*)out->pixels + (size_t)y * out->pitch);
        for (int x = 0; x < out->w; x++) {
            Uint32 a = (row[x] & fmt->Amask) >> fmt->Ashift;
            a = (a * (Uint32)alpha + 127) / 255;
            row[x] = (row[x] & ~fmt->Amask) | ((a << fmt->Ashift) & fmt->Amask);
        }
    }
    return unlocked_alpha(out);
}

KOR_MapVariants::KOR_MapVariants(KOR_MapReader& reader)
    : r(reader), m(reader.map), c(cacheOf(reader.map)), index(c.index), tint_numbers(c.tint_numbers)
{
}

KOR_MapCache& KOR_MapVariants::cacheOf(KOR_Map& map)
{
    if (map.cache == NULL) map.cache = new KOR_MapCache();
    return *map.cache;
}

KOR_MapVariants::~KOR_MapVariants()
{
    for (auto& it : images)
        if (it.second.raw != NULL) SDL_FreeSurface(it.second.raw);
    for (auto& it : tile_raws)
        if (it.second != NULL) SDL_FreeSurface(it.second);
}

KOR_MapImage& KOR_MapVariants::image(const KOR_MapXml& f, const pugi::xml_node& img)
{
    const char* source = img.attribute("source").value();
    std::string path = r.path_of(f, source);
    r.check_inside(f, img, "image", path, source);
    return decoded(f, img, path, img.attribute("trans") ? img.attribute("trans").value() : NULL);
}

KOR_MapImage& KOR_MapVariants::decoded(const KOR_MapXml& f, const pugi::xml_node& n, const std::string& path,
                                       const char* trans)
{
    // Each file is decoded once, as it is (the entry without a transparent
    // colour); with one, the image is a copy of the decoded one.
    KOR_MapImage& plain = images[path + '\n'];
    if (plain.raw == NULL) {
        plain.raw = KOR_SurfaceLoad(path.c_str());
        if (plain.raw == NULL) unloaded(f, n, path);
        r.spend((long long)plain.raw->w * plain.raw->h);
    }
    if (trans == NULL || trans[0] == '\0') return plain;
    std::string key = path + '\n' + trans;
    auto it = images.find(key);
    if (it != images.end()) return it->second;
    SDL_Surface* raw = KOR_SurfaceCopy(plain.raw, 0, 0, plain.raw->w, plain.raw->h);
    if (raw == NULL) r.fail(f, n, "image '%.200s' cannot be copied: %s", path.c_str(), SDL_GetError());
    KOR_MapImage& ri = images[key];
    ri.raw = raw;
    r.spend((long long)raw->w * raw->h);
    const char* s = trans[0] == '#' ? trans + 1 : trans;
    char* end = NULL;
    unsigned long v = strtoul(s, &end, 16);
    if (strlen(s) != 6 || *end != '\0') r.fail(f, n, "trans=\"%.20s\" is not a colour", trans);
    if (!key_colour(raw, (Uint8)(v >> 16), (Uint8)(v >> 8), (Uint8)v))
        r.fail(f, n, "image '%.200s' cannot be locked", path.c_str());
    return ri;
}

// An image that does not load: its ERROR line, with SDL's reason, and when
// the file did not open the system's reason on a line of its own after it
// ("*KOR_Map.LoadTMX: Reason: No such file or directory"), as the other
// loaders give it.
void KOR_MapVariants::unloaded(const KOR_MapXml& f, const pugi::xml_node& n, const std::string& path)
{
    const char* reason = KOR_SurfaceLoadReason();
    if (strcmp(reason, KOR_SurfaceLoadError()) == 0)
        r.fail(f, n, "image '%.200s' cannot be loaded: %s", path.c_str(), KOR_SurfaceLoadError());
    r.failWith(f, n, reason, "image '%.200s' cannot be loaded: %s", path.c_str(), KOR_SurfaceLoadError());
}

SDL_Surface* KOR_MapVariants::converted(KOR_MapImage& image, const KOR_MapXml& f, const pugi::xml_node& img)
{
    if (image.converted == NULL) {
        r.spend((long long)image.raw->w * image.raw->h);
        image.converted = KOR_SurfaceConvert(image.raw);
        if (image.converted == NULL)
            r.fail(f, img, "image '%.200s' cannot be converted to the display format: %s",
                   img.attribute("source").value(), SDL_GetError());
        m.images.push_back(image.converted);
    }
    return image.converted;
}

void KOR_MapVariants::gridImage(int firstgid, SDL_Surface* raw)
{
    grid_raws[firstgid] = raw;
}

bool KOR_MapVariants::tileImage(int firstgid, int id, SDL_Surface* raw)
{
    if (tile_raws.count({firstgid, id}) != 0) return false;
    tile_raws[{firstgid, id}] = raw;
    raw->refcount++;
    return true;
}

SDL_Surface* KOR_MapVariants::rawTile(const KOR_MapTileset& ts, int id, int* x, int* y, int* w, int* h) const
{
    *x = *y = 0;
    *w = ts.tilewidth;
    *h = ts.tileheight;
    if (ts.image != NULL) {
        // The grid's raw image: the one converted into ts.image.
        auto it = grid_raws.find(ts.firstgid);
        if (it == grid_raws.end() || it->second == NULL || ts.columns <= 0) return NULL;
        *x = ts.margin + (id % ts.columns) * (ts.tilewidth + ts.spacing);
        *y = ts.margin + (id / ts.columns) * (ts.tileheight + ts.spacing);
        return it->second;
    }
    auto it = tile_raws.find({ts.firstgid, id});
    if (it == tile_raws.end() || it->second == NULL) return NULL;
    *w = it->second->w;
    *h = it->second->h;
    return it->second;
}

SDL_Surface* KOR_MapVariants::tileSurface(const KOR_MapTileset& ts, int id, uint32_t flags, int alpha, Uint32 tint,
                                          int* w, int* h)
{
    int x, y, tw, th;
    SDL_Surface* raw = rawTile(ts, id, &x, &y, &tw, &th);
    if (raw == NULL) return NULL;
    r.spend((long long)tw * th);
    SDL_Surface* block = flipped_copy(raw, x, y, tw, th, flags);
    if (block == NULL) return NULL;
    SDL_Surface* out = NULL;
    if (tint != KOR_MAP_NO_TINT) {
        r.spend((long long)tw * th);
        out = KOR_MapLookedCopy(block, alpha, tint);
    } else {
        out = KOR_SurfaceConvert(block);
        if (out != NULL && alpha < 255) {
            SDL_Surface* faded = KOR_MapFadedCopy(out, alpha);
            SDL_FreeSurface(out);
            out = faded;
        }
    }
    SDL_FreeSurface(block);
    if (out != NULL) {
        *w = out->w;
        *h = out->h;
    }
    return out;
}

uint32_t KOR_MapVariants::tintNumber(Uint32 tint)
{
    if (tint == KOR_MAP_NO_TINT) return 0;
    auto it = tint_numbers.find(tint);
    if (it != tint_numbers.end()) return it->second;
    const uint32_t n = (uint32_t)tint_numbers.size() + 1;
    tint_numbers[tint] = n;
    return n;
}

uint32_t KOR_MapVariants::variant(uint32_t gid, int alpha, bool still, Uint32 tint)
{
    uint64_t key = variant_key(gid, alpha, still, tint == KOR_MAP_NO_TINT ? 0 : tintNumber(tint));
    auto found = index.find(key);
    if (found != index.end()) return found->second;
    int id = 0;
    const KOR_MapTileset* ts = m.tilesetOf(gid, &id);
    if (ts == NULL) return 0;
    if ((long)c.variants.size() >= KOR_MAP_MAX_VARIANTS) {
        KOR_LogError("*KOR_Map.%s: ERROR more than %ld distinct flipped, faded or animated tiles\n", r.call,
                     KOR_MAP_MAX_VARIANTS);
        throw KOR_MapLoadFailed();
    }
    const KOR_MapTile* info = ts->tile(id);
    std::unique_ptr<KOR_MapVariant> v(new KOR_MapVariant());
    uint32_t flags = gid & ~KOR_MAP_GID_MASK;
    if (!still && info != NULL && !info->animation.empty())
        return animated(key, *ts, *info, flags, alpha, tint, v.release());
    int w = ts->tilewidth, h = ts->tileheight;
    // Every tile drawn gets an image of its own, so that a draw blits whole
    // small images (an RLE blit from the middle of a large one scans its
    // rows from their start).
    if (flags == 0 && alpha == 255 && tint == KOR_MAP_NO_TINT && ts->image == NULL) {
        if (info != NULL && info->image != NULL) {
            v->image = info->image;
            w = info->image->w;
            h = info->image->h;
        }
    } else {
        SDL_Surface* s = tileSurface(*ts, id, flags, alpha, tint, &w, &h);
        if (s == NULL && (ts->image != NULL || (info != NULL && info->image != NULL))) {
            KOR_LogError("*KOR_Map.%s: ERROR a flipped or faded%s copy of tile %d of tileset '%.60s' cannot be "
                         "made: %s\n", r.call, tint != KOR_MAP_NO_TINT ? " or tinted" : "", id, ts->name.c_str(),
                         SDL_GetError());
            throw KOR_MapLoadFailed();
        }
        if (s != NULL) m.images.push_back(s);
        v->image = s;
    }
    if (ts->image == NULL && v->image == NULL) w = h = 0;
    return placed(key, *ts, v.release(), w, h);
}

// An animated tile: its variant's place is taken first, its frames' come
// after it.
uint32_t KOR_MapVariants::animated(uint64_t key, const KOR_MapTileset& ts, const KOR_MapTile& info, uint32_t flags,
                                   int alpha, Uint32 tint, KOR_MapVariant* v)
{
    std::unique_ptr<KOR_MapVariant> owned(v);
    r.count_frames((long)info.animation.size());
    c.variants.push_back(owned.get());  // taken once it is in: a failed push_back leaves it owned here
    owned.release();
    const uint32_t at = (uint32_t)c.variants.size();
    index[key] = at;
    long t = 0;
    for (const KOR_MapFrame& fr : info.animation) {
        uint32_t frame = variant(((uint32_t)ts.firstgid + (uint32_t)fr.tile) | flags, alpha, true, tint);
        t += fr.duration;
        KOR_MapVariant* self = c.variants[at - 1];
        if (fr.duration == 0 && self->stop < 0) self->stop = (int)self->frames.size();
        self->frames.push_back((int)frame - 1);
        self->ends.push_back(t);
    }
    KOR_MapVariant* self = c.variants[at - 1];
    self->period = t;
    if (t <= 0) return still_animation(key, at);
    return at;
}

// An animation without time (every frame of 0 ms: a duration missing or
// misspelt) shows its first frame: the cell kind is that frame's variant,
// which owns its image's runs alone, and the animation's own place, at,
// is left empty (it draws nothing and nothing names it). A copy of the
// frame's variant would own its runs twice.
uint32_t KOR_MapVariants::still_animation(uint64_t key, uint32_t at)
{
    KOR_MapVariant* self = c.variants[at - 1];
    const uint32_t first = (uint32_t)self->frames[0] + 1;
    self->frames.clear();
    self->ends.clear();
    self->period = 0;
    index[key] = first;
    return first;
}

// A still variant of w by h pixels: how it is drawn, where it lies in its
// cell (its bottom-left corner, moved by the tileset's offset) and so where
// tiles lie about their cells (the cache's spans).
uint32_t KOR_MapVariants::placed(uint64_t key, const KOR_MapTileset& ts, KOR_MapVariant* v, int w, int h)
{
    std::unique_ptr<KOR_MapVariant> owned(v);
    v->w = w;
    v->h = h;
    if (v->image != NULL) choose(*v);
    v->dx = ts.offset_x;
    v->dy = m.tileheight - h + ts.offset_y;
    if (v->image != NULL && w > 0 && h > 0) {
        c.spans_x.add(v->dx, v->dx + w);
        c.spans_y.add(v->dy, v->dy + h);
    }
    c.variants.push_back(owned.get());  // taken once it is in: a failed push_back leaves it owned here
    owned.release();
    const uint32_t at = (uint32_t)c.variants.size();
    index[key] = at;
    return at;
}

SDL_Surface* KOR_MapVariants::tilePixels(const KOR_MapTileset& ts, int id, uint32_t flags)
{
    int x, y, tw, th;
    SDL_Surface* raw = rawTile(ts, id, &x, &y, &tw, &th);
    if (raw == NULL) return NULL;
    r.spend(2LL * tw * th);
    SDL_Surface* block = flipped_copy(raw, x, y, tw, th, flags & KOR_MAP_FLIP_D);
    if (block == NULL) return NULL;
    SDL_Surface* out = KOR_DisplayFormatAlpha(block);
    SDL_FreeSurface(block);
    return out;
}

uint32_t KOR_MapVariants::keep(KOR_MapVariant* v)
{
    std::unique_ptr<KOR_MapVariant> owned(v);
    if ((long)c.variants.size() >= KOR_MAP_MAX_VARIANTS) {
        KOR_LogError("*KOR_Map.%s: ERROR more than %ld distinct flipped, faded or animated tiles\n", r.call,
                     KOR_MAP_MAX_VARIANTS);
        throw KOR_MapLoadFailed();
    }
    if (v->image != NULL) choose(*v);
    c.variants.push_back(owned.get());  // taken once it is in: a failed push_back leaves it owned here
    owned.release();
    return (uint32_t)c.variants.size();
}

uint32_t KOR_MapVariants::keepAnimation(const std::vector<uint32_t>& frames, const std::vector<KOR_MapFrame>& animation)
{
    std::unique_ptr<KOR_MapVariant> v(new KOR_MapVariant());
    r.count_frames((long)frames.size());
    long t = 0;
    for (size_t i = 0; i < frames.size() && i < animation.size(); i++) {
        t += animation[i].duration;
        if (animation[i].duration == 0 && v->stop < 0) v->stop = (int)v->frames.size();
        v->frames.push_back((int)frames[i] - 1);
        v->ends.push_back(t);
    }
    v->period = t;
    // An animation without time shows its first frame, as a tile's does.
    if (t <= 0) return frames.empty() ? 0 : frames[0];
    return keep(v.release());
}

void KOR_MapVariants::spend(long long n)
{
    r.spend(n);
}

uint32_t KOR_MapFindVariant(const KOR_MapCache& c, uint32_t gid, int alpha, Uint32 tint)
{
    uint32_t number = 0;
    if (tint != KOR_MAP_NO_TINT) {
        auto t = c.tint_numbers.find(tint);
        if (t == c.tint_numbers.end()) return 0;
        number = t->second;
    }
    auto it = c.index.find(variant_key(gid, alpha, false, number));
    return it != c.index.end() ? it->second : 0;
}

void KOR_MapVariants::finish()
{
    keepCounts();
    c.name = r.map_name;
    c.looks.clear();
    bool tinted = false;
    for (const KOR_MapLayer& l : m.layers) {
        c.looks.push_back({(int)std::lround(l.opacity * 255), l.tint});
        tinted |= l.kind == KOR_MAP_LAYER_TILES && l.tint != KOR_MAP_NO_TINT;
    }
    // A tint multiplies a tile's colours as decoded; a display of fewer than
    // 8 bits a channel has cut them, so the decoded images stay for the
    // tiles a game sets later.
    SDL_Surface* screen = SDL_GetVideoSurface();
    const bool cut = screen == NULL || screen->format->Rloss != 0 || screen->format->Gloss != 0 ||
                     screen->format->Bloss != 0;
    if (!tinted || !cut) return;
    for (auto& it : grid_raws) {
        if (it.second == NULL || c.grid_raws.count(it.first) != 0) continue;
        c.grid_raws[it.first] = it.second;
        it.second->refcount++;
    }
    for (auto& it : tile_raws) {
        if (it.second == NULL || c.tile_raws.count(it.first) != 0) continue;
        c.tile_raws[it.first] = it.second;
        it.second->refcount++;
    }
}

void KOR_MapVariants::goOn(const KOR_MapTileset& ts, int id)
{
    r.goOnFrom(c.pixels, c.frames);
    if (ts.image != NULL) {
        auto g = c.grid_raws.find(ts.firstgid);
        gridImage(ts.firstgid, g != c.grid_raws.end() ? g->second : ts.image);
        return;
    }
    std::vector<int> ids(1, id);
    if (const KOR_MapTile* info = ts.tile(id))
        for (const KOR_MapFrame& fr : info->animation) ids.push_back(fr.tile);
    for (int t : ids) {
        auto k = c.tile_raws.find({ts.firstgid, t});
        const KOR_MapTile* info = ts.tile(t);
        SDL_Surface* raw = k != c.tile_raws.end() ? k->second : info != NULL ? info->image : NULL;
        if (raw != NULL) tileImage(ts.firstgid, t, raw);
    }
}

void KOR_MapVariants::keepCounts()
{
    c.pixels = r.pixelsCounted();
    c.frames = r.framesCounted();
}

// Runs are counted as the pixels of 4 bytes they would fill: the most they
// can take before they are made, then what they took.
static long long as_pixels(long long bytes)
{
    return (bytes + 3) / 4;
}

void KOR_MapVariants::choose(KOR_MapVariant& v)
{
    const long long bound = as_pixels(runs_bound(v.image));
    r.spend(bound);
    choose_draw(v);
    r.spend(as_pixels((long long)KOR_RunsBytes(v.runs)) - bound);
}
