// How characters look beyond their pose: tint, faces, owned characters and
// riders, model parts, reflections, the player band and the look system.
#include <gtest/gtest.h>

#include <cmath>

#include "attachment_fixture.h"
#include "game/characters/anim_state.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_services.h"
#include "game/characters/expressions.h"
#include "game/chardraw/looks.h"
#include "game/chardraw/model_parts.h"
#include "game/chardraw/player_band.h"
#include "game/chardraw/reflections.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/collision/height_queries.h"
#include "game/collision/world.h"
#include "game/gfx/sphere_visibility.h"
#include "game/gfx/viewports.h"
#include "game/hud/external_routines.h"
#include "game/modes/scene_player.h"
#include "game/player/player_state.h"
#include "support/display_list_decoder.h"

namespace character_looks_test {

using game::vaddr;
namespace cr = game::character_record;

class CharacterLooks : public test::AttachmentFixture {
protected:
    void SetUp() override {
        AttachmentFixture::SetUp();
        c = owner(0, 7);
    }
    uint32_t tint_level() { return read_u8(c + cr::glow[0]); }
    uint32_t tint_mode() { return read_u8(c + cr::tint_mode); }
    // func_1502EC34's four outputs, or nothing written (all 0xEEEEEEEE).
    std::array<uint32_t, 4> tint_colour() {
        const vaddr out = data(16);
        for (uint32_t i = 0; i < 4; i++) write_u32(out + 4 * i, 0xEEEEEEEE);
        call(game::func_1502EC34, c, out, out + 4, out + 8, out + 12);
        return {read_u32(out), read_u32(out + 4), read_u32(out + 8), read_u32(out + 12)};
    }

    // Type 10 (slot 0) stands still with a flat triangle (0,0,0) (100,0,0)
    // (0,0,100) on joint 0; slot 1 rides on it.
    void ridden_triangle() {
        namespace ta = game::type_assets;
        const vaddr model = data(48);
        const int16_t v[3][3] = {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}};
        for (uint32_t i = 0; i < 3; i++) {
            for (uint32_t k = 0; k < 3; k++) write_u16(model + 16 * i + 2 * k, static_cast<uint16_t>(v[i][k]));
        }
        const vaddr tris = data(12), ranges = data(12);
        for (uint32_t i = 0; i < 3; i++) write_u32(tris + 4 * i, 16 * i);
        write_u32(ranges, model);
        write_u32(ranges + 4, 3);
        write_u32(ranges + 8, 0);
        write_u32(ta::char_type_models + 40, model);
        write_u32(ta::char_type_tri_records + 40, tris);
        write_u32(ta::char_type_tri_tables + 40, ranges);
        write_u16(ta::char_type_tri_table_counts + 20, 1);
        prev = data(64);
        write_matrix(prev, identity());
        write_u32(c + cr::removal_block, prev);
        rider = owner(1, 8, 1, 11);
        write_u8(rider + cr::stood_char, 1);
    }
    void place(float x, float y, float z) {
        write_f32(rider + cr::pos[0], x);
        write_f32(rider + cr::floor_y, y);
        write_f32(rider + cr::pos[2], z);
    }
    vaddr c = 0, prev = 0, rider = 0;
};

TEST_F(CharacterLooks, AFlashRisesOnceThenDecays) {
    write_u32(game::character_frame::frame_ticks, 2);
    call(game::char_tint_set, c, 200u, 100u, 50u, 128u, 1u, 40u);
    EXPECT_EQ(tint_level(), 255u) << "the bright flag starts at full strength";
    EXPECT_EQ(tint_mode(), game::tint_mode::flash);
    EXPECT_EQ(tint_colour(), (std::array<uint32_t, 4>{200, 100, 50, 255 - ((255 * 128) >> 8)}));
    struct Step {
        uint32_t level, mode;
    };
    const Step steps[] = {{255, 7}, {175, 7}, {95, 7}, {15, 7}, {15, 0}};
    for (const Step& s : steps) {
        call(game::func_1502EAFC, c);
        EXPECT_EQ(tint_level(), s.level);
        EXPECT_EQ(tint_mode(), s.mode);
    }
    EXPECT_EQ(tint_colour()[3], 0xEEEEEEEEu) << "no tint: nothing written";

    call(game::char_tint_set, c, 1u, 2u, 3u, 128u, 0u, 40u);
    call(game::char_tint_set, c, 9u, 9u, 9u, 9u, 1u, 9u);
    EXPECT_EQ(tint_mode(), game::tint_mode::flash) << "re-armed";
    EXPECT_EQ(tint_colour(), (std::array<uint32_t, 4>{1, 2, 3, 255})) << "with its old colour and level";
}

TEST_F(CharacterLooks, PulsesAndFades) {
    write_u32(game::character_frame::frame_ticks, 1);
    call(game::char_tint_set_mode4, c, 10u, 20u, 30u, 0u, 10u);
    write_u8(c + cr::glow[0], 250);
    call(game::func_1502EAFC, c);
    EXPECT_EQ(tint_level(), 4u) << "the phase wraps";
    write_u8(c + cr::glow[0], 0);
    // Phase 0: cos 1, v = base + 64; full strength keeps A = v.
    EXPECT_NEAR(static_cast<double>(tint_colour()[3]), 64.0, 1.0);
    call(game::char_tint_set_mode5, c);
    write_u8(c + cr::glow[2], 15);
    call(game::func_1502EAFC, c);
    EXPECT_EQ(read_u8(c + cr::glow[2]), 5u);
    EXPECT_EQ(tint_mode(), game::tint_mode::pulse_ending);
    call(game::func_1502EAFC, c);
    EXPECT_EQ(tint_mode(), game::tint_mode::none) << "ends once 10 ticks' worth is left or less";

    call(game::char_tint_set_mode3, c, 255u);
    call(game::func_1502EAFC, c);
    EXPECT_EQ(tint_level(), 0u);
    EXPECT_EQ(tint_mode(), game::tint_mode::from_black) << "stays in its mode at level 0";
    EXPECT_EQ(tint_colour(), (std::array<uint32_t, 4>{0, 0, 0, 255}));
}

TEST_F(CharacterLooks, FaceCountersStepTowardsTheirTargets) {
    struct Row {
        uint8_t counter, target;
        std::vector<uint8_t> frames;
    };
    const Row rows[] = {{0, 3, {1, 2, 2}}, {2, 0, {1, 0, 0}}, {0, 4, {1, 1}}, {2, 6, {1}}, {12, 3, {12, 12}}};
    neighbours.fake(game::fn::char_face_parts_select);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.counter) << " to " << int(row.target));
        write_u8(c + cr::eye_a, row.counter);
        write_u8(c + cr::eyelid_a, row.target);
        for (uint8_t expected : row.frames) {
            call(game::char_face_animate, 0u);
            EXPECT_EQ(read_u8(c + cr::eye_a), expected);
        }
    }
}

// The expression the face shows is the character's current one, looked up
// by the real record routine: the slot the routine was called for names
// another record (record 0, planted apart), which must never show.
TEST_F(CharacterLooks, FaceSegmentsNameTheTextureRecords) {
    namespace er = game::expression_record;
    const vaddr info = data(0x50) + 8;
    write_u32(game::character_data::char_type_info + 4 * 10, info);
    for (uint32_t i = 0; i < 6; i++) write_u8(info + 8 + i, static_cast<uint8_t>(i));
    const vaddr textures = data(12 * 16);
    for (uint32_t i = 0; i < 16; i++) write_u32(textures + 12 * i, 0x80100000 + i);
    write_u32(game::type_assets::char_type_textures + 4 * 10, textures);
    const vaddr records = data(4 * er::size);
    write_u32(info + game::expression_data::records_before_info, records);
    write_u32(info + game::expression_data::size_before_info, 4 * er::size);
    write_u8(records, 11);
    write_u8(records + 1, 12);
    write_u8(records + 3 * er::size, 2);
    write_u8(records + 3 * er::size + 1, 9);
    enter(0x1507E908, game::char_expression_record);
    neighbours.fake(game::fn::char_list_selected, 10);
    write_u8(c + cr::face_a, 7);
    write_u8(c + cr::face_b, 8);
    struct Row {
        uint8_t counter_a, counter_b, expression;
        uint32_t a, b;
    };
    // Counters 0..2 pick part records 0..2 (part 1: 3..5); 10 and above a
    // record directly. An expression shows while a counter is 0, or always
    // where its record is the part's counter-2 record.
    const Row rows[] = {{1, 1, 0, 1, 4}, {12, 0, 0, 2, 3}, {1, 0, 3, 2, 9}, {1, 1, 3, 2, 4}};
    for (const Row& row : rows) {
        write_u8(c + cr::eye_a, row.counter_a);
        write_u8(c + cr::eye_b, row.counter_b);
        write_u8(c + cr::expression, row.expression);
        const vaddr start = list_start();
        const auto list = test::decode_display_list(rdram, start, U32(call(game::char_face_segments, start, 0u)));
        ASSERT_EQ(list.size(), 4u);
        EXPECT_EQ(list[0].w1, 0x80100000 + row.a);
        EXPECT_EQ(list[1].w1, 0x80100000 + row.b);
        EXPECT_EQ(list[2].w1, 0x80100007u);
        EXPECT_EQ(list[3].w1, 0x80100008u);
    }
}

TEST_F(CharacterLooks, OwnedCharactersTakeTheirOwnersPlaceAndFade) {
    const vaddr held = owner(1, 8);
    write_u8(held + cr::owner, 1);
    write_u32(held + cr::link_arg, 2);
    const vaddr joint2 = read_u32(c + cr::joints) + 128;
    write_f32(joint2 + 48, 11.0f);
    write_f32(c + cr::pos[0], 99.0f);
    write_u8(c + cr::view_alpha[0], 40);
    write_u16(c + cr::heading, 1234);
    call(game::char_take_owner_state, 1u);
    EXPECT_EQ(read_f32(held + cr::pos[0]), 11.0f) << "the owner's joint";
    EXPECT_EQ(read_f32(held + cr::speed_y), -4.0f);
    EXPECT_EQ(read_u16(held + cr::heading), 1234u);
    EXPECT_EQ(read_u8(held + cr::view_alpha[0]), 40u);

    write_u32(c + cr::joints, 0);
    write_u8(held + cr::catch_flags, game::tint_data::keeps_alpha);
    write_u8(c + cr::view_alpha[0], 90);
    call(game::char_take_owner_state, 1u);
    EXPECT_EQ(read_f32(held + cr::pos[0]), 99.0f) << "an owner not posed: its position";
    EXPECT_EQ(read_u8(held + cr::view_alpha[0]), 40u) << "keeps its own fade";
}

// The joint channel offsets the producers add: (key, value) pairs.
TEST_F(CharacterLooks, PoseOffsetProducers) {
    namespace ps = game::player_state;
    using Entries = std::vector<std::pair<uint32_t, int32_t>>;
    const vaddr list = data(64);
    auto entries = [&](recomp_func_t* producer) {
        const vaddr end = U32(call(producer, list, 0u));
        Entries out;
        for (vaddr at = list; at < end; at += 4) out.emplace_back(read_u16(at), static_cast<int16_t>(read_u16(at + 2)));
        return out;
    };
    const vaddr p = data(ps::size);
    write_u32(c + cr::player_state, p);
    write_u8(game::character_data::current_slot, 0);
    write_f32(0x80097D14, 100.0f);
    write_f32(c + cr::aim_pitch, 1.5f);  // 150
    struct Row {
        const char* what;
        uint16_t anim, look_mode;
        uint8_t held;
        int8_t lean;
        int16_t turn;
        Entries expected;
    };
    const Row rows[] = {
        {"the aim pitch on joint 1", 0, 0, 0, 0, 0, {{10, 150}}},
        {"holding kind 10: on joint 1's first channel", 0, 0, 10, 0, 0, {{6, 150}}},
        {"animation 66 splits it over joints 1 and 0", 66, 0, 0, 0, 0, {{10, 150}, {4, -150}}},
        {"look mode 0x80 drops it", 0, 0x80, 0, 0, 0, {}},
        {"a lean", 0, 0x80, 0, -2, 0, {{6, -400}}},
        {"the current character's turn", 0, 0x80, 0, 0, 7, {{8, -7}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u16(c + cr::anim_id, r.anim);
        write_u16(c + cr::idle_flags, r.look_mode);
        write_u8(p + ps::action_kind, r.held);
        write_u8(c + cr::lean, static_cast<uint8_t>(r.lean));
        write_u16(p + ps::aim_turn, static_cast<uint16_t>(r.turn));
        EXPECT_EQ(entries(game::player_pose_offsets), r.expected);
    }
    write_u8(c + cr::lean, 5);
    EXPECT_EQ(entries(game::char_pose_offset_lean), (Entries{{6, 1000}}));
    EXPECT_EQ(entries(game::char_pose_offset_lean_2), (Entries{{6, 1000}}));

    // The split: a sixteenth on joint 0, the rest on joint 4 (arithmetic shift).
    write_f32(0x80097D18, 0.5f);
    write_u32(c + cr::held, 1000);
    EXPECT_EQ(entries(game::char_pose_offset_split), (Entries{{0, 31}, {24, 469}}));
    write_u32(c + cr::held, static_cast<uint32_t>(-1000));
    EXPECT_EQ(entries(game::char_pose_offset_split), (Entries{{0, -32}, {24, -468}}));

    // The turn: the word's two halves, the first negated.
    write_f32(0x80097D1C, 2.0f);
    write_u16(c + cr::held, static_cast<uint16_t>(-300));
    write_u16(c + cr::held + 2, 200);
    EXPECT_EQ(entries(game::char_pose_offset_turn), (Entries{{18, 400}, {14, 600}}));
}

// Machine A in its random modes draws a rate at either end (and an offset
// at the low end), with the random value fixed at 53 here.
TEST_F(CharacterLooks, MotionMachineARandomModes) {
    const vaddr list = data(16);
    neighbours.fake(game::fn::rand_u32, 53u);
    write_u32(game::character_frame::frame_ticks, 3);
    struct Row {
        const char* what;
        uint8_t type, mode, level, timer;
        int8_t rate;
        int8_t rate_after;
        int8_t offset_after;
        uint8_t level_after, mode_after, timer_after;
    };
    const Row rows[] = {
        {"at the low end: a rate and an offset", 10, 1, 0, 0, 0, 53, 3, 53, 1, 0},
        {"at the high end: the rate turns down", 10, 1, 255, 0, 20, -53, 5, 202, 1, 0},
        {"between the ends the rate stays", 10, 1, 100, 0, 20, 20, 5, 120, 1, 0},
        {"type 66 is faster", 66, 1, 255, 0, 20, -93, 5, 162, 1, 0},
        {"type 105 draws no offset", 105, 1, 0, 0, 0, 53, 5, 53, 1, 0},
        {"mode 3 counts its timer down", 10, 3, 100, 5, 20, 20, 5, 120, 3, 2},
        {"to 0 when it equals the ticks", 10, 3, 100, 3, 20, 20, 5, 120, 3, 0},
        {"and falls back to mode 0 below them", 10, 3, 100, 2, 20, 20, 5, 120, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u8(c + cr::type, r.type);
        write_u8(c + cr::mouth_open, r.mode);
        write_u8(c + cr::motion_a_level, r.level);
        write_u8(c + cr::motion_a_timer, r.timer);
        write_u8(c + cr::motion_a_rate, static_cast<uint8_t>(r.rate));
        write_u8(c + cr::motion_a_offset, 5);
        call(game::char_joint_motion_offsets, list, c, 5u, 255u);
        EXPECT_EQ(static_cast<int8_t>(read_u8(c + cr::motion_a_rate)), r.rate_after);
        EXPECT_EQ(static_cast<int8_t>(read_u8(c + cr::motion_a_offset)), r.offset_after);
        EXPECT_EQ(read_u8(c + cr::motion_a_level), r.level_after);
        EXPECT_EQ(read_u8(c + cr::mouth_open), r.mode_after);
        EXPECT_EQ(read_u8(c + cr::motion_a_timer), r.timer_after);
    }
    write_u8(c + cr::type, 10);
}

// Machine B with a negative scale swings between 0 and -255.
TEST_F(CharacterLooks, MotionMachineBRunsTheWayItsScalePoints) {
    const vaddr list = data(16);
    write_f32(0x80097D58, 1.0f);
    write_f32(0x80097D5C, 1.0f);
    write_u8(c + cr::motion_b_scale, static_cast<uint8_t>(-2));
    write_u16(c + cr::motion_b_level, 0);
    std::vector<int32_t> levels, values;
    for (const uint8_t mode : {2, 2, 2, 2, 2, 0, 0, 0, 0, 0}) {
        write_u8(c + cr::motion_b_mode, mode);
        const vaddr end = U32(call(game::char_joint_motion_offsets, list, c, 255u, 3u));
        ASSERT_EQ(end, list + 4) << "one entry, for machine B only";
        EXPECT_EQ(read_u16(list), 3u * 6);
        values.push_back(static_cast<int16_t>(read_u16(list + 2)));
        levels.push_back(static_cast<int16_t>(read_u16(c + cr::motion_b_level)));
    }
    EXPECT_EQ(levels, (std::vector<int32_t>{-60, -120, -180, -240, -255, -195, -135, -75, -15, 0}));
    EXPECT_EQ(values, (std::vector<int32_t>{0, 120, 240, 360, 480, 510, 390, 270, 150, 30}));
}

TEST_F(CharacterLooks, RidersMoveWithTheirTriangle) {
    ridden_triangle();
    game::FloatMatrix moved = identity();
    moved.at(3, 0) = 5.0f;
    moved.at(3, 1) = 3.0f;
    write_matrix(read_u32(c + cr::joints), moved);
    struct Row {
        float x, z;
        bool carried;
    };
    // The accepted region is the parallelogram of the two edges, not the
    // triangle: (80, 80) is carried, (120, 10) and (-1, 50) are not.
    const Row rows[] = {{10, 10, true}, {80, 80, true}, {120, 10, false}, {-1, 50, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << ", " << row.z);
        place(row.x, 0.0f, row.z);
        call(game::chars_ride_update);
        EXPECT_EQ(read_f32(rider + cr::pos[0]), row.carried ? row.x + 5.0f : row.x);
        EXPECT_EQ(read_f32(rider + cr::pos[1]), row.carried ? 3.0f : 0.0f);
        EXPECT_EQ(read_f32(rider + cr::floor_y), read_f32(rider + cr::pos[1])) << "a higher point raises the floor";
    }
}

// The triangle's corners are moved by the matrix routine, whose sums group
// (x m00 + y m10) + (z m20 + m30): with a sheared matrix the carried point
// keeps the last bits that grouping gives (10.5 in other groupings).
TEST_F(CharacterLooks, TheCarriedPointIsWorkedFromTheMatrixRoutinesCorners) {
    ridden_triangle();
    const vaddr model = read_u32(game::type_assets::char_type_models + 40);
    write_u16(model + 16 + 4, 20);  // the second corner at (100, 0, 20)
    game::FloatMatrix sheared = identity();
    sheared.at(2, 0) = 0.01f;
    sheared.at(3, 0) = 0.1f;
    write_matrix(read_u32(c + cr::joints), sheared);
    place(10.0f, 0.0f, 40.0f);
    call(game::chars_ride_update);
    EXPECT_EQ(read_f32(rider + cr::pos[0]), 0x1.500002p+3f);
    EXPECT_EQ(read_f32(rider + cr::pos[2]), 40.0f);
}

TEST_F(CharacterLooks, StandableCharactersKeepLastFramesMatrices) {
    ridden_triangle();
    plant_type(10, 3);
    write_u32(c + cr::removal_block, 0);
    call(game::char_prev_matrices_save, c);
    EXPECT_EQ(read_u32(c + cr::removal_block), 0u) << "not flagged as standable";
    write_u32(c + cr::flags, game::tint_data::can_be_stood_on);
    write_u32(c + cr::mesh_vertices, 0x80123000);
    write_f32(read_u32(c + cr::joints) + 64 + 48, 42.0f);
    call(game::char_prev_matrices_save, c);
    const vaddr copy = read_u32(c + cr::removal_block);
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(read_f32(copy + 64 + 48), 42.0f);
}

} // namespace character_looks_test

namespace character_looks_test {

namespace mp = game::model_part_record;
namespace part = game::model_part;
using namespace game::model_part_data;

class ModelParts : public CharacterLooks {
protected:
    // Table 0: `count` parts, parent bytes as given (free when not), start
    // and frame callbacks that do nothing, the launch that sets its gravity.
    void parts_table(uint32_t count, std::vector<int8_t> parents = {}) {
        write_u8(part_counts, static_cast<uint8_t>(count));
        const vaddr list = data(64);
        for (uint32_t i = 0; i < count; i++) write_u8(list + i, static_cast<uint8_t>(i < parents.size() ? parents[i] : free_part));
        write_u32(part_parent_lists, list);
        constexpr vaddr planted_callback = 0x80500100;  // a callback the test plants, where no routine lies
        neighbours.fake(planted_callback);
        for (vaddr table : {part_init_callbacks, parts_start_callbacks, parts_frame_callbacks}) write_u32(table, planted_callback);
        const vaddr masks = data(16);
        write_u32(masks, 0x5);
        write_u32(masks + 8, 0x80000001);
        write_u32(part_mask_tables, masks);
    }
    vaddr rec() { return model_part_records; }
};

TEST_F(ModelParts, MasksAddUpAndPartsAreNamedByJoint) {
    parts_table(8);
    call(game::char_part_mask_add, c, 0u, 0u);
    EXPECT_EQ(read_u32(rec() + mp::mask_lo), 0x5u);
    EXPECT_EQ(read_u8(rec() + mp::state), game::part_state::pending);
    call(game::char_part_mask_add, c, 0u, 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(rec() + mp::mask_lo), 0xFFFFFFFFu) << "entry -1 breaks every part";
    EXPECT_EQ(read_u32(rec() + mp::mask_hi), 0xFFFFFFFFu);
    write_u32(rec() + mp::mask_hi, 1u << 8);
    EXPECT_EQ(call(game::char_part_is_masked, 40u, 0u), 1u) << "part 40 is bit 8 of the high word";
    EXPECT_EQ(call(game::char_part_is_masked, 41u, 0u), 0u);
    write_u32(rec() + mp::mask_lo, 0x4);
    write_u32(rec() + mp::mask_hi, 0);
    EXPECT_EQ(call(game::char_part_group_broken, 0u, 0u, 0u), 1u) << "the low word shares a bit, the high word is 0";
    EXPECT_EQ(call(game::char_part_group_broken, 0u, 1u, 0u), 0u);
}

TEST_F(ModelParts, ABufferFailureStaysPendingAndRetries) {
    parts_table(8, {-2, -1, 0});
    write_u32(rec() + mp::mask_lo, 0x7);
    write_u8(rec() + mp::state, game::part_state::pending);
    starve({}, 0);
    call(game::char_parts_update, 0u);
    EXPECT_EQ(read_u8(rec() + mp::state), game::part_state::pending);
    EXPECT_EQ(read_u32(rec() + mp::parts), 0u);
    EXPECT_EQ(read_u8(c + cr::idle_bits) & parts_present, parts_present);

    SetUp();
    parts_table(8, {-2, -1, 0});
    write_u32(rec() + mp::mask_lo, 0x7);
    write_u8(rec() + mp::state, game::part_state::pending);
    call(game::char_parts_update, 0u);
    EXPECT_EQ(read_u8(rec() + mp::state), game::part_state::active) << "the next frame with room";
    const vaddr parts = read_u32(rec() + mp::parts);
    ASSERT_NE(parts, 0u);
    EXPECT_EQ(read_u8(parts + part::initialised), 0u) << "parent byte -2: never captured";
    EXPECT_EQ(read_u8(parts + part::size + part::initialised), 1u);
    EXPECT_EQ(read_u8(parts + 2 * part::size + part::initialised), 1u);

    call(game::char_parts_release, 0u);
    EXPECT_EQ(read_u8(rec() + mp::state), game::part_state::idle);
    EXPECT_EQ(read_u32(rec() + mp::parts), 0u);
    EXPECT_EQ(read_u32(c + cr::part_flags), 0u) << "no hide list: nothing hidden";
    EXPECT_EQ(read_u8(c + cr::idle_bits) & parts_present, 0u);
}

TEST_F(ModelParts, FreePartsBounceOrComeToRest) {
    parts_table(2);
    write_u32(rec() + mp::mask_lo, 0x3);
    write_u8(rec() + mp::state, game::part_state::pending);
    call(game::char_parts_update, 0u);
    neighbours.fake(game::fn::col_select_set);
    neighbours.fake(game::fn::col_height_nearest, [](uint8_t*, recomp_context* x) { x->r2 = 0; });
    write_f32(0x8009892C, 0.5f);
    write_f32(0x80098928, 0.5f);
    const vaddr parts = read_u32(rec() + mp::parts);
    struct Row {
        float vel_y;
        bool bounces;
    };
    const Row rows[] = {{-4.0f, false}, {-4.5f, true}};
    for (uint32_t i = 0; i < 2; i++) {
        const vaddr p = parts + part::size * i;
        write_f32(p + part::pos[1], 1.0f);
        write_f32(p + part::vel[1], rows[i].vel_y);
        write_f32(p + part::vel[0], 2.0f);
        write_f32(p + part::gravity, -1.0f);
    }
    call(game::char_parts_ground, 0u);
    for (uint32_t i = 0; i < 2; i++) {
        SCOPED_TRACE(rows[i].vel_y);
        const vaddr p = parts + part::size * i;
        EXPECT_EQ(read_f32(p + part::pos[1]), 5.0f) << "put on the floor";
        EXPECT_EQ(read_f32(p + part::vel[1]), rows[i].bounces ? rows[i].vel_y * -0.5f : 0.0f);
        EXPECT_EQ(read_f32(p + part::vel[0]), rows[i].bounces ? 1.0f : 0.0f);
        EXPECT_EQ(read_f32(p + part::gravity), rows[i].bounces ? -1.0f : 0.0f);
    }
}

} // namespace character_looks_test

namespace character_looks_test {

namespace rr = game::reflection_record;
using namespace game::reflection_data;

class Reflections : public CharacterLooks {
protected:
    void SetUp() override {
        CharacterLooks::SetUp();
        // The mirror image is culled by the real view test, not the draw
        // pass's stand-in.
        enter(game::fn::sphere_in_view.address, game::sphere_in_view);
        plant_type(10, 8);
        call(game::char_draw_buffers_swap);
        write_f32(c + cr::pos[1], 120.0f);
    }
    void add(float near = 100.0f, float far = 150.0f, float alpha = 127.0f) {
        using game::float_bits;
        call(game::char_reflection_add, 1u, 0u, float_bits(0.0f), float_bits(0.0f), float_bits(0.0f), float_bits(0.0f),
             float_bits(near), float_bits(far), float_bits(alpha));
    }
    uint32_t count() { return read_u8(reflection_count); }
};

TEST_F(Reflections, TheHeightAboveThePlaneFadesTheMirrorImage) {
    add();
    ASSERT_EQ(count(), 1u);
    EXPECT_EQ(read_u8(reflection_records + rr::alpha), 76u) << "127 - 127 x 20 / 50";
    EXPECT_EQ(read_u16(game::pose_data::char_matrix_count), 8u) << "the mirrored matrices are taken from the store";
    const vaddr mirrored = read_u32(reflection_records + rr::matrices);
    EXPECT_EQ(read_f32(mirrored + 4 * 5), -1.0f) << "y flipped";
    write_f32(c + cr::pos[1], 200.0f);
    add();
    EXPECT_EQ(read_u8(reflection_records + rr::size + rr::alpha), 0u) << "beyond far: kept with alpha 0";
}

TEST_F(Reflections, TheListHoldsFifteenAndCulledImagesGiveTheirRecordBack) {
    store_capacity(200);
    call(game::char_draw_buffers_swap);
    for (int i = 0; i < 16; i++) add();
    EXPECT_EQ(count(), 15u) << "the 16th is refused";
    EXPECT_EQ(U32(call(game::reflection_alloc)), 0u);
    call(game::reflections_clear);
    write_f32(view_matrix + 56, 5000.0f);  // the image lies behind the eye
    const uint32_t taken = read_u16(game::pose_data::char_matrix_count);
    add();
    EXPECT_EQ(count(), 0u);
    EXPECT_EQ(read_u16(game::pose_data::char_matrix_count), taken) << "no matrices taken";

    // The view test takes the image where the character's root joint stands.
    write_f32(view_matrix + 56, 0.0f);
    write_f32(view_matrix + 40, 1.0f);  // view depth = the point's z
    add();
    EXPECT_EQ(count(), 1u) << "the root at the eye";
    call(game::reflections_clear);
    write_f32(read_u32(c + cr::joints) + 56, 5000.0f);
    add();
    EXPECT_EQ(count(), 0u) << "the root behind the eye";
}

TEST_F(Reflections, AttachmentsAreMirroredWithTheirOwner) {
    plant_model(20);
    const vaddr a = create(c, {});
    call(game::attachments_update);
    add();
    ASSERT_EQ(count(), 2u);
    const vaddr e = reflection_records + rr::size;
    EXPECT_EQ(read_u8(e + rr::is_attachment), 1u);
    EXPECT_EQ(read_u8(e + rr::set), 5u);
    EXPECT_EQ(read_u32(e + rr::matrices), read_u32(a + game::char_attachment::mirror_matrices[read_u8(game::frame_parity) & 1]));
    const vaddr start = list_start();
    const auto list = test::decode_display_list(rdram, start, U32(call(game::reflections_draw_attachment, start, a, 1u, 2u, 3u)));
    ASSERT_GE(list.size(), 5u);
    // The attachment's image starts from 127 x 255 / 256 = 126: 126 at 120
    // above the plane gives 75, drawn at 75 x 255 / 256.
    EXPECT_EQ(list[3].w1, game::dl::color_word(1, 2, 3, 74));
}

TEST_F(CharacterLooks, TheBandIsDrawnForTheFirstPlayerWithItsItem) {
    using namespace game::band_data;
    namespace ps = game::player_state;
    using Command = std::pair<uint32_t, uint32_t>;
    const vaddr vertices = data(80);
    write_u32(band_vertices, vertices);
    const vaddr joints = data(64 * 10);
    for (uint32_t j = 0; j < 10; j++) write_matrix(joints + 64 * j, identity());
    write_u32(c + cr::joints, joints);
    const vaddr p = data(ps::size);
    write_u32(c + cr::player_state, p);
    write_u8(p + ps::trigger[1], 19);
    plant_model(20);
    const vaddr item = create(c, {.set = 8});
    ASSERT_NE(item, 0u);
    const vaddr colours = data(0x310);
    write_bytes(colours + 0x30C, {0x12, 0x34, 0x56});
    for (uint32_t parity = 0; parity < 2; parity++) write_u32(item + ca::vertices[parity], colours);
    neighbours.fake(game::fn::sprite_draw, [](uint8_t*, recomp_context* x) { x->r2 = x->r4; });
    auto drawn = [&] {
        const vaddr start = list_start();
        const vaddr end = U32(call(game::player_band_draw, start, 0u, 0u));
        std::vector<Command> out;
        for (vaddr at = start; at < end; at += 8) out.emplace_back(read_u32(at), read_u32(at + 4));
        return out;
    };
    const Command lighting_off{0xD9FDFFFF, 0}, lighting_on{0xD9FFFFFF, 0x00020000};
    struct Row {
        uint8_t draw_flags, item_flags;
        uint32_t ambient;
        Command lighting;
    };
    for (const Row& r : {Row{0x0C, game::attachment_flags::lit, 1, lighting_off}, Row{0x08, 0, 1, lighting_on},
                         Row{0x08, 0, 0, lighting_off}, Row{0x00, game::attachment_flags::lit, 1, lighting_on},
                         Row{0x04, 0, 1, lighting_off}}) {
        SCOPED_TRACE(testing::Message() << "draw flags " << int(r.draw_flags) << " item " << int(r.item_flags));
        write_u8(c + cr::draw_flags, r.draw_flags);
        write_u8(item + ca::flags, r.item_flags);
        write_u32(game::attachment_data::ambient_request, r.ambient);
        EXPECT_EQ(drawn(), (std::vector<Command>{{0xDE000000, band_setup_list}, r.lighting, {0xDA380003, band_matrix},
                                                 {0x01001002, vertices}, {0xDA380003, joints + 64 * 4},
                                                 {0x0100400A, vertices + 16}, {0x05000204, 0}, {0x05000608, 0}}));
    }
    write_u32(game::attachment_data::ambient_request, 0);
    for (uint32_t v = 0; v < 5; v++) {
        EXPECT_EQ(read_u32(vertices + 16 * v + 12) >> 8, 0x123456u) << "vertex " << v << " takes the item's colour";
    }
    write_u8(p + ps::trigger[1], 5);
    EXPECT_TRUE(drawn().empty()) << "another trigger kind";
    write_u8(p + ps::trigger[1], 2);
    EXPECT_EQ(drawn().size(), 8u);
    EXPECT_EQ(U32(call(game::player_band_draw, list_start(), 1u, 0u)), list_start()) << "only slot 0";
}

TEST_F(CharacterLooks, TheBandPointIsHeldOrEases) {
    using namespace game::band_data;
    const vaddr vertices = data(80);
    write_u32(band_vertices, vertices);
    write_u16(vertices + 32 + 2, 40);  // vertices 2 and 3: midpoint (0, 50, 0)
    write_u16(vertices + 48 + 2, 60);
    write_f32(easing_factor, 0.5f);
    const vaddr joints = read_u32(c + cr::joints);
    game::FloatMatrix j9 = identity();
    j9.at(3, 0) = 100.0f;
    write_matrix(joints + 64 * 7, j9);
    const vaddr state = read_u32(c + cr::anim_state);
    struct Row {
        uint16_t anim;
        float time;
        int16_t x, y;
    };
    // Held: (-7, -17, -7) on the first matrix; else eased (k = 1 in 312
    // before 36) towards the midpoint of vertices 2 and 3 on the second.
    const Row rows[] = {{312, 35.0f, 0, 50}, {312, 36.0f, 93, -17}, {1, 0.0f, 46, 16}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.anim << " at " << row.time);
        write_u16(c + cr::anim_id, row.anim);
        write_f32(state + game::anim_state::frame, row.time);
        call(game::player_band_point_update, 0u, joints + 64 * 7, joints);
        EXPECT_EQ(static_cast<int16_t>(read_u16(band_point)), row.x);
        EXPECT_EQ(static_cast<int16_t>(read_u16(band_point + 2)), row.y);
        EXPECT_EQ(read_u16(vertices), read_u16(band_point)) << "vertex 0 follows";
    }
}

// The held point is joint 9's matrix routine's transform of (-7, -17, -7):
// its x sums (-17 + 0) + (0.7 + 3.3), exactly -13; another grouping gives
// -12.999999 and a point truncated to -12.
TEST_F(CharacterLooks, TheHeldBandPointIsTheMatrixRoutinesTransform) {
    using namespace game::band_data;
    write_u32(band_vertices, data(80));
    const vaddr joints = read_u32(c + cr::joints);
    game::FloatMatrix j9 = identity();
    j9.at(0, 0) = 0.0f;
    j9.at(1, 0) = 1.0f;
    j9.at(2, 0) = -0.1f;
    j9.at(3, 0) = 3.3f;
    write_matrix(joints + 64 * 7, j9);
    write_u16(c + cr::anim_id, 62);
    call(game::player_band_point_update, 0u, joints + 64 * 7, joints);
    EXPECT_EQ(static_cast<int16_t>(read_u16(band_point)), -13);
    EXPECT_EQ(static_cast<int16_t>(read_u16(band_point + 2)), -17);
}

} // namespace character_looks_test

namespace character_looks_test {

namespace ls = game::look_state;
using namespace game::look_data;
constexpr float none = -30000.0f;  // the planted no-angle marker

class Looks : public CharacterLooks {
protected:
    void SetUp() override {
        CharacterLooks::SetUp();
        write_f32(degrees, 57.29577951f);
        for (vaddr literal : {none_alloc, none_apply_test, none_apply_store, none_apply_store_b, none_choose, none_nearest_scene,
                              none_nearest, none_hook_simple, none_hook_type, none_textures_test, none_choose_char}) {
            write_f32(literal, none);
        }
        write_f32(texture_degrees, 57.29577951f);
        // Every limits record (13 fit before the speeds): yaw within 60
        // (margin 30), pitch within 40; every speed record (11): gain 0.5.
        for (uint32_t n = 0; n < 13; n++) {
            const float limits[6] = {60, -60, 40, -40, 30, 30};
            for (uint32_t i = 0; i < 6; i++) write_f32(look_limits + 24 * n + 4 * i, limits[i]);
        }
        for (uint32_t n = 0; n < 11; n++) {
            const float speed[4] = {0.5f, 0.5f, 1000.0f, 1000.0f};
            for (uint32_t i = 0; i < 4; i++) write_f32(look_speeds + 16 * n + 4 * i, speed[i]);
        }
        write_f32(look_type_best, 1e9f);
        write_f32(look_best_start, 1e9f);
        neighbours.fake(game::fn::scene_char_look_target, [](uint8_t*, recomp_context* x) { x->r2 = 0; });
        neighbours.fake(game::fn::scene_char_look_angles, [](uint8_t*, recomp_context* x) { x->r2 = 0; });
        call(game::char_look_state_alloc, c);
        state = read_u32(c + cr::look_state);
    }
    std::pair<float, float> angles(float x, float y, float z, uint32_t axis) {
        const vaddr out = data(8);
        call(game::look_dir_to_angles, out, out + 4, game::float_bits(x), game::float_bits(y), game::float_bits(z), axis);
        return {read_f32(out), read_f32(out + 4)};
    }
    // char_look_apply on joints 1 (turned) and 0, channel 0.
    void apply(const game::Vec3& target, uint32_t no_clamp) {
        const vaddr t = data(12);
        game::write_vec3(rdram, t, target);
        call(game::char_look_apply, 1u, 0u, t, 0u, 1u, 0u, 0u, 3u, no_clamp, 0u, 0u);
    }
    vaddr state = 0;
};

TEST_F(Looks, FullHeapsLeaveNoLookAndNoChain) {
    starve({}, 0);
    call(game::char_look_state_alloc, c);
    EXPECT_EQ(read_u32(c + cr::look_state), 0u);
    write_u8(look_hook_counter, 1);
    const vaddr t = data(12);
    call(game::char_look_apply, 1u, 0u, t, 0u, 1u, 0u, 0u, 3u, 0u, 0u, 0u);  // no look: nothing happens
    const vaddr ps = data(0x200);
    write_u32(c + cr::player_state, ps);
    write_u8(c + cr::type, 0);
    call(game::char_chain_update, 0u);
    EXPECT_EQ(read_u32(ps + game::player_state::owned_block), 0u);
}

TEST_F(Looks, WhoMayNotLookThisFrame) {
    namespace ps = game::player_state;
    using namespace game::look_data;
    const vaddr ids = data(8);
    write_u16(ids, 30);
    write_u16(ids + 2, 31);
    write_u32(no_look_lists + 4 * 1, ids);  // list 2: animations 30 and 31
    write_u8(no_look_list_lengths + 1, 2);
    const vaddr p = data(ps::size);
    struct Row {
        const char* what;
        bool has_list, player;
        uint16_t anim;
        uint8_t life, water;
        float speed;
        uint8_t first_person;
        bool blocked;
    };
    const Row rows[] = {
        {"no list: never blocked, not even dead", false, true, 30, 0, 1, 30.0f, 1, false},
        {"an animation of the list", true, false, 31, 6, 0, 0.0f, 0, true},
        {"dead", true, false, 0, 0, 0, 0.0f, 0, true},
        {"a non-player is not held by speed or water", true, false, 0, 6, 1, 30.0f, 0, false},
        {"a player wading at speed 5 looks", true, true, 0, 6, 1, 5.0f, 0, false},
        {"slower in the water it does not", true, true, 0, 6, 1, 4.9f, 0, true},
        {"speed 20 looks", true, true, 0, 6, 0, 20.0f, 0, false},
        {"faster does not", true, true, 0, 6, 0, 20.5f, 0, true},
        {"in first person", true, true, 0, 6, 0, 0.0f, 1, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u8(no_look_list_of_type + 10, r.has_list ? 2 : 0);
        write_u32(c + cr::class_word, r.player ? 1 : 4);
        write_u32(c + cr::player_state, r.player ? p : 0u);
        write_u8(p + ps::aim_requested, r.first_person);
        write_u16(c + cr::anim_id, r.anim);
        write_u8(c + cr::life, r.life);
        write_u8(c + cr::water, r.water);
        write_f32(c + cr::speed, r.speed);
        write_u8(c + cr::look_flags, 0);
        call(game::char_look_block_check, c);
        EXPECT_EQ(read_u8(c + cr::look_flags), r.blocked ? blocked : 0u);
    }

    // After a room change every channel is refilled.
    write_u8(room_changed_frame, 1);
    call(game::char_look_block_check, c);
    write_u8(room_changed_frame, 0);
    for (uint32_t ch = 0; ch < 3; ch++) {
        EXPECT_EQ(read_u8(state + game::look_state::hold[ch]), 40u);
        EXPECT_EQ(read_u8(state + game::look_state::blend[ch]), 0u);
        EXPECT_EQ(read_u8(state + game::look_state::blocked_prev[ch]), blocked);
    }
    write_u8(no_look_list_of_type + 10, 0);
}

// Targets: the look mode's fixed ones, then the nearest other character
// whose head lies within the yaw limit (90 degrees about +z here: the
// identity joints stand at the origin).
TEST_F(Looks, LookTargetsByModeAndDistance) {
    using namespace game::look_data;
    const vaddr out = data(12), best = data(4);
    auto target = [&] { return std::array<float, 3>{read_f32(out), read_f32(out + 4), read_f32(out + 8)}; };
    const std::array<float, 3> nothing{none, none, none};

    // The look modes that decide alone.
    const vaddr camera = data(game::camera_record_size);
    write_u32(game::camera_records, camera);
    write_f32(camera + game::camera_record::eye[0], 7.0f);
    write_s16(look_point, 40);
    write_s16(look_point + 2, 50);
    write_s16(look_point + 4, 60);
    write_f32(look_mode2_range, 100.0f * 100.0f);
    struct Mode {
        uint16_t mode;
        uint8_t life;
        uint32_t decides;
        std::array<float, 3> target;
    };
    for (const Mode& m : {Mode{1, 0, 1, {7, 0, 0}}, Mode{2, 0, 1, {40, 50, 60}}, Mode{2, 4, 0x101, {40, 50, 60}},
                          Mode{3, 0, 1, nothing}, Mode{0, 0, 0, nothing}, Mode{6, 0, 0, nothing}}) {
        SCOPED_TRACE(testing::Message() << "mode " << m.mode << " life " << int(m.life));
        for (uint32_t i = 0; i < 3; i++) write_f32(out + 4 * i, none);
        write_u16(c + cr::idle_flags, m.mode);
        write_u8(c + cr::sub_kind, m.life);
        write_f32(c + cr::pos[0], m.decides == 0x101 ? 500.0f : 0.0f);  // life state 4 beyond the range
        EXPECT_EQ(U32(call(game::look_target_override, 0u, out)), m.decides & 1);
        EXPECT_EQ(target(), m.decides == 0x101 ? nothing : m.target);
    }
    write_u16(c + cr::idle_flags, 0);
    write_u8(c + cr::sub_kind, 0);
    write_f32(c + cr::pos[0], 0.0f);

    // Others: slot 1 at 300 ahead, slot 2 at 200 ahead, slot 3 far ahead,
    // slot 4 behind (outside the yaw limit).
    write_u8(c + cr::sight_reach, 100);  // 800 units
    const struct {
        uint32_t slot;
        uint8_t type;
        float z;
    } others[] = {{1, 20, 300}, {2, 21, 200}, {3, 22, 5000}, {4, 23, -100}};
    for (const auto& o : others) {
        const vaddr k = drawable(o.slot, o.type);
        write_f32(k + cr::pos[2], o.z);
        write_s16(k + cr::eye_point[2], static_cast<int16_t>(o.z));
        write_s16(k + cr::head_top_y, 100);
    }
    struct Row {
        const char* what;
        uint32_t preferred;
        uint8_t target_slot, step_kind;
        uint16_t mode;
        uint8_t cutscene;
        std::array<float, 3> target;
        float best;
    };
    const Row rows[] = {
        {"the nearest within range and limit", 200, 255, 0, 0, 0, {0, 100, 200}, 40000},
        {"the preferred type beyond the range ends the scan", 22, 255, 0, 0, 0, {0, 100, 5000}, 25e6f},
        {"the move target counts as distance 0", 200, 1, 12, 0, 0, {0, 100, 300}, 0},
        {"another step kind does not", 200, 1, 2, 0, 0, {0, 100, 200}, 40000},
        {"look mode 4 wants players", 200, 255, 0, 4, 0, nothing, 1e9f},
        {"a cutscene: nothing", 200, 255, 0, 0, 1, nothing, 1e9f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u8(c + cr::target_slot, r.target_slot);
        write_u8(c + cr::move_mode, r.step_kind);
        write_u16(c + cr::idle_flags, r.mode);
        write_u8(game::character_frame::scene_running, r.cutscene);
        write_f32(best, 1e9f);
        call(game::look_target_nearest_char, out, 1u, 0u, 0u, game::float_bits(90.0f), r.preferred, best, 0u, 0u, 0u, 0u);
        EXPECT_EQ(target(), r.target);
        EXPECT_EQ(read_f32(best), r.best);
    }
    write_u8(game::character_frame::scene_running, 0);
    write_u16(c + cr::idle_flags, 0);
    write_u8(c + cr::target_slot, 255);
    // Forced, a limit of 0 still takes the nearest, the one behind too;
    // asked for players only, none of these is taken. Choosing without an
    // override searches the same way.
    for (recomp_func_t* search : {game::look_target_nearest_char, game::look_target_choose_char}) {
        write_f32(best, 1e9f);
        call(search, out, 1u, 0u, 0u, game::float_bits(0.0f), 200u, best, 1u, 0u, 0u, 0u);
        EXPECT_EQ(target(), (std::array<float, 3>{0, 100, -100})) << "forced";
        write_f32(best, 1e9f);
        call(search, out, 1u, 0u, 0u, game::float_bits(1000.0f), 200u, best, 0u, 1u, 0u, 0u);
        EXPECT_EQ(target(), nothing) << "players only, at any angle";
    }
}

TEST_F(Looks, TheSimpleHeadLookHook) {
    using namespace game::look_data;
    neighbours.fake(game::fn::char_look_apply);
    neighbours.fake(game::fn::look_target_choose);
    struct Row {
        const char* what;
        uint8_t type, counter, cutscene;
        uint16_t look_mode;
        float yaw0;
        int32_t chosen_joint, applied_joint;  // -1: not called
        uint32_t limits;
        uint8_t counter_after;
    };
    const Row rows[] = {
        {"a counting-only type's first call", 59, 0, 0, 0, 0.0f, -1, -1, 0, 1},
        {"its second call is a later one", 59, 1, 0, 0, 0.0f, 12, 12, 0, 2},
        {"a cutscene's first call only counts", 10, 0, 1, head_look_on, 0.0f, -1, -1, 0, 1},
        {"head look on: joint 7, limits 1", 10, 0, 0, head_look_on, 0.0f, 7, 7, 1, 1},
        {"off with channel 0 idle: only counted", 10, 0, 0, 0, none, -1, -1, 0, 1},
        {"off with a running look: it fades out", 10, 0, 0, 0, 5.0f, -1, 7, 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        write_u8(c + cr::type, r.type);
        write_u8(look_hook_counter, r.counter);
        write_u8(game::character_frame::scene_running, r.cutscene);
        write_u16(c + cr::idle_flags, r.look_mode);
        write_f32(state + game::look_state::yaw[0], r.yaw0);
        write_u16(state + game::look_state::yaw_offset[0], 0);
        write_f32(look_target + 4, 123.0f);
        call(game::func_15036CE8);
        EXPECT_EQ(read_u8(look_hook_counter), r.counter_after);
        const auto chosen = neighbours.calls_to(game::fn::look_target_choose);
        const auto applied = neighbours.calls_to(game::fn::char_look_apply);
        EXPECT_EQ(chosen.empty() ? -1 : static_cast<int32_t>(chosen[0].u32("joint_a")), r.chosen_joint);
        ASSERT_EQ(applied.empty() ? -1 : static_cast<int32_t>(applied[0].u32("joint_a")), r.applied_joint);
        if (applied.empty()) continue;
        EXPECT_EQ(applied[0].words({"joint_b", "limits", "speed", "channel", "mask"}),
                  (std::vector<uint32_t>{0, r.limits, 0, r.counter, 3}));
        if (r.look_mode != 0) {
            EXPECT_EQ(static_cast<int16_t>(read_u16(state + game::look_state::yaw_offset[0])), 45);
            EXPECT_EQ(static_cast<int16_t>(read_u16(state + game::look_state::pitch_offset[0])), 64);
        }
        if (chosen.empty()) { EXPECT_EQ(read_f32(look_target + 4), none) << "the target is cleared"; }
    }
    write_u8(game::character_frame::scene_running, 0);
    write_u8(c + cr::type, 10);
}

TEST_F(Looks, SwellingAndPinnedJoints) {
    using namespace game::look_data;
    const vaddr joints = read_u32(c + cr::joints);
    write_u8(c + cr::type, 34);
    write_u8(c + cr::swell, 64);  // 1 + 64 / 64 = 2
    write_bytes(swell_joints, {2, 3, 0, 0, 0, 5});
    write_f32(joints + 64 * 2 + 48, 9.0f);
    auto diagonal = [&](uint32_t j) {
        return std::array<float, 4>{read_f32(joints + 64 * j), read_f32(joints + 64 * j + 20), read_f32(joints + 64 * j + 40),
                                    read_f32(joints + 64 * j + 48)};
    };
    write_u8(look_hook_counter, 0);
    call(game::joint_swell);
    EXPECT_EQ(diagonal(2), (std::array<float, 4>{2, 1, 2, 9})) << "wider on the first call, its place kept";
    EXPECT_EQ(read_u8(look_hook_counter), 1u);
    call(game::joint_swell);
    EXPECT_EQ(diagonal(3), (std::array<float, 4>{0.5f, 1, 0.5f, 0})) << "narrower on later ones";
    EXPECT_EQ(read_u8(look_hook_counter), 2u);

    // The combined hook looks as a first call and leaves the counter as it
    // was, plus the swell's.
    neighbours.fake(game::fn::char_look_apply);
    write_u8(look_hook_counter, 5);
    call(game::joint_hook_look_swell);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_look_apply).at(0).u32("channel"), 0u);
    EXPECT_EQ(read_u8(look_hook_counter), 6u);
    EXPECT_EQ(diagonal(5)[0], 0.5f);

    write_u8(c + cr::type, 10);
    write_u8(look_hook_counter, 0);
    call(game::joint_swell);
    EXPECT_EQ(read_u8(look_hook_counter), 0u) << "other types are not counted";

    write_f32(c + cr::steer_vel[0], 10.0f);
    write_f32(c + cr::steer_vel[1], 20.0f);
    write_f32(c + cr::pos[1], 30.0f);
    call(game::joint_hook_pin_joint1);
    EXPECT_EQ(read_f32(joints + 64 + 48), 10.0f);
    EXPECT_EQ(read_f32(joints + 64 + 52), 30.0f);
    EXPECT_EQ(read_f32(joints + 64 + 56), 20.0f);
}

// The room's look points: the nearest usable one in range and in front,
// strictly inside its x range; the scan starts at the cursor, which keeps
// the point chosen.
TEST_F(Looks, LookPointsTheNearestUsableInFront) {
    using namespace game::look_data;
    for (uint32_t k = 0; k < 8; k++) write_u32(look_object_classes + 4 * k, 0xFFFF);  // no object classes
    const vaddr table = data(20 * 5);
    struct Point {
        int16_t z;
        uint16_t flags;
        int16_t x_max, x_min;
    };
    const Point points[] = {
        {300, 0, 100, -100},  // usable, farther
        {200, 2, 100, -100},  // removed
        {150, 0, 0, -100},    // x exactly at x_max: out of range
        {-100, 0, 100, -100}, // behind: outside the yaw limit
        {250, 0, 100, -100},  // the nearest usable
    };
    for (uint32_t i = 0; i < 5; i++) {
        const vaddr e = table + 20 * i;
        write_s16(e + 4, points[i].z);
        write_u16(e + 6, points[i].flags);
        write_u32(e + 8, 1000000);
        write_s16(e + 0x0E, points[i].x_max);
        write_s16(e + 0x10, points[i].x_min);
    }
    write_u32(look_points, table);
    write_u32(look_point_count, 5);
    const vaddr out = data(12);
    for (const uint32_t cursor : {0u, 3u, 9u}) {
        SCOPED_TRACE(cursor);
        write_u32(look_point_cursor, cursor);
        call(game::look_target_choose, out, 1u, 0u, 0u, game::float_bits(90.0f), 256u, 0u);
        EXPECT_EQ(read_f32(out + 4), 50.0f) << "the point's y + 50";
        EXPECT_EQ(read_f32(out + 8), 250.0f);
        EXPECT_EQ(read_u32(look_point_cursor), 4u);
    }

    // Removing the last point drops every removed point before it too.
    write_u16(table + 20 * 3 + 6, 2);
    call(game::look_point_remove, 4u);
    EXPECT_EQ(read_u32(look_point_count), 3u);
    EXPECT_EQ(read_u16(table + 20 * 4 + 6), 2u);
}

TEST_F(Looks, DirectionsBecomeYawAndPitch) {
    struct Row {
        float x, y, z;
        uint32_t axis;
        float yaw, pitch;
    };
    const Row rows[] = {{0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 90, 0}, {1, 0, 0, 1, 0, 0}, {0, 1, 1, 0, 0, 45}, {0, 0, -1, 0, 180, 0},
                        {-1, 0, 0, 0, -90, 0}, {0, -1, 0, 3, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << " " << r.y << " " << r.z << " axis " << r.axis);
        const auto [yaw, pitch] = angles(r.x, r.y, r.z, r.axis);
        EXPECT_NEAR(yaw, r.yaw, 1e-3);
        EXPECT_NEAR(pitch, r.pitch, 1e-3);
    }
}

TEST_F(Looks, ALookStartsAtTheAnimatedPoseAndSteps) {
    EXPECT_EQ(read_f32(state + ls::yaw[0]), none) << "idle after allocation";
    write_u8(look_hook_counter, 1);
    apply({100, 0, 100}, 0);  // 45 degrees to the side
    EXPECT_NEAR(read_f32(state + ls::yaw[0]), 22.5f, 1e-3) << "from 0 half the way (gain 0.5)";
    EXPECT_EQ(read_u8(state + ls::hold[0]), 40u);
    apply({100, 0, 100}, 0);
    EXPECT_NEAR(read_f32(state + ls::yaw[0]), 33.75f, 1e-3);
    const vaddr turned = read_u32(c + cr::joints) + 64;
    EXPECT_NEAR(read_f32(turned + 32), std::sin(33.75f * 3.14159265f / 180.0f), 1e-3) << "the joint's forward axis turned";
    EXPECT_NEAR(read_f32(turned + 40), std::cos(33.75f * 3.14159265f / 180.0f), 1e-3);
}

TEST_F(Looks, WithoutClampsALookTurnsTheShortWay) {
    write_u8(look_hook_counter, 1);
    write_f32(state + ls::yaw[0], -170.0f);
    write_f32(state + ls::pitch[0], 0.0f);
    const float r = 170.0f * 3.14159265f / 180.0f;
    apply({100.0f * std::sin(r), 0.0f, 100.0f * std::cos(r)}, 1);
    EXPECT_NEAR(read_f32(state + ls::yaw[0]), 180.0f, 1e-2) << "190 first, then half way to 170";
}

TEST_F(Looks, ACutsceneOverrideWinsForThatCall) {
    neighbours.fake(game::fn::scene_char_look_target, [](uint8_t* r, recomp_context* x) {
        game::write_f32(r, U32(x->r4), 30.0f);
        game::write_f32(r, U32(x->r5), 10.0f);
        x->r2 = 1;
    });
    write_u8(look_hook_counter, 1);
    apply({none, none, none}, 0);
    EXPECT_EQ(read_f32(state + ls::yaw[0]), 30.0f) << "whatever the gains";
    EXPECT_EQ(read_f32(state + ls::pitch[0]), 10.0f);
    EXPECT_EQ(read_u8(look_override_active), 1u);
    // The joint's forward axis turns by the yaw and rises by the pitch.
    const vaddr turned = read_u32(c + cr::joints) + 64;
    const float yaw = 30.0f * 3.14159265f / 180.0f, pitch = 10.0f * 3.14159265f / 180.0f;
    EXPECT_NEAR(read_f32(turned + 32), std::sin(yaw) * std::cos(pitch), 1e-3);
    EXPECT_NEAR(read_f32(turned + 36), std::sin(pitch), 1e-3);
    EXPECT_NEAR(read_f32(turned + 40), std::cos(yaw) * std::cos(pitch), 1e-3);
}

TEST_F(Looks, APointExactlyAtTheLimitIsRejected) {
    const auto [yaw, pitch] = angles(100, 0, 40, 0);
    (void)pitch;
    const vaddr out = data(12);
    const auto test = [&](float limit) {
        return call(game::char_look_at_point, 0u, 1u, 0u, game::float_bits(100.0f), game::float_bits(0.0f),
                    game::float_bits(40.0f), out, game::float_bits(limit), 0u, 0u);
    };
    EXPECT_EQ(test(yaw), 0u);
    EXPECT_EQ(test(std::nextafter(yaw, 1000.0f)), 1u);
    EXPECT_EQ(read_f32(out), 100.0f);
    write_u32(c + cr::joints, 0);
    EXPECT_EQ(test(180.0f), 0u) << "no matrices: only forced points";
    EXPECT_EQ(call(game::char_look_at_point, 0u, 1u, 0u, 0u, 0u, 0u, out, 0u, 1u, 0u), 1u);
}

TEST_F(Looks, HeadPointsWithoutMatricesStandOnTheHeight) {
    write_u32(c + cr::joints, 0);
    write_s16(c + cr::bounds_height, 30);  // a height of 180
    call(game::char_head_points_update, c);
    EXPECT_EQ(read_s16(c + cr::eye_point[1]), 157) << "7/8 of 180, truncated";
    EXPECT_EQ(read_s16(c + cr::head_top_y), 157) << "no type info: no head offset";
}

TEST_F(Looks, TheHooksUseOneChannelEachAndChooseOnce) {
    plant_type(12, 8);
    write_u8(c + cr::type, 12);
    const vaddr other = owner(1, 9, 8, 11);
    write_f32(other + cr::pos[2], 200.0f);
    write_s16(other + cr::eye_point[2], 200);
    write_u8(c + cr::sight_reach, 100);
    write_u8(game::character_data::current_slot, 0);
    write_u8(look_hook_counter, 0);
    for (uint32_t call_no = 0; call_no < 3; call_no++) {
        SCOPED_TRACE(call_no);
        call(game::func_15036F34);
        EXPECT_EQ(read_u8(look_hook_counter), call_no + 1);
        for (uint32_t ch = 0; ch < 3; ch++) EXPECT_EQ(read_f32(state + ls::yaw[ch]) != none, ch <= call_no) << "channel " << ch;
        EXPECT_EQ(read_f32(look_target + 8), 200.0f) << "the target is chosen on the first call only";
        write_s16(other + cr::eye_point[2], 300);
    }

    // Type 45 looks at players only: the other character is passed over
    // until it is a player.
    plant_type(45, 8);
    write_u8(c + cr::type, 45);
    write_s16(other + cr::eye_point[2], 200);
    for (const bool player : {false, true}) {
        SCOPED_TRACE(player);
        write_u8(other + cr::player, player ? 1 : cr::not_a_player);
        write_u8(look_hook_counter, 0);
        call(game::func_15036F34);
        EXPECT_EQ(read_f32(look_target + 8), player ? 200.0f : none);
    }
}

TEST_F(Looks, EyesCentreSlowlyWithoutATargetAndClampAtTheirRange) {
    c = owner(2, 7, 16);  // the eyes of types 0 to 4 look from joint 12
    const vaddr info = data(0x40);
    write_u32(game::character_data::char_type_info + 4 * 0, info);
    for (uint32_t i = 0x2C; i < 0x30; i++) write_u8(info + i, 6);
    write_u8(c + cr::type, 0);
    const auto far_point = [&](const game::Vec3& p) { game::write_vec3(rdram, look_far_point, p); };
    const auto s = [&](uint32_t i) { return read_s16(c + cr::tex_scroll_s[i]); };
    write_s16(c + cr::tex_scroll_s[0], 20);
    far_point({none, none, none});
    call(game::func_1503A830, c);
    EXPECT_EQ(s(0), 16) << "4 a frame without a target";
    far_point({0, 0, 1000});
    call(game::func_1503A830, c);
    EXPECT_EQ(s(0), 8) << "8 a frame with one";
    const float r = 50.0f * 3.14159265f / 180.0f;
    far_point({1000.0f * std::sin(r), 0.0f, 1000.0f * std::cos(r)});
    call(game::func_1503A830, c);
    EXPECT_EQ(s(1), 6) << "50 degrees clamp to 45: the whole range";
    EXPECT_EQ(s(0), 0) << "8 on its way from 8 to -6";
    EXPECT_EQ(neighbours.last(game::fn::scene_char_look_angles).words({"n", "slot"}), (std::vector<uint32_t>{2, 0}))
        << "the scene's angles asked for the character's slot in scene 0";
    call(game::func_1503A830, c);
    EXPECT_EQ(s(0), -6);
    write_u8(c + cr::type, 77);
    far_point({0, 0, 1000});
    call(game::func_1503A830, c);
    EXPECT_EQ(s(1), 6) << "a type without eyes keeps its offsets";

    // A target 10 degrees above turns the eyes up by that much of their
    // 45-degree range of 6, not to its end.
    write_u8(c + cr::type, 0);
    const auto t = [&](uint32_t i) { return read_s16(c + cr::tex_scroll_t[i]); };
    const float up = 10.0f * 3.14159265f / 180.0f;
    for (int i = 0; i < 4; i++) {
        far_point({0.0f, 1000.0f * std::sin(up), 1000.0f * std::cos(up)});
        call(game::func_1503A830, c);
    }
    EXPECT_EQ(t(0), 1);
    EXPECT_EQ(t(1), 1);
}

} // namespace character_looks_test

namespace character_looks_test {

namespace cs = game::chain_state;

TEST_F(Looks, MotionMachinesDriveTheirJoints) {
    const vaddr list = data(64);
    struct Step {
        uint8_t mode;
        uint32_t level;
    };
    write_u8(c + cr::motion_a_level, 200);
    const Step steps[] = {{2, 255}, {2, 255}, {0, 195}, {0, 135}};
    for (const Step& s : steps) {
        write_u8(c + cr::mouth_open, s.mode);
        const vaddr end = U32(call(game::char_joint_motion_offsets, list, c, 5u, 255u));
        EXPECT_EQ(end, list + 8) << "two entries for machine A, none for a missing B";
        EXPECT_EQ(read_u16(list), 5u * 6) << "key: joint x 6 + channel";
        EXPECT_EQ(read_u8(c + cr::motion_a_level), s.level);
    }

    // The pose's offsets run machine A on the type's first joint byte and
    // B on its second: here A on joint 5 (two entries) and no B.
    neighbours.fake(game::fn::char_type_joint_byte, [this](uint8_t*, recomp_context* x) {
        x->r2 = neighbours.last(game::fn::char_type_joint_byte).u32("n") == 0 ? 5 : 255;
    });
    call(game::func_15033FE0, list, game::slot_of_character(c));
    EXPECT_EQ(read_u16(list), 5u * 6);
    EXPECT_EQ(read_u16(list + 4), 5u * 6 + 2);
    EXPECT_EQ(read_u16(list + 8), game::pose_data::offsets_end) << "machine A's two entries, then the end";

    write_u32(c + cr::joints, 0);
    call(game::func_15033FE0, list, game::slot_of_character(c));
    EXPECT_EQ(read_u16(list), game::pose_data::offsets_end) << "without matrices the list is empty";
}

TEST_F(Looks, Type112LowersItsJoints) {
    const vaddr big = owner(2, 9, 12, 112);
    write_u16(motion_a_value, 5);
    write_f32(0x80097D60, 1.0f);
    write_f32(big + cr::scale_x, 2.0f);
    call(game::char_pose_post_adjust, 2u);
    const vaddr m = read_u32(big + cr::joints);
    for (uint32_t j = 9; j < 12; j++) EXPECT_EQ(read_f32(m + 64 * j + 52), j == 9 ? 0.0f : -10.0f) << "joint " << j;
}

class Chain : public Looks {
protected:
    void SetUp() override {
        Looks::SetUp();
        player = owner(0, 7, 28, 0);
        write_u32(player + cr::class_word, 1);
        ps = alloc(0x200);
        for (uint32_t i = 0; i < 0x200; i += 4) write_u32(ps + i, 0);
        write_u32(player + cr::player_state, ps);
        for (uint32_t i = 0; i < 4; i++) {
            write_f32(0x800986F0 + 4 * i, 10.0f);      // segment lengths
            write_f32(0x80098710 + 4 * i, 0.5f);       // follow factors
            write_f32(0x80098720 + 4 * i, 0.5f);
            write_f32(0x80098730 + 4 * i, 1000.0f);    // bend limits
        }
        write_f32(0x80098838, 1.0f);
        write_f32(0x80098840, 57.29577951f);
        write_f32(0x80098844, 1.0f);  // swing smoothing: the whole way at once
        write_f32(0x80098848, 0.01745329252f);
        write_f32(0x80098854, 0.01745329252f);
        write_f32(0x8009885C, 57.29577951f);
        const vaddr joints = read_u32(player + cr::joints);
        for (uint32_t j = 24; j < 28; j++) write_f32(joints + 64 * j + 56, -10.0f * static_cast<float>(j - 23));
    }
    vaddr chain() { return read_u32(ps + game::player_state::owned_block); }
    vaddr player = 0, ps = 0;
};

TEST_F(Chain, OnlyPlayersWithAStateHaveAChain) {
    write_u32(player + cr::player_state, 0);
    call(game::char_chain_update, 0u);
    EXPECT_EQ(read_u32(ps + game::player_state::owned_block), 0u);
    write_u32(player + cr::player_state, ps);
    call(game::char_chain_update, 0u);
    ASSERT_NE(chain(), 0u);
    EXPECT_EQ(read_f32(chain() + cs::sway_speed), 30.0f);
    // Each chain joint looks from its point to the next: one of its axes
    // lies along that segment.
    call(game::char_chain_update, 0u);
    const vaddr joints = read_u32(player + cr::joints);
    for (uint32_t i = 0; i < 4; i++) {
        const game::Vec3 from = game::read_vec3(rdram, chain() + 12 * i), to = game::read_vec3(rdram, chain() + 12 * (i + 1));
        const game::Vec3 d{to.x - from.x, to.y - from.y, to.z - from.z};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        ASSERT_GT(length, 0.0f) << from.x << " " << from.y << " " << from.z;
        float best = 0.0f;
        for (uint32_t row = 0; row < 3; row++) {
            const game::Vec3 axis = game::read_vec3(rdram, joints + 64 * (24 + i) + 16 * row);
            const float n = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
            if (n > 0.0f) best = std::max(best, std::fabs(axis.x * d.x + axis.y * d.y + axis.z * d.z) / (n * length));
        }
        EXPECT_NEAR(best, 1.0f, 1e-4) << "joint " << 24 + i;
    }
    // The first joint's up is the second axis of the character's own turn
    // (pitch, facing, lean): its side axis stands square to that up.
    write_f32(player + cr::pitch, 20.0f);
    write_f32(player + cr::facing, 35.0f);
    write_f32(player + cr::lean_angle, 10.0f);
    call(game::char_chain_update, 0u);
    const vaddr turn = data(64);
    call(game::mtx_rotate_scale, turn, game::float_bits(20.0f), game::float_bits(35.0f), game::float_bits(10.0f),
         game::float_bits(1.0f), game::float_bits(1.0f), game::float_bits(1.0f));
    const game::Vec3 up = game::read_vec3(rdram, turn + 16);
    float least = 1.0f;
    for (uint32_t row = 0; row < 3; row++) {
        const game::Vec3 axis = game::read_vec3(rdram, joints + 64 * 24 + 16 * row);
        const float n = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
        const float u = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
        least = std::min(least, std::fabs(axis.x * up.x + axis.y * up.y + axis.z * up.z) / (n * u));
    }
    EXPECT_NEAR(least, 0.0f, 1e-4);
}

TEST_F(Chain, WhilePausedThePointsStayAndTheJointsAreRebuilt) {
    const vaddr joints = read_u32(player + cr::joints);
    std::vector<uint32_t> posed;
    for (uint32_t i = 0; i < 28 * 16; i++) posed.push_back(read_u32(joints + 4 * i));
    call(game::char_chain_update, 0u);
    const vaddr s = chain();
    std::vector<float> before;
    for (uint32_t i = 0; i < 15; i++) before.push_back(read_f32(s + 4 * i));
    write_u8(game::game_paused, 1);
    for (uint32_t i = 0; i < 28 * 16; i++) write_u32(joints + 4 * i, posed[i]);  // the next frame's pose
    write_f32(joints + 48, 50.0f);  // the anchor moves
    write_f32(joints + 64 * 25 + 48, 999.0f);
    call(game::char_chain_update, 0u);
    for (uint32_t i = 0; i < 15; i++) EXPECT_NEAR(read_f32(s + 4 * i), before[i], 1e-3) << "coordinate " << i;
    EXPECT_NEAR(read_f32(joints + 64 * 25 + 48), read_f32(s + 12), 1e-3) << "joint 25 starts at point 1 again";
}

TEST_F(Chain, AnAimingCameraSwingsTheChainFully) {
    const vaddr camera = data(game::camera_record_size);
    write_u32(player + cr::camera, camera);
    write_u32(camera + game::camera_record::mode_flags, 0x100);
    write_f32(camera + game::camera_record::eye[2], 1000.0f);  // the camera at 90 degrees
    struct Row {
        float yaw, swing;
    };
    const Row rows[] = {{80.0f, 23.0f}, {90.3f, -23.0f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.yaw);
        write_u16(player + cr::heading, static_cast<uint16_t>(std::lround(r.yaw * 65536.0f / 360.0f)));
        call(game::char_chain_update, 0u);
        EXPECT_EQ(read_f32(chain() + cs::sway_angle), r.swing);
        EXPECT_EQ(read_s16(chain() + cs::sway_timer), 60);
    }
}

} // namespace character_looks_test
