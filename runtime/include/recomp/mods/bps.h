#pragma once
// ROM patches in the BPS format ("BPS1"): a mod's "patch.bps" turns the
// cartridge image into another. Patches come from mods, so every number,
// action and checksum is checked; a patch that does not apply exactly
// leaves the caller's image as it was.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace recomp::mods {

enum class BpsResult : int32_t {
    Applied = 0,
    InvalidPatch = 1, // malformed, damaged, or it would not build its declared target
    WrongSource = 2,  // meant for another image: its size or checksum differs
};

// No cartridge is larger; a patch declaring a bigger target is refused
// before anything is allocated for it.
inline constexpr uint64_t max_bps_target_size = 64ull << 20;

// Applies `patch` to `source`; on Applied `output` holds the target, on any
// other result it is untouched. The patch's own CRC-32 and the source's size
// are checked before any action runs, the source's and the target's CRC-32
// once the actions ran, and the target must be exactly the size the patch
// declares.
BpsResult apply_bps_patch(std::span<const uint8_t> source, std::span<const uint8_t> patch,
                          std::vector<uint8_t>& output);

// Readers: each advances `position` past what it read, and gives false when
// the value runs past the end of the patch (or, for numbers, past 64 bits).
bool bps_read_number(std::span<const uint8_t> patch, size_t& position, uint64_t& value);
// Magnitude in the upper bits, sign in the lowest.
bool bps_read_signed_number(std::span<const uint8_t> patch, size_t& position, int64_t& value);
bool bps_read_u32(std::span<const uint8_t> patch, size_t& position, uint32_t& value);

// The state of one application, as the actions change it.
struct BpsApplication {
    std::span<const uint8_t> source;
    std::span<const uint8_t> patch;
    size_t position = 0;
    uint64_t target_size = 0;
    std::vector<uint8_t> output;
    int64_t source_cursor = 0;
    int64_t target_cursor = 0;
};

// The four actions, each appending `length` bytes; false when the action
// reaches outside the source, the patch, the output so far, or past the
// declared target size.
bool bps_source_read(BpsApplication& state, uint64_t length);
bool bps_target_read(BpsApplication& state, uint64_t length);
bool bps_source_copy(BpsApplication& state, uint64_t length);
bool bps_target_copy(BpsApplication& state, uint64_t length);

} // namespace recomp::mods
