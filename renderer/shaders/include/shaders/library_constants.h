/*
 * Fixes the host-side byte layout of each parameter block as a plain struct. Every field is built
 * from 4-byte scalars, so the compiler inserts no padding and an offset is simply the sum of the
 * sizes before it. Fields start at zero, so a caller that fills only some of them sends zeros for
 * the rest. The assertions at the end stop the build when a size or a checked offset moves.
 */
#pragma once
// Push constants of the shader library's programs. Their byte layouts are
// part of each program's interface (the GLSL blocks under glsl/library).
#include <cstddef>
#include <cstdint>

namespace Prism {

struct BicubicCB {
    uint32_t InputResolution[2] = {};
    uint32_t OutputResolution[2] = {};
};

struct BoxFilterCB {
    int32_t Resolution[2] = {};
    int32_t ResolutionScale[2] = {};
    int32_t Misalignment[2] = {};
};

struct FbChangesDrawCommonCB {
    uint32_t Resolution[2] = {};
};

// Console-memory decoding and encoding.
struct FbCommonCB {
    uint32_t offset[2] = {};
    uint32_t resolution[2] = {};
    uint32_t fmt = 0;
    uint32_t siz = 0;
    uint32_t ditherPattern = 0;
    uint32_t ditherRandomSeed = 0;
    // A whole word rather than a bool, which would leave padding bytes with no defined value.
    uint32_t usesHDR = 0;
};

struct FbReinterpretCB {
    uint32_t resolution[2] = {};
    float sampleScale = 0.0f;
    // Size comes before format here, the reverse of FbCommonCB; swapping the two would still pass
    // every assertion, since both are 32-bit words.
    uint32_t srcSiz = 0;
    uint32_t srcFmt = 0;
    uint32_t dstSiz = 0;
    uint32_t dstFmt = 0;
    uint32_t tlutFormat = 0;
    uint32_t ditherPattern = 0;
    uint32_t ditherRandomSeed = 0;
    uint32_t ditherOffset[2] = {};
    uint32_t usesHDR = 0;
};

struct TextureCB {
    float TextureSize[2] = {};
    float TexelSize[2] = {};
};

struct HistogramAverageCB {
    uint32_t pixelCount = 0;
    float minLuminance = 0.0f;
    float luminanceRange = 0.0f;
    float timeDelta = 0.0f;
    float tau = 0.0f;
};

struct HistogramSetCB {
    float luminanceValue = 0.0f;
};

struct LuminanceHistogramCB {
    uint32_t inputWidth = 0;
    uint32_t inputHeight = 0;
    float minLuminance = 0.0f;
    float oneOverLuminanceRange = 0.0f;
};

struct RenderTargetCopyCB {
    uint32_t usesHDR = 0;
};

// The texture cache's decoding of texture memory; `address` and `stride`
// are in bytes.
struct TextureDecodeCB {
    uint32_t Resolution[2] = {};
    uint32_t fmt = 0;
    uint32_t siz = 0;
    uint32_t address = 0;
    uint32_t stride = 0;
    uint32_t tlut = 0;
    uint32_t palette = 0;
};

struct TextureCopyCB {
    float uvScroll[2] = {};
    float uvScale[2] = {};
};

struct VideoInterfaceCB {
    float videoResolution[2] = {};
    float textureResolution[2] = {};
    float gamma = 0.0f;
    float fennikFilter = 0.0f;
    float fennikVignette = 0.0f;
    float fennikTilt = 0.0f;
};

static_assert(sizeof(BicubicCB) == 16);
static_assert(sizeof(BoxFilterCB) == 24);
static_assert(sizeof(FbChangesDrawCommonCB) == 8);
static_assert(sizeof(FbCommonCB) == 36);
static_assert(offsetof(FbCommonCB, fmt) == 16 && offsetof(FbCommonCB, usesHDR) == 32);
static_assert(sizeof(FbReinterpretCB) == 52);
// Two resolution words and eight scalars precede it: 8 + 8 * 4 = 40. C++ aligns the pair to 4
// bytes only, so one more scalar before it would give 44, where a GLSL uvec2 could not start.
static_assert(offsetof(FbReinterpretCB, ditherOffset) == 40);
static_assert(sizeof(TextureCB) == 16);
static_assert(sizeof(HistogramAverageCB) == 20);
static_assert(sizeof(HistogramSetCB) == 4);
static_assert(sizeof(LuminanceHistogramCB) == 16);
static_assert(sizeof(RenderTargetCopyCB) == 4);
static_assert(sizeof(TextureDecodeCB) == 32);
// The sizes alone would not notice reordered fields.
static_assert(offsetof(TextureDecodeCB, address) == 16 && offsetof(TextureDecodeCB, palette) == 28);
static_assert(sizeof(TextureCopyCB) == 16);
static_assert(sizeof(VideoInterfaceCB) == 32);

} // namespace Prism
