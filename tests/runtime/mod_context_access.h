#pragma once
// Direct access to the mod manager's private state for the mod tests. One
// definition for every test file of a binary.
#include "recomp/mods/context.h"

namespace recomp::mods {

// The load is built elsewhere; these tests set and read its state directly.
struct ModContextTestAccess {
    ModContext& mods;

    auto& content_types() { return mods.content_types; }
    auto& embedded_mod_bytes() { return mods.embedded_mod_bytes; }
    auto& loaded_mods_by_id() { return mods.loaded_mods_by_id; }
    auto& loaded_code_mods() { return mods.loaded_code_mods; }
    auto& opened_mods() { return mods.opened_mods; }
    size_t mod_syms_content_type() { return mods.mod_syms_content_type; }
    size_t rom_patch_content_type() { return mods.rom_patch_content_type; }
    size_t num_events() { return mods.num_events; }
    size_t loaded_game_index() { return mods.loaded_game_index; }
    bool load_state_empty() {
        return mods.patched_funcs.empty() && mods.loaded_mods_by_id.empty() && mods.loaded_code_mods.empty() &&
               !mods.regenerated_game_code && !mods.regenerated_patch_code && mods.hook_slots.empty() &&
               mods.processed_hook_slots.empty() && mods.shim_stubs.empty();
    }
};

} // namespace recomp::mods
