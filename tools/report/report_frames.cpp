#include "report_frames.h"

#include <vector>

namespace kor_report {

namespace {

// A ratio with two decimals, or four when it is below 0.1.
std::string ratio_text(double v)
{
    return fixed(v, v < 0.1 ? "%.4f" : "%.2f");
}

// One row: a version of a scene, from the runs of a kind.
struct Row {
    const char* kind;   // the runs it comes from, before -x11
    const char* name;   // its benchmark
    const char* label;
};

// The bare frame loop (bench_loop.cpp and its peers), argument 0.
const Row kLoop[] = {
    {"classic", "BM_Scene_Loop/0", "KOR_Loop, classic SDL 1.2"},
    {"classic", "BM_Scene_RawLoop/0", "hand-written SDL 1.2 loop, classic SDL 1.2"},
    {"compat", "BM_Scene_Loop/0", "KOR_Loop, sdl12-compat (whole presents at most 60 a second)"},
    {"compat", "BM_Scene_LoopEvery/0", "KOR_Loop, sdl12-compat, KOR_PRESENT_HZ=0 (every frame presented)"},
    {"compat", "BM_Scene_RawLoop/0", "hand-written SDL 1.2 loop, sdl12-compat"},
    {"sdl2", "BM_Scene_Sdl2Loop/0", "SDL2 window surface"},
    {"pygame", "BM_Scene_PygameLoop/0", "pygame"},
    {"pygame-fb0", "BM_Scene_PygameLoop/0", "pygame, SDL_FRAMEBUFFER_ACCELERATION=0"},
};

// The scrolling map (bench_map.cpp and scene_pygame.py), 3 layers.
const Row kMap[] = {
    {"classic", "BM_Scene_MapKor/3", "KOR_Map::draw + SDL_Flip, classic SDL 1.2"},
    {"classic", "BM_Scene_MapLive/3", "KOR_Map::draw with cache_budget 0 (every layer live), classic SDL 1.2"},
    {"classic", "BM_Scene_MapRaw/3", "hand-written SDL 1.2 tile loop, classic SDL 1.2"},
    {"classic", "BM_Scene_MapCopy/3", "copy limit, classic SDL 1.2"},
    {"classic", "BM_Scene_MapChunks/3", "a hand-written cache of 256x256 chunks over the live draw, classic"},
    {"compat", "BM_Scene_MapKor/3", "KOR_Map::draw + SDL_Flip, sdl12-compat"},
    {"compat", "BM_Scene_MapLive/3", "KOR_Map::draw with cache_budget 0, sdl12-compat"},
    {"compat", "BM_Scene_MapRaw/3", "hand-written SDL 1.2 tile loop, sdl12-compat"},
    {"compat", "BM_Scene_MapCopy/3", "copy limit, sdl12-compat"},
    {"compat", "BM_Scene_MapChunks/3", "a hand-written cache of 256x256 chunks over the live draw, sdl12-compat"},
    {"pygame", "BM_Scene_PygameMap/3", "pygame tile loop (Surface.blits a layer)"},
    {"pygame-fb0", "BM_Scene_PygameMap/3", "pygame tile loop, SDL_FRAMEBUFFER_ACCELERATION=0"},
};

const Run* find(std::map<std::string, Runs>& all, const std::string& kind, const std::string& display)
{
    auto k = all.find(kind);
    if (k == all.end()) return nullptr;
    auto d = k->second.find(display);
    return d == k->second.end() ? nullptr : &d->second;
}

// The displays any of the kinds ran on.
std::vector<std::string> displays_of(std::map<std::string, Runs>& all, const std::vector<std::string>& kinds)
{
    std::vector<std::string> out;
    for (const std::string& kind : kinds) {
        auto k = all.find(kind);
        if (k == all.end()) continue;
        for (const auto& d : k->second) {
            bool seen = false;
            for (const std::string& o : out) seen = seen || o == d.first;
            if (!seen) out.push_back(d.first);
        }
    }
    return out;
}

// A table of one scene: frames a second of every row, by display, for the
// dummy driver (suffix "") or an X window ("-x11"); then the goal of
// sdl12-compat's KOR against pygame (goal_displays: where it applies).
// kor is the row of the goal (every frame presented, as pygame presents
// every frame); held, when not null, a row given beside it.
void scene_table(Report& r, std::map<std::string, Runs>& all, const Row* rows, size_t count, const char* what,
                 const char* suffix, const char* kor, const char* held, const std::vector<std::string>& goal_displays)
{
    std::vector<std::string> kinds;
    for (size_t i = 0; i < count; i++) kinds.push_back(std::string(rows[i].kind) + suffix);
    std::vector<std::string> displays;
    for (const std::string& d : displays_of(all, kinds)) {
        bool any = false;
        for (size_t i = 0; i < count && !any; i++) {
            const Run* run = find(all, std::string(rows[i].kind) + suffix, d);
            any = run != nullptr && at(*run, rows[i].name) > 0;
        }
        if (any) displays.push_back(d);
    }
    if (displays.empty()) return;
    const bool x11 = std::string(suffix) == "-x11";
    r.line("");
    r.line(std::string(what) + (x11 ? ", in an X window (Xvfb, 24-bit screen), time on the clock" :
                                      ", dummy video driver, CPU time") + ": frames a second (medians):");
    r.line("");
    std::string head = "| version |", rule = "|---|";
    for (const std::string& d : displays) {
        head += " " + d + " |";
        rule += "---:|";
    }
    r.line(head);
    r.line(rule);
    for (size_t i = 0; i < count; i++) {
        std::string row = "| " + std::string(rows[i].label) + " |";
        bool shown = false;
        for (const std::string& d : displays) {
            const Run* run = find(all, std::string(rows[i].kind) + suffix, d);
            double ns = run != nullptr ? at(*run, rows[i].name) : 0;
            shown = shown || ns > 0;
            row += " " + (ns > 0 ? fixed(1e9 / ns, "%.0f") : std::string("-")) + " |";
        }
        if (shown) r.line(row);
    }
    for (const std::string& d : displays) {
        const Run* ours = find(all, std::string("compat") + suffix, d);
        const Run* theirs = find(all, std::string("pygame") + suffix, d);
        if (ours == nullptr || theirs == nullptr) continue;
        double k = at(*ours, kor), h = held != nullptr ? at(*ours, held) : 0, p = 0;
        for (size_t i = 0; i < count; i++) {
            if (std::string(rows[i].kind) == "pygame") p = at(*theirs, rows[i].name);
        }
        if (k <= 0 || p <= 0) continue;
        bool goal = false;
        for (const std::string& g : goal_displays) goal = goal || g == d;
        r.line("- " + d + ": KOR on sdl12-compat shows " + ratio_text(p / k) + "x pygame's frames a second" +
               (held != nullptr ? " presenting every frame (" + ratio_text(h > 0 ? p / h : 0) +
                                      "x with whole presents at most 60 a second)"
                                : std::string("")) +
               (goal ? std::string(", goal >= 1.5: ") + (p / k >= 1.5 ? "met" : "NOT met") : std::string("")));
    }
}

// The catch game: whole processes, one sample a round for each version and
// display (tools/bench-report), paired by round.
void catch_table(Report& r, std::map<std::string, Runs>& all)
{
    auto k = all.find("catch");
    if (k == all.end() || k->second.empty()) return;
    const Run& run = k->second.begin()->second;
    const char* const versions[][2] = {
        {"BM_Catch_KorClassic", "KOR, classic SDL 1.2"},
        {"BM_Catch_KorCompat", "KOR, sdl12-compat (whole presents at most 60 a second)"},
        {"BM_Catch_KorCompatEvery", "KOR, sdl12-compat, KOR_PRESENT_HZ=0 (every frame presented)"},
        {"BM_Catch_Pygame", "pygame (bench/catch_pygame.py)"},
    };
    const char* const shown[] = {"800x600x32", "320x240x16"};
    r.line("");
    r.line("The catch game unpaced (--autoplay --fps 0), dummy drivers: frames a second, each the difference of two "
           "runs of different lengths, medians over " + std::to_string(samples(run, "BM_Catch_Pygame/800x600x32")) +
           " rounds taking turns:");
    r.line("");
    r.line("| version | 800x600x32 (examples/catch) | 320x240x16 (examples/catch, CATCH_HANDHELD) |");
    r.line("|---|---:|---:|");
    for (const auto& v : versions) {
        std::string row = "| " + std::string(v[1]) + " |";
        for (const char* d : shown) {
            double ns = at(run, std::string(v[0]) + "/" + d);
            row += " " + (ns > 0 ? fixed(1e9 / ns, "%.0f") : std::string("-")) + " |";
        }
        r.line(row);
    }
    for (const char* d : shown) {
        double ratio = paired_ratio(run, std::string("BM_Catch_Pygame/") + d, std::string("BM_Catch_KorCompat/") + d);
        double every = paired_ratio(run, std::string("BM_Catch_Pygame/") + d,
                                    std::string("BM_Catch_KorCompatEvery/") + d);
        if (ratio <= 0) continue;
        r.line(std::string("- ") + d + ": KOR on sdl12-compat shows " + fixed(ratio, "%.2f") +
               "x pygame's frames a second (every frame presented: " + fixed(every, "%.2f") +
               "x), goal >= 1.5: " + (ratio >= 1.5 ? "met" : "NOT met"));
    }
}

}  // namespace

bool timed_on_the_clock(const std::string& kind)
{
    return kind == "catch" || (kind.size() > 4 && kind.compare(kind.size() - 4, 4, "-x11") == 0);
}

void frame_tables(Report& r, std::map<std::string, Runs>& all)
{
    const std::vector<std::string> window_goals = {"320x240x16", "640x480x32"};
    const size_t loops = sizeof kLoop / sizeof kLoop[0], maps = sizeof kMap / sizeof kMap[0];
    scene_table(r, all, kLoop, loops, "The bare frame loop (nothing drawn, the frame presented)", "",
                "BM_Scene_LoopEvery/0", "BM_Scene_Loop/0", {});
    scene_table(r, all, kLoop, loops, "The bare frame loop", "-x11", "BM_Scene_LoopEvery/0", "BM_Scene_Loop/0",
                window_goals);
    scene_table(r, all, kMap, maps, "The map scene scrolled a pixel a frame (3 layers of 16x16 tiles, SDL_Flip "
                "every frame)", "", "BM_Scene_MapKor/3", nullptr, {});
    scene_table(r, all, kMap, maps, "The map scene", "-x11", "BM_Scene_MapKor/3", nullptr, window_goals);
    catch_table(r, all);
}

}  // namespace kor_report
