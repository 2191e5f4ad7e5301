// Which image files load and which are refused, and why: the format is read
// from a file's own header (never from its name), its size is held against
// the limits before any decoder sees it, and palette images are checked
// after decoding.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "image_bytes.h"
#include "internal/video_image_check.h"
#include "kor_expect.h"
#include "kor_test.h"
#include "video/video_basic.h"
#include "video/video_image.h"

using kor_test::HasSubstr;
using kor_test::Image;
using kor_test::near;
using kor_test::RGB;
using kor_test::rgb_at;
using kor_test::StdoutCapture;
using kor_test::TempDir;

namespace {

// Four solid quadrants, so that even a JPEG keeps each quadrant's colour
// near its middle.
const RGB kQuad[4] = {{200, 30, 40}, {20, 180, 60}, {30, 50, 210}, {240, 230, 20}};
const int kW = 16, kH = 12;

Image quadrants()
{
    Image img(kW, kH);
    for (int q = 0; q < 4; q++) img.fill_rect((q % 2) * kW / 2, (q / 2) * kH / 2, kW / 2, kH / 2, kQuad[q]);
    return img;
}

std::string loaded_line(const std::string& file) { return "*KOR_Surface.LoadIMG: Loaded image file: '" + file + "'\n"; }
std::string error_line(const std::string& file)
{
    return "*KOR_Surface.LoadIMG: ERROR Loading image file: '" + file + "'\n";
}

class ImageFormats : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = kor_test::open_display();
        ASSERT_NE(screen, nullptr);
        KOR_SetImageLimits(KOR_IMAGE_MAX_WIDTH, KOR_IMAGE_MAX_HEIGHT, KOR_IMAGE_MAX_PIXELS);
    }
    void TearDown() override { KOR_SetImageLimits(KOR_IMAGE_MAX_WIDTH, KOR_IMAGE_MAX_HEIGHT, KOR_IMAGE_MAX_PIXELS); }

    // Loads file through LoadIMG and KOR_SurfaceLoad; expects both to refuse
    // it with the usual ERROR line (and `extra` before it) and a reason
    // containing `reason`, which LoadIMG's reason line gives (or `why`, the
    // system's reason for a file that does not open).
    void expect_refused(const std::string& file, const std::string& reason, const std::string& extra = "",
                        const char* why = NULL)
    {
        SCOPED_TRACE(file);
        KOR_Surface s;
        StdoutCapture cap;
        EXPECT_EQ(s.LoadIMG(file.c_str()), 1);
        std::string error = SDL_GetError();
        EXPECT_EQ(cap.finish(), extra + error_line(file) + "*KOR_Surface.LoadIMG: Reason: " +
                                    (why != NULL ? std::string(why) : error) + "\n");
        EXPECT_EQ(s.surface, nullptr);
        EXPECT_THAT(error, HasSubstr(reason)) << error;

        StdoutCapture quiet;
        EXPECT_EQ(KOR_SurfaceLoad(file.c_str()), nullptr);
        EXPECT_EQ(quiet.finish(), extra);
        EXPECT_THAT(std::string(SDL_GetError()), HasSubstr(reason)) << SDL_GetError();
    }

    SDL_Surface* screen = nullptr;
    TempDir dir;
};

}  // namespace

TEST_F(ImageFormats, AcceptedFormatsLoadByTheirContentWhateverTheirName)
{
    struct Case {
        const char* what;
        bool (Image::*save)(const std::string&) const;
        int tolerance;  // JPEG is lossy
    };
    const std::vector<Case> cases = {
        {"png", &Image::save_png, 0},
        {"bmp", &Image::save_bmp, 0},
        {"jpg", &Image::save_jpeg, 24},
    };
    const Image img = quadrants();
    for (const Case& c : cases) {
        for (const std::string& name : {std::string("image.") + c.what, std::string("image.png"), std::string("image")}) {
            std::string file = dir.file(std::string(c.what) + "-" + name);
            ASSERT_TRUE((img.*c.save)(file)) << file;
            SDL_Surface* s = KOR_SurfaceLoad(file.c_str());
            ASSERT_NE(s, nullptr) << file << ": " << SDL_GetError();
            EXPECT_EQ(s->w, kW);
            EXPECT_EQ(s->h, kH);
            for (int q = 0; q < 4; q++) {
                RGB got = rgb_at(s, (q % 2) * kW / 2 + kW / 4, (q / 2) * kH / 2 + kH / 4);
                EXPECT_TRUE(near(got, kQuad[q], c.tolerance)) << file << " quadrant " << q << ": " << got;
            }
            SDL_FreeSurface(s);
        }
    }
}

TEST_F(ImageFormats, GifLoadsItsFirstImageWithItsPaletteAndTransparency)
{
    Image img = quadrants();
    img.set(0, 0, {0, 0, 0}, 0);  // one transparent pixel
    for (bool interlaced : {false, true}) {
        std::string file = dir.file(interlaced ? "interlaced.png" : "plain.gif");  // named as anything
        ASSERT_TRUE(img.save_gif(file, interlaced));
        KOR_Surface s;
        StdoutCapture cap;
        ASSERT_EQ(s.LoadIMG(file.c_str()), 0) << SDL_GetError();
        EXPECT_EQ(cap.finish(), loaded_line(file));
        ASSERT_EQ(s.surface->format->BitsPerPixel, 8);
        EXPECT_EQ(s.surface->format->palette->ncolors, 256);
        for (int y = 0; y < kH; y++) {
            for (int x = 0; x < kW; x++) {
                if (x == 0 && y == 0) continue;
                ASSERT_EQ(rgb_at(s.surface, x, y), kQuad[(y >= kH / 2) * 2 + (x >= kW / 2)]) << file << " " << x << "," << y;
            }
        }
        // The transparent pixel is keyed out when drawn.
        ASSERT_NE(s.surface->flags & SDL_SRCCOLORKEY, 0u);
        kor_test::fill(screen, {1, 2, 3});
        ZUL_SurfaceDraw(screen, s.surface, 0, 0);
        EXPECT_EQ(rgb_at(screen, 0, 0), (RGB{1, 2, 3}));
        EXPECT_EQ(rgb_at(screen, 1, 0), kQuad[0]);
        s.free();
    }
}

TEST_F(ImageFormats, OtherFormatsAndBrokenHeadersAreRefusedWithTheirReason)
{
    using namespace kor_test::bytes;
    std::string tga = dir.file("real.tga");
    ASSERT_TRUE(quadrants().save_tga(tga));
    // A TGA has no signature: by another name it is no image.
    std::string tga_named_png = dir.write("tga.png", kor_test::read_file(tga));
    const std::string row8(4, '\1');  // a row of 4 pixels of index 1
    struct Case {
        std::string file;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {tga_named_png, "is not a PNG, BMP, GIF or JPEG image"},
        {dir.write("a.tif", std::string("II*\0\x08\0\0\0", 8)), "is a TIFF image"},
        {dir.write("a.pcx", std::string("\x0a\x03\x01\x08", 4) + std::string(124, '\0')), "is of version 3"},
        {dir.write("a.xpm", "/* XPM */\nstatic char* a[] = {\"1 1 1 1\", \"a c #000000\", \"a\"};\n"), "is a XPM image"},
        {dir.write("a.ppm", "P6\n1 1\n255\n\x01\x02\x03"), "is a PNM image"},
        {dir.write("notes.png", "this is text, not an image\n"), "is not a PNG, BMP, GIF or JPEG image"},
        {dir.write("one.png", "B"), "is not a PNG, BMP, GIF or JPEG image"},
        // BMP: compression, bits, planes, palette and rows are read from the
        // header and must be what SDL reads safely.
        {dir.write("rle8.bmp", bmp(4, 1, 8, 1, 2, "\x04\x01\x00\x01", 2)), "is compressed (method 1)"},
        {dir.write("rle4.bmp", bmp(4, 1, 4, 2, 2, "\x04\x11\x00\x01", 2)), "is compressed (method 2)"},
        {dir.write("jpeg-in.bmp", bmp(4, 1, 24, 4, 0, std::string(12, '\0'))), "is compressed (method 4)"},
        {dir.write("two-bits.bmp", bmp(4, 1, 2, 0, 0, std::string(4, '\0'), 4)), "has 2 bits a pixel"},
        {dir.write("many.bmp", bmp(4, 1, 8, 0, 300, row8, 2)), "claims 300 colours for 8 bits a pixel"},
        {dir.write("short-rows.bmp", bmp(4, 3, 8, 0, 2, row8, 2)), "run past its end"},
        {dir.write("no-palette.bmp", bmp(4, 1, 8, 0, 256, "", 0)), "ends inside its palette"},
        {dir.write("info-size.bmp", "BM" + le32(0) + le32(0) + le32(30) + le32(20) + std::string(30, '\0')),
         "has an info header of 20 bytes"},
        {dir.write("cut.bmp", "BM" + le32(0)), "ends inside its header"},
        {dir.write("planes.bmp", bmp(4, 1, 24, 0, 0, std::string(12, '\0')).replace(26, 1, "\3")), "has 3 colour planes"},
        {dir.write("zero.bmp", bmp(0, 1, 24, 0, 0, "")), "is 0x1 pixels"},
        // PNG, GIF and JPEG headers.
        {dir.write("no-ihdr.png", std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IEND", "")), "no IHDR chunk"},
        {dir.write("no-end.png", png_header(4, 4).substr(0, 33)), "a chunk runs past the end"},
        {dir.write("zero.png", png_header(0, 5)), "is 0x5 pixels"},
        {dir.write("huge.png", png_header(0x80000000u, 1)), "claims 2147483648x1 pixels"},
        {dir.write("no-image.gif", "GIF89a" + le16(1) + le16(1) + std::string("\0\0\0;", 4)), "has no image"},
        {dir.write("cut.gif", "GIF89a" + le16(1) + le16(1)), "ends inside its header"},
        {dir.write("bad-lzw.gif", gif(1, 1, 30)), "Corrupt GIF file"},
        {dir.write("no-sof.jpg", std::string("\xff\xd8\xff\xda\x00\x02\xff\xd9", 8)), "has no frame header"},
        {dir.write("cut.jpg", std::string("\xff\xd8\xff\xe0\x00\x10JF", 8)), "ends before its frame header"},
        {dir.write("dnl.jpg", jpeg_header(8, 0)), "is 8x0 pixels"},
    };
    for (const Case& c : cases) expect_refused(c.file, c.reason);
}

// What the file gate refuses, each with the image loader's own words: no
// file, a directory, a FIFO (which must not stall the load) and a file over
// 256 MiB (sparse: nothing of it is read).
TEST_F(ImageFormats, FilesTheGateRefusesAreNamedWithTheirReason)
{
    const std::string fifo = dir.file("pipe.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = dir.write("big.png", kor_test::bytes::png_header(4, 4));
    ASSERT_EQ(truncate(big.c_str(), (256ll << 20) + 1), 0);
    const std::string missing = dir.file("missing.png");
    expect_refused(missing, "Couldn't open " + missing, "", "No such file or directory");
    const std::string folder = dir.mkdir("folder.png");
    expect_refused(folder, folder + " is not a regular file");
    expect_refused(fifo, fifo + " is not a regular file");
    expect_refused(big, big + " is larger than 268435456 bytes");
}

TEST_F(ImageFormats, ImagesOverTheLimitsAreRefusedBeforeDecoding)
{
    // Short headers claiming a size: nothing behind them would decode, so a
    // refusal for their size shows that no decoder saw them.
    using namespace kor_test::bytes;
    struct Case {
        std::string name;
        std::string bytes;
        long long w, h;
    };
    const std::vector<Case> cases = {
        {"bomb.png", png_header(16000, 16000), 16000, 16000},
        {"wide.png", png_header(16384, 1), 16384, 1},
        {"tall.png", png_header(1, 32769), 1, 32769},
        {"many.png", png_header(2048, 32769), 2048, 32769},
        {"square.png", png_header(8193, 8192), 8193, 8192},
        {"bomb.bmp", bmp(16000, 16000, 24, 0, 0, ""), 16000, 16000},
        {"top-down.bmp", bmp(4, -40000, 24, 0, 0, ""), 4, 40000},
        {"bomb.gif", gif(65535, 65535), 65535, 65535},
        {"bomb.jpg", jpeg_header(65535, 65535), 65535, 65535},
        {"bomb-named.png", jpeg_header(20000, 2), 20000, 2},
        {"bomb.tga", tga_header(65535, 65535), 65535, 65535},
        {"bomb.pcx", pcx_header(32767, 32767, 8, 1), 32767, 32767},
    };
    for (const Case& c : cases) {
        std::string file = dir.write(c.name, c.bytes);
        std::string line = "*KOR_SurfaceLoad: ERROR image '" + file + "' is " + std::to_string(c.w) + "x" +
                           std::to_string(c.h) + " (" + std::to_string(c.w * c.h) +
                           " pixels), over the limit of 16383x32768 and 67108864 pixels\n";
        expect_refused(file, "over the limit of 16383x32768 and 67108864 pixels", line);
    }
    // Within limits a game sets, but a row of 16384 pixels at 4 bytes would
    // not fit SDL's 16-bit pitch, and rows past 32768 no rectangle reaches:
    // refused without the limit line.
    ASSERT_EQ(KOR_SetImageLimits(20000, 40000, 1L << 30), 0);
    expect_refused(dir.write("pitch.png", png_header(16384, 2)), "holds rows of at most 16383");
    expect_refused(dir.write("rows.png", png_header(2, 32769)), "reach rows of at most 32768");
    KOR_SetImageLimits(KOR_IMAGE_MAX_WIDTH, KOR_IMAGE_MAX_HEIGHT, KOR_IMAGE_MAX_PIXELS);
    // At the limits, real images load: the widest, the tallest, and the
    // most pixels (2048 x 32768, a collision mask of a real game).
    for (int w : {16383, 1, 2048}) {
        Image img(w, w == 16383 ? 1 : 32768, {9, 8, 7});
        std::string file = dir.file("edge-" + std::to_string(w) + ".png");
        ASSERT_TRUE(img.save_png(file));
        SDL_Surface* s = KOR_SurfaceLoad(file.c_str());
        ASSERT_NE(s, nullptr) << file << ": " << SDL_GetError();
        EXPECT_EQ(s->w, img.w);
        EXPECT_EQ(s->h, img.h);
        SDL_FreeSurface(s);
    }
}

// The checks alone, from memory: the format and size each header gives,
// against the limits the caller passes (not the process's), and never a
// byte read outside what they are given, whatever prefix of a file they see.
TEST(ImageChecks, ReadFormatAndSizeFromTheBytesTheyAreGiven)
{
    using namespace kor_test::bytes;
    struct Case {
        std::string bytes;
        KOR_ImageFormat format;
        long long w, h;
    };
    const std::vector<Case> cases = {
        {png_header(7, 5), KOR_IMAGE_PNG, 7, 5},
        {bmp(4, -3, 24, 0, 0, std::string(36, '\0')), KOR_IMAGE_BMP, 4, 3},
        {gif(3, 2), KOR_IMAGE_GIF, 3, 2},
        {jpeg_header(9, 4), KOR_IMAGE_JPEG, 9, 4},
    };
    struct Reads {
        const std::string* bytes;
        unsigned long long size;
        bool outside = false;
    };
    auto read = [](void* source, unsigned long long pos, void* buf, size_t n) {
        Reads* r = (Reads*)source;
        if (pos > r->size || n > r->size - pos) {
            r->outside = true;
            return false;
        }
        memcpy(buf, r->bytes->data() + pos, n);
        return true;
    };
    const KOR_ImageLimits roomy = {16, 16, 256};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        KOR_ImageHeader h;
        const KOR_ImageBytes whole = KOR_ImageMemory((const unsigned char*)c.bytes.data(), c.bytes.size());
        ASSERT_TRUE(KOR_ImageCheck(whole, "mem", roomy, h)) << SDL_GetError();
        EXPECT_EQ(h.format, c.format);
        EXPECT_EQ(h.width, c.w);
        EXPECT_EQ(h.height, c.h);
        const KOR_ImageLimits over = {(int)c.w, (int)c.h, (long)(c.w * c.h - 1)};
        StdoutCapture cap;
        EXPECT_FALSE(KOR_ImageCheck(whole, "mem", over, h)) << "over the caller's limits";
        EXPECT_EQ(cap.finish(), "*KOR_SurfaceLoad: ERROR image 'mem' is " + std::to_string(c.w) + "x" +
                                    std::to_string(c.h) + " (" + std::to_string(c.w * c.h) +
                                    " pixels), over the limit of " + std::to_string(c.w) + "x" +
                                    std::to_string(c.h) + " and " + std::to_string(c.w * c.h - 1) + " pixels\n");
        for (size_t n = 0; n < c.bytes.size(); n++) {
            Reads r = {&c.bytes, n};
            const KOR_ImageBytes prefix = {read, &r, n};
            KOR_ImageHeader ph;
            KOR_ImageCheck(prefix, "mem", roomy, ph);
            EXPECT_FALSE(r.outside) << "a prefix of " << n << " bytes";
        }
    }
}

TEST_F(ImageFormats, LimitsCanBeSetForTheProcess)
{
    int w = 0, h = 0;
    long pixels = 0;
    KOR_GetImageLimits(&w, &h, &pixels);
    EXPECT_EQ(w, 16383);
    EXPECT_EQ(h, 32768);
    EXPECT_EQ(pixels, 1L << 26);
    KOR_GetImageLimits(NULL, NULL, NULL);

    StdoutCapture cap;
    EXPECT_EQ(KOR_SetImageLimits(8, 6, 40), 0);
    EXPECT_EQ(cap.finish(), "");
    struct Case {
        int w, h;
        bool loads;
    };
    const std::vector<Case> cases = {{8, 5, true}, {4, 6, true}, {9, 1, false}, {1, 7, false}, {8, 6, false}};
    for (const Case& c : cases) {
        std::string file = dir.file("limited-" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".bmp");
        ASSERT_TRUE(Image(c.w, c.h, {1, 2, 3}).save_bmp(file));
        if (c.loads) {
            SDL_Surface* s = KOR_SurfaceLoad(file.c_str());
            EXPECT_NE(s, nullptr) << file;
            SDL_FreeSurface(s);
        } else {
            std::string line = "*KOR_SurfaceLoad: ERROR image '" + file + "' is " + std::to_string(c.w) + "x" +
                               std::to_string(c.h) + " (" + std::to_string(c.w * c.h) +
                               " pixels), over the limit of 8x6 and 40 pixels\n";
            expect_refused(file, "over the limit of 8x6 and 40 pixels", line);
        }
    }
    // Values below 1 are refused and change nothing.
    const std::vector<std::vector<long>> bad = {{0, 6, 40}, {8, -1, 40}, {8, 6, 0}, {INT_MIN, INT_MIN, LONG_MIN}};
    for (const auto& b : bad) {
        StdoutCapture refused;
        EXPECT_EQ(KOR_SetImageLimits((int)b[0], (int)b[1], b[2]), 1);
        EXPECT_EQ(refused.finish(), "*KOR_SetImageLimits: ERROR limits must be 1 or more, not " + std::to_string(b[0]) +
                                        "x" + std::to_string(b[1]) + " and " + std::to_string(b[2]) + " pixels\n");
        KOR_GetImageLimits(&w, &h, &pixels);
        EXPECT_EQ(w, 8);
        EXPECT_EQ(h, 6);
        EXPECT_EQ(pixels, 40);
    }
}

TEST_F(ImageFormats, PalettePixelsMustIndexTheirPalette)
{
    // Two colours in the palette; SDL's blits of a pixel of index 200 would
    // read past the colour table.
    using namespace kor_test::bytes;
    std::string good = dir.write("good.bmp", bmp(4, 1, 8, 0, 2, std::string("\0\1\1\0", 4), 2));
    std::string bad = dir.write("bad.bmp", bmp(4, 1, 8, 0, 2, std::string("\0\1\xc8\0", 4), 2));
    SDL_Surface* s = KOR_SurfaceLoad(good.c_str());
    ASSERT_NE(s, nullptr) << SDL_GetError();
    EXPECT_EQ(rgb_at(s, 1, 0), (RGB{255, 255, 255}));
    ZUL_SurfaceDraw(screen, s, 0, 0);
    SDL_FreeSurface(s);
    // SDL's own BMP reader may find it first; either way it is refused.
    expect_refused(bad, "palette");
}
