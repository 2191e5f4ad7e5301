// The nearest-neighbour scaler against a plain per-pixel reference: every
// fast factor and the general path, at 1 to 4 bytes per pixel, odd sizes,
// pictures with borders and pictures cut by the destination's edges, and
// partial (dirty-rectangle) scales at every edge. Pixels outside what a call
// writes keep a sentinel; the source is never changed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "kor_test.h"
#include "engine/engine_scale.h"

using kor_test::pixel_at;

namespace {

const Uint32 kSentinel = 0x5A5A5A5A;

Uint32 mask_of(int bpp)
{
    return bpp == 4 ? 0xFFFFFFFFu : (1u << (8 * bpp)) - 1;
}

SDL_Surface* make(int w, int h, int bpp)
{
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, bpp * 8, 0, 0, 0, 0);
    EXPECT_NE(s, nullptr) << SDL_GetError();
    return s;
}

void put(SDL_Surface* s, int x, int y, Uint32 v)
{
    Uint8* p = (Uint8*)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
    memcpy(p, &v, s->format->BytesPerPixel);
}

// A value that differs at every pixel (within the pixel size's range).
void pattern(SDL_Surface* s)
{
    const Uint32 m = mask_of(s->format->BytesPerPixel);
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++) put(s, x, y, ((Uint32)(y * 977 + x * 31 + 7) * 2654435761u >> 3) & m);
}

void sentinel(SDL_Surface* s)
{
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++) put(s, x, y, kSentinel & mask_of(s->format->BytesPerPixel));
}

std::string rect_text(const SDL_Rect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
}

// Checks dst pixel by pixel against the rule of the header, after a scale of
// `from` (null: all) of src by map; returns "" or the first difference.
std::string check(SDL_Surface* src, SDL_Surface* dst, const KOR_ScaleMap& map, const SDL_Rect* from,
                  const SDL_Rect& out, int status)
{
    long long ax = 0, ay = 0, bx = map.src_w, by = map.src_h;
    if (from != NULL) {
        ax = from->x, ay = from->y, bx = ax + from->w, by = ay + from->h;
    }
    long long min_x = 1 << 30, min_y = 1 << 30, max_x = -1, max_y = -1;
    const Uint32 m = mask_of(dst->format->BytesPerPixel);
    for (int y = 0; y < dst->h; y++) {
        for (int x = 0; x < dst->w; x++) {
            bool inside = x >= map.dst_x && x < map.dst_x + map.dst_w && y >= map.dst_y && y < map.dst_y + map.dst_h;
            long long sx = 0, sy = 0;
            if (inside) {
                sx = (long long)(x - map.dst_x) * map.src_w / map.dst_w;
                sy = (long long)(y - map.dst_y) * map.src_h / map.dst_h;
                inside = sx >= ax && sx < bx && sy >= ay && sy < by && sx >= 0 && sy >= 0;
            }
            Uint32 want = inside ? pixel_at(src, (int)sx, (int)sy) : (kSentinel & m);
            if (pixel_at(dst, x, y) != want) {
                char buf[160];
                snprintf(buf, sizeof buf, "pixel %i,%i is 0x%x, not 0x%x%s", x, y, pixel_at(dst, x, y), want,
                         inside ? " (source pixel)" : " (untouched)");
                return buf;
            }
            if (inside) {
                if (x < min_x) min_x = x;
                if (y < min_y) min_y = y;
                if (x > max_x) max_x = x;
                if (y > max_y) max_y = y;
            }
        }
    }
    if (max_x < 0) {
        if (status != 1 || out.w != 0 || out.h != 0) return "nothing to write, yet status " + std::to_string(status);
        return "";
    }
    if (status != 0) return "status " + std::to_string(status) + " for a scale that wrote pixels";
    SDL_Rect want = {(Sint16)min_x, (Sint16)min_y, (Uint16)(max_x - min_x + 1), (Uint16)(max_y - min_y + 1)};
    if (want.x != out.x || want.y != out.y || want.w != out.w || want.h != out.h)
        return "written rectangle " + rect_text(out) + ", not " + rect_text(want);
    return "";
}

struct Case {
    const char* name;
    int src_w, src_h;
    int dst_w, dst_h;          // the destination surface
    KOR_ScaleMap map;
};

// Every factor with its fast path, then the general path, each with odd
// sizes; the picture centred with borders or cut by the destination's edges.
const Case kCases[] = {
    {"1x centred", 37, 23, 41, 27, {37, 23, 2, 2, 37, 23}},
    {"2x centred", 37, 23, 80, 50, {37, 23, 3, 2, 74, 46}},
    {"3x exact", 37, 23, 111, 69, {37, 23, 0, 0, 111, 69}},
    {"4x centred", 37, 23, 151, 95, {37, 23, 1, 1, 148, 92}},
    {"1x2 tall pixels", 37, 23, 39, 49, {37, 23, 1, 1, 37, 46}},
    {"2x4 tall pixels", 19, 11, 40, 46, {19, 11, 1, 1, 38, 44}},
    {"5x general whole", 13, 7, 67, 37, {13, 7, 1, 1, 65, 35}},
    {"2x cut left and top", 37, 23, 70, 40, {37, 23, -5, -3, 74, 46}},
    {"3x cut right and bottom", 37, 23, 100, 60, {37, 23, 1, 2, 111, 69}},
    {"4x cut on all sides", 21, 13, 70, 40, {21, 13, -7, -5, 84, 52}},
    {"aspect 37x23 onto 100x61", 37, 23, 104, 63, {37, 23, 2, 1, 100, 61}},
    {"aspect cut left", 37, 23, 90, 63, {37, 23, -9, 1, 100, 61}},
    {"down 37x23 onto 20x11", 37, 23, 22, 13, {37, 23, 1, 1, 20, 11}},
    {"1x1 source 3x", 1, 1, 5, 5, {1, 1, 1, 1, 3, 3}},
    {"picture outside", 10, 10, 20, 20, {10, 10, 25, 0, 20, 20}},
};

// Dirty rectangles at every edge and corner of the source, inside, one
// pixel wide, the whole source, partly or wholly outside it.
std::vector<SDL_Rect> dirty_rects(int w, int h)
{
    return {
        {0, 0, (Uint16)w, (Uint16)h},
        {0, 0, 5, 4},
        {(Sint16)(w - 5), 0, 5, 4},
        {0, (Sint16)(h - 4), 5, 4},
        {(Sint16)(w - 5), (Sint16)(h - 4), 5, 4},
        {0, 3, (Uint16)w, 2},
        {3, 0, 1, (Uint16)h},
        {(Sint16)(w / 2), (Sint16)(h / 2), 1, 1},
        {(Sint16)(w / 3), (Sint16)(h / 3), 7, 5},
        {-4, -3, 9, 7},
        {(Sint16)(w - 3), (Sint16)(h - 2), 20, 20},
        {(Sint16)(w + 1), 0, 4, 4},
        {-20, -20, 5, 5},
        {0, 0, 0, 0},
    };
}

class Scale : public ::testing::TestWithParam<int> {};

TEST_P(Scale, EveryFactorAndDirtyRectangleEqualsTheReference)
{
    const int bpp = GetParam();
    for (const Case& c : kCases) {
        SDL_Surface* src = make(c.src_w, c.src_h, bpp);
        SDL_Surface* dst = make(c.dst_w, c.dst_h, bpp);
        ASSERT_TRUE(src && dst);
        pattern(src);
        std::vector<Uint32> before = kor_test::snapshot(src);

        std::vector<SDL_Rect> rects = dirty_rects(c.src_w, c.src_h);
        for (size_t i = 0; i <= rects.size(); i++) {
            const SDL_Rect* from = i == 0 ? NULL : &rects[i - 1];
            sentinel(dst);
            SDL_Rect out = {1, 2, 3, 4};
            int status = KOR_ScaleRect(src, dst, c.map, from, &out);
            std::string why = check(src, dst, c.map, from, out, status);
            EXPECT_EQ(why, "") << c.name << " at " << bpp << " bytes, rect "
                               << (from ? rect_text(*from) : std::string("whole"));
            SDL_Rect area;
            int area_status = KOR_ScaleArea(c.map, from, c.dst_w, c.dst_h, &area);
            EXPECT_EQ(area_status, status) << c.name;
            EXPECT_EQ(rect_text(area), rect_text(out)) << c.name;
        }
        EXPECT_SAME_PIXELS(before, kor_test::snapshot(src), src)
            << c.name << ": the source changed";
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
    }
}

// Dirty rectangles put together give what one whole scale gives.
TEST_P(Scale, PartialScalesAddUpToTheWholeFrame)
{
    const int bpp = GetParam();
    for (const Case& c : kCases) {
        SDL_Surface* src = make(c.src_w, c.src_h, bpp);
        SDL_Surface* whole = make(c.dst_w, c.dst_h, bpp);
        SDL_Surface* parts = make(c.dst_w, c.dst_h, bpp);
        pattern(src);
        sentinel(whole);
        sentinel(parts);
        KOR_ScaleRect(src, whole, c.map, NULL, NULL);
        for (int y = 0; y < c.src_h; y += 3)
            for (int x = 0; x < c.src_w; x += 4) {
                SDL_Rect r = {(Sint16)x, (Sint16)y, 4, 3};
                KOR_ScaleRect(src, parts, c.map, &r, NULL);
            }
        EXPECT_SAME_PIXELS(kor_test::snapshot(whole), kor_test::snapshot(parts), whole)
            << c.name << " at " << bpp << " bytes";
        SDL_FreeSurface(src);
        SDL_FreeSurface(whole);
        SDL_FreeSurface(parts);
    }
}

INSTANTIATE_TEST_SUITE_P(BytesPerPixel, Scale, ::testing::Values(2, 4, 1, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param * 8) + "bits";
                         });

TEST(ScaleRefusals, BadArgumentsWriteNothingAndSaySo)
{
    SDL_Surface* a = make(8, 8, 2);
    SDL_Surface* b = make(16, 16, 2);
    SDL_Surface* c = make(16, 16, 4);
    sentinel(b);
    std::vector<Uint32> untouched = kor_test::snapshot(b);
    KOR_ScaleMap map = {8, 8, 0, 0, 16, 16};
    KOR_ScaleMap empty = {8, 8, 0, 0, 0, 16};
    KOR_ScaleMap negative = {-8, 8, 0, 0, 16, 16};
    struct {
        const char* name;
        SDL_Surface* src;
        SDL_Surface* dst;
        const KOR_ScaleMap* map;
        const char* line;
    } refusals[] = {
        {"null source", NULL, b, &map, "*KOR_ScaleRect: ERROR needs two different surfaces"},
        {"null target", a, NULL, &map, "*KOR_ScaleRect: ERROR needs two different surfaces"},
        {"itself", b, b, &map, "*KOR_ScaleRect: ERROR needs two different surfaces"},
        {"other pixel size", a, c, &map, "*KOR_ScaleRect: ERROR the surfaces have 2 and 4 bytes per pixel"},
        {"map of no width", a, b, &empty, "*KOR_ScaleRect: ERROR a map of 8x8 onto 0x16 has no size"},
        {"negative source", a, b, &negative, "*KOR_ScaleRect: ERROR a map of -8x8 onto 16x16 has no size"},
    };
    for (const auto& r : refusals) {
        kor_test::StdoutCapture out;
        SDL_Rect written = {1, 1, 1, 1};
        EXPECT_EQ(KOR_ScaleRect(r.src, r.dst, *r.map, NULL, &written), 1) << r.name;
        EXPECT_EQ(kor_test::lines(out.finish()), std::vector<std::string>{r.line}) << r.name;
        EXPECT_EQ(written.w, 0) << r.name;
        EXPECT_EQ(written.h, 0) << r.name;
    }
    EXPECT_SAME_PIXELS(untouched, kor_test::snapshot(b), b);
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
    SDL_FreeSurface(c);
}

}  // namespace
