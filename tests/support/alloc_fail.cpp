#include "alloc_fail.h"

#include <cstddef>
#include <new>

// The allocator underneath: the sanitizer's when the program is built with
// AddressSanitizer (its interceptors keep their own names), else the C library's.
#if defined(__SANITIZE_ADDRESS__)
#define KOR_REAL(name) __interceptor_##name
#else
#define KOR_REAL(name) __libc_##name
#endif

extern "C" {
void* KOR_REAL(malloc)(size_t size);
void* KOR_REAL(calloc)(size_t count, size_t size);
void* KOR_REAL(realloc)(void* p, size_t size);
void KOR_REAL(free)(void* p);
}

// The sanitizer calls malloc before its own shadow memory is set up, so the
// allocator's code must not be instrumented.
#define KOR_UNCHECKED __attribute__((no_sanitize("address", "undefined")))

namespace {
thread_local bool t_armed = false;
thread_local long t_count = 0;
thread_local long t_fail_at = 0;
thread_local bool t_failed = false;

// Counts one allocation; true when it is the one to fail.
KOR_UNCHECKED inline bool fail_this()
{
    if (!t_armed) return false;
    if (++t_count != t_fail_at) return false;
    t_failed = true;
    return true;
}
}  // namespace

namespace alloc_fail {

void arm(long fail_at)
{
    t_count = 0;
    t_fail_at = fail_at;
    t_failed = false;
    t_armed = true;
}

long disarm()
{
    t_armed = false;
    return t_count;
}

bool failed()
{
    return t_failed;
}

}  // namespace alloc_fail

extern "C" {
KOR_UNCHECKED void* malloc(size_t size)
{
    return fail_this() ? NULL : KOR_REAL(malloc)(size);
}
KOR_UNCHECKED void* calloc(size_t count, size_t size)
{
    return fail_this() ? NULL : KOR_REAL(calloc)(count, size);
}
KOR_UNCHECKED void* realloc(void* p, size_t size)
{
    return fail_this() ? NULL : KOR_REAL(realloc)(p, size);
}
KOR_UNCHECKED void free(void* p)
{
    KOR_REAL(free)(p);
}
}

// operator new through the malloc above, so that it fails as malloc does
// (the sanitizer's own operator new would not come here).
void* operator new(size_t size)
{
    void* p = malloc(size ? size : 1);
    if (p == NULL) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return malloc(size ? size : 1);
}
void operator delete(void* p) noexcept
{
    free(p);
}
void operator delete[](void* p) noexcept
{
    free(p);
}
void operator delete(void* p, size_t) noexcept
{
    free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    free(p);
}
