#include "internal/map_cache.h"

#include <algorithm>
#include <climits>

#include "internal/video_runs.h"

KOR_MapVariant::~KOR_MapVariant()
{
    KOR_FreeRuns(runs);
}

void KOR_MapComposite::release()
{
    for (KOR_MapChunk& c : chunks)
        if (c.pixels != NULL) SDL_FreeSurface(c.pixels);
    chunks.clear();
    at.clear();
    unused.clear();
    view.clear();
    view_valid = false;
    bytes = 0;
}

void KOR_MapComposite::clear()
{
    release();
    animated.clear();
    states.clear();
    first = last = -1;
    off = false;
    marked = false;
}

KOR_MapCache::~KOR_MapCache()
{
    for (KOR_MapVariant* v : variants) delete v;
    for (auto& it : grid_raws) SDL_FreeSurface(it.second);
    for (auto& it : tile_raws) SDL_FreeSurface(it.second);
}

void KOR_MapSpans::add(int from, int to)
{
    // In order of from; a span that meets or overlaps others takes them in.
    int at = 0;
    while (at < count && span[at].to < from) at++;
    int end = at;
    while (end < count && span[end].from <= to) {
        from = std::min(from, span[end].from);
        to = std::max(to, span[end].to);
        end++;
    }
    if (end > at) {
        span[at] = {from, to};
        std::copy(span + end, span + count, span + at + 1);
        count -= end - at - 1;
        return;
    }
    if (count == KOR_MAP_MAX_SPANS) {
        // Full: the new span joins its nearest neighbour, or two neighbours
        // nearer to each other than it is to either join and make room.
        long long best = LLONG_MAX;
        int join = -1;
        for (int i = 0; i + 1 < count; i++) {
            long long gap = (long long)span[i + 1].from - span[i].to;
            if (gap < best) { best = gap; join = i; }
        }
        long long left = at > 0 ? (long long)from - span[at - 1].to : LLONG_MAX;
        long long right = at < count ? (long long)span[at].from - to : LLONG_MAX;
        if (std::min(left, right) <= best) {
            int n = left <= right ? at - 1 : at;
            span[n] = {std::min(from, span[n].from), std::max(to, span[n].to)};
            return;
        }
        span[join].to = span[join + 1].to;
        std::copy(span + join + 2, span + count, span + join + 1);
        count--;
        if (at > join + 1) at--;
    }
    std::copy_backward(span + at, span + count, span + count + 1);
    span[at] = {from, to};
    count++;
}
