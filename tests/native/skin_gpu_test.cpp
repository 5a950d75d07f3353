// Skinned and lit draws through the GPU replay on lavapipe: where the skinned vertices land
// against a CPU skinning of the same message and palette, the motion of an object moved
// between two frames, and the motion resolve of the composite with its view and dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "config/mrvcfg.h"
#include "host/gpu_shm.h"
#include "native/mrvskin.h"
#include "native/skin_motion.h"
#include "platform/vulkan/command_buffer.h"
#include "platform/vulkan/device.h"
#include "tests/native/native_gpu_fixture.h"
#include "tests/native/record_build.h"
#include "tests/native/skin_messages.h"
#include "tests/native/skin_reference.h"
#include "temp_dir.h"

namespace {

using namespace nativetest;
using skintest::DrawMessage;

constexpr float kFocal = 100.0f;  // pixels per unit at depth 1
constexpr float kDepth = 10.0f;   // camera-space depth of the test draws
constexpr int kW = 64, kH = 32;

// A palette of three bones: 0 turned 20 degrees and moved, 1 turned -15 degrees and moved
// the other way, and one at the last place a bone may start (vector 226), moved down.
std::vector<uint8_t> Palette(float move_x = 0, float move_y = 0) {
  std::vector<float> v(kGpuSkinPaletteVectors * 4, 0.0f);
  auto bone = [&](int at, float angle, float tx, float ty) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float rows[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1};
    std::copy(rows, rows + 16, v.begin() + 4 * at);
  };
  bone(0, 0.35f, 0.4f + move_x, 0.2f + move_y);
  bone(4, -0.26f, -0.5f, -0.3f);
  bone(226, 0.0f, 0.0f, -0.8f);
  std::vector<uint8_t> out(kGpuSkinPaletteBytes);
  std::memcpy(out.data(), v.data(), out.size());
  return out;
}

// A quad (a strip of four vertices) of one material colour, in camera space at kDepth,
// drawn with perspective around the region's centre (orthographic: one unit a pixel).
DrawMessage QuadDraw(uint32_t layout_size, uint32_t rgb, uint64_t key, uint32_t frame, bool perspective = true) {
  DrawMessage m = skintest::MakeDraw(layout_size, 4, frame, key);
  GpuSkinDraw h = m.Header();
  h.transform[14] = perspective ? kDepth : 0.0f;
  const float scale[4] = {perspective ? kFocal : 8.0f, perspective ? kFocal : 8.0f,
                          perspective ? 16777215.0f : 0.0f, perspective ? 1.0f : 0.0f};
  const float offset[4] = {kOffset + kW / 2, kOffset + kH / 2, perspective ? 0.0f : 8000000.0f, 0};
  std::memcpy(h.viewport_scale, scale, sizeof scale);
  std::memcpy(h.viewport_offset, offset, sizeof offset);
  h.shade[0][0] = h.shade[0][1] = h.shade[0][2] = 1.0f;  // ambient only: the material as it is
  m.SetHeader(h);
  const float corners[4][2] = {{-0.9f, -0.6f}, {-0.9f, 0.6f}, {0.9f, -0.6f}, {0.9f, 0.6f}};
  for (uint32_t i = 0; i < 4; ++i) {
    GpuSkinVertex v = m.Vertex(i);
    v.pos[0] = corners[i][0];
    v.pos[1] = corners[i][1];
    v.data1[2] = static_cast<float>(rgb);
    v.data1[3] = 128.0f;
    m.SetVertex(i, v);
  }
  return m;
}

std::shared_ptr<const mrvnative::Camera> Identity() {
  auto c = std::make_shared<mrvnative::Camera>();
  for (int i = 0; i < 4; ++i) c->matrix[i * 5] = c->inverse[i * 5] = 1.0f;
  c->valid = true;
  return c;
}

// The record the capture would store for the draw (untextured, Z-tested, opaque).
mrvnative::Stored Record(const std::shared_ptr<const mrvskin::Draw>& d) {
  mrvnative::Stored r = Quad(0, 0, 0, 0, 0, 0);
  r.vertices.clear();
  std::memset(r.header.matrix, 0, sizeof r.header.matrix);
  std::memcpy(r.header.vec[0], d->header.viewport_scale, sizeof r.header.vec[0]);
  std::memset(r.header.vec[1], 0, sizeof r.header.vec[1]);
  r.skin = d;
  r.camera = Identity();
  r.prim = 3 | kIip;  // triangles
  r.object = 7;
  return r;
}

// Signed distances of a point from the three edges of a triangle (positive inside).
float Inside(const float p[2], const float a[2], const float b[2], const float c[2]) {
  const float* v[3] = {a, b, c};
  float area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
  float m = 1e9f;
  for (int i = 0; i < 3; ++i) {
    const float* e0 = v[i];
    const float* e1 = v[(i + 1) % 3];
    const float dx = e1[0] - e0[0], dy = e1[1] - e0[1];
    const float d = ((p[0] - e0[0]) * dy - (p[1] - e0[1]) * dx) / std::sqrt(dx * dx + dy * dy);
    m = std::min(m, area < 0 ? d : -d);
  }
  return m;
}

class SkinGpu : public NativeGpuTest {};

TEST_F(SkinGpu, VerticesLandWhereTheCpuSkinsThem) {
  struct Case {
    const char* what;
    uint32_t layout_size;  // its family
    uint32_t bones[4];
    float weights[3];
    bool perspective;
  };
  const Case cases[] = {
      {"one bone", 6096, {732, 0, 0, 0}, {}, true},
      {"one bone, orthographic", 6096, {736, 0, 0, 0}, {}, false},
      {"a reference past the palette, clamped to its last bone", 6096, {1000 | 0xF000, 0, 0, 0}, {}, true},
      {"three slots, two weighted", 1520, {732, 736, 0, 0}, {0.25f, 0.75f, 0}, true},
      {"three slots, all weighted", 1520, {732, 736, 958, 0}, {0.5f, 0.25f, 0.25f}, true},
      {"two float weights", 10384, {732, 736, 0x3F19999A, 0x3ECCCCCD}, {}, true},  // 0.6, 0.4
      {"one of two float weights", 11304, {736, 0, 0x3F800000, 0}, {}, true},
      {"lit scenery, no bones", 5208, {0, 0, 0, 0}, {}, true},
  };
  const std::vector<uint8_t> palette = Palette();
  mrvskin::Message(kGpuNativeSkinPalette, 0, palette.data(), kGpuSkinPaletteBytes);
  uint64_t key = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t kind = c.layout_size == 5208 ? kGpuNativeSet0Lit : kGpuNativeSkinDraw;
    const int mode = kind == kGpuNativeSet0Lit ? 4 : c.layout_size == 6096 ? 1 : c.layout_size == 1520 ? 0 : 3;
    DrawMessage m = QuadDraw(c.layout_size, 0x2080C0, ++key, 1, c.perspective);
    for (uint32_t i = 0; i < 4; ++i) {
      GpuSkinVertex v = m.Vertex(i);
      std::memcpy(v.bones, c.bones, sizeof v.bones);
      std::memcpy(v.weights, c.weights, sizeof c.weights);
      m.SetVertex(i, v);
    }
    if (mode == 4) {  // the transform turns it instead
      GpuSkinDraw h = m.Header();
      h.transform[0] = h.transform[5] = std::cos(0.5f);
      h.transform[1] = std::sin(0.5f);
      h.transform[4] = -std::sin(0.5f);
      m.SetHeader(h);
    }
    auto d = mrvskin::Message(kind, 4, m.data(), m.bytes);
    ASSERT_TRUE(d);
    const mrvnative::Stored r = Record(d);
    const int scale = 2;
    const mrvnative::GpuTarget t = Render({&r}, TestRegion(kW, kH), scale);
    const std::vector<uint32_t> colour = ReadWords(*t.colour);

    const std::vector<skintest::Projected> ref = skintest::ReferenceSkin(m.data(), mode, palette.data());
    float px[4][2];  // target pixels
    for (int i = 0; i < 4; ++i) {
      px[i][0] = scale * (ref[i].x - kOffset + 0.5f);
      px[i][1] = scale * (ref[i].y - kOffset + 0.5f);
    }
    int in = 0, checked = 0;
    for (uint32_t y = 0; y < t.height; ++y) {
      for (uint32_t x = 0; x < t.width; ++x) {
        const float p[2] = {x + 0.5f, y + 0.5f};
        const float d1 = Inside(p, px[0], px[1], px[2]), d2 = Inside(p, px[1], px[2], px[3]);
        const bool drawn = colour[y * t.width + x] == (0xFF000000u | 0x2080C0u);
        if (std::max(d1, d2) > 0.5f) {
          EXPECT_TRUE(drawn) << x << "," << y;
          ++in;
        } else if (std::max(d1, d2) < -0.5f) {
          EXPECT_FALSE(drawn) << x << "," << y;
        } else {
          continue;  // within half a pixel of an edge: either
        }
        ++checked;
      }
    }
    EXPECT_GT(in, 100);
    EXPECT_GT(checked, static_cast<int>(t.width * t.height) * 8 / 10);
  }
}

// A quad whose left and right corners face 60 degrees to either side of a light straight
// at it: lit per vertex (the PS2's way) its middle is the corners' half light; lit per pixel
// its middle faces the light and takes all of it.
TEST_F(SkinGpu, LightingPerVertexOrPerPixel) {
  for (const char* lighting : {"ps2", "perpixel"}) {
    SCOPED_TRACE(lighting);
    mrvcfg::Set("renderer.lighting", lighting);
    DrawMessage m = QuadDraw(5208, 0x808080, std::string(lighting) == "ps2" ? 95 : 96, 1);
    GpuSkinDraw h = m.Header();
    h.shade[0][0] = h.shade[0][1] = h.shade[0][2] = 0.0f;
    h.light_dir[2][0] = 1.0f;  // light 0 along +z
    h.light_colour[0][0] = h.light_colour[0][1] = h.light_colour[0][2] = 1.0f;
    m.SetHeader(h);
    for (uint32_t i = 0; i < 4; ++i) {
      GpuSkinVertex v = m.Vertex(i);
      v.data0[0] = v.pos[0] < 0 ? -0.8660254f : 0.8660254f;
      v.data0[2] = 0.5f;
      m.SetVertex(i, v);
    }
    const mrvnative::Stored r = Record(mrvskin::Message(kGpuNativeSet0Lit, 4, m.data(), m.bytes));
    const mrvnative::GpuTarget t = Render({&r}, TestRegion(kW, kH), 1);
    const std::vector<uint32_t> colour = ReadWords(*t.colour);
    const int centre = colour[kH / 2 * kW + kW / 2] & 0xFF, corner = colour[(kH / 2 - 5) * kW + kW / 2 - 8] & 0xFF;
    if (std::string(lighting) == "ps2") {
      EXPECT_EQ(centre, 64);
      EXPECT_EQ(corner, 64);
    } else {
      EXPECT_EQ(centre, 128);
      EXPECT_LT(corner, 110);  // nearer the corner, turned away
    }
  }
  mrvcfg::Set("renderer.lighting", "ps2");
}

// Reads one RG16F texel as two floats.
std::pair<float, float> MotionAt(const std::vector<uint8_t>& motion, uint32_t width, uint32_t x, uint32_t y) {
  auto half = [](uint16_t h) {
    const int e = (h >> 10) & 0x1F, m = h & 0x3FF;
    const float v = e == 0 ? std::ldexp(static_cast<float>(m), -24) : std::ldexp(static_cast<float>(m + 1024), e - 25);
    return (h >> 15) ? -v : v;
  };
  uint16_t h[2];
  std::memcpy(h, &motion[(size_t{y} * width + x) * 4], 4);
  return {half(h[0]), half(h[1])};
}

TEST_F(SkinGpu, MotionIsTheDisplacementSinceThePreviousFrameTimesTheScale) {
  const int scale = 2;
  const uint32_t cx = kW, cy = kH;  // the target's centre, inside every quad below
  // A skinned quad whose bone moves (0.3, -0.2) units at depth 10 between frames 5 and 6:
  // 3 and -2 pixels at 1x. Its first frame has no history: no motion.
  std::vector<uint8_t> pal = Palette();
  mrvskin::Message(kGpuNativeSkinPalette, 0, pal.data(), kGpuSkinPaletteBytes);
  DrawMessage a = QuadDraw(6096, 0x808080, 77, 5);
  auto first = mrvskin::Message(kGpuNativeSkinDraw, 4, a.data(), a.bytes);
  mrvnative::Stored r1 = Record(first);
  mrvnative::GpuTarget t = Render({&r1}, TestRegion(kW, kH), scale);
  auto m = MotionAt(ReadBytes(*t.motion, 4), t.width, cx, cy);
  EXPECT_EQ(m.first, 0.0f);
  EXPECT_EQ(m.second, 0.0f);

  pal = Palette(0.3f, -0.2f);
  mrvskin::Message(kGpuNativeSkinPalette, 0, pal.data(), kGpuSkinPaletteBytes);
  GpuSkinDraw h = a.Header();
  h.frame = 6;
  a.SetHeader(h);
  auto second = mrvskin::Message(kGpuNativeSkinDraw, 4, a.data(), a.bytes);
  ASSERT_TRUE(second->history);
  mrvnative::Stored r2 = Record(second);
  t = Render({&r2}, TestRegion(kW, kH), scale);
  m = MotionAt(ReadBytes(*t.motion, 4), t.width, cx, cy);
  EXPECT_NEAR(m.first, 3.0f * scale, 0.02f);
  EXPECT_NEAR(m.second, -2.0f * scale, 0.02f);

  // Lit scenery moved by its transform: 0.5 units right, 0.1 up (no bones, no palette).
  DrawMessage lit = QuadDraw(5208, 0x808080, 78, 5);
  mrvskin::Message(kGpuNativeSet0Lit, 4, lit.data(), lit.bytes);
  h = lit.Header();
  h.frame = 6;
  h.transform[12] = 0.5f;
  h.transform[13] = 0.1f;
  lit.SetHeader(h);
  mrvnative::Stored r3 = Record(mrvskin::Message(kGpuNativeSet0Lit, 4, lit.data(), lit.bytes));
  t = Render({&r3}, TestRegion(kW, kH), scale);
  m = MotionAt(ReadBytes(*t.motion, 4), t.width, cx, cy);
  EXPECT_NEAR(m.first, 5.0f * scale, 0.02f);
  EXPECT_NEAR(m.second, 1.0f * scale, 0.02f);

  // A set-0 strip of the same key in two frames: the capture's history gives the previous
  // positions; moved 4 pixels left and 1 down.
  mrvnative::Stored strip = Quad(10, 8, 54, 24, 1000, 0x80808080);
  GpuNativeBatch b = strip.header;
  b.key_lo = 79;
  b.frame = 5;
  std::vector<GpuNativeVertex> v = strip.vertices;
  for (GpuNativeVertex& p : v) p.pos[0] += 4, p.pos[1] -= 1;
  mrvskin::Set0Prev(b, v.data(), 4, nullptr, nullptr);
  b.frame = 6;
  strip.prev_valid = mrvskin::Set0Prev(b, strip.vertices.data(), 4, strip.vertices.data(), strip.prev_mvp);
  ASSERT_TRUE(strip.prev_valid);
  t = Render({&strip}, TestRegion(kW, kH), scale);
  m = MotionAt(ReadBytes(*t.motion, 4), t.width, cx, cy);
  EXPECT_NEAR(m.first, -4.0f * scale, 0.02f);
  EXPECT_NEAR(m.second, 1.0f * scale, 0.02f);
}

// What a composite's motion resolve leaves: the dumps a shot writes afterwards and the
// composite itself.
struct Resolved {
  uint32_t width = 0, height = 0;
  std::vector<float> mv;  // the dump of the resolved motion, x and y a pixel
  std::string log;
  std::vector<uint32_t> composite;
  std::pair<float, float> At(uint32_t x, uint32_t y) const {
    const size_t i = 2 * (size_t{y} * width + x);
    return {mv[i], mv[i + 1]};
  }
};

// A quad moved by (3, -2) since the previous frame, drawn at scale 2 over a composite of
// 0xFF102030 whose GS frame has depth in front of the quad on the left half and none on the
// right (no ownership plane); resolved with the view on or off, then shot.
Resolved ResolveAndShoot(Vulkan::Device& dev, bool view) {
  const int scale = 2;
  std::vector<uint8_t> pal = Palette();
  mrvskin::Message(kGpuNativeSkinPalette, 0, pal.data(), kGpuSkinPaletteBytes);
  DrawMessage a = QuadDraw(6096, 0x808080, 90, 5);
  mrvskin::Message(kGpuNativeSkinDraw, 4, a.data(), a.bytes);
  pal = Palette(0.3f, -0.2f);
  mrvskin::Message(kGpuNativeSkinPalette, 0, pal.data(), kGpuSkinPaletteBytes);
  GpuSkinDraw h = a.Header();
  h.frame = 6;
  a.SetHeader(h);
  mrvnative::Stored r = Record(mrvskin::Message(kGpuNativeSkinDraw, 4, a.data(), a.bytes));

  std::vector<uint32_t> planes(3 * kW * kH, 0);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW / 2; ++x) planes[kW * kH + y * kW + x] = 0xFFFFFF;
  }
  Vulkan::BufferCreateInfo info;
  info.domain = Vulkan::BufferDomain::Host;
  info.size = planes.size() * 4;
  info.usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  Vulkan::BufferHandle gs = dev.create_buffer(info, planes.data());
  Vulkan::ImageCreateInfo ci;
  ci.width = kW * scale;
  ci.height = kH * scale;
  ci.format = VK_FORMAT_R8G8B8A8_UNORM;
  ci.usage = VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  ci.layout = Vulkan::ImageLayout::General;
  const std::vector<uint32_t> background(size_t{ci.width} * ci.height, 0xFF102030);
  const Vulkan::ImageInitialData initial{background.data()};
  Vulkan::ImageHandle composite = dev.create_image(ci, &initial);

  mrvcfg::Set("debug.mv_view", view ? "32" : "0");
  EXPECT_EQ(mrvskin::ReadMvView(), view);
  mrvcfg::Set("debug.native_mv_dump", "1");
  Vulkan::CommandBufferHandle cmd = dev.request_command_buffer();
  const mrvnative::GpuTarget t = mrvnative::RenderGpu(*cmd, {&r}, TestRegion(kW, kH), scale, nullptr);
  mrvskin::ResolveMv(*cmd, *composite, *t.colour, *t.depth, t.motion, *gs, scale, 16777216.0f, false, 0, 0);
  Vulkan::Fence fence;
  dev.submit(cmd, &fence);
  fence->wait();
  mrvcfg::Set("debug.mv_view", "0");
  mrvskin::ReadMvView();

  Resolved out;
  mrvtest::TempDir dir;
  testing::internal::CaptureStderr();
  mrvskin::ShotMv(dir.File("shot_"));
  out.log = testing::internal::GetCapturedStderr();
  std::ifstream f(dir.File("shot_mv.f32"), std::ios::binary);
  uint32_t size[2] = {};
  f.read(reinterpret_cast<char*>(size), sizeof size);
  out.width = size[0];
  out.height = size[1];
  out.mv.resize(size_t{2} * size[0] * size[1]);
  f.read(reinterpret_cast<char*>(out.mv.data()), static_cast<std::streamsize>(out.mv.size() * 4));
  EXPECT_NE(out.log.find("-> " + dir.File("shot_") + "mv.{png,f32}"), std::string::npos) << out.log;
  EXPECT_NE(out.log.find("-> " + dir.File("shot_raw") + "mv.{png,f32}"), std::string::npos) << out.log;
  out.composite = NativeGpuTest::ReadWords(*composite, VK_IMAGE_LAYOUT_GENERAL);
  return out;
}

// The resolve keeps the native motion where the composite shows the native surface and
// gives none where the GS's surface is in front, whether it ran with the composite (the view
// on) or only when the shot asked for it.
TEST_F(SkinGpu, ResolvedMotionDumped) {
  const int scale = 2;
  for (const bool view : {false, true}) {
    SCOPED_TRACE(view ? "view on" : "view off");
    const Resolved r = ResolveAndShoot(Dev(), view);
    ASSERT_EQ(r.width, kW * scale);
    ASSERT_EQ(r.height, kH * scale);
    // The quad covers 1x columns 27 .. 45 around row 18; the GS's surface is in front left
    // of column 32.
    EXPECT_EQ(r.At(60, 36), std::make_pair(0.0f, 0.0f));
    EXPECT_NEAR(r.At(76, 36).first, 3.0f * scale, 0.02f);
    EXPECT_NEAR(r.At(76, 36).second, -2.0f * scale, 0.02f);
    EXPECT_EQ(r.At(1, 1), std::make_pair(0.0f, 0.0f));  // nothing drawn there
    EXPECT_NE(r.log.find("motion vectors 128x64: "), std::string::npos) << r.log;
  }
}

// The view draws the motion over the composite: moving pixels in the direction's hue at
// length / (scale x gain) brightness, still ones grey. Without it the composite is left as
// it was.
TEST_F(SkinGpu, MotionViewDrawnOverTheComposite) {
  const Resolved on = ResolveAndShoot(Dev(), true);
  EXPECT_EQ(on.composite[36 * on.width + 60] & 0xFFFFFF, 0x404040u);
  const uint32_t moving = on.composite[36 * on.width + 76];
  const int red = moving & 0xFF, green = (moving >> 8) & 0xFF, blue = (moving >> 16) & 0xFF;
  EXPECT_NE(moving & 0xFFFFFF, 0x404040u);
  // Length sqrt(6^2 + 4^2) = 7.2 of a full 64: brightness 0.25 + 0.75 x 0.11 = 0.33.
  EXPECT_NEAR(std::max({red, green, blue}), 0.334 * 255, 3);

  const Resolved off = ResolveAndShoot(Dev(), false);
  EXPECT_EQ(std::count(off.composite.begin(), off.composite.end(), 0xFF102030u),
            static_cast<std::ptrdiff_t>(off.composite.size()));
}

}  // namespace
