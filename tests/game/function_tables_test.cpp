/*
 * Checks the game's function tables, which pair an address with a native routine, in two stages.
 * The section builder turns tables into a section table and reports conflicts as strings; the
 * overlay registry then has to give back the same routine for each address. Only the last test
 * touches the registry, so it alone uses the console fixture.
 */
#include <gtest/gtest.h>

#include "game/sections.h"
#include "recomp/overlays.h"
#include "support/console_fixture.h"

namespace {

void routine_a(uint8_t*, recomp_context* ctx) { ctx->r2 = 1; }
void routine_b(uint8_t*, recomp_context* ctx) { ctx->r2 = 2; }

// Every table of the game, as shipped: one name per address, one address per
// name, every address inside a code section.
TEST(FunctionTables, GameTablesAreConsistent) {
    game::SectionBuilder builder(game::game_sections, game::game_total_sections);
    const auto problems = builder.add(game::game_function_tables());
    // Non-fatal, so one run lists every problem.
    for (const auto& p : problems) ADD_FAILURE() << p;
    const SectionTable table = builder.table();
    EXPECT_EQ(table.num_code_sections, 3u);
    EXPECT_EQ(table.total_num_sections, 11u);
}

TEST(FunctionTables, FaultsAreNamed) {
    const game::GameFunction first[] = {
        {"routine_a", 0x15000000, 8, routine_a},
        {"routine_b", 0x15000010, 8, routine_b},
    };
    const game::GameFunction second[] = {
        {"routine_a", 0x15000020, 8, routine_a},  // the name again, elsewhere
        {"routine_c", 0x15000010, 8, routine_b},  // the address again
        {"routine_d", 0x14000000, 8, routine_b},  // no section holds it
    };
    // Both tables go into one add call because the first two faults are clashes between tables,
    // not within one.
    const game::FunctionTable tables[] = {first, second};
    game::SectionBuilder builder(game::game_sections, game::game_total_sections);
    const auto problems = builder.add(tables);
    // Fatal, since the indexing below would run past the end of a shorter list.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0], "routine_a is entered at 0x15000000 and at 0x15000020");
    EXPECT_EQ(problems[1], "0x15000010 is entered as routine_b and as routine_c");
    EXPECT_EQ(problems[2], "routine_d at 0x14000000 lies in no code section");
}

using GameSections = test::ConsoleFixture;

TEST_F(GameSections, RegisteredTablesAnswerIndirectCalls) {
    game::register_game_sections();
    recomp::overlays::reset_code_sections();
    for (const game::SectionLayout& s : game::game_sections) {
        // The cast turns an address with its top bit set, such as 0x80000000, negative.
        recomp::overlays::load_overlays(s.rom, static_cast<int32_t>(s.ram), s.size);
    }
    for (const game::FunctionTable& table : game::game_function_tables()) {
        for (const game::GameFunction& f : table) {
            EXPECT_EQ(get_function(f.vram), f.func) << f.name;
        }
    }
}

} // namespace
