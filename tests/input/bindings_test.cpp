#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "input/bindings_page.h"
#include "input/targets.h"
#include "input_fixture.h"
#include "temp_dir.h"

namespace mrvtest {
namespace {

using namespace mrvinput;
using namespace mrvinput::target;
using Section = std::map<std::string, std::string>;

Section Entries(const char* section) {
  const auto& raw = mrvcfg::Raw(section);
  return Section(raw.begin(), raw.end());
}

uint32_t KeyMask(int scancode) {
  for (const auto& [code, mask] : KeyBinds())
    if (code == scancode) return mask;
  return ~0u;  // no entry
}

// The bindings that press something.
std::vector<std::pair<int, uint32_t>> Pressing(std::vector<std::pair<int, uint32_t>> binds) {
  std::erase_if(binds, [](const auto& b) { return b.second == 0; });
  return binds;
}

uint32_t PadMask(int button) {
  for (const auto& [code, mask] : PadBinds())
    if (code == button) return mask;
  return ~0u;
}

TEST_F(InputTest, DefaultBindings) {
  Start();
  auto keys = KeyBinds();
  EXPECT_EQ(keys.size(), 26u);
  EXPECT_EQ(KeyMask(SDL_SCANCODE_RETURN), kStart);
  EXPECT_EQ(KeyMask(SDL_SCANCODE_KP_8), kRsUp);
  EXPECT_EQ(KeyMask(SDL_SCANCODE_SPACE), kCircle);
  auto pads = PadBinds();
  ASSERT_EQ(pads.size(), 16u);
  EXPECT_EQ(pads[14], (std::pair<int, uint32_t>(kLT, kL2)));
  EXPECT_EQ(pads[15], (std::pair<int, uint32_t>(kRT, kR2)));
  EXPECT_EQ(PadMask(SDL_CONTROLLER_BUTTON_GUIDE), ~0u);
  for (size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1].first, keys[i].first);
}

TEST_F(InputTest, RemovedDefaultKeyIsTheOnlyEntry) {
  Setting("keyboard", "Return", "NONE");
  Start();
  EXPECT_EQ(KeyMask(SDL_SCANCODE_RETURN), 0u);  // an entry that presses nothing
  SaveBinds();
  EXPECT_EQ(Entries("keyboard"), (Section{{"Return", "NONE"}}));
  ResetBinds();
  EXPECT_TRUE(Entries("keyboard").empty());
  EXPECT_EQ(KeyMask(SDL_SCANCODE_RETURN), kStart);
}

TEST_F(InputTest, GamepadTuningEntriesSurviveSaveAndReset) {
  Setting("gamepad", "DeadZone", "9000");
  Setting("gamepad", "layout", "nintendo");
  Setting("gamepad", "east", "CROSS");
  Start();
  EXPECT_EQ(PadMask(SDL_CONTROLLER_BUTTON_B), kCross);
  SaveBinds();
  EXPECT_EQ(Entries("gamepad"),
            (Section{{"DeadZone", "9000"}, {"east", "CROSS"}, {"layout", "nintendo"}}));
  ResetBinds();
  EXPECT_EQ(Entries("gamepad"), (Section{{"DeadZone", "9000"}, {"layout", "nintendo"}}));
  EXPECT_EQ(mrvcfg::GetInt("gamepad.deadzone"), 9000);
}

TEST_F(InputTest, SaveWritesOnlyDifferences) {
  Start();
  uint32_t version = mrvcfg::Version();
  SetKeyBind(SDL_SCANCODE_K, 0);                  // default removed
  SetKeyBind(SDL_SCANCODE_L, kCross | kCircle);   // default changed
  SetKeyBind(SDL_SCANCODE_F, kLsRight);           // new key
  SetKeyBind(SDL_SCANCODE_W, kUp);                // same as the default
  SetPadBind(SDL_CONTROLLER_BUTTON_A, 0);         // default removed
  SetPadBind(SDL_CONTROLLER_BUTTON_GUIDE, kStart);
  SetPadBind(kLT, 0);                             // trigger presses nothing
  SetPadBind(kRT, kR2 | kR1);
  SaveBinds();
  EXPECT_GT(mrvcfg::Version(), version);
  EXPECT_EQ(Entries("keyboard"),
            (Section{{"F", "LS_RIGHT"}, {"K", "NONE"}, {"L", "CROSS+CIRCLE"}}));
  EXPECT_EQ(Entries("gamepad"), (Section{{"guide", "START"},
                                         {"lefttrigger", "NONE"},
                                         {"righttrigger", "R1+R2"},
                                         {"south", "NONE"}}));
}

// Names the file dialect cannot hold, or that read back as another key, are never bound,
// so they are never written.
TEST_F(InputTest, KeysWhoseNamesTheFileCannotHoldAreNotBound) {
  Start();
  const int refused[] = {SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_EQUALS, SDL_SCANCODE_SEMICOLON,
                         SDL_SCANCODE_NONUSHASH,   SDL_SCANCODE_KP_EQUALS, SDL_SCANCODE_RETURN2,
                         0,                        170,                    511,
                         -1,                       600};
  for (int code : refused) {
    SetKeyBind(code, kCross);
    EXPECT_EQ(KeyMask(code), ~0u) << code;
  }
  SetPadBind(25, kCross);  // a button without a name
  SetPadBind(99, kCross);
  EXPECT_EQ(PadMask(25), ~0u);
  EXPECT_EQ(PadMask(99), ~0u);
  SaveBinds();
  EXPECT_TRUE(Entries("keyboard").empty());
  EXPECT_TRUE(Entries("gamepad").empty());
  // Punctuation keys whose lines read back as themselves still bind.
  SetKeyBind(SDL_SCANCODE_COMMA, kL1);
  SetKeyBind(SDL_SCANCODE_APOSTROPHE, kR1);
  SetKeyBind(SDL_SCANCODE_RIGHTBRACKET, kL2);
  SetKeyBind(SDL_SCANCODE_KP_HASH, kR2);
  SaveBinds();
  EXPECT_EQ(Entries("keyboard"), (Section{{"'", "R1"}, {",", "L1"}, {"Keypad #", "R2"}, {"]", "L2"}}));
}

TEST_F(InputTest, BadEntriesKeepTheDefaults) {
  Setting("keyboard", "NoSuchKey", "CROSS");
  Setting("keyboard", "K", "JUMP");
  Setting("keyboard", "L", "CROSS+");
  Setting("keyboard", "=", "CROSS");  // a name the file cannot hold
  Setting("gamepad", "south", "");
  Setting("gamepad", "nosuchbutton", "CROSS");
  Setting("gamepad", "lefttrigger", "FOO");
  Start();
  EXPECT_EQ(KeyMask(SDL_SCANCODE_K), kCross);
  EXPECT_EQ(KeyMask(SDL_SCANCODE_L), kCircle);
  EXPECT_EQ(KeyMask(SDL_SCANCODE_EQUALS), ~0u);
  EXPECT_EQ(KeyBinds().size(), 26u);
  EXPECT_EQ(PadMask(SDL_CONTROLLER_BUTTON_A), kCross);
  EXPECT_EQ(PadMask(kLT), kL2);
  EXPECT_EQ(PadBinds().size(), 16u);
}

TEST_F(InputTest, PadButtonNames) {
  struct Case {
    int button;
    const char* name;
  } cases[] = {{0, "south"}, {1, "east"},    {2, "west"},          {3, "north"},
               {4, "back"},  {14, "dpright"}, {20, "touchpad"},   {21, "?"},
               {25, "?"},    {-1, "?"},       {kLT, "lefttrigger"}, {kRT, "righttrigger"}};
  for (const Case& c : cases) EXPECT_STREQ(PadButtonName(c.button), c.name) << c.button;
}

// Every binding written to the file reads back as the same binding.
TEST_F(InputTest, BindingsFileRoundTrip) {
  TempDir dir;
  std::string path = dir.File("settings.ini");
  setenv("MRV_CONFIG", path.c_str(), 1);
  mrvcfg::Load();
  mrvcfg::Set("gamepad.deadzone", "7000");
  Start();
  // Every key and button that can be bound, each to a different mask.
  for (int code = 0; code < SDL_NUM_SCANCODES; ++code)
    SetKeyBind(code, 1u + static_cast<uint32_t>(code) % 0xFFFFFF);
  // Only keys whose lines the file reads as something else stay unbound.
  std::vector<std::string> unbound;
  for (int code = 1; code < SDL_NUM_SCANCODES; ++code) {
    std::string name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
    if (!name.empty() && KeyMask(code) == ~0u) unbound.push_back(name);
  }
  EXPECT_EQ(unbound, (std::vector<std::string>{"=", "[", "#", ";", "Keypad =", "Keypad = (AS400)", "Return"}));
  for (int button = 0; button < kPadButtons; ++button)
    SetPadBind(button, 0x1000u << (button % 12));
  SetPadBind(kLT, kCross | kL2);
  SetPadBind(kRT, 0);
  SetKeyBind(SDL_SCANCODE_RETURN, 0);
  auto keys = KeyBinds();
  auto pads = PadBinds();
  SaveBinds();
  ASSERT_TRUE(mrvcfg::SaveNow());

  mrvcfg::test::Reset();
  mrvcfg::Load();
  Start();
  unsetenv("MRV_CONFIG");
  // A removed default reads back as an entry that presses nothing.
  EXPECT_EQ(KeyMask(SDL_SCANCODE_RETURN), 0u);
  EXPECT_EQ(Pressing(KeyBinds()), Pressing(keys));
  EXPECT_EQ(PadBinds(), pads);
  EXPECT_EQ(mrvcfg::GetInt("gamepad.deadzone"), 7000);

  // The file has exactly one [keyboard] and one [gamepad] section.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  EXPECT_EQ(s.find("[keyboard]"), s.rfind("[keyboard]"));
  size_t sections = 0;
  for (size_t at = s.find("\n["); at != std::string::npos; at = s.find("\n[", at + 1)) ++sections;
  EXPECT_EQ(sections, 2u) << s;
}

// The settings page's account of the two sections holds: its example binds as it says, and
// the lines it quotes for a name or a value the reader does not know are those it logs.
TEST_F(InputTest, TheSettingsPageSaysWhatTheReaderDoes) {
  const std::string page = KeyboardPage() + GamepadPage();
  for (const char* example : {"Space = CROSS\n", "Left Shift = L1+R1\n", "Backspace = NONE\n"}) {
    EXPECT_NE(page.find(example), std::string::npos) << example;
  }
  Setting("keyboard", "Space", "CROSS");
  Setting("keyboard", "left shift", "L1+R1");
  Setting("keyboard", "Backspace", "NONE");
  Setting("keyboard", "Foo", "CROSS");
  Setting("keyboard", "Return", "JUMP");
  Setting("gamepad", "jump", "CROSS");
  Setting("gamepad", "south", "JUMP");
  Setting("gamepad", "Start", "none");
  testing::internal::CaptureStderr();
  Start();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(KeyMask(SDL_SCANCODE_SPACE), kCross);
  EXPECT_EQ(KeyMask(SDL_SCANCODE_LSHIFT), kL1 | kR1);
  EXPECT_EQ(KeyMask(SDL_SCANCODE_BACKSPACE), 0u);
  EXPECT_EQ(KeyMask(SDL_SCANCODE_RETURN), kStart) << "a value that is no pad button keeps the default";
  EXPECT_EQ(PadMask(SDL_CONTROLLER_BUTTON_A), kCross) << "south keeps its default";
  EXPECT_EQ(PadMask(SDL_CONTROLLER_BUTTON_START), 0u);
  // Each quoted line (from "`[" to "`") is one the reader logged, with the names of this run.
  int quoted = 0;
  for (size_t at = page.find("`["); at != std::string::npos; at = page.find("`[", at + 1)) {
    const size_t end = page.find('`', at + 1);
    std::string line = page.substr(at + 1, end - at - 1);
    if (line.find(' ') == std::string::npos) continue;  // a section's name
    for (size_t nl; (nl = line.find('\n')) != std::string::npos;) line.replace(nl, 1, " ");
    EXPECT_NE(log.find("input: " + line + "\n"), std::string::npos) << line << "\n" << log;
    ++quoted;
  }
  EXPECT_EQ(quoted, 4) << page;
}

}  // namespace
}  // namespace mrvtest
