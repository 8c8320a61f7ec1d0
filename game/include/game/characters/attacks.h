#pragma once
// Characters hurting characters: ray casts against the world and the
// characters' hit zones or bodies, strikes against the zones of one type,
// attack records and the reaction rules of their targets, the attack reach
// search, area attacks and hits from objects through the scratch attacker,
// target search, the damage step, knock-back and shot resolution.
#include "game/gfx/dbobj.h"
#include "game/record_view.h"

namespace game {

// AttackEntry: 40 bytes, one per attack number of an attack table.
#define GAME_ATTACK_ENTRY_FIELDS(X)                                                                  \
    X(kind, 0x00, uint8_t, 1)          /* bits 0-6; bit 7: a replacement's kind replaces the own */ \
    X(sound, 0x04, uint32_t, 1)        /* hit sound word; 0 none */                                 \
    X(handler, 0x08, uint8_t, 1)       /* index into attack_hit_handlers */                         \
    X(reach_dir, 0x09, uint8_t, 1)     /* sphere: byte angle from the facing; box: half length/5 */ \
    X(reach_dist, 0x0A, uint8_t, 1)    /* sphere: distance/8; box: half width/5 */                  \
    X(reach_height, 0x0C, int16_t, 1)  /* /4, times the vertical scale */                           \
    X(reach_radius, 0x0E, uint8_t, 1)  /* sphere: radius/4; box: signed forward shift/5 */          \
    X(damage, 0x0F, uint8_t, 1)        /* low bits masked; bit 5, bit 6 flags */                    \
    X(knock_dir, 0x10, uint8_t, 1)     /* byte angle added to the attacker's heading */             \
    X(knock_speed, 0x14, float, 1)                                                                  \
    X(knock_speed_y, 0x18, float, 1)                                                                \
    X(knock_gravity, 0x1C, float, 1)                                                                \
    X(reaction_byte, 0x20, uint8_t, 1)                                                              \
    X(cooldown, 0x22, uint8_t, 1)      /* bit 7: hit cooldown of bits 0-5 */                        \
    X(flags, 0x24, uint16_t, 1)

namespace attack_entry {
inline constexpr uint32_t size = 40;
GAME_ATTACK_ENTRY_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_ATTACK_ENTRY_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint16_t no_damage_while_busy = 0x0001;
inline constexpr uint16_t keeps_move_timer = 0x0004;
inline constexpr uint16_t records_origin = 0x0008;
inline constexpr uint16_t knocks_away = 0x0010;
inline constexpr uint16_t no_player_reaction = 0x0040;
inline constexpr uint16_t box = 0x0080;
inline constexpr uint16_t clears_move = 0x0100;
inline constexpr uint16_t stays_active = 0x0800;
inline constexpr uint16_t hits_owner = 0x1000;
inline constexpr uint16_t needs_sight = 0x2000;
inline constexpr uint8_t no_hit_routine = 39;  // reaction code that skips the hit routine and reaction
} // namespace attack_entry

// RayHit: 100 bytes, filled by a ray cast.
#define GAME_RAY_HIT_FIELDS(X)                                                                       \
    X(character, 0x00, uint32_t, 1)    /* 0 none */                                                 \
    X(distance, 0x04, float, 1)        /* -1.0 nothing hit */                                       \
    X(point, 0x08, float, 3)                                                                        \
    X(zone_centre, 0x14, float, 3)                                                                  \
    X(exit_point, 0x20, float, 3)                                                                   \
    X(start, 0x2C, float, 3)                                                                        \
    X(direction, 0x38, float, 3)                                                                    \
    X(triangle, 0x44, int16_t, 9)                                                                   \
    X(joint, 0x56, uint16_t, 1)                                                                     \
    X(priority, 0x58, uint8_t, 1)      /* of the zone; the part code for shots */                   \
    X(kind, 0x59, uint8_t, 1)          /* 0 nothing, 1 world, 2 body, 3 hit zone */                 \
    X(zone, 0x5A, uint8_t, 1)                                                                       \
    X(object, 0x5C, uint32_t, 1)       /* DbObject of a world hit; 0 the static world */            \
    X(surface, 0x60, uint32_t, 1)

namespace ray_hit {
inline constexpr uint32_t size = 100;
GAME_RAY_HIT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_RAY_HIT_FIELDS(GAME_RECORD_FIELD_INFO)};
using record = RecordBlock<size, fields>;
inline constexpr uint8_t nothing = 0, world = 1, body = 2, zone_hit = 3;
} // namespace ray_hit

namespace attack_data {
inline constexpr vaddr default_attacks = 0x8009A9F8;
inline constexpr vaddr reaction_attacks = 0x8009A6D8;
inline constexpr vaddr attack_hit_handlers = 0x80086694;   // routine address per handler index
inline constexpr vaddr reaction_rule_sets = 0x80086AA0;    // list address per set
inline constexpr vaddr reaction_rule_counts = 0x8009A6A0;  // byte per set
inline constexpr vaddr attack_hit_point = 0x800CC2C0;      // 3 floats
inline constexpr vaddr hit_origin = 0x800CC270;            // x, z, y
inline constexpr vaddr last_view_index = 0x80082FA0;
inline constexpr vaddr cutscene_flag = 0x800C35EA;
inline constexpr vaddr hit_zone_types = 0x8009BD30;        // 23 x {u16 type, u8 list}
inline constexpr vaddr zone_lists = 0x80086C60;            // list address per list number
inline constexpr vaddr zone_list_lengths = 0x8009CBCC;     // byte per list number
inline constexpr vaddr ray_default_reach = 0x8009CBE0;
inline constexpr vaddr ray_filters = 0x80086C90;           // routine address per filter
inline constexpr vaddr strike_pitch_radians = 0x8009CBD8;
inline constexpr vaddr strike_facing_radians = 0x8009CBDC;
inline constexpr vaddr reach_radians_per_degree = 0x8009951C;
inline constexpr vaddr lift_on_hit = 0x80099518;
inline constexpr vaddr target_reach = 0x80099534;
inline constexpr vaddr target_reach_long = 0x80099538;
inline constexpr vaddr shot_values = 0x80099AC4;           // byte per shot kind
inline constexpr vaddr shot_units_per_degree = 0x8009CC28;
} // namespace attack_data

// Attacks and reactions.
GAME_ROUTINE(char_attack_table, 0x1505C1A4, Ptr(Ptr character));
// -> hit mask
GAME_ROUTINE(char_apply_attack, 0x1505C1E4, uint32_t(Out attacker, Out target, Ptr table, uint32_t number, uint32_t slot_plus_1, uint32_t mask, uint32_t damage_mask));
// -> hit mask
GAME_ROUTINE(area_attack_at, 0x1505D1C4, uint32_t(FloatReg x, FloatReg y, float z, uint32_t number, uint32_t launcher, uint16_t heading, uint8_t link, PtrOrNull source));
GAME_ROUTINE(char_start_knockback, 0x1505D2B8, void(Out character, uint32_t index));
GAME_ROUTINE(char_find_player_ahead, 0x1505DDA8, int32_t(Ptr character, uint32_t not_read_a, uint16_t window, float range));
// -> hit mask
GAME_ROUTINE(char_attack_reach, 0x1505C7D8, uint32_t(Out attacker, uint32_t slot));
// -> result
GAME_ROUTINE(char_hit_from_object, 0x1505D024, uint32_t(Out target, uint32_t flags, uint16_t yaw, int32_t owner));
// -> slot, 0xFF none
GAME_ROUTINE(char_find_target, 0x1505DADC, uint8_t(Ptr seeker, OutTo<uint16_t> yaw, uint8_t elevation, uint8_t excluded, uint8_t window));
GAME_ROUTINE(char_angle_from_facing, 0x1505C140, uint32_t(Ptr a, Ptr b));
// -> f0 squared distance
GAME_ROUTINE(char_delta_to_slot, 0x1505DF10, float(Ptr character, uint8_t slot, OutTo<uint16_t> yaw, OutTo<float> h2, OutTo<float> dy));

// Damage and shots.
GAME_ROUTINE(char_take_damage, 0x1505B9C4, void(Out attacker, Out target, Ptr table, Ptr reactions, uint8_t record, uint32_t slot_plus_1, uint8_t mask));
// -> 0 nothing, 1 world, 2 a character
GAME_ROUTINE(func_15081E78, 0x15081E78, uint32_t(Ptr shooter, Ptr hit, uint32_t kind));
GAME_ROUTINE(char_drop_items, 0x1507DE4C, void(Out character));
GAME_ROUTINE(func_1507DF10, 0x1507DF10, void(Out character, uint32_t part));

// Rays and strikes.
GAME_ROUTINE(ray_cast_world_chars, 0x15081690, void(PtrOrNull caster, float x, float y, float z, float dx, float dy, float dz, OutTo<ray_hit::record> hit, float range, uint32_t skip_world, uint32_t skip_chars, uint32_t plain, uint32_t filter, uint32_t filter_arg, uint32_t slot_mask));
GAME_ROUTINE(char_ray_hit_zones, 0x1508114C, int32_t(Ptr character, float x, float y, float z, float dx, float dy, float dz, OutTo<float[3]> hit, OutTo<float[3]> exit, OutToOrNull<float[3]> centre, OutTo<float> distance, OutTo<uint32_t> index, OutTo<uint32_t> joint, OutTo<uint32_t> priority, OutTo<uint16_t[3]> offset));
GAME_ROUTINE(char_ray_hit_body, 0x15081C20, uint32_t(FloatReg x, FloatReg y, float z, float dx, float dy, float dz, Ptr character, OutTo<float[3]> hit, OutTo<float[3]> exit, Out hit_distance, OutTo<float> exit_distance));
GAME_ROUTINE(char_strike_zone_test, 0x15080D20, uint32_t(Ptr attacker, Ptr target, uint32_t list, float reach, float extra, uint32_t area_arg));
GAME_ROUTINE(char_strike_type, 0x15081574, uint32_t(Ptr attacker, float reach, float extra, OutTo<uint32_t> out, uint32_t area_arg, uint8_t type));

} // namespace game
