# Settings of the browser build (emcmake) that every target must be created
# with, so the top-level CMakeLists.txt includes this before any folder.

# The game throws to end its run (QuitRequest, the exits of the run-time
# errors); emscripten leaves C++ exceptions off unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Debian's emscripten runs its JavaScript tools with the node on PATH, which
# may not search Debian's module folder.
set(MORVELIN_NODE_PATH /usr/share/nodejs)
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=${MORVELIN_NODE_PATH})
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=${MORVELIN_NODE_PATH})

# The build's own tools (the font, data and module generators) and the wasm
# tests run under node. Node 20's fetch() would make emscripten's loader ask
# for the .wasm over the network instead of reading it from the disk.
find_program(MORVELIN_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVELIN_NODE} --no-experimental-fetch)

# -O2 for a release: -O3 makes the wasm larger and the game no faster.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
