/*
 * Runs the underwater part of the HUD: a fixed pool of bubbles and a modelled air meter, with
 * their state kept in game memory. The update routines advance that state by the frame's tick
 * count, and the draw routines append commands at the display list pointer in r4 and return the
 * new end in r2. Bubble drawing also counts down the popped timer, which the bubble update waits
 * on before it frees a slot, so both must keep running. The meter update loads the model on first
 * use and sets the active byte that lets the meter draw; the frame parity picks the vertex buffer
 * and matrix in both.
 */
#include <algorithm>
#include <cmath>

#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/gfx/display_list.h"
#include "game/host_hooks.h"
#include "game/hud/angles.h"
#include "game/hud/hud_meters.h"
#include "game/hud/matrices.h"
#include "game/hud/sprites.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/chardraw/model_assets.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/leaf_maths.h"

namespace game {

namespace hs = hud_state;
namespace bb = bubble;

namespace {

int32_t ticks(uint8_t* rdram) { return read_s32(rdram, hs::frame_ticks); }

// Ticks under water, 0 out of it.
int32_t underwater(uint8_t* rdram) {
    // The tick counter is ignored while water_state is zero, so leaving the water stops births and
    // hides the meter at the next update, whatever the counter still holds.
    return read_u8(rdram, hs::player + hs::water_state) != 0 ? read_u16(rdram, hs::player + hs::underwater_ticks) : 0;
}

uint32_t rand_word(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }

// The result comes back in f0 of the shared context, so it has to be read before another game
// routine is called. A full turn is 256 steps.
float byte_sin(uint8_t* rdram, recomp_context* ctx, uint32_t angle) {
    fn::byte_angle_sinf(rdram, ctx, angle & 0xFF);
    return ctx->f0.fl;
}

int16_t s16_at(uint8_t* rdram, vaddr a) { return read_s16(rdram, a); }
// Keeps the low 16 bits only; s16_at sign-extends them again, so negative positions survive the
// round trip.
void set_s16(uint8_t* rdram, vaddr a, int32_t v) { write_u16(rdram, a, static_cast<uint16_t>(v)); }

// Fills a free slot and starts it growing from size 0. It writes each field the later states read,
// which is why hud_reset can clear the state byte alone. Life is stored now but is counted down
// only once the bubble is in state 2.
void bubble_born(uint8_t* rdram, recomp_context* ctx, vaddr b, int32_t life) {
    // Holds back the next birth for 10 ticks. As hud_bubbles_update tests this timer slot by slot,
    // it also limits a pass to one birth.
    write_u32(rdram, hs::bubble_timer, 10);
    write_u8(rdram, b + bb::state, 1);
    set_s16(rdram, b + bb::x, 252);
    set_s16(rdram, b + bb::y, 96);
    set_s16(rdram, b + bb::size, 0);
    write_u8(rdram, b + bb::speed, 0);
    write_u8(rdram, b + bb::wobble, 0);
    const uint32_t sway = rand_word(rdram, ctx) & 0xFF;
    write_u8(rdram, b + bb::sway, static_cast<uint8_t>(sway));
    set_s16(rdram, b + bb::amplitude, 1280);
    set_s16(rdram, b + bb::timer, life);
    // The amplitude is in 1/256 units, so 1280 is 5 units of sway. The centre is shifted by the
    // starting sway so that the bubble first appears at x 252 whatever its random phase: with a
    // sine of 1 the centre is 247, and 247 + 5 gives 252 again.
    set_s16(rdram, b + bb::centre, 252 - (trunc_w_s(byte_sin(rdram, ctx, sway) * 1280.0f) >> 8));
}

// Moves a state 2 bubble by one frame. The sideways position is worked out afresh from the centre,
// phase and amplitude, so rounding in x does not build up, while y and size are carried on from
// their stored values.
void bubble_rise(uint8_t* rdram, recomp_context* ctx, vaddr b) {
    const int32_t t = ticks(rdram);
    int32_t speed = read_u8(rdram, b + bb::speed);
    if (speed < 32) speed = std::min(speed + t, 32);
    write_u8(rdram, b + bb::speed, static_cast<uint8_t>(speed));
    // Speed is in 1/16 units per tick: at the cap of 32 and 2 ticks the bubble rises (2 * 32) >> 4
    // = 4 units.
    set_s16(rdram, b + bb::y, s16_at(rdram, b + bb::y) - ((t * speed) >> 4));
    int32_t size = s16_at(rdram, b + bb::size);
    // Growth by 260/256 compounds and truncates on each tick, so it is looped rather than
    // multiplied once by the tick count. One tick takes 1638 to 1663.
    for (int32_t i = 0; i < t; i++) size = static_cast<int16_t>((size * 260) >> 8);
    set_s16(rdram, b + bb::size, size);
    // The phase wraps at 256, giving one full swing in about 51 ticks, while the amplitude below
    // keeps growing and widens the swing as the bubble rises.
    const uint32_t sway = (read_u8(rdram, b + bb::sway) + 5 * t) & 0xFF;
    write_u8(rdram, b + bb::sway, static_cast<uint8_t>(sway));
    const int32_t amplitude = s16_at(rdram, b + bb::amplitude) + 30 * t;
    set_s16(rdram, b + bb::amplitude, amplitude);
    write_u8(rdram, b + bb::wobble, static_cast<uint8_t>(read_u8(rdram, b + bb::wobble) + 10 * t));
    set_s16(rdram, b + bb::x,
            s16_at(rdram, b + bb::centre) +
                (trunc_w_s(byte_sin(rdram, ctx, sway) * static_cast<float>(static_cast<int16_t>(amplitude))) >> 8));
}

} // namespace

// Frees the bubble slots and lets the next birth happen at once. The air meter's state is not
// touched here.
RECOMP_FUNC void hud_reset(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < hs::bubble_count; i++) write_u8(rdram, hs::bubbles + hs::bubble_size * i + bb::state, 0);
    write_u32(rdram, hs::bubble_timer, 0);
}

// Steps each slot through its states: 0 free, 1 growing, 2 rising, 3 popped, then back to 0.
// Births need at least 91 ticks under water and stop when the computed life reaches 0.
RECOMP_FUNC void hud_bubbles_update(uint8_t* rdram, recomp_context* ctx) {
    if (read_s32(rdram, hs::bubble_timer) != 0) {
        // Clamped at 0 because births test for exactly 0; a negative remainder would block them.
        write_u32(rdram, hs::bubble_timer, static_cast<uint32_t>(std::max(read_s32(rdram, hs::bubble_timer) - ticks(rdram), 0)));
    }
    const int32_t t = underwater(rdram);
    // Bubbles live shorter the longer the player stays under: 54 ticks at first, 45 from tick 240,
    // 9 from tick 1200, and 0 from tick 1440, which ends the births.
    const int32_t life = (6 - std::min(t / 240, 6)) * 9;
    const bool births = t >= 91 && life > 0;
    for (uint32_t i = 0; i < hs::bubble_count; i++) {
        const vaddr b = hs::bubbles + hs::bubble_size * i;
        // Expiry is handled before the switch, so a bubble whose time runs out goes to state 3
        // without rising again in this pass. Its timer is reused for the 6 ticks the popped sprite
        // is shown.
        if (read_u8(rdram, b + bb::state) == 2) {
            const int32_t timer = s16_at(rdram, b + bb::timer) - ticks(rdram);
            set_s16(rdram, b + bb::timer, timer);
            if (timer <= 0) {
                write_u8(rdram, b + bb::state, 3);
                set_s16(rdram, b + bb::timer, 6);
            }
        }
        switch (read_u8(rdram, b + bb::state)) {
        case 0:
            if (births && read_s32(rdram, hs::bubble_timer) == 0) bubble_born(rdram, ctx, b, life);
            break;
        case 1: {
            const int32_t size = s16_at(rdram, b + bb::size) + 200 * ticks(rdram);
            set_s16(rdram, b + bb::size, std::min(size, 1638));
            // Tests the unclamped sum, so the change to state 2 comes in the same update that
            // stores the full size of 1638. At one tick per frame that is the ninth update (8 *
            // 200 = 1600, then 1800).
            if (size >= 1638) write_u8(rdram, b + bb::state, 2);
            break;
        }
        case 2: bubble_rise(rdram, ctx, b); break;
        case 3:
            // Nothing in this routine lowers the timer in state 3; hud_bubbles_draw does, and
            // stops it at exactly 0.
            if (s16_at(rdram, b + bb::timer) == 0) write_u8(rdram, b + bb::state, 0);
            break;
        default: break;
        }
    }
}

namespace {

// Loads the meter's model and builds what shape_and_tint needs: two vertex buffers, one per frame
// parity, and an unchanging base copy to blend from. The update calls it only while the model
// pointer is 0, so the pointer written here also marks the load as done.
void load_air_model(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = hs::air_meter;
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr table_out = frame.at(0x20), count_out = frame.at(0x24), vertices_out = frame.at(0x28);
    fn::model_asset_load(rdram, ctx, hs::air_model_asset, into(table_out), into(count_out), into(vertices_out),
                         nullptr, nullptr, nullptr);
    const vaddr table = read_u32(rdram, table_out), vertices = read_u32(rdram, vertices_out);
    write_u32(rdram, m + air::model, read_u32(rdram, table));
    // The vertices lie directly before the table at 16 bytes each, so the gap between the two
    // gives their count. It is kept in one byte, which limits a model to 255 vertices.
    const uint32_t count = ((table - vertices) / 16) & 0xFF;
    write_u8(rdram, m + air::vertex_count, static_cast<uint8_t>(count));
    write_u32(rdram, m + air::vertices, vertices);
    // The loaded vertices serve as buffer 0 and this copy as buffer 1, so a frame can rewrite one
    // while the other stays as it was.
    const vaddr copy = heap::alloc(rdram, ctx, {.size = count * 16, .owner = heap::Owner::level,
                                                .align = heap::Align::mode2});
    fn::memcpy(rdram, ctx, into(copy), ptr(vertices), count * 16);
    write_u32(rdram, m + air::vertices + 4, copy);
    // The base packs each vertex into 10 bytes: the 6 position bytes, then the 4 bytes at offset
    // 12 that hold the colour. The target shape is read with the same 10-byte stride.
    const vaddr base = heap::alloc(rdram, ctx, {.size = count * 10, .owner = heap::Owner::level});
    for (uint32_t i = 0; i < count; i++) {
        for (uint32_t k = 0; k < 6; k++) write_u8(rdram, base + 10 * i + k, read_u8(rdram, vertices + 16 * i + k));
        for (uint32_t k = 0; k < 4; k++) write_u8(rdram, base + 10 * i + 6 + k, read_u8(rdram, vertices + 16 * i + 12 + k));
    }
    write_u32(rdram, m + air::base, base);
    fn::asset_load_into(rdram, ctx, into(m + air::target), 2, 24, 0);
}

// The blend bounces between the fill level less and plus the margins.
void move_blend(uint8_t* rdram) {
    const vaddr m = hs::air_meter;
    const float fill = read_f32(rdram, m + air::fill);
    float speed = read_f32(rdram, m + air::blend_speed);
    float blend = read_f32(rdram, m + air::blend) + speed * static_cast<float>(ticks(rdram));
    const float lo = std::max(fill - read_f32(rdram, hs::air_margin_below), 0.0f);
    const float hi = std::min(fill + read_f32(rdram, hs::air_margin_above), 1.0f);
    if (blend <= lo) {
        speed = -speed;
        // Reflects the overshoot instead of clamping it, so the motion keeps its pace: with lo at
        // 0.40, a blend of 0.37 becomes 0.43 and the speed changes sign. The upper limit works the
        // same way.
        blend = 2.0f * lo - blend;
    } else if (hi <= blend) {
        speed = -speed;
        blend = 2.0f * hi - blend;
    }
    write_f32(rdram, m + air::blend, blend);
    write_f32(rdram, m + air::blend_speed, speed);
}

// Rewrites this frame's vertex buffer from the base and target shapes. Reading from the base and
// not from the buffer keeps the blend and the tint from piling up frame after frame.
void shape_and_tint(uint8_t* rdram, int32_t t) {
    const vaddr m = hs::air_meter;
    const uint32_t count = read_u8(rdram, m + air::vertex_count);
    const vaddr buffer = read_u32(rdram, m + air::vertices + 4 * read_u8(rdram, hs::frame_parity));
    const vaddr base = read_u32(rdram, m + air::base), target = read_u32(rdram, m + air::target);
    const float blend = read_f32(rdram, m + air::blend);
    // 183600 is 720 * 255, so k stays 0 up to tick 720 and climbs to 255 at tick 1200: (306000 -
    // 183600) / 480 = 255.
    const int32_t k = std::clamp((t * 255 - 183600) / 480, 0, 255), neg = -k;
    // The products are negative and the shift rounds them down, so k = 255 takes off the full
    // amount: (-255 * 151) >> 8 is -151, which leaves r at 104.
    const int32_t r = 255 + ((neg * 151) >> 8), g = 255 + ((neg * 164) >> 8);
    const int32_t r2 = 255 + ((neg * 97) >> 8), g2 = 255 + ((neg * 94) >> 8), b2 = 255 + ((neg * 91) >> 8);
    for (uint32_t i = 0; i < count; i++) {
        const vaddr v = buffer + 16 * i, from = base + 10 * i, to = target + 10 * i;
        for (uint32_t c = 0; c < 3; c++) {
            const float a = read_s16(rdram, from + 2 * c), b = read_s16(rdram, to + 2 * c);
            write_u16(rdram, v + 2 * c, static_cast<uint16_t>(trunc_w_s(a + (b - a) * blend)));
        }
        uint32_t rgb[3];
        // The vertex order of the model matters here: the first 208 scale their own base colour,
        // the next 12 take the second tint outright, and the rest take the first tint with full
        // blue.
        if (i < 208) {
            rgb[0] = (read_u8(rdram, from + 6) * r) >> 8;
            rgb[1] = (read_u8(rdram, from + 7) * g) >> 8;
            rgb[2] = (read_u8(rdram, from + 8) * 255) >> 8;
        } else if (i < 220) {
            rgb[0] = r2, rgb[1] = g2, rgb[2] = b2;
        } else {
            rgb[0] = r, rgb[1] = g, rgb[2] = 255;
        }
        // Writes the three colour bytes only; the fourth, at offset 15, stays as loaded.
        for (uint32_t c = 0; c < 3; c++) write_u8(rdram, v + 12 + c, static_cast<uint8_t>(rgb[c]));
    }
}

// Picks the image ids by time under water: the first pair changes at ticks 960 and 1200, the
// second at 480. Each id fills two neighbouring slots, which hud_air_meter_draw matches by index
// to its four segments.
void choose_images(uint8_t* rdram, int32_t t) {
    const vaddr first = t < 960 ? hs::air_image_a : t < 1200 ? hs::air_image_c : hs::air_image_b;
    const vaddr second = t < 480 ? hs::air_image_d : hs::air_image_e;
    const uint16_t ids[4] = {read_u16(rdram, first), read_u16(rdram, first), read_u16(rdram, second),
                             read_u16(rdram, second)};
    for (uint32_t i = 0; i < 4; i++) write_u16(rdram, hs::air_meter + air::images + 2 * i, ids[i]);
}

// Drives the meter's swing and its final fall. Up to tick 1200 it rests, then gets a kick and
// swings once before resting again; from 1201 it swings without pause, and from 1441 the swing
// stops where it is.
void sway_and_drop(uint8_t* rdram, recomp_context* ctx, int32_t t) {
    const vaddr m = hs::air_meter;
    // In this scale the limits below are whole ticks: 122655 is tick 1201, 183600 is 1440 and
    // 183855 is 1441.
    const int32_t u = t * 255 - 183600, step_ticks = ticks(rdram);
    float speed = read_f32(rdram, m + air::sway_speed);
    float sway = read_f32(rdram, m + air::sway);
    int32_t kick = read_s16(rdram, m + air::kick_timer);
    if (u >= 183855) {
        speed = 0.0f;
    } else if (u >= 122655) {
        const float steady = read_f32(rdram, hs::air_sway_steady);
        // Starts a resting meter moving, but leaves a faster swing and its direction alone.
        if (std::fabs(speed) < steady) speed = steady;
    } else if (kick != 0) {
        kick -= step_ticks;
        if (kick <= 0) {
            kick = 0;
            speed = read_f32(rdram, hs::air_sway_kick);
            sway = static_cast<float>(step_ticks) * speed;
        }
    }
    const float added = speed * static_cast<float>(step_ticks);
    sway += added;
    if (sway > 2.0f) {
        speed = -speed;
        // Bounces off the limit at 2, so 2.3 turns into 1.7 with the speed reversed; the branch
        // below mirrors this at -2.
        sway = 4.0f - sway;
    } else if (sway < -2.0f) {
        speed = -speed;
        sway = -4.0f - sway;
    } else if (kick == 0 && t < 1200 && sway >= 0.0f && sway < added) {
        kick = static_cast<int32_t>((rand_word(rdram, ctx) & 63) + 60);
        sway = 0.0f;
        speed = 0.0f;
    }
    write_f32(rdram, m + air::sway, sway);
    write_f32(rdram, m + air::sway_speed, speed);
    write_u16(rdram, m + air::kick_timer, static_cast<uint16_t>(kick));
    // The fall speeds up by 0.25 per tick and ends once the drop has reached -22 or below.
    if (u >= 183600 && read_f32(rdram, m + air::drop) > -22.0f) {
        const float drop_speed = read_f32(rdram, m + air::drop_speed) - 0.25f * static_cast<float>(step_ticks);
        write_f32(rdram, m + air::drop_speed, drop_speed);
        write_f32(rdram, m + air::drop, read_f32(rdram, m + air::drop) + drop_speed);
    }
}

} // namespace

// Advances the meter while the player has been under for at least 91 ticks, and switches it off
// otherwise. The order counts: the fill must be stored before move_blend reads it, and the model
// must be loaded before shape_and_tint writes to its buffers.
RECOMP_FUNC void hud_air_meter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = hs::air_meter;
    const int32_t t = underwater(rdram);
    if (t < 91) {
        write_u8(rdram, m + air::active, 0);
        return;
    }
    if (read_u8(rdram, m + air::active) == 0) {
        // This byte is both the on flag and the alpha used for drawing. Going from 0 to 255
        // restarts the motion, so each new dive begins with the meter at rest and undropped.
        write_u8(rdram, m + air::active, 255);
        for (uint32_t f : {air::blend, air::drop, air::sway, air::sway_speed}) write_f32(rdram, m + f, 0.0f);
        write_f32(rdram, m + air::blend_speed, read_f32(rdram, hs::air_blend_speed));
        write_f32(rdram, m + air::drop_speed, read_f32(rdram, hs::air_drop_speed));
        write_u16(rdram, m + air::kick_timer, static_cast<uint16_t>((rand_word(rdram, ctx) & 63) + 60));
    }
    // The fill reaches 1 at 720 ticks and stays there; 360 ticks give 0.5.
    write_f32(rdram, m + air::fill,
              std::min(static_cast<float>(read_u16(rdram, hs::player + hs::underwater_ticks)) / 720.0f, 1.0f));
    if (t < 1441) move_blend(rdram);
    if (read_u32(rdram, m + air::model) == 0) load_air_model(rdram, ctx);
    shape_and_tint(rdram, t);
    choose_images(rdram, t);
    sway_and_drop(rdram, ctx, t);
}

RECOMP_FUNC void hud_air_meter_draw(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    const vaddr m = hs::air_meter;
    const uint8_t alpha = read_u8(rdram, m + air::active);
    // Set before the early return, so that a hidden meter hands the caller its list pointer back
    // unchanged.
    ctx->r2 = reg_of(out.position());
    if (alpha == 0) return;
    hooks::air_meter_timer(rdram, ctx);
    const uint32_t parity = read_u8(rdram, hs::frame_parity);
    // Two 64-byte matrices sit at the start of the meter's state, chosen by the same parity as the
    // vertex buffer below.
    const vaddr matrix = m + 64 * parity;
    out.put(0xDE000000, 0x80084160);
    out.put(0xD9FFFFFF, 0x00000400);
    out.put(0xD9F1FDFE, 0);
    out.put(0xD9BDFFFF, 0);
    out.put(0xDB060020, alpha < 255 ? 0x80083440 : 0x800835C0);
    const float k = read_f32(rdram, hs::air_draw_scale);
    fn::mtx_fixed_rot_scale_trans(rdram, ctx, into(matrix), -1.0f - read_f32(rdram, m + air::drop),
                                  -11.0f + read_f32(rdram, m + air::sway), 0.0f, k, k, k,
                                  read_f32(rdram, hs::air_draw_x), 152.0f, read_f32(rdram, hs::air_draw_z));
    out.put(0xDA380003, matrix);
    out.put(0xF8000000, 0xFF);
    out.put(0xFA00F200, 0);
    out.put(0xFB000000, alpha);
    out.put(0xDB06000C, matrix);
    out.put(0xDB060004, read_u32(rdram, m + air::vertices + 4 * parity));
    const uint32_t segments[4] = {0xDB060018, 0xDB06001C, 0xDB060028, 0xDB06002C};
    StackFrame frame(rdram, ctx, 0x20);
    for (uint32_t i = 0; i < 4; i++) {
        const uint16_t id = read_u16(rdram, m + air::images + 2 * i);
        // An id of 0 emits no command, which leaves that segment as it was.
        if (id == 0) continue;
        out.put(segments[i], U32(fn::asset_load_inflate(rdram, ctx, id, into(frame.at(0x10)), 3, 0)));
    }
    out.put(0xDE000000, read_u32(rdram, m + air::model));
    out.put(0xDE000000, 0x80084190);
    ctx->r2 = reg_of(out.position());
}

// Draws in two passes, first the growing and rising bubbles and then the popped ones, so each
// sprite is set up at most once per frame and popped bubbles come later in the list.
RECOMP_FUNC void hud_bubbles_draw(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    out.put(0xE7000000, 0);
    out.put(0xFCFFB5FF, 0xFFFCFE38);
    out.put(0xEF102C0F, 0x0C184244);
    // From here on the sprite routines return the new end of the list, so the position is carried
    // in this variable; writing through the earlier writer again would overwrite their commands.
    vaddr list = out.position();
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr instance = frame.at(0x18), scratch = frame.at(0x10);
    write_u8(rdram, instance + sprite_params::alpha, 255);
    write_u8(rdram, instance + sprite_params::flips, 0);
    const float kx = read_f32(rdram, hs::bubble_wobble_x), ky = read_f32(rdram, hs::bubble_wobble_y);
    constexpr vaddr bubble_sprite = 0x800903D4, popped_sprite = 0x80091840;
    auto scale = [&](int32_t h, int32_t v) {
        write_u16(rdram, instance + sprite_params::scale_x, static_cast<uint16_t>(h));
        write_u16(rdram, instance + sprite_params::scale_y, static_cast<uint16_t>(v));
    };
    auto place = [&](vaddr b) {
        list = U32(fn::sprite_draw_scaled(rdram, ctx, into(list), into(instance),
                                          static_cast<float>(read_s16(rdram, b + bb::x)),
                                          static_cast<float>(read_s16(rdram, b + bb::y))));
    };
    bool first = true;
    for (uint32_t i = 0; i < hs::bubble_count; i++) {
        const vaddr b = hs::bubbles + hs::bubble_size * i;
        const uint8_t state = read_u8(rdram, b + bb::state);
        if (state != 1 && state != 2) continue;
        if (first) {
            // The popped sprite's asset is requested as soon as a live bubble is drawn, ahead of
            // the pass that shows it. The return value is not used.
            fn::asset_load_inflate(rdram, ctx, read_u32(rdram, popped_sprite), into(scratch), 3, 0);
            list = U32(fn::sprite_draw(rdram, ctx, into(list), ptr(bubble_sprite), 0, into(instance), 0, 0, 0, 2, 3));
            first = false;
        }
        const float s = byte_sin(rdram, ctx, read_u8(rdram, b + bb::wobble));
        const float size = static_cast<float>(read_s16(rdram, b + bb::size));
        // The wobble scales each axis by its own factor around the stored size, which itself stays
        // unchanged: a factor of 0.1 at a sine of 1 turns 1638 into 1801.
        scale(trunc_w_s(size * (kx * s + 1.0f)), trunc_w_s(size * (ky * s + 1.0f)));
        place(b);
    }
    first = true;
    for (uint32_t i = 0; i < hs::bubble_count; i++) {
        const vaddr b = hs::bubbles + hs::bubble_size * i;
        if (read_u8(rdram, b + bb::state) != 3) continue;
        const int16_t size = read_s16(rdram, b + bb::size);
        scale(size, size);
        // Each flip bit is drawn anew per bubble and frame with even odds, so a popped bubble
        // flickers between four orientations. This uses up numbers from the game's generator, so
        // the number of draws affects later random results.
        uint8_t flips = (rand_word(rdram, ctx) & 255) < 128 ? 1 : 0;
        if ((rand_word(rdram, ctx) & 255) < 128) flips |= 2;
        write_u8(rdram, instance + sprite_params::flips, flips);
        if (first) {
            list = U32(fn::sprite_draw(rdram, ctx, into(list), ptr(popped_sprite), 0, into(instance), 0, 0, 0, 2, 3));
            first = false;
        }
        place(b);
        // The clamp makes the timer land on the exact 0 that frees the slot: at 4 ticks a frame it
        // runs 6, 2, 0, where without it -2 would skip past the test.
        set_s16(rdram, b + bb::timer, std::max(read_s16(rdram, b + bb::timer) - ticks(rdram), 0));
    }
    ctx->r2 = reg_of(list);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(hud_reset, 0x1508F060, 0x44),
    GAME_FUNC(hud_bubbles_update, 0x1508F9F4, 0),
    GAME_FUNC(hud_bubbles_draw, 0x15090630, 0),
    GAME_FUNC(hud_air_meter_update, 0x1509093C, 0),
    GAME_FUNC(hud_air_meter_draw, 0x150911F4, 0),
};
} // namespace

extern const FunctionTable air_meter_functions = functions;

} // namespace game
