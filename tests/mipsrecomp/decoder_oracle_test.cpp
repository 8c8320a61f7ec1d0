// Differential check of the decoder against a general-purpose disassembler
// (test-only). That disassembler decodes the later MIPS64 architecture, so it
// accepts instructions the console's CPU lacks and names a few encodings
// differently; both are listed below.
#include <gtest/gtest.h>

#include <capstone/capstone.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "mipsrecomp/instruction.h"
#include "support/needs.h"

using namespace mipsrecomp;

namespace {

// Every name the decoder gives. An oracle name outside it is an instruction
// of a later revision (or of the absent COP2 and COP1X units, DSP, MSA) that
// the console's CPU does not have.
std::set<std::string> our_names() {
    std::set<std::string> names;
    for (uint32_t id = 0; id < uint32_t(InstructionId::count); id++) {
        names.emplace(instruction_name(InstructionId(id)));
    }
    return names;
}

// Names the oracle gives to encodings we name otherwise: oracle -> ours.
const std::multimap<std::string, std::string> aliases = {
    {"move", "addu"},   // addu/daddu with rt 0; we give only or that name
    {"move", "daddu"},
    {"jr", "jalr"},     // jalr with rd 0
};

bool alias_of(const std::string& theirs, const std::string& ours) {
    auto [first, last] = aliases.equal_range(theirs);
    for (auto it = first; it != last; ++it) {
        if (it->second == ours) return true;
    }
    return false;
}

// Encodings of our instructions with fields the console's CPU requires to be
// zero, which the oracle accepts for later revisions' extensions.
struct KnownDifference {
    const char* why;
    bool (*applies)(uint32_t word, const std::string& theirs);
};
const KnownDifference known_differences[] = {
    {"FPU condition codes 1 to 7 (MIPS IV)",
     [](uint32_t word, const std::string& theirs) {
         return theirs.starts_with("bc1") && (word & 0x001C0000) != 0;
     }},
    {"COP0 register select field (MIPS32)",
     [](uint32_t word, const std::string& theirs) {
         return theirs.find("c0") != std::string::npos && (word & 7) != 0 && (word & 0x7F8) == 0;
     }},
    {"DSP accumulator forms of the multiplies",
     [](uint32_t word, const std::string& theirs) {
         return (theirs == "mult" || theirs == "multu") && (word & 0xF800) != 0;
     }},
    {"the oracle ignores sync's unused fields",
     [](uint32_t word, const std::string& theirs) { return theirs == "sync"; }},
};

// The register names of an assembler line, in order ("$a0", "$f12", "$31").
std::vector<std::string> registers_in(const std::string& text) {
    std::vector<std::string> names;
    for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + 1)) {
        size_t end = text.find_first_of(", ()", at);
        names.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    }
    return names;
}

bool known_difference(uint32_t word, const std::string& theirs) {
    for (const KnownDifference& d : known_differences) {
        if (d.applies(word, theirs)) return true;
    }
    return false;
}

struct Oracle {
    csh handle = 0;
    bool ok = false;
    Oracle() { ok = cs_open(CS_ARCH_MIPS, cs_mode(CS_MODE_MIPS64 | CS_MODE_BIG_ENDIAN), &handle) == CS_ERR_OK; }
    ~Oracle() {
        if (ok) cs_close(&handle);
    }
    // Mnemonic and operand text; empty mnemonic for an invalid word.
    std::pair<std::string, std::string> decode(uint32_t word, uint32_t vram) {
        uint8_t bytes[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
        cs_insn* insn = nullptr;
        size_t n = cs_disasm(handle, bytes, 4, vram, 1, &insn);
        if (n == 0) return {};
        std::pair<std::string, std::string> result{insn[0].mnemonic, insn[0].op_str};
        cs_free(insn, n);
        return result;
    }
};

// Words covering every opcode and every selector field, with random fields.
std::vector<uint32_t> corpus() {
    std::mt19937 random(1234);
    std::vector<uint32_t> words;
    for (uint32_t op = 0; op < 64; op++) {
        for (int i = 0; i < 400; i++) words.push_back(op << 26 | (random() & 0x03FFFFFF));
    }
    auto with_fields = [&](uint32_t fixed, uint32_t fixed_mask, uint32_t clear) {
        for (int i = 0; i < 24; i++) {
            uint32_t r = random();
            // Half the words keep the fields that are usually zero clear.
            if (i % 2 == 0) r &= ~clear;
            words.push_back(fixed | (r & ~fixed_mask));
        }
    };
    for (uint32_t funct = 0; funct < 64; funct++) with_fields(funct, 0xFC00003F, 0x7C0);         // SPECIAL
    for (uint32_t rt = 0; rt < 32; rt++) with_fields(1u << 26 | rt << 16, 0xFC1F0000, 0);        // REGIMM
    for (uint32_t rs = 0; rs < 32; rs++) {
        with_fields(16u << 26 | rs << 21, 0xFFE00000, 0x7FF);                                    // COP0
        with_fields(17u << 26 | rs << 21, 0xFFE00000, 0x7FF);                                    // COP1
    }
    for (uint32_t fmt : {16u, 17u, 20u, 21u}) {
        for (uint32_t funct = 0; funct < 64; funct++) {
            with_fields(17u << 26 | fmt << 21 | funct, 0xFFE0003F, 0x001F0000);                 // FPU operations
        }
    }
    for (uint32_t funct : {1u, 2u, 6u, 8u, 24u}) words.push_back(0x42000000 | funct);
    return words;
}

}  // namespace

TEST(DecoderOracle, AgreesWithAGeneralPurposeDisassembler) {
    Oracle oracle;
    if (!oracle.ok) SKIP_FOR_MISSING_NEED("the disassembler cannot open its MIPS decoder");

    const std::set<std::string> known = our_names();
    std::map<std::string, int> mismatches;
    int compared = 0;
    for (uint32_t word : corpus()) {
        Instruction ours(word, 0x80001000);
        auto [theirs, operands] = oracle.decode(word, 0x80001000);
        std::string our_name(ours.mnemonic());
        if (!ours.is_valid()) {
            if (!theirs.empty() && known.contains(theirs) && !known_difference(word, theirs)) {
                mismatches["ours invalid, theirs " + theirs]++;
            }
            continue;
        }
        compared++;
        if (theirs.empty()) {
            mismatches["theirs invalid, ours " + our_name]++;
            continue;
        }
        if (theirs != our_name && !alias_of(theirs, our_name)) {
            mismatches[our_name + " vs " + theirs]++;
            continue;
        }
        // Register operands in the same order. The oracle names COP0
        // registers by their GPR names, shows jalr's implied $ra, drops
        // operands in its aliases and writes the divides with a $zero
        // destination first.
        std::string our_text = ours.assembly_text();
        std::vector<std::string> their_registers = registers_in(operands);
        if (our_name.find("div") != std::string::npos && their_registers.size() == 3 &&
            their_registers[0] == "$zero") {
            their_registers.erase(their_registers.begin());
        }
        if (theirs == our_name && !our_name.ends_with("c0") && our_name != "jalr" &&
            registers_in(our_text) != their_registers) {
            mismatches["operands of " + our_name + ": " + our_text + " / " + operands]++;
        }
        if (ours.is_branch() || ours.instruction_id() == InstructionId::cpu_j ||
            ours.instruction_id() == InstructionId::cpu_jal) {
            std::string target = operands.substr(operands.rfind(' ') + 1);
            if (std::strtoul(target.c_str(), nullptr, 16) != ours.branch_target()) {
                mismatches["target of " + our_name]++;
            }
        }
    }
    std::string report;
    for (const auto& [what, count] : mismatches) report += what + " (" + std::to_string(count) + ")\n";
    EXPECT_TRUE(mismatches.empty()) << report;
    EXPECT_GT(compared, 5000);
}
