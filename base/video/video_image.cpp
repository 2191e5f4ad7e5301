#include "video_image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <strings.h>
#include <unistd.h>

#include <SDL_image.h>
#include <gif_lib.h>

#include "video_basic.h"
#include "engine/engine_file.h"
#include "engine/engine_log.h"

// ---------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------

static int g_max_width = KOR_IMAGE_MAX_SIDE;
static int g_max_height = KOR_IMAGE_MAX_SIDE;
static long g_max_pixels = KOR_IMAGE_MAX_PIXELS;

int KOR_SetImageLimits(int max_width, int max_height, long max_pixels)
{
    if (max_width < 1 || max_height < 1 || max_pixels < 1) {
        KOR_LogError("*KOR_SetImageLimits: ERROR limits must be 1 or more, not %ix%i and %ld pixels\n", max_width,
                     max_height, max_pixels);
        return 1;
    }
    g_max_width = max_width;
    g_max_height = max_height;
    g_max_pixels = max_pixels;
    return 0;
}

void KOR_GetImageLimits(int* max_width, int* max_height, long* max_pixels)
{
    if (max_width != NULL) *max_width = g_max_width;
    if (max_height != NULL) *max_height = g_max_height;
    if (max_pixels != NULL) *max_pixels = g_max_pixels;
}

// Image files larger than this are refused rather than read.
static const unsigned long long kMaxImageFile = 256ull << 20;

// Files up to this size are read whole and decoded from memory, which spares
// the decoders' many small reads and seeks on a file; larger ones are decoded
// from the file itself, without a large temporary buffer.
static const size_t kWholeFileMax = 64 * 1024;

// SDL 1.2 keeps a surface's pitch in 16 bits and rounds it up to 4 bytes:
// rows of this many pixels at 4 bytes each are the widest any display format
// can hold.
static const long long kMaxPitchWidth = 65532 / 4;

// ---------------------------------------------------------------------------
// Reading the file
// ---------------------------------------------------------------------------

// The file being checked and decoded: the whole of it in memory, or an open
// file read at given positions through a small window (pread leaves the
// file's position at the start for the decoders).
class Source {
public:
    const unsigned char* data = NULL;
    int fd = -1;
    unsigned long long size = 0;

    // Reads n bytes at pos; false when the file does not hold them all.
    bool read(unsigned long long pos, void* buf, size_t n)
    {
        if (pos > size || n > size - pos) return false;
        if (data != NULL) {
            memcpy(buf, data + pos, n);
            return true;
        }
        if (n > sizeof window_) return pread_all(pos, buf, n);
        if (pos < window_pos_ || pos + n > window_pos_ + window_len_) {
            size_t want = (size_t)(size - pos < sizeof window_ ? size - pos : sizeof window_);
            if (!pread_all(pos, window_, want)) return false;
            window_pos_ = pos;
            window_len_ = want;
        }
        memcpy(buf, window_ + (pos - window_pos_), n);
        return true;
    }

    bool byte(unsigned long long pos, unsigned char& b) { return read(pos, &b, 1); }

private:
    unsigned char window_[4096];
    unsigned long long window_pos_ = 0;
    size_t window_len_ = 0;

    bool pread_all(unsigned long long pos, void* buf, size_t n)
    {
        size_t done = 0;
        while (done < n) {
            ssize_t got = pread(fd, (char*)buf + done, n - done, (off_t)(pos + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            done += (size_t)got;
        }
        return true;
    }
};

// SDL 1.2's SDL_SetError knows only int-sized conversions: wider numbers
// go into its messages as text.
struct Num {
    char text[24];
    explicit Num(long long v) { snprintf(text, sizeof text, "%lld", v); }
};

static unsigned be16(const unsigned char* p) { return (unsigned)(p[0] << 8 | p[1]); }
static unsigned le16(const unsigned char* p) { return (unsigned)(p[0] | p[1] << 8); }
static unsigned long be32(const unsigned char* p)
{
    return (unsigned long)p[0] << 24 | (unsigned long)p[1] << 16 | (unsigned long)p[2] << 8 | p[3];
}
static unsigned long le32(const unsigned char* p)
{
    return (unsigned long)p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 | (unsigned long)p[3] << 24;
}

// ---------------------------------------------------------------------------
// Header checks: each reads the format's own header, sets width and height,
// and returns false with SDL's error set when the file is not safe to decode.
// ---------------------------------------------------------------------------

enum Format { FORMAT_NONE, FORMAT_PNG, FORMAT_BMP, FORMAT_GIF, FORMAT_JPEG };

struct Header {
    Format format = FORMAT_NONE;
    long long width = 0;
    long long height = 0;
};

// Holds the size a header gave against the limits; logs an image over them.
static bool size_ok(const char* file, const Header& h)
{
    if (h.width < 1 || h.height < 1) {
        SDL_SetError("Corrupt image file: '%s' is %sx%s pixels", file, Num(h.width).text, Num(h.height).text);
        return false;
    }
    if (h.width > g_max_width || h.height > g_max_height || h.width * h.height > g_max_pixels) {
        KOR_LogError("*KOR_SurfaceLoad: ERROR image '%s' is %lldx%lld (%lld pixels), over the limit of %ix%i and "
                     "%ld pixels\n",
                     file, h.width, h.height, h.width * h.height, g_max_width, g_max_height, g_max_pixels);
        // SDL 1.2 keeps at most five arguments of a message.
        char size[48], limit[64];
        snprintf(size, sizeof size, "%lldx%lld", h.width, h.height);
        snprintf(limit, sizeof limit, "%ix%i and %ld", g_max_width, g_max_height, g_max_pixels);
        SDL_SetError("Image '%s' is %s pixels, over the limit of %s pixels", file, size, limit);
        return false;
    }
    if (h.width > kMaxPitchWidth) {
        SDL_SetError("Image '%s' is %s pixels wide: SDL's 16-bit pitch holds rows of at most %i", file,
                     Num(h.width).text, (int)kMaxPitchWidth);
        return false;
    }
    return true;
}

// SDL_image's PNG reader ignores short reads, so libpng would go on reading
// and checksumming past the end of a file whose chunk claims more bytes than
// the file holds. The first chunk must be IHDR (the size), and every chunk
// up to IEND must fit in the file.
static bool check_png(Source& src, const char* file, Header& h)
{
    unsigned char ihdr[16];
    if (!src.read(8, ihdr, sizeof ihdr) || be32(ihdr) != 13 || memcmp(ihdr + 4, "IHDR", 4) != 0) {
        SDL_SetError("Corrupt PNG file: no IHDR chunk at the start of '%s'", file);
        return false;
    }
    h.width = (long long)be32(ihdr + 8);
    h.height = (long long)be32(ihdr + 12);
    if (h.width > 0x7fffffff || h.height > 0x7fffffff) {
        SDL_SetError("Corrupt PNG file: '%s' claims %sx%s pixels", file, Num(h.width).text, Num(h.height).text);
        return false;
    }
    if (!size_ok(file, h)) return false;
    unsigned long long pos = 8;
    unsigned char head[8];
    while (src.size - pos >= 12) {
        if (!src.read(pos, head, 8)) break;
        unsigned long long length = be32(head);
        if (length > 0x7fffffff || length > src.size - pos - 12) break;
        if (memcmp(head + 4, "IEND", 4) == 0) return true;
        pos += 12 + length;
    }
    SDL_SetError("Corrupt PNG file: a chunk runs past the end of '%s'", file);
    return false;
}

// A BMP colour mask: one run of set bits, of at most 8 (what SDL 1.2's pixel
// formats can hold).
static bool mask_ok(unsigned long mask)
{
    if (mask == 0) return true;
    while ((mask & 1) == 0) mask >>= 1;
    int bits = 0;
    while (mask & 1) {
        mask >>= 1;
        bits++;
    }
    return mask == 0 && bits <= 8;
}

// What SDL's BMP reader reads, each checked to lie inside the file: the
// Windows info header (40 bytes or longer) or the OS/2 one (12 bytes), bit
// fields, the palette after the header, and the pixel rows at bfOffBits.
static bool check_bmp(Source& src, const char* file, Header& h)
{
    unsigned char fh[18];
    if (!src.read(0, fh, sizeof fh)) {
        SDL_SetError("Corrupt BMP file: '%s' ends inside its header", file);
        return false;
    }
    unsigned long offset = le32(fh + 10);
    unsigned long info_size = le32(fh + 14);
    unsigned char ih[40];
    long long width, height;
    unsigned planes, bits;
    unsigned long compression = 0, colours = 0;
    bool core = info_size == 12;
    if (!core && info_size != 40 && info_size != 52 && info_size != 56 && info_size != 108 && info_size != 124) {
        SDL_SetError("Unsupported BMP file: '%s' has an info header of %s bytes", file, Num((long long)info_size).text);
        return false;
    }
    if (!src.read(14, ih, core ? 12 : 40)) {
        SDL_SetError("Corrupt BMP file: '%s' ends inside its header", file);
        return false;
    }
    if (core) {
        width = le16(ih + 4);
        height = le16(ih + 6);
        planes = le16(ih + 8);
        bits = le16(ih + 10);
    } else {
        width = (int)le32(ih + 4);
        height = (int)le32(ih + 8);  // negative: rows stored top-down
        planes = le16(ih + 12);
        bits = le16(ih + 14);
        compression = le32(ih + 16);
        colours = le32(ih + 32);
    }
    if (height < 0) height = -height;
    h.width = width;
    h.height = height;
    if (planes != 1) {
        SDL_SetError("Corrupt BMP file: '%s' has %u colour planes, not 1", file, planes);
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        SDL_SetError("Unsupported BMP file: '%s' has %u bits a pixel", file, bits);
        return false;
    }
    bool fields = compression == 3 && (bits == 16 || bits == 32);
    if (compression != 0 && !fields) {
        SDL_SetError("Unsupported BMP file: '%s' is compressed (method %s)", file, Num((long long)compression).text);
        return false;
    }
    unsigned long long after_header = 14 + info_size;
    // SDL reads three masks after a 40-byte header for bit fields, and also
    // for 16 and 32 bits a pixel whenever the pixels do not follow the header.
    if (!core && (bits == 16 || bits == 32) && (fields || offset != after_header)) {
        unsigned char masks[12];
        if (!src.read(14 + 40, masks, sizeof masks)) {
            SDL_SetError("Corrupt BMP file: '%s' ends inside its colour masks", file);
            return false;
        }
        unsigned long r = le32(masks), g = le32(masks + 4), b = le32(masks + 8);
        if (!mask_ok(r) || !mask_ok(g) || !mask_ok(b) || (r & g) || (r & b) || (g & b)) {
            SDL_SetError("Unsupported BMP file: '%s' has colour masks SDL cannot use", file);
            return false;
        }
        if (info_size == 40 && fields) after_header += 12;
    }
    if (!size_ok(file, h)) return false;
    if (bits <= 8) {
        unsigned long most = 1ul << bits;
        if (colours > most) {
            SDL_SetError("Corrupt BMP file: '%s' claims %s colours for %u bits a pixel", file, Num((long long)colours).text, bits);
            return false;
        }
        if (colours == 0) colours = most;
        if (after_header + colours * (core ? 3 : 4) > src.size) {
            SDL_SetError("Corrupt BMP file: '%s' ends inside its palette", file);
            return false;
        }
    }
    unsigned long long row = (((unsigned long long)width * bits + 31) / 32) * 4;
    if (offset > src.size || row * (unsigned long long)height > src.size - offset) {
        SDL_SetError("Corrupt BMP file: the pixel rows of '%s' run past its end", file);
        return false;
    }
    return true;
}

// The GIF's blocks are walked up to the first image descriptor, whose size
// is the image's: the logical screen around it is not decoded.
static bool check_gif(Source& src, const char* file, Header& h)
{
    unsigned char screen[13];
    if (!src.read(0, screen, sizeof screen)) {
        SDL_SetError("Corrupt GIF file: '%s' ends inside its header", file);
        return false;
    }
    unsigned long long pos = 13;
    if (screen[10] & 0x80) pos += 3ull << ((screen[10] & 7) + 1);
    for (;;) {
        unsigned char b;
        if (!src.byte(pos, b)) break;
        if (b == 0x2C) {
            unsigned char desc[9];
            if (!src.read(pos + 1, desc, sizeof desc)) break;
            h.width = le16(desc + 4);
            h.height = le16(desc + 6);
            return size_ok(file, h);
        }
        if (b != 0x21) {
            SDL_SetError("Corrupt GIF file: '%s' has no image", file);
            return false;
        }
        pos += 2;  // introducer and label, then data blocks up to an empty one
        unsigned char n;
        while (src.byte(pos, n) && n != 0) pos += 1 + n;
        pos += 1;
    }
    SDL_SetError("Corrupt GIF file: '%s' ends before its first image", file);
    return false;
}

// The markers are walked as libjpeg reads them (bytes between markers are
// skipped) up to the first frame header, which holds the size.
static bool check_jpeg(Source& src, const char* file, Header& h)
{
    unsigned long long pos = 2;
    for (;;) {
        unsigned char b;
        do {
            if (!src.byte(pos++, b)) goto cut;
        } while (b != 0xFF);
        do {
            if (!src.byte(pos++, b)) goto cut;
        } while (b == 0xFF);
        if (b == 0x01 || (b >= 0xD0 && b <= 0xD7)) continue;  // markers without a segment
        if (b == 0xD8 || b == 0xD9 || b == 0xDA || b == 0x00) break;
        unsigned char seg[7];
        if (!src.read(pos, seg, 2)) goto cut;
        unsigned length = be16(seg);
        if (length < 2) break;
        bool frame = b >= 0xC0 && b <= 0xCF && b != 0xC4 && b != 0xC8 && b != 0xCC;
        if (frame) {
            if (length < 8 || !src.read(pos, seg, sizeof seg)) goto cut;
            h.height = be16(seg + 3);
            h.width = be16(seg + 5);
            return size_ok(file, h);
        }
        pos += length;
    }
    SDL_SetError("Corrupt JPEG file: '%s' has no frame header before its image data", file);
    return false;
cut:
    SDL_SetError("Corrupt JPEG file: '%s' ends before its frame header", file);
    return false;
}

// The name of a format that is recognised but not read, or null.
static const char* other_format(const unsigned char* b, size_t n, const char* file)
{
    struct Magic {
        const char* bytes;
        size_t length;
        size_t at;
        const char* name;
    };
    static const Magic kMagic[] = {
        {"II*\0", 4, 0, "TIFF"}, {"MM\0*", 4, 0, "TIFF"}, {"/* XPM */", 9, 0, "XPM"},
        {"gimp xcf", 8, 0, "XCF"}, {"FORM", 4, 0, "IFF/LBM"}, {"WEBP", 4, 8, "WebP"},
        {"8BPS", 4, 0, "PSD"},
    };
    for (const Magic& m : kMagic) {
        if (n >= m.at + m.length && memcmp(b + m.at, m.bytes, m.length) == 0) return m.name;
    }
    // Icons and cursors: type 1 or 2, at least one image (a TGA header can
    // start with the same four bytes, but not with the count).
    if (n >= 6 && b[0] == 0 && b[1] == 0 && (b[2] == 1 || b[2] == 2) && b[3] == 0 && (b[4] | b[5]) != 0) {
        return b[2] == 1 ? "ICO" : "CUR";
    }
    if (n >= 3 && b[0] == 0x0A && b[1] <= 5 && b[2] == 1) return "PCX";
    if (n >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7') return "PNM";
    const char* dot = strrchr(file, '.');
    if (dot != NULL && strcasecmp(dot, ".tga") == 0) return "TGA";
    return NULL;
}

// Reads the format and size of the file from its first bytes and its own
// header, and holds them against the limits.
static bool check_header(Source& src, const char* file, Header& h)
{
    unsigned char b[12] = {0};
    size_t n = (size_t)(src.size < sizeof b ? src.size : sizeof b);
    if (!src.read(0, b, n)) {
        SDL_SetError("Couldn't read %s", file);
        return false;
    }
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    bool ok;
    if (n >= 8 && memcmp(b, kPng, 8) == 0) {
        h.format = FORMAT_PNG;
        ok = check_png(src, file, h);
    } else if (n >= 2 && b[0] == 'B' && b[1] == 'M') {
        h.format = FORMAT_BMP;
        ok = check_bmp(src, file, h);
    } else if (n >= 6 && (memcmp(b, "GIF87a", 6) == 0 || memcmp(b, "GIF89a", 6) == 0)) {
        h.format = FORMAT_GIF;
        ok = check_gif(src, file, h);
    } else if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) {
        h.format = FORMAT_JPEG;
        ok = check_jpeg(src, file, h);
    } else {
        const char* other = other_format(b, n, file);
        if (other != NULL) {
            SDL_SetError("'%s' is a %s image: only PNG, BMP, GIF and JPEG images are read", file, other);
        } else {
            SDL_SetError("'%s' is not a PNG, BMP, GIF or JPEG image", file);
        }
        return false;
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Decoding
// ---------------------------------------------------------------------------

struct GifInput {
    Source* src;
    unsigned long long pos;
};

static int gif_read(GifFileType* gif, GifByteType* buf, int n)
{
    GifInput* in = (GifInput*)gif->UserData;
    if (n <= 0) return 0;
    unsigned long long left = in->src->size - in->pos;
    size_t want = (size_t)((unsigned long long)n < left ? (unsigned long long)n : left);
    if (want == 0 || !in->src->read(in->pos, buf, want)) return 0;
    in->pos += want;
    return (int)want;
}

// The first image of a GIF as an 8-bit surface: its local colour map, or the
// global one (black without either), in all 256 entries, so that no index a
// decoder can produce falls outside the palette; the transparent index of
// the graphic control extension before it as colour key.
static SDL_Surface* decode_gif(Source& src, const char* file)
{
    GifInput in = {&src, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&in, gif_read, &error);
    if (gif == NULL) {
        SDL_SetError("Corrupt GIF file '%s': %s", file, GifErrorString(error));
        return NULL;
    }
    SDL_Surface* image = NULL;
    int transparent = -1;
    const char* failure = NULL;
    while (image == NULL && failure == NULL) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = NULL;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) break;
            if (code == GRAPHICS_EXT_FUNC_CODE && ext != NULL && ext[0] >= 4) {
                transparent = (ext[1] & 1) ? ext[4] : -1;
            }
            while (ext != NULL) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) break;
            }
            if (ext != NULL) break;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) break;
            int w = gif->Image.Width, h = gif->Image.Height;
            image = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
            if (image == NULL) {
                failure = "no memory for the image";
                break;
            }
            SDL_Color colours[256];
            memset(colours, 0, sizeof colours);
            const ColorMapObject* map = gif->Image.ColorMap != NULL ? gif->Image.ColorMap : gif->SColorMap;
            for (int i = 0; map != NULL && i < map->ColorCount && i < 256; i++) {
                colours[i].r = map->Colors[i].Red;
                colours[i].g = map->Colors[i].Green;
                colours[i].b = map->Colors[i].Blue;
            }
            SDL_SetColors(image, colours, 0, 256);
            // Interlaced images come in four passes of rows.
            static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            int passes = gif->Image.Interlace ? 4 : 1;
            for (int p = 0; p < passes && failure == NULL; p++) {
                int start = gif->Image.Interlace ? kStart[p] : 0, step = gif->Image.Interlace ? kStep[p] : 1;
                for (int y = start; y < h; y += step) {
                    if (DGifGetLine(gif, (GifPixelType*)image->pixels + (size_t)y * image->pitch, w) == GIF_ERROR) {
                        failure = GifErrorString(gif->Error);
                        break;
                    }
                }
            }
        } else if (type == TERMINATE_RECORD_TYPE) {
            failure = "no image";
        }
    }
    if (image == NULL && failure == NULL) failure = GifErrorString(gif->Error);
    if (failure != NULL) {
        SDL_SetError("Corrupt GIF file '%s': %s", file, failure);
        if (image != NULL) SDL_FreeSurface(image);
        image = NULL;
    }
    DGifCloseFile(gif, &error);
    if (image != NULL && transparent >= 0) SDL_SetColorKey(image, SDL_SRCCOLORKEY, (Uint32)transparent);
    return image;
}

// A palette image whose pixels index colours beyond its palette would make
// SDL's conversion and blits read past the colour table.
static bool indices_in_palette(SDL_Surface* s)
{
    SDL_Palette* palette = s->format->palette;
    if (palette == NULL) return true;
    if (s->format->BitsPerPixel != 8) return false;
    if (palette->ncolors >= 256) return true;
    bool lock = SDL_MUSTLOCK(s);
    if (lock && SDL_LockSurface(s) != 0) return false;
    bool ok = true;
    const int n = palette->ncolors;
    for (int y = 0; y < s->h && ok; y++) {
        const Uint8* row = (const Uint8*)s->pixels + (size_t)y * s->pitch;
        for (int x = 0; x < s->w; x++) {
            if (row[x] >= n) {
                ok = false;
                break;
            }
        }
    }
    if (lock) SDL_UnlockSurface(s);
    return ok;
}

// Decodes with the format's own reader, never by SDL_image's guess from the
// bytes; file-backed sources are handed over as an SDL stream that closes
// the file (fd is then -1).
static SDL_Surface* decode(Source& src, int& fd, const Header& h, const char* file)
{
    if (h.format == FORMAT_GIF) return decode_gif(src, file);

    SDL_RWops* rw = NULL;
    if (src.data != NULL) {
        rw = SDL_RWFromConstMem(src.data, (int)src.size);
    } else {
        FILE* f = fdopen(fd, "rb");
        if (f != NULL) {
            fd = -1;
            rw = SDL_RWFromFP(f, 1);
            if (rw == NULL) fclose(f);
        }
    }
    if (rw == NULL) {
        SDL_SetError("Couldn't read %s: out of memory", file);
        return NULL;
    }
    SDL_Surface* image = NULL;
    switch (h.format) {
    case FORMAT_PNG: image = IMG_LoadPNG_RW(rw); break;
    case FORMAT_BMP: image = SDL_LoadBMP_RW(rw, 0); break;
    case FORMAT_JPEG: image = IMG_LoadJPG_RW(rw); break;
    default: break;
    }
    SDL_RWclose(rw);
    return image;
}

// ---------------------------------------------------------------------------
// KOR_SurfaceLoad
// ---------------------------------------------------------------------------

static SDL_Surface* load_checked(const char* file);

// Why the last KOR_SurfaceLoad that failed failed: one program thread loads.
static char last_failure[512] = "";

SDL_Surface* KOR_SurfaceLoad(const char* file)
{
    SDL_Surface* image = load_checked(file);
    if (image == NULL) snprintf(last_failure, sizeof last_failure, "%s", SDL_GetError());
    return image;
}

const char* KOR_SurfaceLoadError()
{
    return last_failure;
}

static SDL_Surface* load_checked(const char* file)
{
    if (file == NULL) {
        SDL_SetError("No file name given");
        return NULL;
    }
    Source src;
    int failure = 0;
    int fd = KOR_OpenRegularFile(file, kMaxImageFile, &src.size, &failure);
    if (fd < 0) {
        if (failure == KOR_FILE_UNOPENED) SDL_SetError("Couldn't open %s", file);
        else if (failure == KOR_FILE_TOO_LARGE) SDL_SetError("%s is larger than %s bytes", file, Num((long long)kMaxImageFile).text);
        else SDL_SetError("%s is not a regular file", file);
        return NULL;
    }
    src.fd = fd;
    std::unique_ptr<unsigned char[]> buffer;
    if (src.size <= kWholeFileMax) {
        buffer.reset(new (std::nothrow) unsigned char[src.size + 1]);
        long long got = buffer != NULL ? KOR_ReadFile(fd, buffer.get(), (size_t)src.size) : -1;
        close(fd);
        fd = -1;
        if (got != (long long)src.size) {
            SDL_SetError("Couldn't read %s", file);
            return NULL;
        }
        src.data = buffer.get();
    }

    Header h;
    SDL_Surface* image = NULL;
    if (check_header(src, file, h)) {
        image = decode(src, fd, h, file);
        if (image != NULL && (image->w != h.width || image->h != h.height)) {
            SDL_SetError("Corrupt image file: '%s' decoded to %ix%i pixels, not %sx%s", file, image->w, image->h,
                         Num(h.width).text, Num(h.height).text);
            SDL_FreeSurface(image);
            image = NULL;
        }
        if (image != NULL && !indices_in_palette(image)) {
            SDL_SetError("Corrupt image file: '%s' has pixels beyond its palette", file);
            SDL_FreeSurface(image);
            image = NULL;
        }
    }
    if (fd >= 0) close(fd);
    return image;
}

// ---------------------------------------------------------------------------
// KOR_DisplayFormat, KOR_DisplayFormatAlpha
// ---------------------------------------------------------------------------

// Copies image's pixels into a new surface of the given format with a
// checked blit: without the image's alpha for the blit (put back
// afterwards), and without its colour key too unless keep_key, in which case
// keyed pixels are not copied and stay zero (transparent in a format with
// alpha). Returns the copy, or null (SDL_GetError() says why).
static SDL_Surface* copy_into(SDL_Surface* image, int depth, Uint32 rmask, Uint32 gmask, Uint32 bmask,
                              Uint32 amask, const SDL_Palette* palette, bool keep_key)
{
    SDL_Surface* out = SDL_CreateRGBSurface(SDL_SWSURFACE, image->w, image->h, depth, rmask, gmask, bmask, amask);
    if (out == NULL) return NULL;
    if (palette != NULL && out->format->palette != NULL) {
        SDL_SetColors(out, palette->colors, 0, palette->ncolors);
    }
    // Put back as they were, run-length encoding included.
    Uint32 rle = (image->flags & SDL_RLEACCELOK) ? SDL_RLEACCEL : 0;
    Uint32 key_flags = (image->flags & SDL_SRCCOLORKEY) | rle;
    Uint32 key = image->format->colorkey;
    Uint32 alpha_flags = (image->flags & SDL_SRCALPHA) | rle;
    Uint8 alpha = image->format->alpha;
    bool drop_key = !keep_key && (key_flags & SDL_SRCCOLORKEY);
    if (drop_key) SDL_SetColorKey(image, 0, 0);
    if (alpha_flags & SDL_SRCALPHA) SDL_SetAlpha(image, 0, 0);
    int copied = SDL_UpperBlit(image, NULL, out, NULL);
    if (drop_key) SDL_SetColorKey(image, key_flags, key);
    if (alpha_flags & SDL_SRCALPHA) SDL_SetAlpha(image, alpha_flags, alpha);
    if (copied != 0) {
        SDL_FreeSurface(out);
        return NULL;
    }
    return out;
}

// The display, or null after setting SDL's error when image is null or no
// display is open.
static SDL_Surface* display_for(SDL_Surface* image)
{
    SDL_Surface* display = SDL_GetVideoSurface();
    if (image == NULL || display == NULL) {
        SDL_SetError(image == NULL ? "No image given" : "No display is open");
        return NULL;
    }
    return display;
}

SDL_Surface* KOR_DisplayFormat(SDL_Surface* image)
{
    SDL_Surface* display = display_for(image);
    if (display == NULL) return NULL;
    const SDL_PixelFormat* f = display->format;
    SDL_Surface* out = copy_into(image, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, 0, f->palette, false);
    if (out != NULL && (image->flags & SDL_SRCCOLORKEY)) {
        Uint8 r, g, b;
        SDL_GetRGB(image->format->colorkey, image->format, &r, &g, &b);
        SDL_SetColorKey(out, SDL_SRCCOLORKEY, SDL_MapRGB(out->format, r, g, b));
    }
    return out;
}

SDL_Surface* KOR_DisplayFormatAlpha(SDL_Surface* image)
{
    SDL_Surface* display = display_for(image);
    if (display == NULL) return NULL;
    // 32 bits with alpha in the top byte; red and blue in the display's
    // order where it keeps red in the low bits, so that the blend onto the
    // display needs no swap.
    const SDL_PixelFormat* f = display->format;
    Uint32 rmask = 0x00ff0000, bmask = 0x000000ff;
    bool low_red = (f->BytesPerPixel == 2 && f->Rmask == 0x1f && (f->Bmask == 0xf800 || f->Bmask == 0x7c00)) ||
                   ((f->BytesPerPixel == 3 || f->BytesPerPixel == 4) && f->Rmask == 0xff && f->Bmask == 0xff0000);
    if (low_red) {
        rmask = 0x000000ff;
        bmask = 0x00ff0000;
    }
    SDL_Surface* out = copy_into(image, 32, rmask, 0x0000ff00, bmask, 0xff000000, NULL, true);
    if (out != NULL) SDL_SetAlpha(out, SDL_SRCALPHA, SDL_ALPHA_OPAQUE);
    return out;
}
