#ifndef KOR_ENGINE_FILE_H
#define KOR_ENGINE_FILE_H

// How the toolkit opens the files it reads (info files, images, fonts,
// sounds and music): without blocking, so that a pipe or a device in a
// file's place never stalls a load, and only when it is a regular file of a
// size the reader allows. Each reader words its own log line from the
// failure. Internal: not installed, games do not include it.
//
//   unsigned long long size = 0;
//   int failure = 0;
//   int fd = KOR_OpenRegularFile(path, 64u << 20, &size, &failure);
//   if (fd < 0) ... failure says why ...

#include <cstddef>

// Why KOR_OpenRegularFile refused a file.
#define KOR_FILE_UNOPENED 1     // it does not open (errno says why)
#define KOR_FILE_UNREADABLE 2   // fstat failed on it (errno says why)
#define KOR_FILE_DIRECTORY 3    // a directory
#define KOR_FILE_NOT_REGULAR 4  // a pipe, a device, a socket
#define KOR_FILE_TOO_LARGE 5    // more bytes than the reader allows

// Opens path for reading, without blocking, and keeps it open only when it
// is a regular file of at most max bytes. Returns the descriptor (still
// non-blocking, which changes nothing for a regular file; the caller closes
// it) and stores the file's size in *size; or returns -1 and stores one of
// the KOR_FILE_* reasons in *failure, errno as open or fstat left it.
int KOR_OpenRegularFile(const char* path, unsigned long long max, unsigned long long* size, int* failure);

// Reads up to n bytes from fd into buf, retrying after signals, until n are
// read or the file ends. Returns the number read, or -1 (errno set) when a
// read fails.
long long KOR_ReadFile(int fd, void* buf, size_t n);

#endif
