/*
 * Starts the game's subsystems once and then runs the frame loop without end. Requests to change
 * room or screen pass through the game_transition byte: start_up files the first one, and
 * serve_transition acts on the pending value at the start of a pass and clears it. Each pass then
 * posts a frame to the scheduler and waits on the frame sync.
 */
#include "game/framework/main_loop.h"

#include "game/frame.h"
#include "game/host_hooks.h"
#include "game/framework/state_resets.h"
#include "game/kernel/scheduler.h"
#include "game/kit.h"
#include "game/audio/audio_start.h"
#include "game/framework/asset_tree.h"
#include "game/framework/controllers.h"
#include "game/framework/font_glyphs.h"
#include "game/framework/room_change.h"
#include "game/framework/room_entry_steps.h"
#include "game/framework/room_music.h"
#include "game/framework/room_resets.h"
#include "game/gfx/frame_routine.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/text_queue.h"
#include "game/menus/frontend.h"
#include "game/menus/screens.h"
#include "game/scripting/task_progress.h"
#include "game/sections/console_library.h"

namespace game {

using namespace main_loop_data;

namespace {

// The low 16 bits of a word, sign-extended, as the room change takes them.
uint32_t low_half(uint8_t* rdram, vaddr word) {
    // A word of 0x0000FFFF becomes -1, while 0x00000032 stays 50; the upper half of the word is
    // ignored.
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(read_u32(rdram, word))));
}

// The order matters. The memory clear must come first or it would wipe what the later steps store,
// and the frame queue must exist before the scheduler is given its address.
void start_up(uint8_t* rdram, recomp_context* ctx) {
    fn::game_bss_clear(rdram, ctx);
    write_u32(rdram, start_word, 0);
    fn::message_queue_create_recomp(rdram, ctx, into(frame_queue), into(frame_queue_slots), 16u);
    for (const vaddr message : reply_messages) write_u16(rdram, message, 2);
    write_u8(rdram, viewport_layout_changed, 0);
    fn::scheduler_start(rdram, ctx, ptr(frame_queue));
    fn::gfx_bank_sizes_load(rdram, ctx);
    write_u8(rdram, talk_text_variant, 0);
    fn::sound_init(rdram, ctx);
    fn::sound_startup(rdram, ctx);
    fn::talk_texts_scan(rdram, ctx);
    fn::frontend_word_clear(rdram, ctx);
    write_u16(rdram, gfx_tasks_pending, 0);
    fn::controller_queue_setup(rdram, ctx);
    fn::controller_start(rdram, ctx);
    fn::frontend_init(rdram, ctx);
    fn::font_glyphs_load(rdram, ctx, 0u);
    fn::viewport_fx_clear_all(rdram, ctx);
    fn::text_init(rdram, ctx);
    // This only files a request with its two arguments; the room is entered on the first pass of
    // the loop.
    write_u8(rdram, game_transition, static_cast<uint8_t>(Transition::start));
    write_u32(rdram, room_change_args[0], 0);
    write_u32(rdram, room_change_args[1], 1);
    write_u8(rdram, start_flag, 1);
    fn::script_progress_relocate(rdram, ctx);
}

// The steps nest: values 1 and 5 run all three stages, 2 skips the frontend, and 3 runs only the
// setup. Any other value does nothing and is left in place.
void serve_transition(uint8_t* rdram, recomp_context* ctx, uint8_t t) {
    const bool frontend = t == 1 || t == 5;
    const bool room = frontend || t == 2;
    const bool setup = room || t == 3;
    if (frontend) fn::frontend_enter(rdram, ctx);
    if (room) {
        fn::game_mode_block_clear(rdram, ctx);
        // Reseeding before the room change makes the random numbers drawn from there on start at a
        // fixed point.
        if (read_u8(rdram, frontend_screen) == 2) fn::rand_seed(rdram, ctx, reseed_value);
        fn::room_change(rdram, ctx, low_half(rdram, room_change_args[0]), low_half(rdram, room_change_args[1]),
                        low_half(rdram, pending_room));
    }
    if (setup) {
        fn::func_15007B3C(rdram, ctx);
        // The request is cleared last, so a value that the steps above write to game_transition
        // does not survive.
        write_u8(rdram, game_transition, static_cast<uint8_t>(Transition::none));
    }
}

} // namespace

RECOMP_FUNC void func_15007830(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 56);
    start_up(rdram, ctx);
    // There is no way out of this loop, so the stack frame above lives as long as the game runs.
    for (;;) {
        hooks::mod_ui_callbacks(rdram, ctx);
        // The byte is read after the callbacks, so a transition they request is served in the same
        // pass.
        serve_transition(rdram, ctx, read_u8(rdram, game_transition));
        fn::scheduler_post_frame(rdram, ctx);
        write_u32(rdram, requested_last_view, 0);
        fn::game_frame_sync(rdram, ctx);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_15007830, 0x15007830, 0),
};
} // namespace

extern const FunctionTable main_loop_functions = functions;

} // namespace game
