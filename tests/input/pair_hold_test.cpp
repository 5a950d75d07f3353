// The pad's Back and Start as the game sees them, vsync by vsync: a press of either waits
// kPairWindow vsyncs for the other; the pair never reaches the game; alone, each arrives
// whole and late by the window.
#include <gtest/gtest.h>

#include <string>

#include "input/pair_hold.h"

namespace mrvtest {
namespace {

using mrvinput::kPairBack;
using mrvinput::kPairStart;
using mrvinput::kPairWindow;

// One character per vsync: '.' neither, 'S' Start, 'B' Back, '2' both.
uint32_t Bits(char c) {
  switch (c) {
    case 'S': return kPairStart;
    case 'B': return kPairBack;
    case '2': return kPairStart | kPairBack;
    default: return 0;
  }
}
char Char(uint32_t bits) {
  if (bits == (kPairStart | kPairBack)) return '2';
  if (bits == kPairStart) return 'S';
  if (bits == kPairBack) return 'B';
  return bits == 0 ? '.' : '?';
}

TEST(PairHold, WindowIsAFewVsyncs) {
  // Hands pressing a pair land it up to 50 ms apart, at the PS2's 59.94 vsyncs a second.
  EXPECT_GE(kPairWindow, 3);
  EXPECT_LE(kPairWindow, 5);
}

TEST(PairHold, WhatTheGameSeesVsyncByVsync) {
  static_assert(kPairWindow == 4, "the timelines below are written for a window of 4 vsyncs");
  struct Case {
    const char* name;
    const char* down;  // the buttons held at each vsync
    const char* seen;  // what the game sees then
  } cases[] = {
      {"Start alone arrives whole, 4 late", "SSSSSS........", "....SSSSSS...."},
      {"Back alone", "BBB...........", "....BBB......."},
      {"a tap of Start", "S.............", "....S........."},
      {"two taps", "S.S...........", "....S.S......."},
      {"Start, Back 33 ms later", "SS222222SS....", ".............."},
      {"Back, Start 33 ms later", "BB222222BB....", ".............."},
      {"Start, Back 50 ms later", "SSS22222......", ".............."},
      {"both at once", "222222........", ".............."},
      {"the pair released together", "S22...........", ".............."},
      {"one of the pair still held", "S222SSSSSSSS..", ".............."},
      {"after the pair, Start alone", "S22..SS.......", ".........SS..."},
      {"Back after the window", "SSSSS222......", "....S........."},
      {"Start, then Back once Start is up", "SS..BB........", "....SS..BB...."},
  };
  for (const Case& c : cases) {
    mrvinput::PairHold hold;
    std::string seen;
    for (const char* d = c.down; *d; ++d) seen += Char(mrvinput::PairStep(hold, Bits(*d)));
    EXPECT_EQ(seen, c.seen) << c.name << ": held " << c.down;
  }
}

TEST(PairHold, OtherButtonsAreNotItsBusiness) {
  mrvinput::PairHold hold;
  for (int i = 0; i < 2 * kPairWindow; ++i) {
    EXPECT_EQ(mrvinput::PairStep(hold, kPairStart | 1u), i < kPairWindow ? 0u : kPairStart) << i;
  }
}

}  // namespace
}  // namespace mrvtest
