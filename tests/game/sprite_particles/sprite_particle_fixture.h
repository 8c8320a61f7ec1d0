#pragma once
// An emitter particle planted in console memory with every game routine
// entered; the frame's tick count; behaviour-table entries that point at
// recording fakes answering a chosen result.
#include <vector>

#include "game/frame.h"
#include "game/sprite_particles/emitter_particles.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"

namespace test {

class SpriteParticleFixture : public GameFixture {
protected:
    static constexpr game::vaddr particle = 0x80600000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        for (uint32_t i = 0; i < 0x40; i += 4) write_u32(particle + i, 0);
        set_ticks(1);
    }

    void set_ticks(int32_t ticks) {
        write_u32(game::emitter_particle_data::frame_ticks, static_cast<uint32_t>(ticks));
    }

    // Behaviour kind `kind` names a recording fake answering `result`.
    game::vaddr plant_behaviour(uint32_t kind, gpr result) {
        const game::vaddr at = 0x15F00000 + 0x10 * kind;
        write_u32(game::emitter_particle_data::particle_behaviours + 4 * kind, at);
        neighbours.fake(at, result);
        return at;
    }

    // emitter_particle_create answered by a fake that keeps each call's 31
    // argument words.
    void record_particles() {
        neighbours.fake(game::fn::emitter_particle_create, [this](uint8_t* r, recomp_context* c) {
            std::vector<uint32_t> a;
            for (unsigned i = 0; i < 31; i++) a.push_back(game::arg_word(r, c, i));
            made_particles.push_back(a);
        });
    }
    std::vector<std::vector<uint32_t>> made_particles;

    template <typename T, typename V>
    void set(game::RecordField<T> field, V value) { game::store(rdram, particle, field, value); }
    template <typename T>
    T get(game::RecordField<T> field) { return game::load(rdram, particle, field); }
};

} // namespace test
