// Arcs a character throws: from a point on its bounds (by yaw and pitch) to
// the first surface in that direction, or from a point fixed to one of its
// joints to the first surface within 300 units. The arc's end stays where it
// struck; its start follows the character every frame, and the curve is
// sampled again only when the start has moved.
#include "game/behaviours/block4/arcs.h"
#include "game/characters/attacks.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/tables.h"
#include "game/attach_effects/char_bounds.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/fire_effects/impact_effects.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace ap = arc_params;
namespace ae = arc_effect;
namespace ca = char_arc_anchor;
namespace ja = joint_arc_anchor;

// CharacterRecord fields.
constexpr uint32_t char_id = 0x3B, bounds_stretch = 0xF0, joint_matrices = 0x1D4;
// Serves both as the ray's reach and as the length of an arc whose ray hits nothing, so a miss
// ends exactly where the search stopped.
constexpr float joint_arc_reach = 300.0f;

// A character's slot can be emptied or taken over by another, so the pointer alone proves nothing.
// The first word must be non-zero and the id byte must still match the one saved when the arc was
// made.
bool same_character(uint8_t* rdram, vaddr c, uint8_t id) {
    return read_u32(rdram, c) != 0 && read_u8(rdram, c + char_id) == id;
}

// The point of the character's bounds a yaw and pitch pick, and the centre.
Vec3 bounds_point(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t yaw, uint32_t pitch, Vec3* centre_out) {
    StackFrame frame(rdram, ctx, 32);
    // The scratch frame holds centre (12 bytes), radius, height and direction (12 bytes), which
    // fills its 32 bytes exactly. The height is only there because char_bounds takes an address
    // for it.
    const vaddr centre = frame.at(0), radius = frame.at(12), height = frame.at(16), dir = frame.at(20);
    fn::char_bounds(rdram, ctx, ptr(c), into(centre), into(radius), into(height));
    fn::dir_from_angles(rdram, ctx, yaw, pitch, read_f32(rdram, radius), into(dir));
    const Vec3 d = read_vec3(rdram, dir), m = read_vec3(rdram, centre);
    // Only the vertical part is stretched, and before the centre is added, so the stretch works
    // about the centre. A direction with y of 30 and a stretch of 1.5 lands 45 above the centre,
    // while x and z keep the plain radius.
    const float stretched = d.y * read_f32(rdram, c + bounds_stretch);
    if (centre_out != nullptr) *centre_out = m;
    return {d.x + m.x, stretched + m.y, d.z + m.z};
}

// Places the two inner points on the straight line between the ends, at fractions read from game
// data. With p0.x at 100, p3.x at 300 and a fraction of 0.25, the inner x is 150. Both ends are
// read before anything is written.
void control_points(uint8_t* rdram, vaddr p0_at, vaddr p3_at, vaddr p1_at, vaddr p2_at) {
    const Vec3 p0 = read_vec3(rdram, p0_at), p3 = read_vec3(rdram, p3_at);
    const Vec3 d{p3.x - p0.x, p3.y - p0.y, p3.z - p0.z};
    const float k1 = read_f32(rdram, arc_data::control_fraction_1), k2 = read_f32(rdram, arc_data::control_fraction_2);
    write_vec3(rdram, p1_at, {p0.x + d.x * k1, p0.y + d.y * k1, p0.z + d.z * k1});
    write_vec3(rdram, p2_at, {p0.x + d.x * k2, p0.y + d.y * k2, p0.z + d.z * k2});
}

// The lifetime word: -1 lives 300 ticks uncounted, any other counts down.
void set_lifetime(uint8_t* rdram, vaddr record, int16_t lifetime) {
    // Both fields are stored outright, so a flag put into the record before this call would be
    // lost.
    store(rdram, record, ap::lifetime, lifetime == -1 ? int16_t{300} : lifetime);
    store(rdram, record, ap::flags, lifetime == -1 ? uint8_t{0} : ap::counts_down);
}

// The fields both kinds take from their arguments; the colour bytes from a
// pointer of any alignment.
void set_looks(uint8_t* rdram, vaddr record, const uint32_t* a) {
    // The caller passes its argument array shifted so that a[0] is the sample count: a + 4 for the
    // body arc, a + 6 for the joint arc. Floats arrive as raw bits and are reinterpreted, not
    // converted. a[5] is read through, so callers test it with in_ram first.
    store(rdram, record, ap::samples, static_cast<int32_t>(a[0]));
    store(rdram, record, ap::jitter, bits_float(a[1]));
    store(rdram, record, ap::half_width, bits_float(a[2]));
    store(rdram, record, ap::rejitter_min, static_cast<int16_t>(a[3]));
    store(rdram, record, ap::rejitter_range, static_cast<int16_t>(a[4]));
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, record + ap::color + i, read_u8(rdram, a[5] + i));
}

// The first surface along dir from the record's p0 (characters skipped).
bool cast(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr record, Vec3 dir, vaddr hit, float reach) {
    // The start comes out of the record, so p0 must be filled in before the cast. The hit record
    // is meaningful to the callers only when this returns true.
    const Vec3 p0 = read_vec3(rdram, record + ap::p0);
    fn::ray_cast_world_chars(rdram, ctx, ptr(c), p0.x, p0.y, p0.z, dir.x, dir.y, dir.z, into(hit), reach, 0u, 1u, 1u, U32(-1), 0u,
                             0u);
    return load(rdram, hit, ray_hit::kind) != ray_hit::nothing;
}

} // namespace

RECOMP_FUNC void char_bounds_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), out = U32(ctx->r7), centre_out = arg_word(rdram, ctx, 4);
    // Angles are 16-bit values sign-extended from the low half of the register, so 0xFFC0 arrives
    // as -64 whatever the upper bits hold.
    const uint32_t yaw = U32(static_cast<int32_t>(static_cast<int16_t>(ctx->r5)));
    const uint32_t pitch = U32(static_cast<int32_t>(static_cast<int16_t>(ctx->r6)));
    Vec3 centre{};
    write_vec3(rdram, out, bounds_point(rdram, ctx, c, yaw, pitch, &centre));
    // The centre is optional: char_type_effect_block4 needs it to aim its ray, while
    // char_arc_follow passes null.
    if (centre_out != 0) write_vec3(rdram, centre_out, centre);
}

// The argument order is both ends first, then both inner points: p0, p3, p1, p2.
RECOMP_FUNC void arc_control_points(uint8_t* rdram, recomp_context* ctx) {
    control_points(rdram, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7));
}

RECOMP_FUNC void char_type_effect_block4(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[12];
    // All arguments are copied out before the frame is opened and other functions are called,
    // because those work on the same context.
    for (uint32_t i = 0; i < 12; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr c = a[0];
    const uint32_t yaw = U32(static_cast<int32_t>(static_cast<int16_t>(a[1])));
    const uint32_t pitch = U32(static_cast<int32_t>(static_cast<int16_t>(a[2])));
    ctx->r2 = 0;
    if (read_u32(rdram, c + joint_matrices) == 0) return;
    // A colour that is not an address in RAM (a caller's packed colour word)
    // makes no arc rather than a read through it.
    if (!in_ram(a[9], 4)) return;
    StackFrame frame(rdram, ctx, ap::size + ray_hit::size + 12);
    const vaddr p = frame.at(0), hit = frame.at(ap::size), centre_at = frame.at(ap::size + ray_hit::size);
    // Fields not set below go to arc_create as zero. The loop writes whole words, so ap::size has
    // to be a multiple of 4 to stay inside the record.
    for (uint32_t i = 0; i < ap::size; i += 4) write_u32(rdram, p + i, 0);
    set_lifetime(rdram, p, static_cast<int16_t>(a[3]));
    fn::char_bounds_point(rdram, ctx, ptr(c), yaw, pitch, into(p + ap::p0), into(centre_at));
    const Vec3 p0 = read_vec3(rdram, p + ap::p0), centre = read_vec3(rdram, centre_at);
    // The ray runs outward from the centre through the bounds point, so its direction already
    // includes the vertical stretch. A miss makes no arc here, unlike in char_joint_arc, which
    // falls back to a fixed length.
    if (!cast(rdram, ctx, c, p, {p0.x - centre.x, p0.y - centre.y, p0.z - centre.z}, hit, 0.0f)) {
        ctx->r2 = 0;  // the calls since may have left a word of their own
        return;
    }
    write_vec3(rdram, p + ap::p3, read_vec3(rdram, hit + ray_hit::point));
    // Needs p0 and p3 in place, so it can only follow the cast.
    fn::arc_control_points(rdram, ctx, ptr(p + ap::p0), ptr(p + ap::p3), into(p + ap::p1), into(p + ap::p2));
    store(rdram, p, ap::frame_cb, 0);
    set_looks(rdram, p, a + 4);
    store(rdram, p, ap::kind, static_cast<uint8_t>(arc_data::kind_char_body));
    // ca::size asks for the extra bytes that hold the anchor, reached below through ae::extra. The
    // joint arc asks for ja::size instead, and each kind's follow and message functions read only
    // their own layout.
    const vaddr arc = U32(fn::arc_create(rdram, ctx, ptr(p), ca::size, a[10] & 0xFF, a[11]));
    if (arc != 0) {
        const vaddr anchor = load(rdram, arc, ae::extra);
        store(rdram, anchor, ca::character, c);
        store(rdram, anchor, ca::id, read_u8(rdram, c + char_id));
        // The angles are kept rather than the point, so char_arc_follow can work out the start
        // again from the character's current bounds.
        store(rdram, anchor, ca::yaw, static_cast<int16_t>(yaw));
        store(rdram, anchor, ca::pitch, static_cast<int16_t>(pitch));
    }
    ctx->r2 = reg_of(arc);
}

RECOMP_FUNC void char_arc_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr arc = U32(ctx->r4), anchor = load(rdram, arc, ae::extra);
    // The helper gets the addresses of the anchor's character and id fields, not their values,
    // along with the arc itself.
    fn::object_message_owner_helper(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6) & 0xFF, into(anchor + ca::character),
                                    into(anchor + ca::id), into(arc));
}

// Returns 1 while the character is still the one anchored to and 0 once it is gone. In the second
// case neither the arc nor the resample byte is touched.
RECOMP_FUNC void char_arc_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr arc = U32(ctx->r4), resample = U32(ctx->r5), anchor = load(rdram, arc, ae::extra);
    const vaddr c = load(rdram, anchor, ca::character);
    ctx->r2 = 0;
    if (!same_character(rdram, c, load(rdram, anchor, ca::id))) return;
    write_u8(rdram, resample, 0);
    const Vec3 old = read_vec3(rdram, arc + ae::p0);
    fn::char_bounds_point(rdram, ctx, ptr(c), load(rdram, anchor, ca::yaw), load(rdram, anchor, ca::pitch),
                          into(arc + ae::p0), nullptr);
    const Vec3 now = read_vec3(rdram, arc + ae::p0);
    // The comparison is exact on purpose of cost: a start that comes out identical leaves the
    // curve alone, and the smallest change in one coordinate sets the resample byte.
    if (now.x != old.x || now.y != old.y || now.z != old.z) {
        write_u8(rdram, resample, 1);
        // p3 stays put, so the inner points must be spread again between the new start and the old
        // end. With an end at 100 and a fraction of 0.5, a start moving from 0 to 10 shifts that
        // point from 50 to 55.
        fn::arc_control_points(rdram, ctx, ptr(arc + ae::p0), ptr(arc + ae::p3), into(arc + ae::p1), into(arc + ae::p2));
    }
    ctx->r2 = 1;
}

// Uses the same bounds point as the body arc but keeps no anchor, so the burst is given a fixed
// position and nothing here moves it later.
RECOMP_FUNC void char_flash_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t yaw = U32(static_cast<int32_t>(static_cast<int16_t>(ctx->r5)));
    const uint32_t pitch = U32(static_cast<int32_t>(static_cast<int16_t>(ctx->r6)));
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    if (read_u32(rdram, c + joint_matrices) == 0) return;
    StackFrame frame(rdram, ctx, 16);
    const vaddr point = frame.at(0);
    write_vec3(rdram, point, bounds_point(rdram, ctx, c, yaw, pitch, nullptr));
    fn::flash_burst_spawn(rdram, ctx, ptr(point), tag, group);
}

RECOMP_FUNC void char_joint_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), offset = U32(ctx->r6), out = U32(ctx->r7);
    const uint32_t joint = U32(ctx->r5) & 0xFF;
    // Each joint matrix takes 64 bytes, so joint 3 starts 192 bytes into the array. The array
    // pointer is not tested here: char_joint_arc and char_joint_arc_follow both check it before
    // calling.
    fn::joint_point_to_world(rdram, ctx, ptr(offset), into(out), ptr(read_u32(rdram, c + joint_matrices) + 64 * joint));
}

RECOMP_FUNC void char_joint_arc(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[14];
    for (uint32_t i = 0; i < 14; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr c = a[0], offset = a[2];
    const uint32_t joint = a[1] & 0xFF;
    ctx->r2 = 0;
    if (read_u32(rdram, c + joint_matrices) == 0) return;
    if (!in_ram(a[11], 4)) return;
    StackFrame frame(rdram, ctx, ap::size + ray_hit::size + 16);
    const vaddr p = frame.at(0), hit = frame.at(ap::size), dir_at = frame.at(ap::size + ray_hit::size);
    for (uint32_t i = 0; i < ap::size; i += 4) write_u32(rdram, p + i, 0);
    set_lifetime(rdram, p, static_cast<int16_t>(a[5]));
    fn::char_joint_point(rdram, ctx, ptr(c), joint, ptr(offset), into(p + ap::p0));
    // A length of 1 is requested so that multiplying the direction by joint_arc_reach below gives
    // a distance in world units.
    fn::dir_from_angles(rdram, ctx, U32(static_cast<int32_t>(static_cast<int16_t>(a[3]))),
                        U32(static_cast<int32_t>(static_cast<int16_t>(a[4]))), 1.0f, into(dir_at));
    const Vec3 dir = read_vec3(rdram, dir_at);
    if (cast(rdram, ctx, c, p, dir, hit, joint_arc_reach)) {
        write_vec3(rdram, p + ap::p3, read_vec3(rdram, hit + ray_hit::point));
    } else {
        // With nothing in reach the arc still appears, ending in open space 300 units from the
        // joint point.
        const Vec3 p0 = read_vec3(rdram, p + ap::p0);
        write_vec3(rdram, p + ap::p3,
                   {p0.x + dir.x * joint_arc_reach, p0.y + dir.y * joint_arc_reach, p0.z + dir.z * joint_arc_reach});
    }
    fn::arc_control_points(rdram, ctx, ptr(p + ap::p0), ptr(p + ap::p3), into(p + ap::p1), into(p + ap::p2));
    store(rdram, p, ap::frame_cb, 1);
    set_looks(rdram, p, a + 6);
    store(rdram, p, ap::kind, static_cast<uint8_t>(arc_data::kind_char_joint));
    const vaddr arc = U32(fn::arc_create(rdram, ctx, ptr(p), ja::size, a[12] & 0xFF, a[13]));
    if (arc != 0) {
        const vaddr anchor = load(rdram, arc, ae::extra);
        store(rdram, anchor, ja::character, c);
        store(rdram, anchor, ja::id, read_u8(rdram, c + char_id));
        // The offset is copied into the anchor, so later frames do not depend on the caller's
        // memory still holding it.
        for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, anchor + ja::offset + i, read_u32(rdram, offset + i));
        store(rdram, anchor, ja::joint, static_cast<uint8_t>(joint));
    }
    ctx->r2 = reg_of(arc);
}

RECOMP_FUNC void char_joint_arc_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr arc = U32(ctx->r4), resample = U32(ctx->r5), anchor = load(rdram, arc, ae::extra);
    const vaddr c = load(rdram, anchor, ja::character);
    ctx->r2 = 0;
    // The matrices are tested again every time, since char_joint_point indexes them directly and
    // they may have gone since the arc was made.
    if (!same_character(rdram, c, load(rdram, anchor, ja::id)) || read_u32(rdram, c + joint_matrices) == 0) return;
    write_u8(rdram, resample, 0);
    const Vec3 old = read_vec3(rdram, arc + ae::p0);
    fn::char_joint_point(rdram, ctx, ptr(c), load(rdram, anchor, ja::joint), ptr(anchor + ja::offset), into(arc + ae::p0));
    const Vec3 now = read_vec3(rdram, arc + ae::p0);
    if (now.x != old.x || now.y != old.y || now.z != old.z) {
        write_u8(rdram, resample, 1);
        fn::arc_control_points(rdram, ctx, ptr(arc + ae::p0), ptr(arc + ae::p3), into(arc + ae::p1), into(arc + ae::p2));
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void char_joint_arc_message(uint8_t* rdram, recomp_context* ctx) {
    // Works as char_arc_message does, but through the joint anchor's layout, whose fields are
    // named separately.
    const vaddr arc = U32(ctx->r4), anchor = load(rdram, arc, ae::extra);
    fn::object_message_owner_helper(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6) & 0xFF, into(anchor + ja::character),
                                    into(anchor + ja::id), into(arc));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_type_effect_block4, 0x15107700, 484),
    GAME_FUNC(char_arc_message, 0x151078E4, 64),
    GAME_FUNC(char_arc_follow, 0x15107924, 252),
    GAME_FUNC(char_bounds_point, 0x15107A20, 192),
    GAME_FUNC(arc_control_points, 0x15107AE0, 152),
    GAME_FUNC(char_flash_burst, 0x15107B78, 164),
    GAME_FUNC(char_joint_arc, 0x15107C1C, 556),
    GAME_FUNC(char_joint_arc_follow, 0x15107E48, 268),
    GAME_FUNC(char_joint_point, 0x15107F54, 68),
    GAME_FUNC(char_joint_arc_message, 0x15107F98, 72),
};
} // namespace

extern const FunctionTable char_arc_functions = functions;

} // namespace game
