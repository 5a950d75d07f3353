// Vulkan::CommandBuffer: records transfers, barriers, render passes, draws and dispatches.
//
//   Vulkan::CommandBufferHandle cmd = device.request_command_buffer();
//   cmd->image_barrier(*img, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
//                      VK_PIPELINE_STAGE_2_NONE, 0,
//                      VK_PIPELINE_STAGE_2_CLEAR_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT);
//   cmd->clear_image(*img, clear_value);
//   ...
//   Vulkan::Fence fence;
//   device.submit(cmd, &fence);
//
// Request, record and submit a command buffer within one frame context, on one thread.
//
// Transfers (outside render passes) use the layouts TRANSFER_SRC_OPTIMAL for what they read
// and TRANSFER_DST_OPTIMAL for what they write (GENERAL for ImageLayout::General images);
// the caller's barriers put the images there. Stages and accesses are synchronization2's
// (VkPipelineStageFlags2, VkAccessFlags2).
//
// Render passes use dynamic rendering. Colour attachments must be in COLOR_ATTACHMENT_OPTIMAL
// and the depth attachment in DEPTH_ATTACHMENT_OPTIMAL (DEPTH_STENCIL_ATTACHMENT_OPTIMAL for
// formats with stencil), or GENERAL for ImageLayout::General images. A swapchain image is the
// exception: it comes in PRESENT_SRC_KHR and the pass moves it to COLOR_ATTACHMENT_OPTIMAL
// and back to PRESENT_SRC_KHR itself. The viewport and scissor start as the render area.
//
// Pipeline state is kept in the command buffer and turned into a pipeline at each draw from
// a hash of the state (pipelines are cached by the device, see Device::init_pipeline_cache).
// set_opaque_state(): depth test and write on with LESS_OR_EQUAL, no culling (front faces
// counter-clockwise in framebuffer coordinates, y down), blending off (factors ONE/ZERO, op ADD), all colour channels of
// all attachments written, triangle list, no primitive restart.
//
// Resources bind by (set, binding) and are written into descriptor sets at the next draw or
// dispatch. A draw whose program needs a binding that was never set is skipped with a log
// line.
#pragma once
#include <volk.h>

#include <cstdint>

#include "platform/vulkan/buffer.h"
#include "platform/vulkan/image.h"
#include "platform/vulkan/intrusive_ptr.h"
#include "platform/vulkan/query.h"
#include "platform/vulkan/sampler.h"
#include "platform/vulkan/shader.h"

namespace Vulkan {

class Device;
class CommandBuffer;
struct ThreadFrame;

enum DepthStencilOpBits : uint32_t {
  DEPTH_STENCIL_CLEAR_BIT = 1,  // clear to clear_depth_stencil
  DEPTH_STENCIL_LOAD_BIT = 2,   // keep the contents (neither bit: contents undefined)
  DEPTH_STENCIL_STORE_BIT = 4,  // store the results
};

struct RenderPassInfo {
  const ImageView* color_attachments[kMaxColorAttachments] = {};
  unsigned num_color_attachments = 0;
  const ImageView* depth_stencil = nullptr;
  uint32_t clear_attachments = 0;  // bit i: clear colour attachment i to clear_color[i]
  uint32_t load_attachments = 0;   // bit i: keep its contents (neither bit: undefined)
  uint32_t store_attachments = 0;  // bit i: store its results
  uint32_t depth_stencil_ops = 0;  // DepthStencilOpBits
  VkClearColorValue clear_color[kMaxColorAttachments] = {};
  VkClearDepthStencilValue clear_depth_stencil = {0.0f, 0};
  VkRect2D render_area = {{0, 0}, {0, 0}};  // zero extent: the whole first attachment
};

struct CommandBufferDeleter {
  void operator()(CommandBuffer* cmd) const;
};

class CommandBuffer : public Util::IntrusivePtrEnabled<CommandBuffer, CommandBufferDeleter> {
public:
  enum class Type { Generic };

  VkCommandBuffer get_command_buffer() const { return cmd_; }
  Device& get_device() const { return *device_; }

  // --- Transfers ---
  void clear_image(const Image& image, const VkClearValue& value);
  void copy_buffer(const Buffer& dst, VkDeviceSize dst_offset, const Buffer& src,
                   VkDeviceSize src_offset, VkDeviceSize size);
  void copy_buffer(const Buffer& dst, const Buffer& src);  // min of both sizes
  // size bytes from offset (both multiples of 4) set to the word value.
  void fill_buffer(const Buffer& dst, VkDeviceSize offset, VkDeviceSize size, uint32_t value);
  void copy_image(const Image& dst, const Image& src, const VkOffset3D& dst_offset,
                  const VkOffset3D& src_offset, const VkExtent3D& extent,
                  const VkImageSubresourceLayers& dst_subresource,
                  const VkImageSubresourceLayers& src_subresource);
  void copy_image(const Image& dst, const Image& src);  // level 0, layer 0, src's size
  // row_length / slice_height in texels, 0: tightly packed. Without a subresource: level 0,
  // layer 0, the colour aspect (depth for depth formats).
  void copy_buffer_to_image(const Image& dst, const Buffer& src, VkDeviceSize buffer_offset,
                            const VkOffset3D& offset, const VkExtent3D& extent,
                            uint32_t row_length, uint32_t slice_height,
                            const VkImageSubresourceLayers& subresource);
  void copy_buffer_to_image(const Image& dst, const Buffer& src, VkDeviceSize buffer_offset,
                            const VkOffset3D& offset, const VkExtent3D& extent,
                            uint32_t row_length = 0, uint32_t slice_height = 0);
  void copy_image_to_buffer(const Buffer& dst, const Image& src, VkDeviceSize buffer_offset,
                            const VkOffset3D& offset, const VkExtent3D& extent,
                            uint32_t row_length, uint32_t slice_height,
                            const VkImageSubresourceLayers& subresource);
  void copy_image_to_buffer(const Buffer& dst, const Image& src, VkDeviceSize buffer_offset,
                            const VkOffset3D& offset, const VkExtent3D& extent,
                            uint32_t row_length = 0, uint32_t slice_height = 0);
  // Scaled copy from the box at src_offset with src_extent to the one at dst_offset with
  // dst_extent (extents may be negative to mirror).
  void blit_image(const Image& dst, const Image& src, const VkOffset3D& dst_offset,
                  const VkOffset3D& dst_extent, const VkOffset3D& src_offset,
                  const VkOffset3D& src_extent, unsigned dst_level = 0, unsigned src_level = 0,
                  unsigned dst_base_layer = 0, unsigned src_base_layer = 0,
                  unsigned num_layers = 1, VkFilter filter = VK_FILTER_LINEAR);

  // --- Barriers (outside render passes) ---
  void barrier(VkPipelineStageFlags2 src_stages, VkAccessFlags2 src_access,
               VkPipelineStageFlags2 dst_stages, VkAccessFlags2 dst_access);
  void buffer_barrier(const Buffer& buffer, VkPipelineStageFlags2 src_stages,
                      VkAccessFlags2 src_access, VkPipelineStageFlags2 dst_stages,
                      VkAccessFlags2 dst_access);
  // All levels and layers of the image.
  void image_barrier(const Image& image, VkImageLayout old_layout, VkImageLayout new_layout,
                     VkPipelineStageFlags2 src_stages, VkAccessFlags2 src_access,
                     VkPipelineStageFlags2 dst_stages, VkAccessFlags2 dst_access);

  // --- Render passes ---
  void begin_render_pass(const RenderPassInfo& info);
  void end_render_pass();

  // --- Pipeline state ---
  void set_program(Program* program);
  void set_opaque_state();
  void set_depth_test(bool test, bool write);
  void set_depth_compare(VkCompareOp op);
  void set_cull_mode(VkCullModeFlags mode);
  void set_front_face(VkFrontFace face);
  void set_blend_enable(bool enable);
  // Colour and alpha alike.
  void set_blend_factors(VkBlendFactor src, VkBlendFactor dst);
  // Note the order: both source factors, then both destination factors.
  void set_blend_factors(VkBlendFactor src_color, VkBlendFactor src_alpha,
                         VkBlendFactor dst_color, VkBlendFactor dst_alpha);
  void set_blend_op(VkBlendOp op);
  void set_blend_op(VkBlendOp color_op, VkBlendOp alpha_op);
  // Every colour attachment, or one of them.
  void set_color_write_mask(VkColorComponentFlags mask);
  void set_color_write_mask(unsigned attachment, VkColorComponentFlags mask);
  void set_primitive_topology(VkPrimitiveTopology topology);
  void set_primitive_restart(bool enable);
  // Specialization constants (constant_id 0 .. kMaxConstantIds - 1) of the next draws'
  // pipelines; only the ids in the mask are specialized, the others keep their defaults.
  void set_specialization_constant_mask(uint32_t mask);
  void set_specialization_constant(unsigned index, uint32_t value);
  void set_viewport(const VkViewport& viewport);
  // Negative offsets are clipped to 0 (the extent shrinks accordingly).
  void set_scissor(const VkRect2D& scissor);

  // --- Vertex input ---
  void set_vertex_attrib(uint32_t location, uint32_t binding, VkFormat format,
                         VkDeviceSize offset);
  void set_vertex_binding(uint32_t binding, const Buffer& buffer, VkDeviceSize offset,
                          VkDeviceSize stride,
                          VkVertexInputRate rate = VK_VERTEX_INPUT_RATE_VERTEX);
  void set_index_buffer(const Buffer& buffer, VkDeviceSize offset, VkIndexType type);
  // Transient data for this command buffer's frame: write it through the returned pointer
  // before submitting. Null when out of memory.
  void* allocate_vertex_data(uint32_t binding, VkDeviceSize size, VkDeviceSize stride,
                             VkVertexInputRate rate = VK_VERTEX_INPUT_RATE_VERTEX);
  void* allocate_index_data(VkDeviceSize size, VkIndexType type);
  // Transient uniform data bound at (set, binding).
  void* allocate_constant_data(uint32_t set, uint32_t binding, VkDeviceSize size);

  // --- Resources ---
  void set_uniform_buffer(uint32_t set, uint32_t binding, const Buffer& buffer,
                          VkDeviceSize offset, VkDeviceSize range);
  void set_storage_buffer(uint32_t set, uint32_t binding, const Buffer& buffer,
                          VkDeviceSize offset = 0, VkDeviceSize range = VK_WHOLE_SIZE);
  // Sampled in SHADER_READ_ONLY_OPTIMAL (GENERAL for ImageLayout::General images).
  void set_texture(uint32_t set, uint32_t binding, const ImageView& view, StockSampler sampler);
  // Used in GENERAL.
  void set_storage_texture(uint32_t set, uint32_t binding, const ImageView& view);
  void push_constants(const void* data, uint32_t offset, uint32_t size);

  // --- Actions ---
  void draw(uint32_t vertex_count, uint32_t instance_count = 1, uint32_t first_vertex = 0,
            uint32_t first_instance = 0);
  void draw_indexed(uint32_t index_count, uint32_t instance_count = 1, uint32_t first_index = 0,
                    int32_t vertex_offset = 0, uint32_t first_instance = 0);
  void dispatch(uint32_t groups_x, uint32_t groups_y, uint32_t groups_z);
  // The group counts read by the GPU from buffer at offset (three u32, written by earlier
  // work made visible to VK_ACCESS_2_INDIRECT_COMMAND_READ_BIT).
  void dispatch_indirect(const Buffer& buffer, VkDeviceSize offset);
  // A GPU timestamp after the given stages; allowed inside and outside render passes.
  QueryPoolHandle write_timestamp(VkPipelineStageFlags2 stage);
  // The timestamp's raw 64-bit value into dst at offset, once the GPU has written it (a
  // transfer write; outside a render pass). Reading it after the submission's fence never
  // makes the host wait for the device, as polling the query may.
  void copy_timestamp(const QueryPoolResult& query, const Buffer& dst, VkDeviceSize offset);

private:
  friend class Device;
  friend struct CommandBufferDeleter;
  CommandBuffer(Device* device, VkCommandBuffer cmd, ThreadFrame* frame);

  // Static pipeline state, hashed and compared as plain bytes (no padding).
  struct PipelineKey {
    uint64_t program;
    uint32_t constant_mask;
    uint32_t constants[kMaxConstantIds];
    uint32_t constant_pad;
    uint32_t color_formats[kMaxColorAttachments];
    uint32_t depth_format;
    uint32_t attrib_format[kMaxVertexAttribs];
    uint32_t attrib_offset[kMaxVertexAttribs];
    uint8_t attrib_binding[kMaxVertexAttribs];
    uint32_t binding_stride[kMaxVertexBindings];
    uint8_t binding_rate[kMaxVertexBindings];
    uint8_t write_mask[kMaxColorAttachments];
    uint8_t depth_test, depth_write, depth_compare, cull_mode;
    uint8_t front_face, topology, primitive_restart, blend_enable;
    uint8_t src_color, dst_color, color_op, src_alpha;
    uint8_t dst_alpha, alpha_op, pad[2];
  };
  static_assert(sizeof(PipelineKey) % 8 == 0, "key has no tail padding");

  struct Binding {
    DescriptorKind kind = DescriptorKind::None;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    VkDeviceSize range = 0;
    VkImageView view = VK_NULL_HANDLE;
    VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkSampler sampler = VK_NULL_HANDLE;
  };

  bool flush_graphics();
  bool flush_compute();
  bool flush_descriptors(VkPipelineBindPoint bind_point);
  void set_binding(uint32_t set, uint32_t binding, const Binding& b);
  void bind_buffer(DescriptorKind kind, uint32_t set, uint32_t binding, VkBuffer buffer,
                   VkDeviceSize offset, VkDeviceSize range);
  VkImageSubresourceLayers whole_layer(const Image& image) const;

  Device* device_;
  const VolkDeviceTable* table_;
  VkCommandBuffer cmd_;
  ThreadFrame* frame_;

  PipelineKey state_{};
  PipelineKey last_key_{};
  Program* program_ = nullptr;
  VkPipeline bound_pipeline_ = VK_NULL_HANDLE;
  VkPipelineBindPoint bound_point_ = VK_PIPELINE_BIND_POINT_MAX_ENUM;
  VkPipelineLayout bound_layout_ = VK_NULL_HANDLE;
  bool in_render_pass_ = false;
  bool submitted_ = false;
  bool touches_swapchain_ = false;
  bool missing_logged_ = false;
  VkRect2D render_area_{};
  const Image* swapchain_attachment_ = nullptr;
  unsigned num_color_attachments_ = 0;

  Binding bindings_[kMaxDescriptorSets][kMaxBindings];
  VkDescriptorSet sets_[kMaxDescriptorSets] = {};
  uint32_t dirty_sets_ = ~0u;     // need a new descriptor set
  uint32_t dirty_offsets_ = 0;    // need binding again with new dynamic offsets

  VkBuffer vbo_[kMaxVertexBindings] = {};
  VkDeviceSize vbo_offset_[kMaxVertexBindings] = {};
  uint32_t dirty_vbo_ = 0;
  VkBuffer ibo_ = VK_NULL_HANDLE;
  VkDeviceSize ibo_offset_ = 0;
  VkIndexType ibo_type_ = VK_INDEX_TYPE_UINT16;
  bool dirty_ibo_ = false;

  VkViewport viewport_{};
  VkRect2D scissor_{};
  bool dirty_viewport_ = true;
  bool dirty_scissor_ = true;

  uint8_t push_data_[kMaxPushConstantBytes] = {};
  bool dirty_push_ = false;
};

using CommandBufferHandle = Util::IntrusivePtr<CommandBuffer>;

}  // namespace Vulkan
