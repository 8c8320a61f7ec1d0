// Ring and pulse particles over a recording particle creator: lifetimes that
// make nothing and draw nothing, free and level rings, the alpha's
// truncation, the state each keeps in its payload, and the ring's motion from
// its first frame to the frame that ends it.
#include <cmath>

#include "game/effects/particles.h"
#include "piece_burst_fixture.h"

namespace ring_particles_test {

using game::float_bits;
namespace ptl = game::particle_template;
constexpr game::vaddr frame_time = 0x800BE9A4;

class RingParticles : public PieceBurstFixture {
protected:
    static constexpr vaddr position = 0x80600380;
    void SetUp() override {
        PieceBurstFixture::SetUp();
        creator(game::fn::particle_spawn_simple.address, ptl::size);
        game::write_vec3(rdram, position, {1.0f, 2.0f, 3.0f});
        // Spins: range 0 and minimums 7 (first axis), 8 (level), 9 (third axis).
        const float spins[6] = {0.0f, 7.0f, 0.0f, 8.0f, 0.0f, 9.0f};
        for (uint32_t i = 0; i < 6; i++) write_f32(game::piece_burst_data::ring_spins + 4 * i, spins[i]);
        const float pulse[5] = {6.0f, 0.0f, 3.0f, 0.0f, 4.0f};
        for (uint32_t i = 0; i < 5; i++) write_f32(game::piece_burst_data::pulse_constants + 4 * i, pulse[i]);
    }
    vaddr ring(float lifetime, float growth, float alpha, float height) {
        return U32(call(game::particle_ring_spawn, position, float_bits(lifetime), float_bits(growth),
                        float_bits(alpha), float_bits(height), 0x1FEu, 5u));
    }
    vaddr pulse(float lifetime) {
        return U32(call(game::pulse_particle_spawn, position, float_bits(lifetime), float_bits(12.0f),
                        float_bits(180.0f), 0x1FEu, 5u));
    }
    std::vector<uint8_t> made(size_t i = 0) { return records[game::fn::particle_spawn_simple.address].at(i); }
    static std::vector<float> vec(const std::vector<uint8_t>& r, uint32_t at) {
        return {real(r, at), real(r, at + 4), real(r, at + 8)};
    }
};

TEST_F(RingParticles, LifetimesNotAboveZeroMakeNothingAndDrawNothing) {
    for (float lifetime : {0.0f, -1.0f}) {
        EXPECT_EQ(ring(lifetime, 1.0f, 255.0f, 0.0f), 0u);
        EXPECT_EQ(pulse(lifetime), 0u);
    }
    EXPECT_EQ(draws->order(), "");
    EXPECT_EQ(neighbours.count(game::fn::particle_spawn_simple), 0u);
}

TEST_F(RingParticles, FreeRingsTumbleAboutTheOuterAxesAndLevelRingsTurnUpright) {
    draws->script_unit({0.25f, 0.5f, 0.75f});
    ASSERT_NE(ring(2.0f, 4.0f, 255.0f, 0.0f), 0u);
    EXPECT_EQ(draws->order(), "RRRRR") << "three turns, two spins";
    const auto free_ring = made();
    EXPECT_EQ(vec(free_ring, ptl::angles), (std::vector<float>{90.0f, 180.0f, 270.0f}));
    EXPECT_EQ(vec(free_ring, ptl::spin), (std::vector<float>{7.0f, 0.0f, 9.0f}));
    EXPECT_EQ(real(free_ring, ptl::height.offset), 0.0f);

    draws->clear();
    draws->script_unit({0.5f});
    ASSERT_NE(ring(2.0f, 4.0f, 255.0f, 5.0f), 0u);
    EXPECT_EQ(draws->order(), "RR");
    const auto level = made(1);
    EXPECT_EQ(vec(level, ptl::angles), (std::vector<float>{0.0f, 180.0f, 0.0f}));
    EXPECT_EQ(vec(level, ptl::spin), (std::vector<float>{0.0f, 8.0f, 0.0f}));
    EXPECT_EQ(real(level, ptl::height.offset), 5.0f);
    for (const auto& r : {free_ring, level}) {
        EXPECT_EQ(half(r, ptl::sprite.offset), 84);
        EXPECT_EQ(word(r, ptl::flags.offset), 0x100140u);
        EXPECT_EQ(r[ptl::motion.offset], 15);
        EXPECT_EQ(vec(r, ptl::position), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    }
    const auto c = neighbours.calls_to(game::fn::particle_spawn_simple).at(0);
    EXPECT_EQ((std::vector<uint32_t>{c.u32("light_sets"), c.u32("light_word"), c.u32("payload"), c.u32("tag"), c.u32("group")}),
              (std::vector<uint32_t>{0, 0, 24, 0xFE, 5}));
}

TEST_F(RingParticles, TheRingGrowsFadesAndEndsAfterItsLifetime) {
    const vaddr p = ring(2.0f, 4.0f, 200.5f, 0.0f);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(made()[ptl::alpha.offset], 200) << "200.5 truncated";
    const vaddr state = p + game::particle::payload, body = p + game::particle::body;
    EXPECT_EQ(read_f32(state + 0x04), 2.0f);
    EXPECT_EQ(read_f32(state + 0x10), 200.5f / 4.0f);
    EXPECT_EQ(read_u8(state + 0x14), 0);
    // The creator's copy of the template stands in for the particle's.
    for (uint32_t i = 0; i < ptl::size; i++) write_u8(body + i, made()[i]);
    // Half a unit of time a frame: the elapsed time and the spins move by the
    // frame time, not by one a frame.
    write_f32(frame_time, 0.5f);
    struct Step {
        float size;
        uint8_t alpha;
        uint32_t alive;
    };
    // Sizes √t × 4 and alphas 200.5 − 50.125 × t × t at t = 0 .. 2; t reaches
    // T = 2 exactly (still alive), then 2.5 > T ends it.
    const Step steps[] = {{0.0f, 200, 1},
                          {std::sqrt(0.5f) * 4.0f, 187, 1},
                          {4.0f, 150, 1},
                          {std::sqrt(1.5f) * 4.0f, 87, 1},
                          {std::sqrt(2.0f) * 4.0f, 0, 0}};
    for (const Step& s : steps) {
        EXPECT_EQ(U32(call(game::ring_particle_motion, p)), s.alive);
        EXPECT_EQ(read_f32(body + ptl::width.offset), s.size);
        EXPECT_EQ(read_f32(body + ptl::height.offset), s.size) << "a free ring grows both ways";
        EXPECT_EQ(read_u8(body + ptl::alpha.offset), s.alpha);
    }
    // The spins were applied by the four frames that kept it, 9 × 0.5 each.
    EXPECT_FLOAT_EQ(read_f32(body + ptl::angles + 8), real(made(), ptl::angles + 8) + 4 * 9.0f * 0.5f);

    // A level ring keeps its height.
    write_u8(state + 0x14, 1);
    write_f32(state, 1.0f);
    write_f32(body + ptl::height.offset, 5.0f);
    call(game::ring_particle_motion, p);
    EXPECT_EQ(read_f32(body + ptl::height.offset), 5.0f);
}

TEST_F(RingParticles, PulsesKeepTheirStateAndRefusalsReturnZero) {
    const vaddr p = pulse(3.0f);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(draws->order(), "RRRRR");
    const vaddr state = p + game::particle::payload;
    EXPECT_EQ(read_f32(state + 0x00), 3.0f);
    EXPECT_EQ(read_f32(state + 0x04), 12.0f);
    EXPECT_EQ(read_f32(state + 0x08), 180.0f);
    EXPECT_EQ(read_f32(state + 0x0C), 0.0f);
    EXPECT_EQ(read_f32(state + 0x10), 6.0f / 3.0f);
    EXPECT_EQ(half(made(), ptl::sprite.offset), 85);
    EXPECT_EQ(made()[ptl::motion.offset], 18);
    EXPECT_EQ(made()[ptl::alpha.offset], 255);
    EXPECT_EQ(vec(made(), ptl::spin), (std::vector<float>{3.0f, 0.0f, 4.0f}));
    EXPECT_EQ(neighbours.calls_to(game::fn::particle_spawn_simple).at(0).u32("payload"), 20u);

    creator(game::fn::particle_spawn_simple.address, ptl::size, {0});
    records.clear();
    EXPECT_EQ(pulse(3.0f), 0u);
    EXPECT_EQ(read_f32(made_objects + object_stride * next_object + game::particle::payload), 0.0f)
        << "no state for a refused particle";
    EXPECT_NE(ring(3.0f, 1.0f, 10.0f, 0.0f), 0u);
}

} // namespace ring_particles_test
