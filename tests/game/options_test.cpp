/*
 * Exercises mrvgame::ParseOptions and CheckOptions on argument lists. Parsing fills GameOptions
 * from values, switches and the words after "--" (kept for mrv-gpu), and names each malformed
 * argument in *error. CheckOptions then judges the parsed options as a whole, refusing an option
 * given without the scene or --play it belongs to.
 */
#include "platform/game/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using mrvgame::GameOptions;

// Takes args by value so the program name can be put in front as argv[0], where a real command
// line has it.
bool Parse(std::vector<const char*> args, GameOptions* o, std::string* error) {
  args.insert(args.begin(), "mrv-gamesim");
  // argc counts that prepended name too; the cast only fits the vector's pointers to
  // ParseOptions's argv type.
  return mrvgame::ParseOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), o,
                               error);
}

TEST(GamesimOptions, ValuesSwitchesAndTheRestForMrvGpu) {
  GameOptions o;
  std::string error;
  // Both "--out=replies" and "--play s.bin" forms are read, and everything after "--", even "--x",
  // goes to gpu_args untouched.
  ASSERT_TRUE(Parse({"--play", "s.bin", "--out=replies", "--headless", "--", "7", "--x"}, &o, &error))
      << error;
  EXPECT_EQ(o.play, "s.bin");
  EXPECT_EQ(o.out, "replies");
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.gpu_args, (std::vector<std::string>{"7", "--x"}));

  GameOptions d;
  ASSERT_TRUE(Parse({"--scene", "demo", "--shots", "frames", "--vsyncs", "12"}, &d, &error));
  EXPECT_EQ(d.scene, "demo");
  EXPECT_EQ(d.vsyncs, 12u);
  EXPECT_EQ(d.shots, "frames");
  // Options not given keep their defaults: out is "." and silence_ms is 0.
  EXPECT_EQ(d.out, ".");
  EXPECT_EQ(d.silence_ms, 0u);

  GameOptions q;
  ASSERT_TRUE(Parse({"--scene", "demo", "--silence", "20000"}, &q, &error));
  EXPECT_EQ(q.silence_ms, 20000u);

  GameOptions e;
  // The top of each range is accepted, along with --silence's 0, and CheckOptions passes with no
  // scene given.
  ASSERT_TRUE(Parse({"--vsyncs=4294967295", "--silence", "0"}, &e, &error)) << error;
  EXPECT_TRUE(mrvgame::CheckOptions(e, &error)) << error;
  EXPECT_EQ(e.vsyncs, 4294967295u);
  EXPECT_EQ(e.silence_ms, 0u);
}

// For --vsyncs, each refused form gets the same range message: a sign, zero, trailing letters,
// hex, a leading blank, empty, or 4294967296.
TEST(GamesimOptions, MistakesAreNamed) {
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--play"}, "--play needs FILE"},
      {{"--headless=1"}, "--headless takes no value"},
      {{"--vsyncs", "-5"}, "--vsyncs N: \"-5\" is not a whole number from 1 to 4294967295"},
      {{"--vsyncs", "0"}, "--vsyncs N: \"0\" is not a whole number from 1 to 4294967295"},
      {{"--vsyncs", "abc"}, "--vsyncs N: \"abc\" is not a whole number from 1 to 4294967295"},
      {{"--vsyncs", "12x"}, "--vsyncs N: \"12x\" is not a whole number from 1 to 4294967295"},
      {{"--vsyncs", "4294967296"}, "--vsyncs N: \"4294967296\" is not a whole number from 1 to 4294967295"},
      {{"--vsyncs", "0x10"}, "--vsyncs N: \"0x10\" is not a whole number from 1 to 4294967295"},
      {{"--vsyncs", " 5"}, "--vsyncs N: \" 5\" is not a whole number from 1 to 4294967295"},
      {{"--vsyncs="}, "--vsyncs N: \"\" is not a whole number from 1 to 4294967295"},
      {{"--silence", "abc"}, "--silence MS: \"abc\" is not a whole number from 0 to 4294967295"},
      {{"--silence=+20"}, "--silence MS: \"+20\" is not a whole number from 0 to 4294967295"},
  };
  for (const auto& [args, message] : cases) {
    GameOptions o;
    std::string error;
    EXPECT_FALSE(Parse(args, &o, &error));
    EXPECT_EQ(error, message);
  }
}

// An option of one scene (or of --play) given without it is a mistake, not ignored.
TEST(GamesimOptions, AnOptionNeedsItsScene) {
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{"--scene", "demo", "--hostile", "none"}, "--hostile CASE is for --scene hostile"},
      {{"--scene", "demo", "--setup-path", "a.iso"}, "--setup-path PATH is for --scene setup"},
      {{"--scene", "hostile", "--setup-folder", "/g"}, "--setup-folder DIR is for --scene setup"},
      {{"--scene", "demo", "--out", "replies"}, "--out DIR is for --play FILE"},
      {{"--scene", "hostile", "--hostile", "menu-texts"}, ""},
      {{"--scene", "setup", "--setup-path", "a.iso", "--setup-folder", "/g"}, ""},
      {{"--play", "s.bin", "--out", "replies"}, ""},
  };
  for (const auto& [args, message] : cases) {
    GameOptions o;
    std::string error;
    // Every case parses: these mistakes are caught by CheckOptions alone.
    ASSERT_TRUE(Parse(args, &o, &error)) << error;
    // An empty expected message means the check passes. Otherwise it fails with that exact text:
    // "--scene demo --out replies" gives "--out DIR is for --play FILE".
    EXPECT_EQ(mrvgame::CheckOptions(o, &error), *message == '\0') << message;
    if (*message) {
      EXPECT_EQ(error, message);
    }
  }
}

}  // namespace
