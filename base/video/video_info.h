#ifndef KOR_VIDEO_INFO_H
#define KOR_VIDEO_INFO_H

// The info file of a sprite directory, read from text in memory: no SDL,
// no files, no output and no allocation. The frame-set loader
// (KOR_SpriteBase::init) reads a directory's info file into memory and
// takes its frames from here; tools that check sprite directories do the same.
//
//   KOR_InfoReader info;
//   info.start(text, length);               // reads the header line
//   printf("%i frames declared\n", info.count);
//   while (info.next()) {                   // one frame line at a time
//       const KOR_InfoFrame& f = info.frame;
//       printf("line %i: %.*s, %i ms\n", f.line, (int)f.name.size(), f.name.data(), f.pause);
//   }
//
// The format:
//   FILES: 3
//   # name  pause  red green blue   (red -1: no colour key)
//   spin0.png 100 255 0 255
//   spin1.png 100 255 0 255
//   spin2.png 100 255 0 255
//
// - The first line is the header "FILES: n": the word in capitals with its
//   colon at the very start, then any white space (or none) and the count.
//   The first line is always the header; one without a count declares 0.
// - Lines whose first character is '#', CR or LF, and empty lines, are
//   skipped; any other line is a frame line (an indented '#' is not a
//   comment). A NUL byte ends a line's text, as in a C string.
// - A frame line is: image name (no white space), pause in ms, red, green,
//   blue of the colour key, each number as scanf's "%d" reads it (numbers
//   beyond int's range are held at its limits). A missing or malformed field
//   and all fields after it keep the previous frame line's values (empty
//   name and 0 before the first frame line).
// - Reading stops after n frame lines or at the end of the text.

#include <cstddef>
#include <string_view>

// One frame line, with the fields a missing field inherited filled in.
struct KOR_InfoFrame {
    std::string_view name;  // the image name as written; points into the text
    int pause;              // milliseconds at speed 1.0
    int red;                // colour key; red below 0: no key
    int green;
    int blue;
    int line;               // line number in the text, from 1
};

// Reads an info file's text, which the caller keeps alive and unchanged
// while the reader is used. A new reader has read nothing (count 0).
struct KOR_InfoReader {
    int count;            // the header's count (any int; 0 without a count)
    int header;           // 1 when the first line declared a count
    int lines;            // lines read so far
    int frames;           // frame lines given by next() so far
    KOR_InfoFrame frame;  // the last frame line next() gave

    KOR_InfoReader();

    // Starts reading text (length bytes; it need not end in NUL) and reads
    // its header line.
    void start(const char* text, size_t length);

    // Reads on to the next frame line and puts it into frame. Returns false
    // at the end of the text or once count frame lines were given (at once
    // when count is 0 or below).
    bool next();

private:
    const char* text_;
    size_t length_;
    size_t pos_;
};

#endif
