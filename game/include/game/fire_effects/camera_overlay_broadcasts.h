#pragma once
// The broadcasts that remove a camera's screen overlays (code 33, to every
// class that keeps overlays) or make its meter flash (code 70).
#include "game/kit.h"

namespace game {

namespace camera_overlay {
inline constexpr uint32_t overlays_off = 33, meter_flash = 70;
} // namespace camera_overlay

// Overlays off for that camera; the HUD's radar flag off.
GAME_ROUTINE(broadcast_event33_all, 0x151C9ED4, void(uint32_t camera));
// The camera's meter flashes.
GAME_ROUTINE(broadcast_event_code70, 0x151CC290, void(uint32_t camera));

} // namespace game
