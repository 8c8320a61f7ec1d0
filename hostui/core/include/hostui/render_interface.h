#pragma once
// The UI's drawing on the graphics kit: the document layer's triangle
// lists become indexed draws on the renderer's present command list, over
// the game image already in the frame. Vertices and indices of a frame go
// into two persistently mapped upload buffers; textures are uploaded on a
// copy queue of the interface's own and kept in a table of handles. Where
// the device offers 8 samples for the swap-chain format, the UI is drawn
// into an 8-sample target, resolved and composited over the game in `end`.
//
// Everything runs on one thread at a time (the renderer's present thread
// under the UI mutex); only the image queue takes images from any thread.
#include <array>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <concurrentqueue/concurrentqueue.h>

#include "rhi/rhi.h"
#include "uidoc/render.h"

namespace hostui {

enum class ImageFromBytesKind : uint32_t { Encoded = 0, Rgba32 = 1 };

// One image handed over by name: a whole PNG or DDS file (Encoded), or
// width x height RGBA pixels, rows packed top to bottom (Rgba32).
struct ImageFromBytes {
    ImageFromBytesKind kind = ImageFromBytesKind::Encoded;
    int32_t width = 0;
    int32_t height = 0;
    std::string name;
    std::vector<uint8_t> bytes;
};

// Per-frame data appended into one mapped upload buffer.
struct DynamicBuffer {
    std::unique_ptr<rhi::RenderBuffer> buffer;
    uint32_t capacity = 0;
    uint32_t used = 0;
    uint8_t* mapped = nullptr;
    uint32_t usage = rhi::RenderBufferFlag::NONE;
};

struct TextureRecord {
    std::unique_ptr<rhi::RenderTexture> texture;
    std::unique_ptr<rhi::RenderDescriptorSet> set; // set 1, holding `texture`
    bool transitioned = false;                     // moved to shader read by a draw
};

class RmlRenderInterface_Prism_impl : public uidoc::RenderInterface {
public:
    static constexpr uint32_t initialVertexCapacity = 10240;
    static constexpr uint32_t initialIndexCapacity = 4096;
    static constexpr uint64_t whiteHandle = 0;       // untextured geometry
    static constexpr uint64_t transparentHandle = 1; // an image name never queued

    RmlRenderInterface_Prism_impl(rhi::RenderInterface* kit, rhi::RenderDevice* device);
    ~RmlRenderInterface_Prism_impl() override;

    // Bracket one frame's drawing into `list`; `framebuffer` is the one the
    // caller had set, which the composite draws into. Given to `start` as
    // well, it is where layers composite back to when the UI draws into it
    // directly (without multisampling); without it there are no layers then.
    void start(rhi::RenderCommandList* list, int width, int height, rhi::RenderFramebuffer* framebuffer = nullptr);
    void end(rhi::RenderCommandList* list, rhi::RenderFramebuffer* framebuffer);

    void draw_geometry(const uidoc::Vertex* vertices, int vertex_count, const uint32_t* indices, int index_count,
                       uidoc::TextureHandle texture, float translate_x, float translate_y) override;
    void enable_scissor(bool enable) override;
    void set_scissor(int x, int y, int width, int height) override;
    bool load_texture(uidoc::TextureHandle& handle, int& width, int& height, const std::string& source) override;
    bool generate_texture(uidoc::TextureHandle& handle, const uint8_t* pixels, int width, int height) override;
    void release_texture(uidoc::TextureHandle handle) override;
    void set_transform(const uidoc::Matrix4* transform) override;
    // Layers are targets of the frame's size, kept from frame to frame; one
    // composites with premultiplied blending at its opacity, over the whole
    // target or through the triangles of its mask.
    bool has_layers() const override { return multisampling() || frame_target_ != nullptr; }
    void push_layer() override;
    void pop_layer(float opacity, const uidoc::Mesh* mask) override;

    // From any thread; the first image queued under a name is the one kept.
    void queue_image_from_bytes(const std::string& name, const std::vector<uint8_t>& bytes);
    void queue_image_from_bytes_rgba32(const std::string& name, const std::vector<uint8_t>& bytes, int width,
                                       int height);
    // Moves queued images into the map (render thread only).
    void drain_image_queue();
    // Drops the image kept under the name, and any queued before this call
    // (render thread, or under the UI mutex): a name queued afterwards is kept
    // anew.
    void forget_image(const std::string& name);

    bool multisampling() const { return multisampling_.sampleCount > 1; }

private:
    void update_mvp();
    void resize_dynamic_buffer(DynamicBuffer& buffer, uint32_t capacity, bool map);
    bool create_texture_from_rgba(uint64_t handle, const uint8_t* pixels, int width, int height);
    void create_targets(int width, int height);
    bool upload_image(const ImageFromBytes& image, uidoc::TextureHandle& handle, int& width, int& height);
    // Appends to a per-frame buffer, growing it; false when it cannot hold the data.
    bool append(DynamicBuffer& buffer, const void* data, uint64_t bytes, uint32_t& offset);
    void bind_ui_pipeline();

    struct Layer {
        std::unique_ptr<rhi::RenderTexture> target;   // drawn into (8 samples with multisampling)
        std::unique_ptr<rhi::RenderTexture> resolved; // with multisampling: the sampled copy
        std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
        std::unique_ptr<rhi::RenderDescriptorSet> set; // samples the layer
        int width = 0, height = 0;
    };

    rhi::RenderInterface* kit_;
    rhi::RenderDevice* device_;
    struct {
        int x = 0, y = 0, width = 0, height = 0;
    } scissor_;
    int target_width_ = 0;
    int target_height_ = 0;
    rhi::RenderMultisampling multisampling_;
    uidoc::Matrix4 projection_ = uidoc::identity_matrix();
    uidoc::Matrix4 transform_ = uidoc::identity_matrix();
    uidoc::Matrix4 mvp_ = uidoc::identity_matrix();
    std::unordered_map<uint64_t, TextureRecord> textures_;
    uint64_t next_handle_ = 2;
    DynamicBuffer vertex_buffer_;
    DynamicBuffer index_buffer_;
    std::unique_ptr<rhi::RenderSampler> sampler_;
    std::unique_ptr<rhi::RenderShader> vertex_shader_;
    std::unique_ptr<rhi::RenderShader> pixel_shader_;
    std::unique_ptr<rhi::RenderDescriptorSet> sampler_set_;
    rhi::RenderDescriptorSetDesc texture_set_desc_;
    std::unique_ptr<rhi::RenderPipelineLayout> layout_;
    std::unique_ptr<rhi::RenderPipeline> pipeline_;
    std::unique_ptr<rhi::RenderPipeline> ms_pipeline_;
    rhi::RenderGraphicsPipelineDesc composite_desc_;
    std::unique_ptr<rhi::RenderPipeline> composite_pipeline_;    // premultiplied blending
    std::unique_ptr<rhi::RenderPipeline> ms_composite_pipeline_;
    std::vector<Layer> layers_;
    size_t layer_depth_ = 0;
    uidoc::Mesh composite_;             // a layer's composite, kept for its storage
    rhi::RenderFramebuffer* frame_target_ = nullptr;
    std::unique_ptr<rhi::RenderTexture> ms_target_;
    std::unique_ptr<rhi::RenderTexture> resolve_target_;
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer_;
    std::unique_ptr<rhi::RenderDescriptorSet> resolve_set_;
    std::unique_ptr<rhi::RenderBuffer> triangle_buffer_;
    std::unique_ptr<rhi::RenderCommandQueue> copy_queue_;
    std::unique_ptr<rhi::RenderCommandList> copy_list_;
    std::unique_ptr<rhi::RenderBuffer> staging_buffer_;
    std::unique_ptr<rhi::RenderCommandFence> fence_;
    uint64_t staging_capacity_ = 0;
    uint32_t texture_slot_ = 0;
    rhi::RenderInputSlot input_slot_{0, sizeof(uidoc::Vertex), rhi::RenderInputSlotClassification::PER_VERTEX_DATA};
    rhi::RenderCommandList* list_ = nullptr;
    bool scissor_enabled_ = false;
    std::vector<std::unique_ptr<rhi::RenderBuffer>> release_list_;
    moodycamel::ConcurrentQueue<ImageFromBytes> image_queue_{1024};
    std::unordered_map<std::string, ImageFromBytes> image_map_;
};

// What the UI set-up owns: no interface before `init` and after `reset`.
class RmlRenderInterface_Prism {
public:
    RmlRenderInterface_Prism();
    ~RmlRenderInterface_Prism();

    void init(rhi::RenderInterface* kit, rhi::RenderDevice* device);
    // The interface the document layer draws through, or null.
    uidoc::RenderInterface* get_rml_interface();
    void start(rhi::RenderCommandList* list, int width, int height, rhi::RenderFramebuffer* framebuffer = nullptr);
    void end(rhi::RenderCommandList* list, rhi::RenderFramebuffer* framebuffer);
    void reset();

    // Without an interface the image is dropped with a log line.
    void queue_image_from_bytes(const std::string& name, const std::vector<uint8_t>& bytes);
    void queue_image_from_bytes_rgba32(const std::string& name, const std::vector<uint8_t>& bytes, int width,
                                       int height);
    void forget_image(const std::string& name);

private:
    // Queuing threads hold it shared while they use the interface; `init`
    // and `reset` replace the interface under it.
    std::shared_mutex mutex_;
    std::unique_ptr<RmlRenderInterface_Prism_impl> impl_;
};

} // namespace hostui
