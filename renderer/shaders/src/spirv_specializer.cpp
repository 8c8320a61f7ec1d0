/*
 * Turns a parsed SPIR-V module into bytecode with specialization constants filled in and, when
 * optimising, branches on known values folded and the code they cut off removed. Edits happen in a
 * per-thread copy of the words, where instructions keep their original positions and deleted words
 * carry a marker until the final pass packs the rest. Folding follows the module's instruction
 * order; each fold releases label and value references, and what drops to zero is deleted in turn.
 * Phis are trimmed to parents that still branch to them. Failures return false after a message on
 * stderr and leave the output buffer untouched.
 */
#include "shaders/spirv_specializer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "spirv_opcodes.h"

namespace Prism {

namespace {

using spirv::None;
// Read as a first word this would mean opcode 65535 and a length of 65535 words, so test for it
// before using either.
constexpr uint32_t Deleted = 0xFFFFFFFFu;

// Unknown means not evaluated yet, Constant carries a 32-bit value, and Variable leaves the value
// to run time.
enum ResolutionType : uint32_t { Unknown = 0, Constant = 1, Variable = 2 };

struct Resolution {
    uint32_t type = Unknown;
    uint32_t value = 0;
};

// Per-thread scratch; it keeps its capacity from call to call.
struct Scratch {
    // References still standing to each label, indexed by instruction and not by id; useCounts is
    // indexed the same way.
    std::vector<uint32_t> inDegrees;
    std::vector<uint32_t> useCounts;
    // Indexed by result id, unlike the two counters above.
    std::vector<Resolution> resolutions;
    // Working copy of the module, in which instructions keep their module offsets until
    // writeOutput packs them.
    std::vector<uint32_t> program;
    std::vector<uint32_t> labelStack;
    std::vector<uint32_t> blockOperands;
    std::vector<uint32_t> conditionIds;
    std::vector<uint32_t> phiValues;
    std::vector<uint32_t> releaseStack;
};

// Runs on one thread share this, so a second must not start before the first has finished.
thread_local Scratch scratch;

class Specialization {
public:
    Specialization(const SpirvModule& module, bool optimize) : module(module), optimize(optimize) {}

    bool run(const SpecConstantValue* specConstants, uint32_t specConstantCount, std::vector<uint8_t>& output) {
        // prepare comes first because inst points into the copy it makes. Constants are patched
        // before folding reads them, and writeOutput is last because it moves instructions away
        // from their recorded positions.
        prepare();
        if (!applySpecConstants(specConstants, specConstantCount) || !evaluateAndFold()) {
            return false;
        }
        removeDeadDecorations();
        if (!fixPhis()) {
            return false;
        }
        writeOutput(output);
        return true;
    }

private:
    const SpirvModule& module;
    const bool optimize;
    Scratch& s = scratch;

    uint32_t* inst(uint32_t index) { return s.program.data() + module.instructions[index].wordIndex; }
    bool live(uint32_t index) { return *inst(index) != Deleted; }
    static uint32_t opcode(const uint32_t* w) { return spirv::opcodeOf(w[0]); }
    static uint32_t wordCount(const uint32_t* w) { return spirv::wordCountOf(w[0]); }

    void remove(uint32_t index) {
        uint32_t* w = inst(index);
        if (w[0] == Deleted) {
            return;
        }
        // The length word is overwritten as well, so callers must read the operands they need
        // beforehand.
        std::fill(w, w + wordCount(w), Deleted);
    }

    static uint32_t resultId(const uint32_t* w) {
        const spirv::OpcodeInfo* info = spirv::findOpcode(opcode(w));
        if (!info || !info->hasResult) {
            return None;
        }
        // OpIAdd has a result type and keeps its id in word 2; OpLabel has none and keeps it in
        // word 1.
        return w[info->hasResultType ? 2 : 1];
    }

    void prepare() {
        s.resolutions.assign(module.results.size(), Resolution{});
        s.inDegrees.assign(module.instructionInDegrees.begin(), module.instructionInDegrees.end());
        s.useCounts.assign(module.instructionOutDegrees.begin(), module.instructionOutDegrees.end());
        s.program.assign(module.words, module.words + module.wordCount);
    }

    bool applySpecConstants(const SpecConstantValue* specConstants, uint32_t count) {
        for (uint32_t c = 0; c < count; ++c) {
            const SpecConstantValue& constant = specConstants[c];
            if (constant.specId >= module.specializations.size()) {
                continue;
            }
            const SpirvModule::Specialization& spec = module.specializations[constant.specId];
            if (spec.constantInstructionIndex == None) {
                continue;
            }
            uint32_t* w = inst(spec.constantInstructionIndex);
            const uint32_t words = wordCount(w);
            switch (opcode(w)) {
            case spv::OpSpecConstantTrue:
            case spv::OpSpecConstantFalse:
                // An empty list has no value to take; the caller asked for
                // something the constant cannot hold.
                if (constant.values.empty()) {
                    std::fprintf(stderr, "Optimization error. Value count for specialization constant %u differs from "
                                         "the expected size.\n", constant.specId);
                    return false;
                }
                w[0] = spirv::firstWord(constant.values[0] != 0 ? spv::OpConstantTrue : spv::OpConstantFalse, words);
                break;
            case spv::OpSpecConstant:
                if (words < 4) {
                    std::fprintf(stderr, "Optimization error. Specialization constant has less words than expected.\n");
                    return false;
                }
                // Three words hold the opcode, type and result id, the rest the value: a 32-bit
                // constant of four words needs one value, a 64-bit one of five words needs two.
                if (constant.values.size() != words - 3) {
                    std::fprintf(stderr, "Optimization error. Value count for specialization constant %u differs from "
                                         "the expected size.\n", constant.specId);
                    return false;
                }
                w[0] = spirv::firstWord(spv::OpConstant, words);
                std::copy(constant.values.begin(), constant.values.end(), w + 3);
                break;
            default:
                // A second entry for the same constant also ends here, because the first has
                // already made it an ordinary constant.
                std::fprintf(stderr, "Optimization error. Can't patch opCode %u.\n", opcode(w));
                return false;
            }
            remove(spec.decorationInstructionIndex);
        }
        return true;
    }

    bool evaluateAndFold() {
        if (!optimize) {
            return true;
        }
        // Definitions have to come before their uses in this order, since an operand that is still
        // Unknown can fail the run. Phis are exempt, as a loop may feed them a value defined
        // later.
        for (uint32_t index : module.instructionOrder) {
            if (!live(index)) {
                continue;
            }
            const uint32_t op = opcode(inst(index));
            const uint32_t id = resultId(inst(index));
            if (id != None) {
                // Dropping dead parents first lets a phi with one pair left take over that pair's
                // value.
                if (op == spv::OpPhi && !fixPhi(index)) {
                    return false;
                }
                const uint32_t* w = inst(index);
                bool variable = false;
                uint32_t unsolved = None;
                spirv::forEachIdOperand(w, wordCount(w), [&](uint32_t pos) {
                    const Resolution& operand = s.resolutions[w[pos]];
                    if (operand.type == Unknown && op != spv::OpPhi) {
                        unsolved = w[pos];
                        return false;
                    }
                    // One Variable operand settles the result and ends the walk. An OpSelect with
                    // a constant condition therefore stays Variable if either alternative is
                    // Variable.
                    variable = operand.type == Variable;
                    return !variable;
                });
                if (unsolved != None) {
                    std::fprintf(stderr, "Error in resolution of the operations. Operand %u was not solved.\n",
                                 unsolved);
                    return false;
                }
                s.resolutions[id] = variable ? Resolution{Variable, 0} : evaluateResult(w);
            }
            if (op == spv::OpBranchConditional || op == spv::OpSwitch) {
                foldBranch(index);
            }
        }
        return true;
    }

    // Computes a result from at most three operands, none of them Variable. Opcodes without a case
    // become Variable, among them types, composites and specialization constants that were not
    // set, so a branch is not folded on a constant's default.
    Resolution evaluateResult(const uint32_t* w) {
        const uint32_t op = opcode(w);
        uint32_t operands[3] = {0, 0, 0};
        uint32_t operandIds[3] = {None, None, None};
        uint32_t n = 0;
        spirv::forEachIdOperand(w, wordCount(w), [&](uint32_t pos) {
            operandIds[n] = w[pos];
            operands[n] = s.resolutions[w[pos]].value;
            return ++n < 3;
        });
        const uint32_t a = operands[0];
        const uint32_t b = operands[1];
        const int32_t sa = int32_t(a);
        const int32_t sb = int32_t(b);
        auto constant = [](uint32_t value) { return Resolution{Constant, value}; };
        switch (op) {
        case spv::OpConstantTrue: return constant(1);
        case spv::OpConstantFalse: return constant(0);
        case spv::OpConstant: {
            const uint32_t type = module.results[w[1]];
            const uint32_t* t = inst(type);
            if (wordCount(w) == 4 && opcode(t) == spv::OpTypeInt && t[2] == 32) {
                return constant(w[3]);
            }
            return {Variable, 0};
        }
        case spv::OpBitcast: return constant(a);
        // Unsigned arithmetic wraps, so 0xFFFFFFFF + 1 gives 0, and the low 32 bits are also right
        // for signed operands.
        case spv::OpIAdd: return constant(a + b);
        case spv::OpISub: return constant(a - b);
        case spv::OpIMul: return constant(a * b);
        // Division by zero (and the one signed overflow) has no value; the
        // instruction stays for the program to compute.
        case spv::OpUDiv: return b == 0 ? Resolution{Variable, 0} : constant(a / b);
        case spv::OpSDiv:
            if (sb == 0 || (sa == INT32_MIN && sb == -1)) {
                return {Variable, 0};
            }
            return constant(uint32_t(sa / sb));
        case spv::OpLogicalEqual: return constant((a != 0) == (b != 0));
        case spv::OpLogicalNotEqual: return constant((a != 0) != (b != 0));
        case spv::OpLogicalOr: return constant(a != 0 || b != 0);
        case spv::OpLogicalAnd: return constant(a != 0 && b != 0);
        case spv::OpLogicalNot: return constant(a == 0);
        case spv::OpSelect:
            if (n < 3) {
                return {Variable, 0};
            }
            return s.resolutions[a == 0 ? operandIds[2] : operandIds[1]];
        case spv::OpIEqual: return constant(a == b);
        case spv::OpINotEqual: return constant(a != b);
        case spv::OpUGreaterThan: return constant(a > b);
        case spv::OpUGreaterThanEqual: return constant(a >= b);
        case spv::OpULessThan: return constant(a < b);
        case spv::OpULessThanEqual: return constant(a <= b);
        case spv::OpSGreaterThan: return constant(sa > sb);
        case spv::OpSGreaterThanEqual: return constant(sa >= sb);
        case spv::OpSLessThan: return constant(sa < sb);
        case spv::OpSLessThanEqual: return constant(sa <= sb);
        // C++ leaves a shift by 32 or more undefined, so the count is masked: 33 shifts by 1.
        case spv::OpShiftRightLogical: return constant(a >> (b & 31));
        case spv::OpShiftRightArithmetic: return constant(uint32_t(sa >> (b & 31)));
        case spv::OpShiftLeftLogical: return constant(a << (b & 31));
        case spv::OpBitwiseOr: return constant(a | b);
        case spv::OpBitwiseXor: return constant(a ^ b);
        case spv::OpBitwiseAnd: return constant(a & b);
        case spv::OpNot: return constant(~a);
        case spv::OpPhi:
            // Five words mean a single value and parent pair. With more pairs the result is
            // Variable, even if the values are equal.
            if (wordCount(w) == 5) {
                return s.resolutions[w[3]];
            }
            return {Variable, 0};
        default: return {Variable, 0};
        }
    }

    void foldBranch(uint32_t index) {
        uint32_t* w = inst(index);
        const uint32_t condition = w[1];
        const Resolution resolution = s.resolutions[condition];
        if (resolution.type != Constant) {
            return;
        }
        const uint32_t words = wordCount(w);
        if (opcode(w) == spv::OpBranchConditional) {
            if (words < 4) {
                return;
            }
            const uint32_t taken = resolution.value != 0 ? w[2] : w[3];
            releaseBlock(resolution.value != 0 ? w[3] : w[2]);
            uint32_t* target = w;
            // OpSelectionMerge may not precede a plain OpBranch, so one directly in front is
            // overwritten and its merge label released. Three merge words and four branch words
            // become two live words and five deleted ones.
            if (index > 0 && live(index - 1) && opcode(inst(index - 1)) == spv::OpSelectionMerge &&
                module.instructions[index - 1].wordIndex + 3 == module.instructions[index].wordIndex) {
                target = inst(index - 1);
                releaseBlock(target[1]);
            }
            std::fill(target, w + words, Deleted);
            target[0] = spirv::firstWord(spv::OpBranch, 2);
            target[1] = taken;
        } else {
            if (words < 3) {
                return;
            }
            // With cases 1 and 2 and a value of 2, the label of case 1 is released, that of case 2
            // is chosen, and the default is released after the loop. Without a match the default
            // stays chosen.
            uint32_t chosen = w[2];
            bool matched = false;
            for (uint32_t pos = 3; pos + 1 < words; pos += 2) {
                if (w[pos] == resolution.value) {
                    chosen = w[pos + 1];
                    matched = true;
                } else {
                    releaseBlock(w[pos + 1]);
                }
            }
            if (matched) {
                releaseBlock(w[2]);
            }
            // The instruction stays an OpSwitch, as a preceding OpSelectionMerge requires, with a
            // constant selector and just a default label. The releases above may have deleted that
            // constant, so it is revived after them.
            const uint32_t selector = module.defaultSwitchOpConstantInt;
            reviveSwitchConstant(selector);
            std::fill(w + 3, w + words, Deleted);
            w[0] = spirv::firstWord(spv::OpSwitch, 3);
            w[1] = selector;
            w[2] = chosen;
            // Counted before the old condition is released, so the constant survives even if it
            // was that condition.
            ++s.useCounts[module.results[selector]];
        }
        s.conditionIds.assign(1, condition);
        releaseOperands(s.conditionIds);
    }

    // The constant that stands in as every folded switch's selector may
    // have lost its last user to dead code already; it comes back unchanged
    // from the module so the switch never names a deleted id.
    void reviveSwitchConstant(uint32_t id) {
        const uint32_t index = module.results[id];
        if (live(index)) {
            return;
        }
        const uint32_t start = module.instructions[index].wordIndex;
        std::copy(module.words + start, module.words + start + spirv::wordCountOf(module.words[start]), inst(index));
        s.useCounts[index] = 0;
    }

    // Drops one reference to a label and deletes its block when none remain, then does the same
    // for the labels that block named. Value uses are released after the whole sweep, when
    // definitions inside the dead blocks are already gone and get skipped.
    void releaseBlock(uint32_t label) {
        s.labelStack.assign(1, label);
        s.blockOperands.clear();
        const uint32_t count = uint32_t(module.instructions.size());
        while (!s.labelStack.empty()) {
            const uint32_t id = s.labelStack.back();
            s.labelStack.pop_back();
            const uint32_t labelIndex = module.results[id];
            if (labelIndex == None || !live(labelIndex) || opcode(inst(labelIndex)) != spv::OpLabel) {
                continue;
            }
            if (s.inDegrees[labelIndex] == 0 || --s.inDegrees[labelIndex] > 0) {
                continue;
            }
            for (uint32_t i = labelIndex; i < count; ++i) {
                uint32_t* w = inst(i);
                if (w[0] == Deleted) {
                    continue;
                }
                const uint32_t op = opcode(w);
                const uint32_t words = wordCount(w);
                // Merge and continue labels count as references too. Labels and ids are collected
                // before remove wipes the words.
                spirv::forEachLabel(w, words, [&](uint32_t pos) { s.labelStack.push_back(w[pos]); });
                spirv::forEachIdOperand(w, words, [&](uint32_t pos) {
                    s.blockOperands.push_back(w[pos]);
                    return true;
                });
                remove(i);
                if (spirv::isTerminator(op) || op == spv::OpFunctionEnd) {
                    break;
                }
            }
        }
        releaseOperands(s.blockOperands);
    }

    void releaseOperands(const std::vector<uint32_t>& ids) {
        // The stack replaces recursion: when the last use of an OpIAdd goes, both its inputs are
        // pushed and may go in turn. The list passed in must not be releaseStack, which is
        // overwritten here.
        s.releaseStack.assign(ids.begin(), ids.end());
        while (!s.releaseStack.empty()) {
            const uint32_t id = s.releaseStack.back();
            s.releaseStack.pop_back();
            const uint32_t index = module.results[id];
            if (index == None || !live(index) || s.useCounts[index] == 0) {
                continue;
            }
            if (--s.useCounts[index] > 0) {
                continue;
            }
            const uint32_t* w = inst(index);
            spirv::forEachIdOperand(w, wordCount(w), [&](uint32_t pos) {
                s.releaseStack.push_back(w[pos]);
                return true;
            });
            remove(index);
        }
    }

    // Whether the live block `parentLabel` ends in a branch that names `target`.
    bool branchesTo(uint32_t parentLabel, uint32_t target) {
        const uint32_t labelIndex = module.results[parentLabel];
        if (labelIndex == None || !live(labelIndex) || opcode(inst(labelIndex)) != spv::OpLabel) {
            return false;
        }
        const uint32_t count = uint32_t(module.instructions.size());
        for (uint32_t i = labelIndex + 1; i < count; ++i) {
            const uint32_t* w = inst(i);
            if (w[0] == Deleted) {
                continue;
            }
            const uint32_t op = opcode(w);
            // Reaching the next label or the function end means no live terminator was found for
            // this block.
            if (op == spv::OpLabel || op == spv::OpFunctionEnd) {
                return false;
            }
            if (!spirv::isTerminator(op)) {
                continue;
            }
            // Only the terminator decides; being named in a merge instruction does not make the
            // target a successor.
            bool found = false;
            spirv::forEachLabel(w, wordCount(w), [&](uint32_t pos) { found = found || w[pos] == target; });
            return found;
        }
        return false;
    }

    bool fixPhi(uint32_t phi) {
        uint32_t ownLabel = None;
        // The nearest live label above the phi opens its own block.
        for (uint32_t i = phi; i-- > 0;) {
            const uint32_t* w = inst(i);
            if (w[0] != Deleted && opcode(w) == spv::OpLabel) {
                ownLabel = w[1];
                break;
            }
        }
        if (ownLabel == None) {
            std::fprintf(stderr, "Unable to find a label before OpPhi.\n");
            return false;
        }
        uint32_t* w = inst(phi);
        const uint32_t words = wordCount(w);
        uint32_t kept = 0;
        s.phiValues.clear();
        // Surviving pairs move down in place. With three pairs and the middle parent gone, words 7
        // and 8 move to 5 and 6, and the length falls from 9 to 7.
        for (uint32_t pos = 3; pos + 1 < words; pos += 2) {
            const uint32_t value = w[pos];
            const uint32_t parent = w[pos + 1];
            if (branchesTo(parent, ownLabel)) {
                w[3 + 2 * kept] = value;
                w[4 + 2 * kept] = parent;
                ++kept;
            } else {
                s.phiValues.push_back(value);
            }
        }
        const uint32_t newWords = 3 + 2 * kept;
        std::fill(w + newWords, w + words, Deleted);
        w[0] = spirv::firstWord(spv::OpPhi, newWords);
        releaseOperands(s.phiValues);
        return true;
    }

    // Runs with or without optimising. After folding it is a second pass, because a parent may
    // have been cut off after evaluateAndFold visited the phi.
    bool fixPhis() {
        for (uint32_t phi : module.phis) {
            if (live(phi) && !fixPhi(phi)) {
                return false;
            }
        }
        return true;
    }

    void removeDeadDecorations() {
        if (!optimize) {
            return;
        }
        for (uint32_t index : module.decorations) {
            if (live(index) && !live(module.results[inst(index)[1]])) {
                remove(index);
            }
        }
    }

    void writeOutput(std::vector<uint8_t>& output) {
        // The header is kept as copied, so its id bound still covers the remaining ids.
        constexpr size_t HeaderWords = 5;
        uint32_t* program = s.program.data();
        size_t out = HeaderWords;
        for (const SpirvModule::Instruction& instruction : module.instructions) {
            const uint32_t* w = program + instruction.wordIndex;
            // A name could refer to an id that folding deleted, so optimised output drops debug
            // instructions.
            if (w[0] == Deleted || (optimize && spirv::isDebug(opcode(w)))) {
                continue;
            }
            const uint32_t words = wordCount(w);
            // Source and destination may overlap, hence memmove. Packing in place relies on the
            // instructions being listed in word order, so that the write position does not pass
            // one still to be read.
            std::memmove(program + out, w, words * sizeof(uint32_t));
            out += words;
        }
        output.resize(out * sizeof(uint32_t));
        std::memcpy(output.data(), program, output.size());
    }
};

} // namespace

// Without optimize, constants are patched and phis trimmed, but no branch is folded and debug
// instructions stay.
bool SpirvSpecializer::specialize(const SpirvModule& module, const SpecConstantValue* specConstants,
                                  uint32_t specConstantCount, std::vector<uint8_t>& output, bool optimize) {
    return Specialization(module, optimize).run(specConstants, specConstantCount, output);
}

} // namespace Prism
