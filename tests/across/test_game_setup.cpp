// The short ways to what every game sets up: the display in one call with
// the audio defaults, the number of mixing channels and a full mixer that
// drops sounds quietly, a font ready in one statement, a tiled background,
// and KOR_SavePNG taking a string.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL_image.h>

#include "audio/audio_sound.h"
#include "engine/engine_base.h"
#include "kor_expect.h"
#include "kor_test.h"
#include "support/wav_file.h"
#include "video/video_basic.h"
#include "video/video_colors.h"
#include "video/video_fonts.h"
#include "video/video_png.h"

using kor_test::HasSubstr;
using kor_test::lines;
using kor_test::RGB;
using kor_test::rgb_at;
using kor_test::StdoutCapture;
using kor_test::TempDir;

namespace {

class GameSetup : public ::testing::Test {
protected:
    void SetUp() override { seams::reset(); }
    void TearDown() override
    {
        Mix_AllocateChannels(MIX_CHANNELS);
        int f = 0, c = 0;
        Uint16 fmt = 0;
        while (Mix_QuerySpec(&f, &fmt, &c) != 0) Mix_CloseAudio();
        seams::reset();
    }
    // Opens 64x48x32 with engine's settings as they are; returns the log.
    std::string open(KOR_Engine& engine, SDL_Surface*& screen)
    {
        StdoutCapture cap;
        screen = engine.open(64, 48, 32);
        return cap.finish();
    }
};

}  // namespace

TEST_F(GameSetup, OpenGivesTheDisplayWithAudioDefaultsAndKeepsWhatWasSet)
{
    KOR_Engine engine;
    SDL_Surface* screen = NULL;
    std::string log = open(engine, screen);
    ASSERT_NE(screen, nullptr) << log;
    EXPECT_EQ(screen->w, 64);
    EXPECT_EQ(screen->h, 48);
    EXPECT_EQ(seams::state().video_bpp, 32);
    EXPECT_EQ(seams::state().video_flags, (Uint32)SDL_DOUBLEBUF);
    EXPECT_EQ(seams::state().audio_frequency, KOR_AUDIO_FREQUENCY);
    EXPECT_EQ(seams::state().audio_format, AUDIO_S16SYS);
    EXPECT_EQ(seams::state().audio_chunksize, KOR_AUDIO_BUFFER);
    EXPECT_EQ(lines(log).back(), "*KOR_Engine.initialize: Starting SDL_ttf");

    // Settings written before are kept.
    seams::reset();
    KOR_Engine tuned;
    tuned.audio_frequency = 11025;
    tuned.audio_buffer = 256;
    tuned.audio_mode = AUDIO_U8;
    log = open(tuned, screen);
    ASSERT_NE(screen, nullptr) << log;
    EXPECT_EQ(seams::state().audio_frequency, 11025);
    EXPECT_EQ(seams::state().audio_format, AUDIO_U8);
    EXPECT_EQ(seams::state().audio_chunksize, 256);

    // The handheld in one call: its 320x240 display in hardware memory, its chunk size.
    seams::reset();
    KOR_Engine handheld;
    {
        StdoutCapture cap;
        screen = handheld.openHandheld(16);
        log = cap.finish();
    }
    ASSERT_NE(screen, nullptr) << log;
    EXPECT_EQ(handheld.machine_target, KOR_MACHINE_GP2X);
    EXPECT_EQ(seams::state().video_w, 320);
    EXPECT_EQ(seams::state().video_h, 240);
    EXPECT_EQ(seams::state().video_bpp, 16);
    EXPECT_EQ(seams::state().video_flags, (Uint32)SDL_HWSURFACE);
    EXPECT_EQ(seams::state().audio_chunksize, 128);
    EXPECT_THAT(log, HasSubstr("*KOR_Engine.initialize: Creating main GP2X SDL surface\n")) << log;
    Mix_CloseAudio();

    // A display that cannot be made: null and initialize's own line.
    seams::reset();
    seams::state().video_mode_fails = true;
    KOR_Engine failing;
    log = open(failing, screen);
    EXPECT_EQ(screen, nullptr);
    EXPECT_THAT(log, HasSubstr("*KOR_Engine.initialize: ERROR while creating main SDL Surface. \n")) << log;
}

TEST_F(GameSetup, MixingChannelsAsSetAndAFullMixerDropsQuietly)
{
    TempDir d;
    const std::string tone = d.file("tone.wav");
    ASSERT_TRUE(kor_support::write_wav(tone, 22050, 1, kor_support::tone(22050, 300, 440)));
    for (int asked : {1, 3, 32}) {
        KOR_Engine engine;
        engine.audio_mix_channels = asked;
        SDL_Surface* screen = NULL;
        open(engine, screen);
        EXPECT_EQ(Mix_AllocateChannels(-1), asked);
        Mix_CloseAudio();
    }
    // Out of range: an ERROR line, SDL_mixer's own 8 stay.
    for (int asked : {-1, KOR_MIX_CHANNELS_MAX + 1}) {
        KOR_Engine engine;
        engine.audio_mix_channels = asked;
        SDL_Surface* screen = NULL;
        const std::string log = open(engine, screen);
        EXPECT_THAT(log, HasSubstr("*KOR_Engine.initialize: ERROR audio_mix_channels " + std::to_string(asked) +
                                 " is out of range (1 to 256); keeping SDL_mixer's 8\n"))
            << log;
        EXPECT_EQ(Mix_AllocateChannels(-1), 8);
        Mix_CloseAudio();
    }

    KOR_Engine engine;
    engine.audio_mix_channels = 1;
    SDL_Surface* screen = NULL;
    open(engine, screen);
    KOR_Sound ding, other;
    StdoutCapture cap;
    ASSERT_EQ(ding.LoadWAV(tone.c_str()), 0);
    ASSERT_EQ(other.LoadWAV(tone.c_str()), 0);
    ASSERT_EQ(ding.play(-1), 0);  // the one channel, until stopped
    for (int i = 0; i < 50; i++) EXPECT_EQ(ding.play(), -1);
    for (int i = 0; i < 5; i++) EXPECT_EQ(other.play(), -1);
    const std::vector<std::string> out = lines(cap.finish());
    const std::string warning = "*KOR_Sound.play: Warning: the sound does not play - Reason: No free channels "
                                "available; further plays of it that find no channel are dropped quietly";
    ASSERT_EQ(out.size(), 4u);  // two loads, one Warning a sound
    EXPECT_EQ(out[2], warning);
    EXPECT_EQ(out[3], warning);
    std::vector<int> asked(56, 0);  // play() asks for one play every time
    asked[0] = -1;
    EXPECT_EQ(seams::state().channel_loops, asked);
    ding.stop();
    EXPECT_EQ(ding.play(), 0);  // a free channel plays it once
    EXPECT_EQ(seams::state().channel_loops.back(), 0);
    ding.free();
    other.free();
}

TEST_F(GameSetup, AFontReadyInOneStatementDrawsAsOneSetUpFieldByField)
{
    SDL_Surface* screen = kor_test::open_display(120, 40, 32);
    ASSERT_NE(screen, nullptr);
    KOR_Colors colors;
    KOR_Font quick, slow;
    StdoutCapture cap;
    EXPECT_EQ(quick.LoadTTF(kor_test::freesans_path(), 20, colors.white), 0);
    EXPECT_EQ(slow.LoadTTF(kor_test::freesans_path(), 20), 0);
    slow.mode = TEXT_BLENDED;
    slow.color = colors.white;
    EXPECT_EQ(quick.mode, TEXT_BLENDED);
    kor_test::fill(screen, {0, 0, 0});
    quick.draw("Caught: 12", screen, 2, 2);
    std::vector<Uint32> a = kor_test::snapshot(screen);
    kor_test::fill(screen, {0, 0, 0});
    slow.draw("Caught: 12", screen, 2, 2);
    EXPECT_SAME_PIXELS(a, kor_test::snapshot(screen), screen);
    EXPECT_TRUE(kor_test::snapshot(screen) != std::vector<Uint32>(a.size(), a[0])) << "something was drawn";
    KOR_Font solid;
    EXPECT_EQ(solid.LoadTTF(kor_test::freesans_path() + ".missing", 20, colors.white, TEXT_NONE), 1);
    EXPECT_EQ(solid.mode, TEXT_NONE);
    const std::string out = cap.finish();
    EXPECT_THAT(out, HasSubstr("*KOR_Font.LoadTTF: ERROR Loading the TTF file: '" + kor_test::freesans_path() + ".missing'"))
        << out;
    quick.free();
    slow.free();
}

TEST_F(GameSetup, TilingCoversTheRectangleOnlyAndSavePNGTakesAString)
{
    SDL_Surface* screen = kor_test::open_display(64, 48, 32);
    ASSERT_NE(screen, nullptr);
    TempDir d;
    kor_test::Image tile(10, 7, {200, 0, 0});
    tile.set(0, 0, {0, 200, 0});  // marks where each copy starts
    ASSERT_TRUE(tile.save_png(d.file("t.png")));
    KOR_Surface t;
    StdoutCapture cap;
    ASSERT_EQ(t.LoadIMG(d.file("t.png").c_str()), 0);
    const RGB ground = {0, 0, 90};
    // Inside, across the edges, with a clip rectangle set, and empty.
    struct Area {
        int x, y, w, h;
        bool clip;
    };
    for (const Area& a : {Area{5, 3, 33, 20, false}, Area{-13, -4, 90, 70, false}, Area{2, 2, 50, 40, true},
                          Area{5, 5, 0, 9, false}}) {
        SCOPED_TRACE(std::to_string(a.x) + "," + std::to_string(a.y) + " " + std::to_string(a.w) + "x" +
                     std::to_string(a.h) + (a.clip ? " clipped" : ""));
        kor_test::fill(screen, ground);
        SDL_Rect clip = {20, 10, 30, 30};
        if (a.clip) SDL_SetClipRect(screen, &clip);
        t.tile(screen, a.x, a.y, a.w, a.h);
        SDL_Rect after;
        SDL_GetClipRect(screen, &after);
        EXPECT_EQ(after.x, a.clip ? 20 : 0);
        EXPECT_EQ(after.w, a.clip ? 30 : 64);
        SDL_SetClipRect(screen, NULL);
        int wrong = 0;
        for (int y = 0; y < 48; y++) {
            for (int x = 0; x < 64; x++) {
                bool inside = x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h;
                if (a.clip) inside = inside && x >= 20 && x < 50 && y >= 10 && y < 40;
                RGB want = !inside ? ground
                           : ((x - a.x) % 10 == 0 && (y - a.y) % 7 == 0) ? RGB{0, 200, 0}
                                                                         : RGB{200, 0, 0};
                if (rgb_at(screen, x, y) != want) wrong++;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    const std::string path = d.file("shot.png");
    EXPECT_EQ(KOR_SavePNG(screen, path), 0);
    EXPECT_THAT(cap.finish(), HasSubstr("*KOR_SavePNG: Saved image file: '" + path + "'"));
    t.free();
}

// The window's title: SDL's own unless the game names it.
TEST_F(GameSetup, AGameNamesItsWindowOrKeepsSDLsTitle)
{
    char* before = NULL;
    char* icon = NULL;
    KOR_Engine plain;
    SDL_Surface* screen = NULL;
    open(plain, screen);
    ASSERT_NE(screen, nullptr);
    SDL_WM_GetCaption(&before, &icon);
    const std::string sdl_own = before != NULL ? before : "(none)";

    KOR_Engine named;
    named.video_title = "Catch the apples";
    open(named, screen);
    ASSERT_NE(screen, nullptr);
    char* title = NULL;
    SDL_WM_GetCaption(&title, &icon);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::string(title), "Catch the apples");
    EXPECT_NE(sdl_own, "Catch the apples");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(std::string(icon), "Catch the apples");
}
