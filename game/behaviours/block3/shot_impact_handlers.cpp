// Two impact handlers of shot sprites (an area attack at the hit, and the
// surface-hit looks at reduced chances) and a sprite growth step.
#include "game/behaviours/block3/surface_impacts.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/hud/angles.h"
#include "game/fire_effects/impact_effects.h"
#include "game/characters/attacks.h"

namespace game {

namespace {

namespace sd = surface_impact_data;

constexpr vaddr frame_time = 0x800BE9A4;
// The shot record of a shot sprite, as object offsets.
constexpr uint32_t hit_point = 0x140, direction = 0x170, attack_word = 0x1B4;

} // namespace

// A zero attack word means the shot does no area damage, so nothing is called. Otherwise the
// direction is turned into a facing and the attack is set off at the stored hit point.
RECOMP_FUNC void shot_impact_area_attack(uint8_t* rdram, recomp_context* ctx) {
    const vaddr shot = U32(ctx->r4);
    const uint32_t attack = read_u32(rdram, shot + attack_word);
    if (attack == 0) return;
    const float a = fn::atan2f_positive(rdram, ctx, read_f32(rdram, shot + direction),
                                        read_f32(rdram, shot + direction + 4));
    const uint32_t f = U32(trunc_w_s(a * read_f32(rdram, sd::facing_scale)));
    // The mask keeps 16 bits and the subtraction may wrap: 0x5000 gives 0x1001, while 0 gives
    // 0xFFFFC001. Setting the low bit keeps the facing from being zero, which 0x4000 would
    // otherwise give.
    const uint32_t facing = ((f & 0xFFFF) - 0x4000) | 1;
    fn::area_attack_at(rdram, ctx, read_f32(rdram, shot + hit_point), read_f32(rdram, shot + hit_point + 4),
                       read_f32(rdram, shot + hit_point + 8), attack | 0x60000u, 0xFFFFFFFFu, facing, 0u, ptr(0u));
}

// The first three float arguments are about 0.352, 0.701 and 0.566, held as bit patterns so that
// they stay exact; the fourth is read from the data table.
RECOMP_FUNC void shot_hit_surface_effects_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr shot = U32(ctx->r4);
    fn::surface_hit_effects(rdram, ctx, ptr(shot), std::bit_cast<float>(0x3EB43959u), std::bit_cast<float>(0x3F3374BDu),
                            std::bit_cast<float>(0x3F10E561u), read_f32(rdram, sd::light_chance), 255u, 255u, 255u);
}

// Adds rate times frame time to two floats, so growth follows elapsed time and not the number of
// calls. The rates sit at 0x4C and 0x54, which are not adjacent words. The result is 1.
RECOMP_FUNC void sprite_grow_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const float t = read_f32(rdram, frame_time);
    write_f32(rdram, s + 0x2C, read_f32(rdram, s + 0x2C) + read_f32(rdram, s + 0x4C) * t);
    write_f32(rdram, s + 0x30, read_f32(rdram, s + 0x30) + read_f32(rdram, s + 0x54) * t);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(shot_impact_area_attack, 0x150E4010, 0),
    GAME_FUNC(shot_hit_surface_effects_b, 0x150E411C, 0),
    GAME_FUNC(sprite_grow_step, 0x150E4174, 0),
};
} // namespace

extern const FunctionTable shot_impact_handler_functions = functions;

} // namespace game
