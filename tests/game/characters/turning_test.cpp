/*
 * Checks the routines that steer and move a character: facing, speed, pushes, distances, links
 * between two characters, tethers and riding the water surface. The tests write globals and a
 * character record, call the routine for each row of a table and compare the fields it leaves
 * behind. Yaw is a 16-bit angle with 65536 units to a turn, so differences wrap. The fixture
 * plants the sine coefficients and unit factors that the game's maths reads from memory. Cases
 * that need atan2f_positive run only when that routine is built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/characters/anim_state.h"
#include "game/characters/character_record.h"
#include "game/characters/turning.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/game_neighbours.h"

namespace turning_test {

using game::vaddr;
using game::float_bits;
using game::character_of_slot;
using namespace game::turning_data;
namespace cr = game::character_record;

constexpr float pi = std::numbers::pi_v<float>;

// The character c is in slot 6 and of class 4, which the player rules leave alone. A frame step of
// 100 and a frame factor of 1 scale nothing; rows that test scaling depart from these.
class Turning : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        c = character_of_slot(6);
        write_u32(c + cr::class_word, 4);
        write_u16(frame_step, 100);
        write_f32(frame_factor, 1.0f);
        // The conversion factors and the sine's constants, as the game's data
        // would hold them.
        const float coefs[4] = {1.0f / 362880, -1.0f / 5040, 1.0f / 120, -1.0f / 6};
        // The sine's series coefficients 1/9!, -1/7!, 1/5! and -1/3!, highest power first. The
        // small and the reduced range get the same four.
        for (int i = 0; i < 4; i++) {
            write_f32(game::fast_sinf_small_coefs + 4 * i, coefs[i]);
            write_f32(game::fast_sinf_reduced_coefs + 4 * i, coefs[i]);
        }
        write_f32(game::fast_cosf_quarter_turn, pi / 2);
        write_f32(game::fast_sinf_inv_pi, std::numbers::inv_pi_v<float>);
        write_f32(game::fast_sinf_pi_high, pi);
        // The part of pi that the float above cannot hold. Taking off a multiple of pi in two
        // pieces keeps the reduced angle accurate.
        write_f32(game::fast_sinf_pi_low, static_cast<float>(std::numbers::pi - pi));
        write_f32(radians_per_degree, pi / 180);
        // 32768 yaw units are half a turn, so they equal pi radians.
        write_f32(radians_per_unit, pi / 32768);
        write_f32(units_per_radian, 32768 / pi);
    }

    int32_t turn(uint32_t rate, uint16_t target) { return static_cast<int32_t>(call(game::char_turn_towards, c, rate, uint32_t{target})); }

    // Tells whether atan2f_positive can run and, if so, plants the game's maths data. Ask before
    // using that routine, and skip the case on false.
    bool atan2_built() {
        if (!test::enter_game_routine("atan2f_positive")) return false;
        test::plant_game_maths(rdram);
        return true;
    }

    vaddr c = 0;
};

// The difference is a signed 16-bit number, so 0xFFF0 to 0x0010 is +0x20. A negative one counts
// one unit less: -10 turns 9. A nonzero turn_change_limit first holds the turn within that limit
// of last_heading_step. The result is the high byte of the turn at that point, before the rate
// cuts it: 0x1000 gives 0x10, but 120 gives 0. The most that may be turned is (rate x 256 + low
// byte) x step / 100, so rate 1 at step 50 turns 128.
TEST_F(Turning, FacingTurnsByTheRateScaledByTheFrameStep) {
    write_u8(c + cr::turn_enable, 1);
    struct Row {
        const char* what;
        uint16_t yaw;
        uint32_t rate;
        uint8_t rate_low;
        int16_t step_scale;
        uint16_t target;
        uint16_t limit;
        int16_t last_step;
        uint16_t yaw_after;
        int32_t result;
    };
    const Row rows[] = {
        {"+10 with a large rate", 0, 10, 0, 100, 10, 0, 0, 10, 0},
        {"-10 turns 9", 10, 10, 0, 100, 0, 0, 0, 1, 0},
        {"-1 turns nothing", 1, 10, 0, 100, 0, 0, 0, 1, 0},
        {"rate 0 still turns by the low byte", 0, 0, 50, 200, 0x1000, 0, 0, 100, 0x10},
        {"limited by the rate", 0, 1, 0, 50, 0x4000, 0, 0, 128, 0x40},
        {"the short way across zero", 0xFFF0, 10, 0, 100, 0x0010, 0, 0, 0x0010, 0},
        {"turn-change limit", 0, 10, 0, 100, 0x1000, 20, 100, 120, 0},
        {"turn-change limit below", 0x1000, 10, 0, 100, 0, 20, 0, 0x1000 - 19, 0},
        // The limit scales by the frame step too: 30 x 50 / 100 = 15 around the last step.
        {"turn-change limit at half the frame step", 0, 10, 0, 50, 0x1000, 30, 100, 115, 0},
    };
    for (const Row& row : rows) {
        write_u16(c + cr::yaw, row.yaw);
        write_u8(c + cr::face_turn_step_low, row.rate_low);
        write_u16(frame_step, static_cast<uint16_t>(row.step_scale));
        write_u16(c + cr::turn_change_limit, row.limit);
        write_u16(c + cr::last_heading_step, static_cast<uint16_t>(row.last_step));
        EXPECT_EQ(turn(row.rate, row.target), row.result) << row.what;
        EXPECT_EQ(read_u16(c + cr::yaw), row.yaw_after) << row.what;
        EXPECT_EQ(static_cast<int16_t>(read_u16(c + cr::last_heading_step)), row.last_step) << row.what << ": never written";
    }
    write_u16(c + cr::yaw, 0);
    write_u16(c + cr::turn_change_limit, 0);
    write_u8(c + cr::turn_enable, 0);
    // The difference 0x8000 is -32768, which counts as 32767 or 0x7FFF, and its high byte is 0x7F.
    EXPECT_EQ(turn(255, 0x8000), 0x7F) << "a disabled facing still reports the difference";
    EXPECT_EQ(read_u16(c + cr::yaw), 0);
    write_u8(c + cr::turn_enable, 1);
    // State flag bit 0 stops the turn although the facing has just been enabled again.
    write_u32(c + cr::state_flags, 1);
    turn(255, 0x100);
    EXPECT_EQ(read_u16(c + cr::yaw), 0) << "stopped";
}

// The step is the acceleration when speeding up, the brake when slowing to 0, and their sum when
// the target lies on the other side of 0. It is multiplied by the frame factor, and the speed does
// not pass the target. For class 1 the inputs change first: in water the acceleration is 2 and the
// brake is halved, and in the air a turn above 45 halves the acceleration and one above 90 the
// target.
TEST_F(Turning, SpeedMovesTowardsTheTargetByAccelerationAndBrake) {
    write_f32(water_brake, 0.5f);
    write_f32(override_brake, 7.0f);
    write_f32(airborne_brake, 0.1f);
    write_f32(landing_brake, 3.0f);
    write_f32(near_target_accel, 0.5f);
    struct Row {
        const char* what;
        uint32_t cls;
        float speed, target, accel, brake;
        uint8_t water, awareness, motion, brake_scale;
        uint32_t turn;
        float factor;
        float after;
    };
    // Motion 0x40 swaps the brake for the override, 10 - 7 = 3, while 0x60 leaves no brake at all.
    // The turn of 90 uses a target of 5 because halving it to 2.5 would show; a target of 10
    // halved would still lie above the step of 4.
    const Row rows[] = {
        {"braking to 0 uses the brake only", 4, 10, 0, 2, 3, 0, 0, 0, 0, 0, 1.0f, 7},
        {"braking to a negative target adds the acceleration", 4, 10, -5, 2, 3, 0, 0, 0, 0, 0, 1.0f, 5},
        {"no overshoot", 4, 1, -5, 2, 3, 0, 0, 0, 0, 0, 1.0f, -4},
        {"accelerating", 4, 0, 10, 2, 3, 0, 0, 0, 0, 0, 1.0f, 2},
        {"near the target: the near factor", 4, 9.5f, 10, 2, 3, 0, 0, 0, 0, 0, 1.0f, 10},
        {"reversing from backwards adds the brake", 4, -1, 10, 2, 3, 0, 0, 0, 0, 0, 1.0f, 4},
        {"scaled by the frame factor", 4, 0, 10, 2, 3, 0, 0, 0, 0, 0, 2.0f, 4},
        {"player in water: fixed acceleration", 1, 0, 10, 9, 3, 1, 0, 0, 0, 0, 1.0f, 2},
        {"player in water: brake factor", 1, 10, 0, 9, 4, 1, 0, 0, 0, 0, 1.0f, 8},
        {"player aware: quarter brake", 1, 10, 0, 9, 4, 0, 0x83, 0, 0, 0, 1.0f, 9},
        {"player brake override", 1, 10, 0, 9, 4, 0, 0, 0x40, 0, 0, 1.0f, 3},
        {"player brake override off", 1, 10, 0, 9, 4, 0, 0, 0x60, 0, 0, 1.0f, 10},
        {"airborne, sharp turn halves the target", 1, 0, 10, 8, 4, 0, 0, 0x01, 0, 91, 1.0f, 4},
        {"airborne, a turn of 45 keeps both", 1, 0, 10, 8, 4, 0, 0, 0x01, 0, 45, 1.0f, 8},
        {"airborne, a turn of 46 halves the acceleration", 1, 0, 10, 8, 4, 0, 0, 0x01, 0, 46, 1.0f, 4},
        {"airborne, a turn of 90 keeps the target", 1, 0, 5, 8, 4, 0, 0, 0x01, 0, 90, 1.0f, 4},
        {"landing brake scale", 1, 10, 0, 9, 1, 0, 0, 0, 1, 0, 1.0f, 7},
        {"other classes ignore player rules", 4, 10, 0, 9, 4, 1, 1, 0x40, 1, 0, 1.0f, 6},
    };
    for (const Row& row : rows) {
        write_u32(c + cr::class_word, row.cls);
        write_f32(c + cr::speed, row.speed);
        write_u8(c + cr::water, row.water);
        write_u8(c + cr::awareness, row.awareness);
        write_u8(c + cr::motion_state, row.motion);
        write_u8(c + cr::brake_scale, row.brake_scale);
        write_f32(frame_factor, row.factor);
        // The target is the first argument and a float, so it travels in f12. The 0 in the call
        // fills the integer slot it takes up, and the later floats go as raw bits.
        ctx.f12.fl = row.target;
        call(game::char_move_speed_update, 0u, c, float_bits(row.accel), float_bits(row.brake), row.turn);
        EXPECT_FLOAT_EQ(read_f32(c + cr::speed), row.after) << row.what;
    }
}

TEST_F(Turning, OnSpecialFloorsNearTheFloorThereIsNoAcceleration) {
    write_u8(surface_kind, 2);
    write_f32(c + cr::speed, 0);
    write_f32(c + cr::floor_dist, 4.0f);
    // Set once for both calls, which differ only in the class.
    ctx.f12.fl = 10.0f;
    call(game::char_move_speed_update, 0u, c, float_bits(2.0f), float_bits(3.0f), 0u);
    EXPECT_EQ(read_f32(c + cr::speed), 0.0f);
    write_u32(c + cr::class_word, 0x1E);
    call(game::char_move_speed_update, 0u, c, float_bits(2.0f), float_bits(3.0f), 0u);
    EXPECT_EQ(read_f32(c + cr::speed), 2.0f) << "class 0x1E keeps it";
}

TEST_F(Turning, DirectionsAreHalfLengthAndPointWhereTheYawSays) {
    const vaddr out = 0x80300000;  // x, z, y
    struct Row {
        uint32_t yaw;
        float length, pitch, x, y, z;
    };
    const Row rows[] = {
        {0x4000, 10, 0, 0, 0, -5},
        {0x0000, 10, 0, 5, 0, 0},
        {0x8000, 4, 0, -2, 0, 0},
        {0xC000, 10, 90, 0, -5, 0},
        {0x14000, 10, 0, 0, 0, -5},  // only the low 16 bits
        // 30 degrees of yaw and 60 of pitch: every factor of every component counts.
        {0x1555, 10, 60, 4.330127f * 0.5f, -4.330127f, -1.25f},
    };
    for (const Row& row : rows) {
        call(game::vec_from_yaw16_pitch, row.yaw, float_bits(row.length), float_bits(row.pitch), out, out + 4, out + 8);
        EXPECT_NEAR(read_f32(out), row.x, 2e-3) << row.yaw;
        EXPECT_NEAR(read_f32(out + 4), row.z, 2e-3) << row.yaw;
        EXPECT_NEAR(read_f32(out + 8), row.y, 2e-3) << row.yaw;
    }

    write_f32(c + cr::push_vel[0], 1.0f);
    write_f32(c + cr::push_vel[1], 1.0f);
    // Yaw 0x14000 is cut to 0x4000, which with length 8 is the push (0, -4) in x and z. Blending
    // (1, 1) halfway towards it gives (0.5, -1.5).
    call(game::char_blend_zone_push, c, 0x14000u, float_bits(8.0f), float_bits(0.5f));
    EXPECT_NEAR(read_f32(c + cr::push_vel[0]), 0.5f, 2e-3) << "halfway to the push (0, -4)";
    EXPECT_NEAR(read_f32(c + cr::push_vel[1]), -1.5f, 2e-3);
}

// The differences 3, 12 and -4 give the root of 169, which is 13. The stick axes are signed bytes
// at offsets 2 and 3: (30, 40) gives 50 x 0.5 = 25, while (-80, 60) would give 50 and is held at
// 35.
TEST_F(Turning, DistancesAndStickMagnitude) {
    const vaddr b = character_of_slot(7);
    write_f32(c + cr::pos[0], 1), write_f32(c + cr::pos[1], 2), write_f32(c + cr::pos[2], 3);
    write_f32(b + cr::pos[0], 4), write_f32(b + cr::pos[1], 14), write_f32(b + cr::pos[2], -1);
    call(game::char_distance, c, b);
    EXPECT_FLOAT_EQ(ctx.f0.fl, 13.0f);

    write_f32(stick_scale, 0.5f);
    const vaddr pad = 0x80300000;
    for (auto [x, y, magnitude] : {std::tuple{30, 40, 25.0f}, {-80, 60, 35.0f}, {127, 127, 35.0f}, {0, 0, 0.0f}}) {
        write_u8(pad + 2, static_cast<uint8_t>(x));
        write_u8(pad + 3, static_cast<uint8_t>(y));
        call(game::pad_stick_magnitude, pad);
        EXPECT_FLOAT_EQ(ctx.f0.fl, magnitude) << x << ", " << y;
    }
}

// The yaw is atan2(-a, b) in yaw units plus 0x4000, cut to 16 bits. (-5, 0) gives 0x4000 + 0x4000
// = 0x8000, and (5, 0) gives 0xC000 + 0x4000 = 0x10000, which is cut to 0. A zero delta counts as
// angle 0 and gives 0x4000.
TEST_F(Turning, YawOfADelta) {
    if (!atan2_built()) GTEST_SKIP() << "needs the game's atan2f_positive (text, sprites and maths), not built yet";
    struct Row {
        float a, b;
        uint16_t yaw;
    };
    for (const Row& row : {Row{0, 5, 0x4000}, {0, 0, 0x4000}, {5, 0, 0}, {0, -5, 0xC000}, {-5, 0, 0x8000}}) {
        ctx.f12.fl = row.a;
        ctx.f14.fl = row.b;
        game::yaw16_from_delta(rdram, &ctx);
        EXPECT_EQ(U32(ctx.r2), row.yaw) << row.a << ", " << row.b;
    }
    // Off the axes the angle in yaw units is not whole: it is truncated
    // towards zero, not rounded.
    for (const auto [a, b] : {std::pair{3.0f, 4.0f}, {-7.0f, 2.0f}, {1.0f, -9.0f}}) {
        const float units = game::fn::atan2f_positive(rdram, &ctx, -a, b) * (32768 / pi);
        // For a whole number truncating and rounding agree, and the row would prove nothing.
        ASSERT_NE(units, std::trunc(units));
        // Loaded only now, because the atan2f_positive call above works on the same context and
        // may change the float registers.
        ctx.f12.fl = a;
        ctx.f14.fl = b;
        game::yaw16_from_delta(rdram, &ctx);
        EXPECT_EQ(U32(ctx.r2), (static_cast<uint32_t>(static_cast<int32_t>(units)) + 0x4000) & 0xFFFF) << a << ", " << b;
    }
}

// The types of the two characters select one of six variants, which indexes three parallel tables:
// animation, rate and action. Their entries all differ, so a wrong index shows. The animation is
// set on the partner o, while the action fields are written to c.
TEST_F(Turning, LinkingStartsTheLinkActionWithTheTypesVariant) {
    const vaddr o = character_of_slot(9);
    write_u32(o + cr::class_word, 4);
    for (uint32_t v = 0; v < 6; v++) {
        write_u16(link_anims + 2 * v, static_cast<uint16_t>(100 + v));
        write_f32(link_rates + 4 * v, 1.0f + v);
        write_u16(link_actions + 2 * v, static_cast<uint16_t>(40 + v));
    }
    neighbours.fake(game::fn::char_set_animation);
    // Every lookup answers 2, which is also the entry filled in the action list near the end of
    // the test.
    neighbours.fake(game::fn::char_action_index, [](uint8_t*, recomp_context* ctx) { ctx->r2 = 2; });
    neighbours.fake(game::fn::func_1505E874);
    write_u8(game::character_data::current_slot, 6);
    struct Row {
        uint8_t c_type, o_type;
        uint32_t variant;
        bool needs_atan2;
    };
    for (const Row& row : {Row{1, 1, 0, false}, {0x57, 1, 1, false}, {0x57, 0x9B, 2, false}, {0x5E, 0x9B, 3, false},
                           {0x89, 1, 5, false}, {0x3C, 0x9B, 4, true}}) {
        if (row.needs_atan2 && !atan2_built()) {
            std::printf("skipped variant 4: it turns the partner with atan2f_positive, not built yet\n");
            continue;
        }
        write_u8(c + cr::type, row.c_type);
        write_u8(o + cr::type, row.o_type);
        // Linking must clear bit 23 of the flags and bit 3 of the alert flags and keep the rest:
        // 0x00800001 becomes 1 and 0x0F becomes 7.
        write_u32(c + cr::flags, 0x00800001);
        write_u32(c + cr::alert_flags, 0x0F);
        write_u16(c + cr::yaw, 0x3400);
        write_u16(o + cr::yaw, 0x1200);
        neighbours.clear_calls();
        call(game::char_link_to, c, 9u);
        EXPECT_EQ(read_u32(c + cr::flags), 1u);
        EXPECT_EQ(read_u8(c + cr::link_back), 109);
        EXPECT_EQ(read_u32(c + cr::alert_flags), 7u);
        EXPECT_EQ(read_f32(c + cr::gravity), 4.0f);
        EXPECT_EQ(read_u8(o + cr::landing_stance), 0xFF);
        const auto anim = neighbours.calls_to(game::fn::char_set_animation).at(0);
        EXPECT_EQ(anim.address("character"), o);
        EXPECT_EQ(anim.u32("id"), 100 + row.variant) << int(row.c_type);
        EXPECT_EQ(anim.f32("rate"), 1.0f + row.variant);
        EXPECT_EQ(neighbours.calls_to(game::fn::char_action_index).at(0).u32("code"), 40 + row.variant);
        EXPECT_EQ(read_u8(c + cr::action_hold), 0xFE);
        EXPECT_EQ(read_u8(c + cr::action_index), 2);
        EXPECT_EQ(read_u16(c + cr::anim_id), 0xFFFF);
        EXPECT_EQ(neighbours.calls_to(game::fn::func_1505E874).at(0).u32("not_read_a"), 6u);
        // The high byte of the difference in yaw: 0x3400 - 0x1200 = 0x2200 gives 0x22.
        EXPECT_EQ(read_u8(c + cr::link_yaw), 0x22) << "without an action list: the relative byte angle";
        if (row.variant == 4) {
            // The partner 5 along -z: turned towards the character, a quarter turn.
            write_f32(c + cr::pos[2], -5.0f);
            call(game::char_link_to, c, 9u);
            EXPECT_EQ(read_u16(o + cr::heading), 0x4000);
            write_f32(c + cr::pos[2], 0.0f);
        }
    }

    // An action entry whose flags copy the partner's facing and zero the
    // relative yaw.
    const vaddr table = 0x80310008, actions = 0x80320000;
    write_u8(c + cr::type, 1);
    write_u32(game::character_data::char_anim_tables + 4 * 1, table);
    // The action list's address sits eight bytes before the type's animation table. Its entries
    // are 24 bytes long, with the flags tested here at +0x15.
    write_u32(table - 8, actions);
    write_u8(actions + 24 * 2 + 0x15, 0x2);
    call(game::char_link_to, c, 9u);
    EXPECT_EQ(read_u16(c + cr::yaw), 0x1200);
    EXPECT_EQ(read_u8(c + cr::link_yaw), 0) << "the difference after the copy";
    // The copy has overwritten the yaw with the partner's. Without this line the difference would
    // be 0 whether or not flag 0x1 worked.
    write_u16(c + cr::yaw, 0x3400);
    write_u8(actions + 24 * 2 + 0x15, 0x1);
    call(game::char_link_to, c, 9u);
    EXPECT_EQ(read_u8(c + cr::link_yaw), 0);
    EXPECT_EQ(read_u16(c + cr::yaw), 0x3400);
}

// The tether allows 8 units of distance per step from the point at zone + 8, here (100, 0, -50).
// Tether 10 is a radius of 80, so x = 400 comes in to 180, while 150 is inside and stays. A tether
// of 0 holds nothing.
TEST_F(Turning, TethersHoldCharactersNearTheirFirstPathPoint) {
    const vaddr records = 0x80300000, counts = 0x80300100, zone = 0x80300200;
    write_u32(zone_records, records);
    write_u32(zone_point_counts, counts);
    // The placement indexes both tables, so the zone's pointer and its point count sit at entry 3.
    write_u8(c + cr::placement, 3);
    write_u32(records + 4 * 3, zone);
    write_u8(counts + 3, 2);
    write_u16(zone + 8, 100), write_u16(zone + 10, 0), write_u16(zone + 12, static_cast<uint16_t>(-50));
    write_f32(tether_epsilon, 0.0f);
    struct Row {
        uint32_t tether;
        float x, z, x_after, z_after;
    };
    for (const Row& row : {Row{0, 400, -50, 400, -50}, {10, 400, -50, 180, -50}, {10, 150, -50, 150, -50},
                           {5, 100, 50, 100, -10}}) {
        write_u32(c + cr::tether, row.tether);
        write_f32(c + cr::pos[0], row.x);
        write_f32(c + cr::pos[1], 0.0f);
        write_f32(c + cr::pos[2], row.z);
        call(game::char_tether_clamp, c);
        EXPECT_FLOAT_EQ(read_f32(c + cr::pos[0]), row.x_after) << row.tether << " at " << row.x;
        EXPECT_FLOAT_EQ(read_f32(c + cr::pos[2]), row.z_after) << row.tether << " at " << row.x;
    }
    // Off every axis, with the root's small constant: (d x (1 / len)) x R,
    // which (1 / len) x R first would move a step in x and y.
    write_f32(tether_epsilon, 0.37f);
    // The radius is 13 x 8 = 104. The results are compared exactly, because the order of the
    // multiplications shows only in the last bits.
    write_u32(c + cr::tether, 13);
    write_f32(c + cr::pos[0], 301.9f);
    write_f32(c + cr::pos[1], 41.9f);
    write_f32(c + cr::pos[2], 27.7f);
    call(game::char_tether_clamp, c);
    EXPECT_EQ(read_f32(c + cr::pos[0]), 195.28933715820312f);
    EXPECT_EQ(read_f32(c + cr::pos[1]), 19.775251388549805f);
    EXPECT_EQ(read_f32(c + cr::pos[2]), -13.328475952148438f);
    // With a count of 1 the clamp must not act, although the point's coordinates are still in the
    // zone.
    write_u8(counts + 3, 1);
    write_u32(c + cr::tether, 1);
    write_f32(c + cr::pos[0], 400.0f);
    call(game::char_tether_clamp, c);
    EXPECT_EQ(read_f32(c + cr::pos[0]), 400.0f) << "no path point, no tether";
}

// The character moves by the surface's change x rate x a weight. In these rows the weight is 300
// above the surface and 2 x (230 - depth) under it. At y = 800 the depth is 210 and the weight 40,
// so it rises by 40 x 10 x 0.01 = 4. At 900 under a surface fallen to 990 the weight is 280 and it
// sinks by 28.
TEST_F(Turning, CharactersRideARisingOrFallingWaterSurface) {
    write_f32(water_follow_rate, 0.01f);
    struct Row {
        const char* what;
        float surface_before, surface, y, y_after;
    };
    const Row rows[] = {
        {"above the surface: the full rate", 1000, 1010, 1500, 1500 + 300 * 10 * 0.01f},
        {"just under: less", 1000, 1010, 800, 800 + 2 * 20 * 10 * 0.01f},
        {"deeper than 230", 1000, 1010, 700, 700},
        {"a jump to another volume", 1000, 1040, 1500, 1500},
        {"falling", 1000, 990, 900, 900 - 2 * 140 * 10 * 0.01f},
    };
    for (const Row& row : rows) {
        write_f32(c + cr::water_y_prev, row.surface_before);
        write_f32(c + cr::water_y, row.surface);
        write_f32(c + cr::pos[1], row.y);
        call(game::char_follow_water_level, c);
        EXPECT_FLOAT_EQ(read_f32(c + cr::pos[1]), row.y_after) << row.what;
        // The previous level is stored even when the character did not move; otherwise a jump
        // between volumes would be met again on every later call.
        EXPECT_EQ(read_f32(c + cr::water_y_prev), row.surface) << row.what;
    }
}

} // namespace turning_test
