// A confined load (KOR_Map::confined), for maps a game takes from its
// players: tileset files and images only from the map's own folder tree;
// absolute paths, ".." escapes and symbolic links leading out refused with
// the path named, and the default, unconfined, reading them as before.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "kor_test.h"
#include "map/map_tmx.h"
#include "map_fixture.h"

using namespace map_fixture;

namespace {

class MapConfined : public MapTest {
protected:
    // dir/mods/a holds the map, its image and a folder of tileset files;
    // dir/secret.png and the tileset files dir/outside.tsx and dir/linked.tsx
    // lie outside it.
    std::string mod, secret;

    void SetUp() override
    {
        MapTest::SetUp();
        mod = dir.mkdir("mods");
        mod = dir.mkdir("mods/a");
        dir.mkdir("mods/a/sets");
        secret = dir.file("secret.png");
        ASSERT_TRUE(tileset_image(4, 3, 16, 16, 0, 0).save_png(secret));
        ASSERT_TRUE(tileset_image(4, 3, 16, 16, 0, 0).save_png(mod + "/tiles.png"));
        dir.write("outside.tsx", tsx("secret.png"));
        dir.write("linked.tsx", tsx("../tiles.png"));  // as named through sets/link.tsx
        dir.write("mods/a/sets/in.tsx", tsx("../tiles.png"));
        dir.write("mods/a/sets/out.tsx", tsx("../../../secret.png"));
        ASSERT_EQ(symlink("../../secret.png", (mod + "/link.png").c_str()), 0);
        ASSERT_EQ(symlink("tiles.png", (mod + "/inlink.png").c_str()), 0);
        ASSERT_EQ(symlink(dir.path().c_str(), (mod + "/linkdir").c_str()), 0);
        ASSERT_EQ(symlink("../../../linked.tsx", (mod + "/sets/link.tsx").c_str()), 0);
    }

    static std::string tsx(const std::string& image)
    {
        return "<?xml version=\"1.0\"?>\n<tileset name=\"t\" tilewidth=\"16\" tileheight=\"16\">\n <image source=\"" +
               image + "\"/>\n</tileset>\n";
    }

    // A map whose tileset (embedded, or a file) is the given element, and
    // more layers after its tile layer.
    static std::string mod_map(const std::string& tilesets, const std::string& more = "")
    {
        return map_head(4, 4, 16, 16) + tilesets + layer(1, "l", 4, 4, std::vector<uint32_t>(16, 1)) + more + "</map>\n";
    }

    // The map in the mod's folder; its log into *out.
    int load_mod(KOR_Map& map, const std::string& tilesets, std::string* out, const std::string& more = "")
    {
        std::string path = dir.write("mods/a/m.tmx", mod_map(tilesets, more));
        kor_test::StdoutCapture log;
        int status = map.LoadTMX(path.c_str());
        *out = log.finish();
        return status;
    }
};

TEST_F(MapConfined, FilesInsideTheMapsFolderTreeLoad)
{
    const std::vector<std::string> inside = {
        tileset(1, "t", "tiles.png", 64, 48, 16, 16),
        tileset(1, "t", "sets/../tiles.png", 64, 48, 16, 16),
        tileset(1, "t", "./inlink.png", 64, 48, 16, 16),  // a link that stays inside
        " <tileset firstgid=\"1\" source=\"sets/in.tsx\"/>\n",  // whose image is ../tiles.png
    };
    for (const std::string& t : inside) {
        KOR_Map map;
        map.confined = true;
        std::string out;
        EXPECT_EQ(load_mod(map, t, &out), 0) << t << out;
        EXPECT_EQ(map.gidAt(0, 0, 0), 1u);
        EXPECT_TRUE(map.confined) << "kept by the load";
        map.free();
        EXPECT_TRUE(map.confined) << "kept by free()";
    }
}

TEST_F(MapConfined, EscapesAreRefusedWithThePathNamed)
{
    const std::string m = mod + "/m.tmx", folder = "' lies outside the folder of a confined map, '" + mod + "': refused";
    const std::string image_layer = " <imagelayer id=\"7\" name=\"i\"><image source=\"../../secret.png\"/></imagelayer>\n";
    const std::string whole = mod_map(tileset(1, "t", "tiles.png", 64, 48, 16, 16), image_layer);
    const long image_layer_line = 1 + std::count(whole.begin(), whole.begin() + (long)whole.find("<imagelayer"), '\n');
    struct Case {
        const char* what;
        std::string tilesets, more;
        std::string line;  // the ERROR line after "*KOR_Map.LoadTMX: ERROR "
    } cases[] = {
        {"an absolute path", tileset(1, "t", secret, 64, 48, 16, 16), "",
         m + ":4: image '" + secret + "' is an absolute path; a confined map names its files from its folder, '" + mod +
             "': refused"},
        {"an image up and out", tileset(1, "t", "../../secret.png", 64, 48, 16, 16), "",
         m + ":4: image '" + mod + "/../../secret.png" + folder},
        {"a tileset file up and out", " <tileset firstgid=\"1\" source=\"../../outside.tsx\"/>\n", "",
         m + ":3: tileset file '" + mod + "/../../outside.tsx" + folder},
        {"a tileset file's image up and out", " <tileset firstgid=\"1\" source=\"sets/out.tsx\"/>\n", "",
         mod + "/sets/out.tsx:3: image '" + mod + "/sets/../../../secret.png" + folder},
        {"a link to an image outside", tileset(1, "t", "link.png", 64, 48, 16, 16), "",
         m + ":4: image '" + mod + "/link.png' leads to '" + secret + "', outside the folder of a confined map, '" + mod +
             "': refused"},
        {"a linked folder outside", tileset(1, "t", "linkdir/secret.png", 64, 48, 16, 16), "",
         m + ":4: image '" + mod + "/linkdir/secret.png' leads to '" + secret +
             "', outside the folder of a confined map, '" + mod + "': refused"},
        {"a link to a tileset file outside", " <tileset firstgid=\"1\" source=\"sets/link.tsx\"/>\n", "",
         m + ":3: tileset file '" + mod + "/sets/link.tsx' leads to '" + dir.file("linked.tsx") +
             "', outside the folder of a confined map, '" + mod + "': refused"},
        {"an image layer", tileset(1, "t", "tiles.png", 64, 48, 16, 16), image_layer,
         m + ":" + std::to_string(image_layer_line) + ": image '" + mod + "/../../secret.png" + folder},
        {"a collection's tile",
         " <tileset firstgid=\"1\" name=\"c\" tilewidth=\"16\" tileheight=\"16\"><tile id=\"0\"><image "
         "source=\"../../secret.png\"/></tile></tileset>\n",
         "", m + ":3: image '" + mod + "/../../secret.png" + folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KOR_Map map;
        map.confined = true;
        std::string out;
        EXPECT_EQ(load_mod(map, c.tilesets, &out, c.more), 1);
        EXPECT_EQ(kor_test::lines(out), std::vector<std::string>{"*KOR_Map.LoadTMX: ERROR " + c.line});
        EXPECT_TRUE(map.layers.empty() && map.tilesets.empty() && map.images.empty());
        // Unconfined, the default, the same map loads as it always did.
        KOR_Map open;
        EXPECT_EQ(load_mod(open, c.tilesets, &out, c.more), 0) << out;
        open.free();
    }
}

TEST_F(MapConfined, AMapInMemoryIsConfinedToItsFolder)
{
    const std::string out_of_it = mod_map(tileset(1, "t", "../../secret.png", 64, 48, 16, 16));
    const std::string in_it = mod_map(tileset(1, "t", "tiles.png", 64, 48, 16, 16));
    KOR_Map map;
    kor_test::StdoutCapture log;
    EXPECT_EQ(map.LoadTMXMemory(out_of_it.data(), out_of_it.size(), mod.c_str(), "mod.tmx"), 0) << "unconfined";
    map.confined = true;
    EXPECT_EQ(map.LoadTMXMemory(out_of_it.data(), out_of_it.size(), mod.c_str(), "mod.tmx"), 1);
    EXPECT_EQ(map.LoadTMXMemory(in_it.data(), in_it.size(), mod.c_str(), "mod.tmx"), 0);
    std::string out = log.finish();
    EXPECT_NE(out.find("*KOR_Map.LoadTMX: ERROR mod.tmx:4: image '" + mod + "/../../secret.png' lies outside the "
                       "folder of a confined map, '" + mod + "': refused\n"), std::string::npos) << out;
    // Moves carry the setting.
    KOR_Map moved(std::move(map));
    EXPECT_TRUE(moved.confined);
    EXPECT_FALSE(map.confined);
    moved.free();
}

}  // namespace
