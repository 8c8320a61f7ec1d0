// What the parser and the specialiser know about each SPIR-V opcode: the
// grammar's name and result words (generated), and the hand-kept tables of
// the subset they understand.
#pragma once

#include <cstddef>
#include <cstdint>

#include <spirv/unified1/spirv.hpp>

namespace Prism::spirv {

constexpr uint32_t None = 0xFFFFFFFFu;
constexpr uint32_t All = 0xFFFFFFFFu;

struct OpcodeInfo {
    uint32_t opcode;
    const char* name;
    bool hasResult;
    bool hasResultType;
};

extern const OpcodeInfo opcodeTable[];
extern const size_t opcodeTableSize;

// The grammar's entry for `opcode`, or nullptr for an opcode it does not list.
const OpcodeInfo* findOpcode(uint32_t opcode);

inline uint32_t opcodeOf(uint32_t firstWord) { return firstWord & 0xFFFFu; }
inline uint32_t wordCountOf(uint32_t firstWord) { return firstWord >> 16; }
inline uint32_t firstWord(uint32_t opcode, uint32_t wordCount) { return (wordCount << 16) | opcode; }

bool isSupported(uint32_t opcode);
bool isTerminator(uint32_t opcode);
bool isDebug(uint32_t opcode);

// Operand positions of an instruction. `skip` is the operand number of a
// literal to step over (a nul-terminated string when `skipString`).
struct OperandLayout {
    uint32_t first = 0;
    uint32_t count = 0; // All: until the end of the instruction
    uint32_t stride = 1;
    uint32_t skip = None;
    bool skipString = false;
};

OperandLayout idOperands(uint32_t opcode);
OperandLayout labelOperands(uint32_t opcode);

// Calls f(wordPosition) for each id operand of the instruction at `inst`
// (wordCount words, all readable); f returns false to stop early.
template <class F>
void forEachIdOperand(const uint32_t* inst, uint32_t wordCount, F&& f) {
    const OperandLayout layout = idOperands(opcodeOf(inst[0]));
    uint32_t pos = layout.first;
    for (uint32_t k = 0; k < layout.count; ++k) {
        if (pos >= wordCount) {
            return;
        }
        if (k == layout.skip) {
            if (!layout.skipString) {
                ++pos;
                continue;
            }
            // The string ends in the word holding its nul byte.
            while (pos < wordCount && (inst[pos] & 0xFF000000u) != 0 && (inst[pos] & 0x00FF0000u) != 0 &&
                   (inst[pos] & 0x0000FF00u) != 0 && (inst[pos] & 0x000000FFu) != 0) {
                ++pos;
            }
            ++pos;
            continue;
        }
        if (!f(pos)) {
            return;
        }
        pos += layout.stride;
    }
}

template <class F>
void forEachLabel(const uint32_t* inst, uint32_t wordCount, F&& f) {
    const OperandLayout layout = labelOperands(opcodeOf(inst[0]));
    for (uint32_t k = 0; k < layout.count; ++k) {
        const uint64_t pos = layout.first + uint64_t(k) * layout.stride;
        if (pos >= wordCount) {
            return;
        }
        f(uint32_t(pos));
    }
}

} // namespace Prism::spirv
