#pragma once
// Game routines that mods hook, rebuilt from their MIPS words with the hook
// calls in them. The translated game code has no hook calls, so each hooked
// routine is recompiled from the cartridge image (or from the base program's
// patch code, for routines it replaces) and the native routine is redirected
// to the new code.
//
// Such a routine runs the cartridge's own instructions: hooks the program
// itself placed inside the translated routine do not run while mods hook it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mipsrecomp/context.h"
#include "recomp.h"
#include "recomp/mods/code_handle.h"
#include "recomp/sections.h"

namespace recomp::mods {

// Native game routines that the base program's patch code replaces, to
// (patch section index, patch function index).
using BasePatchedFunctions = std::unordered_map<recomp_func_t*, std::pair<uint16_t, size_t>>;

// A hook slot whose hooked routine no loaded mod's replacement carries.
struct UnprocessedHook {
    uint32_t section_vrom = 0;
    uint32_t vram = 0;
    bool at_return = false;
    size_t slot = 0;
};

// A hook on a routine that the base program's patch code replaces.
struct PatchedFunctionHook {
    uint16_t patch_section = 0;
    size_t patch_function = 0;
    bool at_return = false;
    size_t slot = 0;
};

struct RegenerationSection {
    uint32_t rom_address = 0;
    uint32_t ram_address = 0;
    uint16_t section_index = 0;
    size_t first_function = 0; // into RegenerationInput::functions
    size_t first_reloc = 0;    // into RegenerationInput::relocs
    bool relocatable = false;
};

struct RegenerationFunction {
    uint32_t offset = 0; // inside its section
    uint32_t size = 0;   // bytes
};

// The hooked routines, grouped by section in section order. A section's
// functions and relocations run from its first index to the next section's.
struct RegenerationInput {
    std::vector<RegenerationSection> sections;
    std::vector<RegenerationFunction> functions;
    std::vector<RelocEntry> relocs;
    std::vector<recomp_func_t*> replaced_functions; // one per function
    FunctionHookMap entry_hooks;                    // function index to slot
    FunctionHookMap return_hooks;
    std::vector<PatchedFunctionHook> patched_function_hooks;
};

// "section: 0x<rom> func: 0x<vram, 8 digits>": where a replacement or hook
// points.
std::string hook_location_detail(uint32_t section_vrom, uint32_t vram);

// Fill the input from sorted hooks (by section_vrom, then vram). The game
// form skips routines in the base-patched set into patched_function_hooks;
// the patch form reads the base program's patch sections. Errors end the
// build with one record (empty mod id).
std::vector<ModLoadErrorDetails> build_game_regeneration_input(const std::vector<UnprocessedHook>& hooks,
                                                               const std::unordered_map<uint32_t, uint16_t>& sections,
                                                               const BasePatchedFunctions& base_patched,
                                                               RegenerationInput& input);
std::vector<ModLoadErrorDetails> build_patch_regeneration_input(const std::vector<UnprocessedHook>& hooks,
                                                                const std::unordered_map<uint32_t, uint16_t>& sections,
                                                                RegenerationInput& input);

// Fills an empty context with the input's sections ("patch_section_<s>"),
// functions ("patch_function_<f>", their words read from the image) and
// relocations. False when a function reaches past the end of the image.
bool build_regeneration_context(mipsrecomp::Context& context, const RegenerationInput& input,
                                std::span<const uint8_t> image);

// Recompiles the input's routines with their hook calls and resolves their
// calls into the game. Null when a routine lies outside the image, has a
// relocation past the game's section table (`error_param` names it), fails
// to translate or calls a game routine that does not exist. Redirecting the
// native routines is the caller's (redirect_regenerated_functions).
std::unique_ptr<ModCodeHandle> regenerate_game_functions(const RegenerationInput& input,
                                                         std::span<const uint8_t> image, std::string& error_param);

// Points every replaced routine of the input at its rebuilt code, with one
// log line per routine; `saved` gets each routine's first bytes from before.
// All or nothing: false (and every routine as before) when one is not
// patchable; `error_param` then names it.
bool redirect_regenerated_functions(const RegenerationInput& input, ModCodeHandle& code,
                                    std::vector<std::array<uint8_t, 16>>& saved, std::string& error_param);
// Writes the saved bytes back over the input's replaced routines.
void restore_regenerated_functions(const RegenerationInput& input, const std::vector<std::array<uint8_t, 16>>& saved);

} // namespace recomp::mods
