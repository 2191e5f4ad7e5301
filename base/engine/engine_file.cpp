#include "internal/engine_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Older C libraries (the handheld's) know no O_CLOEXEC.
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

int KOR_OpenRegularFile(const char* path, unsigned long long max, unsigned long long* size, int* failure)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *failure = KOR_FILE_UNOPENED;
        return -1;
    }
    struct stat st;
    int why = 0;
    if (fstat(fd, &st) != 0) why = KOR_FILE_UNREADABLE;
    else if (S_ISDIR(st.st_mode)) why = KOR_FILE_DIRECTORY;
    else if (!S_ISREG(st.st_mode)) why = KOR_FILE_NOT_REGULAR;
    else if ((unsigned long long)st.st_size > max) why = KOR_FILE_TOO_LARGE;
    if (why != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        *failure = why;
        return -1;
    }
    *size = (unsigned long long)st.st_size;
    return fd;
}

long long KOR_ReadFile(int fd, void* buf, size_t n)
{
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, (char*)buf + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += (size_t)r;
    }
    return (long long)got;
}

size_t KOR_ReadAt(int fd, unsigned long long pos, void* buf, size_t n)
{
    size_t got = 0;
    while (got < n) {
        ssize_t r = pread(fd, (char*)buf + got, n - got, (off_t)(pos + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += (size_t)r;
    }
    return got;
}

int KOR_ReadDataFile(const char* path, unsigned long long limit, std::string& out, KOR_FileError* why)
{
    *why = {0, 0, limit, 0};
    out.clear();
    unsigned long long size = 0;
    int failure = 0;
    int fd = KOR_OpenRegularFile(path != NULL ? path : "", limit, &size, &failure);
    if (fd < 0) {
        *why = {failure, errno, limit, 0};
        return 1;
    }
    why->size = size;
    try {
        out.resize((size_t)size);
    } catch (...) {
        close(fd);
        *why = {KOR_FILE_NO_MEMORY, ENOMEM, limit, size};
        return 1;
    }
    long long got = size > 0 ? KOR_ReadFile(fd, &out[0], (size_t)size) : 0;
    const int saved = errno;
    close(fd);
    if (got < 0) {
        out.clear();
        *why = {KOR_FILE_UNREAD, saved, limit, size};
        return 1;
    }
    out.resize((size_t)got);
    return 0;
}

const char* KOR_FileErrorText(const KOR_FileError& why, int wording, char* buf, size_t size)
{
    const bool map = wording == KOR_FILE_MAP;
    switch (why.failure) {
    case KOR_FILE_UNOPENED:
        snprintf(buf, size, "%s%s", map ? "cannot be opened: " : "", strerror(why.error));
        break;
    case KOR_FILE_UNREADABLE:
        if (wording == KOR_FILE_MEDIA) snprintf(buf, size, "not a regular file");
        else snprintf(buf, size, "%s%s", map ? "cannot be opened: " : "", strerror(why.error));
        break;
    case KOR_FILE_DIRECTORY:
        if (wording == KOR_FILE_TEXT) snprintf(buf, size, "%s", strerror(EISDIR));
        else if (wording == KOR_FILE_MEDIA) snprintf(buf, size, "not a regular file");
        else snprintf(buf, size, "%sa directory", map ? "is " : "");
        break;
    case KOR_FILE_NOT_REGULAR:
        snprintf(buf, size, "%snot a regular file", map ? "is " : "");
        break;
    case KOR_FILE_TOO_LARGE:
        snprintf(buf, size, "%slarger than %llu bytes", map ? "is " : "", why.limit);
        break;
    case KOR_FILE_UNREAD:
        snprintf(buf, size, "%s%s", map ? "cannot be read: " : "", strerror(why.error));
        break;
    case KOR_FILE_NO_MEMORY:
        snprintf(buf, size, "out of memory");
        break;
    case KOR_FILE_CHANGED:
        snprintf(buf, size, "changed while it was read");
        break;
    default:
        snprintf(buf, size, "read");
        break;
    }
    return buf;
}

const char* KOR_FileFailureText(int failure, int kind, unsigned long long max, char* buf, size_t size)
{
    const KOR_FileError why = {failure, errno, max, 0};
    return KOR_FileErrorText(why, kind, buf, size);
}

const char* KOR_WriteRefusal(const char* path, mode_t* mode)
{
    const mode_t mask = umask(0);
    umask(mask);
    *mode = 0666 & ~mask;
    struct stat st;
    if (lstat(path, &st) != 0) return NULL;  // nothing there (or open says why)
    if (S_ISREG(st.st_mode)) *mode = st.st_mode & 07777;
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return NULL;
    if (S_ISDIR(st.st_mode)) return strerror(EISDIR);
    if (S_ISFIFO(st.st_mode)) return "a FIFO is in its place";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device is in its place";
    if (S_ISSOCK(st.st_mode)) return "a socket is in its place";
    return "it is not a regular file";
}

FILE* KOR_OpenBeside(const char* path, std::string& temp, mode_t mode)
{
    const char* slash = strrchr(path, '/');
    temp.assign(path, slash != NULL ? (size_t)(slash - path + 1) : 0);
    temp += ".";
    temp += slash != NULL ? slash + 1 : path;
    temp += ".XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0) return NULL;
    FILE* f = NULL;
    if (fchmod(fd, mode) != 0 || (f = fdopen(fd, "wb")) == NULL) {
        int saved = errno;
        close(fd);
        unlink(temp.c_str());
        errno = saved;
    }
    return f;
}

int KOR_CommitBeside(FILE* f, const std::string& temp, const char* path)
{
    int err = 0;
    if (ferror(f) != 0) err = errno != 0 ? errno : EIO;
    if (err == 0 && (fflush(f) != 0 || fsync(fileno(f)) != 0)) err = errno;
    if (fclose(f) != 0 && err == 0) err = errno;
    if (err == 0 && rename(temp.c_str(), path) != 0) err = errno;
    if (err != 0) unlink(temp.c_str());
    return err;
}

void KOR_DiscardBeside(FILE* f, const std::string& temp)
{
    fclose(f);
    unlink(temp.c_str());
}
