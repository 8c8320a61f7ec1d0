#pragma once
// The game's three code sections, built from the function tables of every
// game subsystem.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game/kit.h"
#include "recomp/sections.h"

namespace game {

struct SectionLayout {
    uint32_t rom;
    uint32_t ram;
    uint32_t size;
    size_t index;
};

// Boot segment, game segment and the crash-screen overlay; the game has 11
// sections in all (the rest hold data).
inline constexpr SectionLayout game_sections[] = {
    {0x1000, 0x10001000, 0x280D0, 3},
    {0x2D4B0, 0x15000000, 0x1FA130, 5},
    {0x255880, 0x16000000, 0x4D58, 7},
};
inline constexpr size_t game_total_sections = 11;

// Every subsystem's table, in one list.
std::span<const FunctionTable> game_function_tables();

// Section rows assembled from function tables: each routine lands in the
// section whose link range holds its address.
class SectionBuilder {
public:
    SectionBuilder(std::span<const SectionLayout> layouts, size_t total_sections);

    // Problems in the tables: a name or an address entered twice, an address
    // no section holds. Empty when the tables are sound.
    std::vector<std::string> add(std::span<const FunctionTable> tables);

    SectionTable table();
    OverlayTable overlays();

private:
    std::vector<CodeSectionEntry> rows_;
    std::vector<std::vector<SectionFunctionEntry>> funcs_;
    size_t total_sections_;
    uint32_t no_overlay_ = 0xFFFFFFFF;
};

// Builds the game's sections from every table and registers them with the
// runtime; a table fault is fatal, naming each problem.
void register_game_sections();

} // namespace game
