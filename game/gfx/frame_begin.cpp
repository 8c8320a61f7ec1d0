/*
 * Writes the opening commands of a view's frame as a Nintendo 64 display list: depth clear,
 * split-screen dividers, an optional black clear and the backdrop. The list routines take a
 * position in a0, carry it through a List and return the new position in v0, which the caller must
 * continue from. frame_begin drives the rest: it turns the view's camera into an eye point and
 * angles, asks func_151108C4 for an extent, and unless that is zero calls the backdrop routine
 * chosen by the level header. The view comes from current_viewport in rdram, so that word must be
 * set before these routines run.
 */
#include <cmath>

#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/gfx/backdrops.h"
#include "game/gfx/frame_neighbours.h"
#include "game/gfx/frame_routine.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/modes/frame_lists.h"
#include "game/kit.h"
#include "game/scripting/entity_volumes.h"

namespace game {

using namespace backdrop_state;

namespace {

uint32_t view_now(uint8_t* rdram) { return read_u32(rdram, current_viewport); }

// A display list being written by the frame-begin routines: own commands
// stop at the frame list's end, the viewport builders run on the position.
class List {
public:
    List(uint8_t* rdram, recomp_context* ctx, vaddr at) : rdram_(rdram), ctx_(ctx), at_(at) {}
    // A writer is opened at the stored position for each command and the position is read back, so
    // these commands and those of the builder routines follow one another without a gap.
    void put(uint32_t w0, uint32_t w1) {
        FrameListWriter dl(rdram_, at_);
        dl.put(w0, w1);
        at_ = dl.position();
    }
    void set_framebuffer() { at_ = fn::gfx_set_framebuffer(rdram_, ctx_, into(at_)); }
    void clear_depth_and_dividers() { at_ = fn::gfx_clear_depth_and_dividers(rdram_, ctx_, into(at_)); }
    void scissor(int16_t v) { at_ = fn::gfx_set_scissor(rdram_, ctx_, into(at_), v, 0u, 0u, 0u, 0u); }
    void fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        at_ = fn::gfx_fill_rect(rdram_, ctx_, into(at_), x0, y0, x1, y1);
    }
    void clear(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t red, uint32_t green, uint32_t blue) {
        at_ = fn::gfx_clear_rect(rdram_, ctx_, into(at_), l, t, r, b, red, green, blue);
    }
    // The box of view v, as the plain backdrops clear it.
    void clear_view(uint32_t v, uint32_t red, uint32_t green, uint32_t blue) {
        // Records lie side by side from the address held in viewports. Edges are floats cut toward
        // zero, and right loses one first, so a box from 0 to 320 is cleared with x from 0 to 319.
        const vaddr r = read_u32(rdram_, viewports) + v * viewport_record::size;
        auto edge = [&](uint32_t off, float less = 0.0f) { return S32(TRUNC_W_S(read_f32(rdram_, r + off) - less)); };
        clear(edge(viewport_record::left), edge(viewport_record::top), edge(viewport_record::right, 1.0f),
              edge(viewport_record::bottom), red, green, blue);
    }
    vaddr position() const { return at_; }
    void finish() { ctx_->r2 = reg_of(at_); }

private:
    uint8_t* rdram_;
    recomp_context* ctx_;
    vaddr at_;
};

int32_t screen_w(uint8_t* rdram) { return read_s32(rdram, screen_width); }
int32_t screen_h(uint8_t* rdram) { return read_s32(rdram, screen_height); }

// The split-screen dividers: one across for two views, a cross otherwise.
void dividers(uint8_t* rdram, List& list) {
    // This is the index of the last view, so 1 means two views. Callers check that it is not 0,
    // which would draw the cross. On a 320 by 240 screen the bar spans y 114 to 126 and the
    // upright x 159 to 161. The scissor is opened to the whole screen because the bars cross view
    // boxes, and it is not narrowed again here.
    const int32_t last = read_s32(rdram, last_view_index);
    list.put(0xE7000000, 0);
    list.scissor(0xFF);
    // Black with the alpha bit set, the same word that fill_colour_word gives for 0, 0, 0.
    list.put(0xF7000000, 0x00010001);
    const int32_t h = screen_h(rdram) >> 1;
    list.fill(0, h - 6, screen_w(rdram), h + 6);
    if (last != 1) {
        const int32_t w = screen_w(rdram) >> 1;
        list.fill(w - 1, 0, w + 1, screen_h(rdram));
    }
}

// Brings an angle into [low, low + 360).
float wrap(float a, float low) {
    if (!std::isfinite(a)) return low;  // the steps of 360 would never end
    while (a < low) a += 360.0f;
    while (a >= low + 360.0f) a -= 360.0f;
    // For example, 360 - 10 = 350 with low at -180 takes one step down to -10, so frame_begin's
    // pitch is the negated sum. With low at 0, an input of 360 gives 0, as the upper end is
    // excluded.
    return a;
}

int32_t trunc_of(float f) { return S32(TRUNC_W_S(f)); }

// Linear in height: per_1800 is the gain over 1800 units and base the value at height 0. Room 0 at
// y = 900 gives 900 * 51 / 1800 + 134 = 159.5, cut to 159.
int32_t height_extent(float y, float per_1800, float base) { return trunc_of(y * per_1800 / 1800.0f + base); }

bool cutscene_sky(uint8_t* rdram) {
    const uint8_t mode = read_u8(rdram, cutscene_mode);
    return read_u8(rdram, cutscene_flag) == 1 && (mode == 1 || mode == 2);
}

// Steps instead of a slope: 30, 160 or 320 by height. Outside volume 24 the height alone decides.
// Inside it, volume 46 or a positive pitch gives 0, which makes frame_begin skip the backdrop.
int32_t room11_extent(uint8_t* rdram, recomp_context* ctx, float y, float pitch) {
    const auto bands = [&] {
        if (y < read_f32(rdram, extent_k6)) return 30;
        return y < 2000.0f ? 160 : 320;
    };
    if (fn::entity_test_for_player(rdram, ctx, 0u, 24u) != 1) return bands();
    if (fn::entity_test_for_player(rdram, ctx, 0u, 46u) != 0) return 0;
    return pitch > 0.0f ? 0 : bands();
}

} // namespace

// Packs 8-bit channels as 5-5-5-1 with alpha set, then doubles the result, since a fill word
// covers two 16-bit pixels. The low three bits of each channel are lost: 22, 28, 27 becomes 0x10C7
// and so 0x10C710C7.
uint32_t fill_colour_word(uint32_t r, uint32_t g, uint32_t b) {
    const uint32_t c = ((r & 0xF8) << 8) | ((g & 0xF8) << 3) | ((b & 0xF8) >> 2) | 1;
    return c << 16 | c;
}

RECOMP_FUNC void gfx_clear_rect(uint8_t* rdram, recomp_context* ctx) {
    const int32_t left = S32(ctx->r5), top = S32(ctx->r6), right = S32(ctx->r7);
    const int32_t bottom = S32(arg_word(rdram, ctx, 4));
    const uint32_t r = arg_word(rdram, ctx, 5) & 0xFF, g = arg_word(rdram, ctx, 6) & 0xFF, b = arg_word(rdram, ctx, 7) & 0xFF;
    List list(rdram, ctx, U32(ctx->r4));
    list.put(0xE7000000, 0);
    list.put(0xEF302C0F, 0x00000004);
    // A fill rectangle writes to the current colour image, so the frame image must be selected
    // before the fill.
    list.set_framebuffer();
    list.put(0xF7000000, fill_colour_word(r, g, b));
    list.fill(left, top, right, bottom);
    list.finish();
}

RECOMP_FUNC void gfx_clear_depth_and_dividers(uint8_t* rdram, recomp_context* ctx) {
    List list(rdram, ctx, U32(ctx->r4));
    // The depth image spans the whole screen, so view 0 clears it for all views. Other views get
    // their position back unchanged; a second clear would also wipe depth already drawn.
    if (view_now(rdram) != 0) return list.finish();
    const int32_t w = screen_w(rdram), h = screen_h(rdram);
    list.put(0xE7000000, 0);
    list.put(0xEF302C0F, 0x00000004);
    list.put(0xFCFFFFFF, 0xFFFE793C);
    // The depth buffer becomes the colour image for a moment, because that is where fills go. The
    // command holds the width less one: 320 gives 0xFF10013F.
    list.put(0xFF100000 | (U32(w - 1) & 0xFFF), read_u32(rdram, zbuffer_address));
    list.put(0xF7000000, 0xFFFCFFFC);
    list.scissor(0xFF);
    // The corners run from x = 2, y = 0 to x = w - 2, y = h, each cut to ten bits. For 320 by 240
    // the first word is 0xF64F83C0.
    list.put(0xF6000000 | ((U32(w - 2) & 0x3FF) << 14) | ((U32(h) & 0x3FF) << 2), 0x00008000);
    list.put(0xE7000000, 0);
    // Until this switches back to the frame image, drawing would land in the depth buffer.
    list.set_framebuffer();
    if (read_s32(rdram, last_view_index) != 0) {
        dividers(rdram, list);
        // No new fill colour is put after the dividers' black, so the held frames are filled with
        // that over the whole screen. A single view never gets here.
        if (read_u8(rdram, frame_state::pause_hold_frames) != 0) list.fill(0, 0, w, h);
    }
    list.finish();
}

// The second word, the room, is not read.
// contract: 2 words -> v0; writes a0
RECOMP_FUNC void frame_begin(uint8_t* rdram, recomp_context* ctx) {
    List list(rdram, ctx, U32(ctx->r4));
    for (uint32_t i = 0; i < 12; ++i) {
        write_u8(rdram, level_prim_colours + i, 0);
        write_u8(rdram, level_env_colours + i, 0);
    }
    // Clears both face-culling bits of the geometry mode. Only the path that reaches the end of
    // the routine sets back-face culling again.
    list.put(0xD9FFF9FF, 0);
    list.clear_depth_and_dividers();
    list.put(0xE7000000, 0);

    // The port may force the black clear: the hook rewrites t8.
    const gpr saved_t8 = ctx->r24;
    // The flag travels in t8 for the hook's sake. The old t8 is put back afterwards so that the
    // caller's register is not disturbed.
    ctx->r24 = read_u8(rdram, frame_clear_flag);
    hooks::frame_clear_force(rdram, ctx);
    const bool clear = U32(ctx->r24) != 0;
    ctx->r24 = saved_t8;
    if (clear) list.clear(0, 0, screen_w(rdram), screen_h(rdram), 0, 0, 0);

    // Depth and dividers are already done here; only the backdrop is left out.
    if (read_u8(rdram, cutscene_flag) == 1 && read_u8(rdram, backdrop_off_flag) != 0) return list.finish();

    const uint32_t v = view_now(rdram);
    const vaddr cam = camera_of_view(rdram, v);
    const vaddr shake = view_shake_offsets + 24 * v;
    // Shake offsets take 24 bytes a view, with the angles from 0x0C on. Pitch and heading are
    // subtracted from 360 and so change sign, while roll keeps its sign.
    const float pitch = wrap(360.0f - (read_f32(rdram, shake + 0x0C) + load(rdram, cam, camera_record::pitch)), -180.0f);
    const float heading = wrap(360.0f - (read_f32(rdram, shake + 0x10) + load(rdram, cam, camera_record::view_yaw)), 0.0f);
    const float roll = wrap(read_f32(rdram, shake + 0x14) + load(rdram, cam, camera_record::roll), -180.0f);
    const Vec3 eye{load(rdram, cam, camera_record::eye[0]), load(rdram, cam, camera_record::eye[1]),
                   load(rdram, cam, camera_record::eye[2])};

    if (read_u8(rdram, backdrop_plain_flag) != 0) {
        list.clear_view(v, 22, 28, 27);
        return list.finish();
    }
    const uint32_t extent = fn::func_151108C4(rdram, ctx, eye.x, eye.y, eye.z, pitch, heading);
    if (extent != 0) {
        const uint32_t kind = read_u8(rdram, read_u32(rdram, level_info_header) + header_kind);
        // The table holds 4-byte addresses, so kind 3 reads at offset 12. The list then restarts
        // at the position the routine returns.
        const vaddr routine = read_u32(rdram, backdrop_routines + 4 * kind);
        list = List(rdram, ctx,
                    U32(call_address(rdram, ctx, routine, list.position(), float_bits(eye.x), float_bits(eye.y),
                                     float_bits(eye.z), float_bits(pitch), float_bits(heading), float_bits(roll),
                                     extent)));
    }
    // A backdrop routine may leave the scissor open to the whole screen, as dividers does, so the
    // view's own is set again. Memory is big-endian: the low half of the word is at offset 2.
    list.scissor(static_cast<int16_t>(read_u16(rdram, current_viewport + 2)));
    list.put(0xD9FFFFFF, 0x00000400);
    list.finish();
}

// The fifth word, the heading, is not read.
// contract: f12 f14 a2 a3 sp+0x10 -> v0
RECOMP_FUNC void func_151108C4(uint8_t* rdram, recomp_context* ctx) {
    // The first two floats arrive in float registers, the next two as raw bits in integer
    // registers.
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = bits_float(ctx->r6), pitch = bits_float(ctx->r7);
    // Rooms without a case below keep this value.
    int32_t extent = full_extent;
    switch (read_s32(rdram, current_room)) {
        case 0: extent = (y < 1600.0f && pitch > 26.0f) ? 0 : height_extent(y, 51.0f, 134.0f); break;
        case 6:
        case 59: extent = height_extent(y, 40.0f, 200.0f); break;
        case 7:
            if (z < read_f32(rdram, extent_k1)) {
                extent = full_extent;
            } else {
                extent = pitch > 20.0f ? 0 : height_extent(y, 54.0f, 167.0f);
            }
            break;
        case 11: extent = room11_extent(rdram, ctx, y, pitch); break;
        case 12: extent = height_extent(y, 90.0f, 150.0f); break;
        case 14: extent = 165; break;
        case 19:
            extent = cutscene_sky(rdram) ? full_extent : (y < read_f32(rdram, extent_k2) ? 270 : full_extent);
            break;
        case 20: extent = height_extent(y, 22.0f, 113.0f); break;
        case 28: extent = height_extent(y, 34.0f, 130.0f); break;
        case 45:
        case 48: extent = height_extent(y, 53.0f, 139.0f); break;
        case 57: extent = 84; break;
        case 60: {
            const bool inside = z < read_f32(rdram, extent_k3) ||
                                (read_f32(rdram, extent_k4) < x && x < read_f32(rdram, extent_k5) && z < 2960.0f);
            extent = inside ? full_extent : 0;
            break;
        }
        case 65: extent = 137; break;
        default: break;
    }
    ctx->r2 = (gpr)extent;
}

// Of the backdrop routines' eight words only the list is read.
// contract: 8 words -> v0; writes a0
RECOMP_FUNC void backdrop_clear_viewport(uint8_t* rdram, recomp_context* ctx) {
    List list(rdram, ctx, U32(ctx->r4));
    const uint32_t v = view_now(rdram);
    list.clear_view(v, read_u8(rdram, backdrop_colour), read_u8(rdram, backdrop_colour + 1),
                    read_u8(rdram, backdrop_colour + 2));
    // The dividers are drawn again after the clear, by view 0 only and only when the screen is
    // split.
    if (read_s32(rdram, last_view_index) != 0 && v == 0) dividers(rdram, list);
    list.finish();
}

// Of the backdrop routines' eight words only the list is read.
// contract: 8 words -> v0; writes a0
RECOMP_FUNC void backdrop_room_clear(uint8_t* rdram, recomp_context* ctx) {
    List list(rdram, ctx, U32(ctx->r4));
    const int32_t room = read_s32(rdram, current_room);
    bool clear = room == 27 || room == 30;
    if (room == 49) {
        // Room 49 depends on the state followed by view 0's camera, whichever view is drawn. A
        // zero pointer means no clear and is never read through.
        const vaddr mode = load(rdram, camera_of_view(rdram, 0), camera_record::followed_state);
        clear = mode != 0 && read_u8(rdram, mode + mode_record_clear_byte) == 3;
    }
    if (clear) {
        list.clear(2, 0, screen_w(rdram) - 2, screen_h(rdram), read_u8(rdram, backdrop_colour),
                   read_u8(rdram, backdrop_colour + 1), read_u8(rdram, backdrop_colour + 2));
    }
    list.finish();
}

namespace {
// Ties each routine to its address in the game; the rows are in ascending address order.
const GameFunction functions[] = {
    GAME_FUNC(frame_begin, 0x1510FEA0, 0),
    GAME_FUNC(backdrop_clear_viewport, 0x151103C8, 0),
    GAME_FUNC(gfx_clear_rect, 0x15110544, 0),
    GAME_FUNC(backdrop_room_clear, 0x15110600, 0),
    GAME_FUNC(gfx_clear_depth_and_dividers, 0x151106A8, 0),
    GAME_FUNC(func_151108C4, 0x151108C4, 0),
};
} // namespace

// A const at namespace scope is local to its file by default, so extern is needed for other files
// to link to it.
extern const FunctionTable frame_begin_functions = functions;

} // namespace game
