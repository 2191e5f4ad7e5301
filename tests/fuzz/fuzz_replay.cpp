// libFuzzer entry point for the frame loop's record files: each input is
// written to a file and read with KOR_Replay::load; a record it takes is
// saved again, and what is read back from that must be the same record.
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
        if (!r.frames.empty() || !r.flags.empty() || r.fps != 0) abort();  // a refused file leaves it empty
        return 0;
    }
    const std::string out = g_temp->file("out.replay");
    if (r.save(out.c_str()) != 0) abort();
    KOR_Replay back;
    if (back.load(out.c_str()) != 0 || back.fps != r.fps || back.flags != r.flags ||
        back.frames.size() != r.frames.size())
        abort();
    for (size_t i = 0; i < r.frames.size(); i++) {
        const KOR_ReplayFrame &a = r.frames[i], &b = back.frames[i];
        if (a.ms != b.ms || a.input.held != b.input.held || a.input.pressed != b.input.pressed ||
            a.input.released != b.input.released || a.input.quit != b.input.quit)
            abort();
    }
    return 0;
}
