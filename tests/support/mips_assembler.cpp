/*
 * Assembles MIPS source text into instruction words and places such words in a recompiler context
 * as sections and functions. assemble() parses the source into statements, walks them once to give
 * the labels their addresses, then walks them again to encode each through a Line, which looks the
 * mnemonic up in a shared table and ORs the operands into its fixed bits. add_section() appends
 * words to the context's ROM image, and add_function() reads them back from there, so the section
 * must come first. RecompilerDecoding switches the decoder's pseudo-instructions off for its
 * lifetime.
 */
#include "support/mips_assembler.h"

#include <cctype>
#include <charconv>
#include <stdexcept>
#include <unordered_map>

namespace test::mips {

namespace {

// Operand layouts, named by what follows the mnemonic.
enum class Form {
    None,      // nop
    RdRsRt,    // addu rd, rs, rt
    RdRtRs,    // sllv rd, rt, rs
    RdRtSa,    // sll rd, rt, sa
    RdRs,      // move rd, rs (rt 0)
    RdRt,      // negu rd, rt (rs 0)
    Rs,        // jr rs
    Rd,        // mfhi rd
    RsRt,      // mult rs, rt
    Jalr,      // jalr rs | jalr rd, rs
    Code,      // syscall [code]
    RtRsImm,   // addiu rt, rs, imm
    RtImm,     // lui rt, imm
    Memory,    // lw rt, off(rs)
    MemoryFt,  // lwc1 ft, off(rs)
    RsRtTarget,  // beq rs, rt, target
    RsTarget,  // bgez rs, target
    Target,    // b target; bc1t target
    Jump,      // j target
    RtCop,     // mfc0 rt, $n; cfc1 rt, $n
    RtFs,      // mfc1 rt, fs
    FdFsFt,    // add.s fd, fs, ft
    FdFs,      // mov.s fd, fs
    FsFt,      // c.eq.s fs, ft
};

// base holds the bits that the mnemonic alone fixes. encode() ORs the operands in, so the fields
// its form fills must be zero here.
struct Encoding {
    Form form;
    uint32_t base;
};

using Table = std::unordered_map<std::string, Encoding>;

Table build_table() {
    Table t;
    // These instructions have opcode 0, so the function code in the low bits is the entire base.
    auto special = [&](const char* name, Form form, uint32_t funct) { t[name] = {form, funct}; };
    for (auto [name, funct] : {std::pair{"add", 0x20}, {"addu", 0x21}, {"sub", 0x22}, {"subu", 0x23}, {"and", 0x24},
                               {"or", 0x25}, {"xor", 0x26}, {"nor", 0x27}, {"slt", 0x2A}, {"sltu", 0x2B},
                               {"dadd", 0x2C}, {"daddu", 0x2D}, {"dsub", 0x2E}, {"dsubu", 0x2F}}) {
        special(name, Form::RdRsRt, funct);
    }
    for (auto [name, funct] : {std::pair{"sllv", 4}, {"srlv", 6}, {"srav", 7}, {"dsllv", 0x14}, {"dsrlv", 0x16},
                               {"dsrav", 0x17}}) {
        special(name, Form::RdRtRs, funct);
    }
    for (auto [name, funct] : {std::pair{"sll", 0}, {"srl", 2}, {"sra", 3}, {"dsll", 0x38}, {"dsrl", 0x3A},
                               {"dsra", 0x3B}, {"dsll32", 0x3C}, {"dsrl32", 0x3E}, {"dsra32", 0x3F}}) {
        special(name, Form::RdRtSa, funct);
    }
    for (auto [name, funct] : {std::pair{"mult", 0x18}, {"multu", 0x19}, {"div", 0x1A}, {"divu", 0x1B},
                               {"dmult", 0x1C}, {"dmultu", 0x1D}, {"ddiv", 0x1E}, {"ddivu", 0x1F}}) {
        special(name, Form::RsRt, funct);
    }
    special("jr", Form::Rs, 8);
    special("mthi", Form::Rs, 0x11);
    special("mtlo", Form::Rs, 0x13);
    special("mfhi", Form::Rd, 0x10);
    special("mflo", Form::Rd, 0x12);
    special("jalr", Form::Jalr, 9);
    special("syscall", Form::Code, 0x0C);
    special("break", Form::Code, 0x0D);
    // The next three are real instructions with one source left as register 0: move is or, not is
    // nor and negu is subu. So "move $a0, $v0" becomes 0x00402025 and "negu $v0, $a0" becomes
    // 0x00041023.
    special("move", Form::RdRs, 0x25);
    special("not", Form::RdRs, 0x27);
    special("negu", Form::RdRt, 0x23);
    t["nop"] = {Form::None, 0};

    // The opcode sits in the top six bits. rt is given only where that field selects the
    // instruction instead of naming an operand.
    auto op = [&](const char* name, Form form, uint32_t opcode, uint32_t rt = 0) {
        t[name] = {form, opcode << 26 | rt << 16};
    };
    for (auto [name, opcode] : {std::pair{"addi", 8}, {"addiu", 9}, {"slti", 0xA}, {"sltiu", 0xB}, {"andi", 0xC},
                                {"ori", 0xD}, {"xori", 0xE}, {"daddi", 0x18}, {"daddiu", 0x19}}) {
        op(name, Form::RtRsImm, opcode);
    }
    op("lui", Form::RtImm, 0xF);
    for (auto [name, opcode] : {std::pair{"ldl", 0x1A}, {"ldr", 0x1B}, {"lb", 0x20}, {"lh", 0x21}, {"lwl", 0x22},
                                {"lw", 0x23}, {"lbu", 0x24}, {"lhu", 0x25}, {"lwr", 0x26}, {"lwu", 0x27},
                                {"sb", 0x28}, {"sh", 0x29}, {"swl", 0x2A}, {"sw", 0x2B}, {"sdl", 0x2C},
                                {"sdr", 0x2D}, {"swr", 0x2E}, {"ll", 0x30}, {"lld", 0x34}, {"ld", 0x37},
                                {"sc", 0x38}, {"scd", 0x3C}, {"sd", 0x3F}}) {
        op(name, Form::Memory, opcode);
    }
    for (auto [name, opcode] : {std::pair{"lwc1", 0x31}, {"ldc1", 0x35}, {"swc1", 0x39}, {"sdc1", 0x3D}}) {
        op(name, Form::MemoryFt, opcode);
    }
    for (auto [name, opcode] : {std::pair{"beq", 4}, {"bne", 5}, {"beql", 0x14}, {"bnel", 0x15}}) {
        op(name, Form::RsRtTarget, opcode);
    }
    // beqz and bnez are beq and bne against $zero: the form writes no rt, which leaves it 0.
    for (auto [name, opcode] : {std::pair{"beqz", 4}, {"bnez", 5}, {"blez", 6}, {"bgtz", 7}, {"blezl", 0x16},
                                {"bgtzl", 0x17}}) {
        op(name, Form::RsTarget, opcode);
    }
    // These share opcode 1 and are told apart by the rt field, so "bgez $a0" starts from
    // 0x04810000 before its offset is added.
    for (auto [name, rt] : {std::pair{"bltz", 0}, {"bgez", 1}, {"bltzl", 2}, {"bgezl", 3}, {"bltzal", 0x10},
                            {"bgezal", 0x11}, {"bltzall", 0x12}, {"bgezall", 0x13}}) {
        op(name, Form::RsTarget, 1, rt);
    }
    // b is beq with both registers $zero, and bal is bgezal on $zero, so both are taken
    // unconditionally.
    op("b", Form::Target, 4);
    op("bal", Form::Target, 1, 0x11);
    op("j", Form::Jump, 2);
    op("jal", Form::Jump, 3);

    // For the moves, rs selects the direction and width. For the bc1 branches rs is 8, and rt
    // selects true or false and the likely variant.
    auto cop = [&](const char* name, Form form, uint32_t cop_op, uint32_t rs, uint32_t rt = 0) {
        t[name] = {form, cop_op << 26 | rs << 21 | rt << 16};
    };
    cop("mfc0", Form::RtCop, 0x10, 0);
    cop("dmfc0", Form::RtCop, 0x10, 1);
    cop("mtc0", Form::RtCop, 0x10, 4);
    cop("dmtc0", Form::RtCop, 0x10, 5);
    cop("mfc1", Form::RtFs, 0x11, 0);
    cop("dmfc1", Form::RtFs, 0x11, 1);
    cop("cfc1", Form::RtCop, 0x11, 2);
    cop("mtc1", Form::RtFs, 0x11, 4);
    cop("dmtc1", Form::RtFs, 0x11, 5);
    cop("ctc1", Form::RtCop, 0x11, 6);
    cop("bc1f", Form::Target, 0x11, 8, 0);
    cop("bc1t", Form::Target, 0x11, 8, 1);
    cop("bc1fl", Form::Target, 0x11, 8, 2);
    cop("bc1tl", Form::Target, 0x11, 8, 3);

    // The register fields start at zero for encode() to fill in. The name is built at run time
    // because most operations are entered once per format.
    auto fpu = [&](const std::string& name, Form form, uint32_t fmt, uint32_t funct) {
        t[name] = {form, cop1_type(fmt, 0, 0, 0, funct)};
    };
    // 16 is the format code for single and 17 for double. In the conversions below, too, the
    // format is that of the source: cvt.w.s uses 16.
    const std::pair<const char*, uint32_t> formats[] = {{".s", 16}, {".d", 17}};
    for (auto [suffix, fmt] : formats) {
        for (auto [name, funct] : {std::pair{"add", 0}, {"sub", 1}, {"mul", 2}, {"div", 3}}) {
            fpu(std::string(name) + suffix, Form::FdFsFt, fmt, funct);
        }
        for (auto [name, funct] : {std::pair{"sqrt", 4}, {"abs", 5}, {"mov", 6}, {"neg", 7}, {"round.l", 8},
                                   {"trunc.l", 9}, {"ceil.l", 10}, {"floor.l", 11}, {"round.w", 12},
                                   {"trunc.w", 13}, {"ceil.w", 14}, {"floor.w", 15}, {"cvt.w", 36},
                                   {"cvt.l", 37}}) {
            fpu(std::string(name) + suffix, Form::FdFs, fmt, funct);
        }
        // A condition's position is its code, so the order must not change: eq is at 2 and gives
        // 0x32, lt is at 12 and gives 0x3C.
        const char* conditions[] = {"f",  "un",   "eq",  "ueq", "olt", "ult", "ole", "ule",
                                    "sf", "ngle", "seq", "ngl", "lt",  "nge", "le",  "ngt"};
        for (uint32_t c = 0; c < 16; c++) fpu(std::string("c.") + conditions[c] + suffix, Form::FsFt, fmt, 0x30 + c);
    }
    // Listed one by one because each target accepts its own set of source formats, including word
    // (20) and long (21).
    for (auto [name, fmt, funct] : {std::tuple{"cvt.s.d", 17, 32}, {"cvt.s.w", 20, 32}, {"cvt.s.l", 21, 32},
                                    {"cvt.d.s", 16, 33}, {"cvt.d.w", 20, 33}, {"cvt.d.l", 21, 33}}) {
        fpu(name, Form::FdFs, fmt, funct);
    }
    return t;
}

const Table& table() {
    // Built on the first call and shared afterwards; Line::encode() keeps no copy of it.
    static const Table t = build_table();
    return t;
}

// The result is a view into the same text. The casts matter because isspace is undefined for
// negative char values.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The dot is allowed in labels, yet ".word" is still read as a mnemonic, since parse() takes a
// label only when a colon follows directly.
bool is_label_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// One line being encoded; its errors name the line.
class Line {
public:
    // Holds a view and a reference, so neither the source text nor the Assembly may go away first.
    // pc is the address of the statement's first word, from which branches and jumps are measured.
    Line(std::string_view text, const Assembly& assembly, uint32_t pc) : text_(text), assembly_(assembly), pc_(pc) {}

    [[noreturn]] void fail(const std::string& why) const {
        throw std::invalid_argument("cannot assemble \"" + std::string(text_) + "\": " + why);
    }

    // No text gives no operands, and a comma at the very end adds none, but two commas in a row
    // leave an empty operand for the later parsing to reject.
    std::vector<std::string_view> split(std::string_view operands) const {
        std::vector<std::string_view> out;
        operands = trim(operands);
        while (!operands.empty()) {
            const size_t comma = operands.find(',');
            out.push_back(trim(operands.substr(0, comma)));
            if (comma == std::string_view::npos) break;
            operands.remove_prefix(comma + 1);
        }
        return out;
    }

    uint32_t gpr(std::string_view s) const {
        static const char* names[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                        "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                        "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};
        if (s.size() < 2 || s[0] != '$') fail("expected a register, got \"" + std::string(s) + "\"");
        const std::string_view name = s.substr(1);
        for (uint32_t i = 0; i < 32; i++) {
            if (name == names[i]) return i;
        }
        // Register 30 has two names; the table above holds the other, fp.
        if (name == "s8") return 30;
        return register_number(s, name);
    }

    uint32_t fpr(std::string_view s) const {
        if (s.size() < 3 || s.substr(0, 2) != "$f") fail("expected an FPU register, got \"" + std::string(s) + "\"");
        return register_number(s, s.substr(2));
    }

    // Takes numbers only, as in $12; the general register names do not apply to coprocessor
    // registers.
    uint32_t cop_register(std::string_view s) const {
        if (s.size() < 2 || s[0] != '$') fail("expected $n, got \"" + std::string(s) + "\"");
        return register_number(s, s.substr(1));
    }

    // A number, a label, or %hi()/%lo() of either.
    int64_t value(std::string_view s) const {
        for (auto [prefix, high] : {std::pair{"%hi(", true}, {"%lo(", false}}) {
            if (s.starts_with(prefix) && s.ends_with(")")) {
                const uint32_t address = uint32_t(value(s.substr(4, s.size() - 5)));
                // The low half is sign-extended when an instruction uses it, so the high half is
                // rounded up to make up for that. For 0x80018000, %lo is -0x8000 and %hi is
                // 0x8002, and 0x80020000 - 0x8000 gives the address back.
                return high ? (address + 0x8000) >> 16 : int64_t(int16_t(address & 0xFFFF));
            }
        }
        // Text that starts with a letter or an underscore is looked up as a label; the rest must
        // parse as a number.
        if (!s.empty() && (std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) {
            auto found = assembly_.labels.find(s);
            if (found == assembly_.labels.end()) fail("unknown label \"" + std::string(s) + "\"");
            return found->second;
        }
        // from_chars accepts neither a minus sign for an unsigned type nor a 0x prefix, so both
        // are taken off first.
        const bool negative = s.starts_with("-");
        std::string_view digits = negative ? s.substr(1) : s;
        int base = 10;
        if (digits.starts_with("0x") || digits.starts_with("0X")) {
            digits.remove_prefix(2);
            base = 16;
        }
        uint64_t n = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n, base);
        // The whole text must be used up: "12x" stops at the x and is rejected.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
            fail("expected a number or label, got \"" + std::string(s) + "\"");
        }
        return negative ? -int64_t(n) : int64_t(n);
    }

    uint32_t imm16(std::string_view s) const {
        const int64_t v = value(s);
        // Both signed and unsigned spellings are accepted, so -1 and 0xFFFF give the same field. A
        // full address does not fit and has to go through %hi or %lo.
        if (v < -0x8000 || v > 0xFFFF) fail("immediate out of range: " + std::string(s));
        return uint32_t(v) & 0xFFFF;
    }

    // limit is exclusive: a shift amount with limit 32 may be 0 to 31.
    uint32_t field(std::string_view s, uint32_t limit) const {
        const int64_t v = value(s);
        if (v < 0 || v >= limit) fail("field out of range: " + std::string(s));
        return uint32_t(v);
    }

    uint32_t branch_offset(std::string_view s) const {
        // The operand is an absolute address, not a distance. The offset counts words from the
        // delay slot: a branch at 0x80000000 to 0x80000010 gives (16 - 4) / 4 = 3, and a branch to
        // itself gives -1, stored as 0xFFFF.
        const int64_t delta = (int64_t(uint32_t(value(s))) - int64_t(pc_) - 4) / 4;
        if (delta < -0x8000 || delta > 0x7FFF) fail("branch target out of range");
        return uint32_t(delta) & 0xFFFF;
    }

    // "off(base)": the offset field and the base register.
    std::pair<uint32_t, uint32_t> memory(std::string_view s) const {
        // The last parenthesis opens the base register, so "%lo(label)($a0)" splits after the
        // whole %lo term.
        const size_t open = s.rfind('(');
        if (open == std::string_view::npos || !s.ends_with(")")) fail("expected offset($base)");
        const std::string_view offset = trim(s.substr(0, open));
        // An omitted offset, as in "($sp)", counts as 0.
        return {offset.empty() ? 0 : imm16(offset), gpr(s.substr(open + 1, s.size() - open - 2))};
    }

    // Operands come in the order they are written, which often differs from the order of the
    // fields: rs is at bit 21, rt at 16, rd at 11 and the shift amount at 6. Each case checks the
    // operand count before it indexes the list.
    uint32_t encode(std::string_view mnemonic, std::string_view operand_text) const {
        auto found = table().find(std::string(mnemonic));
        if (found == table().end()) fail("unknown mnemonic");
        const auto [form, base] = found->second;
        const std::vector<std::string_view> o = split(operand_text);
        auto expect = [&](size_t n) {
            if (o.size() != n) fail("expected " + std::to_string(n) + " operands");
        };
        switch (form) {
            case Form::None: expect(0); return base;
            case Form::RdRsRt: expect(3); return base | gpr(o[1]) << 21 | gpr(o[2]) << 16 | gpr(o[0]) << 11;
            // A variable shift names its amount last, so rs comes from the third operand, where
            // RdRsRt takes it from the second.
            case Form::RdRtRs: expect(3); return base | gpr(o[2]) << 21 | gpr(o[1]) << 16 | gpr(o[0]) << 11;
            case Form::RdRtSa: expect(3); return base | gpr(o[1]) << 16 | gpr(o[0]) << 11 | field(o[2], 32) << 6;
            case Form::RdRs: expect(2); return base | gpr(o[1]) << 21 | gpr(o[0]) << 11;
            case Form::RdRt: expect(2); return base | gpr(o[1]) << 16 | gpr(o[0]) << 11;
            case Form::Rs: expect(1); return base | gpr(o[0]) << 21;
            case Form::Rd: expect(1); return base | gpr(o[0]) << 11;
            case Form::RsRt: expect(2); return base | gpr(o[0]) << 21 | gpr(o[1]) << 16;
            case Form::Jalr:
                // With a single operand the return address goes to register 31, $ra.
                if (o.size() == 1) return base | gpr(o[0]) << 21 | 31 << 11;
                expect(2);
                return base | gpr(o[1]) << 21 | gpr(o[0]) << 11;
            case Form::Code:
                if (o.empty()) return base;
                expect(1);
                return base | field(o[0], 1 << 20) << 6;
            case Form::RtRsImm: expect(3); return base | gpr(o[1]) << 21 | gpr(o[0]) << 16 | imm16(o[2]);
            case Form::RtImm: expect(2); return base | gpr(o[0]) << 16 | imm16(o[1]);
            case Form::Memory:
            case Form::MemoryFt: {
                expect(2);
                const auto [offset, rs] = memory(o[1]);
                const uint32_t rt = form == Form::Memory ? gpr(o[0]) : fpr(o[0]);
                return base | rs << 21 | rt << 16 | offset;
            }
            case Form::RsRtTarget:
                expect(3);
                return base | gpr(o[0]) << 21 | gpr(o[1]) << 16 | branch_offset(o[2]);
            case Form::RsTarget: expect(2); return base | gpr(o[0]) << 21 | branch_offset(o[1]);
            case Form::Target: expect(1); return base | branch_offset(o[0]);
            case Form::Jump: {
                expect(1);
                const uint32_t target = uint32_t(value(o[0]));
                // A jump holds 26 bits of word address and takes the top four bits from the delay
                // slot's address, so the target must lie in the same 256 MiB region. A jal to
                // 0x80001000 from that region becomes 0x0C000400.
                if ((target & 3) != 0 || ((target ^ (pc_ + 4)) & 0xF0000000) != 0) fail("jump target unreachable");
                return base | ((target >> 2) & 0x03FFFFFF);
            }
            case Form::RtCop: expect(2); return base | gpr(o[0]) << 16 | cop_register(o[1]) << 11;
            case Form::RtFs: expect(2); return base | gpr(o[0]) << 16 | fpr(o[1]) << 11;
            // FPU fields run the other way from the written order: ft is at bit 16, fs at 11 and
            // fd at 6.
            case Form::FdFsFt: expect(3); return base | fpr(o[2]) << 16 | fpr(o[1]) << 11 | fpr(o[0]) << 6;
            case Form::FdFs: expect(2); return base | fpr(o[1]) << 11 | fpr(o[0]) << 6;
            case Form::FsFt: expect(2); return base | fpr(o[1]) << 16 | fpr(o[0]) << 11;
        }
        // Reached only if a form has no case above.
        fail("unknown form");
    }

private:
    std::string_view text_;
    const Assembly& assembly_;
    uint32_t pc_;

    uint32_t register_number(std::string_view whole, std::string_view digits) const {
        uint32_t n = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // An empty text, trailing characters and numbers above 31 all fail, and the message quotes
        // the operand as written.
        if (error != std::errc() || end != digits.data() + digits.size() || n > 31) {
            fail("bad register \"" + std::string(whole) + "\"");
        }
        return n;
    }
};

// A source line without its comment and labels: mnemonic and operands.
struct Statement {
    std::string_view text;  // the whole line, for errors
    std::vector<std::string_view> labels;
    std::string_view mnemonic;
    std::string_view operands;
};

// The views point into the caller's source, which must outlive the statement.
Statement parse(std::string_view line) {
    Statement s;
    s.text = trim(line);
    std::string_view rest = line.substr(0, line.find('#'));
    rest = trim(rest);
    // Takes off any number of leading labels, so "a: b: nop" gives both the same address. The loop
    // ends at the first word that has no colon right after it, which is the mnemonic.
    for (;;) {
        size_t n = 0;
        while (n < rest.size() && is_label_char(rest[n])) n++;
        if (n == 0 || n >= rest.size() || rest[n] != ':') break;
        s.labels.push_back(rest.substr(0, n));
        rest = trim(rest.substr(n + 1));
    }
    size_t n = 0;
    while (n < rest.size() && !std::isspace(static_cast<unsigned char>(rest[n]))) n++;
    s.mnemonic = rest.substr(0, n);
    s.operands = trim(rest.substr(n));
    return s;
}

}  // namespace

// A label missing here throws out_of_range, whereas an unknown label inside an operand is an
// invalid_argument that quotes the line.
uint32_t Assembly::address(std::string_view label) const {
    auto found = labels.find(label);
    if (found == labels.end()) throw std::out_of_range("no label " + std::string(label));
    return found->second;
}

Assembly assemble(std::string_view source, uint32_t vram) {
    std::vector<Statement> statements;
    while (!source.empty()) {
        const size_t end = source.find('\n');
        statements.push_back(parse(source.substr(0, end)));
        source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    }

    Assembly out;
    out.vram = vram;
    // The size of a statement: one word per operand for .word, none for a line with just labels or
    // a comment, otherwise one. It must agree with what the second pass emits, or later labels and
    // branches would be off.
    auto words_of = [&](const Statement& s, const Line& line) {
        return s.mnemonic == ".word" ? line.split(s.operands).size() : s.mnemonic.empty() ? 0 : 1;
    };
    // First pass: every label's address, so that branches may point forward.
    uint32_t pc = vram;
    for (const Statement& s : statements) {
        for (std::string_view label : s.labels) {
            // emplace leaves an existing label alone and reports it, which turns a duplicate into
            // an error.
            if (!out.labels.emplace(std::string(label), pc).second) {
                Line(s.text, out, pc).fail("label defined twice");
            }
        }
        pc += 4 * uint32_t(words_of(s, Line(s.text, out, pc)));
    }
    // The second pass starts from the same address and advances in step with the first, so each
    // Line knows where its word will lie.
    pc = vram;
    for (const Statement& s : statements) {
        if (s.mnemonic.empty()) continue;
        const Line line(s.text, out, pc);
        if (s.mnemonic == ".word") {
            for (std::string_view value : line.split(s.operands)) {
                // Keeps the low 32 bits, so -1 becomes 0xFFFFFFFF; a label puts its address into
                // the data.
                out.words.push_back(uint32_t(line.value(value)));
                pc += 4;
            }
        } else {
            out.words.push_back(line.encode(s.mnemonic, s.operands));
            pc += 4;
        }
    }
    return out;
}

uint16_t add_section(mipsrecomp::Context& context, uint32_t vram, const std::vector<uint32_t>& words,
                     bool relocatable) {
    mipsrecomp::Section section;
    // Read before the words are appended, so that it is the offset of the section's first byte.
    section.rom_address = uint32_t(context.rom_image.size());
    section.ram_address = vram;
    section.size = uint32_t(4 * words.size());
    section.relocatable = relocatable;
    section.name = "mod_section_" + std::to_string(context.sections.size());
    for (uint32_t word : words) {
        // The image is big-endian: the top byte of each word is pushed first.
        for (int shift = 24; shift >= 0; shift -= 8) context.rom_image.push_back(uint8_t(word >> shift));
    }
    context.sections.push_back(std::move(section));
    return uint16_t(context.sections.size() - 1);
}

size_t add_function(mipsrecomp::Context& context, uint16_t section_index, uint32_t vram, size_t word_count,
                    std::string name) {
    const mipsrecomp::Section& section = context.sections.at(section_index);
    mipsrecomp::Function function;
    function.vram = vram;
    // The distance into the section is the same in both address spaces: with a section at RAM
    // 0x80400000 and ROM 0x100, a function at 0x80400010 starts at ROM 0x110.
    function.rom_address = section.rom_address + (vram - section.ram_address);
    function.section_index = section_index;
    function.name = std::move(name);
    for (size_t i = 0; i < word_count; i++) {
        // Checks the word's last byte and then steps back to its first, so a word count that runs
        // past the image throws before anything is read.
        const uint8_t* bytes = &context.rom_image.at(function.rom_address + 4 * i + 3) - 3;
        // The first byte goes into the low bits, so the function's words are byte-swapped:
        // 0x27BDFFE0 is held as 0xE0FFBD27.
        function.words.push_back(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                 uint32_t(bytes[3]) << 24);
    }
    return context.add_function(std::move(function));
}

RecompilerDecoding::RecompilerDecoding() {
    using mipsrecomp::Pseudo;
    // The settings belong to the decoder, not to this object, so they are read before the call
    // below changes them.
    for (Pseudo p : {Pseudo::nop, Pseudo::b, Pseudo::bal, Pseudo::beqz, Pseudo::bnez, Pseudo::move, Pseudo::not_,
                     Pseudo::negu}) {
        saved_.emplace_back(p, mipsrecomp::pseudo_instruction_enabled(p));
    }
    mipsrecomp::disable_decoder_pseudo_instructions();
}

RecompilerDecoding::~RecompilerDecoding() {
    // Puts back the saved value instead of enabling outright, so a setting that was already off
    // stays off and nested objects unwind correctly.
    for (auto [p, enabled] : saved_) mipsrecomp::set_pseudo_instruction(p, enabled);
}

}  // namespace test::mips
