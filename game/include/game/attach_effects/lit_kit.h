#pragma once
// What the lit model and lit display-list effects share: callbacks by
// index, their render state from two blended colours, the motion step of an
// EffectMotionBlock and the matrix of its angles and scale.
#include "game/gfx/matrix.h"
#include "game/kit.h"

namespace game::lit_kit {

// The routine at entry `index` of a game-data table; 0 for -1 (none).
vaddr callback_at(uint8_t* rdram, vaddr table, int8_t index);

// The render state both effects draw with.
struct DrawState {
    uint32_t geometry_set, geometry_clear;
    vaddr first_colour, second_colour;  // r, g, b, a each
    int8_t prim_mode, env_mode;
    uint8_t combine;
    uint32_t high;         // the template's three other-mode words ORed
    uint32_t render_mode;  // index into render_mode_pairs
};
// Emits the state through the render-state cache; `changed` is the
// caller's changed-flag byte.
vaddr emit_draw_state(uint8_t* rdram, recomp_context* ctx, vaddr list, const DrawState& s, vaddr changed);

// The blended colour (four s16 at out) of two colours by a routine of the
// effect system: the primitive colour's (func_151441A4) or the environment
// colour's (func_151442FC).
enum class Blend { prim, env };
void blend(uint8_t* rdram, recomp_context* ctx, Blend which, vaddr out, vaddr first, vaddr second, uint32_t level,
           int32_t mode);

// One motion step of the block at `block` moving the point at `position`,
// with the parts `flags` names (effect_motion_block bits).
void motion_step(uint8_t* rdram, vaddr block, vaddr position, uint8_t flags);

// Rotation from three angles (degrees) at `angles`, its nine entries scaled
// by row, translated to `position`.
FloatMatrix posed(uint8_t* rdram, recomp_context* ctx, vaddr angles, const Vec3& position, const float (&row_scale)[3]);

// The matrix in the fixed-point form the display list loads, at out.
void to_fixed(uint8_t* rdram, recomp_context* ctx, const FloatMatrix& m, vaddr out);

} // namespace game::lit_kit
