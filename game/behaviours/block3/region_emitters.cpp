/*
 * Scatters objects, puffs, falling pieces and flashes around regions or fixed points. As a rule an
 * update adds a random rate to the credit in its object and spawns in a loop until spend refuses.
 * The region emitters share one body that first picks a region by weight and then drops points too
 * far from the camera. Falling pieces and flashes carry extra data behind their normal fields,
 * which falling_piece_land and flash_cloud_wobble read on later steps, so its layout must agree
 * between the code that spawns and the code that updates.
 */
#include "emitter_kit.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/effects/decals.h"

namespace game {

namespace {

namespace ef = emitter_frame;
namespace er = emitter_regions;
namespace re = rate_emitter;
namespace pc = point_cloud_emitter;
namespace fp = fixed_point_emitter;
using namespace block3_emitters;

// Size and start of the extra data behind a falling piece. falling_piece_land reads the floor
// height at its start, a word with the floor kind at 4, and passes the address of what follows
// from 8 on to the decal call.
constexpr uint32_t piece_tail_size = 28, piece_tail = 0x170;
// The one floor kind on which a piece leaves a mark.
constexpr uint32_t landing_kind = 10;

// What sets the two region emitters apart. distance_limit is the address of a float holding a
// squared distance, so a reach of 100 units is stored as 10000. payload_size is in bytes and must
// be a multiple of 4, as it is cleared by words.
struct RegionVariant {
    vaddr distance_limit;
    uint8_t update_handler;
    uint32_t payload_size;
};
constexpr RegionVariant variant_a{0x800A138C, 52, 24};
constexpr RegionVariant variant_b{0x800A13C4, 55, 60};

// The region a walk value falls in: the walk moves on only while the
// region's weight is strictly less, and stays on the last region.
vaddr pick_region(uint8_t* rdram, float u) {
    // With weights 2, 3 and 5, a walk value of 4 passes the first region, drops to 2 and stops at
    // the second. A value of exactly 2 stays on the first. An empty list returns 0.
    vaddr r = read_u32(rdram, er::head);
    while (r != 0 && load(rdram, r, er::weight) < u) {
        const vaddr next = load(rdram, r, er::next);
        // Leaving before the step keeps r on a real region when rounding makes the value overshoot
        // the sum of the weights.
        if (next == 0) break;
        u -= load(rdram, r, er::weight);
        r = next;
    }
    return r;
}

// Clears the whole payload before filling it, so the words not written here start at 0. Variant b
// sets one float more, at 0x18, which lies beyond the 24 bytes of variant a.
void point_emitter_payload(uint8_t* rdram, vaddr p, const Vec3& point, bool b) {
    zero_words(rdram, p, (b ? variant_b : variant_a).payload_size / 4);
    write_vec3(rdram, p, point);
    if (!b) {
        write_f32(rdram, p + 0x0C, f32(rdram, 0x800A1388));
        write_f32(rdram, p + 0x10, f32(rdram, 0x800A1384));
    } else {
        write_f32(rdram, p + 0x0C, f32(rdram, 0x800A13C0));
        write_f32(rdram, p + 0x10, f32(rdram, 0x800A13BC));
        write_f32(rdram, p + 0x18, f32(rdram, 0x800A13B8));
    }
}

void region_emitter(uint8_t* rdram, recomp_context* ctx, bool b) {
    const RegionVariant& v = b ? variant_b : variant_a;
    const vaddr o = U32(ctx->r4);
    // Distances are measured from the camera of this one view, and the eye is read once for the
    // whole loop.
    const Vec3 eye = read_vec3(rdram, U32(fn::camera_eye_position(rdram, ctx, read_u32(rdram, ef::shake_view))));
    const float sum = f32(rdram, er::weight_sum);
    const float rate = load(rdram, o, re::rate_base) + draw_unit(rdram, ctx) * load(rdram, o, re::rate_spread);
    const vaddr credit = o + re::credit.offset;
    // The credit is worked out here and not with gain because it also scales with the weight sum:
    // a rate of 2, a frame time of 0.5 and a sum of 3 add 3.
    write_f32(rdram, credit, read_f32(rdram, credit) + rate * frame_time(rdram) * sum);
    // Credit of exactly 1 is not enough; it has to be greater.
    if (!(read_f32(rdram, credit) > 1.0f)) return;
    StackFrame frame(rdram, ctx, 16);
    const vaddr point_at = frame.at(0);
    do {
        const vaddr region = pick_region(rdram, draw_unit(rdram, ctx) * sum);
        // A weight sum with no region listed has nothing to scatter over.
        if (region == 0) continue;
        fn::func_1514470C(rdram, ctx, ptr(load(rdram, region, er::volume)), into(point_at));
        const Vec3 p = read_vec3(rdram, point_at);
        const float dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
        // Comparing squares avoids a root: offsets of 3, 4 and 0 give 25 to hold against the
        // limit. A point at or beyond the limit is dropped, yet its credit is spent.
        if (dx * dx + dy * dy + dz * dz >= f32(rdram, v.distance_limit)) continue;
        // The remainder is 0 to 12, so the life is 5 to 17.
        const uint32_t life = 5 + draw_u32(rdram, ctx) % 13;
        const vaddr e = U32(fn::spawn_simple_object(rdram, ctx, life, 0xFFFFFFFFu, uint32_t{v.update_handler},
                                                    0xFFFFFFFFu, 1u, 0u, v.payload_size, tag_of(rdram, o),
                                                    group_of(rdram, o)));
        // The payload starts 0x28 bytes into the object, behind its common fields.
        if (e != 0) point_emitter_payload(rdram, e + 0x28, p, b);
    } while (spend(rdram, credit));
}

// Both point emitters draw their rate every frame.
bool point_gain(uint8_t* rdram, recomp_context* ctx, vaddr o) {
    const float rate = load(rdram, o, pc::rate_base) + draw_unit(rdram, ctx) * load(rdram, o, pc::rate_spread);
    return gain(rdram, o + pc::credit.offset, rate);
}

// Returns the centre moved along a random direction. The third draw scales the reach evenly, so
// points gather more densely near the centre than a uniform fill would. angle_scale is the address
// of the factor that turns draws into radians.
Vec3 scattered(uint8_t* rdram, recomp_context* ctx, const Vec3& centre, vaddr angle_scale, float reach) {
    const float a = draw_unit(rdram, ctx), b = draw_unit(rdram, ctx), c = draw_unit(rdram, ctx);
    StackFrame frame(rdram, ctx, 16);
    const float k = f32(rdram, angle_scale);
    fn::dir_from_angles_rad(rdram, ctx, a * k, b * k, c * reach, into(frame.at(0)));
    const Vec3 d = read_vec3(rdram, frame.at(0));
    return {centre.x + d.x, centre.y + d.y, centre.z + d.z};
}

} // namespace

RECOMP_FUNC void region_emitter_update_a(uint8_t* rdram, recomp_context* ctx) { region_emitter(rdram, ctx, false); }
RECOMP_FUNC void region_emitter_update_b(uint8_t* rdram, recomp_context* ctx) { region_emitter(rdram, ctx, true); }

RECOMP_FUNC void puff_cloud_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    if (!point_gain(rdram, ctx, o)) return;
    const Vec3 point = read_vec3(rdram, o + pc::position);
    StackFrame frame(rdram, ctx, effect_template::size);
    do {
        const Block t(rdram, frame.at(0), effect_template::size);
        // The low four bits add 0 to 15, so the life is 40 to 55. It goes into two template fields
        // below, which must stay equal.
        const int32_t life = 40 + static_cast<int32_t>(draw_u32(rdram, ctx) & 15);
        const int32_t alpha = draw_range(rdram, ctx, 100, 118);
        const float size = draw_unit(rdram, ctx) * 59.0f + 80.0f;
        const float grow = (draw_unit(rdram, ctx) * f32(rdram, 0x800A1398) + f32(rdram, 0x800A139C)) * f32(rdram, 0x800A13A0);
        const uint32_t mirror = mirror_bits(rdram, ctx);
        // The random values are drawn before the template is filled; moving this call would change
        // which draw feeds which value.
        const Vec3 p = scattered(rdram, ctx, point, 0x800A1394, 20.0f);
        const float rise = (draw_unit(rdram, ctx) * f32(rdram, 0x800A13A4) + f32(rdram, 0x800A13A8)) * f32(rdram, 0x800A13AC);
        t.u32(0x00, 0x00200005).u16(0x08, 0x0E01).u16(0x0A, life).bytes(0x14, {15, 17, 5, 255, 68, 60, 39});
        t.u8(0x1B, static_cast<uint32_t>(alpha)).u8(0x1C, 255).u8(0x1D, 22).u16(0x1E, 30).u16(0x20, 8).u16(0x22, life);
        // Only the middle component of the velocity at 0x48 is set here, so the puff's own motion
        // is along y.
        t.f(0x24, grow).f(0x28, size).f(0x2C, size).v3(0x30, p).f(0x4C, rise).u32(0x58, 0x00801E05u | mirror);
        t.bytes(0x60, {3, 3, 26, 255});
        const vaddr e = U32(fn::effect_from_template_std(rdram, ctx, ptr(t.at), 0u, 4u, tag_of(rdram, o), group_of(rdram, o)));
        // Fills the 4 extra bytes asked for in the spawn call, which is possible only once the
        // effect exists.
        if (e != 0) write_f32(rdram, e + 0xA8, f32(rdram, 0x800A1390));
    } while (spend(rdram, o + pc::credit.offset));
}

RECOMP_FUNC void falling_piece_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    if (!point_gain(rdram, ctx, o)) return;
    const Vec3 point = read_vec3(rdram, o + pc::position);
    const float scale = f32(rdram, 0x800A13CC);
    StackFrame frame(rdram, ctx, particle_template::size + 4);
    do {
        // The results of two draws in this loop are thrown away, but the draws still move the
        // random sequence on; without them the later values would come out differently.
        const Block t(rdram, frame.at(0), particle_template::size + 4);
        (void)draw_u32(rdram, ctx);
        t.u16(0x56, read_u8(rdram, 0x800A12F0));
        const float size = (draw_unit(rdram, ctx) * f32(rdram, 0x800A13D0) + 400.0f) * f32(rdram, 0x800A12F4) * scale;
        // Three separate draws, each scaled to 0 to 360, go to 0x10, 0x14 and 0x18.
        for (uint32_t i = 0; i < 3; i++) t.f(0x10 + 4 * i, draw_unit(rdram, ctx) * 360.0f);
        t.f(0x4C, (draw_unit(rdram, ctx) * f32(rdram, 0x800A13D4) + f32(rdram, 0x800A13D8)) * scale);
        (void)draw_u32(rdram, ctx);
        t.u16(0x54, 100);
        // This value and the one at 0x48 share a spread but have different base values.
        t.f(0x40, (draw_unit(rdram, ctx) * f32(rdram, 0x800A13C8) + f32(rdram, 0x800A13DC)) * scale);
        t.f(0x48, (draw_unit(rdram, ctx) * f32(rdram, 0x800A13C8) + f32(rdram, 0x800A13E0)) * scale);
        t.v3(0x28, scattered(rdram, ctx, point, 0x800A13E4, 50.0f));
        t.f(0x00, 0.0f).f(0x04, 1.0f).f(0x08, size).f(0x0C, size).f(0x1C, 1.0f).f(0x20, 1.0f).f(0x24, 1.0f);
        t.u32(0x50, 0x49E8).u8(0x60, 255).u8(0x61, 8).u8(0x68, 2).u8(0x6A, 2).u16(0x72, 1).u16(0x74, 255);
        const vaddr piece = U32(fn::particle_spawn_simple(rdram, ctx, ptr(t.at), 3u, 255u, piece_tail_size, tag_of(rdram, o),
                                                          group_of(rdram, o)));
        // The floor block is handed over zeroed: with no floor found for
        // it the piece ends without a mark once it falls below y = 0.
        if (piece != 0) zero_words(rdram, piece + piece_tail, piece_tail_size / 4);
    } while (spend(rdram, o + pc::credit.offset));
}

// Returns 1 in r2 while the piece is still falling and 0 once it is below its floor, with a mark
// left if the floor is of the right kind.
RECOMP_FUNC void falling_piece_land(uint8_t* rdram, recomp_context* ctx) {
    const vaddr piece = U32(ctx->r4);
    // Runs before the height test, so the test sees this step's position.
    fn::particle_integrate(rdram, ctx, into(piece));
    const float floor = read_f32(rdram, piece + piece_tail);
    ctx->r2 = 1;
    if (!(read_f32(rdram, piece + 0x3C) < floor)) return;
    ctx->r2 = 0;
    // Only the low five bits hold the kind: 0x2A gives 10 and leaves a mark, while the zeroed data
    // of a piece without a floor gives 0 and does not.
    if ((read_u32(rdram, piece + piece_tail + 4) & 0x1F) != landing_kind) return;
    const float size = draw_unit(rdram, ctx) * 20.0f + 20.0f;
    const uint32_t angle = draw_u32(rdram, ctx) & 0xFF;
    StackFrame frame(rdram, ctx, 40);
    const Block d(rdram, frame.at(0), 40);
    d.u32(0x00, 0x9701).u16(0x04, 100).u8(0x06, 11).bytes(0x10, {255, 255, 255, 255, 255, 255}).u8(0x17, 7);
    d.u32(0x18, 0x003B0003).u16(0x22, 20).u16(0x24, 12);
    // The mark uses the piece's x and z but sits 5 above the floor height, not at the height the
    // piece has sunk to. One size is passed twice, so it is as wide as it is long.
    fn::decal_on_surface_at(rdram, ctx, ptr(d.at), 0u, 0u, ptr(piece + piece_tail + 8), read_f32(rdram, piece + 0x38),
                            floor + 5.0f, read_f32(rdram, piece + 0x40), size, size, angle, 0u, 0u,
                            tag_of(rdram, piece), group_of(rdram, piece));
    // Written again after the calls, so nothing they leave in r2 becomes the result.
    ctx->r2 = 0;
}

RECOMP_FUNC void flash_cloud_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const float r = draw_unit(rdram, ctx);
    if (!gain(rdram, o + fp::credit.offset, f32(rdram, 0x800A1368) + r * f32(rdram, 0x800A136C))) return;
    StackFrame frame(rdram, ctx, effect_template::size + 12);
    const Block t(rdram, frame.at(0), effect_template::size);
    // Three words that flash_cloud_wobble later reads from the effect at 0xA8: bytes 2 and 3 turn
    // up at 0xAA and the two floats at 0xAC.
    const Block tail(rdram, frame.at(effect_template::size), 12);
    t.u32(0x00, 0x00200005).u16(0x08, 0x5103).bytes(0x14, {36, 34, 17, 255, 123, 147, 170});
    t.u8(0x1C, 255).u8(0x1D, 108).u16(0x1E, 115).u16(0x20, 2).u16(0x22, 115).f(0x24, f32(rdram, 0x800A1370));
    t.v3(0x30, read_vec3(rdram, o + fp::position)).bytes(0x60, {8, 6, 25, 255, 255, 0});
    do {
        tail.u8(0x02, static_cast<uint32_t>(draw_range(rdram, ctx, 4, 4)));
        tail.u8(0x03, static_cast<uint32_t>(draw_range(rdram, ctx, 4, 4)));
        tail.f(0x04, draw_unit(rdram, ctx) * 13.0f).f(0x08, draw_unit(rdram, ctx) * 13.0f);
        t.f(0x54, (draw_unit(rdram, ctx) * 40.0f + 68.0f) * f32(rdram, 0x800A1374));
        t.u32(0x58, 0x0080DE07u | mirror_bits(rdram, ctx));
        t.u8(0x1B, static_cast<uint32_t>(draw_range(rdram, ctx, 100, 155)));
        t.u16(0x0A, draw_range(rdram, ctx, 141, 33));
        const float size = draw_unit(rdram, ctx) * 71.0f + 80.0f;
        t.f(0x28, size).f(0x2C, size);
        const vaddr e = U32(fn::effect_from_template(rdram, ctx, ptr(t.at), 1u, nullptr, 12u, tag_of(rdram, o),
                                                     group_of(rdram, o)));
        // Three words are the 12 extra bytes asked for above; changing one size means changing the
        // other.
        if (e != 0) copy_words(rdram, e + 0xA8, tail.at, 3);
    } while (spend(rdram, o + fp::credit.offset));
}

RECOMP_FUNC void flash_cloud_wobble(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    // The halfword at 0xA8 is passed for writing, while the bytes at 0xAA and the floats at 0xAC
    // are only inputs.
    fn::wobble_2axis_update(rdram, ctx, into(e), ptr(e + 0xAC), into(e + 0xA8), ptr(e + 0xAA));
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(flash_cloud_emitter_update, 0x150E8470, 0),
    GAME_FUNC(flash_cloud_wobble, 0x150E8824, 0),
    GAME_FUNC(region_emitter_update_a, 0x150E8B1C, 0),
    GAME_FUNC(puff_cloud_emitter_update, 0x150E8D5C, 0),
    GAME_FUNC(region_emitter_update_b, 0x150E9178, 0),
    GAME_FUNC(falling_piece_emitter_update, 0x150E93DC, 0),
    GAME_FUNC(falling_piece_land, 0x150E971C, 0),
};
} // namespace

extern const FunctionTable region_emitter_functions = functions;

} // namespace game
