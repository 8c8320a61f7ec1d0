// The corpus run twice on the same seeded random registers and memory: once
// as native code from the live generator, once compiled from the source text
// the build wrote for it. Both must leave the same registers, memory and
// calls, bit for bit, in both FR modes.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "corpus_fixture.h"
#include "mipsrecomp/operations.h"

namespace {

using test::mips::corpus_data;
using test::mips::corpus_data_size;

constexpr uint32_t stack_area = 0x100;  // bytes below sp the functions may touch

// A float of moderate size, so that every conversion stays in range.
uint32_t moderate_float(std::mt19937_64& random) {
    const uint32_t exponent = 127 - 20 + uint32_t(random() % 41);
    return uint32_t(random() & 0x807FFFFF) | exponent << 23;
}

// A double of moderate size whose low word is a moderate float too: every
// register reads as a sane single and a sane double.
uint64_t moderate_register(std::mt19937_64& random) {
    const uint64_t exponent = 1023 - 20 + random() % 41;
    const uint64_t high = (random() & 0x800FFFFF00000000) | exponent << 52;
    return high | moderate_float(random);
}

uint64_t random_gpr(std::mt19937_64& random) {
    static const uint64_t edges[] = {0, 1, ~0ull, 0xFFFFFFFF80000000, 0x7FFFFFFF, 0x8000000000000000, 5, 0xFFFFFFFFFFFFFFFB};
    switch (random() % 4) {
        case 0: return edges[random() % std::size(edges)];
        case 1: return random();
        default: return uint64_t(int64_t(int32_t(random())));
    }
}

class LiveDifferential : public test::mips::CorpusTest {
protected:
    struct Snapshot {
        recomp_context ctx;
        ptrdiff_t f_odd;
        std::vector<uint8_t> data, stack;
        std::vector<std::string> calls;
    };

    // Registers every function of one version at its address, for calls
    // through the lookup.
    void enter_version(recomp_func_t* const* functions) {
        for (size_t i = 0; i < context.functions.size(); i++) enter(context.functions[i].vram, functions[i]);
    }

    Snapshot run_from(const recomp_context& start, const std::vector<uint8_t>& data,
                      const std::vector<uint8_t>& stack, recomp_func_t* function) {
        ctx = start;
        ctx.f_odd = ctx.fr_mode ? &ctx.f1.u32l : &ctx.f0.u32h;
        std::memcpy(rdram + (corpus_data - 0x80000000), data.data(), data.size());
        std::memcpy(rdram + (stack_top - stack_area - 0x80000000), stack.data(), stack.size());
        corpus_text::calls().clear();
        function(rdram, &ctx);
        std::fesetround(FE_TONEAREST);
        Snapshot s{ctx, ctx.f_odd - reinterpret_cast<uint32_t*>(&ctx), {}, {}, corpus_text::calls()};
        s.data.assign(rdram + (corpus_data - 0x80000000), rdram + (corpus_data - 0x80000000) + data.size());
        s.stack.assign(rdram + (stack_top - stack_area - 0x80000000), rdram + (stack_top - 0x80000000));
        return s;
    }
};

void expect_same(const recomp_context& live, const recomp_context& text) {
    const gpr* live_gprs = &live.r0;
    const gpr* text_gprs = &text.r0;
    for (int i = 0; i < 32; i++) EXPECT_EQ(live_gprs[i], text_gprs[i]) << "r" << i;
    const fpr* live_fprs = &live.f0;
    const fpr* text_fprs = &text.f0;
    for (int i = 0; i < 32; i++) EXPECT_EQ(live_fprs[i].u64, text_fprs[i].u64) << "f" << i;
    EXPECT_EQ(live.cop0_status, text.cop0_status);
    EXPECT_EQ(live.fr_mode, text.fr_mode);
}


TEST_F(LiveDifferential, NativeCodeMatchesTheSourceText) {
    std::mt19937_64 random(20240917);
    const int rounds = 150;
    for (size_t f = 0; f < context.functions.size(); f++) {
        const std::string& name = context.functions[f].name;
        for (int round = 0; round < rounds; round++) {
            recomp_context start{};
            gpr* gprs = &start.r0;
            for (int i = 1; i < 32; i++) gprs[i] = random_gpr(random);
            start.r29 = game::reg_of(stack_top);
            fpr* fprs = &start.f0;
            for (int i = 0; i < 32; i++) fprs[i].u64 = moderate_register(random);
            const bool fr = round % 2 == 0;
            start.cop0_status = fr ? RECOMP_STATUS_FR : 0;
            start.fr_mode = fr;
            std::vector<uint8_t> data(corpus_data_size), stack(stack_area);
            for (uint8_t& byte : data) byte = uint8_t(random());
            for (uint8_t& byte : stack) byte = uint8_t(random());

            enter_version(output.functions.data());
            const Snapshot live = run_from(start, data, stack, output.functions[f]);
            enter_version(corpus_text::functions);
            const Snapshot text = run_from(start, data, stack, corpus_text::functions[f]);

            SCOPED_TRACE(name + " round " + std::to_string(round) + (fr ? " (FR 1)" : " (FR 0)"));
            expect_same(live.ctx, text.ctx);
            EXPECT_EQ(live.f_odd, text.f_odd);
            EXPECT_EQ(live.data, text.data);
            EXPECT_EQ(live.stack, text.stack);
            EXPECT_EQ(live.calls, text.calls);
            if (HasFailure()) return;
        }
    }
}

// The corpus is only worth its name while it keeps every table row.
TEST_F(LiveDifferential, CorpusUsesEveryTableRow) {
    std::vector<mipsrecomp::InstructionId> used;
    for (const mipsrecomp::Function& function : context.functions) {
        for (size_t i = 0; i < function.words.size(); i++) {
            used.push_back(mipsrecomp::Instruction(__builtin_bswap32(function.words[i]), function.vram + 4 * uint32_t(i))
                               .instruction_id());
        }
    }
    auto expect_all = [&](const auto& table) {
        for (const auto& [id, record] : table) {
            EXPECT_NE(std::find(used.begin(), used.end(), id), used.end()) << mipsrecomp::instruction_name(id);
        }
    };
    expect_all(mipsrecomp::binary_op_table());
    expect_all(mipsrecomp::unary_op_table());
    expect_all(mipsrecomp::branch_op_table());
    expect_all(mipsrecomp::store_op_table());
}

}  // namespace
