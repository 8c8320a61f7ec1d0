/*
 * Exercises the HUD's health meter and its flying pieces, the bubbles, and the air meter by
 * running the game routines on emulated memory. A test plants records and globals at guest
 * addresses, runs an update or draw routine through call, then reads back the memory, the display
 * commands or the calls that reached the neighbouring services. The fixtures split the work:
 * HudMeters covers the meter's update, HudMeterDraw adds the matrix and model output, and HudAir
 * covers the bubbles and the air meter. State is shared through hud_state, where the frame parity
 * picks one of two buffers and the frame's ticks scale the motion. Planting therefore comes before
 * the routine that reads it, and parity has to agree between the two.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "game/audio/sound_channels.h"
#include "game/chardraw/model_assets.h"
#include "game/framework/asset_tree.h"
#include "game/gfx/matrix.h"
#include "game/hud/angles.h"
#include "game/hud/matrices.h"
#include "game/hud/sprites.h"
#include "game/kernel/segment_library.h"
#include "hud/hud_fixture.h"
#include "support/random_draws.h"

namespace {

using game::vaddr;
namespace hs = game::hud_state;
namespace fp = game::flying_piece;
namespace bb = game::bubble;
namespace air = game::air;

// Helpers for the health meter's update. A test that loses health calls plant_piece_matrices
// first, because a launched piece takes its start position from the matrix it was last drawn with.
class HudMeters : public test::HudFixture {
protected:
    // Piece n of the previous frame's parity was drawn at x = 100 + n.
    void plant_piece_matrices() {
        // The float matrix is built in guest memory because the conversion routine takes guest
        // addresses for both its source and its result.
        const vaddr scratch = 0x80380000;
        // Each piece owns 128 bytes, two fixed-point matrices of 64 bytes, one for each parity.
        // The flip selects the slot the current frame is not writing: at parity 0, piece 3 is
        // planted at 128 x 3 + 64 = 448.
        const uint32_t parity = read_u8(hs::frame_parity) ^ 1;
        for (uint32_t n = 0; n < hs::max_pieces; n++) {
            // Elements 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix, so this is the
            // identity and the pieces are unturned.
            for (uint32_t i = 0; i < 16; i++) write_f32(scratch + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
            // Byte 48 is element 12, the x of the translation row. A different x for each piece
            // lets a test tell from a position alone which piece was launched.
            write_f32(scratch + 48, 100.0f + static_cast<float>(n));
            call(game::util_mtx_float_to_fixed, scratch, hs::piece_matrices + 128 * n + 64 * parity);
        }
    }
    // The x of each flying piece, newest first.
    std::vector<float> flying_xs() {
        std::vector<float> out;
        // The list is linked by guest addresses and ends at 0. The first float of the position is
        // its x.
        for (vaddr p = read_u32(hs::flying_pieces); p != 0; p = read_u32(p + fp::next)) {
            out.push_back(read_f32(p + fp::position));
        }
        return out;
    }
    // Counts the sounds recorded so far in the test, not just those of the last frame, so a second
    // loss raises the count from 1 to 2. Every sound_play call is also held to the same id, volume
    // and pan, so a different sound fails here.
    size_t lost_sounds() {
        size_t n = 0;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::sound_play)) {
            EXPECT_EQ(c.u32("id"), 422u);
            EXPECT_EQ(c.u32("volume"), 0x7FFFu);
            EXPECT_EQ(c.u32("pan"), 64u);
            n++;
        }
        return n;
    }
    // One update of the meter. The number of ticks it covers is whatever the frame state holds,
    // which FrameStepper sets where a test needs more than one.
    void frame() { call(game::hud_health_meter_update); }
};

// Going from 6 to 3 launches three pieces in a single update, yet the sound is played once for the
// change and not once for each piece.
TEST_F(HudMeters, LosingWhileShownLaunchesTheTopPiecesWithOneSound) {
    meter_shown(6);
    plant_piece_matrices();
    write_u8(hs::player + hs::health, 3);
    frame();
    EXPECT_EQ(read_u8(hs::pieces_drawn), 3u);
    EXPECT_EQ(read_u8(hs::health_shown), 3u);
    // Set to 240 by the change, then counted down in the same frame.
    EXPECT_EQ(read_u32(hs::meter_timer), 239u);
    // Launched 5, then 4, then 3, each where its piece was drawn: the
    // newest (piece 3) heads the list.
    EXPECT_EQ(flying_xs(), (std::vector<float>{103.0f, 104.0f, 105.0f}));
    EXPECT_EQ(lost_sounds(), 1u);
    // They move from the next frame on.
    frame();
    // A launch sets life to 120 and does not age the piece in its own frame, so one frame of one
    // tick leaves 119.
    for (vaddr p = read_u32(hs::flying_pieces); p != 0; p = read_u32(p + fp::next)) {
        EXPECT_EQ(read_u8(p + fp::life), 119u);
        // The x velocity starts at 10 plus a random 0 to 15, so 10 is the lower limit whatever was
        // drawn.
        EXPECT_GE(read_f32(p + fp::velocity), 10.0f);
    }
}

// One launch takes six draws in order: the kick (7 % 5 = 2: velocity 2
// across, sqrt(21) in depth), velocity x (0x23 & 15, + 10), velocity y (0x45
// & 31, + 20), then the three spins (& 15); the piece starts where piece 3
// was drawn, unturned.
TEST_F(HudMeters, ALaunchTakesItsKickVelocitiesAndSpinsFromTheDrawsInOrder) {
    // Traced through the masks: 0x33 gives 3 + 10 = 13 for velocity x, 0x5A gives 26 + 20 = 46 for
    // velocity y, and 0x1E, 0x21 and 0x37 give the spins 14, 1 and 7. The values differ so that a
    // change in the order of the draws shows.
    const uint32_t draws[] = {7, 0x33, 0x5A, 0x1E, 0x21, 0x37};
    size_t next = 0;
    // The index wraps so that a seventh draw stays inside the array, while next goes on counting
    // and makes the check for exactly six draws fail.
    neighbours.fake(game::fn::rand_u32, [&](uint8_t*, recomp_context* c) { c->r2 = draws[next++ % 6]; });
    // With four pieces drawn the top one has index 3, which was planted at x = 103.
    write_u8(hs::pieces_drawn, 4);
    // The kick has only an x and a depth part, with 2 squared + 21 = 25, a length of 5. The 9 in
    // the middle element has to survive the launch.
    write_f32(hs::shake_velocity + 4, 9.0f);
    plant_piece_matrices();
    call(game::hud_health_piece_launch);
    EXPECT_EQ(next, 6u);
    EXPECT_EQ(read_u8(hs::pieces_drawn), 3u);
    EXPECT_EQ((std::vector<float>{read_f32(hs::shake_velocity), read_f32(hs::shake_velocity + 4),
                                  read_f32(hs::shake_velocity + 8)}),
              (std::vector<float>{2.0f, 9.0f, std::sqrt(21.0f)}));
    const vaddr p = read_u32(hs::flying_pieces);
    // Stops here on an empty list, since the reads below would otherwise go through address 0.
    ASSERT_NE(p, 0u);
    auto floats = [&](uint32_t at) {
        return std::vector<float>{read_f32(p + at), read_f32(p + at + 4), read_f32(p + at + 8)};
    };
    EXPECT_EQ(floats(fp::position), (std::vector<float>{103.0f, 0.0f, 0.0f}));
    EXPECT_EQ(floats(fp::angles), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(floats(fp::velocity), (std::vector<float>{13.0f, 46.0f, 0.0f}));
    EXPECT_EQ(floats(fp::spin), (std::vector<float>{14.0f, 1.0f, 7.0f}));
    EXPECT_EQ(read_u8(p + fp::life), 120u);
    EXPECT_EQ(read_u32(p + fp::next), 0u);
}

// While the meter is off screen the loss is heard straight away, but the pieces wait until it has
// slid in. The count of pieces drawn therefore lags behind the player's health for a frame.
TEST_F(HudMeters, LosingWhileHiddenSoundsAtOnceAndAgainOnArrival) {
    meter_hidden(6);
    plant_piece_matrices();
    write_u8(hs::player + hs::health, 4);
    frame();
    // Still on its way in, so the six pieces stay as they were.
    EXPECT_EQ(read_f32(hs::meter_pos), -50.0f);
    EXPECT_EQ(read_u8(hs::pieces_drawn), 6u);
    EXPECT_EQ(lost_sounds(), 1u);
    frame();
    EXPECT_EQ(read_f32(hs::meter_pos), shown_x);
    EXPECT_EQ(read_u8(hs::pieces_drawn), 4u);
    EXPECT_EQ(flying_xs().size(), 2u);
    // The count is cumulative: one sound from the frame of the change and one from the launch on
    // arrival.
    EXPECT_EQ(lost_sounds(), 2u);
}

TEST_F(HudMeters, AChangeDuringTheSlideOutSlidesBackAndGrowsOnArrival) {
    meter_shown(3);
    // A timer of 1 makes the first frame use it up, so the second frame is the first to move the
    // meter.
    write_u32(hs::meter_timer, 1);
    frame();  // the timer runs out
    frame();  // sliding out at the minimum speed
    EXPECT_EQ(read_f32(hs::meter_pos), -10.0f);
    write_u8(hs::player + hs::health, 5);
    frame();
    // The timer reads the full 240 here, where a change made while the meter is shown already
    // reads 239: the countdown has not begun on the frame that slides back.
    EXPECT_EQ(read_u32(hs::meter_timer), 240u);
    EXPECT_EQ(read_f32(hs::meter_pos), shown_x);
    EXPECT_EQ(read_u8(hs::pieces_drawn), 5u);
    // The new pieces start at scale 0 and recover in the same frame.
    EXPECT_FLOAT_EQ(read_f32(hs::piece_scale + 12), 0.125f);
    // Scales are 4-byte floats, so offsets 12 and 16 are pieces 3 and 4, the two added by going
    // from 3 to 5.
    EXPECT_FLOAT_EQ(read_f32(hs::piece_scale + 16), 0.125f);
    // Gaining health plays no sound at all, because the helper counts every sound_play call.
    EXPECT_EQ(lost_sounds(), 0u);
}

TEST_F(HudMeters, TwoTicksRunTwoSpringStepsEachMovingTwice) {
    meter_shown(3);
    // A running timer keeps the meter in its shown place, so only the shake moves in this test.
    write_u32(hs::meter_timer, 100);
    write_f32(hs::meter_shake, 1.0f);
    write_f32(hs::meter_shake + 4, 7.0f);
    // The middle elements of the shake and its velocity hold values of their own, so a spring that
    // treated all three alike would change them.
    write_f32(hs::shake_velocity + 4, 3.0f);
    write_f32(hs::meter_shake + 8, -2.0f);
    // The 2 is the number of ticks in the frame, and run(1) is a single frame, so both spring
    // steps happen inside one update.
    test::FrameStepper(rdram, 2).run(1, [&] { frame(); });
    // v = (0 + 1 x -0.5) x 0.9 = -0.45, o = 1 - 0.9; then v = (-0.45 + 0.1 x
    // -0.5) x 0.9 = -0.45, o = 0.1 - 0.9.
    EXPECT_FLOAT_EQ(read_f32(hs::shake_velocity), -0.45f);
    EXPECT_FLOAT_EQ(read_f32(hs::meter_shake), -0.8f);
    // Element 2 alike from -2: v = 0.9, o = -0.2; v = 0.9, o = 1.6.
    EXPECT_FLOAT_EQ(read_f32(hs::shake_velocity + 8), 0.9f);
    EXPECT_FLOAT_EQ(read_f32(hs::meter_shake + 8), 1.6f);
    // Element 1 is not shaken.
    EXPECT_EQ(read_f32(hs::meter_shake + 4), 7.0f);
    EXPECT_EQ(read_f32(hs::shake_velocity + 4), 3.0f);
    // The timer goes down by ticks and not by frames: 100 - 2.
    EXPECT_EQ(read_u32(hs::meter_timer), 98u);
}

// The first piece recovers at its own rate, the others at theirs, both by
// the frame's ticks: from 0 at two ticks, 2 x 0.25 and 2 x 0.125.
TEST_F(HudMeters, NewPiecesRecoverByTheTicksTheFirstAtItsOwnRate) {
    meter_shown(0);
    write_u8(hs::player + hs::health, 2);
    test::FrameStepper(rdram, 2).run(1, [&] { frame(); });
    EXPECT_EQ(read_u8(hs::pieces_drawn), 2u);
    EXPECT_EQ(read_f32(hs::piece_scale), 0.5f);
    EXPECT_EQ(read_f32(hs::piece_scale + 4), 0.25f);
    // Piece 2 is not among the new ones, so its scale reads 1. Only the slots being filled start
    // again from 0.
    EXPECT_EQ(read_f32(hs::piece_scale + 8), 1.0f);
}

// Sliding out from a shown x of 30 at two ticks a frame: the speed is the
// distance from the shown place times 0.25, at least 10, until the meter
// stops at its hidden x of -100.
TEST_F(HudMeters, TheSlideOutSpeedsUpWithItsDistanceFromTheShownPlace) {
    meter_shown(3);
    // The shown place is a whole number and the current position a float. Both are set to 30 so
    // that the slide starts at distance 0, where the minimum speed applies.
    write_u16(hs::shown_pos, 30);
    write_f32(hs::meter_pos, 30.0f);
    std::vector<float> xs;
    // Each step is the speed times the two ticks. The fourth frame starts at -30, which is 60 from
    // the shown 30, so its speed of 15 moves the meter 30 to -60. The fifth would reach -60 - 45 =
    // -105 and is held at -100, and the sixth shows that it stays there.
    test::FrameStepper(rdram, 2).run(6, [&] {
        frame();
        xs.push_back(read_f32(hs::meter_pos));
    });
    // Speeds 10 (minimum over 0), 10 (over 5), 10, 15, 22.5 (clamped).
    EXPECT_EQ(xs, (std::vector<float>{10, -10, -30, -60, -100, -100}));
}

// The scales, offsets and matrices are indexed by piece, so a count above six would reach past the
// last slot.
TEST_F(HudMeters, AFollowedHealthAboveSixIsClampedToTheSixSlots) {
    meter_shown(5);
    write_u8(hs::player + hs::health, 9);
    frame();
    EXPECT_EQ(read_u8(hs::health_shown), 6u);
    EXPECT_EQ(read_u8(hs::pieces_drawn), 6u);
    // The player's health is still 9 while the meter shows 6. A second frame proves that this
    // standing difference does not grow another piece.
    frame();
    EXPECT_EQ(read_u8(hs::pieces_drawn), 6u);
}

TEST_F(HudMeters, FlyingPiecesDieAfterTheirTicksAndAreRetagged) {
    meter_shown(1);
    plant_piece_matrices();
    write_u8(hs::player + hs::health, 0);
    frame();
    // Without a launched piece the checks below would pass on an empty list.
    ASSERT_NE(read_u32(hs::flying_pieces), 0u);
    // Lives are counted in ticks: 59 frames of two ticks take 118 of the 120, which leaves 2. The
    // sixtieth frame brings the life to 0 and takes the piece off the list.
    test::FrameStepper(rdram, 2).run(59, [&] { frame(); });
    EXPECT_NE(read_u32(hs::flying_pieces), 0u);
    test::FrameStepper(rdram, 2).run(1, [&] { frame(); });
    EXPECT_EQ(read_u32(hs::flying_pieces), 0u);
}

// The meter's drawing: the state commands of each mode, one matrix and
// model call per segment, then (mode 0) the flying pieces.
class HudMeterDraw : public HudMeters {
protected:
    // The model address is where the loaded piece model is expected. The scratch area is the one
    // plant_piece_matrices uses, and placed and carried overwrite it on each call, so they return
    // host copies.
    static constexpr vaddr model = 0x80200000, scratch = 0x80380000;
    struct Placed {
        float row_lengths[3], at[3];
    };
    // A fixed matrix read back: its rows' lengths (the scale) and translation.
    Placed placed(vaddr fixed) {
        call(game::util_mtx_fixed_to_float, scratch, fixed);
        Placed p{};
        for (uint32_t r = 0; r < 3; r++) {
            // A pure rotation has rows of length 1, so after a uniform scale each row's length is
            // the scale itself, whatever the angles.
            float sum = 0;
            for (uint32_t c = 0; c < 3; c++) sum += read_f32(scratch + 16 * r + 4 * c) * read_f32(scratch + 16 * r + 4 * c);
            p.row_lengths[r] = std::sqrt(sum);
            p.at[r] = read_f32(scratch + 48 + 4 * r);
        }
        return p;
    }
    // Where the rotation from these angles carries a point, plus a translation.
    std::array<float, 3> carried(std::array<float, 3> angles, std::array<float, 3> point, std::array<float, 3> plus) {
        // The guest routines take floats here as their bit patterns in integer arguments, hence
        // float_bits.
        call(game::mtx_from_angles, scratch, game::float_bits(angles[0]), game::float_bits(angles[1]), game::float_bits(angles[2]));
        // The matrix fills the first 64 bytes of the scratch area, so the three results go
        // directly behind it and do not overwrite their own input.
        const vaddr out = scratch + 64;
        call(game::mtx_xform_point, scratch, game::float_bits(point[0]), game::float_bits(point[1]), game::float_bits(point[2]), out,
             out + 4, out + 8);
        return {read_f32(out) + plus[0], read_f32(out + 4) + plus[1], read_f32(out + 8) + plus[2]};
    }
    void plant_offsets() {
        // Offsets are signed 16-bit triples, 6 bytes a piece, so piece 1's y of 6 lies at byte 6 x
        // 1 + 2 = 8. No two rows are alike, which makes a segment placed with another's offset
        // visible.
        const int16_t offsets[6][3] = {{3, 4, 0}, {0, 6, 8}, {-2, 0, 0}, {0, 0, 5}, {1, 1, 1}, {2, 2, 2}};
        for (uint32_t i = 0; i < 6; i++) {
            for (uint32_t k = 0; k < 3; k++) write_u16(hs::piece_offsets + 6 * i + 2 * k, static_cast<uint16_t>(offsets[i][k]));
        }
    }
    // The draw routine returns the address just after its last command, and commands turns the
    // words written up to there into pairs that can be compared.
    std::vector<test::Words> draw(uint32_t mode) { return commands(U32(call(game::hud_health_meter_draw, list, mode))); }
    // These five commands open the output in both modes. Each test appends what its own mode adds.
    const std::vector<test::Words> state = {
        {0xD9F1FDFE, 0}, {0xD7000002, 0xFFFFFFFF}, {0xD9FFFFFF, 0x400}, {0xE7000000, 0}, {0xFA000000, 0xFF}};
};

TEST_F(HudMeterDraw, TheHudMeterGrowsItsSegmentsAndDrawsTheFlyingPiecesAfter) {
    plant_offsets();
    // At parity 1 every matrix of this frame goes to the second slot, which is the + 64 in the
    // expected addresses.
    write_u8(hs::frame_parity, 1);
    write_u8(hs::pieces_drawn, 2);
    // One segment has not begun to grow and the other is half grown. The pair shows that each
    // takes its own scale, and that a segment of scale 0 is still drawn.
    write_f32(hs::piece_scale, 0.0f);
    write_f32(hs::piece_scale + 4, 0.5f);
    // The shake's outer elements become angles added to the base turn. The 99 in the middle has no
    // place in it, so it would show up as a turn about y far from -20.
    const float pos[3] = {10, 20, -300}, shake[3] = {5, 99, 7};
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(hs::meter_pos + 4 * i, pos[i]);
        write_f32(hs::meter_shake + 4 * i, shake[i]);
    }
    const vaddr piece = 0x80390000;
    // A hand-made record stands in for a launch, so the position and angles are known exactly. Its
    // two matrices lie at the start of the record, which puts this frame's at piece + 64.
    write_u32(hs::flying_pieces, piece);
    write_u32(piece + fp::next, 0);
    const float piece_at[3] = {100, 50, -7}, piece_turn[3] = {10, 25, -40};
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(piece + fp::position + 4 * i, piece_at[i]);
        write_f32(piece + fp::angles + 4 * i, piece_turn[i]);
    }
    // The matrix services run as they are, each call seen.
    neighbours.fake(game::fn::mtx_scale, [](uint8_t* r, recomp_context* c) { game::mtx_scale(r, c); });
    neighbours.fake(game::fn::mtx_to_fixed, [](uint8_t* r, recomp_context* c) { game::mtx_to_fixed(r, c); });
    neighbours.fake(game::fn::mtx_from_angles, [](uint8_t* r, recomp_context* c) { game::mtx_from_angles(r, c); });
    neighbours.fake(game::fn::mtx_fixed_rot_trans, [](uint8_t* r, recomp_context* c) { game::mtx_fixed_rot_trans(r, c); });
    neighbours.fake(game::fn::mtx_fixed_rot_scale_trans,
                    [](uint8_t* r, recomp_context* c) { game::mtx_fixed_rot_scale_trans(r, c); });

    std::vector<test::Words> expected = state;
    // Set-up commands that mode 0 alone adds. The front end test expects other values in their
    // place.
    for (const test::Words& w : std::vector<test::Words>{{0xEF08AC0F, 0x0055204C}, {0xFC127E24, 0xFFFFF9FC}, {0xFB000000, 0}}) {
        expected.push_back(w);
    }
    // Order matters here: the segments from piece 0 up, then the flying pieces. Each is a matrix
    // command followed by a call of the same model.
    for (vaddr m : {hs::piece_matrices + 64, hs::piece_matrices + 128 + 64, piece + 64}) {
        expected.push_back({0xDA380003, m});
        expected.push_back({0xDE000000, model});
    }
    EXPECT_EQ(draw(0), expected);
    ASSERT_EQ(neighbours.count(game::fn::effect_asset_load), 1u);
    EXPECT_EQ(neighbours.last(game::fn::effect_asset_load).u32("n"), 184u);
    // The loaded address is kept in the HUD state, and the second draw at the end depends on it.
    EXPECT_EQ(read_u32(hs::piece_model), model);

    // Each segment's scale matrix is the frame's mtx_scale and goes to fixed
    // point through mtx_to_fixed; a flying piece's matrix is the fixed
    // rotate-and-translate matrix of its angles and position.
    EXPECT_EQ(neighbours.count(game::fn::mtx_from_angles), 2u) << "the base turn and, inside its builder, the piece's";
    ASSERT_EQ(neighbours.count(game::fn::mtx_scale), 2u);
    // Index 1 is the second segment, whose growth is 0.5.
    EXPECT_EQ(neighbours.calls_to(game::fn::mtx_scale)[1].f32("y"), 0.5f);
    const auto conversions = neighbours.calls_to(game::fn::mtx_to_fixed);
    ASSERT_EQ(conversions.size(), 3u) << "two segments, then the piece's inside its builder";
    EXPECT_EQ(conversions[0].address("dst"), hs::piece_matrices + 64);
    EXPECT_EQ(conversions[1].address("dst"), hs::piece_matrices + 128 + 64);
    // A flying piece is drawn at full size, so it takes the builder without a scale.
    EXPECT_EQ(neighbours.count(game::fn::mtx_fixed_rot_scale_trans), 0u);
    ASSERT_EQ(neighbours.count(game::fn::mtx_fixed_rot_trans), 1u);
    const test::DeclaredCall turned = neighbours.last(game::fn::mtx_fixed_rot_trans);
    EXPECT_EQ(turned.address("fixed"), piece + 64);
    EXPECT_EQ((std::vector<float>{turned.f32("angle_x"), turned.f32("angle_y"), turned.f32("angle_z"), turned.f32("x"),
                                  turned.f32("y"), turned.f32("z")}),
              (std::vector<float>{10, 25, -40, 100, 50, -7}));

    // The base turn is (angle 0 + 50, -20, angle 2 - 20) at the meter's position.
    const std::array<float, 3> turn = {55, -20, -13};
    for (uint32_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const Placed p = placed(hs::piece_matrices + 128 * i + 64);
        // Mode 0 uses the piece_scale of each segment as it stands: rows of length 0 for the first
        // and 0.5 for the second.
        for (float length : p.row_lengths) EXPECT_NEAR(length, i == 0 ? 0.0f : 0.5f, 1e-3f) << "scaled by its growth";
        // The offset is turned with the meter but not scaled. It is the translation of the scale
        // matrix, so even the segment of scale 0 sits at its turned (3, 4, 0) from the meter's
        // position.
        const std::array<float, 3> at =
            carried(turn, i == 0 ? std::array<float, 3>{3, 4, 0} : std::array<float, 3>{0, 6, 8}, {pos[0], pos[1], pos[2]});
        for (uint32_t k = 0; k < 3; k++) EXPECT_NEAR(p.at[k], at[k], 2e-3f);
    }
    const Placed flying = placed(piece + 64);
    for (uint32_t k = 0; k < 3; k++) EXPECT_NEAR(flying.at[k], piece_at[k], 1e-3f);

    // Each segment: the scale matrix with its offset as the translation, times
    // the base, converted by the frame's float-to-fixed service, to the bit.
    const vaddr base = scratch + 0x100, segment = scratch + 0x140, fixed = scratch + 0x180;
    call(game::mtx_from_angles, base, game::float_bits(turn[0]), game::float_bits(turn[1]), game::float_bits(turn[2]));
    for (uint32_t k = 0; k < 3; k++) write_f32(base + 48 + 4 * k, pos[k]);
    // The second piece's offset from plant_offsets. That piece is the one compared because its
    // scale of 0.5 leaves the turning part of the matrix non-zero.
    const int16_t offset1[3] = {0, 6, 8};
    call(game::mtx_scale, segment, game::float_bits(0.5f), game::float_bits(0.5f), game::float_bits(0.5f));
    for (uint32_t k = 0; k < 3; k++) write_f32(segment + 48 + 4 * k, offset1[k]);
    // The scale matrix is the left operand and the base the right, with the product written over
    // the left one. This order grows the segment about its own origin before the turn moves it
    // into place.
    call(game::mtx_mul, segment, base, segment);
    call(game::mtx_to_fixed, segment, fixed);
    // Compares all 64 bytes word by word with no tolerance, so a different order of float
    // operations or another rounding shows up here, where the looser position checks would accept
    // it.
    for (uint32_t b = 0; b < 64; b += 4) EXPECT_EQ(read_u32(hs::piece_matrices + 128 + 64 + b), read_u32(fixed + b)) << b;

    // Clears the load recorded by the first draw, so the count below belongs to the second draw
    // alone.
    neighbours.clear_calls();
    draw(0);
    EXPECT_EQ(neighbours.count(game::fn::effect_asset_load), 0u) << "the model is kept";
}

TEST_F(HudMeterDraw, TheFrontEndPictureShowsTheHealthAtFullSizeAndPatchesTheModelOnce) {
    plant_offsets();
    // With the model address already set there is nothing to load, and the words planted at that
    // address below are the ones that get patched.
    write_u32(hs::piece_model, model);
    write_u32(hs::flying_pieces, 0x80390000);  // not drawn in this mode
    write_u16(0x800D2454, 0x1234);
    // Only the low byte, 0xAB, reaches the colour command. The 0x12 above it shows that the rest
    // of the halfword is dropped.
    write_u16(hs::overlay_alpha, 0x12AB);
    // Subtracted from the shown z, so the picture is built at -300 - 40 = -340.
    write_f32(hs::frontend_depth, 40.0f);
    // Partly grown pieces, which this mode has to ignore.
    for (uint32_t i = 0; i < 6; i++) write_f32(hs::piece_scale + 4 * i, 0.25f);
    // The model: other mode and combine before its end, another after.
    const test::Words list_words[] = {
        {0xEF000000, 0x11111111}, {0xFC222222, 0x33333333}, {0xDE000000, 0x80210000}, {0xDF000000, 0}, {0xEF000000, 0x44444444}};
    for (uint32_t i = 0; i < 5; i++) {
        write_u32(model + 8 * i, list_words[i].w0);
        write_u32(model + 8 * i + 4, list_words[i].w1);
    }
    std::vector<test::Words> head = state;
    for (const test::Words& w : std::vector<test::Words>{{0xDB0E0000, 0x1234},
                                                         {0xDA380007, 0x800D23D0},
                                                         {0xEF08AC0F, 0x005041CC},
                                                         {0xFC12D225, 0xFFA7FFFF},
                                                         {0xFB000000, 0xFFFFFFAB}}) {
        head.push_back(w);
    }

    // This mode counts its segments from the player's health directly, not from pieces_drawn,
    // which the test leaves alone.
    write_u8(hs::player + hs::health, 0);
    EXPECT_EQ(draw(1), head) << "no health: the state commands only";

    write_u8(hs::player + hs::health, 3);
    // The second run meets a model that is already patched and has to give the same commands and
    // leave the same words.
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run);
        std::vector<test::Words> expected = head;
        for (uint32_t i = 0; i < 3; i++) {
            // The first slot of each pair, as against the + 64 of the test at parity 1.
            expected.push_back({0xDA380003, hs::piece_matrices + 128 * i});
            expected.push_back({0xDE000000, model});
        }
        EXPECT_EQ(draw(1), expected);
        // The first 0xEF command gets a new second word, and the 0xFC command has its first word
        // cleared while its second stays. The scan passes over the 0xDE call without following it
        // and ends at 0xDF, so the 0xEF beyond that keeps its value.
        const test::Words patched[] = {
            {0xEF000000, 0x005041C8}, {0, 0x33333333}, {0xDE000000, 0x80210000}, {0xDF000000, 0}, {0xEF000000, 0x44444444}};
        for (uint32_t i = 0; i < 5; i++) EXPECT_EQ((test::Words{read_u32(model + 8 * i), read_u32(model + 8 * i + 4)}), patched[i]) << i;
    }
    // Full size whatever the growth, from (shown x - 54, shown y - 52, shown z - depth).
    const Placed p = placed(hs::piece_matrices + 128 * 2);
    // The rows measure 1 although the growth was planted as 0.25.
    for (float length : p.row_lengths) EXPECT_NEAR(length, 1.0f, 1e-3f);
    // The last piece drawn is index 2, with offset (-2, 0, 0). The turn is the bare (50, -20, -20)
    // with no shake in it, and the position works out as (-54, -32, -340).
    const std::array<float, 3> at = carried({50, -20, -20}, {-2, 0, 0}, {0 - 54.0f, 20 - 52.0f, -300 - 40.0f});
    for (uint32_t k = 0; k < 3; k++) EXPECT_NEAR(p.at[k], at[k], 2e-3f);
}

// Helpers for the bubbles and the air meter, which both follow the player's count of ticks under
// water. A test sets that count with underwater before it runs an update. The air meter also needs
// plant_air_model first, unless the loading itself is under test.
class HudAir : public test::HudFixture {
protected:
    void underwater(uint32_t ticks) {
        write_u8(hs::player + hs::water_state, 1);
        write_u16(hs::player + hs::underwater_ticks, static_cast<uint16_t>(ticks));
    }
    // The records lie back to back, so a bubble's address follows from its index.
    vaddr bubble(uint32_t i) { return hs::bubbles + hs::bubble_size * i; }
    void bubbles_frame() { call(game::hud_bubbles_update); }

    // A loaded meter of 221 vertices whose base colours are white, so
    // vertex 208 shows the fixed second colour and vertex 220 the first.
    static constexpr uint32_t vertices = 221;
    void plant_air_model() {
        // The two vertex buffers, one for each parity, lie back to back at 16 x 221 = 3536 bytes
        // each. The base shape takes 10 bytes a vertex: three 16-bit coordinates, then four colour
        // bytes from byte 6.
        const vaddr m = hs::air_meter, buffers = 0x80340000, base = 0x80350000, target = 0x80352000;
        write_u32(m + air::model, 0x80360000);
        write_u8(m + air::vertex_count, vertices);
        write_u32(m + air::vertices, buffers);
        write_u32(m + air::vertices + 4, buffers + 16 * vertices);
        write_u32(m + air::base, base);
        write_u32(m + air::target, target);
        for (uint32_t i = 0; i < vertices; i++) {
            for (uint32_t k = 0; k < 4; k++) write_u8(base + 10 * i + 6 + k, 255);
        }
        // The blend swings between the fill less 0.3 and the fill plus 0.1, so a fill of 0.5 gives
        // the bounds 0.2 and 0.6.
        write_f32(hs::air_margin_below, 0.3f);
        write_f32(hs::air_margin_above, 0.1f);
    }
    uint32_t second_colour_red() {
        // The parity picks the buffer the update has just written. Reading the other one would
        // give an earlier frame's colour.
        const vaddr buffer = read_u32(hs::air_meter + air::vertices + 4 * read_u8(hs::frame_parity));
        return read_u8(buffer + 16 * 208 + 12);
    }
    std::array<uint32_t, 3> colour_of(uint32_t vertex) {
        const vaddr v = read_u32(hs::air_meter + air::vertices + 4 * read_u8(hs::frame_parity)) + 16 * vertex;
        return {read_u8(v + 12), read_u8(v + 13), read_u8(v + 14)};
    }
    std::array<uint32_t, 3> first_colour() { return colour_of(220); }
    // The meter already shown, its sway and drop as given.
    void shown_air_meter(float sway, float speed, int16_t kick, float drop = 0.0f, float drop_speed = 0.0f) {
        const vaddr m = hs::air_meter;
        // Marked active beforehand, so the next update carries on from the planted values and does
        // not start the meter afresh.
        write_u8(m + air::active, 255);
        write_f32(m + air::sway, sway);
        write_f32(m + air::sway_speed, speed);
        write_u16(m + air::kick_timer, static_cast<uint16_t>(kick));
        write_f32(m + air::drop, drop);
        write_f32(m + air::drop_speed, drop_speed);
    }
};

TEST_F(HudAir, BubblesAreBornFromNinetyOneTicksWithALifeByTheTime) {
    struct Case {
        uint32_t ticks;
        bool born;
        int16_t life;
    };
    // The cases sit on either side of both limits: 90 and 1440 give no bubble, 91 and 1439 do. A
    // bubble's life shortens as the time under water grows, from 54 down to 9.
    for (const Case& c : {Case{90, false, 0}, {91, true, 54}, {479, true, 45}, {1439, true, 9}, {1440, false, 0}}) {
        // Each case needs record 0 free and no wait left over from the birth before it.
        call(game::hud_reset);
        underwater(c.ticks);
        bubbles_frame();
        EXPECT_EQ(read_u8(bubble(0) + bb::state), c.born ? 1u : 0u) << c.ticks;
        if (c.born) {
            EXPECT_EQ(static_cast<int16_t>(read_u16(bubble(0) + bb::timer)), c.life) << c.ticks;
            // A birth sets the wait before the next one.
            EXPECT_EQ(read_u32(hs::bubble_timer), 10u);
        }
    }

    // A birth's record: the sway angle is the random word's low byte, the
    // centre 252 less sin × 1280 shifted arithmetically (-1255 >> 8 = -5; a
    // division would give -4).
    neighbours.fake(game::fn::rand_u32, 0x123456C8u);
    call(game::hud_reset);
    underwater(500);
    const vaddr b = bubble(0);
    // Filling the record with 0x5A first makes a field that the birth does not write stand out,
    // the zeros for size, speed and wobble above all. The state goes back to 0 afterwards because
    // only a free record is taken.
    for (uint32_t k = 0; k < 16; k++) write_u8(b + k, 0x5A);
    write_u8(b + bb::state, 0);
    bubbles_frame();
    const auto s16 = [&](uint32_t field) { return static_cast<int16_t>(read_u16(b + field)); };
    EXPECT_EQ(read_u8(b + bb::state), 1u);
    EXPECT_EQ(read_u8(b + bb::sway), 0xC8u);
    // The centre is 252 + 5 = 257 and x is the centre plus the sway of -5, so a bubble starts at x
    // = 252 whatever angle it drew.
    EXPECT_EQ(s16(bb::centre), 257);
    EXPECT_EQ((std::vector<int16_t>{s16(bb::x), s16(bb::y), s16(bb::size), s16(bb::amplitude), s16(bb::timer)}),
              (std::vector<int16_t>{252, 96, 0, 1280, 36}));
    EXPECT_EQ(read_u8(b + bb::speed), 0u);
    EXPECT_EQ(read_u8(b + bb::wobble), 0u);
}

TEST_F(HudAir, ANewbornBubbleSwellsIntoRisingAfterFiveFramesAtTwoTicks) {
    underwater(100);
    bubbles_frame();
    std::vector<int16_t> sizes;
    // The birth frame above leaves the size at 0. From there each frame adds 400, which is 200 a
    // tick. The fifth would reach 2000 but is capped at 1638, and meeting the cap is what turns
    // the state from 1 to 2.
    test::FrameStepper(rdram, 2).run(5, [&] {
        bubbles_frame();
        sizes.push_back(static_cast<int16_t>(read_u16(bubble(0) + bb::size)));
        if (sizes.size() < 5) {
            EXPECT_EQ(read_u8(bubble(0) + bb::state), 1u);
        }
    });
    EXPECT_EQ(sizes, (std::vector<int16_t>{400, 800, 1200, 1600, 1638}));
    EXPECT_EQ(read_u8(bubble(0) + bb::state), 2u);
}

TEST_F(HudAir, SixBubblesAliveLeaveNoRoomForABirth) {
    underwater(100);
    for (uint32_t i = 0; i < hs::bubble_count; i++) {
        // State 3 is a popping bubble. The update does not count its timer down, since the drawer
        // does that, so these six stay taken for as long as only the update runs.
        write_u8(bubble(i) + bb::state, 3);
        write_u16(bubble(i) + bb::timer, 6);
    }
    // Sixteen ticks, well past the 10 between births. The wait stops at 0 and stays there, ready
    // for the first free record.
    test::FrameStepper(rdram, 4).run(4, [&] { bubbles_frame(); });
    EXPECT_EQ(read_u32(hs::bubble_timer), 0u);
    for (uint32_t i = 0; i < hs::bubble_count; i++) EXPECT_EQ(read_u8(bubble(i) + bb::state), 3u);
    // The first record freed by the drawer gets the next bubble.
    write_u16(bubble(2) + bb::timer, 0);
    // Record 2 has its pop timer at 0, and by the second frame it holds a newborn in state 1. The
    // other five still have time left, so no other record could be used.
    bubbles_frame();
    bubbles_frame();
    EXPECT_EQ(read_u8(bubble(2) + bb::state), 1u);
}

TEST_F(HudAir, TheMeterDarkensBetweenSevenTwentyAndTwelveHundredTicks) {
    plant_air_model();
    // Vertex 207 keeps a colour of its own, tinted channel by channel.
    const vaddr base = read_u32(hs::air_meter + air::base);
    // Three different channels, so that a tint applied to the wrong channel would show.
    const uint8_t own[3] = {200, 100, 50};
    for (uint32_t k = 0; k < 3; k++) write_u8(base + 10 * 207 + 6 + k, own[k]);
    struct Case {
        uint32_t ticks, red;  // 255 + ((-k x 97) >> 8) for k = 0, 127, 255
    };
    const std::array<uint32_t, 3> first[] = {{255, 255, 255}, {180, 173, 255}, {104, 91, 255}};
    // The darkening k runs from 0 to 255 over the 480 ticks between the first and last case. At
    // 960 it is 127, and -127 x 97 >> 8 = -49, since the shift rounds downwards, so red is 255 -
    // 49 = 206.
    for (const Case& c : {Case{720, 255}, {960, 206}, {1200, 158}}) {
        underwater(c.ticks);
        call(game::hud_air_meter_update);
        EXPECT_EQ(read_u8(hs::air_meter + air::active), 255u);
        EXPECT_EQ(second_colour_red(), c.red) << c.ticks;
        // The index is 0, 1 or 2 for the three cases, which lie 240 ticks apart.
        EXPECT_EQ(first_colour(), first[(c.ticks - 720) / 240]) << c.ticks << ": vertices from 220 on";
    }
    // At k = 127: R 180, G 173 over vertex 207's own (200, 100, 50); vertex
    // 208 the fixed (R2, G2, B2).
    underwater(960);
    call(game::hud_air_meter_update);
    // The tint multiplies and shifts by 8: 200 x 180 >> 8 = 140, 100 x 173 >> 8 = 67 and 50 x 255
    // >> 8 = 49. Vertex 220 reads 180 itself, where the same product over white would give 179, so
    // vertices from there on take the colour directly.
    EXPECT_EQ(colour_of(207), (std::array<uint32_t, 3>{140, 67, 49}));
    EXPECT_EQ(colour_of(208), (std::array<uint32_t, 3>{206, 208, 209}));
    // At 90 ticks the meter goes away again, the same limit that holds back the first bubble.
    underwater(90);
    call(game::hud_air_meter_update);
    EXPECT_EQ(read_u8(hs::air_meter + air::active), 0u);
}

TEST_F(HudAir, TheMeterIsDrawnTranslucentOrOpaqueWithTheTexturesItNames) {
    plant_air_model();
    const vaddr m = hs::air_meter;
    // Each id differs, so an image bound to another segment shows. An id of 0 yields no command,
    // which is why only three image addresses appear in the list below.
    const uint16_t ids[4] = {31, 0, 33, 34};  // the second segment is left as it was
    for (uint32_t i = 0; i < 4; i++) write_u16(m + air::images + 2 * i, ids[i]);
    // The two wobble angles, the scale and the place all apart, so a sign,
    // a swap or a dropped factor shows in the matrix.
    write_f32(m + air::drop, 3.5f);
    write_f32(m + air::sway, -1.25f);
    write_f32(hs::air_draw_scale, 0.8f);
    write_f32(hs::air_draw_x, 40.0f);
    write_f32(hs::air_draw_z, -250.0f);
    write_u8(m + air::active, 0);
    // The returned address equals the one passed in, so nothing was added to the list.
    EXPECT_EQ(U32(call(game::hud_air_meter_draw, list)), list) << "a meter not shown writes nothing";
    struct Case {
        uint8_t alpha;
        uint32_t render_mode;
    };
    // Only a full 255 selects the opaque render mode. Any lower value, such as 200, goes through
    // the translucent one and is also passed on as the alpha of the colour command.
    for (const Case& c : {Case{200, 0x80083440}, Case{255, 0x800835C0}}) {
        SCOPED_TRACE(int{c.alpha});
        write_u8(m + air::active, c.alpha);
        // The meter's record begins with its two matrices, one for each parity.
        const vaddr matrix = m + 64 * read_u8(hs::frame_parity);
        const vaddr vertices = read_u32(m + air::vertices + 4 * read_u8(hs::frame_parity));
        EXPECT_EQ(commands(U32(call(game::hud_air_meter_draw, list))),
                  (std::vector<test::Words>{{0xDE000000, 0x80084160},
                                            {0xD9FFFFFF, 0x00000400},
                                            {0xD9F1FDFE, 0},
                                            {0xD9BDFFFF, 0},
                                            {0xDB060020, c.render_mode},
                                            {0xDA380003, matrix},
                                            {0xF8000000, 0xFF},
                                            {0xFA00F200, 0},
                                            {0xFB000000, c.alpha},
                                            {0xDB06000C, matrix},
                                            {0xDB060004, vertices},
                                            {0xDB060018, 0x80100000 + 0x10 * 31},
                                            {0xDB060028, 0x80100000 + 0x10 * 33},
                                            {0xDB06002C, 0x80100000 + 0x10 * 34},
                                            {0xDE000000, 0x80360000},
                                            {0xDE000000, 0x80084190}}));
        // The matrix as its builder makes it from the words the steps name.
        const vaddr expected = 0x80370000;
        // The drop is subtracted from the first angle, -1 - 3.5 = -4.5, and the sway added to the
        // second, -11 - 1.25 = -12.25. The y of 152 is fixed, while x, z and the scale come from
        // the HUD state.
        game::fn::mtx_fixed_rot_scale_trans(rdram, &ctx, game::into(expected), -1.0f - 3.5f, -11.0f + -1.25f, 0.0f,
                                            0.8f, 0.8f, 0.8f, 40.0f, 152.0f, -250.0f);
        for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(read_u32(matrix + i), read_u32(expected + i)) << i;
    }
}

TEST_F(HudAir, GrowingAndRisingBubblesAreDrawnBeforeThePoppingOnes) {
    // A viewport of 320 x 240 at unit scale makes a bubble's coordinates the same as screen
    // pixels, so the edges can be checked directly.
    const vaddr views = 0x80310000;
    write_u32(game::viewports, views);
    write_u32(game::current_viewport, 0);
    namespace vr = game::viewport_record;
    for (const auto& [offset, value] : {std::pair{vr::scale_x, 1.0f}, {vr::scale_y, 1.0f}, {vr::left, 0.0f},
                                        {vr::right, 320.0f}, {vr::top, 0.0f}, {vr::bottom, 240.0f}}) {
        write_f32(views + offset, value);
    }
    write_f32(game::draw2d_scale_x, 1.0f);
    write_f32(game::draw2d_scale_y, 1.0f);
    test::plant_texture_size_tables(rdram);
    constexpr vaddr bubble_sprite = 0x800903D4, popped_sprite = 0x80091840;
    test::SpriteHeader{.image = 7, .width = 16, .height = 16}.write(rdram, bubble_sprite);
    test::SpriteHeader{.image = 9, .width = 16, .height = 16}.write(rdram, popped_sprite);

    // All free: the three set-up commands and no image asked for.
    const std::vector<test::Words> setup = {
        {0xE7000000, 0}, {0xFCFFB5FF, 0xFFFCFE38}, {0xEF102C0F, 0x0C184244}};
    EXPECT_EQ(commands(U32(call(game::hud_bubbles_draw, list))), setup);
    EXPECT_TRUE(neighbours.calls_to(game::fn::asset_load_inflate).empty());

    // Record 0 pops, records 1 and 2 rise: the rising ones first, one
    // texture load a group, the pop counted down by the frame's ticks.
    write_u32(hs::frame_ticks, 2);
    // Three separate places, so the left edges below also give the order of drawing.
    const int16_t xs[3] = {40, 100, 200};
    for (uint32_t i = 0; i < 3; i++) {
        const vaddr b = bubble(i);
        // The popping bubble is put in the first record on purpose: drawing in record order would
        // put it first, while the expected order has it last.
        write_u8(b + bb::state, i == 0 ? 3 : 2);
        write_u16(b + bb::x, static_cast<uint16_t>(xs[i]));
        write_u16(b + bb::y, 60);
        write_u16(b + bb::size, 4096);
        write_u16(b + bb::timer, 6);
    }
    test::RandomDraws draws(neighbours);
    draws.script_u32({0x380, 0x27F});  // the pop's flips: low bytes 128 (not across), 127 (upside down)
    const std::vector<test::Words> all = commands(U32(call(game::hud_bubbles_draw, list)));
    // Both draws were used, and by the pop alone, since the rising bubbles have no random flips.
    EXPECT_EQ(draws.unused(), 0u);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ((std::vector<test::Words>(all.end() - 2, all.end())),
              (std::vector<test::Words>{{0xE1000000, 0x202021C0}, {0xF1000000, 0x0400FC00}}))
        << "the pop drawn upside down only: t from its far edge, stepping back";
    EXPECT_TRUE(std::equal(setup.begin(), setup.end(), all.begin()));
    std::vector<uint32_t> images, lefts;
    for (const test::Words& w : all) {
        if (w.w0 >> 24 == 0xFD) images.push_back(w.w1);
        // The left edge sits in bits 12 to 23 of the second word, in quarter pixels. For the
        // bubble at x = 100, 16 pixels wide, that is 368 / 4 = 92.
        if (w.w0 >> 24 == 0xE4) lefts.push_back((w.w1 >> 12 & 0xFFF) / 4);
    }
    // Three bubbles but two image commands: the rising ones share a single load.
    EXPECT_EQ(images, (std::vector<uint32_t>{0x80100000 + 0x10 * 7, 0x80100000 + 0x10 * 9}));
    EXPECT_EQ(lefts, (std::vector<uint32_t>{100 - 8, 200 - 8, 40 - 8}));
    EXPECT_EQ(read_u16(bubble(0) + bb::timer), 4u);
    EXPECT_EQ(read_u16(bubble(1) + bb::timer), 6u) << "a rising bubble's life is the update's";
}

// What the bubble drawer hands the sprite drawers: the popped image made
// resident before the first rising bubble's load, each rising bubble's
// scales widened and heightened by its own wobble (the two factors and the
// angles apart, the sway angle beside it planted to show a wrong read), a
// pop at its plain size.
TEST_F(HudAir, EachRisingBubbleWobblesByItsOwnAngleAcrossAndUp) {
    constexpr vaddr bubble_sprite = 0x800903D4, popped_sprite = 0x80091840;
    write_u32(bubble_sprite, 7);
    write_u32(popped_sprite, 9);
    // The factors differ in size and in sign, so swapping the two axes cannot go unseen.
    write_f32(hs::bubble_wobble_x, 0.25f);
    write_f32(hs::bubble_wobble_y, -0.5f);
    neighbours.fake(game::fn::sprite_draw, [](uint8_t*, recomp_context* c) { c->r2 = c->r4 + 8; });
    neighbours.fake(game::fn::sprite_draw_scaled, [](uint8_t*, recomp_context* c) { c->r2 = c->r4 + 8; });
    test::RandomDraws draws(neighbours);
    // The two draws the pop takes for its flips.
    draws.script_u32({0, 0});
    struct Bubble {
        uint8_t state, wobble, sway;
        int16_t x, y, size;
    } const bubbles[] = {{2, 200, 50, 60, 70, 2000}, {3, 90, 10, 150, 45, 1500}, {1, 64, 120, 210, 130, 3000}};
    for (uint32_t i = 0; i < 3; i++) {
        const Bubble& b = bubbles[i];
        write_u8(bubble(i) + bb::state, b.state);
        write_u8(bubble(i) + bb::wobble, b.wobble);
        write_u8(bubble(i) + bb::sway, b.sway);
        write_u16(bubble(i) + bb::x, static_cast<uint16_t>(b.x));
        write_u16(bubble(i) + bb::y, static_cast<uint16_t>(b.y));
        write_u16(bubble(i) + bb::size, static_cast<uint16_t>(b.size));
        write_u16(bubble(i) + bb::timer, 6);
    }
    call(game::hud_bubbles_draw, list);

    const std::vector<test::DeclaredCall> preload = neighbours.calls_to(game::fn::asset_load_inflate);
    ASSERT_EQ(preload.size(), 1u);
    EXPECT_EQ(preload[0].words({"n", "retain", "add_ref"}), (std::vector<uint32_t>{9, 3, 0}));
    EXPECT_NE(preload[0].address("size"), 0u) << "a scratch word";
    const std::vector<test::DeclaredCall> loads = neighbours.calls_to(game::fn::sprite_draw);
    ASSERT_EQ(loads.size(), 2u);
    for (size_t k = 0; k < 2; k++) {
        EXPECT_EQ(loads[k].address("header"), k == 0 ? bubble_sprite : popped_sprite);
        EXPECT_EQ(loads[k].words({"frame", "tmem", "tile", "s_offset", "clamp", "tag"}),
                  (std::vector<uint32_t>{0, 0, 0, 0, 2, 3}));
    }
    // If the popped image were loaded later, its call would come after the first sprite_draw in
    // the record.
    EXPECT_EQ(neighbours.calls()[0].vram, game::fn::asset_load_inflate.address)
        << "made resident before the first load";

    struct Drawn {
        int16_t scale_x, scale_y;
        float x, y;
    };
    std::vector<Drawn> drawn, want;
    for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::sprite_draw_scaled)) {
        // The same instance is refilled for each bubble, so its five halfwords are taken as they
        // stood at the call. Reading the memory afterwards would show only the last bubble. The
        // scales are the fourth and fifth.
        const std::vector<int16_t> fields = c.held<int16_t>("instance", 5);
        drawn.push_back({fields[3], fields[4], c.f32("x"), c.f32("y")});
        EXPECT_EQ(c.address("instance"), loads[0].address("instance"));
    }
    // The growing bubble in record 2 belongs to the first group along with the rising one in
    // record 0. The pop in record 1 follows them.
    for (uint32_t i : {0u, 2u}) {
        const Bubble& b = bubbles[i];
        const float s = game::fn::byte_angle_sinf(rdram, &ctx, b.wobble);
        const float size = static_cast<float>(b.size);
        // Conversion to a whole number cuts toward zero. For record 0 the sine at wobble 200 is
        // about -0.98, so its size of 2000 becomes 1509 across and 2980 up.
        want.push_back({static_cast<int16_t>(std::trunc(size * (0.25f * s + 1.0f))),
                        static_cast<int16_t>(std::trunc(size * (-0.5f * s + 1.0f))), static_cast<float>(b.x),
                        static_cast<float>(b.y)});
    }
    want.push_back({1500, 1500, 150.0f, 45.0f});
    // Keeps the loop below from indexing past the shorter list.
    ASSERT_EQ(drawn.size(), want.size());
    for (size_t k = 0; k < want.size(); k++) {
        EXPECT_EQ(drawn[k].scale_x, want[k].scale_x) << k;
        EXPECT_EQ(drawn[k].scale_y, want[k].scale_y) << k;
        EXPECT_EQ(drawn[k].x, want[k].x) << k;
        EXPECT_EQ(drawn[k].y, want[k].y) << k;
    }
    EXPECT_NE(want[0].scale_x, want[0].scale_y) << "the fixture keeps the two factors apart";
}

TEST_F(HudAir, TheBlendBouncesOffTheUpperBound) {
    plant_air_model();
    underwater(720);
    call(game::hud_air_meter_update);  // starts the meter
    // Planted after the first update, because starting the meter comes with values of its own.
    write_f32(hs::air_meter + air::blend, 0.95f);
    write_f32(hs::air_meter + air::blend_speed, 0.1f);
    // 0.95 + 0.1 = 1.05 passes the bound of 1 by 0.05 and is reflected to 0.95, and the speed
    // changes sign.
    call(game::hud_air_meter_update);
    EXPECT_FLOAT_EQ(read_f32(hs::air_meter + air::blend), 0.95f);
    EXPECT_FLOAT_EQ(read_f32(hs::air_meter + air::blend_speed), -0.1f);
}

// At 360 ticks the fill is 0.5 (an integer division would give 0), so the
// bounds are 0.2 and 0.6.
TEST_F(HudAir, TheBlendBouncesOffTheLowerBoundAndShapesTheVertices) {
    plant_air_model();
    const vaddr m = hs::air_meter;
    // A still meter with a rest of 5 left, so the sway has no part in what follows.
    shown_air_meter(0.5f, 0.0f, 5);
    underwater(360);
    write_f32(m + air::blend, 0.22f);
    write_f32(m + air::blend_speed, -0.05f);
    call(game::hud_air_meter_update);
    EXPECT_FLOAT_EQ(read_f32(m + air::fill), 0.5f);
    EXPECT_FLOAT_EQ(read_f32(m + air::blend), 0.23f) << "0.17 bounced off 0.2";
    EXPECT_FLOAT_EQ(read_f32(m + air::blend_speed), 0.05f);

    // Between the bounds the blend stays; each coordinate is the base moved a
    // quarter of the way to the target, truncated toward zero.
    const vaddr base = read_u32(m + air::base), target = read_u32(m + air::target);
    // A quarter of the way gives 100 - 20 = 80, -40 - 12.75 = -52.75 and 7 + 0.25 = 7.25. The
    // second one cuts to -52, where rounding down would give -53.
    const int16_t from[3] = {100, -40, 7}, to[3] = {20, -91, 8};
    for (uint32_t k = 0; k < 3; k++) {
        write_u16(base + 2 * k, static_cast<uint16_t>(from[k]));
        write_u16(target + 2 * k, static_cast<uint16_t>(to[k]));
    }
    write_f32(m + air::blend, 0.25f);
    write_f32(m + air::blend_speed, 0.0f);
    // Each parity has its own vertex buffer, so both have to be written with the same shape. With
    // a blend speed of 0 the two updates work from the same blend.
    for (uint8_t parity : {0, 1}) {
        write_u8(hs::frame_parity, parity);
        call(game::hud_air_meter_update);
        const vaddr v = read_u32(m + air::vertices + 4 * parity);
        EXPECT_EQ((std::array<int16_t, 3>{static_cast<int16_t>(read_u16(v)), static_cast<int16_t>(read_u16(v + 2)),
                                          static_cast<int16_t>(read_u16(v + 4))}),
                  (std::array<int16_t, 3>{80, -52, 7}))
            << "parity " << int{parity};
    }
}

TEST_F(HudAir, TheImagesFollowTheTimeUnderWater) {
    plant_air_model();
    const vaddr ids[5] = {hs::air_image_a, hs::air_image_b, hs::air_image_c, hs::air_image_d, hs::air_image_e};
    for (uint32_t i = 0; i < 5; i++) write_u16(ids[i], static_cast<uint16_t>(11 + i));
    struct Case {
        uint32_t ticks;
        uint16_t first, second;
    };
    // The first pair of images changes at 960 and 1200, the second at 480 only. Each limit is
    // tried one tick before and at the tick itself. Note the order of the first pair: 11, then 13,
    // then 12.
    for (const Case& c : {Case{479, 11, 14}, {480, 11, 15}, {959, 11, 15}, {960, 13, 15}, {1199, 13, 15}, {1200, 12, 15}}) {
        shown_air_meter(0.5f, 0.0f, 5);
        underwater(c.ticks);
        call(game::hud_air_meter_update);
        std::array<uint16_t, 4> shown{};
        for (uint32_t i = 0; i < 4; i++) shown[i] = read_u16(hs::air_meter + air::images + 2 * i);
        EXPECT_EQ(shown, (std::array<uint16_t, 4>{c.first, c.first, c.second, c.second})) << c.ticks;
    }
}

TEST_F(HudAir, ARisingBubbleSpeedsUpSwellsAndSwaysUntilItsLifeRunsOut) {
    write_u32(hs::frame_ticks, 2);
    struct Rising {
        uint8_t speed, sway, wobble;
        int16_t timer;
    };
    // Record 0 rises on; record 1's life runs out this frame.
    const Rising planted[2] = {{31, 180, 250, 20}, {10, 0, 0, 2}};
    // Both records share their place, size and amplitude, and differ only in speed, angles and
    // remaining life.
    for (uint32_t i = 0; i < 2; i++) {
        const vaddr b = bubble(i);
        write_u8(b + bb::state, 2);
        write_u8(b + bb::speed, planted[i].speed);
        write_u8(b + bb::sway, planted[i].sway);
        write_u8(b + bb::wobble, planted[i].wobble);
        write_u16(b + bb::timer, static_cast<uint16_t>(planted[i].timer));
        write_u16(b + bb::x, 250);
        write_u16(b + bb::y, 96);
        write_u16(b + bb::centre, 252);
        write_u16(b + bb::size, 1638);
        write_u16(b + bb::amplitude, 1280);
    }
    bubbles_frame();
    const auto s16 = [&](vaddr a) { return static_cast<int16_t>(read_u16(a)); };
    const vaddr b = bubble(0);
    EXPECT_EQ(read_u8(b + bb::state), 2u);
    EXPECT_EQ(s16(b + bb::timer), 18);
    // 31 plus the two ticks would be 33.
    EXPECT_EQ(read_u8(b + bb::speed), 32u) << "capped at 32";
    EXPECT_EQ(s16(b + bb::y), 96 - ((2 * 32) >> 4));
    // The size grows in two rounded steps: 1638 x 260 >> 8 = 1663, then 1663 x 260 >> 8 = 1688.
    EXPECT_EQ(s16(b + bb::size), 1688) << "x 260 >> 8, once a tick";
    // The sway angle moves 5 a tick and the wobble 10, both kept in a byte: 250 + 20 = 270 becomes
    // 14.
    EXPECT_EQ(read_u8(b + bb::sway), 190u);
    EXPECT_EQ(read_u8(b + bb::wobble), 14u) << "wraps at 256";
    EXPECT_EQ(s16(b + bb::amplitude), 1340);
    EXPECT_EQ(s16(b + bb::x), 252 - 6) << "trunc(sin(190 steps) x 1340) = -1338, shifted arithmetically";

    const vaddr popped = bubble(1);
    // A life of 2 less the two ticks is 0, which turns the bubble to state 3 with a fresh timer of
    // 6 for the pop.
    EXPECT_EQ(read_u8(popped + bb::state), 3u);
    EXPECT_EQ(s16(popped + bb::timer), 6);
    EXPECT_EQ(s16(popped + bb::y), 96) << "a popping bubble does not move";
    EXPECT_EQ(read_u8(popped + bb::speed), 10u);
}

TEST_F(HudAir, TheFirstShownFrameLoadsTheModelItsCopyAndItsShapes) {
    // The address table starts right after three 16-byte vertices. The loader hands back only
    // those two addresses, so the vertex count of 3 comes from the 48 bytes between them.
    const vaddr vertices = 0x80340000, table = vertices + 3 * 16, target = 0x80352000;
    write_u32(table, 0x80360000);
    // Each byte names its own vertex and offset, 0x10 x vertex + offset, so a misplaced copy can
    // be read off the value.
    for (uint32_t i = 0; i < 3 * 16; i++) write_u8(vertices + i, static_cast<uint8_t>(0x10 * (i / 16) + i % 16));
    for (uint32_t i = 0; i < 30; i++) write_u8(target + i, static_cast<uint8_t>(i));
    // Stands in for the loader: it fills the two result words through the addresses it was given,
    // then returns 1.
    neighbours.fake(game::fn::model_asset_load, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall load = neighbours.last(game::fn::model_asset_load);
        game::write_u32(r, load.address("table"), table);
        game::write_u32(r, load.address("data"), vertices);
        c->r2 = 1;
    });
    neighbours.fake(game::fn::asset_load_into, [&](uint8_t* r, recomp_context* c) {
        game::write_u32(r, neighbours.last(game::fn::asset_load_into).address("block"), target);
    });
    // At parity 1 the update writes its colours into the copy, which leaves the model's own buffer
    // as loaded and lets the two be told apart.
    write_u8(hs::frame_parity, 1);
    underwater(100);
    call(game::hud_air_meter_update);

    const vaddr m = hs::air_meter;
    ASSERT_EQ(neighbours.count(game::fn::model_asset_load), 1u);
    EXPECT_EQ(neighbours.last(game::fn::model_asset_load).u32("n"), 185u);
    const test::NeighbourCall into = neighbours.calls_to(game::fn::asset_load_into.shape.address)[0];
    EXPECT_EQ((std::vector<uint32_t>{into.args[0], into.args[1], into.args[2], into.args[3]}),
              (std::vector<uint32_t>{m + air::target, 2, 24, 0}));
    EXPECT_EQ(read_u32(m + air::model), 0x80360000u);
    EXPECT_EQ(read_u8(m + air::vertex_count), 3u);
    EXPECT_EQ(read_u32(m + air::vertices), vertices);
    const vaddr copy = read_u32(m + air::vertices + 4), base = read_u32(m + air::base);
    // The checks below read through both addresses, so they have to be set.
    ASSERT_NE(copy, 0u);
    ASSERT_NE(base, 0u);
    for (uint32_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        // The base shape: each vertex's x, y, z and its four colour bytes.
        for (uint32_t k = 0; k < 6; k++) EXPECT_EQ(read_u8(base + 10 * i + k), 0x10 * i + k);
        for (uint32_t k = 0; k < 4; k++) EXPECT_EQ(read_u8(base + 10 * i + 6 + k), 0x10 * i + 12 + k);
        // The copy is this frame's buffer: its texture words and alpha are the model's.
        for (uint32_t k = 6; k < 12; k++) EXPECT_EQ(read_u8(copy + 16 * i + k), 0x10 * i + k);
        // The colour's first three bytes are tinted each frame, but the alpha comes through
        // unchanged.
        EXPECT_EQ(read_u8(copy + 16 * i + 15), 0x10 * i + 15);
        EXPECT_EQ(read_u8(vertices + 16 * i + 12), 0x10 * i + 12) << "the model's own buffer is the other parity's";
    }
    call(game::hud_air_meter_update);
    EXPECT_EQ(neighbours.count(game::fn::model_asset_load), 1u) << "loaded once";
}

TEST_F(HudAir, TheMeterSwaysRestsAndDropsByTheTimeUnderWater) {
    plant_air_model();
    // Steady is the lowest sway speed past 1200 ticks, and kick is the speed given when a rest
    // ends. Their values differ so that a mix-up shows.
    write_f32(hs::air_sway_steady, 0.2f);
    write_f32(hs::air_sway_kick, 0.3f);
    struct Case {
        const char* name;
        uint32_t ticks;
        float sway, speed;
        int16_t kick;
        float sway_after, speed_after;
        int16_t kick_after;  // -1: a new rest of 60 to 123 ticks
    };
    // The sway moves by the old speed before the speed changes: at the end of a rest, 0.5 + 0.1 =
    // 0.6 and only then is the speed 0.3. A bounce reflects the overshoot: 1.9 + 0.4 = 2.3 becomes
    // 1.7, and -2.2 - 0.3 = -2.5 becomes -1.5.
    const Case cases[] = {
        {"past 1440 the sway stops", 1441, 1.0f, 0.3f, 0, 1.0f, 0.0f, 0},
        {"past 1200 a slow sway gets the steady speed", 1201, 0.5f, 0.05f, 0, 0.7f, 0.2f, 0},
        {"past 1200 a fast sway keeps its speed", 1201, 0.5f, -0.5f, 0, 0.0f, -0.5f, 0},
        {"a rest counts down", 500, 0.5f, 0.1f, 5, 0.6f, 0.1f, 4},
        {"the end of a rest kicks the meter off", 500, 0.5f, 0.1f, 1, 0.6f, 0.3f, 0},
        {"a bounce off +2", 500, 1.9f, 0.4f, 7, 1.7f, -0.4f, 6},
        {"a bounce off -2", 500, -2.2f, -0.3f, 7, -1.5f, 0.3f, 6},
        {"crossing zero upwards comes to rest", 500, -0.1f, 0.3f, 0, 0.0f, 0.0f, -1},
        {"not from 1200 on", 1200, -0.1f, 0.3f, 0, 0.2f, 0.3f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole state is planted again for each case, so none depends on the one before it.
        shown_air_meter(c.sway, c.speed, c.kick);
        underwater(c.ticks);
        call(game::hud_air_meter_update);
        const vaddr m = hs::air_meter;
        EXPECT_NEAR(read_f32(m + air::sway), c.sway_after, 1e-6f);
        EXPECT_NEAR(read_f32(m + air::sway_speed), c.speed_after, 1e-6f);
        const auto kick = static_cast<int16_t>(read_u16(m + air::kick_timer));
        // The new rest is random, so only its range can be checked.
        if (c.kick_after == -1) {
            EXPECT_GE(kick, 60);
            EXPECT_LE(kick, 123);
        } else {
            EXPECT_EQ(kick, c.kick_after);
        }
    }

    // The drop: from 1440 ticks on, while above -22.
    for (const auto& [ticks, drop, drop_after, speed_after] :
         {std::tuple{1439u, -5.0f, -5.0f, -1.0f}, {1440u, -5.0f, -6.25f, -1.25f}, {1440u, -22.0f, -22.0f, -1.0f}}) {
        // The speed gains -0.25 before the drop moves: -1 becomes -1.25, and -5 becomes -6.25. At
        // 1439 ticks, or with the drop already at -22, neither changes.
        shown_air_meter(0.5f, 0.0f, 5, drop, -1.0f);
        underwater(ticks);
        call(game::hud_air_meter_update);
        EXPECT_FLOAT_EQ(read_f32(hs::air_meter + air::drop), drop_after) << ticks << " " << drop;
        EXPECT_FLOAT_EQ(read_f32(hs::air_meter + air::drop_speed), speed_after) << ticks << " " << drop;
    }
}

} // namespace
