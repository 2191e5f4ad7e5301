#include "engine_profile.h"

#include <cstring>

#include <SDL.h>

#include "machine_gp2x.h"

namespace {

// The d-pad, on the arrow keys on every handheld of a profile.
#define KOR_PROFILE_DPAD                        \
    {SDLK_UP, GP2X_BUTTON_UP, "UP"},            \
    {SDLK_DOWN, GP2X_BUTTON_DOWN, "DOWN"},      \
    {SDLK_LEFT, GP2X_BUTTON_LEFT, "LEFT"},      \
    {SDLK_RIGHT, GP2X_BUTTON_RIGHT, "RIGHT"}

const KOR_ProfileKey kDinguxKeys[] = {
    KOR_PROFILE_DPAD,
    {SDLK_LCTRL, GP2X_BUTTON_A, "A"},
    {SDLK_LALT, GP2X_BUTTON_B, "B"},
    {SDLK_SPACE, GP2X_BUTTON_X, "X"},
    {SDLK_LSHIFT, GP2X_BUTTON_Y, "Y"},
    {SDLK_TAB, GP2X_BUTTON_L, "L"},
    {SDLK_BACKSPACE, GP2X_BUTTON_R, "R"},
    {SDLK_ESCAPE, GP2X_BUTTON_SELECT, "SELECT"},
    {SDLK_RETURN, GP2X_BUTTON_START, "START"},
};

const KOR_ProfileKey kMiyooKeys[] = {
    KOR_PROFILE_DPAD,
    {SDLK_SPACE, GP2X_BUTTON_A, "A"},
    {SDLK_LCTRL, GP2X_BUTTON_B, "B"},
    {SDLK_LSHIFT, GP2X_BUTTON_X, "X"},
    {SDLK_LALT, GP2X_BUTTON_Y, "Y"},
    {SDLK_e, GP2X_BUTTON_L, "L"},
    {SDLK_t, GP2X_BUTTON_R, "R"},
    {SDLK_TAB, KOR_INPUT_NONE, "L2"},
    {SDLK_BACKSPACE, KOR_INPUT_NONE, "R2"},
    {SDLK_RCTRL, GP2X_BUTTON_SELECT, "SELECT"},
    {SDLK_RETURN, GP2X_BUTTON_START, "START"},
    {SDLK_ESCAPE, KOR_INPUT_NONE, "MENU"},
};

const KOR_Profile kProfiles[] = {
    {KOR_PROFILE_DINGUX, "dingux", "Dingux, OpenDingux and RetroFW devices", 320, 240, 16, 1, kDinguxKeys,
     (int)(sizeof kDinguxKeys / sizeof kDinguxKeys[0])},
    {KOR_PROFILE_MIYOO, "miyoo", "Miyoo Mini class devices", 640, 480, 16, 0, kMiyooKeys,
     (int)(sizeof kMiyooKeys / sizeof kMiyooKeys[0])},
};

const int kCount = (int)(sizeof kProfiles / sizeof kProfiles[0]);

}  // namespace

int KOR_ProfileCount()
{
    return kCount;
}

const KOR_Profile* KOR_ProfileAt(int index)
{
    return index >= 0 && index < kCount ? &kProfiles[index] : NULL;
}

const KOR_Profile* KOR_ProfileGet(int id)
{
    for (const KOR_Profile& p : kProfiles)
        if (p.id == id) return &p;
    return NULL;
}

const KOR_Profile* KOR_ProfileFind(const char* name)
{
    if (name == NULL) return NULL;
    for (const KOR_Profile& p : kProfiles)
        if (strcmp(p.name, name) == 0) return &p;
    return NULL;
}
