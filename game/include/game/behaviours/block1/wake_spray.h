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

// (carrier): the spray with tag 255, group 1.
RECOMP_FUNC void wake_spray_spawn_default(uint8_t* rdram, recomp_context* ctx);
// (carrier, tag, group)
RECOMP_FUNC void wake_spray_spawn(uint8_t* rdram, recomp_context* ctx);
// (handler): update handler 88.
RECOMP_FUNC void wake_spray_update(uint8_t* rdram, recomp_context* ctx);
// (carrier, rider, forward axis x z, side axis x z, sp: out position, out yaw s16)
RECOMP_FUNC void wake_spray_point(uint8_t* rdram, recomp_context* ctx);

} // namespace game
