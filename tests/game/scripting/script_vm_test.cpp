/*
 * Runs small assembled scripts on the emulated script machine and checks what they leave behind. A
 * script usually goes from ScriptAssembler through place, which yields its address in console RAM,
 * to run; the checks then read its data words, the machine's own cells or the captured stderr.
 * Native functions are replaced by lambdas, or their slots rewritten, before the run that calls
 * them. Two table tests skip scripts and call the machine's natives directly with an argument
 * block in RAM. The tests share the fixture's RAM and register context, so cells such as the
 * counters are set just before the run that depends on them.
 */
#include <pthread.h>

#include <climits>
#include <random>

#include "game/scripting/script_vm.h"
#include "script_fixture.h"
#include "support/random_draws.h"

namespace script_vm_test {

using game::vaddr;
using namespace test;
namespace vm = game::script_vm;

// One row of the arithmetic table: y and z become immediate operands, and expected is compared
// with the result as a signed 32-bit word.
struct OpCase {
    const char* name;
    ScriptOp op;
    int32_t y, z, expected;
};

// X = Y op Z into the data block; every case runs without a host trap.
TEST_F(ScriptVm, ArithmeticFollowsTheProcessorsResultsWithoutTrapping) {
    // Division by zero and INT_MIN / -1 are undefined in C++ and trap on some hosts, so the
    // handlers need explicit results for them. Shift counts use their low five bits: 33 & 31 = 1.
    // The product 0x10000 * 0x10001 is 0x100010000, whose low 32 bits are 0x10000. For not, lnot
    // and neg, z holds a value that must not affect the result.
    const OpCase cases[] = {
        {"div 7 / 0", op_div, 7, 0, -1},
        {"div -7 / 0", op_div, -7, 0, 1},
        {"div INT_MIN / -1", op_div, INT_MIN, -1, INT_MIN},
        {"div truncates toward zero", op_div, -7, 2, -3},
        {"rem 7 % 0", op_rem, 7, 0, 7},
        {"rem INT_MIN % -1", op_rem, INT_MIN, -1, 0},
        {"rem keeps the dividend's sign", op_rem, -7, 2, -1},
        {"sar -8 by 1", op_sar, -8, 1, -4},
        {"shl by 33 uses 1", op_shl, 1, 33, 2},
        {"sar by 33 uses 1", op_sar, -8, 33, -4},
        {"add wraps", op_add, INT_MAX, 1, INT_MIN},
        {"sub wraps", op_sub, INT_MIN, 1, INT_MAX},
        {"mul keeps the low 32 bits", op_mul, 0x10000, 0x10001, 0x10000},
        {"lt is signed", op_lt, -1, 1, 1},
        {"ge", op_ge, 3, 3, 1},
        {"ne", op_ne, 3, 3, 0},
        {"and", op_and, 0xF0F0, 0xFF00, 0xF000},
        {"or", op_or, 0xF0F0, 0x0FF0, 0xFFF0},
        {"xor", op_xor, 0xFF, 0x0F, 0xF0},
        {"not", op_not, 0x0F0F, 0x7777, ~0x0F0F},
        {"lnot of 0", op_lnot, 0, 5, 1},
        {"lnot of 5", op_lnot, 5, 0, 0},
        {"neg", op_neg, 9, 4, -9},
        {"gt", op_gt, 2, 1, 1},
        {"gt equal", op_gt, 2, 2, 0},
        {"le equal", op_le, 2, 2, 1},
        {"le", op_le, 3, 2, 0},
        {"eq", op_eq, -4, -4, 1},
    };
    for (const OpCase& c : cases) {
        ScriptAssembler a;
        a.set_data_size(16);
        a.op(c.op, {data(0), imm(c.y), imm(c.z)});
        a.op(op_end);
        const vaddr s = place(a);
        run(s);
        EXPECT_EQ(data_word(s, 0), c.expected) << c.name;
    }
}

TEST_F(ScriptVm, OperandKindsDecodeAsTheInstructionWordSays) {
    ScriptAssembler a;
    a.set_data_size(32);
    a.op(op_add, {data(0), imm(0x12345678), imm(1)});        // long first immediate, 16-bit second
    // This must see the 77 stored before the run, so the preceding add must leave the result cell
    // alone.
    a.op(op_move, {data(4), result_cell()});                  // kind 5 reads the result cell
    // The index counts 32-bit words: index 1 from the start of the statics is byte 4, which holds
    // 0x22222222.
    a.op(op_load_index, {data(8), statics(0), imm(1)});       // static operands index from their address
    // Reads the sum that the first instruction stored, so this check also depends on that add
    // having run.
    a.op(op_neg, {data(12), data(0)});
    a.op(op_end);
    a.add_static({0x11111111, 0x22222222});
    const vaddr s = place(a);
    // Set from outside the script, because no instruction in it produces a result value.
    write_u32(vm::result, 77);
    run(s);
    EXPECT_EQ(data_word(s, 0), 0x12345679);
    EXPECT_EQ(data_word(s, 4), 77);
    EXPECT_EQ(static_cast<uint32_t>(data_word(s, 8)), 0x22222222u);
    EXPECT_EQ(data_word(s, 12), -0x12345679);
}

TEST_F(ScriptVm, ANativeSeesItsPushedWordsInReverseAndTheyStayUntilTheFrameReturns) {
    std::vector<uint32_t> seen;
    uint32_t count_seen = 0, push_count_seen = 0;
    // The fake copies what it sees into locals captured by reference, because the words and
    // counters must be read while the call is in progress; by the end of the run they have
    // changed.
    native_fake(3, [&](uint8_t* r, recomp_context* c) {
        // r4 carries the address of the argument words. The last word pushed lies at the lowest
        // address, so reading upwards gives 30, the static's address, then 10.
        const vaddr p = U32(c->r4);
        for (uint32_t i = 0; i < 3; i++) seen.push_back(game::read_u32(r, p + 4 * i));
        count_seen = game::read_u32(r, vm::arg_count);
        push_count_seen = game::read_u32(r, vm::push_count);
        // r2 is the native's return value; the machine passes it to the script through the result
        // cell.
        c->r2 = 99;
    });
    ScriptAssembler a;
    a.set_data_size(16);
    a.op(op_enter, {imm(0)});  // entry code opens its frame, so a return comes back to it
    const uint32_t call_site = a.op(op_call, {imm(0)});  // patched below: the subroutine
    a.op(op_move, {data(4), result_cell()});
    a.op(op_end);
    const uint32_t sub = a.op(op_enter, {imm(8)});
    a.op(op_push, {imm(10)});
    // A static operand pushes its address, not the word stored there, hence the expected s +
    // static_word rather than 0xABCD.
    a.op(op_push, {statics(0)});
    a.op(op_push, {imm(30)});
    a.op(op_call, {native(3)});
    a.op(op_move, {data(0), result_cell()});
    a.op(op_return_value, {imm(5)});
    // The call's 16-bit immediate follows its instruction halfword, so the target sits 2 bytes
    // into the instruction. It can only be filled in now that the subroutine's offset is known.
    a.patch(call_site + 2, static_cast<uint16_t>(sub));
    const uint32_t static_word = a.add_static({0xABCD});
    const vaddr s = place(a);
    run(s);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], 30u);
    EXPECT_EQ(seen[1], s + static_word);
    EXPECT_EQ(seen[2], 10u);
    EXPECT_EQ(count_seen, 3u);
    // The call has already turned the three pending pushes into the argument count, so the push
    // counter reads 0 inside the native.
    EXPECT_EQ(push_count_seen, 0u);
    // 99 came from the native and was saved before op_return_value replaced the result cell with
    // 5, which the caller then stored in data(4).
    EXPECT_EQ(data_word(s, 0), 99);
    EXPECT_EQ(data_word(s, 4), 5);  // the subroutine's value, with its pushes dropped
    EXPECT_EQ(read_u32(vm::arg_count), 0u);
}

TEST_F(ScriptVm, AnEntryThatOnlyReturnsClearsTheCountersAndEnds) {
    ScriptAssembler a;
    a.op(op_end);  // entry 0, unused
    a.set_entry(2, a.op(op_return));
    const vaddr s = place(a);
    // Nonzero starting values make sure the zeros checked below were written by the run and were
    // not there already.
    write_u32(vm::arg_count, 4);
    write_u32(vm::push_count, 4);
    run(s, 2);
    EXPECT_EQ(read_u32(vm::arg_count), 0u);
    EXPECT_EQ(read_u32(vm::push_count), 0u);
}

// One faulty script: build appends the bad code to a script under construction, and logged is a
// fragment that the single stderr line must contain.
struct Refusal {
    const char* name;
    void (*build)(ScriptAssembler&);
    const char* logged;
};

// Scripts are cartridge data: each fault ends the run with one line, and
// nothing after the faulty instruction runs.
TEST_F(ScriptVm, BadCodeEndsTheRunWithOneLine) {
    const Refusal cases[] = {
        {"opcode 40", [](ScriptAssembler& a) { a.half(40); }, "an opcode without a handler"},
        {"opcode 63", [](ScriptAssembler& a) { a.half(63); }, "an opcode without a handler"},
        {"jump past the image", [](ScriptAssembler& a) { a.op(op_jump, {imm(0x4000)}); }, "code position outside the script"},
        {"jump into the header", [](ScriptAssembler& a) { a.op(op_jump, {imm(4)}); }, "code position outside the script"},
        {"operand kind 7", [](ScriptAssembler& a) { a.op(op_move, {{7, 0}, imm(1)}); }, "an operand of kind 7"},
        {"frame operand out of RAM", [](ScriptAssembler& a) { a.op(op_enter, {imm(-0x8000)}); a.op(op_move, {frame(-0x7FFF), imm(1)}); },
         "the script stack would pass its bottom"},
        {"store outside RAM",
         [](ScriptAssembler& a) {
             // The index comes from data(0) and counts words, so 0x100000 puts the store 0x400000
             // bytes past data(4).
             a.op(op_move, {data(0), imm(0x100000)});
             a.op(op_store_index, {imm(1), data(4), data(0)});
         },
         "store outside console RAM"},
        {"indexed load outside RAM", [](ScriptAssembler& a) { a.op(op_load_index, {data(0), data(4), imm(0x100000)}); },
         "indexed load outside console RAM"},
        {"code runs off the end", [](ScriptAssembler& a) { a.op(op_move, {data(0), imm(1)}); }, "code position outside the script"},
    };
    for (const Refusal& c : cases) {
        ScriptAssembler a;
        a.set_data_size(8);
        c.build(a);
        // A marker placed behind the faulty code: if the run carried on, data(4) would become 1
        // and the last check of the loop would fail.
        const uint32_t after = a.op(op_move, {data(4), imm(1)});
        (void)after;
        a.op(op_end);
        // "code runs off the end" leaves out its own end and move: rebuild.
        ScriptAssembler off;
        off.set_data_size(8);
        c.build(off);
        // For the run-off case the built move is valid, and the fault comes from having nothing
        // after it. With the marker and end appended, that script would finish normally.
        const vaddr s = place(std::string(c.name) == "code runs off the end" ? off : a);
        const std::string log = stderr_of([&] { run(s); });
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
        // Counting newlines catches a run that reports the same fault twice or goes on to report
        // another.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name;
        EXPECT_EQ(data_word(s, 4), 0) << c.name;
    }
}

TEST_F(ScriptVm, AnEntryOrHeaderOutOfRangeRunsNothingAndAnOperandPastRamEndsTheRun) {
    ScriptAssembler a;
    a.set_data_size(8);
    a.op(op_move, {data(0), imm(1)});
    a.op(op_end);
    const vaddr s = place(a);
    // 0xFFFFFFFF is the largest unsigned entry; a signed comparison would see -1 and let it pass
    // an upper bound check.
    for (uint32_t entry : {5u, 0xFFFFFFFFu}) {
        const std::string log = stderr_of([&] { run(s, entry); });
        EXPECT_NE(log.find("does not exist; nothing runs"), std::string::npos) << entry << ": " << log;
        EXPECT_EQ(data_word(s, 0), 0);
    }
    // The first address lies just below RAM at 0x80000000. The second starts inside RAM but leaves
    // only 8 bytes before its end at 0x80800000, so checking the start address alone would not be
    // enough.
    for (vaddr header : {0x7FFFFFF0u, 0x80800000u - 8}) {
        const std::string log = stderr_of([&] { run(header); });
        EXPECT_NE(log.find("lies outside console RAM; nothing runs"), std::string::npos) << std::hex << header << ": " << log;
    }

    // An image at the end of RAM whose data operand reaches past it.
    ScriptAssembler past;
    past.set_data_size(8);
    past.op(op_move, {data(0x7000), imm(1)});
    past.op(op_move, {data(4), imm(1)});
    past.op(op_end);
    // From here only 0x1000 bytes of RAM remain, so data(0x7000) falls past the end although the
    // image itself fits.
    const vaddr high = place(past, 0x807FF000);
    const std::string log = stderr_of([&] { run(high); });
    EXPECT_NE(log.find("memory operand outside console RAM"), std::string::npos) << log;
    // The second move targets a valid word, so a zero here shows that the run stopped at the
    // first.
    EXPECT_EQ(data_word(high, 4), 0);
}

TEST_F(ScriptVm, AStackThatWouldPassItsBottomEndsTheRunAndLeavesTheWordsBelow) {
    // A guard word directly below the stack; a push that went one word too far would overwrite it.
    write_u32(vm::stack_bottom - 4, 0x5A5A5A5A);
    ScriptAssembler a;
    a.set_data_size(8);
    const uint32_t loop = a.op(op_push, {imm(7)});
    // The script has no end instruction, so the run finishes only because the machine refuses a
    // push.
    a.op(op_jump, {imm(static_cast<int32_t>(loop))});
    const vaddr s = place(a);
    const std::string log = stderr_of([&] { run(s); });
    EXPECT_NE(log.find("stack would pass its bottom"), std::string::npos) << log;
    EXPECT_EQ(read_u32(vm::stack_bottom - 4), 0x5A5A5A5Au);
    // The bottom word itself is usable: the last accepted push lands there, and the next one is
    // refused.
    EXPECT_EQ(read_u32(vm::stack_bottom), 7u);
}

TEST_F(ScriptVm, ANestedRunStartsBelowTheRunningOneAndAnAbortEndsOnlyIt) {
    ScriptAssembler inner;
    inner.set_data_size(8);
    // These recognisable words would overwrite the outer script's local or pushed word if the
    // inner run started at the wrong stack position.
    inner.op(op_push, {imm(0x0BAD)});
    inner.op(op_push, {imm(0x0BAD)});
    inner.op(op_call, {native(1)});  // the abort
    inner.op(op_move, {data(0), imm(1)});
    inner.op(op_end);
    const vaddr in = place(inner, second_image_at);
    // Slots are 4 bytes wide, so native 1 is at offset 4. The real abort goes there, because
    // ending the inner run early is what is being tested.
    write_u32(vm::natives + 4, game::fn::script_native_abort.address);
    // The fake starts the second script from inside the outer script's native call, so both runs
    // are active at once.
    native_fake(2, [&](uint8_t*, recomp_context*) { call(game::func_150ADAF0, in, 0u); });

    ScriptAssembler outer;
    outer.set_data_size(8);
    outer.op(op_enter, {imm(4)});
    outer.op(op_move, {frame(-4), imm(0x1234)});
    outer.op(op_push, {imm(0x5678)});
    outer.op(op_call, {native(2)});
    outer.op(op_move, {data(0), frame(-4)});
    // The 4-byte local occupies frame(-4), so the next push lands at frame(-8). It is still there
    // after the call because pushed words stay until the frame returns.
    outer.op(op_load_index, {data(4), frame(-8), imm(0)});  // the pushed word
    outer.op(op_end);
    const vaddr out = place(outer);
    // The abort leaves the inner run without the normal returns, so the context's stack pointer
    // has to be restored explicitly; it must match this value afterwards.
    const gpr sp = ctx.r29;
    run(out);
    EXPECT_EQ(data_word(in, 0), 0);  // the inner run ended at the abort
    EXPECT_EQ(data_word(out, 0), 0x1234);
    EXPECT_EQ(data_word(out, 4), 0x5678);
    EXPECT_EQ(ctx.r29, sp);
    EXPECT_EQ(read_u32(vm::unwind_sp), 0u);
}

// The entry runs every instruction through the step routine, and the step
// enters each opcode's handler through its slot at that fetch: a replaced
// step or handler is reached, and a slot a script's native rewrites takes
// effect at its next use.
TEST_F(ScriptVm, TheStepAndTheHandlersAreEnteredThroughTheDispatch) {
    namespace fn = game::fn;
    int steps = 0, ends = 0;
    // Counts and then forwards to the real step, so the script still behaves normally while each
    // pass through the dispatch is visible.
    neighbours.fake(fn::script_vm_step, [&](uint8_t* r, recomp_context* c) {
        steps++;
        game::script_vm_step(r, c);
    });
    neighbours.fake(fn::script_op_end, [&](uint8_t* r, recomp_context* c) {
        ends++;
        game::script_op_end(r, c);
    });
    // Native 2 hands the addition's slot to the subtraction.
    native_fake(2, [](uint8_t* r, recomp_context* c) {
        // The slot changes while the script is running. The same add operands give 5 + 3 = 8
        // before the native call and 5 - 3 = 2 after it, which fails if handlers are looked up
        // once at the start.
        game::write_u32(r, vm::handlers + 4 * op_add, fn::script_op_sub.address);
        c->r2 = 0;
    });
    ScriptAssembler a;
    a.set_data_size(8);
    a.op(op_add, {data(0), imm(5), imm(3)});
    a.op(op_call, {native(2)});
    a.op(op_add, {data(4), imm(5), imm(3)});
    a.op(op_end);
    const vaddr s = place(a);
    run(s);
    EXPECT_EQ(data_word(s, 0), 8);
    EXPECT_EQ(data_word(s, 4), 2) << "the rewritten slot at its next use";
    // The four are add, call, add and end; the native's own body is not a step.
    EXPECT_EQ(steps, 4) << "one step a instruction";
    EXPECT_EQ(ends, 1) << "the replaced end handler";
}

// The loop of 10^6 instructions runs on a small native stack: the machine
// never grows it per instruction.
TEST_F(ScriptVm, AMillionInstructionsRunOnA256KiBNativeStack) {
    ScriptAssembler a;
    a.set_data_size(8);
    // Three instructions per pass and 333334 passes make 1000002, plus the final end. The
    // comparison turns 0 when the counter reaches 333334, so the jump is not taken and the counter
    // keeps that value.
    const uint32_t loop = a.op(op_add, {data(0), data(0), imm(1)});
    a.op(op_lt, {data(4), data(0), imm(333334)});
    a.op(op_jump_if_nonzero, {data(4), imm(static_cast<int32_t>(loop))});
    a.op(op_end);
    const vaddr s = place(a);
    struct Job {
        ScriptVm* self;
        vaddr script;
    } job{this, s};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    // The lambda captures nothing so that it converts to the function pointer pthread_create
    // expects; the fixture and script address travel through job instead.
    ASSERT_EQ(pthread_create(&thread, &attr, [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        j->self->run(j->script);
        return nullptr;
    }, &job), 0);
    // The join must come before the result is read and before job, which lives on this function's
    // stack, goes out of scope.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(data_word(s, 0), 333334);
}

// One direct call of a native: a and b are its first two argument words, and half_ticks is the
// frame time it may read from the machine's cell.
struct NativeCase {
    const char* name;
    recomp_func_t* native;
    int32_t a, b;
    uint8_t half_ticks;
    int32_t expected;
};

TEST_F(ScriptVm, NativesOfTheMachine) {
    // Counting down stops at 0 when it would cross it (1 by 4 gives 0), yet a value already
    // negative keeps falling (-2 gives -6). Counting up mirrors this, except that exactly 0 moves
    // to 1 instead of 4. The fixed-point values have 16 fraction bits, so 0x18000 is 1.5. Fixed
    // division by 0 gives -1 or 1 by the dividend's sign, like op_div.
    const NativeCase cases[] = {
        {"count down 5 by 4", game::script_native_count_down, 5, 0, 4, 1},
        {"count down 9 by 4", game::script_native_count_down, 9, 0, 4, 5},
        {"count down 1", game::script_native_count_down, 1, 0, 4, 0},
        {"count down -2", game::script_native_count_down, -2, 0, 4, -6},
        {"count up -3 by 4", game::script_native_count_up, -3, 0, 4, 0},
        {"count up -9 by 4", game::script_native_count_up, -9, 0, 4, -5},
        {"count up 0", game::script_native_count_up, 0, 0, 4, 1},
        {"count up 2", game::script_native_count_up, 2, 0, 4, 6},
        {"fixed mul 1.5 x 2", game::script_native_fixed_mul, 0x18000, 0x20000, 0, 0x30000},
        {"fixed mul -1.5 x 2", game::script_native_fixed_mul, -0x18000, 0x20000, 0, -0x30000},
        {"fixed div 3 / 2", game::script_native_fixed_div, 0x30000, 0x20000, 0, 0x18000},
        {"fixed div by 0", game::script_native_fixed_div, 5, 0, 0, -1},
        {"fixed div -5 by 0", game::script_native_fixed_div, -5, 0, 0, 1},
        {"half ticks", game::script_native_half_ticks, 0, 0, 3, 3},
    };
    const vaddr args = 0x80720000;
    for (const NativeCase& c : cases) {
        // Both words are written for each row, even if the native ignores one, so nothing left
        // from the previous row can reach it.
        write_u32(args, static_cast<uint32_t>(c.a));
        write_u32(args + 4, static_cast<uint32_t>(c.b));
        write_u8(vm::frame_half_ticks, c.half_ticks);
        EXPECT_EQ(static_cast<int32_t>(call(c.native, args)), c.expected) << c.name;
    }
}

// The draw and the limit are both unsigned: a draw or a limit with its top
// bit set is no negative number, and a limit of 0 hands the draw back.
TEST_F(ScriptVm, TheRandomNativeTakesTheDrawModuloTheLimitUnsigned) {
    RandomDraws draws(neighbours);
    // 0xFFFFFFF0 % 7 is 2 unsigned, but read as signed it is -16 and the remainder would be -2. A
    // limit of 0 needs its own path, since a modulo by zero is undefined.
    const struct {
        uint32_t draw, limit, expected;
    } cases[] = {
        {0xFFFFFFF0u, 7, 0xFFFFFFF0u % 7},
        {0xFFFFFFF0u, 0x80000000u, 0x7FFFFFF0u},
        {0x9ABCDEF0u, 0, 0x9ABCDEF0u},
        {25, 10, 5},
    };
    const vaddr args = 0x80720000;
    for (const auto& c : cases) {
        draws.script_u32({c.draw});
        write_u32(args, c.limit);
        EXPECT_EQ(static_cast<uint32_t>(call(game::script_native_random, args)), c.expected) << c.limit;
    }
    // Four cases use four draws in total, so the limit of 0 must still consume its draw.
    EXPECT_EQ(draws.u32_draws(), 4u);
}

// Seeded mutations of a working script: every run ends with the host intact
// (bad code ends the run with its line).
TEST_F(ScriptVm, MutatedScriptsEndWithoutAHostFault) {
    ScriptAssembler a;
    a.set_data_size(16);
    a.op(op_enter, {imm(8)});
    for (int i = 0; i < 4; i++) {
        a.op(op_add, {data(0), data(0), imm(i)});
        a.op(op_push, {frame(-4)});
        a.op(op_call, {native(0)});
        a.op(op_store_index, {result_cell(), statics(0), imm(1)});
        a.op(op_lt, {frame(-8), data(0), imm(50)});
        a.op(op_jump_if_zero, {frame(-8), imm(static_cast<int32_t>(a.here() + 8))});
        a.op(op_div, {data(8), data(0), frame(-8)});
    }
    a.op(op_return);
    a.add_static({1, 2, 3});
    const std::vector<uint8_t> image = a.image();
    native_fake(0, [](uint8_t*, recomp_context* c) { c->r2 = 1; });
    // A fixed seed makes the mutations repeat from run to run, so the case number in a failure
    // message identifies the same script again.
    std::mt19937 rng(20251217);
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 300; i++) {
        // Starts from the unmodified image each time, so mutations do not pile up from one case to
        // the next.
        std::vector<uint8_t> m = image;
        const int flips = 1 + static_cast<int>(rng() % 6);
        // Replaces one to six bytes, though positions may repeat or a new byte may equal the old
        // one. The first 32 bytes are left alone so that the damage falls behind them.
        for (int f = 0; f < flips; f++) m[32 + rng() % (m.size() - 32)] = static_cast<uint8_t>(rng());
        game::write_bytes(rdram, image_at, m.data(), m.size());
        // Written after the mutated bytes so that these fields hold in every case: data starts at
        // 0x200 and the image ends at 0x210, leaving the 16 data bytes the script asked for.
        game::store(rdram, image_at, game::script_header::data_offset, 0x200);
        game::store(rdram, image_at, game::script_header::size, 0x210);
        const gpr sp = ctx.r29;
        run(image_at);
        // Whether the script finished or was stopped by a fault, the run must hand back the stack
        // pointer it was given.
        EXPECT_EQ(ctx.r29, sp) << "case " << i;
    }
    ::testing::internal::GetCapturedStderr();
}

} // namespace script_vm_test
