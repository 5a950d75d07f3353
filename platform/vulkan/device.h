// Vulkan::Device: everything that is made and submitted on one Context's device.
//
//   Vulkan::Device device;
//   device.set_context(context);      // the context must outlive the device
//   device.init_frame_contexts(4);
//   per frame:  ... record, submit ...;  device.next_frame_context();
//
// Frame contexts and deferred deletion. Work is recorded and submitted inside the current
// frame context; next_frame_context() waits for the submissions of the frame context it
// comes round to and recycles its command buffers, descriptor sets and transient memory.
// Buffers, images and timestamps whose last handle is dropped are destroyed only once the
// GPU is done with every submission that may use them, so a handle may be dropped right
// after recording a command that uses it:
//   - released while no command buffer is being recorded (and no upload is pending): freed
//     as soon as the submissions made so far have completed (checked at submit, creation,
//     next_frame_context and wait_idle);
//   - released while one is being recorded: freed once every command buffer open then has
//     been submitted and completed, and at the latest when its frame context comes round.
// So memory stays bounded even when a device is not advanced for a while (a window that
// skips presents). Whoever owns a device advances it once per frame (the WSI does it in
// begin_frame for a windowed device); wait_idle() waits for the GPU and frees all it can.
//
// Submission order is the single queue's order: uploads made by create_buffer/create_image
// are submitted before the next submit's command buffer, so work recorded afterwards sees
// them. A Fence from submit() tells when that submission is done.
//
// Threads: the device may be used from several threads (creation, release, submit and
// next_frame_context are locked); each recording thread uses its own thread index
// (Util::register_thread_index).
//
// The pipeline cache file is this device's cache with a header: 16 bytes pipelineCacheUUID,
// 8 bytes FNV-1 64-bit hash (little-endian) of the rest, then the driver's cache data.
// init_pipeline_cache() checks the header and logs data it gives up: "Creating a fresh
// pipeline cache." (under 24 bytes), "Pipeline cache UUID changed." or "Pipeline cache is
// corrupt, creating a fresh cache."; no data, or data it takes, is not logged.
#pragma once
#include <volk.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vulkan/buffer.h"
#include "platform/vulkan/command_buffer.h"
#include "platform/vulkan/context.h"
#include "platform/vulkan/fence.h"
#include "platform/vulkan/image.h"
#include "platform/vulkan/memory.h"
#include "platform/vulkan/query.h"
#include "platform/vulkan/sampler.h"
#include "platform/vulkan/shader.h"

namespace Vulkan {

struct FrameContext;
struct ThreadFrame;
class WSI;

class Device {
public:
  struct Stats {
    uint64_t buffers_alive = 0;     // created and not yet destroyed
    uint64_t images_alive = 0;
    uint64_t pending_deletions = 0; // released, waiting for their frame's fence
    uint64_t memory_objects = 0;    // VkDeviceMemory objects
    uint64_t pipelines = 0;         // graphics and compute pipelines made
  };

  Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  ~Device();

  // Binds the device to a context (which must outlive it); starts with 2 frame contexts.
  void set_context(const Context& context);
  // Waits for the GPU and starts over with `count` frame contexts; call it before recording.
  void init_frame_contexts(unsigned count);
  void next_frame_context();
  void wait_idle();

  // Null on failure (logged). With initial data: info.size bytes are copied in.
  BufferHandle create_buffer(const BufferCreateInfo& info, const void* initial = nullptr);
  // initial: one entry per level and layer, index level * layers + layer (see image.h).
  ImageHandle create_image(const ImageCreateInfo& info, const ImageInitialData* initial = nullptr);

  // CPU address of a host-visible buffer (null otherwise). READ invalidates the CPU view of
  // memory that is not coherent; unmapping with WRITE flushes it. The mapping is persistent:
  // unmap only publishes the writes.
  void* map_host_buffer(const Buffer& buffer, MemoryAccessFlags access);
  void* map_host_buffer(const Buffer& buffer, MemoryAccessFlags access, VkDeviceSize offset,
                        VkDeviceSize size);
  void unmap_host_buffer(const Buffer& buffer, MemoryAccessFlags access);
  void unmap_host_buffer(const Buffer& buffer, MemoryAccessFlags access, VkDeviceSize offset,
                         VkDeviceSize size);

  // See shader.h. Sizes are in bytes; code must be 4-byte aligned SPIR-V.
  Program* request_program(const void* vert_code, size_t vert_bytes, const void* frag_code,
                           size_t frag_bytes, const ResourceLayout* vert_layout,
                           const ResourceLayout* frag_layout);
  // constants: the values of the compute stage's constant_id 0 .. constant_count - 1 (at
  // most kMaxConstantIds); each set of values makes a program of its own.
  Program* request_program(const void* comp_code, size_t comp_bytes,
                           const ResourceLayout* layout, const uint32_t* constants = nullptr,
                           uint32_t constant_count = 0);

  CommandBufferHandle request_command_buffer(
      CommandBuffer::Type type = CommandBuffer::Type::Generic);
  // Ends and submits the command buffer (the handle is cleared). fence: receives the
  // submission's fence when not null.
  void submit(CommandBufferHandle& cmd, Fence* fence = nullptr);

  VkSampler get_stock_sampler(StockSampler sampler) const;

  // Pipeline cache (format above). persistent_mapping is accepted and ignored. True when a
  // cache exists afterwards (loaded or fresh).
  bool init_pipeline_cache(const void* data, size_t size, bool persistent_mapping = false);
  // Bytes get_pipeline_cache_data writes now: the driver's size + 24; 0 on failure.
  size_t get_pipeline_cache_size();
  // False when size is too small for the current data or the driver fails.
  bool get_pipeline_cache_data(uint8_t* data, size_t size);

  const Context& get_context() const { return *context_; }
  VkDevice get_device() const { return device_; }
  const VolkDeviceTable& get_device_table() const { return *table_; }
  const VkPhysicalDeviceProperties& get_gpu_properties() const { return context_->get_gpu_props(); }
  const VkPhysicalDeviceMemoryProperties& get_memory_properties() const {
    return context_->get_mem_props();
  }
  const uint8_t* get_device_uuid() const { return context_->get_device_uuid(); }
  // Nanoseconds per timestamp tick.
  double get_timestamp_period() const {
    return context_->get_gpu_props().limits.timestampPeriod;
  }

  // The current swapchain image's view, between WSI::begin_frame and WSI::end_frame.
  const ImageView& get_swapchain_view() const;

  Stats get_stats() const;

private:
  friend class CommandBuffer;
  friend struct FrameContext;
  friend class TransientRing;
  friend class WSI;
  friend class FenceHolder;
  friend class QueryPoolResult;
  friend struct BufferDeleter;
  friend struct ImageDeleter;
  friend struct QueryDeleter;
  friend struct CommandBufferDeleter;

  struct Garbage {
    enum class Kind : uint8_t { Internal, Buffer, Image } kind = Kind::Internal;
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkImageView word_view = VK_NULL_HANDLE;
    VkBuffer buffer = VK_NULL_HANDLE;
    Allocation memory{};
    VkQueryPool query_pool = VK_NULL_HANDLE;
    uint32_t query_index = 0;
  };
  struct QuerySlot {
    VkQueryPool pool;
    uint32_t index;
  };

  void destroy();
  void destroy_frame_contexts();
  void recycle_frame(FrameContext& frame);
  void release_garbage(std::vector<Garbage>& garbage);
  void defer(Garbage&& garbage);
  // With no command buffer open and no upload pending, everything released so far is
  // referenced only by submitted work: stamp it with the last submission.
  void stamp_if_quiet_locked();
  void sweep_locked();
  ThreadFrame& thread_frame(unsigned thread_index);
  void begin_upload_locked();
  VkCommandBuffer begin_command_buffer_locked(ThreadFrame& frame);
  void note_upload_locked(VkDeviceSize bytes);
  bool submit_locked(VkCommandBuffer cmd, VkSemaphore signal_binary, uint64_t* value);
  uint64_t current_timeline_value() const;
  bool wait_timeline(uint64_t value, uint64_t timeout_ns) const;
  VkDescriptorSetLayout request_set_layout(const DescriptorKind* kinds,
                                           const VkShaderStageFlags* stages);
  Program* finish_program(std::unique_ptr<Program> program, uint64_t hash,
                          const ResourceLayout* const* layouts, const VkShaderStageFlags* stages,
                          unsigned stage_count);
  VkPipeline request_graphics_pipeline(const CommandBuffer::PipelineKey& key, Program& program);
  bool create_raw_buffer(VkDeviceSize size, VkBufferUsageFlags usage, BufferDomain domain,
                         VkBuffer* buffer, Allocation* memory);
  void destroy_raw_buffer(VkBuffer buffer, const Allocation& memory);
  QuerySlot acquire_query_slot();
  void release_command_buffer(CommandBuffer* cmd);
  // WSI hooks.
  void set_acquire_semaphore(VkSemaphore semaphore);
  void set_swapchain_view(const ImageView* view) { swapchain_view_ = view; }
  bool present_ready(VkSemaphore signal);
  ImageHandle wrap_swapchain_image(VkImage image, const ImageCreateInfo& info);

  const Context* context_ = nullptr;
  VkDevice device_ = VK_NULL_HANDLE;
  const VolkDeviceTable* table_ = nullptr;
  VkQueue queue_ = VK_NULL_HANDLE;
  MemoryAllocator allocator_;

  mutable std::mutex mutex_;  // queue, frames, garbage, caches
  VkSemaphore timeline_ = VK_NULL_HANDLE;
  uint64_t timeline_value_ = 0;
  std::vector<std::unique_ptr<FrameContext>> frames_;
  unsigned frame_index_ = 0;
  VkCommandBuffer upload_cmd_ = VK_NULL_HANDLE;  // pending uploads, submitted first
  VkDeviceSize upload_bytes_ = 0;                // staged by upload_cmd_
  unsigned open_cmds_ = 0;                       // requested and not yet submitted or dropped
  std::deque<std::pair<uint64_t, Garbage>> timed_garbage_;  // free once the value completes
  VkSemaphore acquire_semaphore_ = VK_NULL_HANDLE;
  bool swapchain_touched_ = false;  // a submission since acquire handled the image
  const ImageView* swapchain_view_ = nullptr;

  VkSampler samplers_[static_cast<int>(StockSampler::Count)] = {};
  VkPipelineCache pipeline_cache_ = VK_NULL_HANDLE;
  std::unordered_map<uint64_t, std::unique_ptr<Program>> programs_;
  std::unordered_map<std::string, VkDescriptorSetLayout> set_layouts_;
  std::unordered_map<std::string, VkPipeline> pipelines_;
  std::vector<VkQueryPool> query_pools_;
  std::vector<QuerySlot> free_queries_;

  std::atomic<uint64_t> buffers_alive_{0};
  std::atomic<uint64_t> images_alive_{0};
};

}  // namespace Vulkan
