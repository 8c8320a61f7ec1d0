/*
 * Runs a room whose objects can kill the player, and supplies the effects that go with it. The
 * room update scrolls four texture offsets, then tests contact bits of certain objects and splits
 * or breaks up the character in slot 0. Separate routines create the emitter for one half of a
 * split body and the sparks of a beam. The spark routines share a scale kept in the effect object,
 * so the init routine has to run before sparks are emitted.
 */
#include "game/behaviours/block2/ambient_effects.h"
#include "game/behaviours/block2/room_scenery.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/tables.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/common/entities.h"
#include "game/characters/player_life.h"
#include "game/effects/debris_class.h"
#include "game/effects/emitters.h"
#include "game/gfx/leaf_maths.h"
#include "game/type_effects/type_handlers.h"
#include "game/debris_effects/random_effects.h"

namespace game {

namespace {

namespace rd = room_scenery_data;

constexpr uint32_t split_ids[] = {250, 249, 248};
constexpr uint32_t break_up_id = 251;
constexpr uint32_t death_voice = 1575;
constexpr int32_t scroll_rates[4] = {40, -66, -8, 92};
constexpr uint32_t object_tag = 0x0C, object_group = 0x01, spark_scale = 0x74;

// Finds the object by id, turns its address into an index in the object table, and tests bit 0 of
// the contact mask at that index. An id that is not found counts as not triggered.
bool triggered(uint8_t* rdram, recomp_context* ctx, uint32_t id) {
    const vaddr o = U32(fn::dbobj_find(rdram, ctx, id));
    if (o == 0) return false;
    const uint32_t index = (o - read_u32(rdram, dbobjs)) / dbobj::size;
    return (read_u32(rdram, read_u32(rdram, dbobj_contact_masks) + 4 * index) & 1) != 0;
}

void death_voice_of(uint8_t* rdram, recomp_context* ctx, vaddr player) {
    fn::sound_play_character_voice(rdram, ctx, death_voice, into(player), 0x7FFF, 200, 700);
}

} // namespace

RECOMP_FUNC void hazard_room_update(uint8_t* rdram, recomp_context* ctx) {
    const int32_t t = read_s32(rdram, rd::frame_ticks);
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr w = texture_animation_data::texture_scroll_offsets + 4 * i;
        // The product is formed in 64 bits and cut to the low 32, so an offset wraps around
        // instead of overflowing a signed integer. For t = 2 the four offsets move by 80, -132,
        // -16 and 184.
        write_u32(rdram, w, U32(low32(int64_t{read_s32(rdram, w)} + int64_t{scroll_rates[i]} * t)));
    }
    const vaddr player = character_of_slot(0);
    const vaddr block = load(rdram, player, character_record::player_state);
    // The textures have already scrolled at this point, so they keep moving even when the player
    // has no state block or the byte at 0x120 rules out a new death.
    if (block == 0 || read_u8(rdram, block + 0x120) != 0) return;
    // The loop does not stop at the first hit: if two of these objects are touched in one update,
    // the cut and the voice are both requested twice.
    for (uint32_t id : split_ids) {
        if (!triggered(rdram, ctx, id)) continue;
        fn::char_cut_in_half(rdram, ctx, into(player));
        death_voice_of(rdram, ctx, player);
    }
    // This test does not depend on the loop above, so a split and a break-up can happen in the
    // same update.
    if (triggered(rdram, ctx, break_up_id)) {
        death_voice_of(rdram, ctx, player);
        fn::char_debris_effects(rdram, ctx, ptr(player), 1, 1, 1, 1, 0, 255, 1);
        fn::char_mark_finished(rdram, ctx, into(player));
        fn::func_1507CD64(rdram, ctx, into(player), 6);
    }
}

RECOMP_FUNC void split_half_pulse(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const bool second = (U32(ctx->r5) & 0xFF) != 0;
    StackFrame frame(rdram, ctx, 60);
    const vaddr p = frame.at(0);
    // Bytes the pulse leaves unset go to the emitter as zeros.
    for (uint32_t i = 0; i < 60; i += 4) write_u32(rdram, p + i, 0);
    write_u8(rdram, p + 0x00, read_u8(rdram, c + 0x3B));
    write_u32(rdram, p + 0x04, c);
    write_u8(rdram, p + 0x08, 0);
    for (uint32_t k = 0; k < 4; k++) write_f32(rdram, p + 0x0C + 4 * k, 0.0f);
    // The flag in r5 changes nothing but this sign, so the two halves get opposite offsets of 30.
    write_f32(rdram, p + 0x1C, second ? -30.0f : 30.0f);
    write_f32(rdram, p + 0x20, 0.0f);
    write_u8(rdram, p + 0x24, 2);
    write_u16(rdram, p + 0x26, 50);
    write_u16(rdram, p + 0x28, 22);
    write_u16(rdram, p + 0x2A, 2000);
    write_u16(rdram, p + 0x2C, 0);
    write_u8(rdram, p + 0x2E, 6);
    write_u8(rdram, p + 0x2F, 7);
    write_u8(rdram, p + 0x30, 255);
    write_f32(rdram, p + 0x34, read_f32(rdram, rd::pulse_float));
    write_u8(rdram, p + 0x38, 0);
    write_u8(rdram, p + 0x39, 255);
    fn::effect_class41_create(rdram, ctx, ptr(p), 0);
}

RECOMP_FUNC void beam_spark_scale_init(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const float r = fn::rand_unit(rdram, ctx);
    // A draw of 0 gives 350 and a draw of 1 gives 500, each times the first beam float. The result
    // is stored once per object, so its sparks share one scale.
    write_f32(rdram, e + spark_scale, (r * 150.0f + 350.0f) * read_f32(rdram, rd::beam_floats));
    ctx->r2 = 1;
}

RECOMP_FUNC void beam_spark_emit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), b = U32(ctx->r5), va = U32(ctx->r6), vb = U32(ctx->r7);
    const float t = arg_float(rdram, ctx, 4);
    const vaddr e = arg_word(rdram, ctx, 5);
    StackFrame frame(rdram, ctx, 24);
    const vaddr start = frame.at(0), velocity = frame.at(12);
    const float scale = read_f32(rdram, e + spark_scale);
    for (uint32_t k = 0; k < 3; k++) {
        // Both ends of the beam are moved along their own velocities by t first. The spark then
        // starts at the moved first end and heads for the moved second end, with a speed
        // proportional to the distance between them.
        const float s = read_f32(rdram, a + 4 * k) + read_f32(rdram, va + 4 * k) * t;
        const float f = read_f32(rdram, b + 4 * k) + read_f32(rdram, vb + 4 * k) * t;
        write_f32(rdram, start + 4 * k, s);
        write_f32(rdram, velocity + 4 * k, (f - s) * scale);
    }
    // The random values are drawn in declarations, which run from left to right. Drawn inside the
    // call below, their order would be unspecified in C++ and the fields could swap values.
    const float r1 = fn::rand_unit(rdram, ctx), r2 = fn::rand_unit(rdram, ctx);
    const uint32_t u1 = U32(fn::rand_u32(rdram, ctx)), u2 = U32(fn::rand_u32(rdram, ctx));
    auto f = [&](uint32_t i) { return read_f32(rdram, rd::beam_floats + 4 * i); };
    // The two integer draws give 35 to 50 for the first value and 100 to 255 for the second.
    fn::effect_burst_random(rdram, ctx, 0, ptr(start), ptr(velocity), r1 * 61.0f + 60.0f, f(1), f(2), r2 * f(3) + f(4),
                            (u1 & 15) + 35, u2 % 156 + 100, 30, 8, 0, read_u8(rdram, e + object_tag),
                            read_u8(rdram, e + object_group));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(hazard_room_update, 0x150D0E90, 0),
    GAME_FUNC(split_half_pulse, 0x150D10E4, 0),
    GAME_FUNC(beam_spark_scale_init, 0x150D11B4, 0),
    GAME_FUNC(beam_spark_emit, 0x150D1204, 0),
};
} // namespace

extern const FunctionTable hazard_room_functions = functions;

} // namespace game
