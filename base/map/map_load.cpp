/*
 * Turns the XML of a TMX map into a filled KOR_Map. LoadTMX reads the file and passes its text to
 * LoadTMXMemory, which runs a Loader; CheckTMX runs one in checking mode. Loader::load takes map
 * attributes, tilesets, layers and bounds in that order, because gids are resolved against the
 * tilesets and an infinite map's bounds come from its layers. A refusal travels as a
 * KOR_MapLoadFailed exception: a plain load ends and the map is freed, while checking catches it
 * around single elements, counts it and goes on.
 */
#include "map_tmx.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/engine_log.h"
#include "internal/map_data.h"
#include "internal/map_objects.h"
#include "internal/map_read.h"
#include "internal/map_tileset.h"
#include "internal/map_variant.h"

// The XML walk of a map load: the <map> element and its bounds, the layers
// in drawing order (group layers flattened into the layers they hold), each
// tile layer's data, objects and image layers. Tilesets are read by
// map_tileset.cpp, layer data decoded by map_data.cpp, the tiles as drawn
// made by map_variant.cpp.

namespace {

// Holds the state of one load. Its counters run over the whole file and are never reset, so each
// load needs a new Loader. The order of the members matters: r must be declared before images,
// which is constructed from it.
class Loader {
public:
    // checking: go on past a refused tileset, layer or object (each named
    // in its ERROR line) to list every problem of the file.
    Loader(KOR_Map& map, bool checking) : r(map), images(r), m(map), check(checking) {}

    void load(KOR_MapXml& f);

    // In checking, the problems found (ERROR lines written).
    long problems = 0;

private:
    KOR_MapReader r;
    KOR_MapVariants images;
    KOR_Map& m;
    // Running total over the tile layers, counting each layer's full rectangle. It is compared
    // with its limit before the layer's gids are allocated.
    long all_cells = 0;
    long long chunk_cells = 0;  // of every chunk, as each is inflated: chunks may lie over each other
    long bad_gids = 0;     // tile ids beyond every tileset: each reported, the load fails at its end
    // Counted over all object layers together, refused objects included.
    long objects = 0;
    // Counts group elements too, so it can be larger than m.layers.size().
    int layer_count = 0;
    const bool check;
    long refused_gids = 0x7FFFFFFFL;  // in checking, the first gid of the first tileset refused

    // Runs part (reading one element) and, in checking, goes on after it
    // was refused; true when it was read.
    template <class Part> bool attempt(Part&& part);

    void read_map(const KOR_MapXml& f, const pugi::xml_node& map);
    void read_tilesets(KOR_MapXml& f, const pugi::xml_node& map);
    void set_bounds(const KOR_MapXml& f, const pugi::xml_node& map);
    // What a group layer passes to the layers it holds.
    struct Inherited {
        std::string group;  // its path, "a/b"
        // The defaults are neutral: visibility is combined with "and", offsets are added, and
        // opacity and parallax are multiplied, so a layer outside any group keeps its own values.
        bool visible = true;
        double opacity = 1;
        int ox = 0, oy = 0;
        Uint32 tint = KOR_MAP_NO_TINT;
        double parallax_x = 1, parallax_y = 1;
    };
    void read_layers(KOR_MapXml& f, const pugi::xml_node& parent, const Inherited& from, int depth);
    void read_layer(KOR_MapXml& f, const pugi::xml_node& n, const Inherited& from, int depth, bool tiles, bool objs,
                    bool grp);
    void read_tile_layer(KOR_MapXml& f, const pugi::xml_node& n, KOR_MapLayer& l);
    void read_chunks(const KOR_MapXml& f, const pugi::xml_node& n, const pugi::xml_node& data, KOR_MapLayer& l);
    void read_data(const KOR_MapXml& f, const pugi::xml_node& data, const pugi::xml_node& where,
                   const char* encoding, const char* compression, uint32_t* out, size_t count);
    void read_objects(const KOR_MapXml& f, const pugi::xml_node& n, KOR_MapLayer& l);
    void read_object(const KOR_MapXml& f, const pugi::xml_node& o, KOR_MapLayer& l);
    void read_image_layer(const KOR_MapXml& f, const pugi::xml_node& n, KOR_MapLayer& l);
    void check_gids(const KOR_MapXml& f, const pugi::xml_node& n, KOR_MapLayer& l);
    void count_chunk_cells(const KOR_MapXml& f, const pugi::xml_node& chunk, long long cells);
    int layer_offset(const KOR_MapXml& f, const pugi::xml_node& n, const char* attr, int group_offset);
};

// Catches only KOR_MapLoadFailed, so running out of memory ends a check as it ends a load. Nothing
// done before the throw is undone here, which is why read_layer and read_object build their result
// in a local and append it last.
template <class Part>
bool Loader::attempt(Part&& part)
{
    if (!check) {
        part();
        return true;
    }
    try {
        part();
        return true;
    } catch (const KOR_MapLoadFailed&) {
        problems++;
        return false;
    }
}

// The chunks' cells in all, before any is inflated: the layers' bounds count
// only their union, which chunks piled at one place do not grow.
void Loader::count_chunk_cells(const KOR_MapXml& f, const pugi::xml_node& chunk, long long cells)
{
    // A 16x16 chunk listed 1000 times at one place adds 256000 here, though the layer's rectangle
    // grows by only 256 cells. Each listing is decoded separately, so this is the figure that
    // follows the work.
    chunk_cells += cells;
    if (chunk_cells > KOR_MAP_MAX_CHUNK_CELLS)
        r.fail(f, chunk, "the chunks of the map's layers hold more than %ld cells in all", KOR_MAP_MAX_CHUNK_CELLS);
}

// A layer's offset along one axis (attr) plus its groups', added wide: each
// is within range, their sum may not be.
int Loader::layer_offset(const KOR_MapXml& f, const pugi::xml_node& n, const char* attr, int group_offset)
{
    // For example, a group offset of 2000000000 and a layer offset of 1000000000 make 3000000000,
    // above the int limit of 2147483647, and the layer is refused instead of wrapping to a
    // negative position.
    long long sum = (long long)group_offset + r.get_offset(f, n, attr);
    if (sum < INT32_MIN || sum > INT32_MAX)
        r.fail(f, n, "%s of layer '%.60s' and its groups' come to %lld pixels, beyond the int range", attr,
               n.attribute("name").value(), sum);
    return (int)sum;
}

void Loader::load(KOR_MapXml& f)
{
    r.map_name = f.name;
    if (m.confined) r.confine(f.dir);
    r.parse(f, "map");
    pugi::xml_node map = f.doc.child("map");
    if (!map) r.fail(f, f.doc.first_child(), "no <map> element: not a TMX map");
    // Not wrapped in attempt, so a refusal here ends even a check: tile sizes and the infinite
    // flag are needed by what follows.
    read_map(f, map);
    read_tilesets(f, map);
    read_layers(f, map, Inherited(), 0);
    r.warnRest(f);
    // check_gids names the first 20 and only counts the rest. With 25 bad cells there are 20 lines
    // of their own and this one reporting 5 more.
    if (bad_gids > 20)
        KOR_LogError("*KOR_Map.LoadTMX: ERROR %s: %ld more tile ids beyond every tileset or flagged hexagonal\n",
                     f.name.c_str(), bad_gids - 20);
    problems += bad_gids;
    if (bad_gids > 0 && !check) throw KOR_MapLoadFailed();
    // Comes after the layers because an infinite map takes its size from them. In checking,
    // refused layers were never added to m.layers and so do not widen the bounds.
    attempt([&] { set_bounds(f, map); });
    images.finish();
}

// The <map> element's own attributes and properties.
void Loader::read_map(const KOR_MapXml& f, const pugi::xml_node& map)
{
    // pugixml gives an empty string for a missing attribute, so a map without an orientation is
    // refused here too.
    const char* orientation = map.attribute("orientation").value();
    if (strcmp(orientation, "orthogonal") != 0)
        r.fail(f, map, "orientation \"%.40s\" is not read: only orthogonal maps are", orientation);
    // Read before the size because it decides the smallest width and height accepted: an infinite
    // map may state 0, as set_bounds replaces both with the span of its chunks.
    m.infinite = r.get_int(f, map, "infinite", 0, 0, 1) == 1;
    m.width = (int)r.get_int(f, map, "width", -1, m.infinite ? 0 : 1, KOR_MAP_MAX_SIDE);
    m.height = (int)r.get_int(f, map, "height", -1, m.infinite ? 0 : 1, KOR_MAP_MAX_SIDE);
    // The default -1 lies outside the accepted range, so a negative value here can only mean that
    // the attribute was absent. The tile sizes below use the same device.
    if (m.width < 0 || m.height < 0) r.fail(f, map, "<map> without width or height");
    m.tilewidth = (int)r.get_int(f, map, "tilewidth", -1, 1, KOR_MAP_MAX_TILE_SIDE);
    m.tileheight = (int)r.get_int(f, map, "tileheight", -1, 1, KOR_MAP_MAX_TILE_SIDE);
    if (m.tilewidth < 0 || m.tileheight < 0) r.fail(f, map, "<map> without tilewidth or tileheight");
    const char* order = map.attribute("renderorder").value();
    if (order[0] == '\0' || strcmp(order, "right-down") == 0) m.renderorder = 0;
    else if (strcmp(order, "right-up") == 0) m.renderorder = 1;
    else if (strcmp(order, "left-down") == 0) m.renderorder = 2;
    else if (strcmp(order, "left-up") == 0) m.renderorder = 3;
    else r.fail(f, map, "renderorder \"%.40s\" is not read", order);
    if (pugi::xml_attribute bg = map.attribute("backgroundcolor")) {
        const char* s = bg.value();
        if (*s == '#') s++;
        size_t n = strlen(s);
        char* end = NULL;
        unsigned long v = strtoul(s, &end, 16);
        if ((n != 6 && n != 8) || *end != '\0') r.fail(f, map, "backgroundcolor \"%.20s\" is not a colour", bg.value());
        // Six digits get a full alpha byte: "#FF8000" becomes 0xFFFF8000. With eight digits the
        // first two are the alpha and the value is kept as it is. Without the attribute
        // m.background is left untouched.
        m.background = n == 6 ? (Uint32)(0xFF000000u | v) : (Uint32)v;
    }
    m.parallax_origin_x = r.get_double(f, map, "parallaxoriginx", 0);
    m.parallax_origin_y = r.get_double(f, map, "parallaxoriginy", 0);
    r.read_properties(f, map, m.properties);
}

// The tilesets, sorted by firstgid; overlapping ones are refused.
void Loader::read_tilesets(KOR_MapXml& f, const pugi::xml_node& map)
{
    for (pugi::xml_node n : map.children("tileset"))
        if (!attempt([&] { KOR_MapReadTileset(r, images, f, n); })) {
            // The tile ids of a tileset refused are no problems of their own.
            long first = strtol(n.attribute("firstgid").value(), NULL, 10);
            // Keeps the lowest firstgid refused. A missing or unreadable one parses as 0 and
            // counts as 1, which excuses every unresolved id, since nobody can tell which ids that
            // tileset would have covered.
            refused_gids = std::min(refused_gids, first > 0 ? first : 1L);
        }
    std::sort(m.tilesets.begin(), m.tilesets.end(),
              [](const KOR_MapTileset& a, const KOR_MapTileset& b) { return a.firstgid < b.firstgid; });
    // Comparing neighbours is enough once sorted: a tileset that reaches into a later one also
    // reaches the start of the next. A tileset with firstgid 1 and 100 tiles ends at 100, so a
    // successor at 101 passes and one at 100 is refused.
    for (size_t i = 1; i < m.tilesets.size(); i++)
        if ((long)m.tilesets[i - 1].firstgid + m.tilesets[i - 1].tilecount > m.tilesets[i].firstgid)
            attempt([&] {
                r.fail(f, map, "tilesets '%.60s' and '%.60s' overlap (firstgid %d and %d)",
                       m.tilesets[i - 1].name.c_str(), m.tilesets[i].name.c_str(), m.tilesets[i - 1].firstgid,
                       m.tilesets[i].firstgid);
            });
}

// The world bounds: the map's size, or the chunks' union.
void Loader::set_bounds(const KOR_MapXml& f, const pugi::xml_node& map)
{
    if (!m.infinite) {
        // The product is formed in long long and capped at INT32_MAX, so a huge map gets the
        // largest int as its extent and not an overflowed one.
        m.bounds_w = (int)std::min<long long>((long long)m.width * m.tilewidth, INT32_MAX);
        m.bounds_h = (int)std::min<long long>((long long)m.height * m.tileheight, INT32_MAX);
        return;
    }
    long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (const KOR_MapLayer& l : m.layers) {
        // A layer without chunks sits at 0, 0 with no size. Counting it would pull the union to
        // the origin: chunks spanning x 100 to 116 would give bounds starting at 0.
        if (l.kind != KOR_MAP_LAYER_TILES || l.width == 0 || l.height == 0) continue;
        // The first layer with cells sets all four edges, because the initial zeros are not a real
        // position. If there is none, they stay zero and the map gets an empty size.
        if (!any) { x0 = l.x; y0 = l.y; x1 = l.x + l.width; y1 = l.y + l.height; any = true; }
        x0 = std::min<long long>(x0, l.x);
        y0 = std::min<long long>(y0, l.y);
        x1 = std::max<long long>(x1, (long long)l.x + l.width);
        y1 = std::max<long long>(y1, (long long)l.y + l.height);
    }
    if ((x1 - x0) > KOR_MAP_MAX_SIDE || (y1 - y0) > KOR_MAP_MAX_SIDE)
        r.fail(f, map, "the chunks span %lldx%lld cells, over the limit of %d a side", x1 - x0, y1 - y0,
               KOR_MAP_MAX_SIDE);
    m.width = (int)(x1 - x0);
    m.height = (int)(y1 - y0);
    // Bounds may start below zero: a leftmost cell of -16 with tiles 32 wide gives bounds_x -512.
    long long bx = x0 * m.tilewidth, by = y0 * m.tileheight;
    long long bw = (x1 - x0) * m.tilewidth, bh = (y1 - y0) * m.tileheight;
    // Only half of the int range is accepted, so two coordinates inside the bounds can be added
    // without overflow.
    if (bx < INT32_MIN / 2 || by < INT32_MIN / 2 || bx + bw > INT32_MAX / 2 || by + bh > INT32_MAX / 2)
        r.fail(f, map, "the chunks lie beyond the world's int range");
    m.bounds_x = (int)bx;
    m.bounds_y = (int)by;
    m.bounds_w = (int)bw;
    m.bounds_h = (int)bh;
}

// Two tint colours multiplied, channel by channel (alpha too), as a group's
// tint carries to the layers it holds.
static Uint32 multiply_tints(Uint32 a, Uint32 b)
{
    Uint32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        Uint32 x = ((a >> shift) & 0xFF) * ((b >> shift) & 0xFF);
        // Divides the product by 255 with shifts. A channel of 255 leaves the other exactly as it
        // was: 100 * 255 = 25500, plus 99, plus 128 is 25727, and shifted by 8 gives 100. Two
        // channels of 128 give 64.
        out |= ((x + (x >> 8) + 0x80) >> 8) << shift;
    }
    return out;
}

// Goes through the children in document order and reaches nested groups through read_layer, which
// calls back here one level deeper. The resulting m.layers is a flat list in the order of the
// file.
void Loader::read_layers(KOR_MapXml& f, const pugi::xml_node& parent, const Inherited& from, int depth)
{
    for (pugi::xml_node n : parent.children()) {
        const char* kind = n.name();
        bool tiles = strcmp(kind, "layer") == 0, objs = strcmp(kind, "objectgroup") == 0;
        bool grp = strcmp(kind, "group") == 0, imagelayer = strcmp(kind, "imagelayer") == 0;
        // The parent is the map or a group element, so its other children, such as tilesets and
        // properties, also pass by here and are skipped.
        if (!tiles && !objs && !grp && !imagelayer) continue;
        // Past the limit of layers nothing more is read, checking or not.
        if (++layer_count > KOR_MAP_MAX_LAYERS) r.fail(f, n, "more than %d layers", KOR_MAP_MAX_LAYERS);
        // Each layer inside a group gets an attempt of its own, so in checking a refused layer
        // does not stop its siblings or the group around it.
        attempt([&] { read_layer(f, n, from, depth, tiles, objs, grp); });
    }
}

void Loader::read_layer(KOR_MapXml& f, const pugi::xml_node& n, const Inherited& from, int depth, bool tiles,
                        bool objs, bool grp)
{
    {
        Inherited in;
        in.visible = from.visible && r.get_int(f, n, "visible", 1, 0, 1) == 1;
        double op = r.get_double(f, n, "opacity", 1.0);
        if (op < 0 || op > 1) r.fail(f, n, "opacity %g is not between 0 and 1", op);
        // Opacities multiply down the groups: a layer at 0.5 in a group at 0.5 ends up at 0.25.
        // The range is checked on the element's own value, which keeps the product between 0 and 1
        // as well.
        in.opacity = op * from.opacity;
        in.ox = layer_offset(f, n, "offsetx", from.ox);
        in.oy = layer_offset(f, n, "offsety", from.oy);
        in.tint = multiply_tints(from.tint, r.get_colour(f, n, "tintcolor", KOR_MAP_NO_TINT));
        double px = r.get_double(f, n, "parallaxx", 1), py = r.get_double(f, n, "parallaxy", 1);
        // Only the element's own factors are held to the limit; the product with those of its
        // groups is not checked again.
        if (std::fabs(px) > KOR_MAP_MAX_PARALLAX || std::fabs(py) > KOR_MAP_MAX_PARALLAX)
            r.fail(f, n, "parallax factor %g, %g of layer '%.60s' beyond -%d to %d", px, py, n.attribute("name").value(),
                   KOR_MAP_MAX_PARALLAX, KOR_MAP_MAX_PARALLAX);
        in.parallax_x = px * from.parallax_x;
        in.parallax_y = py * from.parallax_y;
        if (grp) {
            // Limits the recursion. Top-level elements have depth 0, so 32 groups inside one
            // another are read and the 33rd is refused.
            if (depth >= 32) r.fail(f, n, "group layers nested more than 32 deep");
            std::string name = n.attribute("name").value();
            in.group = from.group.empty() ? name : from.group + "/" + name;
            read_layers(f, n, in, depth + 1);
            return;
        }
        KOR_MapLayer l;
        l.kind = tiles ? KOR_MAP_LAYER_TILES : objs ? KOR_MAP_LAYER_OBJECTS : KOR_MAP_LAYER_IMAGE;
        l.id = (int)r.get_int(f, n, "id", 0, INT32_MIN, INT32_MAX);
        l.name = n.attribute("name").value();
        // Taken from the parent's values because in.group is filled only when the element is
        // itself a group.
        l.group = from.group;
        l.visible = in.visible;
        l.opacity = in.opacity;
        l.offset_x = in.ox;
        l.offset_y = in.oy;
        l.tint = in.tint;
        l.parallax_x = in.parallax_x;
        l.parallax_y = in.parallax_y;
        r.read_properties(f, n, l.properties);
        if (tiles) read_tile_layer(f, n, l);
        else if (objs) read_objects(f, n, l);
        else read_image_layer(f, n, l);
        // Added only once its contents are read, so a refused layer leaves no entry. Until this
        // point m.layers.size() is the index the layer will get, and read_objects relies on that.
        m.layers.push_back(std::move(l));
    }
}

// A layer's data (or one chunk's, where) into count gids: <tile> elements,
// or text that map_data.cpp decodes.
void Loader::read_data(const KOR_MapXml& f, const pugi::xml_node& data, const pugi::xml_node& where,
                       const char* encoding, const char* compression, uint32_t* out, size_t count)
{
    // The encoding is stated on the data element, while the cells may be in a chunk below it. This
    // is why data and where are passed separately; for a finite map they are the same node.
    if (encoding[0] == '\0') {
        if (compression[0] != '\0') r.fail(f, data, "compression without an encoding");
        size_t i = 0;
        // A tile element without a gid still takes up a cell, as 0. If there are fewer elements
        // than count, the remaining cells keep the zeros the caller filled in.
        for (pugi::xml_node t : where.children("tile")) {
            if (i >= count) r.fail(f, t, "more than the layer's %zu cells of <tile> elements", count);
            long long v = 0;
            if (pugi::xml_attribute g = t.attribute("gid")) {
                const char* s = g.value();
                char* end = NULL;
                // strtoll sets errno on overflow but never clears it, so an old error would
                // otherwise be taken for one of this number. The upper bound is the full 32 bits
                // because flip flags share the value with the tile id.
                errno = 0;
                v = strtoll(s, &end, 10);
                if (end == s || *end != '\0' || errno != 0 || v < 0 || v > 0xFFFFFFFFll)
                    r.fail(f, t, "gid \"%.40s\" is not a tile id", s);
            }
            out[i++] = (uint32_t)v;
        }
        return;
    }
    const char* text = where.text().get();
    KOR_MapDataFault fault;
    // On failure fault.at tells whether the error has a place in the text; a negative value means
    // it concerns the data as a whole and is reported at the data element.
    if (KOR_MapDecodeData(text, strlen(text), encoding, compression, out, count, &fault) == 0) return;
    if (fault.at < 0) r.fail(f, data, "%s", fault.what);
    // A fault inside the text: the line of its element's end plus the
    // newlines up to the fault.
    r.failAt(f, f.line_of(where) + (int)std::count(text, text + fault.at, '\n'), fault.what);
}

void Loader::read_tile_layer(KOR_MapXml& f, const pugi::xml_node& n, KOR_MapLayer& l)
{
    pugi::xml_node data = n.child("data");
    if (m.infinite) {
        read_chunks(f, n, data, l);
        // An infinite layer may lack its data element: pugixml's null node has no children or
        // attributes, so the layer comes out empty. Messages then need the layer's own node for
        // their line.
        check_gids(f, data ? data : n, l);
        return;
    }
    l.width = (int)r.get_int(f, n, "width", m.width, 0, KOR_MAP_MAX_SIDE);
    l.height = (int)r.get_int(f, n, "height", m.height, 0, KOR_MAP_MAX_SIDE);
    l.x = (int)r.get_int(f, n, "x", 0, -KOR_MAP_MAX_SIDE, KOR_MAP_MAX_SIDE);
    l.y = (int)r.get_int(f, n, "y", 0, -KOR_MAP_MAX_SIDE, KOR_MAP_MAX_SIDE);
    long cells = (long)l.width * l.height;
    // Tested before the running total and before the allocation, so the size stated in the file
    // alone cannot cause a large one.
    if (cells > KOR_MAP_MAX_CELLS)
        r.fail(f, n, "layer '%.60s' of %dx%d cells, over the limit of %ld cells", l.name.c_str(), l.width, l.height,
               KOR_MAP_MAX_CELLS);
    all_cells += cells;
    if (all_cells > KOR_MAP_MAX_ALL_CELLS) r.fail(f, n, "more than %ld cells in all layers", KOR_MAP_MAX_ALL_CELLS);
    if (!data) r.fail(f, n, "tile layer '%.60s' without <data>", l.name.c_str());
    if (data.child("chunk")) r.fail(f, data, "chunks in a map that is not infinite");
    // The zero fill matters, as <tile> data may end early and leave the last cells untouched.
    l.gids.assign((size_t)cells, 0);
    read_data(f, data, data, data.attribute("encoding").value(), data.attribute("compression").value(),
              l.gids.data(), (size_t)cells);
    check_gids(f, data, l);
}

// An infinite map's layer: the chunks' union first, checked, then each
// chunk into its place.
void Loader::read_chunks(const KOR_MapXml& f, const pugi::xml_node& n, const pugi::xml_node& data, KOR_MapLayer& l)
{
    const char* encoding = data.attribute("encoding").value();
    const char* compression = data.attribute("compression").value();
    long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    size_t chunks = 0;
    // This first pass looks only at positions and sizes. No chunk is decoded and nothing is
    // allocated for the cells until the whole layer has passed the limits.
    for (pugi::xml_node c : data.children("chunk")) {
        if (++chunks > (size_t)KOR_MAP_MAX_CELLS) r.fail(f, c, "too many chunks");
        // The range is narrower than int so that a chunk's width or height can be added to its
        // position with room to spare.
        long cx = r.get_int(f, c, "x", 0, -(1L << 30), 1L << 30), cy = r.get_int(f, c, "y", 0, -(1L << 30), 1L << 30);
        long cw = r.get_int(f, c, "width", -1, 1, KOR_MAP_MAX_SIDE);
        long ch = r.get_int(f, c, "height", -1, 1, KOR_MAP_MAX_SIDE);
        if (cw < 0 || ch < 0) r.fail(f, c, "<chunk> without width or height");
        count_chunk_cells(f, c, cw * ch);
        // The first chunk sets the edges; starting from the zeros would stretch a layer far from
        // the origin all the way back to it.
        if (!any) { x0 = cx; y0 = cy; x1 = cx + cw; y1 = cy + ch; any = true; }
        x0 = std::min<long long>(x0, cx);
        y0 = std::min<long long>(y0, cy);
        x1 = std::max<long long>(x1, cx + cw);
        y1 = std::max<long long>(y1, cy + ch);
        // Tested after every chunk, since the union can only grow, so the error names the chunk
        // that broke the limit. The sides are compared first, which keeps the product that follows
        // small.
        if (x1 - x0 > KOR_MAP_MAX_SIDE || y1 - y0 > KOR_MAP_MAX_SIDE || (x1 - x0) * (y1 - y0) > KOR_MAP_MAX_CELLS)
            r.fail(f, c, "the chunks of layer '%.60s' span more than %ld cells", l.name.c_str(), KOR_MAP_MAX_CELLS);
    }
    // With no chunks all four values are 0, which makes a valid layer without cells.
    l.x = (int)x0;
    l.y = (int)y0;
    l.width = (int)(x1 - x0);
    l.height = (int)(y1 - y0);
    long cells = (long)l.width * l.height;
    all_cells += cells;
    if (all_cells > KOR_MAP_MAX_ALL_CELLS) r.fail(f, n, "more than %ld cells in all layers", KOR_MAP_MAX_ALL_CELLS);
    l.gids.assign((size_t)cells, 0);
    std::vector<uint32_t> chunk;
    // The first pass has already held every chunk to the limits and inside the union, so the
    // indices below stay within l.gids even though the ranges given here are wider.
    for (pugi::xml_node c : data.children("chunk")) {
        long cx = r.get_int(f, c, "x", 0, INT32_MIN, INT32_MAX), cy = r.get_int(f, c, "y", 0, INT32_MIN, INT32_MAX);
        long cw = r.get_int(f, c, "width", 0, 1, KOR_MAP_MAX_SIDE), ch = r.get_int(f, c, "height", 0, 1, KOR_MAP_MAX_SIDE);
        // The buffer is reused, so it is zeroed for each chunk; otherwise a chunk with few <tile>
        // elements would show cells of the one before.
        chunk.assign((size_t)(cw * ch), 0);
        read_data(f, data, c, encoding, compression, chunk.data(), chunk.size());
        for (long row = 0; row < ch; row++)
            for (long q = 0; q < cw; q++) {
                uint32_t g = chunk[(size_t)(row * cw + q)];
                // Where chunks overlap, the later one wins, but its empty cells do not erase what
                // lies there. As an index: with l.x -16 and width 32, a chunk at x 0 on the
                // layer's top row puts its row 1, column 2 at 1 * 32 + 16 + 2 = 50.
                if (g != 0) l.gids[(size_t)(cy - l.y + row) * (size_t)l.width + (size_t)(cx - l.x + q)] = g;
            }
    }
}

void Loader::check_gids(const KOR_MapXml& f, const pugi::xml_node& n, KOR_MapLayer& l)
{
    // Rounded to the nearest step, so an opacity of 0.5 gives 128. A very small opacity can round
    // to 0, and the layer is then treated as invisible below.
    int alpha = (int)std::lround(l.opacity * 255);
    // Runs parallel to gids, and setGid requires both to have the same size. A cell value of 0
    // means nothing is drawn there.
    l.cells.assign(l.gids.size(), 0);
    for (size_t i = 0; i < l.gids.size(); i++) {
        uint32_t g = l.gids[i];
        if (g == 0) continue;
        bool hex = (g & KOR_MAP_FLIP_HEX) != 0, beyond = m.tilesetOf(g, NULL) == NULL;
        // Excuses ids that may belong to a refused tileset. If the one starting at 101 was
        // refused, an unresolved id 150 is passed over while an unresolved 50 is still reported.
        // In a plain load the first refused tileset has already ended everything.
        if (!hex && beyond && (long)(g & KOR_MAP_GID_MASK) >= refused_gids) continue;
        if (hex || beyond) {
            // Every such cell is a problem of its own: the first 20 are named,
            // and the load goes on to find those of other layers before it fails.
            if (++bad_gids <= 20) {
                // Turns the index back into map cells, including the layer's own position: index
                // 50 in a layer 32 wide that starts at x -16 is column 18, so cell x 2, on the
                // layer's second row.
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
        // A fully transparent layer gets no variants but keeps its gids. Otherwise a neighbour's
        // result can be reused because alpha and tint are the same throughout the layer, even
        // across the end of a row.
        if (alpha > 0) {
            // Neighbouring cells often hold the same gid.
            if (i > 0 && l.gids[i - 1] == g && l.cells[i - 1] != 0) l.cells[i] = l.cells[i - 1];
            else l.cells[i] = images.variant(g, alpha, false, l.tint);
        }
    }
}

void Loader::read_image_layer(const KOR_MapXml& f, const pugi::xml_node& n, KOR_MapLayer& l)
{
    l.repeat_x = r.get_int(f, n, "repeatx", 0, 0, 1) == 1;
    l.repeat_y = r.get_int(f, n, "repeaty", 0, 0, 1) == 1;
    pugi::xml_node img = n.child("image");
    if (!img) return;  // an image layer without an image shows nothing
    if (!img.attribute("source") || img.child("data"))
        r.fail(f, img, "an image embedded in the file is not read: only image files are");
    if (img.attribute("source").value()[0] == '\0') return;
    KOR_MapImage& ri = images.image(f, img);
    SDL_Surface* converted = images.converted(ri, f, img);
    int alpha = (int)std::lround(l.opacity * 255);
    // The converted image is the default, used as it is by a layer with full opacity and no tint.
    // The branches below replace it where the layer's look differs.
    l.image = converted;
    if (alpha <= 0) {
        l.image = NULL;
    } else if (l.tint != KOR_MAP_NO_TINT) {
        // The number of pixels is handed to the reader before the copy is made, here twice the
        // image's area.
        r.spend(2LL * ri.raw->w * ri.raw->h);
        // Made from the raw image and given alpha and tint together, so a tinted layer must not go
        // through the fading branch as well.
        SDL_Surface* looked = KOR_MapLookedCopy(ri.raw, alpha, l.tint);
        if (looked == NULL)
            r.fail(f, img, "a tinted copy of image '%.200s' cannot be made: %s", img.attribute("source").value(),
                   SDL_GetError());
        // m.images holds the surface for the map and l.image only points to it. This also holds
        // for the faded and repeated copies.
        m.images.push_back(looked);
        l.image = looked;
    } else if (alpha < 255) {
        r.spend((long long)ri.raw->w * ri.raw->h);
        SDL_Surface* faded = KOR_MapFadedCopy(converted, alpha);
        if (faded == NULL)
            r.fail(f, img, "a faded copy of image '%.200s' cannot be made: %s", img.attribute("source").value(),
                   SDL_GetError());
        m.images.push_back(faded);
        l.image = faded;
    }
    // A small image repeated is drawn from a copy of it repeated to a
    // reasonable size, so that the view is covered with a few blits.
    const int kRepeatSide = 64;
    if (l.image != NULL && ((l.repeat_x && l.image->w < kRepeatSide) || (l.repeat_y && l.image->h < kRepeatSide))) {
        // Rounds up to whole repeats: an image 10 wide gives (64 + 9) / 10 = 7 copies, 70 pixels.
        // A side of 64 or more gives 1, so only the small side of an image grows.
        int nx = l.repeat_x ? (kRepeatSide + l.image->w - 1) / l.image->w : 1;
        int ny = l.repeat_y ? (kRepeatSide + l.image->h - 1) / l.image->h : 1;
        r.spend((long long)l.image->w * nx * l.image->h * ny);
        SDL_Surface* wide = KOR_MapRepeatedCopy(l.image, nx, ny);
        if (wide == NULL)
            r.fail(f, img, "a repeated copy of image '%.200s' cannot be made: %s", img.attribute("source").value(),
                   SDL_GetError());
        m.images.push_back(wide);
        l.image = wide;
    }
}

void Loader::read_objects(const KOR_MapXml& f, const pugi::xml_node& n, KOR_MapLayer& l)
{
    for (pugi::xml_node o : n.children("object")) {
        // Thrown outside attempt, so in checking it refuses the entire object layer and not just
        // this object.
        if (++objects > KOR_MAP_MAX_OBJECTS) r.fail(f, o, "more than %ld objects", KOR_MAP_MAX_OBJECTS);
        attempt([&] { read_object(f, o, l); });
    }
    // Runs when all objects of the layer are in place. The size of m.layers is passed as the index
    // this layer is about to receive from read_layer.
    KOR_MapPlaceTileObjects(r, images, f, n, l, m.layers.size());
}

void Loader::read_object(const KOR_MapXml& f, const pugi::xml_node& o, KOR_MapLayer& l)
{
    {
        KOR_MapObject ob;
        // Only a warning: the object is still read from the attributes and children it has itself.
        if (o.attribute("template")) r.warn(f, o, "object template '%.100s' is not read", o.attribute("template").value());
        r.read_object_fields(f, o, ob);
        // A gid takes precedence over any shape child. An object with neither keeps the kind that
        // KOR_MapObject starts with.
        if (pugi::xml_attribute g = o.attribute("gid")) {
            long long v = 0;
            const char* s = g.value();
            char* end = NULL;
            errno = 0;
            v = strtoll(s, &end, 10);
            // Unlike in layer data, 0 is refused, as a tile object with no tile would have nothing
            // to show.
            if (end == s || *end != '\0' || errno != 0 || v <= 0 || v > 0xFFFFFFFFll)
                r.fail(f, o, "gid \"%.40s\" is not a tile id", s);
            ob.gid = (uint32_t)v;
            // Has to precede the size lookup below, which uses the tileset pointer without testing
            // it.
            if (m.tilesetOf(ob.gid, NULL) == NULL)
                r.fail(f, o, "tile object's id %u lies beyond every tileset", ob.gid & KOR_MAP_GID_MASK);
            ob.kind = KOR_MAP_OBJECT_TILE;
            // Without a size of its own, a tile object is its tile's size.
            if (ob.width <= 0 || ob.height <= 0) {
                int id = 0;
                const KOR_MapTileset* ts = m.tilesetOf(ob.gid, &id);
                const KOR_MapTile* t = ts->tile(id);
                // A tileset with one shared image gives its common tile size; otherwise the tile's
                // own image is measured. With neither, the size stays as read. Both sides are
                // replaced even if only one was missing.
                if (ts->image != NULL) {
                    ob.width = ts->tilewidth;
                    ob.height = ts->tileheight;
                } else if (t != NULL && t->image != NULL) {
                    ob.width = t->image->w;
                    ob.height = t->image->h;
                }
            }
        } else if (o.child("ellipse")) {
            ob.kind = KOR_MAP_OBJECT_ELLIPSE;
        } else if (o.child("point")) {
            ob.kind = KOR_MAP_OBJECT_POINT;
        } else if (o.child("text")) {
            ob.kind = KOR_MAP_OBJECT_TEXT;
        } else if (pugi::xml_node poly = o.child("polygon") ? o.child("polygon") : o.child("polyline")) {
            // If both children are present the polygon wins, here and in the choice of the node
            // whose points are read.
            ob.kind = o.child("polygon") ? KOR_MAP_OBJECT_POLYGON : KOR_MAP_OBJECT_POLYLINE;
            r.read_points(f, poly, ob, 0);
        }
        r.read_properties(f, o, ob.properties);
        l.objects.push_back(std::move(ob));
    }
}

}  // namespace

int KOR_Map::LoadTMXMemory(const char* data, size_t size, const char* dir, const char* name)
{
    // This is the map's own free, not the C library's. It runs before the arguments are checked,
    // so a failed call leaves an empty map and never the previous one.
    free();
    const char* shown = name != NULL ? name : "(memory)";
    if (data == NULL) {
        KOR_LogError("*KOR_Map.LoadTMX: ERROR %s: no map data\n", shown);
        return 1;
    }
    // Checked before the text is copied into f, so an oversized buffer costs no memory.
    if (size > KOR_MAP_MAX_FILE) {
        KOR_LogError("*KOR_Map.LoadTMX: ERROR %s: %zu bytes, larger than %u\n", shown, size, KOR_MAP_MAX_FILE);
        return 1;
    }
    int status = 1;
    try {
        KOR_MapXml f;
        f.name = shown;
        f.dir = dir != NULL ? dir : "";
        f.text.assign(data, data + size);
        Loader loader(*this, false);
        loader.load(f);
        // Reached only if nothing was thrown. After either handler status is still 1, and the
        // partly filled map is freed below. A refusal is not logged again, because its ERROR line
        // was written where it was found.
        status = 0;
    } catch (const KOR_MapLoadFailed&) {
    } catch (const std::bad_alloc&) {
        KOR_LogError("*KOR_Map.LoadTMX: ERROR %s: out of memory\n", shown);
    }
    if (status != 0) {
        free();
        return 1;
    }
    KOR_Log("*KOR_Map.LoadTMX: Loaded map '%s': %dx%d cells of %dx%d pixels, %zu layers, %zu tilesets\n", shown,
            width, height, tilewidth, tileheight, layers.size(), tilesets.size());
    return 0;
}

int KOR_Map::LoadTMX(const char* path)
{
    free();
    if (path == NULL) {
        KOR_LogError("*KOR_Map.LoadTMX: ERROR no map file given\n");
        return 1;
    }
    // Declared outside the try block because the final call uses them after f is gone.
    std::string why, dir, text;
    try {
        dir = KOR_MapDirOf(path);
        KOR_MapXml f;
        if (!KOR_MapReadFile(f, path, &why)) {
            KOR_LogError("*KOR_Map.LoadTMX: ERROR map file '%s' %s\n", path, why.c_str());
            return 1;
        }
        // Takes the text over without copying it, and f is destroyed before the load makes a
        // KOR_MapXml of its own.
        text.swap(f.text);
    } catch (const std::bad_alloc&) {
        KOR_LogError("*KOR_Map.LoadTMX: ERROR %s: out of memory\n", path);
        return 1;
    }
    return LoadTMXMemory(text.data(), text.size(), dir.c_str(), path);
}

// Returns the number of problems found, not just a status. With 0 the map stays loaded and usable
// as after LoadTMX; with any problem it is freed.
long KOR_Map::CheckTMX(const char* path)
{
    free();
    if (path == NULL) {
        KOR_LogError("*KOR_Map.LoadTMX: ERROR no map file given\n");
        return 1;
    }
    long problems = 0;
    try {
        KOR_MapXml f;
        std::string why;
        if (!KOR_MapReadFile(f, path, &why)) {
            KOR_LogError("*KOR_Map.LoadTMX: ERROR map file '%s' %s\n", path, why.c_str());
            return 1;
        }
        f.name = path;
        f.dir = KOR_MapDirOf(path);
        Loader loader(*this, true);
        // The inner try keeps the loader alive past a refusal that ends the load, so the problems
        // it had counted by then can still be added below.
        try {
            loader.load(f);
        } catch (const KOR_MapLoadFailed&) {
            problems++;  // one the load cannot go on past (the map's own size, the XML)
        }
        problems += loader.problems;
    } catch (const std::bad_alloc&) {
        KOR_LogError("*KOR_Map.LoadTMX: ERROR %s: out of memory\n", path);
        // The loader and its count are gone by now, so running out of memory during the load is
        // reported as a single problem.
        problems++;
    }
    if (problems > 0) {
        free();
        return problems;
    }
    KOR_Log("*KOR_Map.LoadTMX: Loaded map '%s': %dx%d cells of %dx%d pixels, %zu layers, %zu tilesets\n", path, width,
            height, tilewidth, tileheight, layers.size(), tilesets.size());
    return 0;
}
