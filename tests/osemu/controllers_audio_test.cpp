/*
 * Checks how controller, rumble and audio calls turn host callback answers into console values. A
 * global Host record holds the answers the callbacks give and logs what they are told; a test
 * fills it, calls the console function, then reads emulated memory or the log. The fixture clears
 * the record and installs the callbacks before each test. Some tests install an empty table
 * instead, to pin down what happens when the host gives no answer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "osemu/audio.h"
#include "osemu/callbacks.h"
#include "osemu/controllers.h"
#include "osemu/messages.h"
#include "osemu/vi.h"
#include "support/console_fixture.h"

namespace controllers_audio_test {

// What the host callbacks answer and what they were told.
struct Host {
    // Filled per port with two numbers: the first tells what is connected, the second what is
    // plugged into it. {0, 0} is an empty port.
    osemu::ConnectedDeviceInfo devices[4];
    bool pad_present[4];
    float stick[4][2];
    int polls;
    std::vector<std::pair<uint32_t, bool>> rumble;
    std::vector<std::pair<int16_t*, uint32_t>> queued;
    uint32_t frames_remaining;
    std::vector<uint32_t> frequencies;
} host;

// The callbacks capture nothing and reach the test through the global host. Buttons carry the port
// number, so a mix-up of ports shows in the value.
const osemu::InputCallbacks input = {
    [] { host.polls++; },
    [](uint32_t port, uint16_t* buttons, float* x, float* y) {
        *buttons = (uint16_t)(0x1000 + port);
        *x = host.stick[port][0];
        *y = host.stick[port][1];
        // The outputs are written even when the port is absent, so a reader that ignored this
        // result would show up as changed pads.
        return host.pad_present[port];
    },
    [](uint32_t port, bool on) { host.rumble.push_back({port, on}); },
    [](uint32_t port) { return host.devices[port]; },
};

const osemu::AudioCallbacks audio = {
    [](int16_t* samples, uint32_t count) { host.queued.push_back({samples, count}); },
    [] { return host.frames_remaining; },
    [](uint32_t rate) { host.frequencies.push_back(rate); },
};

constexpr game::vaddr status_array = 0x80200000;
constexpr game::vaddr pak = 0x80200100;
constexpr game::vaddr si_queue = 0x80200200;

class Peripherals : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        host = Host{};
        install(input, audio);
        osemu::reset_vi_state();
        osemu::drain_external_messages();
    }
    void TearDown() override {
        install({}, {});
        // The frequency outlives the callbacks, and a test here leaves it at 3,000, so it is put
        // back. The callbacks are gone by then, and the host is not told.
        osemu::ai_set_frequency(48'000);
        ConsoleFixture::TearDown();
    }
    static void install(const osemu::InputCallbacks& in, const osemu::AudioCallbacks& out) {
        // set_callbacks takes audio before input, the other way round from this helper's
        // parameters.
        osemu::set_callbacks({}, {}, out, in, {}, {}, {}, {});
    }
};

TEST_F(Peripherals, StickPositionsFallInsideTheOctagonalGate) {
    const struct {
        float x, y;
        // Full deflection along an axis is 82 and a full diagonal 69 on each axis. Input beyond 1
        // is held at the edge (2 gives 82), and 0.01 comes out as 0.
        int8_t cx, cy;
    } cases[] = {{1, 0, 82, 0},  {0.5f, 0, 41, 0}, {1, 1, 69, 69},   {2, 0, 82, 0},    {0.01f, 0, 0, 0},
                 {0, -1, 0, -82}, {-1, 0, -82, 0}, {-1, -1, -69, -69}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        const osemu::ConsoleStick stick = osemu::stick_to_console(c.x, c.y);
        EXPECT_EQ(stick.x, c.cx) << c.x << "," << c.y;
        EXPECT_EQ(stick.y, c.cy) << c.x << "," << c.y;
    }
}

TEST_F(Peripherals, QueriesDescribeEachPort) {
    host.devices[0] = {1, 1};
    host.devices[1] = {2, 0};
    host.devices[2] = {0, 0};
    host.devices[3] = {1, 0};
    for (int i = 0; i < 4; i++) {
        // The fill pattern shows which bytes of a four-byte entry the query writes: type in the
        // first two, then status, then error.
        write_u32(status_array + 4 * i, 0xAAAAAAAA);
    }
    uint8_t presence = 0xFF;
    EXPECT_EQ(osemu::controller_init(rdram, 0, &presence, (int32_t)status_array), 0);
    // One bit per port, port 0 lowest: ports 0, 1 and 3 are connected, port 2 is not.
    EXPECT_EQ(presence, 0b1011);
    const struct {
        uint16_t type;
        uint8_t status, error;
    } expected[] = {{5, 1, 0}, {0, 0, 0}, {0xAAAA, 0xAA, 8}, {5, 0, 0}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(read_u16(status_array + 4 * i), expected[i].type) << i;
        EXPECT_EQ(read_u8(status_array + 4 * i + 2), expected[i].status) << i;
        EXPECT_EQ(read_u8(status_array + 4 * i + 3), expected[i].error) << i;
    }

    // Without the callback every port is absent.
    install({}, audio);
    osemu::controller_get_query(rdram, (int32_t)status_array);
    // Port 0 had error 0 after the first query, so the 8 comes from this one.
    EXPECT_EQ(read_u8(status_array + 3), 8);
}

TEST_F(Peripherals, ReadsFillOnlyThePolledPorts) {
    host.pad_present[0] = true;
    host.pad_present[2] = true;
    // Each present port its own stick, so x and y and the ports stay apart.
    host.stick[0][0] = 1.0f;
    host.stick[2][1] = -1.0f;
    const osemu::ConsoleStick sticks[4] = {{82, 0}, {}, {0, -82}, {}};
    const struct {
        uint32_t channels;
        int filled;
    } cases[] = {{7, 4}, {260, 4}, {2, 2}, {0, 0}};
    for (const auto& c : cases) {
        osemu::controller_set_channels(rdram, c.channels);
        // There are four ports; the fifth pad is a guard that shows a write past the end.
        osemu::ControllerPad pads[5];
        for (auto& pad : pads) {
            pad = {0xEEEE, 1, 1, 0xEE, 0xEE};
        }
        osemu::controller_get_read_data(pads);
        for (int i = 0; i < 5; i++) {
            SCOPED_TRACE(testing::Message() << c.channels << " port " << i);
            if (i >= c.filled) {
                // A pad beyond the channel count keeps its fill value, so a count of 0 touches
                // none.
                EXPECT_EQ(pads[i].err_no, 0xEE);
            } else if (host.pad_present[i]) {
                EXPECT_EQ(pads[i].buttons, 0x1000 + i);
                EXPECT_EQ(pads[i].stick_x, sticks[i].x);
                EXPECT_EQ(pads[i].stick_y, sticks[i].y);
                EXPECT_EQ(pads[i].err_no, 0);
            } else {
                EXPECT_EQ(pads[i].err_no, 8);
                // An absent port gets only its error number. The buttons the callback wrote for
                // it, 0x1001 for port 1, are dropped.
                EXPECT_EQ(pads[i].buttons, 0xEEEE);
            }
            EXPECT_EQ(pads[i].spare, 0xEE);
        }
    }
}

TEST_F(Peripherals, StartingAReadPollsAndPostsTheSiEvent) {
    EXPECT_EQ(osemu::controller_start_read(rdram, 0), 0);
    EXPECT_EQ(host.polls, 1);
    // With no event registered the read still polls the host, but posts nothing.
    EXPECT_EQ(osemu::pending_external_messages(), 0);
    osemu::event_message_set(rdram, 5, (int32_t)si_queue, 0x51);
    osemu::controller_start_read(rdram, 0);
    osemu::controller_start_query(rdram, 0);
    // A query posts the event too but does not poll: two reads make two polls, while one read and
    // one query make two messages.
    EXPECT_EQ(host.polls, 2);
    EXPECT_EQ(osemu::pending_external_messages(), 2);
}

TEST_F(Peripherals, RumbleNeedsARumblePak) {
    const struct {
        osemu::ConnectedDeviceInfo device;
        int32_t result;
        uint32_t status;
    } cases[] = {{{1, 1}, 0, 0x08}, {{1, 0}, 1, 0}, {{1, 3}, 11, 0}, {{2, 1}, 4, 0}, {{0, 0}, 4, 0}};
    for (const auto& c : cases) {
        // A fresh record for each case, so the rumble log holds only this case's calls.
        host = Host{};
        host.devices[2] = c.device;
        // The fill makes a cleared status visible: a failed init leaves 0 there, not the old bits.
        write_u32(pak, 0xFFFFFFFF);
        EXPECT_EQ(osemu::motor_init(rdram, (int32_t)si_queue, (int32_t)pak, 2), c.result);
        EXPECT_EQ(read_u32(pak), c.status);
        // Queue and port number are stored even when the init fails.
        EXPECT_EQ(read_u32(pak + 4), si_queue);
        EXPECT_EQ(read_u32(pak + 8), 2u);
        EXPECT_EQ(read_u8(pak + 101), 0xFF);
        const bool ready = c.status != 0;
        // Without the status set by a successful init, start and stop return 5 and the host hears
        // nothing.
        EXPECT_EQ(osemu::motor_start(rdram, (int32_t)pak), ready ? 0 : 5);
        EXPECT_EQ(osemu::motor_stop(rdram, (int32_t)pak), ready ? 0 : 5);
        using Rumble = std::vector<std::pair<uint32_t, bool>>;
        EXPECT_EQ(host.rumble, (ready ? Rumble{{2, true}, {2, false}} : Rumble{}));
    }
    install({}, audio);
    // With no callback to ask, the result is that of an empty port.
    EXPECT_EQ(osemu::motor_init(rdram, 0, (int32_t)pak, 0), 4);
}

TEST_F(Peripherals, AudioBuffersAreQueuedAsWholeSamples) {
    osemu::ai_set_next_buffer(rdram, (int32_t)0x80100000, 1);
    // The length is in bytes and a sample has two: 1 byte holds no whole sample and is not queued,
    // 3 bytes hold one.
    EXPECT_TRUE(host.queued.empty());
    osemu::ai_set_next_buffer(rdram, (int32_t)0x80100000, 3);
    ASSERT_EQ(host.queued.size(), 1u);
    // The host gets a pointer into emulated memory, at the console address less 0x80000000.
    EXPECT_EQ((uint8_t*)host.queued[0].first, rdram + 0x100000);
    EXPECT_EQ(host.queued[0].second, 1u);
}

TEST_F(Peripherals, LengthLeavesOneRetraceOfMargin) {
    const struct {
        uint32_t frequency, frames, length;
    } cases[] = {{32'000, 200, 267}, {48'000, 200, 0}, {48'000, 1000, 3200}, {44'100, 300, 465}};
    for (const auto& c : cases) {
        osemu::ai_set_frequency(c.frequency);
        host.frames_remaining = c.frames;
        EXPECT_EQ(osemu::ai_get_length(), c.length) << c.frequency << " " << c.frames;
    }
    // Each call is passed on, also when the frequency stays the same.
    EXPECT_EQ(host.frequencies, (std::vector<uint32_t>{32'000, 48'000, 48'000, 44'100}));
    // Without the host's answer 100 bytes count as queued.
    install(input, {});
    osemu::ai_set_frequency(48'000);
    // 100 - 800 would be negative and is held at 0; at 3,000 the margin is 50, which leaves 50.
    EXPECT_EQ(osemu::ai_get_length(), 0u);
    osemu::ai_set_frequency(3'000);
    EXPECT_EQ(osemu::ai_get_length(), 50u);
}

} // namespace controllers_audio_test
