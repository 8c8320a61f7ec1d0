#include "mipsrecomp/context.h"

#include <utility>

namespace mipsrecomp {

namespace {
// Moves a container out and leaves the source empty whatever the library
// does with moved-from containers.
template <typename T>
T take(T& from) {
    T taken = std::move(from);
    from.clear();
    return taken;
}
}  // namespace

Context::Context(Context&& other) noexcept { take_from(other); }

Context& Context::operator=(Context&& other) noexcept {
    if (this != &other) take_from(other);
    return *this;
}

void Context::take_from(Context& other) {
    reference_sections = take(other.reference_sections);
    reference_symbols = take(other.reference_symbols);
    symbol_by_name = take(other.symbol_by_name);
    reference_sections_relocatable = other.reference_sections_relocatable;
    sections = take(other.sections);
    functions = take(other.functions);
    function_indices_of_section = take(other.function_indices_of_section);
    function_indices_by_vram = take(other.function_indices_by_vram);
    bss_owner_by_section = take(other.bss_owner_by_section);
    rom_image = take(other.rom_image);
    skip_reference_symbol_checks = other.skip_reference_symbol_checks;
    lookup_all_calls = other.lookup_all_calls;
    dependencies = take(other.dependencies);
    dependency_index_by_name = take(other.dependency_index_by_name);
    imports = take(other.imports);
    dependency_events = take(other.dependency_events);
    dependency_event_index_by_name = take(other.dependency_event_index_by_name);
    import_index_by_name = take(other.import_index_by_name);
    replacements = take(other.replacements);
    exports = take(other.exports);
    callbacks = take(other.callbacks);
    events = take(other.events);
    hooks = take(other.hooks);
}

bool Context::register_dependency(const std::string& mod_id) {
    if (dependency_index_by_name.contains(mod_id)) return false;
    dependency_index_by_name.emplace(mod_id, dependencies.size());
    dependencies.push_back(mod_id);
    dependency_event_index_by_name.resize(dependencies.size());
    import_index_by_name.resize(dependencies.size());
    return true;
}

bool Context::register_dependency_event(const std::string& event_name, size_t dependency_index,
                                        size_t& event_index) {
    if (dependency_index >= dependencies.size()) return false;
    auto& by_name = dependency_event_index_by_name[dependency_index];
    if (auto found = by_name.find(event_name); found != by_name.end()) {
        event_index = found->second;
        return true;
    }
    event_index = dependency_events.size();
    dependency_events.push_back({dependency_index, event_name});
    by_name.emplace(event_name, event_index);
    return true;
}

void Context::register_import(const std::string& name, size_t dependency_index) {
    import_index_by_name[dependency_index][name] = imports.size();
    imports.push_back({{name, IMPORT_SECTION, 0, true}, dependency_index});
}

void Context::register_event(const std::string& name) {
    symbol_by_name[name] = {EVENT_SECTION, events.size()};
    events.push_back({{name, EVENT_SECTION, 0, true}});
}

bool Context::register_callback(size_t dependency_event_index, size_t function_index) {
    callbacks.push_back({function_index, dependency_event_index});
    return true;
}

size_t Context::add_function(Function function) {
    size_t index = functions.size();
    function_indices_by_vram[function.vram].push_back(index);
    functions.push_back(std::move(function));
    return index;
}

uint32_t Context::reference_section_rom_address(uint16_t section_index) const {
    switch (section_index) {
        case ABSOLUTE_SECTION:
        case IMPORT_SECTION:
        case EVENT_SECTION:
            return 0xFFFFFFFF;
        default:
            return reference_sections[section_index].rom_address;
    }
}

const ReferenceSymbol& Context::get_reference_symbol(uint16_t section_index, size_t symbol_index) const {
    switch (section_index) {
        case IMPORT_SECTION: return imports[symbol_index].base;
        case EVENT_SECTION: return events[symbol_index].base;
        default: return reference_symbols[symbol_index];
    }
}

bool Context::is_reference_section_relocatable(uint16_t section_index) const {
    if (reference_sections_relocatable) return true;
    switch (section_index) {
        case ABSOLUTE_SECTION: return false;
        case IMPORT_SECTION:
        case EVENT_SECTION: return true;
        default: return reference_sections[section_index].relocatable;
    }
}

}  // namespace mipsrecomp
