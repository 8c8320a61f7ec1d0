// The landed callers reaching the real gunfire: script command 4 starts a
// strafing fire that the path query answers and the path event ends, with
// the object pass running its update from a planted class descriptor; and
// the current character's beam pair makes a class-11 bolt that the object
// passes update and draw.
#include <gtest/gtest.h>

#include "game/behaviours/block1/char_event_effects.h"
#include "game/behaviours/block3/gunfire.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/frame.h"
#include "game/hud/sprites.h"
#include "game/modes/frame_lists.h"
#include "game/modes/object_passes.h"
#include "game/scripting/object_commands.h"
#include "game/scripting/script_vm.h"
#include "gunfire_fixture.h"

namespace gunfire_run_test {

using game::float_bits;
using game::vaddr;
namespace desc = game::object_class_descriptor;

// Class descriptors are planted with real routines here, so the object passes reach the gunfire by
// dispatch rather than by a direct call. Class 11 gets an update, a draw and a message routine,
// class 39 just an update, since no test here draws a fire.
class ShotEffectsRun : public test::GunfireFixture {
protected:
    static constexpr vaddr block = 0x80300000, buffers = 0x80400000;

    void SetUp() override {
        GunfireFixture::SetUp();
        const vaddr streaks = game::object_class_descriptor_of(11), fires = game::object_class_descriptor_of(39);
        write_u32(streaks + desc::update.offset, game::fn::streak_update.address);
        write_u32(streaks + desc::draw.offset, game::fn::streak_draw.address);
        write_u32(streaks + desc::message.offset, game::fn::streak_message.address);
        write_u32(fires + desc::update.offset, game::fn::strafe_update.address);
        // Two display list buffers lie 8000 bytes apart, and the limit of 800 commands at 8 bytes
        // takes 6400, so a full first list still ends short of the second.
        write_u32(game::frame_data::frame_display_lists, buffers);
        write_u32(game::frame_data::frame_display_lists + 4, buffers + 8000);
        write_u32(game::frame_data::dl_command_limit, 800);
        // Both hand back the display list they were given.
        neighbours.fake(game::fn::sprite_draw, [this](uint8_t*, recomp_context* c) {
            // Handing the list back unmoved means the two services add no commands, so the
            // ribbon's own commands stand next to each other in the buffer.
            c->r2 = game::reg_of(neighbours.last(game::fn::sprite_draw).address("dl"));
        });
        neighbours.fake(game::fn::rs_set_othermode, [this](uint8_t*, recomp_context* c) {
            c->r2 = game::reg_of(neighbours.last(game::fn::rs_set_othermode).address("cursor"));
        });
    }
    // A command block: code, then the words w1...
    int32_t command(uint32_t code, const std::vector<int32_t>& words) {
        write_u32(block, code);
        for (size_t k = 0; k < words.size(); k++) write_u32(block + 4 + 4 * U32(k), static_cast<uint32_t>(words[k]));
        // The count includes the code word itself: eight words after code 4 give a count of 9.
        write_u32(game::script_vm::arg_count, U32(words.size() + 1));
        return static_cast<int32_t>(call(game::script_command_objects, code, block));
    }
};

TEST_F(ShotEffectsRun, ScriptCommandFourStartsAFireTheQueryFollowsAndTheEventEnds) {
    // The fire goes from z = -200 to -700 in 50 ticks, 500 / 50 = 10 units a tick. The returned
    // code packs the command in its low six bits and the handle above them: 4 + (1 << 6) = 68.
    const int32_t code = command(4, {100, 0, -200, 100, 0, -700, 26, 50});
    ASSERT_NE(code, 0);
    EXPECT_EQ(code & 0x3F, 4);
    EXPECT_EQ((code >> 6) & 0x3F, 1) << "the first slot's handle";
    const vaddr fire = read_u32(game::strafe_data::strafe_slots);
    ASSERT_NE(fire, 0u);
    EXPECT_EQ(read_f32(fire + game::strafe::speed), 10.0f);

    // Query 0 packs x into the high half and z into the low half as 16-bit values: -200 is 0xFF38,
    // and after three ticks of 10 units -230 is 0xFF1A.
    EXPECT_EQ(call(game::path_object_query, U32(code), 0u), (100u << 16) | 0xFF38u);
    for (int k = 0; k < 3; k++) call(game::objects_update_all);
    EXPECT_EQ(U32(call(game::path_object_query, U32(code), 0u)), (100u << 16) | 0xFF1Au) << "30 units on, at z = -230";
    EXPECT_EQ(call(game::path_object_query, U32(code), 1u), 0);

    write_u32(block, 0);
    call(game::func_1509D780, U32(code), block);
    EXPECT_EQ(read_u32(game::strafe_data::strafe_slots), 0u);
    EXPECT_TRUE(list(39).empty());
    EXPECT_EQ(U32(call(game::path_object_query, U32(code), 0u)), 0u) << "nothing answers the handle any more";
}

TEST_F(ShotEffectsRun, TheBeamPairsBoltFliesAndDrawsInTheObjectPasses) {
    const vaddr c = character(2, 0, 0, 0);
    write_u32(c + 0x1D4, joints);
    write_u32(game::character_data::current_character, c);
    write_u32(game::streak_data::sprite_header_table + 4 * 35, headers);
    write_u16(headers + 6, 32);
    write_u16(headers + 8, 32);
    call(game::char_joint_beam_pair, 0u);
    const auto made_streaks = list(11);
    // New objects go to the head of the list, so index 1 is the one made first, the bolt, and
    // index 0 the gun.
    ASSERT_EQ(made_streaks.size(), 2u) << "a free bolt and a joint gun";
    const vaddr bolt = made_streaks[1];
    EXPECT_EQ(read_u8(bolt + game::streak::mode), 0);
    const float z0 = read_f32(bolt + game::streak::position + 8);

    call(game::objects_update_all);
    EXPECT_LT(read_f32(bolt + game::streak::position + 8), z0) << "the bolt flew along -z";
    // The eye stands well off the bolt's line along z. An eye on that line would leave the ribbon
    // without a side, and nothing would be drawn.
    vec(cameras + 0x2F8, 300, 1000, 0);
    const vaddr end = U32(call(game::objects_draw_pass, buffers, 0u, 0u, 0u));
    bool found = false;
    for (vaddr a = buffers; a < end; a += 8) {
        // The first word loads four vertices from the bolt's own memory. The two triangle commands
        // after it hold doubled vertex indices: 0, 1, 3 and 0, 3, 2.
        if (read_u32(a) == 0x01004008 && read_u32(a + 4) == bolt + 0x10) {
            found = true;
            EXPECT_EQ(read_u32(a + 8), 0x05000206u);
            EXPECT_EQ(read_u32(a + 16), 0x05000604u);
        }
    }
    EXPECT_TRUE(found) << "the bolt's ribbon is in the frame's list";
    EXPECT_EQ(read_u8(bolt + game::streak::drawn), 1);
}

TEST_F(ShotEffectsRun, TheRoomHookRunsTheStrayShotsWhoseBoltsFlyAndEnd) {
    namespace ss = game::stray_shot_data;
    write_u32(ss::enable, 1);
    write_u32(ss::centre, 0);
    write_u32(ss::spread, 30);
    write_u32(ss::timer, 40);
    write_u32(ss::intensity, 20);
    write_u32(ss::limit, 20);
    // Entries 0 and 3 turn degrees into radians, and the other four are radii of 300. A bolt thus
    // crosses some 600 units at most, which at 160 a tick takes about four ticks.
    for (uint32_t k = 0; k < 6; k++) write_f32(ss::angle_scales + 4 * k, k % 3 == 0 ? 0.0174533f : 300.0f);
    call(game::stray_shot_ambience_hook, 0u);
    const auto bolts = list(11);
    ASSERT_EQ(bolts.size(), 2u) << "intensity 20: two full passes, the third fails its draw";
    // Just the object pass runs in these loops, not the room hook, so no new bolts join the two
    // already in flight.
    for (int k = 0; k < 15; k++) call(game::objects_update_all);
    EXPECT_LE(list(11).size(), 2u);
    for (int k = 0; k < 2; k++) call(game::objects_update_all);
    EXPECT_TRUE(list(11).empty()) << "they arrive or live out their 15 ticks";
}

} // namespace gunfire_run_test
