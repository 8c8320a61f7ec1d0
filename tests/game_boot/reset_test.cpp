/*
 * Runs the game's reset thread against scripted queues and a simulated clock, and checks what it
 * shuts down and what it leaves alone. The setup routine creates the queue, event and thread; the
 * thread routine then either waits for the reset message or, with no_wait set, goes ahead at once.
 * It marks the reset, stops threads and sound, and stops the motors if the controllers are ready.
 * The tests choose the path through flags in game memory written before run().
 */
#include <gtest/gtest.h>

#include "game/audio/sample_dma.h"
#include "game/kernel/boot.h"
#include "game/kernel/reset.h"
#include "game/kernel/scheduler.h"
#include "game/sections/console_library.h"
#include "kernel_fixture.h"

namespace reset_test {

using namespace boot_test;
using namespace game::reset_data;

class Reset : public KernelFixture {
protected:
    void SetUp() override {
        KernelFixture::SetUp();
        use_scripted_queues();
    }
    // The routine does not return to its caller; the Idled exception thrown under it ends the
    // call.
    void run() { EXPECT_THROW(call(game::reset_thread), Idled); }
};

TEST_F(Reset, SetupCreatesTheQueueEventAndThread) {
    call(game::reset_thread_setup);
    const auto queue_made = neighbours.calls_to(game::fn::message_queue_create_recomp).at(0);
    EXPECT_EQ((std::vector<uint32_t>{queue_made.address("queue"), queue_made.address("messages"), queue_made.u32("count")}),
              (std::vector<uint32_t>{queue, queue_slots, 2}));
    const auto event = neighbours.calls_to(game::fn::event_message_set_recomp).at(0);
    // Message 5 is what the event posts to the reset queue, and the same value is scripted below
    // to wake the thread.
    EXPECT_EQ((std::vector<uint32_t>{event.u32("event"), event.address("queue"), event.u32("message")}), (std::vector<uint32_t>{14, queue, 5}));
    const auto created = neighbours.calls_to(game::fn::thread_create_recomp).at(0);
    EXPECT_EQ((std::vector<uint32_t>{created.address("thread"), created.u32("id"), created.u32("entry"), created.u32("argument"), created.u32("stack_top"), created.u32("priority")}),
              (std::vector<uint32_t>{thread_record, 21, 0x100052A0, 0, game::reset_data::stack_top, 250}));
    EXPECT_EQ(neighbours.calls_to(game::fn::thread_start_recomp).at(0).address("thread"), thread_record);
}

TEST_F(Reset, ResetStopsTheGameAndTheMotorsOfPortsWithAPak) {
    // Ready controllers with a read not yet done mean that a reply is still due on the controller
    // queue. 0x4242 is that reply.
    write_u8(controllers_ready, 1);
    write_u8(controller_read_done, 0);
    queues[game::controller_queue].push_back(0x4242);
    // The four motors are marked as running, but only ports 0 and 2 have one, so running alone
    // must not be enough to get a stop.
    for (uint32_t port = 0; port < 4; port++) write_u8(motor_running + port, 1);
    write_u8(has_motor + 0, 1);
    write_u8(has_motor + 2, 1);
    // The check runs as the message is delivered, which shows that the pending flag is not raised
    // before the wait is over.
    script = {{5, [this] { EXPECT_EQ(read_u8(game::reset_pending), 0u); }}};
    const uint64_t reset_at = clock;

    run();

    EXPECT_EQ(read_u8(game::reset_pending), 1u);
    EXPECT_EQ(read_u8(reset_seen), 1u);
    std::vector<uint32_t> stopped;
    for (const auto& c : neighbours.calls_to(game::fn::thread_stop_recomp)) stopped.push_back(c.address("thread"));
    // The order counts here: the I/O manager thread is stopped before the main thread.
    EXPECT_EQ(stopped, (std::vector<uint32_t>{io_manager_thread, game::boot_data::main_thread_record}));
    EXPECT_EQ(neighbours.count(game::fn::audio_stop), 1u);
    EXPECT_EQ(read_u64(reset_time), reset_at);
    const auto priority = neighbours.calls_to(game::fn::thread_set_priority_recomp).at(0);
    // Thread 0 means the calling thread. It was created at priority 250 and lowers itself to 11.
    EXPECT_EQ(priority.address("thread"), 0u);
    EXPECT_EQ(priority.u32("priority"), 11u);

    // The outstanding controller read is taken first.
    EXPECT_EQ(read_u32(read_message), 0x4242u);
    std::vector<uint32_t> stops;
    for (const auto& c : neighbours.calls_to(game::fn::motor_stop_recomp)) stops.push_back(c.address("pack"));
    EXPECT_EQ(stops, (std::vector<uint32_t>{motor_records, motor_records + 2 * motor_record_size}));
    const auto init = neighbours.calls_to(game::fn::motor_init_recomp);
    ASSERT_EQ(init.size(), 2u);
    // The second motor handled is on port 2, so record and channel must follow the port number and
    // not a count of motors found.
    EXPECT_EQ((std::vector<uint32_t>{init[1].address("queue"), init[1].address("pack"), init[1].u32("channel")}),
              (std::vector<uint32_t>{game::controller_queue, motor_records + 2 * motor_record_size, 2}));
    // Ports 1 and 3 keep their running mark because they were skipped.
    EXPECT_EQ((std::vector<uint8_t>{read_u8(motor_running), read_u8(motor_running + 1), read_u8(motor_running + 2),
                                    read_u8(motor_running + 3)}),
              (std::vector<uint8_t>{0, 1, 0, 1}));

    // The clock is watched until the last wait has passed, across the carry
    // into its high word.
    ASSERT_GE(clock_reads.size(), 2u);
    EXPECT_GE(clock_reads.back(), reset_at + last_wait);
    // The read before the last must still fall short of the deadline, so the test also fails if
    // the loop goes on after the time is up.
    EXPECT_LT(clock_reads[clock_reads.size() - 2], reset_at + last_wait);
    EXPECT_EQ(neighbours.count(game::fn::dcache_writeback_all_recomp), 1u);
}

// controllers_ready is left at 0 here, although port 0 claims a running motor.
TEST_F(Reset, NothingOfTheControllersIsTouchedBeforeTheyAreSetUp) {
    write_u8(has_motor, 1);
    write_u8(motor_running, 1);
    write_u32(no_wait, 1);  // runs at once: the queue is never read
    run();
    EXPECT_EQ(read_u8(game::reset_pending), 1u);
    EXPECT_EQ(neighbours.count(game::fn::message_receive_recomp), 0u);
    EXPECT_EQ(neighbours.count(game::fn::motor_init_recomp), 0u);
    EXPECT_EQ(read_u8(motor_running), 1u);
}

TEST_F(Reset, NoReadIsAwaitedWhenNoneIsOutstanding) {
    write_u8(controllers_ready, 1);
    // With the read already done no reply is due, and waiting for one would block the reset.
    // has_motor is not set, so no motor is initialised either.
    write_u8(controller_read_done, 1);
    write_u32(no_wait, 1);
    run();
    EXPECT_EQ(neighbours.count(game::fn::message_receive_recomp), 0u);
    EXPECT_EQ(neighbours.count(game::fn::motor_init_recomp), 0u);
}

} // namespace reset_test
