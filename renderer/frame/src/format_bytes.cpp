/*
 * Gives the pixel size of a texture format and resizes raw pixel rows to another size without
 * filtering, treating pixels as opaque blocks of bytes.
 */
#include "prism/frame/format_bytes.h"

#include <cstring>

namespace Prism {

uint32_t formatBytesPerPixel(rhi::RenderFormat format) {
    struct Range {
        uint32_t first, last, bytes;
    };
    // Inclusive ranges of the kit's format ids.
    static constexpr Range ranges[] = {
        {1, 4, 16},   {5, 8, 12},   {9, 18, 8},   {19, 32, 4},  {33, 33, 8},  {34, 36, 4},  {37, 48, 2},
        {54, 56, 8},  {57, 62, 16}, {63, 65, 8},  {67, 68, 16}, {70, 71, 16}, {73, 74, 16},
    };
    const uint32_t id = uint32_t(format);
    for (const Range& range : ranges) {
        if (id >= range.first && id <= range.last) return range.bytes;
    }
    // Ids outside the table count as one byte per pixel.
    return 1;
}

// The source may have padding up to rowPitch, while the result is tightly packed. A source without
// pixels yields a zero-filled image of the requested size.
std::vector<uint8_t> resizePixelsNearest(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowPitch,
                                         uint32_t bytesPerPixel, uint32_t outWidth, uint32_t outHeight) {
    std::vector<uint8_t> out(size_t(outWidth) * outHeight * bytesPerPixel);
    if (width == 0 || height == 0) return out;
    // Each output pixel takes the source pixel under its centre.
    std::vector<uint32_t> columns(outWidth);
    // Four columns to two picks columns 1 and 3; two to four picks 0, 0, 1, 1. The index stays
    // below width, and the 64-bit product cannot overflow.
    for (uint32_t x = 0; x < outWidth; x++) columns[x] = uint32_t((uint64_t(x) * 2 + 1) * width / (uint64_t(outWidth) * 2));
    uint8_t* dst = out.data();
    for (uint32_t y = 0; y < outHeight; y++) {
        const uint8_t* row = pixels + size_t(rowPitch) * ((uint64_t(y) * 2 + 1) * height / (uint64_t(outHeight) * 2));
        for (uint32_t x = 0; x < outWidth; x++, dst += bytesPerPixel) {
            std::memcpy(dst, row + size_t(columns[x]) * bytesPerPixel, bytesPerPixel);
        }
    }
    return out;
}

} // namespace Prism
