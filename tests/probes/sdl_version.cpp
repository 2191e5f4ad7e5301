// Prints which SDL 1.2 implementation the dynamic linker loaded:
// "classic 1.2.15" or "sdl12-compat 1.2.68" (compat reports 1.2.50 and up).
#include <cstdio>

#include <SDL.h>

int main()
{
    const SDL_version* v = SDL_Linked_Version();
    bool compat = v->major == 1 && v->minor == 2 && v->patch >= 50;
    printf("%s %d.%d.%d\n", compat ? "sdl12-compat" : "classic", v->major, v->minor, v->patch);
    return 0;
}
