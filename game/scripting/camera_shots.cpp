// Scripted camera shots: a shot takes a camera from the player for a while
// and points it from one of the room's presets; only the first busy shot
// runs in a frame. Also the camera queries of scripts.

#include "camera_kit.h"
#include "dispatch_kit.h"
#include "game/scripting/room_commands.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/camera/camera.h"
#include "game/characters/character_services.h"
#include "game/gfx/matrix.h"
#include "game/hud/trig.h"
#include "game/hud/vectors.h"
#include "game/scripting/camera_commands.h"

namespace game {

using namespace camera_commands;
using camera_kit::camera_in_use;
namespace cs = camera_shot;

namespace {

vaddr shot_at(uint32_t i) { return camera_shots + i * cs::size; }

// The character a shot holds: the camera's followed one, when it has one.
vaddr followed_character(uint8_t* rdram, vaddr cam) {
    // The pointer is checked for a whole character record, so callers need only test the result
    // against 0.
    const vaddr p = load(rdram, cam, camera_record::followed);
    return in_ram(p, character_record::size) ? p : 0;
}

int32_t start(uint8_t* rdram, recomp_context* ctx, uint32_t i, vaddr s, vaddr cam) {
    const uint8_t n = load(rdram, s, cs::camera);
    // There is one saved value for all shots, not one per shot. That holds because a running shot
    // stops camera_shots_update from starting another in the same frame.
    write_f32(rdram, camera_shot_saved, read_f32(rdram, cam + 0x2C0));
    write_u32(rdram, camera_shot_active, 1);
    write_u8(rdram, camera_commands::camera_timers + n, 3);
    camera_kit::send_to_point(rdram, ctx, cam, load(rdram, s, cs::point));
    const vaddr p = followed_character(rdram, cam);
    // Flag 1 leaves the character alone. The end of the shot tests the same flag, so it releases
    // only a hold of the kind made here.
    if ((load(rdram, s, cs::flags) & 1) == 0 && p != 0) {
        write_u8(rdram, p + 7, 0);
        camera_kit::change_flags(rdram, p, 0x25C, held_by_shot, true);
    }
    // The speed loses its fraction: 1.5 becomes 1, and 0.5 becomes 0, which gives no movement in
    // camera_dir_to_target.
    write_u32(rdram, camera_shot_speeds + 4 * i, U32(trunc_w_s(load(rdram, s, cs::speed))));
    store(rdram, s, cs::state, uint8_t{2});
    // A 1 tells camera_shots_update that this shot has used the frame.
    return 1;
}

int32_t run(uint8_t* rdram, recomp_context* ctx, vaddr s, vaddr cam) {
    const vaddr p = followed_character(rdram, cam);
    // Time runs down by the frame's half ticks, not by one per call: 30 with 2 half ticks leaves
    // 28.
    int32_t time = load(rdram, s, cs::time) - read_u8(rdram, script_vm::frame_half_ticks);
    // A zero in this byte of the followed character ends the shot in this step, whatever time is
    // left.
    if (p != 0 && read_u8(rdram, p + 0x1CA) == 0) time = 0;
    store(rdram, s, cs::time, static_cast<int16_t>(time));
    if (static_cast<int16_t>(time) > 0) return 1;
    const uint32_t flags = load(rdram, s, cs::flags);
    store(rdram, cam, camera_record::restore_yaw, load(rdram, s, cs::restore_yaw));
    // Flag 2 skips the queued command 6, the one script command 11 also uses to end a shot. The
    // restore yaw is written first, so it is in place when the command is processed.
    if ((flags & 2) == 0) fn::camera_queue_command(rdram, ctx, ptr(cam), 6u, 0u);
    write_u32(rdram, camera_shot_active, 0);
    if ((flags & 1) == 0 && p != 0) {
        camera_kit::change_flags(rdram, p, 0x25C, held_by_shot, false);
        write_u8(rdram, p + 7, 255);
    }
    store(rdram, s, cs::time, int16_t{0});
    // State 0 frees the record, and a script may then fill it again.
    store(rdram, s, cs::state, uint8_t{0});
    write_f32(rdram, cam + 0x2C0, read_f32(rdram, camera_shot_saved));
    // Answering 0 lets camera_shots_update go on to the next busy shot in the same frame.
    return 0;
}

int32_t step(uint8_t* rdram, recomp_context* ctx, uint32_t i) {
    // A bad index answers 0, as a finished shot does, while the other early returns answer 1.
    if (i >= shot_count) return 0;
    const vaddr s = shot_at(i);
    const uint8_t state = load(rdram, s, cs::state);
    if (state != 1 && state != 2) return 1;
    const vaddr cam = read_u32(rdram, camera_records) + load(rdram, s, cs::camera) * camera_record::size;
    if (!in_ram(cam, camera_record::size)) return 1;
    return state == 1 ? start(rdram, ctx, i, s, cam) : run(rdram, ctx, s, cam);
}

int32_t query(uint8_t* rdram, recomp_context* ctx, int32_t n, int32_t q, const dispatch::Block& b) {
    // The camera must be in use even for query 29, which reads only the shot record.
    const vaddr cam = camera_in_use(rdram, n);
    if (cam == 0) return 0;
    const uint32_t operand = b.u(1);
    const float x = read_f32(rdram, cam + 0x2F8), z = read_f32(rdram, cam + 0x300);
    switch (q) {
    case 29: return operand < shot_count ? load(rdram, shot_at(operand), cs::state) : 0;
    // Both yaw queries answer in 16.16 fixed point: 1.5 becomes 98304.
    case 30: return trunc_w_s(load(rdram, cam, camera_record::yaw) * 65536.0f);
    case 31: return trunc_w_s(load(rdram, cam, camera_record::behind_yaw_offset) * 65536.0f);
    case 32: {
        const vaddr point = camera_kit::camera_point(rdram, operand & 0xFFF);
        if (point == 0) return 0;
        // The distance is flat: the preset's second halfword, its height, is left out. Differences
        // of 300 and 400 give 500.
        const float dx = x - read_s16(rdram, point), dz = z - read_s16(rdram, point + 4);
        return trunc_w_s(fn::sqrtf(rdram, ctx, dx * dx + dz * dz));
    }
    case 33: {
        const vaddr c = U32(fn::char_by_placement_index(rdram, ctx, operand & 0xFFF));
        // The first 0x20 bytes cover the position floats read below. The -1 here is also a normal
        // answer of this query, so a missing character can't be told apart.
        if (c == 0 || !in_ram(c, 0x20)) return -1;
        // The facing d and the way to the character v, both flat, as
        // 3-vectors for the dot product.
        const float a = load(rdram, cam, camera_record::yaw_radians) + read_f32(rdram, facing_offset);
        // Room for two vectors of three floats, 12 bytes each.
        StackFrame frame(rdram, ctx, 24);
        const vaddr d = frame.at(0), v = frame.at(12);
        write_f32(rdram, d, fn::sinf(rdram, ctx, a));
        write_f32(rdram, d + 4, 0.0f);
        write_f32(rdram, d + 8, fn::cosf(rdram, ctx, a));
        write_f32(rdram, v, read_f32(rdram, c + 0x14) - x);
        write_f32(rdram, v + 4, 0.0f);
        write_f32(rdram, v + 8, read_f32(rdram, c + 0x1C) - z);
        // Only the sign of the product counts, so v need not be scaled to unit length. A right
        // angle, with product 0, answers -1.
        return fn::fast_vec3_dot(rdram, ctx, ptr(d), ptr(v)) >= 0.0f ? -1 : 1;
    }
    default: return 0;
    }
}

} // namespace

RECOMP_FUNC void camera_shots_busy(uint8_t* rdram, recomp_context* ctx) {
    const int32_t n = S32(ctx->r4);
    ctx->r2 = 0;
    // Looks at shots 0 to n - 1 only. A caller passing its own index asks about the shots before
    // it, and n = 0 answers 0.
    for (int32_t i = 0; i < n && U32(i) < shot_count; i++) {
        if (load(rdram, shot_at(U32(i)), cs::state) != 0) ctx->r2 = 1;
    }
}

RECOMP_FUNC void camera_shots_clear(uint8_t* rdram, recomp_context* ctx) {
    // Zeroing sets every state to 0 but does not run a shot's ending, so nothing is put back in
    // the camera or the character here.
    fn::bzero(rdram, ctx, into(camera_shots), S32(shot_count * cs::size));
    write_u32(rdram, camera_shot_active, 0);
}

RECOMP_FUNC void camera_shots_update(uint8_t* rdram, recomp_context* ctx) {
    // While the flag is 1 no shot is stepped, so shot times stand still and waiting shots don't
    // start.
    if (read_u8(rdram, room_commands::cutscene_flag) == 1) return;
    for (uint32_t i = 0; i < shot_count; i++) {
        // Lower numbers come first: the loop stops at the first busy shot that answers 1.
        if (load(rdram, shot_at(i), cs::state) != 0 && fn::camera_shot_step(rdram, ctx, i) == 1) return;
    }
}

RECOMP_FUNC void camera_shot_step(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = step(rdram, ctx, U32(ctx->r4)); }

RECOMP_FUNC void camera_dir_to_target(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    // Outside an active shot the camera is not moved.
    if (read_u32(rdram, camera_shot_active) == 0) return;
    const vaddr cam = read_u32(rdram, camera_records) + n * camera_record::size;
    if (!in_ram(cam, camera_record::size)) return;
    StackFrame frame(rdram, ctx, 24);
    const vaddr point = cam + camera_record::target_point.offset, eye = cam + camera_record::eye.offset;
    fn::vec3_delta(rdram, ctx, ptr(point), ptr(eye), into(frame.at(0)));
    // The raw difference stays in the first 12 bytes of the frame and its unit form goes in the
    // next 12, which the loop reads.
    fn::vec3_normalize_to(rdram, ctx, ptr(frame.at(0)), into(frame.at(12)));
    const float k = static_cast<float>(read_s32(rdram, camera_shot_speeds + 4 * n));
    const float scale[3] = {-2.5f, -2.0f, -2.5f};
    for (uint32_t c = 0; c < 3; c++) {
        // The same move goes to the point and the eye, so the view direction is kept while the
        // camera travels. For a first component of 0.6 and speed 2 it is -2.5 * 0.6 * 2 = -3.
        const float move = scale[c] * read_f32(rdram, frame.at(12 + 4 * c)) * k;
        write_f32(rdram, point + 4 * c, read_f32(rdram, point + 4 * c) + move);
        write_f32(rdram, eye + 4 * c, read_f32(rdram, eye + 4 * c) + move);
    }
}

RECOMP_FUNC void func_1509759C(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = query(rdram, ctx, S32(ctx->r4), S32(ctx->r5), dispatch::Block{rdram, U32(ctx->r6)});
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_shots_clear, 0x15096970, 0),
    GAME_FUNC(camera_shots_busy, 0x150969A0, 0),
    GAME_FUNC(camera_shot_step, 0x15096A68, 0),
    GAME_FUNC(camera_shots_update, 0x15096D08, 0),
    GAME_FUNC(camera_dir_to_target, 0x15097798, 0),
    GAME_FUNC(func_1509759C, 0x1509759C, 0),
};
} // namespace

extern const FunctionTable camera_shot_functions = functions;

} // namespace game
