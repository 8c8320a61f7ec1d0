// Room camera hooks: a closer camera in water, the state-9 view with the
// flags rooms 30, 47 and 27 take from script questions, and one flag bit.
#include "game/behaviours/block3/camera_hooks.h"

#include "game/behaviours/common/camera_hooks.h"

namespace game {

using namespace camera_hooks;
using namespace block3_camera_data;

namespace {

constexpr uint8_t state_view = 9;  // the player's state byte of the pushed view

// While the aim kind is 9 this pushes the view once and refreshes its values on each call. On
// later calls it pops the view and restores the follow values. The caller must run it before
// asking about word 0x4044, which it writes in room 30.
void state_view_update(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t r) {
    if (get(rdram, c, cam::aim_kind) == state_view) {
        if (r == 30) tell(rdram, ctx, 0x4044, 1);
        // A blocked view skips the push and drops only the height target to 0; the switch for room
        // 30 has been told 1 by then either way.
        if (!views_blocked(rdram, c)) {
            // The flags and the distance preset are set only on the call where the push succeeds,
            // while the follow values below are written again on each unblocked call.
            if (push_mode(rdram, ctx, c, 8, 0, 0, 0)) {
                set_bits(rdram, c, cam::behaviour_flags, 0x00300000, true);
                set_bits(rdram, c, cam::behaviour_flags, 0x4, false);
                put(rdram, c, cam::distance_preset, 1);
                put(rdram, c, cam::allowed_presets, 3);
                apply_distance_preset(rdram, ctx, c);
            }
            set_follow_values(rdram, c, 125.0f, 220.0f);
            put(rdram, c, cam::height_offset_target, 30.0f);
        } else {
            put(rdram, c, cam::height_offset_target, 0.0f);
        }
        return;
    }
    // The pop comes last in the chain because it changes state: it must not run unless mode 8 is
    // current and no shot is active.
    if (mode_flags(rdram, c) == 8 && get(rdram, c, cam::shot_active) == 0 && pop_mode(rdram, ctx, c, 0)) {
        set_follow_values(rdram, c, 110.0f, 300.0f);
    }
    if (r == 30) tell(rdram, ctx, 0x4044, 0);
}

} // namespace

RECOMP_FUNC void camera_water_distance_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    set_bits(rdram, c, cam::behaviour_flags, 0x4000, false);
    set_bits(rdram, c, cam::behaviour_flags, 0x4, true);
    // Clears 0x1, 0x10 and 0x1000 together; the water branch puts back 0x1010 but not 0x1, so bit
    // 0x1 ends clear on both paths.
    set_bits(rdram, c, cam::behaviour_flags, 0x1011, false);
    if (load(rdram, followed(rdram, c), chr::water) != 0) {
        set_bits(rdram, c, cam::behaviour_flags, 0x1010, true);
        set_bits(rdram, c, cam::behaviour_flags, 0x4, false);
        put(rdram, c, cam::follow_distance, read_f32(rdram, water_distance));
    } else if (get(rdram, c, cam::follow_distance) == read_f32(rdram, water_distance_left)) {
        put(rdram, c, cam::distance_preset, 3);
        apply_distance_preset(rdram, ctx, c);
    }
}

RECOMP_FUNC void camera_script_flags_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t r = room(rdram);
    state_view_update(rdram, ctx, c, r);
    if (r == 47) set_bits(rdram, c, cam::behaviour_flags, 0x80000000, false);
    if (r == 30) {
        // The answer is inverted here, so a held condition clears the top bit; in room 27 the same
        // bit takes the answer as it is.
        set_bits(rdram, c, cam::behaviour_flags, 0x80000000, !holds(rdram, ctx, 0x4042, 0x9000));
        const bool held = holds(rdram, ctx, 0x4044, 0x2000);
        set_bits(rdram, c, cam::behaviour_flags, 0x20001010, held);
        // Bit 0x8 is kept opposite to the 0x20001010 group, so one answer must drive both lines.
        set_bits(rdram, c, cam::behaviour_flags, 0x8, !held);
    }
    if (r == 27) {
        set_bits(rdram, c, cam::behaviour_flags, 0x200, holds(rdram, ctx, 0x406E, 0x9000));
        set_bits(rdram, c, cam::behaviour_flags, 0x80000000, holds(rdram, ctx, 0x406F, 0x9000));
    }
}

RECOMP_FUNC void camera_script_flag20_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    set_bits(rdram, c, cam::behaviour_flags, 0x20, holds(rdram, ctx, 0x403E, 0x2000));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_water_distance_hook, 0x150DF820, 0),
    GAME_FUNC(camera_script_flags_hook, 0x150E0D90, 0),
    GAME_FUNC(camera_script_flag20_hook, 0x150E1800, 0),
};
} // namespace

extern const FunctionTable block3_room_camera_hook_functions = functions;

} // namespace game
