/*
 * Checks the full-screen flash pass and an entry that draws nothing, by running them on a command
 * list in emulated memory and comparing the appended eight-byte commands or the returned end. The
 * flash level is both the switch and the opacity: 0 appends nothing, another value becomes the
 * alpha of a white rectangle.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/framework/screen_passes.h"
#include "game/framework/state_resets.h"
#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "support/game_fixture.h"

namespace screen_passes_test {

using game::DlCommand;
using game::vaddr;
namespace vr = game::viewport_record;

constexpr vaddr list = 0x80400000, first_view = 0x80410000, second_view = first_view + vr::size;

class ScreenPasses : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        write_u32(game::viewports, first_view);
        // The first box has fractions to show the truncation, and the second differs on all four
        // sides, so taking the wrong view would change the rectangle.
        box(first_view, 10.7f, 20.2f, 282.9f, 196.0f);
        box(second_view, 0.0f, 0.0f, 292.0f, 216.0f);
    }

    void box(vaddr view, float left, float top, float right, float bottom) {
        game::write_f32(rdram, view + vr::left, left);
        game::write_f32(rdram, view + vr::top, top);
        game::write_f32(rdram, view + vr::right, right);
        game::write_f32(rdram, view + vr::bottom, bottom);
    }

    // Reads back the commands from the start of the list up to the returned end; an unchanged end
    // gives an empty vector.
    std::vector<DlCommand> commands(vaddr end) {
        std::vector<DlCommand> out;
        for (vaddr p = list; p < end; p += 8) out.push_back({read_u32(p), read_u32(p + 4)});
        return out;
    }
};

TEST_F(ScreenPasses, FlashCoversTheFirstViewWithItsLevelAsAlpha) {
    write_u8(game::state_data::screen_flash_level, 0x9C);
    const vaddr end = static_cast<vaddr>(call(game::screen_fill_pass, list));
    const std::vector<DlCommand> expected = {
        {0xD9E0FFFE, 0x00000000}, {0xD9FFFFFF, 0x00200004}, {0xE7000000, 0x00000000}, {0xE3000A01, 0x00000000},
        {0xFA000000, 0xFFFFFF9C}, {0xE200001C, 0x00504340}, {0xE3000C00, 0x00000000}, {0xE3000F00, 0x00000000},
        {0xFCFFFFFF, 0xFFFDF6FB},
        // Whole pixels of the box (10, 20)-(282, 196), fractions 0.
        {0xF6000000 | 282u << 14 | 196u << 2, 10u << 14 | 20u << 2},
    };
    EXPECT_EQ(commands(end), expected);
}

TEST_F(ScreenPasses, NoFlashAndTheEmptyEntryAppendNothing) {
    // The marker shows that nothing is written at the cursor, which an unchanged return value
    // alone would not prove.
    write_u32(list, 0xDEADBEEF);
    write_u8(game::state_data::screen_flash_level, 0);
    EXPECT_EQ(static_cast<vaddr>(call(game::screen_fill_pass, list)), list);
    EXPECT_EQ(static_cast<vaddr>(call(game::draw_nothing, list, 0x12345678u)), list);
    EXPECT_EQ(read_u32(list), 0xDEADBEEFu);
}

} // namespace screen_passes_test
