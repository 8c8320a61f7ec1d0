/*
 * Holds the parts of translation that do not depend on the generator: lending out the per-thread
 * lists, turning a section's relocation into the form an instruction needs, and deciding which
 * function a call address means. The instruction translator asks for the relocation first; its
 * section then steers the search for a callee. Relocation errors are printed and returned as
 * false, while the callee search answers with a result code and leaves the messages to its caller.
 */
#include <cstdio>

#include "translate_impl.h"

namespace mipsrecomp {

namespace translation {

namespace {

// The flag is what reveals a nested translation: while it is set, the shared lists belong to a
// lease further up the same thread's stack.
thread_local Scratch thread_scratch;
thread_local bool thread_scratch_in_use = false;

// Returns false so that a caller can report and fail in one statement.
bool missing_section(const FunctionState& function, uint32_t vram, unsigned section) {
    std::fprintf(stderr, "Relocation at 0x%08X in %s targets section %u, which does not exist\n", vram, function.name,
                 section);
    return false;
}

// Absolute is accepted by name because it has no entry in the section list.
bool is_local_section(const Context& context, uint16_t section) {
    return section == ABSOLUTE_SECTION || section < context.sections.size();
}

}  // namespace

ScratchLease::ScratchLease() {
    if (thread_scratch_in_use) {
        own_ = std::make_unique<Scratch>();
        scratch_ = own_.get();
    } else {
        thread_scratch_in_use = true;
        scratch_ = &thread_scratch;
        // The lists are emptied on taking, not on release, so leftovers from a failed translation
        // do no harm. The comment string is not emptied here because each instruction clears it
        // before use.
        scratch_->instructions.clear();
        scratch_->jump_tables.clear();
        scratch_->labels.clear();
        scratch_->skipped_loads.clear();
    }
}

ScratchLease::~ScratchLease() {
    // Only the lease holding the shared lists may lower the flag. If a nested one did, the next
    // lease would empty lists still in use.
    if (!own_) thread_scratch_in_use = false;
}

bool fill_relocation_context(const FunctionState& function, size_t reloc_index, uint32_t vram,
                             RelocationContext& relocation) {
    const std::vector<Reloc>& relocs = function.section.relocs;
    // No relocation at this address is a success too: the context keeps its defaults, so the
    // caller must pass a fresh one.
    if (reloc_index >= relocs.size() || relocs[reloc_index].address != vram) return true;
    const Reloc& reloc = relocs[reloc_index];
    const Context& context = function.context;
    // Set before the early return below, because the section still guides the callee search when
    // no adjustment is needed.
    relocation.has_relocation = true;
    relocation.section = reloc.target_section;

    if (!reloc.references_symbol) {
        if (!is_local_section(context, reloc.target_section)) return missing_section(function, vram, reloc.target_section);
        // The immediate already holds the final address.
        if (reloc.target_section == ABSOLUTE_SECTION || !context.sections[reloc.target_section].relocatable) {
            return true;
        }
    }

    relocation.type = reloc.type;
    relocation.target_offset = reloc.target_offset;
    if (reloc.references_symbol) {
        const bool is_import = reloc.target_section == IMPORT_SECTION;
        const bool is_event = reloc.target_section == EVENT_SECTION;
        if ((is_import && reloc.symbol_index >= context.imports.size()) ||
            (is_event && reloc.symbol_index >= context.events.size())) {
            std::fprintf(stderr, "Relocation at 0x%08X in %s names %s %u, which does not exist\n", vram, function.name,
                         is_import ? "import" : "event", reloc.symbol_index);
            return false;
        }
        const bool hi_lo = reloc.type == 5 || reloc.type == 6;
        if (reloc.type == 4 || hi_lo) relocation.reference_symbol = reloc.symbol_index;
        // Types 5 and 6 are the halves of an address. When the reference section cannot move, type
        // and symbol are reset, so the immediate is used as it stands.
        if (!is_import && !is_event && hi_lo) {
            if (!context.reference_sections_relocatable && reloc.target_section != ABSOLUTE_SECTION &&
                reloc.target_section >= context.reference_sections.size()) {
                return missing_section(function, vram, reloc.target_section);
            }
            if (!context.is_reference_section_relocatable(reloc.target_section)) {
                relocation.type = 0;
                relocation.reference_symbol = no_symbol;
            }
        }
    }

    // Redirects a bss section to the section recorded as its owner; a local owner must exist as
    // well.
    auto owner = context.bss_owner_by_section.find(relocation.section);
    if (owner != context.bss_owner_by_section.end()) {
        if (!reloc.references_symbol && !is_local_section(context, owner->second)) {
            return missing_section(function, vram, owner->second);
        }
        relocation.section = owner->second;
    }
    return true;
}

}  // namespace translation

JalTargetResult find_function_by_vram(const Context& context, uint16_t section_index, uint32_t vram,
                                      size_t& function_index) {
    // Reporting every target as ambiguous makes the translator call by address.
    if (context.lookup_all_calls) return JalTargetResult::Ambiguous;

    // Kept per thread and only emptied.
    thread_local std::vector<size_t> candidates;
    candidates.clear();
    bool matched = false;
    auto listed = context.function_indices_by_vram.find(vram);
    if (listed != context.function_indices_by_vram.end()) {
        for (size_t index : listed->second) {
            if (index >= context.functions.size()) continue;
            const Function& function = context.functions[index];
            if (function.words.empty() && (function.vram >> 24) != 0x8F) continue;
            // A function in the requested section wins at once, whatever else shares the address.
            // Others count only if their section cannot move, since a relocatable section's listed
            // address may not be where it ends up.
            if (function.section_index == section_index) {
                function_index = index;
                matched = true;
                break;
            }
            if (function.section_index < context.sections.size() &&
                !context.sections[function.section_index].relocatable) {
                candidates.push_back(index);
            }
        }
    }

    if (section_index < context.sections.size()) {
        const Section& section = context.sections[section_index];
        // Inside the requested section, functions from other sections are ignored: for a section
        // at 0x80000000 of size 0x2000, an unmatched 0x80001000 is Static. The 64-bit sum keeps
        // the end from wrapping.
        if (vram >= section.ram_address && uint64_t(vram) < uint64_t(section.ram_address) + section.size) {
            return matched ? JalTargetResult::Found : JalTargetResult::Static;
        }
    }
    if (matched) return JalTargetResult::Found;
    if (candidates.empty()) return JalTargetResult::NoFunction;
    if (candidates.size() > 1) return JalTargetResult::Ambiguous;
    // function_index is written only when the result is Found.
    function_index = candidates.front();
    return JalTargetResult::Found;
}

// Compiles the templates for Generator here, so its users need only the declaration.
template bool drive_live_recompile<Generator>(Generator&, const Context&, size_t, std::ostream&, StaticFunctionLists&,
                                              bool);

}  // namespace mipsrecomp
