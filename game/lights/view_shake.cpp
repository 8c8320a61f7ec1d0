/*
 * Runs camera shakes as objects with several sine channels. view_shake_create copies the caller's
 * parameters into a new object, and view_shake_update then advances the phases and adds the
 * results to the offsets of the shake's viewport. Stopping is gradual: view_shake_stop only sets a
 * flag, and the update lets each channel run to its next half-wave boundary before it destroys the
 * object. The offsets are shared by the shakes of a viewport and accumulate until
 * view_shake_offsets_clear zeroes them.
 */
#include "game/lights/view_shake.h"

#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/hud/refusal_log.h"
#include "game/lights/external_routines.h"
#include "game/lights/routine_table.h"
#include "game/behaviours/common/angles.h"
#include "game/hud/trig.h"
#include "game/modes/object_lists.h"

namespace game {

namespace vs = view_shake;

namespace {

RoutineTable continue_routines("view-shake continue table", vs::continue_table, vs::continue_routines);
RoutineTable scale_routines("view-shake scale table", vs::scale_table, vs::scale_routines);
RefusalLog viewport_log("view shake for a viewport past the four refused");

// Whether the viewport's camera follows a character in the state that
// holds shakes off.
bool shakes_held_off(uint8_t* rdram, uint32_t viewport) {
    const vaddr camera = read_u32(rdram, lights_at::camera_records) + vs::camera_stride * viewport;
    const vaddr character = load(rdram, camera, vs::camera_followed);
    // Without a followed character, or without a state record on it, nothing holds the shake off.
    if (character == 0) return false;
    const vaddr state = load(rdram, character, character_record::player_state);
    return state != 0 && load(rdram, state, vs::player_no_shake) != 0;
}

} // namespace

RECOMP_FUNC void view_shake_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr params = U32(ctx->r4);
    const uint32_t extra = U32(ctx->r5), tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    // Set first, so that each early return hands back 0 for no shake.
    ctx->r2 = 0;
    // A viewport byte past the four would add into whatever follows the
    // offsets and read a camera past the array.
    const uint8_t viewport = read_u8(rdram, params + (vs::viewport - vs::params_at));
    // This test has to precede shakes_held_off, which uses the viewport to index the camera
    // records.
    if (viewport >= vs::viewports) return viewport_log.report();
    if (shakes_held_off(rdram, viewport)) return;
    const vaddr shake = U32(fn::object_create(rdram, ctx, vs::object_class, group, extra + vs::head_size, 1u, tag, 1u));
    if (shake == 0) return;
    fn::memcpy(rdram, ctx, into(shake + vs::params_at), ptr(params), vs::params_size);
    for (uint32_t i = 0; i < vs::channels; i++) {
        // Phase 0 lies in the first half of the wave. The two fields must agree, or a stop could
        // see a crossing that never took place.
        store(rdram, shake, vs::first_half[i], 1);
        store(rdram, shake, vs::phase[i], 0.0f);
    }
    ctx->r2 = reg_of(shake);
}

RECOMP_FUNC void view_shake_stop(uint8_t* rdram, recomp_context* ctx) {
    const vaddr shake = U32(ctx->r4);
    // The other flags are kept, and setting the bit again changes nothing.
    store(rdram, shake, vs::flags, load(rdram, shake, vs::flags) | vs::stopping);
}

RECOMP_FUNC void view_shake_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr shake = U32(ctx->r4);
    bool stop = false;
    if (load(rdram, shake, vs::flags) & vs::counted) {
        // A countdown of 2 less 2 ticks leaves 0 and the shake goes on; it stops only once the
        // result is below 0.
        const int16_t left = static_cast<int16_t>(load(rdram, shake, vs::countdown) -
                                                  read_s32(rdram, character_frame::frame_ticks));
        store(rdram, shake, vs::countdown, left);
        stop = left < 0;
    }
    if (!stop) {
        const int8_t index = load(rdram, shake, vs::continue_routine);
        // Index -1 means no routine. A routine that returns 0 asks for a stop, and it is not
        // called in a frame where the countdown already ended the shake. It runs before the
        // channel loop because it may rewrite the speeds and amplitudes read there.
        if (index != -1) {
            const vaddr routine = continue_routines.routine(rdram, index);
            stop = routine != 0 && U32(call_address(rdram, ctx, routine, shake)) == 0;
        }
    }
    if (stop) fn::view_shake_stop(rdram, ctx, into(shake));

    // The halves are copied before the loop overwrites them, so the loop can tell whether a
    // channel crossed over in this frame.
    uint8_t kept[vs::channels];
    for (uint32_t i = 0; i < vs::channels; i++) kept[i] = load(rdram, shake, vs::first_half[i]);

    float scale = 1.0f;
    if (load(rdram, shake, vs::flags) & vs::scaled) {
        const int8_t index = load(rdram, shake, vs::scale_routine);
        if (index != -1) {
            if (const vaddr routine = scale_routines.routine(rdram, index)) {
                call_address(rdram, ctx, routine, shake);
                // The routine leaves its result in f0, which has to be read before another call
                // replaces it.
                scale = ctx->f0.fl;
            }
        }
    }

    const float frame_time = read_f32(rdram, character_frame::frame_time);
    const vaddr offsets = vs::offsets + vs::offsets_stride * load(rdram, shake, vs::viewport);
    bool all_stopped = true;
    for (uint32_t i = 0; i < vs::channels; i++) {
        float speed = load(rdram, shake, vs::speed[i]);
        // A channel at rest adds nothing and does not keep the object alive.
        if (speed == 0.0f) continue;
        float phase = fn::wrap_angle_360(rdram, ctx, load(rdram, shake, vs::phase[i]) + speed * frame_time);
        const uint8_t first = phase < read_f32(rdram, vs::half_thresholds + 4 * i) ? 1 : 0;
        store(rdram, shake, vs::first_half[i], first);
        // The flags are read again here, so a stop requested above counts in this frame. With a
        // threshold of 180, a phase going from 170 to 185 changes half; resetting it to 0 ends the
        // channel where the sine is 0, without a jump.
        if ((load(rdram, shake, vs::flags) & vs::stopping) && first != kept[i]) {
            speed = 0.0f;
            phase = 0.0f;
            store(rdram, shake, vs::speed[i], speed);
        }
        store(rdram, shake, vs::phase[i], phase);
        const float sine = fn::sinf(rdram, ctx, phase);
        write_f32(rdram, offsets + 4 * i, read_f32(rdram, offsets + 4 * i) + sine * load(rdram, shake, vs::amplitude[i]) * scale);
        all_stopped = all_stopped && speed == 0.0f;
    }
    // This must stay the last use of the shake, since the object is gone afterwards. It happens in
    // the same frame in which the last channel comes to rest.
    if (all_stopped) fn::object_destroy(rdram, ctx, into(shake));
}

RECOMP_FUNC void view_shake_offsets_clear(uint8_t* rdram, recomp_context* ctx) {
    fn::bzero(rdram, ctx, into(vs::offsets), S32(vs::viewports * vs::offsets_stride));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(view_shake_create, 0x15164780, 264),
    GAME_FUNC(view_shake_stop, 0x15164888, 20),
    GAME_FUNC(view_shake_update, 0x1516489C, 1608),
    GAME_FUNC(view_shake_offsets_clear, 0x15164EE4, 40),
};
} // namespace

extern const FunctionTable view_shake_functions = functions;

} // namespace game
