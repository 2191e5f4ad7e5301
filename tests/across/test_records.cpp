// The records that own SDL resources cannot be copied (a copy would free the
// same image twice) and move instead: the new record takes what the old one
// held, the old one is left as a new record, and each is freed once. Run
// under the sanitizers, a double free or a leak here fails the suite.
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "sprite_fixture.h"
#include "kor_test.h"
#include "audio/audio_sound.h"
#include "engine/engine_log.h"
#include "video/video_basic.h"
#include "video/video_fonts.h"
#include "video/video_sprites.h"

namespace {

using kor_test::Image;
using kor_test::RGB;
using kor_test::StdoutCapture;
using kor_test::TempDir;

template <typename T>
constexpr bool moves_only()
{
    return !std::is_copy_constructible_v<T> && !std::is_copy_assignable_v<T> &&
           std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>;
}
static_assert(moves_only<KOR_Surface>());
static_assert(moves_only<KOR_SpriteBase>());
static_assert(moves_only<KOR_Sprite>());
static_assert(moves_only<KOR_Font>());
static_assert(moves_only<KOR_Sound>());
static_assert(moves_only<KOR_Music>());

class Records : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = kor_test::open_display(64, 48, 32);
        ASSERT_NE(screen, nullptr);
    }
    SDL_Surface* screen = nullptr;
    TempDir dir;
};

TEST_F(Records, SurfacesMoveIntoAGrowingVectorAndEachIsFreedOnce)
{
    std::vector<KOR_Surface> images;  // grows from nothing: every push moves the ones before
    for (int i = 0; i < 9; i++) {
        const std::string path = dir.file("s" + std::to_string(i) + ".png");
        ASSERT_TRUE(Image(4, 4, {20 * i, 200 - 20 * i, 7 * i}).save_png(path));
        KOR_Surface s;
        StdoutCapture cap;
        ASSERT_EQ(s.LoadIMG(path.c_str()), 0);
        cap.finish();
        s.x = 5 * i;
        s.y = 3;
        images.push_back(std::move(s));
        EXPECT_EQ(s.surface, nullptr);  // the source is left as a new record
        EXPECT_EQ(s.x, 0);
        s.free();                       // and freeing it frees nothing
    }
    SDL_FillRect(screen, NULL, 0);
    {
        StdoutCapture quiet;
        for (KOR_Surface& s : images) s.draw(screen);
        quiet.finish();
    }
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(kor_test::rgb_at(screen, 5 * i + 1, 4), (RGB{20 * i, 200 - 20 * i, 7 * i})) << "image " << i;
    }
    // Moving onto a record that holds an image releases that image first.
    images[0] = std::move(images[8]);
    EXPECT_EQ(images[8].surface, nullptr);
    EXPECT_EQ(images[0].x, 40);
    for (KOR_Surface& s : images) s.free();
}

TEST_F(Records, FrameSetsAndSpritesMoveWithTheirFramesAndBackgrounds)
{
    KOR_SpriteBase loaded;
    ASSERT_TRUE(kor_test::sprites::solid_set(dir, loaded, {100}, 6, 5));
    KOR_SpriteBase set(std::move(loaded));
    EXPECT_EQ(loaded.mAnim, nullptr);
    EXPECT_EQ(loaded.mBuilt, 0);
    EXPECT_EQ(loaded.mNumframes, 0);
    ASSERT_EQ(set.mNumframes, 1);

    // A patterned target, sprites saving what lies under them, then moved
    // into a vector that reallocates: each puts back exactly its background.
    kor_test::fill_pattern(screen);
    const std::vector<Uint32> before = kor_test::snapshot(screen);

    std::vector<KOR_Sprite> sprites;
    for (int i = 0; i < 6; i++) {
        KOR_Sprite s;
        ASSERT_EQ(s.init(&set, screen), 0);
        s.set(9 * i - 3, 7 * i);  // the first across the left edge
        s.updateBG();
        s.draw();
        sprites.push_back(std::move(s));
        EXPECT_EQ(s.getw(), 0);  // the source is unbound
        s.free();
    }
    EXPECT_EQ(kor_test::rgb_at(screen, 9 * 2 + 1, 7 * 2 + 1), kor_test::sprites::frame_colour(0));
    for (size_t i = sprites.size(); i-- > 0;) sprites[i].clearBG();
    EXPECT_SAME_PIXELS(before, kor_test::snapshot(screen), screen) << "every background put back";

    sprites[1] = std::move(sprites[5]);
    EXPECT_EQ(sprites[1].getx(), 42.0f);
    for (KOR_Sprite& s : sprites) s.free();
    set.free();
    loaded.free();
}

TEST_F(Records, FontsMoveWithTheOpenedFontAndTheKeptTexts)
{
    KOR_Font first;
    {
        StdoutCapture cap;
        ASSERT_EQ(first.LoadTTF(kor_test::freesans_path(), 20), 0);
        cap.finish();
    }
    first.mode = TEXT_BLENDED;
    first.color = {255, 255, 255, 0};
    KOR_SetLog(KOR_LOG_ERRORS);
    SDL_FillRect(screen, NULL, 0);
    first.draw("Hi", screen, 2, 2);  // rendered and kept
    const std::vector<Uint32> drawn = kor_test::snapshot(screen);

    KOR_Font moved(std::move(first));
    EXPECT_EQ(first.size, 0);
    EXPECT_EQ(first.mode, TEXT_NONE);
    int w = -1;
    StdoutCapture refused;
    EXPECT_EQ(first.sizeText("Hi", &w, NULL), 1);  // no opened font left in the source
    refused.finish();

    SDL_FillRect(screen, NULL, 0);
    moved.draw("Hi", screen, 2, 2);
    EXPECT_SAME_PIXELS(drawn, kor_test::snapshot(screen), screen) << "the moved font draws the text as before";

    KOR_Font other;
    {
        StdoutCapture cap;
        ASSERT_EQ(other.LoadTTF(kor_test::freesans_path(), 12), 0);
        cap.finish();
    }
    other.draw("kept", screen, 0, 0);
    other = std::move(moved);  // closes other's own font and images first
    EXPECT_EQ(other.size, 0);   // the field moves as it was (LoadTTF does not write it)
    EXPECT_EQ(other.sizeText("Hi", &w, NULL), 0);
    KOR_SetLog(KOR_LOG_ALL);
    first.free();
    moved.free();
    other.free();
}

}  // namespace
