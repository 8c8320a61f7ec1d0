// The site timers, the framed character sounds with their two slot
// callbacks (wind-up, held id, main sound, wind-down, freeing), and the
// time-freeze cut-away through its states on the real heap and lists with
// the sound, camera and screen-pass routines recording.
#include <gtest/gtest.h>

#include "block4_emitters_fixture.h"
#include "game/audio/character_sounds.h"
#include "game/audio/music_tracks.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/audio/sound_player.h"
#include "game/behaviours/block4/freeze_cutaway.h"
#include "game/behaviours/block4/site_sounds.h"
#include "game/camera/camera.h"
#include "game/characters/character_services.h"
#include "game/debris_effects/image_passes.h"
#include "game/menus/screen_rects.h"
#include "support/library_copies.h"

namespace block4_sounds_freeze_test {

using game::vaddr;
namespace fn = game::fn;
namespace st = game::site_timer_data;
namespace fc = game::freeze_cutaway;
namespace fd = game::freeze_data;

// The word holding the ticks of the current frame. The routines under test read it from memory, so
// each test writes it before the call.
constexpr vaddr frame_ticks = 0x800BE9E4;

// The first n words of a recorded call, where its routine's declaration puts them.
std::vector<uint32_t> words(const test::DeclaredCall& c, unsigned n) { return test::declared_words(c.raw(), n); }

TEST_F(BlockFourEmitters, SiteTimersTickToZeroNeverBelow) {
    // With 5 ticks these cover a timer already at zero, one above the step, one equal to it and
    // one below it. The last would wrap to 0xFFFE if 5 were simply subtracted from 3.
    const uint16_t start[4] = {0, 10, 5, 3};
    for (uint32_t i = 0; i < 4; i++) write_u16(st::timers + 2 * i, start[i]);
    write_u32(frame_ticks, 5);
    call(game::site_timers_tick_hook_c, 0u);
    const uint16_t after[4] = {0, 5, 0, 0};
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(read_u16(st::timers + 2 * i), after[i]) << i;
    // Read as signed, 0xFFFF would be -1 and count as run out. Unsigned, it is the longest wait
    // and drops by one.
    write_u16(st::timers + 2, 0xFFFF);
    write_u32(frame_ticks, 1);
    call(game::site_timers_tick, 0u);
    EXPECT_EQ(read_u16(st::timers + 2), 0xFFFEu) << "the timers are unsigned";
    // The watch must be in place before the clear runs. The four 16-bit timers are then expected
    // to go in a single 8-byte library clear.
    test::watch_library_copies(neighbours);
    call(game::effect_block_clear_b);
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(read_u16(st::timers + 2 * i), 0u);
    EXPECT_EQ(test::library_copies(neighbours, stack_top), std::vector<std::string>{test::library_clear(st::timers, 8)});
}

TEST_F(BlockFourEmitters, FramedSoundCommandKeepsItsCooldownAndPicksPairedVariants) {
    using game::fn::char_by_placement_index, game::fn::sound_character_effect_active, game::fn::sound_play_at_position;
    const vaddr player = character(2), other = character(3);
    // Character 2 gets a nonzero word at +0x318 and character 3 is given none. The cases expect
    // the player callback and volume for the first and the world ones for the second.
    write_u32(player + 0x318, 0x80640000);
    // Both stand at three distinct coordinates, so a swap of x, y and z shows.
    for (uint32_t i = 0; i < 3; i++) write_f32(player + 0x14 + 4 * i, 31.5f - 19.0f * i);
    for (uint32_t i = 0; i < 3; i++) write_f32(other + 0x14 + 4 * i, -10.5f + 20.0f * i);
    uint32_t busy = 0;
    // The fake takes its argument from the newest recorded call, so it relies on the call being
    // recorded before the fake runs. Placement 9 falls through to 0, the nobody-there case.
    neighbours.fake(char_by_placement_index, [&](uint8_t*, recomp_context* c) {
        const uint32_t p = neighbours.calls_to(char_by_placement_index).back().u32("index");
        c->r2 = game::reg_of(p == 1 ? player : p == 2 ? other : 0);
    });
    // Captured by reference, so each case can change the answer without installing a new fake.
    neighbours.fake(sound_character_effect_active, [&](uint8_t*, recomp_context* c) { c->r2 = busy; });
    struct Case {
        const char* name;
        uint32_t id, placement, variants, slot, mode;
        uint16_t timer;
        uint32_t busy, draw;
        int32_t played;  // -1: nothing
    };
    // The draw 5 is 2 mod 3 but 1 mod 4: the variant is the draw modulo the
    // variant count.
    const Case cases[] = {
        {"player, mode 1, third variant", 100, 1, 3, 0, 1, 0, 0, 5, 104},
        {"world, mode 1, third variant", 100, 2, 3, 1, 1, 0, 0, 5, 105},
        {"world, mode 0", 100, 2, 3, 1, 0, 0, 0, 5, 102},
        {"player, mode 0, four variants", 100, 1, 4, 1, 0, 0, 0, 5, 101},
        {"world, mode 1, no variants", 100, 2, 0, 1, 1, 0, 0, 0, 101},
        {"cooling down", 100, 1, 0, 2, 0, 5, 0, 0, -1},
        {"1421 ignores the cooldown", 1421, 1, 0, 2, 0, 5, 0, 0, 1421},
        {"effect sound already playing", 100, 1, 0, 3, 0, 0, 1, 0, -1},
        {"nobody placed there", 100, 9, 0, 3, 0, 0, 0, 0, -1},
        {"slot past the timers", 100, 1, 0, 4, 0, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        // Only the case's own slot gets its timer. Slot 4 matches none of the four, so that case
        // is refused with all timers at zero and not because of a cooldown.
        for (uint32_t i = 0; i < 4; i++) write_u16(st::timers + 2 * i, i == c.slot ? c.timer : 0);
        busy = c.busy;
        // A draw is scripted only when there are variants to pick from. The refused cases have
        // none, so the check after the loop that no draw is left over holds for the whole table.
        if (c.variants != 0) draws->script_u32({c.draw});
        call(game::char_sound_loop_effect, c.id, c.placement, c.variants, c.slot, c.mode);
        const auto plays = neighbours.calls_to(sound_play_at_position);
        if (c.played < 0) {
            EXPECT_TRUE(plays.empty());
            // Slot 4 has no timer to read back. For the others, a refused command must leave the
            // cooldown as it was.
            if (c.slot < 4) {
                EXPECT_EQ(read_u16(st::timers + 2 * c.slot), c.timer);
            }
            continue;
        }
        ASSERT_EQ(plays.size(), 1u);
        // A sound that plays restarts the cooldown at 600. That includes id 1421, which ignores a
        // running timer of 5 but still sets it again.
        EXPECT_EQ(read_u16(st::timers + 2 * c.slot), 600u);
        const bool is_player = c.placement == 1;
        const test::DeclaredCall& play = plays[0];
        // In mode 0 the id is base plus variant: 100 + 2 = 102. In mode 1 variants come in pairs,
        // player first and world second: 100 + 2*2 = 104 for the player and 105 for the world.
        // With no variants the world form still takes the second of the pair, 101.
        EXPECT_EQ(play.u32("id"), U32(c.played));
        // Each coordinate truncated to 16 bits: (31, 12, -6) and (-10, 9, 29).
        EXPECT_EQ(static_cast<int16_t>(play.u32("x")), is_player ? 31 : -10);
        EXPECT_EQ(play.u32("y"), is_player ? 12u : 9u);
        EXPECT_EQ(static_cast<int16_t>(play.u32("z")), is_player ? -6 : 29);
        EXPECT_EQ(play.u32("volume"), is_player ? 30000u : 32700u);
        EXPECT_EQ(play.u32("far"), 0x7FFFu);
        EXPECT_EQ(play.u32("near"), 0x7FFEu);
        EXPECT_EQ(play.u32("callback"),
                  is_player ? fn::sound_loop_player_callback.address : fn::sound_loop_world_callback.address);
        // The low bits carry the wind-up length of 20 ticks. The world form adds the mode at bit
        // 15, giving 0x8014 for mode 1, and its callback reads it back from there.
        EXPECT_EQ(play.u32("data1"), is_player ? 20u : (c.mode << 15 | 20u));
        EXPECT_EQ(play.u32("data2"), is_player ? player : other);
        EXPECT_EQ(play.u32("flags"), 0x100u);
        EXPECT_EQ(play.u32("pitch"), 0u);
    }
    EXPECT_EQ(draws->unused(), 0u);
}

// A positional slot and the manager's cells for one frame of a callback.
class FramedSoundCallbacks : public BlockFourEmitters {
protected:
    static constexpr vaddr slot = 0x80650000, cells = 0x80650100;
    // The callback gets pointers to these cells and answers through them. The cells at +8, +12 and
    // +16 are passed too but not checked.
    static constexpr vaddr flag_cell = cells, volume_cell = cells + 4, id_cell = cells + 20;
    void SetUp() override {
        BlockFourEmitters::SetUp();
        // The effect player answers its handle, which the callbacks must not pass on.
        neighbours.fake(fn::sound_play_character_effect, 0x77);
        neighbours.fake_all(fn::sound_stop, fn::sound_set_param);
        // Clearing the record also leaves the voice handle at +0x24 at 0, so every test starts
        // with the main sound not yet running.
        for (uint32_t i = 0; i < 48; i += 4) write_u32(slot + i, 0);
        for (uint32_t i = 0; i < 3; i++) write_f32(who + 0x14 + 4 * i, 100.0f * (i + 1) + 0.75f);
        write_u32(slot + 0x0C, 22222);                  // base volume
        write_u16(slot + 0x08, 900);                    // far
        write_u16(slot + 0x0A, 300);                    // near
        write_u32(slot + 0x10, 0x80 | 0x10 | 0x100);    // stopped bit, callback, centred
        write_u32(slot + 0x1C, who);
    }
    // One frame: the id the manager wants, the volume it computed.
    uint32_t frame(recomp_func_t* callback, uint16_t wanted, uint32_t ticks = 1) {
        write_u32(frame_ticks, ticks);
        // The cells are refilled and the recorded calls dropped every frame, so a value or count
        // checked after a frame was produced by that frame alone.
        write_u32(flag_cell, 0);
        write_u32(volume_cell, 1234);
        write_u16(id_cell, wanted);
        neighbours.clear_calls();
        // The result tells the manager what to do with the slot: 0 keeps it, 1 lets it go.
        return U32(call(callback, slot, flag_cell, volume_cell, cells + 8, cells + 12, cells + 16, id_cell));
    }
    // Layout of this word: the held sound id in the upper 16 bits, the world form's mode at bit
    // 15, and the remaining wind-up ticks below that.
    uint32_t data1() { return read_u32(slot + 0x18); }
    vaddr who = character(5);
};

TEST_F(FramedSoundCallbacks, PlayerFormHoldsTheMainSoundForTheWindUpAndFreesAfterTheWindDown) {
    write_u32(slot + 0x18, 20);
    // The first frame stows the wanted id and zeroes both the slot's id and the manager's cell, so
    // the main sound does not start while the wind-up 1456 plays. The count stays at 20, as this
    // frame's tick is not taken off.
    EXPECT_EQ(frame(game::sound_loop_player_callback, 777), 0u);
    EXPECT_EQ(data1(), 777u << 16 | 20);
    EXPECT_EQ(read_u16(slot), 0u);
    EXPECT_EQ(read_u16(id_cell), 0u);
    ASSERT_EQ(neighbours.count(fn::sound_play_character_effect), 1u);
    EXPECT_EQ(words(neighbours.calls_to(fn::sound_play_character_effect)[0], 5),
              (std::vector<uint32_t>{1456, who, 25000, 100, 120}));
    EXPECT_EQ((std::vector<uint16_t>{read_u16(slot + 2), read_u16(slot + 4), read_u16(slot + 6)}),
              (std::vector<uint16_t>{100, 200, 300})) << "the slot follows the character";

    // The manager wants nothing now, so the id must survive in the slot's own word: 20 - 8 leaves
    // 12 and 777 stays in the upper half.
    EXPECT_EQ(frame(game::sound_loop_player_callback, 0, 8), 0u);
    EXPECT_EQ(data1(), 777u << 16 | 12);
    EXPECT_EQ(read_u32(volume_cell), 1234u);
    // These 12 ticks bring the count to exactly 0, and the id is handed back in the same frame,
    // with the slot's base volume in place of the computed 1234.
    EXPECT_EQ(frame(game::sound_loop_player_callback, 0, 12), 0u);
    EXPECT_EQ(read_u16(id_cell), 777u) << "the held id given back";
    EXPECT_EQ(read_u16(slot), 777u);
    EXPECT_EQ(read_u32(volume_cell), 22222u);
    EXPECT_EQ(read_u32(flag_cell), 1u);
    EXPECT_EQ(data1(), 0u);

    // Running: the character's effect sound is this slot's voice.
    write_u16(slot + 0x24, 0x55);
    // The character still holds another handle, 0x33. That sound must be stopped before the slot's
    // 0x55 takes its place, or two effect sounds would run for one character.
    write_u16(who + 0x8C, 0x33);
    EXPECT_EQ(frame(game::sound_loop_player_callback, 777), 0u);
    ASSERT_EQ(neighbours.count(fn::sound_stop), 1u);
    EXPECT_EQ(neighbours.calls_to(fn::sound_stop)[0].u32("handle"), 0x33u);
    EXPECT_EQ(read_u16(who + 0x8C), 0x55u);
    EXPECT_EQ(read_u32(slot + 0x10), 0x110u) << "the stopped bit cleared";
    EXPECT_EQ(read_u32(volume_cell), 22222u);
    // The handles agree by now, so a second running frame must not stop anything; otherwise the
    // slot would silence its own voice.
    EXPECT_EQ(frame(game::sound_loop_player_callback, 777), 0u);
    EXPECT_EQ(neighbours.count(fn::sound_stop), 0u);

    // Ended: the wind-down, and the slot goes.
    write_u16(slot + 0x24, 0);
    // The voice handle is back at 0 with the wind-up long spent, so this reads as the end of the
    // sound: 1457 plays with the slot's own volume and range, and the result 1 frees the slot.
    EXPECT_EQ(frame(game::sound_loop_player_callback, 777), 1u);
    ASSERT_EQ(neighbours.count(fn::sound_play_character_effect), 1u);
    EXPECT_EQ(words(neighbours.calls_to(fn::sound_play_character_effect)[0], 5),
              (std::vector<uint32_t>{1457, who, 22222, 300, 900}));
}

TEST_F(FramedSoundCallbacks, WorldFormKeepsItsModeBitAndLowersTheLoopUnlessTheModeIsSet) {
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        // The second pass reuses the slot as the first left it, with voice 0, so only this word
        // has to be set up again.
        write_u32(slot + 0x18, mode << 15 | 20);
        EXPECT_EQ(frame(game::sound_loop_world_callback, 901), 0u);
        EXPECT_EQ(data1(), 901u << 16 | mode << 15 | 20);
        EXPECT_EQ(words(neighbours.calls_to(fn::sound_play_character_effect).at(0), 5),
                  (std::vector<uint32_t>{1456, who, U32(-25000), 300, 900}));
        // Stopping one tick short of 20 shows that the countdown leaves both the mode bit and the
        // held id alone.
        EXPECT_EQ(frame(game::sound_loop_world_callback, 0, 19), 0u);
        EXPECT_EQ(data1(), 901u << 16 | mode << 15 | 1);
        EXPECT_EQ(frame(game::sound_loop_world_callback, 0, 1), 0u);
        EXPECT_EQ(read_u16(id_cell), 901u);
        EXPECT_EQ(read_u16(slot), 901u);
        EXPECT_EQ(read_u32(volume_cell), 1234u) << "the manager's volume stands";
        // Unlike the player form, the id and mode stay in the word after the hand-back. The mode
        // is still needed on the first running frame to decide whether the loop is lowered.
        EXPECT_EQ(data1(), 901u << 16 | mode << 15);

        write_u16(slot + 0x24, 0x66);
        EXPECT_EQ(frame(game::sound_loop_world_callback, 901), 0u);
        const auto params = neighbours.calls_to(fn::sound_set_param);
        if (mode == 0) {
            ASSERT_EQ(params.size(), 1u);
            EXPECT_EQ(words(params[0], 3), (std::vector<uint32_t>{0x66, 0xFFFF8000, 2}));
        } else {
            EXPECT_TRUE(params.empty());
        }
        // The word is emptied on the first running frame in both modes, and the next frame with
        // the same voice makes no further parameter call.
        EXPECT_EQ(data1(), 0u);
        EXPECT_EQ(frame(game::sound_loop_world_callback, 901), 0u);
        EXPECT_EQ(neighbours.count(fn::sound_set_param), 0u) << "once only";

        write_u16(slot + 0x24, 0);
        EXPECT_EQ(frame(game::sound_loop_world_callback, 901), 1u);
        EXPECT_EQ(words(neighbours.calls_to(fn::sound_play_character_effect).at(0), 5),
                  (std::vector<uint32_t>{1457, who, U32(-25000), 300, 900}));
    }
}

TEST_F(FramedSoundCallbacks, TheWeaponKeyCallbackKeepsTheSlotAndChangesNothing) {
    write_u32(slot + 0x18, 0x1234);
    EXPECT_EQ(frame(game::sound_noop_callback, 55), 0u);
    // The wanted id passes straight through, where the two loop callbacks would have held it back
    // during a wind-up.
    EXPECT_EQ(read_u16(id_cell), 55u);
    EXPECT_EQ(read_u32(volume_cell), 1234u);
    EXPECT_EQ(data1(), 0x1234u);
}

// Sets up a player, a focus character and a camera, and drives the cut-away object one update at a
// time. The sound, camera and screen-pass calls are faked, so each phase can be judged by its
// recorded calls and the object's own fields.
class TimeFreeze : public HandlerObjects {
protected:
    // Character records are 812 bytes apart. The indices 1 and 4 used here are also written to
    // +0x13F below, and those are the numbers the camera calls are expected to carry.
    static constexpr vaddr player = 0x800CC2D0 + 812 * 1, focus = 0x800CC2D0 + 812 * 4;
    static constexpr vaddr camera = 0x80640000, anim = 0x80641000, list = 0x80642000;

    void SetUp() override {
        HandlerObjects::SetUp();
        neighbours.fake_all(fn::sound_states_stop_all, fn::sound_play, fn::screen_effect_pass_switch,
                            fn::camera_follow_character, fn::music_pause_all);
        // Answers a list pointer 40 bytes further on, so a draw that drops the returned pointer
        // can be told from one that passes it on.
        neighbours.fake(fn::viewport_fill_rect, [this](uint8_t*, recomp_context* c) {
            c->r2 = neighbours.last(fn::viewport_fill_rect).address("list") + 40;
        });
        write_u32(player + 0x318, camera);
        write_u32(player + 0x2D0, anim);
        write_u8(player + 0x13F, 1);
        write_u8(focus + 0x13F, 4);
        // Nonzero on purpose, so that the reset to 0 at the cut can be seen.
        write_f32(camera + 0x674, 7.0f);
    }
    vaddr create(uint8_t mode) { return U32(call(game::freeze_cutaway_create, uint32_t{mode}, player, focus)); }
    // World and real ticks are set separately because the phases use different clocks: the wait
    // runs on the first, the fades and the hold on the second.
    void update(vaddr o, uint32_t world_ticks, uint32_t real_ticks) {
        write_u32(frame_ticks, world_ticks);
        write_u32(fd::frame_ticks_raw, real_ticks);
        call(game::freeze_cutaway_update, o);
    }
    uint8_t state(vaddr o) { return game::load(rdram, o, fc::state); }
    uint8_t level(vaddr o) { return game::load(rdram, o, fc::level); }
    // Packs each pass call into one number, enable value above slot: 210 on slot 2 becomes 210 *
    // 256 + 2, and switching slot 0 off becomes 0.
    std::vector<uint32_t> passes() {
        std::vector<uint32_t> out;
        for (const auto& c : neighbours.calls_to(fn::screen_effect_pass_switch))
            out.push_back(c.u32("enable") << 8 | c.u32("slot"));
        return out;
    }
};

TEST_F(TimeFreeze, ModeOneWaitsFifteenTicksThenFreezesWithStingPassAndCut) {
    const vaddr o = create(1);
    ASSERT_NE(o, 0u);
    EXPECT_TRUE(listed(fc::object_class, o, 0));
    EXPECT_EQ(read_u8(o + 0x0C), 255u);
    EXPECT_EQ(game::load(rdram, o, fc::timer), 15u);
    EXPECT_EQ(game::load(rdram, o, fc::player), player);
    EXPECT_EQ(game::load(rdram, o, fc::focus), focus);
    // Drops whatever creation recorded, so the check for no calls covers the waiting frames alone.
    neighbours.clear_calls();
    // The wait counts the world's ticks (5 a frame), not the real ones (4).
    update(o, 5, 4);
    update(o, 5, 4);
    EXPECT_EQ(state(o), fc::waiting);
    EXPECT_EQ(game::load(rdram, o, fc::timer), 5u);
    EXPECT_EQ(neighbours.calls().size(), 0u);
    // The third frame takes the timer from 5 to 0, and the whole freeze happens within that one
    // update.
    update(o, 5, 4);
    EXPECT_EQ(state(o), fc::fading_in);
    EXPECT_EQ(read_u8(fd::time_divisor), 1u);
    // Gathers four routines into one list to check their order against each other. The stop is
    // entered as a bare 0 because its arguments are not compared; calls to other routines are left
    // out.
    std::vector<std::vector<uint32_t>> seen;
    for (const auto& c : neighbours.calls()) {
        if (c.vram == fn::sound_states_stop_all.address) seen.push_back({0});
        if (c.vram == fn::sound_play.address) seen.push_back(test::declared_words(c, 5));
        if (c.vram == fn::screen_effect_pass_switch.address) seen.push_back(test::declared_words(c, 2));
        if (c.vram == fn::camera_follow_character.address) seen.push_back(test::declared_words(c, 2));
    }
    const std::vector<std::vector<uint32_t>> expected = {{0},
                                                         {1458, 0x7FFF, 0, 0, 0},
                                                         {1458, 0x7FFF, 127, U32(-100), 0},
                                                         {1458, 0x7FFF, 0, 0, 0},
                                                         {1458, 0x7FFF, 127, U32(-100), 0},
                                                         {210, 2},
                                                         {camera, 4}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(read_f32(camera + 0x674), 0.0f);
}

TEST_F(TimeFreeze, FadeAndHoldCountRealTicksAndTheFadeOutEndsThePass) {
    const vaddr o = create(1);
    // Skips the 15-tick wait, so one update with no world ticks is enough to start the freeze.
    game::store(rdram, o, fc::timer, uint16_t{0});
    update(o, 0, 4);
    ASSERT_EQ(state(o), fc::fading_in);
    std::vector<uint8_t> levels;
    // The cap on the count ends the loop if the state never changes, so a failure shows as a wrong
    // list and not as a hang.
    while (state(o) == fc::fading_in && levels.size() < 40) {
        update(o, 0, 4);  // the world stands still
        levels.push_back(level(o));
    }
    // Four real ticks add 40, ten per tick. The last step would be 280, which does not fit the
    // byte and is held at 255.
    EXPECT_EQ(levels, (std::vector<uint8_t>{40, 80, 120, 160, 200, 240, 255}));
    EXPECT_EQ(game::load(rdram, o, fc::timer), 180u);
    // The freeze already zeroed this value, so it is made nonzero again to show the second reset.
    write_f32(camera + 0x674, 3.0f);
    int holds = 0;
    while (state(o) == fc::holding && holds < 100) {
        // With 100 world ticks a frame the hold of 180 would be over in two updates if it used
        // that clock. With 4 real ticks it takes 180 / 4 = 45.
        update(o, 100, 4);  // world ticks play no part
        holds++;
    }
    EXPECT_EQ(holds, 45);
    EXPECT_EQ(read_u8(fd::time_divisor), 0u);
    ASSERT_EQ(neighbours.count(fn::music_pause_all), 1u);
    EXPECT_EQ(neighbours.calls_to(fn::music_pause_all)[0].u32("pause"), 0u);
    const auto follows = neighbours.calls_to(fn::camera_follow_character);
    // The first follow was the cut to the focus character when the freeze began; the second is the
    // cut back.
    ASSERT_EQ(follows.size(), 2u);
    EXPECT_EQ(follows[1].u32("character"), 1u) << "back to the player";
    EXPECT_EQ(read_f32(camera + 0x674), 0.0f) << "the smoothed value's target reset at the cut back too";
    neighbours.clear_calls();
    int fades = 0;
    while (listed(fc::object_class, o, 0) && fades < 20) {
        update(o, 0, 4);
        fades++;
    }
    // The level falls by 40 a frame from 255 through 215, 175, 135, 95, 55 and 15, and the seventh
    // update reaches the floor. The pass strength is level * 210 >> 8, so 215 gives 176 and 15
    // gives 12; the closing 0 switches the pass off.
    EXPECT_EQ(fades, 7);
    EXPECT_EQ(passes(), (std::vector<uint32_t>{(215 * 210 >> 8) << 8 | 2, (175 * 210 >> 8) << 8 | 2,
                                               (135 * 210 >> 8) << 8 | 2, (95 * 210 >> 8) << 8 | 2,
                                               (55 * 210 >> 8) << 8 | 2, (15 * 210 >> 8) << 8 | 2, 0}));
    // Leaving the list is not enough: the object itself must be retired as well.
    EXPECT_EQ(class_of(o), retired);
}

TEST_F(TimeFreeze, ModeZeroWaitsForTheAnimationAndOtherModesWaitForever) {
    const vaddr o = create(0);
    write_f32(anim + 8, 18.9f);
    // Fifty ticks are far more than the 15 on the timer, yet mode 0 stays put because it looks
    // only at the animation value. The limit is inclusive: 18.9 waits and 19.0 goes.
    update(o, 50, 50);
    EXPECT_EQ(state(o), fc::waiting);
    write_f32(anim + 8, 19.0f);
    update(o, 1, 1);
    EXPECT_EQ(state(o), fc::fading_in);
    const vaddr never = create(2);
    // A thousand ticks pass and the timer still reads 15, so for this mode the countdown is not
    // even started.
    for (int i = 0; i < 10; i++) update(never, 100, 100);
    EXPECT_EQ(state(never), fc::waiting);
    EXPECT_EQ(game::load(rdram, never, fc::timer), 15u);
}

TEST_F(TimeFreeze, DarkensViewportZeroOnlyAtAQuarterOfTheLevel) {
    const vaddr o = create(1);
    struct Case {
        uint8_t level;
        int16_t view;
        int32_t alpha;  // -1: no fill
    };
    // The alpha comes out a little under a quarter: 100 gives 24 and 255 gives 62. Level 4 rounds
    // down to alpha 0 but still issues the fill, while level 0 issues none.
    for (const Case c : {Case{100, 0, 24}, Case{255, 0, 62}, Case{255, 1, -1}, Case{0, 0, -1}, Case{4, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << int{c.level} << " " << c.view);
        neighbours.clear_calls();
        game::store(rdram, o, fc::level, c.level);
        const uint32_t out = U32(call(game::freeze_cutaway_draw, list, o, static_cast<uint32_t>(c.view)));
        if (c.alpha < 0) {
            // With nothing drawn the list pointer must come back unchanged, since the caller goes
            // on writing from the returned address.
            EXPECT_EQ(out, list);
            EXPECT_EQ(neighbours.count(fn::viewport_fill_rect), 0u);
            continue;
        }
        EXPECT_EQ(out, list + 40);
        ASSERT_EQ(neighbours.count(fn::viewport_fill_rect), 1u);
        EXPECT_EQ(words(neighbours.calls_to(fn::viewport_fill_rect)[0], 6),
                  (std::vector<uint32_t>{list, U32(c.alpha), 0, 0, 0, 0}));
    }
}

} // namespace block4_sounds_freeze_test
