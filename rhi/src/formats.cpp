/*
 * Answers what a RenderFormat is called, how many bytes it takes, and whether it is
 * block-compressed or a depth format. Names and sizes come from one constant table, read through a
 * bounds-checked lookup; the two yes-or-no questions compare enum values instead. The table and
 * the block test both lean on the enum's order, so a new format must take the same place in both
 * lists.
 */
#include <iterator>

#include "rhi/types.h"

namespace rhi {
namespace {

struct FormatInfo {
    const char* name;
    uint32_t size; // bytes per texel, or per 4x4 block
};

// Indexed by RenderFormat id.
constexpr FormatInfo formatTable[] = {
    {"UNKNOWN", 0},
    {"R32G32B32A32_TYPELESS", 16}, {"R32G32B32A32_FLOAT", 16}, {"R32G32B32A32_UINT", 16}, {"R32G32B32A32_SINT", 16},
    {"R32G32B32_TYPELESS", 12}, {"R32G32B32_FLOAT", 12}, {"R32G32B32_UINT", 12}, {"R32G32B32_SINT", 12},
    {"R16G16B16A16_TYPELESS", 8}, {"R16G16B16A16_FLOAT", 8}, {"R16G16B16A16_UNORM", 8}, {"R16G16B16A16_UINT", 8},
    {"R16G16B16A16_SNORM", 8}, {"R16G16B16A16_SINT", 8},
    {"R32G32_TYPELESS", 8}, {"R32G32_FLOAT", 8}, {"R32G32_UINT", 8}, {"R32G32_SINT", 8},
    {"R8G8B8A8_TYPELESS", 4}, {"R8G8B8A8_UNORM", 4}, {"R8G8B8A8_UINT", 4}, {"R8G8B8A8_SNORM", 4}, {"R8G8B8A8_SINT", 4},
    {"B8G8R8A8_UNORM", 4},
    {"R16G16_TYPELESS", 4}, {"R16G16_FLOAT", 4}, {"R16G16_UNORM", 4}, {"R16G16_UINT", 4}, {"R16G16_SNORM", 4}, {"R16G16_SINT", 4},
    {"R32_TYPELESS", 4}, {"D32_FLOAT", 4},
    {"R32G8X24_TYPELESS", 8},
    {"R32_FLOAT", 4}, {"R32_UINT", 4}, {"R32_SINT", 4},
    {"R8G8_TYPELESS", 2}, {"R8G8_UNORM", 2}, {"R8G8_UINT", 2}, {"R8G8_SNORM", 2}, {"R8G8_SINT", 2},
    {"R16_TYPELESS", 2}, {"R16_FLOAT", 2}, {"R16_UNORM", 2}, {"R16_UINT", 2}, {"R16_SNORM", 2}, {"R16_SINT", 2},
    {"D16_UNORM", 2},
    {"R8_TYPELESS", 1}, {"R8_UNORM", 1}, {"R8_UINT", 1}, {"R8_SNORM", 1}, {"R8_SINT", 1},
    {"BC1_TYPELESS", 8}, {"BC1_UNORM", 8}, {"BC1_UNORM_SRGB", 8},
    {"BC2_TYPELESS", 16}, {"BC2_UNORM", 16}, {"BC2_UNORM_SRGB", 16},
    {"BC3_TYPELESS", 16}, {"BC3_UNORM", 16}, {"BC3_UNORM_SRGB", 16},
    {"BC4_TYPELESS", 8}, {"BC4_UNORM", 8}, {"BC4_SNORM", 8},
    {"BC5_TYPELESS", 16}, {"BC5_UNORM", 16}, {"BC5_SNORM", 16},
    {"BC6H_TYPELESS", 16}, {"BC6H_UF16", 16}, {"BC6H_SF16", 16},
    {"BC7_TYPELESS", 16}, {"BC7_UNORM", 16}, {"BC7_UNORM_SRGB", 16},
};
// Catches a missing or surplus row at compile time, but not two swapped rows, which would quietly
// give wrong names and sizes.
static_assert(std::size(formatTable) == static_cast<size_t>(RenderFormat::COUNT));

const FormatInfo& info(RenderFormat format) {
    auto i = static_cast<uint32_t>(format);
    // An id past the table reads row 0, so the caller gets "UNKNOWN" and size 0.
    return formatTable[i < std::size(formatTable) ? i : 0];
}

} // namespace

const char* renderFormatName(RenderFormat format) { return info(format).name; }
uint32_t renderFormatSize(RenderFormat format) { return info(format).size; }

// Holds only while the BC formats stand last in the enum: a plain format added after
// BC7_UNORM_SRGB would count as compressed.
bool renderFormatIsBlockCompressed(RenderFormat format) {
    return format >= RenderFormat::BC1_TYPELESS && format < RenderFormat::COUNT;
}

bool renderFormatIsDepth(RenderFormat format) {
    return format == RenderFormat::D32_FLOAT || format == RenderFormat::D16_UNORM;
}

} // namespace rhi
