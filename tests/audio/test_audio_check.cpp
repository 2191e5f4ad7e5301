// The check made on audio files before the mixer decodes them, on files
// built in memory: the headers of each kind, the channel counts and rates
// that would overrun SDL 1.2's converter, sound lengths and cut chunks.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/audio_check.h"
#include "bytes.h"

namespace {

const int kMixer = 22050;

using kor_test::bytes::be16;
using kor_test::bytes::be32;
using kor_test::bytes::le16;
using kor_test::bytes::le32;

std::string chunk(const std::string& tag, const std::string& body)
{
    return tag + le32(body.size()) + body;
}
std::string fmt(unsigned channels, unsigned long rate, unsigned bits = 16, unsigned encoding = 1)
{
    return chunk("fmt ", le16(encoding) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8) +
                             le16(channels * bits / 8) + le16(bits));
}
std::string riff(const std::string& chunks)
{
    return "RIFF" + le32(4 + chunks.size()) + "WAVE" + chunks;
}
std::string wav(unsigned channels, unsigned long rate)
{
    return riff(fmt(channels, rate) + chunk("data", std::string(64, '\0')));
}

// An AIFF 80-bit float of an integer rate.
std::string sane(unsigned long rate)
{
    int exponent = 0;
    while (rate >> (exponent + 1)) exponent++;
    const unsigned long long mantissa = (unsigned long long)rate << (63 - exponent);
    std::string s = be16(0x3FFF + exponent);
    for (int i = 7; i >= 0; i--) s += (char)((mantissa >> (8 * i)) & 0xff);
    return s;
}
std::string aiff(unsigned channels, unsigned long rate, unsigned long frames = 16)
{
    const std::string comm = "COMM" + be32(18) + be16(channels) + be32(frames) + be16(16) + sane(rate);
    const std::string ssnd = "SSND" + be32(8 + 64) + std::string(8 + 64, '\0');
    const std::string body = "AIFF" + comm + ssnd;
    return "FORM" + be32(body.size()) + body;
}

// An Ogg page; a first page of a stream (BOS) when bos.
std::string ogg_page(const std::string& packet, bool bos, unsigned long long granule = 0)
{
    std::string p = "OggS";
    p += '\0';
    p += (char)(bos ? 0x02 : 0x00);
    p += le32((unsigned long)(granule & 0xffffffffu)) + le32((unsigned long)(granule >> 32));
    p += le32(1234) + le32(0) + le32(0);
    p += (char)1;
    p += (char)packet.size();
    return p + packet;
}
std::string vorbis_ident(unsigned channels, unsigned long rate)
{
    std::string s = "\x01vorbis";
    s += le32(0);
    s += (char)channels;
    s += le32(rate) + le32(0) + le32(128000) + le32(0);
    s += (char)0xb8;
    s += (char)1;
    return s;
}

std::string flac(unsigned channels, unsigned long rate, bool last = true)
{
    std::string si = be16(4096) + be16(4096) + std::string(6, '\0');
    si += (char)((rate >> 12) & 0xff);
    si += (char)((rate >> 4) & 0xff);
    si += (char)(((rate & 0x0f) << 4) | (((channels - 1) & 0x07) << 1));
    si += std::string(5 + 16, '\0');
    std::string head;
    head += (char)(last ? 0x80 : 0x00);
    head += (char)0;
    head += (char)0;
    head += (char)si.size();
    return "fLaC" + head + si;
}

size_t from_string(void* source, unsigned long long pos, unsigned char* buf, size_t n)
{
    const std::string& s = *static_cast<const std::string*>(source);
    if (pos >= s.size()) return 0;
    size_t got = std::min(n, (size_t)(s.size() - pos));
    memcpy(buf, s.data() + pos, got);
    return got;
}

struct Result {
    int status;
    std::string why;
};
Result check(const std::string& file, int kind, int mixer = kMixer)
{
    char why[200];
    int status = KOR_AudioCheck(from_string, const_cast<std::string*>(&file), file.size(), kind, mixer, why, sizeof why);
    return {status, why};
}

struct Case {
    const char* name;
    std::string file;
    int sound;          // status as a sound
    int music;          // status as music
    std::string why;    // reason of a refusal as a sound
};

// Checks each file as a sound and as music.
void expect_cases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        Result s = check(c.file, KOR_AUDIO_SOUND);
        EXPECT_EQ(s.status, c.sound) << c.name << ": " << s.why;
        if (c.sound != 0) {
            EXPECT_EQ(s.why, c.why) << c.name;
        }
        Result m = check(c.file, KOR_AUDIO_MUSIC);
        EXPECT_EQ(m.status, c.music) << c.name << " as music: " << m.why;
    }
}

}  // namespace

TEST(AudioCheck, WavHeaders)
{
    const std::string many = riff(chunk("LIST", std::string(10, 'x')) + chunk("fact", le32(16)) + fmt(2, 44100) +
                                  chunk("data", std::string(64, '\0')));
    const std::vector<Case> cases = {
        {"mono 22050", wav(1, 22050), 0, 0, ""},
        {"stereo 44100", wav(2, 44100), 0, 0, ""},
        {"4 channels", wav(4, 11025), 0, 0, ""},
        {"6 channels", wav(6, 48000), 0, 0, ""},
        {"chunks before the format", many, 0, 0, ""},
        {"0 channels", wav(0, 22050), 1, 1, "the WAV format chunk says 0 channels (the mixer converts 1, 2, 4 or 6)"},
        {"3 channels", wav(3, 22050), 1, 1, "the WAV format chunk says 3 channels (the mixer converts 1, 2, 4 or 6)"},
        {"255 channels", wav(255, 22050), 1, 1, "the WAV format chunk says 255 channels (the mixer converts 1, 2, 4 or 6)"},
        {"0 Hz", wav(1, 0), 1, 1, "the WAV format chunk says 0 Hz, too far from the mixer's 22050 Hz (less than 16 times either way)"},
        {"1 Hz", wav(1, 1), 1, 1, "the WAV format chunk says 1 Hz, too far from the mixer's 22050 Hz (less than 16 times either way)"},
        {"16 times slower", wav(1, 22050 / 16), 1, 1, "the WAV format chunk says 1378 Hz, too far from the mixer's 22050 Hz (less than 16 times either way)"},
        {"just under 16 times slower", wav(1, 22050 / 16 + 1), 0, 0, ""},
        {"just under 16 times faster", wav(1, 22050 * 16 - 1), 0, 0, ""},
        {"16 times faster", wav(1, 22050 * 16), 1, 1, "the WAV format chunk says 352800 Hz, too far from the mixer's 22050 Hz (less than 16 times either way)"},
        {"2 GHz", wav(1, 2000000000), 1, 1, "the WAV format chunk says 2000000000 Hz, too far from the mixer's 22050 Hz (less than 16 times either way)"},
        {"a second format chunk that is bad", riff(fmt(1, 22050) + fmt(0, 22050) + chunk("data", "abcd")), 1, 1,
         "the WAV format chunk says 0 channels (the mixer converts 1, 2, 4 or 6)"},
        {"a bad format chunk after the data", riff(fmt(1, 22050) + chunk("data", "abcd") + fmt(0, 22050)), 0, 0, ""},
        {"a bad format chunk found after the data", riff(chunk("data", "abcd") + fmt(0, 1)), 1, 1,
         "the WAV format chunk says 0 channels (the mixer converts 1, 2, 4 or 6)"},
        {"no format chunk", riff(chunk("data", "abcd")), 1, 1, "the WAV file has no format chunk"},
        {"format chunk cut short", riff(chunk("fmt ", "abcdefgh")), 1, 1, "the WAV format chunk is cut short"},
        {"format chunk past the end", riff("fmt " + le32(16) + "abcd"), 1, 1, "a WAV chunk runs past the end of the file"},
        {"data past the end", riff(fmt(1, 22050) + "data" + le32(1000000) + "abcd"), 1, 1, "a WAV chunk runs past the end of the file"},
        {"huge chunk before the format", riff("LIST" + le32(0xFFFFFFF0u) + fmt(1, 22050)), 1, 1, "a WAV chunk runs past the end of the file"},
        {"format beyond the first MiB", riff(chunk("LIST", std::string((1 << 20) + 10, 'x')) + fmt(1, 22050)), 1, 1,
         "the WAV format chunk is not within the first MiB"},
        {"a zero-length chunk is walked past", riff(chunk("LIST", "") + fmt(0, 22050)), 1, 1,
         "the WAV format chunk says 0 channels (the mixer converts 1, 2, 4 or 6)"},
        {"RIFF of another kind", "RIFF" + le32(4) + "AVI ", 1, 1, "not a sound file the mixer reads (WAV, AIFF, Ogg Vorbis)"},
    };
    expect_cases(cases);
}

TEST(AudioCheck, TheMixersRateDecidesWhatIsTooFar)
{
    for (int mixer : {8000, 11025, 44100, 48000}) {
        EXPECT_EQ(check(wav(1, mixer * 15), KOR_AUDIO_SOUND, mixer).status, 0) << mixer;
        EXPECT_EQ(check(wav(1, mixer / 15), KOR_AUDIO_SOUND, mixer).status, 0) << mixer;
        EXPECT_EQ(check(wav(1, mixer * 16), KOR_AUDIO_SOUND, mixer).status, 1) << mixer;
    }
    // A mixer rate of 0 (none opened) lets nothing through.
    EXPECT_EQ(check(wav(1, 22050), KOR_AUDIO_SOUND, 0).status, 1);
    EXPECT_EQ(check(wav(1, 22050), KOR_AUDIO_MUSIC, -5).status, 1);
}

TEST(AudioCheck, SoundsMayLastLessThanTenMinutes)
{
    // 8-bit mono at 2000 Hz: 2000 bytes a second; the data chunk is real.
    auto long_wav = [](unsigned long seconds) {
        return riff(fmt(1, 2000, 8) + chunk("data", std::string(2000 * seconds, '\x80')));
    };
    EXPECT_EQ(check(long_wav(KOR_SOUND_MAX_SECONDS - 1), KOR_AUDIO_SOUND).status, 0);
    Result r = check(long_wav(KOR_SOUND_MAX_SECONDS), KOR_AUDIO_SOUND);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.why, "the WAV file lasts 600 s, longer than a sound may (600 s; play it as music)");
    EXPECT_EQ(check(long_wav(KOR_SOUND_MAX_SECONDS), KOR_AUDIO_MUSIC).status, 0);

    // AIFF and Ogg say their length in their headers.
    EXPECT_EQ(check(aiff(1, 22050, 22050u * 599), KOR_AUDIO_SOUND).status, 0);
    EXPECT_EQ(check(aiff(1, 22050, 22050u * 600), KOR_AUDIO_SOUND).status, 1);
    const std::string ident = ogg_page(vorbis_ident(2, 44100), true);
    EXPECT_EQ(check(ident + ogg_page("x", false, 44100ull * 599), KOR_AUDIO_SOUND).status, 0);
    r = check(ident + ogg_page("x", false, 44100ull * 3600), KOR_AUDIO_SOUND);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.why, "the Ogg file lasts 3600 s, longer than a sound may (600 s; play it as music)");
    EXPECT_EQ(check(ident + ogg_page("x", false, 44100ull * 3600), KOR_AUDIO_MUSIC).status, 0);
    // A granule position of -1 (no packet ends on the page) says nothing.
    EXPECT_EQ(check(ident + ogg_page("x", false, ~0ull), KOR_AUDIO_SOUND).status, 0);
}

TEST(AudioCheck, AiffOggAndFlacHeaders)
{
    const std::string good_ident = ogg_page(vorbis_ident(2, 44100), true);
    const std::vector<Case> cases = {
        {"AIFF stereo 44100", aiff(2, 44100), 0, 0, ""},
        {"AIFF 0 channels", aiff(0, 44100), 1, 1, "the AIFF COMM chunk says 0 channels (the mixer converts 1, 2, 4 or 6)"},
        {"AIFF 1 Hz", aiff(1, 1), 1, 1, "the AIFF COMM chunk says 1 Hz, too far from the mixer's 22050 Hz (less than 16 times either way)"},
        {"AIFF huge rate", aiff(1, 4000000000ul), 1, 1, "the AIFF COMM chunk says 800000000 Hz, too far from the mixer's 22050 Hz (less than 16 times either way)"},
        {"AIFF without COMM", "FORM" + be32(4) + "AIFF", 1, 1, "the AIFF file has no format chunk"},
        {"FORM of another kind", "FORM" + be32(4) + "ILBM", 1, 1, "the FORM file is no AIFF file"},
        {"8SVX at 22050", "FORM" + be32(38) + "8SVX" + "VHDR" + be32(14) + std::string(12, '\0') + be16(22050) + "BODY" +
                              be32(4) + "abcd", 0, 1, ""},
        {"8SVX at 0 Hz", "FORM" + be32(26) + "8SVX" + "VHDR" + be32(14) + std::string(14, '\0'), 1, 1,
         "the 8SVX VHDR chunk says 0 Hz, too far from the mixer's 22050 Hz (less than 16 times either way)"},
        {"Vorbis stereo 44100", good_ident, 0, 0, ""},
        {"Vorbis 0 channels", ogg_page(vorbis_ident(0, 44100), true), 1, 1, "a Vorbis stream header says 0 channels (the mixer converts 1, 2, 4 or 6)"},
        {"Vorbis 1 Hz", ogg_page(vorbis_ident(1, 1), true), 1, 1, "a Vorbis stream header says 1 Hz, too far from the mixer's 22050 Hz (less than 16 times either way)"},
        {"a bad second link", good_ident + ogg_page("x", false, 10) + ogg_page(vorbis_ident(1, 1), true), 1, 1,
         "a Vorbis stream header says 1 Hz, too far from the mixer's 22050 Hz (less than 16 times either way)"},
        {"a bad header hidden in garbage", good_ident + "garbage" + ogg_page(vorbis_ident(7, 44100), true) + "more", 1, 1,
         "a Vorbis stream header says 7 channels (the mixer converts 1, 2, 4 or 6)"},
        {"a bad header across a 64 KiB block", good_ident + std::string(65536 - good_ident.size() - 10, 'O') +
                                                   ogg_page(vorbis_ident(0, 44100), true), 1, 1,
         "a Vorbis stream header says 0 channels (the mixer converts 1, 2, 4 or 6)"},
        {"two good links", good_ident + ogg_page("x", false, 10) + good_ident, 1, 0,
         "the Ogg file chains several Vorbis streams (play it as music)"},
        {"no Vorbis stream", ogg_page("\x80theora", true), 1, 1, "the Ogg file has no Vorbis stream"},
        {"Ogg page header only", "OggS" + std::string(40, '\0'), 1, 1, "the Ogg file has no Vorbis stream"},
        {"FLAC stereo 44100", flac(2, 44100), 1, 0, "a FLAC file is no sound (play it as music)"},
        {"FLAC 1 Hz", flac(2, 1), 1, 1, "a FLAC file is no sound (play it as music)"},
        {"FLAC 3 channels", flac(3, 44100), 1, 1, "a FLAC file is no sound (play it as music)"},
        {"FLAC without its last block", flac(2, 44100, false), 1, 1, "a FLAC file is no sound (play it as music)"},
        {"FLAC cut short", "fLaC", 1, 1, "a FLAC file is no sound (play it as music)"},
    };
    expect_cases(cases);
    // Music's own reasons for FLAC.
    EXPECT_EQ(check(flac(2, 1), KOR_AUDIO_MUSIC).why,
              "the FLAC STREAMINFO block says 1 Hz, too far from the mixer's 22050 Hz (less than 16 times either way)");
    EXPECT_EQ(check(flac(3, 44100), KOR_AUDIO_MUSIC).why,
              "the FLAC STREAMINFO block says 3 channels (the mixer converts 1, 2, 4 or 6)");
    EXPECT_EQ(check(flac(2, 44100, false), KOR_AUDIO_MUSIC).why, "the FLAC metadata is cut short");
    EXPECT_EQ(check("fLaC", KOR_AUDIO_MUSIC).why, "the FLAC metadata is cut short");
}

TEST(AudioCheck, MusicIsKnownByItsFirstBytes)
{
    const std::vector<Case> cases = {
        {"empty", "", 1, 1, "the file is too short for a sound"},
        {"three bytes", "RIF", 1, 1, "the file is too short for a sound"},
        {"text", "this is no sound at all\n", 1, 1, "not a sound file the mixer reads (WAV, AIFF, Ogg Vorbis)"},
        {"MIDI", "MThd" + be32(6) + be16(0) + be16(1) + be16(96) + "MTrk" + be32(4) + std::string("\0\xff\x2f\0", 4), 1, 0, "not a sound file the mixer reads (WAV, AIFF, Ogg Vorbis)"},
        {"MP3", "ID3\x03" + std::string(6, '\0') + "\xff\xfb\x90" + std::string(20, '\0'), 1, 0, "not a sound file the mixer reads (WAV, AIFF, Ogg Vorbis)"},
        {"VOC cut in its first block", "Creative Voice File\x1a" + std::string(10, '\0'), 1, 1, "a VOC block at byte 0 runs past the end of the file"},
        {"WAVE without RIFF", "WAVE" + le32(4) + "WAVE" + fmt(0, 0), 1, 1, "not a sound file the mixer reads (WAV, AIFF, Ogg Vorbis)"},
    };
    expect_cases(cases);
    EXPECT_EQ(check("", KOR_AUDIO_MUSIC).why, "the file is too short for music");
    // The reason may be left out, or cut to the room given.
    const std::string bad = wav(0, 1);
    EXPECT_EQ(KOR_AudioCheck(from_string, const_cast<std::string*>(&bad), bad.size(), KOR_AUDIO_SOUND, kMixer, NULL, 0), 1);
    char small[8];
    EXPECT_EQ(KOR_AudioCheck(from_string, const_cast<std::string*>(&bad), bad.size(), KOR_AUDIO_SOUND, kMixer, small,
                             sizeof small), 1);
    EXPECT_STREQ(small, "the WAV");
}

namespace {

// MS ADPCM's standard coefficient pairs.
std::string ms_coefficients()
{
    std::string s;
    for (int c : {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232}) s += le16((unsigned)c & 0xffff);
    return s;
}

// An ADPCM format chunk: IMA (0x11) or MS (2) with its extension.
std::string adpcm_fmt(unsigned encoding, unsigned channels, unsigned align, unsigned per_block, unsigned coefs = 7)
{
    std::string body = le16(encoding) + le16(channels) + le32(22050) + le32(11100 * channels) + le16(align) + le16(4);
    if (encoding == 2) {
        body += le16(32) + le16(per_block) + le16(coefs) + ms_coefficients();
    } else {
        body += le16(2) + le16(per_block);
    }
    return chunk("fmt ", body);
}

}  // namespace

TEST(AudioCheck, RiffIsWalkedAsRiffDefinesIt)
{
    const std::string data = chunk("data", std::string(64, '\0'));
    // An odd-sized chunk is followed by a pad byte.
    const std::string odd_list = chunk("LIST", "INFOabc") + '\0';
    const std::vector<Case> cases = {
        {"odd LIST before the format", riff(odd_list + fmt(1, 22050) + data), 0, 0, ""},
        {"odd LIST between format and data", riff(fmt(1, 22050) + odd_list + data), 0, 0, ""},
        {"odd LIST after the data", riff(fmt(1, 22050) + data + chunk("LIST", "abc")), 0, 0, ""},
        {"odd LIST without its pad", riff(fmt(1, 22050) + chunk("LIST", "INFOabc") + data), 1, 1,
         "a WAV chunk header is cut at the end of the file"},
        {"a chunk header cut at the end", riff(fmt(1, 22050) + "dat"), 1, 1,
         "a WAV chunk header is cut at the end of the file"},
        {"cut after the format", riff(fmt(1, 22050) + "data"), 1, 1, "a WAV chunk header is cut at the end of the file"},
        {"no data chunk", riff(fmt(1, 22050)), 1, 1, "the WAV file has no data chunk"},
        {"data before the format", riff(data + fmt(1, 22050)), 1, 1, "the WAV data chunk comes before its format chunk"},
        {"format chunk claiming 4 GB", riff("fmt " + le32(0xFFFFFFF0u) + fmt(1, 22050).substr(8) + data), 1, 1,
         "a WAV chunk runs past the end of the file"},
        {"format chunk of 300 bytes", riff(chunk("fmt ", fmt(1, 22050).substr(8) + std::string(284, '\0')) + data), 1,
         1, "the WAV format chunk has 300 bytes (at most 256)"},
        {"empty data", riff(fmt(2, 22050) + chunk("data", "")), 1, 1, "the WAV data chunk holds no whole block of samples"},
    };
    expect_cases(cases);
}

TEST(AudioCheck, BlockAlignMatchesTheEncoding)
{
    const std::string data = chunk("data", std::string(1024, '\0'));
    auto with = [&](const std::string& format) { return riff(format + data); };
    const std::vector<Case> cases = {
        {"PCM 8-bit stereo", with(fmt(2, 22050, 8)), 0, 0, ""},
        {"PCM block align 0", with(chunk("fmt ", le16(1) + le16(2) + le32(22050) + le32(88200) + le16(0) + le16(16))), 1,
         1, "the WAV format chunk says block align 0 (2 channels of 16 bits need 4)"},
        {"PCM 24-bit", with(fmt(1, 22050, 24)), 1, 1, "the WAV format chunk says 24-bit samples (the mixer takes 8 or 16 for PCM)"},
        {"float 32-bit", with(fmt(1, 22050, 32, 3)), 0, 1, ""},
        {"float 64-bit", with(fmt(1, 22050, 64, 3)), 1, 1, "the WAV format chunk says 64-bit samples (the mixer takes 32 for float)"},
        {"IMA mono 256", with(adpcm_fmt(0x11, 1, 256, 505)), 0, 1, ""},
        {"IMA stereo 512", with(adpcm_fmt(0x11, 2, 512, 505)), 0, 1, ""},
        {"IMA block align 0", with(adpcm_fmt(0x11, 1, 0, 505)), 1, 1,
         "the WAV format chunk of IMA ADPCM says block align 0 (1 channels need more than 4, in steps of the header)"},
        {"IMA block align off the step", with(adpcm_fmt(0x11, 2, 510, 505)), 1, 1,
         "the WAV format chunk of IMA ADPCM says block align 510 (2 channels need more than 8, in steps of the header)"},
        {"IMA samples a block wrong", with(adpcm_fmt(0x11, 1, 256, 1000)), 1, 1,
         "the WAV format chunk of IMA ADPCM says 1000 samples a block (block align 256 holds 505)"},
        {"MS mono 256", with(adpcm_fmt(2, 1, 256, 500)), 0, 1, ""},
        {"MS block align 0", with(adpcm_fmt(2, 1, 0, 500)), 1, 1,
         "the WAV format chunk of MS ADPCM says block align 0 (1 channels need more than 7)"},
        {"MS 6 coefficients", with(adpcm_fmt(2, 1, 256, 500, 6)), 1, 1,
         "the WAV format chunk of MS ADPCM says 6 coefficients (the mixer takes 7)"},
        {"MS 4 channels", with(adpcm_fmt(2, 4, 256, 500)), 1, 1,
         "the WAV format chunk of MS ADPCM says 4 channels of 4 bits in 50 bytes (the mixer takes 1 or 2 channels of 4 "
         "bits, in 50 bytes or more)"},
        {"IMA format chunk of 16 bytes", with(chunk("fmt ", adpcm_fmt(0x11, 1, 256, 505).substr(8, 16))), 1, 1,
         "the WAV format chunk of IMA ADPCM says 1 channels of 4 bits in 16 bytes (the mixer takes 1 or 2 channels of 4 "
         "bits, in 20 bytes or more)"},
        {"MS other coefficients", riff(chunk("fmt ", adpcm_fmt(2, 1, 256, 500).substr(8, 22) + std::string(28, '\1')) + data),
         1, 1, "the WAV format chunk of MS ADPCM has coefficients other than the standard 7 pairs"},
        {"MS predictor 7 in the second block", riff(adpcm_fmt(2, 1, 256, 500) + chunk("data", std::string(256, '\0') + '\7' +
                                                                                    std::string(767, '\0'))),
         1, 1, "an MS ADPCM block at byte 256 of the data names predictor 7 (0 to 6)"},
        {"mu-law", with(fmt(1, 8000, 8, 7)), 1, 1,
         "the WAV format chunk says encoding 0x0007 (the mixer decodes PCM 1, MS ADPCM 2, float 3 and IMA ADPCM 0x11)"},
    };
    expect_cases(cases);
    EXPECT_EQ(check(with(adpcm_fmt(0x11, 1, 256, 505)), KOR_AUDIO_MUSIC).why,
              "the WAV format chunk says encoding 17 (the mixer streams only PCM, encoding 1)");
}

TEST(AudioCheck, AiffNeedsCommAndSsndInsideTheFile)
{
    const std::string comm = "COMM" + be32(18) + be16(1) + be32(16) + be16(16) + sane(22050);
    auto form = [](const std::string& body) { return "FORM" + be32(4 + body.size()) + "AIFF" + body; };
    const std::string ssnd = "SSND" + be32(8 + 32) + std::string(8 + 32, '\0');
    const std::vector<Case> cases = {
        {"COMM and SSND", form(comm + ssnd), 0, 0, ""},
        {"SSND before COMM", form(ssnd + comm), 0, 0, ""},
        {"odd chunk before COMM", form("ANNO" + be32(3) + "abc" + '\0' + comm + ssnd), 0, 0, ""},
        {"no SSND", form(comm), 1, 1, "the AIFF file has no SSND chunk"},
        {"cut 59-byte file", form(comm + "SSND" + be32(100) + std::string(9, '\0')).substr(0, 59), 1, 1,
         "a AIFF chunk runs past the end of the file"},
        {"SSND offset past its end", form(comm + "SSND" + be32(8) + be32(100) + be32(0)), 1, 1,
         "the AIFF SSND chunk's samples start past its end"},
        {"24-bit", form("COMM" + be32(18) + be16(1) + be32(16) + be16(24) + sane(22050) + ssnd), 1, 1,
         "the AIFF COMM chunk says 24-bit samples (the mixer takes 8 or 16)"},
        {"a header cut at the end", form(comm + ssnd + "SS"), 0, 0, ""},
    };
    expect_cases(cases);
}

TEST(AudioCheck, MusicFormatsGetTheirDecodersHeaderChecks)
{
    auto midi = [](unsigned format, unsigned tracks, unsigned division, const std::string& rest) {
        return "MThd" + be32(6) + be16(format) + be16(tracks) + be16(division) + rest;
    };
    const std::string track = "MTrk" + be32(4) + std::string("\0\xff\x2f\0", 4);
    std::string mod(1084 + 64 * 4 * 4, '\0');
    mod[950] = 1;
    mod.replace(1080, 4, "M.K.");
    std::string mod_cut = mod.substr(0, 1084 + 100);
    std::string mod_far = mod;
    mod_far[952] = 10;  // pattern 10: 11 patterns, past the end
    std::string xm = "Extended Module: " + std::string(20, ' ') + "\x1a" + std::string(20, ' ') + le16(0x0104) +
                     le32(276) + le16(1) + le16(0) + le16(4) + le16(1) + le16(1);
    xm += std::string(60 + 276 - xm.size(), '\0');
    std::string xm_bad = xm;
    xm_bad.replace(68, 2, le16(200));
    std::string s3m(96 + 2 + 2 * 2, '\0');
    s3m.replace(44, 4, "SCRM");
    s3m.replace(32, 6, le16(2) + le16(1) + le16(1));
    std::string s3m_bad = s3m;
    s3m_bad.replace(32, 2, le16(5000));
    std::string it(192 + 2 + 4 * 3, '\0');
    it.replace(0, 4, "IMPM");
    it.replace(32, 8, le16(2) + le16(1) + le16(1) + le16(1));
    std::string it_short = it.substr(0, 150);
    const std::string mp3_frame = "\xff\xfb\x90\x44";
    const std::vector<Case> cases = {
        {"MIDI format 1, 2 tracks", midi(1, 2, 96, track + track), 1, 0, ""},
        {"MIDI missing a track", midi(1, 2, 96, track), 1, 1, ""},
        {"MIDI 0 tracks", midi(0, 0, 96, ""), 1, 1, ""},
        {"MIDI division 0", midi(0, 1, 0, track), 1, 1, ""},
        {"MIDI track of 2 GB", midi(0, 1, 96, "MTrk" + be32(0x7fffffff) + "abcd"), 1, 1, ""},
        {"MP3 frame", mp3_frame + std::string(400, '\0'), 1, 0, ""},
        {"MP3 after an ID3 tag", "ID3\x04" + std::string(5, '\0') + "\x0a" + std::string(10, 'x') + mp3_frame, 1, 0, ""},
        {"MP3 bad bit rate", std::string("\xff\xfb\xf0\x44", 4) + std::string(400, '\0'), 1, 1, ""},
        {"MP3 tag past the end", "ID3\x03" + std::string(2, '\0') + "\x7f\x7f\x7f\x7f" + mp3_frame, 1, 1, ""},
        {"MOD", mod, 1, 0, ""},
        {"MOD cut", mod_cut, 1, 1, ""},
        {"MOD pattern past the end", mod_far, 1, 1, ""},
        {"XM", xm, 1, 0, ""},
        {"XM 200 channels", xm_bad, 1, 1, ""},
        {"S3M", s3m, 1, 0, ""},
        {"S3M 5000 orders", s3m_bad, 1, 1, ""},
        {"IT", it, 1, 0, ""},
        {"IT cut short", it_short, 1, 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check(c.file, KOR_AUDIO_SOUND).status, 1) << c.name;
        Result m = check(c.file, KOR_AUDIO_MUSIC);
        EXPECT_EQ(m.status, c.music) << c.name << ": " << m.why;
        if (m.status != 0) {
            EXPECT_FALSE(m.why.empty()) << c.name;
        }
    }
    EXPECT_EQ(check(midi(1, 2, 96, track), KOR_AUDIO_MUSIC).why, "the MIDI file has 1 of the 2 tracks its header says");
    EXPECT_EQ(check(mod_far, KOR_AUDIO_MUSIC).why, "the MOD file's 11 patterns run past the end of the file");
}

TEST(AudioCheck, MusicHasADurationCapToo)
{
    // 8-bit mono at 2000 Hz: the data chunk is real, 2000 bytes a second
    // (the rate is far from a mixer at 22050, so this one runs at 8000).
    auto wav_seconds = [](unsigned long seconds) {
        return riff(fmt(1, 2000, 8) + chunk("data", std::string(2000 * seconds, '\x80')));
    };
    EXPECT_EQ(check(wav_seconds(KOR_MUSIC_MAX_SECONDS - 1), KOR_AUDIO_MUSIC, 8000).status, 0);
    Result r = check(wav_seconds(KOR_MUSIC_MAX_SECONDS), KOR_AUDIO_MUSIC, 8000);
    EXPECT_EQ(r.why, "the WAV file lasts 21600 s, longer than music may (21600 s)");
    const std::string comm = "COMM" + be32(18) + be16(1) + be32(22050u * KOR_MUSIC_MAX_SECONDS) + be16(16) + sane(22050);
    const std::string form = "FORM" + be32(4 + 26 + 16) + "AIFF" + comm + "SSND" + be32(8) + std::string(8, '\0');
    EXPECT_EQ(check(form, KOR_AUDIO_MUSIC).why, "the AIFF file lasts 21600 s, longer than music may (21600 s)");
}

TEST(AudioCheck, TheMixerIsGivenOnlyTheCheckedChunks)
{
    const std::string samples = "0123456789abcdef";
    const std::string file = riff(chunk("LIST", "INFOabc") + '\0' + fmt(1, 22050) + chunk("JUNK", "x") + '\0' +
                                  chunk("data", samples) + chunk("LIST", "tail"));
    KOR_AudioLayout layout;
    char why[200];
    ASSERT_EQ(KOR_AudioExamine(from_string, const_cast<std::string*>(&file), file.size(), KOR_AUDIO_SOUND, kMixer,
                               &layout, why, sizeof why),
              0)
        << why;
    EXPECT_EQ(layout.type, KOR_AUDIO_WAV);
    const std::string header((const char*)layout.header, layout.header_size);
    EXPECT_EQ(header.substr(8), ("WAVE" + fmt(1, 22050) + "data" + le32(samples.size())));
    EXPECT_EQ(header.substr(4, 4), le32(4 + 24 + 8 + samples.size()));
    EXPECT_EQ(file.substr(layout.data_pos, layout.data_size), samples);

    const std::string ogg = ogg_page(vorbis_ident(2, 44100), true);
    ASSERT_EQ(KOR_AudioExamine(from_string, const_cast<std::string*>(&ogg), ogg.size(), KOR_AUDIO_MUSIC, kMixer,
                               &layout, why, sizeof why),
              0);
    EXPECT_EQ(layout.type, KOR_AUDIO_OGG);
    EXPECT_EQ(layout.header_size, 0u);
    EXPECT_EQ(layout.data_pos, 0u);
    EXPECT_EQ(layout.data_size, ogg.size());
}
