// Decoding the game's text: control codes, JIS pairs through code page 932, the folds to
// what the UI fonts draw, the game's symbol codes, and fields that end without a NUL.
#include <gtest/gtest.h>

#include <string>

#include "ui/game_text.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

struct Case {
  const char* why;
  std::string bytes;  // the whole field
  std::string utf8;
};

TEST(Decode, Table) {
  using namespace std::string_literals;
  const Case cases[] = {
      {"ASCII with DEL", "Hello, world!\x7F", "Hello, world!\x7F"},
      {"control code and its parameter", "\x19\x05" "ab", "ab"},
      {"control code with a NUL parameter ends", "a\x19\0b"s, "a"},
      {"other control bytes", "a\x0A" "b\x01\x1F" "c", "abc"},
      {"hiragana a", "\xA4\xA2", "\xE3\x81\x82"},
      {"kanji of level 1", "\xB0\xA1", "\xE4\xBA\x9C"},
      {"JIS row above 0x5E (IBM extension)", "\xF9\xA1", "\xE7\xBA\x8A"},
      {"odd row, cell above 0x5F: division sign", "\xA1\xE0", "\xC3\xB7"},
      {"NEC row 13: circled one", "\xAD\xA1", "\xE2\x91\xA0"},
      {"wave dash is U+FF5E in CP932, folded", "\xA1\xC1", "~"},
      {"reverse solidus is full-width in CP932, folded", "\xA1\xC0", "\\"},
      {"minus is full-width hyphen-minus in CP932, folded", "\xA1\xDD", "-"},
      {"ideographic full stop", "\xA1\xA3", "."},
      {"ideographic comma", "\xA1\xA2", ","},
      {"full-width A", "\xA3\xC1", "A"},
      {"ideographic space", "\xA1\xA1", " "},
      {"katakana middle dot", "\xA1\xA6", "\xC2\xB7"},
      {"single quotes", "\xA1\xC6\xA1\xC7", "''"},
      {"double quotes", "\xA1\xC8\xA1\xC9", "\"\""},
      {"left right double arrow", "\xA2\xCE", "="},
      {"pad buttons pass through", "\xA1\xDF\xA1\xFB\xA2\xA2\xA2\xA4",
       "\xC3\x97\xE2\x97\x8B\xE2\x96\xA1\xE2\x96\xB3"},
      {"cell outside 0x21-0x7E", "\xA4\xA0\xA4\xFF", "??"},
      {"JIS pair CP932 lacks", "\xA9\xA1", "?"},
      {"symbols", "\xD1\xB7\xD1\xB8\xD1\xB9\xD1\xBA\xD1\xC0\xD1\xE6\xD1\xFD", "?!.,'%-"},
      {"lead bytes 0x80-0xA0 and 0xFF drop their pair", "a\x85\x41\x80\xA4\xA0\xA4\xFF\x42" "b", "ab"},
      {"NUL second byte ends", "a\xA4\0b"s, "a"},
      {"NUL ends the field", "ab\0cd"s, "ab"},
      {"field full without a NUL", "abc", "abc"},
      {"lead byte in the field's last byte", "ab\xA4", "ab"},
      {"control code in the field's last byte", "ab\x19", "ab"},
  };
  for (const Case& c : cases) {
    // The field is exactly its bytes: AddressSanitizer sees any read past it.
    const std::string field = c.bytes;
    EXPECT_EQ(mrvui::Decode(field.data(), field.size()), c.utf8) << c.why;
  }
}

TEST(Decode, FixedSizeFieldWithoutNul) {
  const char field[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(mrvui::Decode(field), "abcd");
}

TEST(Decode, UnknownSymbolIsReportedOncePerCode) {
  CaptureStderr();
  const std::string first = "a\xD1\x50" "b\xD1\x50";
  EXPECT_EQ(mrvui::Decode(first.data(), first.size()), "a?b?");
  EXPECT_EQ(mrvui::Decode(first.data(), first.size()), "a?b?");
  const std::string other = "\xA3\xC1\xD1\x51\xA4\xA2";
  EXPECT_EQ(mrvui::Decode(other.data(), other.size()), "A?\xE3\x81\x82");
  // Two codes new to the run in one text: each reported where the text reaches it, with
  // all the text before it.
  const std::string two = "x\xD1\x52y\xD1\x53z";
  EXPECT_EQ(mrvui::Decode(two.data(), two.size()), "x?y?z");
  const std::string log = GetCapturedStderr();
  EXPECT_EQ(log,
            "[ui] unknown symbol d150 in \"a<?>b?\"\n"
            "[ui] unknown symbol d151 in \"A<?>\xE3\x81\x82\"\n"
            "[ui] unknown symbol d152 in \"x<?>y?z\"\n"
            "[ui] unknown symbol d153 in \"x?y<?>z\"\n");
}

}  // namespace
