#pragma once
// The spray a character with a thrust attachment kicks up to both sides
// while it moves slowly over surface kind 14: a handler object that follows
// the character and throws puffs at a random, time-based rate.
#include "game/record_view.h"

namespace game {

namespace ground_spray {
inline constexpr uint8_t kind = 40, update_handler = 56;
inline constexpr RecordField<uint32_t> owner{0x28};
inline constexpr RecordField<uint8_t> id{0x2C};
inline constexpr RecordField<float> accumulator{0x30};
inline constexpr uint32_t payload_size = 12;
} // namespace ground_spray

namespace ground_spray_data {
inline constexpr uint32_t surface_kind = 14;
inline constexpr float slow_speed = 8.0f;
// Game data.
inline constexpr vaddr rate_base = 0x800A0A3C, facing_to_radians = 0x800A0A40;
inline constexpr vaddr speed_range = 0x800A0A44, speed_right = 0x800A0A48, speed_left = 0x800A0A4C;
inline constexpr vaddr push_x = 0x800A0A50, rise = 0x800A0A54, push_z = 0x800A0A58;
inline constexpr vaddr fall_range = 0x800A0A5C, fall_base = 0x800A0A60;
inline constexpr vaddr default_motion = 0x800A5480;
} // namespace ground_spray_data

// The emitter, silently nothing when it cannot be made.
GAME_ROUTINE(char_draw_handler_object, 0x150D5440, void(Ptr character, uint8_t tag, uint32_t group));
// The handler-object routines.
GAME_ROUTINE(char_ground_spray_update, 0x150D54C8, void(Out object));
GAME_ROUTINE(char_ground_spray_message, 0x150D596C, void(Out object, Ptr data, uint8_t message));
GAME_ROUTINE(char_ground_spray_destroy_retire, 0x150D5A2C, void(Out object));
GAME_ROUTINE(char_ground_spray_destroy_free, 0x150D5A4C, void(Out object));

} // namespace game
