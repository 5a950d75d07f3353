// The rebuilt game UI as the renderer host and the menu frame call it: binding the UI
// blocks of the mapping, the UI art messages, and the per-frame queries and draws.
#pragma once
#include <cstdint>

struct ImDrawList;
struct ImFont;
namespace ParallelGS {
class GSInterface;
}

namespace mrvui {

// Keeps the GS for live-memory reads of the art.
void ArtInit(ParallelGS::GSInterface* gs);
// Bind the UI state blocks, the game menu block and the pointer record of the mapping.
void Init(void* shm);
void MenuInit(void* shm);
void PointerInit(void* shm);
// A vsync message came: the art's per-vsync shares start again.
void ArtVsync();
// mrv-gpu quits, its draws done: the art's caches give up what is past their budgets, as
// between frames, and what each keeps is logged beside its budget (as every 600 vsyncs).
void ArtEnd();
// A texture set (message type 8) and an image (message type 9).
void ArtTexset(uint32_t set, uint32_t count, const void* data, uint32_t bytes);
void ArtImageSet(uint32_t id, uint32_t width, uint32_t height, const void* rgba, uint32_t bytes);

// Per menu frame, given the game's vsync: snapshot the blocks and tell whether the dialog
// box, or anything of the battle HUD, is to be drawn this frame.
bool DialogActive(uint32_t vsync);
bool BattleActive(uint32_t vsync);
// The same for the game's menus and the skip prompt; the game menu on screen offers the
// port's settings (its pause screen, or its own options screen).
bool MenuActive(uint32_t vsync);
bool SkipActive();
bool MenuWantsSettings();

// Before anything is drawn: the animation clock and stale animations (art.h has ArtFrame).
void AnimFrame(double now);
void AnimGc(double age);

// Drawing into ImGui's background list over the game picture (x, y, w, h: its rectangle in
// window pixels), with the menu's current font as the fallback.
void MenuDraw(ImDrawList* list, ImFont* font, float x, float y, float w, float h);
void BattleDraw(ImDrawList* list, ImFont* font, float x, float y, float w, float h, uint32_t vsync);
void DialogDraw(ImDrawList* list, ImFont* font, float x, float y, float w, float h, double t);
// The game's screen fade colour (an ImGui colour word), 0 when none.
uint32_t ScreenFade();
void CaptionDraw(ImDrawList* list, ImFont* font, float x, float y, float w, float h);
void SkipDraw(ImDrawList* list, ImFont* font, float x, float y, float w, float h);

}  // namespace mrvui
