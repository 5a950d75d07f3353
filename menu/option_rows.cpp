#include "menu/option_rows.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "config/mrvcfg.h"
#include "menu/layout_report.h"
#include "menu/menu_input.h"
#include "menu/menu_look.h"
#include "menu/option_rows_test.h"
#include "menu/row_rules.h"
#include "menu/sdl_glue.h"

namespace mrvmenu {

namespace {

constexpr uint32_t kValueDefault = Rgba(150, 162, 205, 255);
constexpr uint32_t kIdleArrow = Rgba(150, 180, 235, 70);
constexpr uint32_t kPanelFill = Rgba(10, 10, 34, 150);
constexpr uint32_t kPanelBrackets = Rgba(150, 180, 235, 255);
constexpr uint32_t kHotFill = Rgba(60, 76, 150, 90);
constexpr uint32_t kHotGradient = Rgba(118, 214, 255, 46);
constexpr uint32_t kIdleFill = Rgba(8, 8, 30, 80);
constexpr uint32_t kTrack = Rgba(150, 180, 235, 40);
constexpr uint32_t kFixedCell = Rgba(150, 180, 235, 18);

test::RowObserver g_observer = nullptr;

float g_scale = 1.0f;
float g_bottom = 0.0f;
const char* g_disable_note = nullptr;
bool g_focus_req = false;
bool g_take_first = false;
bool g_held = false;
std::string g_focus, g_first;          // description candidates of this frame
std::string g_shown;                    // what the panel shows, kept across frames
std::string g_desc_drawn;               // the description the panel drew last
std::string g_edit_key;                 // key of the open text field, empty when none
std::string g_edit_list;                // id of the row list the open field belongs to
std::string g_edit_buf;                 // the text being edited, as long as it needs to be
std::string g_edit_start;               // the value when the field opened
std::string g_refocus_key;              // the row of a field left by key takes the focus back
bool g_edit_focus = false;              // the field takes keyboard focus on its first frame
bool g_edit_caret_end = false;          // once it has the keyboard, the caret goes to the text's end
bool g_edit_was_active = false;
bool g_edit_refused = false;            // the settings store refused the text once
bool g_edit_show_note = false;          // the list still has to scroll the reason into view
int g_edit_frames = 0;
std::string g_list;                     // id of the row list being drawn
ImVec2 g_list_size(-1.0f, -1.0f);       // its size in the last frame
bool g_list_resized = false;            // it changed in this frame: the focus is scrolled into view
int g_edit_closed_frame = -1;           // frame in which a field closed (its keys are spent)
std::string g_clicked_away_key;         // the row of the field a click closed in that frame

struct RowView {
  const char* value = "";
  bool is_default = false;
  bool arrows = false;
  const char* tag = nullptr;
};

// Where a row was drawn, for what a row kind adds to it.
struct RowGeom {
  ImVec2 p;
  float w = 0, h = 0;
};

// The row being drawn, described to the test observer once Row has laid it out.
test::RowRecord g_record;
bool g_record_open = false;

void Report(const char* key, const char* label, char kind, const char* help) {
  if (!g_observer) return;
  g_record = test::RowRecord{};
  test::RowRecord& r = g_record;
  r.key = key;
  r.label = label;
  r.kind = kind;
  r.help = help ? help : "";
  r.disabled = g_disable_note != nullptr;
  // The row's rectangle, as Row lays it out from the cursor.
  const ImVec2 p = ImGui::GetCursorScreenPos();
  r.x0 = p.x + 3 * g_scale;
  r.y0 = p.y;
  r.x1 = r.x0 + ImGui::GetContentRegionAvail().x - 6 * g_scale;
  r.y1 = p.y + std::floor(2.15f * ImGui::GetFontSize());
  g_record_open = true;
}

void ReportDone(const std::string& value, float value_x0, float label_x1) {
  if (!g_observer || !g_record_open) return;
  g_record.value = value;
  g_record.value_x0 = value_x0;
  g_record.label_x1 = label_x1;
  g_record_open = false;
  g_observer(g_record);
}

// The first row of a list (scrolled to the top), or the row a text field was left on.
void TakeFocus(ImGuiID id, bool first) {
  NavFocus(id);
  if (first) ImGui::SetScrollY(0.0f);
  g_take_first = false;
  g_refocus_key.clear();
}

// After a resize the list keeps its scroll, which may leave the focused row out of view:
// the row (or cell, or open field) with the focus scrolls back into it.
void KeepFocusInView(ImGuiID id, ImVec2 min, ImVec2 max) {
  if (g_list_resized && id != 0 && GImGui->NavId == id) {
    ImGui::ScrollToBringRectIntoView(ImGui::GetCurrentWindow(), ImRect(min, max));
  }
}

float TextWidth(float size, std::string_view text) {
  return ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

void Text(ImDrawList* dl, float size, ImVec2 pos, uint32_t colour, const char* text,
          const ImVec4* clip = nullptr) {
  dl->AddText(ImGui::GetFont(), size, pos, colour, text, nullptr, 0.0f, clip);
}

void RowFrame(ImVec2 min, ImVec2 max, bool hot, bool dim) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float s = g_scale;
  if (!hot) {
    dl->AddRectFilled(min, max, kIdleFill);
    dl->AddRect(min, max, Rgba(150, 180, 235, dim ? 22 : 45), 0.0f, 0, 1.0f);
    return;
  }
  dl->AddRectFilled(min, max, kHotFill);
  const float gx = min.x + 0.6f * (max.x - min.x);
  const uint32_t clear = kHotGradient & 0x00FFFFFFu;
  dl->AddRectFilledMultiColor(min, ImVec2(gx, max.y), kHotGradient, clear, clear, kHotGradient);
  dl->AddRect(min, max, dim ? Rgba(118, 214, 255, 90) : kAccent, 0.0f, 0, 1.0f);
  DrawBrackets(dl, ImVec2(min.x - 3 * s, min.y - 3 * s), ImVec2(max.x + 3 * s, max.y + 3 * s),
               kAccent, 8 * s, 1.5f * s);
  dl->AddRectFilled(min, ImVec2(min.x + 3 * s, max.y), kAccent);
}

void FitText(ImDrawList* dl, float x0, float x1, float y, float h, uint32_t colour,
             const char* text, bool centre) {
  float size = ImGui::GetFontSize();
  float width = TextWidth(size, text);
  const float box = x1 - x0;
  if (width > box && width > 0.0f) {
    size = std::max(0.65f * size, size * box / width);
    width = TextWidth(size, text);
  }
  const float x = centre && width < box ? x0 + (box - width) / 2 : x0;
  const ImVec4 clip(x0, y, x1, y + h);
  Text(dl, size, ImVec2(x, y + (h - size) / 2), colour, text, &clip);
}

struct Columns {
  float cell[3];
  float width;
};

Columns BindColumns(float x, float w) {
  const float lw = std::floor(0.3f * w);
  const float g = std::floor(8 * g_scale);
  Columns c;
  c.width = std::floor((w - lw - 3 * g) / 3);
  c.cell[0] = x + lw + g;
  c.cell[1] = x + lw + 2 * g + c.width;
  c.cell[2] = x + lw + 3 * g + 2 * c.width;
  return c;
}

void StepKeys(int* result) {
  if (KeyPressed(kPadDpadLeft, true) || KeyPressed(kKeyLeft, true)) *result = kRowLeft;
  if (KeyPressed(kPadDpadRight, true) || KeyPressed(kKeyRight, true)) *result = kRowRight;
  for (MenuKey k : {kPadDpadLeft, kKeyLeft, kPadDpadRight, kKeyRight}) {
    if (KeyDownDuration(k) > 0.8f) g_held = true;
    SetKeyOwner(k);  // ImGui's navigation must not move sideways
  }
  const ImGuiDir dir = GImGui->NavMoveDir;
  if (*result != kRowNone && (dir == ImGuiDir_Left || dir == ImGuiDir_Right)) ImGui::NavMoveRequestCancel();
}

// A value too wide for its row is shortened in the middle, so that the label and both ends
// of the value stay visible: it leaves the label its width and a gap, but never takes less
// than 40 % of the row's text span.
std::string ShownValue(const char* value, const char* label, float label_x, float value_right, bool arrows) {
  const float fs = ImGui::GetFontSize();
  const float arrow = arrows ? 0.36f * fs + 0.5f * fs : 0.0f;  // the left arrow and its gap
  const float span = value_right - arrow - label_x;
  const float room = std::max(span - TextWidth(fs, label) - fs, 0.4f * span);
  return FitMiddle(value, room, [fs](std::string_view t) { return TextWidth(fs, t); });
}

int Row(const char* key, const char* label, const char* help, const RowView& view,
        RowGeom* geom = nullptr) {
  const mrvcfg::KeyInfo* info = mrvcfg::Find(key);
  const char* note = g_disable_note;
  g_disable_note = nullptr;
  const bool disabled = note != nullptr;
  const float s = g_scale;
  const float fs = ImGui::GetFontSize();
  ImGui::PushID(key);

  ImVec2 p = ImGui::GetCursorScreenPos();
  p.x += 3 * s;
  const float w = ImGui::GetContentRegionAvail().x - 6 * s;
  const float h = std::floor(2.15f * fs);
  ImGui::SetCursorScreenPos(p);
  const bool pressed = ImGui::InvisibleButton("##row", ImVec2(std::max(w, 1.0f), h));
  const ImGuiID id = ImGui::GetItemID();
  const bool hovered = ImGui::IsItemHovered();  // where a click on the value's arrows fell
  if (g_take_first) {
    TakeFocus(id, true);
  } else if (!g_refocus_key.empty() && g_refocus_key == key) {
    TakeFocus(id, false);
  }
  PointerTakesFocus(id);
  KeepFocusInView(id, p, ImVec2(p.x + w, p.y + h));

  int result = pressed && !disabled ? kRowActivate : kRowNone;
  g_held = false;
  const bool focused = NavFocused(id);
  const char* desc_key = info ? key : nullptr;
  if (focused) {
    if (!disabled) StepKeys(&result);
    g_focus = DescText(help, desc_key, note);
  }
  if (g_first.empty()) g_first = DescText(help, desc_key, note);

  // The focused row alone looks selected: a pointer resting on another row has not moved
  // onto it, and Enter would not act on it.
  const bool hot = focused;
  RowFrame(p, ImVec2(p.x + w, p.y + h), hot, disabled);

  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float y1 = p.y + 0.22f * fs, y2 = p.y + 1.22f * fs;
  const float xr = p.x + w - 16 * s;
  const ImVec2 label_pos(p.x + 16 * s, y1);
  const bool has_value = view.value && *view.value;
  const bool arrows = view.arrows && has_value;
  const float a = 0.36f * fs;
  const float xv = arrows ? xr - a - 0.5f * fs : xr;
  const std::string value = has_value ? ShownValue(view.value, label, label_pos.x, xv, arrows) : std::string();
  const float value_w = has_value ? TextWidth(fs, value) : 0.0f;
  float clip_end = xr;
  if (arrows) {
    const float cy = y1 + 0.52f * fs, ah = 0.8f * a;
    const float xl = xv - value_w - 0.5f * fs - a;
    const uint32_t arrow = disabled ? kDisabledText : hot ? kAccent : kIdleArrow;
    dl->AddTriangleFilled(ImVec2(xr - a, cy - ah), ImVec2(xr, cy), ImVec2(xr - a, cy + ah), arrow);
    dl->AddTriangleFilled(ImVec2(xl + a, cy - ah), ImVec2(xl, cy), ImVec2(xl + a, cy + ah), arrow);
    if (result == kRowActivate && hovered) {
      const float mx = ImGui::GetIO().MousePos.x;
      if (mx >= xl - 0.5f * fs && mx <= xl + a + 0.5f * fs) {
        result = kRowLeft;
      } else if (mx >= xr - a - 0.5f * fs && mx <= xr + 0.5f * fs) {
        result = kRowRight;
      }
    }
    clip_end = xl;
  } else if (has_value) {
    clip_end = xr - value_w;
  }
  if (has_value) {
    const uint32_t colour = disabled ? kDisabledText : view.is_default ? kValueDefault : kLightText;
    Text(dl, fs, ImVec2(xv - value_w, y1), colour, value.c_str());
  }
  const char* tag = view.tag ? view.tag : view.is_default ? "DEFAULT" : nullptr;
  if (tag) {
    const float ts = 0.7f * fs;
    Text(dl, ts, ImVec2(xv - TextWidth(ts, tag), y2), view.tag ? kWarnAmber : kHeadingGrey, tag);
  }
  const ImVec4 label_clip(p.x, p.y, clip_end - 0.6f * fs, p.y + h);
  if (disabled) {
    Text(dl, fs, label_pos, kDisabledText, label, &label_clip);
    Text(dl, 0.7f * fs, ImVec2(label_pos.x, y2), kWarnAmber, note, &label_clip);
  } else {
    Text(dl, fs, label_pos, kLightText, label, &label_clip);
    if (info && !info->live) Text(dl, 0.7f * fs, ImVec2(label_pos.x, y2), kHeadingGrey, "AFTER RESTART", &label_clip);
  }
  if (geom) *geom = RowGeom{p, w, h};
  ReportDone(value, clip_end, label_pos.x + TextWidth(fs, label));
  ImGui::PopID();
  return disabled ? kRowNone : result;
}

const mrvcfg::KeyInfo* Info(const char* key) { return mrvcfg::Find(key); }

// The key that opened a text field must not also close it with its repeats: it stays away
// from the field until it has been released.
void HoldBackActivateKeys() {
  for (MenuKey k : {kKeyEnter, kPadFaceDown})
    if (KeyDown(k)) SetKeyOwner(k);
}

int DefaultInt(const mrvcfg::KeyInfo* info, int fallback) {
  return info ? static_cast<int>(strtol(info->def, nullptr, 10)) : fallback;
}

// A field just opened has its caret at the end of its text, nothing selected (ImGui selects
// the whole text of a field it focuses for the first time): what the player types at once,
// Backspace first, edits the value as it stands.
int CaretToTheEnd(ImGuiInputTextCallbackData* data) {
  if (g_edit_caret_end && data->EventFlag == ImGuiInputTextFlags_CallbackAlways) {
    data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
    g_edit_caret_end = false;
  }
  return 0;
}

// The open text field of opt_edit over its row; under it, once Enter was refused, why the
// settings file cannot keep the text.
bool EditField(const char* key, const char* help) {
  const float s = g_scale, fs = ImGui::GetFontSize();
  ImGui::PushID(key);
  ImVec2 p = ImGui::GetCursorScreenPos();
  p.x += 3 * s;
  const float w = ImGui::GetContentRegionAvail().x - 6 * s;
  const float h = std::floor(2.15f * fs);
  const char* refusal = g_edit_refused ? mrvcfg::Refusal(g_edit_buf) : nullptr;
  std::string note;
  float note_h = 0.0f;
  const float note_fs = 0.7f * fs, note_w = std::max(w - 32 * s, 1.0f);
  if (refusal) {
    note = std::string("Not stored: ") + refusal + ".";
    note_h = std::ceil(ImGui::GetFont()->CalcTextSizeA(note_fs, FLT_MAX, note_w, note.c_str()).y + 0.35f * fs);
  }
  // The row grows by the reason. Until the list has scrolled all of it into view the reason
  // waits (the row keeps its place for it), so that it never shows cut; a list too short
  // for it shows it at once, and no reason waits more than a few frames.
  bool show_note = refusal != nullptr;
  if (refusal && g_edit_show_note) {
    ImGuiWindow* list = ImGui::GetCurrentWindow();
    const ImRect whole(p, ImVec2(p.x + w, p.y + h + note_h));
    ImRect view = list->InnerRect;
    view.Expand(1.0f);
    if (view.Contains(whole) || whole.GetHeight() > view.GetHeight() || g_edit_frames >= 4) {
      g_edit_show_note = false;
    } else {
      ImGui::ScrollToBringRectIntoView(list, whole);
      show_note = false;
    }
  }
  RowFrame(p, ImVec2(p.x + w, p.y + h + (show_note ? note_h : 0.0f)), true, false);
  if (show_note) {
    ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), note_fs, ImVec2(p.x + 16 * s, p.y + h - 0.1f * fs),
                                        kWarnAmber, note.c_str(), nullptr, note_w);
  }
  ImGui::SetCursorScreenPos(ImVec2(p.x + 16 * s, p.y + 0.3f * fs));
  ImGui::SetNextItemWidth(w - 32 * s);
  if (g_edit_focus) {
    ImGui::SetKeyboardFocusHere();
    g_edit_focus = false;
  }
  const bool enter = ImGui::InputText("##edit", &g_edit_buf,
                                      ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackAlways,
                                      CaretToTheEnd);
  const bool active = ImGui::IsItemActive();
  // The field takes the keyboard a few frames after the Enter that opened it (the focus
  // asked for is given on a later frame, and ImGui drops what is typed on the frame it takes
  // it). Until then what the player types, edit keys and characters alike, waits its turn.
  if (!active) GlueHoldKeys();
  KeepFocusInView(ImGui::GetItemID(), p, ImVec2(p.x + w, p.y + h + note_h));
  std::string desc = help ? help : "";
  desc += "\n\nEnter keeps the text, Esc cancels. Closing the menu (F1) leaves the text here for when it "
          "opens again. Empty: the default.";
  g_focus = DescText(desc.c_str(), Info(key) ? key : nullptr, nullptr);
  ImGui::SetCursorScreenPos(p);
  ImGui::Dummy(ImVec2(w, h + note_h));
  ImGui::PopID();
  ReportDone("", p.x + w, p.x);

  g_edit_was_active = g_edit_was_active || active;
  ++g_edit_frames;
  bool changed = false;
  // Only a text the player changed is stored.
  if (enter && (g_edit_buf == g_edit_start || g_edit_buf == mrvcfg::Get(key))) {
    g_edit_key.clear();
  } else if (enter && mrvcfg::Set(key, g_edit_buf)) {
    g_edit_key.clear();
    changed = true;
  } else if (enter) {
    // Refused: the field stays open with the reason under it, for the player to mend the text.
    g_edit_refused = true;
    g_edit_show_note = true;
    g_edit_focus = true;
    g_edit_was_active = false;
    g_edit_frames = 0;
    HoldBackActivateKeys();
  } else if (!active && (g_edit_was_active || g_edit_frames > 2)) {
    g_edit_key.clear();  // Esc or a click elsewhere: nothing is stored
  }
  if (g_edit_key.empty()) {
    g_edit_closed_frame = ImGui::GetFrameCount();
    // Left by Enter or Esc, the row takes the focus back; a click gave it to what was clicked,
    // unless the click fell on nothing (opt_click_on_nothing).
    const ImGuiIO& io = ImGui::GetIO();
    const bool clicked = std::any_of(std::begin(io.MouseClicked), std::end(io.MouseClicked), [](bool c) { return c; });
    g_clicked_away_key = clicked ? key : "";
    if (!clicked) g_refocus_key = key;
  }
  return changed;
}

}  // namespace

void opt_focus_first() {
  g_focus_req = true;
  g_refocus_key.clear();
}

void opt_reserve_bottom(float height) { g_bottom = height; }

void opt_disable_next(const char* note) { g_disable_note = note; }

void opt_click_on_nothing() {
  if (g_edit_closed_frame == ImGui::GetFrameCount() && !g_clicked_away_key.empty()) {
    g_refocus_key = g_clicked_away_key;
  }
}

bool opt_editing() {
  return !g_edit_key.empty() || g_edit_closed_frame == ImGui::GetFrameCount();
}

void opt_begin(const char* id, float scale) {
  g_take_first = g_focus_req;
  g_focus_req = false;
  g_list = id;
  if (g_take_first && !g_edit_key.empty()) {
    if (g_edit_list == g_list) {
      // The menu opens again on the list of a field it closed over: the field, with the text
      // it held, takes the focus instead of the first row.
      g_take_first = false;
      g_edit_focus = true;
      g_edit_was_active = false;
      g_edit_frames = 0;
    } else {
      g_edit_key.clear();  // another list: the field is left unstored
    }
  }
  g_scale = scale;
  if (g_take_first) ImGui::NavMoveRequestCancel();
  g_focus.clear();
  g_first.clear();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  ImGui::PushID(id);
  ImGui::BeginChild("##rows", ImVec2(std::floor(0.6f * avail.x), avail.y - g_bottom), false,
                    ImGuiWindowFlags_NavFlattened);
  const ImVec2 size = ImGui::GetWindowSize();
  g_list_resized = g_list_size.x >= 0.0f && (size.x != g_list_size.x || size.y != g_list_size.y);
  g_list_size = size;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 6 * scale));
  ImGui::Dummy(ImVec2(0, 2 * scale));
}

DescriptionFit FitDescription(const std::string& text, float width, float height) {
  const float fs = ImGui::GetFontSize();
  const auto fits = [&](float k) {
    return ImGui::GetFont()->CalcTextSizeA(fs * k, FLT_MAX, std::max(width, 1.0f), text.c_str()).y <= height;
  };
  // Whole twentieths, so that the size does not wander with the pixel.
  for (int twentieths = 20; twentieths / 20.0f >= kDescriptionMinScale; --twentieths) {
    if (fits(twentieths / 20.0f)) return DescriptionFit{twentieths / 20.0f, true};
  }
  return DescriptionFit{kDescriptionMinScale, false};
}

void opt_end() {
  ImGui::PopStyleVar();
  ImGui::EndChild();
  if (!g_focus.empty()) {
    g_shown = g_focus;
  } else if (g_shown.empty()) {
    g_shown = g_first;
  }
  const float s = g_scale;
  ImGui::SameLine();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const ImVec2 min(p.x + 22 * s, p.y);
  const ImVec2 max(p.x + avail.x, p.y + avail.y - g_bottom);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(min, max, kPanelFill);
  dl->AddRect(min, max, kFaintLine, 0.0f, 0, 1.0f);
  DrawBrackets(dl, min, max, kPanelBrackets, 12 * s, 1.5f * s);
  Text(dl, 0.72f * ImGui::GetFontSize(), ImVec2(min.x + 14 * s, min.y + 8 * s), kHeadingGrey, "DESCRIPTION");
  ReportPlaced("description", g_shown.c_str(), min, max);
  ImGui::SetCursorScreenPos(ImVec2(min.x, min.y + 30 * s));
  // A description too long for the panel is set smaller, down to a floor that stays legible;
  // what still does not fit scrolls (the wheel over the panel). A new description starts at
  // its top.
  const ImVec2 pad(14 * s, 6 * s);
  const ImVec2 size(max.x - min.x, avail.y - g_bottom - 32 * s);
  const DescriptionFit fit = FitDescription(g_shown, size.x - 2 * pad.x, size.y - 2 * pad.y);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, pad);
  ImGui::BeginChild("##desc", size, false,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_AlwaysUseWindowPadding |
                        (fit.fits ? ImGuiWindowFlags_NoScrollbar : 0));
  if (g_shown != g_desc_drawn) {
    ImGui::SetScrollY(0.0f);
    g_desc_drawn = g_shown;
  }
  ImGui::SetWindowFontScale(fit.scale);
  ImGui::PushTextWrapPos(0.0f);
  const ImVec2 text_at = ImGui::GetCursorScreenPos();
  ImGui::TextUnformatted(g_shown.c_str());
  ReportPlaced("description text", g_shown.c_str(), text_at, ImGui::GetItemRectMax());
  ImGui::PopTextWrapPos();
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::PopID();
}

void opt_group(const char* title) {
  const float s = g_scale;
  ImGui::Dummy(ImVec2(0, 4 * s));
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float aw = ImGui::GetContentRegionAvail().x;
  const float gs = 0.8f * ImGui::GetFontSize();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float x = p.x + 3 * s;
  dl->AddRectFilled(ImVec2(x, p.y + 0.25f * gs), ImVec2(x + 0.5f * gs, p.y + 0.75f * gs), kAccent);
  Text(dl, gs, ImVec2(x + 0.9f * gs, p.y), kAccent, title);
  const float line_x = x + 1.4f * gs + TextWidth(gs, title);
  dl->AddLine(ImVec2(line_x, p.y + 0.55f * gs), ImVec2(p.x + aw - 3 * s, p.y + 0.55f * gs), kFaintLine, 1.0f);
  ImGui::Dummy(ImVec2(aw, 1.15f * gs));
}

void opt_text(const char* text, bool warn) {
  ImGui::PushStyleColor(ImGuiCol_Text, warn ? kWarnAmber : kValueDefault);
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

bool opt_toggle(const char* key, const char* label, const char* help) {
  Report(key, label, 't', help);
  const mrvcfg::KeyInfo* info = Info(key);
  const bool on = mrvcfg::GetBool(key);
  const bool def_on = info && strcmp(info->def, "0") != 0;
  RowView view;
  view.value = on ? "ON" : "OFF";
  view.is_default = on == def_on;
  if (Row(key, label, help, view) == kRowNone) return false;
  mrvcfg::Set(key, on ? "0" : "1");
  return true;
}

bool opt_choice(const char* key, const char* label, const char* const* labels, const char* help) {
  Report(key, label, 'c', help);
  const mrvcfg::KeyInfo* info = Info(key);
  const std::vector<std::string> options = DomainOptions(info ? info->domain : nullptr);
  if (g_record_open && labels) {
    for (size_t i = 0; i < options.size(); ++i) g_record.labels.emplace_back(labels[i]);
  }
  const std::string cur = mrvcfg::Get(key);
  int index = -1, def_index = -1;
  for (int i = 0; i < static_cast<int>(options.size()); ++i) {
    if (options[i] == cur) index = i;
    if (info && options[i] == info->def) def_index = i;
  }
  RowView view;
  view.value = index < 0 ? cur.c_str() : labels ? labels[index] : options[index].c_str();
  view.is_default = def_index == index;
  view.arrows = true;
  const int r = Row(key, label, help, view);
  if (r == kRowNone || options.empty()) return false;
  if (index < 0) return mrvcfg::Set(key, options[0]);
  const int next = IndexStep(index, static_cast<int>(options.size()), r);
  return next != index && mrvcfg::Set(key, options[next]);
}

bool opt_slider(const char* key, const char* label, int lo, int hi, int step, const char* fmt,
                const char* help, const char* zero_text) {
  Report(key, label, 's', help);
  if (g_record_open) {
    g_record.lo = lo;
    g_record.hi = hi;
    g_record.step = step;
    g_record.format = fmt;
    g_record.zero_text = zero_text ? zero_text : "";
  }
  const int v = mrvcfg::GetInt(key);
  char text[48];
  if (zero_text && v == 0) {
    snprintf(text, sizeof text, "%s", zero_text);
  } else {
    snprintf(text, sizeof text, fmt, v);
  }
  RowView view;
  view.value = text;
  view.is_default = v == DefaultInt(Info(key), lo);
  view.arrows = true;
  RowGeom g;
  const int r = Row(key, label, help, view, &g);
  // The track under the row, filled to the value (a value outside the range stops at an end).
  const float s = g_scale;
  const ImVec2 t0(g.p.x + 18 * s, g.p.y + g.h - 4 * s);
  const ImVec2 t1(g.p.x + 0.45f * ImGui::GetContentRegionAvail().x, t0.y + 2 * s);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(t0, t1, kTrack);
  const float fill = TrackFill(v, lo, hi);
  if (fill > 0.0f) dl->AddRectFilled(t0, ImVec2(t0.x + (t1.x - t0.x) * fill, t1.y), kAccent);
  if (r == kRowNone) return false;
  const int next = SliderStep(v, lo, hi, step, r, g_held);
  return next != v && mrvcfg::Set(key, std::to_string(next));
}

bool opt_edit(const char* key, const char* label, const char* help) {
  Report(key, label, 'e', help);
  if (g_edit_key == key) return EditField(key, help);
  const mrvcfg::KeyInfo* info = Info(key);
  const std::string value = mrvcfg::Get(key);
  const std::string shown = EditShown(value);
  RowView view;
  view.value = shown.c_str();
  view.is_default = info && value == info->def;
  if (Row(key, label, help, view) != kRowActivate) return false;
  HoldBackActivateKeys();
  GlueHoldKeys();  // what is typed next is the field's
  g_edit_caret_end = true;
  g_edit_key = key;
  g_edit_list = g_list;
  g_edit_buf = value;
  g_edit_start = value;
  g_edit_focus = true;
  g_edit_was_active = false;
  g_edit_refused = false;
  g_edit_frames = 0;
  return false;
}

bool opt_auto(const char* key, const char* label, const char* help) {
  const mrvcfg::KeyInfo* info = Info(key);
  if (!info) return false;
  const char* domain = info->domain;
  if (domain && strcmp(domain, "0|1") == 0) return opt_toggle(key, label, help);
  if (domain && strchr(domain, '|')) return opt_choice(key, label, nullptr, help);
  if (domain && strstr(domain, "..")) {
    const int lo = static_cast<int>(strtol(domain, nullptr, 10));
    const int hi = static_cast<int>(strtol(strstr(domain, "..") + 2, nullptr, 10));
    return opt_slider(key, label, lo, hi, 1, "%d", help, nullptr);
  }
  return opt_edit(key, label, help);
}

bool opt_list(const char* id, const char* label, const char* const* names, int count, int* index,
              const char* fallback, const char* help) {
  Report(id, label, 'l', help);
  RowView view;
  view.value = *index >= 0 && *index < count ? names[*index] : fallback;
  view.arrows = true;
  const int r = Row(id, label, help, view);
  if (r == kRowNone || count <= 0) return false;
  if (*index < 0) {
    *index = 0;
    return true;
  }
  const int next = IndexStep(*index, count, r);
  if (next == *index) return false;
  *index = next;
  return true;
}

bool opt_button(const char* id, const char* label, const char* help, const char* value) {
  Report(id, label, 'b', help);
  RowView view;
  view.value = value ? value : "";
  return Row(id, label, help, view) == kRowActivate;
}

int opt_info(const char* id, const char* label, const char* value, const char* help) {
  Report(id, label, 'i', help);
  RowView view;
  view.value = value ? value : "";
  return Row(id, label, help, view);
}

void opt_bind_header(const char* a, const char* b, const char* c) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float aw = ImGui::GetContentRegionAvail().x;
  const float fs = ImGui::GetFontSize(), ts = 0.75f * fs;
  const Columns cols = BindColumns(p.x, aw);
  const char* titles[3] = {a, b, c};
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (int i = 0; i < 3; ++i) {
    const float x = cols.cell[i] + (cols.width - TextWidth(ts, titles[i])) / 2;
    Text(dl, ts, ImVec2(x, p.y), kHeadingGrey, titles[i]);
  }
  ImGui::Dummy(ImVec2(aw, 0.9f * fs));
}

int opt_bind_row(const char* id, const char* label, const char* help, const char* const* values,
                 const bool* enabled) {
  ImGui::PushID(id);
  const float s = g_scale, fs = ImGui::GetFontSize();
  const float h = std::floor(1.75f * fs);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float aw = ImGui::GetContentRegionAvail().x;
  const Columns cols = BindColumns(p.x, aw);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  FitText(dl, p.x + 12 * s, cols.cell[0] - 0.3f * fs, p.y, h, kLightText, label, false);
  int result = -1;
  bool any_focus = false;
  for (int i = 0; i < 3; ++i) {
    const char* text = values[i] && *values[i] ? values[i] : "-";
    const ImVec2 min(cols.cell[i], p.y), max(cols.cell[i] + cols.width, p.y + h);
    if (!enabled[i]) {
      dl->AddRect(min, max, kFixedCell, 0.0f, 0, 1.0f);
      FitText(dl, min.x + 6 * s, max.x - 6 * s, p.y, h, kDisabledText, text, true);
      continue;
    }
    ImGui::SetCursorScreenPos(min);
    ImGui::PushID(i);
    const bool clicked = ImGui::InvisibleButton("##cell", ImVec2(std::max(cols.width, 1.0f), h));
    const ImGuiID cell = ImGui::GetItemID();
    ImGui::PopID();
    if (g_take_first) TakeFocus(cell, true);
    PointerTakesFocus(cell);
    KeepFocusInView(cell, min, max);
    if (clicked) result = i;
    const bool focused = NavFocused(cell);
    if (focused && (KeyPressed(kKeyDelete, false) || KeyPressed(kKeyBackspace, false) ||
                    KeyPressed(kPadFaceLeft, false))) {
      result = 10 + i;
    }
    any_focus = any_focus || focused;
    RowFrame(min, max, focused, false);
    FitText(dl, min.x + 6 * s, max.x - 6 * s, p.y, h, *text == '-' && !text[1] ? kDisabledText : kLightText,
            text, true);
  }
  const std::string desc = help ? help : "";
  if (any_focus) g_focus = desc;
  if (g_first.empty()) g_first = desc;
  ImGui::SetCursorScreenPos(p);
  ImGui::Dummy(ImVec2(aw, h));
  ImGui::PopID();
  return result;
}

namespace test {

void SetRowObserver(RowObserver observer) { g_observer = observer; }

}  // namespace test
}  // namespace mrvmenu
