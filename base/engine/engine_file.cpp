#include "internal/engine_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

const char* KOR_FileFailureText(int failure, int kind, unsigned long long max, char* buf, size_t size)
{
    const char* text = "not a regular file";
    if (failure == KOR_FILE_UNOPENED || (failure == KOR_FILE_UNREADABLE && kind == KOR_FILE_TEXT)) {
        text = strerror(errno);
    } else if (failure == KOR_FILE_DIRECTORY && kind == KOR_FILE_TEXT) {
        text = strerror(EISDIR);
    } else if (failure == KOR_FILE_TOO_LARGE) {
        snprintf(buf, size, "larger than %llu bytes", max);
        return buf;
    }
    snprintf(buf, size, "%s", text);
    return buf;
}
