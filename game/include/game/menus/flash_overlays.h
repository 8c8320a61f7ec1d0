#pragma once
// Flash overlays: short-lived simple objects that cover one view with a
// colour fading linearly to nothing (a shot's impact, an explosion, a
// lightning strike). The simple-object system counts their lifetime down,
// runs the update every tick and the draw for each view.
#include "game/kit.h"

namespace game {

// FlashOverlay, the 8-byte payload after the simple object's 40-byte header.
namespace flash_overlay {
inline constexpr uint32_t lifetime = 0x0E;  // s16 of the header, counted down by the system
inline constexpr uint32_t red = 0x28;
inline constexpr uint32_t green = 0x29;
inline constexpr uint32_t blue = 0x2A;
inline constexpr uint32_t alpha = 0x2B;
inline constexpr uint32_t view = 0x2C;
inline constexpr uint32_t step = 0x2E;      // s16 alpha per tick of lifetime
inline constexpr uint32_t payload_size = 8;
// The system's handler entries: update 57 of the table at 0x8008A4E8, draw
// 3 of the table at 0x8008A670.
inline constexpr uint32_t update_handler = 57;
inline constexpr uint32_t draw_handler = 3;
} // namespace flash_overlay

// Nothing for a lifetime of 0 or less.
GAME_ROUTINE(flash_overlay_create, 0x15182670, void(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, int16_t lifetime, uint8_t view, uint8_t tag, uint32_t group));
GAME_ROUTINE(flash_overlay_update, 0x15182748, void(Out object));
GAME_ROUTINE(flash_overlay_draw, 0x15182768, Ptr(Out list, Ptr object, int16_t view));

} // namespace game
