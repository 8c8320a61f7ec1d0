#pragma once
// The surface drop emitter (a handler object on the floor where a
// character stood that throws rings of five drops), the ring callback that
// makes one drop, and the lit-piece burst of an effect object.
#include "game/record_view.h"

namespace game {

#define GAME_SURFACE_DROP_EMITTER_FIELDS(X)  \
    X(position, 0x28, float, 3)              \
    X(surface, 0x34, uint8_t, 1)             \
    X(owed, 0x38, float, 1)

namespace surface_drop_emitter {
GAME_SURFACE_DROP_EMITTER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_SURFACE_DROP_EMITTER_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace surface_drop_emitter

namespace surface_drop_data {
inline constexpr vaddr rate = 0x800A8D10;
inline constexpr vaddr speed_range = 0x800A8D14, speed_base = 0x800A8D18;
inline constexpr vaddr sprites[2] = {0x800918A0, 0x8009187C};  // by surface flag
inline constexpr vaddr greys = 0x8008F8D0;                     // byte by surface flag
inline constexpr uint8_t ring_kind = 4;
inline constexpr vaddr piece_sizes = 0x800A8D30;  // size minimum and spread scales, second value
} // namespace surface_drop_data

// Update handler 1.
GAME_ROUTINE(surface_drop_emitter_update, 0x151A0AF8, void(Out emitter));
// Ring callback of kind 4: -> 1.
GAME_ROUTINE(surface_drop_spawn, 0x151A0C0C, uint32_t(uint32_t kind, int16_t index, float x, float y, float z, float centre_x, float centre_y, float centre_z, uint8_t angle, uint8_t range_start, float radius, uint32_t surface, float value, uint32_t word, uint8_t tag));
GAME_ROUTINE(object_lit_piece_burst, 0x151A2F0C, void(Ptr object));

} // namespace game
