#pragma once
// Per-type character behaviours on a console with the game's routines
// entered (the movement, turning and maths services run for real) and the
// services whose calls a case checks replaced by recording fakes.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "game/behaviours/block1/character_behaviours.h"
#include "game/characters/motion.h"
#include "game/characters/turning.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/player/player_state.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace test {

namespace cr = game::character_record;
namespace ps = game::player_state;

class CharacterBehaviourFixture : public GameFixture {
protected:
    static constexpr game::vaddr states = 0x80300000;  // PlayerStates, 0x400 apart

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        draws = std::make_unique<RandomDraws>(neighbours);
        write_u32(game::block1_chars_data::frame_ticks, 2);
        write_f32(game::character_frame::frame_time, 1.0f);
        write_f32(game::character_frame::frame_time_inverse, 1.0f);
        write_u8(game::block1_chars_data::frame_steps, 1);
    }

    game::vaddr character(uint32_t slot) { return game::character_of_slot(slot); }
    template <typename T, typename V>
    void put(game::vaddr r, game::RecordField<T> f, V v) { game::store(rdram, r, f, v); }
    template <typename T>
    T get(game::vaddr r, game::RecordField<T> f) { return game::load(rdram, r, f); }
    void put_pos(game::vaddr r, float x, float y, float z) {
        put(r, cr::pos[0], x), put(r, cr::pos[1], y), put(r, cr::pos[2], z);
    }
    // A live character of a type in a slot, with a player state when asked.
    game::vaddr live(uint32_t slot, uint8_t type, bool player = false) {
        const game::vaddr r = character(slot);
        put(r, cr::class_word, 4u);
        put(r, cr::type, type);
        put(r, cr::life, 6);
        put(r, cr::player, player ? slot : cr::not_a_player);
        put(r, cr::scale_x, 1.0f);
        put(r, cr::player_state, player ? states + 0x400 * slot : 0u);
        return r;
    }
    game::vaddr state_of(uint32_t slot) { return states + 0x400 * slot; }

    // The addresses of the recorded calls to any of these, in order.
    std::vector<game::vaddr> order_of(std::initializer_list<game::vaddr> of) {
        std::vector<game::vaddr> out;
        for (const NeighbourCall& call : neighbours.calls()) {
            for (game::vaddr a : of) {
                if (call.vram == a) out.push_back(a);
            }
        }
        return out;
    }
    static float as_float(uint32_t w) { return game::bits_float(w); }

    std::unique_ptr<RandomDraws> draws;
};

} // namespace test

// One suite for every behaviour: each case runs on a console of its own,
// set up by its area's fixture (an area fixture derives from
// CharacterBehaviourFixture).
class CharacterBehaviours : public ::testing::Test {};

#define CHARACTER_TEST(Area, Name)                                        \
    class Area##_##Name : public Area {                                   \
    public:                                                               \
        void TestBody() override;                                         \
        void run() {                                                      \
            SetUp();                                                      \
            if (!::testing::Test::HasFatalFailure()) TestBody();          \
            TearDown();                                                   \
        }                                                                 \
    };                                                                    \
    TEST_F(CharacterBehaviours, Area##_##Name) { Area##_##Name().run(); } \
    void Area##_##Name::TestBody()
