// The runs tools/bench-report's programs wrote and what the tables take
// from them: medians, ratios of pairs run side by side, instruction counts.
#include "bench_runs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

namespace kor_report {

using nlohmann::json;

namespace {

double to_ns(const std::string& unit)
{
    if (unit == "us") return 1e3;
    if (unit == "ms") return 1e6;
    if (unit == "s") return 1e9;
    return 1;
}

std::string text_at(const json& object, const char* key)
{
    auto i = object.find(key);
    return i != object.end() && i->is_string() ? i->get<std::string>() : std::string();
}

}  // namespace

std::vector<std::string> counts_order;

bool load_run(const char* path, Runs& runs, bool wall)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "kor-bench-report: cannot open %s: %s\n", path, strerror(errno));
        return false;
    }
    json root = json::parse(in, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        fprintf(stderr, "kor-bench-report: %s is not benchmark JSON output\n", path);
        return false;
    }
    std::string display = kMainDisplay, version, library;
    auto context = root.find("context");
    if (context != root.end() && context->is_object()) {
        version = text_at(*context, "sdl_version");
        library = text_at(*context, "kor_library");
        if (!text_at(*context, "kor_display").empty()) display = text_at(*context, "kor_display");
    }
    for (const auto& other : runs) {
        if (!other.second.version.empty() && version != other.second.version) {
            fprintf(stderr, "kor-bench-report: %s ran on SDL %s, the files before it on %s\n", path, version.c_str(),
                    other.second.version.c_str());
            return false;
        }
    }
    Run& run = runs[display];
    run.version = version;
    run.library = library;
    run.files++;
    auto list = root.find("benchmarks");
    if (list == root.end() || !list->is_array()) {
        fprintf(stderr, "kor-bench-report: %s has no benchmarks\n", path);
        return false;
    }
    for (const json& b : *list) {
        if (!b.is_object() || text_at(b, "run_type") != "iteration") continue;  // the library's own aggregates
        auto error = b.find("error_occurred");
        if (error != b.end() && error->is_boolean() && error->get<bool>()) continue;
        std::string name = text_at(b, "run_name");
        if (name.empty()) name = text_at(b, "name");
        auto cpu = b.find(wall ? "real_time" : "cpu_time");
        if (name.empty() || cpu == b.end() || !cpu->is_number()) continue;
        if (run.ns.count(name) == 0) run.order.push_back(name);
        run.ns[name].push_back(cpu->get<double>() * to_ns(text_at(b, "time_unit")));
        auto from_runs = b.find("from_runs");
        if (name.compare(0, 21, "BM_Scene_KeyFrameKor/") == 0 && from_runs != b.end() && from_runs->is_number()) {
            run.from_runs = from_runs->get<double>() > 0 ? 1 : 0;
        }
    }
    return true;
}

// Reads one callgrind dump: the client request that wrote it names the
// benchmark, the display and the iterations; its summary line counts the
// instructions. Dumps of anything else are passed over.
bool load_dump(const char* path, Counts& counts)
{
    std::ifstream in(path);
    if (!in) {
        fprintf(stderr, "kor-bench-report: cannot open %s: %s\n", path, strerror(errno));
        return false;
    }
    static const std::string kTrigger = "desc: Trigger: Client Request: ";
    std::string line, label;
    double total = -1;
    while (std::getline(in, line)) {
        if (line.compare(0, kTrigger.size(), kTrigger) == 0) label = line.substr(kTrigger.size());
        if (line.compare(0, 9, "summary: ") == 0) total = atof(line.c_str() + 9);
        if (total < 0 && line.compare(0, 8, "totals: ") == 0) total = atof(line.c_str() + 8);
    }
    size_t last = label.rfind(' ');
    if (label.empty() || last == std::string::npos || total < 0) return true;
    std::string key = label.substr(0, last);
    if (std::find(counts_order.begin(), counts_order.end(), key) == counts_order.end()) counts_order.push_back(key);
    counts[key][atoi(label.c_str() + last + 1)] = total;
    return true;
}

// Instructions per iteration: the difference of the runs of n and 2n
// iterations, so that what a run costs besides its loop drops out; 0 when
// either is missing.
double per_iteration(const Counts& counts, const std::string& name, const std::string& display)
{
    auto i = counts.find(name + " " + display);
    if (i == counts.end() || i->second.size() < 2) return 0;
    auto top = i->second.rbegin();
    auto below = std::next(top);
    int n = top->first - below->first;
    if (n <= 0 || below->first != n) return 0;
    return (top->second - below->second) / n;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + mid, v.end());
    double upper = v[mid];
    if (v.size() % 2 == 1) return upper;
    return (*std::max_element(v.begin(), v.begin() + mid) + upper) / 2;
}

// The median of the ratios of the pairs that ran next to each other (the
// n-th sample of a against the n-th of b): drifts in the machine's speed
// during the run cancel out of each ratio.
double paired_ratio(const Run& r, const std::string& a, const std::string& b)
{
    auto ia = r.ns.find(a), ib = r.ns.find(b);
    if (ia == r.ns.end() || ib == r.ns.end()) return 0;
    std::vector<double> ratios;
    for (size_t i = 0; i < ia->second.size() && i < ib->second.size(); i++) {
        if (ib->second[i] > 0) ratios.push_back(ia->second[i] / ib->second[i]);
    }
    return median(ratios);
}

size_t samples(const Run& r, const std::string& name)
{
    auto i = r.ns.find(name);
    return i == r.ns.end() ? 0 : i->second.size();
}

double at(const Run& r, const std::string& name)
{
    auto i = r.ns.find(name);
    return i == r.ns.end() ? 0 : median(i->second);
}

std::string time_text(double ns)
{
    char buf[32];
    if (ns <= 0) return "-";
    if (ns < 10000) snprintf(buf, sizeof buf, "%.0f ns", ns);
    else if (ns < 10000000) snprintf(buf, sizeof buf, "%.1f us", ns / 1e3);
    else snprintf(buf, sizeof buf, "%.1f ms", ns / 1e6);
    return buf;
}

std::string fixed(double v, const char* format)
{
    char buf[32];
    snprintf(buf, sizeof buf, format, v);
    return buf;
}




}  // namespace kor_report
