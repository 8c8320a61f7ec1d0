// Particles that fly on simple physics and land on floors, ride on a joint
// of their owner character, and go with their owner.
#include "game/behaviours/common/random.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/floor_contact.h"
#include "game/kit.h"
#include "game/audio/positioned_sounds.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"
#include "effect_kit.h"
#include "particle_kit.h"

namespace game {

namespace {

namespace pt = particle_template;
namespace pf = particle_flags;
namespace pr = particle;
namespace pd = particle_data;
namespace cr = character_record;

// Movable scenery whose flag byte says it does not catch particles.
constexpr uint32_t scenery_flags = 0x4F;
// The mask covers two bits but only one pattern of them lets particles through: 0x45 masks to 0x40
// and passes, while 0x65 masks to 0x60 and still catches them.
constexpr uint8_t scenery_kind_mask = 0x60, scenery_lets_through = 0x40;
// Below this vertical speed after a rebound the particle lies still.
constexpr float settle_speed = 4.0f;
// What a settled particle stops doing: floor tests, gravity, movement, spin.
constexpr uint32_t settled_off = pf::floor | pf::gravity | pf::move | pf::spin;

// Scales consecutive floats in place; the count is in words, not bytes.
void scale_words(uint8_t* rdram, vaddr at, uint32_t count, float factor) {
    for (uint32_t i = 0; i < count; i++) write_f32(rdram, at + 4 * i, read_f32(rdram, at + 4 * i) * factor);
}

// Rests the particle on the floor and turns its motion back by the factor.
void rebound(uint8_t* rdram, vaddr particle, float floor) {
    const vaddr body = particle + pr::body;
    const float k = load(rdram, body, pt::rebound);
    // The position is the particle's centre, so it rests one radius above the floor.
    write_f32(rdram, body + pt::position + 4, floor + load(rdram, body, pt::radius));
    const vaddr v = body + pt::velocity;
    // Only the vertical part changes sign. With a factor of 0.5, a velocity of (2, -10, 0) becomes
    // (1, 5, 0).
    write_vec3(rdram, v, {read_f32(rdram, v) * k, read_f32(rdram, v + 4) * -k, read_f32(rdram, v + 8) * k});
    scale_words(rdram, body + pt::spin, 3, k);
}

} // namespace

void particle_kit::floor_bounce(uint8_t* rdram, vaddr particle, float floor) {
    const vaddr body = particle + pr::body;
    rebound(rdram, particle, floor);
    const float vy = read_f32(rdram, body + pt::velocity + 4);
    // The test uses the speed after the rebound. With a factor of 0.5, a fall at 10 leaves 5 and
    // bounces on, while a fall at 6 leaves 3 and settles.
    if (!((vy < 0 ? -vy : vy) < settle_speed)) return;
    zero_words(rdram, body + pt::velocity, 3);
    zero_words(rdram, body + pt::spin, 3);
    // Clearing the flags alone would not stop a particle moved by particle_integrate, which does
    // not look at them; the zeroed velocity, spin and gravity do.
    store(rdram, body, pt::gravity, 0.0f);
    store(rdram, body, pt::flags, load(rdram, body, pt::flags) & ~settled_off);
}

namespace {

// Ids run from first_id to first_id + choices - 1, which makes 734 to 742 for the first set and
// 440 to 449 for the second.
struct BounceSound {
    uint32_t first_id, choices, volume;
};
constexpr BounceSound bounce_a{734, 9, 12000}, bounce_b{440, 10, 24000};

// A bounce, and on one draw in two a sound where the particle came from.
void bounce_with_sound(uint8_t* rdram, recomp_context* ctx, const BounceSound& sound) {
    // The particle address is taken before any call, because r4 may not survive one.
    const vaddr particle = U32(ctx->r4);
    const Vec3 previous{arg_float(rdram, ctx, 1), arg_float(rdram, ctx, 2), arg_float(rdram, ctx, 3)};
    fn::particle_floor_bounce(rdram, ctx, into(particle), previous.x, previous.y, previous.z, arg_float(rdram, ctx, 4),
                              ptr(arg_word(rdram, ctx, 5)));
    // The id is drawn only if this first draw is odd, so a silent bounce uses one random number
    // and one with a sound uses two.
    if ((draw_u32(rdram, ctx) & 1) != 0) {
        const uint32_t id = sound.first_id + draw_u32(rdram, ctx) % sound.choices;
        // Coordinates lose their fraction toward zero, and negative ones keep their bit pattern in
        // the unsigned word.
        const auto whole = [](float f) { return U32(trunc_w_s(f)); };
        fn::sound_play_3d(rdram, ctx, id, sound.volume, 0u, 0u, 0u, whole(previous.x), whole(previous.y),
                          whole(previous.z), 500u, 1000u);
    }
    // Tells the caller that the particle is kept, whatever the sound call left in r2.
    ctx->r2 = 1;
}

} // namespace

// Applies gravity, movement and spin without testing their flags.
RECOMP_FUNC void particle_integrate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr body = U32(ctx->r4) + pr::body;
    const float dt = read_f32(rdram, character_frame::frame_time), g = load(rdram, body, pt::gravity);
    // Both vectors are read before anything is written, so the position step uses the old
    // velocity.
    const Vec3 p = read_vec3(rdram, body + pt::position), v = read_vec3(rdram, body + pt::velocity);
    // With dt 0.5, vertical speed 10 and gravity -20, the height gains 5 - 2.5 = 2.5 and the speed
    // then drops to 0.
    write_vec3(rdram, body + pt::position, {p.x + v.x * dt, p.y + (v.y * dt + g * dt * dt * 0.5f), p.z + v.z * dt});
    write_f32(rdram, body + pt::velocity + 4, v.y + g * dt);
    particle_kit::spin(rdram, body, dt);
    ctx->r2 = 1;
}

// Moves first and then looks for a floor crossed on the way down. The result in r2 is zero only
// when a landing routine ends the particle.
RECOMP_FUNC void particle_move_simple(uint8_t* rdram, recomp_context* ctx) {
    const vaddr particle = U32(ctx->r4), body = particle + pr::body, contact = particle + pr::contact;
    const Vec3 previous = read_vec3(rdram, body + pt::position);
    fn::particle_integrate(rdram, ctx, into(particle));
    ctx->r2 = 1;
    const uint8_t landing = load(rdram, body, pt::landing);
    const Vec3 now = read_vec3(rdram, body + pt::position);
    // Rising or level particles skip the search, as do those without a landing routine, since a
    // hit would have no effect on them.
    if (!(load(rdram, body, pt::flags) & pf::floor) || landing == 0 || !(now.y < previous.y)) return;
    const float radius = load(rdram, body, pt::radius);
    bool found;
    {
        StackFrame frame(rdram, ctx, 16);
        // The search starts one radius above the old height, at the new x and z, and reaches down
        // to one radius below the new height. Going from 10 to 6 with radius 1 covers 11 down to
        // 5.
        write_vec3(rdram, frame.at(0), {now.x, previous.y + radius, now.z});
        found = fn::floor_find_cached(rdram, ctx, ptr(frame.at(0)), 0u, now.y - radius, into(contact)) != 0;
    }
    // The floor search returned through r2, so the kept result has to be set again before the
    // exits below.
    ctx->r2 = 1;
    if (!found) return;
    const vaddr scenery = load(rdram, contact, floor_contact::object);
    if (scenery != 0 && (read_u8(rdram, scenery + scenery_flags) & scenery_kind_mask) == scenery_lets_through) return;
    // Floats travel as raw bits in integer arguments; the landing routines read them back as
    // arguments 1 to 4, with the floor height as the fourth.
    const gpr keep = call_address(rdram, ctx, particle_kit::routine_of(rdram, pd::landing_routines, landing), particle,
                                  float_bits(previous.x), float_bits(previous.y), float_bits(previous.z),
                                  read_u32(rdram, contact + floor_contact::height), contact + floor_contact::triangle);
    // Only the low byte of the answer counts, sign-extended, so a result of 0x100 ends the
    // particle.
    ctx->r2 = static_cast<int8_t>(U32(keep));
}

RECOMP_FUNC void particle_floor_rebound(uint8_t* rdram, recomp_context* ctx) {
    // Argument 4 is the floor height. There is no settling test here, so small bounces go on where
    // particle_floor_bounce would stop them.
    rebound(rdram, U32(ctx->r4), arg_float(rdram, ctx, 4));
    ctx->r2 = 1;
}

// Stops the particle but leaves gravity and the flags alone, so a particle with gravity starts to
// fall again on the next move and is put back by the next landing.
RECOMP_FUNC void particle_floor_stick(uint8_t* rdram, recomp_context* ctx) {
    const vaddr body = U32(ctx->r4) + pr::body;
    write_f32(rdram, body + pt::position + 4, arg_float(rdram, ctx, 4) + load(rdram, body, pt::radius));
    zero_words(rdram, body + pt::velocity, 3);
    zero_words(rdram, body + pt::spin, 3);
    ctx->r2 = 1;
}

RECOMP_FUNC void particle_floor_bounce(uint8_t* rdram, recomp_context* ctx) {
    particle_kit::floor_bounce(rdram, U32(ctx->r4), arg_float(rdram, ctx, 4));
    ctx->r2 = 1;
}

RECOMP_FUNC void particle_floor_bounce_sound_a(uint8_t* rdram, recomp_context* ctx) {
    bounce_with_sound(rdram, ctx, bounce_a);
}

RECOMP_FUNC void particle_floor_bounce_sound_b(uint8_t* rdram, recomp_context* ctx) {
    bounce_with_sound(rdram, ctx, bounce_b);
}

RECOMP_FUNC void particle_joint_matrix(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), particle = U32(ctx->r5), body = particle + pr::body;
    const vaddr owner = load(rdram, body, pt::owner);
    // The owner is gone, or its slot now holds another character.
    if (owner == 0 || load(rdram, owner, cr::class_word) == 0 || load(rdram, owner, cr::type) == 255 ||
        load(rdram, owner, cr::id) != load(rdram, body, pt::owner_id)) {
        // particle_prepare_frame destroys the particle on -1.
        ctx->r2 = -1;
        return;
    }
    const vaddr joints = load(rdram, owner, cr::joints);
    // Here the owner still exists, so 0 only hides the particle for this frame. All four low idle
    // bits must be set for that; 0x7 is not enough.
    if (joints == 0 || (load(rdram, owner, cr::idle_bits) & 0xF) == 0xF) {
        ctx->r2 = 0;
        return;
    }
    // Joint matrices are 64 bytes each, so joint 3 starts at offset 192.
    const vaddr joint = joints + 64 * uint32_t{load(rdram, particle, pr::joint)};
    if (read_u8(rdram, pd::joints_fixed) != 0) {
        // The joints are already in fixed-point form, and 16 words are one whole matrix.
        copy_words(rdram, out, joint, 16);
    } else {
        StackFrame frame(rdram, ctx, 64);
        FloatMatrix m = read_float_matrix(rdram, joint);
        // The last column is set to 0, 0, 0, 1 before the conversion. This happens in a local
        // copy, so the owner's own joint matrix stays as it was.
        m.at(0, 3) = m.at(1, 3) = m.at(2, 3) = 0.0f;
        m.at(3, 3) = 1.0f;
        write_float_matrix(rdram, frame.at(0), m);
        fn::mtx_to_fixed(rdram, ctx, ptr(frame.at(0)), into(out));
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void particle_owner_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr particle = U32(ctx->r4), body = particle + pr::body, data = U32(ctx->r5);
    // Message 0 with matching owner data is the only one that has an effect here.
    if ((U32(ctx->r6) & 0xFF) != 0) return;
    if (effect_kit::owner_matches(rdram, body + pt::owner.offset, body + pt::owner_id.offset, data)) {
        fn::object_destroy(rdram, ctx, into(particle));
    }
}

RECOMP_FUNC void broadcast_particle_classes(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t data = U32(ctx->r4), message = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 8);
    // The count of 2 in the call below must match the number of class words copied here.
    copy_words(rdram, frame.at(0), pd::classes, 2);
    fn::object_broadcast_classes(rdram, ctx, ptr(frame.at(0)), 2u, ptr(data), message);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(particle_integrate, 0x151337C0, 0xD4),
    GAME_FUNC(particle_move_simple, 0x15133894, 0x140),
    GAME_FUNC(particle_floor_rebound, 0x151339D4, 0x7C),
    GAME_FUNC(particle_floor_stick, 0x15133A50, 0x44),
    GAME_FUNC(particle_joint_matrix, 0x15133A94, 0x104),
    GAME_FUNC(particle_floor_bounce, 0x15133B98, 0xC0),
    GAME_FUNC(particle_floor_bounce_sound_a, 0x15133C58, 0xC8),
    GAME_FUNC(particle_floor_bounce_sound_b, 0x15133D20, 0xC8),
    GAME_FUNC(particle_owner_message, 0x15133DE8, 0x54),
    GAME_FUNC(broadcast_particle_classes, 0x15133E3C, 0x48),
};
} // namespace

extern const FunctionTable particle_motion_functions = functions;

} // namespace game
