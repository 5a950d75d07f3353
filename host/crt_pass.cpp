#include "host/crt_pass.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "present_shaders.h"

namespace mrvhost {

namespace {

// Row nodes per texel: every kink of the taps' bilinear samples (at the texels' centres)
// falls on every other node, where the final pass's quadratics meet, and each holds between.
constexpr uint32_t kRowNodesPerTexel = 4;
constexpr uint32_t kRowRun = 32;   // nodes sharing taps per invocation of crt_rows.comp
constexpr uint32_t kRowGroup = 32;  // crt_rows.comp's workgroup width
constexpr uint32_t kTexelRun = 64;  // texels an invocation of the texel passes walks, at most
constexpr uint32_t kTexelGroup = 8;  // their workgroup width

// Specialization constants of crt.frag.
enum CrtConstant : unsigned { kConstantStyle, kConstantMask, kConstantGlow, kConstantCurved, kConstantPartial, kConstantCount };

struct RowsPush {
  float beam_lines;
  float half_line;
  float step;
  float softness;
  int32_t tap_nodes;
};

struct TexelRowsPush {
  float softness;
  int32_t runs;
  int32_t run_texels;
  int32_t glow;
};

struct GlowPush {
  float source_lines;
  float source_width;
  float bloom;
  float halation;
  int32_t runs;  // the texel glow's runs per row and nodes per run
  int32_t run_nodes;
};

bool GlowOn(const CrtPushConstants& p) { return p.bloom > 0.0f || p.halation > 0.0f; }

// An RGBA8 image the rows pass stores to or the glow passes draw into, and later passes
// sample (a copy source too, for tests to read it back).
bool EnsureWorkImage(Vulkan::Device& device, Vulkan::ImageHandle& image, uint32_t width,
                     uint32_t height) {
  if (image && image->get_width() == width && image->get_height() == height) return true;
  Vulkan::ImageCreateInfo info;
  info.width = width;
  info.height = height;
  info.format = VK_FORMAT_R8G8B8A8_UNORM;
  info.usage = VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
               VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  info.layout = Vulkan::ImageLayout::General;
  image = device.create_image(info);
  return bool(image);
}

// A compute pass that samples set 0 binding 0 and writes the storage images of
// `storage_mask` (binding 1, and 2 for the texel rows).
Vulkan::Program* ComputeProgram(Vulkan::Device& device, const unsigned char* code, size_t bytes,
                                uint32_t push_size, uint32_t storage_mask) {
  Vulkan::ResourceLayout layout;
  layout.push_constant_size = push_size;
  layout.sets[0].sampled_image_mask = 1u << 0;
  layout.sets[0].storage_image_mask = storage_mask;
  return device.request_program(code, bytes, &layout);
}

// A pass with one fragment per texel of its target that samples set 0 binding 0. The glow
// passes draw rather than dispatch: a CPU driver hands a draw's tiles to its threads as they
// come free, a dispatch's workgroups in fixed shares, whose last ones leave most threads idle.
Vulkan::Program* TexelProgram(Vulkan::Device& device, const unsigned char* code, size_t bytes,
                              uint32_t push_size) {
  Vulkan::ResourceLayout vert, frag;
  frag.push_constant_size = push_size;
  frag.sets[0].sampled_image_mask = 1u << 0;
  frag.output_mask = 1u << 0;
  return device.request_program(mrvshaders::kCrtVert, mrvshaders::kCrtVertSize, code, bytes, &vert,
                                &frag);
}

void DrawTexels(Vulkan::CommandBuffer& cmd, Vulkan::Program* program, const Vulkan::ImageView& input,
                const Vulkan::Image& output, const void* push, uint32_t push_size) {
  Vulkan::RenderPassInfo rp;
  rp.color_attachments[0] = &output.get_view();
  rp.num_color_attachments = 1;
  rp.store_attachments = 1;
  cmd.begin_render_pass(rp);
  cmd.set_opaque_state();
  cmd.set_depth_test(false, false);
  cmd.set_cull_mode(VK_CULL_MODE_NONE);
  cmd.set_primitive_topology(VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
  cmd.set_program(program);
  cmd.set_viewport({0.0f, 0.0f, static_cast<float>(output.get_width()),
                    static_cast<float>(output.get_height()), 0.0f, 1.0f});
  cmd.set_texture(0, 0, input, Vulkan::StockSampler::LinearClamp);
  if (push_size) cmd.push_constants(push, 0, push_size);
  cmd.draw(3, 1);
  cmd.end_render_pass();
}

// The image's colour writes made visible to the given stage's sampling.
void DrawnFor(Vulkan::CommandBuffer& cmd, const Vulkan::Image& image, VkPipelineStageFlags2 stage) {
  cmd.image_barrier(image, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_GENERAL,
                    VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                    VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, stage, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
}

uint32_t Groups(uint32_t n, uint32_t group) { return (n + group - 1) / group; }

// `second` (binding 2) only for programs that write one.
void Dispatch(Vulkan::CommandBuffer& cmd, Vulkan::Program* program, const Vulkan::ImageView& input,
              const Vulkan::Image& output, const void* push, uint32_t push_size, uint32_t groups_x,
              uint32_t groups_y, const Vulkan::Image* second = nullptr) {
  cmd.set_program(program);
  cmd.set_texture(0, 0, input, Vulkan::StockSampler::LinearClamp);
  cmd.set_storage_texture(0, 1, output.get_view());
  if (second) cmd.set_storage_texture(0, 2, second->get_view());
  if (push_size) cmd.push_constants(push, 0, push_size);
  cmd.dispatch(groups_x, groups_y, 1);
}

// The image's writes by compute shaders made visible to the given stage's sampling.
void WrittenFor(Vulkan::CommandBuffer& cmd, const Vulkan::Image& image, VkPipelineStageFlags2 stage) {
  cmd.image_barrier(image, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_GENERAL,
                    VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT, stage,
                    VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
}

// Beam rows -1 .. floor(beam_lines - 0.5) + 1: the final pass reads the row above and the
// row below every point of the picture.
uint32_t BeamRows(const CrtPushConstants& push) {
  const float beam_lines = push.interlace != 0 ? push.source_lines * 0.5f : push.source_lines;
  return static_cast<uint32_t>(std::floor(std::max(beam_lines, 0.5f) - 0.5f)) + 3;
}

// The previous frame's passes read these images; their contents are written anew by
// `stage` with `access`.
void Rewrite(Vulkan::CommandBuffer& cmd, const Vulkan::Image& image, VkPipelineStageFlags2 stage,
             VkAccessFlags2 access) {
  cmd.image_barrier(image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL,
                    VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, 0,
                    stage, access);
}

// Runs of about equal length over `count` items, at most `longest` each: {runs, length}.
std::pair<uint32_t, uint32_t> Runs(uint32_t count, uint32_t longest) {
  const uint32_t runs = Groups(count, longest);
  return {runs, Groups(count, runs)};
}

// The rows and the glow of a picture with one texel per source pixel, from texels fetched
// without filtering: the rows pass also stores the glow's source.
bool PrepareFromTexels(Vulkan::CommandBuffer& cmd, CrtWork& work, const Vulkan::ImageView& source,
                       const CrtPushConstants& push) {
  Vulkan::Device& device = cmd.get_device();
  const Vulkan::Image& picture = source.get_image();
  const uint32_t width = picture.get_width(), height = picture.get_height();
  const uint32_t rows = BeamRows(push);
  const uint32_t rows_storage = 1u << 1 | 1u << 2;
  Vulkan::Program* rows_program =
      push.interlace != 0
          ? ComputeProgram(device, mrvshaders::kCrtRowsTexelsFieldsComp, mrvshaders::kCrtRowsTexelsFieldsCompSize,
                           sizeof(TexelRowsPush), rows_storage)
          : ComputeProgram(device, mrvshaders::kCrtRowsTexelsComp, mrvshaders::kCrtRowsTexelsCompSize,
                           sizeof(TexelRowsPush), rows_storage);
  Vulkan::Program* glow_program = ComputeProgram(device, mrvshaders::kCrtGlowTexelsComp,
                                                 mrvshaders::kCrtGlowTexelsCompSize, sizeof(GlowPush), 1u << 1);
  if (!rows_program || !glow_program ||
      !EnsureWorkImage(device, work.rows, kRowNodesPerTexel * width + 1, rows) ||
      !EnsureWorkImage(device, work.glow_source, width, height) ||
      !EnsureWorkImage(device, work.glow, width + 2, height + 2)) {
    return false;
  }
  for (const Vulkan::Image* image : {work.rows.get(), work.glow_source.get(), work.glow.get()}) {
    Rewrite(cmd, *image, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT);
  }
  const bool glow = GlowOn(push);
  // Every node but the last lies in one of the picture's texels: one more texel's worth of
  // nodes covers it.
  const auto [row_runs, row_run_texels] = Runs(width + 1, kTexelRun);
  const TexelRowsPush rows_push{push.softness, static_cast<int32_t>(row_runs),
                                static_cast<int32_t>(row_run_texels), glow ? 1 : 0};
  Dispatch(cmd, rows_program, source, *work.rows, &rows_push, sizeof rows_push,
           Groups(row_runs * rows, kTexelGroup), 1, work.glow_source.get());
  WrittenFor(cmd, *work.rows, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT);
  if (glow) {
    WrittenFor(cmd, *work.glow_source, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT);
    const auto [glow_runs, glow_run_nodes] = Runs(width + 2, kTexelRun);
    const GlowPush glow_push{push.source_lines, push.source_width, push.bloom, push.halation,
                             static_cast<int32_t>(glow_runs), static_cast<int32_t>(glow_run_nodes)};
    Dispatch(cmd, glow_program, work.glow_source->get_view(), *work.glow, &glow_push, sizeof glow_push,
             Groups(glow_runs * (height + 2), kTexelGroup), 1);
  }
  return true;
}

// The rows and the glow of any other picture, sampled with filtering where the taps and the
// rings lie.
bool PrepareBySampling(Vulkan::CommandBuffer& cmd, CrtWork& work, const Vulkan::ImageView& source,
                       const CrtPushConstants& push) {
  Vulkan::Device& device = cmd.get_device();
  const uint32_t source_width = static_cast<uint32_t>(std::max(1.0f, push.source_width));
  const uint32_t source_lines = static_cast<uint32_t>(std::max(1.0f, push.source_lines));
  const uint32_t rows = BeamRows(push);
  const Vulkan::Image& picture = source.get_image();
  // Texels per source pixel across: a whole number keeps the taps (half a source pixel
  // apart) on nodes; otherwise the nodes are a quarter source pixel apart.
  uint32_t texels_across =
      picture.get_width() % source_width == 0 ? picture.get_width() / source_width : 1;
  if (uint64_t{kRowNodesPerTexel} * texels_across * source_width + 1 >
      device.get_gpu_properties().limits.maxImageDimension2D) {
    texels_across = 1;
  }
  const uint32_t nodes = kRowNodesPerTexel * texels_across * source_width + 1;
  const uint32_t tap_nodes = kRowNodesPerTexel * texels_across / 2;
  Vulkan::Program* rows_program =
      push.interlace != 0 ? ComputeProgram(device, mrvshaders::kCrtRowsFieldsComp,
                                           mrvshaders::kCrtRowsFieldsCompSize, sizeof(RowsPush), 1u << 1)
                          : ComputeProgram(device, mrvshaders::kCrtRowsComp,
                                           mrvshaders::kCrtRowsCompSize, sizeof(RowsPush), 1u << 1);
  Vulkan::Program* glow_source_program =
      TexelProgram(device, mrvshaders::kCrtGlowSourceFrag, mrvshaders::kCrtGlowSourceFragSize, 0);
  Vulkan::Program* glow_program =
      TexelProgram(device, mrvshaders::kCrtGlowFrag, mrvshaders::kCrtGlowFragSize, sizeof(GlowPush));
  if (!rows_program || !glow_source_program || !glow_program ||
      !EnsureWorkImage(device, work.rows, nodes, rows) ||
      !EnsureWorkImage(device, work.glow_source, picture.get_width(), picture.get_height()) ||
      !EnsureWorkImage(device, work.glow, source_width + 2, source_lines + 2)) {
    return false;
  }
  Rewrite(cmd, *work.rows, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT);
  for (const Vulkan::Image* image : {work.glow_source.get(), work.glow.get()}) {
    Rewrite(cmd, *image, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
  }
  const float beam_lines = push.interlace != 0 ? push.source_lines * 0.5f : push.source_lines;
  const RowsPush rows_push{beam_lines, push.interlace != 0 ? 0.5f / push.source_lines : 0.0f,
                           1.0f / static_cast<float>(nodes - 1), push.softness,
                           static_cast<int32_t>(tap_nodes)};
  const uint32_t runs = tap_nodes * Groups(nodes, tap_nodes * kRowRun);
  Dispatch(cmd, rows_program, source, *work.rows, &rows_push, sizeof rows_push, Groups(runs, kRowGroup), rows);
  WrittenFor(cmd, *work.rows, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT);
  if (GlowOn(push)) {
    const GlowPush glow_push{push.source_lines, push.source_width, push.bloom, push.halation, 0, 0};
    DrawTexels(cmd, glow_source_program, source, *work.glow_source, nullptr, 0);
    DrawnFor(cmd, *work.glow_source, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT);
    DrawTexels(cmd, glow_program, work.glow_source->get_view(), *work.glow, &glow_push, sizeof glow_push);
  }
  return true;
}

}  // namespace

Vulkan::Program* CreateCrtProgram(Vulkan::Device& device) {
  Vulkan::ResourceLayout vert, frag;
  frag.push_constant_size = sizeof(CrtPushConstants);
  frag.sets[0].sampled_image_mask = 0x7;
  frag.output_mask = 1u << 0;
  return device.request_program(mrvshaders::kCrtVert, mrvshaders::kCrtVertSize,
                                mrvshaders::kCrtFrag, mrvshaders::kCrtFragSize, &vert, &frag);
}

bool PrepareCrtPass(Vulkan::CommandBuffer& cmd, CrtWork& work, const Vulkan::ImageView& source,
                    const CrtPushConstants& push) {
  const uint32_t source_width = static_cast<uint32_t>(std::max(1.0f, push.source_width));
  const uint32_t source_lines = static_cast<uint32_t>(std::max(1.0f, push.source_lines));
  const Vulkan::Image& picture = source.get_image();
  // A picture with one texel per source pixel (the GS's own scan-out) has its rows and glow
  // blended from texels; any other size is sampled where the taps and rings lie.
  const bool prepared = picture.get_width() == source_width && picture.get_height() == source_lines
                            ? PrepareFromTexels(cmd, work, source, push)
                            : PrepareBySampling(cmd, work, source, push);
  if (!prepared) return false;
  // Bound for the final pass also when it does not read it (no glow).
  cmd.image_barrier(*work.glow, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_GENERAL,
                    VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                    VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
                    VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
  return true;
}

void DrawCrtPass(Vulkan::CommandBuffer& cmd, Vulkan::Program* program,
                 const Vulkan::ImageView& source, const CrtWork& work, const Rect& viewport,
                 CrtPushConstants push) {
  push.output_width = static_cast<float>(viewport.w);
  push.output_height = static_cast<float>(viewport.h);
  cmd.set_opaque_state();
  cmd.set_depth_test(false, false);
  cmd.set_cull_mode(VK_CULL_MODE_NONE);
  cmd.set_primitive_topology(VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
  cmd.set_program(program);
  cmd.set_specialization_constant_mask((1u << kConstantCount) - 1);
  cmd.set_specialization_constant(kConstantStyle, static_cast<uint32_t>(push.style));
  cmd.set_specialization_constant(kConstantMask, push.style != 0 && push.mask > 0.0f);
  cmd.set_specialization_constant(kConstantGlow, GlowOn(push));
  cmd.set_specialization_constant(kConstantCurved, push.curvature > 0.0f);
  cmd.set_specialization_constant(kConstantPartial, push.strength < 1.0f);
  cmd.set_viewport({static_cast<float>(viewport.x), static_cast<float>(viewport.y),
                    static_cast<float>(viewport.w), static_cast<float>(viewport.h), 0.0f, 1.0f});
  cmd.set_texture(0, 0, source, Vulkan::StockSampler::LinearClamp);
  cmd.set_texture(0, 1, work.rows->get_view(), Vulkan::StockSampler::LinearClamp);
  cmd.set_texture(0, 2, work.glow->get_view(), Vulkan::StockSampler::LinearClamp);
  cmd.push_constants(&push, 0, sizeof push);
  cmd.draw(3, 1);
  cmd.set_specialization_constant_mask(0);
}

}  // namespace mrvhost
