/*
 * Tests the code that sizes a character, finds its head point and animates its face, by writing
 * raw fields into emulated memory, calling the game function and reading the fields back. One
 * fixture prepares a character in slot 2 with a type info record, the other a character in slot 4
 * with fake random, idle and reset functions. Float arguments travel as their bit patterns, and
 * sizes come back as signed 16-bit whole numbers. Tables of rows share one character record, so
 * each loop must restore the state that an earlier row could have left behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/behaviours/common/joints.h"
#include "game/camera/camera_record.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/characters/expressions.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/kernel/scheduler.h"
#include "game/modes/game_modes.h"
#include "game/player/player_state.h"
#include "game/scripting/script_commands.h"
#include "support/game_fixture.h"
#include "support/record_dump.h"

namespace character_size_test {

using game::vaddr;
using game::character_of_slot;
using namespace game::character_services_data;
namespace cr = game::character_record;
namespace ti = game::char_type_info;
namespace ps = game::player_state;

constexpr vaddr info = 0x80300000;  // type 5's info record
constexpr vaddr state_block = 0x80310000;
constexpr vaddr camera = 0x80320000;
constexpr vaddr outs = 0x80330000;  // three s16 outputs

// Character in slot 2, of type 5 and kind 4, whose type info carries two sets of radius, height
// and centre. Tests change the record directly, so the order of writes and calls within a test
// matters.
class CharacterSizes : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        ch = character_of_slot(2);
        write_u32(ch + cr::class_word, 4);
        write_u8(ch + cr::type, 5);
        write_f32(ch + cr::scale_x, 1.0f);
        write_f32(ch + cr::scale_y, 1.0f);
        // The table holds one 4-byte pointer per type, so type 5's entry lies 20 bytes in. Without
        // it the scaling code would not reach the sizes written below.
        write_u32(game::character_data::char_type_info + 4 * 5, info);
        const int16_t sizes[6] = {25, 40, 20, 30, 50, 10};  // main r, h, c; second r, h, c
        for (uint32_t i = 0; i < 6; i++) write_u16(info + ti::bounds_radius + 2 * i, static_cast<uint16_t>(sizes[i]));
    }

    // Calls the size function and returns height, radius and second radius. The outputs are first
    // filled with 0x7F7F, so one that the call failed to write would show up as 32639 instead of a
    // leftover from the previous row.
    std::vector<int16_t> sizes(vaddr c) {
        write_u32(outs, 0x7F7F7F7F);
        write_u16(outs + 4, 0x7F7F);
        call(game::func_1507C3E0, c, outs, outs + 2, outs + 4);
        return {static_cast<int16_t>(read_u16(outs)), static_cast<int16_t>(read_u16(outs + 2)),
                static_cast<int16_t>(read_u16(outs + 4))};
    }

    vaddr ch = 0;
};

TEST_F(CharacterSizes, ScaleSetsBothBoundsFromTheTypeAndTruncates) {
    // Radii take the horizontal scale, heights and centres the vertical one: 25 x 0.5 = 12.5 is
    // kept as 12, and 40 x 1.5 gives 60. The ratios are then made from the truncated sizes, 12 /
    // 60 and not 12.5 / 60.
    call(game::char_set_scale, ch, game::float_bits(0.5f), game::float_bits(1.5f));
    EXPECT_EQ(read_u16(ch + cr::bounds_radius), 12) << "25 x 0.5";
    EXPECT_EQ(read_u16(ch + cr::bounds_height), 60);
    EXPECT_EQ(read_u16(ch + cr::bounds_centre), 30);
    EXPECT_EQ(read_u16(ch + cr::bounds_b_radius), 15);
    EXPECT_EQ(read_u16(ch + cr::bounds_b_height), 75);
    EXPECT_EQ(read_u16(ch + cr::bounds_b_centre), 15);
    EXPECT_FLOAT_EQ(read_f32(ch + cr::bounds_ratio), 12.0f / 60.0f);
    EXPECT_FLOAT_EQ(read_f32(ch + cr::bounds_ratio_inv), 60.0f / 12.0f);
    EXPECT_FLOAT_EQ(read_f32(ch + cr::bounds_b_ratio), 15.0f / 75.0f);

    call(game::char_set_height_scaled, ch, game::float_bits(41.0f));
    EXPECT_EQ(read_u16(ch + cr::bounds_height), 61) << "41 at vertical scale 1.5, truncated";
    // The horizontal scale (0.5) times 31 is 15.5: kept whole as 15.
    call(game::char_set_radius_scaled, ch, game::float_bits(31.0f));
    EXPECT_EQ(read_u16(ch + cr::bounds_radius), 15);
    EXPECT_FLOAT_EQ(read_f32(ch + cr::bounds_ratio), 15.0f / 61.0f) << "the ratios follow";
    // With radius 0 and height 61 the inverse ratio would be 61 / 0, so both ratios must become 0.
    // The second bounds still hold what the scale call gave them.
    call(game::char_set_radius_scaled, ch, game::float_bits(0.0f));
    EXPECT_EQ(read_u16(ch + cr::bounds_radius), 0);
    EXPECT_EQ(read_f32(ch + cr::bounds_ratio), 0.0f) << "a zero size gives 0 ratios, no division";
    EXPECT_EQ(read_f32(ch + cr::bounds_ratio_inv), 0.0f);
    EXPECT_EQ(read_u16(ch + cr::bounds_b_height), 75) << "the second bounds stay";

    // The first bounds no longer match any fresh scaling (radius 0, height 61), so a recalculation
    // for type 255 would appear in the snapshot. The two scales are stored all the same.
    write_u8(ch + cr::type, 255);
    const test::RecordSnapshot before(rdram, ch, cr::fields);
    call(game::char_set_scale, ch, game::float_bits(2.0f), game::float_bits(3.0f));
    EXPECT_EQ(test::RecordSnapshot(rdram, ch, cr::fields).changed_since(before),
              (std::vector<std::string>{"scale_x", "scale_y"}))
        << "an untyped character keeps its bounds";
}

// Each call either finds the head from the joint matrix and returns 1, or falls back to the
// character's position and returns 0. The cases run on one record, so every change that should not
// affect the next case is undone first.
TEST_F(CharacterSizes, TheHeadPointComesFromTheHeadJointWhenThereIsOne) {
    const vaddr joints = 0x80340000;
    write_u8(info + ti::head_joint, 2);
    write_u16(info + ti::head_offset, 13);
    write_f32(ch + cr::scale_y, 2.0f);
    // The position becomes (7.9, 15.8, 23.7), which truncates to (7, 15, 23). These fractions
    // would give 8, 16 and 24 if the code rounded.
    for (uint32_t i = 0; i < 3; i++) write_f32(ch + cr::pos[i], 7.9f * (i + 1));
    // Joint matrices are 64 bytes each, so joint 2 starts 128 bytes in. Its up row is at 0x10 and
    // its translation at 0x30.
    const vaddr m = joints + 2 * 64;
    const auto up_row = [&](float x, float y, float z) {
        write_f32(m + 0x10, x), write_f32(m + 0x14, y), write_f32(m + 0x18, z);
    };
    up_row(3.0f, 4.0f, 12.0f);  // length 13, off every axis
    write_f32(m + 0x30, 100.5f), write_f32(m + 0x34, 200.0f), write_f32(m + 0x38, -300.7f);
    auto head = [&] {
        return std::vector<int16_t>{static_cast<int16_t>(read_u16(ch + cr::head_point[0])),
                                    static_cast<int16_t>(read_u16(ch + cr::head_point[1])),
                                    static_cast<int16_t>(read_u16(ch + cr::head_point[2]))};
    };
    EXPECT_EQ(call(game::char_head_point_update, ch), 0u) << "not drawn yet";
    EXPECT_EQ(head(), (std::vector<int16_t>{7, 15, 23}));
    write_u32(ch + cr::joints, joints);
    EXPECT_EQ(call(game::char_head_point_update, ch), 1u);
    // The offset is 13 x vertical scale 2 = 26 units. Along (3, 4, 12) / 13 that is (6, 8, 24), so
    // the point is (106.5, 208, -276.7), cut towards zero to (106, 208, -276).
    EXPECT_EQ(head(), (std::vector<int16_t>{106, 208, -276})) << "13 x 2 along the joint's up row, truncated";
    // A zero row cannot be brought to unit length. The joint still counts as found, so the call
    // returns 1 and gives the bare translation.
    up_row(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(call(game::char_head_point_update, ch), 1u);
    EXPECT_EQ(head(), (std::vector<int16_t>{100, 200, -300})) << "an up row of length 0: no offset";
    up_row(3.0f, 4.0f, 12.0f);
    write_u16(info + ti::head_offset, 0);
    EXPECT_EQ(call(game::char_head_point_update, ch), 1u);
    EXPECT_EQ(head(), (std::vector<int16_t>{100, 200, -300})) << "no head offset: no offset";
    // The offset is put back so that the fixed-point flag alone causes the return to the
    // character's position, even though the joints pointer is still set.
    write_u16(info + ti::head_offset, 13);
    write_u8(joints_fixed_point, 1);
    EXPECT_EQ(call(game::char_head_point_update, ch), 0u) << "fixed-point joints are not read";
    EXPECT_EQ(head(), (std::vector<int16_t>{7, 15, 23}));
}

// Walks a table of characters through the size function. Kind and sub-kind can settle the sizes by
// themselves; otherwise the type, the player's state and the scales come into play.
TEST_F(CharacterSizes, SizesFollowKindSubKindTypeAndState) {
    // These two stay in place for the whole table, because the clearing loop below skips them.
    // Rows that fall back on the character's own bounds depend on them.
    write_u16(ch + cr::bounds_radius, 20);
    write_u16(ch + cr::bounds_height, 10);
    // The fractions show truncation: 33.9 must come out as 33 and 44.2 as 44, and the row's scale
    // of 2 must not touch them.
    write_u32(camera + game::camera_record::probe_height, game::float_bits(33.9f));
    write_u32(camera + game::camera_record::probe_radius, game::float_bits(44.2f));
    write_f32(type54_height, 123.0f);
    struct Row {
        const char* what;
        uint32_t kind;
        uint8_t sub_kind, type;
        float scale;
        std::function<void()> setup;
        std::vector<int16_t> expected;  // height, radius, second radius
    };
    // Builds a row's setup: it zeroes the player state block, links it to the character and then
    // applies the row's own writes. Zeroing first keeps one row's state out of the next. The inner
    // lambda copies fill, since the parameter no longer exists when the setup runs.
    auto with_state = [&](std::function<void()> fill) {
        return [&, fill] {
            for (uint32_t i = 0; i < ps::size; i += 4) write_u32(state_block + i, 0);
            write_u32(ch + cr::player_state, state_block);
            fill();
        };
    };
    const Row rows[] = {
        {"kind 0 ignores the scale", 0, 0, 5, 2.0f, [] {}, {180, 60, 60}},
        {"kind 4", 4, 0, 5, 2.0f, [] {}, {60, 60, 60}},
        {"kind 44", 44, 0, 5, 2.0f, [] {}, {160, 80, 80}},
        {"kind 45: the camera's probe", 45, 0, 5, 2.0f, [&] { write_u32(ch + cr::camera, camera); }, {33, 44, 44}},
        {"sub-kind 5", 1, 5, 5, 2.0f, [] {}, {20, 20, 20}},
        {"sneaking player", 1, 0, 0, 1.0f, with_state([&] { write_u32(state_block + ps::sneaking, 1); }), {80, 60, 60}},
        {"sneaking player at scale 2", 1, 0, 0, 2.0f, with_state([&] { write_u32(state_block + ps::sneaking, 1); }),
         {160, 120, 120}},
        {"the height follows the vertical scale, the radii the horizontal", 1, 0, 0, 2.0f, with_state([&] {
             write_u32(state_block + ps::sneaking, 1);
             // Overrides the uniform scale that the loop wrote just before. Sneaking sizes of 80
             // and 60 at scale 1 become 80 x 3 = 240 and 60 x 2 = 120.
             write_f32(ch + cr::scale_y, 3.0f);
         }),
         {240, 120, 120}},
        {"sliding", 1, 0, 2, 1.0f, with_state([&] { write_u8(state_block + ps::slide_state, 1); }), {300, 70, 70}},
        {"swimming without a state", 1, 0, 128, 1.0f, [&] { write_u8(ch + cr::water, 3); }, {180, 90, 90}},
        {"standing, extra height", 1, 0, 180, 1.0f, with_state([&] { write_u16(state_block + ps::extra_height, 20); }),
         {200, 60, 60}},
        {"aiming doubles the radius", 1, 0, 4, 1.0f, with_state([&] { write_u8(state_block + ps::aim_requested, 1); }),
         {180, 120, 120}},
        {"the camera's aim look doubles it too", 1, 0, 4, 1.0f, with_state([&] {
             write_u32(ch + cr::camera, camera);
             // The state block is all zero here, so the doubled radius, 60 to 120, can come only
             // from the camera linked to the character.
             write_u16(camera + game::camera_record::aim_look_state, 2);
         }),
         {180, 120, 120}},
        {"special movement mode, slow", 1, 0, 59, 1.0f,
         with_state([&] { write_u8(state_block + ps::movement_mode, 0x81); }), {500, 110, 110}},
        {"the mode's low four bits alone, just below 40", 1, 0, 59, 1.0f, with_state([&] {
             // 0x21 and 0x81 share the low four bits 1 and give the same large size. The later row
             // with 0x12 has 2 there and gets the ordinary one.
             write_u8(state_block + ps::movement_mode, 0x21);
             write_f32(ch + cr::speed, 39.5f);
         }),
         {500, 110, 110}},
        {"special movement mode at 40", 1, 0, 59, 1.0f, with_state([&] {
             write_u8(state_block + ps::movement_mode, 0x81);
             // The limit is exclusive: 39.5 still gives the large size, exactly 40 does not.
             write_f32(ch + cr::speed, 40.0f);
         }),
         {180, 60, 60}},
        {"special movement mode in deep water", 1, 0, 59, 1.0f, with_state([&] {
             write_u8(state_block + ps::movement_mode, 0x81);
             // The speed is 0 in this row, so deep water alone switches the large size off.
             write_u8(state_block + ps::deep_water, 1);
         }),
         {180, 60, 60}},
        {"another movement mode", 1, 0, 59, 1.0f, with_state([&] { write_u8(state_block + ps::movement_mode, 0x12); }),
         {180, 60, 60}},
        {"type 37", 4 + 1, 0, 37, 2.0f, [] {}, {140, 180, 180}},
        {"type 54", 5, 0, 54, 1.0f, [] {}, {123, 90, 90}},
        {"type 83", 5, 0, 83, 1.0f, [] {}, {250, 90, 90}},
        {"type 83 in multiplayer", 5, 0, 83, 1.0f, [&] { write_u8(game::mode_data::multiplayer_active, 1); }, {300, 150, 150}},
        {"type 154 ignores the scale", 5, 0, 154, 3.0f, [] {}, {60, 45, 45}},
        {"type 137", 5, 0, 137, 3.0f, [] {}, {60, 30, 30}},
        {"type 186", 5, 0, 186, 3.0f, [] {}, {60, 30, 30}},
        {"type 172", 5, 0, 172, 3.0f, [] {}, {90, 30, 30}},
        {"any other type: its bounds", 5, 0, 99, 3.0f, [] {}, {20, 20, 20}},
        {"riding a type-19 character", 5, 0, 99, 1.0f,
         [&] {
             // A link of 103 goes with slot 3, whose type 19 brings the bonus: 20 + 100 in height
             // and 20 + 120 in the second radius. The first radius stays 20.
             write_u8(ch + cr::link, 103);
             write_u8(character_of_slot(3) + cr::type, 19);
         },
         {120, 20, 140}},
        {"the riding bonus by each scale", 5, 0, 99, 2.0f,
         [&] {
             write_u8(ch + cr::link, 103);
             write_u8(character_of_slot(3) + cr::type, 19);
             // Unequal scales separate the two bonuses: height is 20 + 100 x 3 = 320, second
             // radius 20 + 120 x 2 = 260.
             write_f32(ch + cr::scale_y, 3.0f);
         },
         {320, 20, 260}},
    };
    for (const Row& row : rows) {
        // Clears the record word by word but spares the stretch from bounds_radius to
        // bounds_height. This also nulls the player state and camera pointers, so rows that don't
        // link them run without either.
        for (uint32_t i = 0; i < cr::size; i += 4) {
            if (i < cr::bounds_radius || i > cr::bounds_height) write_u32(ch + i, 0);
        }
        // These two lie outside the cleared record and would otherwise carry over from the
        // multiplayer and riding rows.
        write_u8(game::mode_data::multiplayer_active, 0);
        write_u8(character_of_slot(3) + cr::type, 0);
        write_u32(ch + cr::class_word, row.kind);
        write_u8(ch + cr::sub_kind, row.sub_kind);
        write_u8(ch + cr::type, row.type);
        write_f32(ch + cr::scale_x, row.scale);
        write_f32(ch + cr::scale_y, row.scale);
        // Runs last so that a row can replace the defaults written above, such as the vertical
        // scale.
        row.setup();
        EXPECT_EQ(sizes(ch), row.expected) << row.what;
    }
    write_u32(outs, 0x11112222);
    // Only the radius is asked for, and it lands in the lower half of the word. The upper half
    // must keep its 0x1111.
    call(game::func_1507C3E0, ch, 0u, outs + 2, 0u);
    EXPECT_EQ(read_u16(outs), 0x1111) << "null outputs are skipped";
}

// Character in slot 4 for the blinking and expression tests. The fakes read random and
// blink_allowed at the time of the call, so a test can change the answers between steps.
class Faces : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        ch = character_of_slot(4);
        write_u32(ch + cr::class_word, 4);
        write_u8(ch + cr::player, 0xFF);
        // Two ticks pass per update, so timers drop by 2 at a time and a timer of 1 has already
        // run out.
        write_u32(game::frame_ticks, 2);
        neighbours.fake(game::fn::rand_u32, [this](uint8_t*, recomp_context* c) { c->r2 = random; });
        neighbours.fake(game::fn::char_expression_is_idle, [this](uint8_t*, recomp_context* c) { c->r2 = blink_allowed; });
        neighbours.fake(game::fn::char_reset_expression);
    }
    vaddr ch = 0;
    uint32_t random = 0;
    uint32_t blink_allowed = 1;
};

TEST_F(Faces, BlinkingOpensAfterOneTickAndWaitsTenTo149) {
    struct Step {
        uint8_t timer_before, lids_before;
        uint32_t random;
        uint8_t timer_after, lids_after;
    };
    // A timer of at least 2 is counted down and leaves the lids alone; a smaller one toggles them.
    // Shutting sets the timer to 1, opening sets it to 10 + random mod 140, hence 149 for 139 and
    // 10 again for 140.
    const Step steps[] = {
        {5, 0, 0, 3, 0},       // counting down
        {2, 0, 0, 0, 0},       // reaches 0 without blinking this frame (2 >= 2)
        {1, 0, 0, 1, 1},       // shut for one tick
        {0, 1, 139, 149, 0},   // open again: 10 + 139
        {0, 1, 140, 10, 0},    // 10 + 140 mod 140
        {0, 4, 0, 1, 1},       // a lid of 3 or more counts as open
    };
    for (const Step& s : steps) {
        write_u8(ch + cr::blink_timer, s.timer_before);
        write_u8(ch + cr::eyelid_a, s.lids_before);
        write_u8(ch + cr::eyelid_b, s.lids_before);
        random = s.random;
        call(game::char_blink_update, ch);
        EXPECT_EQ(read_u8(ch + cr::blink_timer), s.timer_after) << int(s.timer_before) << "/" << int(s.lids_before);
        EXPECT_EQ(read_u8(ch + cr::eyelid_a), s.lids_after);
        EXPECT_EQ(read_u8(ch + cr::eyelid_b), s.lids_after);
    }

    // The eye override holds the lids once the timer has run out; another
    // value of it does not.
    for (auto [override_byte, lids] : {std::pair{1, 0}, {2, 1}}) {
        write_u8(ch + cr::eye_a, static_cast<uint8_t>(override_byte));
        write_u8(ch + cr::blink_timer, 1);
        write_u8(ch + cr::eyelid_a, 0);
        write_u8(ch + cr::eyelid_b, 0);
        call(game::char_blink_update, ch);
        EXPECT_EQ(read_u8(ch + cr::eyelid_a), lids) << override_byte;
        EXPECT_EQ(read_u8(ch + cr::eyelid_b), lids) << override_byte;
        // The lid value doubles as the expected timer: held open leaves both at 0, while a normal
        // blink shuts the lids with a timer of 1.
        EXPECT_EQ(read_u8(ch + cr::blink_timer), lids) << override_byte;
    }
    // Otherwise the override would still apply in the steps that follow.
    write_u8(ch + cr::eye_a, 0);

    // A dying player's eyes are shut every frame; type 43 and scenes leave
    // the lids alone.
    write_u32(ch + cr::player_state, 0x80310000);
    write_u8(0x80310000 + ps::death_phase, 3);
    write_u8(ch + cr::player, 0);
    write_u8(ch + cr::eyelid_a, 0);
    call(game::char_blink_update, ch);
    EXPECT_EQ(read_u8(ch + cr::eyelid_a), 1);
    // 7 is neither open (0) nor shut (1), so any write by the update would show. The player is
    // still dying here, which means the cutscene flag takes precedence.
    write_u8(ch + cr::eyelid_a, 7);
    write_u8(game::cutscene_flag, 1);
    call(game::char_blink_update, ch);
    EXPECT_EQ(read_u8(ch + cr::eyelid_a), 7);
}

TEST_F(Faces, ExpressionTimersRunOutAndReturnToTheBaseExpression) {
    struct Row {
        const char* what;
        uint8_t sub_kind;
        uint16_t time;
        uint8_t expression, base;
        uint16_t time_after;
        bool blinked, reset;
    };
    // At two ticks a time of 5 becomes 3, and 2 becomes 0 and resets. A time of 0 resets only if
    // the expression differs from the base. 0xFFFF never counts down but lets the eyes blink;
    // 0xFFFE stops both.
    const Row rows[] = {
        {"counting", 0, 5, 3, 1, 3, true, false},
        {"runs out", 0, 2, 3, 1, 0, true, true},
        {"out, already the base", 0, 0, 1, 1, 0, true, false},
        {"no limit", 0, 0xFFFF, 3, 1, 0xFFFF, true, false},
        {"held: nothing, no blinking", 0, 0xFFFE, 3, 1, 0xFFFE, false, false},
        {"sub-kind 2: nothing", 2, 5, 3, 1, 5, false, false},
    };
    for (const Row& row : rows) {
        write_u8(ch + cr::sub_kind, row.sub_kind);
        write_u16(ch + cr::expression_time, row.time);
        write_u8(ch + cr::expression, row.expression);
        write_u8(ch + cr::base_expression, row.base);
        // Serves as a marker: the timer leaves 100 only if the blink update ran during the tick.
        write_u8(ch + cr::blink_timer, 100);
        // Recorded calls would otherwise add up over the rows and spoil the count of resets.
        neighbours.clear_calls();
        call(game::char_expression_tick, ch);
        EXPECT_EQ(read_u16(ch + cr::expression_time), row.time_after) << row.what;
        EXPECT_EQ(read_u8(ch + cr::blink_timer) != 100, row.blinked) << row.what;
        EXPECT_EQ(neighbours.count(game::fn::char_reset_expression), row.reset ? 1u : 0u) << row.what;
    }
}

TEST_F(Faces, SmallLookupsAndCalls) {
    // Rows are 4 bytes apart with the type in the first halfword. Filling them from 200 up leaves
    // row 7 as the match for type 33, and type 34 without one.
    for (uint32_t row = 0; row < reaction_rows; row++) write_u16(reaction_table + 4 * row, static_cast<uint16_t>(200 + row));
    write_u16(reaction_table + 4 * 7, 33);
    write_u8(ch + cr::type, 33);
    EXPECT_EQ(call(game::char_reaction_index, ch), 7u);
    write_u8(ch + cr::type, 34);
    EXPECT_EQ(static_cast<int32_t>(call(game::char_reaction_index, ch)), -1);

    neighbours.fake(game::fn::script_command_call_b);
    write_u8(ch + cr::placement, 0x42);
    // The first argument is the slot number, 4 for this character. Its placement 0x42 ends up in
    // the low byte of the command word 0x2042.
    call(game::char_script_command, 4u, 1u, 2u, 3u, 4u);
    const auto command = neighbours.calls_to(game::fn::script_command_call_b).at(0);
    EXPECT_EQ(command.u32("count"), 3u);
    EXPECT_EQ(command.u32("word"), 0x2042u);
    EXPECT_EQ(command.u32("first"), 1u);
    EXPECT_EQ(command.raw().stack[1], 4u) << "a further word, as the command's data counts them";

    const vaddr follower = character_of_slot(5);
    const vaddr a_state = 0x80350000, b_state = 0x80351000;
    write_u32(ch + cr::anim_state, a_state);
    write_u32(follower + cr::anim_state, b_state);
    write_f32(a_state + 0x18, 10.0f);
    // The second character's frame is copied into the first one's state but may not pass that
    // state's length minus one: with 10 frames, 4.5 is kept and 9.5 becomes 9.
    for (auto [leader_frame, synced] : {std::pair{4.5f, 4.5f}, {9.5f, 9.0f}}) {
        write_f32(b_state + 0x08, leader_frame);
        call(game::char_sync_animation, ch, follower);
        EXPECT_EQ(read_f32(a_state + 0x08), synced) << "kept before the last frame";
    }

    // The joint point: 30 units up the joint, by kind; no joints, the position.
    const vaddr xyz = 0x80360000;
    write_f32(ch + cr::pos[1], 55.0f);
    call(game::char_joint_position, ch, xyz, xyz + 4, xyz + 8);
    EXPECT_EQ(read_f32(xyz + 4), 55.0f);
    // Stands in for the matrix transform by adding the low 12 bits of the matrix address to each
    // coordinate. The joints start at an address whose low 12 bits are 0, so the sum reveals the
    // joint used: joint 12 adds 12 x 64 = 768.
    neighbours.fake(game::fn::joint_point_to_world, [](uint8_t* r, recomp_context* c) {
        for (uint32_t i = 0; i < 3; i++) {
            game::write_f32(r, U32(c->r5) + 4 * i, game::read_f32(r, U32(c->r4) + 4 * i) + static_cast<float>(U32(c->r6) & 0xFFF));
        }
    });
    write_u32(ch + cr::joints, 0x80370000);
    write_f32(ch + cr::scale_y, 2.0f);
    for (auto [kind, joint] : {std::pair{1u, 12u}, {30u, 3u}, {4u, 0u}}) {
        write_u32(ch + cr::class_word, kind);
        call(game::char_joint_position, ch, xyz, xyz + 4, xyz + 8);
        EXPECT_EQ(read_f32(xyz), joint * 64.0f) << "kind " << kind << ": joint " << joint;
        // The 60 is the 30 units times the vertical scale of 2; kind 1 therefore gives 60 + 768 =
        // 828.
        EXPECT_EQ(read_f32(xyz + 4), 60.0f + joint * 64.0f) << kind;
    }
}

} // namespace character_size_test
