#pragma once
// The area drop emitter: a handler object (kind 10) that scatters ground
// sprites over a level entity's volume at a rate by its floor area, dropped
// onto the floor below when asked, while the entity is switched on and its
// area is seen; its destroy routines stop the sound started with it.
#include "game/record_view.h"

namespace game {

// The 112-byte payload at the object's +0x28 (object offsets).
#define GAME_AREA_DROP_FIELDS(X)                                            \
    X(entity, 0x28, uint32_t, 1)       /* LevelEntity; 0 ends the emitter */ \
    X(area, 0x2C, float, 1)                                                 \
    X(rate, 0x30, float, 1)            /* drops per area and frame time */   \
    X(budget, 0x34, float, 1)                                               \
    X(height, 0x38, float, 1)          /* handed to each drop */            \
    X(size_base, 0x3C, float, 1)                                            \
    X(size_range, 0x40, float, 1)                                           \
    X(speed_base, 0x44, float, 1)                                           \
    X(speed_range, 0x48, float, 1)                                          \
    X(life_base, 0x4C, int16_t, 1)                                          \
    X(life_range, 0x4E, int16_t, 1)                                         \
    X(spin_base, 0x50, float, 1)       /* the drop's float +0x38 */         \
    X(spin_range, 0x54, float, 1)                                           \
    X(drift_base, 0x58, float, 1)      /* the drop's float +0x40 */         \
    X(drift_range, 0x5C, float, 1)                                          \
    X(sway_base, 0x60, float, 1)       /* the drop's float +0x44 */         \
    X(sway_range, 0x64, float, 1)                                           \
    X(on_floor, 0x68, uint8_t, 1)                                           \
    X(byte_base, 0x69, uint8_t, 1)     /* the drop's byte +0x2C */          \
    X(byte_range, 0x6A, uint8_t, 1)                                         \
    X(sound, 0x6C, uint16_t, 1)        /* SoundHandle, 0 none */            \
    X(contact, 0x70, uint8_t, 36)      /* FloorContact cache */             \
    X(region, 0x94, uint32_t, 1)       /* visibility reference, or 0 */

namespace area_drop {
inline constexpr uint8_t kind = 10, update_handler = 6;
inline constexpr uint32_t descriptor_size = 0x48;
// Spawns a frame at most, as the area emitters.
inline constexpr uint32_t spawn_limit = 4096;
GAME_AREA_DROP_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AREA_DROP_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace area_drop

namespace area_drop_data {
inline constexpr vaddr box_turn = 0x800A8D80;  // the entity's rotation to byte angles
inline constexpr vaddr size_scale_a = 0x800A8D84, size_scale_b = 0x800A8D88;
inline constexpr vaddr speed_scale_a = 0x800A8D8C, speed_scale_b = 0x800A8D90, speed_scale_c = 0x800A8D94;
} // namespace area_drop_data

// Update handler 6.
GAME_ROUTINE(area_drop_emitter_update, 0x151A5660, void(Out emitter));
// The sound stopped, then the simple object retired or freed.
GAME_ROUTINE(area_drop_emitter_destroy_retire, 0x151A5CAC, void(Out emitter));
GAME_ROUTINE(area_drop_emitter_destroy_free, 0x151A5CEC, void(Out emitter));
// sound_stop of the handle's low 16 bits.
GAME_ROUTINE(sound_stop_handle, 0x151A5D2C, void(uint32_t handle));

} // namespace game
