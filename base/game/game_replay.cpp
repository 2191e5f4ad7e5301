#include "game_replay.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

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

// Parses the record's text; returns "" or what is wrong, with *line_no
// set to the line it is wrong at.
static const char* parse(std::string_view text, KOR_Replay& r, size_t* line_no)
{
    const Uint32 all_buttons = (1u << KOR_INPUT_BUTTONS) - 1;
    size_t pos = 0;
    bool ended = false;
    *line_no = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        ++*line_no;
        if (nl == std::string_view::npos) return "the line has no newline: the file is cut short";
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (ended) return "text after the end line";
        if (*line_no == 1) {
            if (line != "KOR replay 1") return "not a KOR replay file: the first line must be 'KOR replay 1'";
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
                if (rest[0] != ' ' || flag.size() < 3 || flag.substr(0, 2) != "--" || !printable(flag)) {
                    return "malformed flags: each must be ' --NAME', NAME of printable characters";
                }
                r.flags.emplace_back(flag);
                rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
            }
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
    }
    if (!ended) return *line_no < 2 ? "the file is cut short before its header ends" : "no end line: the file is cut short";
    return "";
}

int KOR_Replay::load(const char* path)
try {
    fps = 0;
    flags.clear();
    frames.clear();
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
        fps = 0;
        flags.clear();
        frames.clear();
        return 1;
    }
    KOR_Log("*KOR_Replay.load: Loaded %zu frames from '%s'\n", frames.size(), name);
    return 0;
} catch (...) {
    KOR_LogError("*KOR_Replay.load: ERROR out of memory reading '%s'\n", path != NULL ? path : "");
    fps = 0;
    flags.clear();
    frames.clear();
    return 1;
}

int KOR_Replay::save(const char* path) const
try {
    const char* name = path != NULL ? path : "";
    // Written beside the path and renamed over it (engine_file.h): a link
    // there is replaced, a failed write leaves what was there.
    mode_t mode = 0;
    const char* refusal = name[0] == '\0' ? "no file name" : KOR_WriteRefusal(name, &mode);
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
    fprintf(f, "KOR replay 1\nfps %d\nflags", fps);
    for (const std::string& flag : flags) fprintf(f, " %s", flag.c_str());
    fprintf(f, "\n# ms held pressed released quit\n");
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
