// The player character handlers: idle fidgets, hit release, ledge steps and
// the PlayerState bytes, on a planted player with its neighbours recorded.
#include "game/char_behaviours/behaviour_frame.h"
#include "game/char_behaviours/player_handlers.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_record.h"
#include "game/characters/idle_actions.h"
#include "game/characters/turning.h"
#include "support/handler_harness.h"

namespace player_handlers_test {

using game::vaddr;
using namespace test;
namespace bf = game::behaviour_frame;
namespace cr = game::character_record;
namespace ph = game::player_handlers;

// Slot 2 rather than 0, so that a write to the wrong slot shows up in the trigger test, where only
// the third of four pad words may change.
constexpr uint32_t slot = 2;
// The idle pick depends on the room number held here: with the second set in room 0x29, index 7
// becomes 0.
constexpr vaddr current_room = 0x800BE9F0;
// PlayerState bytes the handlers write.
constexpr uint32_t idle_repeat = 0x0C, idle_anim = 0x0E, idle_set = 0x16, launch_state = 0x31;
constexpr uint32_t ledge_44 = 0x44, ledge_54 = 0x54, held_weapon = 0x78, weapon_mode = 0x7D, ledge_97 = 0x97;

// Plants one player character for each test: c is its record and p its PlayerState. Tests adjust
// the bytes set up here, script the random draws, then run a handler by its address.
class PlayerHandlers : public HandlerHarness {
protected:
    void SetUp() override {
        HandlerHarness::SetUp();
        // The third argument asks for a PlayerState; the last test plants again without it to
        // cover a character that has none.
        c = plant(slot, 30, true);
        p = read_u32(c + cr::player_state);
        neighbours.fake(game::fn::char_effect_cue_300_1800);
        // Every fidget of both sets distinct, the special idle at 5 of the first.
        for (uint32_t i = 0; i < 8; i++) {
            // The high digit names the set and the low digit the index, so a stored 0x26 can only
            // be entry 6 of the second set.
            write_u8(ph::idle_table + i, static_cast<uint8_t>(0x10 + i));
            write_u8(ph::idle_table_second + i, static_cast<uint8_t>(0x20 + i));
        }
        // Has to follow the loop, which has just put 0x15 in this entry.
        write_u8(ph::idle_table + 5, ph::special_idle);
        write_f32(ph::special_idle_speed, 0.25f);
        write_f32(ph::no_water, -10000.0f);
        // A water height equal to no_water means there is no water, so the character is dry at any
        // height until a test raises water_y.
        game::store(rdram, c, cr::water_y, -10000.0f);
    }
    // The number of fidgets to choose from goes in as an argument, apart from the command word,
    // which is 0 here.
    void pick(uint32_t n) { run(game::fn::player_idle_pick.address, 0, n); }
    // The tables hold bytes, but the chosen fidget is stored as a halfword.
    uint16_t fidget() { return read_u16(p + idle_anim); }

    vaddr c = 0, p = 0;
};

// The entry is the draw modulo n: 15 % 8 = 7 gives 0x17 from the first set, and 7 % 2 = 1 gives
// 0x11 among two. The room rule needs both the second set and room 0x29, and it touches index 7
// only: draw 14 gives index 6 and stays 0x26.
TEST_F(PlayerHandlers, AnIdlePickTakesItsSetAndRoomsRule) {
    struct Row {
        const char* what;
        uint8_t set;
        uint32_t room, n, draw;
        uint16_t fidget;
    };
    const Row rows[] = {
        {"first set", 0, 1, 8, 15, 0x17},
        {"second set", 1, 1, 8, 15, 0x27},
        {"second set in room 0x29: 7 becomes 0", 1, 0x29, 8, 15, 0x20},
        {"second set in room 0x29, another draw", 1, 0x29, 8, 14, 0x26},
        {"first set in room 0x29", 0, 0x29, 8, 15, 0x17},
        {"among two", 0, 1, 2, 7, 0x11},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u8(p + idle_set, r.set);
        write_u32(current_room, r.room);
        // Set again for each row, so the check below proves that an ordinary fidget leaves the
        // speed alone.
        game::store(rdram, c, cr::speed, 8.0f);
        random->script_u32({r.draw});
        pick(r.n);
        EXPECT_EQ(fidget(), r.fidget);
        EXPECT_EQ(neighbours.count(game::fn::char_effect_cue_300_1800), 0u) << "an ordinary fidget is silent";
        EXPECT_EQ(game::load(rdram, c, cr::speed), 8.0f);
    }
}

TEST_F(PlayerHandlers, TheSpecialIdleCallsOutRepeatsAndSlows) {
    game::store(rdram, c, cr::speed, 8.0f);
    random->script_u32({13, 7});  // fidget 5, then 7 % 3 + 2 repeats
    pick(8);
    EXPECT_EQ(fidget(), ph::special_idle);
    EXPECT_EQ(read_u8(p + idle_repeat), 3);
    // The cue takes its sound from the command word, so the pick puts one there. By the rules
    // tested in sound_cues_test, this word has chance 0xFF and two alternatives, 0x144 and 0x145.
    EXPECT_EQ(read_u32(bf::current_command_word), 0xFF020144u);
    EXPECT_EQ(neighbours.count(game::fn::char_effect_cue_300_1800), 1u);
    // The speed is scaled by special_idle_speed: 8.0 * 0.25 = 2.0.
    EXPECT_EQ(game::load(rdram, c, cr::speed), 2.0f);
    EXPECT_EQ(random->unused(), 0u);
}

// An idle event picks when the low byte of its draw is below 128: 127 picks, 128 does not, and
// 0x17F counts as 0x7F. Two states override that chance: a special idle that is still repeating,
// and a character below the water surface.
TEST_F(PlayerHandlers, TheNextIdleIsPickedHalfTheTimeAndAfterTheSpecialRepeats) {
    struct Row {
        const char* what;
        uint32_t draw;
        bool picked;
    };
    for (const Row& r : {Row{"127", 127, true}, Row{"128", 128, false}, Row{"0x17F: the low byte", 0x17F, true}}) {
        SCOPED_TRACE(r.what);
        // 0x99 is in neither table, so finding it afterwards means nothing was picked.
        write_u16(p + idle_anim, 0x99);
        random->script_u32({r.draw});
        // A pick needs a second draw for the index; 2 selects 0x12. It is scripted only where a
        // pick is due.
        if (r.picked) random->script_u32({2});
        run(game::fn::player_idle_next.address, 0);
        EXPECT_EQ(fidget(), r.picked ? 0x12 : 0x99);
    }
    // The special idle lowers its count on each event, then picks.
    write_u16(c + cr::anim_id, ph::special_idle);
    write_u8(p + idle_repeat, 2);
    for (uint8_t left : {1, 0}) {
        write_u16(p + idle_anim, 0x99);
        // Outside the special idle a draw of 0 would pick, so an untouched fidget shows that the
        // repeat count comes first.
        random->script_u32({0});
        run(game::fn::player_idle_next.address, 0);
        EXPECT_EQ(read_u8(p + idle_repeat), left);
        EXPECT_EQ(fidget(), 0x99) << "repeating, whatever the draw";
    }
    // 255 would fail the half chance, but with the count at 0 the pick goes ahead and 3 selects
    // 0x13.
    random->script_u32({255, 3});
    run(game::fn::player_idle_next.address, 0);
    EXPECT_EQ(fidget(), 0x13) << "the count spent: a new pick, whatever the draw";

    // Under water (below a surface) the fidget is the swimming one.
    write_u16(c + cr::anim_id, 0);
    game::store(rdram, c, cr::water_y, 40.0f);
    game::store(rdram, c, cr::pos[1], 39.0f);
    random->script_u32({0});
    run(game::fn::player_idle_next.address, 0);
    EXPECT_EQ(fidget(), ph::underwater_idle);
    // The comparison is strict: 39 against a surface of 40 is under water, while 40 against 40 is
    // not.
    game::store(rdram, c, cr::pos[1], 40.0f);
    random->script_u32({0, 2});
    run(game::fn::player_idle_next.address, 0);
    EXPECT_EQ(fidget(), 0x12) << "at the surface: a pick";
}

// Two independent effects are told apart. Releasing clears the landing marker and stance, and
// disarming clears the held weapon. The trigger variant disarms without releasing, so its marker
// and stance must keep 7 and 9.
TEST_F(PlayerHandlers, HitReleasesClearTheLocksAndTakeOneHit) {
    struct Row {
        vaddr handler;
        bool releases, disarms;
    };
    const Row rows[] = {
        {game::fn::player_hit_release.address, true, false},
        {game::fn::player_hit_release_unarmed.address, true, true},
        {game::fn::player_hit_release_trigger.address, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.handler);
        write_u8(c + cr::landing_marker, 7);
        write_u8(c + cr::landing_stance, 9);
        write_u8(p + held_weapon, 0x21);
        // The fields are rewritten before every run because the previous handler may have cleared
        // them.
        run(r.handler, 0);
        EXPECT_EQ(read_u8(c + cr::landing_marker), r.releases ? 0 : 7);
        EXPECT_EQ(read_u8(c + cr::landing_stance), r.releases ? 0 : 9);
        EXPECT_EQ(read_u8(p + held_weapon), r.disarms ? 0 : 0x21);
        EXPECT_EQ(calls_like({}), (std::vector<CallWords>{{game::fn::func_1507F640.address, {}}}));
    }
    // A restart releases and picks among two.
    write_u8(c + cr::landing_marker, 7);
    write_u8(c + cr::landing_stance, 9);
    // 3 % 2 = 1, hence 0x11; the restart chooses among two entries, not the whole table.
    random->script_u32({3});
    run(game::fn::player_idle_restart.address, 0);
    EXPECT_EQ(read_u8(c + cr::landing_marker), 0);
    EXPECT_EQ(read_u8(c + cr::landing_stance), 0);
    EXPECT_EQ(fidget(), 0x11);
}

TEST_F(PlayerHandlers, TheTriggerReleasePressesBAndSetsTheProgressBit) {
    // Four different values without bit 0x4000, so the added button bit is visible and the bits
    // already pressed must survive: slot 2 goes from 0x0303 to 0x4303.
    for (uint32_t s = 0; s < 4; s++) write_u16(ph::pad_pressed + 2 * s, static_cast<uint16_t>(0x0101 * (s + 1)));
    for (uint32_t i = 0; i < 9; i++) write_u8(ph::progress_bits + i, 0);
    // Bit 13 lies in byte 13 / 8 = 1 at position 13 % 8 = 5, which is 0x20. The other eight bytes
    // must stay 0.
    write_u8(ph::progress_bit_number, 13);
    run(game::fn::player_hit_release_trigger.address, 0);
    for (uint32_t s = 0; s < 4; s++) {
        EXPECT_EQ(read_u16(ph::pad_pressed + 2 * s), 0x0101 * (s + 1) | (s == slot ? 0x4000 : 0)) << s;
    }
    for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(read_u8(ph::progress_bits + i), i == 1 ? 0x20 : 0) << i;
}

// Climbing adds a fixed 70 to the height and the faked forward vector to x and z: 100 + 6 = 106,
// 50 + 70 = 120, -20 - 9 = -29. Gravity and vertical speed are reset only when the water byte is
// 0.
TEST_F(PlayerHandlers, ALedgeStepUpClimbsAndStepsForward) {
    // The routine returns its results through pointers: the fourth argument in a register, the
    // next two on the stack. The odd 77 would show in the position if the height were used.
    neighbours.fake(game::fn::vec_from_yaw16_pitch, [](uint8_t* r, recomp_context* x) {
        game::write_f32(r, U32(x->r7), 6.0f);               // along x
        game::write_f32(r, game::arg_word(r, x, 4), -9.0f);  // along z
        game::write_f32(r, game::arg_word(r, x, 5), 77.0f);  // height: not used
    });
    for (uint8_t water : {0, 3}) {
        SCOPED_TRACE(water);
        game::write_vec3(rdram, c + cr::pos, {100.0f, 50.0f, -20.0f});
        write_u8(c + cr::water, water);
        game::store(rdram, c, cr::gravity, 1.5f);
        game::store(rdram, c, cr::speed_y, 12.0f);
        game::store(rdram, c, cr::floor_dist, 4.0f);
        write_u16(c + cr::heading, 0x1234);
        write_u8(c + cr::ledge_state, 6);
        write_u8(c + cr::landing_marker, 7);
        write_u8(c + cr::landing_flags, 0x41);
        // The word is an integer and reaches the vector routine as the float 30.0, along with the
        // heading.
        run(game::fn::player_ledge_climb_up.address, 30);
        const std::vector<CallWords> expected = {
            {game::fn::vec_from_yaw16_pitch.address, {0x1234, fbits(30.0f), fbits(0.0f)}},
            {game::fn::char_set_animation.address, {c, 0x0F, fbits(1.0f), fbits(0.0f), fbits(0.0f), fbits(0.0f), 0}}};
        EXPECT_EQ(calls_like(expected), expected) << "the forward step is the command word";
        const game::Vec3 at = game::read_vec3(rdram, c + cr::pos);
        EXPECT_EQ((std::vector<float>{at.x, at.y, at.z}), (std::vector<float>{106.0f, 120.0f, -29.0f}));
        EXPECT_EQ(game::load(rdram, c, cr::gravity), water == 0 ? 5.0f : 1.5f);
        EXPECT_EQ(game::load(rdram, c, cr::speed_y), water == 0 ? 0.0f : 12.0f);
        EXPECT_EQ(game::load(rdram, c, cr::floor_dist), 0.0f);
        EXPECT_EQ(read_u8(c + cr::ledge_state), 0);
        EXPECT_EQ(read_u8(c + cr::landing_marker), 0);
        // Bit 0x02 is added and the bits already set are kept: 0x41 becomes 0x43.
        EXPECT_EQ(read_u8(c + cr::landing_flags), 0x43);
        EXPECT_EQ(read_u8(c + cr::landing_stance), 20);
        EXPECT_EQ(read_u8(p + ledge_44), 12);
        EXPECT_EQ(read_u8(p + ledge_54), 10);
    }
}

// Descending subtracts 80 from the height, 50 - 80 = -30, and clears only bit 0x20 of the landing
// flags, 0x66 to 0x46. Unlike the climb up it leaves ledge_54 alone, so the planted 3 must remain.
TEST_F(PlayerHandlers, ALedgeStepDownDropsAndReleases) {
    game::store(rdram, c, cr::pos[1], 50.0f);
    write_u8(c + cr::landing_flags, 0x66);
    write_u8(c + cr::landing_marker, 7);
    write_u8(c + cr::landing_stance, 9);
    write_u8(p + ledge_97, 4);
    write_u8(p + ledge_54, 3);
    run(game::fn::player_ledge_climb_down.address, 0);
    const std::vector<CallWords> expected = {
        {game::fn::char_set_animation.address, {c, 0x297, fbits(1.0f), fbits(0.0f), fbits(0.0f), fbits(0.0f), 0}}};
    EXPECT_EQ(calls_like(expected), expected);
    EXPECT_EQ(game::load(rdram, c, cr::pos[1]), -30.0f);
    EXPECT_EQ(read_u8(c + cr::landing_flags), 0x46);
    EXPECT_EQ(read_u8(c + cr::landing_marker), 0);
    EXPECT_EQ(read_u8(c + cr::landing_stance), 0);
    EXPECT_EQ(read_u8(p + ledge_97), 0);
    EXPECT_EQ(read_u8(p + ledge_44), 12);
    EXPECT_EQ(read_u8(p + ledge_54), 3);
}

TEST_F(PlayerHandlers, ActionAndWeaponModeBytes) {
    write_u8(c + cr::landing_flags, 0x81);
    // Only the low byte of the word becomes the stance, 0xB4. Bit 0x10 is added to the flags, so
    // 0x81 becomes 0x91.
    run(game::fn::player_action_begin.address, 0x12B4);
    EXPECT_EQ(read_u8(c + cr::landing_stance), 0xB4);
    EXPECT_EQ(read_u8(c + cr::landing_flags), 0x91);
    EXPECT_EQ(read_u8(p + launch_state), 1);
    run(game::fn::player_action_end.address, 0);
    EXPECT_EQ(read_u8(c + cr::landing_state), 5);
    EXPECT_EQ(read_u8(p + launch_state), 0);

    write_u16(c + cr::heading, 0x1111);
    write_u16(c + cr::yaw, 0x2222);
    // 0x85 is stored as 5: the top bit of the byte is not part of the mode.
    run(game::fn::player_weapon_mode_set.address, 0x85);
    EXPECT_EQ(read_u8(p + weapon_mode), 5);
    EXPECT_EQ(read_u16(c + cr::heading), 0x1111) << "a mode keeps the facing";
    run(game::fn::player_weapon_mode_set.address, 0);
    EXPECT_EQ(read_u8(p + weapon_mode), 0);
    EXPECT_EQ(read_u16(c + cr::heading), 0x2222) << "no mode: the yaw goes back to its base";
    // Without a PlayerState only the facing changes.
    c = plant(slot, 30);
    write_u16(c + cr::heading, 0x1111);
    write_u16(c + cr::yaw, 0x3333);
    run(game::fn::player_weapon_mode_set.address, 0);
    EXPECT_EQ(read_u16(c + cr::heading), 0x3333);
}

} // namespace player_handlers_test
