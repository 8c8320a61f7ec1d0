#pragma once
// The per-type information record of a character type: its address is the
// word char_type_info + 4 x type, loaded with the type.
#include "game/characters/character_record.h"

namespace game {

#define GAME_CHAR_TYPE_INFO_FIELDS(X)                                     \
    X(head_up, 0x00, int16_t, 1)           /* head points: offsets before scale_y */ \
    X(value_02, 0x02, int16_t, 1)          /* copied to the record +0x160 */ \
    X(base_variants, 0x04, uint8_t, 1)                                    \
    X(variant_list, 0x05, uint8_t, 1)                                     \
    X(height_value, 0x06, int16_t, 1)      /* copied to the record +0x0C8 */ \
    X(fixed_height, 0x0E, uint16_t, 1)     /* a sub-character's height */ \
    X(view_height, 0x10, int16_t, 1)       /* the view test's centre */   \
    X(sub_kind, 0x12, uint8_t, 1)                                         \
    X(head_offset, 0x14, int16_t, 1)                                      \
    X(sight_cone, 0x17, uint8_t, 1)                                       \
    X(spot_speed, 0x18, uint8_t, 1)                                       \
    X(keep_speed_turn, 0x19, uint8_t, 1)                                  \
    X(bounds_radius, 0x1A, int16_t, 1)     /* sizes at scale 1 */         \
    X(bounds_height, 0x1C, int16_t, 1)                                    \
    X(bounds_centre, 0x1E, int16_t, 1)                                    \
    X(bounds_b_radius, 0x20, int16_t, 1)                                  \
    X(bounds_b_height, 0x22, int16_t, 1)                                  \
    X(bounds_b_centre, 0x24, int16_t, 1)                                  \
    X(look_joint, 0x26, uint8_t, 1)        /* the head points' joint */    \
    X(head_joint, 0x27, uint8_t, 1)                                       \
    X(death_flags, 0x28, uint8_t, 1)       /* what a death of the type does */ \
    X(has_look_state, 0x29, uint8_t, 1)                                   \
    X(start_value, 0x2A, uint16_t, 1)                                     \
    X(eye_side_a, 0x2C, int8_t, 1)         /* the eyes' texture ranges */ \
    X(eye_side_b, 0x2D, int8_t, 1)                                        \
    X(eye_up, 0x2E, int8_t, 1)                                            \
    X(eye_down, 0x2F, int8_t, 1)                                          \
    X(head_forward, 0x30, int8_t, 1)                                      \
    X(bounce, 0x33, int8_t, 1)                                            \
    X(bounce_sound, 0x34, uint32_t, 1)                                    \
    X(extra_variants, 0x38, uint8_t, 1)                                   \
    X(record_byte, 0x39, uint8_t, 1)       /* to the record +0x13B */     \
    X(head_side, 0x3A, uint8_t, 1)                                        \
    X(face_a, 0x3B, uint8_t, 1)                                           \
    X(face_b, 0x3C, uint8_t, 1)

namespace char_type_info {
inline constexpr uint32_t type_count = 187;
GAME_CHAR_TYPE_INFO_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_CHAR_TYPE_INFO_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace char_type_info

// The info record of a type, 0 when none is loaded or the type is none.
inline vaddr char_type_info_of(uint8_t* rdram, uint32_t type) {
    return type < char_type_info::type_count ? read_u32(rdram, character_data::char_type_info + 4 * type) : 0;
}

} // namespace game
