// The intro sequence called directly, with the tick clock in the test's
// hand: where the credit lines stand and how large they are on each machine
// target. (The demo programs themselves, kor-demo and kor-demo-handheld:
// tests/e2e/test_demo_e2e.cpp.)
#include <string>
#include <vector>

#include <unistd.h>

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "base/kor.h"
#include "kor_test.h"
#include "screens/screens.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

SDL_Surface* screen = NULL;
KOR_Engine main_engine;
KOR_Colors gamecolor;

namespace {

struct TargetCase {
    const char* name;
    int target;
    int size;
    int x1, y1, x2, y2;  // where the two credit lines stand
};

// Changes into a directory for as long as the object lives.
struct InDirectory {
    std::string saved;
    explicit InDirectory(const std::string& dir)
    {
        char buf[4096];
        if (getcwd(buf, sizeof buf) != NULL) saved = buf;
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~InDirectory() { EXPECT_EQ(chdir(saved.c_str()), 0); }
};

}  // namespace

TEST(IntroTargets, CreditLinesTakeTheTargetsFontSettings)
{
    const TargetCase cases[] = {
        {"generic", KOR_MACHINE_GENERIC, 62, 32, 100, 86, 162},
        {"GP2X", KOR_MACHINE_GP2X, 24, 13, 4, 67, 66},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A run directory with the font only: no logo, no spiral, so the
        // credit is what stays on the display at the end.
        kor_test::TempDir dir;
        dir.mkdir("fonts");
        ASSERT_EQ(symlink(kor_test::freesans_path().c_str(), dir.file("fonts/FreeSans.ttf").c_str()), 0);

        // One display for both: the font settings depend on the target alone.
        screen = kor_test::open_display(800, 600);
        ASSERT_NE(screen, nullptr);
        kor_test::fill(screen, {90, 90, 90});
        main_engine.machine_target = c.target;
        seams::use_virtual_clock(5000);

        std::string out;
        {
            InDirectory in(dir.path());
            kor_test::StdoutCapture capture;
#if defined(__SANITIZE_ADDRESS__)
            // The intro keeps what it loaded (here the font) until the process ends.
            __lsan_disable();
#endif
            game_start();
#if defined(__SANITIZE_ADDRESS__)
            __lsan_enable();
#endif
            out = capture.finish();
        }
        EXPECT_EQ(seams::state().clock_ms, 5000u + 1500 + 1500) << "the two screens' delays only";
        seams::real_clock();

        EXPECT_EQ(kor_test::lines(out), (std::vector<std::string>{
            "*KOR_Font.LoadTTF: Loaded the TTF file: 'fonts/FreeSans.ttf'",
            "*KOR_Surface.LoadIMG: ERROR Loading image file: '2d/images/corvantis_games_logo.png'",
            "*KOR_Surface.LoadIMG: Reason: No such file or directory",
            "*KOR_Surface.draw: x=0, y=0",
            "*KOR_Surface.draw: x=" + std::to_string(c.x1) + ", y=" + std::to_string(c.y1),
            "*KOR_Surface.draw: x=" + std::to_string(c.x2) + ", y=" + std::to_string(c.y2),
            "ERROR opening file 2d/sprites/espiral/info",
            "",
            "*game_start: ERROR the spiral frames did not load, skipping the spiral",
        }));

        // The same lines rendered here at the target's size and positions,
        // on the raw fill 0x10000.
        TTF_Font* font = TTF_OpenFont(kor_test::freesans_path().c_str(), c.size);
        ASSERT_NE(font, nullptr);
        SDL_Color white = {255, 255, 255, 0};
        SDL_Surface* line1 = TTF_RenderText_Blended(font, "A techdemo made by", white);
        SDL_Surface* line2 = TTF_RenderText_Blended(font, "the KOR developers", white);
        TTF_CloseFont(font);
        ASSERT_NE(line1, nullptr);
        ASSERT_NE(line2, nullptr);
        SDL_PixelFormat* f = screen->format;
        SDL_Surface* want = SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, 32, f->Rmask, f->Gmask,
                                                 f->Bmask, 0);
        ASSERT_NE(want, nullptr);
        SDL_FillRect(want, NULL, 0x10000);
        SDL_Rect at1 = {(Sint16)c.x1, (Sint16)c.y1, 0, 0}, at2 = {(Sint16)c.x2, (Sint16)c.y2, 0, 0};
        SDL_BlitSurface(line1, NULL, want, &at1);
        SDL_BlitSurface(line2, NULL, want, &at2);

        long bad = 0, text = 0;
        for (int y = 0; y < screen->h; y++) {
            for (int x = 0; x < screen->w; x++) {
                kor_test::RGB got = kor_test::rgb_at(screen, x, y), expect = kor_test::rgb_at(want, x, y);
                if (got != expect && bad++ == 0) ADD_FAILURE() << "first difference at (" << x << ", " << y << "): " << got << " instead of " << expect;
                text += expect != kor_test::RGB{1, 0, 0};
            }
        }
        EXPECT_EQ(bad, 0);
        EXPECT_GT(text, 0);
        SDL_FreeSurface(line1);
        SDL_FreeSurface(line2);
        SDL_FreeSurface(want);
    }
}
