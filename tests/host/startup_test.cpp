/*
 * Checks the start-up helpers: how the arguments give the handle, parent, stream path and the help
 * and settings switches, how the shared header's magic and version are judged and described, how
 * the supersampling setting sets the GS options, and how the loader's environment is prepared.
 */
#include "host/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using mrvhost::CommandLine;

// argv[0] is the program name, so the vector holds only the arguments.
CommandLine Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "mrv-gpu");
  return mrvhost::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, HandleParentAndStream) {
  CommandLine none = Parse({});
  EXPECT_EQ(none.handle, 0u);
  EXPECT_EQ(none.parent, 0u);

  CommandLine l = Parse({"12", "--parent=0x1F4", "--stream=/tmp/s"});
  EXPECT_EQ(l.handle, 12u);
  // 0x1F4 is read in base 16: 500.
  EXPECT_EQ(l.parent, 500u);
  EXPECT_EQ(l.stream, "/tmp/s");

  EXPECT_EQ(Parse({"7", "9"}).handle, 9u);              // the last bare number wins
  EXPECT_EQ(Parse({"010"}).handle, 8u);                 // automatic base
  EXPECT_EQ(Parse({"0x20"}).handle, 32u);
  EXPECT_EQ(Parse({"abc"}).handle, 0u);
  // A leading 0 means base 8: 017 is 15.
  EXPECT_EQ(Parse({"--parent=017"}).parent, 15u);
  EXPECT_EQ(Parse({"--parent=99999999999"}).parent, 0u);  // no process has such an id
  EXPECT_FALSE(l.list_settings);
  EXPECT_TRUE(Parse({"--list-settings"}).list_settings);
  EXPECT_FALSE(l.help);
  EXPECT_TRUE(Parse({"--help"}).help);
  EXPECT_TRUE(Parse({"12", "-h"}).help);
}

TEST(Header, MagicAndVersion) {
  GpuHeader h{};
  h.magic = kGpuMagic;
  h.version = kGpuVersion;
  EXPECT_TRUE(mrvhost::HeaderValid(h));
  h.version = 8;
  EXPECT_FALSE(mrvhost::HeaderValid(h));
  h.version = kGpuVersion;
  // A magic off in its low byte alone is refused.
  h.magic = 0x55504740;
  EXPECT_FALSE(mrvhost::HeaderValid(h));
}

// The log line names the word that is wrong, what it holds and what it must hold.
TEST(Header, TheFaultNamesTheWord) {
  const struct {
    uint32_t magic, version;
    const char* fault;
  } cases[] = {
      {kGpuMagic, kGpuVersion, ""},
      {kGpuMagic, 8, "version 8, not 9"},
      {0, 0, "magic 0x00000000, not 0x5550474D (\"MGPU\")"},
      {0x4D475055, kGpuVersion, "magic 0x4D475055, not 0x5550474D (\"MGPU\")"},  // bytes reversed
  };
  for (const auto& c : cases) {
    GpuHeader h{};
    h.magic = c.magic;
    h.version = c.version;
    EXPECT_EQ(mrvhost::HeaderFault(h), c.fault);
  }
}

TEST(GsOptions, SuperSamplingFromTheSettings) {
  struct Case {
    const char* ssaa;
    bool textures, hires;
    uint32_t rate;
    bool want_textures;
    int want_hires;
  };
  // Rows: 2, 4, 8 and 16 are taken, with text after the digits ignored; unset, 3 and 32 give rate
  // 1 with textures and hires off. hires asked at rate 4 stays on, at rate 2 it is off.
  const Case cases[] = {
      {nullptr, true, true, 1, false, 0},
      {"3", true, true, 1, false, 0},
      {"4", false, true, 4, false, 1},
      {"2", true, true, 2, true, 0},
      {"16", true, false, 16, true, 0},
      {"8x", false, false, 8, false, 0},
      {"32", true, true, 1, false, 0},
  };
  for (const Case& c : cases) {
    mrvhost::GsStartOptions o = mrvhost::ChooseGsOptions(c.ssaa, c.textures, c.hires);
    EXPECT_EQ(o.rate, c.rate) << (c.ssaa ? c.ssaa : "unset");
    EXPECT_EQ(o.textures, c.want_textures) << (c.ssaa ? c.ssaa : "unset");
    EXPECT_EQ(o.hires, c.want_hires) << (c.ssaa ? c.ssaa : "unset");
  }
}

TEST(LoaderEnvironment, KeepsAnExistingLayerSwitch) {
  setenv("VK_LOADER_LAYERS_DISABLE", "~implicit~", 1);
  mrvhost::PrepareLoaderEnvironment();
  // An existing switch is kept, and the per-layer disable variable is set all the same.
  EXPECT_STREQ(getenv("VK_LOADER_LAYERS_DISABLE"), "~implicit~");
  EXPECT_STREQ(getenv("DISABLE_VK_LAYER_bandicam_helper_1"), "1");
  unsetenv("VK_LOADER_LAYERS_DISABLE");
  mrvhost::PrepareLoaderEnvironment();
  // Unset, the switch becomes a pattern matching that layer.
  EXPECT_STREQ(getenv("VK_LOADER_LAYERS_DISABLE"), "*bandicam*");
}

}  // namespace
