/*
 * Turns SPIR-V binaries into words and answers questions about them for the tests. loadFixture
 * passes a file's bytes through toWords, and idNamed, countOpcode and hasConstant each walk the
 * module afresh through instructions, so no state is kept between calls. validate and disassemble
 * hand the words to SPIRV-Tools instead. Problems are reported as non-fatal test failures, so a
 * caller goes on with an empty, partial or zero result.
 */
#include "spirv_words.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <spirv-tools/libspirv.hpp>
#include <spirv/unified1/spirv.hpp>

namespace spirv_test {

std::vector<uint32_t> loadFixture(const std::string& name) {
    const std::string path = std::string(SPIRV_FIXTURE_DIR) + "/" + name + ".spv";
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << "missing fixture " << path;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return toWords(bytes);
}

std::vector<uint32_t> toWords(const std::vector<uint8_t>& bytes) {
    // The division drops a trailing partial word: 10 bytes give 2 words.
    std::vector<uint32_t> words(bytes.size() / 4);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!words.empty()) {
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
    }
    return words;
}

std::vector<Instruction> instructions(std::span<const uint32_t> words) {
    std::vector<Instruction> list;
    // A module opens with a five-word header, so the first instruction is at index 5.
    for (size_t pos = 5; pos < words.size();) {
        // The high half holds the length in words and the low half the opcode: 0x00040015 is
        // opcode 21 with 4 words.
        const uint32_t count = words[pos] >> 16;
        // A zero length would loop forever and one past the end would read outside the span; what
        // was gathered so far is still returned.
        if (count == 0 || pos + count > words.size()) {
            ADD_FAILURE() << "broken instruction at word " << pos;
            break;
        }
        list.push_back({words[pos] & 0xFFFFu, {words.begin() + pos, words.begin() + pos + count}});
        pos += count;
    }
    return list;
}

uint32_t idNamed(std::span<const uint32_t> words, const std::string& name) {
    for (const Instruction& inst : instructions(words)) {
        // OpName holds the target id in word 1 and its null-terminated string from word 2 on.
        if (inst.opcode == spv::OpName && name == reinterpret_cast<const char*>(&inst.words[2])) {
            return inst.words[1];
        }
    }
    ADD_FAILURE() << "no id named " << name;
    return 0;
}

size_t countOpcode(std::span<const uint32_t> words, uint32_t opcode) {
    size_t count = 0;
    for (const Instruction& inst : instructions(words)) {
        count += inst.opcode == opcode;
    }
    return count;
}

bool hasConstant(std::span<const uint32_t> words, uint32_t value) {
    for (const Instruction& inst : instructions(words)) {
        // Four words are the opcode, type id, result id and one literal, so 64-bit constants are
        // skipped. The type is not looked at: a float 1.0 matches 0x3F800000.
        if (inst.opcode == spv::OpConstant && inst.words.size() == 4 && inst.words[3] == value) {
            return true;
        }
    }
    return false;
}

std::string validate(std::span<const uint32_t> words) {
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_1);
    std::string messages;
    tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t& position, const char* text) {
        messages += "word " + std::to_string(position.index) + ": " + text + "\n";
    });
    // Programs are built with scalar block layout, as the device allows.
    spvtools::ValidatorOptions options;
    options.SetScalarBlockLayout(true);
    if (tools.Validate(words.data(), words.size(), options)) {
        return {};
    }
    // An empty string means valid, so a failure without messages needs a text of its own.
    return messages.empty() ? std::string("invalid program") : messages;
}

std::string disassemble(std::span<const uint32_t> words) {
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_1);
    std::string text;
    tools.Disassemble(words.data(), words.size(), &text,
                      SPV_BINARY_TO_TEXT_OPTION_FRIENDLY_NAMES | SPV_BINARY_TO_TEXT_OPTION_INDENT);
    return text;
}

} // namespace spirv_test
