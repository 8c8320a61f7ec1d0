/*
 * Decides what a particle does when it meets a floor, a wall or the character with id 1: rest,
 * bounce, slide, or break up into a splat, chunks and a sound. Most handlers here change the
 * particle's record in place and report through r2, where 1 lets the particle go on and 0 ends it.
 * Helpers fill the splat and chunk descriptors for several handlers, and those descriptors often
 * use the same stack memory in turn, so each must be handed over before the next is written. The
 * last functions launch directed bursts, shatter a particle into smaller ones and throw a single
 * drop.
 */
#include <cmath>

#include "burst_records.h"
#include "game/kernel/heap.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/entities.h"
#include "game/characters/character_services.h"
#include "game/gfx/matrix.h"
#include "game/scripting/entity_volumes.h"
#include "game/hud/floor_contact.h"
#include "game/effects/sprite_effects.h"
#include "game/debris_effects/drops.h"
#include "game/collision/segment_test.h"
#include "game/effects/particles.h"

namespace game {

namespace {

using namespace block1_bursts;
namespace dd = death_effect_data;

// Particle fields (the template sits at +0x10).
namespace pt {
inline constexpr RecordField<uint8_t> group{0x01}, tag{0x0C};
inline constexpr RecordField<float> rest_height{0x10}, bounce{0x14}, size{0x18};
inline constexpr uint32_t orientation = 0x20, position = 0x38, velocity = 0x44, spin = 0x50;
// The same bytes as the position and velocity vectors above, named one by one for code that
// changes a single axis.
inline constexpr RecordField<float> x{0x38}, y{0x3C}, z{0x40}, vx{0x44}, vy{0x48}, vz{0x4C};
inline constexpr RecordField<uint32_t> flags{0x60};
inline constexpr RecordField<int16_t> life{0x64};
inline constexpr RecordField<uint16_t> sprite{0x66};
inline constexpr RecordField<uint8_t> facing_hook{0x72}, byte_78{0x78};
inline constexpr uint32_t floor_data = 0x110;
inline constexpr RecordField<uint32_t> surface{0x128}, light{0x14C}, creation{0x168};
inline constexpr RecordField<float> contact_speed{0x140}, payload{0x170};
// As a mask this leaves 0x10 and 0x80 of the low byte alone; the resting branch of
// particle_floor_hit_splash clears those as well.
inline constexpr uint32_t motion_bits = 0x6F;  // floor tests, gravity, movement, spin
} // namespace pt

void scale_spin(uint8_t* rdram, vaddr p, float k) {
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, p + pt::spin + 4 * i, read_f32(rdram, p + pt::spin + 4 * i) * k);
}

// Velocity (vx k, -vy k, vz k) and spin times k.
void bounce(uint8_t* rdram, vaddr p, float k) {
    // With k = 0.5 a velocity of (10, -20, 4) becomes (5, 10, 2).
    store(rdram, p, pt::vx, load(rdram, p, pt::vx) * k);
    store(rdram, p, pt::vy, -load(rdram, p, pt::vy) * k);
    store(rdram, p, pt::vz, load(rdram, p, pt::vz) * k);
    scale_spin(rdram, p, k);
}

// Ends the motion by clearing the flags as well as the velocity; with gravity still on, the
// particle would start to fall again. The spin values are kept, but with their flag clear they no
// longer act.
void stop(uint8_t* rdram, vaddr p) {
    store(rdram, p, pt::flags, load(rdram, p, pt::flags) & ~pt::motion_bits);
    write_vec3(rdram, p + pt::velocity, {0.0f, 0.0f, 0.0f});
}

// Carries a negative whole number in an unsigned word: -3.7 is cut to -3 and passed as 0xFFFFFFFD.
uint32_t ints(float v) { return static_cast<uint32_t>(trunc32(v)); }

void sound_at(uint8_t* rdram, recomp_context* ctx, uint32_t id, uint32_t volume, const Vec3& at) {
    fn::sound_play_3d(rdram, ctx, id, volume, 0u, 0u, 0u, ints(at.x), ints(at.y), ints(at.z), 1000u, 4000u);
}

// The splat sprite laid on a surface, shared by the wall and floor splashes.
void splat_template(const Fill& t, int32_t life, float size, const Vec3& at, uint32_t surface) {
    t.bytes(0x00, {4, 0});
    t.h(0x02, 0x3B02);
    t.h(0x04, life);
    t.bytes(0x10, {255, 255, 255, 255});
    // The same size on both axes keeps the splat square.
    t.f(0x14, size);
    t.f(0x18, size);
    t.v3(0x1C, at);
    t.w(0x40, 0x0C5C0001);
    t.bytes(0x44, {255, 255, 0, 7});
    t.w(0x50, surface);
    t.h(0x54, 25);
    t.h(0x56, 10);
}

// Draws the mirror bits and rotation and lays the sprite; its 8-byte tail
// gets the payload float (and `second`).
void splat_sprite(uint8_t* rdram, recomp_context* ctx, vaddr p, const Fill& t, vaddr triangle, float payload,
                  uint32_t second) {
    // Three statements fix the order of the draws, which the argument list of the call would not.
    const uint32_t r1 = draw_u32(rdram, ctx), r2 = draw_u32(rdram, ctx), r3 = draw_u32(rdram, ctx);
    const vaddr sprite = U32(fn::sprite_spawn_at(rdram, ctx, ptr(t.base), ptr(dd::splat_animation), 24u, 0u, 0u,
                                                 (r1 & 1) * 2 + (r2 & 1), r3 & 0xFF, 500.0f, 500.0f, nullptr, ptr(triangle),
                                                 load(rdram, p, pt::light), load(rdram, p, pt::creation), 0u, 8u,
                                                 uint32_t{load(rdram, p, pt::tag)}, uint32_t{load(rdram, p, pt::group)}));
    // The sprite may not have been made, and then there is no tail to fill. The 8 bytes asked for
    // in the call are exactly the two words written here.
    if (sprite != 0) {
        write_f32(rdram, sprite + 0x128, payload);
        write_u32(rdram, sprite + 0x12C, second);
    }
}

// The chunk-ring fields of the particles' own splashes.
void particle_chunk_ring(uint8_t* rdram, const Fill& r, vaddr p, const Vec3& origin, int16_t pitch, int16_t pitch_range,
                         int16_t life) {
    // Fills what the floor splash and the kick burst have in common. The floats from 0x0C on and
    // the bytes at 0x54 are the caller's to set.
    r.v3(0x00, origin);
    const int16_t halves[] = {6, 6, 0, 255, pitch, pitch_range, 3, 3, life, 20};
    for (uint32_t i = 0; i < 10; i++) r.h(0x24 + 2 * i, halves[i]);
    r.bytes(0x38, {1, 33, 72});
    r.w(0x3C, 1);
    r.w(0x58, load(rdram, p, pt::light));
    r.w(0x5C, load(rdram, p, pt::creation));
    shaded_chunk_block(r, 0x60);
    r.h(0x80, 10);
    r.h(0x82, 25);
    r.w(0x84, load(rdram, p, pt::surface));
}

} // namespace

// Settles (motion stops, life cut to 32) once the vertical speed is above
// the particle's threshold, else bounces.
RECOMP_FUNC void particle_floor_settle_bounce(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    // The particle is set on the floor in both cases; left below it, it could touch the floor
    // again at once.
    store(rdram, p, pt::y, load(rdram, p, pt::rest_height) + arg_float(rdram, ctx, 4));
    // Falling speeds are negative, so the payload acts as a lower limit: with -3 stored, a
    // particle falling at -2 settles and one at -10 bounces.
    if (load(rdram, p, pt::payload) < load(rdram, p, pt::vy)) {
        stop(rdram, p);
        // Only shortens: a particle with 20 left keeps its 20.
        if (load(rdram, p, pt::life) > 32) store(rdram, p, pt::life, int16_t{32});
    } else {
        bounce(rdram, p, load(rdram, p, pt::bounce));
    }
    ctx->r2 = 1;
}

// Like particle_floor_settle_bounce, but the limit is a fixed -2, the rest height is scaled by a
// factor from the data, and a particle that stops keeps its whole remaining life. At exactly -2 it
// still bounces.
RECOMP_FUNC void particle_floor_hit_bounce(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    store(rdram, p, pt::y,
          load(rdram, p, pt::rest_height) * read_f32(rdram, dd::bounce_rest_factor) + arg_float(rdram, ctx, 4));
    if (load(rdram, p, pt::vy) > -2.0f) {
        stop(rdram, p);
    } else {
        bounce(rdram, p, load(rdram, p, pt::bounce));
    }
    ctx->r2 = 1;
}

// Slow pieces come to rest facing 200 ahead, medium ones bounce with a
// sound, fast ones splash (sprite, chunks, sound) and end.
RECOMP_FUNC void particle_floor_hit_splash(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const float cx = bits_float(ctx->r5), cz = bits_float(ctx->r7), floor = arg_float(rdram, ctx, 4);
    const vaddr triangle = arg_word(rdram, ctx, 5);
    // The speed at contact picks the branch: up to and including 15 rests, up to and including 30
    // bounces, above that splashes.
    const float speed = load(rdram, p, pt::contact_speed);
    store(rdram, p, pt::y, load(rdram, p, pt::rest_height) + floor);
    if (speed <= 15.0f) {
        store(rdram, p, pt::facing_hook, uint8_t{1});
        store(rdram, p, pt::byte_78, uint8_t{1});
        // Clears the whole low byte of the flags, which is more than stop does; the kick in
        // particle_player_kick_update sets most of it again.
        store(rdram, p, pt::flags, load(rdram, p, pt::flags) & ~0xFFu);
        StackFrame frame(rdram, ctx, 0x60);
        const vaddr m = frame.at(0x20);
        // Copied before the transform below, which writes its result over the orientation.
        const Vec3 o = read_vec3(rdram, p + pt::orientation);
        fn::mtx_from_angles(rdram, ctx, into(m), o.x, o.y, o.z);
        fn::mtx_xform_point(rdram, ctx, ptr(m), 0.0f, 0.0f, 200.0f, into(p + pt::orientation),
                            into(p + pt::orientation + 4), into(p + pt::orientation + 8));
        const Vec3 ahead = read_vec3(rdram, p + pt::orientation), at = read_vec3(rdram, p + pt::position);
        // From here on the orientation field holds a world point to face instead of three angles.
        // particle_player_kick_update moves that point and resets the field when the piece flies
        // again.
        write_vec3(rdram, p + pt::orientation, {ahead.x + at.x, ahead.y + at.y, ahead.z + at.z});
        ctx->r2 = 1;
        return;
    }
    const Vec3 at = read_vec3(rdram, p + pt::position);
    if (speed <= 30.0f) {
        bounce(rdram, p, load(rdram, p, pt::bounce));
        sound_at(rdram, ctx, read_u32(rdram, dd::slide_sound), 32000, at);
        ctx->r2 = 1;
        return;
    }
    const uint32_t tag = load(rdram, p, pt::tag), group = load(rdram, p, pt::group);
    StackFrame frame(rdram, ctx, 0xF0);
    const Fill t(rdram, frame.at(0x60), 88);
    // Between 40 and 70.
    const int32_t life = 40 + static_cast<int32_t>(draw_u32(rdram, ctx) % 31);
    const float size = (draw_unit(rdram, ctx) * 25.0f + 25.0f) * read_f32(rdram, dd::splash_floats);
    const float payload = (draw_unit(rdram, ctx) * 80.0f + 50.0f) * read_f32(rdram, dd::splash_floats + 4);
    splat_template(t, life, size, {cx, floor, cz}, load(rdram, p, pt::surface));
    splat_sprite(rdram, ctx, p, t, triangle, payload, load(rdram, p, pt::surface));
    // Uses the same frame bytes as the splat template, so it can be filled only after splat_sprite
    // has read that. Its 136 bytes from 0x60 end at 0xE8, inside the 0xF0 of the frame.
    const Fill r(rdram, frame.at(0x60), 136);
    particle_chunk_ring(rdram, r, p, {cx, floor, cz}, -63, 29, 50);
    r.f(0x0C, 3.0f);
    r.f(0x10, 3.0f);
    r.copy(0x14, dd::splash_floats + 8);
    r.f(0x1C, 10.0f);
    r.f(0x20, 10.0f);
    r.bytes(0x54, {0, 155, 100});
    fn::ring_burst_sin(rdram, ctx, ptr(r.base), tag, group);
    const uint32_t pick = draw_u32(rdram, ctx) & 1;
    // The splat and chunks sit at the contact point, while the sound plays at the particle's own x
    // and z, 25 above the floor.
    sound_at(rdram, ctx, read_u32(rdram, dd::splash_sounds + 4 * pick), 32000, {at.x, floor + 25.0f, at.z});
    ctx->r2 = 0;
}

namespace {

// The cached record of the character with id 1, refreshed when its slot
// emptied or changed hands.
vaddr player_one(uint8_t* rdram, recomp_context* ctx, vaddr cache) {
    vaddr c = read_u32(rdram, cache);
    // The id is checked as well as the in-use word, since the slot may have been taken by another
    // character.
    if (c == 0 || load(rdram, c, ch::word) == 0 || load(rdram, c, ch::id) != 1) {
        c = U32(fn::char_lookup(rdram, ctx, 1u));
        // A failed lookup is stored too; the 0 makes the next call look again, and callers have to
        // handle it.
        write_u32(rdram, cache, c);
    }
    return c;
}

} // namespace

// A lying piece near the character with id 1 is kicked away by a fast
// character (the kick draw is made only then) and bursts under a slow one;
// out of reach it turns towards that character.
RECOMP_FUNC void particle_player_kick_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const auto k = [&](uint32_t offset) { return read_f32(rdram, dd::kick_floats + offset); };
    const Vec3 at = read_vec3(rdram, p + pt::position);
    const vaddr c = player_one(rdram, ctx, dd::kick_target_char);
    if (c != 0) {
        const Vec3 cp = char_position(rdram, c);
        const float dx = at.x - cp.x, dy = at.y - cp.y, dz = at.z - cp.z;
        const float reach = load(rdram, p, pt::rest_height);
        // Squared distances are compared, which needs no square root; k(0x00) is added to the
        // squared reach, so it is an area and not a length.
        if (dx * dx + dy * dy + dz * dz < reach * reach + k(0x00)) {
            const float speed = load(rdram, c, ch::speed);
            // A fast character that loses this coin flip falls through to the burst below, the
            // same as a slow one. Because of the order of the two tests, no draw is used up for a
            // slow character.
            if (speed > 15.0f && (draw_u32(rdram, ctx) & 1) != 0) {
                const int32_t a = yaw_byte(rdram, c);
                write_u8(rdram, p + 0x71, 1);
                store(rdram, p, pt::flags, load(rdram, p, pt::flags) | 0x7D);
                write_u8(rdram, p + 0x73, 1);
                write_u8(rdram, p + 0x75, 1);
                store(rdram, p, pt::byte_78, uint8_t{0});
                // Sine of the yaw for x, and for z the sine a quarter turn on, 64 of 256 steps,
                // which is the cosine. The piece therefore leaves along the character's heading at
                // a speed in proportion to the character's own.
                store(rdram, p, pt::vx, speed * S(rdram, ctx, a) * k(0x04));
                store(rdram, p, pt::vy, draw_unit(rdram, ctx) * 15.0f + 10.0f);
                store(rdram, p, pt::vz, speed * S(rdram, ctx, a + 64) * k(0x08));
                store(rdram, p, pt::life, int16_t{300});
                store(rdram, p, pt::flags, load(rdram, p, pt::flags) | 0x80);
                // The field held a world point while the piece lay still; zero makes it usable as
                // angles again.
                write_vec3(rdram, p + pt::orientation, {0.0f, 0.0f, 0.0f});
                ctx->r2 = 1;
                return;
            }
            const uint32_t tag = load(rdram, p, pt::tag), group = load(rdram, p, pt::group);
            StackFrame frame(rdram, ctx, 0x100);
            const vaddr point = frame.at(0xF0);
            write_vec3(rdram, point, {at.x, at.y + 100.0f, at.z});
            // Searches from 100 above the piece down to 2000 below it. The result goes into the
            // particle's own floor data: the height first, then the triangle that the sprite is
            // laid on.
            if (U32(fn::floor_find_cached(rdram, ctx, ptr(point), 0u, at.y - 2000.0f, into(p + pt::floor_data))) != 0) {
                const Vec3 ground{at.x, read_f32(rdram, p + pt::floor_data), at.z};
                const Fill t(rdram, frame.at(0x60), 88);
                const int32_t life = 40 + static_cast<int32_t>(draw_u32(rdram, ctx) % 31);
                const float size = (draw_unit(rdram, ctx) * 25.0f + 25.0f) * k(0x0C);
                const float payload = (draw_unit(rdram, ctx) * 80.0f + 50.0f) * k(0x10);
                splat_template(t, life, size, ground, load(rdram, p, pt::surface));
                splat_sprite(rdram, ctx, p, t, read_u32(rdram, p + pt::floor_data + 4), payload,
                             load(rdram, p, pt::surface));
            }
            // Reached with or without a floor: only the splat needs a surface, the chunks and the
            // sound do not. The descriptor takes over the template's bytes and ends below the
            // point kept at 0xF0.
            const Fill r(rdram, frame.at(0x60), 136);
            particle_chunk_ring(rdram, r, p, at, -64, 30, 30);
            r.f(0x0C, 3.0f);
            r.copy(0x10, dd::kick_floats + 0x14);
            r.copy(0x14, dd::kick_floats + 0x18);
            r.copy(0x18, dd::kick_floats + 0x1C);
            r.f(0x1C, 5.0f);
            r.f(0x20, 7.0f);
            r.bytes(0x54, {0, 154, 101});
            fn::ring_burst_sin(rdram, ctx, ptr(r.base), tag, group);
            sound_at(rdram, ctx, read_u32(rdram, dd::kick_sound), 25000, at);
            ctx->r2 = 0;
            return;
        }
    }
    const vaddr face = player_one(rdram, ctx, dd::player_ref_reset);
    // If nobody is found, the last stored point stays in use, so the piece keeps turning towards
    // where the character was last seen.
    if (face != 0) {
        const Vec3 f = char_position(rdram, face);
        write_vec3(rdram, dd::kick_face_point, {f.x, f.y + 50.0f, f.z});
    }
    const Vec3 target = read_vec3(rdram, dd::kick_face_point), o = read_vec3(rdram, p + pt::orientation);
    const float ease = k(0x20);
    // Covers the same fraction of the remaining distance on each update, so the turn is quick at
    // first and then slows; an ease of 0.5 would take a gap of 80 to 40 and then 20.
    write_vec3(rdram, p + pt::orientation,
               {o.x + (target.x - o.x) * ease, o.y + (target.y - o.y) * ease, o.z + (target.z - o.z) * ease});
    ctx->r2 = 1;
}

// A soft contact slides the particle down the wall; a hard hit smashes it
// with a splat (where the wall takes marks), a spray of chunks and a sound.
RECOMP_FUNC void particle_wall_splat(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4), probe = U32(ctx->r5);
    const Vec3 before{bits_float(ctx->r6), bits_float(ctx->r7), arg_float(rdram, ctx, 4)};
    const Vec3 corrected = read_vec3(rdram, probe + 0x14);
    const Vec3 now = read_vec3(rdram, p + pt::position);
    // Contact speed less the vertical part tells how hard the wall was hit. A speed of 20 with vy
    // = -18 leaves 2 and slides; with vy = -5 it leaves 15 and smashes.
    if (!(load(rdram, p, pt::contact_speed) - std::fabs(load(rdram, p, pt::vy)) > 6.0f)) {
        const float k = load(rdram, p, pt::bounce);
        store(rdram, p, pt::vx, 0.0f);
        store(rdram, p, pt::vz, 0.0f);
        // Only a rising particle is slowed; a falling one keeps its speed and so slides on down.
        if (load(rdram, p, pt::vy) > 0.0f) store(rdram, p, pt::vy, load(rdram, p, pt::vy) * k);
        // Moves the particle to the position the probe worked out, so it does not stay inside the
        // wall.
        write_vec3(rdram, p + pt::position, corrected);
        scale_spin(rdram, p, k);
        sound_at(rdram, ctx, read_u32(rdram, dd::slide_sound), 64000, corrected);
        ctx->r2 = 1;
        return;
    }
    const uint32_t tag = load(rdram, p, pt::tag), group = load(rdram, p, pt::group);
    StackFrame frame(rdram, ctx, 0x160);
    const vaddr triangle = frame.at(0x44), hit = frame.at(0x58), object = frame.at(0x68);
    // An entity found at the corrected point rules out marks. The segment test is then skipped,
    // and the hit gives a sound but no splat and no chunks.
    const bool marks_allowed =
        U32(fn::entity_find_for_object(rdram, ctx, 1u, static_cast<uint32_t>(trunc16(corrected.x)),
                                       static_cast<uint32_t>(trunc16(corrected.y)),
                                       static_cast<uint32_t>(trunc16(corrected.z)))) == 0;
    // The test takes a start point and a displacement, not two end points, so this is the path
    // covered in the last step.
    const Vec3 d{now.x - before.x, now.y - before.y, now.z - before.z};
    if (marks_allowed &&
        U32(fn::col_segment_test(rdram, ctx, before.x, before.y, before.z, d.x, d.y, d.z, nullptr, into(triangle), into(hit),
                                 into(hit + 4), into(hit + 8), nullptr, into(object), nullptr, 0.0f)) != 0) {
        const Vec3 at = read_vec3(rdram, hit);
        // Decides only about the splat; the chunks below come off whatever object was hit.
        if (U32(fn::dbobj_flag_test(rdram, ctx, read_u32(rdram, object))) != 0) {
            const Fill t(rdram, frame.at(0x70), 88);
            const int32_t life = 40 + static_cast<int32_t>(draw_u32(rdram, ctx) % 31);
            const float size = (draw_unit(rdram, ctx) * 25.0f + 25.0f) * read_f32(rdram, dd::wall_splat_floats);
            splat_template(t, life, size, at, load(rdram, p, pt::surface));
            const float s = (draw_unit(rdram, ctx) * 80.0f + 50.0f) * read_f32(rdram, dd::wall_splat_floats + 4);
            splat_sprite(rdram, ctx, p, t, triangle, s, 0);
        }
        // Shares the template's memory at 0x70, so it is written after the sprite has been made.
        // The hit point and triangle lie below 0x70 and survive both fills.
        const Fill r(rdram, frame.at(0x70), 164);
        r.v3(0x00, at);
        // The chunks are sent back along the path the particle came in on.
        r.v3(0x0C, {-d.x, -d.y, -d.z});
        // Nine halfwords, 18 bytes, copied from the triangle that the segment test filled in.
        for (uint32_t i = 0; i < 18; i += 2) r.h(0x18 + i, read_s16(rdram, triangle + i));
        r.f(0x2C, 502.0f);
        r.f(0x30, 3.0f);
        r.f(0x34, 3.0f);
        for (uint32_t i = 0; i < 4; i++) r.copy(0x38 + 4 * i, dd::wall_splat_floats + 8 + 4 * i);
        const int16_t halves[] = {6, 6, 3, 3, 50, 20};
        for (uint32_t i = 0; i < 6; i++) r.h(0x48 + 2 * i, halves[i]);
        r.bytes(0x54, {1, 33, 72});
        r.w(0x58, 1);
        r.bytes(0x71, {155, 100});
        r.w(0x74, load(rdram, p, pt::light));
        r.w(0x78, load(rdram, p, pt::creation));
        shaded_chunk_block(r, 0x7C);
        r.h(0x9C, 10);
        r.h(0x9E, 25);
        r.w(0xA0, load(rdram, p, pt::surface));
        fn::surface_chunk_burst(rdram, ctx, ptr(r.base), tag, group);
    }
    const uint32_t pick = draw_u32(rdram, ctx) & 1;
    sound_at(rdram, ctx, read_u32(rdram, dd::hit_sounds + 4 * pick), 32000, now);
    ctx->r2 = 0;
}

namespace {

// The 100-byte descriptor of `particle_burst_dir` and its angle record.
struct DirBurst {
    // The two callers fill this by position, so adding or moving a field means changing both
    // lists. The pointers for sprites and payload may lead into the caller's stack frame and are
    // good only for the length of the call.
    uint32_t count, count_range;
    Vec3 origin;
    float speed, speed_range, gravity, gravity_range;
    int16_t life, life_range;
    float size, size_range, spin;
    vaddr floor;
    float handler_chance, bounce, bounce_range;
    vaddr sprites, scales;
    float start;
    uint8_t lit, handler;
    uint32_t payload_size;
    vaddr payload;
    int16_t yaw, yaw_range, pitch, pitch_range;
};

void dir_burst(uint8_t* rdram, recomp_context* ctx, const DirBurst& v, uint32_t tag, uint32_t group) {
    StackFrame frame(rdram, ctx, 0x90);
    // The descriptor's 100 bytes run from 0x20 to 0x84, exactly where the angle record starts, so
    // a longer descriptor would run into the angles.
    const Fill d(rdram, frame.at(0x20), 100), angles(rdram, frame.at(0x84), 8);
    d.w(0x00, v.count);
    d.w(0x04, v.count_range);
    d.v3(0x08, v.origin);
    d.f(0x14, v.speed);
    d.f(0x18, v.speed_range);
    d.f(0x1C, v.gravity);
    d.f(0x20, v.gravity_range);
    d.h(0x24, v.life);
    d.h(0x26, v.life_range);
    d.f(0x28, v.size);
    d.f(0x2C, v.size_range);
    d.f(0x30, v.spin);
    d.w(0x34, v.floor);
    d.f(0x38, v.handler_chance);
    d.f(0x3C, v.bounce);
    d.f(0x40, v.bounce_range);
    // This float and the 1 at 0x50 are the same for both callers and so have no field in DirBurst.
    d.f(0x44, 10.0f);
    d.w(0x48, v.sprites);
    d.w(0x4C, v.scales);
    d.w(0x50, 1);
    d.f(0x54, v.start);
    d.b(0x58, v.lit);
    d.b(0x59, v.handler);
    d.w(0x5C, v.payload_size);
    d.w(0x60, v.payload);
    angles.h(0, v.yaw);
    angles.h(2, v.yaw_range);
    angles.h(4, v.pitch);
    angles.h(6, v.pitch_range);
    fn::particle_burst_dir(rdram, ctx, ptr(d.base), ptr(angles.base), tag, group);
}

} // namespace

// Throws pieces of one sprite from a point. The arguments are position, floor, sprite and a lit
// flag in registers, then tag and group as further words; any non-zero low byte counts as lit.
RECOMP_FUNC void particle_burst_dir_wrap(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 origin = read_vec3(rdram, U32(ctx->r4));
    const vaddr floor = U32(ctx->r5);
    const uint32_t sprite = U32(ctx->r6);
    const bool lit = (U32(ctx->r7) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    const auto k = [&](uint32_t offset) { return read_f32(rdram, dd::dir_burst_floats + offset); };
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr sprites = frame.at(0x18), payload = frame.at(0x1C);
    write_u32(rdram, sprites, sprite);
    // Copied as a raw word, not through a float, so its bits arrive unchanged. The offsets used
    // with k begin at 0x04 because this first word is the payload.
    write_u32(rdram, payload, read_u32(rdram, dd::dir_burst_floats));
    dir_burst(rdram, ctx,
              {9, 4, origin, 4.0f, 7.0f, k(0x04), k(0x08), 80, 60, k(0x0C), k(0x10), k(0x14), floor, k(0x18), k(0x1C),
               k(0x20), sprites, dd::dir_burst_scales, 78.0f, static_cast<uint8_t>(lit ? 1 : 0), 14, 4, payload, 0, 255,
               -50, 35},
              tag, group);
}

// With the probability the particle carries, two smaller particles and a
// small ring replace it; otherwise it bounces. A shatter always ends the
// particle, whether or not its replacements could be made.
// contract: 6 words -> v0
RECOMP_FUNC void particle_floor_hit_shatter(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    // The words are read here: the draw below is a call, after which a0-a3
    // no longer hold them. The sixth, the triangle, is one no bounce reads.
    const float x = arg_float(rdram, ctx, 1), y = arg_float(rdram, ctx, 2), z = arg_float(rdram, ctx, 3);
    const float floor = arg_float(rdram, ctx, 4);
    const vaddr triangle = arg_word(rdram, ctx, 5);
    // A particle whose template names this handler but carries no payload
    // has no probability to read: it counts as 0 and always bounces.
    const bool carries = heap::data_size(rdram, p) >= pt::payload.offset + 4;
    const float chance = carries ? load(rdram, p, pt::payload) : 0.0f;
    // A chance of 0.25 shatters about one contact in four. On a bounce the result that
    // particle_floor_bounce leaves in r2 serves as this handler's result too.
    if (!(draw_unit(rdram, ctx) < chance)) {
        fn::particle_floor_bounce(rdram, ctx, into(p), x, y, z, floor, ptr(triangle));
        return;
    }
    const uint32_t tag = load(rdram, p, pt::tag), group = load(rdram, p, pt::group);
    const auto k = [&](uint32_t offset) { return read_f32(rdram, dd::dir_burst_floats + offset); };
    const Vec3 origin{load(rdram, p, pt::x), floor + 20.0f, load(rdram, p, pt::z)};
    const float size = load(rdram, p, pt::size);
    StackFrame frame(rdram, ctx, 0x90);
    const vaddr sprites = frame.at(0x18);
    // The halfword sprite is widened to a word, since the descriptor wants a pointer to a list of
    // words; both replacements look like the original.
    write_u32(rdram, sprites, load(rdram, p, pt::sprite));
    dir_burst(rdram, ctx,
              {2, 0, origin, 5.0f, 4.0f, k(0x24), k(0x28), 40, 30, size * k(0x2C), size * k(0x30), k(0x34),
               p + pt::floor_data, 1.0f, 0.0f, 0.0f, sprites, dd::dir_burst_scales + 4, 0.0f,
               static_cast<uint8_t>((load(rdram, p, pt::flags) & 0x800) != 0 ? 1 : 0), 10, 0, 0, 0, 255, -42, 25},
              tag, group);
    // The burst call has its own frame, so this frame's space from 0x20 on is free for the ring.
    const Fill ring(rdram, frame.at(0x20), ring_burst_size);
    fill_ring_burst(ring, {1, 2, 30, 16, {78, 84, 123, 255, 164, 161, 200}, 200, 55, 20, 12, 20, k(0x38), 178.0f, 91.0f,
                           origin, 0, 255, -18, 11, 4.0f, 6.0f, k(0x3C), 0.0f, 0x40040E07, k(0x40)});
    fn::ring_effect_burst(rdram, ctx, ptr(ring.base), 255u, tag, group);
    ctx->r2 = 0;
}

// One templated effect flying against the given direction.
RECOMP_FUNC void impact_spray_effect(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 point{ctx->f12.fl, ctx->f14.fl, bits_float(ctx->r6)};
    const Vec3 dir{bits_float(ctx->r7), arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5)};
    const vaddr o = arg_word(rdram, ctx, 6);
    const auto k = [&](uint32_t offset) { return read_f32(rdram, dd::impact_spray_floats + offset); };
    // The draws run in a fixed order: speed factor, g, life, alpha, size. The factor is 247 to 359
    // before the scale from the data.
    const float m = (draw_unit(rdram, ctx) * 112.0f + 247.0f) * k(0x00);
    const float g = draw_unit(rdram, ctx) * k(0x04) + k(0x08);
    // Life comes out between 25 and 40, and the alpha below between 155 and 255, so it fits in a
    // byte.
    const uint32_t life = (draw_u32(rdram, ctx) & 15) + 25;
    const uint32_t alpha = draw_u32(rdram, ctx) % 101 + 155;
    const float size = draw_unit(rdram, ctx) * 119.0f + 129.0f;
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr at = frame.at(0x40), velocity = frame.at(0x4C);
    write_vec3(rdram, at, point);
    // The negated direction sends the drop back the way the impact came from. The direction is not
    // normalised here, so its length also scales the speed.
    write_vec3(rdram, velocity, {-dir.x * m, -dir.y * m, -dir.z * m});
    // Tag and group come from the object passed as the last argument, and the created effect is
    // returned in r2.
    ctx->r2 = reg_of(fn::drop_effect_create(rdram, ctx, ptr(at), ptr(velocity), 6u, g, life, alpha, size, 0u, 1.0f,
                                            1.0f, 1u, nullptr, 1u, 0u, uint32_t{read_u8(rdram, o + 0x0C)},
                                            uint32_t{read_u8(rdram, o + 0x01)}));
}

} // namespace game
