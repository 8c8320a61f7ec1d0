// The floor under the renderer's frame (`renderer_scene_bench`,
// `prism-render --frames N`): the same triangles as prism-render's scene,
// drawn with plain Vulkan calls on the first device into a 320 x 240 colour
// and depth target and read back into host memory, one frame at a time. Each
// frame writes its vertices, records its command buffer, submits it, waits
// for its fence and copies the image out, as a renderer that draws a console
// frame and writes it back to console memory must at the least. Set-up (the
// device, pipeline, textures) is outside the timing.
//
// The triangles: the two of the 16 x 16 copy-mode rectangle at (32, 32), the
// shaded triangle, the lit one, and the two of the 64 x 32 background at
// (100, 80); the fills of the colour and depth images are the render pass's
// clears.
#include <benchmark/benchmark.h>
#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "triangles_frag.h"
#include "triangles_vert.h"

namespace {

// Draws a fixed six-triangle scene with Vulkan and hands each finished image back as bytes. The
// constructor picks a device and runs the whole set-up, ending with the texture upload; after that
// each call of frame() reuses the same command buffer, fence, mapped buffers and render targets.
// Only one submission is ever in flight, because both places that submit wait for the fence and
// reset it before they return. The benchmark keeps one such object for the process, checks two
// pixels of an untimed first frame, then times the rest.
constexpr uint32_t Width = 320, Height = 240;
constexpr uint32_t TextureSize = 64; // both rectangles' texels, side by side
constexpr VkFormat ColorFormat = VK_FORMAT_R8G8B8A8_UNORM;
constexpr VkFormat DepthFormat = VK_FORMAT_D32_SFLOAT;

// Ten tightly packed floats, 40 bytes, copied as they are into the vertex buffer. makePipeline
// describes the layout to the device with offsetof, in three groups: position, colour, and u, v
// with the textured flag. A field added or moved inside a group must be matched by that group's
// format there and by the vertex shader's inputs.
struct Vertex {
    float x, y, z;
    float r, g, b, a;
    float u, v, textured;
};

// Anything but VK_SUCCESS throws, which includes positive codes such as VK_TIMEOUT. The message
// carries the number of the result: a lost device during the wait reads "vkWaitForFences failed
// (-4)".
void check(VkResult result, const char* what) {
    if (result != VK_SUCCESS) throw std::runtime_error(std::string(what) + " failed (" + std::to_string(result) + ")");
}

// The scene's triangles in target pixels.
std::vector<Vertex> sceneVertices() {
    // Yields 18 vertices, 720 bytes. The depths settle what shows where shapes overlap, not the
    // order here: the background comes last at 0.5 but stays behind the shaded triangle at 0.4.
    std::vector<Vertex> v;
    // The texture coordinates grow by one per pixel, so u and t count texels: the first rectangle
    // covers 0 to 16 in both directions. The colour is black with alpha 1 and the last field marks
    // the corner as textured.
    auto rectangle = [&](float x, float y, float w, float h, float u, float t) {
        const Vertex corners[4] = {{x, y, 0.5f, 0, 0, 0, 1, u, t, 1},
                                   {x + w, y, 0.5f, 0, 0, 0, 1, u + w, t, 1},
                                   {x, y + h, 0.5f, 0, 0, 0, 1, u, t + h, 1},
                                   {x + w, y + h, 0.5f, 0, 0, 0, 1, u + w, t + h, 1}};
        // Corners run top left, top right, bottom left, bottom right. The two triangles share the
        // edge between corners 1 and 2 and wind the same way.
        for (int i : {0, 1, 2, 2, 1, 3}) v.push_back(corners[i]);
    };
    rectangle(32, 32, 16, 16, 0, 0);
    v.push_back({64, 60, 0.4f, 1, 0, 0, 1, 0, 0, 0});
    v.push_back({256, 60, 0.4f, 0, 1, 0, 1, 0, 0, 0});
    v.push_back({160, 204, 0.4f, 0, 0, 1, 1, 0, 0, 0});
    v.push_back({16, 192, 0.3f, 0.8f, 0.8f, 0.8f, 1, 0, 0, 0});
    v.push_back({112, 192, 0.3f, 0.5f, 0.5f, 0.5f, 1, 0, 0, 0});
    v.push_back({64, 240, 0.3f, 0.3f, 0.3f, 0.3f, 1, 0, 0, 0});
    // Starting t at 16 puts these texels, rows 16 to 47, below the 16 rows that the first
    // rectangle uses.
    rectangle(100, 80, 64, 32, 0, 16);
    return v;
}

// Plain handles without a destructor: copies refer to the same objects, and the owner must call
// destroy() once, while the device still exists. mapped stays valid until the memory is freed.
struct Buffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    void* mapped = nullptr;
};

// Owned in the same way as Buffer. There is no mapped pointer, since image memory is asked for as
// device-local and is reached through copies.
struct Image {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
};

class PlainVulkan {
public:
    // Having no instance, no device or no graphics queue is not an error here: the constructor
    // returns early, the remaining handles stay null and valid() reports false. From
    // vkCreateDevice onwards a failure throws instead.
    PlainVulkan() {
        VkApplicationInfo app{};
        app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
        app.apiVersion = VK_API_VERSION_1_1;
        VkInstanceCreateInfo instanceInfo{};
        instanceInfo.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
        instanceInfo.pApplicationInfo = &app;
        if (vkCreateInstance(&instanceInfo, nullptr, &instance) != VK_SUCCESS) return;
        uint32_t count = 0;
        // With a null array the call only reports how many entries there are; the second call
        // fills an array of that size. The queue families below are read the same way, into the
        // same count variable.
        vkEnumeratePhysicalDevices(instance, &count, nullptr);
        if (count == 0) return;
        std::vector<VkPhysicalDevice> devices(count);
        vkEnumeratePhysicalDevices(instance, &count, devices.data());
        physical = devices[0];
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(physical, &properties);
        deviceName = properties.deviceName;

        vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, nullptr);
        std::vector<VkQueueFamilyProperties> families(count);
        vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, families.data());
        // Stops at the first family with graphics. No transfer flag needs testing, because Vulkan
        // guarantees that a graphics family can also do transfers.
        for (uint32_t i = 0; i < count && family == UINT32_MAX; i++) {
            if ((families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0) family = i;
        }
        if (family == UINT32_MAX) return;
        const float priority = 1.0f;
        VkDeviceQueueCreateInfo queueInfo{};
        queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        queueInfo.queueFamilyIndex = family;
        queueInfo.queueCount = 1;
        queueInfo.pQueuePriorities = &priority;
        VkDeviceCreateInfo deviceInfo{};
        deviceInfo.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
        deviceInfo.queueCreateInfoCount = 1;
        deviceInfo.pQueueCreateInfos = &queueInfo;
        check(vkCreateDevice(physical, &deviceInfo, nullptr, &device), "vkCreateDevice");
        vkGetDeviceQueue(device, family, 0, &queue);
        setUp();
    }

    ~PlainVulkan() {
        // After an early return in the constructor there is no device and nothing was made from
        // one, so at most the instance is left to destroy.
        if (device != VK_NULL_HANDLE) {
            // Objects may not be destroyed while the queue still uses them. Destroying the two
            // pools below also frees the command buffer and the descriptor set, which is why
            // neither is released by name.
            vkDeviceWaitIdle(device);
            vkDestroyFence(device, fence, nullptr);
            vkDestroyCommandPool(device, pool, nullptr);
            vkDestroyPipeline(device, pipeline, nullptr);
            vkDestroyPipelineLayout(device, layout, nullptr);
            vkDestroyDescriptorPool(device, descriptorPool, nullptr);
            vkDestroyDescriptorSetLayout(device, setLayout, nullptr);
            vkDestroySampler(device, sampler, nullptr);
            vkDestroyFramebuffer(device, framebuffer, nullptr);
            vkDestroyRenderPass(device, renderPass, nullptr);
            for (Image* image : {&color, &depth, &texture}) destroy(*image);
            for (Buffer* buffer : {&vertices, &readback}) destroy(*buffer);
            // Comes after everything created from the device and before the instance, as Vulkan
            // requires of child objects.
            vkDestroyDevice(device, nullptr);
        }
        if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, nullptr);
    }

    // The pipeline handle is set only once the device, targets and descriptors exist, so it stands
    // for the whole set-up. Callers must ask before calling frame().
    bool valid() const { return pipeline != VK_NULL_HANDLE; }

    // One frame: vertices written, commands recorded and run, image read back.
    void frame(std::vector<uint8_t>& out) {
        // Safe to overwrite, since the previous frame's fence wait has ended. The memory is
        // host-coherent and the submission makes earlier host writes visible to the device, so
        // neither a flush nor a barrier is needed.
        std::memcpy(vertices.mapped, scene.data(), scene.size() * sizeof(Vertex));
        // Returns the command buffer to its initial state so it can be recorded again. The pool
        // was made without the flag for resetting single buffers, so the whole pool is reset; it
        // must have no work pending.
        check(vkResetCommandPool(device, pool, 0), "vkResetCommandPool");
        VkCommandBufferBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        check(vkBeginCommandBuffer(commands, &begin), "vkBeginCommandBuffer");
        VkClearValue clears[2];
        // One value for each attachment, in the render pass's order: opaque red, stored as the
        // bytes 255, 0, 0, 255, then the farthest depth. The benchmark's pixel check relies on
        // this red.
        clears[0].color = {{1.0f, 0.0f, 0.0f, 1.0f}};
        clears[1].depthStencil = {1.0f, 0};
        VkRenderPassBeginInfo pass{};
        pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
        pass.renderPass = renderPass;
        pass.framebuffer = framebuffer;
        pass.renderArea.extent = {Width, Height};
        pass.clearValueCount = 2;
        pass.pClearValues = clears;
        vkCmdBeginRenderPass(commands, &pass, VK_SUBPASS_CONTENTS_INLINE);
        vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &set, 0, nullptr);
        const VkDeviceSize offset = 0;
        vkCmdBindVertexBuffers(commands, 0, 1, &vertices.buffer, &offset);
        vkCmdDraw(commands, uint32_t(scene.size()), 1, 0, 0);
        vkCmdEndRenderPass(commands);
        VkBufferImageCopy copy{};
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        copy.imageExtent = {Width, Height, 1};
        // The render pass has already moved the colour image to this layout, so no barrier stands
        // between. A row length left at zero means tightly packed rows: 320 x 4 = 1,280 bytes
        // each.
        vkCmdCopyImageToBuffer(commands, color.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback.buffer, 1, &copy);
        // Waiting for the fence shows that the copy has finished but does not make its writes
        // visible to the host. This barrier does, and must come after the copy in the command
        // buffer.
        VkMemoryBarrier toHost{};
        toHost.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
        toHost.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        toHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
        vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &toHost, 0,
                             nullptr, 0, nullptr);
        check(vkEndCommandBuffer(commands), "vkEndCommandBuffer");
        VkSubmitInfo submit{};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &commands;
        check(vkQueueSubmit(queue, 1, &submit, fence), "vkQueueSubmit");
        // The wait has no time limit, so the call blocks until the device is done. The fence must
        // then be reset, as a signalled fence may not be passed to the next submission.
        check(vkWaitForFences(device, 1, &fence, VK_TRUE, UINT64_MAX), "vkWaitForFences");
        check(vkResetFences(device, 1, &fence), "vkResetFences");
        // 320 x 240 x 4 = 307,200 bytes. A caller that passes the same vector again pays for the
        // allocation only the first time.
        out.resize(size_t(Width) * Height * 4);
        std::memcpy(out.data(), readback.mapped, out.size());
    }

    std::string deviceName;

private:
    // Bit i of bits says whether the resource may live in memory type i. The first allowed type
    // that has all the wanted properties wins; extra properties do no harm. With bits 0b110, type
    // 0 is passed over even if its properties fit.
    uint32_t memoryType(uint32_t bits, VkMemoryPropertyFlags wanted) const {
        VkPhysicalDeviceMemoryProperties memory;
        vkGetPhysicalDeviceMemoryProperties(physical, &memory);
        for (uint32_t i = 0; i < memory.memoryTypeCount; i++) {
            if ((bits & (1u << i)) != 0 && (memory.memoryTypes[i].propertyFlags & wanted) == wanted) return i;
        }
        throw std::runtime_error("no memory type");
    }

    VkDeviceMemory allocate(const VkMemoryRequirements& needs, VkMemoryPropertyFlags wanted) {
        VkMemoryAllocateInfo allocation{};
        allocation.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
        // The size the device asks for, which can exceed the size requested because of padding and
        // alignment. Each resource gets an allocation of its own, so binding at offset 0 meets any
        // alignment.
        allocation.allocationSize = needs.size;
        allocation.memoryTypeIndex = memoryType(needs.memoryTypeBits, wanted);
        VkDeviceMemory memory = VK_NULL_HANDLE;
        check(vkAllocateMemory(device, &allocation, nullptr, &memory), "vkAllocateMemory");
        return memory;
    }

    // Maps the memory at once and leaves it mapped, so wanted must include the host-visible
    // property or the mapping fails. Callers also ask for host-coherent memory, which lets them
    // read and write without flushing or invalidating.
    Buffer makeBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkMemoryPropertyFlags wanted) {
        Buffer b;
        VkBufferCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
        info.size = size;
        info.usage = usage;
        check(vkCreateBuffer(device, &info, nullptr, &b.buffer), "vkCreateBuffer");
        VkMemoryRequirements needs;
        vkGetBufferMemoryRequirements(device, b.buffer, &needs);
        b.memory = allocate(needs, wanted);
        check(vkBindBufferMemory(device, b.buffer, b.memory, 0), "vkBindBufferMemory");
        check(vkMapMemory(device, b.memory, 0, VK_WHOLE_SIZE, 0, &b.mapped), "vkMapMemory");
        return b;
    }

    // Makes a single-level 2D image with a view of all of it. The contents and layout start
    // undefined: the render pass moves the two targets into a usable layout, and uploadTexture
    // does so for the texture.
    Image makeImage(VkFormat format, uint32_t width, uint32_t height, VkImageUsageFlags usage, VkImageAspectFlags aspect) {
        Image i;
        VkImageCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
        info.imageType = VK_IMAGE_TYPE_2D;
        info.format = format;
        info.extent = {width, height, 1};
        info.mipLevels = 1;
        info.arrayLayers = 1;
        info.samples = VK_SAMPLE_COUNT_1_BIT;
        // Lets the driver choose the texel order, so the host can't address the pixels directly;
        // this is why both the upload and the readback go through a buffer.
        info.tiling = VK_IMAGE_TILING_OPTIMAL;
        info.usage = usage;
        check(vkCreateImage(device, &info, nullptr, &i.image), "vkCreateImage");
        VkMemoryRequirements needs;
        vkGetImageMemoryRequirements(device, i.image, &needs);
        i.memory = allocate(needs, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        check(vkBindImageMemory(device, i.image, i.memory, 0), "vkBindImageMemory");
        VkImageViewCreateInfo view{};
        view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        view.image = i.image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = format;
        view.subresourceRange = {aspect, 0, 1, 0, 1};
        check(vkCreateImageView(device, &view, nullptr, &i.view), "vkCreateImageView");
        return i;
    }

    // The view goes before the image it refers to, and the memory last, when nothing is bound to
    // it. Vulkan ignores null handles here.
    void destroy(Image& i) {
        vkDestroyImageView(device, i.view, nullptr);
        vkDestroyImage(device, i.image, nullptr);
        vkFreeMemory(device, i.memory, nullptr);
    }
    void destroy(Buffer& b) {
        vkDestroyBuffer(device, b.buffer, nullptr);
        // Freeing the memory also ends its mapping, so no separate unmap is needed.
        vkFreeMemory(device, b.memory, nullptr);
    }

    VkShaderModule shader(const uint32_t* words, size_t bytes) {
        VkShaderModuleCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
        // Counted in bytes although the code is an array of 32-bit words; it must be a multiple of
        // four.
        info.codeSize = bytes;
        info.pCode = words;
        VkShaderModule module;
        check(vkCreateShaderModule(device, &info, nullptr, &module), "vkCreateShaderModule");
        return module;
    }

    // The order follows what each object needs: images before the framebuffer, the set layout
    // before the pipeline layout, that and the render pass before the pipeline, and the command
    // buffer and fence before the texture upload, which uses both.
    void setUp() {
        const VkMemoryPropertyFlags hostVisible = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        vertices = makeBuffer(scene.size() * sizeof(Vertex), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, hostVisible);
        readback = makeBuffer(VkDeviceSize(Width) * Height * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT, hostVisible);
        color = makeImage(ColorFormat, Width, Height,
                          VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT, VK_IMAGE_ASPECT_COLOR_BIT);
        depth = makeImage(DepthFormat, Width, Height, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                          VK_IMAGE_ASPECT_DEPTH_BIT);
        texture = makeImage(ColorFormat, TextureSize, TextureSize,
                            VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT, VK_IMAGE_ASPECT_COLOR_BIT);

        VkAttachmentDescription attachments[2]{};
        attachments[0].format = ColorFormat;
        attachments[0].samples = VK_SAMPLE_COUNT_1_BIT;
        attachments[0].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        attachments[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachments[0].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        attachments[0].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        // The old contents may be thrown away because the attachment is cleared. This also lets
        // each frame start without moving the image back from the layout in which the last one
        // left it.
        attachments[0].initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        attachments[0].finalLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
        attachments[1] = attachments[0];
        attachments[1].format = DepthFormat;
        // Depth matters only while the pass runs, so the device need not write it out to memory.
        // The clear on load is kept from the colour attachment.
        attachments[1].storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        attachments[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        const VkAttachmentReference colorRef{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
        const VkAttachmentReference depthRef{1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
        VkSubpassDescription subpass{};
        subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
        subpass.colorAttachmentCount = 1;
        subpass.pColorAttachments = &colorRef;
        subpass.pDepthStencilAttachment = &depthRef;
        // The copy out waits for the colour writes.
        VkSubpassDependency toCopy{};
        // Also orders the change to the final layout, which happens as the pass ends, before the
        // copy. Without it the transfer could start while colour was still being written.
        toCopy.srcSubpass = 0;
        toCopy.dstSubpass = VK_SUBPASS_EXTERNAL;
        toCopy.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        toCopy.dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
        toCopy.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        toCopy.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        VkRenderPassCreateInfo passInfo{};
        passInfo.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
        passInfo.attachmentCount = 2;
        passInfo.pAttachments = attachments;
        passInfo.subpassCount = 1;
        passInfo.pSubpasses = &subpass;
        passInfo.dependencyCount = 1;
        passInfo.pDependencies = &toCopy;
        check(vkCreateRenderPass(device, &passInfo, nullptr, &renderPass), "vkCreateRenderPass");
        // The order must match the attachments array: index 0 is colour and index 1 is depth, as
        // the two references and the clear values also assume.
        const VkImageView views[2] = {color.view, depth.view};
        VkFramebufferCreateInfo fbInfo{};
        fbInfo.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        fbInfo.renderPass = renderPass;
        fbInfo.attachmentCount = 2;
        fbInfo.pAttachments = views;
        fbInfo.width = Width;
        fbInfo.height = Height;
        fbInfo.layers = 1;
        check(vkCreateFramebuffer(device, &fbInfo, nullptr, &framebuffer), "vkCreateFramebuffer");

        VkSamplerCreateInfo samplerInfo{};

        samplerInfo.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
        // Takes single texels unblended. Fields left at zero mean repeat addressing and normalised
        // coordinates, in which 1.0 spans the whole texture.
        samplerInfo.magFilter = samplerInfo.minFilter = VK_FILTER_NEAREST;
        check(vkCreateSampler(device, &samplerInfo, nullptr, &sampler), "vkCreateSampler");
        VkDescriptorSetLayoutBinding binding{};
        // The binding number stays zero, which the write to the descriptor set below also relies
        // on.
        binding.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        binding.descriptorCount = 1;
        binding.stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
        VkDescriptorSetLayoutCreateInfo setInfo{};
        setInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
        setInfo.bindingCount = 1;
        setInfo.pBindings = &binding;
        check(vkCreateDescriptorSetLayout(device, &setInfo, nullptr, &setLayout), "vkCreateDescriptorSetLayout");
        // Room for exactly the one set allocated below; a second set or another descriptor needs a
        // larger pool.
        const VkDescriptorPoolSize poolSize{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1};
        VkDescriptorPoolCreateInfo poolInfo{};
        poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
        poolInfo.maxSets = 1;
        poolInfo.poolSizeCount = 1;
        poolInfo.pPoolSizes = &poolSize;
        check(vkCreateDescriptorPool(device, &poolInfo, nullptr, &descriptorPool), "vkCreateDescriptorPool");
        VkDescriptorSetAllocateInfo allocate{};
        allocate.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        allocate.descriptorPool = descriptorPool;
        allocate.descriptorSetCount = 1;
        allocate.pSetLayouts = &setLayout;
        check(vkAllocateDescriptorSets(device, &allocate, &set), "vkAllocateDescriptorSets");
        // Names the layout the texture will have when it is sampled, not the one it has now.
        // uploadTexture brings the image into it before the first draw.
        const VkDescriptorImageInfo imageInfo{sampler, texture.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        VkWriteDescriptorSet write{};
        write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        write.dstSet = set;
        write.descriptorCount = 1;
        write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        write.pImageInfo = &imageInfo;
        vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);

        VkPipelineLayoutCreateInfo layoutInfo{};

        layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
        layoutInfo.setLayoutCount = 1;
        layoutInfo.pSetLayouts = &setLayout;
        check(vkCreatePipelineLayout(device, &layoutInfo, nullptr, &layout), "vkCreatePipelineLayout");
        makePipeline();

        VkCommandPoolCreateInfo poolCreate{};

        poolCreate.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
        poolCreate.queueFamilyIndex = family;
        check(vkCreateCommandPool(device, &poolCreate, nullptr, &pool), "vkCreateCommandPool");
        VkCommandBufferAllocateInfo bufferInfo{};
        bufferInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        bufferInfo.commandPool = pool;
        bufferInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        bufferInfo.commandBufferCount = 1;
        check(vkAllocateCommandBuffers(device, &bufferInfo, &commands), "vkAllocateCommandBuffers");
        VkFenceCreateInfo fenceInfo{};
        // Created unsignalled, as a fence must be when it is submitted.
        fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
        check(vkCreateFence(device, &fenceInfo, nullptr, &fence), "vkCreateFence");
        // Last, because it records into the command buffer and waits on the fence made just above.
        uploadTexture();
    }

    // Everything is fixed in the pipeline, viewport and scissor included, so frame() sets no
    // dynamic state. Another target size means building a new pipeline as well as new images.
    void makePipeline() {
        // sizeof gives the length of the code in bytes only while the generated header declares an
        // array; a pointer would yield the pointer's own size.
        VkShaderModule vert = shader(triangles_vert, sizeof triangles_vert);
        VkShaderModule frag = shader(triangles_frag, sizeof triangles_frag);
        VkPipelineShaderStageCreateInfo stages[2]{};
        stages[0].sType = stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
        stages[0].module = vert;
        stages[0].pName = "main";
        stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
        stages[1].module = frag;
        stages[1].pName = "main";
        const VkVertexInputBindingDescription binding{0, sizeof(Vertex), VK_VERTEX_INPUT_RATE_VERTEX};
        // Each entry gives shader location, buffer binding, format and offset. The offsets are 0,
        // 12 and 28 bytes, and the third group carries u, v and textured together.
        const VkVertexInputAttributeDescription attributes[3] = {
            {0, 0, VK_FORMAT_R32G32B32_SFLOAT, offsetof(Vertex, x)},
            {1, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(Vertex, r)},
            {2, 0, VK_FORMAT_R32G32B32_SFLOAT, offsetof(Vertex, u)}};
        VkPipelineVertexInputStateCreateInfo input{};
        input.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
        input.vertexBindingDescriptionCount = 1;
        input.pVertexBindingDescriptions = &binding;
        input.vertexAttributeDescriptionCount = 3;
        input.pVertexAttributeDescriptions = attributes;
        VkPipelineInputAssemblyStateCreateInfo assembly{};
        assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
        assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
        const VkViewport viewport{0, 0, float(Width), float(Height), 0, 1};
        const VkRect2D scissor{{0, 0}, {Width, Height}};
        VkPipelineViewportStateCreateInfo viewportState{};
        viewportState.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
        viewportState.viewportCount = 1;
        viewportState.pViewports = &viewport;
        viewportState.scissorCount = 1;
        viewportState.pScissors = &scissor;
        VkPipelineRasterizationStateCreateInfo raster{};
        raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
        raster.polygonMode = VK_POLYGON_MODE_FILL;
        // Both windings are drawn, so the order of a triangle's corners can't make it vanish.
        raster.cullMode = VK_CULL_MODE_NONE;
        raster.lineWidth = 1.0f;
        VkPipelineMultisampleStateCreateInfo multisample{};
        multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
        multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
        VkPipelineDepthStencilStateCreateInfo depthState{};
        depthState.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
        depthState.depthTestEnable = VK_TRUE;
        depthState.depthWriteEnable = VK_TRUE;
        // A nearer or equally deep fragment replaces the one before it. The clear depth of 1 lets
        // the first fragment at a pixel through.
        depthState.depthCompareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
        VkPipelineColorBlendAttachmentState blend{};
        // Must be set by hand: a zero mask would write no channel. Blending stays off, so a
        // fragment that passes the depth test replaces the colour.
        blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                               VK_COLOR_COMPONENT_A_BIT;
        VkPipelineColorBlendStateCreateInfo blendState{};
        blendState.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
        blendState.attachmentCount = 1;
        blendState.pAttachments = &blend;
        VkGraphicsPipelineCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
        info.stageCount = 2;
        info.pStages = stages;
        info.pVertexInputState = &input;
        info.pInputAssemblyState = &assembly;
        info.pViewportState = &viewportState;
        info.pRasterizationState = &raster;
        info.pMultisampleState = &multisample;
        info.pDepthStencilState = &depthState;
        info.pColorBlendState = &blendState;
        info.layout = layout;
        info.renderPass = renderPass;
        check(vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline), "vkCreateGraphicsPipelines");
        // The modules are needed only while the pipeline is being created.
        vkDestroyShaderModule(device, vert, nullptr);
        vkDestroyShaderModule(device, frag, nullptr);
    }

    // The texels once, through a staging buffer, before any frame.
    void uploadTexture() {
        Buffer staging = makeBuffer(VkDeviceSize(TextureSize) * TextureSize * 4, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        auto* texels = static_cast<uint8_t*>(staging.mapped);
        // Wraps at 256, so texel 0 holds 1, 8, 15, 22 and byte 37 becomes 260 - 256 = 4. As a row
        // is 64 x 4 = 256 bytes, each row repeats the one above.
        for (uint32_t i = 0; i < TextureSize * TextureSize * 4; i++) texels[i] = uint8_t(i * 7 + 1);
        VkCommandBufferBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        check(vkBeginCommandBuffer(commands, &begin), "vkBeginCommandBuffer");
        VkImageMemoryBarrier barrier{};
        barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
        barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = texture.image;
        barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        // The fresh image holds nothing worth keeping, so its contents may be dropped and there
        // are no earlier writes to wait for.
        barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        barrier.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        barrier.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr,
                             0, nullptr, 1, &barrier);
        VkBufferImageCopy copy{};
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        copy.imageExtent = {TextureSize, TextureSize, 1};
        vkCmdCopyBufferToImage(commands, staging.buffer, texture.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
        // The same barrier structure, reused for the second step: the copy's writes must be
        // finished and visible before a fragment shader samples the image.
        barrier.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        barrier.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
        barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        barrier.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
        vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0,
                             nullptr, 0, nullptr, 1, &barrier);
        check(vkEndCommandBuffer(commands), "vkEndCommandBuffer");
        VkSubmitInfo submit{};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &commands;
        check(vkQueueSubmit(queue, 1, &submit, fence), "vkQueueSubmit");
        check(vkWaitForFences(device, 1, &fence, VK_TRUE, UINT64_MAX), "vkWaitForFences");
        check(vkResetFences(device, 1, &fence), "vkResetFences");
        // Allowed only after the fence wait, since the copy reads from this buffer until then.
        destroy(staging);
    }

    // Filled before the constructor's body runs, so setUp can size the vertex buffer from it. It
    // never changes, which keeps that buffer large enough for each frame's copy.
    const std::vector<Vertex> scene = sceneVertices();
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    // UINT32_MAX means that no graphics family has been found yet.
    uint32_t family = UINT32_MAX;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    Buffer vertices, readback;
    Image color, depth, texture;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
};

// Real time: the device's threads (a software device's rasteriser among
// them) do most of the work.
void BM_PlainVulkanFrame(benchmark::State& state) {
    // Built on the first call and kept until the program exits. The library may call this function
    // several times while it settles the iteration count, and the set-up is not repeated then.
    static PlainVulkan vulkan;
    if (!vulkan.valid()) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    std::vector<uint8_t> image;
    vulkan.frame(image); // the driver's first-use work, untimed
    // The clear colour where nothing is drawn, a triangle where one is.
    auto pixel = [&](uint32_t x, uint32_t y) { return image.data() + 4 * (size_t(y) * Width + x); };
    // Pixel (300, 10) lies right of every shape, at byte 4 x (10 x 320 + 300) = 14,000, and must
    // still be pure red. Pixel (160, 100) is inside the shaded triangle and must not be.
    const uint8_t* clear = pixel(300, 10);
    const uint8_t* shaded = pixel(160, 100);
    if (clear[0] != 255 || clear[1] != 0 || clear[2] != 0 || (shaded[0] == 255 && shaded[1] == 0 && shaded[2] == 0)) {
        state.SkipWithError("the image read back is not the scene's");
        return;
    }
    for (auto _ : state) {
        // The vector already has its full size from the untimed frame, so no allocation falls
        // within the timing.
        vulkan.frame(image);
        benchmark::DoNotOptimize(image.data());
    }
    state.SetLabel(vulkan.deviceName);
    // One item is one frame, so the reported item rate reads as frames per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainVulkanFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
