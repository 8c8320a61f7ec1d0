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

// (lifetime, tag, group)
RECOMP_FUNC void type_spawn_template87(uint8_t* rdram, recomp_context* ctx);
// (target x as float bits)
RECOMP_FUNC void type_spawn_event82(uint8_t* rdram, recomp_context* ctx);
// Screen-element handlers: (element) -> 1; (element, data, message)
RECOMP_FUNC void badge_slide_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void badge_slide_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void badge_sparkle_update(uint8_t* rdram, recomp_context* ctx);

} // namespace game
