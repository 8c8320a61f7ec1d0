#include "game/framework/main_loop.h"

#include "game/frame.h"
#include "game/host_hooks.h"
#include "game/framework/external_routines.h"
#include "game/framework/state_resets.h"
#include "game/kernel/external_routines.h"
#include "game/kernel/scheduler.h"
#include "game/kit.h"

namespace game {

using namespace main_loop_data;

namespace {

// The low 16 bits of a word, sign-extended, as the room change takes them.
uint32_t low_half(uint8_t* rdram, vaddr word) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(read_u32(rdram, word))));
}

void start_up(uint8_t* rdram, recomp_context* ctx) {
    call(rdram, ctx, game_bss_clear);
    write_u32(rdram, start_word, 0);
    call_address(rdram, ctx, at::message_queue_create_recomp, frame_queue, frame_queue_slots, 16u);
    for (const vaddr message : reply_messages) write_u16(rdram, message, 2);
    write_u8(rdram, viewport_layout_changed, 0);
    call(rdram, ctx, scheduler_start, frame_queue);
    call_address(rdram, ctx, framework_at::gfx_bank_sizes_load);
    write_u8(rdram, talk_text_variant, 0);
    call_address(rdram, ctx, framework_at::sound_init);
    call_address(rdram, ctx, framework_at::sound_startup);
    call_address(rdram, ctx, framework_at::talk_texts_scan);
    call_address(rdram, ctx, framework_at::frontend_word_clear);
    write_u16(rdram, gfx_tasks_pending, 0);
    call_address(rdram, ctx, framework_at::controller_queue_setup);
    call_address(rdram, ctx, framework_at::controller_start);
    call_address(rdram, ctx, framework_at::frontend_init);
    call_address(rdram, ctx, framework_at::font_glyphs_load, 0u);
    call(rdram, ctx, viewport_fx_clear_all);
    call_address(rdram, ctx, framework_at::text_init);
    write_u8(rdram, game_transition, static_cast<uint8_t>(Transition::start));
    write_u32(rdram, room_change_args[0], 0);
    write_u32(rdram, room_change_args[1], 1);
    write_u8(rdram, start_flag, 1);
    call_address(rdram, ctx, framework_at::script_progress_relocate);
}

void serve_transition(uint8_t* rdram, recomp_context* ctx, uint8_t t) {
    const bool frontend = t == 1 || t == 5;
    const bool room = frontend || t == 2;
    const bool setup = room || t == 3;
    if (frontend) call_address(rdram, ctx, framework_at::frontend_enter);
    if (room) {
        call_address(rdram, ctx, framework_at::game_mode_block_clear);
        if (read_u8(rdram, frontend_screen) == 2) call_address(rdram, ctx, framework_at::rand_seed, reseed_value);
        call_address(rdram, ctx, framework_at::room_change, low_half(rdram, room_change_args[0]),
                     low_half(rdram, room_change_args[1]), low_half(rdram, pending_room));
    }
    if (setup) {
        call_address(rdram, ctx, framework_at::func_15007B3C);
        write_u8(rdram, game_transition, static_cast<uint8_t>(Transition::none));
    }
}

} // namespace

RECOMP_FUNC void func_15007830(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(ctx, 56);
    start_up(rdram, ctx);
    for (;;) {
        hooks::mod_ui_callbacks(rdram, ctx);
        serve_transition(rdram, ctx, read_u8(rdram, game_transition));
        call(rdram, ctx, scheduler_post_frame);
        write_u32(rdram, requested_last_view, 0);
        call_address(rdram, ctx, framework_at::game_frame_sync);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_15007830, 0x15007830, 0),
};
} // namespace

extern const FunctionTable main_loop_functions = functions;

} // namespace game
