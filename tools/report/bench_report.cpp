// kor-bench-report: reads the results of tools/bench-report's runs and
// prints the tables with the goals, and writes the chart data:
// - kor-bench's JSON on classic SDL 1.2 and on sdl12-compat (several
//   processes each, so that no single process's memory layout decides a
//   figure), on the 800x600x32 display (every path) and on others (the
//   sprite scene): the toolkit against raw SDL with the medians of all their
//   rounds, and the scene against the hand-written loop and the copy limit;
//   One keyed scene frame drawn from its runs against SDL's RLE blit, its
//   plain colour-key blit and a row copy, on every display;
// - the scene's SDL2 and pygame versions (the same JSON form);
// - callgrind's dumps of kor-bench --kor_instructions runs: instructions
//   per iteration of every path, the same in every run.
//
//   kor-bench-report OUTDIR --classic JSON... --compat JSON...
//                    [--sdl2 JSON...] [--pygame JSON...] [--catch JSON...]
//                    [--classic-x11 JSON... (and --compat-x11, --sdl2-x11,
//                     --pygame-x11, --pygame-fb0-x11: runs in an X window)]
//                    [--callgrind-classic DUMP...] [--callgrind-compat DUMP...]
//
// Writes OUTDIR/bench-table.md (what it prints), OUTDIR/sprite-throughput.dat
// (size, then megapixels per second of the colour-key, RLE and memcpy
// paths, classic first, then sdl12-compat) and OUTDIR/scene-WxHxBPP.dat for
// each display (N, then ns per sprite-frame of every version of the scene,
// in the order its header line names them).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_runs.h"
#include "report_frames.h"

using namespace kor_report;

namespace {

using nlohmann::json;


// What a pair measures, from the part of the name after BM_Kor_.
std::string label(const std::string& op)
{
    static const std::map<std::string, std::string> kFamilies = {
        {"ZulDraw", "ZUL_SurfaceDraw, whole 256x256"},
        {"ZulDrawRect", "ZUL_SurfaceDraw, rect 64x64"},
        {"SurfaceDraw", "KOR_Surface::draw 256x256"},
        {"SurfaceTile", "KOR_Surface::tile over 320x240"},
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

// The most a toolkit path may cost against raw SDL.
double limit(const std::string& op)
{
    return op.compare(0, 11, "SurfaceDraw") == 0 ? 1.10 : 1.03;
}

std::string count_text(double v)
{
    char buf[32];
    if (v <= 0) return "-";
    snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// The versions of the scene in the order of the tables and the chart data.
struct Version {
    const char* kind;   // the runs it comes from
    const char* name;   // its benchmark, before /N
    const char* label;  // what the table calls it, after the library
};
const Version kVersions[] = {
    {"classic", "BM_Scene_Kor", "KOR"},
    {"classic", "BM_Scene_KorRects", "KOR, KOR_SpritePresent instead of SDL_Flip"},
    {"classic", "BM_Scene_Raw", "hand-written SDL 1.2 loop (RLE key, per-sprite background blits)"},
    {"classic", "BM_Scene_Copy", "all copies as memcpy, no key (the copy limit)"},
    {"compat", "BM_Scene_Kor", "KOR"},
    {"compat", "BM_Scene_KorRects", "KOR, KOR_SpritePresent instead of SDL_Flip"},
    {"compat", "BM_Scene_Raw", "hand-written SDL 1.2 loop"},
    {"compat", "BM_Scene_Copy", "the copy limit"},
    {"sdl2", "BM_Scene_Sdl2", "SDL2 surfaces"},
    {"sdl2", "BM_Scene_Sdl2Unconverted", "SDL2 surfaces, 16-bit frame buffer not converted for the window"},
    {"pygame", "BM_Scene_Pygame", "pygame (Group.clear, Group.draw, flip)"},
    {"classic", "BM_Scene_AlphaKor", "KOR, alpha scene (soft-edged RGBA figures with a shadow)"},
    {"classic", "BM_Scene_AlphaRaw", "hand-written SDL 1.2 loop, alpha scene (SDL_SRCALPHA | SDL_RLEACCEL)"},
    {"compat", "BM_Scene_AlphaKor", "KOR, alpha scene"},
    {"compat", "BM_Scene_AlphaRaw", "hand-written SDL 1.2 loop, alpha scene"},
    {"sdl2", "BM_Scene_Sdl2Alpha", "SDL2 surfaces, alpha scene (SDL_BLENDMODE_BLEND)"},
    {"pygame", "BM_Scene_PygameAlpha", "pygame, alpha scene (convert_alpha)"},
};
const int kCounts[] = {50, 200, 1000};

// One keyed scene frame, the ways bench_scene.cpp draws it, by benchmark.
const char* const kKeyFrame = "/32";
const char* const kKeyFrameKor = "BM_Scene_KeyFrameKor";
const char* const kKeyFrameRuns = "BM_Scene_KeyFrameRuns";
const char* const kKeyFrameRle = "BM_Scene_KeyFrameSdl";
const char* const kKeyFramePlain = "BM_Scene_KeyFrameSdlPlain";
const char* const kKeyFrameCopy = "BM_Scene_KeyFrameCopy";

std::string key_frame(const char* name)
{
    return std::string(name) + kKeyFrame;
}

}  // namespace

int main(int argc, char** argv)
{
    std::map<std::string, Runs> all;  // by kind
    Counts counts[2];                 // classic, sdl12-compat
    std::string kind;
    bool ok = argc >= 2;
    for (int a = 2; ok && a < argc; a++) {
        std::string arg = argv[a];
        if (arg.compare(0, 2, "--") == 0 && arg.size() > 2) {
            kind = arg.substr(2);  // --classic, --compat, --sdl2, --pygame, --catch, --KIND-x11 ...
        } else if (kind == "callgrind-classic" || kind == "callgrind-compat") {
            ok = load_dump(argv[a], counts[kind == "callgrind-compat" ? 1 : 0]);
        } else if (!kind.empty()) {
            ok = load_run(argv[a], all[kind], kor_report::timed_on_the_clock(kind));
        } else {
            ok = false;
        }
    }
    // Timings need both implementations' results on the main display;
    // instruction counts alone give their table alone.
    bool timed = all["classic"].count(kMainDisplay) != 0 && all["compat"].count(kMainDisplay) != 0;
    bool counted = !counts[0].empty() || !counts[1].empty();
    if (!ok || (!timed && !counted)) {
        fprintf(stderr, "usage: kor-bench-report OUTDIR --classic JSON... --compat JSON... [--sdl2 JSON...] "
                        "[--pygame JSON...] [--callgrind-classic DUMP...] [--callgrind-compat DUMP...]\n"
                        "  (timings need classic and compat results of the 800x600x32 display)\n");
        return 2;
    }
    Run runs[2] = {all["classic"][kMainDisplay], all["compat"][kMainDisplay]};
    const std::string names[2] = {timed ? "classic SDL " + runs[0].version : "classic SDL 1.2",
                                  timed ? "sdl12-compat " + runs[1].version : "sdl12-compat"};
    const int files[2] = {runs[0].files, runs[1].files};
    std::string outdir = argv[1];

    Report r;
    std::vector<std::string> displays;
    if (timed) {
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


        // The sprite scene, one table a display.
        for (const auto& d : all["classic"]) displays.push_back(d.first);
        std::sort(displays.begin(), displays.end(), [](const std::string& a, const std::string& b) {
            return a == kMainDisplay ? b != kMainDisplay : (b == kMainDisplay ? false : a > b);
        });
        auto scene_ns = [&](const Version& v, const std::string& display, int n) {
            auto k = all.find(v.kind);
            if (k == all.end()) return 0.0;
            auto d = k->second.find(display);
            return d == k->second.end() ? 0.0 : at(d->second, std::string(v.name) + "/" + std::to_string(n)) / n;
        };
        auto library = [&](const Version& v, const std::string& display) {
            std::string kind = v.kind;
            if (kind == "classic") return names[0];
            if (kind == "compat") return names[1];
            auto k = all.find(kind);
            if (k == all.end() || k->second.count(display) == 0) return kind;
            const Run& run = k->second.at(display);
            return run.library.empty() ? kind + " " + run.version : run.library;
        };
        // A ratio of two versions of one run (they ran in one process, taking
        // turns), pair by pair.
        auto scene_ratio = [&](const char* kind, const std::string& display, const std::string& a, const std::string& b) {
            const Run& run = all[kind][display];
            return paired_ratio(run, a, b);
        };
        for (const std::string& display : displays) {
            bool any = false;
            for (int n : kCounts) any = any || scene_ns(kVersions[0], display, n) > 0;
            if (!any) continue;
            r.line("");
            r.line("Sprite scene on " + display + ": N animated 32x32 colour-keyed sprites; each frame restores every "
                   "background (reverse order), moves, saves the background, draws, presents. ns per sprite-frame "
                   "(in brackets: the copy limit's time over this one, of the same SDL 1.2 implementation; classic "
                   "SDL's for SDL2 and pygame):");
            r.line("");
            r.line("| version | N=50 | N=200 | N=1000 | frames/s at N=200 |");
            r.line("|---|---:|---:|---:|---:|");
            FILE* d = fopen((outdir + "/scene-" + display + ".dat").c_str(), "w");
            if (d == NULL) {
                fprintf(stderr, "kor-bench-report: cannot write %s/scene-%s.dat\n", outdir.c_str(), display.c_str());
                return 1;
            }
            fprintf(d, "# N, then ns per sprite-frame of:");
            for (const Version& v : kVersions) fprintf(d, " | %s: %s", library(v, display).c_str(), v.label);
            fprintf(d, "\n");
            for (const Version& v : kVersions) {
                if (scene_ns(v, display, 200) <= 0) continue;
                std::string copy_kind = std::string(v.kind) == "compat" ? "compat" : "classic";
                std::string row = "| " + library(v, display) + ": " + v.label + " |";
                for (int n : kCounts) {
                    double ns = scene_ns(v, display, n);
                    double limit = all[copy_kind][display].ns.empty()
                                       ? 0
                                       : at(all[copy_kind][display], "BM_Scene_Copy/" + std::to_string(n)) / n;
                    row += " " + (ns > 0 ? fixed(ns, "%.0f") : std::string("-")) +
                           (ns > 0 && limit > 0 ? " (" + fixed(limit / ns, "%.2f") + ")" : "") + " |";
                }
                double frame = scene_ns(v, display, 200) * 200;
                row += " " + fixed(1e9 / frame, "%.0f") + " |";
                r.line(row);
            }
            for (int n : kCounts) {
                fprintf(d, "%d", n);
                for (const Version& v : kVersions) {
                    double ns = scene_ns(v, display, n);
                    fprintf(d, ns > 0 ? " %.1f" : " NaN", ns);
                }
                fprintf(d, "\n");
            }
            if (fclose(d) != 0) {
                fprintf(stderr, "kor-bench-report: cannot write %s/scene-%s.dat\n", outdir.c_str(), display.c_str());
                return 1;
            }

            // The goals, at N = 200 on classic SDL; on sdl12-compat at every N.
            r.line("");
            r.line("Goals on " + display + " (one run):");
            double to_copy = scene_ratio("classic", display, "BM_Scene_Copy/200", "BM_Scene_Kor/200");
            double to_raw = scene_ratio("classic", display, "BM_Scene_Kor/200", "BM_Scene_Raw/200");
            r.line("- " + names[0] + ", N=200: KOR runs at " + fixed(to_copy, "%.2f") +
                   " of the copy limit's speed, goal >= 0.8: " + (to_copy >= 0.8 ? "met" : "NOT met"));
            r.line("- " + names[0] + ", N=200: KOR takes " + fixed(to_raw, "%.2f") +
                   "x the hand-written SDL 1.2 loop's time, goal <= 0.3: " + (to_raw > 0 && to_raw <= 0.3 ? "met" : "NOT met"));
            for (const char* peer : {"BM_Scene_Sdl2", "BM_Scene_Sdl2Unconverted", "BM_Scene_Pygame"}) {
                const Version* v = NULL;
                for (const Version& w : kVersions) {
                    if (std::string(w.name) == peer) v = &w;
                }
                double theirs = scene_ns(*v, display, 200), ours = scene_ns(kVersions[0], display, 200);
                if (theirs <= 0 || ours <= 0) continue;
                double fps = theirs / ours;
                r.line("- " + names[0] + ", N=200: KOR shows " + fixed(fps, "%.2f") + "x the frames per second of " +
                       library(*v, display) + ": " + v->label + ", goal >= 2: " + (fps >= 2 ? "met" : "NOT met"));
            }
            // The alpha scene and one alpha frame (docs/performance.md).
            const Version* alpha_kor = NULL;
            for (const Version& w : kVersions) {
                if (std::string(w.name) == "BM_Scene_AlphaKor" && std::string(w.kind) == "classic") alpha_kor = &w;
            }
            double alpha_ours = scene_ns(*alpha_kor, display, 200);
            if (alpha_ours > 0) {
                double alpha_copy = scene_ratio("classic", display, "BM_Scene_Copy/200", "BM_Scene_AlphaKor/200");
                r.line("- " + names[0] + ", N=200: the alpha scene runs at " + fixed(alpha_copy, "%.2f") +
                       " of the copy limit's speed, goal >= 0.6: " + (alpha_copy >= 0.6 ? "met" : "NOT met"));
                for (const char* peer : {"BM_Scene_Sdl2Alpha", "BM_Scene_PygameAlpha"}) {
                    const Version* v = NULL;
                    for (const Version& w : kVersions) {
                        if (std::string(w.name) == peer) v = &w;
                    }
                    double theirs = scene_ns(*v, display, 200);
                    if (theirs <= 0) continue;
                    double fps = theirs / alpha_ours;
                    r.line("- " + names[0] + ", N=200: the alpha scene shows " + fixed(fps, "%.2f") +
                           "x the frames per second of " + library(*v, display) + ": " + v->label + ", goal >= 2: " +
                           (fps >= 2 ? "met" : "NOT met"));
                }
            }
            for (int i = 0; i < 2; i++) {
                for (const char* size : {"32", "64"}) {
                    double ratio = scene_ratio(i ? "compat" : "classic", display,
                                               std::string("BM_Scene_AlphaFrameKor/") + size,
                                               std::string("BM_Scene_AlphaFrameSdl/") + size);
                    if (ratio <= 0) continue;
                    r.line("- " + names[i] + ": one " + size + "x" + size + " alpha frame takes " + fixed(ratio, "%.2f") +
                           "x the time of SDL's alpha blit (RLE), goal <= 0.5: " + (ratio <= 0.5 ? "met" : "NOT met"));
                }
            }
            double worst = 0;
            int worst_n = 0;
            for (int n : kCounts) {
                std::string s = std::to_string(n);
                double ratio = scene_ratio("compat", display, "BM_Scene_Kor/" + s, "BM_Scene_Raw/" + s);
                if (ratio > worst) {
                    worst = ratio;
                    worst_n = n;
                }
            }
            if (worst > 0) {
                r.line("- " + names[1] + ": KOR takes at most " + fixed(worst, "%.2f") + "x the hand-written loop's time (N=" +
                       std::to_string(worst_n) + "), goal never slower: " + (worst <= 1.0 ? "met" : "NOT met"));
            }
            std::string present;
            for (int i = 0; i < 2; i++) {
                present += (i ? "; " : "") + names[i] + ":";
                for (int n : kCounts) {
                    std::string s = std::to_string(n);
                    double ratio = scene_ratio(i ? "compat" : "classic", display, "BM_Scene_KorRects/" + s,
                                               "BM_Scene_Kor/" + s);
                    present += " " + s + ": " + fixed(ratio, "%.2f") + "x";
                }
            }
            r.line("- KOR_SpritePresent (SDL_UpdateRects of what the sprites changed) against SDL_Flip, the scene's "
                   "time, by N: " + present);
        }

        // One keyed frame: the toolkit's runs against SDL's RLE blit, at
        // every depth and on both implementations.
        bool any_key_frame = false;
        for (const std::string& display : displays) {
            for (const char* kind : {"classic", "compat"}) {
                any_key_frame = any_key_frame || at(all[kind][display], key_frame(kKeyFrameRuns)) > 0 ||
                                at(all[kind][display], key_frame(kKeyFrameRle)) > 0;
            }
        }
        if (any_key_frame) {
            r.line("");
            r.line("One keyed 32x32 scene frame drawn onto the display, ns per draw; the ratios are paired round by "
                   "round in one process (runs: the frame's runs, KOR_DrawRuns, made at every depth; KOR_Sprite::draw: "
                   "whichever of the runs and SDL's RLE blit the toolkit chose):");
            r.line("");
            r.line("| display, SDL | KOR_Sprite::draw | runs | SDL RLE blit | SDL colour key | row copy (copy limit) | "
                   "runs / RLE | runs / copy limit | faster | the sprite draws with |");
            r.line("|---|---:|---:|---:|---:|---:|---:|---:|---|---|");
            std::vector<std::string> notes;
            for (const std::string& display : displays) {
                for (int i = 0; i < 2; i++) {
                    const Run& run = all[i ? "compat" : "classic"][display];
                    double runs_ns = at(run, key_frame(kKeyFrameRuns)), rle_ns = at(run, key_frame(kKeyFrameRle));
                    if (runs_ns <= 0 && rle_ns <= 0) continue;
                    double to_rle = paired_ratio(run, key_frame(kKeyFrameRuns), key_frame(kKeyFrameRle));
                    double to_copy = paired_ratio(run, key_frame(kKeyFrameRuns), key_frame(kKeyFrameCopy));
                    // Within 5 % neither is faster on a noisy machine.
                    bool close = to_rle > 0.95 && to_rle < 1.05;
                    std::string faster = to_rle <= 0 ? "-" : close ? "neither (within 5 %)" : to_rle < 1 ? "runs" : "SDL's RLE";
                    std::string drawn = run.from_runs < 0 ? "-" : run.from_runs ? "runs" : "SDL's RLE";
                    r.line("| " + display + ", " + names[i] + " | " + time_text(at(run, key_frame(kKeyFrameKor))) +
                           " | " + time_text(runs_ns) + " | " + time_text(rle_ns) + " | " +
                           time_text(at(run, key_frame(kKeyFramePlain))) + " | " +
                           time_text(at(run, key_frame(kKeyFrameCopy))) + " | " +
                           (to_rle > 0 ? fixed(to_rle, "%.2f") : "-") + " | " +
                           (to_copy > 0 ? fixed(to_copy, "%.2f") : "-") + " | " + faster + " | " + drawn + " |");
                    if (to_rle > 0 && !close && run.from_runs >= 0 && faster != drawn) {
                        notes.push_back("- " + names[i] + " on " + display + ": the sprite draws with " + drawn +
                                        ", but " + (to_rle < 1 ? "the runs are" : "SDL's RLE blit is") +
                                        " faster (runs / RLE " + fixed(to_rle, "%.2f") + ")");
                    }
                }
            }
            for (const std::string& n : notes) r.line(n);
        }

        kor_report::frame_tables(r, all);
    }  // timed

    // Instructions, from callgrind: the same in every run.
    if (counted) {
        if (!timed) {
            for (const std::string& key : counts_order) {
                std::string display = key.substr(key.rfind(' ') + 1);
                if (std::find(displays.begin(), displays.end(), display) == displays.end()) displays.push_back(display);
            }
        }
        r.line("");
        r.line("Instructions per iteration (callgrind, kor-bench --kor_instructions: a run of 2n iterations less "
               "one of n):");
        r.line("");
        r.line("| path | " + names[0] + ": KOR | raw | ratio | " + names[1] + ": KOR | raw | ratio |");
        r.line("|---|---:|---:|---:|---:|---:|---:|");
        std::vector<std::string> paths;
        for (const std::string& key : counts_order) {
            std::string name = key.substr(0, key.rfind(' '));
            if (key.substr(key.rfind(' ') + 1) == kMainDisplay && name.compare(0, 7, "BM_Kor_") == 0 &&
                std::find(paths.begin(), paths.end(), name) == paths.end()) {
                paths.push_back(name);
            }
        }
        for (const std::string& name : paths) {
            std::string op = name.substr(7);
            std::string row = "| " + label(op) + " |";
            for (int i = 0; i < 2; i++) {
                double k = per_iteration(counts[i], name, kMainDisplay);
                double w = per_iteration(counts[i], "BM_Raw_" + op, kMainDisplay);
                row += " " + count_text(k) + " | " + count_text(w) + " | " +
                       (k > 0 && w > 0 ? fixed(k / w, "%.4f") : std::string("-")) + " |";
            }
            r.line(row);
        }
        for (const std::string& display : displays) {
            for (int n : kCounts) {
                std::string s = std::to_string(n);
                const char* against[][2] = {{"BM_Scene_Raw/", "hand-written loop"},
                                            {"BM_Scene_Copy/", "copy limit"},
                                            {"BM_Scene_KorRects/", "KOR with KOR_SpritePresent"}};
                for (const auto& a : against) {
                    std::string row = "| scene " + display + ", N=" + s + ": KOR / " + a[1] + " |";
                    bool any = false;
                    for (int i = 0; i < 2; i++) {
                        double k = per_iteration(counts[i], "BM_Scene_Kor/" + s, display);
                        double w = per_iteration(counts[i], a[0] + s, display);
                        any = any || (k > 0 && w > 0);
                        row += " " + count_text(k) + " | " + count_text(w) + " | " +
                               (k > 0 && w > 0 ? fixed(k / w, "%.4f") : std::string("-")) + " |";
                    }
                    if (any) r.line(row);
                }
            }
        }
        for (const std::string& display : displays) {
            const char* against[][2] = {{kKeyFrameRle, "SDL's RLE blit"}, {kKeyFrameCopy, "copy limit"}};
            for (const auto& a : against) {
                std::string row = "| keyed 32x32 frame " + display + ": runs / " + a[1] + " |";
                bool any = false;
                for (int i = 0; i < 2; i++) {
                    double k = per_iteration(counts[i], key_frame(kKeyFrameRuns), display);
                    double w = per_iteration(counts[i], key_frame(a[0]), display);
                    any = any || (k > 0 && w > 0);
                    row += " " + count_text(k) + " | " + count_text(w) + " | " +
                           (k > 0 && w > 0 ? fixed(k / w, "%.4f") : std::string("-")) + " |";
                }
                if (any) r.line(row);
            }
        }
    }

    fputs(r.text.c_str(), stdout);
    std::string table = outdir + "/bench-table.md";
    FILE* t = fopen(table.c_str(), "w");
    if (t == NULL || fputs(r.text.c_str(), t) < 0 || fclose(t) != 0) {
        fprintf(stderr, "kor-bench-report: cannot write %s\n", table.c_str());
        return 1;
    }

    if (!timed) return 0;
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
