// The ownership GS: a second, exact GS on a Vulkan context and device of its own, fed with
// the walker's copy of the stream (native batches draw the marker colour, deferred effect
// draws are left out) by an owner thread through a queue. The main thread waits for that
// thread only when it needs the ownership GS's memory.
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "config/mrvcfg.h"
#include "host/mrvprof.h"
#include "native/fx_internal.h"
#include "native/gif_parser.h"
#include "native/mrvfx_test.h"
#include "platform/gs/gs_core.h"
#include "platform/gs/gs_interface.h"
#include "platform/vulkan/kit.h"

namespace mrvfx {

ByteBuffer g_obuf;
uint32_t g_obuf_path = 0;

void ByteBuffer::Reserve(size_t n) {
  if (n <= capacity) return;
  const size_t next = std::max(n + 0x40000, 2 * capacity);
  auto bigger = std::make_unique_for_overwrite<uint8_t[]>(next);
  if (size) std::memcpy(bigger.get(), data.get(), size);
  data = std::move(bigger);
  capacity = next;
}

void BuildReplayProgram(Vulkan::Device* device);

namespace {

constexpr uint32_t kOwnCall = 254;
constexpr uint32_t kOwnFlush = 255;
constexpr size_t kHandOverBytes = 0x7FFFF;

bool g_init = false;
bool g_own_on = true;
Vulkan::Device* g_dev = nullptr;
// Live, like the owner thread that uses them, until the process ends: never destroyed
// under a thread still drawing.
Vulkan::Context* g_own_ctx = nullptr;
Vulkan::Device* g_own_dev = nullptr;
ParallelGS::GSInterface* g_own = nullptr;

struct OwnItem {
  uint32_t code = 0;
  ByteBuffer bytes;
  std::function<void()> call;
};

struct Worker {
  std::mutex mutex;
  std::condition_variable work;  // a new item
  std::condition_variable idle;  // the queue ran empty, or room came free for a waiting producer
  std::deque<OwnItem> queue;
  std::vector<ByteBuffer> spare;
  bool busy = false;
  size_t queued_bytes = 0;
  size_t peak_bytes = 0;
  bool waiting_for_room = false;
  bool stop = false;  // only the tests' reset stops the thread
  std::thread thread;
};
Worker* g_worker = nullptr;  // lives, with its thread, until the process ends

void OwnerThread(Worker* w) {
  Util::register_thread_index(0);
  std::unique_lock lock(w->mutex);
  for (;;) {
    w->work.wait(lock, [&] { return !w->queue.empty() || w->stop; });
    if (w->queue.empty()) return;
    OwnItem item = std::move(w->queue.front());
    w->queue.pop_front();
    w->busy = true;
    lock.unlock();
    const size_t bytes = item.bytes.size;
    if (item.code == kOwnFlush) {
      g_own->flush();
    } else if (item.code == kOwnCall) {
      item.call();
    } else {
      g_own->gif_transfer(item.code, item.bytes.data.get(), item.bytes.size);
    }
    item.call = nullptr;  // what it holds goes before anyone sees the thread idle
    item.bytes.Clear();
    lock.lock();
    w->queued_bytes -= bytes;
    if (item.bytes.capacity) w->spare.push_back(std::move(item.bytes));
    w->busy = false;
    if (w->queue.empty() || w->waiting_for_room) w->idle.notify_all();
  }
}

// Queues an item; returns a spare buffer (emptied, its capacity kept) when asked for one.
ByteBuffer Push(OwnItem&& item, bool take_spare) {
  Worker& w = *g_worker;
  ByteBuffer next;
  {
    std::unique_lock lock(w.mutex);
    if (w.queued_bytes > kMaxOwnQueued) {
      mrvprof::Scope timer(mrvprof::kOwnWait);
      w.waiting_for_room = true;
      w.idle.wait(lock, [&] { return w.queued_bytes <= kMaxOwnQueued; });
      w.waiting_for_room = false;
    }
    w.queued_bytes += item.bytes.size;
    w.peak_bytes = std::max(w.peak_bytes, w.queued_bytes);
    w.queue.push_back(std::move(item));
    if (take_spare && !w.spare.empty()) {
      next = std::move(w.spare.back());
      w.spare.pop_back();
    }
  }
  w.work.notify_one();
  next.Clear();
  return next;
}

bool StartOwnGs() {
  Vulkan::Context::init_loader(nullptr);
  auto ctx = std::make_unique<Vulkan::Context>();
  ctx->set_num_thread_indices(1);
  if (ctx->init_instance_and_device(nullptr, 0, nullptr, 0, 0x640)) {
    g_own_ctx = ctx.release();
    g_own_dev = new Vulkan::Device();
    g_own_dev->set_context(*g_own_ctx);
    g_own_dev->init_frame_contexts(4);
    ParallelGS::GSOptions o;
    o.super_sampling = 1;
    o.vram_size = kGsBytes;
    o.dynamic_super_sampling = false;
    o.ordered_super_sampling = true;
    o.super_sample_textures = false;
    auto own = std::make_unique<ParallelGS::GSInterface>();
    if (own->init(g_own_dev, o)) g_own = own.release();
  }
  // Creating an instance points the loader's instance entry points at it.
  if (g_dev) volkLoadInstance(g_dev->get_context().get_instance());
  return g_own != nullptr;
}

// Copies pages [first, first + count) (wrapping) of the GS's memory to the same offsets.
void CopyPages(ParallelGS::GSInterface& gs, uint32_t first, uint32_t count, uint8_t* to) {
  for (uint32_t i = 0; i < count;) {
    const uint32_t page = (first + i) & (kPages - 1);
    const uint32_t run = std::min(count - i, kPages - page);
    if (const auto* src = static_cast<const uint8_t*>(gs.map_vram_read(size_t{page} * kPageBytes, size_t{run} * kPageBytes))) {
      std::memcpy(to + size_t{page} * kPageBytes, src, size_t{run} * kPageBytes);
    }
    i += run;
  }
}

// Registers the ownership GS takes over from the main GS when it starts late: every one
// that holds state (not the kicks, transfers and signals).
constexpr uint32_t kSeedRegisters[] = {
    reg::kPrim,  reg::kRgbaq,      reg::kSt,       reg::kUv,       reg::kTex0,      reg::kTex0 + 1,
    reg::kClamp, reg::kClamp + 1,  reg::kFog,      reg::kTex1,     reg::kTex1 + 1,  reg::kXyOffset,
    reg::kXyOffset + 1, reg::kPrmodeCont, reg::kPrmode, reg::kTexClut, reg::kScanMsk, reg::kMipTbp1,
    reg::kMipTbp1 + 1, reg::kMipTbp2, reg::kMipTbp2 + 1, reg::kTexA, reg::kFogCol, reg::kScissor,
    reg::kScissor + 1, reg::kAlpha, reg::kAlpha + 1, reg::kDimX, reg::kDthe, reg::kColClamp,
    reg::kTest, reg::kTest + 1, reg::kPabe, reg::kFba, reg::kFba + 1, reg::kFrame,
    reg::kFrame + 1, reg::kZbuf, reg::kZbuf + 1, reg::kBitBltBuf, reg::kTrxPos, reg::kTrxReg,
};

}  // namespace

bool OwnOn() { return g_own != nullptr; }

bool OwnThreaded() { return g_worker != nullptr; }

bool Init(Vulkan::Device* device) {
  if (g_init) return true;  // a retried set-up keeps the one ownership GS and thread
  g_init = true;
  g_dev = device;
  ParseTrace(mrvcfg::CStr("debug.fx_trace"));
  const std::string owner = mrvcfg::Get("debug.native_owner");
  if (!owner.empty()) g_own_on = std::strtol(owner.c_str(), nullptr, 0) != 0;
  if (g_own_on && !StartOwnGs()) {
    Log("ownership GS: init failed");
    g_own_on = false;
  }
  const std::string thread = mrvcfg::Get("debug.owner_thread");
  if (g_own && (thread.empty() || std::strtol(thread.c_str(), nullptr, 0) != 0)) {
    g_worker = new Worker();
    g_worker->thread = std::thread(OwnerThread, g_worker);
  }
  if (device) BuildReplayProgram(device);
  Log("on: ownership %s (marker %06x), effect replay, %zu trace vsyncs",
      !g_own ? "off" : g_worker ? "exact (second GS, own thread)" : "exact (second GS)", kMarker, TraceCount());
  return true;
}

void OwnAd(uint32_t r, uint64_t value) {
  const uint64_t packet[4] = {0x1000000000008001ull, ps2host::gif::kDescAd, value, r};
  g_obuf.Append(packet, sizeof packet);
}

void OwnHandOver() {
  if (!g_worker || g_obuf.Empty()) return;
  g_obuf = Push(OwnItem{g_obuf_path, std::move(g_obuf), {}}, true);
}

void OwnFlush(uint32_t path) {
  if (!g_own) {
    g_obuf.Clear();
    return;
  }
  if (g_worker) {
    g_obuf_path = path;
    if (g_obuf.size > kHandOverBytes) OwnHandOver();
    return;
  }
  g_own->gif_transfer(path, g_obuf.data.get(), g_obuf.size);
  g_obuf.Clear();
}

void OwnSync() {
  if (!g_worker) return;
  mrvprof::Scope timer(mrvprof::kOwnWait);
  OwnHandOver();
  std::unique_lock lock(g_worker->mutex);
  g_worker->idle.wait(lock, [] { return g_worker->queue.empty() && !g_worker->busy; });
}

void OwnSnapshot(uint32_t fbp, const PostFrame& pf, const std::shared_ptr<SnapVram>& snap) {
  if (!g_own) return;
  // The frame's pages, and the Z buffers' for the overlay's depth.
  const uint32_t pages = std::min(pf.fbw * 16, kPages);
  std::vector<uint32_t> firsts = {fbp, pf.zbp};
  for (uint32_t k = 0; k < pf.native_zbp_count; ++k) {
    if (std::find(firsts.begin(), firsts.end(), pf.native_zbp[k]) == firsts.end()) firsts.push_back(pf.native_zbp[k]);
  }
  auto take = [snap, pages, firsts] {
    g_own->flush();
    snap->own.resize(kGsBytes);
    for (uint32_t first : firsts) CopyPages(*g_own, first, pages, snap->own.data());
  };
  if (g_worker) {
    OwnHandOver();
    Push(OwnItem{kOwnCall, {}, std::move(take)}, false);
  } else {
    take();
  }
}

void OwnVsync() {
  if (!g_own) return;
  if (!g_worker) {
    g_own->flush();
    return;
  }
  OwnHandOver();
  Push(OwnItem{kOwnFlush, {}, {}}, false);
  std::lock_guard lock(g_worker->mutex);
  if (!g_worker->spare.empty()) g_worker->spare.pop_back();  // one spare less a vsync: the list stays small
}

void SeedOwn(const uint8_t* vram, ParallelGS::GSInterface& gs) {
  ForgetPostFrames();
  SeedShadow(gs);
  if (!g_own || !vram) return;
  OwnSync();
  g_obuf.Clear();
  if (void* dst = g_own->map_vram_write(0, kGsBytes)) {
    std::memcpy(dst, vram, kGsBytes);
    g_own->end_vram_write(0, kGsBytes);
  }
  const ParallelGS::GsCore& main = gs.core();
  ParallelGS::GsCore& own = g_own->core();
  for (uint32_t r : kSeedRegisters) own.WriteRegister(r, main.Registers().Get(r));
  // The paths where the main GS has them; the bytes of a cut qword stay with the walker,
  // which sends the qword rewritten once it is whole.
  ps2host::gif::GifPath paths[4];
  for (uint32_t path = 0; path < 4; ++path) paths[path].st = main.Path(path).st;
  own.SeedGif(paths, main.GifQ());
}

size_t OwnQueuedPeak() {
  if (!g_worker) return 0;
  std::lock_guard lock(g_worker->mutex);
  return g_worker->peak_bytes;
}

ParallelGS::GSInterface* OwnGs() { return g_own; }

void test::Reset() {
  if (g_worker) {
    OwnSync();
    {
      std::lock_guard lock(g_worker->mutex);
      g_worker->stop = true;
    }
    g_worker->work.notify_one();
    g_worker->thread.join();
    delete g_worker;
    g_worker = nullptr;
  }
  delete g_own;
  delete g_own_dev;
  delete g_own_ctx;
  g_own = nullptr;
  g_own_dev = nullptr;
  g_own_ctx = nullptr;
  g_obuf.Clear();
  g_obuf_path = 0;
  g_init = false;
  g_own_on = true;
  g_dev = nullptr;
  ResetWalker();
  ResetRecord();
  ResetTrace();
}

Vulkan::Device* ReplayDevice() { return g_dev; }

}  // namespace mrvfx
