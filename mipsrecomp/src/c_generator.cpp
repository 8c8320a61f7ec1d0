#include "mipsrecomp/c_generator.h"

#include <fmt/format.h>

#include <array>
#include <iterator>
#include <ostream>
#include <stdexcept>

#include "translate_impl.h"

namespace mipsrecomp {

namespace {

using Bk = BinaryOpKind;
using O = OperandKind;
using U = UnaryOpKind;

constexpr size_t binary_kinds = binary_op_kind_count;

struct TextTable {
    std::array<BinaryOpText, binary_kinds> texts{};
    std::array<bool, binary_kinds> set{};
    bool each_once = true;

    constexpr void put(std::initializer_list<Bk> kinds, std::string_view function, std::string_view infix) {
        for (Bk kind : kinds) {
            if (set[size_t(kind)]) each_once = false;
            set[size_t(kind)] = true;
            texts[size_t(kind)] = {function, infix};
        }
    }
};

constexpr TextTable build_text_table() {
    TextTable t;
    t.put({Bk::Add32}, "ADD32", "");
    t.put({Bk::Sub32}, "SUB32", "");
    t.put({Bk::Add64, Bk::AddS, Bk::AddD}, "", "+");
    t.put({Bk::Sub64, Bk::SubS, Bk::SubD}, "", "-");
    t.put({Bk::MulS}, "MUL_S", "");
    t.put({Bk::MulD}, "MUL_D", "");
    t.put({Bk::DivS}, "DIV_S", "");
    t.put({Bk::DivD}, "DIV_D", "");
    t.put({Bk::And}, "", "&");
    t.put({Bk::Or}, "", "|");
    t.put({Bk::Nor}, "~", "|");
    t.put({Bk::Xor}, "", "^");
    t.put({Bk::Sll32}, "S32", "<<");
    t.put({Bk::Sll64}, "", "<<");
    t.put({Bk::Srl32, Bk::Sra32}, "S32", ">>");
    t.put({Bk::Srl64, Bk::Sra64}, "", ">>");
    t.put({Bk::Equal, Bk::EqualS, Bk::EqualD}, "", "==");
    t.put({Bk::NotEqual}, "", "!=");
    t.put({Bk::Less, Bk::LessS, Bk::LessD}, "", "<");
    t.put({Bk::LessEqual, Bk::LessEqualS, Bk::LessEqualD}, "", "<=");
    t.put({Bk::Greater}, "", ">");
    t.put({Bk::GreaterEqual}, "", ">=");
    t.put({Bk::Load64}, "LD", "");
    t.put({Bk::Load32}, "MEM_W", "");
    t.put({Bk::Load32U}, "MEM_WU", "");
    t.put({Bk::Load16}, "MEM_H", "");
    t.put({Bk::Load16U}, "MEM_HU", "");
    t.put({Bk::Load8}, "MEM_B", "");
    t.put({Bk::Load8U}, "MEM_BU", "");
    t.put({Bk::Load64Left}, "do_ldl", "");
    t.put({Bk::Load64Right}, "do_ldr", "");
    t.put({Bk::Load32Left}, "do_lwl", "");
    t.put({Bk::Load32Right}, "do_lwr", "");
    t.put({Bk::True, Bk::False}, "", "");
    t.put({Bk::UnorderedS, Bk::UnorderedD}, "UNORD", "");
    t.put({Bk::UnorderedEqualS, Bk::UnorderedEqualD}, "UNORD_EQ", "");
    t.put({Bk::UnorderedLessS, Bk::UnorderedLessD}, "UNORD_LT", "");
    t.put({Bk::UnorderedLessEqualS, Bk::UnorderedLessEqualD}, "UNORD_LE", "");
    return t;
}

constexpr TextTable text_table = build_text_table();
static_assert(text_table.each_once, "a binary kind has two texts");
static_assert([] {
    for (bool set : text_table.set) {
        if (!set) return false;
    }
    return true;
}(), "a binary kind has no text");

// The text a modifier wraps around its operand.
struct Wrap {
    std::string_view prefix;
    std::string_view suffix;
};
constexpr Wrap modifier_wraps[] = {
    {"", ""},                // None
    {"S32(", ")"},           // S32
    {"U32(", ")"},           // U32
    {"SIGNED(", ")"},        // Signed
    {"", ""},                // U64
    {"S32(", " << 16)"},     // LuiShift
    {"(", " & 31)"},         // Mask5
    {"(", " & 63)"},         // Mask6
    {"(int32_t)", ""},       // Int32
    {"-", ""},               // NegS
    {"-", ""},               // NegD
    {"fabsf(", ")"},         // AbsS
    {"fabs(", ")"},          // AbsD
    {"sqrtf(", ")"},         // SqrtS
    {"sqrt(", ")"},          // SqrtD
    {"CVT_S_W(", ")"},       // CvtSW
    {"CVT_W_S(", ")"},       // CvtWS
    {"CVT_D_W(", ")"},       // CvtDW
    {"CVT_W_D(", ")"},       // CvtWD
    {"CVT_D_S(", ")"},       // CvtDS
    {"CVT_S_D(", ")"},       // CvtSD
    {"CVT_D_L(", ")"},       // CvtDL
    {"CVT_L_D(", ")"},       // CvtLD
    {"CVT_S_L(", ")"},       // CvtSL
    {"CVT_L_S(", ")"},       // CvtLS
    {"TRUNC_W_S(", ")"},     // TruncWS
    {"TRUNC_W_D(", ")"},     // TruncWD
    {"TRUNC_L_S(", ")"},     // TruncLS
    {"TRUNC_L_D(", ")"},     // TruncLD
    {"ROUND_W_S(", ")"},     // RoundWS
    {"ROUND_W_D(", ")"},     // RoundWD
    {"ROUND_L_S(", ")"},     // RoundLS
    {"ROUND_L_D(", ")"},     // RoundLD
    {"S32(ceilf(", "))"},    // CeilWS
    {"S32(ceil(", "))"},     // CeilWD
    {"S64(ceilf(", "))"},    // CeilLS
    {"S64(ceil(", "))"},     // CeilLD
    {"S32(floorf(", "))"},   // FloorWS
    {"S32(floor(", "))"},    // FloorWD
    {"S64(floorf(", "))"},   // FloorLS
    {"S64(floor(", "))"},    // FloorLD
};
static_assert(std::size(modifier_wraps) == size_t(U::FloorLD) + 1);

// Operand and expression texts of one thread: they keep their capacity, so
// formatting an instruction allocates nothing once they have grown.
struct Scratch {
    std::string store_base, store_offset, store_value;
    std::string binary_output, binary_expression;
    std::string unary_output, unary_input;
    std::string branch_condition;
    std::string first_input, second_input;
};
thread_local Scratch scratch;

template <typename... T>
void append(std::string& out, fmt::format_string<T...> format, T&&... args) {
    fmt::format_to(std::back_inserter(out), format, std::forward<T>(args)...);
}

void append_gpr(std::string& out, uint32_t reg) {
    if (reg == 0) {
        out += '0';
    } else {
        append(out, "ctx->r{}", reg);
    }
}

void append_relocation(std::string& out, const InstructionOperands& ops) {
    std::string_view name;
    switch (ops.reloc_type) {
        case 5: name = "RELOC_HI16"; break;
        case 6: name = "RELOC_LO16"; break;
        default: throw std::runtime_error(fmt::format("Unexpected reloc type {}\n", ops.reloc_type));
    }
    append(out, "{}{}({}, {:#X})", ops.reloc_references_symbol ? "REF_" : "", name, ops.reloc_section_index,
           ops.reloc_section_offset);
}

void append_operand(std::string& out, O kind, const InstructionOperands& ops) {
    switch (kind) {
        case O::Rd: case O::Rs: case O::Rt: return append_gpr(out, gpr_of(kind, ops));
        case O::Fd: case O::Fs: case O::Ft: return append(out, "ctx->f{}.fl", fpr_of(kind, ops));
        case O::FdD: case O::FsD: case O::FtD: return append(out, "ctx->f{}.d", fpr_of(kind, ops));
        case O::FdW: case O::FsW: case O::FtW: {
            const uint32_t fpr = fpr_of(kind, ops);
            if (fpr % 2 == 0) return append(out, "ctx->f{}.u32l", fpr);
            return append(out, "ctx->f_odd[({} - 1) * 2]", fpr);
        }
        case O::FdWHi: case O::FsWHi: case O::FtWHi: return;  // no text: no table row uses them
        case O::FdL: case O::FsL: case O::FtL: return append(out, "ctx->f{}.u64", fpr_of(kind, ops));
        case O::ImmU16:
            if (ops.reloc_type != 0) return append_relocation(out, ops);
            return append(out, "{:#X}", unsigned(ops.imm16));
        case O::ImmS16:
            if (ops.reloc_type != 0) {
                out += "(int16_t)";
                return append_relocation(out, ops);
            }
            return append(out, "{:#X}", int(int16_t(ops.imm16)));
        case O::Sa: return append(out, "{}", ops.sa);
        case O::Sa32: return append(out, "({} + 32)", ops.sa);
        case O::FpuCondition: out += "c1cs"; return;
        case O::Hi: out += "hi"; return;
        case O::Lo: out += "lo"; return;
        case O::Zero: out += '0'; return;
    }
}

bool is_plain_zero(const OperandPair& inputs) {
    return inputs.operands[1] == O::Zero && inputs.modifiers[1] == U::None;
}

}  // namespace

const BinaryOpText& binary_op_text(BinaryOpKind kind) { return text_table.texts.at(size_t(kind)); }

void c_operand_text(std::string& out, OperandKind kind, UnaryOpKind modifier, const InstructionOperands& operands) {
    out.clear();
    const Wrap& wrap = modifier_wraps[size_t(modifier)];
    out += wrap.prefix;
    append_operand(out, kind, operands);
    out += wrap.suffix;
}

void c_binary_expression(std::string& out, BinaryOpKind kind, const OperandPair& inputs,
                         const InstructionOperands& operands, std::string_view output) {
    std::string& a = scratch.first_input;
    std::string& b = scratch.second_input;
    c_operand_text(a, inputs.operands[0], inputs.modifiers[0], operands);
    c_operand_text(b, inputs.operands[1], inputs.modifiers[1], operands);
    const auto [f, x] = binary_op_text(kind);
    out.clear();

    // Set-on-less stores 1 or 0; a comparison with a plain zero stays a
    // condition (bltz, bc1f, bc1t).
    if (kind == Bk::Less && !is_plain_zero(inputs) && inputs.operands[0] != O::Fs &&
        inputs.operands[0] != O::FsD) {
        return append(out, "{} {} {} ? 1 : 0", a, x, b);
    }
    if (kind == Bk::Equal && is_plain_zero(inputs)) return append(out, "!{}", a);
    if (kind == Bk::NotEqual && is_plain_zero(inputs)) {
        out += a;
        return;
    }
    switch (kind) {
        case Bk::Load64Left: case Bk::Load64Right: case Bk::Load32Left: case Bk::Load32Right:
            return append(out, "{}(rdram, {}, {}, {})", f, output, a, b);
        default: break;
    }
    if (f.empty() && x.empty()) {
        out += kind == Bk::True ? '1' : '0';
    } else if (f.empty()) {
        append(out, "{} {} {}", a, x, b);
    } else if (!x.empty()) {
        append(out, "{}({} {} {})", f, a, x, b);
    } else {
        append(out, "{}({}, {})", f, a, b);
    }
}

namespace {

template <typename... T>
void write(std::ostream& stream, fmt::format_string<T...> format, T&&... args) {
    fmt::memory_buffer text;
    fmt::format_to(std::back_inserter(text), format, std::forward<T>(args)...);
    stream.write(text.data(), std::streamsize(text.size()));
}

// The text of GPR `reg` in a small buffer.
fmt::basic_memory_buffer<char, 16> gpr_text(uint32_t reg) {
    fmt::basic_memory_buffer<char, 16> text;
    if (reg == 0) {
        text.push_back('0');
    } else {
        fmt::format_to(std::back_inserter(text), "ctx->r{}", reg);
    }
    return text;
}

std::string_view view(const fmt::basic_memory_buffer<char, 16>& text) { return {text.data(), text.size()}; }

}  // namespace

void CGenerator::generate_binary_op(const BinaryOp& op, const InstructionOperands& operands) {
    if (writes_gpr0(op.output, operands)) return;
    std::string& output = scratch.binary_output;
    std::string& expression = scratch.binary_expression;
    c_operand_text(output, op.output, U::None, operands);
    c_binary_expression(expression, op.kind, op.inputs, operands, output);
    write(out_, "{} = {};\n", output, expression);
}

void CGenerator::generate_unary_op(const UnaryOp& op, const InstructionOperands& operands) {
    if (writes_gpr0(op.output, operands)) return;
    std::string& output = scratch.unary_output;
    std::string& input = scratch.unary_input;
    c_operand_text(output, op.output, U::None, operands);
    c_operand_text(input, op.input, op.kind, operands);
    write(out_, "{} = {};\n", output, input);
}

void CGenerator::generate_store_op(const StoreOp& op, const InstructionOperands& operands) {
    if (uint32_t(op.kind) > uint32_t(StoreOpKind::StoreFpr32)) throw std::runtime_error("Unhandled store op");
    std::string& base = scratch.store_base;
    std::string& offset = scratch.store_offset;
    std::string& value = scratch.store_value;
    c_operand_text(base, O::Rs, U::None, operands);
    c_operand_text(offset, O::ImmS16, U::None, operands);
    c_operand_text(value, op.value, U::None, operands);
    std::string_view name;
    switch (op.kind) {
        case StoreOpKind::Store64:
        case StoreOpKind::StoreFpr64: return write(out_, "SD({}, {}, {});\n", value, offset, base);
        case StoreOpKind::Store64Left: name = "do_sdl"; break;
        case StoreOpKind::Store64Right: name = "do_sdr"; break;
        case StoreOpKind::Store32Left: name = "do_swl"; break;
        case StoreOpKind::Store32Right: name = "do_swr"; break;
        case StoreOpKind::Store32:
        case StoreOpKind::StoreFpr32: return write(out_, "MEM_W({}, {}) = {};\n", offset, base, value);
        case StoreOpKind::Store16: return write(out_, "MEM_H({}, {}) = {};\n", offset, base, value);
        case StoreOpKind::Store8: return write(out_, "MEM_B({}, {}) = {};\n", offset, base, value);
    }
    write(out_, "{}(rdram, {}, {}, {});\n", name, offset, base, value);
}

void CGenerator::generate_function_start(std::string_view function_name, size_t) {
    write(out_,
          "RECOMP_FUNC void {}(uint8_t* rdram, recomp_context* ctx) {{\n"
          "    uint64_t hi = 0, lo = 0, result = 0;\n"
          "    int c1cs = 0;\n",
          function_name);
}

void CGenerator::generate_function_end() { out_ << ";}\n"; }

void CGenerator::generate_call_by_address(uint32_t address) {
    write(out_, "LOOKUP_FUNC(0x{:08X})(rdram, ctx);\n", address);
}

void CGenerator::generate_call_by_register(uint32_t reg) {
    write(out_, "LOOKUP_FUNC({})(rdram, ctx);\n", view(gpr_text(reg)));
}

void CGenerator::generate_call_reference_symbol(const Context& context, uint16_t section_index, size_t symbol_index,
                                                uint32_t) {
    const size_t count = section_index == IMPORT_SECTION  ? context.imports.size()
                         : section_index == EVENT_SECTION ? context.events.size()
                                                          : context.reference_symbols.size();
    if (symbol_index >= count) {
        throw std::runtime_error(fmt::format("Symbol {} of section {} does not exist", symbol_index, section_index));
    }
    write(out_, "{}(rdram, ctx);\n", context.get_reference_symbol(section_index, symbol_index).name);
}

void CGenerator::generate_call_function(const Context& context, size_t function_index) {
    if (function_index >= context.functions.size()) {
        throw std::runtime_error(fmt::format("Function index {} does not exist", function_index));
    }
    write(out_, "{}(rdram, ctx);\n", context.functions[function_index].name);
}

void CGenerator::generate_call_named(std::string_view function_name) { write(out_, "{}(rdram, ctx);\n", function_name); }

void CGenerator::generate_goto(std::string_view label) { write(out_, "    goto {};\n", label); }

void CGenerator::generate_label(std::string_view label) { write(out_, "{}:\n", label); }

void CGenerator::generate_jump_table_addend(const JumpTable& table, uint32_t reg) {
    // Declared apart from its value: the function's gotos may jump past it
    // (the table's bounds check does), which C++ refuses for a declaration
    // with an initialiser.
    write(out_, "gpr jr_addend_{0:08X}; jr_addend_{0:08X} = {1};\n", table.jump_vram, view(gpr_text(reg)));
}

void CGenerator::generate_branch_condition(const BranchOp& op, const InstructionOperands& operands) {
    std::string& condition = scratch.branch_condition;
    c_binary_expression(condition, op.comparison, op.inputs, operands, "");
    write(out_, "if ({}) {{\n", condition);
}

void CGenerator::generate_branch_close() { out_ << "}\n"; }

void CGenerator::generate_switch(const Context&, const JumpTable& table, uint32_t) {
    write(out_, "switch (jr_addend_{:08X} >> 2) {{\n", table.jump_vram);
}

void CGenerator::generate_switch_case(uint32_t case_index, std::string_view label) {
    write(out_, "case {}: goto {}; break;\n", case_index, label);
}

void CGenerator::generate_switch_error(uint32_t jump_vram, uint32_t table_vram) {
    write(out_, "default: switch_error(__func__, 0x{:08X}, 0x{:08X});\n", jump_vram, table_vram);
}

void CGenerator::generate_switch_close() { out_ << "}\n"; }

void CGenerator::generate_return(const Context&, size_t) { out_ << "return;\n"; }

void CGenerator::generate_fr_check(uint32_t fpr) { write(out_, "CHECK_FR(ctx, {});\n    ", fpr); }

void CGenerator::generate_nan_check(uint32_t fpr, bool is_double) {
    write(out_, "NAN_CHECK(ctx->f{}.{}); ", fpr, is_double ? "d" : "fl");
}

void CGenerator::generate_status_read(uint32_t reg) {
    if (reg != 0) write(out_, "{} = cop0_status_read(ctx);\n", view(gpr_text(reg)));
}

void CGenerator::generate_status_write(uint32_t reg) {
    write(out_, "cop0_status_write(ctx, {});\n", view(gpr_text(reg)));
}

void CGenerator::generate_fpu_control_read(uint32_t reg) {
    if (reg != 0) write(out_, "{} = get_cop1_cs();\n", view(gpr_text(reg)));
}

void CGenerator::generate_fpu_control_write(uint32_t reg) { write(out_, "set_cop1_cs({});\n", view(gpr_text(reg))); }

void CGenerator::generate_muldiv(InstructionId id, uint32_t rs, uint32_t rt) {
    const auto a_text = gpr_text(rs), b_text = gpr_text(rt);
    const std::string_view a = view(a_text), b = view(b_text);
    switch (id) {
        case InstructionId::cpu_mult:
            return write(out_, "result = S64(S32({})) * S64(S32({})); lo = S32(result >> 0); hi = S32(result >> 32);\n",
                         a, b);
        case InstructionId::cpu_multu:
            return write(out_, "result = U64(U32({})) * U64(U32({})); lo = S32(result >> 0); hi = S32(result >> 32);\n",
                         a, b);
        case InstructionId::cpu_dmult: return write(out_, "DMULT(S64({}), S64({}), &lo, &hi);\n", a, b);
        case InstructionId::cpu_dmultu: return write(out_, "DMULTU(U64({}), U64({}), &lo, &hi);\n", a, b);
        // The runtime's forms: a zero divisor gives the processor's values
        // instead of a host fault.
        case InstructionId::cpu_div: return write(out_, "DIV(S32({}), S32({}), &lo, &hi);\n", a, b);
        case InstructionId::cpu_divu: return write(out_, "DIVU(U32({}), U32({}), &lo, &hi);\n", a, b);
        case InstructionId::cpu_ddiv: return write(out_, "DDIV(S64({}), S64({}), &lo, &hi);\n", a, b);
        case InstructionId::cpu_ddivu: return write(out_, "DDIVU(U64({}), U64({}), &lo, &hi);\n", a, b);
        default: return;
    }
}

void CGenerator::generate_syscall(uint32_t vram) {
    write(out_, "recomp_syscall_handler(rdram, ctx, 0x{:08X});\n", vram);
}

void CGenerator::generate_break(uint32_t vram) { write(out_, "do_break({});\n", vram); }

void CGenerator::generate_pause_self() { out_ << "pause_self(rdram);\n"; }

void CGenerator::generate_trigger_event(uint32_t event_index) {
    write(out_, "recomp_trigger_event(rdram, ctx, base_event_index + {});\n", event_index);
}

void CGenerator::generate_comment(std::string_view text) { write(out_, "// {}\n", text); }

template bool drive_live_recompile<CGenerator>(CGenerator&, const Context&, size_t, std::ostream&, StaticFunctionLists&,
                                               bool);

bool recompile_function_text(const Context& context, size_t function_index, std::ostream& out,
                             StaticFunctionLists& static_functions, bool tag_reference_relocations) {
    CGenerator generator(out);
    return drive_live_recompile(generator, context, function_index, out, static_functions, tag_reference_relocations);
}

}  // namespace mipsrecomp
