#pragma once
// Tumbling pieces and chunks: small textured models that fly, spin about
// three axes, slow down or fall, and fade. Pieces share one display list and
// take a frame of a shared sprite set as their texture; chunks burst from
// the floor, land on it and fade where they lie.
#include "game/record_view.h"

namespace game {

#define GAME_TUMBLING_PIECE_FIELDS(X)                                                   \
    X(class_no, 0x00, uint8_t, 1)                                                       \
    X(matrices, 0x10, uint32_t, 32)   /* two fixed-point matrices, one per frame parity */ \
    X(pos, 0x90, int16_t, 3)                                                            \
    X(angles, 0x96, int16_t, 3)       /* degrees */                                     \
    X(spins, 0x9C, int8_t, 3)                                                           \
    X(texture, 0x9F, uint8_t, 1)      /* a chunk's variant flag */                      \
    X(velocity, 0xA0, int16_t, 3)     /* y is subtracted: positive falls */             \
    X(timer, 0xA6, uint16_t, 1)       /* a piece's lifetime */                          \
    X(scale, 0xA8, float, 1)                                                            \
    X(drag_start, 0xAC, uint16_t, 1)  /* drag while the timer is below it; 5 adds gravity */ \
    X(drag, 0xAE, uint16_t, 1)                                                          \
    X(floor, 0xB0, int16_t, 1)        /* a chunk's resting height */                    \
    X(views, 0xB2, uint8_t, 1)        /* bit v seen in view v, bit 4 + v left it */     \
    X(alpha, 0xB3, uint8_t, 1)

namespace tumbling_piece {
inline constexpr uint32_t size = 184;
GAME_TUMBLING_PIECE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_TUMBLING_PIECE_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t chunk_class = 9;
// The alpha byte of a sprite quad object that the distance fade writes.
inline constexpr RecordField<int16_t> sprite_x{0x9C};
inline constexpr RecordField<int16_t> sprite_z{0xA0};
inline constexpr RecordField<uint8_t> sprite_alpha{0xB4};
} // namespace tumbling_piece

namespace tumbling_data {
inline constexpr vaddr last_alpha = 0x800DD450;        // s16: the last primitive alpha written
inline constexpr vaddr texture_cache = 0x800DD1B0;     // the render-state cache's texture word
inline constexpr vaddr palette_mode = 0x800D2C9C;      // word the last sprite load left
inline constexpr vaddr piece_model = 0x8008CDF0;       // display list, game data
inline constexpr vaddr piece_sprites = 0x80090614;     // sprite set, game data
inline constexpr vaddr piece_scale = 0x800A7220;       // float
inline constexpr vaddr chunk_scale = 0x800A7224;       // float
inline constexpr vaddr chunk_rise = 0x800A7228;        // float
} // namespace tumbling_data

// (texture frame, x, y, z, sp: vertical speed, lifetime, drag start, speed
// spread, spin spread, drag, class)
RECOMP_FUNC void tumble_piece_create(uint8_t* rdram, recomp_context* ctx);
// (list, piece, view) -> list
RECOMP_FUNC void tumble_piece_draw(uint8_t* rdram, recomp_context* ctx);
// (list, frame) -> list
RECOMP_FUNC void tumble_piece_texture(uint8_t* rdram, recomp_context* ctx);
// (list, class) -> list
RECOMP_FUNC void tumble_piece_class_begin(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dl_unchanged(uint8_t* rdram, recomp_context* ctx);
// (list, class, view) -> list
RECOMP_FUNC void class_viewport_begin(uint8_t* rdram, recomp_context* ctx);
// (piece): the per-tick flight, drag and fade.
RECOMP_FUNC void drift_debris_update(uint8_t* rdram, recomp_context* ctx);
// (size f12, variant flag, x, y, sp: z)
RECOMP_FUNC void chunk_spawn(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void chunk_update(uint8_t* rdram, recomp_context* ctx);
// (size f12, x, y, z, sp: count)
RECOMP_FUNC void chunk_burst(uint8_t* rdram, recomp_context* ctx);
// (sprite object): alpha by the distance from camera 0's eye.
RECOMP_FUNC void object_distance_fade(uint8_t* rdram, recomp_context* ctx);

} // namespace game
