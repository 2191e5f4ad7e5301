#ifndef KOR_TEST_MAP_TILED_ORACLE_H
#define KOR_TEST_MAP_TILED_ORACLE_H

// Whole maps drawn by the toolkit against Tiled's own renderer,
// tmxrasterizer, at 32 bits a pixel: a case writes a map (and its art) into
// a directory, both draw it whole, and the pictures are compared pixel for
// pixel over black. Opaque pixels must be equal; a case names how far
// blended pixels may differ (Tiled blends premultiplied colours and writes
// them back unpremultiplied, SDL blends straight ones, and the two round
// differently). The cases are tables of MapDrawAgainstTiled in the files of
// this folder, one table a subject.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_test.h"
#include "map_fixture.h"

namespace tiled_oracle {

using kor_test::TempDir;

struct MapCase {
    const char* name;
    // Writes the map (and any tileset file) into the directory; returns the
    // map's file name there. A file ours.tmx written beside it is what the
    // toolkit loads instead (the same map with shape objects, which
    // tmxrasterizer outlines and a game's picture has not).
    std::function<std::string(const TempDir&)> write;
    // Half-transparent pixels (an alpha tile, a faded layer) may differ by
    // this much per channel: Tiled blends premultiplied colours and writes
    // them back unpremultiplied into its PNG, SDL blends straight colours,
    // and the two round differently. 0: every pixel exact.
    int blend_tolerance = 0;
    std::vector<std::string> args = {};  // more tmxrasterizer options
    long anim_time = 0;                  // the time the toolkit shows animations at
    // Pixels that may differ beyond the tolerance: the edges of rotated
    // tile objects, where Qt's rasterizer and the toolkit's sampling may
    // round a pixel centre the other way. 0: none.
    int max_differ = 0;
};

inline void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

// The cases' grid: W by H cells of T pixels.
const int W = 10, H = 8, T = 16;

// The art every case may use, written once per directory (sub: a folder in it).
void write_art(const TempDir& d, const std::string& sub = "");

// The 4 x 3 grid tileset of tiles.png at firstgid, keyed by trans when given.
std::string tiles_tileset(int firstgid = 1, const std::string& trans = "");

// Writes text as the file name in d; returns name.
std::string write(const TempDir& d, const std::string& name, const std::string& text);

// The name of a table's case for test lists.
inline std::string case_name(const ::testing::TestParamInfo<MapCase>& i) { return i.param.name; }

class MapDrawAgainstTiled : public ::testing::TestWithParam<MapCase> {};

}  // namespace tiled_oracle

#endif
