/*
 * Builds a game menu as GpuUiMenuOp records plus one text pool, then emits it in two forms.
 * WriteMenu publishes it into the shared-memory menu block under a sequence word, and MenuGsPacket
 * draws the same ops with the GS as a GIF packet. Text and label ops refer to the pool by offset
 * (in a) and length, and Shown reduces those bytes to the printable ones drawn. Sprite ops reuse
 * length and style as the texel origin. Coordinates are game-frame pixels, shifted by
 * demo::kOffsetX/kOffsetY into GS space.
 */
#include "platform/game/menu_list.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/gpu_shm.h"
#include "platform/game/demo_font.h"
#include "platform/game/demo_scene.h"
#include "platform/game/game_session.h"
#include "platform/game/gs_values.h"
#include "platform/gs/gs_registers.h"

namespace mrvgame {

namespace {

namespace reg = ParallelGS::reg;
using demo::kOffsetX;
using demo::kOffsetY;

// The GS blend (Cs - Cd) * As + Cd: an ordinary alpha blend of the source colour over the frame.
constexpr uint64_t kStandardBlend = gs::Alpha(gs::kCs, gs::kCd, gs::kAs, gs::kCd);

// GS vertex positions carry 4 fraction bits, hence the factor 16 after adding the offset. With an
// offset of O, x = 10.5 becomes (O + 10.5) * 16.
uint32_t Px(float x) { return static_cast<uint32_t>(std::lround((kOffsetX + x) * 16)); }
uint32_t Py(float y) { return static_cast<uint32_t>(std::lround((kOffsetY + y) * 16)); }

// A coordinate of the game's 512 x 448 frame, kept on it (the GS draws nothing outside).
uint32_t OnScreen(int64_t v, uint32_t size) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, size)); }

// Clamps each corner separately. A box from -5 to 600 on a 512-wide frame becomes 0..512. A box
// wholly off one side collapses to zero width, which Scissor treats as empty.
demo::Rect RectOf(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  return {OnScreen(x0, demo::kScreenWidth), OnScreen(y0, demo::kScreenHeight), OnScreen(x1, demo::kScreenWidth),
          OnScreen(y1, demo::kScreenHeight)};
}

// One vertex in the order the packed tags declare: RGBAQ, then XYZ2.
void Rgba(GifPacket& p, float x, float y, uint32_t rgba) {
  p.Data(gs::PackedRgba(rgba)).Data(gs::PackedXyz2(Px(x), Py(y), 0));
}

void Frame(GifPacket& p, float x0, float y0, float x1, float y1, uint32_t rgba) {
  // Five vertices so the line strip returns to its first corner and closes the outline.
  p.PackedTag(5, 2, gs::kDescRgbaq | gs::kDescXyz2 << 4, false, true, static_cast<uint32_t>(gs::kLineStrip));
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}) Rgba(p, x, y, rgba);
}

// A box with a horizontal gradient (Gouraud), blended.
void Gradient(GifPacket& p, const demo::Rect& r, uint32_t left, uint32_t right) {
  // Strip order is top-left, bottom-left, top-right, bottom-right. With Gouraud shading, the left
  // colour fades into the right colour across the width.
  p.PackedTag(4, 2, gs::kDescRgbaq | gs::kDescXyz2 << 4, false, true,
              static_cast<uint32_t>(gs::kTriangleStrip | gs::kIip | gs::kAbe));
  Rgba(p, r.x0, r.y0, left);
  Rgba(p, r.x0, r.y1, left);
  Rgba(p, r.x1, r.y0, right);
  Rgba(p, r.x1, r.y1, right);
}

void Text(GifPacket& p, int64_t x, int64_t y, const std::string& text, uint32_t rgba) {
  // Skips text whose start lies off the frame, because the glyph position is passed unsigned. Text
  // that starts on the frame but runs past its right edge is still drawn.
  if (text.empty() || x < 0 || y < 0 || x >= demo::kScreenWidth || y >= demo::kScreenHeight) return;
  demo::TextSetup(p);
  demo::TextSprites(p, static_cast<uint32_t>(x), static_cast<uint32_t>(y), text, rgba);
}

void DrawOp(GifPacket& p, const MenuList& list, const GpuUiMenuOp& op) {
  // Computed in 64 bits so that x + w cannot overflow for any int32 x and int16 w.
  const int64_t x = op.x, y = op.y, x1 = x + op.w, y1 = y + op.h;
  switch (op.kind) {
    case kMenuBox:
      // a set means a panel drawn by demo::FramedBox. Otherwise it is a plain outline, inset half
      // a pixel so its lines fall on the box's edge pixels.
      if (op.a) {
        demo::FramedBox(p, RectOf(x, y, x1, y1));
      } else {
        Frame(p, x + 0.5f, y + 0.5f, x1 - 0.5f, y1 - 0.5f, 0x80C0A080u);
      }
      break;
    case kMenuBar:
      p.AdTag(1).Ad(reg::kAlpha, kStandardBlend);
      // The max calls keep the bar at least 1 pixel wide and high. a holds the right-hand colour.
      Gradient(p, RectOf(x, y, std::max(x1, x + 1), std::max(y1, y + 1)), op.colour, op.a);
      break;
    case kMenuRowMark:
      p.AdTag(1).Ad(reg::kAlpha, kStandardBlend);
      demo::Box(p, gs::kAbe, RectOf(x, y, x1, y1), 0x40A06040u);
      break;
    case kMenuFocus:
      Frame(p, x - 0.5f, y - 0.5f, x1 + 0.5f, y1 + 0.5f, 0x80FFD676u);
      break;
    case kMenuLine:
      p.PackedTag(2, 2, gs::kDescRgbaq | gs::kDescXyz2 << 4, false, true, static_cast<uint32_t>(gs::kLine));
      Rgba(p, x + 0.5f, y + 0.5f, op.colour);
      Rgba(p, x1 + 0.5f, y1 + 0.5f, op.colour);
      break;
    case kMenuDot:
      // Two squares centred on (x, y): an outer one of half-size w in colour a, and an inner one
      // of half-size w / 2 in colour. With w = 4, these span x-4..x+4 and x-2..x+2.
      demo::Box(p, 0, RectOf(x - op.w, y - op.w, x + op.w, y + op.w), op.a);
      demo::Box(p, 0, RectOf(x - op.w / 2, y - op.w / 2, x + op.w / 2, y + op.w / 2), op.colour);
      break;
    case kMenuText:
      Text(p, x, y + 3, list.Shown(op), 0x80FCEEE8u);
      break;
    case kMenuLabel:
      Text(p, x, y, list.Shown(op), 0x80E0E0C8u);
      break;
    case kMenuNumber: {
      // Digit count is clamped to 1..10. Example: length 3 with a = 7 prints "007", and a negative
      // value prints "---". A value wider than n prints all its digits, which the 16-byte buffer
      // holds. Style bit 0x10 makes x the right edge.
      const int n = std::clamp<int>(op.length, 1, 10);
      char digits[16];
      if (static_cast<int32_t>(op.a) < 0) {
        std::fill(digits, digits + n, '-');
        digits[n] = 0;
      } else {
        snprintf(digits, sizeof digits, "%0*d", n, static_cast<int32_t>(op.a));
      }
      const int64_t width = static_cast<int64_t>(strlen(digits)) * demo::kGlyphWidth;
      Text(p, op.style & 0x10 ? x - width : x, y, digits, op.colour);
      break;
    }
    case kMenuSprite: {
      // Sprites marked as inline icons are left out of the GS drawing.
      if (op.inline_icon == 1) break;
      p.AdTag(4)
          .Ad(reg::kTex0, Tex0(op))
          .Ad(reg::kTex1, gs::Tex1(1, 1))
          .Ad(reg::kClamp, gs::Clamp(gs::kClamp, gs::kClamp))
          .Ad(reg::kAlpha, kStandardBlend);
      // Two vertices, the sprite's corners. The FST flag means UV holds texel coordinates with 4
      // fraction bits, hence the shifts by 4.
      p.PackedTag(2, 3, gs::kDescUv | gs::kDescRgbaq << 4 | gs::kDescXyz2 << 8, false, true,
                  static_cast<uint32_t>(gs::kSprite | gs::kTme | gs::kAbe | gs::kFst));
      p.Data(gs::PackedUv(static_cast<uint32_t>(op.length) << 4, static_cast<uint32_t>(op.style) << 4))
          .Data(gs::PackedRgba(op.colour))
          .Data(gs::PackedXyz2(Px(static_cast<float>(x)), Py(static_cast<float>(y)), 0));
      p.Data(gs::PackedUv(static_cast<uint32_t>(op.length + op.tw) << 4, static_cast<uint32_t>(op.style + op.th) << 4))
          .Data(gs::PackedRgba(op.colour))
          .Data(gs::PackedXyz2(Px(static_cast<float>(x1)), Py(static_cast<float>(y1)), 0));
      break;
    }
    default:
      break;
  }
}

void Scissor(GifPacket& p, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  const demo::Rect r = RectOf(x0, y0, x1, y1);
  // GS scissor bounds are inclusive, hence the -1 below. An empty rectangle becomes x from 1 to 0,
  // a range that admits no pixel.
  if (r.x1 <= r.x0 || r.y1 <= r.y0) {
    p.AdTag(1).Ad(reg::kScissor, gs::Scissor(1, 0, 1, 0));  // nothing
  } else {
    p.AdTag(1).Ad(reg::kScissor, gs::Scissor(r.x0, r.x1 - 1, r.y0, r.y1 - 1));
  }
}

}  // namespace

// The colour defaults to white, and w and h are cut to int16. The returned reference points into
// ops_ and is invalidated by the next Add.
GpuUiMenuOp& MenuList::Add(uint32_t kind, int32_t x, int32_t y, int w, int h, int32_t layer) {
  GpuUiMenuOp op{};
  op.kind = kind;
  op.x = x;
  op.y = y;
  op.w = static_cast<int16_t>(w);
  op.h = static_cast<int16_t>(h);
  op.layer = layer;
  op.colour = kMenuWhite;
  ops_.push_back(op);
  return ops_.back();
}

GpuUiMenuOp& MenuList::Text(int32_t x, int32_t y, std::string_view bytes, int w, int32_t layer) {
  GpuUiMenuOp& op = Add(kMenuText, x, y, w, 0, layer);
  // The op's pool offset is stored in a. Length is cut to int16, so 32,767 bytes is the most a run
  // can reach.
  op.a = static_cast<uint32_t>(pool_.size());
  op.length = static_cast<int16_t>(bytes.size());
  pool_.append(bytes);
  return op;
}

GpuUiMenuOp& MenuList::Label(int32_t x, int32_t y, std::string_view bytes, int32_t layer) {
  GpuUiMenuOp& op = Text(x, y, bytes, 0, layer);
  op.kind = kMenuLabel;
  return op;
}

GpuUiMenuOp& MenuList::Number(int32_t x, int32_t y, int32_t value, int digits, int style, int32_t layer) {
  GpuUiMenuOp& op = Add(kMenuNumber, x, y, 0, 0, layer);
  // The value's bits are stored in a. DrawOp casts them back to int32 to detect negatives.
  op.a = static_cast<uint32_t>(value);
  op.length = static_cast<int16_t>(digits);
  op.style = static_cast<int16_t>(style);
  return op;
}

GpuUiMenuOp& MenuList::Box(int32_t x, int32_t y, int w, int h, bool panel, int32_t layer) {
  GpuUiMenuOp& op = Add(kMenuBox, x, y, w, h, layer);
  op.a = panel ? 1 : 0;
  op.colour = kMenuPurple;
  return op;
}

GpuUiMenuOp& MenuList::Bar(int32_t x, int32_t y, int w, int h, uint32_t left, uint32_t right, int32_t layer) {
  GpuUiMenuOp& op = Add(kMenuBar, x, y, w, h, layer);
  op.colour = left;
  op.a = right;
  return op;
}

GpuUiMenuOp& MenuList::Clip(int32_t x, int32_t y, int w, int h) { return Add(kMenuClip, x, y, w, h); }

GpuUiMenuOp& MenuList::Sprite(int32_t x, int32_t y, int w, int h, uint64_t tex0, int u, int v, int tw, int th,
                              uint32_t set, int32_t layer) {
  GpuUiMenuOp& op = Add(kMenuSprite, x, y, w, h, layer);
  SetTex0(op, tex0);
  // u and v travel in length and style, tw and th give the texel size, and a holds the set.
  op.length = static_cast<int16_t>(u);
  op.style = static_cast<int16_t>(v);
  op.tw = static_cast<int16_t>(tw);
  op.th = static_cast<int16_t>(th);
  op.a = set;
  return op;
}

std::string MenuList::Shown(const GpuUiMenuOp& op) const {
  std::string out;
  // Start and end are clamped to the pool, and a negative length yields an empty string.
  const size_t start = std::min<size_t>(op.a, pool_.size());
  const size_t end = std::min<size_t>(start + std::max<int16_t>(op.length, 0), pool_.size());
  for (size_t i = start; i < end; ++i) {
    const auto b = static_cast<uint8_t>(pool_[i]);
    // Control bytes are skipped together with their operands: 1 takes 3 more bytes, 2 and 3 take
    // 1, and 4 to 6 take 2. Other non-printable bytes are dropped. So "A\x03xB" shows as "AB", and
    // "\x02\x05" shows as nothing.
    if (b == 1) {
      i += 3;
    } else if (b == 2) {
      i += 1;
    } else if (b == 3 || b == 4 || b == 5 || b == 6) {
      i += b == 3 ? 1 : 2;
    } else if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    }
  }
  return out;
}

void MenuList::Fill(GpuUiMenu& block, uint32_t stamp) const {
  block.stamp = stamp;
  // Ops and text beyond the block's capacity are dropped. An op kept here may then point past
  // text_bytes.
  block.count = static_cast<uint32_t>(std::min<size_t>(ops_.size(), kGpuUiMenuOps));
  block.text_bytes = static_cast<uint32_t>(std::min<size_t>(pool_.size(), kGpuUiMenuTextBytes));
  memcpy(block.ops, ops_.data(), block.count * sizeof(GpuUiMenuOp));
  memcpy(block.text, pool_.data(), block.text_bytes);
}

void WriteMenu(GameSession& game, const MenuList& list, uint32_t stamp, uint32_t fade, uint32_t fade_stamp) {
  auto* block = reinterpret_cast<GpuUiMenu*>(game.Base() + kGpuUiMenuOffset);
  // A sequence lock with a single writer. The word turns odd for the span of the write and ends 2
  // above its old value. The release fence keeps the odd store ahead of the block writes, and the
  // final release store publishes them. This assumes the word was even on entry.
  std::atomic_ref<uint32_t> seq(block->seq);
  const uint32_t old = seq.load(std::memory_order_relaxed);
  seq.store(old + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  list.Fill(*block, stamp);
  block->fade = fade;
  block->fade_stamp = fade_stamp;
  seq.store(old + 2, std::memory_order_release);
}

GifPacket MenuGsPacket(const MenuList& list, uint32_t fade) {
  // In the order the game layers them: by layer, text over the rest of its layer.
  std::vector<size_t> order;
  for (size_t i = 0; i < list.Ops().size(); ++i) order.push_back(i);
  const auto& ops = list.Ops();
  // Layers draw in ascending order, and within a layer text comes after everything else. The
  // stable sort keeps list order otherwise.
  std::stable_sort(order.begin(), order.end(), [&ops](size_t a, size_t b) {
    if (ops[a].layer != ops[b].layer) return ops[a].layer < ops[b].layer;
    return ops[a].kind != kMenuText && ops[b].kind == kMenuText;
  });
  GifPacket p;
  // Alpha test and blend are set once for the whole packet. Ops that set ALPHA again restore the
  // same blend.
  p.AdTag(2).Ad(reg::kTest, gs::Test({.ate = true, .atst = gs::kAlphaNotEqual})).Ad(reg::kAlpha, kStandardBlend);
  // Clips hold for the ops after them in the list.
  std::vector<const GpuUiMenuOp*> clip_of(ops.size(), nullptr);
  const GpuUiMenuOp* clip = nullptr;
  for (size_t i = 0; i < ops.size(); ++i) {
    // A clip applies in list order, not draw order, so it is resolved before sorting. A clip with
    // w below 1 ends clipping.
    if (ops[i].kind == kMenuClip) clip = ops[i].w >= 1 ? &ops[i] : nullptr;
    clip_of[i] = clip;
  }
  for (size_t i : order) {
    if (ops[i].kind == kMenuClip) continue;
    if (const GpuUiMenuOp* c = clip_of[i]) {
      Scissor(p, c->x, c->y, int64_t{c->x} + c->w, int64_t{c->y} + c->h);
    }
    DrawOp(p, list, ops[i]);
    // Restores the full-frame scissor after a clipped op, so the next unclipped op is not cut.
    if (clip_of[i]) Scissor(p, 0, 0, demo::kScreenWidth, demo::kScreenHeight);
  }
  // A fade colour with a nonzero top (alpha) byte is blended over the whole frame after the menu.
  if (fade >> 24) {
    p.AdTag(1).Ad(reg::kAlpha, kStandardBlend);
    demo::Box(p, gs::kAbe, {0, 0, demo::kScreenWidth, demo::kScreenHeight}, fade);
  }
  p.AdTag(0, true);
  return p;
}

}  // namespace mrvgame
