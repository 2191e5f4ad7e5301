// kor-sprite: checks, previews and makes sprite directories for the KOR
// toolkit. kor-sprite(1) is its manual.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kor_sprite.h"

using namespace kor_sprite;

namespace {

const char kDefaultFont[] = "/usr/share/fonts/truetype/freefont/FreeSans.ttf";

const char kHelp[] =
    "Usage: kor-sprite check DIR\n"
    "       kor-sprite preview DIR OUT.png [--scale N] [--font FILE] [--depth 16|32]\n"
    "       kor-sprite grid IMAGE W H [PAUSE_MS]\n"
    "       kor-sprite map check MAP\n"
    "       kor-sprite map render MAP OUT.png\n"
    "       kor-sprite --help | --version\n"
    "\n"
    "Checks, previews and makes sprite directories for the KOR toolkit.\n"
    "\n"
    "  check DIR      reads DIR/info and loads every frame as the toolkit does, and\n"
    "                 prints every problem with its info-file line; exit 0 when the\n"
    "                 set loads clean, 1 with warnings only, 2 when it would fail\n"
    "  preview DIR OUT.png\n"
    "                 writes a contact sheet: every frame on a checkerboard, drawn\n"
    "                 as the toolkit draws it, its number and pause under it\n"
    "    --scale N    enlarges the frames N times (1 to 16; default 1)\n"
    "    --font FILE  the TrueType font of the labels (default FreeSans)\n"
    "    --depth 16   draws as on a 16-bit display, as the handheld shows the set\n"
    "  grid IMAGE W H [PAUSE_MS]\n"
    "                 prints an info file for IMAGE cut into W x H cells, left to\n"
    "                 right, top to bottom, leaving out fully transparent cells;\n"
    "                 each frame shows PAUSE_MS milliseconds (default 100)\n"
    "  map check MAP  loads a map made in Tiled (.tmx) as the toolkit does and\n"
    "                 prints every problem with its file and line; exit 0 when it\n"
    "                 loads clean, 1 with warnings only, 2 when it would fail\n"
    "  map render MAP OUT.png\n"
    "                 draws the whole map as the toolkit draws it into a PNG\n"
    "\n"
    "Exit status 2 also for bad arguments and files that cannot be read or written.\n"
    "See kor-sprite(1).\n";

int usage(const char* format, const std::string& what)
{
    std::string text = "kor-sprite: " + std::string(format) + "\nTry 'kor-sprite --help'.\n";
    fprintf(stderr, text.c_str(), what.c_str());
    return kFailed;
}

// A whole number from min to max in plain decimal digits. Read as a long
// long: ten digits overflow a 32-bit long, where strtol would saturate at
// INT_MAX and take "2147483648" for a number in range.
bool number(const std::string& text, long min, long max, int& out)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    long long v = strtoll(text.c_str(), NULL, 10);
    if (v < min || v > max) return false;
    out = (int)v;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.empty()) return usage("no command given%s", "");
    const std::string cmd = args[0];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        fputs(kHelp, stdout);
        return kClean;
    }
    if (cmd == "--version") {
        printf("kor-sprite %s\n", KOR_VERSION);
        return kClean;
    }

    if (cmd == "check") {
        if (args.size() != 2) return usage("check takes one sprite directory%s", "");
        if (args[1].empty()) return usage("the sprite directory is an empty name%s", "");
        return guarded([&] { return check(args[1]); });
    }

    if (cmd == "preview") {
        std::vector<std::string> plain;
        int scale = 1, depth = 32;
        std::string font = kDefaultFont;
        auto take_depth = [&depth](const std::string& v) {
            if (v != "16" && v != "32") return false;
            depth = v == "16" ? 16 : 32;
            return true;
        };
        for (size_t i = 1; i < args.size(); i++) {
            const std::string& a = args[i];
            if (a == "--scale" || a == "--font" || a == "--depth") {
                if (i + 1 == args.size()) return usage("%s needs a value", a);
                const std::string& v = args[++i];
                if (a == "--font") font = v;
                else if (a == "--depth") {
                    if (!take_depth(v)) return usage("--depth takes 16 or 32, not '%s'", v);
                } else if (!number(v, 1, 16, scale)) return usage("--scale takes a whole number from 1 to 16, not '%s'", v);
            } else if (a.rfind("--scale=", 0) == 0) {
                if (!number(a.substr(8), 1, 16, scale))
                    return usage("--scale takes a whole number from 1 to 16, not '%s'", a.substr(8));
            } else if (a.rfind("--font=", 0) == 0) {
                font = a.substr(7);
            } else if (a.rfind("--depth=", 0) == 0) {
                if (!take_depth(a.substr(8))) return usage("--depth takes 16 or 32, not '%s'", a.substr(8));
            } else if (a.size() > 1 && a[0] == '-') {
                return usage("preview has no option '%s'", a);
            } else {
                plain.push_back(a);
            }
        }
        if (plain.size() != 2) return usage("preview takes a sprite directory and an output file%s", "");
        if (plain[0].empty() || plain[1].empty()) return usage("preview got an empty name%s", "");
        return guarded([&] { return preview(plain[0], plain[1], scale, font, depth); });
    }

    if (cmd == "grid") {
        if (args.size() != 4 && args.size() != 5) return usage("grid takes IMAGE W H and an optional PAUSE_MS%s", "");
        int w = 0, h = 0, pause = 100;
        if (args[1].empty()) return usage("the image is an empty name%s", "");
        if (!number(args[2], 1, 65535, w)) return usage("W must be a whole number from 1 to 65535, not '%s'", args[2]);
        if (!number(args[3], 1, 65535, h)) return usage("H must be a whole number from 1 to 65535, not '%s'", args[3]);
        if (args.size() == 5 && !number(args[4], 0, INT_MAX, pause))
            return usage("PAUSE_MS must be a whole number of milliseconds, not '%s'", args[4]);
        return guarded([&] { return grid(args[1], w, h, pause); });
    }

    if (cmd == "map") {
        if (args.size() == 3 && args[1] == "check") {
            if (args[2].empty()) return usage("the map is an empty name%s", "");
            return guarded([&] { return map_check(args[2]); });
        }
        if (args.size() == 4 && args[1] == "render") {
            if (args[2].empty() || args[3].empty()) return usage("map render got an empty name%s", "");
            return guarded([&] { return map_render(args[2], args[3]); });
        }
        return usage("map takes 'check MAP' or 'render MAP OUT.png'%s", "");
    }

    return usage("unknown command '%s'", cmd);
}
