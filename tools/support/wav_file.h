#ifndef KOR_SUPPORT_WAV_FILE_H
#define KOR_SUPPORT_WAV_FILE_H

// WAV files for the tests and data generators: plain PCM, written by hand
// (the format is a 44-byte header and the samples).

#include <string>
#include <vector>

namespace kor_support {

// Writes 16-bit signed samples (channels interleaved) as a PCM WAV file of
// the given rate and channel count. Returns false when it cannot be written.
bool write_wav(const std::string& path, int rate, int channels, const std::vector<short>& samples);

// A square-wave tone of hz for ms milliseconds at rate, mono, at the given
// amplitude (0 to 32767), fading out over its last tenth so it ends without a click.
std::vector<short> tone(int rate, int ms, int hz, int amplitude = 8000);

}  // namespace kor_support

#endif
