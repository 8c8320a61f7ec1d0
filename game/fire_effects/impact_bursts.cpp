/*
 * Sets off the effects of an impact at a point in game memory. Each burst function decodes its
 * arguments, starts a shared set of flash, ring, shake and rumble, and then, if its flag byte
 * asks, adds a spray, a surface splat or a timed object. Blocks for the spawners are built in
 * stack frames in game memory and passed by address, so each frame must outlive the call that
 * reads it. The small wrappers lower down supply fixed or randomly drawn settings.
 */
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/fire_effects/impact_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/lights/timed_flash.h"
#include "game/attach_effects/bursts.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/common/geometry.h"
#include "game/hud/floor_contact.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/debris_effects/rumble.h"

namespace game {

namespace {

namespace cr = character_record;
namespace id = impact_data;

// Written by the descriptor fill through its second argument and again by the callers, so both
// writes carry one value.
constexpr float spray_spread = 494.0f;
// It is 1 / 2000, and 2000 is what the shake and rumble wrappers pass just before it, so the two
// figures belong together.
constexpr float fade_slope = 0.0005f;  // the reciprocal of the fade range

// The four effects every burst starts with.
void basic_effects(uint8_t* rdram, recomp_context* ctx, vaddr position, uint32_t tag, uint32_t group) {
    fn::impact_flash_light(rdram, ctx, ptr(position), tag, group);
    fn::particle_ring_random(rdram, ctx, ptr(position), tag, group);
    fn::view_shake_at_position_wrap(rdram, ctx, ptr(position), tag, group);
    fn::rumble_at_position_wrap(rdram, ctx, ptr(position), tag, group);
}

Vec3 negated(const Vec3& v) { return {-v.x, -v.y, -v.z}; }

// A basis block {axis, spread, descriptor} thrown back against the direction.
void spray_along(uint8_t* rdram, recomp_context* ctx, vaddr position, vaddr direction, uint32_t tag, uint32_t group) {
    // The descriptor lies inside the block, so one frame holds both until the spawner returns.
    StackFrame frame(rdram, ctx, direction_spray::size);
    const vaddr block = frame.at(0), desc = block + direction_spray::ranges;
    fn::impact_spray_desc_fill(rdram, ctx, into(desc), into(block + 0x0C));
    write_vec3(rdram, block, negated(read_vec3(rdram, direction)));
    write_f32(rdram, block + 0x0C, spray_spread);
    // The fill leaves the twelve bytes at 0x08 of the descriptor unset; the position has to be put
    // there before the spawn.
    write_vec3(rdram, desc + 0x08, read_vec3(rdram, position));
    fn::effect_along_basis(rdram, ctx, into(block), tag, group);
}

} // namespace

// Fills a spray descriptor except for its position, and hands the spread back through the second
// argument. The load on the machine picks the amounts: a last view index of 1 with 4 players gives
// 4, 3 and 0 at 0x04, 0x30 and 0x50; the same view index with 8 players gives 4, 1 and 0xFF; a
// last view index of 2 gives 2, 1 and 0xFF.
RECOMP_FUNC void impact_spray_desc_fill(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4), spread = U32(ctx->r5);
    const bool views = read_s32(rdram, id::last_view_index) >= 2;
    const bool thin = views || read_s8(rdram, id::player_count) >= 8;
    write_u32(rdram, d + 0x00, 3);
    write_u32(rdram, d + 0x04, views ? 2 : 4);
    // Five consecutive words of game data are used: two here and three at 0x38. They are copied as
    // raw words, so their bits arrive unchanged.
    for (uint32_t i = 0; i < 2; i++) write_u32(rdram, d + 0x14 + 4 * i, read_u32(rdram, id::spray_speed_min + 4 * i));
    write_f32(rdram, d + 0x1C, 45.0f);
    write_f32(rdram, d + 0x20, 53.0f);
    write_f32(rdram, d + 0x24, 203.0f);
    write_f32(rdram, d + 0x28, 414.0f);
    write_u32(rdram, d + 0x2C, 7);
    write_u32(rdram, d + 0x30, thin ? 1 : 3);
    write_f32(rdram, d + 0x34, 15.0f);
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, d + 0x38 + 4 * i, read_u32(rdram, id::spray_speed_min + 8 + 4 * i));
    const int16_t tail[6] = {25, 15, 100, 100, 12, 20};
    for (uint32_t i = 0; i < 6; i++) write_u16(rdram, d + 0x44 + 2 * i, static_cast<uint16_t>(tail[i]));
    write_u8(rdram, d + 0x50, thin ? 0xFF : 0);
    write_f32(rdram, spread, spray_spread);
}

RECOMP_FUNC void impact_burst_spray(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4), direction = U32(ctx->r5);
    // Just the low byte of the flag counts: 0x100 reads as false.
    const bool spray = (U32(ctx->r6) & 0xFF) != 0;
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    basic_effects(rdram, ctx, position, tag, group);
    if (spray) spray_along(rdram, ctx, position, direction, tag, group);
}

// The basic effects run whatever the flag says. With a triangle the spray carries the surface's
// corners; with a null triangle it falls back to the plain spray along the direction.
RECOMP_FUNC void impact_burst_surface(uint8_t* rdram, recomp_context* ctx) {
    const vaddr triangle = U32(ctx->r4), position = U32(ctx->r5), direction = U32(ctx->r6);
    const bool extras = (U32(ctx->r7) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    basic_effects(rdram, ctx, position, tag, group);
    if (!extras) return;
    if (triangle != 0) {
        StackFrame frame(rdram, ctx, 40);
        const vaddr e1 = frame.at(0), e2 = frame.at(12), normal = frame.at(24);
        // The timed object needs both a normal that could be formed and a y component below zero;
        // a vertical wall, with y at 0, gets none. The splat after it does not depend on this
        // test.
        if (fn::triangle_normal(rdram, ctx, ptr(triangle), into(e1), into(e2), into(normal)) != 0 &&
            read_f32(rdram, normal + 4) < 0.0f) {
            fn::impact_timed_object(rdram, ctx, ptr(position), tag, group);
        }
        fn::splat_random_wrap(rdram, ctx, triangle, ptr(position), tag, group);
        StackFrame block_frame(rdram, ctx, surface_spray::size);
        const vaddr block = block_frame.at(0), desc = block + surface_spray::ranges;
        // The spread sits at 0x20 here, not at 0x0C, because the triangle's corners take up the
        // space after the axis.
        fn::impact_spray_desc_fill(rdram, ctx, into(desc), into(block + 0x20));
        write_vec3(rdram, block, negated(read_vec3(rdram, direction)));
        // Three corners of three 16-bit coordinates, 18 bytes, filling 0x0C to 0x1D.
        for (uint32_t i = 0; i < 9; i++) write_u16(rdram, block + 0x0C + 2 * i, read_u16(rdram, triangle + 2 * i));
        write_f32(rdram, block + 0x20, spray_spread);
        write_vec3(rdram, desc + 0x08, read_vec3(rdram, position));
        fn::orient_from_triangle(rdram, ctx, ptr(block), tag, group);
        // Without this return the plain spray would be thrown as well.
        return;
    }
    spray_along(rdram, ctx, position, direction, tag, group);
}

// Adds a ranged burst and, when a character is given, a splat on the floor below the point. The
// character serves to seed the floor search, so a null one ends the work after the burst.
RECOMP_FUNC void group5_setpiece_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4), character = U32(ctx->r5);
    const bool extras = (U32(ctx->r6) & 0xFF) != 0;
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    basic_effects(rdram, ctx, position, tag, group);
    if (!extras) return;
    {
        StackFrame frame(rdram, ctx, 0x5C);
        const vaddr r = frame.at(0);
        // Clears 23 words, so bytes not set below, such as the last three, are 0.
        zero_words(rdram, r, 0x5C / 4);
        write_u16(rdram, r + 0x00, 0);
        write_u16(rdram, r + 0x02, 255);
        write_u16(rdram, r + 0x04, static_cast<uint16_t>(-64));
        write_u16(rdram, r + 0x06, 71);
        // From here the record follows the layout of impact_spray_desc_fill moved on by 8 bytes,
        // with the position at 0x10 instead of 0x08. The amounts are fixed: views and players do
        // not thin this burst.
        write_u32(rdram, r + 0x08, 6);
        write_u32(rdram, r + 0x0C, 4);
        write_vec3(rdram, r + 0x10, read_vec3(rdram, position));
        const float values[6] = {23.0f, 30.0f, 45.0f, 53.0f, 203.0f, 414.0f};
        for (uint32_t i = 0; i < 6; i++) write_f32(rdram, r + 0x1C + 4 * i, values[i]);
        write_u32(rdram, r + 0x34, 7);
        write_u32(rdram, r + 0x38, 3);
        write_f32(rdram, r + 0x3C, 15.0f);
        for (uint32_t i = 0; i < 3; i++) write_u32(rdram, r + 0x40 + 4 * i, read_u32(rdram, id::burst_floats + 4 * i));
        const int16_t tail[6] = {25, 15, 100, 100, 12, 20};
        for (uint32_t i = 0; i < 6; i++) write_u16(rdram, r + 0x4C + 2 * i, static_cast<uint16_t>(tail[i]));
        write_u8(rdram, r + 0x58, 0);
        fn::burst_spawn_ranged(rdram, ctx, ptr(r), tag, group);
    }
    if (character == 0) return;
    // The probe point, the floor contact, then the splat's point.
    StackFrame frame(rdram, ctx, sizeof(Vec3) + floor_contact::size + sizeof(Vec3));
    const vaddr probe = frame.at(0), contact = frame.at(sizeof(Vec3)), q = contact + floor_contact::size;
    const Vec3 p = read_vec3(rdram, position);
    // The search starts 100 above the point and is given a limit 1000 below it: a point at y 250
    // is probed from 350 with a limit of -750.
    write_vec3(rdram, probe, {p.x, p.y + 100.0f, p.z});
    zero_words(rdram, contact, floor_contact::size / 4);
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(character));
    // With no floor found, neither the splat nor the timed object appears.
    if (fn::floor_find_cached(rdram, ctx, ptr(probe), 0u, p.y - 1000.0f, into(contact)) == 0) return;
    // The splat keeps the burst's x and z but takes the floor's height, while the timed object
    // below stays at the burst point itself.
    write_vec3(rdram, q, {p.x, load(rdram, contact, floor_contact::height), p.z});
    fn::splat_random_wrap(rdram, ctx, contact + 4, ptr(q), tag, group);
    fn::impact_timed_object(rdram, ctx, ptr(position), tag, group);
}

// Answers 1 for a live character that is neither the excluded one nor in the list. The answer is
// set to 0 first, so each early return is a rejection. A count of zero or less skips the list. The
// candidate is read without a null check, so it must be a real record.
RECOMP_FUNC void char_filter_not_listed(uint8_t* rdram, recomp_context* ctx) {
    const vaddr candidate = U32(ctx->r4), excluded = U32(ctx->r5), list = U32(ctx->r7);
    const int32_t count = S32(ctx->r6);
    ctx->r2 = 0;
    for (uint8_t i = 0; static_cast<int32_t>(i) < count; i++) {
        if (read_u32(rdram, list + 4u * i) == candidate) return;
        // Entry 255 has been compared by the time this runs. Without the break a count above 255
        // would never end the loop, since the counter would wrap to 0.
        if (i == 255) break;  // an 8-bit counter: at most 255 entries are read
    }
    if (candidate == excluded || load(rdram, candidate, cr::class_word) == 0 || load(rdram, candidate, cr::type) == cr::no_type)
        return;
    ctx->r2 = 1;
}

RECOMP_FUNC void splat_random_wrap(uint8_t* rdram, recomp_context* ctx) {
    const vaddr triangle = U32(ctx->r4), position = U32(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF;
    // The three draws are separate statements, which fixes their order; as call arguments they
    // could be evaluated in any order. A unit draw of 0.5 gives a size of 112.5, the colour falls
    // in 200 to 255 and the life in 299 to 503.
    const float size = draw_unit(rdram, ctx) * 75.0f + 75.0f;
    const uint32_t colour = 200 + draw_u32(rdram, ctx) % 56;
    const uint32_t life = 299 + draw_u32(rdram, ctx) % 205;
    ctx->f12.fl = size;
    fn::splat_random_on_surface(rdram, ctx, size, colour, ptr(triangle), ptr(position), life, 1u, 1u, 0u, 0u, 0u, tag, 0u);
}

RECOMP_FUNC void impact_flash_light(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // The braces fill the flash settings by position, so their order matters.
    timed_light_flash(rdram, ctx, position, {20, 11, 60, 121, 255, 255, 255}, tag, group);
}

RECOMP_FUNC void particle_ring_random(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const float f = draw_unit(rdram, ctx);
    const uint32_t r = draw_u32(rdram, ctx);
    // A unit draw of 0.5 gives 16, and an integer draw of 60 gives 204, from a range of 200 to
    // 255.
    fn::particle_ring_spawn(rdram, ctx, ptr(position), 14.0f + 4.0f * f, 1.1820899f, static_cast<float>(200 + r % 56), 0.0f,
                            tag, group);
}

RECOMP_FUNC void view_shake_at_position_wrap(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // The same 800, 2000 and slope as the rumble below, so that shake and rumble fade over the
    // same distances.
    fn::view_shake_at_position(rdram, ctx, ptr(position), 800.0f, 2000.0f, fade_slope, 5u, tag, group);
}

RECOMP_FUNC void rumble_at_position_wrap(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    fn::rumble_at_position(rdram, ctx, ptr(position), 800.0f, 2000.0f, fade_slope, 15u, 20u, tag, group);
}

RECOMP_FUNC void impact_timed_object(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // Gives 120 to 181.
    const uint32_t life = 120 + draw_u32(rdram, ctx) % 62;
    fn::simple_object_with_payload(rdram, ctx, ptr(position), life, tag, group);
}

namespace {
// The rows stand in address order, and each start plus its length is the start of the next row.
const GameFunction functions[] = {
    GAME_FUNC(impact_spray_desc_fill, 0x151BFC40, 352),
    GAME_FUNC(impact_burst_spray, 0x151BFDA0, 228),
    GAME_FUNC(impact_burst_surface, 0x151BFE84, 532),
    GAME_FUNC(group5_setpiece_burst, 0x151C0098, 588),
    GAME_FUNC(char_filter_not_listed, 0x151C02E4, 124),
    GAME_FUNC(splat_random_wrap, 0x151C0360, 184),
    GAME_FUNC(impact_flash_light, 0x151C0418, 224),
    GAME_FUNC(particle_ring_random, 0x151C04F8, 172),
    GAME_FUNC(view_shake_at_position_wrap, 0x151C05A4, 76),
    GAME_FUNC(rumble_at_position_wrap, 0x151C05F0, 84),
    GAME_FUNC(impact_timed_object, 0x151C0644, 84),
};
} // namespace

// A const at namespace scope is private to its source file by default; extern lets other files
// name this table.
extern const FunctionTable impact_burst_functions = functions;

} // namespace game
