#ifndef KOR_INTERNAL_ENGINE_FILE_H
#define KOR_INTERNAL_ENGINE_FILE_H

// How the toolkit opens the files it reads (info files, images, fonts,
// sounds and music): without blocking, so that a pipe or a device in a
// file's place never stalls a load, and only when it is a regular file of a
// size the reader allows; the readers that stream a file (images, fonts,
// sounds, music) open it here, the data files are read whole through
// KOR_ReadDataFile (engine/engine_file.h), and every reader words its
// failure through KOR_FileErrorText. Internal: not installed, games do not
// include it.
//
//   unsigned long long size = 0;
//   int failure = 0;
//   int fd = KOR_OpenRegularFile(path, 64u << 20, &size, &failure);
//   if (fd < 0) {
//       char why[96];
//       printf("%s\n", KOR_FileFailureText(failure, KOR_FILE_TEXT, 64u << 20, why, sizeof why));
//   }

#include <cstddef>
#include <cstdio>
#include <string>

#include <sys/types.h>

#include "engine/engine_file.h"  // the KOR_FILE_* reasons and wordings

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

// The text of the reason KOR_OpenRegularFile gave (failure, for a reader
// that allows max bytes), as KOR_FileErrorText words it (kind: KOR_FILE_TEXT,
// KOR_FILE_MEDIA ...) with errno as it is: call before errno changes.
const char* KOR_FileFailureText(int failure, int kind, unsigned long long max, char* buf, size_t size);

// How the toolkit writes a file (screenshots, record files): into a new
// temporary file beside the path, renamed over the path once it is whole,
// so that a symbolic link at the path is replaced, never written through,
// and a failed write leaves whatever was there as it was.
//
//   mode_t mode;
//   if (const char* why = KOR_WriteRefusal(path, &mode)) ... refused: why ...
//   std::string temp;
//   FILE* f = KOR_OpenBeside(path, temp, mode);       // null: errno says why
//   ... write into f ...
//   if (failed) KOR_DiscardBeside(f, temp);
//   else if (int err = KOR_CommitBeside(f, temp, path)) ... strerror(err) ...

// Why path cannot be written in place of what is there (a directory, a
// FIFO, a device, a socket: refused at once, never opened), or null when
// it can: nothing there, a regular file or a symbolic link (lstat: the link
// itself is looked at). *mode gets the mode the new file is given: the
// regular file's own, else 0666 less the umask.
const char* KOR_WriteRefusal(const char* path, mode_t* mode);

// A new temporary file beside path ("DIR/.NAME.XXXXXX") of the given mode,
// opened for writing. Returns it with its name in temp, or null with errno
// set (nothing is left behind).
FILE* KOR_OpenBeside(const char* path, std::string& temp, mode_t mode);

// Flushes f to the disk, closes it and renames temp over path. Returns 0,
// or the errno value of the step that failed, the temporary file removed.
int KOR_CommitBeside(FILE* f, const std::string& temp, const char* path);

// Closes f and removes temp: a write that failed leaves nothing behind.
void KOR_DiscardBeside(FILE* f, const std::string& temp);

#endif
