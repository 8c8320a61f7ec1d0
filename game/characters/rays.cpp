// What a ray meets first, the world or a character (on its hit zones, or
// its body ellipsoid for characters without zones), and strike points
// against the zones of the characters of one type.
#include <cmath>

#include "game/characters/attacks.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_services.h"
#include "game/characters/motion.h"
#include "motion_calls.h"
#include "game/kit.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/vectors.h"
#include "game/hud/trig.h"
#include "game/collision/segment_test.h"

namespace game {

using namespace attack_data;
using namespace motion;
namespace rh = ray_hit;
namespace ti = char_type_info;

namespace {

constexpr uint32_t zone_size = 10;  // HitZone: joint, priority, u16 radius, s16 offset x, y, z

// The hit-zone list of a character's type: its address and length, or 0.
struct ZoneList {
    // A list address of 0 marks a character without zones. The functions that call zone_list_of
    // test this field and not the count.
    vaddr list = 0;
    uint32_t count = 0;
    // Index into zone_lists and zone_list_lengths. char_strike_type hands it on, so that
    // char_strike_zone_test can read the same list again.
    uint32_t number = 0;
};

// Goes from the character to its reaction index, then to byte 2 of that index's 4-byte entry,
// which numbers the list. With index 3 the byte at hit_zone_types + 14 is read; if it holds 5, the
// address is the word at zone_lists + 20 and the length the byte at zone_list_lengths + 5. A
// negative index gives the empty list.
ZoneList zone_list_of(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    const int32_t index = S32(fn::char_reaction_index(rdram, ctx, ptr(c)));
    if (index < 0) return {};
    const uint32_t number = read_u8(rdram, hit_zone_types + 4 * index + 2);
    return {read_u32(rdram, zone_lists + 4 * number), read_u8(rdram, zone_list_lengths + number), number};
}

// The two points where the ray crosses the sphere, with their distances. ray_sphere fills these
// fields from its frame even on a miss, so they mean something only while hit is true.
struct SphereHit {
    bool hit;
    Vec3 first, second;
    float first_distance, second_distance;
};

// The ray-sphere test of the shared helpers, on values held in a frame.
SphereHit ray_sphere(uint8_t* rdram, recomp_context* ctx, const Vec3& origin, const Vec3& direction, const Vec3& centre,
                     float radius) {
    StackFrame frame(rdram, ctx, 0x80);
    const vaddr o = frame.at(0x20), d = frame.at(0x2C), c = frame.at(0x38), p1 = frame.at(0x44), p2 = frame.at(0x50);
    const vaddr t1 = frame.at(0x5C), t2 = frame.at(0x60);
    write_vec3(rdram, o, origin);
    write_vec3(rdram, d, direction);
    write_vec3(rdram, c, centre);
    // Only a result of exactly 1 counts as a hit; any other value is a miss.
    const bool hit = fn::ray_sphere_intersect(rdram, ctx, ptr(o), ptr(d), ptr(c), radius, into(p1), into(p2), into(t1),
                                              into(t2)) == 1;
    return {hit, read_vec3(rdram, p1), read_vec3(rdram, p2), read_f32(rdram, t1), read_f32(rdram, t2)};
}

// World position of a zone's centre. The zone stores it as three signed 16-bit offsets relative to
// its joint, so the joint's current matrix has to be applied before any distance is measured.
Vec3 joint_point(uint8_t* rdram, recomp_context* ctx, vaddr zone, vaddr matrix) {
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr offset = frame.at(0x20), out = frame.at(0x30);
    write_vec3(rdram, offset, {static_cast<float>(read_s16(rdram, zone + 4)), static_cast<float>(read_s16(rdram, zone + 6)),
                               static_cast<float>(read_s16(rdram, zone + 8))});
    fn::joint_point_to_world(rdram, ctx, ptr(offset), into(out), ptr(matrix));
    return read_vec3(rdram, out);
}

// The type's bounding sphere around a character: centre height and radius
// from its info record.
bool bounding_sphere(uint8_t* rdram, vaddr c, float radius_scale, Vec3* centre, float* radius) {
    // The centre is raised above the character's position by the type's view height times the
    // vertical scale, while the caller picks the radius scale: the ray test passes scale_y, the
    // strike test scale_x. A type without an info record gives false and leaves both outputs
    // unset.
    const vaddr info = char_type_info_of(rdram, load(rdram, c, cr::type));
    if (info == 0) return false;
    const Vec3 p = position(rdram, c);
    *centre = {p.x, p.y + load(rdram, info, ti::view_height) * load(rdram, c, cr::scale_y), p.z};
    *radius = load(rdram, info, ti::fixed_height) * radius_scale;
    return true;
}

float distance(const Vec3& a, const Vec3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

} // namespace

// Tests one ray against the hit zones and answers in r2: 1 for a hit with the outputs filled, 0
// for a miss, and -1 when the character can't be tested by zones at all. ray_cast_world_chars
// depends on the difference between 0 and -1. The first argument is a pointer, so the floats after
// it arrive as raw bits in integer registers.
RECOMP_FUNC void char_ray_hit_zones(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const Vec3 start{bits_float(ctx->r5), bits_float(ctx->r6), bits_float(ctx->r7)};
    const Vec3 direction{arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5), arg_float(rdram, ctx, 6)};
    const vaddr hit_out = arg_word(rdram, ctx, 7), exit_out = arg_word(rdram, ctx, 8), centre_out = arg_word(rdram, ctx, 9);
    const vaddr distance_out = arg_word(rdram, ctx, 10), index_out = arg_word(rdram, ctx, 11), joint_out = arg_word(rdram, ctx, 12);
    const vaddr priority_out = arg_word(rdram, ctx, 13), offset_out = arg_word(rdram, ctx, 14);
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr joints = load(rdram, c, cr::joints);
    // Without joint matrices no zone can be placed, so the list is left empty and the check below
    // answers -1.
    const ZoneList zones = joints != 0 ? zone_list_of(rdram, ctx, c) : ZoneList{};
    Vec3 centre;
    float radius;
    if (zones.list == 0 || !bounding_sphere(rdram, c, load(rdram, c, cr::scale_y), &centre, &radius)) {
        // This is -1 as a signed word: no joints, no zone list or no info record. The caller may
        // then try the body ellipsoid instead.
        ctx->r2 = reg_of(0xFFFFFFFF);
        return;
    }
    ctx->r2 = 0;
    // The bounding sphere goes first, which spares a matrix transform and a sphere test per zone
    // when the ray passes the character by. It also bounds the result: a zone reaching outside
    // this sphere is not found by a ray that misses the sphere.
    if (!ray_sphere(rdram, ctx, start, direction, centre, radius).hit) return;
    const uint32_t hidden = load(rdram, c, cr::zone_off_mask);
    int32_t chosen = -1;
    SphereHit best{};
    Vec3 best_centre{};
    for (uint32_t i = 0; i < zones.count; i++) {
        const vaddr zone = zones.list + zone_size * i;
        const uint8_t joint = read_u8(rdram, zone);
        // Bit n of the mask turns off the zones on joint n, so 0x10 leaves out those on joint 4.
        // The joint < 32 test keeps the shift within the word; zones on higher joints can't be
        // turned off this way.
        if (joint < 32 && (hidden & (1u << joint))) continue;
        // Joint matrices lie 64 bytes apart, so joint 3 uses the one at joints + 192.
        const Vec3 z = joint_point(rdram, ctx, zone, joints + 64 * joint);
        const SphereHit h = ray_sphere(rdram, ctx, start, direction, z, read_u16(rdram, zone + 2) * load(rdram, c, cr::scale_x));
        if (!h.hit) continue;
        // The first zone hit is taken as it is. A later one replaces it only when it is nearer and
        // its priority is at least as high. With a zone at distance 50 and priority 2 chosen, one
        // at 40 with priority 1 is passed over, but one at 45 with priority 2 takes its place. A
        // farther zone never replaces a nearer one, whatever its priority, so the order of the
        // list affects the result.
        if (chosen < 0 || (h.first_distance < best.first_distance &&
                           read_u8(rdram, zone + 1) >= read_u8(rdram, zones.list + zone_size * chosen + 1))) {
            chosen = static_cast<int32_t>(i);
            best = h;
            best_centre = z;
        }
    }
    // The ray entered the bounding sphere but met no zone: r2 is still 0 and no output has been
    // written.
    if (chosen < 0) return;
    const vaddr zone = zones.list + zone_size * chosen;
    write_f32(rdram, distance_out, best.first_distance);
    write_vec3(rdram, hit_out, best.first);
    write_vec3(rdram, exit_out, best.second);
    // The centre is the one output a caller may leave out by passing 0. The others are written
    // unconditionally on a hit and need valid addresses.
    if (centre_out != 0) write_vec3(rdram, centre_out, best_centre);
    write_u32(rdram, index_out, chosen);
    write_u32(rdram, joint_out, read_u8(rdram, zone));
    write_u32(rdram, priority_out, read_u8(rdram, zone + 1));
    // The offset is copied as raw half-words, which keeps the sign bits without a conversion.
    for (uint32_t k = 0; k < 3; k++) write_u16(rdram, offset_out + 2 * k, read_u16(rdram, zone + 4 + 2 * k));
    ctx->r2 = 1;
}

// Squashes the heights of ray and character by one factor, runs the sphere test there and
// stretches the results back. Here the floats come first, so the first two arrive in f12 and f14,
// the next two as bits in r6 and r7, and the rest on the stack. On a miss r2 is 0 and the outputs
// stay untouched.
RECOMP_FUNC void char_ray_hit_body(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 start{ctx->f12.fl, ctx->f14.fl, bits_float(ctx->r6)};
    const Vec3 direction{bits_float(ctx->r7), arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5)};
    const vaddr c = arg_word(rdram, ctx, 6);
    const vaddr hit_out = arg_word(rdram, ctx, 7), exit_out = arg_word(rdram, ctx, 8);
    const vaddr hit_distance_out = arg_word(rdram, ctx, 9), exit_distance_out = arg_word(rdram, ctx, 10);
    StackFrame frame(rdram, ctx, 0x40);
    ctx->r2 = 0;
    // Heights are scaled so the body ellipsoid becomes a sphere.
    const float k = load(rdram, c, cr::bounds_b_ratio);
    const vaddr scaled = frame.at(0x20);
    // Scaling y changes the direction's length, so it is normalized again before the sphere test.
    // A direction that can't be normalized counts as a miss.
    write_vec3(rdram, scaled, {direction.x, direction.y * k, direction.z});
    if (fn::vec3_normalize(rdram, ctx, ptr(scaled), into(scaled), nullptr, nullptr) == 0) return;
    const Vec3 d = read_vec3(rdram, scaled);
    const Vec3 p = position(rdram, c);
    // Start and centre need the same factor as the direction, or the ray would shift against the
    // body. With a ratio of 0.5, an ellipsoid 50 wide and 100 high from its centre becomes a
    // sphere of radius 50.
    const SphereHit h = ray_sphere(rdram, ctx, {start.x, start.y * k, start.z}, d,
                                   {p.x, (p.y + load(rdram, c, cr::bounds_b_centre)) * k, p.z},
                                   static_cast<float>(load(rdram, c, cr::bounds_b_radius)));
    if (!h.hit) return;
    // Brings the heights back to world scale, which holds as long as this field is the reciprocal
    // of the ratio used above.
    const float inv = load(rdram, c, cr::bounds_b_ratio_inv);
    const Vec3 first{h.first.x, h.first.y * inv, h.first.z}, second{h.second.x, h.second.y * inv, h.second.z};
    write_vec3(rdram, hit_out, first);
    write_vec3(rdram, exit_out, second);
    // The sphere test's own distances belong to the squashed space and can't be compared with
    // world or zone distances, so they are measured anew. With a ratio of 0.5 and a start at the
    // origin, a hit at (30, 20, 0) becomes (30, 40, 0): the distance is 50, not about 36.
    write_f32(rdram, hit_distance_out, distance(first, start));
    write_f32(rdram, exit_distance_out, distance(second, start));
    ctx->r2 = 1;
}

// Keeps the nearest hit so far in the record at r: the world is tested first, then each eligible
// character slot in order, and a later hit must pass accepts to overwrite an earlier one. There is
// no return value; the record's kind tells what was met.
RECOMP_FUNC void ray_cast_world_chars(uint8_t* rdram, recomp_context* ctx) {
    uint32_t args[15];
    for (unsigned i = 0; i < 15; i++) args[i] = arg_word(rdram, ctx, i);
    const vaddr caster = args[0], r = args[7];
    const Vec3 start{bits_float(args[1]), bits_float(args[2]), bits_float(args[3])};
    const Vec3 dir{bits_float(args[4]), bits_float(args[5]), bits_float(args[6])};
    float reach = bits_float(args[8]);
    const bool skip_world = args[9] != 0, skip_chars = args[10] != 0, body_only = args[11] != 0;
    // The low byte is sign-extended, so 0xFF becomes -1, which means no filter. Other values index
    // ray_filters and must be valid there.
    const int32_t filter = static_cast<int8_t>(args[12] & 0xFF);
    const uint32_t filter_arg = args[13], slot_mask = args[14];
    StackFrame frame(rdram, ctx, 0xC0);

    // The -1 stands for no hit. It is not compared as a distance, since accepts looks at kind
    // first; otherwise no hit could be nearer than it.
    store(rdram, r, rh::distance, -1.0f);
    store(rdram, r, rh::character, 0);
    store(rdram, r, rh::kind, rh::nothing);
    write_vec3(rdram, r + rh::start, start);
    write_vec3(rdram, r + rh::direction, dir);
    store(rdram, r, rh::object, 0);
    store(rdram, r, rh::surface, 0);
    // A reach of exactly zero asks for the default reach, not for a ray of no length.
    if (reach == 0.0f) reach = read_f32(rdram, ray_default_reach);
    // The target field holds slot + 1, with 0 for none. A target of 5 excludes slot 4; a target of
    // 0, or no caster, gives -1, which matches no slot.
    const int32_t excluded = caster != 0 ? static_cast<int32_t>(load(rdram, caster, cr::target)) - 1 : -1;
    // For each slot, the slot + 1 of a character it owns, or 0. If slot 7 has owner 3, children[2]
    // becomes 8. When several characters share an owner, the one in the highest slot is kept.
    uint8_t children[character_data::searched_slots] = {};
    for (uint32_t j = 0; j < character_data::searched_slots; j++) {
        const vaddr o = character_of_slot(j);
        const uint8_t owner = load(rdram, o, cr::owner);
        if (in_use(rdram, o) && owner != 0 && owner <= character_data::searched_slots) children[owner - 1] = j + 1;
    }
    uint32_t recorded = 0;  // slot + 1 of the character recorded so far
    // A hit must lie within reach, be nearer than the recorded one, and not belong to the owner of
    // the character already recorded. If slot 2 is recorded and slot 6 owns it, children[6] equals
    // recorded and slot 6 is refused even when nearer. The recorded == 0 test is needed because a
    // character without a child also has 0 in children and would otherwise be refused.
    auto accepts = [&](uint32_t i, float d) {
        return d < reach && (load(rdram, r, rh::kind) == rh::nothing || d < load(rdram, r, rh::distance)) &&
               (recorded == 0 || children[i] != recorded);
    };

    if (!skip_world) {
        const vaddr tri = frame.at(0x20), vertices = frame.at(0x24), point = frame.at(0x38), at = frame.at(0x44);
        const vaddr object = frame.at(0x48), word = frame.at(0x4C);
        const uint32_t hit = fn::col_segment_test(rdram, ctx, start.x, start.y, start.z, dir.x, dir.y, dir.z, into(tri),
                                                  into(vertices), into(point), into(point + 4), into(point + 8), into(at),
                                                  into(object), into(word), 0.0f);
        if (hit != 0 && read_f32(rdram, at) < reach) {
            store(rdram, r, rh::distance, read_f32(rdram, at));
            store(rdram, r, rh::kind, rh::world);
            write_vec3(rdram, r + rh::point, read_vec3(rdram, point));
            // A world triangle has no far side to leave through, so the exit point equals the hit
            // point.
            write_vec3(rdram, r + rh::exit_point, read_vec3(rdram, point));
            for (uint32_t k = 0; k < 9; k++) write_u16(rdram, r + rh::triangle + 2 * k, read_u16(rdram, vertices + 2 * k));
            store(rdram, r, rh::surface, read_u32(rdram, word));
            // A negative index means the triangle belongs to no object, which is recorded as 0.
            // Otherwise the index becomes an address in the table that dbobjs points to.
            const int32_t index = read_s32(rdram, object);
            store(rdram, r, rh::object, index < 0 ? 0u : read_u32(rdram, dbobjs) + dbobj::size * static_cast<uint32_t>(index));
        }
    }
    if (skip_chars) return;
    for (uint32_t i = 0; i < character_data::searched_slots; i++) {
        const vaddr c = character_of_slot(i);
        // A set bit in slot_mask leaves its slot out, so 0x5 skips slots 0 and 2. The caster and
        // its target are left out too, and flag 0x40 has to be set for a character to be met at
        // all.
        if ((slot_mask & (1u << i)) || static_cast<int32_t>(i) == excluded || !in_use(rdram, c) || load(rdram, c, cr::sub_kind) == 3 ||
            c == caster || !(load(rdram, c, cr::flags) & 0x40)) {
            continue;
        }
        if (filter != -1) {
            const vaddr routine = read_u32(rdram, ray_filters + 4 * static_cast<uint32_t>(filter));
            // The filter routine gets the candidate, the caster and the caller's extra argument; a
            // result of 0 rejects the candidate before any geometry is tested.
            if (call_address(rdram, ctx, routine, c, caster, filter_arg) == 0) continue;
        }
        // Starting at -1 sends body_only casts down the same path as characters without zones.
        int32_t zone_result = -1;
        if (!body_only) {
            const vaddr hit = frame.at(0x50), exit = frame.at(0x5C), centre = frame.at(0x68), d = frame.at(0x74);
            const vaddr index = frame.at(0x78), joint = frame.at(0x7C), priority = frame.at(0x80), offset = frame.at(0x84);
            zone_result = S32(fn::char_ray_hit_zones(rdram, ctx, ptr(c), start.x, start.y, start.z, dir.x, dir.y, dir.z,
                                                     into(hit), into(exit), into(centre), into(d), into(index), into(joint),
                                                     into(priority), into(offset)));
            // The character has zones and the ray missed them, so it is missed altogether; the
            // coarser ellipsoid must not turn this into a hit.
            if (zone_result == 0) continue;
            if (zone_result == 1) {
                const float at = read_f32(rdram, d);
                if (accepts(i, at)) {
                    store(rdram, r, rh::distance, at);
                    store(rdram, r, rh::character, c);
                    write_vec3(rdram, r + rh::point, read_vec3(rdram, hit));
                    write_vec3(rdram, r + rh::zone_centre, read_vec3(rdram, centre));
                    write_vec3(rdram, r + rh::exit_point, read_vec3(rdram, exit));
                    store(rdram, r, rh::joint, read_u32(rdram, joint));
                    store(rdram, r, rh::priority, read_u32(rdram, priority));
                    store(rdram, r, rh::zone, read_u32(rdram, index));
                    // Surface, object and triangle keep what the world test left in them, so a
                    // reader has to go by kind to know which fields belong to the hit.
                    store(rdram, r, rh::kind, rh::zone_hit);
                    recorded = i + 1;
                }
                // A zone hit settles this character even when accepts refused it; the ellipsoid
                // gets no second try.
                continue;
            }
        }
        // These frame slots overlap those of the zone test, with d lying where centre was. Nothing
        // is lost, as a zone hit never reaches this point.
        const vaddr hit = frame.at(0x50), exit = frame.at(0x5C), d = frame.at(0x68), d2 = frame.at(0x6C);
        if (fn::char_ray_hit_body(rdram, ctx, start.x, start.y, start.z, dir.x, dir.y, dir.z, ptr(c), into(hit),
                                  into(exit), into(d), into(d2)) == 1) {
            const float at = read_f32(rdram, d);
            if (accepts(i, at)) {
                store(rdram, r, rh::distance, at);
                store(rdram, r, rh::character, c);
                write_vec3(rdram, r + rh::point, read_vec3(rdram, hit));
                write_vec3(rdram, r + rh::exit_point, read_vec3(rdram, exit));
                // Joint, priority, zone and zone centre are not written for a body hit and may
                // still hold values from an earlier zone hit.
                store(rdram, r, rh::kind, rh::body);
                recorded = i + 1;
            }
        }
    }
}

// Places a point at the given reach in front of the attacker and looks for a zone of the target
// that contains it. The list comes from the number n and not from the target, so n must match the
// target's type and the target must have joints; char_strike_type checks both before calling.
RECOMP_FUNC void char_strike_zone_test(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), t = U32(ctx->r5);
    const uint32_t n = U32(ctx->r6) & 0xFF;
    const float reach = bits_float(ctx->r7), extra = arg_float(rdram, ctx, 4);
    const uint32_t area_arg = arg_word(rdram, ctx, 5);
    StackFrame frame(rdram, ctx, 0x40);
    const float s = load(rdram, a, cr::scale_x);
    // Both lengths grow with the attacker's scale, not the target's.
    const float big_r = reach * s, e = extra * s;
    const float pitch = load(rdram, a, cr::pitch) * read_f32(rdram, strike_pitch_radians);
    const float facing = load(rdram, a, cr::facing) * read_f32(rdram, strike_facing_radians);
    const float cos_p = fn::cosf(rdram, ctx, pitch), sin_p = fn::sinf(rdram, ctx, pitch);
    const float cos_f = fn::cosf(rdram, ctx, facing), sin_f = fn::sinf(rdram, ctx, facing);
    const Vec3 ap = position(rdram, a);
    // Positive pitch lowers the point. With pitch and facing 0, a reach of 100 and scale 1, it
    // lies 100 along +z from the attacker; a quarter turn of facing moves it to +x.
    const Vec3 p{ap.x + big_r * cos_p * sin_f, ap.y - big_r * sin_p, ap.z + big_r * cos_p * cos_f};
    // Squared distances are compared with squared radii, which saves the square roots.
    auto d2 = [&](const Vec3& q) { return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z); };
    // The struck zone's joint + 1, 0 for a miss.
    const auto struck = [&]() -> uint32_t {
        Vec3 centre;
        float radius;
        if (!bounding_sphere(rdram, t, load(rdram, t, cr::scale_x), &centre, &radius)) return 0;
        // The extra margin is not added here, so a point outside the bounding sphere misses even
        // when it is within the margin of a zone.
        if (d2(centre) > radius * radius) return 0;
        const vaddr list = read_u32(rdram, zone_lists + 4 * n), joints = load(rdram, t, cr::joints);
        const uint32_t count = read_u8(rdram, zone_list_lengths + n);
        // The first zone in list order that contains the point wins. Unlike the ray test, this
        // loop looks at neither priority nor zone_off_mask.
        for (uint32_t i = 0; list != 0 && i < count; i++) {
            const vaddr zone = list + zone_size * i;
            const uint8_t joint = read_u8(rdram, zone);
            const Vec3 z = joint_point(rdram, ctx, zone, joints + 64 * joint);
            // The zone grows with the target's scale and the margin with the attacker's: radius 30
            // at scale 1, with extra 10 from an attacker of scale 2, gives 50.
            const float r = read_u16(rdram, zone + 2) * load(rdram, t, cr::scale_x) + e;
            if (d2(z) > r * r) continue;
            // An immune target still reports the struck joint; only the area attack is left out.
            // That attack is centred on the target's position, not on the strike point.
            if (load(rdram, t, cr::hit_immunity) == 0) {
                const Vec3 tp = position(rdram, t);
                fn::area_attack_at(rdram, ctx, tp.x, tp.y, tp.z, area_arg, slot_of_character(a), 0u, 0u, ptr(0u));
            }
            // Adding 1 keeps a hit on joint 0 apart from a miss.
            return joint + 1u;
        }
        return 0;
    };
    ctx->r2 = struck();
}

// Tries the characters of the type in slot order and stops at the first one struck, so at most one
// is hit per call, and not necessarily the nearest. Its address goes to out and its joint + 1 to
// r2; both are 0 when none is struck.
RECOMP_FUNC void char_strike_type(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4);
    const float reach = bits_float(ctx->r5), extra = bits_float(ctx->r6);
    const vaddr out = U32(ctx->r7);
    const uint32_t area_arg = arg_word(rdram, ctx, 4), type = arg_word(rdram, ctx, 5) & 0xFF;
    StackFrame frame(rdram, ctx, 0x30);
    write_u32(rdram, out, 0);
    ctx->r2 = 0;
    for (uint32_t s = 0; s < character_data::searched_slots; s++) {
        const vaddr c = character_of_slot(s);
        if (!in_use(rdram, c) || load(rdram, c, cr::joints) == 0 || load(rdram, c, cr::type) != type) continue;
        const ZoneList zones = zone_list_of(rdram, ctx, c);
        if (zones.list == 0) continue;
        const uint32_t r = fn::char_strike_zone_test(rdram, ctx, ptr(a), ptr(c), zones.number, reach, extra, area_arg);
        if (r != 0) {
            write_u32(rdram, out, c);
            ctx->r2 = r;
            return;
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_strike_zone_test, 0x15080D20, 0),
    GAME_FUNC(char_ray_hit_zones, 0x1508114C, 0),
    GAME_FUNC(char_strike_type, 0x15081574, 0),
    GAME_FUNC(ray_cast_world_chars, 0x15081690, 0),
    GAME_FUNC(char_ray_hit_body, 0x15081C20, 0),
};
} // namespace

extern const FunctionTable ray_functions = functions;

} // namespace game
