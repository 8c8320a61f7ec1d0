/*
 * Creates and drives two kinds of upright sprite quad that share a base template and the vertex
 * code. The joint quad starts at a character's joint, takes its velocity from a line between two
 * points on it, and changes by its own stored rates. The record quad stores pointers instead and
 * reads position, turn, half sizes and opacity through them as it updates and draws. In both, a
 * spawn routine creates the object and fills its tail, and a vertex routine writes the four
 * corners into per-view scratch memory.
 */
#include "game/behaviours/block2/spawn_sprite_quads.h"

#include <cmath>

#include "game/behaviours/block2/ambient_effects.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/debris_effects/random_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/effects/sprite_effects.h"

namespace game {

namespace {

namespace af = ambient_frame;
namespace qd = spawn_quad_data;
namespace chr = character_record;


// Sprite object fields.
constexpr uint32_t width = 0x2C, height = 0x30, position = 0x34, direction_x = 0x40, direction_z = 0x48;
// The 64-byte vertex block ends at 0x100, where the scratch words start, one per view. The tails
// below begin at 0x110, which leaves room for four views.
constexpr uint32_t alpha = 0x5C, vertex_block = 0xC0, scratch_slots = 0x100;
// Joint quad tail (object offsets).
constexpr uint32_t velocity = 0x110, size = 0x11C, growth = 0x120, width_scale = 0x124, height_scale = 0x128;
constexpr uint32_t width_rate = 0x12C, height_rate = 0x130, damping = 0x134, alpha_step = 0x138;
// Record quad tail: pointers to live values.
constexpr uint32_t p_position = 0x110, p_turn = 0x114, p_half_width = 0x118, p_half_height = 0x11C, p_opacity = 0x120;

float f32(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

// The fields both quads share; the rest of the template stays zero.
void common_template(uint8_t* rdram, vaddr t, int16_t life) {
    // The count is in words, hence the division by 4.
    zero_words(rdram, t, sprite_template::size / 4);
    write_u8(rdram, t + 0x00, 23);
    write_u16(rdram, t + 0x02, 0x0401);
    write_u16(rdram, t + 0x04, static_cast<uint16_t>(life));
    write_u32(rdram, t + 0x0C, 0x243A);
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, t + 0x10 + i, 200);
    write_u32(rdram, t + 0x40, 0x401);
    write_u8(rdram, t + 0x44, 255);
    write_u8(rdram, t + 0x45, 255);
}

vaddr create(uint8_t* rdram, recomp_context* ctx, vaddr t, uint32_t first, uint32_t update, uint32_t vertices,
             uint32_t tail_size, uint32_t tag, uint32_t group) {
    return U32(fn::sprite_effect_create_std(rdram, ctx, ptr(t), first, update, 0u, vertices, 0u, tail_size, tag, group));
}

// A scale moved by its rate and bounced off the limits, the rate turning
// round at either; true when it hit the top.
bool bounce(uint8_t* rdram, vaddr s, uint32_t scale, uint32_t rate, float dt, float floor) {
    const float r = read_f32(rdram, s + rate);
    float v = read_f32(rdram, s + scale) + r * dt;
    const float top = f32(rdram, qd::scale_top);
    const bool hit_top = v > top;
    if (hit_top || v < floor) {
        // Storing the limit itself, not the overshoot, means the reversed rate moves the scale
        // back inside on the next step.
        v = hit_top ? top : floor;
        write_f32(rdram, s + rate, -r);
    }
    write_f32(rdram, s + scale, v);
    return hit_top;
}

// This frame's half of the quad's vertex block for the view, the texture
// coordinates and colours copied in when the scratch is fresh; 0 without.
vaddr vertex_half(uint8_t* rdram, recomp_context* ctx, vaddr s, int16_t view) {
    StackFrame frame(rdram, ctx, 8);
    const vaddr block_word = frame.at(0), fresh = frame.at(4);
    // Both words are cleared first, so a request that leaves them alone reads as no block and
    // nothing fresh.
    write_u32(rdram, block_word, 0);
    write_u8(rdram, fresh, 0);
    fn::frame_scratch_get(rdram, ctx, into(s + scratch_slots), static_cast<uint32_t>(view), 64u, into(block_word), into(fresh));
    const vaddr block = read_u32(rdram, block_word);
    if (block != 0 && read_u8(rdram, fresh) != 0) {
        const vaddr first = read_u32(rdram, s + scratch_slots + 4 * static_cast<uint32_t>(view));
        // The slot holds two 64-byte halves. Both are filled while the memory is fresh, since a
        // later frame may be given the other half without the flag set.
        for (vaddr half : {first, first + 64}) fn::memcpy(rdram, ctx, into(half), ptr(s + vertex_block), 64u);
    }
    return block;
}

// Four corners across (ex, ez), h up and down; only x, y, z and the flag
// halfword are written.
void upright_quad(uint8_t* rdram, vaddr block, const Vec3& p, float ex, float ez, float h) {
    // The corners run round the outline. For a centre of (100, 50, 0), ex 10, ez 0 and h 20 they
    // are (110, 70, 0), (110, 30, 0), (90, 30, 0) and (90, 70, 0).
    const float corners[4][3] = {{ex, h, ez}, {ex, -h, ez}, {-ex, -h, -ez}, {-ex, h, -ez}};
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr v = block + 16 * i;
        const float xyz[3] = {p.x + corners[i][0], p.y + corners[i][1], p.z + corners[i][2]};
        for (uint32_t c = 0; c < 3; c++) write_u16(rdram, v + 2 * c, static_cast<uint16_t>(trunc_w_s(xyz[c])));
        // Bytes 8 to 15 of the vertex are left alone: they hold the texture coordinates and colour
        // that vertex_half copied in.
        write_u16(rdram, v + 6, 0);
    }
}

} // namespace

// Spawns the quad for variant `v`, which indexes the parallel data tables and so must be a valid
// entry in them. It does nothing without a character or joint matrices.
RECOMP_FUNC void type_spawn_joint_sprites(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t v = U32(ctx->r5), tag = U32(ctx->r6), group = U32(ctx->r7);
    if (c == 0) return;
    const vaddr joints = load(rdram, c, chr::joints);
    if (joints == 0) return;
    StackFrame frame(rdram, ctx, 24 + sprite_template::size);
    const vaddr a = frame.at(0), b = frame.at(12), t = frame.at(24);
    const vaddr matrix = joints + character_record::joint_matrix_size * read_u32(rdram, qd::joint + 4 * v);
    // The two points are fixed offsets in the joint's own space, so the line between them turns
    // with the joint and gives the sprite its direction of travel.
    fn::joint_point_to_world(rdram, ctx, ptr(qd::offset_a + 12 * v), into(a), ptr(matrix));
    fn::joint_point_to_world(rdram, ctx, ptr(qd::offset_b + 12 * v), into(b), ptr(matrix));
    const Vec3 pa = read_vec3(rdram, a), pb = read_vec3(rdram, b);
    const float k = f32(rdram, qd::velocity_scale + 4 * v);
    const Vec3 d{(pb.x - pa.x) * k, (pb.y - pa.y) * k, (pb.z - pa.z) * k};
    const float q = d.x * d.x + d.z * d.z;
    // A line (almost) straight up gives no direction to face across.
    if (std::fabs(q) < f32(rdram, qd::min_line)) return;
    const float len = std::sqrt(q);
    common_template(rdram, t, static_cast<int16_t>(read_u16(rdram, qd::lifetime + 2 * v)));
    write_vec3(rdram, t + 0x1C, pa);
    // x and z are swapped here, and joint_sprite_vertices negates the z part, which puts the
    // quad's width at right angles to its travel. A horizontal velocity of (3, 4) stores (0.8,
    // 0.6); the width runs along (0.8, -0.6), and 3 x 0.8 - 4 x 0.6 = 0.
    write_vec3(rdram, t + 0x28, {d.z / len, 0.0f, d.x / len});
    write_vec3(rdram, t + 0x34, {1.0f, 1.0f, 1.0f});
    const vaddr s = create(rdram, ctx, t, qd::joint_first, 0, qd::joint_vertices, qd::joint_tail, tag, group);
    if (s == 0) return;
    // The tail exists only once the object has been created, so these fields cannot go in through
    // the template.
    write_vec3(rdram, s + velocity, d);
    write_f32(rdram, s + size, f32(rdram, qd::size + 4 * v));
    write_f32(rdram, s + growth, f32(rdram, qd::growth + 4 * v));
    write_f32(rdram, s + width_scale, 1.0f);
    write_f32(rdram, s + height_scale, 1.0f);
    write_f32(rdram, s + width_rate, f32(rdram, qd::width_rate + 4 * v));
    write_f32(rdram, s + height_rate, f32(rdram, qd::height_rate + 4 * v));
    write_f32(rdram, s + damping, f32(rdram, qd::damping + 4 * v));
    write_u8(rdram, s + alpha_step, read_u8(rdram, qd::alpha_step + v));
}

RECOMP_FUNC void joint_sprite_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const float dt = f32(rdram, af::frame_time), k = read_f32(rdram, s + damping);
    Vec3 vel = read_vec3(rdram, s + velocity);
    // Damping is applied once per call and not scaled by the frame time, unlike the movement
    // below, which uses the velocity already damped.
    vel = {vel.x * k, vel.y * k, vel.z * k};
    write_vec3(rdram, s + velocity, vel);
    const Vec3 p = read_vec3(rdram, s + position);
    write_vec3(rdram, s + position, {p.x + vel.x * dt, p.y + vel.y * dt, p.z + vel.z * dt});
    // A width bounce at the top lets the height sink to the other floor this frame.
    const bool top = bounce(rdram, s, width_scale, width_rate, dt, f32(rdram, qd::scale_floor));
    bounce(rdram, s, height_scale, height_rate, dt, f32(rdram, top ? qd::floor_after_top : qd::scale_floor));
    const float z = read_f32(rdram, s + size) + read_f32(rdram, s + growth) * dt;
    write_f32(rdram, s + size, z);
    write_f32(rdram, s + width, z * read_f32(rdram, s + width_scale));
    write_f32(rdram, s + height, z * read_f32(rdram, s + height_scale));
    // The subtraction is done signed so that passing zero can be seen. With alpha 10 and a step of
    // 4 the calls give 6, 2 and then -2, which is stored as 0 and returns 0; landing exactly on 0
    // still returns 1.
    const int16_t a = static_cast<int16_t>(read_u8(rdram, s + alpha) - read_u8(rdram, s + alpha_step));
    write_u8(rdram, s + alpha, static_cast<uint8_t>(a >= 0 ? a : 0));
    ctx->r2 = a >= 0 ? 1 : 0;
}

RECOMP_FUNC void joint_sprite_vertices(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const vaddr block = vertex_half(rdram, ctx, s, static_cast<int16_t>(ctx->r5));
    // The vertex block is the return value, 0 when there is no scratch memory to draw from.
    ctx->r2 = reg_of(block);
    if (block == 0) return;
    const float w = read_f32(rdram, s + width);
    upright_quad(rdram, block, read_vec3(rdram, s + position), w * read_f32(rdram, s + direction_x),
                 -w * read_f32(rdram, s + direction_z), read_f32(rdram, s + height));
}

RECOMP_FUNC void type_spawn_record_sprite(uint8_t* rdram, recomp_context* ctx) {
    const vaddr pos = U32(ctx->r4), turn = U32(ctx->r5), half_width = U32(ctx->r6), opacity = U32(ctx->r7);
    const vaddr half_height = arg_word(rdram, ctx, 4);
    const auto life = static_cast<int16_t>(arg_word(rdram, ctx, 5));
    const uint32_t tag = arg_word(rdram, ctx, 6), group = arg_word(rdram, ctx, 7);
    // Each pointer is needed later, so one missing means no sprite. The life was cut to 16 bits
    // above, so 0x10000 counts as zero here too.
    if (pos == 0 || turn == 0 || half_width == 0 || opacity == 0 || half_height == 0 || life == 0) return;
    StackFrame frame(rdram, ctx, sprite_template::size);
    const vaddr t = frame.at(0);
    common_template(rdram, t, life);
    const vaddr s = create(rdram, ctx, t, 0, qd::record_update, qd::record_vertices, qd::record_tail, tag, group);
    if (s == 0) return;
    write_u32(rdram, s + p_position, pos);
    write_u32(rdram, s + p_turn, turn);
    write_u32(rdram, s + p_half_width, half_width);
    write_u32(rdram, s + p_half_height, half_height);
    write_u32(rdram, s + p_opacity, opacity);
}

RECOMP_FUNC void record_sprite_alpha_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const float v = read_f32(rdram, read_u32(rdram, s + p_opacity));
    // Clamped before narrowing, as a byte would wrap: 300 would come out as 44.
    write_u8(rdram, s + alpha, v > 255.0f ? 255 : v < 0.0f ? 0 : static_cast<uint8_t>(float_to_unsigned(v)));
    // The result is 1 whatever the opacity, so a record quad at opacity 0 can become visible again
    // when its value rises.
    ctx->r2 = 1;
}

RECOMP_FUNC void record_sprite_vertices(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const vaddr block = vertex_half(rdram, ctx, s, static_cast<int16_t>(ctx->r5));
    ctx->r2 = reg_of(block);
    if (block == 0) return;
    const float turn = read_f32(rdram, read_u32(rdram, s + p_turn));
    // The mask wraps negative turns into the 256-step circle: -16 becomes 240.
    const uint32_t a = U32(trunc_w_s(turn * f32(rdram, qd::turn_to_angle))) & 0xFF;
    fn::cos_byte_angle(rdram, ctx, a);
    // The result arrives in f0, which the next call overwrites, so it is copied out first. The
    // second call, a quarter turn back, yields the sine.
    const float c = ctx->f0.fl;
    fn::cos_byte_angle(rdram, ctx, (a - 64) & 0xFF);
    const float n = ctx->f0.fl;
    const float w = read_f32(rdram, read_u32(rdram, s + p_half_width));
    const float h = read_f32(rdram, read_u32(rdram, s + p_half_height));
    upright_quad(rdram, block, read_vec3(rdram, read_u32(rdram, s + p_position)), w * c, -w * n, h);
    ctx->r2 = reg_of(block);  // again after the cosine calls
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(type_spawn_joint_sprites, 0x150DAE70, 0),
    GAME_FUNC(joint_sprite_update, 0x150DB114, 0),
    GAME_FUNC(joint_sprite_vertices, 0x150DB2D8, 0),
    GAME_FUNC(type_spawn_record_sprite, 0x150DB518, 0),
    GAME_FUNC(record_sprite_alpha_follow, 0x150DB630, 0),
    GAME_FUNC(record_sprite_vertices, 0x150DB714, 0),
};
} // namespace

extern const FunctionTable spawn_sprite_quad_functions = functions;

} // namespace game
