#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "osemu/callbacks.h"
#include "osemu/clock.h"
#include "osemu/controllers.h"
#include "osemu/messages.h"
#include "osemu/threads.h"
#include "recomp/console_library.h"
#include "support/console_fixture.h"
#include "support/manual_clock.h"

namespace console_library_test {

constexpr gpr untouched = 0x0123456789ABCDEFull;

gpr sign_extended(uint32_t value) {
    return (gpr)(int64_t)(int32_t)value;
}

class ConsoleLibrary : public test::ConsoleFixture {
protected:
    // Runs a replacement with a0-a3 as given and r2/r3 holding a marker.
    void run(recomp_func_t* func, uint64_t a0 = 0, uint64_t a1 = 0, uint64_t a2 = 0, uint64_t a3 = 0) {
        ctx.r4 = a0;
        ctx.r5 = a1;
        ctx.r6 = a2;
        ctx.r7 = a3;
        ctx.r2 = untouched;
        ctx.r3 = untouched;
        func(rdram, &ctx);
    }

    void expect_pair(uint64_t value) {
        EXPECT_EQ(ctx.r2, sign_extended((uint32_t)(value >> 32)));
        EXPECT_EQ(ctx.r3, sign_extended((uint32_t)value));
    }
};

// 64-bit operands arrive as high:low pairs in a0:a1 and a2:a3; the result
// leaves as a pair in r2:r3, each half sign-extended.
TEST_F(ConsoleLibrary, SixtyFourBitHelpers) {
    constexpr uint64_t min = 0x8000000000000000ull;
    const struct Case {
        const char* name;
        recomp_func_t* func;
        uint64_t left, right, result;
    } cases[] = {
        {"signed divide", int64_div_recomp, (uint64_t)-7, 2, (uint64_t)-3},
        {"signed divide by zero", int64_div_recomp, 5, 0, (uint64_t)-1},
        {"most negative over -1", int64_div_recomp, min, (uint64_t)-1, min},
        {"multiply keeps the low half", int64_mul_recomp, 0x100000001ull, 0xFFFFFFFF00000003ull, 0xFFFFFFFF00000003ull * 0x100000001ull},
        {"unsigned divide", __ull_div_recomp, 0xFFFFFFFFFFFFFFFEull, 2, 0x7FFFFFFFFFFFFFFFull},
        {"unsigned divide by zero", __ull_div_recomp, 9, 0, ~0ull},
        {"unsigned remainder", __ull_rem_recomp, 0x1234567890ull, 0x100000000ull, 0x34567890ull},
        {"unsigned remainder by zero", __ull_rem_recomp, 0x1234567890ull, 0, 0x1234567890ull},
        {"left shift by 64 is by 0", int64_shift_left_recomp, 0x80000001ull, 64, 0x80000001ull},
        {"left shift by 33", int64_shift_left_recomp, 0x80000001ull, 33, 0x0000000200000000ull},
        {"right shift by 65 is by 1", __ull_rshift_recomp, 0x8000000000000002ull, 65, 0x4000000000000001ull},
        {"right shift is logical", __ull_rshift_recomp, 0x8000000000000000ull, 63, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.func, c.left >> 32, (uint32_t)c.left, c.right >> 32, (uint32_t)c.right);
        expect_pair(c.result);
    }
}

TEST_F(ConsoleLibrary, SixtyFourBitConversions) {
    ctx.r4 = 0xFFFFFFFF;
    ctx.r5 = 0xFFFFFFFE;
    int64_to_float_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.f0.fl, -2.0f);
    uint64_to_float_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.f0.fl, 18446744073709551616.0f);
    ctx.r4 = 0x80000000;
    ctx.r5 = 0x00000001;
    uint64_to_double_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.f0.d, 9223372036854775808.0);

    const struct {
        float value;
        uint64_t result;
    } conversions[] = {{-1.75f, (uint64_t)-1}, {4294967296.0f, 0x100000000ull}, {NAN, 0x8000000000000000ull}};
    for (const auto& c : conversions) {
        SCOPED_TRACE(c.value);
        ctx.f12.fl = c.value;
        float_to_int64_recomp(rdram, &ctx);
        expect_pair(c.result);
    }
}

// Functions without a result leave r2 alone; the two that hand back the
// previous interrupt state give that of a console with every interrupt
// enabled, which the game only hands back to them.
TEST_F(ConsoleLibrary, ReplacementsWithoutAResultLeaveR2) {
    recomp_func_t* const funcs[] = {
        restore_interrupts_recomp, dcache_writeback_recomp,    dcache_invalidate_recomp, dcache_writeback_all_recomp,
        icache_invalidate_recomp,  console_init_common_recomp, noop_stub_recomp,         vi_manager_create_recomp,
    };
    for (recomp_func_t* func : funcs) {
        run(func, 1, 2, 3, 4);
        EXPECT_EQ(ctx.r2, untouched);
    }
    const struct {
        recomp_func_t* func;
        uint64_t a0;
        gpr r2;
    } constants[] = {
        {zero_stub_recomp, 0, 0},
        {disable_interrupts_recomp, 0, 1},
        {set_interrupt_mask_recomp, 0x1, 0x3FFF01},
        {fpu_set_control_recomp, 0x01000000, 0},
        {get_memory_size_recomp, 0, 0x800000},
        {ai_set_frequency_recomp, 0x80005622, 0x80005622}, // the request itself, zero-extended
        {ai_get_status_recomp, 0, 0},
        {virtual_to_physical_recomp, sign_extended(0x80123456), 0x00123456},
    };
    for (const auto& c : constants) {
        run(c.func, c.a0);
        EXPECT_EQ(ctx.r2, c.r2);
    }
}

TEST_F(ConsoleLibrary, CountIsZeroExtendedAndTimeIsARegisterPair) {
    test::ManualClock clock;
    osemu::set_host_clock(&clock);
    clock.advance(std::chrono::seconds(46));
    run(clock_get_count_recomp);
    EXPECT_GE(ctx.r2, 0x80000000u);
    EXPECT_EQ(ctx.r2, (uint32_t)osemu::get_count());

    run(clock_set_time_recomp, 0x00000001, sign_extended(0x80000000));
    run(clock_get_time_recomp);
    EXPECT_EQ(ctx.r2, 1u);
    EXPECT_EQ(ctx.r3, 0xFFFFFFFF80000000ull);
    osemu::set_host_clock(nullptr);
}

// The countdown is the aligned pair a2:a3; a1 is padding. The interval pair,
// the queue and the message are the stack words at sp+0x10 to sp+0x1C.
TEST_F(ConsoleLibrary, TimerSetTakesA2A3AndFourStackWords) {
    test::ManualClock clock;
    osemu::set_host_clock(&clock);
    constexpr game::vaddr timer = 0x80200000;
    const game::vaddr sp = (game::vaddr)ctx.r29;
    write_u32(sp + 0x10, 0x00000002);
    write_u32(sp + 0x14, 0x00000300);
    write_u32(sp + 0x18, 0x80201000);
    write_u32(sp + 0x1C, 0xCAFE);
    const uint64_t count = osemu::get_count();
    run(timer_set_recomp, sign_extended(timer), 0xDEAD, 0x00000001, 0x00000040);
    EXPECT_EQ(ctx.r2, 0u);
    // The timer record keeps its 64-bit fields as host integers, low word first.
    auto host_u64 = [&](game::vaddr at) { return (uint64_t)read_u32(at) | (uint64_t)read_u32(at + 4) << 32; };
    EXPECT_EQ(host_u64(timer + 0x10) - count, 0x100000040ull);
    EXPECT_EQ(host_u64(timer + 0x08), 0x200000300ull);
    EXPECT_EQ(read_u32(timer + 0x18), 0x80201000u);
    EXPECT_EQ(read_u32(timer + 0x1C), 0xCAFEu);
    run(timer_stop_recomp, sign_extended(timer));
    EXPECT_EQ(ctx.r2, 0u);
    osemu::set_host_clock(nullptr);
}

TEST_F(ConsoleLibrary, QueueResultsAreSignExtended) {
    constexpr game::vaddr queue = 0x80300000;
    constexpr game::vaddr slots = 0x80300100;
    constexpr game::vaddr out = 0x80300200;
    osemu::mark_game_thread(); // a send from elsewhere would be posted, not stored
    osemu::drain_external_messages();
    run(message_queue_create_recomp, sign_extended(queue), sign_extended(slots), 1);
    run(message_receive_recomp, sign_extended(queue), sign_extended(out), 0);
    EXPECT_EQ(ctx.r2, ~0ull);
    run(message_send_recomp, sign_extended(queue), 0x11, 0);
    EXPECT_EQ(ctx.r2, 0u);
    run(message_jam_recomp, sign_extended(queue), 0x22, 0);
    EXPECT_EQ(ctx.r2, ~0ull);
    write_u32(out, 0x5555);
    run(message_receive_recomp, sign_extended(queue), 0, 0);
    EXPECT_EQ(ctx.r2, 0u);
    EXPECT_EQ(read_u32(out), 0x5555u);
    run(message_receive_recomp, sign_extended(queue), sign_extended(out), 0);
    EXPECT_EQ(ctx.r2, ~0ull);
}

bool pad_input(uint32_t controller, uint16_t* buttons, float* x, float* y) {
    if (controller == 2) {
        return false;
    }
    *buttons = (uint16_t)(0x1000 * (controller + 1) + 0x21);
    *x = controller == 0 ? -1.0f : 0.0f;
    *y = controller == 0 ? 1.0f : 0.0f;
    return true;
}

// A pad the service reports is written: a present one whole, an absent one
// its error byte only (the game counts a port whose error byte is not 0 as
// empty), its other bytes as they were. A port beyond the polled count is
// not touched.
TEST_F(ConsoleLibrary, ReadDataWritesPresentPadsAndTheErrorOfAbsentOnes) {
    osemu::InputCallbacks input;
    input.get_input = pad_input;
    osemu::set_callbacks({}, {}, {}, input, {}, {}, {}, {});
    constexpr game::vaddr pads = 0x80400002; // pad records are halfword aligned
    const auto fill = [&] {
        for (uint32_t i = 0; i < 24; i++) {
            write_u8(pads + i, 0xEE);
        }
    };
    fill();
    run(controller_set_channels_recomp, 0x104); // only the low byte counts
    EXPECT_EQ(ctx.r2, 0u);
    run(controller_get_read_data_recomp, sign_extended(pads));
    EXPECT_EQ(ctx.r2, untouched);
    const osemu::ConsoleStick corner = osemu::stick_to_console(-1.0f, 1.0f);
    EXPECT_EQ(read_u16(pads), 0x1021);
    EXPECT_EQ((int8_t)read_u8(pads + 2), corner.x);
    EXPECT_EQ((int8_t)read_u8(pads + 3), corner.y);
    EXPECT_EQ(read_u8(pads + 4), 0);
    EXPECT_EQ(read_u8(pads + 5), 0xEE);
    EXPECT_EQ(read_u16(pads + 6), 0x2021);
    for (uint32_t i = 12; i < 16; i++) {
        EXPECT_EQ(read_u8(pads + i), 0xEE) << "pad 2's byte " << i - 12;
    }
    EXPECT_EQ(read_u8(pads + 16), 8) << "pad 2 answered no controller";
    EXPECT_EQ(read_u8(pads + 17), 0xEE);
    EXPECT_EQ(read_u16(pads + 18), 0x4021);
    EXPECT_EQ(read_u8(pads + 22), 0);

    fill();
    run(controller_set_channels_recomp, 2);
    run(controller_get_read_data_recomp, sign_extended(pads));
    EXPECT_EQ(read_u16(pads + 6), 0x2021);
    for (uint32_t i = 12; i < 24; i++) {
        EXPECT_EQ(read_u8(pads + i), 0xEE) << "ports 2 and 3 are not polled: byte " << i;
    }
    osemu::set_callbacks({}, {}, {}, {}, {}, {}, {}, {});
}

// Port 2 alone holds a controller, with a rumble pak in it.
osemu::ConnectedDeviceInfo controller_on_port_2(uint32_t port) {
    return port == 2 ? osemu::ConnectedDeviceInfo{1, 1} : osemu::ConnectedDeviceInfo{0, 0};
}

std::vector<std::pair<uint32_t, bool>> rumbles;
void record_rumble(uint32_t port, bool on) { rumbles.emplace_back(port, on); }

const int16_t* queued_samples = nullptr;
uint32_t queued_count = 0;
void record_samples(int16_t* samples, uint32_t count) {
    queued_samples = samples;
    queued_count = count;
}

// Each word reaches its service in its own place: the presence byte lands at
// a1 between untouched neighbours and the status records at a2; the rumble
// record is a1 and its port a2; the sound buffer a0 and its size a1.
TEST_F(ConsoleLibrary, ControllerRumbleAndSoundCallsHandEachWordToItsService) {
    osemu::InputCallbacks input;
    input.get_connected_device_info = controller_on_port_2;
    input.set_rumble = record_rumble;
    osemu::AudioCallbacks audio;
    audio.queue_samples = record_samples;
    osemu::set_callbacks({}, {}, audio, input, {}, {}, {}, {});
    constexpr game::vaddr queue = 0x80400200, presence = 0x80400011, status = 0x80400100, pak = 0x80400300;
    write_bytes(presence - 1, {0xEE, 0xEE, 0xEE});
    for (uint32_t i = 0; i < 16; i++) {
        write_u8(status + i, 0xEE);
    }

    run(controller_init_recomp, sign_extended(queue), sign_extended(presence), sign_extended(status));
    EXPECT_EQ(ctx.r2, 0u);
    EXPECT_EQ(read_u8(presence), 1u << 2);
    EXPECT_EQ(read_u8(presence - 1), 0xEE);
    EXPECT_EQ(read_u8(presence + 1), 0xEE);
    EXPECT_EQ(read_u16(status + 8), 5u) << "port 2: a standard controller";
    EXPECT_EQ(read_u8(status + 10), 1u) << "with something in its slot";
    EXPECT_EQ(read_u8(status + 11), 0u);
    EXPECT_EQ(read_u8(status + 3), 8u) << "port 0 answers nothing";

    run(motor_init_recomp, sign_extended(queue), sign_extended(pak), 2);
    EXPECT_EQ(ctx.r2, 0u);
    EXPECT_EQ(read_u32(pak), 8u) << "a rumble motor set up";
    EXPECT_EQ(read_u32(pak + 4), queue);
    EXPECT_EQ(read_u32(pak + 8), 2u);
    rumbles.clear();
    run(motor_start_recomp, sign_extended(pak));
    EXPECT_EQ(ctx.r2, 0u);
    run(motor_stop_recomp, sign_extended(pak));
    EXPECT_EQ(ctx.r2, 0u);
    EXPECT_EQ(rumbles, (std::vector<std::pair<uint32_t, bool>>{{2, true}, {2, false}}));

    constexpr game::vaddr buffer = 0x80400400;
    queued_samples = nullptr;
    run(ai_set_next_buffer_recomp, sign_extended(buffer), 7);
    EXPECT_EQ(ctx.r2, 0u);
    EXPECT_EQ(queued_samples, reinterpret_cast<int16_t*>(rdram + 0x400400)) << "the samples where they lie";
    EXPECT_EQ(queued_count, 3u) << "whole 16-bit samples of 7 bytes";
    osemu::set_callbacks({}, {}, {}, {}, {}, {}, {}, {});
}

} // namespace console_library_test
