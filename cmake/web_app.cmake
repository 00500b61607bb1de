# The giantfall target as a web page: giantfall.html/.js/.wasm/.data plus the installable
# app's files (manifest, icons, service worker), all in the build folder's web/ directory.
set(GF_WEB_DIR "${CMAKE_SOURCE_DIR}/web")
set(GF_WEB_OUT "${CMAKE_BINARY_DIR}/web")
file(MAKE_DIRECTORY "${GF_WEB_OUT}")

# The desktop window is not part of this build; the page's own start-up replaces it.
get_target_property(gf_app_srcs giantfall SOURCES)
list(FILTER gf_app_srcs EXCLUDE REGEX "/app/windowed\\.cpp$")
set_property(TARGET giantfall PROPERTY SOURCES ${gf_app_srcs} "${GF_WEB_DIR}/app_web.cpp")

# The audio device is the page's WebAudio output (engine/platform/web/web_audio.cpp), not
# SDL's.
if(TARGET gf_audio)
  get_target_property(gf_audio_srcs gf_audio SOURCES)
  list(FILTER gf_audio_srcs EXCLUDE REGEX "/audio/device\\.cpp$")
  set_property(TARGET gf_audio PROPERTY SOURCES ${gf_audio_srcs})
endif()

# The browser backend reads and writes the store directly (its persistence and the page's
# view of it).
if(TARGET gf_platform)
  target_link_libraries(gf_platform PUBLIC gf_web_sqlite)
  if(TARGET gf_prefs)
    target_link_libraries(gf_platform PUBLIC gf_prefs)
  endif()
  if(TARGET gf_haptics)
    target_link_libraries(gf_platform PUBLIC gf_haptics)
  endif()
endif()

set_target_properties(giantfall PROPERTIES
  SUFFIX ".html"
  RUNTIME_OUTPUT_DIRECTORY "${GF_WEB_OUT}")
target_link_options(giantfall PRIVATE
  "-sUSE_WEBGL2=1" "-sFULL_ES3=1" "-sMIN_WEBGL_VERSION=2" "-sMAX_WEBGL_VERSION=2"
  "-sALLOW_MEMORY_GROWTH=1" "-sINITIAL_MEMORY=64MB" "-sTOTAL_STACK=1MB"
  "-sENVIRONMENT=web" "-sFORCE_FILESYSTEM=1" "-lidbfs.js"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','cwrap','FS','addRunDependency','removeRunDependency']"
  "-sMINIFY_HTML=0" "-sHTML5_SUPPORT_DEFERRING_USER_SENSITIVE_REQUESTS=0"
  "--shell-file" "${GF_WEB_DIR}/shell.html"
  "--pre-js" "${GF_WEB_DIR}/pre.js"
  # (SHELL: keeps each pair whole; CMake folds repeated options into one)
  "SHELL:--preload-file ${CMAKE_BINARY_DIR}/web-content@/content"
  "SHELL:--preload-file ${CMAKE_BINARY_DIR}/web-made@/made")
set_property(TARGET giantfall APPEND PROPERTY LINK_DEPENDS
  "${GF_WEB_DIR}/shell.html" "${GF_WEB_DIR}/pre.js")

# The content folder in the form the page packs (tools/web/pack_content.js: JSON without
# whitespace, the font cut to the glyphs the UI bakes, no notes), packed at link time;
# repacked and relinked when any of it changes.
find_program(GF_NODE node nodejs REQUIRED)
file(GLOB_RECURSE gf_content_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*")
set(gf_web_content_stamp "${CMAKE_BINARY_DIR}/web-content.stamp")
add_custom_command(OUTPUT "${gf_web_content_stamp}"
  COMMAND "${GF_NODE}" "${CMAKE_SOURCE_DIR}/tools/web/pack_content.js" "${CMAKE_SOURCE_DIR}/content"
          "${CMAKE_BINARY_DIR}/web-content" "${gf_web_content_stamp}"
  DEPENDS ${gf_content_files} "${CMAKE_SOURCE_DIR}/tools/web/pack_content.js"
          "${CMAKE_SOURCE_DIR}/tools/web/subset_font.js"
  COMMENT "Packing the content for the web page")
add_custom_target(gf_web_content DEPENDS "${gf_web_content_stamp}")
add_dependencies(giantfall gf_web_content)
set_property(TARGET giantfall APPEND PROPERTY LINK_DEPENDS "${gf_web_content_stamp}")

# What a first visit would otherwise draw before its first frame, the UI's pictures and the
# baked UI font, drawn when the page is built by the page's own code (the same libraries built
# for WebAssembly, run by node: the bytes are the ones the page would make) and shipped in the
# package as /made (ContentCache's shipped folder; engine/platform/web/web_store.cpp).
add_executable(gf_web_premade "${CMAKE_SOURCE_DIR}/tools/web/premade.cpp")
target_link_libraries(gf_web_premade PRIVATE gf_ui)
target_link_options(gf_web_premade PRIVATE
  "-sENVIRONMENT=node" "-sNODERAWFS=1" "-sALLOW_MEMORY_GROWTH=1" "-sEXIT_RUNTIME=1"
  "-sWASM_ASYNC_COMPILATION=0")  # node has fetch(), which takes no file paths
set(gf_web_made "${CMAKE_BINARY_DIR}/web-made")
set(gf_web_made_stamp "${CMAKE_BINARY_DIR}/web-made.stamp")
add_custom_command(OUTPUT "${gf_web_made_stamp}"
  COMMAND "${GF_NODE}" "$<TARGET_FILE:gf_web_premade>" "${CMAKE_BINARY_DIR}/web-content" "${gf_web_made}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${gf_web_made_stamp}"
  DEPENDS gf_web_premade "${gf_web_content_stamp}"
  COMMENT "Drawing the UI's pictures and baking its font for the web page")
add_custom_target(gf_web_made DEPENDS "${gf_web_made_stamp}")
add_dependencies(gf_web_made gf_web_content)
add_dependencies(giantfall gf_web_made)
set_property(TARGET giantfall APPEND PROPERTY LINK_DEPENDS "${gf_web_made_stamp}")

# Manifest, icons (drawn by our own script) and the offline cache, whose version is the
# hash of what it caches so a new build replaces the old one on the phone.
add_custom_command(TARGET giantfall POST_BUILD
  COMMAND "${GF_NODE}" "${CMAKE_SOURCE_DIR}/tools/web/stage.js" "${GF_WEB_DIR}" "${GF_WEB_OUT}"
  COMMENT "Staging the web app (manifest, icons, offline cache)")
