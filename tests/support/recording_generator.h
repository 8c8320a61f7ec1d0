#pragma once
// A generator that records each operation with its arguments as one line of
// text, for tests of what the translator asks of a generator:
//   "binary Add32 Rt(2) Rs(29) ImmS16(0x10)", "goto after_0", "return 3".
// With an echo stream it also writes each line there, so that the text the
// translator writes between operations (its indentation) can be checked.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "mipsrecomp/generator.h"

namespace test {

class RecordingGenerator final : public mipsrecomp::Generator {
public:
    explicit RecordingGenerator(std::ostream* echo = nullptr) : echo_(echo) {}

    const std::vector<std::string>& log() const { return log_; }
    // The log without "comment" lines.
    std::vector<std::string> operations() const;
    void clear() { log_.clear(); }

    void generate_binary_op(const mipsrecomp::BinaryOp& op, const mipsrecomp::InstructionOperands& operands) override;
    void generate_unary_op(const mipsrecomp::UnaryOp& op, const mipsrecomp::InstructionOperands& operands) override;
    void generate_store_op(const mipsrecomp::StoreOp& op, const mipsrecomp::InstructionOperands& operands) override;
    void generate_function_start(std::string_view function_name, size_t function_index) override;
    void generate_function_end() override;
    void generate_call_by_address(uint32_t address) override;
    void generate_call_by_register(uint32_t reg) override;
    void generate_call_reference_symbol(const mipsrecomp::Context& context, uint16_t section_index,
                                        size_t symbol_index, uint32_t target_offset) override;
    void generate_call_function(const mipsrecomp::Context& context, size_t function_index) override;
    void generate_call_named(std::string_view function_name) override;
    void generate_goto(std::string_view label) override;
    void generate_label(std::string_view label) override;
    void generate_jump_table_addend(const mipsrecomp::JumpTable& table, uint32_t reg) override;
    void generate_branch_condition(const mipsrecomp::BranchOp& op,
                                   const mipsrecomp::InstructionOperands& operands) override;
    void generate_branch_close() override;
    void generate_switch(const mipsrecomp::Context& context, const mipsrecomp::JumpTable& table,
                         uint32_t reg) override;
    void generate_switch_case(uint32_t case_index, std::string_view label) override;
    void generate_switch_error(uint32_t jump_vram, uint32_t table_vram) override;
    void generate_switch_close() override;
    void generate_return(const mipsrecomp::Context& context, size_t function_index) override;
    void generate_fr_check(uint32_t fpr) override;
    void generate_nan_check(uint32_t fpr, bool is_double) override;
    void generate_status_read(uint32_t reg) override;
    void generate_status_write(uint32_t reg) override;
    void generate_fpu_control_read(uint32_t reg) override;
    void generate_fpu_control_write(uint32_t reg) override;
    void generate_muldiv(mipsrecomp::InstructionId id, uint32_t rs, uint32_t rt) override;
    void generate_syscall(uint32_t vram) override;
    void generate_break(uint32_t vram) override;
    void generate_pause_self() override;
    void generate_trigger_event(uint32_t event_index) override;
    void generate_comment(std::string_view text) override;

private:
    std::ostream* echo_;
    std::vector<std::string> log_;

    void record(std::string line);
};

// Names of the operation records' enumerators ("Add32", "ImmS16", ...).
std::string_view name_of(mipsrecomp::OperandKind kind);
std::string_view name_of(mipsrecomp::UnaryOpKind kind);
std::string_view name_of(mipsrecomp::BinaryOpKind kind);
std::string_view name_of(mipsrecomp::StoreOpKind kind);

}  // namespace test
