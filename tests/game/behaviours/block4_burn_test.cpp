// The burn-out of a character: the command's hit, sound, sprite, light and
// floor sprite records; the sprite's widths by the time left, its final
// phase once, the frame that jumps past it, the follow and the flashes, the pulse
// and the two texture waves; the
// owner messages; the vertex hook's truncated s and the release.
#include <gtest/gtest.h>

#include "block4_emitters_fixture.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/block4/arcs.h"
#include "game/behaviours/block4/burn_sprites.h"
#include "game/characters/attacks.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/sprite_effects.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/floor_contact.h"
#include "game/hud/trig.h"
#include "game/lights/light_controllers.h"
#include "game/modes/object_lists.h"
#include "support/library_copies.h"

namespace block4_burn_test {

using game::vaddr;
namespace fn = game::fn;
namespace bt = game::burn_tail;
namespace bd = game::burn_data;

constexpr vaddr made_sprite = 0x80660000, made_floor = 0x80661000, made_light = 0x80662000, quad = 0x80663000;

// The command, the update, the messages, the vertex hook and the release all work on one sprite at
// made_sprite. A test either lets the command fill the tail there or writes it with sprite_with,
// then reads back the tail, the sprite's own fields and the recorded calls.
class BurnOut : public BlockFourEmitters {
protected:
    void SetUp() override {
        // The base goes first because it fakes sound_play_at_position and the floor search itself.
        // The fakes below are registered later, so the sound's fake here, which answers
        // play_result, is the one in force.
        BlockFourEmitters::SetUp();
        neighbours.fake(fn::sprite_effect_create, [this](uint8_t* r, recomp_context* c) {
            record(r, c, templates, 88, 0, 0);
            // record leaves 0 in r2, so the answer must be set after it. With the two lines
            // swapped, each creation would look refused.
            c->r2 = game::reg_of(sprite_refused ? 0 : made_sprite);
        });
        // Both creators append to the same list, so an index into templates follows the order of
        // the calls: the burning sprite first, the floor sprite second.
        neighbours.fake(fn::sprite_spawn_at, [this](uint8_t* r, recomp_context* c) {
            record(r, c, templates, 88, 0, 0);
            c->r2 = game::reg_of(made_floor);
        });
        neighbours.fake(fn::light_at_position_ex, made_light);
        play_result = 0x1234;
        neighbours.fake(fn::sound_play_at_position, [this](uint8_t*, recomp_context* c) { c->r2 = play_result; });
        neighbours.fake_all(fn::floor_contact_from_object, fn::char_hit_from_object, fn::char_tint_set,
                            fn::char_flash_burst, fn::sound_play_3d, fn::rumble_at_position, fn::view_shake_at_position,
                            fn::splat_random_on_surface, fn::simple_object_with_payload, fn::object_destroy,
                            fn::sound_stop, fn::sprite_effect_destroy_retire, fn::sprite_effect_destroy_free);
        // 0xFF at +7 is the value that lets the command run at all.
        write_u8(burning + 0x07, 0xFF);
        write_u32(burning, 1);
        // This id must equal the one sprite_with puts in the tail. On a mismatch the update lets
        // go of the character and skips its tint, hit and flashes.
        write_u8(burning + 0x3B, 6);
        write_u16(burning + 0x7A, 0x4321);
        // The fractional x shows which receivers get floats and which get whole numbers: 100.5
        // stays in the sprite templates but becomes 100 for the sounds and the light.
        write_vec(burning + 0x14, {100.5f, 40.0f, -30.0f});
        // Fifteen floats, each holding its own offset plus 0.5, so a result names the word it was
        // made from: the pulse's start uses 0.5 at offset 0, the waves use 4.5 at offset 4 and 8.5
        // at offset 8.
        for (uint32_t i = 0; i < 0x3C; i += 4) write_f32(bd::pulse_start + i, 0.5f + i);
        write_f32(bd::sprite_height, 77.0f);
        write_f32(bd::grow_scale, 0.1f);
        write_f32(bd::shrink_scale, 0.2f);
        // With both rates at 0 no flash burst is due, so only the test that sets them sees any.
        // The draw for the rate is still taken in each frame that has a character, and scripted
        // draws must allow for it.
        write_f32(bd::flash_rate, 0.0f);
        write_f32(bd::flash_rate_range, 0.0f);
        write_f32(bd::floor_scale, 0.5f);
        floor_height = 5.0f;
    }
    // The burn's own state sits behind the sprite's common fields, at a fixed offset in the same
    // object.
    vaddr tail() const { return made_sprite + bt::at; }
    // A sprite as the command leaves it, time left t.
    void sprite_with(float t, bool on_floor = true) {
        // Whatever is not set below starts at 0: the phases, the gathered flashes, the sound and
        // light handles and the mark that the final phase has run. Calling this again therefore
        // gives a fresh sprite in the middle of a test.
        for (uint32_t i = 0; i < 0x170; i += 4) write_u32(made_sprite + i, 0);
        // The tag 9 and group 1 kept here come back as the last two arguments of each flash burst.
        write_u8(made_sprite + 0x0C, 9);
        write_u8(made_sprite + 0x01, 1);
        game::store(rdram, tail(), bt::character, burning);
        game::store(rdram, tail(), bt::id, uint8_t{6});
        // The width in the middle phase, and the factor that the growing and shrinking phases
        // scale.
        game::store(rdram, tail(), bt::size_factor, 60.0f);
        game::store(rdram, tail(), bt::remaining, t);
        game::store(rdram, tail(), bt::floor_sprite, on_floor ? made_floor : 0u);
        game::store(rdram, tail(), bt::on_floor, static_cast<uint8_t>(on_floor ? 1 : 0));
        game::store(rdram, tail(), bt::floor_height, 5.0f);
    }
    // Runs one update with dt as the frame time. The call log is emptied first, so counts read
    // afterwards belong to this frame alone. The answer is 1 while the sprite lives and 0 in the
    // frame that ends it.
    uint32_t frame(float dt) {
        write_f32(0x800BE9A4, dt);
        neighbours.clear_calls();
        return U32(call(game::burn_sprite_update, made_sprite));
    }
    float width() { return read_f32(made_sprite + 0x2C); }

    std::vector<Recorded> templates;
    vaddr burning = character(4);
    // Read by the creation fake at the time of the call, so a test can switch to refusal halfway.
    bool sprite_refused = false;
    uint32_t play_result = 0;
};

// One command is followed through its whole output in the order it is made: hit, floor search,
// sound, sprite, tail, light, floor sprite. Two shorter runs then take away the floor and the
// sprite.
TEST_F(BurnOut, CommandHitsSoundsAndMakesTheSpriteLightAndFloorSprite) {
    write_u8(burning + 0x07, 3);
    call(game::char_burn_command, burning, 9u, 1u);
    EXPECT_EQ(neighbours.calls().size(), 0u) << "only characters whose byte +7 is 255 burn";
    write_u8(burning + 0x07, 0xFF);

    // The three draws scale the start values of the pulse and the two waves in this order: 0.5 x
    // 0.5 = 0.25, 0.25 x 4.5 = 1.125 and 0.75 x 8.5 = 6.375. A changed draw order would mix them
    // up.
    draws->script_unit({0.5f, 0.25f, 0.75f});
    // Must come before the command, otherwise the copy that fills the tail is not in the call log.
    test::watch_library_copies(neighbours);
    call(game::char_burn_command, burning, 9u, 1u);
    const auto hit = neighbours.calls_to(fn::char_hit_from_object);
    ASSERT_EQ(hit.size(), 1u);
    const auto copies = neighbours.calls_to(fn::memcpy);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].words({"destination", "length"}), (std::vector<uint32_t>{tail(), bt::size})) << "the tail by memcpy";
    // The third word is the halfword written at the character's +0x7A in SetUp.
    EXPECT_EQ(words_of(hit[0], 4), (std::vector<uint32_t>{burning, 57, 0x4321, U32(-1)}));
    const auto floor = neighbours.calls_to(fn::floor_find_cached);
    ASSERT_EQ(floor.size(), 1u);
    // The search starts 100 above the character, 40 + 100 = 140, so a floor slightly above its
    // origin is still found.
    EXPECT_EQ(vec3_at(floor[0].address("point")), (std::array<float, 3>{100.5f, 140.0f, -30.0f}));
    EXPECT_EQ(floor[0].f32("limit"), -10000.0f);
    const auto sound = neighbours.calls_to(fn::sound_play_at_position);
    ASSERT_EQ(sound.size(), 1u);
    // The sound is placed at the floor's height 5, not the character's 40, with x cut from 100.5
    // to 100.
    EXPECT_EQ(words_of(sound[0], 8), (std::vector<uint32_t>{1694, 100, 5, static_cast<uint32_t>(-30), 32000, 3000, 500, 0}));

    ASSERT_EQ(templates.size(), 2u);
    const Recorded& s = templates[0];
    EXPECT_EQ((std::vector<uint32_t>{s.block[0], s.block[1], s.block[2], s.block[3], s.u16(4)}),
              (std::vector<uint32_t>{89, 11, 0x5B, 0x1A, 300}));
    EXPECT_EQ(s.u32(0x10), 0xFF0000FFu);
    // The sprite starts with no width, since the update works the width out each frame from the
    // time left. The height next to it comes straight from sprite_height.
    EXPECT_EQ(s.f32(0x14), 0.0f);
    EXPECT_EQ(s.f32(0x18), 77.0f);
    EXPECT_EQ(vec(s, 0x1C), (std::array<float, 3>{100.5f, 5.0f, -30.0f})) << "at the floor's height";
    EXPECT_EQ(vec(s, 0x34), (std::array<float, 3>{1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(s.u32(0x40), 0x24EC0008u);
    EXPECT_EQ(s.u32(0x44), 0xFFFF0006u);
    EXPECT_EQ(s.u32(0x4C) >> 24, 255u);
    EXPECT_EQ(s.u32(0x54), 0x000100FFu);
    EXPECT_EQ((std::vector<uint32_t>(s.args.begin() + 1, s.args.begin() + 10)),
              (std::vector<uint32_t>{bd::corner_colours, 0, 43, 0, 36, 0, 0, 0, 92}));

    // These loads read guest memory at made_sprite, so they prove the tail was copied into the
    // created sprite and not merely built in the routine's frame.
    EXPECT_EQ(game::load(rdram, tail(), bt::character), burning);
    EXPECT_EQ(game::load(rdram, tail(), bt::id), 6u);
    EXPECT_EQ(game::load(rdram, tail(), bt::remaining), 50.0f);
    EXPECT_EQ(game::load(rdram, tail(), bt::pulse), 0.25f) << "0.5 x the start value 0.5";
    EXPECT_EQ(game::load(rdram, tail(), bt::wave1), 0.25f * 4.5f);
    EXPECT_EQ(game::load(rdram, tail(), bt::wave2), 0.75f * 8.5f);
    EXPECT_EQ(game::load(rdram, tail(), bt::s_low), -2048.0f);
    EXPECT_EQ(game::load(rdram, tail(), bt::sound), 0x1234u);
    EXPECT_EQ(game::load(rdram, tail(), bt::light), made_light);
    EXPECT_EQ(game::load(rdram, tail(), bt::floor_sprite), made_floor);
    EXPECT_EQ(game::load(rdram, tail(), bt::on_floor), 1u);
    const auto light = neighbours.calls_to(fn::light_at_position_ex)[0];
    // The low half 0x012C is 300, the same number as the halfword at +4 of the sprite's template.
    EXPECT_EQ(read_u32(light.address("templ")), 0x0202012Cu);
    // The position is read after the command has returned, which holds only as long as later calls
    // leave those bytes alone. The final phase's splat point below is taken during its call
    // instead.
    const vaddr place = light.address("position");
    EXPECT_EQ((std::vector<uint32_t>{read_u32(place), read_u32(place + 4), read_u32(place + 8)}),
              (std::vector<uint32_t>{100, 5, U32(-30)}))
        << "whole numbers";
    const std::vector<uint32_t> light_words = words_of(light, 11);
    // The first two words are skipped because they are the addresses of the template and the
    // position, whose contents are compared above.
    EXPECT_EQ((std::vector<uint32_t>(light_words.begin() + 2, light_words.end())),
              (std::vector<uint32_t>{255, 0, 0, 255, 0, 0, 23, 9, 1}));

    const Recorded& f = templates[1];
    EXPECT_EQ((std::vector<uint32_t>{f.block[0], f.block[1], f.block[2], f.block[3]}),
              (std::vector<uint32_t>{3, 0, 0x31, 0x03}));
    // The floor sprite lies 5 above the floor it was found on, 5 + 5 = 10, while the burning
    // sprite stands at exactly 5.
    EXPECT_EQ(vec(f, 0x1C), (std::array<float, 3>{100.5f, 10.0f, -30.0f}));
    EXPECT_EQ(vec(f, 0x34), (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(f.u32(0x40), 0x04EC0008u);
    const auto spawn = neighbours.calls_to(fn::sprite_spawn_at)[0];
    EXPECT_EQ(spawn.f32("half_width"), 50.0f);
    EXPECT_EQ(spawn.f32("half_height"), 50.0f);
    EXPECT_EQ(spawn.address("colours"), 0x800A4AA0u) << "the default corner colours";
    EXPECT_EQ(spawn.address("pointer"), 0u);
    EXPECT_EQ(spawn.words({"motion", "motion2", "end", "flip", "angle"}), (std::vector<uint32_t>{0, 0, 0, 0, 0}))
        << "a still, unturned mark";
    // The triangle has to live in the tail because the final phase hands the same address to the
    // splat many frames later, when the command's frame is long gone.
    EXPECT_EQ(spawn.address("packed"), tail() + bt::floor_triangle) << "the contact's triangle, kept in the tail";
    EXPECT_EQ(spawn.words({"lights", "light_parameter", "mode", "tail", "tag", "group"}),
              (std::vector<uint32_t>{0, 0, 0, 0, 9, 1}))
        << "unlit, in the command's tag and group";

    // No floor: no floor sprite, at the character's own height.
    templates.clear();
    // The floor fake now answers 0 and writes no height, so the command has to fall back to the
    // character's y of 40 by itself.
    floor_found = 0;
    call(game::char_burn_command, burning, 9u, 1u);
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(templates[0].f32(0x20), 40.0f);
    EXPECT_EQ(game::load(rdram, tail(), bt::on_floor), 0u);
    EXPECT_EQ(game::load(rdram, tail(), bt::floor_sprite), 0u);
    // A refused sprite: the hit and the sound happened, no light.
    neighbours.clear_calls();
    // The hit and the sound come before the creation, so a refusal cannot take them back. The
    // light comes after it and must be skipped, as there is no tail to keep its handle in.
    sprite_refused = true;
    call(game::char_burn_command, burning, 9u, 1u);
    EXPECT_EQ(neighbours.count(fn::char_hit_from_object), 1u);
    EXPECT_EQ(neighbours.count(fn::sound_play_at_position), 1u);
    EXPECT_EQ(neighbours.count(fn::light_at_position_ex), 0u);
}

// The width is worked out from the time left as stored, and only then is the frame time taken off.
// Doing it the other way round would shift each width by one frame.
TEST_F(BurnOut, WidthFollowsTheTimeLeftBeforeTheFrame) {
    struct Case {
        float t, width;
    };
    // With a size factor of 60, the last phase gives 60 x 0.2 x 10 = 120 and 60 x 0.2 x 5 = 60. At
    // 15 and 20 the plain 60 stands. The case 10 belongs to the shrinking phase already, so that
    // limit is inclusive.
    for (const Case c : {Case{30.0f, 120.0f}, Case{20.0f, 60.0f}, Case{15.0f, 60.0f}, Case{10.0f, 120.0f},
                         Case{5.0f, 60.0f}}) {
        SCOPED_TRACE(c.t);
        sprite_with(c.t);
        EXPECT_EQ(frame(1.0f), 1u);
        EXPECT_FLOAT_EQ(width(), c.width);
        // The final phase shares the limit of the shrinking width: exactly 10 left already
        // triggers it, and each case starts with a fresh sprite that has not run it yet.
        EXPECT_EQ(neighbours.count(fn::rumble_at_position), c.t <= 10.0f ? 1u : 0u);
        EXPECT_FLOAT_EQ(read_f32(made_floor + 0x2C), c.width * 0.5f);
        EXPECT_EQ(game::load(rdram, tail(), bt::remaining), c.t - 1.0f);
    }
    // 0.5 - 1 = -0.5 is below 0, so the update answers 0.
    sprite_with(0.5f);
    EXPECT_EQ(frame(1.0f), 0u) << "ends below 0";
}

TEST_F(BurnOut, TheFinalPhaseRunsOnceAndAFrameThatSkipsItEndsWithoutIt) {
    // The first frame starts at 10.5, above the limit, and leaves 9.5. The next frame is thus the
    // first to see a time of 10 or less.
    sprite_with(10.5f);
    frame(1.0f);
    EXPECT_EQ(neighbours.count(fn::char_hit_from_object), 0u);
    draws->script_unit({0.0f, 0.5f});  // the flash rate's draw, then the mark's size
    // The whole-number draws feed the two marks. The last one shows plainly in the second mark's
    // lifetime, 243 + 30 = 273.
    draws->script_u32({10, 20, 30});
    // The mark's point lies in the routine's frame: read while it is handed over.
    std::array<float, 3> splat_point{};
    neighbours.fake(game::fn::splat_random_on_surface, [&, this](uint8_t*, recomp_context* c) {
        // The call is already in the log when its fake runs, so last finds the arguments of this
        // very call.
        splat_point = vec3_at(neighbours.last(game::fn::splat_random_on_surface).address("position"));
        c->r2 = 0;
    });
    frame(1.0f);
    const auto hit = neighbours.calls_to(fn::char_hit_from_object);
    ASSERT_EQ(hit.size(), 1u);
    EXPECT_EQ(words_of(hit[0], 4), (std::vector<uint32_t>{burning, 22, 0x4321, U32(-1)}));
    const auto s3d = neighbours.calls_to(fn::sound_play_3d);
    ASSERT_EQ(s3d.size(), 1u);
    // The position is the sprite's own, cut to whole numbers. Its y is 0 because sprite_with
    // cleared it and the update follows the character in x and z only; 0xFFFFFFE2 is -30.
    EXPECT_EQ((std::vector<uint32_t>{s3d[0].u32("id"), s3d[0].u32("volume"), s3d[0].u32("x"), s3d[0].u32("y"),
                                     s3d[0].u32("z"), s3d[0].u32("near"), s3d[0].u32("far")}),
              (std::vector<uint32_t>{1693, 32000, 100, 0, 0xFFFFFFE2, 500, 3000}));
    const auto rumble = neighbours.calls_to(fn::rumble_at_position);
    ASSERT_EQ(rumble.size(), 1u);
    // The slope is compared by its bits. It is about 0.000987, which is 1 over the span of 1013,
    // and the view shake below gets the same three numbers.
    EXPECT_EQ((std::vector<float>{rumble[0].f32("near"), rumble[0].f32("span"), rumble[0].f32("slope")}),
              (std::vector<float>{506.0f, 1013.0f, std::bit_cast<float>(0x3A8163D3)}));
    EXPECT_EQ(rumble[0].u32("minimum"), 15u);
    const auto shake = neighbours.calls_to(fn::view_shake_at_position);
    ASSERT_EQ(shake.size(), 1u);
    EXPECT_EQ((std::vector<float>{shake[0].f32("near"), shake[0].f32("span"), shake[0].f32("slope")}),
              (std::vector<float>{506.0f, 1013.0f, std::bit_cast<float>(0x3A8163D3)}));
    EXPECT_EQ(shake[0].u32("kind"), 5u);
    const auto splat = neighbours.calls_to(game::fn::splat_random_on_surface);
    ASSERT_EQ(splat.size(), 1u);
    EXPECT_EQ(splat[0].f32("size"), 164.0f);
    EXPECT_EQ(splat[0].u32("byte_10"), 190u);
    EXPECT_EQ(splat[0].address("triangle"), tail() + bt::floor_triangle);
    // The height 5 comes from the floor height kept in the tail, not from the sprite's y, which is
    // 0 here.
    EXPECT_EQ(splat_point, (std::array<float, 3>{100.5f, 5.0f, -30.0f}));
    EXPECT_EQ(splat[0].u32("lifetime"), 322u);
    EXPECT_EQ(neighbours.calls_to(fn::simple_object_with_payload).at(0).u32("lifetime"), 243u + 30u);
    // 8.5 is still within the final phase's range, so only the mark left in the tail keeps it from
    // running again.
    frame(1.0f);
    EXPECT_EQ(neighbours.count(fn::char_hit_from_object) + neighbours.count(fn::rumble_at_position) +
                  neighbours.count(fn::splat_random_on_surface),
              0u)
        << "once";

    // From above 10 to below 0 in one frame: no final phase at all (kept).
    sprite_with(10.5f);
    // The limit is tested on the time before the step, 10.5, and the step then leaves -0.5. The
    // sprite ends in the same frame without ever being seen at 10 or below.
    EXPECT_EQ(frame(11.0f), 0u);
    EXPECT_EQ(neighbours.count(fn::char_hit_from_object) + neighbours.count(fn::rumble_at_position) +
                  neighbours.count(fn::splat_random_on_surface),
              0u);
    // Without a floor or a character: rumble and shake, no hit, no marks.
    sprite_with(9.0f, false);
    write_u8(burning + 0x3B, 7);  // the slot holds another character now
    // The id check comes before anything done to the character, so the tint is missing along with
    // the hit. The tail's pointer is set to 0, which makes the loss permanent even if the id
    // returned.
    frame(1.0f);
    EXPECT_EQ(neighbours.count(fn::char_hit_from_object) + neighbours.count(fn::splat_random_on_surface) +
                  neighbours.count(fn::char_tint_set),
              0u);
    EXPECT_EQ(neighbours.count(fn::rumble_at_position), 1u);
    EXPECT_EQ(game::load(rdram, tail(), bt::character), 0u);
}

// The flashes gather at (rate + draw x range) x frame time: a frame of 1.5
// ticks with a range of its own, so a sum that takes the frame time on the
// range's term alone, or drops the range, makes another count of bursts.
TEST_F(BurnOut, TheSpriteFollowsTintsAndFlashesWhileItsCharacterStays) {
    write_f32(bd::flash_rate, 2.5f);
    write_f32(bd::flash_rate_range, 0.75f);
    sprite_with(40.0f);
    // The y of 2 differs from the character's 40 on purpose: it has to survive while x and z are
    // replaced.
    write_vec(made_sprite + 0x34, {1.0f, 2.0f, 3.0f});
    draws->script_unit({0.5f});
    // Each burst takes two draws. The first keeps its low byte, 0x1FF giving 0xFF. The second is
    // reduced modulo 101 and lowered by 63: 5 gives -58, and 170 gives 69 - 63 = 6. The offsets
    // therefore run from -63 to 37.
    draws->script_u32({0x1FF, 5, 0x100, 170, 0x7F, 100, 0x180, 63});
    frame(1.5f);
    // One unit draw for the rate and two whole draws for each of the four bursts, nothing more.
    EXPECT_EQ(draws->unused(), 0u);
    const auto tint = neighbours.calls_to(fn::char_tint_set);
    ASSERT_EQ(tint.size(), 1u);
    EXPECT_EQ(words_of(tint[0], 7), (std::vector<uint32_t>{burning, 255, 0, 0, 255, 0, 4}));
    const auto flashes = neighbours.calls_to(fn::char_flash_burst);
    ASSERT_EQ(flashes.size(), 4u) << "(2.5 + 0.5 x 0.75) x 1.5 = 4.3125";
    EXPECT_EQ(words_of(flashes[0], 5), (std::vector<uint32_t>{burning, 0xFF, U32(-58), 9, 1}));
    EXPECT_EQ(words_of(flashes[1], 5), (std::vector<uint32_t>{burning, 0x00, 6, 9, 1}));
    EXPECT_EQ(words_of(flashes[2], 5), (std::vector<uint32_t>{burning, 0x7F, 37, 9, 1}));
    EXPECT_EQ(words_of(flashes[3], 5), (std::vector<uint32_t>{burning, 0x80, 0, 9, 1}));
    // The part of a burst that is left over, 4.3125 - 4, is carried into the next frame, so the
    // average rate does not depend on the frame length.
    EXPECT_FLOAT_EQ(game::load(rdram, tail(), bt::flash_acc), 0.3125f);
    EXPECT_EQ(vec3_at(made_sprite + 0x34), (std::array<float, 3>{100.5f, 2.0f, -30.0f}));
    EXPECT_EQ(read_f32(made_floor + 0x34), 100.5f);
    EXPECT_EQ(read_f32(made_floor + 0x3C), -30.0f);
    EXPECT_EQ(read_u8(made_floor + 0x5C), read_u8(made_sprite + 0x5C));
    const uint32_t alpha = read_u8(made_sprite + 0x5C);
    // The alpha is 198 plus 57 times a sine, so it stays between 198 - 57 = 141 and 198 + 57 = 255
    // and fits its byte.
    EXPECT_GE(alpha, 141u);
    EXPECT_LE(alpha, 255u);
}

// The pulse takes the single-precision sine of the stored phase and the two
// S waves the fast sine of theirs, each phase wrapped after its step by the
// game's angle wrap, whose span is game data (300 here, so a wrap by 360 in
// place fails); every rate, scale and base is a value of its own.
TEST_F(BurnOut, PulseAndTextureWavesStepTheirPhasesAndWrapThem) {
    // At 15 the width is the plain size factor, which keeps the growing and shrinking scales out
    // of this test.
    sprite_with(15.0f);
    game::store(rdram, tail(), bt::pulse, 350.0f);
    game::store(rdram, tail(), bt::wave1, 355.0f);
    game::store(rdram, tail(), bt::wave2, 10.0f);
    write_f32(bd::pulse_speed, 20.0f);
    write_f32(bd::wave1_speed, 10.0f);
    write_f32(bd::wave2_speed, -20.0f);
    write_f32(bd::wave1_scale, 100.0f);
    write_f32(bd::wave1_base, 7.0f);
    write_f32(bd::wave2_base, -3.0f);
    write_f32(game::behaviour_angle_data::wrap_span, 300.0f);
    std::vector<float> sines, fast_sines;
    // A constant 0.5 fixes the alpha, while the argument is kept to show which phase was used.
    neighbours.fake(fn::sinf, [&](uint8_t*, recomp_context* c) {
        sines.push_back(c->f12.fl);
        c->f0.fl = 0.5f;
    });
    // A thousandth of the argument is not a sine, but it makes each wave's result depend on its
    // own phase, so swapped or unstepped phases show up in the s values.
    neighbours.fake(fn::fast_sinf, [&](uint8_t*, recomp_context* c) {
        fast_sines.push_back(c->f12.fl);
        c->f0.fl = c->f12.fl / 1000.0f;
    });
    EXPECT_EQ(frame(1.0f), 1u);
    // The pulse is read before its step and the waves after theirs. The two orders differ, so
    // stepping all phases in one place would change the picture.
    EXPECT_EQ(sines, std::vector<float>{350.0f}) << "the phase before its step, as stored";
    EXPECT_EQ(read_u8(made_sprite + 0x5C), 226u) << "0.5 x 57 + 198, truncated";
    EXPECT_EQ(read_u8(made_floor + 0x5C), 226u);
    EXPECT_EQ(game::load(rdram, tail(), bt::pulse), 70.0f) << "370 less one span";
    EXPECT_EQ(game::load(rdram, tail(), bt::wave1), 65.0f);
    EXPECT_EQ(game::load(rdram, tail(), bt::wave2), 290.0f) << "-10 plus one span";
    EXPECT_EQ(fast_sines, (std::vector<float>{65.0f, 290.0f})) << "the stepped phases";
    // 0.065 x 100 + 7 = 13.5 for the first wave. The second gives 0.29 x 1192 - 3 = 342.68.
    EXPECT_FLOAT_EQ(game::load(rdram, tail(), bt::s_low), 0.065f * 100.0f + 7.0f);
    EXPECT_FLOAT_EQ(game::load(rdram, tail(), bt::s_high), 0.29f * 1192.0f - 3.0f);
    EXPECT_EQ(width(), 60.0f) << "full size between 20 and 10";
    EXPECT_EQ(read_f32(made_floor + 0x30), 30.0f) << "the floor sprite's height follows the width too";
}

TEST_F(BurnOut, MessagesDropOrHandTheCharacterOn) {
    const vaddr data = 0x80664000;
    sprite_with(40.0f);
    write_u32(data, character(9));
    write_u8(data + 4, 7);
    // The first word names character 9 throughout, yet only the id byte at +4 decides: 7 leaves
    // the tail alone, and 6 clears the pointer.
    call(game::burn_sprite_message, made_sprite, data, 0u);
    EXPECT_EQ(game::load(rdram, tail(), bt::character), burning) << "another character left";
    write_u8(data + 4, 6);
    call(game::burn_sprite_message, made_sprite, data, 0u);
    EXPECT_EQ(game::load(rdram, tail(), bt::character), 0u) << "the id matches";

    // The message above cleared the pointer, so a fresh sprite is needed before the character can
    // be handed on.
    sprite_with(40.0f);
    write_u32(data, character(9));
    write_u32(data + 4, burning);
    write_u8(data + 8, 12);
    write_u8(data + 9, 13);
    // Code 45 moves the sprite to the character in the first word and takes its new id from the
    // byte at +8. The 13 at +9 is there to catch a read of the wrong byte. Without the new id the
    // next update would drop the character.
    call(game::burn_sprite_message, made_sprite, data, 45u);
    EXPECT_EQ(game::load(rdram, tail(), bt::character), character(9));
    EXPECT_EQ(game::load(rdram, tail(), bt::id), 12u);
    call(game::burn_sprite_message, made_sprite, data, 44u);
    EXPECT_EQ(game::load(rdram, tail(), bt::character), character(9));
}

// The first half gives the hook a quad filled with a pattern, so any write beside the four s
// values shows. The second half releases the sprite twice, once through each form.
TEST_F(BurnOut, VerticesTruncateTheirSAndTheReleaseTakesLightFloorSpriteAndSounds) {
    sprite_with(40.0f);
    for (uint32_t i = 0; i < 64; i += 4) write_u32(quad + i, 0x11111111);
    // The values tell truncation from rounding down: -2.9 must become -2, not -3.
    game::store(rdram, tail(), bt::s_low, 2.9f);
    game::store(rdram, tail(), bt::s_high, -2.9f);
    vaddr answer = quad;
    neighbours.fake(fn::sprite_quad_upright_turned,
                    [&answer](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(answer); });
    EXPECT_EQ(U32(call(game::burn_sprite_vertices, made_sprite, 1u)), quad);
    EXPECT_EQ(neighbours.calls_to(fn::sprite_quad_upright_turned)[0].u32("view"), 1u);
    // The four vertices are 16 bytes each with s at +8. The outer pair, 0 and 3, takes s_low, and
    // the inner pair, 1 and 2, takes s_high.
    const int16_t s[4] = {2, -2, -2, 2};
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(static_cast<int16_t>(read_u16(quad + 16 * i + 8)), s[i]) << i;
        EXPECT_EQ(read_u16(quad + 16 * i + 10), 0x1111u) << "t stays";
        EXPECT_EQ(read_u32(quad + 16 * i), 0x11111111u);
    }
    // The quad routine may answer 0 for no quad. The hook must pass the 0 on and not write s
    // values through it.
    answer = 0;
    EXPECT_EQ(U32(call(game::burn_sprite_vertices, made_sprite, 0u)), 0u);

    game::store(rdram, tail(), bt::light, made_light);
    game::store(rdram, tail(), bt::sound, uint16_t{0x21});
    game::store(rdram, tail(), bt::sound_b, uint16_t{0x32});
    neighbours.clear_calls();
    call(game::burn_sprite_destroy_retire, made_sprite);
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    // Each call is reduced to its routine and first argument, which is enough to check what is
    // released and in which order.
    for (const auto& c : neighbours.calls()) seen.emplace_back(c.vram, test::declared_words(c, 1)[0]);
    // The sprite's own release has to be last, because the handles of everything else are read
    // from its tail.
    EXPECT_EQ(seen,
              (std::vector<std::pair<uint32_t, uint32_t>>{{fn::object_destroy.address, made_light},
                                                          {fn::object_destroy.address, made_floor},
                                                          {fn::sound_stop.address, 0x21},
                                                          {fn::sound_stop.address, 0x32},
                                                          {fn::sprite_effect_destroy_retire.address, made_sprite}}));
    // Without a floor sprite or a second sound; the free form.
    game::store(rdram, tail(), bt::floor_sprite, 0u);
    // A handle of 0 means there is nothing to release. The light and the first sound are expected
    // again without being rewritten, since the first release left their handles in the tail.
    game::store(rdram, tail(), bt::sound_b, uint16_t{0});
    neighbours.clear_calls();
    call(game::burn_sprite_destroy_free, made_sprite);
    seen.clear();
    for (const auto& c : neighbours.calls()) seen.emplace_back(c.vram, test::declared_words(c, 1)[0]);
    EXPECT_EQ(seen,
              (std::vector<std::pair<uint32_t, uint32_t>>{{fn::object_destroy.address, made_light},
                                                          {fn::sound_stop.address, 0x21},
                                                          {fn::sprite_effect_destroy_free.address, made_sprite}}));
}

} // namespace block4_burn_test
