// The native renderer's vsync and its live composite: the displayed frame buffer's records
// redrawn at the internal scale and merged pixel by pixel with the exact GS frame, the
// pointer outline drawn and the object under the pointer read back, the result published
// for the presentation; hold rules for vsyncs without a fresh composite.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>

#include "config/mrvcfg.h"
#include "host/mrvprof.h"
#include "native/gif_tracker.h"
#include "native/kept_images.h"
#include "native/live_hold.h"
#include "native/mrvfx.h"
#include "native/mrvnative.h"
#include "native/mrvskin.h"
#include "native/native_frame.h"
#include "native/native_gpu.h"
#include "native/shadow_map.h"
#include "native/skin_history.h"
#include "ui/pointer.h"
#include "platform/gs/gs_interface.h"
#include "platform/os/log_gate.h"
#include "platform/vulkan/command_buffer.h"
#include "platform/vulkan/device.h"

namespace mrvnative {
namespace {

constexpr size_t kMaxCaptureBuffers = 8;
constexpr size_t kMaxPendingPicks = 7;
constexpr size_t kMaxTimestampSets = 64;
constexpr double kSlowGpuMs = 8.0;
constexpr uint32_t kStatsPeriod = 600;  // vsyncs between the statistics lines
constexpr uint32_t kWideMargin = 86;     // 1x pixels each side of a 512-wide picture in 16:9
constexpr uint32_t kFlatMaxFbp = 400;    // the samples of a higher buffer run past memory
constexpr uint32_t kFlatSamples = 3761;  // every 61st word of a 512 x 448 buffer, about
constexpr uint32_t kFlatStride = 61;
constexpr uint32_t kFlatQuorum = 11282;  // 4 x count above it: three quarters flat

struct LiveImageRecord {
  Vulkan::ImageHandle image;
  uint32_t width = 0, height = 0, margin = 0;
  int scale = 1;
};
LiveImageRecord g_live;
LiveImageRecord g_hold;  // the last composite made without a refused post effect
uint32_t g_good_vsync = 0;  // VsyncCount() of g_hold, whatever number the game gave that vsync
uint64_t g_live_frames = 0;
uint32_t g_last_fbp = 0xFFFFFFFF;
int32_t g_last_gen = -1;
std::string g_last_why;
std::vector<uint32_t> g_gsbuf;  // colour, depth and ownership planes of the displayed region

struct PickRead {
  Vulkan::BufferHandle buffer;
  Vulkan::Fence fence;
};
std::deque<PickRead> g_picks;
std::vector<Vulkan::BufferHandle> g_pick_pool;

// A profiled composite's four timestamps, copied by the GPU into `values` and read once the
// fence of the submission that copies them has signalled (polling the queries themselves
// makes lavapipe wait for the whole device).
struct TimestampSet {
  uint32_t vsync = 0;
  Vulkan::QueryPoolHandle t[4];
  Vulkan::BufferHandle values;
  Vulkan::Fence fence;
};
std::deque<TimestampSet> g_ts;
std::vector<Vulkan::BufferHandle> g_ts_pool;

struct CompositePush {
  int32_t width, height, scale, thr;
  float inv_zscale;
  int32_t owner, margin;
};
static_assert(sizeof(CompositePush) == 28);

struct RestorePush {
  int32_t width, height, scale, margin;
  int32_t blocks;  // how many are listed, a workgroup each
};
static_assert(sizeof(RestorePush) == 20);

struct OutlinePush {
  int32_t ids[4];         // first id, second id, radius, 0
  float colour_a[4];
  float colour_b[4];
  int32_t pointer[4];     // composite pixels, (-1, -1) off the game picture
  uint32_t hoverable[8];  // bit n: id n
};
static_assert(sizeof(OutlinePush) == 96);
static_assert(offsetof(OutlinePush, hoverable) == 64);

struct PointerLog {
  bool on = std::getenv("MRV_MOUSE_LOG") != nullptr;
  int a = 0, b = 0;
  uint32_t object = 0;
} g_mouse;

uint32_t WidescreenMargin(const Region& region, const Stored& first) {
  static uint32_t version = 0;
  static bool wide = false;
  if (mrvcfg::Version() != version) {
    version = mrvcfg::Version();
    wide = mrvcfg::GetBool("display.widescreen");
  }
  return wide && region.width == 512 && (first.scissor & 0x7FF) == 0 ? kWideMargin : 0;
}

// The whole of GS memory with everything sent so far drawn; null (logged once a second)
// when the GS cannot give it.
const uint8_t* GsMemory(ParallelGS::GSInterface& gs) {
  gs.flush();
  const auto* vram = static_cast<const uint8_t*>(gs.map_vram_read(0, kGsMemoryBytes));
  if (!vram) {
    static mrvos::LogGate gate{kLogPrefix};
    gate.Log(1, "vsync %u: the GS memory could not be read; no composite", LastVsync());
  }
  return vram;
}

KeptImages g_composites, g_composite_depths;
// Per GS pixel whose colour holds the deferred draws, the samples the composite gave the
// redraw and those it gave a pixel around that holds them too (two words each: up to 8 x 8
// samples), for the restore after the replay.
Vulkan::BufferHandle g_taken;
Vulkan::BufferHandle g_depth_ranges;

Vulkan::ImageHandle CompositeImage(Vulkan::Device& device, KeptImages& kept, uint32_t w, uint32_t h, VkFormat format,
                                   VkImageUsageFlags usage) {
  Vulkan::ImageCreateInfo info;
  info.width = w;
  info.height = h;
  info.format = format;
  info.usage = usage;
  if (format == VK_FORMAT_R8G8B8A8_UNORM) info.flags = mrvfx::kReplayTargetFlags;
  info.layout = Vulkan::ImageLayout::General;
  Vulkan::ImageHandle image = KeptImage(kept, device, info);
  if (!image) Log("vsync %u: a %ux%u composite image could not be created", LastVsync(), w, h);
  return image;
}

void ComputeBarrier(Vulkan::CommandBuffer& cmd) {
  cmd.barrier(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
              VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT,
              VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT |
                  VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_TRANSFER_READ_BIT);
}

uint32_t Groups(uint32_t pixels) { return (pixels + 7) / 8; }

// The 8 x 8 blocks of GS pixels inside box that hold a pixel marked kOwnerHoldsEffects in
// the ownership plane of a width x height region, as x | y << 16 with the side margin
// added: the restore pass runs one workgroup a block.
std::vector<uint32_t> HeldBlocks(const uint32_t* owner, uint32_t width, uint32_t height, const mrvfx::PixelBox& box,
                                 uint32_t margin) {
  std::vector<uint32_t> blocks;
  if (box.Empty()) return blocks;
  const uint32_t x0 = static_cast<uint32_t>(box.x0), x1 = std::min<uint32_t>(box.x1, width);
  const uint32_t y0 = static_cast<uint32_t>(box.y0), y1 = std::min<uint32_t>(box.y1, height);
  for (uint32_t by = y0 / 8 * 8; by < y1; by += 8) {
    for (uint32_t bx = x0 / 8 * 8; bx < x1; bx += 8) {
      bool held = false;
      for (uint32_t y = std::max(by, y0); y < std::min(by + 8, y1) && !held; ++y) {
        for (uint32_t x = std::max(bx, x0); x < std::min(bx + 8, x1) && !held; ++x) {
          held = (owner[size_t{y} * width + x] & mrvfx::kOwnerHoldsEffects) != 0;
        }
      }
      if (held) blocks.push_back((bx + margin) | by << 16);
    }
  }
  return blocks;
}

void Timestamp(Vulkan::CommandBuffer& cmd, TimestampSet* set, int i) {
  if (set) set->t[i] = cmd.write_timestamp(VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT);
}

// Copies the set's timestamps into a host buffer at the end of cmd (all four written by
// then, in this submission or the one before); false when the set is incomplete.
bool CopyTimestamps(Vulkan::CommandBuffer& cmd, TimestampSet& s) {
  for (const Vulkan::QueryPoolHandle& q : s.t) {
    if (!q) return false;
  }
  if (!g_ts_pool.empty()) {
    s.values = std::move(g_ts_pool.back());
    g_ts_pool.pop_back();
  } else {
    Vulkan::BufferCreateInfo info;
    info.domain = Vulkan::BufferDomain::CachedHost;
    info.size = sizeof(uint64_t) * 4;
    info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    s.values = cmd.get_device().create_buffer(info);
  }
  if (!s.values) return false;
  for (int i = 0; i < 4; ++i) cmd.copy_timestamp(*s.t[i], *s.values, sizeof(uint64_t) * i);
  cmd.barrier(VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_HOST_BIT,
              VK_ACCESS_2_HOST_READ_BIT);
  return true;
}

// The GPU intervals of finished live frames go to the profiler; a set whose submission has
// not finished waits for a later vsync.
void CollectTimestamps(Vulkan::Device& device) {
  while (g_ts.size() > kMaxTimestampSets) g_ts.pop_front();
  const uint32_t bits = device.get_context().get_timestamp_valid_bits();
  const uint64_t mask = bits == 0 || bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
  while (!g_ts.empty()) {
    TimestampSet& s = g_ts.front();
    if (!s.fence->wait_timeout(0)) return;
    const auto* t = static_cast<const uint64_t*>(device.map_host_buffer(*s.values, Vulkan::MEMORY_ACCESS_READ_BIT));
    if (t) {
      const double ms_per_tick = device.get_timestamp_period() * 1e-6;
      auto ms = [&](int a, int b) { return static_cast<double>((t[b] - t[a]) & mask) * ms_per_tick; };
      const double scaled = ms(0, 1), one = ms(1, 2), post = ms(2, 3);
      device.unmap_host_buffer(*s.values, Vulkan::MEMORY_ACCESS_READ_BIT);
      mrvprof::g_gpu_ms[0] += scaled;
      mrvprof::g_gpu_ms[1] += one;
      mrvprof::g_gpu_ms[2] += post;
      mrvprof::g_gpu_n += 1;
      if (scaled + one + post > kSlowGpuMs) {
        Log("[prof] vsync %u: slow live pass on the GPU: Sx %.1f, 1x %.1f, post %.1f ms", s.vsync, scaled, one,
            post);
      }
    }
    g_ts_pool.push_back(std::move(s.values));
    g_ts.pop_front();
  }
}

// Read-backs whose fence has signalled hand the object id to the pointer; a buffer goes
// back to the pool only then.
void DrainPicks(Vulkan::Device& device) {
  while (!g_picks.empty()) {
    PickRead& p = g_picks.front();
    if (!p.fence) return;
    if (!p.fence->wait_timeout(0)) {
      if (g_picks.size() > kMaxPendingPicks) g_picks.pop_front();  // the GPU may still write it: not reused
      return;
    }
    const auto* id = static_cast<const uint16_t*>(device.map_host_buffer(*p.buffer, Vulkan::MEMORY_ACCESS_READ_BIT));
    if (id) {
      mrvui::PointerSetPick(*id);
      device.unmap_host_buffer(*p.buffer, Vulkan::MEMORY_ACCESS_READ_BIT);
    }
    g_pick_pool.push_back(std::move(p.buffer));
    g_picks.pop_front();
  }
}

Vulkan::BufferHandle PickBuffer(Vulkan::Device& device) {
  if (!g_pick_pool.empty()) {
    Vulkan::BufferHandle b = std::move(g_pick_pool.back());
    g_pick_pool.pop_back();
    return b;
  }
  Vulkan::BufferCreateInfo info;
  info.domain = Vulkan::BufferDomain::CachedHost;
  info.size = 4;
  info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  return device.create_buffer(info);
}

struct Pointer {
  int a = 0, b = 0;     // outline ids
  uint32_t hover[8] = {};
  bool hoverable = false;
  bool in_game = false;
  int x = -1, y = -1;   // 1x game pixels
};

Pointer ReadPointer(const Region& region) {
  Pointer p;
  mrvui::PointerOutlineIds(&p.a, &p.b);
  mrvui::PointerHoverable(p.hover);
  for (uint32_t w : p.hover) p.hoverable = p.hoverable || w != 0;
  const int m = static_cast<int>(region.margin);
  p.in_game = mrvui::PointerGame(&p.x, &p.y) && p.x >= -m && p.x < static_cast<int>(region.width) + m &&
              p.y >= 0 && p.y < static_cast<int>(region.height);
  return p;
}

// The pointer's pixel of the composite: the centre of its 1x pixel.
VkOffset3D PointerPixel(const Pointer& p, const Region& region, int scale) {
  return {scale * (p.x + static_cast<int>(region.margin)) + scale / 2, scale * p.y + scale / 2, 0};
}

void Outline(Vulkan::CommandBuffer& cmd, const GpuTarget& target, const Vulkan::Image& composite, const Pointer& p,
             const Region& region, int scale) {
  ComputeBarrier(cmd);
  cmd.set_program(OutlineProgram());
  cmd.set_texture(0, 0, target.ids->get_view(), Vulkan::StockSampler::NearestClamp);
  cmd.set_storage_texture(0, 1, composite.get_view());
  OutlinePush push{{p.a, p.b, std::max(scale, 2), 0},
                   {0.957f, 0.769f, 0.384f, 0.9f},
                   {0.463f, 0.839f, 1.0f, 0.85f},
                   {-1, -1, 0, 0},
                   {}};
  if (p.in_game) {
    const VkOffset3D at = PointerPixel(p, region, scale);
    push.pointer[0] = at.x;
    push.pointer[1] = at.y;
  }
  std::memcpy(push.hoverable, p.hover, sizeof push.hoverable);
  cmd.push_constants(&push, 0, sizeof push);
  cmd.dispatch(Groups(target.width), Groups(target.height), 1);
}

void Pick(Vulkan::CommandBuffer& cmd, const GpuTarget& target, const Pointer& p, const Region& region, int scale) {
  Vulkan::BufferHandle buffer = PickBuffer(cmd.get_device());
  if (!buffer) return;
  cmd.image_barrier(*target.ids, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                    VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT,
                    VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT);
  cmd.copy_image_to_buffer(*buffer, *target.ids, 0, PointerPixel(p, region, scale), {1, 1, 1});
  cmd.barrier(VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_HOST_BIT,
              VK_ACCESS_2_HOST_READ_BIT);
  g_picks.push_back({std::move(buffer), {}});
}

void LogPointer(const Pointer& p) {
  if (!g_mouse.on || (p.a == g_mouse.a && p.b == g_mouse.b && CurrentObject() == g_mouse.object)) return;
  g_mouse.a = p.a;
  g_mouse.b = p.b;
  g_mouse.object = CurrentObject();
  Log("mouse: outline %d / %d, object now %d, pointer %d,%d", p.a, p.b, static_cast<int>(g_mouse.object), p.x, p.y);
}

// A vsync without a new composite: the live image stays, becomes the held one, or goes (the
// GS picture shows).
void Show(LiveStep step) {
  if (step == LiveStep::kShowHold) g_live = g_hold;
  if (step == LiveStep::kClear) g_live = {};
}

// What became of a composite of the displayed buffer's records.
enum class Composed {
  kMade,           // it is the live image
  kNotMade,        // it could not be made: the live image stays as it was
  kNothingNative,  // the ownership plane holds no native pixel: the records are not this frame's
  kGsPicture,      // a texture the GS rendered could not be decoded again: the GS picture shows
};

bool AnyNative(const uint32_t* owner, size_t n) {
  return std::any_of(owner, owner + n, [](uint32_t w) { return (w & mrvfx::kOwnerNative) != 0; });
}

// One composite of the displayed buffer's records over the GS frame.
Composed Compose(ParallelGS::GSInterface& gs, const std::vector<const Stored*>& list, uint32_t fbp,
                 const LiveDecision& d) {
  Vulkan::Device& device = *KeptDevice();
  Region region = MakeRegion(*list.front());
  region.margin = d.margins ? WidescreenMargin(region, *list.front()) : 0;
  const int scale = FitScale(device, region, ScaleSetting());

  for (const Stored* s : list) {
    if (!s->gs_rendered) continue;
    const uint8_t* main = GsMemory(gs);
    if (!main) return Composed::kNotMade;
    // The texture it was captured with is the mirror's, not what the GS drew.
    if (!RetextureGsRendered(list, main)) return Composed::kGsPicture;
    break;
  }

  // The redraw needs nothing of the GS frame: it goes to the GPU first, which draws it while
  // the CPU waits for the GS and decodes the frame and its planes.
  const bool owner = mrvfx::OwnerPlaneOn();
  TimestampSet stamps;
  TimestampSet* ts = mrvprof::g_on ? &stamps : nullptr;
  GpuTarget target, target1;
  {
    mrvprof::Scope timer(mrvprof::kLiveRecord);
    Vulkan::CommandBufferHandle redraw = device.request_command_buffer();
    Timestamp(*redraw, ts, 0);
    target = RenderGpu(*redraw, list, region, scale, nullptr);
    Timestamp(*redraw, ts, 1);
    if (!owner && scale >= 2) target1 = RenderGpu(*redraw, list, region, 1, nullptr);
    Timestamp(*redraw, ts, 2);
    device.submit(redraw);
  }
  const GpuTarget& one = owner || scale < 2 ? target : target1;

  const uint8_t* vram = nullptr;
  {
    mrvprof::Scope timer(mrvprof::kLiveWait);
    vram = mrvfx::PreVram(fbp);
    gs.flush();
    if (!vram) vram = GsMemory(gs);
  }
  if (!vram) return Composed::kNotMade;

  const size_t n = size_t{region.width} * region.height;
  mrvfx::PixelBox held;  // GS pixels whose colour already holds the deferred effect draws
  {
    mrvprof::Scope timer(mrvprof::kLiveDecode);
    DecodeGs(vram, region, g_gsbuf);
    const mrvfx::Surface surface{region.fbp, region.fbw,  region.psm,   region.zbp,
                                 region.zpsm, region.width, region.height};
    bool after_effect = false;
    if (!owner || !mrvfx::OwnerPlane(surface, g_gsbuf, &after_effect)) {
      g_gsbuf.resize(2 * n);
      g_gsbuf.resize(3 * n, 0);
    } else if (!after_effect && !AnyNative(g_gsbuf.data() + 2 * n, n)) {
      // The GS drew over all of the native geometry: the records' effect draws and the
      // redraw in the widescreen margins belong to no pixel of this frame.
      return Composed::kNothingNative;
    }
    held = mrvfx::OverlayColour(surface, g_gsbuf);
  }
  const std::vector<uint32_t> held_blocks =
      owner && g_gsbuf.size() >= 3 * n ? HeldBlocks(g_gsbuf.data() + 2 * n, region.width, region.height, held, region.margin)
                                       : std::vector<uint32_t>();

  mrvprof::Scope record_timer(mrvprof::kLiveRecord);
  Vulkan::BufferCreateInfo info;
  info.domain = StreamDomain(device, false);
  info.size = g_gsbuf.size() * sizeof(uint32_t);
  info.usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  Vulkan::BufferHandle planes = device.create_buffer(info, g_gsbuf.data());
  if (!planes) {
    Log("vsync %u: the GS frame buffer could not be created; no composite", LastVsync());
    return Composed::kNotMade;
  }
  Vulkan::BufferHandle blocks;
  if (!held_blocks.empty()) {
    info.size = held_blocks.size() * sizeof(uint32_t);
    blocks = device.create_buffer(info, held_blocks.data());
  }
  Vulkan::CommandBufferHandle cmd = device.request_command_buffer();
  // The redraw's targets, written by the submission before, are read from here on.
  cmd->barrier(VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_WRITE_BIT,
               VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT,
               VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_TRANSFER_READ_BIT);

  const uint32_t w = target.width, h = target.height;
  Vulkan::ImageHandle composite =
      CompositeImage(device, g_composites, w, h, VK_FORMAT_R8G8B8A8_UNORM,
                     VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                         VK_IMAGE_USAGE_STORAGE_BIT);
  Vulkan::ImageHandle composite_depth =
      CompositeImage(device, g_composite_depths, w, h, VK_FORMAT_R32_UINT, VK_IMAGE_USAGE_STORAGE_BIT);
  const Vulkan::Buffer* taken = KeptBuffer(g_taken, device, std::max<VkDeviceSize>(16 * n, 16),
                                          VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
  const int strength = mrvcfg::GetInt("renderer.shadows");
  const bool shadowing = strength > 0 && ShadowProgram();
  // Written only for the shadows; without them the composite binds it and never writes it.
  const uint64_t wide_n = uint64_t{region.width + 2 * region.margin} * region.height;
  const Vulkan::Buffer* depth_ranges = KeptBuffer(g_depth_ranges, device, shadowing ? 8 * wide_n : 8,
                                                  VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
  if (!target.Complete() || !one.Complete() || !composite || !composite_depth || !taken || !depth_ranges) {
    Log("vsync %u: no composite (an image or buffer could not be created)", LastVsync());
    return Composed::kNotMade;  // the unsubmitted command buffer is dropped
  }
  // A kept image may have been read by an earlier vsync's work (its present, a screenshot).
  for (const Vulkan::Image* image : {composite.get(), composite_depth.get()}) {
    cmd->image_barrier(*image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                       VK_ACCESS_2_MEMORY_WRITE_BIT, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                       VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT);
  }

  const Shadows shadows = shadowing ? DrawShadows(*cmd, list, region) : Shadows{};

  // One invocation per GS pixel, each with its scale x scale samples, in 8 x 8 groups.
  const CompositePush push{static_cast<int32_t>(region.width), static_cast<int32_t>(region.height), scale,
                           CompositeThreshold(), 1.0f / region.zscale, owner ? 1 : 0,
                           static_cast<int32_t>(region.margin)};
  cmd->set_program(CompositeProgram(owner, shadowing));
  cmd->set_texture(0, 0, target.colour->get_view(), Vulkan::StockSampler::NearestClamp);
  cmd->set_texture(0, 1, target.depth->get_view(), Vulkan::StockSampler::NearestClamp);
  cmd->set_texture(0, 2, one.colour->get_view(), Vulkan::StockSampler::NearestClamp);
  cmd->set_texture(0, 3, one.depth->get_view(), Vulkan::StockSampler::NearestClamp);
  cmd->set_storage_buffer(0, 4, *planes);
  cmd->set_storage_texture(0, 5, composite->get_view());
  cmd->set_storage_texture(0, 6, composite_depth->get_view());
  cmd->set_storage_buffer(0, 8, *taken);
  cmd->set_storage_buffer(0, 9, *depth_ranges);
  cmd->push_constants(&push, 0, sizeof push);
  cmd->dispatch(Groups(region.width + 2 * region.margin), Groups(region.height), 1);
  ComputeBarrier(*cmd);

  if (shadowing) {
    ShadowPass(*cmd, shadows, region, *target.depth, *composite, *composite_depth, *depth_ranges, strength);
  }
  if (d.post_state == 1 || mrvfx::Overlay(fbp)) {
    // Samples that show the GS's colour where it already holds the deferred draws get it back
    // once those draws are replayed: each effect reaches each pixel once.
    mrvfx::Replay(*cmd, fbp, scale, region.width, region.height, *composite, *composite_depth, region.margin, [&] {
      if (!blocks) return;
      const uint32_t count = static_cast<uint32_t>(held_blocks.size());
      const RestorePush restore{static_cast<int32_t>(region.width), static_cast<int32_t>(region.height), scale,
                                static_cast<int32_t>(region.margin), static_cast<int32_t>(count)};
      cmd->set_program(RestoreProgram());
      cmd->set_storage_buffer(0, 4, *planes);
      cmd->set_storage_buffer(0, 7, *blocks);
      cmd->set_storage_buffer(0, 8, *taken);
      cmd->set_storage_texture(0, 5, composite->get_view());
      cmd->push_constants(&restore, 0, sizeof restore);
      cmd->dispatch(std::min(count, 65535u), (count + 65534) / 65535, 1);
      ComputeBarrier(*cmd);
    });
  }
  mrvfx::Pmode(*cmd, gs, scale, region.width + 2 * region.margin, region.height, *composite, *composite_depth);
  ComputeBarrier(*cmd);
  mrvskin::ResolveMv(*cmd, *composite, *target.colour, *target.depth, target.motion, *planes, scale,
                     1.0f / region.zscale, owner, static_cast<int>(region.width), static_cast<int>(region.margin));

  const Pointer pointer = ReadPointer(region);
  LogPointer(pointer);
  if (OutlineProgram() && (pointer.a || pointer.b || (pointer.hoverable && pointer.in_game))) {
    Outline(*cmd, target, *composite, pointer, region, scale);
  }
  if (pointer.in_game && g_picks.size() <= kMaxPendingPicks) Pick(*cmd, target, pointer, region, scale);

  // The presentation blits the composite; screenshots and read-backs copy it.
  cmd->barrier(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
               VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT |
                   VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT,
               VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_READ_BIT |
                   VK_ACCESS_2_TRANSFER_READ_BIT);
  Timestamp(*cmd, ts, 3);
  const bool stamped = ts && CopyTimestamps(*cmd, stamps);
  {
    mrvprof::Scope timer(mrvprof::kLiveSubmit);
    Vulkan::Fence fence;
    device.submit(cmd, &fence);
    if (!g_picks.empty() && !g_picks.back().fence) g_picks.back().fence = fence;
    if (stamped) stamps.fence = fence;
  }
  DrainPicks(device);
  if (stamped) {
    stamps.vsync = LastVsync();
    g_ts.push_back(std::move(stamps));
  }
  CollectTimestamps(device);

  g_live = {composite, region.width, region.height, region.margin, scale};
  if (d.good) {
    g_hold = g_live;
    g_good_vsync = VsyncCount();
  }
  g_live_frames += 1;
  return Composed::kMade;
}

void Live(ParallelGS::GSInterface& gs) {
  if (!ResourcesReady() || !KeptDevice()) return;
  uint32_t fbp = 0;
  const std::vector<const Stored*> list = DisplayList(gs, &fbp);
  const int32_t gen = CaptureGeneration(fbp);
  LiveFacts facts;
  facts.list_empty = list.empty();
  facts.live_exists = static_cast<bool>(g_live.image);
  facts.hold_exists = static_cast<bool>(g_hold.image);
  facts.since_good = VsyncCount() - g_good_vsync;
  facts.same_capture = fbp == g_last_fbp && gen == g_last_gen;
  const char* why = "";
  const auto flat = [&] { return FlatFrame(gs, fbp); };
  const LiveDecision d = DecideLive(facts, flat, [&] { return mrvfx::PostState(fbp, &why); });
  if (d.new_capture) {
    g_last_fbp = fbp;
    g_last_gen = gen;
  }
  if (d.refused && g_last_why != why) {
    Log("vsync %u: post effect not replayable (%s; started by %s): %s", LastVsync(), why, mrvfx::PostTrigger(fbp),
        d.step == LiveStep::kShowHold ? "holding the last frame" : "drawn without it");
    g_last_why = why;
  }
  if (d.step != LiveStep::kCompose) {
    Show(d.step);
    return;
  }
  switch (Compose(gs, list, fbp, d)) {
    case Composed::kMade:
      break;
    case Composed::kNotMade:
      g_last_fbp = 0xFFFFFFFF;  // tried again at the next vsync
      break;
    case Composed::kNothingNative: {
      // As for a buffer without records, from this vsync on.
      DropList(fbp);
      facts.list_empty = true;
      Show(DecideLive(facts, flat, [] { return 0; }).step);
      return;
    }
    case Composed::kGsPicture:
      g_live = {};
      break;
  }
}

// What the game's data made the renderer keep, each beside its budget (MiB).
void LogCaches(uint32_t vsync) {
  const CaptureMemory c = CaptureBytes();
  auto mib = [](uint64_t bytes) { return static_cast<unsigned long long>((bytes + (1 << 19)) >> 20); };
  Log("vsync %u: kept: texture images %llu of %llu MiB (%zu), captured records %llu of %llu MiB, their textures "
      "%llu of %llu MiB, decoded textures %llu of %llu MiB, motion history %llu of %llu MiB (set 0), %llu of %llu "
      "MiB (skinned)",
      vsync, mib(TextureImageBytes()), mib(TextureImageBudget()), TextureImages(), mib(c.records),
      mib(c.records_budget), mib(c.textures), mib(c.textures_budget), mib(c.cache), mib(c.cache_budget),
      mib(mrvskin::Set0History().Bytes()), mib(mrvskin::Set0History().Budget()), mib(mrvskin::SkinHistory().Bytes()),
      mib(mrvskin::SkinHistory().Budget()));
}

}  // namespace

bool FlatFrame(ParallelGS::GSInterface& gs, uint32_t fbp) {
  const uint8_t* vram = GsMemory(gs);
  if (!vram || fbp > kFlatMaxFbp) return false;
  const uint8_t* base = vram + size_t{fbp} * 8192;
  std::unordered_map<uint32_t, uint32_t> counts;
  uint32_t mode = 0, best = 0;
  std::vector<uint32_t> samples(kFlatSamples);
  for (uint32_t i = 0; i < kFlatSamples; ++i) {
    std::memcpy(&samples[i], base + size_t{i} * kFlatStride * 4, 4);
    const uint32_t key = samples[i] & 0xF0F0F0;
    const uint32_t c = ++counts[key];
    if (c > best) {
      best = c;
      mode = key;
    }
  }
  auto channel = [](uint32_t v, int c) { return static_cast<int>((v >> (8 * c)) & 0xFF); };
  if (channel(mode, 0) + channel(mode, 1) + channel(mode, 2) < 40) return false;
  uint32_t flat = 0;
  for (uint32_t s : samples) {
    bool near = true;
    for (int c = 0; c < 3; ++c) {
      const int d = channel(s, c) - channel(mode, c);
      near = near && d >= -4 && d <= 20;  // within 12 of the bucket's centre
    }
    flat += near;
  }
  return 4 * flat > kFlatQuorum;
}

void Vsync(uint32_t vsync, ParallelGS::GSInterface& gs, bool live) {
  XferFlush();
  BeginVsync(vsync);
  ResetObject();
  // Before the effect replay's vsync forgets which buffers the GS drew into.
  DropListsPastUse();
  ListShown(DisplayedFbp(gs));
  {
    mrvprof::Scope timer(mrvprof::kFxVsync);
    mrvfx::Vsync(vsync, gs);
  }
  {
    mrvprof::Scope timer(mrvprof::kOther);
    mrvskin::Vsync(vsync);
  }
  if (LiveCompositing() && live) Live(gs);
  const bool shot = TakeShotAt(vsync);
  if (shot) Shot(vsync, gs);
  // At the renderer's own 600th vsync, 1200th, ..., whatever numbers the game's messages
  // carry.
  const bool stats_due = (VsyncCount() + 1) % kStatsPeriod == 0;
  if (stats_due) {
    const CaptureCounters& c = Counters();
    Log("vsync %u: %llu batches, %llu vertices, %llu live composites so far", vsync,
        static_cast<unsigned long long>(c.batches), static_cast<unsigned long long>(c.vertices),
        static_cast<unsigned long long>(g_live_frames));
  }
  TrimTextureImages();
  if (CaptureBuffers() > kMaxCaptureBuffers) ClearCaptures();
  if (stats_due || shot) LogCaches(vsync);
  EndVsync();
  mrvprof::Vsync(vsync, stats_due);
}

const Vulkan::ImageHandle* LiveImage(uint32_t* width, uint32_t* height, uint32_t* margin) {
  if (width) *width = g_live.width;
  if (height) *height = g_live.height;
  if (margin) *margin = g_live.margin;
  return &g_live.image;
}

int Scale() { return g_live.image ? g_live.scale : ScaleSetting(); }

uint64_t LiveComposites() { return g_live_frames; }

void DropLiveImages() {
  g_live = {};
  g_hold = {};
  g_last_fbp = 0xFFFFFFFF;
}

}  // namespace mrvnative
