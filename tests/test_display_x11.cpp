// The logical display in a real X window: a virtual X server (Xvfb through
// xvfb-run) runs the display probe, which resizes the window and toggles
// fullscreen by Alt+Enter and back, checking the picture after each step,
// at 16 and 32 bits. Skipped, with the reason, when no X server can be
// started here.
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "kor_test.h"

using kor_test::HasSubstr;

namespace {

const std::string kProbe = std::string(KOR_TEST_BINARY_DIR) + "/probes/kor_display_probe";
const char* const kXvfbRun = "/usr/bin/xvfb-run";
const char* const kServer = "-screen 0 1024x768x24 -nolisten tcp";

// The display number xvfb-run starts looking for a free one from: its own
// per process, since two xvfb-run -a started at once (the suite's two SDL
// variants side by side) may both take the first free number.
std::string first_display()
{
    return std::to_string(100 + getpid() % 20000);
}

TEST(DisplayX11, ResizeAndFullscreenKeepThePicture)
{
    if (access(kXvfbRun, X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed (tools/setup-deps installs xvfb)";
    kor_test::RunResult server = kor_test::run_program({kXvfbRun, "-a", "-n", first_display(), "-s", kServer, "/bin/true"}, {}, "", true);
    if (server.status != 0) GTEST_SKIP() << "no X server can be started here: " << server.err;
    for (const char* bpp : {"16", "32"}) {
        // The X libraries and their drivers keep allocations to the end of
        // the process; leaks of the toolkit are checked under the dummy driver.
        const char* asan = getenv("ASAN_OPTIONS");
        std::string no_leaks = std::string(asan != NULL ? asan : "") + (asan != NULL && *asan ? ":" : "") +
                               "detect_leaks=0";
        // A server that another test's xvfb-run took over as it started
        // leaves the probe without a display: that run says nothing of the
        // toolkit and is tried again.
        kor_test::RunResult r;
        for (int attempt = 0; attempt < 3; attempt++) {
            r = kor_test::run_program({kXvfbRun, "-a", "-n", first_display(), "-s", kServer, kProbe, bpp},
                                      {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", no_leaks}});
            if (r.out.find("Couldn't open X11 display") == std::string::npos) break;
        }
        EXPECT_EQ(r.status, 0) << bpp << " bits:\n" << r.out;
        std::vector<std::string> ok;
        for (const std::string& line : kor_test::lines(r.out))
            if (line.rfind("probe: ok ", 0) == 0) ok.push_back(line.substr(10, line.find(':', 10) - 10));
        EXPECT_EQ(ok, (std::vector<std::string>{"opened", "resized", "fullscreen", "presented fullscreen",
                                                "windowed again"}))
            << bpp << " bits:\n" << r.out;
        EXPECT_THAT(r.out, HasSubstr("probe: ok resized: 170x120, picture 148x92 at 11,14")) << r.out;
        EXPECT_THAT(r.out, HasSubstr("probe: ok windowed again: 170x120, picture 148x92 at 11,14"))
            << r.out;
    }
}

}  // namespace
