#pragma once
// The wake a fast carrier throws: a handler object (kind 67) that, while
// the rider swims and the carrier runs faster than 26, makes spray at
// random points of the back and side edges of a 122 by 63 rectangle
// around the carrier, at the rider's water height.
#include "game/kit.h"

namespace game {

namespace wake_spray {
inline constexpr uint8_t kind = 67, update_handler = 88;
inline constexpr uint32_t payload_size = 12, owner = 0x28, owner_id = 0x2C, accumulator = 0x30;
inline constexpr float least_speed = 26.0f;
} // namespace wake_spray

namespace wake_spray_data {
inline constexpr vaddr floats = 0x8009F864;  // R_base, -, R_rng, K_yaw, K_sp, K_face, V_rng, F, K_drift, V_base, A_k, A_b, P_flag
inline constexpr vaddr default_drift = 0x800A5480;
} // namespace wake_spray_data

// The spray with tag 255, group 1.
GAME_ROUTINE(wake_spray_spawn_default, 0x150B0C34, void(Ptr carrier));
GAME_ROUTINE(wake_spray_spawn, 0x150B0C58, void(Ptr carrier, uint8_t tag, uint32_t group));
// Update handler 88.
GAME_ROUTINE(wake_spray_update, 0x150B0D20, void(Out object));
// The axes are x, z pairs; the yaw is written as a signed 16-bit byte angle.
GAME_ROUTINE(wake_spray_point, 0x150B0A60, void(Ptr carrier, Ptr rider, Ptr forward, Ptr side, OutTo<float[3]> position, OutTo<uint16_t> yaw));

} // namespace game
