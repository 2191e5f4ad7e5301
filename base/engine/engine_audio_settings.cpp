/*
 * Tests mixer settings one at a time, in the order frequency, sample format, channels, buffer
 * size, and stops at the first bad one with its reason in why, which stays untouched when all
 * pass.
 */
#include "internal/engine_audio_settings.h"

#include <cstdio>

#include <SDL.h>

bool KOR_AudioSettingsOk(int frequency, int mode, int channels, int chunksize, char* why, size_t why_size)
{
    if (frequency < KOR_AUDIO_MIN_FREQUENCY || frequency > KOR_AUDIO_MAX_FREQUENCY) {
        snprintf(why, why_size, "audio_frequency %i is out of range: %i to %i", frequency, KOR_AUDIO_MIN_FREQUENCY,
                 KOR_AUDIO_MAX_FREQUENCY);
        return false;
    }
    // Only the low 16 bits count, the same cut the engine's open_audio makes for Mix_OpenAudio: a
    // mode of 0x18010 is judged as 0x8010 and passes.
    const Uint16 format = (Uint16)(mode & 0xFFFF);
    // AUDIO_S16SYS, the engine's default, equals one of the two S16 values, whichever matches the
    // machine's byte order.
    if (format != AUDIO_U8 && format != AUDIO_S8 && format != AUDIO_U16LSB && format != AUDIO_S16LSB &&
        format != AUDIO_U16MSB && format != AUDIO_S16MSB) {
        snprintf(why, why_size,
                 "audio_mode 0x%04X is none of SDL's formats (AUDIO_U8 0x0008, AUDIO_S8 0x8008, AUDIO_U16LSB 0x0010, "
                 "AUDIO_S16LSB 0x8010, AUDIO_U16MSB 0x1010, AUDIO_S16MSB 0x9010)",
                 (unsigned)format);
        return false;
    }
    if (channels != 1 && channels != 2) {
        snprintf(why, why_size, "%i audio channels: 1 or 2", channels);
        return false;
    }
    if (chunksize < KOR_AUDIO_MIN_BUFFER || chunksize > KOR_AUDIO_MAX_BUFFER) {
        snprintf(why, why_size, "audio_buffer %i is out of range: %i to %i", chunksize, KOR_AUDIO_MIN_BUFFER,
                 KOR_AUDIO_MAX_BUFFER);
        return false;
    }
    return true;
}
