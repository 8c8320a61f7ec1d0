/*
 * Checks the front end's controller input, start-up steps, option limits, logo sequence,
 * controller notice and the ways back from play. Each test writes game memory, runs either a whole
 * front-end frame or a single game routine, then reads the memory back and looks at the calls that
 * the `neighbours` recorder caught. Tests of the running front end call started() first; those of
 * start-up, options, logo and notice set up the memory they need themselves. Memory and recorded
 * calls carry over between the cases of a loop, so each pass rewrites its inputs and, where calls
 * are counted, clears the record.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/audio/music_handlers.h"
#include "game/audio/music_tracks.h"
#include "game/audio/sound_rooms.h"
#include "game/framework/save_records.h"
#include "game/host_hooks.h"
#include "game/menus/play_menus.h"
#include "game/menus/screens.h"
#include "game/modes/game_modes.h"
#include "game/modes/scene_player.h"
#include "menus/frontend_fixture.h"
#include "support/hook_recorder.h"

namespace {

using game::vaddr;
namespace fe = game::frontend;
namespace mi = game::menu_input;

// Adds nothing to the base fixture and only gives the suite its name. GoogleTest builds a new
// object for each TEST_F, so members set by one test do not reach the next.
class FrontEndStart : public test::FrontEndFixture {};

TEST_F(FrontEndStart, AHeldStickGivesAnEdgeThenRepeatsAfterFiftyTicksEveryEleven) {
    started();
    std::vector<uint32_t> edges;
    uint32_t n = 0;
    // At one tick a frame, n equals the ticks since the push. The first repeat needs the timer
    // past 50, hence 51, and later ones follow 11 ticks apart. Frames run from 0 to 84, so the
    // last one is itself a repeat.
    test::FrameStepper(rdram, 1).run(85, [&] {
        pad(0, 80, 0);
        frame();
        if ((flags() & mi::right) != 0) edges.push_back(n);
        n++;
    });
    EXPECT_EQ(edges, (std::vector<uint32_t>{0, 51, 62, 73, 84}));
    // A screen's block keeps the held stick to its first edge until the
    // stick is centred, which lifts the block.
    pad(0, 0, 0);
    // The stick was still held when the run above ended. Without a centred frame here the next
    // push would be no new edge, and the expected 0 would be missing.
    frame();
    write_u8(fe::stick_repeat_block, 1);
    edges.clear();
    n = 0;
    // 80 frames are enough to show the block at work: without it, repeats would also turn up at
    // 51, 62 and 73.
    test::FrameStepper(rdram, 1).run(80, [&] {
        pad(0, 80, 0);
        frame();
        if ((flags() & mi::right) != 0) edges.push_back(n);
        n++;
    });
    EXPECT_EQ(edges, std::vector<uint32_t>{0});
    pad(0, 0, 0);
    frame();
    EXPECT_EQ(read_u8(fe::stick_repeat_block), 0u);
}

TEST_F(FrontEndStart, AHeldStickRepeatsVerticallyWhateverTheBlock) {
    started();
    // The block bit holds the horizontal repeat only: a stick held up and
    // right repeats up with it set as without.
    for (uint8_t block : {0, 1}) {
        SCOPED_TRACE(int{block});
        pad(0, 0, 0);
        // The centred frame has to come before the block is written, because centring clears that
        // byte and would wipe out the 1 under test. It also makes the next push a fresh edge.
        frame();
        write_u8(fe::stick_repeat_block, block);
        std::vector<uint32_t> edges;
        uint32_t n = 0;
        test::FrameStepper(rdram, 1).run(85, [&] {
            pad(0, 80, 80);
            frame();
            if ((flags() & mi::up) != 0) edges.push_back(n);
            n++;
        });
        EXPECT_EQ(edges, (std::vector<uint32_t>{0, 51, 62, 73, 84}));
    }
    // Down, at two ticks a frame: the timer passes 51 after 26 frames.
    pad(0, 0, 0);
    frame();
    write_u32(fe::frame_ticks, 2);
    std::vector<uint32_t> edges;
    uint32_t n = 0;
    // Two ticks a frame make 52 at frame 26, the first value past 50. The 11-tick gap then takes 6
    // frames, or 12 ticks, and the spare tick is not carried over: counting on from tick 51 would
    // put the second repeat at frame 31, not 32.
    test::FrameStepper(rdram, 2).run(40, [&] {
        pad(0, 0, -80);
        frame();
        if ((flags() & mi::down) != 0) edges.push_back(n);
        n++;
    });
    EXPECT_EQ(edges, (std::vector<uint32_t>{0, 26, 32, 38}));
}

// The limit is the same in all four directions, and the whole flag word is compared, so a push
// must raise its own direction and nothing else.
TEST_F(FrontEndStart, FiftyCountsAsPushedAndFortyNineAsCentred) {
    started();
    struct Case {
        int8_t x, y;
        uint16_t flags;
    };
    const Case cases[] = {
        {50, 0, mi::right}, {49, 0, 0}, {-50, 0, mi::left}, {-49, 0, 0},
        {0, 50, mi::up},    {0, 49, 0}, {0, -50, mi::down}, {0, -49, 0},
    };
    for (const Case& c : cases) {
        // Centring between cases makes each push a new edge. A stick going straight from one case
        // to the next would leave the result depending on their order.
        pad(1, 0, 0);
        frame();
        pad(1, c.x, c.y);
        frame();
        EXPECT_EQ(flags(1), c.flags) << int{c.x} << "," << int{c.y};
    }
}

TEST_F(FrontEndStart, ButtonsGiveTheirFlagsAndStartAndAAreOne) {
    started();
    struct Case {
        uint16_t pressed, flags;
    };
    // Only the first element names Case. The list's type is deduced from it, and the plain braces
    // after it could not be deduced alone, so keep the name if the cases are reordered. 0x9000
    // holds both confirm buttons and must give the same flags as either one.
    for (const Case& c : {Case{0x1000, mi::confirm}, {0x8000, mi::confirm}, {0x9000, mi::confirm},
                          {0x4000, mi::back}, {0x0002, mi::c_left}, {0x0001, mi::c_right}, {0x0020, 0}}) {
        pad(2, 0, 0, c.pressed);
        frame();
        EXPECT_EQ(flags(2), c.flags) << std::hex << c.pressed;
    }
    // Controller 1's flags are the screens' copy.
    pad(0, 0, 0, 0x4000);
    frame();
    EXPECT_EQ(read_u16(record + game::frontend_record::input), mi::back);
}

TEST_F(FrontEndStart, NoFlagsWhileFadingAndAnEdgeOnTheFirstClearFrame) {
    started();
    pad(0, 80, 0);
    frame();
    // A level of 100 is enough to shut input out even at speed 0, so the test does not depend on a
    // fade that is moving.
    write_u8(fe::fade_level, 100);
    write_u8(fe::fade_speed, 0);
    pad(0, 80, 0, 0x8000);
    frame();
    EXPECT_EQ(flags(), 0u);
    EXPECT_EQ(read_u8(record + game::frontend_record::stick_x), 0u);
    write_u8(fe::fade_level, 0);
    // The stick has been held since before the fade, yet this frame must report a push: the faded
    // frame left the stick reading as centred, so the held stick counts as new.
    frame();
    // Only the right bit is compared, since the pad was last set with a button pressed as well and
    // its flag is not the point here.
    EXPECT_EQ(flags() & mi::right, mi::right);
}

TEST_F(FrontEndStart, StartUpRunsFiveStepsThenAsksForTheOptionsUntilRead) {
    write_u32(fe::record, record);
    write_u8(fe::startup_step, 0);
    frame();
    // The first step: the keyboard's models, the slots' summaries reset and
    // the stage figures forgotten, then the first slot read.
    std::vector<uint32_t> first;
    const test::RoutineList watched = test::routines(game::fn::code_keys_load, game::fn::save_slots_reset_info,
                                                     game::fn::frontend_figures_forget, game::fn::load_request);
    // Picks the four watched routines out of all recorded calls in the order they were made.
    // Separate counts could not show that the resets come before the first load request.
    for (const test::NeighbourCall& c : neighbours.calls()) {
        for (const game::RoutineShape* r : watched) {
            if (c.vram == r->address) first.push_back(c.vram);
        }
    }
    EXPECT_EQ(first, (std::vector<uint32_t>{game::fn::code_keys_load.address, game::fn::save_slots_reset_info.address,
                                            game::fn::frontend_figures_forget.address,
                                            game::fn::load_request.address}));
    // With the frame above this makes seven: four steps that each read one slot, a fifth for the
    // mp settings, then two frames that each ask for the options because options_loaded is still
    // unset.
    test::FrameStepper(rdram, 1).run(6, [&] { frame(); });
    EXPECT_EQ(neighbours.count(game::fn::code_keys_load), 1u);
    EXPECT_EQ(neighbours.count(game::fn::save_slots_reset_info), 1u);
    EXPECT_EQ(neighbours.count(game::fn::frontend_figures_forget), 1u);
    std::vector<uint32_t> slots;
    for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::load_request)) slots.push_back(c.u32("index"));
    EXPECT_EQ(slots, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(neighbours.count(game::fn::mp_settings_load_request), 1u);
    EXPECT_EQ(neighbours.count(game::fn::frontend_options_load_request), 2u);
    // Once the byte says the options are read, a further frame must not ask again, so the count
    // stays at 2.
    write_u8(fe::options_loaded, 1);
    frame();
    EXPECT_EQ(neighbours.count(game::fn::frontend_options_load_request), 2u);
}

TEST_F(FrontEndStart, OptionsOutsideTheirLimitsTakeTheDefault) {
    struct Case {
        int8_t value, min, max, def, kept;
    };
    // Both limits are inclusive: 3 and 9 are kept within 3 to 9, while 2 and 10 are replaced. Each
    // default differs from the stored value, so keeping and replacing cannot be confused.
    const Case cases[] = {
        {3, 3, 9, 5, 3}, {9, 3, 9, 6, 9}, {2, 3, 9, 7, 7}, {10, 3, 9, 4, 4},
        {-1, 0, 4, 2, 2}, {7, 0, 4, 12, 12},  // a default outside the limits is still taken
    };
    for (uint32_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        write_u8(fe::options + i, static_cast<uint8_t>(c.value));
        write_u8(fe::options_min + i, static_cast<uint8_t>(c.min));
        write_u8(fe::options_max + i, static_cast<uint8_t>(c.max));
        write_u8(fe::options_default + i, static_cast<uint8_t>(c.def));
    }
    // Byte 23 is left alone by both the check and the reset. The marker 0x77 would show a loop
    // that ran over it.
    write_u8(fe::options + 23, 0x77);
    call(game::frontend_setup_validate);
    for (uint32_t i = 0; i < std::size(cases); i++) {
        EXPECT_EQ(static_cast<int8_t>(read_u8(fe::options + i)), cases[i].kept) << i;
    }
    EXPECT_EQ(read_u8(fe::options + 23), 0x77u);
    // frontend_init gives every checked option its own default, and only those.
    call(game::frontend_init);
    // Valid values are replaced too: option 0 passed the check with 3 and now becomes 5, and
    // option 1 goes from 9 to 6.
    for (uint32_t i = 0; i < std::size(cases); i++) {
        EXPECT_EQ(static_cast<int8_t>(read_u8(fe::options + i)), cases[i].def) << i;
    }
    EXPECT_EQ(read_u8(fe::options + 23), 0x77u);
}

// Every logo frame hides the first character high above the room; from tick
// 841 on the frame locks the buttons, asks for the title room and goes black.
TEST_F(FrontEndStart, TheLogoHidesThePlayerAndItsLastFrameAsksForTheTitleRoomInBlack) {
    constexpr vaddr player = fe::first_character;
    std::vector<uint32_t> flag_at_request;
    // The flag is sampled at the moment of the request, because its value after the routine
    // returns could not tell whether it was cleared before or after the call.
    neighbours.fake(game::fn::func_1501C730,
                    [&](uint8_t*, recomp_context*) { flag_at_request.push_back(read_u8(fe::mode_request_flag)); });
    for (const int32_t tick : {840, 841}) {
        SCOPED_TRACE(tick);
        const bool last = tick == 841;
        neighbours.clear_calls();
        flag_at_request.clear();
        // Bit 0x200 is the one the routine must set: 0x00010041 becomes 0x00010241. The bits
        // already set are there to show that it adds to the word and does not overwrite it.
        write_u32(player + 0x25C, 0x00010041);
        write_f32(player + 0x18, 25.5f);
        write_u8(fe::mode_request_flag, 1);
        write_u8(fe::input_lock, 0);
        // 11 is a marker that differs from the 1 written on the last frame, so an untouched screen
        // byte can be told from a changed one.
        write_u8(fe::screen, 11);
        write_u8(fe::fade_level, 0);
        write_u32(fe::room_timer, static_cast<uint32_t>(tick));
        call(game::intro_room_update);
        EXPECT_EQ(read_u32(player + 0x25C), 0x00010241u) << "its other bits kept";
        EXPECT_EQ(read_f32(player + 0x18), 1000.0f);
        EXPECT_EQ(read_u8(fe::input_lock), last ? 2u : 0u);
        EXPECT_EQ(read_u8(fe::screen), last ? 1u : 11u);
        EXPECT_EQ(read_u8(fe::fade_level), last ? 255u : 0u);
        const auto requests = neighbours.calls_to(game::fn::func_1501C730);
        // This must stop the test on a mismatch, since requests[0] is read next and would be out
        // of bounds in an empty list.
        ASSERT_EQ(requests.size(), last ? 1u : 0u);
        if (last) {
            EXPECT_EQ(requests[0].words({"mode", "room", "entrance", "fourth", "fifth"}),
                      (std::vector<uint32_t>{6, 33, 0, 0, 1}));
            EXPECT_EQ(flag_at_request, std::vector<uint32_t>{0}) << "the request flag cleared first";
        }
    }
}

TEST_F(FrontEndStart, APressSkipsALogoStageOnlyFromItsOwnTick) {
    struct Case {
        int32_t tick, after;
    };
    // A press from 331 to 479 jumps to 480, and one from 601 to 719 jumps to 720. At 330, 600 and
    // 720 the timer stays put, which also shows that the routine does not advance it by itself.
    for (const Case& c : {Case{330, 330}, {331, 480}, {479, 480}, {600, 600}, {601, 720}, {719, 720}, {720, 720}}) {
        write_u32(fe::room_timer, static_cast<uint32_t>(c.tick));
        write_u16(fe::buttons, 0x8000);
        call(game::intro_room_update);
        EXPECT_EQ(read_u32(fe::room_timer), static_cast<uint32_t>(c.after)) << c.tick;
    }
    // Another button does nothing.
    write_u32(fe::room_timer, 400);
    write_u16(fe::buttons, 0x4000);
    call(game::intro_room_update);
    EXPECT_EQ(read_u32(fe::room_timer), 400u);
}

TEST_F(FrontEndStart, TheSkipIntroHookRunsAtTheEndOfTheLogoFrame) {
    uint8_t screen_seen = 0;
    // The callback reads the screen while the hook runs. Finding the 1 that tick 841 writes proves
    // that the hook comes after that step.
    test::HookRecorder hook(game::hooks::skip_intro_goto,
                            [&](uint8_t* rd, recomp_context*) { screen_seen = game::read_u8(rd, fe::screen); });
    write_u32(fe::room_timer, 841);
    call(game::intro_room_update);
    EXPECT_EQ(hook.count(), 1u);
    EXPECT_EQ(screen_seen, 1u);  // the routine's own steps came first
}

TEST_F(FrontEndStart, TheTvTypeDecidesTheLogoSequenceAndTheControllerNotice) {
    struct Case {
        uint32_t tv;
        bool ends, notice;
    };
    for (const Case& c : {Case{1, true, true}, {2, true, true}, {0, false, false}}) {
        neighbours.clear_calls();
        write_u32(fe::tv_type, c.tv);
        write_u8(fe::screen, 0);
        write_u32(fe::room_timer, 0);
        // The logo sequence: frontend_draw counts the ticks after each frame.
        test::FrameStepper(rdram, 6).run(150, [&] {
            call(game::intro_room_update);
            write_u32(fe::room_timer, read_u32(fe::room_timer) + 6);
        });
        EXPECT_EQ(neighbours.count(game::fn::func_1501C730) > 0, c.ends) << c.tv;
        if (!c.ends) {
            // A timer of 6 after 150 rounds means that the last call put it back to 0 before the 6
            // was added, so with this type the sequence never gets on.
            EXPECT_EQ(read_u32(fe::room_timer), 6u);
        }
        // Controller 1 unplugged in the one-player front end (bank 1).
        write_u8(game::frontend_bank::number, 1);
        write_u32(game::frontend_bank::texts, 0x80370000);
        // The bank's texts are a table of 4-byte pointers, so text 50 sits 200 bytes in. printed()
        // is compared with the pointer stored there.
        write_u32(0x80370000 + 4 * 50, 0x80371000);
        // Bit 0 stands for controller 1, so 0x02 means that only the second controller is present.
        write_u8(0x800BE740, 0x02);
        call(game::frontend_overlay_text, 0x80300000);
        EXPECT_EQ(printed() == std::vector<uint32_t>{0x80371000}, c.notice) << c.tv;
    }
}

// The missing-controller notice by bank and players: with two or more
// humans in a multiplayer room only when no controller is left.
TEST_F(FrontEndStart, TheControllerNoticeByBankAndPlayers) {
    write_u32(fe::tv_type, 1);
    write_u32(game::frontend_bank::texts, 0x80370000);
    // Each entry points to the base plus its own number, so a printed address tells which text was
    // chosen: 0x80371000 + 22 is text 22.
    for (uint32_t k : {21u, 22u, 50u, 51u}) write_u32(0x80370000 + 4 * k, 0x80371000 + k);
    struct Case {
        uint8_t bank, multiplayer;
        int8_t humans;
        uint8_t present;
        std::vector<uint32_t> printed;
    } const cases[] = {
        {1, 0, 1, 0x02, {0x80371000 + 50}}, {2, 0, 1, 0x02, {0x80371000 + 21}},
        {1, 1, 2, 0x00, {0x80371000 + 51}}, {2, 1, 2, 0x00, {0x80371000 + 22}},
        {1, 1, 2, 0x04, {}},                {1, 1, 1, 0x02, {0x80371000 + 50}},
        {3, 0, 1, 0x00, {}},                {1, 0, 1, 0x01, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bank " << int{c.bank} << " room " << int{c.multiplayer} << " humans "
                                        << int{c.humans} << " present " << int{c.present});
        neighbours.clear_calls();
        write_u8(game::frontend_bank::number, c.bank);
        write_u8(0x800BE616, c.multiplayer);
        write_u8(0x8008FD90, static_cast<uint8_t>(c.humans));
        write_u8(0x800BE740, c.present);
        call(game::frontend_overlay_text, 0x80300000);
        EXPECT_EQ(printed(), c.printed);
    }
}

TEST_F(FrontEndStart, TheWayBackFromPlayRunsTheStartUpAgainAtTheSlotScreen) {
    started();
    write_u8(record + game::frontend_record::group, 1);
    call(game::frontend_return);
    EXPECT_EQ(read_u8(fe::startup_step), 0u);
    EXPECT_EQ(read_u8(fe::place_request), 1u);
    EXPECT_EQ(read_u8(fe::input_lock), 2u);
    EXPECT_EQ(read_u8(fe::screen), 3u);
    EXPECT_EQ(read_u8(record + game::frontend_record::group), 0u);
    EXPECT_EQ(read_u8(record + game::frontend_record::station), 5u);
    EXPECT_EQ(read_u8(record + game::frontend_record::in_view), 5u);
    const auto requests = neighbours.calls_to(game::fn::func_1501C730);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].u32("mode"), 6u);
    EXPECT_EQ(requests[0].u32("room"), 29u);
    // The next front-end frame runs the first start-up step, faces the
    // first camera, places the player and ends there.
    const vaddr camera = read_u32(fe::camera_records);
    write_u32(camera + 0x2C, 0x12345678);
    // Room 12 differs from the room 29 just requested, so the scene_start arguments below show
    // that the room comes from current_room and not from the request.
    write_u32(fe::current_room, 12);
    frame();
    EXPECT_EQ(read_u32(camera + 0x2C), 0x00080000u);
    EXPECT_EQ(neighbours.count(game::fn::scene_start), 1u);
    EXPECT_EQ(neighbours.last(game::fn::scene_start).words({"room", "scene", "slot", "hook", "argument"}),
              (std::vector<uint32_t>{12, 1, 0, 0, 0}))
        << "scene 1 of the current room";
    EXPECT_EQ(read_u8(fe::place_request), 0u);
    // One load request means that exactly one start-up step ran in this frame, the one that reads
    // the first slot.
    EXPECT_EQ(neighbours.count(game::fn::load_request), 1u);
    EXPECT_EQ(neighbours.count(game::fn::sound_post_request), 0u);
}

TEST_F(FrontEndStart, TheQuitFromPauseLeavesOnePlayerAndTheFrontEndStartsOverInTheMenuRoom) {
    started();
    neighbours.fake_all(game::fn::sound_positional_reset, game::fn::music_setup);
    // The room is asked for only after the request byte is cleared.
    std::vector<uint32_t> request_flag_at_request;
    neighbours.fake(game::fn::func_1501C730, [&](uint8_t*, recomp_context*) {
        request_flag_at_request.push_back(read_u8(fe::mode_request_flag));
    });
    write_u8(fe::mode_request_flag, 1);
    write_u8(fe::screen, 7);
    write_u8(fe::startup_step, 5);
    write_u8(game::pause_state::request, 1);
    // The seeds 0xF0 to 0xF3 match no valid result, so each slot must really be rewritten to its
    // own index.
    for (uint32_t i = 0; i < 4; i++) write_u8(game::match::controller_map + i, static_cast<uint8_t>(0xF0 + i));
    write_u8(game::match::player_count, 6);
    write_u8(game::match::human_count, 3);
    call(game::pause_quit_to_frontend);

    const auto requests = neighbours.calls_to(game::fn::func_1501C730);
    ASSERT_EQ(requests.size(), 1u);
    // The same mode 6 and room 29 that frontend_return asks for, so both ways out of play lead to
    // one place.
    EXPECT_EQ((std::vector<uint32_t>{requests[0].u32("mode"), requests[0].u32("room"), requests[0].u32("entrance"),
                                     requests[0].u32("fourth"), requests[0].u32("fifth")}),
              (std::vector<uint32_t>{6, 29, 0, 0, 1}));
    EXPECT_EQ(request_flag_at_request, std::vector<uint32_t>{0});
    EXPECT_EQ(read_u8(fe::screen), 3u);
    EXPECT_EQ(read_u8(fe::startup_step), 0u);
    EXPECT_EQ(read_u8(game::pause_state::request), 0u);
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(read_u8(game::match::controller_map + i), i) << "slot " << i;
    EXPECT_EQ(neighbours.count(game::fn::sound_positional_reset), 1u);
    EXPECT_EQ(neighbours.count(game::fn::music_setup), 1u);
    EXPECT_EQ(read_u8(game::match::player_count), 1u);
    EXPECT_EQ(read_u8(game::match::human_count), 1u);
}

TEST_F(FrontEndStart, TheReturnFromPlayClearsThePagesStateAndTheFadeClearAsksForUnreadOptions) {
    started();
    // Every field is first given a value other than the one expected, so a clear that went missing
    // would show.
    write_u32(fe::room_timer, 900);
    write_u8(fe::pulse, 0x77);
    write_u8(fe::pulse_falling, 1);
    write_u8(fe::flag, 5);
    write_u8(fe::input_lock, 0);
    call(game::frontend_return);
    EXPECT_EQ(read_u32(fe::room_timer), 0u);
    EXPECT_EQ(read_u8(fe::pulse), 0u);
    EXPECT_EQ(read_u8(fe::pulse_falling), 0u);
    EXPECT_EQ(read_u8(fe::flag), 0u);
    EXPECT_EQ(read_u8(fe::input_lock), 2u);
    EXPECT_EQ(read_u8(fe::place_request), 1u) << "and the return is requested";

    for (const uint8_t loaded : {0, 1}) {
        // Calls from started() and the previous pass would otherwise be counted in this one.
        neighbours.clear_calls();
        write_u8(fe::options_loaded, loaded);
        write_u8(fe::fade_speed, 255);
        write_u8(fe::fade_level, 200);
        call(game::frontend_fade_clear);
        EXPECT_EQ(read_u8(fe::fade_speed), 4u);
        EXPECT_EQ(read_u8(fe::fade_level), 0u);
        // The fade is reset in both passes, but the options are asked for only while they are
        // unread, and then just once.
        EXPECT_EQ(neighbours.count(game::fn::frontend_options_load_request), loaded == 0 ? 1u : 0u);
    }
}

} // namespace
