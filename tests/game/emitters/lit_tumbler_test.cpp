// The lit tumbler on the real lit display-list effect, heap, lights and
// matrices: the template and tail its spawn builds (its one random draw
// picks the look), the fade, gravity and per-tick drag of its motion, and
// its scaled matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "game/attach_effects/lit_effects.h"
#include "game/characters/character_frame.h"
#include "game/effects/particles.h"
#include "game/emitters/lit_tumbler.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace lit_tumbler_test {

using game::vaddr;
namespace lt = game::lit_tumbler;
namespace le = game::lit_dl_effect;

// Spawns tumblers through the real routines and reads the resulting object's memory, then steps
// its motion or builds its matrix. SetUp enters the routines, plants the maths, takes over the
// random draws, starts the heap and writes the look tables and the argument vectors, all of which
// a spawn relies on. The frame's ticks, time and inverse are globals shared by every object, so a
// test sets them before the motion call they are meant for. The expected numbers follow from the
// vectors in args and the defaults of the spawn helper.
class LitTumblerTest : public test::GameFixture {
protected:
    static constexpr vaddr args = 0x80600000, out = 0x80610000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        // The index of the last view, not a count: 1 means two views, and the spawn makes a light
        // array for each.
        write_u32(game::particle_globals::last_view_index, 1);
        write_u32(game::character_frame::frame_ticks, 1);
        write_f32(game::character_frame::frame_time, 1.0f);
        write_f32(game::character_frame::frame_time_inverse, 1.0f);
        write_u32(game::lit_tumbler_data::looks, 0x11);
        write_u32(game::lit_tumbler_data::looks + 4, 0x22);
        write_u32(game::lit_tumbler_data::looks_paired, 0x33);
        // Wider than a byte, so that the object's look shows only the low byte, 0x44, being kept.
        write_u32(game::lit_tumbler_data::looks_paired + 4, 0x144);
        // Four vectors in a row, 12 bytes each: position, angles, velocity and spin. No value
        // repeats, so a field filled from the wrong place shows up.
        const float values[] = {1, 2, 3, 10, 20, 30, 4, 5, 6, 0.5f, 0.25f, 0.125f};
        for (uint32_t i = 0; i < 12; i++) write_f32(args + 4 * i, values[i]);
    }

    // Passes the four vectors by address and the scalars by value, floats as their bits. The
    // result is the new object's address, or 0 when none could be made.
    vaddr spawn(uint8_t paired, float scale = 2.0f, float gravity = -1.0f, float drag = 0.9f, int16_t life = 40) {
        return U32(call(game::lit_tumbler_spawn, args, args + 12, game::float_bits(scale), args + 24, args + 36,
                        game::float_bits(gravity), game::float_bits(drag), 9u, static_cast<uint32_t>(life),
                        uint32_t{paired}, 4u, 0xFFu, 0u));
    }

    // Optional because it is built on the neighbours during SetUp, not together with the fixture.
    std::optional<test::RandomDraws> draws;
};

TEST_F(LitTumblerTest, SpawnBuildsTheTemplateAndTheMotionTail) {
    struct Case {
        uint8_t paired;
        uint32_t drawn;
        uint8_t look;
    };
    // The parity of the draw picks one of two looks and a non-zero paired picks the second table:
    // 7 is odd and gives 0x22, while 9 with paired 2 gives the second paired look.
    const Case cases[] = {{0, 6, 0x11}, {0, 7, 0x22}, {1, 8, 0x33}, {2, 9, 0x44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.paired});
        draws->script_u32({c.drawn});
        draws->clear();
        const vaddr e = spawn(c.paired);
        ASSERT_NE(e, 0u);
        // The order holds a single letter: the spawn made one draw.
        EXPECT_EQ(draws->order(), "U");
        EXPECT_EQ(read_u8(e + game::listed_object::class_no), le::class_85);
        EXPECT_EQ(read_u8(e + 0x16), c.look);
        const uint8_t head[] = {9, 1, 1, 1, 0, 40};
        for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(read_u8(e + 0x10 + i), head[i]) << i;
        EXPECT_EQ(read_u32(e + 0x1C), 0x00220205u);
        EXPECT_EQ(read_u32(e + 0x20), 0x00040600u);
        EXPECT_EQ(read_u32(e + 0x30), 32u);
        EXPECT_EQ(read_u8(e + 0x35), 7);
        EXPECT_EQ(read_u32(e + 0x38), 0xFFFFFFFFu);
        EXPECT_EQ(read_u32(e + 0x3C), 0xFFFFFFFFu);
        EXPECT_EQ(read_u8(e + 0x45), 2);
        EXPECT_EQ(read_f32(e + le::position + 8), 3.0f);
        EXPECT_EQ(read_u32(e + le::lights), lt::lights);
        EXPECT_NE(read_u32(e + le::light_arrays + 4), 0u) << "a light array for each of the two views";
        EXPECT_EQ(read_u32(e + le::light_arrays + 8), 0u);
        EXPECT_EQ(read_u32(e + le::extra), 255u);
        // The fade covers the last 12 ticks with a step of 255 / 12, cut to 21.
        EXPECT_EQ(read_u16(e + lt::fade_start), 12);
        EXPECT_EQ(read_u16(e + lt::fade_start + 2), 0);
        EXPECT_EQ(read_u32(e + lt::fade_step), 21u);
        EXPECT_EQ(read_f32(e + lt::angles + 4), 20.0f);
        EXPECT_EQ(read_f32(e + lt::scale), 2.0f);
        EXPECT_EQ(read_f32(e + lt::velocity), 4.0f);
        EXPECT_EQ(read_f32(e + lt::spin + 8), 0.125f);
        EXPECT_EQ(read_f32(e + lt::gravity), -1.0f);
        EXPECT_EQ(read_f32(e + lt::drag), 0.9f);
    }
    // From here on no object can be created, so this has to follow the cases above.
    neighbours.fake(game::fn::object_create, 0);  // object_create: the object heap is full
    EXPECT_EQ(spawn(0), 0u);
}

TEST_F(LitTumblerTest, MotionFallsDragsPerTickAndSpins) {
    // A frame time and an inverse that are neither 1 nor each other's
    // reciprocal, so that every factor of each step is seen.
    write_f32(game::character_frame::frame_time, 0.5f);
    write_f32(game::character_frame::frame_time_inverse, 3.0f);
    const vaddr e = spawn(0, 1.0f, 0.0f, 0.9f);
    // Overwrites the spawned velocity with simple numbers. With gravity 0 and two ticks of drag
    // 0.9, x and z both become 0.9 x 0.9 = 0.81.
    game::write_vec3(rdram, e + lt::velocity, {1, 0, 1});
    write_u32(game::character_frame::frame_ticks, 2);
    EXPECT_EQ(call(game::lit_tumbler_motion, e), 1u);
    const game::Vec3 v = game::read_vec3(rdram, e + lt::velocity);
    EXPECT_FLOAT_EQ(v.x, 0.81f);
    EXPECT_FLOAT_EQ(v.z, 0.81f);
    // (1 + 0.5 x (0.81 - 1) x 3 x 0.5) x 0.5 from x = 1.
    EXPECT_FLOAT_EQ(read_f32(e + le::position), 1.0f + 0.42875f) << "the old speed and half the change";
    EXPECT_FLOAT_EQ(read_f32(e + lt::angles + 8), 30.0625f) << "the spin times the frame time";

    // Gravity adds to y by the frame time, and the drag damps it too.
    const vaddr f = spawn(0, 1.0f, -10.0f, 0.5f);
    game::write_vec3(rdram, f + lt::velocity, {0, 0, 0});
    write_u32(game::character_frame::frame_ticks, 1);
    call(game::lit_tumbler_motion, f);
    // Gravity comes first, 0 - 10 x 0.5 = -5, and the drag then halves it. Damping before the
    // gravity would leave -5.
    EXPECT_FLOAT_EQ(read_f32(f + lt::velocity + 4), -2.5f);
    // (0 + 0.5 x -2.5 x 3 x 0.5) x 0.5 from y = 2.
    EXPECT_FLOAT_EQ(read_f32(f + le::position + 4), 2.0f - 0.9375f);

    // Without frame time nothing moves.
    write_f32(game::character_frame::frame_time, 0.0f);
    // The inverse goes to 0 along with the frame time, and the position must stay at the 1.0625
    // reached above.
    write_f32(game::character_frame::frame_time_inverse, 0.0f);
    call(game::lit_tumbler_motion, f);
    EXPECT_FLOAT_EQ(read_f32(f + le::position + 4), 1.0625f);
}

TEST_F(LitTumblerTest, TheFadeActsInTheLastTwelveTicks) {
    struct Case {
        int16_t life;
        uint8_t alpha;
    };
    // Below 12 the alpha is life x 21: 6 gives 126 and 11 gives 231. At 12 the same product would
    // be 252, so the 255 there shows that the fade has not yet begun.
    const Case cases[] = {{6, 126}, {11, 231}, {12, 255}, {40, 255}};
    for (const Case& c : cases) {
        const vaddr e = spawn(0);
        write_u16(e + le::life, static_cast<uint16_t>(c.life));
        call(game::lit_tumbler_motion, e);
        EXPECT_EQ(read_u8(e + le::alpha), c.alpha) << c.life;
    }
}

// Angles off every axis, so that each of the nine rotation elements is
// non-zero and must come out scaled.
TEST_F(LitTumblerTest, TheMatrixScalesTheRotationAndKeepsThePosition) {
    constexpr vaddr rotation = 0x80620000;
    const float angles[3] = {30.0f, 45.0f, 60.0f};
    // Replaces the angles the spawn reads, so that the object and the reference rotation below are
    // built from the same three.
    for (uint32_t i = 0; i < 3; i++) write_f32(args + 12 + 4 * i, angles[i]);
    call(game::mtx_from_angles, rotation, game::float_bits(angles[0]), game::float_bits(angles[1]),
         game::float_bits(angles[2]));
    const vaddr e = spawn(0, 2.0f);
    EXPECT_EQ(call(game::lit_tumbler_matrix, out, e), 1u);
    // Reads one element of the console's fixed-point matrix: sixteen signed whole halves, then
    // sixteen unsigned fractions 32 bytes further on. For example -0.5 is stored as whole -1 and
    // fraction 0x8000, giving (-65536 + 32768) / 65536.
    const auto fixed = [&](uint32_t i) {
        const int32_t whole = static_cast<int16_t>(read_u16(out + 2 * i));
        return static_cast<float>(whole * 65536 + read_u16(out + 32 + 2 * i)) / 65536.0f;
    };
    for (uint32_t r = 0; r < 3; r++) {
        for (uint32_t c = 0; c < 3; c++) {
            const float element = read_f32(rotation + 16 * r + 4 * c);
            // Guards the comparison below: an element near 0 would pass whether or not it had been
            // scaled.
            ASSERT_GT(std::fabs(element), 0.1f) << r << c;
            // The reference has rows of four floats, hence the 16 bytes a row. The tolerance
            // leaves room for the fixed-point step of 1 / 65536.
            EXPECT_NEAR(fixed(4 * r + c), 2.0f * element, 1.0e-4f) << r << c;
        }
        EXPECT_EQ(fixed(4 * r + 3), 0.0f) << r;
    }
    // The last row is the spawn position with a 1 after it; a scale applied to it as well would
    // give 2, 4, 6.
    const float translation[4] = {1, 2, 3, 1};
    for (uint32_t c = 0; c < 4; c++) EXPECT_EQ(fixed(12 + c), translation[c]) << c;
}

} // namespace lit_tumbler_test
