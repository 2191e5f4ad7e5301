/*
 * Builds a complete WAV file in memory, header first, and writes it with one fwrite. The put
 * helpers append fields lowest byte first, whatever the host's byte order, and tone generates mono
 * samples that write_wav can take.
 */
#include "support/wav_file.h"

#include <cstdio>

namespace kor_support {

static void put16(std::vector<unsigned char>& out, unsigned v)
{
    out.push_back((unsigned char)(v & 0xff));
    out.push_back((unsigned char)((v >> 8) & 0xff));
}

static void put32(std::vector<unsigned char>& out, unsigned long v)
{
    put16(out, (unsigned)(v & 0xffff));
    put16(out, (unsigned)((v >> 16) & 0xffff));
}

static void put_tag(std::vector<unsigned char>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

bool write_wav(const std::string& path, int rate, int channels, const std::vector<short>& samples)
{
    if (rate <= 0 || channels <= 0) return false;
    const unsigned long data = (unsigned long)samples.size() * 2;
    std::vector<unsigned char> out;
    put_tag(out, "RIFF");
    // The RIFF size leaves out its own 8-byte chunk header, so it is 44 - 8 = 36 plus the samples.
    put32(out, 36 + data);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, (unsigned)channels);
    put32(out, (unsigned long)rate);
    // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400.
    put32(out, (unsigned long)rate * channels * 2);
    put16(out, (unsigned)channels * 2);
    put16(out, 16);
    put_tag(out, "data");
    put32(out, data);
    for (short s : samples) put16(out, (unsigned)(unsigned short)s);
    FILE* f = fopen(path.c_str(), "wb");
    if (f == NULL) return false;
    bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose runs even after a short write, and its result counts because buffered bytes may fail
    // only then.
    return fclose(f) == 0 && ok;
}

std::vector<short> tone(int rate, int ms, int hz, int amplitude)
{
    const long n = (long)rate * ms / 1000;
    // Samples per half wave, rounded down: 8000 Hz at 440 gives 8000 / 880 = 9. Without a positive
    // hz, n + 1 outlasts the tone, so the sign never flips.
    const long half = hz > 0 ? (long)rate / (2L * hz) : n + 1;
    const long fade = n / 10;
    std::vector<short> samples((size_t)n);
    for (long i = 0; i < n; i++) {
        long a = amplitude;
        // With n = 1000 and amplitude 8000, the fade runs from 8000 at sample 900 to 80 at sample
        // 999.
        if (fade > 0 && i >= n - fade) a = a * (n - i) / fade;
        samples[(size_t)i] = (short)(((half > 0 ? i / half : 0) % 2 == 0) ? a : -a);
    }
    return samples;
}

}  // namespace kor_support
