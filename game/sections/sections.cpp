/*
 * Sorts the game's functions into the code sections that hold their addresses and registers the
 * result with the runtime. The builder makes one row per section layout, add fills a function list
 * for each row, and table then points the rows at those lists. That order matters, because a later
 * add could move the lists and leave the rows pointing at old storage. Clashes and misplaced
 * functions are gathered as text, so one run reports them all before it exits.
 */
#include "game/sections.h"

#include <cstdio>
#include <unordered_map>

#include "osemu/errors.h"
#include "recomp/overlays.h"

namespace game {

SectionBuilder::SectionBuilder(std::span<const SectionLayout> layouts, size_t total_sections)
    : funcs_(layouts.size()), total_sections_(total_sections) {
    for (const SectionLayout& layout : layouts) {
        rows_.push_back({layout.rom, layout.ram, layout.size, nullptr, 0, nullptr, 0, layout.index});
    }
}

std::vector<std::string> SectionBuilder::add(std::span<const FunctionTable> tables) {
    std::vector<std::string> problems;
    std::unordered_map<std::string, uint32_t> by_name;
    std::unordered_map<uint32_t, std::string> by_vram;
    char line[160];
    for (const FunctionTable& table : tables) {
        for (const GameFunction& f : table) {
            auto [name_it, new_name] = by_name.emplace(f.name, f.vram);
            // The first entry keeps the name; the later one is reported and not placed.
            if (!new_name) {
                std::snprintf(line, sizeof line, "%s is entered at 0x%08X and at 0x%08X", f.name, name_it->second, f.vram);
                problems.emplace_back(line);
                continue;
            }
            auto [vram_it, new_vram] = by_vram.emplace(f.vram, f.name);
            if (!new_vram) {
                std::snprintf(line, sizeof line, "0x%08X is entered as %s and as %s", f.vram, vram_it->second.c_str(), f.name);
                problems.emplace_back(line);
                continue;
            }
            bool placed = false;
            for (size_t row = 0; row < rows_.size() && !placed; row++) {
                const CodeSectionEntry& section = rows_[row];
                // Compares the offset, so no end address has to be computed that could wrap. A
                // section at 0x10000000 of size 0x1000 holds 0x10000FFF but not 0x10001000.
                if (f.vram >= section.ram && f.vram - section.ram < section.size) {
                    funcs_[row].push_back({f.func, f.vram - section.ram, f.rom_size});
                    placed = true;
                }
            }
            if (!placed) {
                std::snprintf(line, sizeof line, "%s at 0x%08X lies in no code section", f.name, f.vram);
                problems.emplace_back(line);
            }
        }
    }
    return problems;
}

SectionTable SectionBuilder::table() {
    for (size_t row = 0; row < rows_.size(); row++) {
        rows_[row].funcs = funcs_[row].data();
        rows_[row].num_funcs = funcs_[row].size();
    }
    return {rows_.data(), rows_.size(), total_sections_};
}

OverlayTable SectionBuilder::overlays() {
    return {&no_overlay_, 1};
}

void register_game_sections() {
    // Static because the registered tables point into the builder's own vectors, which must
    // outlive this call.
    static SectionBuilder builder(game_sections, game_total_sections);
    const std::vector<std::string> problems = builder.add(game_function_tables());
    if (!problems.empty()) {
        for (const std::string& problem : problems) {
            std::fprintf(stderr, "[host] function table: %s\n", problem.c_str());
        }
        osemu::show_error_message("The game's function tables are inconsistent.");
        osemu::fatal_exit("game/sections/sections", __LINE__, __func__, 1);
    }
    recomp::overlays::register_overlays(builder.table(), builder.overlays());
}

} // namespace game
