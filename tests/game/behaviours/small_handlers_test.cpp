// The owner-bound handler object on the real heap and simple objects, and
// the small table entries over recording services.
#include "death_effect_fixture.h"
#include "game/behaviours/block1/small_handlers.h"
#include "game/behaviours/common/matrix_builders.h"
#include "game/kernel/segment_library.h"
#include "game/effects/decals.h"
#include "game/modes/object_lists.h"
#include "game/scripting/script_commands.h"

// The tests plant their inputs at these fixed addresses in emulated memory. first_handler reads
// the head of object list 1 for the simple-object class, which is how a test gets hold of the
// object a call has just made; the tests take 0 to mean no object.
class SmallHandlers : public test::DeathEffectFixture {
protected:
    using vaddr = game::vaddr;
    static constexpr vaddr record = 0x80570000, quad = 0x80571000, message = 0x80572000;
    vaddr first_handler() { return read_u32(game::object_list_head(1, game::simple_object::object_class)); }
};

namespace {

// The timer comes out as 15 plus the draw modulo 9: 8 gives 23, 9 wraps back to 15. The draw
// counts as unsigned, since 0xFFFFFFFF leaves 3 and gives 18, where a signed -1 would give 14.
TEST_F(SmallHandlers, HandlerLivesFifteenToTwentyThreeTicks) {
    start_handler_objects();
    const struct {
        uint32_t drawn;
        int16_t timer;
    } rows[] = {{0, 15}, {8, 23}, {9, 15}, {0xFFFFFFFF, 18}};
    for (const auto& row : rows) {
        draws->script_u32({row.drawn});
        call(game::handler_object_random, character, 0x21u, 1u);
        // Handlers from earlier rows are not removed, so this relies on a new object going to the
        // head of the list. Were it added at the tail, the second row would read the first row's
        // 15 instead of 23.
        const vaddr o = first_handler();
        ASSERT_NE(o, 0u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x0E)), row.timer) << row.drawn;
        EXPECT_EQ(read_u8(o + 0x0D), 1);
        EXPECT_EQ(read_u8(o + 0x11), game::owner_handler::update_handler);
        EXPECT_EQ(read_u8(o + 0x13), game::owner_handler::kind);
        EXPECT_EQ(read_u32(o + 0x28), character);
        EXPECT_EQ(read_u8(o + 0x2C), 7);
        EXPECT_EQ(read_f32(o + 0x30), 0.0f);
    }
}

TEST_F(SmallHandlers, HandlerGoesWithItsOwner) {
    start_handler_objects();
    // The destroy table holds one 32-bit routine address per kind, hence the factor 4. The entry
    // has to be in place before the message that removes the object.
    write_u32(game::simple_object_data::kind_destroy + 4 * game::owner_handler::kind, 0x1514933C);  // game data
    write_u8(character + 0x3B, 0);
    call(game::handler_object_random, character, 0x21u, 1u);
    const vaddr o = first_handler();
    ASSERT_NE(o, 0u) << "an id of 0 still makes the object";
    // The message starts with a character's address and has its code in byte 4. Both sends use
    // code 3, so the address decides: a stranger's leaves the handler in the list, the owner's
    // takes it out.
    write_u32(message, 0x80390000);
    write_u8(message + 4, 3);
    call(game::owner_handler_message, o, message, 0x100u);
    EXPECT_EQ(first_handler(), o) << "another character";
    write_u32(message, character);
    call(game::owner_handler_message, o, message, 0u);
    EXPECT_NE(first_handler(), o);
}

TEST_F(SmallHandlers, TableEntries) {
    EXPECT_EQ(U32(call(game::handler_return_9, 1u, 2u)), 9u);

    // Each pass starts with bit 0x1000 in the state opposite to the answer, so a call that left
    // the word alone would fail both times. Bits 31 and 0 are set to show that the rest of the
    // word survives.
    for (uint32_t answer : {1u, 0u}) {
        capture(game::fn::script_command_call_a, 0, 0, answer);
        write_u32(record + 0x84, answer ? 0x80000001u : 0x80001001u);
        call(game::script_flag_sync_b, record);
        EXPECT_EQ(read_u32(record + 0x84), answer ? 0x80001001u : 0x80000001u) << "only bit 0x1000 follows";
        // One further word, as the first says: past the declared three, read as passed.
        const test::DeclaredCall command = neighbours.calls_to(game::fn::script_command_call_a).at(0);
        EXPECT_EQ(
            (std::vector<uint32_t>{command.u32("count"), command.u32("word"), command.u32("first"), command.raw().args[3]}),
            (std::vector<uint32_t>{1, 0x4047, 6, 0x2000}));
    }

}

// The record's two points reach the real matrix builder as floats: the
// frame sits on the point at +0x38 and looks towards the point at +0x20.
TEST_F(SmallHandlers, TwoPointMatrixRunsFromTheFirstPointToTheSecond) {
    // The real look-along builder is entered at its game address, so the callback's own call
    // reaches it and the result can be checked as numbers.
    enter(game::fn::mtx_fixed_look_along.address, game::mtx_fixed_look_along);
    constexpr vaddr matrix = 0x80580000, floats = 0x80581000;
    const auto put = [&](uint32_t off, float x, float y, float z) {
        write_f32(record + off, x);
        write_f32(record + off + 4, y);
        write_f32(record + off + 8, z);
    };
    write_f32(record + 0x18, 2.0f);  // row scale k
    write_f32(record + 0x1C, 3.0f);  // row scale t
    put(0x2C, 1.5f, 2.5f, 0.5f);     // axis scales
    put(0x38, 5.0f, 6.0f, 7.0f);
    put(0x20, 8.0f, 6.0f, 11.0f);    // (3, 0, 4) from the first point
    EXPECT_EQ(U32(call(game::two_point_matrix_cb, matrix, record)), 1u);
    call(game::util_mtx_fixed_to_float, floats, matrix);
    // A row takes 16 bytes, four floats, of which the first three are compared. The tolerance
    // leaves room for the rounding of the fixed-point matrix.
    const auto expect_row = [&](uint32_t r, std::array<float, 3> want, const char* what) {
        for (uint32_t i = 0; i < 3; i++) EXPECT_NEAR(read_f32(floats + 16 * r + 4 * i), want[i], 1e-4f) << what << " " << i;
    };
    expect_row(3, {5.0f, 6.0f, 7.0f}, "the frame sits on the first point");
    // Local z along (0.6, 0, 0.8), local x (0.8, 0, -0.6), up y; each
    // column by its axis scale, rows x and z by k, row y by t.
    expect_row(2, {0.6f * 1.5f * 2.0f, 0.0f, 0.8f * 0.5f * 2.0f}, "and looks towards the second");
    // This row comes to (2.4, 0, -0.6) and the one before to (1.8, 0, 0.8). The scales all differ,
    // so swapping two of them would show in the numbers.
    expect_row(0, {0.8f * 1.5f * 2.0f, 0.0f, -0.6f * 0.5f * 2.0f}, "its side");
    // 2.5 x 3 is 7.5; scaling this row by k instead would give 5.
    expect_row(1, {0.0f, 2.5f * 3.0f, 0.0f}, "its up, scaled by t");
}

TEST_F(SmallHandlers, FloorMarkOnlyOnTheQuadsLastFrame) {
    capture(game::fn::decal_free_lit, 0, 0x28);
    // The whole record is cleared first, so what the routine reads is either zero or one of the
    // values planted below.
    for (vaddr a = quad; a < quad + 0xB0; a += 4) write_u32(a, 0);
    write_u8(quad + 0x01, 1);
    write_u8(quad + 0x0C, 0x44);
    // Of this word only the low byte shows in the captured block, as the 0x7F in 0xFF7F0000 at
    // +0x10.
    write_u32(quad + 0x90, 0x1234567F);
    // The halfword is signed: it must arrive as -50.0, where an unsigned read would give 65486.0.
    write_u16(quad + 0x9C, static_cast<uint16_t>(-50));
    write_u16(quad + 0xA0, 70);
    write_u16(quad + 0xA2, 12);
    write_u16(quad + 0xA6, 8);
    call(game::quad_end_floor_mark, quad);
    EXPECT_EQ(calls(game::fn::decal_free_lit), 0u) << "still animating";
    // This halfword is the one field changed between the two calls, so it alone decides whether
    // the mark is made.
    write_u16(quad + 0x98, 0xFFFF);
    // The first draw reaches the decal call as 0xC3, its low byte.
    draws->script_u32({0x1C3, 1, 1});
    call(game::quad_end_floor_mark, quad);
    ASSERT_EQ(calls(game::fn::decal_free_lit), 1u);
    const auto& k = captured(game::fn::decal_free_lit)[0];
    EXPECT_EQ(k.word(0x00), 0x11u);
    EXPECT_EQ(k.half(0x04), 100u) << "life";
    EXPECT_EQ(k.byte(0x06), 4u) << "animation index";
    EXPECT_EQ(k.byte(0x07), 0u);
    EXPECT_EQ(k.word(0x10), 0xFF7F0000u);
    EXPECT_EQ(k.word(0x14), 0x00FF0000u);
    EXPECT_EQ(k.word(0x18), 0x00030001u);
    // Argument 0 is the block already checked through k, so the comparison starts at argument 1.
    const std::vector<uint32_t> args(k.args.begin() + 1, k.args.begin() + 16);
    EXPECT_EQ(args, (std::vector<uint32_t>{0, 2, 0, game::float_bits(-50.0f), game::float_bits(10.0f),
                                           game::float_bits(70.0f), game::float_bits(12.0f), game::float_bits(12.0f),
                                           0xC3, 3, 3, 255, 0, 0x44, 1}));
}

} // namespace

#include "game/behaviours/block1/script_callbacks.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"

namespace {

TEST_F(SmallHandlers, ScriptBroadcastsGoOutInTheirOrder) {
    std::vector<std::pair<uint32_t, int>> sent;  // message, data byte (-1 none)
    // Both broadcasts take (data, message).
    for (vaddr routine : {game::fn::broadcast_event_b.address, game::fn::broadcast_event.address}) {
        // Both fakes append to the same vector, which keeps the order across the two routines. The
        // data byte is read during the call, because the sender may reuse that memory for its next
        // message.
        neighbours.fake(routine, [this, &sent](uint8_t* r, recomp_context*) {
            const std::vector<uint32_t> words = test::declared_words(neighbours.calls().back(), 2);
            sent.push_back({words[1], words[0] == 0 ? -1 : game::read_u8(r, words[0])});
        });
    }
    call(game::script_broadcast_msg5_msg24);
    // Message 5 goes first without data, then message 24 with the even numbers before the odd
    // ones.
    EXPECT_EQ(sent, (std::vector<std::pair<uint32_t, int>>{{5, -1}, {24, 0}, {24, 2}, {24, 4}, {24, 1}, {24, 3}, {24, 5}}));
}

TEST_F(SmallHandlers, PoseEntryOutsideCutscenesOnly) {
    constexpr vaddr list = 0x80573000, slot3 = 0x800CC2D0 + 812 * 3;
    // The routine writes a four-byte entry, the joint number and then this halfword, and returns
    // the address after it. Getting the list address back unchanged therefore means that no entry
    // was written.
    write_u16(slot3 + 0x7A, 0xC000);
    write_u8(0x800C35EA, 1);
    EXPECT_EQ(U32(call(game::type75_pose_joint26, list, 3u)), list) << "a cutscene: no entry";
    write_u8(0x800C35EA, 0);
    EXPECT_EQ(U32(call(game::type75_pose_joint26, list, 3u)), list + 4);
    EXPECT_EQ(read_u16(list), 26);
    EXPECT_EQ(read_u16(list + 2), 0xC000);
    EXPECT_EQ(U32(call(game::type75_pose_joint26, list, 26u)), list) << "no such slot";
}

TEST_F(SmallHandlers, LightRangeFollowsTheOwnersState) {
    constexpr vaddr controller = 0x80574000, owner = 0x80574100, light = 0x80574200;
    write_u32(controller + 0x14, light);
    write_u32(controller + 0x18, owner);
    const struct {
        uint8_t state, flag, range;
    } rows[] = {{15, 1, 99}, {16, 0, 20}, {17, 0, 40}, {0, 0, 40}};
    for (const auto& row : rows) {
        write_u8(owner + 0x68, row.state);
        // 7 and 99 are markers that show whether a byte was written. In state 15 the range keeps
        // its 99 while the flag becomes 1; the other states clear the flag and set a range of 20
        // or 40.
        write_u8(light + 0x09, 7);
        write_u8(light + 0x2F, 99);
        EXPECT_EQ(U32(call(game::light_cb_range_by_owner, controller)), 1u);
        EXPECT_EQ(read_u8(light + 0x09), row.flag) << int{row.state};
        EXPECT_EQ(read_u8(light + 0x2F), row.range) << int{row.state};
    }
    EXPECT_EQ(U32(call(game::handler_return_10, 1u, 2u)), 10u);
}

} // namespace
