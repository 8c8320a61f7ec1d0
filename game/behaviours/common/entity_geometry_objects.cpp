/*
 * Derives geometry from level entities and spawns objects that carry it: a direction with its
 * angles, a yawed ground rectangle, a turned quad, and a set of lights around a point. A handler
 * takes the entity's address in r4, marks the entity first, fills a StackBlock at fixed offsets
 * and passes it to spawn_with. It leaves 1 in r2 even when no object results. The offsets are the
 * layout the spawned object receives, so they cannot be moved on one side alone.
 */
#include <bit>
#include <cmath>

#include "entity_setup_kit.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entity_setup.h"
#include "game/behaviours/common/entity_handler_objects.h"
#include "game/behaviours/common/random.h"
#include "game/hud/trig.h"
#include "game/modes/object_lists.h"
#include "game/sections/console_library.h"
#include "game/hud/angles.h"

namespace game {

namespace {
namespace od = entity_object_data;
namespace ent = level_entity;
using namespace entity_setup_kit;

// The top mantissa bit is clear, which common hosts treat as a signalling NaN. Arithmetic on it
// would change its bits, so it should only be stored.
constexpr uint32_t console_default_nan = 0x7FBFFFFF;  // what the console's FPU yields for 0 x infinity

float byte_of(uint8_t* rdram, vaddr entity, uint32_t offset) { return static_cast<float>(read_u8(rdram, entity + offset)); }
float extent(uint8_t* rdram, vaddr entity, uint32_t i) { return static_cast<float>(load(rdram, entity, ent::extent[i])); }
// The result points from b to a, which decides the sign of the quad's edges.
Vec3 minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// 1 / n and h x (1 / n) as the console's FPU leaves them, with no host
// division by zero: n = 0 gives infinity, and its product with h = 0 the
// console's default NaN rather than the host's.
float console_reciprocal(float n) { return n == 0.0f ? std::bit_cast<float>(0x7F800000u) : 1.0f / n; }
// Checks both orders of zero and infinity and leaves the rest to the host. For h = 30, n = 4 gives
// 30 * 0.25 = 7.5 and n = 0 gives infinity; h = 0 with n = 0 gives the console's NaN.
float console_product(float a, float b) {
    if ((a == 0.0f && std::isinf(b)) || (b == 0.0f && std::isinf(a))) return std::bit_cast<float>(console_default_nan);
    return a * b;
}
} // namespace

// Turns the entity's up axis into a yaw and a pitch and packs them with values taken from its
// parameter bytes.
RECOMP_FUNC void entity_direction_object_42(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    mark_set_up(rdram, entity);
    ctx->r2 = 1;
    // The entity is marked and r2 set before this exit, so an entity skipped for the number of
    // views still counts as set up.
    if (many_views(rdram)) return;
    const StackFrame scratch(rdram, ctx, 64 + 24);
    // The scratch frame holds the 64-byte matrix, then the 12-byte vector, then one float for each
    // angle.
    const vaddr matrix = scratch.at(0), d = scratch.at(64), yaw_out = scratch.at(76), pitch_out = scratch.at(80);
    rotation_of(rdram, ctx, matrix, entity);
    write_vec3(rdram, d, transform(rdram, ctx, matrix, {0.0f, 100.0f, 0.0f}));
    fn::angles_from_vector(rdram, ctx, ptr(d), into(yaw_out), into(pitch_out));
    const float k = read_f32(rdram, od::direction_scale);
    const float yaw = read_f32(rdram, yaw_out) * k, pitch = read_f32(rdram, pitch_out) * k;
    const uint32_t base = read_u8(rdram, entity + 0x1B), spread = read_u8(rdram, entity + 0x1A);
    // The start lies in base .. base + spread: base 20 and spread 10 give 20 to 30. Both bounds go
    // into the payload too.
    const int32_t start = draw_range(rdram, ctx, static_cast<int32_t>(base), static_cast<int32_t>(spread));
    const float a = extent(rdram, entity, 0), h = extent(rdram, entity, 1);
    const float slope = fn::atan2f_positive(rdram, ctx, a, h);
    const float n = byte_of(rdram, entity, 0x1C), inverse = console_reciprocal(n);
    const StackBlock p(rdram, ctx, 56);
    p.word(0x00, entity);
    p.word(0x04, static_cast<uint32_t>(start));
    p.word(0x08, base);
    p.word(0x0C, spread);
    p.half(0x10, read_u8(rdram, entity + 0x19));
    p.half(0x12, read_u8(rdram, entity + 0x18));
    // A byte in 64ths: 64 becomes 1.0 and 255 just under 4.
    p.f32(0x14, byte_of(rdram, entity, 0x1F) / 64.0f);
    p.f32(0x18, byte_of(rdram, entity, 0x1E) / 64.0f);
    p.f32(0x1C, yaw);
    p.f32(0x20, pitch);
    p.f32(0x24, slope);
    // The byte is a fraction below 1 of the stored spread: 128 gives half of it.
    p.f32(0x28, byte_of(rdram, entity, 0x1D) / 256.0f * read_f32(rdram, od::direction_spread));
    p.f32(0x2C, n);
    p.f32(0x30, inverse);
    // Uses the stored reciprocal instead of h / n, so n = 0 puts the console's exact infinity or
    // NaN bits into the payload.
    p.f32(0x34, console_product(h, inverse));
    spawn_with(rdram, ctx, {42, 0, 0}, p);
    ctx->r2 = 1;
}

// The ground rectangle turned by the entity's yaw: corners C1 and C2 and
// the edges from them to C0 and C3.
RECOMP_FUNC void entity_rect_object_44(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    mark_set_up(rdram, entity);
    const float theta = load(rdram, entity, ent::yaw);
    const float s = fn::sinf(rdram, ctx, theta * read_f32(rdram, od::rect_sin_factor));
    const float c = fn::cosf(rdram, ctx, theta * read_f32(rdram, od::rect_cos_factor));
    const Vec3 pos = position_of(rdram, entity);
    const float a = extent(rdram, entity, 0), b = extent(rdram, entity, 2);
    // A local point (x, z) turns to (x * c + z * s, z * c - x * s). C0 is (a, b), C1 (a, -b), C2
    // (-a, -b) and C3 (-a, b). With yaw 0, a = 10, b = 5 and the entity at x = 100, z = 200, they
    // land at (110, 205), (110, 195), (90, 195) and (90, 205).
    const float c0x = pos.x + a * c + b * s, c0z = pos.z + b * c - a * s;
    const float c1x = pos.x + a * c - b * s, c1z = pos.z - b * c - a * s;
    const float c2x = pos.x - a * c - b * s, c2z = pos.z - b * c + a * s;
    const float c3x = pos.x - a * c + b * s, c3z = pos.z + b * c + a * s;
    const StackBlock p(rdram, ctx, 64);
    p.f32(0x00, c1x);
    p.f32(0x04, c1z);
    p.f32(0x08, c2x);
    p.f32(0x0C, c2z);
    // Both edges run the same way and have the same length, so equal fractions along them give a
    // line across the rectangle parallel to C1-C2. In the example both are (0, 10).
    p.f32(0x10, c0x - c1x);
    p.f32(0x14, c0z - c1z);
    p.f32(0x18, c3x - c2x);
    p.f32(0x1C, c3z - c2z);
    // Position and height are added as integers wider than a halfword, so the sum cannot wrap
    // before it becomes a float.
    p.f32(0x20, static_cast<float>(int32_t{load(rdram, entity, ent::pos[1])} + load(rdram, entity, ent::extent[1])));
    p.f32(0x24, pos.y);
    // Maps a byte to 0 up to just under 0.5: 128 gives 0.25. The two fields at +0x34 and +0x38
    // scale the same way, up to just under 250.
    p.f32(0x28, byte_of(rdram, entity, 0x1F) / 256.0f * 0.5f);
    p.f32(0x2C, byte_of(rdram, entity, 0x1E) / 256.0f * 0.5f);
    p.f32(0x34, byte_of(rdram, entity, 0x1D) / 256.0f * 250.0f);
    p.f32(0x38, byte_of(rdram, entity, 0x1C) / 256.0f * 250.0f);
    // Copies four bytes in reverse: entity +0x1B goes to +0x3C and entity +0x18 to +0x3F.
    for (uint32_t i = 0; i < 4; i++) p.byte(0x3C + i, read_u8(rdram, entity + 0x1B - i));
    spawn_with(rdram, ctx, {44, 0, 0}, p);
    ctx->r2 = 1;
}

// The quad's corners turned by the entity's angles (not moved to its
// position) and the edges between them, in order round the quad.
RECOMP_FUNC void entity_quad_object_61(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    mark_state(rdram, entity);
    const float a = extent(rdram, entity, 0), b = extent(rdram, entity, 2);
    const StackFrame scratch(rdram, ctx, 64);
    rotation_of(rdram, ctx, scratch.at(0), entity);
    const Vec3 corners[4] = {{a, 0.0f, b}, {a, 0.0f, -b}, {-a, 0.0f, -b}, {-a, 0.0f, b}};
    Vec3 turned[4];
    // All corners are turned before any edge is taken, because edge i also needs corner i + 1.
    for (uint32_t i = 0; i < 4; i++) turned[i] = transform(rdram, ctx, scratch.at(0), corners[i]);
    const StackBlock p(rdram, ctx, 116);
    p.word(0x00, entity);
    p.half(0x04, 0xFFFF);
    for (uint32_t i = 0; i < 4; i++) {
        p.vec3(0x0C + 12 * i, turned[i]);
        // The modulo closes the loop, so edge 3 runs from corner 3 back to corner 0. Unturned with
        // a = 10 and b = 5, edge 0 is (10, 0, -5) - (10, 0, 5) = (0, 0, -10).
        p.vec3(0x3C + 12 * i, minus(turned[(i + 1) % 4], turned[i]));
    }
    p.word(0x6C, region_under(rdram, ctx, entity));
    spawn_with(rdram, ctx, {61, 46, 0}, p);
    ctx->r2 = 1;
}

// Six lights at the entity, red in room 64, and the object that drives
// them; without the object the lights go again.
RECOMP_FUNC void entity_lights_object_46(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    mark_set_up(rdram, entity);
    const StackBlock p(rdram, ctx, 72);
    p.vec3(0x00, position_of(rdram, entity));
    for (uint32_t i = 0; i < 3; i++) {
        const uint32_t count = U32(fn::clock_get_count_recomp(rdram, ctx));
        const uint32_t drawn = draw_u32(rdram, ctx);
        // Mixes the clock count with a random number and keeps the low 16 bits, so the step is 0
        // .. 65535. Unsigned wrap in the product does not affect those bits.
        const float step = static_cast<float>((drawn * count) & 0xFFFF);
        p.f32(0x0C + 4 * i, step * read_f32(rdram, od::light_angle_factors[i]) * 360.0f);
    }
    const float ka = read_f32(rdram, od::light_rate_a), kb = read_f32(rdram, od::light_rate_b);
    // The factors are applied one after the other; folding them into a single constant could round
    // differently.
    p.f32(0x18, static_cast<float>(read_u16(rdram, entity + 0x1A)) * ka * kb);
    p.f32(0x1C, static_cast<float>(read_u16(rdram, entity + 0x18)) * ka * kb);
    p.f32(0x20, static_cast<float>(read_u16(rdram, entity + 0x1E)) * ka * kb);
    p.f32(0x3C, static_cast<float>(read_u16(rdram, entity + 0x1C)) * read_f32(rdram, od::light_rate_c) *
                    read_f32(rdram, od::light_rate_d));
    p.word(0x40, entity);
    p.byte(0x44, 1);

    const bool red = read_u32(rdram, level_entity_setup::current_room) == od::red_lights_room;
    vaddr controllers[od::light_count];
    for (uint32_t i = 0; i < od::light_count; i++) {
        const vaddr colour = od::light_colours + 3 * i;
        // Starts out red; outside the red room the light's own three bytes from the colour table
        // replace r, g and b.
        PlainLight light{load(rdram, entity, ent::pos[0]), load(rdram, entity, ent::pos[1]), load(rdram, entity, ent::pos[2]),
                         5, 255, 0, 0, 0};
        if (!red) {
            light.r = read_u8(rdram, colour);
            light.g = read_u8(rdram, colour + 1);
            light.b = read_u8(rdram, colour + 2);
        }
        controllers[i] = plain_light(rdram, ctx, light, 255, 0);
        // The six controllers fill +0x24 .. +0x3B, right up to the rate at +0x3C. A light that
        // could not be made leaves a 0 in its slot.
        p.word(0x24 + 4 * i, controllers[i]);
    }
    // Only the spawned object would hold these controllers, so when the spawn returns 0 they are
    // destroyed here; slots with 0 are skipped.
    if (spawn_with(rdram, ctx, {46, 41, 0}, p) == 0) {
        for (const vaddr controller : controllers) {
            if (controller != 0) fn::object_destroy(rdram, ctx, into(controller));
        }
    }
    ctx->r2 = 1;
}

namespace {
// The last number differs per function, so a new entry needs its own address and number.
const GameFunction functions[] = {
    GAME_FUNC(entity_direction_object_42, 0x150144B8, 660),
    GAME_FUNC(entity_rect_object_44, 0x1501474C, 1044),
    GAME_FUNC(entity_lights_object_46, 0x15014B60, 1036),
    GAME_FUNC(entity_quad_object_61, 0x15015354, 752),
};
} // namespace

extern const FunctionTable entity_geometry_object_functions = functions;

} // namespace game
