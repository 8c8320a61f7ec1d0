// Spark flashes and the room spark generator over the game's random
// generator, with recording fakes of the streak burst, the templated effect
// and the light: where each byte of the combined record goes, the interval
// and the draws of each firing, and empty points that never spark.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "game/attach_effects/sparks.h"
#include "game/characters/character_frame.h"
#include "game/gfx/leaf_maths.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/effects/template_effects.h"
#include "game/lights/light_controllers.h"

namespace sparks_test {

using game::vaddr;
namespace rs = game::room_sparks;

// Drives the spark flash and the room generator against fakes that copy what they are handed. A
// flash record is split between a streak burst and an effect template, and the generator counts
// down, picks one of the planted points, makes both of those and a light, and draws its next
// interval. The fakes store raw bytes during the call, and the tests rebuild big-endian fields
// from them. SetUp clears all the points and the countdown, so a test starts with no usable point
// and a generator that fires on its first update.
class SparksTest : public test::GameFixture {
protected:
    static constexpr vaddr record = 0x80600000, generator = 0x80610000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        // The generator's countdown drops by this tick count, so a value of 1 makes each update
        // worth one step.
        write_u32(game::character_frame::frame_ticks, 1);
        // 480 bytes are three groups of ten points, 16 bytes apart, the layout that point() writes
        // into. A cleared point counts as empty.
        for (uint32_t i = 0; i < 480; i += 4) write_u32(rs::flash_points + i, 0);
        neighbours.fake(game::fn::class83_effect_burst, [this](uint8_t* r, recomp_context* c) {
            bursts.push_back(bytes(r, neighbours.last(game::fn::class83_effect_burst).address("burst"), 72));
        });
        neighbours.fake(game::fn::effect_from_template_std, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::effect_from_template_std);
            templates.push_back(bytes(r, received.address("source"), 112));
            kinds.push_back(received.u32("kind"));
        });
        // The light record and the point live in the caller's frame: read
        // them while the call runs.
        neighbours.fake(game::fn::light_at_position, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::light_at_position);
            lights.push_back({bytes(r, received.address("templ"), 4), bytes(r, received.address("position"), 12)});
        });
        for (uint32_t i = 0; i < 0x30; i += 4) write_u32(generator + i, 0);
        // The interval is the shortest plus a draw modulo spread + 1, here 20 + draw % 51, which
        // includes both 20 and 70.
        write_u16(generator + rs::shortest, 20);
        write_u16(generator + rs::spread, 50);
        write_u8(generator + rs::tag, 0x21);
        write_u8(generator + rs::group, 1);
    }

    static std::vector<uint8_t> bytes(uint8_t* r, vaddr at, uint32_t n) {
        std::vector<uint8_t> out(n);
        game::read_bytes(r, at, out.data(), n);
        return out;
    }
    void point(uint32_t group, uint32_t index, game::Vec3 p) {
        game::write_vec3(rdram, rs::flash_points + 160 * group + 16 * index, p);
    }
    // Read as signed, because a stored 0xFFFF means -1 and the generator fires on values below
    // zero.
    int16_t countdown() { return static_cast<int16_t>(read_u16(generator + rs::countdown)); }

    std::optional<test::RandomDraws> draws;
    std::vector<std::vector<uint8_t>> bursts, templates;
    std::vector<uint32_t> kinds;
    struct Light {
        std::vector<uint8_t> record, point;
        uint32_t word(uint32_t i) const {
            return uint32_t{point[4 * i]} << 24 | point[4 * i + 1] << 16 | point[4 * i + 2] << 8 | point[4 * i + 3];
        }
    };
    std::vector<Light> lights;
};

TEST_F(SparksTest, TheFlashSplitsItsRecordIntoTheStreakBurstAndTheTemplate) {
    // The byte at each offset is the offset plus one, so a copied byte tells where it came from:
    // 0x0D in the burst came from 0x0C. The offsets checked below hold no zero, so a 0 in the
    // output was put there by the routine.
    for (uint32_t i = 0; i < game::spark_flash_record::size; i++) write_u8(record + i, static_cast<uint8_t>(i + 1));
    call(game::spark_flash_burst, record, 0x33u);
    ASSERT_EQ(bursts.size(), 1u);
    ASSERT_EQ(templates.size(), 1u);
    const auto& b = bursts[0];
    const auto& t = templates[0];
    auto r = [](uint32_t offset) { return static_cast<uint8_t>(offset + 1); };
    // The record begins with the origin and the burst with the count, so the two swap places:
    // bytes 0x0C to 0x0F move to the front and the origin follows at 4. From 0x10 on the offsets
    // agree, apart from the cleared byte 0x31 and the last one, since record byte 0x47 belongs to
    // the template.
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(b[i], r(0x0C + i)) << "count " << i;
    for (uint32_t i = 0; i < 12; i++) EXPECT_EQ(b[4 + i], r(i)) << "origin " << i;
    for (uint32_t i = 0x10; i < 0x47; i++) EXPECT_EQ(b[i], i == 0x31 ? 0 : r(i)) << "burst byte " << i;
    EXPECT_EQ(b[0x47], 0);
    // Pairs are template offset, then record offset. Longer runs are checked at their first and
    // last byte, such as 0x00 and 0x07 from 0x4C and 0x53. The final two show the origin being
    // copied a second time, into the template.
    const std::pair<uint32_t, uint32_t> moved[] = {{0x1D, 0x47}, {0x08, 0x48}, {0x09, 0x49}, {0x00, 0x4C}, {0x07, 0x53},
                                                   {0x0A, 0x54}, {0x0C, 0x58}, {0x13, 0x5F}, {0x14, 0x60}, {0x1A, 0x66},
                                                   {0x1B, 0x67}, {0x1C, 0x68}, {0x28, 0x6C}, {0x2F, 0x73}, {0x1E, 0x74},
                                                   {0x22, 0x78}, {0x24, 0x7C}, {0x58, 0x80}, {0x60, 0x84}, {0x63, 0x87},
                                                   {0x30, 0x00}, {0x3B, 0x0B}};
    for (const auto& [to, from] : moved) EXPECT_EQ(t[to], r(from)) << "template byte " << to;
    for (uint32_t i = 0x48; i < 0x58; i++) EXPECT_EQ(t[i], 0) << "cleared float " << i;
    EXPECT_EQ(kinds[0], r(0x88));
    const auto calls = neighbours.calls_to(game::fn::effect_from_template_std);
    EXPECT_EQ(calls[0].u32("tag"), 0x33u);
    EXPECT_EQ(calls[0].u32("group"), 0u);
}

TEST_F(SparksTest, TheGeneratorFiresOnceItsCountdownGoesBelowZero) {
    // One tick brings this to exactly 0, which does not fire; the next brings it to -1, which
    // does. The interval is drawn even when the chosen point is empty, so the generator waits
    // again before another try.
    write_u16(generator + rs::countdown, 1);
    call(game::room_sparks_update, generator);
    EXPECT_EQ(draws->order(), "") << "1 - 1 is not below 0";
    EXPECT_EQ(countdown(), 0);
    call(game::room_sparks_update, generator);
    EXPECT_EQ(draws->order(), "UUU") << "an empty point: group, index and the next interval";
    EXPECT_TRUE(bursts.empty());
    EXPECT_TRUE(neighbours.count(game::fn::light_at_position) == 0);
}

TEST_F(SparksTest, AFiringSparksTheChosenPointWithAWhiteLight) {
    point(2, 4, {100.75f, -20.5f, 3.0f});
    point(1, 4, {100.0f, 0.0f, 3.0f});  // one coordinate 0: never used
    // The draws 5 and 14 pick group 2 and index 4, as 5 % 3 and 14 % 10. The last three give the
    // light's 13 % 11 + 5 = 7, its strength 200 % 156 + 100 = 144 and the next countdown 20 + 9 =
    // 29. The single unit draw sets the width, 0.5 × 150 + 196 = 271.
    draws->script_u32({5, 14, 7, 0, 0, 1, 13, 200, 9});
    draws->script_unit({0.5f});
    call(game::room_sparks_update, generator);
    EXPECT_EQ(draws->order(), "UUUURUUUUU");
    ASSERT_EQ(bursts.size(), 1u);
    const auto& b = bursts[0];
    EXPECT_EQ(b[0] << 8 | b[1], 10);
    EXPECT_EQ(b[2] << 8 | b[3], 30);
    EXPECT_EQ(b[0x30], 9);
    EXPECT_EQ(b[0x36] << 8 | b[0x37], 0x1601);
    const auto& t = templates[0];
    EXPECT_EQ(t[0x0A] << 8 | t[0x0B], 8) << "7 % 3 + 7";
    EXPECT_EQ(t[0x58] << 24 | t[0x59] << 16 | t[0x5A] << 8 | t[0x5B], 0x0E01 + 0x80);
    const uint32_t width = uint32_t{t[0x28]} << 24 | t[0x29] << 16 | t[0x2A] << 8 | t[0x2B];
    EXPECT_EQ(width, game::float_bits(0.5f * 150.0f + 196.0f));
    EXPECT_EQ(kinds[0], 1u);
    const auto calls = neighbours.calls_to(game::fn::light_at_position);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0].record[0], 3);
    EXPECT_EQ(lights[0].record[2] << 8 | lights[0].record[3], 13 % 11 + 5);
    // The light takes whole-number coordinates, cut towards zero: 100.75 becomes 100 and -20.5
    // becomes -20, where rounding down would give -21.
    EXPECT_EQ(lights[0].word(0), 100u);
    EXPECT_EQ(static_cast<int32_t>(lights[0].word(1)), -20);
    EXPECT_EQ(calls[0].u32("strength"), 200u % 156 + 100);
    EXPECT_EQ(calls[0].u32("red"), 255u);
    EXPECT_EQ(calls[0].u32("tag"), 0x21u);
    EXPECT_EQ(calls[0].u32("group"), 1u);
    EXPECT_EQ(countdown(), 20 + 9 % 51);
}

TEST_F(SparksTest, TheIntervalIsAlwaysTwentyToSeventyTicks) {
    // Both start outside the possible range, so the first firing replaces them.
    int16_t low = 1000, high = -1000;
    for (uint64_t seed = 1; seed <= 500; seed++) {
        write_u64(game::rand_state, seed * 0x9E3779B9ull);
        // Set back to -1 for every seed so that each update fires at once. The points are all
        // empty, so the seed matters only through the three draws, and the fixed seeds make the
        // run repeatable. Meeting both 20 and 70 shows that the two ends can be reached.
        write_u16(generator + rs::countdown, 0xFFFF);
        call(game::room_sparks_update, generator);
        low = std::min(low, countdown());
        high = std::max(high, countdown());
    }
    EXPECT_EQ(low, 20);
    EXPECT_EQ(high, 70);
}

} // namespace sparks_test
