// The rooms of base/ and their order, read from the source tree: every
// include of a file of base/ reaches only its own room or one before it
// (engine, video, audio, map, game), no two modules include each other in a
// circle, no file of base/ is past 800 lines, every test program of
// tests/<room>/ is named after a module of that room, and the installed
// tool (kor-sprite) includes only the toolkit's installed headers. A header of
// base/internal/ belongs to the room its name begins with; a header kept at
// an old path for games (one include and nothing else) is left out. The
// checks are first shown to find what they look for in a small made-up tree.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_test.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kRooms = {"engine", "video", "audio", "map", "game"};
const size_t kMostLines = 800;

// A tree of files: path below base/ (or tests/) -> text.
using Tree = std::map<std::string, std::string>;

Tree read_tree(const std::string& top)
{
    Tree t;
    const fs::path root = fs::path(KOR_SOURCE_DIR) / top;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        t[fs::relative(e.path(), root).generic_string()] = text.str();
    }
    return t;
}

// The room and module of a file of base/: "map/map_tmx.cpp" is the module
// map_tmx of room map, "internal/map_read.h" map_read of room map. An empty
// room for a file in no room (kor.h).
void place(const std::string& path, std::string& room, std::string& module)
{
    const size_t slash = path.find('/');
    module = fs::path(path).stem().string();
    room = slash == std::string::npos ? "" : path.substr(0, slash);
    if (room == "internal") room = module.substr(0, module.find('_'));
}

int rank(const std::string& room)
{
    auto it = std::find(kRooms.begin(), kRooms.end(), room);
    return it == kRooms.end() ? -1 : (int)(it - kRooms.begin());
}

// The files of base/ that a file includes, as paths below base/ (an include
// is looked up beside the file first, then below base/).
std::vector<std::string> includes(const Tree& t, const std::string& path)
{
    static const std::regex inc("^\\s*#\\s*include\\s+\"([^\"]+)\"");
    std::vector<std::string> out;
    std::istringstream in(t.at(path));
    std::string line;
    const std::string dir = fs::path(path).parent_path().generic_string();
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, inc)) continue;
        const std::string beside = dir.empty() ? m[1].str() : dir + "/" + m[1].str();
        if (t.count(beside) != 0) out.push_back(beside);
        else if (t.count(m[1].str()) != 0) out.push_back(m[1].str());
    }
    return out;
}

// A header kept at an old path: one include and no other code.
bool forwards(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    int includes = 0, code = 0;
    while (std::getline(in, line)) {
        const size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, 2, "//") == 0) continue;
        if (line.compare(at, 8, "#include") == 0) includes++;
        else if (line.compare(at, 1, "#") != 0) code++;
    }
    return includes == 1 && code == 0;
}

// Every include that reaches a room after the including file's.
std::vector<std::string> back_up(const Tree& t)
{
    std::vector<std::string> found;
    for (const auto& f : t) {
        std::string room, module;
        place(f.first, room, module);
        if (rank(room) < 0 || forwards(f.second)) continue;
        for (const std::string& to : includes(t, f.first)) {
            std::string to_room, to_module;
            place(to, to_room, to_module);
            if (rank(to_room) > rank(room)) found.push_back(f.first + " includes " + to);
        }
    }
    return found;
}

// Every circle of modules that include each other, as "a -> b -> a".
std::vector<std::string> circles(const Tree& t)
{
    std::map<std::string, std::set<std::string>> uses;
    for (const auto& f : t) {
        std::string room, module;
        place(f.first, room, module);
        if (rank(room) < 0 || forwards(f.second)) continue;
        for (const std::string& to : includes(t, f.first)) {
            std::string to_room, to_module;
            place(to, to_room, to_module);
            if (to_module != module) uses[module].insert(to_module);
        }
    }
    std::vector<std::string> found;
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> walk = [&](const std::string& m) {
        state[m] = 1;
        path.push_back(m);
        for (const std::string& n : uses[m]) {
            if (state[n] == 1) {
                std::string c;
                for (auto it = std::find(path.begin(), path.end(), n); it != path.end(); ++it) c += *it + " -> ";
                found.push_back(c + n);
            } else if (state[n] == 0) {
                walk(n);
            }
        }
        path.pop_back();
        state[m] = 2;
    };
    for (const auto& u : uses)
        if (state[u.first] == 0) walk(u.first);
    return found;
}

std::vector<std::string> too_long(const Tree& t)
{
    std::vector<std::string> found;
    for (const auto& f : t) {
        const size_t lines = (size_t)std::count(f.second.begin(), f.second.end(), '\n');
        if (lines > kMostLines) found.push_back(f.first + ": " + std::to_string(lines) + " lines");
    }
    return found;
}

TEST(Rooms, TheChecksFindWhatTheyLookForInAMadeUpTree)
{
    const Tree t = {
        {"engine/engine_base.cpp", "#include \"engine_base.h\"\n#include \"video/video_basic.h\"\n"},
        {"engine/engine_base.h", "struct KOR_Engine;\n"},
        {"engine/engine_loop.h", "// kept for games\n#include \"game/game_loop.h\"\n"},
        {"video/video_basic.h", "#include \"internal/video_blit.h\"\nclass KOR_Surface;\n"},
        {"video/video_basic.cpp", "#include \"video_basic.h\"\n#include \"internal/map_read.h\"\n"},
        {"internal/video_blit.h", "#include \"video/video_basic.h\"\nstruct KOR_Block;\n"},
        {"internal/map_read.h", "struct KOR_MapReader;\n"},
        {"game/game_loop.h", "#include \"engine/engine_base.h\"\n" + std::string(kMostLines + 1, '\n')},
    };
    EXPECT_EQ(back_up(t), (std::vector<std::string>{"engine/engine_base.cpp includes video/video_basic.h",
                                                    "video/video_basic.cpp includes internal/map_read.h"}));
    EXPECT_EQ(circles(t), (std::vector<std::string>{"video_basic -> video_blit -> video_basic"}));
    EXPECT_EQ(too_long(t), (std::vector<std::string>{"game/game_loop.h: 802 lines"}));
}

TEST(Rooms, NoIncludeRunsBackUp)
{
    EXPECT_EQ(back_up(read_tree("base")), std::vector<std::string>());
}

TEST(Rooms, NoTwoModulesIncludeEachOtherInACircle)
{
    EXPECT_EQ(circles(read_tree("base")), std::vector<std::string>());
}

TEST(Rooms, NoFileOfBaseIsPastEightHundredLines)
{
    EXPECT_EQ(too_long(read_tree("base")), std::vector<std::string>());
}

TEST(Rooms, EveryTestProgramOfARoomIsNamedAfterOneOfItsModules)
{
    const Tree base = read_tree("base");
    std::set<std::string> modules;
    for (const auto& f : base) {
        std::string room, module;
        place(f.first, room, module);
        if (rank(room) >= 0) modules.insert(room + "/" + module);
    }
    std::vector<std::string> strays;
    for (const std::string& room : kRooms) {
        const fs::path dir = fs::path(KOR_SOURCE_DIR) / "tests" / room;
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (!e.is_regular_file() || name.rfind("test_", 0) != 0) continue;
            const std::string module = e.path().stem().string().substr(5);
            if (modules.count(room + "/" + module) == 0) strays.push_back("tests/" + room + "/" + name);
        }
    }
    EXPECT_EQ(strays, std::vector<std::string>());
}

TEST(Rooms, TheInstalledToolIncludesOnlyInstalledHeaders)
{
    const Tree tool = read_tree("tools/kor-sprite");
    std::vector<std::string> internal;
    for (const auto& f : tool) {
        std::istringstream in(f.second);
        std::string line;
        while (std::getline(in, line))
            if (line.find("#include \"internal/") != std::string::npos) internal.push_back(f.first + ": " + line);
    }
    EXPECT_EQ(internal, std::vector<std::string>());
}

}  // namespace
