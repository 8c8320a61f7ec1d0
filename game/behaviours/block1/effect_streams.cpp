/*
 * Drives two kinds of short-lived effects from handler objects. A point emitter holds a copied
 * position and a fractional accumulator; its update adds a random rate times the frame time and
 * turns the whole units into puffs, with a PuffLook supplying the numbers. The twin sprite stream
 * counts two 16-bit timers down in ticks, creates a sprite when one drops below zero and then
 * redraws that timer. Both build their templates in a temporary stack frame and hand the handler's
 * bytes +0x0C and +0x01 on to what they create.
 */
#include "game/behaviours/block1/effect_streams.h"

#include <algorithm>

#include "burst_kit.h"
#include "point_puffs.h"
#include "game/tables.h"
#include "game/attach_effects/screen_template.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/debris_effects/pickers.h"
#include "game/effects/template_effects.h"
#include "game/kernel/standard_library.h"

namespace game {

namespace {

namespace es = effect_streams;
using block1_bursts::Fill;
using block1_puffs::PuffLook;

namespace at {
inline constexpr vaddr frame_time = 0x800BE9A4;            // float
inline constexpr vaddr frame_ticks = 0x800BE9E4;           // s32
} // namespace at

// Rates and looks from the game's read-only data.
namespace k {
inline constexpr vaddr point_rate_range = 0x8009F7B8, point_rate_scale = 0x8009F7BC, point_tail = 0x8009F7C0,
                       point_size_factor = 0x8009F7C4, point_gravity_base = 0x8009F7C8, point_gravity_range = 0x8009F7CC;
inline constexpr vaddr sway_phase = 0x8009F7D0, sway_rate = 0x8009F7D4;
} // namespace k

// A zero address in a look selects the literal paired with it. The rate base here is therefore
// 1352.0 itself, while the rate's range and scale are read from game memory at each update.
constexpr PuffLook ember_puffs = {
    0, 1352.0f, k::point_rate_range, k::point_rate_scale, 0,
    {199, 120, 8, 255, 48, 14, 0}, 70, 3, 70, k::point_size_factor, 0x0080DE07,
    11.0f, k::point_tail, k::point_gravity_range, k::point_gravity_base, 80, 50,
    0, 0, 71.0f, 80.0f,
};

float unit(uint8_t* rdram, recomp_context* ctx) { return draw_unit(rdram, ctx); }

// The 88-byte sprite template's parts both streams share.
void sprite_common(const Fill& t, int16_t life, uint16_t flags, int32_t alpha, uint32_t stream) {
    // Offsets below 0x12 are left to the caller, since the two streams place and size their
    // sprites differently.
    t.h(0x12, life);
    t.h(0x14, flags);
    t.h(0x16, 1);
    t.h(0x18, 255);
    // Nine bytes go in from 0x1B, so the alpha argument, fourth in the list, lands at 0x1E.
    t.bytes(0x1B, {255, 255, 255, alpha, 255, 255, 255, 255, 255});
    // Stream 1 gets 84 here and 10 at 0x41; any other value of stream gets 85 and 7.
    t.words(0x28, {0x00200004, 0x001F0601, 25, stream == 1 ? 84u : 85u, 128, 32});
    t.b(0x41, stream == 1 ? 10 : 7);
}

} // namespace

namespace block1_puffs {

// Adds this update's share to the accumulator and emits one puff each time it still exceeds 1. At
// 3.5 it emits three and keeps 0.5; at exactly 2.0 it emits one and keeps 1.0, because the test is
// strict.
void emit_point_puffs(uint8_t* rdram, recomp_context* ctx, vaddr o, const PuffLook& look) {
    auto data = [&](vaddr a, float otherwise) { return a != 0 ? read_f32(rdram, a) : otherwise; };
    const float base = data(look.rate_base_at, look.rate_base);
    float acc = read_f32(rdram, o + accumulator) +
                (base + unit(rdram, ctx) * read_f32(rdram, look.rate_range)) * data(look.rate_scale_at, 1.0f) *
                    read_f32(rdram, at::frame_time);
    // Stored before the early return, so that small shares from several updates can add up to a
    // puff.
    write_f32(rdram, o + accumulator, acc);
    if (!(acc > 1.0f)) return;
    StackFrame frame(rdram, ctx, 0xB0);
    // The 16-byte tail ends at 0x30, where the 112-byte template starts, and that ends at 0xA0,
    // inside the 0xB0 frame. Growing either one means moving the other offsets too.
    const Fill tail(rdram, frame.at(0x20), 16);
    const Fill t(rdram, frame.at(0x30), 112);
    // What is written before the loop stays the same for the puffs of this update; the loop
    // rewrites just the fields that vary from puff to puff.
    t.w(0x00, 0x00200005);
    t.h(0x08, 0x5103);
    for (uint32_t i = 0; i < 7; i++) t.b(0x14 + i, look.colours[i]);
    t.b(0x1C, 255);
    t.b(0x1D, 108);
    t.h(0x1E, look.fade_start);
    t.h(0x20, look.fade_rate);
    t.h(0x22, look.size_start);
    t.copy(0x24, look.size_factor);
    for (uint32_t i = 0; i < 12; i += 4) t.w(0x30 + i, read_u32(rdram, o + point + i));
    t.bytes(0x60, {8, 6, 22, 255, 255, 0});
    tail.copy(0x0C, look.tail_float);
    const uint32_t tag = read_u8(rdram, o + 0x0C), group = read_u8(rdram, o + 0x01);
    while (acc > 1.0f) {
        tail.b(0x02, draw_range(rdram, ctx, 4, 4));
        tail.b(0x03, draw_range(rdram, ctx, 4, 4));
        tail.f(0x04, unit(rdram, ctx) * look.tail_spread);
        tail.f(0x08, unit(rdram, ctx) * look.tail_spread);
        t.f(0x54, unit(rdram, ctx) * read_f32(rdram, look.gravity_range) + read_f32(rdram, look.gravity_base));
        uint32_t flags = look.flags;
        // Each bit has its own draw, so a puff can get both, one or neither on top of the look's
        // fixed flags.
        if ((draw_u32(rdram, ctx) & 1) != 0) flags |= 0x80;
        if ((draw_u32(rdram, ctx) & 1) != 0) flags |= 0x40;
        t.w(0x58, flags);
        t.b(0x1B, draw_range(rdram, ctx, 100, 100));
        t.h(0x0A, draw_range(rdram, ctx, look.life_base, look.life_range));
        const float size = unit(rdram, ctx) * data(look.size_range_at, look.size_range) + data(look.size_base_at, look.size_base);
        // One draw fills both words, which keeps the two equal.
        t.f(0x28, size);
        t.f(0x2C, size);
        // The 16 matches the tail's size; the tail itself is written at +0xA8 of the new effect
        // afterwards.
        const vaddr e = U32(fn::effect_from_template(rdram, ctx, ptr(t.base), look.effect_kind, nullptr, 16u, tag, group));
        // Both branches move the same 16 bytes; the look decides whether the game's own memcpy
        // routine is called to do it. With no effect made, the tail is dropped.
        if (e != 0 && look.tail_by_memcpy) {
            fn::memcpy(rdram, ctx, into(e + 0xA8), ptr(tail.base), 16u);
        } else if (e != 0) {
            for (uint32_t i = 0; i < 16; i += 4) write_u32(rdram, e + 0xA8 + i, read_u32(rdram, tail.base + i));
        }
        // Taken off even when no effect was made, so the loop ends and a failed puff is not
        // retried.
        acc -= 1.0f;
    }
    write_f32(rdram, o + accumulator, acc);
}

} // namespace block1_puffs

// The point routines' last two words are not read.
// contract: 4 words -> v0
RECOMP_FUNC void point_effect_emitter_spawn_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr source = U32(ctx->r4), p = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x30);
    const uint32_t timer = static_cast<uint32_t>(draw_range(rdram, ctx, 69, 132));
    const vaddr h = U32(fn::spawn_simple_object(rdram, ctx, timer, 0xFFFFFFFFu, uint32_t{es::point_update_handler},
                                                0xFFFFFFFFu, 1u, 0u, es::point_payload,
                                                uint32_t{read_u8(rdram, source + 0x0C)},
                                                uint32_t{read_u8(rdram, source + 0x01)}));
    if (h != 0) {
        // The emitter keeps its own copy of the point, so it stays put if the caller's vector
        // changes later.
        for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, h + block1_puffs::point + i, read_u32(rdram, p + i));
        // The first update adds to this value, so it has to start from a known zero.
        write_f32(rdram, h + block1_puffs::accumulator, 0.0f);
    }
    ctx->r2 = h != 0 ? 1 : 0;
}

RECOMP_FUNC void point_effect_emitter_update_b(uint8_t* rdram, recomp_context* ctx) {
    block1_puffs::emit_point_puffs(rdram, ctx, U32(ctx->r4), ember_puffs);
}

// Each stream fires at most once an update, whatever the elapsed ticks; a
// sprite's life is cut to what is left of its handler's own.
RECOMP_FUNC void twin_sprite_stream_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr h = U32(ctx->r4);
    const int32_t ticks = read_s32(rdram, at::frame_ticks);
    const int16_t left = read_s16(rdram, h + 0x0E);
    const uint32_t tag = read_u8(rdram, h + 0x0C), group = read_u8(rdram, h + 0x01);
    StackFrame frame(rdram, ctx, 0xA0);
    // The countdown fires only below zero: 3 left minus 3 ticks gives 0 and waits, while minus 4
    // gives -1 and fires.
    const int16_t t1 = static_cast<int16_t>(read_s16(rdram, h + es::timer_1) - ticks);
    write_u16(rdram, h + es::timer_1, static_cast<uint16_t>(t1));
    if (t1 < 0) {
        const Fill tail(rdram, frame.at(0x20), 16);
        // A unit draw of 0.25 gives 70 - 140 = -70. These four values travel in the tail that goes
        // with the sway routine; the template's own 0x00 and 0x04 are not written for this stream.
        tail.f(0x00, unit(rdram, ctx) * 280.0f - 140.0f);
        tail.f(0x04, unit(rdram, ctx) * 50.0f);
        tail.f(0x08, 2.0f * unit(rdram, ctx) * read_f32(rdram, k::sway_phase));
        tail.f(0x0C, unit(rdram, ctx) * read_f32(rdram, k::sway_rate));
        const Fill t(rdram, frame.at(0x30), sprite_template::size);
        t.f(0x08, 1.0f);
        t.f(0x0C, 115.0f);
        t.b(0x10, 255);
        // With 12 left on the handler and a draw of 35, the sprite gets a life of 12.
        const int16_t life = static_cast<int16_t>(std::min<int32_t>(draw_range(rdram, ctx, 20, 70), left));
        sprite_common(t, life, 0x21, draw_range(rdram, ctx, 40, 70), 1);
        const vaddr e = U32(fn::effect_template_create(rdram, ctx, ptr(t.base), uint32_t{es::sway_routine}, nullptr, 0u,
                                                       16u, tag, group));
        if (e != 0) {
            for (uint32_t i = 0; i < 16; i += 4) write_u32(rdram, e + es::sway_tail + i, read_u32(rdram, tail.base + i));
        }
        // Redrawn whether or not an effect was made. The new value replaces the overshoot instead
        // of absorbing it, so a long frame does not bring the next sprite forward.
        write_u16(rdram, h + es::timer_1, static_cast<uint16_t>(draw_range(rdram, ctx, 45, 40)));
    }
    const int16_t t2 = static_cast<int16_t>(read_s16(rdram, h + es::timer_2) - ticks);
    write_u16(rdram, h + es::timer_2, static_cast<uint16_t>(t2));
    if (t2 < 0) {
        // Uses the same frame area as the first stream's template, which is finished with by now.
        const Fill t(rdram, frame.at(0x30), sprite_template::size);
        t.f(0x00, unit(rdram, ctx) * 280.0f - 140.0f);
        t.f(0x04, unit(rdram, ctx) * 200.0f - 100.0f);
        // One draw sets both 0x08 and 0x0C, from 1 to 3, where the first stream has the fixed pair
        // 1 and 115.
        const float q = unit(rdram, ctx) * 2.0f + 1.0f;
        t.f(0x08, q);
        t.f(0x0C, q);
        t.b(0x10, static_cast<int32_t>(U32(fn::look_pick3_bytes(rdram, ctx))));
        const int16_t life = static_cast<int16_t>(std::min<int32_t>(draw_range(rdram, ctx, 5, 6), left));
        uint16_t flags = 0x21;
        if (draw_u32(rdram, ctx) != 0) flags |= 2;
        if (draw_u32(rdram, ctx) != 0) flags |= 4;
        sprite_common(t, life, flags, draw_range(rdram, ctx, 80, 120), 2);
        // No routine and no tail are passed for this stream, so the returned effect is not needed.
        fn::effect_template_create(rdram, ctx, ptr(t.base), 0u, nullptr, 0u, 0u, tag, group);
        write_u16(rdram, h + es::timer_2, static_cast<uint16_t>(draw_range(rdram, ctx, 3, 10)));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(point_effect_emitter_update_b, 0x150AF328, 956),
    GAME_FUNC(twin_sprite_stream_update, 0x150AF7C4, 1072),
    GAME_FUNC(point_effect_emitter_spawn_b, 0x150B1EE0, 176),
};
} // namespace

// A const at namespace scope is local to its source file by default; extern lets other files link
// to the table.
extern const FunctionTable effect_stream_functions = functions;

} // namespace game
