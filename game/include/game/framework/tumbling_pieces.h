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

GAME_ROUTINE(tumble_piece_create, 0x15179FE0, void(uint8_t frame, uint32_t x, uint32_t y, uint32_t z, int8_t vertical_speed, uint16_t lifetime, uint16_t drag_start, uint8_t speed_spread, uint8_t spin_spread, uint8_t drag, uint32_t cls));
GAME_ROUTINE(tumble_piece_draw, 0x1517A3A0, Ptr(Out list, Out piece, int16_t view));
GAME_ROUTINE(tumble_piece_texture, 0x1517A9A8, Ptr(Out list, uint32_t frame));
GAME_ROUTINE(tumble_piece_class_begin, 0x1517A958, Ptr(Ptr list, uint32_t cls));
GAME_ROUTINE(dl_unchanged, 0x1517A394, Ptr(Ptr list));
GAME_ROUTINE(class_viewport_begin, 0x1517AB7C, Ptr(Out list, uint32_t not_read_a, int16_t view));
// The per-tick flight, drag and fade.
GAME_ROUTINE(drift_debris_update, 0x1517A1EC, void(Out object));
GAME_ROUTINE(chunk_spawn, 0x1517A644, void(FloatReg size, uint8_t variant, int16_t x, int16_t y, int16_t z));
GAME_ROUTINE(chunk_update, 0x1517A84C, void(Out object));
GAME_ROUTINE(chunk_burst, 0x1517AA20, void(FloatReg size, int32_t x, int32_t y, int32_t z, int32_t count));
// Alpha by the distance from camera 0's eye.
GAME_ROUTINE(object_distance_fade, 0x15179CB0, void(Out object));

} // namespace game
