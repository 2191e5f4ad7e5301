#include "audio_sound.h"

#include <utility>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "internal/audio_check.h"
#include "internal/engine_file.h"
#include "engine/engine_log.h"

namespace {

// Whether Mix_OpenAudio succeeded (and Mix_CloseAudio has not run since).
bool mixer_open()
{
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    return Mix_QuerySpec(&frequency, &format, &channels) != 0;
}

// Reads the file a LoadWAV or LoadMUS opened, for KOR_AudioCheck.
size_t read_file(void* source, unsigned long long pos, unsigned char* buf, size_t n)
{
    return KOR_ReadAt(fileno(static_cast<FILE*>(source)), pos, buf, n);
}

// Opens an audio file for the mixer as an SDL_RWops that closes the file,
// at its start, when the mixer is open. The file is opened without blocking, so that a FIFO or a
// device cannot hang the load, must be a regular file of at most max bytes,
// and must pass KOR_AudioCheck for kind. Returns null with the reason in why
// (SDL's error string is too short for some).
SDL_RWops* open_audio(const char* path, unsigned long long max, int kind, char* why, size_t why_size)
{
    if (!mixer_open()) {
        snprintf(why, why_size, "the audio mixer is not open");
        return NULL;
    }
    if (path == NULL) {
        snprintf(why, why_size, "no file name given");
        return NULL;
    }
    unsigned long long size = 0;
    int failure = 0;
    int fd = KOR_OpenRegularFile(path, max, &size, &failure);
    if (fd < 0) {
        KOR_FileFailureText(failure, KOR_FILE_MEDIA, max, why, why_size);
        return NULL;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* f = fdopen(fd, "rb");
    if (f == NULL) {
        close(fd);
        snprintf(why, why_size, "%s", strerror(errno));
        return NULL;
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    if (KOR_AudioCheck(read_file, f, size, kind, rate, why, why_size) != 0) {
        fclose(f);
        return NULL;
    }
    SDL_RWops* rw = SDL_RWFromFP(f, 1);
    if (rw == NULL) {
        snprintf(why, why_size, "%s", SDL_GetError());
        fclose(f);
    }
    return rw;
}

// What SDL says went wrong with a load from rw, kept before closing rw
// can change it.
void note_failure(char* why, size_t why_size)
{
    const char* error = SDL_GetError();
    snprintf(why, why_size, "%s", error != NULL && error[0] != '\0' ? error : "the mixer cannot decode it");
}

// The ERROR line of a failed load: who ("KOR_Sound.LoadWAV") of what kind
// of file ("sound") with the path and the reason.
void log_failure(const char* who, const char* what, const char* path, const char* why)
{
    KOR_LogError("*%s: ERROR Loading %s file: '%s' - Reason: %s\n", who, what, path != NULL ? path : "", why);
}

// Mixer loop counts: loops 0 once, n > 0 n + 1 times, -1 (any negative) forever.
int extra_plays(int loops)
{
    return loops < 0 ? -1 : loops;
}

// The music the last KOR_Music::play started, so that stop() stops only its own.
Mix_Music* playing_music = NULL;

}  // namespace

KOR_Sound::KOR_Sound() : chunk(NULL)
{
}

// Moves: the new record takes everything, the source is left as a new one.
KOR_Sound::KOR_Sound(KOR_Sound&& other) noexcept : KOR_Sound()
{
    swapWith(other);
}

KOR_Sound& KOR_Sound::operator=(KOR_Sound&& other) noexcept
{
    if (this != &other) {
        KOR_Sound taken(std::move(other));
        free();
        swapWith(taken);
    }
    return *this;
}

void KOR_Sound::swapWith(KOR_Sound& other) noexcept
{
    std::swap(chunk, other.chunk);
    std::swap(mDropped, other.mDropped);
}

int KOR_Sound::LoadWAV(const char* path)
{
    char why[512];
    SDL_RWops* rw = open_audio(path, KOR_SOUND_MAX_FILE, KOR_AUDIO_SOUND, why, sizeof why);
    Mix_Chunk* loaded = NULL;
    if (rw != NULL) {
        loaded = Mix_LoadWAV_RW(rw, 0);
        if (loaded == NULL) note_failure(why, sizeof why);
        SDL_RWclose(rw);
    }
    if (loaded == NULL) {
        log_failure("KOR_Sound.LoadWAV", "sound", path, why);
        return 1;
    }
    free();
    chunk = loaded;
    KOR_Log("*KOR_Sound.LoadWAV: Loaded sound file: '%s'\n", path);
    return 0;
}

int KOR_Sound::play(int loops)
{
    if (chunk == NULL) return -1;
    int channel = Mix_PlayChannel(-1, chunk, extra_plays(loops));
    if (channel < 0) {
        KOR_LogError("*KOR_Sound.play: Warning: the sound does not play - Reason: %s\n", Mix_GetError());
    }
    return channel;
}

int KOR_Sound::play()
{
    if (chunk == NULL) return -1;
    int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0 && mDropped == 0) {
        mDropped = 1;
        KOR_LogError("*KOR_Sound.play: Warning: the sound does not play - Reason: %s; "
                     "further plays of it that find no channel are dropped quietly\n", Mix_GetError());
    }
    return channel;
}

void KOR_Sound::stop()
{
    if (chunk == NULL || !mixer_open()) return;
    const int channels = Mix_AllocateChannels(-1);
    for (int c = 0; c < channels; c++) {
        if (Mix_GetChunk(c) == chunk && Mix_Playing(c)) Mix_HaltChannel(c);
    }
}

int KOR_Sound::setVolume(float volume)
{
    if (chunk == NULL) return 1;
    // NaN fails both tests and ends up silent.
    float v = volume > 1.0f ? 1.0f : volume >= 0.0f ? volume : 0.0f;
    Mix_VolumeChunk(chunk, (int)lroundf(v * MIX_MAX_VOLUME));
    return 0;
}

void KOR_Sound::free()
{
    if (chunk == NULL) return;
    stop();
    Mix_FreeChunk(chunk);
    chunk = NULL;
}

KOR_Music::KOR_Music() : music(NULL), mFile(NULL)
{
}

// Moves: the new record takes everything, the source is left as a new one.
KOR_Music::KOR_Music(KOR_Music&& other) noexcept : KOR_Music()
{
    swapWith(other);
}

KOR_Music& KOR_Music::operator=(KOR_Music&& other) noexcept
{
    if (this != &other) {
        KOR_Music taken(std::move(other));
        free();
        swapWith(taken);
    }
    return *this;
}

void KOR_Music::swapWith(KOR_Music& other) noexcept
{
    std::swap(music, other.music);
    std::swap(mFile, other.mFile);
}

int KOR_Music::LoadMUS(const char* path)
{
    char why[512];
    SDL_RWops* rw = open_audio(path, KOR_MUSIC_MAX_FILE, KOR_AUDIO_MUSIC, why, sizeof why);
    Mix_Music* loaded = NULL;
    if (rw != NULL) {
        // The music reads its file while it plays: rw stays open until free().
        loaded = Mix_LoadMUSType_RW(rw, MUS_NONE, 0);
        if (loaded == NULL) {
            note_failure(why, sizeof why);
            SDL_RWclose(rw);
        }
    }
    if (loaded == NULL) {
        log_failure("KOR_Music.LoadMUS", "music", path, why);
        return 1;
    }
    free();
    music = loaded;
    mFile = rw;
    KOR_Log("*KOR_Music.LoadMUS: Loaded music file: '%s'\n", path);
    return 0;
}

int KOR_Music::play(int loops)
{
    if (music == NULL) return 1;
    // The mixer repeats music as many times as its channels (n > 1: n + 1
    // plays), except that it takes 1 for 0: it never plays music twice.
    if (Mix_PlayMusic(music, extra_plays(loops)) < 0) {
        KOR_LogError("*KOR_Music.play: Warning: the music does not play - Reason: %s\n", Mix_GetError());
        return 1;
    }
    playing_music = music;
    return 0;
}

void KOR_Music::stop()
{
    if (music == NULL || playing_music != music) return;
    Mix_HaltMusic();
    playing_music = NULL;
}

void KOR_Music::free()
{
    if (music != NULL) {
        stop();
        Mix_FreeMusic(music);
        music = NULL;
    }
    if (mFile != NULL) {
        SDL_RWclose(mFile);
        mFile = NULL;
    }
}
