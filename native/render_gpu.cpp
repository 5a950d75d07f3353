// RenderGpu: one captured draw list replayed into render targets at an integer scale (kept
// from vsync to vsync while their size holds), every record's GS state turned into pipeline
// state and a uniform block.
#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "native/draw_state.h"
#include "native/kept_images.h"
#include "native/mrvnative.h"
#include "native/mrvskin.h"
#include "native/native_frame.h"
#include "native/native_gpu.h"
#include "platform/vulkan/command_buffer.h"
#include "platform/vulkan/device.h"

namespace mrvnative {
namespace {

// Sampled images of decoded textures are kept while their texture lives, up to a byte
// budget; past it the least recently drawn go (uploaded again if drawn again). Images of
// textures nobody else holds can never be drawn again and go at the end of every vsync:
// a GS-rendered texture is decoded anew for every composite, and its image and pixels
// must not pile up until the budget.
constexpr uint64_t kTextureImageBytes = uint64_t{128} << 20;
constexpr uint64_t kTextureImageOverhead = 4096;  // the image object and its allocation's rounding
// Target memory of one composite: colour, depth, motion, ids, composite, composite depth.
constexpr uint64_t kBytesPerScaledPixel = 4 + 4 + 4 + 2 + 4 + 4;
constexpr uint64_t kTargetBudget = uint64_t{768} << 20;

struct TextureImage {
  std::shared_ptr<const Tex> tex;  // keeps the texture alive while it is cached
  Vulkan::ImageHandle image;
  uint64_t bytes = 0;
  uint32_t drawn = 0;  // VsyncCount() of its last use
};
std::unordered_map<const Tex*, TextureImage> g_teximg;
uint64_t g_teximg_bytes = 0;

// Targets kept from vsync to vsync while their size holds: one set for replays at the
// scale, one for those at 1x, so the two sizes of a composite do not let each other's go.
struct TargetImages {
  KeptImages colour, depth, motion, ids;
};
TargetImages g_targets[2];

Vulkan::ImageHandle CreateTarget(Vulkan::Device& device, KeptImages& kept, uint32_t width, uint32_t height,
                                 VkFormat format, const char* what) {
  Vulkan::ImageHandle image = KeptImage(kept, device, Vulkan::ImageCreateInfo::render_target(width, height, format));
  if (!image) Log("vsync %u: the %s target of %ux%u could not be created", LastVsync(), what, width, height);
  return image;
}

// A host-written buffer of the pass, mapped; null pointer when creation or mapping failed.
Vulkan::BufferHandle PassBuffer(Vulkan::Device& device, VkDeviceSize size, VkBufferUsageFlags usage, void** mapped) {
  Vulkan::BufferCreateInfo info;
  info.domain = StreamDomain(device, true);
  info.size = size;
  info.usage = usage;
  Vulkan::BufferHandle buffer = device.create_buffer(info);
  *mapped = buffer ? device.map_host_buffer(*buffer, Vulkan::MEMORY_ACCESS_WRITE_BIT) : nullptr;
  return buffer;
}

void SetVertexLayout(Vulkan::CommandBuffer& cmd) {
  cmd.set_vertex_attrib(0, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(GpuNativeVertex, pos));
  cmd.set_vertex_attrib(1, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(GpuNativeVertex, attr));
  cmd.set_vertex_attrib(2, 0, VK_FORMAT_R32_SFLOAT, offsetof(GpuNativeVertex, value));
  cmd.set_vertex_attrib(3, 0, VK_FORMAT_R32G32B32_SFLOAT, offsetof(GpuNativeVertex, prev));
}

void ApplyState(Vulkan::CommandBuffer& cmd, const DrawState& s) {
  cmd.set_depth_test(true, s.depth_write);
  cmd.set_depth_compare(s.depth_compare);
  cmd.set_blend_enable(s.blend.enable);
  if (s.blend.enable) {
    cmd.set_blend_factors(s.blend.src, s.blend.dst);
    cmd.set_blend_op(s.blend.op);
  }
  cmd.set_color_write_mask(0, s.colour_mask);
  cmd.set_color_write_mask(1, s.aux_written ? VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT : 0);
  cmd.set_color_write_mask(2, s.aux_written ? VK_COLOR_COMPONENT_R_BIT : 0);
  cmd.set_scissor(s.scissor);
}

}  // namespace

VkImageLayout DepthAttachmentLayout(const Vulkan::Device& device) {
  return device.get_context().has_separate_depth_stencil_layouts() ? VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL
                                                                    : VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
}

// The sampled image of a decoded texture, made once per texture object.
const Vulkan::Image* TextureImageOf(Vulkan::Device& device, const std::shared_ptr<const Tex>& tex) {
  auto it = g_teximg.find(tex.get());
  if (it != g_teximg.end()) {
    it->second.drawn = VsyncCount();
    return it->second.image.get();
  }
  Vulkan::ImageInitialData data;
  data.data = tex->pixels.data();
  Vulkan::ImageHandle image = device.create_image(
      Vulkan::ImageCreateInfo::immutable_2d_image(tex->width, tex->height, VK_FORMAT_R8G8B8A8_UNORM), &data);
  if (!image) {
    Log("vsync %u: a %ux%u texture image could not be created; its draw is skipped", LastVsync(), tex->width,
        tex->height);
    return nullptr;
  }
  const uint64_t bytes = uint64_t{4} * tex->width * tex->height + kTextureImageOverhead;
  g_teximg_bytes += bytes;
  return g_teximg.emplace(tex.get(), TextureImage{tex, std::move(image), bytes, VsyncCount()}).first->second.image.get();
}

int FitScale(const Vulkan::Device& device, const Region& region, int scale) {
  const uint64_t w = uint64_t{region.width} + 2 * uint64_t{region.margin}, h = region.height;
  const uint64_t side = device.get_gpu_properties().limits.maxImageDimension2D;
  const VkPhysicalDeviceMemoryProperties& mem = device.get_memory_properties();
  uint64_t heap = 0;
  for (uint32_t i = 0; i < mem.memoryHeapCount; ++i) {
    if (mem.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) heap = std::max<uint64_t>(heap, mem.memoryHeaps[i].size);
  }
  const uint64_t budget = std::min(kTargetBudget, heap / 4);
  int fit = std::max(scale, 1);
  while (fit > 1 && (fit * w > side || fit * h > side || fit * w * fit * h * kBytesPerScaledPixel > budget)) --fit;
  static bool logged = false;
  if (fit < scale && !logged) {
    logged = true;
    Log("scale %dx does not fit a %llux%llu region (images up to %llu pixels a side, %llu MiB of targets): drawn at "
        "%dx",
        scale, static_cast<unsigned long long>(w), static_cast<unsigned long long>(h),
        static_cast<unsigned long long>(side), static_cast<unsigned long long>(budget >> 20), fit);
  }
  return fit;
}

size_t TextureImages() { return g_teximg.size(); }

uint64_t TextureImageBytes() { return g_teximg_bytes; }

uint64_t TextureImageBudget() { return kTextureImageBytes; }

void TrimTextureImages() {
  auto drop = [](auto it) {
    g_teximg_bytes -= it->second.bytes;
    return g_teximg.erase(it);
  };
  for (auto it = g_teximg.begin(); it != g_teximg.end();) it = it->second.tex.use_count() == 1 ? drop(it) : std::next(it);
  if (g_teximg_bytes <= kTextureImageBytes) return;
  // Least recently drawn first; what this vsync drew stays (its pass is in flight).
  std::vector<std::pair<uint32_t, const Tex*>> order;
  for (const auto& [key, entry] : g_teximg) {
    if (entry.drawn != VsyncCount()) order.push_back({VsyncCount() - entry.drawn, key});
  }
  std::sort(order.begin(), order.end(), std::greater<>());
  for (const auto& [age, key] : order) {
    if (g_teximg_bytes <= kTextureImageBytes) break;
    drop(g_teximg.find(key));
  }
}

GpuTarget RenderGpu(Vulkan::CommandBuffer& cmd, const std::vector<const Stored*>& list, const Region& region,
                    int scale, uint32_t* unsupported) {
  Vulkan::Device& device = cmd.get_device();
  GpuTarget t;
  t.width = static_cast<uint32_t>(scale) * (region.width + 2 * region.margin);
  t.height = static_cast<uint32_t>(scale) * region.height;
  if (unsupported) *unsupported = 0;
  TargetImages& kept = g_targets[scale == 1 ? 1 : 0];
  t.colour = CreateTarget(device, kept.colour, t.width, t.height, VK_FORMAT_R8G8B8A8_UNORM, "colour");
  t.depth = CreateTarget(device, kept.depth, t.width, t.height, VK_FORMAT_D32_SFLOAT, "depth");
  t.motion = CreateTarget(device, kept.motion, t.width, t.height, VK_FORMAT_R16G16_SFLOAT, "motion");
  t.ids = CreateTarget(device, kept.ids, t.width, t.height, VK_FORMAT_R16_UNORM, "object id");
  if (!t.Complete()) return t;

  // A kept target may still be read by an earlier vsync's work (composite, pick, shot).
  const VkImageLayout depth_layout = DepthAttachmentLayout(device);
  for (const Vulkan::ImageHandle* image : {&t.colour, &t.motion, &t.ids}) {
    cmd.image_barrier(**image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                      VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, 0, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                      VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
  }
  cmd.image_barrier(*t.depth, VK_IMAGE_LAYOUT_UNDEFINED, depth_layout, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, 0,
                    VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT,
                    VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);

  // One uniform buffer and at most one vertex buffer, addressed by offsets.
  const VkDeviceSize align =
      std::max<VkDeviceSize>(16, device.get_gpu_properties().limits.minUniformBufferOffsetAlignment);
  const VkDeviceSize stride = (kNativeUboBytes + align - 1) / align * align;
  VkDeviceSize vertex_bytes = 0;
  for (const Stored* r : list) {
    if (!r->skin) vertex_bytes += r->vertices.size() * sizeof(GpuNativeVertex);
  }
  void* ubo_data = nullptr;
  void* vertex_data = nullptr;
  Vulkan::BufferHandle ubo = PassBuffer(device, stride * std::max<size_t>(1, list.size()),
                                        VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, &ubo_data);
  Vulkan::BufferHandle vbo;
  if (vertex_bytes) vbo = PassBuffer(device, vertex_bytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, &vertex_data);

  Vulkan::RenderPassInfo rp;
  rp.color_attachments[0] = &t.colour->get_view();
  rp.color_attachments[1] = &t.motion->get_view();
  rp.color_attachments[2] = &t.ids->get_view();
  rp.num_color_attachments = 3;
  rp.depth_stencil = &t.depth->get_view();
  rp.clear_attachments = 0x7;
  rp.store_attachments = 0x7;
  rp.depth_stencil_ops = Vulkan::DEPTH_STENCIL_CLEAR_BIT | Vulkan::DEPTH_STENCIL_STORE_BIT;
  rp.clear_depth_stencil = {0.0f, 0};  // 0.0 is the farthest: the GS keeps the greater depth
  cmd.begin_render_pass(rp);
  cmd.set_opaque_state();
  cmd.set_program(DrawProgram());
  cmd.set_cull_mode(VK_CULL_MODE_NONE);
  cmd.set_primitive_topology(VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP);
  mrvskin::Begin();

  uint32_t blends_unsupported = 0;
  if (!ubo_data || (vertex_bytes && !vertex_data)) {
    Log("vsync %u: a per-pass buffer could not be mapped; native draws skipped", LastVsync());
  } else {
    VkDeviceSize o = 0, v = 0;
    for (const Stored* r : list) {
      uint32_t count = 0;
      alignas(16) float head[24];  // the block's first 96 bytes
      if (r->skin) {
        count = mrvskin::Bind(cmd, *r->skin);
        std::memcpy(head, &r->header, sizeof head);
      } else {
        count = static_cast<uint32_t>(r->vertices.size());
        if (count) {
          const VkDeviceSize bytes = VkDeviceSize{count} * sizeof(GpuNativeVertex);
          cmd.set_program(DrawProgram());
          cmd.set_primitive_topology(r->tri_list ? VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST
                                                 : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP);
          std::memcpy(static_cast<uint8_t*>(vertex_data) + v, r->vertices.data(), bytes);
          cmd.set_vertex_binding(0, *vbo, v, sizeof(GpuNativeVertex));
          SetVertexLayout(cmd);
          v += bytes;
        }
        std::memcpy(head, &r->header, sizeof head);
      }
      if (count == 0) continue;
      const Vulkan::Image* texture = TextureImageOf(device, r->tex);
      if (!texture) continue;
      const DrawState state = MapDrawState(RegsOf(*r), region, scale, false);
      blends_unsupported += state.blend.unsupported;
      ApplyState(cmd, state);
      cmd.set_texture(0, 1, texture->get_view(), Vulkan::StockSampler::NearestClamp);
      const NativeUbo block = MakeNativeUbo(*r, region, scale, head);
      std::memcpy(static_cast<uint8_t*>(ubo_data) + o, &block, sizeof block);
      cmd.set_uniform_buffer(0, 0, *ubo, o, kNativeUboBytes);
      if (r->skin) {
        cmd.draw_indexed(count);
      } else {
        cmd.draw(count);
      }
      o += stride;
    }
  }
  if (ubo_data) device.unmap_host_buffer(*ubo, Vulkan::MEMORY_ACCESS_WRITE_BIT);
  if (vertex_data) device.unmap_host_buffer(*vbo, Vulkan::MEMORY_ACCESS_WRITE_BIT);
  cmd.end_render_pass();

  constexpr VkPipelineStageFlags2 kReaders = VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT |
                                             VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT |
                                             VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
  constexpr VkAccessFlags2 kReads = VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_TRANSFER_READ_BIT;
  for (const Vulkan::ImageHandle* image : {&t.colour, &t.motion, &t.ids}) {
    cmd.image_barrier(**image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                      VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
                      kReaders, kReads);
  }
  cmd.image_barrier(*t.depth, depth_layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                    VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT, VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                    kReaders, kReads);
  if (unsupported) *unsupported = blends_unsupported;
  return t;
}

}  // namespace mrvnative
