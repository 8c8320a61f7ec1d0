#pragma once
// What the built-in object handlers share: their hook tables, the other-mode
// table, frame-animation wrapping and the pipe-sync flag of the render-state
// setters.
#include "game/frame.h"
#include "game/modes/sprite_objects.h"

namespace game::sprite_kit {

// Runs entry `index` of a hook table with the object; an empty entry runs
// nothing (an address of 0 has no routine to run).
inline void run_hook(uint8_t* rdram, recomp_context* ctx, vaddr table, int32_t index, vaddr object) {
    if (const vaddr hook = read_u32(rdram, table + 4 * static_cast<uint32_t>(index))) call_address(rdram, ctx, hook, object);
}

// "Entry n | 4": the low other-mode word made of entry n's two words.
inline uint32_t othermode_low(uint8_t* rdram, uint32_t entry) {
    const vaddr e = sprite_data::othermode_table + 8 * entry;
    return read_u32(rdram, e) | read_u32(rdram, e + 4) | 4;
}

inline uint32_t frame_count(uint8_t* rdram, vaddr header) {
    return read_u8(rdram, header + sprite_data::header_frame_count);
}

// A looping animation's position past its last position `last` (> 0):
// `last` is taken off until it is back in range; before 0, added until it is.
inline int32_t wrap_past_end(int32_t position, int32_t last) { return (position - 1) % last + 1; }
inline int32_t wrap_before_start(int32_t position, int32_t last) { return (position % last + last) % last; }

// The pipe-sync flag byte the render-state setters consume, in the handler's
// frame: set to 1 before the first setter.
inline constexpr RecordField<uint8_t> pipe_sync_flag{0x13};
inline constexpr uint32_t billboard_at = 0x18;  // billboard_params, 0x14 bytes
inline constexpr uint32_t frame_size = 0x30;

} // namespace game::sprite_kit
