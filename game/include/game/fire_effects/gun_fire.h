#pragma once
// Characters firing guns and weapon bolts: the hand-slot guns with their
// muzzle light, spray and sprite and a traced shot; the attachment guns; the
// weapon bolt with its traced flight, light, sound and companions, its
// per-frame flight and its release; and their small helpers.
#include "game/record_view.h"

namespace game {

namespace gun_data {
inline constexpr vaddr hand_joint_offsets = 0x800AAB00;  // word per hand: byte offset of its joint matrix
inline constexpr vaddr hand_muzzle = 0x800AAB08, hand_spray_origin = 0x800AAB38, hand_spray_tip = 0x800AAB50,
                       hand_shot_start = 0x800AAB68, hand_aim_point = 0x800AAB20;  // 12 bytes per hand
inline constexpr vaddr aim_pitch = 0x800AABF8, aim_smallest = 0x800AABFC, shot_time_scale = 0x800AAC00,
                       aim_fraction = 0x800AAC04, beam_a = 0x800AAC08, beam_b = 0x800AAC0C;
inline constexpr vaddr sprite_a_scale = 0x800AAC10, sprite_a_base = 0x800AAC14, sprite_b_scale = 0x800AAC18,
                       sprite_b_base = 0x800AAC1C, sprite_angle = 0x800AAC20;
inline constexpr vaddr attached_muzzle = 0x800AAA90, attached_second = 0x800AAA9C, attached_rear = 0x800AAAA8;
inline constexpr vaddr attached_aim_scale = 0x800AAAB4, attached_time_scale = 0x800AAAB8;
inline constexpr vaddr attached_a_scale = 0x800AAABC, attached_a_factor = 0x800AAAC0, attached_b_factor = 0x800AAAC4,
                       attached_angle = 0x800AAAC8;
inline constexpr vaddr detail_shift = 0x800DCA20, last_view_index = 0x80082FA0, multiplayer = 0x800BE616;
inline constexpr vaddr still_vector = 0x800A5480;
} // namespace gun_data

// The weapon bolt's state at the particle's +0x170 (208 bytes).
namespace bolt_payload {
inline constexpr uint32_t object_offset = 0x170, size = 208;
inline constexpr uint32_t trace = 0x00;  // RayHit
inline constexpr RecordField<float> time_left{0x64}, speed{0x68};
inline constexpr RecordField<uint32_t> owner{0x6C};
inline constexpr uint32_t exclusion = 0x70;  // {count, up to three characters}
inline constexpr RecordField<uint32_t> light{0x80}, glow{0x84}, sprite{0x88}, trail{0x8C};
inline constexpr RecordField<uint16_t> sound{0x90};
inline constexpr RecordField<uint8_t> impact_kind{0x92};
inline constexpr RecordField<float> crossing_time{0x94};
inline constexpr uint32_t crossing_point = 0x98, crossing_record = 0xA4;  // 36-byte record
inline constexpr RecordField<uint8_t> crossing{0xC8};
inline constexpr RecordField<uint32_t> skip_mask{0xCC};
// Fields of the particle around it.
inline constexpr uint32_t position = 0x38, velocity = 0x44;
} // namespace bolt_payload

namespace bolt_data {
inline constexpr vaddr muzzle_joints = 0x800AA954, muzzle_offsets = 0x800AA958;  // by row
inline constexpr vaddr sprite_offsets = 0x800AA930;                             // three offsets of 12 bytes
inline constexpr vaddr yaw_radians = 0x800AA99C, aim_scale = 0x800AA9A0, particle_size = 0x800AA9A4,
                       crossing_per_distance = 0x800AA9A8, time_per_distance = 0x800AA9AC,
                       sprite_b_scale = 0x800AA9B0, sprite_b_base = 0x800AA9B4, sprite_angle_a = 0x800AA9B8,
                       sprite_angle_b = 0x800AA9BC, miss_range = 0x800AA9C0, crossing_step = 0x800AA9C4;
inline constexpr vaddr current_room = 0x800BE9F0, player_count = 0x8008FD8C;
inline constexpr vaddr collide_hook = 0x800E0930, impact_hook = 0x800E0934;
inline constexpr vaddr frame_time = 0x800BE9A4;
} // namespace bolt_data

RECOMP_FUNC void char_gun_fire(uint8_t* rdram, recomp_context* ctx);
// The aiming-attachment gun of a player (its Part's name stays with 40.106).
RECOMP_FUNC void func_151C6A28(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_gun_fire_d(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void muzzle_sprite_spawn(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void muzzle_sprite_spawn_d(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_flash_at_pos_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void gun_muzzle_world_point(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void gun_muzzle_world_point_0(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void gun_muzzle_world_point_1(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void owner_anim233_effect_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void particle_spawn_wrap_b(uint8_t* rdram, recomp_context* ctx);

// Weapon bolts.
RECOMP_FUNC void char_weapon_effects(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bolt_ray_resolve(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ray_cast_through_water(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_weapon_muzzle_point(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bolt_flash_light(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ray_filter_not_listed(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void rumble_random(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void weapon_bolt_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bolt_impact_attack(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void weapon_bolt_release(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void weapon_bolt_destroy_retire(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void weapon_bolt_destroy_free(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bolt_sound_follow(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void bolt_owner_swap_message(uint8_t* rdram, recomp_context* ctx);

} // namespace game
