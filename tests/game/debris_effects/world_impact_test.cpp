// A shot's world impact over recording trace, sound, burst, particle and
// mark routines: what each shot kind, view count and surface makes, the
// lit-piece descriptor byte for byte, and the puff's sway step.
#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "game/debris_effects/world_impact.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block4/shot_marks.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/vectors.h"
#include "game/collision/segment_test.h"
#include "game/effects/particles.h"
#include "game/hud/trig.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "record_bytes.h"

namespace world_impact_tests {

using game::bits_float;
using game::float_bits;
using game::Vec3;
using game::vaddr;
using Bytes = std::vector<uint8_t>;
namespace wd = game::world_impact_data;

using debris_effect_test::Record;

// Runs the impact routine with its neighbours replaced by recorders. Tests choose what the trace
// meets through trace_hits, trace_object and object_marked, script the draws, call impact() and
// then read what was passed on. Descriptors are copied inside the fakes, because the caller may
// reuse their memory after the call.
class WorldImpactTest : public test::GameFixture {
protected:
    // The odd triangle address means its data has to be moved in a way that needs no alignment;
    // the halfword 0xBEEF must still arrive whole at the mark routine.
    static constexpr vaddr point = 0x80600000, direction = 0x80600010, triangle = 0x80600021;  // unaligned
    // What the particle fake returns. The impact writes the puff's sway block into this object
    // afterwards.
    static constexpr vaddr puff = 0x80680000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        draws.emplace(neighbours);
        // Stands in for the world trace. A miss answers 0 and writes nothing. A hit clears the 18
        // bytes of the struck triangle, puts 0x1234 in front, sets the meeting point to (7, 8, 9)
        // and names the struck object. These values differ from the caller's point and triangle,
        // so a test can tell which of the two a mark used.
        neighbours.fake(game::fn::col_segment_test, [this](uint8_t* r, recomp_context* x) {
            const test::DeclaredCall received = neighbours.last(game::fn::col_segment_test);
            trace_start = {received.f32("x"), received.f32("y"), received.f32("z")};
            if (!trace_hits) {
                x->r2 = 0;
                return;
            }
            for (uint32_t i = 0; i < 18; i++) game::write_u8(r, received.address("out_vertices") + i, 0);
            game::write_u16(r, received.address("out_vertices"), 0x1234);
            for (uint32_t i = 0; i < 3; i++) game::write_f32(r, game::arg_word(r, x, 8 + i), 7.0f + i);
            game::write_u32(r, received.address("out_object"), U32(trace_object));
            x->r2 = 1;
        });
        // A negative index stands for the static world and passes whatever object_marked says; a
        // real object passes only when the test has marked it.
        neighbours.fake(game::fn::dbobj_flag_test, [this](uint8_t*, recomp_context* x) {
            x->r2 = static_cast<int32_t>(neighbours.last(game::fn::dbobj_flag_test).u32("index")) < 0 || object_marked;
        });
        neighbours.fake(game::fn::sound_play_at_position);
        neighbours.fake(game::fn::sound_play_3d_impl);
        neighbours.fake(game::fn::lit_piece_burst, [this](uint8_t* r, recomp_context* x) {
            pieces.resize(wd::lit_piece_descriptor_size);
            game::read_bytes(r, neighbours.last(game::fn::lit_piece_burst).address("burst"), pieces.data(), pieces.size());
        });
        // Fixed angles, so that tests can look for 90 and -15 in the particle without any
        // trigonometry.
        neighbours.fake(game::fn::angles_from_vector, [this](uint8_t* r, recomp_context* x) {
            const test::DeclaredCall received = neighbours.last(game::fn::angles_from_vector);
            game::write_f32(r, received.address("yaw"), 90.0f);
            game::write_f32(r, received.address("pitch"), -15.0f);
        });
        neighbours.fake(game::fn::particle_spawn_simple, [this](uint8_t* r, recomp_context* x) {
            particle.resize(124);
            game::read_bytes(r, neighbours.last(game::fn::particle_spawn_simple).address("source"), particle.data(),
                             particle.size());
            x->r2 = puff;
        });
        neighbours.fake(game::fn::surface_kind_decal, [this](uint8_t* r, recomp_context* x) {
            const test::DeclaredCall received = neighbours.last(game::fn::surface_kind_decal);
            mark_point = game::read_vec3(r, received.address("point"));
            mark_triangle_word = game::read_u16(r, received.address("triangle"));
        });
        // The fractions and the negative y show how coordinates are turned into integers. The
        // direction has length 2, so a step back by the raw vector can be told from one by a unit
        // vector.
        game::write_vec3(rdram, point, {100.0f, -50.5f, 3000.75f});
        game::write_vec3(rdram, direction, {0.0f, 0.0f, 2.0f});
        write_bytes(triangle, {0xBE, 0xEF});
        // At a scale of 1 a unit draw below 1 passes the piece chance, so tests get their pieces
        // unless they lower it.
        write_f32(wd::effect_detail_scale, 1.0f);
        write_f32(wd::piece_second_float, 2.5f);
        write_f32(wd::particle_size, 6.0f);
    }

    // Makes one impact with tag 0x31 and group 4. Earlier calls and captured bytes are dropped
    // first, so a case that makes no particle leaves an empty buffer, not the bytes of the case
    // before. Passing 0 for the triangle sends the routine through the trace.
    void impact(vaddr tri, uint32_t kind) {
        neighbours.clear_calls();
        draws->clear();
        particle.clear();
        pieces.clear();
        call(game::func_151D3480, point, direction, tri, kind, 0x31u, 4u);
    }

    size_t calls(vaddr a) const { return neighbours.count(a); }

    std::optional<test::RandomDraws> draws;
    // By default the trace hits the static world, which allows a mark.
    bool trace_hits = true, object_marked = true;
    int32_t trace_object = -1;
    Vec3 trace_start{}, mark_point{};
    uint16_t mark_triangle_word = 0;
    Bytes pieces, particle;
};

// A table over shot kind, number of views and the first draw. An odd first draw asks for a spark
// and an even one for a puff; the remaining draws belong to sounds and particle. The triangle is
// given in each case, so what the trace would meet plays no part here.
TEST_F(WorldImpactTest, WhatEachKindMakes) {
    struct Case {
        const char* name;
        uint32_t kind;
        int32_t views;
        std::vector<uint32_t> u32_draws;  // spark chance first
        size_t positioned, sounds, particles;
        uint32_t sound_id;
    };
    // The view value is the last index, so 0 means one view and 2 means three. Only the low byte
    // of the kind counts: 0x105 behaves as 5. The list of draws is as long as its branch needs,
    // which is why kind 5 has one entry and the two-sound spark has four.
    const Case cases[] = {
        {"kind 6: nothing", 6, 0, {}, 0, 0, 0, 0},
        {"kind 255: nothing", 255, 0, {}, 0, 0, 0, 0},
        {"kind 5: pieces and a mark only", 5, 0, {1}, 0, 0, 0, 0},
        {"kind 5 in the low byte", 0x105, 0, {1}, 0, 0, 0, 0},
        {"kind 0: silent spark", 0, 0, {1, 0}, 0, 0, 1, 0},
        {"kind 1 spark, one view: two sounds", 1, 0, {1, 1, 0, 0}, 1, 1, 1, 262},
        {"kind 1 spark, two views: one sound", 1, 1, {1, 1, 0, 0}, 0, 1, 1, 1114},
        {"kind 1 puff", 1, 0, {2, 0, 0}, 0, 1, 1, 176},
        {"three views: no particle", 2, 2, {1}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_u32(wd::last_view_index, U32(c.views));
        for (uint32_t v : c.u32_draws) draws->script_u32({v});
        impact(triangle, c.kind);
        // A draw left over would mean that the routine took a shorter path than the case
        // describes.
        EXPECT_EQ(draws->unused(), 0u);
        // Kinds from 6 up in the low byte leave before anything is called, the trace included.
        if (c.kind % 256 >= wd::kinds) {
            EXPECT_TRUE(neighbours.calls().empty());
            continue;
        }
        EXPECT_EQ(calls(game::fn::col_segment_test.address), 0u) << "a given triangle skips the trace";
        EXPECT_EQ(calls(game::fn::sound_play_at_position.address), c.positioned);
        EXPECT_EQ(calls(game::fn::sound_play_3d_impl.address), c.sounds);
        EXPECT_EQ(calls(game::fn::particle_spawn_simple.address), c.particles);
        EXPECT_EQ(calls(game::fn::lit_piece_burst.address), 1u);
        EXPECT_EQ(calls(game::fn::surface_kind_decal.address), 1u) << "a given triangle always allows a mark";
        if (c.sounds) { EXPECT_EQ(neighbours.calls_to(game::fn::sound_play_3d_impl)[0].u32("id"), c.sound_id); }
        // The mark gets the caller's own triangle and point. Had the trace run, these would be
        // 0x1234 and 9.
        EXPECT_EQ(mark_triangle_word, 0xBEEF);
        EXPECT_EQ(mark_point.z, 3000.75f);
        EXPECT_EQ(neighbours.calls_to(game::fn::surface_kind_decal)[0].words(
                      {"colour", "lifetime", "lit", "render", "surface", "tag", "group"}),
                  (std::vector<uint32_t>{255, 300, 1, 1, 0, 0x31, 4}));
    }
}

// One view and a spark of kind 1 give both sounds in a single impact, so their arguments can be
// compared side by side.
TEST_F(WorldImpactTest, SoundsTakeWholeUnitsOfThePoint) {
    write_u32(wd::last_view_index, 0);
    // In order: 1 picks the spark, 2 selects the positioned sound 1115, 499 ends up as the 249 in
    // the other sound, and 0 is left for the particle.
    draws->script_u32({1, 2, 499, 0});
    impact(triangle, 1);
    const auto positioned = neighbours.calls_to(game::fn::sound_play_at_position);
    ASSERT_EQ(positioned.size(), 1u);
    // Coordinates are cut toward zero: -50.5 becomes -50, which is 0xFFFFFFCE, where rounding down
    // would give -51. In the same way 3000.75 becomes 3000.
    EXPECT_EQ(test::declared_words(positioned[0], 0, 4), (std::vector<uint32_t>{1115, 100, 0xFFFFFFCE, 3000}));
    EXPECT_EQ(test::declared_words(positioned[0], 4, 12),
              (std::vector<uint32_t>{0x4000, 1200, 800, game::fn::sound_cb_delayed_one_shot.address, 40, 0, 0, 0}));
    const auto sound = neighbours.calls_to(game::fn::sound_play_3d_impl);
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(test::declared_words(sound[0], 0, 4), (std::vector<uint32_t>{0, 262, 26000, 249}));
    EXPECT_EQ(test::declared_words(sound[0], 4, 11), (std::vector<uint32_t>{0, 0, 100, 0xFFFFFFCE, 3000, 500, 800}));
}

// No triangle is given here, so the trace decides. Kind 0 makes no sound, which keeps the draws
// down to the spark chance and one for the particle.
TEST_F(WorldImpactTest, SurfacesMarksAndSparksByWhatWasStruck) {
    struct Case {
        const char* name;
        bool trace_hits;
        int32_t object;
        bool object_marked;
        uint32_t draw;
        bool spark, mark;
    };
    // The draw chooses between spark and puff except on an unmarked object, where the even draw of
    // 2 still gives a spark. The first two rows leave object_marked false to show that the static
    // world does not depend on it. In the last row the object is never reported, because the trace
    // misses.
    const Case cases[] = {
        {"static world, odd draw: spark and mark", true, -1, false, 1, true, true},
        {"static world, even draw: puff and mark", true, -1, false, 2, false, true},
        {"marked object", true, 3, true, 2, false, true},
        {"unmarked object: always a spark, no mark", true, 3, false, 2, true, false},
        {"nothing struck: a puff, no mark", false, 3, true, 2, false, false},
    };
    write_u32(wd::last_view_index, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace_hits = c.trace_hits;
        trace_object = c.object;
        object_marked = c.object_marked;
        draws->script_u32({c.draw, 0});
        impact(0, 0);
        // 3000.75 less the direction's 2 is 2998.75. Starting behind the point lets the trace
        // cross the surface the point lies on.
        EXPECT_EQ(trace_start.z, 2998.75f) << "the trace starts one direction back";
        ASSERT_EQ(particle.size(), 124u);
        // Byte 0x61 of the particle tells the two apart: 8 for a spark, 12 for a puff.
        EXPECT_EQ(particle[0x61], c.spark ? 8 : 12);
        EXPECT_EQ(calls(game::fn::surface_kind_decal.address), c.mark ? 1u : 0u);
        if (c.mark) {
            EXPECT_EQ((std::vector<float>{mark_point.x, mark_point.y, mark_point.z}), (std::vector<float>{7, 8, 9}))
                << "the mark goes where the trace met";
            EXPECT_EQ(mark_triangle_word, 0x1234) << "on the triangle the trace met";
        }
    }
}

// A zero vector has no direction to fly back along, so the spark's particle is left out. A single
// draw is scripted, the chance that picks the spark, and the mark does not depend on the
// direction.
TEST_F(WorldImpactTest, ZeroDirectionSparkMakesNoParticleButAMark) {
    game::write_vec3(rdram, direction, {0, 0, 0});
    write_u32(wd::last_view_index, 0);
    draws->script_u32({1});
    impact(triangle, 0);
    EXPECT_EQ(calls(game::fn::particle_spawn_simple.address), 0u);
    EXPECT_EQ(calls(game::fn::surface_kind_decal.address), 1u);
}

// Kind 5 makes no sound and no particle, which leaves the piece burst alone with the mark. The
// expected record is built field by field and compared whole, so bytes that no line sets, such as
// 0x71, are checked too.
TEST_F(WorldImpactTest, LitPieceDescriptorByteForByte) {
    // The detail shift halves the two counts once per step: 5 and 4 become 2 and 2 at a shift of
    // 1, and 0 and 0 at 3. The burst is still called with zero counts.
    for (uint8_t shift : {0, 1, 3}) {
        SCOPED_TRACE(int(shift));
        write_u8(wd::effect_detail_shift, shift);
        draws->script_u32({1});
        impact(triangle, 5);
        EXPECT_EQ(draws->unused(), 0u);
        Record d(wd::lit_piece_descriptor_size);
        d.u32(0x00, 5 >> shift).u32(0x04, 4 >> shift).f32(0x08, 100.0f).f32(0x0C, -50.5f).f32(0x10, 3000.75f);
        d.f32(0x14, 8.25f).f32(0x18, 2.5f).f32(0x24, 7.0f).f32(0x28, 16.0f);
        // 0xFFC3 is -61 as a signed halfword.
        d.u16(0x2C, 0).u16(0x2E, 255).u16(0x30, 0xFFC3).u16(0x32, 80).u32(0x34, 3).u32(0x38, 1);
        d.u16(0x3C, 12).u16(0x3E, 10).u16(0x40, 1).u8(0x42, 4).u8(0x43, 2);
        // These 21 bytes fill 0x44 to 0x58 without a gap; the next field starts at 0x5C.
        const uint8_t bytes[] = {3, 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 1, 36};
        for (uint32_t i = 0; i < sizeof bytes; i++) d.u8(0x44 + i, bytes[i]);
        d.u32(0x5C, 0x00200005).u32(0x60, 0x00060600).u16(0x64, 10).u16(0x66, 25).u16(0x68, 1).f32(0x6C, 1.0f);
        d.u8(0x70, 255).u8(0x72, 255).u8(0x73, 255);
        EXPECT_EQ(pieces, d.bytes);
    }
}

// The comparison is strict: with a scale of 0.5 a draw of 0.49 makes pieces and a draw of exactly
// 0.5 does not.
TEST_F(WorldImpactTest, PiecesOnlyBelowTheDetailChance) {
    write_f32(wd::effect_detail_scale, 0.5f);
    for (float u : {0.49f, 0.5f}) {
        draws->script_u32({1});
        draws->script_unit({u});
        impact(triangle, 5);
        EXPECT_EQ(calls(game::fn::lit_piece_burst.address), u < 0.5f ? 1u : 0u);
    }
}

// Checks the random formulas of both particles. The integer draws and the unit draws are queued
// separately, so within each queue the order has to match the order in which the routine asks.
TEST_F(WorldImpactTest, SparkAndPuffParticles) {
    write_u32(wd::last_view_index, 0);
    // Gives the constants in this block the values 1 to 12. As no two are alike, a formula that
    // reads a neighbouring word gives a different result.
    for (uint32_t i = 0; i < 12; i++) write_f32(0x800AB190 + 4 * i, 1.0f + i);
    write_f32(wd::puff_rate, 2.0f);
    write_f32(wd::puff_rate_factor, 10.0f);
    write_f32(wd::puff_amplitude_range, 1000.0f);
    write_f32(wd::puff_amplitude_factor, 0.001f);
    // Spark: chance, piece chance, speed, life, three spins, gravity, mark.
    draws->script_u32({1, 7});
    // Spins and gravity drawn off 0, so that (r x range + base) x factor
    // differs from r x range + base x factor.
    draws->script_unit({0.0f, 0.5f, 0.25f, 0.5f, 0.75f, 0.125f});
    impact(triangle, 2);
    // Puts a float together from four bytes, highest first, as the capture holds them in the
    // console's order. With at(), a particle that was never captured raises an error instead of
    // reading past the end.
    auto f = [this](uint32_t o) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < 4; i++) v = (v << 8) | particle.at(o + i);
        return std::bit_cast<float>(v);
    };
    ASSERT_EQ(particle.size(), 124u);
    EXPECT_EQ(f(0x10), -15.0f);
    EXPECT_EQ(f(0x14), 90.0f);
    EXPECT_EQ(f(0x3C), -9.0f) << "back along the shot at 0.5 x 12 + 3";
    // The life draw of 7 gives 37 here and 87 in the next halfword, 50 more.
    EXPECT_EQ((particle[0x54] << 8) | particle[0x55], 37);
    EXPECT_EQ((particle[0x56] << 8) | particle[0x57], 87);
    // (0.25 x 1 + 2) x 3 is 6.75; multiplying the base alone by the factor would give 6.25.
    EXPECT_EQ(f(0x40), (0.25f * 1.0f + 2.0f) * 3.0f);
    EXPECT_EQ(f(0x44), (0.5f * 4.0f + 5.0f) * 6.0f);
    EXPECT_EQ(f(0x48), (0.75f * 7.0f + 8.0f) * 9.0f);
    EXPECT_EQ(f(0x4C), (0.125f * 10.0f - 744.0f) * 11.0f);
    EXPECT_EQ(neighbours.calls_to(game::fn::particle_spawn_simple)[0].words(
                  {"light_sets", "light_word", "payload", "tag", "group"}),
              (std::vector<uint32_t>{3, 0xFF, 0, 0x31, 4}));

    // Puff: chance, piece chance, ticks, rate, amplitude, mark.
    draws->script_u32({2, 5});
    draws->script_unit({0.0f, 0.5f, 0.25f});
    impact(triangle, 3);
    EXPECT_EQ(f(0x40), -15.0f);
    EXPECT_EQ(f(0x44), 90.0f);
    EXPECT_EQ((particle[0x54] << 8) | particle[0x55], 300);
    // The puff asks for 16 bytes of payload where the spark asks for none. They hold the sway
    // block: a tick count at +0 and floats for phase, rate and amplitude at +4, +8 and +12.
    EXPECT_EQ(neighbours.calls_to(game::fn::particle_spawn_simple)[0].words(
                  {"light_sets", "light_word", "payload", "tag", "group"}),
              (std::vector<uint32_t>{3, 0xFF, 16, 0x31, 4}));
    EXPECT_EQ(read_u16(puff + wd::sway_block), 25);
    EXPECT_EQ(read_f32(puff + wd::sway_block + 4), 0.0f);
    // (0.5 x 2 + 2) x 10 gives a rate of 30, and the line below gives an amplitude of 4250 x 0.001
    // = 4.25. That one is compared loosely because 0.001 has no exact float.
    EXPECT_EQ(read_f32(puff + wd::sway_block + 8), (0.5f * 2.0f + 2.0f) * 10.0f);
    EXPECT_FLOAT_EQ(read_f32(puff + wd::sway_block + 12), (0.25f * 1000.0f + 4000.0f) * 0.001f);
}

TEST_F(WorldImpactTest, TheSparkFliesBackAlongTheShotNormalisedByTheVectorRoutine) {
    // (2, 3, 6) has length 7: its inverse times a component differs from the
    // component over 7 in the last bit for y and z.
    write_u32(wd::last_view_index, 0);
    game::write_vec3(rdram, direction, {2.0f, 3.0f, 6.0f});
    // Passes the call on to the real routine and records it, so the test sees both the true result
    // and the argument.
    neighbours.fake(game::fn::vec3_normalize, [](uint8_t* r, recomp_context* c) { game::vec3_normalize(r, c); });
    draws->script_u32({1, 7});
    draws->script_unit({0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f});
    impact(triangle, 2);
    const std::vector<test::DeclaredCall> normalised = neighbours.calls_to(game::fn::vec3_normalize);
    ASSERT_EQ(normalised.size(), 1u);
    EXPECT_EQ(normalised[0].address("in"), direction);
    ASSERT_EQ(particle.size(), 124u);
    // The speed is 0.5 x 12 + 3 = 9. The inverse is taken first and multiplied afterwards, because
    // the comparison below is exact and the order decides the last bit.
    const float inverse = 1.0f / 7.0f, speed = 0.5f * 12.0f + 3.0f;
    for (uint32_t i = 0; i < 3; i++) {
        const float component = i == 0 ? 2.0f : i == 1 ? 3.0f : 6.0f;
        uint32_t bits = 0;
        // The three velocity floats start at 0x34, which puts z at 0x3C.
        for (uint32_t b = 0; b < 4; b++) bits = (bits << 8) | particle.at(0x34 + 4 * i + b);
        EXPECT_EQ(std::bit_cast<float>(bits), -(inverse * component) * speed) << "component " << i;
    }
}

// Runs the sway step three times on a hand-made block, with 3 ticks a frame against a count of 4.
// The first call is checked in full and the third for its resting place.
TEST_F(WorldImpactTest, PuffSwaysWhileTicksLastThenRestsOnItsBase) {
    constexpr vaddr frame_time = 0x800BE9A4, frame_ticks = 0x800BE9E4;
    write_f32(frame_time, 2.0f);
    write_u32(frame_ticks, 3);
    // Takes off 360 on every call, which is a true wrap for the first step: 350 + 10 x 2 = 370
    // becomes 10. Later steps go below 0, but their phase is not checked.
    neighbours.fake(game::fn::wrap_angle_360, [this](uint8_t*, recomp_context* x) {
        x->f0.fl = neighbours.last(game::fn::wrap_angle_360).f32("angle") - 360.0f;
    });
    // A simple ratio in place of a sine: a phase of 10 gives 0.1, so the offset can be worked out
    // by hand and shows that the wrapped phase is passed on as it is.
    neighbours.fake(game::fn::sinf, [this](uint8_t*, recomp_context* x) {
        x->f0.fl = neighbours.last(game::fn::sinf).f32("x") / 100.0f;
    });
    write_u16(puff + wd::sway_block, 4);
    write_f32(puff + wd::sway_block + 4, 350.0f);
    write_f32(puff + wd::sway_block + 8, 10.0f);
    write_f32(puff + wd::sway_block + 12, 2.0f);
    // The base position, (5, 6, 7). The step writes the swayed position at 0x20 and leaves the
    // base as the point to return to.
    for (uint32_t i = 0; i < 3; i++) write_f32(puff + 0x50 + 4 * i, 5.0f + i);
    EXPECT_EQ(call(game::impact_puff_sway, puff), 1u);
    EXPECT_EQ(read_f32(puff + wd::sway_block + 4), 10.0f);
    // Base y of 6 plus 0.1 times the amplitude of 2 gives 6.2.
    EXPECT_EQ(read_f32(puff + 0x24), 6.0f + 0.1f * 2.0f);
    EXPECT_EQ(read_u16(puff + wd::sway_block), 1);
    call(game::impact_puff_sway, puff);
    // The count goes 4, 1, -2. It may pass below zero, so the halfword has to be read as signed;
    // taken as unsigned, 0xFFFE would look like a long time left.
    EXPECT_EQ(static_cast<int16_t>(read_u16(puff + wd::sway_block)), -2);
    call(game::impact_puff_sway, puff);
    // The third call starts with the count already at -2 and puts the puff exactly on its base,
    // with no offset left over from the last sway.
    EXPECT_EQ(read_f32(puff + 0x20), 5.0f);
    EXPECT_EQ(read_f32(puff + 0x24), 6.0f);
    EXPECT_EQ(read_f32(puff + 0x28), 7.0f);
}

} // namespace world_impact_tests
