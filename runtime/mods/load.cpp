// Loading the enabled mods into a game at its start.
#include <algorithm>
#include <cstdio>

#include "mipsrecomp/mod_symbols.h"
#include "recomp/memory_map.h"
#include "recomp/mods/bps.h"
#include "recomp/mods/code_handles.h"
#include "recomp/mods/context.h"
#include "recomp/overlays.h"
#include "recomp/pi.h"
#include "recomp/version.h"

namespace recomp::mods {

namespace {

using memory_map::window_start;
using memory_map::window_end;
// Bytes left free after each placed section, in addition to the rounding up to 16.
constexpr uint32_t section_gap = 1024;

// Host address of a console byte (bytes sit at address XOR 3).
uint8_t* console_byte(uint8_t* rdram, uint64_t address) {
    // Offset 0 in the window is host byte 3 and offset 5 is host byte 6, so bytes keep their order
    // within a word reversed and words keep their places.
    return rdram + ((address - window_start) ^ 3);
}

uint32_t* console_word(uint8_t* rdram, uint64_t address) {
    // A whole word needs no XOR: console bytes 12 34 56 78 lie reversed in host memory, and a
    // little-endian host reads them as 0x12345678. The address must be a multiple of 4.
    return reinterpret_cast<uint32_t*>(rdram + (address - window_start));
}

bool in_window(uint64_t start, uint64_t size) {
    // The size is compared with the room left instead of being added to the start, so a huge size
    // cannot wrap around and pass. An empty range at window_end is accepted.
    return start >= window_start && start <= window_end && size <= window_end - start;
}

std::string hex(uint64_t value) {
    // Large enough for the longest result: two characters of prefix, 16 digits and the terminator
    // make 19.
    char text[24];
    std::snprintf(text, sizeof(text), "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

std::string version_numbers(const Version& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
}

bool ends_with(const std::string& text, std::string_view end) {
    // The length is tested first, because the subtraction would wrap for a text shorter than the
    // ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// One plain file name: nothing that leaves the mod's folder.
bool is_plain_name(const std::string& name) {
    // Both kinds of slash are refused. A NUL byte is refused as well, since it would cut the path
    // short once it is passed on as a C string.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The image mods' hooked routines are rebuilt from: the running game's
// rebuilt image when its cartridge holds the code compressed (empty without
// a rebuild routine), else the cartridge image itself.
std::vector<uint8_t> rom_data_for(const GameEntry& game_entry) {
    const std::span<const uint8_t> rom = get_rom();
    std::vector<uint8_t> data;
    if (!game_entry.mods_use_prepared_image) {
        data.assign(rom.begin(), rom.end());
    } else if (game_entry.prepare_image != nullptr) {
        game_entry.prepare_image(data, rom);
    }
    return data;
}

} // namespace

std::optional<size_t> ModContext::find_mod_index(const std::string& mod_id) const {
    // Looks among all opened mods, whether or not they are enabled or loaded.
    auto found = opened_mods_by_id.find(mod_id);
    return found != opened_mods_by_id.end() ? std::optional{found->second} : std::nullopt;
}

std::vector<ModLoadErrorDetails> ModContext::load_mods(const GameEntry& game_entry, const std::string& game_mode_id,
                                                       uint8_t* rdram, uint32_t load_address, uint32_t& ram_used) {
    // Works in stages: select mods, check them, apply the ROM patch, place the code, size the
    // tables, build the code, link. The order matters, because hook slots are shared between mods
    // and must all be known before code is built, and each mod's code must exist before another
    // can import from it. Most stages collect the errors of all mods before stopping, and
    // loaded_game_index is set after the last one has succeeded.
    ram_used = 0;
    std::vector<ModLoadErrorDetails> errors;
    auto failed = [&] {
        // Clears the link tables and restores replaced routines, so a stopped load does not leave
        // its entries for the next attempt. The errors are a local list that unload_mods does not
        // touch.
        unload_mods();
        return std::move(errors);
    };

    auto game = mod_game_ids.find(game_entry.mod_game_id);
    // Nothing has been changed at this point, so this return needs no unload.
    if (game == mod_game_ids.end()) {
        return {{game_entry.mod_game_id, ModLoadError::InvalidGame, ""}};
    }
    // A second load would replace and rebuild routines the first one's code
    // may be running.
    if (!patched_funcs.empty() || runs_game()) {
        std::printf("[mods] Mods already loaded!\n");
        return {};
    }
    // Numbering starts after the base program's events; load_mod_code then adds each mod's events
    // on top.
    num_events = recomp::num_base_events();
    loaded_code_mods.clear();

    std::vector<size_t> selected;
    {
        // Held while the enabled sets are read and the mods are selected; the later stages work
        // from the selected list.
        std::lock_guard lock{mod_ops_mutex};
        for (size_t index = 0; index < opened_mods.size(); index++) {
            ModHandle& mod = opened_mods[index];
            const std::string& id = mod.manifest.mod_id;
            const bool for_game = std::find(mod.game_indices.begin(), mod.game_indices.end(), game->second) !=
                                  mod.game_indices.end();
            const bool enabled = enabled_mods.contains(id) || auto_enabled_mods.contains(id);
            // A mod that brings its own game mode is taken when its id is the chosen mode, and
            // skipped otherwise even if enabled.
            if (!for_game || !enabled || (mod.manifest.custom_gamemode && id != game_mode_id)) {
                continue;
            }
            selected.push_back(index);
            // Registered before load_mod runs, so a mod that fails its version check is not also
            // reported as a missing dependency of the mods that need it.
            loaded_mods_by_id.emplace(id, index);
            // By the name the mods list shows: a pack named after its file
            // reads as that name, not as its id's escapes.
            std::printf("[mods] Loading mod %s\n", mod.manifest.display_name.c_str());
            std::string error_param;
            if (ModLoadError error = load_mod(mod, error_param); error != ModLoadError::Good) {
                errors.push_back({id, error, error_param});
            }
        }
    }
    // Every mod is checked before any stops the start: one message then names
    // each mod that cannot load and why (its version, a ROM patch conflict,
    // its dependencies).
    const ModHandle* patch_mod = nullptr;
    for (size_t index : selected) {
        const ModHandle& mod = opened_mods[index];
        if (std::find(mod.content_types.begin(), mod.content_types.end(), rom_patch_content_type) ==
            mod.content_types.end()) {
            continue;
        }
        // The first patch mod in list order is kept as the reference, and each later one is
        // reported as conflicting with it: three patch mods give two errors.
        if (patch_mod == nullptr) {
            patch_mod = &mod;
        } else {
            errors.push_back({mod.manifest.mod_id, ModLoadError::RomPatchConflict,
                              "conflicts with " + patch_mod->manifest.display_name});
        }
    }
    // Needs its own loop after selection, because a dependency may stand later in the list than
    // the mod that asks for it.
    for (size_t index : selected) {
        ModHandle& mod = opened_mods[index];
        std::vector<std::pair<ModLoadError, std::string>> dependency_errors;
        check_dependencies(mod, dependency_errors);
        for (auto& [error, error_param] : dependency_errors) {
            errors.push_back({mod.manifest.mod_id, error, std::move(error_param)});
        }
    }
    if (!errors.empty()) {
        return failed();
    }
    // Hooked routines are rebuilt from the cartridge words the game's
    // translated routines came from: the image before any ROM patch (a
    // copy, since the patch replaces the runtime's image).
    const std::vector<uint8_t> rom_data = rom_data_for(game_entry);
    // Without an image there is nothing to rebuild hooked routines from, and load_mod_code then
    // refuses mods that contain hooks. Mods without hooks still load.
    const bool hooks_available = !rom_data.empty();
    if (patch_mod != nullptr) {
        bool exists = false;
        const std::vector<char> patch = patch_mod->manifest.file_handle->read_file("patch.bps", exists);
        if (!exists) {
            errors.push_back({patch_mod->manifest.mod_id, ModLoadError::InvalidRomPatch, "Internal error"});
            return failed();
        }
        // The result goes to a separate buffer, so a patch that cannot be applied leaves the
        // current image in place.
        std::vector<uint8_t> patched;
        const std::span<const uint8_t> patch_bytes(reinterpret_cast<const uint8_t*>(patch.data()), patch.size());
        if (apply_bps_patch(get_rom(), patch_bytes, patched) != BpsResult::Applied) {
            errors.push_back({patch_mod->manifest.mod_id, ModLoadError::InvalidRomPatch, ""});
            return failed();
        }
        set_rom(std::move(patched));
    }

    // Sized by all opened mods and not by the loaded ones, because it is indexed by a mod's
    // position in opened_mods.
    std::vector<uint32_t> base_event_indices(opened_mods.size(), 0);
    const std::unordered_map<uint32_t, uint16_t>& game_sections = recomp::overlays::get_code_sections_by_rom();
    for (size_t index : loaded_code_mods) {
        ModHandle& mod = opened_mods[index];
        // Taken before load_mod_code, which raises num_events by this mod's events when it
        // succeeds.
        const uint32_t base_event_index = static_cast<uint32_t>(num_events);
        uint32_t mod_ram_used = 0;
        std::string error_param;
        const CodeModLoadError error =
            load_mod_code(rdram, game_sections, mod, load_address, hooks_available, mod_ram_used, error_param);
        if (error != CodeModLoadError::Good) {
            errors.push_back(code_load_failure(mod.manifest.mod_id, error, error_param));
            // A failed mod does not advance the load address, so the next one is placed at the
            // same spot. That loop continues just to gather further errors, as the load stops
            // after it.
            continue;
        }
        load_address += mod_ram_used;
        ram_used += mod_ram_used;
        base_event_indices[index] = base_event_index;
    }
    if (!errors.empty()) {
        return failed();
    }

    // Every mod has now been numbered, so the totals are final; init_mod_code and link_code_mods
    // index the tables sized here.
    size_link_tables();

    for (size_t index : loaded_code_mods) {
        ModHandle& mod = opened_mods[index];
        std::string error_param;
        const CodeModLoadError error = init_mod_code(rdram, mod, base_event_indices[index], error_param);
        if (error != CodeModLoadError::Good) {
            errors.push_back(code_load_failure(mod.manifest.mod_id, error, error_param));
        }
    }
    if (!errors.empty()) {
        return failed();
    }

    errors = link_code_mods(recomp::overlays::get_patched_functions(), rom_data);
    if (!errors.empty()) {
        return failed();
    }
    loaded_game_index = game->second;
    return {};
}

ModLoadError ModContext::load_mod(ModHandle& mod, std::string& error_param) {
    // What an earlier load that failed left: nothing runs it any more.
    mod.section_load_addresses.clear();
    mod.code_handle.reset();
    // These pointers lead into the native libraries, so the map is emptied before the libraries
    // are closed.
    mod.native_library_exports.clear();
    mod.native_libraries.clear();
    const Version& minimum = mod.manifest.minimum_recomp_version;
    // Compared before the enabled handlers are called, so a mod that needs a newer program does
    // not reach them.
    if (get_project_version().compare_numbers(minimum) < 0) {
        error_param = minimum.to_string();
        return ModLoadError::RequiresNewerVersion;
    }
    call_enabled_handlers(mod, true);
    return ModLoadError::Good;
}

void ModContext::check_dependencies(ModHandle& mod, std::vector<std::pair<ModLoadError, std::string>>& errors) {
    errors.clear();
    // A mod with any dependency, even an optional one, loses its runtime toggle. Below, each
    // selected mod that it requires loses it too, so neither side can be switched off under the
    // other.
    if (!mod.manifest.dependencies.empty()) {
        mod.runtime_toggleable = false;
    }
    for (const ModDependency& dependency : mod.manifest.dependencies) {
        if (dependency.optional) {
            continue;
        }
        auto selected = loaded_mods_by_id.find(dependency.mod_id);
        if (selected == loaded_mods_by_id.end()) {
            errors.emplace_back(ModLoadError::MissingDependency, dependency.mod_id);
            continue;
        }
        ModHandle& dependency_mod = opened_mods[selected->second];
        // The manifest's version is a minimum: a mod asking for 1.2.0 accepts 1.3.0 and rejects
        // 1.1.5. The message shows the three numbers of both versions.
        if (dependency_mod.manifest.version.compare_numbers(dependency.version) < 0) {
            errors.emplace_back(ModLoadError::WrongDependencyVersion,
                                "requires mod \"" + dependency.mod_id + "\" " + version_numbers(dependency.version) +
                                    ", got " + version_numbers(dependency_mod.manifest.version));
        }
        dependency_mod.runtime_toggleable = false;
    }
}

CodeModLoadError ModContext::load_mod_code(uint8_t* rdram, const std::unordered_map<uint32_t, uint16_t>& game_sections,
                                           ModHandle& mod, uint32_t load_address, bool hooks_available,
                                           uint32_t& ram_used, std::string& error_param) {
    bool symbols_exist = false;
    bool binary_exists = false;
    const std::vector<char> symbols = mod.manifest.file_handle->read_file("mod_syms.bin", symbols_exist);
    const std::vector<char> binary_chars = mod.manifest.file_handle->read_file("mod_binary.bin", binary_exists);
    // A mod needs both files or the parser has nothing to match: one without the other gets its
    // own error here, which is clearer than a parse failure.
    if (symbols_exist && !binary_exists) {
        return CodeModLoadError::SymbolFileWithoutBinary;
    }
    if (binary_exists && !symbols_exist) {
        return CodeModLoadError::BinaryWithoutSymbolFile;
    }
    const std::span<const uint8_t> binary(reinterpret_cast<const uint8_t*>(binary_chars.data()), binary_chars.size());
    mipsrecomp::Context& context = mod.recompiler_context;
    // Starts from an empty context, so sections and hooks read by an earlier load do not mix with
    // the new ones.
    context = mipsrecomp::Context{};
    if (mipsrecomp::read_mod_symbol_file(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(symbols.data()), symbols.size()), binary,
            game_sections, context) != mipsrecomp::ModSymbolsResult::Ok) {
        return CodeModLoadError::SymbolFileParseFailed;
    }
    if (!hooks_available && !context.hooks.empty()) {
        return CodeModLoadError::HooksUnavailable;
    }
    context.reference_sections_relocatable = true;
    context.skip_reference_symbol_checks = true;

    mod.exports_by_name.clear();
    for (size_t function_index : context.exports) {
        // Export indices come from the mod's file, so one beyond the function list is skipped. If
        // two exports share a name, the first one is kept.
        if (function_index < context.functions.size()) {
            mod.exports_by_name.try_emplace(context.functions[function_index].name, function_index);
        }
    }
    mod.events_by_name.clear();
    for (size_t event = 0; event < context.events.size(); event++) {
        mod.events_by_name.try_emplace(context.events[event].base.name, event);
    }

    for (const std::string& dependency : context.dependencies) {
        // The base program and the mod itself need no manifest entry. Any other name must have
        // one, which linking relies on to tell an absent optional mod from an error.
        if (dependency != "*" && dependency != "." && !mod.manifest.dependencies_by_id.contains(dependency)) {
            error_param = dependency;
            return CodeModLoadError::DependencyNotInManifest;
        }
    }

    // An empty result means that no relocation is out of range.
    error_param = relocation_past_its_table(context, recomp::overlays::get_num_code_sections());
    if (!error_param.empty()) {
        return CodeModLoadError::SymbolFileParseFailed;
    }

    // Every section is checked before any byte is written.
    mod.section_load_addresses.assign(context.sections.size(), 0);
    // Kept in 64 bits so that an address past the 32-bit range stays large and fails the window
    // check instead of wrapping to a low one.
    uint64_t current = load_address;
    for (size_t i = 0; i < context.sections.size(); i++) {
        const mipsrecomp::Section& section = context.sections[i];
        const uint64_t size = uint64_t(section.size) + section.bss_size;
        if (section.fixed_address) {
            // A fixed section stays at its linked address: it takes no room from the load area and
            // is not copied. Addresses are stored sign-extended, the way console registers hold
            // them, and are cast back to 32 bits where memory is accessed.
            mod.section_load_addresses[i] = static_cast<int32_t>(section.ram_address);
            continue;
        }
        // The bss part is left out here because it has no bytes in the file; the window check
        // below does include it.
        if (uint64_t(section.rom_address) + section.size > binary.size()) {
            error_param = "section " + std::to_string(i) + " lies outside mod_binary.bin";
            return CodeModLoadError::SymbolFileParseFailed;
        }
        if (!in_window(current, size)) {
            error_param = "section " + std::to_string(i) + " does not fit in console memory at " + hex(current);
            return CodeModLoadError::SymbolFileParseFailed;
        }
        mod.section_load_addresses[i] = static_cast<int32_t>(current);
        // Rounds the end up to 16 and adds the gap: a section of 0x1234 bytes at 0x80800000 puts
        // the next one at 0x80801640.
        current = ((current + size + 15) & ~uint64_t(15)) + section_gap;
    }
    for (size_t i = 0; i < context.sections.size(); i++) {
        const mipsrecomp::Section& section = context.sections[i];
        const uint64_t load = static_cast<uint32_t>(mod.section_load_addresses[i]);
        for (const mipsrecomp::Reloc& reloc : section.relocs) {
            if (reloc.type != 2 || reloc.references_symbol) {
                continue;
            }
            const uint64_t offset = uint64_t(reloc.address) - section.ram_address;
            // The address is compared with the section start separately, because the subtraction
            // wraps: 2 bytes below the start gives an offset that becomes 2 after adding 4 and
            // would pass the size check. The target index is checked here too, as the patching
            // loop uses it without a test.
            if (reloc.target_section >= context.sections.size() || reloc.address < section.ram_address ||
                offset + 4 > section.size || (reloc.address & 3) != 0 || !in_window(load + offset, 4)) {
                error_param = "a data relocation at " + hex(reloc.address) + " lies outside section " +
                              std::to_string(i);
                return CodeModLoadError::SymbolFileParseFailed;
            }
        }
        // Skips the copy alone; the relocations of a fixed section are still applied in the loop
        // below.
        if (section.fixed_address) {
            continue;
        }
        for (uint32_t b = 0; b < section.size; b++) {
            *console_byte(rdram, load + b) = binary[section.rom_address + b];
        }
        for (uint32_t b = 0; b < section.bss_size; b++) {
            *console_byte(rdram, load + section.size + b) = 0;
        }
    }
    for (size_t i = 0; i < context.sections.size(); i++) {
        const mipsrecomp::Section& section = context.sections[i];
        const uint64_t load = static_cast<uint32_t>(mod.section_load_addresses[i]);
        for (const mipsrecomp::Reloc& reloc : section.relocs) {
            if (reloc.type != 2 || reloc.references_symbol) {
                continue;
            }
            const mipsrecomp::Section& target = context.sections[reloc.target_section];
            // The distance the target section moved, modulo 2^32. Linked at 0x81000000 and loaded
            // at 0x80801000 gives 0xFF801000, and adding that to the stored word 0x81000040 yields
            // 0x80801040.
            const uint32_t shift =
                static_cast<uint32_t>(mod.section_load_addresses[reloc.target_section]) - target.ram_address;
            *console_word(rdram, load + (reloc.address - section.ram_address)) += shift;
        }
    }
    // Includes the rounding and the gap after the last section, so the next mod can start right at
    // the advanced address. It is 0 if all sections are fixed.
    ram_used = static_cast<uint32_t>(current - load_address);

    // Done after the last check, so a mod that fails takes no event numbers or hook slots. The
    // returned base is not needed, as load_mods read the same value before the call.
    number_events_and_hooks(context);
    context.rom_image.insert(context.rom_image.end(), binary.begin(), binary.end());
    return CodeModLoadError::Good;
}

CodeModLoadError ModContext::init_mod_code(uint8_t*, ModHandle& mod, uint32_t base_event_index,
                                           std::string& error_param) {
    const mipsrecomp::Context& context = mod.recompiler_context;
    FunctionHookMap entry_hooks;
    FunctionHookMap return_hooks;
    // Has to happen before the code is built, because the hook calls are passed to the recompiler
    // along with the functions they belong to.
    claim_replacement_hooks(context, entry_hooks, return_hooks);

    ModCodeHandleInputs inputs;
    inputs.base_event_index = base_event_index;
    inputs.reference_section_addresses = recomp::overlays::get_code_section_addresses();

    const std::filesystem::path& path = mod.manifest.path;
    if (ends_with(path.filename().string(), ".offline.nrm")) {
        // A prebuilt library is loaded as it is, so no hook call can be added to its functions.
        if (!entry_hooks.empty() || !return_hooks.empty()) {
            return CodeModLoadError::OfflineModHooked;
        }
        std::filesystem::path library_path = path;
        // Replaces just the last extension: example.offline.nrm becomes example.offline.so in the
        // same folder.
        library_path.replace_extension(".so");
        auto handle = std::make_unique<DynamicLibraryCodeHandle>(library_path, context, inputs);
        if (!handle->good()) {
            error_param = library_path.string() + (handle->failure().empty() ? "" : ": " + handle->failure());
            return CodeModLoadError::OfflineLibraryLoadFailed;
        }
        // Read before the move on the next line, which leaves handle empty.
        const int32_t api_version = handle->get_api_version();
        mod.code_handle = std::move(handle);
        if (CodeModLoadError error = check_api_version(api_version, library_path.filename().string(), error_param);
            error != CodeModLoadError::Good) {
            return error;
        }
    } else {
        auto handle = std::make_unique<LiveRecompilerCodeHandle>(context, inputs, entry_hooks, return_hooks,
                                                                 std::vector<uint64_t>{}, false);
        if (!handle->good()) {
            error_param = handle->failure();
            return CodeModLoadError::RecompilationFailed;
        }
        mod.code_handle = std::move(handle);
    }

    // Loaded before linking, since get_export_function falls back to the exports of these
    // libraries.
    for (const NativeLibraryEntry& library : mod.manifest.native_libraries) {
        if (CodeModLoadError error = mod.load_native_library(library, error_param); error != CodeModLoadError::Good) {
            return error;
        }
    }

    for (size_t i = 0; i < context.functions.size(); i++) {
        const mipsrecomp::Function& function = context.functions[i];
        if (function.section_index >= context.sections.size()) {
            error_param = "function " + std::to_string(i) + " lies in no section";
            return CodeModLoadError::SymbolFileParseFailed;
        }
        const mipsrecomp::Section& section = context.sections[function.section_index];
        // Moves the function along with its section: linked at 0x81000040 in a section that starts
        // at 0x81000000 and is loaded at 0x80800000, it is registered at 0x80800040.
        const uint32_t address =
            static_cast<uint32_t>(mod.section_load_addresses[function.section_index]) + function.vram - section.ram_address;
        recomp::overlays::add_loaded_function(address,
                                              std::get<recomp_func_t*>(mod.code_handle->get_function_handle(i)));
    }
    return CodeModLoadError::Good;
}

CodeModLoadError ModHandle::load_native_library(const NativeLibraryEntry& library, std::string& error_param) {
    const std::string file_name = library.name + ".so";
    // The name comes from the manifest: only a library beside the mod loads.
    if (!is_plain_name(library.name)) {
        error_param = file_name;
        return CodeModLoadError::LibraryLoadFailed;
    }
    // The list owns the library from here on, even if a later check fails, and load_mod closes it
    // at the next attempt. The reference stays valid when the list grows, because its elements are
    // pointers.
    DynamicLibrary& loaded = *native_libraries.emplace_back(
        std::make_unique<DynamicLibrary>(load_dynamic_library(manifest.path.parent_path() / file_name)));
    if (!loaded.module.is_open()) {
        error_param = file_name;
        return CodeModLoadError::LibraryLoadFailed;
    }
    if (CodeModLoadError error = check_api_version(loaded.api_version, file_name, error_param);
        error != CodeModLoadError::Good) {
        return error;
    }
    for (const std::string& name : library.exports) {
        // One map serves all libraries of the mod, so a name repeated within a library or across
        // two of them is refused instead of one silently hiding the other.
        if (native_library_exports.contains(name)) {
            error_param = name;
            return CodeModLoadError::DuplicateExports;
        }
        void* function = loaded.module.symbol(name.c_str());
        if (function == nullptr) {
            error_param = library.name + ":" + name;
            return CodeModLoadError::NativeExportNotFound;
        }
        // The pointer is valid while the library stays open, which is why load_mod clears this map
        // first.
        native_library_exports.emplace(name, reinterpret_cast<recomp_func_t*>(function));
    }
    return CodeModLoadError::Good;
}

} // namespace recomp::mods
