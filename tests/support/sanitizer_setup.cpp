// Linked into every test only when built with the sanitizers (MRV_SANITIZE): how the tests
// run under them, from ctest or started by hand.
#include <dlfcn.h>

// Leaks of libraries outside the project are suppressed (the file says which and why); a
// report of undefined behaviour fails the test instead of scrolling past.
extern "C" const char* __lsan_default_options() {
  return "suppressions=" MRV_SANITIZER_SUPPRESSIONS ":print_suppressions=0";
}
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

// The Vulkan loader unloads the driver and its layers with the last instance, and SDL its
// helper libraries; the leak check at exit would then show what they left allocated as
// frames of no module, which no suppression can name. Libraries stay mapped instead.
extern "C" int dlclose(void*) { return 0; }
