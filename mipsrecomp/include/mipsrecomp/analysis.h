#pragma once
// Finds a function's jump tables before it is translated: one linear pass
// over its instructions follows the values built by lui/addiu/addu, moved
// between registers and through the stack frame, and recognises the
// lw + jr pair that dispatches through a table of code addresses.

#include <array>
#include <cstdint>
#include <vector>

#include "mipsrecomp/context.h"
#include "mipsrecomp/instruction.h"

namespace mipsrecomp {

// What is known about the value in one register or stack word.
struct RegisterState {
    uint32_t upper = 0;  // lui immediate << 16
    uint32_t lower = 0;  // sign-extended addiu immediate applied after the lui
    uint32_t add_vram = 0;  // the addu that added an index register
    uint8_t index_register = 0;
    bool valid_upper = false;
    bool valid_lower = false;
    bool valid_index = false;
    uint32_t load_vram = 0;  // the lw that loaded this value from a table
    uint32_t load_add_vram = 0;
    uint32_t loaded_address = 0;
    uint8_t load_index_register = 0;
    bool valid_load = false;

    void clear() { *this = RegisterState{}; }
};

using RegisterStates = std::array<RegisterState, 32>;

struct JumpTable {
    uint32_t vram = 0;            // first entry
    uint32_t index_register = 0;  // holds index * 4 at the addu
    uint32_t rom_address = 0;     // of the first entry in the context's rom_image
    uint32_t load_vram = 0;       // the lw that reads the entry
    uint32_t add_vram = 0;        // the addu that adds the byte offset to the table address
    uint32_t jump_vram = 0;       // the jr through the entry
    uint16_t section_index = 0;
    std::vector<uint32_t> targets;  // code addresses inside the function, in table order
};

// Fills `jump_tables` (empty on entry) with the function's tables sorted by
// address, each with its targets read from the code image. False after a
// message: the function cannot be translated.
bool analyze_mips_function(const Context& context, const Function& function,
                           const std::vector<Instruction>& instructions, std::vector<JumpTable>& jump_tables);

// One instruction's effect on the tracked states; false only for a stack
// access that cannot be followed (printed).
bool analyze_mips_instruction(const Instruction& instruction, std::vector<JumpTable>& jump_tables,
                              RegisterStates& registers, std::vector<RegisterState>& stack_states);

}  // namespace mipsrecomp
