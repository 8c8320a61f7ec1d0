#pragma once
// Character faces: per-type expression records (eye shapes, face frame and
// timer, an optional attach set, face bytes), requests with priorities and
// timers, the base expression a timed one returns to, the idle test that
// lets blinking run, and the eye meshes of three types.
#include "game/record_view.h"

namespace game {

// ExpressionRecord: 10 bytes, an array per type before its info record.
#define GAME_EXPRESSION_RECORD_FIELDS(X)                                          \
    X(eye_a, 0, uint8_t, 1)       /* stored as value + 10 */                       \
    X(eye_b, 1, uint8_t, 1)                                                        \
    X(face_frame, 2, uint8_t, 1)                                                   \
    X(face_timer, 3, uint8_t, 1)  /* when the request gives none */               \
    X(attach_set, 4, uint8_t, 1)  /* 1-based into the attach-set list; 0 none */  \
    X(attach_scale, 6, uint16_t, 1)                                                \
    X(face_a, 8, uint8_t, 1)      /* 0: the type's default */                      \
    X(face_b, 9, uint8_t, 1)

namespace expression_record {
inline constexpr uint32_t size = 10;
GAME_EXPRESSION_RECORD_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_EXPRESSION_RECORD_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace expression_record

namespace expression_data {
inline constexpr vaddr attach_sets = 0x8009D910;  // 5 bytes (game data), variant 0 only
inline constexpr uint32_t attach_set_count = 5;
inline constexpr int32_t records_before_info = -8;  // word: the array
inline constexpr int32_t size_before_info = -4;     // word: its size in bytes
inline constexpr uint8_t forced = 3;
} // namespace expression_data

// (character, expression, priority, time, face timer)
GAME_ROUTINE(char_set_expression, 0x1507E7E4, void(Out c, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4));
GAME_ROUTINE(char_reset_expression, 0x1507EABC, void(Out c));
// (character, expression)
GAME_ROUTINE(char_set_base_expression, 0x1507EB4C, void(Out c, uint32_t a1));
GAME_ROUTINE(char_clear_base_expression, 0x1507EB2C, void(Out a0));
// (character, expression, face timer): priority and time untouched
GAME_ROUTINE(char_expression_force, 0x1507E500, void(Out c, uint32_t a1, uint32_t a2));
// (character, face timer)
GAME_ROUTINE(char_expression_apply, 0x1507E5C8, void(Out c, uint32_t a1));
// (character, n) -> record address or 0
GAME_ROUTINE(char_expression_record, 0x1507E908, uint32_t(uint32_t a0, uint32_t a1));
// (character) -> number of records
GAME_ROUTINE(char_expression_count, 0x1507E968, uint32_t(uint32_t a0));
// (character, count out or 0) -> list address or 0
GAME_ROUTINE(char_expression_attach_sets, 0x1507E9F8, uint32_t(uint32_t a0, OutOrNull count_out));
// (character) -> 1 when blinking may run
GAME_ROUTINE(char_expression_is_idle, 0x1507E6B8, uint32_t(Ptr c));
GAME_ROUTINE(char_face_parts_select, 0x1507E3C0, void(Out c));
GAME_ROUTINE(empty_char_hook, 0x1507E9E8, void());

} // namespace game
