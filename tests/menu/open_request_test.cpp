// The player's close against the game's requests to open the menu, vsync by vsync as the
// menu's frame runs it: the player's closes come first in a vsync (from the window's
// events), then the game's request is read.
#include "menu/open_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using mrvmenu::OpenRequestRule;

struct Timeline {
  uint64_t open_at = 0;             // the menu is open from this vsync (the player's or a request's)
  std::vector<uint64_t> closes;     // the player closes the menu (when open)
  std::vector<uint64_t> asks;       // the game changes its request
  uint64_t end = 0;
};

// The vsyncs at which a request opened the menu.
std::vector<uint64_t> Openings(const Timeline& t) {
  OpenRequestRule rule;
  std::vector<uint64_t> opened;
  bool open = false;
  auto has = [](const std::vector<uint64_t>& list, uint64_t v) {
    return std::find(list.begin(), list.end(), v) != list.end();
  };
  for (uint64_t v = 0; v <= t.end; ++v) {
    if (v == t.open_at) open = true;
    if (open && has(t.closes, v)) {
      open = false;
      rule.Closed(v);
    }
    if (!open && has(t.asks, v) && rule.Asked(v)) {
      open = true;
      opened.push_back(v);
    }
    if (!open && rule.Due(v)) {
      open = true;
      opened.push_back(v);
    }
  }
  return opened;
}

std::vector<uint64_t> Range(uint64_t from, uint64_t to) {
  std::vector<uint64_t> out;
  for (uint64_t v = from; v <= to; ++v) out.push_back(v);
  return out;
}

TEST(OpenRequestRule, RequestsAgainstThePlayersClose) {
  struct Case {
    const char* name;
    Timeline timeline;
    std::vector<uint64_t> openings;
  };
  const Case cases[] = {
      {"a request before any close opens at once", {1000, {}, {5}, 100}, {5}},
      {"one request during the quiet is held until it ends", {0, {10}, {27}, 200}, {70}},
      {"a request after the quiet opens at once", {0, {10}, {75}, 200}, {75}},
      {"two during the quiet: the game keeps asking, both dropped, the quiet again from the second",
       {0, {10}, {20, 30, 89, 150}, 300}, {150}},
      {"a game asking at every vsync never takes the menu back, nor after it stops",
       {0, {10}, Range(11, 600), 900}, {}},
      {"the quiet is counted in vsyncs: a request 59 after the close waits one more", {0, {0}, {59}, 100}, {60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Openings(c.timeline), c.openings);
  }
}

// A game that answers every close with a new request a little over the quiet time later:
// each time it is held off twice as long, up to about a minute; a request long after a
// close brings the plain quiet time back.
TEST(OpenRequestRule, AGameThatAnswersEveryCloseIsHeldOffLongerEachTime) {
  OpenRequestRule rule;
  uint64_t v = 0;
  std::vector<uint64_t> waits;  // from each close to the opening its answer brought
  for (int round = 0; round < 9; ++round) {
    rule.Closed(v);
    const uint64_t closed = v;
    const uint64_t asked = v + OpenRequestRule::kQuietVsyncs + 1;
    bool opened = false;
    for (v = closed + 1; !opened; ++v) {
      if (v == asked) opened = rule.Asked(v);
      if (!opened) opened = rule.Due(v);
    }
    waits.push_back(v - 1 - closed);
    v += 120;  // the player closes the menu two seconds after it opened
  }
  const std::vector<uint64_t> expected = {61, 120, 240, 480, 960, 1920, 3840, 3840, 3840};
  EXPECT_EQ(waits, expected);

  rule.Closed(v);
  EXPECT_FALSE(rule.Asked(v + 3839));
  EXPECT_TRUE(rule.Due(v + 3840));  // 3839 is within twice the quiet: still an answer
  v += 3840 + 120;
  rule.Closed(v);
  EXPECT_TRUE(rule.Asked(v + 2 * 3840));  // long after the close: not an answer
  EXPECT_EQ(rule.Quiet(), OpenRequestRule::kQuietVsyncs);
}

}  // namespace
