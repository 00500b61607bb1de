#pragma once
// GF_ASSERT(condition, what): a check on the caller at the engine's boundaries, on in debug
// builds only (NDEBUG unset: CMAKE_BUILD_TYPE Debug). A false condition is a bug in the
// calling code (a stale object id, a build that was never begun, a cycle of parents): it
// prints "assertion failed: WHAT (FILE:LINE)" on standard error and aborts, where a release
// build goes on with the quiet fallback written next to it. Release builds do not evaluate
// the condition, so it must have no side effects.
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void gfAssertFailed(const char* what, const char* file, int line) {
    std::fprintf(stderr, "assertion failed: %s (%s:%d)\n", what, file, line);
    std::fflush(stderr);
    std::abort();
}

#ifdef NDEBUG
#define GF_ASSERT(condition, what) ((void)sizeof(bool(condition)))
#else
#define GF_ASSERT(condition, what) ((condition) ? (void)0 : gfAssertFailed(what, __FILE__, __LINE__))
#endif
