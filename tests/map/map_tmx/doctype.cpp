// Document type declarations in map and tileset files: one that only names
// an external DTD, as Tiled's "include DTD reference" setting writes it, is
// read past (the DTD is never fetched or read); any other is refused with
// its line, so that no entity is ever declared or expanded.
#include <string>

#include <gtest/gtest.h>

#include "kor_test.h"
#include "map/map_tmx.h"
#include "map_fixture.h"

using namespace map_fixture;

namespace {

class MapDoctype : public MapTest {};

const char* const kTiledDtd = "<!DOCTYPE map SYSTEM \"http://mapeditor.org/dtd/1.0/map.dtd\">\n";

std::string with_doctype(const std::string& doctype, const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype + body.substr(body.find('\n') + 1);
}

TEST_F(MapDoctype, TiledsDtdReferenceInAMapAndATilesetIsReadPast)
{
    dir.write("t.tsx", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE tileset SYSTEM \"http://mapeditor.org/dtd/1.0/map.dtd\">\n"
                       "<tileset version=\"1.8\" name=\"t\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"12\" "
                       "columns=\"4\">\n <image source=\"tiles.png\" width=\"64\" height=\"48\"/>\n</tileset>\n");
    std::string body = map_head(2, 1, T, T) + " <tileset firstgid=\"1\" source=\"t.tsx\"/>\n" +
                       layer(1, "l", 2, 1, {1, 7}) + "</map>\n";
    // Tiled writes the map's and the tileset's reference alike; the same
    // forms with single quotes, a public id, or the name alone pass too.
    for (const std::string& dt : {std::string(kTiledDtd), std::string("<!DOCTYPE map SYSTEM 'map.dtd'>\n"),
                                 std::string("<!DOCTYPE map PUBLIC \"-//x//y\" \"map.dtd\">\n"),
                                 std::string("<!DOCTYPE map>\n"), std::string("<!DOCTYPE  map\n  SYSTEM  \"m.dtd\" >\n")}) {
        KOR_Map map;
        std::string out;
        ASSERT_EQ(load(map, with_doctype(dt, body), &out), 0) << dt << out;
        EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
        EXPECT_EQ(map.gidAt(0, 16, 0), 7u);
        map.free();
    }
}

TEST_F(MapDoctype, AnyOtherDeclarationIsRefusedWithItsLine)
{
    std::string body = map_head(1, 1, T, T) + tileset(1, "t", "tiles.png", 64, 48, 16, 16) + layer(1, "l", 1, 1, {1}) +
                       "</map>\n";
    struct Case {
        std::string text;
        int line;
        const char* why;
    } cases[] = {
        {with_doctype("<!DOCTYPE map [\n <!ENTITY e \"x\">\n]>\n", body), 2, "an internal subset"},
        {with_doctype("<!DOCTYPE map SYSTEM \"m.dtd\" [ ]>\n", body), 2, "an empty internal subset after a reference"},
        {with_doctype("<!DOCTYPE tileset SYSTEM \"m.dtd\">\n", body), 2, "a declaration for another root"},
        {with_doctype(std::string(kTiledDtd) + kTiledDtd, body), 3, "two declarations"},
        {with_doctype("<!DOCTYPE map SYSTEM>\n", body), 2, "SYSTEM without its id"},
        {with_doctype("<!DOCTYPE map SYSTEM \"m.dtd\" \"n\">\n", body), 2, "something after the id"},
        {with_doctype("<!DOCTYPE maps>\n", body), 2, "another name"},
    };
    for (const Case& c : cases) {
        KOR_Map map;
        std::string out;
        EXPECT_EQ(load(map, c.text, &out), 1) << c.why;
        EXPECT_EQ(out, "*KOR_Map.LoadTMX: ERROR " + dir.file("m.tmx") + ":" + std::to_string(c.line) +
                           ": a DTD (<!DOCTYPE>) is refused unless it only names an external DTD for <map>, as Tiled "
                           "writes one: no declaration or entity of a file is read\n")
            << c.why;
        EXPECT_TRUE(map.layers.empty());
    }
    // In a tileset file, the line is the tileset file's.
    dir.write("t.tsx", "<?xml version=\"1.0\"?>\n<!DOCTYPE tileset [ <!ENTITY e \"x\"> ]>\n<tileset name=\"t\"/>\n");
    KOR_Map map;
    std::string out;
    EXPECT_EQ(load(map, map_head(1, 1, T, T) + " <tileset firstgid=\"1\" source=\"t.tsx\"/>\n</map>\n", &out), 1);
    EXPECT_NE(out.find("ERROR " + dir.file("t.tsx") + ":2: a DTD (<!DOCTYPE>) is refused"), std::string::npos) << out;
}

TEST_F(MapDoctype, AnEntityReferenceIsNeverExpanded)
{
    // With a reference to a DTD that would declare it, an entity stays the
    // text it is: pugixml expands only XML's own five and character references.
    std::string body = map_head(1, 1, T, T) + " <properties><property name=\"p\" value=\"&e;&amp;&#65;\"/></properties>\n" +
                       tileset(1, "t", "tiles.png", 64, 48, 16, 16) + layer(1, "l", 1, 1, {1}) + "</map>\n";
    KOR_Map map;
    std::string out;
    ASSERT_EQ(load(map, with_doctype(kTiledDtd, body), &out), 0) << out;
    EXPECT_STREQ(map.properties.string("p", ""), "&e;&A");
    map.free();
}

}  // namespace
