#ifndef KOR_AUDIO_LAYOUT_H
#define KOR_AUDIO_LAYOUT_H

// Internal: not installed, games do not include it.
//
// What the sound file check (audio_check.h) and its stream formats
// (audio_streams.h) share: the kinds of file, the types it tells apart,
// their limits, what the mixer is given for a file that passed, and how the
// check reads the file.

#include <stddef.h>

#define KOR_AUDIO_SOUND 0  // a file for Mix_LoadWAV_RW
#define KOR_AUDIO_MUSIC 1  // a file for Mix_LoadMUSType_RW

// File types (KOR_AudioLayout::type).
#define KOR_AUDIO_WAV 1
#define KOR_AUDIO_AIFF 2
#define KOR_AUDIO_8SVX 3
#define KOR_AUDIO_OGG 4
#define KOR_AUDIO_FLAC 5
#define KOR_AUDIO_MIDI 6
#define KOR_AUDIO_MP3 7
#define KOR_AUDIO_MODULE 8
#define KOR_AUDIO_VOC 9

// Creative Voice (VOC) sounds, walked block by block as SDL_mixer's reader
// walks them: at most this many blocks, and at most this many bytes in the
// blocks it passes over (text, markers, loops; it reads those a byte at a
// time). Their samples and silences may come to at most KOR_SOUND_MAX_FILE
// bytes, what a WAV of the same sound could hold.
#define KOR_VOC_MAX_BLOCKS 4096
#define KOR_VOC_MAX_SKIPPED 65536

// SDL_mixer's MP3 reader converts each frame in place in a buffer of this
// many bytes (KOR_AudioMp3Fits).
#define KOR_MP3_FRAME_BUFFER 8192

// What the mixer is given for a file that passed: header_size bytes of
// header, then data_size bytes of the file from data_pos. For Ogg, FLAC,
// MIDI, MP3 and modules the header is empty and the data is the whole file.
typedef struct KOR_AudioLayout {
    int type;                   // KOR_AUDIO_WAV ... KOR_AUDIO_VOC
    unsigned char header[320];  // the format and samples chunk headers
    size_t header_size;
    unsigned long long data_pos, data_size;
    char mended[200];           // a header field mended in the header given (a WAV's block align), or ""
    unsigned long mp3_rate;     // an MP3's frames: their rate, channels and samples a frame
    unsigned mp3_channels, mp3_frame_samples;
} KOR_AudioLayout;

// Reads up to n bytes at pos into buf; returns how many it read (fewer at
// the end of the file or on an error).
typedef size_t (*KOR_AudioReadAt)(void* source, unsigned long long pos, unsigned char* buf, size_t n);

#endif
