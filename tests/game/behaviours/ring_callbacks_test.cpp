// The ring-spawn callbacks, the character rings and the particle floor
// handlers, on hand-built ring arguments with the templates they hand on
// captured.
#include <cmath>

#include "death_effect_fixture.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/behaviours/common/angles.h"
#include "game/characters/character_record.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/camera/camera.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/emitters/level_effects.h"
#include "game/lights/quad_effects.h"

namespace {

using test::DeathEffectFixture;
namespace g = game;

struct CallbackRow {
    const char* name;
    recomp_func_t* callback;
};

// Every callback lets the ring go on, even when nothing it asks for can be made.
TEST_F(RingCallbacks, EveryCallbackReturnsOneWhenItsObjectIsRefused) {
    write_u32(0x80330000, g::float_bits(1.0f));
    const CallbackRow rows[] = {
        {"fling", g::ring_cb_particle_fling},   {"tuned", g::ring_cb_particle_tuned},
        {"class83 pair", g::ring_cb_class83_pair}, {"glow puff", g::ring_cb_glow_puff},
        {"spark", g::ring_cb_particle_spark},   {"lit streak", g::ring_cb_lit_streak},
        {"lit chunk", g::ring_cb_lit_chunk},    {"tmpl56 splash", g::ring_cb_tmpl56_splash},
        {"chunk ring", g::ring_cb_chunk_ring},  {"directed burst", g::ring_cb_directed_burst},
        {"class83 spark", g::ring_cb_class83_spark}, {"templated spark", g::ring_cb_templated_spark},
    };
    for (const CallbackRow& row : rows) {
        const size_t before = service_calls();
        EXPECT_EQ(U32(ring_point(row.callback, {1, 2, 3}, {0, 2, 0}, 40, 16, 50.0f, 0.5f, 0x80330000, 9)), 1u)
            << row.name;
        EXPECT_GT(service_calls(), before) << row.name << " asked for nothing";
    }
}

// With user float 0 the bend vanishes: every particle leaves along t - 64
// whatever its place on the ring (here t = 64: straight along z, no x).
TEST_F(RingCallbacks, FlingWithoutBendFollowsTheRingsFacing) {
    capture(game::fn::particle_spawn_simple, 0, 124);
    for (uint32_t a : {0u, 64u, 128u, 200u}) {
        ring_point(g::ring_cb_particle_fling, {5, 0, 5}, {0, 0, 0}, a, 64, 80.0f, 0.0f, 0, 3);
    }
    ASSERT_EQ(calls(game::fn::particle_spawn_simple), 4u);
    for (const auto& k : captured(game::fn::particle_spawn_simple)) {
        EXPECT_NEAR(k.real(0x34), 0.0f, 1e-4f);
        EXPECT_NE(k.real(0x3C), 0.0f);
        EXPECT_EQ(k.word(0x50), 0x9E8u);
        // Lit (sets 3, word 255), no payload, group 0, the spawner's tag.
        EXPECT_EQ(k.words({"light_sets", "light_word", "payload", "tag", "group"}), (std::vector<uint32_t>{3, 255, 0, 3, 0}));
    }
}

// The tuned particle is lit (sets 3, word 255) and carries payload 4 in
// group 0 under the spawner's tag.
TEST_F(RingCallbacks, TunedParticleWords) {
    capture(game::fn::particle_spawn_simple, 0, 124);
    ring_point(g::ring_cb_particle_tuned, {1, 2, 3}, {0, 2, 0}, 40, 16, 50.0f, 0.5f, 0x80330000, 9);
    ASSERT_EQ(calls(game::fn::particle_spawn_simple), 1u);
    EXPECT_EQ(captured(game::fn::particle_spawn_simple)[0].call->words({"light_sets", "light_word", "payload", "tag", "group"}),
              (std::vector<uint32_t>{3, 255, 4, 9, 0}));
}

class RingDirections : public RingCallbacks {
protected:
    // The byte-angle cosine of the planted table, through the real routine.
    float S(int32_t a) {
        call(g::cos_byte_angle, static_cast<uint32_t>(a) & 0xFF);
        return ctx.f0.fl;
    }
};

// The flung particle's velocity is the speed times the direction of its
// yaw and pitch, that direction formed first: at these points the other
// grouping, (speed x S(pitch)) x S(yaw - 64), gives another float.
TEST_F(RingDirections, FlingVelocityIsTheSpeedTimesTheUnitDirection) {
    capture(game::fn::particle_spawn_simple, 0, 124);
    const struct {
        uint32_t angle;
        int32_t reference;
    } rows[] = {{40, 50}, {100, 50}, {100, -30}, {170, -30}};
    const float radius = 50.0f, user = 0.5f;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.angle);
        draws->script_unit({0.5f, 0.0f, 0.0f, 0.0f, 0.0f});
        ring_point(g::ring_cb_particle_fling, {5, 6, 7}, {0, 0, 0}, row.angle, row.reference, radius, user, 0, 3);
        const float c = S(static_cast<int32_t>(row.angle) - 64), s = S(static_cast<int32_t>(row.angle));
        const float speed = 0.5f * 31.0f + 18.0f;
        const int32_t yaw = row.reference + static_cast<int32_t>(std::trunc(60.0f * s * radius * user)) - 64;
        const int32_t pitch = static_cast<int32_t>(std::trunc(48.0f * c)) - 20;
        const float d[3] = {S(pitch) * S(yaw - 64), -S(pitch - 64), S(pitch) * S(yaw)};
        const auto& k = captured(game::fn::particle_spawn_simple).back();
        for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(g::float_bits(k.real(0x34 + 4 * i)), g::float_bits(speed * d[i])) << i;
    }
}

TEST_F(RingCallbacks, SparkLivesFrom38To105) {
    capture(game::fn::particle_spawn_simple, 0, 124);
    const struct {
        uint32_t drawn;
        int16_t life;
    } rows[] = {{0, 38}, {67, 105}, {68, 38}, {135, 105}};
    for (const auto& row : rows) {
        draws->script_u32({0, row.drawn});
        ring_point(g::ring_cb_particle_spark, {0, 0, 0}, {0, 0, 0}, 0, 0, 10.0f, 0.0f, 0, 1);
        EXPECT_EQ(captured(game::fn::particle_spawn_simple).back().shalf(0x54), row.life) << row.drawn;
        EXPECT_EQ(captured(game::fn::particle_spawn_simple).back().words({"light_sets", "light_word", "payload", "tag", "group"}),
                  (std::vector<uint32_t>{3, 255, 0, 1, 0}));
    }
    EXPECT_EQ(draws->order().substr(0, 7), "URRRURR");
}

// The spark rises at the drawn pitch along the point's ring angle (off the
// axes here), with its gravity and size from distinct game floats.
TEST_F(RingCallbacks, SparkRisesOutwardAlongTheRingAngle) {
    const float k[5] = {0.375f, -2.0f, -0.5f, 4.0f, 1.25f};
    for (uint32_t i = 0; i < 5; i++) write_f32(game::death_effect_data::spark_floats + 4 * i, k[i]);
    capture(game::fn::particle_spawn_simple, 0, 124);
    draws->script_u32({5, 30});
    draws->script_unit({0.5f, 0.2f, 0.7f, 0.4f, 0.6f});
    ring_point(g::ring_cb_particle_spark, {1, 2, 3}, {0, 0, 0}, 40, 0, 10.0f, 0.0f, 0, 1);
    const auto& t = captured(game::fn::particle_spawn_simple).at(0);
    const int32_t p = 5 - 52, a = 40;
    const float v = 0.5f * 9.0f + 3.0f;
    EXPECT_EQ(t.real(0x34), v * S(p) * S(a - 64));
    EXPECT_EQ(t.real(0x38), -v * S(p - 64));
    EXPECT_GT(t.real(0x38), 0.0f) << "upward";
    EXPECT_EQ(t.real(0x3C), v * S(p) * S(a));
    EXPECT_EQ((std::vector<float>{t.real(0x28), t.real(0x2C), t.real(0x30)}), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ((std::vector<float>{t.real(0x40), t.real(0x44), t.real(0x48)}),
              (std::vector<float>{0.2f * 50.0f - 25.0f, 0.0f, 0.7f * 50.0f - 25.0f}));
    EXPECT_EQ(t.real(0x4C), 0.4f * -2.0f + -0.5f);
    EXPECT_EQ(t.real(0x08), 0.6f * 4.0f + 1.25f);
    EXPECT_EQ(t.real(0x0C), t.real(0x08));
    EXPECT_EQ(t.real(0x04), 0.375f);
    EXPECT_EQ(t.shalf(0x54), 38 + 30);
}

// The splash goes out from the ring's centre; at the centre it has no
// horizontal speed. Its tag and group are the wrapper's, not the spawner's.
TEST_F(RingCallbacks, Tmpl56SplashThrowsFromTheCentre) {
    capture(game::fn::object_create_tmpl56_wrap, 0, 0x34);
    write_u64(fd::splash_size_double, std::bit_cast<uint64_t>(2.0));
    ring_point(g::ring_cb_tmpl56_splash, {10, 4, 20}, {10, 0, 20}, 5, 0, 0.0f, 30.0f, 0, 77);
    ring_point(g::ring_cb_tmpl56_splash, {15, 4, 17}, {10, 0, 20}, 5, 0, 0.0f, 30.0f, 0, 77);
    ASSERT_EQ(calls(game::fn::object_create_tmpl56_wrap), 2u);
    const auto& centre = captured(game::fn::object_create_tmpl56_wrap)[0];
    EXPECT_EQ(centre.u32("mode"), 1u);
    EXPECT_EQ(centre.shalf(0x1E), 0);
    EXPECT_EQ(centre.shalf(0x20), 0);
    EXPECT_EQ(centre.shalf(0x22), 150);
    EXPECT_EQ(centre.shalf(0x16), 30);
    EXPECT_EQ(centre.shalf(0x1A), 60);
    EXPECT_EQ(centre.shalf(0x26), 600);
    EXPECT_EQ((std::vector<uint8_t>{centre.byte(0x28), centre.byte(0x29), centre.byte(0x2A), centre.byte(0x2B),
                                    centre.byte(0x2C), centre.byte(0x2D)}),
              (std::vector<uint8_t>{0x51, 0x62, 0x73, 0x51, 0x62, 0x73}))
        << "two palette colours, red first";
    const auto& out = captured(game::fn::object_create_tmpl56_wrap)[1];
    EXPECT_EQ(out.shalf(0x1E), 50);
    EXPECT_EQ(out.shalf(0x20), -30);
}

// The alpha byte keeps 180 + U % 86 as it is: 256..265 wrap to 0..9.
TEST_F(RingCallbacks, LitStreakAlphaWrapsPast255) {
    capture(game::fn::lit_model_chunk_create, 1, 32);
    const vaddr dir = vec(0x80330010, 0.0f, 1.0f, 0.0f);
    const struct {
        uint32_t drawn;
        uint8_t alpha;
    } rows[] = {{0, 180}, {75, 255}, {76, 0}, {85, 9}, {86, 180}};
    for (const auto& row : rows) {
        draws->script_u32({row.drawn});
        ring_point(g::ring_cb_lit_streak, {0, 0, 0}, {0, 0, 0}, 0, 0, 0.0f, 0.0f, dir, 1);
        const auto& k = captured(game::fn::lit_model_chunk_create).back();
        EXPECT_EQ(k.byte(0x1B), row.alpha) << row.drawn;
        EXPECT_EQ(k.u32("second_routine"), 11u);  // callback B
    }
}

// The two lit-chunk callbacks differ only in callback B and the group; the
// other setting bytes, the lights and the floor contact stay off.
TEST_F(RingCallbacks, LitStreakAndLitChunkHandTheirChunksTheirRoutines) {
    const struct {
        const char* name;
        recomp_func_t* callback;
        uint32_t second_routine, group;
    } rows[] = {{"lit streak", g::ring_cb_lit_streak, 11, 1}, {"lit chunk", g::ring_cb_lit_chunk, 5, 0}};
    const vaddr dir = vec(0x80330010, 0.0f, 1.0f, 0.0f);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        neighbours.clear_calls();
        ring_point(row.callback, {0, 0, 0}, {0, 0, 0}, 0, 0, 0.0f, 0.0f, dir, 9);
        const auto k = neighbours.calls_to(game::fn::lit_model_chunk_create).at(0);
        // extra, callbacks A and B, end, floor, water, setting f, lights, light word
        EXPECT_EQ(test::declared_words(k, 2, 11), (std::vector<uint32_t>{0, 1, row.second_routine, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(k.address("contact"), 0u);
        EXPECT_EQ(k.u32("tag"), 9u) << "the spawner's tag";
        EXPECT_EQ(k.u32("group"), row.group);
    }
}

// The streak's chunk from its six draws (R U U U R R) and the game's floats,
// thrown along a slanting direction: each velocity component is the
// direction times the speed, then times the speed factor, in that order.
TEST_F(RingCallbacks, LitStreakChunkFromItsDrawsAndTheDirection) {
    const float k[] = {1.3f, 3.5f, 2.25f, 1.75f, 40.0f, 0.3f};
    for (uint32_t i = 0; i < 6; i++) write_f32(fd::streak_floats + 4 * i, k[i]);
    const std::array<float, 3> d = {0.3f, -0.7f, 0.9f};
    const vaddr dir = vec(0x80330010, d[0], d[1], d[2]);
    std::vector<uint8_t> desc(28), header(32), render(32);
    neighbours.fake(game::fn::lit_model_chunk_create, [&](uint8_t* r, recomp_context*) {
        const test::DeclaredCall received = neighbours.last(game::fn::lit_model_chunk_create);
        game::read_bytes(r, received.address("descriptor"), desc.data(), 28);
        game::read_bytes(r, received.address("header"), header.data(), 32);
        game::read_bytes(r, received.address("render"), render.data(), 32);
    });
    draws->script_unit({0.21f, 0.6f, 0.45f});  // a speed where the groupings round apart
    draws->script_u32({30, 6, 40});  // alpha 210, trail 5, life 48
    ring_point(g::ring_cb_lit_streak, {12.5f, -30.25f, 7.75f}, {0, 0, 0}, 0, 0, 0.0f, 0.0f, dir, 9);
    EXPECT_EQ(draws->order(), "RUUURR");
    const auto f32 = [](const std::vector<uint8_t>& b, uint32_t at) {
        return std::bit_cast<float>(uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3]);
    };
    const auto u32 = [&](const std::vector<uint8_t>& b, uint32_t at) { return std::bit_cast<uint32_t>(f32(b, at)); };
    EXPECT_EQ((std::array<float, 3>{f32(desc, 0), f32(desc, 4), f32(desc, 8)}),
              (std::array<float, 3>{12.5f, -30.25f, 7.75f}));
    EXPECT_EQ(u32(desc, 0x0C), (48u << 16) | 1u) << "life 39 + 40 % 31, flags 1";
    EXPECT_EQ(u32(desc, 0x10), 1u);
    EXPECT_EQ(desc[0x15], 5) << "3 + (6 & 3)";
    const float speed = 0.21f * 127.0f + 85.0f;
    EXPECT_EQ(f32(header, 0x00), (0.6f * k[1] + k[2]) * k[3]);
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(f32(header, 4 + 4 * i), d[i] * speed * k[0]) << "component " << i;
    EXPECT_EQ(f32(header, 0x10), (0.45f * 356.0f + k[4]) * k[5]);
    EXPECT_EQ(f32(header, 0x14), -30.25f) << "the point's height";
    EXPECT_EQ(u32(header, 0x18), 0x0809FFD2u) << "flags 8, sprite 9, brightness 255, alpha 210";
    const uint32_t block[] = {0, 1, 0x00160600, 3, 16, 128, 32, 0x00090000};
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(u32(render, 4 * i), block[i]) << "render word " << i;
}

// The class-83 effects take two palette colours (opaque), kind 1 and no
// tail, the spawner's tag and group 1.
TEST_F(RingCallbacks, Class83CallbacksHandTheirColoursKindAndTag) {
    capture(game::fn::class83_effect_create, 0, 0x28);
    for (recomp_func_t* callback : {g::ring_cb_class83_pair, g::ring_cb_class83_spark}) {
        ring_point(callback, {1, 2, 3}, {0, 2, 0}, 40, 16, 50.0f, 0.5f, 0, 9);
        const auto& d = captured(game::fn::class83_effect_create).back();
        EXPECT_EQ((std::vector<uint8_t>(d.record.begin() + 0x20, d.record.end())),
                  (std::vector<uint8_t>{0x51, 0x62, 0x73, 255, 0x51, 0x62, 0x73, 255}));
        EXPECT_EQ(d.words({"kind", "tail", "tag", "group"}), (std::vector<uint32_t>{1, 0, 9, 1}));
    }
    EXPECT_EQ(calls(game::fn::class83_effect_create), 2u);
}

// The pair's direction is the point's outward direction on a tilted ring,
// formed before it is scaled by 10; its factors, life and size come from
// its own floats in the order it draws them, and the untagged twin gets the
// same record.
TEST_F(RingDirections, Class83PairScalesTheOutwardDirectionAndDrawsInOrder) {
    capture(game::fn::class83_effect_create, 0, 0x3C);
    capture(game::fn::streak_effect_create_simple, 0, 0x3C);
    const float floats[] = {3.0f, 5.0f, 7.0f, 11.0f, 13.0f, 17.0f};  // speed, factor, size: range then base
    for (uint32_t i = 0; i < 6; i++) write_f32(fd::pair_floats + 4 * i, floats[i]);
    const struct {
        uint32_t angle;
        int32_t tilt;
    } rows[] = {{40, 50}, {100, 50}, {230, -30}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.angle);
        const std::string before = draws->order();
        draws->script_unit({0.25f, 0.5f, 0.75f});
        draws->script_u32({0x23});
        ring_point(g::ring_cb_class83_pair, {5, 6, 7}, {0, 0, 0}, row.angle, row.tilt, 50.0f, 0.5f, 0, 9);
        EXPECT_EQ(draws->order().substr(before.size()), "RRUR");
        const int32_t a = static_cast<int32_t>(row.angle);
        const float d[3] = {S(a) * S(row.tilt - 64), -S(a - 64), S(a) * S(row.tilt)};
        const auto& e = captured(game::fn::class83_effect_create).back();
        for (uint32_t i = 0; i < 3; i++) {
            EXPECT_EQ(g::float_bits(e.real(0x0C + 4 * i)), g::float_bits(10.0f * d[i])) << i;
        }
        EXPECT_EQ(e.real(0x00), 5.0f);
        EXPECT_EQ(e.real(0x08), 7.0f);
        EXPECT_EQ(e.real(0x18), 0.25f * 3.0f + 5.0f);
        EXPECT_EQ(e.real(0x1C), 0.5f * 7.0f + 11.0f);
        EXPECT_EQ(e.byte(0x28), 9);
        EXPECT_EQ(e.shalf(0x2A), 15 + 3);
        EXPECT_EQ(e.half(0x2C), 0x1601);
        EXPECT_EQ(e.real(0x30), 0.75f * 13.0f + 17.0f);
        EXPECT_EQ(e.byte(0x34), 255);
        EXPECT_EQ(std::vector<int>({e.shalf(0x36), e.shalf(0x38)}), std::vector<int>({10, 25}));
        EXPECT_EQ(captured(game::fn::streak_effect_create_simple).back().record, e.record);
    }
}

// The directed burst's four angles and its ranges, at the ring's point.
TEST_F(RingCallbacks, DirectedBurstHandsItsAnglesAndRanges) {
    capture(game::fn::effect_burst_directed, 0, 8);
    ring_point(g::ring_cb_directed_burst, {1, 2, 3}, {0, 2, 0}, 40, 16, 50.0f, 0.5f, 0, 9);
    ASSERT_EQ(calls(game::fn::effect_burst_directed), 1u);
    const auto& b = captured(game::fn::effect_burst_directed)[0];
    EXPECT_EQ((std::vector<int16_t>{b.shalf(0), b.shalf(2), b.shalf(4), b.shalf(6)}),
              (std::vector<int16_t>{107, 70, -31, 46}));
    const vaddr ranges = b.address("ranges");
    EXPECT_FLOAT_EQ(read_f32(ranges + 4), 2.0f);
    EXPECT_EQ((std::vector<uint16_t>{read_u16(ranges + 0x0C), read_u16(ranges + 0x0E)}), (std::vector<uint16_t>{6, 5}));
    EXPECT_EQ(b.address("collision"), 0u);
    EXPECT_EQ(b.words({"tag", "group"}), (std::vector<uint32_t>{9, 1}));
}

// The chunk ring's burst record: the point moved along z by the draw, its
// ranges, a yaw from that z, and its chunks' look (parts, timer, fade).
TEST_F(RingCallbacks, ChunkRingHandsItsBurstRecord) {
    capture(game::fn::ring_burst_sin, 0, 136);
    write_f32(fd::chunk_ring_yaw, 2.0f);
    draws->script_unit({0.25f});  // z: 7 + 15 - 0.25 x 30
    ring_point(g::ring_cb_chunk_ring, {5, 6, 7}, {0, 2, 0}, 40, 16, 50.0f, 0.5f, 0, 9);
    ASSERT_EQ(calls(game::fn::ring_burst_sin), 1u);
    const auto& r = captured(game::fn::ring_burst_sin)[0];
    EXPECT_EQ((std::vector<float>{r.real(0x00), r.real(0x04), r.real(0x08)}), (std::vector<float>{5, 6, 14.5f}));
    EXPECT_EQ((std::vector<float>{r.real(0x0C), r.real(0x10), r.real(0x1C), r.real(0x20)}),
              (std::vector<float>{22, 44, 200, 150}));
    std::vector<int16_t> halves;
    for (uint32_t at = 0x24; at < 0x38; at += 2) halves.push_back(r.shalf(at));
    EXPECT_EQ(halves, (std::vector<int16_t>{1, 0, 29 - 64, 9, 0, 0, 3, 3, 40, 21}));
    EXPECT_EQ((std::vector<int16_t>{r.shalf(0x80), r.shalf(0x82)}), (std::vector<int16_t>{12, 21})) << "the fade's start and rate";
    EXPECT_EQ(r.words({"tag", "group"}), (std::vector<uint32_t>{9, 1}));
}

// One scripted state gives the first particle's template field by field.
// The character's two scales differ (their mean 2), its floor height is not
// whole, and the bounce and gravity floats are planted apart.
TEST_F(RingCallbacks, JointSparkleDrawOrderFillsTheTemplate) {
    capture(game::fn::particle_spawn_simple, 0, 124, 0x80340000);
    write_f32(fd::sparkle_floats + 0x00, 0.375f);
    write_f32(fd::sparkle_floats + 0x04, -1.625f);
    write_f32(fd::sparkle_floats + 0x08, 2.0f);
    write_f32(fd::sparkle_floats + 0x0C, 4.0f);
    write_f32(fd::sparkle_floats + 0x10, 0.5f);
    make_character(20);
    write_f32(character + 0x14C, 1.25f);
    write_f32(character + 0x150, 2.75f);
    write_f32(character + 0x180, 10.5f);
    draws->script_u32({0x0E, 0, 3});  // 6 + 5 particles: only the low three bits count
    draws->script_unit({0.5f, 0.25f, 0.1f, 0.2f, 0.3f, 0.4f, 0.6f});
    call(g::char_joint_sparkle, character, 0u);
    EXPECT_EQ(draws->order().substr(0, 10), "UURURRRRRR");
    ASSERT_EQ(calls(game::fn::ring_step_spawn_callback), 1u);
    const auto& ring = captured(game::fn::ring_step_spawn_callback)[0];
    EXPECT_EQ(game::float_bits(ring.f32("z")), g::float_bits(-13.0f));  // joint 13's z
    EXPECT_EQ(game::float_bits(ring.f32("y")), g::float_bits(10.5f));   // the floor height
    EXPECT_EQ(game::float_bits(ring.f32("radius")), g::float_bits(160.0f));  // 80 x the mean scale
    EXPECT_EQ((std::vector<uint32_t>{ring.u32("start"), ring.u32("step"), ring.u32("count"), ring.u32("kind")}),
              (std::vector<uint32_t>{0, 16, 16, 0}));
    EXPECT_EQ(game::float_bits(ring.f32("callback_float")), g::float_bits(640.0f));
    ASSERT_EQ(calls(game::fn::effect_class4_create), 1u);
    // The ground glow at joint 13's x and z, 2 above the floor's whole part.
    EXPECT_EQ(captured(game::fn::effect_class4_create)[0].words({"yaw", "x", "y", "z", "rate", "lifetime", "spare", "tag", "group"}),
              (std::vector<uint32_t>{0xFFFFFFFF, 13, 12, static_cast<uint32_t>(-13), 11, 19, 0, 255, 0}));
    ASSERT_EQ(calls(game::fn::particle_spawn_simple), 11u);
    const auto& t = captured(game::fn::particle_spawn_simple)[0];
    EXPECT_EQ(t.shalf(0x54), 18);
    EXPECT_NEAR(t.real(0x28), 13.0f, 1e-4f);  // joint 13's x + 160 S(-64)
    EXPECT_FLOAT_EQ(t.real(0x2C), 12.5f);     // the floor + 2, not truncated
    EXPECT_NEAR(t.real(0x30), -13.0f + 160.0f, 1e-3f);
    EXPECT_NEAR(t.real(0x34), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(t.real(0x38), 144.0f);  // (0.5 x 4 + 2) x 18 x 2
    EXPECT_NEAR(t.real(0x3C), 144.0f, 1e-3f);
    EXPECT_FLOAT_EQ(t.real(0x00), 3.0f);  // (0.25 x 4 + 2) x 2 x 0.5
    EXPECT_FLOAT_EQ(t.real(0x08), 3.0f);
    EXPECT_FLOAT_EQ(t.real(0x0C), 3.0f);
    EXPECT_FLOAT_EQ(t.real(0x04), 0.375f) << "the bounce factor";
    EXPECT_FLOAT_EQ(t.real(0x4C), -1.625f) << "the gravity";
    EXPECT_FLOAT_EQ(t.real(0x10), 36.0f);
    EXPECT_FLOAT_EQ(t.real(0x18), 108.0f);
    EXPECT_FLOAT_EQ(t.real(0x40), 5.0f);
    EXPECT_FLOAT_EQ(t.real(0x44), -5.0f);
    EXPECT_EQ(t.word(0x50), 0x29E8u);
    EXPECT_EQ(t.word(0x6C), character);
    EXPECT_EQ(t.byte(0x70), 7);
    EXPECT_EQ(t.words({"light_sets", "light_word", "payload", "tag", "group"}), (std::vector<uint32_t>{3, 255, 4, 255, 0}));
    // The payload holds the floor height.
    EXPECT_FLOAT_EQ(read_f32(0x80340000 + 0x170), 10.5f);
}

// Variant 1 rings joint 17.
TEST_F(RingCallbacks, JointSparkleVariantOneRingsJoint17) {
    make_character(20);
    call(g::char_joint_sparkle, character, 1u);
    ASSERT_EQ(calls(game::fn::ring_step_spawn_callback), 1u);
    const auto& ring = captured(game::fn::ring_step_spawn_callback)[0];
    EXPECT_EQ((std::vector<float>{ring.f32("x"), ring.f32("z")}), (std::vector<float>{17.0f, -17.0f}));
}

TEST_F(RingCallbacks, JointSparkleOtherVariantsAndNoJointsMakeNothing) {
    make_character(20);
    call(g::char_joint_sparkle, character, 2u);
    make_character(20, false);
    call(g::char_joint_sparkle, character, 0u);
    call(g::char_joint_sparkle, 0u, 1u);
    EXPECT_EQ(service_calls(), 0u);
    EXPECT_EQ(draws->order(), "");
}

TEST_F(RingCallbacks, JointRingBurstWithoutCharacterDoesNotEvenShake) {
    call(g::char_joint_ring_burst, 0u, 255u);
    make_character(3, false);
    call(g::char_joint_ring_burst, character, 255u);
    EXPECT_EQ(service_calls(), 0u);
    EXPECT_EQ(draws->order(), "");
}

TEST_F(RingCallbacks, JointRingBurstShakesTheShakeCameraAndRingsAcrossTheFacing) {
    make_character(3);
    write_u16(character + 0x7A, 0x1000);
    write_u32(fd::camera_records, 0x80400000);
    write_u32(fd::shake_camera_index, 2);
    draws->script_u32({30, 15, 3});
    capture(game::fn::rumble_start, 0, 8);
    call(g::char_joint_ring_burst, character, 9u);
    ASSERT_EQ(calls(game::fn::camera_shake_start), 1u);
    EXPECT_EQ(captured(game::fn::camera_shake_start)[0].address("camera"), 0x80400000u + 2 * 2464);
    EXPECT_EQ(captured(game::fn::camera_shake_start)[0].u32("preset"), 6u);
    ASSERT_EQ(calls(game::fn::arc_spawn_callback), 1u);
    const auto& ring = captured(game::fn::arc_spawn_callback)[0];
    EXPECT_EQ(ring.u32("heading"), 0x10u + 64);  // tilt
    EXPECT_EQ(ring.u32("count"), 70u);         // 30 % 31 + 40
    EXPECT_EQ(ring.words({"angle_a", "angle_b", "kind"}), (std::vector<uint32_t>{0, 255, 8}));
    EXPECT_EQ(ring.u32("callback_byte"), 9u);
    ASSERT_EQ(calls(game::fn::rumble_start), 1u);
    const auto& rumble = captured(game::fn::rumble_start)[0];
    // A timed rumble (flags byte 1), so that it stops after its duration.
    EXPECT_EQ(rumble.byte(0x00), 1u);
    EXPECT_EQ(rumble.byte(0x01), 0u);
    EXPECT_EQ(rumble.shalf(0x02), 15 + 12);
    EXPECT_EQ(rumble.byte(0x04), 3u + 5);
    EXPECT_EQ(rumble.byte(0x05), 1u);
    EXPECT_EQ(rumble.byte(0x06), 0xFFu);
    EXPECT_EQ(rumble.u32("tag"), 9u);
    EXPECT_EQ(calls(game::fn::light_flash_random), 1u);
}

// The real ring spawner puts every point 135 from the feet, at floor height.
TEST_F(RingCallbacks, FlashRingPointsLieRoundTheFeetAtFloorHeight) {
    real(game::fn::ring_spawn_callback, game::ring_spawn_callback);
    constexpr vaddr kind7 = 0x15380000;
    std::vector<std::array<float, 3>> points;
    neighbours.fake(kind7, [&](uint8_t* r, recomp_context* c) {
        points.push_back({g::bits_float(c->r6), g::bits_float(c->r7), g::arg_float(r, c, 4)});
        c->r2 = 1;
    });
    write_u32(0x8008AA00 + 4 * 7, kind7);
    make_character(3);
    draws->script_u32({14});
    call(g::type_spawn_flash_ring, character, 9u, 0xFFFFFFFFu);
    ASSERT_EQ(points.size(), 41u);
    for (const auto& p : points) {
        EXPECT_NEAR(std::hypot(p[0] - 100.0f, p[2] + 200.0f), 135.0f, 1e-2f);
        EXPECT_FLOAT_EQ(p[1], 10.0f);
    }
    ASSERT_EQ(calls(game::fn::rumble_at_position), 1u);
    EXPECT_EQ(game::float_bits(captured(game::fn::rumble_at_position)[0].f32("near")), g::float_bits(1502.0f));
    EXPECT_EQ(calls(game::fn::light_flash_random), 1u);
}

TEST_F(RingCallbacks, BounceHandlerBouncesFromMinusTwoAndStopsAbove) {
    write_f32(fd::bounce_rest_factor, 0.5f);
    particle_at(-2.0f);
    EXPECT_EQ(U32(floor_hit(g::particle_floor_hit_bounce, 100.0f)), 1u);
    EXPECT_FLOAT_EQ(read_f32(particle + 0x3C), 102.0f);
    EXPECT_FLOAT_EQ(read_f32(particle + 0x48), 1.0f);
    EXPECT_FLOAT_EQ(read_f32(particle + 0x44), 1.0f);
    EXPECT_FLOAT_EQ(read_f32(particle + 0x50), 4.0f);
    EXPECT_EQ(read_u32(particle + 0x60), 0xFFFFu);
    particle_at(-1.9f);
    floor_hit(g::particle_floor_hit_bounce, 100.0f);
    EXPECT_FLOAT_EQ(read_f32(particle + 0x48), 0.0f);
    EXPECT_FLOAT_EQ(read_f32(particle + 0x44), 0.0f);
    EXPECT_EQ(read_u32(particle + 0x60), 0xFFFFu & ~0x6Fu);
}

TEST_F(RingCallbacks, SettleBounceComparesStrictlyAndCutsLongLives) {
    particle_at(-18.0f);
    write_f32(particle + 0x170, -18.0f);
    floor_hit(g::particle_floor_settle_bounce, 0.0f);
    EXPECT_FLOAT_EQ(read_f32(particle + 0x48), 9.0f) << "equal to the threshold bounces";
    particle_at(-10.0f);
    write_f32(particle + 0x170, -18.0f);
    floor_hit(g::particle_floor_settle_bounce, 0.0f);
    EXPECT_FLOAT_EQ(read_f32(particle + 0x48), 0.0f);
    EXPECT_EQ(read_u16(particle + 0x64), 32);
    particle_at(-10.0f);
    write_u16(particle + 0x64, 20);
    write_f32(particle + 0x170, -18.0f);
    floor_hit(g::particle_floor_settle_bounce, 0.0f);
    EXPECT_EQ(read_u16(particle + 0x64), 20);
}

TEST_F(RingCallbacks, SplashRestsBouncesOrSplashesBySpeed) {
    capture(game::fn::ring_burst_sin, 0, 136);
    const struct {
        float speed;
        uint32_t result;
        size_t sounds, rings;
        uint8_t facing_hook;
    } rows[] = {{15.0f, 1, 0, 0, 1}, {30.0f, 1, 1, 0, 0}, {30.5f, 0, 1, 1, 0}};
    for (const auto& row : rows) {
        particle_at(-12.0f, row.speed);
        vec(particle + 0x20, 90.0f, 0.0f, 30.0f);  // its orientation: turned about x, then z
        const size_t sounds = calls(game::fn::sound_play_3d), rings = calls(game::fn::ring_burst_sin);
        EXPECT_EQ(U32(call(g::particle_floor_hit_splash, particle, g::float_bits(7.0f), 0u, g::float_bits(9.0f),
                           g::float_bits(40.0f), 0x80360000u)),
                  row.result)
            << row.speed;
        EXPECT_EQ(calls(game::fn::sound_play_3d) - sounds, row.sounds) << row.speed;
        EXPECT_EQ(calls(game::fn::ring_burst_sin) - rings, row.rings) << row.speed;
        EXPECT_EQ(read_u8(particle + 0x72), row.facing_hook) << row.speed;
        EXPECT_FLOAT_EQ(read_f32(particle + 0x3C), 44.0f);
        if (row.facing_hook == 0) continue;
        // At rest it faces the point 200 along its turned z axis, from where it lies.
        const float facing[3] = {read_f32(particle + 0x20), read_f32(particle + 0x24), read_f32(particle + 0x28)};
        EXPECT_NEAR(facing[0], 100.0f, 0.1f);
        EXPECT_NEAR(facing[1], 44.0f - 173.205f, 0.1f);
        EXPECT_NEAR(facing[2], 0.0f, 0.1f);
    }
    const auto& ring = captured(game::fn::ring_burst_sin).back();
    EXPECT_FLOAT_EQ(ring.real(0x00), 7.0f);
    EXPECT_FLOAT_EQ(ring.real(0x04), 40.0f);
    EXPECT_FLOAT_EQ(ring.real(0x08), 9.0f);
}

// The splash picks one of the pair beside the slide and kick sounds; the
// wall splat's pair lies elsewhere and must not be the one heard.
TEST_F(RingCallbacks, SplashPlaysOneOfItsOwnPairOfSounds) {
    write_u32(0x80088734, 0x301);
    write_u32(0x80088738, 0x302);
    write_u32(game::death_effect_data::hit_sounds, 0x901);
    write_u32(game::death_effect_data::hit_sounds + 4, 0x902);
    write_u32(game::death_effect_data::slide_sound, 0x30C);
    for (const auto& [pick, id] : {std::pair{0u, 0x301u}, {1u, 0x302u}}) {
        particle_at(-12.0f, 31.0f);
        draws->script_u32({0, 0, 0, 0, pick});
        call(g::particle_floor_hit_splash, particle, g::float_bits(7.0f), 0u, g::float_bits(9.0f),
             g::float_bits(40.0f), 0x80360000u);
        EXPECT_EQ(captured(game::fn::sound_play_3d).back().args[0], id) << pick;
    }
    particle_at(-12.0f, 20.0f);
    call(g::particle_floor_hit_splash, particle, g::float_bits(7.0f), 0u, g::float_bits(9.0f), g::float_bits(40.0f),
         0x80360000u);
    EXPECT_EQ(captured(game::fn::sound_play_3d).back().args[0], 0x30Cu) << "a bounce slides";
}

TEST_F(RingCallbacks, ZeroProbabilityAlwaysBounces) {
    neighbours.fake(game::fn::particle_floor_bounce, 1);
    draws->script_unit({0.0f});
    const vaddr p = heap_particle(4, 0.0f);
    EXPECT_EQ(U32(shatter_hit(p)), 1u);
    EXPECT_EQ(calls(game::fn::particle_burst_dir), 0u);
    const test::DeclaredCall bounce = neighbours.last(game::fn::particle_floor_bounce);
    EXPECT_EQ(bounce.address("particle"), p);
    EXPECT_EQ((std::vector<float>{bounce.f32("prev_x"), bounce.f32("prev_y"), bounce.f32("prev_z"),
                                  bounce.f32("floor_height")}),
              (std::vector<float>{1.5f, 2.5f, -3.5f, 5.0f}));
    EXPECT_EQ(bounce.address("triangle"), shatter_triangle);
}

// A template naming the probability without a payload has none to read.
TEST_F(RingCallbacks, NoPayloadCountsAsProbabilityZero) {
    neighbours.fake(game::fn::particle_floor_bounce, 1);
    draws->script_unit({0.0f});
    EXPECT_EQ(U32(shatter_hit(heap_particle(0, 0.0f))), 1u);
    EXPECT_EQ(calls(game::fn::particle_burst_dir), 0u);
}

TEST_F(RingCallbacks, ShatterEndsTheParticleEvenWhenReplacementsAreRefused) {
    capture(game::fn::particle_burst_dir, 0, 100);
    capture(game::fn::ring_effect_burst, 0, 108);
    draws->script_unit({0.5f});
    EXPECT_EQ(U32(shatter_hit(heap_particle(4, 0.6f))), 0u);
    ASSERT_EQ(calls(game::fn::particle_burst_dir), 1u);
    const auto& d = captured(game::fn::particle_burst_dir)[0];
    EXPECT_FLOAT_EQ(d.real(0x0C), 25.0f);  // floor + 20
    EXPECT_EQ(d.byte(0x58), 1);            // lit as the particle
    EXPECT_EQ(d.byte(0x59), 10);
    EXPECT_EQ(d.u32("tag"), 33u);
    EXPECT_EQ(d.u32("group"), 1u);
    ASSERT_EQ(calls(game::fn::ring_effect_burst), 1u);
    EXPECT_EQ(captured(game::fn::ring_effect_burst)[0].shalf(0x00), 1);
    EXPECT_EQ(captured(game::fn::ring_effect_burst)[0].shalf(0x02), 2);
    EXPECT_EQ(neighbours.calls_to(game::fn::ring_effect_burst)[0].words({"template_byte", "tag", "group"}), (std::vector<uint32_t>{255, 0x21, 1}));
}

// The replacements take the particle's x and z (20 above the floor given),
// its size times each of game data's two factors, its sprite, floor data and
// light; the ring shares that centre and takes game data's last three floats.
// Every value is planted apart, so a swapped pair or a shifted float shows.
TEST_F(RingCallbacks, ShatterFillsBothDescriptorsFromTheParticleAndGameData) {
    const float floats[] = {1.5f, 2.5f, 0.625f, 1.375f, 3.5f, 0.875f, -4.5f, 6.25f};  // 0x800A0194..0x800A01B0
    for (uint32_t i = 0; i < 8; i++) write_f32(fd::dir_burst_floats + 0x24 + 4 * i, floats[i]);
    const vaddr p = heap_particle(4, 0.6f);
    write_f32(p + 0x38, 7.5f);
    write_f32(p + 0x40, -3.25f);
    write_f32(p + 0x18, 2.0f);
    write_u16(p + 0x66, 0x1234);
    std::vector<uint32_t> words;
    std::array<int16_t, 4> angles{};
    uint32_t sprite = 0;
    neighbours.fake(game::fn::particle_burst_dir, [&](uint8_t* rd, recomp_context*) {
        const test::DeclaredCall got = neighbours.last(game::fn::particle_burst_dir);
        const vaddr d = got.address("burst"), a = got.address("angles");
        for (uint32_t i = 0; i < 100; i += 4) words.push_back(g::read_u32(rd, d + i));
        for (uint32_t i = 0; i < 4; i++) angles[i] = static_cast<int16_t>(g::read_u16(rd, a + 2 * i));
        sprite = g::read_u32(rd, g::read_u32(rd, d + 0x48));
    });
    capture(game::fn::ring_effect_burst, 0, 108);
    draws->script_unit({0.5f});
    EXPECT_EQ(U32(shatter_hit(p)), 0u);
    using g::float_bits;
    ASSERT_EQ(words.size(), 25u);
    const std::vector<uint32_t> expected = {
        2, 0, float_bits(7.5f), float_bits(25.0f), float_bits(-3.25f), float_bits(5.0f), float_bits(4.0f),
        float_bits(1.5f), float_bits(2.5f), (40u << 16) | 30u, float_bits(1.25f), float_bits(2.75f), float_bits(3.5f),
        p + 0x110, float_bits(1.0f), 0, 0, float_bits(10.0f), words[18], fd::dir_burst_scales + 4, 1, 0,
        (1u << 24) | (10u << 16), 0, 0};
    EXPECT_EQ(words, expected);
    EXPECT_EQ(sprite, 0x1234u) << "the particle's own sprite";
    EXPECT_EQ(angles, (std::array<int16_t, 4>{0, 255, -42, 25}));
    ASSERT_EQ(calls(game::fn::ring_effect_burst), 1u);
    const auto& ring = captured(game::fn::ring_effect_burst)[0];
    EXPECT_EQ((std::vector<float>{ring.real(0x2C), ring.real(0x30), ring.real(0x34), ring.real(0x38), ring.real(0x3C),
                                  ring.real(0x40), ring.real(0x4C), ring.real(0x50), ring.real(0x54), ring.real(0x58),
                                  ring.real(0x68)}),
              (std::vector<float>{0.875f, 178.0f, 91.0f, 7.5f, 25.0f, -3.25f, 4.0f, 6.0f, -4.5f, 0.0f, 6.25f}));
    EXPECT_EQ((std::vector<int16_t>{ring.shalf(0x10), ring.shalf(0x12), ring.shalf(0x26), ring.shalf(0x28),
                                    ring.shalf(0x2A), ring.shalf(0x44), ring.shalf(0x46), ring.shalf(0x48),
                                    ring.shalf(0x4A)}),
              (std::vector<int16_t>{30, 16, 20, 12, 20, 0, -18, 255, 11}));
    EXPECT_EQ((std::vector<uint8_t>(ring.record.begin() + 0x1C, ring.record.begin() + 0x26)),
              (std::vector<uint8_t>{78, 84, 123, 255, 164, 161, 200, 200, 55, 255}));
    EXPECT_EQ(ring.word(0x5C), 0x40040E07u);
}

// The wrapper's burst: 9 to 13 particles from the point with the wrapper's
// fixed ranges and game data's floats (each planted apart), its sprite, the
// floor handed in, lit by the flag, handler 14 and the shatter probability
// of game data as every particle's 4-byte payload.
TEST_F(RingCallbacks, DirBurstWrapFillsItsDescriptorAndAngles) {
    const float floats[] = {0.125f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 0.75f, 6.5f, 7.5f};  // 0x800A0170..0x800A0190
    for (uint32_t i = 0; i < 9; i++) write_f32(fd::dir_burst_floats + 4 * i, floats[i]);
    const vaddr origin = 0x80380000, floor = 0x80381000;
    vec(origin, 11.0f, 12.0f, 13.0f);
    struct Seen {
        std::vector<uint32_t> words;
        std::array<int16_t, 4> angles;
        uint32_t sprite, payload;
    };
    std::vector<Seen> seen;
    neighbours.fake(game::fn::particle_burst_dir, [&](uint8_t* rd, recomp_context*) {
        const test::DeclaredCall got = neighbours.last(game::fn::particle_burst_dir);
        const vaddr d = got.address("burst"), a = got.address("angles");
        Seen k{};
        for (uint32_t i = 0; i < 100; i += 4) k.words.push_back(g::read_u32(rd, d + i));
        for (uint32_t i = 0; i < 4; i++) k.angles[i] = static_cast<int16_t>(g::read_u16(rd, a + 2 * i));
        k.sprite = g::read_u32(rd, g::read_u32(rd, d + 0x48));
        k.payload = g::read_u32(rd, g::read_u32(rd, d + 0x60));
        EXPECT_EQ(got.words({"tag", "group"}), (std::vector<uint32_t>{0x44, 2}));
        seen.push_back(k);
    });
    for (const uint32_t lit : {1u, 0u}) {
        seen.clear();
        call(g::particle_burst_dir_wrap, origin, floor, 22u, lit, 0x44u, 2u);
        ASSERT_EQ(seen.size(), 1u);
        const Seen& k = seen[0];
        using g::float_bits;
        const std::vector<uint32_t> expected = {
            9, 4, float_bits(11.0f), float_bits(12.0f), float_bits(13.0f), float_bits(4.0f), float_bits(7.0f),
            float_bits(1.5f), float_bits(2.5f), (80u << 16) | 60u, float_bits(3.5f), float_bits(4.5f), float_bits(5.5f),
            floor, float_bits(0.75f), float_bits(6.5f), float_bits(7.5f), float_bits(10.0f), k.words[18],
            fd::dir_burst_scales, 1, float_bits(78.0f), (lit << 24) | (14u << 16), 4, k.words[24]};
        EXPECT_EQ(k.words, expected) << lit;
        EXPECT_EQ(k.sprite, 22u);
        EXPECT_EQ(k.payload, float_bits(0.125f)) << "the shatter probability";
        EXPECT_EQ(k.angles, (std::array<int16_t, 4>{0, 255, -50, 35}));
    }
}

// One templated drop flying against the direction at k = (r x 112 + 247)
// times game data's factor, its acceleration, life, alpha and size drawn in
// that order, taking the object's tag byte and group.
TEST_F(RingCallbacks, ImpactSprayFliesAgainstTheDirection) {
    write_f32(fd::impact_spray_floats, 2.0f);
    write_f32(fd::impact_spray_floats + 4, 3.0f);
    write_f32(fd::impact_spray_floats + 8, 4.0f);
    const vaddr object = 0x80382000, made = 0x80383000;
    write_u8(object + 0x0C, 0x21);
    write_u8(object + 0x01, 2);
    std::array<float, 6> where{};
    neighbours.fake(game::fn::drop_effect_create, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall got = neighbours.last(game::fn::drop_effect_create);
        for (uint32_t i = 0; i < 3; i++) {
            where[i] = g::read_f32(rd, got.address("position") + 4 * i);
            where[3 + i] = g::read_f32(rd, got.address("velocity") + 4 * i);
        }
        cx->r2 = g::reg_of(made);
    });
    draws->script_unit({0.5f, 0.25f, 0.5f});
    draws->script_u32({0x13, 205});
    ctx.f12.fl = 1.0f;
    ctx.f14.fl = 2.0f;
    using g::float_bits;
    EXPECT_EQ(U32(call(g::impact_spray_effect, 0u, 0u, float_bits(3.0f), float_bits(0.5f), float_bits(-1.0f),
                       float_bits(2.0f), object)),
              made);
    EXPECT_EQ(draws->order(), "RRUUR");
    EXPECT_EQ(where, (std::array<float, 6>{1.0f, 2.0f, 3.0f, -303.0f, 606.0f, -1212.0f}));
    EXPECT_EQ(neighbours.last(game::fn::drop_effect_create)
                  .words({"kind", "acceleration", "lifetime", "alpha", "size", "callback", "splat_scale", "splash_scale",
                          "lit", "contact", "wobble", "bounce", "tag", "group"}),
              (std::vector<uint32_t>{6, float_bits(4.75f), 28, 158, float_bits(188.5f), 0, float_bits(1.0f),
                                     float_bits(1.0f), 1, 0, 1, 0, 0x21, 2}));
}

TEST_F(RingCallbacks, LitChunkFadesByLife) {
    const vaddr chunk = 0x80370000, tail = 0x80370100;
    write_u32(chunk + 0x98, tail);
    const struct {
        recomp_func_t* fade;
        int16_t life;
        uint8_t before, after;
    } rows[] = {
        {g::lit_chunk_fade_cap_x8, 31, 200, 200}, {g::lit_chunk_fade_cap_x8, 20, 200, 160},
        {g::lit_chunk_fade_cap_x8, 0, 200, 0},    {g::lit_chunk_fade_by_life, 32, 10, 255},
        {g::lit_chunk_fade_by_life, 10, 200, 80}, {g::lit_chunk_fade_by_life_b, 10, 20, 80},
    };
    for (const auto& row : rows) {
        write_u16(chunk + 0x1C, static_cast<uint16_t>(row.life));
        write_u8(tail + 0x1B, row.before);
        EXPECT_EQ(U32(call(row.fade, chunk)), 1u);
        EXPECT_EQ(read_u8(tail + 0x1B), row.after) << row.life;
    }
}

TEST_F(RingCallbacks, Type33PoseEntriesAndTheSmallEntries) {
    const vaddr c = game::character_of_slot(3), out = 0x80370000;
    write_u32(c + 0x2E8, 0x12345678);
    write_u32(c + 0x2E4, 0xFFFF0042);
    EXPECT_EQ(U32(call(g::type33_pose_entries, out, 3u)), out + 8);
    EXPECT_EQ((std::vector<uint16_t>{read_u16(out), read_u16(out + 2), read_u16(out + 4), read_u16(out + 6)}),
              (std::vector<uint16_t>{104, 0x5678, 14, 0x0042}));
    EXPECT_EQ(U32(call(g::handler_return_7, 1u, 2u)), 7u);
}

// The kick draw is made only for a character faster than 15; a slower one
// within reach bursts the piece; without the character the piece keeps
// turning towards the last facing point.
TEST_F(RingCallbacks, LyingPieceIsKickedBurstOrTurned) {
    make_character(3);
    write_u8(character + 0x3B, 1);
    write_f32(fd::kick_floats, 100.0f);
    write_f32(fd::kick_floats + 0x20, 0.5f);
    write_u32(fd::kick_target_char, character);
    particle_at(0.0f);
    vec(particle + 0x38, 101.0f, 50.0f, -200.0f);
    write_f32(character + 0x3C, 16.0f);
    write_u32(particle + 0x60, 0x10300);  // flags apart from the kick's own
    draws->script_u32({1});
    EXPECT_EQ(U32(call(g::particle_player_kick_update, particle)), 1u);
    EXPECT_EQ(read_u16(particle + 0x64), 300);
    EXPECT_EQ(read_u32(particle + 0x60), 0x10300u | 0x7D | 0x80) << "the kick's flags added to the piece's";
    EXPECT_EQ(draws->order().substr(0, 2), "UR");
    particle_at(0.0f);
    vec(particle + 0x38, 101.0f, 50.0f, -200.0f);
    write_f32(character + 0x3C, 15.0f);
    draws->clear();
    EXPECT_EQ(U32(call(g::particle_player_kick_update, particle)), 0u);
    EXPECT_EQ(draws->order(), "") << "no floor: no splash draws, and no kick draw";
    EXPECT_EQ(calls(game::fn::ring_burst_sin), 1u);
    write_u8(character + 0x3B, 2);  // id 1 gone, and char_lookup finds none
    vec(fd::kick_face_point, 10.0f, 20.0f, 30.0f);
    particle_at(0.0f);
    EXPECT_EQ(U32(call(g::particle_player_kick_update, particle)), 1u);
    EXPECT_EQ(vec(particle + 0x20), (std::array<float, 3>{5.0f, 10.0f, 15.0f}));
}

// A burst over a floor also leaves a splash sprite on it, sized by the
// kick's own factors; out of reach the piece turns towards a point 50 above
// the character with id 1, which it keeps refreshing.
TEST_F(RingCallbacks, ABurstOverAFloorSplashesAndAFarPieceFacesTheCharacter) {
    make_character(3);
    write_u8(character + 0x3B, 1);
    write_f32(fd::kick_floats, 100.0f);
    write_f32(fd::kick_floats + 0x0C, 2.0f);  // the sprite's size factor
    write_f32(fd::kick_floats + 0x10, 3.0f);  // the tail's
    write_f32(fd::kick_floats + 0x20, 0.5f);
    write_u32(fd::kick_target_char, character);
    write_f32(character + 0x3C, 15.0f);
    neighbours.fake(game::fn::floor_find_cached, [this](uint8_t* r, recomp_context* c) {
        game::write_f32(r, neighbours.last(game::fn::floor_find_cached).address("contact"), 44.0f);
        c->r2 = 1;
    });
    capture(game::fn::sprite_spawn_at, 0, 88, 0x80380000);
    particle_at(0.0f);
    vec(particle + 0x38, 101.0f, 50.0f, -200.0f);
    write_u32(particle + 0x128, 0x0000ABCD);
    draws->script_unit({0.5f, 0.25f});
    EXPECT_EQ(U32(call(g::particle_player_kick_update, particle)), 0u);
    ASSERT_EQ(captured(game::fn::sprite_spawn_at).size(), 1u);
    const Capture& splat = captured(game::fn::sprite_spawn_at)[0];
    EXPECT_EQ((std::array<float, 3>{splat.real(0x1C), splat.real(0x20), splat.real(0x24)}),
              (std::array<float, 3>{101.0f, 44.0f, -200.0f}))
        << "on the floor under the piece";
    EXPECT_FLOAT_EQ(splat.real(0x14), (0.5f * 25.0f + 25.0f) * 2.0f);
    EXPECT_EQ(splat.word(0x50), 0x0000ABCDu);
    EXPECT_FLOAT_EQ(read_f32(0x80380000 + 0x128), (0.25f * 80.0f + 50.0f) * 3.0f);
    EXPECT_EQ(read_u32(0x80380000 + 0x12C), 0x0000ABCDu);
    EXPECT_EQ(calls(game::fn::ring_burst_sin), 1u);

    // Far from the character: the facing point is 50 above it.
    write_u32(fd::player_ref_reset, character);
    vec(character + 0x14, 1000.0f, 10.0f, 2000.0f);
    particle_at(0.0f);
    vec(particle + 0x38, 101.0f, 50.0f, -200.0f);
    EXPECT_EQ(U32(call(g::particle_player_kick_update, particle)), 1u);
    EXPECT_EQ(vec(fd::kick_face_point), (std::array<float, 3>{1000.0f, 60.0f, 2000.0f}));
    EXPECT_EQ(vec(particle + 0x20), (std::array<float, 3>{500.0f, 30.0f, 1000.0f}));
}

// Bytes a template's Part leaves unwritten are 0 even over a dirty stack.
TEST_F(RingCallbacks, UnwrittenTemplateBytesAreZero) {
    const auto dirty = [&] {
        for (vaddr a = U32(ctx.r29) - 0x800; a < U32(ctx.r29); a += 4) write_u32(a, 0xAAAAAAAA);
    };
    capture(game::fn::effect_from_template_std, 0, 112);
    capture(game::fn::particle_spawn_simple, 0, 124);
    dirty();
    ring_point(g::ring_cb_templated_spark, {0, 0, 0}, {0, 0, 0}, 0, 0, 0.0f, 0.0f, 0, 0x21);
    dirty();
    write_f32(game::death_effect_data::glow_payload + 0x10, 1.0f);  // the puff's speed factor
    ring_point(g::ring_cb_glow_puff, {0, 0, 0}, {0, 0, 0}, 64, 0, 0.0f, 0.0f, 0, 0x21);
    make_character(32);
    dirty();
    call(g::char_shed_particle, character);
    const auto zero = [](const Capture& k, std::initializer_list<std::pair<uint32_t, uint32_t>> spans, const char* what) {
        for (auto [from, to] : spans) {
            for (uint32_t i = from; i <= to; i++) EXPECT_EQ(k.byte(i), 0) << what << " +0x" << std::hex << i;
        }
    };
    zero(captured(game::fn::effect_from_template_std)[0], {{0x3C, 0x47}, {0x5C, 0x5F}, {0x64, 0x6F}},
         "templated spark");
    zero(captured(game::fn::effect_from_template_std)[1], {{0x5C, 0x5F}, {0x66, 0x6F}}, "glow puff");
    zero(captured(game::fn::particle_spawn_simple)[0], {{0x59, 0x5B}, {0x69, 0x69}, {0x76, 0x7B}}, "shed particle");
    // Both in group 1 with the ring's tag, each with a four-word tail.
    using Words = std::vector<uint32_t>;
    EXPECT_EQ(captured(game::fn::effect_from_template_std)[0].call->words({"kind", "payload", "tag", "group"}), (Words{0, 4, 0x21, 1}));
    EXPECT_EQ(captured(game::fn::effect_from_template_std)[1].call->words({"kind", "payload", "tag", "group"}), (Words{1, 4, 0x21, 1}));
    // The puff flies out at the ring's angle, a quarter turn: along x.
    const Capture& puff = captured(game::fn::effect_from_template_std)[1];
    EXPECT_GE(std::fabs(puff.real(0x48)), 205.0f) << "at 205 to 359";
    EXPECT_NEAR(puff.real(0x50), 0.0f, 1e-3f);
}

} // namespace
