/*
 * Runs a delta-timed event queue through posting, taking, flushing and cancelling, and checks the
 * outcome by reading its linked lists straight out of memory. Each pending item stores its delay
 * relative to the item before it, so an event's due time is the sum of the delays up to and
 * including its own. The fixture sets the queue up inside a player record, so calls that take the
 * player and calls that take the queue act on the same lists. Tests with several cases set the
 * queue up afresh for each, which puts all items back on the free list.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "game/audio/event_queue.h"
#include "game/audio/records.h"
#include "game/sections/console_library.h"
#include "support/audio_fixture.h"

namespace event_queue_test {

using namespace game::audio;
using game::vaddr;

// The largest int32_t, taken by a post as "behind the last item" and not as a time: the event gets
// delay 0 after the tail, and so falls due together with it.
constexpr int32_t at_the_end = 0x7FFFFFFF;

// A sequence player's queue with a small item pool; events carry a tag in
// word 4 so the tests can tell them apart.
class AudioEventQueue : public test::AudioFixture {
protected:
    static constexpr uint32_t items = 6;

    void SetUp() override {
        AudioFixture::SetUp();
        player = reserve(sequence_player::size);
        pool = reserve(event_item::size * items);
        event = reserve(audio_event::size);
        queue = player + sequence_player::queue;
        call(game::event_queue_init, queue, pool, items);
    }

    // Every post goes through the one shared event record, so the tests also rely on the queue
    // copying it. The tag fills three words (tag 1 gives 1, 10, 100) so that a partial copy shows.
    // The default flags, 2, mask interrupts around the post and refuse the last free item; 3 may
    // take that item too.
    void post(uint16_t type, uint32_t tag, int32_t delay, uint32_t flags = 2) {
        write_u16(event, type);
        write_u32(event + 4, tag);
        write_u32(event + 8, tag * 10);
        write_u32(event + 12, tag * 100);
        call(game::event_post, queue, event, delay, flags);
    }

    // The pending list: (tag, delay) front to back.
    std::vector<std::pair<uint32_t, int32_t>> pending() {
        std::vector<std::pair<uint32_t, int32_t>> out;
        // An item's first word links to the next one and 0 ends the list. The delay is read as
        // signed because a negative one is stored as it is.
        for (vaddr item = read_u32(queue + event_queue::pending); item != 0; item = read_u32(item)) {
            out.emplace_back(read_u32(item + event_item::event + 4), static_cast<int32_t>(read_u32(item + 8)));
        }
        return out;
    }
    size_t free_items() {
        size_t n = 0;
        for (vaddr item = read_u32(queue + event_queue::free_list); item != 0; item = read_u32(item)) n++;
        return n;
    }

    vaddr player = 0, pool = 0, event = 0, queue = 0;
};

using Pending = std::vector<std::pair<uint32_t, int32_t>>;

TEST_F(AudioEventQueue, PostsKeepDueTimesInPostingOrder) {
    // In the first row 50 goes ahead of 100, whose delay shrinks to 100 - 50 = 50, and the second
    // 100 lands behind its equal with 0. In the last row -3 goes in front and the 5 becomes 5 -
    // (-3) = 8, so it is still due at 5.
    const struct {
        const char* name;
        std::vector<int32_t> delays;  // posted as tags 1, 2, ...
        Pending expected;
    } rows[] = {
        {"a shorter delay goes first", {100, 50, 100}, {{2, 50}, {1, 50}, {3, 0}}},
        {"equal delays in posting order", {30, 30, 30}, {{1, 30}, {2, 0}, {3, 0}}},
        {"the end after 100", {100, at_the_end}, {{1, 100}, {2, 0}}},
        {"the end of an empty queue is now", {at_the_end}, {{1, 0}}},
        {"the end goes after a later post", {10, at_the_end, 40}, {{1, 10}, {2, 0}, {3, 30}}},
        {"negative delays go first", {5, -3}, {{2, -3}, {1, 8}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        call(game::event_queue_init, queue, pool, items);
        uint32_t tag = 1;
        for (int32_t delay : row.delays) post(7, tag++, delay);
        EXPECT_EQ(pending(), row.expected);
        // Pending and free items must add up to the whole pool, or a post has lost an item.
        EXPECT_EQ(free_items(), items - row.delays.size());
    }
}

TEST_F(AudioEventQueue, TheLastFreeItemIsKeptForPostsThatMayTakeIt) {
    // The pool is linked last item first.
    EXPECT_EQ(read_u32(queue + event_queue::free_list), pool + event_item::size * (items - 1));
    // Five posts use up all but one of the six items, which leaves just the reserve for the posts
    // below.
    for (uint32_t tag = 1; tag < items; tag++) post(7, tag, 10);
    EXPECT_EQ(pending().size(), items - 1);
    post(7, 90, 10, 2);
    EXPECT_EQ(pending().size(), items - 1) << "flags 2 may not take the reserve";
    post(7, 91, 10, 3);
    EXPECT_EQ(pending().size(), items);
    post(7, 92, 10, 3);
    EXPECT_EQ(pending().size(), items) << "an empty free list drops every post";

    call(game::event_queue_init, queue, pool, 0);
    post(7, 1, 0, 3);
    EXPECT_TRUE(pending().empty()) << "a queue set up with no items takes nothing";
}

// Masked work sets the mask to 1 and then hands back the old mask the first
// call answered.
TEST_F(AudioEventQueue, MaskedWorkIsBracketedByTheInterruptMask) {
    // It has to differ from 1, or handing back the old mask would look the same as masking again.
    constexpr uint32_t old_mask = 0x3FFF01;
    neighbours.fake(game::fn::set_interrupt_mask_recomp, old_mask);
    neighbours.clear_calls();
    post(7, 1, 10, 1);
    EXPECT_EQ(neighbours.count(game::fn::set_interrupt_mask_recomp), 0u);
    post(7, 2, 10, 2);
    // Neither event has type 99, so nothing is removed, yet the flush still masks and restores.
    // With the flags 2 post that makes the four calls expected below.
    call(game::event_queue_flush_type, queue, 99);
    const auto calls = neighbours.calls_to(game::fn::set_interrupt_mask_recomp);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].u32("mask"), 1u);
    EXPECT_EQ(calls[1].u32("mask"), old_mask);
    EXPECT_EQ(calls[2].u32("mask"), 1u);
    EXPECT_EQ(calls[3].u32("mask"), old_mask);
}

TEST_F(AudioEventQueue, NextTakesTheFirstEventAndFreesItsItem) {
    post(7, 1, 40);
    post(8, 2, 60);
    const vaddr out = reserve(audio_event::size);
    // Noted before the take, since afterwards the item is no longer on the pending list. Its event
    // bytes outlive the move to the free list, which lets them be compared with the copy.
    const vaddr first_item = read_u32(queue + event_queue::pending);
    EXPECT_EQ(call(game::event_next, queue, out), 40);
    EXPECT_EQ(bytes_at(out, 16), bytes_at(first_item + event_item::event, 16));
    EXPECT_EQ(read_u16(out), 7u);
    EXPECT_EQ(read_u32(out + 12), 100u);
    EXPECT_EQ(read_u32(queue + event_queue::free_list), first_item) << "freed to the head of the free list";
    EXPECT_EQ(pending(), (Pending{{2, 20}}));
    // The second event was posted at 60 behind one at 40, so its stored delay of 20 is what comes
    // back.
    EXPECT_EQ(call(game::event_next, queue, out), 20);

    write_u32(out + 4, 0x12345678);
    // An empty queue answers 0, the same as an event due at once would, so a caller has to look at
    // the type 0xFFFF to tell them apart.
    EXPECT_EQ(call(game::event_next, queue, out), 0);
    EXPECT_EQ(read_u16(out), 0xFFFFu);
    EXPECT_EQ(read_u32(out + 4), 0x12345678u) << "only the type is written";
}

// A removed item's delay is added to the item after it. Posts at 10, 30 and 45 are stored as 10,
// 20 and 15; removing the first makes the second 10 + 20 = 30, and removing the last changes
// nothing else.
TEST_F(AudioEventQueue, FlushRemovesOneTypeAndKeepsTheOthersDueTimes) {
    const struct {
        const char* name;
        std::vector<std::pair<uint16_t, int32_t>> posts;  // (type, delay), tags 1, 2, ...
        uint16_t type;
        // The due time, counted from now, of the first removed event for which it is not zero. It
        // is 0 both when nothing matched and when all removed events were due at once.
        int32_t result;
        Pending left;
    } rows[] = {
        {"an absent type", {{5, 10}, {6, 30}}, 9, 0, {{1, 10}, {2, 20}}},
        {"first removed, later ones kept", {{5, 10}, {6, 30}, {5, 45}}, 5, 10, {{2, 30}}},
        {"removed from the middle", {{6, 10}, {5, 30}, {6, 50}}, 5, 30, {{1, 10}, {3, 40}}},
        {"the first non-zero due time", {{5, 0}, {6, 20}, {5, 25}}, 5, 25, {{2, 20}}},
        {"everything due at once", {{5, 0}, {5, 0}}, 5, 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        call(game::event_queue_init, queue, pool, items);
        uint32_t tag = 1;
        for (const auto& [type, delay] : row.posts) post(type, tag++, delay);
        EXPECT_EQ(call(game::event_queue_flush_type, queue, row.type), row.result);
        EXPECT_EQ(pending(), row.left);
        EXPECT_EQ(free_items(), items - row.left.size());
    }
}

TEST_F(AudioEventQueue, CancellingAnObjectsStepsCallsTheStopRoutine) {
    const vaddr object = reserve(0x40);
    const vaddr stop_routine = 0x80300000;
    write_u32(player + sequence_player::osc_stop, stop_routine);
    neighbours.fake(stop_routine);
    // Word 4 names the object the step belongs to, which the cancel matches on; word 8 is the
    // value the stop routine receives as its first argument.
    const auto step = [&](uint16_t type, vaddr of, uint32_t oscillator, int32_t delay) {
        write_u16(event, type);
        write_u32(event + 4, of);
        write_u32(event + 8, oscillator);
        call(game::event_post, queue, event, delay, 2);
    };
    // Delays alone are compared here, because word 4 now holds an address and not a tag.
    const auto delays = [&] {
        std::vector<int32_t> out;
        for (vaddr item = read_u32(queue + event_queue::pending); item != 0; item = read_u32(item)) {
            out.push_back(static_cast<int32_t>(read_u32(item + 8)));
        }
        return out;
    };

    // A tremolo step of 30 before an unrelated event of 20 more.
    write_u8(object + 0x3B, 1);
    // Type 23 goes with bit 0 of the object's byte 0x3B and type 24 with bit 1. The byte has to be
    // set by hand, as posting alone does not mark the object.
    step(23, object, 0xAAAA, 30);
    step(0, 0, 0, 50);
    call(game::event_cancel_for, player, object);
    EXPECT_EQ(delays(), std::vector<int32_t>{50});
    ASSERT_EQ(neighbours.calls_to(stop_routine).size(), 1u);
    EXPECT_EQ(neighbours.calls_to(stop_routine)[0].args[0], 0xAAAAu);
    EXPECT_EQ(read_u8(object + 0x3B), 0u);

    // Both kinds pending: both go, each clearing its bit; another object's
    // step and other types stay.
    call(game::event_queue_init, queue, pool, items);
    neighbours.clear_calls();
    write_u8(object + 0x3B, 3);
    step(23, object, 1, 10);
    step(23, object + 0x100, 2, 20);
    step(24, object, 3, 30);
    step(5, object, 4, 40);
    call(game::event_cancel_for, player, object);
    // The four steps are stored 10 apart. Removing the first gives the other object's step 10 +
    // 10, and removing the third gives the type 5 event 10 + 10.
    EXPECT_EQ(delays(), (std::vector<int32_t>{20, 20}));
    EXPECT_EQ(neighbours.count(stop_routine), 2u);
    EXPECT_EQ(read_u8(object + 0x3B), 0u);

    // Once the object has nothing pending the walk stops: a second step of
    // the same kind is left.
    call(game::event_queue_init, queue, pool, items);
    neighbours.clear_calls();
    write_u8(object + 0x3B, 1);
    step(23, object, 1, 10);
    step(23, object, 2, 10);
    call(game::event_cancel_for, player, object);
    // The second step was stored with delay 0 and takes over the 10 of the removed one.
    EXPECT_EQ(delays(), std::vector<int32_t>{10});
    EXPECT_EQ(neighbours.count(stop_routine), 1u);
}

TEST_F(AudioEventQueue, PlayerControlPostsCarryTheirEvents) {
    // Expected events are big-endian bytes with the type in the first two. Arguments are cut to
    // their field: volume 0x12345678 keeps 0x5678, and MIDI byte 0x1B3 keeps 0xB3. The sends are
    // stored as functions so that each runs only after its row's fresh setup.
    const struct {
        const char* name;
        std::function<void()> send;
        int32_t delay;
        std::vector<uint8_t> event;
    } rows[] = {
        {"stop", [&] { call(game::seq_player_stop, player); }, 0, {0, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"volume", [&] { call(game::seq_player_set_volume, player, 0x12345678); }, 0,
         {0, 10, 0, 0, 0x56, 0x78, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"pause", [&] { call(game::seq_player_pause, player); }, 0, {0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"MIDI message", [&] { call(game::seq_player_midi_send, player, 1234, 0x1B3, 0x1FC, 0x17F); }, 1234,
         {0, 2, 0, 0, 0, 0, 0, 0, 0xB3, 0xFC, 0x7F, 0, 0, 0, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        call(game::event_queue_init, queue, pool, items);
        row.send();
        const vaddr item = read_u32(queue + event_queue::pending);
        ASSERT_NE(item, 0u);
        EXPECT_EQ(static_cast<int32_t>(read_u32(item + event_item::delta)), row.delay);
        EXPECT_EQ(bytes_at(item + event_item::event, 16), row.event);
    }
    // Posted with flags 2: never with the reserve item.
    call(game::event_queue_init, queue, pool, 1);
    // In a pool of one the only item is the reserve, so this post is dropped.
    call(game::seq_player_stop, player);
    EXPECT_EQ(read_u32(queue + event_queue::pending), 0u);
}

} // namespace event_queue_test
