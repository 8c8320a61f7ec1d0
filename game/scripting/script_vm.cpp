// The script machine. Scripts come from the cartridge, so everything a run
// touches is checked: code outside its image, memory operands outside
// console RAM, stack use below the stack's bottom, an opcode without a
// handler or an operand of kind 7 end the run with one "[game]" line, never
// a host fault. A native that starts another run gets a run of its own below
// the running one's stack, and an abort unwinds only the innermost run.
#include "game/scripting/script_vm.h"

#include <cstdio>
#include <vector>

#include "game/frame.h"
#include "game/kit.h"
#include "game/gfx/leaf_maths.h"

namespace game {

using namespace script_vm;

namespace {


// Host-side names for the operations. A script's opcode number is never cast to this type: step
// uses it to index the handler table in console RAM, and the handler found there passes its own
// Op. The order of the names therefore carries no meaning.
enum class Op : uint8_t {
    add, sub, mul, div, rem, neg, lnot, bit_not, bit_and, bit_or, bit_xor, shl, sar, load_index, store_index,
    move, jump, jump_if_zero, jump_if_nonzero, lt, gt, le, ge, eq, ne, push, call, enter, return_value,
    return_plain, end,
};

// The three-bit operand kinds of an instruction word. Kinds 3 and 4 have no name because decode
// treats them as immediates, just like 6. Kind 6 is named because call must tell a native's number
// from a code offset.
enum Kind : uint8_t { frame_kind = 0, data_kind = 1, static_kind = 2, result_kind = 5, native_kind = 6, bad_kind = 7 };

// A decoded operand. Value is what the operation reads and address is where it may store, so a
// destination uses the address and a source mostly the value. For a static operand the value is
// the 16-bit offset, not the word in memory.
struct Operand {
    uint8_t kind = 0;
    vaddr address = 0;
    int32_t value = 0;
};

// State of one run. All positions are absolute console addresses, not offsets. Top is where the
// stack was empty at the start: pushes go below it, and a return that lifts sp back to it or
// beyond ends the run. The operands live here because step fills them and the handler, reached
// through a console address, reads them.
struct Run {
    vaddr base, data, statics, code_end, top;
    vaddr pc, fp, sp;
    bool long_flag = false;
    bool ended = false;
    Operand x, y, z;
};

// Runs in progress, innermost last. Game code runs on one console thread.
std::vector<Run*> runs;

// Carries no data. It is thrown by script_native_abort and caught by the loop in func_150ADAF0.
struct Abort {};

// The bound subtracts 4 from the end instead of adding 4 to the address, so an address close to
// 0xFFFFFFFF can't wrap round and pass.
bool word_in_ram(vaddr a) { return a >= ram_start && a <= ram_end - 4; }

// Words are big-endian and a script may form any address, so an unaligned one is put together byte
// by byte: 12 34 56 78 gives 0x12345678. Callers check word_in_ram or the stack limits first.
uint32_t load_word(uint8_t* rdram, vaddr a) {
    if ((a & 3) == 0) return read_u32(rdram, a);
    uint32_t w = 0;
    for (uint32_t i = 0; i < 4; i++) w = w << 8 | read_u8(rdram, a + i);
    return w;
}

void store_word(uint8_t* rdram, vaddr a, uint32_t v) {
    if ((a & 3) == 0) return write_u32(rdram, a, v);
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, a + i, static_cast<uint8_t>(v >> (24 - 8 * i)));
}

// The first refusal of a run is the one printed, and later ones are silent. The printed offset is
// where pc stands after the halfwords fetched so far, so it usually lies past the start of the
// failing instruction.
void refuse(uint8_t* rdram, Run& r, const char* what) {
    if (r.ended) return;
    std::fprintf(stderr, "[game] script %u: %s at code offset 0x%X; the run ends\n",
                 read_u16(rdram, r.base) & script_header::id_bits, what, r.pc - r.base);
    r.ended = true;
}

bool fetch_half(uint8_t* rdram, Run& r, uint16_t& out) {
    // This is also the check for jumps, calls and returns: they set pc without testing it, and a
    // bad target is caught at the next fetch. The lower bound keeps the header from being run as
    // code.
    if (r.pc < r.base + script_header::size_bytes || r.pc + 2 > r.code_end || (r.pc & 1) != 0) {
        refuse(rdram, r, "code position outside the script");
        return false;
    }
    out = read_u16(rdram, r.pc);
    r.pc += 2;
    return true;
}

bool memory_operand(uint8_t* rdram, Run& r, Operand& o, vaddr base, int16_t offset) {
    // The offset is sign-extended and added modulo 2^32, so 0xFFFC on a base of 0x80001000 gives
    // 0x80000FFC.
    o.address = base + static_cast<uint32_t>(static_cast<int32_t>(offset));
    if (!word_in_ram(o.address)) {
        refuse(rdram, r, "memory operand outside console RAM");
        return false;
    }
    // The word is read even when the operand will serve as a destination alone, so a bad
    // destination ends the run before the operation starts.
    o.value = static_cast<int32_t>(load_word(rdram, o.address));
    return true;
}

bool decode(uint8_t* rdram, Run& r, unsigned kind, Operand& o) {
    o.kind = static_cast<uint8_t>(kind);
    uint16_t h = 0;
    switch (kind) {
    case frame_kind: return fetch_half(rdram, r, h) && memory_operand(rdram, r, o, r.fp, static_cast<int16_t>(h));
    case data_kind: return fetch_half(rdram, r, h) && memory_operand(rdram, r, o, r.data, static_cast<int16_t>(h));
    case static_kind:
        if (!fetch_half(rdram, r, h)) return false;
        // Memory isn't touched, so the address goes unchecked here. It is checked when an
        // operation stores to it or indexes from it, and push passes it on as a plain number.
        o.value = static_cast<int16_t>(h);
        o.address = r.statics + static_cast<uint32_t>(o.value);
        return true;
    case result_kind:
        // The halfword's content is ignored, but it must still be fetched to leave pc at the next
        // operand.
        if (!fetch_half(rdram, r, h)) return false;
        o.address = result;
        o.value = read_s32(rdram, result);
        return true;
    case bad_kind: refuse(rdram, r, "an operand of kind 7"); return false;
    default:  // immediates: kinds 3, 4 and 6
        // Taken before the fetch, so the address is that of the immediate itself in the code.
        o.address = r.pc;
        if (!fetch_half(rdram, r, h)) return false;
        o.value = static_cast<int16_t>(h);
        // A long immediate has its high half first: 0x0001 then 0x8000 gives 0x00018000. The short
        // sign extension above is overwritten. Clearing the flag means that one immediate per
        // instruction is long, and a second one is read as 16 bits.
        if (r.long_flag) {
            uint16_t low = 0;
            if (!fetch_half(rdram, r, low)) return false;
            o.value = static_cast<int32_t>(static_cast<uint32_t>(h) << 16 | low);
            r.long_flag = false;
        }
        return true;
    }
}

void store_at(uint8_t* rdram, Run& r, vaddr a, int32_t v) {
    if (!word_in_ram(a)) return refuse(rdram, r, "store outside console RAM");
    store_word(rdram, a, static_cast<uint32_t>(v));
}

bool push_word(uint8_t* rdram, Run& r, uint32_t v) {
    // The stack grows down, and a push at stack_bottom + 4 is the last that fits. The test against
    // top catches an sp that has left the run's own part of the stack.
    if (r.sp < stack_bottom + 4 || r.sp > r.top) {
        refuse(rdram, r, "the script stack would pass its bottom");
        return false;
    }
    r.sp -= 4;
    store_word(rdram, r.sp, v);  // enter may leave sp off a word boundary
    return true;
}

void call_native(uint8_t* rdram, recomp_context* ctx, Run& r) {
    // The cast turns a negative number into a huge one, so the one comparison with native_count
    // refuses both. An empty table slot is refused in the same way.
    const uint32_t n = static_cast<uint32_t>(r.x.value);
    const vaddr target = n < native_count ? read_u32(rdram, natives + 4 * n) : 0;
    if (target == 0) return refuse(rdram, r, "a native number beyond the table");
    write_u32(rdram, push_count, 0);
    // The native gets the script's sp as its argument pointer, so native_arg 0 is the word pushed
    // last. The pushed words are not popped here: sp stands where it was when the native returns.
    const gpr v = call_address(rdram, ctx, target, r.sp);
    // Skipped when the native aborts, since the exception leaves through this call.
    write_u32(rdram, result, U32(v));
}

// Undoes enter and call together: the word at fp is the caller's fp, the one above it the return
// position. An fp off a word boundary, possible after an enter with an odd size, is refused here.
void return_from_frame(uint8_t* rdram, Run& r) {
    if (r.fp < stack_bottom || r.fp > r.top || (r.fp & 3) != 0) return refuse(rdram, r, "return with a broken frame");
    r.sp = r.fp;
    r.fp = read_u32(rdram, r.sp);
    r.pc = read_u32(rdram, r.sp + 4);
    r.sp += 8;
    // Both counts are cleared so that words pushed for the finished call don't count towards the
    // caller's next one.
    write_u32(rdram, arg_count, 0);
    write_u32(rdram, push_count, 0);
    // Main code that ran enter has fp = top - 4, so its return lifts sp to top + 4 and ends the
    // run. The pc just loaded came from outside this run's stack and is not used. A function
    // called from that code returns with sp at top - 4 or lower, and the run goes on.
    if (r.sp >= r.top) r.ended = true;
}

// Signed comparison giving 1 or 0. The default branch stands for ne, so an Op outside the six
// would be treated as ne.
int32_t compare(Op op, int32_t y, int32_t z) {
    switch (op) {
    case Op::lt: return y < z;
    case Op::gt: return y > z;
    case Op::le: return y <= z;
    case Op::ge: return y >= z;
    case Op::eq: return y == z;
    default: return y != z;
    }
}

void execute(uint8_t* rdram, recomp_context* ctx, Run& r, Op op) {
    const int32_t y = r.y.value, z = r.z.value;
    gpr lo = 0, hi = 0;
    switch (op) {
    // Widening to 64 bits keeps the host from a signed overflow, which is undefined in C++.
    // 0x7FFFFFFF + 1 is formed exactly and then cut to 32 bits, which wraps to the lowest negative
    // number.
    case Op::add: return store_at(rdram, r, r.x.address, low32(int64_t{y} + z));
    case Op::sub: return store_at(rdram, r, r.x.address, low32(int64_t{y} - z));
    case Op::mul: return store_at(rdram, r, r.x.address, low32(int64_t{y} * z));
    // DIV leaves the quotient in lo and the remainder in hi, rounding towards zero: -7 by 2 gives
    // -3 and -1. This operation keeps lo and rem keeps hi.
    case Op::div: DIV(y, z, &lo, &hi); return store_at(rdram, r, r.x.address, S32(lo));
    case Op::rem: DIV(y, z, &lo, &hi); return store_at(rdram, r, r.x.address, S32(hi));
    case Op::neg: return store_at(rdram, r, r.x.address, low32(-int64_t{y}));
    case Op::lnot: return store_at(rdram, r, r.x.address, y == 0);
    case Op::bit_not: return store_at(rdram, r, r.x.address, ~y);
    case Op::bit_and: return store_at(rdram, r, r.x.address, y & z);
    case Op::bit_or: return store_at(rdram, r, r.x.address, y | z);
    case Op::bit_xor: return store_at(rdram, r, r.x.address, y ^ z);
    // Shift counts are taken modulo 32, so 33 shifts by 1. The left shift goes through unsigned to
    // keep sign bits out of it, while sar repeats the sign: -8 by 1 gives -4.
    case Op::shl: return store_at(rdram, r, r.x.address, static_cast<int32_t>(static_cast<uint32_t>(y) << (z & 31)));
    case Op::sar: return store_at(rdram, r, r.x.address, y >> (z & 31));
    case Op::load_index: {
        // Indexing starts from where y lives, not from what it holds, and counts in words. An
        // index of -1 wraps to the word before y. Decode checked y's own address at most, so the
        // sum needs its own check.
        const vaddr a = r.y.address + 4u * static_cast<uint32_t>(z);
        if (!word_in_ram(a)) return refuse(rdram, r, "indexed load outside console RAM");
        return store_at(rdram, r, r.x.address, static_cast<int32_t>(load_word(rdram, a)));
    }
    // Here x is the source and the target comes from y and z, the reverse of the other operations.
    case Op::store_index: return store_at(rdram, r, r.y.address + 4u * static_cast<uint32_t>(z), r.x.value);
    case Op::move: return store_at(rdram, r, r.x.address, y);
    // Targets count from the start of the header, not from the first instruction.
    case Op::jump: r.pc = r.base + static_cast<uint32_t>(r.x.value); return;
    case Op::jump_if_zero:
        if (r.x.value == 0) r.pc = r.base + static_cast<uint32_t>(y);
        return;
    case Op::jump_if_nonzero:
        if (r.x.value != 0) r.pc = r.base + static_cast<uint32_t>(y);
        return;
    case Op::lt: case Op::gt: case Op::le: case Op::ge: case Op::eq: case Op::ne:
        return store_at(rdram, r, r.x.address, compare(op, y, z));
    case Op::push:
        // A static operand is pushed as an address, which lets a script hand a pointer to its
        // static data to a function or native. The other kinds push their value.
        if (push_word(rdram, r, r.x.kind == static_kind ? r.x.address : static_cast<uint32_t>(r.x.value))) {
            // Counted after the push succeeds, so the next call learns how many words it was
            // given.
            write_u32(rdram, push_count, read_u32(rdram, push_count) + 1);
        }
        return;
    case Op::call:
        // The count moves to arg_count before either path clears push_count, or the callee would
        // see no arguments.
        write_u32(rdram, arg_count, read_u32(rdram, push_count));
        if (r.x.kind == native_kind) return call_native(rdram, ctx, r);
        // The operand is already fetched, so pc is the instruction after the call, which is where
        // return_from_frame resumes.
        if (!push_word(rdram, r, r.pc)) return;
        write_u32(rdram, push_count, 0);
        r.pc = r.base + static_cast<uint32_t>(r.x.value);
        return;
    case Op::enter: {
        // The caller's fp goes directly below the return position, the layout that
        // return_from_frame reads back.
        if (!push_word(rdram, r, r.fp)) return;
        r.fp = r.sp;
        // The operand is a size in bytes. From sp = top, a size of 16 gives fp = top - 4 and sp =
        // top - 20. The 64-bit difference keeps a negative or huge size from wrapping into the
        // valid range.
        const int64_t sp = int64_t{r.sp} - r.x.value;
        if (sp < stack_bottom || sp > r.top) return refuse(rdram, r, "the script stack would pass its bottom");
        r.sp = static_cast<vaddr>(sp);
        return;
    }
    // The operand was decoded before the frame is dropped, so a local variable can be returned.
    case Op::return_value: write_u32(rdram, result, static_cast<uint32_t>(r.x.value)); return return_from_frame(rdram, r);
    case Op::return_plain: return return_from_frame(rdram, r);
    // Ends the run at once, however deep the script's calls are.
    case Op::end: r.ended = true; return;
    }
}

// Runs one instruction. The low six bits are the opcode, and the operand kinds sit in bits 13-15,
// 10-12 and 7-9. 0x2403 is opcode 3 with a data, a data and a frame operand. Operands are fetched
// in the order x, y, z, which is their order in the code.
void step(uint8_t* rdram, recomp_context* ctx, Run& r) {
    uint16_t w = 0;
    if (!fetch_half(rdram, r, w)) return;
    const unsigned opcode = w & 0x3F;
    if (opcode >= handler_count) return refuse(rdram, r, "an opcode without a handler");
    // The table holds the operand count plus one: 1 is none, 2 is x, 3 is x and y. Any other
    // number decodes all three.
    const uint8_t n = read_u8(rdram, op_arity + opcode);
    if (n != 1) {
        r.long_flag = (w & long_immediate) != 0;
        if (!decode(rdram, r, w >> 13, r.x)) return;
    }
    if (n != 1 && n != 2 && !decode(rdram, r, (w >> 10) & 7, r.y)) return;
    if (n != 1 && n != 2 && n != 3 && !decode(rdram, r, (w >> 7) & 7, r.z)) return;
    // The handler the opcode's slot names at this very fetch: a slot
    // rewritten during a run takes effect at its next use. It returns here,
    // and the step to the entry's loop, so the native stack stays flat.
    call_address(rdram, ctx, read_u32(rdram, handlers + 4 * opcode));
}

// A handler entered from outside the loop acts on the innermost run.
void run_handler(uint8_t* rdram, recomp_context* ctx, Op op) {
    // With no run in progress there are no operands to act on, so the handler does nothing.
    if (!runs.empty()) execute(rdram, ctx, *runs.back(), op);
}

// Reads a native's argument from the script stack that r4 points to. A word outside console RAM
// reads as 0 instead of ending the run.
uint32_t native_arg(uint8_t* rdram, const recomp_context* ctx, uint32_t i) {
    const vaddr a = U32(ctx->r4) + 4 * i;
    return word_in_ram(a) ? load_word(rdram, a) : 0;
}

// Registers a routine must keep for its caller, put back after an abort.
struct CalleeSaved {
    // Copies the whole context, though restore puts back just the listed registers. The others, r2
    // among them, keep what they held when the abort was thrown.
    explicit CalleeSaved(const recomp_context* c) : ctx(*c) {}
    void restore(recomp_context* c) const {
        c->r16 = ctx.r16; c->r17 = ctx.r17; c->r18 = ctx.r18; c->r19 = ctx.r19;
        c->r20 = ctx.r20; c->r21 = ctx.r21; c->r22 = ctx.r22; c->r23 = ctx.r23;
        c->r29 = ctx.r29; c->r30 = ctx.r30;
        c->f20 = ctx.f20; c->f22 = ctx.f22; c->f24 = ctx.f24; c->f26 = ctx.f26; c->f28 = ctx.f28; c->f30 = ctx.f30;
    }
    recomp_context ctx;
};

// Pops the run in a destructor, so the list is right again after a normal end and after an
// exception alike. It holds pointers to Run objects on the host stack, so growth of the vector
// doesn't move a run that is in use.
struct InnermostRun {
    explicit InnermostRun(Run* r) { runs.push_back(r); }
    ~InnermostRun() { runs.pop_back(); }
};

} // namespace

// Starts the script whose header r4 names and returns when its run has ended. Entry 0 begins right
// after the header, and entries 1 to 4 take their offsets from the header's table.
RECOMP_FUNC void func_150ADAF0(uint8_t* rdram, recomp_context* ctx) {
    const vaddr header = U32(ctx->r4);
    const uint32_t entry = U32(ctx->r5);
    if (entry > 4) {
        std::fprintf(stderr, "[game] script entry %u does not exist; nothing runs\n", entry);
        return;
    }
    if (header < ram_start || header > ram_end - script_header::size_bytes) {
        std::fprintf(stderr, "[game] script header at %08X lies outside console RAM; nothing runs\n", header);
        return;
    }
    const CalleeSaved saved(ctx);
    StackFrame frame(rdram, ctx, 0x20);
    write_u32(rdram, unwind_sp, U32(ctx->r29));

    Run r{};
    r.base = header;
    r.data = header + load(rdram, header, script_header::data_offset);
    r.statics = header + load(rdram, header, script_header::static_offset);
    r.code_end = header + load(rdram, header, script_header::size);
    // A nested run starts at the outer run's current sp, so its pushes land below the outer run's
    // locals and arguments.
    r.top = runs.empty() ? stack_top : runs.back()->sp;
    r.fp = r.sp = r.top;
    r.pc = entry == 0 ? header + script_header::size_bytes
                      : header + load(rdram, header, script_header::entries[entry - 1]);
    // The two counts are single words in console RAM, shared between nested runs and not part of
    // Run.
    write_u32(rdram, arg_count, 0);
    write_u32(rdram, push_count, 0);

    InnermostRun innermost(&r);
    try {
        while (!r.ended) fn::script_vm_step(rdram, ctx);
    } catch (const Abort&) {
        // An outer run goes on after this: its native returns as usual, with the kept registers as
        // they were at entry.
        saved.restore(ctx);
    }
}

// Does nothing without a run or once the innermost one has ended, so a call from outside the loop
// can't run past the end.
RECOMP_FUNC void script_vm_step(uint8_t* rdram, recomp_context* ctx) {
    if (!runs.empty() && !runs.back()->ended) step(rdram, ctx, *runs.back());
}

// Each operation gets a routine of its own with a console address, because step finds handlers by
// the address in the table.
#define GAME_SCRIPT_HANDLER(name, op) \
    RECOMP_FUNC void name(uint8_t* rdram, recomp_context* ctx) { run_handler(rdram, ctx, Op::op); }
GAME_SCRIPT_HANDLER(script_op_add, add)
GAME_SCRIPT_HANDLER(script_op_sub, sub)
GAME_SCRIPT_HANDLER(script_op_mul, mul)
GAME_SCRIPT_HANDLER(script_op_div, div)
GAME_SCRIPT_HANDLER(script_op_rem, rem)
GAME_SCRIPT_HANDLER(script_op_neg, neg)
GAME_SCRIPT_HANDLER(script_op_lnot, lnot)
GAME_SCRIPT_HANDLER(script_op_not, bit_not)
GAME_SCRIPT_HANDLER(script_op_and, bit_and)
GAME_SCRIPT_HANDLER(script_op_or, bit_or)
GAME_SCRIPT_HANDLER(script_op_xor, bit_xor)
GAME_SCRIPT_HANDLER(script_op_shl, shl)
GAME_SCRIPT_HANDLER(script_op_sar, sar)
GAME_SCRIPT_HANDLER(script_op_load_index, load_index)
GAME_SCRIPT_HANDLER(script_op_store_index, store_index)
GAME_SCRIPT_HANDLER(script_op_move, move)
GAME_SCRIPT_HANDLER(script_op_jump, jump)
GAME_SCRIPT_HANDLER(script_op_jump_if_zero, jump_if_zero)
GAME_SCRIPT_HANDLER(script_op_jump_if_nonzero, jump_if_nonzero)
GAME_SCRIPT_HANDLER(script_op_lt, lt)
GAME_SCRIPT_HANDLER(script_op_gt, gt)
GAME_SCRIPT_HANDLER(script_op_le, le)
GAME_SCRIPT_HANDLER(script_op_ge, ge)
GAME_SCRIPT_HANDLER(script_op_eq, eq)
GAME_SCRIPT_HANDLER(script_op_ne, ne)
GAME_SCRIPT_HANDLER(script_op_push, push)
GAME_SCRIPT_HANDLER(script_op_call, call)
GAME_SCRIPT_HANDLER(script_op_enter, enter)
GAME_SCRIPT_HANDLER(script_op_return_value, return_value)
GAME_SCRIPT_HANDLER(script_op_return, return_plain)
GAME_SCRIPT_HANDLER(script_op_end, end)
#undef GAME_SCRIPT_HANDLER

RECOMP_FUNC void script_native_random(uint8_t* rdram, recomp_context* ctx) {
    // A limit of 0 returns the full 32-bit number, which also avoids a division by zero. A limit
    // of 6 gives 0 to 5.
    const uint32_t limit = native_arg(rdram, ctx, 0);
    const uint32_t r = U32(fn::rand_u32(rdram, ctx));
    ctx->r2 = reg_of(limit == 0 ? r : r % limit);
}

// contract: 1 word -> v0
RECOMP_FUNC void script_native_half_ticks(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = read_u8(rdram, frame_half_ticks);
}

RECOMP_FUNC void script_native_fixed_mul(uint8_t* rdram, recomp_context* ctx) {
    const int64_t a = static_cast<int32_t>(native_arg(rdram, ctx, 0));
    const int64_t b = static_cast<int32_t>(native_arg(rdram, ctx, 1));
    // Multiplies 16.16 fixed-point numbers: 0x18000 (1.5) by 0x20000 (2.0) gives 0x30000 (3.0).
    // The product is exact in 64 bits, and what exceeds 32 bits after the shift is dropped.
    ctx->r2 = reg_of(static_cast<uint32_t>(static_cast<uint64_t>(a * b) >> 16));
}

RECOMP_FUNC void script_native_fixed_div(uint8_t* rdram, recomp_context* ctx) {
    const int64_t a = static_cast<int32_t>(native_arg(rdram, ctx, 0));
    const int64_t b = static_cast<int32_t>(native_arg(rdram, ctx, 1));
    // Scaling before the division keeps the fraction: 0x10000 by 0x20000 gives 0x8000, or 0.5. A
    // zero divisor gives -1 for a dividend of 0 or more and 1 for a negative one.
    ctx->r2 = reg_of(static_cast<uint32_t>(b == 0 ? (a >= 0 ? -1 : 1) : (a * 65536) / b));
}

RECOMP_FUNC void script_native_count_up(uint8_t* rdram, recomp_context* ctx) {
    const int64_t v = static_cast<int32_t>(native_arg(rdram, ctx, 0));
    const int64_t t = read_u8(rdram, frame_half_ticks);
    // A negative count stops at 0 and a 0 becomes 1, whatever the tick count, so a script is sure
    // to see both values. With 2 ticks a call, -3 goes to -1, 0, 1, 3.
    const int64_t up = v < 0 ? (v + t < 0 ? v + t : 0) : v == 0 ? 1 : v + t;
    ctx->r2 = reg_of(static_cast<uint32_t>(low32(up)));
}

RECOMP_FUNC void script_native_count_down(uint8_t* rdram, recomp_context* ctx) {
    const int64_t v = static_cast<int32_t>(native_arg(rdram, ctx, 0));
    const int64_t t = read_u8(rdram, frame_half_ticks);
    // The mirror of counting up: it stops at 1, then at 0, before going negative. With 2 ticks a
    // call, 5 goes to 3, 1, 0, -2.
    const int64_t down = v >= 2 ? (v - t < 2 ? 1 : v - t) : v == 1 ? 0 : v - t;
    ctx->r2 = reg_of(static_cast<uint32_t>(low32(down)));
}

RECOMP_FUNC void script_native_abort(uint8_t* rdram, recomp_context* ctx) {
    (void)ctx;
    write_u32(rdram, unwind_sp, 0);
    // Without a run there is no loop to catch the exception, so it must not be thrown.
    if (runs.empty()) {
        std::fprintf(stderr, "[game] script abort outside a script run ignored\n");
        return;
    }
    throw Abort{};
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_150ADAF0, 0x150ADAF0, 0),
    GAME_FUNC(script_vm_step, 0x150ADBC4, 0),
    GAME_FUNC(script_op_add, 0x150ADE24, 0),
    GAME_FUNC(script_op_sub, 0x150ADE30, 0),
    GAME_FUNC(script_op_mul, 0x150ADE3C, 0),
    GAME_FUNC(script_op_div, 0x150ADE4C, 0),
    GAME_FUNC(script_op_rem, 0x150ADE5C, 0),
    GAME_FUNC(script_op_neg, 0x150ADE6C, 0),
    GAME_FUNC(script_op_lnot, 0x150ADE78, 0),
    GAME_FUNC(script_op_not, 0x150ADE88, 0),
    GAME_FUNC(script_op_and, 0x150ADE94, 0),
    GAME_FUNC(script_op_or, 0x150ADEA0, 0),
    GAME_FUNC(script_op_xor, 0x150ADEAC, 0),
    GAME_FUNC(script_op_shl, 0x150ADEB8, 0),
    GAME_FUNC(script_op_sar, 0x150ADEC4, 0),
    GAME_FUNC(script_op_load_index, 0x150ADED0, 0),
    GAME_FUNC(script_op_store_index, 0x150ADEE4, 0),
    GAME_FUNC(script_op_move, 0x150ADEF4, 0),
    GAME_FUNC(script_op_jump, 0x150ADEFC, 0),
    GAME_FUNC(script_op_jump_if_zero, 0x150ADF08, 0),
    GAME_FUNC(script_op_jump_if_nonzero, 0x150ADF1C, 0),
    GAME_FUNC(script_op_lt, 0x150ADF30, 0),
    GAME_FUNC(script_op_gt, 0x150ADF3C, 0),
    GAME_FUNC(script_op_le, 0x150ADF48, 0),
    GAME_FUNC(script_op_ge, 0x150ADF58, 0),
    GAME_FUNC(script_op_eq, 0x150ADF68, 0),
    GAME_FUNC(script_op_ne, 0x150ADF78, 0),
    GAME_FUNC(script_op_push, 0x150ADF88, 0),
    GAME_FUNC(script_op_call, 0x150ADFBC, 0),
    GAME_FUNC(script_op_enter, 0x150AE040, 0),
    GAME_FUNC(script_op_return_value, 0x150AE054, 0),
    GAME_FUNC(script_op_return, 0x150AE070, 0),
    GAME_FUNC(script_op_end, 0x150AE0AC, 0),
    GAME_FUNC(script_native_random, 0x150AE194, 0),
    GAME_FUNC(script_native_half_ticks, 0x150AE1B0, 0),
    GAME_FUNC(script_native_fixed_mul, 0x150AE1C0, 0),
    GAME_FUNC(script_native_fixed_div, 0x150AE1DC, 0),
    GAME_FUNC(script_native_count_up, 0x150AE1F4, 0),
    GAME_FUNC(script_native_count_down, 0x150AE234, 0),
    GAME_FUNC(script_native_abort, 0x150AE280, 0),
};
} // namespace

extern const FunctionTable script_vm_functions = functions;

} // namespace game
