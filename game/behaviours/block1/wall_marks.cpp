/*
 * Probes horizontally from a character towards a given point and, on a hit, leaves a decal and a
 * burst of sprites there. Two entity lookups can veto the whole effect before the probe. The hit
 * triangle, point and object from the segment test feed both effects: the object decides whether
 * the decal is made, while the burst follows either way.
 */
#include "game/behaviours/block1/wall_marks.h"

#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/entities.h"
#include "game/scripting/entity_volumes.h"
#include "game/effects/decals.h"
#include "game/collision/segment_test.h"

namespace game {

namespace {

namespace wd = wall_mark_data;

constexpr vaddr character_position = 0x14;

void zero(uint8_t* rdram, vaddr a, uint32_t size) {
    for (uint32_t i = 0; i < size; i += 4) write_u32(rdram, a + i, 0);
}

uint32_t trunc16(float v) { return U32(static_cast<int32_t>(static_cast<int16_t>(trunc_w_s(v)))); }

} // namespace

RECOMP_FUNC void char_wall_hit_marks(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Despite their names, nx and nz are used as the x and z of a point, as the subtraction from p
    // below shows.
    const float nx = bits_float(ctx->r5), nz = bits_float(ctx->r6);
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    if (c == 0) return;
    const Vec3 p = read_vec3(rdram, c + character_position);
    // An entity of either kind found at the character's position suppresses both the mark and the
    // spray.
    for (uint32_t kind : {2u, 1u}) {
        if (U32(fn::entity_find_for_object(rdram, ctx, kind, trunc16(p.x), trunc16(p.y), trunc16(p.z))) != 0) return;
    }
    StackFrame frame(rdram, ctx, 0x148);
    const vaddr triangle = frame.at(0x44), hit = frame.at(0x58), object = frame.at(0x68), d = frame.at(0x70),
                s = frame.at(0xD0);
    // The 0x2C bytes run from triangle to the start of d, so one call clears the triangle, hit and
    // object outputs together.
    zero(rdram, triangle, 0x2C);
    // The probe has no vertical part. It starts probe_height above the character and spans the
    // full distance to the given point.
    const Vec3 dir{nx - p.x, 0.0f, nz - p.z};
    // Only the triangle, the hit point and the object index are asked for.
    if (U32(fn::col_segment_test(rdram, ctx, p.x, p.y + wd::probe_height, p.z, dir.x, dir.y, dir.z, nullptr, into(triangle),
                                 into(hit), into(hit + 4), into(hit + 8), nullptr, into(object), nullptr, 0.0f)) == 0) {
        return;
    }
    const Vec3 at_hit = read_vec3(rdram, hit);
    if (U32(fn::dbobj_flag_test(rdram, ctx, read_u32(rdram, object))) != 0) {
        zero(rdram, d, 0x28);
        write_u32(rdram, d + 0x00, 0x9F01);
        // Gives 100 to 150, as the remainder of 51 is 0 to 50. The byte at 0x10 runs from 155 to
        // 255 in the same way.
        write_u16(rdram, d + 0x04, static_cast<uint16_t>(100 + draw_u32(rdram, ctx) % 51));
        write_u8(rdram, d + 0x06, 6);
        write_u8(rdram, d + 0x10, static_cast<uint8_t>(155 + draw_u32(rdram, ctx) % 101));
        for (uint32_t i = 0x11; i <= 0x15; i++) write_u8(rdram, d + i, 255);
        write_u8(rdram, d + 0x17, 7);
        write_u32(rdram, d + 0x18, 0x003B0002);
        write_u16(rdram, d + 0x22, 25);
        write_u16(rdram, d + 0x24, 10);
        // The draws sit in separate statements to keep their order, because argument evaluation
        // order isn't fixed in C++.
        const float r1 = draw_unit(rdram, ctx);
        const float r2 = draw_unit(rdram, ctx);
        const uint32_t u1 = draw_u32(rdram, ctx);
        const uint32_t u2 = draw_u32(rdram, ctx);
        const uint32_t u3 = draw_u32(rdram, ctx);
        // Two single-bit draws combine into a value from 0 to 3: u3 gives the low bit and u2 the
        // high one.
        fn::decal_on_surface(rdram, ctx, ptr(d), 0u, 0u, ptr(triangle), at_hit.x, at_hit.y, at_hit.z, r1 * 20.0f + 40.0f,
                             r2 * 20.0f + 40.0f, u1 & 0xFF, (u3 & 1) + 2 * (u2 & 1), 3u, 255u, 0u, tag, group);
    }
    // The spray follows every hit, marked wall or not.
    zero(rdram, s, 0x74);
    write_u16(rdram, s + 0x00, 15);
    write_u16(rdram, s + 0x02, 10);
    write_vec3(rdram, s + 0x04, at_hit);
    // This is the probe direction reversed, so it points from the wall back to the character. The
    // y is negative zero, which compares equal to zero but has its sign bit set.
    write_vec3(rdram, s + 0x10, {p.x - nx, -0.0f, p.z - nz});
    // Copies nine halfwords from the start of the triangle that the segment test filled in.
    for (uint32_t i = 0; i < 18; i += 2) write_u16(rdram, s + 0x1C + i, read_u16(rdram, triangle + i));
    write_f32(rdram, s + 0x30, read_f32(rdram, wd::spray_floats));
    write_u8(rdram, s + 0x34, 7);
    write_u16(rdram, s + 0x36, 0x3B01);
    write_u16(rdram, s + 0x38, 26);
    write_u16(rdram, s + 0x3A, 20);
    write_f32(rdram, s + 0x3C, 7.0f);
    write_f32(rdram, s + 0x40, 10.0f);
    write_u32(rdram, s + 0x44, 0x005C0001);
    write_u8(rdram, s + 0x48, 100);
    write_u8(rdram, s + 0x49, 155);
    // Takes the four floats after the first one. The last two fields below use the sixth and
    // seventh, so the table must hold seven.
    for (uint32_t i = 0; i < 4; i++) write_f32(rdram, s + 0x4C + 4 * i, read_f32(rdram, wd::spray_floats + 4 + 4 * i));
    write_u8(rdram, s + 0x5D, 7);
    write_u32(rdram, s + 0x60, 3);
    write_u32(rdram, s + 0x64, 255);
    write_u16(rdram, s + 0x68, 10);
    write_u16(rdram, s + 0x6A, 25);
    write_f32(rdram, s + 0x6C, read_f32(rdram, wd::spray_floats + 0x14));
    write_f32(rdram, s + 0x70, read_f32(rdram, wd::spray_floats + 0x18));
    fn::surface_sprite_burst(rdram, ctx, ptr(s), tag, group);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_wall_hit_marks, 0x150B9ED0, 1164),
};
} // namespace

extern const FunctionTable wall_mark_functions = functions;

} // namespace game
