// The level entity table: the containment test, point queries and setters.
#include <cmath>

#include "entity_kit.h"
#include "game/kit.h"
#include "game/gfx/leaf_maths.h"
#include "game/scripting/entity_volumes.h"
#include "game/sections/console_library.h"
#include "recomp/console_library.h"

namespace game {

using namespace entity_kit;

namespace entity_kit {

// Decides whether an object, a point or the camera is inside one of the level's volumes, and sets
// or reads fields of the entity table. Queries end in entity_volume_test, where volume_inside
// makes the position relative to the entity, turns it where the shape needs it and compares it
// with the extents. A position with no object behind it is first wrapped in a PointObject, which
// carries only the fields the test reads. The turn uses stored sines and cosines, so
// entity_dir_from_angles has to run between a change of angle and the next test.
uint64_t bit64(uint8_t* rdram, recomp_context* ctx, uint32_t n) {
    fn::int64_shift_left_recomp(rdram, ctx, 0u, 1u, 0u, n);
    return (static_cast<uint64_t>(U32(ctx->r2)) << 32) | U32(ctx->r3);
}

uint64_t shift_right64(uint8_t* rdram, recomp_context* ctx, uint64_t value, uint32_t n) {
    fn::__ull_rshift_recomp(rdram, ctx, static_cast<uint32_t>(value >> 32), static_cast<uint32_t>(value), 0u, n);
    return (static_cast<uint64_t>(U32(ctx->r2)) << 32) | U32(ctx->r3);
}

// The floor is the point's own height, so the floor rule of volume_inside passes, and a radius of
// 0 makes padding add nothing. prev matters only to a gate.
PointObject::PointObject(uint8_t* rdram, recomp_context* ctx, const float pos[3], const float prev[3])
    : frame_(rdram, ctx, 0x20 + entity_object::size) {
    const vaddr o = address();
    for (uint32_t a = 0; a < 3; a++) {
        write_f32(rdram, o + entity_object::pos + 4 * a, pos[a]);
        write_f32(rdram, o + entity_object::prev_pos + 4 * a, prev[a]);
    }
    write_u16(rdram, o + entity_object::radius, 0);
    write_f32(rdram, o + entity_object::floor, pos[1]);
}

// entity_volume_test answers 0 for inside and 1 for outside, hence the comparison.
bool inside(uint8_t* rdram, recomp_context* ctx, vaddr object, vaddr entity, bool pad) {
    return fn::entity_volume_test(rdram, ctx, ptr(object), ptr(entity), pad ? 1u : 0u) == 0;
}

bool camera_inside(uint8_t* rdram, recomp_context* ctx, uint32_t camera, vaddr entity) {
    const vaddr k = camera_at(rdram, camera);
    float eye[3], prev[3];
    for (uint32_t a = 0; a < 3; a++) {
        eye[a] = read_f32(rdram, k + camera_eye + 4 * a);
        prev[a] = read_f32(rdram, k + camera_prev_eye + 4 * a);
    }
    PointObject point(rdram, ctx, eye, prev);
    return inside(rdram, ctx, point.address(), entity, false);
}

} // namespace entity_kit

namespace {

// Drops the fraction towards zero, then keeps the low 16 bits, signed: -3.7 gives -3 and 40000
// gives -25536.
int16_t to_s16(float f) { return static_cast<int16_t>(static_cast<int32_t>(f)); }

struct Local {
    float x, y, z;
};

// Into the entity's frame: the yaw turn, then the tilt turn. A gate cuts
// the coordinates between the turns as well.
Local turned(uint8_t* rdram, vaddr e, float dx, float dy, float dz, bool cut_between) {
    // With a yaw sine of 1, a yaw cosine of 0 and no tilt, the offset (10, 0, 0) becomes (0, 0,
    // 10).
    const float ys = load(rdram, e, ent::yaw_sin), yc = load(rdram, e, ent::yaw_cos);
    const float ts = load(rdram, e, ent::tilt_sin), tc = load(rdram, e, ent::tilt_cos);
    float x1 = dx * yc - dz * ys;
    float z1 = dz * yc + dx * ys;
    if (cut_between) {
        x1 = to_s16(x1);
        z1 = to_s16(z1);
    }
    return {x1, dy * tc + z1 * ts, z1 * tc - dy * ts};
}

Local cut(Local l) { return {static_cast<float>(to_s16(l.x)), static_cast<float>(to_s16(l.y)), static_cast<float>(to_s16(l.z))}; }

bool volume_inside(uint8_t* rdram, recomp_context* ctx, vaddr o, vaddr e, bool pad) {
    const float base[3] = {static_cast<float>(load(rdram, e, ent::pos[0])), static_cast<float>(load(rdram, e, ent::pos[1])),
                           static_cast<float>(load(rdram, e, ent::pos[2]))};
    const auto offset = [&](uint32_t field) {
        return Local{static_cast<float>(to_s16(read_f32(rdram, o + field) - base[0])),
                     static_cast<float>(to_s16(read_f32(rdram, o + field + 4) - base[1])),
                     static_cast<float>(to_s16(read_f32(rdram, o + field + 8) - base[2]))};
    };
    Local d = offset(entity_object::pos);
    const int32_t r = pad ? read_s16(rdram, o + entity_object::radius) : 0;
    // With flag bit 0 set, an object more than 5 above its floor is outside. The height loses its
    // fraction first: 105.9 over a floor of 100 counts as 5 and passes.
    if ((load(rdram, e, ent::flags) & 1) != 0) {
        const float y = static_cast<float>(static_cast<int32_t>(read_f32(rdram, o + entity_object::pos + 4)));
        if (!(y - read_f32(rdram, o + entity_object::floor) <= 5.0f)) return false;
    }
    const int32_t radius = load(rdram, e, ent::extent[0]), height = load(rdram, e, ent::extent[1]);
    const int32_t depth = load(rdram, e, ent::extent[2]);
    const auto word = [](float f) { return static_cast<uint32_t>(static_cast<int32_t>(f)); };
    switch (shape_of(rdram, e)) {
    case ent::upright_cylinder: {
        const float threshold = read_f32(rdram, eg::cylinder_turn_threshold);
        if (load(rdram, e, ent::tilt) > threshold || load(rdram, e, ent::yaw) > threshold) d = cut(turned(rdram, e, d.x, d.y, d.z, false));
        const int32_t dist = S32(fn::dist2d_approx(rdram, ctx, word(d.x), word(d.z), 0u, 0u));
        // Padding widens the radius but not the height, and a point level with the base is
        // outside.
        return dist < radius + r && 0.0f < d.y && d.y < static_cast<float>(height);
    }
    case ent::sphere: {
        // No turn is needed, since turning about the centre leaves a distance unchanged.
        const int32_t dist = S32(fn::dist3d_approx(rdram, ctx, word(d.x), word(d.y), word(d.z)));
        return dist < radius + r;
    }
    case ent::box: {
        d = cut(turned(rdram, e, d.x, d.y, d.z, false));
        // Width and depth are half sizes: an extent of 50 and a padding of 10 accept values
        // between -60 and 60, ends excluded.
        const float w = static_cast<float>(radius + r), dp = static_cast<float>(depth + r);
        return -w < d.x && d.x < w && -dp < d.z && d.z < dp && 0.0f < d.y && d.y < static_cast<float>(height);
    }
    default: {
        // Any other shape is a gate, true only in a test where the movement goes from negative
        // local z to zero or above. Coming back through it gives false, and padding is ignored.
        const Local now = cut(turned(rdram, e, d.x, d.y, d.z, true));
        const Local p0 = offset(entity_object::prev_pos);
        const Local was = cut(turned(rdram, e, p0.x, p0.y, p0.z, true));
        if (!(was.z < 0.0f && now.z >= 0.0f)) return false;
        // The share of the movement at which the plane is met: z from -30 to 10 gives -30 / -40 =
        // 0.75, so x going from 0 to 20 crosses at 15. The check above keeps the divisor below
        // zero.
        const float t = was.z / (was.z - now.z);
        const float across = was.x + t * (now.x - was.x), up = was.y + t * (now.y - was.y);
        return std::fabs(across) < static_cast<float>(radius) && 0.0f <= up && up < static_cast<float>(height);
    }
    }
}

// Runs the volume test of a point object at (x, y, z).
bool point_inside(uint8_t* rdram, recomp_context* ctx, vaddr e, int32_t x, int32_t y, int32_t z) {
    // The point is both current and previous position, so a gate is never found this way: there is
    // no movement to cross it.
    const float p[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    PointObject point(rdram, ctx, p, p);
    return inside(rdram, ctx, point.address(), e, false);
}

// Gives the first match in table order, so the lower index wins where volumes overlap, and 0 when
// there is none. Only entities in state 0 are considered.
vaddr find_at_point(uint8_t* rdram, recomp_context* ctx, uint32_t kind, uint32_t sub, int32_t x, int32_t y, int32_t z) {
    const uint32_t n = entity_count(rdram);
    for (uint32_t i = 0; i < n; i++) {
        const vaddr e = entity_at(rdram, i);
        if (load(rdram, e, ent::state) != 0 || kind_of(rdram, e) != kind || load(rdram, e, ent::sub_kind) != sub) continue;
        if (point_inside(rdram, ctx, e, x, y, z)) return e;
    }
    return 0;
}

} // namespace

// A null address or an entity in state 1 counts as outside. Other states are tested, so a caller
// that wants state 0 alone must check it.
RECOMP_FUNC void entity_volume_test(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), e = U32(ctx->r5);
    const bool pad = U32(ctx->r6) != 0;
    if (o == 0 || e == 0 || load(rdram, e, ent::state) == 1) {
        ctx->r2 = 1;
        return;
    }
    ctx->r2 = volume_inside(rdram, ctx, o, e, pad) ? 0 : 1;
}

// Tilt and yaw each have their own scale factor. The turn works from the four values stored here,
// so a new angle does not alter it until this has run.
RECOMP_FUNC void entity_dir_from_angles(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const float a = load(rdram, e, ent::tilt) * read_f32(rdram, eg::tilt_to_radians);
    store(rdram, e, ent::tilt_sin, fn::fast_sinf(rdram, ctx, a));
    store(rdram, e, ent::tilt_cos, fn::fast_cosf(rdram, ctx, a));
    const float b = load(rdram, e, ent::yaw) * read_f32(rdram, eg::yaw_to_radians);
    store(rdram, e, ent::yaw_sin, fn::fast_sinf(rdram, ctx, b));
    store(rdram, e, ent::yaw_cos, fn::fast_cosf(rdram, ctx, b));
}

RECOMP_FUNC void entity_find_at_point(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t kind = U32(ctx->r4), sub = U32(ctx->r5);
    const int32_t x = S32(ctx->r6), y = S32(ctx->r7), z = static_cast<int32_t>(arg_word(rdram, ctx, 4));
    ctx->r2 = reg_of(find_at_point(rdram, ctx, kind, sub, x, y, z));
}

// Searches kind 3 only and answers 1 or 0, not an address.
RECOMP_FUNC void entity_find_for_object(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t sub = U32(ctx->r4);
    const int16_t x = static_cast<int16_t>(ctx->r5), y = static_cast<int16_t>(ctx->r6), z = static_cast<int16_t>(ctx->r7);
    ctx->r2 = find_at_point(rdram, ctx, 3, sub, x, y, z) != 0 ? 1 : 0;
}

RECOMP_FUNC void entity_contains_object(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const int32_t x = S32(ctx->r5), y = S32(ctx->r6), z = S32(ctx->r7);
    ctx->r2 = point_inside(rdram, ctx, e, x, y, z) ? 1 : 0;
}

RECOMP_FUNC void entity_set_state(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t id = U32(ctx->r4) & 0xFFF;
    const uint8_t state = static_cast<uint8_t>(ctx->r5);
    if (id < entity_count(rdram)) store(rdram, entity_at(rdram, id), ent::state, state);
    // State 1 also takes the entity out of the mask sets. The limit here is max_entities, not the
    // current count, so bits are cleared even for an id the table does not hold.
    if (state != 1 || id >= eg::max_entities) return;
    // A mask word covers 64 entities: id 70 is bit 6, since 70 & 63 = 6, and set_word picks the
    // word.
    const uint64_t keep = ~bit64(rdram, ctx, id & 63);
    for (uint32_t slot = 0; slot < eg::mask_slots; slot++) {
        const vaddr w = set_word(mask_of(slot), id);
        write_u64(rdram, w, read_u64(rdram, w) & keep);
    }
}

RECOMP_FUNC void entity_set_params(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t id = U32(ctx->r4) & 0xFFF;
    const int32_t a = S32(ctx->r5), sub = S32(ctx->r6);
    if (id >= entity_count(rdram)) return;
    const vaddr e = entity_at(rdram, id);
    // -1 leaves the field as it is, whereas param_b goes back to 0 for any id within the table.
    if (a != -1) store(rdram, e, ent::param_a, static_cast<uint32_t>(a));
    if (sub != -1) store(rdram, e, ent::sub_kind, static_cast<uint8_t>(sub));
    store(rdram, e, ent::param_b, 0u);
}

RECOMP_FUNC void entity_set_params_masked(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = entity_at(rdram, U32(ctx->r4));
    // Each bit lets one field be written: a mask of 5 changes sub_kind and param_b and leaves the
    // other two.
    const uint32_t mask = U32(ctx->r5) & 0xFFFF;
    if (mask & 1) store(rdram, e, ent::sub_kind, static_cast<uint8_t>(ctx->r6));
    if (mask & 2) store(rdram, e, ent::param_a, U32(ctx->r7));
    if (mask & 4) store(rdram, e, ent::param_b, arg_word(rdram, ctx, 4));
    if (mask & 8) store(rdram, e, ent::param_c, arg_word(rdram, ctx, 5));
}

// Moves the entity: the low 16 bits of each argument become its base point, which volume_inside
// reads afresh in each test.
RECOMP_FUNC void entity_find_by_position(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = entity_at(rdram, U32(ctx->r4));
    store(rdram, e, ent::pos[0], static_cast<int16_t>(ctx->r5));
    store(rdram, e, ent::pos[1], static_cast<int16_t>(ctx->r6));
    store(rdram, e, ent::pos[2], static_cast<int16_t>(ctx->r7));
}

RECOMP_FUNC void entity_get_params(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = entity_at(rdram, U32(ctx->r4));
    write_u32(rdram, U32(ctx->r5), load(rdram, e, ent::sub_kind));
    write_u32(rdram, U32(ctx->r6), load(rdram, e, ent::param_a));
    write_u32(rdram, U32(ctx->r7), load(rdram, e, ent::param_b));
    write_u32(rdram, arg_word(rdram, ctx, 4), load(rdram, e, ent::param_c));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(entity_dir_from_angles, 0x150A0D14, 0),
    GAME_FUNC(entity_volume_test, 0x150A1DA0, 0),
    GAME_FUNC(entity_set_state, 0x150A2864, 0),
    GAME_FUNC(entity_set_params, 0x150A2940, 0),
    GAME_FUNC(entity_find_for_object, 0x150A3058, 0),
    GAME_FUNC(entity_find_at_point, 0x150A3194, 0),
    GAME_FUNC(entity_contains_object, 0x150A32B4, 0),
    GAME_FUNC(entity_get_params, 0x150A3330, 0),
    GAME_FUNC(entity_set_params_masked, 0x150A3398, 0),
    GAME_FUNC(entity_find_by_position, 0x150A3444, 0),
};
} // namespace

extern const FunctionTable level_entity_functions = functions;

} // namespace game
