// DDS files come with texture packs: any file is refused or staged, and what
// is staged lies inside the file: every level's rows within its bytes, each
// level's footprint within the level's staging rows, the staging image
// within its size.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "prism/dds.h"
#include "prism/staging_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto bytes = std::make_unique<uint8_t[]>(size);
    std::copy(data, data + size, bytes.get());
    Prism::DDSDescriptor d;
    if (!Prism::decodeDDSHeader(bytes.get(), size, d)) {
        if (size < d.headerSize || d.width == 0 || d.height == 0 || d.mipCount == 0) std::abort();
        Prism::ddsSubresourceOffset(d, d.mipCount - 1, d.arraySize);
        Prism::ddsRowPitch(d, d.mipCount - 1);
    }
    Prism::StagingLayout layout;
    if (!Prism::planDDSStaging(bytes.get(), size, layout)) return 0;
    if (layout.dataOffset > size || layout.levels.empty() ||
        layout.levels.size() > Prism::mipChainLevels(layout.width, layout.height)) {
        std::abort();
    }
    const uint64_t dataSize = size - layout.dataOffset;
    for (const Prism::StagingLevel& level : layout.levels) {
        if (level.width == 0 || level.height == 0 || level.width > layout.width || level.height > layout.height) {
            std::abort();
        }
        if (level.rows == 0 || level.sourceRows == 0 || level.rowBytes > level.sourcePitch ||
            level.rowBytes > level.pitch || level.pitch % 256 != 0 || level.offset % 512 != 0) {
            std::abort();
        }
        const uint64_t rows = std::min(level.rows, level.sourceRows);
        if (level.sourceOffset > dataSize || (rows - 1) * level.sourcePitch + level.rowBytes > dataSize - level.sourceOffset) {
            std::abort();
        }
        if (level.offset + level.pitch * level.rows > layout.size) std::abort();
    }
    return 0;
}
