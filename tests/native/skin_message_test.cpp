// Skinned and lit draw messages and palettes without a GPU: checks against the payload,
// layout families, index lists, palette ids, the arena's placement and staging, the
// uniform block, and the motion history of skinned draws and set-0 strips.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "config/mrvcfg.h"
#include "host/gpu_shm.h"
#include "native/mrvskin.h"
#include "native/skin_arena.h"
#include "native/skin_history.h"
#include "native/skin_layout.h"
#include "tests/native/skin_messages.h"

namespace {

using namespace skintest;
using mrvskin::Draw;

// One draw message of a layout size with count vertices (vertex i at x = i).
std::shared_ptr<const Draw> Send(uint32_t kind, uint32_t layout_size, uint32_t count, uint32_t frame = 1,
                                 uint64_t key = 1, const std::vector<uint32_t>& adc = {}) {
  DrawMessage m = MakeDraw(layout_size, count, frame, key, adc);
  return mrvskin::Message(kind, count, m.data(), m.bytes);
}

TEST(SkinMessage, LayoutFamiliesAndVariants) {
  struct Case {
    uint32_t kind, layout_size;
    int32_t mode, variant;  // mode -1: refused
  };
  const Case cases[] = {
      {kGpuNativeSkinDraw, 1520, 0, 0},   {kGpuNativeSkinDraw, 2336, 0, 1},   {kGpuNativeSkinDraw, 3488, 0, 2},
      {kGpuNativeSkinDraw, 4712, 0, 3},   {kGpuNativeSkinDraw, 6096, 1, 0},   {kGpuNativeSkinDraw, 6856, 1, 1},
      {kGpuNativeSkinDraw, 7936, 1, 2},   {kGpuNativeSkinDraw, 9080, 1, 3},   {kGpuNativeSkinDraw, 10384, 2, 0},
      {kGpuNativeSkinDraw, 11304, 3, 1},  {kGpuNativeSkinDraw, 12440, 3, 2},  {kGpuNativeSkinDraw, 13648, 3, 3},
      {kGpuNativeSet0Lit, 5208, 4, 0},    {kGpuNativeSet0Lit, 5944, 4, 1},    {kGpuNativeSet0Lit, 8096, 4, 3},
      {kGpuNativeSet0Lit, 7936, -1, 0},   {kGpuNativeSkinDraw, 5208, -1, 0},  {kGpuNativeSkinDraw, 6031, -1, 0},
      {kGpuNativeSkinDraw, 0, -1, 0},     {kGpuNativeCamera, 1520, -1, 0},
  };
  uint64_t key = 100;
  const uint64_t lit_before = mrvskin::Stats().set0_lit;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " size " << c.layout_size);
    auto d = Send(c.kind, c.layout_size, 3, 1, ++key);
    if (c.mode < 0) {
      EXPECT_FALSE(d);
      continue;
    }
    ASSERT_TRUE(d);
    EXPECT_EQ(d->mode, c.mode);
    EXPECT_EQ(d->variant, c.variant);
    EXPECT_EQ(mrvskin::Variant(c.layout_size), c.kind == kGpuNativeSkinDraw ? c.variant : -1);
  }
  EXPECT_EQ(mrvskin::Stats().set0_lit - lit_before, 3u);
}

TEST(SkinMessage, RefusedDrawsChangeNothing) {
  const uint32_t big = 65537;
  DrawMessage too_many = MakeDraw(6096, big, 1, 200);
  DrawMessage good = MakeDraw(6096, 3, 1, 201);
  struct Case {
    const char* what;
    uint32_t kind, count;
    const DrawMessage* m;
    uint32_t bytes;
  };
  const Case cases[] = {
      {"header cut short", kGpuNativeSkinDraw, 3, &good, 527},
      {"no ADC word", kGpuNativeSkinDraw, 3, &good, good.bytes - 4},
      {"one byte short", kGpuNativeSkinDraw, 3, &good, good.bytes - 1},
      {"count differs from the header's", kGpuNativeSkinDraw, 2, &good, good.bytes},
      {"more vertices than 16-bit indices reach", kGpuNativeSkinDraw, big, &too_many, too_many.bytes},
      {"palette kind with a short payload", kGpuNativeSkinPalette, 3, &good, 100},
      {"kind without draws", kGpuNativeSet0Strip, 3, &good, good.bytes},
  };
  const uint64_t batches = mrvskin::Stats().batches, palettes = mrvskin::PaletteCounter();
  const uint64_t head = mrvskin::ArenaHead();
  for (const Case& c : cases) {
    EXPECT_FALSE(mrvskin::Message(c.kind, c.count, c.m->data(), c.bytes)) << c.what;
  }
  EXPECT_EQ(mrvskin::Stats().batches, batches);
  EXPECT_EQ(mrvskin::PaletteCounter(), palettes);
  EXPECT_EQ(mrvskin::SkinHistory().count(200) + mrvskin::SkinHistory().count(201), 0u);
  EXPECT_EQ(mrvskin::ArenaHead(), head);
  EXPECT_TRUE(mrvskin::Message(kGpuNativeSkinDraw, 3, good.data(), good.bytes));
  DrawMessage most = MakeDraw(6096, 65536, 1, 202);
  EXPECT_TRUE(mrvskin::Message(kGpuNativeSkinDraw, 65536, most.data(), most.bytes));
}

TEST(SkinMessage, PalettesCountFromOneAndShortOnesAreIgnored) {
  const uint64_t base = mrvskin::PaletteCounter();
  if (base == 0) {  // a fresh process: a draw before any palette has none and is not bound
    auto before = Send(kGpuNativeSkinDraw, 6096, 3, 1, 300);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->palette, 0u);
    EXPECT_FALSE(mrvskin::PaletteLive(0));
  }
  std::vector<uint8_t> pal(kGpuSkinPaletteBytes + 1, 0x11);
  EXPECT_FALSE(mrvskin::Message(kGpuNativeSkinPalette, 0, pal.data() + 1, kGpuSkinPaletteBytes - 1));
  EXPECT_EQ(mrvskin::PaletteCounter(), base);
  EXPECT_FALSE(mrvskin::Message(kGpuNativeSkinPalette, 0, pal.data() + 1, kGpuSkinPaletteBytes));
  EXPECT_EQ(mrvskin::PaletteCounter(), base + 1);
  EXPECT_TRUE(mrvskin::PaletteLive(base + 1));
  mrvskin::Message(kGpuNativeSkinPalette, 0, pal.data(), kGpuSkinPaletteBytes + 1);
  const uint64_t id = base + 2;
  EXPECT_EQ(Send(kGpuNativeSkinDraw, 6096, 3, 1, 301)->palette, id);
  // The ring holds 16384 palettes; a draw may bind fewer than 15360 palettes back.
  for (int i = 0; i < 15359; ++i) mrvskin::Message(kGpuNativeSkinPalette, 0, pal.data(), kGpuSkinPaletteBytes);
  EXPECT_TRUE(mrvskin::PaletteLive(id));
  mrvskin::Message(kGpuNativeSkinPalette, 0, pal.data(), kGpuSkinPaletteBytes);
  EXPECT_FALSE(mrvskin::PaletteLive(id));
  EXPECT_EQ(mrvskin::PaletteBase(1), 230u);
  EXPECT_EQ(mrvskin::PaletteBase(16384 + 5), 5u * 230);
}

// A palette that would overwrite one a replay pass still on the GPU reads is not written;
// its draws are not bound. Four of the renderer's vsyncs later the pass is done, whatever
// numbers their messages carry (here the same one each time).
TEST(SkinMessage, PalettesAPassInFlightReadsAreNotOverwritten) {
  std::vector<uint8_t> pal(kGpuSkinPaletteBytes);
  auto palette = [&] {
    mrvskin::Message(kGpuNativeSkinPalette, 0, pal.data(), kGpuSkinPaletteBytes);
    return mrvskin::PaletteCounter();
  };
  mrvskin::Vsync(7);
  const uint64_t read = palette();
  mrvskin::Begin();
  mrvskin::PassReads(read);
  for (int i = 0; i < 16383; ++i) palette();
  const uint64_t clash = palette();  // the slot of the one the pass reads
  EXPECT_EQ(clash, read + 16384);
  EXPECT_FALSE(mrvskin::PaletteLive(clash));
  for (int i = 0; i < 3; ++i) mrvskin::Vsync(7);
  EXPECT_FALSE(mrvskin::PaletteLive(palette()));  // still in flight: nothing older is written either
  mrvskin::Vsync(7);
  EXPECT_TRUE(mrvskin::PaletteLive(palette()));
}

TEST(SkinMessage, AdcBitsRemoveTrianglesAndOffPaletteBonesAreCounted) {
  // Vertex 3's ADC bit: triangles (0, 1, 2) and (2, 3, 4) stay.
  const mrvskin::Counters before = mrvskin::Stats();
  auto d = Send(kGpuNativeSkinDraw, 6096, 5, 1, 400, {1u << 3});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->index_count, 6u);
  EXPECT_EQ(mrvskin::Stats().culled - before.culled, 1u);
  EXPECT_EQ(mrvskin::Stats().triangles - before.triangles, 2u);
  // Bits 0 and 1 complete no triangle anyway; all bits set: no triangle and nothing staged.
  EXPECT_EQ(Send(kGpuNativeSkinDraw, 6096, 4, 1, 401, {0x3})->index_count, 6u);
  const uint64_t head = mrvskin::ArenaHead();
  auto none = Send(kGpuNativeSkinDraw, 6096, 40, 1, 402, {0xFFFFFFFF, 0xFF});
  EXPECT_EQ(none->index_count, 0u);
  EXPECT_EQ(mrvskin::ArenaHead(), head);

  // Bone references: family 1 counts every reference, family 0 those with weight, families
  // 2 and 3 the second only when present.
  struct Case {
    uint32_t layout_size;
    uint32_t bones[4];
    float weights[3];
    uint64_t bad;
  };
  const Case cases[] = {
      {6096, {732, 0, 0, 0}, {}, 0},
      {6096, {958, 0, 0, 0}, {}, 0},
      {6096, {959, 0, 0, 0}, {}, 1},
      {6096, {732 | 0xFC00, 0, 0, 0}, {}, 0},       // bits above the low 10 are no address
      {1520, {732, 100, 0, 0}, {1.0f, 0.0f, 0.5f}, 0},  // no weight: not a reference
      {1520, {732, 100, 958, 0}, {0.5f, 0.25f, 0.25f}, 1},
      {1520, {732, 0x10000, 100, 0}, {0.5f, 0.5f, 0.5f}, 0},  // low 16 bits zero end the list
      {11304, {100, 200, 0x3F800000, 0}, {}, 1},     // weight 1.0 on the first only
      {11304, {100, 0x10000, 0x3F800000, 0x3F800000}, {}, 1},
      {10384, {740, 960, 0x3F000000, 0x3F000000}, {}, 1},
  };
  uint64_t key = 410;
  for (const Case& c : cases) {
    DrawMessage m = MakeDraw(c.layout_size, 1, 1, ++key);
    GpuSkinVertex v;
    std::memcpy(&v, m.data() + 528, sizeof v);
    std::memcpy(v.bones, c.bones, sizeof v.bones);
    std::memcpy(v.weights, c.weights, sizeof c.weights);
    std::memcpy(m.data() + 528, &v, sizeof v);
    const uint64_t before = mrvskin::Stats().bad_bones;
    ASSERT_TRUE(mrvskin::Message(kGpuNativeSkinDraw, 1, m.data(), m.bytes));
    EXPECT_EQ(mrvskin::Stats().bad_bones - before, c.bad) << c.layout_size << " " << c.bones[0];
  }
}

TEST(SkinMessage, ArenaPlacementKeepsBlocksInsideOneWindow) {
  const uint64_t w = mrvskin::kArenaBytes;
  struct Case {
    uint64_t head, bytes, align, at;
  };
  const Case cases[] = {
      {0, 96, 16, 0},
      {1, 96, 16, 16},
      {w - 96, 96, 16, w - 96},         // ends exactly at the window's end: stays
      {w - 95, 96, 16, w},              // one byte more: next window
      {w - 97, 96, 16, w - 96},         // aligned up, it ends at the window's end
      {3 * w + 5, 1000, 256, 3 * w + 256},
      {5 * w - 16, 16, 16, 5 * w - 16},
  };
  for (const Case& c : cases) EXPECT_EQ(mrvskin::Place(c.head, c.bytes, c.align), c.at) << c.head;

  // A draw: vertices, indices right after, then the uniform block at a 256 boundary, and
  // the head 784 bytes after the block's reservation.
  const uint64_t head = mrvskin::ArenaHead();
  mrvskin::Placement p;
  ASSERT_TRUE(mrvskin::Reserve(96 * 3, 6, &p));
  const uint64_t reservation = (p.indices + 6 + 15) / 16 * 16;
  EXPECT_EQ(p.vertices, (head + 15) / 16 * 16);
  EXPECT_EQ(p.indices, p.vertices + 288);
  EXPECT_EQ(p.uniform, (reservation + 255) / 256 * 256);
  EXPECT_EQ(mrvskin::ArenaHead(), reservation + 784);
  EXPECT_TRUE(mrvskin::ArenaLive(p.vertices));
  EXPECT_FALSE(mrvskin::ArenaLive(mrvskin::ArenaHead() - mrvskin::kArenaLive));
}

// A replay pass in flight reads a draw's arena data: staging that would come round the
// ring onto it is refused (the draw is dropped, the head stays) until the pass is done,
// four of the renderer's vsyncs after it began (their numbers here run ahead by 3 at once,
// then stay).
TEST(SkinMessage, StagingNeverOverwritesWhatAPassInFlightReads) {
  const uint32_t vsync = 7000;
  mrvskin::PassVsync(vsync);
  auto d = Send(kGpuNativeSkinDraw, 6096, 3, 1, 950);
  ASSERT_TRUE(d && d->index_count);
  mrvskin::PassBegin();
  mrvskin::PassReadsArena(d->vertex_pos);
  mrvskin::Placement p;
  const uint64_t block = uint64_t{1} << 20;
  uint64_t staged = 0;
  while (staged < 2 * mrvskin::kArenaBytes && mrvskin::Reserve(block, 0, &p)) staged += block;
  EXPECT_LT(staged, mrvskin::kArenaBytes);
  EXPECT_LE(mrvskin::ArenaHead(), d->vertex_pos + mrvskin::kArenaBytes);
  const uint64_t head = mrvskin::ArenaHead();
  EXPECT_FALSE(mrvskin::Reserve(block, 0, &p));
  DrawMessage big = MakeDraw(6096, 60000, 1, 951);
  EXPECT_FALSE(mrvskin::Message(kGpuNativeSkinDraw, 60000, big.data(), big.bytes));
  EXPECT_EQ(mrvskin::ArenaHead(), head);
  mrvskin::PassVsync(vsync + 3);
  mrvskin::PassVsync(vsync + 3);
  mrvskin::PassVsync(vsync + 3);
  EXPECT_FALSE(mrvskin::Reserve(block, 0, &p));
  mrvskin::PassVsync(vsync + 3);
  EXPECT_TRUE(mrvskin::Reserve(block, 0, &p));
  EXPECT_TRUE(mrvskin::Message(kGpuNativeSkinDraw, 60000, big.data(), big.bytes));
}

TEST(SkinMessage, StagingMergesNearbyWrites) {
  mrvskin::FlushStage();
  std::memset(mrvskin::Stage(0, 100), 1, 100);
  std::memset(mrvskin::Stage(600, 10), 2, 10);     // 500 bytes after: one span with the gap
  std::memset(mrvskin::Stage(1122, 10), 3, 10);    // 512 after: a span of its own
  std::memset(mrvskin::Stage(1000, 4), 4, 4);      // behind the last: its own
  EXPECT_EQ(mrvskin::StagedSpans(), 3u);
  EXPECT_EQ(mrvskin::StagedBytes(), 610u + 10 + 4);
  mrvskin::FlushStage();
  EXPECT_EQ(mrvskin::StagedSpans(), 0u);
  EXPECT_EQ(mrvskin::StagedBytes(), 0u);
}

TEST(SkinMessage, UniformBlockFlagsAndHistory) {
  std::vector<uint8_t> pal(kGpuSkinPaletteBytes);
  mrvskin::Message(kGpuNativeSkinPalette, 0, pal.data(), kGpuSkinPaletteBytes);
  const uint64_t id = mrvskin::PaletteCounter();
  const int32_t base = static_cast<int32_t>(mrvskin::PaletteBase(id));
  const uint64_t with_history = mrvskin::Stats().with_history;
  DrawMessage m = MakeDraw(11304, 3, 7, 500);
  GpuSkinDraw h;
  std::memcpy(&h, m.data(), sizeof h);
  h.shade_bits = 0xABC5;
  h.shade_word = -3;
  h.shade_ints[1] = -40;
  h.exclusion = 1;
  const uint16_t count = 40, flag = 1;
  const float value = 2.5f;
  std::memcpy(reinterpret_cast<uint8_t*>(&h) + 336, &count, 2);
  std::memcpy(reinterpret_cast<uint8_t*>(&h) + 344, &flag, 2);
  std::memcpy(reinterpret_cast<uint8_t*>(&h) + 360, &value, 4);
  std::memcpy(m.data(), &h, sizeof h);
  auto first = mrvskin::Message(kGpuNativeSkinDraw, 3, m.data(), m.bytes);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->history);
  mrvskin::SkinUbo u;
  mrvskin::BuildUbo(*first, &u);
  EXPECT_EQ(u.mode[0], 3);
  EXPECT_EQ(u.mode[1], 1);
  EXPECT_EQ(u.mode[2], 0);  // renderer.lighting "ps2"
  EXPECT_EQ(u.mode[3], mrvskin::kFlagShade | mrvskin::kFlagExcluded);
  EXPECT_EQ(u.counts[0], 16);
  EXPECT_EQ(u.counts[1], -3);
  EXPECT_EQ(u.counts[2], 0xBC);
  EXPECT_EQ(u.counts[3], base);
  EXPECT_EQ(u.prev[0], base);
  EXPECT_EQ(u.shade_ints[1], -40.0f);
  EXPECT_EQ(u.prev_transform[0], 0.0f);
  EXPECT_EQ(std::memcmp(u.transform, h.transform, 64), 0);

  // The next frame, after a new palette: the first frame's transform, palette and value.
  mrvskin::Message(kGpuNativeSkinPalette, 0, pal.data(), kGpuSkinPaletteBytes);
  h.frame = 8;
  h.exclusion = 0;
  h.transform[12] = 5.0f;
  std::memcpy(m.data(), &h, sizeof h);
  mrvcfg::Set("renderer.lighting", "perpixel");
  auto second = mrvskin::Message(kGpuNativeSkinDraw, 3, m.data(), m.bytes);
  ASSERT_TRUE(second && second->history);
  EXPECT_EQ(second->prev_palette, id);
  EXPECT_EQ(second->prev_transform[12], 0.0f);
  EXPECT_EQ(second->prev_value, 2.5f);
  EXPECT_TRUE(second->prev_excluded);
  mrvskin::BuildUbo(*second, &u);
  EXPECT_EQ(u.mode[2], 1);
  EXPECT_EQ(u.mode[3], mrvskin::kFlagShade | mrvskin::kFlagHistory | mrvskin::kFlagPrevExcluded);
  EXPECT_EQ(u.counts[3], static_cast<int32_t>(mrvskin::PaletteBase(id + 1)));
  EXPECT_EQ(u.prev[0], base);
  EXPECT_EQ(u.prev_transform[0], 1.0f);
  EXPECT_EQ(u.prev_value[2], 2.5f);
  EXPECT_EQ(mrvskin::Stats().with_history - with_history, 1u);
  mrvcfg::Set("renderer.lighting", "ps2");
}

// The skinned history: which earlier frame of an object a draw gets.
TEST(SkinMessage, SkinnedHistoryAgeSizeAndPalette) {
  std::vector<uint8_t> pal(kGpuSkinPaletteBytes);
  auto palette = [&] { mrvskin::Message(kGpuNativeSkinPalette, 0, pal.data(), kGpuSkinPaletteBytes); };
  struct Step {
    uint32_t kind, frame, count;
    bool palette_first, history;
  };
  // One object key through a sequence of frames.
  const bool fresh = mrvskin::PaletteCounter() == 0;
  const Step steps[] = {
      {kGpuNativeSkinDraw, 10, 3, false, false},  // no palette yet (in a fresh process)
      {kGpuNativeSkinDraw, 11, 3, true, !fresh},  // the entry's palette id is 0
      {kGpuNativeSkinDraw, 12, 3, true, true},
      {kGpuNativeSkinDraw, 12, 3, true, false},   // same frame: none, entry kept
      {kGpuNativeSkinDraw, 18, 3, true, true},    // 6 frames on from 12
      {kGpuNativeSkinDraw, 25, 3, true, false},   // 7 frames
      {kGpuNativeSkinDraw, 26, 4, true, false},   // another vertex count
      {kGpuNativeSkinDraw, 27, 4, true, true},
      {kGpuNativeSkinDraw, 20, 4, true, false},   // the frame count went back
      {kGpuNativeSkinDraw, 21, 4, true, true},    // and the entry restarted
  };
  int i = 0;
  for (const Step& s : steps) {
    if (s.palette_first) palette();
    auto d = Send(s.kind, 6096, s.count, s.frame, 600);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->history, s.history) << "step " << i;
    ++i;
  }
  // Lit draws need no palette; a skinned object whose last palette is 15360 back has none.
  EXPECT_FALSE(Send(kGpuNativeSet0Lit, 5208, 3, 40, 601)->history);
  EXPECT_TRUE(Send(kGpuNativeSet0Lit, 5208, 3, 41, 601)->history);
  Send(kGpuNativeSkinDraw, 6096, 3, 50, 602);
  for (int k = 0; k < 15360; ++k) palette();
  EXPECT_FALSE(Send(kGpuNativeSkinDraw, 6096, 3, 51, 602)->history);
}

TEST(SkinMessage, SameFrameKeepsTheFirstDrawsEntry) {
  DrawMessage a = MakeDraw(5208, 2, 30, 700);
  mrvskin::Message(kGpuNativeSet0Lit, 2, a.data(), a.bytes);
  DrawMessage b = MakeDraw(5208, 2, 30, 700);
  GpuSkinVertex v;
  std::memcpy(&v, b.data() + 528, sizeof v);
  v.pos[1] = 99.0f;
  std::memcpy(b.data() + 528, &v, sizeof v);
  EXPECT_FALSE(mrvskin::Message(kGpuNativeSet0Lit, 2, b.data(), b.bytes)->history);
  const mrvskin::Hist& e = mrvskin::SkinHistory().at(700);
  EXPECT_EQ(e.frame, 30u);
  EXPECT_EQ(e.positions[1], 0.0f);
}

// Set-0 strips: the previous positions and matrix come from the same key's last frame.
TEST(Set0History, AgeCountAndOutputs) {
  GpuNativeBatch b{};
  b.key_hi = 1;
  b.key_lo = 2;
  const mrvskin::Counters before = mrvskin::Stats();
  std::vector<GpuNativeVertex> v(3);
  auto send = [&](uint32_t frame, float x, size_t count, GpuNativeVertex* out, float* matrix) {
    b.frame = frame;
    b.matrix[0] = x;
    v.resize(count);
    for (GpuNativeVertex& p : v) p.pos[0] = x;
    return mrvskin::Set0Prev(b, v.data(), static_cast<uint32_t>(count), out, matrix);
  };
  EXPECT_FALSE(send(10, 1.0f, 3, nullptr, nullptr));
  std::vector<GpuNativeVertex> out(3);
  float matrix[16] = {};
  EXPECT_TRUE(send(16, 2.0f, 3, out.data(), matrix));  // 6 frames
  EXPECT_EQ(out[2].prev[0], 1.0f);
  EXPECT_EQ(matrix[0], 1.0f);
  EXPECT_FALSE(send(16, 3.0f, 3, out.data(), matrix));  // same frame: the entry stays
  EXPECT_TRUE(send(17, 3.0f, 3, nullptr, nullptr));
  EXPECT_FALSE(send(24, 4.0f, 3, nullptr, nullptr));  // 7 frames
  EXPECT_FALSE(send(25, 4.0f, 4, nullptr, nullptr));  // another vertex count
  EXPECT_TRUE(send(26, 4.0f, 4, nullptr, nullptr));
  EXPECT_FALSE(send(3, 4.0f, 4, nullptr, nullptr));   // backwards
  EXPECT_TRUE(send(4, 5.0f, 4, v.data(), matrix));    // out may be the vertices themselves
  EXPECT_EQ(v[3].prev[0], 4.0f);
  EXPECT_EQ(v[3].pos[0], 5.0f);
  EXPECT_EQ(mrvskin::Stats().set0 - before.set0, 9u);
  EXPECT_EQ(mrvskin::Stats().set0_prev - before.set0_prev, 4u);
}

// Age counts the renderer's own vsyncs, whatever frame numbers the game stamps: entries
// stamped far ahead of the game's vsync, or behind it, go after 120 vsyncs without a write.
TEST(SkinHistory, EntriesExpireAfter120OfTheRenderersVsyncs) {
  GpuNativeBatch b{};
  GpuNativeVertex v{};
  b.key_hi = 9;
  auto entry = [&](uint32_t key, uint32_t frame) {
    b.key_lo = key;
    b.frame = frame;
    mrvskin::Set0Prev(b, &v, 1, nullptr, nullptr);
  };
  auto held = [](uint32_t key) { return mrvskin::Set0History().count(uint64_t{9} << 32 | key) != 0; };
  uint32_t vsync = 1001;
  auto vsyncs = [&](int n) {
    for (int i = 0; i < n; ++i) mrvskin::Vsync(vsync++);
  };
  entry(1, 1000);
  entry(3, 1000 + 0x70000000u);  // far ahead of the game's vsync
  entry(4, 0xFFFFFF00);
  Send(kGpuNativeSkinDraw, 6096, 3, 1001 + 0x70000000u, 800);
  vsyncs(60);
  entry(2, 1060);
  vsyncs(60);
  EXPECT_TRUE(held(1) && held(2) && held(3) && held(4));
  EXPECT_EQ(mrvskin::SkinHistory().count(800), 1u);
  vsyncs(1);  // 121 vsyncs without a write
  EXPECT_FALSE(held(1) || held(3) || held(4));
  EXPECT_EQ(mrvskin::SkinHistory().count(800), 0u);
  EXPECT_TRUE(held(2));
  entry(2, 1061);  // written again: young again
  vsyncs(120);
  EXPECT_TRUE(held(2));
  vsyncs(1);
  EXPECT_FALSE(held(2));
}

// A game that sends a new key for every draw: the maps keep the newest entries within
// their budgets; one written again is new again.
TEST(SkinHistory, MapsKeepTheNewestEntriesWithinTheirBudget) {
  mrvskin::HistoryMap map(uint64_t{1} << 20);
  auto write = [&](uint64_t key, size_t floats) {
    mrvskin::Hist& e = map.Write(key, 0);
    e.positions.resize(floats);
    map.Recount(e);
  };
  for (uint64_t key = 0; key < 6; ++key) write(key, 40000);  // 160 KiB each
  EXPECT_EQ(map.size(), 6u);
  write(0, 40000);  // key 0 is the newest now: 1 is the oldest
  write(6, 40000);
  write(7, 40000);
  EXPECT_LE(map.Bytes(), map.Budget());
  EXPECT_EQ(map.count(0), 1u);
  EXPECT_EQ(map.count(1), 0u);
  EXPECT_EQ(map.count(7), 1u);
  write(8, 1u << 20);  // one entry over the whole budget stays alone, as the newest
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map.count(8), 1u);
  write(9, 10);
  EXPECT_EQ(map.count(8), 0u);
  EXPECT_LE(map.Bytes(), map.Budget());

  // Through the messages: 2000 new keys a vsync, stamped ahead of the vsync.
  GpuNativeBatch b{};
  std::vector<GpuNativeVertex> v(300);
  b.key_hi = 0x5E7;
  for (uint32_t n = 0; n < 130; ++n) {
    for (uint32_t k = 0; k < 2000; ++k) {
      b.key_lo = n * 2000 + k;
      b.frame = n + 0x70000000u;
      mrvskin::Set0Prev(b, v.data(), static_cast<uint32_t>(v.size()), nullptr, nullptr);
    }
    mrvskin::Vsync(5000 + n);
    EXPECT_LE(mrvskin::Set0History().Bytes(), mrvskin::kSet0HistoryBytes);
  }
  EXPECT_LT(mrvskin::Set0History().size(), 121u * 2000);
}

}  // namespace
