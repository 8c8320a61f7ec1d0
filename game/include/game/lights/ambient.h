#pragma once
// The ambient and balance values of a point, as the light set and the point
// colour ask the routines of lights.h for them.
#include <array>

#include "game/kit.h"

namespace game {

using Rgb = std::array<uint8_t, 3>;

struct BalanceValues {
    Rgb fill_tint, ambient_tint;
    uint8_t fill_lift, ambient_lift;
};

// light_object_ambient and light_zone_balance through their declarations,
// their outputs on the caller's stack.
Rgb object_ambient(uint8_t* rdram, recomp_context* ctx, int32_t x, int32_t y, int32_t z, uint32_t mask, uint32_t shade,
                   uint32_t flags);
BalanceValues zone_balance(uint8_t* rdram, recomp_context* ctx, int32_t x, int32_t y, int32_t z);
// A channel moved towards 255 by lift/256, then scaled by tint/256.
constexpr uint32_t lift_and_tint(uint32_t a, uint32_t tint, uint32_t lift) {
    return tint * (a + ((255 - a) * lift >> 8)) >> 8;
}

} // namespace game
