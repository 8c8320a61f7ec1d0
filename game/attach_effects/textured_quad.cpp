/*
 * Runs and draws one textured quad kept in an object record. The update counts down an optional
 * timer, runs an optional per-frame callback and advances the sprite animation; when the effect
 * ends, an end callback can still keep the object. Drawing reads the same record, mixes its two
 * stored colours, sets the render state and emits two triangles over the quad's own four vertices.
 */
#include "game/attach_effects/textured_quad.h"

#include "game/attach_effects/external_routines.h"
#include "game/characters/character_frame.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/modes/object_lists.h"
#include "game/behaviours/common/sprite_colours.h"

namespace game {

namespace {

namespace tq = textured_quad;
namespace td = textured_quad_data;

constexpr uint32_t load_four_vertices = 0x01004008;
constexpr uint32_t triangle_0_1_2 = 0x05000204, triangle_0_2_3 = 0x05000406;
constexpr uint32_t othermode_high = 0x80000 | 0x2CA0, two_cycle_bit = 0x100000;

// The callback an index names; none for -1 (or an empty entry).
vaddr callback_at(uint8_t* rdram, vaddr table, int8_t index) {
    // The index is sign extended and scaled by the 4-byte entry size, so index 3 reads the word at
    // table + 12.
    return index == -1 ? 0 : read_u32(rdram, table + 4 * static_cast<uint32_t>(int32_t{index}));
}

uint32_t byte_word(uint8_t* rdram, vaddr at) { return read_u8(rdram, at); }
uint32_t colour_word(uint8_t* rdram, vaddr at) { return static_cast<uint32_t>(int32_t{read_s16(rdram, at)}); }

// The primitive or environment colour of the two colours at `out` (four s16).
void blend(uint8_t* rdram, recomp_context* ctx, const auto& routine, vaddr out, vaddr quad, RecordField<uint8_t> mode) {
    const vaddr a = quad + tq::colour_a, b = quad + tq::colour_b;
    routine(rdram, ctx, into(out), into(out + 2), into(out + 4), into(out + 6), byte_word(rdram, a),
            byte_word(rdram, a + 1), byte_word(rdram, a + 2), byte_word(rdram, a + 3), byte_word(rdram, b),
            byte_word(rdram, b + 1), byte_word(rdram, b + 2), byte_word(rdram, b + 3),
            uint32_t{load(rdram, quad, tq::mix_level)}, uint32_t{load(rdram, quad, mode)});
}

} // namespace

RECOMP_FUNC void sprite_quad_effect_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr quad = U32(ctx->r4);
    bool ended = false;
    if (load(rdram, quad, tq::flags) & tq::timed) {
        // Only a value below zero ends the effect, so landing exactly on 0 does not: 2 minus 2
        // ticks gives 0 and carries on, and the next 2 ticks give -2.
        const int16_t left =
            static_cast<int16_t>(load(rdram, quad, tq::timer) - read_s32(rdram, character_frame::frame_ticks));
        store(rdram, quad, tq::timer, left);
        ended = left < 0;
    }
    if (!ended) {
        const vaddr each_frame = callback_at(rdram, td::frame_callbacks, load(rdram, quad, tq::frame_callback));
        // Zero from the callback asks for the end. With a speed set, the animation result below
        // replaces that answer, though the callback has still run.
        ended = each_frame != 0 && call_address(rdram, ctx, each_frame, quad) == 0;
        // A running animation alone decides whether the effect ends.
        if (load(rdram, quad, tq::speed) != 0) {
            ended = fn::sprite_anim_advance(rdram, ctx, uint32_t{load(rdram, quad, tq::texture)}, into(quad + tq::speed),
                                            into(quad + tq::phase), uint32_t{load(rdram, quad, tq::anim_mode)}) != 0;
        }
    }
    if (!ended) return;
    const vaddr at_end = callback_at(rdram, td::end_callbacks, load(rdram, quad, tq::end_callback));
    // Nonzero from the end callback agrees to the destruction; zero keeps the object, and later
    // updates run on it as before.
    if (at_end == 0 || call_address(rdram, ctx, at_end, quad) != 0) {
        fn::object_destroy(rdram, ctx, into(quad));
    }
}

// contract: 3 words -> v0; writes a0
RECOMP_FUNC void sprite_quad_effect_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const vaddr quad = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 24);
    // Each colour is four s16, so the two fill bytes 0 to 15 and the sync byte follows. Its
    // address goes to several state routines in turn, which therefore share one value.
    const vaddr prim = frame.at(0), env = frame.at(8), sync = frame.at(16);
    write_u8(rdram, sync, 1);
    blend(rdram, ctx, fn::func_151441A4, prim, quad, tq::prim_blend);
    blend(rdram, ctx, fn::func_151442FC, env, quad, tq::env_blend);
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), load(rdram, quad, tq::geometry_set),
                                      load(rdram, quad, tq::geometry_clear)));
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), colour_word(rdram, env), colour_word(rdram, env + 2),
                                  colour_word(rdram, env + 4), colour_word(rdram, env + 6), into(sync)));
    dl = U32(fn::rs_set_prim_color(rdram, ctx, into(dl), 0u, 0u, colour_word(rdram, prim), colour_word(rdram, prim + 2),
                                   colour_word(rdram, prim + 4), colour_word(rdram, prim + 6), into(sync)));
    const uint32_t texture = load(rdram, quad, tq::texture);
    dl = U32(fn::rs_set_texture(rdram, ctx, into(dl), ptr(td::sprite_textures + td::sprite_texture_size * texture),
                                static_cast<uint32_t>(load(rdram, quad, tq::phase)), 0u, 0u, 0u, texture, 0u, nullptr,
                                into(sync), 3u));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), uint32_t{load(rdram, quad, tq::combine)}, into(sync)));
    const uint32_t high = ((load(rdram, quad, tq::flags) & tq::two_cycle) ? two_cycle_bit : 0u) | othermode_high |
                          read_u32(rdram, td::tlut_mode_bits);
    // An entry is a pair of words, so entry 3 starts 24 bytes in. Both words are combined into the
    // low mode word.
    const vaddr mode = td::render_mode_pairs + 8 * uint32_t{load(rdram, quad, tq::render_mode)};
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), high, read_u32(rdram, mode) | read_u32(rdram, mode + 4),
                                  into(sync)));
    // Triangle commands hold vertex numbers doubled: 0x05000406 has 0, 4 and 6 for corners 0, 2
    // and 3. The vertex command carries an address inside the quad, not a copy, so the object must
    // stay in place until the list has been run.
    const uint32_t commands[6] = {load_four_vertices, quad + tq::vertices, triangle_0_1_2, 0, triangle_0_2_3, 0};
    for (uint32_t i = 0; i < 6; i++) write_u32(rdram, dl + 4 * i, commands[i]);
    ctx->r2 = reg_of(dl + 24);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(sprite_quad_effect_update, 0x1515BAE0, 272),
    GAME_FUNC(sprite_quad_effect_draw, 0x1515BBF0, 608),
};
} // namespace

extern const FunctionTable textured_quad_functions = functions;

} // namespace game
