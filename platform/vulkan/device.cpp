#include "platform/vulkan/device.h"

#include <cstring>

#include "platform/vulkan/barriers.h"
#include "platform/vulkan/format.h"
#include "platform/vulkan/frame_context.h"
#include "platform/vulkan/kit_log.h"
#include "platform/vulkan/thread_index.h"

namespace Vulkan {

namespace {

constexpr uint32_t kQueriesPerPool = 64;
constexpr VkDeviceSize kUploadFlushBytes = 32ull << 20;

VkImageViewType ViewType(const ImageCreateInfo& info) {
  switch (info.type) {
    case VK_IMAGE_TYPE_1D:
      return info.layers > 1 ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
    case VK_IMAGE_TYPE_3D:
      return VK_IMAGE_VIEW_TYPE_3D;
    default:
      return info.layers > 1 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
  }
}

uint32_t Mip(uint32_t size, uint32_t level) {
  const uint32_t v = size >> level;
  return v ? v : 1;
}

constexpr VkPipelineStageFlags2 kAllStages = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
constexpr VkAccessFlags2 kAllAccess = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;

}  // namespace

// ---------------------------------------------------------------------------------------
// Handles

ImageCreateInfo ImageCreateInfo::immutable_2d_image(uint32_t width, uint32_t height,
                                                    VkFormat format) {
  ImageCreateInfo info;
  info.width = width;
  info.height = height;
  info.format = format;
  info.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
               VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  info.initial_layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  return info;
}

ImageCreateInfo ImageCreateInfo::render_target(uint32_t width, uint32_t height,
                                               VkFormat format) {
  ImageCreateInfo info;
  info.width = width;
  info.height = height;
  info.format = format;
  info.usage = (FormatHasDepth(format) || FormatHasStencil(format)
                    ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT
                    : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT) |
               VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
               VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  return info;
}

VkFormat ImageView::get_format() const { return image_->get_format(); }

Image::Image(Device* device, VkImage image, const Allocation& alloc, const ImageCreateInfo& info,
             bool owned, bool swapchain)
    : device_(device),
      image_(image),
      alloc_(alloc),
      info_(info),
      aspects_(FormatAspects(info.format)),
      owned_(owned),
      swapchain_(swapchain) {
  view_.image_ = this;
  word_view_.image_ = this;
}

uint32_t Image::get_width(uint32_t level) const { return Mip(info_.width, level); }
uint32_t Image::get_height(uint32_t level) const { return Mip(info_.height, level); }

void BufferDeleter::operator()(Buffer* buffer) const {
  Device::Garbage g;
  g.kind = Device::Garbage::Kind::Buffer;
  g.buffer = buffer->buffer_;
  g.memory = buffer->alloc_;
  buffer->device_->defer(std::move(g));
  delete buffer;
}

void ImageDeleter::operator()(Image* image) const {
  Device::Garbage g;
  g.kind = Device::Garbage::Kind::Image;
  g.view = image->view_.view_;
  g.word_view = image->word_view_.view_;
  if (image->owned_) {
    g.image = image->image_;
    g.memory = image->alloc_;
  } else {
    g.kind = Device::Garbage::Kind::Internal;
  }
  image->device_->defer(std::move(g));
  delete image;
}

void QueryDeleter::operator()(QueryPoolResult* query) const {
  Device::Garbage g;
  g.query_pool = query->pool_;
  g.query_index = query->index_;
  query->device_->defer(std::move(g));
  delete query;
}

void CommandBufferDeleter::operator()(CommandBuffer* cmd) const {
  cmd->device_->release_command_buffer(cmd);
}

void FenceHolder::wait() { device_->wait_timeline(value_, UINT64_MAX); }

bool FenceHolder::wait_timeout(uint64_t timeout_ns) {
  return device_->wait_timeline(value_, timeout_ns);
}

bool QueryPoolResult::is_signalled() {
  if (signalled_) return true;
  uint64_t data[2] = {0, 0};
  const VkResult r = device_->table_->vkGetQueryPoolResults(
      device_->device_, pool_, index_, 1, sizeof(data), data, sizeof(data),
      VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WITH_AVAILABILITY_BIT);
  if ((r == VK_SUCCESS || r == VK_NOT_READY) && data[1] != 0) {
    const uint32_t bits = device_->context_->get_timestamp_valid_bits();
    ticks_ = bits >= 64 || bits == 0 ? data[0] : data[0] & ((1ull << bits) - 1);
    signalled_ = true;
  }
  return signalled_;
}

// ---------------------------------------------------------------------------------------
// Device set-up and teardown

Device::Device() = default;

Device::~Device() { destroy(); }

void Device::destroy() {
  if (device_ == VK_NULL_HANDLE) return;
  wait_idle();
  destroy_frame_contexts();
  const auto& t = *table_;
  for (auto& p : pipelines_) t.vkDestroyPipeline(device_, p.second, nullptr);
  pipelines_.clear();
  for (auto& p : programs_) {
    Program& prog = *p.second;
    if (prog.compute_pipeline_) t.vkDestroyPipeline(device_, prog.compute_pipeline_, nullptr);
    t.vkDestroyPipelineLayout(device_, prog.layout_, nullptr);
    for (VkShaderModule m : {prog.vert_, prog.frag_, prog.comp_})
      if (m) t.vkDestroyShaderModule(device_, m, nullptr);
  }
  programs_.clear();
  for (auto& l : set_layouts_) t.vkDestroyDescriptorSetLayout(device_, l.second, nullptr);
  set_layouts_.clear();
  for (VkQueryPool pool : query_pools_) t.vkDestroyQueryPool(device_, pool, nullptr);
  query_pools_.clear();
  free_queries_.clear();
  for (VkSampler& s : samplers_) {
    if (s) t.vkDestroySampler(device_, s, nullptr);
    s = VK_NULL_HANDLE;
  }
  if (pipeline_cache_) t.vkDestroyPipelineCache(device_, pipeline_cache_, nullptr);
  pipeline_cache_ = VK_NULL_HANDLE;
  if (timeline_) t.vkDestroySemaphore(device_, timeline_, nullptr);
  timeline_ = VK_NULL_HANDLE;
  allocator_.destroy();
  device_ = VK_NULL_HANDLE;
  context_ = nullptr;
}

void Device::set_context(const Context& context) {
  destroy();
  context_ = &context;
  device_ = context.get_device();
  table_ = &context.get_device_table();
  queue_ = context.get_queue();
  allocator_.init(context);

  VkSemaphoreTypeCreateInfo type{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
  type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  VkSemaphoreCreateInfo sem{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  sem.pNext = &type;
  table_->vkCreateSemaphore(device_, &sem, nullptr, &timeline_);
  timeline_value_ = 0;

  for (int i = 0; i < static_cast<int>(StockSampler::Count); i++) {
    const VkFilter filter =
        static_cast<StockSampler>(i) == StockSampler::LinearClamp ? VK_FILTER_LINEAR
                                                                  : VK_FILTER_NEAREST;
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = filter;
    info.minFilter = filter;
    info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    info.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    info.maxLod = 0.0f;
    table_->vkCreateSampler(device_, &info, nullptr, &samplers_[i]);
  }

  VkPipelineCacheCreateInfo cache{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
  table_->vkCreatePipelineCache(device_, &cache, nullptr, &pipeline_cache_);
  init_frame_contexts(2);
}

void Device::init_frame_contexts(unsigned count) {
  if (device_ == VK_NULL_HANDLE) return;
  wait_idle();
  std::lock_guard<std::mutex> lock(mutex_);
  destroy_frame_contexts();
  if (count == 0) count = 1;
  for (unsigned i = 0; i < count; i++) frames_.push_back(std::make_unique<FrameContext>());
  frame_index_ = 0;
}

void Device::destroy_frame_contexts() {
  for (auto& f : frames_) {
    release_garbage(f->garbage);
    auto drop = [&](ThreadFrame& tf) {
      if (tf.pool) table_->vkDestroyCommandPool(device_, tf.pool, nullptr);
      tf.pool = VK_NULL_HANDLE;
      tf.buffers.clear();
      tf.descriptors.destroy();
      tf.ring.destroy();
    };
    for (auto& t : f->threads)
      if (t) drop(*t);
    drop(f->upload);
  }
  frames_.clear();
  std::vector<Garbage> timed;
  for (auto& t : timed_garbage_) timed.push_back(t.second);
  timed_garbage_.clear();
  release_garbage(timed);
}

// ---------------------------------------------------------------------------------------
// Frames, deferred deletion, submission

ThreadFrame& Device::thread_frame(unsigned index) {
  FrameContext& f = *frames_[frame_index_];
  if (index >= f.threads.size()) f.threads.resize(index + 1);
  if (!f.threads[index]) f.threads[index] = std::make_unique<ThreadFrame>();
  return *f.threads[index];
}

void Device::recycle_frame(FrameContext& frame) {
  release_garbage(frame.garbage);
  auto reset = [&](ThreadFrame& tf) {
    if (tf.pool) table_->vkResetCommandPool(device_, tf.pool, 0);
    tf.next = 0;
    tf.descriptors.reset();
    tf.ring.reset();
  };
  for (auto& t : frame.threads)
    if (t) reset(*t);
  reset(frame.upload);
}

void Device::release_garbage(std::vector<Garbage>& garbage) {
  for (Garbage& g : garbage) {
    if (g.view) table_->vkDestroyImageView(device_, g.view, nullptr);
    if (g.word_view) table_->vkDestroyImageView(device_, g.word_view, nullptr);
    if (g.image) table_->vkDestroyImage(device_, g.image, nullptr);
    if (g.buffer) table_->vkDestroyBuffer(device_, g.buffer, nullptr);
    allocator_.free(g.memory);
    if (g.query_pool) {
      if (context_->has_host_query_reset())
        table_->vkResetQueryPool(device_, g.query_pool, g.query_index, 1);
      free_queries_.push_back({g.query_pool, g.query_index});
    }
    if (g.kind == Garbage::Kind::Buffer) buffers_alive_--;
    if (g.kind == Garbage::Kind::Image) images_alive_--;
  }
  garbage.clear();
}

void Device::defer(Garbage&& garbage) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (device_ == VK_NULL_HANDLE) return;  // released after the device: nothing left to free
  if (frames_.empty()) {
    std::vector<Garbage> now{garbage};
    release_garbage(now);
    return;
  }
  if (open_cmds_ == 0 && !upload_cmd_)
    timed_garbage_.emplace_back(timeline_value_, garbage);
  else
    frames_[frame_index_]->garbage.push_back(garbage);
}

void Device::stamp_if_quiet_locked() {
  if (open_cmds_ != 0 || upload_cmd_) return;
  for (auto& f : frames_) {
    for (Garbage& g : f->garbage) timed_garbage_.emplace_back(timeline_value_, g);
    f->garbage.clear();
  }
}

void Device::sweep_locked() {
  if (timed_garbage_.empty()) return;
  const uint64_t done = current_timeline_value();
  std::vector<Garbage> now;
  while (!timed_garbage_.empty() && timed_garbage_.front().first <= done) {
    now.push_back(timed_garbage_.front().second);
    timed_garbage_.pop_front();
  }
  release_garbage(now);
}

uint64_t Device::current_timeline_value() const {
  uint64_t value = 0;
  table_->vkGetSemaphoreCounterValue(device_, timeline_, &value);
  return value;
}

bool Device::wait_timeline(uint64_t value, uint64_t timeout_ns) const {
  if (value == 0) return true;
  VkSemaphoreWaitInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
  info.semaphoreCount = 1;
  info.pSemaphores = &timeline_;
  info.pValues = &value;
  return table_->vkWaitSemaphores(device_, &info, timeout_ns) == VK_SUCCESS;
}

void Device::next_frame_context() {
  if (frames_.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (upload_cmd_) submit_locked(VK_NULL_HANDLE, VK_NULL_HANDLE, nullptr);
  frame_index_ = (frame_index_ + 1) % frames_.size();
  FrameContext& frame = *frames_[frame_index_];
  wait_timeline(frame.wait_value, UINT64_MAX);
  recycle_frame(frame);
  stamp_if_quiet_locked();
  sweep_locked();
}

void Device::wait_idle() {
  if (device_ == VK_NULL_HANDLE) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (upload_cmd_) submit_locked(VK_NULL_HANDLE, VK_NULL_HANDLE, nullptr);
  table_->vkQueueWaitIdle(queue_);
  // The current frame may still be recording; every other frame is done.
  for (size_t i = 0; i < frames_.size(); i++)
    if (i != frame_index_) recycle_frame(*frames_[i]);
  stamp_if_quiet_locked();
  sweep_locked();
}

void Device::begin_upload_locked() {
  if (upload_cmd_) return;
  upload_cmd_ = begin_command_buffer_locked(frames_[frame_index_]->upload);
  upload_bytes_ = 0;
}

VkCommandBuffer Device::begin_command_buffer_locked(ThreadFrame& tf) {
  if (!tf.pool) {
    VkCommandPoolCreateInfo info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    info.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    info.queueFamilyIndex = context_->get_queue_family();
    if (table_->vkCreateCommandPool(device_, &info, nullptr, &tf.pool) != VK_SUCCESS)
      return VK_NULL_HANDLE;
    tf.descriptors.init(device_, table_);
    tf.ring.init(this);
  }
  if (tf.next == tf.buffers.size()) {
    VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    info.commandPool = tf.pool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    VkCommandBuffer cb = VK_NULL_HANDLE;
    if (table_->vkAllocateCommandBuffers(device_, &info, &cb) != VK_SUCCESS) return VK_NULL_HANDLE;
    tf.buffers.push_back(cb);
  }
  VkCommandBuffer cb = tf.buffers[tf.next++];
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  table_->vkBeginCommandBuffer(cb, &begin);
  return cb;
}

void Device::note_upload_locked(VkDeviceSize bytes) {
  // Uploads ride along with the next submit; a device that submits rarely (nothing
  // presented for a while) sends them on its own before their staging memory piles up.
  upload_bytes_ += bytes;
  if (upload_bytes_ >= kUploadFlushBytes) submit_locked(VK_NULL_HANDLE, VK_NULL_HANDLE, nullptr);
  else sweep_locked();
}

bool Device::submit_locked(VkCommandBuffer cmd, VkSemaphore signal_binary, uint64_t* value) {
  VkCommandBufferSubmitInfo cbs[2] = {{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO},
                                      {VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO}};
  uint32_t n = 0;
  if (upload_cmd_) {
    table_->vkEndCommandBuffer(upload_cmd_);
    cbs[n++].commandBuffer = upload_cmd_;
    upload_cmd_ = VK_NULL_HANDLE;
    upload_bytes_ = 0;
  }
  if (cmd) cbs[n++].commandBuffer = cmd;

  VkSemaphoreSubmitInfo wait{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
  uint32_t waits = 0;
  if (acquire_semaphore_ && (cmd || signal_binary)) {
    wait.semaphore = acquire_semaphore_;
    wait.stageMask = kAllStages;
    waits = 1;
    acquire_semaphore_ = VK_NULL_HANDLE;
  }
  VkSemaphoreSubmitInfo signals[2] = {{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO},
                                      {VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO}};
  const uint64_t next = timeline_value_ + 1;
  signals[0].semaphore = timeline_;
  signals[0].value = next;
  signals[0].stageMask = kAllStages;
  uint32_t nsignals = 1;
  if (signal_binary) {
    signals[1].semaphore = signal_binary;
    signals[1].stageMask = kAllStages;
    nsignals = 2;
  }
  VkSubmitInfo2 submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
  submit.waitSemaphoreInfoCount = waits;
  submit.pWaitSemaphoreInfos = &wait;
  submit.commandBufferInfoCount = n;
  submit.pCommandBufferInfos = cbs;
  submit.signalSemaphoreInfoCount = nsignals;
  submit.pSignalSemaphoreInfos = signals;
  const VkResult r = table_->vkQueueSubmit2(queue_, 1, &submit, VK_NULL_HANDLE);
  if (r != VK_SUCCESS) {
    Log("vkQueueSubmit2 failed (%d)", r);
    return false;
  }
  timeline_value_ = next;
  frames_[frame_index_]->wait_value = next;
  if (value) *value = next;
  stamp_if_quiet_locked();
  sweep_locked();
  return true;
}

CommandBufferHandle Device::request_command_buffer(CommandBuffer::Type) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (frames_.empty()) return {};
  ThreadFrame& tf = thread_frame(Util::get_current_thread_index());
  VkCommandBuffer cb = begin_command_buffer_locked(tf);
  if (!cb) return {};
  open_cmds_++;
  return CommandBufferHandle(new CommandBuffer(this, cb, &tf));
}

void Device::release_command_buffer(CommandBuffer* cmd) {
  if (!cmd->submitted_) {
    // Dropped unsubmitted: it will never run, so it holds nothing back.
    std::lock_guard<std::mutex> lock(mutex_);
    open_cmds_--;
    stamp_if_quiet_locked();
  }
  delete cmd;
}

void Device::submit(CommandBufferHandle& cmd, Fence* fence) {
  if (!cmd) return;
  if (cmd->in_render_pass_) {
    Log("submit inside a render pass; ending it");
    cmd->end_render_pass();
  }
  table_->vkEndCommandBuffer(cmd->cmd_);
  cmd->frame_->ring.flush();
  uint64_t value = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_cmds_--;
    cmd->submitted_ = true;
    if (cmd->touches_swapchain_) swapchain_touched_ = true;
    submit_locked(cmd->cmd_, VK_NULL_HANDLE, &value);
  }
  if (fence) *fence = Fence(new FenceHolder(this, value));
  cmd.reset();
}

// ---------------------------------------------------------------------------------------
// Buffers and images

bool Device::create_raw_buffer(VkDeviceSize size, VkBufferUsageFlags usage, BufferDomain domain,
                               VkBuffer* buffer, Allocation* memory) {
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = size;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (table_->vkCreateBuffer(device_, &info, nullptr, buffer) != VK_SUCCESS) {
    Log("vkCreateBuffer failed for %llu bytes", static_cast<unsigned long long>(size));
    return false;
  }
  VkMemoryRequirements req;
  table_->vkGetBufferMemoryRequirements(device_, *buffer, &req);
  if (!allocator_.allocate(req, domain, memory) ||
      table_->vkBindBufferMemory(device_, *buffer, memory->memory, memory->offset) != VK_SUCCESS) {
    table_->vkDestroyBuffer(device_, *buffer, nullptr);
    allocator_.free(*memory);
    *memory = {};
    return false;
  }
  return true;
}

void Device::destroy_raw_buffer(VkBuffer buffer, const Allocation& memory) {
  table_->vkDestroyBuffer(device_, buffer, nullptr);
  allocator_.free(memory);
}

BufferHandle Device::create_buffer(const BufferCreateInfo& info, const void* initial) {
  if (device_ == VK_NULL_HANDLE || info.size == 0) {
    Log("create_buffer: %s", device_ ? "size 0" : "no device");
    return {};
  }
  VkBufferUsageFlags usage = info.usage;
  if (initial) usage |= VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  VkBuffer buffer = VK_NULL_HANDLE;
  Allocation memory;
  if (!create_raw_buffer(info.size, usage, info.domain, &buffer, &memory)) return {};

  if (initial && memory.host) {
    memcpy(memory.host, initial, info.size);
    allocator_.flush(memory, 0, info.size);
  } else if (initial) {
    VkBuffer staging = VK_NULL_HANDLE;
    Allocation staging_memory;
    if (!create_raw_buffer(info.size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, BufferDomain::Host,
                           &staging, &staging_memory)) {
      destroy_raw_buffer(buffer, memory);
      return {};
    }
    memcpy(staging_memory.host, initial, info.size);
    allocator_.flush(staging_memory, 0, info.size);
    std::lock_guard<std::mutex> lock(mutex_);
    begin_upload_locked();
    const VkBufferCopy region{0, 0, info.size};
    table_->vkCmdCopyBuffer(upload_cmd_, staging, buffer, 1, &region);
    RecordMemoryBarrier(*table_, upload_cmd_, VK_PIPELINE_STAGE_2_COPY_BIT,
                        VK_ACCESS_2_TRANSFER_WRITE_BIT, kAllStages, kAllAccess);
    Garbage g;
    g.buffer = staging;
    g.memory = staging_memory;
    frames_[frame_index_]->garbage.push_back(g);
    note_upload_locked(info.size);
  }
  buffers_alive_++;
  return BufferHandle(new Buffer(this, buffer, memory, info));
}

ImageHandle Device::create_image(const ImageCreateInfo& info, const ImageInitialData* initial) {
  if (device_ == VK_NULL_HANDLE || info.width == 0 || info.height == 0 || info.depth == 0 ||
      info.levels == 0 || info.layers == 0 || info.format == VK_FORMAT_UNDEFINED) {
    Log("create_image: bad size or format (%ux%u, format %d)", info.width, info.height,
        static_cast<int>(info.format));
    return {};
  }
  const uint32_t texel = FormatTexelBytes(info.format);
  if (initial && texel == 0) {
    Log("create_image: no initial data for format %d", static_cast<int>(info.format));
    return {};
  }

  VkImageCreateInfo ci{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  ci.flags = info.flags;
  ci.imageType = info.type;
  ci.format = info.format;
  ci.extent = {info.width, info.height, info.depth};
  ci.mipLevels = info.levels;
  ci.arrayLayers = info.layers;
  ci.samples = info.samples;
  ci.tiling = VK_IMAGE_TILING_OPTIMAL;
  ci.usage = info.usage | (initial ? VK_IMAGE_USAGE_TRANSFER_DST_BIT : 0);
  ci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  ci.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  VkImage image = VK_NULL_HANDLE;
  VkResult r = table_->vkCreateImage(device_, &ci, nullptr, &image);
  if (r != VK_SUCCESS) {
    Log("vkCreateImage failed (%d) for %ux%u format %d", r, info.width, info.height,
        static_cast<int>(info.format));
    return {};
  }
  VkMemoryRequirements req;
  table_->vkGetImageMemoryRequirements(device_, image, &req);
  Allocation memory;
  if (!allocator_.allocate(req, BufferDomain::Device, &memory) ||
      table_->vkBindImageMemory(device_, image, memory.memory, memory.offset) != VK_SUCCESS) {
    table_->vkDestroyImage(device_, image, nullptr);
    allocator_.free(memory);
    return {};
  }

  ImageCreateInfo kept = info;
  kept.usage = ci.usage;
  VkImageLayout final_layout = info.initial_layout;
  if (initial && final_layout == VK_IMAGE_LAYOUT_UNDEFINED)
    final_layout = info.layout == ImageLayout::General ? VK_IMAGE_LAYOUT_GENERAL
                                                       : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  kept.initial_layout = final_layout;
  auto* img = new Image(this, image, memory, kept, true, false);
  ImageHandle handle(img);
  images_alive_++;

  const VkImageUsageFlags view_usage =
      VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_STORAGE_BIT |
      VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT |
      VK_IMAGE_USAGE_INPUT_ATTACHMENT_BIT;
  if (ci.usage & view_usage) {
    VkImageViewCreateInfo vi{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    vi.image = image;
    vi.viewType = ViewType(info);
    vi.format = info.format;
    vi.subresourceRange = {img->get_aspects(), 0, info.levels, 0, info.layers};
    // Sampling a depth/stencil image reads depth.
    if (vi.subresourceRange.aspectMask ==
        (VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT) &&
        (ci.usage & VK_IMAGE_USAGE_SAMPLED_BIT))
      vi.subresourceRange.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
    if (table_->vkCreateImageView(device_, &vi, nullptr, &img->view_.view_) != VK_SUCCESS) {
      Log("vkCreateImageView failed for format %d", static_cast<int>(info.format));
      return {};
    }
    if ((info.flags & VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT) && (ci.usage & VK_IMAGE_USAGE_STORAGE_BIT) &&
        vi.subresourceRange.aspectMask == VK_IMAGE_ASPECT_COLOR_BIT && texel == 4) {
      vi.format = VK_FORMAT_R32_UINT;
      if (table_->vkCreateImageView(device_, &vi, nullptr, &img->word_view_.view_) != VK_SUCCESS) {
        Log("vkCreateImageView failed for the R32_UINT view of format %d", static_cast<int>(info.format));
        return {};
      }
    }
  }

  if (!initial && final_layout == VK_IMAGE_LAYOUT_UNDEFINED) return handle;

  VkBuffer staging = VK_NULL_HANDLE;
  Allocation staging_memory;
  std::vector<VkBufferImageCopy> regions;
  if (initial) {
    VkDeviceSize total = 0;
    for (uint32_t level = 0; level < info.levels; level++) {
      for (uint32_t layer = 0; layer < info.layers; layer++) {
        const ImageInitialData& d = initial[level * info.layers + layer];
        const uint32_t w = Mip(info.width, level), h = Mip(info.height, level);
        const VkDeviceSize rows = d.image_height ? d.image_height : h;
        const VkDeviceSize row = d.row_length ? d.row_length : w;
        VkBufferImageCopy region{};
        region.bufferOffset = total;
        region.bufferRowLength = d.row_length;
        region.bufferImageHeight = d.image_height;
        region.imageSubresource = {img->get_aspects() == (VK_IMAGE_ASPECT_DEPTH_BIT |
                                                          VK_IMAGE_ASPECT_STENCIL_BIT)
                                       ? VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT)
                                       : img->get_aspects(),
                                   level, layer, 1};
        region.imageExtent = {w, h, Mip(info.depth, level)};
        regions.push_back(region);
        total += (row * rows * Mip(info.depth, level) * texel + 15) & ~VkDeviceSize(15);
      }
    }
    if (!create_raw_buffer(total, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, BufferDomain::Host, &staging,
                           &staging_memory))
      return {};
    for (uint32_t level = 0; level < info.levels; level++) {
      for (uint32_t layer = 0; layer < info.layers; layer++) {
        const ImageInitialData& d = initial[level * info.layers + layer];
        const VkBufferImageCopy& region = regions[level * info.layers + layer];
        const VkDeviceSize rows = d.image_height ? d.image_height : region.imageExtent.height;
        const VkDeviceSize row = d.row_length ? d.row_length : region.imageExtent.width;
        const VkDeviceSize bytes = row * rows * region.imageExtent.depth * texel;
        if (d.data) memcpy(staging_memory.host + region.bufferOffset, d.data, bytes);
        else memset(staging_memory.host + region.bufferOffset, 0, bytes);
      }
    }
    allocator_.flush(staging_memory, 0, total);
  }

  std::lock_guard<std::mutex> lock(mutex_);
  begin_upload_locked();
  if (initial) {
    RecordImageBarrier(*table_, upload_cmd_, image, img->get_aspects(), VK_IMAGE_LAYOUT_UNDEFINED,
                 VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_NONE, 0,
                 VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT);
    table_->vkCmdCopyBufferToImage(upload_cmd_, staging, image,
                                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                   static_cast<uint32_t>(regions.size()), regions.data());
    RecordImageBarrier(*table_, upload_cmd_, image, img->get_aspects(),
                 VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, final_layout, VK_PIPELINE_STAGE_2_COPY_BIT,
                 VK_ACCESS_2_TRANSFER_WRITE_BIT, kAllStages, kAllAccess);
    Garbage g;
    g.buffer = staging;
    g.memory = staging_memory;
    frames_[frame_index_]->garbage.push_back(g);
    note_upload_locked(staging_memory.size);
  } else {
    RecordImageBarrier(*table_, upload_cmd_, image, img->get_aspects(), VK_IMAGE_LAYOUT_UNDEFINED,
                 final_layout, VK_PIPELINE_STAGE_2_NONE, 0, kAllStages, kAllAccess);
  }
  return handle;
}

ImageHandle Device::wrap_swapchain_image(VkImage image, const ImageCreateInfo& info) {
  auto* img = new Image(this, image, Allocation{}, info, false, true);
  ImageHandle handle(img);
  VkImageViewCreateInfo vi{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  vi.image = image;
  vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
  vi.format = info.format;
  vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  if (table_->vkCreateImageView(device_, &vi, nullptr, &img->view_.view_) != VK_SUCCESS)
    return {};
  return handle;
}

void* Device::map_host_buffer(const Buffer& buffer, MemoryAccessFlags access) {
  return map_host_buffer(buffer, access, 0, buffer.get_size());
}

void* Device::map_host_buffer(const Buffer& buffer, MemoryAccessFlags access,
                              VkDeviceSize offset, VkDeviceSize size) {
  if (!buffer.alloc_.host || offset > buffer.get_size()) return nullptr;
  if (access & MEMORY_ACCESS_READ_BIT) allocator_.invalidate(buffer.alloc_, offset, size);
  return buffer.alloc_.host + offset;
}

void Device::unmap_host_buffer(const Buffer& buffer, MemoryAccessFlags access) {
  unmap_host_buffer(buffer, access, 0, buffer.get_size());
}

void Device::unmap_host_buffer(const Buffer& buffer, MemoryAccessFlags access,
                               VkDeviceSize offset, VkDeviceSize size) {
  if (buffer.alloc_.host && (access & MEMORY_ACCESS_WRITE_BIT))
    allocator_.flush(buffer.alloc_, offset, size);
}

VkSampler Device::get_stock_sampler(StockSampler sampler) const {
  const int i = static_cast<int>(sampler);
  return i >= 0 && i < static_cast<int>(StockSampler::Count) ? samplers_[i] : VK_NULL_HANDLE;
}

const ImageView& Device::get_swapchain_view() const {
  static const ImageView kNone;
  if (!swapchain_view_) {
    Log("get_swapchain_view outside begin_frame / end_frame");
    return kNone;
  }
  return *swapchain_view_;
}

Device::Stats Device::get_stats() const {
  Stats s;
  s.buffers_alive = buffers_alive_.load();
  s.images_alive = images_alive_.load();
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& f : frames_) s.pending_deletions += f->garbage.size();
  s.pending_deletions += timed_garbage_.size();
  s.memory_objects = allocator_.memory_object_count();
  s.pipelines = pipelines_.size();
  for (const auto& p : programs_)
    if (p.second->compute_pipeline_) s.pipelines++;
  return s;
}

// ---------------------------------------------------------------------------------------
// Timestamps

Device::QuerySlot Device::acquire_query_slot() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (free_queries_.empty()) {
    VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = kQueriesPerPool;
    VkQueryPool pool = VK_NULL_HANDLE;
    if (table_->vkCreateQueryPool(device_, &info, nullptr, &pool) != VK_SUCCESS)
      return {VK_NULL_HANDLE, 0};
    if (context_->has_host_query_reset())
      table_->vkResetQueryPool(device_, pool, 0, kQueriesPerPool);
    query_pools_.push_back(pool);
    for (uint32_t i = kQueriesPerPool; i-- > 0;) free_queries_.push_back({pool, i});
  }
  QuerySlot slot = free_queries_.back();
  free_queries_.pop_back();
  return slot;
}

// ---------------------------------------------------------------------------------------
// WSI hooks

void Device::set_acquire_semaphore(VkSemaphore semaphore) {
  std::lock_guard<std::mutex> lock(mutex_);
  acquire_semaphore_ = semaphore;
  swapchain_touched_ = false;
}

bool Device::present_ready(VkSemaphore signal) {
  std::lock_guard<std::mutex> lock(mutex_);
  return submit_locked(VK_NULL_HANDLE, signal, nullptr);
}

}  // namespace Vulkan
