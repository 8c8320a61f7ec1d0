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

// -> slot + 1 or 0
GAME_ROUTINE(char_init_from_placement, 0x15082A44, uint32_t(Ptr placement, int32_t index, uint8_t origin, uint32_t load_word, uint32_t given_slot));
GAME_ROUTINE(char_init_type, 0x150837D4, void(uint32_t slot, uint8_t type, uint32_t not_read_a));
GAME_ROUTINE(char_type_defaults_apply, 0x150839B8, void(Out character, uint8_t type, PtrOrNull placement));
// -> 0, or 1 without a block
GAME_ROUTINE(char_anim_state_init, 0x150838EC, uint32_t(Out character, uint16_t anim, uint32_t option, float rate));
GAME_ROUTINE(char_lights_alloc, 0x150832AC, void(Out character));
GAME_ROUTINE(room_placement_types_load, 0x15084488, void(Ptr placement, uint32_t not_read_a, uint32_t load_word));
// -> the type that names its animations
GAME_ROUTINE(char_anim_base_type, 0x15084D00, uint8_t(Ptr character));
// -> index in the room's sound-table list, 0 when absent
GAME_ROUTINE(room_sound_bank_index, 0x15084CB0, uint32_t(uint8_t type));
GAME_ROUTINE(char_anim_random_start, 0x15084C30, void(Ptr character));
// A player's floor and wall probe flags
GAME_ROUTINE(func_150829D8, 0x150829D8, void(Out character));

GAME_ROUTINE(char_type_data_release, 0x15084558, void(Out character));
GAME_ROUTINE(char_type_assets_collect, 0x15084A18, void());

// -> the last record made
GAME_ROUTINE(char_attach, 0x15083568, PtrOrNull(Out character, uint32_t set, float speed, uint32_t word));
GAME_ROUTINE(char_detach, 0x150836CC, void(Ptr character, uint32_t set));
// -> record
GAME_ROUTINE(char_sub_create, 0x15083AC8, Ptr(Ptr owner, uint32_t joint, uint8_t type, uint8_t byte_ab, uint32_t kind, uint32_t flags, uint8_t copy_scale, uint16_t anim, float speed));
GAME_ROUTINE(func_15083384, 0x15083384, void(Out character, uint32_t code));
// face 1..5, 0 none.
GAME_ROUTINE(char_face_attach, 0x1507EA44, void(Out character, uint32_t face, int32_t speed));

// -> 1 when an allocation failed, else 0
GAME_ROUTINE(char_model_copy_alloc, 0x15084044, uint32_t(Out character, uint32_t set));
GAME_ROUTINE(char_model_copy_release, 0x150843AC, void(Out character, uint32_t set));
GAME_ROUTINE(char_model_copies_release, 0x1508434C, void(Out character));

// mode 0: plain, 1: gone for good, 2: placement freed.
GAME_ROUTINE(char_remove, 0x15060F28, void(Out character, uint32_t mode));
GAME_ROUTINE(char_disown_children, 0x15060D54, void(Ptr character));

} // namespace game
