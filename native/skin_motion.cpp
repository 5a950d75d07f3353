// Motion vectors of the whole composite: the resolve pass after the live composite, its
// on-screen view, and the dumps the diagnostic shots write. Only the view and the dumps read
// the resolved motion, so without the view a composite's resolve waits for a shot.
#include "native/skin_motion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/mrvcfg.h"
#include "native/mrvskin.h"
#include "native/skin_gpu.h"
#include "platform/vulkan/command_buffer.h"
#include "platform/vulkan/device.h"
#include "platform/os/png_write.h"


namespace mrvskin {
namespace {

constexpr uint32_t kGroup = 8;
constexpr float kStill = 0.05f;      // pixels: below this a pixel shows as still
constexpr float kDumpFull = 64.0f;   // pixels of motion a dump shows at full brightness

struct MvPush {
  int32_t width, height;
  int32_t view;
  float full;
  int32_t scale;
  float zinv;
  int32_t owner;
  int32_t region_width;
  int32_t margin;
};
static_assert(sizeof(MvPush) == 36);

bool g_view = false;
float g_view_full = 16.0f;
Vulkan::ImageHandle g_mv;     // the resolved motion of the last composite
Vulkan::ImageHandle g_rawmv;  // the native motion target of the last composite

// What the last composite's motion is resolved from, until it is resolved.
struct MvInputs {
  Vulkan::ImageHandle composite, colour, depth, motion;
  Vulkan::BufferHandle planes;
  MvPush push;
} g_pending;

uint32_t Groups(uint32_t n) { return (n + kGroup - 1) / kGroup; }

float HalfToFloat(uint16_t h) {
  const int sign = h >> 15, exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
  float v;
  if (exponent == 0) {
    v = std::ldexp(static_cast<float>(mantissa), -24);
  } else if (exponent == 31) {
    v = INFINITY;
  } else {
    v = std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
  }
  return sign ? -v : v;
}

// The two 16-bit floats of every texel, read back from the image in layout.
std::vector<float> ReadMotion(Vulkan::Device& device, const Vulkan::Image& image, VkImageLayout layout) {
  const uint32_t w = image.get_width(), h = image.get_height();
  Vulkan::BufferCreateInfo info;
  info.domain = Vulkan::BufferDomain::CachedHost;
  info.size = uint64_t{w} * h * 4;
  info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  Vulkan::BufferHandle buffer = device.create_buffer(info);
  if (!buffer) return {};
  Vulkan::CommandBufferHandle cmd = device.request_command_buffer();
  const VkImageLayout src = image.get_layout(VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  cmd->image_barrier(image, layout, src, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_WRITE_BIT,
                     VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT);
  cmd->copy_image_to_buffer(*buffer, image, 0, {0, 0, 0}, {w, h, 1});
  cmd->image_barrier(image, src, layout, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT,
                     VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT);
  cmd->barrier(VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_HOST_BIT,
               VK_ACCESS_2_HOST_READ_BIT);
  Vulkan::Fence fence;
  device.submit(cmd, &fence);
  fence->wait();
  std::vector<float> out(size_t{2} * w * h);
  const auto* p = static_cast<const uint16_t*>(device.map_host_buffer(*buffer, Vulkan::MEMORY_ACCESS_READ_BIT));
  for (size_t i = 0; i < out.size(); ++i) out[i] = HalfToFloat(p[i]);
  device.unmap_host_buffer(*buffer, Vulkan::MEMORY_ACCESS_READ_BIT);
  return out;
}

void DumpMv(Vulkan::Device& device, const Vulkan::Image& image, VkImageLayout layout, const std::string& prefix) {
  const uint32_t w = image.get_width(), h = image.get_height();
  const std::vector<float> mv = ReadMotion(device, image, layout);
  if (mv.empty()) return;
  static const bool raw = [] {
    const char* v = mrvcfg::CStr("debug.native_mv_dump");
    return v && std::atoi(v) != 0;
  }();
  if (raw) {
    if (FILE* f = std::fopen((prefix + "mv.f32").c_str(), "wb")) {
      const uint32_t size[2] = {w, h};
      std::fwrite(size, sizeof size, 1, f);
      std::fwrite(mv.data(), sizeof(float), mv.size(), f);
      std::fclose(f);
    }
  }
  std::vector<uint8_t> rgb(size_t{3} * w * h);
  uint64_t moving = 0;
  double sum = 0;
  float max = 0;
  for (size_t i = 0; i < size_t{w} * h; ++i) {
    const float x = mv[2 * i], y = mv[2 * i + 1], m = std::sqrt(x * x + y * y);
    if (m < kStill) {
      std::fill_n(&rgb[3 * i], 3, 64);
      continue;
    }
    moving += 1;
    sum += m;
    max = std::max(max, m);
    const float hue = std::atan2(y, x) / (2 * 3.14159265f) + 0.5f;
    const float v = std::min(1.0f, m / kDumpFull) * 0.75f + 0.25f;
    const float offsets[3] = {0.0f, 2.0f / 3.0f, 1.0f / 3.0f};
    for (int c = 0; c < 3; ++c) {
      const float f = hue + offsets[c] - std::floor(hue + offsets[c]);
      const float k = std::clamp(std::fabs(f * 6.0f - 3.0f) - 1.0f, 0.0f, 1.0f) * v;
      rgb[3 * i + c] = static_cast<uint8_t>(static_cast<int>(k * 255.0f + 0.5f));
    }
  }
  mrvos::WritePng(prefix + "mv.png", w, h, 3, rgb.data(), uint64_t{w} * 3);
  std::fprintf(stderr,
               "[native]   motion vectors %ux%u: %llu non-zero samples, mean %.2f px, max %.2f px -> %smv.{png,f32}\n",
               w, h, static_cast<unsigned long long>(moving), moving ? sum / static_cast<double>(moving) : 0.0,
               static_cast<double>(max), prefix.c_str());
}

// Resolves the pending inputs into g_mv (and draws the view into the composite when it was
// on for that composite).
void Resolve(Vulkan::CommandBuffer& cmd) {
  MvInputs in = std::move(g_pending);
  g_pending = {};
  const uint32_t w = static_cast<uint32_t>(in.push.width), h = static_cast<uint32_t>(in.push.height);
  if (g_mv && g_mv->get_width() == w && g_mv->get_height() == h) {
    cmd.image_barrier(*g_mv, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                      VK_ACCESS_2_MEMORY_READ_BIT, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                      VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT);
  } else {
    Vulkan::ImageCreateInfo info;
    info.width = w;
    info.height = h;
    info.format = VK_FORMAT_R16G16_SFLOAT;
    info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_STORAGE_BIT;
    info.layout = Vulkan::ImageLayout::General;
    g_mv = cmd.get_device().create_image(info);
    if (!g_mv) return;
    cmd.image_barrier(*g_mv, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_2_NONE, 0,
                      VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT);
  }
  cmd.barrier(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
              VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
              VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT);
  cmd.set_program(MotionProgram());
  cmd.set_texture(0, 0, in.colour->get_view(), Vulkan::StockSampler::NearestClamp);
  cmd.set_texture(0, 1, in.depth->get_view(), Vulkan::StockSampler::NearestClamp);
  cmd.set_texture(0, 2, in.motion->get_view(), Vulkan::StockSampler::NearestClamp);
  cmd.set_storage_buffer(0, 5, *in.planes);
  cmd.set_storage_texture(0, 3, in.composite->get_view());
  cmd.set_storage_texture(0, 4, g_mv->get_view());
  cmd.push_constants(&in.push, 0, sizeof in.push);
  cmd.dispatch(Groups(w), Groups(h), 1);
  cmd.barrier(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
              VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_READ_BIT);
}

}  // namespace

bool ReadMvView() {
  if (const char* v = mrvcfg::CStr("debug.mv_view")) {
    const float x = static_cast<float>(std::atof(v));
    g_view = x != 0.0f;
    if (x > 1.0f) g_view_full = x;
  }
  return g_view;
}

bool MvView() { return g_view; }

float MvViewGain() { return g_view_full; }

void ResolveMv(Vulkan::CommandBuffer& cmd, Vulkan::Image& composite, Vulkan::Image& colour, Vulkan::Image& depth,
               const Vulkan::ImageHandle& motion, Vulkan::Buffer& planes, int scale, float inv_zscale, bool owner,
               int width, int margin) {
  if (!MotionProgram() || !motion) return;
  const uint32_t w = std::max(1u, composite.get_width()), h = std::max(1u, composite.get_height());
  if (width == 0) width = static_cast<int>(w) / std::max(scale, 1);
  g_rawmv = motion;
  g_pending = {composite.reference_from_this(),
               colour.reference_from_this(),
               depth.reference_from_this(),
               motion,
               planes.reference_from_this(),
               {static_cast<int32_t>(w), static_cast<int32_t>(h), g_view ? 1 : 0,
                static_cast<float>(scale) * g_view_full, scale, inv_zscale, owner ? 1 : 0, width, margin}};
  // Only the view draws the motion into the picture; otherwise a shot resolves it when it
  // dumps it.
  if (g_view) Resolve(cmd);
}

void ShotMv(const std::string& prefix) {
  Vulkan::Device* device = SkinDevice();
  if (!device) return;
  if (g_pending.composite) {
    Vulkan::CommandBufferHandle cmd = device->request_command_buffer();
    cmd->barrier(VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_WRITE_BIT,
                 VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                 VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_READ_BIT);
    Resolve(*cmd);
    device->submit(cmd);
  }
  if (g_mv) DumpMv(*device, *g_mv, VK_IMAGE_LAYOUT_GENERAL, prefix);
  if (g_rawmv) DumpMv(*device, *g_rawmv, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, prefix + "raw");
}

}  // namespace mrvskin
