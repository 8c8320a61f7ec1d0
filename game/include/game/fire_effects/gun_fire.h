/*
 * Binds the gun and bolt routines to fixed console addresses with typed signatures, and names the
 * data tables and object offsets they work on. The tables split in two: gun_data for the guns,
 * bolt_data for the bolt. A bolt is a particle that carries its own state at a fixed offset, so a
 * routine handed just the bolt pointer can reach its owner, companions and last trace. The
 * addresses and offsets describe a fixed memory layout, so a changed number points at different
 * data rather than moving anything.
 */
#pragma once
// Characters firing guns and weapon bolts: the hand-slot guns with their
// muzzle light, spray and sprite and a traced shot; the attachment guns; the
// weapon bolt with its traced flight, light, sound and companions, its
// per-frame flight and its release; and their small helpers.
#include "game/characters/attacks.h"
#include "game/hud/floor_contact.h"
#include "game/record_view.h"

namespace game {

namespace gun_data {
// Indexed by hand in steps of 4. Hand 0 reads 0x800AAB00 and hand 1 reads 0x800AAB04; the next
// word is already hand_muzzle, so hand must be 0 or 1.
inline constexpr vaddr hand_joint_offsets = 0x800AAB00;  // word per hand: byte offset of its joint matrix
// Each table is 24 bytes, two points of 12, and they lie back to back in a different order from
// this list: muzzle, aim point, spray origin, spray tip, shot start. Hand 1's muzzle is at
// 0x800AAB08 + 12 = 0x800AAB14; a hand of 2 would read the aim points instead.
inline constexpr vaddr hand_muzzle = 0x800AAB08, hand_spray_origin = 0x800AAB38, hand_spray_tip = 0x800AAB50,
                       hand_shot_start = 0x800AAB68, hand_aim_point = 0x800AAB20;  // 12 bytes per hand
inline constexpr vaddr aim_pitch = 0x800AABF8, aim_smallest = 0x800AABFC, shot_time_scale = 0x800AAC00,
                       aim_fraction = 0x800AAC04, beam_a = 0x800AAC08, beam_b = 0x800AAC0C;
inline constexpr vaddr sprite_a_scale = 0x800AAC10, sprite_a_base = 0x800AAC14, sprite_b_scale = 0x800AAC18,
                       sprite_b_base = 0x800AAC1C, sprite_angle = 0x800AAC20;
// Single points with no hand index: they sit 12 bytes apart, and attached_aim_scale follows
// directly after the third.
inline constexpr vaddr attached_muzzle = 0x800AAA90, attached_second = 0x800AAA9C, attached_rear = 0x800AAAA8;
inline constexpr vaddr attached_aim_scale = 0x800AAAB4, attached_time_scale = 0x800AAAB8;
inline constexpr vaddr attached_a_scale = 0x800AAABC, attached_a_factor = 0x800AAAC0, attached_b_factor = 0x800AAAC4,
                       attached_angle = 0x800AAAC8;
inline constexpr vaddr detail_shift = 0x800DCA20, last_view_index = 0x80082FA0, multiplayer = 0x800BE616;
inline constexpr vaddr still_vector = 0x800A5480;
} // namespace gun_data

// The weapon bolt's state at the particle's +0x170 (208 bytes).
namespace bolt_payload {
// Payload fields count from here, not from the particle: time_left is at 0x170 + 0x64 = 0x1D4 of
// the object. The position and velocity offsets at the end of this namespace count from the
// particle itself and must not have 0x170 added.
inline constexpr uint32_t object_offset = 0x170, size = 208;
// The hit record has 100 bytes, up to time_left at 0x64; a larger one would run into the flight
// state.
inline constexpr uint32_t trace = 0x00;  // RayHit
inline constexpr RecordField<float> time_left{0x64}, speed{0x68};
inline constexpr RecordField<uint32_t> owner{0x6C};
// Four words, 0x70 to 0x7F. A fourth character would be written over light at 0x80, so the count
// must not exceed three.
inline constexpr uint32_t exclusion = 0x70;  // {count, up to three characters}
inline constexpr RecordField<uint32_t> light{0x80}, glow{0x84}, sprite{0x88}, trail{0x8C};
inline constexpr RecordField<uint16_t> sound{0x90};
inline constexpr RecordField<uint8_t> impact_kind{0x92};
inline constexpr RecordField<float> crossing_time{0x94};
// The point's three floats end at 0xA4, where the record starts, and 0xA4 + 36 = 0xC8 is the
// crossing byte, so neither can grow without moving what follows.
inline constexpr uint32_t crossing_point = 0x98, crossing_record = 0xA4;  // 36-byte record
inline constexpr RecordField<uint8_t> crossing{0xC8};
// The last word of the payload: 0xCC + 4 = 0xD0, which is the 208 bytes of size.
inline constexpr RecordField<uint32_t> skip_mask{0xCC};
// Fields of the particle around it.
inline constexpr uint32_t position = 0x38, velocity = 0x44;
} // namespace bolt_payload

namespace bolt_data {
inline constexpr vaddr muzzle_joints = 0x800AA954, muzzle_offsets = 0x800AA958;  // by row
// The three offsets end at 0x800AA930 + 36 = 0x800AA954, where muzzle_joints begins, so the index
// must stay within 0 to 2.
inline constexpr vaddr sprite_offsets = 0x800AA930;                             // three offsets of 12 bytes
inline constexpr vaddr yaw_radians = 0x800AA99C, aim_scale = 0x800AA9A0, particle_size = 0x800AA9A4,
                       crossing_per_distance = 0x800AA9A8, time_per_distance = 0x800AA9AC,
                       sprite_b_scale = 0x800AA9B0, sprite_b_base = 0x800AA9B4, sprite_angle_a = 0x800AA9B8,
                       sprite_angle_b = 0x800AA9BC, miss_range = 0x800AA9C0, crossing_step = 0x800AA9C4;
inline constexpr vaddr current_room = 0x800BE9F0, player_count = 0x8008FD8C;
inline constexpr vaddr collide_hook = 0x800E0930, impact_hook = 0x800E0934;
inline constexpr vaddr frame_time = 0x800BE9A4;
} // namespace bolt_data

GAME_ROUTINE(char_gun_fire, 0x151C62D0, PtrOrNull(Ptr character, uint8_t hand, uint8_t attached, PtrOrNull attachment, int16_t kind, uint8_t tag, uint32_t group));
// The aiming-attachment gun of a player (the name char_gun_fire_h stays with
// the lowest of the three addresses that bear it).
GAME_ROUTINE(func_151C6A28, 0x151C6A28, void(Ptr character, uint8_t hand, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_gun_fire_d, 0x151C5280, void(PtrOrNull character, uint8_t tag, uint32_t group));
// Takes the hand as its second argument, which the _d variant below lacks, so the position moves
// up one place there. Both can return null.
GAME_ROUTINE(muzzle_sprite_spawn, 0x151C6D70, PtrOrNull(Ptr character, uint8_t hand, Ptr position, int16_t kind, uint8_t tag, uint32_t group));
GAME_ROUTINE(muzzle_sprite_spawn_d, 0x151C5588, PtrOrNull(Ptr character, Ptr position, int16_t kind, uint8_t tag, uint32_t group));
GAME_ROUTINE(light_flash_at_pos_b, 0x151C56A4, PtrOrNull(Ptr position, uint8_t tag, uint32_t group));
// The output point comes second here and the hand third. The two variants below take no hand,
// ignore their second argument and expect the output third, so the argument lists are not
// interchangeable.
GAME_ROUTINE(gun_muzzle_world_point, 0x151C69CC, void(Ptr character, Out out, uint8_t hand));
GAME_ROUTINE(gun_muzzle_world_point_0, 0x151C6974, void(Ptr character, uint32_t not_read_a, Out out));
GAME_ROUTINE(gun_muzzle_world_point_1, 0x151C69A0, void(Ptr character, uint32_t not_read_a, Out out));
GAME_ROUTINE(owner_anim233_effect_update, 0x151C7038, uint32_t(Out object));
GAME_ROUTINE(particle_spawn_wrap_b, 0x151C6EA0, void(Ptr character, uint8_t tag, uint32_t group));

// Weapon bolts.
GAME_ROUTINE(char_weapon_effects, 0x151C0698, void(Ptr shooter, PtrOrNull aiming, Ptr exclusion, uint8_t kind, uint8_t tag, uint32_t group));
// The direction and both halves of the line may be null, but the start may not. The crossing
// outputs have the shapes of the payload's crossing_point and crossing_record, while the distance
// is a separate float and not the payload's crossing_time.
GAME_ROUTINE(bolt_ray_resolve, 0x151C196C, uint32_t(OutTo<ray_hit::record> hit, Ptr start, PtrOrNull direction, PtrOrNull line_point, PtrOrNull line_direction, Ptr owner, Ptr exclusion, OutTo<float[3]> crossing_point, OutTo<float> crossing_distance, OutTo<floor_contact::record> crossing_record, uint32_t skip_mask));
GAME_ROUTINE(ray_cast_through_water, 0x151C1D5C, void(Ptr owner, Ptr start, Ptr direction, Out hit, float range, uint8_t skip_world, uint8_t skip_characters, uint8_t plain, uint8_t filter, Ptr filter_argument, Out crossing_point, Out crossing_distance, Out crossing_record, uint32_t skip_mask));
GAME_ROUTINE(char_weapon_muzzle_point, 0x151C1798, void(Ptr character, Out out));
GAME_ROUTINE(bolt_flash_light, 0x151C1860, PtrOrNull(Ptr position, uint8_t tag, uint32_t group));
GAME_ROUTINE(ray_filter_not_listed, 0x151C1940, uint32_t(Ptr candidate, uint32_t owner, Ptr record));
GAME_ROUTINE(rumble_random, 0x151C1FB8, void(Ptr character));
GAME_ROUTINE(weapon_bolt_update, 0x151C1180, uint32_t(Out bolt));
GAME_ROUTINE(bolt_impact_attack, 0x151C1654, void(Ptr point, Ptr direction, uint32_t owner, uint8_t kind, uint32_t extra));
GAME_ROUTINE(weapon_bolt_release, 0x151C1570, void(Ptr bolt));
GAME_ROUTINE(weapon_bolt_destroy_retire, 0x151C15FC, void(Out bolt));
GAME_ROUTINE(weapon_bolt_destroy_free, 0x151C1628, void(Out bolt));
// Has the same seven argument places as char_motion_sound_update. The three unread ones must stay
// in the signature, or volume, pitch and id would be taken from the wrong places.
GAME_ROUTINE(bolt_sound_follow, 0x151C110C, uint32_t(Out slot, Ptr not_read_a, Ptr volume, Ptr not_read_b, Ptr pitch, Ptr not_read_c, Out id));
GAME_ROUTINE(bolt_owner_swap_message, 0x151C1814, void(Out bolt, Ptr message, uint8_t code));

} // namespace game
