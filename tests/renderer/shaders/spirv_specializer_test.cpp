/*
 * Runs SpirvSpecializer::specialize on parsed programs with chosen constant values and judges the
 * result by its words: which branches, labels, constants and phis are left. The fixture class
 * holds the input words and the module parsed from them, and the two must belong together, because
 * ids are looked up by name in the input and then searched for in the output. Most tests go
 * through runValid, which also validates the program; those that expect an error use run. Two
 * builders assemble programs around a single operation, so that a wrong fold or a lost operand
 * shows up in the control flow or in validation.
 */
#include "shaders/spirv_specializer.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>
#include <spirv-tools/libspirv.hpp>
#include <spirv/unified1/spirv.hpp>

#include "spirv_words.h"

namespace {

using Prism::SpecConstantValue;
using Prism::SpirvModule;
using Prism::SpirvSpecializer;
using namespace spirv_test;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// What one call gave: its verdict, its entire stderr text and the output words, which are filled
// in whatever the verdict was.
struct Specialised {
    bool ok = false;
    std::string errors;
    std::vector<uint32_t> words;
};

class SpecializerTest : public testing::Test {
protected:
    // Has to be the program `module` was parsed from; a test that sets it without load() must
    // parse it as well.
    std::vector<uint32_t> input;
    SpirvModule module;

    // Only for fixtures that parse without error. The ASSERT leaves just this function, so after a
    // failure the test body still goes on.
    void load(const char* fixture) {
        input = loadFixture(fixture);
        ASSERT_TRUE(module.parse(input.data(), input.size() * 4));
    }

    // Expects nothing itself, so that tests of failing input can look at the verdict and the
    // message. The capture spans only the specialiser call and is ended before returning, which
    // lets a test call this repeatedly.
    Specialised run(const std::vector<SpecConstantValue>& values, bool optimize = true) {
        std::vector<uint8_t> output;
        CaptureStderr();
        Specialised result;
        result.ok = SpirvSpecializer::specialize(module, values.data(), uint32_t(values.size()), output, optimize);
        result.errors = GetCapturedStderr();
        result.words = toWords(output);
        return result;
    }

    // Runs and expects a valid program with the input's header.
    std::vector<uint32_t> runValid(const std::vector<SpecConstantValue>& values, bool optimize = true) {
        Specialised result = run(values, optimize);
        EXPECT_TRUE(result.ok) << result.errors;
        EXPECT_EQ(result.errors, "");
        EXPECT_GE(result.words.size(), 5u);
        // Guards the comparison below, which would read past the end of a shorter output. The
        // expectations here don't stop the test, as the function has to return a value.
        if (result.words.size() >= 5) {
            EXPECT_TRUE(std::equal(input.begin(), input.begin() + 5, result.words.begin()));
        }
        // The header can be right while the body is not, for instance when a deleted id is still
        // used; the validator finds that, and the disassembly is printed with the failure.
        const std::string problems = validate(result.words);
        EXPECT_EQ(problems, "") << disassemble(result.words);
        return result.words;
    }

    // Searches the input because the optimised output has no OpName left. It works for the output
    // too, since surviving instructions keep their ids.
    uint32_t named(const char* name) { return idNamed(input, name); }
};

// The instruction that follows the first one with `opcode`.
const Instruction* after(const std::vector<Instruction>& list, uint32_t opcode) {
    // Writing i + 1 < size leaves out the last instruction, which has no successor, and copes with
    // an empty list, where size - 1 would wrap around. The pointer returned is into `list` and
    // lives as long as it does.
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        if (list[i].opcode == opcode) {
            return &list[i + 1];
        }
    }
    return nullptr;
}

const Instruction* first(const std::vector<Instruction>& list, uint32_t opcode) {
    for (const Instruction& inst : list) {
        if (inst.opcode == opcode) {
            return &inst;
        }
    }
    return nullptr;
}

bool hasLabel(const std::vector<Instruction>& list, uint32_t id) {
    for (const Instruction& inst : list) {
        // Word 1 of OpLabel is the block's own id.
        if (inst.opcode == spv::OpLabel && inst.words[1] == id) {
            return true;
        }
    }
    return false;
}

TEST_F(SpecializerTest, IfOnAConstantKeepsOneSideAndRepairsThePhi) {
    load("if_phi");
    struct Case {
        uint32_t value;
        const char* taken;
        const char* dropped;
        uint32_t keptConstant;
        uint32_t droppedConstant;
    };
    // Value 0 makes the condition false and keeps "second" with its constant 5678; value 1 keeps
    // "first" with 1234.
    for (const Case c : {Case{0, "second", "first", 5678, 1234}, Case{1, "first", "second", 1234, 5678}}) {
        SCOPED_TRACE(c.taken);
        const std::vector<uint32_t> out = runValid({{0, {c.value}}});
        const std::vector<Instruction> list = instructions(out);
        // The branch replaces the selection merge, right after the load.
        const Instruction* branch = after(list, spv::OpLoad);
        ASSERT_NE(branch, nullptr);
        // OpBranch is two words long: the length and opcode, then the target label.
        EXPECT_EQ(branch->words, (std::vector<uint32_t>{(2u << 16) | spv::OpBranch, named(c.taken)}));
        // The merge has to go together with the conditional branch, as SPIR-V allows a selection
        // merge only directly before a conditional branch or a switch.
        EXPECT_EQ(countOpcode(out, spv::OpSelectionMerge), 0u);
        EXPECT_EQ(countOpcode(out, spv::OpBranchConditional), 0u);
        EXPECT_FALSE(hasLabel(list, named(c.dropped)));
        EXPECT_TRUE(hasLabel(list, named(c.taken)));
        // The dead side's value and the constant only it used are gone.
        EXPECT_EQ(countOpcode(out, spv::OpIAdd) + countOpcode(out, spv::OpIMul), 1u);
        EXPECT_TRUE(hasConstant(out, c.keptConstant));
        EXPECT_FALSE(hasConstant(out, c.droppedConstant));
        const Instruction* phi = first(list, spv::OpPhi);
        ASSERT_NE(phi, nullptr);
        // A phi has three words (opcode, type, result) and then a value and parent pair for each
        // incoming block. One live parent gives 3 + 2 = 5 words, with the parent in word 4; two
        // would give 7.
        ASSERT_EQ(phi->words.size(), 5u);
        EXPECT_EQ(phi->words[4], named(c.taken));
        EXPECT_EQ(countOpcode(out, spv::OpName), 0u);
        EXPECT_EQ(countOpcode(out, spv::OpSpecConstantTrue), 0u);
    }
}

TEST_F(SpecializerTest, WithoutOptimisingOnlyTheConstantsChange) {
    load("if_phi");
    const std::vector<uint32_t> out = runValid({{0, {0}}}, false);
    // Expected: the input with the constant turned plain and its SpecId
    // decoration removed; names and both sides stay.
    std::vector<uint32_t> expected(input.begin(), input.begin() + 5);
    for (const Instruction& inst : instructions(input)) {
        // Word 2 of OpDecorate is the decoration, after the target id.
        if (inst.opcode == spv::OpDecorate && inst.words[2] == spv::DecorationSpecId) {
            continue;
        }
        std::vector<uint32_t> words = inst.words;
        if (inst.opcode == spv::OpSpecConstantTrue) {
            // Only the opcode half is replaced. OpSpecConstantTrue and OpConstantFalse are both
            // three words, so the length half stays right; the declared default is true and the
            // value given is 0, hence false.
            words[0] = (words[0] & 0xFFFF0000u) | spv::OpConstantFalse;
        }
        expected.insert(expected.end(), words.begin(), words.end());
    }
    // An exact match of all words, so a moved or renumbered instruction fails as well.
    EXPECT_EQ(out, expected);
}

TEST_F(SpecializerTest, SwitchOnAConstantJumpsToTheMatchingCaseOrTheDefault) {
    load("switch");
    struct Case {
        uint32_t selector;
        const char* target;
        uint32_t storedConstant;
    };
    // Selectors 1 and 2 have a case of their own; 7 has none and falls to the default.
    const Case cases[] = {{1, "caseOne", 77}, {2, "caseTwo", 88}, {7, "fallback", 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        const std::vector<uint32_t> out = runValid({{3, {c.selector}}});
        const std::vector<Instruction> list = instructions(out);
        const Instruction* sw = first(list, spv::OpSwitch);
        ASSERT_NE(sw, nullptr);
        // Opcode, selector and default label, with no case pairs after them. The matching case has
        // become the default, so control goes there whatever the selector holds.
        ASSERT_EQ(sw->words.size(), 3u);
        EXPECT_EQ(sw->words[2], named(c.target));
        // The stand-in selector is the program's first integer constant,
        // which survives even where its only other user died.
        EXPECT_EQ(sw->words[1], module.defaultSwitchOpConstantInt);
        EXPECT_TRUE(hasConstant(out, 77));
        // Unlike a folded if, the switch itself remains and still needs its merge.
        EXPECT_EQ(countOpcode(out, spv::OpSelectionMerge), 1u);
        for (const char* other : {"caseOne", "caseTwo", "fallback"}) {
            EXPECT_EQ(hasLabel(list, named(other)), other == std::string(c.target)) << other;
        }
        EXPECT_EQ(countOpcode(out, spv::OpStore), 1u);
        // 77 is not in this loop because it survives in each case as the selector.
        for (uint32_t value : {88u, 99u}) {
            EXPECT_EQ(hasConstant(out, value), value == c.storedConstant) << value;
        }
    }
}

TEST_F(SpecializerTest, DivisionWithoutAValueIsLeftToTheProgram) {
    load("division");
    struct Case {
        int32_t dividend;
        int32_t divisor;
        bool folded;
    };
    // 10 / 0 has no result, and INT_MIN / -1 would be 2147483648, one more than a 32-bit int can
    // hold. Evaluating either in C++ would be undefined, so the division and the branch that
    // depends on it must stay.
    const Case cases[] = {{10, 0, false}, {INT_MIN, -1, false}, {10, 2, true}, {-10, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dividend) + " / " + std::to_string(c.divisor));
        const std::vector<uint32_t> out = runValid({{0, {uint32_t(c.dividend)}}, {1, {uint32_t(c.divisor)}}});
        // A folded branch leaves one side and its single store; an unfolded one keeps both sides,
        // each with a store.
        EXPECT_EQ(countOpcode(out, spv::OpBranchConditional), c.folded ? 0u : 1u);
        EXPECT_EQ(countOpcode(out, spv::OpStore), c.folded ? 1u : 2u);
    }
}

TEST_F(SpecializerTest, LoopCarriedValuesStayWhileOtherBranchesFold) {
    // load() can't be used, because parsing reports the cycle as a failure. The specialiser is
    // then expected to work from the partial order the module still holds.
    input = loadFixture("loop_phi");
    CaptureStderr();
    EXPECT_FALSE(module.parse(input.data(), input.size() * 4));
    GetCapturedStderr();
    for (uint32_t useCounter : {0u, 1u}) {
        SCOPED_TRACE(useCounter);
        const std::vector<uint32_t> out = runValid({{0, {useCounter}}});
        // Loop and phi stay for either value: the carried value is not known, so nothing that
        // depends on it may be folded.
        EXPECT_EQ(countOpcode(out, spv::OpLoopMerge), 1u);
        EXPECT_EQ(countOpcode(out, spv::OpPhi), 1u);
        EXPECT_EQ(countOpcode(out, spv::OpStore), 1u);
        // Without the counter, the value computed from it for the store dies.
        EXPECT_EQ(countOpcode(out, spv::OpIAdd), useCounter ? 2u : 1u);
        // 77 takes the counter's place when useCounter is 0; with 1 nothing uses it and it is
        // removed.
        EXPECT_EQ(hasConstant(out, 77), useCounter == 0);
    }
}

TEST_F(SpecializerTest, APhiOfConstantsFromTwoLiveBlocksStaysUnknown) {
    load("phi_of_constants");
    // No values are passed, so the only thing that could tempt the specialiser to fold is the phi
    // with its constant inputs.
    const std::vector<uint32_t> out = runValid({});
    const std::vector<Instruction> list = instructions(out);
    // Which input the phi takes depends on the block that ran. Taking either constant as its value
    // would fold the second branch and drop "yes" or "no" along with a store.
    EXPECT_EQ(countOpcode(out, spv::OpBranchConditional), 2u);
    EXPECT_TRUE(hasLabel(list, named("yes")));
    EXPECT_TRUE(hasLabel(list, named("no")));
    EXPECT_EQ(countOpcode(out, spv::OpStore), 2u);
}

TEST_F(SpecializerTest, ConstantValuesAreCheckedAgainstTheDeclaration) {
    load("spec_ids");
    struct Case {
        const char* label;
        std::vector<SpecConstantValue> values;
        const char* message;
    };
    // In the last case the first entry has already turned the constant into a plain OpConstant,
    // opcode 43, so the second entry finds nothing left to specialise and the whole call fails.
    const Case cases[] = {
        {"two words for a 32-bit constant", {{7, {1, 2}}},
         "Optimization error. Value count for specialization constant 7 differs from the expected size.\n"},
        {"no value for a boolean", {{0, {}}},
         "Optimization error. Value count for specialization constant 0 differs from the expected size.\n"},
        {"the same id twice", {{7, {1}}, {7, {2}}}, "Optimization error. Can't patch opCode 43.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // All cases share one parsed module, so a failed run must leave it fit for the next.
        const Specialised result = run(c.values);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.errors, c.message);
    }
}

TEST_F(SpecializerTest, UndeclaredIdsChangeNothing) {
    load("spec_ids");
    // The baseline is a run without values and not the input itself, since optimising alone may
    // already change the program.
    const std::vector<uint32_t> untouched = runValid({});
    // Id 3 lies in the gap between the declared ids 0 and 7, while 100 is beyond the end of the
    // table; both have to be ignored without an error.
    EXPECT_EQ(runValid({{3, {5}}, {100, {1}}}), untouched);
    // A constant that gets no value stays specialisable.
    EXPECT_EQ(countOpcode(untouched, spv::OpSpecConstant), 1u);
    // Declared ones become plain constants with the given words.
    const std::vector<uint32_t> out = runValid({{7, {42}}, {0, {0}}});
    EXPECT_TRUE(hasConstant(out, 42));
    // A boolean takes one word like the others, and 0 selects the false opcode.
    EXPECT_EQ(countOpcode(out, spv::OpConstantFalse), 1u);
    EXPECT_EQ(countOpcode(out, spv::OpDecorate), 0u);
}

// One operation over the specialization constants %a and %b (32-bit
// unsigned), %p and %q (booleans) and %ai (32-bit signed), compared with
// its expected value; the comparison decides a branch, so the block left
// tells what the specialiser computed.
std::vector<uint32_t> operationProgram(const std::string& operation, const std::string& comparison,
                                       const std::string& expected) {
    // `operation` and `expected` are right-hand sides, placed after "%r =" and "%expected =",
    // while `comparison` is a bare opcode whose type and operands are added here. The blocks do
    // nothing but exist: their labels, named through OpName for the lookup, are the result of the
    // test.
    const std::string text = R"(
               OpCapability Shader
               OpMemoryModel Logical GLSL450
               OpEntryPoint GLCompute %main "main"
               OpExecutionMode %main LocalSize 1 1 1
               OpName %yes "yes"
               OpName %no "no"
               OpDecorate %a SpecId 0
               OpDecorate %b SpecId 1
               OpDecorate %p SpecId 2
               OpDecorate %q SpecId 3
               OpDecorate %ai SpecId 4
       %void = OpTypeVoid
     %fnType = OpTypeFunction %void
       %bool = OpTypeBool
       %uint = OpTypeInt 32 0
        %int = OpTypeInt 32 1
       %true = OpConstantTrue %bool
      %false = OpConstantFalse %bool
          %a = OpSpecConstant %uint 0
          %b = OpSpecConstant %uint 0
          %p = OpSpecConstantTrue %bool
          %q = OpSpecConstantTrue %bool
         %ai = OpSpecConstant %int 0
   %expected = )" + expected + R"(
       %main = OpFunction %void None %fnType
      %entry = OpLabel
          %r = )" + operation + R"(
       %same = )" + comparison + R"( %bool %r %expected
               OpSelectionMerge %merge None
               OpBranchConditional %same %yes %no
        %yes = OpLabel
               OpBranch %merge
         %no = OpLabel
               OpBranch %merge
      %merge = OpLabel
               OpReturn
               OpFunctionEnd
)";
    std::vector<uint32_t> words;
    const spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_1);
    // A mistake in the text is reported here with the source printed; the caller then goes on with
    // whatever words there are.
    EXPECT_TRUE(tools.Assemble(text, &words)) << text;
    return words;
}

TEST_F(SpecializerTest, EveryOperationOnConstantsFoldsToItsValue) {
    struct Case {
        const char* operation;
        uint32_t a, b;
        bool p, q;
        uint32_t expected; // for a boolean result: 0 or 1
        // Selects how the result is compared and how the expected constant is written.
        bool boolean = false;
    };
    // The numbers are chosen to tell neighbouring operations apart. 0xFFFFFFF6 / 5 is 858993457
    // unsigned but -10 / 5 = -2, or 0xFFFFFFFE, signed. 0x10000 * 0x10001 is 0x100010000 and keeps
    // its low 32 bits, 0x10000. A shift by 33 counts as 33 & 31 = 1, which turns 0x80000000 into
    // 0x40000000. The ordering comparisons use 0xFFFFFFFF, the largest unsigned value but -1 as
    // signed.
    const Case cases[] = {
        {"OpIAdd %uint %a %b", 0xFFFFFFFFu, 2, false, false, 1},
        {"OpISub %uint %a %b", 5, 7, false, false, 0xFFFFFFFEu},
        {"OpIMul %uint %a %b", 0x10000u, 0x10001u, false, false, 0x10000u},
        {"OpUDiv %uint %a %b", 0xFFFFFFF6u, 5, false, false, 858993457u},
        {"OpSDiv %uint %a %b", 0xFFFFFFF6u, 5, false, false, 0xFFFFFFFEu},
        {"OpBitcast %uint %ai", 0, 0, false, false, 0xFFFFFFF9u},
        {"OpShiftRightLogical %uint %a %b", 0x80000000u, 33, false, false, 0x40000000u},
        {"OpShiftRightArithmetic %uint %a %b", 0x80000000u, 4, false, false, 0xF8000000u},
        {"OpShiftLeftLogical %uint %a %b", 3, 31, false, false, 0x80000000u},
        {"OpBitwiseOr %uint %a %b", 0xF0, 0x0F, false, false, 0xFF},
        {"OpBitwiseXor %uint %a %b", 0xFF, 0x0F, false, false, 0xF0},
        {"OpBitwiseAnd %uint %a %b", 0xF0, 0x3C, false, false, 0x30},
        {"OpNot %uint %a", 0x0F, 0, false, false, 0xFFFFFFF0u},
        {"OpSelect %uint %p %a %b", 11, 22, true, false, 11},
        {"OpSelect %uint %p %a %b", 11, 22, false, true, 22},
        {"OpIEqual %bool %a %b", 5, 5, false, false, 1, true},
        {"OpINotEqual %bool %a %b", 5, 5, false, false, 0, true},
        {"OpUGreaterThan %bool %a %b", 0xFFFFFFFFu, 1, false, false, 1, true},
        {"OpSGreaterThan %bool %a %b", 0xFFFFFFFFu, 1, false, false, 0, true},
        {"OpUGreaterThanEqual %bool %a %b", 5, 5, false, false, 1, true},
        {"OpSGreaterThanEqual %bool %a %b", 0xFFFFFFFFu, 0, false, false, 0, true},
        {"OpULessThan %bool %a %b", 0xFFFFFFFFu, 1, false, false, 0, true},
        {"OpSLessThan %bool %a %b", 0xFFFFFFFFu, 1, false, false, 1, true},
        {"OpULessThanEqual %bool %a %b", 6, 5, false, false, 0, true},
        {"OpSLessThanEqual %bool %a %b", 0xFFFFFFFFu, 0xFFFFFFFFu, false, false, 1, true},
        {"OpLogicalOr %bool %p %q", 0, 0, true, false, 1, true},
        {"OpLogicalAnd %bool %p %q", 0, 0, true, false, 0, true},
        {"OpLogicalNot %bool %p", 0, 0, true, false, 0, true},
        {"OpLogicalEqual %bool %p %q", 0, 0, true, false, 0, true},
        {"OpLogicalNotEqual %bool %p %q", 0, 0, true, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " with " + std::to_string(c.a) + ", " + std::to_string(c.b) +
                     (c.p ? ", true" : ", false") + (c.q ? ", true" : ", false"));
        // SPIR-V writes boolean constants as opcodes without a literal and compares them with
        // OpLogicalEqual, as OpIEqual takes integers only.
        const std::string expected = c.boolean ? (c.expected ? "OpConstantTrue %bool" : "OpConstantFalse %bool")
                                               : "OpConstant %uint " + std::to_string(c.expected);
        input = operationProgram(c.operation, c.boolean ? "OpLogicalEqual" : "OpIEqual", expected);
        module.clear();
        ASSERT_TRUE(module.parse(input.data(), input.size() * 4));
        // All five ids get a value although a row uses at most three. Id 4 is fixed at -7, whose
        // bits are 0xFFFFFFF9, the result the OpBitcast row expects.
        const Specialised result =
            run({{0, {c.a}}, {1, {c.b}}, {2, {c.p ? 1u : 0u}}, {3, {c.q ? 1u : 0u}}, {4, {uint32_t(-7)}}});
        ASSERT_TRUE(result.ok) << result.errors;
        // Separates two failures: a branch still present means the operation was not evaluated,
        // whereas a fold that leaves "no" means it was evaluated to a wrong value.
        EXPECT_EQ(countOpcode(result.words, spv::OpBranchConditional), 0u) << "not folded";
        const std::vector<Instruction> list = instructions(result.words);
        EXPECT_TRUE(hasLabel(list, named("yes")));
        EXPECT_FALSE(hasLabel(list, named("no")));
    }
}

// A value that a block the constant folds away uses, and that the operation
// under test uses after the merge: the specialiser must count that use too,
// or it deletes the value the operation still names.
std::vector<uint32_t> laterUseProgram(const std::string& declarations, const std::string& value,
                                      const std::string& deadUse, const std::string& liveUse) {
    // The condition is true in the case of interest, so the branch goes straight to %merge and
    // %dead disappears with `deadUse`. `declarations` must define %ptrLocal, the type of %local.
    // %loaded comes from a buffer, which keeps a value built from it from being folded to a
    // constant and so losing its uses.
    const std::string text = R"(
               OpCapability Shader
               OpMemoryModel Logical GLSL450
               OpEntryPoint GLCompute %main "main"
               OpExecutionMode %main LocalSize 1 1 1
               OpName %dead "dead"
               OpDecorate %useLater SpecId 0
               OpDecorate %Block Block
               OpMemberDecorate %Block 0 Offset 0
               OpDecorate %out DescriptorSet 0
               OpDecorate %out Binding 0
               OpDecorate %image DescriptorSet 0
               OpDecorate %image Binding 1
               OpDecorate %depthImage DescriptorSet 0
               OpDecorate %depthImage Binding 2
       %void = OpTypeVoid
     %fnType = OpTypeFunction %void
       %bool = OpTypeBool
       %uint = OpTypeInt 32 0
        %int = OpTypeInt 32 1
      %float = OpTypeFloat 32
     %v2uint = OpTypeVector %uint 2
      %v2int = OpTypeVector %int 2
    %v2float = OpTypeVector %float 2
     %v4uint = OpTypeVector %uint 4
      %Block = OpTypeStruct %uint
   %ptrBlock = OpTypePointer StorageBuffer %Block
    %ptrUint = OpTypePointer StorageBuffer %uint
        %out = OpVariable %ptrBlock StorageBuffer
     %uint_0 = OpConstant %uint 0
      %int_0 = OpConstant %int 0
    %float_0 = OpConstant %float 0
   %useLater = OpSpecConstantTrue %bool
    %storage = OpTypeImage %uint 2D 0 0 0 2 R32ui
 %ptrStorage = OpTypePointer UniformConstant %storage
      %image = OpVariable %ptrStorage UniformConstant
      %depth = OpTypeImage %float 2D 1 0 0 1 Unknown
%sampledDepth = OpTypeSampledImage %depth
 %ptrSampled = OpTypePointer UniformConstant %sampledDepth
 %depthImage = OpVariable %ptrSampled UniformConstant
     %origin = OpConstantComposite %v2int %int_0 %int_0
     %centre = OpConstantComposite %v2float %float_0 %float_0
)" + declarations + R"(
       %main = OpFunction %void None %fnType
      %entry = OpLabel
      %local = OpVariable %ptrLocal Function
       %slot = OpAccessChain %ptrUint %out %uint_0
     %loaded = OpLoad %uint %slot
      %value = )" + value + R"(
               OpSelectionMerge %merge None
               OpBranchConditional %useLater %merge %dead
       %dead = OpLabel
               )" + deadUse + R"(
               OpBranch %merge
      %merge = OpLabel
               )" + liveUse + R"(
               OpReturn
               OpFunctionEnd
)";
    std::vector<uint32_t> words;
    const spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_1);
    EXPECT_TRUE(tools.Assemble(text, &words)) << text;
    // The program is validated before it is specialised, so that a slip in the assembly text isn't
    // taken for damage done by the specialiser.
    EXPECT_EQ(validate(words), "") << text;
    return words;
}

TEST_F(SpecializerTest, OperandsOfImageAndBitFieldOperationsKeepTheirValues) {
    struct Case {
        const char* name;
        std::string declarations, value, deadUse, liveUse;
        // The operation under test, which must still be there once after folding.
        uint32_t opcode;
    };
    // %value is a different kind of operand in each: the bit count, last of four, in the insert;
    // the texel in the image write; the reference depth in the sample, where further image
    // operands follow it.
    const Case cases[] = {
        {"bit-field insert", "%ptrLocal = OpTypePointer Function %uint\n", "OpIAdd %uint %loaded %loaded",
         "OpStore %local %value", "%r = OpBitFieldInsert %uint %loaded %loaded %loaded %value\nOpStore %slot %r",
         spv::OpBitFieldInsert},
        {"image write", "%ptrLocal = OpTypePointer Function %v4uint\n",
         "OpCompositeConstruct %v4uint %loaded %loaded %loaded %loaded", "OpStore %local %value",
         "%written = OpLoad %storage %image\nOpImageWrite %written %origin %value", spv::OpImageWrite},
        {"depth-compared sample", "%ptrLocal = OpTypePointer Function %float\n", "OpConvertUToF %float %loaded",
         "OpStore %local %value",
         "%sampler = OpLoad %sampledDepth %depthImage\n"
         "%compared = OpImageSampleDrefExplicitLod %float %sampler %centre %value Lod %float_0\n"
         "%bits = OpConvertFToU %uint %compared\nOpStore %slot %bits",
         spv::OpImageSampleDrefExplicitLod},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input = laterUseProgram(c.declarations, c.value, c.deadUse, c.liveUse);
        module.clear();
        ASSERT_TRUE(module.parse(input.data(), input.size() * 4));
        // A value deleted too early would leave the operation naming an undefined id, which the
        // validation inside runValid reports.
        const std::vector<uint32_t> out = runValid({{0, {1}}});
        // Makes sure that the block really was folded away; with it still present, the count of
        // uses would not have been put to the test.
        EXPECT_FALSE(hasLabel(instructions(out), named("dead")));
        EXPECT_EQ(countOpcode(out, c.opcode), 1u);
    }
}

} // namespace
