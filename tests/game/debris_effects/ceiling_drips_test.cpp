// Ceiling drips and camera-relative floor spawns: the drops owed by a rate,
// kept only while a view shows the region, each placed under a ceiling or
// skipped; the drop's fall; and the chance spawn on a floor ahead of a
// camera, with the order of the random draws.
#include <cmath>
#include <numbers>
#include <vector>

#include "behaviours/object_family_fixture.h"
#include "game/debris_effects/ambient_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "support/random_draws.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/effects/sprite_effects.h"
#include "game/hud/floor_contact.h"
#include "game/hud/trig.h"

namespace ceiling_drips_test {

using game::vaddr;
namespace de = game::drip_emitter;
namespace dd = game::drip_data;

// Fixed addresses for the objects the routines are given. They are kept apart so that writes to
// one cannot change another.
constexpr vaddr leaf = 0x80571000, entity = 0x80572000, drop = 0x80573000, camera = 0x80574000, eye = 0x80575000;
constexpr vaddr frame_time = 0x800BE9A4;

// Runs the drip emitter, the falling drop and the camera-based spawn with scripted surroundings.
// Random draws, ceiling results and the volume's random point come from the test, and each sprite
// template that would be created is kept in drops for inspection.
class CeilingDrips : public HandlerObjects {
protected:
    void SetUp() override {
        HandlerObjects::SetUp();
        // Takes over the random routines: values come from the script, and the order is noted as R
        // for a unit float and U for a 32-bit number.
        draws = std::make_unique<test::RandomDraws>(neighbours);
        neighbours.fake(game::fn::entity_random_point, [this](uint8_t* rd, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::entity_random_point);
            game::write_f32(rd, received.address("x"), 11.0f);
            game::write_f32(rd, received.address("z"), 33.0f);
            game::write_f32(rd, received.address("top"), 500.0f);
            // The fifth argument is passed on the stack, at +0x10 from the stack pointer, so its
            // address is fetched from there.
            game::write_f32(rd, game::read_u32(rd, U32(c->r29) + 0x10), 100.0f);
        });
        neighbours.fake(game::fn::ceiling_find_cached_static, [this](uint8_t* rd, recomp_context* c) {
            const bool found = !ceilings.empty() && ceilings.front();
            // Each search uses up one scripted answer, and an empty script means no ceiling. The
            // contact height is written just for a hit, as a miss has none to give.
            if (!ceilings.empty()) ceilings.erase(ceilings.begin());
            if (found)
                game::write_f32(rd, neighbours.last(game::fn::ceiling_find_cached_static).address("contact"), 420.0f);
            c->r2 = found ? 1 : 0;
        });
        neighbours.fake(game::fn::sprite_effect_create, [this](uint8_t* rd, recomp_context* c) {
            std::vector<uint8_t> t(de::template_size);
            for (uint32_t i = 0; i < t.size(); i++)
                t[i] = game::read_u8(rd, neighbours.last(game::fn::sprite_effect_create).address("source") + i);
            // The template is copied during the call, since the emitter may reuse its memory for
            // the next drop.
            drops.push_back(t);
        });
        write_f32(frame_time, 2.0f);
        write_f32(dd::rate_base, 0.5f);
        write_f32(dd::rate_random, 2.0f);
        write_f32(dd::rate_scale, 0.5f);
        write_f32(dd::fall_base, 3.0f);
        write_f32(dd::fall_random, 2.0f);
        write_f32(dd::time_scale, 0.5f);
    }
    vaddr emitter(float rate) {
        const vaddr e = spawn(300, -1, 33, -1, 0, 0, 52, 1);
        // The 52 bytes of emitter data start at +0x28. Clearing them makes the accumulator start
        // at zero.
        for (uint32_t i = 0; i < 52; i += 4) write_u32(e + 0x28 + i, 0);
        game::store(rdram, e, de::entity, entity);
        game::store(rdram, e, de::rate, rate);
        game::store(rdram, e, de::leaf, leaf);
        return e;
    }
    // Puts four template bytes together with the highest first, which is the byte order of the
    // emulated machine.
    uint32_t word(const std::vector<uint8_t>& t, uint32_t at) {
        return uint32_t{t[at]} << 24 | uint32_t{t[at + 1]} << 16 | uint32_t{t[at + 2]} << 8 | t[at + 3];
    }
    float real(const std::vector<uint8_t>& t, uint32_t at) { return std::bit_cast<float>(word(t, at)); }

    std::unique_ptr<test::RandomDraws> draws;
    std::vector<bool> ceilings;
    std::vector<std::vector<uint8_t>> drops;
};

TEST_F(CeilingDrips, DropsFallFromTheCeilingWhileAViewShowsTheRegion) {
    // (0.5 + 0.25 x 2) x 0.5 x 2 x 2.5 = 2.5 a frame: a dropped term or
    // factor, or the two rate constants swapped, owes another count.
    const vaddr e = emitter(2.5f);
    write_u16(leaf + 2, 0x0004);    // shown only in view 2; views 0 and 1 are in use
    draws->script_unit({0.25f});
    call(game::ceiling_drip_emitter_update, e);
    EXPECT_TRUE(drops.empty());
    // The frame owes 2.5 drops. The whole part, 2, is taken off before the view test, so a hidden
    // region does not build up a burst for the moment it comes into sight.
    EXPECT_EQ(game::load(rdram, e, de::accumulator), 0.5f) << "the owed drops are dropped, not kept";
    EXPECT_EQ(draws->order(), "R");

    write_u16(leaf + 2, 0x0002);
    // The accumulator goes back to zero so that this frame also owes exactly two drops; the 0.5
    // left over would make it 3.0 and add a third.
    game::store(rdram, e, de::accumulator, 0.0f);
    ceilings = {true, false};
    draws->clear();
    // The first value sets the rate, the next four belong to the first drop and the last four to
    // the second, which finds no ceiling. The alpha draw comes after the ceiling search.
    draws->script_unit({0.25f, 0.5f, 0.25f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f});
    draws->script_u32({150});
    call(game::ceiling_drip_emitter_update, e);
    EXPECT_EQ(draws->order(), "R" "RRRRU" "RRRR") << "no ceiling over the second: no drop, no alpha draw";
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(game::load(rdram, e, de::accumulator), 0.5f);
    const auto& t = drops[0];
    EXPECT_EQ(t[0x00], 106u);
    EXPECT_EQ(word(t, 0x00) & 0xFFFF, 0x2203u);
    EXPECT_EQ(word(t, 0x04) >> 16, 100u);
    EXPECT_EQ(word(t, 0x10), 0xFFFFFFFFu);
    // The draw 0.5 gives (3 + 1) x 0.5 = 2.
    EXPECT_EQ(real(t, 0x28), (3.0f + 0.5f * 2.0f) * 0.5f) << "the first draw";
    // The draw 0.25 gives (23 + 30.25) x 0.5 = 26.625.
    EXPECT_EQ(real(t, 0x34), (23.0f + 0.25f * 121.0f) * 0.5f) << "the second";
    // The third draw is 0 and the fourth is 1, so these two values are the ends of their ranges:
    // the lowest for this one and the highest for the next.
    EXPECT_EQ(real(t, 0x14), 10.0f) << "the third";
    EXPECT_EQ(real(t, 0x18), 120.0f) << "the fourth";
    EXPECT_EQ(real(t, 0x1C), 11.0f);
    EXPECT_EQ(real(t, 0x20), 420.0f) << "on the ceiling";
    EXPECT_EQ(real(t, 0x24), 33.0f);
    EXPECT_EQ(real(t, 0x2C), 0.0f);
    EXPECT_EQ(real(t, 0x3C), 1.0f);
    EXPECT_EQ(word(t, 0x40), 0x01CC0061u);
    // The top byte is the alpha: 150 mod 101 is 49, and 155 + 49 = 204 = 0xCC. The formula keeps
    // it within 155..255.
    EXPECT_EQ(word(t, 0x44), 0xCCFF0007u) << "155 + 150 mod 101 = 204";
    EXPECT_EQ(word(t, 0x48), leaf);
    const auto creates = neighbours.calls_to(game::fn::sprite_effect_create);
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].address("colours"), dd::motion);
    EXPECT_EQ(creates[0].u32("motion"), 28u);
    EXPECT_EQ(creates[0].u32("builder"), 34u);
    EXPECT_EQ(creates[0].u32("tag"), 0x21u);
    EXPECT_EQ(creates[0].u32("group"), 1u);
    const auto searches = neighbours.calls_to(game::fn::ceiling_find_cached_static);
    EXPECT_EQ(searches[0].f32("limit"), 500.0f) << "up to the volume's top";
    EXPECT_EQ(searches[0].address("contact"), e + de::contact);

    // Without any view in use no view shows the region.
    write_u32(0x80082FA0, 0xFFFFFFFFu);
    // All view bits are set and both ceilings would be found, so the missing drops can come just
    // from there being no view in use.
    write_u16(leaf + 2, 0xFFFF);
    game::store(rdram, e, de::accumulator, 0.0f);
    drops.clear();
    ceilings = {true, true};
    draws->script_unit({0.25f});
    call(game::ceiling_drip_emitter_update, e);
    EXPECT_TRUE(drops.empty());
    EXPECT_EQ(game::load(rdram, e, de::accumulator), 0.5f);
}

// Over half a time unit the fields at +0x44 and +0x40 act as speed and acceleration: the speed
// goes from 1 to 1 + 2 x 0.5 = 2.
TEST_F(CeilingDrips, ADropFallsWithTheSpeedOfTheFrameStartAndGrowsToOne) {
    write_f32(drop + 0x38, 10.0f);
    write_f32(drop + 0x40, 2.0f);
    write_f32(drop + 0x44, 1.0f);
    write_f32(drop + 0x4C, 0.4f);
    write_f32(drop + 0x50, 0.9f);
    write_f32(frame_time, 0.5f);
    EXPECT_EQ(call(game::drip_fall_step, drop), 1u);
    // The start speed gives 10 + 1 x 0.5 + 0.5 x 2 x 0.25 = 10.75. Using the new speed in its
    // place would give 11.25.
    EXPECT_EQ(read_f32(drop + 0x38), 10.75f);
    EXPECT_EQ(read_f32(drop + 0x44), 2.0f);
    // The growth would reach 0.9 + 0.4 x 0.5 = 1.1 and is held at 1.
    EXPECT_EQ(read_f32(drop + 0x50), 1.0f);
}

TEST_F(CeilingDrips, FloorSpawnsAheadOfTheCameraByChance) {
    neighbours.fake(game::fn::camera_eye_position, game::reg_of(eye));
    neighbours.fake(game::fn::camera_yaw_360, [](uint8_t*, recomp_context* c) { c->f0.fl = 90.0f; });
    // Sine and cosine are really computed from the angle passed in, so a wrong angle or a missing
    // conversion to radians shows up in the spawn position.
    neighbours.fake(game::fn::sinf, [this](uint8_t*, recomp_context* c) {
        c->f0.fl = std::sin(neighbours.last(game::fn::sinf).f32("x"));
    });
    neighbours.fake(game::fn::cosf, [this](uint8_t*, recomp_context* c) {
        c->f0.fl = std::cos(neighbours.last(game::fn::cosf).f32("x"));
    });
    // The floor replacement reads this flag by reference, so changing it later in the test changes
    // the answer.
    bool floor = true;
    neighbours.fake(game::fn::floor_find_cached, [&](uint8_t* rd, recomp_context* c) {
        if (floor) game::write_f32(rd, dd::floor_cache, -7.0f);
        c->r2 = floor ? 1 : 0;
    });
    write_f32(dd::spawn_chance, 0.5f);
    write_f32(dd::degrees_to_radians, std::numbers::pi_v<float> / 180);
    game::write_vec3(rdram, eye, {1000.0f, 0.0f, 2000.0f});
    // No camera: nothing, not even a draw.
    write_u32(char_a + 0x318, 0);
    // The float arguments follow an integer one and therefore travel as bit patterns in integer
    // registers.
    call(game::view_relative_handler_spawn, char_a, game::float_bits(300.0f), game::float_bits(-10000.0f));
    EXPECT_EQ(draws->order(), "");
    write_u32(char_a + 0x318, camera);
    write_u8(camera + 0x23D, 1);
    // The draw equals the chance of 0.5 and still fails, so it has to be strictly below it.
    draws->script_unit({0.5f});
    call(game::view_relative_handler_spawn, char_a, game::float_bits(300.0f), game::float_bits(-10000.0f));
    EXPECT_EQ(draws->order(), "R") << "the chance failed";
    // Angle 90 - 40 + 0.5 x 80 = 90 degrees, 1000 units away.
    draws->clear();
    // 0.25 passes the chance and the second draw picks the angle, within 40 degrees to either side
    // of the camera's yaw of 90.
    draws->script_unit({0.25f, 0.5f, 0.5f});
    draws->script_u32({200});
    call(game::view_relative_handler_spawn, char_a, game::float_bits(300.0f), game::float_bits(-10000.0f));
    EXPECT_EQ(draws->order(), "RRRU");
    const auto finds = neighbours.calls_to(game::fn::floor_find_cached);
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_EQ(finds[0].f32("limit"), -10000.0f);
    EXPECT_EQ(finds[0].address("contact"), dd::floor_cache);
    // The viewport comes from the camera's byte at +0x23D, set to 1 above; the new object is also
    // looked up in list 1.
    EXPECT_EQ(neighbours.calls_to(game::fn::camera_eye_position)[0].u32("viewport"), 1u);
    const vaddr o = read_u32(game::object_list_head(1, game::simple_object::object_class));
    ASSERT_NE(o, 0u);
    // 200 mod 131 is 69, and 51 + 69 = 120.
    EXPECT_EQ(timer(o), 120) << "51 + 200 mod 131";
    EXPECT_EQ(read_u8(o + 0x0D), 1u);
    EXPECT_EQ(read_u8(o + 0x11), 32u);
    EXPECT_EQ(read_u8(o + 0x13), 0u);
    // At 90 degrees the sine is 1 and the cosine nearly 0, so the spawn lies 1000 units from the
    // eye along x alone: 1000 - 1000 = 0, with z left at 2000. The rounded value of pi calls for a
    // small tolerance.
    EXPECT_NEAR(read_f32(o + 0x28), 0.0f, 1e-3f);
    // The height is the one the floor search left in the cache, not the eye's.
    EXPECT_EQ(read_f32(o + 0x2C), -7.0f);
    EXPECT_NEAR(read_f32(o + 0x30), 2000.0f, 1e-3f);
    EXPECT_EQ(read_f32(o + 0x34), 0.0f);
    // No floor: no object.
    floor = false;
    draws->script_unit({0.25f});
    call(game::view_relative_handler_spawn, char_a, game::float_bits(300.0f), game::float_bits(-10000.0f));
    // The head of the list is still the earlier object, so nothing was added although the chance
    // passed.
    EXPECT_EQ(read_u32(game::object_list_head(1, game::simple_object::object_class)), o);
}

} // namespace ceiling_drips_test
