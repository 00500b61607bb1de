# Third-party libraries for the browser build (emcmake). Bullet and SQLite are built from
# Debian's source packages by tools/web_deps.sh; GL comes from emscripten itself (WebGL2);
# header-only libraries are taken from the system through a folder that holds only them,
# since putting /usr/include on the path would bring in the host's C library.
set(gf_web_cache_default "${CMAKE_SOURCE_DIR}/third_party-src/web-cache")
if(DEFINED ENV{GF_WEB_CACHE})
  set(gf_web_cache_default "$ENV{GF_WEB_CACHE}")
endif()
set(GF_WEB_CACHE "${gf_web_cache_default}" CACHE PATH
    "Bullet and SQLite built for WebAssembly (tools/web_deps.sh)")
if(NOT EXISTS "${GF_WEB_CACHE}/lib/libBulletDynamics.a" OR NOT EXISTS "${GF_WEB_CACHE}/lib/libsqlite3.a")
  message(FATAL_ERROR "No WebAssembly Bullet/SQLite in ${GF_WEB_CACHE}: run tools/web_deps.sh first")
endif()

set(GF_WEB_HOST_INCLUDE "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${GF_WEB_HOST_INCLUDE}")
foreach(dir nlohmann glm)
  if(EXISTS "/usr/include/${dir}" AND NOT EXISTS "${GF_WEB_HOST_INCLUDE}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${GF_WEB_HOST_INCLUDE}/${dir}" SYMBOLIC)
  endif()
endforeach()
include_directories(SYSTEM "${GF_WEB_HOST_INCLUDE}")

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)

add_library(gf_web_bullet INTERFACE)
target_include_directories(gf_web_bullet SYSTEM INTERFACE "${GF_WEB_CACHE}/include/bullet")
target_link_libraries(gf_web_bullet INTERFACE
  "${GF_WEB_CACHE}/lib/libBulletSoftBody.a" "${GF_WEB_CACHE}/lib/libBulletDynamics.a"
  "${GF_WEB_CACHE}/lib/libBulletCollision.a" "${GF_WEB_CACHE}/lib/libLinearMath.a")

add_library(gf_web_sqlite INTERFACE)
target_include_directories(gf_web_sqlite SYSTEM INTERFACE "${GF_WEB_CACHE}/include")
target_link_libraries(gf_web_sqlite INTERFACE "${GF_WEB_CACHE}/lib/libsqlite3.a")

# WebGL2 through emscripten's GLES3 headers; the context is made with html5.h.
add_library(gf_web_gl INTERFACE)
target_link_options(gf_web_gl INTERFACE "-sUSE_WEBGL2=1" "-sFULL_ES3=1")

set(GF_BULLET gf_web_bullet)
set(GF_SDL "")
set(GF_SQLITE gf_web_sqlite)
set(GF_GL gf_web_gl)
set(GF_STB_INCLUDE /usr/include/stb)

# The browser's C++ library has coroutines only as <experimental/coroutine> (see
# engine/core/coro.h); its deprecation notice would drown every other warning.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Bad data is reported by throwing and catching inside the engine (animation files, term
# tables, a routine that fails): without the browser's own exception handling a throw would
# stop the page instead. Zero-cost when nothing is thrown; phones' browsers have it since 2021.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
