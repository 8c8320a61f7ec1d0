/*
 * Builds the visible effects of flashes and bullet hits by filling records in emulated memory and
 * passing them to the game's effect functions. The exported entry points take their arguments from
 * the emulated registers and, for surface hits, the stack; shared helpers then write the piece and
 * sprite records. Random draws vary lifetimes, sizes and flags, and decide which optional effects
 * appear, so adding, dropping or reordering a draw changes what later draws return. The tag and
 * group values pass unchanged through each path to the effect calls.
 */
#include "game/behaviours/common/random.h"
#include "game/characters/attacks.h"
#include "game/debris_effects/console_blocks.h"
#include "game/fire_effects/impact_effects.h"
#include "game/fire_effects/shot_trace.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/lights/timed_flash.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/effects/decals.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/lights/light_controllers.h"
#include "game/behaviours/block4/shot_marks.h"

namespace game {

namespace {

namespace rh = ray_hit;
namespace tr = shot_tracer;
namespace id = impact_data;

// What differs between the lit-piece bursts of flashes and tracer impacts
// (the 116-byte descriptor `lit_piece_burst` reads).
struct PieceBurst {
    // Most fields come in pairs of a base and a range. Both halves go into the descriptor as they
    // are; no random value is picked on this side.
    int32_t count_min, count_range;
    float a_min, a_range, b_min, b_range, speed_min, speed_range;
    int16_t pitch_min;
    int32_t byte_min, byte_range;
    int16_t life_min, life_range;
    // Stored as three consecutive halfwords, so tail[1] lands at +0x66.
    int16_t tail[3];  // +0x64, +0x66, +0x68
};

// Turns a PieceBurst plus the constants common to all callers into one descriptor. A value that
// has to differ between bursts belongs in PieceBurst; a constant changed here affects flashes and
// tracer impacts alike.
void lit_burst(uint8_t* rdram, recomp_context* ctx, vaddr position, const PieceBurst& b, uint32_t tag, uint32_t group) {
    StackFrame frame(rdram, ctx, 120);
    const vaddr d = frame.at(0);
    // Clears all 29 words first, because several fields below are never written and must read as
    // zero rather than as old stack contents.
    zero_words(rdram, d, 116 / 4);
    write_u32(rdram, d + 0x00, static_cast<uint32_t>(b.count_min));
    write_u32(rdram, d + 0x04, static_cast<uint32_t>(b.count_range));
    write_vec3(rdram, d + 0x08, read_vec3(rdram, position));
    write_f32(rdram, d + 0x14, b.a_min);
    write_f32(rdram, d + 0x18, b.a_range);
    write_f32(rdram, d + 0x1C, b.b_min);
    write_f32(rdram, d + 0x20, b.b_range);
    write_f32(rdram, d + 0x24, b.speed_min);
    write_f32(rdram, d + 0x28, b.speed_range);
    write_u16(rdram, d + 0x2C, 0);
    write_u16(rdram, d + 0x2E, 255);
    // The cast keeps the two's complement bits: -64 is stored as 0xFFC0.
    write_u16(rdram, d + 0x30, static_cast<uint16_t>(b.pitch_min));
    write_u16(rdram, d + 0x32, 80);
    write_u32(rdram, d + 0x34, static_cast<uint32_t>(b.byte_min));
    write_u32(rdram, d + 0x38, static_cast<uint32_t>(b.byte_range));
    write_u16(rdram, d + 0x3C, static_cast<uint16_t>(b.life_min));
    write_u16(rdram, d + 0x3E, static_cast<uint16_t>(b.life_range));
    write_u16(rdram, d + 0x40, 1);
    write_u8(rdram, d + 0x42, 4);
    write_u8(rdram, d + 0x43, 2);
    write_u8(rdram, d + 0x44, 3);
    // Fills +0x45 to +0x48 and +0x4D to +0x50. The four bytes after each group keep the zero from
    // the clearing above, so both colours are fixed at full value.
    for (uint32_t i = 0; i < 4; i++) {
        write_u8(rdram, d + 0x45 + i, 255);  // colour 1 minimum; its range stays 0
        write_u8(rdram, d + 0x4D + i, 255);  // colour 2 minimum
    }
    write_u8(rdram, d + 0x55, 255);
    write_u8(rdram, d + 0x56, 0);
    write_u8(rdram, d + 0x57, 3);
    write_u8(rdram, d + 0x58, 36);
    write_u32(rdram, d + 0x5C, 0x00200005);
    write_u32(rdram, d + 0x60, 0x00060600);
    for (uint32_t i = 0; i < 3; i++) write_u16(rdram, d + 0x64 + 2 * i, static_cast<uint16_t>(b.tail[i]));
    write_u8(rdram, d + 0x6A, 0);
    write_f32(rdram, d + 0x6C, 1.0f);
    write_u8(rdram, d + 0x70, 0xFF);
    write_u8(rdram, d + 0x71, 0);
    write_u8(rdram, d + 0x72, 0xFF);
    write_u8(rdram, d + 0x73, 0xFF);
    fn::lit_piece_burst(rdram, ctx, ptr(d), tag, group);
}


// The numbers that separate the large flash sprite from the small one. timer_span is used as a
// modulus, so it must not be zero.
struct FlashLook {
    int16_t timer_base;
    uint32_t timer_span;
    int16_t fade_start, fade_rate;
    float size_base, size_span;
};

// Fills a sprite template and spawns one effect from it. It draws four times, in this order:
// timer, size, then one draw for each of two flag bits.
void flash_sprite(uint8_t* rdram, recomp_context* ctx, vaddr position, const FlashLook& f, uint32_t tag, uint32_t group) {
    StackFrame frame(rdram, ctx, 112);
    const vaddr t = frame.at(0);
    zero_words(rdram, t, 112 / 4);
    write_u32(rdram, t + 0x00, 0x00200005);
    write_u32(rdram, t + 0x04, 0x00020000);
    write_u8(rdram, t + 0x08, 0x44);
    write_u8(rdram, t + 0x09, 3);
    // The modulus excludes the span itself: base 6 with span 7 gives 6 to 12, and base 4 with span
    // 5 gives 4 to 8.
    write_u16(rdram, t + 0x0A, static_cast<uint16_t>(f.timer_base + static_cast<int32_t>(draw_u32(rdram, ctx) % f.timer_span)));
    for (uint32_t i = 0; i < 8; i++) write_u8(rdram, t + 0x14 + i, 255);
    write_u8(rdram, t + 0x1C, 255);
    write_u8(rdram, t + 0x1D, 43);
    write_u16(rdram, t + 0x1E, static_cast<uint16_t>(f.fade_start));
    write_u16(rdram, t + 0x20, static_cast<uint16_t>(f.fade_rate));
    write_u16(rdram, t + 0x22, 1);
    write_f32(rdram, t + 0x24, 1.0f);
    // One draw serves both dimensions, which keeps the sprite square. Two separate draws would
    // stretch it.
    const float size = f.size_base + f.size_span * draw_unit(rdram, ctx);
    write_f32(rdram, t + 0x28, size);
    write_f32(rdram, t + 0x2C, size);
    write_vec3(rdram, t + 0x30, read_vec3(rdram, position));
    uint32_t flags = 0xC201;
    // Each bit is set on about half of the spawns, independently of the other, so the flags end as
    // 0xC201, 0xC241, 0xC281 or 0xC2C1.
    if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
    write_u32(rdram, t + 0x58, flags);
    write_u8(rdram, t + 0x60, 6);
    write_u8(rdram, t + 0x61, 6);
    write_u8(rdram, t + 0x62, 0xFF);
    write_u8(rdram, t + 0x63, 0xFF);
    write_u8(rdram, t + 0x64, 0xFF);
    write_u8(rdram, t + 0x65, 4);
    fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, 0u, tag, group);
}

// Shared body of both flash entry points. r4 holds the address of the position, r5 the tag, of
// which only the low byte counts, and r6 the group. Pieces, sprite and light all use the same
// point.
void flash_burst(uint8_t* rdram, recomp_context* ctx, bool small) {
    const vaddr point = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // Each variant owns four consecutive floats, and the small set starts 16 bytes after the large
    // one.
    const vaddr floats = id::flash_floats + (small ? 16 : 0);
    const PieceBurst pieces{small ? 8 : 5,
                            small ? 6 : 7,
                            read_f32(rdram, floats),
                            read_f32(rdram, floats + 4),
                            read_f32(rdram, floats + 8),
                            read_f32(rdram, floats + 12),
                            small ? 10.0f : 15.0f,
                            small ? 8.0f : 30.0f,
                            -64,
                            3,
                            small ? 0 : 1,
                            static_cast<int16_t>(small ? 15 : 20),
                            static_cast<int16_t>(small ? 10 : 15),
                            {8, 31, 1}};
    lit_burst(rdram, ctx, point, pieces, tag, group);
    // The third and fourth numbers go together: 2 × 127 = 254 and 3 × 85 = 255, about one full
    // byte in either case.
    const FlashLook look = small ? FlashLook{4, 5, 2, 127, 80.0f, 60.0f} : FlashLook{6, 7, 3, 85, 106.0f, 196.0f};
    flash_sprite(rdram, ctx, point, look, tag, group);
    timed_light_flash(rdram, ctx, point, {6, 7, 5, 2, 255, 255, 255}, tag, group);
}

} // namespace

RECOMP_FUNC void flash_burst_spawn(uint8_t* rdram, recomp_context* ctx) { flash_burst(rdram, ctx, false); }

RECOMP_FUNC void flash_burst_spawn_b(uint8_t* rdram, recomp_context* ctx) { flash_burst(rdram, ctx, true); }

// Leaves a decal on every call, then adds a light and sparks only if a random test passes. The
// trace record holding the hit point, triangle and surface is embedded in the object that r4
// points to.
RECOMP_FUNC void shot_tracer_impact(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), trace = object + tr::object_offset + tr::trace;
    const uint32_t tag = read_u8(rdram, object + 0x0C), group = read_u8(rdram, object + 0x01);
    const float size = 8.0f + 30.0f * draw_unit(rdram, ctx);
    // The remainder runs from 0 to 45, so the life is 25 to 70.
    const uint32_t life = 25 + draw_u32(rdram, ctx) % 46;
    ctx->f12.fl = size;  // the mark's size travels in f12
    fn::surface_kind_decal(rdram, ctx, size, 255u, ptr(trace + rh::triangle), ptr(trace + rh::point), life, 1u, 1u,
                           load(rdram, trace, rh::surface), tag, group);
    // The two factors multiply: 0.8 and 0.5 would let about 40 percent of impacts through. One
    // draw decides for light and sparks together, so they appear as a pair or not at all.
    if (!(draw_unit(rdram, ctx) < read_f32(rdram, id::impact_chance) * read_f32(rdram, id::detail_scale))) return;
    timed_light_flash(rdram, ctx, trace + rh::point, {4, 7, 12, 9, 255, 255, 255}, tag, group);
    // Each step halves the spark numbers, rounding down: shift 0 gives 5 and 4, shift 1 gives 2
    // and 2, shift 3 gives 0 and 0. The mask keeps the shift below 32, where shifting an int is
    // defined.
    const uint32_t shift = read_u8(rdram, id::detail_shift) & 31;
    const PieceBurst sparks{5 >> shift, 4 >> shift, 8.25f, read_f32(rdram, id::impact_piece_range), 0.0f, 0.0f, 7.0f, 16.0f,
                            -61, 3, 1, 12, 10, {10, 25, 1}};
    lit_burst(rdram, ctx, trace + rh::point, sparks, tag, group);
}

namespace {

// The surface class of a hit from the room and the surface kind; -1 where
// the room has none.
int32_t surface_class(int32_t room, uint32_t kind) {
    // In these two rooms every kind gets a class, 4 being the fallback. Rooms 4 and 14 accept only
    // the listed kinds, so room 4 with kind 10 ends at -1, while rooms 52 and 39 ignore the kind.
    if (room == 43 || room == 48) return kind == 1 ? 3 : 4;
    if (room == 4 && kind == 11) return 1;
    if (room == 14 && (kind == 1 || kind == 10)) return 2;
    if (room == 52) return 3;
    if (room == 39) return 5;
    return -1;
}

} // namespace

// Makes up to four effects at the hit point: mark, sprite, ring and light. Each has its own chance
// and its own draw, so one hit can show any combination of them.
RECOMP_FUNC void surface_hit_effects(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), trace = object + tr::object_offset + tr::trace;
    // The first argument is an integer, so the MIPS calling convention passes these floats as raw
    // bits in integer registers. The arguments from index 4 on come from the stack.
    float mark_chance = bits_float(ctx->r5), sprite_chance = bits_float(ctx->r6), ring_chance = bits_float(ctx->r7);
    const float light_chance = arg_float(rdram, ctx, 4);
    const uint32_t mark_byte = arg_word(rdram, ctx, 5) & 0xFF, ring_mask = arg_word(rdram, ctx, 6) & 0xFF,
                   sprite_byte = arg_word(rdram, ctx, 7) & 0xFF;
    const uint32_t tag = read_u8(rdram, object + 0x0C), group = read_u8(rdram, object + 0x01);
    // Adds one extra flag bit to the mark, sprite and ring records, at a different position in
    // each. The light has no such bit.
    const bool multiplayer = read_u8(rdram, id::multiplayer) != 0;
    const uint32_t surface = load(rdram, trace, rh::surface);
    // Only the low five bits of the surface word select the kind; the whole word is not compared.
    int32_t m = surface_class(read_s32(rdram, id::current_room), surface & 0x1F);
    // Without a class, three chances drop to zero but light_chance stays, so such a hit can still
    // flash. Class 0 merely keeps the table index from being negative. The three draws below still
    // happen, which keeps the number of chance draws the same.
    if (m < 0) {
        m = 0;
        mark_chance = sprite_chance = ring_chance = 0.0f;
    }
    const uint32_t cls = static_cast<uint32_t>(m);
    const Vec3 end = read_vec3(rdram, trace + rh::point);
    // One buffer serves all four effects in turn, so each block clears the part it uses before
    // filling it. Its size must cover the largest record, the ring's 0x6C bytes.
    StackFrame frame(rdram, ctx, 0x70);
    const vaddr t = frame.at(0);

    if (draw_unit(rdram, ctx) < mark_chance) {
        zero_words(rdram, t, 0x28 / 4);
        const float size = 15.0f + 15.0f * draw_unit(rdram, ctx);
        write_u32(rdram, t + 0x00, 0xBF01 | (multiplayer ? 0x20000u : 0u));
        write_u16(rdram, t + 0x04, static_cast<uint16_t>(60 + draw_u32(rdram, ctx) % 61));
        // The table has one 32-bit word per class, of which the low byte is kept. A new class
        // needs an entry here and in the streak and ring colour tables.
        write_u8(rdram, t + 0x06, static_cast<uint8_t>(read_u32(rdram, id::mark_images + 4 * cls)));
        write_u8(rdram, t + 0x10, static_cast<uint8_t>(200 + draw_u32(rdram, ctx) % 56));
        write_u8(rdram, t + 0x11, 255);
        write_u8(rdram, t + 0x15, 255);
        write_u8(rdram, t + 0x17, m == 4 ? 6 : 7);
        write_u32(rdram, t + 0x18, (m == 4 ? 72u : 59u) * 65536u + 2u);
        write_u8(rdram, t + 0x20, static_cast<uint8_t>(mark_byte));
        write_u16(rdram, t + 0x22, 32);
        write_u16(rdram, t + 0x24, 7);
        const uint32_t rotation = draw_u32(rdram, ctx) & 0xFF;
        fn::decal_on_surface(rdram, ctx, ptr(t), 0u, 0u, ptr(trace + rh::triangle), end.x, end.y, end.z, size, size, rotation, 0u,
                             0u, 0u, 0u, tag, group);
    }
    if (draw_unit(rdram, ctx) < sprite_chance) {
        zero_words(rdram, t, 88 / 4);
        const Vec3 flight = read_vec3(rdram, trace + rh::direction);
        write_u8(rdram, t + 0x00, static_cast<uint8_t>(read_u32(rdram, id::streak_sprites + 4 * cls)));
        write_u16(rdram, t + 0x02, 0x3B03);
        write_u16(rdram, t + 0x04, static_cast<uint16_t>(13 + draw_u32(rdram, ctx) % 6));
        for (uint32_t i = 0; i < 4; i++) write_u8(rdram, t + 0x10 + i, 255);
        write_f32(rdram, t + 0x14, 7.0f + 5.0f * draw_unit(rdram, ctx));
        write_f32(rdram, t + 0x18, 10.0f + 40.0f * draw_unit(rdram, ctx));
        write_vec3(rdram, t + 0x1C, end);
        // The second point is the hit point minus the trace direction, so it lies back along the
        // path: 100 with a direction of 0.5 gives 99.5.
        write_vec3(rdram, t + 0x28, {end.x - flight.x, end.y - flight.y, end.z - flight.z});
        // Copies the float's bits as a word, with no conversion.
        write_u32(rdram, t + 0x34, read_u32(rdram, id::streak_scale_x));
        write_f32(rdram, t + 0x38, 1.0f);
        write_u32(rdram, t + 0x3C, read_u32(rdram, id::streak_scale_z));
        write_u32(rdram, t + 0x40, 0x08DC0009u | (multiplayer ? 0x40000000u : 0u));
        write_u8(rdram, t + 0x44, static_cast<uint8_t>(180 + draw_u32(rdram, ctx) % 76));
        write_u8(rdram, t + 0x45, 255);
        write_u8(rdram, t + 0x47, 7);
        write_u8(rdram, t + 0x4C, static_cast<uint8_t>(sprite_byte));
        write_u16(rdram, t + 0x54, 8);
        write_u16(rdram, t + 0x56, 31);
        fn::sprite_effect_create(rdram, ctx, ptr(t), ptr(id::vertex_colours), 34u, 0u, 0u, 28u, 2u, 0u, 0u, 0u, tag, group);
    }
    if (draw_unit(rdram, ctx) < ring_chance) {
        zero_words(rdram, t, 0x6C / 4);
        write_u16(rdram, t + 0x00, 5);
        write_u16(rdram, t + 0x02, 15);
        write_u16(rdram, t + 0x04, 108);
        write_u16(rdram, t + 0x06, 0x5103);
        write_u32(rdram, t + 0x08, 0x00200005);
        write_u16(rdram, t + 0x10, 20);
        write_u16(rdram, t + 0x12, 15);
        // Each class has three bytes in both tables, so class 4 reads offsets 12 to 14. The fourth
        // byte of each colour is not in the tables and is set below.
        for (uint32_t i = 0; i < 3; i++) {
            write_u8(rdram, t + 0x1C + i, read_u8(rdram, id::ring_colours_a + 3 * cls + i));
            write_u8(rdram, t + 0x20 + i, read_u8(rdram, id::ring_colours_b + 3 * cls + i));
        }
        write_u8(rdram, t + 0x1F, 255);
        write_u8(rdram, t + 0x23, 230);
        write_u8(rdram, t + 0x24, 20);
        write_u8(rdram, t + 0x25, 255);
        write_u16(rdram, t + 0x26, 25);
        write_u16(rdram, t + 0x28, 10);
        write_u16(rdram, t + 0x2A, 30);
        write_u32(rdram, t + 0x2C, read_u32(rdram, id::ring_resize));
        write_f32(rdram, t + 0x30, 60.0f);
        write_f32(rdram, t + 0x34, 65.0f);
        write_vec3(rdram, t + 0x38, end);
        write_u16(rdram, t + 0x44, 0);
        write_u16(rdram, t + 0x46, static_cast<uint16_t>(-40));
        write_u16(rdram, t + 0x48, 255);
        write_u16(rdram, t + 0x4A, 40);
        write_f32(rdram, t + 0x4C, 9.0f);
        write_f32(rdram, t + 0x50, 17.0f);
        write_u32(rdram, t + 0x54, read_u32(rdram, id::ring_lift_min));
        write_u32(rdram, t + 0x58, read_u32(rdram, id::ring_lift_range));
        write_u32(rdram, t + 0x5C, 0x00040E07u | (multiplayer ? 0x00800000u : 0u));
        write_u8(rdram, t + 0x60, 16);
        write_u8(rdram, t + 0x61, 0xFF);
        write_u8(rdram, t + 0x62, 8);
        write_u8(rdram, t + 0x63, 6);
        write_u8(rdram, t + 0x64, 1);
        write_u32(rdram, t + 0x68, read_u32(rdram, id::ring_tail));
        fn::ring_effect_burst(rdram, ctx, ptr(t), ring_mask, tag, group);
    }
    if (draw_unit(rdram, ctx) < light_chance) {
        // Both words are cleared before the fields go in; the second stays zero. The position
        // starts at offset 8, just past this record, so the two do not overlap.
        write_u32(rdram, t, 0);
        write_u32(rdram, t + 4, 0);
        write_u8(rdram, t, 3);
        write_u8(rdram, t + 1, 0xFF);
        write_u16(rdram, t + 2, static_cast<uint16_t>(3 + draw_u32(rdram, ctx) % 6));
        // Picks one of two adjacent three-byte colours with equal odds, at offset 0 or 3.
        const vaddr colour = id::light_colours + 3 * (draw_u32(rdram, ctx) & 1);
        const uint32_t range = 10 + draw_u32(rdram, ctx) % 6;
        const vaddr at = frame.at(8);
        // Coordinates are passed as integers, cut toward zero: -12.7 becomes -12.
        write_u32(rdram, at, U32(trunc_w_s(end.x)));
        write_u32(rdram, at + 4, U32(trunc_w_s(end.y)));
        write_u32(rdram, at + 8, U32(trunc_w_s(end.z)));
        fn::light_at_position(rdram, ctx, ptr(t), ptr(at), range, uint32_t{read_u8(rdram, colour)},
                              uint32_t{read_u8(rdram, colour + 1)}, uint32_t{read_u8(rdram, colour + 2)}, 255u, 0u, 0u,
                              tag, group);
    }
}

namespace {
// Each entry pairs a function with its game address and its size in bytes. The ranges adjoin:
// 0x151C2F48 + 852 = 0x151C329C, the start of the next entry.
const GameFunction functions[] = {
    GAME_FUNC(shot_tracer_impact, 0x151C2F48, 852),
    GAME_FUNC(flash_burst_spawn, 0x151C329C, 1084),
    GAME_FUNC(flash_burst_spawn_b, 0x151C36D8, 1076),
    GAME_FUNC(surface_hit_effects, 0x151C3B0C, 2144),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern makes the table visible to
// other source files.
extern const FunctionTable flash_burst_functions = functions;

} // namespace game
