#ifndef KOR_TEST_PRELOAD_H
#define KOR_TEST_PRELOAD_H

// Running a program with the capture library preloaded.

#include <cstdlib>
#include <string>

// ASAN_OPTIONS for a sanitized program run with the capture library
// preloaded (the build defines KOR_E2E_SANITIZED), or "" for a plain build:
// the preloaded library comes before the sanitizer runtime, and the
// programs keep what they loaded until the process ends, by design.
namespace kor_test {

inline std::string preload_asan_options()
{
    std::string o;
#ifdef KOR_E2E_SANITIZED
    const char* given = getenv("ASAN_OPTIONS");
    o = given != NULL ? given : "";
    o += std::string(o.empty() ? "" : ":") + "verify_asan_link_order=0:detect_leaks=0";
#endif
    return o;
}

}  // namespace kor_test

#endif
