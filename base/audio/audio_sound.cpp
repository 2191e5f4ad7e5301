#include "audio_sound.h"

#include <utility>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include <unistd.h>

#include "internal/audio_check.h"
#include "internal/audio_streams.h"
#include "internal/engine_file.h"
#include "engine/engine_log.h"
#include "internal/engine_record.h"

namespace {

// Whether Mix_OpenAudio succeeded (and Mix_CloseAudio has not run since).
bool mixer_open()
{
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    return Mix_QuerySpec(&frequency, &format, &channels) != 0;
}

// The stream the mixer reads: the header KOR_AudioExamine laid out, then
// the checked part of the file. Owns the file descriptor.
struct Spliced {
    int fd;
    KOR_AudioLayout layout;
    unsigned long long pos;  // in the stream
};

unsigned long long spliced_size(const Spliced* s)
{
    return s->layout.header_size + s->layout.data_size;
}

int spliced_seek(SDL_RWops* rw, int offset, int whence)
{
    Spliced* s = static_cast<Spliced*>(rw->hidden.unknown.data1);
    const long long base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? (long long)s->pos
                                                                              : (long long)spliced_size(s);
    const long long to = base + offset;
    if (to < 0 || to > (long long)spliced_size(s) || to > 0x7fffffff) {
        SDL_SetError("seek outside the audio file");
        return -1;
    }
    s->pos = (unsigned long long)to;
    return (int)to;
}

int spliced_read(SDL_RWops* rw, void* ptr, int size, int maxnum)
{
    Spliced* s = static_cast<Spliced*>(rw->hidden.unknown.data1);
    if (size <= 0 || maxnum <= 0) return 0;
    const unsigned long long left = spliced_size(s) - s->pos;
    unsigned long long want = (unsigned long long)size * (unsigned long long)maxnum;
    if (want > left) want = left;
    unsigned char* out = static_cast<unsigned char*>(ptr);
    unsigned long long got = 0;
    if (s->pos < s->layout.header_size) {
        const unsigned long long n = s->layout.header_size - s->pos < want ? s->layout.header_size - s->pos : want;
        memcpy(out, s->layout.header + s->pos, (size_t)n);
        got = n;
    }
    if (got < want) {
        const unsigned long long at = s->layout.data_pos + (s->pos + got - s->layout.header_size);
        got += KOR_ReadAt(s->fd, at, out + got, (size_t)(want - got));
    }
    s->pos += got;
    return (int)(got / (unsigned long long)size);
}

int spliced_write(SDL_RWops*, const void*, int, int)
{
    SDL_SetError("audio files are read only");
    return -1;
}

int spliced_close(SDL_RWops* rw)
{
    if (rw == NULL) return 0;
    Spliced* s = static_cast<Spliced*>(rw->hidden.unknown.data1);
    close(s->fd);
    delete s;
    SDL_FreeRW(rw);
    return 0;
}

// Reads the file a LoadWAV or LoadMUS opened, for KOR_AudioExamine.
size_t read_fd(void* source, unsigned long long pos, unsigned char* buf, size_t n)
{
    return KOR_ReadAt(*static_cast<int*>(source), pos, buf, n);
}

// Opens an audio file for the mixer, when the mixer is open: the file is
// opened without blocking, so that a FIFO or a device cannot hang the load,
// must be a regular file of at most max bytes, and must pass
// KOR_AudioExamine for kind. The SDL_RWops returned reads what the check
// laid out and closes the file; *layout (when given) gets a copy of what
// the check laid out. Returns null with the reason in why (SDL's error
// string is too short for some).
SDL_RWops* open_audio(const char* path, unsigned long long max, int kind, char* why, size_t why_size,
                      KOR_AudioLayout* layout = NULL)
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
    Spliced* s = new (std::nothrow) Spliced;
    SDL_RWops* rw = s != NULL ? SDL_AllocRW() : NULL;
    if (rw == NULL) {
        delete s;
        close(fd);
        snprintf(why, why_size, "out of memory");
        return NULL;
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    if (KOR_AudioExamine(read_fd, &fd, size, kind, rate, &s->layout, why, why_size) != 0) {
        delete s;
        SDL_FreeRW(rw);
        close(fd);
        return NULL;
    }
    s->fd = fd;
    s->pos = 0;
    if (layout != NULL) *layout = s->layout;
    rw->seek = spliced_seek;
    rw->read = spliced_read;
    rw->write = spliced_write;
    rw->close = spliced_close;
    rw->hidden.unknown.data1 = s;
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

// Opens path for the mixer as a file of kind (open_audio), lets fits refuse
// what the check found (giving its reason), and hands the stream to decode,
// which gives the sound or music or null; a failure is logged as who
// loading what. rw gets the stream of what was loaded, which the caller
// keeps or closes; after a failure it is closed and null.
template <typename T, typename Fits, typename Decode>
T* load_audio(const char* who, const char* what, const char* path, unsigned long long max, int kind,
              KOR_AudioLayout& layout, SDL_RWops*& rw, Fits fits, Decode decode)
{
    char why[512];
    rw = open_audio(path, max, kind, why, sizeof why, &layout);
    T* loaded = NULL;
    if (rw != NULL && fits(layout, why, sizeof why)) {
        loaded = decode(rw, layout);
        if (loaded == NULL) note_failure(why, sizeof why);
    }
    if (loaded == NULL) {
        if (rw != NULL) SDL_RWclose(rw);
        rw = NULL;
        log_failure(who, what, path, why);
    }
    return loaded;
}

// What a load that worked prints: the Warning line of a header field the
// check mended (on a line of its own), then the Loaded line.
void log_loaded(const char* who, const char* what, const char* path, const KOR_AudioLayout& layout)
{
    if (layout.mended[0] != '\0') {
        KOR_LogError("*%s: Warning: %s file '%s': %s\n", who, what, path != NULL ? path : "", layout.mended);
    }
    KOR_Log("*%s: Loaded %s file: '%s'\n", who, what, path);
}

// Mixer loop counts: loops 0 once, n > 0 n + 1 times, -1 (any negative) forever.
int extra_plays(int loops)
{
    return loops < 0 ? -1 : loops;
}

// The music the last KOR_Music::play started, so that stop() stops only its own.
Mix_Music* playing_music = NULL;

}  // namespace

// Moves: the new record takes every field, the source is left as a new one.
KOR_RECORD_MOVES(KOR_Sound)

int KOR_Sound::LoadWAV(const char* path)
{
    KOR_AudioLayout layout;
    SDL_RWops* rw = NULL;
    Mix_Chunk* loaded = load_audio<Mix_Chunk>(
        "KOR_Sound.LoadWAV", "sound", path, KOR_SOUND_MAX_FILE, KOR_AUDIO_SOUND, layout, rw,
        [](const KOR_AudioLayout&, char*, size_t) { return true; },
        [](SDL_RWops* r, const KOR_AudioLayout&) { return Mix_LoadWAV_RW(r, 0); });
    if (loaded == NULL) return 1;
    SDL_RWclose(rw);  // the sound is decoded whole
    free();
    chunk = loaded;
    log_loaded("KOR_Sound.LoadWAV", "sound", path, layout);
    return 0;
}

int KOR_Sound::LoadWAV(const std::string& path)
{
    return LoadWAV(path.c_str());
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

// Moves: the new record takes every field, the source is left as a new one.
KOR_RECORD_MOVES(KOR_Music)

int KOR_Music::LoadMUS(const char* path)
{
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    KOR_AudioLayout layout;
    SDL_RWops* rw = NULL;
    Mix_Music* loaded = load_audio<Mix_Music>(
        "KOR_Music.LoadMUS", "music", path, KOR_MUSIC_MAX_FILE, KOR_AUDIO_MUSIC, layout, rw,
        [&](const KOR_AudioLayout& l, char* why, size_t why_size) {
            return KOR_AudioMp3Fits(&l, rate, format, channels, SDL_Linked_Version()->patch >= 50, why, why_size) == 0;
        },
        // MP3 is named as what the check found: the mixer's own guess knows
        // no MPEG-2.5 frame.
        [](SDL_RWops* r, const KOR_AudioLayout& l) {
            return Mix_LoadMUSType_RW(r, l.type == KOR_AUDIO_MP3 ? MUS_MP3 : MUS_NONE, 0);
        });
    if (loaded == NULL) return 1;
    // The music reads its file while it plays: rw stays open until free().
    free();
    music = loaded;
    mFile = rw;
    log_loaded("KOR_Music.LoadMUS", "music", path, layout);
    return 0;
}

int KOR_Music::LoadMUS(const std::string& path)
{
    return LoadMUS(path.c_str());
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
