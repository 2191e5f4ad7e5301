#include "internal/map_read.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>

#include <new>

#include "engine/engine_file.h"
#include "engine/engine_log.h"

int KOR_MapXml::line_of(const pugi::xml_node& node) const
{
    ptrdiff_t at = node.offset_debug();
    if (at < 0 || (size_t)at > text.size()) return 0;
    if ((size_t)at < counted_to) {
        counted_to = 0;
        counted_lines = 1;
    }
    counted_lines += (int)std::count(text.begin() + (ptrdiff_t)counted_to, text.begin() + at, '\n');
    counted_to = (size_t)at;
    return counted_lines;
}

std::string KOR_MapDirOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void KOR_MapReader::fail(const KOR_MapXml& f, const pugi::xml_node& n, const char* fmt, ...)
{
    char what[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(what, sizeof what, fmt, ap);
    va_end(ap);
    failAt(f, n ? f.line_of(n) : 0, what);
}

void KOR_MapReader::failWith(const KOR_MapXml& f, const pugi::xml_node& n, const char* reason, const char* fmt, ...)
{
    char what[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(what, sizeof what, fmt, ap);
    va_end(ap);
    KOR_LogError("*KOR_Map.LoadTMX: ERROR %s:%d: %s\n", f.name.c_str(), n ? f.line_of(n) : 0, what);
    KOR_LogError("*KOR_Map.LoadTMX: Reason: %s\n", reason);
    throw KOR_MapLoadFailed();
}

void KOR_MapReader::failAt(const KOR_MapXml& f, int line, const char* what)
{
    KOR_LogError("*KOR_Map.LoadTMX: ERROR %s:%d: %s\n", f.name.c_str(), line, what);
    throw KOR_MapLoadFailed();
}

void KOR_MapReader::warn(const KOR_MapXml& f, const pugi::xml_node& n, const char* fmt, ...)
{
    // A map may repeat what is not read many times: the first 50 are named.
    if (++warnings > 50) return;
    char what[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(what, sizeof what, fmt, ap);
    va_end(ap);
    KOR_LogError("*KOR_Map.LoadTMX: Warning %s:%d: %s\n", f.name.c_str(), n ? f.line_of(n) : 0, what);
}

void KOR_MapReader::warnRest(const KOR_MapXml& f) const
{
    if (warnings > 50)
        KOR_LogError("*KOR_Map.LoadTMX: Warning %s: %ld more warnings like those above\n", f.name.c_str(), warnings - 50);
}

long KOR_MapReader::get_int(const KOR_MapXml& f, const pugi::xml_node& n, const char* attr, long fallback, long lo,
                            long hi)
{
    pugi::xml_attribute a = n.attribute(attr);
    if (!a) return fallback;
    const char* s = a.value();
    errno = 0;
    char* end = NULL;
    long long v = strtoll(s, &end, 10);
    if (end == s || *end != '\0' || errno != 0)
        fail(f, n, "%s=\"%.40s\" of <%s> is not a whole number", attr, s, n.name());
    if (v < lo || v > hi) fail(f, n, "%s=%lld of <%s> is out of range (%ld to %ld)", attr, v, n.name(), lo, hi);
    return (long)v;
}

double KOR_MapReader::get_double(const KOR_MapXml& f, const pugi::xml_node& n, const char* attr, double fallback)
{
    pugi::xml_attribute a = n.attribute(attr);
    if (!a) return fallback;
    const char* s = a.value();
    char* end = NULL;
    double v = strtod(s, &end);
    if (end == s || *end != '\0' || !std::isfinite(v) || std::fabs(v) > 1e9)
        fail(f, n, "%s=\"%.40s\" of <%s> is not a number in range", attr, s, n.name());
    return v;
}

int KOR_MapReader::get_offset(const KOR_MapXml& f, const pugi::xml_node& n, const char* attr)
{
    double v = get_double(f, n, attr, 0);
    if (std::fabs(v) > 1e8) fail(f, n, "%s=%g of <%s> is out of range", attr, v, n.name());
    double r = std::round(v);
    if (r != v) warn(f, n, "%s=%g of <%s> is drawn at whole pixels (%g)", attr, v, n.name(), r);
    return (int)r;
}

Uint32 KOR_MapReader::get_colour(const KOR_MapXml& f, const pugi::xml_node& n, const char* attr, Uint32 fallback)
{
    pugi::xml_attribute a = n.attribute(attr);
    if (!a) return fallback;
    const char* s = a.value();
    if (*s == '#') s++;
    size_t len = strlen(s);
    char* end = NULL;
    unsigned long v = strtoul(s, &end, 16);
    if ((len != 6 && len != 8) || *end != '\0' || !isxdigit((unsigned char)s[0]))
        fail(f, n, "%s=\"%.20s\" of <%s> is not a colour", attr, a.value(), n.name());
    return len == 6 ? (Uint32)(0xFF000000u | v) : (Uint32)v;
}

void KOR_MapReader::read_object_fields(const KOR_MapXml& f, const pugi::xml_node& o, KOR_MapObject& ob)
{
    ob.id = (int)get_int(f, o, "id", 0, INT32_MIN, INT32_MAX);
    ob.name = o.attribute("name").value();
    ob.type = o.attribute("class") ? o.attribute("class").value() : o.attribute("type").value();
    ob.x = get_double(f, o, "x", 0);
    ob.y = get_double(f, o, "y", 0);
    ob.width = get_double(f, o, "width", 0);
    ob.height = get_double(f, o, "height", 0);
    ob.rotation = get_double(f, o, "rotation", 0);
    ob.visible = get_int(f, o, "visible", 1, 0, 1) == 1;
}

void KOR_MapReader::read_points(const KOR_MapXml& f, const pugi::xml_node& poly, KOR_MapObject& ob, double rotation)
{
    const char* s = poly.attribute("points").value();
    const double turn = rotation * 3.14159265358979323846 / 180;
    const double c = std::cos(turn), sn = std::sin(turn);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    std::vector<KOR_MapPoint> pts;
    while (*s != '\0') {
        char* end = NULL;
        double px = strtod(s, &end);
        if (end == s || *end != ',') fail(f, poly, "points of a polygon or polyline are malformed");
        s = end + 1;
        double py = strtod(s, &end);
        if (end == s || !std::isfinite(px) || !std::isfinite(py) || std::fabs(px) > 1e9 || std::fabs(py) > 1e9)
            fail(f, poly, "points of a polygon or polyline are malformed");
        s = end;
        while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') s++;
        if (++points > KOR_MAP_MAX_POINTS)
            fail(f, poly, "more than %ld points of polygons and polylines", KOR_MAP_MAX_POINTS);
        if (rotation != 0) {
            double tx = px * c - py * sn, ty = px * sn + py * c;
            px = tx;
            py = ty;
        }
        pts.push_back({px, py});
        if (!any) { x0 = x1 = px; y0 = y1 = py; any = true; }
        x0 = std::min(x0, px); x1 = std::max(x1, px);
        y0 = std::min(y0, py); y1 = std::max(y1, py);
    }
    for (KOR_MapPoint& p : pts) {
        p.x -= x0;
        p.y -= y0;
    }
    ob.points.swap(pts);
    ob.x += x0;
    ob.y += y0;
    ob.width = x1 - x0;
    ob.height = y1 - y0;
}

void KOR_MapReader::read_properties(const KOR_MapXml& f, const pugi::xml_node& n, KOR_MapProperties& out)
{
    for (pugi::xml_node p : n.child("properties").children("property")) {
        KOR_MapProperty prop;
        prop.name = p.attribute("name").value();
        prop.type = p.attribute("type") ? p.attribute("type").value() : "string";
        if (prop.type == "class") {
            warn(f, p, "property '%.60s' of class type is not read", prop.name.c_str());
            continue;
        }
        // A multi-line string is written as the element's text.
        prop.value = p.attribute("value") ? p.attribute("value").value() : p.text().get();
        out.list.push_back(std::move(prop));
    }
}

std::string KOR_MapReader::path_of(const KOR_MapXml& f, const char* source) const
{
    if (source[0] == '/' || f.dir.empty()) return source;
    return f.dir + "/" + source;
}

namespace {

// Whether the text of a document type declaration (what pugixml keeps of
// <!DOCTYPE ...>: the name and what follows it) only names an external DTD
// for the root element root, as Tiled writes one: the name, then nothing,
// or SYSTEM and a quoted system id, or PUBLIC and two quoted ids. An
// internal subset ([ ... ]) is never accepted: it is where entities and
// other declarations would be.
bool only_names_a_dtd(const char* text, const char* root)
{
    const char* p = text;
    auto spaces = [&p]() {
        const char* from = p;
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
        return p != from;
    };
    auto quoted = [&p]() {
        if (*p != '"' && *p != '\'') return false;
        const char q = *p++;
        while (*p != '\0' && *p != q) p++;
        if (*p != q) return false;
        p++;
        return true;
    };
    size_t n = strlen(root);
    if (strncmp(p, root, n) != 0) return false;
    p += n;
    bool gap = spaces();
    if (*p == '\0') return true;
    if (!gap) return false;
    if (strncmp(p, "SYSTEM", 6) == 0) {
        p += 6;
        if (!spaces() || !quoted()) return false;
    } else if (strncmp(p, "PUBLIC", 6) == 0) {
        p += 6;
        if (!spaces() || !quoted() || !spaces() || !quoted()) return false;
    } else {
        return false;
    }
    spaces();
    return *p == '\0';
}

}  // namespace

void KOR_MapReader::parse(KOR_MapXml& f, const char* root)
{
    pugi::xml_parse_result r = f.doc.load_buffer(f.text.data(), f.text.size(),
                                                 pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!r) {
        size_t at = std::min((size_t)std::max<ptrdiff_t>(r.offset, 0), f.text.size());
        int line = 1 + (int)std::count(f.text.begin(), f.text.begin() + (ptrdiff_t)at, '\n');
        KOR_LogError("*KOR_Map.LoadTMX: ERROR %s:%d: not well-formed XML: %s\n", f.name.c_str(), line,
                     r.status == pugi::status_out_of_memory ? "out of memory" : r.description());
        throw KOR_MapLoadFailed();
    }
    // pugixml keeps a document type declaration as a node of its own and
    // never reads the DTD it names nor expands an entity it declares; one
    // that only names Tiled's DTD (the "include DTD reference" setting) is
    // let through, any other refused.
    int doctypes = 0;
    bool root_seen = false;
    for (pugi::xml_node n : f.doc.children()) {
        if (n.type() == pugi::node_element) root_seen = true;
        if (n.type() != pugi::node_doctype) continue;
        if (++doctypes > 1 || root_seen || !only_names_a_dtd(n.value(), root)) {
            KOR_LogError("*KOR_Map.LoadTMX: ERROR %s:%d: a DTD (<!DOCTYPE>) is refused unless it only names an external "
                         "DTD for <%s>, as Tiled writes one: no declaration or entity of a file is read\n",
                         f.name.c_str(), f.line_of(n), root);
            throw KOR_MapLoadFailed();
        }
    }
}

KOR_MapXml& KOR_MapReader::open(const KOR_MapXml& from, const pugi::xml_node& n, const std::string& path)
{
    check_inside(from, n, "tileset file", path, n.attribute("source").value());
    // A file named again (by any path that leads to it) is the one read.
    std::string key = KOR_MapResolved(path);
    for (const std::unique_ptr<KOR_MapXml>& f : files)
        if (f->key == key) {
            count_tileset_bytes(from, n, path, f->text.size());
            return *f;
        }
    std::unique_ptr<KOR_MapXml> file(new KOR_MapXml());
    file->name = path;
    file->dir = KOR_MapDirOf(path);
    file->key = std::move(key);
    std::string why;
    if (!KOR_MapReadFile(*file, path, &why)) fail(from, n, "tileset file '%.200s' %s", path.c_str(), why.c_str());
    count_tileset_bytes(from, n, path, file->text.size());
    parse(*file, "tileset");
    files.push_back(std::move(file));
    return *files.back();
}

void KOR_MapReader::count_tileset_bytes(const KOR_MapXml& from, const pugi::xml_node& n, const std::string& path,
                                        size_t bytes)
{
    tileset_bytes += bytes;
    if (tileset_bytes > KOR_MAP_MAX_TILESET_BYTES)
        fail(from, n, "tileset file '%.200s' brings the tileset files to more than %u bytes (a file counted each "
             "time it is named)", path.c_str(), KOR_MAP_MAX_TILESET_BYTES);
}

void KOR_MapReader::count_frames(long n, const KOR_MapXml* f, const pugi::xml_node& at)
{
    frames += n;
    if (frames <= KOR_MAP_MAX_FRAMES) return;
    if (f != NULL) fail(*f, at, "more than %ld animation frames in all", KOR_MAP_MAX_FRAMES);
    KOR_LogError("*KOR_Map.%s: ERROR %s: its animated tiles, as drawn, list more than %ld animation frames\n", call,
                 map_name.c_str(), KOR_MAP_MAX_FRAMES);
    throw KOR_MapLoadFailed();
}

void KOR_MapReader::spend(long long n)
{
    pixels += n;
    if (pixels > KOR_MAP_MAX_PIXELS) {
        KOR_LogError("*KOR_Map.%s: ERROR %s: its tiles' images come to more than %lld pixels\n", call,
                     map_name.c_str(), (long long)KOR_MAP_MAX_PIXELS);
        throw KOR_MapLoadFailed();
    }
}

bool KOR_MapReadFile(KOR_MapXml& f, const std::string& path, std::string* why)
{
    KOR_FileError e;
    if (KOR_ReadDataFile(path.c_str(), KOR_MAP_MAX_FILE, f.text, &e) == 0 && f.text.size() != e.size) {
        e.failure = KOR_FILE_CHANGED;
        f.text.clear();
    }
    if (e.failure == KOR_FILE_NO_MEMORY) throw std::bad_alloc();
    if (e.failure == 0) return true;
    char reason[160];
    *why = KOR_FileErrorText(e, KOR_FILE_MAP, reason, sizeof reason);
    return false;
}

std::string KOR_MapResolved(const std::string& path)
{
    char* real = realpath(path.empty() ? "." : path.c_str(), NULL);
    if (real == NULL) return path;
    std::string out;
    try {
        out = real;
    } catch (...) {
        ::free(real);
        throw;
    }
    ::free(real);
    return out;
}

std::string KOR_MapLexical(const std::string& path)
{
    const bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." && !parts.empty() && parts.back() != "..") parts.pop_back();
        else if (part == ".." && absolute) continue;  // "/.." is "/"
        else parts.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); i++) out += (i > 0 ? "/" : "") + parts[i];
    return out;
}

// Whether path lies in the folder tree dir (both as KOR_MapLexical or
// realpath give them: "" the working directory, "/" the root).
static bool inside(const std::string& path, const std::string& dir)
{
    if (dir.empty()) return path != ".." && path.compare(0, 3, "../") != 0 && (path.empty() || path[0] != '/');
    if (dir == "/") return !path.empty() && path[0] == '/';
    return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/');
}

void KOR_MapReader::confine(const std::string& dir)
{
    confined = true;
    root = KOR_MapLexical(dir);
    root_real = KOR_MapResolved(dir);
}

void KOR_MapReader::check_inside(const KOR_MapXml& f, const pugi::xml_node& n, const char* what,
                                 const std::string& path, const char* source)
{
    if (!confined) return;
    const char* shown = root.empty() ? "." : root.c_str();
    if (source[0] == '/')
        fail(f, n, "%s '%.200s' is an absolute path; a confined map names its files from its folder, '%.200s': refused",
             what, source, shown);
    if (!inside(KOR_MapLexical(path), root))
        fail(f, n, "%s '%.200s' lies outside the folder of a confined map, '%.200s': refused", what, path.c_str(),
             shown);
    // Links are followed as the read would follow them; a file that is not
    // there is left to the read to name.
    std::string real = KOR_MapResolved(path);
    if (real != path && !inside(real, root_real))
        fail(f, n, "%s '%.200s' leads to '%.200s', outside the folder of a confined map, '%.200s': refused", what,
             path.c_str(), real.c_str(), shown);
}
