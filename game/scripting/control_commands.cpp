// Script and game control commands. Commands 1, 3 and 11 may end the
// running script: the abort unwinds the innermost script run, so nothing
// after it in the command or the run executes.
#include "game/scripting/control_commands.h"

#include <optional>

#include "game/characters/character_record.h"
#include "dispatch_kit.h"
#include "game/scripting/match_commands.h"
#include "game/scripting/script_lists.h"
#include "game/scripting/task_progress.h"
#include "game/kit.h"
#include "game/framework/room_warps.h"
#include "game/gfx/leaf_maths.h"
#include "game/kernel/standard_library.h"
#include "game/menus/frontend.h"
#include "game/menus/match.h"
#include "game/menus/play_menus.h"
#include "game/menus/screen_fades.h"
#include "game/menus/screens.h"
#include "game/modes/game_modes.h"
#include "game/scripting/script_vm.h"
#include "game/sections/console_library.h"
#include "game/hud/text_queue.h"

namespace game {

using namespace control_commands;

namespace {

using dispatch::Block;

// The byte and mask of bit n of a bit set; nothing for bits outside it.
struct Bit {
    vaddr byte;
    uint8_t mask;
};
std::optional<Bit> bit_of(vaddr set, uint32_t count, uint32_t n) {
    // The whole set must lie in RAM, with its length rounded up to full bytes, not just the byte
    // asked for.
    if (n >= count || !in_ram(set, (count + 7) / 8)) return std::nullopt;
    // Bit 13 is in byte 1 with mask 0x20, since 13 >> 3 is 1 and 13 & 7 is 5.
    return Bit{set + (n >> 3), static_cast<uint8_t>(1u << (n & 7))};
}
std::optional<Bit> progress_bit_of(uint8_t* rdram, uint32_t n) {
    // The set is reached through a pointer in RAM that is read on each call, so no address is kept
    // from one call to the next.
    return bit_of(read_u32(rdram, task_progress::progress_bits), task_progress::bit_count, n);
}
void change_bit(uint8_t* rdram, std::optional<Bit> bit, bool on) {
    // An empty bit is ignored, which lets callers pass a lookup's result on without testing it.
    if (!bit) return;
    const uint8_t v = read_u8(rdram, bit->byte);
    write_u8(rdram, bit->byte, on ? v | bit->mask : v & ~bit->mask);
}

// A progress change: the task pass runs again and an autosave is asked for.
void mark_task(uint8_t* rdram, uint32_t code, bool done) {
    // The two requests below are made even when the code lies outside the bit set and no bit
    // changes.
    change_bit(rdram, progress_bit_of(rdram, code), done);
    write_u32(rdram, script_lists::task_pass_request, 1);
    write_u8(rdram, script_lists::autosave_pending, 1);
}

vaddr script_of(uint8_t* rdram, recomp_context* ctx, uint32_t code) {
    // The code is narrowed to a signed halfword before the search, so 0xFFFF looks for -1.
    const vaddr s = U32(fn::script_find(rdram, ctx, U32(static_cast<int16_t>(code))));
    return in_ram(s, script_header::size_bytes) ? s : 0;
}

void set_header_flag(uint8_t* rdram, vaddr s, uint16_t flag) {
    // The flags share their halfword with the script's id, so they are only ORed in; a plain store
    // would lose the id.
    store(rdram, s, script_header::id_flags, static_cast<uint16_t>(load(rdram, s, script_header::id_flags) | flag));
}

void abort_run(uint8_t* rdram, recomp_context* ctx) { fn::script_native_abort(rdram, ctx); }

// Command 3: finish the script; its own run ends at once.
int32_t finish(uint8_t* rdram, recomp_context* ctx, uint32_t code, vaddr s) {
    if (s != 0) set_header_flag(rdram, s, script_lists::finished);
    // The header flag must be set before this, because nothing after the abort executes. The test
    // uses the code alone, so the run ends even if no header was found.
    if (S32(code) == read_s32(rdram, script_lists::script_current_id)) abort_run(rdram, ctx);
    return s != 0;
}

int32_t command(uint8_t* rdram, recomp_context* ctx, uint32_t code, int32_t sub, const Block& b) {
    // Numbers outside 1 to 23 are turned away before the script search.
    if (sub < 1 || sub > 23) return 0;
    // This may be 0. Commands that need the header test it, while the others work without a
    // script.
    const vaddr s = script_of(rdram, ctx, code);
    // The count is two more than the number of the last operand, so 4 means operands 1 and 2 are
    // both present.
    const bool two_words = dispatch::arg_count(rdram) == 4;
    switch (sub) {
    case 1:
        // The skip works once: the first command 1 after it is set clears it and does nothing
        // else, and the next one marks the task as usual.
        if (read_u8(rdram, task_done_skip) != 0) {
            write_u8(rdram, task_done_skip, 0);
            return 0;
        }
        // The progress bit is changed before finish, which may end the run and not come back.
        mark_task(rdram, code, true);
        return finish(rdram, ctx, code, s);
    case 2:
        mark_task(rdram, code, false);
        // Though the task's bit is cleared, the script is still flagged finished. Unlike command
        // 3, this never ends the current run.
        if (s != 0) set_header_flag(rdram, s, script_lists::finished);
        return s != 0;
    case 3: return finish(rdram, ctx, code, s);
    case 4:
        if (s != 0) set_header_flag(rdram, s, script_lists::start_flag);
        return s != 0;
    case 5:
        if (s != 0) {
            // The data offset counts from the header's own address, so this zeroes the script's
            // data and leaves its header alone.
            fn::bzero(rdram, ctx, into(s + load(rdram, s, script_header::data_offset)),
                      U32(load(rdram, s, script_header::data_size)));
        }
        return 0;
    case 6: fn::script_load(rdram, ctx, code, 0u); return 0;
    case 7:
        if (two_words) fn::func_1501C730(rdram, ctx, 2u, b.u(1), b.u(2), 0u, 0u);
        return 0;
    case 8:
        if (two_words) {
            // The character is always the one at the start of the records. Both operands are cut
            // to their low 12 bits.
            fn::room_warp_character(rdram, ctx, into(character_data::character_records), b.u(1) & 0xFFF, b.u(2) & 0xFFF);
        }
        return 0;
    case 9:
        write_u8(rdram, script_lists::progress_command_request, 1);
        // Operand 2 is the flag's number and operand 1 its new value. A number past the set
        // changes nothing, but the request and the autosave are still raised.
        change_bit(rdram, bit_of(game_flag_bits, game_flag_count, b.u(2)), b.w(1) != 0);
        write_u8(rdram, script_lists::autosave_pending, 1);
        return 0;
    case 10: fn::round_end(rdram, ctx, b.u(1)); return 0;
    case 11:
        mark_task(rdram, code, true);
        // With no header found the task stays marked, but the round goes on and the script keeps
        // running.
        if (s == 0) return 0;
        set_header_flag(rdram, s, script_lists::finished);
        // The round must be ended before the abort. Unlike finish, this command aborts without
        // comparing the code with the running script's id.
        fn::round_end(rdram, ctx, 0u);
        abort_run(rdram, ctx);
        return 1;
    case 12: {
        const uint32_t first = U32(fn::clock_get_count_recomp(rdram, ctx));
        // A negative operand sets both marks to one reading. Later calls renew only the first, so
        // the first minus the second is the count since that start.
        if (b.w(1) < 0) {
            write_u32(rdram, script_timing_marks, first);
            write_u32(rdram, script_timing_marks + 4, first);
        } else {
            write_u32(rdram, script_timing_marks, U32(fn::clock_get_count_recomp(rdram, ctx)));
        }
        return 0;
    }
    case 13: write_u8(rdram, transition_mode, 1); return 0;
    case 14: write_u32(rdram, player_action_bits, read_u32(rdram, player_action_bits) | b.u(1)); return 0;
    case 15:
    case 16: {
        // There are two flag words side by side, and a nonzero operand 2 picks the second.
        const vaddr word = character_flag_words + (b.w(2) != 0 ? 4 : 0);
        // Bit numbers wrap at 32 to keep the shift in range: 33 means bit 1.
        const uint32_t bit = 1u << (b.u(1) & 31);
        write_u32(rdram, word, sub == 16 ? read_u32(rdram, word) | bit : read_u32(rdram, word) & ~bit);
        return 0;
    }
    case 17: fn::fade_start(rdram, ctx, 0u, 0u, 0u, 0u, 1u, 0u); return 0;
    case 18:
        // The last index is included: a value of 1 starts the fade for views 0 and 1.
        for (int32_t i = 0; i <= read_s32(rdram, last_view_index); i++) {
            fn::fade_start(rdram, ctx, b.u(1), b.u(2), b.u(3), b.u(4), b.u(5), U32(i));
        }
        return 0;
    case 19:
        write_u8(rdram, next_room, static_cast<uint8_t>(b.w(1)));
        write_u8(rdram, next_entrance, static_cast<uint8_t>(b.w(2)));
        // The room is read back from its byte as signed, so operand 255 leaves -1 as the pending
        // room.
        write_u32(rdram, script_lists::pending_room, U32(read_s8(rdram, next_room)));
        return 0;
    case 20: fn::frontend_script_exit(rdram, ctx); return 0;
    case 21: fn::frontend_goto_screen10(rdram, ctx); return 0;
    case 22: fn::print_text_cont(rdram, ctx, ptr(text_format), b.u(1)); return 0;
    case 23: write_u8(rdram, script_lists::autosave_blocked, b.w(1) != 0); return 0;
    default: return 0;
    }
}

// Query 34: index of the first nonzero weight whose running sum reaches a
// random r below the total; the last index when every weight is 0.
int32_t weighted_choice(uint8_t* rdram, recomp_context* ctx, const Block& b) {
    const int32_t n = b.w(1);
    // A count below 1 or above the limit answers 0, which can't be told from a choice of the first
    // weight.
    if (n < 1 || U32(n) > max_weights) return 0;
    int32_t total = 0;
    for (uint32_t i = 0; i < U32(n); i++) total = low32(int64_t{total} + b.w(2 + i));
    // Weights 2, 0, 3 total 5. A draw of 0.5 gives r = 2, met at index 0; a draw of 0.7 gives r =
    // 3, which the sum first reaches at index 2.
    const int32_t r = trunc_w_s(fn::rand_unit(rdram, ctx) * static_cast<float>(total));
    int32_t running = 0;
    for (uint32_t i = 0; i < U32(n); i++) {
        const int32_t weight = b.w(2 + i);
        running = low32(int64_t{running} + weight);
        // The nonzero test matters when r is 0: a leading weight of 0 would otherwise be chosen at
        // once, since 0 >= 0.
        if (weight != 0 && running >= r) return S32(i);
    }
    return n - 1;
}

int32_t players_in_play(uint8_t* rdram) {
    const int32_t count = read_s8(rdram, participant_count);
    uint32_t mask = 0;
    // The limit of 32 keeps the shift inside the mask, whatever the count byte holds.
    for (int32_t i = 0; i < count && i < 32; i++) {
        if (read_s8(rdram, player_setup_bytes + U32(i)) != 10) mask |= 1u << i;
    }
    // With four participants, a setup byte of 10 for number 2 gives 0b1011; if player 0 is out,
    // the answer is 0b1010. The out mask is the one bot_slot_takeover changes.
    return S32(mask & ~uint32_t{read_u16(rdram, players_out)});
}

int32_t query(uint8_t* rdram, recomp_context* ctx, uint32_t code, int32_t sub, const Block& b) {
    const uint32_t controller = b.u(1);
    switch (sub) {
    case 26:
        // The answer is the bit in its place, not 1: code 13 gives 0x20 when set. Test it against
        // zero.
        if (const auto bit = progress_bit_of(rdram, code)) return read_u8(rdram, bit->byte) & bit->mask;
        return 0;
    case 27:
        if (const vaddr s = script_of(rdram, ctx, code)) return load(rdram, s, script_header::room);
        return 0;
    case 28: return read_s32(rdram, script_lists::current_room);
    case 29: return players_in_play(rdram);
    case 30: return S32(fn::mp_player_setting(rdram, ctx, b.u(1)));
    case 31: return read_s32(rdram, previous_room);
    case 32: return read_s8(rdram, next_room);
    case 33: return read_u8(rdram, next_entrance);
    case 34: return weighted_choice(rdram, ctx, b);
    case 35: return read_s8(rdram, human_player_count);
    case 36: return read_s8(rdram, frontend_setup_byte);
    // Answers 16 or 0, not 1 or 0.
    case 37: return read_u16(rdram, match_commands::game_option_bits) & 0x10;
    case 38: return read_s8(rdram, participant_count);
    // A controller number out of range, including a negative one read as unsigned, answers 0 as if
    // no button were pressed.
    case 39: return controller < controller_count ? read_u16(rdram, pad_pressed + 2 * controller) : 0;
    // Here a controller's record takes 6 bytes and its first halfword is read, while the pressed
    // words lie 2 bytes apart.
    case 40: return controller < controller_count ? read_u16(rdram, pad_records + 6 * controller) : 0;
    case 41: return read_u8(rdram, frontend_screen) == 2;
    case 42: return S32(b.u(1) & read_u32(rdram, player_action_bits));
    case 43:
        // Only a script that is found with this flag clear answers 1; a missing one answers 0,
        // like one with the flag set.
        if (const vaddr s = script_of(rdram, ctx, code)) return (load(rdram, s, script_header::id_flags) & 0x2000) == 0;
        return 0;
    // A count of 3 means operand 1 is present; otherwise 0 is passed.
    case 44: return S32(fn::fade_is_full(rdram, ctx, dispatch::arg_count(rdram) == 3 ? b.u(1) : 0u));
    case 45: return read_u8(rdram, frontend_return_flag);
    default: return 0;
    }
}

} // namespace

RECOMP_FUNC void func_1509F850(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t code = U32(ctx->r4);
    const int32_t sub = S32(ctx->r5);
    // When a command aborts the run, the unwind passes over this store and r2 gets no answer from
    // here.
    ctx->r2 = command(rdram, ctx, code, sub, Block{rdram, U32(ctx->r6)});
}

RECOMP_FUNC void func_1509FE0C(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t code = U32(ctx->r4);
    const int32_t sub = S32(ctx->r5);
    ctx->r2 = query(rdram, ctx, code, sub, Block{rdram, U32(ctx->r6)});
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_1509F850, 0x1509F850, 0),
    GAME_FUNC(func_1509FE0C, 0x1509FE0C, 0),
};
} // namespace

extern const FunctionTable control_command_functions = functions;

} // namespace game
