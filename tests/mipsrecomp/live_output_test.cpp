// The finished live output: functions, patchable calls to imports and game
// functions, jump tables of several functions, and shim stubs.
#include <gtest/gtest.h>

#include <vector>

#include "live_fixture.h"

class LiveOutput : public test::mips::LiveTest {};

namespace {

// Shared by the whole process, so a test must set it back to zero before it runs code that calls
// counted_import.
int import_calls = 0;
void counted_import(uint8_t*, recomp_context* ctx) {
    import_calls++;
    // Adds to r2 instead of setting it, so the final value shows how many calls ran one after the
    // other on the same register.
    ctx->r2 += 1;
}
void game_function_a(uint8_t*, recomp_context* ctx) { ctx->r2 = 0xA; }
void game_function_b(uint8_t*, recomp_context* ctx) { ctx->r2 = 0xB; }

}  // namespace

TEST_F(LiveOutput, ModWithoutFunctionsIsGoodAndEmpty) {
    ASSERT_TRUE(build());
    EXPECT_TRUE(output.functions.empty());
    EXPECT_EQ(output.num_reference_symbols(), 0u);
    output.set_imported_function(0, counted_import);  // no calls: nothing to patch
}

TEST_F(LiveOutput, OneImportBindingPatchesEveryCall) {
    const auto code = section(R"(
f:      addiu $sp, $sp, -24
        sw $ra, 16($sp)
        jal 0x80000000
        addiu $v0, $zero, 0
        jal 0x80000000
        nop
        jal 0x80000000
        nop
        lw $ra, 16($sp)
        jr $ra
        addiu $sp, $sp, 24
)");
    function(code, "f");
    context.register_dependency("library_mod");
    context.register_import("add_one", 0);
    // Instructions are 4 bytes long, so the three jal words of f lie at offsets 8, 16 and 24. The
    // relocations, not the 0x80000000 in the code, say that the calls go to import 0.
    for (uint32_t call : {8u, 16u, 24u}) {
        context.sections[0].relocs.push_back({code.address("f") + call, 0, 0, mipsrecomp::IMPORT_SECTION, 4, true});
    }
    ASSERT_TRUE(build()) << messages << generator->failure();
    EXPECT_EQ(output.num_reference_symbols(), 0u);
    output.set_imported_function(0, counted_import);
    import_calls = 0;
    run(0);
    EXPECT_EQ(import_calls, 3);
    // The delay slot of the first jal clears r2 before the import is entered, so three calls take
    // it from 0 to 3 whatever it held before.
    EXPECT_EQ(ctx.r2, 3u);
}

TEST_F(LiveOutput, ReferenceCallsArePatchedAgainAndTheLastAddressWins) {
    const auto code = section(R"(
f:      addiu $sp, $sp, -24
        sw $ra, 16($sp)
        jal 0x80000000
        nop
        lw $ra, 16($sp)
        jr $ra
        addiu $sp, $sp, 24
)");
    function(code, "f");
    context.reference_symbols.push_back({"game_function", 3, 0x120, true});
    // Offset 8 is the jal. The relocation carries the same section 3 and offset 0x120 as the
    // symbol above, and the output has to report that pair so that its user knows which address to
    // bind.
    context.sections[0].relocs.push_back({code.address("f") + 8, 0x120, 0, 3, 4, true});
    ASSERT_TRUE(build()) << messages << generator->failure();
    ASSERT_EQ(output.num_reference_symbols(), 1u);
    EXPECT_EQ(output.get_reference_symbol(0).section_index, 3u);
    EXPECT_EQ(output.get_reference_symbol(0).section_offset, 0x120u);
    output.set_reference_symbol_address(0, game_function_a);
    run(0);
    EXPECT_EQ(ctx.r2, 0xAu);
    // Bound a second time without a new build: the call in the finished code must follow the new
    // address.
    output.set_reference_symbol_address(0, game_function_b);
    run(0);
    EXPECT_EQ(ctx.r2, 0xBu);
}

TEST_F(LiveOutput, JumpTablesOfTwoFunctionsDispatchToTheirOwnLabels) {
    const auto code = section(R"(
f:      sll $t6, $a0, 2
        lui $at, %hi(table_f)
        addu $at, $at, $t6
        lw $t6, %lo(table_f)($at)
        jr $t6
        nop
f0:     jr $ra
        addiu $v0, $zero, 100
f1:     jr $ra
        addiu $v0, $zero, 101
g:      sll $t6, $a0, 2
        lui $at, %hi(table_g)
        addu $at, $at, $t6
        lw $t6, %lo(table_g)($at)
        jr $t6
        nop
g0:     jr $ra
        addiu $v0, $zero, 200
g1:     jr $ra
        addiu $v0, $zero, 201
g2:     jr $ra
        addiu $v0, $zero, 202
end:
table_f: .word f0, f1
table_g: .word g0, g1, g2
)");
    function(code, "f", "g");
    // The end label stops g before the two tables, which are data and not instructions.
    function(code, "g", "end");
    ASSERT_TRUE(build()) << messages << generator->failure();
    for (uint32_t index = 0; index < 3; index++) {
        ctx.r4 = index;
        // table_f has two entries and table_g follows it directly, so index 2 would make f load
        // the address of g0.
        if (index < 2) {
            run(0);
            EXPECT_EQ(ctx.r2, 100 + index);
        }
        run(1);
        EXPECT_EQ(ctx.r2, 200 + index);
    }
}

TEST_F(LiveOutput, CallToAFunctionNeverTranslatedIsNotGood) {
    const auto code = section(R"(
f:      j g
        nop
g:      jr $ra
        nop
)");
    function(code, "f", "g");
    function(code, "g");
    // Done by hand instead of through build(), so that only function 0 is translated although the
    // generator is sized for both.
    generator = std::make_unique<mipsrecomp::LiveGenerator>(context.functions.size(), inputs);
    std::ostringstream text;
    mipsrecomp::StaticFunctionLists statics;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(mipsrecomp::recompile_function_live(*generator, context, 0, text, statics, true));
    testing::internal::GetCapturedStdout();
    output = mipsrecomp::finish_live_output(*generator);
    // Translating f succeeds, since g could still follow. The jump to g counts as a call, and only
    // finishing the output finds that its target has no code.
    EXPECT_FALSE(output.good);
    EXPECT_TRUE(output.functions.empty());
    EXPECT_EQ(generator->failure(), "f: a call to a function that was never translated");
}

namespace {

struct StubCall {
    uint8_t* rdram;
    recomp_context* ctx;
    uint64_t value;
};
std::vector<StubCall> stub_calls;
void stub_target(uint8_t* rdram, recomp_context* ctx, uint64_t value) {
    stub_calls.push_back({rdram, ctx, value});
    // Hands the value back in r2, where the calling code can go on working with it.
    ctx->r2 = value;
}

}  // namespace

TEST_F(LiveOutput, ShimStubPassesItsValueAndReturnsToItsCaller) {
    mipsrecomp::ShimStub stub;
    ASSERT_TRUE(mipsrecomp::build_shim_stub(stub, stub_target, 0x1234));
    ASSERT_NE(stub.entry, nullptr);

    // Called from generated code, which goes on after the call.
    const auto code = section(R"(
f:      addiu $sp, $sp, -24
        sw $ra, 16($sp)
        lui $t9, 0x8050
        jalr $t9
        nop
        addiu $v1, $v0, 1
        lw $ra, 16($sp)
        jr $ra
        addiu $sp, $sp, 24
)");
    function(code, "f");
    ASSERT_TRUE(build()) << messages << generator->failure();
    // The address that lui $t9, 0x8050 builds in f. It has to be entered before the run, because
    // jalr finds its target by this address.
    enter(0x80500000, stub.entry);
    stub_calls.clear();
    run(0);
    ASSERT_EQ(stub_calls.size(), 1u);
    EXPECT_EQ(stub_calls[0].rdram, rdram);
    EXPECT_EQ(stub_calls[0].ctx, &ctx);
    EXPECT_EQ(stub_calls[0].value, 0x1234u);
    // f adds 1 to the returned 0x1234 after the jalr, so 0x1235 shows that control came back into
    // f.
    EXPECT_EQ(ctx.r3, 0x1235u);

    const size_t in_use = mipsrecomp::jit::executable_memory_in_use();
    mipsrecomp::free_shim_stub(stub);
    EXPECT_LT(mipsrecomp::jit::executable_memory_in_use(), in_use);
    EXPECT_FALSE(stub.code);
    EXPECT_EQ(stub.entry, nullptr);
}
