#ifndef KOR_ENGINE_PROFILE_H
#define KOR_ENGINE_PROFILE_H

// Handheld profiles: the Linux handhelds that run SDL 1.2 games today, each
// with its display and its buttons. A profile is chosen by the engine's
// setting machine_profile or, at run time, by the environment variable
// KOR_PROFILE (a name below, or "none"), which wins: a game for the PC runs
// as on the handheld, with the handheld's display and keys. It keeps the
// machine target's start-up and shut-down (a game for several handhelds uses
// KOR_MACHINE_GENERIC; on KOR_MACHINE_GP2X finalize still tries the GP2X
// menu). The GP2X target itself needs no profile and is unchanged.
//
// With a profile, KOR_Engine::initialize opens the profile's display with a
// logical display of the game's own size on it (engine_display.h):
//   dingux  Dingux, OpenDingux and RetroFW devices: 320x240 at 16 bits; the
//           display scales by itself, so it is opened at the game's size and
//           handed back as `screen` (presenting is SDL_Flip)
//   miyoo   Miyoo Mini class devices: 640x480 at 16 bits; a 320x240 game is
//           scaled 2x (any other size by the engine's scale mode). 16 bits,
//           not the panel's 32: handheld games draw at 16, the same format
//           needs no conversion and the 2x present moves half the bytes
// and KOR_Input::init maps the profile's keys (the handheld's buttons as its
// system reports them) to the GP2X_BUTTON_* codes, replacing the PC key map:
//
//   button   dingux        miyoo
//   A        Left Ctrl     Space
//   B        Left Alt      Left Ctrl
//   X        Space         Left Shift
//   Y        Left Shift    Left Alt
//   L        Tab           E
//   R        Backspace     T
//   SELECT   Escape        Right Ctrl
//   START    Return        Return
//   d-pad    arrows        arrows
// The Miyoo's L2 (Tab), R2 (Backspace) and MENU (Escape) have no GP2X code:
// they hold no button unless the game maps them (KOR_Input::map). Alt+Enter
// does not switch to fullscreen under a profile: there it is two buttons.
//
//   KOR_PROFILE=miyoo ./mygame          # the Miyoo's 640x480 and keys on the PC

#define KOR_PROFILE_NONE 0
#define KOR_PROFILE_DINGUX 1
#define KOR_PROFILE_MIYOO 2

// One key of a profile: the SDL key, the button it holds (a GP2X_BUTTON_*
// code, or KOR_INPUT_NONE: none; machine_gp2x.h) and the handheld's name for it.
struct KOR_ProfileKey {
    int key;
    int button;
    const char* name;
};

struct KOR_Profile {
    int id;                       // KOR_PROFILE_*
    const char* name;             // "dingux", "miyoo": KOR_PROFILE's value
    const char* machines;         // the devices it is for
    int display_w, display_h;     // the display
    int display_bpp;
    int scales_itself;            // 1: the display scales any size by itself
    const KOR_ProfileKey* keys;   // the key map
    int key_count;
};

// The profiles, in order (for listing them).
int KOR_ProfileCount();
const KOR_Profile* KOR_ProfileAt(int index);   // null outside 0..count-1
// By id (null for KOR_PROFILE_NONE and unknown ids) and by name (null when
// no profile has that name).
const KOR_Profile* KOR_ProfileGet(int id);
const KOR_Profile* KOR_ProfileFind(const char* name);

// KOR_ProfileMapKeys(profile, input), which gives a KOR_Input a profile's
// key map, is in engine_input.h: profiles are data that the engine and the
// input read, and call nothing themselves.

#endif
