#include "game/emitters/char_puffs.h"

#include "game/characters/character_record.h"
#include "game/emitters/external_routines.h"
#include "game/frame.h"
#include "game/attach_effects/char_bounds.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/collision/height_queries.h"
#include "game/effects/template_effects.h"
#include "game/gfx/leaf_maths.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace pe = char_puff_emitter;
namespace pd = puff_data;
namespace at = emitters_at;

constexpr vaddr current_room = 0x800BE9F0;

constexpr uint32_t char_type = 0x04, char_pos = 0x14, char_id = 0x3B, char_yaw = 0x7A;
constexpr uint32_t char_floor = 0x180, char_surface = 0x184, char_joints = 0x1D4;

// How the two emitters' puffs differ.
struct PuffLook {
    uint16_t life_base, life_span;  // lifetime = base + rand_u32 % span
    uint16_t alpha_span;            // alpha = 100 + rand_u32 % span
    uint16_t h1e, h20, h22;
    vaddr float24, tail;
};
constexpr PuffLook side_look{20, 31, 156, 20, 12, 35, 0x800A8188, 0x800A818C};
constexpr PuffLook joint_look{30, 11, 101, 25, 10, 35, 0x800A819C, 0x800A81A0};

constexpr uint32_t tail_offset = 0xA8;

float draw_unit(uint8_t* rdram, recomp_context* ctx) {
    fn::rand_unit(rdram, ctx);
    return ctx->f0.fl;
}
uint32_t draw_u32(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }

// The lifetime, alpha and size draws, in the game's order, into the template.
void draw_look(uint8_t* rdram, recomp_context* ctx, vaddr t, const PuffLook& look) {
    for (uint32_t i = 0; i < effect_template::size; i += 4) write_u32(rdram, t + i, 0);
    write_u32(rdram, t, 0x00200005);
    write_u16(rdram, t + 0x08, 0x0E03);
    write_u16(rdram, t + 0x0A, static_cast<uint16_t>(look.life_base + draw_u32(rdram, ctx) % look.life_span));
    const uint8_t colours[] = {64, 11, 106, 255, 176, 160, 42};
    for (uint32_t i = 0; i < 7; i++) write_u8(rdram, t + 0x14 + i, colours[i]);
    write_u8(rdram, t + 0x1B, static_cast<uint8_t>(100 + draw_u32(rdram, ctx) % look.alpha_span));
    write_u8(rdram, t + 0x1C, 255);
    write_u8(rdram, t + 0x1D, 41);
    write_u16(rdram, t + 0x1E, look.h1e);
    write_u16(rdram, t + 0x20, look.h20);
    write_u16(rdram, t + 0x22, look.h22);
    write_f32(rdram, t + 0x24, read_f32(rdram, look.float24));
    const float size = 100.0f + draw_unit(rdram, ctx) * 150.0f;
    write_f32(rdram, t + 0x28, size);
    write_f32(rdram, t + 0x2C, size);
    write_u8(rdram, t + 0x60, 3);
    write_u8(rdram, t + 0x61, 3);
    write_u8(rdram, t + 0x62, 10);
    write_u8(rdram, t + 0x63, 0xFF);
}

// The two coin flips of the flag word, then the puff and its tail float.
void make_puff(uint8_t* rdram, recomp_context* ctx, vaddr t, const PuffLook& look, vaddr object) {
    uint32_t flags = 0x0E05;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
    write_u32(rdram, t + 0x58, flags);
    const vaddr e = U32(fn::effect_from_template_std(rdram, ctx, ptr(t), 1u, 4u, uint32_t{load(rdram, object, pe::tag)},
                                                     uint32_t{load(rdram, object, pe::group)}));
    if (e != 0) write_f32(rdram, e + tail_offset, read_f32(rdram, look.tail));
}

float gain(uint8_t* rdram, recomp_context* ctx, vaddr object, float base, vaddr extra, vaddr scale) {
    const float r = draw_unit(rdram, ctx);
    const float acc = load(rdram, object, pe::accumulator) +
                      (base + r * read_f32(rdram, extra)) * read_f32(rdram, scale) * read_f32(rdram, at::frame_time);
    store(rdram, object, pe::accumulator, acc);
    return acc;
}

vaddr emitter_create(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t lifetime, uint8_t update, uint8_t kind,
                     uint32_t tag, uint32_t group) {
    const vaddr o = U32(fn::spawn_simple_object_nq(rdram, ctx, lifetime, 0xFFFFFFFFu, uint32_t{update}, 1u,
                                                   uint32_t{kind}, pe::payload_size, tag, group));
    if (o == 0) return 0;
    store(rdram, o, pe::character, c);
    write_u32(rdram, o + pe::id.offset, 0);
    store(rdram, o, pe::id, read_u8(rdram, c + char_id));
    store(rdram, o, pe::accumulator, 0.0f);
    return o;
}

void puffs_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    if (!in_ram(data, 12)) return;
    const vaddr c = load(rdram, o, pe::character);
    if (message == pd::handed_over) {
        const vaddr old_record = read_u32(rdram, data), new_record = read_u32(rdram, data + 4);
        if (c == old_record) {
            store(rdram, o, pe::character, new_record);
            store(rdram, o, pe::id, read_u8(rdram, data + 9));
        } else if (c == new_record) {
            store(rdram, o, pe::character, old_record);
            store(rdram, o, pe::id, read_u8(rdram, data + 8));
        }
    } else if (message == 0) {
        if (read_u32(rdram, data) == c || read_u8(rdram, data + 4) == load(rdram, o, pe::id)) {
            StackFrame frame(rdram, ctx, 24);
            fn::object_destroy(rdram, ctx, into(o));
        }
    }
}

} // namespace

RECOMP_FUNC void func_151928B0(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), out = U32(ctx->r5);
    const uint8_t type = in_ram(c, character_record::size) ? read_u8(rdram, c + char_type) : 0xFF;
    const int32_t group = type <= 4 ? 0 : type == 83 ? 1 : -1;
    if (group >= 0) write_u32(rdram, out, static_cast<uint32_t>(group));
    ctx->r2 = group >= 0 ? 1 : 0;
}

RECOMP_FUNC void char_surface_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (c == 0) return;
    StackFrame frame(rdram, ctx, 32);
    const vaddr group_out = frame.at(0x18);
    if (fn::func_151928B0(rdram, ctx, ptr(c), into(group_out)) == 0) return;
    const uint32_t kind = U32(fn::col_surface_kind(rdram, ctx, read_u32(rdram, c + char_surface)));
    const uint32_t surface_class = kind == 5 ? (read_s32(rdram, current_room) == 20 ? 2 : 1) : kind == 6 ? 3 : 1;
    const vaddr table = read_u32(rdram, pd::surface_routines + 4 * read_u32(rdram, group_out));
    if (!in_ram(table, 16)) return;
    const vaddr routine = read_u32(rdram, table + 4 * surface_class);
    if (routine != 0) call_address(rdram, ctx, routine, c);
}

RECOMP_FUNC void char_side_puffs_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (!in_ram(c, character_record::size)) return;
    StackFrame frame(rdram, ctx, 0x28);
    emitter_create(rdram, ctx, c, static_cast<uint16_t>(pe::side_lifetime), pe::side_update, pe::side_kind, 255, 1);
}

RECOMP_FUNC void type_spawn_handler_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t lifetime = U32(ctx->r5) & 0xFFFF, tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    if (!in_ram(c, character_record::size)) {
        ctx->r2 = 0;
        return;
    }
    StackFrame frame(rdram, ctx, 0x28);
    ctx->r2 = reg_of(emitter_create(rdram, ctx, c, lifetime, pe::joint_update, pe::joint_kind, tag, group));
}

RECOMP_FUNC void char_side_puffs_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x40 + effect_template::size);
    const vaddr velocity_out = frame.at(0x18), x_out = frame.at(0x1C), z_out = frame.at(0x20), t = frame.at(0x40);
    float acc = gain(rdram, ctx, o, 312.0f, pd::side_rate_extra, pd::side_rate_scale);
    if (!(acc > 1.0f)) return;
    const vaddr c = load(rdram, o, pe::character);
    if (!in_ram(c, character_record::size)) return;
    write_u32(rdram, velocity_out, 0);
    // Without the attachment the credit waits; it is all spent once one appears.
    if (fn::char_find_attachment_kind22(rdram, ctx, ptr(c), into(velocity_out)) == 0) return;
    const vaddr velocity = read_u32(rdram, velocity_out);
    if (!in_ram(velocity, 12)) return;
    const uint32_t angle = read_u8(rdram, c + char_yaw);  // the yaw's high byte
    while (acc > 1.0f) {
        const bool right = draw_u32(rdram, ctx) & 1;
        draw_look(rdram, ctx, t, side_look);
        fn::polar_to_xz(rdram, ctx, angle, right ? 20.0f : -20.0f, into(x_out), into(z_out));
        write_f32(rdram, t + 0x30, read_f32(rdram, c + char_pos) + read_f32(rdram, x_out));
        write_f32(rdram, t + 0x34, read_f32(rdram, c + char_floor) + 20.0f);
        write_f32(rdram, t + 0x38, read_f32(rdram, c + char_pos + 8) + read_f32(rdram, z_out));
        const float speed = read_f32(rdram, pd::side_speed);
        for (uint32_t i = 0; i < 12; i += 4) write_f32(rdram, t + 0x48 + i, read_f32(rdram, velocity + i) * speed);
        make_puff(rdram, ctx, t, side_look, o);
        acc -= 1.0f;
    }
    store(rdram, o, pe::accumulator, acc);
}

RECOMP_FUNC void char_joint_puffs_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x40 + effect_template::size);
    const vaddr offset = frame.at(0x18), t = frame.at(0x40);
    float acc = gain(rdram, ctx, o, 792.0f, pd::joint_rate_extra, pd::joint_rate_scale);
    if (!(acc > 1.0f)) return;
    const vaddr c = load(rdram, o, pe::character);
    const vaddr joints = in_ram(c, character_record::size) ? read_u32(rdram, c + char_joints) : 0;
    if (!in_ram(joints + character_record::joint_matrix_size, character_record::joint_matrix_size)) {
        while (acc > 1.0f) acc -= 1.0f;
        store(rdram, o, pe::accumulator, acc);
        return;
    }
    const int32_t base = (read_u16(rdram, c + char_yaw) >> 8) + 64;
    while (acc > 1.0f) {
        const int32_t a = static_cast<int32_t>(draw_u32(rdram, ctx) % 51) - 130;
        float ox = draw_unit(rdram, ctx) * 20.0f + 30.0f;
        const float oy = draw_unit(rdram, ctx) * 60.0f - 20.0f;
        int32_t yaw;
        if (draw_u32(rdram, ctx) & 1) {
            yaw = base + a;
            ox = -ox;
        } else {
            yaw = base - a;
        }
        write_f32(rdram, offset, ox);
        write_f32(rdram, offset + 4, oy);
        write_f32(rdram, offset + 8, 0.0f);
        draw_look(rdram, ctx, t, joint_look);
        fn::joint_point_to_world(rdram, ctx, ptr(offset), into(t + 0x30), ptr(joints + character_record::joint_matrix_size));
        const int32_t pitch = static_cast<int32_t>(draw_u32(rdram, ctx) % 28) - 25;
        const float length = draw_unit(rdram, ctx) * read_f32(rdram, pd::joint_speed_a) * read_f32(rdram, pd::joint_speed_b);
        fn::dir_from_angles(rdram, ctx, static_cast<uint32_t>(yaw), static_cast<uint32_t>(pitch), length, into(t + 0x48));
        make_puff(rdram, ctx, t, joint_look, o);
        acc -= 1.0f;
    }
    store(rdram, o, pe::accumulator, acc);
}

RECOMP_FUNC void char_puffs_message_a(uint8_t* rdram, recomp_context* ctx) { puffs_message(rdram, ctx); }
RECOMP_FUNC void char_puffs_message_b(uint8_t* rdram, recomp_context* ctx) { puffs_message(rdram, ctx); }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_surface_effect, 0x15192800, 176),
    GAME_FUNC(func_151928B0, 0x151928B0, 112),
    GAME_FUNC(char_side_puffs_create, 0x15192920, 132),
    GAME_FUNC(char_side_puffs_update, 0x151929A4, 932),
    GAME_FUNC(type_spawn_handler_b, 0x15192D48, 168),
    GAME_FUNC(char_joint_puffs_update, 0x15192DF0, 1092),
    GAME_FUNC(char_puffs_message_a, 0x15193234, 172),
    GAME_FUNC(char_puffs_message_b, 0x151932E0, 176),
};
} // namespace

extern const FunctionTable char_puff_functions = functions;

} // namespace game
