// kor-sprite grid IMAGE W H [PAUSE_MS]: prints an info file that cuts IMAGE
// into W x H cells, left to right, top to bottom, leaving out the cells in
// which no pixel is visible.
#include <cstdio>
#include <string>
#include <vector>

#include "kor_sprite.h"
#include "video/video_basic.h"
#include "video/video_image.h"

namespace kor_sprite {

int grid(const std::string& image_path, int w, int h, int pause)
{
    size_t slash = image_path.rfind('/');
    const std::string name = slash == std::string::npos ? image_path : image_path.substr(slash + 1);
    if (name.empty()) {
        say("'%s' names no file", image_path.c_str());
        return kFailed;
    }
    if (name.find_first_of(" \t\n\v\f\r") != std::string::npos) {
        say("'%s' has white space in its name, which an info file cannot hold", name.c_str());
        return kFailed;
    }
    if (!open_display()) return kFailed;
    // Quietly: the toolkit's line for a refused image would go into the info
    // file written to standard output; the reason is said below.
    SDL_Surface* img = NULL;
    quietly([&] { img = KOR_SurfaceLoad(image_path.c_str()); });
    if (img == NULL) {
        say("cannot load image '%s': %s", image_path.c_str(), KOR_SurfaceLoadError());
        return kFailed;
    }
    const int cols = img->w / w, rows = img->h / h;
    if (cols == 0 || rows == 0) {
        say("'%s' is %ix%i: smaller than one %ix%i cell", image_path.c_str(), img->w, img->h, w, h);
        SDL_FreeSurface(img);
        return kFailed;
    }
    if ((long long)cols * rows > kMaxFrames) {
        say("'%s' holds %lld cells of %ix%i, more than a frame set may have (%i)", image_path.c_str(),
            (long long)cols * rows, w, h, kMaxFrames);
        SDL_FreeSurface(img);
        return kFailed;
    }
    if (img->w % w != 0 || img->h % h != 0) {
        say("note: '%s' is %ix%i: the last %i columns and %i rows of pixels make no whole cell and are left out",
            image_path.c_str(), img->w, img->h, img->w % w, img->h % h);
    }

    std::vector<std::string> lines;
    int skipped = 0;
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols; c++) {
            if (block_transparent(img, c * w, r * h, w, h)) {
                skipped++;
                continue;
            }
            std::string region = name + "@" + std::to_string(c * w) + "," + std::to_string(r * h) + "," +
                                 std::to_string(w) + "," + std::to_string(h);
            if (region.size() > kMaxName) {
                say("the frame name '%s' is longer than %zu characters: rename the image", region.c_str(), kMaxName);
                SDL_FreeSurface(img);
                return kFailed;
            }
            lines.push_back(region + " " + std::to_string(pause) + " -1 0 0");
        }
    }
    SDL_FreeSurface(img);

    printf("FILES: %zu\n", lines.size());
    printf("# %s cut into %ix%i cells by kor-sprite grid: %zu of %i, %i fully transparent left out;"
           " name x,y,w,h, pause ms, no colour key\n",
           name.c_str(), w, h, lines.size(), cols * rows, skipped);
    for (const std::string& l : lines) printf("%s\n", l.c_str());
    if (lines.empty()) say("note: every cell of '%s' is fully transparent", image_path.c_str());
    return kClean;
}

}  // namespace kor_sprite
