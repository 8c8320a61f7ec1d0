#pragma once
// The sliding screen badge and the sparkles it throws on arrival: screen
// elements (class 87) made from the 88-byte screen template.
#include "game/kit.h"

namespace game {

namespace screen_badge {
inline constexpr uint8_t badge_kind = 12, sparkle_kind = 13, message_index = 8;
inline constexpr uint8_t slide_message = 82;
// The badge's slide block at object +0x70.
inline constexpr uint32_t sliding = 0x70, progress = 0x74, start_x = 0x78, distance = 0x7C;
// A sparkle's motion block at object +0x70.
inline constexpr uint32_t speed_x = 0x70, speed_y = 0x74, gravity = 0x78, floor_y = 0x7C;
inline constexpr float rest_x = -300.0f, line_y = 72.0f;
// Tuning floats of game data.
inline constexpr vaddr slide_rate = 0x800A0860, size_base = 0x800A0864, size_range = 0x800A0868;
inline constexpr vaddr gravity_base = 0x800A086C, gravity_range = 0x800A0870, hop_phase = 0x800A0874;
inline constexpr vaddr bounce_x = 0x800A0878, bounce_y = 0x800A087C;
inline constexpr vaddr image_pickers = 0x8008FCD0;  // routine per picker; entry 2 the sparkles'
} // namespace screen_badge

GAME_ROUTINE(type_spawn_template87, 0x150CF680, void(int16_t lifetime, uint8_t tag, uint32_t group));
// A lone float: in f12.
GAME_ROUTINE(type_spawn_event82, 0x150CFC38, void(FloatReg target_x));
// Screen-element handlers; the updates give 1.
GAME_ROUTINE(badge_slide_update, 0x150CF800, uint32_t(Out badge));
GAME_ROUTINE(badge_slide_message, 0x150CFBEC, void(Out badge, Ptr data, uint8_t message));
GAME_ROUTINE(badge_sparkle_update, 0x150CFC60, uint32_t(Out sparkle));

} // namespace game
