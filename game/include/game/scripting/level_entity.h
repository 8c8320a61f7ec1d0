#pragma once
// The level entities: a room's 52-byte LevelEntity records, its trigger and
// emitter volumes and marked places, in one table loaded with the room.
// Entity ids are table indices (12 bits).
#include "game/framework/room_data.h"
#include "game/record_view.h"

namespace game {

#define GAME_LEVEL_ENTITY_FIELDS(X)                                                           \
    X(pos, 0x00, int16_t, 3)         /* x, y, z; y up */                                      \
    X(extent, 0x06, int16_t, 3)      /* radius or half width, height, half depth */           \
    X(tilt, 0x0C, float, 1)          /* the level's angle unit: about the local x axis */     \
    X(yaw, 0x10, float, 1)           /* and about the vertical axis */                        \
    X(state, 0x14, uint8_t, 1)                                                                \
    X(kind_shape, 0x15, uint8_t, 1)  /* bits 2-7 kind, bits 0-1 shape */                      \
    X(flags, 0x16, uint8_t, 1)                                                                \
    X(sub_kind, 0x17, uint8_t, 1)                                                             \
    X(param_a, 0x18, uint32_t, 1)                                                             \
    X(param_b, 0x1C, uint32_t, 1)                                                             \
    X(param_c, 0x20, uint32_t, 1)                                                             \
    X(tilt_sin, 0x24, float, 1)      /* cached by entity_dir_from_angles */                    \
    X(tilt_cos, 0x28, float, 1)                                                               \
    X(yaw_sin, 0x2C, float, 1)                                                                 \
    X(yaw_cos, 0x30, float, 1)

namespace level_entity {
inline constexpr uint32_t size = room_data::entity_size;
GAME_LEVEL_ENTITY_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_LEVEL_ENTITY_FIELDS(GAME_RECORD_FIELD_INFO)};

// Shapes (kind_shape bits 0-1).
inline constexpr uint8_t upright_cylinder = 0;  // standing on y
inline constexpr uint8_t sphere = 1;
inline constexpr uint8_t box = 2;
inline constexpr uint8_t gate = 3;              // a one-way rectangle in the local plane z = 0
inline uint8_t shape_of(uint8_t* rdram, vaddr entity) { return load(rdram, entity, kind_shape) & 3; }
} // namespace level_entity

inline vaddr level_entity_at(uint8_t* rdram, uint32_t index) {
    return read_u32(rdram, room_data::entities) + level_entity::size * index;
}

} // namespace game
