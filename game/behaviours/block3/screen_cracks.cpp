// Cracks on the player's screen (free, at an edge, or along a curve one
// after another), the scripted tremor with its timer and region sources,
// and the burst at one of the room's four fixed points.
#include "game/behaviours/block3/explosions.h"

#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/host_hooks.h"
#include "game/tables.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/screen_template.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/camera/camera.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/lights/view_shake.h"
#include "game/modes/object_messages.h"
#include "game/behaviours/common/scalars.h"

namespace game {

namespace {

namespace xd = explosion_data;

// Game data of the cracks and tremors.
namespace cd {
inline constexpr vaddr crack_image = 0x80088A64;          // byte
inline constexpr vaddr side_images = 0x80088A68;          // 3 words
inline constexpr vaddr top_images = 0x80088A74;           // 3 words
inline constexpr vaddr quake_overlap = 0x80088A5C;        // 2 words: overlay kinds
// Thresholds for random unit draws in scripted_quake_effect: the first decides whether anything
// happens, the second whether the crack is free or at an edge.
inline constexpr vaddr quake_chance = 0x800A1340, free_chance = 0x800A1344;
inline constexpr vaddr free_scale = 0x800A1348, edge_scale = 0x800A134C, line_pan = 0x800A1350;
inline constexpr vaddr tremor_classes = 0x80088A80;       // 2 words
inline constexpr vaddr region_list = 0x800DCDC4;          // word: head of the room's emitter regions
inline constexpr vaddr tremor_wait = 0x800A1378;
inline constexpr vaddr source_a_rate = 0x800A137C, source_a_spread = 0x800A1380;
inline constexpr vaddr source_b_rate = 0x800A13B0, source_b_spread = 0x800A13B4;
// Indexed by the kind itself, not by kind - 4, so the first point in use lies 48 bytes in.
inline constexpr vaddr burst_points = 0x800A1290;         // 12 bytes per kind
inline constexpr vaddr burst_fifth = 0x800A1354, burst_fifth_span = 0x800A1358;
inline constexpr vaddr burst_words = 0x800A135C;          // 3 floats
inline constexpr uint32_t crack_sound = 864;
} // namespace cd

// The overlay template of a crack; +0x42..+0x57 stay zero (the combine
// mode byte +0x47 among them).
constexpr uint32_t overlay_size = 88;
// The edge builder keeps its template where the wide-screen hooks read x.
constexpr uint32_t edge_frame = 0xB0, edge_template = 84;
// Offsets in a spawned object: the handler's own data starts at `payload`, and `timer` is a 16-bit
// field of the object.
constexpr uint32_t payload = 0x28, timer = 0x0E;


// The settings shared by both crack builders. byte1 and byte2 land in the template at +0x1E and
// +0x23, a and b at +0x16 and +0x18.
struct Crack {
    float size;
    int16_t lifetime;
    uint16_t flags;
    uint8_t byte1, byte2;
    int16_t a, b;
};

// Clears the template and fills the fields common to both builders. Position and image byte must
// be written after this call, because the clearing loop would wipe them.
void fill_overlay(uint8_t* rdram, vaddr t, const Crack& c, uint8_t kind) {
    for (uint32_t i = 0; i < overlay_size; i += 4) write_u32(rdram, t + i, 0);
    write_f32(rdram, t + 0x08, c.size);
    write_f32(rdram, t + 0x0C, c.size);
    write_u16(rdram, t + 0x12, static_cast<uint16_t>(c.lifetime));
    write_u16(rdram, t + 0x14, c.flags);
    write_u16(rdram, t + 0x16, static_cast<uint16_t>(c.a));
    write_u16(rdram, t + 0x18, static_cast<uint16_t>(c.b));
    write_u8(rdram, t + 0x1A, kind);
    // Nine bytes from +0x1B end at +0x23, so the words that follow start aligned at +0x24 and run
    // to +0x3F.
    const uint8_t colours[] = {255, 230, 190, c.byte1, 255, 255, 255, 255, c.byte2};
    for (uint32_t i = 0; i < 9; i++) write_u8(rdram, t + 0x1B + i, colours[i]);
    const uint32_t words[] = {1, 0, 0, 7, 60, 128, 32};
    for (uint32_t i = 0; i < 7; i++) write_u32(rdram, t + 0x24 + 4 * i, words[i]);
    write_u8(rdram, t + 0x41, 10);
}

// `first` is the argument index of the lifetime; the other five follow it in order. It is 2 where
// a point pointer and the size come first, and 1 where the size stands alone in front. The size is
// passed in separately because one caller finds it in an integer register and the other in a float
// register. Each value is narrowed to the width of its template field, the flags to 8 bits.
Crack crack_args(uint8_t* rdram, recomp_context* ctx, float size, unsigned first) {
    return {size,
            static_cast<int16_t>(arg_word(rdram, ctx, first)),
            static_cast<uint16_t>(arg_word(rdram, ctx, first + 1) & 0xFF),
            static_cast<uint8_t>(arg_word(rdram, ctx, first + 2)),
            static_cast<uint8_t>(arg_word(rdram, ctx, first + 3)),
            static_cast<int16_t>(arg_word(rdram, ctx, first + 4)),
            static_cast<int16_t>(arg_word(rdram, ctx, first + 5))};
}

// The 8-byte descriptor of rumble_start for viewport 0.
void rumble(uint8_t* rdram, recomp_context* ctx, uint32_t count, uint32_t strength, uint32_t group) {
    StackFrame frame(rdram, ctx, 8);
    const vaddr d = frame.at(0);
    // Both words are cleared because the bytes at +1 and +7 are not written below and would
    // otherwise hold old stack data.
    write_u32(rdram, d, 0);
    write_u32(rdram, d + 4, 0);
    write_u8(rdram, d + 0, 1);
    write_u16(rdram, d + 2, static_cast<uint16_t>(count));
    write_u8(rdram, d + 4, static_cast<uint8_t>(strength));
    write_u8(rdram, d + 5, 1);
    write_u8(rdram, d + 6, 255);
    fn::rumble_start(rdram, ctx, ptr(d), 0u, 255u, group);
}

uint32_t shake_viewport(uint8_t* rdram) { return read_u32(rdram, xd::shake_viewport) & 0xFF; }

void play_crack_sound(uint8_t* rdram, recomp_context* ctx, uint32_t pan) {
    fn::sound_play(rdram, ctx, cd::crack_sound, 0x7FFFu, pan, 0u, 0u);
}

} // namespace

// (pair*, size, lifetime, flags, sp: byte 1, byte 2, A, B, list, count, tag, group).
RECOMP_FUNC void screen_crack_at(uint8_t* rdram, recomp_context* ctx) {
    const vaddr pair = U32(ctx->r4);
    // The size arrives as raw bits in r5: with a pointer as the first argument, the calling
    // convention passes a following float in an integer register.
    Crack c = crack_args(rdram, ctx, bits_float(U32(ctx->r5)), 2);
    // Added to whatever the caller passes, so each crack placed at a given point carries this bit;
    // the edge builder doesn't add it.
    c.flags |= 0x40;
    const vaddr list = arg_word(rdram, ctx, 8);
    const uint32_t count = arg_word(rdram, ctx, 9), tag = arg_word(rdram, ctx, 10) & 0xFF, group = arg_word(rdram, ctx, 11);
    StackFrame frame(rdram, ctx, overlay_size);
    const vaddr t = frame.at(0);
    fill_overlay(rdram, t, c, 4);
    // The point is copied as two raw words, x then y, so no float conversion is involved.
    write_u32(rdram, t + 0x00, read_u32(rdram, pair));
    write_u32(rdram, t + 0x04, read_u32(rdram, pair + 4));
    write_u8(rdram, t + 0x10, read_u8(rdram, cd::crack_image));
    fn::effect_template_create(rdram, ctx, ptr(t), 0u, ptr(list), count, 0u, tag, group);
}

// (f12 size, lifetime, flags, byte 1, sp: byte 2, A, B, list, count, tag, group).
RECOMP_FUNC void screen_crack_at_edge(uint8_t* rdram, recomp_context* ctx) {
    const float size = ctx->f12.fl;
    // Every argument index is one lower than in screen_crack_at, since there is no point pointer.
    Crack c = crack_args(rdram, ctx, size, 1);
    const vaddr list = arg_word(rdram, ctx, 7);
    const uint32_t count = arg_word(rdram, ctx, 8), tag = arg_word(rdram, ctx, 9) & 0xFF, group = arg_word(rdram, ctx, 10);
    // 0 is the right edge, 1 the left, and 2 and 3 are the two ends of the y range. The edge, the
    // image and the position along the edge are drawn in that order; moving a draw would change
    // what a given random sequence produces.
    const uint32_t edge = draw_u32(rdram, ctx) & 3;
    StackFrame frame(rdram, ctx, edge_frame);
    const vaddr t = frame.at(edge_template);
    // Bits 1 and 2 are decided by the edge here, so the caller's values are dropped: edge 0 sets
    // 2, edge 2 sets 4, and edges 1 and 3 set neither.
    c.flags &= 0xFFF9;
    fill_overlay(rdram, t, c, 5);
    uint16_t flags = c.flags;
    if (edge <= 1) {
        // The table holds big-endian words and the image number is the low byte of one, hence the
        // + 3: entry 2 is read at offset 11.
        write_u8(rdram, t + 0x10, read_u8(rdram, cd::side_images + 4 * (draw_u32(rdram, ctx) % 3) + 3));
        // The crack lies anywhere from -80 to 80 along a side edge; along the other two edges x
        // runs from -130 to 130.
        write_f32(rdram, t + 0x04, draw_unit(rdram, ctx) * 160.0f - 80.0f);
        if (edge == 0) {
            // The right edge: the hook widens x in f18 before it is stored.
            flags |= 2;
            ctx->f18.fl = 145.0f - size;
            // x has to be in f18 before this call and is stored from f18 after it; storing it
            // earlier would lose the shift.
            hooks::widescreen_shift_item_right(rdram, ctx);
            write_f32(rdram, t + 0x00, ctx->f18.fl);
        } else {
            // The left edge: the hook moves the stored x.
            write_f32(rdram, t + 0x00, size - 145.0f);
            hooks::widescreen_shift_item_left(rdram, ctx);
        }
    } else {
        write_u8(rdram, t + 0x10, read_u8(rdram, cd::top_images + 4 * (draw_u32(rdram, ctx) % 3) + 3));
        write_f32(rdram, t + 0x00, draw_unit(rdram, ctx) * 260.0f - 130.0f);
        if (edge == 2) {
            flags |= 4;
            // The size is taken off the limit so that larger cracks sit further in: size 30 gives
            // y = 80 here and -80 at the opposite edge.
            write_f32(rdram, t + 0x04, 110.0f - size);
        } else {
            write_f32(rdram, t + 0x04, size - 110.0f);
        }
    }
    // fill_overlay stored the flags before the edge's bit was known, so they are written again.
    write_u16(rdram, t + 0x14, flags);
    fn::effect_template_create(rdram, ctx, ptr(t), 0u, ptr(list), count, 0u, tag, group);
}

// On a successful draw, creates one crack, free or at an edge, and adds a sound and a rumble. r4
// to r6 carry the view, the tag and the group, the first two cut to a byte.
RECOMP_FUNC void scripted_quake_effect(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t view = U32(ctx->r4) & 0xFF, tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // A failed draw ends the call after a single random number, with no crack, sound or rumble.
    if (!(draw_unit(rdram, ctx) < read_f32(rdram, cd::quake_chance))) return;
    StackFrame frame(rdram, ctx, 16);
    // One frame holds two 8-byte items: the overlay kinds handed to the builders, and the point of
    // a free crack.
    const vaddr pair = frame.at(0), point = frame.at(8);
    write_u32(rdram, pair, read_u32(rdram, cd::quake_overlap));
    write_u32(rdram, pair + 4, read_u32(rdram, cd::quake_overlap + 4));
    if (draw_unit(rdram, ctx) < read_f32(rdram, cd::free_chance)) {
        const float x = draw_unit(rdram, ctx) * 300.0f - 150.0f;
        const float y = draw_unit(rdram, ctx) * 200.0f - 100.0f;
        // The draws go into locals one by one because C++ doesn't fix the order in which call
        // arguments are evaluated. Written inside the call below, they could consume the random
        // sequence in a different order.
        const float f = draw_unit(rdram, ctx);
        const uint32_t r1 = draw_u32(rdram, ctx);
        const uint32_t r2 = draw_u32(rdram, ctx);
        const uint32_t r3 = draw_u32(rdram, ctx);
        const uint32_t r4 = draw_u32(rdram, ctx);
        write_f32(rdram, point, x);
        write_f32(rdram, point + 4, y);
        // Bits 0 and 3 are constant; bits 1 and 2 are set at random, each from the lowest bit of
        // its own draw.
        const uint32_t flags = 9 | ((r2 & 1) != 0 ? 2 : 0) | ((r3 & 1) != 0 ? 4 : 0);
        // The size is 200 to 350 before scaling, the lifetime 500 to 700 and byte 1 100 to 125.
        fn::screen_crack_at(rdram, ctx, ptr(point), (f * 150.0f + 200.0f) * read_f32(rdram, cd::free_scale),
                            500 + r1 % 201, flags, 100 + r4 % 26, 255u, 64u, 3u, ptr(pair), 2u, tag, group);
    } else {
        const float f = draw_unit(rdram, ctx);
        const uint32_t r1 = draw_u32(rdram, ctx);
        const uint32_t r2 = draw_u32(rdram, ctx);
        // Edge cracks are smaller, 150 to 250 before their own scale. Their flags stay at 9, since
        // the edge builder settles bits 1 and 2 itself.
        const float size = (f * 100.0f + 150.0f) * read_f32(rdram, cd::edge_scale);
        fn::screen_crack_at_edge(rdram, ctx, size, 500 + r1 % 201, 9u, 100 + r2 % 26, 255u, 64u, 3u, ptr(pair), 2u, tag,
                                 group);
    }
    play_crack_sound(rdram, ctx, 0);
    fn::func_15164F0C(rdram, ctx, 1u, view, nullptr, tag, group);
    // The count falls in 25..50 and the strength in 3..8, drawn in this order.
    const uint32_t count = 25 + draw_u32(rdram, ctx) % 26;
    const uint32_t strength = 3 + draw_u32(rdram, ctx) % 6;
    rumble(rdram, ctx, count, strength, 0);
}

// (n, rate, tag, group) -> the crack-line object or 0.
RECOMP_FUNC void kill_shake_rumble(uint8_t* rdram, recomp_context* ctx) {
    // The count is cut to a signed 16-bit value before it is tested, so large arguments can turn
    // negative and be refused.
    const int16_t n = static_cast<int16_t>(ctx->r4);
    const float rate = bits_float(U32(ctx->r5));
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    ctx->r2 = 0;
    // At least two points are needed: the step below divides by n - 1, which would be 0 for a
    // single one.
    if (n < 2) return;
    const vaddr camera = read_u32(rdram, xd::camera_records) + read_u32(rdram, xd::shake_viewport) * camera_record::size;
    // The shake and the rumble start before the object is spawned, so they happen even when the
    // spawn fails.
    fn::camera_shake_start(rdram, ctx, ptr(camera), 0u, 1u);
    const uint32_t count = 30 + draw_u32(rdram, ctx) % 11;
    rumble(rdram, ctx, count, 8, 0);
    // The extra data is a 16-byte header plus 8 bytes a point: 10 points ask for 96 bytes.
    const vaddr o = U32(fn::spawn_simple_object_nq(rdram, ctx, 300u, 0xFFFFFFFFu, 16u, 1u, 12u,
                                                   8u * static_cast<uint32_t>(n) + 16u, tag, group));
    if (o == 0) return;
    const vaddr p = o + payload;
    // screen_crack_line_update relies on this layout: rate at +0, credit at +4, point count at +8,
    // next index at +0x0A, and the points as x, y pairs from +0x10.
    write_f32(rdram, p + 0x00, rate);
    write_f32(rdram, p + 0x04, 0.0f);
    write_u16(rdram, p + 0x08, static_cast<uint16_t>(n));
    write_u16(rdram, p + 0x0A, 0);
    // The curve's four control points have fixed x values from left to right and random y values
    // between -80 and 80, so each line crosses the screen at a different height.
    const float xs[4] = {-146.0f, -50.0f, 50.0f, 146.0f};
    float ys[4];
    for (float& y : ys) y = draw_unit(rdram, ctx) * 160.0f - 80.0f;
    // The weights are game functions called by address; each returns the share of one control
    // point at t.
    const vaddr weights[4] = {fn::cubic_weight_prev.address, fn::cubic_weight_node0.address, fn::cubic_weight_node1.address,
                              fn::cubic_weight_node2.address};
    float t = -1.0f;
    // t runs from -1 to 2 in n - 1 equal steps: 7 points give steps of 0.5.
    const float step = 3.0f / static_cast<float>(n - 1);
    for (int32_t i = 0; i < n; i++) {
        // Each point is the weighted sum of all four control points, worked out once here so the
        // update only has to read it.
        float x = 0.0f, y = 0.0f;
        for (uint32_t k = 0; k < 4; k++) {
            const float w = call_address_float(rdram, ctx, weights[k], t);
            x += w * xs[k];
            y += w * ys[k];
        }
        write_f32(rdram, p + 0x10 + 8 * static_cast<uint32_t>(i), x);
        write_f32(rdram, p + 0x14 + 8 * static_cast<uint32_t>(i), y);
        t += step;
    }
    ctx->r2 = reg_of(o);
}

// Places the precomputed points one after another at the stored rate. Tag and group come from the
// object, so the cracks carry the same ones as the line.
RECOMP_FUNC void screen_crack_line_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), p = o + payload;
    const uint32_t tag = read_u8(rdram, o + 0x0C), group = read_u8(rdram, o + 0x01);
    // Each crack costs 1 credit. A rate of 0.5 and a frame time of 5 give 2.5, which places two
    // cracks and leaves 0.5. Several can therefore appear in one frame.
    float credit = read_f32(rdram, p + 4) + read_f32(rdram, p) * read_f32(rdram, xd::frame_time);
    const int16_t n = static_cast<int16_t>(read_u16(rdram, p + 8));
    int16_t index = static_cast<int16_t>(read_u16(rdram, p + 0x0A));
    // The comparison is strict, so a credit of exactly 1 waits for the next frame. The index tests
    // stop the loop after the last point and keep a negative index out of the address calculation.
    while (credit > 1.0f && index != n && index >= 0) {
        const vaddr point = p + 0x10 + 8 * static_cast<uint32_t>(index);
        // Kept in locals to fix the order of the draws: size, two flag draws, then byte 1.
        const float f = draw_unit(rdram, ctx);
        const uint32_t r1 = draw_u32(rdram, ctx);
        const uint32_t r2 = draw_u32(rdram, ctx);
        const float g = draw_unit(rdram, ctx);
        const uint32_t flags = ((r2 & 1) != 0 ? 2 : 0) | ((r1 & 1) != 0 ? 4 : 0);
        // These cracks are small, 30 to 42, with no scale from game data and no overlay list: the
        // list is null with a count of 0.
        fn::screen_crack_at(rdram, ctx, ptr(point), f * 12.0f + 30.0f, 300u, flags, 100u + U32(trunc_w_s(g * 25.0f)),
                            255u, 1u, 255u, nullptr, 0u, tag, group);
        const float x = read_f32(rdram, point);
        // Maps the crack's x to the sound's pan, with 64 for x = 0, so the sound follows the line
        // across the screen.
        play_crack_sound(rdram, ctx, U32(trunc_w_s(x * read_f32(rdram, cd::line_pan) + 64.0f)) & 0xFF);
        credit -= 1.0f;
        index++;
    }
    // The unspent fraction is kept, so the average rate holds whatever the frame time.
    write_f32(rdram, p + 4, credit);
    write_u16(rdram, p + 0x0A, static_cast<uint16_t>(index));
    // With every point used up the timer is set to -1 as a signed halfword, without waiting for it
    // to run down.
    if (index >= n) write_u16(rdram, o + timer, 0xFFFF);
}

// One tremor: it notifies two classes of object, starts a rumble, spawns the two region sources
// and plays two sounds. It takes no arguments and is called by tremor_timer_update whenever its
// countdown runs out.
RECOMP_FUNC void tremor_event(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 8);
    const vaddr pair = frame.at(0);
    write_u32(rdram, pair, read_u32(rdram, cd::tremor_classes));
    write_u32(rdram, pair + 4, read_u32(rdram, cd::tremor_classes + 4));
    fn::object_broadcast_classes(rdram, ctx, ptr(pair), 2u, nullptr, 27u);
    fn::func_15164F0C(rdram, ctx, 0u, shake_viewport(rdram), nullptr, 255u, 1u);
    // The count falls in 20..40 and the strength in 3..8; unlike the other rumbles here, this one
    // passes group 1.
    const uint32_t count = 20 + draw_u32(rdram, ctx) % 21;
    const uint32_t strength = 3 + draw_u32(rdram, ctx) % 6;
    rumble(rdram, ctx, count, strength, 1);
    // A head word of 0 means the room has no emitter regions, and then no source is spawned.
    if (read_u32(rdram, cd::region_list) != 0) fn::tremor_source_spawn_a(rdram, ctx);
    if (read_u32(rdram, cd::region_list) != 0) fn::tremor_source_spawn_b(rdram, ctx);
    // The value after the pan is 512 or -512, chosen by bit 10 of a draw: 512 - 1024 = -512. The
    // S32 conversion keeps the subtraction signed. The second sound makes its own draw, so the two
    // can differ.
    fn::sound_play(rdram, ctx, 1224u, 0x7FFFu, 0x40u, 512 - S32(draw_u32(rdram, ctx) & 0x400), 0u);
    fn::sound_play(rdram, ctx, 1229u, 24000u, 0x40u, 512 - S32(draw_u32(rdram, ctx) & 0x400), 0u);
}

RECOMP_FUNC void tremor_timer_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4) + payload;
    // The payload's first float is the time left. It only has to fall below 0 once, and the
    // overshoot is discarded when the new wait is set.
    float time = read_f32(rdram, p) - read_f32(rdram, xd::frame_time);
    write_f32(rdram, p, time);
    if (time < 0.0f) {
        // The next wait is 201 plus a random part of up to tremor_wait.
        time = draw_unit(rdram, ctx) * read_f32(rdram, cd::tremor_wait) + 201.0f;
        // Stored before the event runs, so anything the event calls finds the countdown already
        // restarted.
        write_f32(rdram, p, time);
        fn::tremor_event(rdram, ctx);
    }
}

namespace {
// Shared by both spawners: creates an object with the given lifetime and update number, then
// copies rate and spread into its payload. The third float starts at 0. When no object can be
// spawned nothing is written.
void tremor_source(uint8_t* rdram, recomp_context* ctx, uint32_t lifetime, uint32_t update, vaddr rate, vaddr spread) {
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx, lifetime, 0xFFFFFFFFu, update, 0xFFFFFFFFu, 1u, 0u, 12u,
                                                255u, 1u));
    if (o == 0) return;
    write_f32(rdram, o + payload, read_f32(rdram, rate));
    write_f32(rdram, o + payload + 4, read_f32(rdram, spread));
    write_f32(rdram, o + payload + 8, 0.0f);
}
} // namespace

RECOMP_FUNC void tremor_source_spawn_a(uint8_t* rdram, recomp_context* ctx) {
    // Lifetime 30 to 70.
    tremor_source(rdram, ctx, 30 + draw_u32(rdram, ctx) % 41, 51, cd::source_a_rate, cd::source_a_spread);
}

RECOMP_FUNC void tremor_source_spawn_b(uint8_t* rdram, recomp_context* ctx) {
    // A shorter lifetime than the other source, 5 to 30, with a different update number and its
    // own rate and spread.
    tremor_source(rdram, ctx, 5 + draw_u32(rdram, ctx) % 26, 54, cd::source_b_rate, cd::source_b_spread);
}

// (kind, tag, group): kinds 4..7 name the room's four burst points.
RECOMP_FUNC void fixed_point_burst(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t kind = U32(ctx->r4) & 0xFF, tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // The range test guards the table read below, where kind 4 reads offset 48 and kind 7 offset
    // 84.
    if (kind < 4 || kind > 7) return;
    constexpr uint32_t size = 0x5C;
    StackFrame frame(rdram, ctx, 12 + size);
    const vaddr point = frame.at(0), d = frame.at(12);
    Vec3 p = read_vec3(rdram, cd::burst_points + 12 * kind);
    // The raised point is used for both the light flash and the burst, which keeps them together.
    p.y += 200.0f;
    write_vec3(rdram, point, p);
    fn::light_flash_random(rdram, ctx, ptr(point), tag, group);
    // The 0x5C-byte descriptor is cleared first; the writes below fill it without a gap up to
    // +0x57, and its last word stays 0.
    for (uint32_t i = 0; i < size; i += 4) write_u32(rdram, d + i, 0);
    // Four signed halfwords at +0 to +7; -64 is stored as 0xFFC0.
    const int16_t first[] = {0, 255, -64, 77};
    for (uint32_t i = 0; i < 4; i++) write_u16(rdram, d + 2 * i, static_cast<uint16_t>(first[i]));
    write_u32(rdram, d + 0x08, 10);
    write_u32(rdram, d + 0x0C, 5);
    write_vec3(rdram, d + 0x10, p);
    // Six floats from +0x1C to +0x33, the first four fixed and the last two read from game data.
    const float ranges[] = {252.0f, 117.0f, 308.0f, 256.0f, read_f32(rdram, cd::burst_fifth),
                            read_f32(rdram, cd::burst_fifth_span)};
    for (uint32_t i = 0; i < 6; i++) write_f32(rdram, d + 0x1C + 4 * i, ranges[i]);
    write_u32(rdram, d + 0x34, 4);
    write_u32(rdram, d + 0x38, 7);
    write_f32(rdram, d + 0x3C, 27.0f);
    // Copied as raw words, so the floats arrive bit for bit.
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, d + 0x40 + 4 * i, read_u32(rdram, cd::burst_words + 4 * i));
    const int16_t halves[] = {25, 15, 100, 100, 12, 20};
    for (uint32_t i = 0; i < 6; i++) write_u16(rdram, d + 0x4C + 2 * i, static_cast<uint16_t>(halves[i]));
    fn::burst_spawn_ranged(rdram, ctx, ptr(d), tag, group);
    // A count of 30 to 40 at strength 8, the same rumble that kill_shake_rumble starts.
    rumble(rdram, ctx, 30 + draw_u32(rdram, ctx) % 11, 8, 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(scripted_quake_effect, 0x150E7290, 0),
    GAME_FUNC(screen_crack_at, 0x150E75A0, 0),
    GAME_FUNC(screen_crack_at_edge, 0x150E76D0, 0),
    GAME_FUNC(kill_shake_rumble, 0x150E7994, 0),
    GAME_FUNC(screen_crack_line_update, 0x150E7C9C, 0),
    GAME_FUNC(fixed_point_burst, 0x150E81A8, 0),
    GAME_FUNC(tremor_timer_update, 0x150E88C0, 0),
    GAME_FUNC(tremor_event, 0x150E8930, 0),
    GAME_FUNC(tremor_source_spawn_a, 0x150E8A80, 0),
    GAME_FUNC(tremor_source_spawn_b, 0x150E90DC, 0),
};
} // namespace

extern const FunctionTable screen_crack_functions = functions;

} // namespace game
