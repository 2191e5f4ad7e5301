#ifndef KOR_AUDIO_STREAMS_H
#define KOR_AUDIO_STREAMS_H

// Internal: not installed, games do not include it.
//
// The sound file check's formats that are streams of frames or blocks
// rather than RIFF or IFF chunks: MP3 frames, Creative Voice blocks, MIDI
// tracks and tracker modules (audio_streams.cpp), and what every format's
// check reads with: the file through its reader, the reason a refusal
// gives, and the numbers of a file's bytes (audio_check.cpp walks WAV,
// AIFF, Ogg and FLAC with them and picks the format).

#include <cstdarg>
#include <cstdio>

#include <SDL.h>

#include "audio/audio_limits.h"
#include "internal/audio_layout.h"

namespace kor_audio {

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

inline unsigned le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
inline unsigned long le32(const unsigned char* p) { return le16(p) | ((unsigned long)le16(p + 2) << 16); }
inline unsigned long long le64(const unsigned char* p) { return le32(p) | ((unsigned long long)le32(p + 4) << 32); }
inline unsigned be16(const unsigned char* p) { return (p[0] << 8) | p[1]; }
inline unsigned long be32(const unsigned char* p) { return ((unsigned long)be16(p) << 16) | be16(p + 2); }

// One chunk of a RIFF or IFF walk: its tag, its length and where its body starts.
struct Chunk {
    unsigned char tag[4];
    unsigned long length;
    unsigned long long body;
};

// What SDL 1.2's converter takes: 1, 2, 4 or 6 channels, and a rate that
// a few halvings or doublings bring to the mixer's. 0, or 1 with the reason.
int check_spec(const Check& c, const char* where, unsigned long channels, unsigned long rate);
// Frames at rate last within KOR_SOUND_MAX_SECONDS (a sound) or
// KOR_MUSIC_MAX_SECONDS (music). 0, or 1 with the reason.
int check_length(const Check& c, const char* what, unsigned long long frames, unsigned long rate);
// Reads the chunk header at pos of a file whose chunks end at end. Returns
// 1 with a chunk, 0 at the end, or -1 (reason given) for a header cut at
// the end or a chunk that runs past it.
int next_chunk(const Check& c, const char* format_name, unsigned long long pos, unsigned long long end, bool big,
               Chunk* chunk);
// Where the next chunk starts (an odd-sized chunk is padded with a byte).
unsigned long long after(const Chunk& chunk);

// MP3 as the mixer knows it (an ID3v2 tag or a layer III frame first);
// fills the layout's MP3 fields. 0, or 1 with the reason given.
int check_mp3(const Check& c, KOR_AudioLayout* layout);
// Creative Voice, block by block as SDL_mixer's reader walks it.
int check_voc(const Check& c);
// Standard MIDI: the header and its tracks.
int check_midi(const Check& c);
// XM, S3M, IT and 31-sample MOD modules; recognised set when the file has
// one of their signatures.
int check_module(const Check& c, int* recognised);

}  // namespace kor_audio

// Whether SDL_mixer's MP3 reader can play the MP3 music of layout (its
// frames' rate, channels and samples a frame) on the mixer opened at
// mixer_rate Hz, mixer_channels channels, mixer_format, on sdl12-compat
// (compat 1) or classic SDL 1.2 (0): it converts each frame in place in a
// buffer of KOR_MP3_FRAME_BUFFER bytes, and measured under valgrind, classic
// SDL's converter writes past it when it doubles the frame's rate to more
// than the buffer holds, sdl12-compat's for every change of rate (and for
// MPEG-1 frames in mono), corrupting the heap (the allocator then aborts
// when the music is freed). Returns 0, or 1 with the reason in why.
int KOR_AudioMp3Fits(const KOR_AudioLayout* layout, int mixer_rate, Uint16 mixer_format, int mixer_channels,
                     int compat, char* why, size_t why_size);

#endif
