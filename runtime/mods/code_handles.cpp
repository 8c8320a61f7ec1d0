/*
 * Gives mod code one interface over two origins: functions exported by a native library, and
 * functions translated in this process from the mod's context. Each constructor prepares the code,
 * connects the runtime's callbacks and records whether that worked, which good() reports. Imports,
 * game functions and local section addresses are filled in afterwards through separate calls. For
 * a native library these write into arrays the library exports; for translated code they go to the
 * generator's output or to an array the handle owns.
 */
#include "recomp/mods/code_handles.h"

#include <cstdio>
#include <sstream>
#include <system_error>

#include "recomp/mods/hooks.h"
#include "recomp/overlays.h"

namespace recomp::mods {

namespace {

// Counted in section order, then relocation order: the slots of a native
// library's "reference_symbol_funcs".
template <typename Visit>
bool for_each_reference_symbol(const mipsrecomp::Context& context, Visit&& visit) {
    // A visitor that returns false stops the walk and makes the whole call return false. Counting
    // the slots and filling them both use this walk, so their numbering agrees.
    for (const mipsrecomp::Section& section : context.sections) {
        for (const mipsrecomp::Reloc& reloc : section.relocs) {
            // Relocations against imports and events take no slot. If a game function, an import
            // and another game function follow each other, the two game functions get slots 0 and
            // 1. A change to this filter shifts every later slot and breaks the match with the
            // library's own numbering.
            if (reloc.type == 4 && reloc.references_symbol && reloc.target_section != mipsrecomp::IMPORT_SECTION &&
                reloc.target_section != mipsrecomp::EVENT_SECTION && !visit(reloc)) {
                return false;
            }
        }
    }
    return true;
}

// The library's code indexes a contract array with the entries the symbol
// file gives, so the array must be known to hold them: one whose definition
// records a smaller size was built for another symbol file, and one that
// records none has no bound at all. Names the array and its first entry
// past the end; empty when it holds them.
std::string entry_past_array(const char* name, size_t recorded_size, size_t count, size_t element) {
    // With 16 bytes recorded, 3 entries needed and 8 bytes each, 24 exceeds 16, so the text says
    // the array holds 2 entries and the code indexes entry 2. A count of zero passes even when no
    // size is recorded.
    if (recorded_size >= count * element) {
        return {};
    }
    return std::string("\"") + name + "\" holds " + std::to_string(recorded_size / element) +
           " entries, the mod's code indexes entry " + std::to_string(recorded_size / element);
}

// How the translator names a function in its messages.
std::string function_label(const mipsrecomp::Function& function) {
    if (!function.name.empty()) {
        return function.name;
    }
    // The label takes 13 characters and a terminator, as in func_80001234, so it fits the buffer.
    char label[16];
    std::snprintf(label, sizeof(label), "func_%08X", function.vram);
    return label;
}

} // namespace

DynamicLibrary load_dynamic_library(const std::filesystem::path& path) {
    DynamicLibrary library;
    std::error_code error;
    // The path is made absolute so that a bare file name is not left to the system's library
    // search. If that conversion fails, the path is tried as given.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    library.module = platform::DynamicLibrary::open(error ? path : absolute);
    // The symbol is a variable, not a function, so its value is read through the pointer. Without
    // it api_version keeps its initial value.
    if (const auto* version = static_cast<const int32_t*>(library.module.symbol("recomp_api_version"))) {
        library.api_version = *version;
    }
    return library;
}

// Only version 1 is accepted. -1 stands for a library that states no version and is reported by
// file name alone; any other number is appended, as in "name:2". On success error_param is left
// alone.
CodeModLoadError check_api_version(int32_t api_version, const std::string& library_file_name,
                                   std::string& error_param) {
    if (api_version == 1) {
        return CodeModLoadError::Good;
    }
    if (api_version == -1) {
        error_param = library_file_name;
        return CodeModLoadError::NoApiVersion;
    }
    error_param = library_file_name + ":" + std::to_string(api_version);
    return CodeModLoadError::UnsupportedApiVersion;
}

// Both kinds of handle use this text, so a missing game function reads the same for either:
// section 3 and offset 64 give "section: 3 func offset: 0x40".
std::string reference_symbol_detail(uint16_t section_index, uint32_t offset) {
    char text[64];
    std::snprintf(text, sizeof(text), "section: %u func offset: 0x%x", unsigned(section_index), offset);
    return text;
}

// Finds the first relocation of type 5 or 6 whose target section has no row in its table, and
// describes it; an empty string means there is none. Targets in the game are measured against
// game_sections, all others against the mod's own section count.
std::string relocation_past_its_table(const mipsrecomp::Context& context, size_t game_sections) {
    for (const mipsrecomp::Section& section : context.sections) {
        for (const mipsrecomp::Reloc& reloc : section.relocs) {
            const bool game = reloc.references_symbol;
            const size_t rows = game ? game_sections : context.sections.size();
            // Rows count from zero: with 12 game sections, section 11 passes and section 12 is
            // reported.
            if ((reloc.type != 5 && reloc.type != 6) || reloc.target_section < rows) {
                continue;
            }
            const std::string number = std::to_string(reloc.target_section);
            // The import and event markers are recognised only for relocations that reference a
            // symbol. The same number in a local relocation is reported as a plain section number.
            const std::string target = !game ? "section " + number
                                       : reloc.target_section == mipsrecomp::IMPORT_SECTION ? "an import"
                                       : reloc.target_section == mipsrecomp::EVENT_SECTION  ? "an event"
                                                                                            : "game section " + number;
            const std::string table = game ? "the game's " + std::to_string(rows) + " code sections"
                                           : "its " + std::to_string(rows) + " sections";
            char address[16];
            std::snprintf(address, sizeof(address), "0x%08X", reloc.address);
            return std::string("a relocated address at ") + address + " names " + target + ", which is not one of " +
                   table;
        }
    }
    return {};
}

// ---------------------------------------------------------------------------
// Native libraries

DynamicLibraryCodeHandle::DynamicLibraryCodeHandle(const std::filesystem::path& path,
                                                   const mipsrecomp::Context& context,
                                                   const ModCodeHandleInputs& inputs)
    : library(load_dynamic_library(path)) {
    // Returning here leaves functions empty, so get_function_handle gives null for every index.
    if (!library.module.is_open()) {
        return;
    }
    functions.assign(context.functions.size(), nullptr);
    for (size_t i = 0; i < context.functions.size(); i++) {
        const std::string& name = context.functions[i].name;
        // The number in a generated name is the index among all functions, not among the unnamed
        // ones: an unnamed function at index 7 is looked up as mod_func_7.
        const std::string symbol = name.empty() ? "mod_func_" + std::to_string(i) : name;
        functions[i] = reinterpret_cast<recomp_func_t*>(library.module.symbol(symbol.c_str()));
        // One missing function rejects the library. The contract is then never bound, so none of
        // the runtime's pointers are written into it.
        if (functions[i] == nullptr) {
            return;
        }
    }
    is_good = bind_contract(context, inputs);
}

// Looks up every symbol and checks every array size before the first write, so a refused library
// keeps its variables unchanged. A missing symbol gives plain false, while an array that is too
// short also leaves its reason in failure_.
bool DynamicLibraryCodeHandle::bind_contract(const mipsrecomp::Context& context, const ModCodeHandleInputs& inputs) {
    size_t sizes[3] = {};
    imported_funcs = static_cast<recomp_func_t**>(library.module.symbol("imported_funcs", sizes[0]));
    reference_symbol_funcs = static_cast<uint64_t*>(library.module.symbol("reference_symbol_funcs", sizes[1]));
    base_event_index = static_cast<uint32_t*>(library.module.symbol("base_event_index"));
    // Each entry is the address of a pointer variable inside the library, which the end of this
    // method fills. Those assignments pick entries by position, 0 to 6, and cast each to the
    // matching type, so the order here and there must change together.
    void* entry_points[] = {
        library.module.symbol("recomp_trigger_event"), library.module.symbol("get_function"),
        library.module.symbol("cop0_status_write"),    library.module.symbol("cop0_status_read"),
        library.module.symbol("switch_error"),         library.module.symbol("do_break"),
        library.module.symbol("reference_section_addresses"),
    };
    section_addresses = static_cast<int32_t*>(library.module.symbol("section_addresses", sizes[2]));
    if (imported_funcs == nullptr || reference_symbol_funcs == nullptr || base_event_index == nullptr ||
        section_addresses == nullptr) {
        return false;
    }
    for (void* entry : entry_points) {
        if (entry == nullptr) {
            return false;
        }
    }

    num_imports = context.imports.size();
    num_sections = context.sections.size();
    // The visitor counts and always continues, so the walk's result carries no information and is
    // dropped.
    for_each_reference_symbol(context, [this](const mipsrecomp::Reloc&) { return ++num_reference_symbols, true; });
    // The counts come from the symbol file and the sizes from the library. These checks are what
    // make the later index tests against num_imports, num_reference_symbols and num_sections valid
    // bounds for the library's arrays.
    for (std::string past : {entry_past_array("imported_funcs", sizes[0], num_imports, sizeof(void*)),
                             entry_past_array("reference_symbol_funcs", sizes[1], num_reference_symbols, sizeof(uint64_t)),
                             entry_past_array("section_addresses", sizes[2], num_sections, sizeof(int32_t))}) {
        if (!past.empty()) {
            failure_ = std::move(past);
            return false;
        }
    }

    *base_event_index = inputs.base_event_index;
    *static_cast<decltype(inputs.recomp_trigger_event)*>(entry_points[0]) = inputs.recomp_trigger_event;
    *static_cast<decltype(inputs.get_function)*>(entry_points[1]) = inputs.get_function;
    *static_cast<decltype(inputs.cop0_status_write)*>(entry_points[2]) = inputs.cop0_status_write;
    *static_cast<decltype(inputs.cop0_status_read)*>(entry_points[3]) = inputs.cop0_status_read;
    *static_cast<decltype(inputs.switch_error)*>(entry_points[4]) = inputs.switch_error;
    *static_cast<decltype(inputs.do_break)*>(entry_points[5]) = inputs.do_break;
    *static_cast<int32_t**>(entry_points[6]) = inputs.reference_section_addresses;
    return true;
}

bool DynamicLibraryCodeHandle::good() {
    return library.module.is_open() && is_good;
}

int32_t DynamicLibraryCodeHandle::get_api_version() {
    return library.api_version;
}

void DynamicLibraryCodeHandle::set_imported_function(size_t import_index, GenericFunction function) {
    // std::get throws when the handle holds another kind of function, and it does so before the
    // index is looked at. An index past the imports is ignored.
    recomp_func_t* address = std::get<recomp_func_t*>(function);
    if (import_index < num_imports) {
        imported_funcs[import_index] = address;
    }
}

// Stores the host address of each game function the mod calls directly, one slot per relocation,
// so a function called from two places fills two slots. The first target that cannot be found ends
// the walk with its section and offset in error_param; slots filled before it keep their
// addresses.
CodeModLoadError DynamicLibraryCodeHandle::populate_reference_symbols(const mipsrecomp::Context& context,
                                                                      std::string& error_param) {
    size_t slot = 0;
    const bool found = for_each_reference_symbol(context, [&](const mipsrecomp::Reloc& reloc) {
        recomp_func_t* func = recomp::overlays::get_base_function_by_section(reloc.target_section, reloc.target_offset);
        if (func == nullptr) {
            error_param = reference_symbol_detail(reloc.target_section, reloc.target_offset);
            return false;
        }
        // The bound is the count taken when the library was bound. The slot still advances when
        // nothing is stored, which keeps it in step with the walk.
        if (slot < num_reference_symbols) {
            reference_symbol_funcs[slot] = reinterpret_cast<uint64_t>(func);
        }
        slot++;
        return true;
    });
    return found ? CodeModLoadError::Good : CodeModLoadError::ReferenceSymbolNotFound;
}

uint32_t DynamicLibraryCodeHandle::get_base_event_index() {
    // The pointer is null when the library did not open or lacks the symbol, and 0 is returned
    // then.
    return base_event_index != nullptr ? *base_event_index : 0;
}

void DynamicLibraryCodeHandle::set_local_section_address(size_t section_index, int32_t address) {
    if (section_index < num_sections) {
        section_addresses[section_index] = address;
    }
}

GenericFunction DynamicLibraryCodeHandle::get_function_handle(size_t function_index) {
    // After a failed lookup in the constructor the list is full length but holds null from the
    // missing function on, so an index in range can still give null.
    return function_index < functions.size() ? functions[function_index] : nullptr;
}

// ---------------------------------------------------------------------------
// Live-recompiled code

LiveRecompilerCodeHandle::LiveRecompilerCodeHandle(const mipsrecomp::Context& context,
                                                   const ModCodeHandleInputs& inputs,
                                                   const FunctionHookMap& entry_hooks,
                                                   const FunctionHookMap& return_hooks,
                                                   std::vector<uint64_t> game_section_indices, bool regenerated)
    : base_event_index(inputs.base_event_index) {
    // Fresh mod code gets its own section address array, zeroed until set_local_section_address
    // fills it. Regenerated code uses the reference section addresses as its local ones, so it
    // needs no array.
    if (!regenerated) {
        num_sections = context.sections.size();
        section_addresses = std::make_unique<int32_t[]>(num_sections);
    }

    mipsrecomp::LiveGeneratorInputs generator_inputs;
    generator_inputs.base_event_index = inputs.base_event_index;
    generator_inputs.cop0_status_write = inputs.cop0_status_write;
    generator_inputs.cop0_status_read = inputs.cop0_status_read;
    generator_inputs.switch_error = inputs.switch_error;
    generator_inputs.do_break = inputs.do_break;
    generator_inputs.get_function = inputs.get_function;
    // The system-call entry keeps the runtime's report: mod code never calls
    // through an empty entry.
    generator_inputs.trigger_event = inputs.recomp_trigger_event;
    generator_inputs.reference_section_addresses = inputs.reference_section_addresses;
    // The generator receives a bare pointer to the array, which the handle keeps owning. Entries
    // may change later, but the array itself must not be replaced while the code can run.
    generator_inputs.local_section_addresses =
        regenerated ? inputs.reference_section_addresses : section_addresses.get();
    generator_inputs.run_hook = run_hook;
    generator_inputs.entry_func_hooks = entry_hooks;
    generator_inputs.return_func_hooks = return_hooks;
    generator_inputs.game_section_indices = std::move(game_section_indices);

    bool translated = true;
    {
        mipsrecomp::LiveGenerator generator(context.functions.size(), generator_inputs);
        mipsrecomp::StaticFunctionLists static_functions;
        // The loop stops at the first function that fails, so failure_ names that one and is not
        // overwritten by later ones.
        for (size_t i = 0; i < context.functions.size() && translated; i++) {
            std::ostringstream messages;
            // Failure can show in two ways, as a false result or as an error recorded in the
            // generator, and both are checked after each function.
            translated = mipsrecomp::recompile_function_live(generator, context, i, messages, static_functions, true) &&
                         !generator.failed();
            if (!translated) {
                // The translator has printed why; the text stream holds
                // only the partial function.
                failure_ = generator.failed() ? generator.failure()
                                              : function_label(context.functions[i]) + " could not be translated";
            }
        }
        // The output is finished even after a failed translation. The link error is recorded only
        // when translation succeeded, so it cannot replace the earlier reason.
        output = mipsrecomp::finish_live_output(generator);
        if (translated && !output.good) {
            failure_ = generator.failure().empty() ? "the generated code could not be linked" : generator.failure();
        }
    }
    is_good = translated && output.good;
}

bool LiveRecompilerCodeHandle::good() {
    return is_good;
}

int32_t LiveRecompilerCodeHandle::get_api_version() {
    // This code is generated by the running program, so it reports the one version
    // check_api_version accepts.
    return 1;
}

void LiveRecompilerCodeHandle::set_imported_function(size_t import_index, GenericFunction function) {
    output.set_imported_function(import_index, std::get<recomp_func_t*>(function));
}

CodeModLoadError LiveRecompilerCodeHandle::populate_reference_symbols(const mipsrecomp::Context&,
                                                                      std::string& error_param) {
    // The output keeps its own list of references, so the context is not walked again as it is for
    // a native library. A missing function stops the loop, with the earlier references already
    // set.
    for (size_t i = 0; i < output.num_reference_symbols(); i++) {
        const mipsrecomp::SectionReference reference = output.get_reference_symbol(i);
        recomp_func_t* func =
            recomp::overlays::get_base_function_by_section(reference.section_index, reference.section_offset);
        if (func == nullptr) {
            error_param = reference_symbol_detail(reference.section_index, reference.section_offset);
            return CodeModLoadError::ReferenceSymbolNotFound;
        }
        output.set_reference_symbol_address(i, func);
    }
    return CodeModLoadError::Good;
}

uint32_t LiveRecompilerCodeHandle::get_base_event_index() {
    return base_event_index;
}

void LiveRecompilerCodeHandle::set_local_section_address(size_t section_index, int32_t address) {
    // An index past the array is ignored. The code sees a new address through the pointer it was
    // given, without being generated again.
    if (section_index < num_sections) {
        section_addresses[section_index] = address;
    }
}

GenericFunction LiveRecompilerCodeHandle::get_function_handle(size_t function_index) {
    // The bound is the number of functions in the output rather than in the context, and an index
    // past it gives null.
    return function_index < output.functions.size() ? output.functions[function_index] : nullptr;
}

} // namespace recomp::mods
