/*
 * Implements the render interface without a GPU: calls on the device and its objects become text
 * lines in one shared log, which tests can then search. Objects take their ids from a counter in
 * that log and hold a reference to it, so the log must outlive them. Pixel data is the one thing
 * really carried through: it is written into a mapped buffer, and a copy to a texture takes it
 * from there into the log. Commands are logged when they are recorded; executing a list replays
 * nothing.
 */
#include "recording_kit.h"

#include <cstring>

namespace hostui::test {
namespace {

using namespace rhi;
using std::to_string;

// Backed by ordinary memory of the requested size, zeroed at first. The log holds a plain pointer
// to that memory under the buffer's id, so the destructor has to take the entry out before the
// memory goes away.
struct Buffer : RenderBuffer {
    Buffer(KitLog& log, const RenderBufferDesc& desc) : log(log), desc(desc), id(log.next_id++), memory(desc.size) {
        log.buffers[id] = &memory;
    }
    ~Buffer() override {
        log.buffers.erase(id);
        log.add("buffer- #" + to_string(id));
    }
    // Hands out the start of the whole memory whatever range is asked for. The vector is never
    // resized, so the pointer stays the same over repeated maps, and what was written is still
    // there after unmap.
    void* map(uint32_t, const RenderRange*) override {
        log.add("map #" + to_string(id));
        return memory.data();
    }
    void unmap(uint32_t, const RenderRange*) override { log.add("unmap #" + to_string(id)); }
    std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat) override { return nullptr; }
    std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(const RenderBufferFormattedViewDesc&) override {
        return nullptr;
    }
    const RenderBufferDesc& getDesc() const override { return desc; }
    void setName(const std::string&) override {}

    KitLog& log;
    RenderBufferDesc desc;
    int id;
    std::vector<uint8_t> memory;
};

// Holds no texels, only its description, layout and name. Pixels copied to it are kept in the log
// under its id and so can still be looked up there once the texture is destroyed.
struct Texture : RenderTexture {
    Texture(KitLog& log, const RenderTextureDesc& desc) : log(log), desc(desc), id(log.next_id++) {}
    ~Texture() override { log.add("texture- #" + to_string(id)); }
    std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc&) override { return nullptr; }
    const RenderTextureDesc& getDesc() const override { return desc; }
    RenderTextureLayout getLayout() const override { return layout; }
    void setName(const std::string& n) override { name = n; }
    const std::string& getName() const override { return name; }

    KitLog& log;
    RenderTextureDesc desc;
    int id;
    // Changed only by List::barriers, at the moment the barrier is recorded. Until the first
    // barrier it reads as UNKNOWN.
    RenderTextureLayout layout = RenderTextureLayout::UNKNOWN;
    std::string name;
};

// Remembers nothing that is bound to it. Textures leave a line in the log; buffers and samplers
// leave no trace.
struct DescriptorSet : RenderDescriptorSet {
    DescriptorSet(KitLog& log) : log(log), id(log.next_id++) {}
    ~DescriptorSet() override { log.add("set- #" + to_string(id)); }
    void setBuffer(uint32_t, const RenderBuffer*, uint64_t, uint32_t, const RenderBufferFormattedView*,
                   uint64_t) override {}
    void setTexture(uint32_t index, const RenderTexture* texture, RenderTextureLayout layout,
                    const RenderTextureView*) override {
        // The layout is the one the caller names, printed as the enum's number, not the one the
        // texture currently has. A null texture shows as #0.
        log.add("set #" + to_string(id) + " slot " + to_string(index) + " texture #" + to_string(kit_id(texture)) +
                " layout " + to_string(int(layout)));
    }
    void setSampler(uint32_t, const RenderSampler*) override {}
    KitLog& log;
    int id;
};

struct Framebuffer : RenderFramebuffer {
    Framebuffer(KitLog& log, const RenderFramebufferDesc& desc) : log(log), id(log.next_id++) {
        // The size comes from the first colour attachment alone and is read once, here. With no
        // attachment, or a null one, the framebuffer stays 0x0.
        if (!desc.colorAttachments.empty() && desc.colorAttachments[0] != nullptr) {
            width = desc.colorAttachments[0]->getDesc().width;
            height = desc.colorAttachments[0]->getDesc().height;
        }
    }
    ~Framebuffer() override { log.add("framebuffer- #" + to_string(id)); }
    uint32_t getWidth() const override { return width; }
    uint32_t getHeight() const override { return height; }
    KitLog& log;
    int id;
    uint32_t width = 0, height = 0;
};

// One stateless type serves for every object the tests need only to exist. It derives from each
// interface, so the same make_unique<Plain>() converts to whichever pointer a create function
// returns.
struct Plain : RenderSampler, RenderShader, RenderPipelineLayout, RenderPipeline, RenderCommandFence,
               RenderCommandSemaphore {};

// Named in the list's log when it is set, by its sample count and how its
// colour is blended: plain alpha blending, premultiplied, or another.
struct Pipeline : RenderPipeline {
    explicit Pipeline(const RenderGraphicsPipelineDesc& desc) {
        // Only the first render target is looked at. The enabled flag is tested before the source
        // factor, so a pipeline with blending off reads "none" even if its factor is SRC_ALPHA.
        // Four samples with a source factor of ONE give "samples 4 blend premultiplied".
        const RenderBlendDesc& blend = desc.renderTargetBlend[0];
        const char* blending = !blend.blendEnabled                   ? "none"
                               : blend.srcBlend == RenderBlend::SRC_ALPHA ? "alpha"
                               : blend.srcBlend == RenderBlend::ONE       ? "premultiplied"
                                                                          : "other";
        what = "samples " + to_string(desc.multisampling.sampleCount) + " blend " + blending;
    }
    std::string what;
};

// Prints the four edges, not a width and height: a 20x10 rectangle at 5,5 reads "5,5,25,15".
std::string rect(const RenderRect& r) {
    return to_string(r.left) + "," + to_string(r.top) + "," + to_string(r.right) + "," + to_string(r.bottom);
}

struct List : RenderCommandList {
    List(KitLog& log, std::string name, RenderCommandListType type) : log(log), name(std::move(name)), type(type) {}
    // The list's name goes in front of its lines, so the commands of a list called "copy" can be
    // found by the prefix "copy.".
    void add(const std::string& line) { log.add(name + "." + line); }

    void begin() override { add("begin"); }
    void end() override { add("end"); }
    RenderCommandListType getType() const override { return type; }
    void barriers(uint32_t stages, const RenderBufferBarrier*, uint32_t, const RenderTextureBarrier* textures,
                  uint32_t count) override {
        // The count belongs to the texture barriers; buffer barriers are ignored. The new layout
        // is stored at once, so getLayout answers with it before the list is executed. The
        // textures must be non-null and made by this kit, because they are cast without a check.
        for (uint32_t i = 0; i < count; i++) {
            static_cast<Texture*>(textures[i].texture)->layout = textures[i].layout;
            add("barrier " + to_string(stages) + " #" + to_string(kit_id(textures[i].texture)) + " layout " +
                to_string(int(textures[i].layout)));
        }
    }
    void setPipeline(const RenderPipeline* pipeline) override {
        // Graphics pipelines are of type Pipeline and compute pipelines are Plain, so the dynamic
        // cast tells them apart. A compute pipeline, or null, is logged as the bare word
        // "pipeline".
        const auto* graphics = dynamic_cast<const Pipeline*>(pipeline);
        add(graphics != nullptr ? "pipeline " + graphics->what : std::string("pipeline"));
    }
    void setComputePipelineLayout(const RenderPipelineLayout*) override {}
    void setComputePushConstants(uint32_t, const void*, uint32_t, uint32_t) override {}
    void setComputeDescriptorSet(RenderDescriptorSet*, uint32_t) override {}
    void setGraphicsPipelineLayout(const RenderPipelineLayout*) override { add("layout"); }
    void setGraphicsPushConstants(uint32_t range, const void* data, uint32_t offset, uint32_t size) override {
        // Reads the data as floats and replaces what the previous push left, so the log holds the
        // latest push only. The size is in bytes: 16 gives four floats. The offset is logged but
        // does not shift where the values are stored.
        log.push_constants.assign(static_cast<const float*>(data), static_cast<const float*>(data) + size / 4);
        add("push " + to_string(offset) + " " + to_string(size));
    }
    void setGraphicsDescriptorSet(RenderDescriptorSet* set, uint32_t index) override {
        add("descriptors " + to_string(index) + " #" + to_string(static_cast<DescriptorSet*>(set)->id));
    }
    void setVertexBuffers(uint32_t slot, const RenderVertexBufferView* views, uint32_t count,
                          const RenderInputSlot* slots) override {
        // Describes the first view and the first slot only, so a call must pass at least one of
        // each; further ones do not show in the log.
        add("vertices #" + to_string(kit_id(views[0].buffer.ref)) + " @" + to_string(views[0].buffer.offset) + " " +
            to_string(views[0].size) + " stride " + to_string(slots[0].stride));
    }
    void setIndexBuffer(const RenderIndexBufferView* view) override {
        add("indices #" + to_string(kit_id(view->buffer.ref)) + " @" + to_string(view->buffer.offset) + " " +
            to_string(view->size));
    }
    void setViewports(const RenderViewport* viewports, uint32_t) override {
        // Sizes are cut to whole numbers, so a width of 639.5 reads as 639. The viewport's
        // position is left out.
        add("viewport " + to_string(int(viewports[0].width)) + "x" + to_string(int(viewports[0].height)));
    }
    void setScissors(const RenderRect* rects, uint32_t) override { add("scissor " + rect(rects[0])); }
    void setFramebuffer(const RenderFramebuffer* framebuffer) override {
        // Null, which unbinds the framebuffer, is logged as #0, in line with kit_id.
        add("framebuffer #" + to_string(framebuffer ? static_cast<const Framebuffer*>(framebuffer)->id : 0));
    }
    void clearColor(uint32_t index, RenderColor c, const RenderRect*, uint32_t) override {
        // Red and alpha stand for the whole colour here; a wrong green or blue would not show in
        // the log.
        add("clear " + to_string(index) + " " + to_string(c.r) + "," + to_string(c.a));
    }
    void clearDepth(bool, float, const RenderRect*, uint32_t) override {}
    void drawInstanced(uint32_t vertices, uint32_t instances, uint32_t, uint32_t) override {
        add("draw " + to_string(vertices));
    }
    void drawIndexedInstanced(uint32_t indices, uint32_t, uint32_t first, int32_t base, uint32_t) override {
        add("drawIndexed " + to_string(indices) + " first " + to_string(first) + " base " + to_string(base));
    }
    void dispatch(uint32_t, uint32_t, uint32_t) override {}
    void copyBufferRegion(RenderBufferReference, RenderBufferReference, uint64_t) override {}
    void copyBuffer(const RenderBuffer*, const RenderBuffer*) override {}
    void copyTextureRegion(const RenderTextureCopyLocation& dst, const RenderTextureCopyLocation& src, uint32_t,
                           uint32_t, uint32_t, const RenderBox*) override {
        add("copy #" + to_string(kit_id(dst.texture)) + " from #" + to_string(kit_id(src.buffer)) + " " +
            to_string(src.width) + "x" + to_string(src.height) + " row " + to_string(src.rowWidth) + " @" +
            to_string(src.offset));
        // Texels are kept only for copies from a buffer in this format, since the arithmetic below
        // relies on four bytes per texel. Other copies leave just their line. The bytes are read
        // now, not on execution, so the buffer must be filled before the copy is recorded.
        if (src.buffer != nullptr && src.format == RenderFormat::R8G8B8A8_UNORM) {
            const std::vector<uint8_t>& memory = static_cast<const Buffer*>(src.buffer)->memory;
            KitLog::CopiedImage image{src.width, src.height, {}};
            for (uint32_t y = 0; y < src.height; y++) {
                // Rows lie rowWidth texels apart in the buffer, which may be more than the image's
                // width; the padding is skipped. For a 2x2 image with rowWidth 64 at offset 256,
                // the rows start at bytes 256 and 512, and eight bytes are taken from each.
                const uint64_t row = src.offset + uint64_t(y) * src.rowWidth * 4;
                // Tests only the bytes the row really uses, so the last row may lack its padding.
                // A row that would run past the buffer ends the loop, leaving fewer texels than
                // width times height.
                if (row + uint64_t(src.width) * 4 > memory.size()) break;
                image.texels.insert(image.texels.end(), memory.begin() + row, memory.begin() + row + src.width * 4);
            }
            // A later copy to the same texture replaces the earlier image, even if it was meant
            // for another part of the texture, as the target position is ignored.
            log.copied_images[kit_id(dst.texture)] = std::move(image);
        }
    }
    void copyTexture(const RenderTexture*, const RenderTexture*) override {}
    void resolveTexture(const RenderTexture* dst, const RenderTexture* src) override {
        add("resolve #" + to_string(kit_id(dst)) + " from #" + to_string(kit_id(src)));
    }
    void resolveTextureRegion(const RenderTexture*, uint32_t, uint32_t, const RenderTexture*, const RenderRect*) override {}
    void resetQueryPool(const RenderQueryPool*, uint32_t, uint32_t) override {}
    void writeTimestamp(const RenderQueryPool*, uint32_t) override {}

    KitLog& log;
    std::string name;
    RenderCommandListType type;
};

struct Queue : RenderCommandQueue {
    Queue(KitLog& log, RenderCommandListType type) : log(log), type(type) {}
    std::unique_ptr<RenderCommandList> createCommandList(RenderCommandListType listType) override {
        // The name follows the type asked for, not the queue's own type. Lists of the same type
        // share a name, so their lines can't be told apart by prefix.
        return std::make_unique<List>(log, listType == RenderCommandListType::COPY ? "copy" : "list", listType);
    }
    std::unique_ptr<RenderSwapChain> createSwapChain(RenderWindow, uint32_t, RenderFormat, uint32_t) override {
        return nullptr;
    }
    void executeCommandLists(const RenderCommandList**, uint32_t count, RenderCommandSemaphore**, uint32_t,
                             RenderCommandSemaphore**, uint32_t, RenderCommandFence* fence) override {
        // Notes how many lists were passed and whether a fence came along, such as "execute 1
        // signal". Semaphores are not logged.
        log.add(std::string("execute ") + to_string(count) + (fence ? " signal" : ""));
    }
    // Returns at once, since no work is ever pending. The line lets a test check where the wait
    // falls among the other calls.
    void waitForCommandFence(RenderCommandFence*) override { log.add("wait"); }
    RenderCommandListType getType() const override { return type; }
    KitLog& log;
    RenderCommandListType type;
};

} // namespace

std::vector<std::string> KitLog::find(const std::string& prefix, size_t from) const {
    std::vector<std::string> found;
    for (size_t i = from; i < lines.size(); i++) {
        // Looking backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test. A test can note lines.size() before a step and pass it as from to
        // see only what that step added; a from past the end finds nothing.
        if (lines[i].rfind(prefix, 0) == 0) found.push_back(lines[i]);
    }
    return found;
}

// The casts are unchecked, so both overloads accept only objects made by this kit, or null, which
// gives 0.
int kit_id(const RenderBuffer* buffer) { return buffer ? static_cast<const Buffer*>(buffer)->id : 0; }
int kit_id(const RenderTexture* texture) { return texture ? static_cast<const Texture*>(texture)->id : 0; }

std::unique_ptr<RenderCommandQueue> RecordingDevice::createCommandQueue(RenderCommandListType type) {
    return std::make_unique<Queue>(log_, type);
}
std::unique_ptr<RenderDescriptorSet> RecordingDevice::createDescriptorSet(const RenderDescriptorSetDesc&) {
    auto set = std::make_unique<DescriptorSet>(log_);
    // Creation is logged here and destruction by the object itself, with the same id: "set+ #7" is
    // later matched by "set- #7". A missing second line means that the object is still alive.
    log_.add("set+ #" + to_string(set->id));
    return set;
}
std::unique_ptr<RenderShader> RecordingDevice::createShader(const void*, uint64_t size, const char* entry,
                                                            RenderShaderFormat) {
    // The shader code itself is never read, so any bytes will do; only the entry name, which must
    // not be null, and the size are recorded.
    log_.add(std::string("shader ") + entry + " " + to_string(size));
    return std::make_unique<Plain>();
}
std::unique_ptr<RenderSampler> RecordingDevice::createSampler(const RenderSamplerDesc& desc) {
    // Samplers write no line. The latest description is kept instead, and a second call overwrites
    // it; pipeline layouts work the same way through last_layout.
    last_sampler = desc;
    return std::make_unique<Plain>();
}
std::unique_ptr<RenderPipeline> RecordingDevice::createComputePipeline(const RenderComputePipelineDesc&) {
    return std::make_unique<Plain>();
}
std::unique_ptr<RenderPipeline> RecordingDevice::createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) {
    // Only the sample count appears at creation. The blend mode shows up later, when a list sets
    // the pipeline.
    log_.add("pipeline+ samples " + to_string(desc.multisampling.sampleCount));
    return std::make_unique<Pipeline>(desc);
}
std::unique_ptr<RenderPipelineLayout> RecordingDevice::createPipelineLayout(const RenderPipelineLayoutDesc& desc) {
    last_layout = desc;
    return std::make_unique<Plain>();
}
std::unique_ptr<RenderCommandFence> RecordingDevice::createCommandFence() { return std::make_unique<Plain>(); }
std::unique_ptr<RenderCommandSemaphore> RecordingDevice::createCommandSemaphore() { return std::make_unique<Plain>(); }
std::unique_ptr<RenderBuffer> RecordingDevice::createBuffer(const RenderBufferDesc& desc) {
    auto buffer = std::make_unique<Buffer>(log_, desc);
    // The flags are printed as a plain number, so a test has to compare against the numeric value
    // of the combined flags.
    log_.add("buffer+ #" + to_string(buffer->id) + " " + to_string(desc.size) + " flags " + to_string(desc.flags));
    return buffer;
}
std::unique_ptr<RenderTexture> RecordingDevice::createTexture(const RenderTextureDesc& desc) {
    auto texture = std::make_unique<Texture>(log_, desc);
    log_.add("texture+ #" + to_string(texture->id) + " " + to_string(desc.width) + "x" + to_string(desc.height) +
             " samples " + to_string(desc.multisampling.sampleCount) + " format " + to_string(int(desc.format)));
    return texture;
}
std::unique_ptr<RenderFramebuffer> RecordingDevice::createFramebuffer(const RenderFramebufferDesc& desc) {
    auto framebuffer = std::make_unique<Framebuffer>(log_, desc);
    log_.add("framebuffer+ #" + to_string(framebuffer->id));
    return framebuffer;
}
std::unique_ptr<RenderCommandList> RecordingDevice::createList(const std::string& name) {
    // Gives a test a direct list without a queue, under a name of its choice: with "main" the
    // first line would be "main.begin".
    return std::make_unique<List>(log_, name, RenderCommandListType::DIRECT);
}

} // namespace hostui::test
