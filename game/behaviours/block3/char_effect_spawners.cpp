// Effects put on characters. The charge scroll edits its attachment's
// display list in place: it looks for the tile-size command and stops at the
// list's end, so a list without one is left as it was.
#include "game/behaviours/block3/char_effect_spawners.h"

#include "game/frame.h"
#include "game/tables.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/effects/emitters.h"
#include "game/gfx/leaf_maths.h"
#include "game/behaviours/block4/follow_streaks.h"
#include "game/type_effects/ranged_sprays.h"

namespace game {

namespace {

namespace cd = char_effect_data;

constexpr vaddr frame_time = 0x800BE9A4, frame_time_recip = 0x800BE9A8;
// Byte offsets into the character record; charge_recip is multiplied by the time left, giving the
// fraction of the charge that remains.
constexpr uint32_t char_id = 0x3B, joint_matrices = 0x1D4, charge_left = 0x2D8, charge_recip = 0x2DC,
                   charging = 0x2EC;
constexpr uint32_t attachment_state = 0x13, attachment_draw = 0x24;
constexpr uint8_t set_tile_size = 0xF2, end_list = 0xDF;
// At 8 bytes a command this bounds the search to 32768 bytes.
constexpr uint32_t list_limit = 4096;  // commands searched before giving up on a list without an end

uint32_t draw_u32(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }
// The unit draw comes back in the float result register, so it has to be read out before another
// call overwrites it.
float draw_unit(uint8_t* rdram, recomp_context* ctx) {
    fn::rand_unit(rdram, ctx);
    return ctx->f0.fl;
}
float f(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

} // namespace

// Spawns a following sprite at one joint, using row v of the offset and direction tables. The
// spawn call receives both the joint's local offset and the same point already turned into world
// space.
RECOMP_FUNC void type_spawn_joint_sprites_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t v = U32(ctx->r5) & 0xFF, tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    const vaddr joints = read_u32(rdram, c + joint_matrices);
    // Each table row is 12 bytes and only rows 0 and 1 are accepted; a character without joint
    // matrices spawns nothing.
    if (joints == 0 || v > 1) return;
    const uint32_t joint = read_u8(rdram, cd::sprite_joint);
    const vaddr offset = cd::sprite_offsets + 12 * v, direction = cd::sprite_directions + 12 * v;
    StackFrame frame(rdram, ctx, 32);
    const vaddr lists = frame.at(0), point = frame.at(8), sizes = frame.at(20);
    // The transform takes lists of pointers, so the single input and the single output each get a
    // one-entry list in the frame.
    write_u32(rdram, lists, offset);
    write_u32(rdram, lists + 4, point);
    fn::joint_points_to_world(rdram, ctx, ptr(lists), ptr(lists + 4), ptr(joints + 64 * joint), 1u);
    // Each draw advances the random sequence, so these stay separate statements in this order; as
    // call arguments their order would be unspecified. A draw of 0.5 gives b = 2.5 and a = 35.
    const float b = draw_unit(rdram, ctx) + 2.0f;
    const float a = draw_unit(rdram, ctx) * 14.0f + 28.0f;
    write_f32(rdram, sizes, a);
    write_f32(rdram, sizes + 4, b);
    // The ranges are 4 to 6 for n and 100 to 255 for m, so m still fits in a byte.
    const uint32_t n = draw_u32(rdram, ctx) % 3 + 4, m = draw_u32(rdram, ctx) % 156 + 100;
    const float companion = draw_unit(rdram, ctx) * 300.0f + 400.0f;
    fn::sprite_follow_spawn(rdram, ctx, ptr(c), joint, ptr(offset), ptr(direction), ptr(sizes), n, m, companion, ptr(point), 255u, 0u,
                            0xFFFFFFFFu, tag, group);
}

RECOMP_FUNC void char_joint_effect_event(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (c == 0) return;
    StackFrame frame(rdram, ctx, 48);
    const vaddr t = frame.at(0);
    // Clears the whole 48-byte record first, so that fields not filled in below reach the create
    // call as 0 rather than as old stack contents.
    for (uint32_t k = 0; k < 48; k += 4) write_u32(rdram, t + k, 0);
    write_u8(rdram, t + 0x08, read_u8(rdram, c + char_id));
    write_u32(rdram, t + 0x0C, c);
    // Copied as raw words, which carries the three values over bit for bit.
    for (uint32_t k = 0; k < 3; k++) write_u32(rdram, t + 0x14 + 4 * k, read_u32(rdram, cd::joint_effect_offset + 4 * k));
    write_u32(rdram, t + 0x20, read_u32(rdram, cd::joint_effect_sizes));
    write_u32(rdram, t + 0x24, read_u32(rdram, cd::joint_effect_sizes + 4));
    write_u16(rdram, t + 0x28, 300);
    write_u8(rdram, t + 0x2A, 27);
    write_u8(rdram, t + 0x2B, 11);
    write_u8(rdram, t + 0x2C, 255);
    fn::joint_effect_create(rdram, ctx, ptr(t), 0u, tag, group);
}

// Sprays one puff with a random velocity minus a share of the displacement d. The first two floats
// arrive in float registers, while z and d arrive as raw bits in integer registers and on the
// stack.
RECOMP_FUNC void smoke_puff_trail(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = bits_float(ctx->r6);
    const float d[3] = {bits_float(ctx->r7), bits_float(arg_word(rdram, ctx, 4)), bits_float(arg_word(rdram, ctx, 5))};
    const vaddr owner = arg_word(rdram, ctx, 6);
    StackFrame frame(rdram, ctx, 36);
    const vaddr pos = frame.at(0), zero = frame.at(12), v = frame.at(24);
    // The draws are taken in a fixed order, ahead of the calls that use them, to keep the random
    // sequence the same.
    const uint32_t d1 = draw_u32(rdram, ctx), d2 = draw_u32(rdram, ctx);
    const float e = draw_unit(rdram, ctx);
    // The remainder is 0 to 64, so the pitch runs from -32 to 32; the later cast to unsigned keeps
    // the bit pattern of a negative pitch.
    const int32_t pitch = static_cast<int32_t>(d2 % 65) - 32;
    fn::dir_from_angles(rdram, ctx, d1 & 255, static_cast<uint32_t>(pitch), e * f(rdram, cd::smoke_floats), into(v));
    const float k = draw_unit(rdram, ctx) * f(rdram, cd::smoke_floats + 4) + f(rdram, cd::smoke_floats + 8);
    const float recip = f(rdram, frame_time_recip);
    // Multiplying by the reciprocal of the frame time turns the displacement into a rate, and
    // subtracting it sends the puff back against the motion.
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, v + 4 * i, read_f32(rdram, v + 4 * i) - d[i] * recip * k);
    const float p = draw_unit(rdram, ctx), q = draw_unit(rdram, ctx);
    const uint32_t s = draw_u32(rdram, ctx), t = draw_u32(rdram, ctx);
    write_f32(rdram, pos, x);
    write_f32(rdram, pos + 4, y);
    write_f32(rdram, pos + 8, z);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, zero + 4 * i, 0.0f);
    // A puff without an owner takes tag 255 and group 1, which also avoids reading through a null
    // pointer.
    const uint32_t tag = owner != 0 ? read_u8(rdram, owner + 0xC) : 255, group = owner != 0 ? read_u8(rdram, owner + 1) : 1;
    fn::effect_spray_random(rdram, ctx, ptr(pos), ptr(zero), ptr(v), std::bit_cast<float>(0x3F7CA4E3u),
                            p * f(rdram, cd::smoke_floats + 12) + f(rdram, cd::smoke_floats + 16), q * 200.0f + 150.0f,
                            s % 26 + 40, t % 201 + 55, 30u, 20u, 0u, 0xFFFFFFFFu, 52u, 53u, 52u, tag, group);
}

// Counts the charge down and writes its progress into the texture window of the attachment's
// display list. It returns 1 only on the call where the charge runs out, and 0 otherwise.
RECOMP_FUNC void attachment_charge_scroll(uint8_t* rdram, recomp_context* ctx) {
    const vaddr att = U32(ctx->r4), c = U32(ctx->r5);
    ctx->r2 = 0;
    float scroll = 0.0f;
    if (read_u32(rdram, c + charging) != 0) {
        write_u8(rdram, att + attachment_state, 2);
        const float left = f(rdram, c + charge_left) - f(rdram, frame_time);
        write_f32(rdram, c + charge_left, left);
        // Time left of exactly 0 still counts as charging and gives a scroll of 1. Below 0 the
        // call ends without touching the list; the next call, no longer charging, puts state 0 and
        // scroll 0 in place.
        if (left < 0.0f) {
            write_u32(rdram, c + charging, 0);
            ctx->r2 = 1;
            return;
        }
        scroll = 1.0f - f(rdram, c + charge_recip) * left;
    } else {
        write_u8(rdram, att + attachment_state, 0);
    }
    const vaddr draw = read_u32(rdram, att + attachment_draw);
    if (!in_ram(draw, 4)) return;
    vaddr cmd = read_u32(rdram, draw);
    // Both the count and the address check bound the walk, since a list might have neither a
    // tile-size command nor an end.
    for (uint32_t n = 0; n < list_limit && in_ram(cmd, 8); n++, cmd += 8) {
        const uint32_t w = read_u32(rdram, cmd);
        const uint8_t op = static_cast<uint8_t>(w >> 24);
        if (op == end_list) return;
        if (op != set_tile_size) continue;
        // The old horizontal value must be read before the command is overwritten, because the new
        // vertical value is derived from it and so trails by one call.
        const uint32_t old_s = (w >> 12) & 0xFFF;
        // Scroll 0 gives 2, 0.5 gives 252 and 1 gives 502; the mask keeps the value inside its
        // 12-bit field.
        const uint32_t s = U32(trunc_w_s(500.0f * scroll + 2.0f)) & 0xFFF;
        int32_t t = 2 - static_cast<int32_t>(old_s / 3);
        while (t < 0) t += 64;
        // Only the first word of the command is replaced; the second word, with the other corner
        // of the tile, stays as it was.
        write_u32(rdram, cmd, 0xF2000000u | (s << 12) | (static_cast<uint32_t>(t) & 0xFFF));
        return;
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(attachment_charge_scroll, 0x150DFDD0, 0),
    GAME_FUNC(char_joint_effect_event, 0x150E0348, 0),
    GAME_FUNC(smoke_puff_trail, 0x150E03F8, 0),
    GAME_FUNC(type_spawn_joint_sprites_b, 0x150E06D8, 0),
};
} // namespace

extern const FunctionTable char_effect_spawner_functions = functions;

} // namespace game
