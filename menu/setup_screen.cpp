// The first-run setup screen, drawn instead of everything else while the game waits for a
// disc image: the title, a line on what to choose, the STATUS box with the candidate's
// verdict, and CHOOSE, CONTINUE and QUIT.
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "menu/layout_report.h"
#include "menu/menu_core.h"
#include "menu/menu_input.h"
#include "menu/menu_log.h"
#include "menu/menu_look.h"
#include "menu/row_rules.h"
#include "menu/setup.h"
#include "menu/setup_screen.h"

namespace mrvmenu {

namespace {

constexpr uint32_t kTitle = 0xfffceee8;
constexpr uint32_t kSubtitle = 0xff999171;
constexpr uint32_t kRule = 0x46ebb496;
constexpr uint32_t kMark = 0xffffd676;
constexpr uint32_t kBody = 0xffcda296;
constexpr uint32_t kStatusFill = 0xaa220a0a;
constexpr uint32_t kFoundLine = 0x5affd676;
constexpr uint32_t kProblem = 0xff62c4f4;
constexpr uint32_t kProblemLine = 0x5a62c4f4;
constexpr uint32_t kHotFill = 0xc8964c3c;
constexpr uint32_t kPrimaryFill = 0xdc5a281a;
constexpr uint32_t kButtonFill = 0xc82c0e0e;
constexpr uint32_t kDisabledLabel = 0xff8c6a64;

const char* const kHint = "A / Enter  select      Ctrl+O  choose";
const char* const kEllipsis = "\xE2\x80\xA6";

ImFont* Font(ImFont* f) { return f ? f : ImGui::GetFont(); }
float FontPx(const ImFont* f) {
  return f ? f->FontSize * ImGui::GetIO().FontGlobalScale : ImGui::GetFontSize();
}

// Accent square, title and a thin line to the right edge.
void Section(const char* title, float s) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float fs = FontPx(g_small);
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowSize().x - ImGui::GetStyle().WindowPadding.x;
  dl->AddRectFilled(ImVec2(p.x, p.y + 0.25f * fs), ImVec2(p.x + 0.5f * fs, p.y + 0.75f * fs), kMark);
  const float tx = p.x + 0.9f * fs;
  dl->AddText(Font(g_small), fs, ImVec2(tx, p.y), kMark, title);
  const float tw = Font(g_small)->CalcTextSizeA(fs, FLT_MAX, 0, title).x;
  dl->AddLine(ImVec2(tx + tw + 0.5f * fs, p.y + 0.55f * fs), ImVec2(right, p.y + 0.55f * fs), kRule, 1.0f);
  ImGui::Dummy(ImVec2(1, fs + 8 * s));
}

// An invisible button drawn in the screen's look; true when clicked while enabled.
bool Button(const char* id, const char* label, float width, bool enabled, bool primary, bool focus, float s) {
  const float h = std::round(52 * s);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + width, min.y + h);
  ImGui::BeginDisabled(!enabled);
  const bool clicked = ImGui::InvisibleButton(id, ImVec2(width, h));
  const ImGuiID item = ImGui::GetItemID();
  PointerTakesFocus(item);  // a disabled button is never hovered
  ImGui::EndDisabled();
  // Asked again every frame until the button has the focus: on the window's first frame
  // ImGui gives it to the first button once the frame ends.
  if (focus && enabled) {
    if (GImGui->NavId == item) {
      SetupFocusTaken();
    } else {
      NavFocus(item);
    }
  }
  ImDrawList* dl = ImGui::GetWindowDrawList();
  uint32_t text = enabled ? kTitle : kDisabledLabel;
  if (enabled && NavFocused(item)) {
    dl->AddRectFilled(min, max, kHotFill);
    dl->AddRect(min, max, kMark, 0, 0, 1.0f);
    DrawBrackets(dl, ImVec2(min.x - 3, min.y - 3), ImVec2(max.x + 3, max.y + 3), kMark, 7 * s, 1.5f * s);
    text = kTitle;
  } else {
    const bool prime = primary && enabled;
    dl->AddRectFilled(min, max, prime ? kPrimaryFill : kButtonFill);
    dl->AddRect(min, max, prime ? kFoundLine : kRule, 0, 0, 1.0f);
  }
  const ImVec2 ts = ImGui::CalcTextSize(label);
  dl->AddText(ImVec2(min.x + (width - ts.x) / 2, min.y + (h - ts.y) / 2), text, label);
  ReportPlaced("button", label, min, max);
  return clicked && enabled;
}

// The button the keyboard and the pad act on, kept at every moment: the one focused last
// while it can act (Esc and the pad's cancel clear ImGui's focus; a refused file disables
// CONTINUE), else CONTINUE when the candidate is usable, else CHOOSE. CHOOSE keeps it while
// its dialog shows. -1 before the first.
int g_focused = -1;

void KeepAButtonFocused(const SetupState& st) {
  if (st.focus >= 0) return;  // a button is about to take it
  ImGuiContext& g = *GImGui;
  const ImGuiID ids[3] = {ImGui::GetID("##choose"), ImGui::GetID("##continue"), ImGui::GetID("##quit")};
  const bool can[3] = {true, st.state == 0, true};
  const int at = static_cast<int>(std::find(ids, ids + 3, g.NavId) - ids);
  if (g.NavId != 0 && at < 3 && can[at]) {
    g_focused = at;
    g.NavDisableHighlight = false;
    return;
  }
  SetupFocus(g_focused >= 0 && can[g_focused] ? g_focused : st.state == 0 ? 1 : 0);
}

// Drops the last character (a whole UTF-8 sequence).
void PopChar(std::string* text) {
  while (!text->empty()) {
    const unsigned char c = static_cast<unsigned char>(text->back());
    text->pop_back();
    if ((c & 0xC0) != 0x80) return;
  }
}

// The text wrapped at `wrap` as ImGui draws it, in at most max_lines lines (none: no limit):
// a longer text is cut at the end of its last line, which ends in an ellipsis. *lines is the
// number of lines the result takes.
std::string FitLines(ImFont* font, float size, const std::string& text, float wrap, int max_lines, int* lines) {
  const float scale = size / font->FontSize;
  const char* const begin = text.c_str();
  const char* const end = begin + text.size();
  const char* s = begin;
  *lines = 0;
  while (s < end) {
    // A line ends at a line break or where ImGui's wrapping breaks it.
    const char* para_end = static_cast<const char*>(memchr(s, '\n', static_cast<size_t>(end - s)));
    if (!para_end) para_end = end;
    const char* eol = para_end > s ? font->CalcWordWrapPositionA(scale, s, para_end, wrap) : s;
    if (eol == s && s < para_end) eol = s + 1;
    ++*lines;
    if (max_lines > 0 && *lines == max_lines && eol < end) {
      std::string last(s, eol);
      while (!last.empty() && font->CalcTextSizeA(size, FLT_MAX, 0.0f, (last + kEllipsis).c_str()).x > wrap) {
        PopChar(&last);
      }
      return std::string(begin, s) + last + kEllipsis;
    }
    s = eol;
    // As ImGui does after a wrapped line: blanks are skipped, and one line break.
    while (s < end && (*s == ' ' || *s == '\t')) ++s;
    if (s < end && *s == '\n') ++s;
  }
  return text;
}

// The headline in at most max_lines lines of wrap: a file name in it gives way in its middle
// first, so that the verdict around it stays; what still does not fit is cut at its end.
std::string FitHeadline(const SetupState& st, float size, float wrap, int max_lines, int* lines) {
  ImFont* font = ImGui::GetFont();
  std::string text = st.headline;
  FitLines(font, size, text, wrap, 0, lines);
  const size_t at = std::min(st.name_at, text.size()), len = std::min(st.name_len, text.size() - at);
  if (*lines > max_lines && len > 0) {
    const std::string before = text.substr(0, at), after = text.substr(at + len);
    // FitMiddle keeps the most of the name its measure lets pass; this measure passes the
    // names with which the headline keeps to its lines.
    const auto fits = [&](std::string_view name) {
      int n = 0;
      FitLines(font, size, before + std::string(name) + after, wrap, 0, &n);
      return n <= max_lines ? 0.0f : 1.0f;
    };
    text = before + FitMiddle(std::string_view(text).substr(at, len), 0.0f, fits) + after;
  }
  return FitLines(font, size, text, wrap, max_lines, lines);
}

// The STATUS box, at most max_h high: the headline, and the detail under it in the small
// font, each cut to the lines that fit (the headline first).
void Status(const SetupState& st, float s, float max_h) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  const float pad = 16 * s, gap = 6 * s;
  const float fs = ImGui::GetFontSize(), ss = FontPx(g_small);
  const bool found = st.state == 0 && !st.dialog_open;
  const std::string detail = st.dialog_open ? std::string() : st.detail;
  const float wrap = std::max(w - 2 * pad, 1.0f);
  const float text_h = max_h - 2 * pad;
  int head_lines = 0, detail_lines = 0;
  FitLines(Font(g_small), ss, detail, wrap, 0, &detail_lines);
  // The headline keeps at least one line, and leaves the detail one when it has any.
  const float for_head = text_h - (detail_lines > 0 ? gap + ss : 0.0f);
  const int head_max = std::max(1, static_cast<int>(std::floor(for_head / fs)));
  const std::string head_shown =
      st.dialog_open ? FitLines(ImGui::GetFont(), fs, "Waiting for the file dialog\xE2\x80\xA6", wrap, head_max, &head_lines)
                     : FitHeadline(st, fs, wrap, head_max, &head_lines);
  const int detail_max = detail_lines > 0 ? static_cast<int>(std::floor((text_h - head_lines * fs - gap) / ss)) : 0;
  std::string detail_shown;
  if (detail_max > 0) {
    detail_shown = FitLines(Font(g_small), ss, detail, wrap, detail_max, &detail_lines);
  } else {
    detail_lines = 0;
  }
  const float needed = pad + head_lines * fs + (detail_lines > 0 ? gap + detail_lines * ss : 0.0f) + pad;
  const float h = std::max(std::min(std::round(110 * s), max_h), needed);
  const ImVec2 max(p.x + w, p.y + h);
  dl->AddRectFilled(p, max, kStatusFill);
  dl->AddRect(p, max, found ? kFoundLine : kProblemLine, 0, 0, 1.0f);
  dl->PushClipRect(p, max, true);
  dl->AddText(ImGui::GetFont(), fs, ImVec2(p.x + pad, p.y + pad), found ? kMark : kProblem, head_shown.c_str(),
              nullptr, wrap);
  ReportPlaced("headline", head_shown.c_str(), ImVec2(p.x + pad, p.y + pad),
               ImVec2(p.x + pad + wrap, p.y + pad + head_lines * fs));
  if (detail_lines > 0) {
    dl->AddText(Font(g_small), ss, ImVec2(p.x + pad, p.y + pad + head_lines * fs + gap), kBody,
                detail_shown.c_str(), nullptr, wrap);
  }
  dl->PopClipRect();
  ImGui::Dummy(ImVec2(w, h));
}

}  // namespace

void LayoutSetup(float s) {
  const SetupState& st = SetupNow();
  const ImVec2 ds = ImGui::GetIO().DisplaySize;
  ImDrawList* bg = ImGui::GetBackgroundDrawList();
  bg->AddRectFilledMultiColor(ImVec2(0, 0), ds, 0xff280c0c, 0xff280c0c, 0xff0e0303, 0xff0e0303);
  Backdrop(bg, ds, s, 1.0f);

  const ImVec2 size(std::min(std::round(1180 * s), ds.x - 40 * s), std::min(std::round(470 * s), ds.y - 40 * s));
  ImGui::SetNextWindowPos(ImVec2(std::round((ds.x - size.x) / 2), std::round((ds.y - size.y) / 2)));
  ImGui::SetNextWindowSize(size);
  ImGui::Begin("##setup", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
  const ImVec2 wpos = ImGui::GetWindowPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The frame and its brackets lie on and outside the window's edge, past its content clip.
  ImGui::PushClipRect(ImVec2(0, 0), ds, false);
  Panel(dl, wpos, ImVec2(wpos.x + size.x, wpos.y + size.y), s, 1.0f, true);
  ImGui::PopClipRect();
  ReportPlaced("panel", "", wpos, ImVec2(wpos.x + size.x, wpos.y + size.y));
  const float right = wpos.x + size.x - ImGui::GetStyle().WindowPadding.x;

  // Title line.
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float hs = FontPx(g_head), ss = FontPx(g_small);
  const char* title = "MORVANE ARDENT \xE2\x80\x94 PC";
  dl->AddText(Font(g_head), hs, p, kTitle, title);
  const float tw = Font(g_head)->CalcTextSizeA(hs, FLT_MAX, 0, title).x;
  ReportPlaced("title", title, p, ImVec2(p.x + tw, p.y + hs));
  const char* sub = "FIRST-TIME SETUP";
  const ImVec2 sub_pos(p.x + tw + 18 * s, p.y + hs - ss - 4 * s);
  dl->AddText(Font(g_small), ss, sub_pos, kSubtitle, sub);
  ReportPlaced("subtitle", sub, sub_pos,
               ImVec2(sub_pos.x + Font(g_small)->CalcTextSizeA(ss, FLT_MAX, 0, sub).x, sub_pos.y + ss));
  dl->AddLine(ImVec2(p.x, p.y + hs + 6 * s), ImVec2(right, p.y + hs + 6 * s), kRule, 1.0f);
  dl->AddRectFilled(ImVec2(p.x, p.y + hs + 5 * s), ImVec2(p.x + 120 * s, p.y + hs + 8 * s), kMark);
  ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + hs + 22 * s));

  Section("DISC IMAGE", s);
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(kBody));
  ImGui::PushTextWrapPos(right - wpos.x);
  ImGui::TextUnformatted("The game runs from your own copy of the disc. Choose its disc image (.iso), or drop "
                         "the file on this window.");
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::Dummy(ImVec2(1, 10 * s));

  Section("STATUS", s);
  // The buttons keep the bottom of the window whatever the texts above them, with the key
  // hint beside them, or above them where they leave it too little room; the STATUS box has
  // the room between.
  const float button_h = std::round(52 * s);
  const float buttons_y = wpos.y + size.y - ImGui::GetStyle().WindowPadding.y - button_h;
  const float button_w[3] = {std::round(330 * s), std::round(220 * s), std::round(160 * s)};
  const float hint_w = Font(g_small)->CalcTextSizeA(ss, FLT_MAX, 0, kHint).x;
  const float left = ImGui::GetCursorScreenPos().x;
  const float after = left + button_w[0] + button_w[1] + button_w[2] + 2 * ImGui::GetStyle().ItemSpacing.x + 12 * s;
  const bool hint_above = after + hint_w > right;
  const float hint_line = hint_above ? ss + 8 * s : 0.0f;
  Status(st, s, buttons_y - hint_line - 18 * s - ImGui::GetCursorScreenPos().y);
  ImGui::SetCursorScreenPos(ImVec2(left, buttons_y));

  KeepAButtonFocused(st);
  const int focus = st.focus;
  if (Button("##choose", "CHOOSE DISC IMAGE\xE2\x80\xA6", button_w[0], !st.dialog_open, false, focus == 0, s))
    SetupChoose();
  ImGui::SameLine();
  if (Button("##continue", "CONTINUE", button_w[1], st.state == 0, true, focus == 1, s)) SetupContinue();
  ImGui::SameLine();
  if (Button("##quit", "QUIT", button_w[2], true, false, focus == 2, s)) SetupQuit();
  const ImVec2 hint_pos = hint_above ? ImVec2(right - hint_w, buttons_y - hint_line)
                                     : ImVec2(std::max(right - hint_w, after), buttons_y + (button_h - ss) / 2);
  dl->AddText(Font(g_small), ss, hint_pos, kBody, kHint);
  ReportPlaced("hint", kHint, hint_pos, ImVec2(hint_pos.x + hint_w, hint_pos.y + ss));
  ImGui::End();

  // The held Ctrl key counts as well as the modifier state (scripted key events carry none).
  const bool ctrl = ImGui::GetIO().KeyCtrl || ImGui::IsKeyDown(SDL_SCANCODE_LCTRL) || ImGui::IsKeyDown(SDL_SCANCODE_RCTRL);
  const bool ctrl_o = ctrl && ImGui::IsKeyPressed(SDL_SCANCODE_O, false);
  if (ctrl_o || KeyPressed(kPadFaceUp, false)) SetupChoose();
}

void SetupFrame(const Stats& stats) {
  SetupTakeDialog();
  UpdateCursor();
  float scale = 1.0f, fb = 1.0f;
  const FrameStart start = BeginImGuiFrame(Now(), &scale, &fb);
  if (start == FrameStart::kNoFonts) {
    // Nothing of the screen can be shown, so the player could never answer it.
    Log("setup screen: no fonts to draw it; answering quit");
    SetupQuit();
  }
  if (start != FrameStart::kDrawn) return;
  LayoutSetup(scale);
  EndImGuiFrame();
}

}  // namespace mrvmenu
