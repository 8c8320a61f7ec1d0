/*
 * Turns each generator call into one line of text: a keyword for the call, then its arguments
 * separated by spaces. Operation records are spelled through the name tables and the operand and
 * input helpers, while plain arguments are written as numbers or text. Each override hands its
 * line to record, which echoes it if a stream was given and appends it to the log. No call depends
 * on an earlier one, so the log shows the order of calls but does not check that starts and closes
 * match.
 */
#include "support/recording_generator.h"

#include <cstdio>
#include <ostream>

namespace test {

using namespace mipsrecomp;

namespace {

// The four tables are indexed by enumerator value, so their entries must stand in the order the
// enumerators are declared.
constexpr std::string_view operand_names[] = {
    "Rd",    "Rs",    "Rt",    "Fd",     "Fs",     "Ft",     "FdD",    "FsD",    "FtD",
    "FdW",   "FsW",   "FtW",   "FdWHi",  "FsWHi",  "FtWHi",  "FdL",    "FsL",    "FtL",
    "ImmU16", "ImmS16", "Sa",  "Sa32",   "FpuCondition", "Hi", "Lo",   "Zero",
};
constexpr std::string_view unary_names[] = {
    "None",    "S32",     "U32",     "Signed",  "U64",     "LuiShift", "Mask5",   "Mask6",   "Int32",
    "NegS",    "NegD",    "AbsS",    "AbsD",    "SqrtS",   "SqrtD",    "CvtSW",   "CvtWS",   "CvtDW",
    "CvtWD",   "CvtDS",   "CvtSD",   "CvtDL",   "CvtLD",   "CvtSL",    "CvtLS",   "TruncWS", "TruncWD",
    "TruncLS", "TruncLD", "RoundWS", "RoundWD", "RoundLS", "RoundLD",  "CeilWS",  "CeilWD",  "CeilLS",
    "CeilLD",  "FloorWS", "FloorWD", "FloorLS", "FloorLD",
};
constexpr std::string_view binary_names[] = {
    "Add32",      "Sub32",       "Add64",      "Sub64",       "AddS",   "AddD",      "SubS",   "SubD",
    "MulS",       "MulD",        "DivS",       "DivD",        "And",    "Or",        "Nor",    "Xor",
    "Sll32",      "Sll64",       "Srl32",      "Srl64",       "Sra32",  "Sra64",     "Equal",  "NotEqual",
    "Less",       "LessEqual",   "Greater",    "GreaterEqual", "EqualS", "LessS",    "LessEqualS",
    "EqualD",     "LessD",       "LessEqualD", "Load64",      "Load32", "Load32U",   "Load16", "Load16U",
    "Load8",      "Load8U",      "Load64Left", "Load64Right", "Load32Left", "Load32Right", "True", "False",
    "UnorderedS", "UnorderedEqualS", "UnorderedLessS", "UnorderedLessEqualS",
    "UnorderedD", "UnorderedEqualD", "UnorderedLessD", "UnorderedLessEqualD",
};
constexpr std::string_view store_names[] = {
    "Store64", "Store64Left", "Store64Right", "Store32",    "Store32Left",
    "Store32Right", "Store16", "Store8",      "StoreFpr64", "StoreFpr32",
};
// These catch an enumerator added or dropped without its name, but not two names that have changed
// places.
static_assert(std::size(operand_names) == size_t(OperandKind::Zero) + 1);
static_assert(std::size(unary_names) == size_t(UnaryOpKind::FloorLD) + 1);
static_assert(std::size(binary_names) == binary_op_kind_count);
static_assert(std::size(store_names) == size_t(StoreOpKind::StoreFpr32) + 1);

// A value past the end of the table gives "?", so a bad enumerator shows in the log and is not
// read out of bounds.
template <size_t N>
std::string_view lookup(const std::string_view (&names)[N], uint32_t value) {
    return value < N ? names[value] : std::string_view("?");
}

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

// An operand with the field it reads: "Rt(2)", "ImmS16(0x10)", "Fs(12)".
std::string operand(OperandKind kind, const InstructionOperands& ops) {
    std::string text(name_of(kind));
    auto field = [&](uint32_t value) { text += "(" + std::to_string(value) + ")"; };
    switch (kind) {
        case OperandKind::Rd: field(ops.rd); break;
        case OperandKind::Rs: field(ops.rs); break;
        case OperandKind::Rt: field(ops.rt); break;
        case OperandKind::Sa: case OperandKind::Sa32: field(ops.sa); break;
        case OperandKind::ImmU16:
        case OperandKind::ImmS16:
            // A relocated immediate carries its target inside the brackets: type 5 in section 3 at
            // offset 0x40 reads "ImmS16(0x10 reloc 5 section 3+0x40)", with " reference" added
            // when it refers to a reference symbol. A plain immediate has reloc type 0 and prints
            // the value alone.
            text += "(" + hex(ops.imm16);
            if (ops.reloc_type != 0) {
                text += " reloc " + std::to_string(ops.reloc_type) + " section " +
                        std::to_string(ops.reloc_section_index) + "+" + hex(ops.reloc_section_offset);
                if (ops.reloc_references_symbol) text += " reference";
            }
            text += ")";
            break;
        default:
            if (is_fpr_operand(kind)) {
                // The FPR kinds run in threes (fd, fs, ft) from Fd on, one group for each view, so
                // the distance from Fd modulo 3 picks the register field. FsW is 7 places after
                // Fd, and 7 % 3 = 1 selects fs. A new view has to keep this grouping.
                const uint32_t view = (uint32_t(kind) - uint32_t(OperandKind::Fd)) % 3;
                field(view == 0 ? ops.fd : view == 1 ? ops.fs : ops.ft);
            }
            // A kind with no case above that is not an FPR view keeps its bare name.
            break;
    }
    return text;
}

// Wraps the operand in its modifier, as in "Signed(Rs(4))"; without a modifier the operand stands
// alone.
std::string input(UnaryOpKind modifier, OperandKind kind, const InstructionOperands& ops) {
    if (modifier == UnaryOpKind::None) return operand(kind, ops);
    return std::string(name_of(modifier)) + "(" + operand(kind, ops) + ")";
}

}  // namespace

std::string_view name_of(OperandKind kind) { return lookup(operand_names, uint32_t(kind)); }
std::string_view name_of(UnaryOpKind kind) { return lookup(unary_names, uint32_t(kind)); }
std::string_view name_of(BinaryOpKind kind) { return lookup(binary_names, uint32_t(kind)); }
std::string_view name_of(StoreOpKind kind) { return lookup(store_names, uint32_t(kind)); }

std::vector<std::string> RecordingGenerator::operations() const {
    std::vector<std::string> out;
    for (const std::string& line : log_) {
        // The trailing space belongs to the prefix. A comment with empty text is still recorded as
        // "comment " and is left out here too.
        if (!line.starts_with("comment ")) out.push_back(line);
    }
    return out;
}

void RecordingGenerator::record(std::string line) {
    // The echo has to come before the push, because the move gives the line's text away.
    if (echo_) *echo_ << line << '\n';
    log_.push_back(std::move(line));
}

// Output first, then both inputs with their modifiers: a signed compare reads "binary Less Rd(3)
// Signed(Rs(4)) Signed(Rt(5))".
void RecordingGenerator::generate_binary_op(const BinaryOp& op, const InstructionOperands& ops) {
    record("binary " + std::string(name_of(op.kind)) + " " + operand(op.output, ops) + " " +
           input(op.inputs.modifiers[0], op.inputs.operands[0], ops) + " " +
           input(op.inputs.modifiers[1], op.inputs.operands[1], ops));
}

// The kind is itself the operation on the input, so the input is written without a modifier:
// "unary LuiShift Rt(2) ImmU16(0x10)".
void RecordingGenerator::generate_unary_op(const UnaryOp& op, const InstructionOperands& ops) {
    record("unary " + std::string(name_of(op.kind)) + " " + operand(op.output, ops) + " " + operand(op.input, ops));
}

// The record names only the stored value. The address is written as base Rs plus ImmS16 for every
// store, as in "store Store32 Rt(31) Rs(29) ImmS16(0x14)".
void RecordingGenerator::generate_store_op(const StoreOp& op, const InstructionOperands& ops) {
    record("store " + std::string(name_of(op.kind)) + " " + operand(op.value, ops) + " " +
           operand(OperandKind::Rs, ops) + " " + operand(OperandKind::ImmS16, ops));
}

void RecordingGenerator::generate_function_start(std::string_view name, size_t index) {
    record("start " + std::string(name) + " " + std::to_string(index));
}
void RecordingGenerator::generate_function_end() { record("end"); }
void RecordingGenerator::generate_call_by_address(uint32_t address) { record("call_by_address " + hex(address)); }
void RecordingGenerator::generate_call_by_register(uint32_t reg) {
    record("call_by_register " + std::to_string(reg));
}
// The section index is in hexadecimal here, unlike in a relocated immediate: section 10, symbol 4
// and offset 0x20 read "call_reference_symbol 0xA 4 0x20".
void RecordingGenerator::generate_call_reference_symbol(const Context&, uint16_t section_index, size_t symbol_index,
                                                        uint32_t target_offset) {
    record("call_reference_symbol " + hex(section_index) + " " + std::to_string(symbol_index) + " " +
           hex(target_offset));
}
// The context is not recorded, here or in the other calls that receive one, so a test sees only
// the index.
void RecordingGenerator::generate_call_function(const Context&, size_t index) {
    record("call_function " + std::to_string(index));
}
void RecordingGenerator::generate_call_named(std::string_view name) { record("call_named " + std::string(name)); }
void RecordingGenerator::generate_goto(std::string_view label) { record("goto " + std::string(label)); }
void RecordingGenerator::generate_label(std::string_view label) { record("label " + std::string(label)); }
// The table is identified by its address alone; its entries are not written. generate_switch logs
// the same address and register form, so the two lines can be matched.
void RecordingGenerator::generate_jump_table_addend(const JumpTable& table, uint32_t reg) {
    record("jump_table_addend " + hex(table.vram) + " " + std::to_string(reg));
}
// Like a binary operation but with no output, since the result decides the branch:
// "branch_condition NotEqual Rs(8) Rt(9)". The end of the branch body is a separate "branch_close"
// line.
void RecordingGenerator::generate_branch_condition(const BranchOp& op, const InstructionOperands& ops) {
    record("branch_condition " + std::string(name_of(op.comparison)) + " " +
           input(op.inputs.modifiers[0], op.inputs.operands[0], ops) + " " +
           input(op.inputs.modifiers[1], op.inputs.operands[1], ops));
}
void RecordingGenerator::generate_branch_close() { record("branch_close"); }
void RecordingGenerator::generate_switch(const Context&, const JumpTable& table, uint32_t reg) {
    record("switch " + hex(table.vram) + " " + std::to_string(reg));
}
void RecordingGenerator::generate_switch_case(uint32_t index, std::string_view label) {
    record("switch_case " + std::to_string(index) + " " + std::string(label));
}
// The address of the jump comes first, then that of its table, both in hexadecimal.
void RecordingGenerator::generate_switch_error(uint32_t jump_vram, uint32_t table_vram) {
    record("switch_error " + hex(jump_vram) + " " + hex(table_vram));
}
void RecordingGenerator::generate_switch_close() { record("switch_close"); }
void RecordingGenerator::generate_return(const Context&, size_t index) { record("return " + std::to_string(index)); }
void RecordingGenerator::generate_fr_check(uint32_t fpr) { record("fr_check " + std::to_string(fpr)); }
// The width is spelled out after the register, as in "nan_check 12 double".
void RecordingGenerator::generate_nan_check(uint32_t fpr, bool is_double) {
    record("nan_check " + std::to_string(fpr) + (is_double ? " double" : " single"));
}
void RecordingGenerator::generate_status_read(uint32_t reg) { record("status_read " + std::to_string(reg)); }
void RecordingGenerator::generate_status_write(uint32_t reg) { record("status_write " + std::to_string(reg)); }
void RecordingGenerator::generate_fpu_control_read(uint32_t reg) {
    record("fpu_control_read " + std::to_string(reg));
}
void RecordingGenerator::generate_fpu_control_write(uint32_t reg) {
    record("fpu_control_write " + std::to_string(reg));
}
// This call gets an instruction id and bare register numbers instead of an operation record, so
// the line has the instruction's name and no "Rs(...)" form.
void RecordingGenerator::generate_muldiv(InstructionId id, uint32_t rs, uint32_t rt) {
    record("muldiv " + std::string(instruction_name(id)) + " " + std::to_string(rs) + " " + std::to_string(rt));
}
void RecordingGenerator::generate_syscall(uint32_t vram) { record("syscall " + hex(vram)); }
void RecordingGenerator::generate_break(uint32_t vram) { record("break " + hex(vram)); }
void RecordingGenerator::generate_pause_self() { record("pause_self"); }
void RecordingGenerator::generate_trigger_event(uint32_t index) { record("trigger_event " + std::to_string(index)); }
// operations() recognises these lines by this keyword, so the two must change together.
void RecordingGenerator::generate_comment(std::string_view text) { record("comment " + std::string(text)); }

}  // namespace test
