#pragma once
// A small MIPS assembler for tests: one instruction per line, encoded by
// mnemonic into the console's big-endian words, plus helpers that place the
// words in a recompiler context as a code section and its functions.
//
//   loop:  addiu $a0, $a0, -1        # a label, then an instruction
//          bne   $a0, $zero, loop
//          lw    $t6, %lo(table)($at)
//   table: .word case0, case1, 0x80001000
//
// Registers: $0-$31 or their names ($zero, $at, $v0, ... $sp, $fp, $ra),
// $f0-$f31, and $n for COP0 and FPU control registers. Immediates are
// decimal or 0x hex, negative allowed; %hi(label) and %lo(label) give the
// halves that lui plus a signed 16-bit offset add up to. Branch and jump
// targets are labels or addresses. The decoder's pseudo-instructions b, bal,
// beqz, bnez, move, not, negu and nop are accepted.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "mipsrecomp/context.h"
#include "mipsrecomp/instruction.h"

namespace test::mips {

constexpr uint32_t r_type(uint32_t op, uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa, uint32_t funct) {
    return op << 26 | rs << 21 | rt << 16 | rd << 11 | sa << 6 | funct;
}
constexpr uint32_t i_type(uint32_t op, uint32_t rs, uint32_t rt, uint16_t imm) {
    return op << 26 | rs << 21 | rt << 16 | imm;
}
constexpr uint32_t j_type(uint32_t op, uint32_t target) { return op << 26 | ((target >> 2) & 0x03FFFFFF); }
// fmt 16 single, 17 double, 20 word, 21 long.
constexpr uint32_t cop1_type(uint32_t fmt, uint32_t ft, uint32_t fs, uint32_t fd, uint32_t funct) {
    return r_type(0x11, fmt, ft, fs, fd, funct);
}

struct Assembly {
    uint32_t vram = 0;
    std::vector<uint32_t> words;  // console order
    std::map<std::string, uint32_t, std::less<>> labels;

    // Throws std::out_of_range for an unknown label.
    uint32_t address(std::string_view label) const;
};

// Throws std::invalid_argument naming the line for anything it cannot encode.
Assembly assemble(std::string_view source, uint32_t vram = 0x80000000);

// A context's instruction word: the image's four bytes read little-endian.
constexpr uint32_t image_word(uint32_t word) { return __builtin_bswap32(word); }

// Appends the words to the context's rom_image as a new section linked at
// `vram`; gives its index.
uint16_t add_section(mipsrecomp::Context& context, uint32_t vram, const std::vector<uint32_t>& words,
                     bool relocatable = false);

// Adds a function of `word_count` instructions at `vram` inside the section,
// its words taken from the image.
size_t add_function(mipsrecomp::Context& context, uint16_t section, uint32_t vram, size_t word_count,
                    std::string name = {});

// Decodes as the recompiler's start routine sets the decoder up (beqz, bnez,
// move, not and bal read as the plain instructions) while alive; puts the
// previous switches back afterwards.
class RecompilerDecoding {
public:
    RecompilerDecoding();
    ~RecompilerDecoding();
    RecompilerDecoding(const RecompilerDecoding&) = delete;
    RecompilerDecoding& operator=(const RecompilerDecoding&) = delete;

private:
    std::vector<std::pair<mipsrecomp::Pseudo, bool>> saved_;
};

}  // namespace test::mips
