#pragma once
// Model pieces: small free-flying models of an effect asset (class 16),
// made from a 96-byte parameter block that sets their motion, scale, life
// and what they do on landing.
#include "game/record_view.h"

namespace game {

// ModelPieceParams (96 bytes), copied to the piece's +0x90.
#define GAME_MODEL_PIECE_PARAMS_FIELDS(X)                                           \
    X(position, 0x00, float, 3)                                                     \
    X(rotation, 0x0C, float, 3)                                                     \
    X(velocity, 0x18, float, 3)      /* units per tick */                           \
    X(spin, 0x24, float, 3)                                                         \
    X(scale, 0x30, float, 3)                                                        \
    X(life, 0x3C, int32_t, 1)        /* ticks until it fades; 0: no limit */        \
    X(display_list, 0x40, uint32_t, 1)                                              \
    X(wobble_base, 0x44, float, 1)                                                  \
    X(horizontal_bounce, 0x48, float, 1)                                            \
    X(vertical_bounce, 0x4C, float, 1)                                              \
    X(spin_damping, 0x50, float, 1)                                                 \
    X(routine_kind, 0x54, uint8_t, 1)                                               \
    X(alpha, 0x55, uint8_t, 1)                                                      \
    X(texture_offset, 0x56, uint8_t, 1)                                             \
    X(wobble_phase, 0x57, uint8_t, 1)                                               \
    X(flags, 0x58, uint8_t, 1)       /* 0x01 wobble, 0x02 face the motion */        \
    X(floor_offset, 0x59, uint8_t, 1)                                               \
    X(asset, 0x5A, uint8_t, 1)                                                      \
    X(landing_action, 0x5B, uint8_t, 1)                                             \
    X(draw_mode, 0x5C, uint8_t, 1)                                                  \
    X(shade_combine, 0x5D, uint8_t, 1)

namespace model_piece_params {
inline constexpr uint32_t size = 96;
GAME_MODEL_PIECE_PARAMS_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_MODEL_PIECE_PARAMS_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace model_piece_params

namespace model_piece {
inline constexpr uint32_t size = 240;
inline constexpr uint32_t params = 0x90;  // the parameter block's copy
inline constexpr uint8_t fly_routine = 2;  // slot of effect_kind_routines
} // namespace model_piece

namespace model_piece_data {
inline constexpr vaddr debris_piece_offsets = 0x800A6E90;  // six float triples
inline constexpr vaddr debris_asset_ids = 0x800A6F80;      // six bytes
inline constexpr vaddr model_burst_pieces = 0x800A6ED8;    // six 28-byte entries
inline constexpr uint32_t model_burst_entry = 28;
inline constexpr uint32_t pieces = 6;
// Floats of the burst.
inline constexpr vaddr burst_rise_factor = 0x800A6FB4, burst_rise_base = 0x800A6FB8;
inline constexpr vaddr burst_spin_damping = 0x800A6FB0, burst_floor_factor = 0x800A6FBC;
// Of the debris.
inline constexpr vaddr debris_horizontal_bounce = 0x800A6F88, debris_vertical_bounce = 0x800A6F8C;
inline constexpr vaddr debris_spin_damping = 0x800A6F90, debris_speed = 0x800A6F94;
// Of the set-piece burst.
inline constexpr vaddr model_horizontal_bounce = 0x800A6F98, model_vertical_bounce = 0x800A6F9C;
inline constexpr vaddr model_spin_damping = 0x800A6FA0, model_spin_factor = 0x800A6FA4;
inline constexpr vaddr model_rise = 0x800A6FA8, model_speed = 0x800A6FAC;
inline constexpr uint32_t dbobj_removed = 0x6E;
} // namespace model_piece_data

GAME_ROUTINE(model_piece_burst, 0x15171200,
             void(int32_t count, uint32_t asset, float x, float y, float z, float speed, float smallest, float largest,
                  float spread, uint8_t landing, int32_t life, float bounce, uint8_t tag, uint32_t group));
GAME_ROUTINE(spawn_hook_debris, 0x15170B90,
             void(Out object, uint32_t base, uint8_t landing, uint32_t mode, uint8_t tag, uint32_t group));
GAME_ROUTINE(effect_model_burst, 0x15170F4C, void(Out object, uint8_t tag, uint32_t group));

} // namespace game
