#include "internal/engine_display.h"

#include <cstdlib>
#include <cstring>

#include "engine_base.h"
#include "engine_log.h"
#include "engine_profile.h"
#include "video/video_display.h"

bool KOR_EngineDisplayWanted(KOR_Engine& e)
{
    if (e.machine_target != KOR_MACHINE_GENERIC && e.machine_target != KOR_MACHINE_GP2X) return false;
    const char* chosen = getenv("KOR_PROFILE");
    if (chosen != NULL && chosen[0] != '\0') {
        const KOR_Profile* p = KOR_ProfileFind(chosen);
        if (p != NULL) {
            e.machine_profile = p->id;
        } else if (strcmp(chosen, "none") == 0) {
            e.machine_profile = KOR_PROFILE_NONE;
        } else {
            KOR_LogError("*KOR_Engine.initialize: ERROR KOR_PROFILE '%s' is not a profile (dingux, miyoo or none); "
                         "it is not used\n", chosen);
        }
    }
    if (e.machine_profile != KOR_PROFILE_NONE && KOR_ProfileGet(e.machine_profile) == NULL) {
        KOR_LogError("*KOR_Engine.initialize: ERROR machine_profile %i is not a profile; none is used\n",
                     e.machine_profile);
        e.machine_profile = KOR_PROFILE_NONE;
    }
    return e.machine_profile != KOR_PROFILE_NONE || e.video_scale != 0 || e.video_scale_mode != 0 ||
           e.video_pixel_aspect != 0 || e.video_display_w != 0 || e.video_display_h != 0 ||
           e.video_resizable != 0 || e.video_fullscreen != 0;
}

SDL_Surface* KOR_EngineDisplayOpen(KOR_Engine& e)
{
    const bool gp2x = e.machine_target == KOR_MACHINE_GP2X;
    KOR_Log(gp2x ? "*KOR_Engine.initialize: Creating main GP2X SDL surface\n"
                 : "*KOR_Engine.initialize: Creating main SDL surface\n");
    KOR_DisplaySettings s;
    memset(&s, 0, sizeof s);
    // The game's own size: the GP2X's display is 320 by 240 whatever the settings say.
    s.logical_w = gp2x ? 320 : e.video_res_w;
    s.logical_h = gp2x ? 240 : e.video_res_h;
    s.bpp = e.video_bpp;
    s.display_w = e.video_display_w;
    s.display_h = e.video_display_h;
    s.scale_mode = e.video_scale_mode;
    s.scale = e.video_scale;
    s.pixel_aspect = e.video_pixel_aspect;
    s.border = e.video_border;
    s.resizable = e.video_resizable;
    s.fullscreen = e.video_fullscreen;
    s.flags = gp2x ? SDL_HWSURFACE : SDL_DOUBLEBUF;
    const KOR_Profile* p = KOR_ProfileGet(e.machine_profile);
    if (p != NULL) {
        KOR_Log("*KOR_Engine.initialize: Profile %s (%s): %ix%ix%i%s\n", p->name, p->machines, p->display_w,
                p->display_h, p->display_bpp, p->scales_itself ? ", scaled by the display" : "");
        // The handheld's screen: its depth and size, no window to resize.
        s.bpp = p->display_bpp;
        s.scales_itself = p->scales_itself;
        s.display_w = p->display_w;
        s.display_h = p->display_h;
        s.resizable = 0;
        s.fullscreen = 0;
        s.no_fullscreen_key = 1;
    }
    SDL_Surface* surf = KOR_DisplayOpen(s);
    if (surf == NULL) {
        KOR_LogError(gp2x ? "*KOR_Engine.initialize: ERROR while creating main GP2X SDL Surface. \n"
                          : "*KOR_Engine.initialize: ERROR while creating main SDL Surface. \n");
    }
    return surf;
}
