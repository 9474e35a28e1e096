// The leak checker of the sanitizer build, told about what the window's
// system libraries keep until the process ends (SDL's and X's connection
// state, Mesa's compiled shaders): they are not ours to free.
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
