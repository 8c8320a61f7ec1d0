/*
 * Resets script and task progress in game memory and ties the tasks' scripts to the current room.
 * One function wipes progress as a whole, one clears loaded scripts, timers and related state, and
 * one writes the room number into scripts before running the script and task passes.
 */
#include "game/framework/script_progress.h"

#include "game/frame.h"
#include "game/framework/room_change.h"
#include "game/gfx/viewports.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/scripting/script_lists.h"
#include "game/scripting/script_timers.h"
#include "game/scripting/task_progress.h"

namespace game {

using namespace script_progress;

RECOMP_FUNC void game_progress_clear(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    // Has to stay ahead of the first clear: the pointer to the task bits is read only after this
    // call, so the clear goes where it leads by then.
    fn::script_progress_relocate(rdram, ctx);
    fn::bzero(rdram, ctx, into(read_u32(rdram, room_state::task_progress_bits)), 27);
    fn::bzero(rdram, ctx, into(progress_flags), 16);
    fn::bzero(rdram, ctx, into(used_kinds), 9);
    fn::bzero(rdram, ctx, into(script_states), 204);
    write_u8(rdram, level_exit_block, 0);
}

RECOMP_FUNC void room_scripts_reset(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    // Runs before loaded_scripts is zeroed, while the list still has its entries.
    fn::scripts_run_pass(rdram, ctx, 1u);
    fn::bzero(rdram, ctx, into(loaded_scripts), 12);
    fn::script_timers_reset(rdram, ctx);
    write_u32(rdram, camera_value, read_u32(rdram, camera_value_default));
    write_u8(rdram, 0x800D2E41, 10);
    write_u8(rdram, 0x800D2E42, 6);
    write_u32(rdram, vm_stack_word, 0);
    write_u8(rdram, level_exit_block, 0);
}

RECOMP_FUNC void scripts_room_rebind(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 32);
    const uint32_t room = read_u32(rdram, current_room);
    const uint32_t count = read_u8(rdram, task_count);
    for (uint32_t i = 0; i < count; i++) {
        const int16_t id = read_s16(rdram, read_u32(rdram, task_ids) + 2 * i);
        const vaddr script = U32(fn::script_find(rdram, ctx, static_cast<uint32_t>(static_cast<int32_t>(id))));
        // A task without a script gives 0 and is skipped; a script lacking the room_bound bit
        // keeps its room number. The write precedes both passes below, so they run with the new
        // room in place.
        if (script != 0 && (read_u16(rdram, script) & room_bound) != 0) write_u16(rdram, script + 2, static_cast<uint16_t>(room));
    }
    fn::scripts_run_pass(rdram, ctx, 0u);
    fn::task_exec_pass(rdram, ctx, static_cast<uint32_t>(static_cast<int16_t>(room)), 1u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(game_progress_clear, 0x15017790, 0),
    GAME_FUNC(room_scripts_reset, 0x150177F8, 0),
    GAME_FUNC(scripts_room_rebind, 0x15017868, 0),
};
} // namespace

extern const FunctionTable script_progress_functions = functions;

} // namespace game
