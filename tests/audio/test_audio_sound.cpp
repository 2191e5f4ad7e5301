// Sounds and music on the mixer KOR_Engine::initialize opens, under SDL's
// dummy audio driver, with WAV files the tests write: loading, playing,
// stopping and freeing, files that are missing, not regular or corrupt,
// and a mixer that did not open.
//
// Hostile sound and music files through KOR_Sound::LoadWAV and
// KOR_Music::LoadMUS on the real mixer: the cases that, handed to SDL_mixer
// unchecked, crashed (SIGFPE, a double free), looped for ever or allocated
// gigabytes on classic SDL 1.2 or sdl12-compat, and valid files whose
// chunks the two SDLs walk differently. Each load runs in a child process
// with its own mixer and a time limit; it must end normally with its status
// and an ERROR line, and its memory may grow by little.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include "audio/audio_sound.h"
#include "bytes.h"
#include "engine/engine_base.h"
#include "engine/engine_log.h"
#include "kor_expect.h"
#include "kor_test.h"
#include "support/wav_file.h"

using kor_test::HasSubstr;
using kor_test::lines;
using kor_test::StartsWith;
using kor_test::StdoutCapture;
using kor_test::TempDir;

namespace {

const int kRate = 22050;

std::string loaded_sound(const std::string& path)
{
    return "*KOR_Sound.LoadWAV: Loaded sound file: '" + path + "'";
}
std::string failed_sound(const std::string& path)
{
    return "*KOR_Sound.LoadWAV: ERROR Loading sound file: '" + path + "' - Reason: ";
}
std::string loaded_music(const std::string& path)
{
    return "*KOR_Music.LoadMUS: Loaded music file: '" + path + "'";
}
std::string failed_music(const std::string& path)
{
    return "*KOR_Music.LoadMUS: ERROR Loading music file: '" + path + "' - Reason: ";
}

using kor_test::bytes::le32;

// The start of a WAV file up to its first chunk (the RIFF length is not
// read by the loaders), and a format chunk.
const std::string header = "RIFF" + le32(36) + "WAVE";
std::string fmt_of(unsigned channels, unsigned rate, unsigned encoding = 1)
{
    std::string f = "fmt " + le32(16);
    f += (char)(encoding & 0xff);
    f += (char)(encoding >> 8);
    f += (char)channels;
    f += '\0';
    f += le32(rate) + le32(rate * 2 * channels);
    f += (char)(2 * channels);
    f += '\0';
    f += (char)16;
    f += '\0';
    return f;
}

// A FLAC file of nothing but its STREAMINFO block, whose rate and channel
// bytes (the 20-bit rate, 3 bits channels - 1) are given.
std::string flac_header(char r0, char r1, char r2)
{
    return "fLaC" + std::string("\x80\x00\x00\x22", 4) + std::string(10, '\0') + std::string{r0, r1, r2} +
           std::string(21, '\0');
}

// A file a load must refuse, with the reason (or its start, when SDL gives
// it; empty: any reason).
struct Refusal {
    std::string name;
    std::string path;
    std::string reason;
};

// Loads every file with load (a record's load that holds a good file) and
// checks each fails with one ERROR line of its reason (failed_line gives the
// line's start for a path) and leaves the record holding what it held.
template <typename Load, typename Held>
void expect_refused(const std::vector<Refusal>& cases, Load load, Held held,
                    std::string (*failed_line)(const std::string&))
{
    const auto kept = held();
    for (const Refusal& c : cases) {
        StdoutCapture cap;
        EXPECT_EQ(load(c.path.c_str()), 1) << c.name;
        const std::string text = cap.finish();
        const std::vector<std::string> out = lines(text);
        ASSERT_EQ(out.size(), 1u) << c.name << ":\n" << text;
        EXPECT_THAT(out[0], StartsWith(failed_line(c.path) + c.reason)) << c.name;
        EXPECT_GT(out[0].size(), failed_line(c.path).size()) << c.name << ": a reason is given";
        EXPECT_EQ(held(), kept) << c.name;
    }
}

class Sound : public ::testing::Test {
protected:
    void SetUp() override
    {
        seams::reset();
        tone = dir.file("tone.wav");
        ASSERT_TRUE(kor_support::write_wav(tone, kRate, 1, kor_support::tone(kRate, 200, 440)));
        tune = dir.file("tune.wav");
        ASSERT_TRUE(kor_support::write_wav(tune, kRate, 2, kor_support::tone(kRate * 2, 500, 220)));
    }
    void TearDown() override
    {
        Mix_AllocateChannels(MIX_CHANNELS);
        // The engine never closes the mixer; the next test starts its own.
        int f = 0, c = 0;
        Uint16 fmt = 0;
        while (Mix_QuerySpec(&f, &fmt, &c) != 0) Mix_CloseAudio();
        KOR_SetLog(KOR_LOG_ALL);
        seams::reset();
    }

    // Starts the toolkit as a game does, with or without an audio device.
    void start(bool audio = true)
    {
        seams::state().open_audio_fails = !audio;
        KOR_Engine engine;
        engine.video_res_w = 64;
        engine.video_res_h = 48;
        engine.video_bpp = 32;
        engine.audio_frequency = kRate;
        engine.audio_buffer = 512;
        engine.audio_mode = AUDIO_S16LSB;
        SDL_Surface* screen = NULL;
        StdoutCapture cap;
        engine.initialize(screen);
        engine_log = cap.finish();
        ASSERT_NE(screen, nullptr);
    }

    // Channels playing chunk.
    static int playing(Mix_Chunk* chunk)
    {
        int n = 0;
        for (int c = 0; c < Mix_AllocateChannels(-1); c++)
            if (Mix_Playing(c) && Mix_GetChunk(c) == chunk) n++;
        return n;
    }

    TempDir dir;
    std::string tone, tune;
    std::string engine_log;
};

}  // namespace

TEST_F(Sound, ASoundLoadsPlaysStopsAndIsFreed)
{
    start();
    KOR_Sound s;
    EXPECT_EQ(s.chunk, nullptr);
    StdoutCapture cap;
    ASSERT_EQ(s.LoadWAV(tone.c_str()), 0);
    EXPECT_EQ(cap.finish(), loaded_sound(tone) + "\n");
    ASSERT_NE(s.chunk, nullptr);
    // 200 ms of mono at the mixer's rate, made stereo: 4 bytes a sample.
    EXPECT_EQ(s.chunk->alen, (Uint32)(kRate / 5 * 4));
    EXPECT_EQ(s.chunk->volume, MIX_MAX_VOLUME);

    StdoutCapture quiet;
    const int first = s.play(-1);
    const int second = s.play(-1);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(playing(s.chunk), 2);
    s.stop();
    EXPECT_EQ(playing(s.chunk), 0);
    EXPECT_GE(s.play(0), 0);
    s.free();
    EXPECT_EQ(s.chunk, nullptr);
    EXPECT_EQ(Mix_Playing(-1), 0) << "free() stops the sound first";
    s.free();
    // Nothing is played without a sound.
    const size_t plays = seams::state().channel_loops.size();
    EXPECT_EQ(s.play(0), -1);
    s.stop();
    EXPECT_EQ(s.setVolume(1.0f), 1);
    EXPECT_EQ(seams::state().channel_loops.size(), plays);
    EXPECT_EQ(quiet.finish(), "");
}

TEST_F(Sound, LoopsCountRepeatsForSoundsAndMusic)
{
    start();
    KOR_Sound s;
    KOR_Music m;
    StdoutCapture cap;
    ASSERT_EQ(s.LoadWAV(tone.c_str()), 0);
    ASSERT_EQ(m.LoadMUS(tune.c_str()), 0);
    for (int loops : {0, 1, 3, -1, -7}) {
        s.play(loops);
        s.stop();
        m.play(loops);
        m.stop();
    }
    cap.finish();
    // A sound: n repeats. Music: the mixer takes 0 and 1 alike (once), n > 1 as n repeats.
    const std::vector<int> expected = {0, 1, 3, -1, -1};
    EXPECT_EQ(seams::state().channel_loops, expected);
    EXPECT_EQ(seams::state().music_loops, expected);
    m.free();
    s.free();
}

TEST_F(Sound, SoundsAndMusicMoveAndAreFreedOnce)
{
    start();
    std::vector<KOR_Sound> sounds;  // every push moves the ones before
    KOR_Music music;
    StdoutCapture cap;
    for (int i = 0; i < 5; i++) {
        KOR_Sound s;
        ASSERT_EQ(s.LoadWAV(tone.c_str()), 0);
        Mix_Chunk* chunk = s.chunk;
        sounds.push_back(std::move(s));
        EXPECT_EQ(s.chunk, nullptr);
        EXPECT_EQ(sounds.back().chunk, chunk);
    }
    ASSERT_EQ(music.LoadMUS(tune.c_str()), 0);
    cap.finish();
    EXPECT_GE(sounds[4].play(-1), 0);
    sounds[0] = std::move(sounds[4]);  // frees what sounds[0] held, takes the playing sound
    EXPECT_EQ(sounds[4].chunk, nullptr);
    EXPECT_EQ(playing(sounds[0].chunk), 1);
    KOR_Music moved(std::move(music));
    EXPECT_EQ(music.music, nullptr);
    EXPECT_EQ(moved.play(0), 0);
    music.stop();  // not its music any more
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    moved.free();
    music.free();
    for (KOR_Sound& s : sounds) s.free();
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(Sound, VolumeRunsFromSilentToFull)
{
    start();
    KOR_Sound s;
    StdoutCapture cap;
    ASSERT_EQ(s.LoadWAV(tone.c_str()), 0);
    cap.finish();
    struct Case {
        float volume;
        int mixer;
    };
    const std::vector<Case> cases = {
        {1.0f, 128}, {0.5f, 64}, {0.0f, 0}, {0.25f, 32}, {2.0f, 128}, {-1.0f, 0},
        {NAN, 0}, {INFINITY, 128}, {-INFINITY, 0}, {0.999f, 128},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.setVolume(c.volume), 0);
        EXPECT_EQ(s.chunk->volume, c.mixer) << c.volume;
    }
    // A sound loaded again plays at full volume.
    StdoutCapture again;
    ASSERT_EQ(s.LoadWAV(tone.c_str()), 0);
    again.finish();
    EXPECT_EQ(s.chunk->volume, MIX_MAX_VOLUME);
    s.free();
}

TEST_F(Sound, FilesThatAreNoSoundFailAndKeepTheSoundLoadedBefore)
{
    start();
    const std::string fifo = dir.file("fifo.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = dir.file("big.wav");
    {
        FILE* f = fopen(big.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fclose(f);
        ASSERT_EQ(truncate(big.c_str(), (off_t)KOR_SOUND_MAX_FILE + 1), 0);
    }
    const std::string cut = dir.file("cut.wav");
    ASSERT_TRUE(kor_support::write_wav(cut, kRate, 1, kor_support::tone(kRate, 100, 440)));
    ASSERT_EQ(truncate(cut.c_str(), 44 + 100), 0);
    const std::vector<Refusal> cases = {
        {"missing", dir.file("missing.wav"), "No such file or directory"},
        {"a directory", dir.mkdir("folder.wav"), "not a regular file"},
        {"a FIFO", fifo, "not a regular file"},
        {"too large", big, "larger than 33554432 bytes"},
        {"empty", dir.write("empty.wav", ""), "the file is too short for a sound"},
        {"text", dir.write("text.wav", "this is no sound at all\n"),
         "not a sound file the mixer reads (WAV, AIFF, Ogg Vorbis)"},
        {"RIFF and nothing else", dir.write("riff.wav", "RIFF"),
         "not a sound file the mixer reads (WAV, AIFF, Ogg Vorbis)"},
        {"cut short", cut, "a WAV chunk runs past the end of the file"},
        {"huge data chunk", dir.write("huge.wav", header + fmt_of(1, kRate) + "data" + le32(0xFFFFFFF0u) + "abcd"),
         "a WAV chunk runs past the end of the file"},
        // Classic SDL 1.2 crashes converting these.
        {"no channels", dir.write("nochannels.wav", header + fmt_of(0, kRate) + "data" + le32(4) + "abcd"),
         "the WAV format chunk says 0 channels (the mixer converts 1, 2, 4 or 6)"},
        {"0 Hz", dir.write("zero.wav", header + fmt_of(1, 0) + "data" + le32(4) + "abcd"),
         "the WAV format chunk says 0 Hz, too far from the mixer's 22050 Hz (less than 16 times either way)"},
        {"1 Hz", dir.write("one.wav", header + fmt_of(1, 1) + "data" + le32(4) + "abcd"),
         "the WAV format chunk says 1 Hz, too far from the mixer's 22050 Hz (less than 16 times either way)"},
        {"2 GHz", dir.write("fast.wav", header + fmt_of(1, 2000000000) + "data" + le32(4) + "abcd"),
         "the WAV format chunk says 2000000000 Hz, too far from the mixer's 22050 Hz (less than 16 times either way)"},
        // Passed on to SDL, which refuses them.
        {"no data chunk", dir.write("nodata.wav", header + fmt_of(1, kRate)), ""},
        {"unknown encoding", dir.write("encoding.wav", header + fmt_of(1, kRate, 0x55) + "data" + le32(4) + "abcd"),
         ""},
        {"Ogg page header only", dir.write("page.ogg", "OggS" + std::string(40, '\0')),
         "the Ogg file has no Vorbis stream"},
        {"FLAC", dir.write("sound.flac", "fLaC" + std::string(40, '\0')), "a FLAC file is no sound (play it as music)"},
    };
    KOR_Sound s;
    StdoutCapture first;
    ASSERT_EQ(s.LoadWAV(tone.c_str()), 0);
    first.finish();
    Mix_Chunk* kept = s.chunk;
    expect_refused(cases, [&](const char* p) { return s.LoadWAV(p); }, [&] { return s.chunk; }, failed_sound);
    StdoutCapture none;
    EXPECT_EQ(s.LoadWAV(NULL), 1);
    EXPECT_EQ(none.finish(), failed_sound("") + "no file name given\n");
    EXPECT_EQ(s.chunk, kept);
    s.free();

    // A record that never loaded stays empty.
    KOR_Sound fresh;
    StdoutCapture quiet;
    EXPECT_EQ(fresh.LoadWAV(cases[4].path.c_str()), 1);
    quiet.finish();
    EXPECT_EQ(fresh.chunk, nullptr);
    fresh.free();
}

TEST_F(Sound, RatesAndChannelsAtTheEdgesOfWhatIsTakenLoad)
{
    // The furthest rates from the mixer's that are taken, in the layouts
    // that make the converter do the most: they load and play.
    start();
    struct Case {
        int rate, channels;
    };
    const std::vector<Case> cases = {
        {kRate / 16 + 1, 1}, {kRate * 16 - 1, 1}, {kRate / 16 + 1, 6}, {kRate * 16 - 1, 6}, {kRate * 16 - 1, 4},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.channels) + " channels at " + std::to_string(c.rate) + " Hz";
        const std::string path = dir.file("edge.wav");
        std::vector<short> samples(4000 * (size_t)c.channels, 1000);
        ASSERT_TRUE(kor_support::write_wav(path, c.rate, c.channels, samples));
        KOR_Sound s;
        KOR_Music m;
        StdoutCapture cap;
        EXPECT_EQ(s.LoadWAV(path.c_str()), 0) << what;
        EXPECT_EQ(m.LoadMUS(path.c_str()), 0) << what;
        EXPECT_GE(s.play(0), 0) << what;
        EXPECT_EQ(m.play(0), 0) << what;
        cap.finish();
        s.free();
        m.free();
    }
    // A FLAC file of 22050 Hz stereo without frames is music of no length.
    const std::string silent = dir.write("silent.flac", flac_header(0x05, 0x62, 0x22));
    KOR_Music m;
    StdoutCapture flac;
    EXPECT_EQ(m.LoadMUS(silent.c_str()), 0);
    EXPECT_EQ(m.play(0), 0);
    m.free();
    EXPECT_EQ(flac.finish(), loaded_music(silent) + "\n");

    // A WAV with chunks before its format loads too.
    const std::string listed = dir.write("listed.wav", "RIFF" + le32(4 + 14 + 24 + 12) + "WAVE" + "LIST" + le32(6) +
                                                           "abcdef" + fmt_of(1, kRate) + "data" + le32(4) + "abcd");
    KOR_Sound s;
    StdoutCapture cap;
    EXPECT_EQ(s.LoadWAV(listed.c_str()), 0);
    EXPECT_EQ(cap.finish(), loaded_sound(listed) + "\n");
    s.free();
}

TEST_F(Sound, EveryChannelBusyIsAWarning)
{
    start();
    Mix_AllocateChannels(1);
    KOR_Sound s;
    StdoutCapture cap;
    ASSERT_EQ(s.LoadWAV(tone.c_str()), 0);
    EXPECT_EQ(s.play(-1), 0);
    EXPECT_EQ(s.play(0), -1);
    const std::vector<std::string> out = lines(cap.finish());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], "*KOR_Sound.play: Warning: the sound does not play - Reason: No free channels available");
    s.free();
}

TEST_F(Sound, MusicPlaysOneAtATime)
{
    start();
    KOR_Music a, b;
    EXPECT_EQ(a.music, nullptr);
    StdoutCapture cap;
    ASSERT_EQ(a.LoadMUS(tune.c_str()), 0);
    ASSERT_EQ(b.LoadMUS(tone.c_str()), 0);
    EXPECT_EQ(lines(cap.finish()), (std::vector<std::string>{loaded_music(tune), loaded_music(tone)}));
    ASSERT_NE(a.music, nullptr);
    StdoutCapture quiet;
    EXPECT_EQ(a.play(-1), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    // b takes over; a's stop then leaves b's music alone.
    EXPECT_EQ(b.play(-1), 0);
    a.stop();
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    b.stop();
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(a.play(-1), 0);
    a.free();
    EXPECT_EQ(a.music, nullptr);
    EXPECT_EQ(Mix_PlayingMusic(), 0) << "free() stops the music first";
    a.free();
    EXPECT_EQ(a.play(0), 1);
    a.stop();
    // Loaded again after a free, and a second load replaces the first.
    StdoutCapture again;
    EXPECT_EQ(a.LoadMUS(tone.c_str()), 0);
    EXPECT_EQ(a.LoadMUS(tune.c_str()), 0);
    again.finish();
    EXPECT_EQ(a.play(-1), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    a.free();
    b.free();
    EXPECT_EQ(quiet.finish(), "");
}

TEST_F(Sound, FilesThatAreNoMusicFailAndKeepTheMusicLoadedBefore)
{
    start();
    const std::string fifo = dir.file("fifo.ogg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<Refusal> cases = {
        {"missing", dir.file("missing.ogg"), "No such file or directory"},
        {"a directory", dir.mkdir("folder.ogg"), "not a regular file"},
        {"a FIFO", fifo, "not a regular file"},
        {"empty", dir.write("empty.ogg", ""), "the file is too short for music"},
        {"text", dir.write("text.ogg", "this is no music at all\n"), ""},
        {"RIFF and nothing else", dir.write("riff.wav", "RIFF"), ""},
        {"Ogg page header only", dir.write("page.ogg", "OggS" + std::string(40, '\0')),
         "the Ogg file has no Vorbis stream"},
        {"no channels", dir.write("nochannels.wav", header + fmt_of(0, kRate) + "data" + le32(4) + "abcd"),
         "the WAV format chunk says 0 channels (the mixer converts 1, 2, 4 or 6)"},
        {"1 Hz", dir.write("one.wav", header + fmt_of(1, 1) + "data" + le32(4) + "abcd"),
         "the WAV format chunk says 1 Hz, too far from the mixer's 22050 Hz (less than 16 times either way)"},
        {"FLAC at 1 Hz", dir.write("slow.flac", flac_header(0x00, 0x00, 0x12)),
         "the FLAC STREAMINFO block says 1 Hz, too far from the mixer's 22050 Hz (less than 16 times either way)"},
    };
    KOR_Music m;
    StdoutCapture first;
    ASSERT_EQ(m.LoadMUS(tune.c_str()), 0);
    first.finish();
    expect_refused(cases, [&](const char* p) { return m.LoadMUS(p); }, [&] { return m.music; }, failed_music);
    StdoutCapture none;
    EXPECT_EQ(m.LoadMUS(NULL), 1);
    EXPECT_EQ(none.finish(), failed_music("") + "no file name given\n");
    // The music kept still plays.
    EXPECT_EQ(m.play(-1), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    m.free();
}

TEST_F(Sound, WithoutTheMixerLoadsFailAndNothingPlays)
{
    start(false);
    ASSERT_THAT(engine_log, HasSubstr("*KOR_Engine.initialize: Warning: Couldn't set audio mode - Reason: "));
    KOR_Sound s;
    KOR_Music m;
    StdoutCapture cap;
    EXPECT_EQ(s.LoadWAV(tone.c_str()), 1);
    EXPECT_EQ(m.LoadMUS(tune.c_str()), 1);
    EXPECT_EQ(s.play(-1), -1);
    EXPECT_EQ(m.play(-1), 1);
    s.stop();
    m.stop();
    EXPECT_EQ(s.setVolume(0.5f), 1);
    s.free();
    m.free();
    EXPECT_EQ(lines(cap.finish()), (std::vector<std::string>{
        failed_sound(tone) + "the audio mixer is not open",
        failed_music(tune) + "the audio mixer is not open",
    }));
    EXPECT_EQ(s.chunk, nullptr);
    EXPECT_EQ(m.music, nullptr);
    EXPECT_TRUE(seams::state().channel_loops.empty());
    EXPECT_TRUE(seams::state().music_loops.empty());
}

TEST_F(Sound, QuietLogLevelsKeepOnlyTheErrors)
{
    start();
    KOR_Sound s;
    KOR_Music m;
    for (int level : {KOR_LOG_ERRORS, KOR_LOG_NONE}) {
        KOR_SetLog(level);
        StdoutCapture cap;
        EXPECT_EQ(s.LoadWAV(tone.c_str()), 0);
        EXPECT_EQ(m.LoadMUS(tune.c_str()), 0);
        EXPECT_EQ(s.LoadWAV(dir.file("missing.wav").c_str()), 1);
        EXPECT_EQ(m.LoadMUS(dir.file("missing.ogg").c_str()), 1);
        const std::vector<std::string> out = lines(cap.finish());
        if (level == KOR_LOG_NONE) {
            EXPECT_TRUE(out.empty());
        } else {
            ASSERT_EQ(out.size(), 2u);
            EXPECT_THAT(out[0], StartsWith(failed_sound(dir.file("missing.wav"))));
            EXPECT_THAT(out[1], StartsWith(failed_music(dir.file("missing.ogg"))));
        }
    }
    KOR_SetLog(KOR_LOG_ALL);
    s.free();
    m.free();
}

// ---------------------------------------------------------------------------
// Hostile sound and music files
// ---------------------------------------------------------------------------

using kor_test::Limited;
using kor_test::lines;
using kor_test::run_limited;
using kor_test::TempDir;
using kor_test::bytes::be16;
using kor_test::bytes::be32;
using kor_test::bytes::le16;
using kor_test::bytes::le32;

namespace {

const long kMaxGrowthKb = 64 * 1024;

std::string chunk(const std::string& tag, const std::string& body)
{
    std::string c = tag + le32(body.size()) + body;
    return body.size() % 2 ? c + '\0' : c;
}
std::string fmt(unsigned channels = 1, unsigned bits = 16, unsigned encoding = 1, unsigned align = 0,
                const std::string& extra = "")
{
    if (align == 0 && encoding == 1) align = channels * bits / 8;
    return chunk("fmt ", le16(encoding) + le16(channels) + le32(kRate) + le32(kRate * align) + le16(align) +
                             le16(bits) + extra);
}
std::string riff(const std::string& chunks)
{
    return "RIFF" + le32(4 + chunks.size()) + "WAVE" + chunks;
}
// 16-bit mono samples 0, 100, 200 ...: what a loader read can be told apart
// from any header byte.
std::string ramp(int n, bool big = false)
{
    std::string s;
    for (int i = 0; i < n; i++) s += big ? be16((unsigned)(i * 100)) : le16((unsigned)(i * 100));
    return s;
}
std::string sane22050()
{
    return std::string("\x40\x0D\xAC\x44\0\0\0\0\0\0", 10);
}
std::string aiff(const std::string& chunks)
{
    return "FORM" + be32(4 + chunks.size()) + "AIFF" + chunks;
}
const std::string kComm = "COMM" + be32(18) + be16(1) + be32(256) + be16(16) + sane22050();

// In a child with its own mixer: loads path as a sound or music, plays it a
// moment when it loads, and frees it. Returns the load's status; prints the
// log, then "samples: " and the first decoded stereo samples of a sound.
int load_and_play(bool music, const std::string& path)
{
    while (Mix_QuerySpec(NULL, NULL, NULL) != 0) Mix_CloseAudio();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0 || Mix_OpenAudio(kRate, AUDIO_S16LSB, 2, 512) < 0) return 99;
    int status;
    if (music) {
        KOR_Music m;
        status = m.LoadMUS(path.c_str());
        if (status == 0) {
            m.play(0);
            SDL_Delay(50);
        }
        m.free();
    } else {
        KOR_Sound s;
        status = s.LoadWAV(path.c_str());
        if (status == 0) {
            printf("samples:");
            const Sint16* a = (const Sint16*)s.chunk->abuf;
            for (Uint32 i = 0; i < 8 && i < s.chunk->alen / 2; i++) printf(" %d", a[i]);
            printf("\n");
            s.play(0);
            SDL_Delay(50);
        }
        s.free();
    }
    Mix_CloseAudio();
    return status;
}

struct Case {
    const char* name;
    std::string bytes;
    bool music;
    int status;
    std::string reason;  // the refusal's reason (empty: a load)
};

class SoundHostile : public ::testing::Test {
protected:
    // Whether line ("samples: a b c ...") holds the samples want, each
    // within one of its value.
    static bool samples_near(const std::string& line, const std::vector<int>& want)
    {
        const std::string head = "samples:";
        if (line.compare(0, head.size(), head) != 0) return false;
        std::istringstream in(line.substr(head.size()));
        std::vector<int> got;
        for (int v; in >> v;) got.push_back(v);
        if (got.size() != want.size()) return false;
        for (size_t i = 0; i < got.size(); i++) {
            if (got[i] < want[i] - 1 || got[i] > want[i] + 1) return false;
        }
        return true;
    }
    void run_cases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (c.music ? " as music" : " as a sound"));
            const std::string path = dir.write(std::string("f") + std::to_string(n++) + ".wav", c.bytes);
            Limited r = run_limited([&] { return load_and_play(c.music, path); }, 10);
            ASSERT_EQ(r.signal, 0) << "crashed or did not end\n" << r.out;
            EXPECT_LT(r.grown_kb, kMaxGrowthKb);
            EXPECT_EQ(r.status, c.status) << r.out;
            std::vector<std::string> out = lines(r.out);
            ASSERT_FALSE(out.empty());
            const std::string who = c.music ? "*KOR_Music.LoadMUS: " : "*KOR_Sound.LoadWAV: ";
            if (c.status != 0) {
                EXPECT_EQ(out[0], who + "ERROR Loading " + (c.music ? "music" : "sound") + " file: '" + path +
                                      "' - Reason: " + c.reason);
            } else {
                EXPECT_EQ(out[0], who + "Loaded " + (c.music ? "music" : "sound") + " file: '" + path + "'");
                if (!c.music) {
                    // Mono samples 0, 100, 200, 300 made stereo: the samples
                    // were read from the data chunk, not a header. SDL2's
                    // converter (sdl12-compat) may round them one lower on
                    // ARM, so each may be one off.
                    ASSERT_GE(out.size(), 2u);
                    EXPECT_TRUE(samples_near(out[1], {0, 0, 100, 100, 200, 200, 300, 300})) << out[1];
                }
            }
        }
    }
    TempDir dir;
    int n = 0;
};

}  // namespace

TEST_F(SoundHostile, WavCasesThatCrashedOrHungAreRefusedAndOddChunksLoad)
{
    const std::string data = chunk("data", ramp(256));
    const std::string ima = fmt(1, 4, 0x11, 0, le16(2) + le16(505));
    std::string coefficients;
    for (int c : {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232}) coefficients += le16((unsigned)c & 0xffff);
    const std::string ms = fmt(1, 4, 2, 0, le16(32) + le16(500) + le16(7) + coefficients);
    const std::string list = chunk("LIST", "INFOabc");
    const std::string huge_fmt = riff("fmt " + le32(0xFFFFFFF0u) + fmt().substr(8) + data);
    const std::vector<Case> cases = {
        // SIGFPE on classic SDL.
        {"IMA ADPCM block align 0", riff(ima + data), false, 1,
         "the WAV format chunk of IMA ADPCM says block align 0 (1 channels need more than 4, in steps of the header)"},
        {"MS ADPCM block align 0", riff(ms + data), false, 1,
         "the WAV format chunk of MS ADPCM says block align 0 (1 channels need more than 7)"},
        // Gigabytes read past the end on classic SDL; a double free or a
        // loop for ever as music on both.
        {"cut after its header", riff(fmt() + "data"), false, 1, "a WAV chunk header is cut at the end of the file"},
        {"cut after its header", riff(fmt() + "data"), true, 1, "a WAV chunk header is cut at the end of the file"},
        {"no data chunk", riff(fmt()), false, 1, "the WAV file has no data chunk"},
        {"no data chunk", riff(fmt()), true, 1, "the WAV file has no data chunk"},
        {"data before the format", riff(data + fmt()), true, 1, "the WAV data chunk comes before its format chunk"},
        {"format chunk claiming 4 GB", huge_fmt, true, 1, "a WAV chunk runs past the end of the file"},
        {"data past the end", riff(fmt() + "data" + le32(1000000) + ramp(8)), true, 1,
         "a WAV chunk runs past the end of the file"},
        // Valid: RIFF pads odd chunks, which classic SDL and the mixer's
        // music reader do not skip (refused, or a loop for ever).
        {"odd LIST before the format", riff(list + fmt() + data), false, 0, ""},
        {"odd LIST before the format", riff(list + fmt() + data), true, 0, ""},
        {"odd LIST between format and data", riff(fmt() + list + data), false, 0, ""},
        {"odd LIST between format and data", riff(fmt() + list + data), true, 0, ""},
        {"odd LIST after the data", riff(fmt() + data + list), false, 0, ""},
        {"zero-length chunk first", riff(chunk("JUNK", "") + fmt() + data), false, 0, ""},
        {"zero-length chunk first", riff(chunk("JUNK", "") + fmt() + data), true, 0, ""},
    };
    run_cases(cases);
}

TEST_F(SoundHostile, AiffAndOtherMusicCasesAreRefused)
{
    const std::string ssnd = "SSND" + be32(8 + 512) + std::string(8, '\0') + ramp(256, true);
    const std::vector<Case> cases = {
        {"AIFF", aiff(kComm + ssnd), false, 0, ""},
        {"AIFF", aiff(kComm + ssnd), true, 0, ""},
        // A loop for ever on sdl12-compat.
        {"AIFF without SSND", aiff(kComm), false, 1, "the AIFF file has no SSND chunk"},
        // A loop for ever on classic SDL.
        {"59-byte AIFF", aiff(kComm + "SSND" + be32(100) + std::string(9, '\0')).substr(0, 59), true, 1,
         "a AIFF chunk runs past the end of the file"},
        {"text", "this is no music at all\n", true, 1,
         "not music the mixer reads (WAV, AIFF, Ogg Vorbis, FLAC, MIDI, MP3, or an XM, S3M, IT or MOD module)"},
        {"MIDI track of 2 GB", "MThd" + be32(6) + be16(0) + be16(1) + be16(96) + "MTrk" + be32(0x7fffffff) + "abcd",
         true, 1, "a MIDI chunk runs past the end of the file"},
    };
    run_cases(cases);
}
