#pragma once
// The stretch band between the characters of ids 23 and 22: a timed handler
// object of kind 21 whose draw does all the work.
#include "game/record_view.h"

namespace game {

#define GAME_STRETCH_BAND_FIELDS(X)                                         \
    X(first, 0x580, uint32_t, 1)                                            \
    X(first_char_id, 0x584, uint8_t, 1)                                     \
    X(second, 0x588, uint32_t, 1)                                           \
    X(second_char_id, 0x58C, uint8_t, 1)                                    \
    X(half_width, 0x590, float, 1)                                          \
    X(pinch_start, 0x594, float, 1)   /* closer than this: full width */    \
    X(pinch_full, 0x598, float, 1)    /* this far apart: full pinch */      \
    X(pinch_scale, 0x59C, float, 1)                                         \
    X(pinch_amount, 0x5A0, float, 1)

namespace stretch_band {
inline constexpr uint32_t size = 1448, buffer_bytes = 704, segments = 10;
inline constexpr uint8_t kind = 21, first_id = 23, second_id = 22;
GAME_STRETCH_BAND_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_STRETCH_BAND_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace stretch_band

namespace stretch_band_data {
inline constexpr vaddr first_joint = 0x8008FB80, second_joint = 0x8008FB84;  // bytes
inline constexpr vaddr first_offset = 0x800AA400, second_offset = 0x800AA40C;
inline constexpr vaddr full_pinch = 0x800AA418, segment_step = 0x800AA41C, pinch_step = 0x800AA420, t_step = 0x800AA424;
inline constexpr vaddr sprite = 0x80090F68;  // sprite 86's table entry
inline constexpr uint32_t sprite_index = 86;
} // namespace stretch_band_data

GAME_ROUTINE(type_spawn_char_pair_handler, 0x151B5240, PtrOrNull(int16_t lifetime, uint8_t tag, uint32_t group));
// Kind 21: draw and message.
GAME_ROUTINE(stretch_band_draw, 0x151B5328, Ptr(Out dl, Out band, int16_t view));
GAME_ROUTINE(stretch_band_message, 0x151B5A9C, void(Out band, Ptr data, uint8_t code));

} // namespace game
