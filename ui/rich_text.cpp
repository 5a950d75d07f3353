/*
 * Splits text at pad-button symbols. NextButton scans byte by byte for the next one, and RichText
 * and RichTextWidth loop over it: each plain run is drawn or measured with the font, each symbol
 * becomes a glyph, and the scan resumes past the symbol's bytes. Both functions advance by the
 * same amounts, so the width measured matches the width drawn.
 */
#include "ui/rich_text.h"

#include <cfloat>
#include <cstring>
#include <string>

#include "ui/widgets.h"

namespace mrvui {

size_t NextButton(const char* text, size_t pos, size_t* len, int* button) {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = pos; t[i]; ++i) {
    // t[i] is not the terminator here, so t[i + 1] lies inside the string; a lone lead byte meets
    // the NUL and fails the test.
    if (t[i] == 0xC3 && t[i + 1] == 0x97) {  // U+00D7 multiplication sign
      *len = 2;
      *button = kButtonSouth;
      return i;
    }
    // t[i + 2] is read only after t[i + 1] has matched a non-NUL byte, so the read stays inside
    // the string.
    if (t[i] != 0xE2 || (t[i + 1] != 0x96 && t[i + 1] != 0x97)) continue;
    const unsigned third = t[i + 2];
    const int b = t[i + 1] == 0x97 ? (third == 0x8B ? kButtonEast : -1)           // U+25CB white circle
                                   : third == 0xA1 ? kButtonWest                  // U+25A1 white square
                                   : third == 0xB3 ? kButtonNorth : -1;           // U+25B3 white triangle
    // A sequence with the right first two bytes but another third byte stays plain text.
    if (b < 0) continue;
    *len = 3;
    *button = b;
    return i;
  }
  *len = 0;
  *button = 0;
  // With no symbol left this is the terminator's index, so the caller still sees a trailing run
  // with start > pos.
  return strlen(text + pos) + pos;
}

float RichText(ImDrawList* list, ImFont* font, float size, float x, float y, uint32_t colour, const char* text,
               float a) {
  size_t pos = 0;
  float pen = x;
  for (;;) {
    size_t len;
    int button;
    const size_t start = NextButton(text, pos, &len, &button);
    if (start > pos) {
      // HaloText takes a NUL-terminated string, so the run is copied out.
      const std::string run(text + pos, start - pos);
      HaloText(list, font, size, ImVec2(pen, y), colour, run.c_str(), a);
      pen += font->CalcTextSizeA(size, FLT_MAX, 0, run.c_str()).x;
    }
    // The last run was drawn above; len 0 only comes at the end of the text.
    if (len == 0) return pen - x;
    const float r = 0.42f * size, w = GlyphWidth(font, r, button);
    Glyph(list, font, pen + w / 2 + 0.08f * size, y + 0.55f * size, r, button, a < 0.5f);
    // The 0.16 size gap splits as 0.08 before the glyph (added at its centre above) and 0.08
    // after; at size 20 the glyph radius is 8.4 and the gap 3.2.
    pen += w + 0.16f * size;
    pos = start + len;
  }
}

float RichTextWidth(ImFont* font, float size, const char* text) {
  size_t pos = 0;
  float width = 0;
  for (;;) {
    size_t len;
    int button;
    const size_t start = NextButton(text, pos, &len, &button);
    // The end-pointer form of CalcTextSizeA measures the run in place, without a copy.
    if (start > pos) width += font->CalcTextSizeA(size, FLT_MAX, 0, text + pos, text + start).x;
    if (len == 0) return width;
    width += GlyphWidth(font, 0.42f * size, button) + 0.16f * size;
    pos = start + len;
  }
}

}  // namespace mrvui
