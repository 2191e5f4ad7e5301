// The image formats real game data holds beside PNG, BMP, GIF and JPEG:
// TGA and PCX, read through the checks and then SDL_image's own readers,
// and 32-bit BMPs with alpha. Each file is also loaded by the plain library
// (IMG_Load), whose pixels are the reference; the BMPs' reference is SDL 2's
// reader (sdl12-compat's), which classic SDL 1.2's must now match. Broken
// and oversized headers are refused before any decoder allocates, each in a
// time-limited child whose memory growth is measured.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL_image.h>

#include "image_bytes.h"
#include "kor_expect.h"
#include "kor_test.h"
#include "video/video_basic.h"
#include "video/video_frames.h"
#include "video/video_image.h"

using kor_test::HasSubstr;
using kor_test::lines;
using kor_test::StdoutCapture;
using kor_test::TempDir;
using namespace kor_test::bytes;

namespace {

struct RGBA {
    int r, g, b, a;
    bool operator==(const RGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

RGBA rgba_at(SDL_Surface* s, int x, int y)
{
    Uint8 r, g, b, a;
    SDL_GetRGBA(kor_test::pixel_at(s, x, y), s->format, &r, &g, &b, &a);
    return {r, g, b, a};
}

// Why two surfaces differ (size, key, or the first pixel whose colour and
// alpha differ), or "" when they show the same.
std::string difference(SDL_Surface* got, SDL_Surface* want)
{
    if (got->w != want->w || got->h != want->h) {
        return "size " + std::to_string(got->w) + "x" + std::to_string(got->h) + ", not " + std::to_string(want->w) +
               "x" + std::to_string(want->h);
    }
    if ((got->flags & SDL_SRCCOLORKEY) != (want->flags & SDL_SRCCOLORKEY)) return "colour key";
    for (int y = 0; y < got->h; y++) {
        for (int x = 0; x < got->w; x++) {
            const RGBA a = rgba_at(got, x, y), b = rgba_at(want, x, y);
            if (!(a == b)) {
                char text[120];
                snprintf(text, sizeof text, "pixel %i,%i is %i,%i,%i,%i, not %i,%i,%i,%i", x, y, a.r, a.g, a.b, a.a,
                         b.r, b.g, b.b, b.a);
                return text;
            }
        }
    }
    return "";
}

// Pixels of w x h in a pattern: byte i of pixel p.
std::string pattern(int w, int h, int bpp, int seed)
{
    std::string out;
    for (int p = 0; p < w * h; p++) {
        for (int i = 0; i < bpp; i++) out += (char)((p / 3 * 37 + i * 91 + seed) & 0xFF);
    }
    return out;
}

class ImageFormatsReal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(kor_test::open_display(64, 48, 32), nullptr);
        KOR_SetImageLimits(KOR_IMAGE_MAX_WIDTH, KOR_IMAGE_MAX_HEIGHT, KOR_IMAGE_MAX_PIXELS);
    }

    // Loads file through KOR_SurfaceLoad and IMG_Load and expects the same
    // image from both.
    void expect_as_the_library(const std::string& file)
    {
        SCOPED_TRACE(file);
        SDL_Surface* got = KOR_SurfaceLoad(file.c_str());
        ASSERT_NE(got, nullptr) << SDL_GetError();
        SDL_Surface* want = IMG_Load(file.c_str());
        ASSERT_NE(want, nullptr) << IMG_GetError();
        EXPECT_EQ(difference(got, want), "");
        EXPECT_EQ(got->format->BitsPerPixel, want->format->BitsPerPixel);
        SDL_FreeSurface(got);
        SDL_FreeSurface(want);
    }

    TempDir dir;
};

}  // namespace

// Files of every kind SDL_image's TGA and PCX readers take, written as
// their writers write them (uncompressed and run-length encoded, rows from
// the top and from the bottom, colour maps, grey, 16 bits, alpha), and the
// files ImageMagick wrote (tests/data/formats).
TEST_F(ImageFormatsReal, TgaAndPcxLoadAsTheLibraryLoadsThem)
{
    const int w = 13, h = 7;
    std::string map24, map32;
    for (int i = 0; i < 16; i++) {
        map24 += std::string{(char)(i * 16), (char)(255 - i * 9), (char)(i * 5)};
        map32 += std::string{(char)(i * 16), (char)(255 - i * 9), (char)(i * 5), (char)(i < 3 ? 0 : 255)};
    }
    std::string indices;
    for (int p = 0; p < w * h; p++) indices += (char)(p % 16 < 3 && p > 20 ? 1 : p % 16);
    const std::string rgb24 = pattern(w, h, 3, 1), rgba32 = pattern(w, h, 4, 2), rgb16 = pattern(w, h, 2, 3);
    std::string runs24 = rgb24;
    runs24.replace(0, 60, std::string(60, '\x44'));  // repeated pixels for run packets
    struct File {
        const char* name;
        std::string bytes;
    };
    std::vector<File> files = {
        {"rgb24-bottom-up.tga", tga_header_of(2, w, h, 24, 0, 0, 0x00) + rgb24},
        {"rgb24-rle.tga", tga_header_of(10, w, h, 24) + tga_rle(runs24, 3)},
        {"rgba32-rle.tga", tga_header_of(10, w, h, 32, 0, 0, 0x28) + tga_rle(rgba32, 4)},
        {"rgb16.tga", tga_header_of(2, w, h, 16) + rgb16},
        {"mapped24-rle.tga", tga_header_of(9, w, h, 8, 16, 24) + map24 + tga_rle(indices, 1)},
        {"mapped32.tga", tga_header_of(1, w, h, 8, 16, 32) + map32 + indices},
        {"grey.tga", tga_header_of(3, w, h, 8) + pattern(w, h, 1, 4)},
        {"grey-rle.TGA", tga_header_of(11, w, h, 8, 0, 0, 0x00) + tga_rle(pattern(w, h, 1, 5), 1)},
    };
    // PCX: 8 bits and a 256-colour palette, 3 planes of 8 bits, 1 to 4 planes of 1 bit.
    std::string palette(1, '\x0c');
    for (int i = 0; i < 256; i++) palette += std::string{(char)i, (char)(255 - i), (char)(i * 3)};
    const int line8 = (w + 1) / 2 * 2, line1 = (w + 15) / 16 * 2;
    std::string rows8, rows24, rows1, rows4;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < line8; x++) rows8 += (char)(x < w ? (x * 19 + y * 7) & 0xFF : 0);
        for (int plane = 0; plane < 3; plane++)
            for (int x = 0; x < line8; x++) rows24 += (char)((x * 23 + y * 11 + plane * 80) & 0xFF);
        for (int x = 0; x < line1; x++) rows1 += (char)((x * 77 + y * 13) & 0xFF);
        for (int plane = 0; plane < 4; plane++)
            for (int x = 0; x < line1; x++) rows4 += (char)((x * 51 + y * 29 + plane * 7) & 0xFF);
    }
    std::string header4 = pcx_header(w, h, 1, 4);
    for (int i = 0; i < 48; i++) header4[16 + i] = (char)(i * 5);  // the 16-colour palette of the header
    files.push_back({"palette8-rle.pcx", pcx_header(w, h, 8, 1) + pcx_rle(rows8) + palette});
    files.push_back({"palette8-raw.pcx", pcx_header(w, h, 8, 1, 0) + rows8 + palette});
    files.push_back({"rgb24-rle.pcx", pcx_header(w, h, 8, 3) + pcx_rle(rows24)});
    files.push_back({"mono1.pcx", pcx_header(w, h, 1, 1, 0) + rows1});
    files.push_back({"planes4-rle.pcx", header4 + pcx_rle(rows4)});
    for (const File& f : files) expect_as_the_library(dir.write(f.name, f.bytes));
    for (const char* name : {"im-rgb.tga", "im-rgba-rle.tga", "im-grey-rle.tga", "im-rgb.pcx", "im-pal.pcx"}) {
        expect_as_the_library(kor_test::data_path(std::string("formats/") + name));
    }
}

// The alpha rules of every other format: a TGA whose alpha is not opaque
// everywhere is an alpha frame, drawn blended; an opaque one is keyed by its
// info line; a colour-mapped TGA's transparent colours come as its key.
TEST_F(ImageFormatsReal, TgaFramesFollowTheAlphaRules)
{
    std::string half = pattern(4, 4, 4, 0), opaque = half;
    for (size_t i = 3; i < half.size(); i += 4) {
        half[i] = (char)0x80;
        opaque[i] = (char)0xFF;
    }
    opaque.replace(0, 4, std::string("\xff\x00\xff\xff", 4));  // one magenta pixel: blue, green, red, alpha
    dir.write("half.tga", tga_header_of(2, 4, 4, 32, 0, 0, 0x28) + half);
    dir.write("opaque.tga", tga_header_of(2, 4, 4, 32, 0, 0, 0x28) + opaque);
    KOR_SpriteBase set;
    StdoutCapture quiet;
    ASSERT_EQ(set.initFiles({dir.file("half.tga"), dir.file("opaque.tga")}, 10, 255, 0, 255), 0);
    quiet.finish();
    EXPECT_NE(set.frame(0)->image->format->Amask, 0u) << "kept its alpha";
    EXPECT_EQ(set.frame(0)->image->flags & SDL_SRCCOLORKEY, 0u);
    EXPECT_EQ(set.frame(1)->image->format->Amask, 0u) << "opaque: converted without alpha";
    EXPECT_NE(set.frame(1)->image->flags & SDL_SRCCOLORKEY, 0u) << "and keyed by its line";
    set.free();
}

TEST_F(ImageFormatsReal, BrokenTgaAndPcxFilesAreRefusedBeforeAnyDecoderAllocates)
{
    const std::string rgb = pattern(4, 4, 3, 0);
    std::string rle_cut = tga_header_of(10, 64, 64, 24) + tga_rle(pattern(64, 64, 3, 1), 3);
    rle_cut.resize(rle_cut.size() - 10);
    const std::string rows = pcx_rle(std::string(4096 * 3, '\x10'));
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"no-image.tga", tga_header_of(0, 4, 4, 24) + rgb, "has image type 0"},
        {"map-type.tga", std::string(1, '\0') + std::string(1, '\2') + tga_header_of(2, 4, 4, 24).substr(2) + rgb,
         "colour map type 2"},
        {"rgb8.tga", tga_header_of(2, 4, 4, 8) + pattern(4, 4, 1, 0), "has 8 bits a pixel"},
        {"no-colours.tga", tga_header_of(1, 4, 4, 8) + pattern(4, 4, 1, 0), "0 colours"},
        {"many-colours.tga", tga_header_of(1, 4, 4, 8, 300, 24) + std::string(900, '\0') + pattern(4, 4, 1, 0),
         "300 colours"},
        {"map-bits.tga", tga_header_of(1, 4, 4, 8, 2, 8) + std::string(2, '\0') + pattern(4, 4, 1, 0),
         "colours of 8 bits"},
        {"right.tga", tga_header_of(2, 4, 4, 24, 0, 0, 0x30) + rgb, "rows from the right"},
        {"interleaved.tga", tga_header_of(2, 4, 4, 24, 0, 0, 0x60) + rgb, "interleaved rows"},
        {"cut.tga", tga_header_of(2, 4, 4, 24) + rgb.substr(1), "the pixels of"},
        {"rle-cut.tga", rle_cut, "run-length packets of"},
        {"claims.tga", tga_header_of(10, 16000, 4000, 32) + std::string("\xff\x01\x02\x03\x04", 5),
         "run-length packets of"},
        {"zero.tga", tga_header_of(2, 0, 4, 24), "is 0x4 pixels"},
        {"header.tga", std::string("\0\0\2", 3), "ends inside its header"},
        {"version3.pcx", std::string("\x0a\x03", 2) + pcx_header(4, 4, 8, 1).substr(2) + "\x10\x10", "version 3"},
        {"planes.pcx", pcx_header(4, 4, 8, 2) + rows, "has 2 planes of 8 bits"},
        {"bits4.pcx", pcx_header(4, 4, 4, 1) + rows, "has 1 planes of 4 bits"},
        {"short-line.pcx", pcx_header(40, 4, 8, 3, 1, 39) + rows, "says 39 bytes a row for 40 pixels"},
        {"long-line.pcx", pcx_header(40, 4, 8, 1, 1, 105) + rows, "says 105 bytes a row for 40 pixels"},
        {"negative-line.pcx", pcx_header(40, 4, 8, 1, 1, 0x8000) + rows, "says -32768 bytes a row"},
        {"run-0.pcx", pcx_header(4, 4, 8, 1) + std::string("\xc0\x10", 2) + rows, "a run of length 0"},
        {"cut.pcx", pcx_header(4000, 4000, 8, 1) + rows, "the rows of"},
        {"raw-cut.pcx", pcx_header(4, 4, 8, 1, 0) + std::string(15, '\x01'), "the rows of"},
        {"inverted.pcx", pcx_header(4, 4, 8, 1).replace(8, 2, std::string("\xf0\xff", 2)) + rows, "is -15x4 pixels"},
        {"cut-header.pcx", pcx_header(4, 4, 8, 1).substr(0, 100), "ends inside its header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.write(c.name, c.bytes);
        kor_test::Limited r = kor_test::run_limited([&] {
            SDL_Surface* s = KOR_SurfaceLoad(file.c_str());
            printf("%s\n", SDL_GetError());
            if (s != NULL) SDL_FreeSurface(s);
            return s == NULL ? 0 : 1;
        }, 10);
        ASSERT_EQ(r.signal, 0) << r.out;
        EXPECT_EQ(r.status, 0) << "loaded";
        EXPECT_THAT(r.out, HasSubstr(c.reason));
        EXPECT_LT(r.grown_kb, 8 * 1024) << "a decoder allocated";
    }
}

// 32-bit BMPs as SDL 2 reads them, on both implementations: uncompressed
// ones carry alpha in their fourth byte (opaque when it is 0 everywhere),
// bit fields only with the alpha mask of a longer header.
TEST_F(ImageFormatsReal, BmpAlphaIsKeptOnBothImplementations)
{
    // Pixels as blue, green, red, alpha; two rows of two, bottom-up.
    const std::string varied("\x1e\x14\x0a\x80\x3c\x32\x28\x00\x5a\x50\x46\xff\x03\x02\x01\x07", 16);
    const std::string zero("\x1e\x14\x0a\x00\x3c\x32\x28\x00\x1e\x14\x0a\x00\x3c\x32\x28\x00", 16);
    auto file = [&](int info_size, int compression, bool alpha_mask, const std::string& px) {
        std::string info = le32((uint32_t)info_size) + le32(2) + le32(2) + le16(1) + le16(32) +
                           le32((uint32_t)compression) + le32(16) + le32(2835) + le32(2835) + le32(0) + le32(0);
        if (compression == 3 || info_size > 40) info += le32(0xff0000) + le32(0xff00) + le32(0xff);
        if (info_size >= 56) info += le32(alpha_mask ? 0xff000000u : 0);
        if (info_size > 40) info.resize((size_t)info_size, '\0');
        const uint32_t offset = 14 + (uint32_t)info.size();
        return "BM" + le32(offset + 16) + le32(0) + le32(offset) + info + px;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> alpha;  // of the pixels at (0,0), (1,0), (0,1), (1,1); -1: no alpha channel
    };
    const std::vector<Case> cases = {
        {"rgb40.bmp", file(40, 0, false, varied), {255, 7, 128, 0}},
        {"rgb40-alpha-0.bmp", file(40, 0, false, zero), {255, 255, 255, 255}},
        {"fields40.bmp", file(40, 3, false, varied), {-1}},
        {"fields-v4-alpha.bmp", file(108, 3, true, varied), {255, 7, 128, 0}},
        {"fields-v4-alpha-0.bmp", file(108, 3, true, zero), {0, 0, 0, 0}},
        {"fields-v4-no-alpha.bmp", file(108, 3, false, varied), {-1}},
        {"fields-v3-alpha.bmp", file(56, 3, true, varied), {255, 7, 128, 0}},
        {"rgb-v5.bmp", file(124, 0, false, varied), {255, 7, 128, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(c.name, c.bytes);
        SDL_Surface* s = KOR_SurfaceLoad(path.c_str());
        ASSERT_NE(s, nullptr) << SDL_GetError();
        const int xs[4] = {0, 1, 0, 1}, ys[4] = {0, 0, 1, 1};
        const RGBA colours[4] = {{70, 80, 90, 0}, {1, 2, 3, 0}, {10, 20, 30, 0}, {40, 50, 60, 0}};
        for (int i = 0; i < 4; i++) {
            RGBA want = colours[i];
            if (c.name == std::string("rgb40-alpha-0.bmp") || c.name == std::string("fields-v4-alpha-0.bmp"))
                want = i % 2 == 0 ? RGBA{10, 20, 30, 0} : RGBA{40, 50, 60, 0};
            want.a = c.alpha[0] < 0 ? 255 : c.alpha[(size_t)i];
            const RGBA got = rgba_at(s, xs[i], ys[i]);
            EXPECT_TRUE(got == want) << "pixel " << i << ": " << got.r << "," << got.g << "," << got.b << ","
                                     << got.a << ", not " << want.r << "," << want.g << "," << want.b << "," << want.a;
        }
        const bool translucent = c.alpha[0] >= 0 && c.alpha != std::vector<int>{255, 255, 255, 255};
        EXPECT_EQ(KOR_SurfaceHasAlpha(s) != 0, translucent);
        // SDL 2's reader, where it runs, is the reference.
        if (SDL_Linked_Version()->patch >= 50) {
            SDL_Surface* want = SDL_LoadBMP(path.c_str());
            ASSERT_NE(want, nullptr);
            EXPECT_EQ(difference(s, want), "");
            SDL_FreeSurface(want);
        }
        SDL_FreeSurface(s);
    }
}
