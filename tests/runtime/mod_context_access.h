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
    // Stands for a load that started the game of this index.
    void set_loaded_game_index(size_t index) { mods.loaded_game_index = index; }
    auto& hook_slots() { return mods.hook_slots; }
    auto& processed_hook_slots() { return mods.processed_hook_slots; }
    auto& patched_funcs() { return mods.patched_funcs; }
    auto& shim_stubs() { return mods.shim_stubs; }
    auto& regenerated_game_code() { return mods.regenerated_game_code; }
    auto& regenerated_patch_code() { return mods.regenerated_patch_code; }
    // The user's load order, as mod indices first to last.
    void set_load_order(const std::vector<size_t>& order) {
        mods.opened_mods_order = order;
        mods.rebuild_mod_order_lookup();
    }
    bool load_state_empty() {
        return mods.patched_funcs.empty() && mods.loaded_mods_by_id.empty() && mods.loaded_code_mods.empty() &&
               !mods.regenerated_game_code && !mods.regenerated_patch_code && mods.hook_slots.empty() &&
               mods.processed_hook_slots.empty() && mods.shim_stubs.empty();
    }
};

} // namespace recomp::mods
