#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL.h>

#include "config/mrvcfg.h"
#include "input/bindings.h"
#include "input/mrvinput.h"
#include "temp_dir.h"
#include "tests/ui/ui_test_support.h"
#include "ui/prompts.h"

namespace {

using namespace uitest;

// A tiny icon set in a folder of its own: each icon is 2 x 2 pixels of one colour, so an
// upload tells which file it came from.
class Prompts : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    Env("APPDIR", dir_.Path());
    for (const auto& [name, colour] : kIcons) {
      ASSERT_TRUE(WritePng(dir_.File("usr/share/mrv/prompts/" + name + ".png"), 2, 2,
                           std::vector<uint32_t>(4, colour)));
    }
    // Beside the icon set, where a style of "../../.." would reach.
    ASSERT_TRUE(WritePng(dir_.File("usr/share/mrv/evil/south.png"), 2, 2, std::vector<uint32_t>(4, 0xFF0000FFu)));
  }

  // The file the icon of a kind came from ("" for none).
  std::string IconOf(int kind) {
    const uint64_t id = mrvui::PromptIcon(kind);
    if (id == 0) return "";
    const uint32_t colour = Uploaded(id).pixels.at(0);
    for (const auto& [name, c] : kIcons) {
      if (c == colour) return name;
    }
    return "?";
  }

  static inline const std::vector<std::pair<std::string, uint32_t>> kIcons = {
      {"xbox/default/south", 0xFF000001}, {"xbox/default/north", 0xFF000002},
      {"xbox/retro/south", 0xFF000003},   {"playstation/default/start", 0xFF000004},
      {"playstation/default/south", 0xFF000005}, {"keyboard/default/south", 0xFF000006},
      {"nintendo/light/rb", 0xFF000007},
  };
  mrvtest::TempDir dir_;
};

TEST_F(Prompts, FamilyStyleAndFallbacks) {
  struct Case {
    const char* prompts;
    const char* style;
    const char* layout;
    bool pad;
    int kind;
    const char* icon;
  };
  const Case cases[] = {
      // The keyboard's prompts are tags naming the player's keys, never pictures.
      {"auto", "default", "xbox", false, mrvui::kPromptSouth, ""},
      {"keyboard", "default", "xbox", true, mrvui::kPromptSouth, ""},
      {"auto", "default", "xbox", true, mrvui::kPromptSouth, "xbox/default/south"},
      {"auto", "default", "playstation", true, mrvui::kPromptSouth, "playstation/default/south"},
      {"PlayStation", "default", "xbox", true, mrvui::kPromptSouth, "xbox/default/south"},  // not a name: auto
      {"xbox", "retro", "xbox", false, mrvui::kPromptSouth, "xbox/retro/south"},
      {"xbox", "retro", "xbox", false, mrvui::kPromptNorth, "xbox/default/north"},  // style lacks it: default
      {"xbox", "", "xbox", false, mrvui::kPromptNorth, "xbox/default/north"},
      {"xbox", "drawn", "xbox", false, mrvui::kPromptSouth, ""},
      {"xbox", "default", "xbox", false, mrvui::kPromptEast, ""},  // no such file
      {"playstation", "default", "xbox", false, mrvui::kPromptStart, ""},  // never for this family
      {"nintendo", "light", "xbox", false, mrvui::kPromptRb, "nintendo/light/rb"},
      {"xbox", "default", "xbox", false, 10, ""},
      {"xbox", "default", "xbox", false, -1, ""},
      // A style that is not one of the allowed values never becomes part of a path.
      {"xbox", "../../evil", "xbox", false, mrvui::kPromptSouth, "xbox/default/south"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.prompts << " " << c.style << " " << c.layout << (c.pad ? " pad" : "")
                                      << " kind " << c.kind);
    mrvcfg::Set("display.prompts", c.prompts);
    mrvcfg::Set("display.prompt_style", c.style);
    mrvcfg::Set("gamepad.layout", c.layout);
    mrvui::PromptsFrame(c.pad);
    EXPECT_EQ(IconOf(c.kind), c.icon);
  }
}

// A key tag's text: for the keyboard the key bound to what the pad's button presses, the
// same on every screen and following the player's bindings; for a pad its button's label.
TEST_F(Prompts, TagsNameTheBoundKeyOrThePadsButton) {
  mrvinput::LoadBinds();
  using namespace mrvinput::target;
  struct Case {
    const char* what;
    const char* prompts;
    int kind;
    const char* tag;
    void (*bind)();  // a change of the bindings before, or none
  };
  const Case cases[] = {
      {"default keys", "keyboard", mrvui::kPromptSouth, "K", nullptr},
      {"", "keyboard", mrvui::kPromptEast, "L", nullptr},  // before Space, also circle
      {"", "keyboard", mrvui::kPromptWest, "J", nullptr},
      {"", "keyboard", mrvui::kPromptNorth, "I", nullptr},
      {"", "keyboard", mrvui::kPromptLb, "Q", nullptr},
      {"", "keyboard", mrvui::kPromptRb, "E", nullptr},
      {"", "keyboard", mrvui::kPromptLt, "1", nullptr},
      {"", "keyboard", mrvui::kPromptRt, "3", nullptr},
      {"short names", "keyboard", mrvui::kPromptBack, "BKSP", nullptr},
      {"", "keyboard", mrvui::kPromptStart, "ENTER", nullptr},
      {"no pad: the keyboard", "auto", mrvui::kPromptStart, "ENTER", nullptr},
      {"start on F5", "keyboard", mrvui::kPromptStart, "F5",
       [] {
         mrvinput::SetKeyBind(SDL_SCANCODE_RETURN, 0);
         mrvinput::SetKeyBind(SDL_SCANCODE_KP_ENTER, 0);
         mrvinput::SetKeyBind(SDL_SCANCODE_F5, kStart);
       }},
      {"the keypad", "keyboard", mrvui::kPromptRb, "KP7",
       [] {
         mrvinput::SetKeyBind(SDL_SCANCODE_E, 0);
         mrvinput::SetKeyBind(SDL_SCANCODE_KP_7, kR1);
       }},
      {"a key binding more", "keyboard", mrvui::kPromptLb, "LSHIFT",
       [] {
         mrvinput::SetKeyBind(SDL_SCANCODE_Q, 0);
         mrvinput::SetKeyBind(SDL_SCANCODE_LSHIFT, kL1 | kCross);
       }},
      {"the pad's south on circle", "keyboard", mrvui::kPromptSouth, "L",
       [] { mrvinput::SetPadBind(SDL_CONTROLLER_BUTTON_A, kCircle); }},
      {"the left trigger on square", "keyboard", mrvui::kPromptLt, "J", [] { mrvinput::SetPadBind(26, kSquare); }},
      {"the pad's north unbound: its own triangle", "keyboard", mrvui::kPromptNorth, "I",
       [] { mrvinput::SetPadBind(SDL_CONTROLLER_BUTTON_Y, 0); }},
      {"no key for select", "keyboard", mrvui::kPromptBack, "?",
       [] { mrvinput::SetKeyBind(SDL_SCANCODE_BACKSPACE, 0); }},
      {"pads", "xbox", mrvui::kPromptStart, "MENU", nullptr},
      {"", "xbox", mrvui::kPromptRb, "RB", nullptr},
      {"", "playstation", mrvui::kPromptNorth, "\xE2\x96\xB3", nullptr},
      {"", "playstation", mrvui::kPromptBack, "SHARE", nullptr},
      {"", "nintendo", mrvui::kPromptBack, "\xE2\x88\x92", nullptr},
      {"", "nintendo", mrvui::kPromptNorth, "X", nullptr},
      {"no such kind", "keyboard", 10, "?", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.what << " " << c.prompts << " kind " << c.kind);
    mrvinput::LoadBinds();
    if (c.bind) c.bind();
    mrvcfg::Set("display.prompts", c.prompts);
    EXPECT_EQ(mrvui::PromptTag(c.kind), c.tag);
  }
}

TEST_F(Prompts, EachNameIsLoadedOnce) {
  mrvcfg::Set("display.prompts", "xbox");
  const uint64_t id = mrvui::PromptIcon(mrvui::kPromptSouth);
  EXPECT_EQ(mrvui::PromptIcon(mrvui::kPromptSouth), id);
  EXPECT_EQ(mrvui::PromptIcon(mrvui::kPromptEast), 0u);
  ASSERT_TRUE(WritePng(dir_.File("usr/share/mrv/prompts/xbox/default/east.png"), 2, 2, {1, 2, 3, 4}));
  EXPECT_EQ(mrvui::PromptIcon(mrvui::kPromptEast), 0u);  // a miss is kept until the next start
  EXPECT_EQ(UploadCount(), 1);
}

TEST_F(Prompts, DrawPlacesTheIconAtOpacity) {
  mrvcfg::Set("display.prompts", "xbox");
  const uint64_t id = mrvui::PromptIcon(mrvui::kPromptSouth);
  const float opacities[][2] = {{1, 255}, {0.5f, 127}, {3, 255}};
  for (const auto& [opacity, alpha] : opacities) {
    SCOPED_TRACE(opacity);
    DrawList list;
    ASSERT_TRUE(mrvui::PromptDraw(list.get(), mrvui::kPromptSouth, ImVec2(100, 50), 20, opacity));
    ASSERT_EQ(list->VtxBuffer.Size, 4);
    EXPECT_EQ(TextureOf(*list), id);
    EXPECT_EQ(list->VtxBuffer[0].pos.x, 90);
    EXPECT_EQ(list->VtxBuffer[0].pos.y, 40);
    EXPECT_EQ(list->VtxBuffer[2].pos.x, 110);
    EXPECT_EQ(list->VtxBuffer[2].pos.y, 60);
    EXPECT_EQ(list->VtxBuffer[0].col, 0x00FFFFFFu | static_cast<uint32_t>(alpha) << 24);
  }
  DrawList list;
  EXPECT_FALSE(mrvui::PromptDraw(list.get(), mrvui::kPromptEast, ImVec2(100, 50), 20, 1));
  EXPECT_EQ(list->VtxBuffer.Size, 0);
}

TEST_F(Prompts, NoFolderMeansNoIcons) {
  // Without APPDIR the folder is looked for beside the test program, where there is none;
  // nothing is then looked for at all (not at the file-system root).
  Unset("APPDIR");
  mrvui::test::PromptsReset();
  EXPECT_EQ(mrvui::test::PromptsFolder(), "");
  mrvcfg::Set("display.prompts", "xbox");
  EXPECT_EQ(mrvui::PromptIcon(mrvui::kPromptSouth), 0u);
}

}  // namespace
