#ifndef KOR_SCREENS_H
#define KOR_SCREENS_H

// The demo's intro sequence on the global display `screen`: the logo for
// 1.5 s, the credit for 1.5 s, then the spinning spiral until its last frame
// has been shown on four passes. The credit font's size and place and the
// spiral's place follow main_engine's machine_target: the spiral stands at
// (400, 200) on the generic target and is centred on the display on any
// other (the handheld's 320x240 display). Reads its files relative to the
// working directory: fonts/FreeSans.ttf, 2d/images/corvantis_games_logo.png
// and the sprite directory 2d/sprites/espiral. A spiral that does not load
// is skipped; without a display nothing is drawn and only the first two
// screens' delays are waited out. What it loads is not released.
void game_start();

#endif
