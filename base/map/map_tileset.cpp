/*
 * Turns one <tileset> element of a map, or the .tsx file it names, into a KOR_MapTileset appended
 * to the map. KOR_MapReadTileset finds the element that holds the body, then runs read_header,
 * read_grid (only with a tileset-wide image) and read_tiles in that order, because each step uses
 * sizes or counts set by the one before. Ids are sorted and cross-checked once the tiles are in.
 * Failures go through r.fail, and the code after such a call relies on it not returning. Counters
 * on the reader, such as r.shapes, run on across the map's tilesets.
 */
#include "internal/map_tileset.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The tileset's own attributes, its tile offset and its properties; returns
// the tile count it declares (-1: none).
long read_header(KOR_MapReader& r, const KOR_MapXml& f, const pugi::xml_node& n, KOR_MapTileset& ts)
{
    ts.name = n.attribute("name").value();
    ts.tilewidth = (int)r.get_int(f, n, "tilewidth", 0, 1, KOR_MAP_MAX_TILE_SIDE);
    ts.tileheight = (int)r.get_int(f, n, "tileheight", 0, 1, KOR_MAP_MAX_TILE_SIDE);
    ts.spacing = (int)r.get_int(f, n, "spacing", 0, 0, KOR_MAP_MAX_TILE_SIDE);
    ts.margin = (int)r.get_int(f, n, "margin", 0, 0, KOR_MAP_MAX_TILE_SIDE);
    long declared_count = r.get_int(f, n, "tilecount", -1, 0, KOR_MAP_MAX_TILES);
    // The value is dropped: read_grid works out the columns from the image itself. The call only
    // puts the attribute through get_int's range.
    r.get_int(f, n, "columns", 0, 0, KOR_MAP_MAX_TILES);
    const char* render_size = n.attribute("tilerendersize").value();
    if (render_size[0] != '\0' && strcmp(render_size, "tile") != 0)
        r.warn(f, n, "tilerendersize \"%.20s\" is not read: tiles are drawn at their own size", render_size);
    ts.object_alignment = n.attribute("objectalignment").value();
    // Folded into "", so later code has one spelling for the default, and the check below covers
    // just the nine named points.
    if (ts.object_alignment == "unspecified") ts.object_alignment.clear();
    if (!ts.object_alignment.empty() && ts.object_alignment != "topleft" && ts.object_alignment != "top" &&
        ts.object_alignment != "topright" && ts.object_alignment != "left" && ts.object_alignment != "center" &&
        ts.object_alignment != "right" && ts.object_alignment != "bottomleft" && ts.object_alignment != "bottom" &&
        ts.object_alignment != "bottomright")
        r.fail(f, n, "objectalignment \"%.20s\" is not read", ts.object_alignment.c_str());
    if (pugi::xml_node off = n.child("tileoffset")) {
        // Offsets may point either way, up to 16 times the largest tile side: -65536 to 65536.
        ts.offset_x = (int)r.get_int(f, off, "x", 0, -KOR_MAP_MAX_TILE_SIDE * 16, KOR_MAP_MAX_TILE_SIDE * 16);
        ts.offset_y = (int)r.get_int(f, off, "y", 0, -KOR_MAP_MAX_TILE_SIDE * 16, KOR_MAP_MAX_TILE_SIDE * 16);
    }
    r.read_properties(f, n, ts.properties);
    return declared_count;
}

// A grid of tiles cut from the one image img.
void read_grid(KOR_MapReader& r, KOR_MapVariants& images, const KOR_MapXml& f, const pugi::xml_node& n,
               const pugi::xml_node& img, KOR_MapTileset& ts, long declared_count)
{
    // read_header leaves an absent size at 0. With spacing 0 that would make the divisions below
    // divide by zero.
    if (ts.tilewidth <= 0 || ts.tileheight <= 0) r.fail(f, n, "a tileset with an image needs tilewidth and tileheight");
    if (!img.attribute("source") || img.child("data"))
        r.fail(f, img, "an image embedded in the file is not read: only image files are");
    KOR_MapImage& ri = images.image(f, img);
    ts.image = images.converted(ri, f, img);
    images.gridImage(ts.firstgid, ri.raw);
    int iw = ri.raw->w, ih = ri.raw->h;
    // The last tile of a row needs no gap after it, hence the added spacing. An image 33 wide with
    // tiles of 16, spacing 1 and margin 0 gives (33 + 1) / 17 = 2 columns; without the added 1 it
    // would give 1. Only the leading margin is taken off, and pixels that do not fill a whole tile
    // are ignored.
    long cols = (iw - ts.margin + ts.spacing) / (ts.tilewidth + ts.spacing);
    long rows = (ih - ts.margin + ts.spacing) / (ts.tileheight + ts.spacing);
    // A margin larger than the image makes a count negative: width 8, margin 100 and tiles of 16
    // give -92 / 16 = -5. Two negative counts would multiply to a positive tilecount, so each is
    // raised to 0 by itself.
    if (cols < 0) cols = 0;
    if (rows < 0) rows = 0;
    ts.columns = (int)cols;
    // Tested on the long product, before it is narrowed to int.
    if (cols * rows > KOR_MAP_MAX_TILES) r.fail(f, n, "more than %ld tiles in the tileset", KOR_MAP_MAX_TILES);
    ts.tilecount = (int)(cols * rows);
    if (declared_count >= 0 && declared_count != ts.tilecount)
        r.warn(f, n, "tilecount %ld, but the image holds %d tiles: the image's count is used", declared_count,
               ts.tilecount);
}

// The image of a tile of an image collection.
void read_tile_image(KOR_MapReader& r, KOR_MapVariants& images, const KOR_MapXml& f, const pugi::xml_node& t,
                     KOR_MapTileset& ts, KOR_MapTile& tile)
{
    pugi::xml_node ti = t.child("image");
    if (!ti || !ti.attribute("source") || ti.child("data"))
        r.fail(f, t, "a tile of an image collection without an image file");
    // A width on the image alone is ordinary and gives no warning; it counts as a sub-rectangle
    // only when the tile has a width too.
    if (ti.attribute("x") || ti.attribute("y") || (ti.attribute("width") && t.attribute("width")))
        r.warn(f, ti, "a sub-rectangle of a tile's image is not read: the whole image is drawn");
    KOR_MapImage& ri = images.image(f, ti);
    // Checked on the decoded size before the conversion, so an oversized image is not converted
    // first.
    if (ri.raw->w > KOR_MAP_MAX_TILE_SIDE || ri.raw->h > KOR_MAP_MAX_TILE_SIDE)
        r.fail(f, ti, "a tile image of %dx%d pixels, over the limit of %d a side", ri.raw->w, ri.raw->h,
               KOR_MAP_MAX_TILE_SIDE);
    tile.image = images.converted(ri, f, ti);
    // A false result is reported as a repeated id, so a collection's duplicates end here, before
    // the neighbour check in KOR_MapReadTileset.
    if (!images.tileImage(ts.firstgid, tile.id, ri.raw)) r.fail(f, t, "tile id %d appears twice", tile.id);
    // Grows from the size declared in the header: a declared 16 with images 24 and 32 wide ends at
    // 32, while a declared 48 stays 48.
    ts.tilewidth = std::max(ts.tilewidth, ri.raw->w);
    ts.tileheight = std::max(ts.tileheight, ri.raw->h);
}

// A tile's collision shapes: the objects of its <objectgroup>, in its own
// pixels, each turned by its rotation about its position (x, y, width and
// height then the turned shape's bounds). shapes: the map's count so far.
void read_shapes(KOR_MapReader& r, const KOR_MapXml& f, const pugi::xml_node& group, KOR_MapTile& tile, long* shapes)
{
    for (pugi::xml_node o : group.children("object")) {
        // Tested before the push, so a tile can hold exactly the limit and the next object fails.
        if (tile.shapes.size() >= (size_t)KOR_MAP_MAX_TILE_SHAPES)
            r.fail(f, o, "tile %d has more than %d collision shapes", tile.id, KOR_MAP_MAX_TILE_SHAPES);
        // The count belongs to the caller and carries over from tile to tile and tileset to
        // tileset, which bounds the sum as well as each tile.
        if (++*shapes > KOR_MAP_MAX_SHAPES) r.fail(f, o, "more than %ld collision shapes in all", KOR_MAP_MAX_SHAPES);
        KOR_MapObject ob;
        r.read_object_fields(f, o, ob);
        if (o.child("ellipse")) ob.kind = KOR_MAP_OBJECT_ELLIPSE;
        else if (o.child("point")) ob.kind = KOR_MAP_OBJECT_POINT;
        else if (o.child("text")) ob.kind = KOR_MAP_OBJECT_TEXT;
        // With both children present the polygon wins, here and in the kind chosen below.
        pugi::xml_node poly = o.child("polygon") ? o.child("polygon") : o.child("polyline");
        if (poly) {
            ob.kind = o.child("polygon") ? KOR_MAP_OBJECT_POLYGON : KOR_MAP_OBJECT_POLYLINE;
            // The rotation goes along to read_points, so the corner arithmetic in the other branch
            // must not be applied to points as well.
            r.read_points(f, poly, ob, ob.rotation);
        } else if (ob.rotation != 0 && ob.kind != KOR_MAP_OBJECT_POINT) {
            // A turned rectangle (or ellipse, by its rectangle): the bounds of its corners.
            const double a = ob.rotation * 3.14159265358979323846 / 180, c = std::cos(a), sn = std::sin(a);
            // Corners are taken relative to the object's position, which is the centre of the
            // turn. A 10 by 4 rectangle turned by 90 degrees has corners (0, 0), (0, 10), (-4, 10)
            // and (-4, 0), so x moves by -4 and the bounds become 4 wide and 10 high.
            const double cx[4] = {0, ob.width, ob.width, 0}, cy[4] = {0, 0, ob.height, ob.height};
            double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
            for (int i = 0; i < 4; i++) {
                double px = cx[i] * c - cy[i] * sn, py = cx[i] * sn + cy[i] * c;
                x0 = std::min(x0, px);
                x1 = std::max(x1, px);
                y0 = std::min(y0, py);
                y1 = std::max(y1, py);
            }
            // The kind and ob.rotation stay as read although the box is now the turned one. Code
            // that uses the shape must not turn it again.
            ob.x += x0;
            ob.y += y0;
            ob.width = x1 - x0;
            ob.height = y1 - y0;
        }
        // A shape far from its tile would make every collision question
        // look far around each cell: shapes lie within a tile's largest
        // size of it.
        const double far = KOR_MAP_MAX_TILE_SIDE;
        // Runs after the turn, so it judges the final bounds. With a limit of 4096 the box must
        // lie between -4096 and 8192 on both axes: x 8000 with width 300 reaches 8300 and is
        // refused.
        if (ob.x < -far || ob.y < -far || ob.x + ob.width > 2 * far || ob.y + ob.height > 2 * far)
            r.fail(f, o, "collision shape %d of tile %d lies more than %d pixels outside the tile", ob.id, tile.id,
                   KOR_MAP_MAX_TILE_SIDE);
        r.read_properties(f, o, ob.properties);
        tile.shapes.push_back(std::move(ob));
    }
}

// The tile elements: each tile's type, properties, animation, collision
// shapes and (in a collection) image. Returns the largest id of a
// collection's tiles, or -1.
long read_tiles(KOR_MapReader& r, KOR_MapVariants& images, const KOR_MapXml& f, const pugi::xml_node& n,
                bool grid, KOR_MapTileset& ts, long* shapes)
{
    // Stays -1 for a collection without tiles, which the caller's max_id + 1 turns into a
    // tilecount of 0.
    long max_id = -1;
    // Counts elements, not distinct ids: a grid's repeated ids are found only after the whole list
    // is built, so the list needs its own bound.
    size_t tile_elements = 0;
    for (pugi::xml_node t : n.children("tile")) {
        if (++tile_elements > (size_t)KOR_MAP_MAX_TILES) r.fail(f, t, "more than %ld tiles in the tileset", KOR_MAP_MAX_TILES);
        KOR_MapTile tile;
        tile.id = (int)r.get_int(f, t, "id", -1, 0, KOR_MAP_MAX_TILES - 1);
        if (tile.id < 0) r.fail(f, t, "<tile> without id");
        // Only a grid knows its tilecount by now; a collection's is still 0 and follows from the
        // ids read here.
        if (grid && tile.id >= ts.tilecount) r.fail(f, t, "tile id %d beyond the %d tiles of the image", tile.id, ts.tilecount);
        tile.type = t.attribute("class") ? t.attribute("class").value() : t.attribute("type").value();
        r.read_properties(f, t, tile.properties);
        if (pugi::xml_node anim = t.child("animation")) {
            // Wider than int because one frame may last 1 << 30 ms: the sum can pass the limit of
            // 0x7FFFFFFF before the test below sees it.
            long long lasts = 0;
            for (pugi::xml_node fr : anim.children("frame")) {
                if (tile.animation.size() >= KOR_MAP_MAX_ANIMATION_FRAMES)
                    r.fail(f, fr, "more than %d frames in an animation", KOR_MAP_MAX_ANIMATION_FRAMES);
                r.count_frames(1, &f, fr);
                KOR_MapFrame frame;
                // Only the range is checked here. A frame may show a tile listed further down, so
                // whether the tile exists is settled by the caller after the last element.
                frame.tile = (int)r.get_int(f, fr, "tileid", -1, 0, KOR_MAP_MAX_TILES - 1);
                frame.duration = (int)r.get_int(f, fr, "duration", 0, 0, 1 << 30);
                if (frame.tile < 0) r.fail(f, fr, "<frame> without tileid");
                lasts += frame.duration;
                if (lasts > KOR_MAP_MAX_ANIMATION_MS)
                    r.fail(f, fr, "tile %d's animation lasts more than %ld ms", tile.id, KOR_MAP_MAX_ANIMATION_MS);
                tile.animation.push_back(frame);
            }
        }
        if (pugi::xml_node group = t.child("objectgroup")) read_shapes(r, f, group, tile, shapes);
        if (!grid) {
            read_tile_image(r, images, f, t, ts, tile);
            max_id = std::max<long>(max_id, tile.id);
        }
        ts.tiles.push_back(std::move(tile));
    }
    return max_id;
}

}  // namespace

void KOR_MapReadTileset(KOR_MapReader& r, KOR_MapVariants& images, KOR_MapXml& mf, const pugi::xml_node& tn)
{
    KOR_Map& m = r.map;
    if (m.tilesets.size() >= KOR_MAP_MAX_TILESETS) r.fail(mf, tn, "more than %d tilesets", KOR_MAP_MAX_TILESETS);
    KOR_MapTileset ts;
    ts.firstgid = (int)r.get_int(mf, tn, "firstgid", -1, 1, KOR_MAP_GID_MASK);
    if (ts.firstgid < 0) r.fail(mf, tn, "<tileset> without firstgid");
    const KOR_MapXml* f = &mf;
    pugi::xml_node n = tn;
    if (pugi::xml_attribute src = tn.attribute("source")) {
        std::string path = r.path_of(mf, src.value());
        // Kept as a reference: n is only a handle into this document, so the document has to stay
        // alive until the tileset is read.
        const KOR_MapXml& tsx = r.open(mf, tn, path);
        n = tsx.doc.child("tileset");
        if (!n) r.fail(tsx, tsx.doc.first_child(), "no <tileset> element: not a tileset file");
        // Allows one level of indirection only, so tileset files cannot form a chain or a loop.
        if (n.attribute("source")) r.fail(tsx, n, "a tileset file that names another tileset file is refused");
        ts.source = path;
        f = &tsx;
    }
    const long declared_count = read_header(r, *f, n, ts);
    pugi::xml_node img = n.child("image");
    if (img) {
        read_grid(r, images, *f, n, img, ts, declared_count);
    } else {
        // A collection of images, one a tile.
        ts.columns = 0;
        ts.tilecount = 0;
    }
    const long max_id = read_tiles(r, images, *f, n, !img.empty(), ts, &r.shapes);
    // KOR_MapTileset::tile searches by halving and needs this order. Sorting also brings equal ids
    // side by side for the check that follows.
    std::sort(ts.tiles.begin(), ts.tiles.end(), [](const KOR_MapTile& a, const KOR_MapTile& b) { return a.id < b.id; });
    for (size_t i = 1; i < ts.tiles.size(); i++)
        if (ts.tiles[i].id == ts.tiles[i - 1].id) r.fail(*f, n, "tile id %d appears twice", ts.tiles[i].id);
    // A collection may have gaps, so its count is one past the largest id: ids 0 and 5 give 6, and
    // ids 1 to 4 have no record.
    if (!img) ts.tilecount = (int)(max_id + 1);
    // Needs the sorted list and the final count. In a grid an id below tilecount is enough; in a
    // collection the frame's tile must also have a record, as an id in a gap has no image.
    for (const KOR_MapTile& t : ts.tiles)
        for (const KOR_MapFrame& fr : t.animation)
            if (fr.tile >= ts.tilecount || (!img && ts.tile(fr.tile) == NULL))
                r.fail(*f, n, "tile %d's animation shows tile %d, which the tileset does not have", t.id, fr.tile);
    // Compares the last gid, firstgid + tilecount - 1. A firstgid equal to the mask still fits one
    // tile but not two, whose last gid would run into the flag bits.
    if ((long long)ts.firstgid + ts.tilecount - 1 > (long long)KOR_MAP_GID_MASK)
        r.fail(mf, tn, "the tileset's gids run past the largest gid");
    if (n.child("grid") && strcmp(n.child("grid").attribute("orientation").value(), "isometric") == 0)
        r.warn(*f, n, "an isometric tile grid is not read (it only places tile objects in the editor)");
    // Appended only after the checks above, so a refused tileset never appears in the map's list.
    m.tilesets.push_back(std::move(ts));
}
