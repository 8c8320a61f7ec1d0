/*
 * Turns one MIPS function into calls on a generator, which produces the actual output. The driver
 * decodes the words, has the jump tables analysed, collects the addresses that need labels and
 * then walks the instructions in order, building a short-lived translator for each. That
 * translator writes a comment, resolves the relocation, handles calls, jumps and other special
 * cases, and leaves the rest to the operation tables. Delay slots are emitted twice: inside the
 * branch or call, and again in their own place, with numbered gotos and labels steering control
 * past the second copy. A failure at any step returns false up to the driver, which stops.
 */
#pragma once
// The translation templates. A generator class instantiates them once in its
// own source file:
//   template bool drive_live_recompile<MyGenerator>(MyGenerator&, const Context&, size_t, std::ostream&,
//                                                   StaticFunctionLists&, bool);

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "mipsrecomp/analysis.h"
#include "mipsrecomp/operations.h"
#include "mipsrecomp/translate.h"

namespace mipsrecomp::translation {

// Marks a relocation without a symbol. Zero would not do, as it is a valid symbol index.
inline constexpr size_t no_symbol = SIZE_MAX;
// The register that tells a return from other register jumps, and the only link register jalr may
// use.
inline constexpr uint32_t return_address = 31;

// A label or name built in a fixed buffer, so that naming costs no
// allocation: ShortName().text("L_").hex8(vram).
class ShortName {
public:
    // Returns the object itself so that calls can be chained. Text beyond the buffer is dropped
    // without a message.
    ShortName& text(std::string_view s) {
        for (char c : s) put(c);
        return *this;
    }
    // Always eight digits, highest first and with leading zeros, so 0x1234 becomes 00001234 and a
    // given address has one spelling in gotos and labels alike.
    ShortName& hex8(uint32_t value) {
        for (int shift = 28; shift >= 0; shift -= 4) put("0123456789ABCDEF"[(value >> shift) & 15]);
        return *this;
    }
    ShortName& decimal(uint32_t value) {
        // Ten digits hold the largest 32-bit value. They come out lowest first, so 405 is stored
        // as 5, 0, 4 and then copied in reverse; the do-while makes 0 print as one digit.
        char digits[10];
        int n = 0;
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0) put(digits[--n]);
        return *this;
    }
    // The view points into this object. A temporary lasts until the end of the full expression,
    // long enough to pass to a call, but a view kept longer would dangle.
    operator std::string_view() const { return {text_, length_}; }
    const char* c_str() const { return text_; }

private:
    // Zero-filled, and put stops at 39 characters, so the text is terminated at each moment and
    // c_str needs no extra work.
    char text_[40] = {};
    size_t length_ = 0;

    void put(char c) {
        if (length_ + 1 < sizeof(text_)) text_[length_++] = c;
    }
};

inline ShortName code_label(uint32_t vram) { return ShortName().text("L_").hex8(vram); }
inline ShortName numbered_label(std::string_view prefix, uint32_t n) { return ShortName().text(prefix).decimal(n); }

// Everything the instructions of one function share.
struct FunctionState {
    const Context& context;
    const Function& function;
    size_t function_index;
    const Section& section;
    const char* name;  // for messages: the function's name, or func_XXXXXXXX when it has none
    const std::vector<Instruction>& instructions;
    const std::vector<JumpTable>& jump_tables;
    const std::vector<uint32_t>& skipped_loads;  // sorted
    std::ostream& text;
    StaticFunctionLists& static_functions;
    bool tag_reference_relocations;
    std::string& comment;  // reused for every instruction's comment

    // The end is exclusive: four words at 0x80001000 cover up to 0x8000100C, and 0x80001010 is
    // outside. The 64-bit sum keeps a function near the top of the address space from wrapping.
    bool contains(uint32_t vram) const {
        return vram >= function.vram && uint64_t(vram) < uint64_t(function.vram) + 4 * function.words.size();
    }
    // Tells only that some function is listed at the address. Which one is meant is settled later
    // by the search in make_call.
    bool function_starts_at(uint32_t vram) const {
        auto found = context.function_indices_by_vram.find(vram);
        return found != context.function_indices_by_vram.end() && !found->second.empty();
    }
    void indent() const { text.write("    ", 4); }
};

// The defaults mean "no relocation": type 0 and no symbol. fill_relocation_context relies on them
// when it returns early.
struct RelocationContext {
    bool has_relocation = false;
    uint16_t section = 0;
    uint32_t target_offset = 0;
    size_t reference_symbol = no_symbol;
    uint8_t type = 0;
};

// The relocation at position `reloc_index` of the function's section, when it
// lies at `vram`. False after a message when it names a section, import or
// event that does not exist.
bool fill_relocation_context(const FunctionState& function, size_t reloc_index, uint32_t vram,
                             RelocationContext& relocation);

// Lists a translation keeps between functions: per thread, emptied rather
// than freed. A nested translation on the same thread gets lists of its own.
struct Scratch {
    std::vector<Instruction> instructions;
    std::vector<JumpTable> jump_tables;
    std::vector<uint32_t> labels;
    std::vector<uint32_t> skipped_loads;
    std::string comment;
};

// Lends the thread's lists for one translation and gives them back at the end of the scope.
// Copying is forbidden because two leases would release the same lists.
class ScratchLease {
public:
    ScratchLease();
    ~ScratchLease();
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    Scratch* operator->() const { return scratch_; }

private:
    Scratch* scratch_;
    // Set only for a nested lease; the destructor reads it to learn whose lists were in use.
    std::unique_ptr<Scratch> own_;
};

// Declared ahead of the class because the two call each other: the class uses it for the delay
// slot, and it creates a new translator.
template <class G>
bool translate_instruction(G& generator, const FunctionState& function, size_t instruction_index, bool extra_indent,
                           bool emit_link_label, uint32_t link_branch_index, size_t relocation_index,
                           bool& needs_link_branch, bool& is_branch_likely, bool in_delay_slot);

// One instruction with its delay slot: the special cases, calls, jumps and
// branches, then the operation tables.
template <class G>
class InstructionTranslator {
public:
    InstructionTranslator(G& generator, const FunctionState& function, size_t index, uint32_t link_branch_index,
                          size_t relocation_index, bool in_delay_slot)
        : gen_(generator),
          fn_(function),
          index_(index),
          in_(function.instructions[index]),
          v_(in_.vram()),
          link_branch_index_(link_branch_index),
          relocation_index_(relocation_index),
          in_delay_slot_(in_delay_slot) {}

    bool translate(bool extra_indent, bool emit_link_label, bool& needs_link_branch, bool& is_branch_likely) {
        // Both results are reset first, so a failing or plain instruction does not pass on the
        // state of the one before it.
        needs_link_branch = false;
        is_branch_likely = false;
        if (in_delay_slot_ && (in_.is_branch() || in_.is_jump())) {
            // Undefined on the console, and each one would open another
            // delay slot inside this one.
            std::fprintf(stderr, "Branch or jump in a delay slot at 0x%08X in %s\n", v_, fn_.name);
            return false;
        }
        fn_.indent();
        comment();
        // Binary search needs skipped_loads sorted, which the driver does before the walk.
        const bool skipped_load = std::binary_search(fn_.skipped_loads.begin(), fn_.skipped_loads.end(), v_);
        // The lw that reads a jump-table entry leaves the entry's address: the
        // switch dispatches on it.
        const InstructionId id = skipped_load ? InstructionId::cpu_addiu : in_.instruction_id();
        // Must come before the two steps below, since both read the relocation.
        if (!fill_relocation_context(fn_, relocation_index_, v_, relocation_)) return false;
        if (extra_indent) fn_.indent();

        bool handled = false;
        // The tables are consulted even after a special case. An add belonging to a jump table
        // needs both: the extra step here and the ordinary addition there.
        if (!special_case(id, handled)) return false;
        if (!dispatch(id, handled, is_branch_likely)) return false;

        // This instruction is the second copy of a call's delay slot. The label after it is where
        // the returning call's goto lands, so the slot does not run twice.
        if (emit_link_label) {
            fn_.indent();
            gen_.generate_label(numbered_label("after_", link_branch_index_));
        }
        needs_link_branch = needs_link_branch_;
        return true;
    }

private:
    G& gen_;
    const FunctionState& fn_;
    size_t index_;
    const Instruction& in_;
    // Initialised from in_, so it must stay declared after it.
    uint32_t v_;
    uint32_t link_branch_index_;
    size_t relocation_index_;
    bool in_delay_slot_;
    bool needs_link_branch_ = false;
    RelocationContext relocation_;

    // Written before anything can fail, so the comment precedes the code it describes. Local
    // targets are shown under their label names, while a jal shows a plain address because its
    // target usually has no label here.
    void comment() {
        std::string& text = fn_.comment;
        text.clear();
        text += std::string_view(ShortName().text("0x").hex8(v_).text(": "));
        const InstructionId id = in_.instruction_id();
        if (in_.is_branch() || id == InstructionId::cpu_j) {
            in_.append_assembly_text(text, code_label(in_.branch_target()));
        } else if (id == InstructionId::cpu_jal) {
            in_.append_assembly_text(text, ShortName().text("0x").hex8(in_.branch_target()));
        } else {
            in_.append_assembly_text(text);
        }
        gen_.generate_comment(text);
    }

    InstructionOperands operands() const {
        InstructionOperands ops;
        ops.rd = in_.rd();
        ops.rs = in_.rs();
        ops.rt = in_.rt();
        ops.sa = in_.sa();
        ops.fd = in_.fd();
        ops.fs = in_.fs();
        ops.ft = in_.ft();
        ops.cop1_control = in_.cop_register();
        ops.imm16 = in_.immediate();
        // The generator is told of a symbol only if the relocation has one and the caller asked
        // for tagging. The type, section and offset are passed either way.
        ops.reloc_references_symbol = relocation_.reference_symbol != no_symbol && fn_.tag_reference_relocations;
        ops.reloc_type = relocation_.type;
        ops.reloc_section_index = relocation_.section;
        ops.reloc_section_offset = relocation_.target_offset;
        return ops;
    }

    // Translates the next instruction in place, before this one leaves.
    bool delay_slot(bool extra_indent) {
        // A function that ends with the branch has no slot to translate, which counts as success.
        if (index_ + 1 >= fn_.instructions.size()) return true;
        const std::vector<Reloc>& relocs = fn_.section.relocs;
        size_t next = relocation_index_;
        // The index may still stand at this instruction's own relocation. With one at 0x1000 for a
        // jal at 0x1000, 0x1000 < 0x1004 moves on to the next; one already at the slot stays.
        // Relocations must be in address order.
        if (next + 1 < relocs.size() && uint64_t(relocs[next].address) < uint64_t(v_) + 4) next++;
        bool needs_link_branch = false, is_branch_likely = false;
        // The slot gets in_delay_slot, so a branch inside it is refused and the recursion stops
        // after one level. Its link and likely results are dropped.
        return translate_instruction(gen_, fn_, index_ + 1, extra_indent, false, link_branch_index_, next,
                                     needs_link_branch, is_branch_likely, true);
    }

    // A call that returns here skips the second copy of its delay slot.
    void emit_link_branch() {
        // The number is the one the driver passes to the next instruction, so goto and label
        // agree.
        if (!needs_link_branch_) return;
        fn_.indent();
        gen_.generate_goto(numbered_label("after_", link_branch_index_));
    }

    bool fail_unsupported_type() {
        std::fprintf(stderr, "Unsupported reloc type %u on jal instruction in %s\n", unsigned(relocation_.type),
                     fn_.name);
        return false;
    }

    // Settles what is being called before emitting anything, then emits the delay slot, the call
    // and the goto past the slot's second copy. A tail call omits the goto because its caller
    // emits a return straight after. The target address matters only when the relocation names no
    // symbol.
    bool make_call(uint32_t target, bool tail_call, bool extra_indent) {
        const Context& ctx = fn_.context;
        // An event has no function to call, so the call becomes a trigger, with the symbol index
        // as event index.
        if (relocation_.has_relocation && relocation_.section == EVENT_SECTION) {
            if (relocation_.reference_symbol == no_symbol) return fail_unsupported_type();
            needs_link_branch_ = !tail_call;
            if (extra_indent) fn_.indent();
            if (!delay_slot(false)) return false;
            fn_.indent();
            gen_.generate_trigger_event(uint32_t(relocation_.reference_symbol));
            emit_link_branch();
            return true;
        }

        enum class Kind { Reference, Function, Named, Address } kind = Kind::Address;
        size_t function_index = 0;
        const ShortName static_name =
            ShortName().text("static_").decimal(fn_.function.section_index).text("_").hex8(target);
        if (relocation_.reference_symbol != no_symbol) {
            if (relocation_.type != 4) return fail_unsupported_type();
            if (!ctx.skip_reference_symbol_checks) {
                const uint16_t section = relocation_.section;
                if (section != IMPORT_SECTION && section != EVENT_SECTION &&
                    relocation_.reference_symbol >= ctx.reference_symbols.size()) {
                    std::fprintf(stderr, "Relocation at 0x%08X in %s names reference symbol %zu, which does not exist\n",
                                 v_, fn_.name, relocation_.reference_symbol);
                    return false;
                }
                // The symbol must lie exactly at the target. A symbol at 0x40 with a target offset
                // of 0x48 would need an addend of 8, so it fails.
                if (ctx.get_reference_symbol(section, relocation_.reference_symbol).section_offset !=
                    relocation_.target_offset) {
                    std::fprintf(stderr, "Function %s uses a MIPS_R_26 addend, which is not supported yet\n",
                                 fn_.name);
                    return false;
                }
            }
            kind = Kind::Reference;
        } else {
            // The relocation's section is used when its number is below 0xFFDC; otherwise the
            // callee is sought in the caller's own section. Either way the number is checked
            // before it serves as an index.
            const uint16_t section = relocation_.has_relocation && relocation_.section < 0xFFDC
                                         ? relocation_.section
                                         : fn_.function.section_index;
            if (section >= ctx.sections.size()) {
                std::fprintf(stderr, "Relocation at 0x%08X in %s targets section %u, which does not exist\n", v_,
                             fn_.name, unsigned(section));
                return false;
            }
            switch (find_function_by_vram(ctx, section, target, function_index)) {
                case JalTargetResult::NoFunction:
                    std::fprintf(stderr, "No function found for jal target: 0x%08X\n", target);
                    return false;
                case JalTargetResult::Found:
                    kind = Kind::Function;
                    break;
                case JalTargetResult::Static:
                    // Records a target that lies in the section but has no known function. Nothing
                    // removes duplicates, so two calls to one target list it twice.
                    if (fn_.function.section_index < fn_.static_functions.size()) {
                        fn_.static_functions[fn_.function.section_index].push_back(target);
                    }
                    kind = Kind::Named;
                    break;
                case JalTargetResult::Ambiguous:
                default:
                    // With lookup_all_calls each unresolved call arrives here by design, so the
                    // message is kept for real ambiguity.
                    if (!ctx.lookup_all_calls) {
                        std::fprintf(stderr,
                                     "[Info] Ambiguous jal target 0x%08X in function %s, falling back to function "
                                     "lookup\n",
                                     target, fn_.name);
                    }
                    kind = Kind::Address;
                    break;
            }
        }

        needs_link_branch_ = !tail_call;
        if (extra_indent) fn_.indent();
        // On the console the delay slot runs before the callee's first instruction, so its code
        // must precede the call.
        if (!delay_slot(false)) return false;
        fn_.indent();
        switch (kind) {
            case Kind::Reference:
                gen_.generate_call_reference_symbol(ctx, relocation_.section, relocation_.reference_symbol,
                                                    relocation_.target_offset);
                break;
            case Kind::Function: gen_.generate_call_function(ctx, function_index); break;
            case Kind::Named: gen_.generate_call_named(static_name); break;
            case Kind::Address: gen_.generate_call_by_address(target); break;
        }
        emit_link_branch();
        return true;
    }

    // The taken path, inside the block generate_branch_condition opened.
    bool conditional_branch(uint32_t target) {
        // A target inside the function is a goto even if another function is listed there. Only an
        // outside target at a known function start becomes a call followed by a return.
        if (!fn_.contains(target)) {
            if (fn_.function_starts_at(target)) {
                std::printf("Tail call in %s to 0x%08X\n", fn_.name, target);
                if (!make_call(target, true, true)) return false;
                fn_.indent();
                gen_.generate_return(fn_.context, fn_.function_index);
                return true;
            }
            std::fprintf(stderr, "[Warn] Function %s is branching outside of the function (to 0x%08X)\n", fn_.name,
                         target);
        }
        // This copy of the slot belongs to the taken path. The path not taken falls out of the
        // block and meets the slot in its normal place.
        if (!delay_slot(true)) return false;
        fn_.indent();
        fn_.indent();
        gen_.generate_goto(code_label(target));
        return true;
    }

    bool jump(uint32_t target) {
        // A jump to itself is an idle loop, so it becomes a pause. It must be tested first,
        // because contains would accept the same address and produce a goto.
        if (target == v_) {
            fn_.indent();
            gen_.generate_pause_self();
            return true;
        }
        if (fn_.contains(target)) {
            if (!delay_slot(false)) return false;
            fn_.indent();
            gen_.generate_goto(code_label(target));
            return true;
        }
        if (fn_.function_starts_at(target)) {
            std::printf("[Info] Tail call in %s to 0x%08X\n", fn_.name, target);
            if (!make_call(target, true, false)) return false;
            fn_.indent();
            gen_.generate_return(fn_.context, fn_.function_index);
            return true;
        }
        // Unlike the conditional branch, an unconditional jump to an unknown place is an error.
        std::fprintf(stderr, "Unhandled branch in %s at 0x%08X to 0x%08X\n", fn_.name, v_, target);
        return false;
    }

    // Serves jalr and the indirect tail call. Only jalr sets the link flag beforehand, so only it
    // gets the goto past the slot.
    bool call_by_register(uint32_t reg) {
        if (!delay_slot(false)) return false;
        fn_.indent();
        gen_.generate_call_by_register(reg);
        emit_link_branch();
        return true;
    }

    // Tries three readings in order: a return through register 31, a jump table whose jump is at
    // this address, and otherwise a tail call through the register.
    bool jump_register() {
        const uint32_t rs = in_.rs();
        if (rs == return_address) {
            if (!delay_slot(false)) return false;
            fn_.indent();
            gen_.generate_return(fn_.context, fn_.function_index);
            return true;
        }
        auto table = std::find_if(fn_.jump_tables.begin(), fn_.jump_tables.end(),
                                  [&](const JumpTable& t) { return t.jump_vram == v_; });
        if (table != fn_.jump_tables.end()) {
            if (!delay_slot(false)) return false;
            fn_.indent();
            gen_.generate_switch(fn_.context, *table, rs);
            // Case i leads to the label of entry i. The driver has added these targets to its
            // label list, so targets inside the function have a label to go to.
            for (size_t i = 0; i < table->targets.size(); i++) {
                fn_.indent();
                fn_.indent();
                gen_.generate_switch_case(uint32_t(i), code_label(table->targets[i]));
            }
            fn_.indent();
            fn_.indent();
            gen_.generate_switch_error(v_, table->vram);
            fn_.indent();
            gen_.generate_switch_close();
            return true;
        }
        std::printf("[Info] Indirect tail call in %s\n", fn_.name);
        if (!call_by_register(rs)) return false;
        fn_.indent();
        gen_.generate_return(fn_.context, fn_.function_index);
        return true;
    }

    // Accepts exactly one coprocessor register and fails on others. The message is a printf format
    // and must hold one unsigned conversion, for the register number.
    bool cop_register(uint32_t expected, void (G::*operation)(uint32_t), const char* message) {
        if (in_.cop_register() != expected) {
            std::fprintf(stderr, message, in_.cop_register());
            return false;
        }
        fn_.indent();
        (gen_.*operation)(in_.rt());
        return true;
    }

    // The return value reports failure only; handled says whether the instruction was recognised
    // here. dispatch uses handled to decide if a missing table row is an error.
    bool special_case(InstructionId id, bool& handled) {
        using Id = InstructionId;
        handled = true;
        switch (id) {
            case Id::cpu_j:
            case Id::cpu_b:
                return jump(in_.branch_target());
            case Id::cpu_jal:
                return make_call(in_.branch_target(), false, false);
            case Id::cpu_jr:
                return jump_register();
            case Id::cpu_jalr:
                // The generator call takes only the target register, so a link register other than
                // 31 could not be expressed.
                if (in_.rd() != return_address) {
                    std::fprintf(stderr, "Invalid return address reg for jalr: f%u\n", in_.rd());
                    return false;
                }
                needs_link_branch_ = true;
                return call_by_register(in_.rs());
            case Id::cpu_div: case Id::cpu_divu: case Id::cpu_ddiv: case Id::cpu_ddivu:
            case Id::cpu_mult: case Id::cpu_multu: case Id::cpu_dmult: case Id::cpu_dmultu:
                fn_.indent();
                gen_.generate_muldiv(id, in_.rs(), in_.rt());
                return true;
            case Id::cpu_add:
            case Id::cpu_addu: {
                // Emitted ahead of the addition itself, which dispatch adds from the table,
                // because the sum may overwrite the index register. An add outside a jump table
                // does nothing extra here.
                auto table = std::find_if(fn_.jump_tables.begin(), fn_.jump_tables.end(),
                                          [&](const JumpTable& t) { return t.add_vram == v_; });
                if (table != fn_.jump_tables.end()) {
                    fn_.indent();
                    gen_.generate_jump_table_addend(*table, table->index_register);
                }
                return true;
            }
            case Id::cpu_syscall:
                fn_.indent();
                gen_.generate_syscall(v_);
                // Control does not continue past a syscall: the translated function returns right
                // after it.
                fn_.indent();
                gen_.generate_return(fn_.context, fn_.function_index);
                return true;
            case Id::cpu_break:
                fn_.indent();
                gen_.generate_break(v_);
                return true;
            case Id::cpu_nop:
                // Only ends the line that the indentation began. A nop in a call's delay slot
                // still gets its after_ label from translate.
                fn_.text.put('\n');
                return true;
            case Id::cpu_mfc0:
                return cop_register(12, &G::generate_status_read, "Unhandled cop0 register in mfc0: %u\n");
            case Id::cpu_mtc0:
                return cop_register(12, &G::generate_status_write, "Unhandled cop0 register in mtc0: %u\n");
            case Id::cpu_cfc1:
                return cop_register(31, &G::generate_fpu_control_read, "Invalid FP control register for cfc1: %u\n");
            case Id::cpu_ctc1:
                return cop_register(31, &G::generate_fpu_control_write, "Invalid FP control register for ctc1: %u\n");
            default:
                handled = false;
                return true;
        }
    }

    // Operands that are not FPU registers are passed over, so a row can ask for the check and have
    // each of its operands tried.
    void fr_check(OperandKind kind, const InstructionOperands& ops) {
        if (is_fpr_operand(kind)) gen_.generate_fr_check(fpr_of(kind, ops));
    }
    void nan_check(OperandKind kind, const InstructionOperands& ops) {
        // The second argument says whether the value is a double. It rests on the enumerator
        // order: the double kinds must not come before FdD.
        if (is_float_operand(kind)) gen_.generate_nan_check(fpr_of(kind, ops), kind >= OperandKind::FdD);
    }
    // Puts the operation on a line of its own after the checks.
    void nan_checks_done() {
        fn_.text.put('\n');
        fn_.indent();
    }

    // Each id has a row in at most one of the tables, so the order of the lookups does not affect
    // the result.
    bool dispatch(InstructionId id, bool handled, bool& is_branch_likely) {
        const InstructionOperands ops = operands();
        if (const BinaryOp* op = find_binary_op(id)) {
            fn_.indent();
            if (op->check_fr) {
                fr_check(op->output, ops);
                fr_check(op->inputs.operands[0], ops);
                fr_check(op->inputs.operands[1], ops);
            }
            if (op->check_nan) {
                // Only inputs are checked for NaN, since the output has not been computed yet.
                nan_check(op->inputs.operands[0], ops);
                nan_check(op->inputs.operands[1], ops);
                nan_checks_done();
            }
            gen_.generate_binary_op(*op, ops);
        } else if (const UnaryOp* op = find_unary_op(id)) {
            fn_.indent();
            if (op->check_fr) {
                fr_check(op->output, ops);
                fr_check(op->input, ops);
            }
            if (op->check_nan) {
                nan_check(op->input, ops);
                nan_checks_done();
            }
            gen_.generate_unary_op(*op, ops);
        } else if (const BranchOp* op = find_branch_op(id)) {
            fn_.indent();
            // Opens a block that generate_branch_close must end; the call or goto between them
            // forms the taken path. For a linking branch that path ends with the goto past the
            // slot, while the other path runs into the slot's second copy.
            gen_.generate_branch_condition(*op, ops);
            fn_.indent();
            const bool ok = op->link ? make_call(in_.branch_target(), false, false)
                                     : conditional_branch(in_.branch_target());
            if (!ok) return false;
            fn_.indent();
            gen_.generate_branch_close();
            // Tells the driver to jump over the next instruction when the branch is not taken.
            is_branch_likely = op->likely;
        } else if (const StoreOp* op = find_store_op(id)) {
            fn_.indent();
            if (op->kind == StoreOpKind::StoreFpr64) fr_check(op->value, ops);
            gen_.generate_store_op(*op, ops);
        } else if (!handled) {
            // The length is given explicitly, so the mnemonic need not be terminated.
            std::fprintf(stderr, "Unhandled instruction: %.*s\n", int(in_.mnemonic().size()), in_.mnemonic().data());
            return false;
        }
        return true;
    }
};

template <class G>
bool translate_instruction(G& generator, const FunctionState& function, size_t instruction_index, bool extra_indent,
                           bool emit_link_label, uint32_t link_branch_index, size_t relocation_index,
                           bool& needs_link_branch, bool& is_branch_likely, bool in_delay_slot) {
    // A new translator per instruction starts with an empty relocation and no pending link.
    InstructionTranslator<G> translator(generator, function, instruction_index, link_branch_index, relocation_index,
                                        in_delay_slot);
    return translator.translate(extra_indent, emit_link_label, needs_link_branch, is_branch_likely);
}

// The name messages use for a function without one.
inline ShortName display_name(const Function& function) { return ShortName().text("func_").hex8(function.vram); }

}  // namespace mipsrecomp::translation

namespace mipsrecomp {

template <class G>
bool drive_live_recompile(G& generator, const Context& context, size_t function_index, std::ostream& text,
                          StaticFunctionLists& static_functions, bool tag_reference_relocations) {
    using namespace translation;
    if (function_index >= context.functions.size()) {
        std::fprintf(stderr, "Function index %zu does not exist (%zu functions)\n", function_index,
                     context.functions.size());
        text.clear();
        return false;
    }
    const Function& function = context.functions[function_index];
    // Must live as long as name, which may point into its buffer.
    const ShortName fallback_name = display_name(function);
    const char* name = function.name.empty() ? fallback_name.c_str() : function.name.c_str();
    if (function.section_index >= context.sections.size()) {
        std::fprintf(stderr, "Function %s belongs to section %u, which does not exist\n", name,
                     unsigned(function.section_index));
        text.clear();
        return false;
    }

    // Taken only after the indices are checked, and released on each return below.
    ScratchLease scratch;
    std::vector<Instruction>& instructions = scratch->instructions;
    std::vector<JumpTable>& jump_tables = scratch->jump_tables;
    std::vector<uint32_t>& labels = scratch->labels;
    std::vector<uint32_t>& skipped_loads = scratch->skipped_loads;

    generator.generate_function_start(function.name, function_index);

    // Words hold the image bytes read little-endian: swap to the console's order.
    for (size_t i = 0; i < function.words.size(); i++) {
        // The bytes 03 E0 00 08 arrive as 0x0800E003 and are swapped to 0x03E00008, which is jr
        // through register 31.
        instructions.emplace_back(__builtin_bswap32(function.words[i]), uint32_t(function.vram + 4 * i));
        const Instruction& in = instructions.back();
        // Calls add no label, because jal leaves for a function instead of a place in this one.
        if (in.is_branch() || in.instruction_id() == InstructionId::cpu_j) labels.push_back(in.branch_target());
    }

    if (!analyze_mips_function(context, function, instructions, jump_tables)) {
        std::fprintf(stderr, "Failed to analyze %s\n", name);
        text.clear();
        return false;
    }
    // The loads are the instructions translate turns into address additions, and the targets need
    // labels although no branch names them.
    for (const JumpTable& table : jump_tables) {
        skipped_loads.push_back(table.load_vram);
        labels.insert(labels.end(), table.targets.begin(), table.targets.end());
    }
    std::sort(skipped_loads.begin(), skipped_loads.end());
    std::sort(labels.begin(), labels.end());
    // unique drops only neighbouring duplicates, hence the sort before it. Two branches to one
    // address must not define its label twice.
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());

    const Section& section = context.sections[function.section_index];
    const FunctionState state{context,     function,      function_index, section,
                              name,        instructions,  jump_tables,    skipped_loads,
                              text,        static_functions, tag_reference_relocations, scratch->comment};

    size_t next_label = 0, relocation_index = 0;
    uint32_t link_branch_index = 0, skip_index = 0;
    bool needs_link_branch = false, is_branch_likely = false;
    for (size_t i = 0; i < instructions.size(); i++) {
        const uint32_t vram = instructions[i].vram();
        // After a likely branch its delay slot runs only on the taken path.
        const bool after_likely = is_branch_likely;
        // The goto comes before the labels of this address: falling through from the branch skips
        // the slot, but a jump straight to the slot still runs it.
        if (after_likely) generator.generate_goto(numbered_label("skip_", skip_index));
        // The labels are sorted, so one index moving forward is enough.
        while (next_label < labels.size() && labels[next_label] <= vram) {
            generator.generate_label(code_label(labels[next_label++]));
        }
        // Moves to the first relocation at or after this address, relying on address order. It
        // stops at the last entry even if that lies behind; the exact address test in
        // fill_relocation_context then ignores it.
        while (relocation_index + 1 < section.relocs.size() && section.relocs[relocation_index].address < vram) {
            relocation_index++;
        }
        // Copied because the call below overwrites needs_link_branch with the answer for the
        // current instruction.
        const bool emit_link_label = needs_link_branch;
        if (!translate_instruction(generator, state, i, false, emit_link_label, link_branch_index, relocation_index,
                                   needs_link_branch, is_branch_likely, false)) {
            std::fprintf(stderr, "Error in recompiling %s, clearing output file\n", name);
            text.clear();
            return false;
        }
        // Advances only after the label is placed, so a call and the slot after it share one
        // number.
        if (emit_link_label) link_branch_index++;
        // The skip label follows the slot and any after_ label in it. With a likely linking
        // branch, both the returning call and the path not taken therefore continue at the same
        // next instruction.
        if (after_likely) {
            state.indent();
            generator.generate_label(numbered_label("skip_", skip_index++));
        }
    }
    generator.generate_function_end();
    return true;
}

}  // namespace mipsrecomp
