#pragma once
// The current character (slot 2, type 30, no animation table, so every
// move key finds the fallback move) in the middle of a move at the origin,
// on placement 3 whose route has a base and eight points, with the game's
// maths planted and the generator's draws scriptable.
#include <array>
#include <optional>

#include "behaviour_fixture.h"
#include "game/char_behaviours/move_control.h"
#include "game/characters/turning.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace test {

class MoveScene : public Behaviours {
protected:
    static constexpr game::vaddr script_at = 0x80710000;
    static constexpr game::vaddr counts_at = 0x80710300;
    static constexpr game::vaddr routes_at = 0x80710400;
    static constexpr game::vaddr route_at = 0x80710500;
    static constexpr game::vaddr placement_routes = 0x800D2104;
    static constexpr game::vaddr fallback_switch = game::behaviour_frame::move_fallback - 5;

    void SetUp() override {
        namespace cr = game::character_record;
        Behaviours::SetUp();
        draws.emplace(neighbours);
        plant_game_maths(rdram);
        write_f32(game::turning_data::units_per_radian, 32768.0f / 3.14159265f);
        write_f32(game::turning_data::radians_per_unit, 3.14159265f / 32768.0f);
        write_u32(placement_routes, routes_at);
        write_u32(routes_at + 4 * 3, route_at);
        write_u32(game::move_control::placement_route_counts, counts_at);
        write_u8(counts_at + 3, 9);
        c = character(2, 30);
        write_u32(c + cr::move_script, script_at);
        write_u8(c + cr::placement, 3);
    }

    void run(recomp_func_t* op, std::array<uint8_t, 4> ops) {
        write_bytes(game::behaviour_frame::move_operand, {ops[0], ops[1], ops[2], ops[3]});
        call(op);
    }
    // Instructions passed over after the handler (its own 5 bytes not counted).
    int32_t skipped() const {
        namespace cr = game::character_record;
        return (static_cast<int32_t>(game::read_u32(rdram, c + cr::move_script)) - static_cast<int32_t>(script_at)) / 5;
    }
    // A living character of a type in a slot at (x, y, z).
    game::vaddr other(uint32_t slot, uint8_t type, float x = 0.0f, float y = 0.0f, float z = 0.0f) {
        namespace cr = game::character_record;
        const game::vaddr saved = read_u32(game::behaviour_frame::current_character);
        const uint8_t saved_slot = read_u8(game::behaviour_frame::current_character_slot);
        const game::vaddr k = character(slot, type);
        write_u32(game::behaviour_frame::current_character, saved);
        write_u8(game::behaviour_frame::current_character_slot, saved_slot);
        write_u8(k + cr::life, 6);
        write_f32(k + cr::pos[0], x), write_f32(k + cr::pos[1], y), write_f32(k + cr::pos[2], z);
        return k;
    }
    // Route entry e (0 the base, p + 1 point p).
    void route_entry(uint32_t e, int16_t x, int16_t y, int16_t z, uint16_t word = 0) {
        write_u16(route_at + 8 * e, static_cast<uint16_t>(x));
        write_u16(route_at + 8 * e + 2, static_cast<uint16_t>(y));
        write_u16(route_at + 8 * e + 4, static_cast<uint16_t>(z));
        write_u16(route_at + 8 * e + 6, word);
    }
    int16_t route_value(uint32_t e, uint32_t half) { return static_cast<int16_t>(read_u16(route_at + 8 * e + 2 * half)); }

    game::vaddr c = 0;
    std::optional<RandomDraws> draws;
};

} // namespace test
