/*
 * Joins the loaded code mods to the game and to each other, and undoes this on unload. First each
 * mod's events and hooks are numbered, then the tables are sized to the totals, and after every
 * mod has its code handle link_code_mods resolves imports, callbacks, hooks and replacements. Hook
 * places that no mod's replacement has claimed lead to a rebuild of the game routines they sit in,
 * or of the base patches that stand in for those. Errors are gathered and returned to the caller,
 * which has to call unload_mods to take back what was already patched.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <tuple>

#include "mipsrecomp/live_generator.h"
#include "osemu/errors.h"
#include "recomp/mods.h"
#include "recomp/mods/context.h"
#include "recomp/mods/events.h"
#include "recomp/mods/hooks.h"
#include "recomp/mods/patching.h"
#include "recomp/overlays.h"

namespace recomp::mods {

namespace {

// A call stub and whatever its bound value points at; both live until the
// mods are unloaded.
struct ExtendedExportBinding {
    recomp_ext_func_t* func;
    std::string mod_id;
    // The stub's bound value is the address of the struct that contains it, so a binding must stay
    // at one address once its stub is built.
    mipsrecomp::ShimStub stub;
};

void call_extended_export(uint8_t* rdram, recomp_context* ctx, uint64_t binding) {
    // The bound value is the address of a binding that shim_stubs keeps alive. It adds the
    // importing mod's id to the call, which a plain recomp_func_t has no parameter for.
    const auto* bound = reinterpret_cast<const ExtendedExportBinding*>(binding);
    bound->func(rdram, ctx, bound->mod_id);
}

std::shared_ptr<mipsrecomp::ShimStub> make_stub(mipsrecomp::ShimTarget* target, uint64_t value) {
    // The caller has to keep the returned stub for as long as its entry can be called. A null
    // result means the stub could not be built.
    auto stub = std::make_shared<mipsrecomp::ShimStub>();
    return mipsrecomp::build_shim_stub(*stub, target, value) ? stub : nullptr;
}

const std::string& dependency_name(const mipsrecomp::Context& context, size_t dependency_index) {
    // Static because a reference to it is returned. An index past the list yields this empty name
    // instead of a read beyond the vector.
    static const std::string none;
    return dependency_index < context.dependencies.size() ? context.dependencies[dependency_index] : none;
}

bool declared(const ModManifest& manifest, const std::string& mod_id, bool only_optional) {
    // The map gives an index into the manifest's dependency list, which is range-checked before
    // use. With only_optional set, a required dependency counts as not declared.
    auto found = manifest.dependencies_by_id.find(mod_id);
    return found != manifest.dependencies_by_id.end() && found->second < manifest.dependencies.size() &&
           (!only_optional || manifest.dependencies[found->second].optional);
}

CodeModLoadError bad_function_index(const char* what, size_t index, const mipsrecomp::Context& context,
                                    std::string& error_param) {
    error_param = std::string(what) + " uses function " + std::to_string(index) + ", but the mod has " +
                  std::to_string(context.functions.size()) + " functions";
    return CodeModLoadError::InternalError;
}

const char* const no_executable_memory = "no executable memory left for a call stub";

} // namespace

// An import of an optional dependency that is not loaded, called.
void unmet_dependency_handler(uint8_t*, recomp_context*, uint64_t bound) {
    // The low half of the bound value is the mod's index and the high half the import's, as packed
    // in resolve_code_dependencies: import 3 of mod 5 arrives as 0x0000000300000005.
    const size_t mod_index = static_cast<uint32_t>(bound);
    const size_t import_index = static_cast<uint32_t>(bound >> 32);
    const auto [dependency_id, function_name] = get_unmet_dependency_info(mod_index, import_index);
    const std::string message = "Fatal error in mod \"" + get_mod_display_name_by_index(mod_index) +
                                "\": Called function \"" + function_name + "\" in unmet optional dependency \"" +
                                dependency_id + "\".\n";
    osemu::show_error_message(message);
    osemu::fatal_exit("runtime/mods/linking", __LINE__, "unmet_dependency_handler", EXIT_FAILURE);
}

bool ModHandle::get_export_function(const std::string& name, GenericFunction& out) const {
    // An export of the mod's own code wins over a native library export of the same name. Without
    // a code handle the search goes straight to the libraries, and on failure the output is left
    // untouched.
    if (auto found = exports_by_name.find(name); found != exports_by_name.end() && code_handle) {
        out = code_handle->get_function_handle(found->second);
        return true;
    }
    if (auto found = native_library_exports.find(name); found != native_library_exports.end()) {
        out = found->second;
        return true;
    }
    return false;
}

bool ModHandle::get_global_event_index(const std::string& name, size_t& out) const {
    auto found = events_by_name.find(name);
    if (found == events_by_name.end() || !code_handle) {
        return false;
    }
    // Events are numbered per mod and shifted by the mod's base: event 2 of a mod whose base is 10
    // has global index 12. The base comes from the code handle, so the mod must have passed
    // init_mod_code.
    out = found->second + code_handle->get_base_event_index();
    return true;
}

uint32_t ModContext::number_events_and_hooks(const mipsrecomp::Context& context) {
    // The base is the count before this mod's events are added. With 40 events so far, a mod with
    // 3 events gets base 40 and the next mod gets 43.
    const uint32_t base_event_index = static_cast<uint32_t>(num_events);
    num_events += context.events.size();
    for (const mipsrecomp::Hook& hook : context.hooks) {
        const HookDefinition definition{hook.section_vrom, hook.vram, (hook.flags & mipsrecomp::HOOK_AT_RETURN) != 0};
        // The new slot number is the map's size before the insertion, so slots run from 0 without
        // holes. A place already hooked keeps its slot, which is how several mods share one; entry
        // and return of the same routine are separate keys and get separate slots.
        hook_slots.try_emplace(definition, hook_slots.size());
    }
    return base_event_index;
}

void ModContext::size_link_tables() {
    // Call this once all mods are numbered and before claim_replacement_hooks or add_hook, which
    // rely on these sizes. Every slot starts out unclaimed.
    set_event_count(num_events);
    set_hook_count(hook_slots.size());
    processed_hook_slots.assign(hook_slots.size(), false);
}

void ModContext::claim_replacement_hooks(const mipsrecomp::Context& context, FunctionHookMap& entry_hooks,
                                         FunctionHookMap& return_hooks) {
    for (const mipsrecomp::Replacement& replacement : context.replacements) {
        for (bool at_return : {false, true}) {
            // When a mod replaces a routine that is also hooked, the hook has to run from the
            // replacement. The slot is therefore handed to the mod's own function, and marking it
            // processed keeps link_code_mods from rebuilding the game's routine for it.
            auto slot = hook_slots.find({replacement.section_vrom, replacement.vram, at_return});
            if (slot != hook_slots.end() && slot->second < processed_hook_slots.size()) {
                (at_return ? return_hooks : entry_hooks).try_emplace(replacement.function_index, slot->second);
                processed_hook_slots[slot->second] = true;
            }
        }
    }
}

CodeModLoadError ModContext::resolve_code_dependencies(ModHandle& mod, size_t mod_index,
                                                       const BasePatchedFunctions& base_patched,
                                                       std::string& error_param) {
    // Another mod's code handle is used below too, so every mod's code has to be initialised
    // before the first one is linked.
    if (!mod.code_handle) {
        error_param = "the mod's code was not loaded";
        return CodeModLoadError::InternalError;
    }
    ModCodeHandle& code = *mod.code_handle;
    const mipsrecomp::Context& context = mod.recompiler_context;

    if (CodeModLoadError error = code.populate_reference_symbols(context, error_param);
        error != CodeModLoadError::Good) {
        return error;
    }

    for (size_t k = 0; k < context.imports.size(); k++) {
        const mipsrecomp::Import& import = context.imports[k];
        const std::string& dependency = dependency_name(context, import.dependency_index);
        const std::string& name = import.base.name;
        GenericFunction function = nullptr;
        bool found = false;
        // The name "*" means the base program and "." the mod itself; any other name is a mod id.
        // Plain base exports are tried first, then the extended ones, which need a stub to pass
        // the mod id.
        if (dependency == "*") {
            if (recomp_func_t* base = recomp::overlays::get_base_export(name)) {
                function = base;
                found = true;
            } else if (recomp_ext_func_t* extended = recomp::overlays::get_ext_base_export(name)) {
                auto binding = std::make_shared<ExtendedExportBinding>();
                binding->func = extended;
                binding->mod_id = mod.manifest.mod_id;
                if (!mipsrecomp::build_shim_stub(binding->stub, call_extended_export,
                                                 reinterpret_cast<uint64_t>(binding.get()))) {
                    error_param = no_executable_memory;
                    return CodeModLoadError::InternalError;
                }
                function = binding->stub.entry;
                // Moving the shared pointer leaves the binding where it is, so the address bound
                // into the stub stays valid. Without this entry the binding would be freed at the
                // end of the block and the import would jump into a dead stub.
                shim_stubs.push_back(std::move(binding));
                found = true;
            }
        } else if (dependency == ".") {
            found = mod.get_export_function(name, function);
        } else if (auto loaded = loaded_mods_by_id.find(dependency); loaded != loaded_mods_by_id.end()) {
            found = opened_mods[loaded->second].get_export_function(name, function);
        } else if (declared(mod.manifest, dependency, false)) {
            // Only an optional dependency can be missing here: calling the
            // import ends the program with a message naming it.
            const uint64_t bound = (uint64_t(k) << 32) | uint32_t(mod_index);
            auto stub = make_stub(unmet_dependency_handler, bound);
            if (!stub) {
                error_param = no_executable_memory;
                return CodeModLoadError::InternalError;
            }
            function = stub->entry;
            shim_stubs.push_back(std::move(stub));
            found = true;
        } else {
            error_param = "Failed to find import dependency while loading code: " + dependency;
            return CodeModLoadError::InternalError;
        }
        if (!found) {
            error_param = dependency + ":" + name;
            return CodeModLoadError::ImportNotFound;
        }
        code.set_imported_function(k, function);
    }

    for (const mipsrecomp::Callback& callback : context.callbacks) {
        if (callback.function_index >= context.functions.size()) {
            return bad_function_index("Callback", callback.function_index, context, error_param);
        }
        if (callback.dependency_event_index >= context.dependency_events.size()) {
            error_param = "Callback names dependency event " + std::to_string(callback.dependency_event_index) +
                          ", which does not exist";
            return CodeModLoadError::InternalError;
        }
        const mipsrecomp::DependencyEvent& event = context.dependency_events[callback.dependency_event_index];
        const std::string& dependency = dependency_name(context, event.dependency_index);
        size_t event_index = 0;
        bool found = false;
        if (dependency == "*") {
            const int64_t base = recomp::get_base_event_index(event.name);
            // A negative index means the base program has no such event. The cast below then gives
            // a meaningless number, but the check on found returns before it is used.
            found = base >= 0;
            event_index = static_cast<size_t>(base);
        } else if (dependency == ".") {
            found = mod.get_global_event_index(event.name, event_index);
        } else if (auto loaded = loaded_mods_by_id.find(dependency); loaded != loaded_mods_by_id.end()) {
            found = opened_mods[loaded->second].get_global_event_index(event.name, event_index);
        } else if (declared(mod.manifest, dependency, true)) {
            continue; // an optional dependency that is not loaded: nothing will trigger it
        } else {
            error_param = "Failed to find callback dependency while loading code: " + dependency;
            return CodeModLoadError::InternalError;
        }
        if (!found) {
            error_param = dependency + ":" + event.name;
            return CodeModLoadError::CallbackEventNotFound;
        }
        add_event_callback(event_index, mod_index, code.get_function_handle(callback.function_index));
    }

    for (const mipsrecomp::Hook& hook : context.hooks) {
        // Same key as in number_events_and_hooks, so a miss means this context was not numbered
        // before linking.
        auto slot = hook_slots.find({hook.section_vrom, hook.vram, (hook.flags & mipsrecomp::HOOK_AT_RETURN) != 0});
        if (slot == hook_slots.end()) {
            error_param = "Failed to register hook";
            return CodeModLoadError::InternalError;
        }
        if (hook.function_index >= context.functions.size()) {
            return bad_function_index("Hook", hook.function_index, context, error_param);
        }
        add_hook(slot->second, mod_index, code.get_function_handle(hook.function_index));
    }

    // Bounded by both lists, so a context with more sections than recorded load addresses does not
    // read past the shorter one.
    for (size_t i = 0; i < context.sections.size() && i < mod.section_load_addresses.size(); i++) {
        code.set_local_section_address(i, mod.section_load_addresses[i]);
    }

    // Replacements come last because they alter the game's own routines: a mod whose imports,
    // callbacks or hooks fail returns before it has patched anything.
    for (const mipsrecomp::Replacement& replacement : context.replacements) {
        const std::string location = hook_location_detail(replacement.section_vrom, replacement.vram);
        recomp_func_t* target = recomp::overlays::get_base_function_by_vram(replacement.section_vrom, replacement.vram);
        if (target == nullptr) {
            error_param = location;
            return CodeModLoadError::ReplacedFunctionNotFound;
        }
        // The force flag lets a mod replace a routine the base program has already patched. It
        // does not lift the next check, which refuses a routine that a mod has already replaced.
        if ((replacement.flags & mipsrecomp::REPLACEMENT_FORCE) == 0 && base_patched.contains(target)) {
            error_param = location;
            return CodeModLoadError::BasePatchConflict;
        }
        if (auto earlier = patched_funcs.find(target); earlier != patched_funcs.end()) {
            // Names the mod that holds the routine. Mods are linked in the order of
            // loaded_code_mods, so the earlier one keeps it and the later one reports the
            // conflict.
            error_param = earlier->second.mod_id;
            return CodeModLoadError::ModConflict;
        }
        if (replacement.function_index >= context.functions.size()) {
            return bad_function_index("Replacement", replacement.function_index, context, error_param);
        }
        if (!is_patchable(target)) {
            error_param = "the native routine of " + location + " does not start on a 16-byte boundary";
            return CodeModLoadError::InternalError;
        }
        // Has to be read before patch_function overwrites these bytes, since unload_mods puts them
        // back from this copy.
        const SavedCode saved = read_function_start(target);
        if (!patch_function(target, code.get_function_handle(replacement.function_index))) {
            error_param = "the native routine of " + location + " cannot be made writable";
            return CodeModLoadError::InternalError;
        }
        // Recorded after the patch has succeeded, so unload_mods does not try to restore a routine
        // that was left as it was.
        patched_funcs.emplace(target, PatchData{saved, mod.manifest.mod_id});
    }
    return CodeModLoadError::Good;
}

std::vector<ModLoadErrorDetails> ModContext::link_code_mods(const BasePatchedFunctions& base_patched,
                                                            std::span<const uint8_t> image) {
    std::vector<ModLoadErrorDetails> errors;
    for (size_t mod_index : loaded_code_mods) {
        ModHandle& mod = opened_mods[mod_index];
        std::string error_param;
        const CodeModLoadError error = resolve_code_dependencies(mod, mod_index, base_patched, error_param);
        // One mod's failure does not stop the loop, so a single attempt reports the errors of
        // every mod.
        if (error != CodeModLoadError::Good) {
            errors.push_back(code_load_failure(mod.manifest.mod_id, error, error_param));
        }
    }
    if (!errors.empty()) {
        return errors;
    }

    std::vector<UnprocessedHook> unprocessed;
    for (const auto& [definition, slot] : hook_slots) {
        // Each slot gets its kind, claimed or not, before sort_hooks reads it to choose the
        // direction of the order.
        set_hook_type(slot, definition.at_return);
        if (slot >= processed_hook_slots.size() || !processed_hook_slots[slot]) {
            unprocessed.push_back({definition.section_vrom, definition.vram, definition.at_return, slot});
        }
    }
    if (!unprocessed.empty()) {
        errors = regenerate_with_hooks(unprocessed, recomp::overlays::get_code_sections_by_rom(), base_patched, image);
        if (!errors.empty()) {
            return errors;
        }
    }
    sort_event_callbacks(*this);
    sort_hooks(*this);
    return {};
}

std::vector<ModLoadErrorDetails> ModContext::regenerate_with_hooks(const std::vector<UnprocessedHook>& hooks,
                                                                   const std::unordered_map<uint32_t, uint16_t>& sections,
                                                                   const BasePatchedFunctions& base_patched,
                                                                   std::span<const uint8_t> image) {
    auto by_place = [](const UnprocessedHook& a, const UnprocessedHook& b) {
        // Orders by section, then address, and puts an entry hook before a return hook at the same
        // address because false sorts before true.
        return std::tie(a.section_vrom, a.vram, a.at_return) < std::tie(b.section_vrom, b.vram, b.at_return);
    };
    auto internal_error = [](const std::string& detail) {
        return std::vector<ModLoadErrorDetails>{code_load_failure("", CodeModLoadError::InternalError, detail)};
    };
    std::vector<UnprocessedHook> sorted = hooks;
    std::sort(sorted.begin(), sorted.end(), by_place);

    RegenerationInput game_input;
    if (auto errors = build_game_regeneration_input(sorted, sections, base_patched, game_input); !errors.empty()) {
        return errors;
    }
    std::unique_ptr<ModCodeHandle> game_code;
    // The list is empty when no hook needs a game routine rebuilt, for instance when all of them
    // sit on routines the base patches replaced. The game pass is then skipped and game_code stays
    // null.
    if (!game_input.functions.empty()) {
        std::string error_param;
        game_code = regenerate_game_functions(game_input, image, error_param);
        if (!game_code) {
            return internal_error(error_param);
        }
    }

    RegenerationInput patch_input;
    std::unique_ptr<ModCodeHandle> patch_code;
    // Hooks on routines that a base patch replaces come back from the first pass, because the
    // patch is what actually runs. They get a second pass over the patch code.
    if (!game_input.patched_function_hooks.empty()) {
        std::vector<UnprocessedHook> patch_hooks;
        for (const PatchedFunctionHook& hook : game_input.patched_function_hooks) {
            SectionFunctionEntry entry{};
            recomp::overlays::get_patch_section_function_entry(hook.patch_section, hook.patch_function, entry);
            // Turns the section and function indices back into a ROM position and an address, the
            // form the builder takes: a section at 0x80500000 with an entry offset of 0x120 gives
            // 0x80500120. The slot number is carried over unchanged.
            patch_hooks.push_back({recomp::overlays::get_patch_section_rom(hook.patch_section),
                                   recomp::overlays::get_patch_section_address(hook.patch_section) + entry.offset,
                                   hook.at_return, hook.slot});
        }
        // The conversion can change the order, so the list is sorted again by its new places.
        std::sort(patch_hooks.begin(), patch_hooks.end(), by_place);
        if (auto errors = build_patch_regeneration_input(patch_hooks, recomp::overlays::get_patch_sections_by_rom(),
                                                         patch_input);
            !errors.empty()) {
            return errors;
        }
        const auto [patch_bytes, patch_size] = recomp::overlays::get_patch_data();
        std::string error_param;
        patch_code = regenerate_game_functions(
            patch_input, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(patch_bytes), patch_size),
            error_param);
        if (!patch_code) {
            return internal_error(error_param);
        }
    }

    // Both passes rebuilt: only now is any routine redirected, so a failed
    // load never leaves one jumping into code that calls cleared slots.
    std::vector<SavedCode> game_saved, patch_saved;
    std::string error_param;
    if (game_code && !redirect_regenerated_functions(game_input, *game_code, game_saved, error_param)) {
        return internal_error(error_param);
    }
    if (patch_code && !redirect_regenerated_functions(patch_input, *patch_code, patch_saved, error_param)) {
        // game_code is destroyed on return, so the game routines already redirected into it must
        // get their old starts back first.
        restore_regenerated_functions(game_input, game_saved);
        return internal_error(error_param);
    }
    // The members keep the rebuilt code alive after this function, as redirected routines now jump
    // into it. A pass that built nothing leaves its member alone.
    if (game_code) {
        regenerated_game_code = std::move(game_code);
    }
    if (patch_code) {
        regenerated_patch_code = std::move(patch_code);
    }
    return {};
}

void ModContext::unload_mods() {
    // The routines are restored before stubs, slots and events are cleared, since a routine still
    // redirected would run mod code that depends on them. A failed restore is logged and the rest
    // goes on. Every step also works on empty tables, so this can follow a load that stopped
    // early.
    for (const auto& [target, patch] : patched_funcs) {
        if (!unpatch_function(target, patch.saved_code)) {
            std::fprintf(stderr, "[ERROR] Failed to restore a routine replaced by mod %s\n", patch.mod_id.c_str());
        }
    }
    patched_funcs.clear();
    loaded_mods_by_id.clear();
    loaded_code_mods.clear();
    hook_slots.clear();
    processed_hook_slots.clear();
    shim_stubs.clear();
    reset_events();
    reset_hooks();
    num_events = recomp::num_base_events();
    // The largest size_t value stands for no game, as it cannot be an index into a list.
    loaded_game_index = static_cast<size_t>(-1);
}

} // namespace recomp::mods
