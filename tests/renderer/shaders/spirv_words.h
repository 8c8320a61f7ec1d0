// Helpers for tests of SPIR-V programs: loading assembled fixtures, reading
// instructions and names, validating and disassembling.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace spirv_test {

struct Instruction {
    uint32_t opcode;
    std::vector<uint32_t> words;  // all words, the first included
};

// The program assembled at build time from fixtures/<name>.spvasm.
std::vector<uint32_t> loadFixture(const std::string& name);

std::vector<uint32_t> toWords(const std::vector<uint8_t>& bytes);
std::vector<Instruction> instructions(std::span<const uint32_t> words);

// The id that OpName gives `name`; fails the test when there is none.
uint32_t idNamed(std::span<const uint32_t> words, const std::string& name);

size_t countOpcode(std::span<const uint32_t> words, uint32_t opcode);

// True when some OpConstant holds `value` as its only literal word.
bool hasConstant(std::span<const uint32_t> words, uint32_t value);

// Empty when the program is valid for Vulkan 1.1, else the validator's text.
std::string validate(std::span<const uint32_t> words);

std::string disassemble(std::span<const uint32_t> words);

} // namespace spirv_test
