// Renders the first seconds of a module with libxmp as the game's sound kit
// plays it (44100 Hz, signed 16-bit stereo, the channels blended 60 %, full
// volume) and prints the byte count and a 64-bit FNV-1a hash of the PCM.
// Built twice, against the desktop's libxmp and against the one built for
// WebAssembly (run under node), so the two can be compared.
//
//   xmp_pcm MODULE SECONDS
#include <xmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: xmp_pcm MODULE SECONDS\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<char> module((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (module.empty()) {
    std::fprintf(stderr, "xmp_pcm: cannot read %s\n", argv[1]);
    return 1;
  }
  const long seconds = std::strtol(argv[2], nullptr, 10);
  xmp_context xmp = xmp_create_context();
  if (xmp_load_module_from_memory(xmp, module.data(), static_cast<long>(module.size())) != 0 ||
      xmp_start_player(xmp, 44100, 0) != 0) {
    std::fprintf(stderr, "xmp_pcm: libxmp refuses %s\n", argv[1]);
    return 1;
  }
  xmp_set_player(xmp, XMP_PLAYER_MIX, 60);
  xmp_set_player(xmp, XMP_PLAYER_VOLUME, 100);
  uint64_t hash = 14695981039346656037ull;
  uint64_t bytes = 0;
  const uint64_t wanted = static_cast<uint64_t>(seconds) * 44100 * 4;
  std::vector<unsigned char> block(4096);
  while (bytes < wanted) {
    if (xmp_play_buffer(xmp, block.data(), static_cast<int>(block.size()), 0) != 0) break;
    for (unsigned char b : block) hash = (hash ^ b) * 1099511628211ull;
    bytes += block.size();
  }
  std::printf("%llu %016llx %s\n", static_cast<unsigned long long>(bytes),
              static_cast<unsigned long long>(hash), xmp_version);
  xmp_end_player(xmp);
  xmp_release_module(xmp);
  xmp_free_context(xmp);
  return bytes >= wanted ? 0 : 1;
}
