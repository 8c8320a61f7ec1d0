#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/char_behaviours/launched_items.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/char_behaviours/state_handlers.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/motion.h"
#include "game/characters/talk.h"
#include "game/characters/turning.h"
#include "game/collision/height_queries.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "game/player/context_actions.h"
#include "game/player/player_moves.h"
#include "game/scripting/races.h"
#include "player/player_moves_fixture.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace sl = game::slope_data;

class PlayerSlopes : public test::PlayerMovesFixture {
protected:
    void SetUp() override {
        PlayerMovesFixture::SetUp();
        enter(game::fn::yaw16_from_delta.address, game::yaw16_from_delta);
        enter(game::fn::char_slope_tilt_angles.address, game::char_slope_tilt_angles);
        neighbours.fake(game::fn::move_towards_xz, [this](uint8_t*, recomp_context* c) {
            moves.push_back({c->f12.fl, c->f14.fl, game::bits_float(c->r6)});
        });
        neighbours.fake(game::fn::col_surface_slope, [this](uint8_t* rd, recomp_context* c) {
            game::write_f32(rd, U32(c->r6), -1.0f);  // uphill: towards -x
            game::write_f32(rd, U32(c->r7), 0.0f);
            game::write_f32(rd, game::arg_word(rd, c, 5), gradient[0]);
            game::write_f32(rd, game::arg_word(rd, c, 6), gradient[1]);
        });
        fake_all(game::fn::char_set_animation, game::fn::char_effect_cue_300_1800, game::fn::path_mover_set_char_yaw);
        neighbours.fake(game::fn::atan2f_positive, [](uint8_t*, recomp_context* c) {
            const float a = std::atan2(c->f12.fl, c->f14.fl);
            c->f0.fl = a < 0.0f ? a + 6.2831853f : a;
        });
        write_f32(game::turning_data::units_per_radian, 65536.0f / 6.2831853f);
        write_f32(sl::radians_per_degree, 1.0f);
        write_f32(sl::side_degrees, 1.0f);
        write_f32(sl::forward_degrees, 1.0f);
        write_f32(sl::frame_time_inverse, 1.0f);
        write_f32(sl::tilt_scale_sliders + 8, 2.0f);
        write_f32(sl::base_slide_speed, 0.5f);
        write_f32(sl::flatness, 0.01f);
        write_f32(sl::steep_speed_factor, 0.5f);
    }
    struct Move {
        float x, z, speed;
        bool operator==(const Move&) const = default;
    };
    std::vector<Move> moves;
    float gradient[2] = {0, 0};
};

// The routine's own angle is the arc tangent's answer in degrees: the fakes
// hand back a fixed angle for each call.
TEST_F(PlayerSlopes, TiltAnglesWrapAndClampToTheLimit) {
    std::vector<float> answers;
    neighbours.fake(game::fn::atan2f_positive, [&](uint8_t*, recomp_context* c) {
        c->f0.fl = answers.front();
        answers.erase(answers.begin());
    });
    neighbours.fake(game::fn::fast_cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = 1.0f; });
    neighbours.fake(game::fn::fast_sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.0f; });
    struct Row {
        float side_atan, forward_atan, limit, side, forward;
    };
    const Row rows[] = {{200.0f, 10.0f, 50.0f, -50.0f, 10.0f}, {350.0f, 179.0f, 180.0f, -10.0f, 179.0f}, {30.0f, 300.0f, 50.0f, 30.0f, -50.0f}};
    const vaddr out = 0x80702000;
    for (const Row& row : rows) {
        answers = {row.side_atan, row.forward_atan};
        call(game::char_slope_tilt_angles, r, bits(0.2f), bits(0.1f), out, bits(row.limit));
        EXPECT_EQ(ctx.f0.fl, row.side);
        EXPECT_EQ(read_f32(out), row.forward);
    }
}

// A character that tilts with its floor leans by the gradient across its
// facing and pitches by the gradient along it: at a facing of 30 degrees
// both gradients count in each, and each angle takes its own factor; the
// tilts ease by the type's scale k and blend w.
TEST_F(PlayerSlopes, TiltingWithTheFloorLeansAcrossAndPitchesAlong) {
    const float side_factor = 57.29578f, forward_factor = 28.64789f, k = 0.8f, w = 0.5f;
    write_f32(sl::radians_per_degree, 0.017453292f);
    write_f32(sl::side_degrees, side_factor);
    write_f32(sl::forward_degrees, forward_factor);
    write_f32(sl::tilt_scale, k);
    write_f32(sl::tilt_scale + 4, w);
    neighbours.fake(game::fn::fast_cosf, [](uint8_t*, recomp_context* x) { x->f0.fl = std::cos(x->f12.fl); });
    neighbours.fake(game::fn::fast_sinf, [](uint8_t*, recomp_context* x) { x->f0.fl = std::sin(x->f12.fl); });
    const vaddr c = record(4, 4, 4);
    set(c, cr::flags, 1u << 20);
    set(c, cr::facing, 30.0f);
    set(c, cr::pitch, 2.0f);
    set(c, cr::lean_angle, -1.0f);
    gradient[0] = 0.2f;
    gradient[1] = -0.3f;
    call(game::char_ground_slope_update, c);
    const float co = std::cos(0.5235988f), si = std::sin(0.5235988f);
    const float across = 0.2f * co + 0.3f * si, along = -0.2f * si + 0.3f * co;
    const float side = std::atan(across) * side_factor, forward = std::atan(along) * forward_factor;
    EXPECT_NEAR(get(c, cr::lean_angle), -1.0f + (side * k + 1.0f) * w, 1e-4f);
    EXPECT_NEAR(get(c, cr::pitch), 2.0f + (forward * k - 2.0f) * w, 1e-4f);
}

TEST_F(PlayerSlopes, SteepGradientIsClampedBeforeTheSlideSpeed) {
    const vaddr c = record(4, 4, 119);
    set(c, cr::flags, 1u << 19);
    set(c, cr::speed, 20.0f);
    set(c, cr::landing_marker, 3);
    gradient[0] = 3.0f;
    call(game::char_ground_slope_update, c);
    EXPECT_EQ(moves, (std::vector<Move>{{-7.0f, -0.0f, 1.0f * 2.0f + 0.5f}})) << "(1, 0) after the clamp, slide factor 7";
    EXPECT_EQ(get(c, cr::speed), 10.0f) << "type 119 loses speed above 15";
    EXPECT_EQ(get(c, cr::landing_marker), 6);

    moves.clear();
    set(c, cr::kind_factor, 20);
    set(c, cr::type, 4);
    gradient[0] = 0.5f;
    call(game::char_ground_slope_update, c);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].x, -10.0f) << "the character's own slide factor";
}

// Leaving a slide keeps 2 x the distance moved per frame time, at least 22,
// turns the move yaw along the frame's motion (x0 - start x, start z - z0)
// and clears the slide and drift velocities.
TEST_F(PlayerSlopes, LeavingASlideKeepsAtLeast22) {
    std::vector<std::pair<float, float>> headings;
    neighbours.fake(game::fn::yaw16_from_delta, [&](uint8_t*, recomp_context* c) {
        headings.emplace_back(c->f12.fl, c->f14.fl);
        c->r2 = 0x1357;
    });
    struct Row {
        float moved, speed;
    };
    // The motion is (moved - 1, 0, -2 - 3) at a frame time inverse of 1.
    for (const Row row : {Row{5.0f, 22.0f}, Row{15.0f, 2.0f * std::sqrt(14.0f * 14.0f + 5.0f * 5.0f)}}) {
        headings.clear();
        set(r, cr::sliding, 1);
        set(r, cr::keep_knock, 0);
        set(r, cr::floor_dist, 10.0f);
        write_u8(game::turning_data::surface_kind, 0);
        set(r, cr::prev_pos[0], 1.0f);
        set(r, cr::prev_pos[2], 3.0f);
        set(r, cr::knock_vel[0], 4.0f);
        set(r, cr::knock_vel[1], -6.0f);
        set(r, cr::push_vel[0], 1.5f);
        set(r, cr::push_vel[1], -2.5f);
        call(game::player_slope_slide_update, r, bits(row.moved), bits(-2.0f), 0u);
        EXPECT_EQ(get(r, cr::sliding), 0);
        EXPECT_EQ(get(r, cr::speed), row.speed) << "2 x the distance moved per frame time";
        EXPECT_EQ(headings, (std::vector<std::pair<float, float>>{{row.moved - 1.0f, 5.0f}})) << row.moved;
        EXPECT_EQ(get(r, cr::heading), 0x1357) << row.moved;
        EXPECT_EQ((std::vector<float>{get(r, cr::knock_vel[0]), get(r, cr::knock_vel[1]), get(r, cr::push_vel[0]),
                                      get(r, cr::push_vel[1])}),
                  (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}))
            << row.moved;
    }
}

// On the floor, out of a slide and not sneaking, the tilt angles scale by
// the tilt input: side x (input x 0x80099314 + 0x80099318), forward x
// (input x 0x8009931C + 0x80099320); a sneaking player takes the fixed scale
// for both. The drift velocity eases towards 0 every frame.
TEST_F(PlayerSlopes, OnTheFloorTheTiltsScaleByTheTiltInputAndTheDriftEases) {
    std::vector<float> answers;
    neighbours.fake(game::fn::atan2f_positive, [&](uint8_t*, recomp_context* c) {
        c->f0.fl = answers.front();
        answers.erase(answers.begin());
    });
    fake_all(game::fn::fast_cosf, game::fn::fast_sinf);
    write_f32(sl::side_scale, 0.5f);
    write_f32(sl::side_scale + 4, 0.25f);
    write_f32(sl::forward_scale, 0.25f);
    write_f32(sl::forward_scale + 4, 2.0f);
    write_f32(sl::fixed_scale, 0.6f);
    write_f32(sl::player_blend, 0.5f);
    write_f32(sl::drift_decay, 0.25f);
    struct Row {
        const char* what;
        uint32_t sneaking;
        float side, forward;  // the targets the tilts ease half way to
    };
    const Row rows[] = {
        {"by the tilt input", 0, 20.0f * (3.0f * 0.5f + 0.25f), 10.0f * (3.0f * 0.25f + 2.0f)},
        {"sneaking: the fixed scale", 1, 20.0f * 0.6f, 10.0f * 0.6f},
    };
    for (const Row& row : rows) {
        answers = {20.0f, 10.0f};  // the side and forward angles
        write_u8(game::turning_data::surface_kind, 0);
        set(r, cr::keep_knock, 0);
        set(r, cr::sliding, 0);
        set(r, cr::floor_dist, 0.0f);
        set(state, ps::move_distance, 3.0f);
        set(state, ps::sneaking, row.sneaking);
        set(r, cr::lean_angle, 0.0f);
        set(r, cr::pitch, 0.0f);
        set(r, cr::push_vel[0], 8.0f);
        set(r, cr::push_vel[1], -4.0f);
        gradient[0] = 0.3f;
        gradient[1] = -0.2f;
        call(game::player_slope_slide_update, r, bits(0.0f), bits(0.0f), 0u);
        EXPECT_EQ(get(r, cr::lean_angle), row.side * 0.5f) << row.what;
        EXPECT_EQ(get(r, cr::pitch), row.forward * 0.5f) << row.what;
        EXPECT_EQ(get(r, cr::push_vel[0]), 6.0f) << row.what;
        EXPECT_EQ(get(r, cr::push_vel[1]), -3.0f) << row.what;
    }
}

TEST_F(PlayerSlopes, SlopeStartsAForwardSlideAndASkidOnSteepGround) {
    neighbours.fake(game::fn::atan2f_positive, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.0f; });
    fake_all(game::fn::fast_cosf, game::fn::fast_sinf);
    write_f32(sl::slide_start_speeds + 4, 9.0f);
    struct Row {
        float gx;
        uint16_t material;
        uint8_t phase;
        uint32_t anim;
        uint8_t floor_kind;
    };
    // Downhill is +x; the player moves that way.
    const Row rows[] = {{-0.5f, 0, 0, 0, 0}, {-2.0f, 0, 3, 0x28E, 1}, {-2.0f, 3, 0, 0, 0}};
    for (const Row& row : rows) {
        neighbours.clear_calls();
        write_u8(game::turning_data::surface_kind, 0);
        set(r, cr::keep_knock, 0);
        set(r, cr::floor_dist, 0.0f);
        set(r, cr::pos[0], 10.0f);
        set(r, cr::floor_word, static_cast<uint32_t>(row.material) << 12);
        gradient[0] = row.gx;
        call(game::player_slope_slide_update, r, bits(10.0f), bits(0.0f), 0u);
        EXPECT_EQ(read_u8(game::turning_data::surface_kind), row.floor_kind) << row.gx << " material " << row.material;
        EXPECT_EQ(get(r, cr::keep_knock), row.phase);
        const auto anims = args_of(game::fn::char_set_animation, 2);
        if (row.anim == 0) {
            EXPECT_TRUE(anims.empty());
        } else {
            EXPECT_EQ(anims, (std::vector<std::vector<uint32_t>>{{r, row.anim}}));
        }
    }
}

// On a slippery floor the slide runs forwards when downhill (+x, yaw 0) lies
// ahead of the steering or, at a stick magnitude of 8 or less, of the yaw.
TEST_F(PlayerSlopes, ASlideRunsForwardsOrBackwardsByTheSteeringOrTheYaw) {
    fake_all(game::fn::fast_cosf, game::fn::fast_sinf);
    struct Row {
        const char* what;
        float stick;
        uint16_t steer, yaw;
        uint8_t hold, phase;
        uint32_t anim;  // 0: none started
    };
    const Row rows[] = {
        {"the steering ahead", 9.0f, 0, 0x8000, 0, 1, 257},
        {"the steering behind", 9.0f, 0x8000, 0, 0, 2, 208},
        {"at 8 the yaw ahead", 8.0f, 0x8000, 0, 0, 1, 257},
        {"at 8 the yaw behind", 8.0f, 0, 0x8000, 0, 2, 208},
        {"a hit sets the phase without the animation", 9.0f, 0, 0, 5, 1, 0},
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        write_u8(game::turning_data::surface_kind, 1);
        set(r, cr::keep_knock, 0);
        set(r, cr::sliding, 0);
        set(r, cr::floor_dist, 0.0f);
        set(r, cr::pos[0], 10.0f);
        set(r, cr::speed_target, row.stick);
        set(r, cr::yaw, row.yaw);
        set(r, cr::action_hold, row.hold);
        call(game::player_slope_slide_update, r, bits(10.0f), bits(0.0f), uint32_t{row.steer});
        EXPECT_EQ(get(r, cr::keep_knock), row.phase) << row.what;
        const auto anims = args_of(game::fn::char_set_animation, 2);
        EXPECT_EQ(anims, row.anim != 0 ? (std::vector<std::vector<uint32_t>>{{r, row.anim}}) : std::vector<std::vector<uint32_t>>{})
            << row.what;
        EXPECT_EQ(get(r, cr::jump_lock), 1 + 8) << row.what << ": frame_ticks8 + 8";
    }
}

// A phase already running on a slippery floor: the slide begins with the
// velocity of the frame's motion and keeps sliding at the keep speed.
TEST_F(PlayerSlopes, ASlideInItsPhaseBeginsWithTheFramesMotion) {
    fake_all(game::fn::fast_cosf, game::fn::fast_sinf);
    write_f32(sl::slide_keep_speeds + 4, 6.5f);
    write_f32(sl::frame_time_inverse, 0.5f);
    for (const auto& [marker, marker_after] : {std::pair<uint8_t, uint8_t>{0, 1 + 1}, {0xFE, 0xFE}}) {
        moves.clear();
        write_u8(game::turning_data::surface_kind, 1);
        set(r, cr::keep_knock, 1);
        set(r, cr::sliding, 0);
        set(r, cr::floor_dist, 0.0f);
        set(r, cr::landing_marker, marker);
        set(r, cr::speed, 9.0f);
        set(r, cr::prev_pos[0], 2.0f);
        set(r, cr::prev_pos[2], 1.0f);
        call(game::player_slope_slide_update, r, bits(10.0f), bits(-5.0f), 0u);
        EXPECT_EQ(get(r, cr::sliding), 1) << int{marker};
        EXPECT_EQ(get(r, cr::landing_marker), marker_after) << int{marker} << ": frame_ticks8 + 1 unless fixed";
        EXPECT_EQ(get(r, cr::speed), 0.0f) << int{marker};
        // (10 - 2) and (-5 - 1) at a frame time inverse of 0.5.
        EXPECT_EQ(get(r, cr::knock_vel[0]), 4.0f) << int{marker};
        EXPECT_EQ(get(r, cr::knock_vel[1]), -3.0f) << int{marker};
        ASSERT_EQ(moves.size(), 1u) << int{marker};
        EXPECT_EQ(moves[0].speed, 6.5f) << int{marker};
    }
}

TEST_F(PlayerSlopes, OffTheSlipperyFloorABackwardsSlideStandsUpAndOthersEndBelow12) {
    fake_all(game::fn::fast_cosf, game::fn::fast_sinf);
    struct Row {
        const char* what;
        uint8_t phase, hold;
        float speed, height;
        uint8_t phase_after;
        bool stands;
    };
    const Row rows[] = {
        {"backwards and slow on the floor stands up", 2, 0, 1.5f, 0.0f, 0, true},
        {"backwards while hit just ends", 2, 3, 1.5f, 0.0f, 0, false},
        {"backwards and fast keeps sliding", 2, 0, 2.0f, 0.0f, 2, false},
        {"backwards in the air keeps sliding", 2, 0, 1.5f, 4.0f, 2, false},
        {"forwards below 12 ends", 1, 0, 11.0f, 0.0f, 0, false},
        {"forwards at 12 keeps sliding", 1, 0, 12.0f, 0.0f, 1, false},
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        write_u8(game::turning_data::surface_kind, 0);
        set(r, cr::keep_knock, row.phase);
        set(r, cr::sliding, 0);
        set(r, cr::action_hold, row.hold);
        set(r, cr::speed, row.speed);
        set(r, cr::floor_dist, row.height);
        set(r, cr::slide_heading, 0x1234);
        set(r, cr::heading, 0);
        set(r, cr::landing_flags, 0);
        set(r, cr::anim_id, 257);
        set(state, ps::action_phase, 0);
        set(r, cr::landing_stance, 0);
        call(game::player_slope_slide_update, r, bits(0.0f), bits(0.0f), 0u);
        EXPECT_EQ(get(r, cr::keep_knock), row.phase_after) << row.what;
        const auto anims = args_of(game::fn::char_set_animation, 3);
        if (row.stands) {
            EXPECT_EQ(anims, (std::vector<std::vector<uint32_t>>{{r, 0xA5, bits(1.4f)}})) << row.what;
            EXPECT_EQ(get(r, cr::heading), 0x9234) << row.what;
            EXPECT_EQ(get(r, cr::yaw), 0x9234) << row.what;
            EXPECT_EQ(get(r, cr::landing_marker), 60) << row.what;
            EXPECT_EQ(get(r, cr::jump_lock), 30) << row.what;
            EXPECT_EQ(get(r, cr::landing_flags), 0x20) << row.what;
        } else {
            EXPECT_TRUE(anims.empty()) << row.what;
            EXPECT_EQ(get(r, cr::heading), row.phase == 2 ? 0x1234 : 0) << row.what << ": backwards faces downhill";
            EXPECT_EQ(get(r, cr::landing_stance), 1 + 1) << row.what << ": a slide animation holds the action lock";
        }
    }
}

TEST_F(PlayerSlopes, ASkidEndsAtItsOwnSpeedAndASlidOnCharacterBarsIt) {
    write_f32(sl::skid_end_speed, 17.0f);
    set(r, cr::sliding, 1);
    set(r, cr::keep_knock, 3);
    set(r, cr::landing_marker, 9);
    set(r, cr::floor_dist, 10.0f);
    write_u8(game::turning_data::surface_kind, 0);
    call(game::player_slope_slide_update, r, bits(5.0f), bits(0.0f), 0u);
    EXPECT_EQ(get(r, cr::keep_knock), 0);
    EXPECT_EQ(get(r, cr::landing_marker), 0);
    EXPECT_EQ(get(r, cr::speed), 17.0f);

    // Steep ground under a character of type 8 or 73 slides without the skid.
    neighbours.fake(game::fn::atan2f_positive, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.0f; });
    fake_all(game::fn::fast_cosf, game::fn::fast_sinf);
    for (const uint8_t type : {8, 73, 9}) {
        neighbours.clear_calls();
        const vaddr under = record(5, 1, type);
        set(r, cr::stood_char, 6);
        write_u8(game::turning_data::surface_kind, 0);
        set(r, cr::sliding, 0);
        set(r, cr::keep_knock, 0);
        set(r, cr::floor_dist, 0.0f);
        set(r, cr::pos[0], 10.0f);
        gradient[0] = -2.0f;
        call(game::player_slope_slide_update, r, bits(10.0f), bits(0.0f), 0u);
        EXPECT_EQ(get(r, cr::keep_knock), type == 9 ? 3 : 1) << int{type};
        EXPECT_EQ(get(under, cr::type), type);
    }
}

TEST_F(PlayerSlopes, TheRideTurnsAlongItsPathOnSlopesAndLeansWithTheTurnAndBumps) {
    fake_all(game::fn::fast_cosf, game::fn::fast_sinf);
    neighbours.fake(game::fn::atan2f_positive, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.0f; });
    write_f32(sl::ride_min_gradient, 0.5f);
    write_f32(sl::ride_blend, 1.0f);
    set(state, ps::movement_mode, 2);
    struct Row {
        const char* what;
        float gx, height;
        uint8_t marker;
        bool locks, turns;
    };
    const Row rows[] = {
        {"a slope turns the ride", 1.0f, 10.0f, 0, true, true},
        {"not high above it", 1.0f, 80.0f, 0, true, false},
        {"not while the stick is held", 1.0f, 10.0f, 4, true, false},
        {"a gentle slope does nothing", 0.5f, 10.0f, 0, false, false},
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        gradient[0] = row.gx;
        set(r, cr::floor_dist, row.height);
        set(r, cr::landing_marker, row.marker);
        set(r, cr::jump_lock, 0);
        call(game::player_slope_slide_update, r, bits(0.0f), bits(0.0f), 0u);
        EXPECT_EQ(get(r, cr::jump_lock), row.locks ? 6 : 0) << row.what;
        EXPECT_EQ(args_of(game::fn::path_mover_set_char_yaw, 2),
                  row.turns ? (std::vector<std::vector<uint32_t>>{{0, r}}) : std::vector<std::vector<uint32_t>>{})
            << row.what;
        EXPECT_EQ(get(r, cr::lean_angle), 0.0f) << row.what << ": the ride's slope tilts nothing";
    }

    // The lean: 6 x the turn rate, a bump's wobble of 4 a count flipping
    // every 4 ticks, and the cue once it passes 70 degrees.
    struct Lean {
        const char* what;
        float turn, lean_before;
        int8_t bump;
        uint32_t tick;
        float lean;
        size_t cues;
        uint16_t latch_after;
    };
    const Lean leans[] = {
        {"the turn", 2.0f, 0.0f, 0, 0, 12.0f, 0, 0},
        {"a bump's wobble up", 0.0f, 0.0f, 3, 4, 0.25f * 12.0f, 0, 0},
        {"a bump's wobble down", 0.0f, 0.0f, 3, 0, 0.25f * -12.0f, 0, 0},
        {"past 70 the cue", 12.0f, 71.0f, 0, 0, 72.0f, 1, 1},
    };
    gradient[0] = 0.0f;
    set(r, cr::life, 6);
    for (const Lean& l : leans) {
        neighbours.clear_calls();
        set(r, cr::floor_dist, 10.0f);
        set(r, cr::aim_pitch, l.turn);
        set(r, cr::lean_angle, l.lean_before);
        set(r, cr::speed_y, -50.0f);
        set(r, cr::pitch, 0.0f);
        set(state, ps::bump_cooldown, l.bump);
        set(state, ps::kind_timer, 0);
        write_u32(sl::tick_counter, l.tick);
        call(game::player_slope_slide_update, r, bits(0.0f), bits(0.0f), 0u);
        EXPECT_EQ(get(r, cr::lean_angle), l.lean) << l.what;
        EXPECT_EQ(neighbours.count(game::fn::char_effect_cue_300_1800), l.cues) << l.what;
        EXPECT_EQ(get(state, ps::kind_timer), l.latch_after) << l.what;
        if (l.bump == 0) {
            EXPECT_EQ(get(r, cr::pitch), 30.0f) << l.what << ": a fall counts as -30 at most";
        }
    }
}

// In water the side tilt follows the turn rate by the depth: 2.5 deeper than
// 250, else the depth times its factor; none while pitched 35 or more.
TEST_F(PlayerSlopes, InWaterTheSideTiltFollowsTheTurnByTheDepth) {
    write_f32(sl::player_blend, 1.0f);
    write_f32(sl::water_lean_depth, 0.01f);
    struct Row {
        const char* what;
        float y, speed, pitch, lean;
    };
    // d = (water 500 - 30 - y) + speed x 6; the turn rate is 2.
    const Row rows[] = {
        {"deep", 100.0f, 0.0f, 0.0f, 5.0f},
        {"shallow", 420.0f, 5.0f, 0.0f, 2.0f * 0.8f},
        {"above the line", 480.0f, 0.0f, 0.0f, 0.0f},
        {"pitched steeply", 100.0f, 0.0f, -35.0f, 0.0f},
    };
    for (const Row& row : rows) {
        moves.clear();
        set(r, cr::water, 2);
        set(r, cr::water_y, 500.0f);
        set(r, cr::pos[1], row.y);
        set(r, cr::speed, row.speed);
        set(r, cr::pitch, row.pitch);
        set(r, cr::aim_pitch, 2.0f);
        set(r, cr::lean_angle, 9.0f);
        call(game::player_slope_slide_update, r, bits(0.0f), bits(0.0f), 0u);
        EXPECT_NEAR(get(r, cr::lean_angle), row.lean, 1e-5f) << row.what;
        EXPECT_EQ(get(r, cr::pitch), row.pitch) << row.what << ": the pitch is left alone";
        EXPECT_EQ(moves, (std::vector<Move>{{0.0f, 0.0f, 0.3f}})) << row.what;
    }
}

TEST_F(PlayerSlopes, MovementMode1TiltsOnlySidewaysAndByHalf) {
    neighbours.fake(game::fn::atan2f_positive, [](uint8_t*, recomp_context* c) { c->f0.fl = c->f12.fl > 0.0f ? 20.0f : 0.0f; });
    neighbours.fake(game::fn::fast_cosf, [](uint8_t*, recomp_context* x) { x->f0.fl = 1.0f; });
    fake_all(game::fn::fast_sinf);
    write_f32(sl::fixed_scale, 0.5f);
    write_f32(sl::player_blend, 1.0f);
    gradient[0] = 0.25f;
    gradient[1] = -0.25f;  // forward: atan 20 as well
    set(state, ps::movement_mode, 1);
    set(r, cr::floor_dist, 0.0f);
    set(r, cr::pitch, 5.0f);
    call(game::player_slope_slide_update, r, bits(0.0f), bits(0.0f), 0u);
    EXPECT_EQ(get(r, cr::lean_angle), 20.0f * 0.5f * 0.5f);
    EXPECT_EQ(get(r, cr::pitch), 0.0f);
}

TEST_F(PlayerSlopes, TheGroundSlopeStepDecaysTheSlideInTheAirAndOnFlatGround) {
    write_f32(sl::air_decay, 0.75f);
    write_f32(sl::flat_decay, 0.25f);
    const vaddr c = record(4, 4, 4);
    set(c, cr::flags, 1u << 19);
    set(c, cr::floor_dist, 3.0f);
    gradient[0] = 0.5f;
    call(game::char_ground_slope_update, c);
    gradient[0] = 0.005f;
    set(c, cr::floor_dist, 0.0f);
    call(game::char_ground_slope_update, c);
    EXPECT_EQ(moves, (std::vector<Move>{{0.0f, 0.0f, 0.75f}, {0.0f, 0.0f, 0.25f}}));
}

class PlayerControlServices : public test::PlayerMovesFixture {};

TEST_F(PlayerControlServices, LeanStepsTowardsTheTargetAndCutsTheOvershoot) {
    struct Row {
        int8_t from, to;
        uint8_t mode;
        std::vector<int8_t> steps;
    };
    const Row rows[] = {{10, 0, 16, {4, 0, 0}}, {10, 0, 0, {7, 4, 1}}, {-2, 0, 0, {0}},
                       // The direction is the byte difference's: -220 reads as 36.
                       {-100, 120, 16, {-106, -112}}};
    for (const Row& row : rows) {
        set(r, cr::lean, row.from);
        std::vector<int8_t> seen;
        for (size_t i = 0; i < row.steps.size(); i++) {
            call(game::char_lean_towards, r, static_cast<uint32_t>(static_cast<uint8_t>(row.to)), uint32_t{row.mode});
            seen.push_back(get(r, cr::lean));
        }
        EXPECT_EQ(seen, row.steps) << int(row.from) << " to " << int(row.to);
    }
}

TEST_F(PlayerControlServices, TheSneakAnimationHasItsOwnInTwoRooms) {
    for (const auto& [room, anim] : {std::pair<uint32_t, uint32_t>{0x1B, 395}, {0x1E, 395}, {0x1C, 27}, {0, 27}}) {
        write_u32(game::motion_data::current_room, room);
        EXPECT_EQ(U32(call(game::player_sneak_anim_id)), anim) << room;
    }
}

TEST_F(PlayerControlServices, ScriptedButtonsLastTheirHoldTicks) {
    frame(2);
    set(state, ps::buttons, 0x8000);
    set(state, ps::pressed_buttons, 0x4000);
    set(state, ps::buttons_held_time, 3);
    set(state, ps::pressed_held_time, 1);
    std::vector<uint16_t> buttons, pressed;
    std::vector<uint32_t> published;
    for (int i = 0; i < 5; i++) {
        call(game::player_timer_store, r);
        buttons.push_back(get(state, ps::buttons));
        pressed.push_back(get(state, ps::pressed_buttons));
        published.push_back(read_u32(game::control_data::pad_pressed));
    }
    EXPECT_EQ(buttons, (std::vector<uint16_t>{0x8000, 0x8000, 0x8000, 0, 0}));
    EXPECT_EQ(pressed, (std::vector<uint16_t>{0x4000, 0, 0, 0, 0}));
    EXPECT_EQ(published, (std::vector<uint32_t>{0x4000, 0x4000, 0, 0, 0})) << "the presses as they were on entry";
}

TEST_F(PlayerControlServices, ARiderBobsHopsByChanceAndBouncesAfterAHop) {
    struct Row {
        uint8_t hopping;
        float height, speed_y;
        uint32_t draw;
        float low, lowest, speed_y_after;
        uint8_t hopping_after;
    };
    const Row rows[] = {
        {0, 10.0f, 0.0f, 0x40, 120.0f, -18.0f, 25.0f, 0},  // low enough, and the draw's low bits are 0: a hop
        {0, 10.0f, 0.0f, 0x41, 120.0f, -18.0f, 0.0f, 0},   // any other draw: no hop
        {0, 40.0f, 0.0f, 0x40, 120.0f, -80.0f, 0.0f, 0},   // high up: no hop and the long drop
        {1, 3.0f, -2.0f, 0, 90.0f, -80.0f, 45.0f, 0},      // after a hop, falling near the floor: a bounce
        {1, 3.0f, 2.0f, 0, 90.0f, -80.0f, 2.0f, 1},        // still rising: none yet
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        neighbours.fake(game::fn::char_clamp_motion);
        neighbours.fake(game::fn::rand_u32, row.draw);
        set(r, cr::motion_state, row.hopping);
        set(r, cr::floor_dist, row.height);
        set(r, cr::speed_y, row.speed_y);
        set(r, cr::floor_y, 100.0f);
        set(r, cr::pos[1], 117.0f);
        set(r, cr::turn_enable, 0);
        call(game::char_ride_bob, r);
        const std::string at = std::to_string(row.height) + " hopping " + std::to_string(row.hopping);
        EXPECT_EQ(get(r, cr::fall_start_y), 117.0f) << at;
        EXPECT_EQ(get(r, cr::speed_y), row.speed_y_after) << at;
        EXPECT_EQ(get(r, cr::motion_state), row.hopping_after) << at;
        EXPECT_EQ(get(r, cr::turn_enable), 1) << at;
        ASSERT_EQ(neighbours.count(game::fn::char_clamp_motion), 1u) << at;
        const test::DeclaredCall clamp = neighbours.last(game::fn::char_clamp_motion);
        EXPECT_EQ(clamp.address("character"), r);
        EXPECT_EQ((std::vector<float>{clamp.f32("high"), clamp.f32("gravity_above"), clamp.f32("low"), clamp.f32("gravity_below"),
                                      clamp.f32("highest"), clamp.f32("lowest")}),
                  (std::vector<float>{row.low, 3.8f, row.low, -3.5f, 80.0f, row.lowest}))
            << at;
    }
}

TEST_F(PlayerControlServices, LogarithmHalvesAndDoublesIntoRange) {
    write_f32(game::control_data::logf_halving, 0.6931472f);
    write_f32(game::control_data::logf_doubling, 0.6931472f);
    struct Row {
        float x, expected;
    };
    for (const Row row : {Row{1.0f, 0.0f}, Row{8.0f, 3 * 0.6931472f}, Row{-1.0f, 0.0f}, Row{0.0f, 0.0f}, Row{0.25f, -1.3862944f},
                          Row{10.0f, 2.3025851f}}) {
        ctx.f12.fl = row.x;
        game::logf(rdram, &ctx);
        EXPECT_NEAR(ctx.f0.fl, row.expected, 2e-6f) << row.x;
    }
}

TEST_F(PlayerControlServices, SinkTargetFollowsTheFloorRow) {
    const vaddr row = game::control_data::floor_sink_table + 3 * 7;
    write_bytes(row, {static_cast<uint8_t>(-20), 0, 33});
    write_f32(game::control_data::sink_factor, 0.5f);
    set(r, cr::floor_word, 7);
    call(game::char_sink_target_update, r);
    EXPECT_EQ(get(r, cr::sink_target), -20);
    EXPECT_EQ(get(r, cr::hover_mark), 33) << "the row's speed limit when none is set";

    write_bytes(row, {10, 2, 0});
    set(r, cr::speed, 4.0f);
    call(game::char_sink_target_update, r);
    EXPECT_EQ(get(r, cr::sink_target), 6) << "2 x 0.5 x (10 - 4)";

    set(r, cr::floor_dist, 11.0f);
    call(game::char_sink_target_update, r);
    EXPECT_EQ(get(r, cr::sink_target), 0) << "high above the floor";
}

TEST_F(PlayerControlServices, TimersCountDownByTheirOwnRules) {
    frame(4);
    set(r, cr::landing_marker, 250);
    set(r, cr::jump_lock, 3);
    set(r, cr::brake_scale, 5);
    set(state, ps::anim_timer_a, 1);
    set(state, ps::strafe_latch, 2);
    set(state, ps::fire_cooldown, 3);
    call(game::player_timers_tick, r);
    EXPECT_EQ(get(r, cr::landing_marker), 250) << "250 and above hold";
    EXPECT_EQ(get(r, cr::jump_lock), 1);
    EXPECT_EQ(get(r, cr::brake_scale), 4) << "one per call";
    EXPECT_EQ(get(state, ps::anim_timer_a), -1) << "no stop at 0";
    EXPECT_EQ(get(state, ps::strafe_latch), 1);
    EXPECT_EQ(get(state, ps::fire_cooldown), 0) << "by the ticks, stopping at 0";
}

TEST_F(PlayerControlServices, PendingFlagsStaggerAndRelease) {
    fake_all(game::fn::char_set_animation, game::fn::char_release_link);
    set(r, cr::alert_flags, 0x12u | 0x100u);
    set(r, cr::link, 104);
    call(game::char_pending_flags_apply, r);
    EXPECT_EQ(get(r, cr::alert_flags), 0x100u);
    EXPECT_EQ(get(r, cr::landing_marker), 255);
    EXPECT_EQ(args_of(game::fn::char_set_animation, 2), (std::vector<std::vector<uint32_t>>{{r, 214}}));
    EXPECT_EQ(neighbours.count(game::fn::char_release_link), 1u);
}

TEST_F(PlayerControlServices, ReleasingALinkCancelsTheMoveOfAHolderOfType168Or169) {
    fake_all(game::fn::linked_char_move_cancel, game::fn::char_drop_carried);
    const vaddr holder = game::character_of_slot(4);
    struct Row {
        const char* what;
        uint8_t link, type, link_back;
        bool cancelled;
    };
    const Row rows[] = {
        {"type 0xA8 linked back", 104, 0xA8, 100, true},
        {"type 0xA9 linked back", 104, 0xA9, 101, true},
        {"not linked back", 104, 0xA8, 99, false},
        {"another type", 104, 0xAA, 100, false},
        {"no holder", 50, 0xA8, 100, false},
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        write_u32(game::character_frame::current_command_word, 0);
        set(r, cr::link, row.link);
        set(holder, cr::type, row.type);
        set(holder, cr::link_back, row.link_back);
        call(game::char_release_link, r);
        EXPECT_EQ(neighbours.count(game::fn::linked_char_move_cancel), row.cancelled ? 1u : 0u) << row.what;
        EXPECT_EQ(read_u32(game::character_frame::current_command_word), row.cancelled ? 3u : 0u) << row.what;
        EXPECT_EQ(neighbours.count(game::fn::char_drop_carried), 1u) << "the carried character is dropped in every case";
    }
}

class PlayerActionDispatch : public test::PlayerMovesFixture {
protected:
    void SetUp() override {
        PlayerMovesFixture::SetUp();
        neighbours.fake(game::fn::func_15065A5C, 1000);
        fake_all(game::fn::func_150642AC, game::fn::trigger_kind_has_text);
    }
    void dispatch(uint32_t buttons, uint32_t presses, bool forced = false) {
        call(game::player_action_dispatch, r, buttons, presses, bits(25.0f), forced ? 1u : 0u);
    }
    std::vector<uint32_t> kinds() {
        std::vector<uint32_t> out;
        for (const auto& a : args_of(game::fn::func_15065A5C, 6)) out.push_back(a[5]);
        return out;
    }
};

TEST_F(PlayerActionDispatch, DuringASceneNothingRuns) {
    write_u8(game::character_frame::scene_running, 1);
    set(state, ps::context_cooldown, 5);
    set(state, ps::trigger[1], 8);
    dispatch(0, 0x4000);
    EXPECT_TRUE(neighbours.calls().empty());
    EXPECT_EQ(get(state, ps::context_cooldown), 5);
}

TEST_F(PlayerActionDispatch, RidingTypeFortyHasNoKindButBStillReachesTheContextRoutine) {
    const vaddr owner = record(6, 4, 40);
    (void)owner;
    set(r, cr::owner, 7);
    set(state, ps::trigger[1], 8);
    dispatch(0x4000, 0x4000);
    EXPECT_TRUE(kinds().empty());
    EXPECT_EQ(args_of(game::fn::func_150642AC, 5),
              (std::vector<std::vector<uint32_t>>{{r, 0x4000, bits(25.0f), 0, 0}}));
}

TEST_F(PlayerActionDispatch, BHandsTheContextRoutineThePressesTheLinkedFlagAndTheMachinesResult) {
    set(state, ps::trigger[1], 9);
    set(r, cr::ledge_state, 1);
    dispatch(0x8010, 0x4010, true);
    EXPECT_EQ(args_of(game::fn::func_150642AC, 5),
              (std::vector<std::vector<uint32_t>>{{r, 0x4010, bits(25.0f), 1, 1000}}))
        << "a forced call on a ledge is linked; the state machine answered 1000";
}

TEST_F(PlayerActionDispatch, APendingHeldKindRunsOnceForced) {
    set(state, ps::trigger[1], 0x88);
    set(state, ps::action_kind, 33);
    set(state, ps::context_cooldown, 3);
    frame(4);
    dispatch(0, 0);
    EXPECT_EQ(kinds(), (std::vector<uint32_t>{33, 8})) << "the held kind first, then the posted one";
    const auto calls = args_of(game::fn::func_15065A5C, 9);
    EXPECT_EQ(calls[0][4], 1u) << "forced";
    EXPECT_EQ(calls[1][7], 1u) << "the timer ran out";
    EXPECT_EQ(get(state, ps::action_kind), 0);
    EXPECT_EQ(get(state, ps::trigger[1]), 0x88) << "restored";
    EXPECT_EQ(get(state, ps::context_cooldown), 0);
}

// The held kind's extra run is an entry into the dispatch itself, so a
// replacement of the dispatch runs for it too.
TEST_F(PlayerActionDispatch, TheHeldKindsRunEntersTheDispatchAgain) {
    std::vector<uint32_t> posted_during;
    neighbours.fake(game::fn::player_action_dispatch,
                    [&](uint8_t* m, recomp_context*) { posted_during.push_back(game::load(m, state, ps::trigger[1])); });
    set(state, ps::trigger[1], 0x88);
    set(state, ps::action_kind, 33);
    call(game::player_action_dispatch, r, 0x8010u, 0x4010u, bits(25.0f), 0u);
    const auto runs = neighbours.calls_to(game::fn::player_action_dispatch);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].address("character"), r);
    EXPECT_EQ(runs[0].words({"buttons", "presses", "forced"}), (std::vector<uint32_t>{0x8010, 0x4010, 1}))
        << "the same words, forced";
    EXPECT_EQ(runs[0].f32("launch_height"), 25.0f);
    EXPECT_EQ(posted_during, std::vector<uint32_t>{33}) << "the held kind stands as the posted kind meanwhile";
    EXPECT_EQ(get(state, ps::trigger[1]), 0x88);
    EXPECT_EQ(get(state, ps::action_kind), 0);
    EXPECT_EQ(kinds(), std::vector<uint32_t>{8}) << "then the posted kind's own run";
}

TEST_F(PlayerActionDispatch, ForcedCallsKeepTheTimerAndIgnoreTheOwner) {
    record(6, 4, 12);
    set(r, cr::owner, 7);
    set(state, ps::trigger[1], 9);
    set(state, ps::context_cooldown, 30);
    dispatch(0, 0, true);
    EXPECT_EQ(kinds(), std::vector<uint32_t>{9});
    EXPECT_EQ(get(state, ps::context_cooldown), 30);
    neighbours.clear_calls();
    dispatch(0, 0);
    EXPECT_EQ(kinds(), std::vector<uint32_t>{8}) << "an owner of type 12 gives kind 8";
}

TEST_F(PlayerActionDispatch, TheKindComesFromTheTriggerTheDefaultLWhatIsHeldRiddenOrSlidden) {
    record(6, 4, 35);
    record(7, 4, 99);
    // Distinct button words, so that a suppressed or swapped pair shows.
    constexpr uint32_t held = 0x8010, pressed = 0x0010;
    struct Row {
        const char* what;
        std::function<void()> arrange;
        bool forced;
        uint32_t kind;  // 0: the state machine does not run
        uint32_t buttons, presses, suppressed, linked;
    };
    const Row rows[] = {
        {"the posted kind, its latch bit ignored", [this] { set(state, ps::trigger[1], 0x89); }, false, 9, held, pressed, 0, 0},
        {"the default kind when none is posted", [this] { set(state, ps::second_pending_kind, 12); }, false, 12, held, pressed, 0,
         0},
        {"L held with the kind's flag set",
         [this] { set(state, ps::trigger[1], 9); write_u16(pad, 0x20); neighbours.fake(game::fn::trigger_kind_has_text, 1); },
         false, 26, held, pressed, 0, 0},
        {"L held in room 41",
         [this] {
             set(state, ps::trigger[1], 9);
             write_u16(pad, 0x20);
             neighbours.fake(game::fn::trigger_kind_has_text, 1);
             write_u32(game::control_data::current_room, 41);
         },
         false, 9, held, pressed, 0, 0},
        {"L held with the flag clear", [this] { set(state, ps::trigger[1], 9); write_u16(pad, 0x20); }, false, 9, held, pressed,
         0, 0},
        {"a held kind 42", [this] { set(state, ps::trigger[1], 9); set(state, ps::action_kind, 42); }, false, 42, held, pressed,
         0, 0},
        {"a link: no kind", [this] { set(state, ps::trigger[1], 9); set(r, cr::link, 5); }, false, 0, 0, 0, 0, 0},
        {"a ledge hang, forced: the linked flag", [this] { set(state, ps::trigger[1], 9); set(r, cr::ledge_state, 1); }, true, 9,
         held, pressed, 0, 1},
        {"an owner of type 35", [this] { set(state, ps::trigger[1], 9); set(r, cr::owner, 7); }, false, 27, held, pressed, 0, 0},
        {"an owner of another type", [this] { set(state, ps::trigger[1], 9); set(r, cr::owner, 8); }, false, 14, held, pressed, 0,
         0},
        {"the slide forces kind 60", [this] { set(state, ps::trigger[1], 9); set(state, ps::slide_state, 1); }, false, 60, held,
         pressed, 0, 0},
        {"an action hold takes the buttons", [this] { set(state, ps::trigger[1], 9); set(r, cr::action_hold, 3); }, false, 9, 0,
         0, 1, 0},
        {"a movement mode runs no state machine", [this] { set(state, ps::trigger[1], 9); set(state, ps::movement_mode, 1); },
         false, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (uint32_t i = 0; i < ps::size; i += 4) write_u32(state + i, 0);
        for (auto f : {cr::owner, cr::ledge_state, cr::action_hold}) set(r, f, 0);
        set(r, cr::link, 0);
        write_u16(pad, 0);
        write_u32(game::control_data::current_room, 3);
        neighbours.fake(game::fn::trigger_kind_has_text, 0);
        neighbours.clear_calls();
        row.arrange();
        dispatch(held, pressed, row.forced);
        const auto runs = args_of(game::fn::func_15065A5C, 9);
        if (row.kind == 0) {
            EXPECT_TRUE(runs.empty());
            continue;
        }
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0][5], row.kind);
        EXPECT_EQ(runs[0][1], row.buttons);
        EXPECT_EQ(runs[0][2], row.presses);
        EXPECT_EQ(runs[0][6], row.suppressed);
        EXPECT_EQ(runs[0][8], row.linked);
    }
}

} // namespace
