#include "game/behaviours/block1/char_event_effects.h"

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/modes/object_lists.h"
#include "game/sprite_particles/particle_emitters.h"
#include "game/tables.h"
#include "game/behaviours/block3/gunfire.h"
#include "game/gfx/matrix.h"

namespace game {

namespace {

namespace ce = char_event_effects;

constexpr uint32_t joint_matrices = 0x1D4, id_byte = 0x3B;

} // namespace

RECOMP_FUNC void char_hit_flash_emitter(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4) & 0xFF, joint = U32(ctx->r5) & 0xFF, w = U32(ctx->r6) & 0xFFFF,
                   k = U32(ctx->r7) & 0xFF;
    const uint32_t tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    // In argument order: the position halfwords, the 24 look bytes
    // +0x24..+0x3B, the sizes and their ranges, then the byte fields.
    const uint32_t args[49] = {1, 0, 0,
                               13, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 255, 255, 255, 0, 255, 0, 1, 0, 0, 0, 0,
                               170, 170, 170, 170,
                               w, k, 0, slot, 240, 80, 80, 1, 4, 0, 1, 0, 0,
                               0, joint, 0, tag, group};
    StackFrame frame(ctx, 24);
    call_function(rdram, ctx, LOOKUP_FUNC(fn::particle_emitter_create.address), args, 49);
}

RECOMP_FUNC void char_emitters_remove(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t slot = read_u8(rdram, character_data::current_slot);
    StackFrame frame(ctx, 24);
    object_walk(rdram, ctx, 0, ce::emitter_class, [&](vaddr o) {
        if (read_u8(rdram, o + ce::followed_slot) == slot) fn::object_destroy(rdram, ctx, into(o));
    });
}

RECOMP_FUNC void char_joint_beam_pair(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = read_u32(rdram, character_data::current_character);
    const vaddr matrices = read_u32(rdram, c + joint_matrices);
    if (matrices == 0) return;
    const uint32_t joint = U32(ctx->r4) == 0 ? 3 : 2;
    const vaddr m = matrices + 64 * joint;
    StackFrame frame(ctx, 0xA0);
    const vaddr p1 = frame.at(0x80), p2 = frame.at(0x8C);
    const auto f = float_bits;
    fn::mtx_xform_point(rdram, ctx, ptr(m), 0.0f, 0.0f, -20.0f, into(p1), into(p1 + 4), into(p1 + 8));
    fn::mtx_xform_point(rdram, ctx, ptr(m), 0.0f, 0.0f, -150.0f, into(p2), into(p2 + 4), into(p2 + 8));
    auto w = [&](vaddr p, uint32_t n) { return read_u32(rdram, p + 4 * n); };
    const uint32_t free_beam[28] = {0, w(p1, 0), w(p1, 1), w(p1, 2), w(p2, 0), w(p2, 1), w(p2, 2),
                                    f(40.0f), f(0.0f), f(2.0f), f(120.0f), 60, ce::beam_sprite};
    call_function(rdram, ctx, LOOKUP_FUNC(fn::class11_spawn_facing.address), free_beam, 28);
    fn::class11_spawn_facing_wrap(rdram, ctx, ptr(c), read_u8(rdram, c + id_byte), joint, -1, 0.0f, 0.0f, -39.0f, 0.0f,
                                  0.0f, -150.0f, 3, 255, 4u, 0u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_hit_flash_emitter, 0x150AFC68, 328),
    GAME_FUNC(char_emitters_remove, 0x150AFDB0, 180),
    GAME_FUNC(char_joint_beam_pair, 0x150AFE64, 472),
};
} // namespace

extern const FunctionTable char_event_effect_functions = functions;

} // namespace game
