#pragma once
// Writes every generator operation as source text of the translated-function
// shape (RECOMP_FUNC, recomp_context, rdram, the recomp.h forms). Nothing in
// the program runs it: mods are translated to native code. Its text is the
// plainest statement of what each operation means, and tools and tests
// compile it to check the native translation against.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "mipsrecomp/generator.h"
#include "mipsrecomp/translate.h"

namespace mipsrecomp {

// How a binary operation is written: a function or macro applied to the
// inputs ("ADD32(a, b)"), an infix operator between them ("a + b"), or both
// ("S32(a << b)"). True and False have neither.
struct BinaryOpText {
    std::string_view function_text;
    std::string_view infix_text;
};
const BinaryOpText& binary_op_text(BinaryOpKind kind);

// `out` = the text of an operand wrapped in its modifier: "ctx->r4",
// "SIGNED(ctx->r4)", "-0X10", "REF_RELOC_HI16(2, 0X100)". GPR 0 reads "0".
// Throws std::runtime_error for a relocation type other than HI16 and LO16.
void c_operand_text(std::string& out, OperandKind kind, UnaryOpKind modifier, const InstructionOperands& operands);

// `out` = the expression of a binary operation or branch condition; `output`
// is the destination's text, which the unaligned loads merge into.
void c_binary_expression(std::string& out, BinaryOpKind kind, const OperandPair& inputs,
                         const InstructionOperands& operands, std::string_view output);

class CGenerator final : public Generator {
public:
    explicit CGenerator(std::ostream& out) : out_(out) {}

    // An operation whose output is GPR 0 writes nothing: the register stays 0.
    void generate_binary_op(const BinaryOp& op, const InstructionOperands& operands) override;
    void generate_unary_op(const UnaryOp& op, const InstructionOperands& operands) override;
    // Throws std::runtime_error "Unhandled store op" for an unknown kind.
    void generate_store_op(const StoreOp& op, const InstructionOperands& operands) override;
    void generate_function_start(std::string_view function_name, size_t function_index) override;
    void generate_function_end() override;
    void generate_call_by_address(uint32_t address) override;
    void generate_call_by_register(uint32_t reg) override;
    // Throws std::runtime_error when the symbol does not exist.
    void generate_call_reference_symbol(const Context& context, uint16_t section_index, size_t symbol_index,
                                        uint32_t target_offset) override;
    void generate_call_function(const Context& context, size_t function_index) override;
    void generate_call_named(std::string_view function_name) override;
    void generate_goto(std::string_view label) override;
    void generate_label(std::string_view label) override;
    void generate_jump_table_addend(const JumpTable& table, uint32_t reg) override;
    void generate_branch_condition(const BranchOp& op, const InstructionOperands& operands) override;
    void generate_branch_close() override;
    void generate_switch(const Context& context, const JumpTable& table, uint32_t reg) override;
    void generate_switch_case(uint32_t case_index, std::string_view label) override;
    void generate_switch_error(uint32_t jump_vram, uint32_t table_vram) override;
    void generate_switch_close() override;
    void generate_return(const Context& context, size_t function_index) override;
    void generate_fr_check(uint32_t fpr) override;
    void generate_nan_check(uint32_t fpr, bool is_double) override;
    void generate_status_read(uint32_t reg) override;
    void generate_status_write(uint32_t reg) override;
    void generate_fpu_control_read(uint32_t reg) override;
    void generate_fpu_control_write(uint32_t reg) override;
    void generate_muldiv(InstructionId id, uint32_t rs, uint32_t rt) override;
    void generate_syscall(uint32_t vram) override;
    void generate_break(uint32_t vram) override;
    void generate_pause_self() override;
    void generate_trigger_event(uint32_t event_index) override;
    void generate_comment(std::string_view text) override;

private:
    std::ostream& out_;
};

// Translates one function of the context into source text on `out`; false
// after a message on standard error (the text written so far stays).
bool recompile_function_text(const Context& context, size_t function_index, std::ostream& out,
                             StaticFunctionLists& static_functions, bool tag_reference_relocations = false);

}  // namespace mipsrecomp
