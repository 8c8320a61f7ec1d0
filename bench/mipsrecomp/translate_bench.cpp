// Analysing and translating one 10,000-instruction function (100 blocks,
// each with a jump-table dispatch, a loop branch, a call and plain
// operations) with a generator that produces nothing, against decoding the
// same words alone. "allocations" counts heap allocations per translation:
// after the first, only each jump table's entry list should need one.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>

#include "mipsrecomp/translate.h"
#include "support/mips_assembler.h"
#include "kit/allocation_counter.h"

namespace {

using namespace mipsrecomp;

// Builds a synthetic MIPS function as assembly text, assembles it into a context and times its
// translation, with plain decoding of the same words as the baseline. The generator's overrides
// are all empty, so the translation time holds no cost of producing output. Both benchmarks read
// one shared fixture, built on first use and constant afterwards, and both count items in
// instructions, which makes their rates directly comparable.
class NullGenerator final : public Generator {
public:
    void generate_binary_op(const BinaryOp&, const InstructionOperands&) override {}
    void generate_unary_op(const UnaryOp&, const InstructionOperands&) override {}
    void generate_store_op(const StoreOp&, const InstructionOperands&) override {}
    void generate_function_start(std::string_view, size_t) override {}
    void generate_function_end() override {}
    void generate_call_by_address(uint32_t) override {}
    void generate_call_by_register(uint32_t) override {}
    void generate_call_reference_symbol(const Context&, uint16_t, size_t, uint32_t) override {}
    void generate_call_function(const Context&, size_t) override {}
    void generate_call_named(std::string_view) override {}
    void generate_goto(std::string_view) override {}
    void generate_label(std::string_view) override {}
    void generate_jump_table_addend(const JumpTable&, uint32_t) override {}
    void generate_branch_condition(const BranchOp&, const InstructionOperands&) override {}
    void generate_branch_close() override {}
    void generate_switch(const Context&, const JumpTable&, uint32_t) override {}
    void generate_switch_case(uint32_t, std::string_view) override {}
    void generate_switch_error(uint32_t, uint32_t) override {}
    void generate_switch_close() override {}
    void generate_return(const Context&, size_t) override {}
    void generate_fr_check(uint32_t) override {}
    void generate_nan_check(uint32_t, bool) override {}
    void generate_status_read(uint32_t) override {}
    void generate_status_write(uint32_t) override {}
    void generate_fpu_control_read(uint32_t) override {}
    void generate_fpu_control_write(uint32_t) override {}
    void generate_muldiv(InstructionId, uint32_t, uint32_t) override {}
    void generate_syscall(uint32_t) override {}
    void generate_break(uint32_t) override {}
    void generate_pause_self() override {}
    void generate_trigger_event(uint32_t) override {}
    void generate_comment(std::string_view) override {}
};

constexpr int blocks = 100;
// Instructions per block, counting the 12 fixed ones. Below 12 the filler loop adds nothing and a
// block stays 12 long.
constexpr int block_size = 100;

// Returns the text of block `i`. Labels carry the number, so block 3 owns b3, b3_c0 and b3_c1 and
// dispatches through table t3. The last filler falls through into the next block.
std::string block(int i) {
    const std::string b = "b" + std::to_string(i);
    // $t6 is a byte offset into the table, and the loaded entry replaces it as the jump target. A
    // nop fills the delay slots of jr and bne; the addu after jal fills that one.
    std::string s = b + ":  lui $at, %hi(t" + std::to_string(i) + ")\n" +
                    "    addu $at, $at, $t6\n"
                    "    lw $t6, %lo(t" + std::to_string(i) + ")($at)\n"
                    "    jr $t6\n"
                    "    nop\n" +
                    b + "_c0: addiu $v0, $v0, 1\n"
                        "    sw $v0, 16($sp)\n"
                        "    lw $v1, 16($sp)\n"
                        "    bne $v0, $v1, " + b + "_c0\n"
                        "    nop\n" +
                    b + "_c1: jal callee\n"
                        "    addu $a0, $v0, $v1\n";
    const char* filler[] = {"addu $t0, $t1, $t2", "sll $t3, $t0, 2",      "lw $t4, 8($a0)",
                            "sw $t4, 12($a1)",    "add.s $f0, $f2, $f4", "mult $t0, $t1",
                            "mflo $t5",           "sltiu $at, $t5, 100", "andi $t6, $t5, 3"};
    // Starts at 12 because the text above is 5 + 5 + 2 instructions, leaving 88 fillers. The first
    // is filler[12 % 9], the sw. A change to the fixed part must change this start too.
    for (int n = 12; n < block_size; n++) s += std::string("    ") + filler[n % std::size(filler)] + "\n";
    return s;
}

struct Fixture {
    Context context;
    size_t function = 0;
    std::vector<uint32_t> words;

    Fixture() {
        std::string source;
        for (int i = 0; i < blocks; i++) source += block(i);
        // Ends the big function with its own return, then places the callee directly behind it, so
        // the callee's address marks where the big function stops.
        source += "    jr $ra\n    nop\ncallee: jr $ra\n    nop\n";
        // The tables follow the callee, which keeps their data words out of the instruction count
        // below.
        for (int i = 0; i < blocks; i++) {
            const std::string b = "b" + std::to_string(i);
            source += "t" + std::to_string(i) + ": .word " + b + "_c0, " + b + "_c1\n";
        }
        const test::mips::Assembly code = test::mips::assemble(source, 0x80000000);
        // The section takes all the words, tables included, at the address they were assembled
        // for, so the label addresses in the code and tables match it.
        test::mips::add_section(context, 0x80000000, code.words);
        // Bytes to instructions: 100 blocks of 100 plus the final jr and nop give 10,002.
        const size_t count = (code.address("callee") - 0x80000000) / 4;
        function = test::mips::add_function(context, 0, 0x80000000, count, "big");
        test::mips::add_function(context, 0, code.address("callee"), 2, "callee");
        // Only the big function's words, without callee or tables, so decoding covers the same
        // instructions as the translation.
        words.assign(code.words.begin(), code.words.begin() + long(count));
    }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

void BM_AnalyseAndTranslate(benchmark::State& state) {
    test::mips::RecompilerDecoding decoding;
    const Fixture& f = fixture();
    NullGenerator generator;
    // A stream without a buffer is in a failed state, so anything written to it is discarded.
    std::ostream text(nullptr);
    StaticFunctionLists statics;
    // One untimed run proves that the function translates and lets reusable storage grow before
    // allocations are counted.
    if (!drive_live_recompile<Generator>(generator, f.context, f.function, text, statics, true)) {
        state.SkipWithError("the synthetic function does not translate");
        return;
    }
    // Read after the fixture and the first translation, so neither adds to the count.
    const size_t before = bench::allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(drive_live_recompile<Generator>(generator, f.context, f.function, text, statics, true));
    }
    state.counters["allocations"] =
        benchmark::Counter(double(bench::allocations.load() - before) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations() * int64_t(f.words.size()));
}
BENCHMARK(BM_AnalyseAndTranslate);

// The reference: decoding the same words into a reused list.
void BM_DecodeOnly(benchmark::State& state) {
    test::mips::RecompilerDecoding decoding;
    const Fixture& f = fixture();
    std::vector<Instruction> instructions;
    instructions.reserve(f.words.size());
    for (auto _ : state) {
        // Clearing keeps the reserved capacity, so the loop measures decoding without heap growth.
        instructions.clear();
        for (size_t i = 0; i < f.words.size(); i++) instructions.emplace_back(f.words[i], 0x80000000 + 4 * uint32_t(i));
        benchmark::DoNotOptimize(instructions.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(f.words.size()));
}
BENCHMARK(BM_DecodeOnly);

}  // namespace
