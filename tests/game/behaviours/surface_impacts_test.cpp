// Surface impacts on a planted impact kind table with the real maths and
// plane routines, the decal, piece, particle, quad and flash creators
// recording, and the two generators scripted: which mark each preset makes,
// the chip spray's fountain and wall modes with the recorded wall normal,
// the flash and ricochet chance, the puff and its behaviour, the bouncing
// chip's floor contact, the shared mark and handler-object spawners, the
// shot mark by room and surface kind, the shot impact handlers, the scenery
// a shot sets tumbling, and footprints.
#include <deque>
#include <optional>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>

#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/block3/footprint_decals.h"
#include "game/behaviours/block4/shot_marks.h"
#include "game/frame.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/library_copies.h"
#include "support/random_draws.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/characters/attacks.h"
#include "game/effects/decals.h"
#include "game/effects/particles.h"
#include "game/fire_effects/impact_effects.h"
#include "game/kernel/segment_library.h"
#include "game/modes/sprite_objects.h"
#include "game/sprite_particles/floor_decals.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/footsteps.h"
#include "game/hud/floor_contact.h"
#include "game/gfx/matrix.h"
#include "game/hud/angles.h"
#include "game/modes/object_lists.h"

namespace surface_impacts_test {

using game::float_bits;
using game::vaddr;
namespace fn = game::fn;
namespace sd = game::surface_impact_data;

// Scratch addresses in game memory. The triangle is a table of three pointers, the vertices behind
// it take 18 bytes, and the point lies beyond both, so a test can plant all three at once.
constexpr vaddr triangle = 0x80600000, vertices = 0x80600010, point = 0x80600040;
constexpr vaddr object = 0x80610000;

// One row of the impact kind table as the tests write it: two halfwords, then four bytes, eight
// bytes in all. A mark measures (draw mod range + base + 1) times the mode's scale, so range must
// not be 0 where a preset asks for a mark.
struct Entry {
    uint16_t puff, preset;
    uint8_t flash, chips, base, range;
};

// The code under test runs with real maths, and the creators it calls are replaced by recorders.
// Tests plant table rows and vertices, script the two generators, call one routine, then read the
// recorded calls or the copies the fakes took of their blocks.
class SurfaceImpacts : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        // The unit and word generator is scripted through draws, which needs the fixture's
        // neighbours and so is built here instead of with the class. The other generator,
        // util_random, has its own queue below.
        draws.emplace(neighbours);
        // Scripted values come out in order, and an empty queue answers 0. The counter goes up
        // either way, so a test can tell a draw that returned 0 from no draw at all.
        neighbours.fake(game::fn::util_random, [this](uint8_t*, recomp_context* c) {
            util_draws++;
            uint32_t v = 0;
            if (!util.empty()) v = util.front(), util.pop_front();
            c->r2 = v;
        });
        neighbours.fake_all(fn::floor_decal_create, fn::floor_decal_create_b, fn::flash_burst_spawn,
                            fn::sprite_quad_init, fn::particle_spawn_simple, fn::area_attack_at,
                            fn::surface_hit_effects);
        // Only the first template is copied out, because a spray makes up to twelve and the tests
        // work out the numbers of the first. The count goes up before the answer is chosen, so a
        // refused request is counted too.
        neighbours.fake(game::fn::object_create_from_template56, [this](uint8_t*, recomp_context* c) {
            pieces++;
            if (pieces == 1)
                for (uint32_t i = 0; i < 56; i += 4)
                    write_u32(first_piece + i,
                              read_u32(neighbours.last(game::fn::object_create_from_template56).address("source") + i));
            c->r2 = pieces <= piece_room ? object : 0;
        });
        // The whole 168-byte block is copied while the call is running, because the caller builds
        // it on its stack and the bytes need not survive its return.
        neighbours.fake(game::fn::sprite_object_create, [this](uint8_t*, recomp_context* c) {
            for (uint32_t i = 0; i < 168; i += 4)
                write_u32(quad + i, read_u32(neighbours.last(game::fn::sprite_object_create).address("block") + i));
            c->r2 = object;
        });
        // The 40-byte decal template is copied out in the same way. The answer is a fixed address
        // that the mark spawners are expected to hand back to their own caller.
        neighbours.fake(game::fn::decal_on_surface, [this](uint8_t*, recomp_context* c) {
            for (uint32_t i = 0; i < 40; i += 4)
                write_u32(decal_template + i, read_u32(neighbours.last(game::fn::decal_on_surface).address("source") + i));
            c->r2 = 0x80620000;
        });
        // Mode table: puff width, height; mark scales with fractions, so a
        // size rounded instead of cut toward zero comes out one larger.
        const uint16_t modes[6] = {100, 256, 120, 300, 140, 512};
        for (uint32_t i = 0; i < 6; i++) write_u16(sd::mode_table + 2 * i, modes[i]);
        for (uint32_t m = 0; m < 3; m++) write_f32(sd::mode_scale + 4 * m, mark_scales[m]);
        // Round values let the expected numbers be worked out by hand. A chip's speed is 10 + draw
        // x 4, so a unit draw of 0.5 gives 12, and the across parts are then halved while a
        // fountain's rise is not.
        write_f32(sd::chip_speed, 10.0f);
        write_f32(sd::degenerate_length, 0.01f);
        write_f32(sd::steep_limit, 0.5f);
        write_f32(sd::across_scale, 0.5f);
        write_f32(sd::speed_spread, 4.0f);
        write_f32(sd::bounce_min_normal, 0.01f);
        write_f32(sd::bounce_across, 0.75f);
        write_f32(sd::rest_height, 1.0f);
        // Four player records are filled with 0xAA, so a byte that a routine must leave alone can
        // be told from one that it set to 0.
        for (uint32_t i = 0; i < 4 * sd::aim_hit_size; i++) write_u8(sd::player_aim_hits + i, 0xAA);
    }

    // Writes one row in place. Rows a test does not plant keep what memory already held, so each
    // test plants the kinds it uses.
    void plant(uint32_t kind, const Entry& e) {
        const vaddr p = sd::kind_table + 8 * kind;
        write_u16(p, e.puff);
        write_u16(p + 2, e.preset);
        write_bytes(p + 4, {e.flash, e.chips, e.base, e.range});
    }
    // Takes nine coordinates, three to a vertex, and points the table at vertices six bytes apart.
    // Surface impacts take this pointer table, while the bouncing chip's floor contact further
    // down is handed the packed vertices themselves.
    void plant_triangle(std::initializer_list<int16_t> v) {
        uint32_t i = 0;
        for (int16_t c : v) write_u16(vertices + 2 * i++, static_cast<uint16_t>(c));
        for (uint32_t k = 0; k < 3; k++) write_u32(triangle + 4 * k, vertices + 6 * k);
    }
    // The first two coordinates travel in f12 and f14, as the MIPS calling convention passes
    // leading floats. Their words in the argument list hold the first two places, so that z and
    // the arguments after it land where the routine looks for them. The fractions and the negative
    // y show which way a value is cut.
    void impact(uint32_t mode, uint32_t kind, vaddr tri, uint32_t player) {
        ctx.f12.fl = 10.5f;
        ctx.f14.fl = -4.5f;
        call(game::surface_impact_effect, float_bits(10.5f), float_bits(-4.5f), float_bits(7.9f), mode, kind, tri, player);
    }
    // The spray takes the kind before the mode, the other way round from the impact routine above.
    // Its position is always (1, 2, 3).
    void chips(uint32_t mode, uint32_t kind, vaddr tri, uint32_t player) {
        ctx.f12.fl = 1.0f;
        ctx.f14.fl = 2.0f;
        call(game::impact_chip_spray, float_bits(1.0f), float_bits(2.0f), float_bits(3.0f), kind, mode, tri, player);
    }
    // The one call to a routine, read through its declaration.
    template <vaddr A, typename S>
    test::DeclaredCall only(const game::Routine<A, S>& routine) {
        // The count is checked with a non-fatal expectation, so an empty call is returned when
        // nothing was recorded. The test then reports its failures instead of indexing an empty
        // list.
        const auto c = neighbours.calls_to(routine);
        EXPECT_EQ(c.size(), 1u);
        return c.empty() ? test::DeclaredCall(routine.shape, test::NeighbourCall{}) : c[0];
    }
    // Adds up the calls to the six creators an impact can reach, so a test can state that nothing
    // at all was made.
    size_t made() {
        return neighbours.count(game::fn::floor_decal_create) + neighbours.count(game::fn::floor_decal_create_b) +
               neighbours.count(game::fn::flash_burst_spawn) + neighbours.count(game::fn::sprite_object_create) +
               neighbours.count(game::fn::object_create_from_template56) +
               neighbours.count(game::fn::particle_spawn_simple);
    }

    // Where the fakes put their copies. The slots are 256 bytes apart, enough for the largest
    // block of 168 bytes.
    static constexpr vaddr first_piece = 0x80630000, quad = 0x80630100, decal_template = 0x80630200;
    // Marks of base 4 with a range of 1 measure 5: 5 x scale cut toward zero.
    static constexpr float mark_scales[3] = {1.5f, 2.25f, 3.75f};
    // 5 x 1.5 = 7.5, 5 x 2.25 = 11.25 and 5 x 3.75 = 18.75, each cut toward zero. Rounding to
    // nearest would give 8, 11 and 19, so the first and last modes catch it.
    static constexpr uint32_t five_wide[3] = {7, 11, 18};
    std::optional<test::RandomDraws> draws;
    std::deque<uint32_t> util;
    size_t util_draws = 0, pieces = 0, piece_room = 100;
};

// ---------------------------------------------------------------- marks

TEST_F(SurfaceImpacts, PresetNineteenIsTheFlatAnimatedMarkInEveryMode) {
    // With a range of 1 the remainder is 0 whatever is drawn, so the size is (0 + 4 + 1) x scale
    // and no draw has to be scripted.
    plant(3, {0, 19, 0, 0, 4, 1});
    for (uint32_t mode = 0; mode < 3; mode++) {
        SCOPED_TRACE(mode);
        neighbours.clear_calls();
        impact(mode, 3, triangle, 255);
        const auto c = only(game::fn::floor_decal_create);
        // The decal gets z as the float it came in. The puff block, by contrast, stores the same
        // 7.9 as the integer 7.
        EXPECT_EQ(c.f32("z"), 7.9f);
        EXPECT_EQ(c.u32("timer"), 30u);              // life 30 whatever the mode
        EXPECT_EQ(c.u32("colour"), 0u);               // colour
        EXPECT_EQ(c.u32("sprite"), 19u);              // preset
        EXPECT_EQ(c.u32("size"), five_wide[mode]);  // (base + 1) x scale with a range of 1
        EXPECT_EQ(c.u32("flags"), 15u);              // flags
        EXPECT_EQ(c.u32("speed"), 85u);             // animation speed
        EXPECT_EQ(neighbours.count(game::fn::floor_decal_create_b), 0u);
    }
}

TEST_F(SurfaceImpacts, OtherPresetsLieOnTheTriangleOrTheFloorBelow) {
    plant(5, {0, 7, 0, 0, 2, 3});
    plant_triangle({0, 0, 0, 10, 0, 0, 0, 0, 10});
    // Mode 1 keeps the mark for 120 and the other modes for 30. The last case has no triangle,
    // which switches the creator from the one that lies on a triangle to the one that takes a
    // position, with the same life and size.
    struct Case {
        uint32_t mode;
        vaddr tri;
        uint32_t life;
    } cases[] = {{1, triangle, 120}, {0, triangle, 30}, {2, triangle, 30}, {1, 0, 120}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        neighbours.clear_calls();
        // The queue is refilled each round because the impact takes the draw out of it. Without
        // this, later rounds would draw 0 and the size would start from 3 instead of 5.
        util = {5};  // 5 mod 3 = 2: size (2 + 2 + 1) x scale
        impact(k.mode, 5, k.tri, 255);
        const uint32_t size = five_wide[k.mode];
        if (k.tri != 0) {
            const auto c = only(game::fn::floor_decal_create_b);
            EXPECT_EQ(c.address("triangle"), triangle);
            EXPECT_EQ(c.u32("timer"), k.life);
            EXPECT_EQ(c.u32("colour"), 0xB5ADu);
            EXPECT_EQ(c.u32("sprite"), 7u);
            EXPECT_EQ(c.u32("size"), size);
            // An OR of the fields is 0 only when every one of them is 0, so one line checks all
            // three.
            EXPECT_EQ(c.u32("flags") | c.u32("speed") | c.u32("select"), 0u);
        } else {
            const auto c = only(game::fn::floor_decal_create);
            EXPECT_EQ(c.u32("timer"), k.life);
            EXPECT_EQ(c.u32("colour"), 0xB5ADu);
            EXPECT_EQ(c.u32("size"), size);
            EXPECT_EQ(c.u32("flags") | c.u32("speed"), 0u);
        }
    }
}

TEST_F(SurfaceImpacts, KindsPastTheTableMakeNothing) {
    // Each word sets a puff of 0x0013 and a preset of 0x0101. A routine that read these rows as
    // table entries would have something to make, so an empty count shows that it stops at kind
    // 20.
    for (uint32_t kind = 20; kind < 32; kind++) write_u32(sd::kind_table + 8 * kind, 0x00130101);  // neighbours' data
    for (uint32_t kind = 20; kind < 32; kind++) impact(1, kind, 0, 255);
    EXPECT_EQ(made(), 0u);
}

// The size range divides the draw, so an entry with a mark and a range of 0
// stops the game at the division's break, as the console's code does.
TEST_F(SurfaceImpacts, AZeroMarkSizeRangeReachesTheBreak) {
    plant(2, {0, 7, 0, 0, 2, 0});
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            impact(1, 2, 0, 255);
        },
        ::testing::ExitedWithCode(1), "Encountered break at original vram 0x150E4550");
}

// ---------------------------------------------------- flash and ricochet

TEST_F(SurfaceImpacts, FlashAndRicochetChanceByModeAndPlayer) {
    plant(6, {0, 0, 50, 0, 0, 0});
    // The ricochet byte in the record of player 1. Player 1 is used rather than player 0 so that a
    // routine that forgets to step by the record size writes to the wrong place.
    const vaddr hit1 = sd::player_aim_hits + sd::aim_hit_size + sd::ricochet;
    // The draws 49 and 50 lie on either side of the entry's flash value of 50: the first flashes,
    // the second does not. With a flash the record gets 100, without one it gets 0, and mode 0
    // also writes 0 although it draws nothing.
    struct Case {
        uint32_t mode, draw;
        bool flash;
        uint8_t chance;
    } cases[] = {{1, 49, true, 100}, {1, 50, false, 0}, {2, 149, true, 100}, {0, 0, false, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode * 1000 + k.draw);
        neighbours.clear_calls();
        util = {k.draw};
        util_draws = 0;
        // Neither outcome writes 0x55, so the byte shows that the record was set in every case,
        // including those that end at 0.
        write_u8(hit1, 0x55);
        impact(k.mode, 6, 0, 1);
        EXPECT_EQ(util_draws, k.mode == 0 ? 0u : 1u);  // mode 0 draws no chance
        EXPECT_EQ(neighbours.count(game::fn::flash_burst_spawn), k.flash ? 1u : 0u);
        EXPECT_EQ(read_u8(hit1), k.chance);
        if (k.flash) {
            const auto c = only(game::fn::flash_burst_spawn);
            // The impact was at y = -4.5, so the flash sits 20 above it: -4.5 + 20 = 15.5.
            EXPECT_FLOAT_EQ(read_f32(c.address("point") + 4), 15.5f);
            EXPECT_EQ(c.u32("tag"), 255u);
            EXPECT_EQ(c.u32("group"), 1u);
        }
    }
    // Player 255 touches no record, even when the flash comes.
    util = {0};
    impact(1, 6, 0, 255);
    // The byte of player 1 is left out because the loop above has already written it. Everything
    // else in the four records must still hold the fill from SetUp.
    for (uint32_t i = 0; i < 4 * sd::aim_hit_size; i++)
        if (i != sd::aim_hit_size + sd::ricochet) { ASSERT_EQ(read_u8(sd::player_aim_hits + i), 0xAA) << i; }
}

TEST_F(SurfaceImpacts, TheChipKindKeepsItsNoPiecesBit) {
    plant(4, {0, 0, 0, 9, 0, 0});
    plant_triangle({0, 0, 0, 10, 0, 0, 0, 10, 0});
    // The spray is replaced here, so only the arguments handed to it are tested and no pieces are
    // made.
    neighbours.fake(game::fn::impact_chip_spray);
    // The top bit rides on the kind. The table is read at row 4, whose chips value of 9 becomes
    // the spray's kind, and 0x8000 is carried over to it.
    impact(2, 4 | 0x8000, triangle, 0);
    const auto c = only(game::fn::impact_chip_spray);
    EXPECT_EQ(c.u32("kind"), 9u | 0x8000u);
    EXPECT_EQ(c.u32("mode"), 2u);
    EXPECT_EQ(c.address("triangle"), triangle);
    EXPECT_EQ(c.u32("player"), 0u);
}

// ------------------------------------------------------------------ puff

TEST_F(SurfaceImpacts, PuffBlockAndItsBehaviour) {
    plant(8, {0x0121, 0, 0, 0, 0, 0});  // only the low byte names the sprite
    test::watch_library_copies(neighbours);
    impact(0, 8, 0, 255);
    EXPECT_EQ(test::library_copies(neighbours, stack_top), std::vector<std::string>{test::library_clear(test::on_stack, 168)})
        << "the block is cleared with bzero before it is filled";
    const auto init = only(game::fn::sprite_quad_init);
    EXPECT_EQ(init.u32("r"), 180u);
    EXPECT_EQ(init.u32("a"), 255u);
    const auto made = only(game::fn::sprite_object_create);
    EXPECT_EQ(made.u32("tag"), 255u);
    EXPECT_EQ(made.u32("group"), 0u);
    EXPECT_EQ(read_u16(quad + 0x84), 100u);
    EXPECT_EQ(read_u16(quad + 0x86), 256u);
    // The position is stored as integers cut toward zero: 10.5 gives 10, -4.5 gives -4 and 7.9
    // gives 7. Rounding down would have made the middle one -5.
    EXPECT_EQ(read_u16(quad + 0x8C), 10u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(quad + 0x8E)), -4);  // toward zero
    EXPECT_EQ(read_u16(quad + 0x90), 7u);
    EXPECT_EQ(read_u16(quad + 0x92), 1u);
    EXPECT_EQ(read_u16(quad + 0x94), 1u);
    EXPECT_EQ(read_u16(quad + 0x98), 0x2A00u);
    EXPECT_EQ(read_u8(quad + 0xA0), 0x21u);
    EXPECT_EQ(read_u8(quad + 0xA2), 13u);
    EXPECT_EQ(read_u8(quad + 0xA4), 255u);

    // The behaviour on the object (block + 0x10), two ticks a frame.
    const vaddr q = object;
    // The frame's tick count. The behaviour adds it to the age and multiplies the fade by it, so
    // with 2 ticks the age goes up by 2 and the alpha drops by 34.
    write_u32(0x800BE9E4, 2);
    // Through age 8 the rise is 10 x age, and from age 9 it falls as 90 - (age - 9) x 90 / 600.
    // The result is height x rise / 256: age 8 gives 80, age 9 gives 90, and age 609 gives 90 - 90
    // = 0, which ends the puff. The alpha starts to drop at age 9, from 200 to 166.
    struct Step {
        uint32_t age;
        int16_t height;
        int16_t half_height;
        uint8_t alpha_after;
        bool ends;
    } steps[] = {
        {0, 256, 0, 200, false}, {8, 256, 80, 200, false}, {9, 256, 90, 166, false}, {609, 256, 0, 166, true},
        // 50 x 1000 / 256 = 195.3; 89 x 1000 / 256 = 347.7, where 990 / 600 is 1
        // as an integer (a float quotient would give 345).
        {5, 1000, 195, 200, false}, {20, 1000, 347, 166, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.age);
        // Offsets here are 0x10 more than in the block above, since the block sits at object +
        // 0x10. The width at block + 0x84 is therefore at object + 0x94. All inputs are written
        // anew for each step because the call changes some of them.
        write_u32(q + 0x90, s.age);
        write_u16(q + 0x94, 100);
        write_u16(q + 0x96, static_cast<uint16_t>(s.height));
        write_u8(q + 0xB4, 200);
        write_u16(q + 0x98, 0);
        call(game::impact_puff_behaviour, q);
        EXPECT_EQ(static_cast<int16_t>(read_u16(q + 0xA4)), s.half_height);
        // The half width does not depend on the age: the width of 100 x 14 = 1400, shifted down by
        // 8, is 5.
        EXPECT_EQ(read_u16(q + 0xA2), 1400u >> 8);
        EXPECT_EQ(read_u8(q + 0xB4), s.alpha_after);
        EXPECT_EQ(read_u16(q + 0x98), s.ends ? 0xFFFFu : 0u);
        EXPECT_EQ(read_u32(q + 0x90), s.age + 2);
    }
    // The fade runs out: 34 is not below an alpha of 34.
    write_u32(q + 0x90, 20);
    // One fade step is 34 at two ticks, and the subtraction is made only while the alpha is larger
    // than that. At exactly 34 the byte stays as it is and the end marker is set, so the alpha
    // never reaches 0 here.
    write_u8(q + 0xB4, 34);
    write_u16(q + 0x98, 0);
    call(game::impact_puff_behaviour, q);
    EXPECT_EQ(read_u8(q + 0xB4), 34u);
    EXPECT_EQ(read_u16(q + 0x98), 0xFFFFu);
}

// ----------------------------------------------------------------- chips

TEST_F(SurfaceImpacts, ChipCountsByModeAndTheDegenerateTriangle) {
    plant_triangle({0, 0, 0, 10, 0, 0, 0, 0, 10});
    struct Case {
        uint32_t mode;
        size_t pieces;
    } cases[] = {{0, 12}, {1, 1}, {2, 12}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        pieces = 0;
        chips(k.mode, 3, triangle, 255);
        EXPECT_EQ(pieces, k.pieces);
    }
    pieces = 0;
    // The fake counts the request it refuses, so four pieces are made and five are counted. A
    // spray that ignored the refusal would go on to twelve.
    piece_room = 4;  // the heap refuses the fifth: the spray stops there
    chips(0, 3, 0, 255);
    EXPECT_EQ(pieces, 5u);
    piece_room = 100;
    pieces = 0;
    // The three points lie on one line, so the cross product is zero and its length is below the
    // planted limit of 0.01. The spray must return before it draws, makes a piece or touches the
    // record, which the next checks cover one by one.
    plant_triangle({0, 0, 0, 5, 0, 5, 10, 0, 10});
    draws->clear();
    util_draws = 0;
    chips(0, 3, triangle, 0);
    EXPECT_EQ(pieces, 0u);
    EXPECT_EQ(draws->order(), "");
    EXPECT_EQ(util_draws, 0u);
    // Player 0 was passed, so a wall normal would have been stored in the first record. The fill
    // shows that it was not.
    EXPECT_EQ(read_u32(sd::player_aim_hits + sd::wall_normal), 0xAAAAAAAAu);
}

TEST_F(SurfaceImpacts, OnePieceTemplateAtFullSpeed) {
    // The first unit draw sets the speed, 0.5 x 4 + 10 = 12. The byte angle counts 256 to a turn,
    // so 64 is a quarter turn, with a sine of 1 and a cosine of 0, which puts the whole run across
    // into x.
    draws->script_unit({0.5f, 0.0f, 1.0f});
    util = {64, 1};  // byte angle a quarter turn: sine 1; life 387
    test::watch_library_copies(neighbours);
    chips(1, 8, 0, 255);
    ASSERT_EQ(pieces, 1u);
    EXPECT_EQ(test::library_copies(neighbours, stack_top), std::vector<std::string>{test::library_clear(test::on_stack, 56)})
        << "the piece template is cleared with bzero";
    const vaddr t = first_piece;
    EXPECT_EQ(read_u32(t), 0x80090520u);
    EXPECT_EQ(read_u16(t + 0x10), 1u);
    EXPECT_EQ(read_u16(t + 0x12), 2u);
    EXPECT_EQ(read_u16(t + 0x14), 3u);
    // The three velocity parts are not stored side by side: x is at +0x16, z at +0x18 and the rise
    // at +0x20.
    EXPECT_EQ(static_cast<int16_t>(read_u16(t + 0x16)), 6);   // (0.5 x 4 + 10) x 0.5 x 1
    EXPECT_EQ(static_cast<int16_t>(read_u16(t + 0x18)), 0);
    EXPECT_EQ(static_cast<int16_t>(read_u16(t + 0x20)), 12);  // the rise is not scaled
    EXPECT_EQ(static_cast<int16_t>(read_u16(t + 0x22)), -218);
    EXPECT_EQ(read_u16(t + 0x24), 180u);                      // kind 8: fixed sizes
    EXPECT_EQ(read_u16(t + 0x26), 380u);
    EXPECT_EQ(read_u16(t + 0x28), 387u);
    EXPECT_EQ(read_u8(t + 0x2A), 10u);
    EXPECT_EQ(read_u8(t + 0x1F), 0xFFu);
    EXPECT_EQ(read_u32(t + 0x2C), 0xB4B4B4FFu);
    EXPECT_EQ(read_u32(t + 0x34), 0u);
    const auto c = neighbours.calls_to(game::fn::object_create_from_template56)[0];
    EXPECT_EQ(c.u32("use_alt_class") | c.u32("extra"), 0u);
    EXPECT_EQ(c.u32("end_hook"), 0xFFFFFFFFu);
    EXPECT_EQ(c.u32("tag"), 255u);
    EXPECT_EQ(c.u32("group"), 0u);
}

// The real template creator on the real heap: every piece of a fountain is
// listed in class 5 of group 0.
TEST_F(SurfaceImpacts, ChipPiecesAreListedInGroupZero) {
    test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
    // This replaces the fake from SetUp with one that counts the piece and then runs the real
    // creator, so the objects are truly allocated and linked.
    neighbours.fake(game::fn::object_create_from_template56, [this](uint8_t* r, recomp_context* c) {
        pieces++;
        game::object_create_from_template56(r, c);
    });
    chips(0, 3, 0, 255);
    EXPECT_EQ(pieces, 12u);
    // Walks one list from its head through the link at +8 until it meets 0 and counts the nodes.
    // Group 1 is counted as well, to show that no piece went to the wrong group.
    const auto listed = [&](uint32_t group) {
        uint32_t n = 0;
        for (vaddr o = read_u32(game::object_list_head(group, game::sprite_object::cls)); o != 0; o = read_u32(o + 8)) n++;
        return n;
    };
    EXPECT_EQ(listed(0), 12u);
    EXPECT_EQ(listed(1), 0u);
}

// The plane vector's length comes from the length routine, handed the vector
// where the plane routine leaves it; its answer decides the degenerate test.
TEST_F(SurfaceImpacts, TheSprayMeasuresThePlaneThroughTheLengthRoutine) {
    plant_triangle({0, 0, 0, 4, 0, -3, 0, 10, 0});  // plane vector (30, 0, 40)
    std::vector<float> handed;
    // The true length of (30, 0, 40) is 50, far above the limit, yet the fake answers 0.005. If
    // the spray measured the vector itself, it would go on to make pieces.
    neighbours.fake(game::fn::fast_vec3_length, [&](uint8_t*, recomp_context* c) {
        const vaddr v = neighbours.last(game::fn::fast_vec3_length).address("v");
        handed = {read_f32(v), read_f32(v + 4), read_f32(v + 8)};
        c->f0.fl = 0.005f;  // below the degenerate length
    });
    chips(0, 3, triangle, 2);
    EXPECT_EQ(handed, (std::vector<float>{30.0f, 0.0f, 40.0f}));
    EXPECT_EQ(pieces, 0u);
    EXPECT_EQ(read_u32(sd::player_aim_hits + 2 * sd::aim_hit_size + sd::wall_normal), 0xAAAAAAAAu);
}

TEST_F(SurfaceImpacts, SteepTrianglesRecordTheWallNormalForPlayersOnly) {
    plant_triangle({0, 0, 0, 4, 0, -3, 0, 10, 0});  // plane vector (30, 0, 40)
    const vaddr n = sd::player_aim_hits + 2 * sd::aim_hit_size + sd::wall_normal;
    // The unit normal is (30, 0, 40) / 50 = (0.6, 0, 0.8). Its y of 0 is under the steep limit of
    // 0.5, so the triangle counts as a wall. The top bit of the kind holds back the pieces but
    // comes into play only after the normal is stored.
    chips(0, 3 | 0x8000, triangle, 2);  // no pieces, but the normal is kept
    EXPECT_EQ(pieces, 0u);
    EXPECT_NEAR(read_f32(n), 0.6f, 1e-6f);
    EXPECT_NEAR(read_f32(n + 4), 0.0f, 1e-6f);
    EXPECT_NEAR(read_f32(n + 8), 0.8f, 1e-6f);

    // The wall cone: d = F + 0.5 sin(a) r + 0.5 cos(a) u with the look-at rows
    // r = (0.8, 0, -0.6), u = (0, 1, 0); at byte angle 16 the sine is cos(3 pi / 8)
    // and the cosine cos(pi / 8), so swapping them or the rows moves x and y.
    util = {16, 0};
    draws->script_unit({0.25f, 0.0f, 0.0f});  // speed 0.25 x 4 + 10 = 11
    chips(1, 3, triangle, 2);
    ASSERT_EQ(pieces, 1u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(first_piece + 0x16)), 4);  // 11 x 0.5 x 0.7531
    EXPECT_EQ(static_cast<int16_t>(read_u16(first_piece + 0x20)), 5);  // 11 x 0.4619, not scaled
    EXPECT_EQ(static_cast<int16_t>(read_u16(first_piece + 0x18)), 3);  // 11 x 0.5 x 0.6852
    // Player 255: a fountain, no record.
    for (uint32_t i = 0; i < 12; i++) write_u8(n + i, 0xAA);
    // The fake keeps only the template for which the count is 1. The counter must be reset, or
    // first_piece would still hold the wall piece from above.
    pieces = 0;
    util = {0, 0};
    chips(1, 3, triangle, 255);
    // A fountain's rise is 10 plus up to 4. On this wall the cone's rise is at most 14 x 0.5 = 7,
    // so a value of 10 or more can only come from the fountain mode.
    EXPECT_GE(static_cast<int16_t>(read_u16(first_piece + 0x20)), 10);  // straight up at full speed
    EXPECT_EQ(read_u32(n), 0xAAAAAAAAu);
}

TEST_F(SurfaceImpacts, BouncingChipOneTimeInFiveForItsKinds) {
    // Kinds 4, 5 and 9 can throw a bouncing chip, and they do when the draw divides by 5: 10, 5
    // and 0 pass, 11 leaves 1 and fails. Kind 3 gets none even with a draw of 0.
    struct Case {
        uint32_t kind, draw;
        size_t chips;
    } cases[] = {{4, 10, 1}, {9, 5, 1}, {5, 0, 1}, {4, 11, 0}, {3, 0, 0}};
    // The 124-byte particle template is copied to a fixed address during the call, where both this
    // loop and the direct calls below read it.
    neighbours.fake(game::fn::particle_spawn_simple, [this](uint8_t*, recomp_context* c) {
        for (uint32_t i = 0; i < 124; i += 4)
            write_u32(0x80640000 + i, read_u32(neighbours.last(game::fn::particle_spawn_simple).address("source") + i));
    });
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind * 100 + k.draw);
        neighbours.clear_calls();
        // The single piece of mode 1 takes the first two draws, for its angle and its life. The
        // third is then the one-in-five chance.
        util = {0, 0, k.draw};
        chips(1, k.kind, 0, 255);
        EXPECT_EQ(neighbours.count(game::fn::particle_spawn_simple), k.chips);
        // The chip flies along the last piece's direction: angle 0, no run across, all depth.
        if (k.chips != 0) {
            EXPECT_NEAR(read_f32(0x80640000 + 0x34), 0.0f, 1e-4f);
            EXPECT_GT(std::fabs(read_f32(0x80640000 + 0x3C)), 0.5f);
        }
    }
    // The particle: kind 9's restitution and sprite, flags, handler bytes.
    write_f32(sd::bounce_restitution + 4, 0.25f);
    util = {7};
    // The first draw goes to the speed, where 0 gives 1.5. The other three are spins of draw x 6 -
    // 3: 0.5 gives 0 at +0x40, 1 gives 3 at +0x48 and 0 gives -3 at +0x44, so the last two are not
    // stored in the order drawn.
    draws->script_unit({0.0f, 0.5f, 1.0f, 0.0f});
    ctx.f12.fl = 1.0f;
    ctx.f14.fl = 2.0f;
    test::watch_library_copies(neighbours);
    // The words for x and y are 0 on purpose, as both are read from f12 and f14. After z comes the
    // direction, here straight up, and then the kind.
    call(game::impact_bounce_chip, 0u, 0u, float_bits(3.0f), float_bits(0.0f), float_bits(1.0f), float_bits(0.0f), 9u, 1u);
    EXPECT_EQ(test::library_copies(neighbours, stack_top), std::vector<std::string>{test::library_clear(test::on_stack, 124)})
        << "the particle template is cleared with bzero";
    const vaddr p = 0x80640000;
    EXPECT_FLOAT_EQ(read_f32(p + 0x04), 0.25f);
    EXPECT_FLOAT_EQ(read_f32(p + 0x14), 90.0f);  // dz = 0
    EXPECT_FLOAT_EQ(read_f32(p + 0x38), -1.5f);  // the rise is negated
    EXPECT_FLOAT_EQ(read_f32(p + 0x40), 0.0f);
    EXPECT_FLOAT_EQ(read_f32(p + 0x48), 3.0f);  // the second spin draw lands at +0x48
    EXPECT_FLOAT_EQ(read_f32(p + 0x44), -3.0f);
    EXPECT_EQ(read_u32(p + 0x50), 0x29E9u);
    EXPECT_EQ(read_u16(p + 0x54), 67u);
    EXPECT_EQ(read_u16(p + 0x56), 8u);
    EXPECT_EQ(read_u8(p + 0x63), 3u);
    EXPECT_EQ(read_u16(p + 0x72), 32u);
    // Its two angles: the run against the rise, and against the depth, each
    // with its own scale; the speed along the direction.
    write_f32(sd::bounce_angle_y, 10.0f);
    write_f32(sd::bounce_angle_z, 100.0f);
    util = {7};
    draws->script_unit({0.0f, 0.5f, 1.0f, 0.0f});
    call(game::impact_bounce_chip, 0u, 0u, float_bits(3.0f), float_bits(1.0f), float_bits(2.0f), float_bits(4.0f), 9u, 1u);
    EXPECT_NEAR(read_f32(p + 0x18), std::atan2(1.0f, 2.0f) * 10.0f, 1e-3f);
    EXPECT_NEAR(read_f32(p + 0x14), std::atan2(1.0f, 4.0f) * 100.0f, 1e-2f);
    // The speed is 1.5 again, so the direction (1, 2, 4) becomes (1.5, 3, 6), with the rise stored
    // negated.
    EXPECT_EQ((std::array<float, 3>{read_f32(p + 0x34), read_f32(p + 0x38), read_f32(p + 0x3C)}),
              (std::array<float, 3>{1.5f, -3.0f, 6.0f}));
    EXPECT_EQ(neighbours.last(game::fn::particle_spawn_simple).words({"light_sets", "light_word", "payload", "tag", "group"}),
              (std::vector<uint32_t>{3, 255, 0, 255, 0}));
}

TEST_F(SurfaceImpacts, BouncingChipRestsAboveMinusTwoAndReflectsBelow) {
    const vaddr o = object;
    // Puts a chip in mid-air: restitution 0.5 at +0x14, velocity from +0x44, spin from +0x50 and
    // flags at +0x60. Only the vertical speed varies, because it decides between resting and
    // bouncing.
    auto setup = [&](float vy) {
        write_f32(o + 0x10, 1.0f);
        write_f32(o + 0x14, 0.5f);
        write_f32(o + 0x44, 2.0f);
        write_f32(o + 0x48, vy);
        write_f32(o + 0x4C, 4.0f);
        for (uint32_t k = 0; k < 3; k++) write_f32(o + 0x50 + 4 * k, 2.0f);
        write_u32(o + 0x60, 0x29E9);
    };
    // The float argument is the floor's height and the last one its triangle, where 0 means that
    // none is known. The result is 1 both when the chip rests and when it bounces.
    auto contact = [&](vaddr tri) { return U32(call(game::func_150E5810, o, 0u, 0u, 0u, float_bits(5.0f), tri)); };
    setup(-1.9f);
    EXPECT_EQ(contact(0), 1u);
    // At rest the chip is placed 1 above the floor height of 5 that was passed in.
    EXPECT_FLOAT_EQ(read_f32(o + 0x3C), 6.0f);
    EXPECT_FLOAT_EQ(read_f32(o + 0x44) + read_f32(o + 0x48) + read_f32(o + 0x4C), 0.0f);
    // The mask clears the bits of 0x6F, so 0x29E9 becomes 0x2980. The spin is not cleared, as the
    // next line shows.
    EXPECT_EQ(read_u32(o + 0x60), 0x29E9u & 0xFFFFFF90u);
    EXPECT_FLOAT_EQ(read_f32(o + 0x50), 2.0f);

    // Exactly -2 already bounces, so the limit itself belongs to the bounce. With restitution 0.5
    // the velocity (2, -2, 4) turns into (1, 1, 2), the spin halves from 2 to 1, and the flags
    // stay as they were.
    setup(-2.0f);  // no triangle: the rise flips
    EXPECT_EQ(contact(0), 1u);
    EXPECT_FLOAT_EQ(read_f32(o + 0x44), 1.0f);
    EXPECT_FLOAT_EQ(read_f32(o + 0x48), 1.0f);
    EXPECT_FLOAT_EQ(read_f32(o + 0x4C), 2.0f);
    EXPECT_FLOAT_EQ(read_f32(o + 0x54), 1.0f);
    EXPECT_EQ(read_u32(o + 0x60), 0x29E9u);

    // A floor triangle (18 bytes of vertices): reflected about its normal,
    // the horizontal parts scaled by the across factor.
    const int16_t v[9] = {0, 0, 0, 10, 0, 0, 0, 0, 10};
    for (uint32_t i = 0; i < 9; i++) write_u16(vertices + 2 * i, static_cast<uint16_t>(v[i]));
    setup(-4.0f);
    contact(vertices);
    // Across the floor both factors apply: 2 x 0.5 x 0.75 = 0.75 and 4 x 0.5 x 0.75 = 1.5. Along
    // the normal only the restitution does, so -4 comes back as 2.
    EXPECT_FLOAT_EQ(read_f32(o + 0x44), 0.5f * 2.0f * 0.75f);
    EXPECT_FLOAT_EQ(read_f32(o + 0x48), 2.0f);
    EXPECT_FLOAT_EQ(read_f32(o + 0x4C), 0.5f * 4.0f * 0.75f);
}

// ------------------------------------------------- spawners and handlers

TEST_F(SurfaceImpacts, SplatTemplateAndDraws) {
    write_f32(point, 1.0f);
    write_f32(point + 4, 2.0f);
    write_f32(point + 8, 3.0f);
    // A life of -1 is stored as 300 and leaves the lowest flag bit clear, while any timed life
    // here sets it. This spawner stores 40 as 60, whereas the shot mark further down keeps its 50
    // unchanged.
    struct Case {
        int16_t life;
        uint8_t lit, seventh;
        uint32_t flags, word;
        uint16_t stored;
    } cases[] = {{-1, 0, 0, 0x00049300, 0x00480001, 300}, {40, 1, 1, 0x00049701, 0x00480002, 60}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.life);
        neighbours.clear_calls();
        // The fake overwrites all 40 bytes. Filling them first keeps the result of the previous
        // case from passing for this one.
        for (uint32_t i = 0; i < 40; i += 4) write_u32(decal_template + i, 0xDEADBEEF);
        draws->script_u32({0x1234, 3, 2});
        // The size is the first argument and a float, so it is read from f12.
        ctx.f12.fl = 6.0f;
        const vaddr d = U32(call(game::splat_random_on_surface, float_bits(6.0f), 0x77u, triangle, point,
                                 uint32_t{static_cast<uint16_t>(k.life)}, uint32_t{k.lit}, uint32_t{k.seventh}, 0x11u,
                                 0x22u, 0x33u, 0x44u, 5u));
        EXPECT_EQ(d, 0x80620000u);
        // The template byte by byte, with the high byte of each word and halfword first, as game
        // memory is big-endian. Comparing all 40 bytes also catches a field that should be 0 and
        // was not cleared.
        const uint8_t golden[40] = {
            uint8_t(k.flags >> 24), uint8_t(k.flags >> 16), uint8_t(k.flags >> 8), uint8_t(k.flags),
            uint8_t(k.stored >> 8), uint8_t(k.stored), 79, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0x77, 255, 0x11, 0x22, 0x33, 255, 0, 6,
            uint8_t(k.word >> 24), uint8_t(k.word >> 16), uint8_t(k.word >> 8), uint8_t(k.word),
            0, 0, 0, 0, 0, 0, 0, 20, 0, 12, 0, 0};
        for (uint32_t i = 0; i < 40; i++) EXPECT_EQ(read_u8(decal_template + i), golden[i]) << i;
        const auto c = only(game::fn::decal_on_surface);
        EXPECT_EQ(c.address("packed"), triangle);
        EXPECT_EQ(c.f32("y"), 2.0f);
        EXPECT_EQ(c.f32("half_width"), 6.0f);
        EXPECT_EQ(c.f32("half_length"), 6.0f);
        // Only the low byte of the first draw is used as the rotation, so 0x1234 gives 0x34.
        EXPECT_EQ(c.u32("angle"), 0x34u);
        EXPECT_EQ(c.u32("flip"), 1u);  // r2 odd: across; r3 even
        EXPECT_EQ(c.u32("lights"), k.lit ? 3u : 0u);
        EXPECT_EQ(c.u32("light_parameter"), k.lit ? 255u : 0u);
        EXPECT_EQ(c.u32("tail"), 0u);
        EXPECT_EQ(c.u32("tag"), 0x44u);
        EXPECT_EQ(c.u32("group"), 5u);
    }
}

TEST_F(SurfaceImpacts, HandlerObjectsAndTheirPayloads) {
    neighbours.fake(game::fn::spawn_simple_object, object);
    write_f32(point, 1.25f);
    write_f32(point + 4, -7.5f);
    write_f32(point + 8, 3.75f);
    // The fourth payload word starts as all ones, so the 0 expected there later must have been
    // written by the spawner.
    write_u32(object + 0x34, 0xFFFFFFFF);
    test::watch_library_copies(neighbours);
    // A life of 0xFFFF is -1 as a halfword, which gives a timer of 300 and flags of 0. The next
    // call's 45 is kept as the timer and sets the flag to 1.
    call(game::simple_object_with_payload, point, 0xFFFFu, 7u, 2u);
    call(game::simple_object_with_payload, point, 45u, 7u, 2u);
    // The payload goes in through memcpy, from the frame, once the object exists.
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>(2, test::library_copy(object + 0x28, test::on_stack, 16)));
    EXPECT_EQ((std::vector<float>{read_f32(object + 0x28), read_f32(object + 0x2C), read_f32(object + 0x30),
                                  read_f32(object + 0x34)}),
              (std::vector<float>{1.25f, -7.5f, 3.75f, 0.0f}));
    call(game::handler_object_53);
    const auto c = neighbours.calls_to(game::fn::spawn_simple_object);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].u32("timer"), 300u);
    EXPECT_EQ(c[0].u32("update"), 40u);
    EXPECT_EQ(c[0].u32("flags"), 0u);
    EXPECT_EQ(c[0].u32("payload_size"), 16u);
    EXPECT_EQ(c[0].u32("tag"), 7u);
    EXPECT_EQ(c[0].u32("group"), 2u);
    EXPECT_EQ(c[1].u32("timer"), 45u);
    EXPECT_EQ(c[1].u32("flags"), 1u);
    EXPECT_EQ(c[2].u32("update"), 53u);
    EXPECT_EQ(c[2].u32("payload_size"), 4u);
    EXPECT_EQ(c[2].u32("tag"), 255u);
    EXPECT_EQ(c[2].u32("group"), 1u);
    EXPECT_FLOAT_EQ(read_f32(object + 0x28), 10.0f);  // the last one made
    // handler_object_53 has a payload of four bytes, so only the first word changes to 10. The
    // second still holds the -7.5 of the point from the earlier calls.
    EXPECT_FLOAT_EQ(read_f32(object + 0x2C), -7.5f);
    // A refused object is left alone and nothing is copied.
    neighbours.fake(game::fn::spawn_simple_object, 0);
    call(game::simple_object_with_payload, point, 45u, 7u, 2u);
    call(game::handler_object_53);
    // The count is still the two copies from the start. Neither the refused calls nor the
    // successful handler_object_53 call went through memcpy.
    EXPECT_EQ(test::library_copies(neighbours, stack_top).size(), 2u);
}

TEST_F(SurfaceImpacts, ShotMarkByRoomAndSurfaceKind) {
    write_f32(game::shot_mark_data::room54_size, 1.5f);
    write_f32(point, 1.0f);
    // Refusal depends on room and surface together: surface 2 gives no mark in room 38 but does in
    // room 12. Room 54 has its own look: another texture, half the alpha (0x65 = 101 becomes 50 =
    // 0x32) and the size scaled by the planted 1.5, from 4 to 6.
    struct Case {
        uint32_t room, surface;
        int16_t life;
        bool made;
        uint8_t texture, alpha;
        float size;
    } cases[] = {{38, 2, 50, false, 0, 0, 0.0f},  {54, 0x29, 50, false, 0, 0, 0.0f}, {38, 3, 50, true, 92, 0x65, 4.0f},
                 {54, 3, -1, true, 133, 0x32, 6.0f}, {12, 2, -1, true, 92, 0x65, 4.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.room * 100 + k.surface);
        neighbours.clear_calls();
        draws->clear();
        write_u32(0x800BE9F0, k.room);
        const vaddr d = fn::surface_kind_decal(rdram, &ctx, 4.0f, 0x65u, game::ptr(triangle), game::ptr(point), k.life, 1u, 0u,
                                               k.surface, 9u, 3u);
        EXPECT_EQ(d, k.made ? 0x80620000u : 0u);
        // A refused mark returns before it draws. This keeps the generator's sequence unchanged
        // for whatever draws next.
        EXPECT_EQ(draws->u32_draws(), k.made ? 3u : 0u);
        if (!k.made) continue;
        const uint32_t flags = read_u32(decal_template);
        EXPECT_EQ(flags, 0x00029700u | (k.life == -1 ? 0u : 1u));
        EXPECT_EQ(read_u16(decal_template + 4), k.life == -1 ? 300u : 50u);
        EXPECT_EQ(read_u8(decal_template + 6), k.texture);
        EXPECT_EQ(read_u8(decal_template + 0x10), k.alpha);
        EXPECT_EQ(read_u32(decal_template + 0x14), 0x00FF0007u);
        EXPECT_EQ(read_u32(decal_template + 0x18), 0x003B0001u);
        EXPECT_EQ(read_u32(decal_template + 0x1C) | read_u16(decal_template + 0x20), 0u);
        EXPECT_EQ(read_u16(decal_template + 0x22), 10u);
        EXPECT_EQ(read_u32(decal_template + 0x24), 0x00190000u);
        const auto c = only(game::fn::decal_on_surface);
        EXPECT_EQ(c.f32("half_width"), k.size);
        EXPECT_EQ(c.u32("lights"), 3u);
        EXPECT_EQ(c.u32("light_parameter"), 255u) << "a lit mark's user word";
        EXPECT_EQ(c.u32("tag"), 9u);
        EXPECT_EQ(c.u32("group"), 3u);
    }

    // Unlit with the render flag: row 2, no lights; the rotation and the two
    // flip bits come from the three draws in that order.
    write_u32(0x800BE9F0, 12);
    write_f32(point + 4, 2.0f);
    write_f32(point + 8, 3.0f);
    struct Turn {
        // The rotation is the low byte of the first draw, so 0x1AB gives 0xAB. An odd second draw
        // sets flip bit 1 and an odd third one bit 2. Each turn makes just one of them odd, so
        // swapped draws would show.
        uint32_t r1, r2, r3, rotation, flip;
    } turns[] = {{0x1AB, 1, 0, 0xAB, 1}, {0x2CD, 0, 1, 0xCD, 2}};
    for (const Turn& k : turns) {
        SCOPED_TRACE(k.flip);
        neighbours.clear_calls();
        draws->script_u32({k.r1, k.r2, k.r3});
        fn::surface_kind_decal(rdram, &ctx, 4.0f, 0x65u, game::ptr(triangle), game::ptr(point), 50, 0u, 1u, 3u, 9u, 3u);
        EXPECT_EQ(read_u32(decal_template + 0x18), 0x003B0002u);
        const auto c = only(game::fn::decal_on_surface);
        EXPECT_EQ((std::vector<uint32_t>{c.u32("motion"), c.u32("end"), c.address("packed"), c.u32("angle"), c.u32("flip"),
                                         c.u32("lights"), c.u32("light_parameter"), c.u32("tail")}),
                  (std::vector<uint32_t>{0, 0, triangle, k.rotation, k.flip, 0, 0, 0}));
        EXPECT_EQ((std::vector<float>{c.f32("x"), c.f32("y"), c.f32("z"), c.f32("half_length")}),
                  (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
    }
}

TEST_F(SurfaceImpacts, ShotImpactHandlersAndGrowth) {
    const vaddr shot = object;
    write_f32(sd::facing_scale, 250.0f);
    write_f32(shot + 0x140, 1.0f);
    write_f32(shot + 0x144, 2.0f);
    write_f32(shot + 0x148, 3.0f);
    write_f32(shot + 0x170, 0.6f);
    write_f32(shot + 0x174, 0.8f);
    // An attack number of 0 means no attack. With 0x21 the handler asks for one, and the number it
    // passes on is 0x60021.
    write_u32(shot + 0x1B4, 0);
    call(game::shot_impact_area_attack, shot);
    EXPECT_EQ(neighbours.count(game::fn::area_attack_at), 0u);
    write_u32(shot + 0x1B4, 0x21);
    call(game::shot_impact_area_attack, shot);
    const auto c = only(game::fn::area_attack_at);
    EXPECT_EQ(c.words({"x", "y", "z"}), (std::vector<uint32_t>{game::float_bits(1.0f), game::float_bits(2.0f), game::float_bits(3.0f)}))
        << "at the hit point";
    EXPECT_EQ(c.u32("number"), 0x60021u);
    EXPECT_EQ(c.u32("launcher"), 0xFFFFFFFFu);
    // The angle of (0.6, 0.8) from the angle routine, times 250, cut toward
    // zero (about 160.9, so rounding would differ); a quarter turn back, lowest bit set.
    const float angle = fn::atan2f_positive(rdram, &ctx, 0.6f, 0.8f) * 250.0f;
    // Guards the test itself: if cutting and rounding gave the same number, the heading check
    // below could not tell them apart.
    ASSERT_NE(std::trunc(angle), std::round(angle));
    // With an angle of about 160.9 the cut value is 160, or 0xA0. Taking off 0x4000 within 16 bits
    // gives 0xC0A0, and setting the lowest bit makes it 0xC0A1.
    EXPECT_EQ(c.u32("heading"), (((static_cast<uint32_t>(angle) & 0xFFFF) - 0x4000) | 1) & 0xFFFF);
    EXPECT_EQ(c.u32("link") | c.address("source"), 0u);

    write_f32(sd::light_chance, 0.125f);
    call(game::shot_hit_surface_effects_b, shot);
    const auto s = only(game::fn::surface_hit_effects);
    // The three chances, about 0.352, 0.701 and 0.566, are compared as bits, so even a difference
    // in the last place fails. The light chance is read from memory, which is why it is planted
    // first.
    EXPECT_EQ(game::float_bits(s.f32("mark_chance")), 0x3EB43959u);
    EXPECT_EQ(game::float_bits(s.f32("sprite_chance")), 0x3F3374BDu);
    EXPECT_EQ(game::float_bits(s.f32("ring_chance")), 0x3F10E561u);
    EXPECT_EQ(s.f32("light_chance"), 0.125f);
    EXPECT_EQ(s.u32("mark_byte") & s.u32("ring_mask") & s.u32("sprite_byte"), 255u);

    // The frame step as a float. Both sizes grow by rate x step: 1 + 0.5 x 2 = 2 and 2 - 1 x 2 =
    // 0. The rates sit at +0x4C and +0x54, with the word between them not used in this check.
    write_f32(0x800BE9A4, 2.0f);
    write_f32(shot + 0x2C, 1.0f);
    write_f32(shot + 0x30, 2.0f);
    write_f32(shot + 0x4C, 0.5f);
    write_f32(shot + 0x54, -1.0f);
    EXPECT_EQ(U32(call(game::sprite_grow_step, shot)), 1u);
    EXPECT_FLOAT_EQ(read_f32(shot + 0x2C), 2.0f);
    EXPECT_FLOAT_EQ(read_f32(shot + 0x30), 0.0f);
}

} // namespace surface_impacts_test

namespace surface_impacts_test {

TEST_F(SurfaceImpacts, ShotReleasedSceneryTumblesAndFades) {
    // Scenery objects are 160 bytes each, and the second one is tested so that the index has to be
    // scaled. The array's address and its count of two are planted next, and the byte at +0x72 is
    // the kind, of which only 0xE0 is released.
    const vaddr objects = 0x80650000, o = objects + 160;
    write_u32(0x800DBEF4, objects);
    write_u32(0x800DBEF0, 2);
    write_u8(objects + 0x72, 0xE1);
    write_u8(o + 0x72, 0xE0);
    call(game::dbobj_shot_release, point, 0u);  // another kind: left alone
    call(game::dbobj_shot_release, point, 1u);
    call(game::dbobj_shot_release, point, 2u);  // past the array
    EXPECT_EQ(read_u8(objects + 0x73), 0u);
    // State 3 at +0x73 marks a released object, and the update below moves nothing without it.
    EXPECT_EQ(read_u8(o + 0x73), 3u);

    write_u32(0x800BE9E4, 1);
    // Chosen to pass both ends of the circle: 359 + 2 = 361 wraps to 1 and 1 - 3 = -2 wraps to
    // 358, while 100.5 stays inside.
    const float rotations[3] = {359.0f, 1.0f, 100.0f}, spins[3] = {2.0f, -3.0f, 0.5f};
    for (uint32_t k = 0; k < 3; k++) {
        write_f32(o + 4 * k, rotations[k]);
        write_f32(o + 0x60 + 4 * k, spins[k]);
    }
    write_u32(o + 0x3C, 4);
    write_u16(o + 0x5A, 3);
    write_u16(o + 0x5C, static_cast<uint16_t>(-4));
    write_u16(o + 0x5E, static_cast<uint16_t>(-1));
    write_u32(o + 0x7C, 80);
    write_u8(o + 0x8A, 200);
    call(game::dbobj_tumble_fall_update, o);
    EXPECT_FLOAT_EQ(read_f32(o), 1.0f);
    EXPECT_FLOAT_EQ(read_f32(o + 4), 358.0f);
    EXPECT_FLOAT_EQ(read_f32(o + 8), 100.5f);
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x5C)), -8);
    EXPECT_EQ(read_u16(o + 0x10), 3u);
    // The fall speed is changed first, from -4 to -8, and the new speed is then added: 80 - 8 =
    // 72. Using the old speed would give 76. The whole height at +0x12 is this value shifted down
    // by 3, so 72 gives 9.
    EXPECT_EQ(read_u32(o + 0x7C), 72u);
    EXPECT_EQ(read_u16(o + 0x12), 9u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x14)), -1);
    EXPECT_EQ(read_u8(o + 0x8A), 196u);
    EXPECT_EQ(read_u8(o + 0x6E), 0u);
    // One tick takes 4 from the alpha, more than the 3 that is left. The object is marked as ended
    // at +0x6E, and the byte does not wrap round.
    write_u8(o + 0x8A, 3);  // fades out in one tick, the byte keeps its value
    call(game::dbobj_tumble_fall_update, o);
    EXPECT_EQ(read_u8(o + 0x6E), 1u);
    EXPECT_EQ(read_u8(o + 0x8A), 3u);
    // A long frame of three ticks: every step by three.
    write_u32(0x800BE9E4, 3);
    // Three ticks turn these by 7.5, -3 and 1.5, giving 17.5, -1 and 361, and the last two wrap to
    // 359 and 1.
    const float turned[3] = {10.0f, 2.0f, 359.5f}, turning[3] = {2.5f, -1.0f, 0.5f};
    for (uint32_t k = 0; k < 3; k++) {
        write_f32(o + 4 * k, turned[k]);
        write_f32(o + 0x60 + 4 * k, turning[k]);
    }
    write_u16(o + 0x10, 10);
    write_u16(o + 0x14, 5);
    write_u16(o + 0x5C, static_cast<uint16_t>(-4));
    write_u32(o + 0x7C, 80);
    write_u8(o + 0x8A, 200);
    write_u8(o + 0x6E, 0);
    call(game::dbobj_tumble_fall_update, o);
    EXPECT_EQ((std::vector<float>{read_f32(o), read_f32(o + 4), read_f32(o + 8)}), (std::vector<float>{17.5f, 359.0f, 1.0f}));
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x5C)), -4 - 4 * 3);
    EXPECT_EQ(read_u16(o + 0x10), 10 + 3 * 3);
    // The speed takes all three steps first and reaches -16, and that final speed counts for the
    // whole frame: 80 - 48 = 32. Three single ticks would have taken off 8, 12 and 16 instead.
    EXPECT_EQ(read_u32(o + 0x7C), 80u - 16 * 3);
    EXPECT_EQ(read_u16(o + 0x12), (80 - 16 * 3) >> 3);
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x14)), 5 - 1 * 3);
    EXPECT_EQ(read_u8(o + 0x8A), 200 - 4 * 3);
    EXPECT_EQ(read_u8(o + 0x6E), 0u);

    write_u8(o + 0x73, 1);  // not released: still
    call(game::dbobj_tumble_fall_update, o);
    EXPECT_FLOAT_EQ(read_f32(o), 17.5f);
}

} // namespace surface_impacts_test

namespace surface_impacts_test {

TEST_F(SurfaceImpacts, FootprintsUnderEachFootAndRoomFourSteps) {
    constexpr vaddr c = 0x80660000, joints = 0x80661000;
    uint32_t floor_found = 1;
    std::vector<float> searched_from;
    float lowest = 0.0f;
    vaddr searched_contact = 0;
    neighbours.fake(fn::floor_contact_from_object);
    // The start point is read inside the fake, while the caller's copy of it is certain to exist.
    // The result comes from floor_found, captured by reference, so each case can switch the floor
    // on or off.
    neighbours.fake(fn::floor_find_cached, [&](uint8_t*, recomp_context* k) {
        const test::DeclaredCall received = neighbours.last(fn::floor_find_cached);
        const vaddr from = received.address("point");
        searched_from = {read_f32(from), read_f32(from + 4), read_f32(from + 8)};
        lowest = received.f32("limit");
        searched_contact = received.address("contact");
        k->r2 = floor_found;
    });
    neighbours.fake(fn::splat_random_palette);
    write_u32(c + 0x1D4, joints);
    // Each foot at its own x, height and z.
    const float feet[3][3] = {{}, {12.0f, 30.0f, -7.0f}, {-4.0f, 40.0f, 9.5f}};
    for (uint32_t foot : {1u, 2u}) {
        // Foot 1 is joint 33 and foot 2 is joint 29. Each joint is a 64-byte matrix whose position
        // row starts at +0x30.
        const vaddr m = joints + 64 * (foot == 1 ? 33 : 29);
        for (uint32_t k = 0; k < 3; k++) write_f32(m + 0x30 + 4 * k, feet[foot][k]);
    }
    // The facing is in degrees and the mark wants a byte angle: 90 x 256 / 360 = 64. The size
    // argument of 6 times the planted factor of 0.5 gives 3.
    write_f32(c + 0x40, 90.0f);
    write_f32(game::footprint_data::size_factor, 0.5f);
    write_f32(game::footprint_data::angle_factor, 256.0f / 360.0f);
    // Only feet 1 and 2 exist. For 0 and 3 the routine stops before it looks for a floor, whereas
    // a foot without a floor below is searched for and then left unmarked.
    struct Case {
        uint32_t foot, found;
        bool mark;
        float y;
    } cases[] = {{1, 1, true, 30.0f}, {2, 1, true, 40.0f}, {2, 0, false, 40.0f}, {0, 1, false, 0}, {3, 1, false, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.foot * 10 + k.found);
        neighbours.clear_calls();
        floor_found = k.found;
        call(game::footprint_decal, c, k.foot, 6u);
        ASSERT_EQ(neighbours.count(fn::splat_random_palette), k.mark ? 1u : 0u);
        EXPECT_EQ(neighbours.count(fn::floor_find_cached), (k.foot == 1 || k.foot == 2) ? 1u : 0u);
        if (neighbours.count(fn::floor_find_cached) != 0) {
            const float* at = feet[k.foot];
            EXPECT_EQ(searched_from, (std::vector<float>{at[0], k.y + 10.0f, at[2]})) << "10 above the foot";
            // The search reaches from 10 above the foot to 50 below it, so for foot 1 at height 30
            // it runs from 40 down to -20.
            EXPECT_FLOAT_EQ(lowest, k.y - 50.0f);
            EXPECT_EQ(neighbours.last(fn::floor_contact_from_object).address("contact"), searched_contact)
                << "the contact filled is the one searched";
        }
        if (!k.mark) continue;
        const auto s = neighbours.calls_to(fn::splat_random_palette)[0];
        EXPECT_EQ(s.u32("sprite"), 10u);
        EXPECT_EQ(s.f32("size"), 3.0f);
        EXPECT_EQ(s.u32("angle"), 64u);
        const vaddr mark = s.address("position");
        EXPECT_EQ((std::vector<float>{read_f32(mark), read_f32(mark + 4), read_f32(mark + 8)}),
                  (std::vector<float>{feet[k.foot][0], k.y, feet[k.foot][2]})) << "the foot's own point";
        EXPECT_EQ(s.address("contact"), searched_contact);
        EXPECT_EQ(s.u32("foot"), k.foot);
    }
    // Without a contact the foot's point alone: result 1.
    EXPECT_EQ(U32(call(game::func_150EAF50, point, c, 0u, 1u)), 1u);
    // The point is filled with the position of foot 1, whose height was planted as 30, with no
    // offset added.
    EXPECT_FLOAT_EQ(read_f32(point + 4), 30.0f);

    neighbours.fake(fn::player_entity_check, 1);
    // In room 4 a first argument of 1 gives 6 for a player entity and 3 for any other, and 2 gives
    // -1. Outside that room the same call gives -1 as well.
    write_u32(0x800BE9F0, 4);
    EXPECT_EQ(S32(call(game::room4_step_kind, 1u, c)), 6);
    EXPECT_EQ(S32(call(game::room4_step_kind, 2u, c)), -1);
    neighbours.fake(fn::player_entity_check, 0);
    EXPECT_EQ(S32(call(game::room4_step_kind, 1u, c)), 3);
    write_u32(0x800BE9F0, 5);
    EXPECT_EQ(S32(call(game::room4_step_kind, 1u, c)), -1);
}

} // namespace surface_impacts_test
