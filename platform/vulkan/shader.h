// Programs from SPIR-V with explicit resource layouts (the kit does not reflect shaders).
//
//   Vulkan::ResourceLayout vert, frag;
//   vert.input_mask = 0x7;                       // vertex attributes at locations 0..2
//   vert.push_constant_size = 16;
//   frag.sets[0].sampled_image_mask = 1u << 0;   // combined image sampler, set 0 binding 0
//   frag.output_mask = 0x1;                      // one colour output
//   Vulkan::Program* prog = device.request_program(kVert, kVertSize, kFrag, kFragSize,
//                                                  &vert, &frag);
//   Vulkan::Program* comp = device.request_program(kComp, kCompSize, &layout);
//   Vulkan::Program* variant = device.request_program(kComp, kCompSize, &layout, values, 2);
//     (a compute program with its constant_id 0 and 1 specialized to values[0] and values[1])
//
// Binding kinds per set (bit n = binding n):
//   sampled_image_mask   combined image sampler (CommandBuffer::set_texture)
//   storage_image_mask   storage image (set_storage_texture), image in GENERAL layout
//   uniform_buffer_mask  uniform buffer (set_uniform_buffer, allocate_constant_data); bound
//                        with dynamic offsets, so moving the offset costs no new set
//   storage_buffer_mask  storage buffer (set_storage_buffer)
// A binding named by both stages of a graphics program must have the same kind. Programs
// are owned by the device and live as long as it; asking twice for the same code and layouts
// gives the same program. Null means the modules or the layouts were refused (logged).
#pragma once
#include <volk.h>

#include <cstdint>

namespace Vulkan {

constexpr unsigned kMaxDescriptorSets = 4;
constexpr unsigned kMaxBindings = 32;
constexpr unsigned kMaxColorAttachments = 8;
constexpr unsigned kMaxVertexAttribs = 16;
constexpr unsigned kMaxVertexBindings = 8;
constexpr unsigned kMaxPushConstantBytes = 256;
constexpr unsigned kMaxConstantIds = 8;

struct DescriptorSetLayout {
  uint32_t sampled_image_mask = 0;
  uint32_t storage_image_mask = 0;
  uint32_t uniform_buffer_mask = 0;
  uint32_t storage_buffer_mask = 0;
};

struct ResourceLayout {
  DescriptorSetLayout sets[kMaxDescriptorSets];
  uint32_t input_mask = 0;          // vertex stage: attribute locations it reads
  uint32_t output_mask = 0;         // fragment stage: colour outputs it writes
  uint32_t push_constant_size = 0;  // bytes from offset 0
};

enum class DescriptorKind : uint8_t { None, SampledImage, StorageImage, UniformBuffer, StorageBuffer };

class Program {
public:
  bool is_compute() const { return compute_; }
  VkPipelineLayout get_pipeline_layout() const { return layout_; }

private:
  friend class Device;
  friend class CommandBuffer;
  Program() = default;

  bool compute_ = false;
  VkShaderModule vert_ = VK_NULL_HANDLE, frag_ = VK_NULL_HANDLE, comp_ = VK_NULL_HANDLE;
  VkPipelineLayout layout_ = VK_NULL_HANDLE;
  VkDescriptorSetLayout set_layouts_[kMaxDescriptorSets] = {};
  DescriptorKind kinds_[kMaxDescriptorSets][kMaxBindings] = {};
  uint32_t binding_masks_[kMaxDescriptorSets] = {};
  uint32_t set_mask_ = 0;
  uint32_t input_mask_ = 0;
  uint32_t output_mask_ = 0;
  uint32_t push_size_ = 0;
  VkShaderStageFlags push_stages_ = 0;
  VkPipeline compute_pipeline_ = VK_NULL_HANDLE;
  uint32_t comp_constants_[kMaxConstantIds] = {};  // constant_id 0 .. count - 1 of the compute stage
  uint32_t comp_constant_count_ = 0;
};

}  // namespace Vulkan
