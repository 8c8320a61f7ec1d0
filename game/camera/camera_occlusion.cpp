// Occlusion avoidance from the frame's depth buffer: the per-level scan
// presets, the per-frame gate, the projection of the target and the turn of
// the eye away from what hides it, the scan of one depth row left and right
// of the target for samples nearer than the target, the yaw correction with
// the close-distance hold, and the refill of the row after a reset; and the
// display-list pass that has the graphics hardware copy the requested depth
// row into the camera's row buffer.
#include "camera_kit.h"
#include "game/kernel/standard_library.h"
#include "game/framework/depth_samples.h"
#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/camera/camera.h"

#include <algorithm>

namespace game {

using namespace camera_kit;

namespace {

// OcclusionPreset: width, second width, threshold, second threshold (s16).
constexpr uint32_t preset_size = 8, presets_per_camera = 4;
// Stride of one camera's scan record. The code here uses the two 12-byte edge records at its start
// and the byte at 0x30.
constexpr uint32_t scan_size = 76;
// Stands for nothing in the way: it refills the depth row on a reset and is the depth given to an
// edge without a blocker.
constexpr uint16_t far_sample = 0xFFFC;
constexpr uint16_t c_left = 0x0002, c_right = 0x0001;

// Edge record of a scan: state, moved-inward flag, its previous value,
// blocker offset, depth difference.
namespace edge {
// camera_occlusion_sample writes state 0 for no blocker, 1 for one beyond the limit and 2 for one
// inside it. The correction turns the eye for state 2 alone, and writes 4 when neither side has
// it.
inline constexpr uint32_t state = 0, moved = 1, moved_before = 2, offset = 4, depth = 8;
inline constexpr uint32_t left = 0x00, right = 0x0C;
inline constexpr uint8_t near = 2, cleared = 4;
} // namespace edge
constexpr uint32_t side_blocked_last = 0x30;  // 0 left, 1 right
// Both count down in units of frame_ticks, not in calls.
constexpr int16_t hold_ticks = 30, snap_ticks = 60;
constexpr float held_distance = 150.0f, nothing_held = -1.0f;

// The preset the camera's distance preset names. Distance presets run to 4
// while a camera's row holds four entries; index 4 (and anything else out
// of the row) takes entry 0, as the cameras whose next row starts there read.
vaddr preset_of(uint8_t* rdram, vaddr c) {
    const int16_t index = get(rdram, c, cam::distance_preset);
    const uint32_t entry = index >= 0 && index < static_cast<int16_t>(presets_per_camera) ? index : 0;
    // Camera 1 with distance preset 2 lands 32 + 16 = 48 bytes into the table; its preset 4 lands
    // at 32, on entry 0.
    return occlusion_presets + 32 * get(rdram, c, cam::camera_index) + preset_size * entry;
}

vaddr scan_of(uint8_t* rdram, vaddr c) { return occlusion_scans + scan_size * get(rdram, c, cam::camera_index); }

vaddr viewport_of(uint8_t* rdram, vaddr c) {
    return read_u32(rdram, viewports) + viewport_record::size * get(rdram, c, cam::camera_index);
}

// Each cut truncates on its own: a width of 75 becomes 37 in split view, and in room 27 or 30 that
// goes on to 27.
int32_t scaled_width(int16_t w, uint32_t room, bool split) {
    int32_t v = w;
    if (split) v = trunc_w_s(static_cast<float>(v) * 0.5f);
    if (room == 27 || room == 30) v = trunc_w_s(static_cast<float>(v) * 0.75f);
    return v;
}

} // namespace

// Rebuilds the presets of all four cameras from the source table, so the cuts for split view and
// room start from the full widths on each call and do not pile up.
RECOMP_FUNC void camera_init_level(uint8_t* rdram, recomp_context* ctx) {
    const int32_t last = read_s32(rdram, last_view_index);
    const bool split = last >= 1 && last <= 3;
    const uint32_t room = read_u32(rdram, current_room);
    for (uint32_t cam_index = 0; cam_index < 4; cam_index++) {
        for (uint32_t e = 0; e < presets_per_camera; e++) {
            const vaddr from = occlusion_preset_source + preset_size * e;
            const vaddr to = occlusion_presets + 32 * cam_index + preset_size * e;
            fn::memcpy(rdram, ctx, into(to), ptr(from), preset_size);
            // Offsets 0 and 2 are the widths. The thresholds at 4 and 6 are depth differences and
            // stay as copied.
            for (uint32_t i = 0; i < 4; i += 2) {
                write_u16(rdram, to + i, static_cast<uint16_t>(scaled_width(read_s16(rdram, to + i), room, split)));
            }
        }
    }
    // A zeroed edge is in state 0, so a blocker found before this call cannot turn the eye.
    fn::bzero(rdram, ctx, into(occlusion_scans), S32(4 * scan_size));
}

// The old flag and the old offset must both be read before they are overwritten. An unchanged
// offset counts as moved inward: after 20, a new 20 or 15 sets the flag and 25 clears it.
RECOMP_FUNC void camera_occlusion_edge_set(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const int32_t o = static_cast<int32_t>(ctx->r5);
    write_u8(rdram, r + edge::moved_before, read_u8(rdram, r + edge::moved));
    write_u8(rdram, r + edge::moved, read_s32(rdram, r + edge::offset) < o ? 0 : 1);
    write_u32(rdram, r + edge::depth, U32(ctx->r6));
    write_u32(rdram, r + edge::offset, static_cast<uint32_t>(o));
}

// Judges one sample for one side and returns 1 when it blocks, which ends that side's scan. d is
// how much nearer the sample is than the target; the limit and the choice of threshold come on the
// stack.
RECOMP_FUNC void camera_occlusion_sample(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), r = U32(ctx->r5);
    const int32_t d = static_cast<int32_t>(ctx->r6), o = static_cast<int32_t>(ctx->r7);
    const int32_t limit = static_cast<int32_t>(arg_word(rdram, ctx, 4));
    const uint32_t choice = arg_word(rdram, ctx, 5);
    int16_t threshold = read_s16(rdram, preset_of(rdram, c) + (choice != 0 ? 6 : 4));
    if (behaviour(rdram, c) & 0x8000) threshold = static_cast<int16_t>(threshold * 2);
    // A sample exactly at the limit does not count, whatever its depth.
    if (d > threshold && o != limit) {
        write_u8(rdram, r + edge::state, o < limit ? 2 : 1);
        fn::camera_occlusion_edge_set(rdram, ctx, into(r), o, d);
        ctx->r2 = 1;
        return;
    }
    // The offset is left alone, so the next blocker is compared with the last one found.
    write_u8(rdram, r + edge::moved, 0);
    write_u8(rdram, r + edge::state, 0);
    write_u32(rdram, r + edge::depth, far_sample);
    ctx->r2 = 0;
}

// Walks outward from column x on each side and stops at the first blocker, which is therefore the
// one closest to the target. The third word, the row number, is not read, since the buffer holds a
// single row.
RECOMP_FUNC void camera_occlusion_scan(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const int32_t x = static_cast<int32_t>(ctx->r5), depth = static_cast<int32_t>(ctx->r7);
    const vaddr p = preset_of(rdram, c);
    const float ease = rodata(rdram, occlusion_width_ease);
    const float width = get(rdram, c, cam::scan_width);
    // The widths ease toward the preset. A row reset puts scan_width at 0, so afterwards the scan
    // opens out over several frames instead of reacting at full width at once.
    put(rdram, c, cam::scan_width, width + (static_cast<float>(read_s16(rdram, p)) - width) * ease);
    const float width_b = get(rdram, c, cam::scan_width_b);
    put(rdram, c, cam::scan_width_b, width_b + (static_cast<float>(read_s16(rdram, p + 2)) - width_b) * ease);
    const int32_t w = trunc_w_s(get(rdram, c, cam::scan_width));
    const int32_t limit = (3 * w) / 4;
    const vaddr row = get(rdram, c, cam::depth_row_buffer), vp = viewport_of(rdram, c), scan = scan_of(rdram, c);
    const float left = read_f32(rdram, vp + viewport_record::left), right = read_f32(rdram, vp + viewport_record::right);
    for (const int32_t dir : {-1, 1}) {
        const vaddr record = scan + (dir < 0 ? edge::left : edge::right);
        // With w 40 the offsets run from 10 to 39 and the limit is 30: a blocker at 10 to 29 gets
        // state 2, one at 31 to 39 state 1. When w is 0 nothing is scanned and both records keep
        // what they held.
        for (int32_t o = w / 4; o < w; o++) {
            const int32_t at = x + dir * o;
            if (dir < 0 ? !(static_cast<float>(at) > left) : !(static_cast<float>(at) < right)) continue;
            const int32_t d = depth - static_cast<int32_t>(depth_sample::decode(rdram, read_u16(rdram, row + 2 * at)));
            if (fn::camera_occlusion_sample(rdram, ctx, ptr(c), into(record), d, o, limit, 0) != 0) break;
        }
    }
}

// Returns 1 while the countdown runs, which makes camera_occlusion_step give up the frame. A
// countdown of 2 therefore costs two steps.
RECOMP_FUNC void camera_occlusion_row_reset(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const int16_t countdown = get(rdram, c, cam::depth_row_countdown);
    if (countdown == 0) {
        ctx->r2 = 0;
        return;
    }
    put(rdram, c, cam::occlusion_idle, 1);
    const vaddr row = get(rdram, c, cam::depth_row_buffer);
    const float samples = read_f32(rdram, viewport_of(rdram, c) + viewport_record::width);
    // Far samples keep depths from before the reset from passing as blockers.
    for (uint32_t i = 0; static_cast<float>(i) < samples; i++) write_u16(rdram, row + 2 * i, far_sample);
    put(rdram, c, cam::scan_width, 0.0f);
    put(rdram, c, cam::depth_row_countdown, countdown - 1);
    ctx->r2 = 1;
}

namespace {

// Stops at 0 even when the ticks overshoot, because occlusion_hold tests for exactly 0.
int16_t count_down(int16_t value, int32_t ticks) { return static_cast<int16_t>(std::max(0, value - ticks)); }

// Keeps the camera close while both sides were blocked lately: the follow
// distance and height are saved once and put back when the hold runs out.
void occlusion_hold(uint8_t* rdram, vaddr c) {
    const int16_t hold = get(rdram, c, cam::occlusion_hold);
    const bool saved = get(rdram, c, cam::held_distance) != nothing_held;
    if (hold != 0) {
        put(rdram, c, cam::occlusion_hold, count_down(hold, read_s32(rdram, frame_ticks)));
        // By now the fields hold the close values, and saving again would lose the originals.
        if (saved) return;
        put(rdram, c, cam::held_distance, get(rdram, c, cam::follow_distance));
        put(rdram, c, cam::held_height, get(rdram, c, cam::height_setting));
        put(rdram, c, cam::follow_distance, held_distance);
        put(rdram, c, cam::height_setting, rodata(rdram, occlusion_hold_height));
    } else if (saved) {
        // A hold that runs out is noticed on the call after it reaches 0. When the correction
        // zeroes it for a single blocked side, this runs in that same call.
        put(rdram, c, cam::follow_distance, get(rdram, c, cam::held_distance));
        put(rdram, c, cam::height_setting, get(rdram, c, cam::held_height));
        put(rdram, c, cam::held_distance, nothing_held);
        put(rdram, c, cam::held_height, nothing_held);
    }
}

} // namespace

// The third word is not read.
// contract: 3 words -> v0; writes a0 a1
RECOMP_FUNC void camera_occlusion_correction(uint8_t* rdram, recomp_context* ctx) {
    // Turns the two edge records into a yaw at out, positive for a blocker on the left and
    // negative for one on the right, and returns 1 if there was one. The closer the blocker is to
    // the target, the larger the yaw.
    const vaddr c = U32(ctx->r4), out = U32(ctx->r5);
    const vaddr scan = scan_of(rdram, c), left = scan + edge::left, right = scan + edge::right;
    const int32_t left_offset = read_s32(rdram, left + edge::offset), right_offset = read_s32(rdram, right + edge::offset);
    const float l = static_cast<float>(left_offset) + 1.0f, r = static_cast<float>(right_offset) + 1.0f;
    const bool left_near = read_u8(rdram, left + edge::state) == edge::near;
    const bool right_near = read_u8(rdram, right + edge::state) == edge::near;
    // Noted when just one side is blocked, to break the tie when both are blocked at equal
    // offsets.
    if (left_near != right_near) write_u8(rdram, scan + side_blocked_last, right_near ? 1 : 0);
    uint32_t result = 0;
    if (left_near || right_near) {
        // Takes the preset width, not the eased one. With width 40, w is 41: a left blocker at
        // offset 20 gives 41 - 21 = 20, a right one -20.
        const float w = static_cast<float>(read_s16(rdram, preset_of(rdram, c)) + 1);
        bool turn_from_left = left_near;
        if (left_near && right_near) {
            const vaddr ch = followed(rdram, c);
            // Two blocked sides run snap_countdown down, while one or none sets it back to 60. It
            // stands still while the water value is 1 or a death phase is on.
            const bool keep_snap = (ch != 0 && load(rdram, ch, chr::water) == 1) || state_u8(rdram, c, ps::death_phase) != 0;
            if (!keep_snap) {
                put(rdram, c, cam::snap_countdown,
                    count_down(get(rdram, c, cam::snap_countdown), read_s32(rdram, frame_ticks)));
            }
            if (flags(rdram, c) != 0x80) put(rdram, c, cam::occlusion_hold, hold_ticks);
            // The blocker closer to the target decides: left 12 and right 20 give 41 - 13 = 28,
            // turning from the left.
            turn_from_left = right_offset != left_offset ? right_offset < left_offset
                                                         : read_u8(rdram, scan + side_blocked_last) == 0;
        } else {
            put(rdram, c, cam::occlusion_hold, 0);
            put(rdram, c, cam::snap_countdown, snap_ticks);
        }
        write_f32(rdram, out, turn_from_left ? w - l : r - w);
        put(rdram, c, cam::collision_ease, rodata(rdram, occlusion_blocked_ease));
        result = 1;
    } else {
        write_u8(rdram, left + edge::state, edge::cleared);
        write_u8(rdram, right + edge::state, edge::cleared);
        // out is read as well as written: with nothing in the way the old yaw fades by a fixed
        // share per call instead of dropping to 0.
        const float before = read_f32(rdram, out);
        write_f32(rdram, out, before - before * rodata(rdram, occlusion_fade));
        put(rdram, c, cam::snap_countdown, snap_ticks);
    }
    occlusion_hold(rdram, c);
    ctx->r2 = result;
}

// Projects the look-at, scans the depth row beside it and swings the eye about the look-at when
// something nearer stands there. The early returns leave turn_lock and placement_flags as they
// were, so their release at the end needs a full pass.
RECOMP_FUNC void camera_occlusion_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const Vec3 look = vec(rdram, c, cam::lookat);
    float y = look.y;
    if (fn::camera_occlusion_row_reset(rdram, ctx, into(c)) == 1) return;
    const vaddr ch = followed(rdram, c);
    if (!(behaviour(rdram, c) & 0x10) && ch != 0) {
        // Keeps the projected point at least 40 under the ceiling: with a ceiling at 300, a height
        // of 280 becomes 260. A ceiling not above the floor is ignored, and the look-at itself
        // does not change.
        const float ceiling = load(rdram, ch, chr::ceiling_y);
        if (load(rdram, ch, chr::floor_y) < ceiling && ceiling - 40.0f <= y) y = ceiling - 40.0f;
    }
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr projected = frame.at(0x20), turned = frame.at(0x30);
    fn::view_project_point(rdram, ctx, get(rdram, c, cam::camera_index), look.x, y, look.z, into(projected),
                           into(projected + 4), into(projected + 8));
    const vaddr vp = viewport_of(rdram, c);
    const float left = read_f32(rdram, vp + viewport_record::left), right = read_f32(rdram, vp + viewport_record::right);
    const float top = read_f32(rdram, vp + viewport_record::top), bottom = read_f32(rdram, vp + viewport_record::bottom);
    // A point past the right or bottom edge is clamped onto that edge, which the half-open test
    // below rejects: with right at 320, x 400 becomes 320 and ends the step.
    const int32_t x = std::clamp(trunc_w_s(read_f32(rdram, projected)), trunc_w_s(left), trunc_w_s(right));
    const int32_t row = std::clamp(trunc_w_s(read_f32(rdram, projected + 4)), trunc_w_s(top), trunc_w_s(bottom));
    const float fx = static_cast<float>(x), fy = static_cast<float>(row);
    if (fx < left || right <= fx || fy < top || bottom <= fy) {
        put(rdram, c, cam::occlusion_idle, 1);
        put(rdram, c, cam::depth_row_request, 0);
        return;
    }
    // The copy is made later by the graphics hardware, so the scan below reads samples left by an
    // earlier request.
    put(rdram, c, cam::depth_row_request, 1);
    put(rdram, c, cam::depth_row_line, row);
    fn::camera_occlusion_scan(rdram, ctx, into(c), x, row, trunc_w_s(read_f32(rdram, projected + 8)));
    // The turn is worked out on a copy, because the eye approaches the new place through springs
    // rather than jumping there.
    write_vec3(rdram, turned, vec(rdram, c, cam::eye));
    fn::camera_occlusion_correction(rdram, ctx, into(c), into(c + cam::occlusion_yaw), 0u);
    const float yaw = get(rdram, c, cam::occlusion_yaw);
    // A yaw of 3 or less moves nothing, so the tail of a fading correction does not keep pushing
    // the eye.
    if (std::fabs(yaw) > 3.0f) {
        rotate_y_about(rdram, ctx, turned, c + cam::lookat, yaw, turned);
        const float gain = held_buttons(rdram, c) & (c_left | c_right) ? rodata(rdram, occlusion_c_turn_gain) : 1.0f;
        const Vec3 to = read_vec3(rdram, turned);
        const float target[3] = {to.x, to.y, to.z};
        for (uint32_t i = 0; i < 3; i++) {
            spring(rdram, ctx, c + cam::eye + 4 * i, target[i], c + cam::occlusion_eye_velocity + 4 * i, 6.0f * gain,
                   8.0f * gain, dt(rdram, c));
        }
        put(rdram, c, cam::occlusion_idle, 0);
    } else {
        put(rdram, c, cam::occlusion_idle, 1);
    }
    if (get(rdram, c, cam::placement_flags) == 1) put(rdram, c, cam::placement_flags, 0u);
    put(rdram, c, cam::turn_lock, 0u);
}

RECOMP_FUNC void camera_occlusion_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t mode = flags(rdram, c);
    // These cases leave every field as it is, unlike the next test, which puts the step to rest.
    if ((mode & ~0x100u) == 0 || read_u8(rdram, freeze_flag) != 0 || read_u8(rdram, camera_hold_byte) != 0) return;
    const uint32_t b = behaviour(rdram, c);
    if (mode == 0x40 || !(b & 0x8) || (b & 0x200) || resetting(rdram, c) || (conditions(rdram, c) & (0x80 | 0x40))) {
        put(rdram, c, cam::occlusion_idle, 1);
        // When the step next runs, its first two calls refill the row instead of reading depths
        // from an older view.
        put(rdram, c, cam::depth_row_countdown, 2);
        put(rdram, c, cam::snap_countdown, 60);
        return;
    }
    fn::camera_occlusion_step(rdram, ctx, into(c));
}

// A copy-mode texture rectangle one pixel high: the depth image's row
// +0x8BA is loaded as a 16-bit texture and drawn into the row buffer.
RECOMP_FUNC void camera_screen_pass_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r5);
    const uint32_t width = read_u32(rdram, screen_width);
    const uint32_t line = get(rdram, c, cam::depth_row_line);
    // Counted in 64-bit words: width 320 gives 80 words and dxt (2047 + 80) / 80 = 26, which is
    // 2048 / 80 rounded up. The minimum of 1 avoids a division by zero.
    const uint32_t words = std::max(1u, (2 * width) / 8), dxt = (0x7FF + words) / words;
    const uint32_t rect_x = static_cast<uint32_t>(trunc_w_s(static_cast<float>(width) * 4.0f));
    DisplayListWriter dl(rdram, U32(ctx->r4));
    // Pipe sync: earlier drawing has to finish before the modes and images change.
    dl.put(0xE7000000, 0);
    dl.put(0xEF202CFF, 0);
    dl.put(0xFD100000, read_u32(rdram, depth_image_address) + 2 * (line * width));
    dl.put(0xF5100000, 0x07000000);
    dl.put(0xE6000000, 0);
    // A block load takes at most 2048 texels, hence the cap on the last index.
    dl.put(0xF3000000, 0x07000000 | std::min(width - 1, 0x7FFu) << 12 | dxt);
    dl.put(0xE7000000, 0);
    dl.put(0xF5100000 | (((2 * width + 7) >> 3) & 0x1FF) << 9, 0);
    dl.put(0xF2000000, (((width - 1) * 4) & 0xFFF) << 12);
    // With the row buffer as colour image, the rectangle writes the raw depth samples into it.
    dl.put(0xFF100000 | ((width - 1) & 0xFFF), get(rdram, c, cam::depth_row_buffer));
    // Coordinates have two fraction bits, so 4 is one pixel and the scissor lets a single row
    // through.
    dl.put(0xED000000, (rect_x & 0xFFF) << 12 | 4);
    dl.put(0xE4000000 | ((width * 4) & 0xFFF) << 12 | 4, 0);
    dl.put(0xE1000000, 0);
    // Steps of 4.0 across and 1.0 down: copy mode moves four pixels per cycle, so this is an
    // unscaled copy.
    dl.put(0xF1000000, 0x10000400);
    dl.put(0xE7000000, 0);
    // Drawing still points at the row buffer and is clipped to one row, so the framebuffer and
    // scissor are set again before the list goes on. Each call takes the current end of the list
    // and returns the new one.
    vaddr at = U32(fn::gfx_set_framebuffer(rdram, ctx, into(dl.position())));
    // The viewport number is the low half of the current viewport word.
    at = U32(fn::gfx_set_scissor(rdram, ctx, into(at), read_u16(rdram, current_viewport + 2), 0u, 0u, 0u, 0u));
    // The first writer's position is out of date after those calls, so a new writer starts at the
    // returned end.
    DisplayListWriter tail(rdram, at);
    tail.put(0xEF082C3F, 0x00552230);  // the other-mode state the frame draws with
    ctx->r2 = tail.position();
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_init_level, 0x1512ABF8, 0),
    GAME_FUNC(camera_occlusion_step, 0x1512AD54, 0),
    GAME_FUNC(camera_occlusion_update, 0x1512B100, 0),
    GAME_FUNC(camera_occlusion_scan, 0x1512B1B8, 0),
    GAME_FUNC(camera_occlusion_row_reset, 0x1512B53C, 0),
    GAME_FUNC(camera_occlusion_edge_set, 0x1512B5FC, 0),
    GAME_FUNC(camera_occlusion_sample, 0x1512B630, 0),
    GAME_FUNC(camera_occlusion_correction, 0x1512B730, 0),
    GAME_FUNC(camera_screen_pass_draw, 0x1512E5F0, 0),
};
} // namespace

extern const FunctionTable camera_occlusion_functions = functions;

} // namespace game
