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
//   blue of the colour key (not used for a frame whose image has alpha;
//   video_frames.h), each number as scanf's "%d" reads it (numbers
//   beyond int's range are held at its limits). A missing or malformed field
//   and all fields after it keep the previous frame line's values (empty
//   name and 0 before the first frame line).
// - Reading stops after n frame lines or at the end of the text.
// - An image name may carry a region of its file, "name@x,y,w,h": the
//   rectangle of w by h pixels whose top-left corner is (x, y), so that one
//   image (a sprite sheet) holds many frames (KOR_InfoSplit below). A name
//   whose text after its last '@' is no region ("ball@2x.png") names a file.
//
//   FILES: 3
//   ball.png@0,0,12,12   100 -1 0 0
//   ball.png@12,0,12,12  100
//   ball.png@24,0,12,12  100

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

// The image a frame line names: a whole file, or a region of one.
struct KOR_InfoImage {
    std::string_view file;  // the file: the whole name, or the text before the region's '@'
    int region;             // 1 when the name carries a region, 0 when it names a whole file
    int x, y, w, h;         // the region (0 without one); numbers past int's range held at its limit
    const char* error;      // why the region is malformed (a static text), or null
};

// Splits a frame line's image name into its file and region. The text after
// the name's last '@' is a region when it is not empty and made only of the
// characters 0-9 , + - ; it must then be exactly four numbers x,y,w,h in
// plain decimal digits with w and h 1 or more (whether it lies inside the
// image is for the caller, who has the image). Any other name, with or
// without '@', names a whole file. Returns 0 with image filled in, or -1
// for a malformed region: image.error says why, image.file is the text
// before the '@' and image.region is 1. Pure: no SDL, no files, no output.
//
//   KOR_InfoImage im;
//   if (KOR_InfoSplit("sheet.png@24,0,12,12", im) == 0 && im.region) { /* file "sheet.png", 24,0,12,12 */ }
int KOR_InfoSplit(std::string_view name, KOR_InfoImage& image);

#endif
