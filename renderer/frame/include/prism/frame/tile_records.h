#pragma once
// The rasteriser's texture records as the workload keeps them: the image and
// tile descriptors, one recorded texture-memory load, and the per-draw-call
// tile the State builds from a descriptor.
#include <climits>
#include <cstddef>
#include <cstdint>

namespace Prism {

// An image in console memory.
struct ImageDescriptor {
    uint32_t address = 0; // physical
    uint8_t fmt = 0;      // 0 RGBA, 1 YUV, 2 CI, 3 IA, 4 I
    uint8_t siz = 0;      // 0 4-bit, 1 8-bit, 2 16-bit, 3 32-bit
    uint16_t width = 0;   // pixels

    // Bytes of one row of the image.
    uint32_t rowBytes() const { return (uint32_t(width) << siz) >> 1; }
    friend bool operator==(const ImageDescriptor&, const ImageDescriptor&) = default;
};
static_assert(sizeof(ImageDescriptor) == 8);

// One of the eight tile descriptors of texture memory.
struct TileDescriptor {
    uint8_t fmt = 0;
    uint8_t siz = 0;
    uint16_t line = 0; // row stride in 64-bit words
    uint16_t tmem = 0; // address in 64-bit words
    uint8_t palette = 0;
    uint8_t cms = 0;
    uint8_t cmt = 0;
    uint8_t masks = 0;
    uint8_t maskt = 0;
    uint8_t shifts = 0;
    uint8_t shiftt = 0;
    uint8_t spare = 0;
    // 10.2 coordinates; a block load keeps its dxt in lrt.
    uint16_t uls = 0;
    uint16_t ult = 0;
    uint16_t lrs = 0;
    uint16_t lrt = 0;

    // 32-bit RGBA keeps its texels split over both halves of texture memory.
    bool isRGBA32() const { return siz == 3 && fmt == 0; }
    friend bool operator==(const TileDescriptor&, const TileDescriptor&) = default;
};
static_assert(sizeof(TileDescriptor) == 22);

// One texture-memory load as recorded while the display lists run; later
// stages replay it to rebuild texture memory.
struct LoadOperation {
    enum Type : uint32_t { Tile = 0, Block = 1, TLUT = 2 };

    uint32_t type = Tile;
    TileDescriptor tile; // after the load stored its coordinates
    ImageDescriptor texture;
    uint8_t tileIndex = 0;
    // The command's coordinates as given (a block load's fourth is dxt).
    uint16_t uls = 0;
    uint16_t ult = 0;
    uint16_t lrs = 0;
    uint16_t lrt = 0;
};
static_assert(sizeof(LoadOperation) == 48);

// One tile of a draw call.
struct DrawCallTile {
    TileDescriptor tile;
    uint64_t textureHash = 0; // override, tile-copy id, or the texture-memory hash once resolved
    uint16_t sampleWidth = 0;
    uint16_t sampleHeight = 0;
    uint16_t tmemStride = 0; // texels per texture-memory row
    uint32_t tlutMode = 0;   // other-mode high word AND 0xC000
    int32_t minS = INT_MAX;
    int32_t minT = INT_MAX;
    int32_t maxS = INT_MIN;
    int32_t maxT = INT_MIN;
    uint8_t readsGPUFramebuffer = 0;
    uint8_t servedByTileCopy = 0;
    uint16_t tileCopyWidth = 0;
    uint16_t tileCopyHeight = 0;
    uint8_t reinterpret = 0;
    uint8_t reinterpretSiz = 0;
    uint8_t reinterpretFmt = 0;
    uint8_t exceedsTMEM = 0;
    uint8_t valid = 0;
};
static_assert(sizeof(DrawCallTile) == 72);
static_assert(offsetof(DrawCallTile, textureHash) == 24);

} // namespace Prism
