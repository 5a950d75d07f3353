// Diagnostic shots: at the vsyncs of debug.native_shot, the displayed frame buffer's records
// are replayed offline at 1x and at the scale, composited on the CPU by the live rule,
// compared with the exact GS frame, and written as PNG images with statistics lines. All on
// the main thread, waiting for the GPU.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/mrvcfg.h"
#include "native/gif_tracker.h"
#include "native/gs_surface.h"
#include "native/mrvfx.h"
#include "native/mrvnative.h"
#include "native/mrvskin.h"
#include "native/native_frame.h"
#include "native/native_gpu.h"
#include "native/native_shot.h"
#include "platform/gs/gs_interface.h"
#include "platform/os/atomic_file.h"
#include "platform/vulkan/kit.h"
#include "platform/os/png_write.h"


namespace mrvnative {
namespace {

using Counts = uint64_t[4];

int Channel(uint32_t v, int c) { return static_cast<int>((v >> (8 * c)) & 0xFF); }

int MaxDiff(uint32_t a, uint32_t b) {
  int m = 0;
  for (int c = 0; c < 3; ++c) m = std::max(m, std::abs(Channel(a, c) - Channel(b, c)));
  return m;
}

int DiffClass(int m) { return m == 0 ? 0 : m <= 2 ? 1 : m <= 8 ? 2 : 3; }

uint32_t Quarter(uint32_t c) { return (c >> 2) & 0x3F3F3F; }

std::string ImagePath(uint32_t vsync, const char* view) {
  char name[64];
  std::snprintf(name, sizeof name, "/native_%06u_%s.png", vsync, view);
  return ShotFolder() + name;
}

// Texel words of an image at mip 0, layer 0 (4-byte formats; depth through its aspect),
// which comes in `layout` and goes back to it.
std::vector<uint32_t> ReadImage(Vulkan::Device& dev, const Vulkan::Image& image, VkImageLayout layout) {
  const uint32_t w = image.get_width(), h = image.get_height();
  Vulkan::BufferCreateInfo info;
  info.domain = Vulkan::BufferDomain::CachedHost;
  info.size = uint64_t{w} * h * 4;
  info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  const Vulkan::BufferHandle buffer = dev.create_buffer(info);
  if (!buffer) return {};
  Vulkan::CommandBufferHandle cmd = dev.request_command_buffer();
  const VkImageLayout src = image.get_layout(VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  if (src != layout) {
    cmd->image_barrier(image, layout, src, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_WRITE_BIT,
                       VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT);
  } else {
    cmd->barrier(VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_WRITE_BIT, VK_PIPELINE_STAGE_2_COPY_BIT,
                 VK_ACCESS_2_TRANSFER_READ_BIT);
  }
  cmd->copy_image_to_buffer(*buffer, image, 0, {0, 0, 0}, {w, h, 1});
  if (src != layout) {
    cmd->image_barrier(image, src, layout, VK_PIPELINE_STAGE_2_COPY_BIT, 0, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                       VK_ACCESS_2_MEMORY_READ_BIT);
  }
  cmd->barrier(VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_HOST_BIT,
               VK_ACCESS_2_HOST_READ_BIT);
  Vulkan::Fence fence;
  dev.submit(cmd, &fence);
  fence->wait();
  std::vector<uint32_t> texels(size_t{w} * h);
  if (const void* p = dev.map_host_buffer(*buffer, Vulkan::MEMORY_ACCESS_READ_BIT)) {
    std::memcpy(texels.data(), p, texels.size() * 4);
    dev.unmap_host_buffer(*buffer, Vulkan::MEMORY_ACCESS_READ_BIT);
  }
  return texels;
}

// The records replayed offline: colour and depth of the target.
ShotRender Render(Vulkan::Device& dev, const std::vector<const Stored*>& list, const Region& region, int scale) {
  ShotRender r;
  uint32_t unsupported = 0;
  Vulkan::CommandBufferHandle cmd = dev.request_command_buffer();
  const GpuTarget t = RenderGpu(*cmd, list, region, scale, &unsupported);
  Vulkan::Fence fence;
  dev.submit(cmd, &fence);
  fence->wait();
  Log("  %ux: %zu batches drawn (%u with an unsupported blend drawn opaque)", scale, list.size(), unsupported);
  if (!t.colour || !t.depth) return r;
  r.width = t.width;
  r.height = t.height;
  r.colour = ReadImage(dev, *t.colour, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  const std::vector<uint32_t> depth = ReadImage(dev, *t.depth, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  r.depth.resize(depth.size());
  std::memcpy(r.depth.data(), depth.data(), depth.size() * 4);
  return r;
}

void LogCounts(const char* what, const Counts c) {
  Log("%s exact %llu, <=2 %llu, <=8 %llu, >8 %llu", what, static_cast<unsigned long long>(c[0]),
      static_cast<unsigned long long>(c[1]), static_cast<unsigned long long>(c[2]),
      static_cast<unsigned long long>(c[3]));
}

// debug.dump_tex: the TEX0 values (hexadecimal, one separator each) decoded from GS memory.
void DumpTextures(uint32_t vsync, ParallelGS::GSInterface& gs) {
  const char* list = mrvcfg::CStr("debug.dump_tex");
  if (!list) return;
  gs.flush();
  const auto* mem = static_cast<const uint8_t*>(gs.map_vram_read(0, kGsMemoryBytes));
  if (!mem) return;
  for (const char* p = list; *p;) {
    char* end = nullptr;
    const unsigned long long tex0 = std::strtoull(p, &end, 16);
    if (end == p) break;
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> px = DecodeTexture(mem, tex0, 0, &w, &h, nullptr);
    for (uint32_t& v : px) v |= 0xFF000000;
    char name[64];
    std::snprintf(name, sizeof name, "/tex_%06u_%llx.png", vsync, tex0);
    const std::string path = ShotFolder() + name;
    if (WritePng(path, w, h, px)) Log("  texture %llx -> %s", tex0, path.c_str());
    p = *end ? end + 1 : end;
  }
}

}  // namespace

std::vector<uint32_t> BoxDown(const std::vector<uint32_t>& img, uint32_t iw, uint32_t ih, uint32_t s, uint32_t x0,
                              uint32_t w, uint32_t h) {
  std::vector<uint32_t> out(size_t{w} * h, 0xFF000000);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t sum[3] = {}, n = 0;
      for (uint32_t by = s * y; by < std::min(ih, s * y + s); ++by) {
        for (uint32_t bx = s * (x0 + x); bx < std::min(iw, s * (x0 + x) + s); ++bx) {
          for (int c = 0; c < 3; ++c) sum[c] += Channel(img[size_t{by} * iw + bx], c);
          n += 1;
        }
      }
      if (!n) continue;
      uint32_t v = 0xFF000000;
      for (int c = 0; c < 3; ++c) v |= ((sum[c] + n / 2) / n) << (8 * c);
      out[size_t{y} * w + x] = v;
    }
  }
  return out;
}

bool WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
  if (width == 0 || height == 0 || pixels.size() < size_t{width} * height) return false;
  std::vector<uint8_t> rgb(size_t{width} * height * 3);
  for (size_t i = 0; i < size_t{width} * height; ++i) std::memcpy(&rgb[3 * i], &pixels[i], 3);
  if (!mrvos::WritePng(path, width, height, 3, rgb.data(), uint64_t{width} * 3)) {
    Log("  %s: could not be written", path.c_str());
    return false;
  }
  return true;
}

std::vector<uint32_t> ReferenceComposite(const ShotRender& rs, const ShotRender& r1, const std::vector<uint32_t>& gs,
                                         const Region& region, int s, bool owner, int thr, uint64_t* covered,
                                         uint64_t* takes) {
  const uint32_t W = region.width, H = region.height;
  const size_t n = size_t{W} * H;
  const float z = 1.0f / region.zscale;
  std::vector<uint32_t> out(size_t{rs.width} * rs.height);
  auto pixel = [&](uint32_t x, uint32_t y) { return std::min(y / s, H - 1) * W + std::min(x / s, W - 1); };
  // Owned pixels whose GS surface the redraw has: some sample of the pixel lies on it.
  std::vector<uint8_t> redrawn(owner ? n : 0, 0);
  for (uint32_t y = 0; owner && y < rs.height; ++y) {
    for (uint32_t x = 0; x < rs.width; ++x) {
      const uint32_t i = pixel(x, y), x1 = i % W, y1 = i / W;
      if (redrawn[i] || !(gs[2 * n + i] & 1u)) continue;
      redrawn[i] = OnGsSurface(static_cast<float>(gs[n + i]), GsSlope(gs.data() + n, W, H, x1, y1),
                               SampleOffset(x - x1 * s, s), SampleOffset(y - y1 * s, s),
                               rs.depth[size_t{y} * rs.width + x], z);
    }
  }
  for (uint32_t y = 0; y < rs.height; ++y) {
    for (uint32_t x = 0; x < rs.width; ++x) {
      const uint32_t i = pixel(x, y), x1 = i % W, y1 = i / W;
      const uint32_t c = gs[i], zg = gs[n + i];
      const float d = rs.depth[size_t{y} * rs.width + x];
      uint32_t v = c;
      if (d > 0) {
        *covered += 1;
        Ownership ownership = Ownership::kNativeOwned;
        if (owner) {
          ownership = OwnershipAt(gs.data() + 2 * n, W, H, x1, y1);
        } else if (r1.depth[i] != 0) {
          const uint32_t c1 = r1.colour[i];
          for (int k = 0; k < 3; ++k) {
            if (std::abs(Channel(c1, k) - Channel(c, k)) > thr) ownership = Ownership::kGsOnly;
          }
        }
        const DepthSlope slope = GsSlope(gs.data() + n, W, H, x1, y1);
        const bool take = TakesNative(ownership, static_cast<float>(zg), slope, SampleOffset(x - x1 * s, s),
                                      SampleOffset(y - y1 * s, s), d, z, owner && redrawn[i]);
        if (take) {
          v = rs.colour[size_t{y} * rs.width + x] | 0xFF000000;
          *takes += 1;
        }
      } else if (owner && OwnershipAt(gs.data() + 2 * n, W, H, x1, y1) == Ownership::kNativeOwned) {
        // Past the redraw's outline inside a pixel it owns: the nearest pixel the GS drew alone.
        const uint32_t around = GsDrawnAround(gs.data() + 2 * n, W, H, x1, y1);
        const int k = NearestAround(around, static_cast<int>(x - x1 * s), static_cast<int>(y - y1 * s), s);
        if (k >= 0) v = gs[size_t{y1 + kAround[k][1]} * W + (x1 + kAround[k][0])];
      }
      out[size_t{y} * rs.width + x] = v;
    }
  }
  return out;
}

void Shot(uint32_t vsync, ParallelGS::GSInterface& gs) {
  Vulkan::Device* dev = KeptDevice();
  if (!dev) return;
  // The folder first: everything below writes into it.
  mrvos::MakeParentFolders(ShotFolder() + "/.");
  DumpTextures(vsync, gs);
  uint32_t fbp = 0;
  const std::vector<const Stored*> list = DisplayList(gs, &fbp);
  if (list.empty()) {
    Log("vsync %u: no native batches for the displayed FBP 0x%x", vsync, fbp);
    return;
  }
  const Region region = MakeRegion(*list.front());
  Log("vsync %u: %zu batches to the displayed FBP 0x%x, %ux%u, FBW %u PSM 0x%x, ZBP 0x%x ZPSM 0x%x, XYOFFSET (%.1f, "
      "%.1f)",
      vsync, list.size(), fbp, region.width, region.height, region.fbw, region.psm, region.zbp, region.zpsm + 0x30,
      region.offx, region.offy);
  gs.flush();
  const auto* mem = static_cast<const uint8_t*>(gs.map_vram_read(0, kGsMemoryBytes));
  if (!mem) return;
  const std::vector<uint8_t> copy(mem, mem + kGsMemoryBytes);
  const int scale = FitScale(*dev, region, Scale());
  const ShotRender r1 = Render(*dev, list, region, 1);
  const ShotRender rs = scale >= 2 ? Render(*dev, list, region, scale) : r1;
  Log("  %zu texture images (%llu decoded so far)", TextureImages(),
      static_cast<unsigned long long>(Counters().texture_decodes));
  if (r1.colour.empty() || rs.colour.empty()) return;

  const uint32_t W = region.width, H = region.height;
  const size_t n = size_t{W} * H;
  std::vector<uint32_t> planes;
  DecodeGs(copy.data(), region, planes);
  const mrvfx::Surface surface{region.fbp, region.fbw, region.psm, region.zbp, region.zpsm, W, H};
  const bool owner = mrvfx::OwnerPlane(surface, planes);
  if (!owner) planes.resize(3 * n, 0);
  const std::vector<uint32_t> gs_colour(planes.begin(), planes.begin() + n);
  WritePng(ImagePath(vsync, "gs_1x"), W, H, gs_colour);

  if (owner) {
    std::vector<uint32_t> view(n);
    uint64_t owned = 0;
    for (size_t i = 0; i < n; ++i) {
      const bool native = planes[2 * n + i] & mrvfx::kOwnerNative;
      owned += native;
      view[i] = native ? 0xFFFFFFFF : Quarter(planes[i]);
    }
    WritePng(ImagePath(vsync, "owner_1x"), W, H, view);
    Log("  ownership: native owns %llu of %zu px%s", static_cast<unsigned long long>(owned), n,
        mrvfx::PreVram(fbp) ? " (before the post phase)" : "");
  }

  const char* why = "";
  const int state = mrvfx::PostState(fbp, &why);
  if (state) {
    Log("  post phase: %zu draws, %s%s; started by %s", mrvfx::PostCount(fbp),
        state == 1 ? "replayed at native scale" : "NOT replayable: ", state == 1 ? "" : why, mrvfx::PostTrigger(fbp));
  }
  if (state == 1) {
    uint64_t counts[4];
    std::vector<uint32_t> replayed;
    if (mrvfx::Validate1x(surface, copy.data(), counts, &replayed)) {
      WritePng(ImagePath(vsync, "replay_1x"), W, H, replayed);
      LogCounts("  replay at 1x on the pre-effect GS frame vs paraLLEl-GS:", counts);
    }
  }

  WritePng(ImagePath(vsync, "native_only_1x"), r1.width, r1.height, r1.colour);
  uint64_t covered = 0, takes = 0;
  const std::vector<uint32_t> comp1 =
      ReferenceComposite(r1, r1, planes, region, 1, owner, CompositeThreshold(), &covered, &takes);
  WritePng(ImagePath(vsync, "comp_1x"), W, H, comp1);

  std::vector<uint32_t> diff(n);
  Counts where{}, depth_agrees{}, whole{};
  for (size_t i = 0; i < n; ++i) {
    const float d = r1.depth[i];
    if (d > 0) {
      const int m = MaxDiff(r1.colour[i], planes[i]);
      const uint32_t grey = static_cast<uint32_t>(std::min(8 * m, 255));
      diff[i] = m == 0 ? 0x004000 : grey * 0x010101;
      where[DiffClass(m)] += 1;
      const float g = static_cast<float>(planes[n + i]), t = std::max(64.0f, 0.0002f * g);
      if (std::fabs(d / region.zscale - g) <= t) depth_agrees[DiffClass(m)] += 1;
    } else {
      diff[i] = Quarter(planes[i]);
    }
    whole[DiffClass(MaxDiff(comp1[i], planes[i]))] += 1;
  }
  WritePng(ImagePath(vsync, "diff_1x"), W, H, diff);
  char line[160];
  std::snprintf(line, sizeof line, "  1x: native covers %llu px, composite takes %llu; vs paraLLEl-GS where covered:",
                static_cast<unsigned long long>(covered), static_cast<unsigned long long>(takes));
  LogCounts(line, where);
  LogCounts("  1x: where the GS depth is the native surface's:", depth_agrees);
  std::snprintf(line, sizeof line, "  1x composite vs paraLLEl-GS, whole frame (%zu px):", n);
  LogCounts(line, whole);

  if (scale > 1) {
    covered = takes = 0;
    const std::vector<uint32_t> comps =
        ReferenceComposite(rs, r1, planes, region, scale, owner, CompositeThreshold(), &covered, &takes);
    char view[32];
    std::snprintf(view, sizeof view, "comp_%dx", scale);
    WritePng(ImagePath(vsync, view), rs.width, rs.height, comps);
    std::snprintf(view, sizeof view, "native_only_%dx", scale);
    WritePng(ImagePath(vsync, view), rs.width, rs.height, rs.colour);
    Log("  %dx: native covers %llu samples, composite takes %llu", scale, static_cast<unsigned long long>(covered),
        static_cast<unsigned long long>(takes));
  }

  uint32_t live_w = 0, live_h = 0, live_m = 0;
  const Vulkan::ImageHandle* live = LiveImage(&live_w, &live_h, &live_m);
  if (LiveCompositing() && live && *live) {
    const Vulkan::Image& img = **live;
    const uint32_t iw = img.get_width(), ih = img.get_height();
    const uint32_t s = std::max(1u, static_cast<uint32_t>(Scale()));
    const std::vector<uint32_t> px = ReadImage(*dev, img, VK_IMAGE_LAYOUT_GENERAL);
    char view[32];
    std::snprintf(view, sizeof view, "live_%ux", s);
    WritePng(ImagePath(vsync, view), iw, ih, px);
    const uint32_t wide = iw / s;
    if (wide > W + 1) WritePng(ImagePath(vsync, "live_wide_1x"), wide, ih / s, BoxDown(px, iw, ih, s, 0, wide, ih / s));
    const uint32_t skip = wide > W ? (wide - W) / 2 : 0;
    const std::vector<uint32_t> down = BoxDown(px, iw, ih, s, skip, W, H);
    WritePng(ImagePath(vsync, "live_down_1x"), W, H, down);
    Counts c{};
    for (size_t i = 0; i < n; ++i) c[DiffClass(MaxDiff(down[i], planes[i]))] += 1;
    std::snprintf(line, sizeof line, "  live %ux composite, box-downsampled to 1x vs paraLLEl-GS:", s);
    LogCounts(line, c);
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "/native_%06u_", vsync);
    mrvskin::ShotMv(ShotFolder() + prefix);
  }
  Log("  images: %s/native_%06u_*.png", ShotFolder().c_str(), vsync);
}

}  // namespace mrvnative
