// kor-bench-report: reads the JSON results of kor-bench runs on classic SDL
// 1.2 and on sdl12-compat (one or more processes each, so that no single
// process's memory layout decides a figure), prints one table of the toolkit
// against raw SDL with the medians of all their rounds and the goals, and
// writes the sprite throughput data for the chart.
//
//   kor-bench-report OUTDIR CLASSIC.json... -- COMPAT.json...
//
// Writes OUTDIR/bench-table.md (what it prints) and
// OUTDIR/sprite-throughput.dat (size, then megapixels per second of the
// colour-key, RLE and memcpy paths, classic first, then sdl12-compat).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A JSON value: just enough of JSON for the benchmark library's output.
struct Json {
    enum Type { kNull, kBool, kNumber, kString, kArray, kObject } type = kNull;
    double number = 0;
    std::string text;
    std::vector<Json> items;                                // array
    std::vector<std::pair<std::string, Json>> members;      // object, in order

    const Json* get(const char* key) const
    {
        for (const auto& m : members) {
            if (m.first == key) return &m.second;
        }
        return NULL;
    }
    std::string str(const char* key) const
    {
        const Json* v = get(key);
        return v && v->type == kString ? v->text : std::string();
    }
    double num(const char* key, double otherwise) const
    {
        const Json* v = get(key);
        return v && v->type == kNumber ? v->number : otherwise;
    }
};

class Parser {
public:
    explicit Parser(const std::string& s) : s_(s) {}

    bool parse(Json& out)
    {
        if (!value(out, 0)) return false;
        blank();
        return pos_ == s_.size();
    }

private:
    const std::string& s_;
    size_t pos_ = 0;

    void blank()
    {
        while (pos_ < s_.size() && strchr(" \t\r\n", s_[pos_]) != NULL) pos_++;
    }
    bool eat(char c)
    {
        blank();
        if (pos_ < s_.size() && s_[pos_] == c) {
            pos_++;
            return true;
        }
        return false;
    }
    bool word(const char* w)
    {
        size_t n = strlen(w);
        if (s_.compare(pos_, n, w) != 0) return false;
        pos_ += n;
        return true;
    }
    bool string(std::string& out)
    {
        if (!eat('"')) return false;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            char c = s_[pos_++];
            if (c == '\\') {
                if (pos_ >= s_.size()) return false;
                char e = s_[pos_++];
                switch (e) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case 'u':  // names and context here are ASCII; keep the escape as '?'
                    if (pos_ + 4 > s_.size()) return false;
                    pos_ += 4;
                    c = '?';
                    break;
                default: c = e; break;
                }
            }
            out += c;
        }
        return eat('"');
    }
    bool value(Json& out, int depth)
    {
        if (depth > 64) return false;
        blank();
        if (pos_ >= s_.size()) return false;
        char c = s_[pos_];
        if (c == '{') {
            pos_++;
            out.type = Json::kObject;
            if (eat('}')) return true;
            do {
                std::string key;
                Json v;
                if (!string(key) || !eat(':') || !value(v, depth + 1)) return false;
                out.members.emplace_back(key, std::move(v));
            } while (eat(','));
            return eat('}');
        }
        if (c == '[') {
            pos_++;
            out.type = Json::kArray;
            if (eat(']')) return true;
            do {
                Json v;
                if (!value(v, depth + 1)) return false;
                out.items.push_back(std::move(v));
            } while (eat(','));
            return eat(']');
        }
        if (c == '"') {
            out.type = Json::kString;
            return string(out.text);
        }
        if (word("true")) { out.type = Json::kBool; out.number = 1; return true; }
        if (word("false")) { out.type = Json::kBool; return true; }
        if (word("null")) return true;
        const char* start = s_.c_str() + pos_;
        char* end = NULL;
        errno = 0;
        out.number = strtod(start, &end);
        if (end == start) return false;
        out.type = Json::kNumber;
        pos_ += (size_t)(end - start);
        return true;
    }
};

// The samples of one run: every measurement of a benchmark (one a round
// and repetition, in the order they ran), by name.
struct Run {
    std::string version;
    std::map<std::string, std::vector<double>> ns;  // cpu time per iteration
    std::vector<std::string> order;                  // names, first run first
};

double to_ns(const std::string& unit)
{
    if (unit == "us") return 1e3;
    if (unit == "ms") return 1e6;
    if (unit == "s") return 1e9;
    return 1;
}

bool load_run(const char* path, Run& run)
{
    FILE* f = fopen(path, "rb");
    if (f == NULL) {
        fprintf(stderr, "kor-bench-report: cannot open %s: %s\n", path, strerror(errno));
        return false;
    }
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);

    Json root;
    if (!Parser(text).parse(root) || root.type != Json::kObject) {
        fprintf(stderr, "kor-bench-report: %s is not benchmark JSON output\n", path);
        return false;
    }
    if (const Json* context = root.get("context")) {
        std::string version = context->str("sdl_version");
        if (!run.version.empty() && version != run.version) {
            fprintf(stderr, "kor-bench-report: %s ran on SDL %s, the files before it on %s\n", path, version.c_str(),
                    run.version.c_str());
            return false;
        }
        run.version = version;
    }
    const Json* list = root.get("benchmarks");
    if (list == NULL || list->type != Json::kArray) {
        fprintf(stderr, "kor-bench-report: %s has no benchmarks\n", path);
        return false;
    }
    for (const Json& b : list->items) {
        if (b.str("run_type") != "iteration") continue;  // the library's own aggregates
        const Json* error = b.get("error_occurred");
        if (error != NULL && error->number != 0) continue;
        std::string name = b.str("run_name");
        if (name.empty()) name = b.str("name");
        if (run.ns.count(name) == 0) run.order.push_back(name);
        run.ns[name].push_back(b.num("cpu_time", 0) * to_ns(b.str("time_unit")));
    }
    return true;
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

// What a pair measures, from the part of the name after BM_Kor_.
std::string label(const std::string& op)
{
    static const std::map<std::string, std::string> kFamilies = {
        {"ZulDraw", "ZUL_SurfaceDraw, whole 256x256"},
        {"ZulDrawRect", "ZUL_SurfaceDraw, rect 64x64"},
        {"SurfaceDraw", "KOR_Surface::draw 256x256"},
        {"SurfaceLoad", "KOR_SurfaceLoad"},
        {"SpriteDraw", "KOR_Sprite::draw"},
        {"SpriteDrawAnimated", "KOR_Sprite::draw, animated"},
        {"FontDraw", "KOR_Font::draw, same text"},
        {"FontDrawChanging", "KOR_Font::draw, new text every draw"},
        {"SpriteInit", "KOR_SpriteBase::init"},
    };
    static const std::map<std::string, std::string> kArgs = {
        {"loaded", "24-bit image"}, {"display", "display format"},
        {"blended", "blended"}, {"solid", "solid"},
        {"picture", "256x256 PNG, 196 KB"}, {"frame", "32x32 PNG, 3 KB"},
    };
    size_t slash = op.find('/');
    std::string family = op.substr(0, slash);
    std::string arg = slash == std::string::npos ? "" : op.substr(slash + 1);
    auto f = kFamilies.find(family);
    std::string out = f != kFamilies.end() ? f->second : family;
    if (arg.empty()) return out;
    auto a = kArgs.find(arg);
    if (a != kArgs.end()) return out + ", " + a->second;
    if (family == "SpriteInit") return out + ", " + arg + (arg == "1" ? " frame" : " frames");
    return out + ", " + arg + "x" + arg;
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

// The most a toolkit path may cost against raw SDL.
double limit(const std::string& op)
{
    return op.compare(0, 11, "SurfaceDraw") == 0 ? 1.10 : 1.03;
}

std::string fixed(double v, const char* format)
{
    char buf[32];
    snprintf(buf, sizeof buf, format, v);
    return buf;
}

struct Report {
    std::string text;
    void line(const std::string& s) { text += s + "\n"; }
};

}  // namespace

int main(int argc, char** argv)
{
    Run runs[2];
    int side = 0, files[2] = {0, 0};
    for (int a = 2; a < argc; a++) {
        if (strcmp(argv[a], "--") == 0) {
            side++;
            continue;
        }
        if (side > 1 || !load_run(argv[a], runs[side])) side = 2;
        if (side > 1) break;
        files[side]++;
    }
    if (argc < 2 || side != 1 || files[0] == 0 || files[1] == 0) {
        fprintf(stderr, "usage: kor-bench-report OUTDIR CLASSIC.json... -- COMPAT.json...\n");
        return 2;
    }
    const std::string names[2] = {"classic SDL " + runs[0].version, "sdl12-compat " + runs[1].version};
    std::string outdir = argv[1];

    Report r;
    r.line("| operation | " + names[0] + ": KOR | raw | ratio | " + names[1] + ": KOR | raw | ratio |");
    r.line("|---|---:|---:|---:|---:|---:|---:|");
    struct Miss { std::string what; double ratio, limit; };
    std::vector<Miss> misses[2];
    double worst[2] = {0, 0}, worst_surface[2] = {0, 0};
    std::string worst_op[2];
    for (const std::string& name : runs[0].order) {
        if (name.compare(0, 7, "BM_Kor_") != 0) continue;
        std::string op = name.substr(7);
        std::string raw = "BM_Raw_" + op;
        std::string row = "| " + label(op) + " |";
        for (int i = 0; i < 2; i++) {
            double k = at(runs[i], name), w = at(runs[i], raw);
            double ratio = paired_ratio(runs[i], name, raw);
            std::string mark = ratio > limit(op) ? " (over " + fixed(limit(op), "%.2f") + ")" : "";
            row += " " + time_text(k) + " | " + time_text(w) + " | " +
                   (ratio > 0 ? fixed(ratio, "%.3f") + mark : "-") + " |";
            if (ratio > limit(op)) misses[i].push_back({label(op), ratio, limit(op)});
            if (limit(op) > 1.05) {
                if (ratio > worst_surface[i]) worst_surface[i] = ratio;
            } else if (ratio > worst[i]) {
                worst[i] = ratio;
                worst_op[i] = label(op);
            }
        }
        r.line(row);
    }

    r.line("");
    r.line("Times are medians over " + std::to_string(samples(runs[0], runs[0].order.empty() ? "" : runs[0].order[0])) +
           " rounds (in " + std::to_string(files[0]) + " and " + std::to_string(files[1]) +
           " processes); a ratio is the median of the ratios of the pairs run side by side in each round.");
    r.line("");
    r.line("Goals (one run):");
    for (int i = 0; i < 2; i++) {
        r.line("- " + names[i] + ": worst draw/load ratio " + fixed(worst[i], "%.3f") + " (" + worst_op[i] +
               "), goal <= 1.03: " + (worst[i] <= 1.03 ? "met" : "NOT met"));
        r.line("- " + names[i] + ": KOR_Surface::draw ratio up to " + fixed(worst_surface[i], "%.3f") +
               ", goal <= 1.10: " + (worst_surface[i] <= 1.10 ? "met" : "NOT met"));
    }
    for (int i = 0; i < 2; i++) {
        double plain = at(runs[i], "BM_Path_Key/128"), rle = at(runs[i], "BM_Path_Rle/128");
        double sprite = at(runs[i], "BM_Kor_SpriteDraw/128");
        double speedup = paired_ratio(runs[i], "BM_Path_Key/128", "BM_Kor_SpriteDraw/128");
        bool met = i == 0 ? speedup >= 10 : speedup >= 1;
        r.line("- " + names[i] + ": 128x128 keyed frame, plain colour-key blit " + time_text(plain) +
               ", RLE blit " + time_text(rle) + ", KOR_Sprite::draw " + time_text(sprite) + ": " +
               fixed(speedup, speedup < 10 ? "%.2f" : "%.1f") + "x faster, goal " + (i == 0 ? ">= 10x" : "never slower") + ": " +
               (met ? "met" : "NOT met"));
        // What the RLE path gives against the plain colour-key path at each size.
        std::string sizes;
        for (int size : {16, 32, 64, 128, 256}) {
            std::string s = std::to_string(size);
            double gain = paired_ratio(runs[i], "BM_Path_Key/" + s, "BM_Path_Rle/" + s);
            sizes += (sizes.empty() ? "" : ", ") + s + ": " + fixed(gain, gain < 10 ? "%.2fx" : "%.0fx");
        }
        r.line("  - " + names[i] + ": RLE blit against the plain colour-key blit, by frame size: " + sizes);
    }
    for (int i = 0; i < 2; i++) {
        double ten = at(runs[i], "BM_Kor_SpriteInit/10") / 10, thousand = at(runs[i], "BM_Kor_SpriteInit/1000") / 1000;
        double growth = paired_ratio(runs[i], "BM_Kor_SpriteInit/1000", "BM_Kor_SpriteInit/10") / 100;
        double raw_growth = paired_ratio(runs[i], "BM_Raw_SpriteInit/1000", "BM_Raw_SpriteInit/10") / 100;
        r.line("- " + names[i] + ": init per frame " + time_text(ten) + " for 10 frames, " + time_text(thousand) +
               " for 1000 frames (" + fixed(growth, "%.3f") + "x; the raw loop " + fixed(raw_growth, "%.3f") +
               "x), goal within 15 %: " + (growth > 0 && growth <= 1.15 && growth >= 0.85 ? "met" : "NOT met"));
    }
    for (int i = 0; i < 2; i++) {
        for (const Miss& m : misses[i])
            r.line("- " + names[i] + ": over its limit: " + m.what + " " + fixed(m.ratio, "%.3f") + " > " +
                   fixed(m.limit, "%.2f"));
    }

    fputs(r.text.c_str(), stdout);
    std::string table = outdir + "/bench-table.md";
    FILE* t = fopen(table.c_str(), "w");
    if (t == NULL || fputs(r.text.c_str(), t) < 0 || fclose(t) != 0) {
        fprintf(stderr, "kor-bench-report: cannot write %s\n", table.c_str());
        return 1;
    }

    std::string data = outdir + "/sprite-throughput.dat";
    FILE* d = fopen(data.c_str(), "w");
    if (d == NULL) {
        fprintf(stderr, "kor-bench-report: cannot write %s\n", data.c_str());
        return 1;
    }
    fprintf(d, "# size  megapixels/s: classic key rle copy  sdl12-compat key rle copy\n");
    for (int size : {16, 32, 64, 128, 256}) {
        std::string s = std::to_string(size);
        fprintf(d, "%d", size);
        for (const Run& run : runs) {
            for (const char* path : {"BM_Path_Key/", "BM_Path_Rle/", "BM_Path_Copy/"}) {
                double ns = at(run, path + s);
                fprintf(d, " %.1f", ns > 0 ? (double)size * size / ns * 1e3 : 0.0);
            }
        }
        fprintf(d, "\n");
    }
    if (fclose(d) != 0) {
        fprintf(stderr, "kor-bench-report: cannot write %s\n", data.c_str());
        return 1;
    }
    return 0;
}
