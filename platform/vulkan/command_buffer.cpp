#include "platform/vulkan/command_buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/vulkan/barriers.h"
#include "platform/vulkan/device.h"
#include "platform/vulkan/format.h"
#include "platform/vulkan/frame_context.h"
#include "platform/vulkan/kit_log.h"

namespace Vulkan {

namespace {

VkImageSubresourceRange WholeRange(const Image& image) {
  return {image.get_aspects(), 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
}

VkBufferImageCopy BufferImageRegion(VkDeviceSize buffer_offset, const VkOffset3D& offset,
                                    const VkExtent3D& extent, uint32_t row_length,
                                    uint32_t slice_height,
                                    const VkImageSubresourceLayers& subresource) {
  VkBufferImageCopy region{};
  region.bufferOffset = buffer_offset;
  region.bufferRowLength = row_length;
  region.bufferImageHeight = slice_height;
  region.imageSubresource = subresource;
  region.imageOffset = offset;
  region.imageExtent = extent;
  return region;
}

}  // namespace

CommandBuffer::CommandBuffer(Device* device, VkCommandBuffer cmd, ThreadFrame* frame)
    : device_(device), table_(&device->get_device_table()), cmd_(cmd), frame_(frame) {
  set_opaque_state();
}

VkImageSubresourceLayers CommandBuffer::whole_layer(const Image& image) const {
  VkImageAspectFlags aspect = image.get_aspects();
  if (aspect & VK_IMAGE_ASPECT_DEPTH_BIT) aspect = VK_IMAGE_ASPECT_DEPTH_BIT;
  return {aspect, 0, 0, 1};
}

// ---------------------------------------------------------------------------------------
// Transfers

void CommandBuffer::clear_image(const Image& image, const VkClearValue& value) {
  const VkImageSubresourceRange range = WholeRange(image);
  const VkImageLayout layout = image.get_layout(VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  if (image.get_aspects() & VK_IMAGE_ASPECT_COLOR_BIT)
    table_->vkCmdClearColorImage(cmd_, image.get_image(), layout, &value.color, 1, &range);
  else
    table_->vkCmdClearDepthStencilImage(cmd_, image.get_image(), layout, &value.depthStencil, 1,
                                        &range);
}

void CommandBuffer::copy_buffer(const Buffer& dst, VkDeviceSize dst_offset, const Buffer& src,
                                VkDeviceSize src_offset, VkDeviceSize size) {
  const VkBufferCopy region{src_offset, dst_offset, size};
  table_->vkCmdCopyBuffer(cmd_, src.get_buffer(), dst.get_buffer(), 1, &region);
}

void CommandBuffer::copy_buffer(const Buffer& dst, const Buffer& src) {
  copy_buffer(dst, 0, src, 0, std::min(dst.get_size(), src.get_size()));
}

void CommandBuffer::fill_buffer(const Buffer& dst, VkDeviceSize offset, VkDeviceSize size, uint32_t value) {
  table_->vkCmdFillBuffer(cmd_, dst.get_buffer(), offset, size, value);
}

void CommandBuffer::copy_image(const Image& dst, const Image& src, const VkOffset3D& dst_offset,
                               const VkOffset3D& src_offset, const VkExtent3D& extent,
                               const VkImageSubresourceLayers& dst_subresource,
                               const VkImageSubresourceLayers& src_subresource) {
  VkImageCopy region{};
  region.srcSubresource = src_subresource;
  region.srcOffset = src_offset;
  region.dstSubresource = dst_subresource;
  region.dstOffset = dst_offset;
  region.extent = extent;
  table_->vkCmdCopyImage(cmd_, src.get_image(),
                         src.get_layout(VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL), dst.get_image(),
                         dst.get_layout(VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL), 1, &region);
}

void CommandBuffer::copy_image(const Image& dst, const Image& src) {
  copy_image(dst, src, {0, 0, 0}, {0, 0, 0},
             {src.get_width(), src.get_height(), src.get_create_info().depth}, whole_layer(dst),
             whole_layer(src));
}

void CommandBuffer::copy_buffer_to_image(const Image& dst, const Buffer& src,
                                         VkDeviceSize buffer_offset, const VkOffset3D& offset,
                                         const VkExtent3D& extent, uint32_t row_length,
                                         uint32_t slice_height,
                                         const VkImageSubresourceLayers& subresource) {
  const VkBufferImageCopy region =
      BufferImageRegion(buffer_offset, offset, extent, row_length, slice_height, subresource);
  table_->vkCmdCopyBufferToImage(cmd_, src.get_buffer(), dst.get_image(),
                                 dst.get_layout(VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL), 1, &region);
}

void CommandBuffer::copy_buffer_to_image(const Image& dst, const Buffer& src,
                                         VkDeviceSize buffer_offset, const VkOffset3D& offset,
                                         const VkExtent3D& extent, uint32_t row_length,
                                         uint32_t slice_height) {
  copy_buffer_to_image(dst, src, buffer_offset, offset, extent, row_length, slice_height,
                       whole_layer(dst));
}

void CommandBuffer::copy_image_to_buffer(const Buffer& dst, const Image& src,
                                         VkDeviceSize buffer_offset, const VkOffset3D& offset,
                                         const VkExtent3D& extent, uint32_t row_length,
                                         uint32_t slice_height,
                                         const VkImageSubresourceLayers& subresource) {
  const VkBufferImageCopy region =
      BufferImageRegion(buffer_offset, offset, extent, row_length, slice_height, subresource);
  table_->vkCmdCopyImageToBuffer(cmd_, src.get_image(),
                                 src.get_layout(VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL),
                                 dst.get_buffer(), 1, &region);
}

void CommandBuffer::copy_image_to_buffer(const Buffer& dst, const Image& src,
                                         VkDeviceSize buffer_offset, const VkOffset3D& offset,
                                         const VkExtent3D& extent, uint32_t row_length,
                                         uint32_t slice_height) {
  copy_image_to_buffer(dst, src, buffer_offset, offset, extent, row_length, slice_height,
                       whole_layer(src));
}

void CommandBuffer::blit_image(const Image& dst, const Image& src, const VkOffset3D& dst_offset,
                               const VkOffset3D& dst_extent, const VkOffset3D& src_offset,
                               const VkOffset3D& src_extent, unsigned dst_level,
                               unsigned src_level, unsigned dst_base_layer,
                               unsigned src_base_layer, unsigned num_layers, VkFilter filter) {
  VkImageBlit blit{};
  blit.srcSubresource = {src.get_aspects(), src_level, src_base_layer, num_layers};
  blit.srcOffsets[0] = src_offset;
  blit.srcOffsets[1] = {src_offset.x + src_extent.x, src_offset.y + src_extent.y,
                        src_offset.z + src_extent.z};
  blit.dstSubresource = {dst.get_aspects(), dst_level, dst_base_layer, num_layers};
  blit.dstOffsets[0] = dst_offset;
  blit.dstOffsets[1] = {dst_offset.x + dst_extent.x, dst_offset.y + dst_extent.y,
                        dst_offset.z + dst_extent.z};
  table_->vkCmdBlitImage(cmd_, src.get_image(),
                         src.get_layout(VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL), dst.get_image(),
                         dst.get_layout(VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL), 1, &blit, filter);
}

// ---------------------------------------------------------------------------------------
// Barriers

void CommandBuffer::barrier(VkPipelineStageFlags2 src_stages, VkAccessFlags2 src_access,
                            VkPipelineStageFlags2 dst_stages, VkAccessFlags2 dst_access) {
  RecordMemoryBarrier(*table_, cmd_, src_stages, src_access, dst_stages, dst_access);
}

void CommandBuffer::buffer_barrier(const Buffer& buffer, VkPipelineStageFlags2 src_stages,
                                   VkAccessFlags2 src_access, VkPipelineStageFlags2 dst_stages,
                                   VkAccessFlags2 dst_access) {
  VkBufferMemoryBarrier2 b{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER_2};
  b.srcStageMask = src_stages;
  b.srcAccessMask = src_access;
  b.dstStageMask = dst_stages;
  b.dstAccessMask = dst_access;
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.buffer = buffer.get_buffer();
  b.offset = 0;
  b.size = VK_WHOLE_SIZE;
  VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  dep.bufferMemoryBarrierCount = 1;
  dep.pBufferMemoryBarriers = &b;
  table_->vkCmdPipelineBarrier2(cmd_, &dep);
}

void CommandBuffer::image_barrier(const Image& image, VkImageLayout old_layout,
                                  VkImageLayout new_layout, VkPipelineStageFlags2 src_stages,
                                  VkAccessFlags2 src_access, VkPipelineStageFlags2 dst_stages,
                                  VkAccessFlags2 dst_access) {
  if (image.is_swapchain_image()) touches_swapchain_ = true;
  RecordImageBarrier(*table_, cmd_, image.get_image(), image.get_aspects(), old_layout, new_layout,
                     src_stages, src_access, dst_stages, dst_access);
}

// ---------------------------------------------------------------------------------------
// Render passes

void CommandBuffer::begin_render_pass(const RenderPassInfo& info) {
  if (in_render_pass_) {
    Log("begin_render_pass inside a render pass; ending the first");
    end_render_pass();
  }
  const unsigned n = std::min<unsigned>(info.num_color_attachments, kMaxColorAttachments);
  VkRenderingAttachmentInfo color[kMaxColorAttachments];
  memset(state_.color_formats, 0, sizeof(state_.color_formats));
  swapchain_attachment_ = nullptr;
  VkExtent2D first{0, 0};
  for (unsigned i = 0; i < n; i++) {
    color[i] = {VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    const ImageView* view = info.color_attachments[i];
    if (!view || !view->get_view()) {
      Log("begin_render_pass: colour attachment %u has no view", i);
      continue;
    }
    const Image& image = view->get_image();
    if (image.is_swapchain_image()) {
      swapchain_attachment_ = &image;
      image_barrier(image, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                    VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_WRITE_BIT,
                    VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                    VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
    }
    color[i].imageView = view->get_view();
    color[i].imageLayout = image.get_layout(VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    color[i].loadOp = (info.clear_attachments & (1u << i))  ? VK_ATTACHMENT_LOAD_OP_CLEAR
                      : (info.load_attachments & (1u << i)) ? VK_ATTACHMENT_LOAD_OP_LOAD
                                                            : VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    color[i].storeOp = (info.store_attachments & (1u << i)) ? VK_ATTACHMENT_STORE_OP_STORE
                                                            : VK_ATTACHMENT_STORE_OP_DONT_CARE;
    color[i].clearValue.color = info.clear_color[i];
    state_.color_formats[i] = static_cast<uint32_t>(image.get_format());
    if (i == 0) first = {image.get_width(), image.get_height()};
  }

  VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  bool has_depth = false, has_stencil = false;
  state_.depth_format = 0;
  if (info.depth_stencil && info.depth_stencil->get_view()) {
    const Image& image = info.depth_stencil->get_image();
    has_depth = FormatHasDepth(image.get_format());
    has_stencil = FormatHasStencil(image.get_format());
    VkImageLayout optimal = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    if (!has_stencil && device_->get_context().has_separate_depth_stencil_layouts())
      optimal = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
    depth.imageView = info.depth_stencil->get_view();
    depth.imageLayout = image.get_layout(optimal);
    depth.loadOp = (info.depth_stencil_ops & DEPTH_STENCIL_CLEAR_BIT) ? VK_ATTACHMENT_LOAD_OP_CLEAR
                   : (info.depth_stencil_ops & DEPTH_STENCIL_LOAD_BIT) ? VK_ATTACHMENT_LOAD_OP_LOAD
                                                                     : VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    depth.storeOp = (info.depth_stencil_ops & DEPTH_STENCIL_STORE_BIT)
                        ? VK_ATTACHMENT_STORE_OP_STORE
                        : VK_ATTACHMENT_STORE_OP_DONT_CARE;
    depth.clearValue.depthStencil = info.clear_depth_stencil;
    state_.depth_format = static_cast<uint32_t>(image.get_format());
    if (n == 0) first = {image.get_width(), image.get_height()};
  }

  render_area_ = info.render_area;
  if (render_area_.extent.width == 0 || render_area_.extent.height == 0)
    render_area_ = {{0, 0}, first};

  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea = render_area_;
  ri.layerCount = 1;
  ri.colorAttachmentCount = n;
  ri.pColorAttachments = color;
  ri.pDepthAttachment = has_depth ? &depth : nullptr;
  ri.pStencilAttachment = has_stencil ? &depth : nullptr;
  table_->vkCmdBeginRendering(cmd_, &ri);
  in_render_pass_ = true;
  num_color_attachments_ = n;

  viewport_ = {float(render_area_.offset.x), float(render_area_.offset.y),
               float(render_area_.extent.width), float(render_area_.extent.height), 0.0f, 1.0f};
  scissor_ = render_area_;
  dirty_viewport_ = dirty_scissor_ = true;
  bound_pipeline_ = VK_NULL_HANDLE;
}

void CommandBuffer::end_render_pass() {
  if (!in_render_pass_) return;
  table_->vkCmdEndRendering(cmd_);
  in_render_pass_ = false;
  if (swapchain_attachment_) {
    image_barrier(*swapchain_attachment_, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                  VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                  VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, 0);
    swapchain_attachment_ = nullptr;
  }
}

// ---------------------------------------------------------------------------------------
// Pipeline state

void CommandBuffer::set_program(Program* program) { program_ = program; }

void CommandBuffer::set_opaque_state() {
  state_.depth_test = 1;
  state_.depth_write = 1;
  state_.depth_compare = VK_COMPARE_OP_LESS_OR_EQUAL;
  state_.cull_mode = VK_CULL_MODE_NONE;
  state_.front_face = VK_FRONT_FACE_COUNTER_CLOCKWISE;
  state_.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  state_.primitive_restart = 0;
  state_.blend_enable = 0;
  state_.src_color = state_.src_alpha = VK_BLEND_FACTOR_ONE;
  state_.dst_color = state_.dst_alpha = VK_BLEND_FACTOR_ZERO;
  state_.color_op = state_.alpha_op = VK_BLEND_OP_ADD;
  set_color_write_mask(0xF);
}

void CommandBuffer::set_depth_test(bool test, bool write) {
  state_.depth_test = test;
  state_.depth_write = write;
}

void CommandBuffer::set_depth_compare(VkCompareOp op) { state_.depth_compare = uint8_t(op); }
void CommandBuffer::set_cull_mode(VkCullModeFlags mode) { state_.cull_mode = uint8_t(mode); }
void CommandBuffer::set_front_face(VkFrontFace face) { state_.front_face = uint8_t(face); }
void CommandBuffer::set_blend_enable(bool enable) { state_.blend_enable = enable; }

void CommandBuffer::set_blend_factors(VkBlendFactor src, VkBlendFactor dst) {
  set_blend_factors(src, src, dst, dst);
}

void CommandBuffer::set_blend_factors(VkBlendFactor src_color, VkBlendFactor src_alpha,
                                      VkBlendFactor dst_color, VkBlendFactor dst_alpha) {
  state_.src_color = uint8_t(src_color);
  state_.src_alpha = uint8_t(src_alpha);
  state_.dst_color = uint8_t(dst_color);
  state_.dst_alpha = uint8_t(dst_alpha);
}

void CommandBuffer::set_blend_op(VkBlendOp op) { set_blend_op(op, op); }

void CommandBuffer::set_blend_op(VkBlendOp color_op, VkBlendOp alpha_op) {
  state_.color_op = uint8_t(color_op);
  state_.alpha_op = uint8_t(alpha_op);
}

void CommandBuffer::set_color_write_mask(VkColorComponentFlags mask) {
  for (auto& m : state_.write_mask) m = uint8_t(mask & 0xF);
}

void CommandBuffer::set_color_write_mask(unsigned attachment, VkColorComponentFlags mask) {
  if (attachment < kMaxColorAttachments) state_.write_mask[attachment] = uint8_t(mask & 0xF);
}

void CommandBuffer::set_primitive_topology(VkPrimitiveTopology topology) {
  state_.topology = uint8_t(topology);
}

void CommandBuffer::set_primitive_restart(bool enable) { state_.primitive_restart = enable; }

void CommandBuffer::set_specialization_constant_mask(uint32_t mask) {
  state_.constant_mask = mask & ((1u << kMaxConstantIds) - 1);
}

void CommandBuffer::set_specialization_constant(unsigned index, uint32_t value) {
  if (index < kMaxConstantIds) state_.constants[index] = value;
}

void CommandBuffer::set_viewport(const VkViewport& viewport) {
  viewport_ = viewport;
  dirty_viewport_ = true;
}

void CommandBuffer::set_scissor(const VkRect2D& scissor) {
  int64_t x = scissor.offset.x, y = scissor.offset.y;
  int64_t w = scissor.extent.width, h = scissor.extent.height;
  if (x < 0) { w += x; x = 0; }
  if (y < 0) { h += y; y = 0; }
  scissor_ = {{int32_t(x), int32_t(y)},
              {uint32_t(std::max<int64_t>(w, 0)), uint32_t(std::max<int64_t>(h, 0))}};
  dirty_scissor_ = true;
}

// ---------------------------------------------------------------------------------------
// Vertex input

void CommandBuffer::set_vertex_attrib(uint32_t location, uint32_t binding, VkFormat format,
                                      VkDeviceSize offset) {
  if (location >= kMaxVertexAttribs || binding >= kMaxVertexBindings) return;
  state_.attrib_binding[location] = uint8_t(binding);
  state_.attrib_format[location] = uint32_t(format);
  state_.attrib_offset[location] = uint32_t(offset);
}

void CommandBuffer::set_vertex_binding(uint32_t binding, const Buffer& buffer,
                                       VkDeviceSize offset, VkDeviceSize stride,
                                       VkVertexInputRate rate) {
  if (binding >= kMaxVertexBindings) return;
  vbo_[binding] = buffer.get_buffer();
  vbo_offset_[binding] = offset;
  state_.binding_stride[binding] = uint32_t(stride);
  state_.binding_rate[binding] = uint8_t(rate);
  dirty_vbo_ |= 1u << binding;
}

void CommandBuffer::set_index_buffer(const Buffer& buffer, VkDeviceSize offset, VkIndexType type) {
  ibo_ = buffer.get_buffer();
  ibo_offset_ = offset;
  ibo_type_ = type;
  dirty_ibo_ = true;
}

void* CommandBuffer::allocate_vertex_data(uint32_t binding, VkDeviceSize size, VkDeviceSize stride,
                                          VkVertexInputRate rate) {
  TransientRing::Slice slice;
  if (binding >= kMaxVertexBindings || !frame_->ring.allocate(size, 16, &slice)) return nullptr;
  vbo_[binding] = slice.buffer;
  vbo_offset_[binding] = slice.offset;
  state_.binding_stride[binding] = uint32_t(stride);
  state_.binding_rate[binding] = uint8_t(rate);
  dirty_vbo_ |= 1u << binding;
  return slice.host;
}

void* CommandBuffer::allocate_index_data(VkDeviceSize size, VkIndexType type) {
  TransientRing::Slice slice;
  if (!frame_->ring.allocate(size, 16, &slice)) return nullptr;
  ibo_ = slice.buffer;
  ibo_offset_ = slice.offset;
  ibo_type_ = type;
  dirty_ibo_ = true;
  return slice.host;
}

void* CommandBuffer::allocate_constant_data(uint32_t set, uint32_t binding, VkDeviceSize size) {
  const VkDeviceSize align = std::max<VkDeviceSize>(
      16, device_->get_gpu_properties().limits.minUniformBufferOffsetAlignment);
  TransientRing::Slice slice;
  if (!frame_->ring.allocate(size, align, &slice)) return nullptr;
  bind_buffer(DescriptorKind::UniformBuffer, set, binding, slice.buffer, slice.offset, size);
  return slice.host;
}

// ---------------------------------------------------------------------------------------
// Resources

void CommandBuffer::set_binding(uint32_t set, uint32_t binding, const Binding& b) {
  if (set >= kMaxDescriptorSets || binding >= kMaxBindings) {
    Log("binding (%u, %u) out of range", set, binding);
    return;
  }
  Binding& cur = bindings_[set][binding];
  const bool same_but_offset = cur.kind == b.kind && cur.buffer == b.buffer &&
                               cur.range == b.range && cur.view == b.view &&
                               cur.layout == b.layout && cur.sampler == b.sampler;
  if (!same_but_offset || (cur.offset != b.offset && b.kind != DescriptorKind::UniformBuffer))
    dirty_sets_ |= 1u << set;
  else if (cur.offset != b.offset)
    dirty_offsets_ |= 1u << set;
  cur = b;
}

void CommandBuffer::bind_buffer(DescriptorKind kind, uint32_t set, uint32_t binding,
                                VkBuffer buffer, VkDeviceSize offset, VkDeviceSize range) {
  Binding b;
  b.kind = kind;
  b.buffer = buffer;
  b.offset = offset;
  b.range = range;
  set_binding(set, binding, b);
}

void CommandBuffer::set_uniform_buffer(uint32_t set, uint32_t binding, const Buffer& buffer,
                                       VkDeviceSize offset, VkDeviceSize range) {
  bind_buffer(DescriptorKind::UniformBuffer, set, binding, buffer.get_buffer(), offset, range);
}

void CommandBuffer::set_storage_buffer(uint32_t set, uint32_t binding, const Buffer& buffer,
                                       VkDeviceSize offset, VkDeviceSize range) {
  bind_buffer(DescriptorKind::StorageBuffer, set, binding, buffer.get_buffer(), offset, range);
}

void CommandBuffer::set_texture(uint32_t set, uint32_t binding, const ImageView& view,
                                StockSampler sampler) {
  Binding b;
  b.kind = DescriptorKind::SampledImage;
  b.view = view.get_view();
  b.layout = view.get_image().get_layout(VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  b.sampler = device_->get_stock_sampler(sampler);
  set_binding(set, binding, b);
}

void CommandBuffer::set_storage_texture(uint32_t set, uint32_t binding, const ImageView& view) {
  Binding b;
  b.kind = DescriptorKind::StorageImage;
  b.view = view.get_view();
  b.layout = VK_IMAGE_LAYOUT_GENERAL;
  set_binding(set, binding, b);
}

void CommandBuffer::push_constants(const void* data, uint32_t offset, uint32_t size) {
  if (uint64_t(offset) + size > kMaxPushConstantBytes) {
    Log("push constants beyond %u bytes", kMaxPushConstantBytes);
    return;
  }
  memcpy(push_data_ + offset, data, size);
  dirty_push_ = true;
}

// ---------------------------------------------------------------------------------------
// Flushing state before actions

bool CommandBuffer::flush_descriptors(VkPipelineBindPoint bind_point) {
  Program& prog = *program_;
  for (uint32_t set = 0; set < kMaxDescriptorSets; set++) {
    if (!(prog.set_mask_ & (1u << set))) continue;
    const uint32_t mask = prog.binding_masks_[set];
    uint32_t offsets[kMaxBindings];
    uint32_t noffsets = 0;
    for (uint32_t b = 0; b < kMaxBindings; b++) {
      if (!(mask & (1u << b))) continue;
      const Binding& bound = bindings_[set][b];
      if (bound.kind != prog.kinds_[set][b]) {
        if (!missing_logged_)
          Log("draw or dispatch skipped: set %u binding %u is %s", set, b,
              bound.kind == DescriptorKind::None ? "not bound" : "bound as another kind");
        missing_logged_ = true;
        return false;
      }
      if (bound.kind == DescriptorKind::UniformBuffer)
        offsets[noffsets++] = uint32_t(bound.offset);
    }

    if (dirty_sets_ & (1u << set)) {
      VkDescriptorSet ds = frame_->descriptors.allocate(prog.set_layouts_[set]);
      if (!ds) return false;
      VkWriteDescriptorSet writes[kMaxBindings];
      VkDescriptorImageInfo images[kMaxBindings];
      VkDescriptorBufferInfo buffers[kMaxBindings];
      uint32_t n = 0;
      for (uint32_t b = 0; b < kMaxBindings; b++) {
        if (!(mask & (1u << b))) continue;
        const Binding& bound = bindings_[set][b];
        VkWriteDescriptorSet& w = writes[n];
        w = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        w.dstSet = ds;
        w.dstBinding = b;
        w.descriptorCount = 1;
        switch (bound.kind) {
          case DescriptorKind::SampledImage:
            images[n] = {bound.sampler, bound.view, bound.layout};
            w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
            w.pImageInfo = &images[n];
            break;
          case DescriptorKind::StorageImage:
            images[n] = {VK_NULL_HANDLE, bound.view, bound.layout};
            w.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
            w.pImageInfo = &images[n];
            break;
          case DescriptorKind::UniformBuffer:
            buffers[n] = {bound.buffer, 0, bound.range};
            w.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
            w.pBufferInfo = &buffers[n];
            break;
          default:
            buffers[n] = {bound.buffer, bound.offset, bound.range};
            w.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
            w.pBufferInfo = &buffers[n];
            break;
        }
        n++;
      }
      table_->vkUpdateDescriptorSets(device_->get_device(), n, writes, 0, nullptr);
      sets_[set] = ds;
    } else if (!(dirty_offsets_ & (1u << set))) {
      continue;
    }
    table_->vkCmdBindDescriptorSets(cmd_, bind_point, prog.layout_, set, 1, &sets_[set], noffsets,
                                    offsets);
  }
  dirty_sets_ = 0;
  dirty_offsets_ = 0;
  return true;
}

// Program and layout changes rebind everything; so does switching between draws and
// dispatches, since descriptor sets are bound per bind point.
static void NoteLayout(VkPipelineLayout layout, VkPipelineLayout* bound, uint32_t* dirty_sets,
                       bool* dirty_push) {
  if (layout == *bound) return;
  *bound = layout;
  *dirty_sets = ~0u;
  *dirty_push = true;
}

bool CommandBuffer::flush_graphics() {
  if (!program_ || program_->is_compute()) {
    Log("draw skipped: no graphics program");
    return false;
  }
  if (!in_render_pass_) {
    Log("draw skipped: outside a render pass");
    return false;
  }
  Program& prog = *program_;
  PipelineKey key = state_;
  key.program = reinterpret_cast<uintptr_t>(program_);
  uint32_t binding_mask = 0;
  for (uint32_t loc = 0; loc < kMaxVertexAttribs; loc++) {
    if (!(prog.input_mask_ & (1u << loc))) {
      key.attrib_binding[loc] = 0;
      key.attrib_format[loc] = 0;
      key.attrib_offset[loc] = 0;
    } else if (key.attrib_format[loc] == 0) {
      Log("draw skipped: vertex attribute %u is not set", loc);
      return false;
    } else {
      binding_mask |= 1u << key.attrib_binding[loc];
    }
  }
  for (uint32_t b = 0; b < kMaxVertexBindings; b++) {
    if (binding_mask & (1u << b)) {
      if (!vbo_[b]) {
        Log("draw skipped: vertex binding %u has no buffer", b);
        return false;
      }
      continue;
    }
    key.binding_stride[b] = 0;
    key.binding_rate[b] = 0;
  }
  for (uint32_t i = 0; i < kMaxColorAttachments; i++) {
    const bool written = prog.output_mask_ == 0 || (prog.output_mask_ & (1u << i));
    if (i >= num_color_attachments_ || !written) key.write_mask[i] = 0;
  }
  if (!key.blend_enable) {
    key.src_color = key.dst_color = key.color_op = 0;
    key.src_alpha = key.dst_alpha = key.alpha_op = 0;
  }
  if (key.depth_format == 0) key.depth_test = key.depth_write = key.depth_compare = 0;
  for (uint32_t i = 0; i < kMaxConstantIds; i++)
    if (!(key.constant_mask & (1u << i))) key.constants[i] = 0;

  if (!bound_pipeline_ || memcmp(&key, &last_key_, sizeof(key)) != 0 ||
      bound_point_ != VK_PIPELINE_BIND_POINT_GRAPHICS) {
    VkPipeline pipeline = device_->request_graphics_pipeline(key, prog);
    if (!pipeline) return false;
    if (pipeline != bound_pipeline_ || bound_point_ != VK_PIPELINE_BIND_POINT_GRAPHICS)
      table_->vkCmdBindPipeline(cmd_, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    bound_pipeline_ = pipeline;
    last_key_ = key;
  }
  if (bound_point_ != VK_PIPELINE_BIND_POINT_GRAPHICS) {
    bound_point_ = VK_PIPELINE_BIND_POINT_GRAPHICS;
    bound_layout_ = VK_NULL_HANDLE;
  }
  NoteLayout(prog.layout_, &bound_layout_, &dirty_sets_, &dirty_push_);
  if (!flush_descriptors(VK_PIPELINE_BIND_POINT_GRAPHICS)) return false;
  if (dirty_push_ && prog.push_size_)
    table_->vkCmdPushConstants(cmd_, prog.layout_, prog.push_stages_, 0, prog.push_size_,
                               push_data_);
  dirty_push_ = false;

  for (uint32_t b = 0; b < kMaxVertexBindings; b++) {
    if ((binding_mask & dirty_vbo_) & (1u << b)) {
      table_->vkCmdBindVertexBuffers(cmd_, b, 1, &vbo_[b], &vbo_offset_[b]);
      dirty_vbo_ &= ~(1u << b);
    }
  }
  if (dirty_viewport_) table_->vkCmdSetViewport(cmd_, 0, 1, &viewport_);
  if (dirty_scissor_) table_->vkCmdSetScissor(cmd_, 0, 1, &scissor_);
  dirty_viewport_ = dirty_scissor_ = false;
  return true;
}

bool CommandBuffer::flush_compute() {
  if (!program_ || !program_->is_compute()) {
    Log("dispatch skipped: no compute program");
    return false;
  }
  if (in_render_pass_) {
    Log("dispatch skipped: inside a render pass");
    return false;
  }
  Program& prog = *program_;
  if (bound_point_ != VK_PIPELINE_BIND_POINT_COMPUTE || bound_pipeline_ != prog.compute_pipeline_) {
    table_->vkCmdBindPipeline(cmd_, VK_PIPELINE_BIND_POINT_COMPUTE, prog.compute_pipeline_);
    bound_pipeline_ = prog.compute_pipeline_;
  }
  if (bound_point_ != VK_PIPELINE_BIND_POINT_COMPUTE) {
    bound_point_ = VK_PIPELINE_BIND_POINT_COMPUTE;
    bound_layout_ = VK_NULL_HANDLE;
  }
  NoteLayout(prog.layout_, &bound_layout_, &dirty_sets_, &dirty_push_);
  if (!flush_descriptors(VK_PIPELINE_BIND_POINT_COMPUTE)) return false;
  if (dirty_push_ && prog.push_size_)
    table_->vkCmdPushConstants(cmd_, prog.layout_, prog.push_stages_, 0, prog.push_size_,
                               push_data_);
  dirty_push_ = false;
  return true;
}

// ---------------------------------------------------------------------------------------
// Actions

void CommandBuffer::draw(uint32_t vertex_count, uint32_t instance_count, uint32_t first_vertex,
                         uint32_t first_instance) {
  if (vertex_count == 0 || instance_count == 0 || !flush_graphics()) return;
  table_->vkCmdDraw(cmd_, vertex_count, instance_count, first_vertex, first_instance);
}

void CommandBuffer::draw_indexed(uint32_t index_count, uint32_t instance_count,
                                 uint32_t first_index, int32_t vertex_offset,
                                 uint32_t first_instance) {
  if (index_count == 0 || instance_count == 0) return;
  if (!ibo_) {
    Log("draw skipped: no index buffer");
    return;
  }
  if (!flush_graphics()) return;
  if (dirty_ibo_) table_->vkCmdBindIndexBuffer(cmd_, ibo_, ibo_offset_, ibo_type_);
  dirty_ibo_ = false;
  table_->vkCmdDrawIndexed(cmd_, index_count, instance_count, first_index, vertex_offset,
                           first_instance);
}

void CommandBuffer::dispatch(uint32_t groups_x, uint32_t groups_y, uint32_t groups_z) {
  if (groups_x == 0 || groups_y == 0 || groups_z == 0 || !flush_compute()) return;
  table_->vkCmdDispatch(cmd_, groups_x, groups_y, groups_z);
}

void CommandBuffer::dispatch_indirect(const Buffer& buffer, VkDeviceSize offset) {
  if (!flush_compute()) return;
  table_->vkCmdDispatchIndirect(cmd_, buffer.get_buffer(), offset);
}

QueryPoolHandle CommandBuffer::write_timestamp(VkPipelineStageFlags2 stage) {
  const bool host_reset = device_->get_context().has_host_query_reset();
  if (!host_reset && in_render_pass_) {
    Log("write_timestamp inside a render pass needs host query reset");
    return {};
  }
  Device::QuerySlot slot = device_->acquire_query_slot();
  if (!slot.pool) return {};
  if (!host_reset) table_->vkCmdResetQueryPool(cmd_, slot.pool, slot.index, 1);
  table_->vkCmdWriteTimestamp2(cmd_, stage, slot.pool, slot.index);
  return QueryPoolHandle(new QueryPoolResult(device_, slot.pool, slot.index));
}

void CommandBuffer::copy_timestamp(const QueryPoolResult& query, const Buffer& dst, VkDeviceSize offset) {
  table_->vkCmdCopyQueryPoolResults(cmd_, query.pool_, query.index_, 1, dst.get_buffer(), offset, sizeof(uint64_t),
                                    VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
}

}  // namespace Vulkan
