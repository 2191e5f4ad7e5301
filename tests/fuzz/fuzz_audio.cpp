// libFuzzer entry point for sound and music files: each input is checked as
// a sound and as music by KOR_AudioExamine, in memory, and what passes is
// handed to the mixer's loaders as LoadWAV and LoadMUS hand it (the header
// the check laid out, then the checked bytes): Mix_LoadWAV_RW decodes a
// sound whole; Mix_LoadMUSType_RW opens music (WAV, AIFF, Ogg Vorbis, FLAC,
// MP3, modules through libmikmod). MIDI is checked but not opened here: each
// open loads the synthesizer's 6 MB sound font, too slow for a fuzzer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "internal/audio_check.h"

namespace {

struct Bytes {
    const uint8_t* data;
    size_t size;
};

size_t from_memory(void* source, unsigned long long pos, unsigned char* buf, size_t n)
{
    const Bytes* b = static_cast<const Bytes*>(source);
    if (pos >= b->size) return 0;
    const size_t got = n < b->size - pos ? n : (size_t)(b->size - pos);
    memcpy(buf, b->data + pos, got);
    return got;
}

// The stream the mixer reads for a file that passed: header, then data.
std::vector<unsigned char> laid_out(const Bytes& b, const KOR_AudioLayout& l)
{
    std::vector<unsigned char> v(l.header, l.header + l.header_size);
    v.insert(v.end(), b.data + l.data_pos, b.data + l.data_pos + l.data_size);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_AUDIO) < 0 || Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 512) < 0) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes b = {data, size};
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    KOR_AudioLayout layout;
    char why[200];
    if (KOR_AudioExamine(from_memory, &b, size, KOR_AUDIO_SOUND, rate, &layout, why, sizeof why) == 0) {
        std::vector<unsigned char> v = laid_out(b, layout);
        SDL_RWops* rw = SDL_RWFromConstMem(v.data(), (int)v.size());
        Mix_Chunk* chunk = rw != NULL ? Mix_LoadWAV_RW(rw, 1) : NULL;
        if (chunk != NULL) Mix_FreeChunk(chunk);
    }
    if (KOR_AudioExamine(from_memory, &b, size, KOR_AUDIO_MUSIC, rate, &layout, why, sizeof why) == 0 &&
        layout.type != KOR_AUDIO_MIDI) {
        std::vector<unsigned char> v = laid_out(b, layout);
        SDL_RWops* rw = SDL_RWFromConstMem(v.data(), (int)v.size());
        Mix_Music* music = rw != NULL ? Mix_LoadMUSType_RW(rw, layout.type == KOR_AUDIO_MP3 ? MUS_MP3 : MUS_NONE, 0) : NULL;
        if (music != NULL) Mix_FreeMusic(music);
        if (rw != NULL) SDL_RWclose(rw);
    }
    return 0;
}
