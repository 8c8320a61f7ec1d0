#pragma once
// Sprite pieces scattered in a sphere: handler objects that, at a rate, make
// class-5 sprite objects playing sprite 39 once, each shaped over its life
// by a per-frame hook reading a small envelope behind its template. Puffs
// drift from the emitter to a random point of the sphere; sphere pieces
// appear at the point, white ones shrinking back, dark ones growing on and
// rising.
#include "game/record_view.h"

namespace game {

// The emitter payload (+0x28 of the handler object); the dark sphere
// pieces add a second-half growth range.
#define GAME_PIECE_EMITTER_FIELDS(X)              \
    X(position, 0x28, float, 3)                   \
    X(radius, 0x34, float, 1)                     \
    X(owed, 0x38, float, 1)                       \
    X(rate, 0x3C, float, 1)                       \
    X(speed_min, 0x40, int16_t, 1)                \
    X(speed_range, 0x42, int16_t, 1)              \
    X(size_min, 0x44, int16_t, 1)                 \
    X(size_range, 0x46, int16_t, 1)               \
    X(growth_min, 0x48, int16_t, 1)               \
    X(growth_range, 0x4A, int16_t, 1)

namespace piece_emitter {
inline constexpr uint32_t payload_size = 32, payload_size_c = 36;
inline constexpr uint8_t puff_update = 3, sphere_c_update = 4;
GAME_PIECE_EMITTER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_PIECE_EMITTER_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace piece_emitter

namespace sprite_piece_data {
inline constexpr vaddr sprite = 0x80090D34;  // effect sprite 39
inline constexpr uint32_t frame_count = 4;   // byte of the sprite entry
inline constexpr uint8_t puff_hook = 16, white_hook = 17, dark_hook = 18, dark_late_hook = 19;
inline constexpr uint32_t envelope = 0x50;   // the piece's block behind its template
inline constexpr uint32_t drift_size = 34, white_size = 20, dark_size = 28;
} // namespace sprite_piece_data

// Update routines.
GAME_ROUTINE(puff_emitter_update, 0x151A11E4, void(Out emitter));
GAME_ROUTINE(sphere_emitter_b_update, 0x151A1998, void(Out emitter));
GAME_ROUTINE(sphere_emitter_c_update, 0x151A1FB4, void(Out emitter));
// Starters.
GAME_ROUTINE(puff_emitter_start, 0x151A18DC, void(Ptr object));
GAME_ROUTINE(sphere_emitter_c_spawn, 0x151A1EE8, void(Ptr object));
// Class-5 hooks 16..19: (piece).
GAME_ROUTINE(puff_drift_envelope, 0x151A175C, void(Out piece));
GAME_ROUTINE(sphere_piece_b_hook, 0x151A1E34, void(Out piece));
GAME_ROUTINE(sphere_piece_c_hook, 0x151A24A8, void(Out piece));
GAME_ROUTINE(puff_fade_envelope, 0x151A25E0, void(Out piece));

} // namespace game
