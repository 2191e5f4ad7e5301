// Prints the size of an image and the number of different colours in it, so
// a script can tell a drawn screenshot from a blank one:
//   png_colours FILE.png   ->   "320x240 57"
// Built by the install stage against the installed toolkit (pkg-config kor).
// Exit status 1 when the file cannot be read.
#include <cstdio>
#include <set>

#include <SDL.h>
#include <SDL_image.h>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        fprintf(stderr, "usage: png_colours FILE.png\n");
        return 2;
    }
    SDL_Surface* loaded = IMG_Load(argv[1]);
    if (loaded == NULL) {
        fprintf(stderr, "png_colours: cannot read %s: %s\n", argv[1], SDL_GetError());
        return 1;
    }
    // One known layout for the count: 32-bit RGB.
    SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, loaded->w, loaded->h, 32, 0xff0000, 0xff00, 0xff, 0);
    if (image == NULL || SDL_BlitSurface(loaded, NULL, image, NULL) != 0 || SDL_LockSurface(image) != 0) {
        fprintf(stderr, "png_colours: cannot convert %s: %s\n", argv[1], SDL_GetError());
        return 1;
    }
    std::set<Uint32> colours;
    for (int y = 0; y < image->h; y++) {
        const Uint32* row = (const Uint32*)((const Uint8*)image->pixels + y * image->pitch);
        for (int x = 0; x < image->w; x++) colours.insert(row[x] & 0xffffff);
    }
    SDL_UnlockSurface(image);
    printf("%dx%d %zu\n", image->w, image->h, colours.size());
    SDL_FreeSurface(image);
    SDL_FreeSurface(loaded);
    return 0;
}
