// How far a dump must reach: the game reads its graphics bank and asset tree
// long after the start, so a dump cut short passes every check of its code
// and fails only in play. What the image's own tables name is measured here.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "host/rom_check.h"

namespace fennik {

namespace {

namespace layout = release_layout;

// The most the game data can be: from its place to the end of console memory.
constexpr uint64_t max_game_data = 0x80400000ull - layout::game_data_vram;
// A root directory longer than this is taken for a broken table.
constexpr uint64_t max_root_entries = 4096;

struct Reach {
    uint64_t end = 0;
    const char* what = "";
};

void extend(Reach& reach, uint64_t end, const char* what) {
    if (end > reach.end) reach = {end, what};
}

// The game data as the boot unpacks it (a 2-byte or 4-byte header, then a raw
// deflate stream); empty when it does not unpack.
std::vector<uint8_t> game_data(std::span<const uint8_t> image) {
    const uint64_t packed = (uint64_t)layout::chunk_base + image_word(image, layout::chunk_base);
    if (packed + 4 > layout::overlay_code || packed + 4 > image.size()) return {};
    const bool short_header = image[packed] == 0x11 && image[packed + 1] == 0x72;
    const uint64_t from = packed + (short_header ? 2 : 4);
    std::vector<uint8_t> data(max_game_data);
    const int64_t written = inflate_chunk(image.subspan(from, layout::overlay_code - from), data);
    data.resize(written > 0 ? (size_t)written : 0);
    return data;
}

// The graphics bank: each entry starts where the packed sizes before it end,
// and the game reads a header of 16 bytes at each start.
void bank_reach(std::span<const uint8_t> image, Reach& reach) {
    const std::vector<uint8_t> data = game_data(image);
    const uint64_t table = layout::gfx_bank_sizes_vram - layout::game_data_vram;
    if (data.size() < table + 2ull * layout::gfx_bank_entries) return;
    uint64_t at = layout::gfx_bank_rom;
    for (uint32_t i = 0; i < layout::gfx_bank_entries; i++) {
        extend(reach, (at & ~1ull) + layout::gfx_bank_read, "graphics bank");
        at += (uint32_t)data[table + 2 * i] << 8 | data[table + 2 * i + 1];
    }
}

// The asset tree's root: 8-byte entries (offset from the root, info word
// with the size), the first node right after the last entry, so the
// smallest offset bounds the entries' count.
void tree_reach(std::span<const uint8_t> image, Reach& reach) {
    const uint64_t root = layout::asset_root;
    extend(reach, root + 8, "asset tree");
    if (image.size() < root + 8) return;
    uint64_t entries = max_root_entries;
    for (uint64_t i = 0; i < entries && root + 8 * i + 8 <= image.size(); i++) {
        const uint32_t offset = image_word(image, root + 8 * i);
        if (offset != 0 && offset % 8 == 0 && offset / 8 < entries) entries = offset / 8;
    }
    if (entries == max_root_entries) return;
    extend(reach, root + 8 * entries, "asset tree");
    for (uint64_t i = 0; i < entries && root + 8 * i + 8 <= image.size(); i++) {
        const uint32_t offset = image_word(image, root + 8 * i);
        const uint32_t size = image_word(image, root + 8 * i + 4) & layout::asset_size_bits;
        // Only a node's first bytes: what a directory's size word holds is
        // not the bytes below it.
        if (offset != 0) extend(reach, root + offset + std::min<uint32_t>(std::max<uint32_t>(size, 1), 8), "asset tree");
    }
}

} // namespace

std::string missing_data_reason(std::span<const uint8_t> image) {
    if (image.size() < layout::min_image_size) return {};
    Reach reach;
    tree_reach(image, reach);
    bank_reach(image, reach);
    if (reach.end <= image.size()) return {};
    char text[256];
    std::snprintf(text, sizeof text,
                  "It is %zu bytes long, but its %s reaches to byte %llu: the dump is incomplete (cut off before "
                  "its end). Dump the whole cartridge again.",
                  image.size(), reach.what, (unsigned long long)reach.end);
    return text;
}

} // namespace fennik
