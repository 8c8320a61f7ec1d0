#pragma once
// DDS files of replacement packs: the header (legacy, or with the DX10
// extension) read into a descriptor, the DXGI format table, and where each
// level of the image data lies.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "rhi/types.h"

namespace Prism {

enum class DDSTextureType : uint8_t { Texture1D = 0, Texture2D = 1, Texture3D = 2, Cubemap = 3 };

struct DDSDescriptor {
    uint32_t format = 0; // DXGI format number; 0 when the header names none
    DDSTextureType type = DDSTextureType::Texture2D;
    uint32_t width = 1, height = 1, depth = 1; // a header's 0 reads as 1
    uint32_t mipCount = 1;                     // likewise
    uint32_t arraySize = 1;
    uint32_t bitsPerPixelOrBlock = 0;
    uint32_t blockWidth = 1, blockHeight = 1;
    uint32_t headerSize = 128; // 148 with the DX10 extension
};

// Reads the header at the start of `size` bytes. NOTE the sense of the
// result: true when the header is refused (fewer than 128 bytes, or 148
// with the DX10 extension; no "DDS " magic; a legacy cube map without all
// six faces), false when `descriptor` was filled. A format the header
// names in no known way stays 0.
bool decodeDDSHeader(const uint8_t* bytes, size_t size, DDSDescriptor& descriptor);

// The graphics kit's format of a DXGI number, or UNKNOWN.
rhi::RenderFormat toRenderFormat(uint32_t dxgiFormat);
// 1-D, 2-D and 3-D shapes; a cube map (or anything else) gives UNKNOWN.
rhi::RenderTextureDimension toRenderDimension(DDSTextureType type);

// Bits per texel, or per block for block formats (0 for unsized numbers),
// and the block's size in texels (1 x 1 for uncompressed formats).
uint32_t ddsBitsPerPixelOrBlock(uint32_t dxgiFormat);
void ddsBlockSize(uint32_t dxgiFormat, uint32_t& blockWidth, uint32_t& blockHeight);
// Whole blocks (or rows, pitches) that `value` takes at `step` apiece.
inline uint64_t ceilDiv(uint64_t value, uint64_t step) { return (value + step - 1) / step; }
// Levels of a whole mip chain of a 2-D image, halving down to 1 x 1: the
// most a texture of that size can have.
inline uint32_t mipChainLevels(uint32_t width, uint32_t height) {
    const uint32_t side = width > height ? width : height;
    return side == 0 ? 1 : uint32_t(std::bit_width(side));
}

// Packed bytes of one row of blocks of a level.
uint64_t ddsRowPitch(uint32_t width, uint32_t bitsPerPixelOrBlock, uint32_t blockWidth, uint32_t mip);
uint64_t ddsRowPitch(const DDSDescriptor& descriptor, uint32_t mip);
// Byte offset, from the start of the image data, of a level of an array
// slice (or of a depth slice of a volume's level). Offsets that do not fit
// 64 bits give the largest value, which no file reaches.
uint64_t ddsSubresourceOffset(const DDSDescriptor& descriptor, uint32_t mip, uint32_t slice);

} // namespace Prism
