/*
 * Moves one particle on by a frame: its size and alpha follow the sine of its phase, then its
 * remaining time, phase and rotation advance by the frame time. r4 holds the particle's address,
 * and r2 comes back as 1 while time remains and 0 once it has run out.
 */
#include "game/attach_effects/spray_pulse.h"

#include "game/attach_effects/external_routines.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/hud/trig.h"

namespace game {

namespace {
namespace pp = pulse_particle;
} // namespace

RECOMP_FUNC void spray_particle_pulse(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    const float s = fn::sinf(rdram, ctx, load(rdram, p, pp::phase));
    const float size = load(rdram, p, pp::peak_size) * s;
    store(rdram, p, pp::size_x, size);
    store(rdram, p, pp::size_y, size);
    // Both conversions are the console's float-to-unsigned ones: a peak of
    // 300 counts as 44, a product of -1 or less as 0xFF.
    const uint32_t peak = truncation_to_unsigned(load(rdram, p, pp::peak_alpha)) & 0xFF;
    store(rdram, p, pp::alpha, truncation_to_unsigned(static_cast<float>(peak) * s) & 0xFF);
    const float dt = read_f32(rdram, attach_at::frame_time);
    const float remaining = load(rdram, p, pp::remaining) - dt;
    store(rdram, p, pp::remaining, remaining);
    ctx->r2 = 0;
    // On the last call the new size and alpha are already stored, while phase and rotation stay as
    // they were; r2 keeps the 0 set above.
    if (remaining <= 0.0f) return;
    store(rdram, p, pp::phase, load(rdram, p, pp::phase) + load(rdram, p, pp::phase_rate) * dt);
    const Vec3 r = read_vec3(rdram, p + pp::rotation), w = read_vec3(rdram, p + pp::spin);
    write_vec3(rdram, p + pp::rotation, {r.x + w.x * dt, r.y + w.y * dt, r.z + w.z * dt});
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(spray_particle_pulse, 0x15154A88, 520),
};
} // namespace

extern const FunctionTable spray_pulse_functions = functions;

} // namespace game
