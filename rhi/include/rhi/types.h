/*
 * Holds the plain data that tells a device what to create and a command list what to do. A caller
 * starts from a struct's defaults or from one of its static makers, changes the fields it needs
 * and passes the result to the device, queue or command list interfaces. Two builders gather the
 * longer descriptions, and the descriptor set builder's result feeds the pipeline layout builder.
 * The structs own none of the GPU objects, names or clear values they point to, so those must live
 * at least until the description has been used.
 */
#pragma once
// Plain values of the graphics kit: formats, states, flags and the
// descriptions objects are created from. No back-end headers here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rhi {

// The interface header that defines these types includes this one, so they are only declared here.
// That is enough for the pointers below; code that calls into the objects needs the full
// interface.
struct RenderBuffer;
struct RenderBufferFormattedView;
struct RenderTexture;
struct RenderTextureView;
struct RenderSampler;
struct RenderShader;
struct RenderPipelineLayout;

// Format ids are stable: renderer tables (bytes per texel, texture-file
// conversions) index them by number.
enum class RenderFormat : uint32_t {
    UNKNOWN = 0,
    // The written numbers pin the start of a group and the names after them count up, so
    // R32G32B32A32_SINT is 4 and the next group starts at 5. A name inserted inside a group would
    // share a number with the next group, and the compiler accepts that silently. New formats
    // belong just before COUNT.
    R32G32B32A32_TYPELESS = 1, R32G32B32A32_FLOAT, R32G32B32A32_UINT, R32G32B32A32_SINT,
    R32G32B32_TYPELESS = 5, R32G32B32_FLOAT, R32G32B32_UINT, R32G32B32_SINT,
    R16G16B16A16_TYPELESS = 9, R16G16B16A16_FLOAT, R16G16B16A16_UNORM, R16G16B16A16_UINT,
    R16G16B16A16_SNORM, R16G16B16A16_SINT,
    R32G32_TYPELESS = 15, R32G32_FLOAT, R32G32_UINT, R32G32_SINT,
    R8G8B8A8_TYPELESS = 19, R8G8B8A8_UNORM, R8G8B8A8_UINT, R8G8B8A8_SNORM, R8G8B8A8_SINT,
    B8G8R8A8_UNORM = 24,
    R16G16_TYPELESS = 25, R16G16_FLOAT, R16G16_UNORM, R16G16_UINT, R16G16_SNORM, R16G16_SINT,
    R32_TYPELESS = 31, D32_FLOAT = 32,
    R32G8X24_TYPELESS = 33,
    // Three names from 34, so R32_UINT is 35 and R32_SINT is 36, which meets the 37 of the next
    // group.
    R32_FLOAT = 34, R32_UINT, R32_SINT,
    R8G8_TYPELESS = 37, R8G8_UNORM, R8G8_UINT, R8G8_SNORM, R8G8_SINT,
    R16_TYPELESS = 42, R16_FLOAT, R16_UNORM, R16_UINT, R16_SNORM, R16_SINT,
    D16_UNORM = 48,
    R8_TYPELESS = 49, R8_UNORM, R8_UINT, R8_SNORM, R8_SINT,
    BC1_TYPELESS = 54, BC1_UNORM, BC1_UNORM_SRGB,
    BC2_TYPELESS = 57, BC2_UNORM, BC2_UNORM_SRGB,
    BC3_TYPELESS = 60, BC3_UNORM, BC3_UNORM_SRGB,
    BC4_TYPELESS = 63, BC4_UNORM, BC4_SNORM,
    BC5_TYPELESS = 66, BC5_UNORM, BC5_SNORM,
    BC6H_TYPELESS = 69, BC6H_UF16, BC6H_SF16,
    BC7_TYPELESS = 72, BC7_UNORM, BC7_UNORM_SRGB,
    // One past the last format: BC7_UNORM_SRGB is 74, so COUNT is 75, the length a table indexed
    // by format number needs. It grows by itself when a format is added before it.
    COUNT
};

enum class RenderTextureDimension : uint32_t { UNKNOWN = 0, TEXTURE_1D, TEXTURE_2D, TEXTURE_3D };
// Kept apart from the texture's own dimension so that a view can leave it UNKNOWN and inherit. The
// names and numbers match those above, but the two enums do not convert to each other without a
// cast.
enum class RenderTextureViewDimension : uint32_t { UNKNOWN = 0, TEXTURE_1D, TEXTURE_2D, TEXTURE_3D };

enum class RenderHeapType : uint32_t {
    UNKNOWN = 0,
    DEFAULT,   // device-local
    UPLOAD,    // host-writable, mappable
    READBACK   // host-readable, mappable
};

namespace RenderBufferFlag {
// An unscoped enum inside a namespace: the flags need their prefix like a scoped enum, yet combine
// with | and go straight into the uint32_t flags fields without casts.
enum : uint32_t {
    NONE = 0,
    VERTEX = 1u << 0,
    INDEX = 1u << 1,
    STORAGE = 1u << 2,          // structured / byte-address read access
    FORMATTED = 1u << 3,        // readable through formatted views
    UNORDERED_ACCESS = 1u << 4, // writable by shaders (structured and formatted)
    CONSTANT = 1u << 5,
    RT_INPUT = 1u << 6          // never set by a device without ray tracing
};
}

namespace RenderTextureFlag {
enum : uint32_t {
    NONE = 0,
    RENDER_TARGET = 1u << 0,
    DEPTH_TARGET = 1u << 1,
    STORAGE = 1u << 2,
    UNORDERED_ACCESS = 1u << 3
};
}

// A texture is in one layout at a time, so these are plain values and must not be combined like
// the flags around them. UNKNOWN is what a barrier holds until its layout is set.
enum class RenderTextureLayout : uint32_t {
    UNKNOWN = 0,
    GENERAL,
    SHADER_READ,
    COLOR_WRITE,
    DEPTH_WRITE,
    DEPTH_READ,
    COPY_SOURCE,
    COPY_DEST,
    RESOLVE_SOURCE,
    RESOLVE_DEST,
    PRESENT
};

namespace RenderBarrierStage {
// The stages are bits: GRAPHICS | COMPUTE is 1 | 2 = 3, and adding COPY gives ALL = 7. A new stage
// must also be added to ALL, which is spelled out by hand.
enum : uint32_t { NONE = 0, GRAPHICS = 1u << 0, COMPUTE = 1u << 1, COPY = 1u << 2,
                  GRAPHICS_AND_COMPUTE = GRAPHICS | COMPUTE, ALL = GRAPHICS | COMPUTE | COPY };
}

namespace RenderBufferAccess {
enum : uint32_t { NONE = 0, READ = 1u << 0, WRITE = 1u << 1 };
}

enum class RenderCommandListType : uint32_t { UNKNOWN = 0, DIRECT = 1, COMPUTE = 2, COPY = 3 };

enum class RenderShaderFormat : uint32_t { UNKNOWN = 0, DXIL, SPIRV };

namespace RenderShaderStageFlag {
enum : uint32_t { NONE = 0, VERTEX = 1u << 0, GEOMETRY = 1u << 1, PIXEL = 1u << 2, COMPUTE = 1u << 3,
                  ALL_GRAPHICS = VERTEX | GEOMETRY | PIXEL };
}

enum class RenderDescriptorRangeType : uint32_t {
    UNKNOWN = 0,
    CONSTANT_BUFFER,
    FORMATTED_BUFFER,
    READ_WRITE_FORMATTED_BUFFER,
    TEXTURE,
    READ_WRITE_TEXTURE,
    SAMPLER,
    STRUCTURED_BUFFER,
    READ_WRITE_STRUCTURED_BUFFER,
    BYTE_ADDRESS_BUFFER,
    READ_WRITE_BYTE_ADDRESS_BUFFER,
    ACCELERATION_STRUCTURE
};

enum class RenderFilter : uint32_t { NEAREST = 0, LINEAR };
enum class RenderMipmapMode : uint32_t { NEAREST = 0, LINEAR };
// BORDER takes its texels from the sampler's borderColor. MIRROR_ONCE depends on a device
// capability, so look at samplerMirrorClampToEdge before asking for it.
enum class RenderTextureAddressMode : uint32_t { WRAP = 0, MIRROR, CLAMP, BORDER, MIRROR_ONCE };
enum class RenderBorderColor : uint32_t { TRANSPARENT_BLACK = 0, OPAQUE_BLACK, OPAQUE_WHITE };
// For a depth test the new depth stands on the left and the stored one on the right: with LESS,
// 0.4 passes against a stored 0.5, while an equal 0.5 fails.
enum class RenderComparisonFunction : uint32_t { NEVER = 0, LESS, EQUAL, LESS_EQUAL, GREATER, NOT_EQUAL, GREATER_EQUAL, ALWAYS };
enum class RenderCullMode : uint32_t { NONE = 0, FRONT, BACK };
enum class RenderPrimitiveTopology : uint32_t { POINT_LIST = 0, LINE_LIST, LINE_STRIP, TRIANGLE_LIST, TRIANGLE_STRIP };
enum class RenderInputSlotClassification : uint32_t { PER_VERTEX_DATA = 0, PER_INSTANCE_DATA };
enum class RenderBlend : uint32_t {
    ZERO = 0, ONE, SRC_COLOR, INV_SRC_COLOR, SRC_ALPHA, INV_SRC_ALPHA, DEST_ALPHA, INV_DEST_ALPHA,
    DEST_COLOR, INV_DEST_COLOR, SRC_ALPHA_SAT, BLEND_FACTOR, INV_BLEND_FACTOR,
    // The SRC1 factors read a second colour output of the pixel shader, which a device supports
    // only when it reports dualSourceBlending.
    SRC1_COLOR, INV_SRC1_COLOR, SRC1_ALPHA, INV_SRC1_ALPHA
};
enum class RenderBlendOperation : uint32_t { ADD = 0, SUBTRACT, REV_SUBTRACT, MIN, MAX };

namespace RenderColorWriteEnable {
// One bit per channel, so ALL is 1 + 2 + 4 + 8 = 15. The uint8_t base matches the blend
// description's write mask, but joining two flags with | gives an int.
enum : uint8_t { RED = 1, GREEN = 2, BLUE = 4, ALPHA = 8, ALL = 15 };
}

namespace RenderSampleCount {
// Each value is both the number of samples and a single bit, so one integer can hold a set of
// counts: support for 1 and 4 samples is 1 | 4 = 5, and testing it with & COUNT_4 gives 4.
enum : uint32_t { COUNT_1 = 1, COUNT_2 = 2, COUNT_4 = 4, COUNT_8 = 8, COUNT_16 = 16, COUNT_32 = 32, COUNT_64 = 64 };
}

// One custom sample position, in sixteenths of a pixel from the centre.
struct RenderMultisamplingLocation {
    // Signed steps from the centre: 4 is a quarter of a pixel and -8 reaches the edge half a pixel
    // away. The type can hold values far outside the pixel, and nothing here clamps them.
    int8_t x = 0;
    int8_t y = 0;
};

// The defaults mean one sample at the device's standard position. Custom positions need
// sampleLocationsEnabled as well as the array, whose entries all start at the centre, and a device
// with the sampleLocations capability. The array has room for 16 positions.
struct RenderMultisampling {
    static constexpr uint32_t MaxLocations = 16;
    uint32_t sampleCount = 1;
    RenderMultisamplingLocation sampleLocations[MaxLocations] = {};
    bool sampleLocationsEnabled = false;
};

struct RenderColor {
    float r = 0, g = 0, b = 0, a = 1;
};

// Serves colour and depth targets alike. Color leaves depth at 1 and stencil at 0, and Depth
// leaves the colour opaque black, so the format is what tells a reader which half matters.
struct RenderClearValue {
    RenderFormat format = RenderFormat::UNKNOWN;
    RenderColor color;
    float depth = 1.0f;
    uint32_t stencil = 0;
    static RenderClearValue Color(RenderColor c, RenderFormat f) { RenderClearValue v; v.format = f; v.color = c; return v; }
    static RenderClearValue Depth(float d, uint32_t s, RenderFormat f) { RenderClearValue v; v.format = f; v.depth = d; v.stencil = s; return v; }
};

struct RenderBufferDesc {
    uint64_t size = 0;
    RenderHeapType heapType = RenderHeapType::DEFAULT;
    uint32_t flags = RenderBufferFlag::NONE;

    static RenderBufferDesc DefaultBuffer(uint64_t size, uint32_t flags = RenderBufferFlag::NONE) { return {size, RenderHeapType::DEFAULT, flags}; }
    static RenderBufferDesc UploadBuffer(uint64_t size, uint32_t flags = RenderBufferFlag::NONE) { return {size, RenderHeapType::UPLOAD, flags}; }
    static RenderBufferDesc ReadbackBuffer(uint64_t size, uint32_t flags = RenderBufferFlag::NONE) { return {size, RenderHeapType::READBACK, flags}; }
};

struct RenderTextureDesc {
    RenderTextureDimension dimension = RenderTextureDimension::TEXTURE_2D;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 1;
    uint32_t mipLevels = 1;
    uint32_t arraySize = 1;
    RenderMultisampling multisampling;
    RenderFormat format = RenderFormat::UNKNOWN;
    uint32_t flags = RenderTextureFlag::NONE;
    // Only the address is kept, and copying the description copies that address. A clear value
    // made as a temporary would be gone before the texture is created; the makers below leave this
    // null.
    const RenderClearValue* optimizedClearValue = nullptr; // a hint; may be ignored
    bool committed = false; // ask for an allocation of its own

    static RenderTextureDesc Texture(RenderTextureDimension dimension, uint32_t width, uint32_t height, uint32_t depth,
                                     uint32_t mipLevels, RenderFormat format, uint32_t flags = RenderTextureFlag::NONE) {
        // Fields without a parameter keep their defaults: one array layer, one sample, no clear
        // value and no allocation of its own. A caller who wants an array sets arraySize on the
        // result.
        RenderTextureDesc d;
        d.dimension = dimension; d.width = width; d.height = height; d.depth = depth;
        d.mipLevels = mipLevels; d.format = format; d.flags = flags;
        return d;
    }
    static RenderTextureDesc Texture1D(uint32_t width, uint32_t mipLevels, RenderFormat format, uint32_t flags = RenderTextureFlag::NONE) {
        return Texture(RenderTextureDimension::TEXTURE_1D, width, 1, 1, mipLevels, format, flags);
    }
    static RenderTextureDesc Texture2D(uint32_t width, uint32_t height, uint32_t mipLevels, RenderFormat format, uint32_t flags = RenderTextureFlag::NONE) {
        return Texture(RenderTextureDimension::TEXTURE_2D, width, height, 1, mipLevels, format, flags);
    }
    static RenderTextureDesc Texture3D(uint32_t width, uint32_t height, uint32_t depth, uint32_t mipLevels, RenderFormat format, uint32_t flags = RenderTextureFlag::NONE) {
        return Texture(RenderTextureDimension::TEXTURE_3D, width, height, depth, mipLevels, format, flags);
    }
    static RenderTextureDesc ColorTarget(uint32_t width, uint32_t height, RenderFormat format,
                                         RenderMultisampling ms = {}, uint32_t extraFlags = RenderTextureFlag::NONE) {
        // RENDER_TARGET is joined to the extra flags, so a target that shaders also write passes
        // only UNORDERED_ACCESS. The single mip level suits multisampled targets, which cannot
        // have more.
        RenderTextureDesc d = Texture2D(width, height, 1, format, RenderTextureFlag::RENDER_TARGET | extraFlags);
        d.multisampling = ms;
        return d;
    }
    static RenderTextureDesc DepthTarget(uint32_t width, uint32_t height, RenderFormat format, RenderMultisampling ms = {}) {
        // There is no parameter for extra flags as there is for colour targets; a caller that
        // needs more must add them to the result's flags.
        RenderTextureDesc d = Texture2D(width, height, 1, format, RenderTextureFlag::DEPTH_TARGET);
        d.multisampling = ms;
        return d;
    }
};

// The defaults describe a view of the whole texture in its own format, so a caller fills in only
// what differs.
struct RenderTextureViewDesc {
    RenderFormat format = RenderFormat::UNKNOWN; // UNKNOWN: the texture's own format
    RenderTextureViewDimension dimension = RenderTextureViewDimension::UNKNOWN; // UNKNOWN: the texture's
    uint32_t mipSlice = 0;
    uint32_t mipLevels = ~0u; // ~0u: all levels from mipSlice on

    static RenderTextureViewDesc Texture2D(RenderFormat format = RenderFormat::UNKNOWN, uint32_t mipSlice = 0, uint32_t mipLevels = ~0u) {
        // Filled by field order. mipSlice and mipLevels have the same type, so swapping them in
        // the struct would still compile. On a texture with 5 levels, mipSlice 2 with the default
        // count shows levels 2, 3 and 4; a count of 1 shows level 2 alone.
        return {format, RenderTextureViewDimension::TEXTURE_2D, mipSlice, mipLevels};
    }
};

struct RenderBufferFormattedViewDesc {
    RenderFormat format = RenderFormat::UNKNOWN;
    uint64_t offset = 0;
    uint64_t size = ~0ull; // ~0ull: to the end of the buffer
};

struct RenderSamplerDesc {
    RenderFilter minFilter = RenderFilter::LINEAR;
    RenderFilter magFilter = RenderFilter::LINEAR;
    RenderMipmapMode mipmapMode = RenderMipmapMode::LINEAR;
    RenderTextureAddressMode addressU = RenderTextureAddressMode::WRAP;
    RenderTextureAddressMode addressV = RenderTextureAddressMode::WRAP;
    RenderTextureAddressMode addressW = RenderTextureAddressMode::WRAP;
    float mipLODBias = 0.0f;
    uint32_t maxAnisotropy = 16;
    // Off by default, so the maxAnisotropy of 16 above is just the limit for samplers that turn
    // this on.
    bool anisotropyEnabled = false;
    bool comparisonEnabled = false;
    RenderComparisonFunction comparisonFunc = RenderComparisonFunction::LESS_EQUAL;
    RenderBorderColor borderColor = RenderBorderColor::OPAQUE_BLACK;
    float minLOD = 0.0f;
    // The largest finite float, so by default no mip level is cut off at the small end.
    float maxLOD = 3.402823466e38f;
};

struct RenderDescriptorRange {
    RenderDescriptorRangeType type = RenderDescriptorRangeType::UNKNOWN;
    uint32_t count = 1;
    uint32_t binding = 0;
    const RenderSampler* immutableSampler = nullptr; // SAMPLER ranges: fixed in the layout
};

struct RenderDescriptorSetDesc {
    std::vector<RenderDescriptorRange> ranges;
    // Vulkan allows a runtime-sized binding only as the last of its set, so a texture array of
    // open length has to be added after every other range.
    bool lastRangeIsBoundless = false;
    uint32_t boundlessRangeSize = 0; // the runtime size of a boundless last range
};

// Builds a set description range by range; each add returns the first
// descriptor index of the new range (the running count before it).
class RenderDescriptorSetBuilder {
public:
    // Clears the ranges and the running count together. Reusing a builder without it would append
    // to the old ranges and continue their numbering.
    void begin() { desc_ = {}; count_ = 0; }
    uint32_t addRange(RenderDescriptorRangeType type, uint32_t binding, uint32_t count = 1, const RenderSampler* sampler = nullptr) {
        // The struct lists count before binding, while the parameters come the other way round.
        // Both are uint32_t, so a mix-up here would compile and describe the wrong slots.
        desc_.ranges.push_back({type, count, binding, sampler});
        uint32_t first = count_;
        // The index counts descriptors and is unrelated to the binding number. With addTexture(5,
        // 4) and then addConstantBuffer(0), the first returns 0, the second returns 4 and the
        // count ends at 5. The returned value is what setBuffer and setTexture expect, so keep it
        // rather than the binding.
        count_ += count;
        return first;
    }
    uint32_t addConstantBuffer(uint32_t binding, uint32_t count = 1) { return addRange(RenderDescriptorRangeType::CONSTANT_BUFFER, binding, count); }
    uint32_t addFormattedBuffer(uint32_t binding, uint32_t count = 1) { return addRange(RenderDescriptorRangeType::FORMATTED_BUFFER, binding, count); }
    uint32_t addReadWriteFormattedBuffer(uint32_t binding, uint32_t count = 1) { return addRange(RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER, binding, count); }
    uint32_t addTexture(uint32_t binding, uint32_t count = 1) { return addRange(RenderDescriptorRangeType::TEXTURE, binding, count); }
    uint32_t addReadWriteTexture(uint32_t binding, uint32_t count = 1) { return addRange(RenderDescriptorRangeType::READ_WRITE_TEXTURE, binding, count); }
    // Takes one descriptor index like other ranges, so those added later move up by one although
    // the sampler is fixed in the layout.
    uint32_t addImmutableSampler(uint32_t binding, const RenderSampler* sampler) { return addRange(RenderDescriptorRangeType::SAMPLER, binding, 1, sampler); }
    uint32_t addStructuredBuffer(uint32_t binding, uint32_t count = 1) { return addRange(RenderDescriptorRangeType::STRUCTURED_BUFFER, binding, count); }
    uint32_t addReadWriteStructuredBuffer(uint32_t binding, uint32_t count = 1) { return addRange(RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, binding, count); }
    uint32_t addByteAddressBuffer(uint32_t binding, uint32_t count = 1) { return addRange(RenderDescriptorRangeType::BYTE_ADDRESS_BUFFER, binding, count); }
    uint32_t addReadWriteByteAddressBuffer(uint32_t binding, uint32_t count = 1) { return addRange(RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER, binding, count); }
    // Marks the last range boundless with the given runtime size.
    void end(bool lastRangeIsBoundless = false, uint32_t boundlessRangeSize = 0) {
        // Overwrites both values on each call. Without arguments it stores the false and 0 that
        // begin already set, so for a set of fixed size it changes nothing.
        desc_.lastRangeIsBoundless = lastRangeIsBoundless;
        desc_.boundlessRangeSize = boundlessRangeSize;
    }
    // A reference to the builder's own data: later adds show through it and begin empties it. Copy
    // it to keep the description beyond that.
    const RenderDescriptorSetDesc& getDesc() const { return desc_; }
    // Counts a boundless last range by the count given when it was added; the runtime size passed
    // to end is not included.
    uint32_t descriptorCount() const { return count_; }

private:
    RenderDescriptorSetDesc desc_;
    uint32_t count_ = 0;
};

struct RenderPushConstantRange {
    uint32_t binding = 0;
    uint32_t set = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t stageFlags = RenderShaderStageFlag::NONE;
};

struct RenderPipelineLayoutDesc {
    std::vector<RenderPushConstantRange> pushConstantRanges;
    std::vector<RenderDescriptorSetDesc> descriptorSetDescs;
    bool allowInputLayout = false;
};

// Builds a pipeline layout: push-constant ranges first, then the set
// layouts in set order.
class RenderPipelineLayoutBuilder {
public:
    void begin(bool allowInputLayout = false) { desc_ = {}; desc_.allowInputLayout = allowInputLayout; }
    void addPushConstant(uint32_t binding, uint32_t set, uint32_t size, uint32_t stageFlags) {
        uint32_t offset = 0;
        // Places the new range after the furthest end so far. Sizes 16, 8 and 4 get offsets 0, 16
        // and 24. No padding is added, so each size must already leave the next range on the
        // alignment its shader block needs. Ranges of different stages do not overlap either.
        for (const auto& r : desc_.pushConstantRanges) offset = r.offset + r.size > offset ? r.offset + r.size : offset;
        desc_.pushConstantRanges.push_back({binding, set, offset, size, stageFlags});
    }
    // The position in this list is the set number, so sets must be added in the order the shaders
    // number them, starting at 0.
    void addDescriptorSet(const RenderDescriptorSetDesc& set) { desc_.descriptorSetDescs.push_back(set); }
    // Copies the description as it is now, so call the set builder's end first if its last range
    // is boundless. Afterwards that builder can be restarted for the next set.
    void addDescriptorSet(const RenderDescriptorSetBuilder& set) { desc_.descriptorSetDescs.push_back(set.getDesc()); }
    // Does nothing, since the description is complete after each add; it mirrors the set builder's
    // begin and end.
    void end() {}
    const RenderPipelineLayoutDesc& getDesc() const { return desc_; }

private:
    RenderPipelineLayoutDesc desc_;
};

struct RenderSpecConstant {
    uint32_t index = 0;
    uint32_t value = 0;
};

struct RenderInputSlot {
    uint32_t index = 0;
    uint32_t stride = 0;
    RenderInputSlotClassification classification = RenderInputSlotClassification::PER_VERTEX_DATA;
};

struct RenderInputElement {
    const char* semanticName = nullptr; // kept for back ends that bind by name
    uint32_t semanticIndex = 0;
    uint32_t location = 0;
    RenderFormat format = RenderFormat::UNKNOWN;
    uint32_t slotIndex = 0;
    uint32_t alignedByteOffset = 0;
};

struct RenderBlendDesc {
    bool blendEnabled = false;
    RenderBlend srcBlend = RenderBlend::ONE;
    RenderBlend dstBlend = RenderBlend::ZERO;
    RenderBlendOperation blendOp = RenderBlendOperation::ADD;
    RenderBlend srcBlendAlpha = RenderBlend::ONE;
    RenderBlend dstBlendAlpha = RenderBlend::ZERO;
    RenderBlendOperation blendOpAlpha = RenderBlendOperation::ADD;
    uint8_t renderTargetWriteMask = RenderColorWriteEnable::ALL;

    // The defaults with blending off: the shader's colour replaces the target's in all four
    // channels.
    static RenderBlendDesc Copy() { return {}; }
    static RenderBlendDesc AlphaBlend() {
        // Ordinary "over" blending for colours not yet multiplied by their alpha. Red 1.0 at alpha
        // 0.25 over red 0.5 gives 1.0 * 0.25 + 0.5 * 0.75 = 0.625. Alpha uses ONE for the source,
        // so coverage adds up instead of being squared: 0.25 over 0.5 gives 0.25 + 0.5 * 0.75 =
        // 0.625.
        return {true, RenderBlend::SRC_ALPHA, RenderBlend::INV_SRC_ALPHA, RenderBlendOperation::ADD,
                RenderBlend::ONE, RenderBlend::INV_SRC_ALPHA, RenderBlendOperation::ADD, RenderColorWriteEnable::ALL};
    }
};

struct RenderGraphicsPipelineDesc {
    static constexpr uint32_t MaxRenderTargets = 8;
    const RenderPipelineLayout* pipelineLayout = nullptr;
    const RenderShader* vertexShader = nullptr;
    const RenderShader* geometryShader = nullptr; // unsupported: must stay null
    const RenderShader* pixelShader = nullptr;
    std::vector<RenderSpecConstant> specConstants;
    std::vector<RenderInputSlot> inputSlots;
    std::vector<RenderInputElement> inputElements;
    RenderPrimitiveTopology primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
    RenderCullMode cullMode = RenderCullMode::NONE;
    bool depthClipEnabled = true;
    // Depth testing and depth writes both start off, so a pipeline that draws into a depth buffer
    // must set both flags and depthTargetFormat.
    bool depthEnabled = false;
    bool depthWriteEnabled = false;
    RenderComparisonFunction depthFunction = RenderComparisonFunction::LESS;
    RenderFormat depthTargetFormat = RenderFormat::UNKNOWN;
    RenderMultisampling multisampling;
    bool alphaToCoverageEnabled = false;
    RenderFormat renderTargetFormat[MaxRenderTargets] = {};
    RenderBlendDesc renderTargetBlend[MaxRenderTargets] = {};
    // Says how many leading entries of the two arrays above are in use, at most MaxRenderTargets.
    // It starts at 0, so filling in a format without raising it describes a pipeline with no
    // colour targets.
    uint32_t renderTargetCount = 0;
};

struct RenderComputePipelineDesc {
    const RenderPipelineLayout* pipelineLayout = nullptr;
    const RenderShader* computeShader = nullptr;
    std::vector<RenderSpecConstant> specConstants;
};

struct RenderFramebufferDesc {
    std::vector<const RenderTexture*> colorAttachments;
    const RenderTexture* depthAttachment = nullptr;
    bool depthAttachmentReadOnly = false; // depth may be sampled while bound
};

struct RenderRange {
    uint64_t begin = 0, end = 0;
};

struct RenderViewport {
    float x = 0, y = 0, width = 0, height = 0, minDepth = 0, maxDepth = 1;
};

struct RenderRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct RenderBox {
    // back starts at 1 so that a 2D box is one slice deep without setting it. right and bottom
    // start at 0, so an untouched box is empty; to copy everything, pass no box.
    int32_t left = 0, top = 0, front = 0, right = 0, bottom = 0, back = 1;
};

struct RenderBufferReference {
    const RenderBuffer* ref = nullptr;
    uint64_t offset = 0;
    RenderBufferReference() = default;
    // Not explicit on purpose of use: a plain buffer pointer converts to a reference at offset 0,
    // so copyBufferRegion can be called with pointers directly.
    RenderBufferReference(const RenderBuffer* b, uint64_t o = 0) : ref(b), offset(o) {}
};

struct RenderVertexBufferView {
    RenderBufferReference buffer;
    uint32_t size = 0;
};

struct RenderIndexBufferView {
    RenderBufferReference buffer;
    uint32_t size = 0;
    RenderFormat format = RenderFormat::R32_UINT; // R16_UINT or R32_UINT
};

struct RenderBufferBarrier {
    RenderBuffer* buffer = nullptr;
    uint32_t accessBits = RenderBufferAccess::NONE;
    static RenderBufferBarrier Access(RenderBuffer* b, uint32_t access) { return {b, access}; }
};

struct RenderTextureBarrier {
    RenderTexture* texture = nullptr;
    RenderTextureLayout layout = RenderTextureLayout::UNKNOWN;
    static RenderTextureBarrier Layout(RenderTexture* t, RenderTextureLayout l) { return {t, l}; }
};

// Where a region copy reads or writes: a texture subresource, or a buffer
// with a placed footprint (format, size and row width in texels).
struct RenderTextureCopyLocation {
    const RenderTexture* texture = nullptr;
    const RenderBuffer* buffer = nullptr;
    // Level 2 of array layer 1 in a texture with 5 levels is 2 + 1 * 5 = 7.
    uint32_t subresourceIndex = 0; // mip + arrayIndex * mipLevels
    RenderFormat format = RenderFormat::UNKNOWN;
    uint32_t width = 0, height = 0, depth = 0, rowWidth = 0;
    uint64_t offset = 0;

    static RenderTextureCopyLocation Subresource(const RenderTexture* t, uint32_t index = 0) {
        RenderTextureCopyLocation l; l.texture = t; l.subresourceIndex = index; return l;
    }
    static RenderTextureCopyLocation PlacedFootprint(const RenderBuffer* b, RenderFormat f, uint32_t w, uint32_t h,
                                                     uint32_t d, uint32_t rowWidth, uint64_t offset = 0) {
        // Leaves texture null, which marks the location as a buffer. rowWidth may exceed w when
        // rows are padded: 100 texels of a 4-byte format with a rowWidth of 128 make rows 512
        // bytes apart, so row 3 starts at offset + 1536.
        RenderTextureCopyLocation l; l.buffer = b; l.format = f; l.width = w; l.height = h; l.depth = d;
        l.rowWidth = rowWidth; l.offset = offset; return l;
    }
};

struct RenderDeviceDescription {
    std::string name;
    uint32_t vendor = 0;
    uint64_t driverVersion = 0;
    uint64_t dedicatedVideoMemory = 0;
};

// Everything starts as unsupported or 0, so a device that leaves a field alone reports the feature
// as absent. Check the field before using what it names.
struct RenderDeviceCapabilities {
    bool raytracing = false;
    bool raytracingStateUpdate = false; // ray-tracing pipelines grow without a rebuild
    bool sampleLocations = false;     // programmable sample positions
    bool descriptorIndexing = false;  // boundless, partially bound texture arrays
    bool scalarBlockLayout = false;   // buffers laid out with scalar alignment
    bool samplerMirrorClampToEdge = false; // samplers may address MIRROR_ONCE
    bool presentWait = false;         // the swap chain can wait for a shown image
    bool displayTiming = false;       // the swap chain reports the refresh cycle
    bool preferHDR = false;           // high-precision colour targets preferred
    bool uma = false;                 // the adapter shares system memory
    bool dualSourceBlending = false;
    bool anisotropicFiltering = false; // samplers asking for it get it; others filter without
    bool timestampQueries = false;
    bool resolveRegions = false;      // resolves of a rectangle of a texture
    bool programsBuiltAtFirstDraw = false; // a pipeline's programs are built when it first draws (a software device)
    uint32_t maxTextureSize = 0;
    uint32_t maxSampledImagesPerStage = 0;
    uint32_t maxTextureArraySize = 0; // largest texture range a set can hold
    uint32_t maxPerStageResources = 0; // descriptors of every kind but samplers one stage may read
};

struct RenderInterfaceCapabilities {
    RenderShaderFormat shaderFormat = RenderShaderFormat::UNKNOWN;
};

// The native window a swap chain presents into (an X11 display and window).
struct RenderWindow {
    void* display = nullptr;
    uint64_t window = 0;
};

const char* renderFormatName(RenderFormat format);
// Bytes per texel, or per 4x4 block for block-compressed formats; 0 for UNKNOWN.
uint32_t renderFormatSize(RenderFormat format);
// Matters for row sizes, because such formats are stored in 4x4 blocks. A BC1 row 10 texels wide
// takes (10 + 3) / 4 = 3 blocks of 8 bytes, or 24 bytes, where multiplying the size by the width
// would give 80.
bool renderFormatIsBlockCompressed(RenderFormat format);
bool renderFormatIsDepth(RenderFormat format);

} // namespace rhi
