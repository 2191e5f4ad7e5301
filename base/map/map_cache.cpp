#include "internal/map_cache.h"

#include "internal/video_runs.h"

KOR_MapCache::~KOR_MapCache()
{
    for (KOR_MapVariant* v : variants) {
        KOR_FreeRuns(v->runs);
        delete v;
    }
}
