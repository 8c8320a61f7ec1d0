// The staged scenery break: the working characters scaling the stage timer
// and the four streams, the stage switch with its sound, shake and rumble,
// missing stage objects skipped, messages 63 and 66 and the pair command
// reaching the objects through the real broadcast.
#include <gtest/gtest.h>

#include "block4_emitters_fixture.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block4/stage_break.h"
#include "game/debris_effects/random_effects.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/fire_effects/impact_effects.h"
#include "game/gfx/matrix.h"
#include "game/lights/view_shake.h"

namespace block4_stage_break_test {

using game::vaddr;
namespace fn = game::fn;
namespace sb = game::stage_break;
namespace sd = game::stage_break_data;

constexpr vaddr stages = 0x806B0000, key = 0x806B1000;

class StageBreak : public BlockFourEmitters {
protected:
    void SetUp() override {
        BlockFourEmitters::SetUp();
        fake_site_routines();
        neighbours.fake_all(fn::sound_play_3d, fn::particle_spawn, fn::effect_from_template, fn::effect_burst_random);
        write_u32(sd::flash_rate, std::bit_cast<uint32_t>(0.25f));
        write_u32(sd::piece_rate, std::bit_cast<uint32_t>(0.25f));
        write_u32(sd::burst_rate, std::bit_cast<uint32_t>(0.25f));
        write_u32(game::simple_object_data::kind_message + 4 * sb::kind, 0x150F887C);
        o = spawn(300, -1, -1, -1, 0, sb::kind, 0x4C, 1);
        const vaddr p = o + 0x28;
        for (uint32_t i = 0; i < 0x4C; i += 4) write_u32(p + i, 0);
        game::store(rdram, p, sb::key, key);
        game::store(rdram, p, sb::id, uint8_t{3});
        game::store(rdram, p, sb::stage_timer, int16_t{100});
        game::store(rdram, p, sb::rumble_timer, int16_t{1000});
        game::store(rdram, p, sb::radius, 10.0f);
        for (uint32_t s = 0; s < 8; s++) {
            const vaddr d = s == 5 ? 0 : stages + 0x100 * s;  // the level lacks stage 5's object
            write_u32(p + sb::stages + 4 * s, d);
            if (d == 0) continue;
            write_u8(d + sd::dbobj_switch, s == 0 ? 0 : 1);
            for (uint32_t i = 0; i < 3; i++) write_u16(d + 0x10 + 2 * i, static_cast<uint16_t>(10 * s + i));
        }
    }
    void workers(uint32_t n) {
        for (uint32_t i = 0; i < 25; i++) {
            const vaddr c = character(i);
            write_u8(c + 4, i < n ? 152 : (i == n ? 152 : 7));
            write_u16(c + 0x84, i < n ? 491 : 490);  // slot n has the type but not the animation
            write_u8(c + 0x222, 0);
        }
    }
    float acc(game::RecordField<float> f) { return game::load(rdram, o + 0x28, f); }
    int16_t stage_timer() { return game::load(rdram, o + 0x28, sb::stage_timer); }
    uint32_t stage() { return game::load(rdram, o + 0x28, sb::stage); }
    std::vector<uint32_t> switches() {
        std::vector<uint32_t> out;
        for (uint32_t s = 0; s < 8; s++) out.push_back(s == 5 ? 9 : read_u8(stages + 0x100 * s + sd::dbobj_switch));
        return out;
    }
    vaddr o = 0;
};

TEST_F(StageBreak, WorkersScaleTheTimerAndTheStreamsAndNoneMovesNothing) {
    write_u32(0x800BE9E4, 10);
    workers(0);
    neighbours.clear_calls();
    call(game::stage_break_step, o);
    EXPECT_EQ(stage_timer(), 100);
    EXPECT_EQ(draws->order(), "");
    EXPECT_TRUE(neighbours.calls().empty());
    workers(1);
    call(game::stage_break_step, o);
    EXPECT_EQ(stage_timer(), 90);
    EXPECT_EQ(acc(sb::flashes), 0.25f);
    workers(2);
    call(game::stage_break_step, o);
    EXPECT_EQ(stage_timer(), 70) << "twice as fast";
    EXPECT_EQ(game::load(rdram, o + 0x28, sb::rumble_timer), 1000 - 10 - 20);
    // 0.25 with one worker, then 0.5 with two; the particles share the flashes' base rate.
    for (auto f : {sb::flashes, sb::particles, sb::pieces, sb::bursts}) EXPECT_EQ(acc(f), 0.75f) << f.offset;
    // A character not at work is not counted, however its type.
    write_u8(character(0) + 0x222, 1);
    call(game::stage_break_step, o);
    EXPECT_EQ(stage_timer(), 60);
}

TEST_F(StageBreak, AGainOf3Point5EmitsThreeTimesAndKeepsAHalf) {
    workers(2);
    write_u32(sd::flash_rate, std::bit_cast<uint32_t>(1.75f));
    write_u32(sd::burst_rate, std::bit_cast<uint32_t>(1.75f));
    const float burst_floats[4] = {2.0f, 3.0f, 0.0f, 5.0f};  // grow, tail, gravity range, gravity base
    for (uint32_t i = 0; i < 4; i++) write_f32(sd::burst_floats + 4 * i, burst_floats[i]);
    game::store(rdram, o + 0x28, sb::centre_x, 100.0f);
    game::store(rdram, o + 0x28, sb::centre_z, -200.0f);
    std::vector<game::Vec3> flashes;
    neighbours.fake(fn::flash_burst_spawn, [&](uint8_t* r, recomp_context*) {
        flashes.push_back(game::read_vec3(r, neighbours.last(fn::flash_burst_spawn).address("point")));
    });
    draws->script_u32({0, 0, 0});  // the flashes' angles: byte 36 (-220) of the half ring
    call(game::stage_break_step, o);
    EXPECT_EQ(neighbours.count(fn::flash_burst_spawn), 3u);
    // Each about the centre by its ring point (the fixture's polar_to_xz
    // gives x = the radius 10, z = the angle byte 36).
    for (const game::Vec3& f : flashes) {
        EXPECT_EQ(f.x, 100.0f + 10.0f);
        EXPECT_EQ(f.z, -200.0f + 36.0f);
    }
    EXPECT_EQ(acc(sb::flashes), 0.5f);
    EXPECT_EQ(neighbours.count(fn::effect_burst_random), 3u);
    EXPECT_EQ(acc(sb::bursts), 0.5f);
    const size_t parts = neighbours.count(fn::particle_spawn);
    EXPECT_GE(parts, 15u) << "three clusters of 5 to 11";
    EXPECT_LE(parts, 33u);
    for (const auto& p : neighbours.calls_to(fn::particle_spawn)) {
        EXPECT_EQ(p.words({"light_sets", "light_word", "contact", "payload", "tag", "group"}),
                  (std::vector<uint32_t>{3, 1, 0, 0, 255, 1}));
    }
    const auto b = neighbours.calls_to(fn::effect_burst_random)[0];
    EXPECT_EQ(b.u32("colour_set"), 8u);
    EXPECT_EQ((std::vector<float>{b.f32("scalar_d"), b.f32("drag"), b.f32("scalar_e")}), (std::vector<float>{2, 3, 5}))
        << "the grow, the tail and the gravity drawn in its range of 0";
    EXPECT_EQ((std::vector<uint32_t>{b.u32("value_f"), b.u32("value_g"), b.u32("wobble"), b.u32("tag"), b.u32("group")}),
              (std::vector<uint32_t>{50, 5, 0, 255, 1}));
}

// One flash, one particle cluster and one piece cluster from a mirrored arc,
// every integer draw answering 0 and every fraction 0.5: the draws in their
// order, the arc point, and each particle's and piece's template, directions
// and creator words. The game data's factors and each stream's range are
// planted apart, so a swap of two of them shows.
TEST_F(StageBreak, ParticlesAndPiecesLeaveAMirroredArcPointWithTheirTemplates) {
    workers(1);
    const vaddr p = o + 0x28;
    game::store(rdram, p, sb::options, uint8_t{1});
    game::store(rdram, p, sb::centre_x, 100.0f);
    game::store(rdram, p, sb::centre_z, -50.0f);
    write_f32(sd::flash_rate, 1.5f);
    write_f32(sd::piece_rate, 1.5f);
    write_f32(sd::burst_rate, 0.0f);
    write_f32(sd::flash_range, 0.2f);
    write_f32(sd::particle_range, 0.4f);
    write_f32(sd::piece_range, 0.6f);
    write_f32(sd::burst_range, 0.8f);
    const float scales[] = {2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};  // p, q, spin E, F, gravity H, G
    for (uint32_t i = 0; i < 6; i++) write_f32(sd::particle_scale + 4 * i, scales[i]);
    write_f32(sd::piece_gravity, 8.0f);
    write_f32(sd::piece_gravity + 4, 9.0f);
    std::vector<Recorded> particles, pieces;
    neighbours.fake(fn::particle_spawn, [&](uint8_t* r, recomp_context* c) { record(r, c, particles, 124, 0, 0); });
    neighbours.fake(fn::effect_from_template, [&](uint8_t* r, recomp_context* c) { record(r, c, pieces, 112, 0, 0); });
    neighbours.fake(fn::dir_from_angles);
    // All draws 0 and 0.5 but two: the first particle's life draw (the
    // fourth whole draw) and the first piece's speed draw (the 48th unit).
    for (int i = 0; i < 200; i++) {
        draws->script_u32({i == 3 ? 0x2Bu : 0u});
        draws->script_unit({i == 47 ? 0.125f : 0.5f});
    }
    call(game::stage_break_step, o);

    std::string order = "R" "UR" "R" "U" "UR";
    for (int i = 0; i < 5; i++) order += "URRRRUURRRR";
    order += "R" "U" "UR";
    for (int i = 0; i < 7; i++) order += "UURUUUURR";
    order += "R";
    EXPECT_EQ(draws->order(), order);

    // Each stream's gain (A + 0.5 x its own range), less its one emission.
    EXPECT_EQ((std::vector<float>{acc(sb::flashes), acc(sb::particles), acc(sb::pieces), acc(sb::bursts)}),
              (std::vector<float>{1.5f + 0.5f * 0.2f - 1.0f, 1.5f + 0.5f * 0.4f - 1.0f, 1.5f + 0.5f * 0.6f - 1.0f,
                                  0.5f * 0.8f}));
    // The arc's byte angle (0 - 220) x -1 = 220; the fake polar puts the
    // radius on x and the angle on z; the height is 30 + 150 x 0.5.
    const std::array<float, 3> point{110.0f, 105.0f, 170.0f};
    ASSERT_EQ(particles.size(), 5u);
    const Recorded& a = particles[0];
    EXPECT_EQ(vec(a, 0x28), point);
    EXPECT_EQ((std::vector<float>{a.f32(0x00), a.f32(0x04), a.f32(0x08), a.f32(0x0C), a.f32(0x4C)}),
              (std::vector<float>{1.0f, 1.0f, 2.0f + 0.5f * 3.0f, 2.0f + 0.5f * 3.0f, 7.0f + 0.5f * 6.0f}))
        << "radius, bounce, scale p + r x q, gravity G + r x H";
    EXPECT_EQ(vec(a, 0x40), (std::array<float, 3>{4.0f + 0.5f * 5.0f, 0.0f, 4.0f + 0.5f * 5.0f})) << "spin E + r x F on x and z";
    EXPECT_EQ(vec(a, 0x10), (std::array<float, 3>{180.0f, 180.0f, 180.0f}));
    EXPECT_EQ(vec(a, 0x1C), (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ((std::vector<uint32_t>{a.u32(0x50), a.u16(0x54), a.u16(0x56), a.block[0x60], a.block[0x61], a.block[0x6A],
                                     a.u16(0x72), a.u16(0x74)}),
              (std::vector<uint32_t>{0x39E8, 35 + (0x2B & 15), 134, 255, 8, 2, 12, 21}));
    EXPECT_EQ((std::vector<uint32_t>{a.args[1], a.args[2], a.args[3], a.args[4], a.args[5], a.args[6]}),
              (std::vector<uint32_t>{3, 1, 0, 0, 255, 1}));
    ASSERT_EQ(pieces.size(), 7u);
    const Recorded& b = pieces[0];
    EXPECT_EQ(vec(b, 0x30), point);
    EXPECT_EQ((std::vector<uint32_t>{b.u32(0x00), b.u32(0x04), b.block[0x08], b.block[0x09], b.u16(0x0A), b.u32(0x14),
                                     b.u32(0x18), b.block[0x1D], b.u16(0x1E), b.u16(0x20), b.u16(0x22), b.u32(0x58),
                                     b.block[0x60], b.block[0x61], b.block[0x62], b.block[0x63], b.block[0x64],
                                     b.block[0x66]}),
              (std::vector<uint32_t>{0x00200005, 0x009F0600, 68, 4, 30, 0xFFFFFFFF, 0xFFFFFF64, 134, 8, 31, 1,
                                     0x0001C207, 6, 5, 0xFF, 0xFF, 0xFF, 255}));
    EXPECT_EQ((std::vector<float>{b.f32(0x24), b.f32(0x28), b.f32(0x2C), b.f32(0x54)}),
              (std::vector<float>{1.0f, 70.0f + 110.0f * 0.5f, 70.0f + 110.0f * 0.5f, 8.0f + 0.5f * 9.0f}))
        << "grow rate, size 70 + 110 x r, gravity 8 + r x 9";
    EXPECT_EQ((std::vector<uint32_t>{b.args[1], b.args[2], b.args[3], b.args[4], b.args[5]}),
              (std::vector<uint32_t>{1, 0, 0, 255, 1}));
    // Directions: particles from yaw 220 - 7, pitch -63, speed 10 + 8 x r;
    // pieces from yaw 220 - 4, pitch -16, speed 6 + 10 x r (r 0.125 for the
    // first, which keeps the sum below 8, where one step of 6 still shows).
    const auto dirs = neighbours.calls_to(fn::dir_from_angles);
    ASSERT_EQ(dirs.size(), 12u);
    EXPECT_EQ((std::vector<uint32_t>{dirs[0].u32("yaw") & 0xFF, dirs[0].u32("pitch") & 0xFF,
                                     game::float_bits(dirs[0].f32("length"))}),
              (std::vector<uint32_t>{213, 193, game::float_bits(14.0f)}));
    EXPECT_EQ((std::vector<uint32_t>{dirs[5].u32("yaw") & 0xFF, dirs[5].u32("pitch") & 0xFF,
                                     game::float_bits(dirs[5].f32("length"))}),
              (std::vector<uint32_t>{216, 240, game::float_bits(7.25f)}));
}

TEST_F(StageBreak, AStageSwitchSoundsShakesRumblesAndSkipsMissingObjects) {
    workers(1);
    write_u32(0x800BE9E4, 10);
    game::store(rdram, o + 0x28, sb::stage_timer, int16_t{5});
    draws->script_u32({2, 30});
    call(game::stage_break_step, o);
    EXPECT_EQ(stage(), 1u);
    EXPECT_EQ(switches(), (std::vector<uint32_t>{1, 0, 1, 1, 1, 9, 1, 1}));
    const auto sound = neighbours.calls_to(fn::sound_play_3d);
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(words_of(sound[0], 10), (std::vector<uint32_t>{693, 24000, 0, 0, U32(-1), 0, 1, 2, 500, 1000}))
        << "at the stage it leaves";
    EXPECT_EQ(words_of(neighbours.calls_to(fn::func_15164F0C).at(0), 5), (std::vector<uint32_t>{7, 0, 0, 0x21, 1}));
    EXPECT_EQ(rumble, (std::vector<uint8_t>{1, 0, 0, 25, 8, 1, 0xFF, 0}));
    EXPECT_EQ(neighbours.calls_to(fn::rumble_start).at(0).words({"block_size", "tag", "group"}), (std::vector<uint32_t>{0, 0x21, 1}))
        << "in the stage object's tag and group";
    EXPECT_EQ(stage_timer(), 100) << "70 + 30 mod 31";
    // Into and out of the missing stage 5: nothing written for it, the sound at the origin.
    game::store(rdram, o + 0x28, sb::stage, uint8_t{4});
    for (uint32_t s : {5u, 6u}) {
        SCOPED_TRACE(s);
        neighbours.clear_calls();
        game::store(rdram, o + 0x28, sb::stage_timer, int16_t{0});
        call(game::stage_break_step, o);
        EXPECT_EQ(stage(), s);
    }
    EXPECT_EQ(
        words_of(neighbours.calls_to(fn::sound_play_3d).at(0), 8),
        (std::vector<uint32_t>{neighbours.calls_to(fn::sound_play_3d)[0].u32("id"), 24000, 0, 0, U32(-1), 0, 0, 0}));
    EXPECT_EQ(read_u8(stages + 0x600 + sd::dbobj_switch), 0u);
}

// Its rumble timer running out gives a rumble of 10 to 30 ticks at a
// strength of 1 to 4, a sound 1750 to 1753 at the stage, and a new wait of
// 150 to 300 ticks; the draws in that order.
TEST_F(StageBreak, ARumbleTimerRunningOutRumblesSoundsAndWaitsAgain) {
    workers(1);
    write_u32(0x800BE9E4, 10);
    game::store(rdram, o + 0x28, sb::rumble_timer, int16_t{5});
    game::store(rdram, o + 0x28, sb::stage, uint8_t{2});
    draws->script_u32({22, 6, 7, 160});
    call(game::stage_break_step, o);
    EXPECT_EQ(rumble, (std::vector<uint8_t>{1, 0, 0, 10 + 22 % 21, 1 + (6 & 3), 1, 0xFF, 0}));
    const auto sound = neighbours.calls_to(fn::sound_play_3d);
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(words_of(sound[0], 10), (std::vector<uint32_t>{1750 + (7 & 3), 24000, 0, 0, U32(-1), 20, 21, 22, 500, 1000}));
    EXPECT_EQ(game::load(rdram, o + 0x28, sb::rumble_timer), 150 + 160 % 151);
}

// The pulse sender broadcasts the pulse with its key.
TEST_F(StageBreak, ThePulseSenderBroadcastsItsKey) {
    forward_events = true;
    call(game::stage_break_pulse_send, 0u, key);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, sb::pulse);
    EXPECT_EQ(events[0].words[0], key);
}

TEST_F(StageBreak, MessagesAndThePairCommandJumpToTheLastStage) {
    workers(1);
    write_u32(message_data, key + 4);
    call(game::stage_break_message, o, message_data, 63u);
    EXPECT_EQ(stage_timer(), 100) << "another key";
    write_u32(message_data, key);
    call(game::stage_break_message, o, message_data, 63u);
    EXPECT_EQ(stage_timer(), 99);

    game::store(rdram, o + 0x28, sb::stage, uint8_t{3});
    write_u8(0x800A1C40 + 2 * 4, 9);
    write_u8(0x800A1C40 + 2 * 4 + 1, 3);
    forward_events = true;
    call(game::stage_break_finish_command, 4u);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ((std::vector<uint32_t>{events[0].code, events[0].words[0], events[0].words[1] >> 24, events[1].words[1] >> 24}),
              (std::vector<uint32_t>{66, 0, 9, 3}));
    EXPECT_EQ(stage(), 7u);
    EXPECT_EQ(switches(), (std::vector<uint32_t>{1, 1, 1, 1, 1, 9, 1, 0}));
    game::store(rdram, o + 0x28, sb::stage_timer, int16_t{0});
    neighbours.clear_calls();
    call(game::stage_break_step, o);
    EXPECT_EQ(stage(), 7u);
    EXPECT_EQ(stage_timer(), 0) << "no switches after the last stage";
    EXPECT_EQ(neighbours.count(fn::func_15164F0C), 0u);
}

TEST_F(StageBreak, TheDestroyHandlersEndItAsAnyHandlerObject) {
    call(game::stage_break_destroy_retire, o);
    EXPECT_EQ(class_of(o), retired);
    const vaddr f = spawn(300, -1, -1, -1, 0, sb::kind, 0x4C, 1);
    call(game::stage_break_destroy_free, f);
    EXPECT_FALSE(listed(game::simple_object::object_class, f, 1));
}

} // namespace block4_stage_break_test
