/*
 * Feeds hand-built animation keys to the channel decoder and checks the angles, scales, root
 * position, translation offsets and skeleton globals it leaves in console memory. A test writes
 * the channel block with header() and descriptors(), packs key data with bit_stream() and key(),
 * and decode() then loads the registers and makes the call. The decoder advances several of those
 * registers, so decode() sets them afresh, while block and key memory carry over from one call to
 * the next within a test. The adjust list and extra height reach the decoder through its stack
 * frame, so their place depends on r29.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/gfx/anim_keys.h"
#include "support/console_fixture.h"

namespace {

using game::vaddr;
namespace as = game::anim_state;
namespace ab = game::anim_block;
namespace skel = game::skel;

constexpr vaddr state = 0x80200000, block = state + as::block, key_k = 0x80210000, list = 0x80211000,
                angles = 0x80212000, scales = 0x80212100, offsets = 0x80212200, scratch = 0x80213000;
// Distance from key K to the next key. key() places key 1 this far on and decode() hands the same
// value over in r20, so the two have to agree.
constexpr uint32_t key_bytes = 0x40;

// Fields packed most significant bit first, back to back.
std::vector<uint8_t> bit_stream(const std::vector<std::pair<uint32_t, uint32_t>>& fields) {
    // Room for 128 bits; a longer list of fields would write past the vector.
    std::vector<uint8_t> out(16, 0);
    uint32_t pos = 0;
    for (auto [width, value] : fields) {
        for (uint32_t b = 0; b < width; b++, pos++) {
            // Fields ignore byte borders: {11, 2040}, {4, 8}, {4, 3} give FF 10 60, the last field
            // having its first bit in byte 1 and the other three in byte 2.
            if (value >> (width - 1 - b) & 1) out[pos >> 3] |= static_cast<uint8_t>(0x80 >> (pos & 7));
        }
    }
    return out;
}

// A channel block and two keys inside the pose routine's frame (the
// decoder reads the adjust list and extra height above it).
class AnimKeyDecode : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        enter_game_routines();
        // Has to come before adjust() and height(), which find their stack words from r29.
        ctx.r29 -= 0x100;
        write_u32(skel::scratch_angles, scratch);
        write_u32(skel::offsets_cursor, offsets);
        adjust({});
        height(0);
    }

    void header(uint8_t groups, uint8_t flags, uint8_t spacing = 0, uint8_t root_widths = 0) {
        // The stored count is one more than the number of groups, so header(1, ...) stores 2 and
        // the decoder handles three channels.
        write_u8(block + ab::channel_count, static_cast<uint8_t>(groups + 1));
        write_u8(block + ab::flags, flags);
        write_u8(block + ab::spacing, spacing);
        write_u8(block + ab::root_widths, root_widths);
    }
    void descriptors(vaddr at, const std::vector<uint16_t>& words) {
        for (size_t i = 0; i < words.size(); i++) write_u16(at + 2 * static_cast<uint32_t>(i), words[i]);
    }
    void key(uint32_t index, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); i++) write_u8(key_k + index * key_bytes + static_cast<uint32_t>(i), bytes[i]);
    }
    void adjust(const std::vector<std::pair<uint16_t, int16_t>>& pairs) {
        vaddr at = list;
        for (auto [off, value] : pairs) {
            write_u16(at, off);
            write_u16(at + 2, static_cast<uint16_t>(value));
            at += 4;
        }
        // The end mark follows the last pair directly, so adjust({}) leaves a list that stops at
        // once.
        write_u16(at, game::pose_adjust_end);
        write_u32(U32(ctx.r29) + skel::pose_adjust_list_arg, list);
    }
    void height(int32_t h) { write_u32(U32(ctx.r29) + skel::pose_extra_height_arg, static_cast<uint32_t>(h)); }

    // Frames F, time t, key K at key_k (or 0 for the scratch buffer).
    void decode(float frames, float time, uint32_t slot = 0, vaddr key = key_k) {
        write_f32(state + as::frame_count + slot, frames);
        ctx.r6 = game::reg_of(state);
        ctx.r7 = game::reg_of(slot == 0 ? block : state + as::previous_block);
        ctx.r8 = slot;
        ctx.r12 = game::reg_of(key);
        ctx.r20 = key_bytes;
        ctx.r13 = game::reg_of(angles);
        ctx.r9 = game::reg_of(scales);
        ctx.f4.fl = time;
        game::fn::anim_channels_decode(rdram, &ctx);
    }
    uint16_t angle(uint32_t i) { return read_u16(angles + 2 * i); }
    uint16_t scale(uint32_t i) { return read_u16(scales + 2 * i); }
};

TEST_F(AnimKeyDecode, KeyWeightFromTimeSpacingAndLastKey) {
    // A stepped block keeps the weight in skel_key_fraction.
    struct Case { float frames; uint8_t spacing; float time; uint32_t weight; };
    // Weights count in 1/1024 of the step between two keys. A spacing byte of 3 means keys 4
    // frames apart, so time 6 is 1.5 steps and the fraction 0.5 gives 512.
    const Case cases[] = {
        {31, 0, 30.25f, 256},  // at or past F - 1: the time's own fraction (last key to key 0)
        {31, 3, 29.0f, 512},   // F - 1 = 30 off the 4-frame grid: extra key at 30, 29 halfway
        {31, 3, 6.0f, 512},    // inside the grid: 6 / 4
        {31, 3, 28.0f, 0},     // on the last grid key
        {11, 1, 3.75f, 896},   // 3.75 / 2 = 1.875
    };
    for (const Case& c : cases) {
        header(0, ab::stepped, c.spacing);
        decode(c.frames, c.time);
        EXPECT_EQ(read_u32(skel::key_fraction), c.weight) << c.frames << " " << int{c.spacing} << " " << c.time;
    }
}

TEST_F(AnimKeyDecode, AnglesTakeTheShortWayAndScalesFollowTheirAngle) {
    // One group: X is an 11-bit angle with a 12-bit scale after it, Y a
    // 4-bit angle without scale, Z constant.
    header(1, 0, 3);
    // A descriptor's low digit is the field width and the rest is the base. Bit 4 also announces a
    // scale descriptor: 0x001B reads 11 bits on base 0x0010 and takes 0x4004 as its scale, while
    // 0x1004 has bit 4 clear and stands alone.
    descriptors(block + ab::cycle_motion, {0x001B, 0x4004, 0x1004, 0x2340});
    key(0, bit_stream({{11, 2040}, {4, 8}, {4, 3}}));
    key(1, bit_stream({{11, 8}, {4, 0}, {4, 9}}));
    decode(100, 1.0f);  // weight 256
    // An 11-bit field counts 2,048 steps of 32 to the full turn. From 2040 to 8 is +16 by the
    // short way, a quarter of it is 4, and 2044 * 32 + 0x10 = 0xFF90.
    EXPECT_EQ(angle(0), 0x0010 + (2040 + 4) * 32 % 65536) << "forward through 0, not back by 2,032";
    // The scale field goes from 8 to 0, so a quarter of the way is 6. (1024 - 256) >> 2 = 192,
    // which is 6 * 32 above the base 0x4000.
    EXPECT_EQ(scale(0), 0x4000 + ((8 * 128 + ((-8 * 256) >> 3)) >> 2));
    EXPECT_EQ(angle(1), 0x1000 + (3 + (6 * 256 >> 10)) * 32) << "the step in whole fields: 4, not 4.5, times 32";
    EXPECT_EQ(scale(1), 0) << "no scale descriptor";
    EXPECT_EQ(angle(2), 0x2340);
    EXPECT_EQ(U32(ctx.r13), angles + 6u);
    EXPECT_EQ(U32(ctx.r9), scales + 6u);
    EXPECT_EQ(U32(ctx.r8), angles) << "t0 leaves with the angle start";
}

TEST_F(AnimKeyDecode, RootFieldsHeightAndRootMotion) {
    // Root X 8 bits, Y 4 bits, Z 6 bits as root motion; one constant group.
    header(1, ab::root_motion | 6, 3, 0x84);
    write_u8(block + ab::root_x, static_cast<uint8_t>(-2));
    write_u8(block + ab::root_y, 1);
    write_u8(block + ab::root_z, 7);
    // With root motion the cycle total takes the first word here, which moves the descriptors on
    // by two bytes.
    write_u16(block + ab::cycle_motion, static_cast<uint16_t>(-300));
    descriptors(block + ab::cycle_motion + 2, {0, 0, 0});
    key(0, bit_stream({{8, 100}, {4, 4}, {6, 10}}));
    key(1, bit_stream({{8, 60}, {4, 12}, {6, 20}}));
    height(3);
    decode(100, 2.0f);  // weight 512
    // Halfway from 100 to 60 is 80, at 32 units a step 2560, on a base of -2 * 4096: -5632.
    EXPECT_EQ(ctx.f22.fl, -2 * 4096 + ((100 * 1024 - 40 * 512) >> 5));
    EXPECT_EQ(ctx.f23.fl, 4096 + ((4 * 1024 + 8 * 512) >> 5) + 3 * 4096);
    EXPECT_EQ(ctx.f24.fl, 0.0f) << "root motion leaves root Z at 0, base included";
    EXPECT_EQ(static_cast<int32_t>(read_u32(skel::root_motion)), 10 * 1024 + 10 * 512);
    EXPECT_EQ(static_cast<int32_t>(read_u32(skel::root_motion_total)), -300);
    EXPECT_EQ(read_u32(skel::root_motion_wrap), 0u);

    decode(100, 99.5f);  // past F - 1: towards the cycle total
    EXPECT_EQ(static_cast<int32_t>(read_u32(skel::root_motion_wrap)), -300);
    // Key 1 plays no part past the last frame: Z goes from key K's 10 towards the total -300, and
    // halfway is -145, times 1024.
    EXPECT_EQ(static_cast<int32_t>(read_u32(skel::root_motion)), 10 * 1024 + (-310) * 512);

    // Marker values, so that a write made while decoding the previous animation would show.
    write_u32(skel::root_motion, 0x1234);
    write_u32(skel::root_motion_total, 0);
    write_u8(state + as::previous_block + ab::channel_count, 2);
    write_u8(state + as::previous_block + ab::flags, ab::root_motion | 6);
    write_u8(state + as::previous_block + ab::root_z, 7);
    decode(100, 2.0f, 4);
    EXPECT_EQ(ctx.f24.fl, 0.0f) << "the previous animation only loses its root Z";
    EXPECT_EQ(read_u32(skel::root_motion), 0x1234u);
    EXPECT_EQ(read_u32(skel::root_motion_total), 0u);
    EXPECT_EQ(read_u32(skel::decode_slot), 4u);

    header(1, ab::root_motion, 3);  // root-motion flag, width 0: the base applies
    decode(100, 2.0f);
    EXPECT_EQ(ctx.f24.fl, 7 * 4096);
    EXPECT_EQ(read_u32(skel::root_motion_total), 0u);
}

TEST_F(AnimKeyDecode, TranslationOffsetsByMaskThenTheBitStream) {
    // Three groups, offsets for groups 0 and 2; a 4-bit X angle on group 0.
    header(3, ab::has_offsets, 3);
    // The mask is read from the top bit down: 0xA000 is 1010..., groups 0 and 2.
    write_u16(block + ab::cycle_motion, 0xA000);
    std::vector<uint16_t> d(9, 0);
    d[0] = 0x0004;
    descriptors(block + ab::cycle_motion + 2, d);
    // A masked group takes three signed 16-bit values from the key and group 1 takes none, so the
    // bit stream starts at byte 12. Its top digits 3 and 5 meet halfway at 4.
    key(0, {0, 16, 0xFF, 0xF0, 0, 0, 0, 8, 0, 0, 0, 0, 0x30});
    key(1, {0, 32, 0, 16, 0, 0, 0, 0, 0, 0, 0, 4, 0x50});
    decode(100, 2.0f);  // weight 512
    const int16_t expected[9] = {24, 0, 0, 0, 0, 0, 4, 0, 2};
    for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(static_cast<int16_t>(read_u16(offsets + 2 * i)), expected[i]) << i;
    EXPECT_EQ(angle(0), 4 * 32);
    EXPECT_EQ(read_u32(skel::offsets_last), offsets);
    EXPECT_EQ(read_u32(skel::offsets_cursor), offsets + 18);

    const vaddr previous = state + as::previous_block;  // offsets, none of them masked in
    write_u8(previous + ab::channel_count, 4);
    write_u8(previous + ab::flags, ab::has_offsets);
    decode(100, 2.0f, 4);  // previous animation: the cursor stays
    for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(read_u16(offsets + 18 + 2 * i), 0u) << i;
    EXPECT_EQ(read_u32(skel::offsets_cursor), offsets + 18);
    EXPECT_EQ(read_u32(skel::offsets_last), offsets + 18);
}

TEST_F(AnimKeyDecode, AdjustListAddsAnglesAndMultipliesScales) {
    header(1, 0, 3);
    descriptors(block + ab::cycle_motion, {0x1010, 0x4000, 0x2000, 0x0010, 0xC000});
    // An entry's offset is a byte offset into the angles, or with 0x800 added into the scales: 2
    // is the Y angle, 0x804 the Z scale. Factors count 0x4000 as one, so 0x2000 halves.
    adjust({{0x800, 0x2000}, {0x802, 0x2000}, {2, -0x100}, {0x804, 0x2000}});
    decode(10, 0.0f);
    EXPECT_EQ(scale(0), 0x2000) << "halved";
    EXPECT_EQ(scale(1), 0x2000) << "a channel without scale counts as 0x4000";
    EXPECT_EQ(scale(2), 0xE000) << "0xC000 read signed: -0x4000 x 0x2000, shifted as unsigned";
    EXPECT_EQ(angle(1), 0x1F00);
}

TEST_F(AnimKeyDecode, WithoutKeysThePoseIsTheBases) {
    header(2, 0, 0);
    write_u8(block + ab::root_x, 5);
    descriptors(block + ab::cycle_motion, {0x1110, 0x4000, 0x2220, 0x3320, 0x4440, 0x5540, 0x6660});
    decode(1, 0.0f, 0, 0);
    EXPECT_EQ(ctx.f22.fl, 5 * 4096);
    const uint16_t expected[6] = {0x1110, 0x2220, 0x3320, 0x4440, 0x5540, 0x6660};
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(angle(i), expected[i]);
    EXPECT_EQ(scale(0), 0x4000);
    EXPECT_EQ(U32(ctx.r12), scratch) << "a null key reads the scratch buffer";
    EXPECT_EQ(read_u32(skel::offsets_last), 0u);

    header(0, 0, 0);  // a count of 0 has no groups (n - 1 must not wrap)
    write_u16(angles, 0xBEEF);
    decode(1, 0.0f, 0, 0);
    EXPECT_EQ(angle(0), 0xBEEF);
    EXPECT_EQ(U32(ctx.r13), angles);
}

// Entering the channel loop or the adjust loop with the registers the
// public entry had there gives what the public entry gives.
TEST_F(AnimKeyDecode, InternalEntriesContinueFromTheirRegisters) {
    header(1, 0, 3);
    descriptors(block + ab::cycle_motion, {0x0015, 0x4004, 0x0004, 0x0004});
    key(0, bit_stream({{5, 3}, {4, 1}, {4, 2}, {4, 3}}));
    key(1, bit_stream({{5, 9}, {4, 5}, {4, 6}, {4, 7}}));
    adjust({{4, 0x40}});
    decode(100, 1.0f);
    std::vector<uint16_t> whole;
    for (uint32_t i = 0; i < 3; i++) whole.push_back(angle(i)), whole.push_back(scale(i));
    const recomp_context after = ctx;

    for (uint32_t i = 0; i < 6; i++) write_u16(angles + 2 * i, 0), write_u16(scales + 2 * i, 0);
    // X used one angle and one scale descriptor and 5 + 4 = 9 bits, leaving two channels.
    // Registers not set here keep what the first decode left in them.
    ctx.r16 = game::reg_of(block + ab::cycle_motion + 4);  // X done: two descriptors read
    ctx.r17 = 2;
    ctx.r21 = 9;
    ctx.r13 = game::reg_of(angles + 2);
    ctx.r9 = game::reg_of(scales + 2);
    // The loop resumes at Y and does not write X again, so its results are put back after the
    // clearing.
    write_u16(angles, whole[0]);
    write_u16(scales, whole[1]);
    game::fn::anim_channels_decode_channel_loop(rdram, &ctx);
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(angle(i), whole[2 * i]) << i;
        EXPECT_EQ(scale(i), whole[2 * i + 1]) << i;
    }
    EXPECT_EQ(ctx.r13, after.r13);
    EXPECT_EQ(ctx.r29, after.r29);

    ctx.r19 = game::reg_of(list);  // the adjust loop once more: Z again + 0x40
    game::fn::anim_adjust_list_loop(rdram, &ctx);
    EXPECT_EQ(angle(2), static_cast<uint16_t>(whole[4] + 0x40));
}

TEST_F(AnimKeyDecode, SteppedEntryMakesBothKeysKeyK) {
    header(1, 0, 3);
    descriptors(block + ab::cycle_motion, {0x0004, 0, 0});
    key(0, bit_stream({{4, 2}}));
    key(1, bit_stream({{4, 10}}));
    decode(100, 1.0f);
    EXPECT_EQ(angle(0), (2 + 2) * 32) << "a quarter of the way";
    ctx.r6 = game::reg_of(state);
    ctx.r7 = game::reg_of(block);
    ctx.r8 = game::reg_of(angles);
    ctx.r12 = game::reg_of(key_k);
    ctx.r11 = game::reg_of(key_k + key_bytes);
    ctx.r14 = 256;
    ctx.r13 = game::reg_of(angles);
    ctx.r9 = game::reg_of(scales);
    // The call is given key 1 and a weight of 256, yet the angle stays at key K's 2 * 32; the
    // weight is still stored for later use.
    game::fn::anim_channels_decode_stepped(rdram, &ctx);
    EXPECT_EQ(angle(0), 2 * 32);
    EXPECT_EQ(read_u32(skel::key_fraction), 256u);
}

} // namespace
