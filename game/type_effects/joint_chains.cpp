#include <algorithm>

#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/type_effects/external_routines.h"
#include "game/type_effects/joint_effects.h"

namespace game {

namespace {

namespace at = type_effects_at;
namespace jc = joint_chain;
namespace jd = joint_chain_data;
namespace lo = lit_object;
namespace cr = character_record;

constexpr vaddr frame_time = 0x800BE9A4;
constexpr uint32_t record_size = 812;
constexpr vaddr broadcast_event_b_at = 0x15147D64;  // (data, code)

vaddr hook_at(uint8_t* rdram, vaddr table, int8_t index) {
    if (index < 0 || !in_ram(table + 4 * U32(index), 4)) return 0;
    return read_u32(rdram, table + 4 * U32(index));
}

gpr run_hook(uint8_t* rdram, recomp_context* ctx, vaddr table, int8_t index, vaddr chain) {
    const vaddr f = hook_at(rdram, table, index);
    return f != 0 ? call_address(rdram, ctx, f, chain) : 1;
}

} // namespace

RECOMP_FUNC void ballistic_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4), v = U32(ctx->r5);
    const float g = bits_float(ctx->r6), t = bits_float(ctx->r7);
    const Vec3 u = read_vec3(rdram, v), at_p = read_vec3(rdram, p);
    write_f32(rdram, v + 4, u.y + g * t);
    write_vec3(rdram, p, {at_p.x + u.x * t, at_p.y + (u.y * t + 0.5f * g * t * t), at_p.z + u.z * t});
}

RECOMP_FUNC void joint_chain_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr t = load(rdram, c, lo::tail);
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
    for (int i = 0; i < count; i++) {
        const vaddr p = at_index(next - 1 - i);
        call(rdram, ctx, ballistic_step, p, p + 0x0C, float_bits(g), float_bits(dt));
        write_f32(rdram, p + 0x18, read_f32(rdram, p + 0x18) + growth * dt);
    }
    const vaddr controller = load(rdram, t, jc::light);
    if (controller != 0 && count >= 2 && in_ram(controller + 0x14, 4)) {
        const vaddr light = read_u32(rdram, controller + 0x14);
        const Vec3 o = read_vec3(rdram, at_index(oldest));
        if (in_ram(light + 0x0E, 6)) {
            write_u16(rdram, light + 0x0E, static_cast<uint16_t>(trunc_w_s(o.x)));
            write_u16(rdram, light + 0x10, static_cast<uint16_t>(trunc_w_s(o.y)));
            write_u16(rdram, light + 0x12, static_cast<uint16_t>(trunc_w_s(o.z)));
        }
    }
    run_hook(rdram, ctx, jd::update_fns, load(rdram, t, jc::update_hook), c);
    store(rdram, t, jc::flags, static_cast<uint8_t>(load(rdram, t, jc::flags) & ~jc::placed_unseen));
    write_vec3(rdram, c + lo::light_position, count > 0 ? read_vec3(rdram, at_index(oldest)) : Vec3{0, 0, 0});
    ctx->r2 = 1;
}

RECOMP_FUNC void joint_chain_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr t = load(rdram, c, lo::tail);
    run_hook(rdram, ctx, jd::destroy_a_fns, load(rdram, t, jc::destroy_a), c);
    run_hook(rdram, ctx, jd::destroy_b_fns, load(rdram, t, jc::destroy_b), c);
    const vaddr controller = load(rdram, t, jc::light);
    if (controller != 0) call_address(rdram, ctx, at::object_destroy, controller);
}

RECOMP_FUNC void joint_chain_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    call(rdram, ctx, joint_chain_release, c);
    call_address(rdram, ctx, at::lit_object_destroy_retire, c);
}

RECOMP_FUNC void joint_chain_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    call(rdram, ctx, joint_chain_release, c);
    call_address(rdram, ctx, at::lit_object_destroy_free, c);
}

RECOMP_FUNC void char_joint_chains_end(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    if (ch == 0 || !in_ram(ch, record_size)) return;
    StackFrame frame(ctx, 0x20);
    const vaddr data = frame.at(0x18);
    write_u32(rdram, data, ch);
    write_u8(rdram, data + 4, load(rdram, ch, cr::id));
    call_address(rdram, ctx, broadcast_event_b_at, data, jd::message_end);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_joint_chains_end, 0x15199834, 56),
    GAME_FUNC(joint_chain_destroy_retire, 0x15199928, 44),
    GAME_FUNC(joint_chain_destroy_free, 0x15199954, 44),
    GAME_FUNC(joint_chain_release, 0x15199980, 144),
    GAME_FUNC(joint_chain_update, 0x15199A10, 548),
    GAME_FUNC(ballistic_step, 0x1519BE1C, 156),
};
} // namespace

extern const FunctionTable joint_chain_upkeep_functions = functions;

} // namespace game
