#pragma once
// Character effects: a particle effect bound to a character (class 62) with
// a flickering light that follows it and a looping positioned sound, and
// the particle stream that holds sprites on random joint points of the
// character for a while before letting them fly off and fade.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// The effect object's fields past the owner block of the character-effect
// family (owner, id and routine bytes live in char_effect, char_effect_dot.h).
namespace char_effect_obj {
inline constexpr RecordField<uint8_t> group{0x01}, tag{0x0C};
inline constexpr RecordField<int16_t> duration{0x16};
inline constexpr RecordField<uint8_t> flags{0x18}, kind{0x1D};
inline constexpr RecordField<int16_t> live_followers{0x20};
inline constexpr RecordField<float> accumulator{0x30};
inline constexpr uint32_t descriptor = 0x34;  // the 80-byte descriptor copy
inline constexpr RecordField<uint32_t> light{0x84};
inline constexpr uint32_t tail = 0x30, tail_size = 92, owner_block_size = 16;
inline constexpr uint32_t base_extra = 0x60;  // bytes past the family's 0x30
} // namespace char_effect_obj

// The descriptor of game data, offsets within the copy.
namespace char_effect_desc {
inline constexpr uint32_t size = 80;
inline constexpr RecordField<float> rate{0x00}, rate_extra{0x04}, burst{0x08}, burst_extra{0x0C};
inline constexpr RecordField<float> size_a{0x10}, size_b{0x14}, size_a_extra{0x18}, size_b_extra{0x1C};
inline constexpr RecordField<uint8_t> alpha{0x20}, alpha_range{0x21};
inline constexpr RecordField<int16_t> follow_time{0x22}, follow_range{0x24};
inline constexpr RecordField<int32_t> most{0x28};
inline constexpr RecordField<float> release_velocity{0x2C}, tail_a{0x30}, tail_a_extra{0x34}, tail_b{0x38};
inline constexpr RecordField<int16_t> fade_start{0x3C}, fade_rate{0x3E}, life{0x40}, life_range{0x42};
inline constexpr RecordField<uint32_t> point_set{0x44};
inline constexpr RecordField<uint8_t> options{0x48};
inline constexpr RecordField<float> life_argument{0x4C};
} // namespace char_effect_desc

// A joint follower (class 61) as its block leaves it.
namespace joint_follower {
inline constexpr uint32_t block_size = 36;
inline constexpr RecordField<uint32_t> owner{0x10};
inline constexpr RecordField<uint8_t> owner_id{0x14};
inline constexpr uint32_t point = 0x18;
inline constexpr RecordField<uint8_t> joint{0x24};
inline constexpr RecordField<int16_t> follow_time{0x26};
inline constexpr RecordField<uint8_t> flags{0x28}, move_routine{0x29}, release_routine{0x2A};
inline constexpr RecordField<uint32_t> sprite{0x2C}, parent{0x30};
inline constexpr uint32_t last_position = 0x34;
} // namespace joint_follower

// The released sprite's fields.
namespace stream_sprite {
inline constexpr RecordField<int16_t> life{0x1C};
inline constexpr uint32_t position = 0x34, velocity = 0x148;
inline constexpr RecordField<uint32_t> flags{0x58};
inline constexpr RecordField<int16_t> fade_start{0x6C}, fade_rate{0x6E};
inline constexpr RecordField<uint8_t> routine_a{0x70}, routine_b{0x71};
inline constexpr RecordField<float> tail_a{0x154}, tail_b{0x158};
inline constexpr uint32_t released_flags = 0x08000001;
} // namespace stream_sprite

// The light controller's tail.
namespace char_effect_light {
inline constexpr uint32_t owner_block = 0x18, flicker = 0x20, tail_size = 48;
inline constexpr RecordField<uint32_t> owner{0x18};
inline constexpr RecordField<uint8_t> owner_id{0x1C};
inline constexpr RecordField<uint32_t> effect{0x40};
inline constexpr uint32_t kinds = 24;
} // namespace char_effect_light

// Game data the effects read.
namespace char_effect_tables {
inline constexpr vaddr descriptor_tables = 0x8008D630;  // 19 words
inline constexpr vaddr type_lists = 0x800A7AC8;         // 19 words
inline constexpr vaddr light_base = 0x800A67C0, light_low = 0x800A6760, light_high = 0x800A6820;
inline constexpr vaddr flicker_rate = 0x800A8004;
inline constexpr vaddr routines_a = 0x8008D67C, routines_b = 0x8008D680;
inline constexpr vaddr life_curve = 0x800A5480;  // three floats
inline constexpr vaddr point_set_counts = 0x800E0968, point_sets = 0x800E0990;
inline constexpr uint32_t point_set_ids = 20, most_points = 60;  // 20 count halfwords
inline constexpr uint32_t sound = 77;
} // namespace char_effect_tables

GAME_ROUTINE(char_effect_sound_follow, 0x1518E298, uint32_t(Out record));  // -> 0 keep
GAME_ROUTINE(char_effect_attach, 0x1518F51C, PtrOrNull(PtrOrNull character, uint8_t index, int16_t duration, int8_t routine_a, int8_t routine_b, int8_t light_kind, uint8_t caller, uint32_t extra, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_effect_create, 0x1518F5D0, PtrOrNull(Ptr character, Ptr descriptor, int16_t duration, int8_t routine_a, int8_t routine_b, int8_t light_kind, uint8_t caller, uint32_t extra, uint8_t tag, uint32_t group));
GAME_ROUTINE(func_1518FDC4, 0x1518FDC4, uint32_t(Ptr character, OutTo<uint8_t> table, uint8_t index));  // -> 0/1
GAME_ROUTINE(func_1519003C, 0x1519003C, PtrOrNull(Ptr character, Out count));  // -> list or 0
GAME_ROUTINE(char_effect_light_create, 0x1519021C, PtrOrNull(uint32_t effect, Ptr character, int8_t kind, int16_t duration, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_effect_light_update, 0x151903D0, uint32_t(Out controller));  // -> 0 ends
GAME_ROUTINE(char_effect_light_message, 0x15190400, void(Out controller, Ptr data, uint8_t message));
GAME_ROUTINE(char_effect_light_unlink, 0x15190454, void(Ptr controller));
GAME_ROUTINE(char_effect_light_destroy_retire, 0x15190464, void(Out controller));
GAME_ROUTINE(char_effect_light_destroy_free, 0x15190490, void(Out controller));
GAME_ROUTINE(char_effect_release, 0x151904BC, void(Ptr effect));
GAME_ROUTINE(broadcast_class_62_42, 0x15190518, void(Ptr character));

GAME_ROUTINE(char_effect_stream_update, 0x1518F7C4, uint32_t(Out effect));  // -> 0 ends
GAME_ROUTINE(char_effect_hook_b, 0x1518F858, void(Ptr effect));
GAME_ROUTINE(char_effect_burst, 0x1518F89C, void(Out effect));
GAME_ROUTINE(char_effect_spawn_particles, 0x1518F8E0, void(Out effect));
GAME_ROUTINE(follower_move_trail, 0x1518FC04, uint32_t(Ptr follower, Ptr position));  // -> 1
GAME_ROUTINE(follower_move_up, 0x1518FC44, uint32_t(Ptr follower, Ptr position));  // -> 1
GAME_ROUTINE(follower_release, 0x1518FC84, void(Ptr follower, Ptr position));

} // namespace game
