#pragma once
// The ground of the player movement and character kind tests: a player's
// record in slot 0 with its PlayerState and controller record, the frame's
// timing, and recording fakes for every routine of other subsystems.
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/characters/turning.h"
#include "game/frame.h"
#include "game/player/frame_pass.h"
#include "game/player/player_state.h"
#include "support/game_fixture.h"

namespace test {

class PlayerMovesFixture : public GameFixture {
protected:
    static constexpr game::vaddr state = 0x80700000;
    static constexpr game::vaddr pad = 0x80701000;

    void SetUp() override {
        GameFixture::SetUp();
        r = record(0, 1, 1);
        write_u8(r + game::character_record::player, 0);
        write_u32(r + game::character_record::player_state, state);
        for (uint32_t i = 0; i < game::player_state::size; i += 4) write_u32(state + i, 0);
        write_u32(game::frame_pass_data::current_pad, pad);
        write_u64(pad, 0);
        write_u8(game::character_data::current_slot, 0);
        write_u32(game::character_data::current_character, r);
        frame(2);
    }

    // A zeroed record in `slot` with a class word and a type.
    game::vaddr record(uint32_t slot, uint32_t class_word, uint8_t type) {
        const game::vaddr c = game::character_of_slot(slot);
        for (uint32_t i = 0; i < game::character_record::size; i += 4) write_u32(c + i, 0);
        write_u32(c + game::character_record::class_word, class_word);
        write_u8(c + game::character_record::type, type);
        write_u8(c + game::character_record::player, game::character_record::not_a_player);
        return c;
    }

    // A frame of `ticks` 60 Hz ticks at time scale 1.
    void frame(uint32_t ticks) {
        namespace cf = game::character_frame;
        write_u32(cf::frame_ticks, ticks);
        write_u8(cf::frame_ticks8, static_cast<uint8_t>(ticks / 2));
        write_f32(cf::frame_time, 0.5f * static_cast<float>(ticks));
        write_f32(game::turning_data::frame_factor, 0.5f * static_cast<float>(ticks));
        write_u16(game::turning_data::frame_step, static_cast<uint16_t>(50 * ticks));
    }

    template <typename T>
    T get(game::vaddr at, game::RecordField<T> f) { return game::load(rdram, at, f); }
    template <typename T, typename V>
    void set(game::vaddr at, game::RecordField<T> f, V v) { game::store(rdram, at, f, v); }

    // Fakes giving each routine's declared result, 0.
    template <typename... Routines>
    void fake_all(const Routines&... routines) {
        (neighbours.fake(routines), ...);
    }
    // The first argument words of the calls made to a routine, where its
    // declaration puts them: at most four by default, as many as it takes.
    std::vector<std::vector<uint32_t>> args_of(game::vaddr routine, size_t words = 4) {
        if (const game::RoutineShape* shape = game::declared_routine(routine)) words = std::min<size_t>(words, shape->words);
        std::vector<std::vector<uint32_t>> out;
        for (const NeighbourCall& c : neighbours.calls_to(routine)) out.push_back(declared_words(c, words));
        return out;
    }
    template <game::vaddr A, typename S>
    std::vector<std::vector<uint32_t>> args_of(const game::Routine<A, S>&, size_t words = 4) {
        return args_of(A, words);
    }
    static uint32_t bits(float f) { return game::float_bits(f); }

    game::vaddr r = 0;
};

} // namespace test
