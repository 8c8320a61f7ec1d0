#pragma once
// A console for the screen effects: four view records (view 0 the full
// 320 × 240 screen, views 1 to 3 its lower half and two quarters), the
// game's maths planted, every game routine entered, and readers of the
// commands written.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/kernel/scheduler.h"
#include "support/display_list_decoder.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"

namespace test {

struct Command {
    uint32_t w0, w1;
    friend bool operator==(const Command&, const Command&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Command& c) {
    return out << describe_command(c.w0, c.w1);
}

class ScreenFx : public GameFixture {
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

    std::vector<Command> commands(game::vaddr from, game::vaddr to) {
        std::vector<Command> out;
        for (game::vaddr a = from; a < to; a += 8) out.push_back({read_u32(a), read_u32(a + 4)});
        return out;
    }
    std::vector<Command> commands(game::vaddr to) { return commands(list, to); }
    // The commands with this opcode.
    static std::vector<Command> only(const std::vector<Command>& all, uint8_t opcode) {
        std::vector<Command> out;
        for (const Command& c : all) {
            if (c.w0 >> 24 == opcode) out.push_back(c);
        }
        return out;
    }
};

} // namespace test
