#ifndef KOR_AUDIO_LIMITS_H
#define KOR_AUDIO_LIMITS_H

// The limits of the sound and music files KOR_Sound::LoadWAV and
// KOR_Music::LoadMUS read (audio_sound.h), which the check of their headers
// holds them to. Declarations only; no code.

// Longest sound, in seconds, at the rate its file states: a sound is
// decoded whole into memory (longer audio plays as music, streamed).
#define KOR_SOUND_MAX_SECONDS 600
// Longest music, in seconds (6 hours), where its header states its length
// (WAV, AIFF).
#define KOR_MUSIC_MAX_SECONDS 21600

// Largest sound file LoadWAV reads, and largest music file LoadMUS reads.
#define KOR_SOUND_MAX_FILE (32u << 20)
#define KOR_MUSIC_MAX_FILE (256u << 20)

#endif
