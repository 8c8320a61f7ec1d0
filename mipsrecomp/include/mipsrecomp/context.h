#pragma once
// The recompiler's model of one body of MIPS code: its sections, functions
// with their instruction words, relocations, and the tables through which the
// code links with the game and with other mods.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace mipsrecomp {

// Section indices that never name an entry of Context::sections.
inline constexpr uint16_t ABSOLUTE_SECTION = 0xFFFE;  // a fixed address
inline constexpr uint16_t IMPORT_SECTION = 0xFFFD;    // symbol index into imports
inline constexpr uint16_t EVENT_SECTION = 0xFFFC;     // symbol index into events

struct ReferenceSection {
    uint32_t rom_address = 0;
    bool relocatable = false;
};

struct ReferenceSymbol {
    std::string name;
    uint16_t section_index = 0;
    uint32_t section_offset = 0;
    bool is_function = false;
};

struct SymbolRef {
    uint16_t section_index = 0;
    size_t symbol_index = 0;
};

struct Reloc {
    uint32_t address = 0;        // vram of the relocated instruction or word
    uint32_t target_offset = 0;  // offset inside the target section
    uint32_t symbol_index = 0;   // for import and event targets
    uint16_t target_section = 0;
    uint8_t type = 0;            // MIPS ELF relocation number: 2, 4, 5 or 6
    bool references_symbol = false;
};

struct Section {
    uint32_t rom_address = 0;
    uint32_t ram_address = 0;
    uint32_t size = 0;
    uint32_t bss_size = 0;
    std::vector<Reloc> relocs;
    std::string name;
    bool relocatable = false;
    bool fixed_address = false;
    bool globally_loaded = false;
};

struct Function {
    uint32_t vram = 0;
    uint32_t rom_address = 0;
    // The image's four bytes of each instruction read as a little-endian
    // value: byte-swap to get the console's big-endian word.
    std::vector<uint32_t> words;
    std::string name;
    uint16_t section_index = 0;
};

struct Import {
    ReferenceSymbol base;
    size_t dependency_index = 0;
};

struct DependencyEvent {
    size_t dependency_index = 0;
    std::string name;
};

struct Event {
    ReferenceSymbol base;
};

struct Callback {
    size_t function_index = 0;
    size_t dependency_event_index = 0;
};

struct Replacement {
    uint32_t function_index = 0;
    uint32_t section_vrom = 0;
    uint32_t vram = 0;
    uint32_t flags = 0;
};
inline constexpr uint32_t REPLACEMENT_FORCE = 1;

struct Hook {
    uint32_t function_index = 0;
    uint32_t section_vrom = 0;
    uint32_t vram = 0;
    uint32_t flags = 0;
};
inline constexpr uint32_t HOOK_AT_RETURN = 1;

// Built empty, filled by one producer, then only read. Moved, never copied.
class Context {
public:
    std::vector<ReferenceSection> reference_sections;
    std::vector<ReferenceSymbol> reference_symbols;
    std::unordered_map<std::string, SymbolRef> symbol_by_name;
    bool reference_sections_relocatable = false;

    std::vector<Section> sections;
    std::vector<Function> functions;
    std::vector<std::vector<size_t>> function_indices_of_section;
    std::unordered_map<uint32_t, std::vector<size_t>> function_indices_by_vram;
    std::unordered_map<uint16_t, uint16_t> bss_owner_by_section;
    std::vector<uint8_t> rom_image;
    bool skip_reference_symbol_checks = true;
    bool lookup_all_calls = false;

    std::vector<std::string> dependencies;
    std::unordered_map<std::string, size_t> dependency_index_by_name;
    std::vector<Import> imports;
    std::vector<DependencyEvent> dependency_events;
    std::vector<std::unordered_map<std::string, size_t>> dependency_event_index_by_name;
    std::vector<std::unordered_map<std::string, size_t>> import_index_by_name;
    std::vector<Replacement> replacements;
    std::vector<size_t> exports;
    std::vector<Callback> callbacks;
    std::vector<Event> events;
    std::vector<Hook> hooks;

    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    // Moving leaves the source's lists and maps empty; flags are copied.
    Context(Context&& other) noexcept;
    Context& operator=(Context&& other) noexcept;
    ~Context() = default;

    bool register_dependency(const std::string& mod_id);
    bool register_dependency_event(const std::string& event_name, size_t dependency_index,
                                   size_t& event_index);
    // The caller guarantees a valid dependency index.
    void register_import(const std::string& name, size_t dependency_index);
    void register_event(const std::string& name);
    bool register_callback(size_t dependency_event_index, size_t function_index);

    // Appends a function and enters it under its vram.
    size_t add_function(Function function);

    uint32_t reference_section_rom_address(uint16_t section_index) const;
    // The index must lie inside the list the section index selects.
    const ReferenceSymbol& get_reference_symbol(uint16_t section_index, size_t symbol_index) const;
    bool is_reference_section_relocatable(uint16_t section_index) const;

private:
    void take_from(Context& other);
};

}  // namespace mipsrecomp
