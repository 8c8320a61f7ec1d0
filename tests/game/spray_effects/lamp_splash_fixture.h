#pragma once
// A console for the lamp, splash, pulsing, sprite-hook and bobbing
// routines: the game's routines and maths entered, the shared generator
// scripted, one tick of frame time, and a recording particle creator that
// copies each template into a particle of its own arena (or refuses).
#include <optional>
#include <vector>

#include "game/behaviours/common/angles.h"
#include "game/effects/particles.h"
#include "game/frame.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"
#include "game/modes/object_lists.h"

namespace test {

class LampSplashFixture : public GameFixture {
protected:
    using vaddr = game::vaddr;
    using Bytes = std::vector<uint8_t>;
    static constexpr vaddr frame_time = 0x800BE9A4, frame_ticks = 0x800BE9E4;
    static constexpr vaddr particles = 0x80500000;
    static constexpr uint32_t particle_stride = 0x400;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        draws.emplace(neighbours);
        set_frame(1, 1.0f);
        write_f32(game::behaviour_angle_data::wrap_span, 360.0f);
        neighbours.fake(game::fn::object_destroy);
    }

    void set_frame(int32_t ticks, float time) {
        write_u32(frame_ticks, static_cast<uint32_t>(ticks));
        write_f32(frame_time, time);
    }

    // particle_spawn_simple made a recording creator: the template of every
    // call is kept; unless refused, a particle of class 25 holds a copy.
    void fake_particles() {
        neighbours.fake(game::fn::particle_spawn_simple, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::particle_spawn_simple);
            templates.push_back(block(rd, received.address("source"), game::particle_template::size));
            if (refuse_particles) {
                cx->r2 = 0;
                return;
            }
            const vaddr p = particles + particle_stride * made_particles++;
            for (uint32_t i = 0; i < particle_stride; i++) game::write_u8(rd, p + i, 0xAA);
            game::write_u8(rd, p, game::particle::class_default);
            game::write_u8(rd, p + 1, static_cast<uint8_t>(received.u32("group")));
            game::write_u8(rd, p + 0x0C, static_cast<uint8_t>(received.u32("tag")));
            for (uint32_t i = 0; i < game::particle_template::size; i++)
                game::write_u8(rd, p + 0x10 + i, templates.back()[i]);
            cx->r2 = game::reg_of(p);
        });
    }

    static Bytes block(uint8_t* rd, vaddr at, uint32_t n) {
        Bytes b(n);
        for (uint32_t i = 0; i < n; i++) b[i] = game::read_u8(rd, at + i);
        return b;
    }
    static uint32_t be32(const Bytes& b, uint32_t at) {
        return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
    }
    static int16_t be16(const Bytes& b, uint32_t at) { return static_cast<int16_t>(b.at(at) << 8 | b.at(at + 1)); }
    static float bef(const Bytes& b, uint32_t at) { return game::bits_float(be32(b, at)); }
    static uint32_t f(float v) { return game::float_bits(v); }
    int16_t read_s16(vaddr a) { return static_cast<int16_t>(read_u16(a)); }
    vaddr particle(uint32_t n) const { return particles + particle_stride * n; }

    std::optional<RandomDraws> draws;
    std::vector<Bytes> templates;
    uint32_t made_particles = 0;
    bool refuse_particles = false;
};

} // namespace test
