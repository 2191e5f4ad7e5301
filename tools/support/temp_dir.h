#ifndef KOR_SUPPORT_TEMP_DIR_H
#define KOR_SUPPORT_TEMP_DIR_H

// The one temporary-directory helper of the tests, benchmarks and fuzzers.

#include <string>

namespace kor_support {

// A fresh directory under $TMPDIR (or /tmp), named prefix-XXXXXX, removed
// with everything in it when the object goes. The process ends with a line
// on standard error when no directory can be made, since nothing that uses
// one can go on without it.
class TempDir {
public:
    explicit TempDir(const char* prefix = "kor-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes text to name (relative to the directory), making directories on the way.
    std::string write(const std::string& name, const std::string& text) const;
    std::string mkdir(const std::string& name) const;

private:
    std::string path_;
};

}  // namespace kor_support

#endif
