#ifndef KOR_AUDIO_SOUND_H
#define KOR_AUDIO_SOUND_H

#include <string>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/engine_record.h"  // KOR_OwningRecord

#include "audio_limits.h"  // KOR_SOUND_MAX_SECONDS, KOR_SOUND_MAX_FILE, ...

// Sound effects and music on the mixer that KOR_Engine::initialize opens.
// A sound (KOR_Sound) is decoded into memory when loaded and may play on
// several of the mixer's channels at once; music (KOR_Music) is streamed
// from its file, and one music plays at a time. Both are assets: the
// record that loaded one owns it until free(), which is safe to repeat;
// destructors do nothing.
//
// Formats: what SDL_mixer 1.2 decodes and the toolkit's check of the
// headers finds safe to hand it: sounds in WAV,
// AIFF (8SVX), Ogg Vorbis or VOC files, music in WAV, AIFF, Ogg Vorbis, FLAC,
// MP3 (MPEG-1, 2 and 2.5; refused where the mixer's MP3 reader would
// convert it past its buffer: on sdl12-compat, at any rate but the
// mixer's), MIDI and module (XM, S3M, IT, MOD) files. A header field the
// libraries tolerate and the samples contradict (a WAV's block align) is
// mended, with a Warning line before the Loaded line. Only regular files are read,
// sound files of at most KOR_SOUND_MAX_FILE bytes lasting less than
// KOR_SOUND_MAX_SECONDS (longer sounds belong in music, which is streamed),
// music files of at most KOR_MUSIC_MAX_FILE bytes.
//
// The mixer is given only what the check read: for WAV, AIFF and 8SVX a
// stream of the first format chunk and the samples chunk, then the samples
// read from the file.
//
// Out of memory: a failed allocation in the toolkit or SDL fails the load
// with its ERROR line. Some libraries below the mixer do not survive one
// (measured by the toolkit's own tests): FluidSynth (MIDI) aborts the
// process through GLib when malloc fails; libvorbis (Ogg music) was found to
// crash at most failure points and libmikmod (modules) at a few.
//
// When initialize could not open the audio device, every load fails with
// an ERROR line saying so and plays do nothing, so a game runs the same
// without sound. A missing or corrupt file is a status 1 and an ERROR line,
// and leaves the record as it was.
//
//   KOR_Sound ding;
//   ding.LoadWAV("sounds/ding.wav");   // 1 without sound: the log says why
//   ding.setVolume(0.5f);
//   KOR_Music tune;
//   tune.LoadMUS("music/tune.ogg");
//   tune.play(-1);                     // over and over
//   while (!input.quit()) {
//       input.poll();
//       if (caught) ding.play(0);      // once; does nothing without a sound
//       ...
//   }
//   tune.stop();
//   tune.free();
//   ding.free();

// The limits of sound and music files: audio_limits.h.

// KOR_Sound's fields, all of them (its moves take them whole).
class KOR_SoundFields : public KOR_OwningRecord {
public:
    Mix_Chunk* chunk = NULL;  // the decoded sound, or null; owned by the record

private:
    friend class KOR_Sound;
    int mDropped = 0;  // Private: 1 once play() dropped the sound on a full mixer and said so
};

// A sound effect. A new record holds no sound.
class KOR_Sound : public KOR_SoundFields {
public:
    // A new record: no sound; no SDL work. A record owns its sound, so it
    // cannot be copied (two copies would free it twice); moving hands the sound
    // on and leaves the source with none.
    KOR_OWNING_RECORD(KOR_Sound);

    // Loads a sound file and logs the result. A sound held before is
    // released first (after a successful load). Returns 0, or 1 when the
    // mixer is not open or the file cannot be loaded (missing, not a
    // regular file, too large or too long, in no format taken for sounds,
    // refused by the toolkit's check, or corrupt): an ERROR line names the file
    // and says why, and the sound held before stays. A new sound plays at
    // full volume.
    int LoadWAV(const char* path);
    int LoadWAV(const std::string& path);

    // Plays the sound on the first free channel: once for loops 0, loops + 1
    // times for loops > 0, until stop() for -1. Returns the channel, or -1
    // when no sound is loaded (nothing happens), or when every channel is
    // busy (a Warning line with SDL's reason).
    int play(int loops);

    // Plays the sound once (play(0)). With every mixing channel busy the
    // sound is dropped quietly: one Warning line for the first such drop
    // of this sound (KOR_Engine::audio_mix_channels gives more channels),
    // none for the next. Returns the channel or -1, as play(0).
    int play();

    // Stops every channel playing this sound. Nothing without a sound.
    void stop();

    // Sets the sound's volume, 0.0 (silent) to 1.0 (full, as loaded);
    // values outside are taken as the nearest end. Returns 0, or 1 when no
    // sound is loaded (nothing happens).
    int setVolume(float volume);

    // Stops the sound and releases it; chunk becomes null. Safe to call
    // again and on a record that never loaded one.
    void free();

};

// KOR_Music's fields, all of them (its moves take them whole).
class KOR_MusicFields : public KOR_OwningRecord {
public:
    Mix_Music* music = NULL;  // the opened music, or null; owned by the record

private:
    friend class KOR_Music;
    SDL_RWops* mFile = NULL;  // Private: the opened file the music streams from; owned
};

// A piece of music, streamed from its file while it plays. A new record
// holds no music.
class KOR_Music : public KOR_MusicFields {
public:
    // A new record: no music; no SDL work. A record owns its music and its
    // file, so it cannot be copied (two copies would free them twice); moving
    // hands them on and leaves the source with none.
    KOR_OWNING_RECORD(KOR_Music);

    // Opens a music file and logs the result, as KOR_Sound::LoadWAV does. The file stays open until free(). Music
    // held before is released first (after a successful load). Returns 0
    // or 1; a failed load leaves the music held before.
    int LoadMUS(const char* path);
    int LoadMUS(const std::string& path);

    // Plays the music from its start, replacing any music playing: once for
    // loops 0, loops + 1 times for loops 2 and more, until stop() for -1.
    // SDL_mixer 1.2 cannot play music exactly twice: loops 1 plays it once.
    // Returns 0, or 1 when no music is loaded (nothing happens) or the mixer
    // refuses (a Warning line with SDL's reason).
    int play(int loops);

    // Stops the music if this record's music is playing; nothing otherwise.
    void stop();

    // Stops the music and releases it; music becomes null. Safe to call
    // again and on a record that never loaded one.
    void free();

};

#endif
