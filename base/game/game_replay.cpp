#include "game_replay.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_set>

#include <unistd.h>

#include "engine/engine_file.h"
#include "internal/engine_file.h"  // KOR_WriteRefusal, KOR_OpenBeside, KOR_CommitBeside
#include "engine/engine_log.h"

// A number of the whole field, in the given base; false when the field is
// empty, holds anything else or is out of range.
template <typename T>
static bool number(std::string_view field, T& out, int base)
{
    if (field.empty()) return false;
    const char* end = field.data() + field.size();
    auto r = std::from_chars(field.data(), end, out, base);
    return r.ec == std::errc() && r.ptr == end;
}

// Splits line into fields separated by single blanks; false when there are
// not exactly n or any is empty.
static bool split(std::string_view line, std::string_view* fields, int n)
{
    int k = 0;
    size_t start = 0;
    for (;;) {
        size_t blank = line.find(' ', start);
        std::string_view f = line.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
        if (f.empty() || k == n) return false;
        fields[k++] = f;
        if (blank == std::string_view::npos) break;
        start = blank + 1;
    }
    return k == n;
}

// Whether text holds no control character, blank or NUL.
static bool printable(std::string_view text)
{
    for (unsigned char c : text) {
        if (c <= ' ' || c == 0x7F) return false;
    }
    return true;
}

// Whether name is a flag's or an option's name as records hold them:
// "--NAME", NAME of printable characters.
static bool flag_name(std::string_view name)
{
    return name.size() >= 3 && name.substr(0, 2) == "--" && printable(name);
}

// Whether an option's value can stand on its line: no control character.
static bool value_text(std::string_view value)
{
    for (unsigned char c : value) {
        if (c < ' ' || c == 0x7F) return false;
    }
    return true;
}

// "WxHxB": the display line's value.
static bool display_value(std::string_view text, KOR_Replay& r)
{
    size_t x1 = text.find('x');
    size_t x2 = x1 == std::string_view::npos ? x1 : text.find('x', x1 + 1);
    if (x2 == std::string_view::npos) return false;
    return number(text.substr(0, x1), r.display_w, 10) && number(text.substr(x1 + 1, x2 - x1 - 1), r.display_h, 10) &&
           number(text.substr(x2 + 1), r.display_bpp, 10) && r.display_w >= 0 && r.display_w <= 65535 &&
           r.display_h >= 0 && r.display_h <= 65535 && r.display_bpp >= 0 && r.display_bpp <= 32;
}

// The header lines of the second version after the flags: the seed (line
// 4), the display (line 5), then options until the first frame line.
// Returns "" or what is wrong; names holds the option names seen.
static const char* header_line(std::string_view line, size_t line_no, KOR_Replay& r,
                               std::unordered_set<std::string_view>& names)
{
    if (line_no == 4) {
        if (line.substr(0, 5) != "seed " || !number(line.substr(5), r.seed, 10)) {
            return "the fourth line must be 'seed N', N from 0 to 18446744073709551615";
        }
        return "";
    }
    if (line_no == 5) {
        if (line.substr(0, 8) != "display " || !display_value(line.substr(8), r)) {
            return "the fifth line must be 'display WxHxB', W and H from 0 to 65535, B from 0 to 32";
        }
        return "";
    }
    std::string_view rest = line.substr(7);  // after "option "
    size_t blank = rest.find(' ');
    std::string_view name = rest.substr(0, blank);
    if (blank == std::string_view::npos || !flag_name(name) || !value_text(rest.substr(blank + 1))) {
        return "malformed option line: 'option --NAME VALUE' expected, without control characters";
    }
    if (!names.insert(name).second) return "the option is named twice";
    r.options.push_back({std::string(name), std::string(rest.substr(blank + 1))});
    return "";
}

// Parses the record's text; returns "" or what is wrong, with *line_no
// set to the line it is wrong at.
static const char* parse(std::string_view text, KOR_Replay& r, size_t* line_no)
{
    const Uint32 all_buttons = (1u << KOR_INPUT_BUTTONS) - 1;
    size_t pos = 0;
    bool ended = false;
    bool framed = false;  // a frame line has been read: no more header lines
    std::unordered_set<std::string_view> option_names;
    *line_no = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        ++*line_no;
        if (nl == std::string_view::npos) return "the line has no newline: the file is cut short";
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (ended) return "text after the end line";
        if (*line_no == 1) {
            if (line == "KOR replay 1") r.version = 1;
            else if (line == "KOR replay 2") r.version = 2;
            else return "not a KOR replay file: the first line must be 'KOR replay 1' or 'KOR replay 2'";
            continue;
        }
        if (*line_no == 2) {
            if (line.substr(0, 4) != "fps " || !number(line.substr(4), r.fps, 10) || r.fps < 0 || r.fps > 1000) {
                return "the second line must be 'fps N', N from 0 to 1000";
            }
            continue;
        }
        if (*line_no == 3) {
            if (line.substr(0, 5) != "flags") return "the third line must be 'flags' and the run's flags";
            std::string_view rest = line.substr(5);
            while (!rest.empty()) {
                size_t next = rest.find(' ', 1);
                std::string_view flag = rest.substr(1, next == std::string_view::npos ? next : next - 1);
                if (rest[0] != ' ' || !flag_name(flag)) {
                    return "malformed flags: each must be ' --NAME', NAME of printable characters";
                }
                r.flags.emplace_back(flag);
                rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
            }
            continue;
        }
        if (r.version == 2 && (*line_no <= 5 || (!framed && line.substr(0, 7) == "option "))) {
            const char* why = header_line(line, *line_no, r, option_names);
            if (why[0] != '\0') return why;
            continue;
        }
        if (!line.empty() && line[0] == '#') continue;
        if (line.substr(0, 4) == "end ") {
            size_t count = 0;
            if (!number(line.substr(4), count, 10)) return "malformed end line: 'end N' expected";
            if (count != r.frames.size()) return "the end line's count disagrees with the frame lines: cut short?";
            ended = true;
            continue;
        }
        std::string_view f[5];
        KOR_ReplayFrame frame = {0, {0, 0, 0, 0}};
        if (!split(line, f, 5) || !number(f[0], frame.ms, 10) || !number(f[1], frame.input.held, 16) ||
            !number(f[2], frame.input.pressed, 16) || !number(f[3], frame.input.released, 16) ||
            !number(f[4], frame.input.quit, 10)) {
            return "malformed frame line: 'ms held pressed released quit' expected";
        }
        if ((frame.input.held | frame.input.pressed | frame.input.released) & ~all_buttons) {
            return "a button mask names a button above 18";
        }
        if (frame.input.quit != 0 && frame.input.quit != 1) return "quit must be 0 or 1";
        if (r.frames.size() >= (size_t)KOR_REPLAY_MAX_FRAMES) return "more frames than a replay may hold";
        r.frames.push_back(frame);
        framed = true;
    }
    if (!ended) {
        const size_t header = r.version == 2 ? 5 : 2;
        return *line_no < header ? "the file is cut short before its header ends" : "no end line: the file is cut short";
    }
    return "";
}

// Back to what a new record holds.
static void empty(KOR_Replay& r)
{
    r.fps = 0;
    r.flags.clear();
    r.frames.clear();
    r.version = 2;
    r.seed = 0;
    r.display_w = r.display_h = r.display_bpp = 0;
    r.options.clear();
}

int KOR_Replay::load(const char* path)
try {
    empty(*this);
    const char* name = path != NULL ? path : "";
    std::string text;
    KOR_FileError e;
    if (KOR_ReadDataFile(name, KOR_REPLAY_MAX_FILE, text, &e) != 0) {
        char reason[160];
        KOR_LogError("*KOR_Replay.load: ERROR reading replay file '%s': %s\n", name,
                     KOR_FileErrorText(e, KOR_FILE_RECORD, reason, sizeof reason));
        return 1;
    }
    size_t line = 0;
    const char* why = parse(std::string_view(text), *this, &line);
    if (why[0] != '\0') {
        KOR_LogError("*KOR_Replay.load: ERROR replay file '%s' line %zu: %s\n", name, line, why);
        empty(*this);
        return 1;
    }
    KOR_Log("*KOR_Replay.load: Loaded %zu frames from '%s'\n", frames.size(), name);
    return 0;
} catch (...) {
    KOR_LogError("*KOR_Replay.load: ERROR out of memory reading '%s'\n", path != NULL ? path : "");
    empty(*this);
    return 1;
}

int KOR_Replay::load(const std::string& path)
{
    return load(path.c_str());
}

// What in a record the file format cannot hold, or null.
static const char* unwritable(const KOR_Replay& r)
{
    if (r.fps < 0 || r.fps > 1000) return "the rate is not from 0 to 1000";
    for (const std::string& flag : r.flags) {
        if (!flag_name(flag)) return "a flag is not '--NAME' of printable characters";
    }
    if (r.display_w < 0 || r.display_w > 65535 || r.display_h < 0 || r.display_h > 65535 || r.display_bpp < 0 ||
        r.display_bpp > 32) {
        return "the display is not from 0x0x0 to 65535x65535x32";
    }
    std::unordered_set<std::string_view> names;
    for (const KOR_ReplayOption& o : r.options) {
        if (!flag_name(o.name)) return "an option's name is not '--NAME' of printable characters";
        if (!value_text(o.value)) return "an option's value holds a control character";
        if (!names.insert(o.name).second) return "an option is named twice";
    }
    return NULL;
}

int KOR_Replay::save(const char* path) const
try {
    const char* name = path != NULL ? path : "";
    // Written beside the path and renamed over it (engine_file.h): a link
    // there is replaced, a failed write leaves what was there.
    mode_t mode = 0;
    const char* refusal = name[0] == '\0' ? "no file name" : unwritable(*this);
    if (refusal == NULL) refusal = KOR_WriteRefusal(name, &mode);
    if (refusal != NULL) {
        KOR_LogError("*KOR_Replay.save: ERROR writing replay file '%s': %s\n", name, refusal);
        return 1;
    }
    std::string temp;
    FILE* f = KOR_OpenBeside(name, temp, mode);
    if (f == NULL) {
        KOR_LogError("*KOR_Replay.save: ERROR writing replay file '%s': %s\n", name, strerror(errno));
        return 1;
    }
    fprintf(f, "KOR replay 2\nfps %d\nflags", fps);
    for (const std::string& flag : flags) fprintf(f, " %s", flag.c_str());
    fprintf(f, "\nseed %llu\ndisplay %dx%dx%d\n", (unsigned long long)seed, display_w, display_h, display_bpp);
    for (const KOR_ReplayOption& o : options) fprintf(f, "option %s %s\n", o.name.c_str(), o.value.c_str());
    fprintf(f, "# ms held pressed released quit\n");
    for (const KOR_ReplayFrame& fr : frames) {
        fprintf(f, "%lu %lx %lx %lx %d\n", (unsigned long)fr.ms, (unsigned long)fr.input.held,
                (unsigned long)fr.input.pressed, (unsigned long)fr.input.released, fr.input.quit ? 1 : 0);
    }
    fprintf(f, "end %zu\n", frames.size());
    if (int err = KOR_CommitBeside(f, temp, name)) {
        KOR_LogError("*KOR_Replay.save: ERROR writing replay file '%s': %s\n", name, strerror(err));
        return 1;
    }
    KOR_Log("*KOR_Replay.save: Saved %zu frames to '%s'\n", frames.size(), name);
    return 0;
} catch (...) {
    // Only the temporary file's name is allocated, before the file is made.
    KOR_LogError("*KOR_Replay.save: ERROR writing replay file '%s': out of memory\n", path != NULL ? path : "");
    return 1;
}

int KOR_Replay::save(const std::string& path) const
{
    return save(path.c_str());
}
