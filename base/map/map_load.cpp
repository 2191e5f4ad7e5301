#include "map_tmx.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#include <unistd.h>

#include <pugixml.hpp>
#include <zlib.h>
#include <zstd.h>

#include "internal/engine_file.h"
#include "engine/engine_log.h"
#include "internal/map_cache.h"
#include "video/video_basic.h"
#include "internal/video_blit.h"
#include "video/video_convert.h"
#include "video/video_image.h"

// ---------------------------------------------------------------- properties

const KOR_MapProperty* KOR_MapProperties::find(const char* name) const
{
    if (name == NULL) return NULL;
    for (const KOR_MapProperty& p : list)
        if (p.name == name) return &p;
    return NULL;
}

const char* KOR_MapProperties::string(const char* name, const char* fallback) const
{
    const KOR_MapProperty* p = find(name);
    return p != NULL ? p->value.c_str() : fallback;
}

long KOR_MapProperties::integer(const char* name, long fallback) const
{
    const KOR_MapProperty* p = find(name);
    if (p == NULL || p->value.empty()) return fallback;
    errno = 0;
    char* end = NULL;
    long v = strtol(p->value.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return fallback;
    return v;
}

double KOR_MapProperties::number(const char* name, double fallback) const
{
    const KOR_MapProperty* p = find(name);
    if (p == NULL || p->value.empty()) return fallback;
    char* end = NULL;
    double v = strtod(p->value.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return fallback;
    return v;
}

bool KOR_MapProperties::flag(const char* name, bool fallback) const
{
    const KOR_MapProperty* p = find(name);
    if (p == NULL) return fallback;
    if (p->value == "true") return true;
    if (p->value == "false") return false;
    double v = number(name, NAN);
    if (std::isnan(v)) return fallback;
    return v != 0;
}

const KOR_MapTile* KOR_MapTileset::tile(int id) const
{
    auto it = std::lower_bound(tiles.begin(), tiles.end(), id,
                               [](const KOR_MapTile& t, int v) { return t.id < v; });
    return it != tiles.end() && it->id == id ? &*it : NULL;
}

uint32_t KOR_MapLayer::gidAt(int cx, int cy) const
{
    if (kind != KOR_MAP_LAYER_TILES) return 0;
    long long lx = (long long)cx - x, ly = (long long)cy - y;
    if (lx < 0 || ly < 0 || lx >= width || ly >= height) return 0;
    return gids[(size_t)ly * (size_t)width + (size_t)lx];
}

// ---------------------------------------------------------------- the record

KOR_Map::KOR_Map(KOR_Map&& other) noexcept { swapWith(other); }

KOR_Map& KOR_Map::operator=(KOR_Map&& other) noexcept
{
    if (this != &other) {
        free();
        swapWith(other);
    }
    return *this;
}

void KOR_Map::swapWith(KOR_Map& o) noexcept
{
    std::swap(width, o.width);
    std::swap(height, o.height);
    std::swap(tilewidth, o.tilewidth);
    std::swap(tileheight, o.tileheight);
    std::swap(infinite, o.infinite);
    std::swap(renderorder, o.renderorder);
    std::swap(bounds_x, o.bounds_x);
    std::swap(bounds_y, o.bounds_y);
    std::swap(bounds_w, o.bounds_w);
    std::swap(bounds_h, o.bounds_h);
    std::swap(background, o.background);
    tilesets.swap(o.tilesets);
    layers.swap(o.layers);
    properties.list.swap(o.properties.list);
    std::swap(anim_time, o.anim_time);
    variants.swap(o.variants);
    images.swap(o.images);
    std::swap(reach_left, o.reach_left);
    std::swap(reach_right, o.reach_right);
    std::swap(reach_up, o.reach_up);
    std::swap(reach_down, o.reach_down);
}

void KOR_Map::free()
{
    for (KOR_MapVariant* v : variants) {
        KOR_FreeRuns(v->runs);
        delete v;
    }
    for (SDL_Surface* s : images) SDL_FreeSurface(s);
    // Swapping with empty containers gives their memory back.
    std::vector<KOR_MapVariant*>().swap(variants);
    std::vector<SDL_Surface*>().swap(images);
    std::vector<KOR_MapTileset>().swap(tilesets);
    std::vector<KOR_MapLayer>().swap(layers);
    std::vector<KOR_MapProperty>().swap(properties.list);
    width = height = tilewidth = tileheight = 0;
    infinite = false;
    renderorder = 0;
    bounds_x = bounds_y = bounds_w = bounds_h = 0;
    background = 0;
    reach_left = reach_right = reach_up = reach_down = 0;
}

int KOR_Map::findLayer(const char* name) const
{
    if (name == NULL) return -1;
    for (size_t i = 0; i < layers.size(); i++)
        if (layers[i].name == name) return (int)i;
    return -1;
}

// Floor division, for world pixels left of or above 0.
static long long floor_div(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
    return q;
}

uint32_t KOR_Map::gidAt(int layer, int wx, int wy) const
{
    if (layer < 0 || (size_t)layer >= layers.size() || tilewidth <= 0 || tileheight <= 0) return 0;
    const KOR_MapLayer& l = layers[(size_t)layer];
    long long cx = floor_div((long long)wx - l.offset_x, tilewidth);
    long long cy = floor_div((long long)wy - l.offset_y, tileheight);
    if (cx < INT32_MIN || cx > INT32_MAX || cy < INT32_MIN || cy > INT32_MAX) return 0;
    return l.gidAt((int)cx, (int)cy);
}

const KOR_MapTileset* KOR_Map::tilesetOf(uint32_t gid, int* local_id) const
{
    uint32_t g = gid & KOR_MAP_GID_MASK;
    if (g == 0) return NULL;
    auto it = std::upper_bound(tilesets.begin(), tilesets.end(), g,
                               [](uint32_t v, const KOR_MapTileset& t) { return v < (uint32_t)t.firstgid; });
    if (it == tilesets.begin()) return NULL;
    --it;
    if (g >= (uint32_t)it->firstgid + (uint32_t)it->tilecount) return NULL;
    if (local_id != NULL) *local_id = (int)(g - (uint32_t)it->firstgid);
    return &*it;
}

const KOR_MapTile* KOR_Map::tileAt(int layer, int wx, int wy) const
{
    int id = 0;
    const KOR_MapTileset* ts = tilesetOf(gidAt(layer, wx, wy), &id);
    return ts != NULL ? ts->tile(id) : NULL;
}

bool KOR_Map::solidAt(int layer, const char* property, int x, int y, int w, int h) const
{
    if (w <= 0 || h <= 0 || property == NULL || tilewidth <= 0 || tileheight <= 0) return false;
    size_t first = 0, last = layers.size();
    if (layer >= 0) {
        if ((size_t)layer >= layers.size()) return false;
        first = (size_t)layer;
        last = first + 1;
    }
    for (size_t i = first; i < last; i++) {
        const KOR_MapLayer& l = layers[i];
        if (l.kind != KOR_MAP_LAYER_TILES || l.width <= 0 || l.height <= 0) continue;
        long long left = (long long)x - l.offset_x, top = (long long)y - l.offset_y;
        long long c0 = std::max(floor_div(left, tilewidth), (long long)l.x);
        long long c1 = std::min(floor_div(left + w - 1, tilewidth), (long long)l.x + l.width - 1);
        long long r0 = std::max(floor_div(top, tileheight), (long long)l.y);
        long long r1 = std::min(floor_div(top + h - 1, tileheight), (long long)l.y + l.height - 1);
        for (long long r = r0; r <= r1; r++)
            for (long long c = c0; c <= c1; c++) {
                uint32_t g = l.gids[(size_t)(r - l.y) * (size_t)l.width + (size_t)(c - l.x)];
                if (g == 0) continue;
                int id = 0;
                const KOR_MapTileset* ts = tilesetOf(g, &id);
                const KOR_MapTile* t = ts != NULL ? ts->tile(id) : NULL;
                if (t != NULL && t->properties.flag(property, false)) return true;
            }
    }
    return false;
}

std::vector<const KOR_MapObject*> KOR_Map::findObjects(const char* name, const char* type, int layer) const
{
    std::vector<const KOR_MapObject*> out;
    for (size_t i = 0; i < layers.size(); i++) {
        if (layer >= 0 && (size_t)layer != i) continue;
        for (const KOR_MapObject& o : layers[i].objects) {
            if (name != NULL && o.name != name) continue;
            if (type != NULL && o.type != type) continue;
            out.push_back(&o);
        }
    }
    return out;
}

const KOR_MapObject* KOR_Map::findObject(const char* name, const char* type, int layer) const
{
    for (size_t i = 0; i < layers.size(); i++) {
        if (layer >= 0 && (size_t)layer != i) continue;
        for (const KOR_MapObject& o : layers[i].objects) {
            if (name != NULL && o.name != name) continue;
            if (type != NULL && o.type != type) continue;
            return &o;
        }
    }
    return NULL;
}

// ---------------------------------------------------------------- the loader

namespace {

// Thrown inside the loader only (caught in LoadTMXMemory): the load has
// failed and its ERROR line is written.
struct LoadFailed {};

// One XML file of the load, with what its lines are counted from.
struct XmlFile {
    std::string name;  // as the log names it
    std::string dir;   // where the files it names are looked up
    std::vector<char> text;
    pugi::xml_document doc;

    // The line of node, counted on from the last line asked for when node
    // lies after it (as it does when the loader walks the file in order),
    // so that a file's lines are counted about once however many are asked.
    int line_of(const pugi::xml_node& node) const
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
    mutable size_t counted_to = 0;
    mutable int counted_lines = 1;
};

struct RawImage {
    SDL_Surface* raw = NULL;        // as decoded, trans applied
    SDL_Surface* converted = NULL;  // display format, in the map's images
};

// A variant's key: the gid with its flip flags, the layer's alpha, and
// whether an animated tile is to be shown still (a frame of an animation).
static uint64_t variant_key(uint32_t gid, int alpha, bool still)
{
    return (uint64_t)gid | ((uint64_t)(alpha & 0xFF) << 32) | ((uint64_t)(still ? 1 : 0) << 40);
}

class Loader {
public:
    Loader(KOR_Map& map) : m(map) {}
    ~Loader()
    {
        for (auto& it : raw_images)
            if (it.second.raw != NULL) SDL_FreeSurface(it.second.raw);
        for (auto& it : tile_raws)
            if (it.second != NULL) SDL_FreeSurface(it.second);
    }

    void load(XmlFile& f);
    void spend(long long n);

private:
    KOR_Map& m;
    std::map<std::string, RawImage> raw_images;           // by path and trans
    // The raw images of the tiles, by their tileset's firstgid (tilesets are
    // sorted by it after they are read): collection tiles' by id too, grid
    // tilesets' borrowed from raw_images.
    std::map<std::pair<int, int>, SDL_Surface*> tile_raws;
    std::map<int, SDL_Surface*> grid_raws;
    std::unordered_map<uint64_t, uint32_t> variant_index;   // key -> index + 1
    long all_cells = 0;
    long long pixels = 0;  // of every image the load made (decoded, converted, copied)
    long bad_gids = 0;     // tile ids beyond every tileset: each reported, the load fails at its end
    long warnings = 0;     // Warning lines asked for (the first 50 are written)
    std::string map_name;


    long objects = 0;
    int layer_count = 0;
    std::vector<std::unique_ptr<XmlFile>> tsx_files;

    [[noreturn]] void fail(const XmlFile& f, const pugi::xml_node& n, const char* fmt, ...)
        __attribute__((format(printf, 4, 5)));
    void warn(const XmlFile& f, const pugi::xml_node& n, const char* fmt, ...) __attribute__((format(printf, 4, 5)));

    long get_int(const XmlFile& f, const pugi::xml_node& n, const char* attr, long fallback, long lo, long hi);
    double get_double(const XmlFile& f, const pugi::xml_node& n, const char* attr, double fallback);
    int get_offset(const XmlFile& f, const pugi::xml_node& n, const char* attr);
    void read_properties(const XmlFile& f, const pugi::xml_node& n, KOR_MapProperties& out);
    std::string path_of(const XmlFile& f, const char* source);

    void read_tileset(XmlFile& f, const pugi::xml_node& n);
    RawImage& image(const XmlFile& f, const pugi::xml_node& n, const std::string& path, const char* trans);
    void read_layers(XmlFile& f, const pugi::xml_node& parent, const std::string& group, bool visible,
                     double opacity, int ox, int oy, int depth);
    void read_tile_layer(XmlFile& f, const pugi::xml_node& n, KOR_MapLayer& l);
    void read_data(const XmlFile& f, const pugi::xml_node& data, const pugi::xml_node& where, const char* encoding,
                   const char* compression, uint32_t* out, size_t count);
    void read_objects(XmlFile& f, const pugi::xml_node& n, KOR_MapLayer& l);
    void read_image_layer(XmlFile& f, const pugi::xml_node& n, KOR_MapLayer& l);
    void check_gids(const XmlFile& f, const pugi::xml_node& n, KOR_MapLayer& l);
    uint32_t variant(uint32_t gid, int alpha, bool still);
    SDL_Surface* tile_surface(const KOR_MapTileset& ts, int id, uint32_t flags, int alpha,
                              int* w, int* h);
};

// Counts n more pixels of images against the map's limit.
void Loader::spend(long long n)
{
    pixels += n;
    if (pixels > KOR_MAP_MAX_PIXELS) {
        KOR_LogError("*KOR_Map.LoadTMX: ERROR %s: its tiles' images come to more than %lld pixels\n", map_name.c_str(),
                     (long long)KOR_MAP_MAX_PIXELS);
        throw LoadFailed();
    }
}

void Loader::fail(const XmlFile& f, const pugi::xml_node& n, const char* fmt, ...)
{
    char what[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(what, sizeof what, fmt, ap);
    va_end(ap);
    KOR_LogError("*KOR_Map.LoadTMX: ERROR %s:%d: %s\n", f.name.c_str(), n ? f.line_of(n) : 0, what);
    throw LoadFailed();
}

void Loader::warn(const XmlFile& f, const pugi::xml_node& n, const char* fmt, ...)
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

long Loader::get_int(const XmlFile& f, const pugi::xml_node& n, const char* attr, long fallback, long lo, long hi)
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

double Loader::get_double(const XmlFile& f, const pugi::xml_node& n, const char* attr, double fallback)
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

int Loader::get_offset(const XmlFile& f, const pugi::xml_node& n, const char* attr)
{
    double v = get_double(f, n, attr, 0);
    if (std::fabs(v) > 1e8) fail(f, n, "%s=%g of <%s> is out of range", attr, v, n.name());
    double r = std::round(v);
    if (r != v) warn(f, n, "%s=%g of <%s> is drawn at whole pixels (%g)", attr, v, n.name(), r);
    return (int)r;
}

void Loader::read_properties(const XmlFile& f, const pugi::xml_node& n, KOR_MapProperties& out)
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

std::string Loader::path_of(const XmlFile& f, const char* source)
{
    if (source[0] == '/' || f.dir.empty()) return source;
    return f.dir + "/" + source;
}

// Reads an XML file through the checked open (regular files only, held to
// the size limit), refusing a DTD.
static void parse_xml(XmlFile& f, const pugi::xml_node& where_node, const XmlFile* from)
{
    (void)where_node;
    (void)from;
    pugi::xml_parse_result r = f.doc.load_buffer(f.text.data(), f.text.size(),
                                                 pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!r) {
        int line = 1 + (int)std::count(f.text.begin(), f.text.begin() + std::min((size_t)std::max<ptrdiff_t>(r.offset, 0), f.text.size()), '\n');
        KOR_LogError("*KOR_Map.LoadTMX: ERROR %s:%d: not well-formed XML: %s\n", f.name.c_str(), line,
                     r.status == pugi::status_out_of_memory ? "out of memory" : r.description());
        throw LoadFailed();
    }
    for (pugi::xml_node n : f.doc.children())
        if (n.type() == pugi::node_doctype) {
            KOR_LogError("*KOR_Map.LoadTMX: ERROR %s:%d: a DTD (<!DOCTYPE>) is refused: maps and tilesets have none\n",
                         f.name.c_str(), f.line_of(n));
            throw LoadFailed();
        }
}

static bool read_file(XmlFile& f, const std::string& path, std::string* why)
{
    unsigned long long size = 0;
    int failure = 0;
    int fd = KOR_OpenRegularFile(path.c_str(), KOR_MAP_MAX_FILE, &size, &failure);
    if (fd < 0) {
        switch (failure) {
        case KOR_FILE_DIRECTORY: *why = "is a directory"; break;
        case KOR_FILE_NOT_REGULAR: *why = "is not a regular file"; break;
        case KOR_FILE_TOO_LARGE: *why = "is larger than " + std::to_string(KOR_MAP_MAX_FILE) + " bytes"; break;
        default: *why = std::string("cannot be opened: ") + strerror(errno); break;
        }
        return false;
    }
    f.text.resize((size_t)size);
    long long got = size > 0 ? KOR_ReadFile(fd, f.text.data(), (size_t)size) : 0;
    int saved = errno;
    close(fd);
    if (got != (long long)size) {
        *why = got < 0 ? std::string("cannot be read: ") + strerror(saved) : "changed while it was read";
        return false;
    }
    return true;
}

static std::string dir_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void Loader::load(XmlFile& f)
{
    map_name = f.name;
    parse_xml(f, pugi::xml_node(), NULL);
    pugi::xml_node map = f.doc.child("map");
    if (!map) fail(f, f.doc.first_child(), "no <map> element: not a TMX map");
    const char* orientation = map.attribute("orientation").value();
    if (strcmp(orientation, "orthogonal") != 0)
        fail(f, map, "orientation \"%.40s\" is not read: only orthogonal maps are", orientation);
    m.infinite = get_int(f, map, "infinite", 0, 0, 1) == 1;
    m.width = (int)get_int(f, map, "width", -1, m.infinite ? 0 : 1, KOR_MAP_MAX_SIDE);
    m.height = (int)get_int(f, map, "height", -1, m.infinite ? 0 : 1, KOR_MAP_MAX_SIDE);
    if (m.width < 0 || m.height < 0) fail(f, map, "<map> without width or height");
    m.tilewidth = (int)get_int(f, map, "tilewidth", -1, 1, KOR_MAP_MAX_TILE_SIDE);
    m.tileheight = (int)get_int(f, map, "tileheight", -1, 1, KOR_MAP_MAX_TILE_SIDE);
    if (m.tilewidth < 0 || m.tileheight < 0) fail(f, map, "<map> without tilewidth or tileheight");
    const char* order = map.attribute("renderorder").value();
    if (order[0] == '\0' || strcmp(order, "right-down") == 0) m.renderorder = 0;
    else if (strcmp(order, "right-up") == 0) m.renderorder = 1;
    else if (strcmp(order, "left-down") == 0) m.renderorder = 2;
    else if (strcmp(order, "left-up") == 0) m.renderorder = 3;
    else fail(f, map, "renderorder \"%.40s\" is not read", order);
    if (pugi::xml_attribute bg = map.attribute("backgroundcolor")) {
        const char* s = bg.value();
        if (*s == '#') s++;
        size_t n = strlen(s);
        char* end = NULL;
        unsigned long v = strtoul(s, &end, 16);
        if ((n != 6 && n != 8) || *end != '\0') fail(f, map, "backgroundcolor \"%.20s\" is not a colour", bg.value());
        m.background = n == 6 ? (Uint32)(0xFF000000u | v) : (Uint32)v;
    }
    if (map.attribute("parallaxoriginx") || map.attribute("parallaxoriginy"))
        warn(f, map, "the parallax origin is not read");
    read_properties(f, map, m.properties);

    for (pugi::xml_node n : map.children("tileset")) read_tileset(f, n);
    std::sort(m.tilesets.begin(), m.tilesets.end(),
              [](const KOR_MapTileset& a, const KOR_MapTileset& b) { return a.firstgid < b.firstgid; });
    for (size_t i = 1; i < m.tilesets.size(); i++)
        if ((long)m.tilesets[i - 1].firstgid + m.tilesets[i - 1].tilecount > m.tilesets[i].firstgid)
            fail(f, map, "tilesets '%.60s' and '%.60s' overlap (firstgid %d and %d)", m.tilesets[i - 1].name.c_str(),
                 m.tilesets[i].name.c_str(), m.tilesets[i - 1].firstgid, m.tilesets[i].firstgid);

    read_layers(f, map, "", true, 1.0, 0, 0, 0);
    if (warnings > 50)
        KOR_LogError("*KOR_Map.LoadTMX: Warning %s: %ld more warnings like those above\n", f.name.c_str(), warnings - 50);
    if (bad_gids > 20)
        KOR_LogError("*KOR_Map.LoadTMX: ERROR %s: %ld more tile ids beyond every tileset or flagged hexagonal\n",
                     f.name.c_str(), bad_gids - 20);
    if (bad_gids > 0) throw LoadFailed();

    // The world bounds: the map's size, or the chunks' union.
    if (!m.infinite) {
        m.bounds_w = (int)std::min<long long>((long long)m.width * m.tilewidth, INT32_MAX);
        m.bounds_h = (int)std::min<long long>((long long)m.height * m.tileheight, INT32_MAX);
    } else {
        long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool any = false;
        for (const KOR_MapLayer& l : m.layers) {
            if (l.kind != KOR_MAP_LAYER_TILES || l.width == 0 || l.height == 0) continue;
            if (!any) { x0 = l.x; y0 = l.y; x1 = l.x + l.width; y1 = l.y + l.height; any = true; }
            x0 = std::min<long long>(x0, l.x);
            y0 = std::min<long long>(y0, l.y);
            x1 = std::max<long long>(x1, (long long)l.x + l.width);
            y1 = std::max<long long>(y1, (long long)l.y + l.height);
        }
        if ((x1 - x0) > KOR_MAP_MAX_SIDE || (y1 - y0) > KOR_MAP_MAX_SIDE)
            fail(f, map, "the chunks span %lldx%lld cells, over the limit of %d a side", x1 - x0, y1 - y0,
                 KOR_MAP_MAX_SIDE);
        m.width = (int)(x1 - x0);
        m.height = (int)(y1 - y0);
        long long bx = x0 * m.tilewidth, by = y0 * m.tileheight;
        long long bw = (x1 - x0) * m.tilewidth, bh = (y1 - y0) * m.tileheight;
        if (bx < INT32_MIN / 2 || by < INT32_MIN / 2 || bx + bw > INT32_MAX / 2 || by + bh > INT32_MAX / 2)
            fail(f, map, "the chunks lie beyond the world's int range");
        m.bounds_x = (int)bx;
        m.bounds_y = (int)by;
        m.bounds_w = (int)bw;
        m.bounds_h = (int)bh;
    }
}

RawImage& Loader::image(const XmlFile& f, const pugi::xml_node& n, const std::string& path, const char* trans)
{
    // Each file is decoded once, as it is (the entry without a transparent
    // colour); with one, the image is a copy of the decoded one.
    RawImage& plain = raw_images[path + '\n'];
    if (plain.raw == NULL) {
        plain.raw = KOR_SurfaceLoad(path.c_str());
        if (plain.raw == NULL) fail(f, n, "image '%.200s' cannot be loaded: %s", path.c_str(), SDL_GetError());
        spend((long long)plain.raw->w * plain.raw->h);
    }
    if (trans == NULL || trans[0] == '\0') return plain;
    std::string key = path + '\n' + trans;
    auto it = raw_images.find(key);
    if (it != raw_images.end()) return it->second;
    SDL_Surface* raw = KOR_SurfaceCopy(plain.raw, 0, 0, plain.raw->w, plain.raw->h);
    if (raw == NULL) fail(f, n, "image '%.200s' cannot be copied: %s", path.c_str(), SDL_GetError());
    RawImage& ri = raw_images[key];
    ri.raw = raw;
    spend((long long)raw->w * raw->h);
    if (trans != NULL && trans[0] != '\0') {
        const char* s = trans[0] == '#' ? trans + 1 : trans;
        char* end = NULL;
        unsigned long v = strtoul(s, &end, 16);
        if (strlen(s) != 6 || *end != '\0') fail(f, n, "trans=\"%.20s\" is not a colour", trans);
        Uint8 r = (Uint8)(v >> 16), g = (Uint8)(v >> 8), b = (Uint8)v;
        SDL_PixelFormat* fmt = raw->format;
        if (fmt->Amask != 0) {
            // Pixels of that colour become transparent, as the key would make them.
            if (SDL_MUSTLOCK(raw) && SDL_LockSurface(raw) < 0) fail(f, n, "image '%.200s' cannot be locked", path.c_str());
            for (int y = 0; y < raw->h; y++) {
                Uint8* row = (Uint8*)raw->pixels + (size_t)y * raw->pitch;
                for (int x = 0; x < raw->w; x++) {
                    Uint8* p = row + (size_t)x * fmt->BytesPerPixel;
                    Uint32 px = 0;
                    memcpy(&px, p, fmt->BytesPerPixel < 4 ? fmt->BytesPerPixel : 4);
                    Uint8 pr, pg, pb, pa;
                    SDL_GetRGBA(px, fmt, &pr, &pg, &pb, &pa);
                    if (pr == r && pg == g && pb == b) {
                        px = SDL_MapRGBA(fmt, pr, pg, pb, 0);
                        memcpy(p, &px, fmt->BytesPerPixel < 4 ? fmt->BytesPerPixel : 4);
                    }
                }
            }
            if (SDL_MUSTLOCK(raw)) SDL_UnlockSurface(raw);
        } else if (fmt->palette != NULL) {
            // Only a palette entry of exactly that colour is keyed (SDL_MapRGB
            // would give the nearest one).
            for (int i = 0; i < fmt->palette->ncolors; i++) {
                const SDL_Color& c = fmt->palette->colors[i];
                if (c.r == r && c.g == g && c.b == b) {
                    SDL_SetColorKey(raw, SDL_SRCCOLORKEY, (Uint32)i);
                    break;
                }
            }
        } else {
            SDL_SetColorKey(raw, SDL_SRCCOLORKEY, SDL_MapRGB(fmt, r, g, b));
        }
    }
    return ri;
}

static SDL_Surface* converted_or_fail(SDL_Surface* s, Loader& l)
{
    l.spend((long long)s->w * s->h);
    return KOR_SurfaceConvert(s);
}

void Loader::read_tileset(XmlFile& mf, const pugi::xml_node& tn)
{
    if (m.tilesets.size() >= KOR_MAP_MAX_TILESETS)
        fail(mf, tn, "more than %d tilesets", KOR_MAP_MAX_TILESETS);
    KOR_MapTileset ts;
    ts.firstgid = (int)get_int(mf, tn, "firstgid", -1, 1, KOR_MAP_GID_MASK);
    if (ts.firstgid < 0) fail(mf, tn, "<tileset> without firstgid");
    XmlFile* f = &mf;
    pugi::xml_node n = tn;
    if (pugi::xml_attribute src = tn.attribute("source")) {
        std::unique_ptr<XmlFile> tsx(new XmlFile());
        std::string path = path_of(mf, src.value());
        tsx->name = path;
        tsx->dir = dir_of(path);
        std::string why;
        if (!read_file(*tsx, path, &why)) fail(mf, tn, "tileset file '%.200s' %s", path.c_str(), why.c_str());
        parse_xml(*tsx, tn, &mf);
        n = tsx->doc.child("tileset");
        if (!n) fail(*tsx, tsx->doc.first_child(), "no <tileset> element: not a tileset file");
        if (n.attribute("source")) fail(*tsx, n, "a tileset file that names another tileset file is refused");
        ts.source = path;
        f = tsx.get();
        tsx_files.push_back(std::move(tsx));
    }
    ts.name = n.attribute("name").value();
    ts.tilewidth = (int)get_int(*f, n, "tilewidth", 0, 1, KOR_MAP_MAX_TILE_SIDE);
    ts.tileheight = (int)get_int(*f, n, "tileheight", 0, 1, KOR_MAP_MAX_TILE_SIDE);
    ts.spacing = (int)get_int(*f, n, "spacing", 0, 0, KOR_MAP_MAX_TILE_SIDE);
    ts.margin = (int)get_int(*f, n, "margin", 0, 0, KOR_MAP_MAX_TILE_SIDE);
    long declared_count = get_int(*f, n, "tilecount", -1, 0, KOR_MAP_MAX_TILES);
    get_int(*f, n, "columns", 0, 0, KOR_MAP_MAX_TILES);
    const char* render_size = n.attribute("tilerendersize").value();
    if (render_size[0] != '\0' && strcmp(render_size, "tile") != 0)
        warn(*f, n, "tilerendersize \"%.20s\" is not read: tiles are drawn at their own size", render_size);
    if (pugi::xml_node off = n.child("tileoffset")) {
        ts.offset_x = (int)get_int(*f, off, "x", 0, -KOR_MAP_MAX_TILE_SIDE * 16, KOR_MAP_MAX_TILE_SIDE * 16);
        ts.offset_y = (int)get_int(*f, off, "y", 0, -KOR_MAP_MAX_TILE_SIDE * 16, KOR_MAP_MAX_TILE_SIDE * 16);
    }
    read_properties(*f, n, ts.properties);

    pugi::xml_node img = n.child("image");
    if (img) {
        // A grid of tiles cut from one image.
        if (ts.tilewidth <= 0 || ts.tileheight <= 0) fail(*f, n, "a tileset with an image needs tilewidth and tileheight");
        if (!img.attribute("source") || img.child("data"))
            fail(*f, img, "an image embedded in the file is not read: only image files are");
        RawImage& ri = image(*f, img, path_of(*f, img.attribute("source").value()),
                             img.attribute("trans") ? img.attribute("trans").value() : NULL);
        if (ri.converted == NULL) {
            ri.converted = converted_or_fail(ri.raw, *this);
            if (ri.converted == NULL)
                fail(*f, img, "image '%.200s' cannot be converted to the display format: %s",
                     img.attribute("source").value(), SDL_GetError());
            m.images.push_back(ri.converted);
        }
        ts.image = ri.converted;
        grid_raws[ts.firstgid] = ri.raw;
        int iw = ri.raw->w, ih = ri.raw->h;
        long cols = (iw - ts.margin + ts.spacing) / (ts.tilewidth + ts.spacing);
        long rows = (ih - ts.margin + ts.spacing) / (ts.tileheight + ts.spacing);
        if (cols < 0) cols = 0;
        if (rows < 0) rows = 0;
        ts.columns = (int)cols;
        if (cols * rows > KOR_MAP_MAX_TILES) fail(*f, n, "more than %ld tiles in the tileset", KOR_MAP_MAX_TILES);
        ts.tilecount = (int)(cols * rows);
        if (declared_count >= 0 && declared_count != ts.tilecount)
            warn(*f, n, "tilecount %ld, but the image holds %d tiles: the image's count is used", declared_count,
                 ts.tilecount);
    } else {
        // A collection of images, one a tile.
        ts.columns = 0;
        ts.tilecount = 0;
    }
    long max_id = -1;
    size_t tile_elements = 0;
    bool shapes_named = false;
    for (pugi::xml_node t : n.children("tile")) {
        if (t.child("objectgroup") && !shapes_named) {
            warn(*f, t, "the collision shapes of tileset '%.60s' are not read: mark solid tiles with a property",
                 ts.name.c_str());
            shapes_named = true;
        }
        if (++tile_elements > (size_t)KOR_MAP_MAX_TILES) fail(*f, t, "more than %ld tiles in the tileset", KOR_MAP_MAX_TILES);
        KOR_MapTile tile;
        tile.id = (int)get_int(*f, t, "id", -1, 0, KOR_MAP_MAX_TILES - 1);
        if (tile.id < 0) fail(*f, t, "<tile> without id");
        if (img && tile.id >= ts.tilecount) fail(*f, t, "tile id %d beyond the %d tiles of the image", tile.id, ts.tilecount);
        tile.type = t.attribute("class") ? t.attribute("class").value() : t.attribute("type").value();
        read_properties(*f, t, tile.properties);
        if (pugi::xml_node anim = t.child("animation")) {
            for (pugi::xml_node fr : anim.children("frame")) {
                if (tile.animation.size() >= 4096) fail(*f, fr, "more than 4096 frames in an animation");
                KOR_MapFrame frame;
                frame.tile = (int)get_int(*f, fr, "tileid", -1, 0, KOR_MAP_MAX_TILES - 1);
                frame.duration = (int)get_int(*f, fr, "duration", 0, 0, 1 << 30);
                if (frame.tile < 0) fail(*f, fr, "<frame> without tileid");
                tile.animation.push_back(frame);
            }
        }
        if (!img) {
            pugi::xml_node ti = t.child("image");
            if (!ti || !ti.attribute("source") || ti.child("data"))
                fail(*f, t, "a tile of an image collection without an image file");
            if (ti.attribute("x") || ti.attribute("y") ||
                (ti.attribute("width") && t.attribute("width")))
                warn(*f, ti, "a sub-rectangle of a tile's image is not read: the whole image is drawn");
            RawImage& ri = image(*f, ti, path_of(*f, ti.attribute("source").value()),
                                 ti.attribute("trans") ? ti.attribute("trans").value() : NULL);
            if (ri.raw->w > KOR_MAP_MAX_TILE_SIDE || ri.raw->h > KOR_MAP_MAX_TILE_SIDE)
                fail(*f, ti, "a tile image of %dx%d pixels, over the limit of %d a side", ri.raw->w, ri.raw->h,
                     KOR_MAP_MAX_TILE_SIDE);
            if (ri.converted == NULL) {
                ri.converted = converted_or_fail(ri.raw, *this);
                if (ri.converted == NULL)
                    fail(*f, ti, "image '%.200s' cannot be converted to the display format: %s",
                         ti.attribute("source").value(), SDL_GetError());
                m.images.push_back(ri.converted);
            }
            tile.image = ri.converted;
            if (tile_raws.count({ts.firstgid, tile.id}) != 0) fail(*f, t, "tile id %d appears twice", tile.id);
            tile_raws[{ts.firstgid, tile.id}] = ri.raw;
            ri.raw->refcount++;
            ts.tilewidth = std::max(ts.tilewidth, ri.raw->w);
            ts.tileheight = std::max(ts.tileheight, ri.raw->h);
            max_id = std::max<long>(max_id, tile.id);
        }
        ts.tiles.push_back(std::move(tile));
    }
    std::sort(ts.tiles.begin(), ts.tiles.end(), [](const KOR_MapTile& a, const KOR_MapTile& b) { return a.id < b.id; });
    for (size_t i = 1; i < ts.tiles.size(); i++)
        if (ts.tiles[i].id == ts.tiles[i - 1].id) fail(*f, n, "tile id %d appears twice", ts.tiles[i].id);
    if (!img) ts.tilecount = (int)(max_id + 1);
    for (const KOR_MapTile& t : ts.tiles)
        for (const KOR_MapFrame& fr : t.animation)
            if (fr.tile >= ts.tilecount || (!img && ts.tile(fr.tile) == NULL))
                fail(*f, n, "tile %d's animation shows tile %d, which the tileset does not have", t.id, fr.tile);
    if ((long long)ts.firstgid + ts.tilecount - 1 > (long long)KOR_MAP_GID_MASK)
        fail(mf, tn, "the tileset's gids run past the largest gid");
    if (n.child("grid") && strcmp(n.child("grid").attribute("orientation").value(), "isometric") == 0)
        warn(*f, n, "an isometric tile grid is not read (it only places tile objects in the editor)");
    m.tilesets.push_back(std::move(ts));
}

void Loader::read_layers(XmlFile& f, const pugi::xml_node& parent, const std::string& group, bool visible,
                         double opacity, int ox, int oy, int depth)
{
    for (pugi::xml_node n : parent.children()) {
        const char* kind = n.name();
        bool tiles = strcmp(kind, "layer") == 0, objs = strcmp(kind, "objectgroup") == 0;
        bool grp = strcmp(kind, "group") == 0, imagelayer = strcmp(kind, "imagelayer") == 0;
        if (!tiles && !objs && !grp && !imagelayer) continue;
        if (++layer_count > KOR_MAP_MAX_LAYERS) fail(f, n, "more than %d layers", KOR_MAP_MAX_LAYERS);
        bool vis = visible && get_int(f, n, "visible", 1, 0, 1) == 1;
        double op = get_double(f, n, "opacity", 1.0);
        if (op < 0 || op > 1) fail(f, n, "opacity %g is not between 0 and 1", op);
        op *= opacity;
        int lx = ox + get_offset(f, n, "offsetx");
        int ly = oy + get_offset(f, n, "offsety");
        if (n.attribute("tintcolor")) warn(f, n, "the tint colour of layer '%.60s' is not drawn", n.attribute("name").value());
        if ((n.attribute("parallaxx") && get_double(f, n, "parallaxx", 1) != 1) ||
            (n.attribute("parallaxy") && get_double(f, n, "parallaxy", 1) != 1))
            warn(f, n, "the parallax factor of layer '%.60s' is not read: it scrolls with the map",
                 n.attribute("name").value());
        if (grp) {
            if (depth >= 32) fail(f, n, "group layers nested more than 32 deep");
            std::string name = n.attribute("name").value();
            read_layers(f, n, group.empty() ? name : group + "/" + name, vis, op, lx, ly, depth + 1);
            continue;
        }
        KOR_MapLayer l;
        l.kind = tiles ? KOR_MAP_LAYER_TILES : objs ? KOR_MAP_LAYER_OBJECTS : KOR_MAP_LAYER_IMAGE;
        l.id = (int)get_int(f, n, "id", 0, INT32_MIN, INT32_MAX);
        l.name = n.attribute("name").value();
        l.group = group;
        l.visible = vis;
        l.opacity = op;
        l.offset_x = lx;
        l.offset_y = ly;
        read_properties(f, n, l.properties);
        if (tiles) read_tile_layer(f, n, l);
        else if (objs) read_objects(f, n, l);
        else read_image_layer(f, n, l);
        m.layers.push_back(std::move(l));
    }
}

// The value of a base64 digit, or -1.
static int b64(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The line within text of its byte at, counted from the line text starts on.
static int line_in(const char* text, size_t at, int first_line)
{
    return first_line + (int)std::count(text, text + at, '\n');
}

void Loader::read_data(const XmlFile& f, const pugi::xml_node& data, const pugi::xml_node& where,
                       const char* encoding, const char* compression, uint32_t* out, size_t count)
{
    const int line0 = f.line_of(where);
    // The text's own line, for errors inside it: the line of its element's
    // end plus the newlines up to the fault.
    const char* text = where.text().get();
    size_t text_len = strlen(text);
    auto fail_at = [&](size_t at, const char* what) {
        KOR_LogError("*KOR_Map.LoadTMX: ERROR %s:%d: %s\n", f.name.c_str(), line_in(text, at, line0), what);
        throw LoadFailed();
    };
    if (encoding[0] == '\0') {
        if (compression[0] != '\0') fail(f, data, "compression without an encoding");
        size_t i = 0;
        for (pugi::xml_node t : where.children("tile")) {
            if (i >= count) fail(f, t, "more than the layer's %zu cells of <tile> elements", count);
            long long v = 0;
            if (pugi::xml_attribute g = t.attribute("gid")) {
                const char* s = g.value();
                char* end = NULL;
                errno = 0;
                v = strtoll(s, &end, 10);
                if (end == s || *end != '\0' || errno != 0 || v < 0 || v > 0xFFFFFFFFll)
                    fail(f, t, "gid \"%.40s\" is not a tile id", s);
            }
            out[i++] = (uint32_t)v;
        }
        return;
    }
    if (strcmp(encoding, "csv") == 0) {
        if (compression[0] != '\0') fail(f, data, "compression \"%.20s\" of CSV data is not read", compression);
        size_t i = 0, p = 0;
        for (;;) {
            while (p < text_len && isspace((unsigned char)text[p])) p++;
            if (p >= text_len) break;
            if (!isdigit((unsigned char)text[p])) fail_at(p, "CSV data holds something that is not a tile id");
            unsigned long long v = 0;
            while (p < text_len && isdigit((unsigned char)text[p])) {
                v = v * 10 + (unsigned)(text[p] - '0');
                if (v > 0xFFFFFFFFull) fail_at(p, "CSV data holds a tile id beyond 32 bits");
                p++;
            }
            if (i >= count) fail_at(p, "CSV data holds more tile ids than the layer's cells");
            out[i++] = (uint32_t)v;
            while (p < text_len && isspace((unsigned char)text[p])) p++;
            if (p < text_len) {
                if (text[p] != ',') fail_at(p, "CSV data holds something that is not a tile id");
                p++;
            }
        }
        if (i != count) {
            char what[128];
            snprintf(what, sizeof what, "CSV data holds %zu tile ids, the layer %zu cells", i, count);
            fail_at(text_len, what);
        }
        return;
    }
    if (strcmp(encoding, "base64") != 0) fail(f, data, "encoding \"%.20s\" is not read", encoding);

    // Base64, white space ignored, padding only at the end.
    std::vector<unsigned char> bytes;
    bytes.reserve(text_len / 4 * 3 + 3);
    unsigned acc = 0;
    int bits = 0, pad = 0;
    for (size_t p = 0; p < text_len; p++) {
        unsigned char c = (unsigned char)text[p];
        if (isspace(c)) continue;
        if (c == '=') {
            pad++;
            continue;
        }
        int v = b64(c);
        if (v < 0 || pad > 0) fail_at(p, "malformed base64 data");
        acc = (acc << 6) | (unsigned)v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back((unsigned char)(acc >> bits));
        }
    }
    if (pad > 2 || bits >= 6 || (acc & ((1u << bits) - 1)) != 0) fail_at(text_len, "malformed base64 data");

    const size_t want = count * 4;
    std::vector<unsigned char> raw_out;
    const unsigned char* src = bytes.data();
    size_t got = 0;
    if (compression[0] == '\0') {
        if (bytes.size() != want)
            fail(f, data, "base64 data holds %zu bytes, the layer's %zu cells %zu", bytes.size(), count, want);
    } else if (strcmp(compression, "zlib") == 0 || strcmp(compression, "gzip") == 0) {
        raw_out.resize(want);
        z_stream z;
        memset(&z, 0, sizeof z);
        int bits_window = strcmp(compression, "gzip") == 0 ? 15 + 16 : 15;
        if (inflateInit2(&z, bits_window) != Z_OK) fail(f, data, "zlib cannot start: out of memory");
        z.next_in = bytes.data();
        z.avail_in = (uInt)bytes.size();
        z.next_out = raw_out.data();
        z.avail_out = (uInt)want;
        int r = Z_OK;
        while (r == Z_OK && z.avail_out > 0) r = inflate(&z, Z_NO_FLUSH);
        got = want - z.avail_out;
        bool more = false;
        if (r == Z_OK && z.avail_out == 0) {
            // Full: the stream must end here, without a byte more.
            unsigned char extra;
            z.next_out = &extra;
            z.avail_out = 1;
            r = inflate(&z, Z_NO_FLUSH);
            more = z.avail_out == 0;
        }
        inflateEnd(&z);
        if (more) fail(f, data, "%s data decompresses to more than the layer's %zu bytes", compression, want);
        if (r == Z_MEM_ERROR) fail(f, data, "%s data cannot be decompressed: out of memory", compression);
        if (r != Z_STREAM_END) fail(f, data, "%s data is malformed or cut short", compression);
        if (got != want) fail(f, data, "%s data decompresses to %zu bytes, the layer's cells %zu", compression, got, want);
        src = raw_out.data();
    } else if (strcmp(compression, "zstd") == 0) {
        raw_out.resize(want);
        ZSTD_DCtx* z = ZSTD_createDCtx();
        if (z == NULL) fail(f, data, "zstd cannot start: out of memory");
        ZSTD_inBuffer in = { bytes.data(), bytes.size(), 0 };
        ZSTD_outBuffer o = { raw_out.data(), want, 0 };
        size_t r = 1;
        bool bad = false, more = false;
        while (in.pos < in.size && o.pos < o.size) {
            r = ZSTD_decompressStream(z, &o, &in);
            if (ZSTD_isError(r)) { bad = true; break; }
            if (r == 0 && in.pos == in.size) break;
        }
        if (!bad && o.pos == o.size && r != 0) {
            // Full: the frame must end here, without a byte more.
            unsigned char extra;
            ZSTD_outBuffer one = { &extra, 1, 0 };
            r = ZSTD_decompressStream(z, &one, &in);
            if (ZSTD_isError(r)) bad = true;
            more = one.pos > 0;
        }
        const char* why = bad ? ZSTD_getErrorName(r) : "";
        ZSTD_freeDCtx(z);
        got = o.pos;
        if (more) fail(f, data, "zstd data decompresses to more than the layer's %zu bytes", want);
        if (bad) fail(f, data, "zstd data is malformed: %s", why);
        if (r != 0 || in.pos != in.size) fail(f, data, "zstd data is cut short or followed by more");
        if (got != want) fail(f, data, "zstd data decompresses to %zu bytes, the layer's cells %zu", got, want);
        src = raw_out.data();
    } else {
        fail(f, data, "compression \"%.20s\" is not read", compression);
    }
    for (size_t i = 0; i < count; i++)
        out[i] = (uint32_t)src[4 * i] | ((uint32_t)src[4 * i + 1] << 8) | ((uint32_t)src[4 * i + 2] << 16) |
                 ((uint32_t)src[4 * i + 3] << 24);
}

void Loader::read_tile_layer(XmlFile& f, const pugi::xml_node& n, KOR_MapLayer& l)
{
    pugi::xml_node data = n.child("data");
    const char* encoding = data.attribute("encoding").value();
    const char* compression = data.attribute("compression").value();
    if (!m.infinite) {
        l.width = (int)get_int(f, n, "width", m.width, 0, KOR_MAP_MAX_SIDE);
        l.height = (int)get_int(f, n, "height", m.height, 0, KOR_MAP_MAX_SIDE);
        l.x = (int)get_int(f, n, "x", 0, -KOR_MAP_MAX_SIDE, KOR_MAP_MAX_SIDE);
        l.y = (int)get_int(f, n, "y", 0, -KOR_MAP_MAX_SIDE, KOR_MAP_MAX_SIDE);
        long cells = (long)l.width * l.height;
        if (cells > KOR_MAP_MAX_CELLS)
            fail(f, n, "layer '%.60s' of %dx%d cells, over the limit of %ld cells", l.name.c_str(), l.width, l.height,
                 KOR_MAP_MAX_CELLS);
        all_cells += cells;
        if (all_cells > KOR_MAP_MAX_ALL_CELLS) fail(f, n, "more than %ld cells in all layers", KOR_MAP_MAX_ALL_CELLS);
        if (!data) fail(f, n, "tile layer '%.60s' without <data>", l.name.c_str());
        if (data.child("chunk")) fail(f, data, "chunks in a map that is not infinite");
        l.gids.assign((size_t)cells, 0);
        read_data(f, data, data, encoding, compression, l.gids.data(), (size_t)cells);
    } else {
        // The chunks' union first, checked, then each chunk into its place.
        long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool any = false;
        size_t chunks = 0;
        if (data) {
            for (pugi::xml_node c : data.children("chunk")) {
                if (++chunks > (size_t)KOR_MAP_MAX_CELLS) fail(f, c, "too many chunks");
                long cx = get_int(f, c, "x", 0, -(1L << 30), 1L << 30), cy = get_int(f, c, "y", 0, -(1L << 30), 1L << 30);
                long cw = get_int(f, c, "width", -1, 1, KOR_MAP_MAX_SIDE);
                long ch = get_int(f, c, "height", -1, 1, KOR_MAP_MAX_SIDE);
                if (cw < 0 || ch < 0) fail(f, c, "<chunk> without width or height");
                if (!any) { x0 = cx; y0 = cy; x1 = cx + cw; y1 = cy + ch; any = true; }
                x0 = std::min<long long>(x0, cx);
                y0 = std::min<long long>(y0, cy);
                x1 = std::max<long long>(x1, cx + cw);
                y1 = std::max<long long>(y1, cy + ch);
                if (x1 - x0 > KOR_MAP_MAX_SIDE || y1 - y0 > KOR_MAP_MAX_SIDE || (x1 - x0) * (y1 - y0) > KOR_MAP_MAX_CELLS)
                    fail(f, c, "the chunks of layer '%.60s' span more than %ld cells", l.name.c_str(), KOR_MAP_MAX_CELLS);
            }
        }
        l.x = (int)x0;
        l.y = (int)y0;
        l.width = (int)(x1 - x0);
        l.height = (int)(y1 - y0);
        long cells = (long)l.width * l.height;
        all_cells += cells;
        if (all_cells > KOR_MAP_MAX_ALL_CELLS) fail(f, n, "more than %ld cells in all layers", KOR_MAP_MAX_ALL_CELLS);
        l.gids.assign((size_t)cells, 0);
        if (data) {
            std::vector<uint32_t> chunk;
            for (pugi::xml_node c : data.children("chunk")) {
                long cx = get_int(f, c, "x", 0, INT32_MIN, INT32_MAX), cy = get_int(f, c, "y", 0, INT32_MIN, INT32_MAX);
                long cw = get_int(f, c, "width", 0, 1, KOR_MAP_MAX_SIDE), ch = get_int(f, c, "height", 0, 1, KOR_MAP_MAX_SIDE);
                chunk.assign((size_t)(cw * ch), 0);
                read_data(f, data, c, encoding, compression, chunk.data(), chunk.size());
                for (long r = 0; r < ch; r++)
                    for (long q = 0; q < cw; q++) {
                        uint32_t g = chunk[(size_t)(r * cw + q)];
                        if (g != 0)
                            l.gids[(size_t)(cy - l.y + r) * (size_t)l.width + (size_t)(cx - l.x + q)] = g;
                    }
            }
        }
    }
    check_gids(f, data ? data : n, l);
}

void Loader::check_gids(const XmlFile& f, const pugi::xml_node& n, KOR_MapLayer& l)
{
    int alpha = (int)std::lround(l.opacity * 255);
    l.cells.assign(l.gids.size(), 0);
    for (size_t i = 0; i < l.gids.size(); i++) {
        uint32_t g = l.gids[i];
        if (g == 0) continue;
        bool hex = (g & KOR_MAP_FLIP_HEX) != 0, beyond = m.tilesetOf(g, NULL) == NULL;
        if (hex || beyond) {
            // Every such cell is a problem of its own: the first 20 are named,
            // and the load goes on to find those of other layers before it fails.
            if (++bad_gids <= 20) {
                long long cx = (long long)l.x + (long long)(i % (size_t)l.width);
                long long cy = (long long)l.y + (long long)(i / (size_t)l.width);
                if (hex)
                    KOR_LogError("*KOR_Map.LoadTMX: ERROR %s:%d: gid %u of layer '%.60s' (cell %lld, %lld) carries the "
                                 "hexagonal rotation flag\n", f.name.c_str(), f.line_of(n), g, l.name.c_str(), cx, cy);
                else
                    KOR_LogError("*KOR_Map.LoadTMX: ERROR %s:%d: tile id %u of layer '%.60s' (cell %lld, %lld) lies "
                                 "beyond every tileset\n", f.name.c_str(), f.line_of(n), g & KOR_MAP_GID_MASK,
                                 l.name.c_str(), cx, cy);
            }
            continue;
        }
        if (alpha > 0) {
            // Neighbouring cells often hold the same gid.
            if (i > 0 && l.gids[i - 1] == g && l.cells[i - 1] != 0) l.cells[i] = l.cells[i - 1];
            else l.cells[i] = variant(g, alpha, false);
        }
    }
}

static SDL_Surface* faded_copy(SDL_Surface* img, int alpha);

void Loader::read_image_layer(XmlFile& f, const pugi::xml_node& n, KOR_MapLayer& l)
{
    if (get_int(f, n, "repeatx", 0, 0, 1) == 1 || get_int(f, n, "repeaty", 0, 0, 1) == 1)
        warn(f, n, "image layer '%.60s' is drawn once: repeating it is not read", l.name.c_str());
    pugi::xml_node img = n.child("image");
    if (!img) return;  // an image layer without an image shows nothing
    if (!img.attribute("source") || img.child("data"))
        fail(f, img, "an image embedded in the file is not read: only image files are");
    if (img.attribute("source").value()[0] == '\0') return;
    RawImage& ri = image(f, img, path_of(f, img.attribute("source").value()),
                         img.attribute("trans") ? img.attribute("trans").value() : NULL);
    if (ri.converted == NULL) {
        ri.converted = converted_or_fail(ri.raw, *this);
        if (ri.converted == NULL)
            fail(f, img, "image '%.200s' cannot be converted to the display format: %s",
                 img.attribute("source").value(), SDL_GetError());
        m.images.push_back(ri.converted);
    }
    int alpha = (int)std::lround(l.opacity * 255);
    l.image = ri.converted;
    if (alpha <= 0) {
        l.image = NULL;
    } else if (alpha < 255) {
        spend((long long)ri.raw->w * ri.raw->h);
        SDL_Surface* faded = faded_copy(ri.converted, alpha);
        if (faded == NULL) fail(f, img, "a faded copy of image '%.200s' cannot be made: %s",
                                img.attribute("source").value(), SDL_GetError());
        m.images.push_back(faded);
        l.image = faded;
    }
}

void Loader::read_objects(XmlFile& f, const pugi::xml_node& n, KOR_MapLayer& l)
{
    for (pugi::xml_node o : n.children("object")) {
        if (++objects > KOR_MAP_MAX_OBJECTS) fail(f, o, "more than %ld objects", KOR_MAP_MAX_OBJECTS);
        KOR_MapObject ob;
        if (o.attribute("template")) warn(f, o, "object template '%.100s' is not read", o.attribute("template").value());
        ob.id = (int)get_int(f, o, "id", 0, INT32_MIN, INT32_MAX);
        ob.name = o.attribute("name").value();
        ob.type = o.attribute("class") ? o.attribute("class").value() : o.attribute("type").value();
        ob.x = get_double(f, o, "x", 0);
        ob.y = get_double(f, o, "y", 0);
        ob.width = get_double(f, o, "width", 0);
        ob.height = get_double(f, o, "height", 0);
        ob.rotation = get_double(f, o, "rotation", 0);
        ob.visible = get_int(f, o, "visible", 1, 0, 1) == 1;
        if (pugi::xml_attribute g = o.attribute("gid")) {
            long long v = 0;
            const char* s = g.value();
            char* end = NULL;
            errno = 0;
            v = strtoll(s, &end, 10);
            if (end == s || *end != '\0' || errno != 0 || v <= 0 || v > 0xFFFFFFFFll)
                fail(f, o, "gid \"%.40s\" is not a tile id", s);
            ob.gid = (uint32_t)v;
            if (m.tilesetOf(ob.gid, NULL) == NULL)
                fail(f, o, "tile object's id %u lies beyond every tileset", ob.gid & KOR_MAP_GID_MASK);
            ob.kind = KOR_MAP_OBJECT_TILE;
        } else if (o.child("ellipse")) {
            ob.kind = KOR_MAP_OBJECT_ELLIPSE;
        } else if (o.child("point")) {
            ob.kind = KOR_MAP_OBJECT_POINT;
        } else if (o.child("text")) {
            ob.kind = KOR_MAP_OBJECT_TEXT;
        } else if (pugi::xml_node poly = o.child("polygon") ? o.child("polygon") : o.child("polyline")) {
            ob.kind = o.child("polygon") ? KOR_MAP_OBJECT_POLYGON : KOR_MAP_OBJECT_POLYLINE;
            // The bounds of its points, which are relative to (x, y).
            const char* s = poly.attribute("points").value();
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            bool any = false;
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
                if (!any) { x0 = x1 = px; y0 = y1 = py; any = true; }
                x0 = std::min(x0, px); x1 = std::max(x1, px);
                y0 = std::min(y0, py); y1 = std::max(y1, py);
            }
            ob.x += x0;
            ob.y += y0;
            ob.width = x1 - x0;
            ob.height = y1 - y0;
        }
        read_properties(f, o, ob.properties);
        l.objects.push_back(std::move(ob));
    }
}

// Flips a copy of the w by h block at (x, y) of raw: diagonally (x and y
// swapped) first, then horizontally, then vertically, as Tiled applies the
// flags. The result has raw's format, palette and colour key.
static SDL_Surface* flipped_copy(SDL_Surface* raw, int x, int y, int w, int h, uint32_t flags)
{
    SDL_Surface* block = KOR_SurfaceCopy(raw, x, y, w, h);
    if (block == NULL || (flags & (KOR_MAP_FLIP_H | KOR_MAP_FLIP_V | KOR_MAP_FLIP_D)) == 0) return block;
    bool d = (flags & KOR_MAP_FLIP_D) != 0;
    int ow = d ? h : w, oh = d ? w : h;
    SDL_PixelFormat* fmt = block->format;
    SDL_Surface* out = SDL_CreateRGBSurface(SDL_SWSURFACE, ow, oh, fmt->BitsPerPixel, fmt->Rmask, fmt->Gmask,
                                            fmt->Bmask, fmt->Amask);
    if (out == NULL) {
        SDL_FreeSurface(block);
        return NULL;
    }
    if (fmt->palette != NULL && out->format->palette != NULL)
        SDL_SetColors(out, fmt->palette->colors, 0, fmt->palette->ncolors);
    if (block->flags & SDL_SRCCOLORKEY) SDL_SetColorKey(out, SDL_SRCCOLORKEY, fmt->colorkey);
    if (fmt->Amask != 0) SDL_SetAlpha(out, SDL_SRCALPHA, SDL_ALPHA_OPAQUE);
    else SDL_SetAlpha(out, 0, SDL_ALPHA_OPAQUE);
    int bpp = fmt->BytesPerPixel;
    // Neither surface is RLE-encoded or locked by anyone else: both are new.
    SDL_LockSurface(block);
    SDL_LockSurface(out);
    for (int oy = 0; oy < oh; oy++)
        for (int ox = 0; ox < ow; ox++) {
            int tx = (flags & KOR_MAP_FLIP_H) ? ow - 1 - ox : ox;
            int ty = (flags & KOR_MAP_FLIP_V) ? oh - 1 - oy : oy;
            int sx = d ? ty : tx, sy = d ? tx : ty;
            memcpy((Uint8*)out->pixels + (size_t)oy * out->pitch + (size_t)ox * bpp,
                   (const Uint8*)block->pixels + (size_t)sy * block->pitch + (size_t)sx * bpp, (size_t)bpp);
        }
    SDL_UnlockSurface(out);
    SDL_UnlockSurface(block);
    SDL_FreeSurface(block);
    return out;
}

// A copy of img (display format) with every pixel's alpha scaled by alpha
// out of 255, keyed pixels transparent; null when memory runs out.
static SDL_Surface* faded_copy(SDL_Surface* img, int alpha)
{
    SDL_Surface* out = KOR_DisplayFormatAlpha(img);
    if (out == NULL) return NULL;
    SDL_PixelFormat* fmt = out->format;
    if (SDL_MUSTLOCK(out) && SDL_LockSurface(out) < 0) {
        SDL_FreeSurface(out);
        return NULL;
    }
    for (int y = 0; y < out->h; y++) {
        Uint32* row = (Uint32*)((Uint8*)out->pixels + (size_t)y * out->pitch);
        for (int x = 0; x < out->w; x++) {
            Uint32 a = (row[x] & fmt->Amask) >> fmt->Ashift;
            a = (a * (Uint32)alpha + 127) / 255;
            row[x] = (row[x] & ~fmt->Amask) | ((a << fmt->Ashift) & fmt->Amask);
        }
    }
    if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
    SDL_SetAlpha(out, SDL_SRCALPHA, SDL_ALPHA_OPAQUE);
    return out;
}

SDL_Surface* Loader::tile_surface(const KOR_MapTileset& ts, int id, uint32_t flags, int alpha,
                                  int* w, int* h)
{
    SDL_Surface* raw = NULL;
    int x = 0, y = 0, tw = ts.tilewidth, th = ts.tileheight;
    if (ts.image != NULL) {
        // The grid's raw image: the one converted into ts.image.
        auto it = grid_raws.find(ts.firstgid);
        if (it != grid_raws.end()) raw = it->second;
        x = ts.margin + (id % ts.columns) * (ts.tilewidth + ts.spacing);
        y = ts.margin + (id / ts.columns) * (ts.tileheight + ts.spacing);
    } else {
        auto it = tile_raws.find({ts.firstgid, id});
        if (it == tile_raws.end()) return NULL;
        raw = it->second;
        tw = raw->w;
        th = raw->h;
    }
    if (raw == NULL) return NULL;
    spend((long long)tw * th);
    SDL_Surface* block = flipped_copy(raw, x, y, tw, th, flags);
    if (block == NULL) return NULL;
    SDL_Surface* out = KOR_SurfaceConvert(block);
    SDL_FreeSurface(block);
    if (out != NULL && alpha < 255) {
        SDL_Surface* faded = faded_copy(out, alpha);
        SDL_FreeSurface(out);
        out = faded;
    }
    if (out != NULL) {
        *w = out->w;
        *h = out->h;
    }
    return out;
}

uint32_t Loader::variant(uint32_t gid, int alpha, bool still)
{
    uint64_t key = variant_key(gid, alpha, still);
    auto found = variant_index.find(key);
    if (found != variant_index.end()) return found->second;
    int id = 0;
    const KOR_MapTileset* ts = m.tilesetOf(gid, &id);
    if (ts == NULL) return 0;
    if ((long)m.variants.size() >= KOR_MAP_MAX_VARIANTS) {
        KOR_LogError("*KOR_Map.LoadTMX: ERROR more than %ld distinct flipped, faded or animated tiles\n",
                     KOR_MAP_MAX_VARIANTS);
        throw LoadFailed();
    }
    const KOR_MapTile* info = ts->tile(id);
    std::unique_ptr<KOR_MapVariant> v(new KOR_MapVariant());
    uint32_t flags = gid & ~KOR_MAP_GID_MASK;
    uint32_t index = 0;
    if (!still && info != NULL && !info->animation.empty()) {
        // Reserve this variant's place first: its frames come after it.
        m.variants.push_back(v.release());
        index = (uint32_t)m.variants.size();
        variant_index[key] = index;
        long t = 0;
        for (const KOR_MapFrame& fr : info->animation) {
            uint32_t frame = variant(((uint32_t)ts->firstgid + (uint32_t)fr.tile) | flags, alpha, true);
            t += fr.duration;
            KOR_MapVariant* self = m.variants[index - 1];
            self->frames.push_back((int)frame - 1);
            self->ends.push_back(t);
        }
        KOR_MapVariant* self = m.variants[index - 1];
        self->period = t;
        if (t <= 0 || self->frames.empty()) {
            // An animation without time shows its first frame.
            *self = *m.variants[self->frames.empty() ? index - 1 : (size_t)self->frames[0]];
            self->frames.clear();
            self->ends.clear();
            self->period = 0;
        }
        return index;
    }
    int w = ts->tilewidth, h = ts->tileheight;
    // Every tile drawn gets an image of its own, so that a draw blits whole
    // small images (an RLE blit from the middle of a large one scans its
    // rows from their start).
    if (flags == 0 && alpha == 255 && ts->image == NULL) {
        if (info != NULL && info->image != NULL) {
            v->image = info->image;
            w = info->image->w;
            h = info->image->h;
        }
    } else {
        SDL_Surface* s = tile_surface(*ts, id, flags, alpha, &w, &h);
        if (s == NULL && (ts->image != NULL || (info != NULL && info->image != NULL))) {
            KOR_LogError("*KOR_Map.LoadTMX: ERROR a flipped or faded copy of tile %d of tileset '%.60s' cannot be "
                         "made: %s\n", id, ts->name.c_str(), SDL_GetError());
            throw LoadFailed();
        }
        if (s != NULL) m.images.push_back(s);
        v->image = s;
    }
    if (ts->image == NULL && v->image == NULL) w = h = 0;
    v->w = w;
    v->h = h;
    if (v->image != NULL) {
        SDL_Surface* screen = SDL_GetVideoSurface();
        Uint32 fl = v->image->flags;
        if ((fl & (SDL_SRCCOLORKEY | SDL_SRCALPHA)) == 0 && screen != NULL &&
            v->image->format->BitsPerPixel == screen->format->BitsPerPixel &&
            v->image->format->Rmask == screen->format->Rmask && v->image->format->Gmask == screen->format->Gmask &&
            v->image->format->Bmask == screen->format->Bmask) {
            v->how = KOR_MAP_DRAW_COPY;
        } else if ((fl & SDL_SRCCOLORKEY) != 0 && (fl & SDL_SRCALPHA) == 0) {
            v->runs = KOR_MakeRuns(v->image);
            if (v->runs != NULL) v->how = KOR_MAP_DRAW_RUNS;
        }
    }
    // At the cell's bottom-left corner, moved by the tileset's offset.
    v->dx = ts->offset_x;
    v->dy = m.tileheight - h + ts->offset_y;
    m.reach_left = std::max(m.reach_left, -v->dx);
    m.reach_right = std::max(m.reach_right, v->dx + w - m.tilewidth);
    m.reach_up = std::max(m.reach_up, -v->dy);
    m.reach_down = std::max(m.reach_down, v->dy + h - m.tileheight);
    m.variants.push_back(v.release());
    index = (uint32_t)m.variants.size();
    variant_index[key] = index;
    return index;
}

}  // namespace

int KOR_Map::LoadTMXMemory(const char* data, size_t size, const char* dir, const char* name)
{
    free();
    const char* shown = name != NULL ? name : "(memory)";
    if (data == NULL) {
        KOR_LogError("*KOR_Map.LoadTMX: ERROR %s: no map data\n", shown);
        return 1;
    }
    if (size > KOR_MAP_MAX_FILE) {
        KOR_LogError("*KOR_Map.LoadTMX: ERROR %s: %zu bytes, larger than %u\n", shown, size, KOR_MAP_MAX_FILE);
        return 1;
    }
    int status = 1;
    try {
        XmlFile f;
        f.name = shown;
        f.dir = dir != NULL ? dir : "";
        f.text.assign(data, data + size);
        Loader loader(*this);
        loader.load(f);
        status = 0;
    } catch (const LoadFailed&) {
    } catch (const std::bad_alloc&) {
        KOR_LogError("*KOR_Map.LoadTMX: ERROR %s: out of memory\n", shown);
    }
    if (status != 0) {
        free();
        return 1;
    }
    int tile_layers = 0;
    for (const KOR_MapLayer& l : layers) tile_layers += l.kind == KOR_MAP_LAYER_TILES;
    KOR_Log("*KOR_Map.LoadTMX: Loaded map '%s': %dx%d cells of %dx%d pixels, %zu layers, %zu tilesets\n", shown,
            width, height, tilewidth, tileheight, layers.size(), tilesets.size());
    (void)tile_layers;
    return 0;
}

int KOR_Map::LoadTMX(const char* path)
{
    free();
    if (path == NULL) {
        KOR_LogError("*KOR_Map.LoadTMX: ERROR no map file given\n");
        return 1;
    }
    std::string why, dir;
    std::vector<char> text;
    try {
        dir = dir_of(path);
        XmlFile f;
        if (!read_file(f, path, &why)) {
            KOR_LogError("*KOR_Map.LoadTMX: ERROR map file '%s' %s\n", path, why.c_str());
            return 1;
        }
        text.swap(f.text);
    } catch (const std::bad_alloc&) {
        KOR_LogError("*KOR_Map.LoadTMX: ERROR %s: out of memory\n", path);
        return 1;
    } catch (const LoadFailed&) {
        return 1;
    }
    return LoadTMXMemory(text.data(), text.size(), dir.c_str(), path);
}
