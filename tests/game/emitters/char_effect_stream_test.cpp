// Character effects with a light and a sound, and their particle stream:
// the type tables, the attach path down to the object, light and sound
// set-up, the light controller's routines, the effect's release, the
// accumulator's spending on joint-point sprites and the followers' moves
// and release. Routines of other subsystems are recording fakes at their
// console addresses, the family's group and member makers among them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/emitters/char_effect_dot.h"
#include "game/emitters/char_effect_stream.h"
#include "game/frame.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "game/attach_effects/puffs.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/joints.h"
#include "game/debris_effects/bound_groups.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/lights/light_controllers.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"

namespace char_effect_stream_test {

using game::vaddr;
namespace ce = game::char_effect;
namespace eo = game::char_effect_obj;
namespace cd = game::char_effect_desc;
namespace jf = game::joint_follower;
namespace ss = game::stream_sprite;
namespace tb = game::char_effect_tables;
// SetUp stores 1.0 here, so per-frame amounts count once. The stream test stores 2.0 instead and
// expects the drawn rate to be doubled.
constexpr vaddr frame_time = 0x800BE9A4;

constexpr vaddr character = 0x800CC2D0 + 812;  // slot 1
constexpr vaddr effect = 0x80640000;           // where the object hook "creates" the effect
constexpr vaddr controller = 0x80641000;
// SetUp enters these in the descriptor table list, table0 as entry 0 and table1 as entry 1. Type
// 73, which the fixture's character has, reads table1.
constexpr vaddr table1 = 0x80642000, table0 = 0x80643000;
constexpr vaddr joints = 0x80644000, points = 0x80645000;
constexpr vaddr sprites = 0x80650000;
// Spacing between the sprites the fake maker hands out. The tests touch fields as far in as
// +0x15C, so a smaller step could make neighbouring sprites overlap.
constexpr uint32_t sprite_size = 0x200;
// One id serves three lookups: the halfword count at 2 * id, the set pointer at 4 * id, and the
// asset slot that attach takes and release gives back.
constexpr uint32_t set_id = 3;

// What the group and member makers were handed.
struct FollowerMade {
    // A byte copy taken during the call, in console order, so a test rebuilds wider fields with
    // the high byte first.
    std::vector<uint8_t> block;
    float position[3];
};
// make_object and make_follower are plain functions and capture nothing, so they reach the
// fixture's vectors through these two pointers. They are null until SetUp has run.
std::vector<FollowerMade>* followers_made = nullptr;
std::vector<std::vector<uint32_t>>* objects_made = nullptr;

// The family's object maker: copies the owner block to +0x10, as it does.
void make_object(uint8_t* rdram, recomp_context* ctx) {
    // The four argument registers in order: address of the owner block, extra size, tag and group.
    // The attach test checks the last three by index.
    objects_made->push_back({U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7)});
    // The effect always comes back at the same address, so it is cleared first. Otherwise a second
    // attach in one test could pass on fields left by the one before.
    for (uint32_t i = 0; i < 0x100; i += 4) game::write_u32(rdram, effect + i, 0);
    // These 16 bytes become the effect's +0x10 to +0x1F: the character at +0x10, its id at +0x14,
    // the duration at +0x16, flags at +0x18 and the kind at +0x1D.
    for (uint32_t i = 0; i < 16; i += 4) game::write_u32(rdram, effect + 0x10 + i, game::read_u32(rdram, U32(ctx->r4) + i));
    ctx->r2 = game::reg_of(effect);
}
void make_follower(uint8_t* rdram, recomp_context* ctx) {
    FollowerMade f{};
    for (uint32_t i = 0; i < jf::block_size; i++) f.block.push_back(game::read_u8(rdram, U32(ctx->r4) + i));
    // The second argument is the address of three floats, the world position. The local offset
    // travels inside the block instead.
    for (uint32_t i = 0; i < 3; i++) f.position[i] = game::read_f32(rdram, U32(ctx->r5) + 4 * i);
    followers_made->push_back(f);
    // Any nonzero handle will do, as all followers share this one and the tests never read memory
    // behind it.
    ctx->r2 = game::reg_of(0x80660000);
}

// Builds one live character of type 73 with id 9, two descriptor tables and fakes for the
// neighbours. Tests then either call attach, which goes through make_object, or lay an effect down
// directly with stream_effect.
class CharacterEffectStreams : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // The scripted draws are built on the neighbour fakes, so they can only be constructed
        // here; that is why the member is optional.
        draws.emplace(neighbours);
        followers_made = &followers;
        objects_made = &objects;
        neighbours.fake(game::fn::bound_group_create, make_object);
        neighbours.fake(game::fn::bound_member_create, make_follower);
        neighbours.fake_all(game::fn::effect_asset_get, game::fn::block_release_tag, game::fn::sound_play_at_position,
                            game::fn::sound_stop_positional_by_owner, game::fn::object_destroy,
                            game::fn::light_controller_destroy_retire, game::fn::object_broadcast_class);
        // The light's position arrives by address, so the integers are read while the call is
        // running. The returned controller address is what attach should store in the effect.
        neighbours.fake(game::fn::light_at_position, [this](uint8_t* rd, recomp_context* cx) {
            const vaddr p = neighbours.last(game::fn::light_at_position).address("position");
            light_point = {game::read_s32(rd, p), game::read_s32(rd, p + 4), game::read_s32(rd, p + 8)};
            cx->r2 = game::reg_of(controller);
        });
        neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::joint_point_to_world);
            // The joint's space is the world moved by the matrix's first word.
            const float shift = game::read_f32(rd, received.address("matrix"));
            for (uint32_t i = 0; i < 3; i++) {
                game::write_f32(rd, received.address("out") + 4 * i,
                                game::read_f32(rd, received.address("offset") + 4 * i) + shift);
            }
        });
        // A failed request returns null and leaves sprites_made alone, since only the chosen arm
        // of the conditional is evaluated.
        neighbours.fake(game::fn::puff_sprite_create, [this](uint8_t*, recomp_context* cx) {
            cx->r2 = fail_sprites ? 0 : game::reg_of(sprites + sprite_size * sprites_made++);
        });
        // A nonzero first word marks the record as in use. The sound test clears it to show the
        // follow routine ending.
        write_u32(character, 1);
        write_u8(character + 0x04, 73);
        write_u8(character + 0x3B, 9);
        // Fractions chosen to tell truncation from other conversions: 10.7 must give 10, not 11,
        // and -20.5 must give -20, where rounding down would give -21.
        write_f32(character + 0x14, 10.7f);
        write_f32(character + 0x18, -20.5f);
        write_f32(character + 0x1C, 30.2f);
        write_u32(character + 0x1D4, joints);
        // No view bits set, so the character counts as visible. The spending test uses 0xF for
        // hidden in all views.
        write_u8(character + 0x74, 0);
        // Matrices are 64 bytes apart. This sets the first word of joint 2, which the fake above
        // uses as that joint's shift.
        write_f32(joints + 64 * 2, 1000.0f);
        write_u32(tb::descriptor_tables, table0);
        write_u32(tb::descriptor_tables + 4, table1);
        write_f32(frame_time, 1.0f);
    }

    // A set of n points on joint 2, point i at (i, 0, 0).
    void point_set(uint32_t n) {
        // With n = 0 the count is zero but the pointer stays valid, so a test of an empty set
        // depends on the count alone.
        write_u16(tb::point_set_counts + 2 * set_id, static_cast<uint16_t>(n));
        write_u32(tb::point_sets + 4 * set_id, points);
        for (uint32_t i = 0; i < n; i++) {
            // A point record is 16 bytes: the joint number in the first byte, then three floats
            // from +4.
            write_u8(points + 16 * i, 2);
            write_f32(points + 16 * i + 4, static_cast<float>(i));
            write_f32(points + 16 * i + 8, 0.0f);
            write_f32(points + 16 * i + 12, 0.0f);
        }
    }
    // An effect on the character, as the create path leaves it.
    void stream_effect(float accumulator, int32_t most = 100, uint8_t options = 0) {
        // Wipes the whole effect, descriptor included. Fields a test wants beyond these defaults
        // must be stored after this call, or they are lost.
        for (uint32_t i = 0; i < 0x100; i += 4) write_u32(effect + i, 0);
        game::store(rdram, effect, ce::owner, character);
        game::store(rdram, effect, ce::owner_id, uint8_t{9});
        // -1 names no caller routine, so update and hook B run without one until a test stores an
        // index.
        game::store(rdram, effect, ce::routine_a, int8_t{-1});
        game::store(rdram, effect, ce::routine_b, int8_t{-1});
        game::store(rdram, effect, eo::tag, uint8_t{0x44});
        game::store(rdram, effect, eo::group, uint8_t{5});
        game::store(rdram, effect, eo::accumulator, accumulator);
        const vaddr d = effect + eo::descriptor;
        game::store(rdram, d, cd::size_a, 4.0f);
        game::store(rdram, d, cd::size_b, 6.0f);
        game::store(rdram, d, cd::alpha, uint8_t{100});
        // Ranges are inclusive: a range of 9 means a remainder by 10, so alpha runs from 100 to
        // 109. The follow time below likewise runs from 20 to 24.
        game::store(rdram, d, cd::alpha_range, uint8_t{9});
        game::store(rdram, d, cd::follow_time, int16_t{20});
        game::store(rdram, d, cd::follow_range, int16_t{4});
        game::store(rdram, d, cd::most, most);
        game::store(rdram, d, cd::point_set, set_id);
        game::store(rdram, d, cd::options, options);
        game::store(rdram, d, cd::life_argument, 2.5f);
    }
    float accumulator() { return game::load(rdram, effect, eo::accumulator); }

    std::optional<test::RandomDraws> draws;
    std::vector<FollowerMade> followers;
    std::vector<int32_t> light_point;  // the three integers the light was handed by address
    std::vector<std::vector<uint32_t>> objects;
    uint32_t sprites_made = 0;
    bool fail_sprites = false;
};

TEST_F(CharacterEffectStreams, TypesChooseTheirTableAndOnlyListedTypesHaveALists) {
    constexpr vaddr out = 0x80670000;
    struct Case {
        uint8_t type, index;
        uint32_t accepted;
        uint8_t table;
        vaddr list;
    };
    // 0xEE is the seed value, so it shows a table byte left unwritten. Types 5 and 255 are refused
    // that way, while type 73 with index 1 is refused after its table number has been stored.
    // Types 90 and 117 share table 4 but only 117 has a list, so the list cannot be worked out
    // from the table alone.
    const Case cases[] = {
        {73, 0, 1, 1, tb::type_lists + 4},  {73, 1, 0, 1, tb::type_lists + 4}, {90, 0, 1, 4, 0},
        {117, 0, 1, 4, tb::type_lists + 16}, {180, 0, 1, 15, tb::type_lists + 60}, {2, 0, 1, 0, tb::type_lists},
        {5, 0, 0, 0xEE, 0},                  {255, 0, 0, 0xEE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.type});
        write_u8(character + 0x04, c.type);
        write_u8(out, 0xEE);
        EXPECT_EQ(call(game::func_1518FDC4, character, out, uint32_t{c.index}), c.accepted);
        EXPECT_EQ(read_u8(out), c.table);
        // The seed 7 is neither 0 nor 1, so a match proves that the routine wrote its result in
        // both the found and the not found case.
        write_u32(out, 7);
        EXPECT_EQ(U32(call(game::func_1519003C, character, out)), c.list);
        EXPECT_EQ(read_u32(out), c.list ? 1u : 0u);
    }
}

TEST_F(CharacterEffectStreams, AttachCopiesTheTablesDescriptorAndSetsUpLightAndSound) {
    // Each word gets its own value, 0x01010101, 0x02020202 and so on, so a copy that is shifted or
    // cut short cannot compare equal.
    for (uint32_t i = 0; i < cd::size; i += 4) write_u32(table1 + i, 0x01010101u * (i / 4 + 1));
    // Must follow the fill, which would leave 0x12121212 here. Attach takes a reference on the set
    // named by this word, and the test expects slot 3.
    write_u32(table1 + 0x44, set_id);
    // The light arrays hold one float per light kind, so kind 23 is at byte 92 of each.
    write_f32(tb::light_base + 4 * 23, 150.0f);
    write_f32(tb::light_low + 4 * 23, 90.0f);
    write_f32(tb::light_high + 4 * 23, 200.0f);
    write_f32(tb::flicker_rate, 0.25f);
    // In order: character, index, duration (0xFFFF for untimed), routine A, routine B (0xFF for
    // none), light kind, caller value, extra bytes, tag and group.
    const vaddr e = U32(call(game::char_effect_attach, character, 0u, 0xFFFFu, 2u, 0xFFu, 23u, 1u, 12u, 0x30u, 7u));
    ASSERT_EQ(e, effect);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0][1], 0x60u + 12u);  // 0x30 of the family + 0x60 + the caller's 12
    EXPECT_EQ(objects[0][2], 0x30u);
    EXPECT_EQ(objects[0][3], 7u);
    // Owner block: untimed, stored duration 300, kind 1.
    EXPECT_EQ(read_u32(e + 0x10), character);
    EXPECT_EQ(read_u8(e + 0x14), 9u);
    EXPECT_EQ(read_u16(e + 0x16), 300u);
    EXPECT_EQ(read_u8(e + 0x18), 0u);
    EXPECT_EQ(read_u8(e + 0x1D), 1u);
    EXPECT_EQ(game::load(rdram, e, eo::accumulator), 0.0f);
    // The descriptor is copied into the effect at +0x34, so later stages read the effect's own
    // copy and not the shared table.
    for (uint32_t i = 0; i < cd::size; i += 4) EXPECT_EQ(read_u32(e + 0x34 + i), read_u32(table1 + i)) << i;
    EXPECT_EQ(game::load(rdram, e, ce::routine_a), 2);
    // The byte 0xFF passed by the caller reads back as signed -1, the value for no routine.
    EXPECT_EQ(game::load(rdram, e, ce::routine_b), -1);
    EXPECT_EQ(game::load(rdram, e, ce::caller), 1u);
    EXPECT_EQ(game::load(rdram, e, eo::light), controller);
    // The light: untimed template, colour 255, 209, 0 from strength 0, the flicker of kind 23.
    // The point goes by address, three integers; then 0, 255, 209, 0, 255, 0,
    // the tail size, tag and group.
    const auto lights = neighbours.calls_to(game::fn::light_at_position);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(light_point, (std::vector<int32_t>{10, -20, 30}));
    EXPECT_EQ((std::vector<uint32_t>{lights[0].u32("strength"), lights[0].u32("red")}), (std::vector<uint32_t>{0, 255}));
    // The end index is exclusive: words 4 to 10, seven in all.
    const std::vector<uint32_t> rest = test::declared_words(lights[0], 4, 11);
    EXPECT_EQ(rest, (std::vector<uint32_t>{209, 0, 255, 0, 48, 0x30, 7}));
    // The controller carries the character and its id as well as the strengths. The light message
    // routine compares against exactly these two fields.
    EXPECT_EQ(read_u32(controller + 0x18), character);
    EXPECT_EQ(read_u8(controller + 0x1C), 9u);
    EXPECT_EQ(read_f32(controller + 0x20), 150.0f);
    EXPECT_EQ(read_f32(controller + 0x24), 90.0f);
    EXPECT_EQ(read_f32(controller + 0x28), 200.0f);
    EXPECT_EQ(read_f32(controller + 0x2C), 1.0f);
    EXPECT_EQ(read_f32(controller + 0x34), 5.0f);
    EXPECT_EQ(read_f32(controller + 0x38), 0.25f);
    // The link back to the effect. When the light ends first, its destroy routine follows this to
    // clear the effect's light field.
    EXPECT_EQ(read_u32(controller + 0x40), effect);
    // The joint-point set is referenced; the looping sound follows the character.
    ASSERT_EQ(neighbours.count(game::fn::effect_asset_get), 1u);
    // The reference taken here is paired with the block_release_tag call on the same slot when the
    // effect is released.
    EXPECT_EQ(neighbours.calls_to(game::fn::effect_asset_get)[0].u32("slot"), set_id);
    const auto sounds = neighbours.calls_to(game::fn::sound_play_at_position);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].u32("id"), 77u);
    // At the character's place, in whole units.
    EXPECT_EQ((std::vector<int16_t>{static_cast<int16_t>(sounds[0].u32("x")), static_cast<int16_t>(sounds[0].u32("y")),
                                    static_cast<int16_t>(sounds[0].u32("z"))}),
              (std::vector<int16_t>{10, -20, 30}));
    const std::vector<uint32_t> sound_rest = test::declared_words(sounds[0], 4, 12);
    // The callback, effect and character together identify this sound. Release passes the same
    // three to stop it, so they have to stay in step.
    EXPECT_EQ(sound_rest, (std::vector<uint32_t>{15000, 2000, 800, game::fn::char_effect_sound_follow.address, effect, character, 0, 0}));
}

TEST_F(CharacterEffectStreams, LightKindsAndDurations) {
    struct Case {
        uint32_t kind, duration;
        size_t lights;
        uint8_t effect_flags, light_flags;
        uint16_t stored;
    };
    // Duration 0xFFFF is stored as 300 with bit 0 of the flags clear; 90 is stored as given with
    // bit 0 set. The light's flags also carry bit 1, giving 2 or 3. Kinds 0 and 23 make a light,
    // while 24 and 0xFF make none and still yield an effect.
    const Case cases[] = {
        {23, 0xFFFF, 1, 0, 2, 300}, {0, 90, 1, 1, 3, 90}, {24, 90, 0, 1, 0, 90}, {0xFF, 90, 0, 1, 0, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        neighbours.clear_calls();
        uint8_t light_flags = 0;
        uint16_t light_duration = 0;
        // Installed anew on each pass because it captures locals of the loop body. The template is
        // read during the call, as it is passed by address.
        neighbours.fake(game::fn::light_at_position, [&](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::light_at_position);
            light_flags = game::read_u8(rd, received.address("templ"));
            light_duration = game::read_u16(rd, received.address("templ") + 2);
            EXPECT_EQ(game::read_u8(rd, received.address("templ") + 1), 18u);
            EXPECT_EQ(game::read_u8(rd, received.address("templ") + 4), 37u);
            cx->r2 = game::reg_of(controller);
        });
        ASSERT_EQ(U32(call(game::char_effect_attach, character, 0u, c.duration, 0xFFu, 0xFFu, c.kind, 0u, 0u, 255u, 1u)),
                  effect);
        EXPECT_EQ(neighbours.count(game::fn::light_at_position), c.lights);
        // Without a light the field has to be zero, since release uses it to decide whether there
        // is something to destroy.
        EXPECT_EQ(game::load(rdram, effect, eo::light), c.lights ? controller : 0u);
        EXPECT_EQ(read_u8(effect + 0x18), c.effect_flags);
        EXPECT_EQ(read_u16(effect + 0x16), c.stored);
        // With no light the fake never ran and both locals are still zero, so there is nothing to
        // compare.
        if (c.lights) {
            EXPECT_EQ(light_flags, c.light_flags);
            EXPECT_EQ(light_duration, c.stored);
        }
    }
}

TEST_F(CharacterEffectStreams, AttachRefusesWithoutMakingAnything) {
    // Three separate reasons to refuse: a null character, index 1 where type 73 accepts only index
    // 0 of the two tried, and type 5, which has no table.
    EXPECT_EQ(call(game::char_effect_attach, 0u, 0u, 0xFFFFu, 0xFFu, 0xFFu, 0u, 0u, 0u, 255u, 1u), 0u);
    EXPECT_EQ(call(game::char_effect_attach, character, 1u, 0xFFFFu, 0xFFu, 0xFFu, 0u, 0u, 0u, 255u, 1u), 0u);
    write_u8(character + 0x04, 5);
    EXPECT_EQ(call(game::char_effect_attach, character, 0u, 0xFFFFu, 0xFFu, 0xFFu, 0u, 0u, 0u, 255u, 1u), 0u);
    EXPECT_TRUE(objects.empty());
    // The object cannot be made: no light, sound or set reference.
    write_u8(character + 0x04, 73);
    // Replaces make_object with a maker that returns null.
    neighbours.fake(game::fn::bound_group_create, 0);
    EXPECT_EQ(call(game::char_effect_attach, character, 0u, 0xFFFFu, 0xFFu, 0xFFu, 0u, 0u, 0u, 255u, 1u), 0u);
    // The log is not cleared in this test, so a single entry also shows that the three refusals
    // above reached no recorded neighbour.
    ASSERT_EQ(neighbours.calls().size(), 1u);
    EXPECT_EQ(neighbours.calls()[0].vram, game::fn::bound_group_create.address);
}

TEST_F(CharacterEffectStreams, ALightEndedFirstIsNotDestroyedTwice) {
    stream_effect(0.0f);
    game::store(rdram, effect + eo::descriptor, cd::point_set, set_id);
    game::store(rdram, effect, eo::light, controller);
    // Links the light to the effect by hand, as attach would, since stream_effect leaves both ends
    // unset.
    write_u32(controller + 0x40, effect);
    // Has two duties: clear the effect's light field through the link at +0x40, then pass the
    // controller on to the common retire routine. Without the first, the release below would
    // destroy a light that is already gone.
    call(game::char_effect_light_destroy_retire, controller);
    EXPECT_EQ(game::load(rdram, effect, eo::light), 0u);
    ASSERT_EQ(neighbours.count(game::fn::light_controller_destroy_retire), 1u);
    call(game::char_effect_release, effect);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);
    const auto stops = neighbours.calls_to(game::fn::sound_stop_positional_by_owner);
    ASSERT_EQ(stops.size(), 1u);
    // These must equal what attach registered with the sound, or the looping sound would not be
    // matched.
    EXPECT_EQ(stops[0].u32("callback"), game::fn::char_effect_sound_follow.address);
    EXPECT_EQ(stops[0].u32("data1"), effect);
    EXPECT_EQ(stops[0].u32("data2"), character);
    ASSERT_EQ(neighbours.count(game::fn::block_release_tag), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::block_release_tag)[0].u32("slot"), set_id);
    // With its light still there, the release destroys it.
    neighbours.clear_calls();
    game::store(rdram, effect, eo::light, controller);
    call(game::char_effect_release, effect);
    ASSERT_EQ(neighbours.count(game::fn::object_destroy), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_destroy)[0].address("object"), controller);
}

TEST_F(CharacterEffectStreams, LightMessageZeroEndsTheOwnersLightOnly) {
    constexpr vaddr data = 0x80670100;
    write_u32(controller + 0x18, character);
    write_u8(controller + 0x1C, 9);
    struct Case {
        uint32_t message;
        vaddr record;
        uint8_t id;
        size_t destroyed;
    };
    // Either match is enough: the first case agrees on the record only, the second on the id only,
    // and both destroy the light. The third agrees on neither. The fourth agrees on both but
    // carries message 42, which this routine ignores.
    const Case cases[] = {{0, character, 0, 1}, {0, 0x80690000, 9, 1}, {0, 0x80690000, 8, 0}, {42, character, 9, 0}};
    for (const Case& c : cases) {
        neighbours.clear_calls();
        write_u32(data, c.record);
        // Clears the whole word first so that the three bytes after the id are zero.
        write_u32(data + 4, 0);
        write_u8(data + 4, c.id);
        call(game::char_effect_light_message, controller, data, c.message);
        EXPECT_EQ(neighbours.count(game::fn::object_destroy), c.destroyed) << c.message << " " << int{c.id};
    }
}

TEST_F(CharacterEffectStreams, SoundFollowsTheCharacterUntilItsRecordEmpties) {
    constexpr vaddr record = 0x80670200;
    // +0x1C holds the character. Attach passes it as the second data word of the sound.
    write_u32(record + 0x1C, character);
    // 0 keeps the sound going and 1 ends it. The position is refreshed as three halfwords from +2,
    // cut to whole units as at attach.
    EXPECT_EQ(call(game::char_effect_sound_follow, record), 0u);
    EXPECT_EQ(read_u16(record + 2), 10u);
    EXPECT_EQ(read_u16(record + 4), static_cast<uint16_t>(-20));
    EXPECT_EQ(read_u16(record + 6), 30u);
    write_u32(character, 0);
    EXPECT_EQ(call(game::char_effect_sound_follow, record), 1u);
    // A null character also ends the sound, so the pointer has to be checked before the record's
    // first word is read.
    write_u32(record + 0x1C, 0);
    EXPECT_EQ(call(game::char_effect_sound_follow, record), 1u);
}

TEST_F(CharacterEffectStreams, BroadcastTellsClass62ThatTheCharacterGoes) {
    std::vector<uint32_t> told;
    // The data block is passed by address, so its fields are copied out during the call. It has
    // the layout the light message test builds: the record, then the id byte at +4.
    neighbours.fake(game::fn::object_broadcast_class, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::object_broadcast_class);
        told = {received.u32("cls"), game::read_u32(rd, received.address("data")),
                game::read_u8(rd, received.address("data") + 4), received.u32("message")};
    });
    call(game::broadcast_class_62_42, character);
    EXPECT_EQ(told, (std::vector<uint32_t>{62, character, 9, 42}));
}

TEST_F(CharacterEffectStreams, WholeUnitsOfTheAccumulatorBecomeHeldSprites) {
    point_set(4);
    stream_effect(3.5f, 100, 1);
    // Per particle: point, size A, size B, alpha, sprite id, follow time.
    draws->script_u32({2, 13, 1, 7, 1, 0, 0, 0, 4, 3, 0, 2});
    draws->script_unit({0.5f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f});
    // With unit draws 0.5 and 0.25 the first sizes come to 4 + 2 * 0.5 = 5 and 6 + 4 * 0.25 = 7.
    game::store(rdram, effect + eo::descriptor, cd::size_a_extra, 2.0f);
    game::store(rdram, effect + eo::descriptor, cd::size_b_extra, 4.0f);
    std::vector<std::vector<uint32_t>> made;
    neighbours.fake(game::fn::puff_sprite_create, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::puff_sprite_create);
        std::vector<uint32_t> w = {game::read_f32(rd, received.address("sizes")) == 0 ? 0u : 1u};
        w = {static_cast<uint32_t>(game::read_f32(rd, received.address("position"))),
             static_cast<uint32_t>(game::read_f32(rd, received.address("sizes"))),
             static_cast<uint32_t>(game::read_f32(rd, received.address("sizes") + 4)), received.u32("life"),
             received.u32("alpha")};
        // The first four arguments travel in registers and the rest lie on the caller's stack from
        // +0x10. They become entries 5 to 18 of the row, so the sprite id is entry 12.
        for (int i = 0; i < 14; i++) w.push_back(game::read_u32(rd, U32(cx->r29) + 0x10 + 4 * i));
        made.push_back(w);
        cx->r2 = game::reg_of(sprites + sprite_size * sprites_made++);
    });
    call(game::char_effect_spawn_particles, effect);
    // 3.5 pays for three particles and the half stays for a later frame.
    EXPECT_EQ(accumulator(), 0.5f);
    ASSERT_EQ(made.size(), 3u);
    ASSERT_EQ(followers.size(), 3u);
    // The first: point 2 on joint 2 (x 2 + the joint's 1000), sizes 5 and 7,
    // alpha 100 + 13 mod 10, sprite 19, follow time 20 + 7 mod 5.
    EXPECT_EQ(made[0], (std::vector<uint32_t>{1002, 5, 7, 0xFFFFFFFFu, 103, tb::life_curve, game::float_bits(0.0f),
                                              game::float_bits(1.0f), game::float_bits(2.5f), 0, 35, 0, 19, 1, 1, 255,
                                              0, 0x44, 5}));
    EXPECT_EQ(made[1][12], 20u);  // an even draw gives sprite 20
    const auto& b = followers[0].block;
    // Joins four bytes with the high one first, matching the console's byte order.
    auto word = [&](uint32_t at) { return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | b[at + 2] << 8 | b[at + 3]; };
    EXPECT_EQ(word(0x00), character);
    EXPECT_EQ(b[4], 9u);
    // The block keeps the point in the joint's own space, x = 2, while the position handed over
    // beside it is the world one, 1002.
    EXPECT_EQ(word(0x08), game::float_bits(2.0f));
    EXPECT_EQ(b[0x14], 2u);
    // Both the sprite and the effect go into the block at +0x1C and +0x20, and release later needs
    // both: one to change, the other for its descriptor.
    EXPECT_EQ(static_cast<int16_t>(b[0x16] << 8 | b[0x17]), 22);
    EXPECT_EQ(b[0x18], 1u);
    EXPECT_EQ(b[0x19], 1u);  // descriptor bit 0: move routine 1
    EXPECT_EQ(b[0x1A], 0u);
    EXPECT_EQ(word(0x1C), sprites);
    EXPECT_EQ(word(0x20), effect);
    EXPECT_EQ(followers[0].position[0], 1002.0f);
    EXPECT_EQ(neighbours.calls_to(game::fn::bound_member_create)[0].words({"payload", "tag", "group"}),
              (std::vector<uint32_t>{0, 0x44, 5}))
        << "in the effect's own list";
    // Catches a missing draw: each particle must use exactly four integers and two floats, or
    // later particles would read the wrong values.
    EXPECT_EQ(draws->unused(), 0u);
}

// Base 40, range 9: the draw's remainder is unsigned, so a draw with its top
// bit set still lands in 40..49.
TEST_F(CharacterEffectStreams, FollowTimesAndReleasedLivesTakeTheUnsignedRemainder) {
    point_set(1);
    // 1.5 buys exactly one particle, so one set of draws is enough.
    stream_effect(1.5f);
    const vaddr d = effect + eo::descriptor;
    game::store(rdram, d, cd::follow_time, int16_t{40});
    game::store(rdram, d, cd::follow_range, int16_t{9});
    game::store(rdram, d, cd::life, int16_t{40});
    game::store(rdram, d, cd::life_range, int16_t{9});
    // 0xFFFFFFF7 is 4294967287, whose remainder by 10 is 7, giving 47. Taken as signed it would be
    // -9 and give 31, below the base.
    draws->script_u32({0, 0, 0, 0xFFFFFFF7u});  // point, alpha, sprite id, follow time
    draws->script_unit({0.0f, 0.0f});
    call(game::char_effect_spawn_particles, effect);
    ASSERT_EQ(followers.size(), 1u);
    EXPECT_EQ(static_cast<int16_t>(followers[0].block[0x16] << 8 | followers[0].block[0x17]), 47);

    constexpr vaddr follower = 0x80670400, position = 0x80670500;
    for (uint32_t i = 0; i < 0x48; i += 4) write_u32(follower + i, 0);
    game::store(rdram, follower, jf::sprite, sprites);
    game::store(rdram, follower, jf::parent, effect);
    // Both the position and the follower's last position are zero, so the release adds no velocity
    // and only the life matters here.
    for (uint32_t i = 0; i < 12; i += 4) write_u32(position + i, 0);
    // Release draws a unit float for the tail size and an integer for the life.
    draws->script_unit({0.0f});
    draws->script_u32({0xFFFFFFF7u});
    call(game::follower_release, follower, position);
    EXPECT_EQ(game::load(rdram, sprites, ss::life), 47);
    EXPECT_EQ(draws->unused(), 0u);
}

TEST_F(CharacterEffectStreams, SpendingWithoutSpawning) {
    struct Case {
        const char* what;
        float start, left;
        uint32_t points;
        int32_t most;
        uint8_t view_bits;
        vaddr joint_matrices;
        bool fail;
    };
    // Where nothing can spawn, a unit is taken only while more than 1.0 is left: 7.5 runs down
    // through 1.5 to 0.5, 3.0 stops at 1.0, and 1.0 is not touched. Failed sprites differ in that
    // each of the three units is tried and spent.
    const Case cases[] = {
        {"hidden in all views drains to at most 1.0", 7.5f, 0.5f, 4, 100, 0xF, joints, false},
        {"exactly 1.0 stays", 1.0f, 1.0f, 4, 100, 0xF, joints, false},
        {"no joint matrices", 3.0f, 1.0f, 4, 100, 0, 0, false},
        {"a set of no points", 3.5f, 0.5f, 0, 100, 0, joints, false},
        {"the live limit", 3.5f, 0.5f, 4, 0, 0, joints, false},
        {"sprites that cannot be made", 3.5f, 0.5f, 4, 100, 0, joints, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        followers.clear();
        neighbours.clear_calls();
        point_set(c.points);
        // Rebuilds the effect for each case, since the previous call has already spent its
        // accumulator.
        stream_effect(c.start, c.most);
        write_u8(character + 0x74, c.view_bits);
        write_u32(character + 0x1D4, c.joint_matrices);
        fail_sprites = c.fail;
        call(game::char_effect_spawn_particles, effect);
        EXPECT_EQ(accumulator(), c.left);
        EXPECT_TRUE(followers.empty());
        // Three attempts are made when the maker fails, so one failure does not stop the rest. In
        // the other cases the maker is never reached.
        EXPECT_EQ(neighbours.count(game::fn::puff_sprite_create), c.fail ? 3u : 0u);
    }
    // A set id past the tables reads no counts.
    point_set(4);
    stream_effect(3.5f);
    game::store(rdram, effect + eo::descriptor, cd::point_set, 0xFFFFu);
    write_u8(character + 0x74, 0);
    write_u32(character + 0x1D4, joints);
    // Visibility, matrices and the sprite maker are all in working order again, so only the set id
    // can explain why no follower appears.
    fail_sprites = false;
    call(game::char_effect_spawn_particles, effect);
    EXPECT_TRUE(followers.empty());
}

TEST_F(CharacterEffectStreams, StreamRateBurstAndCallerRoutines) {
    constexpr vaddr routine_a = 0x80680000, routine_b = 0x80680100;
    neighbours.fake(routine_a, 0);
    neighbours.fake(routine_b);
    point_set(0);  // nothing spawns; the accumulator is all that moves
    stream_effect(0.25f);
    // The unit draw 0.5 makes the rate 0.5 + 0.5 * 0.5 = 0.75. Over a frame time of 2.0 that adds
    // 1.5 to 0.25, and one unit is then spent, leaving 0.75.
    game::store(rdram, effect + eo::descriptor, cd::rate, 0.5f);
    game::store(rdram, effect + eo::descriptor, cd::rate_extra, 0.5f);
    write_f32(frame_time, 2.0f);
    draws->script_unit({0.5f});
    EXPECT_EQ(call(game::char_effect_stream_update, effect), 1u);
    EXPECT_EQ(accumulator(), 0.25f + 0.75f * 2.0f - 1.0f);
    // Routine A decides whether the effect lives on.
    write_u32(tb::routines_a + 4 * 3, routine_a);
    game::store(rdram, effect, ce::routine_a, int8_t{3});
    // The fake routine returns 0 and the update passes that on. With no routine named, the same
    // update returned 1 above.
    EXPECT_EQ(call(game::char_effect_stream_update, effect), 0u);
    ASSERT_EQ(neighbours.count(routine_a), 1u);
    EXPECT_EQ(neighbours.calls_to(routine_a)[0].args[0], effect);
    // A burst replaces the accumulator, a pending fraction is lost.
    stream_effect(0.75f);
    game::store(rdram, effect + eo::descriptor, cd::burst, 0.25f);
    game::store(rdram, effect + eo::descriptor, cd::burst_extra, 0.5f);
    draws->script_unit({0.5f});
    call(game::char_effect_burst, effect);
    // 0.25 + 0.5 * 0.5 = 0.5. Had the pending 0.75 been added, the sum would be 1.25 and spending
    // one unit would leave 0.25.
    EXPECT_EQ(accumulator(), 0.5f);
    // Routine B only when named.
    call(game::char_effect_hook_b, effect);
    EXPECT_EQ(neighbours.count(routine_b), 0u);
    write_u32(tb::routines_b + 4 * 1, routine_b);
    game::store(rdram, effect, ce::routine_b, int8_t{1});
    call(game::char_effect_hook_b, effect);
    EXPECT_EQ(neighbours.count(routine_b), 1u);
}

// A follower places its sprite, then leaves the trail point to the sprite's
// own trail routines: a replacement of them is reached, and the real one's
// point is the unit direction taken to 100 units (which differs in its last
// bits from the direction scaled by 100 over its length at once).
TEST_F(CharacterEffectStreams, FollowersPlaceTheTrailThroughTheSpritesTrailRoutines) {
    namespace fn = game::fn;
    constexpr vaddr follower = 0x80670400, position = 0x80670500;
    const vaddr s = sprites;
    for (uint32_t i = 0; i < 0x48; i += 4) write_u32(follower + i, 0);
    game::store(rdram, follower, jf::sprite, s);
    const float p[3] = {11.0f, 22.0f, 33.0f}, trail[3] = {-3.0f, 0.0f, 1.0f};
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(position + 4 * i, p[i]);
        // The trail point is kept in the sprite at +0x40, and the easing factor used below at
        // +0x15C.
        write_f32(s + 0x40 + 4 * i, trail[i]);
    }
    write_f32(s + 0x15C, 0.5f);
    EXPECT_EQ(call(game::follower_move_trail, follower, position), 1u);
    float d[3];
    // Eases the trail toward a point 100 above the sprite, then takes the offset from the sprite.
    // With these inputs it is (-7, 39, -16), about 42.7 long.
    for (uint32_t i = 0; i < 3; i++) d[i] = trail[i] + (p[i] + (i == 1 ? 100.0f : 0.0f) - trail[i]) * 0.5f - p[i];
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), inverse = 1.0f / length;
    // An exact comparison, so the order of operations matters: the inverse length is multiplied in
    // first and the 100 afterwards.
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(read_f32(s + 0x40 + 4 * i), p[i] + d[i] * inverse * 100.0f) << i;
    // Guards the choice of inputs. If both forms gave the same bits here, the exact check above
    // could not tell one from the other.
    EXPECT_NE(read_f32(s + 0x40), p[0] + d[0] * (100.0f / length)) << "a case that tells the two forms apart";

    neighbours.fake_all(fn::puff_tail_trail, fn::puff_tail_up);
    neighbours.clear_calls();
    // Taken after the real routine has run and before the faked ones, so any direct write to the
    // trail by a move routine would show up.
    const float before = read_f32(s + 0x40);
    write_f32(position, 44.0f);
    EXPECT_EQ(call(game::follower_move_trail, follower, position), 1u);
    EXPECT_EQ(call(game::follower_move_up, follower, position), 1u);
    std::vector<std::pair<vaddr, uint32_t>> asked;
    // Pairs each routine called with its first argument, which shows that both moves ask once, in
    // order, and for the same sprite.
    for (const test::NeighbourCall& c : neighbours.calls()) asked.emplace_back(c.vram, test::declared_words(c, 1)[0]);
    EXPECT_EQ(asked, (std::vector<std::pair<vaddr, uint32_t>>{{fn::puff_tail_trail.address, s}, {fn::puff_tail_up.address, s}}));
    EXPECT_EQ(read_f32(s + ss::position), 44.0f) << "placed before its trail";
    EXPECT_EQ(read_f32(s + 0x40), before) << "the trail point is the routines' alone";
}

TEST_F(CharacterEffectStreams, FollowersMoveTheirSpriteAndReleaseIt) {
    constexpr vaddr follower = 0x80670400, position = 0x80670500;
    const vaddr s = sprites;
    for (uint32_t i = 0; i < 0x48; i += 4) write_u32(follower + i, 0);
    game::store(rdram, follower, jf::sprite, s);
    game::store(rdram, follower, jf::parent, effect);
    write_f32(position, 11.0f);
    write_f32(position + 4, 22.0f);
    write_f32(position + 8, 33.0f);
    // The trail point eases halfway toward 100 above the sprite and is put
    // back 100 away in that direction.
    for (uint32_t i = 0; i < 12; i += 4) write_u32(s + 0x40 + i, 0);
    write_f32(s + 0x15C, 0.5f);
    EXPECT_EQ(call(game::follower_move_trail, follower, position), 1u);
    // From a trail at the origin, halfway to (11, 122, 33) is (5.5, 61, 16.5). Taking off the
    // sprite's position gives the direction.
    const float eased[3] = {5.5f - 11.0f, 61.0f - 22.0f, 16.5f - 33.0f};
    const float length = std::sqrt(eased[0] * eased[0] + eased[1] * eased[1] + eased[2] * eased[2]);
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_NEAR(read_f32(s + 0x40 + 4 * i), read_f32(position + 4 * i) + eased[i] * 100.0f / length, 1e-4) << i;
    }
    // On the sprite itself there is no direction: the trail stays on it.
    write_f32(s + 0x15C, 0.0f);
    for (uint32_t i = 0; i < 12; i += 4) write_u32(s + 0x40 + i, read_u32(position + i));
    call(game::follower_move_trail, follower, position);
    EXPECT_FLOAT_EQ(read_f32(s + 0x44), 22.0f);
    EXPECT_EQ(call(game::follower_move_up, follower, position), 1u);
    EXPECT_EQ(read_f32(s + ss::position + 8), 33.0f);
    EXPECT_FLOAT_EQ(read_f32(s + 0x40), 11.0f);
    EXPECT_FLOAT_EQ(read_f32(s + 0x44), 122.0f);
    EXPECT_FLOAT_EQ(read_f32(s + 0x48), 33.0f);

    struct Case {
        uint8_t options, routine;
        float last_x;
    };
    // Bit 0 of the options selects routine 0x21 over 0x20. The last x of 10 gives a step of 1 and
    // a velocity of 2; a last x equal to the position gives none.
    for (const Case& c : {Case{1, 0x21, 10.0f}, Case{0, 0x20, 11.0f}}) {
        SCOPED_TRACE(int{c.options});
        stream_effect(0.0f, 100, c.options);
        // Set after stream_effect, which has just cleared the descriptor.
        const vaddr d = effect + eo::descriptor;
        game::store(rdram, d, cd::release_velocity, 2.0f);
        game::store(rdram, d, cd::tail_a, 1.0f);
        game::store(rdram, d, cd::tail_a_extra, 4.0f);
        game::store(rdram, d, cd::tail_b, 7.0f);
        game::store(rdram, d, cd::fade_start, int16_t{30});
        game::store(rdram, d, cd::fade_rate, int16_t{-8});
        game::store(rdram, d, cd::life, int16_t{40});
        game::store(rdram, d, cd::life_range, int16_t{9});
        write_f32(follower + jf::last_position, c.last_x);
        write_f32(follower + jf::last_position + 4, 22.0f);
        write_f32(follower + jf::last_position + 8, 33.0f);
        // An earlier bit is planted so the final 0x08000011 shows that release adds 0x08000000 and
        // 1 and keeps what was there.
        write_u32(s + 0x58, 0x10);
        draws->script_unit({0.5f});
        draws->script_u32({23});
        call(game::follower_release, follower, position);
        EXPECT_EQ(read_f32(s + ss::velocity), (11.0f - c.last_x) * 2.0f);
        EXPECT_EQ(read_f32(s + ss::velocity + 4), 0.0f);
        // 1 + 4 * 0.5 = 3. The second tail size takes no random part and is copied as 7.
        EXPECT_EQ(game::load(rdram, s, ss::tail_a), 3.0f);
        EXPECT_EQ(game::load(rdram, s, ss::tail_b), 7.0f);
        EXPECT_EQ(game::load(rdram, s, ss::fade_start), 30);
        EXPECT_EQ(game::load(rdram, s, ss::fade_rate), -8);
        // 23 leaves 3 on division by 10, so the life is 40 + 3.
        EXPECT_EQ(game::load(rdram, s, ss::life), 43);
        EXPECT_EQ(game::load(rdram, s, ss::routine_a), c.routine);
        EXPECT_EQ(game::load(rdram, s, ss::routine_b), 0x24u);
        EXPECT_EQ(read_u32(s + 0x58), 0x08000011u);
    }
    // Without a parent the sprite simply goes.
    game::store(rdram, follower, jf::parent, 0u);
    call(game::follower_release, follower, position);
    // The count covers the whole test, so it also shows that the two releases with a parent left
    // their sprite alive.
    ASSERT_EQ(neighbours.count(game::fn::object_destroy), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_destroy)[0].address("object"), s);
}

} // namespace char_effect_stream_test
