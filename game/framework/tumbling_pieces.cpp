/*
 * Makes, moves and draws two kinds of small debris that share one record layout. Drifting pieces
 * come from tumble_piece_create and are stepped by drift_debris_update, fading once their timer
 * runs out. Chunks come from chunk_burst by way of chunk_spawn, then rise, fall back to the floor
 * and fade in chunk_update. Drawing begins with tumble_piece_class_begin, after which
 * tumble_piece_draw appends to the display list and returns its new end. Draw and update meet in
 * the views byte, while texture_cache and last_alpha carry over from one drawn piece to the next.
 */
#include "game/framework/tumbling_pieces.h"

#include <algorithm>
#include <cmath>

#include "game/camera/camera_record.h"
#include "game/gfx/view_setup.h"
#include "game/modes/frame_lists.h"
#include "game/modes/object_lists.h"
#include "game/modes/sprite_objects.h"
#include "game/screen_globals.h"
#include "game/behaviours/block4/small_queries.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/hud/matrices.h"
#include "game/hud/sprites.h"
#include "game/collision/probe.h"
#include "scene_effect_kit.h"

namespace game {

namespace tp = tumbling_piece;
using namespace tumbling_data;
using namespace scene_fx;
using scene_fx_data::frame_ticks;

namespace {

// Classes the draw code treats apart: the unculled two skip the view test, an edge_class piece is
// marked when it leaves a view it was seen in, and an unseen_class piece gets no seen mark.
constexpr uint32_t unculled_a = 12, unculled_b = 89, edge_class = 8, unseen_class = 9;

int32_t ticks(uint8_t* rdram) { return S32(read_u32(rdram, frame_ticks)); }

// (r mod spread) - spread / 2: from -spread/2 to just under spread/2; a
// spread of 0 gives no offset.
int32_t centred(uint8_t* rdram, recomp_context* ctx, uint32_t spread) {
    // A spread of 10 gives -5 to 4; an odd one such as 5 gives a balanced -2 to 2.
    return static_cast<int32_t>(rand_below(rdram, ctx, spread)) - static_cast<int32_t>(spread >> 1);
}

vaddr new_piece(uint8_t* rdram, recomp_context* ctx, uint32_t cls) {
    const vaddr p = create_object(rdram, ctx, cls, tp::size, 1);
    if (p == 0) return 0;
    // Fields from the matrices to the end of the record start at 0 unless the caller sets them.
    for (uint32_t i = tp::matrices; i < tp::size; i += 4) write_u32(rdram, p + i, 0);
    return p;
}

} // namespace

RECOMP_FUNC void tumble_piece_create(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[11];
    // The words are read before the frame is opened: those past the fourth lie on the caller's
    // stack and are found from the stack pointer, which the frame moves.
    for (uint32_t i = 0; i < 11; i++) a[i] = arg_word(rdram, ctx, i);
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr p = new_piece(rdram, ctx, a[10]);
    if (p == 0) return;
    const int32_t vy = static_cast<int8_t>(a[4]);
    const uint32_t speed_spread = a[7] & 0xFF, spin_spread = a[8] & 0xFF;
    const int32_t vx = centred(rdram, ctx, speed_spread), vz = centred(rdram, ctx, speed_spread);
    int32_t x = S32(a[1]), y = S32(a[2]), z = S32(a[3]);
    // Kind 5 starts four steps along its path. With vx 3 and vy -2 it begins 12 further in x and 8
    // higher, since the update subtracts the vertical speed.
    if ((a[6] & 0xFFFF) == 5) {
        x += 4 * vx;
        y -= 4 * vy;
        z += 4 * vz;
    }
    store(rdram, p, tp::pos[0], x);
    store(rdram, p, tp::pos[1], y);
    store(rdram, p, tp::pos[2], z);
    store(rdram, p, tp::velocity[0], vx);
    store(rdram, p, tp::velocity[1], vy);
    store(rdram, p, tp::velocity[2], vz);
    for (uint32_t i = 0; i < 3; i++) store(rdram, p, tp::spins[i], centred(rdram, ctx, spin_spread));
    store(rdram, p, tp::scale, static_cast<float>((rand_word(rdram, ctx) & 0x7F) + 140) * read_f32(rdram, piece_scale));
    store(rdram, p, tp::timer, a[5]);
    store(rdram, p, tp::texture, a[0]);
    store(rdram, p, tp::drag_start, a[6]);
    store(rdram, p, tp::drag, a[9] & 0xFF);
    store(rdram, p, tp::alpha, 0xFF);
}

RECOMP_FUNC void tumble_piece_texture(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    const uint32_t texture = U32(ctx->r5) & 0xFF;
    // Loads the texture only when it differs from the last one, so pieces sharing a texture add no
    // commands. Code that loads another texture must change texture_cache too, or the next piece
    // is drawn with the wrong image.
    if (read_u32(rdram, texture_cache) == texture) {
        ctx->r2 = reg_of(list);
        return;
    }
    StackFrame frame(rdram, ctx, 0x30 + billboard_params::size);
    const vaddr out = fn::sprite_draw(rdram, ctx, into(list), ptr(piece_sprites), texture * 256, into(frame.at(0x30)), 0u,
                                    0u, 0u, 2u, 3u);
    write_u32(rdram, texture_cache, texture);
    ctx->r2 = reg_of(out);
}

RECOMP_FUNC void tumble_piece_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr at_list = U32(ctx->r4), p = U32(ctx->r5);
    const uint32_t view = static_cast<uint16_t>(ctx->r6);
    const uint32_t cls = load(rdram, p, tp::class_no);
    StackFrame frame(rdram, ctx, 0x48);
    auto position = [&](uint32_t i) { return static_cast<float>(load(rdram, p, tp::pos[i])); };
    if (cls != unculled_a && cls != unculled_b) {
        const bool outside =
            fn::func_1510AEE0(rdram, ctx, ptr(view_matrices + 64 * view), position(0), position(1), position(2),
                              read_f32(rdram, near_plane), read_f32(rdram, far_plane), read_f32(rdram, view_cone_x),
                              read_f32(rdram, view_cone_y), nullptr, nullptr) != 0;
        if (outside) {
            const uint8_t views = load(rdram, p, tp::views);
            // The low four bits of views say where the piece was seen, the high four where it was
            // then lost. For view 1 these are 0x02 and 0x20. A piece not yet seen in this view
            // gets no lost mark.
            if (cls == edge_class && (views >> view & 1) != 0) store(rdram, p, tp::views, views | 0x10 << view);
            ctx->r2 = reg_of(at_list);
            return;
        }
    }
    if (cls != unseen_class) store(rdram, p, tp::views, load(rdram, p, tp::views) | 1u << view);
    const vaddr textured = U32(fn::tumble_piece_texture(rdram, ctx, into(at_list), uint32_t{load(rdram, p, tp::texture)}));
    // Two matrices take turns by frame, so the one the previous frame's list points at is not
    // overwritten while it may still be read.
    const vaddr matrix = p + tp::matrices + 64 * (read_u8(rdram, frame_parity) & 1);
    const float scale = load(rdram, p, tp::scale);
    fn::mtx_fixed_rot_scale_trans(rdram, ctx, into(matrix), static_cast<float>(load(rdram, p, tp::angles[0])),
                                  static_cast<float>(load(rdram, p, tp::angles[1])),
                                  static_cast<float>(load(rdram, p, tp::angles[2])), scale, scale, scale, position(0),
                                  position(1), position(2));
    FrameListWriter head(rdram, textured);
    head.put(0xDA380003, matrix);
    const uint8_t alpha = load(rdram, p, tp::alpha);
    // The colour is sent only when the alpha changes. tumble_piece_class_begin stores 0xFFFF,
    // which reads back as -1 and matches no alpha from 0 to 255, so the first piece of a class
    // does send it.
    if (read_s16(rdram, last_alpha) != alpha) {
        head.put(0xE7000000, 0);
        head.put(0xFA000000, alpha);
        write_u16(rdram, last_alpha, alpha);
    }
    const vaddr no_sync = frame.at(0x40);
    write_u8(rdram, no_sync, 0);
    const uint32_t blend = cls == edge_class || cls == unseen_class ? 0x005049D8 : 0x00504240;
    // Writing goes on from the address this call returns; going on from head would overwrite what
    // the call added.
    FrameListWriter list(rdram, U32(fn::rs_set_othermode(rdram, ctx, into(head.position()),
                                                         read_u32(rdram, palette_mode) | 0x00082CA0, blend,
                                                         into(no_sync))));
    list.put(0xDE000000, piece_model);
    ctx->r2 = reg_of(list.position());
}

RECOMP_FUNC void tumble_piece_class_begin(uint8_t* rdram, recomp_context* ctx) {
    write_u16(rdram, last_alpha, 0xFFFF);
    const vaddr list = U32(ctx->r4);
    const uint32_t cls = U32(ctx->r5);
    ctx->r2 = cls == unculled_a || cls == unculled_b ? fn::dl_unchanged(rdram, ctx, ptr(list)) : reg_of(list);
}

RECOMP_FUNC void dl_unchanged(uint8_t*, recomp_context* ctx) {
    ctx->r2 = ctx->r4;
}

RECOMP_FUNC void class_viewport_begin(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(fn::gfx_viewport_begin(rdram, ctx, into(U32(ctx->r4)),
                                            uint32_t{static_cast<uint16_t>(ctx->r6)}));
}

RECOMP_FUNC void drift_debris_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    // Vertical speed is subtracted here, so a positive velocity[1] moves the piece down, the
    // reverse of chunk_update. The +1 for kind 5 below therefore acts as gravity: from -2 the
    // height changes by +2, +1, 0, -1.
    const int32_t sign[3] = {1, -1, 1};
    for (uint32_t i = 0; i < 3; i++) {
        store(rdram, p, tp::pos[i], load(rdram, p, tp::pos[i]) + sign[i] * load(rdram, p, tp::velocity[i]));
        store(rdram, p, tp::angles[i], load(rdram, p, tp::angles[i]) + load(rdram, p, tp::spins[i]));
    }
    const uint32_t drag_start = load(rdram, p, tp::drag_start);
    if (drag_start == 5) store(rdram, p, tp::velocity[1], load(rdram, p, tp::velocity[1]) + 1);
    // Compares the timer as it stood before this update's countdown. Drag thus covers the last
    // drag_start ticks and goes on through the fade, when the timer is 0.
    if (load(rdram, p, tp::timer) < drag_start) {
        // Each horizontal speed loses a random amount against its sign; it
        // may cross zero. A drag of 0 takes nothing.
        for (uint32_t i : {0u, 2u}) {
            const int32_t v = load(rdram, p, tp::velocity[i]);
            const int32_t loss = static_cast<int32_t>(rand_below(rdram, ctx, load(rdram, p, tp::drag)));
            store(rdram, p, tp::velocity[i], v - (v >= 0 ? loss : -loss));
        }
    }
    const int32_t left = static_cast<int32_t>(load(rdram, p, tp::timer)) - ticks(rdram);
    if (left < 0) {
        store(rdram, p, tp::timer, 0);
        // Computed signed and held at 0, since a negative result would wrap to a high alpha in the
        // byte. At 2 ticks per update, 255 reaches 0 on the 32nd fading update.
        store(rdram, p, tp::alpha, std::max(static_cast<int32_t>(load(rdram, p, tp::alpha)) - 4 * ticks(rdram), 0));
    } else {
        store(rdram, p, tp::timer, left);
    }
    const uint8_t views = load(rdram, p, tp::views);
    // Ends a faded piece, or one lost from every view that saw it: 0x33 is destroyed, 0x13 stays
    // because the second view still has it. The test for 0 spares pieces that have not been seen
    // yet.
    if (load(rdram, p, tp::alpha) == 0 || (views != 0 && (views & 0xF) == views >> 4)) destroy_object(rdram, ctx, p);
}

RECOMP_FUNC void chunk_spawn(uint8_t* rdram, recomp_context* ctx) {
    const float size = ctx->f12.fl;
    const uint32_t flag = U32(ctx->r5) & 0xFF;
    const int32_t x = static_cast<int16_t>(ctx->r6), y = static_cast<int16_t>(ctx->r7);
    const int32_t z = static_cast<int16_t>(arg_word(rdram, ctx, 4));
    const int32_t s = whole(size);
    if (s == 0) return;
    StackFrame frame(rdram, ctx, 0x48);
    const vaddr p = new_piece(rdram, ctx, tp::chunk_class);
    if (p == 0) return;
    const vaddr floor_out = frame.at(0x40);
    // Seeded with the chunk's own height, so if the probe leaves it untouched the floor becomes y
    // + 3.
    write_f32(rdram, floor_out, static_cast<float>(y));
    fn::col_probe_floor_b(rdram, ctx, nullptr, nullptr, into(floor_out), nullptr, nullptr, nullptr,
                          static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(y),
                          0u, nullptr);
    const int32_t floor = whole(read_f32(rdram, floor_out) + 3.0f);
    store(rdram, p, tp::floor, floor);
    store(rdram, p, tp::pos[0], x);
    // The chunk starts on its floor height, not at y. If its upward speed comes out as 0, the
    // first update already counts it as landed.
    store(rdram, p, tp::pos[1], floor);
    store(rdram, p, tp::pos[2], z);
    store(rdram, p, tp::angles[0], 90);
    store(rdram, p, tp::angles[1], rand_below(rdram, ctx, 360));
    store(rdram, p, tp::texture, flag);
    store(rdram, p, tp::scale, static_cast<float>(rand_below(rdram, ctx, 80) + 100) * read_f32(rdram, chunk_scale));
    store(rdram, p, tp::velocity[1], whole(size * read_f32(rdram, chunk_rise)));
    for (uint32_t i = 0; i < 3; i++)
        store(rdram, p, tp::spins[i], static_cast<int32_t>(rand_below(rdram, ctx, U32(s))) - whole(size * 0.5f));
    store(rdram, p, tp::alpha, 0xFF);
}

RECOMP_FUNC void chunk_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    // A nonzero timer means the chunk has landed: it stops moving and only fades.
    if (const int32_t timer = load(rdram, p, tp::timer); timer != 0) {
        const int32_t left = timer - ticks(rdram);
        if (left <= 0) {
            StackFrame frame(rdram, ctx, 0x18);
            destroy_object(rdram, ctx, p);
            return;
        }
        store(rdram, p, tp::timer, left);
        // Multiplied before dividing, as left / 60 alone would be 0 in whole numbers. 59 gives 251
        // and 30 gives 128.
        store(rdram, p, tp::alpha, left * 256 / 60);
        return;
    }
    for (uint32_t i = 0; i < 3; i++) store(rdram, p, tp::pos[i], load(rdram, p, tp::pos[i]) + load(rdram, p, tp::velocity[i]));
    // The step from 1 to -3 skips 0, at which the chunk would hang in the air because only
    // positive speeds change. Starting at 3, the height above the floor runs 3, 5, 6, 3, 0, and
    // the last step lands it.
    if (const int32_t vy = load(rdram, p, tp::velocity[1]); vy > 0) store(rdram, p, tp::velocity[1], vy == 1 ? -3 : vy - 1);
    if (load(rdram, p, tp::pos[1]) <= load(rdram, p, tp::floor)) {
        store(rdram, p, tp::angles[0], 90);
        store(rdram, p, tp::angles[2], 0);
        // Starts the 60-tick fade; from the next update on, the branch at the top takes over.
        store(rdram, p, tp::timer, 60);
        store(rdram, p, tp::pos[1], load(rdram, p, tp::floor));
        return;
    }
    for (uint32_t i = 0; i < 3; i++) store(rdram, p, tp::angles[i], load(rdram, p, tp::angles[i]) + load(rdram, p, tp::spins[i]));
}

RECOMP_FUNC void chunk_burst(uint8_t* rdram, recomp_context* ctx) {
    const float size = ctx->f12.fl;
    const int32_t x = S32(ctx->r5), y = static_cast<int16_t>(ctx->r6), z = S32(ctx->r7);
    const int32_t count = S32(arg_word(rdram, ctx, 4));
    if (size < 12.0f) return;
    // Eight times the size, shifted down by 4 below, spans half the size. Size 16 gives a range of
    // 128, so 0 to 7 plus the half of 8 makes chunks of 8 to 15.
    const uint32_t range = U32(whole(size * 8.0f));
    const float half = size * 0.5f;
    StackFrame frame(rdram, ctx, 0x30);
    for (int32_t i = 0; i < count; i++) {
        const int32_t dx = static_cast<int32_t>(rand_word(rdram, ctx) & 63) - 32;
        const int32_t dz = static_cast<int32_t>(rand_word(rdram, ctx) & 63) - 32;
        const float s = static_cast<float>(rand_below(rdram, ctx, range) >> 4) + half;
        const uint32_t flag = rand_word(rdram, ctx) & 1;
        fn::chunk_spawn(rdram, ctx, s, flag, U32(x + dx), U32(y), U32(z + dz));
    }
}

RECOMP_FUNC void object_distance_fade(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const vaddr camera = camera_of_view(rdram, 0);
    const float dz = static_cast<float>(load(rdram, o, tp::sprite_z)) - load(rdram, camera, camera_record::eye[2]);
    const float dx = static_cast<float>(load(rdram, o, tp::sprite_x)) - load(rdram, camera, camera_record::eye[0]);
    // Height is left out, so only horizontal distance from the first view's camera counts: 0 gives
    // 255 and 1000 gives 95.
    const float d = std::sqrt(dz * dz + dx * dx);
    // Past 1593.75 the value goes negative and its conversion sets every bit.
    store(rdram, o, tp::sprite_alpha, float_to_unsigned(255.0f - 160.0f * d / 1000.0f) & 0xFF);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(object_distance_fade, 0x15179CB0, 0),
    GAME_FUNC(tumble_piece_create, 0x15179FE0, 0),
    GAME_FUNC(drift_debris_update, 0x1517A1EC, 0),
    GAME_FUNC(dl_unchanged, 0x1517A394, 0),
    GAME_FUNC(tumble_piece_draw, 0x1517A3A0, 0),
    GAME_FUNC(chunk_spawn, 0x1517A644, 0),
    GAME_FUNC(chunk_update, 0x1517A84C, 0),
    GAME_FUNC(tumble_piece_class_begin, 0x1517A958, 0),
    GAME_FUNC(tumble_piece_texture, 0x1517A9A8, 0),
    GAME_FUNC(chunk_burst, 0x1517AA20, 0),
    GAME_FUNC(class_viewport_begin, 0x1517AB7C, 0),
};
} // namespace

extern const FunctionTable tumbling_piece_functions = functions;

} // namespace game
