// Effect routines: a model piece's flight, landings and fade as a table of
// one-frame cases; a falling sprite's landing puff; the puff's decals; the
// bouncing particle.
#include <vector>

#include "game/frame.h"
#include "game/sprite_particles/effect_routines.h"
#include "game/collision/height_queries.h"
#include "game/collision/world.h"
#include "game/emitters/effect_assets.h"
#include "game/modes/object_lists.h"
#include "game/modes/sprite_objects.h"
#include "game/sprite_particles/floor_decals.h"
#include "game/sprite_particles/model_pieces.h"
#include "game/sprite_particles/particle_bursts.h"
#include "sprite_particle_fixture.h"

namespace {

using game::vaddr;
using game::float_bits;
namespace mo = game::model_piece_object;
namespace erd = game::effect_routine_data;
namespace ep = game::emitter_particle;
using Words = std::vector<uint32_t>;

// Keeps one model piece at a fixed address and a single floor height for every test here. The
// routines under test run for real, while the calls they make to collision, bursts, asset release
// and object creation or destruction are faked and recorded. A test therefore reads its results in
// two places: the piece's memory and the recorded calls.
class ModelPieceFlight : public test::SpriteParticleFixture {
protected:
    static constexpr vaddr piece = 0x80660000;

    void SetUp() override {
        SpriteParticleFixture::SetUp();
        // With object_destroy faked, a piece that ends keeps its bytes, so the cases below can
        // still read its speed, life and alpha afterwards.
        neighbours.fake_all(game::fn::col_select_set, game::fn::particle_ring_burst, game::fn::model_piece_burst,
                            game::fn::particle_spark_burst, game::fn::effect_asset_release, game::fn::object_destroy,
                            game::fn::object_create_from_template24, game::fn::floor_decal_create);
        set_floor(0);
        for (uint32_t i = 0; i < 0xF0; i += 4) write_u32(piece + i, 0);
    }
    // The fake answers the same height wherever it is asked, and a later call replaces the earlier
    // answer, so a test can move the floor partway through.
    void set_floor(int32_t height) { neighbours.fake(game::fn::col_height_nearest, static_cast<gpr>(height)); }
    float f(uint32_t offset) { return read_f32(piece + offset); }
};

// Each row runs a single frame on a freshly zeroed piece. The frame pulls the vertical speed down
// by 0.5, moves the piece with the new speed, and only then compares it with the floor at 0. This
// is why a start of -9.5 is described as landing at -10.
TEST_F(ModelPieceFlight, LandingsBouncesAndFade) {
    // The float directly after the three spin floats. It holds 1.5 in every case, so a stop that
    // cleared one float too many would turn it into 0.
    constexpr uint32_t scale_x = mo::spin + 12;
    struct Case {
        const char* name;
        float y, vy, vertical_bounce;
        uint8_t landing;
        int32_t life;
        uint8_t alpha;
        float vy_after;
        int32_t life_after;
        uint8_t alpha_after;
        size_t rings, bursts, sparks, ends;
    };
    // In the first row -9.5 becomes -10, y goes from 5 to -5, below the floor, and -10 x -0.5
    // gives 5. A rebound under 2 is dropped to 0, so -3 gives 1.5 and stops while -4 gives 2 and
    // still bounces. A positive factor gives -5, also under 2. Rows whose action ends the piece
    // keep -10 and their old life, because the frame stops there. Action 6 leaves the life at 60,
    // not at 70.
    const Case cases[] = {
        {"lands at -10 and bounces up at 5 with a ring", 5, -9.5f, -0.5f, 0, 0, 255, 5.0f, 0, 255, 1, 0, 0, 0},
        {"lands at -3: 1.5 is too slow, it stops", 1, -2.5f, -0.5f, 0, 0, 255, 0.0f, 0, 255, 0, 0, 0, 0},
        {"lands at -4: 2 exactly still bounces", 1, -3.5f, -0.5f, 0, 0, 255, 2.0f, 0, 255, 1, 0, 0, 0},
        {"a positive factor stops it at once", 5, -9.5f, 0.5f, 0, 0, 255, 0.0f, 0, 255, 0, 0, 0, 0},
        {"action 5 bounces with sparks", 5, -9.5f, -0.5f, 5, 0, 255, 5.0f, 0, 255, 1, 0, 1, 0},
        {"action 6 stops and adds 60 ticks", 5, -9.5f, -0.5f, 6, 10, 255, 0.0f, 60, 255, 0, 0, 0, 0},
        {"action 8 ends", 5, -9.5f, -0.5f, 8, 10, 255, -10.0f, 10, 255, 0, 0, 0, 1},
        {"action 1 shatters with two rings", 5, -9.5f, -0.5f, 1, 10, 255, -10.0f, 10, 255, 2, 1, 0, 1},
        {"action 3 throws pieces and sparks", 5, -9.5f, -0.5f, 3, 10, 255, -10.0f, 10, 255, 0, 1, 1, 1},
        {"action 4 crumbles", 5, -9.5f, -0.5f, 4, 10, 255, -10.0f, 10, 255, 0, 1, 0, 1},
        {"in the air, life counts", 500, 0, 0, 0, 5, 255, -0.5f, 4, 255, 0, 0, 0, 0},
        {"life out: fades by 4 a tick", 500, 0, 0, 0, 1, 255, -0.5f, 1, 251, 0, 0, 0, 0},
        {"faded out: ends", 500, 0, 0, 0, 1, 4, -0.5f, 1, 4, 0, 0, 0, 1},
        {"life 0 never fades", 500, 0, 0, 0, 0, 255, -0.5f, 0, 255, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case leaves its speeds, life and alpha in the same block, so everything up
        // to 0xF0 is zeroed before the fields of this case go in.
        for (uint32_t i = 0; i < 0xF0; i += 4) write_u32(piece + i, 0);
        write_f32(piece + mo::position + 4, c.y);
        write_f32(piece + mo::velocity, 4.0f);
        write_f32(piece + mo::velocity + 4, c.vy);
        write_f32(piece + mo::spin, 2.0f);
        write_f32(piece + mo::horizontal_bounce, 0.5f);
        write_f32(piece + mo::vertical_bounce, c.vertical_bounce);
        write_f32(piece + mo::spin_damping, 0.5f);
        write_u8(piece + mo::landing_action, c.landing);
        write_u8(piece + mo::asset, 11);
        // Life 0 means no limit. A life that runs out is therefore held at 1 while the piece
        // fades, as the row that starts at 1 and stays at 1 with alpha 251 shows. Reaching 0 would
        // switch the fade off again.
        write_u32(piece + mo::life, static_cast<uint32_t>(c.life));
        write_u8(piece + mo::alpha, c.alpha);
        write_f32(piece + scale_x, 1.5f);
        // The counts checked below are per case, so the calls recorded for the previous row have
        // to go first.
        neighbours.clear_calls();
        call(game::model_piece_fly, piece);
        EXPECT_FLOAT_EQ(f(mo::velocity + 4), c.vy_after);
        EXPECT_EQ(f(scale_x), 1.5f) << "a stop clears the motion, not the scale after the spin";
        EXPECT_EQ(static_cast<int32_t>(read_u32(piece + mo::life)), c.life_after);
        EXPECT_EQ(read_u8(piece + mo::alpha), c.alpha_after);
        EXPECT_EQ(neighbours.count(game::fn::particle_ring_burst), c.rings);
        EXPECT_EQ(neighbours.count(game::fn::model_piece_burst), c.bursts);
        EXPECT_EQ(neighbours.count(game::fn::particle_spark_burst), c.sparks);
        // Action 5 sparks with the rebound, 5 x 200 = 1000, while action 3 sparks with the
        // untouched landing speed, -10 x 200 = -2000. The sign tells the two apart.
        if (c.sparks != 0) {
            EXPECT_EQ(neighbours.calls_to(game::fn::particle_spark_burst).back().f32("speed"), c.vy_after * 200.0f)
                << "200 times the speed it lands or bounces with";
        }
        EXPECT_EQ(neighbours.count(game::fn::effect_asset_release), c.ends) << "the asset released once per end";
        EXPECT_EQ(neighbours.count(game::fn::object_destroy), c.ends);
    }
}

// The pieces a landing throws: sizes, spread, life and bounce from the
// action (three of them game data), around the piece, off the diagonal.
TEST_F(ModelPieceFlight, LandingBurstsTakeTheirActionsWords) {
    // Each of these words feeds one action: the first is the bounce of action 1, the second the
    // largest size of action 4, the third the bounce of action 3. They are given values that
    // differ from one another, so a routine reading the wrong word shows up in the table.
    write_f32(erd::shatter_bounce, -0.25f);
    write_f32(erd::crumble_largest, 2.5f);
    write_f32(erd::spark_bounce, -0.75f);
    // Floats are compared through their bit patterns, so integer and float arguments fit in one
    // list of words and must match exactly.
    const auto bits = [](float v) { return game::float_bits(v); };
    struct Case {
        uint8_t action;
        Words words;  // count, asset, smallest, largest, spread, landing, life, bounce
    } const cases[] = {
        {1, {4, 11, bits(0.5f), bits(1.0f), bits(60.0f), 2, 255, bits(-0.25f)}},
        {4, {3, 11, bits(0.5f), bits(2.5f), bits(40.0f), 2, 60, bits(-0.5f)}},
        {3, {2, 203, bits(0.5f), bits(1.0f), bits(60.0f), 5, 60, bits(-0.75f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.action});
        // The asset byte stays 0 after this, unlike in the table test above. The 11 and 203
        // expected in the bursts therefore come from the landing action and not from the piece.
        for (uint32_t i = 0; i < 0xF0; i += 4) write_u32(piece + i, 0);
        // x and z differ in size and sign, so swapped arguments cannot pass. Sideways speed is
        // zero, which keeps them at 3 and -8 through the frame.
        write_f32(piece + mo::position, 3.0f);
        write_f32(piece + mo::position + 4, 5.0f);
        write_f32(piece + mo::position + 8, -8.0f);
        write_f32(piece + mo::velocity + 4, -9.5f);
        write_f32(piece + mo::vertical_bounce, -0.5f);
        write_u8(piece + mo::landing_action, c.action);
        neighbours.clear_calls();
        call(game::model_piece_fly, piece);
        const auto burst = neighbours.calls_to(game::fn::model_piece_burst);
        ASSERT_EQ(burst.size(), 1u);
        EXPECT_EQ(burst[0].words({"count", "asset", "smallest", "largest", "spread", "landing", "life", "bounce"}), c.words);
        EXPECT_EQ(burst[0].f32("x"), read_f32(piece + mo::position));
        EXPECT_EQ(burst[0].f32("z"), -8.0f);
        // Only action 3 makes sparks, so the loop body does not run for the other two. The sparks
        // take whole-number coordinates where the burst takes floats: -8 arrives as the word
        // 0xFFFFFFF8.
        for (const test::DeclaredCall& sparks : neighbours.calls_to(game::fn::particle_spark_burst)) {
            EXPECT_EQ(sparks.words({"x", "z"}), (Words{static_cast<uint32_t>(static_cast<int32_t>(read_f32(piece + mo::position))),
                                                       static_cast<uint32_t>(-8)}));
        }
    }
}

TEST_F(ModelPieceFlight, BounceDetails) {
    // Landing at -10 with bounce -0.5: rests on the floor plus its offset,
    // slows sideways, damps its spin, and rings at floor + 15.
    set_floor(40);
    // The piece rests at 40 + 10 = 50. Moving from 55 by -10 brings it to 45, under that height
    // but still above the floor itself, so the landing happens only if the offset is counted.
    write_u8(piece + mo::floor_offset, 10);
    // This byte comes back as the ring's tag, so the ring carries the same tag as the piece that
    // made it.
    write_u8(piece + 0x0C, 7);
    write_f32(piece + mo::position + 4, 55);
    write_f32(piece + mo::velocity, 4.0f);
    write_f32(piece + mo::velocity + 4, -9.5f);
    write_f32(piece + mo::spin, 2.0f);
    write_f32(piece + mo::spin + 8, 6.0f);
    write_f32(piece + mo::horizontal_bounce, 0.5f);
    write_f32(piece + mo::vertical_bounce, -0.5f);
    write_f32(piece + mo::spin_damping, 0.5f);
    // Sideways speed goes from 4 to 2, and the spin from 2 and 6 to 1 and 3, each halved by its
    // own factor.
    call(game::model_piece_fly, piece);
    EXPECT_EQ((std::vector<float>{f(mo::position + 4), f(mo::velocity), f(mo::velocity + 4), f(mo::spin), f(mo::spin + 8)}),
              (std::vector<float>{50, 2, 5, 1, 3}));
    const auto ring = neighbours.calls_to(game::fn::particle_ring_burst).at(0);
    EXPECT_EQ((std::vector<float>{ring.f32("y"), ring.f32("radius"), ring.f32("size_spread")}),
              (std::vector<float>{55, 20, 30.0f / 65536}));
    EXPECT_EQ((Words{ring.u32("size_base"), ring.u32("count"), ring.u32("tag")}), (Words{50, 4, 7}));
    // The floor is asked for at the moved position, x = 0 + 4 and y = 55 - 10, in whole numbers. A
    // query made before the move would show 0 and 55.
    const auto floor = neighbours.calls_to(game::fn::col_height_nearest).at(0);
    EXPECT_EQ((Words{floor.u32("x"), floor.u32("y"), floor.u32("z")}), (Words{4, 45, 0}));
}

// Flag 0x01 wobbles the height with the phase, flag 0x02 turns the piece
// along its motion (the vertical speed already pulled down this frame).
TEST_F(ModelPieceFlight, FlagsWobbleTheHeightAndFaceTheMotion) {
    write_f32(erd::wobble_depth, 0.25f);
    write_f32(erd::yaw_unit, 2.0f);
    write_f32(erd::pitch_unit, 3.0f);
    std::vector<uint32_t> phases;
    // The phase is recorded as a byte, since the sine takes a byte angle: 250 + 2 ticks x 8 = 266,
    // which wraps to 10. Putting a fixed 0.5 in the float return register keeps the expected
    // height independent of any sine table.
    neighbours.fake(game::fn::byte_angle_sinf, [&](uint8_t*, recomp_context* c) {
        phases.push_back(U32(c->r4) & 0xFF);
        c->f0.fl = 0.5f;
    });
    std::vector<std::pair<float, float>> turns;  // (y, x) of each atan2
    // The two answers differ so that yaw and pitch can be told apart by the order of the calls:
    // the first call gets 1.5, any later one 0.25.
    neighbours.fake(game::fn::atan2f_positive, [&](uint8_t*, recomp_context* c) {
        turns.push_back({c->f12.fl, c->f14.fl});
        c->f0.fl = turns.size() == 1 ? 1.5f : 0.25f;
    });
    // With flag 0x02 the first angle is taken from the sideways speeds 3 and 4, and 1.5 x the yaw
    // unit 2 gives rotation y = 3. The second takes the negated vertical speed, 2 - 2 x 0.5 = 1,
    // against the horizontal length, the root of 3 x 3 + 4 x 4 = 5, and 0.25 x 3 gives rotation x
    // = 0.75. With no flag set, scale and rotation keep what was written, and neither function is
    // called.
    struct Case {
        uint8_t flags;
        float scale_y, rotation_x, rotation_y;
        std::vector<uint32_t> phases;
        std::vector<std::pair<float, float>> turns;
    } const cases[] = {
        {0x00, 7.0f, 8.0f, 9.0f, {}, {}},
        {0x01, 2.25f, 8.0f, 9.0f, {10}, {}},
        {0x02, 7.0f, 0.75f, 3.0f, {}, {{3.0f, 4.0f}, {-1.0f, 5.0f}}},
    };
    set_ticks(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.flags});
        phases.clear();
        turns.clear();
        for (uint32_t i = 0; i < 0xF0; i += 4) write_u32(piece + i, 0);
        // High enough above the floor at 0 that no landing interferes with the speeds or the
        // rotation.
        write_f32(piece + mo::position + 4, 500.0f);
        game::write_vec3(rdram, piece + mo::velocity, {3.0f, 2.0f, 4.0f});
        game::write_vec3(rdram, piece + mo::rotation, {8.0f, 9.0f, 0.0f});
        write_f32(piece + mo::scale_y, 7.0f);
        write_f32(piece + mo::wobble_base, 2.0f);
        write_u8(piece + mo::wobble_phase, 250);
        write_u8(piece + mo::flags, c.flags);
        call(game::model_piece_fly, piece);
        EXPECT_EQ(f(mo::scale_y), c.scale_y);
        EXPECT_EQ(f(mo::rotation), c.rotation_x);
        EXPECT_EQ(f(mo::rotation + 4), c.rotation_y);
        EXPECT_EQ(phases, c.phases) << "250 + 8 a tick, as a byte";
        EXPECT_EQ(turns, c.turns);
    }
}

// Landing action 2 spins the piece up on some bounces: when a draw's bit
// 0x8000 is set, spin x = 40 + a second draw's upper half x 10 / 65536,
// damped with the rest.
TEST_F(ModelPieceFlight, ActionTwoSpinsUpOnSomeBounces) {
    // For 0x40000000 the upper half is 16384, so 40 + 2.5 = 42.5, halved by the damping to 21.25.
    // The upper half counts as signed: 0xC000 is -16384, giving 37.5 and then 18.75. With the bit
    // clear the old spin of 2 is merely damped to 1.
    struct Case {
        std::vector<uint32_t> draws;
        float spin_x;
    } const cases[] = {{{0x00008000, 0x40000000}, 21.25f}, {{0x00007FFF}, 1.0f}, {{0xFFFF8000, 0xC0000000}, 18.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spin_x);
        size_t next = 0;
        // Using at() makes a draw beyond the list throw, and the count checked at the end of the
        // case catches one too few. Together they pin that the second draw is taken only when the
        // first has the bit set.
        neighbours.fake(game::fn::rand_u32, [&](uint8_t*, recomp_context* cx) { cx->r2 = c.draws.at(next++); });
        for (uint32_t i = 0; i < 0xF0; i += 4) write_u32(piece + i, 0);
        write_f32(piece + mo::position + 4, 5.0f);
        write_f32(piece + mo::velocity + 4, -9.5f);
        write_f32(piece + mo::spin, 2.0f);
        write_f32(piece + mo::vertical_bounce, -0.5f);
        write_f32(piece + mo::spin_damping, 0.5f);
        write_u8(piece + mo::landing_action, 2);
        call(game::model_piece_fly, piece);
        EXPECT_EQ(f(mo::spin), c.spin_x);
        EXPECT_EQ(next, c.draws.size());
    }
}

TEST_F(ModelPieceFlight, FallingSpriteLeavesAPuffOnTheFloor) {
    const vaddr sprite = 0x80670000, puff_header = 0x80671000;
    write_u32(erd::puff_sprite, puff_header);
    write_f32(erd::air_drag, 0.5f);
    struct Case {
        const char* name;
        int32_t floor;
        uint8_t size;
        bool landed;
        int16_t speed_after;
        uint16_t puff_size;
    };
    // The puff's size doubles over the range of the size byte, from 204 at 0 to 408 at 255. In the
    // air the drag of 0.5 takes the speed from 300 to 150, and a landing leaves that speed alone.
    const Case cases[] = {
        {"already at floor level", 100, 255, true, 300, 408},
        {"size 0", 100, 0, true, 300, 204},
        {"in the air: drag", 50, 0, false, 150, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t i = 0; i < 0x40; i += 4) write_u32(sprite + i, 0);
        // The word at 0x14 is the cached floor. The largest positive value puts the sprite below
        // it at once, which forces a fresh floor query in every case.
        write_u32(sprite + 0x14, 0x7FFFFFFF);
        write_u16(sprite + 0x20, 7);
        write_u16(sprite + 0x22, 100);
        write_u16(sprite + 0x24, 9);
        write_u16(sprite + 0x26, 300);
        write_u16(sprite + 0x38, 50);
        write_u8(sprite + 0x3B, c.size);
        write_u8(sprite + 0x0C, 5);
        set_floor(c.floor);
        std::vector<uint8_t> made;
        // The 24 template bytes are copied while the call is running, because the caller's memory
        // may hold something else by the time the routine has returned.
        neighbours.fake(game::fn::object_create_from_template24, [&made, this](uint8_t* r, recomp_context* cx) {
            for (uint32_t i = 0; i < 24; i++)
                made.push_back(
                    game::read_u8(r, neighbours.last(game::fn::object_create_from_template24).address("source") + i));
        });
        call(game::sprite_fall_land, sprite);
        EXPECT_EQ(static_cast<int16_t>(read_u16(sprite + 0x26)), c.speed_after);
        // The halfword at 0x38 is cleared by a landing and kept while the sprite falls, so it
        // tells the two outcomes apart.
        EXPECT_EQ(read_u16(sprite + 0x38), c.landed ? 0 : 50);
        if (!c.landed) {
            EXPECT_TRUE(made.empty());
            continue;
        }
        const uint8_t hi = static_cast<uint8_t>(c.puff_size >> 8), lo = static_cast<uint8_t>(c.puff_size);
        // The bytes are in big-endian order: the header address first, then x = 7, y = 110 and z =
        // 9, where 110 is 10 above the 100 shared by sprite and floor. The puff size follows
        // twice, 408 being 0x01 0x98, and the sprite's size byte is passed on near the end.
        EXPECT_EQ(made, (std::vector<uint8_t>{0x80, 0x67, 0x10, 0x00, 0, 0, 1, 0, 0, 7, 0, 110, 0, 9, hi, lo, hi, lo,
                                              0, 0, 3, c.size, 0, 0}));
    }
    // In the air above its cached floor the sprite asks for no floor again
    // until its bottom comes down to it.
    for (uint32_t i = 0; i < 0x40; i += 4) write_u32(sprite + i, 0);
    // Cached floor 50 with the sprite at 100: the cache alone is enough to answer that it is still
    // in the air.
    write_u32(sprite + 0x14, 50);
    write_u16(sprite + 0x22, 100);
    write_u16(sprite + 0x38, 50);
    neighbours.clear_calls();
    call(game::sprite_fall_land, sprite);
    EXPECT_EQ(neighbours.count(game::fn::col_height_nearest), 0u);
    // Now the sprite is level with the cached floor, so it has to ask. The answer of 20 is lower,
    // which replaces the cache instead of causing a landing.
    write_u16(sprite + 0x22, 50);
    set_floor(20);
    call(game::sprite_fall_land, sprite);
    EXPECT_EQ(neighbours.count(game::fn::col_height_nearest), 1u);
    EXPECT_EQ(read_u32(sprite + 0x14), 20u) << "the floor found below";
    EXPECT_EQ(read_u16(sprite + 0x38), 50u) << "still falling";
}

// At three ticks a frame: the motion, the spin, the pull on the vertical
// speed (the new speed then moves y), the life and the fade all scale by the
// ticks.
TEST_F(ModelPieceFlight, MotionLifeAndFadeScaleByTheTicks) {
    set_ticks(3);
    // Life 10 - 3 = 7 leaves the alpha alone. Life 2 - 3 falls below zero, so the life is held at
    // 1, the alpha drops by 3 x 4 to 188 and the draw mode changes to 2.
    struct Case {
        int32_t life;
        uint8_t alpha;
        int32_t life_after;
        uint8_t alpha_after, draw_mode;
    } const cases[] = {{10, 200, 7, 200, 0}, {2, 200, 1, 188, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        for (uint32_t i = 0; i < 0xF0; i += 4) write_u32(piece + i, 0);
        // Vertical speed becomes -1 - 3 x 0.5 = -2.5, and y moves by 3 x -2.5 to 492.5; moving
        // with the old speed would give 497. The others are plain steps: 1 + 3 x 4 = 13 and -2 + 3
        // x 2.5 = 5.5.
        game::write_vec3(rdram, piece + mo::position, {1.0f, 500.0f, -2.0f});
        game::write_vec3(rdram, piece + mo::velocity, {4.0f, -1.0f, 2.5f});
        game::write_vec3(rdram, piece + mo::spin, {1.0f, 2.0f, -3.0f});
        write_u32(piece + mo::life, static_cast<uint32_t>(c.life));
        write_u8(piece + mo::alpha, c.alpha);
        call(game::model_piece_fly, piece);
        EXPECT_EQ((std::vector<float>{f(mo::position), f(mo::position + 4), f(mo::position + 8)}),
                  (std::vector<float>{13.0f, 492.5f, 5.5f}));
        EXPECT_EQ((std::vector<float>{f(mo::rotation), f(mo::rotation + 4), f(mo::rotation + 8)}),
                  (std::vector<float>{3.0f, 6.0f, -9.0f}));
        EXPECT_EQ(f(mo::velocity + 4), -2.5f);
        EXPECT_EQ(static_cast<int32_t>(read_u32(piece + mo::life)), c.life_after);
        EXPECT_EQ(read_u8(piece + mo::alpha), c.alpha_after) << "4 a tick once the life runs out";
        EXPECT_EQ(read_u8(piece + mo::draw_mode), c.draw_mode);
    }
}

TEST_F(ModelPieceFlight, PuffLeavesDecalsFromItsFourthFrame) {
    const vaddr puff = 0x80670000;
    for (uint32_t i = 0; i < 40; i += 4) write_u32(puff + i, 0);
    write_u16(puff + 0x18, 11);
    write_u16(puff + 0x1A, 20);
    write_u16(puff + 0x1C, 30);
    struct Case {
        int16_t position;
        uint8_t b;
        size_t decals;
        uint32_t size;
    };
    // The animation position is 8.8 fixed point with frames counted from 0, so 0x300 is the start
    // of the fourth frame and 0x2FF the last step before it. The decal's size runs from 25 for a
    // byte of 0 to 50 for 255.
    const Case cases[] = {{0x2FF, 255, 0, 0}, {0x300, 255, 1, 50}, {0x400, 0, 1, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        write_u16(puff + 0x14, static_cast<uint16_t>(c.position));
        write_u8(puff + 0x25, c.b);
        neighbours.clear_calls();
        call(game::puff_leave_decal, puff);
        const auto decals = neighbours.calls_to(game::fn::floor_decal_create);
        ASSERT_EQ(decals.size(), c.decals);
        if (c.decals == 0) continue;
        const test::DeclaredCall& d = decals[0];
        EXPECT_EQ((std::vector<float>{d.f32("x"), d.f32("y"), d.f32("z")}), (std::vector<float>{11.0f, 10.0f, 30.0f}))
            << "10 under the puff";
        EXPECT_EQ(d.u32("timer"), 100u);
        // The draws are not fixed in this loop, so sprite and angle are held only to their ranges.
        // The exact values follow below.
        EXPECT_TRUE(d.u32("sprite") >= 32 && d.u32("sprite") <= 34) << d.u32("sprite");
        EXPECT_LT(d.f32("angle"), 360.0f);
        EXPECT_EQ((Words{d.u32("colour"), d.u32("offset"), d.u32("size"), d.u32("flags"), d.u32("speed")}),
                  (Words{0, 0, c.size, 0, 0x100}));
    }

    // The sprite from the first draw, the angle from the second, both
    // unsigned remainders: 0x80000002 % 3 = 1 (signed it would be 0) and
    // 0xFFFFFFFE % 360 = 254 (signed -2); the other order gives 34 and 130.
    const std::vector<uint32_t> draws = {0x80000002, 0xFFFFFFFE};
    // The puff still has position 0x400 and size byte 0 from the last case, so this call does
    // leave a decal.
    size_t next = 0;
    neighbours.fake(game::fn::rand_u32, [&](uint8_t*, recomp_context* cx) { cx->r2 = draws.at(next++); });
    neighbours.clear_calls();
    call(game::puff_leave_decal, puff);
    ASSERT_EQ(next, 2u);
    const test::DeclaredCall& d = neighbours.last(game::fn::floor_decal_create);
    EXPECT_EQ(d.u32("sprite"), 33u);
    EXPECT_EQ(d.f32("angle"), 254.0f);
}

// The behaviour's return value tells the update whether the particle is finished: 1 ends it, 0
// lets it live on.
TEST_F(ModelPieceFlight, BouncingParticle) {
    const vaddr p = particle;
    set_floor(40);
    // Fading out at timer 0: alpha 3 goes to 0 and the particle ends.
    set(ep::timer, 0);
    set(ep::alpha, 3);
    EXPECT_EQ(call(game::particle_behave_bounce, p), 1u);
    EXPECT_EQ(get(ep::alpha), 0);
    // Fading in, falling through the floor: rests at floor + 10, bounces
    // at half speed, slows sideways.
    set(ep::timer, 5);
    set(ep::alpha, 250);
    set(ep::speed_x, 256);
    set(ep::position[1], 0);
    set(ep::speed_y, 0);
    EXPECT_EQ(call(game::particle_behave_bounce, p), 0u);
    // The fade in stops at 255; a byte that went past it would wrap round to nearly transparent.
    EXPECT_EQ(get(ep::alpha), 255);
    EXPECT_EQ(get(ep::position[1]), 50);
    EXPECT_EQ(get(ep::speed_y), 150);
    // A tenth is lost, 256 x 0.9 = 230.4, with the fraction dropped.
    EXPECT_EQ(get(ep::speed_x), 230);
    // The step uses the speed from before the slowdown: 256 / 256 is one whole unit, while 230 /
    // 256 would still be none.
    EXPECT_EQ(get(ep::position[0]), 1);
    EXPECT_EQ(read_u16(p + 0x2C), 50);
}

} // namespace
