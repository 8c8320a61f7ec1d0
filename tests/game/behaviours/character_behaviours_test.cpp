// Player special items, the small type callbacks and the joint effects by
// kind, over recording fakes of the creators, sounds and path movers.
#include <gtest/gtest.h>

#include <vector>

#include "game/behaviours/block2/carried_objects.h"
#include "game/behaviours/block2/joint_effects.h"
#include "game/behaviours/block2/special_items.h"
#include "game/behaviours/block2/type_callbacks.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/emitters/shard_burst.h"
#include "game/gfx/matrix.h"
#include "game/lights/quad_effects.h"
#include "game/frame.h"
#include "game/char_behaviours/launched_items.h"
#include "support/game_fixture.h"
#include "game/audio/character_sounds.h"
#include "game/char_behaviours/anim_cues.h"
#include "game/characters/attacks.h"
#include "game/characters/character_kinds.h"
#include "game/characters/motion.h"
#include "game/characters/turning.h"
#include "game/chardraw/attachments.h"
#include "game/player/character_death.h"
#include "game/scripting/races.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace si = game::special_item_data;
namespace pc = game::part_callback;
namespace tc = game::type_callback_data;
namespace co = game::carried_object_data;

// Drives the routines under test through call() on a block of planted memory and then checks two
// things: the bytes they leave behind and the calls that the recording fakes in neighbours
// received. SetUp installs fakes that every test shares, and the plant_ and carry helpers add the
// memory that one group of tests needs. A test plants first, changes the field it is about, calls
// the routine and then reads back. Fakes and memory both last through a test, so tests that loop
// must reset whatever the previous round changed.
class CharacterBehaviours : public test::GameFixture {
protected:
    static constexpr vaddr c = 0x80600000;
    static constexpr vaddr ps = 0x80601000;
    static constexpr vaddr thrown = 0x80602000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // These neighbours are replaced so that their arguments can be read back from the recorded
        // calls. The three fakes that follow return fixed values, because the throw uses those
        // results further on.
        neighbours.fake_all(game::fn::sound_play_character_voice, game::fn::path_mover_define,
                            game::fn::mtx_xform_point, game::fn::effect_class6_create, game::fn::effect_class4_create);
        neighbours.fake(game::fn::func_1506C460, thrown);
        // The mover numbers 3 and 7 differ so that the path copy in ThrowsByCode can tell its
        // source, the thrower's mover, from its destination, the mover started for the thrown
        // object.
        neighbours.fake(game::fn::path_mover_of_char, 3);
        neighbours.fake(game::fn::path_mover_start, 7);
        // Slot 4 is what a thrown object's target byte is derived from: it is stored as slot + 1,
        // so the tests expect 5.
        write_u8(si::current_char_slot, 4);
        write_f32(c + cr::facing, 45.0f);
    }

    // Tests that skip this helper run the special action with no player state behind the
    // character. The count is a signed byte, so -3 is stored as 0xFD and must be read back through
    // charges() to compare as -3.
    void give_player_state(int8_t charges) {
        write_u32(c + cr::player_state, ps);
        write_u8(ps + si::charges, static_cast<uint8_t>(charges));
    }
    int8_t charges() { return static_cast<int8_t>(read_u8(ps + si::charges)); }
    void use(uint32_t code) { call(game::player_special_action_effect, c, code); }

    // A part whose display list has one tile command, on a character
    // playing an animation.
    static constexpr vaddr record = 0x80610000;
    static constexpr vaddr list_pointer = 0x80610100;
    static constexpr vaddr list = 0x80610200;
    static constexpr vaddr anim = 0x80610400;

    // Builds the smallest input the tile callbacks accept: a record pointing to a pointer to a
    // display list, and an animation state on the character. Leaving out either the state or the
    // tile command is what the two do-nothing tests check.
    void plant_part() {
        // Each table word has 0xAB in its top byte and 0x100 plus its index in the low half. A
        // callback that stores the image as 16 bits therefore gives 0x106 for word 6, and the
        // index can be read straight off the result.
        for (uint32_t w = 0; w < 32; w++) write_u32(tc::image_ids + 4 * w, 0xAB000000u | (0x100 + w));
        write_f32(tc::slide_s_scale, 0.5f);
        write_f32(tc::slide_t_scale, 0.01f);
        write_u32(record + pc::display_list, list_pointer);
        write_u32(list_pointer, list);
        // The list is four commands of eight bytes at most: one to be skipped, the tile command at
        // +8 with s = 300 and t = 0, and the end at +16. Because the tile command is not the
        // first, the callback has to walk the list to find it.
        write_u32(list, 0xE7000000);
        write_u32(list + 8, 0xF2000000 | 300 << 12);
        // The second word of the tile command holds its other corner. The sideways slide must
        // leave it as it is, which is checked after every case there.
        write_u32(list + 12, 0x0007C07C);
        write_u32(list + 16, 0xDF000000);
        write_u32(c + cr::anim_state, anim);
    }
    // The animation number is kept on the character, but the frame is a float at +8 of the
    // animation state, so both have to be set for a cue to match.
    void play(uint16_t id, float frame) {
        write_u16(c + cr::anim_id, id);
        write_f32(anim + 8, frame);
    }
    uint32_t tile() { return read_u32(list + 8); }
    // Packs s and t as two fields of 12 bits. The mask makes a negative or large value wrap inside
    // its own field instead of spilling into the command byte: s = 300 gives 0xF212C000.
    static uint32_t tile_word(uint32_t s, uint32_t t) { return 0xF2000000 | (s & 0xFFF) << 12 | (t & 0xFFF); }

    // An object character in slot 8, which slot 1 (a player) may carry.
    static constexpr vaddr states = 0x80630000;
    const vaddr o = game::character_of_slot(8);
    const vaddr carrier = game::character_of_slot(1);

    // Sets up a free object: its link byte is left alone and only the carrier's state pointer is
    // planted. Everything the update calls outside itself is faked, so the position, speed and
    // angle changes seen in the tests come from the update itself or from a fake that a test
    // installs.
    void plant_carried() {
        neighbours.fake_all(game::fn::sound_set_character_voice_param, game::fn::sound_stop_character_voice,
                            game::fn::sound_play_for_object, game::fn::sound_play_character_voice,
                            game::fn::char_first_attachment, game::fn::char_steer_towards_yaw,
                            game::fn::char_catch_target, game::fn::char_owner_react, game::fn::char_check_dead,
                            game::fn::char_clamp_motion, game::fn::char_step, game::fn::char_move_speed_update,
                            game::fn::char_attack_reach, game::fn::current_char_set_animation,
                            game::fn::sound_character_voice_active);
        write_u8(co::current_char_slot, 8);
        // One life is the least that makes a break visible, since breaking brings this byte to 0.
        write_u8(o + cr::life, 1);
        write_f32(o + cr::scale_y, 1.0f);
        write_u32(carrier + cr::player_state, states);
    }
    // Holding is recorded on both sides, and the two must agree. The object's link is the
    // carrier's slot + 100, here 101, with the plain slot in target, while the carrier's state has
    // its carrying flag set. Clearing that flag and leaving the link is how the tests make a
    // carrier let go.
    void carry() {
        write_u8(o + cr::link, 101);
        write_u8(o + cr::target, 1);
        write_u8(states + co::carrying, 1);
    }
    void update() { call(game::carried_object_update, o); }
};

// The count is tested as a signed number, so -3 stops the action just as 0 does. The count must
// also stay where it was: a refused use that still took a charge would move it to -1 or -4.
TEST_F(CharacterBehaviours, NoChargesLeftDoNothingWhateverTheCode) {
    for (int8_t left : {0, -3}) {
        give_player_state(left);
        for (uint32_t code : {48u, 49u, 50u, 51u}) use(code);
        EXPECT_EQ(charges(), left);
    }
    EXPECT_TRUE(neighbours.calls().empty());
}

// Code 49 makes a sound instead of throwing. It writes 120 to the action timer, takes one charge
// (2 to 1) and plays one sound at the character.
TEST_F(CharacterBehaviours, VoicedActionSetsTheTimerAndUsesACharge) {
    give_player_state(2);
    use(49);
    EXPECT_EQ(read_u16(ps + si::action_timer), 120);
    EXPECT_EQ(charges(), 1);
    const auto sounds = neighbours.calls_to(game::fn::sound_play_character_voice);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].u32("id"), 1576u);
    EXPECT_EQ(sounds[0].address("character"), c);
    EXPECT_EQ(sounds[0].u32("volume"), 32767u);
    EXPECT_EQ(sounds[0].u32("near"), 500u);
    EXPECT_EQ(sounds[0].u32("far"), 1000u);
}

// Codes 48 and 7 leave no trace here, while 50 still throws, since the throw needs the player
// state for nothing but the charge. The count stays at 1 after code 7, which shows that an
// unlisted code does not fall through to a throw.
TEST_F(CharacterBehaviours, WithoutPlayerStateOnlyThrowsWork) {
    use(48);
    EXPECT_TRUE(neighbours.calls().empty());
    use(50);
    EXPECT_EQ(neighbours.count(game::fn::func_1506C460), 1u);
    EXPECT_EQ(read_u8(thrown + cr::target), 5u);  // the current slot + 1
    use(7);
    EXPECT_EQ(neighbours.count(game::fn::func_1506C460), 1u);
}

TEST_F(CharacterBehaviours, ThrowsByCode) {
    struct Case {
        uint32_t code, countdown, own_state;
        bool path;
    };
    // The two throws share all arguments except the countdown and the own-state flag. Code 51 also
    // gives the thrown object a copy of the thrower's path, so its row expects the extra mover
    // calls and code 50's row expects none.
    for (const Case& k : {Case{50, 30, 1, false}, Case{51, 60, 0, true}}) {
        SCOPED_TRACE(k.code);
        neighbours.clear_calls();
        // The thrown object is the same memory in both rounds, so its path step is put back to 0.
        // Otherwise 0xFF left by an earlier round could pass for a write made in this one.
        write_u8(thrown + cr::path_step, 0);
        give_player_state(3);
        use(k.code);
        const auto throws = neighbours.calls_to(game::fn::func_1506C460);
        ASSERT_EQ(throws.size(), 1u);
        EXPECT_EQ(throws[0].f32("yaw"), 45.0f);
        EXPECT_EQ(throws[0].f32("speed"), 310.0f);
        EXPECT_EQ(throws[0].u32("spawn_word"), k.countdown);
        EXPECT_EQ(throws[0].u32("kind"), 13u);
        EXPECT_EQ(throws[0].f32("scale"), 1.0f);
        EXPECT_EQ(throws[0].address("start"), 0u);
        EXPECT_EQ(throws[0].u32("flags"), 1u);
        EXPECT_EQ(throws[0].u32("own_block"), k.own_state);
        EXPECT_EQ(charges(), 2);
        // Only the path throw marks the step, with 0xFF. The plain throw must leave the 0 planted
        // above.
        EXPECT_EQ(read_u8(thrown + cr::path_step), k.path ? 0xFF : 0);
        const auto copies = neighbours.calls_to(game::fn::path_mover_define);
        ASSERT_EQ(copies.size(), k.path ? 1u : 0u);
        if (k.path) {
            EXPECT_EQ(copies[0].u32("source"), 3u);
            EXPECT_EQ(copies[0].u32("destination"), 7u);
            EXPECT_EQ(neighbours.last(game::fn::path_mover_of_char).address("character"), c) << "the thrower's mover";
            EXPECT_EQ(neighbours.last(game::fn::path_mover_start).address("character"), thrown) << "a mover for the thrown";
        }
    }
}

// A creator that returns 0 made no object. The charge is still taken (1 to 0), and the path copy
// must be skipped, because there is no record to start a mover on. Code 51 is used since it is the
// one that would go on to the movers.
TEST_F(CharacterBehaviours, FailedThrowStillUsesTheCharge) {
    neighbours.fake(game::fn::func_1506C460, 0);
    give_player_state(1);
    use(51);
    EXPECT_EQ(charges(), 0);
    EXPECT_EQ(neighbours.count(game::fn::path_mover_of_char), 0u);
}

// A mover number of -1 means the thrower follows no path. The check has to come before a mover is
// started for the thrown object, otherwise that mover would be started with nothing to copy into
// it.
TEST_F(CharacterBehaviours, ThrowerWithoutPathCopiesNone) {
    neighbours.fake(game::fn::path_mover_of_char, 0xFFFFFFFF);
    use(51);
    EXPECT_EQ(neighbours.count(game::fn::path_mover_start), 0u);
    EXPECT_EQ(neighbours.count(game::fn::path_mover_define), 0u);
}

// The type callbacks.

TEST_F(CharacterBehaviours, SidewaysSlideRunsThroughFrames23To40OfAnimation13) {
    plant_part();
    struct Case {
        uint16_t id;
        float frame;
        uint16_t image;
        uint32_t tile;
    };
    // Both ends of the range are included: 23.0 and 40.0 slide, while 22.9 and 40.5 do not. Inside
    // it s is 70 x (frame - 23) x scale + 2, so frame 23 gives 2 and frame 40 gives 17 x 0.5 = 8.5
    // and then 597. Outside it, or in animation 12, image word 6 is chosen and the tile keeps its
    // corner.
    const Case cases[] = {
        {13, 22.9f, 0x106, tile_word(300, 0)},
        {13, 23.0f, 0x107, tile_word(2, 2)},
        {13, 40.0f, 0x107, tile_word(597, 2)},  // 70 x 8.5 + 2
        {13, 40.5f, 0x106, tile_word(300, 0)},
        {12, 30.0f, 0x106, tile_word(300, 0)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.frame);
        // The callback rewrites the tile in place, so each case starts again from s = 300. Without
        // this, the rows that expect no change would see the corner of the case before.
        write_u32(list + 8, tile_word(300, 0));
        play(k.id, k.frame);
        EXPECT_EQ(call(game::anim_tile_scroll_s, record, c), 0u);
        EXPECT_EQ(read_u16(record + pc::image), k.image);
        EXPECT_EQ(tile(), k.tile);
        EXPECT_EQ(read_u32(list + 12), 0x0007C07Cu);
    }
}

// With the scale at -0.5, frame 25 gives 2 x -0.5 = -1 and an offset of -68. A negative offset is
// added to the s already in the list, 300 - 68 = 232, where a positive one replaces it. The t
// field becomes 2 either way.
TEST_F(CharacterBehaviours, NegativeSlideAddsTheCurrentCorner) {
    plant_part();
    write_f32(tc::slide_s_scale, -0.5f);
    play(13, 25.0f);  // 70 x -1 + 2 = -68
    call(game::anim_tile_scroll_s, record, c);
    EXPECT_EQ(tile(), tile_word(300 - 68, 2));
}

TEST_F(CharacterBehaviours, WithoutAnimStateNothingChanges) {
    plant_part();
    write_u32(c + cr::anim_state, 0);
    // The marker 0x55 is none of the planted image ids, so finding it again proves that the image
    // was not written at all, not even with the resting one.
    write_u16(record + pc::image, 0x55);
    call(game::anim_tile_scroll_s, record, c);
    EXPECT_EQ(read_u16(record + pc::image), 0x55);
    EXPECT_EQ(tile(), tile_word(300, 0));
}

TEST_F(CharacterBehaviours, ListWithoutTileCommandIsLeftAlone) {
    plant_part();
    // This turns the second command into an end, leaving a list with no tile command before it.
    // The tile word planted further on would be changed by a walk that failed to stop.
    write_u32(list + 8, 0xDF000000);
    write_u32(list + 24, tile_word(1, 1));  // past the end: never reached
    play(13, 30.0f);
    call(game::anim_tile_scroll_s, record, c);
    EXPECT_EQ(read_u32(list + 24), tile_word(1, 1));
}

TEST_F(CharacterBehaviours, InAndOutSlideCyclesOnce) {
    plant_part();
    // Thirty ticks a call make the counter move in steps large enough to reach its limit within
    // two calls.
    write_u32(game::character_frame::frame_ticks, 30);
    struct Step {
        uint16_t id;
        float frame;
        int32_t state, counter;
    };
    // The rows are one continuous run, since state and counter live in the record. The first call
    // sets the counter to 50. Animation 397 at frame 46 starts the first move, which counts 50, 80
    // and then 110 held at 100. Animation 398 does nothing at frame 33 but starts the return at
    // 34, and the next call ends in state 4 with the counter at 0. The last row shows that the
    // first cue does not start it again.
    const Step steps[] = {
        {1, 0.0f, 0, 50}, {397, 46.0f, 1, 50}, {1, 0.0f, 1, 80}, {1, 0.0f, 2, 100}, {398, 33.0f, 2, 100},
        {398, 34.0f, 3, 100}, {1, 0.0f, 4, 0}, {397, 50.0f, 4, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.state);
        play(s.id, s.frame);
        call(game::anim_tile_scroll_t, record, c);
        EXPECT_EQ(static_cast<int32_t>(read_u32(record + pc::slide_state)), s.state);
        EXPECT_EQ(static_cast<int32_t>(read_u32(record + pc::slide_counter)), s.counter);
        // The slide is in t, with s fixed at 2: t is 120 x counter x 0.01 + 2. A counter of 50
        // gives 62, 100 gives 122 and 0 gives 2.
        EXPECT_EQ(tile(), tile_word(2, static_cast<uint32_t>(120.0f * s.counter * 0.01f + 2.0f)));
    }
    EXPECT_EQ(read_u16(record + pc::image), 0x11C);  // word 28 since the start
}

TEST_F(CharacterBehaviours, SmallCallbacks) {
    plant_part();
    // The override writes one word at the address it is given and returns the address after it, so
    // the caller can go on writing from there.
    EXPECT_EQ(U32(call(game::pose_override_type43, list, c)), list + 4);
    EXPECT_EQ(read_u32(list), 66u << 16);
    EXPECT_EQ(call(game::type_query_eight, 1u, 2u), 8u);
    const vaddr part = 0x80611000;
    write_u32(record + 0x14, part);
    write_u32(record + 0x18, c);
    // The record holds the part at +0x14 and the character at +0x18. The part's byte at +9 is 1
    // for expression 0 and 0 for expression 3, and the result is 1 both times, so the return value
    // says nothing about the flag.
    for (uint8_t expression : {0, 3}) {
        write_u8(c + cr::expression, expression);
        EXPECT_EQ(call(game::part_flag_from_expression, record), 1u);
        EXPECT_EQ(read_u8(part + 9), expression ? 0 : 1);
    }
}

// Joint effects by kind.

TEST_F(CharacterBehaviours, KindsPickTheirJointsAndOthersMakeNothing) {
    using game::fn::effect_class4_create, game::fn::effect_class6_create, game::fn::mtx_xform_point;
    const vaddr joints = 0x80620000;
    write_u32(c + cr::joints, joints);
    write_f32(c + cr::floor_y, 96.6f);
    // Distinct sizes and a joint point whose three coordinates differ, so a
    // swap of any two words shows.
    write_f32(game::joint_effect_data::puff_sizes, 2.0f);
    write_f32(game::joint_effect_data::puff_sizes + 4, 3.0f);
    // The transform returns its point through three output addresses, so this fake has to write
    // them for the effects to get a position. It takes the addresses from the call that has just
    // been recorded, which is why it reads the last entry.
    neighbours.fake(mtx_xform_point, [this](uint8_t*, recomp_context*) {
        const test::DeclaredCall at = neighbours.calls_to(mtx_xform_point).back();
        write_f32(at.address("out_x"), 10.5f);
        write_f32(at.address("out_y"), 20.0f);
        write_f32(at.address("out_z"), 30.9f);
    });
    struct Case {
        uint32_t kind, joint;
        float x, z;
    };
    // Each kind has its own joint and its own offset in that joint's space. Matrices are 64 bytes
    // apart, so joint 18 of kind 3 is at joints + 1152.
    for (const Case& k : {Case{3, 18, -7, 30}, Case{4, 21, -4, 35}, Case{5, 15, 5, 20}, Case{6, 24, 5, 31}}) {
        SCOPED_TRACE(k.kind);
        neighbours.clear_calls();
        // The added 0x100 checks that the kind is taken from the low byte alone: 0x103 must act as
        // kind 3.
        call(game::joint_effect_by_kind, c, 0x100 | k.kind, 0u);
        const auto xf = neighbours.calls_to(mtx_xform_point);
        ASSERT_EQ(xf.size(), 1u);
        EXPECT_EQ(xf[0].address("matrix"), joints + 64 * k.joint);
        EXPECT_EQ(xf[0].f32("x"), k.x);
        EXPECT_EQ(xf[0].f32("y"), 0.0f);
        EXPECT_EQ(xf[0].f32("z"), k.z);
        const auto puffs = neighbours.calls_to(effect_class6_create);
        ASSERT_EQ(puffs.size(), 1u);
        EXPECT_EQ(puffs[0].f32("x"), 10.5f);
        EXPECT_EQ(puffs[0].f32("y"), 20.0f);
        EXPECT_EQ(puffs[0].f32("z"), 30.9f);
        EXPECT_EQ(puffs[0].u32("speed"), 30u);
        EXPECT_EQ(puffs[0].u32("duration"), 15u);
        EXPECT_EQ(puffs[0].u32("mask"), 7u);
        EXPECT_EQ(puffs[0].f32("yz_scale"), 2.0f);
        EXPECT_EQ(puffs[0].f32("x_scale"), 3.0f);
        const auto glows = neighbours.calls_to(effect_class4_create);
        ASSERT_EQ(glows.size(), 1u);
        EXPECT_EQ(glows[0].u32("yaw"), 0xFFFFFFFFu);
        // The two effects use the same point differently. The puff takes the floats as they are,
        // while the glow takes whole numbers cut towards zero: 10.5 becomes 10, 30.9 becomes 30,
        // and its height 96.6 + 4 = 100.6 becomes 100.
        EXPECT_EQ(glows[0].u32("x"), 10u);
        EXPECT_EQ(glows[0].u32("y"), 100u);  // the floor + 4, not the joint's height
        EXPECT_EQ(glows[0].u32("z"), 30u);
        EXPECT_EQ(glows[0].u32("rate"), 4u);
        EXPECT_EQ(glows[0].u32("lifetime"), 50u);
        EXPECT_EQ(glows[0].u32("tag"), 255u);
    }
    neighbours.clear_calls();
    for (uint32_t kind : {0u, 2u, 7u, 255u}) call(game::joint_effect_by_kind, c, kind, 0u);
    // Kind 3 did make effects above, so this last call shows that a character without joint
    // matrices is turned away before a matrix address is formed from null.
    write_u32(c + cr::joints, 0);
    call(game::joint_effect_by_kind, c, 3u, 0u);
    EXPECT_TRUE(neighbours.calls().empty());
}

// Carried and rolling objects.


TEST_F(CharacterBehaviours, SmoothedYawClosesAThirdAndTheVisibleYawLags) {
    plant_carried();
    carry();
    write_u16(carrier + cr::yaw, 3000);
    write_f32(carrier + cr::speed, 12.0f);
    // The first update moves the smoothed yaw at +0x21C a third of the way from 0 to 3000, and the
    // visible yaw takes the value from before that step, 0. The second closes a third of the
    // remaining 2000, cut to 666, which gives 1666, and the visible yaw becomes 1000. Copying
    // after the smoothing would remove this lag.
    update();
    EXPECT_EQ(read_u16(o + 0x21C), 1000);
    EXPECT_EQ(read_u16(o + cr::yaw), 0);
    EXPECT_EQ(read_f32(o + cr::speed), 12.0f);
    EXPECT_EQ(read_f32(o + cr::gravity), 6.0f);
    update();
    EXPECT_EQ(read_u16(o + 0x21C), 1666);
    EXPECT_EQ(read_u16(o + cr::yaw), 1000);
    EXPECT_EQ(read_u16(o + cr::heading), 1000);
}

TEST_F(CharacterBehaviours, ReleaseWithABusyCarrierTossesTheObject) {
    plant_carried();
    for (uint8_t busy : {0, 9}) {
        SCOPED_TRACE(busy);
        // The first round ends with the object free, so it is linked again before the flag is
        // cleared. The update then finds a link whose carrier no longer carries, which is the
        // release.
        carry();
        write_u8(states + co::carrying, 0);  // the carrier lets go
        write_u8(carrier + cr::action_hold, busy);
        // The object is put above its floor because contact with the floor stops the turn rate,
        // and the 15 expected of a toss would then be lost within the same call.
        write_f32(o + cr::pos[1], 50.0f);
        write_f32(o + cr::speed_y, 0.0f);
        write_f32(o + cr::swim_impulse, 0.0f);
        update();
        EXPECT_EQ(read_u8(o + cr::link), 0);
        // Whether the object is tossed or just dropped depends on the carrier's action hold: 9
        // gives a rise of 80 and a turn rate of 15, and 0 leaves both at 0. The link is cleared
        // either way.
        EXPECT_EQ(read_f32(o + cr::speed_y), busy ? 80.0f : 0.0f);
        EXPECT_EQ(read_f32(o + cr::swim_impulse), busy ? 15.0f : 0.0f);
        EXPECT_EQ(read_u8(o + cr::action_hold), 30);  // the free step ran
        const auto slow = neighbours.calls_to(game::fn::char_move_speed_update).back();
        EXPECT_EQ((std::vector<float>{slow.f32("target"), slow.f32("acceleration"), slow.f32("brake")}),
                  (std::vector<float>{0.0f, 0.0f, 0.5f}))
            << "braking to a stop";
    }
}

TEST_F(CharacterBehaviours, RollingVolumeFollowsTheSpeedUpTo18000) {
    plant_carried();
    struct Case {
        float speed;
        uint32_t volume;
    };
    // The volume is the speed times 1000 up to a limit: 17.5 gives 17500, 18 meets the limit
    // exactly, and 40 would give 40000 but is held at 18000.
    for (const Case& k : {Case{17.5f, 17500}, Case{18.0f, 18000}, Case{40.0f, 18000}}) {
        SCOPED_TRACE(k.speed);
        neighbours.clear_calls();
        write_f32(o + cr::speed, k.speed);
        update();
        const auto plays = neighbours.calls_to(game::fn::sound_play_character_voice);
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].u32("id"), 1656u);
        EXPECT_EQ(plays[0].u32("volume"), k.volume);
        EXPECT_EQ(plays[0].u32("far"), 2000u);
        const auto steer = neighbours.calls_to(game::fn::char_steer_towards_yaw);
        ASSERT_EQ(steer.size(), 1u);
        EXPECT_EQ(steer[0].f32("amount"), 0.55f);
        // The amount and the rate are neighbouring float arguments, so this makes sure that 0.55
        // went to the amount and was not passed for both.
        EXPECT_NE(steer[0].f32("rate"), 0.55f);
    }
    // Once the voice reports that it is active, the update changes the volume of the running sound
    // by a parameter call. The single parameter call recorded here also means that the silent
    // round at speed 40 made none.
    neighbours.fake(game::fn::sound_character_voice_active, 1);
    update();
    const auto params = neighbours.calls_to(game::fn::sound_set_character_voice_param);
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].u32("volume"), 18000u);
}

// The catch gives no result (its owner's contract): it has taken hold when
// it linked the object to its target, and only then does the call end.
TEST_F(CharacterBehaviours, ACatchEndsTheCallAtOnce) {
    plant_carried();
    write_u8(o + cr::default_key, 4);
    // The fake holds this flag by reference, so changing it later turns a miss into a catch
    // without installing the fake again.
    bool takes_hold = false;
    neighbours.fake(game::fn::char_catch_target, [&](uint8_t* rd, recomp_context*) {
        const vaddr catcher = neighbours.last(game::fn::char_catch_target).address("catcher");
        if (takes_hold)
            game::write_u8(rd, catcher + cr::link, static_cast<uint8_t>(game::read_u8(rd, catcher + cr::target) + 100));
    });
    // A speed of 30 is enough for the rolling sound, so its absence after a successful catch comes
    // from the call ending early and not from a slow object.
    write_f32(o + cr::speed, 30.0f);
    update();
    EXPECT_EQ(neighbours.count(game::fn::char_check_dead), 1u) << "out of reach: the call goes on";
    const auto caught = neighbours.calls_to(game::fn::char_catch_target);
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_EQ(caught[0].f32("reach"), 50.0f);
    EXPECT_EQ(caught[0].words({"hold_word", "hold_bits", "hide", "move", "cooldown", "hold", "no_height_test", "voice"}),
              (std::vector<uint32_t>{23, 4, 0, 5, 0, 0, 0, 0}));
    neighbours.clear_calls();
    takes_hold = true;
    update();
    EXPECT_EQ(neighbours.count(game::fn::sound_play_character_voice), 0u);
    EXPECT_EQ(neighbours.count(game::fn::char_check_dead), 0u);
}

// A held type-127 object marks its carrier's surface and hit state, sits
// at the carrier's height half way to it, and in the carrier's mode 2 rolls
// at least as fast as the carrier's wanted speed drags it; one that attacks
// in reach attacks for the current character's slot.
TEST_F(CharacterBehaviours, AHeldType127DragsItsCarrier) {
    plant_carried();
    write_f32(co::constants + 4, 3.0f);  // the drag factor
    write_u8(o + cr::type, 127);
    write_u8(o + cr::attack_no, 1);
    // Mode 0 is expected to leave the hover mark at 0 and make no roll sound, while mode 2 sets
    // the mark to 70 and drags at 10 x 3 = 30, enough for the full volume of 18000.
    for (const uint8_t mode : {uint8_t{0}, uint8_t{2}}) {
        carry();
        write_u8(states + co::carry_mode, mode);
        // Positions are restored in each round because the update moves the object half way to the
        // carrier. Starting the second round from x = 5 would end at 7.5 instead of 5.
        game::write_vec3(rdram, carrier + cr::pos[0], {10.0f, 20.0f, 30.0f});
        game::write_vec3(rdram, o + cr::pos[0], {0.0f, 0.0f, 0.0f});
        write_f32(o + cr::speed_y, 7.0f);
        write_f32(carrier + cr::floor_y, 15.0f);
        write_u32(carrier + cr::floor_word, 0xABCDEF1Fu);
        write_f32(carrier + cr::speed_target, 10.0f);
        write_u8(carrier + cr::hover_mark, 0);
        neighbours.clear_calls();
        update();
        // Only the low byte of the floor word is replaced, 0x1F by 0x04. The upper bits must
        // survive, since the word holds more than the surface.
        EXPECT_EQ(read_u32(carrier + cr::floor_word), 0xABCDEF04u) << int{mode};
        EXPECT_EQ(read_u8(carrier + cr::hit_immunity), 20);
        EXPECT_EQ(read_u8(carrier + cr::jump_lock), 10);
        EXPECT_EQ((std::vector<float>{read_f32(o + cr::pos[0]), read_f32(o + cr::pos[1]), read_f32(o + cr::pos[2])}),
                  (std::vector<float>{5.0f, 20.0f, 15.0f}));
        EXPECT_EQ(read_f32(o + cr::speed_y), 7.0f) << "type 127 keeps its vertical speed";
        EXPECT_EQ(read_u8(carrier + cr::hover_mark), mode == 2 ? 70 : 0);
        ASSERT_EQ(neighbours.count(game::fn::char_attack_reach), 1u);
        EXPECT_EQ(neighbours.last(game::fn::char_attack_reach).words({"attacker", "slot"}), (std::vector<uint32_t>{o, 8}));
        const auto rolls = neighbours.calls_to(game::fn::sound_play_character_voice);
        ASSERT_EQ(rolls.size(), mode == 2 ? 1u : 0u) << "5 above the floor; dragged at 30 in mode 2 only";
        if (mode == 2) {
            EXPECT_EQ(rolls[0].u32("volume"), 18000u);
        }
    }
}

// The call in which the carrier lets go still reads the carrier in its
// break check (only a call that began free reads the object's own slot):
// after a long flight the object breaks when the carrier stands on its
// floor or is in mode 2, whatever the object's own height.
TEST_F(CharacterBehaviours, ALetGoBreaksByTheCarriersState) {
    plant_carried();
    const struct {
        const char* what;
        float carrier_height;
        uint8_t mode;
        bool breaks;
    } rows[] = {
        {"the carrier on its floor", 0.0f, 0, true},
        {"the carrier in the air, mode 2", 12.0f, 2, true},
        {"the carrier in the air", 12.0f, 0, false},
    };
    for (const auto& r : rows) {
        carry();
        write_u8(states + co::carrying, 0);  // lets go this call
        write_u8(states + co::carry_mode, r.mode);
        write_f32(carrier + cr::floor_dist, r.carrier_height);
        // The byte at +0x102 counts the flight. Planting 20 stands for a long one without running
        // the updates, so the outcome depends on the carrier's height and mode alone.
        write_u8(o + 0x102, 20);
        write_f32(o + cr::pos[1], 100.0f);  // far above its own floor
        // A break in an earlier row leaves life at 0, so it is restored before each row.
        write_u8(o + cr::life, 1);
        update();
        EXPECT_EQ(read_u8(o + cr::link), 0) << r.what;
        EXPECT_EQ(read_u8(o + cr::life), r.breaks ? 0 : 1) << r.what;
    }
}

// The roll angle follows the turn offset (the carrier's +0x54 while held,
// the object's own lean less its copy when free) or turns by its rate
// within [0, 360]; on its floor the rate stops and +0xBC halves; the scale
// grows back before the tilt reads it; held, the tilt is |roll x k| + 44
// and the carrier's pose value the tilt plus 44 at the object's scale.
TEST_F(CharacterBehaviours, RollAndTiltFollowTheTurnOffsetAndRate) {
    plant_carried();
    // Word 0 scales the held offset, word 2 the free one, word 4 is the scale growth per call and
    // word 5 the tilt factor. They are planted with distinct values so that using the wrong word
    // changes a result.
    const std::pair<uint32_t, float> constants[] = {{0, 0.75f}, {2, 0.5f}, {4, 0.0625f}, {5, -0.3f}};
    for (const auto& [n, value] : constants) write_f32(co::constants + 4 * n, value);
    write_f32(carrier + cr::aim_pitch, 6.0f);
    write_f32(carrier + cr::lean_angle, 40.0f);
    write_f32(carrier + cr::floor_y, 5.0f);
    const struct {
        const char* what;
        bool held;
        float y, rate, roll, copy, scale;
        float roll_after, rate_after, tilt, scale_after, halved;
        int16_t pose;
    } rows[] = {
        {"held", true, 35.0f, 0.0f, 0.0f, 0.0f, 0.8f, 44.5f, 0.0f, 57.0f, 0.8625f, 9.0f, 87},
        {"free", false, 30.0f, 0.0f, 30.0f, 10.0f, 0.5f, 20.0f, 0.0f, 44.0f, 0.5625f, 9.0f, -1},
        {"free on its floor", false, 0.0f, 25.0f, 100.0f, 20.0f, 1.0f, 60.0f, 0.0f, 44.0f, 1.0f, 4.5f, -1},
        {"turning up past 360", false, 30.0f, 25.0f, 350.0f, 20.0f, 1.0f, 15.0f, 25.0f, 44.0f, 1.0f, 9.0f, -1},
        {"turning down past 0", false, 30.0f, -25.0f, 10.0f, 20.0f, 1.0f, 345.0f, -25.0f, 44.0f, 1.0f, 9.0f, -1},
    };
    for (const auto& r : rows) {
        write_u8(o + cr::link, 0);
        if (r.held) carry();
        write_f32(o + cr::floor_y, 0.0f);
        write_f32(o + cr::pos[1], r.y);
        write_f32(o + cr::swim_impulse, r.rate);
        write_f32(o + cr::lean_angle, r.roll);
        write_f32(o + cr::speed_target, r.copy);
        write_f32(o + cr::scale_y, r.scale);
        write_f32(o + cr::pitch_rate, 9.0f);
        // The pose value is planted as -1, so the free rows can show that the update does not
        // write it when nobody holds the object.
        write_u16(carrier + cr::draw_offset, 0xFFFF);
        update();
        EXPECT_FLOAT_EQ(read_f32(o + cr::lean_angle), r.roll_after) << r.what;
        EXPECT_EQ(read_f32(o + cr::swim_impulse), r.rate_after) << r.what;
        EXPECT_EQ(read_f32(o + cr::type_height), r.tilt) << r.what;
        EXPECT_FLOAT_EQ(read_f32(o + cr::scale_y), r.scale_after) << r.what;
        EXPECT_EQ(read_f32(o + cr::pitch_rate), r.halved) << r.what;
        EXPECT_EQ(static_cast<int16_t>(read_u16(carrier + cr::draw_offset)), r.pose) << r.what;
    }
}

// A falling player under a free object is offered it (the later of two
// candidates is the one kept); a type-72 object stops the player's action
// and throws without speed.
TEST_F(CharacterBehaviours, AFallingPlayerIsOfferedTheObject) {
    plant_carried();
    const vaddr players[2] = {game::character_of_slot(0), carrier};
    for (uint32_t n = 0; n < 2; n++) {
        write_u32(players[n], 1);
        // The players get separate state blocks 0x200 apart. This replaces the carrier's pointer
        // from plant_carried, so slot 1's carrying flag is now the one in the second block.
        write_u32(players[n] + cr::player_state, states + 0x200 * n);
        write_f32(players[n] + cr::speed_y, -3.0f);
        write_u8(players[n] + cr::action_hold, 9);
    }
    write_u8(states + 0x200 + co::carrying, 0);
    const struct {
        const char* what;
        uint32_t candidates;
        uint8_t type;
        float rise1;
        uint32_t reacts, target;
        float speed;
    } rows[] = {
        {"both", 0x3, 5, -3.0f, 2, 1, 39.0f},
        {"only slot 0 a candidate", 0x1, 5, -3.0f, 1, 0, 39.0f},
        {"slot 1 rising", 0x3, 5, 2.0f, 1, 0, 39.0f},
        {"type 72", 0x2, 72, -3.0f, 1, 1, 0.0f},
    };
    for (const auto& r : rows) {
        write_u8(o + cr::type, r.type);
        write_u32(co::catch_candidates, r.candidates);
        write_f32(carrier + cr::speed_y, r.rise1);
        // Slot 9 is neither player, so a target of 0 or 1 afterwards was written by this update
        // and is not left from the row before.
        write_u8(o + cr::target, 9);
        neighbours.clear_calls();
        update();
        const auto reacts = neighbours.calls_to(game::fn::char_owner_react);
        ASSERT_EQ(reacts.size(), r.reacts) << r.what;
        EXPECT_EQ(read_u8(o + cr::target), r.target) << r.what;
        EXPECT_EQ(reacts.back().words({"thrower", "speed", "gravity", "move", "joint"}),
                  (std::vector<uint32_t>{o, game::float_bits(r.speed), game::float_bits(3.0f), 4, 0xFFFFFFFFu}))
            << r.what;
        // The action hold is planted once, before the loop. The type-72 row clears it, so that row
        // has to stay last for the others to find their 9.
        EXPECT_EQ(read_u8(carrier + cr::action_hold), r.type == 72 ? 0 : 9) << r.what;
    }
}

// Breaking while still held lets the carrier go: its carrying flag and hit
// flag cleared, its gravity term 4 (its pose value is set again by the tilt).
TEST_F(CharacterBehaviours, BreakingWhileHeldLetsTheCarrierGo) {
    plant_carried();
    carry();
    // A flight count of 11 is already enough to break. The object is 100 up while its carrier has
    // no height above the floor, so the break is again decided by the carrier.
    write_u8(o + 0x102, 11);
    write_f32(o + cr::pos[1], 100.0f);
    write_f32(carrier + cr::floor_dist, 0.0f);
    write_u8(carrier + cr::water, 3);
    write_f32(carrier + cr::gravity, 9.0f);
    update();
    EXPECT_EQ(read_u8(o + cr::life), 0);
    EXPECT_EQ(read_u8(states + co::carrying), 0);
    EXPECT_EQ(read_u8(carrier + cr::water), 0);
    // The gravity of 9 and the hit flag of 3 differ from their released values, so both writes
    // show.
    EXPECT_EQ(read_f32(carrier + cr::gravity), 4.0f);
}

// A type-72 object with attachment kind 122 floats in a band 180 to 190
// above its floor and leans against its rise; any type-72 object skips the
// animation, the roll sound and the steering, and in the catch move marks
// the first placement.
TEST_F(CharacterBehaviours, AType72ObjectFloatsWithAttachmentKind122) {
    plant_carried();
    const vaddr node = 0x80640000;
    write_u8(node + 6, 122);
    neighbours.fake(game::fn::char_first_attachment, game::reg_of(node));
    write_f32(co::constants + 12, -0.5f);
    write_u8(o + cr::type, 72);
    write_f32(o + cr::floor_y, 20.0f);
    write_f32(o + cr::speed_y, 3.0f);
    // Yaw is a 16-bit angle with a full turn at 0x10000, so 0x4000 becomes a facing of 90 degrees.
    write_u16(o + cr::yaw, 0x4000);
    update();
    EXPECT_EQ(read_u32(o + cr::flags) & 0x10000u, 0x10000u);
    ASSERT_EQ(neighbours.count(game::fn::char_clamp_motion), 1u);
    // The band is measured from the floor at 20, so its ends are 200 and 210. The pull below it
    // comes from the planted constant, -0.5, while the one above is 1.2. The words are compared as
    // float bits, so the values must match exactly.
    EXPECT_EQ(neighbours.last(game::fn::char_clamp_motion).words({"character", "high", "gravity_above", "low", "gravity_below",
                                                                   "highest", "lowest"}),
              (std::vector<uint32_t>{o, game::float_bits(210.0f), game::float_bits(1.2f), game::float_bits(200.0f),
                                     game::float_bits(-0.5f), game::float_bits(4.0f), game::float_bits(-4.0f)}));
    EXPECT_EQ(read_f32(o + cr::lean_angle), -3.0f);
    EXPECT_EQ(read_f32(o + cr::facing), 90.0f);
    EXPECT_EQ(neighbours.count(game::fn::char_check_dead), 1u);
    EXPECT_EQ(neighbours.count(game::fn::current_char_set_animation), 0u);
    EXPECT_EQ(neighbours.count(game::fn::char_steer_towards_yaw), 0u);
    carry();
    update();
    EXPECT_EQ(read_u16(carrier + cr::draw_offset), 30u) << "held: the carrier's pose value";

    // Any other attachment kind turns the floating off: the flag stays clear and the clamp is not
    // called, while the death check still runs.
    write_u8(node + 6, 121);
    write_u32(o + cr::flags, 0);
    neighbours.clear_calls();
    update();
    EXPECT_EQ(read_u32(o + cr::flags), 0u);
    EXPECT_EQ(neighbours.count(game::fn::char_clamp_motion), 0u);
    EXPECT_EQ(neighbours.count(game::fn::char_check_dead), 1u);

    // The object has to be free again for this, because the catch move belongs to an object that
    // nobody holds. The byte is set to 0 first so that the 1 can be seen to come from this call.
    write_u8(o + cr::link, 0);
    write_u8(o + cr::default_key, 4);
    write_u8(co::first_placement_byte, 0);
    update();
    EXPECT_EQ(read_u8(co::first_placement_byte), 1);
}

TEST_F(CharacterBehaviours, LongFlightBreaksOnLandingButNeverThroughAMissingPlayerState) {
    plant_carried();
    write_f32(o + cr::pos[1], 100.0f);
    // The flight count rises while the object stays in the air and stops at 30, so forty updates
    // also show that it neither goes on counting nor wraps.
    for (int frame = 0; frame < 40; frame++) update();
    EXPECT_EQ(read_u8(o + 0x102), 30);
    const auto flying = neighbours.calls_to(game::fn::current_char_set_animation);
    ASSERT_FALSE(flying.empty());
    EXPECT_EQ((std::vector<float>{flying.back().f32("speed"), flying.back().f32("blend")}), (std::vector<float>{2.0f, 4.0f}));
    EXPECT_EQ(read_u8(o + cr::life), 1);  // its own height is not 0
    // Slot 3 has no player state, so the carry mode cannot be read from it. At height 5 the object
    // must survive, and at height 0 it must still break, which shows that the missing state rules
    // out the mode test and not the landing test.
    write_u8(o + cr::target, 3);          // a record without a player block as k
    write_f32(o + cr::pos[1], 5.0f);
    update();
    EXPECT_EQ(read_u8(o + cr::life), 1);
    write_f32(o + cr::pos[1], 0.0f);
    update();
    EXPECT_EQ(read_u8(o + cr::life), 0);
    const auto crash = neighbours.calls_to(game::fn::sound_play_for_object);
    // The calls were not cleared during the whole flight, so a single crash sound means that none
    // was played before the landing.
    ASSERT_EQ(crash.size(), 1u);
    EXPECT_EQ(crash[0].u32("id"), 81u);
    EXPECT_EQ(crash[0].u32("volume"), 0x6D60u);
    EXPECT_EQ(crash[0].address("object"), o);
}

} // namespace
