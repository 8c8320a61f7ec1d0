#include <gtest/gtest.h>

#include "game/kernel/fatal.h"
#include "support/game_fixture.h"

namespace {

using game::FatalCode;

// The codes run in table order from 50; a slip in the list moves every
// later one.
static_assert(static_cast<uint32_t>(FatalCode::DODOWNLOAD_SIZE_MISMATCH) == 54);
static_assert(static_cast<uint32_t>(FatalCode::ZERO_SIZE_LEVEL_INFO_DOWNLOAD) == 55);
static_assert(static_cast<uint32_t>(FatalCode::HEAP_RAN_OUT_OF_MEMORY) == 66);
static_assert(static_cast<uint32_t>(FatalCode::HEAP_BLOCK_ERROR) == 67);
static_assert(static_cast<uint32_t>(FatalCode::INVALID_TEXTURE_NUMBER) == 70);
static_assert(static_cast<uint32_t>(FatalCode::GFX_LIST_CHECK) == 90);
static_assert(static_cast<uint32_t>(FatalCode::DISPLAY_LIST_BAD_COMMAND) == 91);
static_assert(game::fatal_word(FatalCode::HEAP_RAN_OUT_OF_MEMORY) == 0x0C000042);
static_assert(game::fatal_word(FatalCode::DODOWNLOAD_SIZE_MISMATCH) == 0x0C000036);
static_assert(game::fatal_word(FatalCode::GFX_LIST_CHECK) == 0x0C00005A);
static_assert(game::phase_word(game::RunPhase::draw_chars, 25) == 0x02000019);

TEST(RunPhase, CrashMessageEntries) {
    struct Row {
        uint32_t word;
        int entry;
    };
    const Row rows[] = {
        {0x00000000, 0},   // "Non"
        {0x01000007, 1},   // a phase with a detail
        {0x0F000004, 15},
        {0x0C000000, 12},  // phase 12 without a fatal code
        {0x0C000032, 16},  // code 50, the first fatal name
        {0x0C000037, 21},
        {0x0C00005A, 56},  // code 90, the last name
        {0x0C00005B, 57},  // code 91: the terminating 0 word
        {0x0C00005C, 12},
        {0x10000000, -1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(game::crash_message_entry(r.word), r.entry) << std::hex << r.word;
    }
}

using RaiseFatal = test::GameFixture;

TEST_F(RaiseFatal, StoresTheCodeAndNamesTheRaiser) {
    const auto stop = stop_of([&] { game::raise_fatal(rdram, &ctx, FatalCode::ZERO_SIZE_LEVEL_INFO_DOWNLOAD, 0x15002FB4); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(read_u32(game::run_phase), 0x0C000037u);
    EXPECT_EQ(stop->trap, 0x150AD770u);
    EXPECT_EQ(stop->caller, 0x15002FB4u);
}

} // namespace
