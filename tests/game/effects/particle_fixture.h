#pragma once
// A particle planted in console memory with every game routine entered and
// the game's maths planted; recording fakes of the object lists and world
// queries; routine-table entries that point at recording fakes answering a
// chosen result.
#include "game/behaviours/common/entities.h"
#include "game/characters/character_frame.h"
#include "game/effects/particles.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"

namespace test {

class ParticleFixture : public GameFixture {
protected:
    static constexpr game::vaddr particle = 0x80600000;  // 0x200 bytes, payload included
    static constexpr game::vaddr body = particle + game::particle::body;
    static constexpr game::vaddr group = 0x80600400, asset = 0x80600420;
    static constexpr game::vaddr group_list = 0x06001000;  // the group's display list

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        neighbours.fake_all(game::fn::object_destroy, game::fn::object_broadcast_classes);
        neighbours.fake(game::fn::pos_in_world_bounds, 1);
        for (uint32_t i = 0; i < 0x200; i += 4) write_u32(particle + i, 0);
        game::store(rdram, particle, game::particle::group, group);
        write_u32(group, asset);
        write_u32(asset, group_list);
        game::store(rdram, particle, game::particle::inverse_impact_speed, 1.0f);
        set_frame(1, 1.0f);
    }

    void set_frame(int32_t ticks, float time) {
        write_u32(game::character_frame::frame_ticks, static_cast<uint32_t>(ticks));
        write_f32(game::character_frame::frame_time, time);
    }

    // Entry `index` of a routine table names a recording fake answering
    // `result`; the fake's address is returned for calls_to.
    game::vaddr plant_routine(game::vaddr table, uint32_t index, gpr result = 1) {
        const game::vaddr at = 0x15F00000 + 0x10 * next_fake_++;
        write_u32(table + 4 * index, at);
        neighbours.fake(at, result);
        return at;
    }

    template <typename T, typename V>
    void set(game::RecordField<T> field, V value) { game::store(rdram, body, field, value); }
    template <typename T>
    T get(game::RecordField<T> field) { return game::load(rdram, body, field); }
    void set_vec(uint32_t offset, game::Vec3 v) { game::write_vec3(rdram, body + offset, v); }
    game::Vec3 vec(uint32_t offset) { return game::read_vec3(rdram, body + offset); }
    uint8_t state() { return game::load(rdram, particle, game::particle::contact_state); }

    bool destroyed() const { return neighbours.count(game::fn::object_destroy) != 0; }

private:
    uint32_t next_fake_ = 0;
};

} // namespace test
