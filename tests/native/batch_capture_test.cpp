#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/gpu_shm.h"
#include "native/capture_test.h"
#include "native/gif_tracker.h"
#include "native/mrvnative.h"
#include "native/native_gpu.h"
#include "native/native_frame.h"
#include "tests/native/gif_build.h"

namespace {

using namespace nativetest;
using mrvnative::Stored;

constexpr uint32_t kPrimStrip = 4;
constexpr uint32_t kTme = 0x10;
constexpr uint32_t kCtxt = 0x200;

uint64_t TagLo(uint32_t prim, bool pre = true) { return gif::TagLo(1, true, gif::kFlgPacked, 3, pre, prim); }

// A Set0Strip payload: vertex i has x = i; adc words follow when given. Placed one byte
// into its buffer, as a ring message need not be aligned.
struct StripMessage {
  std::vector<uint8_t> buffer;
  uint32_t bytes = 0;
  const uint8_t* data() const { return buffer.data() + 1; }
};

StripMessage MakeStrip(uint32_t count, uint64_t tag_lo, const std::vector<uint32_t>& adc = {}) {
  GpuNativeBatch h{};
  for (int i = 0; i < 4; ++i) h.matrix[i * 5] = 1.0f;
  h.tag_lo = tag_lo;
  StripMessage m;
  m.bytes = static_cast<uint32_t>(sizeof h + size_t{48} * count + 4 * adc.size());
  m.buffer.resize(1 + m.bytes);
  std::memcpy(m.buffer.data() + 1, &h, sizeof h);
  for (uint32_t i = 0; i < count; ++i) {
    GpuNativeVertex v{};
    v.pos[0] = static_cast<float>(i);
    v.pos[3] = 1.0f;
    std::memcpy(m.buffer.data() + 1 + sizeof h + 48 * i, &v, sizeof v);
  }
  if (!adc.empty()) std::memcpy(m.buffer.data() + 1 + sizeof h + 48 * count, adc.data(), 4 * adc.size());
  return m;
}

void Send(const StripMessage& m, uint32_t count) {
  mrvnative::Batch(kGpuNativeSet0Strip, count, m.data(), m.bytes);
}

void SendCamera(const float matrix[16], uint32_t bytes = sizeof(GpuNativeCamera)) {
  GpuNativeCamera c{};
  std::memcpy(c.matrix, matrix, sizeof c.matrix);
  c.vec0[0] = 7.0f;
  std::vector<uint8_t> buf(1 + sizeof c);
  std::memcpy(buf.data() + 1, &c, sizeof c);
  mrvnative::Batch(kGpuNativeCamera, 0, buf.data() + 1, bytes);
}

void Track(const Packet& p) { mrvnative::Track(1, p.bytes.data(), static_cast<uint32_t>(p.bytes.size())); }

// Frame buffer fbp (width 640) in context 1 and 2, scissor 512 x 448.
void SetFrame(uint32_t fbp, uint32_t ctx = 0) {
  Track(Packet().Ad({{0x4C + ctx, fbp | uint64_t{10} << 16},
                     {0x4E + ctx, 0x100 | uint64_t{1} << 24},
                     {0x40 + ctx, uint64_t{511} << 16 | uint64_t{447} << 48},
                     {0x18 + ctx, uint64_t{0x6C00} | uint64_t{0x7100} << 32},
                     {0x1A, 1}}));
}

// The records of fbp as DisplayList gives them with circuit 1 showing fbp.
std::vector<const Stored*> List(uint32_t fbp) {
  uint32_t shown = 0;
  auto list = mrvnative::DisplayList(1, fbp | uint64_t{10} << 9, 0, 0, &shown);
  EXPECT_EQ(shown, fbp);
  return list;
}

void NextVsync() {
  mrvnative::EndVsync();
  mrvnative::BeginVsync(mrvnative::LastVsync() + 1);
}

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    // What earlier tests captured and decoded is gone, as in a fresh process; the renderer
    // is on (batches are kept only then).
    mrvnative::SetOn(true);
    mrvnative::ClearCaptures();
    mrvnative::test::EmptyTextureCache();
    NextVsync();
    std::vector<uint8_t> zero(mrvnative::kGsMemoryBytes, 0);
    mrvnative::SeedMirror(zero.data());
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SendCamera(identity);
  }
};

TEST_F(Capture, StripSizesAreCheckedAgainstThePayload) {
  SetFrame(0x10);
  const uint64_t before = mrvnative::Counters().batches;
  Send(MakeStrip(0, TagLo(kPrimStrip)), 0);  // no vertices: stored empty
  ASSERT_EQ(List(0x10).size(), 1u);
  EXPECT_TRUE(List(0x10)[0]->vertices.empty());

  StripMessage short_one = MakeStrip(3, TagLo(kPrimStrip));
  mrvnative::Batch(kGpuNativeSet0Strip, 3, short_one.data(), short_one.bytes - 1);
  mrvnative::Batch(kGpuNativeSet0Strip, 0xFFFFFFFF, short_one.data(), short_one.bytes);  // 32-bit wrap
  mrvnative::Batch(kGpuNativeSet0Strip, 0x05555556, short_one.data(), short_one.bytes);  // 48 x count wraps to 32
  EXPECT_EQ(List(0x10).size(), 1u);
  EXPECT_EQ(mrvnative::Counters().batches, before + 1);

  Send(short_one, 3);
  ASSERT_EQ(List(0x10).size(), 2u);
  EXPECT_EQ(List(0x10)[1]->vertices.size(), 3u);
}

TEST_F(Capture, AdcBitsTurnAStripIntoATriangleList) {
  SetFrame(0x11);
  Send(MakeStrip(6, TagLo(kPrimStrip), {0x3}), 6);       // only vertices 0 and 1: unchanged
  Send(MakeStrip(6, TagLo(kPrimStrip), {1u << 5}), 6);   // vertex 5 completes no triangle
  Send(MakeStrip(6, TagLo(kPrimStrip)), 6);              // no ADC words: as sent
  const auto list = List(0x11);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_FALSE(list[0]->tri_list);
  EXPECT_EQ(list[0]->vertices.size(), 6u);
  ASSERT_TRUE(list[1]->tri_list);
  std::vector<float> xs;
  for (const GpuNativeVertex& v : list[1]->vertices) xs.push_back(v.pos[0]);
  EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 1, 2, 3, 2, 3, 4}));
  EXPECT_FALSE(list[2]->tri_list);
  EXPECT_EQ(list[2]->vertices.size(), 6u);
}

TEST_F(Capture, CameraInverse) {
  SetFrame(0x12);
  const float scale_move[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 10, 20, 30, 1};
  SendCamera(scale_move);
  Send(MakeStrip(0, TagLo(kPrimStrip)), 0);
  const float expected[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -5, -5, -3.75f, 1};
  const auto list = List(0x12);
  ASSERT_TRUE(list[0]->camera);
  EXPECT_TRUE(list[0]->camera->valid);
  EXPECT_EQ(list[0]->camera->vec0[0], 7.0f);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(list[0]->camera->inverse[i], expected[i]) << i;

  // A matrix that needs row swaps: the product with its inverse is the identity.
  const float m[16] = {0, 2, 1, 0, 1, 0, 0, 3, 0, 1, 4, 0, 5, 0, 1, 1};
  float inv[16];
  ASSERT_TRUE(mrvnative::InvertMatrix(m, inv));
  float a[4][4], b[4][4], p[4][4];
  std::memcpy(a, m, sizeof a);
  std::memcpy(b, inv, sizeof b);
  mrvnative::Mul4(a, b, p);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(p[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
  }

  // A zero column is singular: batches after it carry no camera.
  const float singular[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  SendCamera(singular);
  Send(MakeStrip(0, TagLo(kPrimStrip)), 0);
  EXPECT_FALSE(List(0x12)[1]->camera);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  SendCamera(identity, 95);  // too short: ignored
  Send(MakeStrip(0, TagLo(kPrimStrip)), 0);
  EXPECT_FALSE(List(0x12)[2]->camera);
}

TEST_F(Capture, ObjectIdsUntilTheNextCamera) {
  SetFrame(0x13);
  mrvnative::Batch(kGpuNativeObjectId, 42, nullptr, 0);
  Send(MakeStrip(0, TagLo(kPrimStrip)), 0);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  SendCamera(identity);
  Send(MakeStrip(0, TagLo(kPrimStrip)), 0);
  mrvnative::Batch(kGpuNativeObjectId, 7, nullptr, 0);
  mrvnative::Batch(99, 5, nullptr, 0);  // unknown kinds are ignored
  mrvnative::Batch(kGpuNativeEnvRepeat, 0, nullptr, 0);  // nothing pending
  Send(MakeStrip(0, TagLo(kPrimStrip)), 0);
  const auto list = List(0x13);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->object, 42u);
  EXPECT_EQ(list[1]->object, 0u);
  EXPECT_EQ(list[2]->object, 7u);
}

TEST_F(Capture, ContextComesFromTheTagOrTheShadow) {
  SetFrame(0x14, 0);
  SetFrame(0x15, 1);
  Track(Packet().Ad({{0x07, 0xABC}, {0x48, 0x5}, {0x43, 0x44}, {0x3B, 0x80}}));
  Send(MakeStrip(0, TagLo(kPrimStrip | kCtxt)), 0);  // context 2 from the tag
  const auto two = List(0x15);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0]->prim, kPrimStrip | kCtxt);
  EXPECT_EQ(two[0]->tex0, 0xABCu);
  EXPECT_EQ(two[0]->test, 0x5u);
  EXPECT_EQ(two[0]->alpha, 0x44u);
  EXPECT_EQ(two[0]->texa, 0x80u);
  EXPECT_EQ(two[0]->tex->pixels, std::vector<uint32_t>{0xFFFFFFFF});

  // Without PRE the PRIM shadow counts; with PRMODECONT.AC 0, bits 3-10 come from PRMODE.
  Track(Packet().Ad({{0x00, kPrimStrip | kCtxt}, {0x1B, 0x48}, {0x1A, 0}}));
  Send(MakeStrip(0, TagLo(3, false)), 0);
  const auto one = List(0x14);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]->prim, 0x4Cu);
  Track(Packet().Ad({{0x1A, 1}}));

  const mrvnative::Region r = mrvnative::MakeRegion(*one[0]);
  EXPECT_EQ(r.fbp, 0x14u);
  EXPECT_EQ(r.fbw, 10u);
  EXPECT_EQ(r.width, 512u);
  EXPECT_EQ(r.height, 448u);
  EXPECT_EQ(r.zbp, 0x100u);
  EXPECT_EQ(r.zpsm, 1u);
  EXPECT_EQ(r.zscale, std::ldexp(1.0f, -24));
  EXPECT_EQ(r.offx, 1728.0f);
  EXPECT_EQ(r.offy, 1808.0f);
}

TEST_F(Capture, ListsAreReplacedEachVsyncAndExpire) {
  SetFrame(0x70);
  Send(MakeStrip(1, TagLo(kPrimStrip)), 1);
  Send(MakeStrip(2, TagLo(kPrimStrip)), 2);
  EXPECT_EQ(List(0x70).size(), 2u);
  NextVsync();
  EXPECT_EQ(List(0x70).size(), 2u);  // still shown until a later vsync pushes
  Send(MakeStrip(3, TagLo(kPrimStrip)), 3);
  ASSERT_EQ(List(0x70).size(), 1u);
  EXPECT_EQ(List(0x70)[0]->vertices.size(), 3u);
  for (int i = 0; i < 4; ++i) NextVsync();
  EXPECT_EQ(List(0x70).size(), 1u);
  mrvnative::DropListsPastUse();
  EXPECT_GT(mrvnative::CaptureBytes().records, 0u);
  NextVsync();
  EXPECT_TRUE(List(0x70).empty());
  // A list no vsync shows again lets go of what it holds (a buffer the game never draws
  // into again would keep it for the rest of the run).
  mrvnative::DropListsPastUse();
  EXPECT_EQ(mrvnative::CaptureBytes().records, 0u);
}

// While the renderer is off its vsync count stands: a batch kept then would only add to one
// list for as long as it stays off.
TEST_F(Capture, NothingIsKeptWhileTheRendererIsOff) {
  SetFrame(0x71);
  mrvnative::SetOn(false);
  for (int i = 0; i < 3; ++i) Send(MakeStrip(3, TagLo(kPrimStrip)), 3);
  EXPECT_TRUE(List(0x71).empty());
  EXPECT_EQ(mrvnative::CaptureBytes().records, 0u);
  mrvnative::SetOn(true);
  Send(MakeStrip(3, TagLo(kPrimStrip)), 3);
  EXPECT_EQ(List(0x71).size(), 1u);
}

TEST(DisplayList, ChoosesTheDisplayedFrameBuffer) {
  struct Case {
    uint64_t pmode, dispfb1, display1, dispfb2;
    uint32_t fbp;
  } cases[] = {
      {2, 0x20, 0, 0x30, 0x30},       // circuit 2 alone, even with DISPFB1 set
      {1, 0x20 | 10 << 9, 0, 0x30, 0x20},
      {3, 0x20, 0, 0x30, 0x20},
      {1, 0, 0x1234, 0x30, 0},
      {1, 0, 0, 0x1F30, 0x130},
  };
  for (const Case& c : cases) {
    uint32_t fbp = 0xFFFF;
    mrvnative::DisplayList(c.pmode, c.dispfb1, c.display1, c.dispfb2, &fbp);
    EXPECT_EQ(fbp, c.fbp);
  }
}

// A 16 x 16 texture at block tbp in PSMCT32, or PSMT8 with its CLUT at cbp.
void UploadTexture(uint32_t tbp, uint32_t psm, uint32_t seed) {
  Rng rng(seed);
  std::vector<uint32_t> px(256);
  for (uint32_t& v : px) v = rng.Next() & PixelMask(psm);
  Track(Upload(tbp, 1, psm, 0, 0, 16, 16, px));
}

std::shared_ptr<const mrvnative::Tex> TexturedBatch(uint32_t fbp, uint64_t tex0) {
  Track(Packet().Ad({{0x06, tex0}, {0x3B, 0}}));
  Send(MakeStrip(0, TagLo(kPrimStrip | kTme)), 0);
  const auto list = List(fbp);
  return list.back()->tex;
}

TEST_F(Capture, DecodedTexturesAreSharedUntilTheirContentChanges) {
  SetFrame(0x16);
  const uint64_t tex0 = Tex0(0x400, 1, 0, 4, 4);
  UploadTexture(0x400, 0, 1);
  const uint64_t decodes = mrvnative::Counters().texture_decodes;
  const auto a = TexturedBatch(0x16, tex0);
  const auto b = TexturedBatch(0x16, tex0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->width, 16u);
  EXPECT_EQ(mrvnative::Counters().texture_decodes, decodes + 1);

  UploadTexture(0x400, 0, 1);  // the same bytes again
  EXPECT_EQ(TexturedBatch(0x16, tex0), a);
  UploadTexture(0x400, 0, 2);
  const auto c = TexturedBatch(0x16, tex0);
  EXPECT_NE(c, a);
  EXPECT_NE(c->pixels, a->pixels);
  EXPECT_EQ(mrvnative::Counters().texture_decodes, decodes + 2);
}

TEST_F(Capture, IndexedTextureWithAnotherClutDecodesAgain) {
  SetFrame(0x17);
  UploadTexture(0x500, 19, 3);
  UploadTexture(0x600, 0, 4);  // CLUT 1
  UploadTexture(0x640, 0, 5);  // CLUT 2
  const auto a = TexturedBatch(0x17, Tex0(0x500, 1, 19, 4, 4, 0x600, 0, 0, 1));
  const auto b = TexturedBatch(0x17, Tex0(0x500, 1, 19, 4, 4, 0x640, 0, 0, 1));
  EXPECT_NE(a, b);
  EXPECT_EQ(TexturedBatch(0x17, Tex0(0x500, 1, 19, 4, 4, 0x600, 0, 0, 1)), a);
}

}  // namespace

namespace {

TEST_F(Capture, TextureCacheIsBoundedByBytes) {
  // 1024 x 1024 textures (4 MiB decoded each) at 40 bases: far fewer entries than the entry
  // bound, more bytes than the byte bound (128 MiB), so the first is decoded again at the end.
  SetFrame(0x18);
  const uint64_t first = Tex0(0, 16, 0, 10, 10);
  TexturedBatch(0x18, first);
  const uint64_t decodes = mrvnative::Counters().texture_decodes;
  TexturedBatch(0x18, first);
  EXPECT_EQ(mrvnative::Counters().texture_decodes, decodes);
  for (uint32_t i = 1; i < 40; ++i) {
    NextVsync();  // the list lets go of the textures it held
    TexturedBatch(0x18, Tex0(i * 32, 16, 0, 10, 10));
  }
  EXPECT_EQ(mrvnative::Counters().texture_decodes, decodes + 39);
  TexturedBatch(0x18, first);
  EXPECT_EQ(mrvnative::Counters().texture_decodes, decodes + 40);
}

}  // namespace

namespace {

TEST_F(Capture, TextureReadInTheMiddleOfItsUploadIsNotKeptAsFinal) {
  // A 16 x 16 PSMCT32 texture sent as two IMAGE packets with batches between and after them.
  SetFrame(0x19);
  const uint64_t tex0 = Tex0(0x700, 1, 0, 4, 4);
  Rng rng(6);
  std::vector<uint32_t> px(256);
  for (uint32_t& v : px) v = rng.Next();
  const std::vector<uint8_t> data = PackPixels(0, px);
  Packet first;
  first.Transfer(0x700, 1, 0, 0, 0, 16, 16).Image(data.data(), data.size() / 2);
  Packet second;
  second.Image(data.data() + data.size() / 2, data.size() / 2);

  Track(first);
  const auto half = TexturedBatch(0x19, tex0);
  EXPECT_EQ(std::vector<uint32_t>(half->pixels.begin(), half->pixels.begin() + 128),
            std::vector<uint32_t>(px.begin(), px.begin() + 128));
  Track(second);
  const auto whole = TexturedBatch(0x19, tex0);
  EXPECT_EQ(whole->pixels, px);
  EXPECT_NE(whole, half);
}

}  // namespace

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(Capture, ListsHoldBoundedMemoryWhateverAVsyncSends) {
  // 300 small strips, each naming a new 1024 x 1024 texture (4 MiB decoded): without a
  // bound the lists would keep 1.2 GB alive. A vsync decodes at most 8 Mi texels for them.
  SetFrame(0x1A);
  ::testing::internal::CaptureStderr();
  for (uint32_t i = 0; i < 300; ++i) {
    Track(Packet().Ad({{0x06, Tex0(i * 48, 16, 0, 10, 10)}}));
    Send(MakeStrip(3, TagLo(kPrimStrip | kTme)), 3);
  }
  EXPECT_EQ(List(0x1A).size(), 8u);
  NextVsync();
  for (uint32_t i = 0; i < 80; ++i) {
    Track(Packet().Ad({{0x06, Tex0(i * 48 + 16, 16, 0, 10, 10)}}));
    Send(MakeStrip(3, TagLo(kPrimStrip | kTme)), 3);
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  // The list of the new vsync let go of the old one's textures.
  EXPECT_EQ(List(0x1A).size(), 8u);
  // Told once: the second vsync's cut follows within the second.
  EXPECT_EQ(Count(log, "further batches with new textures are not stored this vsync"), 1u) << log;
  const mrvnative::CaptureMemory held = mrvnative::CaptureBytes();
  EXPECT_LE(held.textures, held.textures_budget);
  EXPECT_LE(held.cache, held.cache_budget + (uint64_t{4} << 20));  // past it only by the texture that fills it
}

// Strips that each come after a TEXA write name a new texture each: a vsync decodes 256
// of them, the rest are cut (logged once); the next vsync finds those in the cache and
// decodes the rest.
TEST_F(Capture, NewTexturesAreBoundedPerVsync) {
  SetFrame(0x1C);
  UploadTexture(0x800, 0, 9);
  const uint64_t tex0 = Tex0(0x800, 1, 0, 4, 4);
  auto send = [&](uint32_t i) {
    Track(Packet().Ad({{0x06, tex0}, {0x3B, (i & 0xFF) | uint64_t{i >> 8} << 32}}));
    Send(MakeStrip(3, TagLo(kPrimStrip | kTme)), 3);
  };
  const uint64_t decodes = mrvnative::Counters().texture_decodes;
  ::testing::internal::CaptureStderr();
  for (uint32_t i = 0; i < 300; ++i) send(i);
  EXPECT_EQ(List(0x1C).size(), 256u);
  NextVsync();
  for (uint32_t i = 0; i < 300; ++i) send(i);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(List(0x1C).size(), 300u);
  EXPECT_EQ(Count(log, "256 new textures (65536 texels) decoded for the capture this vsync"), 1u) << log;
  EXPECT_EQ(mrvnative::Counters().texture_decodes - decodes, 300u);
}

// Each kind is told once a second: the refusals of the next vsync, within it, are counted.
TEST_F(Capture, MalformedBatchesAreLoggedOncePerKindASecond) {
  SetFrame(0x1B);
  const StripMessage strip = MakeStrip(3, TagLo(kPrimStrip));
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ::testing::internal::CaptureStderr();
  for (int vsync = 0; vsync < 2; ++vsync) {
    for (int i = 0; i < 50; ++i) {
      mrvnative::Batch(kGpuNativeSet0Strip, 3, strip.data(), strip.bytes - 1);
      SendCamera(identity, 90);
    }
    NextVsync();
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Count(log, "strip batch of 3 vertices needs"), 1u) << log;
  EXPECT_EQ(Count(log, "camera batch of 90 bytes refused"), 1u) << log;
}

}  // namespace

namespace {

// GS-rendered textures are decoded again for a composite once per distinct texture.
TEST(Recolour, EachDistinctTextureOnce) {
  const auto captured = std::make_shared<const mrvnative::Tex>(mrvnative::Tex{1, 1, {0x12345678}});
  const uint64_t tex0 = Tex0(0x800, 1, 0, 4, 4);
  std::vector<Stored> records(3000);
  for (uint32_t i = 0; i < records.size(); ++i) {
    records[i].gs_rendered = i != 5;
    records[i].tex0 = tex0;
    records[i].texa = i % 1500;  // every texture twice
    records[i].tex = captured;
  }
  std::vector<const Stored*> list;
  for (const Stored& r : records) list.push_back(&r);
  const std::vector<uint8_t> vram(mrvnative::kGsMemoryBytes, 0);
  EXPECT_TRUE(mrvnative::RetextureGsRendered(list, vram.data()));
  EXPECT_EQ(records[5].tex, captured);  // not GS-rendered
  for (uint32_t i = 0; i < 1500; ++i) {
    if (i == 5) continue;
    ASSERT_NE(records[i].tex, captured) << i;
    ASSERT_EQ(records[i].tex->width, 16u);
    ASSERT_EQ(records[i + 1500].tex, records[i].tex) << i;
  }
}

// Six frame-sized render targets read in one frame (reflections, glows, shadows: 640 x 448
// frames at 16 bits read as 1024 x 512 textures, 3 Mi texels): every record takes what the
// GS drew.
TEST(Recolour, SeveralFrameSizedRenderTargetsAsTheGsDrewThem) {
  constexpr uint32_t kPsmCt16 = 2, kTargetPages = 70;  // 10 x 7 pages of 64 x 64 pixels
  const auto captured = std::make_shared<const mrvnative::Tex>(mrvnative::Tex{1, 1, {0x12345678}});
  std::vector<uint8_t> vram(mrvnative::kGsMemoryBytes, 0);
  auto pixel = [](uint32_t target) { return static_cast<uint16_t>(0x8000 | (3 + 4 * target) * 0x421); };
  for (uint32_t target = 0; target < 6; ++target) {
    const uint16_t v = pixel(target);
    for (uint32_t b = target * kTargetPages * 8192; b < (target + 1) * kTargetPages * 8192; b += 2) {
      std::memcpy(&vram[b], &v, 2);
    }
  }
  std::vector<Stored> records(12);
  std::vector<const Stored*> list;
  for (uint32_t i = 0; i < records.size(); ++i) {
    records[i].gs_rendered = true;
    records[i].tex0 = Tex0(i % 6 * kTargetPages * 32, 10, kPsmCt16, 10, 9);
    records[i].texa = uint64_t{0x80} << 32;
    records[i].tex = captured;
    list.push_back(&records[i]);
  }
  EXPECT_TRUE(mrvnative::RetextureGsRendered(list, vram.data()));
  for (uint32_t i = 0; i < records.size(); ++i) {
    const mrvnative::Tex& t = *records[i].tex;
    ASSERT_EQ(t.width, 1024u) << i;
    ASSERT_EQ(t.height, 512u) << i;
    EXPECT_EQ(records[i].tex, records[i % 6].tex) << i;
    const uint32_t colour = mrvnative::Rgb555(pixel(i % 6)) | 0x80000000u;
    for (const auto& [x, y] : {std::pair{0u, 0u}, {320u, 200u}, {639u, 447u}}) {
      EXPECT_EQ(t.pixels[y * t.width + x], colour) << i << " at " << x << "," << y;
    }
  }
}

// What GS memory can hold is decoded: 16,384 textures (one for each 256-byte block) and
// 8 Mi texels (4 MiB at 4 bits). A list that names more decodes nothing and says so once a
// second: its records are not drawn from the textures they were captured with.
TEST(Recolour, AListPastWhatGsMemoryHoldsDecodesNothing) {
  NextVsync();
  const auto captured = std::make_shared<const mrvnative::Tex>(mrvnative::Tex{1, 1, {0x12345678}});
  const std::vector<uint8_t> vram(mrvnative::kGsMemoryBytes, 0);
  struct Case {
    const char* name;
    uint64_t tex0;
    uint32_t textures;
    bool decoded;
  } cases[] = {{"16,384 textures of one texel", Tex0(0, 1, 0, 0, 0), 16384, true},
               {"16,385 textures of one texel", Tex0(0, 1, 0, 0, 0), 16385, false},
               {"8 of 1024 x 1024 texels", Tex0(0, 16, 0, 10, 10), 8, true},
               {"9 of 1024 x 1024 texels", Tex0(0, 16, 0, 10, 10), 9, false}};
  ::testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    std::vector<Stored> records(c.textures);
    std::vector<const Stored*> list;
    for (uint32_t i = 0; i < c.textures; ++i) {
      records[i].gs_rendered = true;
      records[i].tex0 = c.tex0;
      records[i].texa = i;  // each a texture of its own
      records[i].tex = captured;
      list.push_back(&records[i]);
    }
    EXPECT_EQ(mrvnative::RetextureGsRendered(list, vram.data()), c.decoded) << c.name;
    size_t kept = 0;
    for (const Stored& r : records) kept += r.tex == captured;
    EXPECT_EQ(kept, c.decoded ? 0u : c.textures) << c.name;
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Count(log, "more than 16384 GS-rendered textures or 8388608 texels to decode again for the composite; "
                       "the GS picture shows"),
            1u)
      << log;
}

}  // namespace
