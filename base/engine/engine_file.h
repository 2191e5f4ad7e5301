#ifndef KOR_ENGINE_FILE_H
#define KOR_ENGINE_FILE_H

// The one way the toolkit reads a data file whole (maps, tilesets, record
// files, info files; the sprite tool's too): the file is opened without
// blocking, so that a pipe or a device in its place never stalls the read,
// read only when it is a regular file of at most the reader's limit, and a
// failure comes back with its reason, which KOR_FileErrorText words for the
// reader's log line. Images, fonts, sounds and music are opened the same
// way and streamed.
//
//   std::string text;
//   KOR_FileError why;
//   if (KOR_ReadDataFile("levels/one.txt", 1u << 20, text, &why) != 0) {
//       char reason[128];
//       printf("cannot read it: %s\n", KOR_FileErrorText(why, KOR_FILE_TEXT, reason, sizeof reason));
//   }

#include <cstddef>
#include <string>

// Why a file was not read (KOR_FileError::failure).
#define KOR_FILE_UNOPENED 1     // it does not open (error says why)
#define KOR_FILE_UNREADABLE 2   // its kind and size cannot be asked for (error says why)
#define KOR_FILE_DIRECTORY 3    // a directory
#define KOR_FILE_NOT_REGULAR 4  // a pipe, a device, a socket
#define KOR_FILE_TOO_LARGE 5    // more bytes than the reader allows (limit)
#define KOR_FILE_UNREAD 6       // a read failed (error says why)
#define KOR_FILE_NO_MEMORY 7    // no memory to hold it
#define KOR_FILE_CHANGED 8      // shorter than when it was opened, for a reader that wants it whole

// What a read found: the failure (0 when it read the file), errno as the
// failing call left it, the reader's limit and the file's size when it was
// opened.
struct KOR_FileError {
    int failure;
    int error;
    unsigned long long limit;
    unsigned long long size;
};

// Reads the whole data file at path into out, when it is a regular file of
// at most limit bytes. Returns 0 with out holding what the file holds (less
// than why->size when the file grew shorter while it was read: a reader
// that wants it whole compares), or 1 with why->failure set and out empty.
// why may not be null. Allocates only out; throws nothing.
int KOR_ReadDataFile(const char* path, unsigned long long limit, std::string& out, KOR_FileError* why);

// How a reader words a failure (KOR_FileErrorText):
#define KOR_FILE_TEXT 0    // info files: a directory "Is a directory", others errno's text or the reason
#define KOR_FILE_MEDIA 1   // images, sounds, fonts: a directory or an unreadable file "not a regular file"
#define KOR_FILE_MAP 2     // maps and tilesets, after the file's name: "is a directory", "cannot be opened: ..."
#define KOR_FILE_RECORD 3  // record files: a directory "a directory", others errno's text or the reason

// The reason why gives, as wording words it, written into buf of size bytes
// and returned:
//   failure               TEXT                 MEDIA                RECORD               MAP
//   KOR_FILE_UNOPENED     errno's text         errno's text         errno's text         "cannot be opened: " errno's text
//   KOR_FILE_UNREADABLE   errno's text         "not a regular file" errno's text         "cannot be opened: " errno's text
//   KOR_FILE_DIRECTORY    "Is a directory"     "not a regular file" "a directory"        "is a directory"
//   KOR_FILE_NOT_REGULAR  "not a regular file" (all)                                     "is not a regular file"
//   KOR_FILE_TOO_LARGE    "larger than <limit> bytes" (all)                              "is larger than <limit> bytes"
//   KOR_FILE_UNREAD       errno's text (all)                                             "cannot be read: " errno's text
//   KOR_FILE_NO_MEMORY    "out of memory" (all)
//   KOR_FILE_CHANGED      "changed while it was read" (all)
const char* KOR_FileErrorText(const KOR_FileError& why, int wording, char* buf, size_t size);

#endif
