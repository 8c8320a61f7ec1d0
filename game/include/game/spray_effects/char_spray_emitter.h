#pragma once
// A 60-tick handler object (kind 9, update 14) that sprays templated
// effects outward from its character's upper body at a random rate, each
// shaped by the room's effect variant, and follows its character through
// removal and hand-over.
#include "game/record_view.h"

namespace game {

// The payload, at the simple object's +0x28.
#define GAME_CHAR_SPRAY_EMITTER_FIELDS(X) \
    X(character, 0x28, uint32_t, 1)       \
    X(id, 0x2C, uint8_t, 1)               \
    X(serial, 0x30, uint32_t, 1)          \
    X(owed, 0x34, float, 1)               \
    X(rate_base, 0x38, float, 1)          \
    X(rate_range, 0x3C, float, 1)         \
    X(variant, 0x40, uint8_t, 1)

namespace char_spray_emitter {
GAME_CHAR_SPRAY_EMITTER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_CHAR_SPRAY_EMITTER_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t payload_size = 28, end = 0x44;
inline constexpr uint8_t kind = 9, update = 14, lifetime = 60;
} // namespace char_spray_emitter

namespace char_spray_data {
inline constexpr vaddr rate_base = 0x800A9014;   // game data
inline constexpr vaddr speed_range = 0x800A9018, speed_scale = 0x800A901C;
} // namespace char_spray_data

GAME_ROUTINE(char_spray_emitter_create, 0x151AB930, void(Ptr character));
GAME_ROUTINE(char_spray_emitter_update, 0x151AB9C8, void(Out object));
GAME_ROUTINE(char_spray_emitter_message, 0x151ABD54, void(Out object, Ptr data, uint8_t message));

} // namespace game
