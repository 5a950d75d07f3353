#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "gpu_fixture.h"
#include "kit_fixture.h"
#include "host/crt_pass.h"
#include "crt_reference_shaders.h"
#include "platform/game/demo_scene.h"
#include "platform/gs/gs_core.h"
#include "platform/gs/priv_registers.h"
#include "png_file.h"

namespace mrvhost {
namespace {

using mrvtest::Channel;
using mrvtest::Rgba;

class CrtPassTest : public kittest::KitTest {
protected:
  // The CRT filter over a whole out_w x out_h target, from a source of sw x sh texels: its
  // passes, or with `reference` the look in one pass per output pixel.
  // The passes' images are `work`'s when given (kept from an earlier picture of that size).
  std::vector<uint32_t> Render(uint32_t sw, uint32_t sh, const std::vector<uint32_t>& texels,
                               uint32_t out_w, uint32_t out_h, CrtPushConstants push,
                               bool reference = false, uint32_t texels_per_pixel = 1,
                               CrtWork* kept = nullptr) {
    Vulkan::ImageHandle source = mrvtest::UploadImage(dev(), sw, sh, texels, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    auto info = Vulkan::ImageCreateInfo::render_target(out_w, out_h, VK_FORMAT_R8G8B8A8_UNORM);
    Vulkan::ImageHandle target = dev().create_image(info);
    Vulkan::CommandBufferHandle cmd = dev().request_command_buffer();
    push.source_width = static_cast<float>(sw / texels_per_pixel);
    push.source_lines = static_cast<float>(sh / texels_per_pixel);
    CrtWork own;
    CrtWork& work = kept ? *kept : own;
    EXPECT_TRUE(reference || PrepareCrtPass(*cmd, work, source->get_view(), push));
    cmd->image_barrier(*target, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                       VK_PIPELINE_STAGE_2_NONE, 0, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                       VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
    Vulkan::RenderPassInfo rp;
    rp.color_attachments[0] = &target->get_view();
    rp.num_color_attachments = 1;
    rp.clear_attachments = 1;
    rp.store_attachments = 1;
    rp.clear_color[0] = {{0.25f, 0.5f, 0.75f, 1.0f}};
    cmd->begin_render_pass(rp);
    const Rect whole{0, 0, static_cast<int32_t>(out_w), static_cast<int32_t>(out_h)};
    if (reference) {
      DrawReference(*cmd, source->get_view(), whole, push);
    } else {
      Vulkan::Program* program = CreateCrtProgram(dev());
      EXPECT_NE(program, nullptr);
      DrawCrtPass(*cmd, program, source->get_view(), work, whole, push);
    }
    cmd->end_render_pass();
    dev().submit(cmd);
    return ReadImage(*target, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
  }

  void DrawReference(Vulkan::CommandBuffer& cmd, const Vulkan::ImageView& source, const Rect& r,
                     CrtPushConstants push) {
    Vulkan::ResourceLayout vert, frag;
    frag.push_constant_size = sizeof(CrtPushConstants);
    frag.sets[0].sampled_image_mask = 1u << 0;
    frag.output_mask = 1u << 0;
    Vulkan::Program* program = dev().request_program(crttest::kCrtVert, crttest::kCrtVertSize,
                                                     crttest::kCrtReferenceFrag,
                                                     crttest::kCrtReferenceFragSize, &vert, &frag);
    ASSERT_NE(program, nullptr);
    push.output_width = static_cast<float>(r.w);
    push.output_height = static_cast<float>(r.h);
    cmd.set_opaque_state();
    cmd.set_depth_test(false, false);
    cmd.set_program(program);
    cmd.set_viewport({0.0f, 0.0f, static_cast<float>(r.w), static_cast<float>(r.h), 0.0f, 1.0f});
    cmd.set_texture(0, 0, source, Vulkan::StockSampler::LinearClamp);
    cmd.push_constants(&push, 0, sizeof push);
    cmd.draw(3, 1);
  }

  // Every texel of the passes' images transparent white, which the passes never store (their
  // texels are opaque): what a node the next frame leaves out keeps. (Lavapipe keeps an
  // image's memory through the passes' transitions from an undefined layout.)
  void Mark(const CrtWork& work) {
    Vulkan::CommandBufferHandle cmd = dev().request_command_buffer();
    for (const Vulkan::ImageHandle* image : {&work.rows, &work.glow_source, &work.glow}) {
      cmd->image_barrier(**image, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_GENERAL,
                         VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_WRITE_BIT,
                         VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
      Vulkan::RenderPassInfo rp;
      rp.color_attachments[0] = &(*image)->get_view();
      rp.num_color_attachments = 1;
      rp.clear_attachments = 1;
      rp.store_attachments = 1;
      rp.clear_color[0] = {{1.0f, 1.0f, 1.0f, 0.0f}};
      cmd->begin_render_pass(rp);
      cmd->end_render_pass();
    }
    dev().submit(cmd);
    dev().wait_idle();
  }

  // Texels of a pass's image that the last frame did not store.
  size_t Unwritten(const Vulkan::Image& image) {
    size_t n = 0;
    for (uint32_t t : ReadImage(image, VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                                VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT)) {
      n += Channel(t, 3) != 255;
    }
    return n;
  }

  static CrtPushConstants Look(const char* look, int32_t strength = 100) {
    CrtSettings s;
    s.look = look;
    s.strength = strength;
    s.interlace = false;
    return CrtParameters(s);
  }
};

TEST_F(CrtPassTest, StrengthZeroKeepsThePicture) {
  const uint32_t w = 64, h = 48;
  std::vector<uint32_t> texels(w * h);
  for (uint32_t i = 0; i < texels.size(); ++i) {
    texels[i] = Rgba((i * 37) & 0xFF, (i * 11 + 7) & 0xFF, (i * 101 + 3) & 0xFF);
  }
  // The studio monitor look has a mask and glow: none of it may show at strength 0.
  std::vector<uint32_t> out = Render(w, h, texels, w, h, Look("pvm", 0));
  for (uint32_t i = 0; i < texels.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      ASSERT_LE(std::abs(int(Channel(out[i], c)) - int(Channel(texels[i], c))), 1)
          << "pixel " << i % w << "," << i / w << " channel " << c;
    }
    ASSERT_EQ(Channel(out[i], 3), 255u);
  }
}

TEST_F(CrtPassTest, CurvedGlassDarkensTheCornersOnly) {
  const uint32_t w = 64, h = 48;
  std::vector<uint32_t> white(w * h, Rgba(255, 255, 255));
  CrtSettings s;
  s.look = "scanlines";
  s.scanlines = 0;
  s.bloom = 0;
  s.interlace = false;
  s.curvature = 100;  // 0.25
  std::vector<uint32_t> bent = Render(w, h, white, w, h, CrtParameters(s));
  for (uint32_t corner : {0u, w - 1, w * (h - 1), w * h - 1}) {
    for (int c = 0; c < 3; ++c) EXPECT_LT(Channel(bent[corner], c), 100u) << corner;
  }
  EXPECT_EQ(bent[w * (h / 2) + w / 2], Rgba(255, 255, 255));
  // Flat glass: the corners keep the picture.
  s.curvature = 0;
  std::vector<uint32_t> flat = Render(w, h, white, w, h, CrtParameters(s));
  for (uint32_t corner : {0u, w - 1, w * (h - 1), w * h - 1}) EXPECT_EQ(flat[corner], Rgba(255, 255, 255));
}

TEST_F(CrtPassTest, ApertureGrilleLightsOneChannelPerColumn) {
  const uint32_t w = 30, h = 12;
  std::vector<uint32_t> grey(w * h, Rgba(128, 128, 128));
  CrtSettings s;
  s.look = "trinitron";
  s.scanlines = 0;
  s.halation = 0;
  s.bloom = 0;
  s.curvature = 0;
  s.mask = 100;
  s.interlace = false;
  std::vector<uint32_t> out = Render(w, h, grey, w, h, CrtParameters(s));
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t p = out[y * w + x];
      const int lit = static_cast<int>(x % 3);
      for (int c = 0; c < 3; ++c) {
        if (c == lit) continue;
        ASSERT_GT(Channel(p, lit), Channel(p, c) + 60) << x << "," << y;
        ASSERT_EQ(Channel(p, c), Channel(p, (lit + 1) % 3 == c ? (lit + 2) % 3 : (lit + 1) % 3));
      }
    }
  }
}

TEST_F(CrtPassTest, ScanlinesDarkenBetweenBeams) {
  const uint32_t w = 16, lines = 16, out_h = 64;  // four pixels per source line
  std::vector<uint32_t> grey(w * lines, Rgba(136, 136, 136));
  CrtSettings s;
  s.look = "scanlines";
  s.scanlines = 100;
  s.bloom = 0;
  s.interlace = false;
  std::vector<uint32_t> out = Render(w, lines, grey, w, out_h, CrtParameters(s));
  for (uint32_t line = 0; line < lines; ++line) {
    const uint32_t beam = Channel(out[(4 * line + 1) * w + w / 2], 1);
    const uint32_t gap = Channel(out[(4 * line + 3) * w + w / 2], 1);
    EXPECT_GT(beam, gap + 20) << "line " << line;
  }
  // Interlaced, one beam covers two frame lines: the gap moves to every eighth row.
  s.interlace = true;
  std::vector<uint32_t> field = Render(w, lines, grey, w, out_h, CrtParameters(s));
  EXPECT_GT(Channel(field[3 * w + w / 2], 1), Channel(field[7 * w + w / 2], 1) + 20);
}


// Frame n of the demo scene as the GS draws it, the w x h pixels from (x0, y0): a picture
// of the kind the filter shows, with text, hard edges, gradients and texture.
std::vector<uint32_t> DemoPicture(uint32_t n, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
  namespace demo = mrvgame::demo;
  ParallelGS::GsCore gs;
  for (const auto& [offset, value] : demo::DisplaySetup()) gs.Priv().Write(offset, value);
  const auto uploads = demo::TextureUploads();
  gs.GifTransfer(3, uploads.Bytes().data(), uploads.Size());
  for (uint32_t f = 0; f <= n; ++f) {
    for (const auto& p : demo::FramePackets(f)) gs.GifTransfer(p.path, p.packet.Bytes().data(), p.packet.Size());
  }
  gs.Flush();
  std::vector<uint32_t> texels(size_t{w} * h);
  const uint32_t page = demo::DrawBufferPage(n);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      texels[y * w + x] =
          gs.Memory().Read(page * 32, demo::kFrameWidthPages, x0 + x, y0 + y, ps2host::gs::kPsmCt32) | 0xFF000000u;
    }
  }
  return texels;
}

// Single-pixel detail, the hardest case for anything worked out per source pixel: a
// checkerboard, one-pixel lines, noise, hard-edged blocks and a gradient.
std::vector<uint32_t> DetailPicture(uint32_t w, uint32_t h) {
  std::vector<uint32_t> texels(size_t{w} * h);
  uint32_t seed = 12345;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const uint32_t noise = seed >> 8;
      uint32_t c;
      switch ((x * 4 / w) + 4 * (y * 2 / h)) {
        case 0: c = Rgba(x * 255 * 4 / w, y * 255 * 2 / h, 128); break;
        case 1: c = (x / 7 + y / 5) % 2 ? Rgba(250, 240, 230) : Rgba(10, 20, 30); break;
        case 2: c = (x + y) & 1 ? Rgba(255, 255, 255) : Rgba(0, 0, 0); break;
        case 3: c = x % 4 == 0 || y % 3 == 0 ? Rgba(255, 255, 0) : Rgba(0, 0, 40); break;
        default: c = Rgba(noise & 255, (noise >> 8) & 255, (noise >> 16) & 255); break;
      }
      texels[size_t{y} * w + x] = c;
    }
  }
  return texels;
}

// The largest difference of a colour channel, and the mean one.
struct Difference {
  int largest = 0;
  double mean = 0;
};
Difference Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  Difference d;
  uint64_t sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      const int e = std::abs(int(Channel(a[i], c)) - int(Channel(b[i], c)));
      d.largest = std::max(d.largest, e);
      sum += e;
    }
  }
  d.mean = static_cast<double>(sum) / (3.0 * a.size());
  return d;
}

// With MRV_TEST_GRABS naming a folder, a picture is written there as <name>.png to look at.
void Keep(const std::vector<uint32_t>& picture, int width, int height, const std::string& name) {
  const char* out = getenv("MRV_TEST_GRABS");
  if (out) mrvtest::WritePng(std::string(out) + "/" + name + ".png", width, height, picture);
}

// The filter's passes against the look drawn in one pass, every tap sampled where it lies
// for each output pixel (how the filter first stood), at the scale of a 640 x 448 picture
// in a 1080-line window, for every look, with and without interlace. The beams, the mask
// and the glass differ by at most 2 steps of 255 (the next test): the rows are
// interpolated between nodes a quarter texel apart and kept as 8-bit square roots.
// The glow is worked out once per source pixel and interpolated between, while the
// one-pass look takes its sixteen ring samples at every output pixel and so follows the
// bilinear shape inside each texel: each sample, raised to 2.2 after filtering, bends where
// it crosses a texel's centre, and those bends lie between the pixels' centres (halfway
// for the near ring's samples 1.5 pixels out along the axes, a quarter pixel off for the
// far ring's diagonal ones, 6 x cos 45 = 4.24 pixels out). Next to bright single-pixel
// detail (the text's strokes, lines, a checkerboard) the glow differs by more: ghost
// copies of the detail six pixels away, which the one-pass look draws sharp and the passes
// soft, most with the strongest glow ("consumer"), at most by the steps stated per look. A
// grid at half-pixel spacing would halve that at four times the glow's cost. Everywhere else
// the pictures agree to a step or two: the mean difference stays near half a step (1.4 on
// the detail).
TEST_F(CrtPassTest, PassesKeepTheLookOfTheOnePassFilter) {
  struct Case {
    const char* look;
    int demo_largest;    // a frame of the demo scene (measured: 5, 12, 16, 14, 7)
    int detail_largest;  // single-pixel detail (measured: 12, 10, 10, 10, 8)
  };
  const Case cases[] = {{"scanlines", 7, 14}, {"trinitron", 14, 12}, {"consumer", 18, 12},
                        {"shadow", 16, 12},   {"pvm", 9, 10}};
  const std::vector<uint32_t> demo = DemoPicture(3, 128, 200, 256, 224);
  const std::vector<uint32_t> detail = DetailPicture(160, 112);
  for (const Case& c : cases) {
    for (bool interlace : {true, false}) {
      CrtSettings s;
      s.look = c.look;
      s.interlace = interlace;
      const CrtPushConstants push = CrtParameters(s);
      const std::vector<uint32_t> passes = Render(256, 224, demo, 576, 504, push);
      const std::vector<uint32_t> one_pass = Render(256, 224, demo, 576, 504, push, true);
      const std::string name = std::string("crt_") + c.look + (interlace ? "_interlaced" : "");
      Keep(passes, 576, 504, name + "_passes");
      Keep(one_pass, 576, 504, name + "_one_pass");
      const Difference on_demo = Compare(passes, one_pass);
      EXPECT_LE(on_demo.largest, c.demo_largest) << c.look << " interlace " << interlace;
      EXPECT_LT(on_demo.mean, 0.6) << c.look << " interlace " << interlace;
      const Difference on_detail = Compare(Render(160, 112, detail, 360, 252, push),
                                           Render(160, 112, detail, 360, 252, push, true));
      EXPECT_LE(on_detail.largest, c.detail_largest) << c.look << " interlace " << interlace;
      EXPECT_LT(on_detail.mean, 1.6) << c.look << " interlace " << interlace;
    }
  }
}

// A picture with more texels than source pixels (the native renderer's, here two per
// pixel each way) is sampled where the taps and rings lie, not blended from texels, and its
// rows have a node every quarter texel, so that the bends of its taps at every texel's
// centre fall where the final pass's quadratics meet. Beams, mask and glass agree within 2
// steps; the glow as closely as with one texel per pixel (measured: 9, 15, 9).
TEST_F(CrtPassTest, LargerPictureKeepsTheLookOfTheOnePassFilter) {
  const uint32_t w = 160, h = 112;
  const std::vector<uint32_t> detail = DetailPicture(w, h);
  std::vector<uint32_t> doubled(size_t{4} * w * h);
  for (uint32_t y = 0; y < 2 * h; ++y) {
    for (uint32_t x = 0; x < 2 * w; ++x) doubled[size_t{y} * 2 * w + x] = detail[size_t{y / 2} * w + x / 2];
  }
  struct Case {
    const char* look;
    int largest;
  };
  for (const Case& c : {Case{"scanlines", 11}, Case{"consumer", 17}, Case{"pvm", 11}}) {
    for (bool glow : {true, false}) {
      CrtSettings s;
      s.look = c.look;
      if (!glow) s.bloom = s.halation = 0;
      const CrtPushConstants push = CrtParameters(s);
      const Difference d = Compare(Render(2 * w, 2 * h, doubled, 360, 252, push, false, 2),
                                   Render(2 * w, 2 * h, doubled, 360, 252, push, true, 2));
      EXPECT_LE(d.largest, glow ? c.largest : 2) << c.look << " glow " << glow;
      EXPECT_LT(d.mean, glow ? 1.6 : 0.3) << c.look << " glow " << glow;
    }
  }
}

// Pictures whose widths share out unevenly into the passes' runs along the rows, and ones
// narrower and lower than the glow's far ring, kept from one frame to the next: every node
// of the rows and of the glow is stored anew, up to the edges (a node the final pass reads
// only near an edge barely shows in the picture), and the look holds.
TEST_F(CrtPassTest, PicturesOfAnySizeAreWorkedOutWhole) {
  struct Size {
    uint32_t w, h;
  };
  for (const Size size : {Size{5, 3}, Size{63, 17}, Size{127, 45}, Size{130, 61}}) {
    const std::vector<uint32_t> detail = DetailPicture(size.w, size.h);
    const uint32_t out_w = size.w * 9 / 4, out_h = size.h * 9 / 4;
    for (bool interlace : {true, false}) {
      for (bool glow : {true, false}) {
        CrtSettings s;
        s.look = "consumer";
        s.interlace = interlace;
        if (!glow) s.bloom = s.halation = 0;
        const CrtPushConstants push = CrtParameters(s);
        CrtWork work;
        Render(size.w, size.h, detail, out_w, out_h, push, false, 1, &work);
        Mark(work);
        const Difference d = Compare(Render(size.w, size.h, detail, out_w, out_h, push, false, 1, &work),
                                     Render(size.w, size.h, detail, out_w, out_h, push, true));
        const std::string what = std::to_string(size.w) + "x" + std::to_string(size.h) +
                                 (interlace ? " interlaced" : "") + (glow ? " glow" : "");
        EXPECT_EQ(Unwritten(*work.rows), 0u) << what;
        if (glow) {
          EXPECT_EQ(Unwritten(*work.glow_source), 0u) << what;
          EXPECT_EQ(Unwritten(*work.glow), 0u) << what;
        }
        EXPECT_LE(d.largest, glow ? 12 : 2) << what;
        EXPECT_LT(d.mean, glow ? 1.6 : 0.3) << what;
      }
    }
  }
}

// Without glow, on single-pixel detail too: the beams (at full strength and none), the
// interlaced field lines, the masks, the bent glass and a partial strength.
TEST_F(CrtPassTest, PassesKeepTheBeamsMaskAndGlassOfTheOnePassFilter) {
  const std::vector<uint32_t> detail = DetailPicture(160, 112);
  for (const char* look : {"scanlines", "trinitron", "consumer", "shadow", "pvm"}) {
    for (int32_t scanlines : {0, 100}) {
      CrtSettings s;
      s.look = look;
      s.scanlines = scanlines;
      s.bloom = 0;
      s.halation = 0;
      s.strength = 70;
      const CrtPushConstants push = CrtParameters(s);
      const Difference d = Compare(Render(160, 112, detail, 360, 252, push),
                                   Render(160, 112, detail, 360, 252, push, true));
      EXPECT_LE(d.largest, 2) << look << " scanlines " << scanlines;
      EXPECT_LT(d.mean, 0.3) << look << " scanlines " << scanlines;
    }
  }
}

}  // namespace
}  // namespace mrvhost
