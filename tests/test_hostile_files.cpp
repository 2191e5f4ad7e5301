// Hostile data files through every entry point that reads them: small
// fixtures that once crashed, hung or blew up the process (a malformed GIF
// named .png, compressed and cut BMPs claiming a large size, TGA headers, a
// PNG claiming 16000 x 16000, pipes and devices in place of files), and the
// files the fuzzers found. Each load runs in a child process with a time
// limit; it must end normally, with its status and a clear line, and its
// memory may grow by little.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image_bytes.h"
#include "kor_test.h"
#include "video/video_basic.h"
#include "video/video_fonts.h"
#include "video/video_sprites.h"

using kor_test::Limited;
using kor_test::lines;
using kor_test::run_limited;
using kor_test::TempDir;

namespace {

// Memory a refused or small load may add to the process, in KiB.
const long kMaxGrowthKb = 64 * 1024;

enum Entry { SURFACE_LOAD, LOAD_IMG, FRAME_IMAGE, SHEET_REGION };
const char* const kEntryNames[] = {"KOR_SurfaceLoad", "KOR_Surface::LoadIMG", "frame image of KOR_SpriteBase::init",
                                   "sprite-sheet region of KOR_SpriteBase::init"};
const Entry kEntries[] = {SURFACE_LOAD, LOAD_IMG, FRAME_IMAGE, SHEET_REGION};

// The region a SHEET_REGION frame names: inside any image that loads.
const char* const kRegion = "@0,0,1,1";

bool is_frame(Entry entry)
{
    return entry == FRAME_IMAGE || entry == SHEET_REGION;
}

// The exit status of a child that returns a failed load's status: 1 for an
// image, and a frame set's -1 as the parent sees it (the low 8 bits, 255).
const int kImageFailed = 1;
const int kFrameSetFailed = 255;

int failed_status(Entry entry)
{
    return is_frame(entry) ? kFrameSetFailed : kImageFailed;
}

// Loads file through one entry point and, when an image results, converts
// it to the display format and blits it (as a game would); a frame set is
// shown by a sprite. Returns the entry point's status (KOR_SurfaceLoad: 0 or
// 1); prints SDL's reason last.
int load_through(Entry entry, const std::string& file, const std::string& sprite_dir, SDL_Surface* screen)
{
    int status = 0;
    SDL_Surface* image = NULL;
    KOR_Surface record;
    KOR_SpriteBase set;
    if (entry == SURFACE_LOAD) {
        image = KOR_SurfaceLoad(file.c_str());
        status = image == NULL;
    } else if (entry == LOAD_IMG) {
        status = record.LoadIMG(file.c_str());
        image = record.surface;
    } else {
        status = set.init(sprite_dir.c_str());
        KOR_Sprite sprite;
        sprite.init(&set, screen);
        sprite.updateBG();
        sprite.draw();
        sprite.clearBG();
        sprite.free();
    }
    if (image != NULL) {
        SDL_Surface* converted = KOR_SurfaceConvert(image);
        ZUL_SurfaceDraw(screen, image, 3, 4);
        ZUL_SurfaceDraw(screen, converted, -2, -1);
        SDL_FreeSurface(converted);
    }
    if (entry == SURFACE_LOAD && image != NULL) SDL_FreeSurface(image);
    record.free();
    set.free();
    printf("reason: %s\n", SDL_GetError());
    return status;
}

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = kor_test::open_display();
        ASSERT_NE(screen, nullptr);
    }

    // The frame name that names `file` from the sprite directory (a path
    // relative to the directory, so the file can lie anywhere), with the
    // region for a sheet.
    std::string frame_name(Entry entry, const std::string& file)
    {
        std::string name = std::filesystem::relative(file, dir.file("sprite")).string();
        return entry == SHEET_REGION ? name + kRegion : name;
    }

    // A sprite directory whose one frame is `file`, or a region of it.
    std::string sprite_dir_for(Entry entry, const std::string& file)
    {
        dir.write("sprite/info", "FILES: 1\n" + frame_name(entry, file) + " 10 255 0 255\n");
        return dir.file("sprite");
    }

    // Runs the load through one entry point in a child and checks the end:
    // no signal (crash or time-out), the status, the lines, the memory.
    Limited run(Entry entry, const std::string& file)
    {
        std::string sprite_dir = sprite_dir_for(entry, file);
        SDL_Surface* target = screen;
        Limited r = run_limited([&] { return load_through(entry, file, sprite_dir, target); }, 20);
        EXPECT_EQ(r.signal, 0) << kEntryNames[entry] << ": the load crashed or did not end\n" << r.out;
        EXPECT_LT(r.grown_kb, kMaxGrowthKb) << kEntryNames[entry];
        return r;
    }

    // Expects file to be refused by every entry point, each with its own
    // line; with a size-limit line before it when limit_text (what follows
    // the file name in that line) is given.
    void expect_refused_everywhere(const std::string& file, const std::string& limit_text = "")
    {
        for (Entry entry : kEntries) {
            SCOPED_TRACE(std::string(kEntryNames[entry]) + ": " + file);
            Limited r = run(entry, file);
            std::vector<std::string> out = lines(r.out);
            ASSERT_FALSE(out.empty());
            EXPECT_NE(out.back(), "reason: ") << "SDL_GetError() gives no reason";
            out.pop_back();
            std::vector<std::string> want;
            if (is_frame(entry)) want.push_back("*KOR_SpriteBase: Load sprite frames: 1:");
            // The image's path as the loader opens it, and the frame's as it logs it.
            std::string path = dir.file("sprite") + "/" + frame_name(FRAME_IMAGE, file);
            std::string frame = dir.file("sprite") + "/" + frame_name(entry, file);
            if (!limit_text.empty())
                want.push_back("*KOR_SurfaceLoad: ERROR image '" + (is_frame(entry) ? path : file) + limit_text);
            if (entry == LOAD_IMG) want.push_back("*KOR_Surface.LoadIMG: ERROR Loading image file: '" + file + "'");
            if (is_frame(entry)) want.push_back("\tframe 0: ERROR loading frame '" + frame + "'");
            EXPECT_EQ(out, want);
            EXPECT_EQ(r.status, failed_status(entry));
        }
    }

    SDL_Surface* screen = nullptr;
    TempDir dir;
};

}  // namespace

TEST_F(HostileFiles, MeasuredImageCasesAreRefusedByEveryEntryPoint)
{
    using namespace kor_test::bytes;
    // A 125-byte GIF with a broken LZW stream, named .png.
    std::string gif_bytes = gif(40, 30, 11, std::string(100, '\xff'));
    gif_bytes.resize(125, '\0');
    const std::string bmp_rle = bmp(12543, 256, 8, 1, 2, std::string("\x00\x01", 2), 2);
    const std::string bmp_short = bmp(12543, 256, 8, 0, 2, std::string(117 - 14 - 40 - 8, '\x01'), 2);
    ASSERT_EQ(bmp_short.size(), 117u);
    struct Case {
        std::string name, bytes;
    };
    const std::vector<Case> cases = {
        {"gif-as.png", gif_bytes},
        {"rle.bmp", bmp_rle},
        {"short.bmp", bmp_short},
        {"header.tga", tga_header(65535, 65535)},
        {"tga-as.png", tga_header(4096, 4096)},
    };
    for (const Case& c : cases) expect_refused_everywhere(dir.write(c.name, c.bytes));

    std::string bomb = dir.write("bomb.png", png_header(16000, 16000));
    expect_refused_everywhere(bomb, "' is 16000x16000 (256000000 pixels), over the limit of 16384x16384 and "
                                    "33554432 pixels");
}

TEST_F(HostileFiles, PipesAndDevicesAreRefusedWithoutBlocking)
{
    // A pipe with no writer would block an ordinary open for ever.
    std::string fifo = dir.file("pipe.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    expect_refused_everywhere(fifo);
    expect_refused_everywhere("/dev/zero");

    // The info file itself as a pipe.
    std::string sprite = dir.mkdir("piped");
    ASSERT_EQ(mkfifo((sprite + "/info").c_str(), 0600), 0);
    Limited r = run_limited([&] {
        KOR_SpriteBase set;
        return set.init(sprite.c_str()) & 0xFF;
    });
    EXPECT_EQ(r.signal, 0) << r.out;
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"*KOR_SpriteBase.init: ERROR reading file " + sprite +
                                                      "/info: not a regular file"}));

    // And a font.
    for (const std::string& font : {fifo, std::string("/dev/zero")}) {
        r = run_limited([&] {
            KOR_Font f;
            int status = f.LoadTTF(font, 20);
            f.free();
            return status;
        });
        EXPECT_EQ(r.signal, 0) << r.out;
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(lines(r.out), (std::vector<std::string>{"*KOR_Font.LoadTTF: ERROR opening the TTF file: '" + font +
                                                          "' - Reason: not a regular file"}));
    }
}

TEST_F(HostileFiles, FuzzerFindingsLoadOrFailCleanlyEverywhere)
{
    // Files the image fuzzer found (tests/data/image-findings): whatever each
    // gives, every entry point ends normally with a status of its own and
    // agrees with the others on loading or not.
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(kor_test::data_path("image-findings"))) {
        if (e.path().filename() != "README") files.push_back(e.path().string());
    }
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        int loaded = -1;
        for (Entry entry : kEntries) {
            SCOPED_TRACE(std::string(kEntryNames[entry]) + ": " + file);
            Limited r = run(entry, file);
            ASSERT_TRUE(r.status == 0 || r.status == failed_status(entry)) << r.status << "\n" << r.out;
            if (loaded < 0) loaded = r.status == 0;
            EXPECT_EQ(loaded, r.status == 0) << "entry points disagree";
        }
    }
}
