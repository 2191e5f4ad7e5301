#ifndef KOR_AUDIO_CHECK_H
#define KOR_AUDIO_CHECK_H

#include <stddef.h>

#include "audio/audio_limits.h"  // KOR_SOUND_MAX_SECONDS, KOR_MUSIC_MAX_SECONDS
#include "internal/audio_layout.h"

// Internal: not installed, games do not include it.
//
// The check KOR_Sound::LoadWAV and KOR_Music::LoadMUS make on a file before
// SDL_mixer sees it, and what the mixer is then given. SDL 1.2, SDL_mixer
// 1.2 and the libraries below trust the headers they read: measured on this
// system's classic SDL 1.2 and sdl12-compat (docs/hostile-files.md), a WAV
// with 0 channels or a far-off rate overruns the rate converter, ADPCM with
// block align 0 divides by zero, a data chunk before the format chunk frees
// memory twice, a WAV or AIFF without its samples loops for ever, and the
// two SDLs walk odd-sized chunks differently. So the check reads every
// header the decoder would read and refuses, with a reason, a file that
// breaks any of these rules:
//
// Every kind
//   - channels 1, 2, 4 or 6 (what SDL 1.2's converter takes), a rate less
//     than 16 times away from the mixer's (and at least 100 Hz);
//   - a sound lasts less than KOR_SOUND_MAX_SECONDS, music less than
//     KOR_MUSIC_MAX_SECONDS, at the rate its header states.
// WAV (RIFF WAVE), sound or music
//   - chunks walked as RIFF defines them: from offset 12, an odd-sized
//     chunk followed by a pad byte, every chunk inside the file, no chunk
//     header cut at its end; the format chunk (16 to 256 bytes) within the
//     first MiB, before the data chunk; a data chunk required, holding at
//     least one block;
//   - every format chunk before the data: PCM (encoding 1) of 8 or 16 bits,
//     float (3) of 32 bits, block align = channels x bytes a sample; IMA
//     ADPCM (0x11) and MS ADPCM (2) of 1 or 2 channels of 4 bits, block
//     align above the block header (4 or 7 bytes a channel; IMA in whole
//     steps of it), samples a block as the block align gives, MS with 7
//     coefficients; music only PCM (the mixer streams nothing else).
// AIFF (FORM AIFF), and 8SVX for sounds
//   - chunks walked as IFF defines them, as for WAV; COMM (8 or 16 bits) or
//     VHDR, and SSND or BODY required; the frames COMM says inside SSND.
// Ogg Vorbis: every Vorbis identification header anywhere in the file (a
//   later link of a chained stream rebuilds the converter); a sound holds
//   one stream.
// Music only, known by their first bytes as the mixer knows them:
//   FLAC   the metadata blocks up to the last, STREAMINFO required;
//   MIDI   "MThd": format 0 to 2, 1 track or more (1 for format 0), a
//          division not 0, every track chunk inside the file;
//   MP3    "ID3" (versions 2 to 4) or an MPEG-1, 2 or 2.5 layer III frame:
//          the first frame header after the tag valid and followed by
//          another, every frame of the run that follows of the same version,
//          rate and channels, the rate and channels as above;
//   module XM ("Extended Module: "), S3M ("SCRM" at 44), IT ("IMPM") or a
//          31-sample MOD (a channel tag at 1080): counts within the
//          format's limits, their tables (MOD: patterns) inside the file.
//   Anything else is refused (the mixer would hand it to libmikmod, which
//   guesses).
//
// A WAV, AIFF or 8SVX file is then given to the mixer as KOR_AudioExamine
// lays it out: a header of its first format chunk and its samples chunk
// only, then the samples read from the file. Every reader so reads the
// chunks that were checked, whatever it makes of padding or chunk order.
//
// VOC (sounds only): "Creative Voice File", its blocks walked as SDL_mixer
// walks them, the first that gives samples before any continuation or
// silence, 8-bit (or, in a 16-bit block, 8- or 16-bit PCM) samples of 1 or
// 2 channels, one rate, every block inside the file, KOR_VOC_MAX_BLOCKS and
// KOR_VOC_MAX_SKIPPED; the mixer is given the file as it is.
//
// A pure function of the bytes: the caller gives a way to read them.
//
//   size_t from_memory(void* data, unsigned long long pos, unsigned char* buf, size_t n);
//   char why[160];
//   if (KOR_AudioCheck(from_memory, &file, file_size, KOR_AUDIO_SOUND, 44100, why, sizeof why) != 0)
//       ... refuse the file: why says what is wrong

// Checks the file of size bytes that read_at reads from source, for the
// mixer opened at mixer_rate Hz, as a sound or as music (kind). Returns 0
// when the mixer may decode it, or 1 with the reason (a sentence without a
// full stop) written into why, which has why_size bytes (why may be null).
int KOR_AudioCheck(KOR_AudioReadAt read_at, void* source, unsigned long long size, int kind, int mixer_rate,
                   char* why, size_t why_size);

// KOR_AudioCheck, and on success what to give the mixer in *layout (may be
// null).
int KOR_AudioExamine(KOR_AudioReadAt read_at, void* source, unsigned long long size, int kind, int mixer_rate,
                     KOR_AudioLayout* layout, char* why, size_t why_size);

#endif
