// The leak checker of the sanitizer build, told about what the window's
// system libraries keep until the process ends (SDL's and X's connection
// state, Mesa's compiled shaders): they are not ours to free.
#include <dlfcn.h>

#include <initializer_list>

namespace {
// Mesa's driver libraries are loaded and unloaded with each window; kept
// loaded to the end, they keep their names in the leak checker's stacks,
// which the suppressions below match (an unloaded one is an unknown module).
const bool kMesaStaysLoaded = [] {
  for (const char* library : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(library, RTLD_NOW | RTLD_NODELETE);
  return true;
}();
}  // namespace

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libSDL2\n"
         "leak:libX11\n"
         "leak:libxcb\n"
         "leak:libGLX\n"
         "leak:libGLdispatch\n"
         "leak:libGL.so\n"
         "leak:swrast_dri\n"
         "leak:libgallium\n"
         "leak:libLLVM\n"
         "leak:libdbus\n";
}
