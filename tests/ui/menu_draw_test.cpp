// The game menu drawn into a draw list, read back by the colours and glyphs it used: text
// runs with their inline controls and fitting, numbers, bars recoloured and as wide as their
// value, boxes as frames or fitted panels, pieces anchored to the UI area's edges in 4:3 and
// widescreen; the title and pause screens with their entries and what a click on them
// publishes; the settings hint; the skip prompt's fade and fill and the caption's lines.
#include <SDL.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "config/mrvcfg.h"
#include "host/gpu_shm.h"
#include "input/mrvinput.h"
#include "platform/game/menu_list.h"
#include "ui/game_menu.h"
#include "ui/gpu_ui_pointer.h"
#include "ui/layout.h"
#include "ui/mrvui.h"
#include "ui/pointer.h"
#include "ui/widgets.h"
#include "ui_draw_fixture.h"

namespace {

using mrvgame::MenuList;
using mrvui::Rgba;

constexpr uint32_t kText = Rgba(232, 238, 252, 255);        // text runs, headings, key tags
constexpr uint32_t kDimEntry = Rgba(150, 162, 205, 255);    // title entries not selected
constexpr uint32_t kNearWhite = Rgba(236, 240, 232, 255);   // numbers of a white colour
constexpr uint32_t kPanelTop = Rgba(30, 30, 76, 226);       // a panel's gradient, full opacity
constexpr uint32_t kNavyBar = Rgba(0x34, 0x40, 0x8C, 0);    // purple bars recoloured
constexpr float kW = 1024, kH = 768;                        // the picture: K 768/448, Kx 2

class MenuDrawTest : public uitest::DrawTest {
protected:
  void SetUp() override {
    DrawTest::SetUp();
    mrvui::test::PointerReset(100.0);
    mrvui::PointerInit(shm_.data());
    mrvui::MenuInit(shm_.data());
    mrvui::test::MenuReset();
    mrvui::test::SkipReset();
    mrvui::AnimFrame(1.0);
    for (int c = 32; c < 127; ++c) {
      const ImFontGlyph* g = font_->FindGlyphNoFallback(static_cast<ImWchar>(c));
      if (g && g->Visible) glyph_at_[{g->U0, g->V0}] = static_cast<char>(c);
    }
  }
  void TearDown() override {
    mrvui::MenuInit(nullptr);
    mrvui::PointerInit(nullptr);
    DrawTest::TearDown();
  }

  GpuUiMenu& Block() { return *reinterpret_cast<GpuUiMenu*>(shm_.data() + kGpuUiMenuOffset); }
  GpuUiPointer& Record() { return *reinterpret_cast<GpuUiPointer*>(shm_.data() + kGpuUiPointerOffset); }

  // Publishes the list and draws it over a kW x kH picture at (x, 0); the first vertex drawn.
  int Draw(const MenuList& list, float x = 0, float w = kW, float h = kH) {
    list.Fill(Block(), 5);
    Block().seq += 2;
    mrvui::MenuActive(5);
    const int first = list_->VtxBuffer.Size;
    mrvui::PointerBegin();
    mrvui::MenuDraw(list_, font_, x, 0, w, h);
    return first;
  }
  float K() const { return kH / 448; }

  // The glyphs drawn in colour from vertex `first` on, in drawing order (spaces draw none).
  std::string TextIn(uint32_t colour, int first = 0, std::vector<ImVec2>* at = nullptr) const {
    std::string out;
    for (int i = first; i + 3 < list_->VtxBuffer.Size; ++i) {
      const ImDrawVert& v = list_->VtxBuffer[i];
      if (v.col != colour) continue;
      const auto g = glyph_at_.find({v.uv.x, v.uv.y});
      if (g == glyph_at_.end() || list_->VtxBuffer[i + 2].col != colour) continue;
      out += g->second;
      if (at) at->push_back(v.pos);
      i += 3;
    }
    return out;
  }
  bool HasVertexAtX(uint32_t colour, float x, int first) const {
    for (const ImVec2& p : Vertices(colour, first)) {
      if (std::fabs(p.x - x) < 1e-3f) return true;
    }
    return false;
  }
  // A left click at a window point, after the frame's hits were registered.
  bool ClickAt(ImVec2 p) {
    mrvui::PointerMove(p.x, p.y);
    mrvui::PointerButton(1, true);
    mrvui::PointerButton(1, false);
    return mrvui::PointerEnd(nullptr, 0, 0, kW, kH, true, false);
  }

  std::vector<uint8_t> shm_ = std::vector<uint8_t>(kGpuUiMenuOffset + sizeof(GpuUiMenu));
  std::map<std::pair<float, float>, char> glyph_at_;
};

// --- text runs ----------------------------------------------------------------------------

// Ops that all use one long run of the pool: the ops are few, the text they name is not.
MenuList SharedRun(bool labels, size_t ops) {
  std::string run(32767, 'A');
  for (size_t i = 0; i < run.size(); ++i) run[i] = i % 60 == 59 ? '\n' : i % 7 == 6 ? ' ' : char('A' + i % 26);
  MenuList l;
  if (labels) {
    l.Label(0, 0, run);
  } else {
    l.Text(0, 0, run, 400);
  }
  while (l.Ops().size() < ops) {
    GpuUiMenuOp op = l.Ops().front();
    op.x = static_cast<int32_t>(l.Ops().size() * 37 % 480);
    op.y = static_cast<int32_t>(l.Ops().size() * 23 % 420);
    l.Ops().push_back(op);
  }
  return l;
}

TEST_F(MenuDrawTest, RunsSharingThePoolAreCutToWhatOneRedrawMaySpend) {
  struct Case {
    const char* what;
    MenuList list;
  };
  const Case cases[] = {
      {"2048 text runs of 32,767 bytes", SharedRun(false, kGpuUiMenuOps)},
      {"256 labels on one run of 32,767 bytes", SharedRun(true, 256)},
  };
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int first = Draw(c.list);
    // Each character is ten quads (its shadow, eight outline copies, itself): all of them
    // together no more than the characters a redraw may draw.
    EXPECT_LE(list_->VtxBuffer.Size - first, static_cast<int>(40 * mrvui::kMenuGlyphs) + 4096);
  }
  // Told at the first redraw that cut; the next redraws' cuts within the second are counted
  // into the next line.
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[ui] menu runs past 65536 bytes a frame: "), std::string::npos) << log;
  EXPECT_NE(log.find("[ui] menu text past 4096 characters a frame: "), std::string::npos) << log;
}

TEST_F(MenuDrawTest, InlineControlsOfATextRun) {
  struct Case {
    const char* what;
    std::string run;
    uint32_t colour;
    const char* shown;
  };
  const Case cases[] = {
      {"an icon without its sprite draws nothing", std::string("ab\x02\x01", 4) + "c", kText, "abc"},
      {"colour 100, 128, 128", "\x01\x64\x80\x80X", Rgba(200, 255, 255, 255), "X"},
      {"colour 128, 128, 128 is the text colour again", "\x01\x64\x80\x80X\x01\x80\x80\x80Y", kText, "Y"},
      {"a colour code short of its operands is text", "AB\x01" "AB", kText, "ABAB"},
  };
  for (const Case& c : cases) {
    MenuList list;
    list.Text(20, 20, c.run);
    EXPECT_EQ(TextIn(c.colour, Draw(list)), c.shown) << c.what;
  }

  // The icon's advance: 20 horizontal units where the sprite is missing (each run starts on a
  // whole pixel).
  MenuList plain, icon;
  plain.Text(20, 20, "abc");
  icon.Text(20, 20, std::string("ab\x02\x01", 4) + "c");
  std::vector<ImVec2> without, with;
  TextIn(kText, Draw(plain), &without);
  TextIn(kText, Draw(icon), &with);
  ASSERT_EQ(without.size(), 3u);
  ASSERT_EQ(with.size(), 3u);
  EXPECT_NEAR(with[2].x - without[2].x, 20 * mrvui::LayoutKx(), 1.0f);

  // With sprites of its number, the first is the icon: a pad picture, drawn as a glyph that
  // advances 1.32 sizes (the second, 40 units wide, would advance 42 Kx).
  mrvcfg::Set("display.prompts", "xbox");
  MenuList glyph = icon;
  for (uint8_t art_class : {mrvui::kPadArtClass, uint8_t{7}}) {
    GpuUiMenuOp& sprite = glyph.Sprite(300, 300, 40, 16, 0, 0, 0, 16, 16);
    sprite.inline_icon = 1;
    sprite.icon = 0;
    sprite.art_class = art_class;
    sprite.art_entry = 0;
  }
  std::vector<ImVec2> with_glyph;
  TextIn(kText, Draw(glyph), &with_glyph);
  ASSERT_EQ(with_glyph.size(), 3u);
  EXPECT_NEAR(with_glyph[2].x - without[2].x, 1.32f * 22 * K(), 1.0f);

  // With the keyboard's prompts the picture (the pad's east button) is the tag of circle's
  // key, and the pen moves on by the tag's width and 0.22 sizes.
  mrvcfg::Set("display.prompts", "keyboard");
  std::vector<ImVec2> with_tag;
  EXPECT_EQ(TextIn(kText, Draw(glyph), &with_tag), "abLc");
  ASSERT_EQ(with_tag.size(), 4u);
  const float s = 22 * K(), h = 1.1f * s;
  const float tag = 0.7f * h + font_->CalcTextSizeA(0.78f * h, FLT_MAX, 0, "L").x;
  EXPECT_NEAR(with_tag[3].x - without[2].x, tag + 0.22f * s, 1.0f);
}

TEST_F(MenuDrawTest, TabsLineFeedsAndPenMoves) {
  MenuList list;
  // A tab, a line feed, then the pen 8 units left of the run's start (16376 - 16384).
  list.Text(20, 20, "\tA\nB\x04\x7F\x78" "C");
  std::vector<ImVec2> at;
  ASSERT_EQ(TextIn(kText, Draw(list), &at), "ABC");
  const ImVec2 pos = mrvui::Map(20, 22, mrvui::AnchorFor(20, 80));
  const float glyph_a = font_->FindGlyph('A')->X0 * 22 * K() / font_->FontSize;
  // Runs start on whole pixels.
  EXPECT_NEAR(at[0].x, pos.x + 64 * K() + glyph_a, 1.0f) << "the first tab stop, 64 units of a 24-unit line";
  EXPECT_NEAR(at[1].y - at[0].y, 24 * K(), 1.0f) << "a line feed";
  const float glyph_c = font_->FindGlyph('C')->X0 * 22 * K() / font_->FontSize;
  EXPECT_NEAR(at[2].x, pos.x - 8 * mrvui::LayoutKx() + glyph_c, 1.0f);

  // On a picture without height the tab stops divide nothing, and nothing lands at NaN.
  const int first = Draw(list, 0, kW, 0);
  for (int i = first; i < list_->VtxBuffer.Size; ++i) {
    EXPECT_TRUE(std::isfinite(list_->VtxBuffer[i].pos.x) && std::isfinite(list_->VtxBuffer[i].pos.y));
  }
}

TEST_F(MenuDrawTest, RunsShrinkToTheirWidthButNotBelowSixTenths) {
  const float full = 22 * K();
  const float width = font_->CalcTextSizeA(full, FLT_MAX, 0, "MMMMMMMMMM").x;
  struct Case {
    int w;
    float size;
  };
  // Twice the room (w x Kx x 1.08) draws at 0.6; a room of 0.8 the width at 0.8.
  const Case cases[] = {{static_cast<int>(std::lround(width / 2 / 2.16f)), 0.6f * full},
                        {static_cast<int>(std::lround(width * 0.8f / 2.16f)), 0.8f * full},
                        {0, full},
                        {1000, full}};
  for (const Case& c : cases) {
    MenuList list;
    list.Text(20, 20, "MMMMMMMMMM", c.w);
    std::vector<ImVec2> at;
    TextIn(kText, Draw(list), &at);
    ASSERT_EQ(at.size(), 10u);
    const float advance = font_->FindGlyph('M')->AdvanceX * c.size / font_->FontSize;
    EXPECT_NEAR(at[1].x - at[0].x, advance, 0.02f * advance) << "w " << c.w;
  }
}

// --- numbers, bars, boxes -------------------------------------------------------------------

TEST_F(MenuDrawTest, NumbersPadToTheirDigits) {
  struct Case {
    int32_t value;
    int digits;
    const char* shown;
  };
  const Case cases[] = {{7, 3, "007"}, {-1, 3, "---"}, {12345, 0, "12345"}, {5, 12, "0000000005"}};
  for (const Case& c : cases) {
    MenuList list;
    list.Number(100, 100, c.value, c.digits);
    EXPECT_EQ(TextIn(kNearWhite, Draw(list)), c.shown);
  }
  // Right-aligned: the cells end at x.
  MenuList list;
  list.Number(300, 100, 42, 2, 0x10);
  std::vector<ImVec2> at;
  TextIn(kNearWhite, Draw(list), &at);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_LT(at[1].x, mrvui::Map(300, 0, 0).x);
  EXPECT_GT(at[0].x, mrvui::Map(300 - 22, 0, 0).x - 1);
}

TEST_F(MenuDrawTest, BarsAreAsWideAsTheirValueInTheBlueTheme) {
  // Both ends purple at the game's full alpha (0x80): navy, at most 0.62 and 0.4 opaque.
  const uint32_t left = mrvui::WithAlpha(kNavyBar, mrvui::AlphaByte(std::min(0.62f, 128.0f / 255) * 255));
  const uint32_t right = mrvui::WithAlpha(kNavyBar, mrvui::AlphaByte(0.4f * 255));
  for (int w : {200, 100}) {
    MenuList list;
    list.Bar(40, 100, w, 10, mrvgame::kMenuPurple, mrvgame::kMenuPurple);
    const int first = Draw(list);
    const Bounds b = BoundsOf(Vertices(left, first));
    ASSERT_FALSE(b.Empty()) << "purple becomes navy";
    EXPECT_FLOAT_EQ(b.x0, mrvui::Map(40, 0, -1).x);
    EXPECT_FLOAT_EQ(BoundsOf(Vertices(right, first)).x1, mrvui::Map(40.0f + w, 0, -1).x) << "the right end at x + w";
  }
  // A red cursor bar becomes the accent, outlined, fading out to its right.
  MenuList red;
  red.Bar(40, 100, 200, 10, mrvgame::kMenuRed, mrvgame::kMenuRed);
  const int first = Draw(red);
  EXPECT_FALSE(Vertices(Rgba(118, 214, 255, 89), first).empty()) << "accent capped at 0.35";
  EXPECT_FALSE(Vertices(Rgba(118, 214, 255, 160), first).empty()) << "its outline";
  EXPECT_FALSE(Vertices(0, first).empty()) << "transparent at its right end";
}

TEST_F(MenuDrawTest, OpsPastTheFillOfARedrawAreCountedNotDrawn) {
  // 64 framed panels over the whole picture, each on a layer of its own, after a number: a
  // few of them fill eight times the picture.
  MenuList l;
  l.Number(10, 10, 1, 1);
  for (int i = 0; i < 64; ++i) l.Box(0, 0, 512, 448, true, i);
  testing::internal::CaptureStderr();
  const int first = Draw(l);
  const std::string log = testing::internal::GetCapturedStderr();
  const int drawn = static_cast<int>(Vertices(kPanelTop, first).size() / 2);  // two a panel
  unsigned cut = 0;
  const size_t at = log.find("[ui] menu past 8 times its area filled a frame: ");
  ASSERT_NE(at, std::string::npos) << log;
  ASSERT_EQ(sscanf(log.c_str() + at, "[ui] menu past 8 times its area filled a frame: %u ops not drawn", &cut), 1);
  EXPECT_GE(drawn, 2);
  EXPECT_LE(drawn, 8) << "each fills the picture at least once";
  EXPECT_EQ(drawn + static_cast<int>(cut), 64);
}

TEST_F(MenuDrawTest, BoxesAreFramesOrPanelsFittedToTheirContent) {
  MenuList frame;
  frame.Box(40, 40, 200, 100, false);
  int first = Draw(frame);
  EXPECT_TRUE(Vertices(kPanelTop, first).empty());
  EXPECT_FALSE(Vertices(Rgba(118, 214, 255, 71), first).empty()) << "a thin accent outline";

  MenuList panel;
  panel.Box(40, 100, 300, 200, true);
  panel.Text(60, 126, "x");  // ends at 150: the panel at 160
  first = Draw(panel);
  const Bounds b = BoundsOf(Vertices(kPanelTop, first));
  ASSERT_FALSE(b.Empty());
  EXPECT_FLOAT_EQ(b.y0, 100 * K());
  const Bounds bottom = BoundsOf(Vertices(Rgba(11, 11, 34, 236), first));
  EXPECT_FLOAT_EQ(bottom.y1, 160 * K());
}

TEST_F(MenuDrawTest, PiecesKeepTheirEdgeInWidescreen) {
  MenuList list;
  list.Box(16, 40, 140, 60, true);   // left
  list.Box(200, 40, 110, 60, true);  // centre
  list.Box(400, 40, 100, 60, true);  // right
  // A 4:3 picture filling the window, then the same picture in a wider window with the
  // native renderer's widescreen: the UI area grows 86 units (172 px) each side.
  struct Case {
    const char* what;
    float window, picture_x;
    bool wide;
    float left, centre, right;
  };
  const Case cases[] = {{"widescreen", 1400, 188, true, 16 + 32, 700 - 112, 1384 - 224},
                        {"4:3", kW, 0, false, 32, 400, 800}};
  for (const Case& c : cases) {
    mrvcfg::Set("display.widescreen", c.wide ? "1" : "0");
    mrvcfg::Set("renderer.native", c.wide ? "1" : "0");
    ImGui::GetIO().DisplaySize = ImVec2(c.window, kH);
    for (int i = 0; i < 30; ++i) mrvui::LayoutBegin(c.picture_x, 0, kW, kH);
    const int first = Draw(list, c.picture_x);
    EXPECT_TRUE(HasVertexAtX(kPanelTop, c.left, first)) << c.what;
    EXPECT_TRUE(HasVertexAtX(kPanelTop, c.centre, first)) << c.what;
    EXPECT_TRUE(HasVertexAtX(kPanelTop, c.right, first)) << c.what;
  }
}

// --- title, pause, settings hint ---------------------------------------------------------

MenuList Title(uint32_t install, int32_t selected, uint32_t fade_out = 0) {
  MenuList list;
  GpuUiMenuOp& op = list.Add(kMenuTitle, 0, 0, 0, 0, selected);
  op.a = install;
  op.colour = fade_out;
  return list;
}

TEST_F(MenuDrawTest, TitleEntriesByTheInstallWord) {
  struct Case {
    uint32_t install;
    const char* others;
  };
  const Case cases[] = {{0xFFFFFFFFu, "ContinueSettings"},
                        {1, "ContinueUninstallfromHDDSettings"},
                        {0, "ContinueInstalltoHDDSettings"}};
  for (const Case& c : cases) {
    const int first = Draw(Title(c.install, 0));
    EXPECT_EQ(TextIn(kText, first), "NewGame") << "the selected entry";
    EXPECT_EQ(TextIn(kDimEntry, first), c.others);
  }
  // Faded out entirely by the colour word.
  const int first = Draw(Title(0, 0, 128));
  for (int i = first; i < list_->VtxBuffer.Size; ++i) EXPECT_EQ(list_->VtxBuffer[i].col >> 24, 0u);
}

TEST_F(MenuDrawTest, AClickOnATitleEntryReachesTheGame) {
  Draw(Title(1, 0));
  // Entry 2 ("Uninstall from HDD", the third row) lies at game y 288 + 36 .. + 16.
  ClickAt(mrvui::Map(256, 288 + 36 + 8, 0));
  EXPECT_EQ(Record().renderer.hit_kind, kHitTitleEntry);
  EXPECT_EQ(Record().renderer.hit_value, 2);
  EXPECT_EQ(Record().renderer.down[0], 1u);
  // The settings entry is the game's: value 4, a click the game sees.
  Draw(Title(1, 0));
  EXPECT_FALSE(ClickAt(mrvui::Map(256, 288 + 54 + 8, 0)));
  EXPECT_EQ(Record().renderer.hit_value, 4);
}

TEST_F(MenuDrawTest, PauseRowsAndWhatTheyPress) {
  MenuList pause;
  pause.Add(kMenuPause, 0, 0);
  int first = Draw(pause);
  EXPECT_EQ(TextIn(kText, first), "PAUSEDENTERResumeBKSPSettings") << "tags of the keyboard";
  ClickAt(mrvui::Map(256, 168 + 62 + 9, 0));
  EXPECT_EQ(Record().renderer.hit_kind, kHitPadButton);
  EXPECT_EQ(Record().renderer.hit_value, 0x800) << "Resume presses START";
  Draw(pause);
  EXPECT_TRUE(ClickAt(mrvui::Map(256, 168 + 84 + 9, 0))) << "Settings opens the settings menu";

  MenuList cutscene;
  cutscene.Add(kMenuPause, 0, 0).a = 1;
  first = Draw(cutscene);
  EXPECT_EQ(TextIn(kText, first), "PAUSEDISkipsceneENTERResume");
  ClickAt(mrvui::Map(256, 168 + 62 + 9, 0));
  EXPECT_EQ(Record().renderer.hit_value, 0x10) << "Skip scene presses TRIANGLE";

  // The tags name the keys the player bound, and a pad's buttons under its family.
  mrvinput::SetKeyBind(SDL_SCANCODE_RETURN, 0);
  mrvinput::SetKeyBind(SDL_SCANCODE_KP_ENTER, 0);
  mrvinput::SetKeyBind(SDL_SCANCODE_F5, mrvinput::target::kStart);
  EXPECT_EQ(TextIn(kText, Draw(pause)), "PAUSEDF5ResumeBKSPSettings");
  mrvcfg::Set("display.prompts", "xbox");
  EXPECT_EQ(TextIn(kText, Draw(pause)), "PAUSEDMENUResumeVIEWSettings");
}

MenuList Options(int lowest_bar_y, bool pause) {
  MenuList list;
  list.Box(0, 400, 512, 40, true);  // the bottom bar
  list.Text(40, 20, "Game Options");
  for (int y = 80; y <= lowest_bar_y; y += 40) list.Bar(260, y, 200, 20, mrvgame::kMenuPurple, 0);
  if (pause) list.Add(kMenuPause, 0, 0);
  return list;
}

TEST_F(MenuDrawTest, SettingsHintUnderTheOptionsAndWhatOpensIt) {
  struct Case {
    int lowest;
    bool pause, hint;
  };
  // The hint sits 9 units under the lowest right-hand bar, if 34 units fit above the bar.
  const Case cases[] = {{320, false, true}, {360, false, false}, {320, true, false}};
  for (const Case& c : cases) {
    // A click where the hint would be opens the settings only when it is there.
    Draw(Options(c.lowest, c.pause));
    EXPECT_EQ(ClickAt(mrvui::Map(400, 320 + 20 + 9 + 11, 1)), c.hint) << c.lowest << (c.pause ? " paused" : "");
  }
  const std::string text = TextIn(kText, Draw(Options(320, false)));
  EXPECT_EQ(text, "GameOptionsBKSPSettings");
  EXPECT_TRUE(ClickAt(mrvui::Map(400, 320 + 20 + 9 + 11, 1)));
  EXPECT_EQ(Record().renderer.down[0], 2u) << "only the two clicks where no hint was reach the game";
}

// --- skip prompt and caption -----------------------------------------------------------------

class SkipAndCaption : public MenuDrawTest {
protected:
  // The game's answer in the pointer record, read at the frame's end.
  void Answer(uint32_t skip, const char* caption) {
    GpuUiPointerGame& g = Record().game;
    g.seq += 2;
    g.skip = skip;
    g.caption_length = static_cast<uint32_t>(strlen(caption));
    memcpy(g.caption, caption, strlen(caption));
    mrvui::PointerEnd(nullptr, 0, 0, kW, kH, true, false);
  }
  // n frames of the prompt; the first vertex of the last.
  int Frames(int n) {
    int first = 0;
    for (int i = 0; i < n; ++i) {
      first = list_->VtxBuffer.Size;
      mrvui::PointerBegin();
      if (mrvui::SkipActive()) mrvui::SkipDraw(list_, font_, 0, 0, kW, kH);
    }
    return first;
  }
  static constexpr uint32_t kFill = Rgba(118, 214, 255, 76);  // the fill at 0.3 of full opacity
};

TEST_F(SkipAndCaption, PromptFadesInAndFillsWithTheHold) {
  Answer(0x100, "");
  int first = Frames(1);
  EXPECT_NEAR(mrvui::test::SkipOpacity(), 1.0f / 60 / 0.2f, 1e-5f);
  first = Frames(10);
  EXPECT_FLOAT_EQ(mrvui::test::SkipOpacity(), 0.5f) << "offered only: half seen";
  EXPECT_EQ(TextIn(mrvui::WithAlpha(kText, 127), first), "IHoldtoskip") << "at half opacity";
  EXPECT_TRUE(Vertices(Rgba(118, 214, 255, 38), first).empty()) << "no fill";

  Answer(0x180, "");
  first = Frames(10);
  EXPECT_FLOAT_EQ(mrvui::test::SkipOpacity(), 1.0f) << "held: fully seen";
  const Bounds fill = BoundsOf(Vertices(kFill, first));
  const ImVec2 a = mrvui::Map(380, 414, 1), b = mrvui::Map(500, 436, 1);
  EXPECT_FLOAT_EQ(fill.x0, a.x);
  EXPECT_NEAR(fill.x1, a.x + (b.x - a.x) * 128 / 255, 1e-3f) << "half the hold";

  Answer(0, "");
  EXPECT_FALSE(mrvui::SkipActive());
  EXPECT_EQ(mrvui::test::SkipOpacity(), 0.0f) << "hidden at once";
}

TEST_F(SkipAndCaption, PromptMovesAboveAPanelInItsPlace) {
  Answer(0x300, "");
  mrvui::PointerBegin();
  const ImVec2 a = mrvui::Map(380, 414, 1);
  mrvui::PointerBlock(ImVec2(a.x - 50, 380 * K()), ImVec2(a.x + 50, 440 * K()));
  ASSERT_TRUE(mrvui::SkipActive());
  const int first = list_->VtxBuffer.Size;
  mrvui::SkipDraw(list_, font_, 0, 0, kW, kH);
  // The first frame's opacity, 1/60 s of the 0.2 s fade: the panel's gradient at that.
  const float vis = mrvui::test::SkipOpacity();
  const Bounds top = BoundsOf(Vertices(Rgba(30, 30, 76, mrvui::AlphaByte(226 * vis)), first));
  const Bounds bottom = BoundsOf(Vertices(Rgba(11, 11, 34, mrvui::AlphaByte(236 * vis)), first));
  ASSERT_FALSE(top.Empty());
  ASSERT_FALSE(bottom.Empty());
  EXPECT_NEAR(bottom.y1, 380 * K() - 6 * K(), 1e-3f) << "6 units above the panel";
  EXPECT_NEAR(bottom.y1 - top.y0, 22 * K(), 1e-3f) << "its height kept";
}

TEST_F(SkipAndCaption, CaptionLines) {
  struct Case {
    const char* caption;
    float gap;  // in lines
  };
  const Case cases[] = {{"Ab\nAb", 1}, {"Ab\n\nAb", 2}};
  for (const Case& c : cases) {
    Answer(0, c.caption);
    const int first = list_->VtxBuffer.Size;
    mrvui::CaptionDraw(list_, font_, 0, 0, kW, kH);
    std::vector<ImVec2> at;
    EXPECT_EQ(TextIn(kText, first, &at), "AbAbAbAb") << "each line twice";
    ASSERT_EQ(at.size(), 8u);
    EXPECT_NEAR(at[4].y - at[0].y, c.gap * 1.3f * 17 * K(), 1.0f);
  }
  Answer(0, "");
  const int first = list_->VtxBuffer.Size;
  mrvui::CaptionDraw(list_, font_, 0, 0, kW, kH);
  EXPECT_EQ(list_->VtxBuffer.Size, first);
}

}  // namespace
