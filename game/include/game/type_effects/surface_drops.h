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

// Update handler 1: (emitter).
GAME_ROUTINE(surface_drop_emitter_update, 0x151A0AF8, void(Out e));
// Ring callback of kind 4: (2, index, x, y, sp: z, centre, angle, start,
// radius, surface flag, float, word, tag) -> 1.
GAME_ROUTINE(surface_drop_spawn, 0x151A0C0C, uint32_t(uint32_t a0, uint32_t a1, float a2, float a3, float w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t a, uint32_t w9, uint32_t w10, uint32_t surface, uint32_t w12, uint32_t w13, uint32_t tag));
// (effect object).
GAME_ROUTINE(object_lit_piece_burst, 0x151A2F0C, void(Ptr o));

} // namespace game
