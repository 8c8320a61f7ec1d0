// Shadow room settings, caster extents and the light of each shadow: the
// nearest usable light farther than the previous one (or the default light
// above the caster), smoothed per shadow slot, kept at least 200 away and
// above the caster, and a perspective projection fitted to the caster's box.
#include <algorithm>
#include <cmath>

#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/emitters/shadows.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/chardraw/pose.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "game/hud/matrices.h"

namespace game {

namespace {

namespace sh = shadow;
namespace sd = shadow_data;

inline constexpr vaddr character_records = 0x800CC2D0;
inline constexpr vaddr char_type_infos = 0x800D1C90;
inline constexpr vaddr light_list = 0x800DCD78;
inline constexpr vaddr joints_fixed = 0x800C3E90;

namespace rec {
inline constexpr uint32_t type = 0x04, position = 0x14, depth_below = 0xCC, scale_xz = 0x14C, scale_y = 0x150;
inline constexpr uint32_t joints = 0x1D4, shade = 0x1DD;
} // namespace rec

// Bounds the fit of the projection: it halves its scale until the entries
// fit, which never happens for a matrix that holds a non-finite value.
inline constexpr int projection_fit_rounds = 64;

vaddr record_of(uint32_t slot) { return character_records + character_record::size * slot; }

// The parts are cut to whole numbers before measuring, so (0.9, -3.7, 10.2) is measured as (0, -3,
// 10). Light distances and search keys are thus whole numbers held in floats.
int32_t approx_length(uint8_t* rdram, recomp_context* ctx, const Vec3& d) {
    return static_cast<int32_t>(U32(fn::dist3d_approx(rdram, ctx, U32(trunc_w_s(d.x)), U32(trunc_w_s(d.y)),
                                                      U32(trunc_w_s(d.z)))));
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vec3 plus(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 times(const Vec3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }

// Both planes at zero is the state left behind when a caster or light is turned down, so values
// from an earlier shadow do not linger.
void clear_planes(uint8_t* rdram) {
    write_f32(rdram, sh::far_z, 0.0f);
    write_f32(rdram, sh::near_z, 0.0f);
}

// Half sizes of a box centred on the caster's position: light_setup builds the corners as position
// plus or minus these.
struct Extents {
    float x, y, z;
};

// The nearest usable light strictly farther than key and nearer than the
// search range; the first in list order among equal distances.
bool nearest_light(uint8_t* rdram, recomp_context* ctx, const Vec3& p, float key, float& best, Vec3& light) {
    // Starting at the range makes the range itself exclusive: a light exactly that far away fails
    // d < best.
    best = read_f32(rdram, sd::light_search_range);
    bool found = false;
    if (read_u32(rdram, sh::default_light_only) != 0) return false;
    // The list is game memory: a cycle must not hold the frame.
    uint32_t guard = 0;
    // The link to the next light is the node's first word. The check of 0x14 bytes covers the last
    // field read, the halfword at 0x12.
    for (vaddr l = read_u32(rdram, light_list); l != 0 && in_ram(l, 0x14) && guard < 4096; l = read_u32(rdram, l), guard++) {
        if (read_u8(rdram, l + 0x04) != 0 || read_u8(rdram, l + 0x09) != 0) continue;
        const Vec3 lp{static_cast<float>(read_s16(rdram, l + 0x0E)), static_cast<float>(read_s16(rdram, l + 0x10)),
                      static_cast<float>(read_s16(rdram, l + 0x12))};
        const float d = static_cast<float>(approx_length(rdram, ctx, minus(lp, p)));
        // The caller passes the last result back as key, which walks the lights outwards. With
        // lights at 300, 500 and 500, keys 0 and 300 give 300 and 500, and key 500 finds nothing,
        // so the second light at 500 is passed over.
        if (d < best && key < d) {
            best = d;
            light = lp;
            found = true;
        }
    }
    return found;
}

// Zero is the result that makes the shadow pass stop trying lights for this caster.
float refuse(uint8_t* rdram) {
    clear_planes(rdram);
    return 0.0f;
}

// Returns the key for the caster's next light: the distance found by the search, 1 for the default
// light, or 0 for no shadow. The distance is the one measured before smoothing and lifting, so
// moving the light does not disturb the search order.
float light_setup(uint8_t* rdram, recomp_context* ctx, uint32_t slot, uint32_t s, Extents e, float key) {
    const vaddr r = record_of(slot);
    const Vec3 p = read_vec3(rdram, r + rec::position);
    const float scale = read_f32(rdram, sh::light_distance_scale);
    float best = 0.0f;
    Vec3 light{};
    if (!nearest_light(rdram, ctx, p, key, best, light)) {
        // The default light stands in only on a caster's first try. Its result of 1 becomes the
        // next key, the search fails again, and this line ends the series, so a caster gets at
        // most one shadow from it.
        if (key != 0.0f) return 0.0f;
        Vec3 dir = read_vec3(rdram, sh::default_light_dir);
        // Written as a negated test so that a NaN height is replaced too. The replacement is
        // stored, so later calls read a direction that points upwards.
        if (!(dir.y > 0.0f)) {
            dir = {1.0f, 600.0f, -200.0f};
            write_vec3(rdram, sh::default_light_dir, dir);
        }
        light = plus(p, times(dir, scale));
        best = 1.0f;
    }
    const vaddr slot_light = sh::light_positions + 12 * s;
    Vec3 q = read_vec3(rdram, slot_light);
    // The stored position belongs to a shadow slot, not to a caster or a light. It is replaced
    // outright while the camera timers run, when casters may have several shadows, or when it is
    // not finite; otherwise it moves a fraction of the way towards the light.
    if (read_u32(rdram, camera_timers) != 0 || static_cast<int32_t>(read_u32(rdram, sh::per_char_max)) >= 2 || !finite(q))
        q = light;
    else
        q = plus(q, times(minus(light, q), read_f32(rdram, sd::light_smoothing)));
    // Tested after the blend, since a bad light position or factor would show up in q. Nothing has
    // been stored yet, so the slot keeps its old value.
    if (!finite(q) || !finite(p)) return refuse(rdram);
    Vec3 d = minus(q, p);
    float distance = fast_vec3_length_of(rdram, ctx, d);
    if (distance < sh::min_light_distance) {
        // A light on the caster itself has no direction: it stands above.
        d = distance > 0.0f ? times(d, sh::min_light_distance / distance) : Vec3{0.0f, sh::min_light_distance, 0.0f};
        q = plus(p, d);
        distance = sh::min_light_distance;
    }
    // The least height of the light over the caster. With the raise flag it grows with the
    // horizontal distance, which keeps the light above a fixed slope and so limits how far a
    // shadow stretches; 10 remains the floor.
    float h = 10.0f;
    if (read_u8(rdram, sh::light_raise) != 0)
        h = std::max(10.0f, std::sqrt(d.x * d.x + d.z * d.z) * read_f32(rdram, sd::raise_slope));
    if (d.y < h) {
        q.y += h - d.y;
        d.y = h;
        // Lifting made the offset longer, so it is measured again. The floor of 1 keeps the
        // division below from dividing by zero.
        const int32_t d2 = std::max(approx_length(rdram, ctx, d), 1);
        q = plus(p, times(d, distance / static_cast<float>(d2)));
        distance = static_cast<float>(d2);
    }
    // The adjusted position is what the next smoothing step starts from. It is stored before the
    // range test, so the slot follows the light even when the shadow is refused.
    write_vec3(rdram, slot_light, q);
    write_f32(rdram, sh::light_distance, distance);
    if (read_f32(rdram, sd::casting_range) * scale < distance) return refuse(rdram);
    float depth_term = read_f32(rdram, sh::depth) * scale;
    // Half the depth and a quarter of the box height; e is a copy, so the caller's extents stay as
    // they were.
    if (read_u8(rdram, sh::shallow_mask) != 0) {
        depth_term *= 0.5f;
        e.y *= 0.25f;
    }
    // View space looks down negative z, so the planes are kept as negative numbers and negated for
    // the projection. A depth term of 400 and a distance of 600 give -1000.
    const float far = -depth_term - distance;
    write_f32(rdram, sh::far_z, far);
    const vaddr look = sh::look_at + 64 * s;
    fn::mtx_look_at(rdram, ctx, into(look), q.x, q.y, q.z, p.x, p.y, p.z, 0.0f, 1.0f, 0.0f);
    StackFrame frame(rdram, ctx, 0x20 + 64 + 64);
    const vaddr out = frame.at(0x10), m = frame.at(0x20), sm = frame.at(0x60);
    // With negative depths the largest z is the corner closest to the light, so the running
    // maximum ends as the near plane.
    float rx = 0.0f, ry = 0.0f, zmax = read_f32(rdram, sd::nearest_depth_start);
    for (uint32_t c = 0; c < 8; c++) {
        const vaddr sign = sd::corner_signs + 3 * c;
        const Vec3 corner{p.x + read_s8(rdram, sign) * e.x, p.y + read_s8(rdram, sign + 1) * e.y,
                          p.z + read_s8(rdram, sign + 2) * e.z};
        fn::mtx_xform_point(rdram, ctx, ptr(look), corner.x, corner.y, corner.z, into(out), into(out + 4), into(out + 8));
        const Vec3 v = read_vec3(rdram, out);
        const float z = v.z == 0.0f ? read_f32(rdram, sd::zero_depth) : v.z;
        // The largest |x / z| and |y / z| over the corners are the tangents of the half angles
        // that hold the whole box.
        rx = std::max(rx, std::fabs(v.x / z));
        ry = std::max(ry, std::fabs(v.y / z));
        zmax = std::max(zmax, z);
    }
    const float spread = read_f32(rdram, sd::min_spread);
    if (rx < spread || ry < spread) return refuse(rdram);
    // The scale is the inverse of the tangent, held at 1 or more, so the half angle never passes
    // 45 degrees. A tangent of 0.25 gives 4, while a tangent of 2 is held at 1 and the box's edges
    // fall outside.
    const float sx = std::max(1.0f / rx, 1.0f), sy = std::max(1.0f / ry, 1.0f);
    write_f32(rdram, sh::scale_x, sx);
    write_f32(rdram, sh::scale_y, sy);
    // The nearest corner must be more than 1 unit in front of the light. The negated form refuses
    // a NaN as well.
    if (!(zmax < -1.0f)) return refuse(rdram);
    write_f32(rdram, sh::near_z, zmax);
    const float angle = read_f32(rdram, sd::angle_factor);
    const float vertical = fn::atan2f_positive(rdram, ctx, 1.0f, sy) * angle;
    const float horizontal = fn::atan2f_positive(rdram, ctx, 1.0f, sx) * angle;
    const float limit = read_f32(rdram, sd::largest_entry);
    float sigma = 2.0f;
    bool fitted = false;
    // The test is on the product with the view matrix, whose translation can be large, not on the
    // projection alone. Because the product overwrites m, each round builds the projection anew
    // with the smaller scale.
    for (int round = 0; round < projection_fit_rounds && !fitted; round++) {
        fn::mtx_perspective_f(rdram, ctx, into(m), into(sh::persp_norms + 2 * s), vertical, horizontal, -zmax, -far,
                              sigma);
        fn::mtx_mul(rdram, ctx, ptr(look), ptr(m), into(m));
        float largest = 1.0f;
        bool all_finite = true;
        for (uint32_t i = 0; i < 16; i++) {
            const float v = read_f32(rdram, m + 4 * i);
            all_finite = all_finite && std::isfinite(v);
            largest = std::max(largest, std::fabs(v));
        }
        // Halving cannot repair a non-finite entry, so the loop ends with fitted still false and
        // the shadow is refused.
        if (!all_finite) break;
        fitted = largest < limit;
        if (!fitted) sigma *= 0.5f;
    }
    if (!fitted) return refuse(rdram);
    // Applied after the fit, so it shrinks x and y in the stored matrix alone; scale_x and scale_y
    // keep their unhalved values.
    fn::mtx_scale(rdram, ctx, into(sm), 0.5f, 0.5f, 1.0f);
    fn::mtx_mul(rdram, ctx, ptr(m), ptr(sm), into(m));
    const uint32_t parity = read_u8(rdram, frame_parity) & 1u;
    // Each slot has two matrices, chosen by frame parity, so writing this frame's does not
    // overwrite the one the last frame's list points to. Slot 3 with parity 1 is entry 7. The
    // silhouette draw must use the same index.
    fn::mtx_to_fixed(rdram, ctx, ptr(m), into(sh::projections + 64 * (2 * s + parity)));
    // Rounds up to a multiple of 64: an area starting at an offset of 0x41 is used from 0x80.
    write_u32(rdram, sh::texture, (sh::texture_area + 63) & ~63u);
    // A higher shade weakens the shadow: 200 gives 255 - 100 = 155. Shades up to 140 reach the cap
    // of 185.
    float strength = std::min(static_cast<float>(255 - (read_u8(rdram, r + rec::shade) >> 1)), 185.0f);
    const int16_t below = read_s16(rdram, r + rec::depth_below);
    if (below < -10) {
        // The sum below + 10 is negative here, so a positive factor takes strength away in
        // proportion to the depth: at -60 with a factor of 0.01, half is lost. A remainder of 5 or
        // less counts as no shadow.
        strength += strength * static_cast<float>(below + 10) * read_f32(rdram, sd::deep_fade);
        if (strength <= 5.0f) return 0.0f;
    }
    write_f32(rdram, sh::intensity, strength);
    return best;
}

} // namespace

// Stores the room's limits for the passes that follow: the three budget values steer adapt_budget,
// and per_char caps the lights tried per caster. Rooms without a case get the defaults.
RECOMP_FUNC void shadow_room_setup(uint8_t* rdram, recomp_context* ctx) {
    struct Settings {
        int32_t max = 600, relax = 180, min = 90, bias = 1016, default_only = 0, per_char = 1;
        uint8_t raise = 1, in_view = 1;
    } s;
    switch (static_cast<int32_t>(U32(ctx->r4))) {
        // Changes one setting and keeps the other defaults, whereas the braced cases below replace
        // the whole set in the order the members are declared.
        case 20: s.in_view = 0; break;
        // A per-caster limit of 4, here and in the next case, also turns off the light smoothing,
        // which works only below 2.
        case 33: s = {4800, 4799, 4798, 1010, 1, 4, 0, 1}; break;
        case 34: s = {2400, 2399, 2398, 1016, 0, 4, 0, 1}; break;
        case 41: s = {1200, 600, 300, 1016, 0, 1, 1, 1}; break;
        default: break;
    }
    write_u32(rdram, sh::budget_max, U32(s.max));
    write_u32(rdram, sh::budget_relax, U32(s.relax));
    write_u32(rdram, sh::budget_min, U32(s.min));
    write_u32(rdram, sh::depth_bias, U32(s.bias));
    write_u32(rdram, sh::default_light_only, U32(s.default_only));
    write_u32(rdram, sh::per_char_max, U32(s.per_char));
    write_f32(rdram, sh::light_distance_scale, 1.0f);
    write_u8(rdram, sh::light_raise, s.raise);
    write_u8(rdram, sh::in_view_only, s.in_view);
}

// Takes the largest distance per axis between a joint and the record's position. Without joints,
// or with joints_fixed set, the extents stay zero and shadow_caster_extents turns the caster down.
RECOMP_FUNC void char_joint_extents(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = record_of(U32(ctx->r4)), x = U32(ctx->r5), y = U32(ctx->r6), z = U32(ctx->r7);
    Extents e{0.0f, 0.0f, 0.0f};
    const vaddr joints = read_u32(rdram, r + rec::joints);
    if (joints != 0 && read_u8(rdram, joints_fixed) == 0) {
        const uint8_t type = read_u8(rdram, r + rec::type);
        const uint32_t n = U32(fn::func_1502DB20(rdram, ctx, uint32_t{type}));
        const Vec3 p = read_vec3(rdram, r + rec::position);
        for (uint32_t j = 0; j < n && in_ram(joints + 64 * j, 64); j++) {
            // The translation of a 64-byte float matrix starts at 0x30.
            const Vec3 t = read_vec3(rdram, joints + 64 * j + 0x30);
            e.x = std::max(e.x, std::fabs(t.x - p.x));
            e.y = std::max(e.y, std::fabs(t.y - p.y));
            e.z = std::max(e.z, std::fabs(t.z - p.z));
        }
        // One flat axis is enough to drop all three measured values for the type's own sizes,
        // times the record's scales. A type with no joints comes through here as well.
        if (e.x == 0.0f || e.y == 0.0f || e.z == 0.0f) {
            const vaddr info = read_u32(rdram, char_type_infos + 4 * type);
            e = {0.0f, 0.0f, 0.0f};
            if (in_ram(info, 0x20)) {
                const float sxz = read_f32(rdram, r + rec::scale_xz), sy = read_f32(rdram, r + rec::scale_y);
                e.x = e.z = sxz * static_cast<float>(read_s16(rdram, info + 0x1A));
                e.y = sy * static_cast<float>(read_s16(rdram, info + 0x1E) + read_s16(rdram, info + 0x1C));
            }
        }
    }
    write_f32(rdram, x, e.x);
    write_f32(rdram, y, e.y);
    write_f32(rdram, z, e.z);
}

// Scales the joint extents and returns the distance from the eye to the caster, or 0 when it casts
// nothing. Past the cutoff the three outputs are left unwritten, so callers must test the result
// first.
RECOMP_FUNC void shadow_caster_extents(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4), view = U32(ctx->r5);
    const vaddr x = U32(ctx->r6), y = U32(ctx->r7), z = arg_word(rdram, ctx, 4);
    const Vec3 eye = read_vec3(rdram, camera_of_view(rdram, view) + 0x2F8);
    const int32_t d = approx_length(rdram, ctx, minus(read_vec3(rdram, record_of(slot) + rec::position), eye));
    ctx->r2 = 0;
    if (d >= sh::caster_cutoff) {
        clear_planes(rdram);
        return;
    }
    fn::char_joint_extents(rdram, ctx, slot, into(x), into(y), into(z));
    const float k = read_f32(rdram, sd::extent_scale);
    bool flat = false;
    for (const vaddr extent : {x, y, z}) {
        const float scaled = read_f32(rdram, extent) * k;
        write_f32(rdram, extent, scaled);
        flat |= scaled == 0.0f;
    }
    if (flat) clear_planes(rdram);
    ctx->r2 = flat ? 0 : d;
}

RECOMP_FUNC void shadow_light_setup(uint8_t* rdram, recomp_context* ctx) {
    // The slot indexes several arrays in light_setup, so it is held to the last one.
    const uint32_t slot = U32(ctx->r4), s = std::min<uint32_t>(U32(ctx->r5), sh::max_shadows - 1);
    // The floats follow integer arguments, so the first two arrive as raw bits in integer
    // registers and the rest on the stack.
    const Extents e{bits_float(ctx->r6), bits_float(ctx->r7), arg_float(rdram, ctx, 4)};
    const float key = arg_float(rdram, ctx, 5);
    ctx->f0.fl = light_setup(rdram, ctx, slot, s, e, key);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(shadow_room_setup, 0x151872B0, 308),
    GAME_FUNC(char_joint_extents, 0x15184150, 536),
    GAME_FUNC(shadow_caster_extents, 0x15184DF0, 436),
    GAME_FUNC(shadow_light_setup, 0x15184368, 2696),
};
} // namespace

extern const FunctionTable shadow_light_functions = functions;

} // namespace game
