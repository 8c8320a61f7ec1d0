/*
 * Checks how a character meets the ground: the probe that finds floor and walls, the landing that
 * follows for non-players and for players, and the countdown of a held action. A test builds a
 * character record, sets the fields that matter, scripts the fakes that answer for floor or wall,
 * enters one routine, then reads back the record and the recorded calls. Building a character
 * wipes its slot, so table rows can reuse one slot. Recorded calls pile up across rows, so the
 * tables that count them clear them first, while world values such as the frame factor stay until
 * written again.
 */
#include <gtest/gtest.h>

#include "game/characters/anim_state.h"
#include "game/characters/player_life.h"
#include "game/collision/probe.h"
#include "game/effects/break_pieces.h"
#include "game/hud/collision_probe.h"
#include "game/player/character_death.h"
#include "motion_fixture.h"

namespace {

using game::float_bits;
using game::vaddr;
using game::Vec3;
namespace md = game::motion_data;
namespace cr = game::character_record;
namespace ps = game::player_state;

// The landing helpers hand the floor height straight to the routine, so only the tests of
// char_ground_probe need floor_at().
class GroundContact : public test::MotionFixture {
protected:
    // The world's floor under every point: the probe writes it through the
    // floor address it is given.
    void floor_at(float height) {
        // The height is captured by value and the fake stays in place until another replaces it,
        // so one call serves all the probes of a test.
        neighbours.fake(game::fn::col_find_floor, [this, height](uint8_t* rdram, recomp_context*) {
            game::write_f32(rdram, neighbours.last(game::fn::col_find_floor).address("floor_out"), height);
        });
    }
    // A placement record whose +0x0E byte is given.
    vaddr placement(uint8_t byte0e) {
        // There is one record at a fixed address, so a second call overwrites the byte of the
        // first. Set it anew for each row that needs it.
        const vaddr p = data_area + 0x60000;
        write_u8(p + 0x0E, byte0e);
        return p;
    }
    // The floor travels as its raw 32-bit pattern, not as a number converted to an integer.
    void land(vaddr c, float floor) { call(game::char_landing, c, float_bits(floor)); }
    void land_player(vaddr c, float floor) { call(game::player_landing, c, float_bits(floor)); }
    // Returns the id of the i-th recorded start, or 0 when fewer were recorded. It counts from the
    // last clear_calls(), so stale starts of an earlier row would be found first.
    uint32_t animation_started(size_t i = 0) {
        const auto starts = calls_to(game::fn::char_set_animation);
        return starts.size() > i ? starts[i].u32("id") : 0;
    }
};

TEST_F(GroundContact, TheProbeFindsTheFloorOrReportsItsFixedHeight) {
    floor_at(-40.0f);
    // Both results start from values the routine would not produce here, 5 for the distance and 99
    // for the floor. Finding them again means the field was left alone: flag 0x8000 keeps the 99,
    // and the rows with a real or fixed floor keep the 5, because the distance is left to the
    // landing.
    struct Row {
        const char* what;
        uint32_t flags;
        uint8_t sub_kind;
        float floor_dist_after, floor_after;
    };
    const Row rows[] = {
        {"the world's floor", 0, 0, 5.0f, -40.0f},
        {"no floor probe", 0x8000, 0, 1.0f, 99.0f},
        {"no floor probe, sub-kind 7", 0x8000, 7, 0.0f, 99.0f},
        {"a fixed floor", 0x200000, 0, 5.0f, -12.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        // Three different coordinates, so that swapped probe arguments would show.
        const vaddr c = character(4, 10, {7, 20, -9});
        game::store(rdram, c, cr::flags, r.flags);
        game::store(rdram, c, cr::sub_kind, r.sub_kind);
        game::store(rdram, c, cr::floor_dist, 5.0f);
        game::store(rdram, c, cr::floor_y, 99.0f);
        // With flag 0x200000 this whole-number height is taken as the floor instead of the world's
        // -40.
        game::store(rdram, c, cr::fixed_floor, -12);
        call(game::char_ground_probe, c, float_bits(25.0f));
        EXPECT_EQ(game::load(rdram, c, cr::floor_dist), r.floor_dist_after);
        EXPECT_EQ(game::load(rdram, c, cr::floor_y), r.floor_after);
        EXPECT_EQ(game::load(rdram, c, cr::water_y), -10000.0f) << "no water";
        const auto placed = calls_to(game::fn::scene_char_place);
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0].address("character"), c);
        EXPECT_EQ(placed[0].words({"slot", "track"}), (std::vector<uint32_t>{0, 0xFFFFFFFF})) << "scene 0, every track";
        const auto probes = calls_to(game::fn::col_find_floor);
        // The arguments are checked just for rows in which a probe was recorded.
        if (!probes.empty()) {
            EXPECT_EQ(probes[0].f32("x"), 7.0f);
            EXPECT_EQ(probes[0].f32("y"), 20.0f);
            EXPECT_EQ(probes[0].f32("z"), -9.0f);
            EXPECT_EQ(probes[0].f32("y_ref"), 25.0f) << "the height before the move";
            EXPECT_EQ(probes[0].address("character"), c);
        }
    }
}

TEST_F(GroundContact, AWallMirrorsABouncingCharactersHeading) {
    floor_at(0.0f);
    // The share of speed kept after hitting the wall: 10 x 0.5 = 5.
    write_f32(md::bounce_other, 0.5f);
    // The wall pushes whoever probes it 10 back along +x.
    neighbours.fake(game::fn::char_col_probe_sets, [this](uint8_t* rdram, recomp_context*) {
        const vaddr c = neighbours.last(game::fn::char_col_probe_sets).address("character");
        game::store(rdram, c, cr::pos[0], game::load(rdram, c, cr::pos[0]) + 10.0f);
    });
    struct Row {
        uint16_t heading, heading_after;
    };
    // A push along x makes twice its direction a whole turn, so the mirrored heading is 0x8000 -
    // heading modulo 0x10000: 0x8000 gives 0, 0x4000 gives itself, and 0xA000 gives -0x2000, which
    // is 0xE000.
    for (const Row& r : {Row{0x8000, 0x0000}, Row{0x4000, 0x4000}, Row{0xA000, 0xE000}}) {
        const vaddr c = character(4, 10, {-5, 0, 0});
        // The builder sets the previous position equal to the position. Moving it elsewhere lets
        // the test tell which of the two the wall probe starts from.
        game::store(rdram, c, cr::prev_pos[0], 0.0f);
        game::store(rdram, c, cr::prev_pos[1], 20.0f);
        game::store(rdram, c, cr::prev_pos[2], -7.0f);
        game::store(rdram, c, cr::flags, 0x1004);
        game::store(rdram, c, cr::heading, r.heading);
        game::store(rdram, c, cr::speed, 10.0f);
        game::store(rdram, c, cr::wall_hit_key, 6);
        neighbours.clear_calls();
        call(game::char_ground_probe, c, float_bits(0.0f));
        // The walls are probed from where the character stood before the move.
        const auto probe = neighbours.last(game::fn::char_col_probe_sets);
        EXPECT_EQ((std::vector<float>{probe.f32("x"), probe.f32("y"), probe.f32("z")}), (std::vector<float>{0, 20, -7}));
        EXPECT_EQ((std::vector<uint32_t>{probe.u32("option"), probe.u32("ledges")}), (std::vector<uint32_t>{1, 0}));
        // The narrowing to 16 signed bits makes the comparison work across the wrap: 0xFFFF
        // against 0x0000 is off by -1, not by 65535. Two units are allowed for rounding in the
        // angle maths.
        const int32_t off = static_cast<int16_t>(game::load(rdram, c, cr::heading) - r.heading_after);
        EXPECT_LE(std::abs(off), 2) << std::hex << r.heading;
        EXPECT_EQ(game::load(rdram, c, cr::speed), 5.0f);
        EXPECT_TRUE(game::load(rdram, c, cr::state_flags) & 0x10000);
        EXPECT_EQ(game::load(rdram, c, cr::default_key), 6) << "the wall-hit script becomes the default";
        EXPECT_EQ(game::load(rdram, c, cr::wall_hit_key), 0);
    }
    // A non-player resting on the floor does not probe the walls; a player does.
    neighbours.clear_calls();
    const vaddr still = character(4, 10, {0, 0, 0});
    game::store(rdram, still, cr::flags, 4);
    call(game::char_ground_probe, still, float_bits(0.0f));
    EXPECT_EQ(calls(game::fn::char_col_probe_sets), 0u);
    // The calls are not cleared between the two characters, so the total of one belongs to the
    // player alone.
    const vaddr p = player(0, {0, 0, 0});
    game::store(rdram, p, cr::flags, 4);
    call(game::char_ground_probe, p, float_bits(0.0f));
    EXPECT_EQ(calls(game::fn::char_col_probe_sets), 1u);

    // A slanted wall pushing back along (6, -8): the heading mirrors at the
    // direction w of the push, 2 w - heading + 0x8000.
    neighbours.fake(game::fn::char_col_probe_sets, [this](uint8_t* rdram, recomp_context*) {
        const vaddr c = neighbours.last(game::fn::char_col_probe_sets).address("character");
        game::store(rdram, c, cr::pos[0], game::load(rdram, c, cr::pos[0]) + 6.0f);
        game::store(rdram, c, cr::pos[2], game::load(rdram, c, cr::pos[2]) - 8.0f);
    });
    // The direction is taken from (6, 8) although the push is (6, -8), since the angle is measured
    // with z negated. Using the game's own routine for w lets the result be compared exactly,
    // without the tolerance used above.
    const uint16_t w = game::fn::yaw16_from_delta(rdram, &ctx, 6.0f, 8.0f);
    const vaddr c = character(4, 10, {-5, 0, 3});
    game::store(rdram, c, cr::prev_pos[0], 0.0f);
    game::store(rdram, c, cr::flags, 0x1004);
    game::store(rdram, c, cr::heading, uint16_t{0x9234});
    game::store(rdram, c, cr::speed, 10.0f);
    call(game::char_ground_probe, c, float_bits(0.0f));
    // The cast wraps the sum into 16 bits, as headings do.
    EXPECT_EQ(game::load(rdram, c, cr::heading), static_cast<uint16_t>(2 * w - 0x9234 + 0x8000)) << std::hex << w;
}

TEST_F(GroundContact, AFloorDroppingAwayStartsTheLedgeScriptAndKeepsTheOldFloor) {
    floor_at(-100.0f);
    const vaddr c = character(4, 10, {0, 0, 0});
    game::store(rdram, c, cr::floor_y, 0.0f);
    game::store(rdram, c, cr::ledge_key, 8);
    // The field counts in eights, so 10 allows a drop of 80. The floor falls from 0 to -100, which
    // is more, and so the ledge script starts.
    game::store(rdram, c, cr::ledge_drop, 10);  // 80
    game::store(rdram, c, cr::speed, 4.0f);
    call(game::char_ground_probe, c, float_bits(0.0f));
    EXPECT_EQ(game::load(rdram, c, cr::floor_y), 0.0f);
    // The faked move lookup answers script_base plus the key, so key 8 can be recognised in the
    // script address.
    EXPECT_EQ(game::load(rdram, c, cr::move_script), script_base + 8);
    EXPECT_EQ(game::load(rdram, c, cr::ledge_key), 0);
    EXPECT_EQ(game::load(rdram, c, cr::speed), 0.0f);
    // The first call used up the ledge key, so the same drop is now simply accepted as the new
    // floor.
    call(game::char_ground_probe, c, float_bits(0.0f));
    EXPECT_EQ(game::load(rdram, c, cr::floor_y), -100.0f) << "without a ledge key the floor is taken";
}

TEST_F(GroundContact, NonPlayersLoseALifePointAfterFallsAbove450) {
    // The floor is at 0, so the height at which the fall started is also the height fallen. The
    // limit itself costs nothing: 450 leaves 6 life points and 451 leaves 5. A life of 0 must stay
    // 0 and not wrap round to 255.
    struct Row {
        const char* what;
        float fall;
        uint8_t life, placement_byte;
        bool has_placement;
        uint8_t life_after;
    };
    const Row rows[] = {
        {"450", 450, 6, 0, true, 6},
        {"451", 451, 6, 0, true, 5},
        {"forbidden by the placement", 451, 6, 0x80, true, 6},
        {"without a placement", 451, 6, 0, false, 6},
        {"already dead", 451, 0, 0, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Half a unit below the floor, so that the landing happens and the character has to be
        // lifted to exactly 0.
        const vaddr c = character(4, 10, {0, -0.5f, 0});
        game::store(rdram, c, cr::life, r.life);
        game::store(rdram, c, cr::fall_start_y, r.fall);
        game::store(rdram, c, cr::floor_dist, 30.0f);
        // Without this the record's placement pointer stays zero from the builder, which is the
        // case in which no life is taken.
        if (r.has_placement) game::store(rdram, c, cr::placement_rec, placement(r.placement_byte));
        land(c, 0.0f);
        EXPECT_EQ(game::load(rdram, c, cr::life), r.life_after);
        EXPECT_EQ(game::load(rdram, c, cr::pos[1]), 0.0f);
        EXPECT_EQ(game::load(rdram, c, cr::floor_dist), 0.0f);
        EXPECT_EQ(game::load(rdram, c, cr::fall_start_y), 0.0f);
        EXPECT_TRUE(game::load(rdram, c, cr::state_flags) & 0x8000);
    }
}

TEST_F(GroundContact, LandingMotionByHoldGravityAndBounce) {
    write_f32(md::landing_bounce, 0.1f);
    write_f32(md::hold_landing_brake, 0.5f);
    // h0 is the height above the floor before the landing, and 0 means the character was already
    // down. The push is twice the gravity times the frame factor: 2 x 2 x 1 = 4 downwards, or 2 at
    // half a frame. A bounce is the falling speed times the scale times the bounce field: 20 x 0.1
    // x 5 = 10. A held character uses its own scale, 2 x 0.25 x 5 = 2.5, and its speed is halved
    // from 8 to 4.
    struct Row {
        const char* what;
        uint8_t hold;
        float gravity, h0, vy;
        uint32_t flags;
        int8_t bounce;
        float vy_after, speed_after;
        float factor = 1.0f;
    };
    write_f32(md::hold_bounce, 0.25f);
    const Row rows[] = {
        {"a push down on slopes", 0, 2.0f, 10.0f, -3.0f, 0, 0, -4.0f, 8.0f},
        {"a bounce", 0, 2.0f, 10.0f, -20.0f, 0x800, 5, 10.0f, 8.0f},
        {"held, from the floor", 1, 2.0f, 0.0f, -20.0f, 0, 0, 0.0f, 4.0f},
        {"no bounce without a fall", 0, 2.0f, 0.0f, -20.0f, 0x800, 5, -4.0f, 8.0f},
        // The push and both thresholds scale with the frame factor.
        {"a push down at half the frame factor", 0, 2.0f, 10.0f, -3.0f, 0, 0, -2.0f, 8.0f, 0.5f},
        {"not fast enough to bounce at a whole frame", 0, 2.0f, 10.0f, -5.0f, 0x800, 5, -4.0f, 8.0f},
        {"fast enough at half the frame factor", 0, 2.0f, 10.0f, -5.0f, 0x800, 5, 2.5f, 8.0f, 0.5f},
        {"held, too slow to bounce at a whole frame", 1, 2.0f, 10.0f, -2.0f, 0, 5, 0.0f, 4.0f},
        {"held, bouncing at half the frame factor", 1, 2.0f, 10.0f, -2.0f, 0, 5, 2.5f, 4.0f, 0.5f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The factor has to be set before the landing, because both the push and the test for a
        // bounce read it.
        frame(r.factor);
        const vaddr c = character(4, 10, {0, -1, 0});
        game::store(rdram, c, cr::action_hold, r.hold);
        game::store(rdram, c, cr::gravity, r.gravity);
        game::store(rdram, c, cr::floor_dist, r.h0);
        game::store(rdram, c, cr::speed_y, r.vy);
        game::store(rdram, c, cr::flags, r.flags);
        game::store(rdram, c, cr::bounce, r.bounce);
        game::store(rdram, c, cr::speed, 8.0f);
        land(c, 0.0f);
        EXPECT_FLOAT_EQ(game::load(rdram, c, cr::speed_y), r.vy_after);
        EXPECT_FLOAT_EQ(game::load(rdram, c, cr::speed), r.speed_after);
    }
    // Puts back a whole frame, since the last row left the factor at one half.
    frame(1.0f);
    // Above the floor nothing lands.
    const vaddr c = character(4, 10, {0, 3, 0});
    // At 3 above the floor the routine just records the height, and the landed flag 0x8000 stays
    // clear.
    land(c, 0.0f);
    EXPECT_EQ(game::load(rdram, c, cr::floor_dist), 3.0f);
    EXPECT_FALSE(game::load(rdram, c, cr::state_flags) & 0x8000);
}

TEST_F(GroundContact, PlayerFallsAreJudgedAt600AndTheLethalHeight) {
    // Three outcomes are told apart. An ordinary landing costs nothing, a hard one takes a life
    // point and starts an animation, and a lethal one empties the life. Breaking apart and dying
    // have their own columns because material 0x0E empties the life without either of them. The
    // height that kills drops from above 1800 to above 1000 in room 0x43.
    struct Row {
        const char* what;
        uint32_t room;
        float fall;
        uint8_t type, held, material;
        uint8_t life_after;
        bool breaks, dies;
        uint32_t anim;
        float lethal_start = 100000.0f;  // a fall is lethal only from a start below it
    };
    const Row rows[] = {
        {"600 is ordinary", 1, 600, 0, 0, 0, 6, false, false, 0},
        {"601 is hard", 1, 601, 0, 0, 0, 5, false, false, 0x27},
        {"1800 is hard", 1, 1800, 0, 0, 0, 5, false, false, 0x27},
        {"1801 kills", 1, 1801, 0, 0, 0, 0, true, true, 0},
        {"1000 in room 0x43 is hard", 0x43, 1000, 0, 0, 0, 5, false, false, 0x27},
        {"1001 in room 0x43 kills", 0x43, 1001, 0, 0, 0, 0, true, true, 0},
        {"material 0x0E: no break-apart", 1, 1801, 0, 0, 0x0E, 0, false, false, 0x30},
        {"type 0x75 survives", 1, 1801, 0x75, 0, 0, 5, false, false, 0x27},
        {"held kind 1: never hard", 1, 5000, 0, 1, 0, 6, false, false, 0},
        {"cushioned", 1, 700, 0, 0x21, 0, 6, false, false, 0x19D},
        {"room 0x29: no damage", 0x29, 5000, 0, 0, 0, 6, false, false, 0x30},
        {"1801 from a start at the bound is only hard", 1, 1801, 0, 0, 0, 5, false, false, 0x27, 1801.0f},
        {"1801 from a start just below the bound kills", 1, 1801, 0, 0, 0, 0, true, true, 0, 1801.5f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        write_u32(md::current_room, r.room);
        write_f32(md::lethal_fall_start, r.lethal_start);
        // The player is placed at 0, below the floor at 1, so each row lands, and the distance of
        // 5 set next marks it as coming out of the air.
        const vaddr c = player(0, {0, 0, 0}, r.type);
        game::store(rdram, c, cr::floor_dist, 5.0f);
        game::store(rdram, c, cr::fall_start_y, r.fall);
        game::store(rdram, c, cr::floor_word, r.material);
        game::store(rdram, state_of(c), ps::action_kind, r.held);
        // The landing player is in slot 0 but slot 3 is made current. The puff check below expects
        // 3, which shows that the dust follows the current slot and not the character passed in.
        slot_is_current(3);
        land_player(c, 1.0f);
        EXPECT_EQ(game::load(rdram, c, cr::life), r.life_after);
        EXPECT_EQ(calls(game::fn::char_break_apart_full), r.breaks ? 1u : 0u);
        if (r.breaks) {
            const test::DeclaredCall broken = calls_to(game::fn::char_break_apart_full)[0];
            EXPECT_EQ(broken.address("character"), c);
            EXPECT_EQ(broken.words({"tag", "group"}), (std::vector<uint32_t>{0xFF, 1}));
        }
        EXPECT_EQ(calls(game::fn::func_1507CD64), r.dies ? 1u : 0u);
        // Rows with 0 skip these checks. The assertions come before the indexing, so a missing
        // call ends the test instead of reading past an empty list.
        if (r.anim != 0) {
            EXPECT_EQ(animation_started(), r.anim);
            ASSERT_FALSE(calls_to(game::fn::char_set_animation).empty());
            const test::DeclaredCall start = calls_to(game::fn::char_set_animation)[0];
            EXPECT_EQ(start.f32("start"), 6.0f) << "a hard landing starts its animation at frame 6";
            EXPECT_EQ(start.f32("loop"), 0.0f);
            EXPECT_EQ(start.f32("blend"), 2.0f);
            const auto puffs = calls_to(game::fn::char_spawn_puff_ahead);
            ASSERT_EQ(puffs.size(), 1u);
            EXPECT_EQ(puffs[0].words({"character", "spread", "word", "range", "size", "word_08", "half_20", "tag", "group"}),
                      (std::vector<uint32_t>{3, 0, 0x1F, 0, 0x199, 4, 0xAA, 0xFF, 0}))
                << "the dust of the current character";
        }
        if (r.dies) { EXPECT_EQ(calls(game::fn::char_set_animation), 0u); }
        EXPECT_EQ(game::load(rdram, c, cr::pos[1]), 1.0f);
        // The start of the next fall is reset to the floor, so an old height cannot be counted
        // twice.
        EXPECT_EQ(game::load(rdram, c, cr::fall_start_y), 1.0f);
    }
}

TEST_F(GroundContact, ADeadlyFloorKillsEvenAfterNoFall) {
    // Bit 0x1000 of the floor word kills by itself; the fall start equals the player's height, so
    // no fall adds to it. Room 0x14 takes a different path: the body breaks apart and the death is
    // started with kind 8, while in room 1 the fall death runs instead.
    for (uint32_t room : {1u, 0x14u}) {
        neighbours.clear_calls();
        write_u32(md::current_room, room);
        const vaddr c = player(0, {0, 0.5f, 0});
        game::store(rdram, c, cr::fall_start_y, 0.5f);
        game::store(rdram, c, cr::floor_word, 0x1000);
        land_player(c, 1.0f);
        EXPECT_EQ(calls(game::fn::player_die_fall), room == 1 ? 1u : 0u);
        EXPECT_EQ(calls(game::fn::char_break_apart_full), room == 0x14 ? 1u : 0u);
        EXPECT_EQ(calls(game::fn::func_1507CD64), room == 0x14 ? 1u : 0u);
        if (room == 0x14) { EXPECT_EQ(calls_to(game::fn::func_1507CD64)[0].u32("kind"), 8u); }
    }
}

TEST_F(GroundContact, APlayerHalfAboveTheFloorStaysInTheAir) {
    const vaddr c = player(0, {0, 1.5f, 0});
    // A distance above 0 means the player was in the air. The true gap is 1.5 - 1 = 0.5, but an
    // airborne player is reported at 1, and its height and falling speed are left alone.
    game::store(rdram, c, cr::floor_dist, 3.0f);
    game::store(rdram, c, cr::speed_y, -2.0f);
    land_player(c, 1.0f);
    EXPECT_EQ(game::load(rdram, c, cr::floor_dist), 1.0f);
    EXPECT_EQ(game::load(rdram, c, cr::pos[1]), 1.5f);
    EXPECT_EQ(game::load(rdram, c, cr::speed_y), -2.0f);
    EXPECT_EQ(calls(game::fn::char_set_animation), 0u);
    // Standing players report the plain height.
    game::store(rdram, c, cr::floor_dist, 0.0f);
    land_player(c, 1.0f);
    EXPECT_EQ(game::load(rdram, c, cr::floor_dist), 0.5f);
}

TEST_F(GroundContact, TheHoldStepCountsDownUnlessHeldOrFrozen) {
    // The timer counts in hundredths of a frame, so a whole frame takes 100. Hold 3 drops to 2.
    // Value 0xFE keeps the hold and lets the timer run, and 0xFF stops both. A timer of 50 ends at
    // 0, not at -50, and that is when the action is started.
    struct Row {
        const char* what;
        uint8_t hold;
        int16_t timer;
        uint8_t hold_after;
        int16_t timer_after;
        size_t actions;
    };
    const Row rows[] = {
        {"a count", 3, 500, 2, 400, 0},
        {"held by the action", 0xFE, 500, 0xFE, 400, 0},
        {"frozen", 0xFF, 500, 0xFF, 500, 0},
        {"the action timer runs out", 0xFE, 50, 0xFE, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr c = character(4);
        game::store(rdram, c, cr::action_hold, r.hold);
        game::store(rdram, c, cr::action_timer, r.timer);
        game::store(rdram, c, cr::move_timer, 900);
        call(game::char_hold_step, c);
        EXPECT_EQ(game::load(rdram, c, cr::action_hold), r.hold_after);
        EXPECT_EQ(game::load(rdram, c, cr::action_timer), r.timer_after);
        EXPECT_EQ(calls(game::fn::func_1505E874), r.actions);
        EXPECT_EQ(game::load(rdram, c, cr::move_timer), 0) << "the script's wait ends";
    }
    // The action timer counts frame steps, not frames.
    frame(0.3f);
    const vaddr slow = character(4);
    game::store(rdram, slow, cr::action_hold, uint8_t{0xFE});
    game::store(rdram, slow, cr::action_timer, int16_t{500});
    call(game::char_hold_step, slow);
    EXPECT_EQ(game::load(rdram, slow, cr::action_timer), 470);
    frame(1.0f);

    // The end of a hold queues the follow-up script and gives the headings back.
    const vaddr c = character(4);
    // A hold of 1 reaches 0 in this step, while the timer still has 400 left, so it is the hold
    // and not the timer that ends here.
    game::store(rdram, c, cr::action_hold, 1);
    game::store(rdram, c, cr::action_timer, 500);
    game::store(rdram, c, cr::queued_key, 21);
    game::store(rdram, c, cr::yaw, 0x2222);
    call(game::char_hold_step, c);
    EXPECT_EQ(game::load(rdram, c, cr::action_hold), 0);
    EXPECT_EQ(game::load(rdram, c, cr::pending_key), 21);
    EXPECT_EQ(game::load(rdram, c, cr::heading), 0x2222);
    EXPECT_EQ(game::load(rdram, c, cr::heading_target), 0x2222);

    // A running hold brakes towards a stop by the character's own brake:
    // 2 x 1.5 a frame, not the acceleration of 1.
    write_f32(game::motion_data::hold_brake_scale, 1.5f);
    const vaddr braking = character(5);
    // 0xFE keeps the hold from ending during the step, so the change of speed comes from the
    // brake: 10 - 2 x 1.5 = 7.
    game::store(rdram, braking, cr::action_hold, uint8_t{0xFE});
    game::store(rdram, braking, cr::action_timer, int16_t{500});
    game::store(rdram, braking, cr::hold_brake, uint8_t{2});
    game::store(rdram, braking, cr::speed, 10.0f);
    call(game::char_hold_step, braking);
    EXPECT_EQ(game::load(rdram, braking, cr::speed), 7.0f);
}

} // namespace
