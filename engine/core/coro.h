#pragma once
// One place that picks the coroutine header: the web toolchain's library only has the
// experimental one. Everything else includes this file, never <coroutine> directly.
#if defined(__EMSCRIPTEN__) || (defined(_LIBCPP_VERSION) && !__has_include(<coroutine>))
#include <experimental/coroutine>
namespace coro = std::experimental;
#else
#include <coroutine>
namespace coro = std;
#endif
