#ifndef KOR_INTERNAL_MAP_READ_H
#define KOR_INTERNAL_MAP_READ_H

// What one map load reads with: its XML files, each with the lines of its
// nodes; the ERROR and Warning lines it writes ("*KOR_Map.LoadTMX: ERROR
// <file>:<line>: <what>"); the attribute readers, which refuse what is
// malformed or out of range; and the budget of pixels the load's images may
// come to (KOR_MAP_MAX_PIXELS). Shared by the load's walk (map_load.cpp),
// its tilesets (map_tileset.h) and its tiles as drawn (map_variant.h).
// Internal: not installed, games do not include it.
//
// A failure is thrown as KOR_MapLoadFailed once its ERROR line is written,
// inside a load only: KOR_Map::LoadTMXMemory catches it and empties the map.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "map/map_tmx.h"

// The load has failed and its ERROR line is written.
struct KOR_MapLoadFailed {};

// One XML file of a load, with what its lines are counted from.
struct KOR_MapXml {
    std::string name;  // as the log names it
    std::string dir;   // where the files it names are looked up
    std::string key;   // a tileset file's resolved path: named again, it is this one
    std::string text;
    pugi::xml_document doc;

    // The line of node, counted on from the last line asked for when node
    // lies after it (as it does when the loader walks the file in order),
    // so that a file's lines are counted about once however many are asked.
    int line_of(const pugi::xml_node& node) const;

private:
    mutable size_t counted_to = 0;
    mutable int counted_lines = 1;
};

// The directory part of path ("" for none, "/" for the root).
std::string KOR_MapDirOf(const std::string& path);

// path with its links, "." and ".." resolved (realpath), or path itself
// when that cannot be done (a file that is not there: its read says why).
std::string KOR_MapResolved(const std::string& path);

// path with "." and "..", repeated and trailing slashes taken out as
// written, without looking at the file system ("a/./b/../c" is "a/c",
// "../x" stays, "" and "." are "").
std::string KOR_MapLexical(const std::string& path);

class KOR_MapReader {
public:
    KOR_Map& map;          // what the load fills
    std::string map_name;  // the map as the log names it
    // The call its limits' ERROR lines name ("*KOR_Map.LoadTMX: ERROR ..."):
    // a tile made after the load (KOR_Map::setGid) names its own.
    const char* call = "LoadTMX";
    long shapes = 0;       // tiles' collision shapes read (KOR_MAP_MAX_SHAPES)

    explicit KOR_MapReader(KOR_Map& m) : map(m) {}

    // Writes "ERROR <file>:<line of n>: <what>" and ends the load.
    [[noreturn]] void fail(const KOR_MapXml& f, const pugi::xml_node& n, const char* fmt, ...)
        __attribute__((format(printf, 4, 5)));
    // The same, then "*KOR_Map.LoadTMX: Reason: <reason>" on the next line.
    [[noreturn]] void failWith(const KOR_MapXml& f, const pugi::xml_node& n, const char* reason, const char* fmt, ...)
        __attribute__((format(printf, 5, 6)));
    // The same at a line counted by the caller.
    [[noreturn]] void failAt(const KOR_MapXml& f, int line, const char* what);
    // Writes "Warning <file>:<line of n>: <what>"; the first 50 of a load.
    void warn(const KOR_MapXml& f, const pugi::xml_node& n, const char* fmt, ...)
        __attribute__((format(printf, 4, 5)));
    // After the load: how many Warning lines were left out.
    void warnRest(const KOR_MapXml& f) const;

    // Attribute attr of n as a whole number from lo to hi (fallback when it
    // is absent), as a number of at most 1e9 either way, and as an offset in
    // whole pixels (a Warning for a fraction). Anything else fails the load.
    long get_int(const KOR_MapXml& f, const pugi::xml_node& n, const char* attr, long fallback, long lo, long hi);
    double get_double(const KOR_MapXml& f, const pugi::xml_node& n, const char* attr, double fallback);
    int get_offset(const KOR_MapXml& f, const pugi::xml_node& n, const char* attr);
    // Attribute attr of n as a colour, "#RRGGBB" or "#AARRGGBB" (the "#"
    // may be left out), as 0xAARRGGBB (alpha 0xFF for six digits); fallback
    // when it is absent; anything else fails the load.
    Uint32 get_colour(const KOR_MapXml& f, const pugi::xml_node& n, const char* attr, Uint32 fallback);

    // The points of a polygon or polyline (poly, a child of ob's element),
    // which are relative to ob's position, into ob: ob.points, then ob's
    // position and size made the bounds of the points, turned by rotation
    // degrees clockwise about that position first, and the points made
    // relative to the bounds' top-left corner. Held to KOR_MAP_MAX_POINTS
    // for the whole load.
    void read_points(const KOR_MapXml& f, const pugi::xml_node& poly, KOR_MapObject& ob, double rotation);

    // The attributes every <object> has (id, name, class or type, x, y,
    // width, height, rotation, visible) into ob.
    void read_object_fields(const KOR_MapXml& f, const pugi::xml_node& o, KOR_MapObject& ob);

    // The <properties> of n into out.
    void read_properties(const KOR_MapXml& f, const pugi::xml_node& n, KOR_MapProperties& out);

    // A file that f names, as a path from the working directory.
    std::string path_of(const KOR_MapXml& f, const char* source) const;

    // Parses f's text as XML whose root element is named root ("map",
    // "tileset"), refusing a document type declaration unless it only
    // names an external DTD for that root (which is never read).
    void parse(KOR_MapXml& f, const char* root);

    // Reads and parses the tileset file at path, which the element n of
    // from names; the file is kept to the end of the load, and read and
    // parsed once however many tilesets name it (by its resolved path), its
    // bytes counted against KOR_MAP_MAX_TILESET_BYTES each time it is named.
    KOR_MapXml& open(const KOR_MapXml& from, const pugi::xml_node& n, const std::string& path);

    // Counts n more pixels of images against the map's limit.
    void spend(long long n);

    // The pixels and animation frames counted so far, and a reader for
    // tiles made after the load going on from the load's counts.
    long long pixelsCounted() const { return pixels; }
    long long framesCounted() const { return frames; }
    void goOnFrom(long long p, long long f) { pixels = p; frames = f; }

    // Counts n more animation frames listed against KOR_MAP_MAX_FRAMES: at
    // the line of node at of f when f is given (a tileset's <frame>), else
    // for the whole map (the frames of a tile's drawn copy).
    void count_frames(long n, const KOR_MapXml* f = NULL, const pugi::xml_node& at = pugi::xml_node());

    // A confined load (KOR_Map::confined): the folder tree files must lie in,
    // the one files are looked up under ("" the working directory).
    void confine(const std::string& dir);
    // Fails the load at n of f when the load is confined and path (a
    // tileset file or image that f names as source) lies outside its tree:
    // an absolute path, a ".." that climbs out of it, or a symbolic link
    // that leads out.
    void check_inside(const KOR_MapXml& f, const pugi::xml_node& n, const char* what, const std::string& path,
                      const char* source);

private:
    void count_tileset_bytes(const KOR_MapXml& from, const pugi::xml_node& n, const std::string& path, size_t bytes);

    long warnings = 0;     // Warning lines asked for (the first 50 are written)
    long points = 0;       // of the polygons and polylines read
    long long pixels = 0;  // of every image the load made (decoded, converted, copied)
    long long frames = 0;  // animation frames listed
    unsigned long long tileset_bytes = 0;  // of tileset files, counted at each reference
    bool confined = false;
    std::string root, root_real;  // a confined load's tree, as written and resolved
    std::vector<std::unique_ptr<KOR_MapXml>> files;
};

// Reads the map or tileset file at path into f's text through the data-file
// gate (KOR_ReadDataFile: regular files only, held to KOR_MAP_MAX_FILE,
// whole). Returns false with what is wrong, worded for "map file '<path>'
// <why>", in why; throws std::bad_alloc when memory runs out.
bool KOR_MapReadFile(KOR_MapXml& f, const std::string& path, std::string* why);

#endif
