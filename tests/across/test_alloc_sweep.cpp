// Running out of memory anywhere in a load: the Nth allocation made during a
// frame-set load, an image load, a font load and draw, a sound and a music
// load, a map's load (plain, and confined on a 16-bit display), its
// queries, its composite's draws and a tile set at run time, and
// kor-sprite's check and preview is made to fail, for every N the
// load makes (the libraries' own allocations included), each in a child
// process with a time limit. Every one must end normally with the load's
// status: success, or its failure status with an ERROR line. Music decoded
// by libmikmod (modules) and kor-sprite's preview, whose labels FreeType
// renders, are swept too, but a crash is counted and printed rather than
// failed: those libraries do not survive every failed allocation
// (audio_sound.h, docs/hostile-files.md).
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include "alloc_fail.h"
#include "audio/audio_sound.h"
#include "kor_sprite.h"
#include "game/game_replay.h"
#include "image_bytes.h"
#include "kor_test.h"
#include "map/map_draw.h"
#include "map/map_tmx.h"
#include "support/tmx_writer.h"
#include "video/video_basic.h"
#include "video/video_fonts.h"
#include "video/video_sprites.h"

using kor_test::Image;
using kor_test::Limited;
using kor_test::lines;
using kor_test::run_limited;
using kor_test::TempDir;

namespace {

class AllocationSweep : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = kor_test::open_display();
        ASSERT_NE(screen, nullptr);
    }

    // Fails each allocation of load in turn. load returns its status and
    // releases what it loaded; failure_status is what it returns on failure.
    // setup runs before each load, outside the swept region (for arguments
    // whose copies would allocate in the test's own code). A failure must
    // come with an ERROR line when error_line is set.
    void sweep(const std::function<int()>& load, int failure_status, const std::function<void()>& setup = [] {},
               bool error_line = true, const char* crashing_library = NULL, long max_points = 0)
    {
        // Once for the libraries' one-time set-up, once to count.
        kor_test::StdoutCapture quiet;
        setup();
        ASSERT_EQ(load(), 0);
        setup();
        alloc_fail::arm(0);
        int status = load();
        long count = alloc_fail::disarm();
        quiet.finish();
        ASSERT_EQ(status, 0);
        ASSERT_GT(count, 0);

        // KOR_SWEEP_AT=N runs only allocation N, in this process, for a debugger.
        if (const char* at = getenv("KOR_SWEEP_AT")) {
            setup();
            alloc_fail::arm(atol(at));
            load();
            alloc_fail::disarm();
            return;
        }
        std::vector<std::string> faults;
        long reached = 0, failed_loads = 0, library_crashes = 0;
        // A load of many allocations may be swept at max_points of them, evenly spread.
        const long step = max_points > 0 && count > max_points ? count / max_points : 1;
        long swept = 0;
        for (long n = 1; n <= count; n += step) {
            swept++;
            Limited r = run_limited([&] {
                setup();
                alloc_fail::arm(n);
                int s = load();
                bool hit = alloc_fail::failed();
                alloc_fail::disarm();
                printf("\n@hit=%d\n", hit ? 1 : 0);
                return s & 0xFF;
            });
            std::string at = "allocation " + std::to_string(n) + " of " + std::to_string(count);
            size_t mark = r.out.rfind("\n@hit=");
            bool hit = mark != std::string::npos && r.out.compare(mark, 7, "\n@hit=1") == 0;
            std::string out = mark != std::string::npos ? r.out.substr(0, mark) : r.out;
            reached += hit;
            if (r.signal != 0 && crashing_library != NULL) {
                library_crashes++;
            } else if (r.signal != 0) {
                faults.push_back(at + ": ended by signal " + std::to_string(r.signal) + "\n" + out);
            } else if (r.status != 0 && r.status != (failure_status & 0xFF)) {
                faults.push_back(at + ": status " + std::to_string(r.status) + "\n" + out);
            } else if (r.status != 0) {
                failed_loads++;
                if (error_line && out.find("ERROR") == std::string::npos) faults.push_back(at + ": failed without an ERROR line\n" + out);
            }
        }
        for (size_t i = 0; i < faults.size() && i < 5; i++) ADD_FAILURE() << faults[i];
        EXPECT_TRUE(faults.empty()) << faults.size() << " of " << count << " failed allocations went wrong";
        EXPECT_GT(reached, swept / 2) << "most allocations counted must be reached again";
        EXPECT_GT(failed_loads, 0) << "no failed allocation failed the load";
        printf("swept %ld of %ld allocations: %ld loads failed cleanly, %ld went on\n", swept, count, failed_loads,
               swept - failed_loads - library_crashes);
        if (crashing_library != NULL) {
            printf("%s crashed at %ld of %ld failed allocations\n", crashing_library, library_crashes, swept);
        }
    }

    SDL_Surface* screen = nullptr;
    TempDir dir;
};

Image pattern(int w, int h)
{
    Image img(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) img.set(x, y, {(x * 40) % 256, (y * 60) % 256, x < w / 2 ? 255 : 0});
    return img;
}

}  // namespace

TEST_F(AllocationSweep, FrameSetLoad)
{
    // One frame of each format, keyed and not, one with real alpha and two
    // regions of a sheet (copied out of the one decoded image); a sprite
    // shows the set.
    Image img = pattern(12, 9);
    dir.mkdir("set");
    ASSERT_TRUE(img.save_png(dir.file("set/a.png")));
    ASSERT_TRUE(img.save_gif(dir.file("set/b.gif")));
    ASSERT_TRUE(img.save_jpeg(dir.file("set/c.jpg")));
    ASSERT_TRUE(img.save_bmp(dir.file("set/d.bmp")));
    Image translucent = pattern(6, 5);
    translucent.set(2, 2, {10, 20, 30}, 128);
    ASSERT_TRUE(translucent.save_png_rgba(dir.file("set/e.png")));
    ASSERT_TRUE(pattern(24, 9).save_png(dir.file("set/sheet.png")));
    dir.write("set/info", "FILES: 7\n# frames\na.png 10 255 0 255\nb.gif 20 -1 0 0\nc.jpg 30 0 0 0\nd.bmp 40 255 0 255\n"
                          "e.png 50\nsheet.png@0,0,12,9 60 255 0 255\nsheet.png@12,0,12,9 70 -1 0 0\n");
    std::string set_dir = dir.file("set");
    SDL_Surface* target = screen;
    sweep([&] {
        KOR_SpriteBase set;
        int status = set.init(set_dir.c_str());
        KOR_Sprite sprite;
        sprite.init(&set, target);
        sprite.draw();
        sprite.free();
        set.free();
        return status;
    }, -1);
}

TEST_F(AllocationSweep, FrameSetsMadeInCode)
{
    // A keyed sheet with an empty cell, numbered files and frames one by one.
    Image sheet(36, 9, {255, 0, 255});
    sheet.fill_rect(1, 1, 8, 6, {10, 200, 30});
    sheet.fill_rect(25, 1, 8, 6, {200, 20, 30});
    ASSERT_TRUE(sheet.save_png(dir.file("sheet.png")));
    ASSERT_TRUE(pattern(8, 6).save_png(dir.file("n0.png")));
    ASSERT_TRUE(pattern(6, 8).save_png(dir.file("n1.png")));
    const std::string sheet_path = dir.file("sheet.png"), pattern_path = dir.file("n%d.png");
    const std::string n0 = dir.file("n0.png");
    SDL_Surface* target = screen;
    sweep([&] {
        KOR_SpriteBase a, b, c;
        int status = a.initSheet(sheet_path.c_str(), 12, 9, 50, 255, 0, 255);
        if (b.initNumbered(pattern_path.c_str(), 0, 2, 40) != 0) status = -1;
        KOR_FrameSpec f[] = {{n0.c_str(), 0, 0, 0, 0, 10, -1, 0, 0}, {n0.c_str(), 2, 1, 4, 4, 20, 0, 0, 0}};
        if (c.initFrames(f, 2) != 0) status = -1;
        KOR_Sprite sprite;
        sprite.init(&a, target, 3, 4);
        sprite.draw();
        sprite.free();
        a.free();
        b.free();
        c.free();
        return status;
    }, -1);
}

TEST_F(AllocationSweep, ImageLoads)
{
    // Every format, and a PNG larger than what is read into memory whole.
    Image img = pattern(20, 10);
    std::vector<std::string> files = {dir.file("a.png"), dir.file("b.gif"), dir.file("c.jpg"), dir.file("d.bmp"),
                                      dir.file("big.png")};
    ASSERT_TRUE(img.save_png(files[0]));
    ASSERT_TRUE(img.save_gif(files[1], true));
    ASSERT_TRUE(img.save_jpeg(files[2]));
    ASSERT_TRUE(img.save_bmp(files[3]));
    Image noise(200, 200);
    unsigned seed = 1;
    for (int i = 0; i < 200 * 200; i++) {
        seed = seed * 1103515245u + 12345u;
        noise.set(i % 200, i / 200, {(int)(seed >> 24), (int)(seed >> 16 & 255), (int)(seed >> 8 & 255)});
    }
    ASSERT_TRUE(noise.save_png(files[4]));
    ASSERT_GT(kor_test::read_file(files[4]).size(), 64u * 1024);
    // TGA (true colour, run-length encoded) and PCX (a palette, and 3 planes).
    using namespace kor_test::bytes;
    std::string rgb(20 * 10 * 3, '\x21'), rows8(20 * 10, '\x05'), rows24(20 * 3 * 10, '\x30');
    std::string palette = "\x0c" + std::string(768, '\x44');
    files.push_back(dir.write("e.tga", tga_header_of(10, 20, 10, 24) + tga_rle(rgb, 3)));
    files.push_back(dir.write("f.pcx", pcx_header(20, 10, 8, 1) + pcx_rle(rows8) + palette));
    files.push_back(dir.write("g.pcx", pcx_header(20, 10, 8, 3) + pcx_rle(rows24)));
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        sweep([&] {
            KOR_Surface s;
            int status = s.LoadIMG(file.c_str());
            s.free();
            return status;
        }, 1);
    }
    // A colour-mapped TGA: SDL_image's reader writes its colour map through
    // an allocation it does not check.
    std::string map(16 * 3, '\x60');
    const std::string mapped = dir.write("h.tga", tga_header_of(1, 20, 10, 8, 16, 24) + map + std::string(200, '\x03'));
    sweep([&] {
        KOR_Surface s;
        int status = s.LoadIMG(mapped.c_str());
        s.free();
        return status;
    }, 1, [] {}, true, "SDL_image's TGA reader (its colour map)");
}

TEST_F(AllocationSweep, MapLoad)
{
    // A map with a tileset file and an embedded one, layers in CSV, zlib and
    // zstd, flipped tiles, a faded layer, an image-collection tile, an
    // animated tile, an object layer with properties and a faded image
    // layer; drawn once.
    ASSERT_TRUE(pattern(32, 16).save_png(dir.file("tiles.png")));
    Image translucent = pattern(8, 8);
    translucent.set(2, 2, {10, 20, 30}, 128);
    ASSERT_TRUE(translucent.save_png_rgba(dir.file("one.png")));
    dir.write("ext.tsx", "<?xml version=\"1.0\"?>\n<tileset name=\"ext\" tilewidth=\"8\" tileheight=\"8\">"
                         "<image source=\"tiles.png\" trans=\"ff00ff\"/>"
                         "<tile id=\"1\"><properties><property name=\"solid\" type=\"bool\" value=\"true\"/></properties>"
                         "<animation><frame tileid=\"2\" duration=\"50\"/><frame tileid=\"3\" duration=\"50\"/></animation>"
                         "</tile></tileset>\n");
    std::vector<uint32_t> g = {1, 2, 3 | KOR_MAP_FLIP_H, 0, 4 | KOR_MAP_FLIP_D, 17, 5, 6, 7, 8, 2, 17 | KOR_MAP_FLIP_V};
    std::string map = "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" width=\"4\" height=\"3\" tilewidth=\"8\" "
                      "tileheight=\"8\"><properties><property name=\"title\" value=\"sweep\"/></properties>\n"
                      "<tileset firstgid=\"1\" source=\"ext.tsx\"/>\n"
                      "<tileset firstgid=\"17\" name=\"c\" tilewidth=\"8\" tileheight=\"8\"><tile id=\"0\">"
                      "<image source=\"one.png\"/></tile></tileset>\n"
                      "<layer id=\"1\" name=\"a\" width=\"4\" height=\"3\">" + kor_support::tmx_data(g, 4, "csv", "") +
                      "</layer>\n<layer id=\"2\" name=\"b\" width=\"4\" height=\"3\" opacity=\"0.5\">" +
                      kor_support::tmx_data(g, 4, "base64", "zlib") + "</layer>\n<layer id=\"3\" name=\"c\" width=\"4\" "
                      "height=\"3\">" + kor_support::tmx_data(g, 4, "base64", "zstd") + "</layer>\n"
                      "<objectgroup id=\"4\" name=\"o\"><object id=\"1\" name=\"start\" x=\"1\" y=\"2\">"
                      "<properties><property name=\"hp\" type=\"int\" value=\"3\"/></properties></object></objectgroup>\n"
                      "<imagelayer id=\"5\" name=\"i\" opacity=\"0.5\" offsetx=\"3\"><image source=\"one.png\"/></imagelayer></map>\n";
    std::string path = dir.write("m.tmx", map);
    SDL_Surface* target = screen;
    sweep([&] {
        KOR_Map m;
        int status = m.LoadTMX(path.c_str());
        m.draw(target, 0, 0);
        m.free();
        return status;
    }, 1);
}

TEST_F(AllocationSweep, ConfinedInfiniteMapOnASixteenBitDisplay)
{
    // What the load's limits count on their way: an infinite map's chunks,
    // one tileset file named twice (read once), a keyed tileset whose
    // animated tile's frames last no time (its first frame shown from runs
    // of its own, at 16 bits), animation frames, group offsets added wide,
    // every file checked against the confined map's folder; drawn once.
    ASSERT_NE(kor_test::open_display(320, 240, 16), nullptr);
    dir.mkdir("mod");
    ASSERT_TRUE(pattern(32, 16).save_png(dir.file("mod/tiles.png")));
    dir.write("mod/ext.tsx", "<?xml version=\"1.0\"?>\n<tileset name=\"ext\" tilewidth=\"8\" tileheight=\"8\">"
                             "<image source=\"tiles.png\" trans=\"ff00ff\"/>"
                             "<tile id=\"1\"><animation><frame tileid=\"2\"/><frame tileid=\"3\"/></animation></tile>"
                             "<tile id=\"4\"><animation><frame tileid=\"5\" duration=\"40\"/><frame tileid=\"6\" "
                             "duration=\"40\"/></animation></tile></tileset>\n");
    std::vector<uint32_t> g = {1, 2, 5, 2 | KOR_MAP_FLIP_H, 17, 18, 21, 5 | KOR_MAP_FLIP_V};
    std::string chunk = kor_support::tmx_data_text(g, 4, "base64", "zstd");
    std::string map = "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" width=\"0\" height=\"0\" tilewidth=\"8\" "
                      "tileheight=\"8\" infinite=\"1\">\n<tileset firstgid=\"1\" source=\"ext.tsx\"/>\n"
                      "<tileset firstgid=\"17\" source=\"./ext.tsx\"/>\n<group id=\"9\" name=\"g\" offsetx=\"5\">"
                      "<layer id=\"1\" name=\"a\" width=\"4\" height=\"2\" offsetx=\"-3\"><data encoding=\"base64\" "
                      "compression=\"zstd\"><chunk x=\"-4\" y=\"0\" width=\"4\" height=\"2\">" + chunk +
                      "</chunk><chunk x=\"0\" y=\"0\" width=\"4\" height=\"2\">" + chunk + "</chunk></data></layer>"
                      "<layer id=\"2\" name=\"b\" width=\"4\" height=\"2\" opacity=\"0.5\"><data encoding=\"base64\" "
                      "compression=\"zstd\"><chunk x=\"0\" y=\"-2\" width=\"4\" height=\"2\">" + chunk +
                      "</chunk></data></layer></group></map>\n";
    std::string path = dir.write("mod/m.tmx", map);
    SDL_Surface* target = SDL_GetVideoSurface();
    sweep([&] {
        KOR_Map m;
        m.confined = true;
        int status = m.LoadTMX(path.c_str());
        m.anim_time = 50;
        m.draw(target, -40, -20);
        m.free();
        return status;
    }, 1);
    ASSERT_NE(kor_test::open_display(), nullptr);
}

TEST_F(AllocationSweep, MapQueries)
{
    // The questions a game asks of a loaded map; findObjects makes the one
    // list it hands back: out of memory, an ERROR line and no objects,
    // never an exception.
    std::string objects;
    for (int i = 0; i < 40; i++)
        objects += "<object id=\"" + std::to_string(i + 1) + "\" name=\"e\" type=\"enemy\" x=\"" + std::to_string(i) +
                   "\" y=\"2\"/>";
    std::string map = "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" width=\"2\" height=\"2\" tilewidth=\"8\" "
                      "tileheight=\"8\"><objectgroup id=\"1\" name=\"o\">" + objects + "</objectgroup></map>\n";
    std::string path = dir.write("q.tmx", map);
    KOR_Map m;
    sweep([&] {
        std::vector<const KOR_MapObject*> all = m.findObjects(NULL, "enemy");
        const KOR_MapObject* first = m.findObject("e", NULL);
        bool solid = m.solidAt(-1, "solid", 0, 0, 16, 16);
        return all.size() == 40 && first == all[0] && !solid ? 0 : 1;
    }, 1, [&] {
        m.free();
        m.LoadTMX(path.c_str());
    });
    m.free();
}

TEST_F(AllocationSweep, MapCompositeAndATileSetAtRunTime)
{
    // A loaded map's draws make the composite of its static layers; a tile
    // set at run time makes a flipped copy and drops a chunk. Out of memory
    // the draws show what the map drawn live shows, and the set either
    // happens or fails with its ERROR line and changes nothing.
    ASSERT_TRUE(pattern(32, 16).save_png(dir.file("tiles.png")));
    std::vector<uint32_t> g;
    for (int i = 0; i < 40 * 40; i++) g.push_back((uint32_t)(1 + (i * 7) % 8));
    std::string map = "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" width=\"40\" height=\"40\" "
                      "tilewidth=\"8\" tileheight=\"8\">\n<tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" "
                      "tileheight=\"8\"><image source=\"tiles.png\"/></tileset>\n"
                      "<layer id=\"1\" name=\"a\" width=\"40\" height=\"40\">" + kor_support::tmx_data(g, 40, "csv", "") +
                      "</layer>\n<layer id=\"2\" name=\"b\" width=\"40\" height=\"40\" opacity=\"0.5\">" +
                      kor_support::tmx_data(g, 40, "csv", "") + "</layer></map>\n";
    std::string path = dir.write("m.tmx", map);
    // What the map drawn live shows, without the tile set and with it.
    std::vector<Uint32> plain, edited;
    {
        kor_test::StdoutCapture quiet;
        KOR_Map live;
        ASSERT_EQ(live.LoadTMX(path.c_str()), 0);
        live.cache_budget = 0;
        SDL_FillRect(screen, NULL, 0);
        live.draw(screen, 10, 10);
        plain = kor_test::snapshot(screen);
        ASSERT_EQ(live.setGid(0, 3, 3, 2 | KOR_MAP_FLIP_H), 0);
        SDL_FillRect(screen, NULL, 0);
        live.draw(screen, 10, 10);
        edited = kor_test::snapshot(screen);
        live.free();
    }
    KOR_Map m;
    sweep([&] {
        m.draw(screen, 0, 0);
        m.draw(screen, 30, 20);
        const int status = m.setGid(0, 3, 3, 2 | KOR_MAP_FLIP_H);
        SDL_FillRect(screen, NULL, 0);
        m.draw(screen, 10, 10);
        // Compared without allocating: the sweep counts the test's own too.
        const std::vector<Uint32>& want = status == 0 ? edited : plain;
        for (int y = 0; y < screen->h; y++)
            for (int x = 0; x < screen->w; x++)
                if (kor_test::pixel_at(screen, x, y) != want[(size_t)y * screen->w + x]) return 2;
        return status;
    }, 1, [&] {
        m.free();
        m.LoadTMX(path.c_str());
    });
    m.free();
}

TEST_F(AllocationSweep, ReplayFileLoadAndSave)
{
    // A record with flags and frames, read back and written again.
    std::string text = "KOR replay 1\nfps 60\nflags --autoplay --level-2\n# ms held pressed released quit\n";
    for (int i = 0; i < 40; i++) text += std::to_string(1000 + 16 * i) + " 1 " + (i % 2 ? "1" : "0") + " 0 0\n";
    text += "end 40\n";
    const std::string in = dir.write("in.rec", text);
    const std::string out = dir.file("out.rec");
    sweep([&] {
        KOR_Replay r;
        int status = r.load(in.c_str());
        if (status == 0) status = r.save(out.c_str());
        return status;
    }, 1);
}

TEST_F(AllocationSweep, FontLoad)
{
    // The name is moved into LoadTTF's argument, so that no copy of it is
    // made in the swept region.
    const std::string font = kor_test::freesans_path();
    std::string name;
    sweep([&] {
        KOR_Font f;
        int status = f.LoadTTF(std::move(name), 20);
        f.free();
        return status;
    }, 1, [&] { name = font; });
}

TEST_F(AllocationSweep, TextDraw)
{
    // Measuring allocates, rendering allocates glyphs and surfaces, and a
    // blit its colour map: a draw that runs out of memory draws nothing. A
    // failed render or measure says so; a failed blit is silent, as every
    // blit's result is.
    KOR_Font f;
    kor_test::StdoutCapture quiet;
    ASSERT_EQ(f.LoadTTF(kor_test::freesans_path(), 20), 0);
    quiet.finish();
    const std::string text = "Hello, KOR";
    std::string arg;
    SDL_Surface* target = screen;
    f.color.r = f.color.b = 255;
    f.background.r = 40;
    // The font keeps what it rendered: every run draws in a colour not drawn
    // before, so that each renders afresh.
    int run = 0;
    // Status 1 when a measure failed or a draw left the target black
    // (nothing rendered).
    sweep([&] {
        int status = 0;
        int w = 0;
        if (f.sizeText(text, &w, NULL) != 0 || w <= 0) status = 1;
        for (int mode : {TEXT_NONE, TEXT_BLENDED, TEXT_SHADED}) {
            f.mode = mode;
            SDL_FillRect(target, NULL, 0);
            f.draw(mode == TEXT_NONE ? std::move(arg) : text, target, 5, 5);
            bool drawn = false;
            for (int y = 0; y < 30 && !drawn; y++)
                for (int x = 0; x < 120 && !drawn; x++) drawn = kor_test::pixel_at(target, x, y) != 0;
            if (!drawn) status = 1;
        }
        return status;
    }, 1, [&] {
        arg = text;
        f.color.g = (Uint8)(100 + run++);
    }, false);
    f.free();
}

namespace {

const std::string kAudioSeeds = std::string(KOR_TEST_DATA_DIR) + "/../fuzz/audio-seeds/";

class AudioSweep : public AllocationSweep {
protected:
    void SetUp() override
    {
        AllocationSweep::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
        if (Mix_QuerySpec(NULL, NULL, NULL) == 0) {
            ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 512), 0);
        }
    }
    void TearDown() override
    {
        while (Mix_QuerySpec(NULL, NULL, NULL) != 0) Mix_CloseAudio();
    }
};

}  // namespace

TEST_F(AudioSweep, SoundLoads)
{
    // PCM with an odd chunk, IMA and MS ADPCM, AIFF, 8SVX and VOC: each
    // decoded whole and converted to the mixer's format.
    // On 32-bit ARM without NEON (armel, armhf) under sdl12-compat, the load
    // of 8-bit samples (8SVX, VOC) at one failed allocation never ends: the
    // child sleeps there (it does not spin) inside SDL2's audio conversion.
    // That point is counted as the library's, as libmikmod's crashes are
    // below.
    const SDL_version* v = SDL_Linked_Version();
    const bool compat = v->major == 1 && v->minor == 2 && v->patch >= 50;
#if defined(__arm__) && !defined(__ARM_NEON)
    const char* stuck = compat ? "SDL2's audio conversion (sdl12-compat on ARM without NEON)" : NULL;
#else
    const char* stuck = NULL;
    (void)compat;
#endif
    for (const char* name : {"pcm16.wav", "ima.wav", "ms.wav", "mono.aiff", "sound.8svx", "voc8-stereo.voc"}) {
        const std::string file = kAudioSeeds + name;
        SCOPED_TRACE(file);
        const bool eight_bit = std::string(name) == "sound.8svx" || std::string(name) == "voc8-stereo.voc";
        sweep([&] {
            KOR_Sound s;
            int status = s.LoadWAV(file.c_str());
            s.free();
            return status;
        }, 1, [] {}, true, eight_bit ? stuck : NULL);
    }
}

TEST_F(AudioSweep, MusicLoads)
{
    // Each music format the check takes and the mixer opens from these
    // files: WAV, AIFF, MP3 (libmad), FLAC (libFLAC), and modules below.
    // Not here: Ogg Vorbis (no encoder on this system makes a file) and
    // MIDI (FluidSynth loads its sound font on every open and, when malloc
    // fails, aborts through GLib or stalls in libgomp for seconds a point).
    // An MP3 of 44100 Hz is refused on sdl12-compat at the mixer's 22050
    // (its conversion overruns the reader's buffer): MPEG-2 at 22050 there.
    const bool compat = SDL_Linked_Version()->patch >= 50;
    for (const char* name : {"pcm16.wav", "mono.aiff", compat ? "mpeg2-22050.mp3" : "frame.mp3", "mpeg2-22050.mp3",
                             "header.flac"}) {
        const std::string file = kAudioSeeds + name;
        SCOPED_TRACE(file);
        sweep([&] {
            KOR_Music m;
            int status = m.LoadMUS(file.c_str());
            m.free();
            return status;
        }, 1);
    }
}

TEST_F(AudioSweep, ModuleMusicLoadsAsFarAsLibmikmodSurvives)
{
#if defined(__arm__) || defined(__aarch64__)
    // On ARM (run under emulation by the test command) the module sweep's
    // children stop at random inside libmikmod and the whole sweep outruns
    // its time; it runs on the machine's own architecture.
    GTEST_SKIP() << "the libmikmod sweep does not finish under ARM emulation";
#endif
    const std::string file = kAudioSeeds + "tiny.mod";
    sweep([&] {
        KOR_Music m;
        int status = m.LoadMUS(file.c_str());
        m.free();
        return status;
    }, 1, [] {}, true, "libmikmod");
}

TEST_F(AllocationSweep, KorSpriteCheckAndPreview)
{
    Image img = pattern(12, 9);
    dir.mkdir("set");
    ASSERT_TRUE(img.save_png(dir.file("set/a.png")));
    ASSERT_TRUE(pattern(24, 9).save_png(dir.file("set/sheet.png")));
    dir.write("set/info", "FILES: 3\na.png 10 255 0 255\nsheet.png@0,0,12,9 60 255 0 255\nsheet.png@12,0,12,9 70\n");
    const std::string set_dir = dir.file("set");
    const std::string out = dir.file("sheet.png");
    const std::string font = kor_test::freesans_path();
    // Their findings and reasons go to standard error; the status tells.
    // As the program runs them (main.cpp: guarded); the commands are made
    // outside the swept region.
    // check's warnings about the set are its findings, not a failure.
    const std::function<int()> check = [&] {
        const int status = kor_sprite::check(set_dir);
        return status == kor_sprite::kWarnings ? kor_sprite::kClean : status;
    };
    const std::function<int()> preview = [&] { return kor_sprite::preview(set_dir, out, 2, font); };
    sweep([&] { return kor_sprite::guarded(check); }, kor_sprite::kFailed, [] {}, false);
    // The labels' glyphs: FreeType's glyph loader (FT_Load_Glyph) crashes
    // at some failed allocations, with or without the toolkit's checks.
    sweep([&] { return kor_sprite::guarded(preview); }, kor_sprite::kFailed, [] {}, false, "FreeType");
}
