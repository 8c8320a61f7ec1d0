/*
 * Spawns sprays of bouncing particles with droplet trails, and the debris, splats, decals and
 * ground splashes used around characters. The routines take their arguments from the registers and
 * stack in ctx and work on objects and frame slots in rdram. For a spray, a burst record becomes a
 * set of random draws, the draws become a particle template, and the template becomes a particle
 * linked to a trail emitter. The tick, landing and removal routines then share that link and clear
 * it once the emitter is destroyed. Ground and joint bursts instead fill angle and range blocks in
 * a stack frame and pass their addresses on.
 */
#include "game/spray_effects/spray_debris.h"

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/attach_effects/bursts.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/debris_effects/image_passes.h"
#include "game/debris_effects/landing.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/random_effects.h"
#include "game/effects/debris_class.h"
#include "game/effects/decals.h"
#include "game/effects/emitters.h"
#include "game/effects/floor_debris.h"
#include "game/effects/particles.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_lists.h"
#include "game/type_effects/ranged_sprays.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/debris_effects/rumble.h"

namespace game {

namespace {
namespace sp = spray_params;
namespace spp = spray_particle;
namespace sd = spray_burst_data;
namespace cr = character_record;

// Routines of other subsystems these bursts hand their work to.
constexpr vaddr frame_time_inverse = 0x800BE9A8;

// Bytes cleared for a range descriptor. The frames below leave room for it: with ranges at 0x50 it
// ends at 0x9C, just under the point at 0xA0.
constexpr uint32_t ranges_size = 76;

// Particle object offsets (the template from +0x10).
constexpr RecordField<float> p_radius{0x10}, p_bounce{0x14}, p_size{0x18}, p_y{0x3C};
// Each is the template offset plus 0x10: the start point written at template 0x28 is read here at
// 0x38, velocity 0x34 at 0x44, spin 0x40 at 0x50. Change fill_template and these together.
constexpr uint32_t p_position = 0x38, p_velocity = 0x44, p_spin = 0x50;
constexpr RecordField<float> p_vy{0x48};
constexpr RecordField<uint32_t> p_flags{0x60};
constexpr RecordField<int16_t> p_life{0x64};
// Cleared from the particle's flags when it comes to rest. The template's 0x21E9 becomes 0x2180.
constexpr uint32_t resting_clears = 0x6F;  // collision mode, gravity, motion, spin
// Shared by the template, the tick and the landing code. A resting particle's life is cut to this
// value, and the tick drops the trail once life is below it.
constexpr int16_t fade_window = 32;

// FloorContact fields.
constexpr RecordField<float> fc_height{0x00};
constexpr uint32_t fc_triangle = 0x04;
constexpr RecordField<uint8_t> fc_source{0x1D};
constexpr uint8_t moving_mesh = 3;

// Byte angle: 256 steps make a full turn. The mask lets callers pass differences that went below
// zero, so yaw 10 less 64 wraps to 202. The result must be read from f0 before another call
// replaces it.
float table_angle(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::cos_byte_angle(rdram, ctx, a & 0xFF);
    return ctx->f0.fl;
}

// Base plus a random share of range, using up one draw. A negative range runs downwards from the
// base: -1 with range -1 and a draw of 0.5 gives -1.5.
float unit_range(uint8_t* rdram, recomp_context* ctx, float base, float range) {
    return base + draw_unit(rdram, ctx) * range;
}

// Clears whole words, so a byte count that isn't a multiple of four is rounded up.
void zero(uint8_t* rdram, vaddr at_, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, at_ + i, 0);
}

// Called from the tick, the landing and the removal of a particle, in whatever order they come.
// Zeroing the link after the destroy makes later calls return early, so the emitter is destroyed
// once.
void drop_trail(uint8_t* rdram, recomp_context* ctx, vaddr particle) {
    const vaddr piece = load(rdram, particle, spp::trail);
    if (piece == 0) return;
    fn::object_destroy(rdram, ctx, into(piece));
    store(rdram, particle, spp::trail, 0u);
}

// Upper bound for the in_ram checks that come before the tail fields are read or written.
constexpr uint32_t particle_end = spp::ring_life_range.offset + 2;  // the fixed part and its tail

// One particle's draws, in the order the burst makes them, and what they
// give: its start point and velocity, size, gravity and two spin rates.
struct SprayParticle {
    // The start point and velocity are in world axes with y up; size also scales the particle's
    // radius and its trail.
    Vec3 start, v;
    float size, gravity, spin_a, spin_b;
};

// The sequence of draws is part of the result: moving one gives other random numbers to the values
// after it. Mode 0 takes two draws for velocity, modes 1 and 3 take one, and mode 2 takes none, so
// the size draw that follows shifts with the mode.
SprayParticle spray_particle_draws(uint8_t* rdram, recomp_context* ctx, vaddr rec, uint32_t mode) {
    const uint32_t yaw = U32(draw_range(rdram, ctx, load(rdram, rec, sp::yaw), load(rdram, rec, sp::yaw_range))) & 0xFF;
    const uint32_t pitch =
        U32(draw_range(rdram, ctx, load(rdram, rec, sp::pitch), load(rdram, rec, sp::pitch_range))) & 0xFF;
    const float r = draw_unit(rdram, ctx) * load(rdram, rec, sp::radius);
    // The two lookups are a quarter turn (64 steps) apart, which makes them a sine and cosine pair
    // up to sign.
    const float sy = table_angle(rdram, ctx, yaw), cy = -table_angle(rdram, ctx, yaw - 64);
    const float sp_ = table_angle(rdram, ctx, pitch), cp = -table_angle(rdram, ctx, pitch - 64);
    // Unit direction built from both angles. Pitch 0 is level and pitch -64 points straight up:
    // sp_ is then 0 and cp is 1. Yaw 0 at pitch 0 gives (0, 0, 1).
    const Vec3 u{-sp_ * cy, cp, sp_ * sy};
    const Vec3 c = read_vec3(rdram, rec + sp::centre);
    const Vec3 fixed = read_vec3(rdram, rec + sp::vector);
    // Kept as a lambda so that the draw is made only in the modes that use a speed.
    const auto speed = [&] { return unit_range(rdram, ctx, load(rdram, rec, sp::speed), load(rdram, rec, sp::speed_range)); };
    SprayParticle d{};
    // Moves the start out from the centre by a random part of the radius, along the same direction
    // mode 1 uses for its velocity.
    d.start = {c.x + r * u.x, c.y + r * u.y, c.z + r * u.z};
    switch (mode) {
    // Horizontal speed follows yaw alone and the upward speed is drawn by itself, so pitch affects
    // the start point but not the velocity.
    case 0: {
        const float s = speed();
        const float vy = unit_range(rdram, ctx, load(rdram, rec, sp::rise), load(rdram, rec, sp::rise_range));
        d.v = {-s * cy, vy, s * sy};
        break;
    }
    case 1: {
        const float s = speed();
        d.v = {s * u.x, s * u.y, s * u.z};
        break;
    }
    case 2: d.v = fixed; break;
    // The record's vector gives the direction and is not normalised here, so its length multiplies
    // the drawn speed.
    case 3: {
        const float s = speed();
        d.v = {s * fixed.x, s * fixed.y, s * fixed.z};
        break;
    }
    default: d.v = {0.0f, 0.0f, 0.0f}; break;  // no caller passes another mode
    }
    d.size = unit_range(rdram, ctx, load(rdram, rec, sp::size_base), load(rdram, rec, sp::size_range));
    d.gravity = unit_range(rdram, ctx, load(rdram, rec, sp::gravity), load(rdram, rec, sp::gravity_range));
    // Both rates come from the same base and range but from separate draws, so they normally
    // differ.
    d.spin_a = unit_range(rdram, ctx, load(rdram, rec, sp::spin), load(rdram, rec, sp::spin_range));
    d.spin_b = unit_range(rdram, ctx, load(rdram, rec, sp::spin), load(rdram, rec, sp::spin_range));
    return d;
}

// One template slot is reused for the whole burst, so it is cleared first; fields not written here
// stay zero and nothing carries over from the particle before.
void fill_template(uint8_t* rdram, vaddr t, vaddr rec, const SprayParticle& d) {
    zero(rdram, t, particle_template::size);
    // Radius of the particle, which land() adds to the floor height. Size 0.5 gives 15.
    write_f32(rdram, t + 0x00, 30.0f * d.size);
    // Copied as raw bits. The landing code reads the same word back as the float that scales
    // velocity and spin at a bounce.
    write_u32(rdram, t + 0x04, read_u32(rdram, sd::bounce));
    write_f32(rdram, t + 0x08, d.size);
    write_f32(rdram, t + 0x0C, d.size);
    write_vec3(rdram, t + 0x1C, {1.0f, 1.0f, 1.0f});
    write_vec3(rdram, t + 0x28, d.start);
    write_vec3(rdram, t + 0x34, d.v);
    write_f32(rdram, t + 0x40, d.spin_a);
    write_f32(rdram, t + 0x48, d.spin_b);
    write_f32(rdram, t + 0x4C, d.gravity);
    write_u32(rdram, t + 0x50, 0x21E9);
    write_u16(rdram, t + 0x54, static_cast<uint16_t>(load(rdram, rec, sp::life)));
    write_u16(rdram, t + 0x56, sd::sprite);
    write_u8(rdram, t + 0x60, 255);
    write_u8(rdram, t + 0x61, sd::callback_tick);
    write_u8(rdram, t + 0x62, sd::callback_spin);
    write_u8(rdram, t + 0x63, sd::callback_floor);
    write_u8(rdram, t + 0x66, sd::callback_removed);
    write_u16(rdram, t + 0x72, static_cast<uint16_t>(fade_window));
    write_u16(rdram, t + 0x74, 7);
}

// Turns an address whose full character record does not fit in RAM into 0, so callers need a
// single zero test for both null and bad pointers.
vaddr character_at(vaddr c) { return in_ram(c, character_record::size) ? c : 0; }

// The joint matrix n of a posed character, or 0: no matrices yet, or the
// model state says it was not posed this frame.
vaddr posed_joint(uint8_t* rdram, vaddr c, uint32_t n) {
    // Only all four low bits set count as not posed; 0x07 still passes.
    if (character_at(c) == 0 || (load(rdram, c, cr::idle_bits) & 0x0F) == 0x0F) return 0;
    const vaddr joints = load(rdram, c, cr::joints);
    // The whole matrix must lie in RAM, not just its first byte, since the address is handed on
    // for a full matrix read.
    return joints != 0 && in_ram(joints + character_record::joint_matrix_size * n, character_record::joint_matrix_size) ? joints + character_record::joint_matrix_size * n : 0;
}

// Debris class 4 without a second character or for types 83 and 165;
// 0 when the class makes no burst; else 1 + the chunk kind.
uint32_t burst_look(uint8_t* rdram, recomp_context* ctx, vaddr s) {
    uint32_t cls = 4;
    if (character_at(s) != 0) {
        const uint8_t type = load(rdram, s, cr::type);
        if (type != 83 && type != 165) cls = U32(fn::func_15134070(rdram, ctx, ptr(s)));
    }
    // Class 99 leaves before the table is read, so it needs no row there.
    if (cls == 99) return 0;
    const uint8_t b = read_u8(rdram, sd::class_bytes + 16 * (cls & 0xFF));
    // Table byte 2 means no burst, 1 gives look 2, and other values give look 1. The caller
    // subtracts one to get kind 1 or 0, which keeps 0 free to mean "nothing".
    return b == 2 ? 0 : b == 1 ? 2 : 1;
}

// Four halfwords, each base followed by its range. Negative angles are kept as two's complement,
// so -63 is stored as 0xFFC1.
void write_angles(uint8_t* rdram, vaddr a, int32_t yaw, int32_t yaw_range, int32_t pitch, int32_t pitch_range) {
    write_u16(rdram, a + 0, static_cast<uint16_t>(yaw));
    write_u16(rdram, a + 2, static_cast<uint16_t>(yaw_range));
    write_u16(rdram, a + 4, static_cast<uint16_t>(pitch));
    write_u16(rdram, a + 6, static_cast<uint16_t>(pitch_range));
}

// The range descriptor: four floats copied from game data, a speed base,
// a speed range from game data, then the integer ranges.
struct Ranges {
    // Game addresses, not values: write_ranges reads four words from floats and one from
    // speed_range.
    vaddr floats, speed_range;
    float speed;
    int16_t count, count_range, pieces, pieces_range, life, life_range;
    uint8_t kind;
};
// Takes the point as a value already read out of rdram, since the block is cleared before the
// point is written and the caller may have used the same block to hold it.
void write_ranges(uint8_t* rdram, vaddr d, const Vec3& p, const Ranges& r) {
    zero(rdram, d, ranges_size);
    write_vec3(rdram, d, p);
    for (uint32_t i = 0; i < 4; i++) write_u32(rdram, d + 0x0C + 4 * i, read_u32(rdram, r.floats + 4 * i));
    write_f32(rdram, d + 0x1C, r.speed);
    write_u32(rdram, d + 0x20, read_u32(rdram, r.speed_range));
    // Stored in this order from 0x24 to 0x33, with the last pair fixed at 155 and 100. The burst
    // descriptor is positional, so reordering the list changes what each number controls.
    const int16_t halves[] = {r.count, r.count_range, r.pieces, r.pieces_range, r.life, r.life_range, 155, 100};
    for (uint32_t i = 0; i < 8; i++) write_u16(rdram, d + 0x24 + 2 * i, static_cast<uint16_t>(halves[i]));
    write_u8(rdram, d + 0x34, r.kind);
    write_f32(rdram, d + 0x38, 0.5f);
    write_u16(rdram, d + 0x3C, 16);
    write_u16(rdram, d + 0x3E, 15);
}

// The ground splash bursts: the small one searches from the character's
// own floor cache, the wide one from fresh contacts at game-data heights.
struct Splash {
    // Members typed vaddr point at floats read when the splash runs, while plain floats are used
    // as they stand. The two height addresses are read only when fresh is set, which is why the
    // small splash can leave them 0.
    vaddr floats, speed_range;
    int32_t spots, spots_range;
    float radius, radius_range;
    vaddr sprite_size, sprite_size_range;
    vaddr scatter_a, scatter_b;
    float scatter_a_base, scatter_a_range, scatter_b_base, scatter_b_range;
    bool fresh;
    vaddr spot_height, scatter_height;
};
// Address of float i in the small splash's table; wide_k does the same for the wide one.
constexpr vaddr splash_k(uint32_t i) { return sd::splash_floats + 4 * i; }
constexpr vaddr wide_k(uint32_t i) { return sd::wide_floats + 4 * i; }
// Initialised by position, so the order must match the struct. In both rows the base sprite size
// sits one slot after its range in game data, for example splash_k(6) and then splash_k(5). Row 0
// is the small splash and row 1 the wide one.
constexpr Splash splashes[] = {
    {splash_k(0), splash_k(4), 7, 5, 90.0f, 59.0f, splash_k(6), splash_k(5), splash_k(7), splash_k(8), 90.0f, 30.0f,
     103.0f, 103.0f, false, 0, 0},
    {wide_k(0), wide_k(4), 12, 5, 110.0f, 100.0f, wide_k(7), wide_k(6), wide_k(9), wide_k(10), 120.0f, 40.0f, 123.0f,
     123.0f, true, wide_k(5), wide_k(8)},
};

// Height is the first word of a contact, so this leaves an empty contact that holds only a
// starting height.
void fresh_contact(uint8_t* rdram, vaddr contact, vaddr height) {
    zero(rdram, contact, floor_contact::size);
    write_u32(rdram, contact, read_u32(rdram, height));
}

// A floor under the point down to `lowest`, on anything but a moving mesh.
bool floor_under(uint8_t* rdram, recomp_context* ctx, const auto& routine, vaddr point, float lowest, vaddr contact) {
    // The source byte is looked at only after a hit, because a failed search need not have filled
    // the contact.
    if (routine(rdram, ctx, ptr(point), 0u, lowest, into(contact)) == 0) return false;
    return load(rdram, contact, fc_source) != moving_mesh;
}

// Works in three stages: one debris burst at the character, a random number of splats or sprites
// in a ring around it, and one scatter of sprites at its centre. Tag and group pass through to the
// last two stages only.
void ground_splash(uint8_t* rdram, recomp_context* ctx, const Splash& s) {
    const vaddr c = character_at(U32(ctx->r4));
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (c == 0) return;
    StackFrame frame(rdram, ctx, 0x130);
    const vaddr contact = frame.at(0x20), angles = frame.at(0x48), ranges = frame.at(0x50);
    const vaddr point = frame.at(0xA0), dx = frame.at(0xB0), dz = frame.at(0xB4), own = frame.at(0xB8);
    const vaddr scatter_contact = frame.at(0xE0);
    // Must come before the burst, which takes this contact. When the splash is not fresh, the same
    // contact also serves the searches for the spots and the scatter.
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
    const Vec3 p = read_vec3(rdram, c + cr::pos.offset);
    write_angles(rdram, angles, 0, 255, -63, 45);
    write_ranges(rdram, ranges, p, {s.floats, s.speed_range, 18.0f, 10, 0, 3, 2, 40, 20, 0});
    fn::debris_burst_from_ranges(rdram, ctx, ptr(angles), ptr(ranges), ptr(contact), 255u, 1u);

    vaddr spots_contact = contact;
    // The spots share one contact, so each search starts from what the previous one left in it;
    // the wide splash seeds that contact once, before the loop.
    if (s.fresh) {
        fresh_contact(rdram, own, s.spot_height);
        spots_contact = own;
    }
    // The small splash starts from 7 spots, the wide one from 12, plus a random extra. A result of
    // zero or less would skip the loop and go on to the scatter.
    const int32_t n = draw_range(rdram, ctx, s.spots, s.spots_range);
    for (int32_t i = 0; i < n; i++) {
        const uint32_t angle = draw_u32(rdram, ctx) & 0xFF;
        // Distance from the character. In the small splash a draw of 0.5 gives 90 + 0.5 * 59 =
        // 119.5, so the middle is left to the final scatter.
        const float radius = unit_range(rdram, ctx, s.radius, s.radius_range);
        fn::polar_to_xz(rdram, ctx, angle, radius, into(dx), into(dz));
        // The search starts 100 above the character's y and ends 500 below it, so spots on higher
        // steps or lower ledges can still be found.
        write_vec3(rdram, point, {p.x + read_f32(rdram, dx), p.y + 100.0f, p.z + read_f32(rdram, dz)});
        // One spot without a usable floor ends the whole splash: the remaining spots and the
        // closing scatter are skipped too, while whatever was already spawned stays.
        if (!floor_under(rdram, ctx, fn::floor_find_cached, point, p.y - 500.0f, spots_contact)) return;
        // Lifts the point 10 above the floor that was found; both branches below place their
        // effect there.
        write_f32(rdram, point + 4, load(rdram, spots_contact, fc_height) + 10.0f);
        // An even chance between a flat splat on the surface and a sprite burst. Both branches
        // draw size before shade.
        if ((draw_u32(rdram, ctx) & 1) != 0) {
            const float size = unit_range(rdram, ctx, 15.0f, 4.5f);
            // Truncated towards zero, so a draw of 0.5 gives 205. The sum does not pass 255, so
            // the byte mask loses nothing.
            const uint32_t shade = U32(trunc_w_s(unit_range(rdram, ctx, 155.0f, 100.0f))) & 0xFF;
            fn::splat_on_surface(rdram, ctx, 0u, size, shade, ptr(spots_contact + fc_triangle), ptr(point), 100u, 0u, 1u, 0u, tag,
                                 group);
        } else {
            const float size = read_f32(rdram, s.sprite_size) + read_f32(rdram, s.sprite_size_range) * draw_unit(rdram, ctx);
            const uint32_t shade = U32(trunc_w_s(unit_range(rdram, ctx, 155.0f, 100.0f))) & 0xFF;
            fn::sprite_burst_random(rdram, ctx, 0u, size, shade, ptr(point), 1u, tag, group);
        }
    }

    vaddr under = contact;
    if (s.fresh) {
        fresh_contact(rdram, scatter_contact, s.scatter_height);
        under = scatter_contact;
    }
    // The loop moved the point out to its last spot, so it is set back above the character before
    // the final search.
    write_vec3(rdram, point, {p.x, p.y + 100.0f, p.z});
    // A fresh contact searches the floor whole; else the cached contact may answer.
    if (!(s.fresh ? floor_under(rdram, ctx, fn::floor_find, point, p.y - 500.0f, under)
                  : floor_under(rdram, ctx, fn::floor_find_cached, point, p.y - 500.0f, under))) {
        return;
    }
    write_f32(rdram, point + 4, load(rdram, under, fc_height) + 10.0f);
    const float a = unit_range(rdram, ctx, s.scatter_a_base, s.scatter_a_range) * read_f32(rdram, s.scatter_a);
    const float b = unit_range(rdram, ctx, s.scatter_b_base, s.scatter_b_range) * read_f32(rdram, s.scatter_b);
    // Kept as separate declarations because C++ leaves the order of function arguments open;
    // drawing inside the call below could change which number goes where.
    const int32_t first = draw_range(rdram, ctx, 155, 100), second = draw_range(rdram, ctx, 100, 100);
    const int32_t count = draw_range(rdram, ctx, 70, 55);
    fn::scatter_sprites_random(rdram, ctx, a, b, U32(first), U32(second), U32(count), ptr(under + fc_triangle), ptr(point), 0u,
                               1u, tag, group);
}

} // namespace

// Takes the record in r4, the velocity mode in r5, the tag in r6 and the group in r7. A count of
// zero or less spawns nothing.
RECOMP_FUNC void spray_burst_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr rec = U32(ctx->r4);
    const uint32_t mode = U32(ctx->r5) & 0xFF, tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    if (!in_ram(rec, sp::size)) return;
    const int32_t count = load(rdram, rec, sp::count);
    StackFrame frame(rdram, ctx, 0xB8);
    const vaddr t = frame.at(0x18), trail = frame.at(0x98);
    for (int32_t i = 0; i < count; i++) {
        const SprayParticle d = spray_particle_draws(rdram, ctx, rec, mode);
        fill_template(rdram, t, rec, d);
        const vaddr p = U32(fn::particle_spawn_simple(rdram, ctx, ptr(t), 0u, 0u, spp::tail_size, tag, group));
        // A failed spawn skips this particle but not the rest of the burst. Its draws are already
        // used up, so later particles get the same numbers either way.
        if (!in_ram(p, particle_end)) continue;
        // The tail is extra space after the fixed part, so it is cleared before its fields are
        // set.
        zero(rdram, p + spp::rest_threshold.offset, spp::tail_size);
        // Vertical speed that decides between rest and bounce at a landing: hitting the floor at
        // -10 comes to rest, at -30 it bounces.
        store(rdram, p, spp::rest_threshold, -18.0f);
        store(rdram, p, spp::ring, load(rdram, rec, sp::ring));
        store(rdram, p, spp::ring_option, load(rdram, rec, sp::ring_option));
        store(rdram, p, spp::ring_life, load(rdram, rec, sp::ring_life));
        store(rdram, p, spp::ring_life_range, load(rdram, rec, sp::ring_life_range));
        zero(rdram, trail, tracked_emitter::template_size);
        // Stores the addresses of the particle's x, y and z, not their values, which lets the
        // emitter follow the particle. It also means the emitter must be destroyed before the
        // particle goes away.
        for (uint32_t k = 0; k < 3; k++) write_u32(rdram, trail + 4 * k, p + p_position + 4 * k);
        write_f32(rdram, trail + 0x0C, 15.0f * d.size);
        write_u32(rdram, trail + 0x10, read_u32(rdram, sd::trail_rate));
        write_u16(rdram, trail + 0x14, 300);
        write_u8(rdram, trail + 0x17, sd::trail_callback);
        const vaddr piece = U32(fn::effect_class42_create(rdram, ctx, into(trail), 4u, tag, group));
        // Without an emitter the particle still flies, only with no trail.
        if (!in_ram(piece, spp::trail_size.offset + 4)) continue;
        store(rdram, p, spp::trail, piece);
        // The droplet routine receives the emitter and not the particle, so the size it scales by
        // is copied here.
        store(rdram, piece, spp::trail_size, d.size);
    }
}

// Drops the trail as the fade begins: life 32 keeps it, 31 drops it. Returns 1 even when the
// address is rejected.
RECOMP_FUNC void spray_particle_tick(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    if (in_ram(p, particle_end) && load(rdram, p, p_life) < fade_window) drop_trail(rdram, ctx, p);
    ctx->r2 = 1;
}

namespace {
// Chooses between rest and bounce for a particle touching the floor. The floats x and z arrive as
// raw bits in integer registers, as the MIPS calling convention does when the first argument is a
// pointer.
void land(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const float x = bits_float(ctx->r5), z = bits_float(ctx->r7);
    const float floor = arg_float(rdram, ctx, 4);
    if (!in_ram(p, particle_end)) return;
    // Sets the centre one radius above the floor. With floor 100 and size 0.5 the radius is 15 and
    // y becomes 115.
    store(rdram, p, p_y, floor + load(rdram, p, p_radius));
    // Done before the choice below, so a particle that bounces also flies on without its trail.
    drop_trail(rdram, ctx, p);
    const float vy = load(rdram, p, p_vy);
    if (load(rdram, p, spp::rest_threshold) < vy) {
        store(rdram, p, p_flags, load(rdram, p, p_flags) & ~resting_clears);
        write_vec3(rdram, p + p_velocity, {0.0f, 0.0f, 0.0f});
        // Shortens a long life so the fade starts now; a life already under 32 is left alone
        // rather than extended.
        if (load(rdram, p, p_life) > fade_window) store(rdram, p, p_life, fade_window);
        // The particle is already at rest here; a zero ring field only leaves out the sprites
        // around it.
        if (load(rdram, p, spp::ring) == 0) return;
        const float size = load(rdram, p, p_size);
        const int32_t count = draw_range(rdram, ctx, 2, 2);
        fn::ground_sprite_ring(rdram, ctx, x, floor, z, 35.0f * size, U32(count), size, size * 0.5f, size, size * 0.5f,
                               U32(int32_t{load(rdram, p, spp::ring_life)}),
                               U32(int32_t{load(rdram, p, spp::ring_life_range)}),
                               load(rdram, p, spp::ring_option) != 0 ? 1u : 0u);
        return;
    }
    const float e = load(rdram, p, p_bounce);
    const Vec3 v = read_vec3(rdram, p + p_velocity);
    // Turns the vertical speed round and scales all three parts. With a factor of 0.5, (4, -30, 2)
    // becomes (2, 15, 1), and the next impact is weaker.
    write_vec3(rdram, p + p_velocity, {v.x * e, -v.y * e, v.z * e});
    const Vec3 s = read_vec3(rdram, p + p_spin);
    write_vec3(rdram, p + p_spin, {s.x * e, s.y * e, s.z * e});
}

} // namespace

// Wraps land() so that r2 is 1 on each of its several return paths.
RECOMP_FUNC void spray_particle_floor_contact(uint8_t* rdram, recomp_context* ctx) {
    land(rdram, ctx);
    ctx->r2 = 1;
}

// Throws one droplet backwards along the trail: d is reversed and scaled to give its velocity.
// Register and stack arguments are read before the frame is opened, because the frame takes its
// space on the same stack.
RECOMP_FUNC void spray_trail_droplet(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 pos{ctx->f12.fl, ctx->f14.fl, arg_float(rdram, ctx, 2)};
    const Vec3 d{arg_float(rdram, ctx, 3), arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5)};
    const vaddr piece = arg_word(rdram, ctx, 6);
    if (!in_ram(piece, spp::trail_size.offset + 4)) return;
    const float k = unit_range(rdram, ctx, 160.0f, 166.0f) * read_f32(rdram, sd::droplet_speed);
    // These draws follow the one inside k and are taken one by one, so p, q, m and n keep their
    // places in the random sequence.
    const float p = draw_unit(rdram, ctx), q = draw_unit(rdram, ctx);
    const uint32_t m = draw_u32(rdram, ctx), n = draw_u32(rdram, ctx);
    const float t = read_f32(rdram, frame_time_inverse);
    StackFrame frame(rdram, ctx, 0x70);
    const vaddr at_pos = frame.at(0x48), still = frame.at(0x54), velocity = frame.at(0x60);
    write_vec3(rdram, at_pos, pos);
    write_vec3(rdram, still, {0.0f, 0.0f, 0.0f});
    // (-d x T) x k, from the left.
    write_vec3(rdram, velocity, {-d.x * t * k, -d.y * t * k, -d.z * t * k});
    // The drawn part is offset by -600 before scaling, so a small draw and a large one can give
    // lifts of opposite sign.
    const float lift = (p * read_f32(rdram, sd::droplet_lift) - 600.0f) * read_f32(rdram, sd::droplet_lift + 4);
    // A draw of 0.5 gives 650 times the size stored on the emitter, so larger particles shed
    // larger droplets.
    const float size = (q * 500.0f + 400.0f) * load(rdram, piece, spp::trail_size);
    fn::effect_spray_random(rdram, ctx, ptr(at_pos), ptr(still), ptr(velocity), 1.0f, lift, size, U32(value_in_range(m, 15, 20)),
                            U32(value_in_range(n, 100, 100)), 15u, 20u, 0u, 0xFFFFFFFFu, 86u, 39u, 0u,
                            uint32_t{read_u8(rdram, piece + 0x0C)}, uint32_t{read_u8(rdram, piece + 0x01)});
}

// Catches particles removed while their trail is still running. If the tick or a landing already
// dropped it, nothing is left to do.
RECOMP_FUNC void spray_particle_removed(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    if (in_ram(p, particle_end)) drop_trail(rdram, ctx, p);
}

// Builds a burst record in its own frame, spawns the spray from it, then adds shake, flash, preset
// burst, particle ring and rumble at the character's position.
RECOMP_FUNC void type_death_spray_explosion(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_at(U32(ctx->r4));
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (c == 0) return;
    StackFrame frame(rdram, ctx, 0x90);
    const vaddr rec = frame.at(0x28);
    const vaddr pos = c + cr::pos.offset;
    // Fields not stored below keep this zero, among them the yaw and speed bases, so yaw starts at
    // 0 and speed runs from 0 up to its range of 35.
    zero(rdram, rec, 0x5C);
    // The two low bits add 0 to 3, for 6 to 9 particles.
    store(rdram, rec, sp::count, static_cast<int16_t>(6 + (draw_u32(rdram, ctx) & 3)));
    write_vec3(rdram, rec + sp::centre, read_vec3(rdram, pos));
    store(rdram, rec, sp::life, int16_t{80});
    store(rdram, rec, sp::radius, 60.0f);
    store(rdram, rec, sp::yaw_range, int16_t{255});
    // Starts one step short of straight up and, with a range of 80, reaches a little past level.
    store(rdram, rec, sp::pitch, int16_t{-63});
    store(rdram, rec, sp::pitch_range, int16_t{80});
    store(rdram, rec, sp::speed_range, 35.0f);
    store(rdram, rec, sp::rise, 10.0f);
    store(rdram, rec, sp::rise_range, 40.0f);
    store(rdram, rec, sp::size_base, read_f32(rdram, sd::death_size));
    store(rdram, rec, sp::size_range, 0.5f);
    store(rdram, rec, sp::gravity, -1.0f);
    store(rdram, rec, sp::gravity_range, -1.0f);
    // Base -2 with range 4 is centred on zero, so particles spin either way.
    store(rdram, rec, sp::spin, -2.0f);
    store(rdram, rec, sp::spin_range, 4.0f);
    store(rdram, rec, sp::ring_life, int16_t{50});
    store(rdram, rec, sp::ring_life_range, int16_t{25});
    // Mode 0, so speed and rise are drawn separately and the record's vector is not used. The
    // record must stay in place until this call returns.
    fn::spray_burst_spawn(rdram, ctx, ptr(rec), 0u, tag, group);
    // The last float is the reciprocal of the one before it, 1 / 1013; change the two together.
    // The rumble below pairs 3000 with 1 / 3000 in the same way.
    fn::view_shake_at_position(rdram, ctx, ptr(pos), 506.0f, 1013.0f, 0.0009871669f, 5u, tag, group);
    fn::light_flash_random(rdram, ctx, ptr(pos), tag, group);
    fn::burst_preset_spawn(rdram, ctx, ptr(pos), tag, group);
    const float radius = unit_range(rdram, ctx, 12.0f, 4.0f);
    const float count = static_cast<float>(draw_range(rdram, ctx, 200, 55));
    fn::particle_ring_spawn(rdram, ctx, ptr(pos), radius, 1.6409999f, count, 0.0f, tag, group);
    fn::rumble_at_position(rdram, ctx, ptr(pos), 1502.0f, 3000.0f, 0.00033333333f, 12u, 15u, 255u, 0u);
}

// The character in r4 supplies the joint, facing and floor, while the one in r5 only selects the
// look. Nothing is spawned if joint 6 has no usable matrix or the class makes no burst.
RECOMP_FUNC void char_burst_by_class(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), s = U32(ctx->r5);
    const vaddr joint = posed_joint(rdram, c, 6);
    if (joint == 0) return;
    StackFrame frame(rdram, ctx, 0x98);
    const vaddr contact = frame.at(0x18), angles = frame.at(0x40), ranges = frame.at(0x48);
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
    const uint32_t look = burst_look(rdram, ctx, s);
    if (look == 0) return;
    // Reduces a 16-bit yaw to a byte angle and adds a quarter turn: 0x4000 becomes 64, then 128.
    const int32_t yaw8 = ((load(rdram, c, cr::yaw) >> 8) + 64) & 0xFF;
    fn::joint_point_to_world(rdram, ctx, ptr(sd::burst_offset), into(ranges), ptr(joint));
    // Both spreads are centred: yaw runs 104 steps to either side of the facing, pitch 27 above
    // and below level.
    write_angles(rdram, angles, yaw8 - 104, 208, -27, 54);
    // The joint point was written into the descriptor's own slot, so it has to be read out before
    // write_ranges clears that slot.
    const Vec3 p = read_vec3(rdram, ranges);
    write_ranges(rdram, ranges, p,
                 {sd::burst_floats, sd::burst_floats + 16, 6.0f, 10, 20, 3, 2, 30, 40, static_cast<uint8_t>(look - 1)});
    fn::debris_burst_from_ranges(rdram, ctx, ptr(angles), ptr(ranges), ptr(contact), 255u, 1u);
}

RECOMP_FUNC void char_ground_splash_burst(uint8_t* rdram, recomp_context* ctx) { ground_splash(rdram, ctx, splashes[0]); }
RECOMP_FUNC void char_ground_splash_burst_wide(uint8_t* rdram, recomp_context* ctx) {
    ground_splash(rdram, ctx, splashes[1]);
}

RECOMP_FUNC void type_spawn_joint_debris(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    uint32_t index = U32(ctx->r5) & 0xFF;
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    // The callers give row 0 past the table; so does this.
    if (index >= sd::joint_debris_rows) index = 0;
    // A row holds the joint number in its first byte and two points relative to that joint, at
    // 0x04 and 0x10.
    const vaddr row = sd::joint_debris + sd::joint_debris_row * index;
    const vaddr joint = posed_joint(rdram, c, read_u8(rdram, row));
    if (joint == 0) return;
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr a = frame.at(0x18), b = frame.at(0x28);
    fn::joint_point_to_world(rdram, ctx, ptr(row + 0x04), into(a), ptr(joint));
    fn::joint_point_to_world(rdram, ctx, ptr(row + 0x10), into(b), ptr(joint));
    const float size = unit_range(rdram, ctx, 71.0f, 170.0f) * read_f32(rdram, sd::joint_debris_size);
    fn::debris_burst_on_floor(rdram, ctx, ptr(a), ptr(b), size, tag, group);
}

// Kicks up debris under one foot, with the side in r5 choosing the joint. It needs joint matrices
// but, unlike posed_joint, does not check the idle bits.
RECOMP_FUNC void char_ground_debris(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_at(U32(ctx->r4));
    const uint32_t side = U32(ctx->r5) & 0xFF;
    if (c == 0) return;
    const vaddr joints = load(rdram, c, cr::joints);
    const uint32_t joint = read_u8(rdram, sd::foot_joints + side);
    if (joints == 0 || !in_ram(joints + character_record::joint_matrix_size * joint, character_record::joint_matrix_size)) return;
    StackFrame frame(rdram, ctx, 0xA8);
    const vaddr contact = frame.at(0x18), angles = frame.at(0x40), ranges = frame.at(0x48), point = frame.at(0x98);
    const uint8_t look = static_cast<uint8_t>(fn::room_effect_variant(rdram, ctx));
    fn::joint_translation(rdram, ctx, ptr(joints), joint, into(point));
    const Vec3 j = read_vec3(rdram, point);
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
    write_f32(rdram, point + 4, j.y + 50.0f);
    // Looks from 50 above the foot joint to 50 below it, so a foot held high over the ground makes
    // no debris.
    if (fn::floor_find(rdram, ctx, ptr(point), 0u, j.y - 50.0f, into(contact)) == 0) return;
    const Vec3 g{j.x, load(rdram, contact, fc_height), j.z};
    write_vec3(rdram, point, g);
    fn::splat_scatter(rdram, ctx, uint32_t{look}, 40.0f, 150u, ptr(contact + fc_triangle), ptr(point), 255u, 1u);
    write_angles(rdram, angles, 0, 255, -64, 26);
    // Uses the same layout as write_ranges but is filled by hand: 0x0C is a fixed 2.5, the next
    // five floats come from game data, and 0x38 stays zero.
    zero(rdram, ranges, ranges_size);
    write_vec3(rdram, ranges, g);
    write_f32(rdram, ranges + 0x0C, 2.5f);
    for (uint32_t i = 0; i < 5; i++) write_u32(rdram, ranges + 0x10 + 4 * i, read_u32(rdram, sd::foot_floats + 4 * i));
    const int16_t halves[] = {3, 3, 3, 1, 30, 20, 155, 100};
    for (uint32_t i = 0; i < 8; i++) write_u16(rdram, ranges + 0x24 + 2 * i, static_cast<uint16_t>(halves[i]));
    write_u8(rdram, ranges + 0x34, look);
    write_u16(rdram, ranges + 0x3C, 16);
    write_u16(rdram, ranges + 0x3E, 15);
    fn::debris_burst_from_ranges(rdram, ctx, ptr(angles), ptr(ranges), ptr(contact), 255u, 1u);
}

// Places one decal on a surface and returns the result of decal_on_surface in r2, or 0 when the
// lifetime is not positive or the point lies outside RAM.
RECOMP_FUNC void random_decal_b(uint8_t* rdram, recomp_context* ctx) {
    const float size = ctx->f12.fl;
    const uint32_t shade = U32(ctx->r5) & 0xFF;
    const vaddr surface = U32(ctx->r6), point = U32(ctx->r7);
    // Only the low 16 bits count and they are signed, so 0x8000 reads as negative and is refused
    // below.
    const int32_t lifetime = static_cast<int16_t>(arg_word(rdram, ctx, 4));
    const bool alternate = (arg_word(rdram, ctx, 5) & 0xFF) != 0, mode = (arg_word(rdram, ctx, 6) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 7) & 0xFF, group = arg_word(rdram, ctx, 8);
    ctx->r2 = 0;
    if (lifetime <= 0 || !in_ram(point, 12)) return;
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr t = frame.at(0x10);
    zero(rdram, t, decal_template::size);
    const int32_t life = lifetime + 20;
    write_u32(rdram, t + 0x00, 0x0002B301u | (alternate ? 0x400u : 0u));
    write_u16(rdram, t + 0x04, static_cast<uint16_t>(life));
    write_u8(rdram, t + 0x06, 56);
    // Integer division by a life of at least 21, so it cannot divide by zero. A lifetime of 100
    // gives life 120 and a step of 10922.
    write_u32(rdram, t + 0x0C, U32(1310720 / life));
    write_u8(rdram, t + 0x10, static_cast<uint8_t>(shade));
    constexpr uint8_t colour[] = {255, 255, 131, 30, 255};
    for (uint32_t i = 0; i < 5; i++) write_u8(rdram, t + 0x11 + i, colour[i]);
    write_u8(rdram, t + 0x17, 6);
    write_u32(rdram, t + 0x18, mode ? 0x00440002u : 0x00440003u);
    write_u8(rdram, t + 0x20, 255);
    write_u16(rdram, t + 0x22, 20);
    write_u16(rdram, t + 0x24, 12);
    // Drawn ahead of the call to fix their order. r1 supplies a full byte, while the low bits of
    // r2 and r3 combine into a number from 0 to 3.
    const uint32_t r1 = draw_u32(rdram, ctx), r2 = draw_u32(rdram, ctx), r3 = draw_u32(rdram, ctx);
    const Vec3 p = read_vec3(rdram, point);
    ctx->r2 = reg_of(fn::decal_on_surface(rdram, ctx, ptr(t), 0u, 0u, ptr(surface), p.x, p.y, p.z, size, size, r1 & 0xFF,
                                          ((r3 & 1) << 1) + (r2 & 1), alternate ? 3u : 0u, alternate ? 255u : 0u, 0u,
                                          tag, group));
}

namespace {
// Links each routine to its game address and byte length: 0x151A6F00 plus 1260 is 0x151A73EC,
// where the next entry starts.
const GameFunction functions[] = {
    GAME_FUNC(random_decal_b, 0x151A5D58, 536),
    GAME_FUNC(type_death_spray_explosion, 0x151A6C90, 624),
    GAME_FUNC(spray_burst_spawn, 0x151A6F00, 1260),
    GAME_FUNC(spray_particle_tick, 0x151A73EC, 80),
    GAME_FUNC(spray_particle_floor_contact, 0x151A743C, 468),
    GAME_FUNC(spray_trail_droplet, 0x151A7610, 432),
    GAME_FUNC(spray_particle_removed, 0x151A7908, 72),
    GAME_FUNC(char_ground_debris, 0x151AABC4, 504),
    GAME_FUNC(char_ground_splash_burst, 0x151AECA0, 1488),
    GAME_FUNC(type_spawn_joint_debris, 0x151AF4D0, 240),
    GAME_FUNC(char_burst_by_class, 0x151B01B8, 512),
    GAME_FUNC(char_ground_splash_burst_wide, 0x151B03B8, 1540),
};
} // namespace

// A const at namespace scope is private to its file by default; extern makes the table visible to
// others.
extern const FunctionTable spray_debris_functions = functions;

} // namespace game
