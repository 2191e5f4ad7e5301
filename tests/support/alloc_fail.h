#ifndef KOR_TEST_ALLOC_FAIL_H
#define KOR_TEST_ALLOC_FAIL_H

// A process-wide allocation seam: the program that links alloc_fail.cpp has
// its own malloc, calloc, realloc, free and operator new/delete, which hand
// every call to the C library's allocator (or the sanitizer's), so the
// libraries' own allocations pass through it too. On the thread that armed
// it, and only between arm() and disarm(), it counts the allocations and
// makes the Nth one fail (malloc returns null, operator new throws).
//
//   alloc_fail::arm(0);             // count only
//   load();
//   long n = alloc_fail::disarm();  // allocations the load made
//   alloc_fail::arm(5);             // the 5th allocation from here fails
//   load();
//   alloc_fail::disarm();

namespace alloc_fail {

// Starts counting on this thread; fail_at 0 fails none.
void arm(long fail_at);
// Stops; returns the allocations counted since arm().
long disarm();
// Whether the allocation to fail was reached since arm().
bool failed();

}  // namespace alloc_fail

#endif
