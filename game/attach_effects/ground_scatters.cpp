/*
 * Scatters flat sprites on the ground with random place, size, life and shade, and builds a larger
 * burst around one such scatter. The three sprite routines fill one 72-byte block on the console
 * stack, let fill_block write the shared part and pass it to ground_sprite_effect through emit.
 * The burst first looks for a floor and makes nothing without one; then it creates lit pieces, a
 * ring of pieces, a ground scatter and a flash, in that order. Many sizes and factors are read
 * from game data at each run. The random draws follow one sequence, so reordering them changes
 * what each value receives.
 */
#include "game/attach_effects/burst_kit.h"
#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/behaviours/block4/ground_sprites.h"
#include "game/behaviours/common/angles.h"
#include "game/effects/sprite_effects.h"
#include "game/hud/floor_contact.h"

namespace game {

namespace {

// The parameter block of ground_sprite_effect, as these routines fill it.
namespace ground_block {
// 72 bytes are 18 words, the count that the routines clear before filling the block.
inline constexpr uint32_t size = 72, position = 0x00;
// The numbers in template_34 and template_45 are not offsets in this block, where the fields lie
// at 0x38 and 0x2D.
inline constexpr RecordField<float> size_x_a{0x0C}, size_y_low{0x10}, size_x_b{0x14}, size_y_mid{0x18},
    size_y_high{0x1C}, template_34{0x38}, tail_b{0x40}, tail_c{0x44};
inline constexpr RecordField<int16_t> speed_a{0x20}, speed_b{0x22}, life{0x24};
inline constexpr RecordField<uint8_t> alpha_colour{0x29}, alpha{0x2C}, template_45{0x2D}, expiry{0x2F},
    tail_byte{0x34};
inline constexpr RecordField<uint16_t> flags{0x2A};
} // namespace ground_block

// Game-data factors of one scatter's sizes and tail: size x (two, by s),
// size y (three, by t), and the tail's two floats where they are fixed.
struct Look {
    // Addresses and not values. The order alternates between x and y, so the rows below do not run
    // in ascending address order.
    vaddr size_x_a, size_y_low, size_x_b, size_y_mid, size_y_high;
};
constexpr Look ring_look{0x800A57B8, 0x800A57C0, 0x800A57BC, 0x800A57C4, 0x800A57C8};
constexpr Look player_look{0x800A57E0, 0x800A57F4, 0x800A57E4, 0x800A57F8, 0x800A57FC};
constexpr Look scatter_look{0x800A5818, 0x800A5824, 0x800A581C, 0x800A5828, 0x800A582C};
constexpr vaddr ring_tail_b = 0x800A57B0, ring_tail_c = 0x800A57B4;
constexpr vaddr player_tail_b = 0x800A57CC, player_tail_c = 0x800A57D0;
// Each is the start of consecutive floats. With factors a, b and c, the size factor is (draw * a +
// b) * c; the last address supplies only a and c, with 50 in place of b.
constexpr vaddr player_s = 0x800A57D4, player_t = 0x800A57E8, player_34 = 0x800A5800;  // three factors each, two here
// scatter_count is followed by a second factor at +4, and both multiply the drawn count.
constexpr vaddr scatter_count = 0x800A5808, scatter_unit = 0x800A5810, scatter_s = 0x800A5814,
                scatter_t = 0x800A5820, scatter_34 = 0x800A5830;
// The compound burst's game-data values.
constexpr vaddr impact_k = 0x800A5834;  // +0 lit scale, +4/+8 piece value, +0xC speed range, then the ring's six
constexpr vaddr flash_34 = 0x800A585C;

// The tag and group here are for the ring routine alone; the other routines pass on what their
// caller gives.
constexpr uint32_t vertex_kind = 10, ring_tag = 0xFF, ring_group = 1;
constexpr float scatter_radius = 42.0f, probe_height = 200.0f;

// Reads a float of game data, unlike the k of char_setups.cpp, which wraps a constant.
float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }

RefusalLog endless_scatter_log("ground sprite scatter too large to count down: it is cut short");

// The fixed values and the sizes of one block.
void fill_block(uint8_t* rdram, vaddr b, const Look& look, float s, float t, uint8_t expiry, uint8_t tail_byte) {
    namespace gb = ground_block;
    // Both x sizes share s and all three y sizes share t, so one sprite keeps its proportions
    // along each axis while width and height vary separately. Position, life, alpha, template_34
    // and the two tail floats are not touched here and remain the caller's task.
    store(rdram, b, gb::size_x_a, k(rdram, look.size_x_a) * s);
    store(rdram, b, gb::size_y_low, k(rdram, look.size_y_low) * t);
    store(rdram, b, gb::size_x_b, k(rdram, look.size_x_b) * s);
    store(rdram, b, gb::size_y_mid, k(rdram, look.size_y_mid) * t);
    store(rdram, b, gb::size_y_high, k(rdram, look.size_y_high) * t);
    store(rdram, b, gb::speed_a, 25137);
    store(rdram, b, gb::speed_b, 6733);
    store(rdram, b, gb::alpha_colour, 255);  // black, opaque
    store(rdram, b, gb::flags, 1);
    store(rdram, b, gb::template_45, 255);
    store(rdram, b, gb::expiry, expiry);
    store(rdram, b, gb::tail_byte, tail_byte);
}

void emit(uint8_t* rdram, recomp_context* ctx, vaddr b, uint32_t tag, uint32_t group) {
    fn::ground_sprite_effect(rdram, ctx, ptr(b), vertex_kind, 0u, 0u, tag, group);
}

// The remainder is 0 to 155, so the alpha lies between 100 and 255 and a sprite is never fainter
// than 100.
uint8_t shade_alpha(uint8_t* rdram, recomp_context* ctx) {
    return static_cast<uint8_t>(draw_u32(rdram, ctx) % 156 + 100);
}

void put_f(uint8_t* rdram, vaddr at, float v) { write_f32(rdram, at, v); }

} // namespace

RECOMP_FUNC void ground_sprite_ring(uint8_t* rdram, recomp_context* ctx) {
    namespace gb = ground_block;
    // The first two floats arrive in registers f12 and f14; the rest are fetched by argument
    // index, so the indices must stay in step with the signature.
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = arg_float(rdram, ctx, 2), radius = arg_float(rdram, ctx, 3);
    // Only the low 16 bits count, taken as signed: 0xFFFF is -1, and zero or a negative count
    // makes no sprites.
    const int32_t count = static_cast<int16_t>(arg_word(rdram, ctx, 4));
    const float size_base = arg_float(rdram, ctx, 5), size_spread = arg_float(rdram, ctx, 6);
    const float scale_base = arg_float(rdram, ctx, 7), scale_spread = arg_float(rdram, ctx, 8);
    const int32_t life_base = static_cast<int16_t>(arg_word(rdram, ctx, 9));
    const int32_t life_spread = static_cast<int16_t>(arg_word(rdram, ctx, 10));
    const uint8_t expiry = static_cast<uint8_t>(arg_word(rdram, ctx, 11));
    StackFrame frame(rdram, ctx, gb::size);
    const vaddr b = frame.at(0);
    zero_words(rdram, b, gb::size / 4);
    // Alpha and tail are set once before the loop because fill_block leaves them alone; every
    // sprite of the ring shares them.
    store(rdram, b, gb::alpha, 255);
    store(rdram, b, gb::tail_b, k(rdram, ring_tail_b));
    store(rdram, b, gb::tail_c, k(rdram, ring_tail_c));
    for (int32_t i = 0; i < count; i++) {
        const uint32_t a = draw_u32(rdram, ctx) & 0xFF;
        // The distance is drawn as well as the angle, so the sprites are not all placed on the
        // rim.
        const float r = draw_unit(rdram, ctx) * radius;
        // A full turn is 256 steps, so going back 64 is a quarter turn and this cosine equals the
        // sine of a. The mask wraps negative steps: a = 10 gives -54, which becomes 202.
        fn::cos_byte_angle(rdram, ctx, (a - 64) & 0xFF);
        // The result is left in f0, which the next call overwrites, so it has to be saved first.
        const float across = ctx->f0.fl;
        fn::cos_byte_angle(rdram, ctx, a);
        const float along = ctx->f0.fl;
        write_vec3(rdram, b + gb::position, {x + r * across, y, z + r * along});
        const float s = draw_unit(rdram, ctx) * size_spread + size_base;
        const float t = draw_unit(rdram, ctx) * scale_spread + scale_base;
        fill_block(rdram, b, ring_look, s, t, expiry, 15);
        store(rdram, b, gb::life, static_cast<int16_t>(draw_range(rdram, ctx, life_base, life_spread)));
        emit(rdram, ctx, b, ring_tag, ring_group);
    }
}

// Makes a single sprite at the given position, with the caller's tag cut to one byte.
RECOMP_FUNC void player_ground_sprites(uint8_t* rdram, recomp_context* ctx) {
    namespace gb = ground_block;
    const vaddr position = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, gb::size);
    const vaddr b = frame.at(0);
    zero_words(rdram, b, gb::size / 4);
    write_vec3(rdram, b + gb::position, read_vec3(rdram, position));
    const float s = (draw_unit(rdram, ctx) * k(rdram, player_s) + k(rdram, player_s + 4)) * k(rdram, player_s + 8);
    const float t = (draw_unit(rdram, ctx) * k(rdram, player_t) + k(rdram, player_t + 4)) * k(rdram, player_t + 8);
    fill_block(rdram, b, player_look, s, t, 1, 28);
    // The remainder is 0 to 16, which gives a life of 16 to 32.
    store(rdram, b, gb::life, static_cast<int16_t>(draw_u32(rdram, ctx) % 17 + 16));
    store(rdram, b, gb::template_34, (draw_unit(rdram, ctx) * k(rdram, player_34) + 50.0f) * k(rdram, player_34 + 4));
    store(rdram, b, gb::alpha, shade_alpha(rdram, ctx));
    store(rdram, b, gb::tail_b, k(rdram, player_tail_b));
    store(rdram, b, gb::tail_c, k(rdram, player_tail_c));
    emit(rdram, ctx, b, tag, group);
}

RECOMP_FUNC void ground_sprite_scatter(uint8_t* rdram, recomp_context* ctx) {
    namespace gb = ground_block;
    const vaddr position = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const Vec3 p = read_vec3(rdram, position);
    StackFrame frame(rdram, ctx, gb::size);
    const vaddr b = frame.at(0);
    zero_words(rdram, b, gb::size / 4);
    // Multiplies tail, sizes and template_34 alike, so this one value scales each sprite as a
    // whole; the scatter radius is not affected.
    const float unit = k(rdram, scatter_unit);
    // The count stays a float and is not rounded. A value of 29.0 runs from 29 down to 2 and makes
    // 28 sprites, 29.5 makes 29, and anything up to 1.0 makes none.
    float n = (draw_unit(rdram, ctx) * 20.0f + 29.0f) * k(rdram, scatter_count) * k(rdram, scatter_count + 4);
    while (n > 1.0f) {
        float dx, dz;
        const uint32_t a = draw_u32(rdram, ctx) & 0xFF;
        const float r = draw_unit(rdram, ctx) * scatter_radius;
        burst_kit::polar(rdram, ctx, a, r, dx, dz);
        write_vec3(rdram, b + gb::position, {p.x + dx, p.y, p.z + dz});
        // The tail is drawn anew for each sprite, where the two routines above read fixed values.
        store(rdram, b, gb::tail_b, (draw_unit(rdram, ctx) * 16.0f + 29.0f) * unit);
        store(rdram, b, gb::tail_c, (draw_unit(rdram, ctx) * 600.0f + 400.0f) * unit);
        const float s = (draw_unit(rdram, ctx) * k(rdram, scatter_s) + 304.0f) * unit;
        const float t = (draw_unit(rdram, ctx) * k(rdram, scatter_t) + 504.0f) * unit;
        fill_block(rdram, b, scatter_look, s, t, 1, 28);
        // 20 to 50.
        store(rdram, b, gb::life, static_cast<int16_t>(draw_u32(rdram, ctx) % 31 + 20));
        store(rdram, b, gb::template_34, draw_unit(rdram, ctx) * k(rdram, scatter_34) * unit);
        store(rdram, b, gb::alpha, shade_alpha(rdram, ctx));
        emit(rdram, ctx, b, tag, group);
        // A count so large that taking one away leaves it unchanged would
        // never end: game data that gives one ends the scatter here.
        if (n - 1.0f == n) return endless_scatter_log.report();
        // Floats hold every whole number only up to 16,777,216. At 33,554,432, for example, n - 1
        // rounds back to n, and the test above returns before this line is reached.
        n -= 1.0f;
    }
}

RECOMP_FUNC void complex_burst_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4), contact = U32(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    const Vec3 p = read_vec3(rdram, position);
    constexpr uint32_t lit_size = 116, ring_size = 88, flash_size = 88;
    // The probe vector needs 12 bytes and gets 16. After it come the lit block at 16, the ring at
    // 132 and the flash at 220, for 308 bytes in all.
    StackFrame frame(rdram, ctx, 16 + lit_size + ring_size + flash_size);
    const vaddr probe = frame.at(0), lit = frame.at(16), ring = frame.at(16 + lit_size),
                flash = frame.at(16 + lit_size + ring_size);
    // The search starts 200 above the point and reaches to 200 below it: for y = 50 it covers 250
    // down to -150. The call also gets the caller's contact record, which the flash uses at the
    // end.
    write_vec3(rdram, probe, {p.x, p.y + probe_height, p.z});
    if (fn::floor_find_cached(rdram, ctx, ptr(probe), 0u, p.y - probe_height, into(contact)) ==
        0) {
        return;
    }

    // Lit pieces.
    zero_words(rdram, lit, lit_size / 4);
    write_u32(rdram, lit + 0x00, 10);
    write_vec3(rdram, lit + 0x08, p);
    // The four reads from impact_k take its first 16 bytes; the ring continues at +16.
    put_f(rdram, lit + 0x14, k(rdram, impact_k));
    put_f(rdram, lit + 0x18, 21.0f);
    put_f(rdram, lit + 0x1C, k(rdram, impact_k + 4));
    put_f(rdram, lit + 0x20, k(rdram, impact_k + 8));
    put_f(rdram, lit + 0x24, 30.0f);
    put_f(rdram, lit + 0x28, k(rdram, impact_k + 12));
    write_u16(rdram, lit + 0x2E, 255);
    write_u16(rdram, lit + 0x30, static_cast<uint16_t>(-63));
    write_u16(rdram, lit + 0x32, 43);
    write_u32(rdram, lit + 0x34, 4);
    write_u32(rdram, lit + 0x38, 5);
    write_u16(rdram, lit + 0x3C, 30);
    write_u16(rdram, lit + 0x3E, 30);
    write_u16(rdram, lit + 0x40, 1);
    // +0x42..+0x58: piece bytes, colour A minimums and ranges, colour B
    // minimums and ranges, +0x1F's minimum and range, +0x20, +0x21.
    const uint8_t lit_bytes[] = {12,  2,   3,   180, 0, 0, 155, 50,  100, 0, 100, 255,
                                 255, 255, 255, 0,   0, 0, 0,   255, 0,   1, 36};
    // The 23 bytes fill +0x42 to +0x58 without a gap, so adding or dropping one would shift the
    // meaning of all that follow.
    for (uint32_t i = 0; i < sizeof lit_bytes; i++) write_u8(rdram, lit + 0x42 + i, lit_bytes[i]);
    write_u32(rdram, lit + 0x5C, 0x00200005);
    write_u32(rdram, lit + 0x60, 0x00060600);
    write_u16(rdram, lit + 0x64, 20);
    write_u16(rdram, lit + 0x66, 12);
    write_u16(rdram, lit + 0x68, 1);
    put_f(rdram, lit + 0x6C, 1.0f);
    write_u32(rdram, lit + 0x70, 0xFF00FFFF);
    fn::lit_piece_burst(rdram, ctx, ptr(lit), tag, group);

    // A ring of pieces.
    zero_words(rdram, ring, ring_size / 4);
    write_vec3(rdram, ring + 0x00, p);
    // These six floats end at impact_k + 40 = 0x800A585C, exactly where flash_34 begins.
    for (uint32_t i = 0; i < 6; i++) put_f(rdram, ring + 0x0C + 4 * i, k(rdram, impact_k + 16 + 4 * i));
    const int16_t ring_halves[] = {8, 8, 0, 255, -64, 44, 5, 4, 66, 30};
    // Ten halfwords reach from +0x24 to +0x38, where the two bytes written next begin. The cast
    // keeps the bit pattern of -64.
    for (uint32_t i = 0; i < 10; i++) write_u16(rdram, ring + 0x24 + 2 * i, static_cast<uint16_t>(ring_halves[i]));
    write_u8(rdram, ring + 0x38, 10);
    write_u8(rdram, ring + 0x39, 33);
    const uint32_t ring_settings[] = {1, 12, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 6; i++) write_u32(rdram, ring + 0x3C + 4 * i, ring_settings[i]);
    write_u8(rdram, ring + 0x54, 255);
    // 155 to 255.
    write_u8(rdram, ring + 0x55, static_cast<uint8_t>(draw_u32(rdram, ctx) % 101 + 155));
    // Always passes 0xFF, not the caller's tag.
    fn::ring_piece_burst(rdram, ctx, ptr(ring), 0xFFu);

    // Reads the position again through its address and takes its own random draws, so moving this
    // call would change the numbers the flash receives.
    fn::ground_sprite_scatter(rdram, ctx, ptr(position), tag, group);

    // The flash: alpha, red and green drawn in that order, then the mirror
    // mode and the tail's angle.
    zero_words(rdram, flash, flash_size / 4);
    write_u8(rdram, flash + 0x00, 56);
    write_u16(rdram, flash + 0x02, 1);
    write_u16(rdram, flash + 0x04, 50);
    write_u32(rdram, flash + 0x0C, 0x6666);
    // Alpha is 100 to 200, red 180 to 230 and green 0 to 100. Blue at +0x12 is not written and
    // stays 0 from the clearing.
    write_u8(rdram, flash + 0x44, static_cast<uint8_t>(draw_u32(rdram, ctx) % 101 + 100));
    write_u8(rdram, flash + 0x10, static_cast<uint8_t>(draw_u32(rdram, ctx) % 51 + 180));
    write_u8(rdram, flash + 0x11, static_cast<uint8_t>(draw_u32(rdram, ctx) % 101));
    write_u8(rdram, flash + 0x13, 255);
    put_f(rdram, flash + 0x14, 1.0f);
    put_f(rdram, flash + 0x18, 1.0f);
    // Placed 10 above the given point.
    write_vec3(rdram, flash + 0x1C, {p.x, p.y + 10.0f, p.z});
    put_f(rdram, flash + 0x34, k(rdram, flash_34));
    put_f(rdram, flash + 0x38, 1.0f);
    put_f(rdram, flash + 0x3C, 1.0f);
    write_u32(rdram, flash + 0x40, 0x400C0001);
    write_u8(rdram, flash + 0x45, 255);
    write_u8(rdram, flash + 0x47, 6);
    const uint32_t mirror_a = draw_u32(rdram, ctx) & 1;
    // The sum of two random bits is 0, 1 or 2, and 1 comes up twice as often as either other value
    // when the bits are even. Separate statements fix the order of the draws.
    const uint32_t mirror = mirror_a + (draw_u32(rdram, ctx) & 1);
    const uint32_t angle = draw_u32(rdram, ctx) & 0xFF;
    // The address contact + 4 is handed over only after a successful floor search, since the
    // routine has returned otherwise.
    fn::sprite_effect_create_b(rdram, ctx, ptr(flash), ptr(attach_at::vertex_shading_table), 18u, 29u, 0u, mirror, angle, 100.0f,
                               100.0f, nullptr, ptr(contact + 4), 0u, 0u, tag, group);
}

namespace {
// The rows are not all adjacent: the second routine ends at 0x1514AF74 and the third starts at
// 0x1514B034, so a length cannot be worked out from the next address.
const GameFunction functions[] = {
    GAME_FUNC(ground_sprite_ring, 0x1514AB5C, 576),
    GAME_FUNC(player_ground_sprites, 0x1514AD9C, 472),
    GAME_FUNC(ground_sprite_scatter, 0x1514B034, 816),
    GAME_FUNC(complex_burst_effect, 0x1514B364, 1248),
};
} // namespace

extern const FunctionTable ground_scatter_functions = functions;

} // namespace game
