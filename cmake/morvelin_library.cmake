# morvelin_library(<target> [OBJECT] [LINKS <libraries>...])
#
# One folder's library: every .cpp file of the folder except program entry
# points (*_main.cpp). OBJECT makes an object library, so that a program
# linking it always has those objects on its link line ahead of the static
# libraries that call into them (the backends are linked that way).
function(morvelin_library target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "OBJECT" "" "LINKS")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/[^/]*_main\\.cpp$")
  if(ARG_OBJECT)
    add_library(${target} OBJECT ${sources})
  else()
    add_library(${target} STATIC ${sources})
  endif()
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
endfunction()
