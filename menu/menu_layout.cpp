// The open settings menu: one centred window with the title, the tab bar, the current tab's
// rows, the footer, the binding-capture prompt, and the menu's own shortcuts.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "config/mrvcfg.h"
#include "input/mrvinput.h"
#include "menu/layout_report.h"
#include "menu/menu_core.h"
#include "menu/menu_input.h"
#include "menu/menu_log.h"
#include "menu/menu_look.h"
#include "menu/tabs.h"

namespace mrvmenu {

// Labels in tab-index order. g_tab indexes this array, and TabBar sizes each tab from its label.
const char* const kTabNames[kTabCount] = {"DISPLAY", "RENDERER", "GAME", "CONTROLS", "INFO", "DEBUG"};

namespace {

// The footer hint in normal use. Hint swaps it for kCaptureHint while g_cap is nonzero, and
// HintAbove measures whichever is current.
constexpr const char* kHint = "LB / RB  Q / E  tabs      A / Enter  change      B / Esc  close";
constexpr const char* kCaptureHint = "Press the new key or button.   Esc / wait: cancel";

// Bottom overwrites these every frame through FooterButton. FooterNavigation does nothing until
// all three are nonzero.
ImGuiID g_footer[3] = {};     // item ids of CONTINUE, RESTART NOW, QUIT GAME (0: not drawn)
// Set when a Down move enters the footer, so that Up can return to the same item in the same
// window.
ImGuiID g_footer_row = 0;     // the row left by moving down into the footer
ImGuiWindow* g_footer_row_win = nullptr;

// Pixel height of a font including the global font scale. A null font falls back to the current
// font's size.
float FontPx(const ImFont* font) {
  return font ? font->FontSize * ImGui::GetIO().FontGlobalScale : ImGui::GetFontSize();
}

// Width of a single unwrapped line (wrap width FLT_MAX). A null font measures with the current
// font.
float Width(const ImFont* font, float size, const char* text) {
  return (font ? font : ImGui::GetFont())->CalcTextSizeA(size, FLT_MAX, 0.0f, text).x;
}

// The inner right edge of the current window.
float InnerRight() {
  return ImGui::GetWindowPos().x + ImGui::GetWindowSize().x - ImGui::GetStyle().WindowPadding.x;
}

// Draws straight into the draw list, so ImGui lays out no items; the cursor move at the end is
// what places the tab bar below. The subtitle is right-aligned so its bottom sits 4s above the
// title's bottom, and the accent bar, 120s wide, straddles the rule drawn at hs+6s.
void Header(float s) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float hs = FontPx(g_head), ss = FontPx(g_small);
  const char* title = "MORVANE ARDENT \xE2\x80\x94 PC";
  dl->AddText(g_head ? g_head : ImGui::GetFont(), hs, p, kLightText, title);
  ReportPlaced("title", title, p, ImVec2(p.x + Width(g_head, hs, title), p.y + hs));
  const char* sub = "SYSTEM CONFIGURATION";
  const ImVec2 sub_pos(InnerRight() - Width(g_small, ss, sub), p.y + hs - ss - 4 * s);
  dl->AddText(g_small ? g_small : ImGui::GetFont(), ss, sub_pos, kHeadingGrey, sub);
  ReportPlaced("subtitle", sub, sub_pos, ImVec2(sub_pos.x + Width(g_small, ss, sub), sub_pos.y + ss));
  dl->AddLine(ImVec2(p.x, p.y + hs + 6 * s), ImVec2(InnerRight(), p.y + hs + 6 * s), kFaintLine, 1.0f);
  dl->AddRectFilled(ImVec2(p.x, p.y + hs + 5 * s), ImVec2(p.x + 120 * s, p.y + hs + 8 * s), kAccent);
  ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + hs + 18 * s));
}

// Each tab is an invisible button as wide as its label plus 40s, with the text drawn 20s in so it
// has 20s of padding each side. A click only sets g_tab_req; g_tab itself is not changed here. The
// highlight uses min(g_tab, kTabCount-1), so an out-of-range g_tab lights the last tab, which is
// also the tab Rows draws by default.
void TabBar(float s) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float fs = ImGui::GetFontSize();
  const float bh = std::round(40 * s);
  float x = p.x;
  for (int i = 0; i < kTabCount; ++i) {
    const float bw = ImGui::CalcTextSize(kTabNames[i]).x + 40 * s;
    ImGui::SetCursorScreenPos(ImVec2(x, p.y));
    // PushID gives each "##tab" button its own id; without it, all six would share one.
    ImGui::PushID(i);
    const bool clicked = ImGui::InvisibleButton("##tab", ImVec2(bw, bh));
    const bool hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    if (clicked && i != g_tab) g_tab_req = i;
    const ImVec2 min(x, p.y), max(x + bw, p.y + bh);
    uint32_t text = kMutedText;
    if (i == std::min(g_tab, kTabCount - 1)) {
      dl->AddRectFilledMultiColor(min, max, Rgba(118, 214, 255, 10), Rgba(118, 214, 255, 10),
                                  Rgba(118, 214, 255, 60), Rgba(118, 214, 255, 60));
      dl->AddLine(ImVec2(min.x, max.y - 1), ImVec2(max.x, max.y - 1), kAccent, 2.5f * s);
      DrawBrackets(dl, min, max, kAccent, 6 * s, 1.2f * s);
      text = kLightText;
    } else if (hovered) {
      dl->AddRectFilled(min, max, Rgba(150, 180, 235, 20));
      text = kLightText;
    }
    dl->AddText(ImVec2(x + 20 * s, p.y + (bh - fs) / 2), text, kTabNames[i]);
    ReportPlaced("tab", kTabNames[i], min, max);
    x += bw + 6 * s;
  }
  const float left = ImGui::GetWindowPos().x + ImGui::GetStyle().WindowPadding.x;
  dl->AddLine(ImVec2(left, p.y + bh), ImVec2(InnerRight(), p.y + bh), kFaintLine, 1.0f);
  // The tab rows start 14s below the divider line.
  ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + bh + 14 * s));
}

const char* Hint() { return g_cap ? kCaptureHint : kHint; }

// The footer's key hint goes beside its three buttons, or where they leave it too little
// room, on a line of its own above them.
bool HintAbove(float s) {
  // Three 190s buttons, two spacings between them and one after (the `after` value in Bottom),
  // plus the 12s gap. For example, at s=1 with 12px spacing this is 570+36+12=618 px before the
  // hint.
  const float buttons = 3 * std::round(190 * s) + 3 * ImGui::GetStyle().ItemSpacing.x + 12 * s;
  const float left = ImGui::GetWindowPos().x + ImGui::GetStyle().WindowPadding.x;
  return left + buttons + Width(g_small, FontPx(g_small), Hint()) > InnerRight();
}

// The height of the hint's own line above the buttons.
float HintLine(float s) { return FontPx(g_small) + 8 * s; }

void Rows(float s) {
  // Keeps room below the rows for the footer: an 18s gap, the 44s button row, and the hint's own
  // line when it goes above.
  opt_reserve_bottom(18 * s + std::round(44 * s) + (HintAbove(s) ? HintLine(s) : 0.0f));
  switch (g_tab) {
    case 0: TabDisplay(s); break;
    case 1: TabRenderer(s); break;
    case 2: TabGame(s); break;
    case 3: TabControls(s); break;
    case 4: TabInfo(s); break;
    // Catches tab 5 and any larger g_tab.
    default: TabDebug(s); break;
  }
}

// Button of fixed scaled size. Its item id is written to *item so FooterNavigation can move
// between buttons. With nav focus it draws a filled box with brackets 3px outside; otherwise
// `highlight` paints the border and text amber. The label is centred both ways. Returns true on
// the frame the button is pressed.
bool FooterButton(const char* id, const char* text, bool highlight, float s, ImGuiID* item) {
  const ImVec2 size(std::round(190 * s), std::round(44 * s));
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + size.x, min.y + size.y);
  const bool pressed = ImGui::InvisibleButton(id, size);
  *item = ImGui::GetItemID();
  PointerTakesFocus(*item);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  uint32_t colour;
  if (NavFocused(*item)) {
    dl->AddRectFilled(min, max, Rgba(60, 76, 150, 200));
    dl->AddRect(min, max, kAccent, 0.0f, 0, 1.0f);
    DrawBrackets(dl, ImVec2(min.x - 3, min.y - 3), ImVec2(max.x + 3, max.y + 3), kAccent, 7 * s, 1.5f * s);
    colour = kLightText;
  } else {
    dl->AddRectFilled(min, max, Rgba(14, 14, 44, 200));
    dl->AddRect(min, max, highlight ? kWarnAmber : kFaintLine, 0.0f, 0, 1.0f);
    colour = highlight ? kWarnAmber : kLightText;
  }
  const ImVec2 ts = ImGui::CalcTextSize(text);
  dl->AddText(ImVec2(min.x + (size.x - ts.x) / 2, min.y + (size.y - ts.y) / 2), colour, text);
  ReportPlaced("button", text, min, max);
  return pressed;
}

void Bottom(float s, float title_left) {
  const float bh = std::round(44 * s);
  const ImVec2 wpos = ImGui::GetWindowPos(), wsize = ImGui::GetWindowSize();
  // The row is pinned to the window's inner bottom edge, whatever height the rows above took.
  const float top = wpos.y + wsize.y - ImGui::GetStyle().WindowPadding.y - bh;
  ImGui::SetCursorScreenPos(ImVec2(title_left, top));
  const bool pending = RestartPending();
  const bool go_on = FooterButton("##continue", "CONTINUE", false, s, &g_footer[0]);
  ImGui::SameLine();
  const bool restart = FooterButton("##restart", pending ? "RESTART NOW  *" : "RESTART NOW", pending, s, &g_footer[1]);
  ImGui::SameLine();
  const bool quit = FooterButton("##quit", "QUIT GAME", false, s, &g_footer[2]);
  // Right edge of QUIT GAME plus one item spacing; the hint never starts left of this plus 12s.
  const float after = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;

  const char* hint = Hint();
  const float ss = FontPx(g_small), hw = Width(g_small, ss, hint);
  // Above: right-aligned one HintLine over the buttons. Beside: right-aligned on the button row
  // and vertically centred, but pushed right of `after` when the window is narrow.
  const ImVec2 at = HintAbove(s) ? ImVec2(InnerRight() - hw, top - HintLine(s))
                                 : ImVec2(std::max(InnerRight() - hw, after + 12 * s), top + (bh - ss) / 2);
  ImGui::GetWindowDrawList()->AddText(g_small ? g_small : ImGui::GetFont(), ss, at, kMutedText, hint);
  ReportPlaced("hint", hint, at, ImVec2(at.x + hw, at.y + ss));
  // The actions run only after the buttons and hint are drawn, so the frame's layout is complete
  // before the menu closes or the game quits.
  if (go_on) SetOpen(false);
  if (restart) {
    // Settings are saved before the restart request is published.
    mrvcfg::SaveNow();
    Log("restart: asking the game to restart");
    Publish(true);
  }
  // Quit is ignored when the host gave no quit callback.
  if (quit && g_host.quit) {
    mrvcfg::SaveNow();
    g_host.quit();
  }
}

// The footer is a row of its own: Left and Right move along it, Up returns to the row that
// was left, and moving down from the last row lands on CONTINUE.
void FooterNavigation() {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* menu = ImGui::GetCurrentWindow();
  // Until Bottom has recorded all three ids, there is no footer to move in.
  if (!g_footer[0] || !g_footer[1] || !g_footer[2]) return;
  // Cancelling the pending move stops ImGui's own navigation from overriding the new focus this
  // frame. Clearing NavDisableHighlight makes the focus ring visible again.
  const auto focus = [&](ImGuiID id, ImGuiWindow* window) {
    ImGui::NavMoveRequestCancel();
    ImGui::SetFocusID(id, window);
    g.NavDisableHighlight = false;
  };
  // Index of the focused item among the footer ids, or 3 when it is not a footer item.
  const int at = static_cast<int>(std::find(g_footer, g_footer + 3, g.NavId) - g_footer);
  if (at < 3 && g.NavId != 0) {
    if (KeyPressed(kKeyLeft, true) || KeyPressed(kPadDpadLeft, true)) {
      // (at + 2) % 3 steps left and wraps: from CONTINUE (0) it goes to QUIT GAME (2).
      focus(g_footer[(at + 2) % 3], menu);
    } else if (KeyPressed(kKeyRight, true) || KeyPressed(kPadDpadRight, true)) {
      focus(g_footer[(at + 1) % 3], menu);
    } else if ((KeyPressed(kKeyUp, true) || KeyPressed(kPadDpadUp, true)) && g_footer_row && g_footer_row_win) {
      focus(g_footer_row, g_footer_row_win);
    } else if (g.NavMoveSubmitted) {
      ImGui::NavMoveRequestCancel();  // the focus stays in the footer
    }
    return;
  }
  // A move down that found no row below (or only the footer) goes to CONTINUE.
  if (!g.NavMoveSubmitted || g.NavMoveDir != ImGuiDir_Down || g.NavId == 0) return;
  const auto in_footer = [](ImGuiID id) { return id == 0 || std::find(g_footer, g_footer + 3, id) != g_footer + 3; };
  // Both the in-window and other-window results are empty or footer items, so no content row lies
  // below. The current item is remembered before focus jumps to CONTINUE.
  if (!in_footer(g.NavMoveResultLocal.ID) || !in_footer(g.NavMoveResultOther.ID)) return;
  g_footer_row = g.NavId;
  g_footer_row_win = g.NavWindow;
  focus(g_footer[0], menu);
}

// Drawn on the foreground list so it covers the menu window. The panel is 520s by 120s, centred on
// the menu rather than on the display. The title sits just above the centre and the target line
// just below. A g_cap of 1 asks for a key; any other nonzero value asks for a gamepad button.
void CapturePrompt(float s) {
  ImDrawList* fg = ImGui::GetForegroundDrawList();
  const ImVec2 ds = ImGui::GetIO().DisplaySize;
  fg->AddRectFilled(ImVec2(0, 0), ds, Rgba(0, 0, 10, 110));
  const ImVec2 c(ImGui::GetWindowPos().x + ImGui::GetWindowSize().x / 2,
                 ImGui::GetWindowPos().y + ImGui::GetWindowSize().y / 2);
  Panel(fg, ImVec2(c.x - 260 * s, c.y - 60 * s), ImVec2(c.x + 260 * s, c.y + 60 * s), s, 1.0f, true);
  const char* title = g_cap == 1 ? "PRESS A KEY" : "PRESS A GAMEPAD BUTTON";
  const ImVec2 t = ImGui::CalcTextSize(title);
  fg->AddText(ImVec2(c.x - t.x / 2, c.y - 4 * s - t.y), kAccent, title);
  const std::string what = "for " + mrvinput::TargetNames(g_cap_mask) + "   (Esc cancels)";
  const ImVec2 w = ImGui::CalcTextSize(what.c_str());
  fg->AddText(ImVec2(c.x - w.x / 2, c.y + 4 * s), kMutedText, what.c_str());
}

void Shortcuts() {
  if (KeyPressed(kPadL1, false) || KeyPressed(kKeyQ, false) || ImGui::IsMouseClicked(3, false)) {
    // (g_tab + 5) % kTabCount steps back one tab when there are six, e.g. from 0 to 5. Like the
    // tab bar, this only requests the change.
    g_tab_req = (g_tab + 5) % kTabCount;
  }
  if (KeyPressed(kPadR1, false) || KeyPressed(kKeyE, false) || ImGui::IsMouseClicked(4, false)) {
    g_tab_req = (g_tab + 1) % kTabCount;
  }
  // A right click closes the menu only when no popup is open, so dismissing a popup does not also
  // close the menu.
  const bool right_click = ImGui::IsMouseClicked(1, false) &&
                           !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  if (KeyPressed(kPadFaceRight, false) || KeyPressed(kKeyEscape, false) || right_click) SetOpen(false);
}

}  // namespace

void LayoutMenu(float scale) {
  const float s = scale;
  const ImVec2 ds = ImGui::GetIO().DisplaySize;
  Backdrop(ImGui::GetBackgroundDrawList(), ds, s, g_fade);
  // 1500 by 900 scaled, shrunk to leave a 40s margin on small displays. For example, at s=1 on
  // 1280x720 the window is 1240x680.
  const ImVec2 size(std::min(std::round(1500 * s), ds.x - 40 * s), std::min(std::round(900 * s), ds.y - 40 * s));
  // The window is centred horizontally. While g_fade rises from 0 to 1 it slides up from 16s below
  // centre to centre.
  const ImVec2 pos(std::round((ds.x - size.x) / 2), std::round((1 - g_fade) * 16 * s + (ds.y - size.y) / 2));
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, g_fade);
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::Begin("##menu", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);  // the overlay stays in front of it
  const ImVec2 wpos = ImGui::GetWindowPos();
  // The window's contents are clipped inside its padding; its frame and brackets are not.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Widened 8s past the window so Panel's brackets, drawn 4s outside the frame, are not clipped.
  dl->PushClipRect(ImVec2(wpos.x - 8 * s, wpos.y - 8 * s), ImVec2(wpos.x + size.x + 8 * s, wpos.y + size.y + 8 * s));
  Panel(dl, wpos, ImVec2(wpos.x + size.x, wpos.y + size.y), s, g_fade, true);
  ReportPlaced("panel", "", wpos, ImVec2(wpos.x + size.x, wpos.y + size.y));
  dl->PopClipRect();
  // Taken before Header moves the cursor, so the footer buttons line up with the title's left
  // edge.
  const float title_left = ImGui::GetCursorScreenPos().x;
  Header(s);
  TabBar(s);
  Rows(s);
  Bottom(s, title_left);
  // Runs after Bottom because it needs this frame's footer ids.
  FooterNavigation();
  const bool capturing = g_cap != 0;
  // Drawn last inside the window, so it sits above everything drawn before it.
  if (capturing) CapturePrompt(s);
  ImGui::End();
  ImGui::PopStyleVar();
  // Skipped while a binding is being captured, a row is being edited, or the menu was closed
  // earlier this frame.
  if (!capturing && !opt_editing() && g_open) Shortcuts();
}

}  // namespace mrvmenu
