// The sliding badge made by the real screen template on the real heap; the
// slide order travels through the real event broadcast and the screen
// elements' message dispatch; the maths and random numbers are the game's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/screen_template.h"
#include "game/behaviours/block2/screen_badge.h"
#include "game/frame.h"
#include "game/modes/object_lists.h"
#include "modes/object_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace screen_badge_test {

using game::vaddr;
namespace sb = game::screen_badge;
namespace se = game::screen_effect;
namespace sd = game::screen_effect_data;
namespace lo = game::listed_object;

// Fixture that supplies the tables, tuning floats and handlers the badge code looks up at run
// time. Its helpers create the badge, give it a slide order and advance it by one frame, which is
// the order the tests must follow.
class ScreenBadge : public test::ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        // Routines are found through tables indexed by kind or message number, so the badge's and
        // the sparkle's entries must be filled before either is created or updated.
        write_u32(sd::screen_effect_callbacks + 4 * sb::badge_kind, 0x150CF800);
        write_u32(sd::screen_effect_callbacks + 4 * sb::sparkle_kind, 0x150CFC60);
        write_u32(sd::screen_effect_msg_handlers + 4 * sb::message_index, 0x150CFBEC);
        // The slide order is broadcast by class, and each listed class needs a message handler in
        // its descriptor for the order to arrive.
        write_u32(sd::event_table_classes, se::class_alt);
        write_u32(sd::event_table_classes + 4, se::class_main);
        for (uint32_t cls : {se::class_alt, se::class_main}) set_handler(cls, game::object_class_descriptor::message, 0x15155564);
        // The picker always answers 5 and takes no random draw, so the sprite number is known and
        // the scripted draw order has no entry for the image.
        write_u32(sb::image_pickers + 8, handler([](uint8_t*, recomp_context* c) { c->r2 = 5; }));
        // A slide rate of 0.25 with a frame time of 1 makes a slide last exactly four frames. The
        // base and range floats differ from one another so that a swapped pair changes the
        // results.
        for (auto [at, v] : {std::pair{sb::slide_rate, 0.25f}, {sb::hop_phase, 3.14159265f}, {sb::size_base, 2.0f},
                             {sb::size_range, 1.0f}, {sb::gravity_base, 0.5f}, {sb::gravity_range, 0.25f},
                             {sb::bounce_x, 0.5f}, {sb::bounce_y, 0.75f}}) {
            write_f32(at, v);
        }
        write_f32(game::attach_at::frame_time, 1.0f);
        write_u32(game::attach_at::frame_ticks, 1);
    }

    // The new badge is found by listing its class, so no other object of that class may be alive.
    // Failure is reported without stopping and yields 0, which callers should check before reading
    // the object.
    vaddr badge() {
        call(game::type_spawn_template87, 100u, 7u, 1u);
        const auto all = list(1, se::class_alt);
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? 0 : all.front();
    }
    void slide_to(float x) { game::fn::type_spawn_event82(rdram, &ctx, x); }
    void frame(vaddr b) { call(game::effect_template_update, b); }
    // Sparkles share the badge's class and list; only the address tells them apart.
    std::vector<vaddr> sparkles(vaddr b) {
        std::vector<vaddr> out;
        for (vaddr o : list(1, se::class_alt)) if (o != b) out.push_back(o);
        return out;
    }
};

TEST_F(ScreenBadge, WaitsOffScreenThenSlidesToTheTargetAndSparkles) {
    // The template is built on the stack: one built over a used stack is
    // the same, every byte the routine leaves being cleared first.
    const vaddr clean = badge();
    ASSERT_NE(clean, 0u);
    std::vector<uint32_t> made;
    // The template is copied into the object from offset 0x10 on, so its words can be compared
    // there once the stack copy is gone.
    for (uint32_t i = 0; i < se::template_size; i += 4) made.push_back(read_u32(clean + 0x10 + i));
    // The first badge has to go, because the helper expects to find exactly one.
    call(game::object_destroy, clean);
    // The stack grows downward, so the 0x2000 bytes below r29 are where the next call builds its
    // template. Any field it forgets to set would show the pattern.
    for (vaddr a = U32(ctx.r29) - 0x2000; a < U32(ctx.r29); a += 4) write_u32(a, 0xA5A5A5A5);
    const vaddr b = badge();
    ASSERT_NE(b, 0u);
    for (uint32_t i = 0; i < se::template_size; i += 4) EXPECT_EQ(read_u32(b + 0x10 + i), made[i / 4]) << "+" << i;
    EXPECT_EQ(read_f32(b + se::x.offset), -300.0f);
    EXPECT_EQ(read_u8(b + se::overlap_kind.offset), sb::message_index);
    EXPECT_EQ(read_u8(b + se::routine.offset), sb::badge_kind);
    EXPECT_EQ(read_u8(b + lo::tag), 7);
    frame(b);
    EXPECT_EQ(read_f32(b + se::x.offset), -300.0f) << "no order yet";

    slide_to(40.0f);
    EXPECT_EQ(read_f32(b + sb::distance), 340.0f);
    frame(b);
    // After one frame progress is 0.25 of the 340 to travel, which puts x at -215.
    EXPECT_EQ(read_f32(b + se::x.offset), -300.0f + 0.25f * 340.0f);
    EXPECT_LT(read_f32(b + se::y.offset), 72.0f) << "hopping up the screen";
    frame(b);
    frame(b);
    EXPECT_TRUE(sparkles(b).empty());
    // The fourth frame brings progress to 1: the badge lands, the sliding bit clears and the
    // sparkles appear in that same frame.
    frame(b);
    EXPECT_EQ(read_f32(b + se::x.offset), 40.0f);
    EXPECT_NEAR(read_f32(b + se::y.offset), 72.0f, 0.01f);
    EXPECT_EQ(read_u8(b + sb::sliding) & 1, 0);
    const auto thrown = sparkles(b);
    EXPECT_GE(thrown.size(), 2u);
    EXPECT_LE(thrown.size(), 5u);
    for (vaddr s : thrown) {
        EXPECT_EQ(read_u8(s + se::routine.offset), sb::sparkle_kind);
        EXPECT_EQ(read_u8(s + se::sprite.offset), 5) << "the picker's image";
        EXPECT_EQ(read_u8(s + lo::tag), 7);
        const int16_t life = static_cast<int16_t>(read_u16(s + se::lifetime.offset));
        EXPECT_GE(life, 30);
        EXPECT_LE(life, 55);
        EXPECT_GE(read_u8(s + se::alpha.offset), 155);
        EXPECT_NEAR(read_f32(s + sb::floor_y), read_f32(s + se::y.offset) + 15.0f, 0.01f);
        // Thrown up the screen, within an eighth of a turn of straight up.
        const float vx = read_f32(s + sb::speed_x), vy = read_f32(s + sb::speed_x + 4);
        EXPECT_LT(vy, 0.0f);
        // A sideways speed no larger than the upward speed means at most 45 degrees from vertical;
        // the small allowance covers rounding.
        EXPECT_LE(std::fabs(vx), -vy + 1e-4f);
    }
}

TEST_F(ScreenBadge, ATargetAtTheBadgeHopsInPlaceAndAHugeStepLands) {
    const vaddr b = badge();
    // The target equals the start, so the distance is 0. Progress still has to run through its
    // four frames and end in sparkles.
    slide_to(-300.0f);
    frame(b);
    EXPECT_EQ(read_f32(b + se::x.offset), -300.0f);
    frame(b);
    frame(b);
    frame(b);
    EXPECT_FALSE(sparkles(b).empty()) << "sparkles even without travel";

    for (vaddr s : sparkles(b)) call(game::object_destroy, s);
    // The step would be 0.25 x 1,000,000. Without the limit on progress the badge would fly far
    // past 123.5.
    write_f32(game::attach_at::frame_time, 1.0e6f);
    slide_to(123.5f);
    frame(b);
    EXPECT_EQ(read_f32(b + se::x.offset), 123.5f) << "progress clamps to 1";
    EXPECT_EQ(read_f32(b + sb::progress), 1.0f);
}

// Two sparkles from scripted draws, in the order alpha, image, angle,
// radius, gravity, size, life and the two flag bits: gravity and size each
// a draw times its range plus its base (distinct base and range floats);
// byte angles 128 and 96 throw them straight and slanting up the screen.
TEST_F(ScreenBadge, SparklesTakeTheirDrawsInOrder) {
    test::RandomDraws draws(neighbours);
    const vaddr b = badge();
    ASSERT_NE(b, 0u);
    write_f32(game::attach_at::frame_time, 1.0e6f);
    slide_to(40.0f);
    // Draws made while creating the badge and sending the order are dropped, so the log starts
    // with the landing frame.
    draws.clear();
    // The leading 0 sets the number of sparkles, here the minimum of two. Then come 100, 32 and 7,
    // 1, 0 for the first sparkle and 0, 0 and 25, 0, 1 for the second: alpha, angle, life and flag
    // bits.
    draws.script_u32({0, 100, 32, 7, 1, 0, 0, 0, 25, 0, 1});
    // Three unit draws per sparkle: radius, gravity, size. The first sparkle's gravity is 0.5 x
    // 0.25 + 0.5 = 0.625 and its size 0.25 x 1 + 2 = 2.25.
    draws.script_unit({0.5f, 0.5f, 0.25f, 0.0f, 0.75f, 0.5f});
    frame(b);
    EXPECT_EQ(draws.order(), "UUURRRUUUUURRRUUU");
    EXPECT_EQ(draws.unused(), 0u);
    struct Sparkle {
        int16_t life;
        uint8_t alpha;
        uint16_t flags;
        float speed_y, gravity, half;
    } const want[] = {{37, 255, 0x3B, -3.5f, 0.5f * 0.25f + 0.5f, 0.25f * 1.0f + 2.0f},
                      {55, 155, 0x3D, 2.5f * std::cos(0.75f * 3.14159265f), 0.75f * 0.25f + 0.5f, 0.5f * 1.0f + 2.0f}};
    const auto thrown = sparkles(b);
    ASSERT_EQ(thrown.size(), 2u);
    for (const Sparkle& w : want) {
        // The two lives, 37 and 55, identify the sparkles, so the test does not depend on their
        // order in the list.
        const auto it = std::find_if(thrown.begin(), thrown.end(), [&](vaddr s) {
            return static_cast<int16_t>(read_u16(s + se::lifetime.offset)) == w.life;
        });
        ASSERT_NE(it, thrown.end()) << w.life;
        const vaddr s = *it;
        EXPECT_EQ(read_u8(s + se::alpha.offset), w.alpha) << w.life;
        EXPECT_EQ(read_u16(s + se::flags.offset), w.flags) << w.life;
        EXPECT_NEAR(read_f32(s + sb::speed_y), w.speed_y, 1e-3f) << w.life;
        EXPECT_EQ(read_f32(s + sb::gravity), w.gravity) << w.life;
        EXPECT_EQ(read_f32(s + se::scale_x.offset), w.half) << w.life;
        EXPECT_EQ(read_f32(s + se::scale_y.offset), w.half) << w.life;
    }
}

TEST_F(ScreenBadge, SparklesFallAndBounceOffTheirFloor) {
    const vaddr s = create(se::class_alt, 1, 0xFF, se::payload + 16);
    write_f32(s + se::x.offset, 10.0f);
    write_f32(s + se::y.offset, 99.0f);
    write_f32(s + sb::speed_x, 2.0f);
    write_f32(s + sb::speed_y, 1.0f);
    write_f32(s + sb::gravity, 2.0f);
    write_f32(s + sb::floor_y, 100.0f);
    // One step of time 1 moves x by the old speed, to 12. The fall would reach 101, so y is set to
    // the floor at 100 and the x speed is halved by bounce_x.
    EXPECT_EQ(call(game::badge_sparkle_update, s), 1u);
    EXPECT_EQ(read_f32(s + se::x.offset), 12.0f);
    EXPECT_EQ(read_f32(s + se::y.offset), 100.0f) << "99 + 1 + 1 passes the floor";
    EXPECT_EQ(read_f32(s + sb::speed_x), 1.0f);
    EXPECT_EQ(read_f32(s + sb::speed_y), 2.25f) << "|1 + 2| x 0.75, back up";
    write_f32(s + sb::speed_y, -1.0f);
    write_f32(s + sb::gravity, 0.0f);
    call(game::badge_sparkle_update, s);
    EXPECT_EQ(read_f32(s + se::y.offset), 99.0f);
    EXPECT_EQ(read_f32(s + sb::speed_x), 1.0f) << "in the air the speed stays";
    // The fall v dt + g dt dt / 2 is summed before it joins y: y plus v dt
    // first comes out a step lower.
    write_f32(s + se::y.offset, 37.3f);
    write_f32(s + sb::speed_y, 1.3f);
    write_f32(s + sb::gravity, 3.3f);
    write_f32(game::attach_at::frame_time, 1.3f);
    call(game::badge_sparkle_update, s);
    // The fall is 1.3 x 1.3 + 3.3 x 1.69 / 2 = 4.4785, giving about 41.7785. The comparison is
    // exact because the order of the additions decides the last bit. The floor at 100 is not
    // reached, so the speed is simply 1.3 + 3.3 x 1.3.
    EXPECT_EQ(read_f32(s + se::y.offset), 41.778499603271484f);
    EXPECT_EQ(read_f32(s + sb::speed_y), 5.590000152587891f);
}

} // namespace screen_badge_test
