// What a strike leaves on a surface: a mark, a spray of chips (a fountain on
// floors, a cone along the normal of a player's wall hit, which also records
// that normal for ricochets), a flash that allows a ricochet, and a rising
// puff; and the chip particle that bounces on floors.
#include <cmath>

#include "game/behaviours/block3/surface_impacts.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/effects/particles.h"
#include "game/fire_effects/impact_effects.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/angles.h"
#include "game/hud/matrices.h"
#include "game/kernel/segment_library.h"
#include "game/kernel/standard_library.h"
#include "game/modes/sprite_objects.h"
#include "game/hud/vectors.h"
#include "game/sprite_particles/floor_decals.h"

namespace game {

namespace {

namespace sd = surface_impact_data;

constexpr vaddr frame_ticks = 0x800BE9E4;
constexpr uint32_t no_player = 255;
// This bit travels inside the kind number and is masked off before the number is used for a lookup
// or comparison.
constexpr uint32_t no_chips = 0x8000;

// One entry of the impact kind table.
struct ImpactKind {
    // Zero in puff_sprite, mark_preset or chip_kind means that the piece is not made.
    uint8_t puff_sprite;
    uint16_t mark_preset;
    // The flash chance is out of 100. Mark sizes, before the mode scale, run from size_base + 1 to
    // size_base + size_range.
    uint8_t flash_chance, chip_kind, size_base, size_range;
};

ImpactKind impact_kind(uint8_t* rdram, uint32_t kind) {
    // The all-zero entry reads as no mark, no chips, a zero flash chance and no puff, so callers
    // need no check of their own.
    if (kind >= sd::kind_count) return {};  // past the table: nothing to make
    const vaddr e = sd::kind_table + 8 * kind;
    return {read_u8(rdram, e + 1), read_u16(rdram, e + 2), read_u8(rdram, e + 4), read_u8(rdram, e + 5),
            read_u8(rdram, e + 6), read_u8(rdram, e + 7)};
}

uint32_t util_draw(uint8_t* rdram, recomp_context* ctx) { return U32(fn::util_random(rdram, ctx)); }
float unit_draw(uint8_t* rdram, recomp_context* ctx) {
    // The result comes back in f0 of the shared context, so it has to be read before another call
    // replaces it.
    fn::rand_unit(rdram, ctx);
    return ctx->f0.fl;
}
float byte_sin(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::byte_angle_sinf(rdram, ctx, a);
    return ctx->f0.fl;
}
float byte_cos(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::byte_angle_cosf(rdram, ctx, a);
    return ctx->f0.fl;
}

struct V3 {
    float x, y, z;
};

// The plane vector of three 16-bit vertices, from the shared plane routine.
V3 plane_vector(uint8_t* rdram, recomp_context* ctx, const vaddr vertex[3]) {
    float c[9];
    for (uint32_t i = 0; i < 3; i++)
        for (uint32_t k = 0; k < 3; k++) c[3 * i + k] = static_cast<float>(read_s16(rdram, vertex[i] + 2 * k));
    // The routine leaves its vector in the shared words at sd::plane, where the next call
    // overwrites it. It is not unit length; callers divide by the length themselves.
    fn::plane_from_points(rdram, ctx, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]);
    return {read_f32(rdram, sd::plane), read_f32(rdram, sd::plane + 4), read_f32(rdram, sd::plane + 8)};
}

// The sprite of a chip piece by chip kind.
vaddr piece_sprite(uint32_t kind) {
    switch (kind) {
    case 17: return 0x8009187C;
    case 4: case 9: case 10: return 0x800918A0;
    case 8: return 0x80090520;
    default: return 0x800918AC;
    }
}

} // namespace

// (x f12, y f14, z, kind, sp: mode, triangle, player).
RECOMP_FUNC void impact_chip_spray(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = arg_float(rdram, ctx, 2);
    uint32_t kind = arg_word(rdram, ctx, 3);
    const uint32_t mode = arg_word(rdram, ctx, 4);
    const vaddr triangle = arg_word(rdram, ctx, 5);
    const uint32_t player = arg_word(rdram, ctx, 6) & 0xFF;
    const bool no_pieces = (kind & no_chips) != 0;
    kind &= ~no_chips;
    if (mode >= sd::mode_count) return;

    // The first 56 bytes hold the object template and the last 64 a float matrix. The template is
    // zeroed once and reused for the whole burst, with only the varying fields rewritten for each
    // chip.
    StackFrame frame(rdram, ctx, 56 + 64);
    const vaddr t = frame.at(0), m = frame.at(56);
    fn::bzero(rdram, ctx, into(t), 56);

    bool wall = false;
    V3 r{}, u{}, f{};
    if (triangle != 0) {
        // The triangle record holds three vertex pointers here, unlike the one passed to
        // func_150E5810, which holds the vertices themselves.
        const vaddr vertex[3] = {read_u32(rdram, triangle), read_u32(rdram, triangle + 4), read_u32(rdram, triangle + 8)};
        const V3 q = plane_vector(rdram, ctx, vertex);
        const float length = fn::fast_vec3_length(rdram, ctx, ptr(sd::plane));
        // The negated comparison also catches a NaN length, and it guards the divisions below.
        // Leaving here skips the wall normal as well as the chips.
        if (!(length >= read_f32(rdram, sd::degenerate_length))) return;  // a degenerate triangle makes nothing
        f = {q.x / length, q.y / length, q.z / length};
        // Without a player even a steep surface gets the fountain, because the cone and the
        // recorded normal belong to player hits.
        wall = player != no_player && std::fabs(f.y) < read_f32(rdram, sd::steep_limit);
        if (wall) {
            // The view runs from the origin against the normal. While steep_limit is below 1, a
            // wall's normal cannot be parallel to the (0, 1, 0) up vector, which would leave the
            // matrix without a sideways axis.
            fn::mtx_look_at_unguarded(rdram, ctx, into(m), 0.0f, 0.0f, 0.0f, -f.x, -f.y, -f.z, 0.0f, 1.0f, 0.0f);
            r = {read_f32(rdram, m), read_f32(rdram, m + 4), read_f32(rdram, m + 8)};
            u = {read_f32(rdram, m + 16), read_f32(rdram, m + 20), read_f32(rdram, m + 24)};
            // From here f holds the matrix's third row instead of the normal computed above, and
            // both the record and the cone use it.
            f = {read_f32(rdram, m + 32), read_f32(rdram, m + 36), read_f32(rdram, m + 40)};
            const vaddr hit = sd::player_aim_hits + sd::aim_hit_size * player + sd::wall_normal;
            write_f32(rdram, hit, f.x + read_f32(rdram, m + 48));
            write_f32(rdram, hit + 4, f.y + read_f32(rdram, m + 52));
            write_f32(rdram, hit + 8, f.z + read_f32(rdram, m + 56));
        }
    }
    // Tested only now so that a strike without chips still records its wall normal.
    if (no_pieces) return;

    write_u32(rdram, t + 0x00, piece_sprite(kind));
    const float p = static_cast<float>(read_u16(rdram, sd::mode_table + 4 * mode + 2));
    // The factor is 1/256, so p = 256 gives a base of 95 and a range of 130. Kind 8 ignores the
    // mode's size and uses 180 and 200.
    float base = p * 95.0f * 0.00390625f, range = p * 130.0f * 0.00390625f;
    if (kind == 8) base = 180.0f, range = 200.0f;
    write_u16(rdram, t + 0x10, static_cast<uint16_t>(trunc_w_s(x)));
    write_u16(rdram, t + 0x12, static_cast<uint16_t>(trunc_w_s(y)));
    write_u16(rdram, t + 0x14, static_cast<uint16_t>(trunc_w_s(z)));
    write_u8(rdram, t + 0x1F, 0xFF);
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, t + 0x2C + i, 180);
    write_u8(rdram, t + 0x2F, 255);

    const float k0 = read_f32(rdram, sd::chip_speed);
    // Modes 0 and 2 raise this to twelve chips; any other mode throws a single one at the full
    // chip speed.
    uint32_t count = 1;
    float speed_base = k0;
    write_u16(rdram, t + 0x22, static_cast<uint16_t>(mode == 2 ? -373 : -218));
    if (mode == 2) {
        count = 12;
        // Drawn once, so the whole burst shares it: a draw of 5 leaves 2, giving 1.5 times
        // chip_speed. The loop then doubles the speed after the random spread has been added.
        speed_base = k0 * 0.5f * static_cast<float>(util_draw(rdram, ctx) % 3 + 1);
    } else if (mode == 0) {
        count = 12;
        speed_base = k0 * 0.5f;
    }
    const float spread = read_f32(rdram, sd::speed_spread), across = read_f32(rdram, sd::across_scale);
    V3 d{};
    for (uint32_t i = 0; i < count; i++) {
        float s = unit_draw(rdram, ctx) * spread + speed_base;
        if (mode == 2) s *= 2.0f;
        const uint32_t a = util_draw(rdram, ctx) & 0xFF;
        if (wall) {
            // The offset traces a circle of radius 0.5 across r and u, and adding f turns it into
            // a cone, about 27 degrees off f when the axes are unit length and perpendicular.
            const float px = 0.5f * byte_sin(rdram, ctx, a), py = 0.5f * byte_cos(rdram, ctx, a);
            d = {px * r.x + py * u.x + f.x, px * r.y + py * u.y + f.y, px * r.z + py * u.z + f.z};
        } else {
            // The sine is taken before the cosine because both come back through f0. The fountain
            // pairs a full horizontal circle with a fixed upward component of 1.
            const float sx = byte_sin(rdram, ctx, a);
            d = {sx, 1.0f, byte_cos(rdram, ctx, a)};
        }
        // Only the horizontal components take the across factor, so that factor sets how wide the
        // spray opens without altering how fast it rises.
        write_u16(rdram, t + 0x16, static_cast<uint16_t>(trunc_w_s(s * across * d.x)));
        write_u16(rdram, t + 0x18, static_cast<uint16_t>(trunc_w_s(s * across * d.z)));
        write_u16(rdram, t + 0x20, static_cast<uint16_t>(trunc_w_s(s * d.y)));
        write_u16(rdram, t + 0x28, static_cast<uint16_t>(386 + util_draw(rdram, ctx) % 2));
        write_u8(rdram, t + 0x2A, 10);
        // Separate draws for the two sizes keep the chips from all having the same proportions.
        write_u16(rdram, t + 0x24, static_cast<uint16_t>(trunc_w_s(unit_draw(rdram, ctx) * range + base)));
        write_u16(rdram, t + 0x26, static_cast<uint16_t>(trunc_w_s(unit_draw(rdram, ctx) * range + base)));
        // Tag 255 and group 0, the group of the impact's other pieces (the
        // bouncing chip, the puff): a group past the two lists is refused.
        if (fn::object_create_from_template56(rdram, ctx, ptr(t), 0u, 0u, 0xFFFFFFFFu, 255u, 0u) == 0) break;
    }
    // One strike in five, for these kinds only, adds a bouncing chip. It takes the direction of
    // the last piece tried, which is set even if creating that piece failed, since the loop runs
    // at least once.
    if ((kind == 4 || kind == 9 || kind == 5) && util_draw(rdram, ctx) % 5 == 0)
        fn::impact_bounce_chip(rdram, ctx, x, y, z, d.x, d.y, d.z, kind, mode);
}

// (x f12, y f14, z, dx, sp: dy, dz, kind, mode): one chip that bounces.
RECOMP_FUNC void impact_bounce_chip(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = arg_float(rdram, ctx, 2);
    const float dx = arg_float(rdram, ctx, 3), dy = arg_float(rdram, ctx, 4), dz = arg_float(rdram, ctx, 5);
    const uint32_t kind = arg_word(rdram, ctx, 6);
    StackFrame frame(rdram, ctx, 124);
    const vaddr t = frame.at(0);
    fn::bzero(rdram, ctx, into(t), 124);
    const float angle_y = dy == 0.0f ? 90.0f
                                     : fn::atan2f_positive(rdram, ctx, dx, dy) *
                                           read_f32(rdram, sd::bounce_angle_y);
    const float angle_z = dz == 0.0f ? 90.0f
                                     : fn::atan2f_positive(rdram, ctx, dx, dz) *
                                           read_f32(rdram, sd::bounce_angle_z);
    write_f32(rdram, t + 0x18, angle_y);
    write_f32(rdram, t + 0x14, angle_z);
    write_f32(rdram, t + 0x10, 0.0f);
    // Kind 4 picks entry 0, kind 9 entry 1 and kind 5, the other kind the spray sends, entry 2.
    // The same pick selects the restitution and the number at 0x56.
    const uint32_t pick = kind == 4 ? 0 : kind == 9 ? 1 : 2;
    write_f32(rdram, t + 0x00, 1.0f);
    // func_150E5810 uses these fields 0x10 higher in the live particle: this restitution at 0x14,
    // the velocity at 0x44 and the spins from 0x50. Move an offset here and the one there must
    // follow.
    write_f32(rdram, t + 0x04, read_f32(rdram, sd::bounce_restitution + 4 * pick));
    write_f32(rdram, t + 0x08, read_f32(rdram, sd::bounce_size));
    write_f32(rdram, t + 0x0C, read_f32(rdram, sd::bounce_size));
    for (uint32_t k = 0; k < 3; k++) write_f32(rdram, t + 0x1C + 4 * k, 1.0f);
    write_f32(rdram, t + 0x28, x);
    write_f32(rdram, t + 0x2C, y);
    write_f32(rdram, t + 0x30, z);
    write_u32(rdram, t + 0x50, 0x29E9);
    write_u16(rdram, t + 0x54, static_cast<uint16_t>(util_draw(rdram, ctx) % 60 + 60));
    write_u16(rdram, t + 0x56, static_cast<uint16_t>(pick == 0 ? 6 : pick == 1 ? 8 : 7));
    write_u8(rdram, t + 0x60, 255);
    write_u8(rdram, t + 0x61, 1);
    write_u8(rdram, t + 0x63, 3);
    write_u8(rdram, t + 0x6A, 2);
    write_u16(rdram, t + 0x72, 32);
    write_u16(rdram, t + 0x74, 7);
    const float s = unit_draw(rdram, ctx) * read_f32(rdram, sd::bounce_speed_spread) + 1.5f;
    write_f32(rdram, t + 0x34, s * dx);
    write_f32(rdram, t + 0x38, -s * dy);
    write_f32(rdram, t + 0x3C, s * dz);
    // The order 0x40, 0x48, 0x44 decides which random draw goes to which spin; sorting the list
    // would change the motion for a given random sequence.
    for (const uint32_t spin : {0x40u, 0x48u, 0x44u}) write_f32(rdram, t + spin, unit_draw(rdram, ctx) * 6.0f - 3.0f);
    write_f32(rdram, t + 0x4C, read_f32(rdram, sd::bounce_gravity));
    fn::particle_spawn_simple(rdram, ctx, ptr(t), 3u, 255u, 0u, 255u, 0u);
}

// Floor contact of the bouncing chip: (particle, three unused words, sp:
// floor height, floor triangle of three 16-bit vertices or 0) -> 1.
RECOMP_FUNC void func_150E5810(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const float height = arg_float(rdram, ctx, 4);
    const vaddr triangle = arg_word(rdram, ctx, 5);
    const float e = read_f32(rdram, o + 0x14);
    // The height is reset on contact before the rest test, so a chip that stops also ends up at
    // its resting height above the floor.
    write_f32(rdram, o + 0x3C, read_f32(rdram, o + 0x10) * read_f32(rdram, sd::rest_height) + height);
    // The chip is kept (v0 = 1) whichever way it goes on.
    V3 v{read_f32(rdram, o + 0x44), read_f32(rdram, o + 0x48), read_f32(rdram, o + 0x4C)};
    // Positive is upward here: -1.5 comes to rest, while exactly -2 still bounces.
    if (v.y > -2.0f) {  // falling slowly or rising: the chip comes to rest
        for (uint32_t k = 0; k < 3; k++) write_f32(rdram, o + 0x44 + 4 * k, 0.0f);
        // The mask clears bits 0 to 3, 5 and 6, so a word still at the 0x29E9 given at creation
        // becomes 0x2980.
        write_u32(rdram, o + 0x60, read_u32(rdram, o + 0x60) & 0xFFFFFF90u);
        ctx->r2 = 1;
        return;
    }
    if (triangle != 0) {
        // Vertices are packed inline, three 16-bit coordinates or 6 bytes apart.
        const vaddr vertex[3] = {triangle, triangle + 6, triangle + 12};
        const V3 q = plane_vector(rdram, ctx, vertex);
        StackFrame frame(rdram, ctx, 16);
        const vaddr n = frame.at(0);
        // Reversing the vector does not change the bounce: the normal appears twice in the
        // reflection, so its sign cancels.
        write_f32(rdram, n, -q.x);
        write_f32(rdram, n + 4, -q.y);
        write_f32(rdram, n + 8, -q.z);
        fn::fast_vec3_length(rdram, ctx, ptr(n));
        const float l = ctx->f0.fl;
        // A vector too short to normalise leaves v as it was instead of dividing by a tiny length.
        if (l > read_f32(rdram, sd::bounce_min_normal)) {
            const V3 un{-q.x / l, -q.y / l, -q.z / l};
            // For a flat floor un is (0, -1, 0) or its opposite. A velocity of (1, -4, 0) then
            // gives dot2 = 8 and a reflection of (1, 4, 0); with e = 0.5 the chip rises at 2.
            const float dot2 = 2.0f * (un.x * v.x + un.y * v.y + un.z * v.z);
            const V3 rv{v.x - dot2 * un.x, v.y - dot2 * un.y, v.z - dot2 * un.z};
            const float c2 = read_f32(rdram, sd::bounce_across);
            v = {e * rv.x * c2, e * rv.y, e * rv.z * c2};
        }
    } else {
        // With no triangle the floor is taken as level: only the vertical speed changes sign, and
        // the across factor is not applied.
        v = {e * v.x, -e * v.y, e * v.z};
    }
    write_f32(rdram, o + 0x44, v.x);
    write_f32(rdram, o + 0x48, v.y);
    write_f32(rdram, o + 0x4C, v.z);
    // The three spins lose the same share as the bounce, so the tumbling dies down with the hops.
    for (uint32_t k = 0; k < 3; k++) write_f32(rdram, o + 0x50 + 4 * k, read_f32(rdram, o + 0x50 + 4 * k) * e);
    ctx->r2 = 1;
}

// (x f12, y f14, z, mode, sp: kind, triangle, player).
RECOMP_FUNC void surface_impact_effect(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = arg_float(rdram, ctx, 2);
    const uint32_t mode = arg_word(rdram, ctx, 3), kind = arg_word(rdram, ctx, 4);
    const vaddr triangle = arg_word(rdram, ctx, 5);
    const uint32_t player = arg_word(rdram, ctx, 6) & 0xFF;
    if (mode >= sd::mode_count) return;  // past the mode tables
    // Kept aside so the table is indexed by the bare kind, then joined to the chip kind when the
    // spray is called.
    const uint32_t flag = kind & no_chips;
    const ImpactKind e = impact_kind(rdram, kind & ~no_chips);

    if (e.mark_preset != 0) {
        const uint32_t draw = util_draw(rdram, ctx);
        if (e.size_range == 0) do_break(fn::surface_impact_effect.address);  // the range divides the draw
        // With base 10 and range 5 a draw of 13 leaves 3, giving 14; possible values are 11 to 15.
        const uint32_t n = draw % e.size_range + e.size_base + 1;
        const uint32_t size = U32(trunc_w_s(static_cast<float>(static_cast<int32_t>(n)) * read_f32(rdram, sd::mode_scale + 4 * mode)));
        const uint32_t life = mode == 1 ? 120 : 30;
        // Preset 19 takes a fixed 30 rather than the mode's life, and it ignores the triangle.
        if (e.mark_preset == 19) {
            fn::floor_decal_create(rdram, ctx, x, y, z, 30u, 0u, 19u, 0.0f, 0u, size, 15u, 85u, 0u, 255u, 0u);
        } else if (triangle != 0) {
            fn::floor_decal_create_b(rdram, ctx, x, y, z, ptr(triangle), life, 0xB5ADu, uint32_t{e.mark_preset}, size,
                                     0u, 0u, 0u, 255u, 0u);
        } else {
            fn::floor_decal_create(rdram, ctx, x, y, z, life, 0xB5ADu, uint32_t{e.mark_preset}, 0.0f, 0u, size, 0u, 0u,
                                   0u, 255u, 0u);
        }
    }
    // Called even when the flag forbids chips, since the spray also records the wall normal.
    if (e.chip_kind != 0)
        fn::impact_chip_spray(rdram, ctx, x, y, z, e.chip_kind | flag, mode, ptr(triangle), player);

    // For player 255 this address belongs to no player, so both writes below test the player
    // first.
    const vaddr ricochet = sd::player_aim_hits + sd::aim_hit_size * player + sd::ricochet;
    // Mode 0 stops before the draw and leaves the random sequence alone. For a player the byte is
    // set to 100 or 0 on each strike that gets here, so an earlier ricochet allowance does not
    // linger.
    if (mode != 0 && util_draw(rdram, ctx) % 100 < e.flash_chance) {
        StackFrame frame(rdram, ctx, 16);
        const vaddr point = frame.at(0);
        write_f32(rdram, point, x);
        write_f32(rdram, point + 4, y + 20.0f);
        write_f32(rdram, point + 8, z);
        fn::flash_burst_spawn(rdram, ctx, ptr(point), 255u, 1u);
        if (player != no_player) write_u8(rdram, ricochet, 100);
    } else if (player != no_player) {
        write_u8(rdram, ricochet, 0);
    }

    if (e.puff_sprite == 0) return;
    StackFrame frame(rdram, ctx, 168);
    const vaddr b = frame.at(0);
    fn::bzero(rdram, ctx, into(b), 168);
    // impact_puff_behaviour finds these two sizes at 0x94 and 0x96 of the live object, the alpha
    // set below at 0xB4, and its age, zero from the clearing above, at 0x90.
    write_u16(rdram, b + 0x84, read_u16(rdram, sd::mode_table + 4 * mode));
    write_u16(rdram, b + 0x86, read_u16(rdram, sd::mode_table + 4 * mode + 2));
    write_u16(rdram, b + 0x8C, static_cast<uint16_t>(trunc_w_s(x)));
    write_u16(rdram, b + 0x8E, static_cast<uint16_t>(trunc_w_s(y)));
    write_u16(rdram, b + 0x90, static_cast<uint16_t>(trunc_w_s(z)));
    write_u16(rdram, b + 0x92, 1);
    write_u16(rdram, b + 0x94, 1);
    write_u16(rdram, b + 0x98, 0x2A00);
    write_u8(rdram, b + 0xA0, e.puff_sprite);
    write_u8(rdram, b + 0xA2, 13);
    write_u8(rdram, b + 0xA4, 255);
    fn::sprite_quad_init(rdram, ctx, into(b), 180u, 180u, 180u, 255u);
    fn::sprite_object_create(rdram, ctx, ptr(b), 255u, 0u);
}

// The puff rises for nine ticks, then settles while it fades.
RECOMP_FUNC void impact_puff_behaviour(uint8_t* rdram, recomp_context* ctx) {
    const vaddr q = U32(ctx->r4);
    const int32_t age = read_s32(rdram, q + 0x90);
    const int32_t h = read_s16(rdram, q + 0x96), w = read_s16(rdram, q + 0x94);
    const int32_t ticks = read_s32(rdram, frame_ticks);
    if (age < 9) {
        // Growth is ten per tick, scaled by h / 256: with h = 256, age 4 gives 40 and age 8 gives
        // 80.
        write_u16(rdram, q + 0xA4, static_cast<uint16_t>(trunc_w_s(static_cast<float>(low32(int64_t{age} * 90 / 9 * h)) * 0.00390625f)));
    } else {
        // The settling starts at 90 for age 9, meeting the growth without a jump, and reaches 0 at
        // age 609.
        const int32_t rise = low32(90 - (int64_t{age} * 90 - 810) / 600);
        write_u16(rdram, q + 0xA4, static_cast<uint16_t>(trunc_w_s(static_cast<float>(low32(int64_t{rise} * h)) * 0.00390625f)));
        const int32_t fade = 17 * ticks;
        const uint8_t alpha = read_u8(rdram, q + 0xB4);
        // At one tick a frame, alpha 255 drops by 17 to reach 17 after fourteen steps, and the
        // fifteenth marks the puff finished. The age limit below is therefore a backstop.
        if (fade < alpha) write_u8(rdram, q + 0xB4, static_cast<uint8_t>(alpha - fade));
        else write_u16(rdram, q + 0x98, 0xFFFF);
    }
    write_u16(rdram, q + 0xA2, static_cast<uint16_t>(trunc_w_s(static_cast<float>(w) * 14.0f) >> 8));
    if (age >= 609) write_u16(rdram, q + 0x98, 0xFFFF);
    // Stored last, so the first call works with age 0 and the whole call sees a single age.
    write_u32(rdram, q + 0x90, U32(low32(int64_t{age} + ticks)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(surface_impact_effect, 0x150E4550, 0),
    GAME_FUNC(impact_puff_behaviour, 0x150E4CBC, 0),
    GAME_FUNC(impact_chip_spray, 0x150E4E04, 0),
    GAME_FUNC(impact_bounce_chip, 0x150E5558, 0),
    GAME_FUNC(func_150E5810, 0x150E5810, 0),
};
} // namespace

extern const FunctionTable surface_impact_functions = functions;

} // namespace game
