#include "internal/video_image_check.h"

#include <cstdio>
#include <cstring>

#include <strings.h>

#include "engine/engine_log.h"

// SDL 1.2 keeps a surface's pitch in 16 bits and rounds it up to 4 bytes:
// rows of this many pixels at 4 bytes each are the widest any display format
// can hold.
static const long long kMaxPitchWidth = 65532 / 4;
// SDL 1.2's rectangles place rows with a signed 16-bit position: the
// tallest image whose every row a blit or a region can reach.
static const long long kMaxRectHeight = 32768;

// SDL 1.2's SDL_SetError knows only int-sized conversions: wider numbers
// go into its messages as text.
namespace {
struct Num {
    char text[24];
    explicit Num(long long v) { snprintf(text, sizeof text, "%lld", v); }
};
}  // namespace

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


// Reads n bytes at pos; false when the file does not hold them all.
static bool read_at(const KOR_ImageBytes& src, unsigned long long pos, void* buf, size_t n)
{
    if (pos > src.size || n > src.size - pos) return false;
    return src.read(src.source, pos, buf, n);
}

static bool read_memory(void* source, unsigned long long pos, void* buf, size_t n)
{
    memcpy(buf, (const unsigned char*)source + pos, n);
    return true;
}

KOR_ImageBytes KOR_ImageMemory(const unsigned char* data, unsigned long long size)
{
    KOR_ImageBytes bytes = {read_memory, (void*)data, size};
    return bytes;
}

// Holds the size a header gave against the limits; logs an image over them.
static bool size_ok(const char* file, const KOR_ImageHeader& h, const KOR_ImageLimits& lim)
{
    if (h.width < 1 || h.height < 1) {
        SDL_SetError("Corrupt image file: '%s' is %sx%s pixels", file, Num(h.width).text, Num(h.height).text);
        return false;
    }
    if (h.width > lim.max_width || h.height > lim.max_height || h.width * h.height > lim.max_pixels) {
        KOR_LogError("*KOR_SurfaceLoad: ERROR image '%s' is %lldx%lld (%lld pixels), over the limit of %ix%i and "
                     "%ld pixels\n",
                     file, h.width, h.height, h.width * h.height, lim.max_width, lim.max_height, lim.max_pixels);
        // SDL 1.2 keeps at most five arguments of a message.
        char size[48], limit[64];
        snprintf(size, sizeof size, "%lldx%lld", h.width, h.height);
        snprintf(limit, sizeof limit, "%ix%i and %ld", lim.max_width, lim.max_height, lim.max_pixels);
        SDL_SetError("Image '%s' is %s pixels, over the limit of %s pixels", file, size, limit);
        return false;
    }
    if (h.width > kMaxPitchWidth) {
        SDL_SetError("Image '%s' is %s pixels wide: SDL's 16-bit pitch holds rows of at most %i", file,
                     Num(h.width).text, (int)kMaxPitchWidth);
        return false;
    }
    if (h.height > kMaxRectHeight) {
        SDL_SetError("Image '%s' is %s pixels tall: SDL's 16-bit rectangles reach rows of at most %i", file,
                     Num(h.height).text, (int)kMaxRectHeight);
        return false;
    }
    return true;
}

// Bytes read one after another from a position, through a small buffer:
// the run-length walks below read a file byte by byte.
namespace {
class ByteWalk {
public:
    ByteWalk(const KOR_ImageBytes& src, unsigned long long pos) : src_(src), pos_(pos) {}

    // The next byte; false at the end of the file.
    bool next(unsigned char& b)
    {
        if (at_ == len_) {
            if (pos_ >= src_.size) return false;
            len_ = (size_t)(src_.size - pos_ < sizeof buf_ ? src_.size - pos_ : sizeof buf_);
            if (!read_at(src_, pos_, buf_, len_)) return false;
            pos_ += len_;
            at_ = 0;
        }
        b = buf_[at_++];
        return true;
    }

    // Passes n bytes; false when the file ends first.
    bool skip(unsigned long long n)
    {
        const unsigned long long buffered = len_ - at_;
        if (n <= buffered) {
            at_ += (size_t)n;
            return true;
        }
        n -= buffered;
        at_ = len_ = 0;
        if (n > src_.size - pos_) return false;
        pos_ += n;
        return true;
    }

private:
    const KOR_ImageBytes& src_;
    unsigned long long pos_;
    unsigned char buf_[4096];
    size_t len_ = 0, at_ = 0;
};
}  // namespace

// SDL_image's PNG reader ignores short reads, so libpng would go on reading
// and checksumming past the end of a file whose chunk claims more bytes than
// the file holds. The first chunk must be IHDR (the size), and every chunk
// up to IEND must fit in the file.
static bool check_png(const KOR_ImageBytes& src, const char* file, const KOR_ImageLimits& lim,
                      KOR_ImageHeader& h)
{
    unsigned char ihdr[16];
    if (!read_at(src, 8, ihdr, sizeof ihdr) || be32(ihdr) != 13 || memcmp(ihdr + 4, "IHDR", 4) != 0) {
        SDL_SetError("Corrupt PNG file: no IHDR chunk at the start of '%s'", file);
        return false;
    }
    h.width = (long long)be32(ihdr + 8);
    h.height = (long long)be32(ihdr + 12);
    if (h.width > 0x7fffffff || h.height > 0x7fffffff) {
        SDL_SetError("Corrupt PNG file: '%s' claims %sx%s pixels", file, Num(h.width).text, Num(h.height).text);
        return false;
    }
    if (!size_ok(file, h, lim)) return false;
    unsigned long long pos = 8;
    unsigned char head[8];
    while (src.size - pos >= 12) {
        if (!read_at(src, pos, head, 8)) break;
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

// What a BMP's file header and info header say.
struct BmpInfo {
    unsigned long offset = 0, info_size = 0, compression = 0, colours = 0;
    long long width = 0, height = 0;
    unsigned planes = 0, bits = 0;
    bool core = false;  // the OS/2 info header of 12 bytes
};

// Reads the file header and the Windows info header (40 bytes or longer) or
// the OS/2 one (12 bytes); false with SDL's error set.
static bool read_bmp_headers(const KOR_ImageBytes& src, const char* file, BmpInfo& b)
{
    unsigned char fh[18];
    if (!read_at(src, 0, fh, sizeof fh)) {
        SDL_SetError("Corrupt BMP file: '%s' ends inside its header", file);
        return false;
    }
    b.offset = le32(fh + 10);
    b.info_size = le32(fh + 14);
    unsigned char ih[40];
    b.core = b.info_size == 12;
    const unsigned long n = b.info_size;
    if (!b.core && n != 40 && n != 52 && n != 56 && n != 108 && n != 124) {
        SDL_SetError("Unsupported BMP file: '%s' has an info header of %s bytes", file, Num((long long)n).text);
        return false;
    }
    if (!read_at(src, 14, ih, b.core ? 12 : 40)) {
        SDL_SetError("Corrupt BMP file: '%s' ends inside its header", file);
        return false;
    }
    if (b.core) {
        b.width = le16(ih + 4);
        b.height = le16(ih + 6);
        b.planes = le16(ih + 8);
        b.bits = le16(ih + 10);
    } else {
        b.width = (int)le32(ih + 4);
        b.height = (int)le32(ih + 8);  // negative: rows stored top-down
        b.planes = le16(ih + 12);
        b.bits = le16(ih + 14);
        b.compression = le32(ih + 16);
        b.colours = le32(ih + 32);
    }
    if (b.height < 0) b.height = -b.height;
    return true;
}

// The three colour masks SDL reads after a 40-byte header for bit fields,
// and also for 16 and 32 bits a pixel whenever the pixels do not follow the
// header; after_header moves past them where SDL expects them there.
static bool check_bmp_masks(const KOR_ImageBytes& src, const char* file, const BmpInfo& b, bool fields,
                            unsigned long long& after_header, KOR_ImageHeader& h)
{
    if (b.core || (b.bits != 16 && b.bits != 32) || (!fields && b.offset == after_header)) return true;
    unsigned char masks[12];
    if (!read_at(src, 14 + 40, masks, sizeof masks)) {
        SDL_SetError("Corrupt BMP file: '%s' ends inside its colour masks", file);
        return false;
    }
    unsigned long r = le32(masks), g = le32(masks + 4), bl = le32(masks + 8);
    if (!mask_ok(r) || !mask_ok(g) || !mask_ok(bl) || (r & g) || (r & bl) || (g & bl)) {
        SDL_SetError("Unsupported BMP file: '%s' has colour masks SDL cannot use", file);
        return false;
    }
    if (b.info_size == 40 && fields) after_header += 12;
    // A header of 56 bytes or more gives an alpha mask after the three
    // (SDL 2 reads it for bit fields; classic SDL 1.2 does not).
    if (b.bits == 32 && fields && b.info_size >= 56) {
        unsigned char a[4];
        if (!read_at(src, 14 + 52, a, sizeof a)) {
            SDL_SetError("Corrupt BMP file: '%s' ends inside its colour masks", file);
            return false;
        }
        const unsigned long am = le32(a);
        if (!mask_ok(am) || (am & (r | g | bl))) {
            SDL_SetError("Unsupported BMP file: '%s' has an alpha mask SDL cannot use", file);
            return false;
        }
        h.bmp_alpha_mask = (Uint32)am;
    }
    return true;
}

// What SDL's BMP reader reads, each checked to lie inside the file: the
// headers, bit fields, the palette after the header, and the pixel rows at
// bfOffBits.
static bool check_bmp(const KOR_ImageBytes& src, const char* file, const KOR_ImageLimits& lim,
                      KOR_ImageHeader& h)
{
    BmpInfo b;
    if (!read_bmp_headers(src, file, b)) return false;
    h.width = b.width;
    h.height = b.height;
    if (b.planes != 1) {
        SDL_SetError("Corrupt BMP file: '%s' has %u colour planes, not 1", file, b.planes);
        return false;
    }
    const unsigned bits = b.bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        SDL_SetError("Unsupported BMP file: '%s' has %u bits a pixel", file, bits);
        return false;
    }
    bool fields = b.compression == 3 && (bits == 16 || bits == 32);
    if (b.compression != 0 && !fields) {
        SDL_SetError("Unsupported BMP file: '%s' is compressed (method %s)", file, Num((long long)b.compression).text);
        return false;
    }
    unsigned long long after_header = 14 + b.info_size;
    // SDL reads three masks after a 40-byte header for bit fields, and also
    // for 16 and 32 bits a pixel whenever the pixels do not follow the header.
    if (!check_bmp_masks(src, file, b, fields, after_header, h)) return false;
    if (bits == 32 && b.compression == 0) {
        h.bmp_alpha_mask = 0xff000000u;
        h.bmp_alpha_if_any = true;
    }
    if (!size_ok(file, h, lim)) return false;
    if (bits <= 8) {
        unsigned long most = 1ul << bits, colours = b.colours;
        if (colours > most) {
            SDL_SetError("Corrupt BMP file: '%s' claims %s colours for %u bits a pixel", file, Num((long long)colours).text, bits);
            return false;
        }
        if (colours == 0) colours = most;
        if (after_header + colours * (b.core ? 3 : 4) > src.size) {
            SDL_SetError("Corrupt BMP file: '%s' ends inside its palette", file);
            return false;
        }
    }
    unsigned long long row = (((unsigned long long)b.width * bits + 31) / 32) * 4;
    if (b.offset > src.size || row * (unsigned long long)b.height > src.size - b.offset) {
        SDL_SetError("Corrupt BMP file: the pixel rows of '%s' run past its end", file);
        return false;
    }
    return true;
}

// The GIF's blocks are walked up to the first image descriptor, whose size
// is the image's: the logical screen around it is not decoded.
static bool check_gif(const KOR_ImageBytes& src, const char* file, const KOR_ImageLimits& lim,
                      KOR_ImageHeader& h)
{
    unsigned char screen[13];
    if (!read_at(src, 0, screen, sizeof screen)) {
        SDL_SetError("Corrupt GIF file: '%s' ends inside its header", file);
        return false;
    }
    unsigned long long pos = 13;
    if (screen[10] & 0x80) pos += 3ull << ((screen[10] & 7) + 1);
    for (;;) {
        unsigned char b;
        if (!read_at(src, pos, &b, 1)) break;
        if (b == 0x2C) {
            unsigned char desc[9];
            if (!read_at(src, pos + 1, desc, sizeof desc)) break;
            h.width = le16(desc + 4);
            h.height = le16(desc + 6);
            return size_ok(file, h, lim);
        }
        if (b != 0x21) {
            SDL_SetError("Corrupt GIF file: '%s' has no image", file);
            return false;
        }
        pos += 2;  // introducer and label, then data blocks up to an empty one
        unsigned char n;
        while (read_at(src, pos, &n, 1) && n != 0) pos += 1 + n;
        pos += 1;
    }
    SDL_SetError("Corrupt GIF file: '%s' ends before its first image", file);
    return false;
}

// The markers are walked as libjpeg reads them (bytes between markers are
// skipped) up to the first frame header, which holds the size.
static bool check_jpeg(const KOR_ImageBytes& src, const char* file, const KOR_ImageLimits& lim,
                       KOR_ImageHeader& h)
{
    unsigned long long pos = 2;
    for (;;) {
        unsigned char b;
        do {
            if (!read_at(src, pos++, &b, 1)) goto cut;
        } while (b != 0xFF);
        do {
            if (!read_at(src, pos++, &b, 1)) goto cut;
        } while (b == 0xFF);
        if (b == 0x01 || (b >= 0xD0 && b <= 0xD7)) continue;  // markers without a segment
        if (b == 0xD8 || b == 0xD9 || b == 0xDA || b == 0x00) break;
        unsigned char seg[7];
        if (!read_at(src, pos, seg, 2)) goto cut;
        unsigned length = be16(seg);
        if (length < 2) break;
        bool frame = b >= 0xC0 && b <= 0xCF && b != 0xC4 && b != 0xC8 && b != 0xCC;
        if (frame) {
            if (length < 8 || !read_at(src, pos, seg, sizeof seg)) goto cut;
            h.height = be16(seg + 3);
            h.width = be16(seg + 5);
            return size_ok(file, h, lim);
        }
        pos += length;
    }
    SDL_SetError("Corrupt JPEG file: '%s' has no frame header before its image data", file);
    return false;
cut:
    SDL_SetError("Corrupt JPEG file: '%s' ends before its frame header", file);
    return false;
}

// A TGA as SDL_image's reader reads it: colour-mapped (8 bits a pixel, at
// most 256 colours of 15, 16, 24 or 32 bits), true-colour (15, 16, 24 or
// 32 bits) or grey (8 bits), uncompressed or run-length encoded, rows from
// the left and not interleaved; every byte the reader takes lies inside the
// file (run-length packets walked as it walks them), so that a short file
// never leaves pixels unread.
static bool check_tga(const KOR_ImageBytes& src, const char* file, const KOR_ImageLimits& lim,
                      KOR_ImageHeader& h)
{
    unsigned char t[18];
    if (!read_at(src, 0, t, sizeof t)) {
        SDL_SetError("Corrupt TGA file: '%s' ends inside its header", file);
        return false;
    }
    const unsigned id_length = t[0], has_map = t[1], type = t[2], colours = le16(t + 5), map_bits = t[7];
    const unsigned bits = t[16], flags = t[17];
    h.width = le16(t + 12);
    h.height = le16(t + 14);
    const bool rle = type >= 9;
    const unsigned kind = rle ? type - 8 : type;  // 1 colour-mapped, 2 true-colour, 3 grey
    if (has_map > 1 || (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)) {
        SDL_SetError("Unsupported TGA file: '%s' has image type %u and colour map type %u (SDL_image reads "
                     "types 1 to 3 and 9 to 11, colour map type 0 or 1)",
                     file, type, has_map);
        return false;
    }
    const bool bits_ok = kind == 2 ? (bits == 15 || bits == 16 || bits == 24 || bits == 32) : bits == 8;
    const bool map_ok = kind != 1 || (has_map == 1 && colours >= 1 && colours <= 256 &&
                                      (map_bits == 15 || map_bits == 16 || map_bits == 24 || map_bits == 32));
    if (!bits_ok || !map_ok) {
        SDL_SetError("Unsupported TGA file: '%s' has %u bits a pixel and %u colours of %u bits for image type %u",
                     file, bits, has_map ? colours : 0, has_map ? map_bits : 0, type);
        return false;
    }
    if ((flags & 0xC0) != 0 || (flags & 0x10) != 0) {
        SDL_SetError("Unsupported TGA file: '%s' has interleaved rows or rows from the right", file);
        return false;
    }
    if (!size_ok(file, h, lim)) return false;
    const unsigned bpp = (bits + 7) / 8;
    unsigned long long pos = 18 + (unsigned long long)id_length;
    if (has_map) pos += (unsigned long long)colours * ((map_bits + 7) / 8);
    const unsigned long long pixels = (unsigned long long)h.width * (unsigned long long)h.height;
    if (!rle) {
        if (pos > src.size || pixels * bpp > src.size - pos) {
            SDL_SetError("Corrupt TGA file: the pixels of '%s' run past its end", file);
            return false;
        }
        return true;
    }
    ByteWalk walk(src, pos);
    for (unsigned long long done = 0; done < pixels;) {
        unsigned char c;
        if (!walk.next(c)) break;
        const unsigned long long n = (unsigned long long)(c & 0x7F) + 1, left = pixels - done;
        if (!walk.skip(c & 0x80 ? bpp : (n < left ? n : left) * bpp)) break;
        done += n;
        if (done >= pixels) return true;
    }
    SDL_SetError("Corrupt TGA file: the run-length packets of '%s' run past its end", file);
    return false;
}

// The bytes of padding a PCX row may have past its pixels: enough for every
// writer's rounding, and a bound on the decoder's work a row.
static const long long kPcxRowPadding = 64;

// A PCX as SDL_image's reader reads it (version 5, as SDL_image recognises
// it): 1 bit a pixel in 1 to 4 planes, 8 bits in 1 plane (a palette) or 3
// (red, green, blue), uncompressed or run-length encoded; each plane's row
// holds the image's width, with little padding; every byte of the rows lies
// inside the file (runs walked as the reader walks them, a run of length 0,
// after which it would read nothing more, refused).
static bool check_pcx(const KOR_ImageBytes& src, const char* file, const KOR_ImageLimits& lim,
                      KOR_ImageHeader& h)
{
    unsigned char p[128];
    if (!read_at(src, 0, p, sizeof p)) {
        SDL_SetError("Corrupt PCX file: '%s' ends inside its header", file);
        return false;
    }
    const unsigned version = p[1], encoding = p[2], bits = p[3], planes = p[65];
    if (version != 5) {
        SDL_SetError("Unsupported PCX file: '%s' is of version %u (SDL_image reads version 5)", file, version);
        return false;
    }
    const long long xmin = (Sint16)le16(p + 4), ymin = (Sint16)le16(p + 6);
    const long long xmax = (Sint16)le16(p + 8), ymax = (Sint16)le16(p + 10);
    const long long line = (Sint16)le16(p + 66);
    h.width = xmax - xmin + 1;
    h.height = ymax - ymin + 1;
    if (!((bits == 1 && planes >= 1 && planes <= 4) || (bits == 8 && (planes == 1 || planes == 3)))) {
        SDL_SetError("Unsupported PCX file: '%s' has %u planes of %u bits (SDL_image reads 1 to 4 of 1 bit, 1 or 3 "
                     "of 8)",
                     file, planes, bits);
        return false;
    }
    if (!size_ok(file, h, lim)) return false;
    const long long least = (h.width * bits + 7) / 8;
    if (line < least || line > least + kPcxRowPadding) {
        SDL_SetError("Corrupt PCX file: '%s' says %s bytes a row for %s pixels of %u bits (%s to %s)", file,
                     Num(line).text, Num(h.width).text, bits, Num(least).text, Num(least + kPcxRowPadding).text);
        return false;
    }
    const unsigned long long bytes = (unsigned long long)line * planes * (unsigned long long)h.height;
    if (encoding == 0) {
        if (bytes > src.size - 128) {
            SDL_SetError("Corrupt PCX file: the rows of '%s' run past its end", file);
            return false;
        }
        return true;
    }
    ByteWalk walk(src, 128);
    unsigned long long done = 0;
    while (done < bytes) {
        unsigned char c;
        if (!walk.next(c)) break;
        if (c < 0xC0) {
            done++;
        } else if (c == 0xC0) {
            SDL_SetError("Corrupt PCX file: '%s' has a run of length 0", file);
            return false;
        } else if (walk.skip(1)) {
            done += c - 0xC0u;
        } else {
            break;
        }
    }
    if (done >= bytes) return true;
    SDL_SetError("Corrupt PCX file: the rows of '%s' run past its end", file);
    return false;
}

// The name of a format that is recognised but not read, or null.
static const char* other_format(const unsigned char* b, size_t n)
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
    if (n >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7') return "PNM";
    return NULL;
}

// TGA files have no signature: SDL_image takes a file for one by its name.
static bool tga_name(const char* file)
{
    const char* dot = strrchr(file, '.');
    return dot != NULL && strcasecmp(dot, ".tga") == 0;
}

bool KOR_ImageCheck(const KOR_ImageBytes& src, const char* file, const KOR_ImageLimits& lim, KOR_ImageHeader& h)
{
    unsigned char b[12] = {0};
    size_t n = (size_t)(src.size < sizeof b ? src.size : sizeof b);
    if (!read_at(src, 0, b, n)) {
        SDL_SetError("Couldn't read %s", file);
        return false;
    }
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    bool ok;
    if (n >= 8 && memcmp(b, kPng, 8) == 0) {
        h.format = KOR_IMAGE_PNG;
        ok = check_png(src, file, lim, h);
    } else if (n >= 2 && b[0] == 'B' && b[1] == 'M') {
        h.format = KOR_IMAGE_BMP;
        ok = check_bmp(src, file, lim, h);
    } else if (n >= 6 && (memcmp(b, "GIF87a", 6) == 0 || memcmp(b, "GIF89a", 6) == 0)) {
        h.format = KOR_IMAGE_GIF;
        ok = check_gif(src, file, lim, h);
    } else if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) {
        h.format = KOR_IMAGE_JPEG;
        ok = check_jpeg(src, file, lim, h);
    } else if (n >= 3 && b[0] == 0x0A && b[1] <= 5 && b[1] != 1 && b[2] <= 1) {
        h.format = KOR_IMAGE_PCX;
        ok = check_pcx(src, file, lim, h);
    } else if (tga_name(file)) {
        // Taken for a TGA by its name, as SDL_image takes it, before the
        // weaker signatures of other formats (no valid TGA header matches
        // one of the signatures above).
        h.format = KOR_IMAGE_TGA;
        ok = check_tga(src, file, lim, h);
    } else {
        const char* other = other_format(b, n);
        if (other != NULL) {
            SDL_SetError("'%s' is a %s image: only PNG, BMP, GIF, JPEG, PCX and TGA images are read", file, other);
        } else {
            // The words games and tools have always been given (a PCX is
            // known by its bytes, a TGA only by its name).
            SDL_SetError("'%s' is not a PNG, BMP, GIF or JPEG image", file);
        }
        return false;
    }
    return ok;
}

bool KOR_ImageIndicesInPalette(SDL_Surface* s)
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

