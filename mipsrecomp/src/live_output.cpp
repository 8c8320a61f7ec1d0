#include <cstring>

#include "live_state.h"

namespace mipsrecomp {

namespace {

using namespace jit;

std::unique_ptr<char[]> owned_copy(const std::string& text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

// The generator is spent: a later use fails instead of adding to code that
// has been laid out already.
void spend(LiveGenerationState& s) {
    LiveGeneratorInputs inputs = std::move(s.inputs);
    const size_t function_count = s.entry_labels.size();
    s = LiveGenerationState{};
    s.inputs = std::move(inputs);
    s.entry_labels.resize(function_count);
    s.spent = true;
}

}  // namespace

LiveRecompilerOutput finish_live_output(LiveGenerator& generator) {
    LiveGenerationState& s = *generator.state_;
    LiveRecompilerOutput output;
    if (s.spent) s.fail("its output was finished already");
    if (s.failed) return output;
    for (size_t index : s.called_functions) {
        if (!s.jit->is_bound(s.entry_labels[index])) {
            s.fail("a call to a function that was never translated");
            return output;
        }
    }
    if (!s.switch_errors.empty() && s.inputs.switch_error == nullptr) {
        s.fail("a jump table without the runtime's switch_error");
        return output;
    }

    // Reached by a jump from inside a generated function: every function
    // has the same frame, so the common return is valid for all of them.
    Compiler& j = *s.jit;
    const Label common_end = j.new_label();
    for (const LiveGenerationState::SwitchError& error : s.switch_errors) {
        j.bind(error.stub);
        output.owned_strings_.push_back(owned_copy(error.function));
        j.mov(Mov::U64, reg(Reg::R0), imm(int64_t(reinterpret_cast<uintptr_t>(output.owned_strings_.back().get()))));
        j.mov(Mov::U64, reg(Reg::R1), imm(error.jump_vram));
        j.mov(Mov::U64, reg(Reg::R2), imm(error.table_vram));
        j.icall(imm(int64_t(reinterpret_cast<uintptr_t>(s.inputs.switch_error))),
                Signature{Arg::None, {Arg::Word, Arg::Word, Arg::Word}});
        j.jump(common_end);
    }
    if (!s.switch_errors.empty()) {
        j.bind(common_end);
        j.return_void();
    }

    output.code = j.generate();
    if (!output.code) {
        s.fail("no code could be laid out (executable memory exhausted or a label never placed)");
        output.owned_strings_.clear();
        return output;
    }
    output.functions.reserve(s.entry_labels.size());
    for (const Label& entry : s.entry_labels) {
        output.functions.push_back(reinterpret_cast<recomp_func_t*>(j.is_bound(entry) ? j.label_address(entry) : 0));
    }
    output.reference_calls_.reserve(s.reference_calls.size());
    for (const auto& call : s.reference_calls) {
        output.reference_calls_.push_back({call.reference, j.slot_address(call.slot)});
    }
    for (const auto& [import, slot] : s.import_calls) output.import_calls_.emplace(import, j.slot_address(slot));
    for (LiveGenerationState::ResolvedTable& table : s.resolved_tables) {
        for (size_t i = 0; i < table.labels.size(); i++) table.targets[i] = j.label_address(table.labels[i]);
        output.jump_table_arrays_.push_back(std::move(table.targets));
    }
    output.good = true;
    spend(s);
    return output;
}

void LiveRecompilerOutput::set_reference_symbol_address(size_t index, recomp_func_t* address) {
    jit::set_call_target(reference_calls_[index].slot, reinterpret_cast<uintptr_t>(address), code.executable_offset());
}

void LiveRecompilerOutput::set_imported_function(size_t import_index, recomp_func_t* address) {
    auto [first, last] = import_calls_.equal_range(import_index);
    for (auto call = first; call != last; ++call) {
        jit::set_call_target(call->second, reinterpret_cast<uintptr_t>(address), code.executable_offset());
    }
}

bool build_shim_stub(ShimStub& stub, ShimTarget* target, uint64_t value) {
    Compiler j;
    const Label start = j.new_label();
    j.bind(start);
    j.enter(ArgsIn::Scratch);
    j.mov(Mov::U64, reg(Reg::R2), imm(int64_t(value)));
    j.icall(imm(int64_t(reinterpret_cast<uintptr_t>(target))), Signature{Arg::None, {Arg::Word, Arg::Word, Arg::Word}},
            true);
    stub.code = j.generate();
    stub.entry = stub.code ? reinterpret_cast<recomp_func_t*>(j.label_address(start)) : nullptr;
    return bool(stub.code);
}

void free_shim_stub(ShimStub& stub) {
    stub.code.release();
    stub.entry = nullptr;
}

}  // namespace mipsrecomp
