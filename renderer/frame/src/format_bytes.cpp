#include "prism/frame/format_bytes.h"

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
    return 1;
}

} // namespace Prism
