#pragma once
// What the live generator keeps between operations and hands to the finish
// step.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mipsrecomp/jit.h"
#include "mipsrecomp/live_generator.h"

namespace mipsrecomp {

struct LiveGenerationState {
    LiveGeneratorInputs inputs;
    std::unique_ptr<jit::Compiler> jit = std::make_unique<jit::Compiler>();
    bool failed = false;
    std::string failure;
    bool spent = false;  // its output was finished

    // The function being generated.
    std::string function_name;
    size_t function_index = 0;
    bool in_function = false;
    struct NamedLabel {
        jit::Label label;
        bool defined = false;
    };
    // Defined labels and those gotos wait for; cleared per function.
    std::unordered_map<std::string, NamedLabel> labels;
    std::optional<jit::Label> open_branch;
    struct PendingTable {
        std::vector<std::string> entry_labels;
        std::unique_ptr<uint64_t[]> targets;
    };
    std::vector<PendingTable> tables;

    // Across functions, until the finish step.
    std::vector<jit::Label> entry_labels;  // per function index; invalid until used
    std::vector<size_t> called_functions;
    struct ResolvedTable {
        std::vector<jit::Label> labels;
        std::unique_ptr<uint64_t[]> targets;
    };
    std::vector<ResolvedTable> resolved_tables;
    struct ReferenceCall {
        SectionReference reference;
        jit::CallSlot slot;
    };
    std::vector<ReferenceCall> reference_calls;
    std::vector<std::pair<size_t, jit::CallSlot>> import_calls;
    struct SwitchError {
        std::string function;
        uint32_t jump_vram;
        uint32_t table_vram;
        jit::Label stub;
    };
    std::vector<SwitchError> switch_errors;

    // Marks the generator failed; the first reason is kept.
    void fail(std::string_view why);
    jit::Label entry_label(size_t function_index);
};

}  // namespace mipsrecomp
