// The script condition evaluator: each question as a row of planted record
// state, operands and the answer, over faked character and marker services.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "game/behaviours/common/angles.h"
#include "game/characters/character_record.h"
#include "game/characters/player_stats.h"
#include "game/characters/turning.h"
#include "game/chardraw/attachments.h"
#include "game/collision/segment_test.h"
#include "game/menus/match.h"
#include "game/scripting/entity_volumes.h"
#include "game/scripting/room_markers.h"
#include "script_command_fixture.h"

namespace script_conditions_test {

using namespace test::script_cmd;

class ScriptConditions : public ScriptCommandTest {};

// Codes 144 and 244 lie just outside the questions and answer 0. A character that can't be found
// has no single answer: 150 and 222 give 0, 176 and 177 give 1, and 183 gives all ones.
TEST_F(ScriptConditions, FrameAnswersOutsideCodesAndMissingCharacters) {
    write_u32(rec, 39);
    struct Row {
        uint32_t target, code, answer;
    } rows[] = {
        {own_placement, 144, 0}, {own_placement, 244, 0}, {missing, 150, 0},   {missing, 222, 0},
        {missing, 176, 1},       {missing, 177, 1},       {own_placement, 176, 0},
        {own_placement, 177, 1},  // first word 39
        {0x1F04, 183, 12},       // the id is masked to 8 bits
        {0x0005, 183, 0xFFFFFFFF}, {missing, 183, 0xFFFFFFFF},
    };
    for (const Row& r : rows) EXPECT_EQ(ask(r.code, {}, r.target), r.answer) << r.code << " of " << r.target;
    // With the character present, 177 depends on the record's first word: 39 answered 1 in the
    // table, and 1 answers 0 here.
    write_u32(rec, 1);
    EXPECT_EQ(ask(177), 0u);
}

// Signedness differs from field to field. Code 145 widens its byte 0xAB to 0xAB, while 184
// sign-extends 0x85 to 0xFFFFFF85. Code 220 sets bit 7 after sign extension when the byte at 0x195
// is set: 0x05 gives 0x85, but 0x85 gives 0xFFFFFF85.
TEST_F(ScriptConditions, StateQuestionsReadTheirFieldsWithTheirWidths) {
    struct Row {
        uint32_t code;
        // Takes the raw memory pointer because these lambdas capture nothing and so can't use the
        // fixture's write helpers.
        std::function<void(uint8_t*)> plant;
        // Operands of the command, in order. Code 178 uses the first as an index into words from
        // 0x2E4: 17 is the last one read, while 18 and -1 answer 0.
        std::vector<int32_t> ops;
        // Float fields become whole numbers, cut towards zero, or 16.16. So -7.9 gives -7
        // (0xFFFFFFF9) and -1.5 gives -1.5 × 65536 (0xFFFE8000). Code 191 drops the fraction
        // before shifting, so 2.75 gives 0x20000 and not 0x2C000.
        uint32_t answer;
    } rows[] = {
        {145, [](uint8_t* m) { game::write_u8(m, rec + 0x232, 0xAB); }, {}, 0xAB},
        {148, [](uint8_t* m) { game::write_u8(m, rec + 0x13D, 7); }, {}, 1},
        {150, [](uint8_t* m) { game::write_u8(m, rec + 0xAD, 2); }, {}, 0},
        {164, [](uint8_t* m) { game::write_u16(m, rec + 0x7A, 0xC001); }, {}, 0xC001},
        {179, [](uint8_t* m) { game::write_f32(m, rec + 0x40, -1.5f); }, {}, 0xFFFE8000},
        {174, [](uint8_t* m) { game::write_f32(m, rec + 0x3C, -7.9f); }, {}, 0xFFFFFFF9},
        {184, [](uint8_t* m) { game::write_u8(m, rec + 0x2CA, 0x85); }, {}, 0xFFFFFF85},
        {191, [](uint8_t* m) { game::write_f32(m, rec + 0x28, 2.75f); }, {}, 0x20000},
        {163, [](uint8_t* m) { game::write_u32(m, rec + 0x25C, 0xFFFF); }, {}, 0x40},
        {181, [](uint8_t* m) { game::write_u8(m, rec + 0x10A, 0x05); }, {}, 0xFFFF},
        {181, [](uint8_t* m) { game::write_u8(m, rec + 0x10A, 0x85); game::write_u32(m, other, 0x1234); }, {}, 0x1234},
        {181, [](uint8_t* m) { game::write_u8(m, rec + 0x10A, 0xFF); }, {}, 0xFFFF},  // slot 127: no record
        {187, [](uint8_t*) {}, {}, 0xFFFFFFFF},
        {187, [](uint8_t* m) { game::write_u8(m, rec + 0x65, 6); }, {}, other_placement},
        {187, [](uint8_t* m) { game::write_u8(m, rec + 0x65, 200); }, {}, 0xFFFFFFFF},
        {175, [](uint8_t* m) { game::write_u16(m, ps + 8, 0xFFFF); }, {}, 1},
        {175, [](uint8_t* m) { game::write_u16(m, ps + 8, 1); game::write_u8(m, ps + 0x16, 1); }, {}, 2},
        {211, [](uint8_t* m) { game::write_u8(m, ps + 0x75, 0x80 | 21); }, {}, 2},
        {211, [](uint8_t* m) { game::write_u8(m, ps + 0x75, 65); }, {}, 1},
        {211, [](uint8_t* m) { game::write_u8(m, ps + 0x75, 34); }, {}, 3},
        {211, [](uint8_t* m) { game::write_u8(m, ps + 0x75, 66); }, {}, 0},
        {220, [](uint8_t* m) { game::write_u8(m, ps + 0x195, 1); game::write_u8(m, ps + 0x196, 0x85); }, {}, 0xFFFFFF85},
        {220, [](uint8_t* m) { game::write_u8(m, ps + 0x196, 0x05); }, {}, 0},
        {220, [](uint8_t* m) { game::write_u8(m, ps + 0x195, 1); game::write_u8(m, ps + 0x196, 0x05); }, {}, 0x85},
        {221, [](uint8_t* m) { game::write_u8(m, ps + 0x23, 0xFE); }, {}, 0xFFFFFFFE},
        {170, [](uint8_t* m) { game::write_u8(m, ps + 0x78, 4); game::write_u32(m, rec + 0x31C, 0); }, {}, 0},  // no PlayerState
        {223, [](uint8_t* m) { game::write_u8(m, ps + 0x1AE, 3); game::write_u32(m, rec + 0x31C, 0); }, {}, 0},
        {178, [](uint8_t* m) { game::write_u32(m, rec + 0x2E4 + 4 * 17, 0x55); }, {17}, 0x55},
        {178, [](uint8_t*) {}, {18}, 0},  // past the record
        {178, [](uint8_t*) {}, {-1}, 0},
        {222, [](uint8_t*) {}, {}, 3},
        {228, [](uint8_t* m) { game::write_u8(m, sc::death_flag, 9); }, {}, 9},
        {237, [](uint8_t* m) { game::write_u16(m, sc::pad_new_buttons + 2 * own_placement, 0x8010); }, {}, 0x8010},
        {240, [](uint8_t* m) { game::write_u8(m, rec + 0x128, 2); game::write_u8(m, sc::round_places + 2, 0xFF); }, {}, 0xFFFFFFFF},
        {241, [](uint8_t* m) { game::write_u8(m, rec + 0x74, 0x3F); }, {}, 1},
        {242, [](uint8_t* m) { game::write_u8(m, rec + 0x13C, 105); }, {}, 0x2000 | other_placement},
        {242, [](uint8_t* m) { game::write_u8(m, rec + 0x13C, 50); }, {}, 0},  // below slot + 100
        {166, [](uint8_t* m) { game::write_f32(m, rec + 0x1CC, 151.0f); }, {}, 1},
        {243, [](uint8_t* m) { game::write_u8(m, rec + 0xA9, 2); }, {}, 1},
    };
    for (Row& r : rows) {
        // Replanting per row matters: the 220 row that expects 0 follows one that set the byte at
        // 0x195, and the 170 and 223 rows clear the record's PlayerState pointer at 0x31C.
        plant_characters();
        r.plant(rdram);
        // Slot references come in several encodings, and slot 5, the other character, appears in
        // three of them: 0x85 for code 181 (bit 7 set, slot in the low seven bits), 6 for code 187
        // (slot plus one, 0 for nobody) and 105 for code 242 (slot plus 100).
        EXPECT_EQ(ask(r.code, r.ops), r.answer) << "code " << r.code;
    }
}

// The questions that answer one field as it is: each field planted with a
// value of its own width between bytes of other values, every other field
// clear, so a question reading another offset or another width is seen.
TEST_F(ScriptConditions, PlainFieldQuestionsReadTheirOwnField) {
    enum class At : uint8_t { record, player_state, global };
    struct Row {
        uint32_t code;
        At at;
        uint32_t offset;  // into the record or the PlayerState, or an address
        // Width in bytes, 1, 2 or 4. It places the upper guard byte and also picks the expected
        // value.
        uint32_t width;
    } const rows[] = {
        {146, At::record, 0x21C, 2}, {147, At::record, 0x1CA, 1}, {160, At::record, 0x223, 1},
        {161, At::record, 0x234, 1}, {173, At::record, 0x251, 1}, {180, At::record, 0x10A, 1},
        {188, At::record, 0x13C, 1}, {194, At::record, 0x03B, 1}, {195, At::record, 0x0F4, 4},
        {196, At::record, 0x25C, 4}, {197, At::record, 0x089, 1}, {216, At::record, 0x0AD, 1},
        {225, At::record, 0x125, 1}, {229, At::record, 0x275, 1}, {232, At::record, 0x084, 2},
        {239, At::record, 0x000, 4}, {169, At::player_state, 0x77, 1}, {171, At::player_state, 0x79, 1},
        {192, At::player_state, 0x1B, 1}, {193, At::player_state, 0x4E, 1}, {212, At::player_state, 0x78, 1},
        {226, At::player_state, 0x7D, 1}, {233, At::player_state, 0x51, 1}, {236, At::player_state, 0x95, 1},
        {227, At::global, sc::respawn_flag, 1},
    };
    // Indexed by width, so entries 0 and 3 are fillers that no row uses. The values in use have
    // their top bit set, so a signed read shows: 0xA7 would come back as 0xFFFFFFA7.
    const uint32_t values[] = {0, 0xA7, 0xB1C2, 0, 0x8D1E2F30};
    for (const Row& r : rows) {
        plant_characters();
        // Global rows already hold a full address in offset, hence the base of 0.
        const vaddr base = r.at == At::record ? rec : r.at == At::player_state ? ps : 0;
        const vaddr a = base + r.offset;
        // The guards differ from each other and from the planted values. A halfword read of a
        // one-byte field would take in 0x3C and fail, and a read one byte too low would meet 0x5A.
        write_u8(a - 1, 0x5A);
        write_u8(a + r.width, 0x3C);
        if (r.width == 1) write_u8(a, static_cast<uint8_t>(values[1]));
        if (r.width == 2) write_u16(a, static_cast<uint16_t>(values[2]));
        if (r.width == 4) write_u32(a, values[4]);
        EXPECT_EQ(ask(r.code), values[r.width]) << "code " << r.code;
    }
    // The float fields, whole or 16.16, and the tests of one byte.
    const struct {
        uint32_t code;
        vaddr at;
        float value;
        // Whole answers are cut towards zero, not rounded down: -3.75 gives -3 (0xFFFFFFFD) and
        // -40.25 gives -40 (0xFFFFFFD8). Code 224 keeps its fraction, so 0.75 gives 0xC000.
        uint32_t answer;
    } floats[] = {
        {159, rec + 0x48, -3.75f, 0xFFFFFFFD}, {190, rec + 0x20, 12.5f, 12},
        {218, rec + 0x180, -40.25f, 0xFFFFFFD8}, {224, rec + 0x150, 0.75f, 0xC000},
    };
    for (const auto& f : floats) {
        plant_characters();
        write_f32(f.at, f.value);
        EXPECT_EQ(ask(f.code), f.answer) << "code " << f.code;
    }
    // Rows expecting 0 plant a neighbouring byte or a near value, which pins both offset and
    // comparison. Code 217 wants exactly 2 at 0xA9: a 3 there fails, and so does a 2 at 0xAA.
    const struct {
        uint32_t code;
        vaddr at;
        uint8_t value;
        uint32_t answer;
    } tests[] = {
        {162, ps + 0x57, 0x40, 1}, {162, ps + 0x56, 0x40, 0}, {168, rec + 0x104, 0x80, 1}, {168, rec + 0x105, 1, 0},
        {217, rec + 0xA9, 2, 1}, {217, rec + 0xA9, 3, 0}, {217, rec + 0xAA, 2, 0},
    };
    for (const auto& t : tests) {
        plant_characters();
        write_u8(t.at, t.value);
        EXPECT_EQ(ask(t.code), t.answer) << "code " << t.code << " at 0x" << std::hex << t.at;
    }
}

// Questions that ask the stats, the match and the attachments.
TEST_F(ScriptConditions, QuestionsOfTheStatsTheMatchAndTheAttachments) {
    // Folds both arguments into one number, so a swapped or wrong argument changes the answer.
    // Player 7 and field 4, the low half of 0x10004, make 7004.
    neighbours.fake(game::fn::func_150859AC, [](uint8_t*, recomp_context* c) {
        c->r2 = 1000 * static_cast<int16_t>(c->r4) + static_cast<int16_t>(c->r5);
    });
    EXPECT_EQ(ask(165, {0x10004}), 7004u) << "the target as the player, the low half of op1 as the field";
    write_u8(game::character_data::player_count, 4);
    EXPECT_EQ(ask(198), 3006u) << "slot 3's stats word 6";
    // The count must be greater than the slot: slot 3 is accepted with four players and refused
    // with three, where the answer is 0 without the stats word.
    write_u8(game::character_data::player_count, 3);
    EXPECT_EQ(ask(198), 0u) << "no such player";

    neighbours.fake(game::fn::player_mode_byte, uint8_t{0x21});
    // The service's byte 0x21 fills the low eight bits of the answer, with 0xD0 above it.
    EXPECT_EQ(ask(167), 0xD021u);
    EXPECT_EQ(neighbours.last(game::fn::player_mode_byte).address("character"), rec);
    neighbours.fake(game::fn::mp_free_for_all, 1u);
    EXPECT_EQ(ask(213), 1u);
    neighbours.fake(game::fn::func_151E565C, 5u);
    EXPECT_EQ(ask(214), 5u);

    // A marker byte of 0xFF answers 1 here with no flags set. With a real marker the answer is bit
    // 0x800 of the flags, unshifted, so 0x8FF gives 0x800 and 0x7FF gives 0.
    const struct {
        uint8_t marker;
        uint32_t flags, answer;
    } markers_or_flag[] = {{0xFF, 0, 1}, {3, 0x8FF, 0x800}, {3, 0x7FF, 0}};
    for (const auto& k : markers_or_flag) {
        write_u8(rec + 0x211, k.marker);
        write_u32(rec + 0x25C, k.flags);
        EXPECT_EQ(ask(199), k.answer) << int{k.marker} << " " << k.flags;
    }

    write_f32(sc::deep_fall_value, -2000.0f);
    // Two conditions must hold together. A drop of 700.5 to height 0 counts with the water field
    // at -2000, a drop of 600 falls short, and a water field of -1999 spoils the deep enough drop.
    const struct {
        float from, water;
        uint32_t answer;
    } falls[] = {{700.5f, -2000.0f, 1}, {600.0f, -2000.0f, 0}, {700.5f, -1999.0f, 0}};
    for (const auto& k : falls) {
        write_f32(rec + 0x1CC, k.from);
        write_f32(rec + 0x18, 0.0f);
        write_f32(rec + 0x118, k.water);
        EXPECT_EQ(ask(215), k.answer) << k.from << " " << k.water;
    }

    const vaddr attachment = 0x803C0000;
    write_u32(attachment + 0x38, 0xBEEF);
    neighbours.fake(game::fn::char_find_attachment, attachment);
    EXPECT_EQ(ask(234, {2, 5}), 0xBEEFu);
    EXPECT_EQ(neighbours.last(game::fn::char_find_attachment).words({"set", "n"}), (std::vector<uint32_t>{2, 5}));
    EXPECT_EQ(neighbours.last(game::fn::char_find_attachment).address("character"), rec);
    // A null attachment must answer 0 before the word at offset 0x38 is read, or the question
    // would read from address 0x38.
    neighbours.fake(game::fn::char_find_attachment, vaddr{0});
    EXPECT_EQ(ask(234, {2, 5}), 0u);
}

// These questions change the state they read, so asking twice isn't the same as asking once. What
// gets cleared differs: one bit for 182, 209 and 210, the whole byte for 230.
TEST_F(ScriptConditions, TakeOnceQuestionsClearWhatTheyAnswer) {
    // Indexed by slot, here 3. The first ask returns the byte as it stood and then drops bit 7, so
    // 0x84 is followed by 0x04.
    write_u8(sc::last_attacker + 3, 0x84);
    EXPECT_EQ(ask(182), 0x84u);
    EXPECT_EQ(ask(182), 0x04u);

    // Two independent flags share this halfword. Code 209 takes 0x100 and 210 takes 0x200, and bit
    // 0 has to survive both.
    write_u16(rec + 0x22C, 0x0301);
    EXPECT_EQ(ask(209), 0x100u);
    EXPECT_EQ(read_u16(rec + 0x22C), 0x0201);
    EXPECT_EQ(ask(209), 0u);
    EXPECT_EQ(ask(210), 0x200u);
    EXPECT_EQ(read_u16(rec + 0x22C), 0x0001);

    write_u8(other + 4, 42);
    // Holds slot plus one, so 6 names slot 5, the other character, whose byte at offset 4 is
    // compared with the operand 42.
    write_u8(rec + 0x275, 6);
    EXPECT_EQ(ask(230, {42}), 1u);
    EXPECT_EQ(read_u8(rec + 0x275), 0);
    // The first ask zeroed the byte, so the same operand no longer matches.
    EXPECT_EQ(ask(230, {42}), 0u);
    write_u8(rec + 0x275, 200);  // no such slot: taken, never a match
    EXPECT_EQ(ask(230, {0}), 0u);
    EXPECT_EQ(read_u8(rec + 0x275), 0);
}

TEST_F(ScriptConditions, HoldingLinkComparesTheOperandsSlot) {
    write_u8(rec + 0x13C, 105);
    // The operand resolves to slot 5 even with 0x2000 set above the placement, and 5 + 100 equals
    // the 105 stored in the record.
    EXPECT_EQ(ask(149, {0x2000 | other_placement}), 1u);
    EXPECT_EQ(ask(149, {missing}), 0u);
    write_u8(rec + 0x13C, 99);  // -1 + 100 never names a link
    EXPECT_EQ(ask(149, {missing}), 0u);
}

TEST_F(ScriptConditions, DirectionsAreUnwrappedSixteenSixteenDegrees) {
    // A 16-bit yaw of 0xC000 is 270 degrees. Code 156 answers a quarter turn more, 360 × 65536 =
    // 23592960, left at 360 and not folded to 0. Code 157 answers 180 × 65536 = 11796480 for the
    // same yaw.
    neighbours.fake(game::fn::yaw16_from_delta, 0xC000);
    place(rec, 10.0f, 0.0f, 10.0f);
    place(other, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(ask(156, {0x2000 | other_placement}), 23592960u);
    // The other's x less ours across, our z less its along.
    const auto turn = neighbours.last(game::fn::yaw16_from_delta);
    EXPECT_EQ(turn.f32("a"), -10.0f);
    EXPECT_EQ(turn.f32("b"), 10.0f);
    EXPECT_EQ(ask(157, {25, -4}), 11796480u);
    // The point's x less ours across, our z less the point's along.
    const auto to_point = neighbours.last(game::fn::yaw16_from_delta);
    EXPECT_EQ(to_point.f32("a"), 15.0f);
    EXPECT_EQ(to_point.f32("b"), 14.0f);
    EXPECT_EQ(ask(156, {missing}), 0u);
    EXPECT_EQ(ask(205, {missing, 0}), 0u);
    EXPECT_EQ(ask(206, {missing, 0}), 0u);
}

// Turning to face the other character and its elevation, in whole degrees
// folded into -180..180, or their size with mode 1.
TEST_F(ScriptConditions, TurnToFaceAndElevation) {
    // Does the real reduction, because the rows depend on it. fmod keeps the sign of its input, so
    // -260 stays -260 until 360 is added to make 100.
    neighbours.fake(game::fn::wrap_angle_360b, [](uint8_t*, recomp_context* c) {
        const float a = std::fmod(c->f12.fl, 360.0f);
        c->f0.fl = a < 0.0f ? a + 360.0f : a;
    });
    // Captured by reference, so each row sets the yaw that the fake returns just before it asks.
    uint16_t direction = 0;
    neighbours.fake(game::fn::yaw16_from_delta, [&](uint8_t*, recomp_context* c) { c->r2 = direction; });
    // The offsets are 30 across, 20 up and 40 along, which makes the ground distance exactly 50
    // and lets the arguments below be compared without a tolerance.
    place(rec, 10.0f, 5.0f, 10.0f);
    place(other, 40.0f, 25.0f, 50.0f);
    struct Row {
        uint32_t code;
        float facing;
        uint16_t direction;
        int32_t mode;
        int32_t answer;
    } const rows[] = {
        {205, 350.0f, 0x0000, 0, -100},  // facing 350, the other at 90: 260 is -100
        {205, 350.0f, 0x0000, 1, 100},
        {205, 100.0f, 0x0000, 0, 10},
        {205, -260.0f, 0x0000, 0, 10},   // the facing wrapped first
        {206, 0.0f, 0xF000, 0, -22},     // 337.5 degrees up is 22.5 down
        {206, 0.0f, 0xF000, 1, 22},
        {206, 0.0f, 0x1000, 0, 22},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.code << " " << r.facing << " " << r.direction << " " << r.mode);
        write_f32(rec + 0x40, r.facing);
        direction = r.direction;
        // For 205 the answer is the facing less the bearing: 100 - 90 = 10. For 206 the half
        // degree is cut towards zero, so -22.5 gives -22 and its size 22.
        EXPECT_EQ(static_cast<int32_t>(ask(r.code, {0x2000 | other_placement, r.mode})), r.answer);
        const auto turn = neighbours.last(game::fn::yaw16_from_delta);
        if (r.code == 205) {
            EXPECT_EQ((std::array{turn.f32("a"), turn.f32("b")}), (std::array{30.0f, -40.0f})) << "across, then along";
        } else {
            EXPECT_EQ((std::array{turn.f32("a"), turn.f32("b")}), (std::array{50.0f, 20.0f})) << "the ground distance, then the rise";
        }
    }
}

// The questions answered by other services: the entity list the player is
// in, the marker layer of its height, the entity at its point, and the
// point half a distance behind it.
TEST_F(ScriptConditions, QuestionsAnsweredByOtherServices) {
    place(rec, 10.7f, 33.5f, -20.2f);
    write_u16(rec + 0x7A, 0x9000);
    neighbours.fake(game::fn::entity_list_test_for_player, 5);
    // A found list sets 0x4000 over the service's number. Its -1 for no list has to be caught
    // first, since combining that with the flag would give all ones.
    EXPECT_EQ(ask(172, {11, 12, 13}), 5u | 0x4000);
    const auto listed = neighbours.last(game::fn::entity_list_test_for_player);
    EXPECT_EQ(listed.words({"slot", "count"}), (std::vector<uint32_t>{3, 3}));
    EXPECT_EQ(listed.address("ids"), block + 8) << "the first operand";
    neighbours.fake(game::fn::entity_list_test_for_player, -1);
    EXPECT_EQ(ask(172, {11}), 0u) << "in none of them";

    neighbours.fake(game::fn::marker_layer_of_height, uint8_t{3});
    EXPECT_EQ(ask(201), 3u);
    EXPECT_EQ(neighbours.last(game::fn::marker_layer_of_height).f32("height"), 33.5f);

    const vaddr table = 0x803B0000;
    // The service returns an address, and the question turns it into an index by its distance from
    // this table in entries of 52 bytes: 52 × 4 bytes in gives 4.
    write_u32(game::script_conditions::level_entities, table);
    neighbours.fake(game::fn::entity_find_at_point, table + 52 * 4);
    EXPECT_EQ(ask(204), 4u);
    // Coordinates reach the service as whole numbers cut towards zero: 10.7 becomes 10 and -20.2
    // becomes -20.
    EXPECT_EQ(neighbours.last(game::fn::entity_find_at_point).words({"kind", "sub_kind", "x", "y", "z"}),
              (std::vector<uint32_t>{3, 11, 10, 33, static_cast<uint32_t>(-20)}));
    // Null must be checked before the division by entry size, so that no entity answers -1 and not
    // an index worked out from address 0.
    neighbours.fake(game::fn::entity_find_at_point, vaddr{0});
    EXPECT_EQ(ask(204), 0xFFFFFFFFu);

    // Writes through the pointers of the call in progress, as the real service returns its vector
    // through memory.
    neighbours.fake(game::fn::vec_from_yaw16_pitch, [this](uint8_t* r, recomp_context*) {
        const auto v = neighbours.last(game::fn::vec_from_yaw16_pitch);
        game::write_f32(r, v.address("x"), 3.5f);
        game::write_f32(r, v.address("z"), -4.25f);
    });
    // The position is cut to whole numbers before the offset is added: 10 + 3.5 gives 13, whereas
    // 10.7 + 3.5 would give 14. The x goes in the high half and the z, as a signed 16-bit value,
    // in the low half.
    EXPECT_EQ(ask(238, {60}), (13u << 16) | (static_cast<uint32_t>(-24) & 0xFFFF));
    const auto behind = neighbours.last(game::fn::vec_from_yaw16_pitch);
    // Half a turn added to 0x9000 is 0x11000, which wraps to 0x1000 in 16 bits.
    EXPECT_EQ(behind.u32("yaw"), 0x1000u) << "the reversed yaw";
    EXPECT_EQ(behind.f32("length"), 60.0f);
    EXPECT_EQ(behind.f32("pitch"), 0.0f);
}

TEST_F(ScriptConditions, PositionQuestions) {
    // Fractions are chosen to show where cutting happens. Code 158 measures from the cut point
    // (30, -40), so (31, -41) is outside a radius of 1 although the real position is about 0.3
    // away. Code 155 keeps the fractions, so (30, -41) is 0.7 away and answers 0.
    place(rec, 30.7f, -20.2f, -40.9f);
    place(other, 0.0f, 0.0f, 0.0f);
    // Distances to the other character are over the ground: 30.7 and 40.9 give 51.1, while
    // including the height of 20.2 would give about 55 and fail the row of 52.
    const Case rows[] = {
        {151, {}, (30u << 16) | 0xFFD8},
        {152, {}, 0xFFFFFFEC},
        {153, {other_placement, 52}, 1},   // 51.1 away
        {153, {other_placement, 51}, 0},
        {153, {missing, 1000}, 0},
        {154, {other_placement}, 51},
        {154, {missing}, 32000},
        {189, {missing}, 32000},
        {155, {30, -41}, 0},
        {158, {30, -40}, 0},               // op3 0: no square is below 0
        {158, {30, -40, 1}, 1},
        {158, {31, -41, 1}, 0},
        {203, {missing}, 0},
        {235, {0, 0, 100}, (30u << 16) | 0xFFD8},  // inside
    };
    expect_answers(rows);
    // A circle of 50 about (-17, 23): the character on it stays; one twice
    // as far out along (60, -80) comes back to the same point of the rim.
    const uint32_t on_rim = (13u << 16) | 0xFFEF;
    place(rec, 13.0f, 0.0f, -17.0f);
    EXPECT_EQ(ask(235, {-17, 23, 50}), on_rim);
    place(rec, 43.0f, 0.0f, -57.0f);
    EXPECT_EQ(ask(235, {-17, 23, 50}), on_rim);
    // With a radius of 0 the circle is its centre, so the answer is (10, -6) wherever the
    // character stands.
    EXPECT_EQ(ask(235, {10, -6, 0}), (10u << 16) | 0xFFFA);
}

TEST_F(ScriptConditions, RoutePointsAndTheirRing) {
    // Both globals hold pointers to tables indexed by placement: one of list addresses, the other
    // of byte counts. The count is what bounds an index, so index 3 of three points answers 0.
    write_u32(sc::route_point_lists, routes);
    write_u32(sc::route_point_counts, routes + 0x100);
    write_u32(routes + 4 * own_placement, routes + 0x200);
    write_u8(routes + 0x100 + own_placement, 3);
    // From the origin these lie about 22.4, 100 and 50 away over the ground. The outer edge of the
    // ring is exclusive: a ring from 23 to 50 leaves out the point at 50 and answers -1.
    const int16_t pts[3][3] = {{10, -5, 20}, {100, 7, 0}, {-30, 1, -40}};
    for (uint32_t i = 0; i < 3; i++) {
        // Points are 8 bytes apart but hold three halfwords here, x, y and z, so the last two
        // bytes of each are left alone.
        for (uint32_t k = 0; k < 3; k++) write_u16(routes + 0x200 + 8 * i + 2 * k, static_cast<uint16_t>(pts[i][k]));
    }
    place(other, 0.0f, 0.0f, 0.0f);
    const Case rows[] = {
        {185, {1}, 100u << 16},
        {186, {0}, 0xFFFFFFFB},
        {185, {3}, 0},                     // past the points
        {186, {-1}, 0},
        {231, {other_placement}, 0},       // nearest overall
        {231, {other_placement, 23}, 2},   // 22.4 is inside the ring's hole
        {231, {other_placement, 23, 50}, 0xFFFFFFFF},
        {231, {other_placement, 0, 101}, 0},
        {231, {missing}, 0xFFFFFFFF},
    };
    expect_answers(rows);
    // A count of zero answers -1 even though the list address is still planted.
    write_u8(routes + 0x100 + own_placement, 0);
    EXPECT_EQ(ask(231, {other_placement}), 0xFFFFFFFF);
}

TEST_F(ScriptConditions, MarkerQuestions) {
    // Ids and indices are deliberately different numbers, so an answer that returns an index where
    // an id is due shows up. 0xFF stands for an unknown id.
    neighbours.fake(game::fn::room_marker_index_of_id, [](uint8_t*, recomp_context* c) {
        c->r2 = U32(c->r4) == 0x31 ? 1 : U32(c->r4) == 0x32 ? 2 : 0xFF;
    });
    neighbours.fake(game::fn::room_marker_position, [this](uint8_t*, recomp_context* c) {
        const uint32_t m = U32(c->r4);
        // Returning 0 reports no position and leaves the three outputs unwritten.
        if (m != 1 && m != 2) return void(c->r2 = 0);
        // 70 and 45 from the character through space, (20, 30, 60) and
        // (-5, 20, -40) away, so a swap or a distance over the ground shows.
        write_f32(U32(c->r5), m == 1 ? 120.0f : 95.0f);
        write_f32(U32(c->r6), m == 1 ? 35.0f : 25.0f);
        write_f32(U32(c->r7), m == 1 ? 60.0f : -40.0f);
        c->r2 = 1;
    });
    place(rec, 100.0f, 5.0f, 0.0f);
    // The route services see the character's point and their marker lists.
    std::vector<std::string> routes;
    // Copies the marker bytes while the call is running, so later reuse of that memory can't
    // change the log.
    const auto listed = [this](vaddr at, int32_t n) {
        std::string out;
        for (int32_t i = 0; i < n; i++) out += " " + std::to_string(read_u8(at + U32(i)));
        return out;
    };
    neighbours.fake(game::fn::marker_route_step, [&](uint8_t*, recomp_context* c) {
        const auto step = neighbours.last(game::fn::marker_route_step);
        // The count is taken as a signed byte, so upper bits left in the argument don't lengthen
        // the list.
        const int32_t n = static_cast<int8_t>(step.u32("target_count"));
        routes.push_back(step.describe() + " to" + listed(step.address("targets"), n));
        c->r2 = 2;
    });
    neighbours.fake(game::fn::marker_route_find, [&](uint8_t*, recomp_context*) {
        const auto find = neighbours.last(game::fn::marker_route_find);
        const int32_t n = static_cast<int8_t>(find.u32("target_count"));
        routes.push_back("find from " + std::to_string(find.u32("start")) + " to" + listed(find.address("targets"), n) +
                         " avoiding " + std::to_string(find.u32("avoid_count")));
        // The route search leaves its result in memory and not in a register. Code 207 reads this
        // marker index, 1, and answers with its id, 0x31.
        write_u8(0x80087298, 1);
    });
    plant_marker(1, 0x31);
    plant_marker(2, 0x32);
    // 0xFF means no marker in either field. Code 219 picks between them by operand, 1 for 0x20F
    // and 2 for 0x211, and code 200 answers 0 while both are empty.
    write_u8(rec + 0x20F, 0xFF);
    write_u8(rec + 0x211, 0xFF);
    EXPECT_EQ(ask(219, {1}), 0xFFu);
    EXPECT_EQ(ask(219, {0}), 0xFFu);
    EXPECT_EQ(ask(200), 0u);
    EXPECT_EQ(ask(202), 0x32u);  // the route step's marker
    // Code 202 also stores the marker it found in the record, as the index 2 and not the id 0x32.
    EXPECT_EQ(read_u8(rec + 0x213), 2);
    EXPECT_EQ(ask(208, {0x31}), 63u) << "over the ground: the square root of 4000";
    EXPECT_EQ(ask(208, {0x77}), 30000u);
    // The first operand counts the ids that follow. The unknown 0x77 is dropped, so one target
    // reaches the services.
    EXPECT_EQ(ask(207, {2, 0x77, 0x32}), 0x31u);
    EXPECT_EQ(ask(207, {1, 0x77}), 0xFFFFFFFF);
    // One step from 202, then a step and a search from the first 207. The 207 with no known id
    // must add nothing. ASSERT stops here on a wrong size, because the checks below index the log.
    ASSERT_EQ(routes.size(), 3u);
    // Cut before the targets address, since where the question keeps its list isn't part of what
    // is checked.
    EXPECT_EQ(routes[0].substr(0, routes[0].find(" targets=")),
              "marker_route_step x=100 y=5 z=0 target_count=0 avoid_count=0");
    EXPECT_EQ(routes[1].substr(0, routes[1].find(" targets=")),
              "marker_route_step x=100 y=5 z=0 target_count=1 avoid_count=0");
    EXPECT_EQ(routes[1].substr(routes[1].find(" to")), " to 2") << "the listed marker 0x32, by its index";
    EXPECT_EQ(routes[2], "find from 2 to 2 avoiding 0");
    write_u8(rec + 0x20F, 1);
    write_u8(rec + 0x211, 2);
    write_u16(rec + 0x216, static_cast<uint16_t>(-3));
    EXPECT_EQ(ask(219, {1}), 0x31u);
    EXPECT_EQ(ask(219, {2}), 0x32u);
    // Marker 0x31 comes from the field at 0x20F, now filled. The faked step would still have led
    // to 0x32.
    EXPECT_EQ(ask(202), 0x31u);
    EXPECT_EQ(ask(200), 67u);  // 70 - 3 against 45
    // A signed correction to the first marker's distance. The larger distance wins, so 70 - 30 =
    // 40 loses to 45, where 67 had won.
    write_u16(rec + 0x216, static_cast<uint16_t>(-30));
    EXPECT_EQ(ask(200), 45u);
}

TEST_F(ScriptConditions, VisibleDistanceLooksPastBarriersOnly) {
    // The other 70 away through space, (20, 30, 60): 63 over the ground.
    place(rec, 10.0f, 3.0f, 7.0f);
    place(other, 30.0f, 33.0f, 67.0f);
    // Zero makes the fake report no hit; other values are the distance at which the ray meets a
    // wall.
    float wall = 0.0f;
    neighbours.fake(game::fn::col_segment_test, [&](uint8_t* rdram, recomp_context* c) {
        if (wall == 0.0f) return void(c->r2 = 0);
        // Under the MIPS calling convention the fifth argument word onwards is on the stack from
        // sp + 0x10. Word 7 there holds the address where the caller expects the hit distance.
        game::write_f32(rdram, game::read_u32(rdram, U32(c->r29) + 0x10 + 4 * 7), wall);
        c->r2 = 1;
    });
    // A negative value stands for no barrier crossed, and with it the distance stands.
    float barrier = -1.0f;
    neighbours.fake(game::fn::marker_barrier_crossing, [&](uint8_t*, recomp_context* c) { c->f0.fl = barrier; });
    EXPECT_EQ(ask(203, {other_placement}), 70u);
    const auto sight = neighbours.last(game::fn::col_segment_test);
    EXPECT_EQ((std::vector<float>{sight.f32("x"), sight.f32("y"), sight.f32("z"), sight.f32("dx"), sight.f32("dy"),
                                  sight.f32("dz"), sight.f32("max_distance")}),
              (std::vector<float>{10, 103, 7, 20, 30, 60, 0}))
        << "from a metre above the character, towards the other";
    wall = 20.0f;
    EXPECT_EQ(ask(203, {other_placement}), 0u);
    wall = 70.0f;
    EXPECT_EQ(ask(203, {other_placement}), 0u) << "a wall at the other's distance hides it";
    wall = 80.0f;
    // A wall beyond the other at 80 doesn't hide it, so the full distance of 70 through space
    // comes back.
    EXPECT_EQ(ask(203, {other_placement}), 70u);
    // The barrier check starts at the character's own height of 3, not the raised 103 of the wall
    // ray, and takes its direction over the ground.
    const auto crossing = neighbours.last(game::fn::marker_barrier_crossing);
    EXPECT_EQ((std::vector<float>{crossing.f32("x"), crossing.f32("y"), crossing.f32("z"), crossing.f32("dx"),
                                  crossing.f32("dz")}),
              (std::vector<float>{10, 3, 7, 20, 60}));
    // The wall is still at 80 and harmless, so the barrier alone turns the answer to 0.
    barrier = 1.0f;
    EXPECT_EQ(ask(203, {other_placement}), 0u);
}

} // namespace script_conditions_test
