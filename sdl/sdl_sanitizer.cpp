// Support for AddressSanitizer builds of the real platform: the leak check
// at the end of the game should speak only of our own code. System
// libraries keep some memory to the end (D-Bus, which SDL uses for the
// screen saver and input methods, and Mesa's software OpenGL driver), and
// SDL unloads the OpenGL driver before the end, so that a report could not
// even name it. So once the window is open every loaded library is kept
// loaded, and those libraries' own allocations are not reported. Nothing of
// this exists in a normal build.
#include "sdl/sdl_platform.h"

#if defined(__SANITIZE_ADDRESS__)
#define MORVELIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVELIN_ASAN 1
#endif
#endif

#if defined(MORVELIN_ASAN)
#include <dlfcn.h>
#include <link.h>

// Quiet about the suppressions themselves, so that standard error carries
// only the program's own lines.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:swrast_dri.so\n"
         "leak:libGLX_mesa.so\n"
         "leak:libLLVM\n";
}

namespace {
int KeepLoaded(dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
    dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  }
  return 0;
}
}  // namespace

void SdlKeepLibrariesLoaded() { dl_iterate_phdr(KeepLoaded, nullptr); }
#else
void SdlKeepLibrariesLoaded() {}
#endif
