// Shaders, descriptor sets and their layouts, pipelines and framebuffers.
#include <algorithm>

#include "vk_internal.h"

namespace rhi::vk {
namespace {

// Turns API-neutral descriptions into Vulkan objects whose destructors free them again. Descriptor
// sets and pipeline layouts both build their set layouts through createSetLayout, which is what
// lets a set be bound with a pipeline layout made from the same set description. Graphics
// pipelines are built for dynamic rendering, so they name attachment formats and no render pass;
// native render passes are served by the framebuffer, which creates a VkFramebuffer on first
// demand. When a create method fails after it has begun an object, it returns null and the
// object's destructor cleans up what was made.
VkDescriptorType toVk(RenderDescriptorRangeType type) {
    switch (type) {
    case RenderDescriptorRangeType::CONSTANT_BUFFER: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case RenderDescriptorRangeType::FORMATTED_BUFFER: return VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER;
    case RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER: return VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER;
    case RenderDescriptorRangeType::TEXTURE: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case RenderDescriptorRangeType::READ_WRITE_TEXTURE: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    case RenderDescriptorRangeType::SAMPLER: return VK_DESCRIPTOR_TYPE_SAMPLER;
    // Types without a case land here, UNKNOWN and ACCELERATION_STRUCTURE among them, so callers
    // check supportedRange before they use the result.
    default: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    }
}

// The set layout and the descriptor set constructor both ask this, so an unsupported range is left
// out of the layout and of the pool alike.
bool supportedRange(const RenderDescriptorRange& range) {
    return range.type != RenderDescriptorRangeType::UNKNOWN && range.type != RenderDescriptorRangeType::ACCELERATION_STRUCTURE;
}

// Only the last range can be boundless, and then boundlessRangeSize replaces its own count. With
// ranges of count 2 and 1, the flag set and a boundless size of 1000, the results are 2 and 1000.
// Layout, pool and slot table all take their counts from here and so agree.
uint32_t rangeCount(const RenderDescriptorSetDesc& desc, size_t i) {
    const bool boundless = desc.lastRangeIsBoundless && i + 1 == desc.ranges.size();
    return boundless ? desc.boundlessRangeSize : desc.ranges[i].count;
}

VkBlendFactor toVk(RenderBlend blend) {
    switch (blend) {
    case RenderBlend::ZERO: return VK_BLEND_FACTOR_ZERO;
    case RenderBlend::ONE: return VK_BLEND_FACTOR_ONE;
    case RenderBlend::SRC_COLOR: return VK_BLEND_FACTOR_SRC_COLOR;
    case RenderBlend::INV_SRC_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case RenderBlend::SRC_ALPHA: return VK_BLEND_FACTOR_SRC_ALPHA;
    case RenderBlend::INV_SRC_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case RenderBlend::DEST_ALPHA: return VK_BLEND_FACTOR_DST_ALPHA;
    case RenderBlend::INV_DEST_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case RenderBlend::DEST_COLOR: return VK_BLEND_FACTOR_DST_COLOR;
    case RenderBlend::INV_DEST_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case RenderBlend::SRC_ALPHA_SAT: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    case RenderBlend::BLEND_FACTOR: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case RenderBlend::INV_BLEND_FACTOR: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    case RenderBlend::SRC1_COLOR: return VK_BLEND_FACTOR_SRC1_COLOR;
    case RenderBlend::INV_SRC1_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_SRC1_COLOR;
    case RenderBlend::SRC1_ALPHA: return VK_BLEND_FACTOR_SRC1_ALPHA;
    case RenderBlend::INV_SRC1_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA;
    }
    // Reached only by a value that matches no case. Leaving out a default lets compilers warn when
    // an enumerator is added without a mapping.
    return VK_BLEND_FACTOR_ZERO;
}

VkBlendOp toVk(RenderBlendOperation op) {
    switch (op) {
    case RenderBlendOperation::SUBTRACT: return VK_BLEND_OP_SUBTRACT;
    case RenderBlendOperation::REV_SUBTRACT: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case RenderBlendOperation::MIN: return VK_BLEND_OP_MIN;
    case RenderBlendOperation::MAX: return VK_BLEND_OP_MAX;
    // ADD and any value not listed end here, so a new operation would blend as an addition until
    // it gets its own case.
    default: return VK_BLEND_OP_ADD;
    }
}

VkPrimitiveTopology toVk(RenderPrimitiveTopology topology) {
    switch (topology) {
    case RenderPrimitiveTopology::POINT_LIST: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case RenderPrimitiveTopology::LINE_LIST: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case RenderPrimitiveTopology::LINE_STRIP: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
    case RenderPrimitiveTopology::TRIANGLE_STRIP: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    default: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    }
}

// Packs the constants into one tightly packed array of 32-bit values plus a map from constant
// index to byte offset. info points into this object's own vectors, so the object must stay alive
// and unchanged until the pipeline has been created.
struct Specialization {
    std::vector<VkSpecializationMapEntry> entries;
    std::vector<uint32_t> values;
    VkSpecializationInfo info{};

    explicit Specialization(const std::vector<RenderSpecConstant>& constants) {
        for (const RenderSpecConstant& c : constants) {
            // The offset is taken before the value is appended, so it names the place the value is
            // about to fill. Constants with indices 3 and 7 get offsets 0 and 4, and dataSize ends
            // up as 8.
            entries.push_back({c.index, static_cast<uint32_t>(values.size() * sizeof(uint32_t)), sizeof(uint32_t)});
            values.push_back(c.value);
        }
        // The pointers are taken only after the loop, because push_back may move the vectors'
        // storage.
        info.mapEntryCount = static_cast<uint32_t>(entries.size());
        info.pMapEntries = entries.data();
        info.dataSize = values.size() * sizeof(uint32_t);
        info.pData = values.data();
    }
    // With no constants the stage gets a null pointer, which Vulkan reads as no specialization.
    const VkSpecializationInfo* get() const { return entries.empty() ? nullptr : &info; }
};

// The result borrows the shader's entry point string and the specialization's info. Both must
// outlive the vkCreate call that receives it; a temporary Specialization passed here would leave a
// dangling pointer.
VkPipelineShaderStageCreateInfo stage(VkShaderStageFlagBits bit, const RenderShader* shader, const Specialization& specialization) {
    const auto* s = static_cast<const VulkanShader*>(shader);
    VkPipelineShaderStageCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    info.stage = bit;
    info.module = s->module;
    info.pName = s->entryPoint.c_str();
    info.pSpecializationInfo = specialization.get();
    return info;
}

} // namespace

// ---- shaders ----

std::unique_ptr<RenderShader> VulkanDevice::createShader(const void* data, uint64_t size, const char* entryPointName,
                                                         RenderShaderFormat format) {
    // SPIR-V is a stream of 32-bit words, so a size such as 1026 is refused because it leaves a
    // remainder of 2. The contents are not examined here, and data must be aligned for uint32_t.
    if (format != RenderShaderFormat::SPIRV || data == nullptr || size == 0 || size % 4 != 0) {
        std::fprintf(stderr, "[rhi] shader code is not SPIR-V\n");
        return nullptr;
    }
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = size;
    info.pCode = static_cast<const uint32_t*>(data);
    auto shader = std::make_unique<VulkanShader>();
    shader->device = this;
    // The name is kept with the shader because stage() hands its characters to pipeline creation
    // later. A null name selects "main".
    shader->entryPoint = entryPointName != nullptr ? entryPointName : "main";
    VkResult result = vkCreateShaderModule(device, &info, nullptr, &shader->module);
    if (result != VK_SUCCESS) {
        reportError("vkCreateShaderModule", result);
        return nullptr;
    }
    return shader;
}

// A module is needed only while pipelines are being created from it, so a shader may be destroyed
// before the pipelines that used it.
VulkanShader::~VulkanShader() {
    if (module != VK_NULL_HANDLE) vkDestroyShaderModule(device->device, module, nullptr);
}

// ---- descriptor sets ----

VkDescriptorSetLayout VulkanDevice::createSetLayout(const RenderDescriptorSetDesc& desc) const {
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    std::vector<VkDescriptorBindingFlags> flags;
    // Sized once up front, because bindings keep the address of samplers[i] until the layout is
    // created. Growing this vector inside the loop could move the elements and leave those
    // addresses dangling.
    std::vector<VkSampler> samplers(desc.ranges.size());
    for (size_t i = 0; i < desc.ranges.size(); i++) {
        const RenderDescriptorRange& range = desc.ranges[i];
        // Skipped before either vector grows, so bindings and flags stay the same length and
        // flags[n] always describes bindings[n].
        if (!supportedRange(range)) continue;
        VkDescriptorSetLayoutBinding binding{};
        binding.binding = range.binding;
        binding.descriptorType = toVk(range.type);
        binding.descriptorCount = rangeCount(desc, i);
        // The binding is made visible to all stages, so the description needs no stage information
        // for it.
        binding.stageFlags = VK_SHADER_STAGE_ALL;
        if (range.type == RenderDescriptorRangeType::SAMPLER && range.immutableSampler != nullptr) {
            samplers[i] = static_cast<const VulkanSampler*>(range.immutableSampler)->sampler;
            binding.pImmutableSamplers = &samplers[i];
        }
        bindings.push_back(binding);
        const bool boundless = desc.lastRangeIsBoundless && i + 1 == desc.ranges.size();
        // Partially bound lets a large boundless array hold descriptors that were never written,
        // provided the shaders do not access those elements. Other ranges get no flag.
        flags.push_back(boundless && capabilities.descriptorIndexing ? VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT : 0);
    }
    VkDescriptorSetLayoutBindingFlagsCreateInfo flagsInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO};
    flagsInfo.bindingCount = static_cast<uint32_t>(flags.size());
    flagsInfo.pBindingFlags = flags.data();
    VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    // The flags structure is chained only when the device has descriptor indexing; without it the
    // layout is created with plain bindings.
    if (capabilities.descriptorIndexing) info.pNext = &flagsInfo;
    info.bindingCount = static_cast<uint32_t>(bindings.size());
    info.pBindings = bindings.data();
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    VkResult result = vkCreateDescriptorSetLayout(device, &info, nullptr, &layout);
    if (result != VK_SUCCESS) reportError("vkCreateDescriptorSetLayout", result);
    return layout;
}

// Builds the layout, a table of slots and a pool of exactly the size this one set needs, then
// allocates the set from it. A failure ends construction early, and createDescriptorSet detects it
// by the null set handle.
VulkanDescriptorSet::VulkanDescriptorSet(VulkanDevice* dev, const RenderDescriptorSetDesc& desc) : device(dev) {
    layout = device->createSetLayout(desc);
    if (layout == VK_NULL_HANDLE) return;
    std::vector<VkDescriptorPoolSize> sizes;
    for (size_t i = 0; i < desc.ranges.size(); i++) {
        const RenderDescriptorRange& range = desc.ranges[i];
        const uint32_t count = rangeCount(desc, i);
        const VkDescriptorType type = toVk(range.type);
        // Flattens the ranges into one index space, in the order of the description. A range at
        // binding 0 with count 1 followed by one at binding 4 with count 3 gives indices 0 to 3,
        // and index 2 means binding 4, element 1. Unsupported ranges still take up their indices,
        // so later ones do not shift, but carry a marker type that slot() rejects.
        for (uint32_t e = 0; e < count; e++) slots.push_back({range.binding, e, supportedRange(range) ? type : VK_DESCRIPTOR_TYPE_MAX_ENUM});
        // A pool size with a count of 0 is not valid in Vulkan, so empty ranges add nothing to the
        // pool.
        if (!supportedRange(range) || count == 0) continue;
        // Ranges of the same type are merged into one pool size: two texture ranges of 2 and 3
        // become a single entry of 5.
        auto it = std::find_if(sizes.begin(), sizes.end(), [&](const VkDescriptorPoolSize& s) { return s.type == type; });
        if (it != sizes.end()) it->descriptorCount += count;
        else sizes.push_back({type, count});
    }
    VkDescriptorPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    // One set per pool means the set needs no separate free; it goes when the pool is destroyed.
    poolInfo.maxSets = 1;
    poolInfo.poolSizeCount = static_cast<uint32_t>(sizes.size());
    poolInfo.pPoolSizes = sizes.data();
    VkResult result = vkCreateDescriptorPool(device->device, &poolInfo, nullptr, &pool);
    if (result != VK_SUCCESS) {
        reportError("vkCreateDescriptorPool", result);
        pool = VK_NULL_HANDLE;
        return;
    }
    VkDescriptorSetAllocateInfo allocInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    allocInfo.descriptorPool = pool;
    allocInfo.descriptorSetCount = 1;
    allocInfo.pSetLayouts = &layout;
    result = vkAllocateDescriptorSets(device->device, &allocInfo, &set);
    if (result != VK_SUCCESS) {
        reportError("vkAllocateDescriptorSets", result);
        set = VK_NULL_HANDLE;
    }
}

// Destroying the pool also frees the set allocated from it. The null checks cover a constructor
// that stopped partway.
VulkanDescriptorSet::~VulkanDescriptorSet() {
    if (pool != VK_NULL_HANDLE) vkDestroyDescriptorPool(device->device, pool, nullptr);
    if (layout != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(device->device, layout, nullptr);
}

// Translates a flat descriptor index into binding, element and type for the three setters. It
// reports and returns false for an index past the end or one in an unsupported range, and out is
// then left untouched.
bool VulkanDescriptorSet::slot(uint32_t descriptorIndex, Slot& out) const {
    if (descriptorIndex >= slots.size() || slots[descriptorIndex].type == VK_DESCRIPTOR_TYPE_MAX_ENUM) {
        std::fprintf(stderr, "[rhi] descriptor index %u is not in the set\n", descriptorIndex);
        return false;
    }
    out = slots[descriptorIndex];
    return true;
}

// Writes one descriptor at once on the CPU, not as a recorded command. No update-after-bind flag
// is set on the layout, so the set must not be in use by pending work while it is written. The
// unnamed argument is ignored, and a null buffer leaves the old descriptor in place.
void VulkanDescriptorSet::setBuffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t size, uint32_t,
                                    const RenderBufferFormattedView* formattedView, uint64_t offset) {
    Slot s;
    if (!slot(descriptorIndex, s) || buffer == nullptr) return;
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = set;
    write.dstBinding = s.binding;
    write.dstArrayElement = s.element;
    write.descriptorCount = 1;
    write.descriptorType = s.type;
    // An all-ones size stands for everything from offset to the end of the buffer. This structure
    // is used only for uniform and storage buffers; for texel buffers size and offset are ignored,
    // since the view defines the range.
    VkDescriptorBufferInfo bufferInfo{static_cast<const VulkanBuffer*>(buffer)->buffer, offset, size == ~0ull ? VK_WHOLE_SIZE : size};
    VkBufferView texelView = VK_NULL_HANDLE;
    if (s.type == VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER || s.type == VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER) {
        if (formattedView == nullptr) {
            std::fprintf(stderr, "[rhi] a formatted buffer range needs a formatted view\n");
            return;
        }
        // texelView is declared outside the branch because the write keeps its address until
        // vkUpdateDescriptorSets is called below.
        texelView = static_cast<const VulkanBufferFormattedView*>(formattedView)->view;
        write.pTexelBufferView = &texelView;
    } else if (s.type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER || s.type == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER) {
        write.pBufferInfo = &bufferInfo;
    } else {
        std::fprintf(stderr, "[rhi] descriptor index %u does not hold a buffer\n", descriptorIndex);
        return;
    }
    vkUpdateDescriptorSets(device->device, 1, &write, 0, nullptr);
}

// Writes one sampled or storage image, under the same rule that the set is not in use.
// textureLayout must be the layout the image will really be in when shaders access it, as nothing
// here moves the image to it.
void VulkanDescriptorSet::setTexture(uint32_t descriptorIndex, const RenderTexture* texture, RenderTextureLayout textureLayout,
                                     const RenderTextureView* view) {
    Slot s;
    if (!slot(descriptorIndex, s) || texture == nullptr) return;
    if (s.type != VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE && s.type != VK_DESCRIPTOR_TYPE_STORAGE_IMAGE) {
        std::fprintf(stderr, "[rhi] descriptor index %u does not hold a texture\n", descriptorIndex);
        return;
    }
    VkDescriptorImageInfo imageInfo{};
    // Without a view the texture's default view is used. The texture must be given even with a
    // view, since a null texture returns before this point.
    imageInfo.imageView = view != nullptr ? static_cast<const VulkanTextureView*>(view)->view
                                          : static_cast<const VulkanTexture*>(texture)->defaultView;
    imageInfo.imageLayout = toVk(textureLayout);
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = set;
    write.dstBinding = s.binding;
    write.dstArrayElement = s.element;
    write.descriptorCount = 1;
    write.descriptorType = s.type;
    write.pImageInfo = &imageInfo;
    vkUpdateDescriptorSets(device->device, 1, &write, 0, nullptr);
}

// Unlike the buffer and texture setters, this one returns without a message when the slot is not a
// sampler; only a bad index is reported, by slot().
void VulkanDescriptorSet::setSampler(uint32_t descriptorIndex, const RenderSampler* sampler) {
    Slot s;
    if (!slot(descriptorIndex, s) || sampler == nullptr || s.type != VK_DESCRIPTOR_TYPE_SAMPLER) return;
    VkDescriptorImageInfo imageInfo{};
    imageInfo.sampler = static_cast<const VulkanSampler*>(sampler)->sampler;
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = set;
    write.dstBinding = s.binding;
    write.dstArrayElement = s.element;
    write.descriptorCount = 1;
    write.descriptorType = s.type;
    write.pImageInfo = &imageInfo;
    vkUpdateDescriptorSets(device->device, 1, &write, 0, nullptr);
}

std::unique_ptr<RenderDescriptorSet> VulkanDevice::createDescriptorSet(const RenderDescriptorSetDesc& desc) {
    auto set = std::make_unique<VulkanDescriptorSet>(this, desc);
    // The constructor cannot return an error, so the null handle carries it. Returning here runs
    // the destructor, which frees a pool or layout already made.
    if (set->set == VK_NULL_HANDLE) return nullptr;
    return set;
}

// ---- pipeline layouts ----

VulkanPipelineLayout::VulkanPipelineLayout(VulkanDevice* dev, const RenderPipelineLayoutDesc& desc) : device(dev) {
    // These layouts are separate handles from those the descriptor sets own. Vulkan accepts a set
    // when its layout is identically defined, so the two descriptions must agree in bindings,
    // types, counts and immutable samplers. The position in the list is the set number.
    for (const RenderDescriptorSetDesc& set : desc.descriptorSetDescs) setLayouts.push_back(device->createSetLayout(set));
    for (const RenderPushConstantRange& range : desc.pushConstantRanges) {
        // The converted ranges are kept in a member, so the stages, offset and size of each range
        // stay available after the layout is created.
        pushConstantRanges.push_back({toVkStages(range.stageFlags), range.offset, range.size});
    }
    VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = static_cast<uint32_t>(setLayouts.size());
    info.pSetLayouts = setLayouts.data();
    info.pushConstantRangeCount = static_cast<uint32_t>(pushConstantRanges.size());
    info.pPushConstantRanges = pushConstantRanges.data();
    VkResult result = vkCreatePipelineLayout(device->device, &info, nullptr, &layout);
    if (result != VK_SUCCESS) {
        reportError("vkCreatePipelineLayout", result);
        layout = VK_NULL_HANDLE;
    }
}

// The set layouts belong to this object, so it destroys them along with the pipeline layout.
VulkanPipelineLayout::~VulkanPipelineLayout() {
    if (layout != VK_NULL_HANDLE) vkDestroyPipelineLayout(device->device, layout, nullptr);
    for (VkDescriptorSetLayout set : setLayouts) vkDestroyDescriptorSetLayout(device->device, set, nullptr);
}

std::unique_ptr<RenderPipelineLayout> VulkanDevice::createPipelineLayout(const RenderPipelineLayoutDesc& desc) {
    auto layout = std::make_unique<VulkanPipelineLayout>(this, desc);
    if (layout->layout == VK_NULL_HANDLE) return nullptr;
    return layout;
}

// ---- pipelines ----

VulkanPipeline::~VulkanPipeline() {
    if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(device->device, pipeline, nullptr);
}

std::unique_ptr<RenderPipeline> VulkanDevice::createComputePipeline(const RenderComputePipelineDesc& desc) {
    // A missing layout or shader gives null with no message, whereas the graphics version prints
    // one.
    if (desc.pipelineLayout == nullptr || desc.computeShader == nullptr) return nullptr;
    // A named local and not a temporary, because info.stage points into it until
    // vkCreateComputePipelines returns.
    Specialization specialization(desc.specConstants);
    VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    info.stage = stage(VK_SHADER_STAGE_COMPUTE_BIT, desc.computeShader, specialization);
    info.layout = static_cast<const VulkanPipelineLayout*>(desc.pipelineLayout)->layout;
    auto pipeline = std::make_unique<VulkanPipeline>();
    pipeline->device = this;
    pipeline->bindPoint = VK_PIPELINE_BIND_POINT_COMPUTE;
    // No pipeline cache is passed. On failure the early return destroys the wrapper, whose
    // destructor skips a null pipeline.
    VkResult result = vkCreateComputePipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline->pipeline);
    if (result != VK_SUCCESS) {
        reportError("vkCreateComputePipelines", result);
        return nullptr;
    }
    return pipeline;
}

std::unique_ptr<RenderPipeline> VulkanDevice::createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) {
    // A pixel shader is optional, but a geometry shader is refused because no stage is built for
    // one. The target count is checked against the maximum before it is used to index the blend
    // and format arrays.
    if (desc.pipelineLayout == nullptr || desc.vertexShader == nullptr || desc.geometryShader != nullptr ||
        desc.renderTargetCount > RenderGraphicsPipelineDesc::MaxRenderTargets) {
        std::fprintf(stderr, "[rhi] graphics pipeline description is incomplete\n");
        return nullptr;
    }
    Specialization specialization(desc.specConstants);
    // Both stages share one specialization. Vulkan ignores map entries whose constant index a
    // shader does not declare, so a constant meant for one stage does no harm in the other.
    std::vector<VkPipelineShaderStageCreateInfo> stages{stage(VK_SHADER_STAGE_VERTEX_BIT, desc.vertexShader, specialization)};
    if (desc.pixelShader != nullptr) stages.push_back(stage(VK_SHADER_STAGE_FRAGMENT_BIT, desc.pixelShader, specialization));

    std::vector<VkVertexInputBindingDescription> bindings;
    for (const RenderInputSlot& slot : desc.inputSlots) {
        bindings.push_back({slot.index, slot.stride,
                            slot.classification == RenderInputSlotClassification::PER_INSTANCE_DATA ? VK_VERTEX_INPUT_RATE_INSTANCE
                                                                                                    : VK_VERTEX_INPUT_RATE_VERTEX});
    }
    std::vector<VkVertexInputAttributeDescription> attributes;
    for (const RenderInputElement& element : desc.inputElements) {
        // slotIndex must equal the index of one of the input slots, since that is how Vulkan ties
        // an attribute to its buffer binding and stride.
        attributes.push_back({element.location, element.slotIndex, toVk(element.format), element.alignedByteOffset});
    }
    VkPipelineVertexInputStateCreateInfo vertexInput{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertexInput.vertexBindingDescriptionCount = static_cast<uint32_t>(bindings.size());
    vertexInput.pVertexBindingDescriptions = bindings.data();
    vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
    vertexInput.pVertexAttributeDescriptions = attributes.data();

    VkPipelineInputAssemblyStateCreateInfo inputAssembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    inputAssembly.topology = toVk(desc.primitiveTopology);
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // Only the counts are fixed here. The viewport and scissor pointers stay null because both are
    // dynamic state.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;

    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    // Vulkan turns depth clipping off by turning clamping on, so the flag is inverted. With
    // clipping disabled and depthClamp available the result is VK_TRUE; if the device lacks it,
    // clipping stays on instead of pipeline creation asking for a missing feature.
    raster.depthClampEnable = (!desc.depthClipEnabled && depthClamp) ? VK_TRUE : VK_FALSE;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = desc.cullMode == RenderCullMode::FRONT  ? VK_CULL_MODE_FRONT_BIT
                      : desc.cullMode == RenderCullMode::BACK ? VK_CULL_MODE_BACK_BIT
                                                              : VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_CLOCKWISE; // clockwise on screen is the front, as in the other back ends
    raster.lineWidth = 1.0f;

    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = toVkSamples(desc.multisampling.sampleCount);
    multisample.alphaToCoverageEnable = desc.alphaToCoverageEnabled ? VK_TRUE : VK_FALSE;

    VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    depth.depthTestEnable = desc.depthEnabled ? VK_TRUE : VK_FALSE;
    depth.depthWriteEnable = desc.depthWriteEnabled ? VK_TRUE : VK_FALSE;
    // A plain numeric cast, so depthFunction's enumerators must keep the same values as
    // VkCompareOp, which starts with NEVER at 0. Reordering them would change depth tests without
    // a compile error.
    depth.depthCompareOp = static_cast<VkCompareOp>(desc.depthFunction);

    std::vector<VkPipelineColorBlendAttachmentState> blends;
    std::vector<VkFormat> colorFormats;
    // Each pass adds one blend state and one format, so the two counts agree as dynamic rendering
    // requires. With no targets both are empty, which suits a depth-only pipeline.
    for (uint32_t i = 0; i < desc.renderTargetCount; i++) {
        const RenderBlendDesc& b = desc.renderTargetBlend[i];
        VkPipelineColorBlendAttachmentState state{};
        state.blendEnable = b.blendEnabled ? VK_TRUE : VK_FALSE;
        state.srcColorBlendFactor = toVk(b.srcBlend);
        state.dstColorBlendFactor = toVk(b.dstBlend);
        state.colorBlendOp = toVk(b.blendOp);
        state.srcAlphaBlendFactor = toVk(b.srcBlendAlpha);
        state.dstAlphaBlendFactor = toVk(b.dstBlendAlpha);
        state.alphaBlendOp = toVk(b.blendOpAlpha);
        // Copied bit for bit, so the mask must use Vulkan's component bits: red 1, green 2, blue 4
        // and alpha 8.
        state.colorWriteMask = b.renderTargetWriteMask;
        blends.push_back(state);
        colorFormats.push_back(toVk(desc.renderTargetFormat[i]));
    }
    VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.attachmentCount = static_cast<uint32_t>(blends.size());
    blend.pAttachments = blends.data();

    // Viewport and scissor are not part of the pipeline; a command list must set both before it
    // draws with it.
    const VkDynamicState dynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = static_cast<uint32_t>(std::size(dynamicStates));
    dynamic.pDynamicStates = dynamicStates;

    // Takes the place of a render pass: chained into the create info, whose renderPass stays null.
    // The pipeline can therefore be used only inside dynamic rendering with matching formats, not
    // inside a pass begun by beginVulkanRenderPass.
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = static_cast<uint32_t>(colorFormats.size());
    rendering.pColorAttachmentFormats = colorFormats.data();
    rendering.depthAttachmentFormat = toVk(desc.depthTargetFormat);

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO, &rendering};
    info.stageCount = static_cast<uint32_t>(stages.size());
    info.pStages = stages.data();
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &inputAssembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = static_cast<const VulkanPipelineLayout*>(desc.pipelineLayout)->layout;
    auto pipeline = std::make_unique<VulkanPipeline>();
    pipeline->device = this;
    VkResult result = vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline->pipeline);
    if (result != VK_SUCCESS) {
        reportError("vkCreateGraphicsPipelines", result);
        return nullptr;
    }
    return pipeline;
}

// ---- framebuffers: attachment views for dynamic rendering ----

VkFramebuffer VulkanFramebuffer::nativeFor(VkRenderPass renderPass) const {
    // A VkFramebuffer is tied to a compatible render pass, so one is cached for each pass handle
    // asked for and reused on later calls. Entries last until this object is destroyed. A failed
    // creation is not cached, so the next call tries again.
    for (const auto& [pass, native] : natives) {
        if (pass == renderPass) return native;
    }
    // Colour views come first and depth last, and the render pass must declare its attachments in
    // that order and number. A pass from createVulkanRenderPass has one colour attachment, so it
    // fits a framebuffer with one colour view and no depth.
    std::vector<VkImageView> views = colorViews;
    if (depthView != VK_NULL_HANDLE) views.push_back(depthView);
    VkFramebufferCreateInfo info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    info.renderPass = renderPass;
    info.attachmentCount = static_cast<uint32_t>(views.size());
    info.pAttachments = views.data();
    info.width = width;
    info.height = height;
    info.layers = 1;
    VkFramebuffer native = VK_NULL_HANDLE;
    VkResult result = vkCreateFramebuffer(device->device, &info, nullptr, &native);
    if (result != VK_SUCCESS) {
        reportError("vkCreateFramebuffer", result);
        return VK_NULL_HANDLE;
    }
    natives.emplace_back(renderPass, native);
    return native;
}

// The native framebuffers refer to the views, so they go first. The textures are only borrowed and
// are not destroyed here.
VulkanFramebuffer::~VulkanFramebuffer() {
    for (const auto& entry : natives) vkDestroyFramebuffer(device->device, entry.second, nullptr);
    for (VkImageView view : colorViews) vkDestroyImageView(device->device, view, nullptr);
    if (depthView != VK_NULL_HANDLE) vkDestroyImageView(device->device, depthView, nullptr);
}

std::unique_ptr<RenderFramebuffer> VulkanDevice::createFramebuffer(const RenderFramebufferDesc& desc) {
    auto framebuffer = std::make_unique<VulkanFramebuffer>();
    framebuffer->device = this;
    RenderTextureViewDesc single = RenderTextureViewDesc::Texture2D(RenderFormat::UNKNOWN, 0, 1);
    // The render area must lie inside every attachment: a depth target
    // shared by colour targets of several sizes may be the larger one.
    bool sized = false;
    auto sizeFrom = [&](const VulkanTexture* t) {
        // The first attachment sets the size and later ones can only shrink it, each dimension on
        // its own. A 1280x720 colour target with a 1920x1080 depth target gives 1280x720; 800x600
        // with 640x720 gives 640x600.
        framebuffer->width = sized ? std::min(framebuffer->width, uint32_t(t->desc.width)) : uint32_t(t->desc.width);
        framebuffer->height = sized ? std::min(framebuffer->height, uint32_t(t->desc.height)) : uint32_t(t->desc.height);
        sized = true;
    };
    for (const RenderTexture* attachment : desc.colorAttachments) {
        const auto* texture = static_cast<const VulkanTexture*>(attachment);
        VkImageView view = texture->makeView(single);
        // Views already stored are destroyed by the framebuffer's destructor on this return.
        if (view == VK_NULL_HANDLE) return nullptr;
        framebuffer->colors.push_back(texture);
        framebuffer->colorViews.push_back(view);
        sizeFrom(texture);
    }
    if (desc.depthAttachment != nullptr) {
        framebuffer->depth = static_cast<const VulkanTexture*>(desc.depthAttachment);
        framebuffer->depthView = framebuffer->depth->makeView(single);
        if (framebuffer->depthView == VK_NULL_HANDLE) return nullptr;
        framebuffer->depthReadOnly = desc.depthAttachmentReadOnly;
        sizeFrom(framebuffer->depth);
    }
    return framebuffer;
}

} // namespace rhi::vk
