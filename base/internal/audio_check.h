#ifndef KOR_AUDIO_CHECK_H
#define KOR_AUDIO_CHECK_H

#include <stddef.h>

#include "audio/audio_sound.h"  // KOR_SOUND_MAX_SECONDS

// Internal: not installed, games do not include it.
//
// The check KOR_Sound::LoadWAV and KOR_Music::LoadMUS make on a file before
// SDL_mixer decodes it. Classic SDL 1.2 builds its sample-rate converter
// from the channel count and rate a file's header states, unchecked: a WAV
// that says 0 channels, or a rate hundreds of times away from the mixer's,
// overruns the converter's filter list and crashes the program. The check
// reads the headers the mixer will read, in the order it reads them, and
// refuses any that state a channel count the converter does not handle (it
// handles 1, 2, 4 and 6) or a rate 16 times or more away from the mixer's:
//   WAV    every "fmt " chunk met walking the chunks from the start
//   AIFF   every COMM chunk (8SVX: every VHDR chunk, for sounds)
//   Ogg    every Vorbis identification header found anywhere in the file
//          (a later link of a chained stream rebuilds the converter)
//   FLAC   every STREAMINFO block
// A sound is decoded whole, to the length its headers state, so a sound
// must also be WAV, AIFF or Ogg Vorbis (one stream), last less than
// KOR_SOUND_MAX_SECONDS, and have every chunk before its samples inside the
// file. Music may also be FLAC, MP3, MIDI or a module (MOD and the other
// tracker formats, the mixer's guess for any other file); MP3, MIDI and
// modules pass unchecked, as their decoders give samples in the mixer's
// own format or at MP3's fixed rates.
//
// A pure function of the bytes: the caller gives a way to read them.
//
//   size_t from_memory(void* data, unsigned long long pos, unsigned char* buf, size_t n);
//   char why[160];
//   if (KOR_AudioCheck(from_memory, &file, file_size, KOR_AUDIO_SOUND, 44100, why, sizeof why) != 0)
//       ... refuse the file: why says what is wrong

#define KOR_AUDIO_SOUND 0  // a file for Mix_LoadWAV_RW
#define KOR_AUDIO_MUSIC 1  // a file for Mix_LoadMUSType_RW

// Reads up to n bytes at pos into buf; returns how many it read (fewer at
// the end of the file or on an error).
typedef size_t (*KOR_AudioReadAt)(void* source, unsigned long long pos, unsigned char* buf, size_t n);

// Checks the file of size bytes that read_at reads from source, for the
// mixer opened at mixer_rate Hz, as a sound or as music (kind). Returns 0
// when the mixer may decode it, or 1 with the reason (a sentence without a
// full stop) written into why, which has why_size bytes (why may be null).
int KOR_AudioCheck(KOR_AudioReadAt read_at, void* source, unsigned long long size, int kind, int mixer_rate,
                   char* why, size_t why_size);

#endif
