/*
 * Serialises a mod's Context into one byte vector of little-endian 32-bit words wrapped around a
 * block of name text. A fixed header of counts comes first, then the names, then the section
 * records and the remaining tables in the order the header counts them. Names are gathered before
 * any record is written, because records refer to them by start and size within that block. A
 * relocation that cannot be expressed ends the work with an empty vector, which no successful run
 * returns.
 */
#include <cstdio>
#include <string>

#include "mipsrecomp/mod_symbols.h"

namespace mipsrecomp {

namespace {

class Writer {
public:
    Writer() { bytes.reserve(1024); }
    // Least significant byte first, whatever the host's byte order: 0x12345678 goes out as 78 56
    // 34 12.
    void u32(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(value >> shift));
    }
    // Overwrites four bytes already written and does not grow the vector, so position + 3 must lie
    // inside it.
    void put_u32(size_t position, uint32_t value) {
        for (int i = 0; i < 4; i++) bytes[position + i] = uint8_t(value >> (8 * i));
    }
    std::vector<uint8_t> bytes;
};

// start counts from the beginning of the string data, not of the output. size is needed because
// the text has no terminators.
struct Name {
    uint32_t start;
    uint32_t size;
};

// The string data: names appended without terminators, padded to 4 bytes.
class StringData {
public:
    // Adding "abc" and then "de" gives {0, 3} and {3, 2}. A repeated name is stored again.
    Name add(const std::string& name) {
        Name placed{uint32_t(data.size()), uint32_t(name.size())};
        data.insert(data.end(), name.begin(), name.end());
        return placed;
    }
    std::string data;
};

}  // namespace

std::vector<uint8_t> write_mod_symbol_file(const Context& context) {
    Writer out;
    for (char c : std::string("N64RSYMS")) out.bytes.push_back(uint8_t(c));
    out.u32(1);

    out.u32(uint32_t(context.sections.size()));
    out.u32(uint32_t(context.dependency_index_by_name.size()));
    out.u32(uint32_t(context.imports.size()));
    out.u32(uint32_t(context.dependency_events.size()));
    out.u32(uint32_t(context.replacements.size()));
    out.u32(uint32_t(context.exports.size()));
    out.u32(uint32_t(context.callbacks.size()));
    out.u32(uint32_t(context.events.size()));
    out.u32(uint32_t(context.hooks.size()));
    // Eight letters and ten words precede this, so the position is 48 and the string data begins
    // at 52. The length is patched in once the names have been padded.
    size_t string_size_position = out.bytes.size();
    out.u32(0);

    StringData strings;
    // The map leads from id to index, so it is inverted here: records name a dependency by its
    // index, and the table must follow that order. An index that no id claims keeps an empty name.
    std::vector<std::string> dependency_ids(context.dependency_index_by_name.size());
    for (const auto& [id, index] : context.dependency_index_by_name) {
        if (index < dependency_ids.size()) dependency_ids[index] = id;
    }
    std::vector<Name> dependency_names, import_names, dependency_event_names, export_names, event_names;
    for (const auto& id : dependency_ids) dependency_names.push_back(strings.add(id));
    for (const auto& import : context.imports) import_names.push_back(strings.add(import.base.name));
    for (const auto& event : context.dependency_events) dependency_event_names.push_back(strings.add(event.name));
    for (size_t index : context.exports) export_names.push_back(strings.add(context.functions[index].name));
    for (const auto& event : context.events) event_names.push_back(strings.add(event.base.name));
    // Rounds up to a multiple of four, so 5 bytes become 8 and 8 stay 8, which keeps the words
    // that follow aligned.
    strings.data.resize((strings.data.size() + 3) & ~size_t(3), '\0');
    out.bytes.insert(out.bytes.end(), strings.data.begin(), strings.data.end());
    out.put_u32(string_size_position, uint32_t(strings.data.size()));

    for (size_t i = 0; i < context.sections.size(); i++) {
        const Section& section = context.sections[i];
        static const std::vector<size_t> no_functions;
        // The list may be shorter than the section list. The static empty vector gives the
        // reference something lasting to bind to without a copy.
        const auto& function_indices =
            i < context.function_indices_of_section.size() ? context.function_indices_of_section[i] : no_functions;
        out.u32((section.fixed_address ? 1u : 0u) | (section.globally_loaded ? 2u : 0u));
        out.u32(section.rom_address);
        out.u32(section.ram_address);
        out.u32(section.size);
        out.u32(section.bss_size);
        out.u32(uint32_t(function_indices.size()));
        out.u32(uint32_t(section.relocs.size()));
        for (size_t index : function_indices) {
            const Function& function = context.functions[index];
            out.u32(function.vram - section.ram_address);
            out.u32(uint32_t(function.words.size() * 4));
        }
        for (size_t k = 0; k < section.relocs.size(); k++) {
            const Reloc& reloc = section.relocs[k];
            out.u32(reloc.address - section.ram_address);
            out.u32(reloc.type);
            if (reloc.target_section == ABSOLUTE_SECTION) {
                printf("Internal error: reloc %zu in section %zu references an absolute symbol and should have "
                       "been relocated already. Please report this issue.\n",
                       k, i);
                return {};
            }
            // Each relocation takes four words. Here the symbol index stands in the third, and a
            // marker in the fourth tells imports from events.
            if (reloc.target_section == IMPORT_SECTION || reloc.target_section == EVENT_SECTION) {
                out.u32(reloc.symbol_index);
                out.u32(reloc.target_section == IMPORT_SECTION ? 0xFFFFFFFE : 0xFFFFFFFD);
                continue;
            }
            size_t limit = reloc.references_symbol ? context.reference_sections.size() : context.sections.size();
            if (reloc.target_section >= limit) {
                printf("Internal error: reloc %zu in section %zu references section %u, but only %zu exist. "
                       "Please report this issue.\n",
                       k, i, unsigned(reloc.target_section), limit);
                return {};
            }
            // The top bit marks the last word as an index into this mod's own sections, so section
            // 3 is written as 0x80000003. A reference section is identified by its ROM address
            // instead.
            out.u32(reloc.target_offset);
            out.u32(reloc.references_symbol ? context.reference_sections[reloc.target_section].rom_address
                                            : 0x80000000u | reloc.target_section);
        }
    }

    for (const Name& name : dependency_names) {
        out.u32(0);
        out.u32(name.start);
        out.u32(name.size);
    }
    for (size_t m = 0; m < context.imports.size(); m++) {
        out.u32(import_names[m].start);
        out.u32(import_names[m].size);
        out.u32(uint32_t(context.imports[m].dependency_index));
    }
    for (size_t e = 0; e < context.dependency_events.size(); e++) {
        out.u32(dependency_event_names[e].start);
        out.u32(dependency_event_names[e].size);
        out.u32(uint32_t(context.dependency_events[e].dependency_index));
    }
    for (const Replacement& r : context.replacements) {
        out.u32(r.function_index);
        out.u32(r.section_vrom);
        out.u32(r.vram);
        // Only the force bit is written; other flag bits are dropped.
        out.u32(r.flags & REPLACEMENT_FORCE);
    }
    for (size_t x = 0; x < context.exports.size(); x++) {
        out.u32(uint32_t(context.exports[x]));
        out.u32(export_names[x].start);
        out.u32(export_names[x].size);
    }
    for (const Callback& callback : context.callbacks) {
        out.u32(uint32_t(callback.dependency_event_index));
        out.u32(uint32_t(callback.function_index));
    }
    for (const Name& name : event_names) {
        out.u32(name.start);
        out.u32(name.size);
    }
    for (const Hook& hook : context.hooks) {
        out.u32(hook.function_index);
        out.u32(hook.section_vrom);
        out.u32(hook.vram);
        out.u32(hook.flags & HOOK_AT_RETURN);
    }
    // bytes is a member of a local, so a plain return would copy it.
    return std::move(out.bytes);
}

}  // namespace mipsrecomp
