// Programs, descriptor set layouts and pipelines of a device.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/vulkan/device.h"
#include "platform/vulkan/format.h"
#include "platform/vulkan/hash.h"
#include "platform/vulkan/kit_log.h"

namespace Vulkan {

namespace {

VkDescriptorType DescriptorType(DescriptorKind kind) {
  switch (kind) {
    case DescriptorKind::SampledImage: return VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    case DescriptorKind::StorageImage: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    case DescriptorKind::UniformBuffer: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    default: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
  }
}

// The one kind a stage's layout gives a binding; None when absent; false on a clash.
bool KindOf(const DescriptorSetLayout& set, unsigned binding, DescriptorKind* kind) {
  const uint32_t bit = 1u << binding;
  int n = 0;
  *kind = DescriptorKind::None;
  if (set.sampled_image_mask & bit) { *kind = DescriptorKind::SampledImage; n++; }
  if (set.storage_image_mask & bit) { *kind = DescriptorKind::StorageImage; n++; }
  if (set.uniform_buffer_mask & bit) { *kind = DescriptorKind::UniformBuffer; n++; }
  if (set.storage_buffer_mask & bit) { *kind = DescriptorKind::StorageBuffer; n++; }
  return n <= 1;
}

uint64_t HashLayout(const ResourceLayout* layout, uint64_t h) {
  static const ResourceLayout kEmpty;
  return Fnv1a(layout ? layout : &kEmpty, sizeof(ResourceLayout), h);
}

}  // namespace

VkDescriptorSetLayout Device::request_set_layout(const DescriptorKind* kinds,
                                                 const VkShaderStageFlags* stages) {
  std::string key(reinterpret_cast<const char*>(kinds), kMaxBindings * sizeof(DescriptorKind));
  key.append(reinterpret_cast<const char*>(stages), kMaxBindings * sizeof(VkShaderStageFlags));
  auto it = set_layouts_.find(key);
  if (it != set_layouts_.end()) return it->second;

  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (unsigned b = 0; b < kMaxBindings; b++) {
    if (kinds[b] == DescriptorKind::None) continue;
    VkDescriptorSetLayoutBinding binding{};
    binding.binding = b;
    binding.descriptorType = DescriptorType(kinds[b]);
    binding.descriptorCount = 1;
    binding.stageFlags = stages[b];
    bindings.push_back(binding);
  }
  VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  info.bindingCount = static_cast<uint32_t>(bindings.size());
  info.pBindings = bindings.data();
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  if (table_->vkCreateDescriptorSetLayout(device_, &info, nullptr, &layout) != VK_SUCCESS)
    return VK_NULL_HANDLE;
  set_layouts_.emplace(std::move(key), layout);
  return layout;
}

Program* Device::finish_program(std::unique_ptr<Program> prog, uint64_t hash,
                                const ResourceLayout* const* layouts,
                                const VkShaderStageFlags* stage_bits, unsigned stage_count) {
  const auto& t = *table_;
  auto fail = [&](const char* why) -> Program* {
    Log("program refused: %s", why);
    for (VkShaderModule m : {prog->vert_, prog->frag_, prog->comp_})
      if (m) t.vkDestroyShaderModule(device_, m, nullptr);
    if (prog->layout_) t.vkDestroyPipelineLayout(device_, prog->layout_, nullptr);
    return nullptr;
  };

  VkShaderStageFlags stages[kMaxDescriptorSets][kMaxBindings] = {};
  uint32_t push = 0;
  for (unsigned s = 0; s < stage_count; s++) {
    const ResourceLayout* layout = layouts[s];
    if (!layout) continue;
    for (unsigned set = 0; set < kMaxDescriptorSets; set++) {
      for (unsigned b = 0; b < kMaxBindings; b++) {
        DescriptorKind kind;
        if (!KindOf(layout->sets[set], b, &kind)) return fail("a binding has two kinds");
        if (kind == DescriptorKind::None) continue;
        DescriptorKind& merged = prog->kinds_[set][b];
        if (merged != DescriptorKind::None && merged != kind)
          return fail("the stages disagree on a binding's kind");
        merged = kind;
        stages[set][b] |= stage_bits[s];
        prog->binding_masks_[set] |= 1u << b;
        prog->set_mask_ |= 1u << set;
      }
    }
    if (layout->push_constant_size) {
      push = std::max(push, layout->push_constant_size);
      prog->push_stages_ |= stage_bits[s];
    }
  }
  if (push > kMaxPushConstantBytes || push > get_gpu_properties().limits.maxPushConstantsSize)
    return fail("push constants too large");
  prog->push_size_ = push;

  unsigned set_count = 0;
  for (unsigned set = 0; set < kMaxDescriptorSets; set++)
    if (prog->set_mask_ & (1u << set)) set_count = set + 1;
  for (unsigned set = 0; set < set_count; set++) {
    prog->set_layouts_[set] = request_set_layout(prog->kinds_[set], stages[set]);
    if (!prog->set_layouts_[set]) return fail("descriptor set layout");
  }
  VkPushConstantRange range{prog->push_stages_, 0, push};
  VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  info.setLayoutCount = set_count;
  info.pSetLayouts = prog->set_layouts_;
  info.pushConstantRangeCount = push ? 1 : 0;
  info.pPushConstantRanges = &range;
  if (t.vkCreatePipelineLayout(device_, &info, nullptr, &prog->layout_) != VK_SUCCESS)
    return fail("pipeline layout");

  if (prog->compute_) {
    VkComputePipelineCreateInfo ci{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    ci.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    ci.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    ci.stage.module = prog->comp_;
    ci.stage.pName = "main";
    VkSpecializationMapEntry entries[kMaxConstantIds];
    VkSpecializationInfo constants{};
    for (uint32_t i = 0; i < prog->comp_constant_count_; i++) entries[i] = {i, i * 4, 4};
    if (prog->comp_constant_count_) {
      constants.mapEntryCount = prog->comp_constant_count_;
      constants.pMapEntries = entries;
      constants.dataSize = 4 * prog->comp_constant_count_;
      constants.pData = prog->comp_constants_;
      ci.stage.pSpecializationInfo = &constants;
    }
    ci.layout = prog->layout_;
    if (t.vkCreateComputePipelines(device_, pipeline_cache_, 1, &ci, nullptr,
                                   &prog->compute_pipeline_) != VK_SUCCESS)
      return fail("compute pipeline");
  }
  Program* p = prog.get();
  programs_.emplace(hash, std::move(prog));
  return p;
}

Program* Device::request_program(const void* vert_code, size_t vert_bytes, const void* frag_code,
                                 size_t frag_bytes, const ResourceLayout* vert_layout,
                                 const ResourceLayout* frag_layout) {
  if (device_ == VK_NULL_HANDLE || !vert_code || vert_bytes == 0 || (vert_bytes & 3) ||
      (frag_code && (frag_bytes == 0 || (frag_bytes & 3)))) {
    Log("program refused: missing or misaligned SPIR-V");
    return nullptr;
  }
  uint64_t h = Fnv1a(vert_code, vert_bytes);
  if (frag_code) h = Fnv1a(frag_code, frag_bytes, h);
  h = HashLayout(frag_layout, HashLayout(vert_layout, h));
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = programs_.find(h);
  if (it != programs_.end()) return it->second.get();

  auto prog = std::unique_ptr<Program>(new Program());
  VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  info.codeSize = vert_bytes;
  info.pCode = static_cast<const uint32_t*>(vert_code);
  if (table_->vkCreateShaderModule(device_, &info, nullptr, &prog->vert_) != VK_SUCCESS) {
    Log("program refused: vertex module");
    return nullptr;
  }
  if (frag_code) {
    info.codeSize = frag_bytes;
    info.pCode = static_cast<const uint32_t*>(frag_code);
    if (table_->vkCreateShaderModule(device_, &info, nullptr, &prog->frag_) != VK_SUCCESS) {
      table_->vkDestroyShaderModule(device_, prog->vert_, nullptr);
      Log("program refused: fragment module");
      return nullptr;
    }
  }
  prog->input_mask_ = vert_layout ? vert_layout->input_mask : 0;
  prog->output_mask_ = frag_layout ? frag_layout->output_mask : 0;
  const ResourceLayout* layouts[2] = {vert_layout, frag_layout};
  const VkShaderStageFlags stages[2] = {VK_SHADER_STAGE_VERTEX_BIT, VK_SHADER_STAGE_FRAGMENT_BIT};
  return finish_program(std::move(prog), h, layouts, stages, 2);
}

Program* Device::request_program(const void* comp_code, size_t comp_bytes,
                                 const ResourceLayout* layout, const uint32_t* constants,
                                 uint32_t constant_count) {
  if (device_ == VK_NULL_HANDLE || !comp_code || comp_bytes == 0 || (comp_bytes & 3)) {
    Log("program refused: missing or misaligned SPIR-V");
    return nullptr;
  }
  if (constant_count > kMaxConstantIds || (constant_count && !constants)) {
    Log("program refused: %u specialization constants", constant_count);
    return nullptr;
  }
  uint64_t h = HashLayout(layout, Fnv1a(comp_code, comp_bytes, 0x436f6d70757465ull));
  if (constant_count) h = Fnv1a(constants, 4 * size_t{constant_count}, h);
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = programs_.find(h);
  if (it != programs_.end()) return it->second.get();

  auto prog = std::unique_ptr<Program>(new Program());
  prog->compute_ = true;
  std::copy(constants, constants + constant_count, prog->comp_constants_);
  prog->comp_constant_count_ = constant_count;
  VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  info.codeSize = comp_bytes;
  info.pCode = static_cast<const uint32_t*>(comp_code);
  if (table_->vkCreateShaderModule(device_, &info, nullptr, &prog->comp_) != VK_SUCCESS) {
    Log("program refused: compute module");
    return nullptr;
  }
  const ResourceLayout* layouts[1] = {layout};
  const VkShaderStageFlags stages[1] = {VK_SHADER_STAGE_COMPUTE_BIT};
  return finish_program(std::move(prog), h, layouts, stages, 1);
}

VkPipeline Device::request_graphics_pipeline(const CommandBuffer::PipelineKey& key,
                                             Program& prog) {
  std::string k(reinterpret_cast<const char*>(&key), sizeof(key));
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = pipelines_.find(k);
  if (it != pipelines_.end()) return it->second;

  VkPipelineShaderStageCreateInfo stages[2] = {
      {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
      {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = prog.vert_;
  stages[0].pName = "main";
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  stages[1].module = prog.frag_;
  stages[1].pName = "main";
  // Both stages see the same constants; an id a stage does not declare has no effect.
  VkSpecializationMapEntry constant_entries[kMaxConstantIds];
  VkSpecializationInfo constants_info{};
  for (uint32_t i = 0; i < kMaxConstantIds; i++) {
    if (!(key.constant_mask & (1u << i))) continue;
    constant_entries[constants_info.mapEntryCount++] = {i, uint32_t(i * sizeof(uint32_t)), sizeof(uint32_t)};
  }
  if (constants_info.mapEntryCount) {
    constants_info.pMapEntries = constant_entries;
    constants_info.dataSize = sizeof(key.constants);
    constants_info.pData = key.constants;
    stages[0].pSpecializationInfo = &constants_info;
    stages[1].pSpecializationInfo = &constants_info;
  }

  VkVertexInputAttributeDescription attribs[kMaxVertexAttribs];
  VkVertexInputBindingDescription bindings[kMaxVertexBindings];
  uint32_t nattribs = 0, nbindings = 0, binding_mask = 0;
  for (uint32_t loc = 0; loc < kMaxVertexAttribs; loc++) {
    if (!(prog.input_mask_ & (1u << loc))) continue;
    attribs[nattribs++] = {loc, key.attrib_binding[loc],
                           static_cast<VkFormat>(key.attrib_format[loc]),
                           key.attrib_offset[loc]};
    binding_mask |= 1u << key.attrib_binding[loc];
  }
  for (uint32_t b = 0; b < kMaxVertexBindings; b++)
    if (binding_mask & (1u << b))
      bindings[nbindings++] = {b, key.binding_stride[b],
                               static_cast<VkVertexInputRate>(key.binding_rate[b])};
  VkPipelineVertexInputStateCreateInfo vi{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vi.vertexAttributeDescriptionCount = nattribs;
  vi.pVertexAttributeDescriptions = attribs;
  vi.vertexBindingDescriptionCount = nbindings;
  vi.pVertexBindingDescriptions = bindings;

  VkPipelineInputAssemblyStateCreateInfo ia{
      VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  ia.topology = static_cast<VkPrimitiveTopology>(key.topology);
  ia.primitiveRestartEnable = key.primitive_restart;

  VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  vp.viewportCount = 1;
  vp.scissorCount = 1;

  VkPipelineRasterizationStateCreateInfo rs{
      VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  rs.polygonMode = VK_POLYGON_MODE_FILL;
  rs.cullMode = key.cull_mode;
  rs.frontFace = static_cast<VkFrontFace>(key.front_face);
  rs.lineWidth = 1.0f;

  VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;

  VkPipelineDepthStencilStateCreateInfo ds{
      VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  ds.depthTestEnable = key.depth_test;
  ds.depthWriteEnable = key.depth_write;
  ds.depthCompareOp = static_cast<VkCompareOp>(key.depth_compare);

  VkPipelineColorBlendAttachmentState blend[kMaxColorAttachments] = {};
  uint32_t ncolor = 0;
  VkFormat formats[kMaxColorAttachments];
  for (uint32_t i = 0; i < kMaxColorAttachments && key.color_formats[i]; i++) {
    formats[i] = static_cast<VkFormat>(key.color_formats[i]);
    VkPipelineColorBlendAttachmentState& a = blend[i];
    a.colorWriteMask = key.write_mask[i];
    a.blendEnable = key.blend_enable && key.write_mask[i];
    if (a.blendEnable) {
      a.srcColorBlendFactor = static_cast<VkBlendFactor>(key.src_color);
      a.dstColorBlendFactor = static_cast<VkBlendFactor>(key.dst_color);
      a.colorBlendOp = static_cast<VkBlendOp>(key.color_op);
      a.srcAlphaBlendFactor = static_cast<VkBlendFactor>(key.src_alpha);
      a.dstAlphaBlendFactor = static_cast<VkBlendFactor>(key.dst_alpha);
      a.alphaBlendOp = static_cast<VkBlendOp>(key.alpha_op);
    }
    ncolor = i + 1;
  }
  VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  cb.attachmentCount = ncolor;
  cb.pAttachments = blend;

  const VkDynamicState dyn[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dy{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dy.dynamicStateCount = 2;
  dy.pDynamicStates = dyn;

  const VkFormat depth = static_cast<VkFormat>(key.depth_format);
  VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  rendering.colorAttachmentCount = ncolor;
  rendering.pColorAttachmentFormats = formats;
  rendering.depthAttachmentFormat = FormatHasDepth(depth) ? depth : VK_FORMAT_UNDEFINED;
  rendering.stencilAttachmentFormat = FormatHasStencil(depth) ? depth : VK_FORMAT_UNDEFINED;

  VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  info.pNext = &rendering;
  info.stageCount = prog.frag_ ? 2 : 1;
  info.pStages = stages;
  info.pVertexInputState = &vi;
  info.pInputAssemblyState = &ia;
  info.pViewportState = &vp;
  info.pRasterizationState = &rs;
  info.pMultisampleState = &ms;
  info.pDepthStencilState = &ds;
  info.pColorBlendState = &cb;
  info.pDynamicState = &dy;
  info.layout = prog.layout_;
  VkPipeline pipeline = VK_NULL_HANDLE;
  if (table_->vkCreateGraphicsPipelines(device_, pipeline_cache_, 1, &info, nullptr, &pipeline) !=
      VK_SUCCESS) {
    Log("vkCreateGraphicsPipelines failed");
    return VK_NULL_HANDLE;
  }
  pipelines_.emplace(std::move(k), pipeline);
  return pipeline;
}

}  // namespace Vulkan
