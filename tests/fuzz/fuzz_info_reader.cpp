// libFuzzer entry point for the info-file reader as a pure function: each
// input is an info file's text, read in memory by KOR_InfoReader (no SDL, no
// files). Besides the sanitizers' checks, the reader's promises are checked:
// names point into the text, line numbers grow, no more frames than declared.
#include <cstdint>
#include <cstdlib>

#include "video/video_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = (const char*)data;
    KOR_InfoReader info;
    info.start(text, size);
    int last_line = 1;
    while (info.next()) {
        const KOR_InfoFrame& f = info.frame;
        if (!f.name.empty() && (f.name.data() < text || f.name.data() + f.name.size() > text + size)) abort();
        if (f.line <= last_line || f.line > info.lines) abort();
        if (info.frames > info.count) abort();
        last_line = f.line;
    }
    if (info.count > 0 && info.frames > info.count) abort();
    return 0;
}
