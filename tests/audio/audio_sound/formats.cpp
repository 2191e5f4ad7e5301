// Sound and music files of real game data that the mixer reads and the
// checks once refused: VOC sounds, MP3 music of MPEG-2 and MPEG-2.5 frames
// without a tag, a WAV whose block align the libraries tolerate; and MP3
// music that SDL_mixer's reader would convert past its frame buffer,
// refused with its reason. Fixtures made with sox (tests/data/formats);
// the plain mixer's result is the reference.
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include "audio/audio_sound.h"
#include "bytes.h"
#include "internal/audio_check.h"
#include "internal/audio_streams.h"
#include "kor_expect.h"
#include "kor_test.h"

using kor_test::HasSubstr;
using kor_test::lines;
using kor_test::StdoutCapture;
using kor_test::TempDir;
using kor_test::bytes::le16;
using kor_test::bytes::le32;

namespace {

const int kMixer = 22050;

bool compat()
{
    return SDL_Linked_Version()->patch >= 50;
}

size_t from_string(void* source, unsigned long long pos, unsigned char* buf, size_t n)
{
    const std::string& s = *static_cast<const std::string*>(source);
    if (pos >= s.size()) return 0;
    const size_t got = n < s.size() - pos ? n : (size_t)(s.size() - pos);
    memcpy(buf, s.data() + pos, got);
    return got;
}

// The check on bytes in memory: "" when taken, else its reason.
std::string verdict(const std::string& file, int kind, int mixer = kMixer)
{
    char why[300];
    return KOR_AudioCheck(from_string, const_cast<std::string*>(&file), file.size(), kind, mixer, why, sizeof why) == 0
               ? ""
               : why;
}

std::string data_file(const char* name)
{
    return kor_test::data_path(std::string("formats/") + name);
}

// A VOC file: its header, then blocks.
std::string voc(const std::string& blocks)
{
    return "Creative Voice File\x1a" + le16(26) + le16(0x10a) + le16(0x1129) + blocks;
}
std::string voc_block(int type, const std::string& body)
{
    return std::string(1, (char)type) + le32((uint32_t)body.size()).substr(0, 3) + body;
}
// An 8-bit sound block of rate code `code` and n samples.
std::string voc_data(int code, size_t n, int codec = 0)
{
    return voc_block(1, std::string{(char)code, (char)codec} + std::string(n, '\x90'));
}
std::string voc_silence(unsigned period, int code)
{
    return voc_block(3, le16(period) + std::string(1, (char)code));
}

class SoundFormats : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (getenv("SDL_AUDIODRIVER") == NULL) setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
        ASSERT_EQ(Mix_OpenAudio(kMixer, AUDIO_S16SYS, 2, 512), 0) << Mix_GetError();
    }
    void TearDown() override
    {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    TempDir dir;
};

}  // namespace

// sox's VOC files of 8 bits, mono (a sound block) and stereo (an extended
// block before it), load as the plain mixer loads them.
TEST_F(SoundFormats, VocSoundsLoadAsTheMixerLoadsThem)
{
    for (const char* name : {"voc8-mono.voc", "voc8-stereo.voc"}) {
        SCOPED_TRACE(name);
        const std::string file = data_file(name);
        KOR_Sound sound;
        StdoutCapture cap;
        ASSERT_EQ(sound.LoadWAV(file.c_str()), 0);
        EXPECT_EQ(cap.finish(), "*KOR_Sound.LoadWAV: Loaded sound file: '" + file + "'\n");
        Mix_Chunk* plain = Mix_LoadWAV(file.c_str());
        ASSERT_NE(plain, nullptr);
        ASSERT_EQ(sound.chunk->alen, plain->alen);
        EXPECT_EQ(memcmp(sound.chunk->abuf, plain->abuf, plain->alen), 0) << "the samples differ";
        Mix_FreeChunk(plain);
        sound.free();
    }
    // As music the mixer does not read them.
    KOR_Music music;
    StdoutCapture cap;
    EXPECT_EQ(music.LoadMUS(data_file("voc8-mono.voc").c_str()), 1);
    EXPECT_THAT(cap.finish(), HasSubstr("Reason: not music the mixer reads"));
}

TEST_F(SoundFormats, VocFilesTheReaderCannotTakeAreRefused)
{
    const std::string sound = voc_data(211, 100);
    struct Case {
        const char* name;
        std::string file;
        std::string reason;  // "" : taken
    };
    std::string blocks_at_limit, blocks_past;
    for (int i = 0; i < KOR_VOC_MAX_BLOCKS - 1; i++) blocks_at_limit += voc_block(5, "");
    blocks_past = blocks_at_limit + voc_block(5, "");
    const std::string text_at_limit = voc_block(5, std::string(KOR_VOC_MAX_SKIPPED, 'x'));
    // Samples and silences up to KOR_SOUND_MAX_FILE bytes (62500 Hz: 537 s).
    std::string silences;
    unsigned long long held = 1;
    while (held + 65535 <= KOR_SOUND_MAX_FILE) {
        silences += voc_silence(65535, 240);
        held += 65535;
    }
    silences += voc_silence((unsigned)(KOR_SOUND_MAX_FILE - held), 240);
    const std::vector<Case> cases = {
        {"one sound block", voc(sound), ""},
        {"rate code 0", voc(voc_data(0, 10)), "rate code 0 (1 to 240)"},
        {"rate code 241 (66 kHz, past the reader's 16 bits)", voc(voc_data(241, 10)), "rate code 241"},
        {"another codec", voc(voc_data(211, 10, 4)), "codec 4"},
        {"three channels", voc(voc_block(9, le32(22050) + std::string{16, 3} + le16(4) + std::string(4, '\0') +
                                               std::string(60, '\0'))),
         "3 channels"},
        {"ADPCM in a 16-bit block", voc(voc_block(9, le32(22050) + std::string{8, 1} + le16(1) + std::string(4, '\0') +
                                                         std::string(60, '\0'))),
         "codec 1"},
        {"a mono extended block (the reader divides by 0)",
         voc(voc_block(8, le16(0xff00) + std::string(2, '\0')) + sound), "says mono"},
        {"a pause first", voc(voc_silence(100, 211) + sound), "pauses before its first sound block"},
        {"a continuation first", voc(voc_block(2, std::string(10, 'x')) + sound), "continues or pauses"},
        {"a block past the end", voc(sound.substr(0, 50)), "runs past the end of the file"},
        {"an empty first block", voc(voc_data(211, 0) + sound), "holds no samples"},
        {"an empty block later", voc(sound + voc_data(211, 0) + sound), "holds no samples"},
        {"a pause of 0", voc(sound + voc_silence(0, 211) + sound), "holds no samples"},
        {"a terminator", voc(sound + std::string(1, '\0')), ""},
        {"two terminators and more", voc(sound + std::string(2, '\0') + sound), ""},
        {"sound after the terminator", voc(sound + std::string(1, '\0') + sound), "goes on after its terminator"},
        {"two rates", voc(sound + voc_data(200, 10)), "different rates"},
        {"no sound", voc(voc_block(5, "text")), "has no sound block"},
        {"blocks at the limit", voc(sound + blocks_at_limit), ""},
        {"a block more", voc(sound + blocks_past), "more than 4096 blocks"},
        {"text at the limit", voc(sound + text_at_limit), ""},
        {"a byte more", voc(sound + text_at_limit + voc_block(5, "x")), "hold more than 65536 bytes"},
        {"silences at the limit", voc(voc_data(240, 1) + silences), ""},
        {"a byte of silence more", voc(voc_data(240, 1) + silences + voc_silence(1, 240)),
         "samples come to more than 33554432 bytes"},
    };
    for (const Case& c : cases) {
        const std::string v = verdict(c.file, KOR_AUDIO_SOUND, 44100);
        if (c.reason.empty()) {
            EXPECT_EQ(v, "") << c.name;
        } else {
            EXPECT_THAT(v, HasSubstr(c.reason)) << c.name;
        }
    }
    // The refused ones through LoadWAV, in a time-limited child.
    const std::string past = dir.write("past.voc", voc(voc_data(240, 1) + silences + voc_silence(1, 240)));
    kor_test::Limited r = kor_test::run_limited([&] {
        KOR_Sound s;
        return s.LoadWAV(past.c_str());
    });
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, HasSubstr("samples come to more than 33554432 bytes"));
    EXPECT_LT(r.grown_kb, 8 * 1024);
}

// MP3 without a tag, of MPEG-2 (22050 Hz) and MPEG-2.5 (8000 Hz) frames:
// known by their frame starts; played, stopped and freed.
TEST_F(SoundFormats, Mpeg2AndMpeg25MusicWithoutATagLoadsAndPlays)
{
    struct Case {
        const char* name;
        bool loads;  // on this implementation, at the mixer's 22050 Hz
    };
    const std::vector<Case> cases = {{"mpeg2-22050.mp3", true}, {"mpeg25-8000.mp3", !compat()},
                                     {"mpeg1-44100.mp3", !compat()}};
    // On 32-bit ARM without NEON under sdl12-compat (armel under qemu-user,
    // with other tests running beside it), the mixer's start of the music
    // now and then never returns: the child waits inside Mix_PlayMusic for
    // the audio lock, as the allocation sweep's 8-bit loads wait inside
    // SDL2's conversion. A child out of time there, after the load said
    // Loaded, is counted as the library's; anywhere else it fails.
#if defined(__arm__) && !defined(__ARM_NEON)
    const bool start_may_stall = compat();
#else
    const bool start_may_stall = false;
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = data_file(c.name);
        EXPECT_EQ(verdict(kor_test::read_file(file), KOR_AUDIO_MUSIC), "");
        kor_test::Limited r = kor_test::run_limited([&] {
            KOR_Music m;
            if (m.LoadMUS(file.c_str()) != 0) return 1;
            printf("starting the music\n");
            fflush(stdout);
            if (m.play(0) != 0) return 2;
            printf("the music started\n");
            fflush(stdout);
            SDL_Delay(300);
            m.free();  // sdl12-compat's mixer aborted here once the heap was overrun
            return 0;
        });
        if (start_may_stall && r.signal == SIGALRM && r.out.find("starting the music") != std::string::npos &&
            r.out.find("the music started") == std::string::npos) {
            printf("%s: the mixer's start of the music did not return in time (counted as the library's)\n", c.name);
            continue;
        }
        EXPECT_EQ(r.signal, 0) << r.out;
        EXPECT_EQ(r.status, c.loads ? 0 : 1) << r.out;
        if (!c.loads) {
            EXPECT_THAT(r.out, HasSubstr("SDL_mixer's 8192-byte frame buffer"));
        }
    }
}

// Where the mixer's MP3 reader converts within its buffer, on each
// implementation, from the measurements under valgrind.
TEST(SoundMp3Conversion, FitsWhereTheReaderConvertsWithinItsBuffer)
{
    struct Case {
        unsigned long rate;
        unsigned channels, samples;
        int mixer;
        int compat;
        int fits;
    };
    const std::vector<Case> cases = {
        {44100, 2, 1152, 44100, 0, 1}, {44100, 2, 1152, 22050, 0, 1}, {44100, 2, 1152, 66000, 0, 1},
        {44100, 2, 1152, 88200, 0, 0}, {32000, 1, 1152, 64000, 0, 0}, {32000, 1, 1152, 63500, 0, 1},
        {12000, 2, 576, 44100, 0, 1},  {11025, 2, 576, 44100, 0, 0},  {12000, 1, 576, 48000, 0, 0},
        {8000, 1, 576, 22050, 0, 1},   {22050, 2, 576, 22050, 1, 1},  {44100, 2, 1152, 44100, 1, 1},
        {44100, 2, 1152, 22050, 1, 0}, {44100, 1, 1152, 44100, 1, 0}, {22050, 1, 576, 22050, 1, 1},
        {24000, 2, 576, 22050, 1, 0},
    };
    for (const Case& c : cases) {
        KOR_AudioLayout l;
        memset(&l, 0, sizeof l);
        l.type = KOR_AUDIO_MP3;
        l.mp3_rate = c.rate;
        l.mp3_channels = c.channels;
        l.mp3_frame_samples = c.samples;
        char why[300] = "";
        EXPECT_EQ(KOR_AudioMp3Fits(&l, c.mixer, AUDIO_S16SYS, 2, c.compat, why, sizeof why), c.fits ? 0 : 1)
            << c.rate << " Hz, " << c.channels << " channels into " << c.mixer << (c.compat ? " on compat" : "")
            << ": " << why;
    }
}

TEST(SoundMp3Frames, TheFramesAfterTheFirstKeepItsRateAndChannels)
{
    const std::string f22 = kor_test::read_file(data_file("mpeg2-22050.mp3"));
    const std::string f44 = kor_test::read_file(data_file("mpeg1-44100.mp3"));
    ASSERT_GT(f22.size(), 500u);
    EXPECT_EQ(verdict(f22, KOR_AUDIO_MUSIC), "");
    // Its frames, then another file's: the walk meets a frame of 44100 Hz.
    EXPECT_THAT(verdict(f22 + f44, KOR_AUDIO_MUSIC), HasSubstr("frames change from 22050 Hz in 2 channels to 44100 Hz"));
    // A closing tag ends the walk.
    EXPECT_EQ(verdict(f22 + "TAG" + std::string(125, ' '), KOR_AUDIO_MUSIC), "");
    // A first frame that no frame follows, with more bytes after it.
    const std::string lone = f22.substr(0, 4) + std::string(2000, '\0');
    EXPECT_THAT(verdict(lone, KOR_AUDIO_MUSIC), HasSubstr("first frame is not followed by another"));
}

// An 8-bit stereo WAV whose header gives the mono block align of 1 (as a
// real game's does): SDL 1.2, SDL 2 and sox read it; the header given to the
// mixer is mended, with a Warning line of its own; other aligns stay refused.
TEST_F(SoundFormats, AWavBlockAlignTheLibrariesTolerateIsMendedWithAWarning)
{
    std::string samples;
    for (int i = 0; i < 400; i++) samples += (char)(128 + (i % 50) - 25);
    auto wav = [&](int channels, int bits, int align) {
        std::string fmt = le16(1) + le16((uint32_t)channels) + le32(kMixer) + le32(kMixer * (uint32_t)align) +
                          le16((uint32_t)align) + le16((uint32_t)bits);
        return "RIFF" + le32(36 + (uint32_t)samples.size()) + "WAVEfmt " + le32(16) + fmt + "data" +
               le32((uint32_t)samples.size()) + samples;
    };
    const std::string file = dir.write("playerhurt.wav", wav(2, 8, 1));
    KOR_Sound sound;
    StdoutCapture cap;
    ASSERT_EQ(sound.LoadWAV(file.c_str()), 0);
    EXPECT_EQ(lines(cap.finish()), (std::vector<std::string>{
        "*KOR_Sound.LoadWAV: Warning: sound file '" + file + "': the WAV format chunk says block align 1 (2 channels "
        "of 8 bits need 2); read with 2",
        "*KOR_Sound.LoadWAV: Loaded sound file: '" + file + "'"}));
    Mix_Chunk* plain = Mix_LoadWAV(file.c_str());
    ASSERT_NE(plain, nullptr) << Mix_GetError();
    ASSERT_EQ(sound.chunk->alen, plain->alen);
    EXPECT_EQ(memcmp(sound.chunk->abuf, plain->abuf, plain->alen), 0) << "the samples differ";
    Mix_FreeChunk(plain);
    sound.free();
    KOR_Music music;
    StdoutCapture music_cap;
    ASSERT_EQ(music.LoadMUS(file.c_str()), 0);
    EXPECT_EQ(lines(music_cap.finish()).size(), 2u);
    music.free();
    // 16-bit stereo with an align of 3 (SDL 2 refuses it) and 8-bit mono with 2.
    EXPECT_EQ(verdict(wav(2, 16, 3), KOR_AUDIO_SOUND),
              "the WAV format chunk says block align 3 (2 channels of 16 bits need 4)");
    EXPECT_EQ(verdict(wav(1, 8, 2), KOR_AUDIO_SOUND),
              "the WAV format chunk says block align 2 (1 channels of 8 bits need 1)");
    EXPECT_EQ(verdict(wav(2, 16, 2), KOR_AUDIO_SOUND), "");
}
