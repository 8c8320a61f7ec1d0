#pragma once
// A console for the handler objects, view shakes and quad effects: every
// game routine entered over the real heap and object lists (no walk open),
// the frame's ticks and time at one, and fakes at made-up addresses for the
// routines game-data tables name.
#include <vector>

#include "game/modes/object_lists.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"

namespace test {

class EffectObjectsFixture : public GameFixture {
protected:
    static constexpr game::vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4, frame_parity = 0x800BE9C0;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        start_game_heap(rdram, &ctx, neighbours, 0x20000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        neighbours.clear_calls();
    }

    // A fake entered at the next made-up address.
    game::vaddr routine(Neighbours::Body body) {
        const game::vaddr at = 0x15AB0000 + 0x100 * next_routine_++;
        neighbours.fake(at, std::move(body));
        return at;
    }
    game::vaddr routine(gpr result = 0) {
        return routine([result](uint8_t*, recomp_context* c) { c->r2 = result; });
    }

    // The objects of a list, head first.
    std::vector<game::vaddr> list(uint32_t group, uint32_t cls) {
        std::vector<game::vaddr> out;
        for (game::vaddr o = read_u32(game::object_list_head(group, cls)); o != 0 && out.size() < 64;
             o = read_u32(o + game::listed_object::next)) {
            out.push_back(o);
        }
        return out;
    }

    int8_t cursor_count() { return static_cast<int8_t>(read_u8(game::object_data::object_cursor_count)); }

private:
    uint32_t next_routine_ = 0;
};

} // namespace test
