// Graphics programs, pipeline state and dynamic rendering, checked pixel for pixel.
#include <algorithm>
#include <cstring>

#include "kit_fixture.h"
#include "kit_shaders.h"

namespace kittest {
namespace {

constexpr uint32_t kSize = 64;

struct Vertex {
  float x, y, z;
  uint32_t colour;  // RGBA8
};

class DrawTest : public KitTest {
protected:
  void SetUp() override {
    KitTest::SetUp();
    Vulkan::ResourceLayout vert, frag;
    vert.input_mask = 0x3;
    vert.push_constant_size = 16;
    frag.sets[0].uniform_buffer_mask = 1u << 0;
    frag.output_mask = 0x1;
    program_ = dev().request_program(kTriangleVert, kTriangleVertSize, kTriangleFrag,
                                     kTriangleFragSize, &vert, &frag);
    ASSERT_NE(program_, nullptr);

    auto info = Vulkan::ImageCreateInfo::render_target(kSize, kSize, VK_FORMAT_R8G8B8A8_UNORM);
    colour_ = dev().create_image(info);
    info = Vulkan::ImageCreateInfo::render_target(kSize, kSize, VK_FORMAT_D32_SFLOAT);
    depth_ = dev().create_image(info);
    ASSERT_TRUE(colour_ && depth_);

    const float tints[2][4] = {{1, 1, 1, 1}, {0, 0, 0, 0}};
    Vulkan::BufferCreateInfo b;
    b.domain = Vulkan::BufferDomain::Device;
    b.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    stride_ = std::max<VkDeviceSize>(16, dev().get_gpu_properties().limits.minUniformBufferOffsetAlignment);
    std::vector<uint8_t> ubo(stride_ * 2);
    memcpy(ubo.data(), tints[0], 16);
    memcpy(ubo.data() + stride_, tints[1], 16);
    b.size = ubo.size();
    tint_ = dev().create_buffer(b, ubo.data());
  }

  void TearDown() override {
    colour_.reset();
    depth_.reset();
    tint_.reset();
    KitTest::TearDown();
  }

  // Pass over colour (cleared to opaque black), an optional second colour target (cleared
  // to zero) and depth (cleared to 1.0), ready for drawing.
  Vulkan::CommandBufferHandle BeginPass(const Vulkan::Image* second = nullptr) {
    auto cmd = dev().request_command_buffer();
    for (const Vulkan::Image* img : {static_cast<const Vulkan::Image*>(colour_.get()), second}) {
      if (!img) continue;
      cmd->image_barrier(*img, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                         VK_PIPELINE_STAGE_2_NONE, 0, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                         VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
    }
    cmd->image_barrier(*depth_, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                       VK_PIPELINE_STAGE_2_NONE, 0,
                       VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT |
                           VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT,
                       VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
    Vulkan::RenderPassInfo rp;
    rp.color_attachments[0] = &colour_->get_view();
    rp.color_attachments[1] = second ? &second->get_view() : nullptr;
    rp.num_color_attachments = second ? 2 : 1;
    rp.depth_stencil = &depth_->get_view();
    rp.clear_attachments = 0x3;
    rp.store_attachments = 0x3;
    rp.clear_color[0].float32[3] = 1.0f;
    rp.depth_stencil_ops = Vulkan::DEPTH_STENCIL_CLEAR_BIT | Vulkan::DEPTH_STENCIL_STORE_BIT;
    rp.clear_depth_stencil.depth = 1.0f;
    cmd->begin_render_pass(rp);
    cmd->set_opaque_state();
    cmd->set_program(program_);
    const float push[4] = {2.0f / kSize, 2.0f / kSize, -1.0f, -1.0f};
    cmd->push_constants(push, 0, sizeof(push));
    cmd->set_vertex_attrib(0, 0, VK_FORMAT_R32G32B32_SFLOAT, offsetof(Vertex, x));
    cmd->set_vertex_attrib(1, 0, VK_FORMAT_R8G8B8A8_UNORM, offsetof(Vertex, colour));
    cmd->set_uniform_buffer(0, 0, *tint_, 0, 16);
    return cmd;
  }

  static void Triangle(Vulkan::CommandBuffer& cmd, const Vertex (&v)[3]) {
    auto* p = static_cast<Vertex*>(cmd.allocate_vertex_data(0, sizeof(v), sizeof(Vertex)));
    memcpy(p, v, sizeof(v));
    cmd.draw(3);
  }

  // Axis-aligned rectangle from two indexed triangles.
  static void Rect(Vulkan::CommandBuffer& cmd, float x0, float y0, float x1, float y1, float z,
                   uint32_t colour) {
    auto* v = static_cast<Vertex*>(cmd.allocate_vertex_data(0, 4 * sizeof(Vertex), sizeof(Vertex)));
    v[0] = {x0, y0, z, colour};
    v[1] = {x1, y0, z, colour};
    v[2] = {x0, y1, z, colour};
    v[3] = {x1, y1, z, colour};
    auto* idx = static_cast<uint16_t*>(cmd.allocate_index_data(12, VK_INDEX_TYPE_UINT16));
    const uint16_t q[6] = {0, 2, 1, 1, 2, 3};  // front-facing
    memcpy(idx, q, sizeof(q));
    cmd.draw_indexed(6);
  }

  std::vector<uint32_t> Finish(Vulkan::CommandBufferHandle& cmd) {
    cmd->end_render_pass();
    dev().submit(cmd);
    return ReadImage(*colour_, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                     VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                     VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
  }

  Vulkan::Program* program_ = nullptr;
  Vulkan::ImageHandle colour_, depth_;
  Vulkan::BufferHandle tint_;
  VkDeviceSize stride_ = 16;
};

constexpr uint32_t kRed = Rgba(255, 0, 0, 255);
constexpr uint32_t kGreen = Rgba(0, 255, 0, 255);
constexpr uint32_t kBlueHalf = Rgba(0, 0, 255, 128);

// Right triangle with corners off pixel centres, so coverage has no ties.
bool InTriangle(uint32_t x, uint32_t y) {
  const float cx = x + 0.5f, cy = y + 0.5f;
  return cx > 8.25f && cy > 8.0f && cx + cy < 48.25f;
}

TEST_F(DrawTest, TriangleWithDepthBlendAndScissor) {
  auto cmd = BeginPass();
  Rect(*cmd, 0, 0, kSize, kSize, 0.5f, kRed);                             // base
  const Vertex tri[3] = {{8.25f, 8, 0.25f, kGreen}, {8.25f, 40, 0.25f, kGreen},
                         {40.25f, 8, 0.25f, kGreen}};
  Triangle(*cmd, tri);
  Rect(*cmd, 0, 0, kSize, kSize, 0.75f, Rgba(255, 255, 0, 255));          // behind: rejected
  // Blended, no depth write, scissored to (16, 16)-(48, 48); the alpha channel keeps
  // destination alpha (ONE, ONE_MINUS_SRC_ALPHA), colour mixes by source alpha.
  cmd->set_depth_test(true, false);
  cmd->set_blend_enable(true);
  cmd->set_blend_factors(VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE,
                         VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
  cmd->set_blend_op(VK_BLEND_OP_ADD);
  cmd->set_scissor({{16, 16}, {32, 32}});
  Rect(*cmd, 0, 0, kSize, kSize, 0.1f, kBlueHalf);
  const auto px = Finish(cmd);

  for (uint32_t y = 0; y < kSize; y++) {
    for (uint32_t x = 0; x < kSize; x++) {
      const bool tri = InTriangle(x, y);
      uint32_t want = tri ? kGreen : kRed;
      if (x >= 16 && x < 48 && y >= 16 && y < 48)
        want = tri ? Rgba(0, 127, 128, 255) : Rgba(127, 0, 128, 255);
      ASSERT_EQ(px[y * kSize + x], want) << x << "," << y;
    }
  }
  // Depth: 0.25 inside the triangle, 0.5 elsewhere (the blended pass wrote none).
  std::vector<uint32_t> depth = ReadImage(*depth_, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                                          VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT,
                                          VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
  for (uint32_t y = 0; y < kSize; y++)
    for (uint32_t x = 0; x < kSize; x++) {
      float d;
      memcpy(&d, &depth[y * kSize + x], 4);
      ASSERT_EQ(d, InTriangle(x, y) ? 0.25f : 0.5f) << x << "," << y;
    }
}

TEST_F(DrawTest, CullCompareWriteMaskAndUniformOffsets) {
  auto cmd = BeginPass();
  // Two triangles of opposite winding: with back faces culled only the front one shows.
  // The hypotenuse x + y = 32.5 passes no pixel centre.
  const Vertex front[3] = {{0, 0, 0.5f, kRed}, {0, 32.5f, 0.5f, kRed}, {32.5f, 0, 0.5f, kRed}};
  const Vertex back[3] = {{32, 32, 0.5f, kGreen}, {64, 32, 0.5f, kGreen}, {32, 64, 0.5f, kGreen}};
  cmd->set_cull_mode(VK_CULL_MODE_BACK_BIT);
  cmd->set_front_face(VK_FRONT_FACE_COUNTER_CLOCKWISE);
  Triangle(*cmd, front);
  Triangle(*cmd, back);
  // GREATER against a cleared depth of 1.0 never passes.
  cmd->set_cull_mode(VK_CULL_MODE_NONE);
  cmd->set_depth_compare(VK_COMPARE_OP_GREATER);
  Rect(*cmd, 0, 32, 32, 64, 0.9f, kGreen);
  // ALWAYS with only green written: top-right quarter gets green over black.
  cmd->set_depth_compare(VK_COMPARE_OP_ALWAYS);
  cmd->set_color_write_mask(0, VK_COLOR_COMPONENT_G_BIT);
  Rect(*cmd, 32, 0, 64, 32, 0.9f, Rgba(255, 200, 255, 255));
  // The second tint slot is zero: a draw through it writes black (alpha 0).
  cmd->set_color_write_mask(0xF);
  cmd->set_uniform_buffer(0, 0, *tint_, stride_, 16);
  Rect(*cmd, 40, 40, 48, 48, 0.0f, kRed);
  // Transient constant data replaces the buffer binding.
  auto* tint = static_cast<float*>(cmd->allocate_constant_data(0, 0, 16));
  tint[0] = tint[1] = tint[2] = tint[3] = 1.0f;
  Rect(*cmd, 56, 56, 60, 60, 0.0f, kRed);
  const auto px = Finish(cmd);

  for (uint32_t y = 0; y < kSize; y++) {
    for (uint32_t x = 0; x < kSize; x++) {
      uint32_t want = Rgba(0, 0, 0, 255);
      if (x + y <= 31) want = kRed;
      if (x >= 32 && y < 32) want = Rgba(0, 200, 0, 255);
      if (x >= 40 && x < 48 && y >= 40 && y < 48) want = 0;
      if (x >= 56 && x < 60 && y >= 56 && y < 60) want = kRed;
      ASSERT_EQ(px[y * kSize + x], want) << x << "," << y;
    }
  }
}

TEST_F(DrawTest, MissingBindingSkipsTheDrawWithoutHarm) {
  Vulkan::ResourceLayout vert, frag;
  vert.input_mask = 0x3;
  vert.push_constant_size = 16;
  frag.sets[0].uniform_buffer_mask = 1u << 0;
  frag.sets[0].storage_buffer_mask = 1u << 3;  // never bound below
  frag.output_mask = 0x1;
  auto* prog = dev().request_program(kTriangleVert, kTriangleVertSize, kTriangleFrag,
                                     kTriangleFragSize, &vert, &frag);
  ASSERT_NE(prog, nullptr);
  auto cmd = BeginPass();
  cmd->set_program(prog);
  testing::internal::CaptureStderr();
  Rect(*cmd, 0, 0, kSize, kSize, 0.5f, kRed);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("set 0 binding 3 is not bound"), std::string::npos) << log;
  const auto px = Finish(cmd);
  EXPECT_EQ(px[0], Rgba(0, 0, 0, 255));
}

TEST_F(DrawTest, ProgramsAreSharedAndLayoutClashesRefused) {
  Vulkan::ResourceLayout vert, frag;
  vert.input_mask = 0x3;
  vert.push_constant_size = 16;
  frag.sets[0].uniform_buffer_mask = 1u << 0;
  frag.output_mask = 0x1;
  EXPECT_EQ(dev().request_program(kTriangleVert, kTriangleVertSize, kTriangleFrag,
                                  kTriangleFragSize, &vert, &frag),
            program_);
  Vulkan::ResourceLayout clash = vert;
  clash.sets[0].sampled_image_mask = 1u << 0;  // same binding, another kind than frag's
  testing::internal::CaptureStderr();
  EXPECT_EQ(dev().request_program(kTriangleVert, kTriangleVertSize, kTriangleFrag,
                                  kTriangleFragSize, &clash, &frag),
            nullptr);
  EXPECT_EQ(dev().request_program(kTriangleVert, 3, nullptr, 0, &vert, nullptr), nullptr);
  testing::internal::GetCapturedStderr();
}

// No vertex input, a combined image sampler, nearest and linear stock samplers.
TEST_F(DrawTest, FullScreenTextureWithStockSamplers) {
  Vulkan::ResourceLayout vert, frag;
  frag.sets[0].sampled_image_mask = 1u << 1;
  frag.output_mask = 0x1;
  auto* prog = dev().request_program(kFullscreenVert, kFullscreenVertSize, kTexturedFrag,
                                     kTexturedFragSize, &vert, &frag);
  ASSERT_NE(prog, nullptr);
  const uint32_t texels[4] = {kRed, kGreen, Rgba(0, 0, 255, 255), Rgba(255, 255, 255, 255)};
  auto info = Vulkan::ImageCreateInfo::immutable_2d_image(2, 2, VK_FORMAT_R8G8B8A8_UNORM);
  Vulkan::ImageInitialData data{texels};
  auto tex = dev().create_image(info, &data);
  ASSERT_TRUE(tex);

  for (auto sampler : {Vulkan::StockSampler::NearestClamp, Vulkan::StockSampler::LinearClamp}) {
    auto cmd = BeginPass();
    cmd->set_program(prog);
    cmd->set_depth_test(false, false);
    cmd->set_texture(0, 1, tex->get_view(), sampler);
    cmd->draw(3);
    const auto px = Finish(cmd);
    if (sampler == Vulkan::StockSampler::NearestClamp) {
      for (uint32_t y = 0; y < kSize; y++)
        for (uint32_t x = 0; x < kSize; x++)
          ASSERT_EQ(px[y * kSize + x], texels[(y >= kSize / 2) * 2 + (x >= kSize / 2)]);
    } else {
      // Corners clamp to the texel itself; the centre mixes all four equally.
      EXPECT_EQ(px[0], kRed);
      EXPECT_EQ(px[kSize * kSize - 1], texels[3]);
      const uint32_t c = px[(kSize / 2) * kSize + kSize / 2];
      EXPECT_NEAR(int(c & 0xFF), 128, 9);
      EXPECT_NEAR(int((c >> 8) & 0xFF), 128, 9);
    }
  }
}

}  // namespace
}  // namespace kittest

namespace kittest {
namespace {

std::vector<uint8_t> ExportCache(Vulkan::Device& dev) {
  std::vector<uint8_t> blob(dev.get_pipeline_cache_size());
  if (blob.empty() || !dev.get_pipeline_cache_data(blob.data(), blob.size())) blob.clear();
  return blob;
}

// Pipelines made for draws land in the cache; its file form loads into another device,
// which then draws the same picture.
TEST_F(DrawTest, PipelineCacheRoundTripsThroughTheFileForm) {
  const size_t empty = dev().get_pipeline_cache_size();
  auto cmd = BeginPass();
  Rect(*cmd, 0, 0, kSize, kSize, 0.5f, kRed);
  const auto first = Finish(cmd);
  EXPECT_EQ(first[0], kRed);
  EXPECT_GE(dev().get_stats().pipelines, 1u);
  const auto blob = ExportCache(dev());
  // lavapipe keeps only its header in the cache; drivers that keep pipelines grow it.
  ASSERT_GE(blob.size(), empty);

  KitDevice other;
  ASSERT_TRUE(other.Init());
  testing::internal::CaptureStderr();
  EXPECT_TRUE(other.device->init_pipeline_cache(blob.data(), blob.size(), false));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "") << "a cache taken is not told";
  EXPECT_EQ(ExportCache(*other.device), blob);
  other.device.reset();
  other.context.reset();
}

}  // namespace
}  // namespace kittest

namespace kittest {
namespace {

// Two colour attachments with their own write masks; blending applies where a mask writes.
TEST_F(DrawTest, TwoAttachmentsKeepTheirOwnWriteMasks) {
  Vulkan::ResourceLayout vert, frag;
  vert.input_mask = 0x3;
  vert.push_constant_size = 16;
  frag.sets[0].uniform_buffer_mask = 1u << 0;
  frag.output_mask = 0x3;
  auto* prog = dev().request_program(kTriangleVert, kTriangleVertSize, kMrtFrag, kMrtFragSize,
                                     &vert, &frag);
  ASSERT_NE(prog, nullptr);
  auto motion = dev().create_image(
      Vulkan::ImageCreateInfo::render_target(kSize, kSize, VK_FORMAT_R16G16_SFLOAT));
  ASSERT_TRUE(motion);

  auto cmd = BeginPass(motion.get());
  cmd->set_program(prog);
  cmd->set_depth_test(false, false);
  // Left half: blended colour, motion masked off. Right half: opaque, both written.
  cmd->set_blend_enable(true);
  cmd->set_blend_factors(VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
  cmd->set_color_write_mask(1, 0);
  Rect(*cmd, 0, 0, kSize / 2, kSize, 0.5f, Rgba(255, 0, 0, 128));
  cmd->set_blend_enable(false);
  cmd->set_color_write_mask(0xF);
  Rect(*cmd, kSize / 2, 0, kSize, kSize, 0.5f, Rgba(255, 0, 0, 255));
  const auto px = Finish(cmd);
  const auto mv = ReadImage(*motion, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                            VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                            VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
  for (uint32_t y = 0; y < kSize; y++) {
    for (uint32_t x = 0; x < kSize; x++) {
      const bool left = x < kSize / 2;
      // Red at alpha 128/255 over opaque black: 128 red; alpha 128*128/255 + 255*127/255.
      ASSERT_EQ(px[y * kSize + x], left ? Rgba(128, 0, 0, 191) : Rgba(255, 0, 0, 255)) << x;
      // Half floats 2.0 (0x4000) and -1.5 (0xBE00) where written; the clear value elsewhere.
      ASSERT_EQ(mv[y * kSize + x], left ? 0u : 0xBE004000u) << x;
    }
  }
}

// Specialization constants pick the pipeline: only the ids in the mask are specialized.
TEST_F(DrawTest, SpecializationConstantsFollowTheirMask) {
  Vulkan::ResourceLayout vert, frag;
  vert.input_mask = 0x3;
  vert.push_constant_size = 16;
  frag.output_mask = 0x1;
  auto* prog = dev().request_program(kTriangleVert, kTriangleVertSize, kConstantsFrag, kConstantsFragSize,
                                     &vert, &frag);
  ASSERT_NE(prog, nullptr);
  auto cmd = BeginPass();
  cmd->set_program(prog);
  cmd->set_depth_test(false, false);
  Rect(*cmd, 0, 0, 16, kSize, 0.5f, 0);  // defaults
  cmd->set_specialization_constant_mask(0x5);
  cmd->set_specialization_constant(0, 64);
  cmd->set_specialization_constant(2, 128);
  Rect(*cmd, 16, 0, 32, kSize, 0.5f, 0);
  cmd->set_specialization_constant_mask(0x4);  // id 0 back to its default
  Rect(*cmd, 32, 0, 48, kSize, 0.5f, 0);
  cmd->set_specialization_constant_mask(0);
  Rect(*cmd, 48, 0, 64, kSize, 0.5f, 0);
  const auto px = Finish(cmd);
  const uint32_t expected[4] = {Rgba(255, 0, 0, 255), Rgba(64, 128, 0, 255), Rgba(255, 128, 0, 255),
                                Rgba(255, 0, 0, 255)};
  for (uint32_t x = 0; x < kSize; x++) ASSERT_EQ(px[kSize / 2 * kSize + x], expected[x / 16]) << x;
}

}  // namespace
}  // namespace kittest
