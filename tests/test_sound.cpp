// Sounds and music on the mixer KOR_Engine::initialize opens, under SDL's
// dummy audio driver, with WAV files the tests write: loading, playing,
// stopping and freeing, files that are missing, not regular or corrupt,
// and a mixer that did not open.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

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

// Both the mixer's rate and the rate of the fixture's WAV files, so those load without a rate
// conversion. The rate limits in the expected messages follow from it too.
const int kRate = 22050;

std::string loaded_sound(const std::string& path)
{
    return "*KOR_Sound.LoadWAV: Loaded sound file: '" + path + "'";
}
// Ends right where the reason begins, so it serves as a prefix to match or to add an exact reason
// to. failed_music() is built the same way.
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
    // Sixteen bytes of format follow the 8-byte chunk head, with the numbers low byte first.
    // Samples are fixed at 16 bits, so a frame takes 2 * channels bytes and a second rate times
    // that. Even the 2000000000 Hz case stays within 32 bits, at 4000000000 bytes a second.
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
    // After the marker comes the block head: 0x80 for a last block of type STREAMINFO, then the
    // length 0x22, which is 34 = 10 + 3 + 21. The explicit length 4 keeps the zero bytes, where a
    // plain C string would end at the first.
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
    // held gives the record's raw pointer, so the comparison after each load shows that the very
    // same object was kept, not an equal one loaded anew.
    const auto kept = held();
    for (const Refusal& c : cases) {
        StdoutCapture cap;
        EXPECT_EQ(load(c.path.c_str()), 1) << c.name;
        const std::string text = cap.finish();
        const std::vector<std::string> out = lines(text);
        // This ASSERT leaves only the helper: the remaining cases are skipped, but the calling
        // test runs on. It also guards the out[0] below.
        ASSERT_EQ(out.size(), 1u) << c.name << ":\n" << text;
        EXPECT_THAT(out[0], StartsWith(failed_line(c.path) + c.reason)) << c.name;
        // With an empty expected reason the prefix alone would match, so the length check makes
        // sure that some text follows it.
        EXPECT_GT(out[0].size(), failed_line(c.path).size()) << c.name << ": a reason is given";
        EXPECT_EQ(held(), kept) << c.name;
    }
}

// Each test calls start() itself, because one of them needs the mixer to fail. The seams hold
// state shared by the whole process: start() sets the audio failure there, and tests read back the
// loop counts handed to the mixer.
class Sound : public ::testing::Test {
protected:
    void SetUp() override
    {
        seams::reset();
        tone = dir.file("tone.wav");
        ASSERT_TRUE(kor_support::write_wav(tone, kRate, 1, kor_support::tone(kRate, 200, 440)));
        tune = dir.file("tune.wav");
        // Stereo samples are interleaved, so the tone is made at twice the rate: 44100 values a
        // second for 500 ms fill 11025 frames of two channels.
        ASSERT_TRUE(kor_support::write_wav(tune, kRate, 2, kor_support::tone(kRate * 2, 500, 220)));
    }
    void TearDown() override
    {
        // Puts back the default count, which EveryChannelBusyIsAWarning lowers to 1.
        Mix_AllocateChannels(MIX_CHANNELS);
        // The engine never closes the mixer; the next test starts its own.
        int f = 0, c = 0;
        // Mix_QuerySpec returns how many times the audio was opened, and each close undoes one.
        // After start(false) it gives 0 and the loop does nothing.
        Uint16 fmt = 0;
        while (Mix_QuerySpec(&f, &fmt, &c) != 0) Mix_CloseAudio();
        // Done here as well as in the test that changes the level, since a failed ASSERT there
        // would return before its own reset.
        KOR_SetLog(KOR_LOG_ALL);
        seams::reset();
    }

    // Starts the toolkit as a game does, with or without an audio device.
    void start(bool audio = true)
    {
        // Has to be set before initialize(), which is where the mixer is opened.
        seams::state().open_audio_fails = !audio;
        // The engine lives only until start() returns, while the mixer it opened stays up for the
        // rest of the test.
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
        // Kept for the test without a mixer, which looks for the warning in it.
        engine_log = cap.finish();
        ASSERT_NE(screen, nullptr);
    }

    // Channels playing chunk.
    static int playing(Mix_Chunk* chunk)
    {
        int n = 0;
        // Mix_AllocateChannels(-1) changes nothing and returns the current count. Mix_GetChunk can
        // still name the last chunk of a channel that has stopped, so Mix_Playing is asked as
        // well.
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
    // Endless loops keep both channels busy until stop(), so the count of 2 does not depend on how
    // fast the 200 ms sound runs out. A sound's play() returns its channel, which is why 0 is a
    // success.
    const int first = s.play(-1);
    const int second = s.play(-1);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(playing(s.chunk), 2);
    // One stop() must end the sound on every channel it plays on, not just the latest.
    s.stop();
    EXPECT_EQ(playing(s.chunk), 0);
    EXPECT_GE(s.play(0), 0);
    s.free();
    EXPECT_EQ(s.chunk, nullptr);
    EXPECT_EQ(Mix_Playing(-1), 0) << "free() stops the sound first";
    // A second free() on the emptied record must do nothing.
    s.free();
    // Nothing is played without a sound.
    const size_t plays = seams::state().channel_loops.size();
    EXPECT_EQ(s.play(0), -1);
    s.stop();
    EXPECT_EQ(s.setVolume(1.0f), 1);
    EXPECT_EQ(seams::state().channel_loops.size(), plays);
    // Playing, stopping and freeing print nothing, and neither do the refused calls on an empty
    // record.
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
    // The values cover no repeat, one, several, the endless -1 and a negative number below it,
    // which has to reach the mixer as -1. Stopping in between gives each play a fresh start.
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
        // Remembered before the move, so the check below can tell that the chunk itself was handed
        // over and not loaded again.
        Mix_Chunk* chunk = s.chunk;
        sounds.push_back(std::move(s));
        EXPECT_EQ(s.chunk, nullptr);
        EXPECT_EQ(sounds.back().chunk, chunk);
    }
    ASSERT_EQ(music.LoadMUS(tune.c_str()), 0);
    cap.finish();
    // Plays endlessly, so that it is certain to be still playing when its record is moved.
    EXPECT_GE(sounds[4].play(-1), 0);
    sounds[0] = std::move(sounds[4]);  // frees what sounds[0] held, takes the playing sound
    EXPECT_EQ(sounds[4].chunk, nullptr);
    // The channel goes on playing the same chunk, now owned by sounds[0]. A move that stopped or
    // freed the chunk would give 0 here.
    EXPECT_EQ(playing(sounds[0].chunk), 1);
    KOR_Music moved(std::move(music));
    EXPECT_EQ(music.music, nullptr);
    // For music, play() returns 0 on success and 1 on failure; there is no channel to report.
    EXPECT_EQ(moved.play(0), 0);
    music.stop();  // not its music any more
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    moved.free();
    music.free();
    // Includes the emptied sounds[4], whose free() must leave the chunk now held by sounds[0]
    // alone.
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
    // The mixer's scale ends at 128. Values outside 0 to 1 are clamped, infinities included, and
    // NAN counts as silent. 0.999 * 128 is 127.87 and must give 128, so the result is rounded and
    // not cut off.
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
    // A blocking open for reading waits on a FIFO until a writer comes, and none does here. A load
    // that opened it that way would hang the test instead of failing it.
    const std::string fifo = dir.file("fifo.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = dir.file("big.wav");
    {
        FILE* f = fopen(big.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fclose(f);
        // truncate() stretches the empty file to one byte over the limit without writing 32 MB of
        // data.
        ASSERT_EQ(truncate(big.c_str(), (off_t)KOR_SOUND_MAX_FILE + 1), 0);
    }
    const std::string cut = dir.file("cut.wav");
    ASSERT_TRUE(kor_support::write_wav(cut, kRate, 1, kor_support::tone(kRate, 100, 440)));
    // Keeps the 44 bytes of header and 100 bytes of samples, while the data chunk still announces
    // 100 ms: 2205 samples, or 4410 bytes.
    ASSERT_EQ(truncate(cut.c_str(), 44 + 100), 0);
    // In the huge data chunk case the samples begin at byte 12 + 24 + 8 = 44. Added in 32 bits, 44
    // + 0xFFFFFFF0 wraps round to 28, which would look like an end inside the file. Cases with an
    // empty reason accept any text.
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
    // A plain pointer for comparing; s still owns the chunk.
    Mix_Chunk* kept = s.chunk;
    expect_refused(cases, [&](const char* p) { return s.LoadWAV(p); }, [&] { return s.chunk; }, failed_sound);
    StdoutCapture none;
    // A null name must be refused with the usual line, showing an empty path between the quotes.
    EXPECT_EQ(s.LoadWAV(NULL), 1);
    EXPECT_EQ(none.finish(), failed_sound("") + "no file name given\n");
    EXPECT_EQ(s.chunk, kept);
    s.free();

    // A record that never loaded stays empty.
    KOR_Sound fresh;
    StdoutCapture quiet;
    // Index 4 is the empty file, so a case put in before it changes what is loaded here.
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
    // A rate must be less than 16 times away from 22050 Hz. Below, 22050 / 16 + 1 = 1379 and 1379
    // * 16 = 22064, just above 22050; on the upper side 22050 * 16 - 1 = 352799.
    const std::vector<Case> cases = {
        {kRate / 16 + 1, 1}, {kRate * 16 - 1, 1}, {kRate / 16 + 1, 6}, {kRate * 16 - 1, 6}, {kRate * 16 - 1, 4},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.channels) + " channels at " + std::to_string(c.rate) + " Hz";
        const std::string path = dir.file("edge.wav");
        // 4000 frames whatever the layout, as the count is multiplied by the channels.
        std::vector<short> samples(4000 * (size_t)c.channels, 1000);
        ASSERT_TRUE(kor_support::write_wav(path, c.rate, c.channels, samples));
        // New records on each pass, freed at its end, because the next pass writes over edge.wav.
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
    // The capture spans the load, the play and the free, so the load line must be all that was
    // printed.
    EXPECT_EQ(flac.finish(), loaded_music(silent) + "\n");

    // A WAV with chunks before its format loads too.
    const std::string listed = dir.write("listed.wav", "RIFF" + le32(4 + 14 + 24 + 12) + "WAVE" + "LIST" + le32(6) +
                                                           "abcdef" + fmt_of(1, kRate) + "data" + le32(4) + "abcd");
    KOR_Sound s;
    StdoutCapture cap;
    // The LIST chunk takes 8 + 6 = 14 bytes and moves the format chunk from byte 12 to byte 26, so
    // it has to be found by walking the chunks.
    EXPECT_EQ(s.LoadWAV(listed.c_str()), 0);
    EXPECT_EQ(cap.finish(), loaded_sound(listed) + "\n");
    s.free();
}

TEST_F(Sound, EveryChannelBusyIsAWarning)
{
    start();
    // With a single channel, number 0, the endless play below holds it for good and the second
    // play finds none.
    Mix_AllocateChannels(1);
    KOR_Sound s;
    StdoutCapture cap;
    ASSERT_EQ(s.LoadWAV(tone.c_str()), 0);
    EXPECT_EQ(s.play(-1), 0);
    EXPECT_EQ(s.play(0), -1);
    const std::vector<std::string> out = lines(cap.finish());
    // The first line is the one from LoadWAV, the second the warning.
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
    // The mixer has one music stream for the whole program, so a and b share it. stop() may halt
    // it only when the record's own music is the one playing.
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
    // An empty record refuses to play with 1, and stopping it is harmless.
    EXPECT_EQ(a.play(0), 1);
    a.stop();
    // Loaded again after a free, and a second load replaces the first.
    StdoutCapture again;
    EXPECT_EQ(a.LoadMUS(tone.c_str()), 0);
    // Loads over the music held since the line before, without a free() in between.
    EXPECT_EQ(a.LoadMUS(tune.c_str()), 0);
    again.finish();
    EXPECT_EQ(a.play(-1), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    a.free();
    b.free();
    // The load lines went to the captures cap and again, so nothing else in the test may have
    // printed.
    EXPECT_EQ(quiet.finish(), "");
}

TEST_F(Sound, FilesThatAreNoMusicFailAndKeepTheMusicLoadedBefore)
{
    start();
    const std::string fifo = dir.file("fifo.ogg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The text file and the bare RIFF take any reason, unlike their counterparts for sounds. In
    // the FLAC case the bytes 00 00 12 put 0x00001 in the 20 rate bits, hence 1 Hz.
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
    // The record holds tune.wav throughout, and its pointer must survive every refused file.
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
    // Checked first, with ASSERT, because the rest means something only if the mixer really failed
    // to open. The engine reports that as a warning and start() still gets its screen.
    ASSERT_THAT(engine_log, HasSubstr("*KOR_Engine.initialize: Warning: Couldn't set audio mode - Reason: "));
    KOR_Sound s;
    KOR_Music m;
    StdoutCapture cap;
    EXPECT_EQ(s.LoadWAV(tone.c_str()), 1);
    EXPECT_EQ(m.LoadMUS(tune.c_str()), 1);
    // The failure values differ: a sound's play() returns a channel, so failure is -1, while a
    // music's returns a status, so failure is 1.
    EXPECT_EQ(s.play(-1), -1);
    EXPECT_EQ(m.play(-1), 1);
    s.stop();
    m.stop();
    EXPECT_EQ(s.setVolume(0.5f), 1);
    s.free();
    m.free();
    // Exactly two lines, one for each load. The calls after them on the empty records must stay
    // silent.
    EXPECT_EQ(lines(cap.finish()), (std::vector<std::string>{
        failed_sound(tone) + "the audio mixer is not open",
        failed_music(tune) + "the audio mixer is not open",
    }));
    EXPECT_EQ(s.chunk, nullptr);
    EXPECT_EQ(m.music, nullptr);
    // No play reached the mixer at all, for sounds or for music.
    EXPECT_TRUE(seams::state().channel_loops.empty());
    EXPECT_TRUE(seams::state().music_loops.empty());
}

TEST_F(Sound, QuietLogLevelsKeepOnlyTheErrors)
{
    start();
    KOR_Sound s;
    KOR_Music m;
    // The records are shared by both passes, so in the second the good files are loaded over the
    // ones already held.
    for (int level : {KOR_LOG_ERRORS, KOR_LOG_NONE}) {
        KOR_SetLog(level);
        StdoutCapture cap;
        EXPECT_EQ(s.LoadWAV(tone.c_str()), 0);
        EXPECT_EQ(m.LoadMUS(tune.c_str()), 0);
        // The level decides only what is printed: the return value is 1 even at KOR_LOG_NONE.
        EXPECT_EQ(s.LoadWAV(dir.file("missing.wav").c_str()), 1);
        EXPECT_EQ(m.LoadMUS(dir.file("missing.ogg").c_str()), 1);
        const std::vector<std::string> out = lines(cap.finish());
        if (level == KOR_LOG_NONE) {
            EXPECT_TRUE(out.empty());
        } else {
            // The two good loads printed nothing at this level, so the lines left are the errors,
            // in the order of the calls.
            ASSERT_EQ(out.size(), 2u);
            EXPECT_THAT(out[0], StartsWith(failed_sound(dir.file("missing.wav"))));
            EXPECT_THAT(out[1], StartsWith(failed_music(dir.file("missing.ogg"))));
        }
    }
    KOR_SetLog(KOR_LOG_ALL);
    s.free();
    m.free();
}
