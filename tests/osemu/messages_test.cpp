#include <gtest/gtest.h>

#include <thread>

#include "osemu/messages.h"
#include "osemu/threads.h"
#include "support/console_threads.h"

namespace messages_test {

using osemu::thread_start;
using test::ConsoleThreadsFixture;
using Ids = std::vector<int32_t>;

constexpr int32_t queue = (int32_t)0x80300000;
constexpr int32_t slots = (int32_t)0x80300100;
constexpr int32_t out = (int32_t)0x80300200;

// The test thread counts as a game thread, so non-blocking operations run
// directly on it.
class MessageQueues : public ConsoleThreadsFixture {
protected:
    void create(int32_t count) { osemu::message_queue_create(rdram, queue, slots, count); }
    int32_t valid_count() { return (int32_t)read_u32(queue + 0x08); }
    int32_t first() { return (int32_t)read_u32(queue + 0x0C); }
    uint32_t slot(int i) { return read_u32(slots + 4 * i); }
    int32_t send(uint32_t message) { return osemu::message_send(rdram, queue, message, 0); }
    int32_t jam(uint32_t message) { return osemu::message_jam(rdram, queue, message, 0); }
    int32_t receive(int32_t to = out) { return osemu::message_receive(rdram, queue, to, 0); }
    Ids receive_all() {
        Ids messages;
        while (receive() == 0) {
            messages.push_back((int32_t)read_u32(out));
        }
        return messages;
    }
};

TEST_F(MessageQueues, SendJamAndReceiveKeepTheRingOrder) {
    create(4);
    EXPECT_EQ(send(1), 0);
    EXPECT_EQ(send(2), 0);
    EXPECT_EQ(jam(3), 0);
    EXPECT_EQ(receive_all(), (Ids{3, 1, 2}));
    // Across the wrap: first has moved on to slot 3.
    for (uint32_t m : {4, 5, 6, 7}) {
        EXPECT_EQ(send(m), 0);
    }
    EXPECT_EQ(receive_all(), (Ids{4, 5, 6, 7}));
}

TEST_F(MessageQueues, JamIntoAnEmptyQueueUsesTheLastSlot) {
    create(4);
    EXPECT_EQ(jam(9), 0);
    EXPECT_EQ(first(), 3);
    EXPECT_EQ(slot(3), 9u);
    EXPECT_EQ(valid_count(), 1);
}

TEST_F(MessageQueues, FullAndEmptyQueuesRefuseWithoutChange) {
    create(3);
    EXPECT_EQ(receive(), -1);
    for (uint32_t m : {1, 2, 3}) {
        EXPECT_EQ(send(m), 0);
    }
    EXPECT_EQ(send(4), -1);
    EXPECT_EQ(jam(4), -1);
    EXPECT_EQ(valid_count(), 3);
    EXPECT_EQ(first(), 0);
    EXPECT_EQ(receive_all(), (Ids{1, 2, 3}));
}

TEST_F(MessageQueues, ReceiveWithoutOutputDiscardsTheOldest) {
    create(2);
    write_u32(out, 0xDEAD);
    send(1);
    send(2);
    EXPECT_EQ(receive(0), 0);
    EXPECT_EQ(read_u32(out), 0xDEADu);
    EXPECT_EQ(receive_all(), (Ids{2}));
}

TEST_F(MessageQueues, QueueWithoutSlotsIsBothFullAndEmpty) {
    create(0);
    EXPECT_EQ(send(1), -1);
    EXPECT_EQ(jam(1), -1);
    EXPECT_EQ(receive(), -1);
    // Even with a count the game wrote itself.
    write_u32(queue + 0x08, 1);
    EXPECT_EQ(receive(), -1);
}

TEST_F(MessageQueues, BlockingReceiveWakesOnASendAndOutranksTheSender) {
    run_scenario([](uint8_t* rdram) {
        osemu::message_queue_create(rdram, queue, slots, 2);
        thread_start(rdram, spawn(rdram, 1, 10, [](uint8_t* rdram) {
            auto receiver = [](int32_t id) {
                return [id](uint8_t* rdram) {
                    osemu::message_receive(rdram, queue, out, 1);
                    mark(rdram, id);
                    mark(rdram, game::read_s32(rdram, out));
                };
            };
            osemu::thread_start(rdram, spawn(rdram, 2, 20, receiver(2)));
            osemu::thread_start(rdram, spawn(rdram, 3, 30, receiver(3)));
            mark(rdram, 1);
            // One message wakes the higher receiver only, before the send returns.
            osemu::message_send(rdram, queue, 100, 1);
            mark(rdram, 4);
            osemu::message_send(rdram, queue, 200, 1);
            mark(rdram, 5);
        }));
    });
    EXPECT_EQ(trace(), (Ids{1, 3, 100, 4, 2, 200, 5}));
}

// A host thread without a console thread of its own cannot wait.
TEST_F(MessageQueues, OnlyAConsoleThreadBlocksOnAQueue) {
    create(1);
    EXPECT_THROW(osemu::message_receive(rdram, queue, out, 1), std::runtime_error);
    EXPECT_EQ(valid_count(), 0);
}

TEST_F(MessageQueues, BlockingJamWaitsForAFreeSlot) {
    run_scenario([](uint8_t* rdram) {
        osemu::message_queue_create(rdram, queue, slots, 3);
        for (uint32_t m : {1, 2, 3}) {
            osemu::message_send(rdram, queue, m, 0);
        }
        thread_start(rdram, spawn(rdram, 1, 20, [](uint8_t* rdram) {
            mark(rdram, -1);
            osemu::message_jam(rdram, queue, 9, 1);
            mark(rdram, -2);
        }));
        thread_start(rdram, spawn(rdram, 2, 10, [](uint8_t* rdram) {
            for (int i = 0; i < 4; i++) {
                osemu::message_receive(rdram, queue, out, 1);
                mark(rdram, game::read_s32(rdram, out));
            }
        }));
    });
    // The jammer blocks; the first receive frees a slot and readies it, and it
    // outranks the receiver, so it runs before the receive returns: the jammed
    // message is received next.
    EXPECT_EQ(trace(), (Ids{-1, -2, 1, 9, 2, 3}));
}

class ExternalMessages : public MessageQueues {
protected:
    void SetUp() override {
        MessageQueues::SetUp();
        // The host's choice: timers, SP, SI and DP are retried.
        osemu::set_external_message_retry_mask({true, true, true, false, false, false, true});
        osemu::drain_external_messages();
    }
};

// Two that find the queue full wait in the order they were posted: once a
// slot is free, the earlier one takes it.
TEST_F(ExternalMessages, RetriedTimerMessagesArriveInOrderAfterTheGameReceives) {
    create(1);
    send(1);
    osemu::enqueue_external_message(queue, 2, false, osemu::MessageKind::timer);
    osemu::enqueue_external_message(queue, 3, false, osemu::MessageKind::timer);
    osemu::deliver_external_messages(rdram);
    EXPECT_EQ(osemu::pending_external_messages(), 2);
    // Taken without a delivery, so the next one meets the records as set aside.
    EXPECT_TRUE(osemu::recv_message(rdram, queue, out, false));
    EXPECT_EQ(read_u32(out), 1u);
    EXPECT_EQ(receive_all(), (Ids{2, 3}));
    EXPECT_EQ(osemu::pending_external_messages(), 0);
}

// A send or jam of the game's first delivers what host threads posted before
// it, so a posted message is not overtaken by a later one of the game's.
TEST_F(ExternalMessages, SendAndJamDeliverWhatWasPostedBeforeThem) {
    create(4);
    osemu::post_external_message(queue, 1, false, false);
    EXPECT_EQ(send(2), 0);
    osemu::enqueue_external_message(queue, 4, false, osemu::MessageKind::vi);
    EXPECT_EQ(jam(3), 0);
    EXPECT_EQ(osemu::pending_external_messages(), 0);
    EXPECT_EQ(receive_all(), (Ids{3, 1, 2, 4}));
}

// The idle loop's waits take messages too: one to retry goes back in line.
TEST_F(ExternalMessages, ARetriedMessageTheIdleLoopTakesIsPostedBack) {
    for (const bool blocking : {false, true}) {
        SCOPED_TRACE(blocking ? "blocking wait" : "timed wait");
        create(1);
        send(1);
        osemu::enqueue_external_message(queue, 2, false, osemu::MessageKind::timer);
        if (blocking) {
            osemu::wait_for_external_message_blocking(rdram);
        } else {
            osemu::wait_for_external_message(rdram, 10);
        }
        EXPECT_EQ(osemu::pending_external_messages(), 1);
        EXPECT_EQ(receive_all(), (Ids{1, 2}));
    }
}

TEST_F(ExternalMessages, DroppedMessagesStayDroppedAndEachKindIsReportedOnce) {
    create(1);
    send(1);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; i++) {
        osemu::enqueue_external_message(queue, 2, false, osemu::MessageKind::vi);
        osemu::enqueue_external_message(queue, 3, false, osemu::MessageKind::ai);
        osemu::deliver_external_messages(rdram);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(osemu::pending_external_messages(), 0);
    EXPECT_EQ(receive_all(), (Ids{1}));
    EXPECT_EQ(log,
              "[WARN] The game fell behind and missed a screen refresh (later ones are not reported)\n"
              "[WARN] The game fell behind and missed a sound signal (later ones are not reported)\n");

    // The queue's console address is a maintainer's, told under the probe.
    send(5);
    setenv("FENNIK_PROBE", "1", 1);
    testing::internal::CaptureStderr();
    osemu::enqueue_external_message(queue, 4, false, osemu::MessageKind::pi);
    osemu::deliver_external_messages(rdram);
    unsetenv("FENNIK_PROBE");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[WARN] The game fell behind and missed a cartridge read signal (later ones are not reported) "
              "[queue 0x80300000]\n");
}

TEST_F(ExternalMessages, SendFromAHostThreadIsPostedAndNeverRetried) {
    create(1);
    send(1);
    int32_t sent = -1;
    int32_t jammed = -1;
    std::thread([&] {
        sent = osemu::message_send(rdram, queue, 2, 1);
        jammed = osemu::message_jam(rdram, queue, 3, 0);
    }).join();
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(jammed, 0);
    EXPECT_EQ(osemu::pending_external_messages(), 2);
    EXPECT_EQ(valid_count(), 1) << "nothing delivered by the host thread itself";
    testing::internal::CaptureStderr();
    osemu::deliver_external_messages(rdram);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(osemu::pending_external_messages(), 0);
    EXPECT_EQ(receive_all(), (Ids{1}));
}

TEST_F(ExternalMessages, JamFromAHostThreadGoesToTheFront) {
    create(3);
    send(1);
    std::thread([&] { osemu::message_jam(rdram, queue, 2, 0); }).join();
    EXPECT_EQ(receive_all(), (Ids{2, 1}));
}

TEST_F(ExternalMessages, IdleLoopDeliversAndSwitchesToTheWokenThread) {
    static std::thread poster;
    static int32_t idler = 0;
    run_scenario([](uint8_t* rdram) {
        osemu::message_queue_create(rdram, queue, slots, 1);
        idler = spawn(rdram, 1, 1, [](uint8_t* rdram) { pause_self(rdram); });
        thread_start(rdram, idler);
        thread_start(rdram, spawn(rdram, 2, 20, [](uint8_t* rdram) {
            // Nothing is ready but the idle loop: the retrace thread's
            // message reaches the queue through it.
            poster = std::thread([] { osemu::enqueue_external_message(queue, 77, false, osemu::MessageKind::vi); });
            osemu::message_receive(rdram, queue, out, 1);
            mark(rdram, game::read_s32(rdram, out));
            osemu::thread_destroy(rdram, idler);
        }));
    });
    poster.join();
    EXPECT_EQ(trace(), (Ids{77}));
}

} // namespace messages_test
