#include "ui/game_text.h"

#include <bitset>
#include <cstdint>

#include "platform/text/cp932.h"
#include "ui/ui_log.h"

namespace mrvui {
namespace {

constexpr uint8_t kControl = 0x19;  // a control code with one parameter byte
constexpr uint8_t kSymbol = 0xD1;   // lead byte of the game's symbol codes

// Symbol codes reported as unknown in this run (by second byte).
std::bitset<256> g_reported;

void PutUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | c >> 6));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | c >> 12));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

const char* Symbol(uint8_t code) {
  switch (code) {
    case 0xB7: return "?";
    case 0xB8: return "!";
    case 0xB9: return ".";
    case 0xBA: return ",";
    case 0xC0: return "'";
    case 0xE6: return "%";
    case 0xFD: return "-";
    default: return nullptr;
  }
}

// Full-width and Japanese punctuation folded to what the UI fonts draw.
char32_t Fold(char16_t u) {
  if (u >= 0xFF01 && u <= 0xFF5E) return u - 0xFF01 + 0x21;
  switch (u) {
    case 0x3001: return ',';
    case 0x3002: return '.';
    case 0x30FB: return 0x00B7;
    case 0x3000: return ' ';
    case 0x2018:
    case 0x2019: return '\'';
    case 0x201C:
    case 0x201D: return '"';
    case 0x21D4: return '=';
    default: return u;
  }
}

// A JIS row/cell pair (high bits stripped) through Shift-JIS and code page 932.
void JisPair(uint8_t j1, uint8_t j2, std::string* out) {
  if (j2 < 0x21 || j2 > 0x7E) {
    out->push_back('?');
    return;
  }
  const uint8_t s1 = static_cast<uint8_t>((j1 + 1) / 2 + (j1 <= 0x5E ? 0x70 : 0xB0));
  const uint8_t s2 = static_cast<uint8_t>((j1 & 1) ? j2 + 0x1F + (j2 > 0x5F ? 1 : 0) : j2 + 0x7E);
  const char sjis[2] = {static_cast<char>(s1), static_cast<char>(s2)};
  std::u16string units;
  if (!mrvtext::Cp932ToUtf16(sjis, 2, &units) || units.size() != 1) {
    out->push_back('?');
    return;
  }
  PutUtf8(Fold(units[0]), out);
}

// report: log unknown symbol codes not reported yet. The rest of a text quoted in such a
// line is decoded without reporting, so that each code is reported where the text reaches
// it, with everything before it.
void DecodeInto(const uint8_t* p, size_t n, std::string* out, bool report) {
  size_t i = 0;
  while (i < n) {
    const uint8_t b = p[i];
    if (b == 0) return;
    if (b == kControl) {
      if (i + 1 >= n || p[i + 1] == 0) return;
      i += 2;
      continue;
    }
    if (b < 0x20) {
      ++i;
      continue;
    }
    if (b < 0x80) {
      out->push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // A two-byte code; its second byte must lie inside the field.
    if (i + 1 >= n || p[i + 1] == 0) return;
    const uint8_t c = p[i + 1];
    i += 2;
    if (b == kSymbol) {
      if (const char* s = Symbol(c)) {
        out->append(s);
        continue;
      }
      out->push_back('?');
      if (report && !g_reported[c]) {
        g_reported[c] = true;
        const std::string before(*out, 0, out->size() - 1);
        std::string rest;
        DecodeInto(p + i, n - i, &rest, false);
        Log("unknown symbol d1%02x in \"%s<?>%s\"", c, before.c_str(), rest.c_str());
      }
    } else if (b >= 0xA1 && b <= 0xFE) {
      JisPair(b & 0x7F, c & 0x7F, out);
    }
    // Other lead bytes (0x80-0xA0, 0xFF): the pair is dropped.
  }
}

}  // namespace

std::string Decode(const char* text, size_t size) {
  std::string out;
  if (text) DecodeInto(reinterpret_cast<const uint8_t*>(text), size, &out, true);
  return out;
}

}  // namespace mrvui
