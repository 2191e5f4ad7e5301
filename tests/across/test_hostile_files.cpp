// Hostile data files through every entry point that reads them: small
// fixtures that once crashed, hung or blew up the process (a malformed GIF
// named .png, compressed and cut BMPs claiming a large size, TGA headers, a
// PNG claiming 16000 x 16000, pipes and devices in place of files), and the
// files the fuzzers found. Each load runs in a child process with a time
// limit; it must end normally, with its status and a clear line, and its
// memory may grow by little.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image_bytes.h"
#include "game/game_replay.h"
#include "kor_expect.h"
#include "kor_test.h"
#include "video/video_basic.h"
#include "video/video_fonts.h"
#include "video/video_png.h"
#include "video/video_sprites.h"

using kor_test::Limited;
using kor_test::StartsWith;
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
            const std::string why = out.back().substr(out.back().find(' ') + 1);  // the loaders' reason lines give it too
            out.pop_back();
            std::vector<std::string> want;
            if (is_frame(entry)) want.push_back("*KOR_SpriteBase: Load sprite frames: 1:");
            // The image's path as the loader opens it, and the frame's as it logs it.
            std::string path = dir.file("sprite") + "/" + frame_name(FRAME_IMAGE, file);
            std::string frame = dir.file("sprite") + "/" + frame_name(entry, file);
            if (!limit_text.empty())
                want.push_back("*KOR_SurfaceLoad: ERROR image '" + (is_frame(entry) ? path : file) + limit_text);
            if (entry == LOAD_IMG) want.push_back("*KOR_Surface.LoadIMG: ERROR Loading image file: '" + file + "'");
            if (entry == LOAD_IMG) want.push_back("*KOR_Surface.LoadIMG: Reason: " + why);
            if (is_frame(entry)) want.push_back("\tframe 0: ERROR loading frame '" + frame + "'");
            if (is_frame(entry)) want.push_back("\tframe 0: Reason: " + why);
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
        {"tga-as.png", tga_header(4096, 4096)},
        {"cut.tga", tga_header(4096, 4096)},  // a TGA by its name, without its pixels
    };
    for (const Case& c : cases) expect_refused_everywhere(dir.write(c.name, c.bytes));

    std::string bomb = dir.write("bomb.png", png_header(16000, 16000));
    expect_refused_everywhere(bomb, "' is 16000x16000 (256000000 pixels), over the limit of 16383x32768 and "
                                    "67108864 pixels");
    std::string tga_bomb = dir.write("header.tga", tga_header(65535, 65535));
    expect_refused_everywhere(tga_bomb, "' is 65535x65535 (4294836225 pixels), over the limit of 16383x32768 and "
                                        "67108864 pixels");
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

TEST_F(HostileFiles, TextsAndFontSizesBeyondTheLimitsAreRefusedBeforeSdlTtf)
{
    // Each case measures and draws in a child: once a text of 4 million
    // characters overflowed SDL_ttf's stack, a 3000-point font with 1 MiB of
    // text crashed its renderer, and a 20000-point font cost 1.6 GB. Now
    // each is an ERROR line (sizeText: status 1), nothing is drawn, and the
    // memory grows by little.
    struct Case {
        int size;
        std::string text;
        int measured;      // sizeText's status
        std::string why;   // the reason both give, or the draw's alone
    };
    const std::string many = " - Reason: over the limit of 4096 characters";
    const std::vector<Case> cases = {
        {20, std::string(4u << 20, 'W'), 1, "over the limit of 4096 characters"},
        {3000, std::string(1u << 20, 'W'), 1, "over the limit of 4096 characters"},
        {20, std::string(4097, 'i'), 1, "over the limit of 4096 characters"},
        {3000, "Hi", 1, "the font is "},
        {20000, "Hi", 1, "the font is "},
        {20, std::string(4096, 'W'), 0, "the text would be "},
        {6, std::string(4096, 'i'), 0, ""},
    };
    SDL_Surface* target = screen;
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + ", " + std::to_string(c.text.size()) + " characters");
        Limited r = run_limited([&] {
            KOR_Font f;
            if (f.LoadTTF(kor_test::freesans_path(), c.size) != 0) return 9;
            int w = -1, h = -1;
            const int measured = f.sizeText(c.text, &w, &h);
            printf("size %d %d\n", w, h);
            f.mode = TEXT_BLENDED;
            f.draw(c.text, target, 0, 0);
            f.mode = TEXT_NONE;
            f.draw(c.text, target, 0, 0);
            f.free();
            return measured;
        });
        ASSERT_EQ(r.signal, 0) << r.out.substr(0, 2000);
        EXPECT_LT(r.grown_kb, kMaxGrowthKb);
        EXPECT_EQ(r.status, c.measured);
        std::vector<std::string> out = lines(r.out);
        ASSERT_GE(out.size(), 2u);
        const std::string draw_error =
            "*KOR_Font.draw: ERROR rendering a text of " + std::to_string(c.text.size()) + " characters: " + c.why;
        size_t at = 1;
        if (c.measured != 0) {
            EXPECT_EQ(out[1].rfind("*KOR_Font.sizeText: ERROR measuring the text - Reason: " + c.why, 0), 0u) << out[1];
            at = 2;
            EXPECT_EQ(out[at], "size 0 0");
        }
        ASSERT_EQ(out.size(), at + 1 + (c.why.empty() ? 2 : 4)) << r.out.substr(0, 2000);
        for (size_t i = at + 1; i < out.size(); i += c.why.empty() ? 1 : 2) {
            if (!c.why.empty()) {
                EXPECT_EQ(out[i].rfind(draw_error, 0), 0u) << out[i];
                EXPECT_EQ(out[i + 1], "*KOR_Surface.draw: x=0, y=0");
            } else {
                EXPECT_EQ(out[i], "*KOR_Surface.draw: x=0, y=0");
            }
        }
    }
}

namespace {

// The names in a directory.
std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(HostileFiles, SavePngReplacesALinkAndAFailedSaveLeavesEverythingAsItWas)
{
    SDL_Surface* shot = SDL_CreateRGBSurface(SDL_SWSURFACE, 200, 200, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    ASSERT_NE(shot, nullptr);
    for (int i = 0; i < 200 * 200; i++) ((Uint32*)shot->pixels)[i] = (Uint32)i * 2654435761u;  // compresses badly
    const std::string out = dir.mkdir("out");
    const std::string target = dir.write("target.bin", "the link's target, not to be written through");
    const std::string link = out + "/shot.png";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const std::string old_png = dir.write("out/old.png", "an older screenshot");

    // A save that fails part way (the file size limit stops the write):
    // the link, its target and the old file stay, and no file is left over.
    for (const std::string& path : {link, old_png}) {
        SCOPED_TRACE(path);
        Limited r = run_limited([&] {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = {4096, 4096};
            setrlimit(RLIMIT_FSIZE, &small);
            return KOR_SavePNG(shot, path.c_str());
        });
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out.rfind("*KOR_SavePNG: ERROR saving image file: '" + path + "' - Reason: ", 0), 0u) << r.out;
        EXPECT_EQ(names_in(out), (std::vector<std::string>{"old.png", "shot.png"}));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(kor_test::read_file(target), "the link's target, not to be written through");
        EXPECT_EQ(kor_test::read_file(old_png), "an older screenshot");
    }

    // A save that succeeds replaces the link with the image; the target is
    // unchanged byte for byte.
    Limited r = run_limited([&] { return KOR_SavePNG(shot, link.c_str()); });
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(kor_test::read_file(link).substr(1, 3), "PNG");
    EXPECT_EQ(kor_test::read_file(target), "the link's target, not to be written through");
    EXPECT_EQ(names_in(out), (std::vector<std::string>{"old.png", "shot.png"}));

    // A FIFO, a device or a directory at the path: refused at once, untouched.
    const std::string fifo = out + "/fifo.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path, reason;
    };
    for (const Case& c : std::vector<Case>{{fifo, "a FIFO is in its place"},
                                           {"/dev/null", "a device is in its place"},
                                           {dir.mkdir("out/dir.png"), "Is a directory"}}) {
        r = run_limited([&] { return KOR_SavePNG(shot, c.path.c_str()); }, 5);
        EXPECT_EQ(r.signal, 0) << c.path << ": blocked";
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "*KOR_SavePNG: ERROR saving image file: '" + c.path + "' - Reason: " + c.reason + "\n");
    }
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    SDL_FreeSurface(shot);
}

// A record file is written the way screenshots are: beside the path and
// renamed over it.
TEST_F(HostileFiles, ReplaySaveReplacesALinkAndAFailedSaveLeavesEverythingAsItWas)
{
    KOR_Replay record;
    record.fps = 60;
    record.frames.resize(2000, KOR_ReplayFrame{123456, {}});
    const std::string out = dir.mkdir("records");
    const std::string target = dir.write("target.txt", "the link's target, not to be written through");
    const std::string link = out + "/run.rec";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const std::string old_record = dir.write("records/old.rec", "an older record");

    for (const std::string& path : {link, old_record}) {
        SCOPED_TRACE(path);
        Limited r = run_limited([&] {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = {4096, 4096};
            setrlimit(RLIMIT_FSIZE, &small);
            return record.save(path.c_str());
        });
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 1);
        EXPECT_THAT(r.out, StartsWith("*KOR_Replay.save: ERROR writing replay file '" + path + "': "));
        EXPECT_EQ(names_in(out), (std::vector<std::string>{"old.rec", "run.rec"}));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(kor_test::read_file(target), "the link's target, not to be written through");
        EXPECT_EQ(kor_test::read_file(old_record), "an older record");
    }

    Limited r = run_limited([&] { return record.save(link.c_str()); });
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_THAT(kor_test::read_file(link), StartsWith("KOR replay 2\n"));
    EXPECT_EQ(kor_test::read_file(target), "the link's target, not to be written through");

    const std::string fifo = out + "/fifo.rec";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::pair<std::string, std::string>& c :
         std::vector<std::pair<std::string, std::string>>{{fifo, "a FIFO is in its place"},
                                                          {"/dev/null", "a device is in its place"},
                                                          {dir.mkdir("records/dir.rec"), "Is a directory"}}) {
        r = run_limited([&] { return record.save(c.first.c_str()); }, 5);
        EXPECT_EQ(r.signal, 0) << c.first << ": blocked";
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "*KOR_Replay.save: ERROR writing replay file '" + c.first + "': " + c.second + "\n");
    }
}

TEST_F(HostileFiles, AFrameSetStopsAtItsMemoryBudget)
{
    // One small sheet named 100,000 times: once 26 GB asked for. Now the
    // load stops at the first frame over the budget, before copying it.
    const std::string sheet = dir.file("sheet.png");
    ASSERT_TRUE(kor_test::Image(256, 256, {9, 9, 9}).save_png(sheet));
    ASSERT_LT(kor_test::read_file(sheet).size(), 4096u);
    std::string info = "FILES: 100000\n";
    for (int i = 0; i < 100000; i++) info += "../sheet.png@0,0,256,256 10 -1 0 0\n";
    const std::string set_dir = dir.mkdir("many");
    dir.write("many/info", info);
    for (long long budget : {16LL << 20, KOR_FRAMESET_BUDGET}) {
        SCOPED_TRACE(budget);
        Limited r = run_limited([&] {
            if (KOR_SetFrameSetBudget(budget) != 0) return 9;
            KOR_SpriteBase set;
            const int status = set.init(set_dir.c_str());
            printf("frames %d\n", set.mNumframes);
            set.free();
            return status & 0xFF;
        }, 60);
        ASSERT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 255);
        const long long frames = budget / (256 * 256 * 4);
        // The frames held, with room for the sanitizers' own (about twice).
        EXPECT_LT(r.grown_kb, 3 * budget / 1024 + kMaxGrowthKb);
        std::vector<std::string> out = lines(r.out);
        ASSERT_GE(out.size(), 3u);
        const std::string path = set_dir + "/../sheet.png@0,0,256,256";
        EXPECT_EQ(out[out.size() - 2], "\tframe " + std::to_string(frames) + ": ERROR frame '" + path +
                                           "' (256x256) would bring the frame set over its memory budget of " +
                                           std::to_string(budget) + " bytes (" + std::to_string(budget) + " held)");
        EXPECT_EQ(out.back(), "frames " + std::to_string(frames));
    }
    Limited r = run_limited([] { return KOR_SetFrameSetBudget(0) * 10 + (KOR_GetFrameSetBudget() == KOR_FRAMESET_BUDGET); });
    EXPECT_EQ(r.status, 11);
    EXPECT_EQ(r.out, "*KOR_SetFrameSetBudget: ERROR budget 0 is below 1 byte\n");
}
