// Swinging lamps: the start over recording particle, light-controller and
// beam creators (each may refuse), the swing and kick on the lamp's tail,
// and the matrix and light follow through the real matrix routines.
#include <cmath>

#include "game/gfx/matrix.h"
#include "game/spray_effects/swing_lamps.h"
#include "lamp_splash_fixture.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/effects/halos.h"
#include "game/effects/particles.h"
#include "game/lights/light_controllers.h"
#include "game/modes/object_lists.h"

namespace swing_lamps_test {

using game::vaddr;
namespace sl = game::swing_lamp;
namespace lb = game::lamp_light_block;
namespace sd = game::swing_lamp_data;
namespace pt = game::particle_template;
// The fakes hand out controller and beam as their new objects, so spawn and the follow step write
// into memory that the tests can inspect.
constexpr vaddr controller = 0x80540000, beam = 0x80550000, light = 0x80560000, matrix_out = 0x80570000;
constexpr vaddr leaf = 0x80123450;

// Spawn tests read the templates captured by the fake creators. Step, kick, matrix and follow
// tests skip the start and plant a lamp directly, which lets them choose its tail values.
class SwingLamp : public test::LampSplashFixture {
protected:
    void SetUp() override {
        LampSplashFixture::SetUp();
        fake_particles();
        // The presets differ in x, z and size, so a wrong index shows. Preset 2, the default of
        // spawn(), stands at 210.5, 200, 302 with size 4.
        for (uint32_t n = 0; n < sd::presets; n++) {
            game::write_vec3(rdram, sd::positions + 12 * n, {100.0f * n + 10.5f, 200.0f, 300.0f + n});
            write_f32(sd::sizes + 4 * n, 2.0f + n);
        }
        write_f32(sd::rest_amplitude, 20.0f);
        write_f32(sd::rest_speed, 3.0f);
        write_f32(sd::phase_spread, 360.0f);
        write_f32(sd::beam_size_a, 0.5f);
        write_f32(sd::beam_size_b, 0.25f);
        write_f32(sd::beam_word_10, 7.0f);
        game::write_vec3(rdram, sd::beam_words_18, {1.0f, 2.0f, 3.0f});
        write_f32(sd::relax, 0.25f);
        write_f32(sd::beam_reach, 0.5f);
        write_f32(sd::kick_amplitude_ramp, 4.0f);
        write_f32(sd::kick_speed_ramp, 2.0f);
        neighbours.fake(game::fn::col_select_set);
        // The answer is read from the member at call time, so a test can clear region after SetUp
        // and still change what the start finds.
        neighbours.fake(game::fn::coltree_find_region, [this](uint8_t*, recomp_context* c) { c->r2 = region; });
        neighbours.fake(game::fn::light_controller_create, [this](uint8_t* rd, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::light_controller_create);
            // The template is recorded before the refusal is decided, so a refused call still
            // leaves its arguments to inspect.
            controller_template = block(rd, received.address("templ"), 6);
            if (refuse_controller) {
                c->r2 = 0;
                return;
            }
            for (uint32_t i = 0; i < 0x30; i += 4) game::write_u32(rd, controller + i, 0);
            // swing_lamp_light_follow finds its light through this word at 0x14, so the fake
            // stores it as the follow tests do by hand.
            game::write_u32(rd, controller + 0x14, received.address("light"));
            c->r2 = game::reg_of(controller);
        });
        neighbours.fake(game::fn::halo_create, [this](uint8_t* rd, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::halo_create);
            follow = block(rd, received.address("tail_source"), 96);
            beam_template = block(rd, received.address("sprite_template"), 88);
            if (refuse_beam) {
                c->r2 = 0;
                return;
            }
            for (uint32_t i = 0; i < 0x180; i += 4) game::write_u32(rd, beam + i, 0);
            // Byte 0 is the object's class. The follow step destroys a beam that carries 86 and
            // leaves one whose byte has become 1.
            game::write_u8(rd, beam, 86);
            c->r2 = game::reg_of(beam);
        });
    }

    void spawn(uint32_t preset = 2) { call(game::swing_lamp_spawn, light, preset, 9u, 1u); }

    // A lamp planted by hand: size sx by sy at p, swinging at angle.
    vaddr plant_lamp(float sx, float sy, game::Vec3 p, float angle) {
        const vaddr lamp = particle(0);
        // Clearing the whole particle stride leaves kick time, ramps, phase and speeds at zero, so
        // a planted lamp is at rest until a test fills its tail.
        for (uint32_t i = 0; i < particle_stride; i += 4) write_u32(lamp + i, 0);
        write_u8(lamp, game::particle::class_default);
        write_u16(lamp + 0x10 + pt::sprite.offset, sl::sprite);
        // The sprite and step callback are set as well as the class byte, so the planted particle
        // carries the lamp's own markers and not just a live class.
        write_u8(lamp + 0x10 + pt::motion.offset, sl::step_callback);
        write_f32(lamp + 0x10 + pt::width.offset, sx);
        write_f32(lamp + 0x10 + pt::height.offset, sy);
        game::write_vec3(rdram, lamp + 0x10 + pt::position, p);
        write_f32(lamp + sl::angle.offset, angle);
        return lamp;
    }
    // Element i of a fixed-point matrix.
    float fixed(vaddr m, uint32_t i) {
        // The matrix keeps 16 integer halves in its first 32 bytes and 16 fraction halves in the
        // next 32. For 1.5 they are 1 and 0x8000, joined to 0x00018000 and divided by 65536.
        // Joining as unsigned before the signed cast keeps negative elements right.
        const int32_t v = static_cast<int32_t>(uint32_t{read_u16(m + 2 * i)} << 16 | read_u16(m + 32 + 2 * i));
        return static_cast<float>(v) / 65536.0f;
    }

    uint32_t region = leaf;
    bool refuse_controller = false, refuse_beam = false;
    Bytes controller_template, beam_template, follow;
};

TEST_F(SwingLamp, TheStartHangsALampWithItsLightAndBeam) {
    // The start uses a single draw, for the phase: 0.5 x phase_spread 360 = 180, checked on the
    // lamp's tail below. Lamps started together thus need not swing in step.
    draws->script_unit({0.5f});
    spawn(2);
    EXPECT_EQ(draws->order(), "R");
    EXPECT_EQ(neighbours.calls_to(game::fn::col_select_set).at(0).u32("set"), 0u);
    const auto probe = neighbours.calls_to(game::fn::coltree_find_region).at(0);
    EXPECT_EQ(probe.u32("x"), 210u) << "x truncated";
    EXPECT_EQ(probe.u32("z"), 302u);

    const auto made = neighbours.calls_to(game::fn::particle_spawn_simple).at(0);
    EXPECT_EQ((std::vector<uint32_t>{made.u32("light_sets"), made.u32("light_word"), made.u32("payload"), made.u32("tag"),
                                     made.u32("group")}),
              (std::vector<uint32_t>{3, 255, 36, 9, 1}));
    const Bytes& t = templates.at(0);
    EXPECT_EQ(bef(t, 0x00), 1.0f);
    EXPECT_EQ(bef(t, 0x04), 1.0f);
    // Width and height both come from the preset's one size, 2 + 2 = 4.
    EXPECT_EQ(bef(t, 0x08), 4.0f);
    EXPECT_EQ(bef(t, 0x0C), 4.0f);
    EXPECT_EQ(bef(t, 0x28), 210.5f);
    EXPECT_EQ(bef(t, 0x30), 302.0f);
    for (uint32_t o : {0x1Cu, 0x20u, 0x24u}) EXPECT_EQ(bef(t, o), 1.0f);
    // The region adds 0x400 to the base flags. With no region the word stays 0x900, as the next
    // test checks.
    EXPECT_EQ(be32(t, 0x50), 0xD00u) << "0x900 and the region flag";
    EXPECT_EQ(be16(t, 0x54), 300);
    EXPECT_EQ(be16(t, 0x56), 34);
    EXPECT_EQ(be32(t, 0x5C), leaf);
    EXPECT_EQ((Bytes(t.begin() + 0x60, t.begin() + 0x6B)), (Bytes{255, 9, 0, 0, 0, 0, 0, 0, 4, 0, 2}));
    EXPECT_EQ(be16(t, 0x72), 1);
    EXPECT_EQ(be16(t, 0x74), 255);

    const vaddr lamp = particle(0);
    EXPECT_EQ(read_f32(lamp + sl::angle.offset), 0.0f);
    // The amplitude starts at its rest value, and so does the phase speed, so an unkicked lamp has
    // nothing to relax towards.
    EXPECT_EQ(read_f32(lamp + sl::amplitude.offset), 20.0f);
    EXPECT_EQ(read_f32(lamp + sl::phase.offset), 180.0f);
    EXPECT_EQ(read_f32(lamp + sl::phase_speed.offset), 3.0f);
    EXPECT_EQ(read_f32(lamp + sl::rest_amplitude.offset), 20.0f);
    EXPECT_EQ(read_f32(lamp + sl::rest_phase_speed.offset), 3.0f);
    for (auto field : {sl::kick_time, sl::amplitude_ramp, sl::speed_ramp}) EXPECT_EQ(read_f32(lamp + field.offset), 0.0f);

    // The bytes 0x01 and 0x2C are the halfword 300, the same number the lamp's template carries at
    // 0x54.
    EXPECT_EQ((Bytes(controller_template.begin(), controller_template.begin() + 5)), (Bytes{0, 7, 0x01, 0x2C, 18}));
    const auto lc = neighbours.calls_to(game::fn::light_controller_create).at(0);
    EXPECT_EQ((std::vector<uint32_t>{lc.address("light"), lc.u32("size"), lc.u32("tag"), lc.u32("group")}),
              (std::vector<uint32_t>{light, 12, 9, 1}));
    // The 12-byte block ties the three objects together: the follow step reads the lamp and beam
    // from here, along with 1 / size, here 1 / 4, so that it need not divide.
    EXPECT_EQ(read_u32(controller + lb::lamp.offset), lamp);
    EXPECT_EQ(read_u32(controller + lb::beam.offset), beam);
    EXPECT_EQ(read_f32(controller + lb::inverse_size.offset), 0.25f);

    const Bytes& b = beam_template;
    EXPECT_EQ((Bytes(b.begin(), b.begin() + 4)), (Bytes{105, 3, 0x34, 0x03}));
    EXPECT_EQ(be16(b, 0x04), 300);
    EXPECT_EQ(be32(b, 0x10), 0xFFFFFFFFu);
    EXPECT_EQ(bef(b, 0x14), 100.0f);
    EXPECT_EQ(bef(b, 0x18), 100.0f);
    // The beam's head starts exactly at the lamp, with the fraction of x kept, unlike the
    // truncated x of the region probe.
    EXPECT_EQ(bef(b, 0x1C), 210.5f);
    EXPECT_EQ(bef(b, 0x20), 200.0f);
    EXPECT_EQ(bef(b, 0x2C), -300.0f) << "the tail 500 below the head";
    EXPECT_EQ(bef(b, 0x30), 302.0f);
    EXPECT_EQ(be32(b, 0x40), 0x01CD2006u);
    EXPECT_EQ((Bytes(b.begin() + 0x44, b.begin() + 0x48)), (Bytes{255, 255, 0, 6}));
    EXPECT_EQ(be32(b, 0x48), leaf);
    EXPECT_EQ(b.at(0x4C), 255);

    // The first four words are scaled by the lamp's size of 4: 0.5 x 4 = 2 for the first pair and
    // 0.25 x 4 = 1 for the second.
    EXPECT_EQ(bef(follow, 0x00), 2.0f);
    EXPECT_EQ(bef(follow, 0x04), 2.0f);
    EXPECT_EQ(bef(follow, 0x08), 1.0f);
    EXPECT_EQ(bef(follow, 0x0C), 1.0f);
    EXPECT_EQ(bef(follow, 0x10), 7.0f);
    EXPECT_EQ(bef(follow, 0x14), 0.25f);
    EXPECT_EQ(bef(follow, 0x20), 3.0f);
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(be32(follow, 0x24 + 4 * i), 0xFFFFFFFFu);
    EXPECT_EQ(bef(follow, 0x48), 1.0f);
    EXPECT_EQ(follow.at(0x59), 0xFF);
    const auto bc = neighbours.calls_to(game::fn::halo_create).at(0);
    EXPECT_EQ(bc.u32("tail_size"), 96u);
    EXPECT_EQ(bc.u32("motion"), 0u);
    EXPECT_EQ((test::declared_words(bc, 4, 10)), (std::vector<uint32_t>{0, 0, 0, 0xFFFFFFFF, 9, 1}));
}

TEST_F(SwingLamp, NoRegionUnderThePresetLeavesBothTemplatesWithout) {
    // Without a region the start must still go through, with a zero region word in the lamp's and
    // the beam's templates.
    region = 0;
    spawn(0);
    EXPECT_EQ(be32(templates.at(0), 0x50), 0x900u);
    EXPECT_EQ(be32(templates.at(0), 0x5C), 0u);
    EXPECT_EQ(be32(beam_template, 0x48), 0u);
}

TEST_F(SwingLamp, ARefusalStopsWhatComesAfterIt) {
    // The objects are made in the order lamp, controller, beam, and a refusal ends the chain
    // there. What was made before it stays: a refused beam leaves a working controller whose beam
    // word is 0, which the follow step accepts.
    struct Case {
        const char* what;
        bool lamp, controller, beam;
        size_t controllers, beams;
        uint32_t beam_word;
    };
    const Case cases[] = {{"lamp refused", true, false, false, 0, 0, 0},
                          {"controller refused", false, true, false, 1, 0, 0},
                          {"beam refused", false, false, true, 1, 1, 0},
                          {"all made", false, false, false, 1, 1, beam}};
    for (const Case& c : cases) {
        // Calls are cleared for each case, so the counts below belong to a single spawn.
        neighbours.clear_calls();
        refuse_particles = c.lamp;
        refuse_controller = c.controller;
        refuse_beam = c.beam;
        write_u32(controller + lb::beam.offset, 0xDEAD);
        spawn();
        EXPECT_EQ(neighbours.count(game::fn::light_controller_create), c.controllers) << c.what;
        EXPECT_EQ(neighbours.count(game::fn::halo_create), c.beams) << c.what;
        // The beam word means something only when a controller was made, so the first two cases
        // skip this check.
        if (c.controllers != 0 && !c.controller) { EXPECT_EQ(read_u32(controller + lb::beam.offset), c.beam_word) << c.what; }
    }
}

TEST_F(SwingLamp, APresetPastTheTableMakesNothing) {
    // An index past the table must be turned away before the random draw, so a bad preset neither
    // reads past the positions nor shifts the random sequence for later users.
    spawn(6);
    spawn(255);
    EXPECT_EQ(draws->order(), "");
    EXPECT_EQ(neighbours.count(game::fn::particle_spawn_simple), 0u);
}

TEST_F(SwingLamp, ThePhaseWrapsAt360WhileTheSineReadsRadians) {
    set_frame(1, 0.5f);
    // A relax factor other than the frame time of 0.5 shows that the two are not mixed up.
    write_f32(sd::relax, 0.3f);
    const vaddr lamp = plant_lamp(1, 1, {0, 0, 0}, 0);
    write_f32(lamp + sl::phase.offset, 359.0f);
    write_f32(lamp + sl::phase_speed.offset, 3.0f);
    write_f32(lamp + sl::amplitude.offset, 10.0f);
    write_f32(lamp + sl::rest_amplitude.offset, 20.0f);
    write_f32(lamp + sl::rest_phase_speed.offset, 1.0f);
    EXPECT_EQ(call(game::swing_lamp_step, lamp), 1u);
    EXPECT_FLOAT_EQ(read_f32(lamp + sl::phase.offset), 0.5f) << "359 + 3 x 0.5, wrapped";
    // The sine takes the phase number as radians although it wraps like degrees: sin(0.5) x 10 is
    // about 4.79, while half a degree would give about 0.09. The old amplitude of 10 is used, so
    // the angle is worked out before the amplitude relaxes to 13.
    EXPECT_NEAR(read_f32(lamp + sl::angle.offset), std::sin(0.5f) * 10.0f, 1e-3);
    // Unkicked, both move the fraction Q of the way to their rest values,
    // whatever the frame time.
    EXPECT_EQ(read_f32(lamp + sl::amplitude.offset), 10.0f + (20.0f - 10.0f) * 0.3f);
    // The speed falls from 3 to 2.4 after the phase has moved. Relaxing it first would have left
    // the phase at 0.2 instead of 0.5.
    EXPECT_EQ(read_f32(lamp + sl::phase_speed.offset), 3.0f + (1.0f - 3.0f) * 0.3f);
    EXPECT_EQ(read_f32(lamp + 0x10 + pt::position), 0.0f) << "the lamp does not move";
}

TEST_F(SwingLamp, AKickRampsForFiveUnitsThenSettles) {
    set_frame(1, 0.5f);  // the kick time and both ramps run by the frame time
    const vaddr lamp = plant_lamp(1, 1, {0, 0, 0}, 0);
    write_f32(lamp + sl::phase_speed.offset, 1.0f);
    write_f32(lamp + sl::amplitude.offset, 10.0f);
    // The rest values equal the starting ones, so any change during the kick comes from the ramps
    // alone.
    write_f32(lamp + sl::rest_amplitude.offset, 10.0f);
    write_f32(lamp + sl::rest_phase_speed.offset, 1.0f);
    call(game::swing_lamp_kick, lamp, 0x80600000u, 27u);
    EXPECT_EQ(read_f32(lamp + sl::kick_time.offset), 5.0f);
    for (int i = 0; i < 2; i++) call(game::swing_lamp_step, lamp);
    // Two steps of 0.5 use up 1 of the 5 units.
    EXPECT_EQ(read_f32(lamp + sl::kick_time.offset), 4.0f);
    call(game::swing_lamp_kick, lamp, 0x80600000u, 27u);
    // The second kick resets the time but not the amplitude or speed, which go on climbing from
    // where they are.
    EXPECT_EQ(read_f32(lamp + sl::kick_time.offset), 5.0f) << "a kick during a kick starts the time again";
    for (int i = 0; i < 10; i++) call(game::swing_lamp_step, lamp);
    EXPECT_EQ(read_f32(lamp + sl::kick_time.offset), 0.0f);
    // Two steps before the second kick and ten after it make 12 ramped steps. At 4 x 0.5 each the
    // amplitude gains 24, from 10 to 34; the speed gains 12, from 1 to 13.
    EXPECT_EQ(read_f32(lamp + sl::amplitude.offset), 10.0f + 12 * 4.0f * 0.5f);
    EXPECT_EQ(read_f32(lamp + sl::phase_speed.offset), 1.0f + 12 * 2.0f * 0.5f);
    call(game::swing_lamp_step, lamp);
    // With the kick time at 0 the next step relaxes instead of ramping: a quarter of the way from
    // 34 back to 10 gives 28.
    EXPECT_EQ(read_f32(lamp + sl::amplitude.offset), 34.0f + (10.0f - 34.0f) * 0.25f);
}

TEST_F(SwingLamp, TheMatrixScalesTheSwungRowsAndStandsAtTheLamp) {
    const vaddr lamp = plant_lamp(2, 3, {10, 20, 30}, 30.0f);
    EXPECT_EQ(call(game::swing_lamp_matrix, matrix_out, lamp), 1u);
    // The expected rotation comes from the real angle routine, with the swing as its third angle,
    // so the test does not repeat the sign or order of the sines.
    call(game::mtx_from_angles, 0x80580000u, f(0), f(0), f(30.0f));
    const game::FloatMatrix r = game::read_float_matrix(rdram, 0x80580000);
    // The width scales rows 0 and 2 and the height scales row 1. The lamp is planted 2 by 3 so
    // that exchanging them fails.
    const float scales[3] = {2, 3, 2};
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            EXPECT_NEAR(fixed(matrix_out, 4 * row + col), r.at(row, col) * scales[row], 1e-4) << row << col;
    // Elements 12 to 14 are the position row, which must stay unscaled. The tolerance leaves room
    // for the fixed-point step of 1 / 65536.
    EXPECT_NEAR(fixed(matrix_out, 12), 10.0f, 1e-4);
    EXPECT_NEAR(fixed(matrix_out, 13), 20.0f, 1e-4);
    EXPECT_NEAR(fixed(matrix_out, 14), 30.0f, 1e-4);
}

TEST_F(SwingLamp, TheLightGoesToTheTipAndTheBeamAlongTheAxis) {
    // Swung 30 degrees, so the axis has an x and a y part; the block's 1 /
    // size and the reach factor differ and are no powers of two, so a swapped
    // component or a regrouped product fails.
    const game::Vec3 p{10, 20, 30};
    const float sx = 2, sy = 3, inverse = 0.35f, reach = 0.7f;
    const vaddr lamp = plant_lamp(sx, sy, p, 30.0f);
    write_f32(sd::beam_reach, reach);
    for (uint32_t i = 0; i < 0x180; i += 4) write_u32(beam + i, 0);
    write_u8(beam, 86);
    // The start is skipped here, so the links it would make are written by hand: the light at
    // 0x14, then the block's lamp, beam and 1 / size.
    write_u32(controller + 0x14, light);
    write_u32(controller + lb::lamp.offset, lamp);
    write_u32(controller + lb::beam.offset, beam);
    write_f32(controller + lb::inverse_size.offset, inverse);
    EXPECT_EQ(call(game::swing_lamp_light_follow, controller), 1u);
    // The tip is 150 down the swung axis (row 1, scaled by the height).
    call(game::mtx_from_angles, 0x80580000u, f(0), f(0), f(30.0f));
    const game::FloatMatrix r = game::read_float_matrix(rdram, 0x80580000);
    const float at[3] = {p.x, p.y, p.z};
    float tip[3], d[3], head[3];
    // The tip is 3 x 150 = 450 from the lamp. At 30 degrees the y part is 450 x 0.866, so the
    // tip's y is about 20 - 389.7 = -369.7, which the light stores as -369.
    for (int c = 0; c < 3; c++) tip[c] = r.at(1, c) * sy * -150.0f + at[c];
    // The direction runs from the tip back to the lamp and is scaled by 0.35 x 0.7. The factors
    // are multiplied together first, because the checks on the beam below are exact and another
    // grouping could round differently.
    for (int c = 0; c < 3; c++) d[c] = (at[c] - tip[c]) * (inverse * reach);
    // The head lies 3 x 65 = 195 direction lengths from the lamp, and the beam's other end,
    // checked at 0x40, a further 500 along the same line.
    for (int c = 0; c < 3; c++) head[c] = at[c] + d[c] * (sy * 65.0f);
    // If the truncated tip still had the lamp's x of 10, the x check below would pass even with
    // the swing ignored.
    ASSERT_NE(static_cast<int16_t>(tip[0]), 10) << "the swing moves the tip off the lamp's x";
    // The light keeps its position as three signed halfwords, so the tip loses its fractions here,
    // while the beam keeps floats.
    EXPECT_EQ(read_s16(light + 0x0E), static_cast<int16_t>(tip[0]));
    EXPECT_EQ(read_s16(light + 0x10), static_cast<int16_t>(tip[1]));
    EXPECT_EQ(read_s16(light + 0x12), static_cast<int16_t>(tip[2]));
    for (uint32_t c = 0; c < 3; c++) {
        EXPECT_EQ(read_f32(beam + 0x34 + 4 * c), head[c]) << c;
        EXPECT_EQ(read_f32(beam + 0x40 + 4 * c), head[c] + d[c] * 500.0f) << c;
    }

    // Without a beam only the light moves.
    write_u32(controller + lb::beam.offset, 0);
    write_f32(lamp + 0x10 + pt::position, 50.0f);
    // A lamp hanging straight has no sideways part in its axis, so the light's x is simply the
    // lamp's new x, 50. A zero beam word must count as no beam, not as an object to move or
    // destroy.
    write_f32(lamp + sl::angle.offset, 0.0f);
    EXPECT_EQ(call(game::swing_lamp_light_follow, controller), 1u);
    EXPECT_EQ(read_s16(light + 0x0E), 50);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);
}

TEST_F(SwingLamp, TheControllerAndBeamEndWithTheLamp) {
    const vaddr lamp = plant_lamp(2, 3, {10, 20, 30}, 0);
    write_u8(beam, 86);
    write_u32(controller + 0x14, light);
    write_u32(controller + lb::lamp.offset, lamp);
    write_u32(controller + lb::beam.offset, beam);
    // 77 marks the light's x, to show that the ending call returns before it writes a position.
    write_u16(light + 0x0E, 77);
    // Changing the class byte is how the controller learns that its lamp is gone. The follow step
    // then returns 0 instead of 1, destroys the beam and clears its link.
    write_u8(lamp, 1);  // retired
    EXPECT_EQ(call(game::swing_lamp_light_follow, controller), 0u);
    ASSERT_EQ(neighbours.count(game::fn::object_destroy), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_destroy).at(0).address("object"), beam);
    EXPECT_EQ(read_u32(controller + lb::beam.offset), 0u);
    EXPECT_EQ(read_s16(light + 0x0E), 77) << "the light is left where it was";
    // A beam already gone is not destroyed twice.
    write_u32(controller + lb::beam.offset, beam);
    write_u8(beam, 1);
    EXPECT_EQ(call(game::swing_lamp_light_follow, controller), 0u);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 1u);
}

} // namespace swing_lamps_test
