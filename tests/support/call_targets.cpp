#include "support/call_targets.h"

#include <algorithm>
#include <cstdio>

#include "game/sections.h"

namespace test {

const std::vector<CodeDataSpan> code_data_spans = {
    {0x150A9C3C, 0x150A9C3C + 513 * 4, "the skeletal pose's quarter sine table"},
    {0x160036F0, 0x16004D58, "the fatal-error overlay's variables, tables and texts"},
};

bool names_a_routine(uint32_t word) {
    const bool in_code = std::any_of(std::begin(game::game_sections), std::end(game::game_sections),
                                     [&](const game::SectionLayout& s) { return word >= s.ram && word - s.ram < s.size; });
    const bool in_data = std::any_of(code_data_spans.begin(), code_data_spans.end(),
                                     [&](const CodeDataSpan& d) { return word >= d.from && word < d.to; });
    return (word & 3) == 0 && in_code && !in_data;
}

const std::set<uint32_t>& routine_addresses(std::vector<std::string>* problems) {
    static game::SectionBuilder builder(game::game_sections, game::game_total_sections);
    static const std::vector<std::string> found = builder.add(game::game_function_tables());
    static const std::set<uint32_t> addresses = [] {
        const SectionTable table = builder.table();
        std::set<uint32_t> out;
        for (size_t s = 0; s < table.num_code_sections; s++) {
            const CodeSectionEntry& section = table.code_sections[s];
            for (size_t f = 0; f < section.num_funcs; f++) out.insert(section.ram + section.funcs[f].offset);
        }
        return out;
    }();
    if (problems != nullptr) *problems = found;
    return addresses;
}

std::string address_text(uint32_t address) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%08X", address);
    return s;
}

} // namespace test
