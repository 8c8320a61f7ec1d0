// The behaviours of emitter particles (kinds 0 to 5) and the 8.8 motion
// routines they and other effects' behaviours share. Each behaviour first
// fades the alpha in while the timer runs and out once it is 0; a particle
// whose timer and alpha are both 0 is finished.
#include "game/frame.h"
#include "game/sprite_particles/emitter_particles.h"

#include <algorithm>

namespace game {

namespace particle_motion {

void step(uint8_t* rdram, vaddr coordinate, vaddr fraction, int16_t speed, int32_t ticks) {
    const int32_t f = (int32_t{read_s16(rdram, coordinate)} << 8) + read_u8(rdram, fraction) + speed * ticks;
    write_u16(rdram, coordinate, static_cast<uint16_t>(f >> 8));
    write_u8(rdram, fraction, static_cast<uint8_t>(f & 0xFF));
}

void scale(uint8_t* rdram, vaddr speed, uint32_t factor) {
    write_u16(rdram, speed, static_cast<uint16_t>((read_s16(rdram, speed) * static_cast<int32_t>(factor)) >> 8));
}

} // namespace particle_motion

namespace {

namespace ep = emitter_particle;
namespace epd = emitter_particle_data;

struct Fade {
    uint8_t target;   // alpha reached while the timer runs
    int32_t in_rate;  // per tick
    int32_t out_step; // per frame once the timer is 0
};

int32_t ticks(uint8_t* rdram) { return read_s32(rdram, epd::frame_ticks); }
uint8_t byte(uint8_t* rdram, vaddr p, uint32_t offset) { return read_u8(rdram, p + offset); }
int8_t sbyte(uint8_t* rdram, vaddr p, uint32_t offset) { return read_s8(rdram, p + offset); }

// Fades the alpha; true when the particle is finished.
bool fade(uint8_t* rdram, vaddr p, const Fade& f, int32_t t) {
    const int32_t timer = load(rdram, p, ep::timer);
    int32_t alpha = load(rdram, p, ep::alpha);
    if (timer != 0 && alpha != f.target) {
        alpha = std::min<int32_t>(f.target, alpha + f.in_rate * t);
    } else if (timer == 0 && alpha != 0) {
        alpha = std::max(0, alpha - f.out_step);
    }
    store(rdram, p, ep::alpha, alpha);
    return timer == 0 && alpha == 0;
}

void set_size(uint8_t* rdram, vaddr p, int32_t size) {
    store(rdram, p, ep::width, size);
    store(rdram, p, ep::height, size);
}

void move_horizontal(uint8_t* rdram, vaddr p, int32_t t) {
    particle_motion::step(rdram, p + ep::position[0], p + ep::x_fraction, load(rdram, p, ep::speed_x), t);
    particle_motion::step(rdram, p + ep::position[2], p + ep::z_fraction, load(rdram, p, ep::speed_z), t);
}

void scale_vxz(uint8_t* rdram, vaddr p, uint32_t factor) {
    particle_motion::scale(rdram, p + ep::speed_x, factor);
    particle_motion::scale(rdram, p + ep::speed_z, factor);
}

void finish(recomp_context* ctx, bool finished) { ctx->r2 = finished ? 1 : 0; }

// Sparks and rising particles: once the timer is 0 their size follows the
// alpha, even at alpha 0.
bool fade_with_size(uint8_t* rdram, vaddr p, int32_t t) {
    const bool finished = fade(rdram, p, {255, 16, 8 * t}, t);
    if (load(rdram, p, ep::timer) == 0) set_size(rdram, p, 2 * load(rdram, p, ep::alpha));
    return finished;
}

// The ramp colour for heat h: the first entry of the window s..s+7 whose
// key h reaches, blended toward the entry before it. Keys fall along the
// ramp. The window is kept inside the 12 entries; the first entry and a
// step of two equal keys have nothing to blend toward and take the
// entry's own colour. False when no entry matches.
bool heat_colour(uint8_t* rdram, uint32_t start, int32_t h, uint8_t rgb[3]) {
    const uint32_t end = std::min(start + 7, epd::heat_ramp_entries - 1);
    for (uint32_t i = start; i <= end; i++) {
        const int32_t key = read_u8(rdram, epd::heat_ramp_keys + i);
        if (h < key) continue;
        const vaddr here = epd::heat_ramp_colours + 3 * i;
        const int32_t upper = i > 0 ? read_u8(rdram, epd::heat_ramp_keys + i - 1) : key;
        if (upper == key) {
            for (uint32_t c = 0; c < 3; c++) rgb[c] = read_u8(rdram, here + c);
            return true;
        }
        const float blend = static_cast<float>(h - key) / static_cast<float>(upper - key);
        for (uint32_t c = 0; c < 3; c++) {
            const float v = read_u8(rdram, here - 3 + c) * blend + read_u8(rdram, here + c) * (1.0f - blend);
            rgb[c] = static_cast<uint8_t>(truncation_to_unsigned(v));
        }
        return true;
    }
    return false;
}

} // namespace

RECOMP_FUNC void particle_behave_heat_ramp(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const int32_t t = ticks(rdram);
    if (fade(rdram, p, {255, 32, 16 * t}, t)) return finish(ctx, true);
    set_size(rdram, p, load(rdram, p, ep::width) + 10 * t);
    const int32_t timer = load(rdram, p, ep::timer);
    const int32_t heat = timer != 0 ? timer + 8 : load(rdram, p, ep::alpha) >> 5;
    uint8_t rgb[3];
    if (heat_colour(rdram, load(rdram, p, ep::bytes[0]), heat, rgb)) {
        for (uint32_t c = 0; c < 3; c++) store(rdram, p, ep::colour[c], rgb[c]);
    }
    finish(ctx, false);
}

RECOMP_FUNC void particle_behave_alpha_size(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const int32_t t = ticks(rdram);
    if (fade(rdram, p, {255, 128, load(rdram, p, ep::bytes[0]) * t}, t)) return finish(ctx, true);
    const int32_t base = (byte(rdram, p, 0x2C) << 8) | byte(rdram, p, 0x2D);
    set_size(rdram, p, (base * load(rdram, p, ep::alpha)) >> 7);
    finish(ctx, false);
}

RECOMP_FUNC void particle_behave_puff(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const int32_t t = ticks(rdram);
    const uint32_t kind = load(rdram, p, ep::param);
    // The four tables hold kinds 0..10; a kind beyond them reads zeros: no
    // growth, no speed left, and an alpha that drops to 0, so the particle
    // ends with its timer.
    auto entry = [&](vaddr table) -> uint8_t { return kind < epd::puff_kinds ? read_u8(rdram, table + kind) : 0; };
    if (fade(rdram, p, {entry(epd::puff_alpha), 16, entry(epd::puff_fade) * t}, t)) return finish(ctx, true);
    fn::particle_move_horizontal(rdram, ctx, into(p));
    set_size(rdram, p, load(rdram, p, ep::width) + entry(epd::puff_growth) * t);
    if (kind == epd::rising_puff) store(rdram, p, ep::speed_y, 100);
    fn::particle_scale_vxz(rdram, ctx, into(p), uint32_t{entry(epd::puff_drag)});
    finish(ctx, false);
}

RECOMP_FUNC void particle_behave_spark(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const int32_t t = ticks(rdram);
    if (fade_with_size(rdram, p, t)) return finish(ctx, true);
    fn::particle_move_horizontal(rdram, ctx, into(p));
    fn::particle_scale_velocity(rdram, ctx, into(p), 240u);
    finish(ctx, false);
}

RECOMP_FUNC void particle_behave_stretch_blend(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const int32_t t = ticks(rdram);
    // The console's shift takes the low five bits of the count.
    if (fade(rdram, p, {255, 16, t << (byte(rdram, p, 0x2F) & 31)}, t)) return finish(ctx, true);
    const int16_t width = static_cast<int16_t>(load(rdram, p, ep::width) + sbyte(rdram, p, 0x2D) * t);
    store(rdram, p, ep::height, load(rdram, p, ep::height) + sbyte(rdram, p, 0x2E) * t);
    if (width <= 0) {
        set_size(rdram, p, 0);
        return finish(ctx, true);
    }
    store(rdram, p, ep::width, width);
    const int32_t progress = std::min<int32_t>(127, byte(rdram, p, 0x2C) + t);
    store(rdram, p, ep::param, progress);
    for (uint32_t c = 0; c < 3; c++) {
        const int32_t from = byte(rdram, p, 0x26 + c), to = byte(rdram, p, 0x29 + c);
        store(rdram, p, ep::colour[c], from + (((to - from) * 2 * progress) >> 8));
    }
    finish(ctx, false);
}

RECOMP_FUNC void particle_behave_rise(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const int32_t t = ticks(rdram);
    if (fade_with_size(rdram, p, t)) return finish(ctx, true);
    fn::particle_move_horizontal(rdram, ctx, into(p));
    store(rdram, p, ep::speed_y, load(rdram, p, ep::speed_y) + sbyte(rdram, p, 0x2C));
    finish(ctx, false);
}

RECOMP_FUNC void particle_move_horizontal(uint8_t* rdram, recomp_context* ctx) {
    move_horizontal(rdram, U32(ctx->r4), ticks(rdram));
}

RECOMP_FUNC void particle_scale_vx(uint8_t* rdram, recomp_context* ctx) {
    particle_motion::scale(rdram, U32(ctx->r4) + ep::speed_x, U32(ctx->r5));
}

RECOMP_FUNC void particle_scale_vz(uint8_t* rdram, recomp_context* ctx) {
    particle_motion::scale(rdram, U32(ctx->r4) + ep::speed_z, U32(ctx->r5));
}

RECOMP_FUNC void particle_scale_vxz(uint8_t* rdram, recomp_context* ctx) {
    scale_vxz(rdram, U32(ctx->r4), U32(ctx->r5));
}

RECOMP_FUNC void particle_scale_velocity(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    scale_vxz(rdram, p, U32(ctx->r5));
    particle_motion::scale(rdram, p + ep::speed_y, U32(ctx->r5));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(particle_behave_heat_ramp, 0x1516E8CC, 0),
    GAME_FUNC(particle_behave_alpha_size, 0x1516ECAC, 0),
    GAME_FUNC(particle_behave_puff, 0x1516F024, 0),
    GAME_FUNC(particle_move_horizontal, 0x1516F864, 0),
    GAME_FUNC(particle_scale_vx, 0x1516F8EC, 0),
    GAME_FUNC(particle_scale_vz, 0x1516F91C, 0),
    GAME_FUNC(particle_scale_vxz, 0x1516F94C, 0),
    GAME_FUNC(particle_scale_velocity, 0x1516F984, 0),
    GAME_FUNC(particle_behave_spark, 0x1516F9C4, 0),
    GAME_FUNC(particle_behave_stretch_blend, 0x1516FBCC, 0),
    GAME_FUNC(particle_behave_rise, 0x1516FD50, 0),
};
} // namespace

extern const FunctionTable particle_behaviour_functions = functions;

} // namespace game
