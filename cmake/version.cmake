# The commit the program is built from, for `giantfall --version`: `git describe` at
# configure time, and configure runs again whenever the checkout's HEAD moves. Outside a
# git checkout (a source archive) the text says so instead of failing.
set(GF_COMMIT "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} describe --always --dirty --tags
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    RESULT_VARIABLE gf_git_rc
    OUTPUT_VARIABLE gf_git_out
    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(gf_git_rc EQUAL 0 AND gf_git_out)
    set(GF_COMMIT "${gf_git_out}")
    execute_process(
      COMMAND ${GIT_EXECUTABLE} rev-parse --git-path logs/HEAD
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE gf_git_log
      ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(gf_git_log "${gf_git_log}" ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
    if(EXISTS "${gf_git_log}")
      set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${gf_git_log}")
    endif()
  endif()
endif()
if(NOT GF_COMMIT)
  set(GF_COMMIT "unknown (not built from a git checkout)")
endif()
# Rewritten only when the text changes, so a commit recompiles main.cpp alone.
configure_file(${CMAKE_SOURCE_DIR}/cmake/version.h.in ${CMAKE_BINARY_DIR}/generated/gf_version.h @ONLY)
