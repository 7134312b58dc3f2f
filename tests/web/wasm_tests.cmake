# The scripted-platform tests built to WebAssembly and run under node (from
# the browser build, web/CMakeLists.txt): the same programs as on the
# desktop, compiled by emscripten's clang against its libc and libc++, with
# the real file system through node (NODERAWFS). Labelled "wasm".
#
# Kept native only, and why:
#   sdl_*, xmp_*            the desktop backend itself (SDL2, libxmp, X11)
#   tool_*, docs_options,   start programs (morvelin-sim, morvelin-frame, the
#   game_recording            game's --help) through popen or system(), which
#                             node's WebAssembly has not
#   platform_settings,      fork() a child that gives up root, and system()
#   platform_files,
#   game_keeping_files
# The threaded tests of the programs below are left out: this build has no
# threads (the browser's game runs in one flow).

set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(MV_wasm_tests
    buffers_test font_text_test game_board_test game_loop_test game_motion_test game_pause_test
    game_property_test game_title_test keeping_replay_test main_sequence_test module_check_test
    palette_test platform_file_lookup_test platform_key_buffer_test platform_options_test
    platform_pause_test platform_present_test platform_retrace_clock_test platform_screen_fit_test
    platform_text_screen_test render_flat_test render_frame_test render_geometry_test
    render_line_test render_scene_test render_textured_test soak_test)
# The threaded tests, as GoogleTest filters (as in tests/CMakeLists.txt).
set(MV_wasm_skip_game_motion_test "BoardMotion.*")
set(MV_wasm_skip_main_sequence_test "MainSequence.*")
set(MV_wasm_skip_platform_retrace_clock_test "RetraceClock.*")
set(MV_wasm_skip_render_geometry_test "Geometry.AngleTripleAcrossThreads*")

foreach(name ${MV_wasm_tests})
  set(source ${CMAKE_SOURCE_DIR}/tests/${name}.cpp)
  if(NOT EXISTS ${source})
    continue()
  endif()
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
