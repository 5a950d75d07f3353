// Code page 932 to UTF-16, as Windows converts it with invalid characters rejected. glibc's
// "CP932" table is Windows' own (NEC row 13, the NEC-selected IBM extensions, U+FF5E for
// the wave dash); its "SHIFT_JIS" is not, so nothing else may stand in for it.
#pragma once
#include <cstddef>
#include <string>

namespace mrvtext {

// Appends the UTF-16 units of bytes[0, size) to *out. False, with *out unchanged, when the
// bytes hold an invalid or incomplete character, or the converter is not available (said
// once in the log: every Japanese character then shows as "?").
bool Cp932ToUtf16(const char* bytes, size_t size, std::u16string* out);

}  // namespace mrvtext

namespace mrvtext::test {

// The converter is opened again, from this character set (null: "CP932"), at the next use.
void UseCharset(const char* name);

}  // namespace mrvtext::test
