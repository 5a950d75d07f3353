// The game's text encoding to UTF-8: ASCII, control codes, EUC-style JIS pairs (through
// code page 932) and the game's own symbol codes. Every text of the rebuilt UI goes
// through Decode.
#pragma once
#include <cstddef>
#include <string>

namespace mrvui {

// Decodes the text in text[0, size): it ends at the first NUL or at the end of the field,
// whichever comes first; nothing past the field is read. Never fails: undecodable input
// becomes "?" or is skipped.
std::string Decode(const char* text, size_t size);

// A fixed-size text field of a block, which the game may fill without a NUL.
template <size_t N>
std::string Decode(const char (&field)[N]) {
  return Decode(field, N);
}

}  // namespace mrvui
