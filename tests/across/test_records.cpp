// The records that own SDL resources cannot be copied (a copy would free the
// same image twice) and move instead: the new record takes what the old one
// held, the old one is left as a new record, and each is freed once. Every
// record is moved with every field set (the private ones through the calls
// that set them, seen through what the record then does). Run under the
// sanitizers, a double free or a leak here fails the suite.
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "sprite_fixture.h"
#include "kor_test.h"
#include "audio/audio_sound.h"
#include "map/map_tmx.h"
#include "map_fixture.h"
#include "support/wav_file.h"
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
static_assert(moves_only<KOR_Map>());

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

// Every field of each record arrives, and the source is left as a new one:
// its public fields a new record's, what it owned gone (freeing it frees
// nothing, drawing it draws nothing). Each record is moved once by
// construction and once by assignment onto a record holding something.
TEST_F(Records, EachRecordMovesEveryFieldAndLeavesItsSourceAsANewRecord)
{
    KOR_SetLog(KOR_LOG_NONE);
    kor_test::fill(screen, {90, 90, 90});
    const std::vector<Uint32> ground = kor_test::snapshot(screen);

    // KOR_Surface: position, image, and the runs convert() makes for an image with alpha.
    Image alpha(6, 5, {250, 120, 10});
    for (int x = 0; x < 6; x++) alpha.set(x, 1, {250, 120, 10}, 40 * x);
    ASSERT_TRUE(alpha.save_png_rgba(dir.file("alpha.png")));
    KOR_Surface image;
    ASSERT_EQ(image.LoadIMG(dir.file("alpha.png").c_str()), 0);
    ASSERT_EQ(image.convert(), 0);
    image.x = 7;
    image.y = 9;
    SDL_Surface* pixels = image.surface;
    image.draw(screen);
    const std::vector<Uint32> drawn = kor_test::snapshot(screen);
    KOR_Surface moved(std::move(image));
    EXPECT_EQ(moved.x, 7);
    EXPECT_EQ(moved.y, 9);
    EXPECT_EQ(moved.surface, pixels);
    EXPECT_EQ(image.x, 0);
    EXPECT_EQ(image.y, 0);
    EXPECT_EQ(image.surface, nullptr);
    kor_test::fill(screen, {90, 90, 90});
    image.draw(screen);
    EXPECT_SAME_PIXELS(ground, kor_test::snapshot(screen), screen) << "the source draws nothing";
    moved.draw(screen);
    EXPECT_SAME_PIXELS(drawn, kor_test::snapshot(screen), screen) << "the moved image blends from its runs as before";
    KOR_Surface held;
    ASSERT_EQ(held.LoadIMG(dir.file("alpha.png").c_str()), 0);
    held = std::move(moved);
    EXPECT_EQ(held.x, 7);
    EXPECT_EQ(held.surface, pixels);
    EXPECT_EQ(moved.surface, nullptr);
    EXPECT_EQ(moved.x, 0);
    image.free();
    moved.free();
    held.free();

    // KOR_SpriteBase: every field is public.
    KOR_SpriteBase set;
    ASSERT_TRUE(kor_test::sprites::solid_set(dir, set, {100, 200}, 6, 5));
    const KOR_SpriteFrame* frames = set.mAnim;
    KOR_SpriteBase set2(std::move(set));
    EXPECT_EQ(set2.mAnim, frames);
    EXPECT_EQ(set2.mBuilt, 1);
    EXPECT_EQ(set2.mNumframes, 2);
    EXPECT_EQ(set2.mW, 6);
    EXPECT_EQ(set2.mH, 5);
    EXPECT_EQ(set.mAnim, nullptr);
    EXPECT_EQ(set.mBuilt, 0);
    EXPECT_EQ(set.mNumframes, 0);
    EXPECT_EQ(set.mW, 0);
    EXPECT_EQ(set.mH, 0);

    // KOR_Sprite: binding, position, frame, speed, schedule, the saved
    // background and what it changed.
    kor_test::fill_pattern(screen);
    const std::vector<Uint32> pattern = kor_test::snapshot(screen);
    KOR_Sprite sprite;
    ASSERT_EQ(sprite.init(&set2, screen, 11, 13), 0);
    sprite.setSpeed(2.5f);
    sprite.show(1);
    sprite.setScheduled(1);
    sprite.updateBG();
    sprite.draw();
    KOR_Sprite sprite2(std::move(sprite));
    EXPECT_EQ(sprite2.xget(), 11);
    EXPECT_EQ(sprite2.yget(), 13);
    EXPECT_EQ(sprite2.getFrame(), 1);
    EXPECT_EQ(sprite2.getSpeed(), 2.5f);
    EXPECT_EQ(sprite2.getw(), 6);
    SDL_Rect changed;
    EXPECT_EQ(sprite2.changed(&changed), 1);
    EXPECT_EQ(changed.x, 11);
    EXPECT_EQ(changed.y, 13);
    EXPECT_EQ(sprite.xget(), 0);
    EXPECT_EQ(sprite.yget(), 0);
    EXPECT_EQ(sprite.getFrame(), 0);
    EXPECT_EQ(sprite.getSpeed(), 0.0f);
    EXPECT_EQ(sprite.getw(), 0) << "the source is unbound";
    EXPECT_EQ(sprite.changed(&changed), 0);
    sprite.clearBG();
    KOR_Sprite sprite3;
    ASSERT_EQ(sprite3.init(&set2, screen), 0);
    sprite3 = std::move(sprite2);
    EXPECT_EQ(sprite3.xget(), 11);
    EXPECT_EQ(sprite2.getw(), 0);
    sprite3.clearBG();
    EXPECT_SAME_PIXELS(pattern, kor_test::snapshot(screen), screen) << "the moved sprite puts back what it saved";
    sprite.free();
    sprite2.free();
    sprite3.free();

    // KOR_Font: every setting, the opened font and the kept texts.
    KOR_Font font;
    ASSERT_EQ(font.LoadTTF(kor_test::freesans_path(), 18), 0);
    font.filename = kor_test::freesans_path();  // LoadTTF(path, size) keeps the fields as they were
    font.size = 18;
    font.mode = TEXT_SHADED;
    font.x = 3;
    font.y = 4;
    font.color = {200, 100, 50, 0};
    font.background = {10, 20, 30, 0};
    font.draw("Moved", screen);
    const int renders = seams::renders();
    KOR_Font font2(std::move(font));
    EXPECT_EQ(font2.filename, kor_test::freesans_path());
    EXPECT_EQ(font2.size, 18);
    EXPECT_EQ(font2.mode, TEXT_SHADED);
    EXPECT_EQ(font2.x, 3);
    EXPECT_EQ(font2.y, 4);
    EXPECT_EQ(font2.color.g, 100);
    EXPECT_EQ(font2.background.b, 30);
    font2.draw("Moved", screen);
    EXPECT_EQ(seams::renders(), renders) << "the kept text moved with the font";
    EXPECT_EQ(font.filename, "");
    EXPECT_EQ(font.size, 0);
    EXPECT_EQ(font.mode, TEXT_NONE);
    EXPECT_EQ(font.x, 0);
    EXPECT_EQ(font.y, 0);
    EXPECT_EQ(font.color.r, 0);
    EXPECT_EQ(font.background.b, 0);
    int w = -1;
    EXPECT_EQ(font.sizeText("Moved", &w, NULL), 1) << "no opened font left in the source";
    font.free();
    font2.free();

    // KOR_Sound and KOR_Music: what they hold, on an open mixer.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
    ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 512), 0);
    ASSERT_TRUE(kor_support::write_wav(dir.file("tone.wav"), 22050, 1, kor_support::tone(22050, 100, 440)));
    KOR_Sound sound;
    ASSERT_EQ(sound.LoadWAV(dir.file("tone.wav").c_str()), 0);
    Mix_Chunk* chunk = sound.chunk;
    KOR_Sound sound2(std::move(sound));
    EXPECT_EQ(sound2.chunk, chunk);
    EXPECT_EQ(sound.chunk, nullptr);
    KOR_Music music;
    ASSERT_EQ(music.LoadMUS(dir.file("tone.wav").c_str()), 0);
    Mix_Music* tune = music.music;
    KOR_Music music2(std::move(music));
    EXPECT_EQ(music2.music, tune);
    EXPECT_EQ(music.music, nullptr);
    EXPECT_EQ(music2.play(0), 0) << "the moved music streams from the file it opened";
    music.free();
    music2.free();
    sound.free();
    sound2.free();
    Mix_CloseAudio();

    // KOR_Map: its grid, bounds, colour, tilesets, layers, properties, the
    // game's animation time and confinement, its images and what its draws read.
    using namespace map_fixture;
    ASSERT_TRUE(tileset_image(4, 3, 16, 16, 0, 0).save_png(dir.file("tiles.png")));
    const std::string text = map_head(4, 3, 16, 16, " backgroundcolor=\"#102030\"") +
                             tileset(1, "tiles", "tiles.png", 64, 48, 16, 16) +
                             layer(1, "ground", 4, 3, gids(4, 3, 1, 12, 1, false, 0)) + "</map>\n";
    KOR_Map map;
    ASSERT_EQ(map.LoadTMXMemory(text.data(), text.size(), dir.path().c_str(), "m.tmx"), 0);
    map.anim_time = 500;
    map.confined = true;
    SDL_FillRect(screen, NULL, 0);
    map.draw(screen, 0, 0);
    const std::vector<Uint32> map_drawn = kor_test::snapshot(screen);
    const size_t images = map.images.size();
    KOR_Map map2(std::move(map));
    EXPECT_EQ(map2.width, 4);
    EXPECT_EQ(map2.height, 3);
    EXPECT_EQ(map2.tilewidth, 16);
    EXPECT_EQ(map2.bounds_w, 64);
    EXPECT_EQ(map2.bounds_h, 48);
    EXPECT_EQ(map2.background, 0xFF102030u);
    EXPECT_EQ(map2.tilesets.size(), 1u);
    EXPECT_EQ(map2.layers.size(), 1u);
    EXPECT_EQ(map2.anim_time, 500);
    EXPECT_TRUE(map2.confined);
    EXPECT_EQ(map2.images.size(), images);
    EXPECT_EQ(map.width, 0);
    EXPECT_EQ(map.tilewidth, 0);
    EXPECT_EQ(map.bounds_w, 0);
    EXPECT_EQ(map.background, 0u);
    EXPECT_TRUE(map.tilesets.empty());
    EXPECT_TRUE(map.layers.empty());
    EXPECT_TRUE(map.images.empty());
    EXPECT_EQ(map.anim_time, -1);
    EXPECT_FALSE(map.confined);
    KOR_Map map3;
    ASSERT_EQ(map3.LoadTMXMemory(text.data(), text.size(), dir.path().c_str(), "m.tmx"), 0);
    map3 = std::move(map2);
    EXPECT_EQ(map3.anim_time, 500);
    EXPECT_TRUE(map2.layers.empty());
    SDL_FillRect(screen, NULL, 0);
    map.draw(screen, 0, 0);
    map2.draw(screen, 0, 0);
    EXPECT_EQ(kor_test::pixel_at(screen, 5, 5), 0u) << "the sources draw nothing";
    map3.draw(screen, 0, 0);
    EXPECT_SAME_PIXELS(map_drawn, kor_test::snapshot(screen), screen) << "the moved map draws as before";
    map.free();
    map2.free();
    map3.free();
    set.free();
    set2.free();
    KOR_SetLog(KOR_LOG_ALL);
}

}  // namespace
