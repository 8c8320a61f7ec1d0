#pragma once
// A character's life in its slot: creation from a room placement with its
// type's data, its animation block and lights; attach sets that put props
// and sub-characters on it; per-character copies of its type's model data;
// the release of type data no character uses any more; and removal.
#include "game/kit.h"

namespace game {

namespace character_life_data {
inline constexpr vaddr mp_setup_bytes = 0x8008FE44;     // s8 per player, front-end data
inline constexpr vaddr player_item_count = 0x800D2130;  // s8
inline constexpr vaddr player_carried = 0x800D2132;     // u16
inline constexpr vaddr region_cursor_active = 0x800C67F0;
inline constexpr vaddr preload_flag = 0x80038080;       // byte
inline constexpr vaddr variant_lists = 0x80086CAC;      // word per list number, game data
inline constexpr vaddr anim_group_sizes = 0x8009D954;   // byte per group, game data
inline constexpr vaddr anim_group_lists = 0x80087240;   // word per group, game data
inline constexpr uint32_t anim_groups = 7;
inline constexpr vaddr room_sound_types = 0x800BE598;   // u16 per entry
inline constexpr vaddr room_sound_count = 0x800BE590;   // byte
inline constexpr vaddr variant_block_types = 0x800A7230;  // two 8-byte entries, game data
inline constexpr vaddr type_models = 0x800D19A0;        // word per type: the shared model
inline constexpr vaddr model_use_counts = 0x800D1F80;   // byte per type
inline constexpr vaddr model_copy_sizes = 0x800C57A0;   // u16 per type, 16-byte units
inline constexpr vaddr hold_counts = 0x800D2040;        // byte per type
inline constexpr vaddr texture_blocks = 0x800C5C08;     // word per type, three tables
inline constexpr vaddr texture_blocks_b = 0x800C6070;
inline constexpr vaddr texture_blocks_c = 0x800C6360;
inline constexpr vaddr texture_refs = 0x800C5338;       // word per type: 12-byte entries
inline constexpr vaddr texture_ref_counts = 0x800C5628; // u16 per type
inline constexpr vaddr attach_sets = 0x80086CC4;        // 8-byte entry per set, game data
inline constexpr vaddr face_speed_factor = 0x8009B8A0;  // float, game data
inline constexpr uint32_t type_count = 187;
inline constexpr uint32_t info_header = 16;             // heap bytes before an info record or table
inline constexpr uint32_t model_header = 56;            // heap bytes before a model
inline constexpr uint8_t hold_for_room = 255;
} // namespace character_life_data

// (placement, placement index or -1, origin, load word, sp+0x10 slot + 1 or 0) -> slot + 1 or 0
RECOMP_FUNC void char_init_from_placement(uint8_t* rdram, recomp_context* ctx);
// (slot, type, unused)
RECOMP_FUNC void char_init_type(uint8_t* rdram, recomp_context* ctx);
// (character, type, placement or 0)
RECOMP_FUNC void char_type_defaults_apply(uint8_t* rdram, recomp_context* ctx);
// (character, first animation, hold option, rate bits) -> 0, or 1 without a block
RECOMP_FUNC void char_anim_state_init(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_lights_alloc(uint8_t* rdram, recomp_context* ctx);
// (placement, index, load word)
RECOMP_FUNC void room_placement_types_load(uint8_t* rdram, recomp_context* ctx);
// (character) -> the type that names its animations
RECOMP_FUNC void char_anim_base_type(uint8_t* rdram, recomp_context* ctx);
// (type) -> index in the room's sound-table list, 0 when absent
RECOMP_FUNC void room_sound_bank_index(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_anim_random_start(uint8_t* rdram, recomp_context* ctx);
// (character): a player's floor and wall probe flags
RECOMP_FUNC void func_150829D8(uint8_t* rdram, recomp_context* ctx);

RECOMP_FUNC void char_type_data_release(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_type_assets_collect(uint8_t* rdram, recomp_context* ctx);

// (character, set, sub-character speed bits, attachment word) -> the last record made
RECOMP_FUNC void char_attach(uint8_t* rdram, recomp_context* ctx);
// (character, set)
RECOMP_FUNC void char_detach(uint8_t* rdram, recomp_context* ctx);
// (owner, joint, type, byte, sp+0x10 kind, flags, copy scale, animation, speed bits) -> record
RECOMP_FUNC void char_sub_create(uint8_t* rdram, recomp_context* ctx);
// (character, setup code)
RECOMP_FUNC void func_15083384(uint8_t* rdram, recomp_context* ctx);
// (character, face number 1..5, speed factor)
RECOMP_FUNC void char_face_attach(uint8_t* rdram, recomp_context* ctx);

// (character, part set) -> 1 when an allocation failed, else 0
RECOMP_FUNC void char_model_copy_alloc(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_model_copy_release(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_model_copies_release(uint8_t* rdram, recomp_context* ctx);

// (character, mode 0 plain, 1 gone for good, 2 placement freed)
RECOMP_FUNC void char_remove(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_disown_children(uint8_t* rdram, recomp_context* ctx);

} // namespace game
