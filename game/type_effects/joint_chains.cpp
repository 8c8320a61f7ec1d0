/*
 * Creates, feeds, moves, measures and ends joint chains, which are rings of ballistic points
 * thrown from a character's joint. char_joint_lit_model makes the object and fills its tail from a
 * parameter block. joint_spray_update adds new points, joint_chain_update moves the live ones, and
 * joint_chain_shape measures the segments, cuts the chain at its limit and sets alpha and texture.
 * They share the ring indices in the object and the settings and running remainders in the tail.
 * Optional hooks, picked by signed indices, run at creation, update, shaping and release, and
 * release must come before the object is destroyed.
 */
#include <algorithm>
#include <cmath>

#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/random.h"
#include "game/kernel/standard_library.h"
#include "game/modes/object_lists.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/type_effects/joint_effects.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/behaviours/common/vectors.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/gfx/leaf_maths.h"
#include "game/collision/segment_test.h"
#include "game/scripting/bot_board.h"

namespace game {

namespace {
namespace jc = joint_chain;
namespace jd = joint_chain_data;
namespace lo = lit_object;
namespace cr = character_record;

// A float that scales motion and emission rates, so both follow the length of the frame.
constexpr vaddr frame_time = 0x800BE9A4;
// A whole number of ticks, used for the usage counter and the rumble wait.
constexpr vaddr frame_ticks = 0x800BE9E4;
constexpr vaddr aim_scale = 0x800A8AE0, chunk_motion_float = 0x800A8AE4;
constexpr vaddr scroll_top = 0x800A8AE8;
constexpr vaddr spark_width_unit = 0x800A8AEC, spark_length_unit = 0x800A8AF0;
constexpr vaddr spark_animations = 0x800A4AA0;
// Lower end of the texture scroll range, and the value from which new chains and points start.
constexpr float scroll_bottom = -16384.0f;

Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scale(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
Vec3 divided(Vec3 a, float d) { return {a.x / d, a.y / d, a.z / d}; }

uint32_t draw_u32(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }
// Minimum + (random mod (range + 1)), unsigned.
int32_t draw_int(uint8_t* rdram, recomp_context* ctx, int32_t minimum, uint32_t range) {
    // The added 1 makes both ends reachable: minimum 20 and range 20 give 20 to 40. The range must
    // stay below 0xFFFFFFFF, where the sum would wrap to a zero divisor.
    return minimum + static_cast<int32_t>(draw_u32(rdram, ctx) % (range + 1));
}
// The pair is a minimum followed by a span, not by a maximum: 5 and 10 with a draw of 0.5 give 10.
float draw_float(uint8_t* rdram, recomp_context* ctx, vaddr pair) {
    return read_f32(rdram, pair) + draw_unit(rdram, ctx) * read_f32(rdram, pair + 4);
}

// (u r cos theta + w r sin theta + towards) x speed: a launch inside a cone
// of the spread radius around the line to the block's point.
Vec3 launch(uint8_t* rdram, recomp_context* ctx, vaddr basis, Vec3 towards, float radius, vaddr speed_pair) {
    // Angle, radius and speed are drawn in this order from the shared generator; swapping them
    // would change what a given random sequence produces.
    const uint32_t theta = draw_u32(rdram, ctx) & 0xFF;
    const float r = draw_unit(rdram, ctx) * radius;
    const float speed = draw_float(rdram, ctx, speed_pair);
    // The caller must provide 32 bytes at basis: the two perpendicular vectors at 0 and 12, then
    // room for these two results at 24 and 28.
    fn::polar_to_xz(rdram, ctx, theta, r, into(basis + 24), into(basis + 28));
    const float rs = read_f32(rdram, basis + 24), rc = read_f32(rdram, basis + 28);
    const Vec3 u = read_vec3(rdram, basis), w = read_vec3(rdram, basis + 12);
    // towards keeps its full length, so the speed acts as a multiplier on it: a point 50 units
    // away with speed 2 gives 100 along the axis. The spread is added before scaling, so the shape
    // of the cone does not depend on the speed.
    return scale(add(add(scale(u, rc), scale(w, rs)), towards), speed);
}

// A negative index means that no hook is chosen, while 0 is the first entry of the table. A zero
// result tells the caller that there is nothing to call.
vaddr hook_at(uint8_t* rdram, vaddr table, int8_t index) {
    if (index < 0 || !in_ram(table + 4 * U32(index), 4)) return 0;
    return read_u32(rdram, table + 4 * U32(index));
}

// A missing hook counts as the answer 1, so a chain without a keep-alive hook goes on living.
// Creation uses hook_at directly because its missing value hook has to give 0 instead.
gpr run_hook(uint8_t* rdram, recomp_context* ctx, vaddr table, int8_t index, vaddr chain) {
    const vaddr f = hook_at(rdram, table, index);
    return f != 0 ? call_address(rdram, ctx, f, chain) : 1;
}

} // namespace

// Advances one point under constant gravity, which acts on y only. The old velocity is read before
// the new one is stored, because the position formula needs the old one. With y 100, speed 10,
// gravity -20 and time 0.5, y becomes 100 + 5 - 2.5 = 102.5 and the speed becomes 0.
RECOMP_FUNC void ballistic_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4), v = U32(ctx->r5);
    const float g = bits_float(ctx->r6), t = bits_float(ctx->r7);
    const Vec3 u = read_vec3(rdram, v), at_p = read_vec3(rdram, p);
    write_f32(rdram, v + 4, u.y + g * t);
    write_vec3(rdram, p, {at_p.x + u.x * t, at_p.y + (u.y * t + 0.5f * g * t * t), at_p.z + u.z * t});
}

// A character's joint sprays out a ring of ballistic points: the parameter
// block is copied into the tail in four runs around the parts this routine
// fills itself, then the value, init and light hooks run in that order.
RECOMP_FUNC void char_joint_lit_model(uint8_t* rdram, recomp_context* ctx) {
    namespace sp = joint_spray_params;
    namespace ld = lit_object_desc;
    const uint32_t extra = U32(ctx->r4);
    const vaddr params = U32(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    ctx->r2 = 0;
    // Every check up to the object's creation returns 0 with nothing made, so a caller can treat 0
    // as no chain. The extra size is limited because it enlarges the tail that is allocated and
    // cleared.
    if (!in_ram(params, sp::size) || extra > jc::extra_limit) return;
    const vaddr owner = load(rdram, params, sp::owner);
    if (!in_ram(owner, character_record::size)) return;
    const vaddr joints = load(rdram, owner, cr::joints);
    if (joints == 0) return;
    // The joint number indexes an array of matrices, and the address is checked before the
    // transform reads it.
    const vaddr matrix = joints + character_record::joint_matrix_size * U32(load(rdram, params, sp::joint));
    if (!in_ram(matrix, character_record::joint_matrix_size)) return;

    StackFrame frame(rdram, ctx, 0x60);
    const vaddr offsets = frame.at(0x18), outputs = frame.at(0x20), a_at = frame.at(0x28), b_at = frame.at(0x34),
                desc = frame.at(0x40);
    write_u32(rdram, offsets, params + sp::offset_a);
    write_u32(rdram, offsets + 4, params + sp::offset_b);
    write_u32(rdram, outputs, a_at);
    write_u32(rdram, outputs + 4, b_at);
    // Turns the two joint-space offsets into world points A and B. Points start at A, and the
    // difference B - A becomes their launch velocity.
    fn::joint_points_to_world(rdram, ctx, ptr(offsets), ptr(outputs), ptr(matrix), 2u);
    const Vec3 a = read_vec3(rdram, a_at), b = read_vec3(rdram, b_at);

    for (uint32_t i = 0; i < ld::size; i += 4) write_u32(rdram, desc + i, 0);
    write_vec3(rdram, desc + ld::position, a);
    store(rdram, desc, ld::timer, int16_t{300});
    store(rdram, desc, ld::flags, uint16_t{0x0012});
    store(rdram, desc, ld::kind, jc::kind);
    store(rdram, desc, ld::third, int8_t{0});
    // Only the low byte of the slot count is kept, so the ring has at most 255 slots, one of which
    // stays free.
    store(rdram, desc, ld::part_count, static_cast<uint8_t>(read_u32(rdram, params + sp::slots)));
    const uint32_t tail_size = jc::tail_size + extra;
    const vaddr c = U32(fn::lit_object_create(rdram, ctx, ptr(desc), tail_size, jc::point_size, 12u, 12u, 12u, 0u, 0u,
                                              nullptr, tag, group));
    if (c == 0) return;
    const vaddr t = load(rdram, c, lo::tail);
    if (!in_ram(t, tail_size)) return;
    // The runs below leave gaps, and the remainders, counters and extra bytes in them must start
    // at zero.
    for (uint32_t i = 0; i < tail_size; i++) write_u8(rdram, t + i, 0);
    for (const auto [from, to, size] : sp::runs) {
        for (uint32_t i = 0; i < size; i++) write_u8(rdram, t + to + i, read_u8(rdram, params + from + i));
    }
    // The first joint_spray_update spreads its new points from these positions to the current
    // ones. Left at zero, they would draw the first points out from the world origin.
    write_vec3(rdram, t + jc::emitted_a, a);
    write_vec3(rdram, t + jc::emitted_b, b);
    store(rdram, t, jc::particle_byte_float, static_cast<float>(load(rdram, params, sp::particle_byte)));
    store(rdram, t, jc::fresh_scroll, -16384.0f);
    const uint8_t options = load(rdram, params, sp::options);
    // Option bits 1 to 3 keep their place and bit 4 moves to bit 5, so 0x1E becomes 0x2E. Bit 0 is
    // dropped. The flags are stored before any hook runs.
    store(rdram, t, jc::flags, static_cast<uint8_t>(options & 0x0E) | static_cast<uint8_t>((options & 0x10) << 1));

    const vaddr value_fn = hook_at(rdram, jd::value_fns, load(rdram, params, sp::value_hook));
    // The value hook is handed the spray, as the other hooks are.
    const gpr value = value_fn != 0 ? call_address(rdram, ctx, value_fn, c) : 0;
    // Stored ahead of the init hook, so that hook can already read it. Only the low 16 bits
    // survive, and 0 is what the sound routines take as no sound.
    store(rdram, t, jc::sound, static_cast<uint16_t>(value));
    const vaddr init_fn = hook_at(rdram, jd::init_fns, load(rdram, params, sp::init_hook));
    if (init_fn != 0) call_address(rdram, ctx, init_fn, c);
    vaddr light = 0;
    // The light comes last, when the tail it points back to is complete. Without the option, or if
    // creation fails, the field stays 0 and joint_chain_release has nothing to destroy.
    if (options & sp::make_light) {
        const vaddr lb = params + sp::light_bytes;
        light = U32(fn::joint_spray_light_create(rdram, ctx, ptr(c), ptr(t + jc::emitted_a), uint32_t{read_u8(rdram, lb)},
                                                 uint32_t{read_u8(rdram, lb + 1)}, uint32_t{read_u8(rdram, lb + 2)},
                                                 uint32_t{read_u8(rdram, lb + 3)}, tag, group));
    }
    store(rdram, t, jc::light, light);
    ctx->r2 = reg_of(c);
}

namespace {

namespace js_ = joint_spray;

// Chunk sparks thrown from point A toward E.
void spray_chunks(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr t, Vec3 a, Vec3 e, float dt) {
    // The block opens with the joint offset of point E, which joint_spray_update turns into a
    // world position. The rate pair follows at +0x0C.
    const vaddr k = t + js_::chunk_block;
    // Fractions carry over between frames. A rate of 30 with a frame time of 0.05 adds 1.5, which
    // makes one chunk and leaves 0.5.
    store(rdram, t, js_::chunk_owed, load(rdram, t, js_::chunk_owed) + draw_float(rdram, ctx, k + 0x0C) * dt);
    StackFrame frame(rdram, ctx, 0x20 + lit_object_desc::size + 64 + 32);
    // The areas lie back to back: descriptor, 32 bytes of motion, 32 of render settings, and the
    // 32 that launch needs for its basis.
    const vaddr desc = frame.at(0x20), motion = desc + lit_object_desc::size, render = motion + 32, basis = render + 32;
    const Vec3 towards = sub(e, a);
    while (load(rdram, t, js_::chunk_owed) > 1.0f) {
        // Paid before the basis test, so a chunk that is skipped by the continue below still
        // brings the loop closer to its end.
        store(rdram, t, js_::chunk_owed, load(rdram, t, js_::chunk_owed) - 1.0f);
        // The render area only carries the direction into the basis call here; it is cleared and
        // filled properly afterwards.
        write_vec3(rdram, render, towards);
        if (fn::vec3_perpendicular_basis(rdram, ctx, ptr(render), into(basis), into(basis + 12)) == 0) continue;
        // Covers the descriptor, motion and render areas, and stops short of the basis, which
        // launch still has to read.
        for (uint32_t i = 0; i < lit_object_desc::size + 64; i += 4) write_u32(rdram, desc + i, 0);
        write_vec3(rdram, desc + lit_object_desc::position, a);
        store(rdram, desc, lit_object_desc::timer,
              static_cast<int16_t>(draw_int(rdram, ctx, read_s16(rdram, k + 0x1C), read_u16(rdram, k + 0x1E))));
        store(rdram, desc, lit_object_desc::flags, uint16_t{0x0015});
        store(rdram, desc, lit_object_desc::kind, int32_t{1});
        store(rdram, desc, lit_object_desc::third, int8_t{-1});
        store(rdram, desc, lit_object_desc::part_count,
              static_cast<uint8_t>(draw_int(rdram, ctx, read_s32(rdram, k + 0x14), read_u32(rdram, k + 0x18))));
        write_f32(rdram, motion, draw_float(rdram, ctx, k + 0x20));
        // The spread radius is a single float, while the speed at +0x28 is a minimum and span
        // pair.
        write_vec3(rdram, motion + 4, launch(rdram, ctx, basis, towards, read_f32(rdram, k + 0x30), k + 0x28));
        write_f32(rdram, motion + 0x10, draw_float(rdram, ctx, k + 0x34));
        write_f32(rdram, motion + 0x14, read_f32(rdram, chunk_motion_float));
        const float byte = static_cast<float>(read_s16(rdram, k + 0x3C)) +
                           draw_unit(rdram, ctx) * static_cast<float>(read_s16(rdram, k + 0x3E));
        const uint8_t bytes[4] = {104, 10, 255, static_cast<uint8_t>(trunc_w_s(byte))};
        write_bytes(rdram, motion + 0x18, bytes, 4);
        write_u16(rdram, motion + 0x1C, read_u16(rdram, k + 0x40));
        write_u16(rdram, motion + 0x1E, read_u16(rdram, k + 0x42));
        const uint32_t words[7] = {0, 0x00200005, 0x001F0600, 3, 34, 128, 32};
        for (uint32_t i = 0; i < 7; i++) write_u32(rdram, render + 4 * i, words[i]);
        write_u8(rdram, render + 0x1C, 0);
        write_u8(rdram, render + 0x1D, 7);
        write_u16(rdram, render + 0x1E, 0);
        fn::lit_model_chunk_create(rdram, ctx, into(desc), ptr(motion), 0u, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, ptr(render),
                                   nullptr, uint32_t{load(rdram, c, listed_object::tag)},
                                   uint32_t{load(rdram, c, listed_object::group)});
    }
}

// Templated puffs thrown from point A toward F.
void spray_puffs(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr t, Vec3 a, Vec3 f, float dt) {
    // Laid out like the chunk block, with the joint offset of point F first and the rate pair at
    // +0x0C. Puffs keep their own remainder, so the two rates do not disturb each other.
    const vaddr k = t + js_::puff_block;
    store(rdram, t, js_::puff_owed, load(rdram, t, js_::puff_owed) + draw_float(rdram, ctx, k + 0x0C) * dt);
    // The creator copies a whole template, so the basis lies past all of it.
    StackFrame frame(rdram, ctx, 0x20 + effect_template::size + 32);
    const vaddr tp = frame.at(0x20), basis = tp + effect_template::size;
    const Vec3 towards = sub(f, a);
    while (load(rdram, t, js_::puff_owed) > 1.0f) {
        // As with the chunks, the count drops before anything can skip the rest of the pass.
        store(rdram, t, js_::puff_owed, load(rdram, t, js_::puff_owed) - 1.0f);
        write_vec3(rdram, tp, towards);
        if (fn::vec3_perpendicular_basis(rdram, ctx, ptr(tp), into(basis), into(basis + 12)) == 0) continue;
        // Wipes the direction that was parked at the start of the template. The basis lies beyond
        // the template and stays intact.
        for (uint32_t i = 0; i < effect_template::size; i += 4) write_u32(rdram, tp + i, 0);
        write_u32(rdram, tp + 0x00, 0x00200005);
        write_u32(rdram, tp + 0x04, 0x001F0600);
        write_u16(rdram, tp + 0x08, 8707);
        write_u16(rdram, tp + 0x0A, static_cast<uint16_t>(draw_int(rdram, ctx, read_s16(rdram, k + 0x14), read_u16(rdram, k + 0x16))));
        for (uint32_t i = 0x14; i <= 0x1A; i++) write_u8(rdram, tp + i, 255);
        write_u8(rdram, tp + 0x1B, static_cast<uint8_t>(draw_int(rdram, ctx, read_s16(rdram, k + 0x18), read_u16(rdram, k + 0x1A))));
        write_u8(rdram, tp + 0x1D, 40);
        write_u16(rdram, tp + 0x1E, read_u16(rdram, k + 0x38));
        write_u16(rdram, tp + 0x20, read_u16(rdram, k + 0x3A));
        write_u16(rdram, tp + 0x22, 1);
        write_f32(rdram, tp + 0x24, 1.0f);
        // One draw serves both size fields, so they stay equal.
        const float size = draw_float(rdram, ctx, k + 0x1C);
        write_f32(rdram, tp + 0x28, size);
        write_f32(rdram, tp + 0x2C, size);
        write_vec3(rdram, tp + 0x30, a);
        write_vec3(rdram, tp + 0x48, launch(rdram, ctx, basis, towards, read_f32(rdram, k + 0x2C), k + 0x24));
        write_f32(rdram, tp + 0x54, draw_float(rdram, ctx, k + 0x30));
        write_u32(rdram, tp + 0x58, 0xC207);
        const uint8_t tailing[6] = {6, 8, 0xFF, 0xFF, 0xFF, 0};
        write_bytes(rdram, tp + 0x60, tailing, 6);
        fn::effect_from_template(rdram, ctx, ptr(tp), 1u, nullptr, 0u, uint32_t{load(rdram, c, listed_object::tag)},
                                 uint32_t{load(rdram, c, listed_object::group)});
    }
}

} // namespace

// Emits the points of one frame. It finds this frame's A and B, spreads the new points evenly over
// the way from the last emitted positions, throws the side chunks and puffs, and then keeps the
// usage counter and the rumble going. It returns 0 when the owner is gone and 1 otherwise.
RECOMP_FUNC void joint_spray_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr t = load(rdram, c, lo::tail);
    const vaddr owner = load(rdram, t, jc::character);
    ctx->r2 = 0;
    // The id kept at creation is compared because the record may have passed to another character.
    // A zero first word also counts as a missing owner.
    if (!in_ram(owner, character_record::size) || read_u32(rdram, owner) == 0 || load(rdram, owner, cr::id) != read_u8(rdram, t + 4)) {
        return;
    }
    uint8_t flags = load(rdram, t, jc::flags);
    // Recomputed each frame from the low four bits of the owner's byte. While hidden, the ring is
    // still fed, but chunks and puffs are left out.
    flags = (read_u8(rdram, owner + 0x74) & 0x0F) == 15 ? flags | js_::hidden : flags & ~js_::hidden;
    const float dt = read_f32(rdram, frame_time);
    const vaddr joints = load(rdram, owner, cr::joints);
    const vaddr matrix = joints + character_record::joint_matrix_size * U32(read_u8(rdram, t + 5));
    const bool jointed = joints != 0 && in_ram(matrix, character_record::joint_matrix_size);
    StackFrame frame(rdram, ctx, 0x80);
    const vaddr offsets = frame.at(0x18), outputs = frame.at(0x28), pts = frame.at(0x38);  // A, B, E, F
    if (jointed) {
        // The four offsets match the order A, B, E, F in pts, each taking 12 bytes. The last two
        // are the opening fields of the chunk and puff blocks.
        const uint32_t from[4] = {js_::offset_a, js_::offset_b, js_::chunk_block, js_::puff_block};
        for (uint32_t i = 0; i < 4; i++) {
            write_u32(rdram, offsets + 4 * i, t + from[i]);
            write_u32(rdram, outputs + 4 * i, pts + 12 * i);
        }
        fn::joint_points_to_world(rdram, ctx, ptr(offsets), ptr(outputs), ptr(matrix), 4u);
        flags = static_cast<uint8_t>(flags & ~js_::aimed);
    } else {
        // Without joints the spray leaves the chest along the owner's aim.
        const Vec3 a = add(read_vec3(rdram, owner + cr::pos), {0.0f, 33.0f, 0.0f});
        // The slot for B first receives the aim offset and is then replaced by A plus that offset
        // times the scale. E and F are not set on this path, which is why chunks and puffs require
        // a joint.
        fn::aim_offset_ahead(rdram, ctx, ptr(owner), into(pts + 12), into(0u), into(0u), 0.0f);
        write_vec3(rdram, pts, a);
        write_vec3(rdram, pts + 12, add(a, scale(read_vec3(rdram, pts + 12), read_f32(rdram, aim_scale))));
        flags |= js_::aimed;
    }
    store(rdram, t, jc::flags, flags);
    const Vec3 pa = read_vec3(rdram, pts), pb = read_vec3(rdram, pts + 12);
    // Keeps the head of the chain at the emitter; the attack walk and the shaping of a live head
    // start from this position.
    write_vec3(rdram, c + lo::position, pa);

    // Points owed are the old remainder plus the rate times the frame time: 0.4 + 60 x 0.05 gives
    // 3.4, so three points are made and about 0.4 stays.
    float owed = load(rdram, t, js_::emit_owed) + load(rdram, t, js_::rate) * dt;
    if (owed > 1.0f) {
        const int capacity = std::max<int>(load(rdram, c, lo::part_count), 1);
        const vaddr parts = load(rdram, c, lo::parts);
        int next = read_u8(rdram, c + lo::end_part) % capacity, oldest = read_u8(rdram, c + lo::first_part) % capacity;
        int count = read_s8(rdram, c + lo::live);
        const float n = owed;
        // Time since the last emission, and so the flight time that the first new point has to
        // catch up.
        float age = load(rdram, t, js_::emit_carry) + dt;
        // Spreads the births evenly over that time. With age 0.05 and 3.4 points owed, the step is
        // about 0.0147, and after three points about 0.0059 remains as the carry for the next
        // emission.
        const float age_step = age / n;
        Vec3 a = read_vec3(rdram, t + jc::emitted_a), b = read_vec3(rdram, t + jc::emitted_b);
        // Divided by the unrounded number, so after three of 3.4 points A and B stand short of the
        // current positions. The rest of the way is covered by the next emission, which avoids a
        // gap at the frame boundary.
        const Vec3 da = divided(sub(pa, a), n), db = divided(sub(pb, b), n);
        const float gravity = load(rdram, t, jc::gravity), size = load(rdram, t, js_::size), growth = load(rdram, t, jc::growth);
        const uint8_t particle_byte = read_u8(rdram, t + 0x3A);
        while (owed > 1.0f) {
            const vaddr p = parts + jc::point_size * U32(next);
            write_vec3(rdram, p, a);
            // The velocity is the vector from A to B, so moving B farther away throws the points
            // faster.
            write_vec3(rdram, p + 0x0C, sub(b, a));
            write_f32(rdram, p + 0x18, size);
            write_f32(rdram, p + 0x1C, 0.0f);
            write_u8(rdram, p + 0x20, particle_byte);
            write_f32(rdram, p + 0x24, -16384.0f);
            // Flies the new point ahead by its age, so the earlier ones in this loop are already
            // farther along. Without this step, the points of one frame would all sit on the line
            // between two emitter positions.
            fn::ballistic_step(rdram, ctx, into(p), into(p + 0x0C), gravity, age);
            // Growth is caught up by the same age as the motion.
            write_f32(rdram, p + 0x18, size + growth * age);
            next = (next + 1) % capacity;
            count++;
            // The ring is full when next reaches oldest, so the oldest point is given up and the
            // count falls back. A ring of 8 slots therefore stays at 7 points.
            if (next == oldest) {
                oldest = (oldest + 1) % capacity;
                count--;
            }
            a = add(a, da);
            b = add(b, db);
            age -= age_step;
            owed -= 1.0f;
        }
        write_u8(rdram, c + lo::end_part, static_cast<uint8_t>(next));
        write_u8(rdram, c + lo::first_part, static_cast<uint8_t>(oldest));
        write_u8(rdram, c + lo::live, static_cast<uint8_t>(count));
        // The advanced positions are stored, not the current joint positions, because the leftover
        // fraction still lies ahead of them.
        write_vec3(rdram, t + jc::emitted_a, a);
        write_vec3(rdram, t + jc::emitted_b, b);
        store(rdram, t, js_::emit_carry, age);
    }
    // Stored even when nothing was emitted, so that low rates add up over several frames.
    store(rdram, t, js_::emit_owed, owed);

    if (jointed && !(flags & js_::hidden)) {
        spray_chunks(rdram, ctx, c, t, pa, read_vec3(rdram, pts + 24), dt);
        spray_puffs(rdram, ctx, c, t, pa, read_vec3(rdram, pts + 36), dt);
    }

    const int32_t ticks = read_s32(rdram, frame_ticks);
    // Counts ticks up to 60, which fits the signed byte. At 61 or more it restarts from 0 and
    // drops any excess, so 59 plus 4 ticks counts once and leaves 0.
    const int32_t counter = read_s8(rdram, t + js_::usage_ticks) + ticks;
    if (counter >= 61) {
        write_u8(rdram, t + js_::usage_ticks, 0);
        const vaddr player = load(rdram, owner, cr::player_state);
        // A character without player state only has its tick counter reset. The usage count has 16
        // bits and wraps from 65535 to 0.
        if (player != 0 && in_ram(player + js_::usage_count, 2)) {
            write_u16(rdram, player + js_::usage_count, static_cast<uint16_t>(read_u16(rdram, player + js_::usage_count) + 1));
        }
    } else {
        write_u8(rdram, t + js_::usage_ticks, static_cast<uint8_t>(counter));
    }

    const vaddr camera = load(rdram, owner, cr::camera);
    if ((flags & js_::rumbles) && camera != 0 && in_ram(camera + 0x23D)) {
        // Fires once the wait falls below zero, so a wait of exactly 0 holds for one more pass.
        const int32_t left = read_s16(rdram, t + js_::rumble_wait) - ticks;
        write_u16(rdram, t + js_::rumble_wait, static_cast<uint16_t>(left));
        if (left < 0) {
            const vaddr rd = frame.at(0x70);
            for (uint32_t i = 0; i < 8; i += 4) write_u32(rdram, rd + i, 0);
            write_u8(rdram, rd, 1);
            write_u16(rdram, rd + 2, static_cast<uint16_t>(draw_int(rdram, ctx, 20, 20)));
            write_u8(rdram, rd + 4, static_cast<uint8_t>(draw_int(rdram, ctx, 2, 6)));
            // Makes a mask with a single bit from the low three bits of the camera's byte: 2 gives
            // 4.
            write_u8(rdram, rd + 5, static_cast<uint8_t>(1u << (read_u8(rdram, camera + 0x23D) & 7)));
            write_u8(rdram, rd + 6, 0xFF);
            fn::rumble_start(rdram, ctx, ptr(rd), 0u, uint32_t{load(rdram, c, listed_object::tag)},
                             uint32_t{load(rdram, c, listed_object::group)});
            // The next rumble comes after 120 to 140 ticks, replacing the negative value stored
            // above.
            write_u16(rdram, t + js_::rumble_wait, static_cast<uint16_t>(draw_int(rdram, ctx, 120, 20)));
        }
    }
    ctx->r2 = 1;
}

namespace {

namespace sh = joint_chain_shape_fields;

// A view of the ring indexed from the head: newest(0) is the latest point and newest(count - 1)
// the oldest. joint_chain_shape changes oldest and count when it cuts the chain and writes both
// back itself.
struct ChainRing {
    vaddr points;
    int capacity, count, oldest, next;
    // With capacity 8 and next 2, newest(0) is slot 1 and newest(2) wraps to slot 7.
    vaddr newest(int i) const { return points + jc::point_size * U32((((next - 1 - i) % capacity) + capacity) % capacity); }
};


// Into [-16384, W] through the game's range wrap; a value that is no
// finite number starts again at the bottom of the range.
float wrap_scroll(uint8_t* rdram, recomp_context* ctx, float x, float top) {
    // The scroll is stored and fed back in the next frame, so a NaN or infinity would otherwise
    // stay in it for good.
    return fn::wrap_float_range(rdram, ctx, std::isfinite(x) ? x : scroll_bottom, top, scroll_bottom);
}

// Throws sparks from a place at a set fraction of the chain's length. It needs at least two
// points, because it also reads the second oldest; the caller asks for three.
void chain_sparks(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr t, const ChainRing& r, float length) {
    const float dt = read_f32(rdram, frame_time);
    const vaddr oldest = r.newest(r.count - 1), second_oldest = r.newest(r.count - 2);
    // The rate grows with the half width of the oldest point, so a chain with a wide end gives
    // more sparks.
    float owed = load(rdram, t, sh::spark_owed) +
                 (load(rdram, t, sh::spark_rate) + draw_unit(rdram, ctx) * load(rdram, t, sh::spark_rate_range)) *
                     read_f32(rdram, oldest + sh::half_width) * dt;
    if (owed > 1.0f) {
        const float d = length * load(rdram, t, sh::spark_place);
        float run = 0.0f;
        int i = 0;
        // Finds the first point, counted from the head, whose running length reaches the wanted
        // distance.
        for (; i < r.count; i++) {
            run += read_f32(rdram, r.newest(i) + jc::segment);
            if (run >= d) break;
        }
        // Rounding can let the loop run out without reaching the distance, which would leave i one
        // past the last point.
        i = std::min(i, r.count - 1);
        const vaddr q = r.newest(i);
        const float seg = read_f32(rdram, q + jc::segment);
        Vec3 place = read_vec3(rdram, q), along{0, 0, 0};
        float w = read_f32(rdram, q + sh::half_width);
        // The newest point has no newer neighbour and a zero-length segment cannot be divided by;
        // in both cases the point itself is used and along stays zero.
        if (i != 0 && seg != 0.0f) {
            const vaddr n = r.newest(i - 1);
            // A place past the far end (no point reached it) is the oldest point.
            const float f = std::max((run - d) / seg, 0.0f);
            const Vec3 np = read_vec3(rdram, n);
            // f leads back from q to its newer neighbour: with run 120, distance 100 and a segment
            // of 50 it is 0.4. The half width is blended by the same share.
            place = add(place, scale(sub(np, place), f));
            w += (read_f32(rdram, n + sh::half_width) - w) * f;
            // Runs from the newer point to the older one over the whole segment, so the spark's
            // second end lies farther down the chain than its first.
            along = sub(read_vec3(rdram, q), np);
        }
        StackFrame frame(rdram, ctx, 0x20 + 88 + 44 + 12);
        const vaddr tmpl = frame.at(0x20), spark = tmpl + 88, offset = spark + 44;
        const uint32_t tag = load(rdram, c, listed_object::tag), group = load(rdram, c, listed_object::group);
        while (owed > 1.0f) {
            const float wf = load(rdram, t, sh::width_base) + draw_unit(rdram, ctx) * load(rdram, t, sh::width_range);
            const float lf = load(rdram, t, sh::length_base) + draw_unit(rdram, ctx) * load(rdram, t, sh::length_range);
            const float vs = load(rdram, t, sh::speed_base) + draw_unit(rdram, ctx) * load(rdram, t, sh::speed_range);
            const float g = load(rdram, t, sh::gravity_base) + draw_unit(rdram, ctx) * load(rdram, t, sh::gravity_range);
            const uint8_t sprite = (draw_u32(rdram, ctx) & 1) ? 19 : 20;
            const int32_t life = load(rdram, t, sh::life_base) +
                                 static_cast<int32_t>(draw_u32(rdram, ctx) % U32(int32_t{load(rdram, t, sh::life_range)} + 1));
            const uint32_t yaw = draw_u32(rdram, ctx) & 0xFF;
            // Gives -63 to 64, while the yaw above covers the full 0 to 255.
            const int32_t pitch = static_cast<int32_t>(draw_u32(rdram, ctx) & 0x7F) - 63;
            const uint32_t alpha = load(rdram, t, sh::alpha_base) +
                                   draw_u32(rdram, ctx) % (uint32_t{load(rdram, t, sh::alpha_range)} + 1);
            const uint32_t flip = draw_u32(rdram, ctx) & 1;
            fn::dir_from_angles(rdram, ctx, yaw, static_cast<uint32_t>(pitch), w, into(offset));
            const Vec3 first = add(place, read_vec3(rdram, offset)), second = add(first, along);

            // The two ends of the spark take the velocities of the two oldest points, scaled by
            // one draw, so it carries on in the direction of the chain's far end.
            write_vec3(rdram, spark, scale(read_vec3(rdram, second_oldest + 0x0C), vs));
            write_vec3(rdram, spark + 0x0C, scale(read_vec3(rdram, oldest + 0x0C), vs));
            write_f32(rdram, spark + 0x18, g);
            write_f32(rdram, spark + 0x1C, load(rdram, t, sh::drag_a));
            write_f32(rdram, spark + 0x20, load(rdram, t, sh::drag_b));
            write_f32(rdram, spark + 0x24, load(rdram, t, sh::shrink));
            write_u16(rdram, spark + 0x28, static_cast<uint16_t>(load(rdram, t, sh::fade_below)));
            write_u16(rdram, spark + 0x2A, static_cast<uint16_t>(load(rdram, t, sh::fade_step)));

            // Clears just the 88 bytes of the template; the spark block filled above begins right
            // after them and must survive.
            for (uint32_t k = 0; k < 88; k += 4) write_u32(rdram, tmpl + k, 0);
            write_u8(rdram, tmpl, sprite);
            write_u16(rdram, tmpl + 0x02, 0x2203);
            write_u16(rdram, tmpl + 0x04, static_cast<uint16_t>(life));
            write_u32(rdram, tmpl + 0x10, 0xFFFFFFFFu);
            write_f32(rdram, tmpl + 0x14, wf * read_f32(rdram, spark_width_unit));
            write_f32(rdram, tmpl + 0x18, lf * read_f32(rdram, spark_length_unit));
            write_vec3(rdram, tmpl + 0x1C, first);
            write_vec3(rdram, tmpl + 0x28, second);
            write_vec3(rdram, tmpl + 0x34, {1.0f, 0.0f, 1.0f});
            write_u32(rdram, tmpl + 0x40, 0x40CC05E1);
            const uint8_t bytes[4] = {static_cast<uint8_t>(alpha), 255, 0, 7};
            write_bytes(rdram, tmpl + 0x44, bytes, 4);
            const vaddr made = U32(fn::sprite_effect_create(rdram, ctx, ptr(tmpl), ptr(spark_animations),
                                                            uint32_t{chain_spark::move_routine},
                                                            uint32_t{chain_spark::fade_routine}, 0u,
                                                            uint32_t{chain_spark::vertex_routine}, 2u | flip, 0u, 0u,
                                                            chain_spark::tail_size, tag, group));
            // The spark's motion goes into the new object only after creation, and only if that
            // memory lies in RAM.
            if (made != 0 && in_ram(made + chain_spark::vel_a, chain_spark::tail_size))
                fn::memcpy(rdram, ctx, into(made + chain_spark::vel_a), ptr(spark), chain_spark::tail_size);
            // Lowered even when no sprite could be made, so a failing creation cannot keep the
            // loop running.
            owed -= 1.0f;
        }
    }
    store(rdram, t, sh::spark_owed, owed);
}

} // namespace

// Works from the head to the oldest point. The first pass measures the segments and cuts the chain
// at its limit; the second needs the final length for the fade. Sparks, the chain hook and the
// danger sphere follow, since they use the measured result. It returns 1 in all cases.
RECOMP_FUNC void joint_chain_shape(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr t = load(rdram, c, lo::tail);
    const int capacity = std::max<int>(load(rdram, c, lo::part_count), 1);
    ChainRing r{load(rdram, c, lo::parts), capacity, std::clamp<int>(read_s8(rdram, c + lo::live), 0, capacity - 1),
                read_u8(rdram, c + lo::first_part) % capacity, read_u8(rdram, c + lo::end_part) % capacity};
    // With a live head the object's position is the head, and the newest point ends the first
    // segment. Otherwise the newest point is itself the head, and measuring starts with the point
    // after it.
    const bool live_head = (load(rdram, c, lo::flags) & sh::live_head) != 0;
    const uint8_t flags = load(rdram, t, jc::flags);
    ctx->r2 = 1;
    if (r.count >= 1) {
        const Vec3 head = live_head ? read_vec3(rdram, c + lo::position) : read_vec3(rdram, r.newest(0));
        float limit = load(rdram, t, sh::max_length);
        const vaddr ch = load(rdram, t, jc::character);
        if ((flags & sh::wall_clip) && r.count >= 2 && in_ram(ch, character_record::size)) {
            StackFrame frame(rdram, ctx, 0x30);
            const vaddr distance = frame.at(0x20);
            // The test runs from 48 units above the character's position to the head of the chain.
            // A hit nearer than the maximum length becomes the limit.
            const Vec3 from = add(read_vec3(rdram, ch + cr::pos), {0.0f, 48.0f, 0.0f});
            const Vec3 dir = sub(head, from);
            const bool hit = fn::col_segment_test(rdram, ctx, from.x, from.y, from.z, dir.x, dir.y, dir.z, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, into(distance), nullptr, nullptr, 0.0f) != 0;
            if (hit && read_f32(rdram, distance) < limit) limit = read_f32(rdram, distance);
        }
        if (r.count >= 2) {
            float length = 0.0f;
            for (int i = live_head ? 0 : 1; i < r.count; i++) {
                const vaddr p = r.newest(i);
                const Vec3 pos = read_vec3(rdram, p);
                const Vec3 newer = i == 0 ? head : read_vec3(rdram, r.newest(i - 1));
                const Vec3 seg = sub(pos, newer);
                const float len = vec3_length_of(rdram, ctx, seg);
                write_f32(rdram, p + jc::segment, len);
                length += len;
                if (length > limit) {
                    if (len != 0.0f) {
                        // Pulls the point back to the exact limit. With 80 units before it, a
                        // segment of 50 and a limit of 100, f is 30 / 50 = 0.6: the point moves
                        // 60% towards its newer neighbour and the segment becomes 20.
                        const float f = (length - limit) / len;
                        write_vec3(rdram, p, sub(pos, scale(seg, f)));
                        write_f32(rdram, p + jc::segment, len * (1.0f - f));
                    }
                    // The cut point becomes the oldest. Writing the index and count back to the
                    // object drops the older points for good, so joint_chain_update no longer
                    // moves them.
                    r.oldest = ((r.next - 1 - i) % capacity + capacity) % capacity;
                    r.count = i + 1;
                    write_u8(rdram, c + lo::first_part, static_cast<uint8_t>(r.oldest));
                    write_u8(rdram, c + lo::live, static_cast<uint8_t>(r.count));
                    length = limit;
                    break;
                }
            }
            // This value also spaces the attacks in joint_chain_attack_along and sets the radius
            // of the danger sphere below.
            store(rdram, t, jc::length, length);

            const float fade_from = length * load(rdram, t, sh::fade_start), fade_scale = load(rdram, t, jc::particle_byte_float);
            const float dt = read_f32(rdram, frame_time), top = read_f32(rdram, scroll_top);
            // Moves the texture on once per call; each point then adds its own distance from the
            // head.
            const float scroll = wrap_scroll(rdram, ctx, load(rdram, t, jc::fresh_scroll) + load(rdram, t, sh::scroll_speed) * dt, top);
            store(rdram, t, jc::fresh_scroll, scroll);
            const float per_length = load(rdram, t, sh::texture_per_length);
            const uint8_t solid = load(rdram, t, sh::alpha);
            float run = 0.0f;
            for (int i = 0; i < r.count; i++) {
                const vaddr p = r.newest(i);
                run += read_f32(rdram, p + jc::segment);
                uint8_t alpha = solid;
                if (run > fade_from) {
                    // Fades linearly to 0 at the far end. With length 100, fade start at 60, scale
                    // 200 and run 80, alpha is 200 x 20 / 40 = 100. A fade start equal to the
                    // length gives a zero divisor, and the finite test turns that result into 0.
                    const float a = fade_scale * (length - run) / (length - fade_from);
                    alpha = std::isfinite(a) ? static_cast<uint8_t>(std::clamp(trunc_w_s(a), 0, 255)) : 0;
                }
                write_u8(rdram, p + sh::alpha_at, alpha);
                write_f32(rdram, p + sh::texture_at, wrap_scroll(rdram, ctx, scroll + run * per_length, top));
            }
            // Sparks are held back only when both flags are set together. The length test limits
            // them to chains that have reached their limit, whether by full extent or by a wall.
            if (r.count >= 3 && (flags & (sh::hide_when_state | jc::state_nibble_15)) != (sh::hide_when_state | jc::state_nibble_15) &&
                length >= limit) {
                chain_sparks(rdram, ctx, c, t, r, length);
            }
        }
    }
    // Runs after the measuring, so the hook sees the current length and ring. It is called for an
    // empty ring too, and its result is ignored.
    run_hook(rdram, ctx, jd::chain_fns, load(rdram, t, sh::chain_hook), c);
    // The count is tested again because a cut in the first segment leaves only one point.
    if ((flags & sh::sphere) && r.count >= 2) {
        const Vec3 head = live_head ? read_vec3(rdram, c + lo::position) : read_vec3(rdram, r.newest(0));
        const Vec3 mid = scale(add(head, read_vec3(rdram, r.newest(r.count - 1))), 0.5f);
        // The centre lies midway between head and oldest point, and the radius is half the length:
        // a straight chain of 100 units gets a radius of 50 and just fits.
        fn::danger_sphere_add(rdram, ctx, mid.x, mid.y, mid.z, load(rdram, t, jc::length) * 0.5f);
    }
    // Set again because the hook and the calls above may have changed the result register.
    ctx->r2 = 1;
}

// Moves the chain on by one frame. It returns 0 when the chain should end, either because it has
// fewer than two points and its flag asks for that, or because the keep-alive hook said 0.
// Otherwise it returns 1.
RECOMP_FUNC void joint_chain_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr t = load(rdram, c, lo::tail);
    // Cleared before any hook runs, so a hook that wants the flag in this frame can set it again.
    store(rdram, t, jc::flags, static_cast<uint8_t>(load(rdram, t, jc::flags) & ~jc::state_nibble_15));
    const int capacity = std::max<int>(load(rdram, c, lo::part_count), 1);
    const int count = std::min<int>(read_u8(rdram, c + lo::live), capacity - 1);
    const int oldest = read_u8(rdram, c + lo::first_part) % capacity, next = read_u8(rdram, c + lo::end_part) % capacity;
    const vaddr points = load(rdram, c, lo::parts);
    auto at_index = [&](int i) { return points + jc::point_size * U32(((i % capacity) + capacity) % capacity); };
    ctx->r2 = 0;
    if (count < 2 && (load(rdram, c, lo::flags) & jc::end_when_short)) return;
    if (run_hook(rdram, ctx, jd::keep_alive_fns, load(rdram, t, jc::keep_alive), c) == 0) {
        ctx->r2 = 0;
        return;
    }
    const float dt = read_f32(rdram, frame_time), g = load(rdram, t, jc::gravity), growth = load(rdram, t, jc::growth);
    // The update hook comes after this loop, so points it adds are not stepped a second time in
    // the same frame.
    for (int i = 0; i < count; i++) {
        const vaddr p = at_index(next - 1 - i);
        fn::ballistic_step(rdram, ctx, into(p), into(p + 0x0C), g, dt);
        write_f32(rdram, p + 0x18, read_f32(rdram, p + 0x18) + growth * dt);
    }
    const vaddr controller = load(rdram, t, jc::light);
    // The light sits at the oldest point, the far end of the chain. With fewer than two points it
    // stays where it was.
    if (controller != 0 && count >= 2 && in_ram(controller + 0x14, 4)) {
        const vaddr light = read_u32(rdram, controller + 0x14);
        const Vec3 o = read_vec3(rdram, at_index(oldest));
        if (in_ram(light + 0x0E, 6)) {
            // The light keeps 16-bit whole coordinates, so the fraction is cut off.
            write_u16(rdram, light + 0x0E, static_cast<uint16_t>(trunc_w_s(o.x)));
            write_u16(rdram, light + 0x10, static_cast<uint16_t>(trunc_w_s(o.y)));
            write_u16(rdram, light + 0x12, static_cast<uint16_t>(trunc_w_s(o.z)));
        }
    }
    run_hook(rdram, ctx, jd::update_fns, load(rdram, t, jc::update_hook), c);
    // Cleared only after the update hook, which can therefore still see the flag.
    store(rdram, t, jc::flags, static_cast<uint8_t>(load(rdram, t, jc::flags) & ~jc::placed_unseen));
    // An empty chain has no oldest point, so its lighting position falls back to the origin.
    write_vec3(rdram, c + lo::light_position, count > 0 ? read_vec3(rdram, at_index(oldest)) : Vec3{0, 0, 0});
    ctx->r2 = 1;
}

// Ends what hangs on the chain but leaves the object itself to the caller. It must run while the
// tail is valid, because the hooks read it and a light's destroy routine may write to it through
// joint_chain_light_detach.
RECOMP_FUNC void joint_chain_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr t = load(rdram, c, lo::tail);
    run_hook(rdram, ctx, jd::destroy_a_fns, load(rdram, t, jc::destroy_a), c);
    run_hook(rdram, ctx, jd::destroy_b_fns, load(rdram, t, jc::destroy_b), c);
    // Read after both hooks, so a link that one of them cleared is not followed.
    const vaddr controller = load(rdram, t, jc::light);
    if (controller != 0) fn::object_destroy(rdram, ctx, into(controller));
}

RECOMP_FUNC void joint_chain_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Release has to come first, as it takes the hook indices and the light from the tail.
    fn::joint_chain_release(rdram, ctx, ptr(c));
    fn::lit_object_destroy_retire(rdram, ctx, ptr(c));
}

RECOMP_FUNC void joint_chain_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Same order as above; after the free, the tail could no longer be read.
    fn::joint_chain_release(rdram, ctx, ptr(c));
    fn::lit_object_destroy_free(rdram, ctx, ptr(c));
}

// Asks for the end of a character's chains by broadcasting an event instead of searching for them.
// The data is the record's address followed by its id, the same two values by which
// joint_spray_update recognises its owner. A null or out-of-range character sends nothing.
RECOMP_FUNC void char_joint_chains_end(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    if (ch == 0 || !in_ram(ch, character_record::size)) return;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr data = frame.at(0x18);
    write_u32(rdram, data, ch);
    write_u8(rdram, data + 4, load(rdram, ch, cr::id));
    fn::broadcast_event_b(rdram, ctx, ptr(data), jd::message_end);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_joint_lit_model, 0x151994B8, 892),
    GAME_FUNC(char_joint_chains_end, 0x15199834, 56),
    GAME_FUNC(joint_chain_destroy_retire, 0x15199928, 44),
    GAME_FUNC(joint_chain_destroy_free, 0x15199954, 44),
    GAME_FUNC(joint_chain_release, 0x15199980, 144),
    GAME_FUNC(joint_chain_update, 0x15199A10, 548),
    GAME_FUNC(joint_spray_update, 0x15199C34, 3440),
    GAME_FUNC(joint_chain_shape, 0x1519A9A4, 2836),
    GAME_FUNC(ballistic_step, 0x1519BE1C, 156),
};
} // namespace

extern const FunctionTable joint_chain_upkeep_functions = functions;

} // namespace game
