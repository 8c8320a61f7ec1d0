// Particles once a frame: the update around the template's routines, the
// general motion routine with its floor and wall tests, and the squash and
// stretch after a hard impact.
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/floor_contact.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/hud/angles.h"
#include "game/modes/object_lists.h"
#include "particle_kit.h"
#include "game/hud/collision_probe.h"

namespace game {

namespace {

namespace pt = particle_template;
namespace pf = particle_flags;
namespace pr = particle;
namespace pd = particle_data;
namespace cr = character_record;
using particle_kit::routine_of;
using particle_kit::speed_of;
using particle_kit::spin;

// Runs a particle's life for one frame. particle_update calls either the impact routine or the
// motion routine from the template's tables, then the extra one, and after that ages, fades and
// bounds-checks the particle; a zero result or a failed check leads to the end routine and the
// destroy. particle_move_collide moves the particle and tests the floor before the wall, since the
// wall probe reads the contact record that the floor search uses. A hard hit sets a pending bit in
// contact_state, and particle_impact_squash plays from that bit back to the stored rest position.
Vec3 position_of(uint8_t* rdram, vaddr body) { return read_vec3(rdram, body + pt::position); }

// Only adds bits, so a floor and a wall impact can be pending together; particle_impact_squash
// clears both.
void set_state(uint8_t* rdram, vaddr particle, uint8_t bits) {
    store(rdram, particle, pr::contact_state, static_cast<uint8_t>(load(rdram, particle, pr::contact_state) | bits));
}

// A hit faster than 1.0 leaves an impact pending for the squash.
bool note_impact(uint8_t* rdram, vaddr particle, uint8_t pending) {
    // This is the length of the whole velocity, so it must be taken before a landing or wall
    // routine turns or stops the motion.
    const float speed = speed_of(rdram, particle + pr::body);
    // The strict test also keeps the division below away from zero and the inverse under 1, on
    // which the squash strength relies.
    if (!(speed > 1.0f)) return false;
    set_state(rdram, particle, pending);
    store(rdram, particle, pr::impact_speed, speed);
    store(rdram, particle, pr::inverse_impact_speed, 1.0f / speed);
    return true;
}

// Called after the contact routine, so that the stored position includes any correction that
// routine made. The squash moves around this point and returns to it.
void keep_rest_position(uint8_t* rdram, vaddr particle, uint32_t flags) {
    if (flags & pf::squash) write_vec3(rdram, particle + pr::rest_position, position_of(rdram, particle + pr::body));
}

// Anything but zero in the low 32 bits keeps the particle, negative values included.
bool kept(gpr result) { return U32(result) != 0; }

// The floor below the previous height at the new x and z; false when a
// contact routine ends the particle.
bool floor_test(uint8_t* rdram, recomp_context* ctx, vaddr particle, const Vec3& previous, vaddr point) {
    const vaddr body = particle + pr::body, contact = particle + pr::contact;
    const uint32_t flags = load(rdram, body, pt::flags);
    const Vec3 now = position_of(rdram, body);
    // The search starts at the old height itself; particle_move_simple starts one radius higher.
    write_vec3(rdram, point, {now.x, previous.y, now.z});
    const float lowest = now.y - load(rdram, body, pt::radius);
    if (fn::floor_find_cached(rdram, ctx, ptr(point), 0u, lowest, into(contact)) == 0) return true;
    const uint8_t source = load(rdram, contact, floor_contact::source);
    const float height = load(rdram, contact, floor_contact::height);
    // World floors count as they are, while objects of the first kind need the solid flag; without
    // it they are passed as if nothing was found.
    if (source == floor_contact::world ||
        (source == floor_contact::objects_a && (load(rdram, contact, floor_contact::flags) & floor_contact::solid))) {
        set_state(rdram, particle, pr::touched_floor);
        // Must come before the landing routine, which may reduce the velocity that is measured
        // here.
        if (flags & pf::squash) note_impact(rdram, particle, pr::floor_impact);
        if (const uint8_t landing = load(rdram, body, pt::landing)) {
            if (!kept(call_address(rdram, ctx, routine_of(rdram, pd::landing_routines, landing), particle,
                                   float_bits(previous.x), float_bits(previous.y), float_bits(previous.z),
                                   float_bits(height), contact + floor_contact::triangle.offset))) {
                return false;
            }
        }
        keep_rest_position(rdram, particle, flags);
    } else if (source == floor_contact::objects_b) {
        // This kind of contact records no impact and no rest position, so it starts no squash;
        // only the surface routine reacts to it.
        set_state(rdram, particle, pr::touched_special);
        if (const uint8_t surface = load(rdram, body, pt::surface)) {
            return kept(call_address(rdram, ctx, routine_of(rdram, pd::surface_routines, surface), particle,
                                     float_bits(previous.x), float_bits(previous.y), float_bits(previous.z),
                                     float_bits(height)));
        }
    }
    return true;
}

// The wall probe: a character-sized record on the console stack, which
// the probe routine reads and moves; false when the wall routine ends
// the particle.
bool wall_test(uint8_t* rdram, recomp_context* ctx, vaddr particle, const Vec3& previous, vaddr probe) {
    const vaddr body = particle + pr::body, contact = particle + pr::contact;
    const uint32_t flags = load(rdram, body, pt::flags);
    const Vec3 now = position_of(rdram, body);
    // The fraction is dropped, so a radius of 2.9 probes as 2 and one below 1 probes as 0.
    const int16_t radius = static_cast<int16_t>(trunc_w_s(load(rdram, body, pt::radius)));
    store(rdram, probe, cr::class_word, 4u);
    write_vec3(rdram, probe + cr::pos.offset, now);
    store(rdram, probe, cr::floor_dist, 1.0f);
    store(rdram, probe, cr::scale_x, 1.0f);
    store(rdram, probe, cr::scale_y, 1.0f);
    store(rdram, probe, cr::bounds_radius, radius);
    store(rdram, probe, cr::bounds_height, radius);
    store(rdram, probe, cr::flags, 0u);
    // The height in the contact record is used only when its in_range flag is set; otherwise a
    // fixed height read from memory stands in for it.
    const bool has_height = (load(rdram, contact, floor_contact::flags) & floor_contact::in_range) != 0;
    store(rdram, probe, cr::floor_y,
          has_height ? load(rdram, contact, floor_contact::height) : read_f32(rdram, pd::probe_floor_height));
    store(rdram, probe, cr::floor_tri, 0u);
    // Copies 18 bytes as nine halfwords.
    for (uint32_t i = 0; i < 18; i += 2) {
        write_u16(rdram, probe + cr::floor_probe.offset + i, read_u16(rdram, contact + floor_contact::triangle.offset + i));
    }
    // A zero result means that no wall was met, and the particle is kept unchanged.
    if (fn::char_col_probe_sets(rdram, ctx, previous.x, previous.y, previous.z, into(probe), 0u, 0u) == 0) {
        return true;
    }
    set_state(rdram, particle, pr::touched_wall);
    if ((flags & pf::squash) && note_impact(rdram, particle, pr::wall_impact)) {
        // The probe started at the particle's new position, so the difference is the push that the
        // wall gave it. Its direction is stored as one byte for the squash.
        const Vec3 pushed = read_vec3(rdram, probe + cr::pos.offset);
        const float angle = fn::atan2f_positive(rdram, ctx, pushed.x - now.x, pushed.z - now.z);
        store(rdram, particle, pr::wall_direction,
              static_cast<uint8_t>(trunc_w_s(angle * read_f32(rdram, pd::wall_angle_factor))));
    }
    if (const uint8_t wall = load(rdram, body, pt::wall)) {
        // The wall routine gets the probe with its pushed position; nothing in this function
        // copies that position to the particle.
        if (!kept(call_address(rdram, ctx, routine_of(rdram, pd::wall_routines, wall), particle, probe,
                               float_bits(previous.x), float_bits(previous.y), float_bits(previous.z)))) {
            return false;
        }
    }
    keep_rest_position(rdram, particle, flags);
    return true;
}

// The angle is cut to a byte, so callers may subtract 64 from a smaller value: 0 - 64 becomes 192.
// The result is read from f0, where the called routine leaves it.
float cosine(uint8_t* rdram, recomp_context* ctx, uint32_t byte_angle) {
    fn::cos_byte_angle(rdram, ctx, byte_angle & 0xFF);
    return ctx->f0.fl;
}

} // namespace

RECOMP_FUNC void particle_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr particle = U32(ctx->r4), body = particle + pr::body;
    // Visibility is earned anew each frame; particle_prepare_frame sets it again after the update.
    store(rdram, body, pt::flags, load(rdram, body, pt::flags) & ~pf::visible);
    bool end = false;
    // Stores the answer in end, so each later step has to test end before it runs.
    const auto run = [&](vaddr table, uint32_t index) {
        end = !kept(call_address(rdram, ctx, routine_of(rdram, table, index), particle));
    };
    // A pending impact takes the place of the motion routine, so the particle does not travel
    // until the squash is over.
    if ((load(rdram, body, pt::flags) & pf::squash) &&
        (load(rdram, particle, pr::contact_state) & (pr::floor_impact | pr::wall_impact))) {
        run(pd::impact_routines, load(rdram, body, pt::impact));
    } else if (const uint8_t motion = load(rdram, body, pt::motion)) {
        run(pd::motion_routines, motion);
    }
    if (const uint8_t extra = load(rdram, body, pt::extra); extra != 0 && !end) run(pd::extra_routines, extra);

    // The routines may have changed the flags.
    const uint32_t flags = load(rdram, body, pt::flags);
    // A life of 3 with 2 ticks per frame goes to 1 and then to -1, which ends the particle. Zero
    // still counts as alive.
    if ((flags & pf::ages) && !end) {
        const int16_t life = static_cast<int16_t>(load(rdram, body, pt::life) - read_s32(rdram, character_frame::frame_ticks));
        store(rdram, body, pt::life, life);
        end = life < 0;
    }
    // The life was just stored, so the fade uses the new value. Alpha can only go down: with life
    // 10 and factor 8 the value is 80, which replaces 255 but not 60.
    if ((flags & pf::fades) && !end && load(rdram, body, pt::life) < load(rdram, body, pt::fade_start)) {
        const int32_t value = low32(int64_t{load(rdram, body, pt::life)} * load(rdram, body, pt::fade_factor));
        if (value < load(rdram, body, pt::alpha)) store(rdram, body, pt::alpha, static_cast<uint8_t>(value));
    }
    // A particle with a fixed matrix is not tested against the world bounds.
    if (!end && !(flags & pf::fixed_matrix)) {
        end = fn::pos_in_world_bounds(rdram, ctx, ptr(body + pt::position)) == 0;
    }
    if (!end) return;
    // The end routine runs before the destroy because it still needs the particle's data. Its
    // result is ignored.
    if (const uint8_t routine = load(rdram, body, pt::end)) {
        call_address(rdram, ctx, routine_of(rdram, pd::end_routines, routine), particle);
    }
    fn::object_destroy(rdram, ctx, into(particle));
}

RECOMP_FUNC void particle_move_collide(uint8_t* rdram, recomp_context* ctx) {
    const vaddr particle = U32(ctx->r4), body = particle + pr::body;
    const float dt = read_f32(rdram, character_frame::frame_time);
    // The flags are read once, so this move follows the state at its start; floor_test and
    // wall_test read them afresh.
    const uint32_t flags = load(rdram, body, pt::flags);
    const Vec3 previous = position_of(rdram, body);
    // The speed changes before the position, unlike in particle_integrate. With dt 0.5, speed 10
    // and gravity -20, the speed becomes 0 and the height does not change in this step.
    if (flags & pf::gravity) {
        const vaddr vy = body + pt::velocity + 4;
        write_f32(rdram, vy, read_f32(rdram, vy) + load(rdram, body, pt::gravity) * dt);
    }
    if (flags & pf::move) {
        for (uint32_t axis = 0; axis < 12; axis += 4) {
            const vaddr p = body + pt::position + axis;
            write_f32(rdram, p, read_f32(rdram, p) + read_f32(rdram, body + pt::velocity + axis) * dt);
        }
    }
    if (flags & pf::spin) spin(rdram, body, dt);
    // Kept is the answer for a particle without surface tests, which leaves at the next line.
    ctx->r2 = 1;
    if (!(flags & pf::surfaces)) return;
    // One stack frame holds both the search point in its first 16 bytes and the probe record after
    // it.
    StackFrame frame(rdram, ctx, 16 + cr::size);
    const vaddr point = frame.at(0), probe = frame.at(16);
    // The order matters: the wall probe copies floor data from the contact record, and a particle
    // ended by its landing routine must not reach the wall test.
    const bool keep = floor_test(rdram, ctx, particle, previous, point) &&
                      (!(flags & pf::wall) || wall_test(rdram, ctx, particle, previous, probe));
    ctx->r2 = keep ? 1 : 0;
}

RECOMP_FUNC void particle_impact_squash(uint8_t* rdram, recomp_context* ctx) {
    const vaddr particle = U32(ctx->r4), body = particle + pr::body;
    ctx->r2 = 1;  // the particle is kept, set again after the calls below
    // The scale starts at 1 each time, so deformation does not build up over frames and the last
    // step leaves the particle undeformed.
    for (uint32_t axis = 0; axis < 12; axis += 4) write_f32(rdram, body + pt::scale + axis, 1.0f);
    if (load(rdram, body, pt::flags) & pf::spin) spin(rdram, body, read_f32(rdram, character_frame::frame_time));
    const float inverse = load(rdram, particle, pr::inverse_impact_speed);
    // Harder hits play more slowly. Speed 16 has the inverse 0.0625 and steps by 36 a tick, so the
    // phase runs 36, 72, 108 and is over at 144; speed 4 steps by 144 and is over after one tick.
    const int64_t step = int64_t{trunc_w_s(576.0f * inverse)} * read_s32(rdram, character_frame::frame_ticks);
    const uint8_t phase = static_cast<uint8_t>(load(rdram, particle, pr::squash_phase) + step);
    const Vec3 rest = read_vec3(rdram, particle + pr::rest_position);
    const uint8_t state = load(rdram, particle, pr::contact_state);
    // Half a turn is the whole squash. The position goes back to rest exactly, and with both
    // impact bits clear the next update uses the motion routine again.
    if (phase >= 128) {
        write_vec3(rdram, body + pt::position, rest);
        store(rdram, particle, pr::squash_phase, 0);
        store(rdram, particle, pr::contact_state, static_cast<uint8_t>(state & ~(pr::floor_impact | pr::wall_impact)));
        return;
    }
    store(rdram, particle, pr::squash_phase, phase);
    const float radius = load(rdram, body, pt::radius);
    // Taking the cosine 64 steps back gives a sine, which is 0 at phase 0, highest at 64 and 0
    // again at 128. A rebound of 0.5 and an inverse of 0.0625 give a peak of 0.5 * 0.9375 =
    // 0.46875.
    const float a = (1.0f - load(rdram, body, pt::rebound)) * (1.0f - inverse) * cosine(rdram, ctx, phase - 64u);
    const vaddr scale = body + pt::scale, position = body + pt::position;
    if (state & pr::floor_impact) {
        write_vec3(rdram, scale, {1.0f + a, 1.0f - a, 1.0f + a});
        // Lowering the centre by the height lost keeps the underside still: rest.y - a * radius
        // less the half height (1 - a) * radius is rest.y - radius.
        write_f32(rdram, position + 4, rest.y - a * radius);
    }
    if (state & pr::wall_impact) {
        const uint8_t w = load(rdram, particle, pr::wall_direction);
        // The scale is read back because a floor impact may have set it just above. With a at 0.25
        // and both impacts pending, x and y each come to 0.9375.
        const Vec3 s = read_vec3(rdram, scale);
        write_vec3(rdram, scale, {s.x * (1.0f - a), s.y * (1.0f + a), s.z * (1.0f - a)});
        // Shifts the centre along the stored direction by the same a * radius. The cosine serves
        // x, and the cosine taken 64 steps back, which is the sine, serves z.
        write_f32(rdram, position, rest.x - a * radius * cosine(rdram, ctx, w));
        write_f32(rdram, position + 8, rest.z + a * radius * cosine(rdram, ctx, w - 64u));
    }
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(particle_update, 0x151321D0, 0),
    GAME_FUNC(particle_move_collide, 0x15132DDC, 0),
    GAME_FUNC(particle_impact_squash, 0x151332DC, 0),
};
} // namespace

extern const FunctionTable particle_update_functions = functions;

} // namespace game
