#include <algorithm>
#include <cstdio>

#include "mipsrecomp/analysis.h"

namespace mipsrecomp {

namespace {

using Id = InstructionId;

constexpr uint32_t stack_pointer = 29;
constexpr uint32_t return_address = 31;

// Only word-aligned, non-negative stack-pointer offsets can be followed.
bool stack_offset_ok(const char* access, int16_t offset) {
    if (offset % 4 != 0) {
        std::fprintf(stderr, "Invalid alignment on offset for %s stack: %d\n", access, int(offset));
        return false;
    }
    if (offset < 0) {
        std::fprintf(stderr, "Negative offset for %s stack: %d\n", access, int(offset));
        return false;
    }
    return true;
}

RegisterState& stack_slot(std::vector<RegisterState>& stack_states, int16_t offset) {
    const size_t slot = size_t(offset) / 4;
    if (slot >= stack_states.size()) stack_states.resize(slot + 1);
    return stack_states[slot];
}

void move_state(RegisterStates& registers, uint32_t rd, uint32_t rs, uint32_t rt) {
    if (rs == 0) {
        registers[rd] = registers[rt];
    } else if (rt == 0) {
        registers[rd] = registers[rs];
    } else {
        registers[rd].clear();
    }
}

// The big-endian word at `vram` of the function's image, if the image holds it.
bool read_image_word(const Context& context, const Function& function, uint64_t vram, uint32_t& word) {
    const int64_t offset = int64_t(function.rom_address) + int64_t(vram) - int64_t(function.vram);
    if (offset < 0 || uint64_t(offset) + 4 > context.rom_image.size()) return false;
    const uint8_t* bytes = context.rom_image.data() + offset;
    word = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    return true;
}

}  // namespace

bool analyze_mips_instruction(const Instruction& instruction, std::vector<JumpTable>& jump_tables,
                              RegisterStates& registers, std::vector<RegisterState>& stack_states) {
    const uint32_t rs = instruction.rs(), rt = instruction.rt(), rd = instruction.rd();
    const int16_t imm = int16_t(instruction.immediate());
    switch (instruction.instruction_id()) {
        case Id::cpu_lui:
            registers[rt].clear();
            registers[rt].upper = uint32_t(instruction.immediate()) << 16;
            registers[rt].valid_upper = true;
            break;
        case Id::cpu_addiu:
            registers[rt] = registers[rs];
            if (registers[rt].valid_lower) {
                // A second addition: no longer a table address we can follow.
                registers[rt].clear();
            } else {
                registers[rt].lower = uint32_t(int32_t(imm));
                registers[rt].valid_lower = true;
            }
            break;
        case Id::cpu_addu: {
            const bool rs_upper = registers[rs].valid_upper, rt_upper = registers[rt].valid_upper;
            if (rs_upper != rt_upper) {
                const uint32_t base = rs_upper ? rs : rt, index = rs_upper ? rt : rs;
                registers[rd] = registers[base];
                registers[rd].index_register = uint8_t(index);
                registers[rd].valid_index = true;
                registers[rd].add_vram = instruction.vram();
            } else {
                move_state(registers, rd, rs, rt);
            }
            break;
        }
        case Id::cpu_or:
        case Id::cpu_daddu:
            move_state(registers, rd, rs, rt);
            break;
        case Id::cpu_lw:
            if (rs == stack_pointer) {
                if (!stack_offset_ok("lw from", imm)) return false;
                registers[rt] = stack_slot(stack_states, imm);
            } else {
                const RegisterState& base = registers[rs];
                RegisterState loaded;
                if (base.valid_upper && base.valid_index && !(imm != 0 && base.valid_lower)) {
                    const uint32_t offset = imm != 0 ? uint32_t(int32_t(imm)) : base.lower;
                    loaded.loaded_address = base.upper + offset;
                    loaded.valid_load = true;
                    loaded.load_vram = instruction.vram();
                    loaded.load_index_register = base.index_register;
                    loaded.load_add_vram = base.add_vram;
                }
                registers[rt] = loaded;
            }
            break;
        case Id::cpu_sw:
            if (rs == stack_pointer) {
                if (!stack_offset_ok("sw to", imm)) return false;
                stack_slot(stack_states, imm) = registers[rt];
            }
            break;
        case Id::cpu_jr:
            if (rs != return_address && registers[rs].valid_load) {
                const RegisterState& state = registers[rs];
                JumpTable table;
                table.vram = state.loaded_address;
                table.index_register = state.load_index_register;
                table.load_vram = state.load_vram;
                table.add_vram = state.load_add_vram;
                table.jump_vram = instruction.vram();
                jump_tables.push_back(std::move(table));
            }
            break;
        default:
            if (instruction.writes_rd()) registers[rd].clear();
            if (instruction.writes_rt()) registers[rt].clear();
            break;
    }
    return true;
}

bool analyze_mips_function(const Context& context, const Function& function,
                           const std::vector<Instruction>& instructions, std::vector<JumpTable>& jump_tables) {
    RegisterStates registers{};
    // Kept per thread and only emptied: translating many functions reuses it.
    thread_local std::vector<RegisterState> stack_states;
    stack_states.clear();

    for (const Instruction& instruction : instructions) {
        if (!analyze_mips_instruction(instruction, jump_tables, registers, stack_states)) return false;
    }

    // Tables at one address keep the order of their jumps.
    std::sort(jump_tables.begin(), jump_tables.end(), [](const JumpTable& a, const JumpTable& b) {
        return a.vram != b.vram ? a.vram < b.vram : a.jump_vram < b.jump_vram;
    });

    // A table's size is known only from its contents: entries run until a word
    // that is no address in this function, the next table or the image's end.
    const uint64_t function_end = uint64_t(function.vram) + 4 * uint64_t(function.words.size());
    for (size_t i = 0; i < jump_tables.size(); i++) {
        JumpTable& table = jump_tables[i];
        const uint64_t end = i + 1 < jump_tables.size() ? jump_tables[i + 1].vram : 0xFFFFFFFFull;
        table.rom_address = function.rom_address + (table.vram - function.vram);
        table.section_index = function.section_index;
        auto entry_at = [&](uint64_t entry, uint32_t& word) {
            return entry < end && read_image_word(context, function, entry, word) && word >= function.vram &&
                   word < function_end;
        };
        uint32_t word = 0;
        size_t count = 0;
        while (entry_at(table.vram + 4 * uint64_t(count), word)) count++;
        table.targets.reserve(count);
        for (size_t i = 0; i < count; i++) {
            entry_at(table.vram + 4 * uint64_t(i), word);
            table.targets.push_back(word);
        }
        if (table.targets.empty()) {
            std::printf("Failed to determine size of jump table at 0x%08X for instruction at 0x%08X\n", table.vram,
                        table.jump_vram);
            return false;
        }
    }
    return true;
}

}  // namespace mipsrecomp
