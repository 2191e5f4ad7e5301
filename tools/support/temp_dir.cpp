/*
 * Creates a uniquely named directory when a TempDir is constructed and deletes the whole tree when
 * it is destroyed. The other methods build paths under path_, which is set once.
 */
#include "support/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace kor_support {

TempDir::TempDir(const char* prefix)
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == NULL) {
        perror(("cannot make a temporary directory " + pattern).c_str());
        abort();
    }
    path_ = buf.data();
}

TempDir::~TempDir()
{
    // With an error code, remove_all reports a failed deletion there instead of throwing out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& text) const
{
    std::string p = file(name);
    // A name such as "a/b.txt" needs its directory first, because ofstream creates only the file.
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
    return p;
}

std::string TempDir::mkdir(const std::string& name) const
{
    std::string p = file(name);
    std::filesystem::create_directories(p);
    return p;
}

}  // namespace kor_support
