#include "platform/game/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using mrvgame::GameOptions;

bool Parse(std::vector<const char*> args, GameOptions* o, std::string* error) {
  args.insert(args.begin(), "mrv-gamesim");
  return mrvgame::ParseOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), o,
                               error);
}

TEST(GamesimOptions, ValuesSwitchesAndTheRestForMrvGpu) {
  GameOptions o;
  std::string error;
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
  EXPECT_EQ(d.out, ".");
  EXPECT_EQ(d.silence_ms, 0u);

  GameOptions q;
  ASSERT_TRUE(Parse({"--scene", "demo", "--silence", "20000"}, &q, &error));
  EXPECT_EQ(q.silence_ms, 20000u);
}

TEST(GamesimOptions, MistakesAreNamed) {
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--play"}, "--play needs FILE"},
      {{"--headless=1"}, "--headless takes no value"},
  };
  for (const auto& [args, message] : cases) {
    GameOptions o;
    std::string error;
    EXPECT_FALSE(Parse(args, &o, &error));
    EXPECT_EQ(error, message);
  }
}

}  // namespace
