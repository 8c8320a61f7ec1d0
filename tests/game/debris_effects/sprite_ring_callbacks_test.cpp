// The sprite callbacks: the ring emitter's wobble and its owed effects, the
// opposed scale pulse, and the upright quad in a view's scratch half.
#include <cmath>
#include <numbers>
#include <vector>

#include "behaviours/object_family_fixture.h"
#include "game/debris_effects/ambient_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/screen_globals.h"
#include "support/guarded_scratch.h"
#include "support/random_draws.h"
#include "game/behaviours/common/angles.h"
#include "game/debris_effects/random_effects.h"

namespace sprite_ring_callbacks_test {

using game::vaddr;
namespace re = game::ring_emitter;
namespace sp = game::scale_pulse;
namespace cs = game::callback_sprite;
namespace sd = game::sprite_callback_data;

constexpr vaddr sprite = 0x80570000, scratch = 0x80590000;
constexpr vaddr frame_time = 0x800BE9A4;

// Plants one sprite and a set of round tuning values, then lets each test call a sprite callback
// and read back the sprite's fields. The cosine is faked with a true wave, the burst routine only
// records, and the random draws are scripted, so each expected number can be worked out by hand.
class SpriteRingCallbacks : public HandlerObjects {
protected:
    void SetUp() override {
        HandlerObjects::SetUp();
        // A byte angle has 256 steps to the turn, so 64 gives 0 and 128 gives -1, and the mask
        // wraps larger angles. The result goes into f0, the register in which a float is returned.
        neighbours.fake(game::fn::cos_byte_angle, [this](uint8_t*, recomp_context* c) {
            const float turn = 2 * std::numbers::pi_v<float> / 256;
            c->f0.fl =
                std::cos(static_cast<float>(neighbours.last(game::fn::cos_byte_angle).u32("angle") & 0xFF) * turn);
        });
        neighbours.fake(game::fn::effect_burst_random);
        draws = std::make_unique<test::RandomDraws>(neighbours);
        // Zeroes the sprite so that a test sets only the fields it cares about. The ring test
        // relies on this for the second phase, whose speed it never sets and which stays at 100.
        for (uint32_t i = 0; i < 0x180; i += 4) write_u32(sprite + i, 0);
        // An unusual value that can be recognised when it turns up again among the burst's
        // arguments.
        write_u8(sprite + 0x0C, 0x21);
        write_u8(sprite + 0x01, 1);
        game::write_vec3(rdram, sprite + cs::position, {100.0f, 50.0f, 200.0f});
        write_f32(frame_time, 1.0f);
        write_f32(sd::rate_base, 1.5f);
        // With no random part the rate is just its base; the ring test raises this to bring the
        // draw into play.
        write_f32(sd::rate_random, 0.0f);
        write_f32(sd::size_per_factor, 2.0f);
        write_f32(sd::resize_offset, 1.0f);
        write_f32(sd::resize_scale, 0.01f);
        write_f32(sd::fall_scale, 2.0f);
    }
    std::unique_ptr<test::RandomDraws> draws;
};

TEST_F(SpriteRingCallbacks, TheRingEmitterWobblesAndThrowsOffWhatItOwes) {
    const float turn = 2 * std::numbers::pi_v<float> / 256;
    // The same wave as the faked cosine, so expected values match it closely. The mask also makes
    // a negative angle work: 16 - 64 wraps to 208.
    const auto wave = [&](uint32_t a) { return std::cos(static_cast<float>(a & 0xFF) * turn); };
    game::store(rdram, sprite, re::phase1, uint8_t{60});
    game::store(rdram, sprite, re::speed1, int8_t{4});  // 64 after one tick: the full amplitude
    game::store(rdram, sprite, re::phase2, uint8_t{100});
    game::store(rdram, sprite, re::width_amplitude, 0.5f);
    game::store(rdram, sprite, re::height_amplitude, 0.25f);
    game::store(rdram, sprite, re::base, 1.0f);
    game::store(rdram, sprite, re::kind, uint8_t{9});
    game::store(rdram, sprite, re::accumulator, 1.0f);
    // Owed: 1.0 + (1.5 + 0.5 x 2.0) x 0.5 = 2.25, so two effects and a quarter
    // left; a rate drawn into the time's product, or no time, owes otherwise.
    write_f32(sd::rate_random, 2.0f);
    write_f32(frame_time, 0.5f);
    // The first unit value goes to the rate. Each effect then takes three, the first being its
    // fraction of the ring's radius: 0.5 for the first effect and 0.2 for the second.
    draws->script_unit({0.5f, 0.5f, 0.5f, 0.5f, 0.2f, 0.0f, 0.0f});
    // Two integers for each effect, an angle and then a lifetime draw. The second effect gets
    // angle 0x10, and its 51 wraps to 0, which gives the shortest lifetime of 150.
    draws->script_u32({0x140, 25, 0x10, 51});
    EXPECT_EQ(call(game::sprite_ring_emitter_update, sprite), 1u);
    EXPECT_EQ(game::load(rdram, sprite, re::phase1), 64u);
    // Phase 64 is the peak of the wave, so the width is 1.0 + 0.5 = 1.5.
    EXPECT_EQ(game::load(rdram, sprite, cs::width), 1.5f);
    const float length = 0.25f * wave(100 - 64) + 1.0f;
    EXPECT_NEAR(game::load(rdram, sprite, cs::length), length, 1e-6f) << "the height amplitude on the second phase";
    // One draw for the rate, then the same five for each effect. The literals are split to show
    // those groups and join into one string.
    EXPECT_EQ(draws->order(), "R" "URURR" "URURR");
    EXPECT_EQ(game::load(rdram, sprite, re::accumulator), 0.25f);
    const float mean = (1.5f + length) * 0.5f;
    const auto calls = neighbours.calls_to(game::fn::effect_burst_random);
    ASSERT_EQ(calls.size(), 2u);
    const auto& c = calls[0];
    EXPECT_EQ(c.u32("colour_set"), 9u);
    EXPECT_NEAR(c.f32("size"), mean * 2.0f, 1e-5f) << "the mean factor x 2";
    // With a draw of 0.5 this comes to 78 x 0.01 = 0.78, and the one for scalar_e below to (12.5 -
    // 50) x 2 = -75.
    EXPECT_NEAR(c.f32("scalar_d"), (0.5f * 154 + 1) * 0.01f, 1e-6f);
    EXPECT_EQ(c.f32("drag"), 1.0f);
    EXPECT_NEAR(c.f32("scalar_e"), (0.5f * 25 - 50) * 2, 1e-4f);
    EXPECT_EQ(test::declared_words(c, 7, 14), (std::vector<uint32_t>{175, 155, 175, 1, 1, 0x21, 1}))
        << "150 + 25 mod 51; 255 / 175";
    EXPECT_EQ(calls[1].u32("lifetime"), 150u);
    // The second effect's point (the same stack slot): angle 16 at a fifth of
    // the ring's radius, the angle's wave on x and the wave a quarter turn
    // back on z, 3.5 below the sprite.
    const float d = 0.2f * (mean * 500.0f);
    const game::Vec3 last = game::read_vec3(rdram, calls[1].address("position"));
    EXPECT_NEAR(last.x, 100.0f + wave(16) * d, 1e-3f);
    EXPECT_EQ(last.y, 46.5f);
    EXPECT_NEAR(last.z, 200.0f + wave(16 - 64) * d, 1e-3f);

    // Exactly 1.0 owed throws off nothing; the fraction stays.
    neighbours.clear_calls();
    // The time is still 0.5 from above and the draw is 0, so the rate of 2.0 owes 2.0 x 0.5 = 1.0.
    // An effect is thrown off only while more than 1.0 is owed.
    game::store(rdram, sprite, re::accumulator, 0.0f);
    write_f32(sd::rate_base, 2.0f);
    draws->script_unit({0.0f});
    call(game::sprite_ring_emitter_update, sprite);
    EXPECT_EQ(neighbours.count(game::fn::effect_burst_random), 0u);
    EXPECT_EQ(game::load(rdram, sprite, re::accumulator), 1.0f);
}

// Two ticks at speed 32 take the phase from 0 to 64, the peak of the wave. The x scale rises to
// 1.0 + 0.5 = 1.5 while the y scale drops from its base to 2.0 - 0.25 = 1.75.
TEST_F(SpriteRingCallbacks, TheScalePulsePullsTheTwoScalesApart) {
    game::store(rdram, sprite, sp::phase, uint8_t{0});
    game::store(rdram, sprite, sp::speed, int8_t{32});
    game::store(rdram, sprite, sp::x_amplitude, 0.5f);
    game::store(rdram, sprite, sp::y_amplitude, 0.25f);
    write_f32(sd::pulse_y_base, 2.0f);
    write_u32(game::behaviours_at::frame_ticks, 2);
    EXPECT_EQ(call(game::sprite_scale_pulse, sprite), 1u);
    EXPECT_EQ(game::load(rdram, sprite, sp::phase), 64u);
    EXPECT_EQ(game::load(rdram, sprite, cs::x_scale), 1.5f);
    EXPECT_EQ(game::load(rdram, sprite, cs::y_scale), 1.75f);
}

TEST_F(SpriteRingCallbacks, TheUprightQuadStandsOnItsPointFacingTheViewsYaw) {
    game::write_vec3(rdram, sprite + cs::position, {10.0f, 20.0f, 30.0f});
    game::store(rdram, sprite, cs::width, 2.0f);
    game::store(rdram, sprite, cs::x_scale, 1.5f);
    game::store(rdram, sprite, cs::length, 4.0f);
    game::store(rdram, sprite, cs::y_scale, 2.0f);
    // Each word of the four 16-byte vertices is different, so a copied word shows which offset it
    // came from.
    for (uint32_t i = 0; i < 64; i += 4) write_u32(sprite + cs::vertices + i, 0x11223344u + i);
    // Only view 1's sine and cosine are set, matching the view passed in the first call.
    write_f32(sd::yaw_sines + 4, 0.6f);
    write_f32(sd::yaw_cosines + 4, 0.8f);
    write_u8(game::frame_parity, 1);
    // A fresh block takes the vertex template in both halves.
    const vaddr half = U32(call(game::upright_billboard_quad, sprite, 1u));
    ASSERT_NE(half, 0u);
    const vaddr block = read_u32(sprite + cs::scratch_slots + 4);
    EXPECT_EQ(half, block) << "parity 1 writes the first half";
    // The other half holds the template too, although this call places its vertices in the first
    // half only.
    EXPECT_EQ(read_u32(block + 64 + 12), 0x11223344u + 12);
    EXPECT_EQ(read_u32(half + 12), 0x11223344u + 12) << "colours kept";
    // The half width is 2.0 x 1.5 = 3, turned by the yaw to 2.4 on x and 1.8 on z, and the height
    // is 4.0 x 2.0 = 8. Coordinates are cut and not rounded: 12.4 and 7.6 become 12 and 7, 28.2
    // and 31.8 become 28 and 31.
    const int16_t want[4][3] = {{12, 20, 28}, {7, 20, 31}, {7, 28, 31}, {12, 28, 28}};
    for (uint32_t i = 0; i < 4; i++) {
        for (uint32_t k = 0; k < 3; k++) {
            EXPECT_EQ(static_cast<int16_t>(read_u16(half + 16 * i + 2 * k)), want[i][k]) << "vertex " << i;
        }
        // The template left a nonzero value here, so a zero proves that the routine wrote it.
        EXPECT_EQ(read_u16(half + 16 * i + 6), 0u);
    }
    // A negative length hangs the quad down; a planted block is not refilled.
    test::GuardedScratch guard(rdram, sprite + cs::scratch_slots, 0, scratch, cs::quad_bytes, 1);
    game::store(rdram, sprite, cs::length, -4.0f);
    const vaddr h = U32(call(game::upright_billboard_quad, sprite, 0u));
    EXPECT_EQ(h, guard.current());
    // The third vertex is an upper corner: 20 - 4.0 x 2.0 = 12, now below the sprite's point.
    EXPECT_EQ(static_cast<int16_t>(read_u16(h + 32 + 2)), 12);
    EXPECT_NE(read_u32(h + 12), 0x11223344u + 12);
    EXPECT_TRUE(guard.intact());
}

} // namespace sprite_ring_callbacks_test
