// What one redraw of the game menu costs on the main thread for blocks of the most ops the
// block allows, shaped so that the preparation passes and the element rules meet every
// pair of ops they could: PrepareMenu alone ("prepare/...") and the whole MenuDraw into a
// draw list of a 1920 x 1080 picture ("draw/...", preparation included).
//   panels   1024 tall framed panels over the screen, each with a number inside, and a
//            bottom bar: panel fitting, the smallest box around each op, the bar's lists
//   crowd    2048 numbers on one line, each within reach of the next: the groups of loose ops
//   plates   1024 title plates and 1024 bars across them: title widening
//   layered  2048 framed panels over the whole screen, each on its own layer: the corners
//            of every panel against every op above it
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <functional>
#include <memory>

#include "host/gpu_shm.h"
#include "platform/game/menu_list.h"
#include "ui/game_menu.h"
#include "ui/mrvui.h"

namespace {

using mrvgame::MenuList;

MenuList Panels() {
  MenuList l;
  for (int i = 0; i < 1024; ++i) {
    l.Box((i * 7) % 300, (i * 3) % 200, 200, 120 + i % 50, true, i % 4);
    l.Number((i * 7) % 300 + 20, (i * 3) % 200 + 10, i, 4, 0, 4);
  }
  l.Box(0, 380, 500, 60, true, 2);
  return l;
}

MenuList Crowd() {
  MenuList l;
  for (int i = 0; i < static_cast<int>(kGpuUiMenuOps); ++i) l.Number(i % 40, 200 + i % 10, i, 3);
  return l;
}

MenuList Plates() {
  MenuList l;
  for (int i = 0; i < 1024; ++i) {
    l.Box(i % 100, 4 + i % 10, 150, 30, true);
    l.Bar(i % 200, 10, 300, 10, mrvgame::kMenuPurple, mrvgame::kMenuPurple);
  }
  l.Ops().back().kind = kMenuNumber;  // boxes and bars alone are no menu
  return l;
}

MenuList Layered() {
  MenuList l;
  for (int i = 0; i < static_cast<int>(kGpuUiMenuOps); ++i) l.Box(-(i % 8), -(i % 5), 520, 460, true, i);
  l.Ops().back().kind = kMenuNumber;  // boxes alone are no menu
  return l;
}

struct Shape {
  const char* name;
  MenuList (*make)();
};
const Shape kShapes[] = {{"panels", Panels}, {"crowd", Crowd}, {"plates", Plates}, {"layered", Layered}};

void Prepare(benchmark::State& state, const Shape& shape) {
  auto block = std::make_unique<GpuUiMenu>();
  shape.make().Fill(*block, 1);
  for (auto _ : state) {
    const mrvui::MenuPlan plan = mrvui::PrepareMenu(*block);
    benchmark::DoNotOptimize(plan.items.data());
  }
}

void Draw(benchmark::State& state, const Shape& shape) {
  std::vector<uint8_t> shm(kGpuUiMenuOffset + sizeof(GpuUiMenu));
  auto* block = reinterpret_cast<GpuUiMenu*>(shm.data() + kGpuUiMenuOffset);
  shape.make().Fill(*block, 1);
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1920, 1080);
  ImFont* font = io.Fonts->AddFontDefault();
  unsigned char* pixels;
  int w, h;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(1));
  mrvui::MenuInit(shm.data());
  if (!mrvui::MenuActive(1)) state.SkipWithError("the block is not a menu that is up");
  for (auto _ : state) {
    ImGui::NewFrame();
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    mrvui::MenuDraw(list, font, 0, 0, 1920, 1080);
    benchmark::DoNotOptimize(list->VtxBuffer.Data);
    ImGui::EndFrame();
  }
  mrvui::MenuInit(nullptr);
  ImGui::DestroyContext();
}

}  // namespace

int main(int argc, char** argv) {
  for (const Shape& s : kShapes) {
    benchmark::RegisterBenchmark((std::string("prepare/") + s.name).c_str(), [&s](benchmark::State& st) { Prepare(st, s); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("draw/") + s.name).c_str(), [&s](benchmark::State& st) { Draw(st, s); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
