#include "screens.h"

#include "base/kor.h"

extern SDL_Surface* screen;
extern KOR_Engine main_engine;
extern KOR_Colors gamecolor;

void game_start()
{
}
