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
RECOMP_FUNC void surface_drop_emitter_update(uint8_t* rdram, recomp_context* ctx);
// Ring callback of kind 4: (2, index, x, y, sp: z, centre, angle, start,
// radius, surface flag, float, word, tag) -> 1.
RECOMP_FUNC void surface_drop_spawn(uint8_t* rdram, recomp_context* ctx);
// (effect object).
RECOMP_FUNC void object_lit_piece_burst(uint8_t* rdram, recomp_context* ctx);

} // namespace game
