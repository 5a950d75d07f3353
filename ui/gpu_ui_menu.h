// The game menu block at kGpuUiMenuOffset of the shared mapping: the display list of the
// game's 2D menu on screen (up to 2048 drawing ops of 68 bytes, in the game's drawing order)
// and a pool of text in the game's encoding. Written by the game once per frame under the
// sequence word; the renderer only reads it. Positions and sizes are game units; colours
// are PS2 RGBA words (0x80 = full intensity).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// The kinds of op the game sends; every other value is neither sorted specially nor drawn.
enum GpuUiMenuOpKind : uint32_t {
  kMenuText = 3,     // text run at (x, y); w is the width the run must fit
  kMenuNumber = 4,   // right- or left-aligned fixed-width number
  kMenuSprite = 6,   // texels (u, v, tw, th) of a game texture drawn to (x, y, w, h)
  kMenuBar = 7,      // filled bar, horizontal gradient from colour to word A
  kMenuClip = 8,     // clip rectangle for the ops that follow
  kMenuLine = 10,    // line from (x, y) to (x + w, y + h)
  kMenuBox = 11,     // panel (word A non-zero) or plain frame
  kMenuLabel = 12,   // heading run in small capitals
  kMenuDot = 13,     // filled disc of radius w
  kMenuPause = 14,   // the game's pause screen is up
  kMenuRowMark = 15, // highlighted row
  kMenuTitle = 17,   // the title screen menu
  kMenuFocus = 18,   // focus frame with corner brackets
};

// One op, 68 bytes. Its 64-bit TEX0 lies at offset 20, off its natural alignment: it is kept
// as two words and read with Tex0(). The s16 fields at 28..34 mean different things by kind.
struct GpuUiMenuOp {
  uint32_t kind;
  int32_t x, y;
  int32_t layer;      // sort key; the title screen's selected entry
  uint32_t a;         // word A, by kind (see GpuUiMenu's readers)
  uint32_t tex0[2];   // sprite: GS TEX0, low word first
  int16_t length;     // text and label: run bytes; number: digits; sprite: u
  int16_t style;      // number: style; sprite: v
  int16_t tw;         // sprite: texel width; label: right-aligned when non-zero
  int16_t th;         // sprite: texel height
  int16_t w, h;
  uint32_t colour;    // PS2 RGBA; the high byte is the alpha
  uint8_t inline_icon;  // sprite: 1 = an inline icon of a text run
  uint8_t icon;         // sprite: inline icon number
  uint8_t art_class;    // sprite: art class
  uint8_t art_entry;    // sprite: entry within the class
  uint8_t unused[20];
};
static_assert(sizeof(GpuUiMenuOp) == 68);
static_assert(offsetof(GpuUiMenuOp, layer) == 12);
static_assert(offsetof(GpuUiMenuOp, a) == 16);
static_assert(offsetof(GpuUiMenuOp, tex0) == 20);
static_assert(offsetof(GpuUiMenuOp, length) == 28);
static_assert(offsetof(GpuUiMenuOp, style) == 30);
static_assert(offsetof(GpuUiMenuOp, tw) == 32);
static_assert(offsetof(GpuUiMenuOp, w) == 36);
static_assert(offsetof(GpuUiMenuOp, colour) == 40);
static_assert(offsetof(GpuUiMenuOp, inline_icon) == 44);
static_assert(offsetof(GpuUiMenuOp, art_entry) == 47);

inline uint64_t Tex0(const GpuUiMenuOp& op) { return op.tex0[0] | uint64_t{op.tex0[1]} << 32; }
inline void SetTex0(GpuUiMenuOp& op, uint64_t tex0) {
  op.tex0[0] = static_cast<uint32_t>(tex0);
  op.tex0[1] = static_cast<uint32_t>(tex0 >> 32);
}

constexpr uint32_t kGpuUiMenuOps = 2048;
constexpr uint32_t kGpuUiMenuTextBytes = 32768;

struct GpuUiMenu {
  uint32_t seq;         // odd while the game writes
  uint32_t stamp;       // the game's vsync of this list
  uint32_t count;       // ops; only the first kGpuUiMenuOps are read
  uint32_t fade;        // screen fade colour
  uint32_t reserved[2];
  uint32_t text_bytes;  // bytes used in the text pool; only the first kGpuUiMenuTextBytes are read
  uint32_t fade_stamp;  // the game's vsync of the fade colour
  GpuUiMenuOp ops[kGpuUiMenuOps];
  uint8_t text[kGpuUiMenuTextBytes];
};
static_assert(sizeof(GpuUiMenu) == 172064);
static_assert(offsetof(GpuUiMenu, text_bytes) == 24);
static_assert(offsetof(GpuUiMenu, fade_stamp) == 28);
static_assert(offsetof(GpuUiMenu, ops) == 32);
static_assert(offsetof(GpuUiMenu, text) == 139296);
