#include <SDL.h>

#include "input/test_events.h"
#include "input/targets.h"
#include "input_fixture.h"

namespace mrvtest {
namespace {

using namespace mrvinput;
using namespace mrvinput::target;

std::vector<TestEv> Parse(const std::string& text, std::vector<std::string>* bad = nullptr) {
  return ParseTest(text, [&](const std::string& entry) {
    if (bad) bad->push_back(entry);
  });
}

TEST(TestEvents, Parse) {
  struct Case {
    const char* text;
    uint32_t frame, dur;
    int kind, code, value;
  } good[] = {
      {"120:KEY:Return:2", 120, 2, kTestKey, SDL_SCANCODE_RETURN, 0},
      {" 0x10 : key : keypad enter : 010 ", 16, 8, kTestKey, SDL_SCANCODE_KP_ENTER, 0},
      {"5:BUTTON:south:1", 5, 1, kTestButton, SDL_CONTROLLER_BUTTON_A, 0},
      {"5:button:DPUP:1", 5, 1, kTestButton, SDL_CONTROLLER_BUTTON_DPAD_UP, 0},
      {"300:AXIS:leftx:-32768:10", 300, 10, kTestAxis, SDL_CONTROLLER_AXIS_LEFTX, -32768},
      {"1:AXIS:righty:-99999:1", 1, 1, kTestAxis, SDL_CONTROLLER_AXIS_RIGHTY, -32768},
      {"1:AXIS:leftx:40000:1", 1, 1, kTestAxis, SDL_CONTROLLER_AXIS_LEFTX, 32767},
      {"1:AXIS:lefttrigger:-5:1", 1, 1, kTestAxis, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0},
      {"1:AXIS:righttrigger:70000:1", 1, 1, kTestAxis, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767},
      {"x:KEY:Space:y", 0, 0, kTestKey, SDL_SCANCODE_SPACE, 0},  // numbers that do not parse
  };
  for (const Case& c : good) {
    std::vector<std::string> bad;
    std::vector<TestEv> evs = Parse(c.text, &bad);
    ASSERT_EQ(evs.size(), 1u) << c.text;
    EXPECT_TRUE(bad.empty()) << c.text;
    EXPECT_EQ(evs[0].frame, c.frame) << c.text;
    EXPECT_EQ(evs[0].dur, c.dur) << c.text;
    EXPECT_EQ(evs[0].kind, c.kind) << c.text;
    EXPECT_EQ(evs[0].code, c.code) << c.text;
    EXPECT_EQ(evs[0].value, c.value) << c.text;
  }
  for (const char* text : {"1:KEY:NoSuchKey:1", "1:BUTTON:lefttrigger:1", "1:AXIS:leftz:5:1",
                           "1:AXIS:leftx:5", "1:KEY:Return", "1:MOUSE:left:1", ""}) {
    std::vector<std::string> bad;
    EXPECT_TRUE(Parse(std::string(text) + ",", &bad).empty()) << text;
    EXPECT_EQ(bad, std::vector<std::string>{text}) << text;
  }
}

TEST(TestEvents, ListsKeepOrderAndSkipBadEntries) {
  std::vector<std::string> bad;
  auto evs = Parse("120:KEY:Return:2,300:AXIS:leftx:-32768:10,7:JUMP:x:1,", &bad);
  ASSERT_EQ(evs.size(), 2u);
  EXPECT_EQ(evs[0].frame, 120u);
  EXPECT_EQ(evs[1].frame, 300u);
  EXPECT_EQ(bad, std::vector<std::string>{"7:JUMP:x:1"});
  EXPECT_TRUE(Parse("").empty());
}

TEST(TestEvents, AdvanceFiresOncePastStartAndEnd) {
  struct Case {
    uint32_t frame, dur;
    std::vector<uint32_t> vsyncs;
    std::string steps;  // per vsync: '-' nothing, 's' start, 'e' end, 'b' both
  } cases[] = {
      {120, 2, {119, 120, 121, 122, 123}, "-s-e-"},
      {10, 0, {9, 10, 11}, "-b-"},
      {120, 2, {119, 125, 126}, "-b-"},       // start and end skipped: both at once
      {120, 5, {119, 121, 124, 130}, "-s-e"},  // start skipped, end skipped
      {0xFFFFFFFE, 4, {0xFFFFFFFD, 0xFFFFFFFF, 1, 2, 3}, "-s-e-"},  // counter wraps
      {100, 2, {100, 100, 101, 102, 40, 100}, "s--e--"},  // never again
  };
  for (const Case& c : cases) {
    TestEv ev;
    ev.frame = c.frame;
    ev.dur = c.dur;
    std::string got;
    for (uint32_t v : c.vsyncs) {
      TestStep s = Advance(ev, v);
      got += s.start && s.end ? 'b' : s.start ? 's' : s.end ? 'e' : '-';
    }
    EXPECT_EQ(got, c.steps) << c.frame << "+" << c.dur;
  }
}

TEST_F(InputTest, ScriptedKeyAndAxis) {
  mrvcfg::Set("debug.input_test", "120:KEY:Return:2,300:AXIS:leftx:-32768:10,7:JUMP:x:1");
  Start();
  EXPECT_TRUE(mrvinput::MenuPad(nullptr, nullptr, nullptr));  // the scripted pad exists
  EXPECT_EQ(Frame(119).buttons, 0u);
  EXPECT_EQ(Frame(120).buttons, kStart);
  EXPECT_EQ(Frame(121).buttons, kStart);
  EXPECT_EQ(Frame(122).buttons, 0u);
  EXPECT_EQ(Frame(299).lx, 128u);
  for (uint32_t v = 300; v <= 309; ++v) EXPECT_EQ(Frame(v).lx, 0u) << v;
  GpuPad p = Frame(310);
  EXPECT_EQ(p.lx, 128u);
  EXPECT_EQ(p.pads, 0u);  // the scripted pad has no device
}

TEST_F(InputTest, ScriptedEventsSurviveSkippedVsyncs) {
  mrvcfg::Set("debug.input_test", "10:KEY:Space:0,20:BUTTON:east:3,30:KEY:K:5");
  Start();
  EXPECT_EQ(Frame(10).buttons, kCircle);  // pressed and released within the vsync: held once
  EXPECT_EQ(Frame(11).buttons, 0u);
  EXPECT_EQ(Frame(21).buttons, kCircle);
  // Both start and end of K were skipped: pushed in one vsync, the press counts once.
  EXPECT_EQ(Frame(40).buttons, kCross);
  EXPECT_EQ(Frame(41).buttons, 0u);
}

TEST_F(InputTest, ScriptedTriggerPressure) {
  mrvcfg::Set("debug.input_test", "1:AXIS:righttrigger:20000:2");
  Start();
  GpuPad p = Frame(1);
  EXPECT_EQ(p.buttons, kR2);
  EXPECT_EQ(p.pressure[11], 156u);
  EXPECT_EQ(Frame(3).buttons, 0u);
}

}  // namespace
}  // namespace mrvtest
