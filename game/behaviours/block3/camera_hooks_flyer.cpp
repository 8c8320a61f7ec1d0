// Flyer and held-item camera hooks: a close flight view while the followed
// character flies, a high wide view while the player holds item kind 59
// (both through save slot 3, the flight view first), the item view alone
// through slot 0, and the script switches the first hook turns on and off.
#include "game/behaviours/block3/camera_externals.h"
#include "game/behaviours/block3/camera_hooks.h"
#include "game/behaviours/common/camera_hooks.h"

namespace game {

using namespace camera_hooks;
using namespace block3_camera_data;

namespace {

// The flight view and the item view of camera_flyer_hook share slot 3, so a single pop there can
// undo either. camera_item59_hook uses slot 0 for both its push and its pop.
constexpr uint32_t shared_view_slot = 3, item_view_slot = 0;

void switches(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t on) {
    fn::camera_script_switches(rdram, ctx, c, on);
}

// Needs both a set bounce_flag and no action_hold; a held action counts as not flying.
bool flying(uint8_t* rdram, vaddr f) {
    return load(rdram, f, chr::bounce_flag) != 0 && load(rdram, f, chr::action_hold) == 0;
}

// The views' push: the new mode's flags and presets, applied or not.
bool view_push(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t flags, uint32_t slot, uint32_t set,
               uint32_t clear) {
    // If the push is not made, flags and presets stay as they are and the caller gets false.
    // Callers use that to apply the distance preset only on the pass that enters the view.
    if (!push_mode(rdram, ctx, c, flags, 0, 0, slot)) return false;
    set_bits(rdram, c, cam::behaviour_flags, set, true);
    set_bits(rdram, c, cam::behaviour_flags, clear, false);
    put(rdram, c, cam::distance_preset, 1);
    put(rdram, c, cam::allowed_presets, 3);
    return true;
}

void item_view_hold(uint8_t* rdram, vaddr c) {
    put(rdram, c, cam::view_profile, 0);
    set_follow_values(rdram, c, 125.0f, 220.0f);
    put(rdram, c, cam::height_offset_target, 30.0f);
}

// The progress bit that gates the last three switches; a level without its
// bit set yet reads as clear.
bool progress_switches_on(uint8_t* rdram) {
    const vaddr bits = read_u32(rdram, block3_camera_at::progress_bits);
    return in_ram(bits + progress_switch_byte) && (read_u8(rdram, bits + progress_switch_byte) & 0x8) != 0;
}

} // namespace

RECOMP_FUNC void camera_script_switches(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t on = U32(ctx->r5);
    // Both ends are included, so this covers 14 switches. When the progress bit is clear, the last
    // three below are not told anything and keep their earlier state.
    for (uint32_t w = 0x4016; w <= 0x4023; w++) tell(rdram, ctx, w, on);
    tell(rdram, ctx, 0x405D, on);
    tell(rdram, ctx, 0x405F, on);
    if (progress_switches_on(rdram)) {
        for (uint32_t w = 0x4063; w <= 0x4065; w++) tell(rdram, ctx, w, on);
    }
}

// Picks one of three cases on each call: flying, holding the item, or neither. Flying wins if both
// apply. The switches are turned on in the first two cases even when views are blocked, and off in
// the third.
RECOMP_FUNC void camera_flyer_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr f = followed(rdram, c);
    if (flying(rdram, f)) {
        switches(rdram, ctx, c, 1);
        if (!views_blocked(rdram, c)) {
            if (view_push(rdram, ctx, c, 0x80, shared_view_slot, 0x00300400, 0x6)) apply_distance_preset(rdram, ctx, c);
            // Written on every unblocked pass, not just on entry, so the close framing holds while
            // the flight lasts.
            set_follow_values(rdram, c, 29.0f, 200.0f);
            put(rdram, c, cam::height_offset_target, -19.0f);
            if (get(rdram, c, cam::probe_missed) == 0 && far_behind(rdram, c)) snap_to_followed(rdram, ctx, c);
        }
    } else {
        // Puts the followed character back to full alpha whenever it is not flying.
        put(rdram, f, chr::alpha, 255);
        if (get(rdram, c, cam::aim_kind) == item_view_kind) {
            switches(rdram, ctx, c, 1);
            if (!views_blocked(rdram, c)) {
                view_push(rdram, ctx, c, 8, shared_view_slot, 0x00300000, 0x4);
                item_view_hold(rdram, c);
            }
        } else {
            const uint32_t m = mode_flags(rdram, c);
            // Mode 8 is the item view and 0x80 the flight view. An active shot delays the pop, and
            // the test is repeated on later calls.
            if ((m == 8 || m == 0x80) && get(rdram, c, cam::shot_active) == 0) pop_mode(rdram, ctx, c, shared_view_slot);
            // Undoes the preset 1 that view_push chose. Once it is 2 this test fails, so the
            // preset is not applied again on each call.
            if (get(rdram, c, cam::distance_preset) == 1) {
                put(rdram, c, cam::distance_preset, 2);
                apply_distance_preset(rdram, ctx, c);
            }
            switches(rdram, ctx, c, 0);
        }
    }
    // These three flags follow the script's answers in every case. They are asked last because
    // 0x405F is one of the switches written above.
    set_bits(rdram, c, cam::behaviour_flags, 0x80000000, holds(rdram, ctx, 0x405A, 0x9000));
    set_bits(rdram, c, cam::behaviour_flags, 0x10000, holds(rdram, ctx, 0x405E, 0x9000));
    set_bits(rdram, c, cam::behaviour_flags, 0x10, holds(rdram, ctx, 0x405F, 0x2000));
}

// Switch 0x405C goes on while the item is held and off only together with the pop, so an active
// shot delays both.
RECOMP_FUNC void camera_item59_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (get(rdram, c, cam::aim_kind) == item_view_kind) {
        tell(rdram, ctx, 0x405C, 1);
        if (views_blocked(rdram, c)) {
            // With views blocked, only the height offset is reset; a view already pushed stays.
            put(rdram, c, cam::height_offset_target, 0.0f);
        } else {
            if (view_push(rdram, ctx, c, 8, item_view_slot, 0x00300000, 0x4)) apply_distance_preset(rdram, ctx, c);
            item_view_hold(rdram, c);
        }
    } else if (mode_flags(rdram, c) == 8 && get(rdram, c, cam::shot_active) == 0) {
        pop_mode(rdram, ctx, c, item_view_slot);
        tell(rdram, ctx, 0x405C, 0);
    }
    const bool a = holds(rdram, ctx, 0x4054, 0x9000);
    // 0x405E is asked only if 0x4054 holds. The top flag ends up set when the first holds and the
    // second does not.
    const bool b = a && holds(rdram, ctx, 0x405E, 0x9000);
    set_bits(rdram, c, cam::behaviour_flags, 0x80000000, a && !b);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_flyer_hook, 0x150F26A0, 0),
    GAME_FUNC(camera_script_switches, 0x150F2994, 0),
    GAME_FUNC(camera_item59_hook, 0x150F43F0, 0),
};
} // namespace

extern const FunctionTable block3_flyer_camera_hook_functions = functions;

} // namespace game
