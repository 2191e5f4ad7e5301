#include "internal/audio_check.h"
#include "internal/audio_streams.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

using namespace kor_audio;

// Chunk walks stop here: a file whose format header lies further in is refused.
const unsigned long long kWalkLimit = 1ull << 20;
// Ogg files are searched in blocks of this size.
const size_t kScanBlock = 64 * 1024;
// The longest WAV format chunk taken (MS ADPCM's is 50 bytes).
const size_t kMaxFormatChunk = 256;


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

// What the walk of a FORM file found: the format chunk (COMM or VHDR) as
// the mixer is given it and where the samples (SSND or BODY) lie.
struct Form {
    bool aiff = false, svx = false;
    bool format = false, samples = false;
    unsigned char head[20] = {0};
    size_t head_size = 0;
    unsigned long rate = 0, frame_bytes = 1;
    unsigned long long data_pos = 0, data_size = 0;
};

// One chunk of a FORM file: the format chunk or the samples are kept,
// others passed over. Returns 0, or 1 with the reason.
int read_form_chunk(const Check& c, const Chunk& chunk, Form& f)
{
    if (f.aiff && memcmp(chunk.tag, "COMM", 4) == 0) {
        if (chunk.length < 18 || !c.r.read(chunk.body, f.head, 18)) return c.why.fail("the AIFF COMM chunk is cut short");
        f.rate = sane_rate(f.head + 8);
        if (check_spec(c, "the AIFF COMM chunk", be16(f.head), f.rate) != 0) return 1;
        const unsigned bits = be16(f.head + 6);
        if (bits != 8 && bits != 16) {
            return c.why.fail("the AIFF COMM chunk says %u-bit samples (the mixer takes 8 or 16)", bits);
        }
        if (check_length(c, "the AIFF file", be32(f.head + 2), f.rate) != 0) return 1;
        f.frame_bytes = be16(f.head) * (bits / 8);
        f.head_size = 18;
        f.format = true;
    } else if (f.svx && memcmp(chunk.tag, "VHDR", 4) == 0) {
        if (chunk.length < 14 || !c.r.read(chunk.body, f.head, 14)) return c.why.fail("the 8SVX VHDR chunk is cut short");
        if (check_spec(c, "the 8SVX VHDR chunk", 1, be16(f.head + 12)) != 0) return 1;
        f.head_size = chunk.length < 20 ? 14 : 20;
        if (!c.r.read(chunk.body, f.head, f.head_size)) return c.why.fail("the 8SVX VHDR chunk is cut short");
        f.rate = be16(f.head + 12);
        f.format = true;
    } else if (f.aiff && memcmp(chunk.tag, "SSND", 4) == 0) {
        unsigned char ssnd[8];
        if (chunk.length < 8 || !c.r.read(chunk.body, ssnd, 8)) return c.why.fail("the AIFF SSND chunk is cut short");
        const unsigned long offset = be32(ssnd);
        if (offset > chunk.length - 8) return c.why.fail("the AIFF SSND chunk's samples start past its end");
        f.data_pos = chunk.body + 8 + offset;
        f.data_size = chunk.length - 8 - offset;
        f.samples = true;
    } else if (f.svx && memcmp(chunk.tag, "BODY", 4) == 0) {
        f.data_pos = chunk.body;
        f.data_size = chunk.length;
        f.samples = true;
    }
    return 0;
}

// The plain file the mixer is given: the format chunk and the samples after it.
void lay_out_form(const Form& f, KOR_AudioLayout* layout)
{
    static const unsigned char zeros[8] = {0};
    layout->type = f.aiff ? KOR_AUDIO_AIFF : KOR_AUDIO_8SVX;
    layout->header_size = 0;
    put(layout, "FORM", 4);
    put_be32(layout, 4 + 8 + f.head_size + 8 + (f.aiff ? 8 : 0) + f.data_size);
    put(layout, f.aiff ? "AIFFCOMM" : "8SVXVHDR", 8);
    put_be32(layout, f.head_size);
    put(layout, f.head, f.head_size);
    put(layout, f.aiff ? "SSND" : "BODY", 4);
    put_be32(layout, (f.aiff ? 8 : 0) + f.data_size);
    if (f.aiff) put(layout, zeros, 8);
    layout->data_pos = f.data_pos;
    layout->data_size = f.data_size;
}

// FORM AIFF (and, for sounds, 8SVX), walked as IFF defines it: chunks from
// offset 12, each inside the file, odd ones padded. The mixer is given a
// plain file of the format chunk (COMM or VHDR) and the samples (SSND or
// BODY) after it.
int check_form(const Check& c, KOR_AudioLayout* layout)
{
    unsigned char type[4];
    if (!c.r.read(8, type, 4)) return c.why.fail("the FORM file is cut short");
    Form f;
    f.aiff = memcmp(type, "AIFF", 4) == 0;
    f.svx = c.kind == KOR_AUDIO_SOUND && memcmp(type, "8SVX", 4) == 0;
    if (!f.aiff && !f.svx) return c.why.fail("the FORM file is no AIFF file");
    unsigned long long pos = 12;
    Chunk chunk;
    while (!(f.format && f.samples)) {
        if (pos > kWalkLimit) return c.why.fail("the AIFF format chunk is not within the first MiB");
        const int got = next_chunk(c, "AIFF", pos, c.r.size, true, &chunk);
        if (got < 0) return 1;
        if (got == 0) break;
        if (read_form_chunk(c, chunk, f) != 0) return 1;
        pos = after(chunk);
    }
    if (!f.format) return c.why.fail(f.aiff ? "the AIFF file has no format chunk" : "the 8SVX file has no VHDR chunk");
    if (!f.samples) return c.why.fail(f.aiff ? "the AIFF file has no SSND chunk" : "the 8SVX file has no BODY chunk");
    if (f.svx && check_length(c, "the 8SVX file", f.data_size, f.rate) != 0) return 1;
    if (f.aiff) {
        // The mixer is told only the frames the samples chunk holds: it reads
        // as many as COMM says, and on a short read leaks its buffer.
        const unsigned long long held = f.data_size / f.frame_bytes;
        if (held == 0 || be32(f.head + 2) == 0) return c.why.fail("the AIFF file holds no frame");
        if (held < be32(f.head + 2)) {
            f.head[2] = (unsigned char)(held >> 24);
            f.head[3] = (unsigned char)(held >> 16);
            f.head[4] = (unsigned char)(held >> 8);
            f.head[5] = (unsigned char)held;
        }
    }
    if (layout != NULL) lay_out_form(f, layout);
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

