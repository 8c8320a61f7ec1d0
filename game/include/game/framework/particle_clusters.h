#pragma once
// Sprite puffs and particle clusters. A puff is one sprite put ahead of a
// character. A cluster is a controller (class 58) that glides towards the
// point it follows with a looping sound, and a swarm of sprites (class 59)
// that keep steering at it with a random error, climbing and diving, and
// show one of four frames by how they move against the camera. Scripts find
// clusters by kind to move, measure and end them.
#include "game/record_view.h"

namespace game {

#define GAME_CLUSTER_CONTROLLER_FIELDS(X)                                                      \
    X(follow, 0x10, uint32_t, 1)      /* float vector*, or x << 16 | y */                      \
    X(follow_z, 0x14, uint32_t, 1)    /* z << 16, or 0x80000000 with a vector */               \
    X(centre, 0x18, int32_t, 3)                                                                \
    X(previous, 0x28, int16_t, 3)                                                              \
    X(sound, 0x2E, uint16_t, 1)                                                                \
    X(height_offset, 0x30, int16_t, 1)                                                         \
    X(spread, 0x32, int16_t, 1)       /* 800..1600, grows while far from the followed point */ \
    X(kind, 0x34, uint8_t, 1)                                                                  \
    X(sprites, 0x35, uint8_t, 1)                                                               \
    X(view_mask, 0x36, uint8_t, 1)                                                             \
    X(sound_on, 0x37, uint8_t, 1)

namespace cluster_controller {
inline constexpr uint32_t size = 56;
inline constexpr uint32_t class_no = 58;
GAME_CLUSTER_CONTROLLER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_CLUSTER_CONTROLLER_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t follows_vector = 0x80000000;
inline constexpr int16_t spread_min = 800, spread_max = 1600;
} // namespace cluster_controller

// A 76-byte cluster sprite: the 56-byte sprite template at +0x10.
#define GAME_CLUSTER_SPRITE_FIELDS(X)                                                \
    X(frame, 0x10, uint32_t, 1)       /* the sprite table entry shown */             \
    X(controller, 0x14, uint32_t, 1)                                                 \
    X(aim, 0x18, uint32_t, 1)         /* bits 0-3 countdown, 4-11 target heading */  \
    X(flag_word, 0x1C, uint16_t, 1)                                                  \
    X(pos, 0x20, int16_t, 3)                                                         \
    X(velocity_x, 0x26, int16_t, 1)                                                  \
    X(velocity_z, 0x28, int16_t, 1)                                                  \
    X(heading, 0x2A, uint16_t, 1)     /* byte angle */                               \
    X(climb, 0x30, int16_t, 1)                                                       \
    X(climb_wanted, 0x32, int16_t, 1)                                                \
    X(turn_rate, 0x3B, uint8_t, 1)                                                   \
    X(mirror, 0x44, uint16_t, 1)      /* 4 mirrored */                               \
    X(end_byte, 0x48, uint8_t, 1)

namespace cluster_sprite {
inline constexpr uint32_t size = 76;
inline constexpr uint32_t class_no = 59;
GAME_CLUSTER_SPRITE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_CLUSTER_SPRITE_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace cluster_sprite

namespace cluster_data {
inline constexpr uint32_t template_size = 56;
inline constexpr vaddr sprite_table = 0x8008CA4C;      // words, game data
inline constexpr vaddr puff_water_level = 0x800A7160;  // float the character's +0x118 must equal
inline constexpr vaddr facing_to_radians = 0x800A7164;
inline constexpr vaddr camera_to_byte_angle = 0x800A71E0;
inline constexpr vaddr mover_view_depth = 0x800A71E4;
inline constexpr uint16_t mover_sound = 1186;
} // namespace cluster_data

GAME_ROUTINE(char_spawn_puff_ahead, 0x15174690, void(uint32_t character, uint32_t spread, uint32_t word, uint32_t range, uint32_t size, uint32_t word_08, uint32_t half_20, uint8_t tag, uint32_t group));
GAME_ROUTINE(particle_cluster_spawn, 0x15177F90, void(uint8_t sprites, PtrOrNull followed, uint8_t kind, uint32_t x, uint32_t y, uint32_t z, uint32_t not_read_a, uint32_t half_28, uint8_t tag, uint8_t byte_37, uint32_t small));
// -> the first controller of that kind, 0 none.
GAME_ROUTINE(cluster_find, 0x15178B98, PtrOrNull(uint8_t kind));
GAME_ROUTINE(cluster_follow_ref, 0x15178BE4, void(uint8_t kind, Ptr position, uint32_t height));
GAME_ROUTINE(cluster_set_point, 0x15178C34, void(uint8_t kind, uint32_t x, uint32_t y, uint32_t z, uint32_t height));
// -> distance, 1 without such a cluster.
GAME_ROUTINE(cluster_distance_to_char, 0x15178C9C, uint32_t(uint8_t kind, uint32_t slot));
// Its sprites, its sound and itself end.
GAME_ROUTINE(cluster_destroy, 0x15178DA4, void(Ptr controller));
GAME_ROUTINE(cluster_destroy_by_kind, 0x15178E14, void(uint8_t kind));
GAME_ROUTINE(cluster_sprite_update, 0x15178268, void(Out sprite));
GAME_ROUTINE(cluster_sprite_draw, 0x15178750, Ptr(Out list, Ptr sprite, uint32_t view));
GAME_ROUTINE(empty_object_handler, 0x151787A4, void());
// The per-tick step towards the followed point.
GAME_ROUTINE(target_mover_update, 0x151787AC, void(Out object));

} // namespace game
