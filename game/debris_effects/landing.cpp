/*
 * Turns the moment a falling effect or debris chunk meets a floor into a splat decal, a sprite
 * burst, a splat with a sprite, or a bounce. effect_land_step searches for the floor itself, while
 * the two chunk handlers are given its height and triangle. They gather the shared values in a
 * Mark and pass it to thin wrappers around the spawning calls. Arguments arrive in r4 to r7 and
 * then on the console stack, and results leave in r2. Stack arguments must be read before a
 * StackFrame moves the stack pointer.
 */
#include "game/debris_effects/landing.h"

#include <cmath>

#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/behaviours/common/entities.h"
#include "game/debris_effects/random_effects.h"
#include "game/effects/decals.h"
#include "game/hud/floor_contact.h"

namespace game {

namespace {

namespace le = landing_effect;

struct Point {
    float x, y, z;
};

// A console stack slot holding a point, for callees that take its address.
vaddr put_point(uint8_t* rdram, vaddr at, const Point& p) {
    write_f32(rdram, at, p.x);
    write_f32(rdram, at + 4, p.y);
    write_f32(rdram, at + 8, p.z);
    return at;
}

// What every mark of one landing shares.
struct Mark {
    uint8_t material, shade;
    // These are console addresses, not host pointers. point lies in a slot of the caller's
    // StackFrame, so a Mark must not outlive that frame.
    vaddr triangle, point;
    uint32_t tag, group;
};

void splat_on_surface_at(uint8_t* rdram, recomp_context* ctx, const Mark& m, float size) {
    fn::splat_on_surface(rdram, ctx, uint32_t{m.material}, size, uint32_t{m.shade}, ptr(m.triangle), ptr(m.point), 100u, 0u, 1u,
                         0u, m.tag, m.group);
}

void sprite_burst_at(uint8_t* rdram, recomp_context* ctx, const Mark& m, float size) {
    fn::sprite_burst_random(rdram, ctx, uint32_t{m.material}, size, uint32_t{m.shade}, ptr(m.point), 1u, m.tag,
                            m.group);
}

void splat_with_sprite_at(uint8_t* rdram, recomp_context* ctx, const Mark& m, float size) {
    fn::splat_with_sprite(rdram, ctx, uint32_t{m.material}, size, uint32_t{m.shade}, ptr(m.triangle), ptr(m.point), m.tag,
                          m.group);
}

// An odd draw leaves a splat, an even one a sprite burst.
void splat_or_burst(uint8_t* rdram, recomp_context* ctx, const Mark& m, float splat_size, float burst_size) {
    if (draw_u32(rdram, ctx) & 1) splat_on_surface_at(rdram, ctx, m, splat_size);
    else sprite_burst_at(rdram, ctx, m, burst_size);
}

void fill_decal_template(uint8_t* rdram, vaddr t, uint8_t material, uint8_t shade) {
    // Clears the 40 bytes that splat_scatter reserves, since the writes below cover only some of
    // them.
    for (uint32_t i = 0; i < 40; i += 4) write_u32(rdram, t + i, 0);
    write_u32(rdram, t + 0x00, 0x00067B02);
    write_u16(rdram, t + 0x04, 300);
    write_u8(rdram, t + 0x06, 56);
    write_u32(rdram, t + 0x0C, 0x8000);
    write_u8(rdram, t + 0x10, shade);
    write_u8(rdram, t + 0x11, 255);
    for (uint32_t i = 0; i < 3; i++) {
        // Each material has three colour bytes: material 5 takes bytes 15 to 17 of the table.
        write_u8(rdram, t + 0x12 + i, read_u8(rdram, landing_data::material_colours + 3 * material + i));
    }
    write_u8(rdram, t + 0x15, 255);
    write_u8(rdram, t + 0x17, 6);
    write_u32(rdram, t + 0x18, 0x00440001);
    write_u8(rdram, t + 0x20, 255);
    write_u16(rdram, t + 0x22, 1);
    write_u16(rdram, t + 0x24, 255);
}

// A debris chunk's landing on a floor at `floor`: the point above its
// newest history record; the chunk moves on to its landed motion.
struct ChunkLanding {
    Mark mark;
    // Terms for the size of the mark: chunk_land_splat_or_sprite multiplies scale by factor_a,
    // chunk_land_splat_scatter by factor_b.
    float scale, factor_a, factor_b;
};

ChunkLanding chunk_landing(uint8_t* rdram, vaddr chunk, float floor, vaddr triangle, vaddr point_slot) {
    const vaddr payload = read_u32(rdram, chunk + 0x98);
    const vaddr record = read_u32(rdram, chunk + 0x94) + 20 * static_cast<uint32_t>(read_s8(rdram, chunk + 0x2D));
    // Only x and z come from the 20-byte history record. The height is the floor plus 2, so a
    // floor at 100 puts the mark at 102.
    put_point(rdram, point_slot, {read_f32(rdram, record), floor + 2.0f, read_f32(rdram, record + 8)});
    write_u8(rdram, payload + 0x20, landing_data::landed_motion);
    return {{read_u8(rdram, payload + 0x50), read_u8(rdram, payload + 0x1B), triangle, point_slot,
             read_u8(rdram, chunk + 0x0C), read_u8(rdram, chunk + 0x01)},
            read_f32(rdram, payload),
            read_f32(rdram, payload + 0x48),
            read_f32(rdram, payload + 0x4C)};
}

} // namespace

RECOMP_FUNC void splat_scatter(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t material = static_cast<uint8_t>(ctx->r4), shade = static_cast<uint8_t>(ctx->r6);
    // The float arrives as raw bits in an integer register, because the argument before it is an
    // integer; bits_float turns it back at the calls.
    const uint32_t size = U32(ctx->r5);
    const vaddr triangle = U32(ctx->r7), position = arg_word(rdram, ctx, 4);
    const uint32_t tag = arg_word(rdram, ctx, 5) & 0xFF, group = arg_word(rdram, ctx, 6);
    StackFrame frame(rdram, ctx, 40);
    const vaddr t = frame.at(0);
    fill_decal_template(rdram, t, material, shade);
    const float x = read_f32(rdram, position), y = read_f32(rdram, position + 4), z = read_f32(rdram, position + 8);
    // Without a triangle the decal is laid flat at the position, and no random numbers are drawn.
    if (triangle == 0) {
        ctx->r2 = reg_of(fn::decal_create_flat(rdram, ctx, ptr(t), nullptr, 0u, 0u, x, y, z, bits_float(size), bits_float(size),
                                               0u, 0u, 0u, tag, group));
        return;
    }
    // Separate declarators run in order. Drawn inside the call's argument list, the order would be
    // unspecified and the same random sequence could give different decals.
    const uint32_t u1 = draw_u32(rdram, ctx), u2 = draw_u32(rdram, ctx), u3 = draw_u32(rdram, ctx);
    // u3 and u2 supply the two bits of a value from 0 to 3: u3 odd and u2 even gives 2.
    ctx->r2 = reg_of(fn::decal_on_surface_at(rdram, ctx, ptr(t), 0u, 0u, ptr(triangle), x, y, z, bits_float(size),
                                             bits_float(size), u1 & 0xFF, (u3 & 1) * 2 + (u2 & 1), 0u, tag, group));
}

RECOMP_FUNC void splat_with_sprite(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t material = static_cast<uint8_t>(ctx->r4), shade = static_cast<uint8_t>(ctx->r6);
    const float size = bits_float(ctx->r5);
    const vaddr triangle = U32(ctx->r7), position = arg_word(rdram, ctx, 4);
    const uint32_t tag = arg_word(rdram, ctx, 5), group = arg_word(rdram, ctx, 6);
    // The decal gets half the requested size, so 20 gives 10, while the sprite is scaled from the
    // full size.
    fn::splat_scatter(rdram, ctx, uint32_t{material}, size * 0.5f, uint32_t{shade}, ptr(triangle), ptr(position), tag, group);
    // Materials 5 and 2 get the decal only.
    if (material == 5 || material == 2) return;
    fn::splat_sprite_create(rdram, ctx, uint32_t{material}, size * read_f32(rdram, landing_data::sprite_size_factor), 1.01f,
                            uint32_t{shade}, 100u, ptr(triangle), ptr(position));
}

RECOMP_FUNC void splat_random_on_floor(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4), contact = U32(ctx->r5), material = U32(ctx->r6);
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 16);
    const vaddr raised = put_point(rdram, frame.at(0),
                                   {read_f32(rdram, position), read_f32(rdram, position + 4) + 5.0f,
                                    read_f32(rdram, position + 8)});
    const float r = draw_unit(rdram, ctx);
    const uint32_t u1 = draw_u32(rdram, ctx), u2 = draw_u32(rdram, ctx);
    // A unit draw of 0.5 gives size 22.5. The shade runs from 200 to 255, the top of a byte, and
    // the value drawn from u2 from 150 to 300.
    fn::splat_on_surface(rdram, ctx, uint32_t{read_u8(rdram, material)}, r * 25.0f + 10.0f, 200 + u1 % 56,
                         ptr(contact + floor_contact::triangle.offset), ptr(raised), 150 + u2 % 151, 0u, 1u, 0u, tag, group);
}

RECOMP_FUNC void effect_land_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4), reference = U32(ctx->r5);
    const float x = read_f32(rdram, effect + le::x), y = read_f32(rdram, effect + le::y),
                z = read_f32(rdram, effect + le::z), from = read_f32(rdram, reference + 4);
    // The result is 1 for an effect not yet below the reference height, one with no floor found
    // and one that bounced. It is 0 for one outside the world bounds or one that has left its
    // mark.
    ctx->r2 = 1;
    if (!(y < from)) return;
    StackFrame frame(rdram, ctx, 16);
    const vaddr probe = put_point(rdram, frame.at(0), {x, from, z});
    if (fn::pos_in_world_bounds(rdram, ctx, ptr(probe)) == 0) {
        ctx->r2 = 0;
        return;
    }
    // The contact is stored in the effect itself. The landing height and the mark's triangle are
    // read back from there, so this search has to come first.
    if (fn::floor_find_cached(rdram, ctx, ptr(probe), 0u, y, into(effect + le::floor)) == 0) {
        ctx->r2 = 1;
        return;
    }
    const float landing_y = read_f32(rdram, effect + le::floor) + 2.0f;
    const float width = read_f32(rdram, effect + le::width), height = read_f32(rdram, effect + le::height);
    // Bit 1 of the tail flags makes the effect bounce and skips the marks.
    if (read_u8(rdram, effect + le::tail_flags) & 2) {
        write_f32(rdram, effect + le::y, landing_y + height * read_f32(rdram, landing_data::bounce_lift));
        const vaddr v = effect + le::velocity;
        const float xz = read_f32(rdram, landing_data::bounce_velocity_xz);
        write_f32(rdram, v, read_f32(rdram, v) * xz);
        write_f32(rdram, v + 8, read_f32(rdram, v + 8) * xz);
        const float vy = read_f32(rdram, v + 4) * read_f32(rdram, landing_data::bounce_velocity_y);
        write_f32(rdram, v + 4, vy);
        // The test uses the speed after scaling. Below the rest speed the effect is brought to a
        // stop: velocity and scalar_q become zero and flag bits 1 and 2 are cleared.
        if (std::fabs(vy) < read_f32(rdram, landing_data::bounce_rest_speed)) {
            for (uint32_t i = 0; i < 3; i++) write_f32(rdram, v + 4 * i, 0.0f);
            write_f32(rdram, effect + le::scalar_q, 0.0f);
            write_u32(rdram, effect + le::flags, read_u32(rdram, effect + le::flags) & ~6u);
        }
        ctx->r2 = 1;
        return;
    }
    // The probe slot is reused, as its search height is no longer needed once the floor is found.
    const vaddr point = put_point(rdram, probe, {x, landing_y, z});
    // The mark fits the triangle the floor contact holds in place.
    const Mark mark{read_u8(rdram, effect + le::material), read_u8(rdram, effect + le::shade),
                    effect + le::floor_triangle, point, read_u8(rdram, effect + 0x0C), read_u8(rdram, effect + 0x01)};
    const float mean = (width + height) * 0.5f, factor_a = read_f32(rdram, effect + le::factor_a);
    // This floor source gets the splat with sprite, sized by factor_b; others get the random
    // choice, sized by factor_a.
    if (read_u8(rdram, effect + le::floor_source) == landing_data::sinking_floor) {
        splat_with_sprite_at(rdram, ctx, mark, mean * read_f32(rdram, effect + le::factor_b));
    } else {
        splat_or_burst(rdram, ctx, mark, mean * read_f32(rdram, landing_data::splat_size_factor) * factor_a,
                       mean * read_f32(rdram, landing_data::burst_size_factor) * factor_a);
    }
    // Set last, because calls on the way, such as splat_scatter, write r2 as well.
    ctx->r2 = 0;
}

RECOMP_FUNC void chunk_land_splat_or_sprite(uint8_t* rdram, recomp_context* ctx) {
    const float floor = arg_float(rdram, ctx, 4);
    const vaddr triangle = arg_word(rdram, ctx, 5);
    StackFrame frame(rdram, ctx, 16);
    const ChunkLanding l = chunk_landing(rdram, U32(ctx->r4), floor, triangle, frame.at(0));
    // A chunk with scale 2 and factor_a 0.5 gives a splat of size 3.
    splat_or_burst(rdram, ctx, l.mark, l.scale * 3.0f * l.factor_a,
                   l.scale * read_f32(rdram, landing_data::chunk_burst_size_factor) * l.factor_a);
    ctx->r2 = 1;
}

RECOMP_FUNC void chunk_land_splat_scatter(uint8_t* rdram, recomp_context* ctx) {
    const float floor = arg_float(rdram, ctx, 4);
    const vaddr triangle = arg_word(rdram, ctx, 5);
    StackFrame frame(rdram, ctx, 16);
    const ChunkLanding l = chunk_landing(rdram, U32(ctx->r4), floor, triangle, frame.at(0));
    // Scale 2 and factor_b 0.5 give 11 here, which splat_with_sprite halves to 5.5 for its decal.
    splat_with_sprite_at(rdram, ctx, l.mark, l.scale * 11.0f * l.factor_b);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(effect_land_step, 0x151D9534, 628),
    GAME_FUNC(splat_with_sprite, 0x151D9FC0, 204),
    GAME_FUNC(chunk_land_splat_or_sprite, 0x151DA938, 336),
    GAME_FUNC(chunk_land_splat_scatter, 0x151DAA88, 208),
    GAME_FUNC(splat_random_on_floor, 0x151DBBD4, 232),
    GAME_FUNC(splat_scatter, 0x151DBCBC, 452),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern lets other files link to the
// table.
extern const FunctionTable landing_functions = functions;

} // namespace game
