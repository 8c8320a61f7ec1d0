#pragma once
// The inputs of the cartridge targets: edits to a made-up release, so that
// they reach its tables and compressed code rather than fail at its header.
//   one byte: the image loses that many 4 KiB blocks at its end;
//   then edits: a region byte (its meaning the target's), a two-byte offset
//   (little-endian) into the region, a length byte and that many bytes.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/release.h"

namespace fuzz {

// A copy of `original` with the input's cut and edits; `region_base(region,
// offset)` gives an edit's image offset. Of its exact size, so that a read
// past the end is caught.
template <typename RegionBase>
std::vector<uint8_t> edited_image(const std::vector<uint8_t>& original, const uint8_t* data, size_t size,
                                  RegionBase region_base) {
    const size_t cut = std::min<size_t>(size_t{data[0]} * 4096, original.size());
    std::vector<uint8_t> image(original.begin(), original.end() - static_cast<long>(cut));
    for (size_t at = 1; at + 4 <= size;) {
        const uint64_t base = region_base(data[at], static_cast<uint16_t>(data[at + 1] | data[at + 2] << 8));
        const size_t length = std::min<size_t>(data[at + 3], size - at - 4);
        at += 4;
        for (size_t i = 0; i < length && base + i < image.size(); i++) image[base + i] = data[at + i];
        at += length;
    }
    return image;
}

// The regions every cartridge target edits: 0 the chunk table, 1-3 a
// chunk's start, 4 the overlay's code; none for other region bytes.
inline std::optional<uint64_t> release_region(const std::vector<uint32_t>& chunk_starts, uint8_t region,
                                              uint16_t offset) {
    namespace layout = fennik::release_layout;
    if (region == 0) return layout::chunk_table + offset;
    if (region <= 3) return (region - 1u < chunk_starts.size() ? chunk_starts[region - 1u] : 0) + offset;
    if (region == 4) return layout::overlay_code + offset;
    return std::nullopt;
}

} // namespace fuzz
