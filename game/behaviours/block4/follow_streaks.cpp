// Follow streaks. The two local points ride with the character's joint (or
// an attachment's); each viewport turns the quad about the line between
// them so its face looks at that viewport's eye. Only positions change per
// frame: colours and texture coordinates are copied once into both halves
// of the viewport's scratch block.
#include <cmath>

#include "game/behaviours/block4/follow_streaks.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/tables.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/vectors.h"
#include "game/chardraw/attachments.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/gfx/leaf_maths.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace fs = follow_streak;

constexpr vaddr default_colors = 0x800A4AA0;

// Sprite object fields (template offset + 0x18).
constexpr uint32_t half_width = 0x2C, length_fraction = 0x30, local_a = 0x34, local_b = 0x40, vertices = 0xC0,
                   scratch_slots = 0x100;
// CharacterRecord fields.
constexpr uint32_t char_id = 0x3B, draw_bits = 0x74, joint_matrices = 0x1D4;

// Works in whole words, so n has to be a multiple of four; 10 would clear 12 bytes. The same goes
// for copy.
void zero(uint8_t* rdram, vaddr p, uint32_t n) {
    for (uint32_t i = 0; i < n; i += 4) write_u32(rdram, p + i, 0);
}
void copy(uint8_t* rdram, vaddr to, vaddr from, uint32_t n) {
    for (uint32_t i = 0; i < n; i += 4) write_u32(rdram, to + i, read_u32(rdram, from + i));
}
uint32_t draw(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }

struct V3 {
    float x, y, z;
};
V3 vec(uint8_t* rdram, vaddr p) { return {read_f32(rdram, p), read_f32(rdram, p + 4), read_f32(rdram, p + 8)}; }
void put(uint8_t* rdram, vaddr p, V3 v) {
    write_f32(rdram, p, v.x);
    write_f32(rdram, p + 4, v.y);
    write_f32(rdram, p + 8, v.z);
}

} // namespace

// Builds a block of follow state and a sprite template side by side on the stack, creates the
// sprite from the template, copies the block in, then adds the companion effect. Returns the
// sprite in r2, or 0 when there is no character or the sprite was refused.
RECOMP_FUNC void sprite_follow_spawn(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[14];
    for (uint32_t i = 0; i < 14; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr c = a[0];
    ctx->r2 = 0;
    if (c == 0) return;
    const uint32_t joint = a[1] & 0xFF;
    const vaddr point_a = a[2], point_b = a[3], sizes = a[4];
    const uint32_t tag = a[12] & 0xFF, group = a[13] & 0xFF;

    StackFrame frame(rdram, ctx, fs::block_size + fs::template_size);
    const vaddr b = frame.at(0), t = frame.at(fs::block_size);
    zero(rdram, b, fs::block_size);
    write_u32(rdram, b + fs::character, c);
    write_u8(rdram, b + fs::id, read_u8(rdram, c + char_id));
    // A matrix takes 64 bytes, so joint 3 gives offset 192. The plain joint path uses this offset,
    // the attachment path the index stored below.
    write_u32(rdram, b + fs::joint_offset, joint * 64);
    // -1 selects the character's own joint in follow_sprite_update; other values name an
    // attachment to look up.
    write_u16(rdram, b + fs::attachment_kind, static_cast<uint16_t>(a[11]));
    write_u32(rdram, b + fs::joint, joint);
    // These only hold the place: the cleared flags keep follow_sprite_vertices from using the
    // points until an update has worked out real ones.
    copy(rdram, b + fs::world_a, fs::start_point, 12);
    copy(rdram, b + fs::world_b, fs::start_point, 12);

    zero(rdram, t, fs::template_size);
    write_u32(rdram, t + 0x00, 0x5F052203);  // texture 95, kind 5, combine 0x22, render 3
    write_u16(rdram, t + 0x04, static_cast<uint16_t>(a[5]));
    write_u32(rdram, t + 0x10, 0xFFFFFFFF);
    // With the 0x18 shift these land in half_width and length_fraction: 0x14 becomes 0x2C and 0x18
    // becomes 0x30. The two points follow at 0x34 and 0x40.
    copy(rdram, t + 0x14, sizes, 8);
    copy(rdram, t + 0x1C, point_a, 12);
    copy(rdram, t + 0x28, point_b, 12);
    write_u32(rdram, t + 0x40, 0x40CC0009);
    write_u8(rdram, t + 0x44, a[6] & 0xFF);
    write_u8(rdram, t + 0x45, 255);
    write_u8(rdram, t + 0x47, 7);
    write_u8(rdram, t + 0x4C, a[9] & 0xFF);

    const uint32_t flip = 1 | ((draw(rdram, ctx) & 1) << 1);
    const vaddr sprite = U32(fn::sprite_effect_create(rdram, ctx, ptr(t), ptr(default_colors), fs::update_index, 0u, 0u,
                                                      fs::vertex_index, flip, 0u, 0u, a[10] + fs::block_size, tag,
                                                      group));
    if (sprite != 0) fn::memcpy(rdram, ctx, into(sprite + fs::block), ptr(b), fs::block_size);
    // Runs even when the sprite was refused. The size goes across as a float and is stored by the
    // companion as raw bits.
    fn::follow_sprite_companion(rdram, ctx, a[5], a[6], std::bit_cast<float>(a[7]), ptr(a[8]), a[9], tag, group);
    // Written last because the calls above leave their own results in r2.
    ctx->r2 = reg_of(sprite);
}

RECOMP_FUNC void follow_sprite_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    fn::object_message_owner_helper(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6) & 0xFF,
                                    into(sprite + fs::block + fs::character), into(sprite + fs::block + fs::id),
                                    into(sprite));
}

// Moves both local points into the world and marks them usable with bit 0 of the flags. The bit is
// cleared first, so each early return leaves the quad undrawn instead of drawn at old points. r2
// is 0 when the character has gone or the attachment gives no positions, and 1 otherwise.
RECOMP_FUNC void follow_sprite_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4), b = sprite + fs::block;
    write_u8(rdram, b + fs::flags, read_u8(rdram, b + fs::flags) & 0xFE);
    const vaddr c = read_u32(rdram, b + fs::character);
    ctx->r2 = 0;
    // The null test has to come first, as the others read through c. A changed id means the record
    // no longer belongs to the same character.
    if (c == 0 || read_u8(rdram, c + char_id) != read_u8(rdram, b + fs::id) || read_u32(rdram, c) == 0) return;
    ctx->r2 = 1;
    const vaddr joints = read_u32(rdram, c + joint_matrices);
    // Only all four low bits together count: 0x0F stops here, 0x07 goes on.
    if (joints == 0 || (read_u8(rdram, c + draw_bits) & 0x0F) == 0x0F) return;  // alive but not drawn

    StackFrame frame(rdram, ctx, 16);
    const vaddr inputs = frame.at(0), outputs = frame.at(8);
    write_u32(rdram, inputs, sprite + local_a);
    write_u32(rdram, inputs + 4, sprite + local_b);
    write_u32(rdram, outputs, b + fs::world_a);
    write_u32(rdram, outputs + 4, b + fs::world_b);
    const int16_t kind = read_s16(rdram, b + fs::attachment_kind);
    if (kind == -1) {
        fn::joint_points_to_world(rdram, ctx, ptr(inputs), ptr(outputs),
                                  ptr(joints + read_u32(rdram, b + fs::joint_offset)), 2u);
    } else {
        const vaddr attachment = U32(fn::char_find_attachment(rdram, ctx, ptr(c), uint32_t{static_cast<uint16_t>(kind)},
                                                              0u));
        // The lookup left its result in r2, so 0 has to be put back before the early return.
        ctx->r2 = 0;
        if (attachment == 0) return;
        if (fn::char_attachment_world_positions(rdram, ctx, ptr(c), ptr(attachment), read_u32(rdram, b + fs::joint),
                                                ptr(inputs), ptr(outputs), 2u) == 0) {
            ctx->r2 = 0;
            return;
        }
    }
    write_u8(rdram, b + fs::flags, read_u8(rdram, b + fs::flags) | 1);
    ctx->r2 = 1;
}

// Rebuilds the four vertices for one viewport and returns their address, or 0 when there is
// nothing to draw.
RECOMP_FUNC void follow_sprite_vertices(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4), b = sprite + fs::block;
    const int16_t view = static_cast<int16_t>(ctx->r5);
    const vaddr eye_at = U32(fn::camera_eye_position(rdram, ctx, uint32_t{static_cast<uint16_t>(view)}));
    ctx->r2 = 0;
    if ((read_u8(rdram, b + fs::flags) & 1) == 0) return;
    StackFrame frame(rdram, ctx, 48);
    const vaddr out = frame.at(0), fresh = frame.at(4), d_at = frame.at(8), q_at = frame.at(20), eye_copy = frame.at(32);
    write_u32(rdram, out, 0);
    fn::frame_scratch_get(rdram, ctx, into(sprite + scratch_slots), uint32_t{static_cast<uint16_t>(view)}, 64u, into(out),
                          into(fresh));
    const vaddr v = read_u32(rdram, out);
    ctx->r2 = 0;
    if (v == 0) return;
    // A fresh block still lacks the fixed vertex data. Each half is 64 bytes, four vertices of 16,
    // and the loop at the end rewrites just the first 8 bytes of each.
    if (read_u8(rdram, fresh) != 0) {
        const vaddr base = read_u32(rdram, sprite + scratch_slots + 4 * static_cast<uint32_t>(view));
        for (uint32_t half = 0; half < 2; half++) fn::memcpy(rdram, ctx, into(base + 64 * half), ptr(sprite + vertices), 64u);
    }
    const V3 a = vec(rdram, b + fs::world_a), bb = vec(rdram, b + fs::world_b);
    const float f = read_f32(rdram, sprite + length_fraction), h = read_f32(rdram, sprite + half_width);
    // The streak covers only the fraction f of the way from a to b: with x at 0 and 100 and f at
    // 0.25, p.x is 25.
    const V3 p{a.x + (bb.x - a.x) * f, a.y + (bb.y - a.y) * f, a.z + (bb.z - a.z) * f};
    const V3 d{p.x - a.x, p.y - a.y, p.z - a.z};
    const V3 eye = vec(rdram, eye_at);
    put(rdram, d_at, d);
    put(rdram, eye_copy, eye);
    // Finds q, the point of the streak nearest the eye, from which e gets the direction of view.
    fn::segment_closest_point(rdram, ctx, ptr(b + fs::world_a), ptr(d_at), ptr(eye_copy), into(q_at), into(0u));
    const V3 q = vec(rdram, q_at);
    const V3 e{q.x - eye.x, q.y - eye.y, q.z - eye.z};
    // The cross product of the streak and the view line is at right angles to both, which makes it
    // the quad's width direction.
    const V3 n{d.y * e.z - d.z * e.y, d.z * e.x - d.x * e.z, d.x * e.y - d.y * e.x};
    const float nn = n.x * n.x + n.y * n.y + n.z * n.z;
    V3 w{0.0f, 0.0f, 0.0f};
    // The product is zero when the streak has no length or points straight at the eye. w then
    // stays zero and the quad shrinks to a line, with no division by zero.
    if (nn != 0.0f) {
        // Brings n to length h, so the quad is 2h wide: n of (0, 0, 4) with h of 10 gives s of 2.5
        // and w of (0, 0, 10).
        const float s = h / std::sqrt(nn);
        w = {n.x * s, n.y * s, n.z * s};
    }
    // The order goes round the edge of the quad, and each corner takes the texture coordinates
    // already stored in the vertex of the same index.
    const V3 corners[4] = {{a.x + w.x, a.y + w.y, a.z + w.z},
                           {p.x + w.x, p.y + w.y, p.z + w.z},
                           {p.x - w.x, p.y - w.y, p.z - w.z},
                           {a.x - w.x, a.y - w.y, a.z - w.z}};
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr at = v + 16 * i;
        // Vertex positions are 16-bit whole numbers, cut towards zero: 12.9 becomes 12 and -12.9
        // becomes -12.
        write_u16(rdram, at + 0, static_cast<uint16_t>(trunc_w_s(corners[i].x)));
        write_u16(rdram, at + 2, static_cast<uint16_t>(trunc_w_s(corners[i].y)));
        write_u16(rdram, at + 4, static_cast<uint16_t>(trunc_w_s(corners[i].z)));
        write_u16(rdram, at + 6, 0);
    }
    ctx->r2 = reg_of(v);
}

// Makes one effect at the given position, using the lifetime and alpha arguments that the streak
// was given. Nothing here ties it to the character afterwards.
RECOMP_FUNC void follow_sprite_companion(uint8_t* rdram, recomp_context* ctx) {
    const int16_t lifetime = static_cast<int16_t>(U32(ctx->r4));
    const uint32_t alpha = U32(ctx->r5) & 0xFF, size = U32(ctx->r6);
    const vaddr position = U32(ctx->r7);
    const uint32_t mask = arg_word(rdram, ctx, 4) & 0xFF, tag = arg_word(rdram, ctx, 5) & 0xFF,
                   group = arg_word(rdram, ctx, 6) & 0xFF;
    StackFrame frame(rdram, ctx, fs::companion_size);
    const vaddr t = frame.at(0);
    zero(rdram, t, fs::companion_size);
    // Drawn in this order: r1 picks the sprite, while r2 and r3 each switch one flag bit.
    const uint32_t r1 = draw(rdram, ctx), r2 = draw(rdram, ctx), r3 = draw(rdram, ctx);
    write_u32(rdram, t + 0x00, 0x00200005);
    write_u32(rdram, t + 0x04, 0x00020000);
    write_u8(rdram, t + 0x08, 0x22);
    write_u8(rdram, t + 0x09, 3);
    write_u16(rdram, t + 0x0A, static_cast<uint16_t>(lifetime + 1));
    write_u32(rdram, t + 0x14, 0xFFFFFFFF);
    write_u8(rdram, t + 0x18, 255);
    write_u8(rdram, t + 0x19, 255);
    write_u8(rdram, t + 0x1A, 255);
    write_u8(rdram, t + 0x1B, static_cast<uint8_t>(alpha));
    write_u8(rdram, t + 0x1C, 255);
    // The table has a word for each of four sprites, with the low byte used: a draw of 6 picks
    // entry 2, at offset 8.
    write_u8(rdram, t + 0x1D, read_u32(rdram, fs::companion_sprites + 4 * (r1 & 3)) & 0xFF);
    write_u16(rdram, t + 0x1E, 3);
    write_u16(rdram, t + 0x20, 85);
    write_u16(rdram, t + 0x22, 1);
    write_f32(rdram, t + 0x24, 1.0f);
    write_u32(rdram, t + 0x28, size);
    write_u32(rdram, t + 0x2C, size);
    copy(rdram, t + 0x30, position, 12);
    write_u32(rdram, t + 0x58, 0x0084C201u | ((r2 & 1) ? 0x40u : 0u) | ((r3 & 1) ? 0x80u : 0u));
    write_u8(rdram, t + 0x60, 6);
    write_u8(rdram, t + 0x61, 8);
    write_u8(rdram, t + 0x62, 0xFF);
    write_u8(rdram, t + 0x63, 0xFF);
    write_u8(rdram, t + 0x64, 0xFF);
    write_u8(rdram, t + 0x66, static_cast<uint8_t>(mask));
    ctx->r2 = reg_of(fn::effect_from_template_std(rdram, ctx, ptr(t), 1u, 0u, tag, group));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(sprite_follow_spawn, 0x15102B38, 536),
    GAME_FUNC(follow_sprite_message, 0x15102D50, 64),
    GAME_FUNC(follow_sprite_update, 0x15102D90, 296),
    GAME_FUNC(follow_sprite_vertices, 0x15102EB8, 924),
    GAME_FUNC(follow_sprite_companion, 0x15103254, 476),
};
} // namespace

extern const FunctionTable follow_streak_functions = functions;

} // namespace game
