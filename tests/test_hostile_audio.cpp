// Hostile sound and music files through KOR_Sound::LoadWAV and
// KOR_Music::LoadMUS on the real mixer: the cases that, handed to SDL_mixer
// unchecked, crashed (SIGFPE, a double free), looped for ever or allocated
// gigabytes on classic SDL 1.2 or sdl12-compat, and valid files whose
// chunks the two SDLs walk differently. Each load runs in a child process
// with its own mixer and a time limit; it must end normally with its status
// and an ERROR line, and its memory may grow by little.
#include <SDL_mixer.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/audio_sound.h"
#include "bytes.h"
#include "kor_test.h"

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
const int kRate = 22050;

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

class HostileAudio : public ::testing::Test {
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

TEST_F(HostileAudio, WavCasesThatCrashedOrHungAreRefusedAndOddChunksLoad)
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

TEST_F(HostileAudio, AiffAndOtherMusicCasesAreRefused)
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
