// KOR_SpriteBase::init of 1 to 1000 frames against the raw loop that reads
// the same info file and loads, keys and converts the same frame images;
// and a frame loop started from a record of 20,000 to 160,000 flags, whose
// time grows with the flags (a list searched for each flag made 160,000 take 48 s).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <SDL_image.h>

#include "bench_fixture.h"
#include "engine/engine_log.h"
#include "game/game_loop.h"
#include "support/temp_dir.h"
#include "video/video_sprites.h"

namespace {

using kor_bench::display;

void BM_Kor_SpriteInit(benchmark::State& state, int count)
{
    // Opened for its side effect: converting frames to display format needs a video mode. Like the
    // file generation below, it happens outside the timed loop.
    display();
    std::string dir = kor_bench::frames_dir(count);
    KOR_SpriteBase set;
    int status = 0;
    {
        kor_bench::QuietStdout quiet;
        for (auto _ : state) {
            // Or-ing keeps a failure from any pass visible after the loop.
            status |= set.init(dir.c_str());  // releases the frames of the last pass
        }
    }
    if (status != 0 || set.frameCount() != count) state.SkipWithError("frame set did not load");
    set.free();
    state.counters["frames"] = count;
}

void free_frames(std::vector<KOR_SpriteFrame>& frames)
{
    // The list owns its surfaces; clearing it afterwards keeps the next call from freeing them
    // twice.
    for (KOR_SpriteFrame& f : frames) SDL_FreeSurface(f.image);
    frames.clear();
}

// The same work without the toolkit: header, skipped lines, frame lines,
// load, key, convert, key again with RLE, keep. No log lines.
bool raw_load(const std::string& dir, std::vector<KOR_SpriteFrame>& frames)
{
    std::string info = dir + "/info";
    FILE* f = fopen(info.c_str(), "r");
    if (f == NULL) return false;
    char line[256];
    int declared = 0;
    // Without a readable header declared stays 0 and no frame is loaded; the caller notices by the
    // count.
    if (fgets(line, sizeof line, f) != NULL) sscanf(line, "FILES: %d", &declared);
    frames.reserve(declared);
    char name[256] = "";
    int pause = 0, r = 0, g = 0, b = 0;
    bool ok = true;
    // The size is tested first, so reading stops at the declared number even if more lines follow.
    // A file with fewer lines still returns true, with fewer frames.
    while ((int)frames.size() < declared && fgets(line, sizeof line, f) != NULL) {
        if (line[0] == '#' || line[0] == '\r' || line[0] == '\n' || line[0] == '\0') continue;
        // The width 255 leaves room for the terminator in name. Fields missing from a line keep
        // the values of the line before.
        sscanf(line, "%255s %d %d %d %d", name, &pause, &r, &g, &b);
        char path[600];
        snprintf(path, sizeof path, "%s/%s", dir.c_str(), name);
        SDL_Surface* loaded = IMG_Load(path);
        if (loaded == NULL) {
            ok = false;
            // Leaves through fclose; frames loaded so far stay in the list for the caller to free.
            break;
        }
        if (r >= 0) SDL_SetColorKey(loaded, SDL_SRCCOLORKEY, SDL_MapRGB(loaded->format, r & 255, g & 255, b & 255));
        SDL_Surface* image = SDL_DisplayFormat(loaded);
        SDL_FreeSurface(loaded);
        if (image == NULL) {
            ok = false;
            break;
        }
        // The converted surface already holds the key in its own format, so only the RLE flag is
        // new.
        if (r >= 0) SDL_SetColorKey(image, SDL_SRCCOLORKEY | SDL_RLEACCEL, image->format->colorkey);
        frames.push_back(KOR_SpriteFrame{image, pause});
    }
    fclose(f);
    return ok;
}

void BM_Raw_SpriteInit(benchmark::State& state, int count)
{
    display();
    std::string dir = kor_bench::frames_dir(count);
    std::vector<KOR_SpriteFrame> frames;
    bool ok = true;
    for (auto _ : state) {
        // Released inside the loop because init() also releases the last pass's frames in its
        // timed loop.
        free_frames(frames);
        ok &= raw_load(dir, frames);
    }
    // ok covers every pass, the count only the last one.
    if (!ok || (int)frames.size() != count) state.SkipWithError("frames did not load");
    free_frames(frames);
    state.counters["frames"] = count;
}

// The loop made for --replay of a record whose flags line holds count
// distinct flags, and one flag asked: the record read, its flags made
// ready to answer.
void BM_Loop_RecordFlags(benchmark::State& state, int count)
{
    kor_support::TempDir dir;
    const std::string path = dir.path() + "/flags.replay";
    {
        std::ofstream f(path);
        f << "KOR replay 1\nfps 60\nflags";
        for (int i = 0; i < count; i++) f << " --f" << i;
        f << "\n10 0 0 0 0\nend 1\n";
    }
    std::string name = "game", replay = "--replay";
    char* argv[] = {&name[0], &replay[0], const_cast<char*>(path.c_str()), NULL};
    bool found = true;
    for (auto _ : state) {
        KOR_Engine engine;
        KOR_Loop game(3, argv, engine);
        found &= game.flag("--f0");
    }
    KOR_SetLog(KOR_LOG_ALL);  // the loop quietened the log
    if (!found) state.SkipWithError("the record's flag is not on");
    state.counters["flags"] = count;
}

}  // namespace

static kor_bench::AddCases added({
    {"BM_Loop_RecordFlags/20000", BM_Loop_RecordFlags, 20000},
    {"BM_Loop_RecordFlags/40000", BM_Loop_RecordFlags, 40000},
    {"BM_Loop_RecordFlags/80000", BM_Loop_RecordFlags, 80000},
    {"BM_Loop_RecordFlags/160000", BM_Loop_RecordFlags, 160000},
    {"BM_Kor_SpriteInit/1", BM_Kor_SpriteInit, 1},
    {"BM_Raw_SpriteInit/1", BM_Raw_SpriteInit, 1},
    {"BM_Kor_SpriteInit/10", BM_Kor_SpriteInit, 10},
    {"BM_Raw_SpriteInit/10", BM_Raw_SpriteInit, 10},
    {"BM_Kor_SpriteInit/100", BM_Kor_SpriteInit, 100},
    {"BM_Raw_SpriteInit/100", BM_Raw_SpriteInit, 100},
    {"BM_Kor_SpriteInit/1000", BM_Kor_SpriteInit, 1000},
    {"BM_Raw_SpriteInit/1000", BM_Raw_SpriteInit, 1000},
});
