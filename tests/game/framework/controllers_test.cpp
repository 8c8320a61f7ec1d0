/*
 * Checks the controller code in a simulated memory: pad reading, demo playback, start-up, rumble,
 * the read timer and the save requests served alongside them. A test plants `readings` or global
 * bytes, calls one game routine and then inspects the globals it left and the library calls
 * recorded by `neighbours`. Pad input passes from `readings` through the faked read call into the
 * game's and the menus' pad records, which `game_pad` and `menu_pad` decode. State persists
 * between calls within a test, so table-driven tests replant the values they depend on for each
 * row. Port-indexed data steps by 1 for bytes, 2 for button words, 4 for floats and 6 for pad
 * records.
 */
#include <gtest/gtest.h>

#include <array>

#include "game/frame.h"
#include "game/framework/controllers.h"
#include "game/framework/save_records.h"
#include "game/framework/script_progress.h"
#include "game/host_hooks.h"
#include "game/sections/console_library.h"
#include "support/game_fixture.h"
#include "support/hook_recorder.h"

namespace controllers_test {

using namespace game::pad_state;
using game::vaddr;

// What one port reports in the next read. The defaults describe an idle controller that answered,
// and a nonzero `error` a port that did not.
struct Reading {
    uint16_t buttons = 0;
    int8_t x = 0, y = 0;
    uint8_t error = 0;
};

// Starts with four players on ports 0 to 3 in room 12, so a test changes only the condition it is
// about.
class Controllers : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Player j reads port j until a test maps it elsewhere; port 4 stands for no controller.
        for (uint32_t j = 0; j < 4; ++j) write_u8(port_of_player + j, static_cast<uint8_t>(j));
        write_u8(player_count, 4);
        write_u32(current_room_word, 12);
        // A result of 0 from the library's receive means a message was taken, so the update
        // proceeds without a real serial interface.
        neighbours.fake(game::fn::message_receive_recomp, 0);
        // Plays the library's part by filling four 6-byte records at the address in the first
        // argument register: buttons at 0, stick at 2 and 3, error at 4. It looks at `readings`
        // when called, so a test can change the input between frames.
        neighbours.fake(game::fn::controller_get_read_data_recomp, [this](uint8_t* mem, recomp_context* c) {
            for (uint32_t i = 0; i < 4; ++i) {
                const vaddr r = U32(c->r4) + 6 * i;
                game::write_u16(mem, r, readings[i].buttons);
                game::write_u8(mem, r + 2, static_cast<uint8_t>(readings[i].x));
                game::write_u8(mem, r + 3, static_cast<uint8_t>(readings[i].y));
                game::write_u8(mem, r + 4, readings[i].error);
            }
        });
        // The motor, timer, EEPROM and progress routines are replaced so that tests can count
        // their calls and read their arguments.
        neighbours.fake_all(game::fn::motor_init_recomp, game::fn::motor_stop_recomp, game::fn::motor_start_recomp,
                            game::fn::timer_set_recomp, game::fn::eeprom_probe_recomp, game::fn::game_progress_clear);
    }

    // Runs one controller update and checks on every frame that it returns the address of the pad
    // table.
    void frame() { EXPECT_EQ(U32(call(game::controller_update)), pad_table); }

    struct Pad {
        uint16_t buttons;
        int8_t x, y;
    };
    // Decodes player j's record as gameplay sees it. The stick bytes are cast back to signed, so
    // 0x87 reads as -121.
    Pad game_pad(uint32_t j) {
        return {read_u16(game_pads + 6 * j), static_cast<int8_t>(read_u8(game_pads + 6 * j + 2)),
                static_cast<int8_t>(read_u8(game_pads + 6 * j + 3))};
    }
    // The same layout for the menus' copy, which can differ from the game's during demo playback.
    Pad menu_pad(uint32_t j) {
        return {read_u16(menu_pads + 6 * j), static_cast<int8_t>(read_u8(menu_pads + 6 * j + 2)),
                static_cast<int8_t>(read_u8(menu_pads + 6 * j + 3))};
    }

    std::array<Reading, 4> readings{};
};

// Checks the dead-zone function alone, then its use on both stick axes within a frame.
TEST_F(Controllers, StickDeadZone) {
    // Inputs as far as 7 from centre give 0, and larger ones move 7 toward zero, so the output
    // starts at 1 rather than jumping: 8 gives 1, 127 gives 120 and -128 gives -121.
    const std::pair<int8_t, int8_t> rows[] = {{0, 0}, {7, 0}, {-7, 0}, {8, 1}, {-8, -1}, {127, 120}, {-128, -121}};
    for (auto [in, out] : rows) EXPECT_EQ(game::stick_dead_zone(in), out) << int(in);
    readings[0] = {0, 127, -128, 0};
    frame();
    EXPECT_EQ(game_pad(0).x, 120);
    EXPECT_EQ(game_pad(0).y, -121);
    EXPECT_EQ(menu_pad(0).x, 120);
}

TEST_F(Controllers, AHeldButtonIsPressedInItsFirstFrameOnly) {
    std::vector<uint16_t> game_pressed_seen, menu_pressed_seen;
    // Pressed bits are those down now that were up in the frame before. The third frame holds
    // 0x8001 after 0x8000, so just 0x0001 is new; the release in the fourth frame makes 0x8000
    // count as new again in the fifth.
    for (uint16_t held : {0x8000, 0x8000, 0x8001, 0x0000, 0x8000}) {
        readings[2].buttons = held;
        frame();
        game_pressed_seen.push_back(read_u16(game_pressed + 4));
        menu_pressed_seen.push_back(read_u16(menu_pressed + 4));
    }
    const std::vector<uint16_t> expect{0x8000, 0, 0x0001, 0, 0x8000};
    EXPECT_EQ(game_pressed_seen, expect);
    EXPECT_EQ(menu_pressed_seen, expect);
    // The fifth frame saw 0x8000, but this word holds the fourth frame's 0.
    EXPECT_EQ(read_u16(buttons_before + 4), 0u) << "the buttons as they stood before the last read";
}

TEST_F(Controllers, InjectedButtonsLastOneFrame) {
    readings[1].buttons = 0x0001;
    // Injected bits are merged with the live ones, 0x0001 | 0x0200 = 0x0201, and the word is
    // cleared by the same frame; otherwise the button would stay down.
    write_u16(injected + 2, 0x0200);
    frame();
    EXPECT_EQ(game_pad(1).buttons, 0x0201);
    EXPECT_EQ(read_u16(injected + 2), 0u);
    frame();
    EXPECT_EQ(game_pad(1).buttons, 0x0001);
}

// Which players get input depends on the player count, the room, the port map and the port's error
// byte. An unserved player must read as idle, with neither buttons nor stick.
TEST_F(Controllers, PlayerSlotsByCountRoomAndPort) {
    // All ports send the same input, so a served slot shows 0x0010 and 20 - 7 = 13, and an
    // unserved one shows zeros.
    for (auto& r : readings) r = {0x0010, 20, 20, 0};
    struct Case {
        const char* what;
        uint32_t room;
        int8_t count;
        uint8_t port3;
        uint8_t error2;
        std::array<bool, 4> served;
    } cases[] = {
        {"one player", 12, 1, 3, 0, {true, false, false, false}},
        {"front end serves four", 29, 1, 3, 0, {true, true, true, true}},
        {"a count above 4 reads as 4", 12, 9, 3, 0, {true, true, true, true}},
        {"port 4: no controller", 12, 4, 4, 0, {true, true, true, false}},
        {"a port that did not answer", 12, 4, 3, 1, {true, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All the varying inputs are rewritten for each case, since the previous case's values
        // would otherwise remain.
        write_u32(current_room_word, c.room);
        write_u8(player_count, static_cast<uint8_t>(c.count));
        write_u8(port_of_player + 3, c.port3);
        readings[2].error = c.error2;
        frame();
        for (uint32_t j = 0; j < 4; ++j) {
            EXPECT_EQ(game_pad(j).buttons, c.served[j] ? 0x0010 : 0) << j;
            EXPECT_EQ(game_pad(j).x, c.served[j] ? 13 : 0) << j;
        }
        // One bit per port that answered, whatever the player count: a single player still gives
        // 0x0F, while an error on port 2 clears bit 2 and leaves 0x0B.
        EXPECT_EQ(read_u8(connected), c.error2 ? 0x0B : 0x0F);
        EXPECT_EQ(read_u8(controller_read_done), 1);
    }
}

// A demo record supplies player 0's game buttons and stick and the frame's tick count, while the
// menus still follow the live pad.
TEST_F(Controllers, DemoPlaybackReplacesPlayerZerosGameInputOnly) {
    const vaddr table = 0x80300000;
    write_u32(demo_table, table);
    // Two 6-byte records: signed stick x and y, a 16-bit tick count, then the buttons. The first
    // is x 30, y -10 (0xF6), 3 ticks and buttons 0x8000; the second lasts 5 ticks.
    write_bytes(table, {30, 0xF6, 0, 3, 0x80, 0x00, 0, 0, 0, 5, 0, 0});
    write_u8(frontend_screens + 1, 2);
    write_u32(frame_ticks_word, 2);
    readings[0] = {0x1001, 50, 3, 0};
    readings[1] = {0, 5, 100, 0};
    frame();
    // From the live 0x1001 just the 0x1000 bit passes through, joined to the recorded 0x8000; the
    // live 0x0001 is dropped.
    EXPECT_EQ(game_pad(0).buttons, 0x9000) << "recorded buttons and the live start button";
    EXPECT_EQ(game_pad(0).x, 30);
    EXPECT_EQ(game_pad(0).y, -10) << "recorded, no dead zone";
    EXPECT_EQ(menu_pad(0).x, 43) << "the menus keep the live stick with the dead zone";
    EXPECT_EQ(game_pad(1).y, 100) << "other players keep their sticks without the dead zone";
    // The recorded 3 ticks replace the live 2, so the game advances by the time step of the
    // recording.
    EXPECT_EQ(read_u32(frame_ticks_word), 3u);
    EXPECT_EQ(read_u8(demo_surplus), 3) << "the next record lasts 5 ticks";
    EXPECT_EQ(read_u32(demo_index), 1u);
    // The index stops at the last record, which repeats with no surplus.
    write_u32(demo_index, 499);
    // Index 499 is the last record. It gets a duration of 1, and the index must stay at 499
    // instead of stepping past the table.
    write_bytes(table + 6 * 499, {0, 0});
    write_u16(table + 6 * 499 + 2, 1);
    frame();
    EXPECT_EQ(read_u32(demo_index), 499u);
    EXPECT_EQ(read_u8(demo_surplus), 0);
}

// Start-up tries the controller initialisation up to the third attempt here, then counts usable
// ports, looks for rumble paks on them and resets the state left from before.
TEST_F(Controllers, StartUpRetriesAndFindsRumblePaks) {
    int inits = 0;
    std::vector<std::string> order;
    // Only the last try finds the controllers: ports 0, 1 and 3, port 3
    // reporting an error.
    neighbours.fake(game::fn::controller_init_recomp, [&](uint8_t* mem, recomp_context* c) {
        order.push_back("init");
        const test::DeclaredCall received = neighbours.last(game::fn::controller_init_recomp);
        // The first two tries return 1 with empty records; the third returns 0 with data filled
        // in.
        const bool found = ++inits == 3;
        const vaddr records = received.address("status");
        for (uint32_t port : {0u, 1u}) {
            game::write_u16(mem, records + 4 * port, found ? 0x0005 : 0);
            game::write_u8(mem, records + 4 * port + 2, found ? 1 : 0);
        }
        // Port 3 is present in the pattern 0b1011 but carries an error in byte 3 of its 4-byte
        // record, so it must be left out of the count, the connected bits and the pak queries.
        game::write_u8(mem, records + 12 + 3, found ? 0x08 : 0);
        game::write_u8(mem, received.address("pattern"), found ? 0b1011 : 0);
        c->r2 = found ? 0 : 1;
    });
    // The recorded order shows that the serial message queue is ensured once, after the first
    // failed try and before the second.
    test::HookRecorder si(game::hooks::ensure_si_message_queue, [&](uint8_t*, recomp_context*) { order.push_back("si"); });
    std::vector<uint32_t> queried;
    test::HookRecorder pak(game::hooks::controller_pak_query, [&](uint8_t*, recomp_context* c) {
        queried.push_back(U32(c->r6));
        // The query answers 10 for port 1 and 0 for port 0, and of the two just port 1 ends up
        // marked as having a rumble pak.
        c->r2 = U32(c->r6) == 1 ? 10 : 0;
    });
    // Stale values from an earlier run: a pak on port 2, which is no longer connected, and
    // injected buttons. Start-up must clear both.
    write_u8(rumble_present + 2, 1);
    write_u16(injected, 7);
    call(game::controller_start);
    EXPECT_EQ(order, (std::vector<std::string>{"init", "si", "init", "init"}));
    EXPECT_EQ(read_u32(controller_count), 2u);
    EXPECT_EQ(read_u8(connected), 0b0011);
    EXPECT_EQ(queried, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(read_u8(rumble_present + 1), 1);
    EXPECT_EQ(read_u8(rumble_present + 0), 0);
    EXPECT_EQ(read_u8(rumble_present + 2), 0) << "cleared at start-up";
    // A new pak gets the rest pattern, 1 on and 1 off, hence a period of 2.
    EXPECT_EQ(read_f32(rumble_period + 4), 2.0f);
    EXPECT_EQ(read_u16(injected), 0u);
    EXPECT_EQ(read_u8(controllers_started), 1);
    // Motor records are 104 bytes apart, so this is port 1's.
    EXPECT_EQ(neighbours.calls_to(game::fn::motor_init_recomp).at(0).address("pack"), motor_records + 104);
    for (const auto& init : neighbours.calls_to(game::fn::controller_init_recomp)) {
        // The tries share one queue and one status array; the pattern byte lives elsewhere, so
        // writing it cannot overwrite the first port record.
        EXPECT_EQ(init.address("queue"), controller_queue);
        EXPECT_EQ(init.address("status"), status) << "the port records";
        EXPECT_NE(init.address("pattern"), status);
    }
}

TEST_F(Controllers, QueueSetUpFillsThePadTable) {
    neighbours.fake(game::fn::message_queue_create_recomp, 0);
    neighbours.fake(game::fn::event_message_set_recomp, 0);
    enter(0x15007644, game::func_15007644);  // the real routine, not a fake
    EXPECT_EQ(U32(call(game::controller_queue_setup)), pad_table);
    // The table holds pointers to the four game pad records, 6 bytes apart.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(read_u32(pad_table + 4 * i), game_pads + 6 * i);
    EXPECT_EQ(neighbours.calls_to(game::fn::event_message_set_recomp)[0].u32("event"), 5u) << "the serial-interface event";
    const auto queue = neighbours.last(game::fn::message_queue_create_recomp);
    EXPECT_EQ((std::array{queue.address("queue"), queue.address("messages")}), (std::array{controller_queue, queue_slots}));
    EXPECT_EQ(queue.u32("count"), 8u);
}

// A requested strength and the on and off times it must turn into.
struct StrengthRow {
    uint32_t strength;
    float on, off;
};

// With a spread of 0.11, k = ((s - 1) x 0.11) x 5 rounds otherwise than
// (s - 1) x (0.11 x 5) or ((s - 1) x 5) x 0.11 for strengths 4 and 7.
TEST_F(Controllers, RumbleStrengthsBecomePulsePatterns) {
    // The sums are compared exactly, so the order of the multiplications matters. On is 2 + k and
    // off is 7 - k: strength 4 gives k of about 1.65, so 3.65 on and 5.35 off.
    write_f32(strength_spread, 0.11f);
    write_u8(rumble_present + 2, 1);
    // Player 1 is mapped to port 2, which shows that the results are stored by port: byte offset 2
    // and float offset 8.
    write_u8(port_of_player + 1, 2);
    // Strengths from 8 up run without a pause (20 on, 0 off), and 0 never runs (0 on, 99 off).
    const StrengthRow rows[] = {{200, 20, 0},
                                {8, 20, 0},
                                {0, 0, 99},
                                {1, 2, 7},
                                {4, 1.64999986f + 2.0f, 7.0f - 1.64999986f},
                                {7, 3.29999971f + 2.0f, 7.0f - 3.29999971f}};
    for (const StrengthRow& r : rows) {
        SCOPED_TRACE(r.strength);
        // Cleared for each row so that the 1 expected below comes from this call.
        write_u8(rumble_request + 2, 0);
        call(game::rumble_pulse_set, 1, r.strength);
        EXPECT_EQ(read_u8(rumble_request + 2), 1);
        EXPECT_EQ(read_f32(rumble_on + 8), r.on);
        EXPECT_EQ(read_f32(rumble_off + 8), r.off);
        EXPECT_EQ(read_f32(rumble_period + 8), r.on + r.off);
    }
    // No pak, or no port: nothing changes.
    write_u8(rumble_request + 0, 0);
    call(game::rumble_pulse_set, 0, 5);
    EXPECT_EQ(read_u8(rumble_request + 0), 0);
    // Port 4 lies outside the four-entry rumble arrays. These two calls have no check after them;
    // they just have to return.
    write_u8(port_of_player + 3, 4);
    call(game::rumble_pulse_set, 3, 5);
    call(game::rumble_stop, 3);
}

// On 1.0 and off 1.5: the motor runs while the phase is below the on time
// (a phase equal to it stops it) and the phase wraps past on + off (a phase
// equal to the period does not wrap).
TEST_F(Controllers, PulseRunsTheMotorWhileThePhaseIsBelowTheOnTime) {
    write_u8(rumble_present, 1);
    call(game::rumble_pulse_start, 0, game::float_bits(1.0f), game::float_bits(1.5f));
    EXPECT_EQ(read_f32(rumble_period), 2.5f);
    write_f32(frame_time, 0.5f);
    std::vector<float> phases;
    std::vector<int> running;
    // Each update adds 0.5 to the phase. On the sixth, 2.5 + 0.5 = 3.0 exceeds the period of 2.5
    // and wraps to 0.5, which starts the motor a second time.
    for (int i = 0; i < 7; ++i) {
        call(game::rumble_update);
        phases.push_back(read_f32(rumble_phase));
        running.push_back(read_u8(rumble_running));
    }
    EXPECT_EQ(phases, (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 0.5f, 1.0f}));
    EXPECT_EQ(running, (std::vector<int>{1, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(neighbours.count(game::fn::motor_start_recomp), 2u);
    // A pattern of no length does not hang the frame.
    call(game::rumble_pulse_start, 0, game::float_bits(0.0f), game::float_bits(0.0f));
    // With a period of 0, taking the period off again and again would never bring the phase down,
    // so the test passes by returning.
    call(game::rumble_update);
}

TEST_F(Controllers, StopRequestStopsOnceAndHoldFreezes) {
    for (uint32_t p = 0; p < 2; ++p) {
        write_u8(rumble_present + p, 1);
        write_u8(rumble_request + p, 1);
        write_u8(rumble_running + p, 1);
        write_f32(rumble_period + 4 * p, 2.0f);
        write_f32(rumble_on + 4 * p, 1.0f);
    }
    // A step of 1.5 would carry the phase beyond the on time of 1.0 and stop the motors, so a
    // motor still running proves that the hold took effect.
    write_f32(frame_time, 1.5f);
    write_u8(game::pad_state::rumble_hold, 1);  // paused: frozen as they are
    call(game::rumble_update);
    EXPECT_EQ(read_u8(rumble_running), 1);
    EXPECT_EQ(neighbours.count(game::fn::motor_stop_recomp), 0u);
    // The hold byte is still set, so this also shows that a stop request acts during a pause and
    // reaches both ports.
    write_u8(rumble_stop_request, 1);
    call(game::rumble_update);
    EXPECT_EQ(read_u8(rumble_running), 0);
    EXPECT_EQ(read_u8(rumble_request + 1), 0);
    EXPECT_EQ(neighbours.count(game::fn::motor_stop_recomp), 2u);
    EXPECT_EQ(read_u8(rumble_stop_request), 0) << "one-shot";
}

// A pak found again starts from the rest pattern with its motor stopped; a
// pak that was there all along keeps its pattern.
TEST_F(Controllers, ReprobeFindsANewPakAndDropsAMissingOne) {
    // Gives a port a running motor and a pattern unlike the rest pattern, so that a reset and an
    // untouched port can be told apart.
    const auto plant = [this](uint32_t port, uint8_t request, float phase, float on, float off) {
        write_u8(rumble_request + port, request);
        write_u8(rumble_previous + port, 1);
        write_u8(rumble_running + port, 1);
        write_f32(rumble_phase + 4 * port, phase);
        write_f32(rumble_on + 4 * port, on);
        write_f32(rumble_off + 4 * port, off);
        write_f32(rumble_period + 4 * port, on + off);
    };
    // Port 0 has leftover pattern data but no pak marked, so finding one there counts as new.
    plant(0, 1, 0.75f, 3.0f, 4.5f);
    write_u8(rumble_present + 1, 1);
    write_u8(rumble_present + 2, 1);
    plant(2, 7, 0.75f, 3.0f, 4.5f);  // a request that leaves the motor as it is
    neighbours.fake(game::fn::motor_init_recomp, [this](uint8_t*, recomp_context* c) {
        const uint32_t channel = neighbours.last(game::fn::motor_init_recomp).u32("channel");
        // A nonzero result means no pak: ports 1 and 3 fail, 0 and 2 succeed. Port 1 is thus
        // dropped, port 0 gained and port 2 kept.
        c->r2 = channel == 1 || channel == 3 ? 1 : 0;
    });
    write_u8(rumble_reprobe, 1);
    call(game::rumble_update);
    EXPECT_EQ((std::array{read_u8(rumble_present), read_u8(rumble_present + 1), read_u8(rumble_present + 2),
                          read_u8(rumble_present + 3)}),
              (std::array<uint8_t, 4>{1, 0, 1, 0}));
    EXPECT_EQ((std::array{read_u8(rumble_request), read_u8(rumble_previous), read_u8(rumble_running)}),
              (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ((std::array{read_f32(rumble_phase), read_f32(rumble_on), read_f32(rumble_off), read_f32(rumble_period)}),
              (std::array{0.0f, 1.0f, 1.0f, 2.0f}));
    EXPECT_EQ((std::array{read_f32(rumble_phase + 8), read_f32(rumble_on + 8), read_f32(rumble_off + 8)}),
              (std::array{0.75f, 3.0f, 4.5f}));
    EXPECT_EQ(read_u8(rumble_running + 2), 1);
    const auto stops = neighbours.calls_to(game::fn::motor_stop_recomp);
    // Exactly one stop, for port 0's new pak; neither the dropped port 1 nor the kept port 2 gets
    // one.
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].address("pack"), motor_records);
    EXPECT_EQ(read_u8(rumble_reprobe), 0);
}

// Each of the hold bytes freezes a pulse as it stands for the frame; the two
// stop bytes first stop the motor and drop the request, and are one-shot.
TEST_F(Controllers, EveryHoldByteFreezesThePulse) {
    // A byte that holds the pulse, and whether it also stops the motor.
    struct Row {
        vaddr byte;
        bool stops;
    };
    const Row rows[] = {{rumble_hold, false},
                        {rumble_hold + 1, false},
                        {rumble_hold + 2, false},
                        {rumble_stop_request, true},
                        {rumble_stop_byte, true}};
    write_f32(frame_time, 1.5f);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.byte);
        // Clears all five bytes first, so the effect seen belongs to the one set below.
        for (const Row& other : rows) write_u8(other.byte, 0);
        write_u8(rumble_present, 1);
        write_u8(rumble_request, 1);
        write_u8(rumble_previous, 1);
        write_u8(rumble_running, 1);
        // Without the freeze the phase would become 0.25 + 1.5 = 1.75, past the on time of 1.0.
        write_f32(rumble_phase, 0.25f);
        write_f32(rumble_on, 1.0f);
        write_f32(rumble_period, 2.0f);
        write_u8(r.byte, 1);
        neighbours.clear_calls();
        call(game::rumble_update);
        EXPECT_EQ(read_f32(rumble_phase), 0.25f) << "frozen";
        EXPECT_EQ(read_u8(rumble_previous), 1);
        EXPECT_EQ(read_u8(rumble_request), r.stops ? 0 : 1);
        EXPECT_EQ(read_u8(rumble_running), r.stops ? 0 : 1);
        EXPECT_EQ(neighbours.count(game::fn::motor_stop_recomp), r.stops ? 1u : 0u);
        EXPECT_EQ(neighbours.count(game::fn::motor_start_recomp), 0u);
        // Stop bytes clear themselves; the hold bytes stay set until something else clears them.
        EXPECT_EQ(read_u8(r.byte), r.stops ? 0 : 1);
    }
}

TEST_F(Controllers, TimerArmsOnceAReadIsDone) {
    write_u64(count_rate, 46875000);
    // This is the flag a finished `controller_update` leaves set. The second start call below must
    // arm nothing, as one read allows one timer.
    write_u8(controller_read_done, 1);
    call(game::controller_timer_start);
    call(game::controller_timer_start);
    const auto arms = neighbours.calls_to(game::fn::timer_set_recomp);
    ASSERT_EQ(arms.size(), 1u);
    EXPECT_EQ(arms[0].address("timer"), controller_timer);
    // The division drops the fraction: 46875000 x 25 / 1000000 = 1171.875 becomes 1171 counts.
    EXPECT_EQ(arms[0].u32("countdown_low"), 46875000ull * 25 / 1000000) << "25 microseconds";
    EXPECT_EQ(arms[0].address("queue"), scheduler_queue);
    EXPECT_EQ(arms[0].u32("message"), 6u);
}

// Requests must still finish when there is nowhere to save, or the request byte would stay
// pending. The codes follow the routine list of the next test: a slot read (1) clears the progress
// instead, a settings load (4) falls back on defaults, and the saves (2 and 7) do nothing more.
TEST_F(Controllers, WithoutAnEepromRequestsAreDroppedAtOnce) {
    const vaddr entries = 0x80310000;
    write_u32(game::save_data::mp_settings_ptr, entries);
    struct Case {
        int8_t code;
        bool reset, defaults;
    } cases[] = {{1, true, false}, {2, false, false}, {4, false, true}, {7, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        neighbours.clear_calls();
        // Zeroed for each case, so the 3 read back can come just from the defaults written for
        // code 4.
        write_u8(entries + 1, 0);
        write_u8(game::save_data::save_request_byte, static_cast<uint8_t>(c.code));
        call(game::func_1501C57C);
        EXPECT_EQ(read_u8(game::save_data::save_request_byte), 0);
        EXPECT_EQ(neighbours.count(game::fn::eeprom_probe_recomp), 1u) << "probed again at each request";
        EXPECT_EQ(neighbours.count(game::fn::game_progress_clear), c.reset ? 1u : 0u);
        EXPECT_EQ(read_u8(entries + 1), c.defaults ? 3 : 0);
    }
}

// With the 16 Kbit EEPROM each request code runs its routine, with the
// slot where the routine takes one, then the request is done.
TEST_F(Controllers, WithTheEepromEachRequestRunsItsRoutine) {
    // In order of request code, so code 1 is the first entry and code 7 the last.
    const std::array<game::vaddr, 7> routines = {
        game::fn::save_slot_read.address,     game::fn::save_slot_write.address,       game::fn::save_slot_erase.address,
        game::fn::mode_settings_load.address, game::fn::mode_settings_save.address,    game::fn::frontend_options_load.address,
        game::fn::frontend_options_save.address};
    for (const game::vaddr r : routines) neighbours.fake(r, 0);
    neighbours.fake(game::fn::eeprom_write_save, 0u);
    // A probe result already stored as 2 means the EEPROM is known, so no new probe is made.
    write_u8(eeprom_probe_result, 2);
    write_u8(game::save_data::save_request_slot, 2);
    // Code 8 lies past the list: no routine runs, yet the request byte is still cleared.
    for (int8_t code = 1; code <= 8; code++) {
        SCOPED_TRACE(int(code));
        neighbours.clear_calls();
        write_u8(game::save_data::save_request_byte, static_cast<uint8_t>(code));
        call(game::func_1501C57C);
        EXPECT_EQ(read_u8(game::save_data::save_request_byte), 0);
        EXPECT_EQ(neighbours.count(game::fn::eeprom_probe_recomp), 0u) << "the kept probe stands";
        for (size_t k = 0; k < routines.size(); k++) {
            const auto calls = neighbours.calls_to(routines[k]);
            ASSERT_EQ(calls.size(), k + 1 == static_cast<size_t>(code) ? 1u : 0u) << k;
            // The first three routines take a save slot, compared here in the low byte of the
            // first argument.
            if (k < 3 && !calls.empty()) {
                EXPECT_EQ(calls[0].args[0] & 0xFF, 2u) << "the slot";
            }
        }
    }
}

} // namespace controllers_test
