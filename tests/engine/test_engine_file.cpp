// The data-file gate (KOR_ReadDataFile) and the one wording of file
// failures (KOR_FileErrorText): a regular file is read whole, an empty one
// too; a file over the limit (sparse, so nothing is written), a directory,
// a FIFO (which must not stall the read) and a missing file are refused with
// their reason, nothing read; and every reason in every reader's wording,
// the limit printed from the one the reader gave.
#include <cerrno>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/engine_file.h"
#include "kor_test.h"

using kor_test::TempDir;

namespace {

std::string text_of(const KOR_FileError& e, int wording)
{
    char buf[160];
    return KOR_FileErrorText(e, wording, buf, sizeof buf);
}

TEST(File, ARegularFileIsReadWholeAndAnEmptyOneToo)
{
    TempDir d;
    const std::string bytes("a\0b\nlast line without newline", 30);
    d.write("data", bytes);
    d.write("empty", "");
    std::string out = "left over";
    KOR_FileError e;
    ASSERT_EQ(KOR_ReadDataFile(d.file("data").c_str(), 30, out, &e), 0);
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(e.failure, 0);
    EXPECT_EQ(e.size, 30u);
    EXPECT_EQ(e.limit, 30u);
    ASSERT_EQ(KOR_ReadDataFile(d.file("empty").c_str(), 30, out, &e), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(e.size, 0u);
}

TEST(File, WhatIsNoReadableDataFileIsRefusedWithItsReason)
{
    TempDir d;
    d.write("big", "");
    ASSERT_EQ(truncate(d.file("big").c_str(), 1001), 0);
    const std::string fifo = d.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        int failure;
        std::string text;  // as an info file's reader words it
    };
    const std::vector<Case> cases = {
        {d.file("big"), KOR_FILE_TOO_LARGE, "larger than 1000 bytes"},
        {d.path(), KOR_FILE_DIRECTORY, "Is a directory"},
        {fifo, KOR_FILE_NOT_REGULAR, "not a regular file"},
        {d.file("none"), KOR_FILE_UNOPENED, "No such file or directory"},
        {"", KOR_FILE_UNOPENED, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string out = "left over";
        KOR_FileError e;
        EXPECT_EQ(KOR_ReadDataFile(c.path.c_str(), 1000, out, &e), 1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(e.failure, c.failure);
        EXPECT_EQ(text_of(e, KOR_FILE_TEXT), c.text);
    }
    std::string out;
    KOR_FileError e;
    EXPECT_EQ(KOR_ReadDataFile(NULL, 1000, out, &e), 1);
    EXPECT_EQ(e.failure, KOR_FILE_UNOPENED);
}

TEST(File, EveryReasonInEveryReadersWording)
{
    struct Case {
        int failure;
        int error;
        const char* text;
        const char* media;
        const char* record;
        const char* map;
    };
    const std::vector<Case> cases = {
        {KOR_FILE_UNOPENED, ENOENT, "No such file or directory", "No such file or directory",
         "No such file or directory", "cannot be opened: No such file or directory"},
        {KOR_FILE_UNREADABLE, EIO, "Input/output error", "not a regular file", "Input/output error",
         "cannot be opened: Input/output error"},
        {KOR_FILE_DIRECTORY, 0, "Is a directory", "not a regular file", "a directory", "is a directory"},
        {KOR_FILE_NOT_REGULAR, 0, "not a regular file", "not a regular file", "not a regular file",
         "is not a regular file"},
        {KOR_FILE_TOO_LARGE, 0, "larger than 67108864 bytes", "larger than 67108864 bytes",
         "larger than 67108864 bytes", "is larger than 67108864 bytes"},
        {KOR_FILE_UNREAD, EIO, "Input/output error", "Input/output error", "Input/output error",
         "cannot be read: Input/output error"},
        {KOR_FILE_NO_MEMORY, ENOMEM, "out of memory", "out of memory", "out of memory", "out of memory"},
        {KOR_FILE_CHANGED, 0, "changed while it was read", "changed while it was read", "changed while it was read",
         "changed while it was read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        const KOR_FileError e = {c.failure, c.error, 64u << 20, 0};
        EXPECT_EQ(text_of(e, KOR_FILE_TEXT), c.text);
        EXPECT_EQ(text_of(e, KOR_FILE_MEDIA), c.media);
        EXPECT_EQ(text_of(e, KOR_FILE_RECORD), c.record);
        EXPECT_EQ(text_of(e, KOR_FILE_MAP), c.map);
    }
    // The text is cut to the buffer it is given, and ends there.
    const KOR_FileError e = {KOR_FILE_TOO_LARGE, 0, 1000, 0};
    char small[8];
    EXPECT_EQ(std::string(KOR_FileErrorText(e, KOR_FILE_TEXT, small, sizeof small)), "larger ");
}

}  // namespace
