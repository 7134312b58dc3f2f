// Fuzzes module loading through our sound layer: any bytes are either
// loaded as a module or refused with an error, never a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    KitSetDefaults();
    return KitInit() == KitOk;
  }();
  if (!ready) return 0;
  static std::string path = "/tmp/morvelin-module-fuzz-" + std::to_string(getpid()) + ".mod";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  KitModule* module = nullptr;
  if (KitLoadModule(path.c_str(), &module) == KitOk) {
    if (KitPlayModule(module) == KitOk) KitStopModule(module);
    KitFreeModule(module);
  }
  return 0;
}
