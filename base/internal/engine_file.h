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
//   if (fd < 0) {
//       char why[96];
//       printf("%s\n", KOR_FileFailureText(failure, KOR_FILE_TEXT, 64u << 20, why, sizeof why));
//   }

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

// Reads up to n bytes at pos of fd into buf without moving the file's
// position (pread), retrying after signals, until n are read, the file ends
// or a read fails. Returns the number read: fewer than n at the end of the
// file or on an error (errno then says which).
size_t KOR_ReadAt(int fd, unsigned long long pos, void* buf, size_t n);

// How the readers word a failure (kind):
#define KOR_FILE_TEXT 0   // info files: a directory "Is a directory", an unreadable file errno's text
#define KOR_FILE_MEDIA 1  // images, sounds, fonts: both "not a regular file"

// The text of the reason KOR_OpenRegularFile gave (failure, for a reader
// that allows max bytes), written into buf of size bytes and returned:
//   KOR_FILE_UNOPENED     strerror(errno): call before errno changes
//   KOR_FILE_UNREADABLE   strerror(errno), or "not a regular file" (media)
//   KOR_FILE_DIRECTORY    strerror(EISDIR), or "not a regular file" (media)
//   KOR_FILE_NOT_REGULAR  "not a regular file"
//   KOR_FILE_TOO_LARGE    "larger than <max> bytes"
const char* KOR_FileFailureText(int failure, int kind, unsigned long long max, char* buf, size_t size);

#endif
