#include "recomp/mods/regeneration.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "recomp/mods/code_handles.h"
#include "recomp/mods/patching.h"
#include "recomp/overlays.h"

namespace recomp::mods {

namespace {

// The section queries of one kind of code: the game's sections, or the base
// program's patch sections.
struct SectionQueries {
    bool (*find_function)(uint16_t row, uint32_t offset, SectionFunctionEntry& out);
    uint32_t (*ram_address)(uint16_t row);
    std::pair<const RelocEntry*, size_t> (*relocs)(uint16_t row);
};

constexpr SectionQueries game_sections{recomp::overlays::find_section_function,
                                       recomp::overlays::get_section_ram_address,
                                       recomp::overlays::get_section_relocs};
constexpr SectionQueries patch_sections{recomp::overlays::find_patch_section_function,
                                        recomp::overlays::get_patch_section_address,
                                        recomp::overlays::get_patch_section_relocs};

std::vector<ModLoadErrorDetails> location_error(CodeModLoadError error, const UnprocessedHook& hook) {
    return {{"", ModLoadError::FailedToLoadCode,
             error_to_string(error) + ":" + hook_location_detail(hook.section_vrom, hook.vram)}};
}

std::vector<ModLoadErrorDetails> build_input(const std::vector<UnprocessedHook>& hooks,
                                             const std::unordered_map<uint32_t, uint16_t>& section_map,
                                             const SectionQueries& queries, const BasePatchedFunctions* base_patched,
                                             RegenerationInput& input) {
    const UnprocessedHook* previous = nullptr;
    const RelocEntry* relocs = nullptr;
    size_t num_relocs = 0;
    size_t reloc_cursor = 0;
    // Where the current routine's hooks go: an index into functions, or the
    // base program's patch function that replaces it.
    bool current_is_patched = false;
    std::pair<uint16_t, size_t> current_patch{};

    for (const UnprocessedHook& hook : hooks) {
        const bool new_section = previous == nullptr || hook.section_vrom != previous->section_vrom;
        if (new_section) {
            auto found = section_map.find(hook.section_vrom);
            if (found == section_map.end()) {
                return location_error(CodeModLoadError::HookedFunctionNotFound, hook);
            }
            std::tie(relocs, num_relocs) = queries.relocs(found->second);
            reloc_cursor = 0;
            input.sections.push_back({hook.section_vrom, queries.ram_address(found->second), found->second,
                                      input.functions.size(), input.relocs.size(), num_relocs != 0});
        }
        if (new_section || hook.vram != previous->vram) {
            const RegenerationSection& section = input.sections.back();
            SectionFunctionEntry entry;
            if (!queries.find_function(section.section_index, hook.vram - section.ram_address, entry)) {
                return location_error(CodeModLoadError::HookedFunctionNotFound, hook);
            }
            if (entry.rom_size == 0) {
                return location_error(CodeModLoadError::NotHookable, hook);
            }
            auto patched = base_patched ? base_patched->find(entry.func) : BasePatchedFunctions::const_iterator{};
            current_is_patched = base_patched && patched != base_patched->end();
            if (current_is_patched) {
                current_patch = patched->second;
            } else {
                input.functions.push_back({entry.offset, entry.rom_size});
                input.replaced_functions.push_back(entry.func);
                while (reloc_cursor < num_relocs && relocs[reloc_cursor].offset < entry.offset) {
                    reloc_cursor++;
                }
                for (; reloc_cursor < num_relocs && relocs[reloc_cursor].offset < entry.offset + entry.rom_size;
                     reloc_cursor++) {
                    input.relocs.push_back(relocs[reloc_cursor]);
                }
            }
        }
        if (current_is_patched) {
            input.patched_function_hooks.push_back({current_patch.first, current_patch.second, hook.at_return, hook.slot});
        } else {
            (hook.at_return ? input.return_hooks : input.entry_hooks)[input.functions.size() - 1] = hook.slot;
        }
        previous = &hook;
    }
    return {};
}

// The index of the first function or relocation past section s.
template <size_t RegenerationSection::*First>
size_t section_end(const RegenerationInput& input, size_t s, size_t total) {
    return s + 1 < input.sections.size() ? input.sections[s + 1].*First : total;
}

} // namespace

std::string hook_location_detail(uint32_t section_vrom, uint32_t vram) {
    char text[48];
    std::snprintf(text, sizeof(text), "section: 0x%x func: 0x%08x", section_vrom, vram);
    return text;
}

std::vector<ModLoadErrorDetails> build_game_regeneration_input(const std::vector<UnprocessedHook>& hooks,
                                                               const std::unordered_map<uint32_t, uint16_t>& sections,
                                                               const BasePatchedFunctions& base_patched,
                                                               RegenerationInput& input) {
    return build_input(hooks, sections, game_sections, &base_patched, input);
}

std::vector<ModLoadErrorDetails> build_patch_regeneration_input(const std::vector<UnprocessedHook>& hooks,
                                                                const std::unordered_map<uint32_t, uint16_t>& sections,
                                                                RegenerationInput& input) {
    return build_input(hooks, sections, patch_sections, nullptr, input);
}

bool build_regeneration_context(mipsrecomp::Context& context, const RegenerationInput& input,
                                std::span<const uint8_t> image) {
    context.rom_image.insert(context.rom_image.end(), image.begin(), image.end());
    context.sections.resize(input.sections.size());
    context.function_indices_of_section.resize(input.sections.size());
    context.functions.resize(input.functions.size());

    for (size_t s = 0; s < input.sections.size(); s++) {
        const RegenerationSection& in = input.sections[s];
        mipsrecomp::Section& section = context.sections[s];
        section.rom_address = in.rom_address;
        section.ram_address = in.ram_address;
        section.size = 0;
        section.name = "patch_section_" + std::to_string(s);
        section.relocatable = in.relocatable;

        const size_t functions_end = section_end<&RegenerationSection::first_function>(input, s, input.functions.size());
        for (size_t f = in.first_function; f < functions_end; f++) {
            const RegenerationFunction& function = input.functions[f];
            mipsrecomp::Function& out = context.functions[f];
            out.vram = in.ram_address + function.offset;
            out.rom_address = in.rom_address + function.offset;
            // The words are read where the section table says; a table that
            // points past the image is refused rather than read.
            if (uint64_t(out.rom_address) + function.size > image.size()) {
                return false;
            }
            out.words.resize(function.size / 4);
            std::memcpy(out.words.data(), image.data() + out.rom_address, out.words.size() * 4);
            out.name = "patch_function_" + std::to_string(f);
            out.section_index = static_cast<uint16_t>(s);
            context.function_indices_of_section[s].push_back(f);
            context.function_indices_by_vram[out.vram].push_back(f);
        }

        const size_t relocs_end = section_end<&RegenerationSection::first_reloc>(input, s, input.relocs.size());
        for (size_t r = in.first_reloc; r < relocs_end; r++) {
            const RelocEntry& entry = input.relocs[r];
            mipsrecomp::Reloc reloc;
            reloc.address = in.ram_address + entry.offset;
            reloc.target_offset = entry.target_offset;
            reloc.symbol_index = entry.target_section == mipsrecomp::EVENT_SECTION ? entry.target_offset : 0;
            reloc.target_section = static_cast<uint16_t>(entry.target_section);
            reloc.type = entry.type;
            reloc.references_symbol = true;
            section.relocs.push_back(reloc);
        }
    }
    return true;
}

std::unique_ptr<ModCodeHandle> regenerate_game_functions(const RegenerationInput& input,
                                                         std::span<const uint8_t> image, std::string& error_param) {
    std::vector<uint64_t> game_section_indices;
    std::unique_ptr<LiveRecompilerCodeHandle> handle;
    {
        mipsrecomp::Context context;
        if (!build_regeneration_context(context, input, image)) {
            return nullptr;
        }
        // The rebuilt code reads the game's section addresses at its
        // relocations' sections, which the game's own tables give.
        if (std::string past = relocation_past_its_table(context, recomp::overlays::get_num_code_sections());
            !past.empty()) {
            error_param = "the game's relocation table: " + past;
            return nullptr;
        }
        context.reference_sections_relocatable = true;
        context.lookup_all_calls = true;

        ModCodeHandleInputs inputs;
        inputs.base_event_index = 0;
        inputs.reference_section_addresses = recomp::overlays::get_code_section_addresses();
        for (const RegenerationSection& section : input.sections) {
            game_section_indices.push_back(section.section_index);
        }
        handle = std::make_unique<LiveRecompilerCodeHandle>(context, inputs, input.entry_hooks, input.return_hooks,
                                                             std::move(game_section_indices), true);
        if (!handle->good()) {
            return nullptr;
        }
        std::string ignored;
        if (handle->populate_reference_symbols(context, ignored) != CodeModLoadError::Good) {
            return nullptr;
        }
    }
    return handle;
}

bool redirect_regenerated_functions(const RegenerationInput& input, ModCodeHandle& code, std::vector<SavedCode>& saved,
                                    std::string& error_param) {
    // Where each routine lives, for the log and for a refusal.
    std::vector<std::pair<uint32_t, uint32_t>> locations(input.functions.size());
    for (size_t s = 0; s < input.sections.size(); s++) {
        const size_t end = section_end<&RegenerationSection::first_function>(input, s, input.functions.size());
        for (size_t f = input.sections[s].first_function; f < end; f++) {
            locations[f] = {input.sections[s].rom_address, input.sections[s].ram_address + input.functions[f].offset};
        }
    }
    for (size_t f = 0; f < input.replaced_functions.size(); f++) {
        if (std::get<recomp_func_t*>(code.get_function_handle(f)) == nullptr) {
            error_param = "no rebuilt code for " + hook_location_detail(locations[f].first, locations[f].second);
            return false;
        }
        if (!is_patchable(input.replaced_functions[f])) {
            error_param = "the native routine of " + hook_location_detail(locations[f].first, locations[f].second) +
                          " does not start on a 16-byte boundary";
            return false;
        }
    }
    saved.clear();
    for (size_t f = 0; f < input.replaced_functions.size(); f++) {
        recomp_func_t* target = input.replaced_functions[f];
        saved.push_back(read_function_start(target));
        if (!patch_function(target, code.get_function_handle(f))) {
            saved.pop_back();
            restore_regenerated_functions(input, saved);
            saved.clear();
            error_param = "the native routine of " + hook_location_detail(locations[f].first, locations[f].second) +
                          " cannot be made writable";
            return false;
        }
    }
    for (const auto& [rom, vram] : locations) {
        std::printf("[mods] Routine 0x%08X (section 0x%X) runs its MIPS code rebuilt with mod hooks; the program's own "
                    "hooks in it do not run\n",
                    vram, rom);
    }
    return true;
}

void restore_regenerated_functions(const RegenerationInput& input, const std::vector<SavedCode>& saved) {
    for (size_t f = 0; f < saved.size() && f < input.replaced_functions.size(); f++) {
        unpatch_function(input.replaced_functions[f], saved[f]);
    }
}

} // namespace recomp::mods
