#pragma once
// The translator decides what each MIPS instruction means and hands every
// decision to a generator, one operation per kind of output; a generator
// turns them into native code or into source text. Operations cannot fail
// towards the translator: a generator that cannot produce one records the
// failure itself.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mipsrecomp/analysis.h"
#include "mipsrecomp/context.h"
#include "mipsrecomp/operations.h"

namespace mipsrecomp {

// Register arguments are MIPS register numbers (0-31); addresses are console
// (MIPS virtual) addresses. Labels are unique within one function: "L_" and
// the eight-digit upper-case hex address of a code address, or "after_N" and
// "skip_N". The slot order below is part of the interface.
class Generator {
public:
    virtual void generate_binary_op(const BinaryOp& op, const InstructionOperands& operands) = 0;
    virtual void generate_unary_op(const UnaryOp& op, const InstructionOperands& operands) = 0;
    virtual void generate_store_op(const StoreOp& op, const InstructionOperands& operands) = 0;
    // hi, lo and the FPU condition flag are local to each function.
    virtual void generate_function_start(std::string_view function_name, size_t function_index) = 0;
    virtual void generate_function_end() = 0;
    // Through the runtime's function lookup.
    virtual void generate_call_by_address(uint32_t address) = 0;
    virtual void generate_call_by_register(uint32_t reg) = 0;
    // An import (IMPORT_SECTION) or a game function (game section index and
    // offset in that section).
    virtual void generate_call_reference_symbol(const Context& context, uint16_t section_index, size_t symbol_index,
                                                uint32_t target_offset) = 0;
    virtual void generate_call_function(const Context& context, size_t function_index) = 0;
    virtual void generate_call_named(std::string_view function_name) = 0;
    // The label may be defined before or after the jump.
    virtual void generate_goto(std::string_view label) = 0;
    virtual void generate_label(std::string_view label) = 0;
    // Keeps the table index register (entry index * 4) for a later switch.
    virtual void generate_jump_table_addend(const JumpTable& table, uint32_t reg) = 0;
    // Opens a block run only when the comparison holds; blocks never nest.
    virtual void generate_branch_condition(const BranchOp& op, const InstructionOperands& operands) = 0;
    virtual void generate_branch_close() = 0;
    virtual void generate_switch(const Context& context, const JumpTable& table, uint32_t reg) = 0;
    virtual void generate_switch_case(uint32_t case_index, std::string_view label) = 0;
    // An index outside the table reports the jump's and the table's address.
    virtual void generate_switch_error(uint32_t jump_vram, uint32_t table_vram) = 0;
    virtual void generate_switch_close() = 0;
    virtual void generate_return(const Context& context, size_t function_index) = 0;
    virtual void generate_fr_check(uint32_t fpr) = 0;
    virtual void generate_nan_check(uint32_t fpr, bool is_double) = 0;
    // mfc0/mtc0 of the COP0 Status register.
    virtual void generate_status_read(uint32_t reg) = 0;
    virtual void generate_status_write(uint32_t reg) = 0;
    // cfc1/ctc1 of FPU control register 31.
    virtual void generate_fpu_control_read(uint32_t reg) = 0;
    virtual void generate_fpu_control_write(uint32_t reg) = 0;
    // mult, multu, dmult, dmultu, div, divu, ddiv, ddivu into hi and lo.
    virtual void generate_muldiv(InstructionId id, uint32_t rs, uint32_t rt) = 0;
    virtual void generate_syscall(uint32_t vram) = 0;
    virtual void generate_break(uint32_t vram) = 0;
    // A jump to its own address: an idle loop.
    virtual void generate_pause_self() = 0;
    // The index is local to the code being translated.
    virtual void generate_trigger_event(uint32_t event_index) = 0;
    virtual void generate_comment(std::string_view text) = 0;

protected:
    // Created and destroyed through the concrete class only.
    ~Generator() = default;
};

}  // namespace mipsrecomp
