#include "video_alpha.h"

#include "engine/engine_log.h"

// Read by the alpha draws (video_blit.cpp) on every draw, so that a change
// holds for frames loaded before it too.
static int kor_alpha_threshold = KOR_ALPHA_THRESHOLD_DEFAULT;

int KOR_SetAlphaThreshold(int alpha)
{
    if (alpha < 0 || alpha > 255) {
        KOR_LogError("*KOR_SetAlphaThreshold: ERROR threshold %i outside 0 to 255\n", alpha);
        return 1;
    }
    kor_alpha_threshold = alpha;
    return 0;
}

int KOR_GetAlphaThreshold()
{
    return kor_alpha_threshold;
}
