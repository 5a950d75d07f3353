// Queries and changes of the settings store: lookup, typed reads, CStr, Set, Raw, Version.
#include <climits>
#include <string>
#include <utility>

#include "store_fixture.h"

namespace mrvtest {
namespace {

using StoreQueries = StoreTest;

TEST_F(StoreQueries, SectionAndNameMatchIgnoringCaseButDefaultsNeedTheExactKey) {
  LoadText("[DISPLAY]\nAspect = 16:9\n");
  EXPECT_EQ(mrvcfg::Get("display.aspect"), "16:9");
  EXPECT_EQ(mrvcfg::Get("Display.ASPECT"), "16:9");
  // Nothing stored: only the exact key finds its row's default.
  EXPECT_EQ(mrvcfg::Get("display.filter"), "linear");
  EXPECT_EQ(mrvcfg::Get("Display.filter"), "");
  EXPECT_EQ(mrvcfg::Get("display.no_such_key"), "");
}

TEST_F(StoreQueries, EmptyStoredValueReadsAsTheDefault) {
  mrvcfg::Set("display.crt", "");
  EXPECT_EQ(mrvcfg::Get("display.crt"), "off");
  mrvcfg::Set("debug.gs_flush_kb", "");
  EXPECT_EQ(mrvcfg::Get("debug.gs_flush_kb"), "");
}

TEST_F(StoreQueries, KeyWithoutFullStopLivesInTheEmptySection) {
  mrvcfg::Set("loose", "1");
  EXPECT_EQ(mrvcfg::Raw("").at("loose"), "1");
  EXPECT_EQ(mrvcfg::Get("loose"), "1");
}

TEST_F(StoreQueries, GetIntParsesWithAutomaticBaseAndClamps) {
  struct Case {
    const char* stored;
    int expected;
  };
  const Case cases[] = {
      {"0x10", 16},          {"010", 8},           {"08", 0},
      {" 12abc", 12},        {"-5", -5},           {"+7", 7},
      {"x", 2},              {"-", 2},             {"0x", 0},
      {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"99999999999999999999", INT_MAX},
      {"-2147483648", INT_MIN}, {"-2147483649", INT_MIN}, {"0xffffffff", INT_MAX},
  };
  for (const Case& c : cases) {
    mrvcfg::Raw("renderer")["native_scale"] = c.stored;  // Set refuses the leading blank
    EXPECT_EQ(mrvcfg::GetInt("renderer.native_scale"), c.expected) << '"' << c.stored << '"';
  }
}

TEST_F(StoreQueries, GetIntFallsBackToTheRowDefaultOrZero) {
  EXPECT_EQ(mrvcfg::GetInt("renderer.native_scale"), 2);
  EXPECT_EQ(mrvcfg::GetInt("display.crt_mask"), -1);
  EXPECT_EQ(mrvcfg::GetInt("game.iso"), 0);            // empty default
  EXPECT_EQ(mrvcfg::GetInt("display.aspect"), 4);      // "4:3" parses up to the colon
  mrvcfg::Set("display.crt", "pvm");
  EXPECT_EQ(mrvcfg::GetInt("display.crt"), 0);         // default "off" is no number
  mrvcfg::Set("debug.gs_flush_kb", "lots");
  EXPECT_EQ(mrvcfg::GetInt("debug.gs_flush_kb"), 0);   // no row
  mrvcfg::Set("debug.gs_flush_kb", "0x40");
  EXPECT_EQ(mrvcfg::GetInt("debug.gs_flush_kb"), 64);
}

TEST_F(StoreQueries, GetBoolIsFalseOnlyForFourExactTexts) {
  for (const char* v : {"0", "off", "false"}) {
    mrvcfg::Set("renderer.native", v);
    EXPECT_FALSE(mrvcfg::GetBool("renderer.native")) << v;
  }
  for (const char* v : {"1", "OFF", "False", "no", "00", "yes"}) {
    mrvcfg::Set("renderer.native", v);
    EXPECT_TRUE(mrvcfg::GetBool("renderer.native")) << v;
  }
  EXPECT_FALSE(mrvcfg::GetBool("debug.fx_defer"));     // no row, nothing stored
}

TEST_F(StoreQueries, DefaultsOfBooleanRows) {
  EXPECT_TRUE(mrvcfg::GetBool("display.crt_interlace"));
  EXPECT_FALSE(mrvcfg::GetBool("renderer.native"));
}

TEST_F(StoreQueries, SetCountsEveryCallAsAChange) {
  const uint32_t start = mrvcfg::Version();
  EXPECT_EQ(start, 1u);
  EXPECT_FALSE(mrvcfg::test::Dirty());
  EXPECT_TRUE(mrvcfg::Set("display.crt", "pvm"));
  EXPECT_TRUE(mrvcfg::Set("display.crt", "pvm"));
  EXPECT_EQ(mrvcfg::Version(), start + 2);
  EXPECT_TRUE(mrvcfg::test::Dirty());
}

TEST_F(StoreQueries, SetReplacesEntriesNamedLikeItAndKeepsTheNewSpelling) {
  mrvcfg::Raw("keyboard")["Cross"] = "X";
  mrvcfg::Raw("keyboard")["CROSS"] = "Y";
  mrvcfg::Set("Keyboard.cross", "Z");
  const mrvcfg::Section& section = mrvcfg::Raw("keyboard");
  ASSERT_EQ(section.size(), 1u);
  EXPECT_EQ(section.begin()->first, "cross");
  EXPECT_EQ(section.begin()->second, "Z");
}

TEST_F(StoreQueries, SetRefusesValuesTheFileCannotHold) {
  mrvcfg::Set("game.iso", "/games/mrv.iso");
  const uint32_t version = mrvcfg::Version();
  const std::string refused[] = {"a\nb", "a\rb", "a #b", " a", "a ", "\ta", "a\t",
                                 std::string("a\0b", 3)};
  for (const std::string& v : refused) {
    EXPECT_FALSE(mrvcfg::Set("game.iso", v));
    EXPECT_EQ(mrvcfg::Get("game.iso"), "/games/mrv.iso");
    EXPECT_NE(mrvcfg::Refusal(v), nullptr) << v;
  }
  EXPECT_EQ(mrvcfg::Version(), version);
  for (const char* v : {"a#b", "#a", "a;b", "a\tb", "a b", "x=y", ""}) {
    EXPECT_EQ(mrvcfg::Refusal(v), nullptr) << v;
    EXPECT_TRUE(mrvcfg::Set("debug.pad", v)) << v;
    EXPECT_EQ(mrvcfg::Raw("debug").at("pad"), v);
  }
  // The reason the menu shows names what is wrong with the text.
  const std::pair<const char*, const char*> reasons[] = {
      {"/home/me/My Games #2", "\" #\""}, {"/home/me/game.iso ", "blanks"}, {"a\rb", "line break"}};
  for (const auto& [value, cause] : reasons) {
    ASSERT_NE(mrvcfg::Refusal(value), nullptr) << value;
    EXPECT_NE(std::string(mrvcfg::Refusal(value)).find(cause), std::string::npos) << mrvcfg::Refusal(value);
  }
}

TEST_F(StoreQueries, CStrFollowsGetAndIsNullWhenEmpty) {
  EXPECT_EQ(mrvcfg::CStr("game.iso"), nullptr);
  EXPECT_EQ(mrvcfg::CStr("debug.gs_flush_kb"), nullptr);
  const char* crt = mrvcfg::CStr("display.crt");
  ASSERT_NE(crt, nullptr);
  EXPECT_STREQ(crt, "off");
  EXPECT_EQ(mrvcfg::CStr("display.crt"), crt);  // same value, same copy
}

TEST_F(StoreQueries, CStrPointersStayValidAfterTheKeyChanges) {
  const char* first = mrvcfg::CStr("display.crt");
  std::string long_value(500, 'p');  // long enough to need a heap block of its own
  mrvcfg::Set("display.crt", long_value);
  const char* second = mrvcfg::CStr("display.crt");
  for (int i = 0; i < 50; ++i) {
    mrvcfg::Set("display.crt", "value" + std::to_string(i));
    mrvcfg::CStr("display.crt");
  }
  mrvcfg::Set("display.crt", "");
  EXPECT_EQ(mrvcfg::CStr("display.crt"), std::string("off"));
  EXPECT_STREQ(first, "off");
  EXPECT_EQ(second, long_value);
}

TEST_F(StoreQueries, RawCreatesTheSectionAndRawChangedCountsAChange) {
  mrvcfg::Section& keys = mrvcfg::Raw("KEYBOARD");
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(&keys, &mrvcfg::Raw("keyboard"));
  const uint32_t version = mrvcfg::Version();
  keys["Return"] = "CROSS";
  mrvcfg::RawChanged();
  EXPECT_EQ(mrvcfg::Version(), version + 1);
  EXPECT_TRUE(mrvcfg::test::Dirty());
  EXPECT_EQ(mrvcfg::Get("keyboard.return"), "CROSS");
}

TEST_F(StoreQueries, GetNeverCreatesASection) {
  // Sections outside the known order are written first seen first: had Get created [alpha],
  // it would come before [zeta].
  mrvcfg::Get("alpha.key");
  mrvcfg::Set("zeta.x", "1");
  mrvcfg::Set("alpha.y", "2");
  mrvcfg::Raw("keyboard");  // empty sections are not written
  Env("MRV_CONFIG", Settings());
  mrvcfg::Load();
  ASSERT_TRUE(mrvcfg::SaveNow());
  const std::string text = Read(Settings());
  ASSERT_NE(text.find("[alpha]"), std::string::npos) << text;
  EXPECT_LT(text.find("[zeta]"), text.find("[alpha]")) << text;
  EXPECT_EQ(text.find("[keyboard]"), std::string::npos) << text;
}

}  // namespace
}  // namespace mrvtest
