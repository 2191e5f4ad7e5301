#ifndef KOR_SCREENS_H
#define KOR_SCREENS_H

// The demo's intro sequence: logo, credit and the spinning spiral.
void game_start();

#endif
