// Script-driven camera hooks: the owner view, which follows the owner of
// the followed character through save slot 3 while two script conditions
// hold, and a hook that takes two flag bits from one question.
#include "game/behaviours/block3/camera_hooks.h"
#include "game/behaviours/common/camera_hooks.h"
#include "game/scripting/script_commands.h"

namespace game {

using namespace camera_hooks;
using namespace block3_camera_data;

namespace {

constexpr uint32_t owner_view_slot = 3;
constexpr uint32_t owner_view_flag = 0x10;  // of the condition flags
constexpr uint32_t first_switch = 0x405D, last_switch = 0x4061;

// Table A with no further arguments: (word, argument) -> the answer.
gpr query(uint8_t* rdram, recomp_context* ctx, uint32_t word, uint32_t argument) {
    return fn::script_command_call_a(rdram, ctx, 0u, word, argument);
}

// Tells the same value to five consecutive words, 0x405D to 0x4061, both ends included.
void switches(uint8_t* rdram, recomp_context* ctx, uint32_t on) {
    for (uint32_t w = first_switch; w <= last_switch; w++) tell(rdram, ctx, w, on);
}

void owner_view_hold(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    switches(rdram, ctx, 1);
    // A blocked view still has its switches told 1, but word 0x405C and the owner_view_on word
    // keep what they had.
    if (views_blocked(rdram, c)) return;
    if (push_mode(rdram, ctx, c, 8, 0, 0, owner_view_slot)) {
        set_bits(rdram, c, cam::behaviour_flags, 0x01100004, true);
        set_bits(rdram, c, cam::behaviour_flags, 0x2, false);
        put(rdram, c, cam::follow_fraction_target, 0.0f);
        // The owner field counts from one, so 1 becomes index 0 and an empty 0 becomes -1. This
        // belongs to the push alone: once the camera follows the owner, a repeat would read the
        // owner of that character instead.
        follow(rdram, ctx, c, static_cast<int32_t>(load(rdram, followed(rdram, c), chr::owner)) - 1);
        set_bits(rdram, c, cam::condition_flags, owner_view_flag, true);
    }
    set_follow_values(rdram, c, 320.0f, read_f32(rdram, owner_view_distance));
    put(rdram, c, cam::height_offset_target, 180.0f);
    put(rdram, c, cam::view_profile, 0);
    write_u32(rdram, owner_view_on, 1);
    tell(rdram, ctx, 0x405C, 0);
}

void owner_view_leave(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    // Undoing the view depends on the pop succeeding, so calls with nothing to pop leave the
    // followed character, the height target and owner_view_on alone. The script words after the
    // block are told on each call regardless.
    if (pop_mode(rdram, ctx, c, owner_view_slot)) {
        put(rdram, c, cam::height_offset_target, 0.0f);
        // Returns the camera to the character with its own index, undoing the change of target
        // made by the push.
        follow(rdram, ctx, c, get(rdram, c, cam::camera_index));
        set_bits(rdram, c, cam::condition_flags, owner_view_flag, false);
        put(rdram, c, cam::follow_fraction_target, 0.0f);
        write_u32(rdram, owner_view_on, 0);
    }
    tell(rdram, ctx, 0x405C, 1);
    switches(rdram, ctx, 0);
    set_bits(rdram, c, cam::behaviour_flags, 0x80, holds(rdram, ctx, 0x4040, 0x9000));
}

} // namespace

RECOMP_FUNC void camera_owner_view_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t r1 = U32(query(rdram, ctx, 0x2006, 0xB7));
    // The second word is built from the first answer: an answer of 5 asks word 0x2005. The first
    // query must therefore be complete before this one.
    const gpr r2 = query(rdram, ctx, r1 | 0x2000, 0xBC);
    // Both questions are asked before either answer is tested. Folding them into the condition
    // would skip this command whenever the second answer is 0.
    const gpr r3 = query(rdram, ctx, 0x2000, 0xBB);
    if (r2 != 0 && r3 != 0) {
        owner_view_hold(rdram, ctx, c);
    } else {
        owner_view_leave(rdram, ctx, c);
    }
}

RECOMP_FUNC void func_150EC4B0(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // One answer sets or clears both 0x10 and 0x1000, while 0x8 is cleared whatever the answer is.
    set_bits(rdram, c, cam::behaviour_flags, 0x1010, holds(rdram, ctx, 0x4023, 0x2000));
    set_bits(rdram, c, cam::behaviour_flags, 0x8, false);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_owner_view_update, 0x150EB1C0, 0),
    GAME_FUNC(func_150EC4B0, 0x150EC4B0, 0),
};
} // namespace

extern const FunctionTable block3_script_camera_hook_functions = functions;

} // namespace game
