#include <cstdio>
#include <cstring>
#include <string>

#include "mipsrecomp/mod_symbols.h"

namespace mipsrecomp {

namespace {

constexpr char magic[8] = {'N', '6', '4', 'R', 'S', 'Y', 'M', 'S'};
constexpr uint32_t version = 1;

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A bounded reader over the symbol file: a request for n records of s bytes
// succeeds only when they all lie inside the file.
class Cursor {
public:
    Cursor(std::span<const uint8_t> data, size_t position) : data_(data), position_(position) {}

    // Records of `size` bytes, read in place; null when they do not fit.
    const uint8_t* read(uint64_t count, uint64_t size) {
        uint64_t bytes = count * size;  // both below 2^32: cannot overflow
        if (position_ > data_.size() || bytes > data_.size() - position_) return nullptr;
        const uint8_t* records = data_.data() + position_;
        position_ += bytes;
        return records;
    }
    size_t remaining() const { return data_.size() - position_; }
    bool at_end() const { return position_ == data_.size(); }

private:
    std::span<const uint8_t> data_;
    size_t position_;
};

// One record of `Size` bytes with its 32-bit fields.
template <size_t Size>
struct Records {
    const uint8_t* base;
    uint32_t at(size_t record, size_t field) const { return le32(base + record * Size + field * 4); }
};

struct Strings {
    const uint8_t* data;
    size_t size;
    bool contains(uint32_t start, uint32_t length) const { return uint64_t(start) + length <= size; }
    std::string get(uint32_t start, uint32_t length) const {
        return std::string(reinterpret_cast<const char*>(data) + start, length);
    }
};

constexpr size_t section_header_size = 28;

bool parse_section(Cursor& cursor, size_t i, const GameSectionMap& game_sections_by_vrom, Context& context,
                   std::vector<uint32_t>& function_sizes) {
    const uint8_t* header = cursor.read(1, section_header_size);
    if (!header) return false;
    Records<section_header_size> h{header};
    uint32_t flags = h.at(0, 0);
    uint32_t function_count = h.at(0, 5);
    uint32_t reloc_count = h.at(0, 6);

    Section& section = context.sections[i];
    section.rom_address = h.at(0, 1);
    section.ram_address = h.at(0, 2);
    section.size = h.at(0, 3);
    section.bss_size = h.at(0, 4);
    section.name = "mod_section_" + std::to_string(i);
    section.relocatable = true;
    section.fixed_address = (flags & 1) != 0;
    section.globally_loaded = (flags & 2) != 0;

    if (section.fixed_address && !section.globally_loaded) {
        printf("[mods] Fixed address sections that aren't globally loaded aren't currently supported\n");
        return false;
    }
    if (section.globally_loaded && !section.fixed_address) {
        printf("[mods] A globally loaded section must have a fixed address\n");
        return false;
    }

    const uint8_t* func_records = cursor.read(function_count, 8);
    if (!func_records) {
        printf("[mods] Failed to read funcs (count: %d)\n", int(function_count));
        return false;
    }
    const uint8_t* reloc_records = cursor.read(reloc_count, 16);
    if (!reloc_records) {
        printf("[mods] Failed to read relocs (count: %d)\n", int(reloc_count));
        return false;
    }

    Records<8> funcs{func_records};
    for (size_t j = 0; j < function_count; j++) {
        uint32_t offset = funcs.at(j, 0);
        uint32_t size = funcs.at(j, 1);
        if (((section.rom_address + offset) & 3) != 0) {
            printf("[mods] Function %zu in section %zu file offset is not a multiple of 4\n", j, i);
            return false;
        }
        if ((size & 3) != 0) {
            printf("[mods] Function %zu in section %zu size is not a multiple of 4\n", j, i);
            return false;
        }
        Function function;
        function.vram = section.ram_address + offset;
        function.rom_address = section.rom_address + offset;
        function.section_index = uint16_t(i);
        context.add_function(std::move(function));
        function_sizes.push_back(size);
    }

    Records<16> relocs{reloc_records};
    section.relocs.resize(reloc_count);
    for (size_t k = 0; k < reloc_count; k++) {
        Reloc& reloc = section.relocs[k];
        reloc.address = relocs.at(k, 0) + section.ram_address;
        reloc.type = uint8_t(relocs.at(k, 1));
        uint32_t value = relocs.at(k, 2);
        uint32_t target = relocs.at(k, 3);
        if (target == 0xFFFFFFFE || target == 0xFFFFFFFD) {
            reloc.target_section = target == 0xFFFFFFFE ? IMPORT_SECTION : EVENT_SECTION;
            reloc.symbol_index = value;
            reloc.target_offset = 0;
            reloc.references_symbol = true;
        } else if (target & 0x80000000u) {
            uint16_t local = uint16_t(target);
            if (local >= context.sections.size()) {
                printf("[mods] Reloc %zu in section %zu references local section %u, but only %zu exist\n", k, i,
                       unsigned(local), context.sections.size());
                return false;
            }
            reloc.target_section = local;
            reloc.target_offset = value;
            reloc.references_symbol = false;
        } else {
            auto found = game_sections_by_vrom.find(target);
            if (found == game_sections_by_vrom.end()) {
                printf("[mods] Reloc %zu in section %zu has a target section vrom (%08X) that doesn't match any "
                       "original section\n",
                       k, i, target);
                return false;
            }
            reloc.target_section = found->second;
            reloc.target_offset = value;
            reloc.references_symbol = true;
        }
    }
    return true;
}

void name_range_error(const char* what, size_t index, uint32_t start, uint32_t size, size_t total) {
    printf("[mods] %s %zu has a name start of %u and size of %u, which extend beyond the string data's total size of "
           "%zu\n",
           what, index, start, size, total);
}

}  // namespace

bool parse_mod_symbols(std::span<const uint8_t> symbol_file, const GameSectionMap& game_sections_by_vrom,
                       Context& context, std::vector<uint32_t>& function_sizes) {
    Cursor cursor(symbol_file, 12);
    const uint8_t* count_data = cursor.read(10, 4);
    if (!count_data) return false;
    Records<40> counts{count_data};
    uint32_t num_sections = counts.at(0, 0), num_dependencies = counts.at(0, 1), num_imports = counts.at(0, 2),
             num_dependency_events = counts.at(0, 3), num_replacements = counts.at(0, 4),
             num_exports = counts.at(0, 5), num_callbacks = counts.at(0, 6), num_events = counts.at(0, 7),
             num_hooks = counts.at(0, 8), string_size = counts.at(0, 9);

    if (string_size % 4 != 0) {
        printf("[mods] String data size of %zu is not a multiple of 4\n", size_t(string_size));
        return false;
    }
    const uint8_t* string_data = cursor.read(string_size, 1);
    if (!string_data) return false;
    Strings strings{string_data, string_size};

    // Every section needs at least its header: a count the rest of the file
    // cannot hold is refused before anything is sized from it.
    if (num_sections > cursor.remaining() / section_header_size) {
        printf("[mods] Failed to read sections (count: %zu)\n", size_t(num_sections));
        return false;
    }
    context.sections.resize(num_sections);
    for (size_t i = 0; i < num_sections; i++) {
        if (!parse_section(cursor, i, game_sections_by_vrom, context, function_sizes)) return false;
    }

    const uint8_t* data = cursor.read(num_dependencies, 12);
    if (!data) {
        printf("[mods] Failed to read dependencies (count: %zu)\n", size_t(num_dependencies));
        return false;
    }
    Records<12> dependencies{data};
    for (size_t d = 0; d < num_dependencies; d++) {
        uint32_t start = dependencies.at(d, 1), size = dependencies.at(d, 2);
        if (!strings.contains(start, size)) {
            name_range_error("Dependency", d, start, size, strings.size);
            return false;
        }
        context.register_dependency(strings.get(start, size));  // a repeated id is skipped
    }

    data = cursor.read(num_imports, 12);
    if (!data) {
        printf("[mods] Failed to read imports (count: %zu)\n", size_t(num_imports));
        return false;
    }
    Records<12> imports{data};
    for (size_t m = 0; m < num_imports; m++) {
        uint32_t start = imports.at(m, 0), size = imports.at(m, 1), dependency = imports.at(m, 2);
        if (!strings.contains(start, size)) {
            name_range_error("Import", m, start, size, strings.size);
            return false;
        }
        if (dependency >= context.dependencies.size()) {
            printf("[mods] Import %zu belongs to dependency %u, but only %zu dependencies were specified\n", m,
                   dependency, context.dependencies.size());
            return false;
        }
        context.register_import(strings.get(start, size), dependency);
    }

    data = cursor.read(num_dependency_events, 12);
    if (!data) {
        printf("[mods] Failed to read dependency events (count: %zu)\n", size_t(num_dependency_events));
        return false;
    }
    Records<12> dependency_events{data};
    for (size_t e = 0; e < num_dependency_events; e++) {
        uint32_t start = dependency_events.at(e, 0), size = dependency_events.at(e, 1),
                 dependency = dependency_events.at(e, 2);
        if (!strings.contains(start, size)) {
            name_range_error("Dependency event", e, start, size, strings.size);
            return false;
        }
        // An unknown dependency or a repeated name is skipped.
        size_t unused;
        context.register_dependency_event(strings.get(start, size), dependency, unused);
    }

    data = cursor.read(num_replacements, 16);
    if (!data) {
        printf("[mods] Failed to read replacements (count: %zu)\n", size_t(num_replacements));
        return false;
    }
    Records<16> replacements{data};
    context.replacements.reserve(num_replacements);
    for (size_t r = 0; r < num_replacements; r++) {
        context.replacements.push_back(
            {replacements.at(r, 0), replacements.at(r, 1), replacements.at(r, 2), replacements.at(r, 3)});
    }

    data = cursor.read(num_exports, 12);
    if (!data) {
        printf("[mods] Failed to read exports (count: %zu)\n", size_t(num_exports));
        return false;
    }
    Records<12> exports{data};
    context.exports.resize(num_exports);
    for (size_t x = 0; x < num_exports; x++) {
        uint32_t function_index = exports.at(x, 0), start = exports.at(x, 1), size = exports.at(x, 2);
        if (function_index >= context.functions.size()) {
            printf("[mods] Export %zu has a function index of %u, but the symbol file only has %zu functions\n", x,
                   function_index, context.functions.size());
            return false;
        }
        if (!strings.contains(start, size)) {
            name_range_error("Export", x, start, size, strings.size);
            return false;
        }
        Function& function = context.functions[function_index];
        std::string name = strings.get(start, size);
        if (!function.name.empty()) {
            printf("[mods] Function %u is exported twice (%s and %s)\n", function_index, function.name.c_str(),
                   name.c_str());
            return false;
        }
        context.exports[x] = function_index;
        function.name = std::move(name);
    }

    data = cursor.read(num_callbacks, 8);
    if (!data) {
        printf("[mods] Failed to read callbacks (count: %zu)\n", size_t(num_callbacks));
        return false;
    }
    Records<8> callbacks{data};
    for (size_t c = 0; c < num_callbacks; c++) {
        uint32_t event_index = callbacks.at(c, 0), function_index = callbacks.at(c, 1);
        if (event_index >= context.dependency_events.size()) {
            printf("[mods] Callback %zu is connected to dependency event %u, but only %zu dependency events were "
                   "specified\n",
                   c, event_index, context.dependency_events.size());
            return false;
        }
        if (function_index >= context.functions.size()) {
            printf("[mods] Callback %zu uses function %u, but only %zu functions were specified\n", c, function_index,
                   context.functions.size());
            return false;
        }
        context.register_callback(event_index, function_index);
    }

    data = cursor.read(num_events, 8);
    if (!data) {
        printf("[mods] Failed to read events (count: %zu)\n", size_t(num_events));
        return false;
    }
    Records<8> events{data};
    for (size_t v = 0; v < num_events; v++) {
        uint32_t start = events.at(v, 0), size = events.at(v, 1);
        if (!strings.contains(start, size)) {
            name_range_error("Event", v, start, size, strings.size);
            return false;
        }
        context.register_event(strings.get(start, size));
    }

    data = cursor.read(num_hooks, 16);
    if (!data) {
        printf("[mods] Failed to read hooks (count: %zu)\n", size_t(num_hooks));
        return false;
    }
    Records<16> hooks{data};
    context.hooks.reserve(num_hooks);
    for (size_t h = 0; h < num_hooks; h++) {
        context.hooks.push_back({hooks.at(h, 0), hooks.at(h, 1), hooks.at(h, 2), hooks.at(h, 3)});
    }

    return cursor.at_end();
}

ModSymbolsResult read_mod_symbol_file(std::span<const uint8_t> symbol_file, std::span<const uint8_t> binary,
                                      const GameSectionMap& game_sections_by_vrom, Context& context) {
    context = Context{};
    if (symbol_file.size() < 12 || std::memcmp(symbol_file.data(), magic, sizeof(magic)) != 0) {
        return ModSymbolsResult::NotSymbolFile;
    }
    if (le32(symbol_file.data() + 8) != version) return ModSymbolsResult::UnknownVersion;

    std::vector<uint32_t> function_sizes;
    if (!parse_mod_symbols(symbol_file, game_sections_by_vrom, context, function_sizes)) {
        context = Context{};
        return ModSymbolsResult::Corrupt;
    }

    for (size_t f = 0; f < context.functions.size(); f++) {
        Function& function = context.functions[f];
        uint64_t end = uint64_t(function.rom_address) + function_sizes[f];
        if (end > binary.size()) {
            context = Context{};
            return ModSymbolsResult::FunctionOutOfBounds;
        }
        function.words.resize(function_sizes[f] / 4);
        for (size_t w = 0; w < function.words.size(); w++) {
            function.words[w] = le32(binary.data() + function.rom_address + 4 * w);
        }
    }
    return ModSymbolsResult::Ok;
}

}  // namespace mipsrecomp
