// Particle bursts with sprite lists over a recording particle creator: each
// sprite of a list used at most once, the used-marks on the real heap (left
// dirty by an earlier block), the flag switches, the payload copied only into
// particles that were made, the lit switch of the descriptor burst, and the
// empty lists that would divide by zero.
#include <algorithm>
#include <cmath>
#include <array>
#include <string>

#include "game/effects/break_pieces.h"
#include "game/effects/particles.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "piece_burst_fixture.h"

namespace sprite_list_bursts_test {

using game::float_bits;
namespace ptl = game::particle_template;
namespace pr = game::particle_ranges;

// Fixture for the list form of the burst. Its list pairs sprites 11, 22 and 33 with scales 1, 2
// and 3, so a recorded sprite divided by 11 gives the scale its particle must show. The record
// asks for five particles, more than the list holds; tests that need another count write over it.
// DescriptorBurst derives from this class to reuse the list and the helpers.
class SpriteListBurst : public PieceBurstFixture {
protected:
    void SetUp() override {
        PieceBurstFixture::SetUp();
        creator(game::fn::particle_spawn.address, ptl::size);
        // A value planted in game data, so that the rebound field checked in the switches test is
        // traced to this address and not to a constant in the code.
        write_f32(game::piece_burst_data::sprite_list_rebound, 0.625f);
        const uint32_t sprite_ids[3] = {11, 22, 33};
        for (uint32_t i = 0; i < 3; i++) {
            write_u32(ids + 4 * i, sprite_ids[i]);
            write_f32(scales + 4 * i, static_cast<float>(i + 1));
        }
        write_u32(record + 0x00, 5);  // count 5, range 0
        // A base of 1.0 with no range leaves a particle's width equal to the scale of its entry.
        // TheDrawsLandInTheirFields adds a range of 1.0 and gets (1.0 + 0.5 x 1.0) x 3 for a draw
        // of 0.5.
        write_f32(record + pr::size_base.offset, 1.0f);
    }

    // Test cases fill this struct by position, for example {0, 0, 0, payload, 8}, so changing the
    // order of the fields would silently change what those cases switch on. Left out fields stay
    // off.
    struct Switches {
        uint32_t countdown = 0, large = 0, option = 0;
        vaddr payload = 0;
        uint32_t payload_size = 0;
    };
    void burst(int32_t n) { burst(n, Switches{}); }
    // Calls the burst with fixed words that the tests look for again: variant 6, draw callback -3,
    // a collision block, no start offset, tag 0x1FE and group 9. The tag is wider than a byte on
    // purpose, so that a recorded 0xFE shows the cut to eight bits.
    void burst(int32_t n, Switches s) {
        call(game::particle_burst_sprite_list, record, ids, scales, static_cast<uint32_t>(n), s.payload,
             s.payload_size, 6u, s.countdown, static_cast<uint32_t>(-3), 0x80600300u, float_bits(0.0f), s.large,
             s.option, 0x1FEu, 9u);
    }
    // Refers straight into the recorder's storage. Ask for it again after records.clear() instead
    // of holding on to the reference between cases.
    const std::vector<std::vector<uint8_t>>& particles() { return records[game::fn::particle_spawn.address]; }
    // Lists the sprite halfwords in spawn order, as unsigned values, so a test can compare the
    // picks of a whole burst in one step.
    std::vector<uint16_t> sprites() {
        std::vector<uint16_t> out;
        for (const auto& p : particles()) out.push_back(static_cast<uint16_t>(half(p, ptl::sprite.offset)));
        return out;
    }
};

TEST_F(SpriteListBurst, ADrawnCountAboveTheListUsesEverySpriteOnce) {
    // The baseline is taken before the dirty block below is reserved and freed, so the comparison
    // at the end covers that block as well as the marks.
    const size_t blocks = live_blocks();
    // A freed block full of set bytes where the marks will be reserved.
    const vaddr dirty = game::heap::alloc(rdram, &ctx, {16, game::heap::Owner::level});
    // A mark array needs one byte per entry, three here, and fits in the block freed next. If the
    // burst took it over without clearing it, the 0xFF bytes would read as entries already used
    // and the picks would go wrong.
    for (uint32_t i = 0; i < 16; i++) write_u8(dirty + i, 0xFF);
    game::heap::free(rdram, &ctx, dirty);
    burst(3);
    ASSERT_EQ(particles().size(), 3u);
    std::vector<uint16_t> used = sprites();
    for (size_t i = 0; i < 3; i++) {
        const float size = real(particles()[i], ptl::width.offset);
        // The division ties size to sprite: 22 / 11 = 2, the scale stored beside 22. It catches a
        // burst that takes the sprite from one entry and the scale from another.
        EXPECT_EQ(size, static_cast<float>(used[i] / 11)) << "the size is the chosen entry's scale";
        EXPECT_EQ(real(particles()[i], ptl::height.offset), size);
    }
    // The picks depend on the draws, so their order is dropped by sorting. What remains to be
    // shown is that each of the three entries turns up exactly once.
    std::sort(used.begin(), used.end());
    EXPECT_EQ(used, (std::vector<uint16_t>{11, 22, 33}));
    EXPECT_EQ(live_blocks(), blocks) << "the marks went back to the heap";
    // Per particle: yaw, pitch, speed, three turns, two spins, gravity,
    // life, the entry, the size and the floor test.
    EXPECT_EQ(draws->order(), std::string("U") +
                                  "UURRRRRRRUURR"
                                  "UURRRRRRRUURR"
                                  "UURRRRRRRUURR");
}

// The entry draw is reduced by the number of entries still clear, and that many clear entries are
// then stepped over. With draws 4, 3, 7: 4 % 3 = 1 picks 22; of 11 and 33, 3 % 2 = 1 picks 33; 7 %
// 1 = 0 leaves 11.
TEST_F(SpriteListBurst, TheKthClearEntryIsTakenInIndexOrder) {
    struct Case {
        const char* name;
        uint32_t k[3];
        std::vector<uint16_t> sprites;
    };
    const Case cases[] = {
        {"zero every time walks past the marked entries", {0, 0, 0}, {11, 22, 33}},
        {"the last, then the second of two, then the one left", {2, 1, 0}, {33, 22, 11}},
        {"draws past the remaining count wrap", {4, 3, 7}, {22, 33, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records.clear();
        // A count of 3 makes the request equal to the list, so every entry must be used. The
        // script below holds thirteen values: one for the count, then four for each of three
        // particles.
        write_u32(record + 0x00, 3);
        // Per particle the u32 draws are yaw, pitch, life and the entry.
        draws->script_u32({0, 0, 0, 0, c.k[0], 0, 0, 0, c.k[1], 0, 0, 0, c.k[2]});
        burst(3);
        EXPECT_EQ(sprites(), c.sprites);
        EXPECT_EQ(draws->unused(), 0u);
    }
}

// Each case is read as a difference from the plain flags 0x13968. The countdown adds 0x80, the
// large and option switches together add 0x104000, and a passed floor test adds 0x1 along with
// motion 13 and the landing handler.
TEST_F(SpriteListBurst, SwitchesAndTheFloorTestSetTheParticleFields) {
    struct Case {
        const char* name;
        Switches s;
        float floor_chance;
        uint32_t flags;
        uint8_t motion, landing;
    };
    const Case cases[] = {
        {"no switch, no floor", {}, 0.0f, 0x13968, 8, 0},
        {"countdown", {1, 0, 0}, 0.0f, 0x139E8, 8, 0},
        {"large and option", {0, 1, 1}, 0.0f, 0x117968, 8, 0},
        {"every floor test passes", {}, 1.0f, 0x13969, 13, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records.clear();
        write_f32(record + pr::floor_chance.offset, c.floor_chance);
        // The handler 5 is written for every case, yet a particle carries it just where the floor
        // test passes. The rows that expect 0 would fail if the byte were copied without regard to
        // the test.
        write_u8(record + pr::landing.offset, 5);
        // The record still asks for five; the list length of 2 brings it down to two particles.
        burst(2, c.s);
        ASSERT_EQ(particles().size(), 2u);
        for (const auto& p : particles()) {
            EXPECT_EQ(word(p, ptl::flags.offset), c.flags);
            EXPECT_EQ(p[ptl::motion.offset], c.motion);
            EXPECT_EQ(p[ptl::landing.offset], c.landing);
            EXPECT_EQ(p[ptl::variant.offset], 6);
            EXPECT_EQ(static_cast<int8_t>(p[ptl::draw_callback.offset]), -3);
            EXPECT_EQ(real(p, ptl::rebound.offset), 0.625f);
            // Two entries are in use here, so one of the particles is 2.0 wide and still has a
            // radius of 1.0. The radius does not follow the size in this burst, unlike in the
            // descriptor burst.
            EXPECT_EQ(real(p, ptl::radius.offset), 1.0f);
        }
        const auto call_words = neighbours.calls_to(game::fn::particle_spawn).back();
        EXPECT_EQ(call_words.u32("light_sets"), 3u);
        EXPECT_EQ(call_words.u32("light_word"), 255u);
        EXPECT_EQ(call_words.address("contact"), 0x80600300u) << "the collision block";
        EXPECT_EQ(call_words.u32("tag"), 0xFEu) << "the tag byte";
        EXPECT_EQ(call_words.u32("group"), 9u);
    }
}

TEST_F(SpriteListBurst, ThePayloadReachesOnlyParticlesThatWereMade) {
    // The last argument names the calls that the creator refuses, counted from 0. The second spawn
    // answers 0, and the loop must neither copy a payload to that address nor stop early.
    creator(game::fn::particle_spawn.address, ptl::size, {1});
    for (uint32_t i = 0; i < 8; i++) write_u8(payload + i, static_cast<uint8_t>(0xA0 + i));
    burst(3, {0, 0, 0, payload, 8});
    const auto& made = answers[game::fn::particle_spawn.address];
    ASSERT_EQ(made.size(), 3u) << "the loop runs the full count";
    EXPECT_EQ(made[1], 0u);
    for (vaddr p : {made[0], made[2]}) {
        for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(read_u8(p + game::particle::payload + i), 0xA0 + i);
        // The word just behind the eight payload bytes is still zero, which bounds the copy from
        // above.
        EXPECT_EQ(read_u32(p + game::particle::payload + 8), 0u) << "no more than the payload size";
    }
    EXPECT_EQ(neighbours.calls_to(game::fn::particle_spawn).at(0).u32("payload"), 8u);
}

// Both calls describe lists that do not fit. The first ids array starts 8 bytes below the end of
// the 8 MB memory at 0x80800000 but needs 12. In the second, 0x40000000 entries of four bytes come
// to 2^32, which wraps to 0 in 32 bits and would slip past a check made on the product.
TEST_F(SpriteListBurst, ListsRunningPastConsoleMemoryMakeNothing) {
    call(game::particle_burst_sprite_list, record, 0x807FFFF8u, scales, 3u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u,
         0u, 0u);
    call(game::particle_burst_sprite_list, record, ids, scales, 0x40000000u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u,
         0u, 0u);
    EXPECT_TRUE(particles().empty());
    EXPECT_EQ(draws->order(), "");
}

TEST_F(SpriteListBurst, ARefusedMarkArrayOrAnEmptyListMakesNothing) {
    // Takes the largest free block away so that the mark array cannot be reserved. The empty draw
    // order after the burst shows that the marks are asked for before the count is drawn, which
    // keeps the random sequence unchanged on a refusal.
    ASSERT_NE(game::heap::alloc(rdram, &ctx,
                                {test::game_heap_largest_free(rdram), game::heap::Owner::level,
                                 game::heap::Align::mode0, game::heap::Direction::lowest,
                                 game::heap::Policy::may_fail}),
              0u);
    burst(3);
    EXPECT_TRUE(particles().empty());
    EXPECT_EQ(draws->order(), "");
    // The length is a signed number: -1 must count as empty just like 0, and neither may reach the
    // remainder by the list length.
    for (int32_t n : {0, -1}) {
        burst(n);
        EXPECT_TRUE(particles().empty());
        EXPECT_EQ(draws->order(), "") << "nothing to pick from, nothing drawn";
    }
}

TEST_F(SpriteListBurst, WhileTheHeapRunsLowTheMarksAreRefusedAndNothingIsSpawned) {
    test::use_up_game_heap(rdram, &ctx, {2048});
    burst(3);
    // The first word is the requested size: one mark byte for each of the three entries.
    EXPECT_EQ(test::last_heap_request(rdram), (std::array<uint32_t, 5>{3, 2, 2, 0, 1}))
        << "one frame's block, alignment mode 2, refused while the heap runs low";
    EXPECT_TRUE(particles().empty());
    EXPECT_EQ(draws->order(), "");
}

// The marks are cleared by the game's bzero, so a replacement of it is
// reached; the real one runs.
TEST_F(SpriteListBurst, TheMarksAreClearedByBzero) {
    // The fake records the call and then runs the real clearing. Without that forwarding the marks
    // would keep whatever the heap block held before.
    neighbours.fake(game::fn::bzero, [](uint8_t* r, recomp_context* c) { game::bzero(r, c); });
    burst(3);
    const auto clears = neighbours.calls_to(game::fn::bzero);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].u32("length"), 3u);
    EXPECT_EQ(particles().size(), 3u);
}

// Every kinematic field from its own place of the descriptor and its own
// draw: angles apart, a start offset, spins, gravity and life.
TEST_F(SpriteListBurst, TheDrawsLandInTheirFields) {
    write_u32(record + 0x00, 1);
    game::write_vec3(rdram, record + 0x08, {100.0f, 200.0f, 300.0f});
    // The halfwords are minimum and range in turn: yaw 40 + 7 % 20 = 47 and pitch 20 + 3 % 6 = 23
    // with the draws scripted below. Giving the two angles different limits shows up a swap.
    put_h(record + 0x14, 40);
    put_h(record + 0x16, 20);
    put_h(record + 0x18, 20);
    put_h(record + 0x1A, 6);
    // Speed comes out as 10 + 0.5 x 4 = 12, and gravity as -3 + 0.5 x 2 = -2.
    put_f(record + 0x1C, 10.0f);
    put_f(record + 0x20, 4.0f);
    put_f(record + 0x24, -3.0f);
    put_f(record + 0x28, 2.0f);
    put_h(record + 0x2C, 30);
    put_h(record + 0x2E, 10);
    put_f(record + 0x34, 1.0f);
    put_f(record + 0x38, 6.0f);
    // u32: count, yaw, pitch, life, entry; units: speed, three turns, two
    // spins, gravity, size, floor test.
    draws->script_u32({0, 7, 3, 4, 2});
    // The three turns are fractions of 360 degrees. A spin spreads to both sides of zero: with J =
    // 6, a draw of 0.75 gives (2 x 0.75 - 1) x 6 = 3 and 0.25 gives -3. The final 0.9 fails the
    // floor test.
    draws->script_unit({0.5f, 0.25f, 0.5f, 0.75f, 0.75f, 0.25f, 0.5f, 0.5f, 0.9f});
    call(game::particle_burst_sprite_list, record, ids, scales, 3u, 0u, 0u, 6u, 0u, static_cast<uint32_t>(-3),
         0x80600300u, float_bits(50.0f), 0u, 0u, 0x1FEu, 9u);
    ASSERT_EQ(particles().size(), 1u);
    const auto& p = particles()[0];
    const game::Vec3 v = direction(47, 23, 12.0f), out = direction(47, 23, 50.0f);
    EXPECT_EQ((std::vector<float>{real(p, ptl::velocity), real(p, ptl::velocity + 4), real(p, ptl::velocity + 8)}),
              (std::vector<float>{v.x, v.y, v.z}));
    EXPECT_EQ((std::vector<float>{real(p, ptl::position), real(p, ptl::position + 4), real(p, ptl::position + 8)}),
              (std::vector<float>{100.0f + out.x, 200.0f + out.y, 300.0f + out.z}));
    EXPECT_EQ((std::vector<float>{real(p, ptl::angles), real(p, ptl::angles + 4), real(p, ptl::angles + 8)}),
              (std::vector<float>{90.0f, 180.0f, 270.0f}));
    EXPECT_EQ((std::vector<float>{real(p, ptl::spin), real(p, ptl::spin + 4), real(p, ptl::spin + 8)}),
              (std::vector<float>{3.0f, 0.0f, -3.0f}));
    EXPECT_EQ(real(p, ptl::gravity.offset), -2.0f);
    // The life is 30 + 4 % 10 = 34, and the entry draw 2 picks the third sprite, 33, with scale 3.
    EXPECT_EQ(half(p, ptl::life.offset), 34);
    EXPECT_EQ(half(p, ptl::sprite.offset), 33);
    EXPECT_EQ(real(p, ptl::width.offset), 3.0f * 1.5f);
    EXPECT_EQ(draws->unused(), 0u);
}

// ParticleSpriteBurst fields.
constexpr uint32_t psb_size_min = 0x28, psb_factor = 0x44, psb_ids = 0x48, psb_scales = 0x4C, psb_n = 0x50;
constexpr uint32_t psb_lit = 0x58, psb_payload_size = 0x5C, psb_payload = 0x60;

// Runs the burst whose list, payload, lit switch and radius factor all come from one descriptor.
// The angle ranges are a separate block of four halfwords: yaw minimum and range, then pitch
// minimum and range.
class DescriptorBurst : public SpriteListBurst {
protected:
    static constexpr vaddr angles = 0x80600380;
    void SetUp() override {
        SpriteListBurst::SetUp();
        // The base class has already written this record in the layout of the other burst, so it
        // is wiped before the descriptor's own fields go in. A field that a test does not write is
        // therefore zero.
        clear(record, 0x100);
        write_u32(record + 0x00, 2);
        write_f32(record + psb_size_min, 2.0f);
        write_f32(record + psb_factor, 0.5f);
        write_u32(record + psb_ids, ids);
        write_u32(record + psb_scales, scales);
        write_u32(record + psb_n, 3);
        clear(angles, 8);
    }
};

TEST_F(DescriptorBurst, TheLitBitGivesLightsAndFlag800) {
    for (uint8_t lit : {0, 1}) {
        SCOPED_TRACE(int{lit});
        records.clear();
        // The loop at the end looks at every recorded spawn, so the calls of the previous case
        // have to go as well as the particles.
        neighbours.clear_calls();
        write_u8(record + psb_lit, lit);
        call(game::particle_burst_dir, record, angles, 0x1FEu, 4u);
        ASSERT_EQ(particles().size(), 2u);
        for (const auto& p : particles()) {
            EXPECT_EQ(word(p, ptl::flags.offset), lit ? 0x129E9u : 0x121E9u);
            EXPECT_EQ(static_cast<int8_t>(p[ptl::draw_callback.offset]), -1);
            // The size depends on which entry was drawn. Reading it back from the particle lets
            // the factor be checked without knowing the pick.
            const float size = real(p, ptl::width.offset);
            EXPECT_EQ(real(p, ptl::radius.offset), 0.5f * size);
        }
        for (const auto& c : neighbours.calls_to(game::fn::particle_spawn)) EXPECT_EQ(c.u32("light_sets"), lit ? 3u : 0u);
    }
}

TEST_F(DescriptorBurst, ThePayloadReachesOnlyParticlesThatWereMade) {
    // This time the first spawn is refused, so the payload must turn up behind the second particle
    // alone.
    creator(game::fn::particle_spawn.address, ptl::size, {0});
    for (uint32_t i = 0; i < 4; i++) write_u8(payload + i, static_cast<uint8_t>(0x50 + i));
    write_u32(record + psb_payload_size, 4);
    write_u32(record + psb_payload, payload);
    call(game::particle_burst_dir, record, angles, 0x1FEu, 4u);
    const auto& made = answers[game::fn::particle_spawn.address];
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0], 0u);
    // Console memory is big-endian, so the bytes 0x50 to 0x53 read back as one word in the order
    // they were written.
    EXPECT_EQ(read_u32(made[1] + game::particle::payload), 0x50515253u);
    EXPECT_EQ(neighbours.calls_to(game::fn::particle_spawn).at(1).u32("payload"), 4u) << "the payload size";
}

TEST_F(DescriptorBurst, TheFloorTestAndTheBounceComeRightAfterTheAngles) {
    write_u32(record + 0x00, 1);
    write_f32(record + 0x38, 0.5f);  // floor-hit chance
    write_u8(record + 0x59, 7);      // floor-hit handler
    write_f32(record + 0x3C, 0.25f);  // bounce minimum, range
    write_f32(record + 0x40, 2.0f);
    // The chance is 0.5: a draw of 0.25 hits the floor and one of 0.75 misses. The bounce is drawn
    // in both cases and stays 0.25 + 0.5 x 2 = 1.25, so its place in the draw order does not
    // depend on the outcome.
    for (const float floor_draw : {0.25f, 0.75f}) {
        SCOPED_TRACE(floor_draw);
        records.clear();
        // The recorder gathers the order over all bursts, so it is emptied before the order of
        // this one is compared.
        draws->clear();
        draws->script_unit({floor_draw, 0.5f});
        call(game::particle_burst_dir, record, angles, 0x1FEu, 4u);
        ASSERT_EQ(particles().size(), 1u);
        const auto& p = particles()[0];
        const bool hit = floor_draw < 0.5f;
        EXPECT_EQ(p[ptl::motion.offset], hit ? 13u : 8u);
        EXPECT_EQ(p[ptl::landing.offset], hit ? 7u : 0u);
        EXPECT_EQ(real(p, ptl::rebound.offset), 0.5f * 2.0f + 0.25f);
        // Count; yaw, pitch, the floor test, the bounce, three turns, speed,
        // two spins, gravity, life, the entry, the size.
        EXPECT_EQ(draws->order(), "U" "UURRRRRRRRRUUR");
    }
}

// Every field from its own place of the descriptor and the angle ranges,
// every draw to its own field: yaw and pitch apart, a start offset, the
// spins' J, gravity, life and the collision block.
TEST_F(DescriptorBurst, TheDrawsLandInTheirFields) {
    write_u32(record + 0x00, 1);
    game::write_vec3(rdram, record + 0x08, {100.0f, 200.0f, 300.0f});
    put_f(record + 0x14, 10.0f);  // speed minimum, range
    put_f(record + 0x18, 4.0f);
    put_f(record + 0x1C, -3.0f);  // gravity
    put_f(record + 0x20, 2.0f);
    put_h(record + 0x24, 30);  // life
    put_h(record + 0x26, 10);
    // The size minimum of 2.0 comes from SetUp: (2.0 + 0.5 x 1.0) x 3 gives the expected width of
    // 7.5 for the third entry.
    put_f(record + 0x2C, 1.0f);  // size range
    put_f(record + 0x30, 6.0f);  // spin J
    write_u32(record + 0x34, 0x80600300u);
    put_f(record + 0x3C, 0.25f);  // bounce
    put_f(record + 0x40, 2.0f);
    put_f(record + 0x54, 50.0f);  // start offset
    put_h(angles + 0, 40);
    put_h(angles + 2, 20);
    put_h(angles + 4, 20);
    put_h(angles + 6, 6);
    // u32: count, yaw, pitch, life, entry; units: the floor test, the
    // bounce, three turns, speed, two spins, gravity, size.
    draws->script_u32({0, 7, 3, 4, 2});
    // The floor test sees 0.9 against a chance of zero and fails. The bounce is 0.25 + 0.5 x 2 =
    // 1.25 and the speed 10 + 0.5 x 4 = 12.
    draws->script_unit({0.9f, 0.5f, 0.25f, 0.5f, 0.75f, 0.5f, 0.75f, 0.25f, 0.5f, 0.5f});
    call(game::particle_burst_dir, record, angles, 0x1FEu, 4u);
    ASSERT_EQ(particles().size(), 1u);
    const auto& p = particles()[0];
    const game::Vec3 v = direction(47, 23, 12.0f), out = direction(47, 23, 50.0f);
    EXPECT_EQ((std::vector<float>{real(p, ptl::velocity), real(p, ptl::velocity + 4), real(p, ptl::velocity + 8)}),
              (std::vector<float>{v.x, v.y, v.z}));
    EXPECT_EQ((std::vector<float>{real(p, ptl::position), real(p, ptl::position + 4), real(p, ptl::position + 8)}),
              (std::vector<float>{100.0f + out.x, 200.0f + out.y, 300.0f + out.z}));
    EXPECT_EQ((std::vector<float>{real(p, ptl::angles), real(p, ptl::angles + 4), real(p, ptl::angles + 8)}),
              (std::vector<float>{90.0f, 180.0f, 270.0f}));
    EXPECT_EQ((std::vector<float>{real(p, ptl::spin), real(p, ptl::spin + 4), real(p, ptl::spin + 8)}),
              (std::vector<float>{3.0f, 0.0f, -3.0f}));
    EXPECT_EQ(real(p, ptl::gravity.offset), -2.0f);
    EXPECT_EQ(half(p, ptl::life.offset), 34);
    EXPECT_EQ(half(p, ptl::sprite.offset), 33);
    EXPECT_EQ(real(p, ptl::width.offset), 3.0f * 2.5f);
    EXPECT_EQ(real(p, ptl::rebound.offset), 1.25f);
    EXPECT_EQ(neighbours.calls_to(game::fn::particle_spawn).at(0).address("contact"), 0x80600300u);
    EXPECT_EQ(draws->unused(), 0u);
}

// Here the count is drawn before the list is looked at, so one draw is spent. The list form
// returns before drawing at all; the entry draw, which is reduced by the list length, is reached
// in neither.
TEST_F(DescriptorBurst, AnEmptyListSpawnsNothingWithoutDividing) {
    write_u32(record + psb_n, 0);
    call(game::particle_burst_dir, record, angles, 0x1FEu, 4u);
    EXPECT_TRUE(particles().empty());
    EXPECT_EQ(draws->order(), "U") << "only the count";
}

} // namespace sprite_list_bursts_test

namespace surface_spray_test {

namespace ptl = game::particle_template;

// Particles thrown off a surface: along the prepared cone, from the origin,
// with their fixed flags; nothing, and no draw, off a degenerate triangle.
class SurfaceSpray : public PieceBurstFixture {
protected:
    void SetUp() override {
        PieceBurstFixture::SetUp();
        creator(game::fn::particle_spawn_simple.address, ptl::size);
        write_u32(ids, 9);
        write_f32(scales, 2.0f);
        write_u32(record + 0x00, 2);
        game::write_vec3(rdram, record + 0x08, {5.0f, 6.0f, 7.0f});
        game::write_vec3(rdram, record + 0x14, {0.0f, 1.0f, 0.0f});
        // Three corners of x, y, z: (0,0,0), (100,0,0) and (0,0,100). The triangle lies flat in y
        // = 0, so the cone's axis runs along y and the expected velocities can be read off
        // directly.
        const int16_t corners[9] = {0, 0, 0, 100, 0, 0, 0, 0, 100};
        for (uint32_t i = 0; i < 9; i++) put_h(record + 0x20 + 2 * i, corners[i]);
        put_f(record + 0x38, 0.5f);  // speed
        put_f(record + 0x4C, 1.5f);  // size
    }
};

TEST_F(SurfaceSpray, ParticlesLeaveAlongTheSurfaceFromTheOrigin) {
    watch_cone_routines();
    call(game::surface_particle_spray, record, ids, scales, 1u, 0x1FEu, 6u);
    // The argument is the number of particles, so the cone routines must have been reached for
    // both of them.
    EXPECT_EQ(cone_routines_reached(), surface_cone_routines(2));
    const auto& made = records[game::fn::particle_spawn_simple.address];
    ASSERT_EQ(made.size(), 2u);
    for (const auto& c : neighbours.calls_to(game::fn::particle_spawn_simple)) {
        EXPECT_EQ(c.words({"light_sets", "light_word", "payload", "tag", "group"}),
                  (std::vector<uint32_t>{3, 255, 0, 0xFE, 6}));
    }
    for (const auto& p : made) {
        EXPECT_EQ(word(p, ptl::flags.offset), 0x29E8u);
        EXPECT_EQ(real(p, ptl::position + 4), 6.0f);
        EXPECT_FLOAT_EQ(real(p, ptl::velocity + 4), 500.0f) << "the cone's 1000-long axis at speed 0.5";
        EXPECT_EQ(half(p, ptl::sprite.offset), 9);
        EXPECT_EQ(real(p, ptl::width.offset), 3.0f);
    }
    // Count; per particle speed, the cone's angle and radius, three turns,
    // the entry, the size, two spins, gravity, life.
    EXPECT_EQ(draws->order(), "U" "RURRRRURRRRU" "RURRRRURRRRU");

    // With a spread, at an angle where polar_to_xz gives x and z apart: the
    // sideways offset is in-plane (-z here) times x plus edge (-x) times z.
    records.clear();
    // One particle with a spread of 10. The radius draw 0.5 makes that 5, and the speed is 0.5 +
    // 0.25 x 2 = 1.0, so the 1000-long axis comes through unscaled.
    write_u32(record + 0x00, 1);
    put_f(record + 0x34, 10.0f);
    put_f(record + 0x3C, 2.0f);  // speed range
    put_f(record + 0x40, -3.0f);  // gravity
    put_f(record + 0x44, 2.0f);
    put_h(record + 0x48, 30);  // life
    put_h(record + 0x4A, 10);
    put_f(record + 0x50, 1.0f);  // size range
    put_f(record + 0x54, 6.0f);  // spin J
    // u32: count, angle, entry, life; units: speed, radius, three turns,
    // size, two spins, gravity.
    draws->script_u32({0, 20, 0, 4});
    draws->script_unit({0.25f, 0.5f, 0.25f, 0.5f, 0.75f, 0.5f, 0.75f, 0.25f, 0.5f});
    call(game::surface_particle_spray, record, ids, scales, 1u, 0x1FEu, 6u);
    ASSERT_EQ(records[game::fn::particle_spawn_simple.address].size(), 1u);
    const auto& p = records[game::fn::particle_spawn_simple.address][0];
    // The expected sideways offset is computed by the game's own polar_to_xz with the drawn angle
    // 20 and radius 5, writing its two results into a small frame on the game's stack.
    game::StackFrame f(rdram, &ctx, 8);
    call(game::polar_to_xz, 20u, game::float_bits(5.0f), f.at(0), f.at(4));
    const float x = read_f32(f.at(0)), z = read_f32(f.at(4));
    // Guards the test itself: were x and z nearly equal in size, a spray that swapped them would
    // still meet the tolerances below.
    ASSERT_GT(std::abs(std::abs(x) - std::abs(z)), 1.0f);
    EXPECT_NEAR(real(p, ptl::velocity), -z, 1e-3f);
    EXPECT_FLOAT_EQ(real(p, ptl::velocity + 4), 1000.0f);
    EXPECT_NEAR(real(p, ptl::velocity + 8), -x, 1e-3f);
    EXPECT_EQ(real(p, ptl::spin), 3.0f);
    EXPECT_EQ(real(p, ptl::spin + 8), -3.0f);
    EXPECT_EQ(real(p, ptl::gravity.offset), -2.0f);
    EXPECT_EQ(half(p, ptl::life.offset), 34);
    EXPECT_EQ(real(p, ptl::width.offset), 2.0f * 2.0f);
    EXPECT_EQ(draws->unused(), 0u);
    put_f(record + 0x34, 0.0f);

    draws->clear();
    records.clear();
    // Moves the third corner onto the second, (100,0,0), so the triangle has no area and no
    // surface direction. The spray must then leave before even the count is drawn.
    put_h(record + 0x20 + 12, 100);
    put_h(record + 0x20 + 16, 0);
    call(game::surface_particle_spray, record, ids, scales, 1u, 0x1FEu, 3u);
    EXPECT_EQ(draws->order(), "");
    EXPECT_EQ(records[game::fn::particle_spawn_simple.address].size(), 0u);
}

} // namespace surface_spray_test
