/*
 * Keeps the map from console addresses to host functions that indirect calls go through, and the
 * record of which code sections are loaded where. The tables are registered first; a reset then
 * sorts the code sections by ROM address, which gives each its row number, and enters the patch
 * functions. Loading adds a section's functions to the map and unloading removes them. Rows are
 * positions in the sorted table, so a row noted before the first reset may name another section.
 * Nothing here takes a lock.
 */
#include "recomp/overlays.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "function_map.h"
#include "recomp/memory_map.h"
#include "osemu/errors.h"

namespace recomp::overlays {

namespace {

// One load of a section: the console address it was put at and its row in the sorted code-section
// table.
struct LoadedSection {
    int32_t address;
    size_t row;
};

// The section tables are held by pointer: the arrays belong to whoever registered them, must
// outlive their use here, and the code sections must be writable because the reset sorts them in
// place.
struct Registry {
    SectionTable sections{};
    OverlayTable overlays{};
    // Both tables live in address_tables below, never here.
    int32_t* section_addresses = nullptr;
    int32_t* row_addresses = nullptr; // the same addresses by code-section row
    // Rows are stored in 16 bits, so the table must have no more than 65536 rows.
    std::unordered_map<uint32_t, uint16_t> code_sections_by_rom;
    std::vector<LoadedSection> loaded;
    std::unordered_map<std::string, recomp_func_t*> base_exports;
    std::unordered_map<std::string, recomp_ext_func_t*> ext_base_exports;
    std::unordered_map<std::string, size_t> base_events;
    // Keyed by full console address, not by an offset into a section.
    std::unordered_map<uint32_t, recomp_func_t*> manual_patch_symbols;
    // An own copy, so the bytes given to register_patches need not last.
    std::vector<char> patch_code;
    CodeSectionEntry* patch_sections = nullptr;
    size_t num_patch_sections = 0;
    std::unordered_map<uint32_t, uint16_t> patch_sections_by_rom;
};

Registry registry;

// A value that is never destroyed: console threads still running while the
// process exits go on reading it.
template <typename T>
union Lasting {
    // A union does not destroy its members by itself, so the empty destructor below leaves the
    // value usable; in a struct it would still be destroyed.
    T value;
    Lasting() : value() {}
    ~Lasting() {}
};

// Kept apart from the rest: every indirect call of translated code reads it.
// It stays at a fixed address (no pointer to load on the call path).
Lasting<FunctionMap> vram_map_storage;
FunctionMap& vram_map = vram_map_storage.value;

// A section address table: mod code holds a pointer to it and reads it as
// it runs, so it lasts too. A reset refills the table of the reset before
// when it is large enough (code loaded then reads the current addresses); a
// larger one is made new, and the old one is kept.
struct AddressTable {
    std::vector<std::unique_ptr<int32_t[]>> made; // the current one last
    // The entries the current array was made for, which can exceed the count last asked for.
    size_t size = 0;

    // Asking for 100 entries, then 80, gives the same array with its first 80 entries cleared;
    // asking for 120 next makes a new array, while the old one stays allocated for code that still
    // points to it.
    int32_t* zeroed(size_t count) {
        if (made.empty() || size < count) {
            made.push_back(std::make_unique<int32_t[]>(std::max<size_t>(count, 1)));
            size = count;
        }
        std::fill_n(made.back().get(), count, 0);
        return made.back().get();
    }
};
struct AddressTables {
    AddressTable by_number;
    AddressTable by_row;
};
Lasting<AddressTables> address_tables_storage;
AddressTables& address_tables = address_tables_storage.value;

const CodeSectionEntry* code_row(size_t row) {
    return row < registry.sections.num_code_sections ? &registry.sections.code_sections[row] : nullptr;
}

const CodeSectionEntry* patch_row(size_t row) {
    return row < registry.num_patch_sections ? &registry.patch_sections[row] : nullptr;
}

// The address goes into two tables with different keys: the section's own index, and its row.
// Before the first reset both pointers are null and nothing is written.
void set_section_address(const CodeSectionEntry& section, int32_t address) {
    if (registry.section_addresses && section.index < registry.sections.total_num_sections) {
        registry.section_addresses[section.index] = address;
    }
    // The row comes from the entry's position in the table, so callers must pass a reference to
    // the table's own entry, not to a copy.
    const size_t row = static_cast<size_t>(&section - registry.sections.code_sections);
    if (registry.row_addresses && row < registry.sections.num_code_sections) {
        registry.row_addresses[row] = address;
    }
}

// Matches only the exact start of a function: with one at offset 0x10, an offset of 0x14 finds
// nothing. A null section, from a row out of range, also finds nothing, and out is then left as it
// was.
bool find_in_section(const CodeSectionEntry* section, uint32_t offset, SectionFunctionEntry& out) {
    if (section == nullptr || offset >= section->size) {
        return false;
    }
    for (size_t i = 0; i < section->num_funcs; i++) {
        if (section->funcs[i].offset == offset) {
            out = section->funcs[i];
            return true;
        }
    }
    return false;
}

void erase_section_functions(const LoadedSection& entry) {
    const CodeSectionEntry& section = registry.sections.code_sections[entry.row];
    for (size_t i = 0; i < section.num_funcs; i++) {
        vram_map.erase(static_cast<uint32_t>(entry.address) + section.funcs[i].offset);
    }
    // Back to the address the section was linked for, the same value the reset gives a section
    // that is not loaded.
    set_section_address(section, static_cast<int32_t>(section.ram));
}

} // namespace

void register_overlays(const SectionTable& sections, const OverlayTable& overlays) {
    registry.sections = sections;
    registry.overlays = overlays;
}

// Must follow register_overlays, and register_patches too if patch functions are to be in the map,
// since this is where they are entered.
void reset_code_sections() {
    vram_map.clear();
    // Both tables must exist before the loop below, because set_section_address skips a null
    // table.
    registry.section_addresses = address_tables.by_number.zeroed(registry.sections.total_num_sections);
    registry.row_addresses = address_tables.by_row.zeroed(registry.sections.num_code_sections);

    CodeSectionEntry* rows = registry.sections.code_sections;
    const size_t count = registry.sections.num_code_sections;
    // Rows are numbered after this sort, and the binary searches in load_overlays depend on it.
    std::sort(rows, rows + count, [](const CodeSectionEntry& a, const CodeSectionEntry& b) { return a.rom < b.rom; });
    for (size_t row = 0; row < count; row++) {
        set_section_address(rows[row], static_cast<int32_t>(rows[row].ram));
        registry.code_sections_by_rom[rows[row].rom] = static_cast<uint16_t>(row);
    }

    // Patch sections stay at their linked addresses and are not in the loaded list, so
    // unload_overlays does not look at them.
    for (size_t row = 0; row < registry.num_patch_sections; row++) {
        const CodeSectionEntry& section = registry.patch_sections[row];
        for (size_t i = 0; i < section.num_funcs; i++) {
            vram_map.set(section.ram + section.funcs[i].offset, section.funcs[i].func);
        }
    }
}

// Loads the sections that lie wholly inside the ROM range. With rom 0x1000, size 0x3000 and
// sections at 0x1000-0x2000, 0x2000-0x3800 and 0x3800-0x4800, the third ends past 0x4000 and is
// left out; with ram 0x80200000 the others go to 0x80200000 and 0x80201000.
void load_overlays(uint32_t rom, int32_t ram, uint32_t size) {
    const CodeSectionEntry* rows = registry.sections.code_sections;
    const CodeSectionEntry* end = rows + registry.sections.num_code_sections;
    const uint32_t range_end = rom + size;
    const CodeSectionEntry* first =
        std::lower_bound(rows, end, rom, [](const CodeSectionEntry& s, uint32_t value) { return s.rom < value; });
    // Finds the first section ending past the range. This search needs the ends to ascend like the
    // starts, which holds when sections do not overlap in ROM.
    const CodeSectionEntry* last = std::upper_bound(rows, end, range_end, [](uint32_t value, const CodeSectionEntry& s) {
        return static_cast<uint32_t>(s.rom + s.size) > value;
    });
    // The comparison is < and not != because last can come before first: a range inside a single
    // section starts after that section's start and ends before its end.
    for (const CodeSectionEntry* section = first; section < last; section++) {
        load_section_at(static_cast<size_t>(section - rows), ram + static_cast<int32_t>(section->rom - rom));
    }
}

// The row is not checked, so it must be valid. Loading a section twice leaves two records, and the
// address tables hold the later address.
void load_section_at(size_t row, int32_t address) {
    const CodeSectionEntry& section = registry.sections.code_sections[row];
    for (size_t i = 0; i < section.num_funcs; i++) {
        vram_map.set(static_cast<uint32_t>(address) + section.funcs[i].offset, section.funcs[i].func);
    }
    registry.loaded.push_back({address, row});
    set_section_address(section, address);
}

// Leaves no load record, so find_function_containing does not report the function and
// unload_overlays does not search for it.
void add_loaded_function(uint32_t vram, recomp_func_t* func) {
    vram_map.set(vram, func);
}

// Searches loaded sections only. For a section with ROM address 0x5000 loaded at 0x80200000, with
// a function at offset 0x100 of size 0x40, the address 0x80200120 gives start 0x80200100, rom
// 0x5100 and size 0x40. The outputs are not touched when nothing is found.
bool find_function_containing(uint32_t vram, uint32_t& start, uint32_t& rom, uint32_t& size) {
    for (const LoadedSection& entry : registry.loaded) {
        const CodeSectionEntry& section = registry.sections.code_sections[entry.row];
        const uint32_t address = static_cast<uint32_t>(entry.address);
        // The first test keeps the unsigned subtraction from wrapping for addresses below the
        // section.
        if (vram < address || vram - address >= section.size) {
            continue;
        }
        const uint32_t offset = vram - address;
        for (size_t i = 0; i < section.num_funcs; i++) {
            const SectionFunctionEntry& func = section.funcs[i];
            if (offset >= func.offset && offset - func.offset < func.rom_size) {
                start = address + func.offset;
                rom = section.rom + func.offset;
                size = func.rom_size;
                return true;
            }
        }
    }
    return false;
}

void unload_overlays(int32_t ram, uint32_t size) {
    const uint32_t start = static_cast<uint32_t>(ram);
    const uint32_t end = start + size;
    for (size_t i = 0; i < registry.loaded.size();) {
        // A copy, because the erase below shifts the list's elements. After an erase the index
        // stays put, since the next entry has moved into its place.
        const LoadedSection entry = registry.loaded[i];
        const CodeSectionEntry& section = registry.sections.code_sections[entry.row];
        const uint32_t entry_start = static_cast<uint32_t>(entry.address);
        const uint32_t entry_end = entry_start + section.size;
        if (start >= entry_end || end < entry_start) {
            i++;
            continue;
        }
        // A section is removed whole or not at all. Unloading 0x800 bytes at 0x80200000 under a
        // section of 0x1000 bytes would leave half of it, so the process ends.
        if (entry_start < start || entry_end > end) {
            std::fprintf(stderr,
                         "Cannot partially unload section\n  rom: 0x%08X size: 0x%08X loaded_addr: 0x%08X\n"
                         "  unloaded_ram: 0x%08X unloaded_size : 0x%08X\n",
                         section.rom, section.size, entry_start, start, size);
            std::fflush(stderr);
            std::quick_exit(EXIT_FAILURE);
        }
        erase_section_functions(entry);
        registry.loaded.erase(registry.loaded.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

bool find_section_function(uint16_t row, uint32_t offset, SectionFunctionEntry& out) {
    return find_in_section(code_row(row), offset, out);
}

// Unlike the lookups that go through code_row, this does not check the row; the caller must pass a
// valid one.
uint32_t get_section_ram_address(uint16_t row) {
    return registry.sections.code_sections[row].ram;
}

std::pair<const RelocEntry*, size_t> get_section_relocs(uint16_t row) {
    const CodeSectionEntry* section = code_row(row);
    return section ? std::pair<const RelocEntry*, size_t>{section->relocs, section->num_relocs}
                   : std::pair<const RelocEntry*, size_t>{nullptr, 0};
}

const std::unordered_map<uint32_t, uint16_t>& get_code_sections_by_rom() {
    return registry.code_sections_by_rom;
}

recomp_func_t* get_base_function_by_section(uint16_t row, uint32_t offset) {
    SectionFunctionEntry entry;
    if (find_section_function(row, offset, entry)) {
        return entry.func;
    }
    // For this row the offset is a full console address, looked up among the manual patch symbols.
    if (row == manual_patch_row && offset >= 0x8F000000u && offset <= 0x8FFFFFFFu) {
        auto it = registry.manual_patch_symbols.find(offset);
        return it == registry.manual_patch_symbols.end() ? nullptr : it->second;
    }
    return nullptr;
}

recomp_func_t* get_base_function_by_vram(uint32_t section_rom, uint32_t vram) {
    auto it = registry.code_sections_by_rom.find(section_rom);
    if (it == registry.code_sections_by_rom.end()) {
        return nullptr;
    }
    // Takes linked addresses, not loaded ones. An address below the section wraps to a large
    // offset, which the size check turns away.
    return get_base_function_by_section(it->second, vram - get_section_ram_address(it->second));
}

// Null until the first reset. Callers that keep the pointer across a reset that needs a larger
// table go on reading the old one.
int32_t* get_base_section_addresses() {
    return registry.section_addresses;
}

int32_t* get_code_section_addresses() {
    return registry.row_addresses;
}

size_t get_num_code_sections() {
    return registry.sections.num_code_sections;
}

// The bytes are copied but the section array is not, so it must outlive its use here. When two
// sections share a ROM address, the lookup keeps the first.
void register_patches(const char* bytes, size_t length, CodeSectionEntry* sections, size_t count) {
    registry.patch_code.assign(bytes, bytes + length);
    registry.patch_sections = sections;
    registry.num_patch_sections = count;
    registry.patch_sections_by_rom.clear();
    for (size_t row = 0; row < count; row++) {
        registry.patch_sections_by_rom.emplace(sections[row].rom, static_cast<uint16_t>(row));
    }
}

size_t copy_patch_code(uint8_t* rdram, uint32_t address) {
    // Patch code reaching the host's display lists would be overwritten by
    // them every frame: it is a build fault, refused whole.
    if (address < memory_map::host_display_lists &&
        registry.patch_code.size() > memory_map::host_display_lists - address) {
        std::fprintf(stderr, "[runtime] patch code of %zu bytes does not fit below 0x%08X\n",
                     registry.patch_code.size(), memory_map::host_display_lists);
        return 0;
    }
    // Sign-extended as the console's registers hold addresses: 0x80400000 becomes
    // 0xFFFFFFFF80400000.
    const gpr base = static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(address)));
    for (size_t i = 0; i < registry.patch_code.size(); i++) {
        MEM_B(static_cast<int64_t>(i), base) = static_cast<int8_t>(registry.patch_code[i]);
    }
    // An empty patch also gives 0, the same value as a refusal.
    return registry.patch_code.size();
}

// The pointer holds until the patches are registered again or the registry is cleared.
std::pair<const char*, size_t> get_patch_data() {
    return {registry.patch_code.data(), registry.patch_code.size()};
}

bool find_patch_section_function(uint16_t row, uint32_t offset, SectionFunctionEntry& out) {
    return find_in_section(patch_row(row), offset, out);
}

recomp_func_t* get_patch_section_function(uint16_t row, size_t index) {
    const CodeSectionEntry* section = patch_row(row);
    return section && index < section->num_funcs ? section->funcs[index].func : nullptr;
}

bool get_patch_section_function_entry(uint16_t row, size_t index, SectionFunctionEntry& out) {
    const CodeSectionEntry* section = patch_row(row);
    if (section == nullptr || index >= section->num_funcs) {
        return false;
    }
    out = section->funcs[index];
    return true;
}

// All ones stands for a row that does not exist, here and in the address getter below.
uint32_t get_patch_section_rom(uint16_t row) {
    const CodeSectionEntry* section = patch_row(row);
    return section ? section->rom : 0xFFFFFFFFu;
}

uint32_t get_patch_section_address(uint16_t row) {
    const CodeSectionEntry* section = patch_row(row);
    return section ? section->ram : 0xFFFFFFFFu;
}

std::pair<const RelocEntry*, size_t> get_patch_section_relocs(uint16_t row) {
    const CodeSectionEntry* section = patch_row(row);
    return section ? std::pair<const RelocEntry*, size_t>{section->relocs, section->num_relocs}
                   : std::pair<const RelocEntry*, size_t>{nullptr, 0};
}

const std::unordered_map<uint32_t, uint16_t>& get_patch_sections_by_rom() {
    return registry.patch_sections_by_rom;
}

// Finds patch functions that the base code sections also refer to, matched by host function
// pointer and not by console address. Each maps to its patch row and its index within that
// section.
std::unordered_map<recomp_func_t*, std::pair<uint16_t, size_t>> get_patched_functions() {
    std::unordered_map<recomp_func_t*, std::pair<uint16_t, size_t>> patch_funcs;
    for (size_t row = 0; row < registry.num_patch_sections; row++) {
        const CodeSectionEntry& section = registry.patch_sections[row];
        for (size_t i = 0; i < section.num_funcs; i++) {
            patch_funcs.emplace(section.funcs[i].func, std::pair<uint16_t, size_t>{static_cast<uint16_t>(row), i});
        }
    }
    std::unordered_map<recomp_func_t*, std::pair<uint16_t, size_t>> result;
    for (size_t row = 0; row < registry.sections.num_code_sections; row++) {
        const CodeSectionEntry& section = registry.sections.code_sections[row];
        for (size_t i = 0; i < section.num_funcs; i++) {
            auto it = patch_funcs.find(section.funcs[i].func);
            if (it != patch_funcs.end()) {
                result.insert(*it);
            }
        }
    }
    return result;
}

// The list ends at an entry with a null name. An address matching no patch function is registered
// as null, which get_base_export returns just as it does for an unknown name.
void register_patch_exports(const PatchExport* exports) {
    for (const PatchExport* e = exports; e->name != nullptr; e++) {
        recomp_func_t* found = nullptr;
        for (size_t row = 0; row < registry.num_patch_sections && found == nullptr; row++) {
            const CodeSectionEntry& section = registry.patch_sections[row];
            for (size_t i = 0; i < section.num_funcs; i++) {
                if (section.ram + section.funcs[i].offset == e->vram) {
                    found = section.funcs[i].func;
                    break;
                }
            }
        }
        register_base_export(e->name, found);
    }
}

// The first registration of a name wins; a later one is ignored without a message.
void register_base_export(const std::string& name, recomp_func_t* func) {
    registry.base_exports.emplace(name, func);
}

void register_ext_base_export(const std::string& name, recomp_ext_func_t* func) {
    registry.ext_base_exports.emplace(name, func);
}

recomp_func_t* get_base_export(const std::string& name) {
    auto it = registry.base_exports.find(name);
    return it == registry.base_exports.end() ? nullptr : it->second;
}

recomp_ext_func_t* get_ext_base_export(const std::string& name) {
    auto it = registry.ext_base_exports.find(name);
    return it == registry.ext_base_exports.end() ? nullptr : it->second;
}

// The list ends at a null function. Unlike a repeated export name, a repeated address is fatal.
void register_manual_patch_symbols(const ManualPatchSymbol* symbols) {
    for (const ManualPatchSymbol* s = symbols; s->func != nullptr; s++) {
        if (!registry.manual_patch_symbols.emplace(s->vram, s->func).second) {
            std::printf("Duplicate manual patch symbol address: %08X\n", s->vram);
            std::fflush(stdout);
            osemu::show_error_message("Duplicate manual patch symbol address (syms.ld)!");
            osemu::fatal_exit("runtime/src/overlays", __LINE__, __func__, EXIT_FAILURE);
        }
    }
}

// The map lives outside the registry and is cleared separately. The section address arrays are
// kept, so pointers to them that loaded code holds stay valid.
void clear_registry() {
    registry = Registry{};
    vram_map.clear();
}

} // namespace recomp::overlays

namespace recomp {

// An event's index is its position in the null-terminated list. Names must differ for
// num_base_events to equal the list's length.
void register_base_events(const char* const* names) {
    for (size_t i = 0; names[i] != nullptr; i++) {
        overlays::registry.base_events.emplace(names[i], i);
    }
}

int64_t get_base_event_index(const std::string& name) {
    auto it = overlays::registry.base_events.find(name);
    return it == overlays::registry.base_events.end() ? -1 : static_cast<int64_t>(it->second);
}

size_t num_base_events() {
    return overlays::registry.base_events.size();
}

} // namespace recomp

// Never returns null, so translated code can call the result without a check. A missing function
// ends the process, after the address is printed, instead of letting the call jump through null.
extern "C" recomp_func_t* get_function(uint32_t vram) {
    recomp_func_t* func = recomp::overlays::vram_map.find(vram);
    if (func == nullptr) [[unlikely]] {
        std::fprintf(stderr, "Failed to find function at 0x%08X\n", vram);
        std::fflush(stderr);
        std::quick_exit(EXIT_FAILURE);
    }
    return func;
}
