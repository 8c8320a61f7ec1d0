// Spray emitters on the real heap and handler-object lists, their ribbons
// over a recording sprite creator with the game's maths real: the message
// and interval, the staggered ribbons of a source, the ribbon's fade and
// wobble, and its camera-facing quad.
#include <bit>
#include <cmath>
#include <optional>
#include <vector>

#include "game/behaviours/block2/spray_emitters.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/trig.h"
#include "game/screen_globals.h"
#include "object_family_fixture.h"
#include "support/game_maths.h"
#include "support/guarded_scratch.h"
#include "support/random_draws.h"
#include "game/behaviours/common/angles.h"
#include "game/effects/sprite_effects.h"
#include "support/vertex_gap.h"
#include "game/behaviours/common/vectors.h"

namespace spray_emitters_test {

using game::vaddr;
using game::Vec3;
namespace se = game::spray_emitter;
namespace ss = game::spray_source;
namespace sr = game::spray_ribbon;
namespace so = game::simple_object;

// The ribbons get 0x200 bytes apiece from their base, far enough apart that the fields of one do
// not overlap the next.
constexpr vaddr shape = 0x80530000, ribbons = 0x80540000, eye = 0x80531000, block = 0x80580000;

class SprayEmitters : public HandlerObjects {
protected:
    void SetUp() override {
        HandlerObjects::SetUp();
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        // Keeps the swung point and the alpha of every template as it is passed in, then hands out
        // the next ribbon. made is raised after its use, so the first ribbon lies at the base
        // address.
        neighbours.fake(game::fn::sprite_effect_create, [this](uint8_t* r, recomp_context* c) {
            const vaddr t = neighbours.last(game::fn::sprite_effect_create).address("source");
            templates.push_back({game::read_vec3(r, t + 0x28), game::read_u8(r, t + 0x44)});
            c->r2 = game::reg_of(ribbons + 0x200 * made++);
        });
        neighbours.fake(game::fn::camera_eye_position, eye);
        game::write_vec3(rdram, eye, {0, 0, 0});
        // The shape is five signed halfwords: the point (10, 20, 30), the swing radius 100 and the
        // swing height 50. The ribbon tests below find these numbers again in the templates.
        const int16_t s[5] = {10, 20, 30, 100, 50};
        for (uint32_t i = 0; i < 5; i++) write_u16(shape + 2 * i, static_cast<uint16_t>(s[i]));
        // This is the frame time that the ribbons' life and phases advance by; a test that needs
        // half a frame overwrites it.
        write_f32(0x800BE9A4, 1.0f);
    }
    // Makes an emitter with id 4, the value the first byte of message 52 must carry. Its countdown
    // starts at 0 and its flags decide whether it fires by itself.
    vaddr emitter(uint8_t flags, int32_t base, int32_t range) {
        const vaddr e = spawn(300, -1, -1, -1, 0, 1, 0x54);
        game::store(rdram, e, se::shape, shape);
        game::store(rdram, e, se::interval_base, base);
        game::store(rdram, e, se::interval_range, range);
        game::store(rdram, e, se::countdown, 0);
        game::store(rdram, e, se::flags, flags);
        game::store(rdram, e, se::id, uint8_t{4});
        return e;
    }
    // Counts by update handler, because the list belongs to the whole object class and may hold
    // other objects than sources.
    uint32_t sources() {
        uint32_t n = 0;
        for (vaddr o = read_u32(game::object_list_head(0, so::object_class)); o != 0; o = read_u32(o + game::listed_object::next)) {
            n += game::load(rdram, o, so::update) == ss::update_handler;
        }
        return n;
    }
    struct Template {
        Vec3 q;
        uint8_t alpha;
    };
    std::vector<Template> templates;
    // Counts the ribbons made and also gives the next ribbon's address.
    uint32_t made = 0;
    std::optional<test::RandomDraws> draws;
};

TEST_F(SprayEmitters, Message52StartsASourceOnlyForItsId) {
    const vaddr e = emitter(0, 10, 5);
    // Three near misses come before the hit: another id with the right message, then the right id
    // with message 51. The count has to stay 0 until both agree.
    write_u8(message_data, 3);
    // The emitter's flags are 0, so the source that appears later owes nothing to the countdown.
    call(game::spray_emitter_message, e, message_data, 52u);
    EXPECT_EQ(sources(), 0u);
    write_u8(message_data, 4);
    call(game::spray_emitter_message, e, message_data, 51u);
    EXPECT_EQ(sources(), 0u);
    call(game::spray_emitter_message, e, message_data, 52u);
    EXPECT_EQ(sources(), 1u) << "even when not armed";
}

TEST_F(SprayEmitters, AnArmedEmitterFiresOnItsCountdownAndAnEmptyRangeGivesTheBase) {
    // A range of -1 leaves nothing to draw from, so the reloaded countdown must be exactly the
    // base, 40.
    const vaddr e = emitter(se::armed, 40, -1);
    game::store(rdram, e, se::countdown, 1);
    // A countdown of 1 lasts through this update and fires in the next one.
    call(game::spray_emitter_update, e);
    EXPECT_EQ(sources(), 0u);
    call(game::spray_emitter_update, e);
    EXPECT_EQ(sources(), 1u);
    EXPECT_EQ(game::load(rdram, e, se::countdown), 40);
    game::store(rdram, e, se::flags, uint8_t{0});
    // The countdown is already past due, so the cleared flag alone must hold the emitter back.
    game::store(rdram, e, se::countdown, -5);
    call(game::spray_emitter_update, e);
    EXPECT_EQ(sources(), 1u) << "disarmed";
}

TEST_F(SprayEmitters, ASourceDrawsItsAngleRateStepColourAndLife) {
    namespace sd = game::spray_emitter_data;
    write_f32(sd::half_turn, 180.0f);
    write_f32(sd::rate_range, 4.0f);
    write_f32(sd::rate_base, 3.0f);
    write_f32(sd::step_range, 2.0f);
    write_f32(sd::step_base, 5.0f);
    // Nine bytes make three colours of three bytes. The draw 5 gives colour 5 % 3 = 2, bytes 6 to
    // 8, which hold 16, 17 and 18.
    for (uint32_t i = 0; i < 9; i++) write_u8(sd::colours + i, static_cast<uint8_t>(10 + i));
    const vaddr e = emitter(0, 10, 5);
    // Every element has its own value, so a skipped or shifted element in the copy to the source
    // shows.
    for (uint32_t i = 0; i < 16; i++) game::write_f32(rdram, e + se::matrix + 4 * i, 0.5f + static_cast<float>(i));
    // The unit draws feed the angle, the rate and the step in that order: 2 x 0.25 x 180 = 90, 0.5
    // x 4 + 3 = 5 and 0.75 x 2 + 5 = 6.5. The first integer draw then turns the step to -6.5.
    draws->script_unit({0.25f, 0.5f, 0.75f});
    draws->script_u32({1, 5, 37});  // a negative step, colour 5 % 3, life 100 + 37 % 101
    write_u8(message_data, 4);
    call(game::spray_emitter_message, e, message_data, 52u);
    // The source is looked for at the head of the list, and the assertion on its handler makes
    // sure it was not the emitter that was found.
    const vaddr source = read_u32(game::object_list_head(0, so::object_class));
    ASSERT_EQ(game::load(rdram, source, so::update), ss::update_handler);
    EXPECT_EQ(game::load(rdram, source, ss::shape), shape);
    EXPECT_EQ(game::load(rdram, source, ss::angle), 90.0f) << "2 U half_turn";
    EXPECT_EQ(game::load(rdram, source, ss::rate), 5.0f) << "U range + base";
    EXPECT_EQ(game::load(rdram, source, ss::inverse_rate), 0.2f);
    EXPECT_EQ(game::load(rdram, source, ss::step), -6.5f);
    EXPECT_EQ(game::load(rdram, source, ss::accumulator), 0.0f);
    EXPECT_EQ(game::load(rdram, source, ss::age), 0.0f);
    for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(game::read_f32(rdram, source + ss::matrix + 4 * i), 0.5f + static_cast<float>(i));
    EXPECT_EQ((std::vector<uint32_t>{read_u8(source + ss::colour), read_u8(source + ss::colour + 1), read_u8(source + ss::colour + 2)}),
              (std::vector<uint32_t>{16, 17, 18}));
    EXPECT_EQ(timer(source), 137);
}

TEST_F(SprayEmitters, ASourceStaggersTheLivesOfItsRibbons) {
    const vaddr e = emitter(0, 10, 5);
    write_u8(message_data, 4);
    call(game::spray_emitter_message, e, message_data, 52u);
    const vaddr source = read_u32(game::object_list_head(0, so::object_class));
    ASSERT_EQ(game::load(rdram, source, so::update), ss::update_handler);
    for (uint32_t i = 0; i < 4; i++) game::store(rdram, source + ss::matrix + 20 * i, 1.0f);  // identity
    for (uint32_t i = 4; i < 16; i++) {
        if (i % 5 != 0) game::store(rdram, source + ss::matrix + 4 * i, 0.0f);
    }
    // A rate of 2.5 fills the accumulator to 2.5: two whole ribbons are made and 0.5 is carried to
    // the next update.
    game::store(rdram, source, ss::rate, 2.5f);
    game::store(rdram, source, ss::inverse_rate, 0.4f);
    game::store(rdram, source, ss::accumulator, 0.0f);
    game::store(rdram, source, ss::age, 0.0f);
    game::store(rdram, source, ss::angle, 0.0f);
    call(game::spray_source_update, source);
    ASSERT_EQ(made, 2u);
    // Tag and group must be the source's own bytes at 0x0C and 0x01. The check on the tag below
    // keeps a plain zero from passing for it.
    EXPECT_EQ(neighbours.calls_to(game::fn::sprite_effect_create)
                  .at(0)
                  .words({"motion", "motion2", "end", "builder", "flip", "lights", "light_parameter", "tag", "group"}),
              (std::vector<uint32_t>{0, sr::update_callback, 0, sr::vertex_callback, 0, 0, 0, read_u8(source + 0x0C),
                                     read_u8(source + 0x01)}));
    EXPECT_NE(read_u8(source + 0x0C), 0u) << "a tag apart from the zero words";
    EXPECT_EQ(game::load(rdram, ribbons, sr::life), 21.0f);
    // Ribbons of one update are spread over the frame: each later one is 1 / rate = 0.4 younger,
    // so it has 0.4 more life left.
    EXPECT_NEAR(game::load(rdram, ribbons + 0x200, sr::life), 21.4f, 1e-5f);
    EXPECT_NEAR(game::load(rdram, source, ss::accumulator), 0.5f, 1e-6f);
    // Angle 0: Q lies along +z at the swing radius and height.
    const Vec3 q = templates.at(0).q;
    EXPECT_NEAR(q.x, 0.0f, 1e-4f);
    EXPECT_EQ(q.y, 50.0f);
    EXPECT_EQ(q.z, 100.0f);
    EXPECT_EQ(templates[0].alpha, 189) << "alpha 9 x 21";
    // 9 x 21.4 is 192.6, and the fraction is dropped.
    EXPECT_EQ(templates[1].alpha, 192) << "9 x 21.4, truncated";
    // Older than 22: the accumulator is spent, nothing is emitted.
    game::store(rdram, source, ss::age, 30.0f);
    call(game::spray_source_update, source);
    EXPECT_EQ(made, 2u);
}

// One ribbon from a source whose matrix moves it: its template carries the
// shape's point, the swung point turned by the matrix, the drawn half width,
// the source's colour and life; its tail the six draws in their order; the
// swing then turns by the step and the age drops by 1 / rate.
TEST_F(SprayEmitters, ARibbonTakesItsTemplateAndTailDrawsInOrder) {
    namespace sd = game::spray_emitter_data;
    write_f32(sd::phase_scale_a, 0.5f);
    write_f32(sd::phase_scale_b, 0.25f);
    const vaddr e = emitter(0, 10, 5);
    write_u8(message_data, 4);
    call(game::spray_emitter_message, e, message_data, 52u);
    const vaddr source = read_u32(game::object_list_head(0, so::object_class));
    ASSERT_EQ(game::load(rdram, source, so::update), ss::update_handler);
    // The rotation part is the identity and the last row moves by (5, 6, 7), so the swung point
    // shows the translation while the shape's own point stays (10, 20, 30).
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    for (uint32_t i = 0; i < 16; i++) game::write_f32(rdram, source + ss::matrix + 4 * i, matrix[i]);
    for (uint32_t i = 0; i < 3; i++) write_u8(source + ss::colour + i, static_cast<uint8_t>(40 + 7 * i));
    // At rate 1.5 one ribbon is made. The inverse is set apart from the rate, to 0.5, so that the
    // age comes out as an exact float.
    game::store(rdram, source, ss::rate, 1.5f);
    game::store(rdram, source, ss::inverse_rate, 0.5f);
    game::store(rdram, source, ss::step, 0.25f);
    game::store(rdram, source, ss::angle, 0.5f);
    game::store(rdram, source, ss::accumulator, 0.0f);
    game::store(rdram, source, ss::age, 0.0f);
    std::vector<uint8_t> sprite;
    // Replaces the creator from SetUp to keep all 88 bytes of the template, so templates and made
    // are not filled in this test.
    neighbours.fake(game::fn::sprite_effect_create, [&](uint8_t* r, recomp_context* c) {
        const vaddr t = neighbours.last(game::fn::sprite_effect_create).address("source");
        for (uint32_t i = 0; i < 88; i++) sprite.push_back(game::read_u8(r, t + i));
        c->r2 = game::reg_of(ribbons);
    });
    // Starting the source drew numbers too. They are dropped, so that the order read back belongs
    // to this update alone.
    draws->clear();
    draws->script_unit({0.5f, 0.25f, 0.75f, 0.5f, 0.125f, 0.25f, 0.5f});
    call(game::spray_source_update, source);
    EXPECT_EQ(draws->order(), "RRRRRRR") << "the half width, then the tail's six";
    ASSERT_EQ(sprite.size(), 88u);
    // Puts a word together from its bytes, highest first, as the game's big-endian memory holds
    // it.
    const auto word = [&](uint32_t o) {
        return uint32_t{sprite[o]} << 24 | uint32_t{sprite[o + 1]} << 16 | uint32_t{sprite[o + 2]} << 8 | sprite[o + 3];
    };
    const auto f32 = [&](uint32_t o) { return std::bit_cast<float>(word(o)); };
    const auto xyz = [&](uint32_t o) { return std::vector<float>{f32(o), f32(o + 4), f32(o + 8)}; };
    EXPECT_EQ(word(0x00), 0x59005A03u);
    EXPECT_EQ(word(0x04) >> 16, 22u);
    // The colour bytes 40, 47 and 54 are 0x28, 0x2F and 0x36.
    EXPECT_EQ(word(0x10), 0x282F36FFu) << "the source's colour, opaque";
    EXPECT_EQ(f32(0x14), 62.5f) << "0.5 x 25 + 50";
    EXPECT_EQ(f32(0x18), 1.0f);
    EXPECT_EQ(xyz(0x1C), (std::vector<float>{10, 20, 30}));
    constexpr vaddr swing = 0x80532000;
    // The expected swing comes from the game's own polar routine with angle 0.5 and radius 100, so
    // the comparison can be exact instead of within a tolerance.
    game::fn::polar_to_xz_rad(rdram, &ctx, 0.5f, 100.0f, game::into(swing), game::into(swing + 4));
    // The height is the swing height 50 plus the matrix's 6.
    EXPECT_EQ(xyz(0x28), (std::vector<float>{read_f32(swing) + 5.0f, 56.0f, read_f32(swing + 4) + 7.0f}));
    EXPECT_EQ(xyz(0x34), (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(word(0x40), 0x026C0000u);
    // The top byte 0xBD is 189, from 9 x 21.
    EXPECT_EQ(word(0x44), 0xBDFF0006u) << "alpha 9 x 21";
    EXPECT_EQ(word(0x48), 0u);
    EXPECT_EQ(sprite[0x4C], 255);
    std::vector<float> tail;
    for (uint32_t i = 0; i < 12; i++) tail.push_back(read_f32(ribbons + sr::tail + 4 * i));
    // The last two of the twelve floats are the life 21 and the factor 9, whose product is the
    // alpha in the template.
    EXPECT_EQ(tail, (std::vector<float>{-256, 4352, -256, 4352, 1152, 864, 0, 0, 35, 22.5f, 21, 9}));
    EXPECT_EQ(game::load(rdram, source, ss::angle), 0.75f);
    // The age gains the frame time 1 and loses the inverse rate 0.5 for the one ribbon made.
    EXPECT_EQ(game::load(rdram, source, ss::age), 0.5f);
}

// The wobbles at phases off zero, each its own rate over half a frame time:
// sin of the wrapped phase times its amplitude, plus its centre.
TEST_F(SprayEmitters, EachOffsetWobblesOnItsOwnPhase) {
    // The phases wrap at this value. Phase b goes from 350 by 40 x 0.5 to 370 and comes back as
    // 10, while phase a goes from 10 by 30 x 0.5 to 25 and does not wrap.
    write_f32(0x800A56A4, 360.0f);
    write_f32(0x800BE9A4, 0.5f);
    game::store(rdram, ribbons, sr::life, 10.0f);
    game::store(rdram, ribbons, sr::alpha_factor, 9.0f);
    game::store(rdram, ribbons, sr::phase_a, 10.0f);
    game::store(rdram, ribbons, sr::phase_rate_a, 30.0f);
    game::store(rdram, ribbons, sr::amplitude_a, 100.0f);
    game::store(rdram, ribbons, sr::centre_a, 5.0f);
    game::store(rdram, ribbons, sr::phase_b, 350.0f);
    game::store(rdram, ribbons, sr::phase_rate_b, 40.0f);
    game::store(rdram, ribbons, sr::amplitude_b, 700.0f);
    game::store(rdram, ribbons, sr::centre_b, 3600.0f);
    EXPECT_EQ(call(game::spray_ribbon_update, ribbons), 1u);
    EXPECT_EQ(game::load(rdram, ribbons, sr::phase_a), 25.0f);
    EXPECT_EQ(game::load(rdram, ribbons, sr::phase_b), 10.0f) << "370 wraps";
    // The offset uses the phase after its advance, 25 and not 10, and the game's own sine, so the
    // values can be compared exactly.
    EXPECT_EQ(game::load(rdram, ribbons, sr::offset_a), game::fn::sinf(rdram, &ctx, 25.0f) * 100.0f + 5.0f);
    EXPECT_EQ(game::load(rdram, ribbons, sr::offset_b), game::fn::sinf(rdram, &ctx, 10.0f) * 700.0f + 3600.0f);
    EXPECT_EQ(game::load(rdram, ribbons, sr::life), 9.5f);
    // The life has already dropped to 9.5 when the alpha is taken from it: 85.5 becomes 85.
    EXPECT_EQ(read_u8(ribbons + sr::alpha.offset), 85) << "9 x 9.5, truncated";
}

TEST_F(SprayEmitters, TheRibbonFadesAndAnAlphaPast255KeepsItsLowByte) {
    write_f32(0x800A56A4, 360.0f);
    // One frame takes the life to 29, and 9 x 29 = 261 does not fit a byte. The low byte 5 is
    // stored, without a clamp to 255.
    game::store(rdram, ribbons, sr::life, 30.0f);
    game::store(rdram, ribbons, sr::alpha_factor, 9.0f);
    game::store(rdram, ribbons, sr::amplitude_a, 100.0f);
    game::store(rdram, ribbons, sr::centre_a, 5.0f);
    game::store(rdram, ribbons, sr::phase_rate_a, 0.0f);
    EXPECT_EQ(call(game::spray_ribbon_update, ribbons), 1u);
    EXPECT_EQ(read_u8(ribbons + sr::alpha.offset), 261 & 0xFF);
    // The phase stays at zero with a rate of 0, so the sine adds nothing and the offset is the
    // bare centre.
    EXPECT_EQ(game::load(rdram, ribbons, sr::offset_a), 5.0f);
    // The life falls to -0.5, so the update answers 0 to end the ribbon. The alpha would be -4.5,
    // which is stored as 255.
    game::store(rdram, ribbons, sr::life, 0.5f);
    EXPECT_EQ(call(game::spray_ribbon_update, ribbons), 0u);
    EXPECT_EQ(read_u8(ribbons + sr::alpha.offset), 255) << "a negative alpha is all ones";
}

TEST_F(SprayEmitters, TheQuadFacesTheCameraFromItsMiddleOrCollapses) {
    struct Case {
        Vec3 q;
        std::vector<int> v0, v2;
    };
    // In the first case the ribbon runs along x in front of the eye, so its side points along y
    // with length 10: P - side is (0, -10, -100) and Q + side is (100, 10, -100). In the second
    // the ribbon points straight away from the eye, the cross product is zero, and the corners
    // fall onto the ends.
    const Case cases[] = {{{100, 0, -100}, {0, -10, -100, 7}, {100, 10, -100, 3}},
                          {{0, 0, -200}, {0, 0, -100, 7}, {0, 0, -200, 3}}};
    for (const Case& c : cases) {
        write_u8(game::frame_parity, 0);
        // The block holds 64 bytes, four vertices of 16, and intact() later tells whether anything
        // was written around them.
        test::GuardedScratch scratch(rdram, ribbons + sr::scratch_slots, 1, block, 64, 0);
        game::write_vec3(rdram, ribbons + sr::end_p, {0, 0, -100});
        game::write_vec3(rdram, ribbons + sr::end_q, c.q);
        game::store(rdram, ribbons, sr::half_width, 10.0f);
        // The offsets become the texture coordinate at byte 8 with their fractions cut: 7.9 gives
        // 7 on the first vertex, and 3.5 gives 3 on the third.
        game::store(rdram, ribbons, sr::offset_a, 3.5f);
        game::store(rdram, ribbons, sr::offset_b, 7.9f);
        const vaddr v = U32(call(game::spray_ribbon_vertices, ribbons, 1u));
        ASSERT_EQ(v, scratch.current());
        // Reads x, y and z as signed halfwords, then the halfword at 8; the one at 6 is skipped.
        const auto vertex = [&](vaddr at) {
            return std::vector<int>{static_cast<int16_t>(read_u16(at)), static_cast<int16_t>(read_u16(at + 2)),
                                    static_cast<int16_t>(read_u16(at + 4)), static_cast<int16_t>(read_u16(at + 8))};
        };
        EXPECT_EQ(vertex(v), c.v0);
        EXPECT_EQ(vertex(v + 32), c.v2);
        EXPECT_TRUE(scratch.intact());
    }
    // Slanted ends seen from off every axis: the side is its half width
    // long, measured across all three axes.
    write_u8(game::frame_parity, 0);
    test::GuardedScratch scratch(rdram, ribbons + sr::scratch_slots, 1, block, 64, 0);
    game::write_vec3(rdram, ribbons + sr::end_p, {10, 20, -100});
    game::write_vec3(rdram, ribbons + sr::end_q, {100, -30, -140});
    game::store(rdram, ribbons, sr::half_width, 40.0f);
    const vaddr v = U32(call(game::spray_ribbon_vertices, ribbons, 1u));
    ASSERT_EQ(v, scratch.current());
    // Vertices 0 and 3 share the end P, and 1 and 2 share Q. The tolerance of 1 allows for corners
    // cut to whole numbers.
    EXPECT_NEAR(test::half_gap(rdram, v, v + 48), 40.0f, 1.0f) << "at P";
    EXPECT_NEAR(test::half_gap(rdram, v + 16, v + 32), 40.0f, 1.0f) << "at Q";
}

// The side is n x w / |n| per component: at these ends and this eye the
// Q - n corner lands on x = -195; scaling by w / |n| formed first rounds it
// to -194.
TEST_F(SprayEmitters, TheSideIsScaledBeforeItIsDividedByItsLength) {
    write_u8(game::frame_parity, 0);
    test::GuardedScratch scratch(rdram, ribbons + sr::scratch_slots, 1, block, 64, 0);
    // Chosen so that n.x is 18062 and |n| about 32343.59. Then 18062 x 77 / |n| is almost exactly
    // 43, and the last bit of the float decides whether -152 - 43 is cut to -195 or to -194.
    const Vec3 p{76, -34, -80}, q{-152, -173, -3}, from{1, 2, 30};
    game::write_vec3(rdram, eye, from);
    game::write_vec3(rdram, ribbons + sr::end_p, p);
    game::write_vec3(rdram, ribbons + sr::end_q, q);
    game::store(rdram, ribbons, sr::half_width, 77.0f);
    const vaddr v = U32(call(game::spray_ribbon_vertices, ribbons, 1u));
    ASSERT_EQ(v, scratch.current());
    const Vec3 d{q.x - p.x, q.y - p.y, q.z - p.z};
    // The vector from the eye to the ribbon's middle. Its cross product with the ribbon's
    // direction is at right angles to both, which turns the quad towards the camera.
    const Vec3 e{p.x + d.x * 0.5f - from.x, p.y + d.y * 0.5f - from.y, p.z + d.z * 0.5f - from.z};
    const Vec3 n{d.y * e.z - d.z * e.y, d.z * e.x - d.x * e.z, d.x * e.y - d.y * e.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    const Vec3 side{n.x * 77.0f / length, n.y * 77.0f / length, n.z * 77.0f / length};
    // The cast cuts towards zero, as the stored vertices must, so -194.99 would become -194.
    const auto corner = [](const Vec3& at, const Vec3& s, float sign) {
        return std::vector<int>{static_cast<int>(at.x + sign * s.x), static_cast<int>(at.y + sign * s.y),
                                static_cast<int>(at.z + sign * s.z)};
    };
    // The corners run round the quad, P - side, Q - side, Q + side, P + side, in the order of the
    // vertices 16 bytes apart.
    const std::vector<std::vector<int>> expected = {corner(p, side, -1), corner(q, side, -1), corner(q, side, 1),
                                                    corner(p, side, 1)};
    // Checks the expectation itself: if the test's own arithmetic gave another value here, the
    // comparison below could no longer tell the two forms apart.
    EXPECT_EQ(expected[1][0], -195) << "the fixture sits where the two forms differ";
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr at = v + 16 * i;
        EXPECT_EQ((std::vector<int>{static_cast<int16_t>(read_u16(at)), static_cast<int16_t>(read_u16(at + 2)),
                                    static_cast<int16_t>(read_u16(at + 4))}),
                  expected[i])
            << i;
    }
    EXPECT_TRUE(scratch.intact());
}

} // namespace spray_emitters_test
