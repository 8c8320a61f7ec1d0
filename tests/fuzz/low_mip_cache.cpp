// Low-mip cache files come with texture packs: any file is read or refused
// whole, and what is read lies inside the file: every mip's copy footprint
// within its stated bytes, every record's texture of a size the kit makes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "prism/low_mip_cache_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy, so a read past the end is caught.
    auto bytes = std::make_unique<uint8_t[]>(size);
    std::copy(data, data + size, bytes.get());
    std::vector<Prism::LowMipCacheRecord> records;
    if (!Prism::parseLowMipCache(bytes.get(), size, {}, records)) return 0;
    for (const Prism::LowMipCacheRecord& record : records) {
        if (record.format == rhi::RenderFormat::UNKNOWN || record.width == 0 || record.height == 0) std::abort();
        for (const Prism::LowMipCacheLevel& level : record.levels) {
            if (level.offset % Prism::lowMipAlignment != 0 || level.offset + level.size > size) std::abort();
            if (level.rowWidth < level.width) std::abort();
        }
    }
    return 0;
}
