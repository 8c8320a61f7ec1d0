// Particle emitters: creation from 49 arguments, the volley timer, and the
// candidate procedure whose random draws come in a fixed order (the order is
// part of the behaviour: every other caller shares the generator).
#include "game/sprite_particles/particle_emitters.h"

#include <array>

#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/sprite_particles/emitter_particles.h"
#include "game/gfx/matrix.h"
#include "game/hud/angles.h"
#include "game/modes/object_lists.h"
#include "emitter_args.h"

namespace game {

namespace {

namespace pe = particle_emitter;
namespace ped = particle_emitter_data;
namespace fl = emitter_flags;

constexpr uint32_t heap_owner_level = 1;

using sprite_particles::byte_cos;
using sprite_particles::byte_sin;
using sprite_particles::trunc16;
using Vec = sprite_particles::Direction;

// What one candidate becomes.
struct Spawn {
    int16_t x = 0, y = 0, z = 0;
    int16_t speed_y = 0;
    std::array<uint8_t, 4> motion{};  // x speed high, low, z speed high, low
};

// Keeps the low 16 bits of each speed, high byte first: vx = -2 is 0xFFFE and gives 0xFF, 0xFE.
void set_motion(Spawn& s, int32_t vx, int32_t vz) {
    s.motion = {static_cast<uint8_t>(vx >> 8), static_cast<uint8_t>(vx), static_cast<uint8_t>(vz >> 8),
                static_cast<uint8_t>(vz)};
}

// Decides whether a candidate becomes a particle. A chance of 0 passes without a draw; otherwise
// one byte is drawn and must be below the threshold, so 64 passes for 64 of 256 values and even
// 255 can fail.
bool chance_passes(uint8_t* rdram, recomp_context* ctx, vaddr e) {
    const uint32_t chance = load(rdram, e, pe::chance);
    if (chance == 0) return true;
    const uint32_t r = draw_u32(rdram, ctx) & 0xFF;
    uint32_t threshold = chance;
    // An initial-life byte of 0 (a life that is a multiple of 256) leaves
    // nothing to scale by: the chance stands as given.
    const uint32_t initial = load(rdram, e, pe::initial_life);
    if ((load(rdram, e, pe::flags) & fl::chance_by_life) && initial != 0) {
        // Scales the chance by the life left, so the emitter thins out as it ages: chance 100 with
        // life 50 of an initial 200 gives 25. Multiplying before dividing keeps the precision.
        threshold = load(rdram, e, pe::life) * chance / initial;
    }
    return r < threshold;
}

// Start point of an emitter not tied to a character. It is worked out again for each candidate, so
// with a follow flag the particles track whatever the address holds at that moment.
Spawn fixed_source(uint8_t* rdram, vaddr e) {
    const uint16_t flags = load(rdram, e, pe::flags);
    const int16_t x = load(rdram, e, pe::position[0]), y = load(rdram, e, pe::position[1]);
    const int16_t z = load(rdram, e, pe::position[2]);
    // With a follow flag, position[0] and position[1] are the high and low half of a guest
    // address, and position[2] is a height added to y. Halves 0x8012 and 0x3456 give 0x80123456.
    // The casts to uint16_t stop a negative low half from spilling ones into the high half.
    const vaddr a = (uint32_t{static_cast<uint16_t>(x)} << 16) | static_cast<uint16_t>(y);
    Spawn s;
    if (flags & fl::follow_halfwords) {
        s.x = read_s16(rdram, a);
        s.y = static_cast<int16_t>(read_s16(rdram, a + 2) + z);
        s.z = read_s16(rdram, a + 4);
    } else if (flags & fl::follow_floats) {
        s.x = trunc16(read_f32(rdram, a));
        s.y = trunc16(read_f32(rdram, a + 4) + z);
        s.z = trunc16(read_f32(rdram, a + 8));
    } else {
        s = {x, y, z};
    }
    return s;
}

// From a character's joint: the start point and the motion between the two
// attach points, less the character's own forward motion. False when the
// character has no joint matrices.
bool character_source(uint8_t* rdram, recomp_context* ctx, vaddr e, Spawn& s) {
    const vaddr character = ped::character_records + character_record::size * load(rdram, e, pe::character_slot);
    const vaddr joints = read_u32(rdram, character + ped::character_joints);
    // Leaves before any draw of this function; run_candidate then drops the candidate, though its
    // chance draw has been spent.
    if (joints == 0) return false;
    // For a character emitter position[0] is an index into the attach points, not a coordinate. A
    // record holds two points of three halfwords each, then a mask at offset 12.
    const vaddr p = ped::emitter_attach_points +
                    ped::attach_point_size * static_cast<uint16_t>(load(rdram, e, pe::position[0]));
    Vec a{static_cast<float>(read_s16(rdram, p)), static_cast<float>(read_s16(rdram, p + 2)),
          static_cast<float>(read_s16(rdram, p + 4))};
    Vec b{static_cast<float>(read_s16(rdram, p + 6)), static_cast<float>(read_s16(rdram, p + 8)),
          static_cast<float>(read_s16(rdram, p + 10))};
    // A nonzero mask pushes the second point a random distance along z, which varies speed and
    // direction: mask 15 adds 0 to 15. A zero mask makes no draw.
    if (const int32_t mask = read_s16(rdram, p + 12); mask != 0) {
        b.z += static_cast<float>(draw_u32(rdram, ctx) & static_cast<uint32_t>(mask));
    }
    const vaddr matrix = joints + 64 * load(rdram, e, pe::joint);
    StackFrame frame(rdram, ctx, 24);
    // Transforms a point by the joint's matrix. The results come back through three frame slots
    // that the next call overwrites, so they are copied out at once.
    auto carry = [&](Vec v) {
        fn::mtx_xform_point(rdram, ctx, ptr(matrix), v.x, v.y, v.z, into(frame.at(0)), into(frame.at(4)),
                            into(frame.at(8)));
        return Vec{read_f32(rdram, frame.at(0)), read_f32(rdram, frame.at(4)), read_f32(rdram, frame.at(8))};
    };
    const Vec a2 = carry(a), b2 = carry(b);
    // The speed is eight times the distance between the transformed points, in 8.8 units: 10 units
    // apart gives 80, or 0.3125 units per tick.
    Vec v{8 * (b2.x - a2.x), 8 * (b2.y - a2.y), 8 * (b2.z - a2.z)};
    s.speed_y = trunc16(v.y);
    // Takes the high byte of the 16-bit heading and turns it into the angle used below, modulo
    // 256: 0x4000 gives 0 and 0x8000 gives 192.
    const uint32_t heading = (64 - (read_u16(rdram, character + ped::character_heading) >> 8)) & 0xFF;
    const float speed = read_f32(rdram, character + ped::character_speed);
    // Only x and z are corrected for the character's motion; the vertical speed keeps its value
    // from the attach points.
    v.x -= speed * byte_sin(rdram, ctx, heading) * 64;
    v.z -= speed * byte_cos(rdram, ctx, heading) * 64;
    s.x = trunc16(a2.x);
    s.y = trunc16(a2.y);
    s.z = trunc16(a2.z);
    set_motion(s, trunc16(v.x), trunc16(v.z));
    return true;
}

// Moves the start point along a random direction and replaces the speeds with ones in that same
// direction, including those set by character_source.
void launch(uint8_t* rdram, recomp_context* ctx, vaddr e, Spawn& s) {
    const Vec d = sprite_particles::unit_direction(rdram, ctx, load(rdram, e, pe::flags));
    // The factor 16 brings the speed to 8.8 units: launch_speed 50 gives 800, or 3.125 units per
    // tick. The offset is in whole units.
    const float speed = 16.0f * load(rdram, e, pe::launch_speed);
    const float offset = load(rdram, e, pe::launch_offset);
    s.y = trunc16(s.y + offset * d.y);
    s.speed_y = trunc16(speed * d.y);
    // Removing this draw would shift the results of all draws that follow it.
    draw_u32(rdram, ctx);  // drawn and not used
    s.x = trunc16(s.x + offset * d.x);
    s.z = trunc16(s.z + offset * d.z);
    set_motion(s, trunc16(speed * d.x), trunc16(speed * d.z));
}

// A scatter offset: an angle and a distance below amount.
std::pair<uint32_t, float> scatter(uint8_t* rdram, recomp_context* ctx, uint32_t amount) {
    // The angle is drawn before the distance. With amount 10, a distance draw of 0x8000 gives 5.0;
    // the result stays below 10.
    const uint32_t angle = draw_u32(rdram, ctx) & 0xFF;
    return {angle, static_cast<float>(draw_u32(rdram, ctx) & 0xFFFF) * static_cast<float>(amount) / 65536.0f};
}

// random mod range, or 0 without a draw when the range is 0.
uint32_t ranged(uint8_t* rdram, recomp_context* ctx, uint32_t range) {
    // Skipping the draw at range 0 differs from draw_mod in the bursts, which draws regardless;
    // swapping one for the other would change the random sequence.
    return range != 0 ? draw_u32(rdram, ctx) % range : 0;
}

// Turns one candidate into a particle, or into nothing. The stages draw in this order: chance,
// source, launch, scatter radius, scatter height, width, height, vertical speed, motion bytes. A
// stage that is switched off draws nothing, so an emitter's settings also decide how far the
// generator advances.
void run_candidate(uint8_t* rdram, recomp_context* ctx, vaddr e, uint32_t class_flag) {
    if (!chance_passes(rdram, ctx, e)) return;
    const uint16_t flags = load(rdram, e, pe::flags);
    Spawn s;
    if (load(rdram, e, pe::character_slot) == pe::no_character) {
        s = fixed_source(rdram, e);
    } else if (!character_source(rdram, ctx, e, s)) {
        return;
    }
    if (flags & fl::launch) launch(rdram, ctx, e, s);
    if (const uint32_t radius = load(rdram, e, pe::scatter_radius); radius != 0) {
        const auto [angle, r] = scatter(rdram, ctx, radius);
        s.x = trunc16(s.x + r * byte_sin(rdram, ctx, angle));
        s.z = trunc16(s.z + r * byte_cos(rdram, ctx, angle));
    }
    if (const uint32_t height = load(rdram, e, pe::scatter_height); height != 0) {
        const auto [angle, r] = scatter(rdram, ctx, height);
        // Here the offset is truncated before it is added, while x and z truncate the sum. From 10
        // with an offset of -0.5, y stays 10 but x becomes 9.
        s.y = static_cast<int16_t>(s.y + trunc16(r * byte_sin(rdram, ctx, angle)));
    }
    const uint32_t k = ranged(rdram, ctx, static_cast<uint32_t>(int32_t{load(rdram, e, pe::width_range)}));
    const int16_t w = static_cast<int16_t>(load(rdram, e, pe::width) + k);
    int16_t h = load(rdram, e, pe::height);
    // uniform_size adds the width's random part to the height as well, without a second draw: base
    // 100 by 80 with k = 7 becomes 107 by 87, and height_range is ignored.
    if (flags & fl::uniform_size) {
        h = static_cast<int16_t>(h + k);
    } else {
        h = static_cast<int16_t>(h + ranged(rdram, ctx, static_cast<uint32_t>(int32_t{load(rdram, e, pe::height_range)})));
    }
    // Without either flag the configured speeds replace the motion found by character_source, so
    // such an emitter takes only its start point from the character.
    if (!(flags & (fl::launch | fl::keep_attach_motion))) {
        s.speed_y = static_cast<int16_t>(load(rdram, e, pe::speed_y) + ranged(rdram, ctx, load(rdram, e, pe::speed_y_range)));
        for (uint32_t i = 0; i < 4; i++) {
            // Each byte of the two speeds varies by itself, and the sum is held at 255 so that it
            // cannot wrap: 250 + 10 gives 255, not 4.
            const uint32_t v = load(rdram, e, pe::motion_base[i]) + ranged(rdram, ctx, load(rdram, e, pe::motion_range[i]));
            s.motion[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
    sprite_particles::ParticleArgs p;
    p.x = s.x;
    p.y = s.y;
    p.z = s.z;
    p.sprite = load(rdram, e, pe::looks[0]);
    p.frame = load(rdram, e, pe::looks[1]);
    for (uint32_t i = 0; i < 3; i++) p.colour[i] = load(rdram, e, pe::looks[2 + i]);
    p.alpha = load(rdram, e, pe::looks[5]);
    for (uint32_t i = 0; i < 3; i++) p.env[i] = load(rdram, e, pe::looks[6 + i]);
    p.kind = load(rdram, e, pe::looks[9]);
    for (uint32_t i = 0; i < 4; i++) p.motion[i] = s.motion[i];
    for (uint32_t i = 0; i < 6; i++) p.behaviour[i] = load(rdram, e, pe::behaviour_bytes[i]);
    p.width = w;
    p.height = h;
    p.timer = load(rdram, e, pe::particle_timer);
    p.speed_y = s.speed_y;
    p.class_flag = class_flag;
    p.timed_action = load(rdram, e, pe::timed_action);
    // The particle takes its tag and group from the emitter's own bytes at 0x0C and 0x01.
    sprite_particles::create_particle(rdram, ctx, p, read_u8(rdram, e + 0x0C), read_u8(rdram, e + 0x01));
}

} // namespace

namespace sprite_particles {

// The cast wraps the angle to one byte, so callers may pass negative or large values: -1 becomes
// 255.
float byte_sin(uint8_t* rdram, recomp_context* ctx, uint32_t angle) {
    return fn::byte_angle_sinf(rdram, ctx, static_cast<uint8_t>(angle));
}

float byte_cos(uint8_t* rdram, recomp_context* ctx, uint32_t angle) {
    return fn::byte_angle_cosf(rdram, ctx, static_cast<uint8_t>(angle));
}

// Wraps random_unit_direction for host code: the guest routine writes its three floats into this
// frame, and they are read back before the frame ends.
Direction unit_direction(uint8_t* rdram, recomp_context* ctx, uint32_t flags) {
    StackFrame frame(rdram, ctx, 16);
    fn::random_unit_direction(rdram, ctx, static_cast<uint8_t>(flags), into(frame.at(0)), into(frame.at(4)),
                              into(frame.at(8)));
    return {read_f32(rdram, frame.at(0)), read_f32(rdram, frame.at(4)), read_f32(rdram, frame.at(8))};
}

} // namespace sprite_particles

// Collects the arguments before any nested call, creates the object and fills its fields. If
// object_create returns 0, nothing is stored and r2 is 0.
RECOMP_FUNC void particle_emitter_create(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[49];
    for (unsigned i = 0; i < 49; i++) a[i] = arg_word(rdram, ctx, i);
    StackFrame frame(rdram, ctx, 24);
    const bool alt = a[44] != 0;
    const vaddr e = U32(fn::object_create(rdram, ctx, alt ? pe::class_alt : pe::class_plain, a[48], pe::size, 0u,
                                          a[47] & 0xFF, heap_owner_level));
    if (e != 0) {
        for (uint32_t i = 0; i < 3; i++) store(rdram, e, pe::position[i], a[i]);
        // These 24 consecutive bytes cover the 10 looks, 4 motion bases, 4 motion ranges and 6
        // behaviour bytes that run_candidate reads, so the argument order must match the record's
        // layout.
        for (uint32_t i = 0; i < 24; i++) write_u8(rdram, e + pe::looks + i, static_cast<uint8_t>(a[3 + i]));
        const RecordField<int16_t> sizes[] = {pe::width, pe::height, pe::width_range, pe::height_range};
        for (uint32_t i = 0; i < 4; i++) store(rdram, e, sizes[i], a[27 + i]);
        store(rdram, e, pe::life, a[31]);
        store(rdram, e, pe::initial_life, a[31]);
        store(rdram, e, pe::scatter_radius, a[32]);
        store(rdram, e, pe::scatter_height, a[33]);
        store(rdram, e, pe::character_slot, a[34]);
        store(rdram, e, pe::particle_timer, a[35]);
        store(rdram, e, pe::speed_y, a[36]);
        store(rdram, e, pe::speed_y_range, a[37]);
        store(rdram, e, pe::flags, a[38]);
        store(rdram, e, pe::interval, a[39]);
        store(rdram, e, pe::chance, a[40]);
        const uint8_t count = static_cast<uint8_t>(a[41]);
        // The count is cut to a byte before the cap is applied, so 256 becomes 0 and not
        // alt_max_count.
        store(rdram, e, pe::count, alt && count > pe::alt_max_count ? pe::alt_max_count : count);
        store(rdram, e, pe::launch_speed, a[42]);
        store(rdram, e, pe::launch_offset, a[43]);
        store(rdram, e, pe::joint, a[45]);
        store(rdram, e, pe::timed_action, a[46]);
        // A countdown of 0 goes negative on the first update with a nonzero tick count, so the
        // first volley comes at once.
        store(rdram, e, pe::countdown, 0);
    }
    ctx->r2 = reg_of(e);
}

RECOMP_FUNC void particle_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    const uint32_t class_flag = read_u8(rdram, e) == pe::class_plain ? 0 : 1;
    const int32_t ticks = read_s32(rdram, emitter_particle_data::frame_ticks);
    int32_t c = int32_t{load(rdram, e, pe::countdown)} - ticks;
    // Catches up on volleys missed in a long frame: from 0 with interval 4 and 10 ticks, c goes
    // -10, -6, -2, 2 and three volleys fire. Interval 0 resets c to 0, which ends the loop after
    // one volley per update.
    while (c < 0) {
        const int32_t interval = load(rdram, e, pe::interval);
        c = interval != 0 ? c + interval : 0;
        const uint32_t count = load(rdram, e, pe::count);
        for (uint32_t i = 0; i < count; i++) run_candidate(rdram, ctx, e, class_flag);
    }
    store(rdram, e, pe::countdown, c);
    const uint16_t life = load(rdram, e, pe::life);
    if (life == pe::endless) return;
    // Life is reduced after the volleys, so the last update still emits and chance_by_life sees
    // the value from before this frame. Nothing may touch e after object_destroy.
    if (const int32_t left = int32_t{life} - ticks; left > 0) {
        store(rdram, e, pe::life, left);
    } else {
        fn::object_destroy(rdram, ctx, into(e));
    }
}

// Writes a vector of length 1 from two draws, the angle from the y axis and then the angle round
// it. upper_half limits the first to 0 to 63, a quarter turn, which keeps y positive; otherwise it
// reaches 127.
RECOMP_FUNC void random_unit_direction(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t flags = U32(ctx->r4) & 0xFF;
    // The output addresses are saved first because the sine and cosine calls below use the same
    // ctx registers.
    const vaddr out[3] = {U32(ctx->r5), U32(ctx->r6), U32(ctx->r7)};
    StackFrame frame(rdram, ctx, 24);
    const uint32_t polar = draw_u32(rdram, ctx) & ((flags & fl::upper_half) ? 0x3F : 0x7F);
    const float y = byte_cos(rdram, ctx, polar), s = byte_sin(rdram, ctx, polar);
    const uint32_t azimuth = draw_u32(rdram, ctx) & 0xFF;
    write_f32(rdram, out[0], s * byte_sin(rdram, ctx, azimuth));
    write_f32(rdram, out[1], y);
    write_f32(rdram, out[2], s * byte_cos(rdram, ctx, azimuth));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(particle_emitter_create, 0x1516D99C, 0),
    GAME_FUNC(particle_emitter_update, 0x1516DB90, 0),
    GAME_FUNC(random_unit_direction, 0x15170034, 0),
};
} // namespace

// extern gives this const table external linkage, so that code outside this translation unit can
// refer to it.
extern const FunctionTable particle_emitter_functions = functions;

} // namespace game
