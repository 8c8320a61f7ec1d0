/*
 * Starts a mirrored pair of particle emitters from one fixed set of numbers, and steps a single
 * particle's alpha and two sizes by the frame's ticks. The step answers in r2: 0 while the
 * particle goes on, 1 once it has faded out or its first size has run down to nothing.
 */
#include "game/behaviours/block1/preset_emitters.h"

#include <algorithm>

#include "game/behaviours/common/external_routines.h"
#include "game/sprite_particles/particle_emitters.h"
#include "game/tables.h"

#include "../../sprite_particles/emitter_args.h"

namespace game {

RECOMP_FUNC void class11_spawn_b(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t v = U32(ctx->r4) & 0xFFFF;
    sprite_particles::EmitterArgs e;
    e.sprite = 13;
    e.colour = {80, 143, 0, 0};
    e.kind = 8;
    e.motion_base = {200, 10, 0, 0};
    e.behaviour = {0, 0, 0, 40, 40, 4};
    e.width = e.height = e.width_range = e.height_range = 0x555;
    e.life = v;
    e.scatter_radius = 50;
    e.slot = 255;
    e.particle_timer = 20;
    e.speed_y = 4000;
    e.speed_y_range = 2000;
    e.flags = 1;
    e.interval = 6;
    e.timed_action = 3;
    for (const int32_t z : {380, -380}) {
        e.source = {8155, 37, static_cast<uint32_t>(z)};
        sprite_particles::create_emitter(rdram, ctx, e, 255, 0);
    }
}

RECOMP_FUNC void emitter_particle_fade_grow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const int32_t n = S32(read_u32(rdram, behaviours_at::frame_ticks));
    int32_t alpha = read_u8(rdram, p + 0x1F);
    const bool fading_in = read_u8(rdram, p + 0x24) != 0;
    if (fading_in) {
        const int32_t target = read_u8(rdram, p + 0x26);
        // The step is scaled by the ticks and then clamped, so a long frame can't overshoot: alpha
        // 250 with rate 10, target 255 and 2 ticks gives 255, not 270. An alpha already above the
        // target drops to it at once.
        if (alpha != target) alpha = std::min(alpha + n * read_u8(rdram, p + 0x27), target);
    } else if (alpha != 0) {
        alpha = std::max(alpha - n * read_u8(rdram, p + 0x2F), 0);
    }
    write_u8(rdram, p + 0x1F, static_cast<uint8_t>(alpha));
    ctx->r2 = 1;
    // A faded-out particle leaves here with r2 still 1 and its sizes untouched. While fading in,
    // alpha 0 does not end it.
    if (!fading_in && alpha == 0) return;
    const int32_t first = read_s16(rdram, p + 0x14) + read_s8(rdram, p + 0x2D) * n;
    const int32_t second = read_s16(rdram, p + 0x16) + read_s8(rdram, p + 0x2E) * n;
    // Tested as the 16-bit value that would be stored, so growth past 32767 turns negative and
    // ends the particle too.
    if (static_cast<int16_t>(first) <= 0) {
        write_u16(rdram, p + 0x14, 0);
        write_u16(rdram, p + 0x16, 0);
        return;
    }
    write_u16(rdram, p + 0x14, static_cast<uint16_t>(first));
    write_u16(rdram, p + 0x16, static_cast<uint16_t>(second));
    write_u8(rdram, p + 0x2C, static_cast<uint8_t>(std::min(read_u8(rdram, p + 0x2C) + n, 127)));
    ctx->r2 = 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(class11_spawn_b, 0x150BEF7C, 376),
    GAME_FUNC(emitter_particle_fade_grow, 0x150BF0F4, 296),
};
} // namespace

extern const FunctionTable preset_emitter_functions = functions;

} // namespace game
