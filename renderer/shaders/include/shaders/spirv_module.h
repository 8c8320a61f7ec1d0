// Index and dependency graph of a specialisable SPIR-V program.
//
// A module is parsed once and then only read, so any number of threads may
// specialise from it at once. It refers to the program's words without
// copying them: they must outlive the module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Prism {

class SpirvModule {
public:
    static constexpr uint32_t None = 0xFFFFFFFFu;

    struct Instruction {
        uint32_t wordIndex;          // first word in `words`
        uint32_t adjacentListIndex;  // first node of the list of dependants, or None
    };

    struct ListNode {
        uint32_t instructionIndex;  // the dependant
        uint32_t nextListIndex;     // next node of the same list, or None
    };

    struct Specialization {
        uint32_t constantInstructionIndex = None;
        uint32_t decorationInstructionIndex = None;
    };

    const uint32_t* words = nullptr;
    size_t wordCount = 0;
    std::vector<Instruction> instructions;
    std::vector<uint32_t> instructionInDegrees;
    std::vector<uint32_t> instructionOutDegrees;
    // Every instruction after all it depends on. When the graph has a cycle
    // (values carried round a loop) it holds only what depends on no cycle.
    std::vector<uint32_t> instructionOrder;
    std::vector<uint32_t> results;  // result id -> defining instruction, or None
    std::vector<Specialization> specializations;  // by specialization id
    std::vector<uint32_t> decorations;  // OpDecorate and OpMemberDecorate
    std::vector<uint32_t> phis;
    std::vector<ListNode> listNodes;
    uint32_t defaultSwitchOpConstantInt = None;

    SpirvModule();

    // True when the module is ready for specialisation. Failures print one
    // line to standard error. A failure of the final sort (a cyclic graph)
    // leaves a usable module with a partial `instructionOrder`; any other
    // failure leaves it unusable until parsed again.
    bool parse(const uint32_t* words, size_t byteSize);
    void clear();

private:
    bool parseInstructions(const uint32_t* programWords, size_t byteSize);
    bool buildGraph();
    bool sortInstructions();
    void addEdge(uint32_t from, uint32_t to);
};

} // namespace Prism
