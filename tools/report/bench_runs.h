#ifndef KOR_REPORT_BENCH_RUNS_H
#define KOR_REPORT_BENCH_RUNS_H

// What kor-bench-report reads (Google Benchmark's JSON of kor-bench, its
// SDL2 and pygame peers and tools/bench-report's own timings; callgrind's
// dumps) and the figures the tables take from it.

#include <map>
#include <string>
#include <vector>

namespace kor_report {

// The display every benchmark runs on; the others run the scenes only.
const char* const kMainDisplay = "800x600x32";

// The samples of one run: every measurement of a benchmark (one a round
// and repetition, in the order they ran), by name.
struct Run {
    std::string version;
    std::string library;
    int files = 0;
    std::map<std::string, std::vector<double>> ns;  // cpu time per iteration
    std::vector<std::string> order;                  // names, first run first
    int from_runs = -1;  // BM_Scene_KeyFrameKor's counter: 1 the sprite drew from runs, 0 not, -1 not run
};

// The runs of one kind of program ("classic", "compat", "sdl2", "pygame",
// ...), by display.
typedef std::map<std::string, Run> Runs;

// Reads one JSON file into runs (by its context's kor_display): each
// benchmark's CPU time, or with wall its time on the clock (for runs in a
// window, where the X server's work for a present is not the program's CPU
// time); false with a line on stderr when it cannot be read or its SDL
// version differs from the files read before it.
bool load_run(const char* path, Runs& runs, bool wall = false);

// Instructions counted by callgrind, by benchmark, display and iterations.
typedef std::map<std::string, std::map<int, double>> Counts;  // "name display" -> iterations -> instructions

// The "name display" keys of every dump read, in the order first read.
extern std::vector<std::string> counts_order;

// Reads one callgrind dump of kor-bench --kor_instructions.
bool load_dump(const char* path, Counts& counts);

// Instructions per iteration: the difference of the runs of n and 2n
// iterations; 0 when either is missing.
double per_iteration(const Counts& counts, const std::string& name, const std::string& display);

double median(std::vector<double> v);

// The median of the ratios of the pairs that ran next to each other (the
// n-th sample of a against the n-th of b).
double paired_ratio(const Run& r, const std::string& a, const std::string& b);

// How many samples a benchmark has, and their median (0 without any).
size_t samples(const Run& r, const std::string& name);
double at(const Run& r, const std::string& name);

std::string time_text(double ns);
std::string fixed(double v, const char* format);

// The text printed and written to bench-table.md.
struct Report {
    std::string text;
    void line(const std::string& s) { text += s + "\n"; }
};

}  // namespace kor_report

#endif
