#ifndef KOR_ENGINE_AUDIO_SETTINGS_H
#define KOR_ENGINE_AUDIO_SETTINGS_H

// The engine's audio settings, checked before SDL_mixer sees them (internal
// to the toolkit: KOR_Engine::initialize calls it). Measured: a frequency of
// 1, a negative one or INT_MAX keeps the process from ever ending (both
// SDLs), 100 overflows a buffer in sdl12-compat's converter, and a format
// that is none of SDL's crashes the exiting process inside the mixer's
// close. Ranges (documented in engine_base.h):
//   frequency  KOR_AUDIO_MIN_FREQUENCY to KOR_AUDIO_MAX_FREQUENCY Hz
//   format     the low 16 bits one of AUDIO_U8, AUDIO_S8, AUDIO_U16LSB,
//              AUDIO_S16LSB, AUDIO_U16MSB, AUDIO_S16MSB
//   channels   1 or 2
//   chunk size KOR_AUDIO_MIN_BUFFER to KOR_AUDIO_MAX_BUFFER samples
#include <cstddef>

#define KOR_AUDIO_MIN_FREQUENCY 8000
#define KOR_AUDIO_MAX_FREQUENCY 96000
#define KOR_AUDIO_MIN_BUFFER 16
#define KOR_AUDIO_MAX_BUFFER 32768

// Returns true when the mixer may be opened with these settings; otherwise
// false with the setting that is out of range and its range in why.
bool KOR_AudioSettingsOk(int frequency, int mode, int channels, int chunksize, char* why, size_t why_size);

#endif
