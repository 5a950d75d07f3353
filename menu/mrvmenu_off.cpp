// The menu reports itself off until it is built: no screen, and a setup screen that could
// never be answered quits at once.
#include "menu/mrvmenu.h"
#include "menu/setup.h"

namespace mrvmenu {

void Init(Vulkan::Device*, SDL_Window*, GpuSettings*, const Host&) {}
bool Event(const SDL_Event&) { return false; }
bool MenuReady() { return false; }
void RequestInputReset() {}
void Frame(uint32_t, const Stats&) {}
bool IsOpen() { return false; }
bool Visible() { return false; }
void Draw(Vulkan::CommandBuffer&, uint32_t, uint32_t) {}
bool TestRunning(uint32_t* width, uint32_t* height) {
  *width = 0;
  *height = 0;
  return false;
}
std::string TestShot(uint32_t* width, uint32_t* height) {
  *width = 0;
  *height = 0;
  return {};
}

}  // namespace mrvmenu
