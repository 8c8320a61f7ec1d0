/*
 * Shows a player stat as one or two digits on a backdrop that slides across the screen and back.
 * Creation reads the stat once and stores a countdown and the addresses of the backdrop and digits
 * in the payload of a handler object; update then repositions those parts from the countdown. When
 * the countdown runs out or the game is paused, update only marks the handler as expired, and the
 * two destroy functions remove the parts before the handler itself. A new popup first broadcasts
 * an end event, which the message function answers by destroying its popup.
 */
#include "game/fire_effects/stat_counter_popup.h"

#include <algorithm>
#include <utility>

#include "game/behaviours/common/handler_objects.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/attach_effects/lit_effects.h"
#include "game/attach_effects/screen_template.h"
#include "game/characters/player_stats.h"
#include "game/hud/trig.h"
#include "game/menus/iris.h"
#include "game/menus/screen_fades.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace sp = stat_popup;

// Offsets in the live effects, not in the templates filled below: the backdrop's x and y are
// template offsets 0x44 and 0x48 moved up by 0x10, and the digits' are 0x00 and 0x04 moved by the
// same amount.
constexpr vaddr backdrop_tail = 0x120, backdrop_x = 0x54, backdrop_y = 0x58;
constexpr vaddr digit_x = 0x10, digit_y = 0x14;

bool hud_raised(uint8_t* rdram) { return read_u8(rdram, sp::hud_state) != 0; }
// The two heights run in opposite directions: a nonzero HUD state takes the backdrop from 79 to 32
// and the digits from -62 to -15, 47 units each. Change one pair and the other must follow, or the
// digits leave the backdrop.
float backdrop_height(uint8_t* rdram) { return hud_raised(rdram) ? 32.0f : 79.0f; }
float digit_height(uint8_t* rdram) { return hud_raised(rdram) ? -15.0f : -62.0f; }

// Clears whole words, so a size that is not a multiple of 4 is rounded up: 88 clears 22 words, but
// 90 would clear 92 bytes.
void zero(uint8_t* rdram, vaddr at, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, at + i, 0);
}

vaddr make_backdrop(uint8_t* rdram, recomp_context* ctx, uint32_t tag, uint32_t group) {
    StackFrame frame(rdram, ctx, 88);
    const vaddr t = frame.at(0);
    // Template fields that are not set below must reach the create call as zero, not as stack
    // leftovers.
    zero(rdram, t, 88);
    const uint8_t head[] = {0xC0, 0xFF, 5, 3, 0};
    for (uint32_t i = 0; i < sizeof head; i++) write_u8(rdram, t + i, head[i]);
    write_u16(rdram, t + 0x06, sp::life);
    const std::pair<uint32_t, uint32_t> words[] = {{0x08, 163},       {0x0C, 8},  {0x10, 0x00100000},
                                                   {0x14, 0x00200004}, {0x18, 0x00060601}, {0x1C, 1},
                                                   {0x20, 56},        {0x24, 128}, {0x28, 32}};
    for (auto [at, v] : words) write_u32(rdram, t + at, v);
    write_u8(rdram, t + 0x2D, 8);
    for (uint32_t i = 0x30; i < 0x38; i++) write_u8(rdram, t + i, 255);
    write_u8(rdram, t + 0x41, 1);
    // Only a starting x; update replaces it, and the digits' -500, once its waits are over.
    write_f32(rdram, t + 0x44, 300.0f);
    write_f32(rdram, t + 0x48, backdrop_height(rdram));
    write_f32(rdram, t + 0x4C, 0.0f);
    write_u16(rdram, t + 0x54, 1);
    write_u16(rdram, t + 0x56, 255);
    // The 20 is the size of the extra tail, which the caller fills with a 12-byte vector and two
    // 4-byte scales.
    return U32(fn::lit_matrix_effect_create(rdram, ctx, ptr(t), 0u, 1.0f, 0u, 0u, 20u, tag, group));
}

vaddr make_digit(uint8_t* rdram, recomp_context* ctx, int32_t digit, uint32_t tag, uint32_t group) {
    StackFrame frame(rdram, ctx, 88);
    const vaddr t = frame.at(0);
    zero(rdram, t, 88);
    write_f32(rdram, t + 0x00, -500.0f);
    write_f32(rdram, t + 0x04, digit_height(rdram));
    write_f32(rdram, t + 0x08, 16.0f);
    write_f32(rdram, t + 0x0C, 16.0f);
    // The table holds one 32-bit entry per digit, of which the low byte is kept. The digit is not
    // range-checked, so shown_max must stay at or below 99 for the tens to be a valid index.
    write_u8(rdram, t + 0x10, static_cast<uint8_t>(read_u32(rdram, sp::digit_looks + 4 * static_cast<uint32_t>(digit))));
    write_u16(rdram, t + 0x12, sp::life);
    write_u16(rdram, t + 0x14, 0x0020);
    write_u16(rdram, t + 0x16, 1);
    write_u16(rdram, t + 0x18, 255);
    for (uint32_t i = 0x1B; i <= 0x23; i++) write_u8(rdram, t + i, 255);
    write_u32(rdram, t + 0x28, 0x00200004);
    write_u32(rdram, t + 0x2C, 0x009F0601);
    write_u32(rdram, t + 0x30, 25);
    write_u32(rdram, t + 0x34, 19);
    write_u32(rdram, t + 0x38, 128);
    write_u32(rdram, t + 0x3C, 32);
    write_f32(rdram, t + 0x48, 1.0f);
    write_f32(rdram, t + 0x4C, 1.0f);
    return U32(fn::effect_template_create(rdram, ctx, ptr(t), 0u, nullptr, 0u, 0u, tag, group));
}

// Sets the handler's own timer, not the one in the payload, and adds the flag without disturbing
// the others. Nothing is freed here.
void end_now(uint8_t* rdram, vaddr handler) {
    store(rdram, handler, simple_object::timer, int16_t{-1});
    store(rdram, handler, simple_object::flags,
          static_cast<uint8_t>(load(rdram, handler, simple_object::flags) | simple_object::counts_down));
}

} // namespace

RECOMP_FUNC void stat_counter_popup_create(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t tag = U32(ctx->r4) & 0xFF, group = U32(ctx->r5);
    // Has to come before the spawn, or the new handler could receive the event too and be
    // destroyed.
    fn::broadcast_event(rdram, ctx, ptr(0u), sp::end_event);
    // The number shown is one less than the stat: 13 becomes 12, split into tens 1 and units 2, if
    // shown_max allows it.
    const int32_t n = static_cast<int32_t>(U32(fn::func_150859AC(rdram, ctx, 0u, sp::stats_field)));
    // A stat below 1 shows 0 as well: the counter never shows negatives.
    const int32_t shown = std::clamp(n != 0 ? n - 1 : 0, 0, sp::shown_max);
    const int32_t tens = shown / 10, units = shown % 10;
    const vaddr handler = U32(fn::spawn_simple_object(rdram, ctx, sp::life, 0xFFFFFFFFu, sp::update_index, 0xFFFFFFFFu,
                                                      0u, sp::handler_kind, sp::payload_size, tag, group));
    if (handler == 0) return;
    const vaddr p = handler + simple_object::payload;
    // This also clears the started bit, so the first update goes through its waits.
    zero(rdram, p, sp::payload_size);
    write_f32(rdram, p + sp::timer, sp::show_time);
    // The sine for the resting position is worked out once; update uses it between the two slides.
    write_f32(rdram, p + sp::hold, fn::sinf(rdram, ctx, read_f32(rdram, sp::hold_angle)));
    const vaddr backdrop = make_backdrop(rdram, ctx, tag, group);
    write_u32(rdram, p + sp::backdrop, backdrop);
    // A failed backdrop is not fatal: its address stays 0, which update and destroy skip, and the
    // digits are still made.
    if (backdrop != 0) {
        for (uint32_t i = 0; i < 12; i += 4)
            write_u32(rdram, backdrop + backdrop_tail + i, read_u32(rdram, sp::tail_vector + i));
        const float scale = read_f32(rdram, sp::tail_scale);
        write_f32(rdram, backdrop + backdrop_tail + 12, scale);
        write_f32(rdram, backdrop + backdrop_tail + 16, scale);
    }
    // Below 10 the units go in digit_a, so a lone digit takes the left place instead of the
    // middle.
    if (tens == 0) {
        write_u32(rdram, p + sp::digit_a, make_digit(rdram, ctx, units, tag, group));
        write_u32(rdram, p + sp::digit_b, 0);
    } else {
        write_u32(rdram, p + sp::digit_a, make_digit(rdram, ctx, tens, tag, group));
        write_u32(rdram, p + sp::digit_b, make_digit(rdram, ctx, units, tag, group));
    }
}

RECOMP_FUNC void stat_counter_popup_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr handler = U32(ctx->r4), p = handler + simple_object::payload;
    if (read_u8(rdram, sp::paused_b) != 0 || read_u8(rdram, sp::paused) != 0) return end_now(rdram, handler);
    // Until the started bit is set, every return leaves the timer alone, so time spent waiting is
    // not taken off the show. Once it is set, these conditions are not looked at again; only the
    // pause test above still applies.
    if ((read_u8(rdram, p + sp::started) & 1) == 0) {
        if (read_u8(rdram, sp::cutscene_flag) == 1) return;
        if (fn::iris_is_clear(rdram, ctx, 0u) == 0) return;
        if (fn::fade_level(rdram, ctx, 0u) != 0) return;
        if (read_u8(rdram, sp::transition_byte) != 0) return;
        write_u8(rdram, p + sp::started, static_cast<uint8_t>(read_u8(rdram, p + sp::started) | 1));
    }
    const float t = read_f32(rdram, p + sp::timer);
    const auto f = [&](vaddr a) { return read_f32(rdram, a); };
    float s = read_f32(rdram, p + sp::hold);
    // The timer runs down, so despite the constants' names the second branch covers the start of
    // the show and the first one its end. At t equal to show_time the second angle is 0, and as t
    // nears 0 so does the first, which gives the same x at both ends.
    if (t < f(sp::slide_in_below)) {
        s = fn::sinf(rdram, ctx, t * f(sp::slide_in_a) * f(sp::slide_in_b));
    } else if (t > f(sp::slide_out_above)) {
        s = fn::sinf(rdram, ctx, (sp::show_time - t) * f(sp::slide_out_a) * f(sp::slide_out_b));
    }
    // With s at 0 x is 150; with s at 1 it is 65, which puts the digits at 65 + 48 - 12 = 101 and
    // at 125.
    const float x = 150.0f - 85.0f * s;
    if (const vaddr b = read_u32(rdram, p + sp::backdrop); b != 0) {
        write_f32(rdram, b + backdrop_x, x);
        write_f32(rdram, b + backdrop_y, backdrop_height(rdram));
    }
    const float offsets[] = {-12.0f, 12.0f};
    for (uint32_t i = 0; i < 2; i++) {
        const vaddr d = read_u32(rdram, p + (i == 0 ? sp::digit_a : sp::digit_b));
        if (d == 0) continue;
        write_f32(rdram, d + digit_x, x * 1.0f + 48.0f + offsets[i]);
        write_f32(rdram, d + digit_y, digit_height(rdram));
    }
    // The position above used the time before this subtraction. A rest of exactly 0 still gets
    // another update, since only a negative one ends the show.
    const float left = t - read_f32(rdram, sp::frame_time);
    write_f32(rdram, p + sp::timer, left);
    if (left < 0.0f) end_now(rdram, handler);
}

// Reads the part addresses from the payload, so it must run while the handler still exists. It
// does not clear them, so it should run once per handler.
RECOMP_FUNC void stat_counter_popup_destroy_children(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4) + simple_object::payload;
    const vaddr backdrop = read_u32(rdram, p + sp::backdrop);
    // A backdrop that was never made has nothing to destroy.
    if (backdrop != 0) fn::object_destroy(rdram, ctx, into(backdrop));
    for (const vaddr at : {sp::digit_a, sp::digit_b})
        if (const vaddr d = read_u32(rdram, p + at); d != 0) fn::object_destroy(rdram, ctx, into(d));
}

RECOMP_FUNC void stat_counter_popup_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    // Copied out of r4 first, because nested calls pass their own arguments through the same
    // registers.
    const vaddr handler = U32(ctx->r4);
    fn::stat_counter_popup_destroy_children(rdram, ctx, ptr(handler));
    fn::simple_object_destroy_retire(rdram, ctx, into(handler));
}

RECOMP_FUNC void stat_counter_popup_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr handler = U32(ctx->r4);
    fn::stat_counter_popup_destroy_children(rdram, ctx, ptr(handler));
    fn::simple_object_destroy_free(rdram, ctx, ptr(handler));
}

RECOMP_FUNC void stat_counter_popup_message(uint8_t* rdram, recomp_context* ctx) {
    if ((U32(ctx->r6) & 0xFF) == sp::end_event) fn::object_destroy(rdram, ctx, into(U32(ctx->r4)));
}

namespace {
// Each row gives a function, its address and its length in bytes: 0x151BF340 plus 1244 is
// 0x151BF81C, where the next row starts.
const GameFunction functions[] = {
    GAME_FUNC(stat_counter_popup_create, 0x151BF340, 1244),
    GAME_FUNC(stat_counter_popup_update, 0x151BF81C, 784),
    GAME_FUNC(stat_counter_popup_destroy_children, 0x151BFB2C, 120),
    GAME_FUNC(stat_counter_popup_destroy_retire, 0x151BFBA4, 44),
    GAME_FUNC(stat_counter_popup_destroy_free, 0x151BFBD0, 44),
    GAME_FUNC(stat_counter_popup_message, 0x151BFBFC, 68),
};
} // namespace

// Without extern a const at namespace scope would be private to this source file.
extern const FunctionTable stat_counter_popup_functions = functions;

} // namespace game
