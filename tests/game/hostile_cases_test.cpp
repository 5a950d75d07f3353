// The hostile scene's table, which two files fill: every case is found by its own name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/game/hostile_scene.h"

namespace {

using namespace mrvgame;

TEST(HostileCases, EachNameFindsItsOwnCase) {
  std::set<std::string> names;
  for (const hostile::Case& c : hostile::Cases()) {
    EXPECT_TRUE(names.insert(c.name).second) << "two cases named " << c.name;
    EXPECT_TRUE(c.frame || c.start) << c.name << " adds nothing";
    const hostile::Case* found = hostile::FindCase(c.name);
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ(found->frame, c.frame) << c.name;
  }
  EXPECT_EQ(hostile::FindCase("no-such-case"), nullptr);
  EXPECT_NE(hostile::CaseNames().find("art-markers"), std::string::npos);
}

}  // namespace
