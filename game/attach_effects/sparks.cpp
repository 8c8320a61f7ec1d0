/*
 * Emits sparks at random points of a room table by way of a flat record that is split between two
 * effects. The periodic update runs down a countdown, picks a point and asks for both a spark and
 * a light flash there. The spark routine builds the record on the emulated stack from fixed
 * numbers, data words and random draws, then hands it to the burst routine, which copies one part
 * into a streak burst and another into an effect template. The routines share one random sequence,
 * so the order of the draws decides the values each field gets.
 */
#include "game/attach_effects/sparks.h"

#include "game/attach_effects/external_routines.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/lights/timed_flash.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/effects/template_effects.h"

namespace game {

namespace {

namespace sf = spark_flash_record;
namespace rs = room_sparks;
namespace rsd = room_spark_data;


// (record offset, template offset, bytes) of what goes to the template.
struct Move {
    // Both offsets are in bytes, each counted from the start of its own structure.
    uint32_t from, to, bytes;
};
// The last entry sends the 12-byte point at the head of the record to 0x30. The other entries
// start at 0x47, just past the last byte the burst takes (0x32 + 0x15 = 0x47), so the point is the
// one part of the record that both effects receive.
constexpr Move template_moves[] = {
    {0x47, 0x1D, 1}, {0x48, 0x08, 2}, {0x4C, 0x00, 4}, {0x50, 0x04, 4}, {0x54, 0x0A, 2}, {0x58, 0x0C, 4},
    {0x5C, 0x10, 4}, {0x60, 0x14, 7}, {0x67, 0x1B, 2}, {0x6C, 0x28, 4}, {0x70, 0x2C, 4}, {0x74, 0x1E, 2},
    {0x76, 0x20, 2}, {0x78, 0x22, 2}, {0x7C, 0x24, 4}, {0x80, 0x58, 4}, {0x84, 0x60, 4}, {0x00, 0x30, 12},
};
// The StreakBurst takes the same offsets from 0x10, the byte at 0x31 aside.
constexpr Move burst_moves[] = {{0x0C, 0x00, 4}, {0x00, 0x04, 12}, {0x10, 0x10, 0x21}, {0x32, 0x32, 0x15}};

void apply(uint8_t* rdram, vaddr to, vaddr from, std::span<const Move> moves) {
    for (const Move& m : moves) copy_bytes(rdram, to + m.to, from + m.from, m.bytes);
}

// The record of a room spark, built on the stack.
struct Record {
    // The writers cut a value to the width of the field: half(0x12, -63) stores 0xFFC1. data
    // copies a word bit for bit, so a float in the data needs no conversion.
    uint8_t* rdram;
    vaddr at;
    void byte(uint32_t o, uint32_t v) const { write_u8(rdram, at + o, static_cast<uint8_t>(v)); }
    void half(uint32_t o, int32_t v) const { write_u16(rdram, at + o, static_cast<uint16_t>(v)); }
    void word(uint32_t o, uint32_t v) const { write_u32(rdram, at + o, v); }
    void real(uint32_t o, float v) const { write_f32(rdram, at + o, v); }
    void data(uint32_t o, vaddr from) const { word(o, read_u32(rdram, from)); }
};

} // namespace

// Takes the record's address in r4 and a tag in r5, of which the low byte counts. Both structures
// are built in this call's own frame and the record is only read.
RECOMP_FUNC void spark_flash_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF;
    StackFrame frame(rdram, ctx, 0x20 + streak_burst::size + effect_template::size);
    const vaddr burst = frame.at(0x20), templ = frame.at(0x20 + streak_burst::size);
    // Bytes neither table names start cleared.
    zero_words(rdram, burst, streak_burst::size / 4);
    apply(rdram, burst, r, burst_moves);
    fn::class83_effect_burst(rdram, ctx, ptr(burst), tag);
    zero_words(rdram, templ, effect_template::size / 4);
    apply(rdram, templ, r, template_moves);
    // The effect kind travels as an argument of its own, read straight from the record.
    fn::effect_from_template_std(rdram, ctx, ptr(templ), uint32_t{load(rdram, r, sf::effect_kind)}, 0u, tag, 0u);
}

// Fires when the countdown drops below zero, not when it reaches it: with 2 left and 2 ticks gone,
// 0 is stored and nothing happens, and 2 ticks later -2 sets off the spark.
RECOMP_FUNC void room_sparks_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr g = U32(ctx->r4);
    const auto left = static_cast<int16_t>(load(rdram, g, rs::countdown) - read_s32(rdram, attach_at::frame_ticks));
    store(rdram, g, rs::countdown, left);
    if (left >= 0) return;
    // The remainders keep both numbers inside the table, which holds its groups one after another:
    // group 2, index 3 is entry 2 * per_group + 3. The group must be drawn before the index to
    // keep the random sequence.
    const uint32_t group = draw_u32(rdram, ctx) % rs::groups;
    const uint32_t index = draw_u32(rdram, ctx) % rs::per_group;
    const vaddr p = rs::flash_points + rs::entry_size * (rs::per_group * group + index);
    const float x = read_f32(rdram, p), y = read_f32(rdram, p + 4), z = read_f32(rdram, p + 8);
    const uint32_t tag = load(rdram, g, rs::tag);
    // A ray that met nothing left a zero coordinate: no spark there.
    if (x != 0.0f && y != 0.0f && z != 0.0f) {
        fn::room_spark_spawn(rdram, ctx, ptr(p), tag);
        // The group handed over here is the field of the object in r4, not the table group drawn
        // above.
        timed_light_flash(rdram, ctx, p, {5, 11, 100, 156, 255, 255, 255}, tag, load(rdram, g, rs::group));
    }
    // Runs for a skipped point too. Without a new countdown the value would stay below zero and
    // the next update would draw another point at once. The overshoot is dropped, not carried into
    // the new wait.
    store(rdram, g, rs::countdown,
          draw_range(rdram, ctx, load(rdram, g, rs::shortest), load(rdram, g, rs::spread)));
}

// Takes the address of three floats in r4 and the tag in r5. Every field is written at its raw
// record offset, so a change here has to agree with the two move tables above.
RECOMP_FUNC void room_spark_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF;
    StackFrame frame(rdram, ctx, 0x20 + sf::size);
    const Record r{rdram, frame.at(0x20)};
    // Fields not set below rely on this: 0x50, 0x58 and 0x5C, for instance, are copied to the
    // template as zeros.
    zero_words(rdram, r.at, sf::size / 4);
    copy_words(rdram, r.at + sf::point, p, 3);
    r.half(0x0C, 10);
    r.half(0x0E, 30);
    r.half(0x12, -63);
    r.half(0x14, 255);
    r.half(0x16, 128);
    r.data(0x18, rsd::head_speed_min);
    r.data(0x1C, rsd::head_speed_range);
    r.data(0x20, rsd::tail_speed);
    r.data(0x24, rsd::tail_speed);
    for (uint32_t i = 0x28; i < 0x30; i++) r.byte(i, 255);
    r.byte(0x30, 9);
    r.half(0x32, 5);
    r.half(0x34, 10);
    r.half(0x36, 0x1601);
    r.data(0x38, rsd::width_min);
    r.data(0x3C, rsd::width_range);
    r.byte(0x40, 100);
    r.byte(0x41, 155);
    r.half(0x42, 4);
    r.half(0x44, 63);
    r.byte(0x47, 43);
    r.half(0x48, 0x1A01);
    r.word(0x4C, 0x00200005);
    // A remainder of 0 to 2 gives 7, 8 or 9.
    r.half(0x54, static_cast<int32_t>(draw_u32(rdram, ctx) % 3 + 7));
    for (uint32_t i = 0x60; i < 0x67; i++) r.byte(i, 255);
    // The draw has to stay: without it the size and the two look bits below would each take a
    // value one place earlier in the sequence.
    draw_u32(rdram, ctx);  // drawn here and not used
    r.byte(0x67, 255);
    r.byte(0x68, 255);
    // One draw serves both fields, so they are equal. A draw of 0.5 gives 0.5 * 150 + 196 = 271.
    const float s = draw_unit(rdram, ctx) * 150.0f + 196.0f;
    r.real(0x6C, s);
    r.real(0x70, s);
    r.half(0x74, 4);
    r.half(0x76, 63);
    r.half(0x78, 22);
    r.real(0x7C, 1.25f);
    // Bits 0x40 and 0x80 are clear in the start value, so adding them works like setting them;
    // with both, the word is 0x0EC1. Each bit takes its own draw, whatever the other gave.
    uint32_t look = 0x0E01;
    if (draw_u32(rdram, ctx) & 1) look += 0x40;
    if (draw_u32(rdram, ctx) & 1) look += 0x80;
    r.word(0x80, look);
    // These four bytes reach the template as one 4-byte move from 0x84.
    r.byte(0x84, 4);
    r.byte(0x85, 4);
    r.byte(0x86, 0xFF);
    r.byte(0x87, 0xFF);
    r.byte(0x88, 1);
    fn::spark_flash_burst(rdram, ctx, ptr(r.at), tag);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(spark_flash_burst, 0x151568F8, 604),
    GAME_FUNC(room_sparks_update, 0x15156B54, 464),
    GAME_FUNC(room_spark_spawn, 0x15156D24, 624),
};
} // namespace

// A const at namespace scope is local to its file unless it is declared extern, and the array sits
// in an unnamed namespace, so this is the name other files can link to.
extern const FunctionTable spark_functions = functions;

} // namespace game
