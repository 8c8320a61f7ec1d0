#pragma once
// MIPS functions translated to native x86-64 code at load time: the live
// generator emits each generator operation through the JIT emitter, and the
// finish step links every function of a context into one block of
// executable memory. Each function has the translated-function shape
// (rdram, ctx), so the runtime, game code and other mods call it like any
// other routine.
//
//   LiveGenerator generator(context.functions.size(), inputs);
//   for (size_t i = 0; i < context.functions.size(); i++) recompile_function_live(generator, context, i, ...);
//   LiveRecompilerOutput output = finish_live_output(generator);
//   output.set_imported_function(...); output.set_reference_symbol_address(...);
//   output.functions[i](rdram, ctx);

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "mipsrecomp/generator.h"
#include "mipsrecomp/jit.h"
#include "mipsrecomp/translate.h"
#include "recomp.h"

namespace mipsrecomp {

// The runtime entry points and tables the generated code calls and reads.
// The entry points recomp.h declares default to the runtime's own.
struct LiveGeneratorInputs {
    uint32_t base_event_index = 0;  // global number of the code's first event
    void (*cop0_status_write)(recomp_context* ctx, gpr value) = ::cop0_status_write;
    gpr (*cop0_status_read)(recomp_context* ctx) = ::cop0_status_read;
    void (*switch_error)(const char* function, uint32_t jump_vram, uint32_t table_vram) = ::switch_error;
    void (*do_break)(uint32_t vram) = ::do_break;
    recomp_func_t* (*get_function)(uint32_t vram) = ::get_function;
    void (*syscall_handler)(uint8_t* rdram, recomp_context* ctx, uint32_t vram) = ::recomp_syscall_handler;
    void (*pause_self)(uint8_t* rdram) = ::pause_self;
    void (*trigger_event)(uint8_t* rdram, recomp_context* ctx, uint32_t event) = nullptr;
    // Load addresses, read when the code runs: of the game's code sections
    // by game section index, and of the context's own sections.
    const int32_t* reference_section_addresses = nullptr;
    const int32_t* local_section_addresses = nullptr;
    void (*run_hook)(uint8_t* rdram, recomp_context* ctx, size_t slot) = nullptr;
    // Function index to hook slot.
    std::unordered_map<size_t, size_t> entry_func_hooks;
    std::unordered_map<size_t, size_t> return_func_hooks;
    // When not empty, one per context section: the index (low 16 bits) of
    // its entry in local_section_addresses, for relocatable jump tables.
    std::vector<uint64_t> game_section_indices;
};

class LiveGenerator;
class LiveRecompilerOutput;
struct LiveGenerationState;
LiveRecompilerOutput finish_live_output(LiveGenerator& generator);

// A game section index and an offset in that section.
struct SectionReference {
    uint16_t section_index = 0;
    uint32_t section_offset = 0;
};

// Everything the finish step produced. Owns the code, the jump-table arrays
// and the names the switch-error reports pass; moved, never copied.
class LiveRecompilerOutput {
public:
    bool good = false;
    jit::Code code;
    // Native function of each function index (null for one never started).
    std::vector<recomp_func_t*> functions;

    size_t num_reference_symbols() const { return reference_calls_.size(); }
    SectionReference get_reference_symbol(size_t index) const { return reference_calls_[index].reference; }
    // Binds entry `index`'s call to a game function; a later call replaces
    // the target. The index must be below num_reference_symbols().
    void set_reference_symbol_address(size_t index, recomp_func_t* address);
    // Binds every call of the import (none, one or many).
    void set_imported_function(size_t import_index, recomp_func_t* address);

private:
    friend LiveRecompilerOutput finish_live_output(LiveGenerator& generator);
    struct ReferenceCall {
        SectionReference reference;
        uintptr_t slot;
    };
    std::vector<ReferenceCall> reference_calls_;
    std::unordered_multimap<size_t, uintptr_t> import_calls_;
    std::vector<std::unique_ptr<char[]>> owned_strings_;
    std::vector<std::unique_ptr<uint64_t[]>> jump_table_arrays_;
};

// Implements every operation or marks itself failed; nothing is reported to
// the translator. Once failed, the finished output is empty and not good.
// Used by one thread from construction to finish.
class LiveGenerator final : public Generator {
public:
    LiveGenerator(size_t function_count, const LiveGeneratorInputs& inputs);
    ~LiveGenerator();
    LiveGenerator(const LiveGenerator&) = delete;
    LiveGenerator& operator=(const LiveGenerator&) = delete;

    bool failed() const;
    // Why the generator failed, naming the function ("" while it has not).
    const std::string& failure() const;

    void generate_binary_op(const BinaryOp& op, const InstructionOperands& operands) override;
    void generate_unary_op(const UnaryOp& op, const InstructionOperands& operands) override;
    void generate_store_op(const StoreOp& op, const InstructionOperands& operands) override;
    void generate_function_start(std::string_view function_name, size_t function_index) override;
    void generate_function_end() override;
    void generate_call_by_address(uint32_t address) override;
    void generate_call_by_register(uint32_t reg) override;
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
    friend LiveRecompilerOutput finish_live_output(LiveGenerator& generator);
    std::unique_ptr<LiveGenerationState> state_;
};

// Translates function `function_index` of the context with the generator;
// false after a message.
bool recompile_function_live(LiveGenerator& generator, const Context& context, size_t function_index,
                             std::ostream& text, StaticFunctionLists& static_functions, bool tag_reference_relocations);

// Links everything the generator emitted. An output that is not good is
// empty: the generator failed, a called function was never translated, or no
// executable memory was left. The generator is spent afterwards.
LiveRecompilerOutput finish_live_output(LiveGenerator& generator);

// A function of the translated shape that calls target(rdram, ctx, value)
// with a value fixed when it is built; the target returns straight to the
// stub's caller.
using ShimTarget = void(uint8_t* rdram, recomp_context* ctx, uint64_t value);
struct ShimStub {
    jit::Code code;
    recomp_func_t* entry = nullptr;
};
// False (and an empty stub) when no code could be made.
bool build_shim_stub(ShimStub& stub, ShimTarget* target, uint64_t value);
void free_shim_stub(ShimStub& stub);

}  // namespace mipsrecomp
