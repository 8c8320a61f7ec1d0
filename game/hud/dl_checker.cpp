#include "game/hud/dl_checker.h"

#include "game/frame.h"
#include "game/kernel/fatal.h"
#include "game/kit.h"

namespace game {

namespace {

namespace cs = dl_check_state;

uint32_t opcode(uint8_t* rdram, vaddr p) { return read_u32(rdram, p) >> 24; }

// A segmented address: base of its segment plus the low 24 bits, cached.
vaddr resolved(uint8_t* rdram, uint32_t w1) {
    return ((w1 & 0x00FFFFFF) + read_u32(rdram, cs::segments + 4 * ((w1 >> 24) & 0xF))) | 0x80000000;
}

void reset_segments(uint8_t* rdram) {
    for (uint32_t i = 0; i < cs::segment_count; i++) write_u32(rdram, cs::segments + 4 * i, cs::unset_segment);
    write_u32(rdram, cs::segments, 0);
}

// A move word to the segment table; indices past its 16 words are left
// alone.
void set_segment(uint8_t* rdram, vaddr p) {
    const uint32_t w0 = read_u32(rdram, p);
    if (((w0 >> 16) & 0xFF) != 6) return;
    const uint32_t index = (w0 & 0xFFFF) / 4;
    if (index < cs::segment_count) write_u32(rdram, cs::segments + 4 * index, read_u32(rdram, p + 4));
}

enum class Verdict { go_on, stop };

// Stops the game: the report of the commands round the faulty one first,
// unless the fault leaves nothing to report.
Verdict stop_game(uint8_t* rdram, recomp_context* ctx, vaddr p, bool report) {
    if (report) fn::dl_error_dump(rdram, ctx, ptr(p));
    raise_fatal(rdram, ctx, FatalCode::DISPLAY_LIST_BAD_COMMAND, fn::func_150403C8.address);
    // Should the trap return, the check ends.
    return Verdict::stop;
}

bool drawing(uint32_t op) {
    return op == 0x05 || op == 0x06 || op == 0x07 || (op >= 0x10 && op <= 0x1F) || op == 0xE4 || op == 0xE5 ||
           op == 0xF6;
}
bool render_state(uint32_t op) {
    return op == 0xE2 || op == 0xE3 || (op >= 0xEA && op <= 0xEE) || op == 0xF7 || op == 0xF8 || op == 0xF9 ||
           op == 0xFB || op == 0xFC || op == 0xFE || op == 0xFF;
}

Verdict walk(uint8_t* rdram, recomp_context* ctx, vaddr list, vaddr end) {
    for (vaddr p = list;; p += 8) {
        // A list that runs off the end of memory is malformed.
        if (!in_ram(p, 8)) return stop_game(rdram, ctx, p, false);
        const uint32_t op = opcode(rdram, p);
        if (end == 0 ? op == 0xDF : p >= end) return Verdict::go_on;
        if (op > 0x1F && op < 0xD3) return stop_game(rdram, ctx, p, false);
        bool bad = op >= 0x09 && op <= 0x0F;
        if (op == 0x01) {
            bad = fn::dl_check_vertex(rdram, ctx, ptr(p)) != 0;
        } else if (op == 0x05) {
            bad = fn::dl_check_tri(rdram, ctx, ptr(p)) != 0;
        } else if (op == 0xE7) {
            write_u8(rdram, cs::drawn, 0);
        } else if (render_state(op)) {
            bad = read_u8(rdram, cs::drawn) != 0;
        } else if (op == 0xFD) {
            write_u32(rdram, cs::last_image, read_u32(rdram, p + 4));
        } else if (op == 0xDB) {
            set_segment(rdram, p);
        } else if (op == 0xDE) {
            if (fn::dl_check_call(rdram, ctx, ptr(p)) != 0) return stop_game(rdram, ctx, p, true);
            const vaddr target = resolved(rdram, read_u32(rdram, p + 4));
            const uint32_t depth = read_u8(rdram, cs::depth) + 1u;
            write_u8(rdram, cs::depth, static_cast<uint8_t>(depth));
            // A call is followed whatever its push flag; its target must be
            // a command in console memory.
            if (depth >= cs::deepest || (target & 7) != 0 || target == ram_start || !in_ram(target, 8)) {
                return stop_game(rdram, ctx, p, true);
            }
            // The nested walk gives nothing back: a fatal stop it raised (should
            // the trap return) shows in the run phase, and ends this level too.
            fn::func_150403C8(rdram, ctx, ptr(target), nullptr);
            if (read_u32(rdram, run_phase) == fatal_word(FatalCode::DISPLAY_LIST_BAD_COMMAND)) return Verdict::stop;
            const uint32_t now = read_u8(rdram, cs::depth);
            if (now == 0) return stop_game(rdram, ctx, p, false);
            write_u8(rdram, cs::depth, static_cast<uint8_t>(now - 1));
        }
        if (drawing(op)) write_u8(rdram, cs::drawn, 1);
        if (bad) return stop_game(rdram, ctx, p, true);
    }
}

} // namespace

RECOMP_FUNC void dl_check(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), end = U32(ctx->r5);
    write_u32(rdram, cs::last_image, 0);
    write_u8(rdram, cs::drawn, 0);
    write_u8(rdram, cs::depth, 0);
    reset_segments(rdram);
    fn::func_150403C8(rdram, ctx, ptr(list), ptr(end));
}

RECOMP_FUNC void func_150403C8(uint8_t* rdram, recomp_context* ctx) {
    walk(rdram, ctx, U32(ctx->r4), U32(ctx->r5));
}

RECOMP_FUNC void dl_addr_misaligned(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = (U32(ctx->r4) & 7) != 0 ? 1 : 0;
}

RECOMP_FUNC void dl_check_vertex(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const uint32_t w0 = read_u32(rdram, p);
    const int32_t first = static_cast<int32_t>((w0 >> 1) & 0x7F) - static_cast<int32_t>((w0 >> 12) & 0xFF);
    ctx->r2 = first < 0 ? 1 : fn::dl_addr_misaligned(rdram, ctx, read_u32(rdram, p + 4));
}

RECOMP_FUNC void dl_check_tri(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t w0 = read_u32(rdram, U32(ctx->r4));
    ctx->r2 = ((w0 >> 16) | (w0 >> 8) | w0) & 1;
}

RECOMP_FUNC void dl_check_call(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(fn::dl_addr_misaligned(rdram, ctx, read_u32(rdram, U32(ctx->r4) + 4)));
}

RECOMP_FUNC void dl_error_dump(uint8_t* rdram, recomp_context* ctx) {
    const vaddr faulty = U32(ctx->r4);
    for (int32_t i = -20; i < 10; i++) {
        const vaddr p = faulty + static_cast<uint32_t>(8 * i);
        // Commands outside console memory have nothing to print.
        if (!in_ram(p, 8)) continue;
        call_address(rdram, ctx, read_u32(rdram, cs::print_table + 4 * opcode(rdram, p)), p);
    }
}

RECOMP_FUNC void func_15040A78(uint8_t* rdram, recomp_context* ctx) {
    const vaddr first = U32(ctx->r4), mark = U32(ctx->r5), last = U32(ctx->r6);
    reset_segments(rdram);
    if (last < first) return;
    vaddr returns[cs::return_slots];
    uint32_t depth = 0;
    bool printing = false;
    vaddr p = first;
    // The walk ends past the last command with nothing to return to, at an
    // end command with nothing to return to, on a call nested deeper than
    // the return stack holds, or at the end of memory.
    while ((p <= last || depth != 0) && in_ram(p, 8)) {
        if (p == mark) printing = true;
        const uint32_t op = opcode(rdram, p);
        if (printing) call_address(rdram, ctx, read_u32(rdram, cs::print_table + 4 * op), p);
        if (p == last) printing = false;
        if (op == 0xDB) {
            set_segment(rdram, p);
            p += 8;
        } else if (op == 0xDE) {
            const uint32_t w1 = read_u32(rdram, p + 4);
            // A call into a segment the list never set is not followed.
            if (read_u32(rdram, cs::segments + 4 * ((w1 >> 24) & 0xF)) == cs::unset_segment) {
                p += 8;
                continue;
            }
            if (depth == cs::return_slots) return;
            returns[depth++] = p + 8;
            p = resolved(rdram, w1);
        } else if (op == 0xDF) {
            if (depth == 0) return;
            p = returns[--depth];
        } else {
            p += 8;
        }
    }
}

// The print routines and the two empty routines: nothing to do in this
// game, but each at its own address.
#define GAME_DL_EMPTY_BODY(address) \
    RECOMP_FUNC void func_##address(uint8_t*, recomp_context*) {}
GAME_DL_PRINT_ROUTINES(GAME_DL_EMPTY_BODY)
GAME_DL_EMPTY_ROUTINES(GAME_DL_EMPTY_BODY)

namespace {
#define GAME_DL_EMPTY_ROW(address) GAME_FUNC(func_##address, 0x##address, 8),
const GameFunction print_functions[] = {
    GAME_DL_PRINT_ROUTINES(GAME_DL_EMPTY_ROW) GAME_DL_EMPTY_ROUTINES(GAME_DL_EMPTY_ROW)
};

// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(dl_check, 0x15040350, 0x78),
    GAME_FUNC(func_150403C8, 0x150403C8, 0x364),
    GAME_FUNC(dl_addr_misaligned, 0x1504072C, 0x1C),
    GAME_FUNC(dl_check_vertex, 0x15040754, 0x4C),
    GAME_FUNC(dl_check_tri, 0x1504082C, 0x40),
    GAME_FUNC(dl_check_call, 0x150408CC, 0x24),
    GAME_FUNC(func_15040A78, 0x15040A78, 0x250),
    GAME_FUNC(dl_error_dump, 0x15040CC8, 0x98),
};
} // namespace

extern const FunctionTable dl_check_functions = functions;
extern const FunctionTable dl_print_functions = print_functions;

} // namespace game
