// kor-bench: the toolkit against raw SDL, headless.
//
//   kor-bench [--kor_rounds=N] [--kor_display=WxHxBPP] [--kor_instructions]
//             [benchmark options]
//
// Every benchmark is registered once per round (default 1), in groups that
// take turns: each toolkit path runs right before the raw SDL code doing the
// same work (the order flips every round), and the versions of the sprite
// scene at one N run one after the other, first one moved to the end every
// round; so all of a group meet the same machine, and the rounds spread every
// group over the whole run. tools/bench-report takes the medians over the
// rounds.
//
// --kor_display opens another display than 800x600x32; only the sprite scene
// runs on it. --kor_instructions is for a run under callgrind
// (valgrind --tool=callgrind): every benchmark runs a fixed number of
// iterations, n and then 2n, its instructions counted from its start to its
// end in a dump of its own named "<benchmark> <display> <iterations>", so that the
// difference of the two is the cost of n iterations, exactly and the same
// in every run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include "bench_fixture.h"

namespace {

bool starts(const std::string& s, const char* prefix)
{
    return s.compare(0, strlen(prefix), prefix) == 0;
}

// The groups of cases that take turns: a toolkit path and its raw pair, the
// versions of the scene at one N; every other case is a group of its own.
std::vector<std::vector<size_t>> groups(const std::vector<kor_bench::Case>& all)
{
    std::vector<std::vector<size_t>> out;
    for (size_t i = 0; i < all.size(); i++) {
        const std::string& name = all[i].name;
        if (!out.empty()) {
            const std::string& prev = all[out.back().back()].name;
            bool pair = starts(prev, "BM_Kor_") && name == "BM_Raw_" + prev.substr(7) && out.back().size() == 1;
            bool scene = starts(prev, "BM_Scene_") && starts(name, "BM_Scene_") &&
                         prev.substr(prev.find('/')) == name.substr(name.find('/'));
            if (pair || scene) {
                out.back().push_back(i);
                continue;
            }
        }
        out.push_back({i});
    }
    return out;
}

// Iterations of a case in an instruction-count run: enough to dwarf what a
// run costs besides its loop, few enough for callgrind.
int counted_iterations(const std::string& name)
{
    if (name.find("SpriteInit/") != std::string::npos) return name.find("/1000") != std::string::npos ? 1 : 4;
    if (name.find("SurfaceLoad/") != std::string::npos) return 8;
    if (starts(name, "BM_Scene_")) return name.find("/1000") != std::string::npos ? 4 : 16;
    if (starts(name, "BM_Present_")) return 8;  // whole frames of up to 1280x960
    if (name.find("/loaded") != std::string::npos || name.find("FontDraw") != std::string::npos) return 20;
    return 200;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 1;
    bool instructions = false;
    int kept = 1;
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], "--kor_rounds=", 13) == 0) {
            rounds = atoi(argv[i] + 13);
            if (rounds < 1 || rounds > 1000) {
                fprintf(stderr, "kor-bench: --kor_rounds must be 1 to 1000\n");
                return 1;
            }
        } else if (strncmp(argv[i], "--kor_display=", 14) == 0) {
            if (!kor_bench::set_display_mode(argv[i] + 14)) {
                fprintf(stderr, "kor-bench: --kor_display must be WxHxBPP, BPP 16, 24 or 32, sides 64 to 8192\n");
                return 1;
            }
        } else if (strcmp(argv[i], "--kor_instructions") == 0) {
            instructions = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (kor_bench::display() == NULL) return 1;
    bool scene_only = kor_bench::display_mode() != "800x600x32";

    // Generate every file before the first measurement.
    kor_bench::picture_png();
    for (int size : {16, 32, 64, 128, 256}) {
        kor_bench::sprite_dir(size);
        kor_bench::animated_dir(size);
    }
    for (int count : {1, 10, 100, 1000}) kor_bench::frames_dir(count);
    kor_bench::scene_dir();

    std::vector<kor_bench::Case> all;
    for (const kor_bench::Case& c : kor_bench::cases()) {
        if (!scene_only || starts(c.name, "BM_Scene_")) all.push_back(c);
    }

    if (instructions) {
        // A warm-up run of one iteration (files read, frames encoded), then n
        // and 2n iterations, each counted on its own.
        for (const kor_bench::Case& c : all) {
            int n = counted_iterations(c.name);
            for (int iterations : {1, n, 2 * n}) {
                std::string dump = c.name + " " + kor_bench::display_mode() + " " + std::to_string(iterations);
                benchmark::RegisterBenchmark(c.name.c_str(), [c, dump](benchmark::State& state) {
                    CALLGRIND_ZERO_STATS;
                    c.run(state, c.arg);
                    CALLGRIND_DUMP_STATS_AT(dump.c_str());
                })->Iterations(iterations);
            }
        }
    } else {
        // A group's later members find caches and predictors warmed by the
        // earlier ones, so the order within each group turns every round.
        std::vector<std::vector<size_t>> turns = groups(all);
        for (int r = 0; r < rounds; r++) {
            for (const std::vector<size_t>& g : turns) {
                for (size_t k = 0; k < g.size(); k++) {
                    const kor_bench::Case c = all[g[(k + r) % g.size()]];
                    benchmark::RegisterBenchmark(c.name.c_str(),
                                                 [c](benchmark::State& state) { c.run(state, c.arg); });
                }
            }
        }
    }

    const SDL_version* v = SDL_Linked_Version();
    char version[32];
    snprintf(version, sizeof version, "%d.%d.%d", v->major, v->minor, v->patch);
    benchmark::AddCustomContext("sdl_version", version);
    benchmark::AddCustomContext("kor_rounds", std::to_string(rounds));
    benchmark::AddCustomContext("kor_display", kor_bench::display_mode());
    benchmark::AddCustomContext("kor_library", std::string("KOR on SDL ") + version);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
