#include "host/release_recognition.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <array>

#include <xxhash.h>
#include <zlib.h>

#include "host/rom_check.h"

namespace fennik {

namespace {

namespace layout = release_layout;

constexpr uint32_t page_size = 0x1000;
// How far past the table's closing word the first chunk is looked for, and
// how far before the packed game data the last chunk may end.
constexpr uint32_t first_chunk_window = 0x10000;
constexpr uint32_t last_chunk_slack = 64;
// A page deflates to at most a little over its size (stored blocks).
constexpr uint64_t max_page_chunk = 2 * page_size;
constexpr uint32_t eret = 0x42000018;
// The first three rows lie in the boot section, whose replaced words are
// not known; the others in the game code.
constexpr size_t first_code_row = 3;

std::string sentence(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

Recognition refusal(RecognitionFault fault, std::string reason) {
    return {fault, std::move(reason), nullptr};
}

// The chunk table's closing zero word: the offset of the first zero word
// from the table on, within the image and before the overlay's code; 0
// when there is none.
uint64_t table_end(std::span<const uint8_t> image) {
    for (uint64_t at = layout::chunk_table; at + 4 <= image.size() && at + 4 <= layout::overlay_code; at += 4) {
        if (image_word(image, at) == 0) return at;
    }
    return 0;
}

bool inflates_to_a_page(std::span<const uint8_t> chunk) {
    std::array<uint8_t, page_size> page;
    return inflate_chunk(chunk, page) == page_size;
}

bool first_chunk_is_a_page(std::span<const uint8_t> image, uint64_t table_end, uint32_t key) {
    const uint64_t from = (uint64_t)(image_word(image, layout::chunk_table) ^ key) + layout::chunk_base;
    const uint64_t to = (uint64_t)(image_word(image, layout::chunk_table + 4) ^ key) + layout::chunk_base;
    if (from < table_end || to <= from + 4 || to > image.size() || to - from > max_page_chunk) return false;
    return inflates_to_a_page(image.subspan(from + 4, to - from - 4));
}

struct Section {
    const char* name;
    uint32_t vram;
    uint64_t size;
};

constexpr Section sections[3] = {
    {"boot section", layout::boot_code_vram, layout::boot_code_size},
    {"game code", layout::game_code_vram, layout::game_code_size},
    {"fatal-error overlay", layout::overlay_code_vram, layout::overlay_code_size},
};

// A routine of `size` bytes from `begin` in the section's bytes ends with a
// jump or branch and its delay slot, maybe followed by zero padding, or with
// an eret.
bool ends_as_a_routine(std::span<const uint8_t> code, uint64_t begin, uint64_t size) {
    const uint64_t end = begin + size;
    if (end > code.size()) return false;
    for (uint64_t padding = 0; padding <= 3 && end - 4 * padding >= begin + 8; padding++) {
        const uint64_t last = end - 4 * padding;
        if (padding > 0 && image_word(code, last) != 0) break;
        if (is_jump_or_branch(image_word(code, last - 8)) || image_word(code, last - 4) == eret) return true;
    }
    return false;
}

std::shared_ptr<ReleaseProfile> profile_of(std::span<const uint8_t> image, std::span<const uint8_t> code,
                                           uint32_t key) {
    auto profile = std::make_shared<ReleaseProfile>();
    profile->digest = XXH3_64bits(image.data(), image.size());
    const std::span<const uint8_t> boot =
        image.subspan(layout::boot_area_start, layout::boot_area_end - layout::boot_area_start);
    profile->boot_crc = (uint32_t)crc32(0, boot.data(), (uInt)boot.size());
    profile->chunk_key = key;
    profile->game_code = code_image_from_bytes(layout::game_code_vram, layout::game_code_rom, code);
    profile->overlay_code = code_image_from_bytes(layout::overlay_code_vram, layout::overlay_code_rom,
                                                  image.subspan(layout::overlay_code, layout::overlay_code_size));
    profile->game_code_digest = XXH3_64bits(code.data(), code.size());
    profile->overlay_code_digest = code_image_digest(profile->overlay_code);
    return profile;
}

} // namespace

bool is_jump_or_branch(uint32_t word) {
    const uint32_t opcode = word >> 26;
    switch (opcode) {
        case 0: return (word & 0x3F) == 8 || (word & 0x3F) == 9;  // JR, JALR
        case 1: {                                                  // BLTZ, BGEZ and their likely and linking forms
            const uint32_t rt = (word >> 16) & 31;
            return rt <= 3 || (rt >= 16 && rt <= 19);
        }
        case 2: case 3:                                            // J, JAL
        case 4: case 5: case 6: case 7:                            // BEQ, BNE, BLEZ, BGTZ
        case 20: case 21: case 22: case 23: return true;           // and their likely forms
        case 17: return ((word >> 21) & 31) == 8;                  // BC1F, BC1T and likely forms
        default: return false;
    }
}

std::vector<uint32_t> chunk_key_candidates(std::span<const uint8_t> image) {
    const uint64_t end = table_end(image);
    // A table of one chunk start and one end, at the least.
    if (end < layout::chunk_table + 8) return {};
    std::vector<uint32_t> keys;
    const uint32_t first = image_word(image, layout::chunk_table);
    for (uint64_t start = end; start < end + first_chunk_window && start + 4 <= image.size(); start += 4) {
        keys.push_back(first ^ (uint32_t)(start - layout::chunk_base));
    }
    const uint32_t last = image_word(image, end - 4);
    const uint64_t packed = (uint64_t)layout::chunk_base + image_word(image, layout::chunk_base);
    for (uint64_t at = packed > last_chunk_slack ? packed - last_chunk_slack : 0; at <= packed; at++) {
        if (at > end) keys.push_back(last ^ (uint32_t)(at - layout::chunk_base));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::erase_if(keys, [&](uint32_t key) { return !first_chunk_is_a_page(image, end, key); });
    return keys;
}

std::array<RoutineEnds, 3> routine_ends(std::span<const uint8_t> image, std::span<const uint8_t> game_code,
                                        std::span<const RoutineExtent> routines) {
    const std::span<const uint8_t> code[3] = {
        image.size() >= layout::boot_code_rom + layout::boot_code_size
            ? image.subspan(layout::boot_code_rom, layout::boot_code_size)
            : std::span<const uint8_t>{},
        game_code,
        image.size() >= layout::overlay_code + layout::overlay_code_size
            ? image.subspan(layout::overlay_code, layout::overlay_code_size)
            : std::span<const uint8_t>{},
    };
    std::array<RoutineEnds, 3> ends;
    for (size_t s = 0; s < 3; s++) ends[s].section = sections[s].name;
    for (const RoutineExtent& routine : routines) {
        for (size_t s = 0; s < 3; s++) {
            // A size below a return and its delay slot is not a routine's.
            if (routine.size < 8 || routine.vram < sections[s].vram ||
                routine.vram - sections[s].vram >= sections[s].size)
                continue;
            ends[s].routines++;
            ends[s].ending += ends_as_a_routine(code[s], routine.vram - sections[s].vram, routine.size);
        }
    }
    return ends;
}

Recognition recognise_release(std::span<const uint8_t> image, std::span<const RoutineExtent> routines) {
    const std::string_view name = layout::internal_name;
    if (image.size() < layout::internal_name_offset + name.size() ||
        std::memcmp(image.data() + layout::internal_name_offset, name.data(), name.size()) != 0) {
        return refusal(RecognitionFault::header, "Its header does not name the game.");
    }
    if (image.size() < layout::min_image_size) {
        return refusal(RecognitionFault::too_short,
                       sentence("It is %zu bytes long, shorter than the US release's layout (%llu bytes at least).",
                                image.size(), (unsigned long long)layout::min_image_size));
    }
    // A dump cut short holds all the code: it would be learnt as the release
    // and then fail in play, and the whole dump be taken for a hack of it.
    if (std::string missing = missing_data_reason(image); !missing.empty()) {
        return refusal(RecognitionFault::incomplete, std::move(missing));
    }
    std::vector<uint8_t> code;
    uint32_t key = 0;
    for (const uint32_t candidate : chunk_key_candidates(image)) {
        code = inflate_game_code(image, candidate);
        key = candidate;
        if (!code.empty()) break;
    }
    if (code.empty()) {
        return refusal(RecognitionFault::no_key,
                       sentence("Its compressed code does not unpack, with any key of its page table, to the %llu "
                                "bytes of the US release's code.",
                                (unsigned long long)layout::game_code_size));
    }
    for (size_t row = first_code_row; row < std::size(rom_patches); row++) {
        const uint32_t offset = rom_patches[row].offset;
        const uint32_t found = image_word(code, offset - layout::game_code_rom);
        if (found != rom_patch_originals[row]) {
            return refusal(RecognitionFault::patch_rows,
                           sentence("Its game code holds 0x%08X at 0x%X, where the US release has 0x%08X.", found,
                                    offset, rom_patch_originals[row]));
        }
    }
    for (const RoutineEnds& section : routine_ends(image, code, routines)) {
        if (section.ending * 100ull < routine_end_percent * (uint64_t)section.routines) {
            return refusal(RecognitionFault::routine_ends,
                           sentence("Only %u of the %u routines of its %s end where the game's function tables put "
                                    "them (%u%% must).",
                                    section.ending, section.routines, section.section, routine_end_percent));
        }
    }
    return {RecognitionFault::none, {}, profile_of(image, code, key)};
}

} // namespace fennik
