// What every format's check reads with (the converter's and the length's
// rules, RIFF and IFF chunks), and the sound file check's stream formats: MP3 frames, Creative Voice blocks,
// MIDI tracks and tracker modules, each walked as its reader walks it, and
// whether an MP3's frames fit the mixer's conversion.
#include "internal/audio_streams.h"

#include <cstring>

namespace kor_audio {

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

}  // namespace kor_audio

using namespace kor_audio;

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
