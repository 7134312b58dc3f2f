# The scripted-platform tests built to WebAssembly and run under node (from
# the browser build, web/CMakeLists.txt): every tests/*_test.cpp program but
# those below, compiled by emscripten's clang against its libc and libc++,
# with the real file system through node (NODERAWFS). Labelled "wasm".
#
# Kept native only, and why:
#   sdl_*, xmp_*            the desktop backend itself (SDL2, libxmp, X11)
#   tool_*, docs_options,   start programs (morvelin-sim, morvelin-frame, the
#   game_recording            game's --help) through popen or system(), which
#                             node's WebAssembly has not
#   platform_settings,      fork() a child that gives up root, and clean up
#   platform_files,           with system()
#   game_keeping_files
# The threaded tests of the others are left out (this build has no threads:
# the browser's game runs in one flow); they are the ones tests/CMakeLists.txt
# names in its MV_THREADED_* filters, read from there.

set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(MV_native_only_tests
    "^(sdl|xmp|tool)_"
    "^(docs_options|game_recording|platform_settings|platform_files|game_keeping_files)_test$")
file(GLOB MV_wasm_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
set(MV_wasm_tests "")
foreach(source ${MV_wasm_sources})
  get_filename_component(name ${source} NAME_WE)
  set(native_only FALSE)
  foreach(pattern ${MV_native_only_tests})
    if(name MATCHES "${pattern}")
      set(native_only TRUE)
    endif()
  endforeach()
  if(NOT native_only)
    list(APPEND MV_wasm_tests ${name})
  endif()
endforeach()
file(STRINGS ${CMAKE_SOURCE_DIR}/tests/CMakeLists.txt MV_threaded_lines
     REGEX "^set\\(MV_THREADED_[a-z0-9_]+ \"[^\"]*\"\\)")
foreach(line ${MV_threaded_lines})
  string(REGEX REPLACE "^set\\(MV_THREADED_([a-z0-9_]+) \"([^\"]*)\"\\)" "\\1;\\2" pair "${line}")
  list(GET pair 0 program)
  list(GET pair 1 filter)
  set(MV_wasm_skip_${program} "${filter}")
endforeach()

foreach(name ${MV_wasm_tests})
  set(source ${CMAKE_SOURCE_DIR}/tests/${name}.cpp)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE mv_scripted mv_core gtest gtest_main gmock)
  target_compile_definitions(${name} PRIVATE MORVELIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             MORVELIN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_link_options(${name} PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node
                      -sEXIT_RUNTIME=1 -sTOTAL_STACK=8MB)
  add_dependencies(${name} morvelin_assets)
  set(filter "")
  if(DEFINED MV_wasm_skip_${name})
    set(filter "--gtest_filter=-${MV_wasm_skip_${name}}")
  endif()
  add_test(NAME wasm_${name} COMMAND ${name} ${filter})
  set_tests_properties(wasm_${name} PROPERTIES LABELS wasm TIMEOUT 600)
endforeach()

# libxmp's PCM, to be compared with the desktop's (tests/web/CMakeLists.txt).
add_executable(xmp_pcm ${CMAKE_SOURCE_DIR}/tests/web/xmp_pcm.cpp)
target_link_libraries(xmp_pcm PRIVATE mv_libxmp)
# xmp.h would include emscripten.h inside its extern "C" for its export
# marks; the static library needs none.
target_compile_definitions(xmp_pcm PRIVATE XMP_SYM_VISIBILITY)
target_link_options(xmp_pcm PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node
                    -sEXIT_RUNTIME=1)
