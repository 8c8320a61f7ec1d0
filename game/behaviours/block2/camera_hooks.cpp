// The order and number of script commands per call is behaviour: commands
// may change script state, so every hook asks exactly as the game does.
#include "game/behaviours/block2/camera_hooks.h"

#include <algorithm>

#include "game/behaviours/common/camera_hooks.h"
#include "game/characters/character_record.h"
#include "game/player/player_state.h"
#include "game/characters/character_services.h"

namespace game {

using namespace camera_hooks;
using namespace block2_camera_data;
namespace chr = character_record;

namespace {

constexpr uint32_t bit24 = 0x01000000;

uint32_t profile(uint8_t* rdram, vaddr c) { return static_cast<uint32_t>(load(rdram, c, cam::view_profile)); }

// The shot's end: back to the player, the owner's aim look and the camera's
// cleared; the follow blend target only outside a level-entity shot.
void end_shot(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    follow(rdram, ctx, c, 0);
    // Read after follow has switched the target, so this is the state that goes with the camera's
    // new target. The range check skips the store when there is no valid state in RAM.
    if (const vaddr s = load(rdram, c, cam::followed_state); in_ram(s, player_state::size)) {
        store(rdram, s, player_state::aim_look, 0);
    }
    store(rdram, c, cam::aim_look_state, 0);
    if (load(rdram, c, cam::shot_active) == 0) store(rdram, c, cam::follow_fraction_target, 0.0f);
}

} // namespace

RECOMP_FUNC void camera_hook_query_flag(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    behaviour_bits(rdram, c, 0x80004000, true);
    // The answer drives the bit both ways: non-zero sets it, zero clears it again on the next
    // call.
    behaviour_bits(rdram, c, 0x400000, ask(rdram, ctx, 0x2000, 0xAC, 0x4002, 0x4003, 0x4004) != 0);
}

RECOMP_FUNC void camera_hook_query_flags2(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (ask(rdram, ctx, 0x2000, 0xAC, 0x401B, 0x401C, 0x401D) != 0) tell(rdram, ctx, 0x2000, 0x3B, 2);
    holds(rdram, ctx, 0x4006);  // asked for its effect on the script; the flag is set whatever it answers
    behaviour_bits(rdram, c, 0x400000, true);
    behaviour_bits(rdram, c, bit24, holds(rdram, ctx, 0x4030));
}

RECOMP_FUNC void camera_hook_scripted_shots(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t c1 = static_cast<uint32_t>(ask(rdram, ctx, 0x2010, 0xB7));
    // The answer to 0xB7 becomes part of the next command's first word, so an answer of 5 asks
    // 0x2005. The two commands therefore have to stay in this order.
    const int32_t a = ask(rdram, ctx, c1 | 0x2000, 0xBC);
    const int32_t b = ask(rdram, ctx, 0x2000, 0xBB);
    const uint32_t c2 = static_cast<uint32_t>(ask(rdram, ctx, 0x2010, 0xB7));
    const int32_t cv = ask(rdram, ctx, c2 | 0x2000, 0xBB);
    // While this answer is zero, a and b choose between three states: b set with a zero starts a
    // shot on the current mode flags, b set with a non-zero swaps to a shot with flags 8, and b at
    // -1 ends the shot.
    if (ask(rdram, ctx, 0x5071, 0x1A) == 0) {
        if (b != -1 && a == 0) {
            // A failed push leaves the hook at once, so the follow target and its blend are not
            // reset again on calls where no new mode was entered.
            if (!push_mode(rdram, ctx, c, mode_flags(rdram, c), 0, profile(rdram, c), 3)) return;
            behaviour_bits(rdram, c, bit24, true);
            follow(rdram, ctx, c, player_owner_slot(rdram));
            store(rdram, c, cam::follow_fraction_target, 0.0f);
        } else if (b != -1) {
            pop_mode(rdram, ctx, c, 2);
            if (push_mode(rdram, ctx, c, 8, 0, profile(rdram, c), 3)) {
                follow(rdram, ctx, c, player_owner_slot(rdram));
                behaviour_bits(rdram, c, 0x4, false);
                store(rdram, c, cam::follow_fraction_target, 0.0f);
                yaw_behind_target(rdram, ctx, c);
            }
            // Outside the push test on purpose of effect: the condition bit and follow values are
            // applied on every call in this state, even when the push fails.
            condition_bits(rdram, c, 0x200, true);
            set_follow_values(rdram, c, 500.0f, 800.0f);
        } else {
            // Only a successful pop ends the shot, so later calls in this state do not keep
            // pulling the camera back; the condition bit is cleared either way.
            if (pop_mode(rdram, ctx, c, 3)) {
                end_shot(rdram, ctx, c);
                behaviour_bits(rdram, c, bit24, false);
            }
            condition_bits(rdram, c, 0x200, false);
        }
        return;
    }
    if (ask(rdram, ctx, 0x5072, 0x1A) == 0) {
        if (pad_buttons(rdram, c) & 0x4) store(rdram, c, cam::height_offset_target, 20.0f);
        if (ask(rdram, ctx, 0x2000, 0x93) == 0) {
            store(rdram, c, cam::height_offset_target, 0.0f);
            return;
        }
        const uint32_t c3 = static_cast<uint32_t>(ask(rdram, ctx, 0x2011, 0xB7));
        tell(rdram, ctx, 0x9000, 0x17, ask(rdram, ctx, c3 | 0x2000, 0x9C, 0x2000));
        const uint32_t c4 = static_cast<uint32_t>(ask(rdram, ctx, 0x2011, 0xB7));
        const int32_t h = ask(rdram, ctx, c4 | 0x2000, 0x9A, 0x2000);
        // Maps h from 300..1200 onto 0..1 and holds it at the ends. An h of 750 gives t = 0.5,
        // which below adds 51.5 to the offset base and 112 to the distance base, and sets both
        // heights to 115.5.
        const float t = std::clamp((static_cast<float>(h) - 300.0f) / 900.0f, 0.0f, 1.0f);
        if (a == 0) {
            store(rdram, c, cam::height_setting, 200.0f);
            store(rdram, c, cam::default_height_setting, 200.0f);
            store(rdram, c, cam::height_offset_target, 100.0f);
        } else {
            store(rdram, c, cam::height_offset_target, 103.0f * t + read_f32(rdram, blend_target_base));
            store(rdram, c, cam::follow_distance, 224.0f * t + read_f32(rdram, blend_distance_base));
            store(rdram, c, cam::height_setting, 231.0f * t);
            store(rdram, c, cam::default_height_setting, 231.0f * t);
        }
        tell(rdram, ctx, 0x9000, 6, 1, 0x00020000);
        tell(rdram, ctx, 0x9000, 6, 0, 4);
        if (cv != -1) store(rdram, c, cam::follow_fraction, 0.0f);
        // Rearms the reset in the last branch: zero lets it run once more even if there is no mode
        // left to pop.
        write_u32(rdram, camera_hook_shot_state, 0);
        if (load(rdram, c, cam::condition_flags) & 0x4) {
            const vaddr stand_in = U32(fn::char_lookup(rdram, ctx, stand_in_id));
            // The followed character must be read and moved before end_shot below, which points
            // the camera back at the player; after that this field would no longer name the shot's
            // target.
            const vaddr f = load(rdram, c, cam::followed);
            if (in_ram(stand_in, chr::size) && in_ram(f, chr::size) && load(rdram, f, chr::owner) != 0) {
                for (uint32_t i = 0; i < 3; i++) store(rdram, f, chr::pos[i], load(rdram, stand_in, chr::pos[i]));
            }
        }
        if (pop_mode(rdram, ctx, c, 3)) {
            condition_bits(rdram, c, 0x200, false);
            end_shot(rdram, ctx, c);
            behaviour_bits(rdram, c, bit24, false);
        }
    } else {
        // The pop is tried on every call that gets here, whatever the stored state. The reset then
        // runs if something was popped or the state is still 0, and writing 1 keeps it from
        // repeating on each following call.
        const bool popped = pop_mode(rdram, ctx, c, 3);
        if (popped || read_u32(rdram, camera_hook_shot_state) == 0) {
            behaviour_bits(rdram, c, 0x4, true);
            write_u32(rdram, camera_hook_shot_state, 1);
            end_shot(rdram, ctx, c);
            // The preset number has to be stored before the call that applies it.
            store(rdram, c, cam::distance_preset, 3);
            apply_distance_preset(rdram, ctx, c);
            store(rdram, c, cam::height_offset_target, 0.0f);
        }
    }
    // Coming last, this overrides any height offset chosen above while the button is held, such as
    // the 100 set when a is zero. The paths for a zero 0x5071 answer return earlier and do not
    // reach it.
    if (pad_buttons(rdram, c) & 0x4) store(rdram, c, cam::height_offset_target, 0.0f);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_hook_query_flag, 0x150C7350, 0),
    GAME_FUNC(camera_hook_query_flags2, 0x150C7770, 0),
    GAME_FUNC(camera_hook_scripted_shots, 0x150C7E00, 0),
};
} // namespace

extern const FunctionTable block2_camera_hook_functions = functions;

} // namespace game
