#pragma once
// The screen effects' suite: four view records (view 0 the full
// 320 × 240 screen, views 1 to 3 its lower half and two quarters), the
// game's maths planted, every game routine entered, and readers of the
// commands written.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/kernel/scheduler.h"
#include "game/menus/iris.h"
#include "game/menus/screen_fades.h"
#include "hud/sprite_fixture.h"
#include "support/display_list_decoder.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"

namespace test {

class ScreenFades : public GameFixture {
protected:
    static constexpr game::vaddr list = 0x80300000;
    static constexpr game::vaddr records = 0x80310000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        write_u32(game::viewports, records);
        view(0, 0, 0, 320, 240);
        view(1, 0, 120, 320, 120);
        view(2, 0, 0, 160, 120);
        view(3, 160, 0, 160, 120);
        write_u32(game::last_view_index, 0);
        write_u32(game::frame_ticks, 1);
    }

    // View v's record: its box and the halves and centre derived from it.
    void view(uint32_t v, float left, float top, float width, float height) {
        namespace vr = game::viewport_record;
        const game::vaddr r = records + vr::size * v;
        const std::pair<uint32_t, float> fields[] = {
            {vr::width, width}, {vr::height, height}, {vr::half_width, width / 2}, {vr::half_height, height / 2},
            {vr::left, left}, {vr::right, left + width}, {vr::top, top}, {vr::bottom, top + height},
            {vr::centre_x, left + width / 2}, {vr::centre_y, top + height / 2}, {vr::scale_x, 1.0f},
            {vr::scale_y, 1.0f},
        };
        for (const auto& [offset, value] : fields) write_f32(r + offset, value);
    }

    std::vector<Words> commands(game::vaddr from, game::vaddr to) {
        std::vector<Words> out;
        for (game::vaddr a = from; a < to; a += 8) out.push_back({read_u32(a), read_u32(a + 4)});
        return out;
    }
    std::vector<Words> commands(game::vaddr to) { return commands(list, to); }
    // The commands with this opcode.
    static std::vector<Words> only(const std::vector<Words>& all, uint8_t opcode) {
        std::vector<Words> out;
        for (const Words& c : all) {
            if (c.w0 >> 24 == opcode) out.push_back(c);
        }
        return out;
    }

    // Fades.
    void start(uint32_t rgb, int32_t duration, int32_t kind, uint32_t channel = 0) {
        call(game::fade_start, rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF, duration, kind, channel);
    }
    int32_t level(uint32_t c = 0) { return S32(call(game::fade_level, c)); }
    bool done(uint32_t c = 0) { return call(game::fade_is_done, c) != 0; }
    // One frame of the per-view frame work: the fade moves on only while it
    // is not done and the game is not paused.
    void frame(uint32_t c = 0) {
        if (!done(c) && read_u8(game::game_paused) == 0) call(game::fade_tick, c);
    }
    // The primitive colour word of the fill a draw wrote, or nothing.
    std::vector<uint32_t> drawn_colour(recomp_func_t* draw, uint32_t view) {
        const game::vaddr end = U32(call(draw, list, view));
        std::vector<uint32_t> out;
        for (const Words& c : only(commands(end), 0xFA)) out.push_back(c.w1);
        if (end != list) {
            EXPECT_EQ(commands(end).size(), 5u);
        }
        return out;
    }
    std::vector<uint32_t> pulse_colour() {
        const game::vaddr end = U32(call(game::screen_pulse_draw, list));
        std::vector<uint32_t> out;
        for (const Words& c : only(commands(end), 0xFA)) out.push_back(c.w1);
        return out;
    }
};

} // namespace test
