/*
 * Runs the fade, activity and sound routines of characters on records in simulated memory, and
 * checks the bytes they leave there and the arguments they pass on. Routines outside the tested
 * ones, such as removal, the sphere test and the sound calls, are replaced by recording fakes
 * whose answers the fixtures steer. Fade commands only set up a change and the per-frame step
 * carries it out, unless a camera cut, an armed change or a new character makes it immediate. The
 * activity test then reads the resulting view alphas. Many tests reuse one record throughout, so
 * the order of writes and calls matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "character_fixture.h"
#include "game/audio/character_sounds.h"
#include "game/audio/listeners.h"
#include "game/audio/sound_channels.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/character_sounds.h"
#include "game/characters/turning.h"
#include "game/characters/visibility.h"
#include "game/frame.h"
#include "game/gfx/sphere_visibility.h"
#include "game/gfx/viewports.h"
#include "game/modes/scene_player.h"
#include "support/record_dump.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace cf = game::character_frame;
namespace fade = game::fade;

// Puts one character, ch, in slot 4 with type 12. Both the fade tests and the activity fixture
// below build on it.
class CharacterVisibility : public test::CharacterFixture {
protected:
    void SetUp() override {
        CharacterFixture::SetUp();
        // With char_remove faked, a finished fade out leaves a recorded call to check while the
        // record itself stays readable.
        fake_neighbours(neighbours, {"char_remove", "sphere_in_view"});
        ch = character(4, 12);
        call(game::char_visibility_reset, ch);
        // The index is that of the last view, not a count: 1 means the frame has views 0 and 1,
        // although the record keeps alphas for four.
        write_u32(game::last_view_index, 1);
    }

    // Arguments that a command does not use stay 0, so master fades can be called with the command
    // alone. The view matters only for the per-view commands.
    void fade_command(uint8_t command, uint8_t level = 0, uint8_t speed = 0, uint8_t view = 0) {
        call(game::char_fade, ch, uint32_t{command}, uint32_t{level}, uint32_t{speed}, uint32_t{view});
    }
    uint8_t view_alpha(uint32_t v) { return read_u8(ch + cr::view_alpha[v]); }

    vaddr ch = 0;
};

// A running mode refuses any command with a lower number and accepts an equal or higher one. A
// refused command must leave alpha, target, step and mode exactly as they were.
TEST_F(CharacterVisibility, MasterFadesGiveWayToHigherCommands) {
    struct Row {
        const char* what;
        uint8_t running, command, level, speed;
        uint8_t alpha, target, step, mode;  // after; alpha starts at 200, target 200, step 1
    };
    // In the third row a running 5 meets command 1, so the starting values 200, 200 and 1 stay and
    // the mode remains 5. Commands 4, 5 and 6 bring their own steps of 32, 32 and 8, while 2 takes
    // the caller's level and speed. Commands 1 and 3 end with mode 0, so they block nothing
    // afterwards.
    const Row rows[] = {
        {"1 sets the alpha at once", 0, 1, 100, 9, 100, 100, 1, 0},
        {"1 lowers the priority when accepted", 1, 1, 100, 9, 100, 100, 1, 0},
        {"1 gives way to a running 5", 5, 1, 100, 9, 200, 200, 1, 5},
        {"2 fades to the level", 2, 2, 80, 4, 200, 80, 4, 2},
        {"2 gives way to a running 4", 4, 2, 80, 4, 200, 200, 1, 4},
        {"4 fades in from 0", 0, 4, 0, 0, 0, 255, 32, 4},
        {"5 fades out", 4, 5, 0, 0, 200, 0, 32, 5},
        {"5 gives way to a running 6", 6, 5, 0, 0, 200, 200, 1, 6},
        {"6 fades out slowly", 5, 6, 0, 0, 200, 0, 8, 6},
        {"3 sets nothing", 0, 3, 50, 50, 200, 200, 1, 0},
    };
    for (const Row& row : rows) {
        // Each row must start from the same four bytes, because the previous command may have
        // changed any of them, and a leftover mode could refuse the next one.
        write_u8(ch + cr::fade_mode, row.running);
        write_u8(ch + cr::alpha, 200);
        write_u8(ch + cr::alpha_target, 200);
        write_u8(ch + cr::fade_speed, 1);
        fade_command(row.command, row.level, row.speed);
        EXPECT_EQ(read_u8(ch + cr::alpha), row.alpha) << row.what;
        EXPECT_EQ(read_u8(ch + cr::alpha_target), row.target) << row.what;
        EXPECT_EQ(read_u8(ch + cr::fade_speed), row.step) << row.what;
        EXPECT_EQ(read_u8(ch + cr::fade_mode), row.mode) << row.what;
    }
    // While a camera cuts, an accepted fade jumps to its end.
    write_u8(game::camera_timers + 2, 3);
    // The nonzero timer belongs to view 2, beyond the frame's last view, and still cuts the fade
    // short. A master fade is not tied to one view.
    write_u8(ch + cr::fade_mode, 0);
    fade_command(fade::out_and_respawn);
    EXPECT_EQ(read_u8(ch + cr::alpha), 0);
}

// view_bits holds a hidden bit per view in the low half and an armed bit for an immediate change
// in the high half. For view 1 these are 0x02 and 0x20, which together give the 0x22 below.
TEST_F(CharacterVisibility, ViewCommandsHideAndShowPerView) {
    fade_command(fade::hide_in_view, 0, 0, 1);
    EXPECT_EQ(read_u8(ch + cr::view_bits), 0x02);
    EXPECT_EQ(view_alpha(1), 255) << "fades over the next frames";
    fade_command(fade::next_view_change_now, 0, 0, 1);
    EXPECT_EQ(read_u8(ch + cr::view_bits), 0x22);
    // Showing clears both bits of the view, so the armed change is used up by this command and
    // does not linger for a later one.
    fade_command(fade::show_in_view, 0, 0, 1);
    EXPECT_EQ(read_u8(ch + cr::view_bits), 0x00);
    EXPECT_EQ(view_alpha(1), 255);
    // Armed before the hide this time: the command finds 0x10 set, drops the alpha straight to 0
    // and leaves only the hidden bit 0x01.
    fade_command(fade::next_view_change_now, 0, 0, 0);
    fade_command(fade::hide_in_view, 0, 0, 0);
    EXPECT_EQ(view_alpha(0), 0) << "the armed change applies at once";
    EXPECT_EQ(read_u8(ch + cr::view_bits), 0x01);

    fade_command(11, 0, 0, 0);  // any other command from 9 shows
    EXPECT_EQ(read_u8(ch + cr::view_bits), 0x00);
    // Only the bit has changed. The alpha stays at 0 until the fade step raises it, since nothing
    // is armed and no camera cuts.
    EXPECT_EQ(view_alpha(0), 0);
    write_u8(game::camera_timers + 0, 1);
    // The view is already marked as shown, yet the repeated command still lifts its alpha from 0
    // to 255.
    fade_command(fade::show_in_view, 0, 0, 0);
    EXPECT_EQ(view_alpha(0), 255) << "at once while the view's camera cuts";
    // With the timer back at 0, new_count is the only remaining reason for the next hide to be
    // immediate.
    write_u8(game::camera_timers + 0, 0);
    write_u8(ch + cr::new_count, 1);
    fade_command(fade::hide_in_view, 0, 0, 2);
    EXPECT_EQ(view_alpha(2), 0) << "at once for a new character";

    // Views run from 0 to 3, so index 4 must be turned away before it selects a bit or an alpha.
    // Comparing the recorded fields before and after catches a stray write to any of them.
    const test::RecordSnapshot before(rdram, ch, cr::fields);
    fade_command(fade::hide_in_view, 0, 0, 4);
    EXPECT_TRUE(test::RecordSnapshot(rdram, ch, cr::fields).changed_since(before).empty()) << "no fifth view";
}

TEST_F(CharacterVisibility, AViewDrawsTheProductOfBothAlphas) {
    struct Row {
        uint8_t view, master;
        uint32_t expected;
    };
    // The values match the product shifted right by 8: 254 x 255 is 64770, which gives 253. Two
    // full alphas are the exception, because the shift alone would give 254 and a fully visible
    // character would never be drawn opaque.
    for (const Row& row : {Row{255, 255, 255}, {254, 255, 253}, {255, 254, 253}, {128, 255, 127}, {0, 255, 0}}) {
        write_u8(ch + cr::view_alpha[3], row.view);
        write_u8(ch + cr::alpha, row.master);
        EXPECT_EQ(call(game::char_view_alpha, ch, 3u), row.expected) << int(row.view) << " x " << int(row.master);
    }
}

TEST_F(CharacterVisibility, TheFadeStepMovesAlphasFrameByFrame) {
    fade_command(fade::hide_in_view, 0, 0, 0);
    fade_command(fade::hide_in_view, 0, 0, 3);  // a view the frame does not have
    // A view alpha falls by 50 a frame and stops at 0. From 5 the next step would be -45, which
    // would wrap to 211 in a byte without the clamp; the last entry checks that 0 holds.
    const uint8_t hidden[] = {205, 155, 105, 55, 5, 0, 0};
    for (uint8_t expected : hidden) {
        call(game::char_fade_update, ch);
        EXPECT_EQ(view_alpha(0), expected);
        EXPECT_EQ(view_alpha(3), 255);
    }
    fade_command(fade::show_in_view, 0, 0, 0);
    // The timer is set after the command on purpose. Set earlier, it would make the command itself
    // jump to 255 and the fade step would go untested.
    write_u8(game::camera_timers + 0, 1);
    call(game::char_fade_update, ch);
    EXPECT_EQ(view_alpha(0), 255) << "at once while the camera cuts";
    // A timer still running would send the following fade in to its end at once instead of through
    // its steps.
    write_u8(game::camera_timers + 0, 0);

    fade_command(fade::in);
    std::vector<uint8_t> alphas;
    // Eight steps of 32 from 0 would make 256, so the eighth is held at 255. The ninth frame shows
    // that the alpha then stays there.
    for (int frame = 0; frame < 9; frame++) {
        call(game::char_fade_update, ch);
        alphas.push_back(read_u8(ch + cr::alpha));
    }
    EXPECT_EQ(alphas, (std::vector<uint8_t>{32, 64, 96, 128, 160, 192, 224, 255, 255}));
    EXPECT_EQ(read_u8(ch + cr::fade_mode), 0) << "a fade in ends";
    EXPECT_EQ(neighbours.count(game::fn::char_remove), 0u);

    struct Row {
        uint8_t command;
        uint32_t removal_mode;
    };
    // Both fades out call char_remove when they reach 0, and the mode argument tells removal for
    // good (1) from removal with a respawn (2).
    for (const Row& row : {Row{fade::out_and_remove, 1}, {fade::out_and_respawn, 2}}) {
        neighbours.clear_calls();
        // A higher mode left over from the previous row would refuse this row's command.
        write_u8(ch + cr::fade_mode, 0);
        fade_command(row.command);
        // Written after the command so that one update is enough: the steps are 8 for
        // out_and_remove and 32 for out_and_respawn.
        write_u8(ch + cr::alpha, row.command == fade::out_and_remove ? 8 : 32);  // one step from the end
        call(game::char_fade_update, ch);
        const auto removed = neighbours.calls_to(game::fn::char_remove);
        ASSERT_EQ(removed.size(), 1u) << int(row.command) << ": removed in the frame it reaches 0";
        EXPECT_EQ(removed[0].address("character"), ch);
        EXPECT_EQ(removed[0].u32("mode"), row.removal_mode);
    }
}

// Gives ch a state in which no early rule of the activity test applies, so the answer falls to the
// faked sphere test. Each test then changes what it needs.
class CharacterActivity : public CharacterVisibility {
protected:
    void SetUp() override {
        CharacterVisibility::SetUp();
        placement = data(48);
        write_u16(placement + game::visibility_data::placement_radius, 400);
        write_u32(ch + cr::placement_rec, placement);
        write_u8(ch + cr::placement, 2);
        // All four low bits must be set for ch to count as idle. With 0x07 it is active without
        // any view test.
        write_u8(ch + cr::idle_bits, 0x0F);
        write_u32(game::viewports, 0x80740000);
        // The first four argument words arrive in r4 to r7 and later ones on the stack from offset
        // 0x10. That puts y, the fourth, in r7 and the radius, the sixth, at 0x14.
        neighbours.fake(game::fn::sphere_in_view, [this](uint8_t* r, recomp_context* c) {
            sphere_calls.push_back({U32(c->r4), U32(c->r5), game::bits_float(c->r7),
                                    game::bits_float(game::read_u32(r, U32(c->r29) + 0x14))});
            c->r2 = sphere_answer;
        });
        // Membership is a plain address comparison, so member = 0 means that ch is in no scene.
        neighbours.fake(game::fn::scene_has_character, [this](uint8_t*, recomp_context* c) { c->r2 = U32(c->r4) == member; });
    }

    bool active() { return call(game::char_activity_test, ch) == 1; }

    struct SphereCall {
        vaddr viewport, matrix;
        float y, radius;
    };
    vaddr placement = 0, member = 0;
    uint32_t sphere_answer = 0;
    std::vector<SphereCall> sphere_calls;
};

// Rows set up competing conditions to pin the order of the rules. A player and a scene member are
// active with all four view alphas at 0, so those rules must come before the faded-out one.
TEST_F(CharacterActivity, TheFirstMatchingRuleDecides) {
    const vaddr player = character(0, 1, 1);
    write_u8(player + cr::player, 0);
    const vaddr counts = data(8), zones = data(16), home = data(8);
    // ch has placement index 2, so its count is byte 2 and its zone pointer is the third word, at
    // offset 8. The home record holds x at 0, z at 4 and the radius at 6.
    write_u8(counts + 2, 1);
    write_u32(zones + 8, home);
    write_u16(home, 1000);
    write_u16(home + 4, static_cast<uint16_t>(-500));
    write_u16(home + 6, 100);
    struct Row {
        const char* what;
        std::function<void()> arrange;
        bool active;
    };
    const Row rows[] = {
        {"no placement record", [&] { write_u32(ch + cr::placement_rec, 0); }, true},
        {"no activation radius", [&] { write_u16(placement + 0x2A, 0); }, true},
        {"a player", [&] { write_u8(ch + cr::player, 1); for (uint32_t v = 0; v < 4; v++) write_u8(ch + cr::view_alpha[v], 0); }, true},
        {"a scene member", [&] { write_u8(cf::scene_cast_lock, 1); member = ch; for (uint32_t v = 0; v < 4; v++) write_u8(ch + cr::view_alpha[v], 0); }, true},
        {"a member while no scene owns the cast", [&] { member = ch; }, false},
        {"faded out in every view", [&] { sphere_answer = 1; write_u8(ch + cr::view_alpha[0], 0); write_u8(ch + cr::view_alpha[1], 0); }, false},
        {"faded out in the frame's views only", [&] { sphere_answer = 1; write_u8(ch + cr::view_alpha[0], 0); write_u8(ch + cr::view_alpha[1], 0); write_u32(game::last_view_index, 2); }, true},
        {"not idle", [&] { write_u8(ch + cr::idle_bits, 0x07); }, true},
        {"a player inside the home circle", [&] { write_u32(game::turning_data::zone_point_counts, counts); write_u32(game::turning_data::zone_records, zones);
                                                  // The offsets from the centre (1000, -500) are 50
                                                  // and -60, a distance of about 78, which is inside
                                                  // the radius of 100.
                                                  write_f32(player + cr::pos[0], 1050.0f); write_f32(player + cr::pos[2], -560.0f); sphere_answer = 1; }, true},
        {"every player outside it (the radius is not scaled)", [&] { write_u32(game::turning_data::zone_point_counts, counts); write_u32(game::turning_data::zone_records, zones);
                                                  // This player is exactly 100 from the centre, and
                                                  // the edge already counts as outside. The sphere
                                                  // test would answer yes here, so being outside the
                                                  // circle decides first.
                                                  write_f32(player + cr::pos[0], 1100.0f); write_f32(player + cr::pos[2], -500.0f); sphere_answer = 1; }, false},
        {"seen in a view", [&] { sphere_answer = 1; }, true},
        {"seen in no view", [] {}, false},
    };
    for (const Row& row : rows) {
        // The full default state is restored before each arrange call, since a row changes only
        // what its rule needs and its changes would otherwise leak into the next row.
        write_u32(ch + cr::placement_rec, placement);
        write_u16(placement + 0x2A, 400);
        // 0xFF marks a character that no player controls; 0 is a valid player number, as the
        // player record above shows.
        write_u8(ch + cr::player, 0xFF);
        write_u8(ch + cr::idle_bits, 0x0F);
        for (uint32_t v = 0; v < 4; v++) write_u8(ch + cr::view_alpha[v], 255);
        write_u8(cf::scene_cast_lock, 0);
        write_u32(game::last_view_index, 1);
        // A null count table switches the home circle rule off, so that only the two rows that set
        // the tables reach it.
        write_u32(game::turning_data::zone_point_counts, 0);
        member = 0;
        sphere_answer = 0;
        row.arrange();
        EXPECT_EQ(active(), row.active) << row.what;
    }
}

// The sphere centre is raised by the type's height times the vertical scale: 100 + 50 x 2 = 200.
// The radius of 400 comes from the placement record and is not scaled.
TEST_F(CharacterActivity, TheViewTestLooksAtTheTypesCentreHeight) {
    const vaddr info = data(64);
    // The type table holds one 4-byte pointer per type, and ch is of type 12.
    write_u32(game::character_data::char_type_info + 4 * 12, info);
    write_u16(info + 0x10, 50);
    write_f32(ch + cr::pos[0], -35.0f);
    write_f32(ch + cr::pos[1], 100.0f);
    write_f32(ch + cr::pos[2], 620.0f);
    write_f32(ch + cr::scale_y, 2.0f);
    write_f32(game::visibility_data::activity_far_limit, 7500.0f);
    EXPECT_FALSE(active());
    ASSERT_EQ(sphere_calls.size(), 2u) << "views 0 and 1";
    // Each view has its own viewport, 384 bytes apart, and its own matrix, 64 bytes apart. The
    // second call must step both.
    EXPECT_EQ(sphere_calls[1].viewport, 0x80740000u + 384);
    EXPECT_EQ(sphere_calls[1].matrix, game::visibility_data::view_matrices + 64);
    EXPECT_EQ(sphere_calls[0].y, 200.0f);
    EXPECT_EQ(sphere_calls[0].radius, 400.0f);
    const auto spheres = neighbours.calls_to(game::fn::sphere_in_view);
    ASSERT_EQ(spheres.size(), 2u);
    EXPECT_EQ(spheres[0].words({"x", "y", "z", "radius", "vertical_radius", "far"}),
              (std::vector<uint32_t>{game::float_bits(-35.0f), game::float_bits(200.0f), game::float_bits(620.0f),
                                     game::float_bits(400.0f), game::float_bits(400.0f), game::float_bits(7500.0f)}));
}

TEST_F(CharacterActivity, ThePassSetsFlagsAndPartnersCarryActivity) {
    // ch (slot 4) is out of view; its partner in slot 6 is active, slot 7's
    // partner is not.
    const vaddr partner = character(6, 12);
    call(game::char_visibility_reset, partner);
    // Partner links hold character ids, not slot numbers, so slot 6 gets an id that cannot be
    // mistaken for its slot.
    write_u8(partner + cr::id, 40);
    const vaddr lonely = character(7, 12);
    call(game::char_visibility_reset, lonely);
    write_u32(lonely + cr::placement_rec, placement);
    write_u8(lonely + cr::idle_bits, 0x0F);
    // No character in this test is given id 41, so this link can carry no activity.
    write_u8(lonely + cr::partners[1], 41);
    write_u8(ch + cr::partners[2], 40);
    // The pass also counts new_count down by one for each slot it visits. The same value in slot
    // 25 shows whether that slot was visited.
    write_u8(ch + cr::new_count, 2);
    const vaddr scratch = character(25, 12);
    write_u8(scratch + cr::new_count, 2);
    call(game::chars_activity_update);
    EXPECT_EQ(read_u8(partner + cr::active), 1);
    EXPECT_EQ(read_u8(ch + cr::active), 1) << "through its active partner";
    EXPECT_EQ(read_u8(lonely + cr::active), 0);
    EXPECT_EQ(read_u8(ch + cr::new_count), 1);
    EXPECT_EQ(read_u8(scratch + cr::new_count), 2) << "slot 25 is never looked at";
    EXPECT_EQ(read_u8(scratch + cr::active), 0);

    // A chain of inactive partners: slot 8's partner is slot 9, whose
    // partner is slot 6. Slot 9, noted after slot 8, is made active only
    // after slot 8 looked at it; slot 10, noted after slot 9, sees it active.
    const vaddr first = character(8, 12), middle = character(9, 12), last = character(10, 12);
    for (vaddr c : {first, middle, last}) {
        call(game::char_visibility_reset, c);
        write_u32(c + cr::placement_rec, placement);
        write_u8(c + cr::idle_bits, 0x0F);
    }
    write_u8(middle + cr::id, 42);
    // The links use different partner positions on purpose: 0, 2 and 3 each have to carry activity
    // somewhere in this test.
    write_u8(first + cr::partners[0], 42);
    write_u8(middle + cr::partners[3], 40);
    write_u8(last + cr::partners[0], 42);
    call(game::chars_activity_update);
    EXPECT_EQ(read_u8(first + cr::active), 0) << "its partner was not yet active when it looked";
    EXPECT_EQ(read_u8(middle + cr::active), 1);
    EXPECT_EQ(read_u8(last + cr::active), 1) << "an earlier noted slot's flag counts";
}

// Fakes the sound routines with distinct return handles, so the handle stored in a record tells
// which routine supplied it: 0x0111 for a flat start, 0x0222 for a positioned one.
class CharacterSounds : public test::CharacterFixture {
protected:
    void SetUp() override {
        CharacterFixture::SetUp();
        fake_neighbours(neighbours, {"sound_play_character_effect", "sound_play_character_once", "sound_play_character_voice",
                                     "sound_set_param", "sound_update_position"});
        neighbours.fake(game::fn::sound_start_channel, 0x0111);
        neighbours.fake(game::fn::sound_play_3d_impl, 0x0222);
        neighbours.fake(game::fn::sound_handle_sound_id, [this](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(playing); });
        ch = character(5, 12);
        // The fractions show how positions become integers: they are cut toward zero, so -3.9
        // becomes -3 and not -4.
        write_f32(ch + cr::pos[0], 10.7f);
        write_f32(ch + cr::pos[1], -3.9f);
        write_f32(ch + cr::pos[2], 400.2f);
    }
    // In flags, the low two bits pick the channel: 0 keeps no handle, 1 is the effect, 2 the voice
    // and 3 the looping voice. Bit 4 asks for a positioned sound and bit 8 leaves out the floor's
    // variant. A negative param is sign-extended to 32 bits, so -5 arrives as 0xFFFFFFFB.
    void channel(uint32_t word, uint32_t volume, int16_t param, uint32_t flags) {
        call(game::char_sound_play_channel, word, ch, volume, static_cast<uint32_t>(param), 500u, 2500u, flags);
    }
    vaddr ch = 0;
    uint32_t playing = 0xFFFFFFFF;
};

TEST_F(CharacterSounds, PlayersHearTheirSoundsFlatAndOthersPositioned) {
    struct Row {
        const char* what;
        recomp_func_t* entry;
        bool camera;
        vaddr routine;
        uint32_t volume;
        uint16_t kept_effect;  // handle left in +0x8C
    };
    // Every entry is passed a volume of 9000, but only the two with a volume use it; the others
    // play at a fixed 24000 or 28000. Only the player's effect sound stores its new handle, so
    // every other row keeps the seeded 0x0777.
    const Row rows[] = {
        {"effect, player", game::char_effect_sound, true, game::fn::sound_start_channel.address, 24000, 0x0111},
        {"effect, other", game::char_effect_sound, false, game::fn::sound_play_character_effect.address, 28000, 0x0777},
        {"once, player", game::char_sound_once, true, game::fn::sound_start_channel.address, 24000, 0x0777},
        {"once, other", game::char_sound_once, false, game::fn::sound_play_character_once.address, 24000, 0x0777},
        {"once with a volume, player", game::char_sound_once_volume, true, game::fn::sound_start_channel.address, 9000, 0x0777},
        {"once with a volume, other", game::char_sound_once_volume, false, game::fn::sound_play_character_once.address, 9000, 0x0777},
        {"voice, player", game::char_voice_sound, true, game::fn::sound_play_character_voice.address, 28000, 0x0777},
    };
    for (const Row& row : rows) {
        write_u32(ch + cr::camera, row.camera ? 0x80760000 : 0);
        write_u16(ch + cr::effect_sound, 0x0777);
        neighbours.clear_calls();
        // The word has a bit above the low 16, which shows whether a routine receives it whole or
        // cut down to 0x0025.
        call(row.entry, 0x10025u, ch, 9000u);
        ASSERT_EQ(neighbours.calls().size(), 1u) << row.what;
        const test::NeighbourCall& raw = neighbours.calls()[0];
        ASSERT_EQ(raw.vram, row.routine) << row.what;
        const test::DeclaredCall c(*game::declared_routine(raw.vram), raw);
        if (row.routine == game::fn::sound_start_channel.address) {
            EXPECT_EQ(c.u32("id"), 0x10025u) << row.what << ": the whole word";
            EXPECT_EQ(c.u32("volume"), row.volume) << row.what;
        } else {
            EXPECT_EQ(c.u32("id"), 0x0025u) << row.what << ": the low 16 bits";
            EXPECT_EQ(c.address("character"), ch) << row.what;
            EXPECT_EQ(c.u32("volume"), row.volume) << row.what;
            EXPECT_EQ(c.u32("near"), 500u) << row.what;
            EXPECT_EQ(c.u32("far"), 2500u) << row.what;
        }
        EXPECT_EQ(read_u16(ch + cr::effect_sound), row.kept_effect) << row.what;
    }
}

TEST_F(CharacterSounds, TheChannelPlayerKeepsHandlesAndBoostsByFloor) {
    // The variant sits above the three lowest bits of the floor word and adds 50 to the volume per
    // unit, so 32 turns 1000 into 2600.
    write_u32(ch + cr::floor_word, 0x20 << 3);  // variant 32
    write_u16(ch + cr::effect_sound, 0x0999);
    channel(0x0042, 1000, -5, 1);
    auto start = neighbours.calls_to(game::fn::sound_start_channel).at(0);
    EXPECT_EQ(start.u32("handle"), 0x0999u) << "the channel's old handle";
    EXPECT_EQ(start.u32("volume"), 1000u + 50 * 32);
    EXPECT_EQ(start.u32("pan"), 64u) << "centre pan";
    EXPECT_EQ(start.u32("pitch"), 0xFFFFFFFBu) << "the parameter";
    EXPECT_EQ(start.u32("fx"), 32u) << "the variant";
    EXPECT_EQ(read_u16(ch + cr::effect_sound), 0x0111);

    neighbours.clear_calls();
    channel(0x0042, 1000, 0, 2 | 4 | 8);
    const auto positioned = neighbours.calls_to(game::fn::sound_play_3d_impl).at(0);
    EXPECT_EQ(positioned.u32("volume"), 1000u) << "flag 8: no floor boost";
    EXPECT_EQ(positioned.u32("fx"), 0u) << "variant";
    EXPECT_EQ(positioned.u32("x"), 10u);
    EXPECT_EQ(positioned.u32("y"), static_cast<uint32_t>(-3));
    EXPECT_EQ(read_u16(ch + cr::voice_sound), 0x0222);
    EXPECT_EQ(read_u16(ch + cr::effect_sound), 0x0111);

    // Positioned with the floor's variant: the boosted level, the parameter
    // and the variant each in their own word.
    neighbours.clear_calls();
    // The handle 0x0222 stored by the previous positioned call comes back here as the voice
    // channel's old handle.
    channel(0x0043, 1000, -5, 2 | 4);
    const auto boosted = neighbours.calls_to(game::fn::sound_play_3d_impl).at(0);
    EXPECT_EQ(boosted.words({"handle", "id", "volume", "pitch", "fx", "not_read_a"}),
              (std::vector<uint32_t>{0x0222, 0x0043, 1000 + 50 * 32, 0xFFFFFFFB, 32, 0}));

    neighbours.clear_calls();
    // A seeded handle reveals any write to the voice channel, which a call on channel 0 must not
    // make.
    write_u16(ch + cr::voice_sound, 0x0333);
    channel(0x0042, 1000, 0, 0);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_start_channel).at(0).u32("handle"), 0u) << "channel 0 keeps no handle";
    EXPECT_EQ(read_u16(ch + cr::voice_sound), 0x0333);
}

// The looping channel asks which sound its stored handle is playing. If it is the requested word,
// the sound is only adjusted and the handle kept; otherwise a new one is started over the old
// handle.
TEST_F(CharacterSounds, TheLoopingChannelKeepsTheSameSoundRunning) {
    write_u16(ch + cr::voice_sound, 0x0444);
    write_u8(ch + cr::placement, 3);
    write_u32(ch + cr::floor_word, 0x10 << 3);  // variant 16: level 1000 + 800
    playing = 0x0042;
    channel(0x0042, 1000, 7, 3);
    EXPECT_EQ(neighbours.count(game::fn::sound_start_channel), 0u);
    // A flat loop is adjusted with two separate calls, selector 16 for the parameter and 8 for the
    // volume. The positioned loop below sends everything in a single update.
    const auto params = neighbours.calls_to(game::fn::sound_set_param);
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].u32("selector"), 16u);
    EXPECT_EQ(params[0].u32("value"), 7u);
    EXPECT_EQ(params[1].u32("selector"), 8u);
    EXPECT_EQ(params[1].u32("value"), 1800u) << "the boosted level";

    channel(0x0042, 1000, 7, 3 | 4);
    const auto moved = neighbours.calls_to(game::fn::sound_update_position).at(0);
    EXPECT_EQ(moved.u32("handle"), 0x0444u);
    // Placement index 3 adds 30 to the parameter 7.
    EXPECT_EQ(moved.u32("pitch"), 37u) << "parameter + 10 x placement index";
    EXPECT_EQ(moved.u32("volume"), 1800u);
    EXPECT_EQ(moved.u32("fx"), 16u) << "the variant";
    EXPECT_EQ(moved.words({"x", "y", "z", "near", "far"}),
              (std::vector<uint32_t>{10, static_cast<uint32_t>(-3), 400, 500, 2500})) << "the character's whole position";
    EXPECT_EQ(read_u16(ch + cr::voice_sound), 0x0444);

    playing = 0x0043;
    channel(0x0042, 1000, 7, 3);
    const auto restarted = neighbours.calls_to(game::fn::sound_start_channel).at(0);
    EXPECT_EQ(restarted.u32("handle"), 0x0444u);
    // Bit 15 is added only to the word that is started, giving 0x0042 + 0x8000. The comparison
    // with the playing sound uses the plain word, as the first call shows.
    EXPECT_EQ(restarted.u32("id"), 0x8042u) << "a new word starts with bit 15";
    EXPECT_EQ(restarted.words({"volume", "pitch", "fx"}), (std::vector<uint32_t>{1800, 7, 16}));
    EXPECT_EQ(read_u16(ch + cr::voice_sound), 0x0111);
}

} // namespace
