/*
 * Checks the embedded SPIR-V programs: the whole table is validated, and the specialisable
 * programs are parsed as well. The probe programs are then specialised with chosen constants, and
 * the tests count opcodes in the result to see which branches were folded away.
 * forEveryCombination does that work: it parses a probe once, walks through the combinations of
 * values and hands each result to the test's callback. The last test shares one parsed module
 * between threads and compares their output with bytes made on a single thread.
 */
#include "shaders/embedded_spirv.h"

#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <spirv/unified1/spirv.hpp>

#include "shaders/spirv_module.h"
#include "shaders/spirv_specializer.h"
#include "spirv_words.h"

namespace {

using Prism::SpecConstantValue;
using Prism::SpirvModule;
using Prism::SpirvSpecializer;
using namespace spirv_test;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// A missing name is recorded as a non-fatal failure, and the caller gets a static program with no
// words, so the returned reference stays valid either way.
const Prism::EmbeddedSpirv& program(const char* name) {
    const Prism::EmbeddedSpirv* found = Prism::findEmbeddedSpirv(name);
    EXPECT_NE(found, nullptr) << name;
    static const Prism::EmbeddedSpirv none{"", {}};
    return found ? *found : none;
}

// Compared as a whole string with the captured stderr, so wording, spacing and the final newline
// must match what parse prints.
const char* const cycleMessage = "Sorting shader failed, possibly due to a cyclic dependency in the instruction "
                                 "graph (possibly from loop operations).\n";

// Every program parses; one with values carried round a loop fails only the
// final sort and stays usable with a partial order.
TEST(EmbeddedSpirv, EveryProgramIsValidAndParses) {
    // With an empty table the loop below would pass without checking anything.
    ASSERT_FALSE(Prism::embeddedSpirvPrograms().empty());
    for (const Prism::EmbeddedSpirv& embedded : Prism::embeddedSpirvPrograms()) {
        SCOPED_TRACE(embedded.name);
        EXPECT_EQ(validate(embedded.words), "");
        // The shader library's and the UI's programs, the ubershaders and the
        // dither noise become pipelines as they are; only the others are ever
        // specialised.
        const std::string_view name = embedded.name;
        // Skipped programs have already been validated above. A name starting with
        // "raster/specialized" fails the last condition and goes on to be parsed, while other
        // "raster/" names stop here.
        if (name.starts_with("library/") || name.starts_with("ui/") ||
            (name.starts_with("raster/") && !name.starts_with("raster/specialized")))
            continue;
        SpirvModule module;
        // GoogleTest allows one stderr capture at a time, so each capture has to be ended by
        // GetCapturedStderr before the next iteration starts another.
        CaptureStderr();
        const bool parsed = module.parse(embedded.words.data(), embedded.words.size_bytes());
        const std::string errors = GetCapturedStderr();
        if (parsed) {
            EXPECT_EQ(errors, "");
        } else {
            EXPECT_EQ(errors, cycleMessage);
            EXPECT_FALSE(module.instructionOrder.empty());
        }
        EXPECT_FALSE(module.specializations.empty());
    }
    EXPECT_EQ(Prism::findEmbeddedSpirv("no such program"), nullptr);
}

// Specialises `name` for every combination of the given values per
// specialization id (id = position) and checks each result.
void forEveryCombination(const char* name, const std::vector<std::vector<uint32_t>>& choices,
                         const std::function<void(const std::vector<uint32_t>&, const std::vector<uint32_t>&)>& check) {
    const Prism::EmbeddedSpirv& embedded = program(name);
    SpirvModule module;
    // Both branches below must end this capture. A cyclic program is accepted if the cycle message
    // is all that was printed.
    CaptureStderr();
    if (!module.parse(embedded.words.data(), embedded.words.size_bytes())) {
        ASSERT_EQ(GetCapturedStderr(), cycleMessage);
    } else {
        // Called only to end the capture; the text is dropped.
        GetCapturedStderr();
    }
    // pick[id] is an index into choices[id]. Each inner list needs at least one value, because the
    // first pass reads entry 0 of all of them.
    std::vector<size_t> pick(choices.size(), 0);
    std::vector<uint8_t> output;
    while (true) {
        std::vector<SpecConstantValue> values;
        std::vector<uint32_t> chosen;
        for (uint32_t id = 0; id < choices.size(); ++id) {
            chosen.push_back(choices[id][pick[id]]);
            values.push_back({id, {chosen.back()}});
        }
        std::string trace = name;
        for (uint32_t v : chosen) {
            // The signed cast makes uint32_t(-1) show as -1 in the trace instead of 4294967295.
            trace += " " + std::to_string(int32_t(v));
        }
        SCOPED_TRACE(trace);
        // The ASSERT macros return from this helper only, so the calling test carries on after a
        // failure here. The output vector is reused for every combination.
        ASSERT_TRUE(SpirvSpecializer::specialize(module, values.data(), uint32_t(values.size()), output, true));
        const std::vector<uint32_t> words = toWords(output);
        ASSERT_EQ(validate(words), "") << disassemble(words);
        EXPECT_EQ(countOpcode(words, spv::OpSpecConstant) + countOpcode(words, spv::OpSpecConstantTrue) +
                      countOpcode(words, spv::OpSpecConstantFalse),
                  0u);
        check(chosen, words);
        size_t d = 0;
        // Counts like an odometer with position 0 turning fastest. With list sizes 4, 3 and 2,
        // {3,0,0} wraps its first digit and becomes {0,1,0}. After {3,2,1} all digits wrap, d
        // reaches 3 and the loop ends, having made 24 passes.
        while (d < pick.size() && ++pick[d] == choices[d].size()) {
            pick[d++] = 0;
        }
        if (d == pick.size()) {
            break;
        }
    }
}

TEST(EmbeddedSpirv, ComputeProbeFoldsEveryBranchOnConstants) {
    // Runs 4 * 5 * 2 * 3 = 120 combinations. The callback does not look at the fourth value, so
    // that one is covered by the helper's own checks.
    forEveryCombination(
        "specialize_probe.comp",
        {{0, 3, 6, 9}, {0, 1, 5, 6, 7}, {0, 1}, {1, 0, uint32_t(-1)}},
        [](const std::vector<uint32_t>& v, const std::vector<uint32_t>& words) {
            const uint32_t mode = v[0];
            // Only the side of the if chain the mode selects is left, and
            // none of it when the switch's default drops its result.
            const bool chainUsed = v[1] != 7;
            EXPECT_EQ(countOpcode(words, spv::OpBranchConditional), 0u);
            // Modes 6 and 9 keep the xor, modes 0 and others up to 5 keep the shift, and mode 3
            // keeps neither.
            EXPECT_EQ(countOpcode(words, spv::OpBitwiseXor), chainUsed && mode > 5 ? 1u : 0u);
            EXPECT_EQ(countOpcode(words, spv::OpShiftRightLogical), chainUsed && mode <= 5 && mode != 3 ? 1u : 0u);
            EXPECT_EQ(countOpcode(words, spv::OpSDiv), v[2] ? 1u : 0u);
            for (const Instruction& inst : instructions(words)) {
                if (inst.opcode == spv::OpSwitch) {
                    // An OpSwitch is its opcode word, the selector and the default label, followed
                    // by the literal and label pairs. Three words therefore mean that no case is
                    // left and only the default target remains.
                    EXPECT_EQ(inst.words.size(), 3u);
                }
            }
        });
}

TEST(EmbeddedSpirv, PixelAndVertexProbesSpecialiseToValidPrograms) {
    forEveryCombination("specialize_probe.frag", {{0, 1, 2, 3}, {0, 1, 2}, {0, 1}},
                        [](const std::vector<uint32_t>& v, const std::vector<uint32_t>& words) {
                            EXPECT_EQ(countOpcode(words, spv::OpKill), v[1] == 1 ? 1u : 0u);
                            // The texel dies with the cases that read it.
                            EXPECT_EQ(countOpcode(words, spv::OpImageSampleImplicitLod), v[2] && v[0] ? 1u : 0u);
                        });
    forEveryCombination("specialize_probe.vert", {{0, 1}},
                        [](const std::vector<uint32_t>& v, const std::vector<uint32_t>& words) {
                            EXPECT_EQ(countOpcode(words, spv::OpVectorTimesScalar), v[0] ? 1u : 0u);
                        });
}

TEST(EmbeddedSpirv, LoopProbeFoldsInsideTheLoop) {
    forEveryCombination("specialize_probe_loop.frag", {{0, 1, 3, 9}, {0, 1}, {0, 1, 2, 3}},
                        [](const std::vector<uint32_t>& v, const std::vector<uint32_t>& words) {
                            // The loop itself must survive, whatever is folded inside its body.
                            EXPECT_EQ(countOpcode(words, spv::OpLoopMerge), 1u);
                            EXPECT_EQ(countOpcode(words, spv::OpFOrdGreaterThan), v[1] ? 1u : 0u);
                            EXPECT_EQ(countOpcode(words, spv::OpVectorTimesScalar), v[2] == 1 ? 1u : 0u);
                            for (const Instruction& inst : instructions(words)) {
                                if (inst.opcode == spv::OpSwitch) {
                                    EXPECT_EQ(inst.words.size(), 3u);
                                }
                            }
                        });
}

TEST(EmbeddedSpirv, ThreadsSpecialiseOneModuleAtOnce) {
    const Prism::EmbeddedSpirv& embedded = program("specialize_probe.comp");
    SpirvModule module;
    ASSERT_TRUE(module.parse(embedded.words.data(), embedded.words.size_bytes()));
    // For n = 23 this gives 3, 7, 1 and 2. The first two values together repeat only after 40
    // steps, so the 24 variants all have different inputs.
    auto valuesFor = [](uint32_t n) {
        return std::vector<SpecConstantValue>{{0, {n % 10}}, {1, {n % 8}}, {2, {n & 1}}, {3, {n % 3}}};
    };
    constexpr uint32_t Variants = 24;
    std::vector<std::vector<uint8_t>> expected(Variants);
    for (uint32_t n = 0; n < Variants; ++n) {
        // The reference results are complete before a thread starts; from then on they are only
        // read.
        const auto values = valuesFor(n);
        ASSERT_TRUE(SpirvSpecializer::specialize(module, values.data(), 4, expected[n], true));
    }
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed, and the totals are checked
    // after the joins.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run. The objects
        // captured by reference outlive the joins below.
        threads.emplace_back([&, t] {
            std::vector<uint8_t> output;
            for (int round = 0; round < 20; ++round) {
                for (uint32_t n = 0; n < Variants; ++n) {
                    // Threads start at variants 0, 5, 10 and 15, so they tend to work on different
                    // variants at the same moment. The modulo wraps round, so each round still
                    // covers all 24.
                    const uint32_t variant = (n + uint32_t(t) * 5) % Variants;
                    const auto values = valuesFor(variant);
                    const bool ok = SpirvSpecializer::specialize(module, values.data(), 4, output, true);
                    mismatches[t] += !ok || output != expected[variant];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

} // namespace
