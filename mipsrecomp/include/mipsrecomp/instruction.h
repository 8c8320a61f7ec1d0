#pragma once
// A decoder for the console's CPU (MIPS III with the COP0 and FPU
// instructions it has). One word at a time: the instruction's id, its fields,
// branch targets, what it writes, its name and assembler text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mipsrecomp {

enum class InstructionId : uint32_t {
#define X(id, mnemonic, format, flags) id,
#include "mipsrecomp/instruction_list.inc"
#undef X
    count
};

// Encodings that may be given a pseudo-instruction name of their own.
enum class Pseudo : uint8_t {
    nop,   // sll $zero, $zero, 0 (the word 0)
    b,     // beq $zero, $zero
    bal,   // bgezal $zero
    beqz,  // beq with rt 0
    bnez,  // bne with rt 0
    move,  // or with rt 0
    not_,  // nor with rt 0
    negu,  // subu with rs 0
};

// Process-wide, set once before decoding; all start switched on.
void set_pseudo_instruction(Pseudo pseudo, bool enabled);
bool pseudo_instruction_enabled(Pseudo pseudo);
// The recompiler's set-up: beqz, bnez, move, not and bal decode as the plain
// instructions; b, negu and nop stay.
void disable_decoder_pseudo_instructions();

// Mnemonic of an id ("add.s", "c.eq.d", "invalid").
std::string_view instruction_name(InstructionId id);

class Instruction {
public:
    // The word in console byte order and the instruction's vram.
    Instruction(uint32_t word, uint32_t vram);

    InstructionId instruction_id() const { return id_; }
    bool is_valid() const { return id_ != InstructionId::cpu_invalid; }
    uint32_t word() const { return word_; }
    uint32_t vram() const { return vram_; }

    uint32_t rs() const { return (word_ >> 21) & 31; }
    uint32_t rt() const { return (word_ >> 16) & 31; }
    uint32_t rd() const { return (word_ >> 11) & 31; }
    uint32_t sa() const { return (word_ >> 6) & 31; }
    uint32_t fd() const { return (word_ >> 6) & 31; }
    uint32_t fs() const { return (word_ >> 11) & 31; }
    uint32_t ft() const { return (word_ >> 16) & 31; }
    // COP0 register of mfc0/mtc0, FPU control register of cfc1/ctc1.
    uint32_t cop_register() const { return (word_ >> 11) & 31; }
    uint16_t immediate() const { return uint16_t(word_); }

    // j/jal: the 26-bit index in the 256 MiB region of vram + 4 (the region
    // of 0x80000000 when vram is 0). A branch: vram + 4 + offset * 4.
    uint32_t branch_target() const;
    // PC-relative branches (not j, jal, jr, jalr).
    bool is_branch() const;
    bool is_jump() const;
    bool does_link() const;
    bool writes_rd() const;
    bool writes_rt() const;

    std::string_view mnemonic() const { return instruction_name(id_); }
    // One line of assembler text; a given text replaces the immediate or the
    // branch target.
    std::string assembly_text(std::optional<std::string_view> immediate_text = std::nullopt) const;
    // The same text appended to `out`: reusing one string spares an allocation
    // per instruction.
    void append_assembly_text(std::string& out, std::optional<std::string_view> immediate_text = std::nullopt) const;

private:
    uint32_t word_;
    uint32_t vram_;
    InstructionId id_;
};

}  // namespace mipsrecomp
