// How characters look beyond their pose: tint, faces, owned characters and
// riders, model parts, reflections, the player band and the look system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "attachment_fixture.h"
#include "game/chardraw/type_assets.h"
#include "game/behaviours/block3/room_scenery.h"
#include "game/behaviours/block2/type_callbacks.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/block1/script_callbacks.h"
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
#include "game/gfx/leaf_maths.h"
#include "game/gfx/sphere_visibility.h"
#include "game/gfx/viewports.h"
#include "game/hud/external_routines.h"
#include "game/hud/matrices.h"
#include "game/hud/trig.h"
#include "game/modes/object_lists.h"
#include "game/modes/scene_player.h"
#include "game/player/player_state.h"
#include "support/display_list_decoder.h"
#include "support/library_copies.h"
#include "game/gfx/matrix.h"
#include "support/length_spy.h"

namespace character_looks_test {

using game::vaddr;
namespace cr = game::character_record;
namespace ca = game::char_attachment;

// The base of the fixtures below: slot 0 holds `c`, a type 10 character, and the helpers read its
// tint or stand a rider on it. The helpers go through `c` at the moment they are called, so a test
// that assigns another character to it takes them along. `prev` and `rider` stay 0 until
// ridden_triangle() has run.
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
        // The planted pattern tells an output that was written as 0 from one that was not written
        // at all. A character without a tint must leave the four words alone, and a test sees that
        // as 0xEEEEEEEE coming back.
        for (uint32_t i = 0; i < 4; i++) write_u32(out + 4 * i, 0xEEEEEEEE);
        call(game::func_1502EC34, c, out, out + 4, out + 8, out + 12);
        return {read_u32(out), read_u32(out + 4), read_u32(out + 8), read_u32(out + 12)};
    }

    // Type 10 (slot 0) stands still with a flat triangle (0,0,0) (100,0,0)
    // (0,0,100) on joint 0; slot 1 rides on it.
    void ridden_triangle() {
        namespace ta = game::type_assets;
        // Three vertices of 16 bytes each, the corner's x, y and z as signed halfwords at the
        // front of each. Tests that want another triangle rewrite these halfwords in place, so the
        // stride and the order must stay as they are here.
        const vaddr model = data(48);
        const int16_t v[3][3] = {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}};
        for (uint32_t i = 0; i < 3; i++) {
            for (uint32_t k = 0; k < 3; k++) write_u16(model + 16 * i + 2 * k, static_cast<uint16_t>(v[i][k]));
        }
        const vaddr tris = data(12), ranges = data(12);
        // The triangle names its corners by byte offset into the model (0, 16, 32), not by vertex
        // number. The range after it is the model's address, the three corner offsets it covers
        // and joint 0.
        for (uint32_t i = 0; i < 3; i++) write_u32(tris + 4 * i, 16 * i);
        write_u32(ranges, model);
        write_u32(ranges + 4, 3);
        write_u32(ranges + 8, 0);
        // The tables are indexed by type: type 10 is 40 bytes into a table of words, but 20 bytes
        // into the count table, whose entries are halfwords. Another type for slot 0 would need
        // all four offsets changed together.
        write_u32(ta::char_type_models + 40, model);
        write_u32(ta::char_type_tri_records + 40, tris);
        write_u32(ta::char_type_tri_tables + 40, ranges);
        write_u16(ta::char_type_tri_table_counts + 20, 1);
        // The last pose is the identity, so the triangle last stood exactly where the model has
        // it. What a test then writes to the character's joint is the whole movement between the
        // two poses, and so the whole distance a rider is carried.
        prev = data(64);
        write_matrix(prev, identity());
        write_u32(c + cr::removal_block, prev);
        rider = owner(1, 8, 1, 11);
        // The character stood on is given as its slot plus one, so 1 names slot 0. The owner field
        // in the test of owned characters counts the same way.
        write_u8(rider + cr::stood_char, 1);
    }
    // Sets the floor but leaves the rider's own height alone, because the update has to work that
    // out. In RidersMoveWithTheirTriangle the second row leaves the height at 3, and the third,
    // which is not carried, must find it back at 0 from the floor planted here.
    void place(float x, float y, float z) {
        write_f32(rider + cr::pos[0], x);
        write_f32(rider + cr::floor_y, y);
        write_f32(rider + cr::pos[2], z);
    }
    vaddr c = 0, prev = 0, rider = 0;
};

TEST_F(CharacterLooks, AFlashRisesOnceThenDecays) {
    write_u32(game::character_frame::frame_ticks, 2);
    // The arguments after the character are red, green, blue, the strength, the bright flag and
    // the rate. With 2 ticks a frame the rate of 40 takes 80 off the level in each call once the
    // flash is falling.
    call(game::char_tint_set, c, 200u, 100u, 50u, 128u, 1u, 40u);
    EXPECT_EQ(tint_level(), 255u) << "the bright flag starts at full strength";
    EXPECT_EQ(tint_mode(), game::tint_mode::flash);
    // The weight is 255 less the level times the strength over 256. At level 255 and strength 128
    // that is 255 - 127 = 128; as the level falls the weight climbs towards 255, where the tint
    // has run out.
    EXPECT_EQ(tint_colour(), (std::array<uint32_t, 4>{200, 100, 50, 255 - ((255 * 128) >> 8)}));
    struct Step {
        uint32_t level, mode;
    };
    // The first call still finds the flash rising, so it is held at 255 and just turned round.
    // Then 80 comes off each time: 175, 95, 15. The last call would pass 0, so it ends the mode
    // and leaves the level at 15 rather than clearing it.
    const Step steps[] = {{255, 7}, {175, 7}, {95, 7}, {15, 7}, {15, 0}};
    for (const Step& s : steps) {
        call(game::func_1502EAFC, c);
        EXPECT_EQ(tint_level(), s.level);
        EXPECT_EQ(tint_mode(), s.mode);
    }
    EXPECT_EQ(tint_colour()[3], 0xEEEEEEEEu) << "no tint: nothing written";

    call(game::char_tint_set, c, 1u, 2u, 3u, 128u, 0u, 40u);
    // Setting a flash while one is running arms it again but ignores the new colour, strength and
    // rate. The weight of 255 shows that the level stayed at 0, where the call before started it
    // with its bright flag off; a fresh bright flash would give a lower weight.
    call(game::char_tint_set, c, 9u, 9u, 9u, 9u, 1u, 9u);
    EXPECT_EQ(tint_mode(), game::tint_mode::flash) << "re-armed";
    EXPECT_EQ(tint_colour(), (std::array<uint32_t, 4>{1, 2, 3, 255})) << "with its old colour and level";
}

TEST_F(CharacterLooks, PulsesAndFades) {
    write_u32(game::character_frame::frame_ticks, 1);
    call(game::char_tint_set_mode4, c, 10u, 20u, 30u, 0u, 10u);
    // The phase is a byte, so a rate of 10 from 250 gives 260 - 256 = 4. A phase held at 255
    // instead would stop the pulse at one end of its swing.
    write_u8(c + cr::glow[0], 250);
    call(game::func_1502EAFC, c);
    EXPECT_EQ(tint_level(), 4u) << "the phase wraps";
    write_u8(c + cr::glow[0], 0);
    // Phase 0: cos 1, v = base + 64; full strength keeps A = v.
    EXPECT_NEAR(static_cast<double>(tint_colour()[3]), 64.0, 1.0);
    // Base 40, phase 50 at k = acos(0.515625) / 50: v = 40 + 32 x 1.515625
    // = 88 (truncated from 88.5); strength 100 left adds (167 x 155) >> 8.
    call(game::char_tint_set_mode4, c, 10u, 20u, 30u, 40u, 10u);
    // The radians for one phase step are chosen so that phase 50 has a cosine of 0.515625, an
    // exact binary fraction. The value is then 88.5 before truncation, clear of a whole number, so
    // a small error in the cosine can't change the result.
    write_f32(game::tint_data::pulse_phase_radians, static_cast<float>(std::acos(0.515625) / 50));
    write_u8(c + cr::glow[0], 50);
    write_u8(c + cr::glow[2], 100);
    // The strength left draws the weight towards 255: 255 - 88 = 167 is the way to go and 255 -
    // 100 = 155 the part of it gone, so 101 is added to 88 and the weight is 189. At full strength
    // nothing is added, as the phase 0 case before it shows.
    EXPECT_EQ(tint_colour(), (std::array<uint32_t, 4>{10, 20, 30, 88 + ((167 * 155) >> 8)}));
    write_u8(c + cr::glow[0], 0);
    write_u8(c + cr::glow[2], 255);
    write_u32(c + cr::tint_colour, 10u << 16 | 20u << 8 | 30u);
    call(game::char_tint_set_mode5, c);
    // With a rate of 10 and one tick a frame, 15 can pay for a whole step and leaves 5, so the
    // mode goes on. The next call finds 5, not enough for another step, and ends the tint.
    write_u8(c + cr::glow[2], 15);
    call(game::func_1502EAFC, c);
    EXPECT_EQ(read_u8(c + cr::glow[2]), 5u);
    EXPECT_EQ(tint_mode(), game::tint_mode::pulse_ending);
    call(game::func_1502EAFC, c);
    EXPECT_EQ(tint_mode(), game::tint_mode::none) << "ends once 10 ticks' worth is left or less";

    // The two black fades read their level in opposite ways. Here level 0 gives a weight of 255,
    // the end of the fade, whereas in the fade to black below the weight is the level itself: 255
    // - 9 = 246 after one tick.
    call(game::char_tint_set_mode3, c, 255u);
    call(game::func_1502EAFC, c);
    EXPECT_EQ(tint_level(), 0u);
    EXPECT_EQ(tint_mode(), game::tint_mode::from_black) << "stays in its mode at level 0";
    EXPECT_EQ(tint_colour(), (std::array<uint32_t, 4>{0, 0, 0, 255}));

    // To black: from level 255 down by the rate, the weight falling with it.
    call(game::char_tint_set_mode2, c, 9u);
    EXPECT_EQ(tint_mode(), game::tint_mode::to_black);
    EXPECT_EQ(read_u8(c + cr::glow[1]), 9u);
    call(game::func_1502EAFC, c);
    EXPECT_EQ(tint_colour(), (std::array<uint32_t, 4>{0, 0, 0, 246}));
}

// Mode 1: the three tint bytes are the colour; the weight is the colour
// word itself below 256, else the float it points to, clamped and scaled.
TEST_F(CharacterLooks, AFixedTintColour) {
    write_u8(c + cr::tint_mode, game::tint_mode::fixed);
    write_u8(c + cr::glow[0], 10);
    write_u8(c + cr::glow[1], 20);
    write_u8(c + cr::glow[2], 30);
    write_f32(game::tint_data::fixed_level_scale, 0.5f);
    const vaddr level = data(4);
    struct Row {
        float value;
        uint32_t weight;
    };
    // 255 is the largest word still taken as the weight itself. Anything from 256 up is treated as
    // an address, so these two rows must stay below that edge.
    for (uint32_t weight : {77u, 255u}) {
        write_u32(c + cr::tint_colour, weight);
        EXPECT_EQ(tint_colour(), (std::array<uint32_t, 4>{10, 20, 30, weight}));
    }
    // The float is held between 0 and 255 first and scaled afterwards: 300 becomes 255, then
    // 127.5, truncated to 127. Scaling first would give 150, so this row fixes the order of the
    // two steps.
    for (const Row& row : {Row{100.0f, 50}, Row{300.0f, 127}, Row{-5.0f, 0}}) {
        write_f32(level, row.value);
        write_u32(c + cr::tint_colour, level);
        EXPECT_EQ(tint_colour(), (std::array<uint32_t, 4>{10, 20, 30, row.weight})) << row.value;
    }
    write_u8(c + cr::tint_mode, 0);
}

TEST_F(CharacterLooks, FaceCountersStepTowardsTheirTargets) {
    struct Row {
        uint8_t counter, target;
        std::vector<uint8_t> frames;
    };
    // Targets 0, 3, and 4 or 6 bring the counter to 0, 2 and 1, one step a call, and it then rests
    // there. A counter of 10 or more names a texture record directly, so 12 is left as it is
    // whatever the target says.
    const Row rows[] = {{0, 3, {1, 2, 2}}, {2, 0, {1, 0, 0}}, {0, 4, {1, 1}}, {2, 6, {1}}, {12, 3, {12, 12}}};
    // The routine that picks the face parts is replaced by one that does nothing, so a counter
    // changes here through the stepping alone.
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

    // Each eye steps by its own target, for the slot animated: a character
    // in slot 3 whose eyes go opposite ways, beside slot 0's targets of 6.
    write_u8(c + cr::eyelid_a, 6);
    write_u8(c + cr::eyelid_b, 6);
    // Both eyes start at 1 and must part, one to 0 and one to 2. Slot 0's targets of 6 lead to 1,
    // and one target used for both eyes would move them the same way, so either mix-up shows.
    const vaddr d = owner(3, 9);
    write_u8(d + cr::eye_a, 1);
    write_u8(d + cr::eye_b, 1);
    write_u8(d + cr::eyelid_a, 0);
    write_u8(d + cr::eyelid_b, 1);
    call(game::char_face_animate, 3u);
    EXPECT_EQ(read_u8(d + cr::eye_a), 0u) << "closing";
    EXPECT_EQ(read_u8(d + cr::eye_b), 2u) << "opening";
}

// The expression the face shows is the character's current one, looked up
// by the real record routine: the slot the routine was called for names
// another record (record 0, planted apart), which must never show.
TEST_F(CharacterLooks, FaceSegmentsNameTheTextureRecords) {
    namespace er = game::expression_record;
    // The address of the type's info lies 8 bytes into the block because two words in front of it,
    // the expression records' address and their size, are read at negative offsets from it. An
    // info block placed at the very start would put those two words outside the allocation.
    const vaddr info = data(0x50) + 8;
    write_u32(game::character_data::char_type_info + 4 * 10, info);
    for (uint32_t i = 0; i < 6; i++) write_u8(info + 8 + i, static_cast<uint8_t>(i));
    const vaddr textures = data(12 * 16);
    // Each 12-byte texture record begins with an address whose last digits are the record's own
    // number. A word in the display list therefore says by itself which record it came from.
    for (uint32_t i = 0; i < 16; i++) write_u32(textures + 12 * i, 0x80100000 + i);
    write_u32(game::type_assets::char_type_textures + 4 * 10, textures);
    const vaddr records = data(4 * er::size);
    write_u32(info + game::expression_data::records_before_info, records);
    write_u32(info + game::expression_data::size_before_info, 4 * er::size);
    // Record 0 carries 11 and 12, numbers that no row expects. If the lookup used record 0 instead
    // of the character's current expression, one of them would turn up in the list.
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
        // The segment routine returns the end of what it wrote, so the decoder gets exactly its
        // commands. The last two of the four come straight from face_a and face_b, 7 and 8,
        // whatever the counters and the expression do.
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
    // The owner is stored as slot plus one, so this 1 is slot 0. The link argument is the joint
    // the held character hangs on: joint 2, whose matrix is 128 bytes in, with its place in the
    // last row at +48.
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

    // Without matrices the joint can't be read, so the owner's position, 99, is used instead of
    // the joint's 11. The flag is tested in the same call: the owner fades to 90 and the held
    // character must stay at 40.
    write_u32(c + cr::joints, 0);
    write_u8(held + cr::catch_flags, game::tint_data::keeps_alpha);
    write_u8(c + cr::view_alpha[0], 90);
    call(game::char_take_owner_state, 1u);
    EXPECT_EQ(read_f32(held + cr::pos[0]), 99.0f) << "an owner not posed: its position";
    EXPECT_EQ(read_u8(held + cr::view_alpha[0]), 40u) << "keeps its own fade";

    // Keeping its orientation, or its position (then nothing is taken).
    write_u8(held + cr::catch_flags, game::tint_data::keeps_orientation);
    write_u16(c + cr::heading, 777);
    write_f32(c + cr::pos[0], 55.0f);
    call(game::char_take_owner_state, 1u);
    EXPECT_EQ(read_u16(held + cr::heading), 1234u) << "its own heading";
    EXPECT_EQ(read_f32(held + cr::pos[0]), 55.0f);
    // This flag stops the whole transfer, not just the position. The speed planted beforehand must
    // survive, since a normal transfer sets it to -4.
    write_u8(held + cr::catch_flags, game::tint_data::keeps_position);
    write_f32(c + cr::pos[0], 66.0f);
    write_f32(held + cr::speed_y, 1.0f);
    call(game::char_take_owner_state, 1u);
    EXPECT_EQ(read_f32(held + cr::pos[0]), 55.0f);
    EXPECT_EQ(read_f32(held + cr::speed_y), 1.0f) << "nothing taken";
    // The flags are cleared first, so nothing but the owner's number can stop the transfer. Slot 0
    // stands at 66 by now, and a character that still reads 55 has taken nothing.
    write_u8(held + cr::catch_flags, 0);
    write_u8(held + cr::owner, 27);  // past the slots
    call(game::char_take_owner_state, 1u);
    EXPECT_EQ(read_f32(held + cr::pos[0]), 55.0f);
}

// The joint channel offsets the producers add: (key, value) pairs.
TEST_F(CharacterLooks, PoseOffsetProducers) {
    namespace ps = game::player_state;
    using Entries = std::vector<std::pair<uint32_t, int32_t>>;
    const vaddr list = data(64);
    // Runs a producer on an empty list and reads back what it wrote. A producer gets the write
    // position and returns the new end; an entry is a halfword key, joint x 6 + channel, and a
    // signed halfword value. Key 10 is joint 1, channel 4, and an unchanged end means no entry.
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
    // The aim pitch is 1.5 by the factor planted above, 100, so 150. A lean counts 200 a unit, so
    // -2 gives -400, and the turn goes in negated. The rows for lean and turn set look mode 0x80
    // to keep the aim entry out of their lists.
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
    // The second lean producer is the same code, no call of the first: a
    // replaced first producer (here one that writes nothing) leaves it as it is.
    neighbours.fake(game::fn::char_pose_offset_lean, [](uint8_t*, recomp_context* x) { x->r2 = x->r4; });
    EXPECT_EQ(entries(game::char_pose_offset_lean_2), (Entries{{6, 1000}}));

    // The split: a sixteenth on joint 0, the rest on joint 4 (arithmetic shift).
    write_f32(0x80097D18, 0.5f);
    write_u32(c + cr::held, 1000);
    // 1000 by 0.5 is 500; a sixteenth, 31.25, goes on joint 0 as 31 and joint 4 gets the other
    // 469, so the two add up to the whole again. For -500 the shift rounds down to -32, not -31,
    // and the rest is -468.
    EXPECT_EQ(entries(game::char_pose_offset_split), (Entries{{0, 31}, {24, 469}}));
    write_u32(c + cr::held, static_cast<uint32_t>(-1000));
    EXPECT_EQ(entries(game::char_pose_offset_split), (Entries{{0, -32}, {24, -468}}));

    // The turn: the word's two halves, the first negated.
    write_f32(0x80097D1C, 2.0f);
    write_u16(c + cr::held, static_cast<uint16_t>(-300));
    write_u16(c + cr::held + 2, 200);
    // The second half comes first in the list: 200 x 2 = 400 on joint 3, channel 0. Then the first
    // half, -300, is negated and doubled to 600 on joint 2, channel 2.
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
    // The level moves by the rate once a call, whatever the ticks: 0 + 53 = 53 or 255 - 53 = 202.
    // Ticks count for the timer alone: 5 - 3 leaves 2, 3 - 3 leaves 0 with mode 3 kept, and 2
    // can't pay for three ticks, so the mode drops to 0.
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
        // The offset starts at 5, which the draw of 53 does not produce (it gives 3). A row that
        // still reads 5 afterwards has therefore drawn no offset.
        write_u8(c + cr::motion_a_offset, 5);
        // The last two arguments are the joints of machines A and B. 255 means the machine has no
        // joint, so here B adds nothing to the list.
        call(game::char_joint_motion_offsets, list, c, 5u, 255u);
        EXPECT_EQ(static_cast<int8_t>(read_u8(c + cr::motion_a_rate)), r.rate_after);
        EXPECT_EQ(static_cast<int8_t>(read_u8(c + cr::motion_a_offset)), r.offset_after);
        EXPECT_EQ(read_u8(c + cr::motion_a_level), r.level_after);
        EXPECT_EQ(read_u8(c + cr::mouth_open), r.mode_after);
        EXPECT_EQ(read_u8(c + cr::motion_a_timer), r.timer_after);
    }
    // Type 66's slower end, 80, by a draw of 13: 93, where the others' 40
    // would give 53.
    neighbours.fake(game::fn::rand_u32, 13u);
    write_u8(c + cr::type, 66);
    write_u8(c + cr::mouth_open, 1);
    write_u8(c + cr::motion_a_level, 255);
    write_u8(c + cr::motion_a_rate, 20);
    call(game::char_joint_motion_offsets, list, c, 5u, 255u);
    EXPECT_EQ(static_cast<int8_t>(read_u8(c + cr::motion_a_rate)), -93);
    write_u8(c + cr::type, 10);
}

// The motion entries' values: A's level by its scale (or the default) and
// factor; A's offset share of the level (an integer division toward zero:
// -9 x 201 / 255 is -7, not -8) by its two factors; B's level by the size
// of its scale and its factor, negated. The keys by type: 124 swaps A's
// channels and moves B's, 112 writes no A entry but keeps A's value.
TEST_F(CharacterLooks, MotionEntriesTheirValuesAndChannels) {
    using Entries = std::vector<std::pair<uint32_t, int32_t>>;
    const vaddr list = data(32);
    write_f32(0x80097D40, 1.7f);
    write_f32(0x80097D44, 0.37f);
    write_f32(0x80097D48, 1.13f);
    write_f32(0x80097D4C, 0.71f);
    write_f32(0x80097D50, 2.9f);
    write_f32(0x80097D58, 0.6f);
    write_f32(0x80097D5C, 1.45f);
    struct Row {
        const char* what;
        uint8_t type, scale;
        Entries expected;
        int16_t value;
    };
    // Scale 7: 201 x 7 x 0.37 x 1.13 = 588.3. The default 1.7 in place of 7 x 0.37 gives 386. The
    // offset's share, -7, by 0.71 and 2.9 is -14.4, so -14; a share of -8 would give -16. Machine
    // B: 97 x 3 x 0.6 x 1.45 = 253.
    const Row rows[] = {
        {"scale 7", 10, 7, {{30, 588}, {32, -14}, {18, 253}}, 588},
        {"the default scale", 10, 0, {{30, 386}, {32, -14}, {18, 253}}, 386},
        {"type 124", 124, 7, {{34, 588}, {30, -14}, {22, 253}}, 588},
        {"type 112", 112, 7, {{18, 253}}, 588},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u8(c + cr::type, r.type);
        write_u8(c + cr::mouth_open, 0);
        // Mode 0 lets the level sink, but the entries are made from the level the call found. That
        // is why the expected values come from 201 and -97 and not from the levels left
        // afterwards.
        write_u8(c + cr::motion_a_level, 201);
        write_u8(c + cr::motion_a_scale, r.scale);
        write_u8(c + cr::motion_a_offset, static_cast<uint8_t>(-9));
        write_u8(c + cr::motion_b_mode, 0);
        write_u8(c + cr::motion_b_scale, static_cast<uint8_t>(-3));
        write_u16(c + cr::motion_b_level, static_cast<uint16_t>(-97));
        const vaddr end = U32(call(game::char_joint_motion_offsets, list, c, 5u, 3u));
        Entries out;
        for (vaddr at = list; at < end; at += 4) out.emplace_back(read_u16(at), static_cast<int16_t>(read_u16(at + 2)));
        EXPECT_EQ(out, r.expected);
        // Type 112 puts no entry for machine A in the list, yet its value still has to be stored.
        // The correction after the matrices uses it to lower that type's joints, as
        // Type112LowersItsJoints shows.
        EXPECT_EQ(static_cast<int16_t>(read_u16(game::look_data::motion_a_value)), r.value);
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
    // Mode 2 moves the level 60 a call and stops it at -255; mode 0 brings it back and stops it at
    // 0. Each value belongs to the level before the step, doubled by the scale's size and negated:
    // level -240 gives 480 in the call that leaves -255.
    EXPECT_EQ(levels, (std::vector<int32_t>{-60, -120, -180, -240, -255, -195, -135, -75, -15, 0}));
    EXPECT_EQ(values, (std::vector<int32_t>{0, 120, 240, 360, 480, 510, 390, 270, 150, 30}));
}

// Machine B in its random modes, seen in the direction of its scale: a
// fresh rate at the low end or without one, turned back at the high end or
// below the low one; the level held within its ends (random value 13).
TEST_F(CharacterLooks, MotionMachineBRandomModes) {
    const vaddr list = data(16);
    neighbours.fake(game::fn::rand_u32, 13u);
    write_f32(0x80097D54, 1.0f);
    write_f32(0x80097D58, 1.0f);
    write_u32(game::character_frame::frame_ticks, 3);
    struct Row {
        const char* what;
        int8_t scale;
        uint8_t mode, timer;
        int16_t level;
        int8_t rate;
        int8_t rate_after;
        int16_t level_after;
        uint8_t mode_after = 1;
    };
    // A fresh rate is 40 plus 13. With a scale of -2 the same rules run mirrored: -255 counts as
    // the high end, so the fresh rate there points back up, +53, and the level becomes -202. The
    // limits hold a level moving towards them: 250 + 20 stops at 255, but -30 + 20 is let through
    // as -10.
    const Row rows[] = {
        {"no rate: a fresh one", 0, 1, 0, 100, 0, 53, 153},
        {"at the low end going down: a fresh one", 0, 1, 0, 0, -20, 53, 53},
        {"at the high end: a fresh one, turned back", 0, 1, 0, 255, 20, -53, 202},
        {"below the low end going down: turned back", 0, 1, 0, -10, -20, 20, 10},
        {"between the ends the rate stays", 0, 1, 0, 100, 20, 20, 120},
        {"held at the high end", 0, 1, 0, 250, 20, 20, 255},
        {"held at the low end going down", 0, 1, 0, 10, -20, -20, 0},
        {"below the low end coming up: not held", 0, 1, 0, -30, 20, 20, -10},
        {"mirrored: at -255 a fresh one, turned back", -2, 1, 0, -255, -20, 53, -202},
        {"mirrored: at the low end going up", -2, 1, 0, 0, 20, -53, -53},
        {"mirrored: held at 0 going up", -2, 1, 0, -10, 20, 20, 0},
        {"mirrored: held at -255", -2, 1, 0, -250, -20, -20, -255},
        {"mirrored: above 0 going up, turned back", -2, 1, 0, 5, 20, -20, -15},
        {"mode 3 falls back to 0 below the ticks", 0, 3, 2, 100, 20, 20, 120, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u8(c + cr::motion_b_scale, static_cast<uint8_t>(r.scale));
        write_u8(c + cr::motion_b_mode, r.mode);
        write_u8(c + cr::motion_b_timer, r.timer);
        write_u16(c + cr::motion_b_level, static_cast<uint16_t>(r.level));
        write_u8(c + cr::motion_b_rate, static_cast<uint8_t>(r.rate));
        call(game::char_joint_motion_offsets, list, c, 255u, 3u);
        EXPECT_EQ(static_cast<int8_t>(read_u8(c + cr::motion_b_rate)), r.rate_after);
        EXPECT_EQ(static_cast<int16_t>(read_u16(c + cr::motion_b_level)), r.level_after);
        EXPECT_EQ(read_u8(c + cr::motion_b_mode), r.mode_after);
    }
}

// The list's producer by kind and type, then the motion machines on the
// type's two joint bytes, then the end key; and the corrections after the
// matrices by kind and type.
TEST_F(CharacterLooks, ProducersAndCorrectionsByType) {
    namespace fn = game::fn;
    const test::RoutineList producers =
        test::routines(fn::player_pose_offsets, fn::type33_pose_entries, fn::char_pose_offset_turn, fn::pose_override_type43,
                       fn::type75_pose_joint26, fn::char_pose_offset_lean_2, fn::pose_fold_angle_pairs,
                       fn::char_pose_offset_split, fn::char_pose_offset_lean);
    for (const game::RoutineShape* r : producers) {
        neighbours.fake(r->address, [](uint8_t*, recomp_context* x) { x->r2 = static_cast<gpr>(static_cast<int32_t>(U32(x->r4) + 8)); });
    }
    // The two joint bytes get different answers, 5 and 7. Asking for the same byte twice, or
    // handing the two joints over in the wrong order, would change the words checked below.
    neighbours.fake(fn::char_type_joint_byte, [](uint8_t*, recomp_context* x) { x->r2 = U32(x->r5) == 0 ? 5 : 7; });
    neighbours.fake(fn::char_joint_motion_offsets, [](uint8_t*, recomp_context* x) { x->r2 = static_cast<gpr>(static_cast<int32_t>(U32(x->r4) + 4)); });
    const vaddr list = data(64);
    struct Row {
        uint32_t kind;
        uint8_t type;
        const game::RoutineShape* producer;  // none: nullptr
    };
    // The class is looked at before the type: class 1 with type 33 still gets the player's
    // producer, not the one type 33 has in class 4. Type 10 in class 4 has none, so its motion
    // entries start at the head of the list.
    const Row rows[] = {
        {1, 10, &fn::player_pose_offsets.shape},     {4, 33, &fn::type33_pose_entries.shape},
        {4, 40, &fn::char_pose_offset_turn.shape},   {4, 119, &fn::char_pose_offset_turn.shape},
        {4, 43, &fn::pose_override_type43.shape},    {4, 75, &fn::type75_pose_joint26.shape},
        {4, 90, &fn::char_pose_offset_lean_2.shape}, {4, 116, &fn::char_pose_offset_lean_2.shape},
        {4, 122, &fn::char_pose_offset_lean_2.shape}, {4, 141, &fn::char_pose_offset_lean_2.shape},
        {4, 123, &fn::pose_fold_angle_pairs.shape},  {4, 138, &fn::char_pose_offset_split.shape},
        {4, 152, &fn::char_pose_offset_lean.shape},  {4, 10, nullptr},
        {1, 33, &fn::player_pose_offsets.shape},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "class " << row.kind << " type " << int(row.type));
        neighbours.clear_calls();
        write_u32(c + cr::class_word, row.kind);
        write_u8(c + cr::type, row.type);
        call(game::func_15033FE0, list, 0u);
        const auto said = test::described_calls(neighbours, producers);
        ASSERT_EQ(said.size(), row.producer != nullptr ? 1u : 0u);
        if (row.producer != nullptr) {
            EXPECT_EQ(said[0].substr(0, said[0].find(' ')), row.producer->name);
            EXPECT_EQ(neighbours.calls().front().args[1], 0u) << "the slot";
        }
        const auto motion = neighbours.calls_to(fn::char_joint_motion_offsets);
        ASSERT_EQ(motion.size(), 1u);
        const vaddr after = list + (row.producer != nullptr ? 8 : 0);
        EXPECT_EQ(motion[0].address("list"), after);
        EXPECT_EQ(motion[0].address("character"), c);
        EXPECT_EQ(motion[0].words({"joint_a", "joint_b"}), (std::vector<uint32_t>{5, 7}));
        EXPECT_EQ(read_u16(after + 4), game::pose_data::offsets_end);
    }

    neighbours.fake_all(fn::char_joint_face_camera, fn::char96_draw_pin, fn::char_joint_pulse_scale, fn::char_chain_update);
    struct Correction {
        uint32_t kind;
        uint8_t type, life, match;
        std::vector<std::string> calls;
    };
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", c);
    const std::string C = hex;
    // Some corrections hang on more than the type. Type 4's two camera joints are left out in a
    // match, type 3 has a chain in class 1 but not in class 4, and type 128 has one here in class
    // 4 with life state 7.
    const Correction corrections[] = {
        {4, 4, 0, 0, {"char_joint_face_camera slot=0 joint=9", "char_joint_face_camera slot=0 joint=4"}},
        {4, 4, 0, 1, {}},
        {4, 96, 0, 0, {"char96_draw_pin character=" + C}},
        {4, 123, 0, 0, {"char_joint_pulse_scale character=" + C}},
        {1, 3, 0, 0, {"char_chain_update slot=0"}},
        {4, 128, 7, 0, {"char_chain_update slot=0"}},
        {34, 176, 0, 0, {"char_chain_update slot=0"}},
        {1, 10, 0, 0, {}},
        {4, 3, 0, 0, {}},
    };
    for (const Correction& row : corrections) {
        SCOPED_TRACE(testing::Message() << "class " << row.kind << " type " << int(row.type) << " life " << int(row.life));
        neighbours.clear_calls();
        write_u32(c + cr::class_word, row.kind);
        write_u8(c + cr::type, row.type);
        write_u8(c + cr::sub_kind, row.life);
        write_u8(game::character_frame::multiplayer_active, row.match);
        call(game::char_pose_post_adjust, 0u);
        EXPECT_EQ(test::described_calls(neighbours, test::routines(fn::char_joint_face_camera, fn::char96_draw_pin,
                                                                   fn::char_joint_pulse_scale, fn::char_chain_update)),
                  row.calls);
    }
    write_u8(game::character_frame::multiplayer_active, 0);
    write_u8(c + cr::sub_kind, 0);
    write_u8(c + cr::type, 10);
}

TEST_F(CharacterLooks, RidersMoveWithTheirTriangle) {
    ridden_triangle();
    // The last pose is the identity, so this matrix alone moves the surface by 5 sideways and 3
    // up. A rider at (10, 10) must end at x 15 and height 3, and its floor must rise with it.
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
    // The surface now drops to -3, below the rider's floor at 0. The sideways move still counts,
    // 10 + 5 = 15, but the height stays on the higher of the two, the floor.
    moved.at(3, 1) = -3.0f;
    write_matrix(read_u32(c + cr::joints), moved);
    place(10.0f, 0.0f, 10.0f);
    call(game::chars_ride_update);
    EXPECT_EQ(read_f32(rider + cr::pos[0]), 15.0f);
    EXPECT_EQ(read_f32(rider + cr::pos[1]), 0.0f) << "a lower point leaves the rider on its floor";
    EXPECT_EQ(read_f32(rider + cr::floor_y), 0.0f);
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
    // In exact numbers the shares are 0.1 and 0.38, and x is 0.1 + 0.1 x 100.2 + 0.38 x 1 = 10.5.
    // The expected value is the next float above that, so the comparison has to stay exact; a
    // tolerance would let any grouping of the sums pass.
    EXPECT_EQ(read_f32(rider + cr::pos[0]), 0x1.500002p+3f);
    EXPECT_EQ(read_f32(rider + cr::pos[2]), 40.0f);
}

// A sloped, skewed triangle whose pose stretches it upwards and moves it:
// every term of the horizontal solve counts (u = 1/4, v = 1/2 from den
// 9600), the height over the surface comes from the last pose's edges (10)
// and the carried rise from this pose's (20).
TEST_F(CharacterLooks, ARiderOnATiltedTriangleThatStretches) {
    ridden_triangle();
    const vaddr model = read_u32(game::type_assets::char_type_models + 40);
    // The edges are (100, 20, 20) and (20, 10, 100). The rider at (45, 60) has shares 1/4 and 1/2,
    // and the old surface there is 5 + 5 = 10 high, so it stood 2 above it. The new surface
    // doubles that and adds 3, giving 23, and with the 2 the rider ends at 25.
    const int16_t v[3][3] = {{10, 0, 5}, {110, 20, 25}, {30, 10, 105}};
    for (uint32_t i = 0; i < 3; i++) {
        for (uint32_t k = 0; k < 3; k++) write_u16(model + 16 * i + 2 * k, static_cast<uint16_t>(v[i][k]));
    }
    game::FloatMatrix now = identity();
    now.at(1, 1) = 2.0f;
    now.at(3, 0) = 5.0f;
    now.at(3, 1) = 3.0f;
    now.at(3, 2) = -2.0f;
    write_matrix(read_u32(c + cr::joints), now);
    place(45.0f, 12.0f, 60.0f);
    call(game::chars_ride_update);
    EXPECT_EQ(read_f32(rider + cr::pos[0]), 50.0f);
    EXPECT_EQ(read_f32(rider + cr::pos[1]), 25.0f);
    EXPECT_EQ(read_f32(rider + cr::pos[2]), 58.0f);
    EXPECT_EQ(read_f32(rider + cr::floor_y), 25.0f);
}

TEST_F(CharacterLooks, StandableCharactersKeepLastFramesMatrices) {
    ridden_triangle();
    plant_type(10, 3);
    // The matrices planted by the helper are dropped first, so a non-zero address afterwards can
    // only be a copy made by this call. Without the flag nothing is stored and the field must stay
    // 0.
    write_u32(c + cr::removal_block, 0);
    call(game::char_prev_matrices_save, c);
    EXPECT_EQ(read_u32(c + cr::removal_block), 0u) << "not flagged as standable";
    write_u32(c + cr::flags, game::tint_data::can_be_stood_on);
    write_u32(c + cr::mesh_vertices, 0x80123000);
    // Joint 1's place is marked, not joint 0's, so the check also proves that the copy goes beyond
    // the first matrix.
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

// Adds a part table to the character. The record used throughout is the first one, that of slot 0.
// A test sets its mask and the pending state, and char_parts_update then allocates the parts and
// makes it active, so the parts' address can be read after that call and not before.
class ModelParts : public CharacterLooks {
protected:
    // Table 0: `count` parts, parent bytes as given (free when not), start
    // and frame callbacks that do nothing, the launch that sets its gravity.
    void parts_table(uint32_t count, std::vector<int8_t> parents = {}) {
        write_u8(part_counts, static_cast<uint8_t>(count));
        const vaddr list = data(64);
        // Parts beyond the given parents are filled up as free. With a shorter list, such as three
        // parents for eight parts, the other five therefore don't hang on part 0 by way of a zero
        // byte.
        for (uint32_t i = 0; i < count; i++) write_u8(list + i, static_cast<uint8_t>(i < parents.size() ? parents[i] : free_part));
        write_u32(part_parent_lists, list);
        constexpr vaddr planted_callback = 0x80500100;  // a callback the test plants, where no routine lies
        neighbours.fake(planted_callback);
        for (vaddr table : {part_init_callbacks, parts_start_callbacks, parts_frame_callbacks}) write_u32(table, planted_callback);
        const vaddr masks = data(16);
        // A mask entry is two words, low then high, so entry 1 starts 8 bytes in. Entry 0 holds
        // parts 0 and 2, entry 1 parts 0 and 31. They differ in part 2, which is how the group
        // test tells them apart.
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
    // Entry -1 is no index into the table but a request for all parts: both words are filled,
    // whatever the table holds and however many parts the type has.
    call(game::char_part_mask_add, c, 0u, 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(rec() + mp::mask_lo), 0xFFFFFFFFu) << "entry -1 breaks every part";
    EXPECT_EQ(read_u32(rec() + mp::mask_hi), 0xFFFFFFFFu);
    write_u32(rec() + mp::mask_hi, 1u << 8);
    EXPECT_EQ(call(game::char_part_is_masked, 40u, 0u), 1u) << "part 40 is bit 8 of the high word";
    EXPECT_EQ(call(game::char_part_is_masked, 41u, 0u), 0u);
    // With part 2 alone broken, entry 0 (0x5) shares a bit with the mask and entry 1 (0x80000001)
    // shares none. One common bit is enough for a group to count as broken.
    write_u32(rec() + mp::mask_lo, 0x4);
    write_u32(rec() + mp::mask_hi, 0);
    EXPECT_EQ(call(game::char_part_group_broken, 0u, 0u, 0u), 1u) << "the low word shares a bit, the high word is 0";
    EXPECT_EQ(call(game::char_part_group_broken, 0u, 1u, 0u), 0u);
}

// The part buffer's request may not fail: a full heap stops the game with
// the record still pending; with room the parts start.
TEST_F(ModelParts, AFullHeapStopsTheGameElseThePartsStart) {
    // The three parents cover the three kinds: -2 is a part that is never captured, -1 a free one,
    // and 0 a part hanging on part 0. The mask 0x7 breaks just these three of the eight.
    parts_table(8, {-2, -1, 0});
    write_u32(rec() + mp::mask_lo, 0x7);
    write_u8(rec() + mp::state, game::part_state::pending);
    starve({}, 0);
    const auto stop = stop_of([&] { call(game::char_parts_update, 0u); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->trap, game::fn::fatal_error_trap.address);
    EXPECT_EQ(read_u8(rec() + mp::state), game::part_state::pending);
    EXPECT_EQ(read_u32(rec() + mp::parts), 0u);
    // The character is marked as having parts before the memory is asked for, so the mark is
    // already set when the game stops. The record itself has neither moved on from pending nor
    // taken an address.
    EXPECT_EQ(read_u8(c + cr::idle_bits) & parts_present, parts_present);

    // The fixture is set up afresh because the starved heap and the stopped call would carry over
    // into the second half. Everything planted before, the table included, has to be planted
    // again.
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
    // The two speeds lie on either side of the edge between resting and bouncing, with -4 itself
    // still coming to rest. A bounce turns -4.5 into 2.25, halves the sideways speed from 2 to 1
    // and keeps the gravity. A part at rest loses all three, so it doesn't start to sink again.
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
        // The floor is planted at height 0 and the part at 1, still above it, yet it ends at 5.
        // Parts are set down 5 units over the floor, and anything lower than that counts as having
        // landed.
        EXPECT_EQ(read_f32(p + part::pos[1]), 5.0f) << "put on the floor";
        EXPECT_EQ(read_f32(p + part::vel[1]), rows[i].bounces ? rows[i].vel_y * -0.5f : 0.0f);
        EXPECT_EQ(read_f32(p + part::vel[0]), rows[i].bounces ? 1.0f : 0.0f);
        EXPECT_EQ(read_f32(p + part::gravity), rows[i].bounces ? -1.0f : 0.0f);
    }
}

// Each live part's joint: a free part turned by its angles, its rows scaled
// and placed; a part on a parent scaled, turned and moved in the parent's
// joint. Angles, scales and places distinct on every axis.
TEST_F(ModelParts, EachPartsJointIsBuiltFromItsOwnAnglesScaleAndPlace) {
    parts_table(2, {free_part, 0});
    write_u32(rec() + mp::mask_lo, 0x3);
    write_u8(rec() + mp::state, game::part_state::pending);
    call(game::char_parts_update, 0u);
    const vaddr parts = read_u32(rec() + mp::parts);
    ASSERT_NE(parts, 0u);
    struct Pose {
        float angles[3], scale[3], pos[3];
    };
    // No two of the numbers on an axis agree, so swapping two axes, or an angle with a scale,
    // shows in the matrix. The second part also has a negative angle and a negative coordinate,
    // which would reveal a lost sign.
    const Pose poses[2] = {{{30, 50, 70}, {1.5f, 0.5f, 2}, {10, 20, 30}}, {{-20, 40, 15}, {0.75f, 1.25f, 2.5f}, {3, -4, 6}}};
    for (uint32_t i = 0; i < 2; i++) {
        for (uint32_t k = 0; k < 3; k++) {
            game::store(rdram, parts + part::size * i, part::angles[k], poses[i].angles[k]);
            game::store(rdram, parts + part::size * i, part::scale[k], poses[i].scale[k]);
            game::store(rdram, parts + part::size * i, part::pos[k], poses[i].pos[k]);
        }
    }
    // The angles go through the game's own angle routine, so the test does not fix how they become
    // a matrix. What it checks is the order in which scale, turn, place and parent are put
    // together.
    const auto turn = [&](const Pose& p) {
        const vaddr m = data(64);
        call(game::mtx_from_angles, m, game::float_bits(p.angles[0]), game::float_bits(p.angles[1]), game::float_bits(p.angles[2]));
        return read_matrix(m);
    };
    const auto times = [](const game::FloatMatrix& a, const game::FloatMatrix& b) {
        game::FloatMatrix out{};
        for (int r = 0; r < 4; r++) {
            for (int k = 0; k < 4; k++) {
                for (int q = 0; q < 4; q++) out.at(r, q) += a.at(r, k) * b.at(k, q);
            }
        }
        return out;
    };
    game::FloatMatrix free_joint = turn(poses[0]);
    for (int r = 0; r < 3; r++) {
        for (int q = 0; q < 3; q++) free_joint.at(r, q) *= poses[0].scale[r];
        free_joint.at(3, r) = poses[0].pos[r];
    }
    game::FloatMatrix moved = identity(), scaled = identity();
    for (int k = 0; k < 3; k++) {
        moved.at(3, k) = poses[1].pos[k];
        scaled.at(k, k) = poses[1].scale[k];
    }
    // Matrices here act on row vectors, so the leftmost applies first: scale, then turn, then the
    // move, then the parent's joint. As the parent comes last, its turn and its scale also act on
    // the child's place.
    const game::FloatMatrix child = times(scaled, times(turn(poses[1]), times(moved, free_joint)));

    call(game::char_parts_build_matrices, 0u);
    const vaddr joints = read_u32(c + cr::joints);
    const game::FloatMatrix built[2] = {read_matrix(joints), read_matrix(joints + 64)};
    const game::FloatMatrix expected[2] = {free_joint, child};
    for (uint32_t j = 0; j < 2; j++) {
        for (int i = 0; i < 16; i++) EXPECT_NEAR(built[j].m[i], expected[j].m[i], 1e-3) << "joint " << j << " element " << i;
    }
}

// The launches: each axis's speed scaled by its own draw (0 to 255, or 127
// and 255 when narrow), a spin of up to four degrees a tick and the gravity.
TEST_F(ModelParts, LaunchCallbacks) {
    write_f32(launch_factor, 0.01f);
    write_f32(part_gravity, -0.7f);
    // The first three draws go to the speeds, the last three to the spins. A wide launch takes the
    // low byte: 255, 55, 128. A narrow one lifts a byte in the lower half to 127 and one in the
    // upper half to 255, so 55 becomes 127 and 128 becomes 255.
    const uint32_t draws[6] = {0x1FF, 0x37, 0x80, 0x00, 0xFF, 0x81};
    uint32_t next = 0;
    neighbours.fake(game::fn::rand_u32, [&](uint8_t*, recomp_context* x) { x->r2 = draws[next++ % 6]; });
    struct Row {
        recomp_func_t* callback;
        float s[3];   // the speeds times the launch factor
        float f[3];   // the draws as the width takes them
    };
    const Row rows[] = {
        {game::char_part_launch_wide, {0.02f, 0.02f, 0.02f}, {255, 55, 128}},
        {game::char_part_launch_low, {0.01f, 0.02f, 0.01f}, {255, 127, 255}},
        {game::char_part_launch_high, {0.0206f, 0.03f, 0.0206f}, {255, 127, 255}},
    };
    // Each callback hands the launch its own factors, exactly.
    neighbours.fake(game::fn::char_part_launch, [](uint8_t* r, recomp_context* x) { game::char_part_launch(r, x); });
    struct Factors {
        float horizontal, vertical;
        uint32_t narrow;
    };
    const Factors factors[] = {{2.0f, 2.0f, 0}, {1.0f, 2.0f, 1}, {2.06f, 3.0f, 1}};
    const vaddr p = data(part::size);
    for (size_t n = 0; n < std::size(rows); n++) {
        const Row& row = rows[n];
        next = 0;
        for (uint32_t k = 0; k < 3; k++) write_f32(p + part::vel[k], 1.0f + k);
        neighbours.clear_calls();
        call(row.callback, p);
        const auto launched = neighbours.calls_to(game::fn::char_part_launch);
        ASSERT_EQ(launched.size(), 1u);
        EXPECT_EQ(launched[0].address("part"), p);
        EXPECT_EQ(launched[0].f32("horizontal"), factors[n].horizontal);
        EXPECT_EQ(launched[0].f32("vertical"), factors[n].vertical);
        EXPECT_EQ(launched[0].u32("narrow"), factors[n].narrow);
        for (uint32_t k = 0; k < 3; k++) {
            // Each speed is multiplied by the draw times the factor, plus 2. For the wide launch
            // axis 0 gives 1 x (255 x 0.02 + 2) = 7.1 and axis 1 gives 2 x (55 x 0.02 + 2) = 6.2.
            // The added 2 means a draw of 0 still doubles the speed.
            EXPECT_NEAR(read_f32(p + part::vel[k]), (1.0f + k) * (row.f[k] * row.s[k] + 2.0f), 1e-4) << "axis " << k;
        }
        // A spin is the draw less 128, over 32. The draws 0, 0xFF and 0x81 give -4, 127 / 32 =
        // 3.96875 and 1 / 32 = 0.03125, so the range runs up to four one way and just short of it
        // the other.
        EXPECT_EQ(read_f32(p + part::spin[0]), -4.0f);
        EXPECT_EQ(read_f32(p + part::spin[1]), 3.96875f);
        EXPECT_EQ(read_f32(p + part::spin[2]), 0.03125f);
        EXPECT_EQ(read_f32(p + part::gravity), -0.7f);
    }
}

// The start callbacks set the parts' life and their first moves or hidden
// lists; the frame callbacks land the parts and, when the life is out,
// remove the character or release the parts and hide the broken groups.
TEST_F(ModelParts, StartAndFrameCallbacks) {
    parts_table(6);
    write_u32(rec() + mp::mask_lo, 0x3F);
    write_u8(rec() + mp::state, game::part_state::pending);
    call(game::char_parts_update, 0u);
    const vaddr parts = read_u32(rec() + mp::parts);
    ASSERT_NE(parts, 0u);
    // Part 5 is marked as not captured, yet the loop below expects a burst speed for it as well.
    // The burst goes over all parts of the type and draws once for each, so the draws stay in step
    // with the part numbers.
    write_u8(parts + 5 * part::size + part::initialised, 0);
    uint32_t draw = 0;
    neighbours.fake(game::fn::rand_u32, [&](uint8_t*, recomp_context* x) { x->r2 = 0x17 + draw++; });
    call(game::char_parts_start_burst, 0u);
    EXPECT_EQ(read_s16(rec() + mp::timer), 120);
    for (uint32_t i = 0; i < 6; i++) {
        // The draws run 23, 24 and so on up to 28. Their remainders by 20, less 5, give upward
        // speeds from -2 for part 0 to 3 for part 5.
        EXPECT_EQ(read_f32(parts + part::size * i + part::vel[1]), static_cast<float>((23 + i) % 20) - 5.0f) << "part " << i;
    }
    write_u32(c + cr::part_flags, 0x1);
    // The lift replaces the hidden lists instead of adding to them: bit 0, set just before, is
    // gone. Part 4 gets a fixed speed of 10, while part 3 keeps the 1 that the burst gave it.
    call(game::char_parts_start_lift, 0u);
    EXPECT_EQ(read_s16(rec() + mp::timer), 140);
    EXPECT_EQ(read_u32(c + cr::part_flags), 6u) << "lists 1 and 2 hidden, the rest shown";
    EXPECT_EQ(read_f32(parts + 4 * part::size + part::vel[1]), 10.0f);
    EXPECT_EQ(read_f32(parts + 3 * part::size + part::vel[1]), static_cast<float>(26 % 20) - 5.0f);

    // Groups of mask table 2: entries 0 and 2 broken, entry 1 not.
    const vaddr groups = data(24);
    // The broken parts are 0 to 5 in the low word and bit 3 of the high word. Entry 0 meets part 0
    // and entry 2 meets part 1 and the high bit, while entry 1 asks for bit 6 and finds nothing.
    const uint32_t entries[3][2] = {{0x1, 0}, {0x40, 0}, {0x2, 0x8}};
    for (uint32_t n = 0; n < 3; n++) {
        write_u32(groups + 8 * n, entries[n][0]);
        write_u32(groups + 8 * n + 4, entries[n][1]);
    }
    write_u32(part_mask_tables + 8, groups);
    write_u32(rec() + mp::mask_hi, 0x8);
    write_u32(c + cr::part_flags, 0x700);
    call(game::char_parts_start_groups, 0u);
    EXPECT_EQ(read_s16(rec() + mp::timer), 300);
    // Bits 8 to 10 were set before. With groups 0 and 2 broken bits 6 and 8 remain; with group 1
    // alone, below, bits 7, 9 and 10. The starting value is written again before the second case,
    // because the callback works on what it finds in the word.
    EXPECT_EQ(read_u32(c + cr::part_flags), 0x140u);
    write_u32(rec() + mp::mask_lo, 0x40);  // entry 1 alone
    write_u32(c + cr::part_flags, 0x700);
    call(game::char_parts_start_groups, 0u);
    EXPECT_EQ(read_u32(c + cr::part_flags), 0x680u);
    write_u32(rec() + mp::mask_lo, 0x3F);

    neighbours.fake(game::fn::col_select_set);
    // The floor is put far down, so landing leaves the parts falling and nothing but the timer can
    // end their life.
    neighbours.fake(game::fn::col_height_nearest, [](uint8_t*, recomp_context* x) { x->r2 = static_cast<gpr>(-10000); });
    neighbours.fake(game::fn::char_remove);
    write_u32(game::character_frame::frame_ticks, 5);
    // The life ends when the ticks use up the timer exactly, not a frame later: 6 - 5 leaves 1 and
    // the character stays, 5 - 5 leaves 0 and it is removed.
    for (auto [timer, removed] : {std::pair{6, 0u}, {5, 1u}}) {
        neighbours.clear_calls();
        write_u16(rec() + mp::timer, static_cast<uint16_t>(timer));
        call(game::char_parts_frame_remove, 0u);
        EXPECT_EQ(neighbours.count(game::fn::col_select_set), 1u) << "the parts are landed first";
        const auto removes = neighbours.calls_to(game::fn::char_remove);
        ASSERT_EQ(removes.size(), removed);
        if (removed != 0) {
            EXPECT_EQ(removes[0].address("character"), c);
            EXPECT_EQ(removes[0].u32("mode"), 1u);
        }
    }
    write_u16(rec() + mp::timer, 6);
    call(game::char_parts_frame_groups, 0u);
    EXPECT_EQ(read_u8(rec() + mp::state), game::part_state::active) << "a tick of life left";
    // The call before left 1 on the timer, so this one ends the life. The record goes idle and
    // gives up its parts, and bits 1 and 3 are added to the hidden lists, with bit 0 kept as it
    // was.
    write_u32(c + cr::part_flags, 0x1);
    call(game::char_parts_frame_groups, 0u);
    EXPECT_EQ(read_u8(rec() + mp::state), game::part_state::idle);
    EXPECT_EQ(read_u32(rec() + mp::parts), 0u);
    EXPECT_EQ(read_u32(c + cr::part_flags), 0x1u | 8u | 2u) << "groups 0 and 2 hidden for good";
}

// Releasing hides the listed display list of each broken part.
TEST_F(ModelParts, ReleaseHidesTheBrokenPartsLists) {
    parts_table(4);
    const vaddr hide = data(4);
    // A byte of the hide list is the number of the display list to hide, and 255 means none. Parts
    // 0 to 2 are broken, so lists 3 and 7 are hidden; list 9 belongs to part 3, which is whole.
    const uint8_t lists[4] = {3, 255, 7, 9};
    for (uint32_t i = 0; i < 4; i++) write_u8(hide + i, lists[i]);
    write_u32(part_hide_lists, hide);
    write_u32(rec() + mp::mask_lo, 0x7);
    write_u8(rec() + mp::state, game::part_state::pending);
    call(game::char_parts_update, 0u);
    write_u32(c + cr::part_flags, 0x1);
    call(game::char_parts_release, 0u);
    EXPECT_EQ(read_u32(c + cr::part_flags), 0x1u | 1u << 3 | 1u << 7) << "part 3 is not broken";
    // The flags are cleared while the mask still names the broken parts. The second release must
    // stop at the idle state, or it would hide lists 3 and 7 once more.
    write_u32(c + cr::part_flags, 0);
    call(game::char_parts_release, 0u);
    EXPECT_EQ(read_u32(c + cr::part_flags), 0u) << "an idle record releases nothing";
}

} // namespace character_looks_test

namespace character_looks_test {

namespace rr = game::reflection_record;
using namespace game::reflection_data;

// Sets up a character with eight joints at a height of 120 over a mirror plane at height 0. A test
// reads the list's count and its records straight from memory after add(), so the order in which
// records are handed out matters to it.
class Reflections : public CharacterLooks {
protected:
    void SetUp() override {
        CharacterLooks::SetUp();
        // The mirror image is culled by the real view test, not the draw
        // pass's stand-in.
        enter(game::fn::sphere_in_view.address, game::sphere_in_view);
        plant_type(10, 8);
        // The matrix store is turned over before the test, which is why the first reflection can
        // be expected to bring the count of matrices taken to exactly 8.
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
    // The image is at full alpha up to `near` and gone at `far`. 120 lies 20 into the 50 between
    // them, so 127 - 50.8 = 76.2, cut to 76.
    EXPECT_EQ(read_u8(reflection_records + rr::alpha), 76u) << "127 - 127 x 20 / 50";
    EXPECT_EQ(read_u16(game::pose_data::char_matrix_count), 8u) << "the mirrored matrices are taken from the store";
    const vaddr mirrored = read_u32(reflection_records + rr::matrices);
    EXPECT_EQ(read_f32(mirrored + 4 * 5), -1.0f) << "y flipped";
    write_f32(c + cr::pos[1], 200.0f);
    add();
    EXPECT_EQ(read_u8(reflection_records + rr::size + rr::alpha), 0u) << "beyond far: kept with alpha 0";
}

TEST_F(Reflections, TheListHoldsFifteenAndCulledImagesGiveTheirRecordBack) {
    // Sixteen images of eight joints need 128 matrices. The store is made larger than that, so the
    // sixteenth is refused because the list is full and not for want of matrices.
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
    // The image is tested for view before the matrices are taken from the store. A culled image
    // must therefore leave the count as it was, besides giving back its record.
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

// The sphere the view test is handed: the root joint's place, the height
// mirrored in the plane or not, the type's height times each scale, and
// the game's margin as the far distance.
TEST_F(Reflections, TheViewTestIsHandedTheMirroredSphere) {
    neighbours.fake(game::fn::sphere_in_view, [](uint8_t* r, recomp_context* x) { game::sphere_in_view(r, x); });
    const vaddr info = data(0x40);
    write_u16(info + game::char_type_info::fixed_height, 12);
    write_u16(info + game::char_type_info::view_height, 5);
    write_u32(game::character_data::char_type_info + 4 * 10, info);
    write_f32(c + cr::scale_x, 1.5f);
    write_f32(c + cr::scale_y, 2.5f);
    write_f32(cull_margin, 3500.0f);
    const vaddr joints = data(64);
    write_f32(joints + 48, 7.0f);
    write_f32(joints + 56, -9.0f);
    for (uint32_t mode : {1u, 0u}) {
        SCOPED_TRACE(mode);
        neighbours.clear_calls();
        call(game::reflection_culled, mode, c, joints, game::float_bits(30.0f));
        const auto asked = neighbours.calls_to(game::fn::sphere_in_view);
        ASSERT_EQ(asked.size(), 1u);
        // The middle of the sphere is the character's height plus the type's view height times the
        // vertical scale: 120 + 5 x 2.5 = 132.5. Mirrored in the plane at 30 it is 60 - 132.5 =
        // -72.5. The two radii are 12 by each scale, 18 and 30.
        const float y = mode == 1 ? 2 * 30.0f - (120.0f + 5 * 2.5f) : 120.0f + 5 * 2.5f;
        EXPECT_EQ((std::vector<float>{asked[0].f32("x"), asked[0].f32("y"), asked[0].f32("z"), asked[0].f32("radius"),
                                      asked[0].f32("vertical_radius"), asked[0].f32("far")}),
                  (std::vector<float>{7.0f, y, -9.0f, 12 * 1.5f, 12 * 2.5f, 3500.0f}));
    }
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
    // An attachment has two mirror blocks, one for each frame parity, so the block being written
    // is not the one of the frame before. Whatever looks one up must use the current parity.
    EXPECT_EQ(read_u32(e + rr::matrices), read_u32(a + game::char_attachment::mirror_matrices[read_u8(game::frame_parity) & 1]));
    const vaddr start = list_start();
    const auto list = test::decode_display_list(rdram, start, U32(call(game::reflections_draw_attachment, start, a, 1u, 2u, 3u)));
    ASSERT_GE(list.size(), 5u);
    // The attachment's image starts from 127 x 255 / 256 = 126: 126 at 120
    // above the plane gives 75, drawn at 75 x 255 / 256.
    EXPECT_EQ(list[3].w1, game::dl::color_word(1, 2, 3, 74));

    // An attachment with a matrix buffer of its own is mirrored from this
    // frame's half of that buffer, not from the owner's joint it hangs on.
    call(game::reflections_clear);
    const vaddr buffered = create(c, {.joint = 2, .flags = 0x04, .set = 6});
    call(game::attachments_update);
    add();
    ASSERT_EQ(count(), 3u);
    // The two attachments' records may come in either order, so the one wanted is found by its set
    // number. The body's record comes first and is skipped.
    const vaddr b = reflection_records + (read_u8(reflection_records + rr::size + rr::set) == 6 ? 1 : 2) * rr::size;
    ASSERT_EQ(read_u8(b + rr::set), 6u);
    const game::FloatMatrix from = read_fixed(read_u32(buffered + game::char_attachment::matrix_buffer) + 64 * (read_u8(game::frame_parity) & 1));
    const game::FloatMatrix mirrored = read_fixed(read_u32(b + rr::matrices));
    // Elements 1, 5, 9 and 13 are the y column. Mirroring in a plane at height 0 turns the sign of
    // just these four, the place's height among them.
    for (int i = 0; i < 16; i++) EXPECT_EQ(mirrored.m[i], i % 4 == 1 ? -from.m[i] : from.m[i]) << "the buffer's, y turned over: " << i;
}

// An attachment's mirror block may not fail: a full heap stops the game.
TEST_F(Reflections, AFullHeapStopsTheGameForAnAttachmentsMirrorBlock) {
    plant_model(20);
    const vaddr a = create(c, {});
    call(game::attachments_update);
    starve({}, 0);
    const auto stop = stop_of([&] { add(); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->trap, game::fn::fatal_error_trap.address);
    // The field must still be 0 after the stop. An address left there would later be taken for a
    // block that was never allocated.
    EXPECT_EQ(read_u32(a + game::char_attachment::mirror_matrices[read_u8(game::frame_parity) & 1]), 0u);
}

// The owner's hidden joints are collapsed in its mirrored copies too, its
// own matrices left as they are; an attachment whose matrix cannot be had
// gives its record back.
TEST_F(Reflections, HiddenJointsAndAttachmentsWithoutAMatrix) {
    write_u32(c + cr::zone_off_mask, 1u << 2);
    const vaddr own = read_u32(c + cr::joints);
    add();
    ASSERT_EQ(count(), 1u);
    const vaddr mirrored = read_u32(reflection_records + rr::matrices);
    EXPECT_EQ(read_f32(mirrored + 64 * 2), 0.0f) << "joint 2 collapsed in the image";
    EXPECT_NE(read_f32(mirrored + 64 * 3), 0.0f);
    // Joint 2 of the character's own matrices must still be 1. The collapse is done in the copies,
    // and the character must also point at its own matrices again when the call returns.
    EXPECT_EQ(read_f32(own + 64 * 2), 1.0f) << "not in the character's own";
    EXPECT_EQ(read_u32(c + cr::joints), own);
    write_u32(c + cr::zone_off_mask, 0);

    call(game::reflections_clear);
    plant_model(20);
    const vaddr a = create(c, {});
    const vaddr inst = alloc(game::model_instance::size);
    for (uint32_t i = 0; i < game::model_instance::size; i += 4) write_u32(inst + i, 0);
    // The attachment now has an instance that holds no pose, so there is no matrix to mirror. Its
    // record is given back, and the list ends with the body as its single entry.
    write_u32(a + game::char_attachment::instance, inst);  // never posed
    add();
    EXPECT_EQ(count(), 1u) << "the body alone";
}

// Water reflections: characters above a water surface that lies above
// their floor, high enough off the floor and short enough for the depth.
TEST_F(Reflections, WaterReflectionsOfTheCharactersAboveIt) {
    neighbours.fake(game::fn::char_reflection_add);
    int16_t height = 15;
    neighbours.fake(game::fn::func_1507C3E0, [&](uint8_t* m, recomp_context* x) {
        game::write_u16(m, U32(x->r5), static_cast<uint16_t>(height));
    });
    write_f32(no_water_marker, -30000.0f);
    const vaddr camera = read_u32(game::camera_records);
    struct Row {
        const char* what;
        uint32_t kind;
        uint8_t life;
        float water, pos_y, floor, off_floor;
        uint32_t camera_flags;
        bool reflected;
        int16_t height = 15;
    };
    // Each refused row breaks one condition and meets the others. In the row without water the
    // floor lies at -40000, so the depth would do and the marker alone refuses it. Where the floor
    // is at the surface the type's height is -5, so that a depth of 0 is still more than the
    // height.
    const Row rows[] = {
        {"above the water", 4, 1, 20, 50, 0, 10, 0, true},
        {"an empty slot", 0, 1, 20, 50, 0, 10, 0, false},
        {"life state 2", 4, 2, 20, 50, 0, 10, 0, false},
        {"no water", 4, 0, -30000, 50, -40000, 10, 0, false},
        {"at the surface", 4, 0, 50, 50, 0, 10, 0, false},
        {"the floor at the surface", 4, 0, 20, 50, 20, 10, 0, false, -5},
        {"5 off the floor", 4, 0, 20, 50, 0, 5, 0, false},
        {"water as deep as it is tall", 4, 0, 15, 50, 0, 10, 0, false},
        {"the camera allows none", 4, 0, 20, 50, 0, 10, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        neighbours.clear_calls();
        height = row.height;
        write_u32(c + cr::class_word, row.kind);
        write_u8(c + cr::sub_kind, row.life);
        write_f32(c + cr::water_y, row.water);
        write_f32(c + cr::pos[0], 7.0f);
        write_f32(c + cr::pos[1], row.pos_y);
        write_f32(c + cr::pos[2], 9.0f);
        write_f32(c + cr::floor_y, row.floor);
        write_f32(c + cr::floor_dist, row.off_floor);
        write_u32(camera + game::camera_record::condition_flags, row.camera_flags);
        call(game::chars_reflections_update);
        const auto added = neighbours.calls_to(game::fn::char_reflection_add);
        ASSERT_EQ(added.size(), row.reflected ? 1u : 0u);
        if (row.reflected) {
            EXPECT_EQ(added[0].words({"mode", "slot"}), (std::vector<uint32_t>{1, 0}));
            // The plane handed on is the water's height, 20, not the character's 50. The
            // character's own x and z, 7 and 9, go with it, along with the fixed fade from 100 to
            // 150.
            const std::pair<const char*, float> words[] = {{"x", 7}, {"y", 20}, {"z", 9}, {"angle", 0},
                                                           {"near", 100}, {"far", 150}, {"alpha", 127}};
            for (auto [name, value] : words) EXPECT_EQ(added[0].f32(name), value) << name;
        }
    }
    write_u32(camera + game::camera_record::condition_flags, 0);
}

TEST_F(CharacterLooks, TheBandIsDrawnForTheFirstPlayerWithItsItem) {
    using namespace game::band_data;
    namespace ps = game::player_state;
    using Command = std::pair<uint32_t, uint32_t>;
    const vaddr vertices = data(80);
    write_u32(band_vertices, vertices);
    const vaddr joints = data(64 * 10);
    for (uint32_t j = 0; j < 10; j++) write_matrix(joints + 64 * j, identity());
    // The held point hangs on joint 9, apart from joint 4's place.
    for (auto [j, place] : {std::pair{9u, game::Vec3{100, 0, 0}}, {4u, game::Vec3{0, 200, 0}}}) {
        // The two joints have places on different axes. The held point on joint 9 comes out at x
        // 93; worked from joint 4 by mistake it would have x -7 and a height of 183.
        game::write_vec3(rdram, joints + 64 * j + 48, place);
    }
    write_u32(c + cr::joints, joints);
    write_u16(c + cr::anim_id, 62);
    const vaddr p = data(ps::size);
    write_u32(c + cr::player_state, p);
    write_u8(p + ps::trigger[1], 19);
    plant_model(20);
    const vaddr item = create(c, {.set = 8});
    ASSERT_NE(item, 0u);
    const vaddr colours = data(0x310);
    // The colour read is 12 bytes into the vertex at 0x300, the forty-ninth of the item's 16-byte
    // vertices. Both parities point at the same vertices, so the current frame's parity makes no
    // difference here.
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
    // These are F3DEX2 geometry mode commands. The low 24 bits of the first word are the modes to
    // keep and the second word the modes to set, so the first clears 0x20000, lighting, and the
    // other sets it.
    const Command lighting_off{0xD9FDFFFF, 0}, lighting_on{0xD9FFFFFF, 0x00020000};
    struct Row {
        uint8_t draw_flags, item_flags;
        uint32_t ambient;
        Command lighting;
    };
    // Draw flag 0x04 switches the lighting off whatever the rest says. With 0x08 set and an unlit
    // item it goes by the ambient request alone, as the second and third rows show, which differ
    // in nothing else.
    for (const Row& r : {Row{0x0C, game::attachment_flags::lit, 1, lighting_off}, Row{0x08, 0, 1, lighting_on},
                         Row{0x08, 0, 0, lighting_off}, Row{0x00, game::attachment_flags::lit, 1, lighting_on},
                         Row{0x04, 0, 1, lighting_off}}) {
        SCOPED_TRACE(testing::Message() << "draw flags " << int(r.draw_flags) << " item " << int(r.item_flags));
        write_u8(c + cr::draw_flags, r.draw_flags);
        write_u8(item + ca::flags, r.item_flags);
        write_u32(game::attachment_data::ambient_request, r.ambient);
        // Vertex 0 is loaded under the band's own matrix and vertices 1 to 4 under joint 4, so one
        // end of the band follows the held point and the other the body. The triangles name
        // vertices by twice their number: 0, 1, 2 and 0, 3, 4.
        EXPECT_EQ(drawn(), (std::vector<Command>{{0xDE000000, band_setup_list}, r.lighting, {0xDA380003, band_matrix},
                                                 {0x01001002, vertices}, {0xDA380003, joints + 64 * 4},
                                                 {0x0100400A, vertices + 16}, {0x05000204, 0}, {0x05000608, 0}}));
    }
    write_u32(game::attachment_data::ambient_request, 0);
    EXPECT_EQ((std::array<int16_t, 3>{read_s16(band_point), read_s16(band_point + 2), read_s16(band_point + 4)}),
              (std::array<int16_t, 3>{93, -17, -7}))
        << "(-7, -17, -7) on joint 9";
    for (uint32_t v = 0; v < 5; v++) {
        // The shift drops the alpha byte, so the comparison is about the item's three colour bytes
        // and says nothing of the alpha.
        EXPECT_EQ(read_u32(vertices + 16 * v + 12) >> 8, 0x123456u) << "vertex " << v << " takes the item's colour";
    }
    // Of the trigger kinds tried, 19 and 2 draw the band and 5 doesn't. The cases after it take
    // away one thing at a time, the slot, the matrices, the vertices and the item, and put each
    // back before the next.
    write_u8(p + ps::trigger[1], 5);
    EXPECT_TRUE(drawn().empty()) << "another trigger kind";
    write_u8(p + ps::trigger[1], 2);
    EXPECT_EQ(drawn().size(), 8u);
    EXPECT_EQ(U32(call(game::player_band_draw, list_start(), 1u, 0u)), list_start()) << "only slot 0";
    write_u32(c + cr::joints, 0);
    EXPECT_TRUE(drawn().empty()) << "no matrices";
    write_u32(c + cr::joints, joints);
    write_u32(band_vertices, 0);
    EXPECT_TRUE(drawn().empty()) << "no band vertices";
    write_u32(band_vertices, vertices);
    call(game::char_remove_all_attachments, c);
    EXPECT_TRUE(drawn().empty()) << "no item";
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

// Adds a look state with its channels idle, and limits and speeds with round values. The scene's
// overrides answer no unless a test replaces them. The state's address is kept in `state`, so a
// test that allocates another state must read the address again.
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
            // The first two numbers are the gains for yaw and pitch, half of the way left in each
            // call. The two of 1000 are high enough that the first step already goes the full
            // half: 22.5 of 45 degrees.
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
        // The arguments are joint A, joint B, the target, the slot, limits record 1, speed record
        // 0, channel 0, the mask 3, the clamp switch, the additive form and the axis. The joint is
        // turned in place, so a second call without a fresh pose turns it further.
        call(game::char_look_apply, 1u, 0u, t, 0u, 1u, 0u, 0u, 3u, no_clamp, 0u, 0u);
    }
    vaddr state = 0;
};

// A new look state is cleared with bzero before its channels are set to none.
TEST_F(Looks, ANewLookStateIsClearedByTheLibrary) {
    test::watch_library_copies(neighbours);
    neighbours.clear_calls();
    call(game::char_look_state_alloc, c);
    const vaddr made = read_u32(c + cr::look_state);
    ASSERT_NE(made, 0u);
    // The 72 bytes are the whole look state. The clear must come before the channels are set,
    // since it would otherwise wipe out their no-angle marker and leave them looking at 0 degrees.
    EXPECT_EQ(test::library_copies(neighbours, stack_top), std::vector<std::string>{test::library_clear(made, 72)});
}

// A look state's request may not fail: a full heap stops the game; a
// character without one does not look, and the chain takes no block.
TEST_F(Looks, AFullHeapStopsTheGameForALookStateOrAChainState) {
    const vaddr t = data(12), ps = data(0x200);
    starve({}, 0);
    write_u32(c + cr::look_state, 0);
    const auto stop = stop_of([&] { call(game::char_look_state_alloc, c); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->trap, game::fn::fatal_error_trap.address);
    EXPECT_EQ(read_u32(c + cr::look_state), 0u);
    write_u8(look_hook_counter, 1);
    // The character has no look state after the failed request, and the call must return without
    // touching the joint or the state. The heap is still empty, so it must not ask for a state
    // either.
    call(game::char_look_apply, 1u, 0u, t, 0u, 1u, 0u, 0u, 3u, 0u, 0u, 0u);  // no look: nothing happens
    // The chain's state is asked for on its first update.
    write_u32(c + cr::player_state, ps);
    write_u8(c + cr::type, 0);
    const auto chain_stop = stop_of([&] { call(game::char_chain_update, 0u); });
    ASSERT_TRUE(chain_stop);
    EXPECT_EQ(chain_stop->trap, game::fn::fatal_error_trap.address);
    EXPECT_EQ(read_u32(ps + game::player_state::owned_block), 0u);
}

TEST_F(Looks, WhoMayNotLookThisFrame) {
    namespace ps = game::player_state;
    using namespace game::look_data;
    const vaddr ids = data(8);
    write_u16(ids, 30);
    write_u16(ids + 2, 31);
    write_u32(no_look_lists + 4 * 1, ids);  // list 2: animations 30 and 31
    // The type's byte is the list's number counted from 1, with 0 for no list. List 2 therefore
    // has its address and its length at index 1 of the two tables.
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
    // The edges belong to the allowed side: in the water speed 5 still looks and 4.9 does not, and
    // on land 20 looks and 20.5 does not. The first row breaks every rule at once and still looks,
    // because a type without a list is not tested at all.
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
        // The flag is cleared for each row, so that one left by the row before can't pass for a
        // result of this one.
        write_u8(c + cr::look_flags, 0);
        call(game::char_look_block_check, c);
        EXPECT_EQ(read_u8(c + cr::look_flags), r.blocked ? blocked : 0u);
    }

    // After a room change, and for type 83 in animation 21, every channel
    // is refilled.
    for (auto [type, anim, room_changed] : {std::tuple{10, 0, 1}, {83, 21, 0}, {83, 22, 0}, {84, 21, 0}}) {
        SCOPED_TRACE(testing::Message() << "type " << type << " anim " << anim);
        for (uint32_t ch = 0; ch < 3; ch++) {
            write_u8(state + game::look_state::hold[ch], 7);
            write_u8(state + game::look_state::blend[ch], 3);
            write_u8(state + game::look_state::blocked_prev[ch], 0);
        }
        write_u8(c + cr::type, static_cast<uint8_t>(type));
        write_u16(c + cr::anim_id, static_cast<uint16_t>(anim));
        write_u8(room_changed_frame, static_cast<uint8_t>(room_changed));
        call(game::char_look_block_check, c);
        const bool refilled = room_changed != 0 || (type == 83 && anim == 21);
        for (uint32_t ch = 0; ch < 3; ch++) {
            EXPECT_EQ(read_u8(state + game::look_state::hold[ch]), refilled ? 40u : 7u);
            EXPECT_EQ(read_u8(state + game::look_state::blend[ch]), refilled ? 0u : 3u);
            EXPECT_EQ(read_u8(state + game::look_state::blocked_prev[ch]), refilled ? blocked : 0u);
        }
    }
    write_u8(room_changed_frame, 0);
    write_u8(c + cr::type, 10);
    write_u8(no_look_list_of_type + 10, 0);
}

// The clamps: record n with its margins, record 0 with margins only for a
// player with a camera that is not aiming.
TEST_F(Looks, ClampsByLimitRecord) {
    const float record2[6] = {50, -20, 30, -10, 5, 10}, record0[6] = {45, -45, 20, -20, 10, 10};
    for (uint32_t i = 0; i < 6; i++) {
        write_f32(look_limits + 24 * 2 + 4 * i, record2[i]);
        write_f32(look_limits + 4 * i, record0[i]);
    }
    const vaddr yaw = data(4), pitch = data(4);
    const auto clamped = [&](uint32_t n, float y, float p, uint32_t slot) {
        write_f32(yaw, y);
        write_f32(pitch, p);
        call(game::look_clamp, n, yaw, pitch, game::float_bits(7.0f), game::float_bits(8.0f), slot);
        return std::pair{read_f32(yaw), read_f32(pitch)};
    };
    struct Row {
        float yaw, pitch, yaw_after, pitch_after;
    };
    // Record 2 ends at yaw 50 with a margin of 5. 53 is pulled back to 50; 56 is past 55, and both
    // angles take the fallback 7 and 8. For pitch the end is 30 and the margin 10: 35 becomes 30,
    // but 41 replaces the pitch alone and leaves the yaw as it was.
    const Row rows[] = {
        {40, 20, 40, 20},  {53, 20, 50, 20},   {56, 20, 7, 8},     {-24, 20, -20, 20}, {-26, 20, 7, 8},
        {40, 35, 40, 30},  {40, 41, 40, 8},    {53, 41, 50, 8},    {40, -15, 40, -10}, {40, -21, 40, 8},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(clamped(2, r.yaw, r.pitch, 0), std::pair(r.yaw_after, r.pitch_after)) << r.yaw << ", " << r.pitch;
    }

    // Record 0 by the slot's character: without a camera, or aiming, only
    // held within the limits; with another camera mode it gives up.
    const vaddr other = owner(3, 9);
    const vaddr camera = data(0x40);
    write_u32(other + cr::camera, camera);
    // Yaw 60 is past 45 + 10, so where the margins count both angles fall back. While aiming, mode
    // 0x100, the margin is ignored and 60 and 25 are pulled to the ends, 45 and 20.
    for (auto [mode, margins] : {std::pair{0x100u, false}, {0x200u, true}}) {
        write_u32(camera + game::camera_record::mode_flags, mode);
        EXPECT_EQ(clamped(0, 60, 25, 3), margins ? std::pair(7.0f, 8.0f) : std::pair(45.0f, 20.0f)) << mode;
    }
    EXPECT_EQ(clamped(0, 60, 25, 0), std::pair(45.0f, 20.0f)) << "slot 0 has no camera";
    write_f32(yaw, 60);
    write_f32(pitch, 25);
    call(game::look_clamp_first, yaw, pitch, game::float_bits(7.0f), game::float_bits(8.0f), 3u);
    EXPECT_EQ(std::pair(read_f32(yaw), read_f32(pitch)), std::pair(7.0f, 8.0f));
    EXPECT_EQ(U32(call(game::look_limits_get, 9u, 2u)), look_limits + 48);
}

// A channel's life: a lost target is held 40 calls, the last nine easing
// back to the pose, then the channel restarts and the next call leaves it
// idle; a look that starts blends in from the animated pose.
TEST_F(Looks, ALostTargetIsHeldThenLetGo) {
    write_u8(look_hook_counter, 1);
    const vaddr turned = read_u32(c + cr::joints) + 64;
    apply({100, 0, 100}, 0);
    uint32_t calls = 0;
    while (read_f32(state + ls::yaw[0]) != none && calls < 50) {
        // The look turns the joint's matrix in place, so the animated pose is put back before each
        // call, as a new frame would do. Without this the turns of forty calls would pile up.
        write_matrix(turned, identity());
        const uint8_t hold = read_u8(state + ls::hold[0]);
        // The yaw is set to a known 20 in the call that takes the hold from 10 to 9, the first one
        // where the gain is eased. The gain goes from 0.5 to 0.55, and 20 x 0.45 = 9 is left.
        if (hold == 10) write_f32(state + ls::yaw[0], 20.0f);
        apply({none, none, none}, 0);
        calls++;
        if (hold == 10) {  // now 9: gain 0.5 eased by a tenth towards 1
            EXPECT_NEAR(read_f32(state + ls::yaw[0]), 20.0f * (1.0f - 0.55f), 1e-3);
        }
    }
    EXPECT_EQ(calls, 40u);
    EXPECT_TRUE(std::ranges::equal(read_matrix(turned).m, identity().m)) << "restarted: the animated matrix";
    EXPECT_EQ(read_u8(state + ls::blend[0]), 10u);
    // A leftover rate and offset are planted to show that the idle call clears them. If they
    // stayed, the next look would start with a push from the last one.
    write_f32(state + ls::yaw_rate[0], 3.0f);
    write_s16(state + ls::yaw_offset[0], 9);
    apply({none, none, none}, 0);
    EXPECT_EQ(read_f32(state + ls::yaw_rate[0]), 0.0f) << "idle";
    EXPECT_EQ(read_s16(state + ls::yaw_offset[0]), 0);

    // Blending in: t 1 at blend 10 shows the animated pose, then a tenth
    // of the turn more each call.
    apply({100, 0, 100}, 0);
    EXPECT_NEAR(read_f32(turned + 32), 0.0f, 1e-4);
    EXPECT_NEAR(read_f32(state + ls::yaw[0]), 22.5f, 1e-3) << "the angles step as ever";
    EXPECT_EQ(read_u8(state + ls::blend[0]), 9u);
    write_matrix(turned, identity());
    apply({100, 0, 100}, 0);
    EXPECT_NEAR(read_f32(turned + 32), std::sin(0.1f * 33.75f * 3.14159265f / 180.0f), 1e-3);
    EXPECT_EQ(read_u8(state + ls::blend[0]), 8u);
}

TEST_F(Looks, ATargetBackInTheLastNineHoldsBlendsBackIn) {
    write_u8(look_hook_counter, 1);
    apply({100, 0, 100}, 0);
    for (int i = 0; i < 35; i++) apply({none, none, none}, 0);
    ASSERT_EQ(read_u8(state + ls::hold[0]), 5u);
    apply({100, 0, 100}, 0);
    // The hold counted as four left, so six of the ten steps away from the look were already gone.
    // The blend takes over there at 10 - 4 = 6, which lets the look return without a jump.
    EXPECT_EQ(read_u8(state + ls::blend[0]), 5u) << "the four holds left became blend 6, less this call's";
    EXPECT_EQ(read_u8(state + ls::hold[0]), 40u);
}

// A blocked look fades out over ten calls (t rising from 0) and is then
// cleared, leaving the joint as animated.
TEST_F(Looks, ABlockedLookFadesOutThenClears) {
    write_u8(look_hook_counter, 1);
    const vaddr turned = read_u32(c + cr::joints) + 64;
    write_f32(state + ls::yaw[0], 40.0f);
    write_f32(state + ls::pitch[0], 0.0f);
    write_u8(c + cr::look_flags, game::look_data::blocked);
    const float r = 40.0f * 3.14159265f / 180.0f;
    // The target lies at exactly the 40 degrees the channel already has, so the angles have no way
    // to go. Whatever change the sines show comes from the fade: sin 40 at first, a tenth of the
    // turn less in each call, and 0 in the eleventh.
    const game::Vec3 ahead{100.0f * std::sin(r), 0.0f, 100.0f * std::cos(r)};
    std::vector<float> sines;
    for (int i = 0; i < 11; i++) {
        write_matrix(turned, identity());
        apply(ahead, 0);
        sines.push_back(read_f32(turned + 32));
    }
    for (int i = 0; i < 10; i++) {
        EXPECT_NEAR(sines[i], std::sin((1.0f - 0.1f * i) * r), 1e-3) << "call " << i;
    }
    EXPECT_EQ(sines[10], 0.0f) << "cleared: the animated matrix";
    EXPECT_EQ(read_f32(state + ls::yaw[0]), none);
    EXPECT_EQ(read_u8(state + ls::blend[0]), 0u) << "its blend spent";
    EXPECT_EQ(read_u8(state + ls::blocked_prev[0]), game::look_data::blocked);
    write_u8(c + cr::look_flags, 0);
}

// Frozen, nothing counts down and the joint keeps its angles; in the frame
// after a room change the channel restarts.
TEST_F(Looks, FrozenLooksAndRoomChanges) {
    write_u8(look_hook_counter, 1);
    write_f32(state + ls::yaw[0], 10.0f);
    write_f32(state + ls::pitch[0], 0.0f);
    write_u8(state + ls::hold[0], 7);
    // Either of the two, a paused game or a time divisor, is enough to freeze the look. The lost
    // target would otherwise take the hold from 7 to 6 and draw the yaw back from 10.
    for (auto [paused, frozen] : {std::pair{1, 0}, {0, 1}}) {
        write_u8(game::game_paused, static_cast<uint8_t>(paused));
        write_u8(game::character_frame::time_divisor, static_cast<uint8_t>(frozen));
        apply({none, none, none}, 0);
        EXPECT_EQ(read_u8(state + ls::hold[0]), 7u);
        EXPECT_EQ(read_f32(state + ls::yaw[0]), 10.0f);
    }
    write_u8(game::character_frame::time_divisor, 0);
    apply({none, none, none}, 0);
    EXPECT_EQ(read_u8(state + ls::hold[0]), 6u) << "counting again";
    write_u8(state + ls::blend[0], 3);
    write_u8(game::game_paused, 1);
    apply({none, none, none}, 0);
    EXPECT_EQ(read_u8(state + ls::blend[0]), 3u);
    write_u8(game::game_paused, 0);
    apply({none, none, none}, 0);
    EXPECT_EQ(read_u8(state + ls::blend[0]), 2u);

    const vaddr turned = read_u32(c + cr::joints) + 64;
    write_matrix(turned, identity());
    write_u8(room_changed_frame, 1);
    // A valid target is given, yet the call after a room change must not follow it. The channel is
    // emptied, its blend is filled to 10 for the next start, and the joint stays as animated.
    apply({100, 0, 100}, 0);
    write_u8(room_changed_frame, 0);
    EXPECT_EQ(read_f32(state + ls::yaw[0]), none);
    EXPECT_EQ(read_u8(state + ls::blend[0]), 10u);
    EXPECT_TRUE(std::ranges::equal(read_matrix(turned).m, identity().m));
}

// An aiming player looks forward at a target behind it (the direction
// turned about, 20 units lower); in a cutscene the step takes the
// cutscene's gains and rates.
TEST_F(Looks, AimingTargetsBehindAndCutsceneSteps) {
    write_u8(look_hook_counter, 1);
    const vaddr camera = data(0x40);
    write_u32(camera + game::camera_record::mode_flags, game::look_data::aiming);
    write_u32(c + cr::camera, camera);
    write_u8(game::character_data::current_slot, 0);
    apply({0, 0, -100}, 1);
    // The far point is the direction taken a hundred times: (0, 0, -100) turned about has z 100,
    // so 10000, and the shift of 20 comes out as 2000.
    EXPECT_EQ(game::read_vec3(rdram, look_far_point).z, 10000.0f) << "behind became ahead";
    EXPECT_EQ(game::read_vec3(rdram, look_far_point).y, 2000.0f);
    EXPECT_NEAR(read_f32(state + ls::pitch[0]), 0.5f * std::atan2(20.0f, 100.0f) * 180.0f / 3.14159265f, 1e-3);
    apply({-10, 0, -100}, 1);  // behind on the other side: about -174 degrees
    EXPECT_EQ(game::read_vec3(rdram, look_far_point).x, 1000.0f);
    // Only a yaw past 100 either way is turned round (the direction measured
    // once more); 100 itself is not.
    const auto measures = [&](float yaw) {
        neighbours.fake(game::fn::look_dir_to_angles, [yaw](uint8_t* r, recomp_context* x) {
            game::write_f32(r, U32(x->r4), yaw);
            game::write_f32(r, U32(x->r5), 0.0f);
        });
        neighbours.clear_calls();
        apply({0, 0, 100}, 1);
        return neighbours.count(game::fn::look_dir_to_angles);
    };
    const size_t ahead = measures(50.0f);
    for (float edge : {100.0f, -100.0f}) EXPECT_EQ(measures(edge), ahead) << edge;
    // The next float beyond 100 on either side is enough to turn the direction round. This fixes
    // the test as a strict one, for both signs.
    for (float past : {std::nextafter(100.0f, 200.0f), std::nextafter(-100.0f, -200.0f)}) {
        EXPECT_EQ(measures(past), ahead + 1) << past;
    }
    neighbours.fake(game::fn::look_dir_to_angles, [](uint8_t* r, recomp_context* x) { game::look_dir_to_angles(r, x); });
    write_u32(c + cr::camera, 0);

    call(game::char_look_state_alloc, c);
    state = read_u32(c + cr::look_state);
    write_u8(game::character_frame::scene_running, 1);
    for (float side : {1.0f, -1.0f}) {
        write_f32(state + ls::yaw[0], 0.0f);
        write_f32(state + ls::yaw_rate[0], 0.0f);
        apply({side * 100, 0, 100}, 0);
        // The rate starts at 0 and may grow by 5 a call: yaw 5 after the first, then 5 + 10 = 15
        // after the second. Running both sides shows that the growth follows the sign of the way
        // to go.
        EXPECT_NEAR(read_f32(state + ls::yaw[0]), side * 5.0f, 1e-4) << "the rate grows by 5 towards the whole way";
        apply({side * 100, 0, 100}, 0);
        EXPECT_NEAR(read_f32(state + ls::yaw[0]), side * 15.0f, 1e-4);
    }
    write_f32(state + ls::yaw[0], 43.0f);
    write_f32(state + ls::yaw_rate[0], 0.0f);
    apply({100, 0, 100}, 0);
    EXPECT_NEAR(read_f32(state + ls::yaw[0]), 45.0f, 1e-3) << "gain 1: the last two degrees at once";
    write_u8(game::character_frame::scene_running, 0);
}

// Without clamps the short way round works from either side; the additive
// form turns the animated matrix as it is, scale and all; the blend keeps
// each axis's scale.
TEST_F(Looks, TheTurnedMatrixForms) {
    write_u8(look_hook_counter, 1);
    write_f32(state + ls::yaw[0], 170.0f);
    write_f32(state + ls::pitch[0], 0.0f);
    const float r = -170.0f * 3.14159265f / 180.0f;
    apply({100.0f * std::sin(r), 0.0f, 100.0f * std::cos(r)}, 1);
    // From 170 to -170 is 340 degrees one way and 20 the other. The old yaw is first moved a full
    // turn to -190, and half of the 20 left gives -180.
    EXPECT_NEAR(read_f32(state + ls::yaw[0]), -180.0f, 1e-2) << "-190 first, then half way to -170";

    const vaddr turned = read_u32(c + cr::joints) + 64;
    // Three scales of their own: a row scaled in place of its column, or
    // one column's scale on another, fails.
    const float scales[3] = {2.0f, 3.0f, 1.5f};
    game::FloatMatrix scaled = identity();
    for (int i = 0; i < 3; i++) scaled.at(i, i) = scales[i];
    scaled.at(3, 0) = 5.0f;
    const vaddr t = data(12);
    const float half = 30.0f * 3.14159265f / 180.0f;
    // Both forms start with a blend of 5. The blended form shows half the turn, 15 degrees; the
    // additive form takes no notice of the blend and turns the full 30, but its counter has to run
    // down all the same.
    for (auto [additive, blend] : {std::pair{1u, 5}, {0u, 5}}) {
        SCOPED_TRACE(additive ? "additive" : "blended");
        write_f32(state + ls::yaw[0], 30.0f);
        write_f32(state + ls::pitch[0], 0.0f);
        write_u8(state + ls::blend[0], static_cast<uint8_t>(blend));
        write_matrix(turned, scaled);
        // The target is set out from the joint's own place, x 5, so the direction is 30 degrees
        // and agrees with the yaw planted. Measured from the origin it would be off, and the yaw
        // would move.
        game::write_vec3(rdram, t, {5.0f + 100.0f * std::sin(half), 0.0f, 100.0f * std::cos(half)});
        neighbours.fake(game::fn::scene_char_look_target, [](uint8_t*, recomp_context* x) { x->r2 = 0; });
        call(game::char_look_apply, 1u, 0u, t, 0u, 1u, 0u, 0u, 3u, 0u, additive, 0u);
        const game::FloatMatrix m = read_matrix(turned);
        const float turn = additive ? half : 0.5f * half;  // blend 5: half way from the turn to the pose
        EXPECT_NEAR(m.at(2, 0), scales[0] * std::sin(turn), 1e-3);
        EXPECT_NEAR(m.at(2, 2), scales[2] * std::cos(turn), 1e-3);
        EXPECT_NEAR(m.at(0, 2), -scales[2] * std::sin(turn), 1e-3);
        EXPECT_NEAR(m.at(1, 1), scales[1], 1e-3) << "the scale kept";
        EXPECT_EQ(m.at(3, 0), 5.0f);
        EXPECT_EQ(read_u8(state + ls::blend[0]), 4u) << "the counter runs down either way";
    }
}

// The turned joint's products go through the matrix routine, its rows and
// the turned rows are measured by the length routine, and the blended
// matrix is copied over joint A whole by the library's copy; the additive
// form turns A in place and copies nothing. The joint is slanted and
// unevenly scaled, so every row has a length of its own.
TEST_F(Looks, TheTurnedJointGoesThroughTheMatrixLengthAndCopyRoutines) {
    write_u8(look_hook_counter, 1);
    const vaddr joints = read_u32(c + cr::joints), joint_a = joints + 64;
    // The rows are neither square to each other nor equal in length, so each of the six lengths
    // asked for can be told apart, and a row measured twice in place of another would be missed by
    // the checks below.
    const float rows[3][3] = {{1.7f, 0.3f, -0.4f}, {-0.2f, 2.6f, 0.5f}, {0.6f, -0.1f, 1.3f}};
    game::FloatMatrix slanted = identity();
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++) slanted.at(row, col) = rows[row][col];
    }
    slanted.at(3, 0) = 4.0f;
    slanted.at(3, 1) = -6.0f;
    slanted.at(3, 2) = 9.0f;
    struct Product {
        vaddr a, b, out;
        game::FloatMatrix result;
    };
    std::vector<Product> products;
    neighbours.fake(game::fn::mtx_mul, [&](uint8_t* m, recomp_context* x) {
        // The call's arguments are noted before the product is made, and the result is read from
        // the output address right after. The products lie in the look's own stack frame, so they
        // can't be read once the look has returned.
        const test::DeclaredCall d = neighbours.last(game::fn::mtx_mul);
        game::mtx_mul(m, x);
        products.push_back({d.address("a"), d.address("b"), d.address("out"), game::read_float_matrix(m, d.address("out"))});
    });
    test::watch_library_copies(neighbours);
    const vaddr t = data(12);
    for (const uint32_t additive : {0u, 1u}) {
        SCOPED_TRACE(additive ? "additive" : "blended");
        products.clear();
        write_f32(state + ls::yaw[0], 25.0f);
        write_f32(state + ls::pitch[0], -5.0f);
        write_u8(state + ls::blend[0], 6);
        write_matrix(joint_a, slanted);
        game::write_vec3(rdram, t, {60.0f, 30.0f, 80.0f});
        test::LengthSpy lengths(neighbours, game::fn::fast_vec3_length, game::fast_vec3_length);
        neighbours.clear_calls();
        call(game::char_look_apply, 1u, 0u, t, 0u, 1u, 0u, 0u, 3u, 0u, additive, 0u);
        ASSERT_EQ(products.size(), 2u);
        EXPECT_EQ(products[0].out, products[0].a) << "T = M1 x M2 in M1's slot";
        EXPECT_EQ(products[1].a, products[0].out) << "then T first";
        const auto copies = test::library_copies(neighbours, stack_top);
        if (additive != 0) {
            EXPECT_EQ(products[1].b, joint_a);
            EXPECT_EQ(products[1].out, joint_a) << "A = T x A in place";
            EXPECT_TRUE(lengths.seen().empty()) << "the additive form blends nothing";
            EXPECT_TRUE(copies.empty());
            continue;
        }
        EXPECT_EQ(products[1].b, joints) << "W = T x B";
        EXPECT_NE(products[1].out, joint_a) << "W is made apart from A";
        ASSERT_EQ(lengths.seen().size(), 6u);
        for (int row = 0; row < 3; row++) {
            EXPECT_TRUE(lengths.saw({rows[row][0], rows[row][1], rows[row][2]})) << "A's row " << row;
            const game::FloatMatrix& w = products[1].result;
            EXPECT_TRUE(lengths.saw({w.at(row, 0), w.at(row, 1), w.at(row, 2)})) << "W's row " << row;
        }
        EXPECT_EQ(copies, std::vector<std::string>{test::library_copy(joint_a, test::on_stack, 64)});
        EXPECT_EQ(read_f32(joint_a + 48), 4.0f) << "A's place kept";
        EXPECT_EQ(read_f32(joint_a + 56), 9.0f);
    }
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
    // The bit 0x100 marks the row that stands beyond the range and is not part of the return
    // value. In that row mode 2 still decides, so the search for another character is not run, but
    // the target is left empty: at 500 the character is past the 100 allowed.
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
    // Distances are kept squared: 200 gives 40000 and 5000 gives 25 million. The preferred type is
    // taken even past the reach. The move target wins over the nearer slot 2 because it counts as
    // distance 0; its slot number is used as it is, with 255 for none, unlike the owner fields,
    // which count from 1.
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
        // With force set neither the limit nor the direction matters, so slot 4 at -100 is simply
        // the nearest. The next call has a limit of 1000, so there the players-only switch alone
        // leaves the result empty.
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
    // Type 59 and a cutscene skip the first call but still count it, so that the calls after it
    // get the right channel. In the last row the head look is off while channel 0 still has an
    // angle: no target is chosen, but the look is applied with an empty one and so fades out.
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
        // A height is planted in the target before each row. In the row where the look fades out
        // it must have turned into the no-target marker, and this value shows that the hook wrote
        // it.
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
    // The table is read by the hook's counter: the first call swells joint 2, the second joint 3,
    // and a call with the counter at 5 joint 5.
    write_bytes(swell_joints, {2, 3, 0, 0, 0, 5});
    // Joint 2 turned and sheared, its last column not yet clear: the scale
    // widens its columns (the joint times the scale), not its rows.
    const float turned[16] = {0.75f, 0, -0.5f, 0.125f, 0.25f, 1, 0.5f, 0.375f, 0.5f, 0, 0.75f, 0.625f, 9.0f, 4.0f, -3.0f, 2.0f};
    for (uint32_t i = 0; i < 16; i++) write_f32(joints + 64 * 2 + 4 * i, turned[i]);
    auto diagonal = [&](uint32_t j) {
        return std::array<float, 4>{read_f32(joints + 64 * j), read_f32(joints + 64 * j + 20), read_f32(joints + 64 * j + 40),
                                    read_f32(joints + 64 * j + 48)};
    };
    write_u8(look_hook_counter, 0);
    call(game::joint_swell);
    std::array<float, 16> widened{};
    for (uint32_t i = 0; i < 16; i++) widened[i] = read_f32(joints + 64 * 2 + 4 * i);
    // A swell of 2 doubles columns 0 and 2 and leaves column 1, so the joint gets wider but not
    // taller. The fourth column is set to 0, 0, 0, 1, and the place (9, 4, -3) is not scaled with
    // the rest. Later joints get the inverse, 0.5.
    EXPECT_EQ(widened, (std::array<float, 16>{1.5f, 0, -1, 0, 0.5f, 1, 1, 0, 1, 0, 1.5f, 0, 9, 4, -3, 1}))
        << "wider on the first call, its place kept";
    EXPECT_EQ(read_u8(look_hook_counter), 1u);
    call(game::joint_swell);
    EXPECT_EQ(diagonal(3), (std::array<float, 4>{0.5f, 1, 0.5f, 0})) << "narrower on later ones";
    EXPECT_EQ(read_u8(look_hook_counter), 2u);

    // The combined hook looks as a first call and leaves the counter as it
    // was, plus the swell's.
    neighbours.fake(game::fn::char_look_apply);
    // The look must run as if it were the first call, on channel 0, although the counter stands at
    // 5. The swell reads the true 5 afterwards and picks joint 5, so the hook has to put the
    // counter back between the two.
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
    // Joint 1 takes its x and z from the two steering values and its height from the character's
    // position. Its turn is not checked here.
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
    // The list of object classes is filled with 0xFFFF so that the search finds no objects, and
    // the target can come from the look points alone.
    for (uint32_t k = 0; k < 8; k++) write_u32(look_object_classes + 4 * k, 0xFFFF);  // no object classes
    const vaddr table = data(20 * 5);
    struct Point {
        int16_t z;
        uint16_t flags;
        int16_t x_max, x_min;
    };
    // The character stands at x 0. The third point's range ends at exactly 0, so it is refused
    // although it is nearer than both usable ones. Of the two usable points, 300 and 250 away, the
    // last in the table must win.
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
    // The cursor only says where the scan begins. From 0, from the middle and from 9, past the
    // five points, the same point 4 has to be found and stored as the new cursor.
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

// Other sources of a target: an aiming player's aim point, the owner of
// the set-31 attachment while slot 0 plays animation 129, and the objects
// of the listed classes, nearest first.
TEST_F(Looks, TargetsFromTheAimAnAttachmentAndObjects) {
    using namespace game::look_data;
    namespace mi = game::model_instance;
    for (uint32_t k = 0; k < 8; k++) write_u32(look_object_classes + 4 * k, 0xFFFF);
    const vaddr out = data(12);
    const auto choose = [&] {
        call(game::look_target_choose, out, 1u, 0u, 0u, game::float_bits(90.0f), 256u, 0u);
        return game::read_vec3(rdram, out);
    };
    const vaddr camera = data(0x800);
    write_u32(camera + game::camera_record::mode_flags, aiming);
    game::write_vec3(rdram, camera + game::camera_record::aim_point, {11.0f, 22.0f, 33.0f});
    write_u32(c + cr::camera, camera);
    // Aiming decides by itself: in look state 2 the aim point is the target, and in state 0 there
    // is no target at all.
    for (auto [state, z] : {std::pair{2, 33.0f}, {0, none}}) {
        write_u16(camera + game::camera_record::aim_look_state, static_cast<uint16_t>(state));
        EXPECT_EQ(choose().z, z) << "aim look state " << state;
    }
    write_u32(c + cr::camera, 0);

    const vaddr other = owner(1, 9, 8, 11);
    write_f32(other + cr::pos[2], 400.0f);
    plant_model(21);
    const vaddr r = create(other, {.model = 21, .set = 31});
    ASSERT_NE(r, 0u);
    const vaddr inst = alloc(mi::size);
    for (uint32_t i = 0; i < mi::size; i += 4) write_u32(inst + i, 0);
    write_u32(r + ca::instance, inst);
    const vaddr fixed = data(64);
    // In an N64 fixed-point matrix the sixteen integer halves come first and the fractions after
    // them. Halfword 14 is the integer half of the last row's z, so this alone puts the joint at z
    // 300.
    write_u16(fixed + 2 * 14, 300);  // translation z 300 in the integer halves
    write_u32(inst + mi::joint_matrices[read_u8(game::frame_parity) & 1], fixed);
    write_u8(inst + mi::pose_ready, 1);
    write_u16(c + cr::anim_id, 129);
    struct Row {
        uint8_t life;
        uint16_t anim;
        uint8_t ready;
        float z;
    };
    // The joint's place, 300, is used while the owner's life state is 0; in state 5 the owner's
    // position, 400, takes over. Without a finished pose, or with slot 0 in another animation,
    // this source gives nothing.
    for (const Row& row : {Row{0, 129, 1, 300.0f}, Row{5, 129, 1, 400.0f}, Row{0, 129, 0, none}, Row{0, 128, 1, none}}) {
        SCOPED_TRACE(testing::Message() << "life " << int(row.life) << " anim " << row.anim << " ready " << int(row.ready));
        write_u8(other + cr::sub_kind, row.life);
        write_u16(c + cr::anim_id, row.anim);
        write_u8(inst + mi::pose_ready, row.ready);
        EXPECT_EQ(choose().z, row.z);
    }
    write_u32(other + cr::class_word, 0);
    write_u16(c + cr::anim_id, 0);

    // Objects: class 25 at +0x38 while +0x66 is 0, class 40 at +0x98.
    write_u32(look_object_classes, 25);
    write_u32(look_object_classes + 4, 40);
    write_f32(look_object_range, 1e8f);
    // Puts a new object at the head of the class's list, linked through the word at +8. The z is
    // the third float of the position, so it lies 8 bytes past the place named for each class:
    // 0x40 or 0xA0.
    const auto object = [&](uint32_t group, uint32_t cls, float z, uint16_t busy) {
        const vaddr o = data(0xB0);
        const vaddr head = game::object_list_head(group, cls);
        write_u32(o + 8, read_u32(head));
        write_u32(head, o);
        write_f32((cls == 25 ? o + 0x40 : o + 0xA0), z);
        write_u16(o + 0x66, busy);
        return o;
    };
    object(0, 25, 500.0f, 0);
    object(0, 25, 100.0f, 1);  // nearer, but busy
    const vaddr far = object(1, 40, 200.0f, 0);
    EXPECT_EQ(choose().z, 200.0f) << "the nearest object of either group";
    write_f32(far + 0xA0, 600.0f);
    EXPECT_EQ(choose().z, 500.0f);
    // The range is compared as a square. With 400 allowed, the idle objects at 500 and 600 are
    // both out, and the busy one at 100 still does not count.
    write_f32(look_object_range, 400.0f * 400.0f);
    EXPECT_EQ(choose().z, none) << "beyond the objects' range";
}

TEST_F(Looks, DirectionsBecomeYawAndPitch) {
    struct Row {
        float x, y, z;
        uint32_t axis;
        float yaw, pitch;
    };
    // The axis says which direction counts as straight ahead: +z for 0, +x for 1, -x for 2 and -y
    // for 3, each giving yaw 0 and pitch 0. Yaw 180 for (0, 0, -1) fixes the sign at the seam,
    // where -180 would mean the same direction.
    const Row rows[] = {{0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 90, 0}, {1, 0, 0, 1, 0, 0}, {0, 1, 1, 0, 0, 45}, {0, 0, -1, 0, 180, 0},
                        {-1, 0, 0, 0, -90, 0}, {0, -1, 0, 3, 0, 0}, {-1, 0, 0, 2, 0, 0}, {0, 0, 1, 2, 90, 0},
                        {-1, 1, 0, 2, 0, 45}};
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
    // The yaw goes half of the way left each time: 22.5 of 45, then 22.5 + 11.25 = 33.75. A
    // channel without an angle starts from 0, the animated pose, and not from the marker's value,
    // which would swing the joint wildly.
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
    // The way from -170 to 170 is 20 degrees across the seam. The old yaw is moved a full turn to
    // 190 first, so halving the way left gives 180 and not 0.
    apply({100.0f * std::sin(r), 0.0f, 100.0f * std::cos(r)}, 1);
    EXPECT_NEAR(read_f32(state + ls::yaw[0]), 180.0f, 1e-2) << "190 first, then half way to 170";
}

TEST_F(Looks, ACutsceneOverrideWinsForThatCall) {
    // The scene's routine writes yaw, pitch and roll through its first three arguments and returns
    // 1 to say that they count. The yaw of 30 is then taken at once, with no gain, even though the
    // call has no target at all.
    neighbours.fake(game::fn::scene_char_look_target, [](uint8_t* r, recomp_context* x) {
        game::write_f32(r, U32(x->r4), 30.0f);
        game::write_f32(r, U32(x->r5), 10.0f);
        game::write_f32(r, U32(x->r6), 20.0f);  // a roll about the forward axis
        x->r2 = 1;
    });
    write_u8(look_hook_counter, 1);
    apply({none, none, none}, 0);
    EXPECT_EQ(read_f32(state + ls::yaw[0]), 30.0f) << "whatever the gains";
    EXPECT_EQ(read_f32(state + ls::pitch[0]), 10.0f);
    EXPECT_EQ(read_u8(look_override_active), 1u);
    // The joint's forward axis turns by the yaw and rises by the pitch; the
    // roll turns its side axis about the forward one.
    const vaddr turned = read_u32(c + cr::joints) + 64;
    const float yaw = 30.0f * 3.14159265f / 180.0f, pitch = 10.0f * 3.14159265f / 180.0f, roll = 20.0f * 3.14159265f / 180.0f;
    EXPECT_NEAR(read_f32(turned + 32), std::sin(yaw) * std::cos(pitch), 1e-3);
    EXPECT_NEAR(read_f32(turned + 36), std::sin(pitch), 1e-3);
    EXPECT_NEAR(read_f32(turned + 40), std::cos(yaw) * std::cos(pitch), 1e-3);
    EXPECT_NEAR(read_f32(turned + 0), std::cos(roll) * std::cos(yaw) - std::sin(roll) * std::sin(pitch) * std::sin(yaw), 1e-3);
    EXPECT_NEAR(read_f32(turned + 4), std::sin(roll) * std::cos(pitch), 1e-3);
    EXPECT_NEAR(read_f32(turned + 8), -std::cos(roll) * std::sin(yaw) - std::sin(roll) * std::sin(pitch) * std::cos(yaw), 1e-3);
}

// The direction is measured from joint a's place (joint 3, at (10, 0, -5))
// in joint b's frame (joint 2).
TEST_F(Looks, APointExactlyAtTheLimitIsRejected) {
    game::write_vec3(rdram, read_u32(c + cr::joints) + 64 * 3 + 48, {10.0f, 0.0f, -5.0f});
    const auto [yaw, pitch] = angles(90, 0, 45, 0);
    (void)pitch;
    const vaddr out = data(12);
    const auto test = [&](float limit) {
        return call(game::char_look_at_point, 0u, 3u, 2u, game::float_bits(100.0f), game::float_bits(0.0f),
                    game::float_bits(40.0f), out, game::float_bits(limit), 0u, 0u);
    };
    // The point less joint 3's place is (90, 0, 45), the direction measured above. With that yaw
    // as the limit the point is refused, and with the next float above it is taken, so the test is
    // strictly less than.
    EXPECT_EQ(test(yaw), 0u);
    EXPECT_EQ(test(std::nextafter(yaw, 1000.0f)), 1u);
    EXPECT_EQ(read_f32(out), 100.0f);
    write_u32(c + cr::joints, 0);
    // Without matrices there is nothing to measure from, and even a limit of 180 does not let the
    // point through. With force set it is accepted although the limit is 0.
    EXPECT_EQ(test(180.0f), 0u) << "no matrices: only forced points";
    EXPECT_EQ(call(game::char_look_at_point, 0u, 1u, 0u, 0u, 0u, 0u, out, 0u, 1u, 0u), 1u);
}

TEST_F(Looks, HeadPointsWithoutMatricesStandOnTheHeight) {
    write_u32(c + cr::joints, 0);
    write_s16(c + cr::bounds_height, 30);  // a height of 180
    call(game::char_head_points_update, c);
    // Without matrices the head is put at seven eighths of the height, 157.5, cut to 157. The type
    // has no info record here, so both the eye point and the top of the head get the same number.
    EXPECT_EQ(read_s16(c + cr::eye_point[1]), 157) << "7/8 of 180, truncated";
    EXPECT_EQ(read_s16(c + cr::head_top_y), 157) << "no type info: no head offset";
}

// Each offset is the head joint's row over its length, then times the
// offset: the rows are lengths where r x (L / l) falls just short of the
// whole number that (r / l) x L reaches, so a reordered formula truncates
// one lower. The second case has a zero-length row and a zero offset.
TEST_F(Looks, HeadPointsFromTheHeadJointsRowsOverTheirLengths) {
    namespace ti = game::char_type_info;
    struct Case {
        const char* name;
        float rows[4][3];  // side, up, forward axes, then the position
        float scale;
        uint8_t side;
        int16_t up;
        int8_t forward;
        int8_t dir[3];
        int16_t head[3], top, side_a[3], side_b[3];
    };
    // In the first case the forward offset 127 takes z from 5 to 132, up 15 takes the height from
    // -2 to 13, and the sides lie 30 either way of x 3. In the second, -40 by the scale 1.5 moves
    // x from -1 to -61, while the direction itself stays +127; the zero side row leaves both side
    // points on the head.
    const Case cases[] = {
        {"axis-aligned rows", {{0.900000095f, 0, 0}, {0, 1.20000005f, 0}, {0, 0, 0.500358403f}, {3, -2, 5}}, 1.0f, 30, 15, 127,
         {0, 0, 127}, {3, -2, 132}, 13, {33, 13, 132}, {-27, 13, 132}},
        {"a zero row and a zero offset", {{0, 0, 0}, {0, 0.75f, 0}, {1.20000005f, 0, 0}, {-1, 4, 6}}, 1.5f, 20, 0, -40,
         {127, 0, 0}, {-61, 4, 6}, 4, {-61, 4, 6}, {-61, 4, 6}},
    };
    plant_type(10, 8);
    const vaddr info = data(0x40);
    write_u32(game::character_data::char_type_info + 4 * 10, info);
    // The type's info names joint 5 as the head, so the matrix of that joint is the one each case
    // overwrites.
    write_u8(info + ti::look_joint, 5);
    const vaddr head = read_u32(c + cr::joints) + 64 * 5;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        game::FloatMatrix j = identity();
        for (int r = 0; r < 4; r++) {
            for (int i = 0; i < 3; i++) j.at(r, i) = k.rows[r][i];
        }
        write_matrix(head, j);
        write_f32(c + cr::scale_y, k.scale);
        write_u8(info + ti::head_side, k.side);
        write_u16(info + ti::head_up, static_cast<uint16_t>(k.up));
        write_u8(info + ti::head_forward, static_cast<uint8_t>(k.forward));
        call(game::char_head_points_update, c);
        for (uint32_t i = 0; i < 3; i++) {
            EXPECT_EQ(static_cast<int8_t>(read_u8(c + cr::head_dir[i])), k.dir[i]) << i;
            EXPECT_EQ(read_s16(c + cr::eye_point[i]), k.head[i]) << i;
            EXPECT_EQ(read_s16(c + cr::head_side_a[i]), k.side_a[i]) << i;
            EXPECT_EQ(read_s16(c + cr::head_side_b[i]), k.side_b[i]) << i;
        }
        EXPECT_EQ(read_s16(c + cr::head_top_y), k.top);
    }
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
        // After the first call channel 0 has an angle, after the second channels 0 and 1, after
        // the third all three. The counter therefore has to start at 0 in each frame, or the looks
        // of two joints would land on the wrong channels.
        for (uint32_t ch = 0; ch < 3; ch++) EXPECT_EQ(read_f32(state + ls::yaw[ch]) != none, ch <= call_no) << "channel " << ch;
        EXPECT_EQ(read_f32(look_target + 8), 200.0f) << "the target is chosen on the first call only";
        // The other character is moved after each call. A target that still reads 200 in the calls
        // after the first shows that they use the stored one and do not search again.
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

// The per-type rows over three hook calls: the choice on the first call
// (and on the second where the row chooses again) with its limit from the
// record before the clamp's, and each call's look with its channel.
TEST_F(Looks, PerTypeRowsOverThreeCalls) {
    // Each limits record gets a sum of its own: yaw 10 n plus margin n is 11 n. The limit handed
    // to the choice then says which record it was taken from; a row that clamps with record 2 must
    // search with 11.
    for (uint32_t n = 0; n < 13; n++) {
        write_f32(look_limits + 24 * n, 10.0f * static_cast<float>(n));  // yaw_max
        write_f32(look_limits + 24 * n + 16, static_cast<float>(n));     // yaw_margin: the limit is 11 n
    }
    neighbours.fake(game::fn::char_look_apply);
    float best = 0.0f;  // as the choice saw it: the word lies in the caller's frame
    neighbours.fake(game::fn::look_target_choose_char, [&](uint8_t* m, recomp_context* x) {
        game::write_vec3(m, U32(x->r4), {1.0f, 2.0f, 3.0f});
        best = read_f32(neighbours.last(game::fn::look_target_choose_char).address("best"));
    });
    struct Apply {
        uint32_t a, b, limits = 2, speed = 1, mask = 3, unlimited = 0, additive = 0, axis = 0;
    };
    struct Choose {
        uint32_t preferred = 256, players = 0, fixed = 0;
        float y = 2.0f;  // the chosen target's y with the row's offset
    };
    struct Row {
        std::vector<uint8_t> types;
        uint16_t anim;
        Apply calls[3];
        Choose first;
        bool second_chooses = false;
        Choose second = {};
        bool second_none = false;  // the second call looks at nothing
    };
    // A row lists joint A and B for each of the three calls, then what departs from the usual:
    // limits 2, speed 1, mask 3, no type preferred (256 is past what a type byte holds). Type 123
    // chooses afresh on its second call in two animations, once with the height lowered by 165: 2
    // - 165 = -163.
    const Row rows[] = {
        {{5, 173, 174, 175}, 0, {{1, 0, 2, 2}, {16, 1}, {16, 1}}, {}},
        {{12, 22, 34, 52, 88, 91, 94, 105, 118, 125, 135, 151, 162, 164, 179, 181}, 0, {{4, 3}, {4, 3}, {4, 3}}, {}},
        {{17, 20, 134, 153}, 0, {{4, 3, 2, 10}, {5, 4}, {5, 4}}, {}},
        {{18}, 0, {{1, 0, 8, 1, 2}, {3, 0, 8, 1, 2}, {5, 0, 8, 1, 2}}, {256, 1, 1}},
        {{32, 41, 140, 147}, 0, {{2, 1}, {2, 1}, {2, 1}}, {}},
        {{33}, 0, {{25, 24}, {25, 24}, {25, 24}}, {}},
        {{40}, 0, {{2, 0, 2, 4, 1, 1, 1}, {3, 2, 2, 4, 2, 1, 1}, {3, 2, 2, 4, 2, 1, 1}}, {}},
        {{43}, 0, {{1, 0, 3, 3, 1, 1}, {1, 0, 3, 3, 1, 1}, {1, 0, 3, 3, 1, 1}}, {256, 1}},
        {{45}, 0, {{5, 4}, {5, 4}, {5, 4}}, {256, 1}},
        {{49}, 0, {{5, 4}, {5, 4}, {5, 4}}, {}},
        {{54}, 0, {{4, 3, 4}, {4, 3, 4}, {4, 3, 4}}, {}},
        {{58, 61}, 0, {{5, 4, 5}, {5, 4, 5}, {5, 4, 5}}, {}},
        {{68}, 0, {{3, 3}, {3, 3}, {3, 3}}, {}},
        {{71, 74}, 0, {{1, 0, 2, 1, 1, 1}, {1, 0, 2, 1, 1, 1}, {1, 0, 2, 1, 1, 1}}, {}},
        {{75}, 0, {{43, 4, 2, 6}, {44, 4}, {44, 4}}, {256, 1, 1}},
        {{80, 154, 155}, 0, {{13, 2}, {13, 2}, {13, 2}}, {}},
        {{83, 165}, 0, {{5, 0, 7}, {5, 0, 7}, {5, 0, 7}}, {}},
        {{84}, 0, {{29, 28}, {29, 28}, {29, 28}}, {256, 1}},
        {{90, 95, 116, 122, 141}, 0, {{3, 2}, {3, 2}, {3, 2}}, {}},
        {{108}, 0, {{17, 16}, {17, 16}, {17, 16}}, {}},
        {{121}, 0, {{27, 26}, {27, 26}, {27, 26}}, {}},
        {{123}, 7, {{3, 2}, {22, 22, 10, 7, 3, 0, 0, 2}, {26, 26, 10, 7, 3, 0, 0, 1}}, {256, 0, 1}, true, {256, 1, 1, -163.0f}},
        {{123}, 20, {{3, 2}, {22, 22, 11, 9, 3, 0, 0, 2}, {26, 26, 11, 9, 3, 0, 0, 1}}, {256, 0, 1}, true, {126, 0, 1}},
        {{123}, 5, {{3, 2}, {22, 22, 10, 7, 3, 0, 0, 2}, {26, 26, 10, 7, 3, 0, 0, 1}}, {256, 0, 1}, false, {}, true},
        {{124}, 0, {{1, 0, 2, 1, 3, 0, 0, 3}, {1, 0, 2, 1, 3, 0, 0, 3}, {1, 0, 2, 1, 3, 0, 0, 3}}, {256, 1}},
        {{130}, 0, {{12, 1}, {12, 1}, {12, 1}}, {}},
        {{138}, 0, {{4, 0, 12, 1, 2}, {4, 0, 12, 1, 2}, {4, 0, 12, 1, 2}}, {256, 0, 0, -98.0f}},
        {{139}, 0, {{33, 32}, {33, 32}, {33, 32}}, {}},
    };
    const auto check_choice = [&](const Choose& want, const Apply& look) {
        const auto chosen = neighbours.calls_to(game::fn::look_target_choose_char);
        ASSERT_EQ(chosen.size(), 1u);
        EXPECT_EQ(chosen[0].address("out"), look_target);
        EXPECT_EQ(chosen[0].words({"joint_a", "joint_b", "slot", "preferred", "force", "players_only", "fixed_range", "axis"}),
                  (std::vector<uint32_t>{look.a, look.b, 0, want.preferred, look.unlimited, want.players, want.fixed, look.axis}));
        EXPECT_EQ(chosen[0].f32("limit"), 11.0f * static_cast<float>(look.limits - 1));
        EXPECT_EQ(best, 1e9f) << "the best distance starts at the constant";
        EXPECT_EQ(read_f32(look_target + 4), want.y);
    };
    for (const Row& row : rows) {
        for (uint8_t type : row.types) {
            SCOPED_TRACE(testing::Message() << "type " << int(type) << " anim " << row.anim);
            write_u8(c + cr::type, type);
            write_u16(c + cr::anim_id, row.anim);
            write_u8(look_hook_counter, 0);
            for (uint32_t n = 0; n < 3; n++) {
                SCOPED_TRACE(testing::Message() << "call " << n);
                neighbours.clear_calls();
                game::write_vec3(rdram, look_target, {7.0f, 8.0f, 9.0f});
                call(game::func_15036F34);
                const Apply& look = row.calls[n];
                if (n == 0) {
                    check_choice(row.first, look);
                } else if (n == 1 && row.second_chooses) {
                    check_choice(row.second, look);
                } else {
                    EXPECT_EQ(neighbours.count(game::fn::look_target_choose_char), 0u) << "the first call's target stays";
                    // For type 123 in animation 5 the calls after the first look at nothing. The
                    // check covers the third call as well as the second, since the target has been
                    // planted again in between.
                    EXPECT_EQ(read_f32(look_target), n >= 1 && row.second_none ? none : 7.0f);
                }
                const auto looks = neighbours.calls_to(game::fn::char_look_apply);
                ASSERT_EQ(looks.size(), 1u);
                EXPECT_EQ(looks[0].words({"joint_a", "joint_b", "slot", "limits", "speed", "channel", "mask", "no_clamp",
                                          "additive", "axis"}),
                          (std::vector<uint32_t>{look.a, look.b, 0, look.limits, look.speed, n, look.mask, look.unlimited,
                                                 look.additive, look.axis}));
                EXPECT_EQ(looks[0].address("target"), look_target);
                EXPECT_EQ(read_u8(look_hook_counter), n + 1);
            }
        }
    }

    // Types without a row, and type 138 in a match or tethered, do nothing
    // and are not counted.
    for (auto [type, match, tether] : {std::tuple{4, 0, 0u}, {182, 0, 0u}, {10, 0, 0u}, {138, 1, 0u}, {138, 0, 1u}}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        neighbours.clear_calls();
        write_u8(c + cr::type, static_cast<uint8_t>(type));
        write_u8(game::character_frame::multiplayer_active, static_cast<uint8_t>(match));
        write_u32(c + cr::tether, tether);
        write_u8(look_hook_counter, 0);
        call(game::func_15036F34);
        EXPECT_EQ(read_u8(look_hook_counter), 0u);
        EXPECT_EQ(neighbours.count(game::fn::char_look_apply), 0u);
    }
    write_u8(game::character_frame::multiplayer_active, 0);
    write_u32(c + cr::tether, 0);
    write_u8(c + cr::type, 10);
}

// A joint turned to face the camera's eye, with the character's scale put
// back on its columns.
TEST_F(Looks, AJointFacesTheCamera) {
    const vaddr joints = read_u32(c + cr::joints);
    const vaddr m = joints + 64 * 3;
    game::FloatMatrix planted{};
    for (int i = 0; i < 16; i++) planted.m[i] = static_cast<float>(i + 1);
    planted.at(3, 0) = 1.0f;
    planted.at(3, 1) = 2.0f;
    planted.at(3, 2) = 3.0f;
    write_matrix(m, planted);
    const vaddr cameras = read_u32(game::camera_records);
    game::write_vec3(rdram, cameras + game::camera_record::eye, {11.0f, 22.0f, 33.0f});
    write_f32(c + cr::scale_x, 2.0f);
    write_f32(c + cr::scale_y, 3.0f);
    // The look-at routine does nothing here, so the planted matrix stays and the scaling after it
    // can be seen on known numbers. The first and third columns take the horizontal scale, 2, the
    // second the vertical one, 3, and the fourth is left.
    neighbours.fake(game::fn::mtx_look_at_unguarded);
    call(game::char_joint_face_camera, 0u, 3u);
    const auto looked = neighbours.calls_to(game::fn::mtx_look_at_unguarded);
    ASSERT_EQ(looked.size(), 1u);
    EXPECT_EQ(looked[0].address("m"), m);
    // d = (10, 20, 30); a = (-30, 0, 10); up = d x a.
    const std::pair<const char*, float> words[] = {{"eye_x", 1},    {"eye_y", 2},     {"eye_z", 3},   {"target_x", -9},
                                                   {"target_y", -18}, {"target_z", -27}, {"up_x", 200}, {"up_y", -1000},
                                                   {"up_z", 600}};
    for (auto [name, value] : words) EXPECT_EQ(looked[0].f32(name), value) << name;
    const game::FloatMatrix after = read_matrix(m);
    for (int row = 0; row < 3; row++) {
        EXPECT_EQ(after.at(row, 0), planted.at(row, 0) * 2.0f);
        EXPECT_EQ(after.at(row, 1), planted.at(row, 1) * 3.0f);
        EXPECT_EQ(after.at(row, 2), planted.at(row, 2) * 2.0f);
        EXPECT_EQ(after.at(row, 3), planted.at(row, 3));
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
    // The eyes take their sideways offsets with opposite signs, so the same look sends eye 1 to +6
    // and eye 0 to -6. Eye 1 gets there at once from 0; eye 0 comes from 8 and has 14 to go, so it
    // needs a second call.
    EXPECT_EQ(s(0), 0) << "8 on its way from 8 to -6";
    EXPECT_EQ(neighbours.last(game::fn::scene_char_look_angles).words({"n", "slot"}), (std::vector<uint32_t>{2, 0}))
        << "the scene's angles asked for the character's slot in scene 0";
    call(game::func_1503A830, c);
    EXPECT_EQ(s(0), -6);
    write_u8(c + cr::type, 77);
    far_point({0, 0, 1000});
    call(game::func_1503A830, c);
    // Type 77 has no eyes to move. Its offsets must be left where they are, with no centring even
    // though the target is now straight ahead.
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

// The eyes of a type-0 character (slot 2, joint 12 of 16) with ranges of
// their own on each side: sideways -30 and 60, up 24, down -12.
class Eyes : public Looks {
protected:
    void SetUp() override {
        Looks::SetUp();
        c = owner(2, 7, 16);
        const vaddr info = data(0x40);
        write_u32(game::character_data::char_type_info + 4 * 0, info);
        // The four ranges all differ, so an eye that used the other side's range, or up for down,
        // would come to rest at another number.
        const int8_t ranges[4] = {-30, 60, 24, -12};
        for (uint32_t i = 0; i < 4; i++) write_u8(info + 0x2C + i, static_cast<uint8_t>(ranges[i]));
        write_u8(c + cr::type, 0);
        // The far point is set to no target, so without a motion or another source the eyes just
        // centre by 4 a frame. A test that wants a look has to write the far point itself.
        game::write_vec3(rdram, look_far_point, {none, none, none});
    }

public:
    // These two structs are public so that the stream operators after the class can name them.
    // With those operators and the comparison, a failed check prints the values rather than raw
    // bytes.
    struct Offsets {
        int16_t s0, t0, s1, t1;
        bool operator==(const Offsets&) const = default;
    };
    void offsets(const Offsets& o) {
        write_s16(c + cr::tex_scroll_s[0], o.s0);
        write_s16(c + cr::tex_scroll_t[0], o.t0);
        write_s16(c + cr::tex_scroll_s[1], o.s1);
        write_s16(c + cr::tex_scroll_t[1], o.t1);
    }
    Offsets offsets() {
        return {read_s16(c + cr::tex_scroll_s[0]), read_s16(c + cr::tex_scroll_t[0]), read_s16(c + cr::tex_scroll_s[1]),
                read_s16(c + cr::tex_scroll_t[1])};
    }
    // The state of a timed motion as it lies in the character: the mode, a word whose meaning
    // depends on the mode, the ticks left, and the four offsets the motion itself added last.
    // Those are needed to take the old share off again before the new one goes on.
    struct Motion {
        uint8_t mode;
        uint16_t param, timer;
        int8_t bytes[4];
        bool operator==(const Motion&) const = default;
    };

protected:
    void motion(const Motion& m) {
        write_u8(c + cr::look_texture_mode, m.mode);
        write_u16(c + cr::spawn_kind, m.param);
        write_u16(c + cr::look_time, m.timer);
        for (uint32_t i = 0; i < 4; i++) write_u8(c + cr::look_offsets[i], static_cast<uint8_t>(m.bytes[i]));
    }
    Motion motion() {
        Motion m{read_u8(c + cr::look_texture_mode), read_u16(c + cr::spawn_kind), read_u16(c + cr::look_time), {}};
        for (uint32_t i = 0; i < 4; i++) m.bytes[i] = static_cast<int8_t>(read_u8(c + cr::look_offsets[i]));
        return m;
    }
};

std::ostream& operator<<(std::ostream& o, const Eyes::Offsets& v) {
    return o << "s " << v.s0 << "," << v.s1 << " t " << v.t0 << "," << v.t1;
}
std::ostream& operator<<(std::ostream& o, const Eyes::Motion& m) {
    return o << "mode " << int(m.mode) << " param 0x" << std::hex << m.param << std::dec << " timer " << m.timer << " bytes "
             << int(m.bytes[0]) << "," << int(m.bytes[1]) << "," << int(m.bytes[2]) << "," << int(m.bytes[3]);
}

// The timed motions over one frame: the motion's state after it and the
// offsets it leaves, with no look target (the eyes centre by 8 a frame
// while a motion runs).
TEST_F(Eyes, TimedMotions) {
    namespace ps = game::player_state;
    write_f32(texture_s_factor, 10.0f);
    write_f32(texture_t_factor, 2.0f);
    neighbours.fake(game::fn::rand_u32, 47u);
    const vaddr p = data(ps::size);
    write_u32(c + cr::player_state, p);
    // A circle's angle is a byte, 256 steps to the turn, and the result is cut towards 0 into a
    // signed byte. The mask matters in the second row, where 0xFF + 24 goes past one turn.
    const auto circle = [](int32_t angle, float r) {
        const float a = static_cast<float>(angle & 0xFF) * 2.0f * 3.14159265f / 256.0f;
        return std::pair{static_cast<int8_t>(std::trunc(std::sin(a) * r)), static_cast<int8_t>(std::trunc(std::cos(a) * r))};
    };
    // A tick adds 3 to the low phase and takes 4 from the high one. Below 30 ticks left the radius
    // is half of 11. The first row has 2 ticks, so 0x20 becomes 0x26 and 0x10 becomes 0x08.
    const auto [a1s, a1c] = circle(0x20 + 6, 5.5f);
    const auto [h1s, h1c] = circle(0x10 - 8, 5.5f);
    const auto [a2s, a2c] = circle(0xFF + 24, 11.0f);
    const auto [h2s, h2c] = circle(0x50 - 32, 11.0f);
    const auto [a3s, a3c] = circle(0x20 + 90, 11.0f);
    const auto [h3s, h3c] = circle(0x10 - 120, 11.0f);
    struct Row {
        const char* what;
        uint32_t ticks;
        uint16_t anim;
        uint8_t held;
        Motion before;
        Offsets start;
        Motion after;
        Offsets end;
    };
    // First row, s0: 10 less the old byte 1 is 9, centring takes 8, and the new byte goes on top
    // of the 1 left. Second row: 0xFF + 24 = 0x117 is added whole, so its carry lifts 0x30 to
    // 0x31. A shake sinks by 1 a tick and rises by 3, and turns only when it passes 20 either way.
    // A timer of 0xFFFF is not counted down.
    const Row rows[] = {
        {"a circle below 30 ticks at half size", 2, 0, 0, {0, 0x1020, 15, {1, 2, 3, 4}}, {10, 30, 20, 40},
         {0, 0x0826, 13, {a1s, a1c, h1s, h1c}}, {int16_t(1 + a1s), int16_t(20 + a1c), int16_t(9 + h1s), int16_t(28 + h1c)}},
        {"a circle's low phase is not cut to a byte", 8, 0, 0, {0, 0x50FF, 30, {0, 0, 0, 0}}, {0, 0, 0, 0},
         {0, 0x3117, 22, {a2s, a2c, h2s, h2c}}, {a2s, a2c, h2s, h2c}},
        {"a roll starts with a random second t", 2, 0, 0, {1, 0, 12, {5, 6, 7, 8}}, {50, 50, 50, 50},
         {1, 1, 10, {0, 9, 0, 18}}, {0, 9, 0, 18}},
        {"a long roll moves by 30 and wraps its bytes", 2, 0, 0, {1, 1, 200, {5, 120, 7, 8}}, {0, 0, 0, 0},
         {1, 1, 198, {0, -106, 0, 38}}, {0, -106, 0, 38}},
        {"a shake turns back below -20", 3, 38, 0, {4, 0, 50, {-18, 5, 5, 5}}, {0, 0, 0, 0},
         {4, 1, 47, {-20, 0, -20, 0}}, {-20, 0, -20, 0}},
        {"a shake turns back above 20", 3, 38, 0, {4, 1, 50, {15, 0, 15, 0}}, {0, 0, 0, 0},
         {4, 0, 47, {20, 0, 20, 0}}, {20, 0, 20, 0}},
        {"a shake on its way down", 3, 38, 0, {4, 0, 50, {0, 0, 0, 0}}, {0, 0, 0, 0}, {4, 0, 47, {-3, 0, -3, 0}}, {-3, 0, -3, 0}},
        {"a shake reaching -20 goes on down", 3, 38, 0, {4, 0, 50, {-17, 0, 0, 0}}, {0, 0, 0, 0},
         {4, 0, 47, {-20, 0, -20, 0}}, {-20, 0, -20, 0}},
        {"a shake reaching 20 goes on up", 1, 38, 0, {4, 1, 50, {17, 0, 0, 0}}, {0, 0, 0, 0},
         {4, 1, 49, {20, 0, 20, 0}}, {20, 0, 20, 0}},
        {"a shake ends out of animation 38", 3, 39, 0, {4, 0, 50, {9, 9, 9, 9}}, {20, 20, 20, 20},
         {4, 0, 0, {9, 9, 9, 9}}, {16, 16, 16, 16}},
        {"fixed offsets scaled, neither clamped nor mirrored", 2, 0, 0, {5, 0, 0xFFFF, {6, 3, -4, 5}}, {-50, 0, 75, 0},
         {5, 0, 0xFFFF, {6, 3, -4, 5}}, {-53, 8, 80, 4}},
        {"a held item 42 looks up, each eye 6 degrees its own way", 2, 0, 42, {6, 0, 40, {0, 0, 0, 0}}, {0, 0, 0, 0},
         {6, 0, 38, {0, 0, 0, 0}}, {4, 8, -4, 8}},
        {"without it the pose ends once t is back", 2, 0, 0, {6, 0, 40, {0, 0, 0, 0}}, {0, 0, 0, 0},
         {0, 0, 38, {0, 0, 0, 0}}, {0, 0, 0, 0}},
        {"but not before", 2, 0, 0, {6, 0, 40, {0, 0, 0, 0}}, {0, 5, 0, 0}, {6, 0, 38, {0, 0, 0, 0}}, {0, 0, 0, 0}},
        {"a circle's last frame adds no bytes", 30, 0, 0, {0, 0x1020, 30, {1, 2, 3, 4}}, {10, 30, 20, 40},
         {0, 0x987A, 0, {a3s, a3c, h3s, h3c}}, {1, 20, 9, 28}},
        {"an unknown mode only counts down", 5, 0, 0, {9, 7, 3, {1, 2, 3, 4}}, {20, 20, 20, 20},
         {9, 7, 0, {1, 2, 3, 4}}, {12, 12, 12, 12}},
        {"no motion clears the parameter and bytes", 2, 0, 0, {4, 7, 0, {1, 2, 3, 4}}, {10, 10, 10, 10},
         {4, 0, 0, {0, 0, 0, 0}}, {6, 6, 6, 6}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The ticks drive the timer, the circle's phases and the shake, but the centring is 8 a
        // call whatever the ticks are: the unknown mode goes from 20 to 12 in a call of 5 ticks.
        write_u32(game::character_frame::frame_ticks, row.ticks);
        write_u16(c + cr::anim_id, row.anim);
        write_u8(p + ps::action_kind, row.held);
        motion(row.before);
        offsets(row.start);
        call(game::func_1503A830, c);
        EXPECT_EQ(motion(), row.after);
        EXPECT_EQ(offsets(), row.end);
    }
    EXPECT_EQ(neighbours.count(game::fn::rand_u32), 1u) << "once, when the roll starts";
}

// Modes 2 and 3 move the look target: to joint 2 of the eye attachment's
// instance (which also lets a blocked look go on, the target not being the
// character's own), or to one of the character's joints.
TEST_F(Eyes, TargetsOfAnAttachmentOrAJoint) {
    write_u32(game::character_frame::frame_ticks, 1);
    // Writes a place in the N64's fixed-point form: the integer half of each number in the first
    // 32 bytes, the fraction 32 bytes further on. Elements 12 to 14 are the last row, the place.
    const auto fixed_at = [&](vaddr m, float x, float y, float z) {
        const float v[3] = {x, y, z};
        for (uint32_t i = 0; i < 3; i++) {
            const auto w = static_cast<uint32_t>(static_cast<int32_t>(v[i] * 65536.0f));
            write_u16(m + 2 * (12 + i), static_cast<uint16_t>(w >> 16));
            write_u16(m + 32 + 2 * (12 + i), static_cast<uint16_t>(w));
        }
    };
    plant_model(21);
    const vaddr r = create(c, {.model = 21, .set = 43});
    ASSERT_NE(r, 0u);
    const vaddr inst = alloc(game::model_instance::size);
    for (uint32_t i = 0; i < game::model_instance::size; i += 4) write_u32(inst + i, 0);
    write_u32(r + game::char_attachment::instance, inst);
    const vaddr buffer = data(64 * 3);
    // 0x80 is the third matrix, joint 2. From there the target is about 63 degrees to the side,
    // past the 45 the eyes can follow, so they go to the ends of their ranges. The offsets start 2
    // short of them, within the 8 that one call can move.
    fixed_at(buffer + 0x80, 2000.0f, 0.0f, 1000.0f);  // past 45 degrees to the side
    write_u32(inst + game::model_instance::joint_matrices[read_u8(game::frame_parity) & 1], buffer);
    write_u8(c + cr::look_flags, game::look_data::blocked);
    motion({2, 0, 40, {0, 0, 0, 0}});
    offsets({28, 0, 58, 0});
    call(game::func_1503A830, c);
    EXPECT_EQ(read_f32(look_target), 2000.0f);
    EXPECT_EQ(offsets(), (Offsets{30, 0, 60, 0})) << "the whole range, blocked or not";
    // Without the matrix buffer the look falls back to the character's own, which is blocked, so
    // the eyes centre by 8: 28 to 20 and 58 to 50.
    write_u32(inst + game::model_instance::joint_matrices[read_u8(game::frame_parity) & 1], 0);
    offsets({28, 0, 58, 0});
    call(game::func_1503A830, c);
    EXPECT_EQ(offsets(), (Offsets{20, 0, 50, 0})) << "no buffer: the character's own look, blocked";
    write_u8(c + cr::look_flags, 0);

    const vaddr m = read_u32(c + cr::joints);
    game::write_vec3(rdram, m + 64 * 5 + 48, {11.0f, 22.0f, 33.0f});
    // The parameter is the joint whose place becomes the target, and 0xFFFF stands for no joint
    // and clears the target. The eyes themselves keep centring in both cases, because the motion
    // is still running.
    for (auto [param, x] : {std::pair{5, 11.0f}, {0xFFFF, none}}) {
        motion({3, static_cast<uint16_t>(param), 40, {0, 0, 0, 0}});
        offsets({28, 0, 58, 0});
        call(game::func_1503A830, c);
        EXPECT_EQ(read_f32(look_target), x) << param;
        EXPECT_EQ(offsets(), (Offsets{20, 0, 50, 0})) << "no look while it runs";
    }
}

// With no motion the eyes follow the look: a blocked look centres them, an
// override's angles win once, the scene's angles replace the mirrored pair,
// and the searched types choose their target from their own joint.
TEST_F(Eyes, LookSources) {
    write_u32(game::character_frame::frame_ticks, 1);
    game::write_vec3(rdram, look_far_point, {1000.0f, 0.0f, 1000.0f});
    write_u8(c + cr::look_flags, game::look_data::blocked);
    offsets({-4, 3, 5, 3});
    call(game::func_1503A830, c);
    EXPECT_EQ(offsets(), (Offsets{0, 0, 0, 0})) << "blocked: straight ahead";
    write_u8(c + cr::look_flags, 0);
    // A target on the other side swaps the ranges of the two eyes: eye 0 now goes to -60 and eye 1
    // to -30. A yaw taken as 297 degrees instead of -63 would be clamped to the wrong end.
    game::write_vec3(rdram, look_far_point, {-2000.0f, 0.0f, 1000.0f});
    offsets({-58, 0, -28, 0});
    call(game::func_1503A830, c);
    EXPECT_EQ(offsets(), (Offsets{-60, 0, -30, 0})) << "to the other side: -45 degrees, not 315";

    write_u8(look_override_active, 1);
    write_f32(look_override_angles, 30.0f);
    write_f32(look_override_angles + 4, -20.0f);
    // Yaw 30 of 45 gives 20 on eye 0's range of 30 and 40 on eye 1's of 60. Pitch is held at -15
    // on the way down and so gives the full -12. The offsets start 2 away, so one call is enough
    // to reach them.
    offsets({18, -10, 38, -10});
    call(game::func_1503A830, c);
    EXPECT_EQ(offsets(), (Offsets{20, -12, 40, -12})) << "yaw 30 and pitch -20, clamped to -15, on both eyes";
    EXPECT_EQ(read_u8(look_override_active), 0u) << "once";

    // The scene's routine fills two yaws and two pitches, a pair for each eye, and returns 1. Eye
    // 1 takes the first of each pair: 10 x 60 / 45 = 13 and 5 x 24 / 30 = 4. Eye 0 takes the
    // second.
    neighbours.fake(game::fn::scene_char_look_angles, [](uint8_t* m, recomp_context* x) {
        const vaddr yaw = U32(x->r4), pitch = U32(x->r5);
        game::write_f32(m, yaw, 10.0f);
        game::write_f32(m, yaw + 4, -20.0f);
        game::write_f32(m, pitch, 5.0f);
        game::write_f32(m, pitch + 4, -10.0f);
        x->r2 = 1;
    });
    game::write_vec3(rdram, look_far_point, {none, none, none});  // 4 a frame, until the scene's angles
    offsets({-30, 5, 10, 5});
    call(game::func_1503A830, c);
    // s0 from yaw[1]: -(-20 x 60 / -45), t0 from pitch[1]: -10 x -12 / -15,
    // reached at 8 a frame.
    EXPECT_EQ(offsets(), (Offsets{-26, -3, 13, 4})) << "each eye its own angles";
    // A shake ending this frame gives way to the scene's angles too.
    write_u16(c + cr::anim_id, 38);
    motion({4, 0, 1, {5, 5, 5, 5}});
    offsets({-30, 5, 10, 5});
    call(game::func_1503A830, c);
    EXPECT_EQ(offsets(), (Offsets{-26, -3, 13, 4}));
    write_u16(c + cr::anim_id, 0);
    neighbours.fake(game::fn::scene_char_look_angles, [](uint8_t*, recomp_context* x) { x->r2 = 0; });

    neighbours.fake(game::fn::look_target_choose);
    offsets({1, 2, 3, 4});
    for (auto [type, joint, preferred] : {std::tuple{21, 3, 256}, {30, 2, 34}, {154, 13, 256}}) {
        // The info record is taken away first, so the type has no ranges to turn an angle into an
        // offset. The target must still be chosen, as looks elsewhere use it, but the four offsets
        // must stay.
        write_u32(game::character_data::char_type_info + 4 * type, 0);
        write_u8(c + cr::type, static_cast<uint8_t>(type));
        call(game::func_1503A830, c);
        EXPECT_EQ(offsets(), (Offsets{1, 2, 3, 4})) << "a type without its info record keeps its offsets";
        const auto chosen = neighbours.calls_to(game::fn::look_target_choose);
        ASSERT_FALSE(chosen.empty());
        EXPECT_EQ(chosen.back().address("out"), look_target);
        EXPECT_EQ(chosen.back().words({"joint_a", "joint_b", "slot", "preferred", "axis"}),
                  (std::vector<uint32_t>{U32(joint), U32(joint), 2, U32(preferred), 0}));
        EXPECT_EQ(chosen.back().f32("limit"), 90.0f);
    }
    EXPECT_EQ(neighbours.count(game::fn::look_target_choose), 3u);
}

// The look is measured in the head joint's own frame: a joint turned 30
// degrees about y and standing off the origin sees a target 20 degrees to its
// side and 12 up as just that, and the joint's fourth column is cleared.
TEST_F(Eyes, TheLookIsMeasuredInTheTurnedJointsFrame) {
    write_u32(game::character_frame::frame_ticks, 1);
    const auto radians = [](float d) { return d * 3.14159265f / 180.0f; };
    const float turn = radians(30.0f), yaw = radians(20.0f), pitch = radians(12.0f);
    const game::Vec3 rows[3] = {{std::cos(turn), 0.0f, -std::sin(turn)}, {0.0f, 1.0f, 0.0f}, {std::sin(turn), 0.0f, std::cos(turn)}};
    const game::Vec3 at{100.0f, 50.0f, -200.0f};
    const vaddr j = read_u32(c + cr::joints) + 64 * 12;
    game::FloatMatrix m{};
    for (int r = 0; r < 3; r++) {
        m.at(r, 0) = rows[r].x;
        m.at(r, 1) = rows[r].y;
        m.at(r, 2) = rows[r].z;
        m.at(r, 3) = 7.0f + static_cast<float>(r);
    }
    m.at(3, 0) = at.x;
    m.at(3, 1) = at.y;
    m.at(3, 2) = at.z;
    m.at(3, 3) = 2.0f;
    write_matrix(j, m);
    // The look is laid out in the joint's own frame and then carried into the world through the
    // joint's rows and place. The routine has to undo exactly that to find 20 and 12 degrees
    // again.
    const float local[3] = {1000.0f * std::sin(yaw) * std::cos(pitch), 1000.0f * std::sin(pitch), 1000.0f * std::cos(yaw) * std::cos(pitch)};
    game::Vec3 target = at;
    for (int r = 0; r < 3; r++) {
        target.x += local[r] * rows[r].x;
        target.y += local[r] * rows[r].y;
        target.z += local[r] * rows[r].z;
    }
    game::write_vec3(rdram, look_far_point, target);
    // The start values lie within 8 of the goals, so one call reaches them and the result is the
    // goal itself, not a step on the way to it.
    offsets({10, 5, 20, 3});
    call(game::func_1503A830, c);
    // s1 = trunc(20 x 60 / 45), s0 = -trunc(20 x -30 / 45), t = trunc(12 x 24 / 30).
    EXPECT_EQ(offsets(), (Offsets{13, 9, 26, 9}));
    const game::FloatMatrix after = read_matrix(j);
    EXPECT_EQ((std::array<float, 4>{after.at(0, 3), after.at(1, 3), after.at(2, 3), after.at(3, 3)}),
              (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(after.at(2, 0), rows[2].x) << "the rows stay";
}

// The no-target marker is read from its own literal for each use: the look
// test's, and the one the character choice stores.
TEST_F(Eyes, EachNoTargetMarkerIsReadFromItsOwnLiteral) {
    write_u32(game::character_frame::frame_ticks, 1);
    // Two uses of the marker get values of their own, both different from the usual one. A far
    // point at -29000 must count as no target, and the character choice must store -31000. A
    // shared literal would fail one of the two.
    write_f32(none_textures_test, -29000.0f);
    write_f32(none_choose_char, -31000.0f);
    game::write_vec3(rdram, look_far_point, {-29000.0f, -29000.0f, -29000.0f});
    offsets({20, 0, 0, 0});
    call(game::func_1503A830, c);
    EXPECT_EQ(offsets().s0, 16) << "no target: 4 a frame";

    // The override says that it has decided but writes nothing, so whatever stands in the output
    // afterwards was stored by the choice itself, before or in place of a search.
    neighbours.fake(game::fn::look_target_override, [](uint8_t*, recomp_context* x) { x->r2 = 1; });
    const vaddr out = data(12);
    call(game::look_target_choose_char, out, 1u, 2u, 2u, game::float_bits(90.0f), 256u, data(4), 0u, 0u, 0u, 0u);
    for (const vaddr v : {out, look_far_point}) {
        EXPECT_EQ(game::read_vec3(rdram, v).x, -31000.0f);
        EXPECT_EQ(game::read_vec3(rdram, v).z, -31000.0f);
    }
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
    // Mode 2 raises the level by 60 and stops it at 255, so 200 gets there in one call. Mode 0
    // takes 60 off each time: 195, then 135.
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
    // The joints from 10 on drop by the motion value times the horizontal scale and the factor, 5
    // x 2 x 1 = 10, and joint 9 is the last that stays. The value is the one the motion entries
    // leave behind for this type.
    for (uint32_t j = 9; j < 12; j++) EXPECT_EQ(read_f32(m + 64 * j + 52), j == 9 ? 0.0f : -10.0f) << "joint " << j;
}

// A player of type 0 with 28 joints, the last four of which, 24 to 27, are the chain. They stand
// in a line behind the root, 10 apart, matching the segment length, so at rest the chain has
// nothing to pull straight. chain() gives 0 until the first update has made the state.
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
            // The bend limits are far past any angle, so by default no segment is held back. The
            // tests about bending lower the first of them to 0.
            write_f32(0x80098730 + 4 * i, 1000.0f);    // bend limits
        }
        write_f32(0x80098838, 1.0f);
        write_f32(0x80098840, 57.29577951f);
        write_f32(0x80098844, 1.0f);  // swing smoothing: the whole way at once
        write_f32(0x80098848, 0.01745329252f);
        write_f32(0x80098854, 0.01745329252f);
        write_f32(0x8009885C, 57.29577951f);
        // Joint 24 is at z -10, joint 27 at -40. The chain state holds five points: point i
        // belongs to joint 24 + i, and the fifth is the free end beyond the last joint.
        const vaddr joints = read_u32(player + cr::joints);
        for (uint32_t j = 24; j < 28; j++) write_f32(joints + 64 * j + 56, -10.0f * static_cast<float>(j - 23));
    }
    vaddr chain() { return read_u32(ps + game::player_state::owned_block); }
    vaddr player = 0, ps = 0;
};

TEST_F(Chain, OnlyPlayersWithAStateHaveAChain) {
    write_u32(player + cr::player_state, 0);
    // Without a player state there is nowhere to keep the chain's state, so the update must return
    // without asking for one.
    call(game::char_chain_update, 0u);
    EXPECT_EQ(read_u32(ps + game::player_state::owned_block), 0u);
    write_u32(player + cr::player_state, ps);
    test::watch_library_copies(neighbours);
    neighbours.clear_calls();
    call(game::char_chain_update, 0u);
    ASSERT_NE(chain(), 0u);
    const auto clears = neighbours.calls_to(game::fn::bzero);
    ASSERT_FALSE(clears.empty());
    EXPECT_EQ(clears[0].words({"address", "length"}), (std::vector<uint32_t>{chain(), 80})) << "the new state, by bzero";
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
            // For each joint the axis that lies closest to the segment is taken, in either
            // direction. The check therefore doesn't depend on which of the three axes the look-at
            // uses as its line of view.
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
        // The smallest of the three cosines is kept: one axis must be square to the up vector.
        // With the character pitched, turned and leaning at once, an up taken from the world or
        // from fewer than all three angles would not give 0.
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
    // The update writes the joints it simulates, so the animated pose is put back as a new frame
    // would do. Otherwise joints that were simply left alone would look as if they had been
    // rebuilt.
    for (uint32_t i = 0; i < 28 * 16; i++) write_u32(joints + 4 * i, posed[i]);  // the next frame's pose
    write_f32(joints + 48, 50.0f);  // the anchor moves
    // A place far off is planted on joint 25. It can only come back to point 1 if the joint is
    // written again during the pause.
    write_f32(joints + 64 * 25 + 48, 999.0f);
    call(game::char_chain_update, 0u);
    for (uint32_t i = 0; i < 15; i++) EXPECT_NEAR(read_f32(s + 4 * i), before[i], 1e-3) << "coordinate " << i;
    EXPECT_NEAR(read_f32(joints + 64 * 25 + 48), read_f32(s + 12), 1e-3) << "joint 25 starts at point 1 again";
}

// The chain's modes from the look flags its animation set: off at once
// (the joints as animated, the points following them), or blended out
// over the hold left, which counts down unless paused.
TEST_F(Chain, AnimationsStopOrBlendOutTheChain) {
    const vaddr joints = read_u32(player + cr::joints);
    const uint16_t stop[3] = {100, 101, 102}, slow[2] = {200, 201};
    for (uint32_t i = 0; i < 3; i++) write_u16(0x80098830 + 2 * i, stop[i]);
    for (uint32_t i = 0; i < 2; i++) write_u16(0x8009877C + 2 * i, slow[i]);
    struct Flag {
        uint32_t kind;
        uint16_t anim;
        uint8_t flags;
    };
    // Flag 0x02 stops the chain and 0x01 blends it out, each from its own list of animations. The
    // bit 0x80 set beforehand has to survive, and in class 4 even a listed animation sets nothing.
    for (const Flag& f : {Flag{1, 101, 0x02}, Flag{1, 201, 0x01}, Flag{1, 5, 0}, Flag{4, 101, 0}}) {
        write_u32(player + cr::class_word, f.kind);
        write_u16(player + cr::anim_id, f.anim);
        write_u8(player + cr::look_flags, 0x80);
        call(game::player_look_anim_flags, player);
        EXPECT_EQ(read_u8(player + cr::look_flags), 0x80u | f.flags) << "class " << f.kind << " anim " << f.anim;
    }
    write_u32(player + cr::class_word, 1);

    call(game::char_chain_update, 0u);  // simulated: hold 30
    const vaddr s = chain();
    EXPECT_EQ(read_u8(s + cs::hold), 30u);
    const game::Vec3 animated = game::read_vec3(rdram, joints + 64 * 25 + 48);
    write_u8(player + cr::look_flags, 0x01);
    write_u32(game::character_frame::frame_ticks, 3);
    call(game::char_chain_update, 0u);
    EXPECT_EQ(read_u8(s + cs::hold), 27u);
    const game::Vec3 p1 = game::read_vec3(rdram, s + 12);
    // Three ticks take the hold from 30 to 27, and the share gone, 3 / 30, is how far the joint
    // has moved from the simulated point towards the animated place.
    const float blend = 3.0f / 30.0f;
    EXPECT_NEAR(read_f32(joints + 64 * 25 + 56), p1.z + (animated.z - p1.z) * blend, 1e-3) << "a tenth of the way to the pose";
    write_u8(game::game_paused, 1);
    call(game::char_chain_update, 0u);
    EXPECT_EQ(read_u8(s + cs::hold), 27u) << "paused: still blending, not counting";
    write_u8(game::game_paused, 0);
    write_u8(s + cs::hold, 3);
    // The joint is set well away from its point. With 3 ticks left and 3 ticks passing the hold is
    // used up in this very call, so the point must jump to the joint's 77 instead of blending.
    write_f32(joints + 64 * 25 + 48, 77.0f);
    call(game::char_chain_update, 0u);
    EXPECT_EQ(read_u8(s + cs::hold), 0u);
    EXPECT_EQ(read_f32(s + 12), 77.0f) << "the last ticks of the hold: animated, the points following the joints";

    write_u8(player + cr::look_flags, 0x02);
    write_u8(s + cs::hold, 20);
    // Each joint gets an x of its own, 120 to 135, so a point copied from the wrong joint shows.
    for (uint32_t j = 24; j < 28; j++) write_f32(joints + 64 * j + 48, 5.0f * static_cast<float>(j));
    call(game::char_chain_update, 0u);
    EXPECT_EQ(read_u8(s + cs::hold), 0u) << "stopped at once";
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(read_f32(s + 12 * i), 5.0f * static_cast<float>(24 + i)) << "point " << i;
    EXPECT_EQ(read_f32(joints + 64 * 25 + 48), 125.0f) << "the joints as animated";
}

// A frame without matrices marks the slot; the next frame with them
// restarts the sway and snaps the points to their places.
TEST_F(Chain, AFrameWithoutMatricesRestartsTheChain) {
    const vaddr joints = read_u32(player + cr::joints);
    call(game::char_chain_update, 0u);
    const vaddr s = chain();
    // An amplitude and a phase are planted that a running chain would carry on with. After the
    // frame without matrices they must read 100 and 0, the values of a fresh start.
    write_f32(s + cs::sway_amplitude, 7.0f);
    write_f32(s + cs::bob_phase, 33.0f);
    write_u32(player + cr::joints, 0);
    call(game::char_chain_update, 0u);
    EXPECT_EQ(read_u8(chain_reset_bits) & 1, 1u);
    write_u32(player + cr::joints, joints);
    // The body has moved 50 to the side meanwhile.
    game::write_vec3(rdram, joints + 48, {50.0f, 0.0f, 0.0f});
    for (uint32_t j = 24; j < 28; j++) game::write_vec3(rdram, joints + 64 * j + 48, {50.0f, 0.0f, -10.0f * static_cast<float>(j - 23)});
    call(game::char_chain_update, 0u);
    EXPECT_EQ(read_u8(chain_reset_bits) & 1, 0u);
    EXPECT_EQ(read_f32(s + cs::sway_amplitude), 100.0f);
    EXPECT_EQ(read_f32(s + cs::bob_phase), 0.0f);
    for (uint32_t i = 1; i < 5; i++) {
        const game::Vec3 q = game::read_vec3(rdram, s + 12 * i);
        EXPECT_NEAR(q.x, 50.0f, 1e-3) << "point " << i << ": snapped, not lagging";
        // Point i stands at -10 x (i + 1): points 1 to 3 on joints 25 to 27, and point 4 one
        // segment length further, at -50, where no joint is.
        EXPECT_NEAR(q.z, -10.0f * static_cast<float>(i + 1), 1e-3) << "point " << i;
    }
}

// A segment bent past its limit is pulled the rest of the way to its
// straight place: with limit 0 a point that would lag goes straight.
// Each segment's direction is a unit vector over its length from
// fast_vec3_length, three a segment: the pull towards the point before, the
// way to the next point, and that way again after the bend is held.
TEST_F(Chain, ItsDirectionsAreMeasuredByFastVec3Length) {
    const vaddr joints = read_u32(player + cr::joints);
    call(game::char_chain_update, 0u);
    game::write_vec3(rdram, joints + 48, {50.0f, 20.0f, 30.0f});
    test::LengthSpy lengths(neighbours, game::fn::fast_vec3_length, game::fast_vec3_length);
    call(game::char_chain_update, 0u);
    size_t slanted = 0;
    // Counts the vectors with no zero part. The anchor was moved along all three axes, so the
    // chain's own directions are slanted, while a length taken along an axis for another purpose
    // isn't counted. Three for each of four segments makes 12.
    for (const game::Vec3& v : lengths.seen()) slanted += v.x != 0.0f && v.y != 0.0f && v.z != 0.0f;
    EXPECT_GE(slanted, 12u) << "of " << lengths.seen().size();
}

TEST_F(Chain, ABendPastItsLimitIsStraightened) {
    for (float limit : {1000.0f, 0.0f}) {
        SCOPED_TRACE(limit);
        // The set-up is run again for each limit, because the chain keeps its points from call to
        // call and the second case must not start from the first one's lag.
        SetUp();
        const vaddr joints = read_u32(player + cr::joints);
        write_f32(0x80098730, limit);
        call(game::char_chain_update, 0u);
        // The body moves 50 to the side: the first point lags behind.
        game::write_vec3(rdram, joints + 48, {50.0f, 0.0f, 0.0f});
        for (uint32_t j = 24; j < 28; j++) game::write_vec3(rdram, joints + 64 * j + 48, {50.0f, 0.0f, -10.0f * static_cast<float>(j - 23)});
        call(game::char_chain_update, 0u);
        const float x = read_f32(chain() + 12);
        if (limit == 0.0f) {
            EXPECT_NEAR(x, 50.0f, 1e-3) << "straight below the root";
        } else {
            EXPECT_LT(x, 49.0f) << "lagging";
        }
    }
}

// The bend of each segment is the game's table arccosine of the cosine
// between the wanted and the moved direction: with a limit of 0, a bend that
// service calls none leaves the lagging point where it is.
TEST_F(Chain, TheBendIsTheTableArccosine) {
    const vaddr joints = read_u32(player + cr::joints);
    write_f32(0x80098730, 0.0f);
    call(game::char_chain_update, 0u);
    game::write_vec3(rdram, joints + 48, {50.0f, 0.0f, 0.0f});
    for (uint32_t j = 24; j < 28; j++) game::write_vec3(rdram, joints + 64 * j + 48, {50.0f, 0.0f, -10.0f * static_cast<float>(j - 23)});
    // The table answers 0 for any cosine, so no bend is past the limit of 0. The point must then
    // lag as it does with a high limit, which shows that the bend comes from this routine and not
    // from a calculation of the chain's own.
    neighbours.fake(game::fn::acos_table_f, [](uint8_t*, recomp_context* x) { x->f0.fl = 0.0f; });
    neighbours.clear_calls();
    call(game::char_chain_update, 0u);
    const auto asked = neighbours.calls_to(game::fn::acos_table_f);
    ASSERT_EQ(asked.size(), 4u) << "once a segment";
    EXPECT_LT(asked[0].f32("x"), 0.999f) << "the first segment is bent";
    for (const test::DeclaredCall& c : asked) EXPECT_LE(std::fabs(c.f32("x")), 1.0f);
    EXPECT_LT(read_f32(chain() + 12), 49.0f) << "no bend by the table: still lagging";
}

// The anchor of animations 36, 34 and 209 stands level with the chain's
// root, a step ahead of it while pitched forward.
TEST_F(Chain, SomeAnimationsMoveTheAnchor) {
    const vaddr joints = read_u32(player + cr::joints);
    write_f32(joints + 48, 3.0f);
    write_f32(joints + 52, 40.0f);
    write_f32(joints + 56, 7.0f);
    write_f32(player + cr::facing, 90.0f);
    struct Row {
        uint16_t anim;
        float pitch;
        game::Vec3 anchor;
    };
    // With no pitch animation 36 keeps joint 0's x and z, 3 and 7, and takes the root's height,
    // 12. Pitched forward, the anchor is at the root itself, one unit ahead: with a facing of 90
    // degrees ahead is +x. Animation 35 keeps joint 0's place whole.
    for (const Row& row : {Row{36, 0.0f, {3, 12, 7}}, Row{34, 5.0f, {1, 12, -10}}, Row{209, 5.0f, {1, 12, -10}},
                           Row{35, 5.0f, {3, 40, 7}}}) {
        SCOPED_TRACE(row.anim);
        game::write_vec3(rdram, joints + 64 * 24 + 48, {0.0f, 12.0f, -10.0f});
        write_u16(player + cr::anim_id, row.anim);
        write_f32(player + cr::pitch, row.pitch);
        call(game::char_chain_update, 0u);
        const game::Vec3 a = game::read_vec3(rdram, chain_anchor);
        EXPECT_NEAR(a.x, row.anchor.x, 1e-3);
        EXPECT_NEAR(a.y, row.anchor.y, 1e-3);
        EXPECT_NEAR(a.z, row.anchor.z, 1e-3);
    }
}

// Standing still the chain waits, then sways from a random start, damped
// by halving at each full turn until slow, then waits again; moving sets
// the wait to 200.
TEST_F(Chain, TheSwayOfAStandingChain) {
    call(game::char_chain_update, 0u);
    const vaddr s = chain();
    std::vector<uint32_t> draws;
    neighbours.fake(game::fn::rand_u32, [&](uint8_t*, recomp_context* x) {
        // The draws come in a fixed round. The list's length picks the next one, so a test can set
        // the position by giving the list a length, as the loop below does with three entries to
        // make 123 come next.
        static const uint32_t values[] = {157, 13, 1, 123};
        x->r2 = values[draws.size() % 4];
        draws.push_back(U32(x->r2));
    });
    write_u32(game::character_frame::frame_ticks, 3);
    write_u16(s + cs::sway_timer, 5);
    call(game::char_chain_update, 0u);
    // The wait counts down by the ticks: 5 - 3 = 2. In the next call 2 can't pay for three, so the
    // wait ends at 0 and a sway is drawn.
    EXPECT_EQ(read_s16(s + cs::sway_timer), 2) << "waiting";
    call(game::char_chain_update, 0u);
    EXPECT_EQ(read_s16(s + cs::sway_timer), 0) << "a sway starts";
    EXPECT_EQ(read_f32(s + cs::sway_amplitude), 57.0f) << "157 % 100";
    EXPECT_EQ(read_f32(s + cs::sway_speed), -13.0f) << "13 % 10 + 10, the odd draw turning it round";
    EXPECT_EQ(read_f32(s + cs::sway_angle), 0.0f);

    struct Turn {
        float angle, speed;
        float angle_after, speed_after, amplitude_after;
        int16_t timer_after;
    };
    // 350 + 20 passes a full turn: the angle wraps to 10, and speed and amplitude are halved. At a
    // speed of 15 the sway is too slow to be halved again, so it ends, the angle is left at 365
    // and the next wait is drawn. The angle moves by the speed once a call, not once a tick.
    for (const Turn& t : {Turn{350, 20, 10, 10, 30, 0}, Turn{-350, -20, -10, -10, 30, 0}, Turn{350, 15, 365, 15, 60, 123 % 200},
                          Turn{100, 20, 120, 20, 60, 0}}) {
        SCOPED_TRACE(testing::Message() << t.angle << " by " << t.speed);
        draws.assign(3, 0);  // the next draw is 123
        write_u16(s + cs::sway_timer, 0);
        write_f32(s + cs::sway_angle, t.angle);
        write_f32(s + cs::sway_speed, t.speed);
        write_f32(s + cs::sway_amplitude, 60.0f);
        call(game::char_chain_update, 0u);
        EXPECT_EQ(read_f32(s + cs::sway_angle), t.angle_after);
        EXPECT_EQ(read_f32(s + cs::sway_speed), t.speed_after);
        EXPECT_EQ(read_f32(s + cs::sway_amplitude), t.amplitude_after);
        EXPECT_EQ(read_s16(s + cs::sway_timer), t.timer_after);
    }
    write_f32(player + cr::speed, 4.0f);
    call(game::char_chain_update, 0u);
    EXPECT_EQ(read_s16(s + cs::sway_timer), 200);
}

// On the floor the chain is lifted by 60 less twice the speed, spread by
// a table: the default, the crouch table (animations 27 and 395, always
// 60), or the table of types 128 and 176; a scene can scale the lift down;
// aiming with item 59 drops it. Each frame restarts here (a camera timer
// runs), so the first point lies exactly along the lifted direction.
TEST_F(Chain, TheLiftOnTheFloor) {
    // Each table has a first entry of its own and zeros after it, so the lift of the first point
    // says which table was used, and the other segments add nothing to it.
    const float tables[3][4] = {{0.1f, 0, 0, 0}, {0.2f, 0, 0, 0}, {0.3f, 0, 0, 0}};
    const vaddr addresses[3] = {0x80098740, 0x80098754, 0x80098768};
    for (uint32_t t = 0; t < 3; t++) {
        for (uint32_t i = 0; i < 4; i++) write_f32(addresses[t] + 4 * i, tables[t][i]);
        write_f32(0x80098700 + 4 * t, 10.0f);  // the other types' segment lengths
    }
    write_f32(0x8009870C, 10.0f);
    write_f32(0x80098850, 0.01f);  // scene lift factor
    write_u32(camera_timers, 1);
    neighbours.fake(game::fn::rand_u32, 1u);
    const vaddr camera = data(game::camera_record_size);
    write_u32(camera + game::camera_record::mode_flags, aiming);
    write_f32(camera + game::camera_record::eye[2], -1000.0f);  // behind: no swing
    struct Row {
        const char* what;
        uint8_t type;
        uint16_t anim;
        float speed;
        uint8_t scene_byte;  // 0: no scene
        bool aiming_59;
        float lift_y;  // o[0].y
    };
    // Standing: 60 x 0.1 = 6. At speed 10: (60 - 20) x 0.1 = 4. Crouching ignores the speed: 60 x
    // 0.2 = 12. Type 128 has its own table even in a crouch animation: 60 x 0.3 = 18. A scene byte
    // of 50 by the factor 0.01 halves 6 to 3.
    const Row rows[] = {
        {"standing", 0, 0, 0, 0, false, 6.0f},
        {"running at 10", 0, 0, 10, 0, false, 4.0f},
        {"crouching", 0, 27, 10, 0, false, 12.0f},
        {"type 128's table", 128, 27, 0, 0, false, 18.0f},
        {"a scene at 50", 0, 0, 0, 50, false, 3.0f},
        {"aiming with item 59", 0, 0, 0, 0, true, 0.0f},
    };
    const vaddr joints = read_u32(player + cr::joints);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        write_u8(player + cr::type, row.type);
        write_u16(player + cr::anim_id, row.anim);
        write_f32(player + cr::speed, row.speed);
        write_u8(game::character_frame::scene_running, row.scene_byte != 0 ? 1 : 0);
        write_u8(0x800C3C9D, row.scene_byte);
        write_u8(ps + game::player_state::action_kind, row.aiming_59 ? 59 : 0);
        write_u32(player + cr::camera, row.aiming_59 ? camera : 0u);
        game::write_vec3(rdram, joints + 48, {0, 0, 0});
        for (uint32_t j = 24; j < 28; j++) game::write_vec3(rdram, joints + 64 * j + 48, {0, 0, -10.0f * static_cast<float>(j - 23)});
        call(game::char_chain_update, 0u);
        const float y = read_f32(chain() + 12 + 4);
        // The first segment points along (lift, -10) and is 10 long, so its height is 10 times the
        // lift over that vector's length. For a lift of 6 this is 60 / 11.66 = 5.14, less than the
        // lift itself because the segment keeps its length.
        EXPECT_NEAR(y, 10.0f * row.lift_y / std::sqrt(row.lift_y * row.lift_y + 100.0f), 1e-3);
    }
    write_u8(game::character_frame::scene_running, 0);
    write_u32(camera_timers, 0);
}

TEST_F(Chain, AnAimingCameraSwingsTheChainFully) {
    const vaddr camera = data(game::camera_record_size);
    write_u32(player + cr::camera, camera);
    write_u32(camera + game::camera_record::mode_flags, 0x100);
    write_f32(camera + game::camera_record::eye[2], 1000.0f);  // the camera at 90 degrees
    struct Row {
        float yaw, swing;
    };
    // The camera lies at 90 degrees as seen from the player. A heading of 80 is on one side of it
    // and 90.3 just on the other, and both give the full 23 with opposite signs: the size of the
    // difference doesn't matter, its sign does.
    const Row rows[] = {{80.0f, 23.0f}, {90.3f, -23.0f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.yaw);
        // A heading is 16 bits to the full turn, so 80 degrees is 80 x 65536 / 360 = 14564 after
        // rounding. 90.3 is far enough from 90 that this rounding can't move it across.
        write_u16(player + cr::heading, static_cast<uint16_t>(std::lround(r.yaw * 65536.0f / 360.0f)));
        call(game::char_chain_update, 0u);
        EXPECT_EQ(read_f32(chain() + cs::sway_angle), r.swing);
        EXPECT_EQ(read_s16(chain() + cs::sway_timer), 60);
    }
}

} // namespace character_looks_test
