#pragma once
// Joint ribbon trails: a textured band streaming behind one joint of a
// character. A lit object keeps a ring of points laid along the joint's path
// at a fixed density; each point waits, then loses life, widens and fades,
// and the oldest drop off. When the joint goes away the trail lets go and
// fades out, and a small waiter makes a fresh trail once the joint is back.
// Also the character trail set that starts one (with a joint effect, a ring
// emitter of sprite bursts, a voice and a light) and the owner message
// routines of the small objects bound to a character.
#include "game/camera/camera_record.h"
#include "game/record_view.h"

namespace game {

// The 48-byte parameters a starter builds; copied into the trail and a waiter.
#define GAME_JOINT_TRAIL_PARAMS_FIELDS(X)                                    \
    X(owner, 0x00, uint32_t, 1)                                              \
    X(owner_id, 0x04, uint8_t, 1)                                            \
    X(joint, 0x05, uint8_t, 1)                                               \
    X(offset, 0x08, float, 3)           /* from the joint, in its frame */   \
    X(density, 0x14, float, 1)          /* points per unit of travel */      \
    X(life, 0x18, int16_t, 1)                                                \
    X(delay, 0x1A, int16_t, 1)                                               \
    X(life_loss, 0x1C, int16_t, 1)      /* per tick once the delay is over */ \
    X(half_width, 0x20, float, 1)                                            \
    X(growth, 0x24, float, 1)           /* half-width per unit of frame time */ \
    X(advance, 0x28, uint8_t, 1)        /* texture coordinate per point */   \
    X(advance_extra, 0x29, uint8_t, 1)  /* 0..value more per point */         \
    X(scroll, 0x2A, int8_t, 1)          /* per tick */                        \
    X(old_fade_length, 0x2B, uint8_t, 1)                                     \
    X(old_fade_step, 0x2C, uint8_t, 1)                                       \
    X(new_fade_length, 0x2D, uint8_t, 1)                                     \
    X(new_fade_step, 0x2E, uint8_t, 1)

namespace joint_trail_params {
inline constexpr uint32_t size = 48;
GAME_JOINT_TRAIL_PARAMS_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_JOINT_TRAIL_PARAMS_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace joint_trail_params

// The trail's 80-byte tail: the parameters, then its state.
#define GAME_JOINT_TRAIL_STATE_FIELDS(X)                      \
    X(flags, 0x30, uint8_t, 1)                                \
    X(last, 0x34, float, 3)       /* where the next point starts */ \
    X(budget, 0x40, float, 1)     /* distance times density */ \
    X(next_coordinate, 0x44, uint8_t, 1)                      \
    X(carried_time, 0x48, float, 1)                           \
    X(scroll_offset, 0x4C, uint8_t, 1)

namespace joint_trail_state {
inline constexpr uint32_t size = 80;
inline constexpr uint8_t released = 0x01, old_fade = 0x02, new_fade = 0x04;
GAME_JOINT_TRAIL_STATE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_JOINT_TRAIL_STATE_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace joint_trail_state

// A point of the ring (24 bytes).
#define GAME_JOINT_TRAIL_POINT_FIELDS(X)                        \
    X(position, 0x00, float, 3)                                 \
    X(half_width, 0x0C, float, 1)                               \
    X(life, 0x10, int16_t, 1)     /* drawn alpha (alpha * life) >> 8 */ \
    X(delay, 0x12, int16_t, 1)                                  \
    X(alpha, 0x14, uint8_t, 1)    /* 255 each frame, shaped by the draw */ \
    X(coordinate, 0x15, uint8_t, 1)

namespace joint_trail_point {
inline constexpr uint32_t size = 24;
GAME_JOINT_TRAIL_POINT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_JOINT_TRAIL_POINT_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace joint_trail_point

namespace joint_trail {
inline constexpr uint8_t capacity = 50;
inline constexpr uint8_t handler = 6;           // ageing, sampling and draw indices
inline constexpr int32_t message_kind = 8;      // the lit-object kind whose message routine it uses
inline constexpr int16_t lifetime = 1000;       // never counts down
inline constexpr uint16_t attached = 0x02, first_point = 0x04;  // object flags
inline constexpr uint8_t waiter_update = 10, waiter_kind = 5;
inline constexpr int16_t waiter_lifetime = 300;
} // namespace joint_trail

// The ring emitter's 32-byte payload (at the simple object's +0x28).
#define GAME_RING_EMITTER_FIELDS(X)      \
    X(owner, 0x28, uint32_t, 1)          \
    X(owner_id, 0x2C, uint8_t, 1)        \
    X(rate, 0x30, float, 1)              \
    X(budget, 0x34, float, 1)            \
    X(joint, 0x38, uint8_t, 1)           \
    X(offset, 0x3C, float, 3)

namespace ring_emitter {
inline constexpr uint32_t payload_size = 32;
inline constexpr uint8_t update = 5, kind = 1;
GAME_RING_EMITTER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_RING_EMITTER_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace ring_emitter

// Game data the trails read.
namespace joint_trail_data {
inline constexpr vaddr density = 0x800A8D50, growth = 0x800A8D54, threshold = 0x800A8D58;
inline constexpr vaddr joint_effect_scale = 0x800A8D5C, burst_rate = 0x800A8D64;
inline constexpr vaddr texture = 0x80090CD4;          // the band's texture source record
inline constexpr vaddr palette_mode = 0x800D2C9C;     // left by the sprite texture loader
inline constexpr vaddr camera_records = 0x800DBFF0;   // word: the first camera record
inline constexpr uint32_t camera_eye = 0x2F8;
inline constexpr uint32_t voice = 426;
} // namespace joint_trail_data

GAME_ROUTINE(func_151A3504, 0x151A3504, PtrOrNull(Ptr params, uint8_t tag));
// The trail's handlers: ageing and sampling -> 0 ends it; the draw; the
// message.
GAME_ROUTINE(func_151A361C, 0x151A361C, uint32_t(Out trail));
GAME_ROUTINE(joint_trail_sample, 0x151A37C0, uint32_t(Out trail));
GAME_ROUTINE(joint_trail_draw, 0x151A3BE4, Ptr(Out trail, Out dl, int16_t view));
GAME_ROUTINE(func_151A4CE0, 0x151A4CE0, void(Out trail, Ptr data, uint8_t code));
// -> 1 with the joint point, 0 without joint matrices.
GAME_ROUTINE(joint_trail_joint_point, 0x151A4E34, uint32_t(Ptr params, Out out));
// Lets go of the joint; the points fade out.
GAME_ROUTINE(joint_trail_release, 0x151A4E9C, void(Out trail));
// Re-creates the trail once the joint is back.
GAME_ROUTINE(joint_trail_waiter_update, 0x151A4ECC, void(Out waiter));
// Message routines of owner-bound simple objects.
GAME_ROUTINE(owner_message_destroy, 0x151A4F7C, void(Out object, Ptr data, uint8_t code));
GAME_ROUTINE(owner_message_destroy_follow, 0x151A4D88, void(Out object, Ptr data, uint8_t code));

// The character trail set.
GAME_ROUTINE(char_sound_effect_group4, 0x151A3390, void(Out character, uint8_t tag));
GAME_ROUTINE(char_joint_effect_spawn, 0x151A4590, void(PtrOrNull character, uint8_t tag));
GAME_ROUTINE(joint_ring_emitter_create, 0x151A499C, void(Ptr character, uint8_t tag));
GAME_ROUTINE(joint_ring_emitter_update, 0x151A4A38, void(Out emitter));

} // namespace game
