/*
 * Starts a one-player game in one of two ways: from a chosen chapter and task, or from a saved
 * room and entrance. The first rebuilds progress up to the task, looks up its room and entrance
 * and sets the HUD counter; the second takes room and entrance straight from saved bytes. Both
 * reset the player and match settings through one_player before handing the room and entrance to
 * func_1501C730.
 */
#include <utility>

#include "game/frame.h"
#include "game/host_hooks.h"
#include "game/menus/frontend.h"
#include "game/menus/match.h"
#include "game/menus/screens.h"
#include "game/characters/player_stats.h"
#include "game/framework/script_progress.h"
#include "game/modes/game_modes.h"
#include "game/scripting/task_progress.h"

namespace game {

namespace m = match;

namespace {

constexpr vaddr fixed_task_on = 0x8008FDB4, fixed_task = 0x8008FDAC;     // game data
constexpr vaddr saved_room = 0x800BE3DF, saved_entrance = 0x800BE3E0;
constexpr uint32_t life_bonus_code = 0x200;
constexpr vaddr pending_room = 0x800BE9F4, pending_entrance = 0x800DD2C0;
constexpr vaddr saved_total = 0x800BE3E4, extra_rule = 0x800D23A8, life_lost_pending = 0x800D18A8;
constexpr int32_t hud_counter_set = 9;
constexpr uint32_t probe_argument = 0x28;

// One player, one human, no rules: the state both one-player starts leave.
void one_player(uint8_t* rdram) {
    const bool bonus = (read_u32(rdram, screens::code_bits) & life_bonus_code) != 0;
    write_u8(rdram, m::start_lives, bonus ? 51 : 3);
    write_u8(rdram, m::participant_kinds, 0);
    for (vaddr count : {m::player_count, m::human_count, m::humans_in_play, m::players_in_play}) write_u8(rdram, count, 1);
    write_u16(rdram, m::rule_options, 0);
    write_u8(rdram, extra_rule, 0);
    write_u8(rdram, frontend::screen, 0);
    write_u8(rdram, m::start_mode, 1);
    write_u8(rdram, m::team_size, 1);
}

// The chosen entry's task and the HUD counter it starts with.
std::pair<int32_t, int32_t> chosen_task(uint8_t* rdram, recomp_context* ctx) {
    if (read_u8(rdram, fixed_task_on) != 0) return {read_s16(rdram, fixed_task), 0};
    // The table must be loaded before the query and freed after it. The query leaves the task at
    // offset 0 and the counter value at offset 4, and both are read while the frame still stands.
    StackFrame frame(rdram, ctx, 16);
    fn::progress_table_load(rdram, ctx, uint32_t{read_u8(rdram, screens::continue_chapter)}, into(frame.at(8)));
    fn::progress_table_query(rdram, ctx, 0, uint32_t{read_u8(rdram, screens::continue_task)}, into(frame.at(0)),
                             into(frame.at(4)));
    fn::progress_table_free(rdram, ctx);
    return {read_s32(rdram, frame.at(0)), read_s32(rdram, frame.at(4))};
}

} // namespace

RECOMP_FUNC void game_continue_task(uint8_t* rdram, recomp_context* ctx) {
    const auto [task, value] = chosen_task(rdram, ctx);
    // Clearing comes first: the next two calls mark tasks, and a later clear would wipe those
    // marks.
    fn::game_progress_clear(rdram, ctx);
    fn::task_mark_prerequisites(rdram, ctx, task);
    fn::task_done_closure(rdram, ctx, task);
    {
        // The probe sees the room as returned and the task it was asked for
        // where the game keeps it, at sp+0x28.
        StackFrame frame(rdram, ctx, 0x30);
        write_u32(rdram, frame.at(probe_argument), static_cast<uint32_t>(task));
        ctx->r2 = reg_of(fn::task_record_room(rdram, ctx, task));
        hooks::continue_probe(rdram, ctx);
        // r2 is read only after the probe, so a room the probe leaves there is the one that is
        // entered.
        write_u32(rdram, pending_room, static_cast<uint32_t>(ctx->r2));
    }
    fn::func_15085710(rdram, ctx, 0, hud_counter_set, value);
    write_u32(rdram, saved_total, static_cast<uint32_t>(value));
    const uint32_t entrance = static_cast<uint32_t>(fn::task_record_entrance(rdram, ctx, task));
    // Only the low byte is stored, while the call at the end gets the full value.
    write_u8(rdram, pending_entrance, static_cast<uint8_t>(entrance));
    write_u8(rdram, m::removal_count, 0);
    write_u8(rdram, frontend::chosen_slot, 0xFF);
    write_u8(rdram, life_lost_pending, 0);
    one_player(rdram);
    write_u8(rdram, frontend::mode_request_flag, 1);
    fn::func_1501C730(rdram, ctx, 6, read_u32(rdram, pending_room), entrance, 0, 1);
}

RECOMP_FUNC void game_resume_saved(uint8_t* rdram, recomp_context* ctx) {
    one_player(rdram);
    write_u8(rdram, frontend::mode_request_flag, 0);
    // The room is read as a signed byte and the entrance as an unsigned one, so a stored 0xFF is
    // room -1 but entrance 255.
    fn::func_1501C730(rdram, ctx, 6, static_cast<int32_t>(read_s8(rdram, saved_room)),
                      uint32_t{read_u8(rdram, saved_entrance)}, 0, 1);
}

} // namespace game
