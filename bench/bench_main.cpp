// kor-bench: the toolkit against raw SDL, headless.
//
//   kor-bench [--kor_rounds=N] [benchmark options]
//
// Every benchmark is registered once per round (default 1), in pairs: each
// toolkit path runs right before the raw SDL code doing the same work, so
// that both meet the same machine (the order flips every round), and the
// rounds spread every pair over the whole run. tools/bench-report takes the medians over the rounds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_fixture.h"

int main(int argc, char** argv)
{
    int rounds = 1;
    int kept = 1;
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], "--kor_rounds=", 13) == 0) {
            rounds = atoi(argv[i] + 13);
            if (rounds < 1 || rounds > 1000) {
                fprintf(stderr, "kor-bench: --kor_rounds must be 1 to 1000\n");
                return 1;
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (kor_bench::display() == NULL) return 1;

    // Generate every file before the first measurement.
    kor_bench::picture_png();
    for (int size : {16, 32, 64, 128, 256}) {
        kor_bench::sprite_dir(size);
        kor_bench::animated_dir(size);
    }
    for (int count : {1, 10, 100, 1000}) kor_bench::frames_dir(count);

    // A pair's second member finds caches and predictors warmed by the
    // first, so the order within each pair flips from round to round.
    const std::vector<kor_bench::Case>& all = kor_bench::cases();
    for (int r = 0; r < rounds; r++) {
        for (size_t i = 0; i < all.size(); i++) {
            size_t at = i;
            bool paired = i + 1 < all.size() && all[i].name.compare(0, 7, "BM_Kor_") == 0 &&
                          all[i + 1].name == "BM_Raw_" + all[i].name.substr(7);
            bool second = i > 0 && all[i].name.compare(0, 7, "BM_Raw_") == 0 &&
                          all[i - 1].name == "BM_Kor_" + all[i].name.substr(7);
            if (r % 2 == 1 && paired) at = i + 1;
            if (r % 2 == 1 && second) at = i - 1;
            const kor_bench::Case c = all[at];
            benchmark::RegisterBenchmark(c.name.c_str(), [c](benchmark::State& state) { c.run(state, c.arg); });
        }
    }

    const SDL_version* v = SDL_Linked_Version();
    char version[32];
    snprintf(version, sizeof version, "%d.%d.%d", v->major, v->minor, v->patch);
    benchmark::AddCustomContext("sdl_version", version);
    benchmark::AddCustomContext("kor_rounds", std::to_string(rounds));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
