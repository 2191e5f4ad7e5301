// libFuzzer entry point for the frame loop's record files: each input is
// written to a file and read with KOR_Replay::load; a record it takes (of
// either version) is saved again, and what is read back from that must be
// the same record, seed, display and options included.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/engine_log.h"
#include "game/game_replay.h"
#include "kor_test.h"

static kor_test::TempDir* g_temp = NULL;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_temp == NULL) {
        g_temp = new kor_test::TempDir();
        KOR_SetLog(KOR_LOG_NONE);
    }
    const std::string in = g_temp->write("in.replay", std::string((const char*)data, size));
    KOR_Replay r;
    if (r.load(in.c_str()) != 0) {
        // A refused file leaves it empty.
        if (!r.frames.empty() || !r.flags.empty() || r.fps != 0 || r.seed != 0 || !r.options.empty() ||
            r.display_w != 0 || r.display_h != 0 || r.display_bpp != 0)
            abort();
        return 0;
    }
    const std::string out = g_temp->file("out.replay");
    if (r.save(out.c_str()) != 0) abort();
    KOR_Replay back;
    if (back.load(out.c_str()) != 0 || back.fps != r.fps || back.flags != r.flags ||
        back.frames.size() != r.frames.size() || back.version != 2 || back.seed != r.seed ||
        back.display_w != r.display_w || back.display_h != r.display_h || back.display_bpp != r.display_bpp ||
        back.options.size() != r.options.size())
        abort();
    for (size_t i = 0; i < r.options.size(); i++) {
        if (back.options[i].name != r.options[i].name || back.options[i].value != r.options[i].value) abort();
    }
    for (size_t i = 0; i < r.frames.size(); i++) {
        const KOR_ReplayFrame &a = r.frames[i], &b = back.frames[i];
        if (a.ms != b.ms || a.input.held != b.input.held || a.input.pressed != b.input.pressed ||
            a.input.released != b.input.released || a.input.quit != b.input.quit)
            abort();
    }
    return 0;
}
