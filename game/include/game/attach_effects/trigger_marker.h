#pragma once
// The trigger marker: a small model bobbing over a player's character,
// turned to the camera, with a white light, shown while a trigger is pending
// for the player (at most 120 ticks) or for a time a behaviour or script
// asks. One class-80 object per character slot.
#include "game/camera/camera_record.h"
#include "game/record_view.h"

namespace game {

#define GAME_TRIGGER_MARKER_FIELDS(X)                                        \
    X(timer, 0x0E, int16_t, 1)          /* ticks */                          \
    X(slot, 0x10, uint8_t, 1)           /* character slot 0..25 */           \
    X(state, 0x11, uint8_t, 1)          /* 0 idle, 1 pending, 2 hidden, 3 shown */ \
    X(phase, 0x12, uint8_t, 1)          /* bob phase, byte angle */          \
    X(light, 0x14, uint32_t, 1)         /* light record or 0 */              \
    X(matrix, 0x18, uint8_t, 128)       /* one fixed matrix per frame parity */ \
    X(extra_height, 0x98, float, 1)

namespace trigger_marker {
inline constexpr uint32_t object_class = 80;
inline constexpr uint32_t size = 160;
inline constexpr uint8_t idle = 0, pending = 1, hidden = 2, shown = 3;
inline constexpr int16_t pending_ticks = 120;
inline constexpr int32_t model_asset = 166;
inline constexpr vaddr model_slot = 0x800E0148 + 4 * 166;  // effect asset slot of the model
inline constexpr vaddr trigger_flags = 0x800D2E68;          // byte; bit 2 ignores trigger 66
inline constexpr vaddr camera_records = 0x800DBFF0;         // pointer; records of 2464 bytes
inline constexpr uint32_t camera_yaw = 0x380;               // float degrees
inline constexpr uint32_t player_trigger = 0x75;            // PlayerState byte: trigger kind, bit 7 latched
inline constexpr uint32_t player_marker_block = 0x197;      // PlayerState byte: non-zero blocks the marker
inline constexpr int32_t sound = 491;
GAME_TRIGGER_MARKER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_TRIGGER_MARKER_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace trigger_marker

// -> a marker in state 0, or 0.
GAME_ROUTINE(trigger_marker_create, 0x15155780, PtrOrNull(uint8_t slot, uint8_t tag));
// time in ticks.
GAME_ROUTINE(trigger_marker_show, 0x151557FC, void(int32_t slot, int16_t time, float height));
GAME_ROUTINE(trigger_marker_update, 0x1515589C, void(Out marker));
GAME_ROUTINE(trigger_marker_draw, 0x15155CFC, Ptr(Out dl, Out marker, int16_t view));
GAME_ROUTINE(trigger_marker_destroy, 0x15155EF8, void(Out marker));
// The current character's marker: 2 -> 0, 3 -> 2; and 3 -> 1.
GAME_ROUTINE(trigger_marker_step_back, 0x15155F3C, void());
GAME_ROUTINE(trigger_marker_to_trigger, 0x15155F90, void());
GAME_ROUTINE(trigger_marker_find, 0x15155FD4, PtrOrNull(uint8_t slot));
GAME_ROUTINE(trigger_marker_message, 0x15156028, void(Out marker, Ptr data, uint8_t message));

} // namespace game
