#pragma once
// Hook slots: one per distinct (game routine, entry or return) that loaded
// mods hook, numbered while the mods are linked. Code recompiled at load time
// calls run_hook with the slot number at the routine's entry or just before
// it returns; the hooks of the slot then run with the routine's registers.
// The table is written before console threads run and only read afterwards.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "recomp.h"
#include "recomp/mods/code_handle.h"

namespace recomp::mods {

struct HookEntry {
    size_t mod_index;
    GenericFunction func;
};

struct HookSlot {
    std::vector<HookEntry> hooks; // in calling order once sorted
    bool at_return = false;
};

void reset_hooks();
// New slots are empty entry slots; shrinking drops the slots past n.
void set_hook_count(size_t n);
void set_hook_type(size_t slot, bool at_return);
// The slot must exist.
void add_hook(size_t slot, size_t mod_index, GenericFunction func);
// Orders each slot's hooks by their mods' load-order positions: ascending
// for entry slots, descending for return slots, so the first mod's return
// hook runs last, nearest the caller.
void sort_hooks(const ModContext& context);

// Runs the slot's hooks. Each starts from the registers the hooked routine
// had at the hook's point, and the routine continues with them; a return hook
// reads the routine's results through the hook-return exports. A slot number
// out of range ends the program with status 1.
void run_hook(uint8_t* rdram, recomp_context* ctx, size_t slot);

// Registers "recomphook_get_return_s32" and its ten sisters as base exports,
// so any mod can import them from the base program ("*").
void register_hook_exports();

} // namespace recomp::mods
