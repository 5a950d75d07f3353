// Code page 932 as Windows reads it: the characters where it and plain Shift-JIS differ,
// and the byte sequences it rejects.
#include <gtest/gtest.h>

#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

#include "platform/text/cp932.h"

namespace {

struct Case {
  const char* bytes;
  std::u16string units;  // empty: rejected
};

TEST(Cp932, ConvertsAsWindowsDoes) {
  const Case cases[] = {
      {"A\x82\xA0", u"A\u3042"},  // ASCII and hiragana a
      {"\x81\x60", u"\uFF5E"},    // wave dash: U+FF5E, where Shift-JIS gives U+301C
      {"\x81\x5F", u"\uFF3C"},    // full-width reverse solidus, not the ASCII one
      {"\x81\x7C", u"\uFF0D"},    // full-width hyphen-minus, not U+2212
      {"\x87\x40", u"\u2460"},    // NEC row 13: circled digit one
      {"\x87\x90", u"\u2252"},    // NEC row 13: approximately equal
      {"\xED\x40", u"\u7E8A"},    // NEC-selected IBM extension
      {"\x88\x9F", u"\u4E9C"},    // the first kanji of level 1
      {"\x85\x40", u""},          // unassigned row
      {"\x81\xAD", u""},          // unassigned cell
      {"\x82", u""},              // lead byte without its second byte
  };
  for (const Case& c : cases) {
    std::u16string out = u"x";
    const std::string in(c.bytes);
    const bool ok = mrvtext::Cp932ToUtf16(in.data(), in.size(), &out);
    SCOPED_TRACE(in);
    if (c.units.empty()) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(out, u"x") << "a rejected conversion leaves the output as it was";
    } else {
      EXPECT_TRUE(ok);
      EXPECT_EQ(out, u"x" + c.units);
    }
  }
}

// Without the converter every conversion fails, and the log says so once, not per text.
TEST(Cp932, MissingConverterIsReportedOnce) {
  mrvtext::test::UseCharset("MRV-NO-SUCH-CHARSET");
  CaptureStderr();
  std::u16string out;
  EXPECT_FALSE(mrvtext::Cp932ToUtf16("\x82\xA0", 2, &out));
  EXPECT_FALSE(mrvtext::Cp932ToUtf16("A", 1, &out));
  EXPECT_TRUE(out.empty());
  const std::string log = GetCapturedStderr();
  mrvtext::test::UseCharset(nullptr);
  EXPECT_EQ(log,
            "[text] no converter from MRV-NO-SUCH-CHARSET (iconv_open: Invalid argument): "
            "Japanese text shows as \"?\"\n");
  EXPECT_TRUE(mrvtext::Cp932ToUtf16("A", 1, &out)) << "the real converter opens again";
}

}  // namespace
