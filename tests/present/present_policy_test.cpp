#include <gtest/gtest.h>

#include "host/present_policy.h"

namespace mrvhost {
namespace {

// A run of vsyncs as the renderer handles them: counts presents and keeps the memory. An
// honest game two or more vsyncs ahead has sent its next Vsync: the ring holds it, unless
// the run is told otherwise (`waiting`: 0 no, 1 yes, -1 as the lead says).
class PolicyRun {
public:
  PresentChoice Vsync(uint32_t game_vsync, uint64_t new_messages = 0, const void* live = nullptr,
                      bool menu_open = false, int waiting = -1) {
    messages_ += new_messages;
    PresentInputs in;
    in.menu_open = menu_open;
    in.live_image = live;
    in.game_vsync = game_vsync;
    in.vsync = a_;
    in.vsyncs = vsyncs_;
    in.last_present_vsync = last_present_;
    in.messages = messages_;
    const int32_t lead = static_cast<int32_t>(game_vsync - a_);
    in.vsync_waiting = waiting >= 0 ? waiting == 1 : lead >= 2;
    PresentChoice c = DecidePresent(in, &m_);
    if (c == PresentChoice::kPresent) last_present_ = vsyncs_;
    vsyncs_ += 1;
    a_ += 1;
    return c;
  }
  uint32_t a() const { return a_; }
  const PresentMemory& memory() const { return m_; }

private:
  PresentMemory m_;
  uint64_t messages_ = 0, vsyncs_ = 0, last_present_ = 0;
  uint32_t a_ = 100;
};

TEST(PresentPolicyTest, NothingNewIsARepeat) {
  PolicyRun r;
  EXPECT_EQ(r.Vsync(r.a(), 1), PresentChoice::kPresent);
  // Only Vsync (and Wrap) messages since: not counted, not presented.
  EXPECT_EQ(r.Vsync(r.a(), 0), PresentChoice::kRepeat);
  EXPECT_EQ(r.memory().repeats, 1u);
  EXPECT_EQ(r.Vsync(r.a(), 3), PresentChoice::kPresent);
}

TEST(PresentPolicyTest, TheFirstVsyncPresentsEvenWithoutMessages) {
  PolicyRun r;
  EXPECT_EQ(r.Vsync(r.a(), 0), PresentChoice::kPresent);
}

TEST(PresentPolicyTest, BehindTheGameSkipsButPresentsEveryFourthVsync) {
  PolicyRun r;
  EXPECT_EQ(r.Vsync(r.a(), 1), PresentChoice::kPresent);  // vsyncs 0
  EXPECT_EQ(r.Vsync(r.a() + 2, 1), PresentChoice::kSkip);   // 1 since the present
  EXPECT_EQ(r.Vsync(r.a() + 2, 1), PresentChoice::kSkip);   // 2
  EXPECT_EQ(r.Vsync(r.a() + 2, 1), PresentChoice::kSkip);   // 3
  EXPECT_EQ(r.Vsync(r.a() + 2, 1), PresentChoice::kPresent);  // 4: not recent any more
  EXPECT_EQ(r.memory().skipped, 3u);
  // One vsync ahead is not behind.
  EXPECT_EQ(r.Vsync(r.a() + 1, 1), PresentChoice::kPresent);
}

// The game's vsync word claims a lead the ring does not hold (no further Vsync waits there,
// whatever else the game wrote after the one being handled): every vsync that brought
// something new is presented, however far ahead the word says the game is; the same lead
// with the next Vsync waiting skips as before, and a waiting Vsync alone (the word one ahead)
// is not behind.
TEST(PresentPolicyTest, ClaimedLeadWithoutAVsyncWaitingIsNotBehind) {
  struct Case {
    uint32_t lead;  // the word's claim over the vsync being handled
    int waiting;    // another Vsync message waits in the ring
    bool behind;
  };
  const Case cases[] = {
      {1000, 0, false}, {2, 0, false}, {0x7FFFFFFF, 0, false}, {1, 1, false},
      {1000, 1, true},  {2, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lead " << c.lead << ", waiting " << c.waiting);
    PolicyRun r;
    ASSERT_EQ(r.Vsync(r.a(), 1), PresentChoice::kPresent);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(r.Vsync(r.a() + c.lead, 1, nullptr, false, c.waiting),
                c.behind ? PresentChoice::kSkip : PresentChoice::kPresent);
    }
    EXPECT_EQ(r.memory().skipped, c.behind ? 3u : 0u);
    // A new native live image is judged the same way.
    PolicyRun live;
    int first = 0, second = 0;
    ASSERT_EQ(live.Vsync(live.a(), 0, &first), PresentChoice::kPresent);
    EXPECT_EQ(live.Vsync(live.a() + c.lead, 0, &second, false, c.waiting),
              c.behind ? PresentChoice::kSkip : PresentChoice::kPresent);
  }
}

TEST(PresentPolicyTest, BehindAndNothingNewAfterFourVsyncsIsARepeat) {
  PolicyRun r;
  r.Vsync(r.a(), 1);
  for (int i = 0; i < 3; ++i) r.Vsync(r.a() + 5, 1);
  EXPECT_EQ(r.Vsync(r.a() + 5, 0), PresentChoice::kRepeat);
}

TEST(PresentPolicyTest, GameVsyncBehindTheRendererWrapsSigned) {
  PolicyRun r;
  r.Vsync(r.a(), 1);
  // The game's counter lags (or wrapped): not ahead.
  EXPECT_EQ(r.Vsync(r.a() - 10, 1), PresentChoice::kPresent);
}

TEST(PresentPolicyTest, MenuOpenPresentsEveryVsync) {
  PolicyRun r;
  r.Vsync(r.a(), 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.Vsync(r.a() + 9, 0, nullptr, true), PresentChoice::kPresent);
  EXPECT_EQ(r.memory().repeats + r.memory().skipped, 0u);
}

TEST(PresentPolicyTest, LiveImages) {
  PolicyRun r;
  int img1 = 0, img2 = 0;
  EXPECT_EQ(r.Vsync(r.a(), 0, &img1), PresentChoice::kPresent);
  // The same image again: nothing new, even with messages.
  EXPECT_EQ(r.Vsync(r.a(), 5, &img1), PresentChoice::kRepeat);
  EXPECT_EQ(r.Vsync(r.a(), 0, &img2), PresentChoice::kPresent);
  // A new image while behind: skipped, but remembered.
  EXPECT_EQ(r.Vsync(r.a() + 3, 0, &img1), PresentChoice::kSkip);
  EXPECT_EQ(r.memory().last_live, &img1);
  EXPECT_EQ(r.Vsync(r.a() + 3, 0, &img1), PresentChoice::kSkip);
  // The menu forgets the live image: the next one is new again.
  r.Vsync(r.a(), 0, &img1, true);
  EXPECT_EQ(r.memory().last_live, nullptr);
  EXPECT_EQ(r.Vsync(r.a(), 0, &img1), PresentChoice::kPresent);
}

}  // namespace
}  // namespace mrvhost
