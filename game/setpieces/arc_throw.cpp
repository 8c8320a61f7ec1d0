/*
 * Carries an object along an arc from a character to a marker in the room, one step per call. A
 * command word drives it: 1 sets up the flight, 2 flies it and 0 leaves it at rest. Set-up runs
 * straight on into the first step, and the path's centre, half-lengths and angle stay in a heap
 * block whose address the object keeps. If the slot has a view, its camera follows the object
 * until landing.
 */
#include "game/setpieces/arc_throw.h"

#include <cmath>

#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/setpieces/external_routines.h"
#include "game/setpieces/handler_fields.h"
#include "game/camera/camera.h"
#include "game/hud/trig.h"
#include "game/scripting/room_markers.h"

namespace game {

namespace {

namespace ad = arc_throw_data;
namespace as = arc_throw_state;
namespace cam = arc_camera;
namespace at = setpiece_at;

constexpr uint32_t max_slot = 24;

// Where marker 40 lies; false when the room has none.
bool marker_40(uint8_t* rdram, recomp_context* ctx, float& x, float& y, float& z) {
    // The three floats are written to scratch space in the console stack frame and copied out
    // while the frame is still open. On failure the caller's values stay untouched.
    const int32_t index = S32(fn::room_marker_index_of_id(rdram, ctx, ad::target_marker));
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr out = frame.at(0x18);
    if (U32(fn::room_marker_position(rdram, ctx, U32(index), into(out), into(out + 4), into(out + 8))) == 0) return false;
    x = read_f32(rdram, out);
    y = read_f32(rdram, out + 4);
    z = read_f32(rdram, out + 8);
    return true;
}

} // namespace

RECOMP_FUNC void arc_throw_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const setpieces::Object o{rdram, object};
    vaddr st = o.u32(ad::state_word);
    // Zero means no block yet. If the allocation fails, the word stays zero and the next call
    // tries again.
    if (st == 0) {
        st = heap::alloc(rdram, ctx, {as::size, heap::Owner::level});
        if (st == 0) return;
        fn::bzero(rdram, ctx, into(st), S32(as::size));
        o.u32(ad::state_word, st);
    }
    const uint32_t n = o.u32(ad::slot);
    // The slot indexes both the camera and the character records, so it is checked before either
    // address is formed.
    if (n > max_slot) return;
    const bool has_view = static_cast<int32_t>(n) <= read_s32(rdram, at::last_view_index);
    const vaddr camera = read_u32(rdram, at::camera_records) + camera_record::size * n;

    int16_t timer = read_s16(rdram, st + as::camera_timer);
    if (timer > 0) {
        timer = static_cast<int16_t>(timer - setpieces::frame_ticks(rdram));
        write_u16(rdram, st + as::camera_timer, static_cast<uint16_t>(timer));
        if (timer <= 0) fn::camera_pop_mode(rdram, ctx, into(camera), ad::save_slot);
    }

    if (o.s32(ad::command) == 1) {
        const vaddr p = at::character_records + character_record::size * n;
        const float px = read_f32(rdram, p + 0x14), py = read_f32(rdram, p + 0x18), pz = read_f32(rdram, p + 0x1C);
        float mx = 0.0f, my = 0.0f, mz = 0.0f;
        if (!marker_40(rdram, ctx, mx, my, mz)) {
            o.u32(ad::command, 0);  // nowhere to fly to
            return;
        }
        o.s16(dbobj::pos, setpieces::trunc(px));
        o.s16(dbobj::pos + 2, setpieces::trunc(py) + 100);
        o.s16(dbobj::pos + 4, setpieces::trunc(pz));
        // Half the way from start to target. From x = 100 to x = 300 the half is 100 and the
        // centre 200, so a sine of -1 gives 100 and a sine of 1 gives 300.
        const float hx = (mx - px) * 0.5f, hz = (mz - pz) * 0.5f;
        write_f32(rdram, st + as::half_x, hx);
        write_f32(rdram, st + as::half_z, hz);
        write_f32(rdram, st + as::centre_x, px + hx);
        write_f32(rdram, st + as::centre_z, pz + hz);
        write_f32(rdram, st + as::base, py + 100.0f);
        write_f32(rdram, st + as::angle, -90.0f);
        write_f32(rdram, st + as::radius, std::sqrt(hx * hx + hz * hz));
        o.u32(ad::command, 2);
    }
    if (o.s32(ad::command) != 2) return;

    if (has_view) {
        // The mode is pushed only when the camera isn't in it yet; without this test each frame of
        // the flight would push it again.
        if (read_u32(rdram, camera + cam::mode_flags) != ad::camera_mode) {
            fn::camera_push_mode(rdram, ctx, into(camera), ad::camera_mode, 0u, read_u32(rdram, camera + cam::profile),
                                 ad::save_slot);
        }
        // Aims at the position left by the previous step, as the object is moved further down.
        for (uint32_t k = 0; k < 3; k++) {
            const float v = o.s16(dbobj::pos + 2 * k);
            write_f32(rdram, camera + cam::look_at + 4 * k, v);
            write_f32(rdram, camera + cam::look_at_b + 4 * k, v);
        }
        write_f32(rdram, camera + cam::eye, 0.0f);
        write_f32(rdram, camera + cam::eye + 4, 300.0f);
        write_f32(rdram, camera + cam::eye + 8, 0.0f);
        write_u16(rdram, st + as::camera_timer, ad::camera_ticks);
    }
    float angle = read_f32(rdram, st + as::angle);
    const float a = angle * read_f32(rdram, ad::angle_factor) / 180.0f;
    const float c = fn::cosf(rdram, ctx, a), s = fn::sinf(rdram, ctx, a);
    // The cosine lifts the object above the base by up to the radius, while the sine below carries
    // it across.
    o.s16(dbobj::pos + 2, setpieces::trunc(c * read_f32(rdram, st + as::radius) + read_f32(rdram, st + as::base)));
    o.s16(dbobj::pos, setpieces::trunc(read_f32(rdram, st + as::centre_x) + read_f32(rdram, st + as::half_x) * s));
    o.s16(dbobj::pos + 4, setpieces::trunc(read_f32(rdram, st + as::centre_z) + read_f32(rdram, st + as::half_z) * s));
    // One tick adds one unit of angle. At two ticks per call, the sweep from -90 to 90 takes 91
    // calls, and the last one ends the flight.
    angle += static_cast<float>(setpieces::frame_ticks(rdram));
    if (angle > 90.0f) {
        angle = 90.0f;
        o.u32(ad::command, 0);
        o.u8(dbobj::no_collision, 1);
        if (has_view) fn::camera_pop_mode(rdram, ctx, into(camera), ad::save_slot);
    }
    write_f32(rdram, st + as::angle, angle);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(arc_throw_update, 0x1511EF40, 988),
};
} // namespace

extern const FunctionTable arc_throw_functions = functions;

} // namespace game
