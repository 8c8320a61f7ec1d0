#pragma once
// What the bot routines share: the current board (checked to lie in RAM),
// its per-slot words, the slot ranges of the match and the services they
// reach by address.
#include <algorithm>
#include <cmath>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/scripting/bot_board.h"

namespace game::bot_kit {

using namespace bot_board;

// Routines reached by address (so that tests can fake them).
namespace at {
inline constexpr vaddr script_data = 0x1509B570;        // (id) -> data block or 0
inline constexpr vaddr rand_unit = 0x150ADA68;          // () -> f0 in [0, 1)
inline constexpr vaddr char_by_placement_index = 0x1505EEF4;  // (index) -> record or 0
inline constexpr vaddr col_segment_test = 0x150AC9C0;      // (start, direction, ..., four outs, ...) -> 1 hit
inline constexpr vaddr marker_barrier_crossing = 0x15086D94;  // (x f12, y f14, z, dx, dz) -> f0, -1 none
inline constexpr vaddr marker_layer_of_height = 0x15085DA8;   // (f12 height) -> layer
inline constexpr vaddr marker_find_nearest = 0x15085DF8;      // (x f12, y f14, z, kind, layer) -> index, 255
inline constexpr vaddr marker_region_collect = 0x1508B2A8;
inline constexpr vaddr bzero = 0x100226F0;              // (address, count)
inline constexpr vaddr player_stats_field = 0x150859AC;   // (player, field) -> value
inline constexpr vaddr player_stats_change = 0x15085710;  // (player, operation, value)
inline constexpr vaddr char_swap_identity = 0x15062800;   // (a, b)
inline constexpr vaddr camera_snap_to_object = 0x15128774;  // (camera, object)
inline constexpr vaddr script_command_call_b = 0x1509BFB0;  // (n, word, first, further...)
inline constexpr vaddr bot_aim_fire = 0x1508CAD8;  // (slot, target, fire, head, side, up) -> nonzero not aimed
inline constexpr vaddr pickup_release = 0x1508DAEC;  // (slot, dropped)
inline constexpr vaddr danger_flee_pass = 0x1508B3F8;
inline constexpr vaddr char_command_move = 0x1508EBF8;   // (slot, move key)
inline constexpr vaddr char_command_press = 0x1508EC5C;  // (slot, buttons)
inline constexpr vaddr text_colour = 0x1504332C;         // (red, green, blue, alpha)
inline constexpr vaddr print_text = 0x15042D94;          // (x, y, flags, format, sp: arguments)
} // namespace at

// The current board, or 0 when there is none (or it does not lie in RAM).
inline vaddr current_board(uint8_t* rdram) {
    const vaddr b = read_u32(rdram, current);
    return in_ram(b, board::size) ? b : 0;
}

// A character's PlayerState when it has one in RAM, else 0.
inline vaddr player_state_of(uint8_t* rdram, vaddr character) {
    const vaddr ps = read_u32(rdram, character + 0x31C);
    return in_ram(ps, 0x200) ? ps : 0;
}

inline vaddr slot_field(vaddr b, uint32_t field, uint32_t slot) { return b + field + 4 * slot; }
inline int32_t slot_word(uint8_t* rdram, vaddr b, uint32_t field, uint32_t slot) {
    return read_s32(rdram, slot_field(b, field, slot));
}
inline void set_slot_word(uint8_t* rdram, vaddr b, uint32_t field, uint32_t slot, int32_t v) {
    write_u32(rdram, slot_field(b, field, slot), U32(v));
}

// The slots the board's own count covers, never more than its arrays hold.
inline uint32_t board_slots(uint8_t* rdram, vaddr b) {
    return static_cast<uint32_t>(std::clamp<int32_t>(read_s32(rdram, b + board::slot_count), 0, slots));
}

// Entry bot_level of a game-data table of s8 values.
inline int32_t level_s8(uint8_t* rdram, vaddr table) { return read_s8(rdram, table + U32(int32_t{read_s8(rdram, bot_level)})); }

// Horizontal (x, z) distance between the characters of two slots.
inline float horizontal_distance(uint8_t* rdram, uint32_t a, uint32_t b) {
    const vaddr ca = character_of_slot(a), cb = character_of_slot(b);
    const float dx = read_f32(rdram, cb + 0x14) - read_f32(rdram, ca + 0x14);
    const float dz = read_f32(rdram, cb + 0x1C) - read_f32(rdram, ca + 0x1C);
    return std::sqrt(dx * dx + dz * dz);
}

// Slots 0..n-1 of the match, never more than the board holds.
inline uint32_t participants(uint8_t* rdram) {
    return static_cast<uint32_t>(std::clamp<int32_t>(read_s8(rdram, participant_count), 0, slots));
}
inline uint32_t humans(uint8_t* rdram) {
    return static_cast<uint32_t>(std::clamp<int32_t>(read_s8(rdram, human_player_count), 0, slots));
}

inline float rand_unit(uint8_t* rdram, recomp_context* ctx) {
    LOOKUP_FUNC(at::rand_unit)(rdram, ctx);
    return ctx->f0.fl;
}

} // namespace game::bot_kit
