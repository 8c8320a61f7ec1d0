// Trigger bytes, talk triggers, music markers and the talking mouth.
#include <gtest/gtest.h>

#include <deque>

#include "game/audio/speech.h"
#include "game/characters/character_frame.h"
#include "game/characters/expressions.h"
#include "game/characters/talk.h"
#include "game/kernel/segment_library.h"
#include "life_fixture.h"

namespace talk_test {

using game::vaddr;
using namespace test;
namespace td = game::talk_data;

// Works on player 0: p is the player's record and s the state record that holds the trigger bytes.
// Tests act through the game's routines and read the bytes back from s.
class Triggers : public LifeFixture {
protected:
    void SetUp() override {
        LifeFixture::SetUp();
        p = player(0);
        s = state_of(p);
    }
    uint8_t trigger(uint32_t i) { return game::load(rdram, s, ps::trigger[i]); }
    // Puts the arguments in another order so that a test can name the kind alone; the routine
    // takes player, entity, byte index, then kind. The index defaults to byte 1, so tests of byte
    // 0 pass it.
    void post(uint32_t kind, uint32_t which = 1, vaddr entity = 0) { call(game::player_trigger_set, p, entity, which, kind); }
    vaddr p = 0, s = 0;
};

// Setting a state byte to 5 stores 0x85: the added bit 7 latches it, and neither a clear nor a
// posted kind changes it. Setting 0 stores a plain 0, after which posts and clears work on the
// byte again.
TEST_F(Triggers, LatchedBytesSurviveClearsAndZeroUnlatches) {
    call(game::player_state_byte_set, 0u, 0u, 5u);
    EXPECT_EQ(trigger(0), 0x85);
    for (int i = 0; i < 3; i++) call(game::player_trigger_bytes_clear, 0u);
    EXPECT_EQ(trigger(0), 0x85);
    post(7, 0);
    EXPECT_EQ(trigger(0), 0x85) << "a latched byte is not posted into";
    call(game::player_state_byte_set, 0u, 0u, 0u);
    EXPECT_EQ(trigger(0), 0);
    post(7, 0);
    EXPECT_EQ(trigger(0), 7) << "unlatched: posted again";
    call(game::player_trigger_bytes_clear, 0u);
    EXPECT_EQ(trigger(0), 0);

    // Both outputs start as 0xFF so that an unwritten word would fail. Bit 13 lies in byte 13 / 8
    // = 1, with the mask 1 << (13 % 8) = 0x20.
    write_u32(0x80580000, 0xFF);
    write_u32(0x80580004, 0xFF);
    call(game::flag_bit_locate, 13u, 0x80580000u, 0x80580004u);
    EXPECT_EQ(read_u32(0x80580000), 1u);
    EXPECT_EQ(read_u32(0x80580004), 0x20u);
}

// The text bit is found by flag_bit_locate: a replacement's byte and mask
// are what is read, and it is handed the kind.
TEST_F(Triggers, AKindsTextBitIsFoundByTheBitLocator) {
    int32_t handed = -1;
    // Answers byte 5 and mask 0x40 whatever the kind. Kind 3's own arithmetic could not lead
    // there, so a routine that worked the bit out by itself would be noticed.
    neighbours.fake(game::fn::flag_bit_locate, [&](uint8_t* r, recomp_context* c) {
        handed = static_cast<int32_t>(c->r4);
        game::write_u32(r, static_cast<uint32_t>(c->r5), 5);
        game::write_u32(r, static_cast<uint32_t>(c->r6), 0x40);
    });
    write_u8(td::text_kinds, 0x08);  // kind 3's own bit: not the one located
    EXPECT_EQ(call(game::trigger_kind_has_text, 3u), 0u);
    EXPECT_EQ(handed, 3);
    write_u8(td::text_kinds + 5, 0x40);
    EXPECT_EQ(call(game::trigger_kind_has_text, 0x103u), 1u) << "the kind is a byte";
    EXPECT_EQ(handed, 3);
}

// Kinds 43 and 44 are posted as 42, and a kind with a text as 26 until its done bit is set;
// talk_kind then remembers the kind asked for. The order of the rows matters: kind 9 has no text
// and leaves talk_kind alone, so its row expects the 16 of the row before.
TEST_F(Triggers, TalkKindsPostTheirConversationKinds) {
    const vaddr entities = 0x80580000;
    write_u32(td::level_entities, entities);
    write_u8(td::text_kinds + 3, 0x04);  // kind 26 + ... bit 26 is byte 3, bit 2
    write_u8(td::text_kinds + 2, 0x01);  // kind 16 has a text
    struct Row {
        const char* what;
        uint32_t kind;
        bool done;
        uint8_t posted, talk;
    };
    const Row rows[] = {{"43 posts 42", 43, false, 42, 43},
                        {"44 posts 42", 44, false, 42, 44},
                        {"a text not done posts 26", 16, false, 26, 16},
                        {"a text done posts itself", 16, true, 16, 16},
                        {"no text: itself", 9, false, 9, 16}};
    for (const Row& row : rows) {
        write_u8(td::done_bits + 2, row.done ? 0x01 : 0);
        game::store(rdram, s, ps::trigger[1], 0);
        // Entities are 52 bytes apart, so this address is kept in the player's state as index 3.
        post(row.kind, 1, entities + 52 * 3);
        EXPECT_EQ(trigger(1), row.posted) << row.what;
        EXPECT_EQ(read_u8(td::talk_kind), row.talk) << row.what;
        EXPECT_EQ(game::load(rdram, s, ps::trigger_entity), 3) << row.what;
    }
    EXPECT_EQ(read_u32(td::talk_entity), entities + 52 * 3);
    game::store(rdram, p, cr::player, cr::not_a_player);
    game::store(rdram, s, ps::trigger[1], 0);
    post(9);
    EXPECT_EQ(trigger(1), 0) << "not a player";
}

// A latched second byte keeps its kind and the entity index of the post
// that set it.
TEST_F(Triggers, ALatchedSecondByteKeepsItsEntityIndex) {
    const vaddr entities = 0x80580000;
    write_u32(td::level_entities, entities);
    post(9, 1, entities + 52 * 3);
    EXPECT_EQ(trigger(1), 9);
    EXPECT_EQ(game::load(rdram, s, ps::trigger_entity), 3);
    // Latches byte 1 after the first post has stored index 3. If the second post wrote the index
    // before testing the latch, 6 would be left.
    call(game::player_state_byte_set, 0u, 1u, 5u);
    post(11, 1, entities + 52 * 6);
    EXPECT_EQ(trigger(1), 0x85);
    EXPECT_EQ(game::load(rdram, s, ps::trigger_entity), 3) << "the old index";
}

// The character in slot 4 is the marked one and has six expressions. Forced expressions are only
// recorded, so the tests check their arguments.
class Markers : public LifeFixture {
protected:
    void SetUp() override {
        LifeFixture::SetUp();
        c = character(4, 10);
        write_u8(td::marked_character, 4);
        neighbours.fake(game::fn::char_expression_count, 6);
        neighbours.fake(game::fn::char_expression_force);
        // Copies the front message to the address in r4 and returns 1, or returns 0 for an empty
        // queue. The 0 ends the caller's read loop, which takes messages until there are none.
        neighbours.fake(game::fn::speech_message_read, [this](uint8_t* rdram, recomp_context* ctx) {
            ctx->r2 = 0;
            if (queue.empty()) return;
            game::write_bytes(rdram, U32(ctx->r4), queue.front().data(), queue.front().size());
            queue.pop_front();
            ctx->r2 = 1;
        });
    }
    // Packs an eight-byte marker. The code is sent one higher than it is, and the value goes out
    // in four groups of seven bits, highest first: 367 x 40 = 14680 becomes 0, 0, 114, 88, as 114
    // x 128 + 88 = 14680.
    void marker(uint8_t kind, uint8_t code_plus_one, uint32_t value) {
        queue.push_back({kind, 0, 0, code_plus_one, static_cast<uint8_t>(value >> 21 & 0x7F), static_cast<uint8_t>(value >> 14 & 0x7F),
                         static_cast<uint8_t>(value >> 7 & 0x7F), static_cast<uint8_t>(value & 0x7F)});
    }
    std::deque<std::vector<uint8_t>> queue;
    vaddr c = 0;
};

// The value divided by 367 is the hold, and a hold of 0 is replaced by 20: 366 gives 0 and so 20,
// while 367 x 7 gives 7. For code 3 a hold of 40 is cut to 20. Code 0 stores its hold in
// expression_time, where codes 1 and 3 leave 0xFFFE.
TEST_F(Markers, HoldValuesCodesAndLipSyncModes) {
    struct Row {
        const char* what;
        uint8_t kind, code_plus_one;
        uint32_t value;
        uint32_t expression, timer;  // char_expression_force's arguments; 99 none
        uint32_t mode;  // 7: left as it was
        uint16_t time;
    };
    const Row rows[] = {
        {"hold 0 gives 20", 0x4C, 4, 0, 3, 20, 7, 0xFFFE},
        {"hold 366 gives 20", 0x4C, 4, 366, 3, 20, 7, 0xFFFE},
        {"367 x 40 is limited to 20 for code 3", 0x4C, 4, 367 * 40, 3, 20, 7, 0xFFFE},
        {"367 x 7", 0x4C, 4, 367 * 7, 3, 7, 7, 0xFFFE},
        {"code 1 switches lip-sync mode 2", 0x4C, 2, 0, 99, 99, 2, 0xFFFE},
        {"code 0 is neutral", 0x4C, 1, 0, 0, 10, 0, 20},
        {"another kind is consumed without effect", 0x4D, 4, 0, 99, 99, 7, 5},
    };
    for (const Row& row : rows) {
        // No command in the rows writes a mode of 7 or a time of 5, so in the expectations these
        // two mean that the field was left alone.
        write_u32(td::mouth_mode, 7);
        game::store(rdram, c, cr::expression_time, 5);
        neighbours.clear_calls();
        marker(row.kind, row.code_plus_one, row.value);
        call(game::music_sync_char_events);
        EXPECT_TRUE(queue.empty()) << row.what;
        const auto forced = calls_to(game::fn::char_expression_force);
        if (row.expression == 99) {
            EXPECT_TRUE(forced.empty()) << row.what;
        } else {
            ASSERT_EQ(forced.size(), 1u) << row.what;
            EXPECT_EQ(forced[0].u32("expression"), row.expression) << row.what;
            EXPECT_EQ(forced[0].u32("face_timer"), row.timer) << row.what;
        }
        EXPECT_EQ(read_u32(td::mouth_mode), row.mode) << row.what;
        EXPECT_EQ(game::load(rdram, c, cr::expression_time), row.time) << row.what;
    }
    // A character without expressions only opens or closes its mouth mode.
    neighbours.fake(game::fn::char_expression_count, 0);
    // The last row left the mode at 7, so the 0 expected below has to come from the command
    // itself.
    game::store(rdram, c, cr::mouth_open, 1);
    call(game::talk_expression_command, c, 0u, 20u);
    EXPECT_EQ(read_u32(td::mouth_mode), 0u);
    EXPECT_EQ(game::load(rdram, c, cr::mouth_open), 0);
    call(game::talk_expression_command, c, 5u, 20u);
    EXPECT_EQ(read_u32(td::mouth_mode), 1u);
}

// The hold value takes seven bits of each of bytes 4 to 7, most significant
// first: the face command is handed value / 367 itself.
TEST_F(Markers, TheCommandTakesTheCharacterTheCodeAndTheWholeHoldValue) {
    neighbours.fake(game::fn::talk_expression_command);
    // Without bit 7 the last four bytes are 1, 2, 0x14 and 9, which make 2132489, and 2132489 /
    // 367 is 5810. It is handed on whole, so the cut to 20 for code 3 belongs to the command, not
    // to the reader. Bytes 1 and 2 are nonzero and must not matter.
    queue.push_back({0x4C, 0x11, 0x22, 6, 0x81, 0x82, 0x94, 0x89});  // bit 7 set in every byte
    queue.push_back({0x4C, 0, 0, 1, 0x80, 0x80, 0x82, 0xDB});        // 2 x 128 + 0x5B = 347: 0, so 20
    call(game::music_sync_char_events);
    const auto commands = calls_to(game::fn::talk_expression_command);
    ASSERT_EQ(commands.size(), 2u);
    constexpr uint32_t value = (1u << 21) | (2u << 14) | (0x14u << 7) | 9u;
    EXPECT_EQ(commands[0].address("character"), c) << "the marked slot's record";
    EXPECT_EQ(static_cast<int32_t>(commands[0].u32("command")), 5);
    EXPECT_EQ(commands[0].u32("ticks"), value / 367);
    EXPECT_EQ(static_cast<int32_t>(commands[1].u32("command")), 0);
    EXPECT_EQ(commands[1].u32("ticks"), 20u);
}

// Mode 1 opens the mouth from level 1000 and closes it below that. Mode 2 steps through five
// shapes, but only when the face timer is below the frame's ticks and the level is above 1000.
// Each update clears the level, so it is written again before every call.
TEST_F(Markers, TheMouthFollowsTheSpeechLevel) {
    for (uint32_t i = 0; i < 5; i++) write_u32(td::mouth_shapes + 4 * i, 30 + i);
    write_u32(game::character_frame::frame_ticks, 2);
    // A negative draw: the signed remainder (-2) and the unsigned one (2) differ.
    neighbours.fake(game::fn::util_random, static_cast<uint32_t>(-9));
    write_u32(td::mouth_mode, 1);
    for (auto [level, open] : {std::pair{1000, 1}, {999, 0}}) {
        write_u32(td::voice_level, static_cast<uint32_t>(level));
        call(game::talk_mouth_update, c);
        EXPECT_EQ(game::load(rdram, c, cr::mouth_open), open) << level;
        EXPECT_EQ(read_u32(td::voice_level), 0u) << "cleared after each step";
    }

    write_u32(td::mouth_mode, 2);
    write_u32(td::mouth_step, 4);
    game::store(rdram, c, cr::face_frame_timer, 2);
    write_u32(td::voice_level, 1001);
    call(game::talk_mouth_update, c);
    EXPECT_EQ(game::load(rdram, c, cr::face_frame), 0) << "a timer not below the ticks keeps the shape";
    game::store(rdram, c, cr::face_frame_timer, 1);
    write_u32(td::voice_level, 1000);
    call(game::talk_mouth_update, c);
    EXPECT_EQ(game::load(rdram, c, cr::face_frame), 0) << "mode 2 needs a level above 1000";
    write_u32(td::voice_level, 1001);
    // The timer is not set again: it is still below the ticks, so only the level differs from the
    // call before. Step 4 wraps to 0, which picks shape 30, and the new timer is 4 - 2 = 2.
    call(game::talk_mouth_update, c);
    EXPECT_EQ(game::load(rdram, c, cr::face_frame), 30) << "the step wraps to shape 0";
    EXPECT_EQ(game::load(rdram, c, cr::face_frame_timer), 2) << "4 + -9 rem 7";
    EXPECT_EQ(read_u32(td::mouth_step), 0u);
    call(game::lip_sync_reset);
    EXPECT_EQ(read_u32(td::mouth_mode), 0u);
}

} // namespace talk_test
