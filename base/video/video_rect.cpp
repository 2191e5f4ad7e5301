#include "video_rect.h"

#include <climits>

// A sum or difference made in 64 bits, held at the int limits.
static int held(long long v)
{
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : (int)v;
}

static long long lesser(long long a, long long b)
{
    return a < b ? a : b;
}

static long long greater(long long a, long long b)
{
    return a > b ? a : b;
}

KOR_Rect::KOR_Rect(int x_, int y_, int w_, int h_) : x(x_), y(y_), w(w_), h(h_)
{
}

KOR_Rect::KOR_Rect(const SDL_Rect& r) : x(r.x), y(r.y), w(r.w), h(r.h)
{
}

KOR_Rect::KOR_Rect(const SDL_Surface* surface)
{
    if (surface != NULL) {
        w = surface->w;
        h = surface->h;
    }
}

KOR_Rect::operator SDL_Rect() const
{
    // One axis: from the first column SDL can hold to the last, at most 65535 long.
    auto axis = [](long long from, long long size, Sint16& pos, Uint16& len) {
        long long lo = greater(from, -32768), hi = from + size;
        if (lo > 32767) lo = hi = 32767;  // wholly right of (or below) what SDL holds
        long long n = size <= 0 ? 0 : lesser(greater(hi - lo, 0), 65535);
        pos = (Sint16)lo;
        len = (Uint16)n;
    };
    SDL_Rect r;
    axis(x, empty() ? 0 : w, r.x, r.w);
    axis(y, empty() ? 0 : h, r.y, r.h);
    return r;
}

bool KOR_Rect::empty() const
{
    return w <= 0 || h <= 0;
}

int KOR_Rect::right() const
{
    return held((long long)x + w);
}

int KOR_Rect::bottom() const
{
    return held((long long)y + h);
}

int KOR_Rect::centerX() const
{
    return held((long long)x + w / 2);
}

int KOR_Rect::centerY() const
{
    return held((long long)y + h / 2);
}

KOR_Rect KOR_Rect::move(int dx, int dy) const
{
    return KOR_Rect(held((long long)x + dx), held((long long)y + dy), w, h);
}

KOR_Rect KOR_Rect::at(int left, int top) const
{
    return KOR_Rect(left, top, w, h);
}

KOR_Rect KOR_Rect::centeredAt(int cx, int cy) const
{
    return KOR_Rect(held((long long)cx - w / 2), held((long long)cy - h / 2), w, h);
}

KOR_Rect KOR_Rect::inflate(int dx, int dy) const
{
    return KOR_Rect(held((long long)x - dx), held((long long)y - dy), held((long long)w + 2LL * dx),
                    held((long long)h + 2LL * dy));
}

KOR_Rect KOR_Rect::inflate(int n) const
{
    return inflate(n, n);
}

KOR_Rect KOR_Rect::deflate(int dx, int dy) const
{
    return inflate(held(-(long long)dx), held(-(long long)dy));
}

KOR_Rect KOR_Rect::deflate(int n) const
{
    return deflate(n, n);
}

// One axis of clamp: the start of a span of size n moved into [lo, lo + m).
static int clamp_axis(long long at, long long n, long long lo, long long m)
{
    if (n >= m) return held(lo + m / 2 - n / 2);
    if (at < lo) return held(lo);
    if (at + n > lo + m) return held(lo + m - n);
    return held(at);
}

KOR_Rect KOR_Rect::clamp(const KOR_Rect& area) const
{
    return KOR_Rect(clamp_axis(x, w, area.x, area.w), clamp_axis(y, h, area.y, area.h), w, h);
}

KOR_Rect KOR_Rect::intersect(const KOR_Rect& o) const
{
    if (!overlaps(o)) return KOR_Rect(x, y, 0, 0);
    long long x0 = greater(x, o.x), y0 = greater(y, o.y);
    long long x1 = lesser((long long)x + w, (long long)o.x + o.w), y1 = lesser((long long)y + h, (long long)o.y + o.h);
    return KOR_Rect((int)x0, (int)y0, held(x1 - x0), held(y1 - y0));
}

KOR_Rect KOR_Rect::unite(const KOR_Rect& o) const
{
    if (o.empty()) return *this;
    if (empty()) return o;
    long long x0 = lesser(x, o.x), y0 = lesser(y, o.y);
    long long x1 = greater((long long)x + w, (long long)o.x + o.w), y1 = greater((long long)y + h, (long long)o.y + o.h);
    return KOR_Rect((int)x0, (int)y0, held(x1 - x0), held(y1 - y0));
}

bool KOR_Rect::overlaps(const KOR_Rect& o) const
{
    if (empty() || o.empty()) return false;
    return x < (long long)o.x + o.w && o.x < (long long)x + w && y < (long long)o.y + o.h && o.y < (long long)y + h;
}

bool KOR_Rect::contains(int px, int py) const
{
    return !empty() && px >= x && px < (long long)x + w && py >= y && py < (long long)y + h;
}

bool KOR_Rect::contains(const KOR_Rect& o) const
{
    if (empty()) return false;
    const long long ow = o.w > 0 ? o.w : 0, oh = o.h > 0 ? o.h : 0;
    return o.x >= x && o.y >= y && o.x + ow <= (long long)x + w && o.y + oh <= (long long)y + h &&
           (ow > 0 || o.x < (long long)x + w) && (oh > 0 || o.y < (long long)y + h);
}

KOR_Rect KOR_Rect::normalized() const
{
    KOR_Rect r = *this;
    if (r.w < 0) {
        r.x = held((long long)x + w);
        r.w = held(-(long long)w);
    }
    if (r.h < 0) {
        r.y = held((long long)y + h);
        r.h = held(-(long long)h);
    }
    return r;
}

bool KOR_Rect::operator==(const KOR_Rect& o) const
{
    return x == o.x && y == o.y && w == o.w && h == o.h;
}

bool KOR_Rect::operator!=(const KOR_Rect& o) const
{
    return !(*this == o);
}
