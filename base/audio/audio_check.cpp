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
// The longest WAV format chunk taken (MS ADPCM's is 50 bytes).
const size_t kMaxFormatChunk = 256;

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

// A sound is decoded whole, and music's position is counted in samples:
// frames at rate may last KOR_SOUND_MAX_SECONDS (a sound) or
// KOR_MUSIC_MAX_SECONDS (music).
int check_length(const Check& c, const char* what, unsigned long long frames, unsigned long rate)
{
    if (rate == 0) return 0;
    if (c.kind == KOR_AUDIO_SOUND && frames / rate >= KOR_SOUND_MAX_SECONDS) {
        return c.why.fail("%s lasts %llu s, longer than a sound may (%i s; play it as music)", what, frames / rate,
                          KOR_SOUND_MAX_SECONDS);
    }
    if (c.kind == KOR_AUDIO_MUSIC && frames / rate >= KOR_MUSIC_MAX_SECONDS) {
        return c.why.fail("%s lasts %llu s, longer than music may (%i s)", what, frames / rate, KOR_MUSIC_MAX_SECONDS);
    }
    return 0;
}

// One chunk of a RIFF or IFF walk: its tag, its length and where its body starts.
struct Chunk {
    unsigned char tag[4];
    unsigned long length;
    unsigned long long body;
};

// Reads the chunk header at pos of a file whose chunks end at end. Returns
// 1 with a chunk, 0 at the end, or -1 (reason given) for a header cut at
// the end or a chunk that runs past it.
int next_chunk(const Check& c, const char* format_name, unsigned long long pos, unsigned long long end, bool big,
               Chunk* chunk)
{
    if (pos >= end) return 0;
    unsigned char head[8];
    if (end - pos < 8 || !c.r.read(pos, head, 8)) {
        c.why.fail("a %s chunk header is cut at the end of the file", format_name);
        return -1;
    }
    memcpy(chunk->tag, head, 4);
    chunk->length = big ? be32(head + 4) : le32(head + 4);
    chunk->body = pos + 8;
    if (chunk->length > end - chunk->body) {
        c.why.fail("a %s chunk runs past the end of the file", format_name);
        return -1;
    }
    return 1;
}

// Where the next chunk starts: RIFF and IFF pad an odd-sized chunk with a
// byte (which may be missing after the last chunk).
unsigned long long after(const Chunk& chunk)
{
    return chunk.body + chunk.length + (chunk.length & 1);
}

void put(KOR_AudioLayout* l, const void* bytes, size_t n)
{
    if (l->header_size + n <= sizeof l->header) {
        memcpy(l->header + l->header_size, bytes, n);
        l->header_size += n;
    }
}
void put_le32(KOR_AudioLayout* l, unsigned long v)
{
    const unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16),
                                (unsigned char)(v >> 24)};
    put(l, b, 4);
}
void put_be32(KOR_AudioLayout* l, unsigned long v)
{
    const unsigned char b[4] = {(unsigned char)(v >> 24), (unsigned char)(v >> 16), (unsigned char)(v >> 8),
                                (unsigned char)v};
    put(l, b, 4);
}

// The WAV format chunk: a known encoding whose block align and sample size
// agree with its channel count. Returns the frames a block holds (0 with the
// reason given when refused).
unsigned long check_wav_format(const Check& c, const unsigned char* f, unsigned long length, unsigned* mend)
{
    const unsigned encoding = le16(f), channels = le16(f + 2), align = le16(f + 12), bits = le16(f + 14);
    if (check_spec(c, "the WAV format chunk", channels, le32(f + 4)) != 0) return 0;
    if (c.kind == KOR_AUDIO_MUSIC && encoding != 1) {
        c.why.fail("the WAV format chunk says encoding %u (the mixer streams only PCM, encoding 1)", encoding);
        return 0;
    }
    if (encoding == 1 || encoding == 3) {
        const unsigned want_bits = encoding == 3 ? 32 : bits;
        if ((encoding == 1 && bits != 8 && bits != 16) || (encoding == 3 && bits != 32)) {
            c.why.fail("the WAV format chunk says %u-bit samples (the mixer takes %s)", bits,
                       encoding == 1 ? "8 or 16 for PCM" : "32 for float");
            return 0;
        }
        const unsigned frame = channels * want_bits / 8;
        if (align != frame) {
            // A smaller align that divides the frame, as an 8-bit stereo file
            // giving the mono align of 1: SDL 1.2 ignores it and SDL 2 takes
            // it, the samples are what channels and bits say. Mended.
            if (mend != NULL && align >= 1 && align < frame && frame % align == 0) {
                *mend = frame;
                return 1;
            }
            c.why.fail("the WAV format chunk says block align %u (%u channels of %u bits need %u)", align, channels,
                       want_bits, frame);
            return 0;
        }
        return 1;
    }
    if (encoding == 2 || encoding == 0x11) {
        // ADPCM: 4-bit samples in blocks, each starting with a header per
        // channel (MS: 7 bytes, IMA: 4) that holds its first sample or two.
        const bool ms = encoding == 2;
        const unsigned head = (ms ? 7u : 4u) * channels;
        if (channels > 2 || bits != 4 || length < (ms ? 50u : 20u)) {
            c.why.fail("the WAV format chunk of %s ADPCM says %u channels of %u bits in %lu bytes (the mixer takes 1 "
                       "or 2 channels of 4 bits, in %u bytes or more)",
                       ms ? "MS" : "IMA", channels, bits, length, ms ? 50u : 20u);
            return 0;
        }
        if (align <= head || (!ms && (align - head) % head != 0)) {
            c.why.fail("the WAV format chunk of %s ADPCM says block align %u (%u channels need more than %u%s)",
                       ms ? "MS" : "IMA", align, channels, head, ms ? "" : ", in steps of the header");
            return 0;
        }
        const unsigned long frames = (unsigned long)(align - head) * 2 / channels + (ms ? 2 : 1);
        if (le16(f + 18) != frames) {
            c.why.fail("the WAV format chunk of %s ADPCM says %u samples a block (block align %u holds %lu)",
                       ms ? "MS" : "IMA", le16(f + 18), align, frames);
            return 0;
        }
        if (ms && le16(f + 20) != 7) {
            c.why.fail("the WAV format chunk of MS ADPCM says %u coefficients (the mixer takes 7)", le16(f + 20));
            return 0;
        }
        // The standard set: sdl12-compat takes no other, and a block whose
        // predictor names none of them makes classic SDL leak its buffer.
        static const short coefficients[14] = {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232};
        for (int i = 0; ms && i < 14; i++) {
            if ((short)le16(f + 22 + 2 * i) != coefficients[i]) {
                c.why.fail("the WAV format chunk of MS ADPCM has coefficients other than the standard 7 pairs");
                return 0;
            }
        }
        return frames;
    }
    c.why.fail("the WAV format chunk says encoding 0x%04x (the mixer decodes PCM 1, MS ADPCM 2, float 3 and IMA "
               "ADPCM 0x11)",
               encoding);
    return 0;
}

// MS ADPCM: each block starts with a predictor per channel, an index into
// the 7 coefficient pairs.
int check_ms_predictors(const Check& c, const Chunk& data, unsigned long align, unsigned channels)
{
    unsigned char block[2];
    for (unsigned long long at = 0; at + channels <= data.length; at += align) {
        if (!c.r.read(data.body + at, block, channels)) return c.why.fail("the WAV data chunk cannot be read");
        for (unsigned i = 0; i < channels; i++) {
            if (block[i] >= 7) {
                return c.why.fail("an MS ADPCM block at byte %llu of the data names predictor %u (0 to 6)", at,
                                  block[i]);
            }
        }
    }
    return 0;
}

// RIFF WAVE, walked as RIFF defines it: chunks from offset 12, each inside
// the file, odd ones padded. The first format chunk and the data chunk after
// it are what the mixer is given (layout): a plain file of those two
// chunks, so that every WAV reader reads the same.
int check_wav(const Check& c, KOR_AudioLayout* layout)
{
    bool format = false, data_first = false;
    unsigned char fmt[kMaxFormatChunk], first[kMaxFormatChunk];
    unsigned long first_length = 0, block_frames = 0, align = 0, rate = 0;
    unsigned long long pos = 12;
    Chunk chunk;
    for (;;) {
        if (pos > kWalkLimit) {
            return c.why.fail(format ? "the WAV data chunk is not within the first MiB"
                                     : "the WAV format chunk is not within the first MiB");
        }
        const int got = next_chunk(c, "WAV", pos, c.r.size, false, &chunk);
        if (got < 0) return 1;
        if (got == 0) {
            return c.why.fail(format ? "the WAV file has no data chunk" : "the WAV file has no format chunk");
        }
        if (memcmp(chunk.tag, "fmt ", 4) == 0) {
            // Every format chunk before the data is checked.
            if (chunk.length < 16) return c.why.fail("the WAV format chunk is cut short");
            if (chunk.length > sizeof fmt) {
                return c.why.fail("the WAV format chunk has %lu bytes (at most %u)", chunk.length,
                                  (unsigned)sizeof fmt);
            }
            if (!c.r.read(chunk.body, fmt, chunk.length)) return c.why.fail("the WAV format chunk is cut short");
            unsigned mend = 0;
            const unsigned long frames = check_wav_format(c, fmt, chunk.length, &mend);
            if (frames == 0) return 1;
            if (data_first) return c.why.fail("the WAV data chunk comes before its format chunk");
            if (!format) {
                if (mend != 0) {
                    if (layout != NULL) {
                        snprintf(layout->mended, sizeof layout->mended,
                                 "the WAV format chunk says block align %u (%u channels of %u bits need %u); read "
                                 "with %u",
                                 le16(fmt + 12), le16(fmt + 2), le16(fmt + 14), mend, mend);
                    }
                    fmt[12] = (unsigned char)mend;
                    fmt[13] = (unsigned char)(mend >> 8);
                }
                memcpy(first, fmt, chunk.length);
                first_length = chunk.length;
                block_frames = frames;
                align = le16(fmt + 12);
                rate = le32(fmt + 4);
                format = true;
            }
        } else if (memcmp(chunk.tag, "data", 4) == 0) {
            // Samples before any format: refused, with the reason the rest of
            // the file gives.
            if (!format) {
                data_first = true;
            } else {
                break;
            }
        }
        pos = after(chunk);
    }
    if (chunk.length < align) return c.why.fail("the WAV data chunk holds no whole block of samples");
    if (le16(first) == 2 && check_ms_predictors(c, chunk, align, le16(first + 2)) != 0) return 1;
    const unsigned long long frames = (unsigned long long)(chunk.length / align) * block_frames;
    if (check_length(c, "the WAV file", frames, rate) != 0) return 1;
    if (layout != NULL) {
        const unsigned long even = first_length + (first_length & 1);
        static const unsigned char zero = 0;
        layout->type = KOR_AUDIO_WAV;
        layout->header_size = 0;
        put(layout, "RIFF", 4);
        put_le32(layout, 4 + 8 + even + 8 + chunk.length);
        put(layout, "WAVEfmt ", 8);
        put_le32(layout, even);
        put(layout, first, first_length);
        if (first_length & 1) put(layout, &zero, 1);
        put(layout, "data", 4);
        put_le32(layout, chunk.length);
        layout->data_pos = chunk.body;
        layout->data_size = chunk.length;
    }
    return 0;
}

// FORM AIFF (and, for sounds, 8SVX), walked as IFF defines it: chunks from
// offset 12, each inside the file, odd ones padded. The mixer is given a
// plain file of the format chunk (COMM or VHDR) and the samples (SSND or
// BODY) after it.
int check_form(const Check& c, KOR_AudioLayout* layout)
{
    unsigned char type[4];
    if (!c.r.read(8, type, 4)) return c.why.fail("the FORM file is cut short");
    const bool aiff = memcmp(type, "AIFF", 4) == 0;
    const bool svx = c.kind == KOR_AUDIO_SOUND && memcmp(type, "8SVX", 4) == 0;
    if (!aiff && !svx) return c.why.fail("the FORM file is no AIFF file");
    bool format = false, samples = false;
    unsigned char head[20];
    size_t head_size = 0;
    unsigned long rate = 0, frame_bytes = 1;
    unsigned long long data_pos = 0, data_size = 0;
    unsigned long long pos = 12;
    Chunk chunk;
    while (!(format && samples)) {
        if (pos > kWalkLimit) return c.why.fail("the AIFF format chunk is not within the first MiB");
        const int got = next_chunk(c, "AIFF", pos, c.r.size, true, &chunk);
        if (got < 0) return 1;
        if (got == 0) break;
        if (aiff && memcmp(chunk.tag, "COMM", 4) == 0) {
            if (chunk.length < 18 || !c.r.read(chunk.body, head, 18)) return c.why.fail("the AIFF COMM chunk is cut short");
            rate = sane_rate(head + 8);
            if (check_spec(c, "the AIFF COMM chunk", be16(head), rate) != 0) return 1;
            const unsigned bits = be16(head + 6);
            if (bits != 8 && bits != 16) {
                return c.why.fail("the AIFF COMM chunk says %u-bit samples (the mixer takes 8 or 16)", bits);
            }
            if (check_length(c, "the AIFF file", be32(head + 2), rate) != 0) return 1;
            frame_bytes = be16(head) * (bits / 8);
            head_size = 18;
            format = true;
        } else if (svx && memcmp(chunk.tag, "VHDR", 4) == 0) {
            if (chunk.length < 14 || !c.r.read(chunk.body, head, 14)) return c.why.fail("the 8SVX VHDR chunk is cut short");
            if (check_spec(c, "the 8SVX VHDR chunk", 1, be16(head + 12)) != 0) return 1;
            head_size = chunk.length < 20 ? 14 : 20;
            if (!c.r.read(chunk.body, head, head_size)) return c.why.fail("the 8SVX VHDR chunk is cut short");
            rate = be16(head + 12);
            format = true;
        } else if (aiff && memcmp(chunk.tag, "SSND", 4) == 0) {
            unsigned char ssnd[8];
            if (chunk.length < 8 || !c.r.read(chunk.body, ssnd, 8)) return c.why.fail("the AIFF SSND chunk is cut short");
            const unsigned long offset = be32(ssnd);
            if (offset > chunk.length - 8) return c.why.fail("the AIFF SSND chunk's samples start past its end");
            data_pos = chunk.body + 8 + offset;
            data_size = chunk.length - 8 - offset;
            samples = true;
        } else if (svx && memcmp(chunk.tag, "BODY", 4) == 0) {
            data_pos = chunk.body;
            data_size = chunk.length;
            samples = true;
        }
        pos = after(chunk);
    }
    if (!format) return c.why.fail(aiff ? "the AIFF file has no format chunk" : "the 8SVX file has no VHDR chunk");
    if (!samples) return c.why.fail(aiff ? "the AIFF file has no SSND chunk" : "the 8SVX file has no BODY chunk");
    if (svx && check_length(c, "the 8SVX file", data_size, rate) != 0) return 1;
    if (aiff) {
        // The mixer is told only the frames the samples chunk holds: it reads
        // as many as COMM says, and on a short read leaks its buffer.
        const unsigned long long held = data_size / frame_bytes;
        if (held == 0 || be32(head + 2) == 0) return c.why.fail("the AIFF file holds no frame");
        if (held < be32(head + 2)) {
            head[2] = (unsigned char)(held >> 24);
            head[3] = (unsigned char)(held >> 16);
            head[4] = (unsigned char)(held >> 8);
            head[5] = (unsigned char)held;
        }
    }
    if (layout != NULL) {
        static const unsigned char zeros[8] = {0};
        layout->type = aiff ? KOR_AUDIO_AIFF : KOR_AUDIO_8SVX;
        layout->header_size = 0;
        put(layout, "FORM", 4);
        put_be32(layout, 4 + 8 + head_size + 8 + (aiff ? 8 : 0) + data_size);
        put(layout, aiff ? "AIFFCOMM" : "8SVXVHDR", 8);
        put_be32(layout, head_size);
        put(layout, head, head_size);
        put(layout, aiff ? "SSND" : "BODY", 4);
        put_be32(layout, (aiff ? 8 : 0) + data_size);
        if (aiff) put(layout, zeros, 8);
        layout->data_pos = data_pos;
        layout->data_size = data_size;
    }
    return 0;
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

// An MPEG audio layer III frame header: version (3 MPEG-1, 2 MPEG-2, 0
// MPEG-2.5), rate, channels, samples and bytes a frame.
struct Mp3Frame {
    unsigned version;
    unsigned long rate;
    unsigned channels, samples;
    unsigned long bytes;
};

bool mp3_frame(const unsigned char* f, Mp3Frame* out)
{
    const unsigned version = (f[1] >> 3) & 3, layer = (f[1] >> 1) & 3, bitrate = f[2] >> 4, rate_index = (f[2] >> 2) & 3;
    if (f[0] != 0xFF || (f[1] & 0xE0) != 0xE0 || version == 1 || layer != 1 || bitrate == 0 || bitrate == 15 ||
        rate_index == 3) {
        return false;
    }
    static const unsigned long rates[3] = {44100, 48000, 32000};
    static const unsigned kbps1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const unsigned kbps2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    out->version = version;
    out->rate = rates[rate_index] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    out->channels = (f[3] >> 6) == 3 ? 1 : 2;
    out->samples = version == 3 ? 1152 : 576;
    const unsigned long kbps = version == 3 ? kbps1[bitrate] : kbps2[bitrate];
    out->bytes = (version == 3 ? 144000ul : 72000ul) * kbps / out->rate + ((f[2] >> 1) & 1);
    return true;
}

// MP3 as the mixer knows it: an ID3v2 tag or an MPEG-1, 2 or 2.5 layer III
// frame at the start. The first frame header (after the tag) must be a
// valid one, followed by another (as the decoder finds its first frame),
// at a rate the mixer converts; the frames that follow it one after
// another must keep its version, rate and channels (the mixer sets up its
// conversion from the first frame only). The walk ends at the end of the
// file or at bytes that are no frame (a closing tag).
int check_mp3(const Check& c, KOR_AudioLayout* layout)
{
    unsigned char h[10];
    unsigned long long pos = 0;
    if (c.r.read(0, h, 10) && memcmp(h, "ID3", 3) == 0) {
        if (h[3] < 2 || h[3] > 4 || (h[6] | h[7] | h[8] | h[9]) & 0x80) {
            return c.why.fail("the MP3 file's ID3 tag header is not one of versions 2 to 4");
        }
        pos = 10 + (((unsigned long)h[6] << 21) | ((unsigned long)h[7] << 14) | ((unsigned long)h[8] << 7) | h[9]);
        if (h[5] & 0x10) pos += 10;  // a footer
    }
    unsigned char f[4];
    Mp3Frame first;
    if (!c.r.read(pos, f, 4)) return c.why.fail("the MP3 file has no frame after its tag");
    if (!mp3_frame(f, &first)) return c.why.fail("the MP3 file's first frame header is not valid");
    if (check_spec(c, "the MP3 frame header", first.channels, first.rate) != 0) return 1;
    unsigned long long frames = 0;
    for (unsigned long long at = pos; c.r.read(at, f, 4); frames++) {
        Mp3Frame next;
        if (!mp3_frame(f, &next)) break;
        if (next.version != first.version || next.rate != first.rate || next.channels != first.channels) {
            return c.why.fail("the MP3 file's frames change from %lu Hz in %u channels to %lu Hz in %u at byte %llu "
                              "(the mixer converts every frame as it does the first)",
                              first.rate, first.channels, next.rate, next.channels, at);
        }
        at += next.bytes;
    }
    if (frames == 1 && pos + first.bytes < c.r.size) {
        return c.why.fail("the MP3 file's first frame is not followed by another");
    }
    if (layout != NULL) {
        layout->mp3_rate = first.rate;
        layout->mp3_channels = first.channels;
        layout->mp3_frame_samples = first.samples;
    }
    return 0;
}

// A block of no samples: the reader then takes the next block's samples
// into a buffer it has not grown for them.
int empty_voc_block(const Check& c, unsigned long long pos)
{
    return c.why.fail("a VOC block at byte %llu holds no samples (the mixer's reader would write the next block's past "
                      "its buffer)",
                      pos);
}

// Creative Voice, walked block by block as SDL_mixer's reader walks it
// (which reads a silence block's 3 bytes and an extended block's 4 whatever
// their lengths say, and a marker's 2 bytes before passing its length).
int check_voc(const Check& c)
{
    unsigned char head[22];
    if (!c.r.read(0, head, sizeof head) || memcmp(head, "Creative Voice File\x1a", 20) != 0) {
        return c.why.fail("the VOC header is cut short");
    }
    unsigned long long pos = le16(head + 20);
    const unsigned long none = ~0ul;
    unsigned long rate = none, freq = 0;
    unsigned channels = 0, extended_channels = 0, sample_bytes = 0;
    bool extended = false, sound = false;
    unsigned long long bytes = 0, skipped = 0;
    for (unsigned blocks = 0;; blocks++) {
        unsigned char b[16];
        if (!c.r.read(pos, b, 1)) break;  // the end of the file
        if (b[0] == 0) {
            // The terminator. The reader looks for one block more after it
            // (and after any block of no samples), and writes the samples
            // of that block past its buffer: only the file's end or another
            // terminator may follow.
            if (c.r.read(pos + 1, b, 1) && b[0] != 0) {
                return c.why.fail("the VOC file goes on after its terminator at byte %llu (the mixer's reader would "
                                  "write what follows past its buffer)",
                                  pos);
            }
            break;
        }
        if (blocks >= KOR_VOC_MAX_BLOCKS) return c.why.fail("the VOC file has more than %d blocks", KOR_VOC_MAX_BLOCKS);
        if (!c.r.read(pos + 1, b + 1, 3)) break;
        const unsigned type = b[0];
        const unsigned long length = b[1] | (b[2] << 8) | ((unsigned long)b[3] << 16);
        const unsigned long long body = pos + 4;
        const unsigned long reads = type == 3 ? 3 : type == 8 ? 4 : type == 4 ? 2 + length : length;
        if (body > c.r.size || reads > c.r.size - body) {
            return c.why.fail("a VOC block at byte %llu runs past the end of the file", pos);
        }
        if (type == 1 || type == 9) {
            if (length < (type == 1 ? 2u : 12u) || !c.r.read(body, b, type == 1 ? 2 : 12)) {
                return c.why.fail("a VOC sound block at byte %llu is cut short", pos);
            }
            unsigned long block_rate;
            if (type == 1) {
                if (b[1] != 0) return c.why.fail("a VOC sound block says codec %u (the mixer reads 8-bit PCM, 0)", b[1]);
                block_rate = extended ? rate : b[0];
                if (!extended) {
                    if (b[0] == 0 || 256 - b[0] <= 15) {
                        return c.why.fail("a VOC sound block says rate code %u (1 to 240)", b[0]);
                    }
                    freq = 1000000ul / (256 - b[0]);
                    channels = 1;
                }
                sample_bytes = 1;
            } else {
                block_rate = le32(b);
                const unsigned bits = b[4], codec = le16(b + 6);
                if (block_rate == 0 || (bits != 8 && bits != 16) || (b[5] != 1 && b[5] != 2) ||
                    codec != (bits == 8 ? 0u : 4u)) {
                    return c.why.fail("a VOC sound block says %lu Hz, %u bits, %u channels and codec %u (8-bit "
                                      "PCM, codec 0, or 16-bit, codec 4, of 1 or 2 channels)",
                                      block_rate, bits, b[5], codec);
                }
                freq = block_rate;
                channels = b[5];
                sample_bytes = bits / 8;
            }
            if (rate != none && block_rate != rate) return c.why.fail("the VOC file's blocks have different rates");
            rate = block_rate;
            if (!sound) {
                if (extended_channels != 0) channels = extended_channels;
                if (check_spec(c, "the VOC file", channels, freq) != 0) return 1;
                sound = true;
            }
            extended = false;
            if (length == (type == 1 ? 2u : 12u)) return empty_voc_block(c, pos);
            bytes += length - (type == 1 ? 2 : 12);
            pos = body + length;
        } else if (type == 2 || type == 3) {
            if (!sound) return c.why.fail("the VOC file continues or pauses before its first sound block");
            if (type == 2) {
                if (length == 0) return empty_voc_block(c, pos);
                bytes += length;
                pos = body + length;
            } else {
                if (!c.r.read(body, b, 3)) return c.why.fail("a VOC silence block is cut short");
                unsigned long period = le16(b);
                if (b[2] == 0) return c.why.fail("a VOC silence block says rate code 0");
                if (b[2] != rate) {
                    const unsigned long divisor = (unsigned long)(Uint32)(256 - rate);
                    if (divisor == 0) return c.why.fail("a VOC silence block's rate cannot be converted");
                    period = (Uint16)((Uint32)(period * (256 - b[2])) / (Uint32)divisor);
                }
                if (period == 0) return empty_voc_block(c, pos);
                bytes += period;
                pos = body + 3;
            }
        } else if (type == 8) {
            if (!c.r.read(body, b, 4)) return c.why.fail("a VOC extended block is cut short");
            const unsigned long r16 = le16(b);
            if (r16 == 0 || b[2] != 0) {
                return c.why.fail("a VOC extended block says rate %lu and codec %u (8-bit PCM, 0)", r16, b[2]);
            }
            // This system's reader sets the channels only for stereo, and
            // divides the rate by them: a mono extended block divides by 0.
            if (b[3] == 0) {
                return c.why.fail("a VOC extended block says mono (the mixer's reader takes stereo ones only)");
            }
            if (rate != none && r16 != rate) return c.why.fail("the VOC file's blocks have different rates");
            rate = r16;
            extended = true;
            extended_channels = b[3] ? 2 : 1;
            freq = (256000000ul / (65536 - r16)) / extended_channels;
            channels = extended_channels;
            pos = body + 4;
        } else {
            skipped += reads;
            if (skipped > KOR_VOC_MAX_SKIPPED) {
                return c.why.fail("the VOC file's text, marker and loop blocks hold more than %d bytes",
                                  KOR_VOC_MAX_SKIPPED);
            }
            pos = body + reads;
        }
        if (bytes > KOR_SOUND_MAX_FILE) {
            return c.why.fail("the VOC file's samples come to more than %u bytes", (unsigned)KOR_SOUND_MAX_FILE);
        }
    }
    if (!sound) return c.why.fail("the VOC file has no sound block");
    return check_length(c, "the VOC file", bytes / (sample_bytes * channels), freq);
}

// Standard MIDI: the MThd header, then as many chunks as it says tracks,
// each inside the file.
int check_midi(const Check& c)
{
    unsigned char h[14];
    if (!c.r.read(0, h, 14) || be32(h + 4) < 6) return c.why.fail("the MIDI header is cut short");
    const unsigned format = be16(h + 8), tracks = be16(h + 10), division = be16(h + 12);
    if (format > 2 || tracks == 0 || (format == 0 && tracks != 1) || division == 0) {
        return c.why.fail("the MIDI header says format %u with %u tracks and division %u (format 0 to 2, 1 track or "
                          "more, 1 for format 0, a division not 0)",
                          format, tracks, division);
    }
    unsigned long long pos = 8 + (unsigned long long)be32(h + 4);
    Chunk chunk;
    for (unsigned found = 0; found < tracks;) {
        const int got = next_chunk(c, "MIDI", pos, c.r.size, true, &chunk);
        if (got < 0) return 1;
        if (got == 0) return c.why.fail("the MIDI file has %u of the %u tracks its header says", found, tracks);
        if (memcmp(chunk.tag, "MTrk", 4) == 0) found++;
        pos = chunk.body + chunk.length;
    }
    return 0;
}

// Tracker modules as libmikmod reads them, known by their signatures: XM,
// S3M, IT and 31-sample MOD. Their counts must be within the formats' own
// limits and their tables inside the file.
int check_module(const Check& c, int* recognised)
{
    *recognised = 1;
    unsigned char h[96];
    const size_t n = c.r.size < sizeof h ? (size_t)c.r.size : sizeof h;
    if (!c.r.read(0, h, n)) return c.why.fail("the module cannot be read");
    if (n >= 80 && memcmp(h, "Extended Module: ", 17) == 0) {
        const unsigned long header = le32(h + 60);
        const unsigned orders = le16(h + 64), channels = le16(h + 68), patterns = le16(h + 70), instruments = le16(h + 72);
        if (header < 20 || 60 + (unsigned long long)header > c.r.size || orders > 256 || channels == 0 ||
            channels > 64 || patterns > 256 || instruments > 128) {
            return c.why.fail("the XM header says %u orders, %u channels, %u patterns and %u instruments in %lu bytes "
                              "(at most 256, 64, 256 and 128, inside the file)",
                              orders, channels, patterns, instruments, header);
        }
        return 0;
    }
    if (n >= 96 && memcmp(h + 44, "SCRM", 4) == 0) {
        const unsigned orders = le16(h + 32), instruments = le16(h + 34), patterns = le16(h + 36);
        if (orders > 256 || instruments > 256 || patterns > 256 ||
            96 + orders + 2ull * (instruments + patterns) > c.r.size) {
            return c.why.fail("the S3M header says %u orders, %u instruments and %u patterns (at most 256 each, their "
                              "tables inside the file)",
                              orders, instruments, patterns);
        }
        return 0;
    }
    if (n >= 64 && memcmp(h, "IMPM", 4) == 0) {
        const unsigned orders = le16(h + 32), instruments = le16(h + 34), samples = le16(h + 36), patterns = le16(h + 38);
        if (orders > 256 || instruments > 256 || samples > 256 || patterns > 256 ||
            192 + orders + 4ull * (instruments + samples + patterns) > c.r.size) {
            return c.why.fail("the IT header says %u orders, %u instruments, %u samples and %u patterns (at most 256 "
                              "each, their tables inside the file)",
                              orders, instruments, samples, patterns);
        }
        return 0;
    }
    unsigned char tag[4];
    if (c.r.size >= 1084 && c.r.read(1080, tag, 4)) {
        unsigned channels = 0;
        if (!memcmp(tag, "M.K.", 4) || !memcmp(tag, "M!K!", 4) || !memcmp(tag, "FLT4", 4) || !memcmp(tag, "4CHN", 4)) {
            channels = 4;
        } else if (!memcmp(tag, "6CHN", 4)) {
            channels = 6;
        } else if (!memcmp(tag, "8CHN", 4) || !memcmp(tag, "FLT8", 4) || !memcmp(tag, "OCTA", 4) ||
                   !memcmp(tag, "CD81", 4)) {
            channels = 8;
        } else if (tag[0] >= '1' && tag[0] <= '3' && tag[1] >= '0' && tag[1] <= '9' && tag[2] == 'C' &&
                   (tag[3] == 'H' || tag[3] == 'N')) {
            channels = (tag[0] - '0') * 10 + (tag[1] - '0');
        }
        if (channels > 0) {
            unsigned char orders[130];
            if (!c.r.read(950, orders, 130)) return c.why.fail("the MOD header is cut short");
            unsigned highest = 0;
            for (int i = 0; i < 128; i++) highest = orders[2 + i] > highest ? orders[2 + i] : highest;
            if (orders[0] == 0 || orders[0] > 128 || highest >= 128 || channels > 32) {
                return c.why.fail("the MOD header says %u orders, pattern %u and %u channels (1 to 128 orders, "
                                  "patterns below 128, at most 32 channels)",
                                  orders[0], highest, channels);
            }
            if (1084 + (highest + 1ull) * 64 * 4 * channels > c.r.size) {
                return c.why.fail("the MOD file's %u patterns run past the end of the file", highest + 1);
            }
            return 0;
        }
    }
    *recognised = 0;
    return 1;
}

}  // namespace

int KOR_AudioExamine(KOR_AudioReadAt read_at, void* source, unsigned long long size, int kind, int mixer_rate,
                     KOR_AudioLayout* layout, char* why_text, size_t why_size)
{
    const Check c = {{read_at, source, size}, {why_text, why_size}, kind, mixer_rate};
    if (why_text != NULL && why_size > 0) why_text[0] = '\0';
    if (layout != NULL) {
        layout->type = 0;
        layout->mended[0] = '\0';
        layout->mp3_rate = 0;
        layout->mp3_channels = layout->mp3_frame_samples = 0;
        layout->header_size = 0;
        layout->data_pos = 0;
        layout->data_size = size;
    }
    unsigned char magic[12];
    const bool whole = c.r.read(0, magic, 12);
    if (!whole && !c.r.read(0, magic, 4)) {
        return c.why.fail(kind == KOR_AUDIO_SOUND ? "the file is too short for a sound"
                                                  : "the file is too short for music");
    }
    int type = 0, status = 1;
    if (memcmp(magic, "RIFF", 4) == 0 && whole && memcmp(magic + 8, "WAVE", 4) == 0) return check_wav(c, layout);
    if (memcmp(magic, "FORM", 4) == 0) return check_form(c, layout);
    if (memcmp(magic, "OggS", 4) == 0) {
        type = KOR_AUDIO_OGG;
        status = check_ogg(c);
    } else if (memcmp(magic, "fLaC", 4) == 0) {
        type = KOR_AUDIO_FLAC;
        status = check_flac(c);
    } else if (kind == KOR_AUDIO_SOUND && whole && memcmp(magic, "Creative", 8) == 0) {
        type = KOR_AUDIO_VOC;
        status = check_voc(c);
    } else if (kind == KOR_AUDIO_SOUND) {
        return c.why.fail("not a sound file the mixer reads (WAV, AIFF, Ogg Vorbis)");
    } else if (memcmp(magic, "MThd", 4) == 0) {
        type = KOR_AUDIO_MIDI;
        status = check_midi(c);
    } else if (memcmp(magic, "ID3", 3) == 0 || (magic[0] == 0xFF && (magic[1] & 0xE6) == 0xE2 &&
                                                 (magic[1] & 0x18) != 0x08)) {
        // A layer III frame of MPEG-1, 2 or 2.5 (version 1 is reserved).
        type = KOR_AUDIO_MP3;
        status = check_mp3(c, layout);
    } else {
        int recognised = 0;
        type = KOR_AUDIO_MODULE;
        status = check_module(c, &recognised);
        if (!recognised) {
            return c.why.fail("not music the mixer reads (WAV, AIFF, Ogg Vorbis, FLAC, MIDI, MP3, or an XM, S3M, IT "
                              "or MOD module)");
        }
    }
    if (status == 0 && layout != NULL) layout->type = type;
    return status;
}

int KOR_AudioCheck(KOR_AudioReadAt read_at, void* source, unsigned long long size, int kind, int mixer_rate,
                   char* why_text, size_t why_size)
{
    return KOR_AudioExamine(read_at, source, size, kind, mixer_rate, NULL, why_text, why_size);
}

int KOR_AudioMp3Fits(const KOR_AudioLayout* l, int mixer_rate, Uint16 mixer_format, int mixer_channels, int compat,
                     char* why_text, size_t why_size)
{
    const Why why = {why_text, why_size};
    if (l == NULL || l->type != KOR_AUDIO_MP3 || mixer_rate <= 0) return 0;
    const unsigned long rate = l->mp3_rate, mixer = (unsigned long)mixer_rate;
    if (compat) {
        // sdl12-compat's converter: no change of rate fits, nor MPEG-1 frames in mono.
        if (rate != mixer || (l->mp3_channels == 1 && l->mp3_frame_samples > 576) ||
            (mixer_format != AUDIO_S16SYS && mixer_format != AUDIO_S16)) {
            return why.fail("the MP3 music's %lu Hz in %u channels would be converted for the mixer's %lu Hz in "
                            "SDL_mixer's %d-byte frame buffer, which sdl12-compat's converter overruns (play it at the "
                            "mixer's rate, in stereo)",
                            rate, l->mp3_channels, mixer, KOR_MP3_FRAME_BUFFER);
        }
        return 0;
    }
    // Classic SDL doubles the rate in place as many times as it fits under
    // the mixer's (then stretches the rest without growing the buffer).
    unsigned long long bytes = (unsigned long long)l->mp3_frame_samples * (unsigned)(mixer_channels > 0 ? mixer_channels : 2) *
                               ((mixer_format & 0xFF) / 8 > 0 ? (mixer_format & 0xFF) / 8 : 1);
    for (unsigned long lo = rate; mixer > rate && lo * 2 / 100 <= mixer / 100; lo *= 2) bytes *= 2;
    if (bytes > KOR_MP3_FRAME_BUFFER) {
        return why.fail("the MP3 music's %lu Hz would be doubled to the mixer's %lu Hz past SDL_mixer's %d-byte "
                        "frame buffer (%llu bytes a frame; less than twice the rate for MPEG-1, four times for "
                        "MPEG-2)",
                        rate, mixer, KOR_MP3_FRAME_BUFFER, bytes);
    }
    return 0;
}
