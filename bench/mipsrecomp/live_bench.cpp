// The live recompiler's two speeds. Recompiling: a synthetic mod of 50,000
// instructions through the live generator, against writing the same mod as
// source text. Running: the corpus's loop kernel as live native code,
// against the same function compiled from its source text (goal: within 2x).
#include <benchmark/benchmark.h>

#include <ostream>
#include <string>
#include <vector>

#include "live_corpus.h"
#include "live_corpus_text.h"
#include "mipsrecomp/c_generator.h"
#include "mipsrecomp/live_generator.h"
#include "support/mips_assembler.h"

namespace {

using namespace mipsrecomp;

constexpr int mod_functions = 500;
constexpr int function_size = 100;  // instructions

// Each function: a frame, plain operations of every kind, a loop, a call to
// the next function and a return.
std::string synthetic_function(int n) {
    static const char* const filler[] = {
        "addu $t0, $t1, $t2", "sll $t3, $t0, 2",     "lw $t4, 8($a0)",       "sw $t4, 12($a1)",
        "add.s $f0, $f2, $f4", "mult $t0, $t1",      "mflo $t5",             "sltiu $at, $t5, 100",
        "andi $t6, $t5, 3",   "lwl $t7, 1($a0)",     "cvt.s.w $f6, $f8",     "ldc1 $f10, 16($a0)",
        "dsll32 $t8, $t0, 3", "div $t0, $t1",        "lui $t9, 0x8001",      "c.lt.s $f0, $f2",
    };
    const std::string f = "f" + std::to_string(n);
    std::string s = f + ": addiu $sp, $sp, -24\n    sw $ra, 16($sp)\n";
    for (int i = 0; i < function_size - 10; i++) s += std::string("    ") + filler[(n + i) % std::size(filler)] + "\n";
    s += f + "_loop: addiu $t0, $t0, -1\n    bne $t0, $zero, " + f + "_loop\n    nop\n";
    s += "    jal f" + std::to_string((n + 1) % mod_functions) + "\n    nop\n";
    s += "    lw $ra, 16($sp)\n    jr $ra\n    addiu $sp, $sp, 24\n";
    return s;
}

struct SyntheticMod {
    Context context;
    size_t instructions = 0;

    SyntheticMod() {
        test::mips::RecompilerDecoding decoding;
        std::string source;
        for (int n = 0; n < mod_functions; n++) source += synthetic_function(n);
        const test::mips::Assembly code = test::mips::assemble(source, 0x81000000);
        test::mips::add_section(context, 0x81000000, code.words);
        for (int n = 0; n < mod_functions; n++) {
            test::mips::add_function(context, 0, code.address("f" + std::to_string(n)), function_size,
                                     "f" + std::to_string(n));
        }
        instructions = code.words.size();
    }
};

const SyntheticMod& synthetic_mod() {
    static const SyntheticMod mod;
    return mod;
}

void BM_LiveRecompileMod(benchmark::State& state) {
    test::mips::RecompilerDecoding decoding;
    const SyntheticMod& mod = synthetic_mod();
    std::ostream text(nullptr);
    StaticFunctionLists statics;
    for (auto _ : state) {
        LiveGenerator generator(mod.context.functions.size(), LiveGeneratorInputs{});
        for (size_t i = 0; i < mod.context.functions.size(); i++) {
            recompile_function_live(generator, mod.context, i, text, statics, true);
        }
        LiveRecompilerOutput output = finish_live_output(generator);
        if (!output.good) return state.SkipWithError(generator.failure().c_str());
        benchmark::DoNotOptimize(output.functions.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(mod.instructions));
}
BENCHMARK(BM_LiveRecompileMod)->Unit(benchmark::kMillisecond);

// The reference: the same mod written as source text to nowhere.
void BM_TextRecompileMod(benchmark::State& state) {
    test::mips::RecompilerDecoding decoding;
    const SyntheticMod& mod = synthetic_mod();
    std::ostream text(nullptr);
    StaticFunctionLists statics;
    for (auto _ : state) {
        for (size_t i = 0; i < mod.context.functions.size(); i++) {
            benchmark::DoNotOptimize(recompile_function_text(mod.context, i, text, statics));
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(mod.instructions));
}
BENCHMARK(BM_TextRecompileMod)->Unit(benchmark::kMillisecond);

// The corpus translated live once, and a small console to run it on.
struct Kernel {
    Context context;
    std::unique_ptr<LiveGenerator> generator;
    LiveRecompilerOutput output;
    size_t index = 0;
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x20000);
    recomp_context ctx{};

    Kernel() {
        test::mips::RecompilerDecoding decoding;
        test::mips::build_live_corpus(context);
        LiveGeneratorInputs inputs;
        inputs.trigger_event = corpus_text::recomp_trigger_event;
        generator = std::make_unique<LiveGenerator>(context.functions.size(), inputs);
        std::ostream text(nullptr);
        StaticFunctionLists statics;
        for (size_t i = 0; i < context.functions.size(); i++) {
            recompile_function_live(*generator, context, i, text, statics, true);
            if (context.functions[i].name == "corpus_kernel") index = i;
        }
        output = finish_live_output(*generator);
        ctx.f_odd = &ctx.f1.u32l;
    }
    // Console memory at 0x80000000 is the start of `memory`.
    uint8_t* rdram() { return memory.data(); }
};

Kernel& kernel() {
    static Kernel k;
    return k;
}

void run_kernel(benchmark::State& state, recomp_func_t* function) {
    Kernel& k = kernel();
    if (!k.output.good) return state.SkipWithError(k.generator->failure().c_str());
    for (auto _ : state) {
        function(k.rdram(), &k.ctx);
        benchmark::DoNotOptimize(k.ctx.r2);
    }
    state.SetItemsProcessed(state.iterations() * 1000);  // loop iterations
}

void BM_KernelLive(benchmark::State& state) { run_kernel(state, kernel().output.functions[kernel().index]); }
BENCHMARK(BM_KernelLive);

void BM_KernelText(benchmark::State& state) { run_kernel(state, corpus_text::functions[kernel().index]); }
BENCHMARK(BM_KernelText);

}  // namespace
