// A drip drop's sprite routines: the held wobble, the hanging quad per
// viewport, the end fade and the fall with its floor marks. Other
// subsystems' routines are recording fakes at their console addresses.
#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

#include "game/emitters/drip_sprites.h"
#include "game/frame.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/debris_effects/landing.h"
#include "game/debris_effects/random_effects.h"
#include "game/hud/floor_contact.h"
#include "game/hud/trig.h"

namespace drip_sprites_test {

using game::vaddr;
namespace ds = game::drip_sprite;
namespace dd = game::drip_sprite_data;
// Frame timing words in emulated memory that the routines read. They are set independently: the
// quad test raises the inverse to 2 while the frame time stays 1, and the wobble test raises only
// the ticks, so a result shows which of them was used.
constexpr vaddr frame_time = 0x800BE9A4, frame_time_inverse = 0x800BE9A8, frame_ticks = 0x800BE9E4;
// The sprite under test and the buffer handed out as frame scratch. The buffer is used as two
// 64-byte halves of four 16-byte vertices, and the quad's vertices are read from the second half.
constexpr vaddr sprite = 0x80640000, scratch = 0x80650000;

// Holds one zeroed sprite in emulated memory and fakes for the routines it calls. The members
// below the helpers steer those fakes: a test sets them before a call, and the lambdas read them
// through this at the time of the call.
class DripSprites : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // Built here rather than as a plain member because it is constructed from neighbours once
        // the fixture has been set up.
        draws.emplace(neighbours);
        // The wave answers its byte angle / 64.
        neighbours.fake(game::fn::cos_byte_angle, [this](uint8_t*, recomp_context* cx) {
            // A straight ramp from 0 to just under 4 rather than a cosine: each byte angle gives a
            // different value, so a wrong phase or missing 8-bit wrap changes the result.
            cx->f0.fl = float(neighbours.last(game::fn::cos_byte_angle).u32("angle") & 0xFF) / 64;
        });
        // Sine and cosine answer with real values, so the leaning check can work out its expected
        // corners with the same host functions.
        neighbours.fake(game::fn::sinf, [this](uint8_t*, recomp_context* cx) {
            cx->f0.fl = std::sin(neighbours.last(game::fn::sinf).f32("x"));
        });
        neighbours.fake(game::fn::cosf, [this](uint8_t*, recomp_context* cx) {
            cx->f0.fl = std::cos(neighbours.last(game::fn::cosf).f32("x"));
        });
        // The slot is filled in even when the result is refused, so a caller has to go by the
        // result pointer. Reporting the scratch as fresh on each call makes the quad routine fill
        // both halves from the sprite again each time.
        neighbours.fake(game::fn::frame_scratch_get, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::frame_scratch_get);
            game::write_u32(rd, received.address("slots") + 4 * received.u32("index"), scratch);
            game::write_u32(rd, received.address("result"), scratch_fails ? 0 : scratch + 64);
            const vaddr fresh = received.address("fresh");
            if (fresh != 0) game::write_u8(rd, fresh, 1);  // a byte, as the scratch routine writes it
        });
        neighbours.fake(game::fn::pos_in_world_bounds, [this](uint8_t*, recomp_context* cx) { cx->r2 = in_bounds; });
        // Height and source are written whether or not the floor is hit; only the return value
        // tells. A hit needs the floor between the point's height and the limit, both ends
        // included: with a top of 90 and a limit of 70, 85 is hit and 50 is not.
        neighbours.fake(game::fn::floor_find_cached, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::floor_find_cached);
            game::write_f32(rd, received.address("contact"), floor_height);
            game::write_u8(rd, received.address("contact") + 0x1D, floor_source);
            const float top = game::read_f32(rd, received.address("point") + 4), bottom = received.f32("limit");
            cx->r2 = floor_height <= top && floor_height >= bottom ? 1 : 0;
        });
        // These three only record their calls, which is what the mark checks read back.
        neighbours.fake_all(game::fn::splat_scatter, game::fn::splat_on_surface, game::fn::sprite_burst_random);
        // The cleared range reaches past the highest sprite offset used below, +0x135, so
        // velocities, amplitudes and flags that a test does not set are zero.
        for (uint32_t i = 0; i < 0x180; i += 4) write_u32(sprite + i, 0);
        write_u8(sprite + 0x0C, 0x21);
        write_u8(sprite + 0x01, 4);
        // One tick and a frame time of 1 make the timing factors drop out; a test that wants to
        // see them writes other values.
        write_f32(frame_time, 1.0f);
        write_f32(frame_time_inverse, 1.0f);
        write_u32(frame_ticks, 1);
        // The two sizes differ so that the size passed to a mark also shows which constant it was
        // scaled by.
        write_f32(dd::mark_size, 0.5f);
        write_f32(dd::burst_size, 2.0f);
        write_f32(dd::tilt_limit, 0.5f);
    }
    // Writes the same point as position and previous position, so the drop starts at rest and its
    // quad hangs straight. A test that wants a lean must change the previous position after this
    // call.
    void place(float x, float y, float z) {
        for (uint32_t i = 0; i < 3; i++) {
            const float v = i == 0 ? x : i == 1 ? y : z;
            write_f32(sprite + ds::position + 4 * i, v);
            write_f32(sprite + ds::previous + 4 * i, v);
        }
    }

    std::optional<test::RandomDraws> draws;
    bool scratch_fails = false;
    uint32_t in_bounds = 1;
    // Far below anything the tests place, so no floor is crossed until a test raises it.
    float floor_height = -1000.0f;
    uint8_t floor_source = 1;
};

TEST_F(DripSprites, WobbleStepsThePhasesAndEasesTheSizeHalfway) {
    game::store(rdram, sprite, ds::phase_a, uint8_t{250});
    game::store(rdram, sprite, ds::speed_a, int8_t{4});
    game::store(rdram, sprite, ds::phase_b, uint8_t{64});
    game::store(rdram, sprite, ds::speed_b, int8_t{-8});
    game::store(rdram, sprite, ds::base_width, 10.0f);
    // An amplitude of 64 cancels the fake wave's division by 64, so the wave adds the byte angle
    // itself: the target width is 10 + 194 = 204, and halfway from 2 that is 103.
    game::store(rdram, sprite, ds::width_amp, 64.0f);
    game::store(rdram, sprite, ds::base_height, 20.0f);
    game::store(rdram, sprite, ds::height_amp, 0.0f);
    game::store(rdram, sprite, ds::width, 2.0f);
    game::store(rdram, sprite, ds::height, 4.0f);
    // Two ticks double the phase steps, so phase_b goes from 64 to 64 - 16 = 48, but the sizes
    // still close half of the gap: the height goes from 4 to 12 on its way to 20.
    write_u32(frame_ticks, 2);
    EXPECT_EQ(call(game::drip_sprite_wobble, sprite), 1u);
    EXPECT_EQ(game::load(rdram, sprite, ds::phase_a), 2u);   // 250 + 8 kept to 8 bits
    EXPECT_EQ(game::load(rdram, sprite, ds::phase_b), 48u);
    // Wave of (2 - 64) & 0xFF = 194: 194 / 64.
    EXPECT_FLOAT_EQ(game::load(rdram, sprite, ds::width), 2.0f + (10.0f + 194.0f - 2.0f) * 0.5f);
    EXPECT_FLOAT_EQ(game::load(rdram, sprite, ds::height), 12.0f);
}

TEST_F(DripSprites, FadeOnlyLowersAlphaInTheWindow) {
    game::store(rdram, sprite, ds::fade_window, int16_t{15});
    game::store(rdram, sprite, ds::fade_step, int16_t{17});
    struct Case {
        int16_t life;
        uint8_t alpha, after;
    };
    // The ceiling is lifetime x 17, applied only below 15 ticks. At 14 it is 238, which lowers 255
    // but leaves 100 alone; at 1 it is 17, so 9 stays. At 15 the window has not opened and 200 is
    // kept.
    for (const Case& c : {Case{15, 200, 200}, Case{14, 255, 238}, Case{14, 100, 100}, Case{0, 255, 0}, Case{1, 9, 9}}) {
        game::store(rdram, sprite, ds::lifetime, c.life);
        game::store(rdram, sprite, ds::alpha, c.alpha);
        EXPECT_EQ(call(game::drip_sprite_fade, sprite), 1u);
        EXPECT_EQ(game::load(rdram, sprite, ds::alpha), c.after) << c.life << " " << int{c.alpha};
    }
}

TEST_F(DripSprites, QuadHangsFromThePointAndNeedsItsScratch) {
    // A camera turned off the axes (cos 0.8, sin 0.6), so the two yaw terms
    // of the horizontal offset cannot trade places or signs unseen.
    place(100.0f, 50.0f, -20.0f);
    // The four viewports get the same yaw, so the calls for viewport 1 and viewport 0 can share
    // one set of expectations.
    for (uint32_t v = 0; v < 4; v++) write_f32(dd::view_yaw_cos + 4 * v, 0.8f), write_f32(dd::view_yaw_sin + 4 * v, 0.6f);
    game::store(rdram, sprite, ds::width, 8.0f);
    game::store(rdram, sprite, ds::height, 30.0f);
    game::store(rdram, sprite, ds::tilt_gain, 0.03f);
    // A recognisable fill in the sprite's own vertices shows that they were copied, and that the
    // halfword at +6 of each vertex was then written to zero.
    for (uint32_t i = 0; i < 64; i += 4) write_u32(sprite + ds::vertices + i, 0xA0A0A0A0u);
    EXPECT_EQ(U32(call(game::drip_sprite_quad, sprite, 1u)), scratch + 64);
    // Both halves start from the sprite's vertices; bytes +8..+F of each stay.
    EXPECT_EQ(read_u32(scratch + 8), 0xA0A0A0A0u);
    EXPECT_EQ(read_u32(scratch + 64 + 8), 0xA0A0A0A0u);
    // At rest: x = 100 + 0.8u, z = -20 - 0.6u for u = -8 and 8.
    const int16_t expect[4][3] = {{93, 50, -15}, {106, 50, -24}, {106, 20, -24}, {93, 20, -15}};
    for (uint32_t i = 0; i < 4; i++) {
        for (uint32_t k = 0; k < 3; k++) EXPECT_EQ(game::read_s16(rdram, scratch + 64 + 16 * i + 2 * k), expect[i][k]) << i << k;
        EXPECT_EQ(read_u16(scratch + 64 + 16 * i + 6), 0u);
    }
    // Sideways motion in x and z leans it: v = (100 x 0.8 - 25 x 0.6) x 2,
    // the lean sqrt(v) x 0.03 below the limit, away from the motion.
    write_f32(frame_time_inverse, 2.0f);
    // Larger sizes keep small errors in the angle from vanishing when the coordinates are cut to
    // whole numbers.
    game::store(rdram, sprite, ds::width, 80.0f);
    game::store(rdram, sprite, ds::height, 300.0f);
    write_f32(sprite + ds::previous, 200.0f);
    write_f32(sprite + ds::previous + 8, 5.0f);
    call(game::drip_sprite_quad, sprite, 0u);
    // One sine per quad, including the one at rest, makes two after two calls.
    EXPECT_EQ(neighbours.calls_to(game::fn::sinf).size(), 2u);
    // Turns the quad about the middle of its top edge, then spreads the horizontal offset over x
    // and z by the yaw. For an angle of -0.5 the lower right offset is 70.2 + 143.8 = 214.0, which
    // puts x at 100 + 171.2, stored as 271.
    auto leaning = [&](float angle) {
        const float w = 80.0f, h = 300.0f, sn = std::sin(angle), cs = std::cos(angle);
        const float us[4] = {-w * cs, w * cs, w * cs - h * sn, -(w * cs + h * sn)};
        const float ys[4] = {50.0f + w * sn, 50.0f - w * sn, 50.0f - w * sn - h * cs, 50.0f + w * sn - h * cs};
        for (uint32_t i = 0; i < 4; i++) {
            const vaddr vx = scratch + 64 + 16 * i;
            EXPECT_EQ(game::read_s16(rdram, vx), static_cast<int16_t>(100.0f + 0.8f * us[i])) << i;
            EXPECT_EQ(game::read_s16(rdram, vx + 2), static_cast<int16_t>(ys[i])) << i;
            EXPECT_EQ(game::read_s16(rdram, vx + 4), static_cast<int16_t>(-20.0f - 0.6f * us[i])) << i;
        }
    };
    // Position minus previous is -100 in x and -25 in z, so v is (-80 + 15) x 2 = -130. The root
    // is taken of its size and the sign put back, giving about -0.342.
    leaning(-(std::sqrt(130.0f) * 0.03f));
    // A stronger gain stops at the limit.
    game::store(rdram, sprite, ds::tilt_gain, 1.0f);
    call(game::drip_sprite_quad, sprite, 0u);
    leaning(-0.5f);
    // Motion the other way leans the other way.
    write_f32(sprite + ds::previous, 0.0f);
    write_f32(sprite + ds::previous + 8, -45.0f);
    call(game::drip_sprite_quad, sprite, 0u);
    leaning(0.5f);
    // No scratch, a viewport past the four: no vertices.
    scratch_fails = true;
    EXPECT_EQ(call(game::drip_sprite_quad, sprite, 0u), 0u);
    // Scratch has to work again before the next call, so that its zero can only come from the
    // viewport index.
    scratch_fails = false;
    EXPECT_EQ(call(game::drip_sprite_quad, sprite, 4u), 0u);
}

TEST_F(DripSprites, FallMovesTheDropAndItsTrailTogether) {
    // A half-unit frame, so every factor of the frame time shows.
    write_f32(frame_time, 0.5f);
    place(0.0f, 100.0f, 0.0f);
    game::store(rdram, sprite, ds::vel_x, 4.0f);
    game::store(rdram, sprite, ds::vel_y, 3.0f);
    game::store(rdram, sprite, ds::drag, 0.5f);
    game::store(rdram, sprite, ds::gravity, -2.0f);
    // The floor search starts from the drop's lower edge, height below its position.
    game::store(rdram, sprite, ds::height, 10.0f);
    EXPECT_EQ(call(game::drip_sprite_fall, sprite), 1u);
    // vx = 4 x 0.5 x 0.5; dx = (1 + 4) x 0.5 x 0.5; dv = -2 x 0.5;
    // dy = 3 x 0.5 + (-1) x 0.5 x 0.5.
    EXPECT_EQ(game::load(rdram, sprite, ds::vel_x), 1.0f);
    EXPECT_EQ(game::load(rdram, sprite, ds::vel_y), 2.0f);
    EXPECT_EQ(read_f32(sprite + ds::position), 1.25f);
    EXPECT_EQ(read_f32(sprite + ds::position + 4), 101.25f);
    EXPECT_EQ(read_f32(sprite + ds::previous), 1.25f);
    EXPECT_EQ(read_f32(sprite + ds::previous + 4), 101.25f);
    // Leaving the world ends the drop with 0 just as a floor does, but without a surface splat.
    in_bounds = 0;
    EXPECT_EQ(call(game::drip_sprite_fall, sprite), 0u);
    EXPECT_TRUE(neighbours.count(game::fn::splat_on_surface) == 0);
}

TEST_F(DripSprites, CrossingAFloorLeavesOneKindOfMarkAndEnds) {
    struct Case {
        uint8_t source;
        uint32_t coin;
        const game::RoutineShape* mark;
        float size;
    };
    // Source 3 picks the scatter mark without a coin. For another source the coin decides: 1 gives
    // the surface splat, 0 the burst. The last column is the scale expected on the mark's size.
    const Case cases[] = {{3, 0, &game::fn::splat_scatter.shape, 0.25f},
                          {1, 1, &game::fn::splat_on_surface.shape, 0.5f},
                          {1, 0, &game::fn::sprite_burst_random.shape, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark->name);
        // Calls pile up across rounds, so they are dropped here for the counts below to cover one
        // case.
        neighbours.clear_calls();
        // The previous round moved the drop and changed its state, so position and speed have to
        // be set afresh.
        place(0.0f, 100.0f, 0.0f);
        game::store(rdram, sprite, ds::vel_y, -20.0f);
        game::store(rdram, sprite, ds::width, 4.0f);
        game::store(rdram, sprite, ds::height, 10.0f);
        game::store(rdram, sprite, ds::alpha, uint8_t{77});
        game::store(rdram, sprite, ds::variant, uint8_t{6});
        game::store(rdram, sprite, ds::tag, uint8_t{0x21});
        game::store(rdram, sprite, ds::group, uint8_t{9});
        floor_height = 85.0f;  // between the lower edge's 90 and its 70 after the step
        floor_source = c.source;
        // The coin is drawn first. The 50 after it feeds the splat's lifetime, 80 + 50 % 41 = 89,
        // which keeps the lifetime within 80 to 120.
        if (c.source != 3) draws->script_u32({c.coin, 50});
        EXPECT_EQ(call(game::drip_sprite_fall, sprite), 0u);
        const auto made = neighbours.calls_to(c.mark->address);
        ASSERT_EQ(made.size(), 1u);
        const test::DeclaredCall mark(*c.mark, made[0]);
        // 40 is width 4 times height 10, so the scales give sizes of 10, 20 and 80.
        EXPECT_EQ(test::declared_words(mark, 0, 3), (std::vector<uint32_t>{6, game::float_bits(40.0f * c.size), 77}))
            << "variant, size, alpha";
        // The mark's point is the floor's height under the drop.
        const bool on_surface = c.mark == &game::fn::splat_on_surface.shape;
        EXPECT_EQ(read_f32(mark.address("position") + 4), 85.0f);
        if (on_surface) {
            EXPECT_EQ(mark.words({"lifetime", "render", "lit", "drip", "tag", "group"}),
                      (std::vector<uint32_t>{80u + 50u % 41u, 1, 1, 0, 0x21, 9}));
        } else if (c.mark == &game::fn::sprite_burst_random.shape) {
            EXPECT_EQ(mark.words({"bright", "tag", "group"}), (std::vector<uint32_t>{1, 0x21, 9}));
        }
        // Counting the three kinds together shows that the chosen mark was not joined by another.
        size_t all = neighbours.count(game::fn::splat_scatter) + neighbours.count(game::fn::splat_on_surface) +
                     neighbours.count(game::fn::sprite_burst_random);
        EXPECT_EQ(all, 1u);
    }
    // A floor below the step's reach is not crossed.
    neighbours.clear_calls();
    place(0.0f, 100.0f, 0.0f);
    // The lower edge only goes from 90 to 89, well above the floor at 50, so the drop lives on.
    game::store(rdram, sprite, ds::vel_y, -1.0f);
    floor_height = 50.0f;
    EXPECT_EQ(call(game::drip_sprite_fall, sprite), 1u);
}

// The kind-15 emitter's drops: the same routines on their own tail and constants.
TEST_F(DripSprites, KindFifteenDropsKeepTheirOwnTailAndConstants) {
    // Fade: under 32 ticks, 8 per tick, never raising.
    for (auto [life, alpha, after] : {std::tuple{32, 255, 255}, {31, 255, 248}, {10, 50, 50}, {0, 9, 0}}) {
        game::store(rdram, sprite, ds::lifetime, static_cast<int16_t>(life));
        game::store(rdram, sprite, ds::alpha, static_cast<uint8_t>(alpha));
        call(game::drip_fade_hook, sprite);
        EXPECT_EQ(game::load(rdram, sprite, ds::alpha), static_cast<uint8_t>(after)) << life;
    }
    // Wobble: phases at +0x120/+0x121, steps +0x122/+0x123, sizes from +0x124.
    write_u8(sprite + 0x120, 10);
    write_u8(sprite + 0x122, 5);
    write_f32(sprite + 0x124, 5.0f);
    // With no amplitude the wave drops out, and the width goes halfway from 1 to its base of 5.
    write_f32(sprite + 0x12C, 0.0f);
    write_f32(sprite + 0x128, 25.0f);
    game::store(rdram, sprite, ds::width, 1.0f);
    call(game::drip_wobble_hook, sprite);
    EXPECT_EQ(read_u8(sprite + 0x120), 15u);
    EXPECT_EQ(game::load(rdram, sprite, ds::width), 3.0f);
    // Fall: drag 0.25, the trail pulled by the game's factor; without the
    // mark flag no floor is looked for.
    write_f32(0x800AA2F0, 0.5f);
    place(0.0f, 100.0f, 0.0f);
    // The trail starts 8 behind. It first moves along with the drop, by (2 + 8) / 2 = 5 to -3,
    // then closes half of the remaining gap to 5, which leaves it at 1.
    write_f32(sprite + ds::previous, -8.0f);
    game::store(rdram, sprite, ds::vel_x, 8.0f);
    game::store(rdram, sprite, ds::height, 10.0f);
    floor_height = 95.0f;
    EXPECT_EQ(call(game::drip_fall_hook, sprite), 1u);
    EXPECT_EQ(game::load(rdram, sprite, ds::vel_x), 2.0f);
    EXPECT_EQ(read_f32(sprite + ds::position), 5.0f);
    EXPECT_EQ(read_f32(sprite + ds::previous), 5.0f + (-3.0f - 5.0f) * 0.5f);
    EXPECT_EQ(neighbours.count(game::fn::floor_find_cached), 0u);
    // With it, a crossed floor leaves one mark 5 above it, sized by the mean wobble.
    write_f32(0x800AA2F4, 2.0f);
    write_f32(0x800AA2F8, 3.0f);
    // The byte at +0x134 turns the floor search on; the one at +0x135 is passed to the mark as its
    // first argument.
    write_u8(sprite + 0x134, 1);
    write_u8(sprite + 0x135, 2);
    write_f32(sprite + 0x124, 5.0f), write_f32(sprite + 0x128, 25.0f);
    write_f32(sprite + 0x12C, 2.0f), write_f32(sprite + 0x130, 8.0f);
    for (auto [coin, shape, scale] :
         {std::tuple{1u, &game::fn::splat_on_surface.shape, 2.0f}, {0u, &game::fn::sprite_burst_random.shape, 3.0f}}) {
        neighbours.clear_calls();
        place(0.0f, 100.0f, 0.0f);
        game::store(rdram, sprite, ds::vel_y, -20.0f);
        game::store(rdram, sprite, ds::alpha, uint8_t{77});
        game::store(rdram, sprite, ds::tag, uint8_t{0x21});
        game::store(rdram, sprite, ds::group, uint8_t{9});
        floor_height = 85.0f;
        // One draw is enough here, because the splat's lifetime is a fixed 100 rather than a
        // random one.
        draws->script_u32({coin});
        EXPECT_EQ(call(game::drip_fall_hook, sprite), 0u);
        const auto made = neighbours.calls_to(shape->address);
        ASSERT_EQ(made.size(), 1u);
        const test::DeclaredCall mark(*shape, made[0]);
        // ((5 + 2 / 2) + (25 + 8 / 2)) / 2
        EXPECT_EQ(test::declared_words(mark, 0, 2), (std::vector<uint32_t>{2, game::float_bits(17.5f * scale)}));
        const bool on_surface = shape == &game::fn::splat_on_surface.shape;
        if (on_surface) {
            EXPECT_EQ(mark.words({"alpha", "render", "lit", "drip", "tag", "group"}), (std::vector<uint32_t>{77, 0, 1, 0, 0x21, 9}));
        } else {
            EXPECT_EQ(mark.words({"shade", "bright", "tag", "group"}), (std::vector<uint32_t>{77, 1, 0x21, 9}));
        }
        EXPECT_EQ(read_f32(mark.address("position") + 4), 90.0f);
        if (on_surface) { EXPECT_EQ(mark.u32("lifetime"), 100u); }
        EXPECT_EQ(neighbours.count(game::fn::splat_on_surface) + neighbours.count(game::fn::sprite_burst_random), 1u);
    }
    // The lean is capped by the game's limit.
    write_f32(0x800AA2FC, 0.25f);
    for (uint32_t v = 0; v < 4; v++) write_f32(dd::view_yaw_cos + 4 * v, 1.0f), write_f32(dd::view_yaw_sin + 4 * v, 0.0f);
    place(100.0f, 50.0f, 0.0f);
    // A jump of 1000 against the x axis is large enough to reach the limit. With the yaw at cos 1
    // and sin 0, only the x motion counts.
    write_f32(sprite + ds::previous, 1100.0f);
    game::store(rdram, sprite, ds::width, 8.0f);
    neighbours.clear_calls();
    call(game::drip_vertex_hook, sprite, 0u);
    ASSERT_EQ(neighbours.count(game::fn::sinf), 1u);
    // The first corner is the top left one, lowered by the negative lean: 50 - 8 x sin(0.25) is
    // about 48.02, stored as 48.
    EXPECT_EQ(game::read_s16(rdram, scratch + 64 + 2), static_cast<int16_t>(50.0f - 8.0f * std::sin(0.25f)));
}

} // namespace drip_sprites_test
