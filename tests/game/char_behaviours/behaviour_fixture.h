#pragma once
// Characters in their slots with an AnimState, the behaviour tables of game
// data planted by the tests, and recording handlers at addresses of their own.
#include <functional>
#include <vector>

#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_record.h"
#include "support/behaviour_scripts.h"
#include "support/game_fixture.h"

namespace test {

class Behaviours : public GameFixture {
protected:
    static constexpr game::vaddr data_at = 0x80700000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
    }

    game::vaddr character(uint32_t slot, uint8_t type) {
        namespace cr = game::character_record;
        const game::vaddr c = game::character_of_slot(slot);
        for (uint32_t i = 0; i < cr::size; i += 4) write_u32(c + i, 0);
        write_u32(c + cr::class_word, 4);
        write_u8(c + cr::type, type);
        const game::vaddr a = 0x80780000 + 0x400 * slot;
        write_u32(c + cr::anim_state, a);
        write_u32(a + game::anim_state::data_key, 0x80001000);
        write_u32(game::behaviour_frame::current_character, c);
        write_u8(game::behaviour_frame::current_character_slot, static_cast<uint8_t>(slot));
        return c;
    }

    // A handler at its own address, entered in a table slot.
    game::vaddr handler(game::vaddr table, uint32_t index, Neighbours::Body body) {
        const game::vaddr at = 0x15FD0000 + (table & 0xFFF) * 0x10 + 0x10 * index;
        write_u32(table + 4 * index, at);
        neighbours.fake(at, std::move(body));
        return at;
    }
};

} // namespace test
