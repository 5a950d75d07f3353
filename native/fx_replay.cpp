// The recorded effects replayed on the GPU with kFx: deferred effect draws, then the post
// phase, over the composite at the internal scale; the PCRTC merge at the scale; and the
// 1x check of a replay against the GS's own result.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "config/mrvcfg.h"
#include "fx_shaders.h"
#include "host/mrvprof.h"
#include "native/fx_plan.h"
#include "native/mrvnative.h"
#include "native/native_gpu.h"
#include "platform/gs/gs_interface.h"
#include "platform/vulkan/kit.h"

namespace mrvfx {
namespace {

// Size of the push-constant block. The static_assert below ties Push to it, and BuildReplayProgram
// declares the same size in the layout, so a new Push field must keep the struct at 48 bytes or
// change all three together.
constexpr uint32_t kPushBytes = 48;

// Module lifetime, like the device they belong to: never released at exit.
Vulkan::Program* g_prog = nullptr;
Vulkan::ImageHandle* g_white = nullptr;          // 1 x 1, 0xFFFFFFFF: what untextured prims bind
Vulkan::BufferHandle* g_placeholder = nullptr;   // the tile list of a single-prim dispatch
uint32_t g_driver_threads = 1;                   // a software driver's threads; 1 on a GPU

// Twelve 4-byte fields make up the 48 bytes. mode picks the shader path: a prim index for a
// single-prim dispatch, -3 for a batched tile list, -1 for the PCRTC merge. In the batched case y0
// carries the tile count. pmode and bgcolor are set only by Pmode.
struct Push {
  int32_t mode, scale, width, height, x0, y0, margin, pad0;
  uint32_t pmode, bgcolor, depth_mask, pad1;
};
static_assert(sizeof(Push) == kPushBytes);
static_assert(kReplayTargetFlags == VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT);

// Settings are read once into a function-local static, so config changes after the first replay
// are not seen. A flag that is unset or empty counts as on. Otherwise strtol with base 0 parses
// it, so "0x10" gives 16. one_by_one defaults to 4, and negative values clamp to 0.
PlanSettings Settings() {
  static const PlanSettings s = [] {
    auto flag = [](const char* key) {
      const std::string v = mrvcfg::Get(key);
      return v.empty() || std::strtol(v.c_str(), nullptr, 0) != 0;
    };
    PlanSettings p;
    p.batch = flag("debug.fx_batch");
    const std::string n = mrvcfg::Get("debug.fx_one_by_one");
    p.one_by_one = n.empty() ? 4 : static_cast<uint32_t>(std::max(0L, std::strtol(n.c_str(), nullptr, 0)));
    p.read_runs = flag("debug.fx_read_runs");
    return p;
  }();
  return s;
}

// The size is at least 16 bytes, so an empty prim or tile list (0 bytes) still gives a buffer that
// can be bound.
Vulkan::BufferHandle HostBuffer(Vulkan::Device& dev, const void* data, size_t bytes, VkBufferUsageFlags usage) {
  Vulkan::BufferCreateInfo info;
  info.domain = Vulkan::BufferDomain::Host;
  info.size = std::max<size_t>(bytes, 16);
  info.usage = usage;
  return dev.create_buffer(info, data);
}

Vulkan::ImageHandle Texture(Vulkan::Device& dev, uint32_t w, uint32_t h, const uint32_t* pixels) {
  const Vulkan::ImageCreateInfo info = Vulkan::ImageCreateInfo::immutable_2d_image(w, h, VK_FORMAT_R8G8B8A8_UNORM);
  const Vulkan::ImageInitialData data{pixels};
  return dev.create_image(info, &data);
}

// Makes compute storage writes visible to later compute reads and writes, and to the copy that
// refreshes scratch from the target.
void StorageBarrier(Vulkan::CommandBuffer& cmd) {
  cmd.barrier(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
              VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_2_COPY_BIT,
              VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT |
                  VK_ACCESS_2_TRANSFER_READ_BIT);
}

// The GPU image of a prim's texture; pending ones are decoded from the pre-effect copy.
const Vulkan::ImageView* TextureView(Vulkan::Device& dev, uint32_t fbp, Tex* t) {
  if (!t) return nullptr;
  // The GPU image is built on first use and cached in t->image, so each Tex is decoded and
  // uploaded at most once. pending is cleared even when no full-size snapshot exists, which leaves
  // pixels empty.
  if (!t->image) {
    if (t->pending) {
      const auto s = g_snap.find(fbp);
      if (s != g_snap.end() && s->second->main.size() == kGsBytes) {
        t->pixels = mrvnative::DecodeVramTexture(s->second->main.data(), t->tex0, t->texa, &t->width, &t->height);
      }
      t->pending = false;
    }
    // A texture that could not be decoded becomes a single zero texel rather than a missing
    // binding.
    if (t->pixels.empty()) {
      t->width = t->height = 1;
      t->pixels = {0};
    }
    t->image = Texture(dev, t->width, t->height, t->pixels.data());
  }
  return t->image ? &t->image->get_view() : nullptr;
}

}  // namespace

// The image lives in the General layout and can serve as storage, as a sampled image and as a copy
// source or destination. RGBA8 images get the mutable-format flag so views of another format can
// be made on them. With null data nothing is uploaded.
Vulkan::ImageHandle Storage(Vulkan::Device& dev, uint32_t w, uint32_t h, VkFormat format, const void* data) {
  Vulkan::ImageCreateInfo info;
  info.width = w;
  info.height = h;
  info.format = format;
  info.usage = VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
               VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (format == VK_FORMAT_R8G8B8A8_UNORM) info.flags = kReplayTargetFlags;
  info.layout = Vulkan::ImageLayout::General;
  info.initial_layout = VK_IMAGE_LAYOUT_GENERAL;
  const Vulkan::ImageInitialData init{data};
  return dev.create_image(info, data ? &init : nullptr);
}

namespace {

// Plans the list, then records it. It returns without recording on an empty list, no program, no
// word view or a target size out of range. The target width includes the margins on both sides:
// scale 2, width 640 and margin 16 give w = 2 * 672 = 1344.
void ReplayList(Vulkan::CommandBuffer& cmd, uint32_t fbp, const PostFrame& list, int scale, uint32_t width,
                uint32_t height, const Vulkan::Image& colour, const Vulkan::Image& depth, uint32_t margin) {
  if (list.prims.empty() || !g_prog) return;
  const Vulkan::ImageView* words = colour.get_word_view();
  if (!words) {
    Log("effect replay: the target has no word view; not replayed");
    return;
  }
  Vulkan::Device& dev = cmd.get_device();
  const uint32_t w = scale * (width + 2 * margin), h = scale * height;
  const uint32_t limit = dev.get_gpu_properties().limits.maxImageDimension2D;
  if (w == 0 || h == 0 || w > limit || h > limit || w > 0xFFFF || h > 0xFFFF) return;
  // prim_tex is indexed with positions in the list actually replayed, widened or not, so the two
  // are taken to line up one to one.
  const std::vector<GpuPrim> wide = margin > 0 ? WidenPrims(list.prims, width, margin) : std::vector<GpuPrim>();
  const std::vector<GpuPrim>& prims = margin > 0 ? wide : list.prims;
  // Each entry is a token (kWhite, kScratch) or a Tex pointer, which lets the planner group prims
  // by what they bind. texkind 2 reads the frame through scratch. texkind 1 without a prim_tex
  // entry stays white.
  std::vector<const void*> textures(prims.size(), kWhite);
  for (size_t i = 0; i < prims.size(); ++i) {
    if (prims[i].texkind == 2) textures[i] = kScratch;
    if (prims[i].texkind == 1 && i < list.prim_tex.size() && list.prim_tex[i]) textures[i] = list.prim_tex[i].get();
  }
  PlanStats stats;
  PlanSettings settings = Settings();
  settings.threads = g_driver_threads;
  const std::vector<PlanOp> plan = PlanReplay(prims, textures, scale, width, height, margin, settings, &stats);

  const Vulkan::BufferHandle buffer =
      HostBuffer(dev, prims.data(), prims.size() * sizeof(GpuPrim), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
  // Scratch is the same size as the target and is made only when the plan counted frame-reading
  // prims. Without it, refresh ops are skipped and binding 5 gets the white texel.
  Vulkan::ImageHandle scratch;
  if (stats.frame_reads) scratch = Storage(dev, w, h, VK_FORMAT_R8G8B8A8_UNORM, nullptr);
  // Binds every slot of set 0 before each dispatch op: 0 prims, 1 colour as words, 2 depth, 3 the
  // prim's texture, 5 scratch. The caller sets binding 4. A scratch token without scratch, or a
  // Tex with no view, falls back to white.
  auto bind = [&](const void* texture) {
    cmd.set_program(g_prog);
    cmd.set_storage_buffer(0, 0, *buffer);
    cmd.set_storage_texture(0, 1, *words);
    cmd.set_storage_texture(0, 2, depth.get_view());
    const Vulkan::ImageView* view = &(*g_white)->get_view();
    if (texture == kScratch && scratch) view = &scratch->get_view();
    if (texture != kWhite && texture != kScratch) {
      if (const Vulkan::ImageView* t = TextureView(dev, fbp, const_cast<Tex*>(static_cast<const Tex*>(texture)))) view = t;
    }
    cmd.set_texture(0, 3, *view, Vulkan::StockSampler::NearestClamp);
    cmd.set_texture(0, 5, scratch ? scratch->get_view() : (*g_white)->get_view(), Vulkan::StockSampler::NearestClamp);
  };
  // Ops run in plan order. Hazards between overlapping prims are covered only by the plan's own
  // barrier and refresh ops.
  for (const PlanOp& op : plan) {
    switch (op.kind) {
      case PlanOp::kBarrier:
        StorageBarrier(cmd);
        break;
      // Copies the listed rects from the target into scratch, so later frame-reading prims sample
      // the picture as drawn so far. The first barrier orders earlier shader writes before the
      // copy. The second orders the copy before sampling and before further storage writes. Rect
      // coordinates are used directly as pixel offsets.
      case PlanOp::kRefresh:
        if (!scratch) break;
        cmd.barrier(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
                    VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT | VK_ACCESS_2_TRANSFER_WRITE_BIT);
        for (const PixelRect& r : op.rects) {
          const VkOffset3D at{r.x0, r.y0, 0};
          const VkExtent3D size{static_cast<uint32_t>(r.x1 - r.x0), static_cast<uint32_t>(r.y1 - r.y0), 1};
          const VkImageSubresourceLayers layer{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
          cmd.copy_image(*scratch, colour, at, at, size, layer, layer);
        }
        cmd.barrier(VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                    VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT);
        break;
      case PlanOp::kSingle: {
        bind(op.texture);
        // The layout declares binding 4, so the placeholder fills it when no tile list is used.
        cmd.set_storage_buffer(0, 4, **g_placeholder);
        for (const Seg& s : op.segs) {
          const Push push{static_cast<int32_t>(s.prim), scale, static_cast<int32_t>(width), static_cast<int32_t>(height),
                          s.rect.x0, s.rect.y0, static_cast<int32_t>(margin), 0, 0, 0, s.depth_mask, 0};
          cmd.push_constants(&push, 0, sizeof push);
          // One group covers 64 x 64 pixels. A rect 100 wide and 70 tall gives 2 x 2 groups.
          cmd.dispatch((s.rect.x1 - s.rect.x0 + 63) / 64, (s.rect.y1 - s.rect.y0 + 63) / 64, 1);  // 64 x 64 a group
        }
        break;
      }
      case PlanOp::kBatched: {
        bind(op.texture);
        // Tile entries are 4 bytes each. An empty list still gets the 16-byte minimum buffer.
        const Vulkan::BufferHandle tiles =
            HostBuffer(dev, op.tiles.data(), op.tiles.size() * 4, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
        cmd.set_storage_buffer(0, 4, *tiles);
        const Push push{-3, scale, static_cast<int32_t>(width), static_cast<int32_t>(height), 0,
                        static_cast<int32_t>(op.tile_count), static_cast<int32_t>(margin), 0, 0, 0, 0, 0};
        cmd.push_constants(&push, 0, sizeof push);
        const uint32_t groups = op.tile_count;  // a tile a group
        // The groups are spread over x up to 65535, with y = ceil(groups / 65535). For 70000 tiles
        // that is 65535 x 2, so 131070 groups are launched.
        cmd.dispatch(std::min(groups, 65535u), (groups + 65534) / 65535, 1);
        break;
      }
    }
  }
  // The profile line is logged only for lists of 500 prims or more.
  if (mrvprof::g_on && list.prims.size() >= 500) {
    mrvos::LogF("[prof] ", "replay fbp %u: %zu prims (frame-read %zu, textured %zu), %zu dispatches, %zu barriers", fbp,
                list.prims.size(), stats.frame_reads, stats.textured, stats.dispatches, stats.barriers);
  }
}

}  // namespace

void BuildReplayProgram(Vulkan::Device* device) {
  // Does nothing on a null device or once a program exists.
  if (!device || g_prog) return;
  Vulkan::ResourceLayout layout;
  layout.sets[0].storage_buffer_mask = 1u << 0 | 1u << 4;
  layout.sets[0].storage_image_mask = 1u << 1 | 1u << 2;
  layout.sets[0].sampled_image_mask = 1u << 3 | 1u << 5;
  layout.push_constant_size = kPushBytes;
  // A software driver runs the narrow form: it pays for a workgroup's setup once per row
  // of eight invocations.
  const bool cpu = device->get_gpu_properties().deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
  // Both shader forms share the same layout and push block.
  g_prog = cpu ? device->request_program(mrvshaders::kFxNarrowComp, mrvshaders::kFxNarrowCompSize, &layout)
               : device->request_program(mrvshaders::kFxComp, mrvshaders::kFxCompSize, &layout);
  g_driver_threads = mrvnative::DriverThreads(*device);
  // The white texel stands in for untextured and fallback bindings. The 16-byte zero buffer stands
  // in for the tile list at binding 4.
  const uint32_t white = 0xFFFFFFFF;
  g_white = new Vulkan::ImageHandle(Texture(*device, 1, 1, &white));
  const uint32_t zero[4] = {};
  g_placeholder = new Vulkan::BufferHandle(HostBuffer(*device, zero, sizeof zero, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT));
  if (!g_prog) Log("effect replay: the replay program could not be made");
}

void Replay(Vulkan::CommandBuffer& cmd, uint32_t fbp, int scale, uint32_t width, uint32_t height,
            const Vulkan::Image& colour, const Vulkan::Image& depth, uint32_t margin,
            const std::function<void()>& after_overlay) {
  // The overlay list (the deferred effect draws) replays first. The barrier lets after_overlay and
  // the post list see its writes. The post list replays only when it is valid and not refused,
  // independently of the overlay.
  if (const PostFrame* ov = OverlayOf(fbp)) {
    ReplayList(cmd, fbp, *ov, scale, width, height, colour, depth, margin);
    StorageBarrier(cmd);
    if (after_overlay) after_overlay();
  }
  const auto pf = g_post.find(fbp);
  if (pf != g_post.end() && pf->second.valid && !pf->second.refused) {
    ReplayList(cmd, fbp, pf->second, scale, width, height, colour, depth, margin);
  }
}

// Returns false and leaves the target untouched when circuit 1 is off, when neither circuit 2 nor
// SLBG is on, or when both circuits show but read different frame bases. Otherwise it merges in
// place over scale * width by scale * height pixels.
bool Pmode(Vulkan::CommandBuffer& cmd, const ParallelGS::GSInterface& gs, int scale, uint32_t width, uint32_t height,
           const Vulkan::Image& colour, const Vulkan::Image& depth) {
  namespace priv = ParallelGS::priv;
  if (!g_prog || !colour.get_word_view()) return false;
  const ParallelGS::PrivRegisterState& r = gs.get_priv_register_state();
  uint64_t pmode = r.Read(priv::kPmode);
  const bool en1 = pmode & 1, en2 = pmode & 2, slbg = pmode & 0x80;
  if (!en1 || !(en2 || slbg)) return false;
  if (en2 && !slbg && Bits(r.Read(priv::kDispfb1), 0, 9) != Bits(r.Read(priv::kDispfb2), 0, 9)) return false;
  if (en2 && !slbg) pmode &= ~uint64_t{2};  // circuit 2 shows this very frame
  Vulkan::Device& dev = cmd.get_device();
  const GpuPrim zero{};
  // A zeroed GpuPrim fills bindings 0 and 4 because the layout declares them. The merge mode reads
  // neither prims nor tiles from them.
  const Vulkan::BufferHandle prim = HostBuffer(dev, &zero, sizeof zero, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
  cmd.set_program(g_prog);
  cmd.set_storage_buffer(0, 0, *prim);
  cmd.set_storage_buffer(0, 4, *prim);
  cmd.set_storage_texture(0, 1, *colour.get_word_view());
  cmd.set_storage_texture(0, 2, depth.get_view());
  cmd.set_texture(0, 3, (*g_white)->get_view(), Vulkan::StockSampler::NearestClamp);
  cmd.set_texture(0, 5, (*g_white)->get_view(), Vulkan::StockSampler::NearestClamp);
  const Push push{-1, scale, static_cast<int32_t>(width), static_cast<int32_t>(height), 0, 0, 0, 0,
                  static_cast<uint32_t>(pmode), static_cast<uint32_t>(r.Read(priv::kBgcolor)), 0, 0};
  cmd.push_constants(&push, 0, sizeof push);
  // Groups of 8 x 8 pixels: scale 2 at 640 x 448 gives 160 x 112 groups.
  cmd.dispatch((scale * width + 7) / 8, (scale * height + 7) / 8, 1);
  cmd.barrier(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
              VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_READ_BIT);
  return true;
}

// Rebuilds the pre-effect colour and depth from the snapshot and the expected colour from after.
// It replays the post list at 1x with no margin, reads the result back and buckets each pixel by
// its largest difference over the three low bytes. It returns false when any input or resource is
// missing, and waits on the GPU before returning.
bool Validate1x(const Surface& s, const uint8_t* after, uint64_t out[4], std::vector<uint32_t>* pixels) {
  const auto pf = g_post.find(s.fbp);
  const auto snap = g_snap.find(s.fbp);
  Vulkan::Device* dev = ReplayDevice();
  if (!dev || !g_prog || pf == g_post.end() || !pf->second.valid || !pf->second.snapshotted || snap == g_snap.end() ||
      snap->second->main.size() != kGsBytes || s.width == 0 || s.height == 0) {
    return false;
  }
  const uint8_t* pre = snap->second->main.data();
  const size_t n = size_t{s.width} * s.height;
  std::vector<uint32_t> colour(n), depth(n), expected(n);
  // Each worker fills only the rows [y0, y1) of the three arrays.
  mrvnative::ParallelRows(s.height, [&](uint32_t y0, uint32_t y1) {
    FrameColours(pre, s, y0, y1, colour.data() + size_t{y0} * s.width);
    FrameDepths(pre, s, y0, y1, depth.data() + size_t{y0} * s.width);
    FrameColours(after, s, y0, y1, expected.data() + size_t{y0} * s.width);
  });
  const Vulkan::ImageHandle cimg = Storage(*dev, s.width, s.height, VK_FORMAT_R8G8B8A8_UNORM, colour.data());
  const Vulkan::ImageHandle zimg = Storage(*dev, s.width, s.height, VK_FORMAT_R32_UINT, depth.data());
  const Vulkan::BufferHandle readback = [&] {
    Vulkan::BufferCreateInfo info;
    info.domain = Vulkan::BufferDomain::CachedHost;
    info.size = n * 4;
    info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    return dev->create_buffer(info);
  }();
  if (!cimg || !zimg || !readback) return false;
  Vulkan::CommandBufferHandle cmd = dev->request_command_buffer();
  // The pre-effect frame already holds the deferred draws: only the post list replays.
  ReplayList(*cmd, s.fbp, pf->second, 1, s.width, s.height, *cimg, *zimg, 0);
  cmd->barrier(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
               VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT);
  cmd->copy_image_to_buffer(*readback, *cimg, 0, {0, 0, 0}, {s.width, s.height, 1});
  cmd->barrier(VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_HOST_BIT,
               VK_ACCESS_2_HOST_READ_BIT);
  Vulkan::Fence fence;
  dev->submit(cmd, &fence);
  fence->wait();
  const auto* replayed = static_cast<const uint32_t*>(dev->map_host_buffer(*readback, Vulkan::MEMORY_ACCESS_READ_BIT));
  if (!replayed) return false;
  if (pixels) pixels->assign(replayed, replayed + n);
  std::fill(out, out + 4, 0);
  for (uint32_t y = 0; y < s.height; ++y) {
    for (uint32_t x = 0; x < s.width; ++x) {
      const uint32_t a = replayed[size_t{y} * s.width + x], b = expected[size_t{y} * s.width + x];
      int m = 0;
      // The top byte is not compared. For a = 0x00102030 and b = 0x0010221F the byte differences
      // are 17, 2 and 0, so m = 17.
      for (int c = 0; c < 24; c += 8) m = std::max(m, std::abs(static_cast<int>((a >> c) & 0xFF) - static_cast<int>((b >> c) & 0xFF)));
      // Buckets: 0 exact, 1 for 1..2, 2 for 3..8, 3 above 8. The m = 17 example lands in out[3].
      out[m == 0 ? 0 : m <= 2 ? 1 : m <= 8 ? 2 : 3] += 1;
    }
  }
  dev->unmap_host_buffer(*readback, Vulkan::MEMORY_ACCESS_READ_BIT);
  return true;
}

}  // namespace mrvfx
