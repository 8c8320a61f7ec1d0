/*
 * Holds a table of hook slots, runs the hooks of a slot, and lets a hook read what the hooked
 * routine returned. The table is sized first, then filled and given its entry or return kind, and
 * sorted by mod order once complete; run_hook reads it after that. While a slot runs, a saved copy
 * of the registers sits on a stack, and the exported getters take the result from the top of that
 * stack.
 */
#include "recomp/mods/hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "osemu/errors.h"
#include "recomp/mods/context.h"
#include "recomp/mods/hook_stack.h"
#include "recomp/overlays.h"

namespace recomp::mods {

namespace {

std::vector<HookSlot> hook_table;

int64_t low32(gpr value) {
    // The register form of a 32-bit value is sign-extended whether the value is signed or not:
    // 0x80000000 becomes 0xFFFFFFFF80000000. That lets the u32 and ptr exports share
    // get_return_s32.
    return static_cast<int32_t>(value);
}

// The hooked routine's results, read from the context it had when the
// innermost running hook slot was entered.
void get_return_s32(uint8_t*, recomp_context* ctx) {
    ctx->r2 = low32(hook_return_context().r2);
}
void get_return_s16(uint8_t*, recomp_context* ctx) {
    ctx->r2 = static_cast<int16_t>(hook_return_context().r2);
}
void get_return_u16(uint8_t*, recomp_context* ctx) {
    ctx->r2 = static_cast<uint16_t>(hook_return_context().r2);
}
void get_return_s8(uint8_t*, recomp_context* ctx) {
    ctx->r2 = static_cast<int8_t>(hook_return_context().r2);
}
void get_return_u8(uint8_t*, recomp_context* ctx) {
    ctx->r2 = static_cast<uint8_t>(hook_return_context().r2);
}
// A 64-bit result travels as two words, in v0 and v1.
void get_return_64(uint8_t*, recomp_context* ctx) {
    const recomp_context& saved = hook_return_context();
    ctx->r2 = low32(saved.r2);
    ctx->r3 = low32(saved.r3);
}
void get_return_float(uint8_t*, recomp_context* ctx) {
    ctx->f0.u32l = hook_return_context().f0.u32l;
}
void get_return_double(uint8_t*, recomp_context* ctx) {
    const recomp_context& saved = hook_return_context();
    ctx->f0.u32l = saved.f0.u32l;
    ctx->f1.u32l = saved.f1.u32l;
}

struct HookExport {
    const char* name;
    recomp_func_t* func;
};

constexpr HookExport hook_exports[] = {
    {"recomphook_get_return_s32", get_return_s32},
    {"recomphook_get_return_u32", get_return_s32},
    {"recomphook_get_return_ptr", get_return_s32},
    {"recomphook_get_return_s16", get_return_s16},
    {"recomphook_get_return_u16", get_return_u16},
    {"recomphook_get_return_s8", get_return_s8},
    {"recomphook_get_return_u8", get_return_u8},
    {"recomphook_get_return_s64", get_return_64},
    {"recomphook_get_return_u64", get_return_64},
    {"recomphook_get_return_float", get_return_float},
    {"recomphook_get_return_double", get_return_double},
};

} // namespace

void reset_hooks() {
    hook_table.clear();
}

void set_hook_count(size_t n) {
    // Must precede set_hook_type and add_hook, which index the table without a range check.
    hook_table.resize(n);
}

void set_hook_type(size_t slot, bool at_return) {
    hook_table[slot].at_return = at_return;
}

void add_hook(size_t slot, size_t mod_index, GenericFunction func) {
    hook_table[slot].hooks.push_back({mod_index, func});
}

void sort_hooks(const ModContext& context) {
    for (HookSlot& slot : hook_table) {
        // Entry hooks run in mod order and return hooks in reverse, so mods at 0, 1, 2 run 0, 1, 2
        // on entry and 2, 1, 0 on return. The stable sort keeps one mod's hooks in the order they
        // were added.
        std::stable_sort(slot.hooks.begin(), slot.hooks.end(), [&](const HookEntry& a, const HookEntry& b) {
            const size_t left = context.get_mod_order_value(a.mod_index);
            const size_t right = context.get_mod_order_value(b.mod_index);
            return slot.at_return ? left > right : left < right;
        });
    }
}

void run_hook(uint8_t* rdram, recomp_context* ctx, size_t slot) {
    if (slot >= hook_table.size()) [[unlikely]] {
        std::printf("[mods] Hook slot %zu triggered, but only %zu hook slots have been registered!\n", slot,
                    hook_table.size());
        std::fflush(stdout);
        osemu::show_error_message("Encountered an error with loaded mods: hook slot out of bounds");
        osemu::fatal_exit("runtime/mods/hooks", __LINE__, "run_hook", EXIT_FAILURE);
    }
    // Each hook starts from this saved copy, since the context is restored after every call:
    // register changes are dropped, while writes to rdram stay. A stack is needed because a hook
    // may itself call a hooked routine.
    push_hook_return_context(*ctx);
    for (const HookEntry& hook : hook_table[slot].hooks) {
        std::get<recomp_func_t*>(hook.func)(rdram, ctx);
        *ctx = hook_return_context();
    }
    pop_hook_return_context();
}

void register_hook_exports() {
    for (const HookExport& entry : hook_exports) {
        recomp::overlays::register_base_export(entry.name, entry.func);
    }
}

} // namespace recomp::mods
