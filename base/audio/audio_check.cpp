#include "internal/audio_check.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Chunk walks stop here: a file whose format header lies further in is refused.
const unsigned long long kWalkLimit = 1ull << 20;
// Ogg files are searched in blocks of this size.
const size_t kScanBlock = 64 * 1024;

struct Reader {
    KOR_AudioReadAt read_at;
    void* source;
    unsigned long long size;

    bool read(unsigned long long pos, unsigned char* buf, size_t n) const
    {
        return pos <= size && n <= size - pos && read_at(source, pos, buf, n) == n;
    }
};

struct Why {
    char* text;
    size_t size;

    int fail(const char* format, ...) const __attribute__((format(printf, 2, 3)))
    {
        if (text != NULL && size > 0) {
            va_list args;
            va_start(args, format);
            vsnprintf(text, size, format, args);
            va_end(args);
        }
        return 1;
    }
};

struct Check {
    Reader r;
    Why why;
    int kind;
    int mixer_rate;
};

unsigned le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
unsigned long le32(const unsigned char* p) { return le16(p) | ((unsigned long)le16(p + 2) << 16); }
unsigned long long le64(const unsigned char* p) { return le32(p) | ((unsigned long long)le32(p + 4) << 32); }
unsigned be16(const unsigned char* p) { return (p[0] << 8) | p[1]; }
unsigned long be32(const unsigned char* p) { return ((unsigned long)be16(p) << 16) | be16(p + 2); }

// The rate SDL_mixer makes of an AIFF 80-bit float, computed as it does.
unsigned long sane_rate(const unsigned char* s)
{
    if (s[0] & 0x80) return 0;
    if (s[0] <= 0x3F) return 1;
    if (s[0] > 0x40) return 0x4000000;
    if (s[0] == 0x40 && s[1] > 0x1C) return 800000000;
    return (((unsigned long)s[2] << 23) | ((unsigned long)s[3] << 15) | ((unsigned long)s[4] << 7) | (s[5] >> 1)) >>
           (29 - s[1]);
}

// What SDL 1.2's converter takes: 1, 2, 4 or 6 channels, and a rate that
// a few halvings or doublings bring to the mixer's.
int check_spec(const Check& c, const char* where, unsigned long channels, unsigned long rate)
{
    if (channels != 1 && channels != 2 && channels != 4 && channels != 6) {
        return c.why.fail("%s says %lu channels (the mixer converts 1, 2, 4 or 6)", where, channels);
    }
    unsigned long mixer = c.mixer_rate > 0 ? (unsigned long)c.mixer_rate : 0;
    unsigned long lo = rate < mixer ? rate : mixer, hi = rate < mixer ? mixer : rate;
    if (lo < 100 || hi / 16 >= lo) {
        return c.why.fail("%s says %lu Hz, too far from the mixer's %lu Hz (less than 16 times either way)", where,
                          rate, mixer);
    }
    return 0;
}

// A sound is decoded whole: samples frames at rate may last KOR_SOUND_MAX_SECONDS.
int check_length(const Check& c, const char* what, unsigned long long frames, unsigned long rate)
{
    if (c.kind == KOR_AUDIO_SOUND && rate > 0 && frames / rate >= KOR_SOUND_MAX_SECONDS) {
        return c.why.fail("%s lasts %llu s, longer than a sound may (%i s; play it as music)", what, frames / rate,
                          KOR_SOUND_MAX_SECONDS);
    }
    return 0;
}

// A sound's chunks up to its samples must lie in the file: the loader
// allocates what a chunk's length says before it reads.
int check_fits(const Check& c, const char* format_name, unsigned long long pos, unsigned long length)
{
    if (c.kind == KOR_AUDIO_SOUND && pos + 8 + (unsigned long long)length > c.r.size) {
        return c.why.fail("a %s chunk runs past the end of the file", format_name);
    }
    return 0;
}

// RIFF WAVE: the chunks from offset 12, without padding, as SDL 1.2 and the
// mixer's music reader walk them, up to the data chunk and a format chunk.
int check_wav(const Check& c)
{
    bool format = false, data = false;
    unsigned long rate = 0, frame_bits = 0;
    unsigned long long pos = 12;
    unsigned char head[8];
    while (!(format && data) && c.r.read(pos, head, 8)) {
        if (pos > kWalkLimit) return c.why.fail("the WAV format chunk is not within the first MiB");
        const unsigned long length = le32(head + 4);
        if (check_fits(c, "WAV", pos, length) != 0) return 1;
        if (memcmp(head, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (length < 16 || !c.r.read(pos + 8, fmt, 16)) return c.why.fail("the WAV format chunk is cut short");
            if (check_spec(c, "the WAV format chunk", le16(fmt + 2), le32(fmt + 4)) != 0) return 1;
            format = true;
            rate = le32(fmt + 4);
            frame_bits = le16(fmt + 2) * (unsigned long)le16(fmt + 14);
        } else if (memcmp(head, "data", 4) == 0) {
            data = true;
            if (format && frame_bits > 0 &&
                check_length(c, "the WAV file", (unsigned long long)length * 8 / frame_bits, rate) != 0) {
                return 1;
            }
        }
        if (length == 0) break;
        pos += 8 + (unsigned long long)length;
    }
    return format ? 0 : c.why.fail("the WAV file has no format chunk");
}

// FORM AIFF (and, for sounds, 8SVX): the chunks from offset 12, without
// padding, as the mixer walks them.
int check_form(const Check& c)
{
    unsigned char type[4];
    if (!c.r.read(8, type, 4)) return c.why.fail("the FORM file is cut short");
    const bool aiff = memcmp(type, "AIFF", 4) == 0;
    const bool svx = c.kind == KOR_AUDIO_SOUND && memcmp(type, "8SVX", 4) == 0;
    if (!aiff && !svx) return c.why.fail("the FORM file is no AIFF file");
    bool format = false;
    unsigned long long pos = 12;
    unsigned char head[8];
    while (c.r.read(pos, head, 8)) {
        if (pos > kWalkLimit) return c.why.fail("the AIFF format chunk is not within the first MiB");
        const unsigned long length = be32(head + 4);
        if (length == 0) break;
        if (check_fits(c, "AIFF", pos, length) != 0) return 1;
        if (aiff && memcmp(head, "COMM", 4) == 0) {
            unsigned char comm[18];
            if (length < 18 || !c.r.read(pos + 8, comm, 18)) return c.why.fail("the AIFF COMM chunk is cut short");
            const unsigned long rate = sane_rate(comm + 8);
            if (check_spec(c, "the AIFF COMM chunk", be16(comm), rate) != 0) return 1;
            if (check_length(c, "the AIFF file", be32(comm + 2), rate) != 0) return 1;
            format = true;
        } else if (svx && memcmp(head, "VHDR", 4) == 0) {
            unsigned char vhdr[14];
            if (length < 14 || !c.r.read(pos + 8, vhdr, 14)) return c.why.fail("the 8SVX VHDR chunk is cut short");
            if (check_spec(c, "the 8SVX VHDR chunk", 1, be16(vhdr + 12)) != 0) return 1;
            format = true;
        }
        pos += 8 + (unsigned long long)length;
    }
    return format ? 0 : c.why.fail("the AIFF file has no format chunk");
}

// Ogg: every page start anywhere in the file (the decoder finds pages by
// searching), and of those every first page of a stream whose first packet
// is a Vorbis identification header. A sound (decoded whole, to the length
// its last page states) holds one Vorbis stream of bounded length.
int check_ogg(const Check& c)
{
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kScanBlock + 27]);
    if (!buffer) return c.why.fail("no memory to read the Ogg file");
    unsigned char* block = buffer.get();
    int streams = 0;
    unsigned long rate = 0;
    for (unsigned long long start = 0; start < c.r.size; start += kScanBlock) {
        // Each block with the 27 bytes after it, so that a page header that
        // starts in the block is read from it whole.
        const size_t n = (size_t)(c.r.size - start < kScanBlock + 27 ? c.r.size - start : kScanBlock + 27);
        if (!c.r.read(start, block, n)) return c.why.fail("the Ogg file cannot be read");
        const unsigned char* at = block;
        const unsigned char* end = block + (n < kScanBlock ? n : kScanBlock);
        while ((at = (const unsigned char*)memchr(at, 'O', (size_t)(end - at))) != NULL) {
            const unsigned char* head = at;
            const unsigned long long page = start + (unsigned long long)(at - block);
            at++;
            if (head + 27 > block + n || memcmp(head, "OggS", 4) != 0) continue;
            const unsigned long long granule = le64(head + 6);
            if (c.kind == KOR_AUDIO_SOUND && granule != ~0ull && rate > 0 &&
                check_length(c, "the Ogg file", granule, rate) != 0) {
                return 1;
            }
            if (!(head[5] & 0x02)) continue;
            unsigned char segments[255];
            const unsigned nseg = head[26];
            unsigned char ident[16];
            if (!c.r.read(page + 27, segments, nseg) || !c.r.read(page + 27 + nseg, ident, 16) ||
                memcmp(ident, "\x01vorbis", 7) != 0) {
                continue;
            }
            if (check_spec(c, "a Vorbis stream header", ident[11], le32(ident + 12)) != 0) return 1;
            rate = le32(ident + 12);
            if (++streams > 1 && c.kind == KOR_AUDIO_SOUND) {
                return c.why.fail("the Ogg file chains several Vorbis streams (play it as music)");
            }
        }
    }
    return streams > 0 ? 0 : c.why.fail("the Ogg file has no Vorbis stream");
}

// FLAC music: the metadata blocks after "fLaC", up to the last.
int check_flac(const Check& c)
{
    if (c.kind == KOR_AUDIO_SOUND) {
        // Its decoder grows the sound by whatever the frames hold, which a
        // small file can make very large.
        return c.why.fail("a FLAC file is no sound (play it as music)");
    }
    bool info = false;
    unsigned long long pos = 4;
    unsigned char head[4];
    for (;;) {
        if (!c.r.read(pos, head, 4)) return c.why.fail("the FLAC metadata is cut short");
        if (pos > kWalkLimit) return c.why.fail("the FLAC metadata runs past the first MiB");
        const unsigned long length = ((unsigned long)head[1] << 16) | (head[2] << 8) | head[3];
        if ((head[0] & 0x7f) == 0) {
            unsigned char si[18];
            if (length < 18 || !c.r.read(pos + 4, si, 18)) return c.why.fail("the FLAC STREAMINFO block is cut short");
            const unsigned long rate = ((unsigned long)si[10] << 12) | (si[11] << 4) | (si[12] >> 4);
            const unsigned long channels = ((si[12] >> 1) & 0x07) + 1;
            if (check_spec(c, "the FLAC STREAMINFO block", channels, rate) != 0) return 1;
            info = true;
        }
        if (head[0] & 0x80) break;
        pos += 4 + (unsigned long long)length;
    }
    return info ? 0 : c.why.fail("the FLAC file has no STREAMINFO block");
}

}  // namespace

int KOR_AudioCheck(KOR_AudioReadAt read_at, void* source, unsigned long long size, int kind, int mixer_rate,
                   char* why_text, size_t why_size)
{
    const Check c = {{read_at, source, size}, {why_text, why_size}, kind, mixer_rate};
    if (why_text != NULL && why_size > 0) why_text[0] = '\0';
    unsigned char magic[12];
    const bool whole = c.r.read(0, magic, 12);
    if (!whole && !c.r.read(0, magic, 4)) {
        return c.why.fail(kind == KOR_AUDIO_SOUND ? "the file is too short for a sound"
                                                  : "the file is too short for music");
    }
    if (memcmp(magic, "RIFF", 4) == 0 && whole && memcmp(magic + 8, "WAVE", 4) == 0) return check_wav(c);
    if (memcmp(magic, "FORM", 4) == 0) return check_form(c);
    if (memcmp(magic, "OggS", 4) == 0) return check_ogg(c);
    if (memcmp(magic, "fLaC", 4) == 0) return check_flac(c);
    if (kind == KOR_AUDIO_SOUND) return c.why.fail("not a sound file the mixer reads (WAV, AIFF, Ogg Vorbis)");
    return 0;
}
