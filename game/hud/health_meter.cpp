/*
 * Keeps a health meter that slides in when health changes, stays for a set time and slides out
 * again. The update follows health one unit at a time in health_shown, while pieces_drawn moves
 * only through the launch and add routines, once the meter is in place. Drawing writes one fixed
 * matrix per piece into one of two copies chosen by frame parity. A launch reads back the previous
 * frame's copy to find where its piece was, then puts the piece on a linked list that the update
 * moves and the draw walks.
 */
#include <algorithm>

#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/hud/external_routines.h"
#include "game/hud/hud_meters.h"
#include "game/hud/matrices.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/audio/sound_channels.h"
#include "game/chardraw/decompose.h"
#include "game/emitters/effect_assets.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/kernel/segment_library.h"

namespace game {

namespace hs = hud_state;
namespace fp = flying_piece;

namespace {

float data_f(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }
float hidden_x(uint8_t* rdram) { return static_cast<float>(read_s16(rdram, hs::hidden_pos)); }
float shown_x(uint8_t* rdram) { return static_cast<float>(read_s16(rdram, hs::shown_pos)); }
// Exact equality works because the slide-in ends by storing shown_x itself, not the overshot
// position.
bool meter_shown(uint8_t* rdram) { return read_f32(rdram, hs::meter_pos) == shown_x(rdram); }
int32_t ticks(uint8_t* rdram) { return read_s32(rdram, hs::frame_ticks); }

void play_lost_sound(uint8_t* rdram, recomp_context* ctx) {
    fn::sound_play(rdram, ctx, hs::lost_sound, 0x7FFF, 64, 0, 0);
}

// Movement and spin once a frame; the life counts ticks.
void move_flying_pieces(uint8_t* rdram, recomp_context* ctx) {
    // link is the address of the word that points at the current piece: first the list head, later
    // the next field of the last piece kept. Removing a piece rewrites that word, so the head
    // needs no special case and the loop finds the following piece through the same link.
    vaddr link = hs::flying_pieces;
    for (vaddr piece = read_u32(rdram, link); piece != 0; piece = read_u32(rdram, link)) {
        const vaddr vy = piece + fp::velocity + 4;
        // The pull comes before the move and once per call, not per tick: a piece launched at 20
        // rises 15 in its first update, then 10.
        write_f32(rdram, vy, read_f32(rdram, vy) - 5.0f);
        for (uint32_t i = 0; i < 3; i++) {
            const vaddr p = piece + fp::position + 4 * i, a = piece + fp::angles + 4 * i;
            write_f32(rdram, p, read_f32(rdram, p) + read_f32(rdram, piece + fp::velocity + 4 * i));
            write_f32(rdram, a, read_f32(rdram, a) + read_f32(rdram, piece + fp::spin + 4 * i));
        }
        // Worked out signed, since the ticks can exceed what is left: 1 minus 2 ticks gives -1 and
        // ends the piece, where a byte would wrap to 255.
        const int32_t life = static_cast<int32_t>(read_u8(rdram, piece + fp::life)) - ticks(rdram);
        if (life > 0) {
            write_u8(rdram, piece + fp::life, static_cast<uint8_t>(life));
            link = piece + fp::next;
            continue;
        }
        write_u32(rdram, link, read_u32(rdram, piece + fp::next));
        fn::heap_set_tag(rdram, ctx, into(piece), 3);
    }
}

void launch(uint8_t* rdram, recomp_context* ctx, int32_t n) {
    for (int32_t i = 0; i < n; i++) fn::hud_health_piece_launch(rdram, ctx);
}
void add(uint8_t* rdram, recomp_context* ctx, int32_t n) {
    for (int32_t i = 0; i < n; i++) fn::hud_health_segment_add(rdram, ctx);
}

// One axis of the shake as a damped spring. Element 0 feeds the first angle of the drawn meter and
// element 2 the third, the same two whose velocities a launch sets. The velocity changes first and
// the offset then moves by the new value.
void spring_step(uint8_t* rdram, uint32_t element) {
    const vaddr offset = hs::meter_shake + 4 * element, velocity = hs::shake_velocity + 4 * element;
    const float k_spring = data_f(rdram, hs::shake_spring), k_damp = data_f(rdram, hs::shake_damping);
    const int32_t t = ticks(rdram);
    for (int32_t i = 0; i < t; i++) {
        const float v = (read_f32(rdram, velocity) + read_f32(rdram, offset) * k_spring) * k_damp;
        write_f32(rdram, velocity, v);
        write_f32(rdram, offset, read_f32(rdram, offset) + v * static_cast<float>(t));
    }
}

// Grows each slot towards full size. The clamp stores exactly 1.0, which lets the equality test
// skip finished slots on later frames.
void recover_scales(uint8_t* rdram) {
    for (uint32_t i = 0; i < hs::max_pieces; i++) {
        const vaddr s = hs::piece_scale + 4 * i;
        const float v = read_f32(rdram, s);
        if (v == 1.0f) continue;
        const float rate = data_f(rdram, i == 0 ? hs::growth_first : hs::growth_rest);
        write_f32(rdram, s, std::min(v + static_cast<float>(ticks(rdram)) * rate, 1.0f));
    }
}

} // namespace

RECOMP_FUNC void hud_meters_update(uint8_t* rdram, recomp_context* ctx) {
    fn::hud_health_meter_update(rdram, ctx);
    fn::hud_bubbles_update(rdram, ctx);
    fn::hud_air_meter_update(rdram, ctx);
}

RECOMP_FUNC void hud_health_meter_update(uint8_t* rdram, recomp_context* ctx) {
    // Comes before any launch below, so a piece broken off in this update keeps its starting place
    // until the next one.
    move_flying_pieces(rdram, ctx);

    // The meter has six piece slots: a health above 6 is followed as 6.
    const int32_t health = std::min<int32_t>(read_u8(rdram, hs::player + hs::health), hs::max_pieces);
    int32_t shown = read_u8(rdram, hs::health_shown);
    const bool at_shown = meter_shown(rdram);
    if (health != shown) {
        // Every change restarts the full showing time. It also turns back a meter that is sliding
        // out, because a nonzero timer selects the slide-in branch.
        write_u32(rdram, hs::meter_timer, hs::shown_ticks);
        const int32_t step = health < shown ? -1 : 1;
        // Single steps give each unit its own piece: 5 to 3 stores 4, then 3, and launches two
        // pieces if the meter is in place. Elsewhere only the count moves, and pieces_drawn
        // catches up on arrival.
        while (shown != health) {
            shown += step;
            write_u8(rdram, hs::health_shown, static_cast<uint8_t>(shown));
            if (!at_shown) continue;
            pick(step < 0, fn::hud_health_piece_launch, fn::hud_health_segment_add)(rdram, ctx);
        }
        if (step < 0) play_lost_sound(rdram, ctx);
    }

    int32_t timer = read_s32(rdram, hs::meter_timer);
    float x = read_f32(rdram, hs::meter_pos);
    if (timer != 0 && at_shown) {
        timer = std::max(timer - ticks(rdram), 0);
        write_u32(rdram, hs::meter_timer, static_cast<uint32_t>(timer));
        spring_step(rdram, 0);
        spring_step(rdram, 2);
    } else if (timer != 0) {
        x += 50.0f * static_cast<float>(ticks(rdram));
        if (x >= shown_x(rdram)) {
            write_f32(rdram, hs::meter_pos, shown_x(rdram));
            // Changes that came while the meter was away are played out now. With 5 pieces drawn
            // and 3 shown, two launches take pieces 4 and 3; a loss followed by an equal gain
            // leaves nothing to do.
            const int32_t drawn = read_u8(rdram, hs::pieces_drawn);
            if (shown < drawn) {
                launch(rdram, ctx, drawn - shown);
                play_lost_sound(rdram, ctx);
            } else if (shown > drawn) {
                add(rdram, ctx, shown - drawn);
            }
        } else {
            write_f32(rdram, hs::meter_pos, x);
        }
    } else if (x != hidden_x(rdram)) {
        // At the shown place the distance is 0, so the minimum speed starts the slide, which can
        // then quicken with the distance covered. The position stops at exactly hidden_x, because
        // this branch and hud_draw both test for it by equality.
        const float speed = std::max((shown_x(rdram) - x) * data_f(rdram, hs::slide_out_factor),
                                     data_f(rdram, hs::slide_out_min));
        write_f32(rdram, hs::meter_pos, std::max(x - speed * static_cast<float>(ticks(rdram)), hidden_x(rdram)));
    }
    recover_scales(rdram);
}

// Breaks off the last drawn piece, so pieces_drawn must be at least 1 on entry. The lowered count
// n is also the index of the piece taken: from 6 drawn, piece 5 goes.
RECOMP_FUNC void hud_health_piece_launch(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = static_cast<uint8_t>(read_u8(rdram, hs::pieces_drawn) - 1);
    write_u8(rdram, hs::pieces_drawn, static_cast<uint8_t>(n));
    auto rand = [&] { return U32(fn::rand_u32(rdram, ctx)); };

    // The kick has length 5 whichever way it points: 3 on one axis gives sqrt(25 - 9) = 4 on the
    // other, and 0 gives 5. It replaces the present shake velocity.
    const uint32_t kick = rand() % 5;
    write_f32(rdram, hs::shake_velocity, static_cast<float>(kick));
    write_f32(rdram, hs::shake_velocity + 8, fn::sqrtf(rdram, ctx, static_cast<float>(25 - kick * kick)));

    const vaddr piece = heap::alloc(rdram, ctx, {.size = fp::size, .owner = heap::Owner::level,
                                                 .align = heap::Align::mode1});
    write_u32(rdram, piece + fp::next, read_u32(rdram, hs::flying_pieces));
    write_u32(rdram, hs::flying_pieces, piece);

    // The piece starts where the meter drew piece n in the previous frame.
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr matrix = frame.at(0x18), scale = frame.at(0x58);
    // The draw writes the copy for the current parity, so the other copy is the previous frame's.
    // At parity 0, piece 4 is read from 128 * 4 + 64 = 576 bytes in.
    const uint32_t parity = read_u8(rdram, hs::frame_parity) ^ 1;
    fn::util_mtx_fixed_to_float(rdram, ctx, into(matrix), ptr(hs::piece_matrices + 128 * n + 64 * parity));
    const vaddr at = piece + fp::position, angles = piece + fp::angles;
    // This matrix already includes the meter's turn and place, so the piece no longer depends on
    // the meter. The three scale outputs share one word because nothing reads them.
    fn::mtx_decompose(rdram, ctx, ptr(matrix), into(at), into(at + 4), into(at + 8), into(angles), into(angles + 4), into(angles + 8), into(scale), into(scale), into(scale));

    write_f32(rdram, piece + fp::velocity, static_cast<float>((rand() & 15) + 10));
    write_f32(rdram, piece + fp::velocity + 4, static_cast<float>((rand() & 31) + 20));
    write_f32(rdram, piece + fp::velocity + 8, 0.0f);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, piece + fp::spin + 4 * i, static_cast<float>(rand() & 15));
    write_u8(rdram, piece + fp::life, 120);
}

// The old count is the index of the new segment, which starts at scale 0 for recover_scales to
// grow. The count must be below max_pieces, which the update ensures by capping the health it
// follows.
RECOMP_FUNC void hud_health_segment_add(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t n = read_u8(rdram, hs::pieces_drawn);
    write_f32(rdram, hs::piece_scale + 4 * n, 0.0f);
    write_u8(rdram, hs::pieces_drawn, static_cast<uint8_t>(n + 1));
}

namespace {

// Mode 1 draws the model's own list with its other modes forced and its
// combines emptied; running it again changes nothing.
void patch_model_for_frontend(uint8_t* rdram, vaddr dl) {
    for (uint32_t i = 0; i < 4096 && in_ram(dl, 8); i++, dl += 8) {
        const uint8_t op = read_u8(rdram, dl);
        if (op == 0xEF) write_u32(rdram, dl + 4, 0x005041C8);
        if (op == 0xFC) write_u32(rdram, dl, 0);
        if (op == 0xDF) return;
    }
}

} // namespace

RECOMP_FUNC void hud_health_meter_draw(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    const uint32_t mode = U32(ctx->r5);
    // hud_draw releases the model and zeroes this pointer while the meter is hidden, so the next
    // showing loads it again.
    if (read_u32(rdram, hs::piece_model) == 0) {
        write_u32(rdram, hs::piece_model, U32(fn::effect_asset_load(rdram, ctx, hs::piece_asset)));
    }
    const vaddr model = read_u32(rdram, hs::piece_model);
    out.put(0xD9F1FDFE, 0);
    out.put(0xD7000002, 0xFFFFFFFF);
    out.put(0xD9FFFFFF, 0x400);
    out.put(0xE7000000, 0);
    out.put(0xFA000000, 0xFF);

    StackFrame frame(rdram, ctx, 0xA0);
    const vaddr base = frame.at(0x20), piece = frame.at(0x60);
    uint32_t count;
    // Mode 0 draws the live meter with its slide, shake, growth and flying pieces. Any other mode
    // draws a still meter near the shown place and takes its count straight from the player's
    // health, which is why the loop below caps it.
    if (mode == 0) {
        out.put(0xEF08AC0F, 0x0055204C);
        out.put(0xFC127E24, 0xFFFFF9FC);
        out.put(0xFB000000, 0);
        count = read_u8(rdram, hs::pieces_drawn);
        fn::mtx_from_angles(rdram, ctx, into(base), read_f32(rdram, hs::meter_shake) + 50.0f, -20.0f,
                            read_f32(rdram, hs::meter_shake + 8) - 20.0f);
        fn::mtx_scale_rows_set_trans(rdram, ctx, into(base), 1.0f, 1.0f, 1.0f, read_f32(rdram, hs::meter_pos),
                                     read_f32(rdram, hs::meter_pos + 4), read_f32(rdram, hs::meter_pos + 8));
    } else {
        out.put(0xDB0E0000, read_u16(rdram, 0x800D2454));
        out.put(0xDA380007, 0x800D23D0);
        out.put(0xEF08AC0F, 0x005041CC);
        out.put(0xFC12D225, 0xFFA7FFFF);
        out.put(0xFB000000, 0xFFFFFF00 | read_u8(rdram, hs::overlay_alpha + 1));
        count = read_u8(rdram, hs::player + hs::health);
        fn::mtx_from_angles(rdram, ctx, into(base), 50.0f, -20.0f, -20.0f);
        auto shown = [&](uint32_t i) { return static_cast<float>(read_s16(rdram, hs::shown_pos + 2 * i)); };
        fn::mtx_scale_rows_set_trans(rdram, ctx, into(base), 1.0f, 1.0f, 1.0f, shown(0) - 54.0f, shown(1) - 52.0f,
                                     shown(2) - read_f32(rdram, hs::frontend_depth));
        patch_model_for_frontend(rdram, model);
    }
    const uint32_t parity = read_u8(rdram, hs::frame_parity);
    for (uint32_t i = 0; i < std::min<uint32_t>(count, hs::max_pieces); i++) {
        const float g = mode == 0 ? read_f32(rdram, hs::piece_scale + 4 * i) : 1.0f;
        auto offset = [&](uint32_t k) {
            return static_cast<float>(read_s16(rdram, hs::piece_offsets + 6 * i + 2 * k));
        };
        // The segment's scale with its offset as the translation, then the
        // meter's turn and place.
        fn::mtx_scale(rdram, ctx, into(piece), g, g, g);
        // Elements 12 to 14 are the translation, written after mtx_scale so that it does not
        // overwrite them.
        for (uint32_t k = 0; k < 3; k++) write_f32(rdram, piece + 4 * (12 + k), offset(k));
        fn::mtx_mul(rdram, ctx, ptr(piece), ptr(base), into(piece));
        const vaddr fixed = hs::piece_matrices + 128 * i + 64 * parity;
        fn::mtx_to_fixed(rdram, ctx, ptr(piece), into(fixed));
        out.put(0xDA380003, fixed);
        out.put(0xDE000000, model);
    }
    if (mode == 0) {
        // The first 128 bytes of a flying piece hold its own two matrices. They are not multiplied
        // by the meter's base, since the launch took the position from a matrix that included it.
        for (vaddr p = read_u32(rdram, hs::flying_pieces); p != 0; p = read_u32(rdram, p + fp::next)) {
            const vaddr fixed = p + 64 * parity;
            fn::mtx_fixed_rot_trans(rdram, ctx, into(fixed), read_f32(rdram, p + fp::angles),
                                    read_f32(rdram, p + fp::angles + 4), read_f32(rdram, p + fp::angles + 8),
                                    read_f32(rdram, p + fp::position), read_f32(rdram, p + fp::position + 4),
                                    read_f32(rdram, p + fp::position + 8));
            out.put(0xDA380003, fixed);
            out.put(0xDE000000, model);
        }
    }
    ctx->r2 = reg_of(out.position());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(hud_meters_update, 0x1508F0A4, 0x30),
    GAME_FUNC(hud_health_meter_update, 0x1508F0D4, 0x6E8),
    GAME_FUNC(hud_health_piece_launch, 0x1508F7BC, 0x208),
    GAME_FUNC(hud_health_segment_add, 0x1508F9C4, 0x30),
    GAME_FUNC(hud_health_meter_draw, 0x150900F0, 0),
};
} // namespace

extern const FunctionTable health_meter_functions = functions;

} // namespace game
