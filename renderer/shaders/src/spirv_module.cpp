/*
 * Parses a SPIR-V program into an instruction list and a dependency graph, then orders the
 * instructions so that each comes after what it depends on. The first pass checks instruction
 * bounds and maps result ids to instruction indices; the second resolves operands, labels and phi
 * parents into edges and notes specialization constants; the third sorts. Later passes rely on the
 * checks of earlier ones. The words are referenced, not copied, so the caller's buffer must
 * outlive the use of the module.
 */
#include "shaders/spirv_module.h"

#include <cstdio>

#include "spirv_opcodes.h"

namespace Prism {

namespace {
// The major version sits in bits 16 to 23 and the minor in bits 8 to 15, so this is 1.6.
constexpr uint32_t MaxVersion = 0x10600;
constexpr uint32_t HeaderWords = 5;
} // namespace

SpirvModule::SpirvModule() = default;

void SpirvModule::clear() {
    words = nullptr;
    wordCount = 0;
    instructions.clear();
    instructionInDegrees.clear();
    instructionOutDegrees.clear();
    instructionOrder.clear();
    results.clear();
    specializations.clear();
    decorations.clear();
    phis.clear();
    listNodes.clear();
    defaultSwitchOpConstantInt = None;
}

// Clearing first lets one object parse several programs. The steps stop at the first failure,
// which leaves partial data behind, so the contents are meaningful only after true.
bool SpirvModule::parse(const uint32_t* programWords, size_t byteSize) {
    clear();
    return parseInstructions(programWords, byteSize) && buildGraph() && sortInstructions();
}

bool SpirvModule::parseInstructions(const uint32_t* programWords, size_t byteSize) {
    words = programWords;
    wordCount = byteSize / 4;
    if (byteSize < HeaderWords * 4) {
        std::fprintf(stderr, "Not enough words in SPIR-V.\n");
        return false;
    }
    if (words[0] != spv::MagicNumber) {
        std::fprintf(stderr, "Invalid SPIR-V Magic Number on header.\n");
        return false;
    }
    if (words[1] > MaxVersion) {
        std::fprintf(stderr, "SPIR-V Version is too new for the library. Max version for the library is 0x%X.\n",
                     MaxVersion);
        return false;
    }

    // The header's bound is greater than every id in a valid module, so a flat array indexed by id
    // can serve as the lookup table.
    const uint32_t bound = words[3];
    instructions.reserve(bound);
    listNodes.reserve(bound);
    results.assign(bound, None);

    size_t pos = HeaderWords;
    while (pos < wordCount) {
        const uint32_t opcode = spirv::opcodeOf(words[pos]);
        const uint32_t count = spirv::wordCountOf(words[pos]);
        const spirv::OpcodeInfo* info = spirv::findOpcode(opcode);
        // The result id follows the result type if there is one: word 2 for OpConstant, word 1 for
        // OpTypeInt.
        const uint32_t resultWord = (info && info->hasResultType) ? 2 : 1;
        // Zero-length instructions, instructions running past the program
        // and results missing their words would make every later step read
        // outside the program.
        if (count == 0 || count > wordCount - pos || (info && info->hasResult && count <= resultWord)) {
            std::fprintf(stderr, "SPIR-V Parsing error. Malformed instruction at word %zu.\n", pos);
            return false;
        }
        const uint32_t index = uint32_t(instructions.size());
        if (info && info->hasResult) {
            const uint32_t id = words[pos + resultWord];
            if (id >= bound) {
                std::fprintf(stderr, "SPIR-V Parsing error. Invalid Result ID: %u.\n", id);
                return false;
            }
            results[id] = index;
        }
        if (opcode == spv::OpDecorate || opcode == spv::OpMemberDecorate) {
            decorations.push_back(index);
        } else if (opcode == spv::OpPhi) {
            phis.push_back(index);
        }
        // Unknown opcodes are still recorded here, as their length is enough to step over them;
        // the graph pass rejects them.
        instructions.push_back({uint32_t(pos), None});
        pos += count;
    }
    return true;
}

// Puts a node at the head of the source's linked list, so the newest edge is visited first. Nodes
// link by index, which stays valid when the vector grows.
void SpirvModule::addEdge(uint32_t from, uint32_t to) {
    listNodes.push_back({to, instructions[from].adjacentListIndex});
    instructions[from].adjacentListIndex = uint32_t(listNodes.size() - 1);
}

// Runs after all results are known, so an operand may refer to an instruction further on. Edges
// lead from a definition to its user, except for branch labels, where they lead from the branch to
// its target.
bool SpirvModule::buildGraph() {
    const uint32_t bound = uint32_t(results.size());
    auto defined = [&](uint32_t id) { return id < bound && results[id] != None; };
    bool sawSwitch = false;

    for (uint32_t i = 0; i < instructions.size(); ++i) {
        const uint32_t* inst = words + instructions[i].wordIndex;
        const uint32_t opcode = spirv::opcodeOf(inst[0]);
        const uint32_t count = spirv::wordCountOf(inst[0]);
        if (!spirv::isSupported(opcode)) {
            const spirv::OpcodeInfo* info = spirv::findOpcode(opcode);
            if (info) {
                std::fprintf(stderr, "%s is not supported yet.\n", info->name);
            } else {
                std::fprintf(stderr, "Opcode %u is not supported yet.\n", opcode);
            }
            return false;
        }

        const spirv::OpcodeInfo* info = spirv::findOpcode(opcode);
        if (info->hasResultType) {
            const uint32_t type = inst[1];
            if (type >= bound) {
                std::fprintf(stderr, "SPIR-V Parsing error. Invalid Type ID: %u.\n", type);
                return false;
            }
            if (results[type] == None) {
                std::fprintf(stderr, "SPIR-V Parsing error. Result %u is not valid.\n", type);
                return false;
            }
            addEdge(results[type], i);
            if (opcode == spv::OpConstant && defaultSwitchOpConstantInt == None &&
                spirv::opcodeOf(words[instructions[results[type]].wordIndex]) == spv::OpTypeInt) {
                // Remembers the result id of the first integer OpConstant, not its value.
                defaultSwitchOpConstantInt = inst[2];
            }
        }

        bool operandsValid = true;
        spirv::forEachIdOperand(inst, count, [&](uint32_t pos) {
            const uint32_t id = inst[pos];
            if (id >= bound) {
                std::fprintf(stderr, "SPIR-V Parsing error. Invalid Operand ID: %u.\n", id);
                // Sets the flag as well as returning false, because the flag is what the code
                // after the walk examines.
                return operandsValid = false;
            }
            if (results[id] == None) {
                std::fprintf(stderr, "SPIR-V Parsing error. Result %u is not valid.\n", id);
                return operandsValid = false;
            }
            addEdge(results[id], i);
            return true;
        });
        if (!operandsValid) {
            return false;
        }

        bool labelsValid = true;
        spirv::forEachLabel(inst, count, [&](uint32_t pos) {
            // This callback returns nothing and cannot end the walk, so labels after a bad one are
            // passed over.
            if (!labelsValid) {
                return;
            }
            if (!defined(inst[pos])) {
                std::fprintf(stderr, "SPIR-V Parsing error. Invalid Operand ID: %u.\n", inst[pos]);
                labelsValid = false;
                return;
            }
            addEdge(i, results[inst[pos]]);
        });
        if (!labelsValid) {
            return false;
        }

        if (opcode == spv::OpPhi) {
            // Value and parent pairs begin at word 3. With a count of 7, the parents are words 4
            // and 6.
            for (uint32_t pos = 3; pos + 1 < count; pos += 2) {
                const uint32_t parent = inst[pos + 1];
                if (!defined(parent)) {
                    std::fprintf(stderr, "SPIR-V Parsing error. Invalid Parent ID: %u.\n", parent);
                    return false;
                }
                addEdge(results[parent], i);
            }
        }

        if (opcode == spv::OpDecorate && count >= 4 && inst[2] == spv::DecorationSpecId) {
            const uint32_t target = inst[1]; // checked above as the decoration's operand
            const uint32_t specId = inst[3];
            if (specId >= specializations.size()) {
                // The table is indexed by SpecId: id 7 grows it to 8 entries, and unused ids in
                // between keep default values. Widening before adding 1 avoids wrapping at the
                // largest id.
                specializations.resize(size_t(specId) + 1);
            }
            specializations[specId] = {results[target], i};
        }

        sawSwitch = sawSwitch || opcode == spv::OpSwitch;
    }

    if (sawSwitch && defaultSwitchOpConstantInt == None) {
        std::fprintf(stderr, "Unable to find an OpConstantInt to use as replacement for switches. Adding this "
                             "instruction automatically is not supported yet.\n");
        return false;
    }
    return true;
}

// Computes edge counts, proves the graph has no cycle, then replaces the first order found with a
// deterministic one based on levels.
bool SpirvModule::sortInstructions() {
    const size_t n = instructions.size();
    instructionInDegrees.assign(n, 0);
    instructionOutDegrees.assign(n, 0);
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t node = instructions[i].adjacentListIndex; node != None; node = listNodes[node].nextListIndex) {
            // Repeated edges count separately: an instruction using the same operand twice gains
            // two here, and the walk below takes both away again.
            ++instructionInDegrees[listNodes[node].instructionIndex];
            ++instructionOutDegrees[i];
        }
    }

    // Kahn's algorithm with a stack.
    std::vector<uint32_t> remaining = instructionInDegrees;
    std::vector<uint32_t> stack;
    stack.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (remaining[i] == 0) {
            stack.push_back(i);
        }
    }
    instructionOrder.clear();
    instructionOrder.reserve(n);
    while (!stack.empty()) {
        const uint32_t i = stack.back();
        stack.pop_back();
        instructionOrder.push_back(i);
        for (uint32_t node = instructions[i].adjacentListIndex; node != None; node = listNodes[node].nextListIndex) {
            if (--remaining[listNodes[node].instructionIndex] == 0) {
                stack.push_back(listNodes[node].instructionIndex);
            }
        }
    }
    // Instructions on a cycle, or reachable from one, never reach zero remaining edges, so a short
    // list reveals them.
    if (instructionOrder.size() < n) {
        std::fprintf(stderr, "Sorting shader failed, possibly due to a cyclic dependency in the instruction graph "
                             "(possibly from loop operations).\n");
        return false;
    }

    // Order by (level, index): a dependant sits one level below the deepest
    // of what it depends on.
    std::vector<uint32_t> levels(n, 0);
    uint32_t maxLevel = 0;
    // Going in dependency order means levels[i] is final by the time it is passed on.
    for (uint32_t i : instructionOrder) {
        for (uint32_t node = instructions[i].adjacentListIndex; node != None; node = listNodes[node].nextListIndex) {
            uint32_t& level = levels[listNodes[node].instructionIndex];
            if (level < levels[i] + 1) {
                level = levels[i] + 1;
                maxLevel = level > maxLevel ? level : maxLevel;
            }
        }
    }
    // Counting sort by level. Levels 0, 1, 0, 2 give counts 0, 2, 1, 1 and, once summed, starts 0,
    // 2, 3, 4. The extra slot lets each count sit one place above its level.
    std::vector<uint32_t> starts(size_t(maxLevel) + 2, 0);
    for (uint32_t level : levels) {
        ++starts[level + 1];
    }
    for (size_t l = 1; l < starts.size(); ++l) {
        starts[l] += starts[l - 1];
    }
    // Ascending indices keep program order within a level; the example yields the order 0, 2, 1,
    // 3.
    for (uint32_t i = 0; i < n; ++i) {
        instructionOrder[starts[levels[i]]++] = i;
    }
    return true;
}

} // namespace Prism
