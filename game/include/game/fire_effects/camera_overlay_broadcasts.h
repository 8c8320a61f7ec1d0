#pragma once
// The broadcasts that remove a camera's screen overlays (code 33, to every
// class that keeps overlays) or make its meter flash (code 70).
#include "game/kit.h"

namespace game {

namespace camera_overlay {
inline constexpr uint32_t overlays_off = 33, meter_flash = 70;
} // namespace camera_overlay

// (camera record): overlays off for that camera; the HUD's radar flag off.
RECOMP_FUNC void broadcast_event33_all(uint8_t* rdram, recomp_context* ctx);
// (camera record): the camera's meter flashes.
RECOMP_FUNC void broadcast_event_code70(uint8_t* rdram, recomp_context* ctx);

} // namespace game
