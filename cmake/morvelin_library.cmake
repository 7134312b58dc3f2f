# morvelin_library(<target> [OBJECT] [PREFIXES <prefix>...] [LINKS <libraries>...])
#
# One folder's library. Without PREFIX it takes every .cpp file of the folder
# except the real platform's (sdl_*, xmp_*), the scripted platform's
# (scripted_*) and program entry points (*_main.cpp); with PREFIXES only the
# files named <prefix>_*.cpp. OBJECT makes an object library, so that a
# program linking it always has those objects on its link line ahead of the
# static libraries that call into them.
function(morvelin_library target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "OBJECT" "" "PREFIXES;LINKS")
  if(ARG_PREFIXES)
    set(sources "")
    foreach(prefix ${ARG_PREFIXES})
      file(GLOB matched CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${prefix}_*.cpp)
      list(APPEND sources ${matched})
    endforeach()
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(FILTER sources EXCLUDE REGEX ".*/((sdl|xmp|scripted)_[^/]*|[^/]*_main)\\.cpp$")
  endif()
  if(ARG_OBJECT)
    add_library(${target} OBJECT ${sources})
  else()
    add_library(${target} STATIC ${sources})
  endif()
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
endfunction()
