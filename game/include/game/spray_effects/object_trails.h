#pragma once
// Object trails and follow trails: white bands behind a fast character (a
// ring of ten points laid by distance that run out by time, fading by the
// distance from the oldest point), and glowing bands that record one point
// of a followed object or particle per frame, cut to a maximum length and
// fading from the newest point, with a flash riding on the point. Both are
// lit objects drawn by the camera-facing strip writer.
#include "game/record_view.h"

namespace game {

// The object trail's 44-byte tail.
#define GAME_OBJECT_TRAIL_FIELDS(X)                                       \
    X(character, 0x00, uint32_t, 1)                                       \
    X(character_id, 0x04, uint8_t, 1)                                     \
    X(last, 0x08, float, 3)           /* where the next point starts */   \
    X(budget, 0x14, float, 1)                                             \
    X(carried_time, 0x18, float, 1)                                       \
    X(texture_target, 0x1C, float, 1) /* the coordinate at the character */ \
    X(next_coordinate, 0x20, float, 1)                                    \
    X(distance, 0x24, float, 1)       /* travelled at the next point */

namespace object_trail {
inline constexpr uint32_t tail_size = 44, point_size = 28;
inline constexpr uint8_t capacity = 10, handler = 11;
inline constexpr int32_t kind = 13;
inline constexpr uint16_t from_live_point = 0x02, finished = 0x08;  // object flags; 6 at creation
inline constexpr float slowest = 15.0f, life = 13.0f, start_coordinate = -16384.0f;
inline constexpr uint8_t laid_alpha = 155;
GAME_OBJECT_TRAIL_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_OBJECT_TRAIL_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace object_trail

#define GAME_OBJECT_TRAIL_POINT_FIELDS(X)                          \
    X(position, 0x00, float, 3)                                    \
    X(life, 0x0C, float, 1)        /* in units of frame time */    \
    X(alpha, 0x10, uint8_t, 1)                                     \
    X(coordinate, 0x14, float, 1)  /* s in 10.5 fixed point, within +-16384 */ \
    X(distance, 0x18, float, 1)

namespace object_trail_point {
GAME_OBJECT_TRAIL_POINT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_OBJECT_TRAIL_POINT_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace object_trail_point

// The follow trail's tail: a 16-byte head, then the caller's follow data.
#define GAME_FOLLOW_TRAIL_FIELDS(X)                                    \
    X(flash, 0x00, uint32_t, 1)   /* the companion flash, 0 none */    \
    X(data, 0x04, uint32_t, 1)    /* tail + 0x10 */                    \
    X(follow_kind, 0x08, uint8_t, 1)  /* 0 an object, 1 behind a particle */ \
    X(followed, 0x10, uint32_t, 1)                                     \
    X(followed_id, 0x14, uint8_t, 1)

namespace follow_trail {
inline constexpr uint32_t head_size = 16, point_size = 20;
inline constexpr uint8_t capacity = 20, handler = 14, limit_handler = 2;
inline constexpr int32_t kind = 16;
inline constexpr uint16_t flags = 0x14;
GAME_FOLLOW_TRAIL_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_FOLLOW_TRAIL_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace follow_trail

#define GAME_FOLLOW_TRAIL_POINT_FIELDS(X)                               \
    X(position, 0x00, float, 3)                                         \
    X(length, 0x0C, float, 1)   /* of the segment from the older point */ \
    X(alpha, 0x10, uint8_t, 1)

namespace follow_trail_point {
GAME_FOLLOW_TRAIL_POINT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_FOLLOW_TRAIL_POINT_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace follow_trail_point

// Game data the trails read.
namespace object_trail_data {
inline constexpr vaddr alpha_factor = 0x800AA470, density = 0x800AA474, texture_rate = 0x800AA478;
inline constexpr vaddr flash_growth = 0x800AA47C;
inline constexpr vaddr follow_sprites = 0x800AA460;  // four words, the low byte a sprite number
inline constexpr vaddr follow_size = 0x800AA480, follow_length = 0x800AA484;
inline constexpr vaddr origin = 0x800A5480;           // the follow trail's first position
inline constexpr vaddr position_routines = 0x8008FB90, message_routines = 0x8008FB98;  // one word per follow kind
inline constexpr vaddr object_texture = 0x80090CD4, follow_texture = 0x80091100;  // sprites 31 and 120
inline constexpr uint32_t object_sprite = 31, follow_sprite = 120;
inline constexpr vaddr render_modes = 0x800A4AC8;     // two words an entry
inline constexpr vaddr palette_mode = 0x800D2C9C;
inline constexpr uint32_t object_combiner = 78, follow_combiner = 86;
inline constexpr float object_half_width = 10.0f, follow_half_width = 29.0f;
} // namespace object_trail_data

// Object trails: the trail and its start flash; the handlers -> 0 ends it;
// the draw; the message.
GAME_ROUTINE(object_trail_create, 0x151B6320, void(Ptr character, uint8_t tag, uint32_t group));
GAME_ROUTINE(object_trail_flash, 0x151B7144, void(Ptr character, uint8_t tag, uint32_t group));
GAME_ROUTINE(object_trail_age, 0x151B6420, uint32_t(Out trail));
GAME_ROUTINE(object_trail_sample, 0x151B65D4, uint32_t(Out trail));
GAME_ROUTINE(object_trail_draw, 0x151B6928, Ptr(Out trail, Out dl, int16_t view));
GAME_ROUTINE(object_trail_message, 0x151B70B4, void(Out trail, Ptr data, uint8_t code));

// Follow trails -> the trail or 0; the handlers, draw and kind routines as
// above; the follow kinds' position routines -> 1 with a point.
GAME_ROUTINE(lit_object_with_effect, 0x151B7328, PtrOrNull(Ptr data, uint8_t kind, uint32_t size, uint8_t tag, uint32_t group));
GAME_ROUTINE(follow_point_object, 0x151B7678, uint32_t(Ptr trail, Out out));
GAME_ROUTINE(follow_point_behind_particle, 0x151B76CC, uint32_t(Ptr trail, Out out));
GAME_ROUTINE(follow_trail_record, 0x151B77F4, uint32_t(Out trail));
GAME_ROUTINE(follow_trail_limit, 0x151B7998, uint32_t(Out trail));
GAME_ROUTINE(follow_trail_draw, 0x151B7C38, Ptr(Out trail, Out dl, int16_t view));
GAME_ROUTINE(follow_trail_message, 0x151B82CC, void(Out trail, Ptr data, uint8_t code));
GAME_ROUTINE(follow_object_message, 0x151B8318, void(Out trail, Ptr data, uint8_t code));
GAME_ROUTINE(follow_trail_flash_destroy, 0x151B8370, void(Ptr trail));
GAME_ROUTINE(follow_trail_destroy, 0x151B83A0, void(Out trail));
GAME_ROUTINE(follow_trail_free, 0x151B83CC, void(Out trail));

} // namespace game
