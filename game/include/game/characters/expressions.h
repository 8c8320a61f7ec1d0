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

GAME_ROUTINE(char_set_expression, 0x1507E7E4, void(Out character, uint32_t expression, uint8_t priority, uint16_t time, uint8_t face_timer));
GAME_ROUTINE(char_reset_expression, 0x1507EABC, void(Out character));
GAME_ROUTINE(char_set_base_expression, 0x1507EB4C, void(Out character, uint32_t expression));
GAME_ROUTINE(char_clear_base_expression, 0x1507EB2C, void(Out character));
// Priority and time untouched
GAME_ROUTINE(char_expression_force, 0x1507E500, void(Out character, uint32_t expression, uint8_t face_timer));
GAME_ROUTINE(char_expression_apply, 0x1507E5C8, void(Out character, uint8_t face_timer));
// -> record address or 0
GAME_ROUTINE(char_expression_record, 0x1507E908, PtrOrNull(Ptr character, uint32_t n));
// -> number of records
GAME_ROUTINE(char_expression_count, 0x1507E968, uint32_t(Ptr character));
// -> list address or 0
GAME_ROUTINE(char_expression_attach_sets, 0x1507E9F8, PtrOrNull(Ptr character, OutOrNull count));
// -> 1 when blinking may run
GAME_ROUTINE(char_expression_is_idle, 0x1507E6B8, uint32_t(Ptr character));
GAME_ROUTINE(char_face_parts_select, 0x1507E3C0, void(Out character));
GAME_ROUTINE(empty_char_hook, 0x1507E9E8, void(Ptr character, uint32_t word));

} // namespace game
