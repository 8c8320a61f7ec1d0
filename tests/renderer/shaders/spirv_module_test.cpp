/*
 * Feeds SPIR-V word streams, read from named fixtures and often altered by a single edit, to
 * SpirvModule::parse, then checks the verdict, the exact text on stderr and the tables left in the
 * module. A table of cases covers acceptance and rejection; the later tests read back
 * specializations, decorations, phis and the instruction order. Those tables hold indices into
 * module.instructions, whose wordIndex leads back to the words, so a test keeps its word vector
 * beside the module. Two helpers walk the dependency lists the module recorded and judge its order
 * against them.
 */
#include "shaders/spirv_module.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <spirv/unified1/spirv.hpp>

#include "spirv_words.h"

namespace {

using Prism::SpirvModule;
using spirv_test::idNamed;
using spirv_test::loadFixture;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

struct ParseCase {
    const char* label;
    const char* fixture;
    // Edits the fixture's words in place and may change their number; null parses the fixture as
    // it is.
    std::function<void(std::vector<uint32_t>&)> change;
    bool parses;
    // Compared with the entire stderr text, so an additional line fails the case; empty demands
    // silence.
    const char* message;
};

// The index of the first instruction with `opcode`, as a word position.
size_t wordOf(const std::vector<uint32_t>& words, uint32_t opcode) {
    // Instructions start after the five header words, and the upper half of an instruction's first
    // word is its length. The walk relies on intact lengths, since a length of zero would never
    // advance it; the edits therefore call this before they damage anything.
    for (size_t pos = 5; pos < words.size(); pos += words[pos] >> 16) {
        if ((words[pos] & 0xFFFF) == opcode) {
            return pos;
        }
    }
    // A function that returns a value can't use the ASSERT macros, so the failure is recorded and
    // the caller goes on with position 0, the start of the header.
    ADD_FAILURE() << "no opcode " << opcode;
    return 0;
}

// In these edits w[0] is the magic number, w[1] the version and w[3] the id bound, which each id
// must stay below. A word pushed onto the 39 of "minimal" lands at index 39, the position the
// malformed-instruction messages give.
const ParseCase parseCases[] = {
    {"too short", "minimal", [](auto& w) { w.resize(4); }, false, "Not enough words in SPIR-V.\n"},
    {"header only", "minimal", [](auto& w) { w.resize(5); }, true, ""},
    {"wrong magic", "minimal", [](auto& w) { w[0] = 0x03022307; }, false, "Invalid SPIR-V Magic Number on header.\n"},
    {"version 1.6", "minimal", [](auto& w) { w[1] = 0x10600; }, true, ""},
    {"version 1.7", "minimal", [](auto& w) { w[1] = 0x10700; }, false,
     "SPIR-V Version is too new for the library. Max version for the library is 0x10600.\n"},
    {"constant expression", "spec_constant_op", nullptr, false, "OpSpecConstantOp is not supported yet.\n"},
    {"constant composite", "spec_constant_composite", nullptr, false,
     "OpSpecConstantComposite is not supported yet.\n"},
    {"switch without integer constant", "switch_spec_only", nullptr, false,
     "Unable to find an OpConstantInt to use as replacement for switches. Adding this instruction automatically is "
     "not supported yet.\n"},
    // Ids: main 1, void 2, function type 3, entry label 4; 39 words.
    {"result id beyond bound", "minimal", [](auto& w) { w[3] = 3; }, false,
     "SPIR-V Parsing error. Invalid Result ID: 3.\n"},
    {"undefined operand", "minimal",
     [](auto& w) {
         // Word 4 of OpFunction names its function type. It gets the old bound, 5, and then the
         // bound rises to 6: id 5 is now in range but defined nowhere, so the complaint is about a
         // missing result and not about the range. The bound must be read before it is raised.
         w[wordOf(w, spv::OpFunction) + 4] = w[3];
         w[3] += 1;
     },
     false, "SPIR-V Parsing error. Result 5 is not valid.\n"},
    {"undefined result type", "minimal",
     [](auto& w) {
         // The same step for word 1, the result type, which is reported in the same way when it is
         // in range but undefined.
         w[wordOf(w, spv::OpFunction) + 1] = w[3];
         w[3] += 1;
     },
     false, "SPIR-V Parsing error. Result 5 is not valid.\n"},
    {"result type beyond bound", "minimal", [](auto& w) { w[wordOf(w, spv::OpFunction) + 1] = 1000; }, false,
     "SPIR-V Parsing error. Invalid Type ID: 1000.\n"},
    {"zero word count", "minimal", [](auto& w) { w.push_back(0); }, false,
     "SPIR-V Parsing error. Malformed instruction at word 39.\n"},
    {"instruction past the end", "minimal", [](auto& w) { w.push_back((4u << 16) | spv::OpConstant); }, false,
     "SPIR-V Parsing error. Malformed instruction at word 39.\n"},
    {"result word missing", "minimal", [](auto& w) { w.push_back((1u << 16) | spv::OpTypeVoid); }, false,
     "SPIR-V Parsing error. Malformed instruction at word 39.\n"},
    {"unsupported instruction", "minimal", [](auto& w) { w.insert(w.begin() + 5, (1u << 16) | spv::OpNop); }, false,
     "OpNop is not supported yet.\n"},
    {"unknown instruction", "minimal", [](auto& w) { w.insert(w.begin() + 5, (1u << 16) | 0xFFFFu); }, false,
     "Opcode 65535 is not supported yet.\n"},
    {"operand beyond bound", "minimal", [](auto& w) { w[wordOf(w, spv::OpFunction) + 4] = 1000; }, false,
     "SPIR-V Parsing error. Invalid Operand ID: 1000.\n"},
    {"merge naming no blocks", "minimal",
     [](auto& w) {
         // A four-word OpLoopMerge with merge block 1000, continue target 1001 and no loop
         // control. Both ids are beyond the bound; the message names the first.
         w.insert(w.begin() + long(wordOf(w, spv::OpReturn)), {(4u << 16) | spv::OpLoopMerge, 1000, 1001, 0});
     },
     false, "SPIR-V Parsing error. Invalid Operand ID: 1000.\n"},
    {"phi from no block", "if_phi", [](auto& w) { w[wordOf(w, spv::OpPhi) + 6] = 1000; }, false,
     "SPIR-V Parsing error. Invalid Parent ID: 1000.\n"},
    {"specialization id on no result", "spec_ids", [](auto& w) { w[wordOf(w, spv::OpDecorate) + 1] = 1000; }, false,
     "SPIR-V Parsing error. Invalid Operand ID: 1000.\n"},
};

TEST(SpirvModuleParse, AcceptsOrRejectsWithItsMessage) {
    for (const ParseCase& c : parseCases) {
        SCOPED_TRACE(c.label);
        std::vector<uint32_t> words = loadFixture(c.fixture);
        // Calling an empty std::function would throw.
        if (c.change) {
            c.change(words);
        }
        SpirvModule module;
        CaptureStderr();
        // The size is passed in bytes, hence four per word.
        const bool parsed = module.parse(words.data(), words.size() * 4);
        // Fetching the text also ends the capture; googletest allows one stderr capture at a time,
        // so this has to happen before the next case starts its own.
        EXPECT_EQ(GetCapturedStderr(), c.message);
        EXPECT_EQ(parsed, c.parses);
    }
}

TEST(SpirvModuleParse, SpecializationIdsIndexTheirConstants) {
    const std::vector<uint32_t> words = loadFixture("spec_ids");
    SpirvModule module;
    ASSERT_TRUE(module.parse(words.data(), words.size() * 4));
    // The fixture declares ids 0 and 7, and the table is indexed by specialization id, so it
    // reaches to the highest one: 7 + 1 = 8 entries, with the unused ids between them holding
    // None.
    ASSERT_EQ(module.specializations.size(), 8u);
    for (uint32_t id = 1; id < 7; ++id) {
        EXPECT_EQ(module.specializations[id].constantInstructionIndex, SpirvModule::None) << id;
        EXPECT_EQ(module.specializations[id].decorationInstructionIndex, SpirvModule::None) << id;
    }
    // Goes from instruction index to word position and keeps the low 16 bits, the opcode.
    auto opcodeAt = [&](uint32_t index) { return words[module.instructions[index].wordIndex] & 0xFFFF; };
    EXPECT_EQ(opcodeAt(module.specializations[0].constantInstructionIndex), spv::OpSpecConstantTrue);
    EXPECT_EQ(opcodeAt(module.specializations[7].constantInstructionIndex), spv::OpSpecConstant);
    EXPECT_EQ(opcodeAt(module.specializations[0].decorationInstructionIndex), spv::OpDecorate);
    EXPECT_EQ(opcodeAt(module.specializations[7].decorationInstructionIndex), spv::OpDecorate);
}

TEST(SpirvModuleParse, RecordsDecorationsPhisAndTheSwitchReplacement) {
    const std::vector<uint32_t> words = loadFixture("switch");
    SpirvModule module;
    ASSERT_TRUE(module.parse(words.data(), words.size() * 4));
    EXPECT_EQ(module.decorations.size(), 5u);
    EXPECT_TRUE(module.phis.empty());
    // The first OpConstant of an integer type.
    const uint32_t index = module.results[module.defaultSwitchOpConstantInt];
    // defaultSwitchOpConstantInt is a result id, which results turns into an instruction index.
    // Word 3 of OpConstant is its first literal, after the type and the result id.
    EXPECT_EQ(words[module.instructions[index].wordIndex + 3], 77u);
}

// Every edge of the graph goes from an earlier to a later entry of the order.
void expectOrderRespectsEdges(const SpirvModule& module) {
    // SIZE_MAX marks an instruction missing from the order, so the check also works on the partial
    // order a cycle leaves behind.
    std::vector<size_t> position(module.instructions.size(), SIZE_MAX);
    for (size_t p = 0; p < module.instructionOrder.size(); ++p) {
        position[module.instructionOrder[p]] = p;
    }
    for (uint32_t i = 0; i < module.instructions.size(); ++i) {
        for (uint32_t node = module.instructions[i].adjacentListIndex; node != SpirvModule::None;
             node = module.listNodes[node].nextListIndex) {
            const uint32_t dependant = module.listNodes[node].instructionIndex;
            // A dependant that was left out proves nothing. One that was ordered needs its source
            // ordered too, and earlier.
            if (position[dependant] != SIZE_MAX) {
                ASSERT_NE(position[i], SIZE_MAX) << "instruction " << dependant << " ordered before its source " << i;
                EXPECT_LT(position[i], position[dependant]) << i << " -> " << dependant;
            }
        }
    }
}

// The depth of each instruction: 0 for one that depends on nothing, else one
// more than the deepest of what it depends on (the longest path to it).
std::vector<uint32_t> depthsOf(const SpirvModule& module) {
    const size_t n = module.instructions.size();
    // The module stores edges from source to dependant; the depth needs them the other way round.
    std::vector<std::vector<uint32_t>> sources(n);
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t node = module.instructions[i].adjacentListIndex; node != SpirvModule::None;
             node = module.listNodes[node].nextListIndex) {
            sources[module.listNodes[node].instructionIndex].push_back(i);
        }
    }
    std::vector<uint32_t> depth(n, SpirvModule::None);
    // Each depth is computed once, with None meaning not yet known. Sources of depth 0 and 1 give
    // max(0 + 1, 1 + 1) = 2. The recursion ends only on a graph without cycles, so call it for a
    // module that parsed successfully.
    std::function<uint32_t(uint32_t)> depthOf = [&](uint32_t i) {
        if (depth[i] == SpirvModule::None) {
            uint32_t d = 0;
            for (uint32_t source : sources[i]) d = std::max(d, depthOf(source) + 1);
            depth[i] = d;
        }
        return depth[i];
    };
    for (uint32_t i = 0; i < n; ++i) depthOf(i);
    return depth;
}

TEST(SpirvModuleParse, OrdersEveryInstructionAfterWhatItDependsOn) {
    const std::vector<uint32_t> words = loadFixture("if_phi");
    SpirvModule module;
    ASSERT_TRUE(module.parse(words.data(), words.size() * 4));
    std::vector<uint32_t> sorted = module.instructionOrder;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted.size(), module.instructions.size());
    // Once sorted, a complete order without repeats reads 0, 1, 2 and so on.
    for (uint32_t i = 0; i < sorted.size(); ++i) {
        ASSERT_EQ(sorted[i], i);
    }
    expectOrderRespectsEdges(module);
    // The order is by depth, then by position in the program: not just any
    // order that keeps the edges.
    const std::vector<uint32_t> depth = depthsOf(module);
    std::vector<uint32_t> expected(module.instructions.size());
    for (uint32_t i = 0; i < expected.size(); ++i) expected[i] = i;
    // The stable sort keeps instructions of equal depth in program order, which is the second half
    // of the rule.
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) { return depth[a] < depth[b]; });
    EXPECT_EQ(module.instructionOrder, expected);
    // The phi waits for both parent blocks: its in-degree counts its result
    // type, its two values and its two parent labels.
    EXPECT_EQ(module.instructionInDegrees[module.phis.at(0)], 5u);
}

TEST(SpirvModuleParse, LoopCarriedValueLeavesAPartialOrder) {
    const std::vector<uint32_t> words = loadFixture("loop_phi");
    SpirvModule module;
    CaptureStderr();
    // A phi that takes a value computed from itself closes a cycle. Parsing reports failure, yet
    // the module keeps the part it could order.
    EXPECT_FALSE(module.parse(words.data(), words.size() * 4));
    EXPECT_EQ(GetCapturedStderr(), "Sorting shader failed, possibly due to a cyclic dependency in the instruction "
                                   "graph (possibly from loop operations).\n");
    auto ordered = [&](const char* name) {
        const uint32_t index = module.results[idNamed(words, name)];
        return std::find(module.instructionOrder.begin(), module.instructionOrder.end(), index) !=
               module.instructionOrder.end();
    };
    // Neither a value on the cycle nor one computed from it ever has all its sources ordered, so
    // both kinds stay out.
    for (const char* name : {"counter", "next", "below", "doubled"}) {
        EXPECT_FALSE(ordered(name)) << name;
    }
    EXPECT_TRUE(ordered("useCounter"));
    EXPECT_FALSE(module.instructionOrder.empty());
    EXPECT_LT(module.instructionOrder.size(), module.instructions.size());
    expectOrderRespectsEdges(module);
}

// The same module is parsed twice with no clear() between, so parse itself must drop what the
// failed attempt left.
TEST(SpirvModuleParse, ParsesAgainAfterAFailure) {
    std::vector<uint32_t> broken = loadFixture("spec_constant_op");
    const std::vector<uint32_t> good = loadFixture("spec_ids");
    SpirvModule module;
    CaptureStderr();
    EXPECT_FALSE(module.parse(broken.data(), broken.size() * 4));
    // Called only to end the capture; the message has its own case in the table above.
    GetCapturedStderr();
    ASSERT_TRUE(module.parse(good.data(), good.size() * 4));
    EXPECT_EQ(module.specializations.size(), 8u);
    EXPECT_EQ(module.instructionOrder.size(), module.instructions.size());
}

} // namespace
