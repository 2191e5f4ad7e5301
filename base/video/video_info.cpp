#include "video_info.h"

#include <climits>
#include <cstring>

static bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a decimal int the way scanf's "%d" does (leading white space, an
// optional sign, at least one digit) from p up to end. Values beyond int's
// range are held at its limits instead of overflowing. Returns the position
// after the number, or null when there is no number here.
static const char* scan_int(const char* p, const char* end, int* out)
{
    while (p < end && is_space(*p)) p++;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = (*p == '-');
        p++;
    }
    if (p == end || *p < '0' || *p > '9') return NULL;
    long long v = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        if (v <= (long long)INT_MAX + 1) v = v * 10 + (*p - '0');
        p++;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    *out = (int)v;
    return p;
}

KOR_InfoReader::KOR_InfoReader() : count(0), header(0), lines(0), frames(0), text_(NULL), length_(0), pos_(0)
{
    frame.pause = 0;
    frame.red = 0;
    frame.green = 0;
    frame.blue = 0;
    frame.line = 0;
}

// The next line from pos: its text up to (not including) the first NUL or
// line feed, and pos moved past its line feed. Returns false at the end.
static bool take_line(const char* text, size_t length, size_t& pos, const char*& begin, const char*& end)
{
    if (text == NULL || pos >= length) return false;
    begin = text + pos;
    const char* stop = text + length;
    const char* lf = (const char*)memchr(begin, '\n', (size_t)(stop - begin));
    const char* line_end = (lf != NULL) ? lf + 1 : stop;
    const char* nul = (const char*)memchr(begin, '\0', (size_t)(line_end - begin));
    end = (nul != NULL) ? nul : line_end;
    pos = (size_t)(line_end - text);
    return true;
}

void KOR_InfoReader::start(const char* text, size_t length)
{
    *this = KOR_InfoReader();
    text_ = text;
    length_ = length;

    const char* begin;
    const char* end;
    if (!take_line(text_, length_, pos_, begin, end)) return;
    lines = 1;
    static const char kWord[] = "FILES:";
    const size_t word = sizeof kWord - 1;
    if ((size_t)(end - begin) < word || memcmp(begin, kWord, word) != 0) return;
    int n;
    if (scan_int(begin + word, end, &n) != NULL) {
        count = n;
        header = 1;
    }
}

bool KOR_InfoReader::next()
{
    const char* begin;
    const char* end;
    while (frames < count && take_line(text_, length_, pos_, begin, end)) {
        lines++;
        // Skipped: comments, line ends and empty lines. Only the first
        // character counts, so an indented '#' starts a frame line.
        if (begin == end || *begin == '#' || *begin == '\r' || *begin == '\n') continue;

        frame.line = lines;
        frames++;
        // "%s %d %d %d %d": stops at the first missing or malformed field,
        // which keeps its value with all later ones.
        const char* p = begin;
        while (p < end && is_space(*p)) p++;
        if (p == end) return true;
        const char* name = p;
        while (p < end && !is_space(*p)) p++;
        frame.name = std::string_view(name, (size_t)(p - name));
        int* numbers[] = {&frame.pause, &frame.red, &frame.green, &frame.blue};
        for (int* n : numbers) {
            p = scan_int(p, end, n);
            if (p == NULL) break;
        }
        return true;
    }
    return false;
}

int KOR_InfoSplit(std::string_view name, KOR_InfoImage& image)
{
    image.file = name;
    image.region = 0;
    image.x = image.y = image.w = image.h = 0;
    image.error = NULL;

    size_t at = name.rfind('@');
    if (at == std::string_view::npos || at + 1 == name.size()) return 0;
    std::string_view text = name.substr(at + 1);
    if (text.find_first_not_of("0123456789,+-") != std::string_view::npos) return 0;

    image.file = name.substr(0, at);
    image.region = 1;
    // Four fields split at commas, each an optional sign and digits.
    int values[4] = {0, 0, 0, 0};
    char signs[4] = {0, 0, 0, 0};
    size_t pos = 0;
    for (int i = 0; i < 4; i++) {
        if (i > 0) {
            if (pos == text.size() || text[pos] != ',') {
                image.error = "not four numbers x,y,w,h";
                return -1;
            }
            pos++;
        }
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) signs[i] = text[pos++];
        size_t digits = pos;
        long long v = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (v <= INT_MAX) v = v * 10 + (text[pos] - '0');
            pos++;
        }
        if (pos == digits) {
            image.error = "not four numbers x,y,w,h";
            return -1;
        }
        values[i] = v > INT_MAX ? INT_MAX : (int)v;
    }
    if (pos != text.size()) {
        image.error = "not four numbers x,y,w,h";
        return -1;
    }
    if (signs[0] == '-' || signs[1] == '-') {
        image.error = "x and y must be 0 or more";
        return -1;
    }
    if (signs[2] == '-' || signs[3] == '-' || values[2] == 0 || values[3] == 0) {
        image.error = "w and h must be 1 or more";
        return -1;
    }
    if (signs[0] || signs[1] || signs[2] || signs[3]) {
        image.error = "numbers must be plain digits, without a sign";
        return -1;
    }
    image.x = values[0];
    image.y = values[1];
    image.w = values[2];
    image.h = values[3];
    return 0;
}
