// Beam sprites from level entities and from fixed data, and a character's
// glow: the templates and tails the sprite creators see.
#include "game/behaviours/common/beam_sprites.h"
#include "game/behaviours/common/fixed_beams.h"
#include "game/gfx/dbobj.h"
#include "entity_setup_fixture.h"
#include "game/effects/halos.h"
#include "game/effects/sprite_effects.h"
#include "game/lights/light_controllers.h"
#include "game/modes/object_lists.h"
#include "support/library_copies.h"

namespace {

using game::float_bits;
namespace bd = game::beam_sprite_data;
namespace fb = game::fixed_beam_data;
namespace gd = game::char_glow_data;
namespace ent = game::level_entity;


// With no rotation the beam runs 500 units towards minus z: from (10, 20, 30) to z = 30 - 500 =
// -470. The test also fixes the template and tail of a plain kind 0 beam, which the later tests
// vary.
TEST_F(LevelEntitySetup, BeamBothAnglesZeroPutTheEndAheadTowardsMinusZ) {
    const vaddr e = beam(0);
    EXPECT_EQ(call(game::func_150130B4, e), 1);
    EXPECT_EQ(flags(e), 0x04);
    ASSERT_EQ(sprites.size(), 1u);
    const SpriteCall& s = sprites[0];
    EXPECT_EQ(s.templ[0], 0x02) << "the low byte of the look's sprite word";
    EXPECT_EQ(s.u32(0x00), 0x02030045u) << "behaviour 3, draw word of look 2 + 3";
    EXPECT_EQ(s.u32(0x04) >> 16, 300u);
    EXPECT_EQ(s.u32(0x10), 0x332211FFu) << "red from +0x1B, green +0x1A, blue +0x19";
    EXPECT_EQ((std::array<float, 6>{s.f32(0x1C), s.f32(0x20), s.f32(0x24), s.f32(0x28), s.f32(0x2C), s.f32(0x30)}),
              (std::array<float, 6>{10, 20, 30, 10, 20, -470}));
    EXPECT_EQ(s.f32(0x34), 1.0f);
    EXPECT_EQ(s.u32(0x40), bd::base_flags);
    EXPECT_EQ(s.u32(0x44), 0xFFFF0006u);
    EXPECT_EQ(s.u32(0x48), 0u) << "no region without byte +0x20";
    // The third argument is compared with itself, which leaves its value open while the arguments
    // around it are still checked by position.
    EXPECT_EQ(std::vector<uint32_t>(s.args.begin() + 1, s.args.begin() + 10),
              (std::vector<uint32_t>{96, s.args[2], 0, 0, 0, 0, 0xFFFFFFFF, 255, 1}));
    // 96 bytes is the common tail. Kinds with data of their own append it behind these bytes.
    ASSERT_EQ(s.tail.size(), 96u);
    EXPECT_EQ((std::array<float, 9>{s.tail_f32(0), s.tail_f32(4), s.tail_f32(8), s.tail_f32(12), s.tail_f32(0x10),
                                    s.tail_f32(0x14), s.tail_f32(0x18), s.tail_f32(0x1C), s.tail_f32(0x20)}),
              (std::array<float, 9>{40, 40, 8, 8, 11, 12, 3, 4, 13}));
    EXPECT_EQ(s.tail_f32(0x48), 1.0f);
    EXPECT_EQ(s.tail[0x58], 0);
}

// A turned entity: the end is the start plus (0, 0, -500) carried by the
// rotation of (angle +0x0C, angle +0x10, 0), that is -500 times its third row.
TEST_F(LevelEntitySetup, BeamEndFollowsBothAnglesInTheirOrder) {
    const vaddr e = beam(0);
    turn(e);
    call(game::func_150130B4, e);
    const SpriteCall& s = sprites.at(0);
    const auto m = rotation(tilt, yaw);
    // Guards the test itself: if both orders of the angles gave the same third row, a swapped pair
    // would pass unnoticed.
    ASSERT_NE(m[8], rotation(yaw, tilt)[8]) << "the angles must tell their order apart";
    EXPECT_EQ((std::array<float, 6>{s.f32(0x1C), s.f32(0x20), s.f32(0x24), s.f32(0x28), s.f32(0x2C), s.f32(0x30)}),
              (std::array<float, 6>{10, 20, 30, 10.0f + -500.0f * m[8], 20.0f + -500.0f * m[9], 30.0f + -500.0f * m[10]}));
}

// Each kind selects a behaviour byte at tail +0x58, a tail size and two creator arguments. Kinds
// 20 and 0xFFFFFFFF get the same plain result as kind 0, so an unknown kind still makes a beam.
TEST_F(LevelEntitySetup, BeamKindsPickTheBehaviourByteTailAndCreatorBytes) {
    struct Case {
        uint32_t kind;
        uint8_t behaviour;
        uint32_t tail, h0, h1;
        bool may_draw;
    };
    const Case cases[] = {{0, 0, 96, 0, 0, true},     {3, 0x63, 96, 0, 0, true},  {5, 0x70, 96, 0, 0, true},
                          {7, 0x72, 96, 0, 0, true},  {8, 0, 112, 0, 41, true},   {9, 0x49, 96, 0, 0, true},
                          {12, 0x4C, 96, 0, 0, true}, {19, 17, 96, 0, 0, false},  {20, 0, 96, 0, 0, true},
                          {0xFFFFFFFF, 0, 96, 0, 0, true}};
    test::watch_library_copies(neighbours);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        sprites.clear();
        neighbours.clear_calls();
        call(game::func_150130B4, beam(c.kind));
        ASSERT_EQ(sprites.size(), 1u);
        // The kind's extra block (kind 8's 16 bytes) goes to the sprite's +0x170 with memcpy.
        EXPECT_EQ(test::library_copies(neighbours, stack_top),
                  c.tail == 96 ? std::vector<std::string>{}
                               : std::vector<std::string>{test::library_copy(made_sprite + 0x170, test::on_stack, c.tail - 96)});
        const SpriteCall& s = sprites[0];
        EXPECT_EQ(s.tail.size(), c.tail);
        EXPECT_EQ(s.tail[0x58], c.behaviour);
        EXPECT_EQ(s.args[3], c.h0);
        EXPECT_EQ(s.args[4], c.h1);
        // Kind 19 is the one case here made with bit 2 of the flags cleared; the others keep the
        // base flags whole.
        EXPECT_EQ(s.u32(0x40), c.may_draw ? bd::base_flags : bd::base_flags & ~2u);
    }
    sprites.clear();
    call(game::func_150130B4, beam(8));
    const SpriteCall& s = sprites[0];
    // The 16 extra bytes of kind 8 are four floats, placed directly after the common tail.
    EXPECT_EQ((std::array<float, 4>{s.tail_f32(0x60), s.tail_f32(0x64), s.tail_f32(0x68), s.tail_f32(0x6C)}),
              (std::array<float, 4>{21, 22, 0, 23}));
}

TEST_F(LevelEntitySetup, BeamTiedKindsFollowTheirLevelObjectOrMakeNothing) {
    const vaddr objects = 0x80618000;
    write_u32(game::dbobjs, objects);
    write_u32(game::dbobj_count, 2);
    // The wanted object is the second record, so the search has to step over id 9 by the record
    // size to find id 14.
    write_u8(objects + game::dbobj::id, 9);
    write_u8(objects + game::dbobj::size + game::dbobj::id, 14);
    // Positions are signed 16-bit values: -100, -50 and 0. They must come back as negative floats,
    // so the reading has to keep the sign.
    for (uint32_t i = 0; i < 3; i++) write_u16(objects + game::dbobj::size + game::dbobj::pos + 2 * i, static_cast<uint16_t>(-100 + 50 * i));
    // Kind 13 takes the first id and kind 14 the second, so the index is the kind minus 13.
    write_bytes(bd::tied_object_ids, {3, 14, 5, 6, 7, 8});
    const vaddr e = beam(14);
    test::watch_library_copies(neighbours);
    EXPECT_EQ(call(game::func_150130B4, e), 1);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(made_sprite + 0x170, test::on_stack, 24)});
    const SpriteCall& s = sprites[0];
    // 96 common bytes plus the 24 copied ones. Those hold two floats, the pointer to the level
    // object and its position at the time of creation.
    EXPECT_EQ(s.tail.size(), 120u);
    EXPECT_EQ(s.args[3], 37u);
    EXPECT_EQ(s.args[4], 0u);
    EXPECT_EQ(s.tail_f32(0x60), -80.0f);
    EXPECT_EQ(s.tail_f32(0x64), 6.5f);
    EXPECT_EQ(s.tail_u32(0x68), objects + game::dbobj::size);
    EXPECT_EQ((std::array<float, 3>{s.tail_f32(0x6C), s.tail_f32(0x70), s.tail_f32(0x74)}),
              (std::array<float, 3>{-100, -50, 0}));

    sprites.clear();
    const vaddr missing = beam(13);  // id 3: no such object
    // A missing object is not reported as a failure: the call still returns 1 and the entity still
    // gets flag 0x04, yet no sprite is made.
    EXPECT_EQ(call(game::func_150130B4, missing), 1);
    EXPECT_TRUE(sprites.empty());
    EXPECT_EQ(flags(missing), 0x04);
}

TEST_F(LevelEntitySetup, BeamByteTwentyTiesTheSpriteToTheRegionUnderIt) {
    const vaddr e = beam(1);
    write_u32(e + ent::param_c, 0x01010000);
    call(game::func_150130B4, e);
    const SpriteCall& s = sprites.at(0);
    // The region found under the beam goes into the template at +0x48, which is 0 for an untied
    // beam, and two more flag bits go with it.
    EXPECT_EQ(s.u32(0x48), leaf());
    EXPECT_EQ(s.u32(0x40), bd::base_flags | bd::region_tied | bd::depth_tested);
    EXPECT_EQ(s.tail_f32(0x18), 0.0f);
}

TEST_F(LevelEntitySetup, RoomBeamsAreFourSpritesBetweenTheirPoints) {
    // Fills 18 floats with 1 to 18, so a value in a template names the word it was read from:
    // 0x800964D8 holds 7, for instance.
    for (vaddr a = 0x800964C0; a < 0x80096508; a += 4) write_f32(a, static_cast<float>((a - 0x800964C0) / 4 + 1));
    sprite_fails = true;  // a failed beam does not stop the others
    call(game::room_beam_sprites);
    ASSERT_EQ(sprites.size(), 4u);
    auto k = [](vaddr a) { return static_cast<float>((a - 0x800964C0) / 4 + 1); };
    // Start and end of the four beams, fixed coordinates mixed with table words. The third beam
    // runs along x and reads 0x800964FC for both its z values.
    const std::array<float, 6> ends[4] = {
        {520, 72, k(0x800964D8), 520, 72, k(0x800964DC)},
        {-520, 72, k(0x800964F4), -520, 72, k(0x800964F8)},
        {k(0x80096500), 70, k(0x800964FC), -584, 70, k(0x800964FC)},
        {506, 47, k(0x80096504), 506, 47, -208},
    };
    for (uint32_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const SpriteCall& s = sprites[i];
        EXPECT_EQ((std::array<float, 6>{s.f32(0x1C), s.f32(0x20), s.f32(0x24), s.f32(0x28), s.f32(0x2C), s.f32(0x30)}), ends[i]);
        EXPECT_EQ(s.u32(0x00), 0x03003403u);
        EXPECT_EQ(s.u32(0x10), 0xE66400FFu);
        EXPECT_EQ(s.f32(0x14), 100.0f);
        EXPECT_EQ(s.u32(0x40), fb::template_flags);
        // The 96 common bytes plus seven floats of 4 bytes, the ones checked at +0x60 to +0x78.
        EXPECT_EQ(s.args[1], 124u);
        EXPECT_EQ(s.args[4], 32u);
        EXPECT_EQ((std::array<float, 9>{s.tail_f32(0), s.tail_f32(4), s.tail_f32(8), s.tail_f32(0xC), s.tail_f32(0x10),
                                        s.tail_f32(0x14), s.tail_f32(0x18), s.tail_f32(0x1C), s.tail_f32(0x20)}),
                  (std::array<float, 9>{1, 1, 2, 2, k(0x800964E0), k(0x800964E4), k(0x800964E8), k(0x800964EC),
                                        k(0x800964F0)}));
        EXPECT_EQ(s.f32(0x18), 100.0f);
        EXPECT_EQ(s.tail_f32(0x48), 1.0f);
        EXPECT_EQ((std::array<float, 7>{s.tail_f32(0x60), s.tail_f32(0x64), s.tail_f32(0x68), s.tail_f32(0x6C),
                                        s.tail_f32(0x70), s.tail_f32(0x74), s.tail_f32(0x78)}),
                  (std::array<float, 7>{3, 4, 5, 1, 0, 7, 6}));
    }
}

// The four beams share one template, only their points written per beam: the
// creator marks what it is handed (its behaviour byte and creation flags),
// so the later beams are handed those marks, as a replacement would see them.
TEST_F(LevelEntitySetup, RoomBeamsShareOneTemplateTheCreatorMarks) {
    std::vector<std::array<uint32_t, 3>> handed;  // template +0x00, +0x40 and the start z
    // Records the template before marking it. Taking the words afterwards would show the marks on
    // the first beam as well.
    neighbours.fake(game::fn::halo_create, [&](uint8_t* r, recomp_context* c) {
        const vaddr t = neighbours.last(game::fn::halo_create).address("sprite_template");
        handed.push_back({game::read_u32(r, t), game::read_u32(r, t + 0x40), game::read_u32(r, t + 0x24)});
        game::write_u8(r, t + 1, game::halo_tail::behaviour_kind);
        game::write_u32(r, t + 0x40, game::read_u32(r, t + 0x40) | game::halo_flags::at_creation);
        c->r2 = 0;
    });
    const vaddr start_z_at[4] = {0x800964D8, 0x800964F4, 0x800964FC, 0x80096504};
    // Different start values show that the points are written anew for each beam even though the
    // marks stay.
    const float start_z[4] = {-11.5f, 12.25f, -13.75f, 14.5f};
    for (uint32_t i = 0; i < 4; i++) write_f32(start_z_at[i], start_z[i]);
    call(game::room_beam_sprites);
    ASSERT_EQ(handed.size(), 4u);
    for (uint32_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const bool marked = i > 0;
        // The mark replaces the second byte: 0x03003403 becomes 0x03033403. The first beam sees
        // the template unmarked, and the other three see what the call before them left.
        EXPECT_EQ(handed[i][0], marked ? 0x03033403u : 0x03003403u);
        EXPECT_EQ(handed[i][1], marked ? fb::template_flags | game::halo_flags::at_creation : fb::template_flags);
        EXPECT_EQ(handed[i][2], float_bits(start_z[i]));
    }
}

TEST_F(LevelEntitySetup, GlowScalesOneAndThreeGiveTailScaleTwoAndThePiecesReferToEachOther) {
    write_f32(char_a + 0x14C, 1.0f);
    write_f32(char_a + 0x150, 3.0f);
    write_u8(char_a + 0x3B, 7);
    // Eight different values, so the order in which they are copied can be read off the tail.
    for (uint32_t i = 0; i < 8; i++) write_f32(gd::tail_floats + 4 * i, static_cast<float>(i + 1));
    draws->script_u32({2});
    call(game::char_glow_attach, char_a, 0x21u, 1u);
    const vaddr o = only_object(1);
    ASSERT_NE(o, 0u);
    EXPECT_EQ(read_u8(o + 0x11), gd::update_handler);
    EXPECT_EQ(read_u8(o + 0x13), gd::kind);
    EXPECT_EQ(read_u8(o + 0x0C), 0x21u);
    EXPECT_EQ(read_u32(o + game::char_glow::character), char_a);
    // The id 7 is a single byte at the start of the word, which big-endian memory shows as 7 <<
    // 24.
    EXPECT_EQ(read_u32(o + game::char_glow::id), 7u << 24);
    // The links run both ways: the object holds the sprite and the light, and the sprite's tail
    // holds the object at +0x50 and the character at +0.
    EXPECT_EQ(read_u32(o + game::char_glow::sprite), made_sprite);
    EXPECT_EQ(read_u32(o + game::char_glow::light), first_light);
    ASSERT_EQ(sprites.size(), 1u);
    const SpriteCall& s = sprites[0];
    EXPECT_EQ(std::vector<uint32_t>(s.args.begin() + 1, s.args.begin() + 12),
              (std::vector<uint32_t>{gd::motion_table, 0, 37, 0, 29, 1, 0, 0, 92, 0x21, 1}));
    EXPECT_EQ(s.u32(0x00), 0x5F092203u);
    EXPECT_EQ(s.u32(0x40), gd::template_flags);
    EXPECT_EQ(s.u32(0x44), 0x00FF0007u);
    EXPECT_EQ(read_f32(made_sprite + 0x110 + 0x54), 2.0f);
    EXPECT_EQ(read_u32(made_sprite + 0x110 + 0x50), o);
    EXPECT_EQ(read_u32(made_sprite + 0x110), char_a);
    EXPECT_EQ(read_u8(made_sprite + 0x110 + 0x04), 7u);
    // The floats at 0x80096508 .. 0x80096524 (here 1 .. 8) go to +0x08 .. +0x20 out of order, the last to +0x34.
    std::array<float, 13> tail_floats{};
    for (uint32_t i = 0; i < 13; i++) tail_floats[i] = read_f32(made_sprite + 0x110 + 0x08 + 4 * i);
    // Entry i is the tail float at +0x08 + 4 * i. So 160 and 95 at +0x2C and +0x30 are fixed
    // values, and the eighth table float lands at +0x34.
    EXPECT_EQ(tail_floats, (std::array<float, 13>{1, 4, 2, 5, 3, 7, 6, 0, 0, 160, 95, 8, 0}));
    const auto light = neighbours.calls_to(game::fn::light_at_position).at(0);
    EXPECT_EQ(test::declared_words(light, 2, 4), (std::vector<uint32_t>{40, 255}));
    EXPECT_EQ(test::declared_words(light, 4, 11), (std::vector<uint32_t>{255, 255, 255, 1, 0, 0x21, 1}));
}

TEST_F(LevelEntitySetup, GlowOneDrawPicksTheFlipsAndNoObjectMakesNothing) {
    // The low bit of the draw decides: an even number gives 1 and an odd one 3. The draw of 2 in
    // the test above gave 1 as well.
    for (const auto& [drawn, flip] : {std::pair<uint32_t, uint32_t>{0, 1}, {1, 3}, {0xFFFFFFFF, 3}}) {
        sprites.clear();
        draws->clear();
        draws->script_u32({drawn});
        call(game::char_glow_attach, char_a, 0x21u, 1u);
        EXPECT_EQ(draws->order(), "U");
        EXPECT_EQ(sprites.at(0).args[6], flip);
    }
    sprites.clear();
    draws->clear();
    neighbours.clear_calls();
    // A failed sprite leaves 0 in the object's sprite field but does not undo the object, so code
    // that reads the field has to expect 0.
    sprite_fails = true;
    call(game::char_glow_attach, char_a, 0x21u, 1u);
    EXPECT_EQ(read_u32(objects(1).front() + game::char_glow::sprite), 0u);
    EXPECT_EQ(neighbours.count(game::fn::light_at_position), 1u) << "the light is made anyway";

    neighbours.clear_calls();
    draws->clear();
    // Without the object the routine stops at once. It makes neither sprite nor light and does not
    // take its random draw, so the sequence stays where it was.
    neighbours.fake(game::fn::object_create, 0);
    call(game::char_glow_attach, char_a, 0x21u, 1u);
    EXPECT_EQ(neighbours.count(game::fn::sprite_effect_create), 0u);
    EXPECT_EQ(neighbours.count(game::fn::light_at_position), 0u);
    EXPECT_EQ(draws->order(), "");
}

} // namespace
