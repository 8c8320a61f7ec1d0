// The twin beams on the real heap, lists, handler objects, sprites, joint
// points and message broadcasts: the five objects, a refused sprite, their
// placing, hiding and sizing, their ends in every order (a sprite ended
// alone and then its handler, freed in the next frames without a stale
// free); and the owner-anchored drifting puff over a recording creator.
#include <vector>

#include "char_sets_fixture.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_passes.h"
#include "game/effects/template_effects.h"
#include "support/joint_matrices.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/effects/sprite_effects.h"

namespace char_twin_beams_test {

using game::vaddr;
namespace tb = game::twin_beams;
namespace bs = game::beam_streak;
namespace bg = game::beam_glow;
namespace bd = game::twin_beam_data;
namespace so = game::simple_object;
namespace se = game::sprite_effect;
namespace oa = game::owner_anchored;
namespace cr = game::character_record;

constexpr vaddr joints = 0x80630000, controllers = 0x80631000, pads = 0x80631100;
constexpr uint8_t tag = 0x27;
constexpr uint32_t sprite_class = 86, handler_class = 35;

class CharTwinBeams : public test::CharSetsFixture {
protected:
    void SetUp() override {
        CharSetsFixture::SetUp();
        write_u32(character + cr::joints.offset, joints);
        test::write_float_matrix(rdram, joints, test::translation_matrix(-9.0f, -9.0f, -9.0f));
        test::write_float_matrix(rdram, joints + 64, test::translation_matrix(10.0f, 20.0f, 30.0f));
        const game::Vec3 points[] = {{1, 0, 0}, {-1, 0, 0}, {1, 50, 0}, {-1, 50, 0}};
        for (uint32_t i = 0; i < 4; i++) game::write_vec3(rdram, bd::points + 12 * i, points[i]);
        write_f32(character + cr::scale_x.offset, 2.0f);
        write_f32(character + cr::scale_y.offset, 4.0f);
        write_u32(bd::controllers, controllers);
        for (uint32_t i = 0; i < 4; i++) write_u32(controllers + 4 * i, pads + 8 * i);
        write_u32(0x80089760, 0);  // keep unrelated table words quiet
        // The classes of dead objects free them at the next update pass.
        bind(game::object_data::retired_class, game::object_class_descriptor::update, game::fn::object_unlink_free.address);
    }
    vaddr make(vaddr owner = character) {
        call(game::char_sprite_handler, owner, uint32_t{tag}, 1u);
        return only(handler_class);
    }
    vaddr streak(vaddr h, uint32_t i) { return read_u32(h + tb::streaks + 4 * i); }
    vaddr glow(vaddr h, uint32_t i) { return read_u32(h + tb::glows + 4 * i); }
    void update(vaddr h) { call(game::char_beams_update, h); }
    void frame() { call(game::objects_update_all); }
};

TEST_F(CharTwinBeams, TheHandlerOwnsTwoStreaksAndTwoGlows) {
    draws->script_u32({1, 2});
    const vaddr h = make();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(read_u8(h + so::kind.offset), 51u);
    EXPECT_EQ(static_cast<int8_t>(read_u8(h + so::update.offset)), 64);
    EXPECT_EQ(static_cast<int8_t>(read_u8(h + so::expire.offset)), -1);
    EXPECT_EQ(read_u16(h + so::timer.offset), 300u);
    EXPECT_EQ(read_u8(h + so::flags.offset), 0u) << "its timer does not count";
    EXPECT_EQ(read_u32(h + tb::owner.offset), character);
    EXPECT_EQ(read_u8(h + tb::owner_id.offset), id);
    EXPECT_EQ(listed(sprite_class).size(), 4u);
    for (uint32_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const vaddr s = streak(h, i), g = glow(h, i);
        ASSERT_NE(s, 0u);
        ASSERT_NE(g, 0u);
        EXPECT_EQ(read_u8(s + se::sprite.offset), 95u);
        EXPECT_EQ(read_u8(s + se::motion2.offset), bs::second_update);
        EXPECT_EQ(read_u8(s + se::builder.offset), bs::draw_hook);
        EXPECT_EQ(read_u32(s + bs::owner.offset), character);
        EXPECT_EQ(read_u8(s + bs::owner_id.offset), id);
        EXPECT_EQ(read_u8(s + bs::index.offset), i);
        EXPECT_EQ(read_u32(s + bs::handler.offset), h);
        EXPECT_EQ(read_f32(s + bs::owner_size.offset), 3.0f) << "(2 + 4) / 2";
        EXPECT_EQ(read_f32(s + bs::fade_min.offset), 160.0f);
        EXPECT_EQ(read_f32(s + bs::width_scale_target.offset), 1.0f);
        EXPECT_EQ(read_u8(s + game::listed_object::tag.offset), tag);
        EXPECT_EQ(read_u8(g + se::sprite.offset), 96u);
        EXPECT_EQ(read_u8(g + se::motion2.offset), bg::second_update);
        EXPECT_EQ(read_u8(g + bg::index.offset), i);
        EXPECT_EQ(read_u8(g + game::listed_object::tag.offset), tag);
        EXPECT_EQ(read_u32(g + bg::handler.offset), h);
        EXPECT_EQ(read_u32(g + bg::owner.offset), character);
        EXPECT_EQ(read_f32(g + bg::scale_target.offset), 1.0f);
        EXPECT_EQ(read_f32(g + bg::follow_scale.offset), 1.0f);
        EXPECT_EQ(read_u8(g + 0x110 + 0x58), 15u);
    }
}

TEST_F(CharTwinBeams, WithoutAHandlerNoSpriteAndARefusedSpriteLeavesItsSlotEmpty) {
    neighbours.fake(game::fn::spawn_simple_object, 0);
    call(game::char_sprite_handler, character, uint32_t{tag}, 1u);
    EXPECT_TRUE(listed(sprite_class).empty());

    enter(game::fn::spawn_simple_object.address, game::spawn_simple_object);
    int made = 0;
    neighbours.fake(game::fn::sprite_effect_create, [&](uint8_t* r, recomp_context* c) {
        if (made++ == 0) {
            c->r2 = 0;
            return;
        }
        game::sprite_effect_create(r, c);
    });
    const vaddr h = make();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(streak(h, 0), 0u);
    EXPECT_NE(streak(h, 1), 0u);
    EXPECT_EQ(read_u8(streak(h, 1) + bs::index.offset), 1u);
    update(h);
    EXPECT_EQ(read_u8(streak(h, 1) + bs::placed.offset) & 1, 1u) << "the loops skip the empty slot";
    write_u32(character, 0);
    frame();
    EXPECT_TRUE(listed(handler_class).empty());
    EXPECT_TRUE(listed(sprite_class).empty());
}

TEST_F(CharTwinBeams, ARefusedGlowLeavesItsSlotEmptyAndEveryLoopSkipsIt) {
    int made = 0;
    neighbours.fake(game::fn::halo_create, [&](uint8_t* r, recomp_context* c) {
        if (made++ == 1) {
            c->r2 = 0;
            return;
        }
        game::halo_create(r, c);
    });
    const vaddr h = make();
    ASSERT_NE(h, 0u);
    const vaddr g0 = glow(h, 0);
    ASSERT_NE(g0, 0u);
    EXPECT_EQ(glow(h, 1), 0u);
    update(h);
    EXPECT_EQ(read_u32(g0 + se::flags.offset) & bg::visible, bg::visible);
    EXPECT_EQ(read_f32(g0 + bg::scale_target.offset), 1.0f);
    write_u8(character + cr::idle_bits.offset, 0x0F);
    update(h);
    EXPECT_EQ(read_u32(g0 + se::flags.offset) & bg::visible, 0u);
    write_u32(character, 0);
    const auto stop = stop_of([&] {
        frame();
        frame();
    });
    EXPECT_FALSE(stop);
    EXPECT_TRUE(listed(handler_class).empty());
    EXPECT_TRUE(listed(sprite_class).empty());
}

TEST_F(CharTwinBeams, TheHandlerPlacesHidesAndSizesTheBeams) {
    const vaddr h = make();
    update(h);
    const vaddr s0 = streak(h, 0), s1 = streak(h, 1), g1 = glow(h, 1);
    EXPECT_EQ(read_u8(s0 + bs::placed.offset) & 1, 1u);
    EXPECT_EQ(game::read_vec3(rdram, s0 + 0x34).x, 11.0f) << "point 0 on joint 1";
    EXPECT_EQ(game::read_vec3(rdram, s0 + 0x40).y, 70.0f) << "to point 2";
    EXPECT_EQ(game::read_vec3(rdram, s1 + 0x34).x, 9.0f) << "beam 1 from point 1";
    EXPECT_EQ(game::read_vec3(rdram, g1 + 0x40).x, 9.0f) << "to point 3";
    EXPECT_EQ(read_u32(g1 + se::flags.offset) & (bg::visible | bg::hidden_bit), bg::visible);
    EXPECT_EQ(read_f32(s0 + bs::width_scale_target.offset), 3.0f) << "a player not holding A";
    EXPECT_EQ(read_f32(s0 + bs::length_scale_target.offset), 8.0f);

    write_u16(pads + 8 * 2, 0x8000);
    write_u8(character + cr::idle_bits.offset, 0x0F);
    update(h);
    EXPECT_EQ(read_u8(s0 + bs::placed.offset) & 1, 0u) << "hidden: not placed";
    EXPECT_EQ(read_u32(g1 + se::flags.offset) & bg::visible, 0u);
    EXPECT_EQ(read_f32(s0 + bs::width_scale_target.offset), 6.0f) << "the sizing runs while hidden";
    EXPECT_EQ(read_f32(s1 + bs::length_scale_target.offset), 21.0f);
    EXPECT_EQ(read_f32(g1 + bg::scale_target.offset), 1.5f);
    EXPECT_EQ(U32(call(game::beam_streak_draw_hook, s0, 0u)), 0u) << "an unplaced streak draws nothing";

    // A character past the four players keeps its targets.
    const vaddr npc = game::character_of_slot(6);
    make_character(npc, 60, {0, 0, 0});
    write_u32(npc + cr::joints.offset, joints);
    call(game::char_sprite_handler, npc, uint32_t{tag}, 1u);
    vaddr other_handler = 0;
    for (vaddr o : listed(handler_class)) if (o != h) other_handler = o;
    ASSERT_NE(other_handler, 0u);
    update(other_handler);
    EXPECT_EQ(read_f32(streak(other_handler, 0) + bs::width_scale_target.offset), 1.0f);
}

// A placed streak draws the stretched quad at its scales times its owner's
// size; a streak whose owner left ends itself and draws nothing.
TEST_F(CharTwinBeams, TheDrawHookStretchesAPlacedStreakAndEndsAnOrphan) {
    const vaddr h = make();
    update(h);
    const vaddr s0 = streak(h, 0);
    write_f32(s0 + bs::width_scale.offset, 2.0f);
    write_f32(s0 + bs::length_scale.offset, 5.0f);
    std::vector<float> scales;
    neighbours.fake(game::fn::sprite_quad_beam, [&](uint8_t* m, recomp_context* c) {
        scales = {game::read_f32(m, U32(c->r6)), game::read_f32(m, U32(c->r6) + 4)};
        c->r2 = 0x80650000;
    });
    EXPECT_EQ(U32(call(game::beam_streak_draw_hook, s0, 0xFFFEu)), 0x80650000u);
    const auto drawn = calls_to(game::fn::sprite_quad_beam).at(0);
    EXPECT_EQ(drawn.address("sprite"), s0);
    EXPECT_EQ(drawn.u32("order"), 0u);
    EXPECT_EQ(static_cast<int16_t>(drawn.u32("view")), -2);
    EXPECT_EQ(scales, (std::vector<float>{6.0f, 15.0f})) << "owner size (2 + 4) / 2";

    write_u8(character + cr::id.offset, 7);
    EXPECT_EQ(U32(call(game::beam_streak_draw_hook, s0, 0u)), 0u);
    EXPECT_EQ(neighbours.count(game::fn::sprite_quad_beam), 1u);
    EXPECT_EQ(streak(h, 0), 0u) << "ended, its slot cleared";
    EXPECT_EQ(listed(sprite_class).size(), 3u);
}

// Freeing at once (no retired stage): a freed sprite clears its own slot;
// the freed handler ends the sprites it still holds.
TEST_F(CharTwinBeams, FreedSpritesClearTheirSlotsAndAFreedHandlerEndsTheRest) {
    const vaddr h = make();
    call(game::object_free, streak(h, 1));
    call(game::object_free, glow(h, 0));
    EXPECT_EQ(streak(h, 1), 0u);
    EXPECT_EQ(glow(h, 0), 0u);
    EXPECT_NE(streak(h, 0), 0u);
    EXPECT_NE(glow(h, 1), 0u);
    EXPECT_EQ(listed(sprite_class).size(), 2u);
    EXPECT_TRUE(listed(game::object_data::retired_class).empty()) << "freed, not retired";

    const auto stop = stop_of([&] {
        call(game::object_free, h);
        frame();
    });
    EXPECT_FALSE(stop);
    EXPECT_TRUE(listed(handler_class).empty());
    EXPECT_TRUE(listed(sprite_class).empty());
    EXPECT_TRUE(listed(game::object_data::retired_class).empty());
}

TEST_F(CharTwinBeams, MessageFortyFiveMovesAllFiveObjects) {
    const vaddr h = make();
    call(game::broadcast_all_code45, character, other);
    EXPECT_EQ(read_u32(h + tb::owner.offset), other);
    EXPECT_EQ(read_u8(h + tb::owner_id.offset), other_id);
    for (uint32_t i = 0; i < 2; i++) {
        EXPECT_EQ(read_u32(streak(h, i) + bs::owner.offset), other);
        EXPECT_EQ(read_u8(streak(h, i) + bs::owner_id.offset), other_id);
        EXPECT_EQ(read_u32(glow(h, i) + bg::owner.offset), other);
        EXPECT_EQ(read_u8(glow(h, i) + bg::owner_id.offset), other_id);
    }
}

TEST_F(CharTwinBeams, EventFiftyNineEndsOnlyItsOwnersSet) {
    make();
    call(game::broadcast_event_code59, other);
    EXPECT_EQ(listed(sprite_class).size(), 4u) << "another character's event";
    call(game::broadcast_event_code59, character);
    EXPECT_TRUE(listed(handler_class).empty());
    EXPECT_TRUE(listed(sprite_class).empty()) << "the handler ends its sprites";
}

TEST_F(CharTwinBeams, ASpriteEndedAloneClearsItsOwnSlotFirst) {
    const vaddr h = make();
    const vaddr s0 = streak(h, 0), g1 = glow(h, 1);
    call(game::object_destroy, s0);
    EXPECT_EQ(streak(h, 0), 0u);
    EXPECT_NE(streak(h, 1), 0u);
    call(game::beam_glow_message, g1, gone(character, id), 0u);
    EXPECT_EQ(glow(h, 1), 0u);
    EXPECT_NE(glow(h, 0), 0u);
    EXPECT_EQ(listed(sprite_class).size(), 2u);

    // A slot that names another object is left alone.
    const vaddr s1 = streak(h, 1);
    write_u32(h + tb::streaks + 4, 0x80123400);
    call(game::beam_streak_detach, s1);
    EXPECT_EQ(streak(h, 1), 0x80123400u);
}

TEST_F(CharTwinBeams, ASpriteEndedInTheHandlersFrameIsNeverFreedTwice) {
    const vaddr h = make();
    const vaddr s0 = streak(h, 0);
    // A plain sprite of the streak's size, made once the streak's block is
    // free: a stale pointer in the handler would name it.
    const vaddr t = scratch;
    for (uint32_t i = 0; i < game::sprite_template::size; i += 4) write_u32(t + i, 0);
    write_u32(t + 0x40, game::sprite_flags::class_86);
    write_u32(game::sprite_data::behaviour_table_a, game::fn::sprite_effect_destroy_retire.address);
    write_u32(game::sprite_data::behaviour_messages, game::fn::sprite_message_none.address);
    vaddr bystander = 0;
    call(game::object_destroy, s0);
    const auto stop = stop_of([&] {
        frame();  // frees the streak; the handler runs on in that frame
        bystander = U32(call(game::sprite_effect_create, t, bd::vertex_colours, 0u, 0u, 0u, 0u, 0u, 0u, 0u,
                             bs::tail_size, uint32_t{tag}, 1u));
        call(game::broadcast_event_code59, character);
        frame();
        frame();
    });
    EXPECT_FALSE(stop) << "no stale free";
    EXPECT_EQ(bystander, s0) << "the fixture relies on the heap handing the block out again";
    EXPECT_TRUE(listed(handler_class).empty());
    EXPECT_EQ(listed(sprite_class), std::vector<vaddr>{bystander}) << "only the set's own sprites ended";
    EXPECT_TRUE(listed(game::object_data::retired_class).empty()) << "all freed";
}

TEST_F(CharTwinBeams, StreaksFlickerTowardsTheirTargetsAndGlowsChangeLook) {
    const vaddr h = make();
    const vaddr s = streak(h, 0), g = glow(h, 0);
    write_f32(bd::width_ease, 0.5f);
    write_f32(bd::fade_ease, 0.5f);
    write_f32(bd::scale_ease, 0.25f);
    write_f32(s + bs::width_min.offset, 10.0f);
    write_f32(s + bs::width_range.offset, 20.0f);
    write_f32(s + bs::width_scale_target.offset, 5.0f);
    // Length: distinct minimum and ranges, so the odd draw's choice, the
    // product and the ease each show.
    write_f32(bd::length_ease, 0.5f);
    write_f32(s + bs::length_min.offset, 30.0f);
    write_f32(s + bs::length_range_a.offset, 8.0f);
    write_f32(s + bs::length_range_b.offset, 40.0f);
    write_f32(s + bs::length_scale_target.offset, 9.0f);
    draws->clear();
    draws->script_unit({0.5f, 0.5f, 0.5f, 0.25f, 0.5f, 0.5f});
    draws->script_u32({1});
    EXPECT_EQ(U32(call(game::beam_streak_flicker, s)), 1u);
    EXPECT_EQ(draws->order(), "RRRURRR") << "width, length (choice, value) and fade timers with their targets";
    EXPECT_EQ(read_f32(s + bs::width_target.offset), 20.0f);
    EXPECT_EQ(read_f32(s + se::half_width.offset), 10.0f) << "halfway to 20";
    EXPECT_EQ(read_f32(s + bs::fade_target.offset), 0.5f * 95.0f + 160.0f);
    EXPECT_EQ(read_u8(s + se::alpha_level.offset), 103u) << "trunc(207.5 / 2)";
    EXPECT_EQ(read_f32(s + bs::width_scale.offset), 2.0f) << "1 + (5 - 1) x 0.25";
    EXPECT_EQ(read_f32(s + bs::length_target.offset), 0.25f * 8.0f + 30.0f) << "an odd draw: the first range";
    EXPECT_EQ(read_f32(s + se::half_height.offset), 16.0f) << "halfway to 32";
    EXPECT_EQ(read_f32(s + bs::length_scale.offset), 3.0f) << "1 + (9 - 1) x 0.25";
    EXPECT_EQ((std::vector<float>{read_f32(s + bs::width_timer.offset), read_f32(s + bs::length_timer.offset),
                                  read_f32(s + bs::fade_timer.offset)}),
              (std::vector<float>{0.5f * 4.0f, 0.5f * 9.0f, 0.5f * 10.0f}))
        << "each timer set again from its own span";

    write_u32(bd::looks + 8, 0x00000033);
    write_u16(g + bg::look_timer.offset, 0);
    draws->clear();
    draws->script_u32({2, 9});
    EXPECT_EQ(U32(call(game::beam_glow_update, g)), 1u);
    EXPECT_EQ(read_u8(g + se::sprite.offset), 0x33u) << "entry 2's low byte";
    EXPECT_EQ(read_u16(g + bg::look_timer.offset), 3u + 1u);
}

// The fade byte is the fade level truncated toward zero: between -1 and 0
// that is 0; only a level that truncates below zero gives 255.
TEST_F(CharTwinBeams, AStreaksFadeByteIsItsTruncatedLevel) {
    const vaddr s = streak(make(), 0);
    for (const auto timer : {bs::width_timer, bs::length_timer, bs::fade_timer}) write_f32(s + timer.offset, 100.0f);
    draws->clear();
    struct Case {
        float level;
        uint8_t byte;
    };
    for (const Case& c : {Case{-0.5f, 0}, Case{-1.0f, 255}, Case{-3.0f, 255}, Case{300.0f, 44}}) {
        SCOPED_TRACE(c.level);
        write_f32(s + bs::fade.offset, c.level);
        write_f32(s + bs::fade_target.offset, c.level);
        call(game::beam_streak_flicker, s);
        EXPECT_EQ(read_u8(s + se::alpha_level.offset), c.byte);
    }
    EXPECT_EQ(draws->order(), "");
}

// The drifting puff.
class OwnerAnchoredEffect : public test::CharSetsFixture {
protected:
    static constexpr vaddr effect = 0x80640000, source = 0x80641000, a = 0x80642000, b = 0x80642010;
    void SetUp() override {
        CharSetsFixture::SetUp();
        neighbours.fake(game::fn::effect_from_template_std, [](uint8_t* r, recomp_context* c) {
            for (uint32_t i = 0; i < 0xC0; i += 4) game::write_u32(r, effect + i, 0);
            c->r2 = effect;
        });
        neighbours.fake(game::fn::vec3_damp_wrap, 1);
        neighbours.fake(game::fn::object_destroy);
        for (uint32_t i = 0; i < 0x80; i += 4) write_u32(source + i, 0);
        write_u32(source + 0x1C, character);
        write_f32(source + 0x74, 0.5f);
        write_u8(source + 0x0C, 0x31);
        write_u8(source + 0x01, 1);
        game::write_vec3(rdram, a, {10.0f, 0.0f, 0.0f});
        game::write_vec3(rdram, b, {30.0f, 0.0f, 4.0f});
        write_f32(oa::fall_scale, 2.0f);
        write_f32(oa::damping_factor, 0.875f);
    }
    void create(float t) { call(game::owner_anchored_effect_create, a, b, 0u, 0u, game::float_bits(t), source); }
    test::DeclaredCall made() { return calls_to(game::fn::effect_from_template_std).at(0); }
    vaddr tmpl() { return made().address("source"); }
};

TEST_F(OwnerAnchoredEffect, ThePuffStartsOnTheSegmentRelativeToItsOwner) {
    draws->script_unit({0.5f, 0.25f});
    draws->script_u32({3, 4, 200, 20});
    create(2.0f);
    EXPECT_EQ(draws->order(), "RUUUUR");
    const vaddr t = tmpl();
    // Velocity (B - A) x 0.5; position (A - owner) + velocity x t.
    EXPECT_EQ(game::read_vec3(rdram, t + 0x48).x, 10.0f);
    EXPECT_EQ(game::read_vec3(rdram, t + 0x48).z, 2.0f);
    EXPECT_EQ(game::read_vec3(rdram, t + 0x30).x, -70.0f);
    EXPECT_EQ(game::read_vec3(rdram, t + 0x30).z, 4.0f);
    EXPECT_EQ(game::read_vec3(rdram, t + 0x3C).x, 100.0f) << "drawn from the owner";
    EXPECT_EQ(read_f32(t + 0x54), (44.0f + 251.0f * 0.5f) * 2.0f);
    EXPECT_EQ(read_u32(t + 0x58), 0xDE07u | 0x40u) << "mirrored across only";
    EXPECT_EQ(read_u8(t + 0x1B), 100u + 200u % 156u);
    EXPECT_EQ(read_u16(t + 0x0A), 25u + 20u % 18u);
    EXPECT_EQ(read_f32(t + 0x28), 49.0f + 53.0f * 0.25f);
    EXPECT_EQ(read_f32(t + 0x2C), read_f32(t + 0x28));
    EXPECT_EQ(read_u32(t + 0x14), 0xDDD3CDFFu);
    EXPECT_EQ(read_u32(t + 0x60), 0x030313FFu);
    EXPECT_EQ(read_u16(t + 0x64), 0xFF07u);
    EXPECT_EQ(read_u32(t + 0x5C), 0u) << "unset bytes are zero";
    EXPECT_EQ((std::vector<uint32_t>{made().u32("kind"), made().u32("payload"), made().u32("tag"), made().u32("group")}),
              (std::vector<uint32_t>{1, 16, 0x31, 1}));
    EXPECT_EQ(read_f32(effect + oa::damping.offset), 0.875f);
    EXPECT_EQ(read_u32(effect + oa::owner.offset), character);
    EXPECT_EQ(read_u8(effect + oa::owner_id.offset), id);

    neighbours.clear_calls();
    create(0.0f);
    EXPECT_EQ(game::read_vec3(rdram, tmpl() + 0x30).x, 10.0f - 100.0f) << "t 0: exactly at A";
}

TEST_F(OwnerAnchoredEffect, AHiddenOwnerGetsNoPuff) {
    write_u8(character + cr::idle_bits.offset, 0xFF);
    create(1.0f);
    EXPECT_TRUE(calls_to(game::fn::effect_from_template_std).empty());
    EXPECT_EQ(draws->order(), "");
}

TEST_F(OwnerAnchoredEffect, TheDrawOffsetFollowsALiveOwnerAndTheVelocityIsAlwaysDamped) {
    create(0.0f);
    place(character, {150.0f, 5.0f, 0.0f});
    EXPECT_EQ(U32(call(game::owner_anchored_follow, effect)), 1u);
    EXPECT_EQ(game::read_vec3(rdram, effect + oa::draw_offset).x, 150.0f);
    write_u8(character + cr::type.offset, 255);
    place(character, {170.0f, 5.0f, 0.0f});
    call(game::owner_anchored_follow, effect);
    EXPECT_EQ(game::read_vec3(rdram, effect + oa::draw_offset).x, 150.0f) << "type 255: left where it was";
    write_u8(character + cr::type.offset, 10);
    write_u32(character, 0);
    call(game::owner_anchored_follow, effect);
    EXPECT_EQ(game::read_vec3(rdram, effect + oa::draw_offset).x, 150.0f) << "an empty slot: the same";
    const auto damped = calls_to(game::fn::vec3_damp_wrap);
    ASSERT_EQ(damped.size(), 3u);
    EXPECT_EQ(damped[2].address("effect"), effect);
}

TEST_F(OwnerAnchoredEffect, MessagesEndItWithItsOwnerAndFollowExchanges) {
    // A listed puff, so that the real end retires it.
    enter(game::fn::object_destroy.address, game::object_destroy);
    const vaddr o = U32(call(game::object_create, 82u, 1u, 0xC0u, 1u, 255u, 1u));
    ASSERT_NE(o, 0u);
    write_u32(o + oa::owner.offset, character);
    write_u8(o + oa::owner_id.offset, id);
    call(game::owner_anchored_message, o, gone(other, other_id), 0u);
    EXPECT_EQ(only(82), o) << "another character's removal";
    call(game::owner_anchored_message, o, swap(other, other_id, character, id), 45u);
    EXPECT_EQ(read_u32(o + oa::owner.offset), other);
    EXPECT_EQ(read_u8(o + oa::owner_id.offset), other_id);
    call(game::owner_anchored_message, o, gone(character, id), 7u);
    EXPECT_EQ(only(82), o) << "other codes are ignored";
    call(game::owner_anchored_message, o, gone(other, other_id), 0u);
    EXPECT_TRUE(listed(82).empty());
}

TEST_F(OwnerAnchoredEffect, AgeCountersGiveALineInTheirAgeAndWrapAtSixteenBits) {
    const vaddr o = scratch;
    write_f32(oa::age_scale, 0.5f);
    write_f32(oa::age_base, 3.0f);
    write_u16(o + 0x80, 0x1234);
    EXPECT_EQ(U32(call(game::age_counter_reset, o)), 1u);
    EXPECT_EQ(read_u16(o + 0x80), 0u);
    write_u16(o + 0x80, 10);
    write_u32(frame_ticks, 2);
    call(game::age_counter_value, o);
    EXPECT_EQ(ctx.f0.fl, 13.0f) << "10 x 2 x 0.5 + 3";
    EXPECT_EQ(read_u16(o + 0x80), 12u);
    write_u16(o + 0x80, 0x7FFF);
    call(game::age_counter_value, o);
    EXPECT_EQ(read_u16(o + 0x80), 0x8001u);
    call(game::age_counter_value, o);
    EXPECT_EQ(ctx.f0.fl, -32767.0f * 2.0f * 0.5f + 3.0f) << "read back signed";
}

} // namespace char_twin_beams_test
