// The block's on-screen presentation: one request at a time refills the ten
// slots of screen sprites, and the sprites' callbacks scroll, spin, grow and
// converge them.
#include "game/behaviours/block1/screen_sequence.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/behaviours/block1/death_effects.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/kernel/scheduler.h"
#include "game/modes/object_lists.h"
#include "game/modes/sprite_objects.h"
#include "game/tables.h"
#include "game/spray_effects/screen_filter.h"

namespace game {

namespace {

namespace sq = screen_seq;
namespace ss = screen_sprite;

// A screen-sprite template as the routines build it; fields they leave unset
// are written as 0.
struct Quad {
    vaddr sprite = 0, second = 0;
    // Working words whose meaning depends on the callback. A converging sprite keeps its packed
    // centre, duration and packed start here; a reel item keeps the frame and line it must stop
    // on, then a stop count.
    uint32_t w1 = 0, w2 = 0, w3 = 0;
    int16_t life = 0, frame_pos = 0, frame_speed = 0;
    float x = 0, y = 0;
    int16_t tex = 0, extra = 0, scale_x = 0x1000, scale_y = 0x1000;
    uint16_t width = 0, height = 0;
    int8_t callback = 0;
    uint8_t frames = 0;
    uint8_t rgba[4] = {255, 0, 0, 255};
    uint8_t render = 7, combine = 0x11, mode = 1, flags = 0;
};

void write_quad(uint8_t* rdram, vaddr t, const Quad& q) {
    for (uint32_t i = 0; i < ss::template_size; i += 4) write_u32(rdram, t + i, 0);
    // The descriptors count from the start of a live object. Taking the payload distance off makes
    // object offset payload + n fall on template byte n, so this writer and the callbacks share
    // the same descriptors.
    const vaddr o = t - listed_object::payload;  // object offsets address the template
    store(rdram, o, ss::header, q.sprite);
    store(rdram, o, ss::image_ref, q.second);
    write_u32(rdram, o + sq::word1, q.w1);
    write_u32(rdram, o + sq::word2, q.w2);
    write_u32(rdram, o + sq::word3, q.w3);
    store(rdram, o, ss::lifetime, q.life);
    store(rdram, o, ss::frame_pos, q.frame_pos);
    store(rdram, o, ss::frame_speed, q.frame_speed);
    store(rdram, o, ss::screen_x, q.x);
    store(rdram, o, ss::screen_y, q.y);
    store(rdram, o, ss::extra_a, q.tex);
    store(rdram, o, ss::extra_b, q.extra);
    store(rdram, o, ss::scale_x, q.scale_x);
    store(rdram, o, ss::scale_y, q.scale_y);
    store(rdram, o, ss::width, q.width);
    store(rdram, o, ss::height, q.height);
    store(rdram, o, ss::event_hook, q.callback);
    store(rdram, o, ss::frame_count, q.frames);
    for (uint32_t i = 0; i < 4; i++) store(rdram, o, ss::prim[i], q.rgba[i]);
    store(rdram, o, ss::othermode_entry, q.render);
    store(rdram, o, ss::combine_mode, q.combine);
    store(rdram, o, ss::blend, q.mode);
    store(rdram, o, ss::flags, q.flags);
}

vaddr create(uint8_t* rdram, recomp_context* ctx, const Quad& q, bool tagged = false, uint32_t tag = 0) {
    StackFrame frame(rdram, ctx, ss::template_size);
    write_quad(rdram, frame.at(0), q);
    if (tagged) return U32(fn::object_create_class94(rdram, ctx, ptr(frame.at(0)), tag));
    return U32(fn::object_create_class94_untagged(rdram, ctx, ptr(frame.at(0))));
}

// A slot holding 0 is empty. Zeroing it after the destroy keeps a later call from destroying the
// same object twice.
void empty(uint8_t* rdram, recomp_context* ctx, uint32_t slot) {
    const vaddr held = read_u32(rdram, sq::slot(slot));
    if (held == 0) return;
    fn::object_destroy(rdram, ctx, into(held));
    write_u32(rdram, sq::slot(slot), 0);
}

// The slot's previous sprite goes before its replacement is made.
void refill(uint8_t* rdram, recomp_context* ctx, uint32_t slot, const Quad& q) {
    empty(rdram, ctx, slot);
    write_u32(rdram, sq::slot(slot), create(rdram, ctx, q));
}

// The routines the dispatcher calls end with this. Without it the next dispatch would run the same
// request again and remake its sprites.
void idle(uint8_t* rdram) { write_u8(rdram, sq::state, sq::idle); }

Quad growing(vaddr sprite, float x, float y, uint16_t width, uint16_t height) {
    Quad q;
    q.sprite = sprite;
    q.x = x;
    q.y = y;
    q.scale_x = q.scale_y = 0x51;
    q.width = width;
    q.height = height;
    q.callback = sq::grow;
    q.frames = 1;
    q.combine = 0x15;
    return q;
}

int32_t ticks(uint8_t* rdram) { return read_s32(rdram, frame_ticks); }

int32_t trunc_distance(float y, float line) { return static_cast<int32_t>(std::fabs(y - line)); }

uint8_t fade_by_distance(float y, int32_t per_pixel) {
    const int32_t a = 255 - per_pixel * trunc_distance(y, 170.0f);
    return static_cast<uint8_t>(a < 0 ? 0 : a);
}

int32_t high_half(uint32_t w) { return static_cast<int16_t>(w >> 16); }
int32_t low_half(uint32_t w) { return static_cast<int16_t>(w & 0xFFFF); }
// The mask stops a negative y from spilling its sign bits over x: halves(5, -1) is 0x0005FFFF.
uint32_t halves(int32_t x, int32_t y) { return (U32(x) << 16) | (U32(y) & 0xFFFF); }

} // namespace

// The requests build on one another: 5 fills slot 0 and 6 swaps it for slot 3, 7 fills slot 1 and
// 8 swaps it for slots 4 and 8, 9 fills slot 2 and 10 swaps it for slots 5 to 7 and 9. Request 2
// then stops the reel. A value with no case, such as 3, does nothing and stays in the byte.
RECOMP_FUNC void func_150B6BC0(uint8_t* rdram, recomp_context* ctx) {
    switch (read_u8(rdram, sq::state)) {
    case 1: fn::screen_seq_start(rdram, ctx); break;
    case 2: fn::screen_seq_reel_stop(rdram, ctx); break;
    case 4: fn::screen_seq_clear(rdram, ctx); break;
    case 5: fn::screen_seq_badge_popin(rdram, ctx); break;
    case 6: fn::screen_seq_badge_animate(rdram, ctx); break;
    case 7: fn::screen_seq_panel_left(rdram, ctx); break;
    case 8: fn::setpiece_state8(rdram, ctx); break;
    case 9: fn::setpiece_state9(rdram, ctx); break;
    case 10: fn::setpiece_state10(rdram, ctx); break;
    default: break;
    }
}

RECOMP_FUNC void screen_seq_start(uint8_t* rdram, recomp_context* ctx) {
    // The old effect must go before the create below, whose result overwrites its handle.
    if (const vaddr old = read_u32(rdram, sq::effect)) fn::object_destroy(rdram, ctx, into(old));
    write_u32(rdram, sq::effect,
              U32(fn::effect_class90_create(rdram, ctx, 0u, 0u, 255u, 0u, 0u,
                                            read_u32(rdram, death_effect_data::shake_camera_index), 0u, 0u)));
    // The previous sprites are forgotten, not destroyed: they go with the room's heap.
    for (uint32_t i = 0; i < sq::slot_count; i++) write_u32(rdram, sq::slot(i), 0);
    idle(rdram);
}

// Halts nothing itself: it arms word3 of the three reel items, and screen_reel_item_cb lets each
// run on until its own frame reaches its rest line. A slot holding 0 is passed over.
RECOMP_FUNC void screen_seq_reel_stop(uint8_t* rdram, recomp_context*) {
    for (uint32_t i = 5; i <= 7; i++) {
        if (const vaddr item = read_u32(rdram, sq::slot(i))) write_u32(rdram, item + sq::word3, 1);
    }
    idle(rdram);
}

// Unlike screen_seq_start, this destroys what the slots hold. The effect handle is zeroed too, so
// that a later start does not destroy it again.
RECOMP_FUNC void screen_seq_clear(uint8_t* rdram, recomp_context* ctx) {
    if (const vaddr e = read_u32(rdram, sq::effect)) {
        fn::object_destroy(rdram, ctx, into(e));
        write_u32(rdram, sq::effect, 0);
    }
    for (uint32_t i = 0; i < sq::slot_count; i++) empty(rdram, ctx, i);
    idle(rdram);
}

RECOMP_FUNC void screen_seq_badge_popin(uint8_t* rdram, recomp_context* ctx) {
    refill(rdram, ctx, 0, growing(sq::badge_sprite, 60.0f, 60.0f, 88, 88));
    idle(rdram);
}

RECOMP_FUNC void screen_seq_badge_animate(uint8_t* rdram, recomp_context* ctx) {
    empty(rdram, ctx, 0);
    Quad q;
    q.sprite = sq::badge_sprite;
    q.frame_speed = 77;
    q.x = q.y = 60.0f;
    q.width = q.height = 88;
    q.frames = 15;
    refill(rdram, ctx, 3, q);
    idle(rdram);
}

RECOMP_FUNC void screen_seq_panel_left(uint8_t* rdram, recomp_context* ctx) {
    fn::screen_seq_panel_place(rdram, ctx, 60u, 1u);
    idle(rdram);
}

// Takes x in r4 and the slot in r5, and leaves the state byte to its callers. A slot past the
// table is refused before refill can touch memory beyond it.
RECOMP_FUNC void screen_seq_panel_place(uint8_t* rdram, recomp_context* ctx) {
    const int32_t x = S32(ctx->r4);
    const uint32_t slot = U32(ctx->r5);
    if (slot >= sq::slot_count) return;
    refill(rdram, ctx, slot, growing(sq::panel_sprite, static_cast<float>(x), 170.0f, 88, 64));
}

RECOMP_FUNC void setpiece_state8(uint8_t* rdram, recomp_context* ctx) {
    empty(rdram, ctx, 1);
    Quad marquee;
    marquee.sprite = sq::marquee_sprite;
    marquee.second = sq::marquee_back_sprite;
    marquee.x = 60.0f;
    marquee.y = 170.0f;
    marquee.tex = -2048;
    marquee.extra = 9;
    marquee.width = marquee.height = 64;
    marquee.callback = sq::scroll;
    marquee.render = 13;
    marquee.combine = 18;
    marquee.mode = 2;
    marquee.flags = ss::load_texture | ss::load_offset;
    refill(rdram, ctx, 4, marquee);
    // The copy keeps the marquee's position, height, second image and flags. The render, combine
    // and mode values set below are the Quad defaults again.
    Quad panel = marquee;
    panel.sprite = sq::panel_sprite;
    panel.tex = panel.extra = 0;
    panel.width = 88;
    panel.callback = 0;
    panel.render = 7;
    panel.combine = 17;
    panel.mode = 1;
    refill(rdram, ctx, 8, panel);
    idle(rdram);
}

RECOMP_FUNC void setpiece_state9(uint8_t* rdram, recomp_context* ctx) {
    fn::screen_seq_panel_place(rdram, ctx, 230u, 2u);
    idle(rdram);
}

RECOMP_FUNC void setpiece_state10(uint8_t* rdram, recomp_context* ctx) {
    empty(rdram, ctx, 2);
    // Three reel items on the lines 150, 170 and 190, each showing its own frame.
    Quad item;
    item.sprite = sq::reel_sprite;
    item.x = 230.0f;
    item.width = 64;
    item.height = 16;
    item.callback = sq::reel_item;
    item.frames = 3;
    for (uint32_t i = 0; i < 3; i++) {
        const int32_t line = 150 + 20 * static_cast<int32_t>(i);
        // Frame positions count 0x100 to a frame. w1 and w2 repeat the starting frame and line as
        // the place where the item must come to rest, and w3 stays 0, which screen_reel_item_cb
        // takes as still spinning.
        item.frame_pos = static_cast<int16_t>(0x100 * i);
        item.w1 = 0x100 * i;
        item.w2 = U32(line);
        item.y = static_cast<float>(line);
        item.rgba[3] = i == 1 ? 255 : 128;
        refill(rdram, ctx, 5 + i, item);
    }
    Quad panel = item;
    panel.sprite = sq::panel_sprite;
    panel.frame_pos = 0;
    panel.frames = 0;
    panel.width = 88;
    panel.height = 64;
    panel.rgba[3] = 255;
    panel.callback = 0;
    panel.y = 170.0f;
    refill(rdram, ctx, 9, panel);
    idle(rdram);
}

RECOMP_FUNC void screen_sprite_scroll_cb(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // At one tick a frame the first pass, from -0x800, takes 86 steps to get above 0x800 (-2048 +
    // 86 * 48 = 2080). Later passes start from -0xC00 and take 107.
    int16_t offset = static_cast<int16_t>(load(rdram, o, ss::extra_a) + 48 * ticks(rdram));
    if (offset > 0x800) offset = -0xC00;
    store(rdram, o, ss::extra_a, offset);
}

RECOMP_FUNC void screen_sprite_grow_cb(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    for (auto field : {ss::scale_x, ss::scale_y}) {
        const int16_t scale = load(rdram, o, field);
        // The exact test depends on the clamp below. From 0x51, sixteen steps of 256 give 4177,
        // which is cut to 0x1000; uncut, the width would step past the mark and the height would
        // not get its turn.
        if (scale == 0x1000) continue;
        const int32_t grown = static_cast<int16_t>(scale + 256 * ticks(rdram));
        store(rdram, o, field, static_cast<int16_t>(grown > 0x1000 ? 0x1000 : grown));
        return;  // one axis a frame: width first
    }
}

// Places the sprite by the share of life left: at full life it is at its start, at 0 on the
// centre. With centre 100, start 260, duration 20 and life 10, frac is 32768 and the position is
// 100 + 80 = 180.
RECOMP_FUNC void screen_sprite_converge_cb(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    int32_t duration = read_s32(rdram, o + sq::word2);
    if (duration == 0) duration = 1;  // a zero duration counts as one tick
    const int32_t life = load(rdram, o, ss::lifetime);
    const int32_t frac = static_cast<int32_t>(static_cast<int64_t>(life) * 65536 / duration);
    const uint32_t centre = read_u32(rdram, o + sq::word1), start = read_u32(rdram, o + sq::word3);
    auto step = [frac](int32_t c, int32_t s) {
        // The unsigned product lets an overflow wrap rather than be undefined, and the signed
        // shift rounds down: a difference of -5 at half life gives -3.
        return c + (static_cast<int32_t>(U32(s - c) * U32(frac)) >> 16);
    };
    store(rdram, o, ss::screen_x, static_cast<float>(step(high_half(centre), high_half(start))));
    store(rdram, o, ss::screen_y, static_cast<float>(step(low_half(centre), low_half(start))));
}

RECOMP_FUNC void screen_reel_item_cb(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const int32_t t = ticks(rdram);
    float y = load(rdram, o, ss::screen_y);
    const int32_t stop = read_s32(rdram, o + sq::word3);
    const int32_t rest = read_s32(rdram, o + sq::word2);
    const bool own_frame = read_s32(rdram, o + sq::word1) == load(rdram, o, ss::frame_pos);
    const vaddr alpha = o + ss::prim[3];
    // Being within one step of the line is enough to settle, since steps of 3 * t may jump over
    // it: with t 2 and rest 170, a y of 175 will do. After the snap the distance is 0, so the item
    // stays settled.
    if (stop == 0 || !own_frame || std::fabs(y - static_cast<float>(rest)) > static_cast<float>(3 * t)) {
        y -= static_cast<float>(3 * t);
        if (y <= 140.0f) {
            int32_t frame = load(rdram, o, ss::frame_pos) + 0x100;
            if (frame >= load(rdram, o, ss::frame_count) * 256) frame = 0;
            store(rdram, o, ss::frame_pos, static_cast<int16_t>(frame));
            // Keeping the overshoot holds the items 20 pixels apart: 138 comes back as 198, not
            // 200.
            y = 200.0f - (140.0f - y);  // re-enters 60 pixels lower
        }
        store(rdram, o, ss::screen_y, y);
        write_u8(rdram, alpha, fade_by_distance(y, 8));
        return;
    }
    y = static_cast<float>(rest);
    store(rdram, o, ss::screen_y, y);
    if (rest != 170) {
        write_u8(rdram, alpha, fade_by_distance(y, 9));
        return;
    }
    const int32_t a = read_u8(rdram, alpha) + 8 * t;
    if (a < 256) {
        write_u8(rdram, alpha, static_cast<uint8_t>(a));
        return;
    }
    // The ramp has reached 256. The count becomes 2 after the first ramp, which began at the alpha
    // the spin left, and 3 after a second one from 0, which takes 32 ticks. A new stop request in
    // between sets it back to 1.
    write_u32(rdram, o + sq::word3, U32(stop + 1));
    if (stop + 1 != 3) {
        write_u8(rdram, alpha, 0);
        return;
    }
    // The centre item becomes the reel's result.
    store(rdram, o, ss::header, sq::result_sprite);
    store(rdram, o, ss::event_hook, int8_t{sq::reel_result});
    write_u8(rdram, alpha, 255);
    store(rdram, o, ss::width, uint16_t{128});
    store(rdram, o, ss::height, uint16_t{16});
    store(rdram, o, ss::frame_pos, int16_t{0});
    // word1 held the item's frame, 0x100, and now becomes the result's progress. Left as it was,
    // the clamp to 30 would send the result straight to its end position.
    write_u32(rdram, o + sq::word1, 0);
}

// Slides the result from (230, 170) to (146, 120) as progress runs from 0 to 30 at 2 a tick; at 15
// it is at (188, 145). Once there it blinks, alpha climbing by 8 a tick and dropping to 0 at 256.
RECOMP_FUNC void screen_reel_result_cb(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const int32_t t = ticks(rdram);
    const vaddr alpha = o + ss::prim[3];
    int32_t p = read_s32(rdram, o + sq::word1);
    if (p == 30) {
        const int32_t a = read_u8(rdram, alpha) + 8 * t;
        write_u8(rdram, alpha, static_cast<uint8_t>(a >= 256 ? 0 : a));
    }
    p = std::min(p + 2 * t, 30);
    write_u32(rdram, o + sq::word1, U32(p));
    store(rdram, o, ss::screen_x, static_cast<float>(230 + (-84 * p) / 30));
    store(rdram, o, ss::screen_y, static_cast<float>(170 + (-50 * p) / 30));
}

// Sends four brackets in from above, below, left and right to meet at (x, y) after d ticks. They
// are kept in no slot, so screen_seq_clear does not reach them.
RECOMP_FUNC void class94_quad_spawn(uint8_t* rdram, recomp_context* ctx) {
    const int32_t x = S32(ctx->r4), y = S32(ctx->r5);
    int32_t d = S32(ctx->r6);
    const uint32_t tag = U32(ctx->r7) & 0xFF;
    if (d == 0) d = 1;  // life 0 would never expire
    const int32_t w = read_s32(rdram, view_sizes_w);
    // With w 320, an x of 100 gives 220 and an x of 200 gives 200. The vertical pair uses the same
    // distance, so the four close in at one speed.
    const int32_t s = x < (w >> 1) ? w - x : x;  // to the farther side edge
    Quad q;
    q.sprite = sq::bracket_sprite;
    q.w1 = halves(x, y);
    q.w2 = U32(d);
    q.life = static_cast<int16_t>(d);
    q.width = q.height = 16;
    q.callback = sq::converge;
    q.frames = 2;
    struct Piece {
        int32_t dx, dy;
        int16_t frame;
        uint8_t flags;
    };
    static constexpr Piece pieces[] = {
        {0, -1, 0, 0}, {0, 1, 0, ss::mirror_t}, {-1, 0, 0x100, ss::mirror_s}, {1, 0, 0x100, 0}};
    for (const Piece& p : pieces) {
        const int32_t sx = x + p.dx * s, sy = y + p.dy * s;
        q.w3 = halves(sx, sy);
        q.frame_pos = p.frame;
        q.x = static_cast<float>(sx);
        q.y = static_cast<float>(sy);
        q.flags = p.flags;
        create(rdram, ctx, q, true, tag);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_150B6BC0, 0x150B6BC0, 208),
    GAME_FUNC(screen_seq_start, 0x150B6C90, 164),
    GAME_FUNC(screen_seq_reel_stop, 0x150B6D34, 68),
    GAME_FUNC(screen_seq_clear, 0x150B6D78, 132),
    GAME_FUNC(screen_sprite_scroll_cb, 0x150B6DFC, 64),
    GAME_FUNC(screen_reel_item_cb, 0x150B6E3C, 608),
    GAME_FUNC(screen_reel_result_cb, 0x150B709C, 268),
    GAME_FUNC(screen_sprite_grow_cb, 0x150B71A8, 120),
    GAME_FUNC(class94_quad_spawn, 0x150B7220, 464),
    GAME_FUNC(screen_sprite_converge_cb, 0x150B73F0, 148),
    GAME_FUNC(screen_seq_badge_popin, 0x150B7484, 220),
    GAME_FUNC(screen_seq_badge_animate, 0x150B7560, 252),
    GAME_FUNC(screen_seq_panel_left, 0x150B765C, 48),
    GAME_FUNC(setpiece_state9, 0x150B768C, 0),
    GAME_FUNC(screen_seq_panel_place, 0x150B76BC, 236),
    GAME_FUNC(setpiece_state8, 0x150B77A8, 0),
    GAME_FUNC(setpiece_state10, 0x150B791C, 0),
};
} // namespace

extern const FunctionTable screen_sequence_functions = functions;

} // namespace game
