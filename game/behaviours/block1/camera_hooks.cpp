// The order and number of script commands per call is behaviour: commands
// may change script state, so every hook asks exactly as the game does.
#include "game/behaviours/block1/camera_hooks.h"

#include "game/behaviours/common/camera_hooks.h"
#include "game/characters/character_record.h"
#include "game/scripting/task_progress.h"

namespace game {

using namespace camera_hooks;
using namespace block1_camera_data;
namespace chr = character_record;

namespace {

constexpr uint32_t bit24 = 0x01000000;

uint32_t profile(uint8_t* rdram, vaddr c) { return static_cast<uint32_t>(load(rdram, c, cam::view_profile)); }

// The script's slot condition of the two script hooks: (A, B) of
// code = A(0x2000 + k; 183), A(code | 0x2000; 188), A(0x2000; 187).
struct SlotCondition {
    int32_t a, b;
    // Both answers must agree: a = 1 with b = 4 is on, while a = 0, or b = -1 with whatever a, is
    // off.
    bool on() const { return a != 0 && b != -1; }
};
// The first answer becomes the operand of the second command, so the order is fixed. With k = 7 it
// asks about 0x2007; an answer of 5 makes the next operand 0x2005. All three commands are sent
// even when a is already 0.
SlotCondition slot_condition(uint8_t* rdram, recomp_context* ctx, uint32_t k) {
    const uint32_t code = static_cast<uint32_t>(ask(rdram, ctx, 0x2000 + k, 183));
    const int32_t a = ask(rdram, ctx, code | 0x2000, 188);
    return {a, ask(rdram, ctx, 0x2000, 187)};
}

} // namespace

// The current room its dispatcher hands it is not read.
// contract: 2 words -> none
RECOMP_FUNC void level_camera_modes_sync(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // While progress bit 39 is set, neither the push nor the pop of mode 8 is tried, so that mode
    // stays as it was.
    if (!progress_bit(rdram, 39)) {
        if (ask(rdram, ctx, 0x2000, 0xBB) != -1) {
            // push_mode's result gates the one-time setup, so the camera is not handed a new
            // target on calls where nothing was pushed. The closing 8 pairs this push with the pop
            // below.
            if (push_mode(rdram, ctx, c, mode_flags(rdram, c), 0, profile(rdram, c), 8)) {
                behaviour_bits(rdram, c, bit24, true);
                follow(rdram, ctx, c, player_owner_slot(rdram));
            }
        } else if (pop_mode(rdram, ctx, c, 8)) {
            follow(rdram, ctx, c, 0);
        }
    }
    behaviour_bits(rdram, c, 0x4000, false);
    if (!progress_bit(rdram, 10)) {
        // The answer is used as the last operand of the next command, so these two cannot be
        // merged or reordered.
        const uint32_t v = static_cast<uint32_t>(ask(rdram, ctx, 0x2014, 0xB7));
        if (ask(rdram, ctx, 0x2000, 0x95, v | 0x2000) != 0) {
            behaviour_bits(rdram, c, bit24, true);
            // Bit 0 of the mode flags is tested first, and when it is clear push_mode is not
            // called at all. Bit24 above is set either way.
            if ((mode_flags(rdram, c) & 1) && push_mode(rdram, ctx, c, mode_flags(rdram, c), 0, profile(rdram, c), 0)) {
                // The preset number reaches apply_distance_preset through the record, so it has to
                // be stored before the call.
                store(rdram, c, cam::distance_preset, 3);
                behaviour_bits(rdram, c, 0x4, false);
                apply_distance_preset(rdram, ctx, c);
            }
        } else if (pop_mode(rdram, ctx, c, 0)) {
            apply_distance_preset(rdram, ctx, c);
            behaviour_bits(rdram, c, bit24, false);
        }
    }
    behaviour_bits(rdram, c, 0x10000, holds(rdram, ctx, 0x4082, 0x9000));
}

// contract: 2 words -> none
RECOMP_FUNC void level_camera_flags_sync(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    behaviour_bits(rdram, c, 0x10000, holds(rdram, ctx, 0x4054, 0x9000));
    // Each early return also ends the script questions for this call: once 0x405C holds, 0x405B is
    // not asked.
    if (holds(rdram, ctx, 0x405C, 0x9000)) return;
    if (!holds(rdram, ctx, 0x405B, 0x2000)) return;
    // Compares the whole flag word, so 0x40 together with another bit does not stop here.
    if (mode_flags(rdram, c) == 0x40) return;
    const vaddr f = load(rdram, c, cam::followed);
    if (!in_ram(f, chr::size)) return;
    // Pins the followed character's ceiling just above its floor: a floor at 200 gives a ceiling
    // of 210. The range check above covers the whole record before either field is touched.
    store(rdram, f, chr::ceiling_y, load(rdram, f, chr::floor_y) + 10.0f);
}

RECOMP_FUNC void camera_carrier_follow_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // The same three commands as slot_condition with k = 6, in the same order.
    const uint32_t code = static_cast<uint32_t>(ask(rdram, ctx, 0x2006, 183));
    const int32_t r1 = ask(rdram, ctx, 0x2000 | code, 188);
    const int32_t r2 = ask(rdram, ctx, 0x2000, 187);
    if (r1 != 0 && r2 != -1) {
        tell(rdram, ctx, 0x400E, 1);
        if (mode_flags(rdram, c) != 8) reset_modes(rdram, ctx, c);
        // Setup for a fresh push. The follow values, height target and yaw after this block are
        // written on each call while the condition holds, pushed or not.
        if (push_mode(rdram, ctx, c, 8, 0, profile(rdram, c), 3)) {
            follow(rdram, ctx, c, player_owner_slot(rdram));
            // Sets 0x01000000 and 0x200 and clears 0x4 in one store: flags of 0x5 become
            // 0x01000201.
            store(rdram, c, cam::behaviour_flags, (load(rdram, c, cam::behaviour_flags) | 0x01000200) & ~0x4u);
            store(rdram, c, cam::aim_look_state, 0);
            store(rdram, c, cam::follow_fraction_target, 0.0f);
        }
        set_follow_values(rdram, c, read_f32(rdram, carrier_setting), read_f32(rdram, carrier_distance));
        store(rdram, c, cam::height_offset_target, 0.0f);
        yaw_behind_target(rdram, ctx, c);
    } else if (pop_mode(rdram, ctx, c, 3)) {
        follow(rdram, ctx, c, 0);
        store(rdram, c, cam::follow_fraction_target, 0.0f);
        tell(rdram, ctx, 0x400E, 0);
    }
}

RECOMP_FUNC void script_flag_sync(uint8_t* rdram, recomp_context* ctx) {
    const vaddr rec = U32(ctx->r4);
    behaviour_bits(rdram, rec, bit24, holds(rdram, ctx, 0x403F));
    int32_t handed;
    // 0x4019 outranks 0x4044, and the four-operand command is sent when neither holds. Exactly one
    // value, 160, 0 or -150, reaches the tell below.
    if (holds(rdram, ctx, 0x4019)) {
        handed = 160;
    } else if (holds(rdram, ctx, 0x4044)) {
        handed = 0;
    } else {
        handed = ask(rdram, ctx, 0x2000, 172, 0x401B, 0x401C, 0x401D, 0x401E) != 0 ? -150 : 0;
    }
    tell(rdram, ctx, 0x9000, 16, handed);
}

RECOMP_FUNC void camera_script_hook_a(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Asked first although it is used last, which keeps its three commands ahead of those in the
    // branches.
    const SlotCondition slot = slot_condition(rdram, ctx, 7);
    if (ask(rdram, ctx, 0x5043, 26) != 0) {
        if (ask(rdram, ctx, 0x5045, 26) != 0) behaviour_bits(rdram, c, 0x4000, true);
        behaviour_bits(rdram, c, 0x400000, true);
        store(rdram, c, cam::height_offset_target, 0.0f);
    } else if (holds(rdram, ctx, 0x4030)) {
        store(rdram, c, cam::height_offset_target, 235.0f);
    } else {
        set_follow_values(rdram, c, 114.0f, 384.0f);
        store(rdram, c, cam::height_offset_target, 60.0f);
    }
    condition_bits(rdram, c, 0x100, slot.on());
}

RECOMP_FUNC void camera_script_hook_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (ask(rdram, ctx, 0x503C, 26) == 0) {
        // Pushes with view profile 0 instead of the record's current one, unlike the level hooks.
        if (push_mode(rdram, ctx, c, mode_flags(rdram, c), 0, 0, 0)) {
            store(rdram, c, cam::distance_preset, 3);
            behaviour_bits(rdram, c, 0x20000, true);
            behaviour_bits(rdram, c, 0x4, false);
            apply_distance_preset(rdram, ctx, c);
            store(rdram, c, cam::reset_count, 1);
        }
        set_follow_values(rdram, c, 450.0f, read_f32(rdram, script_hook_b_near));
    } else {
        tell(rdram, ctx, 0x4000, 0);
        if (mode_flags(rdram, c) == 1 && pop_mode(rdram, ctx, c, 0)) {
            store(rdram, c, cam::distance_preset, 2);
            apply_distance_preset(rdram, ctx, c);
        }
        static constexpr uint32_t chosen[4] = {0x9003, 0x9009, 0x900A, 0x900B};
        // The first flag that holds wins and ends the asking: if 0x4024 and 0x4025 do not hold but
        // 0x4026 does, 0x900A is stored. If none holds, the stored command keeps its earlier value
        // and is still sent below.
        for (uint32_t i = 0; i < 4; i++) {
            if (holds(rdram, ctx, 0x4024 + i)) {
                write_u32(rdram, camera_hook_command, chosen[i]);
                break;
            }
        }
        if (const uint32_t command = read_u32(rdram, camera_hook_command); command != no_command) {
            // The mask keeps the low twelve bits, so 0x900A is sent as 10.
            tell(rdram, ctx, 0x4000, 4, 2, 0, command & 0xFFF, 0, 0);
        }
        for (uint32_t s = 0; s < 3; s++) {
            // 0x4014 is asked again in each round whose own flag does not hold, so the number of
            // commands varies with the answers. The tell is the same for each s and can go out up
            // to three times.
            if (holds(rdram, ctx, 0x400C + s) || holds(rdram, ctx, 0x4014)) tell(rdram, ctx, 0x2000, 59, 2);
        }
        const bool on = holds(rdram, ctx, 0x4000);
        tell(rdram, ctx, 0x9000, 6, on ? 1 : 0, 0x80000);
        tell(rdram, ctx, 0x9000, 16, on ? 85 : 0);
    }
    // Asked after the branch above, whose tells may change what the script answers.
    const SlotCondition slot = slot_condition(rdram, ctx, 10);
    condition_bits(rdram, c, 0x100, slot.on());
    if (slot.on()) {
        if (push_mode(rdram, ctx, c, mode_flags(rdram, c), 0, 0, 3)) {
            behaviour_bits(rdram, c, 0x100002, true);
            store(rdram, c, cam::follow_fraction_target, 0.0f);
            follow(rdram, ctx, c, followed_owner_slot(rdram, c));
            store(rdram, c, cam::view_profile, 0);
        }
        set_follow_values(rdram, c, 450.0f, read_f32(rdram, script_hook_b_far));
        store(rdram, c, cam::height_offset_target, (pad_buttons(rdram, c) & 0x4) ? 0.0f : 135.0f);
    } else if (pop_mode(rdram, ctx, c, 3)) {
        // Hands the camera back to the slot in its own index field, where the other hooks follow 0
        // after a pop.
        follow(rdram, ctx, c, load(rdram, c, cam::camera_index));
        store(rdram, c, cam::follow_fraction_target, 0.0f);
        store(rdram, c, cam::height_offset_target, 0.0f);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(level_camera_modes_sync, 0x150AE5B0, 480),
    GAME_FUNC(level_camera_flags_sync, 0x150B1E20, 192),
    GAME_FUNC(camera_script_hook_a, 0x150B2340, 0),
    GAME_FUNC(camera_script_hook_b, 0x150B67E0, 0),
    GAME_FUNC(camera_carrier_follow_hook, 0x150BE850, 352),
    GAME_FUNC(script_flag_sync, 0x150C4BF0, 296),
};
} // namespace

extern const FunctionTable block1_camera_hook_functions = functions;

} // namespace game
