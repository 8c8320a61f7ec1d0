#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "game/frame.h"
#include "game/hud/message_ring.h"
#include "support/console_fixture.h"

namespace {

using game::vaddr;
namespace mr = game::msg_ring;

// The sound manager's ring over its 64-byte buffer (the record lies right
// before it), with guard bytes after the buffer and around the caller's
// destination.
class MessageRing : public test::ConsoleFixture {
protected:
    static constexpr vaddr ring = game::sound_msg_ring;
    static constexpr vaddr bytes = game::sound_msg_ring_bytes;
    static constexpr vaddr source = 0x80300000;
    static constexpr vaddr destination = 0x80310010;
    static constexpr uint8_t guard = 0xA5;

    void SetUp() override {
        ConsoleFixture::SetUp();
        enter_game_routines();
        for (vaddr a = bytes; a < bytes + 64 + 16; a++) write_u8(a, guard);
        for (vaddr a = destination - 16; a < destination + 64; a++) write_u8(a, guard);
        call(game::msg_ring_init, ring, bytes, 64);
    }
    void TearDown() override {
        for (vaddr a = bytes + 64; a < bytes + 80; a++) EXPECT_EQ(read_u8(a), guard) << std::hex << a;
        ConsoleFixture::TearDown();
    }

    // Pushes length bytes counting up from first.
    uint32_t push(int32_t length, uint8_t first = 1) {
        for (int32_t i = 0; i < length; i++) write_u8(source + i, static_cast<uint8_t>(first + i));
        return U32(call(game::msg_ring_push, ring, source, length));
    }
    int32_t pop(int32_t capacity) { return S32(call(game::msg_ring_pop, ring, destination, capacity)); }
    std::vector<uint8_t> popped(size_t count) {
        std::vector<uint8_t> out(count);
        game::read_bytes(rdram, destination, out.data(), count);
        return out;
    }
    static std::vector<uint8_t> counting(uint8_t first, size_t count) {
        std::vector<uint8_t> out(count);
        std::iota(out.begin(), out.end(), first);
        return out;
    }
    std::vector<uint8_t> ring_state() {
        std::vector<uint8_t> out(16 + 64);
        game::read_bytes(rdram, ring, out.data(), 16);
        game::read_bytes(rdram, bytes, out.data() + 16, 64);
        return out;
    }
    int32_t offset(uint32_t field) { return static_cast<int32_t>(read_u32(ring + field)); }
};

TEST_F(MessageRing, AFullRingRefusesAPushAndStaysAsItWas) {
    EXPECT_EQ(push(6), 0u);   // 12 bytes stored
    EXPECT_EQ(push(8), 0u);   // 12
    EXPECT_EQ(push(10), 0u);  // 16
    EXPECT_EQ(offset(mr::write), 40);
    const std::vector<uint8_t> before = ring_state();
    EXPECT_EQ(push(20), 1u);  // 24 would reach the read offset
    EXPECT_EQ(ring_state(), before);
    // What is there still reads back in order.
    EXPECT_EQ(pop(64), 8);
    EXPECT_EQ(popped(6), counting(1, 6));
    EXPECT_EQ(pop(64), 8);
    EXPECT_EQ(pop(64), 12);
    EXPECT_EQ(pop(64), 0);
}

TEST_F(MessageRing, AMessageSplitByTheBufferEndReadsBackIntact) {
    // Move both offsets near the end: the next length word (at 62) and the
    // payload are both cut by the wrap.
    for (int32_t at : {58, 62}) {
        write_u32(ring + mr::read, static_cast<uint32_t>(at));
        write_u32(ring + mr::write, static_cast<uint32_t>(at));
        ASSERT_EQ(push(11, 0x40), 0u);
        EXPECT_EQ(offset(mr::write), (at + 16) % 64);
        EXPECT_EQ(pop(64), 12);
        EXPECT_EQ(popped(11), counting(0x40, 11));
        EXPECT_EQ(offset(mr::read), offset(mr::write));
    }
}

TEST_F(MessageRing, APopIntoASmallBufferIsCutWithATerminatingZero) {
    push(12, 0x61);
    push(4, 0x71);
    EXPECT_EQ(pop(8), 12);
    std::vector<uint8_t> expected = counting(0x61, 7);
    expected.push_back(0);
    EXPECT_EQ(popped(8), expected);
    EXPECT_EQ(read_u8(destination + 8), guard);
    EXPECT_EQ(offset(mr::read), 16);  // on the next message
    EXPECT_EQ(pop(8), 4);
    EXPECT_EQ(popped(4), counting(0x71, 4));
}

TEST_F(MessageRing, LengthsAreStoredInWholeWordsAndOnlyTheCallersBytesAreRead) {
    write_u8(source + 5, 0xEE);  // beyond the message: never copied
    ASSERT_EQ(push(5), 0u);
    EXPECT_EQ(read_u32(bytes), 8u);
    EXPECT_EQ(read_u8(bytes + 4 + 5), 0u);
    EXPECT_EQ(pop(64), 8);
    EXPECT_EQ(popped(5), counting(1, 5));
}

TEST_F(MessageRing, NothingToStoreOrNoRoomForTheTerminator) {
    const std::vector<uint8_t> empty = ring_state();
    EXPECT_EQ(push(0), 0u);
    EXPECT_EQ(push(-8), 0u);
    EXPECT_EQ(U32(call(game::msg_ring_push, ring, 0, 8)), 0u);
    EXPECT_EQ(ring_state(), empty);
    EXPECT_EQ(pop(64), 0);

    // A destination of no bytes takes nothing, not even the 0, and the
    // message is still consumed.
    push(8);
    EXPECT_EQ(pop(0), 8);
    EXPECT_EQ(read_u8(destination - 1), guard);
    EXPECT_EQ(offset(mr::read), offset(mr::write));
}

TEST_F(MessageRing, CopyingOutAndSkippingWrapAtTheEnd) {
    for (uint32_t i = 0; i < 64; i++) write_u8(bytes + i, static_cast<uint8_t>(i));
    struct Case {
        int32_t size, offset, count, result;
        std::vector<uint8_t> copied;
    };
    const Case cases[] = {
        {64, 10, 0, 10, {}},
        {64, 60, 4, 0, {60, 61, 62, 63}},       // ends on the end: back to 0
        {64, 62, 4, 2, {62, 63, 0, 1}},         // two pieces
        {16, 14, 20, 2, {14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1}},
        // A damaged record moves nothing and never loops.
        {0, 0, 8, 0, {}},
        {64, 64, 8, 64, {}},
        {64, -4, 8, -4, {}},
        {64, 10, -1, 10, {}},
    };
    for (const Case& c : cases) {
        for (vaddr a = destination; a < destination + 24; a++) write_u8(a, guard);
        EXPECT_EQ(S32(call(game::ring_copy_out, bytes, c.size, c.offset, destination, c.count)), c.result)
            << c.size << " " << c.offset << " " << c.count;
        EXPECT_EQ(popped(c.copied.size()), c.copied);
        EXPECT_EQ(read_u8(destination + U32(c.copied.size())), guard);
        EXPECT_EQ(S32(call(game::ring_skip, bytes, c.size, c.offset, c.count)), c.result);
    }
}

} // namespace
