// The pose's key fetch: which keys of an animation's frame data come from
// the cartridge into the key buffer around the current time, read through
// the real cartridge reads from a small image of numbered keys.
#include <gtest/gtest.h>

#include "game/characters/anim_state.h"
#include "game/chardraw/pose.h"
#include "support/cartridge_fixture.h"

namespace pose_keys_test {

using game::vaddr;
using test::Bytes;
namespace as = game::anim_state;

constexpr uint32_t key_size = 6, keys = 10;
// Keys start two bytes past a word, so the fetch reads from the word below.
constexpr uint32_t data_offset = 0x200002;
constexpr uint32_t data = 0x10000000 | data_offset;
constexpr vaddr state = 0x80700000, buffer = 0x80710000;

// Key k's bytes: each byte names its key and its place, so a wrong key shows.
Bytes key(uint32_t k, uint32_t size = key_size) {
    Bytes b(size);
    for (uint32_t i = 0; i < size; i++) b[i] = static_cast<uint8_t>(0x10 * (k + 1) + i);
    return b;
}

class PoseKeys : public test::CartridgeFixture {
protected:
    void SetUp() override {
        CartridgeFixture::SetUp();
        Bytes all;
        for (uint32_t k = 0; k < keys; k++) {
            const Bytes b = key(k);
            all.insert(all.end(), b.begin(), b.end());
        }
        cartridge.put(data_offset, all);
        put_bytes(state, Bytes(as::size, 0));
        write_u8(state + as::header_frame_bytes, key_size);
        write_u32(state + as::data_key, data);
        write_f32(state + as::frame_count, static_cast<float>(keys));
    }

    // Fetches the keys at time t with frames per key `stride`; returns the
    // key read at the key pointer and the one the step leads to.
    std::pair<Bytes, Bytes> fetch(float t, uint8_t stride) {
        write_f32(state + as::frame, t);
        write_u8(state + as::header_key_stride, static_cast<uint8_t>(stride - 1));
        game::fn::anim_keys_fetch(rdram, &ctx, game::into(state), nullptr, game::into(buffer));
        const vaddr at = read_u32(state + as::pose_word);
        const uint8_t step = read_u8(state + as::pose_state);
        return {read_bytes(at, key_size), read_bytes(at + step, key_size)};
    }
};

TEST_F(PoseKeys, TheKeysAroundTheTimeAndAtTheEndTheFirstKeyAfterTheLast) {
    struct Row {
        float t;
        uint8_t stride;
        uint32_t first, next;
    };
    for (const Row& r : {Row{4.2f, 1, 4, 5},
                         // t + 1.0 >= N: the last key, then the first key.
                         Row{9.0f, 1, 9, 0}, Row{9.5f, 1, 9, 0},
                         // A time past the last frame reads the last key.
                         Row{12.0f, 1, 9, 0},
                         // Three frames a key: key 3 = truncate((9 + 2) / 3).
                         Row{9.5f, 3, 3, 0}, Row{7.0f, 3, 2, 3}}) {
        const auto [first, next] = fetch(r.t, r.stride);
        EXPECT_EQ(first, key(r.first)) << "t " << r.t << ", stride " << int{r.stride};
        EXPECT_EQ(next, key(r.next)) << "t " << r.t << ", stride " << int{r.stride};
    }
}

// Keys of 120 bytes: the two keys and their rounding pass 200 bytes, read
// by a DMA rather than directly.
TEST_F(PoseKeys, LargeKeysComeByDma) {
    constexpr uint32_t big = 120, offset = 0x300002;
    Bytes all;
    for (uint32_t k = 0; k < 4; k++) {
        const Bytes b = key(k, big);
        all.insert(all.end(), b.begin(), b.end());
    }
    cartridge.put(offset, all);
    write_u8(state + as::header_frame_bytes, big);
    write_u32(state + as::data_key, 0x10000000 | offset);
    write_f32(state + as::frame_count, 4.0f);
    write_f32(state + as::frame, 1.2f);
    write_u8(state + as::header_key_stride, 0);
    fakes->clear();
    game::fn::anim_keys_fetch(rdram, &ctx, game::into(state), nullptr, game::into(buffer));
    ASSERT_FALSE(fakes->transfers().empty());
    for (const auto& t : fakes->transfers()) EXPECT_EQ(t.size % 16, 0u) << "rounded up to 16";
    const vaddr at = read_u32(state + as::pose_word);
    EXPECT_EQ(read_bytes(at, big), key(1, big));
    EXPECT_EQ(read_bytes(at + read_u8(state + as::pose_state), big), key(2, big));
}

// While an animation is blended out its channel is fetched as well, by its
// own key size, stride, time and data, into the buffer after the first.
TEST_F(PoseKeys, ABlendedOutAnimationFetchesItsOwnKeysToo) {
    constexpr uint32_t prev_size = 4, prev_offset = 0x400003;
    // Its bytes differ from the current animation's keys of the same number.
    const auto prev_key = [](uint32_t k) {
        Bytes b = key(k, prev_size);
        for (uint8_t& x : b) x ^= 0x80;
        return b;
    };
    Bytes all;
    for (uint32_t k = 0; k < 4; k++) {
        const Bytes b = prev_key(k);
        all.insert(all.end(), b.begin(), b.end());
    }
    cartridge.put(prev_offset, all);
    write_u16(state + as::blend_weight, 300);
    write_u8(state + as::prev_frame_bytes, prev_size);
    write_u8(state + as::prev_key_stride, 1);  // two frames a key
    write_u32(state + as::data_key + 4, 0x10000000 | prev_offset);
    write_f32(state + as::frame + 4, 2.5f);
    write_f32(state + as::frame_count + 4, 8.0f);
    const auto [first, next] = fetch(4.2f, 1);
    EXPECT_EQ(first, key(4));
    EXPECT_EQ(next, key(5));
    const vaddr at = read_u32(state + as::pose_word + 4);
    EXPECT_EQ(read_bytes(at, prev_size), prev_key(1)) << "frame 2 at two frames a key";
    EXPECT_EQ(read_bytes(at + read_u8(state + as::pose_state + 1), prev_size), prev_key(2));
    EXPECT_EQ(read_bytes(read_u32(state + as::pose_word), key_size), key(4)) << "the first channel's keys kept";
}

TEST_F(PoseKeys, AStaticPoseOrUnloadedDataFetchesNothing) {
    write_u8(state + as::pose_state, 0x55);
    write_u32(state + as::pose_word, 0x1234);
    write_u32(state + as::data_key, 0);
    game::fn::anim_keys_fetch(rdram, &ctx, game::into(state), nullptr, game::into(buffer));
    EXPECT_EQ(read_u32(state + as::pose_word), 0x1234u);
    EXPECT_EQ(read_u8(state + as::pose_state), 0x55);
    write_u8(state + as::header_frame_bytes, 0);  // no frame bytes: the step is cleared
    game::fn::anim_keys_fetch(rdram, &ctx, game::into(state), nullptr, game::into(buffer));
    EXPECT_EQ(read_u8(state + as::pose_state), 0);
    EXPECT_EQ(read_u32(state + as::pose_word), 0x1234u);
}

} // namespace pose_keys_test
