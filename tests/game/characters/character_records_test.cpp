/*
 * Checks the routines that reset, search, allocate, heal, remove and rebuild character records
 * held in fixed slots of emulated memory. Each test writes fields straight into that memory, runs
 * a routine through call(), then reads back the result and the fields. Routines reached from the
 * one under test are replaced by fakes in `neighbours`, which also records their arguments. A
 * class word of 0 marks a slot as free, so tests fill slots through occupy() before searching or
 * allocating.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/camera/camera_record.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/characters/visibility.h"
#include "game/chardraw/looks.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "support/game_fixture.h"
#include "support/record_dump.h"

namespace character_records_test {

using game::vaddr;
using game::character_of_slot;
using namespace game::character_data;
namespace cr = game::character_record;

class CharacterRecords : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The value goes back in r2, the return register. The lambda captures `this`, so it reads
        // `random` at call time and a test can change it between calls.
        neighbours.fake(game::fn::rand_u32, [this](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(random); });
        neighbours.fake(game::fn::char_visibility_reset);
        // Clears just the class word of the record in r4, enough to free the slot. The other
        // fields keep their old values, so a test can tell a removal from a full reset.
        neighbours.fake(game::fn::char_remove, [](uint8_t* r, recomp_context* c) { game::write_u32(r, U32(c->r4), 0); });
    }

    // A character in a slot: class word, type and id.
    vaddr occupy(uint32_t slot, uint32_t cls = 4, uint8_t type = 7, uint8_t id = 0) {
        const vaddr r = character_of_slot(slot);
        write_u32(r + cr::class_word, cls);
        write_u8(r + cr::type, type);
        write_u8(r + cr::id, id);
        // 0xFF stands for no player and no placement. Leaving 0 here would make the record match a
        // search for player 0 or placement 0.
        write_u8(r + cr::player, 0xFF);
        write_u8(r + cr::placement, 0xFF);
        return r;
    }

    uint32_t random = 0;
};

TEST_F(CharacterRecords, ResetLeavesTheDefaultsAndZeroElsewhere) {
    const vaddr r = character_of_slot(4);
    // The reset takes these two floats from game data, so they must be in memory before the call.
    // The first is expected in both water_y and floor_y.
    write_f32(game::character_services_data::reset_float_a, -10000.0f);
    write_f32(game::character_services_data::reset_gravity, 3.5f);
    // Every named field's default after a reset (elements by index); all
    // other fields read 0.
    const std::map<std::string, uint32_t> defaults = {
        {"type", 255},
        {"low_height", 0xD8F0},
        {"gravity", game::float_bits(3.5f)},
        {"anim_speed", game::float_bits(1.0f)},
        {"anim_id", 0xFFFF},
        {"water_y", game::float_bits(-10000.0f)},
        {"player", 255},
        {"placement", 255},
        {"scale_x", game::float_bits(1.0f)},
        {"scale_y", game::float_bits(1.0f)},
        {"floor_y", game::float_bits(-10000.0f)},
        {"floor_probe[5]", 10},
        {"floor_probe[6]", 10},
        {"shade_byte", 255},
        {"colour_a[0]", 255},
        {"colour_a[1]", 255},
        {"colour_a[2]", 255},
        {"variants", r + cr::type},
        {"variant_base", 1},
        {"variant_count", 1},
        {"bounce", 50},
        {"new_count", 2},
    };
    // The last row pins the unsigned modulo: 4294967295 mod 50 is 45, giving 95. Taken as signed,
    // the same bits are -1 and would give 49.
    const std::pair<uint32_t, int> blinks[] = {{0, 50}, {49, 99}, {0xFFFFFFFF, 95}};
    for (const auto& [raw, blink] : blinks) {
        // Fills the whole record with a non-zero pattern, so that a word the reset skips stays
        // visible. It is refilled on each pass because the previous one left the record reset.
        for (uint32_t i = 0; i < cr::size; i += 4) write_u32(r + i, 0xA5A5A5A5);
        random = raw;
        neighbours.clear_calls();
        call(game::char_record_reset, r);
        EXPECT_EQ(read_u8(r + cr::blink_timer), blink) << "50 + an unsigned random value mod 50: " << raw;
        // The timer depends on the random value and has just been checked, so it is zeroed to keep
        // it out of the comparison with the blank record.
        write_u8(r + cr::blink_timer, 0);
        const test::RecordSnapshot zero(rdram, 0x80600000, cr::fields);
        const test::RecordSnapshot after(rdram, r, cr::fields);
        std::map<std::string, bool> changed;
        for (const std::string& name : after.changed_since(zero)) changed[name] = true;
        for (const auto& [name, value] : defaults) EXPECT_TRUE(changed.count(name)) << name << " keeps its default";
        for (const auto& [name, is] : changed) EXPECT_TRUE(defaults.count(name)) << name << " should be 0";
        // Covers the record word by word, so it also catches an untouched word that no named field
        // describes.
        for (uint32_t i = 0; i < cr::size; i += 4) EXPECT_NE(read_u32(r + i), 0xA5A5A5A5u) << "word " << i << " cleared";
        EXPECT_EQ(neighbours.calls_to(game::fn::char_visibility_reset).at(0).address("character"), r);
    }
}

TEST_F(CharacterRecords, SearchesFindTheFirstMatchOfSlotsZeroTo24) {
    const vaddr slot_word = 0x80300000;
    // Slots 3 and 8 share class and type, so the answer shows which match wins. The scratch
    // record, slot 25, matches too and reveals how far each search runs.
    occupy(3, 27, 9, 5);
    occupy(8, 27, 9, 6);
    write_u8(character_of_slot(8) + cr::player, 2);
    occupy(scratch_slot, 27, 9, 77);

    EXPECT_EQ(static_cast<vaddr>(call(game::char_find_by_class, 27u, slot_word)), character_of_slot(3));
    EXPECT_EQ(read_u32(slot_word), 3u);
    // A failed class search still returns a usable address, not 0. The index 25 written to the
    // slot word is what tells the caller that nothing matched.
    EXPECT_EQ(static_cast<vaddr>(call(game::char_find_by_class, 99u, slot_word)), 0x800D121Cu) << "none: the scratch record";
    EXPECT_EQ(read_u32(slot_word), 25u);
    EXPECT_EQ(static_cast<vaddr>(call(game::char_find_by_class, 0u, slot_word)), character_of_slot(0)) << "class 0: a free slot";

    EXPECT_EQ(static_cast<vaddr>(call(game::char_of_player, 2u)), character_of_slot(8));
    EXPECT_EQ(static_cast<vaddr>(call(game::char_of_player, 255u)), character_of_slot(3)) << "a non-player";
    // Unlike the class search, a failed player search returns 0, so callers must check the address
    // before using it.
    EXPECT_EQ(static_cast<vaddr>(call(game::char_of_player, 1u)), 0u);
    EXPECT_EQ(static_cast<vaddr>(call(game::char_find_by_type, 9u)), character_of_slot(3));
    EXPECT_EQ(static_cast<vaddr>(call(game::char_find_by_type, 255u)), 0u) << "free slots are skipped";

    struct IdRow {
        uint32_t id;
        int32_t slot;
    };
    // Id 0 finds nothing although free slots hold id 0, so they are skipped. 0x106 finds slot 8
    // because just its low byte, 6, is compared. Id 77 belongs to the scratch record, which this
    // search does include.
    for (const IdRow& row : {IdRow{0, -1}, {6, 8}, {0x106, 8}, {77, 25}, {78, -1}}) {
        EXPECT_EQ(static_cast<int32_t>(call(game::char_slot_by_id, row.id)), row.slot) << row.id;
    }
    EXPECT_EQ(static_cast<vaddr>(call(game::char_lookup, 77u)), character_of_slot(25)) << "the lookup sees all 26";

    write_u8(character_of_slot(8) + cr::placement, 4);
    // Gives the scratch record a placement that no other slot has, so a search reaching slot 25
    // would return 25 instead of -1.
    write_u8(character_of_slot(scratch_slot) + cr::placement, 9);
    EXPECT_EQ(static_cast<vaddr>(call(game::char_by_placement_index, 4u)), character_of_slot(8));
    EXPECT_EQ(static_cast<int32_t>(call(game::char_slot_by_placement, 4u)), 8);
    EXPECT_EQ(static_cast<int32_t>(call(game::char_slot_by_placement, 9u)), -1) << "never the scratch record";
}

TEST_F(CharacterRecords, VariantListsAnswerTheSelectedAndCurrentEntries) {
    const vaddr r = occupy(2);
    const vaddr list = 0x80300100;
    write_bytes(list, {10, 11, 12, 13});
    write_u32(r + cr::variants, list);
    const vaddr index_word = 0x80300000;
    struct Row {
        uint8_t selected, base;
        uint32_t selected_entry, current_entry, current_index;
    };
    // Selections count from 1, and 0 means none is chosen. With none chosen, the selected entry is
    // the first, while the current entry falls back to the base, also counted from 1: base 3 gives
    // index 2, entry 12. Selection 2 overrides base 3 and gives index 1, entry 11. With both 0,
    // the first entry is used.
    for (const Row& row : {Row{0, 0, 10, 10, 0}, {0, 3, 10, 12, 2}, {2, 3, 11, 11, 1}}) {
        write_u8(r + cr::variant_sel, row.selected);
        write_u8(r + cr::variant_base, row.base);
        EXPECT_EQ(call(game::char_list_selected, r), row.selected_entry);
        // Overwrites the previous row's index, so a call that fails to store one cannot pass on a
        // leftover value.
        write_u32(index_word, 0xFFFF);
        EXPECT_EQ(call(game::char_list_current, r, index_word), row.current_entry);
        EXPECT_EQ(read_u32(index_word), row.current_index);
        EXPECT_EQ(call(game::char_list_current, r, 0u), row.current_entry) << "no index wanted";
    }
    // The reset points the variant list at the record's own type byte, with a count of 1. The list
    // therefore has one entry, and it reads 255, the type a reset leaves.
    call(game::char_record_reset, r);
    EXPECT_EQ(call(game::char_list_selected, r), 255u) << "after a reset: the record's own type";
}

TEST_F(CharacterRecords, SlotAllocationEvictsTheClass39CharactersThenSlot24) {
    struct Row {
        const char* what;
        int free_slot;
        std::vector<std::pair<uint32_t, bool>> class39;  // slot, drawn
        uint32_t expected;
    };
    // The order of preference is a free slot, the first undrawn class-39 character, the first
    // class-39 character, then slot 24. In the second row slot 9 beats the earlier slot 2 because
    // slot 2 is drawn.
    const Row rows[] = {
        {"a free slot", 6, {{2, false}}, 6},
        {"an undrawn class-39 character first", -1, {{2, true}, {9, false}}, 9},
        {"else the first class-39 character", -1, {{2, true}, {9, true}}, 2},
        {"a full array gives slot 24", -1, {}, 24},
    };
    for (const Row& row : rows) {
        // Occupies all the slots with class 4 again, which undoes the class changes of the
        // previous row and leaves neither a free slot nor a class-39 character.
        for (uint32_t s = 0; s < slot_count; s++) occupy(s);
        if (row.free_slot >= 0) write_u32(character_of_slot(row.free_slot) + cr::class_word, 0);
        for (auto [slot, drawn] : row.class39) {
            write_u32(character_of_slot(slot) + cr::class_word, 39);
            // A non-zero joints pointer is what counts as drawn. occupy() does not touch this
            // field, so 0 is written explicitly for undrawn characters.
            write_u32(character_of_slot(slot) + cr::joints, drawn ? 0x80310000 : 0);
        }
        neighbours.clear_calls();
        const vaddr got = static_cast<vaddr>(call(game::char_alloc_slot));
        EXPECT_EQ(got, character_of_slot(row.expected)) << row.what;
        const auto removed = neighbours.calls_to(game::fn::char_remove);
        // Taking a free slot removes nobody, while each of the other cases removes exactly one
        // character, the one whose slot is returned.
        EXPECT_EQ(removed.size(), row.free_slot >= 0 ? 0u : 1u) << row.what;
        if (!removed.empty()) {
            EXPECT_EQ(removed[0].address("character"), got) << row.what;
            EXPECT_EQ(removed[0].u32("mode"), 0u) << row.what;
        }
        // occupy() stored type 7 and the fake removal leaves it alone, so 255 can come only from
        // the allocator resetting the record.
        EXPECT_EQ(read_u8(got + cr::type), 255) << row.what << ": reset";
    }
}

TEST_F(CharacterRecords, HealingStopsAtFullHealth) {
    const vaddr r = occupy(1);
    struct Row {
        uint8_t life;
        uint32_t amount;
        uint8_t after;
        uint32_t result;
    };
    // Full health is 6 here: at 6 nothing changes and the result is 0, while 3 + 5 is cut to 6.
    // The sum is kept in a byte before it is compared with the limit, so 250 + 10 = 260 wraps to 4
    // and is stored as 4.
    for (const Row& row : {Row{6, 1, 6, 0}, {3, 5, 6, 1}, {3, 2, 5, 1}, {0, 1, 1, 1}, {250, 10, 4, 1}}) {
        write_u8(r + cr::life, row.life);
        EXPECT_EQ(call(game::char_heal, r, row.amount), row.result) << int(row.life) << " + " << row.amount;
        EXPECT_EQ(read_u8(r + cr::life), row.after) << int(row.life) << " + " << row.amount;
    }
}

TEST_F(CharacterRecords, CarriedNonPlayersAreRemovedWithTheCarrier) {
    const vaddr carrier = occupy(5);
    const vaddr carried = occupy(6);
    const vaddr carried_player = occupy(7);
    const vaddr other = occupy(8);
    // The owner field holds the carrier's slot plus 1, so 6 names the carrier in slot 5. The 7
    // given to `other` names slot 6 and must not match.
    write_u8(carried + cr::owner, 6);
    write_u8(carried_player + cr::owner, 6);
    write_u8(carried_player + cr::player, 1);
    write_u8(other + cr::owner, 7);
    call(game::char_remove_carried, carrier, 3u);
    const auto removed = neighbours.calls_to(game::fn::char_remove);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].address("character"), carried);
    // The mode given to char_remove_carried is handed on unchanged to the removal.
    EXPECT_EQ(removed[0].u32("mode"), 3u);
}

TEST_F(CharacterRecords, ATypeChangeRebuildsTheSlotButKeepsPlaceFacingAndCamera) {
    const vaddr ch = occupy(0, 1, 3);
    const vaddr placement = 0x80300200, camera = 0x80500000, new_state = 0x80310000;
    write_u32(ch + cr::placement_rec, placement);
    write_u8(ch + cr::placement, 4);
    write_u32(ch + cr::camera, camera);
    const float pos[3] = {100.0f, 250.0f, -30.0f};
    for (uint32_t i = 0; i < 3; i++) write_f32(ch + cr::pos[i], pos[i]);
    write_f32(ch + cr::pitch, 12.0f);
    write_f32(ch + cr::facing, 45.0f);
    write_f32(ch + cr::lean_angle, 3.0f);
    write_u16(ch + cr::heading, 0x2000);
    write_u16(ch + cr::yaw, 0x1000);
    // Starts as non-zero so that the 0 expected after the call proves the byte was cleared.
    write_u8(placement + 2, 9);
    // The rebuild starts the character at its placement, facing and leaning
    // as the placement says, with a new state.
    neighbours.fake(game::fn::char_init_from_placement, [&](uint8_t* r, recomp_context*) {
        // Each value written here differs from what the test stored earlier. The old values can
        // therefore reappear only if char_change_type saved them before the rebuild and put them
        // back afterwards.
        for (uint32_t i = 0; i < 3; i++) {
            game::write_f32(r, ch + cr::pos[i], 0.0f);
            game::write_f32(r, ch + cr::prev_pos[i], 0.0f);
        }
        game::write_f32(r, ch + cr::pitch, -1.0f);
        game::write_f32(r, ch + cr::facing, -2.0f);
        game::write_f32(r, ch + cr::lean_angle, -3.0f);
        game::write_u16(r, ch + cr::heading, 0x5555);
        game::write_u16(r, ch + cr::yaw, 0x6666);
        game::write_u32(r, ch + cr::camera, 0);
        game::write_u32(r, ch + cr::player_state, new_state);
        game::write_f32(r, ch + cr::fall_start_y, 0.0f);
    });
    // The float argument is passed as its raw bits. The call stores the new values in the
    // placement record, from which the rebuild then works.
    call(game::char_change_type, ch, 52u, 2u, game::float_bits(1.5f));
    EXPECT_EQ(read_u8(placement + 4), 52);
    EXPECT_EQ(read_u8(placement + 3), 2);
    EXPECT_EQ(read_u8(placement + 2), 0);
    EXPECT_EQ(read_f32(placement + 0x20), 1.5f);
    EXPECT_EQ(read_f32(placement + 0x24), 1.5f);
    const auto init = neighbours.calls_to(game::fn::char_init_from_placement);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].address("placement"), placement);
    EXPECT_EQ(init[0].u32("index"), 4u);
    EXPECT_EQ(init[0].u32("given_slot"), 1u) << "slot + 1";
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(read_f32(ch + cr::pos[i]), pos[i]);
        EXPECT_EQ(read_f32(ch + cr::prev_pos[i]), pos[i]) << "no fall from the rebuild";
    }
    // The fall start takes the restored height, 250, in place of the 0 left by the rebuild.
    EXPECT_EQ(read_f32(ch + cr::fall_start_y), 250.0f);
    EXPECT_EQ(read_f32(ch + cr::pitch), 12.0f);
    EXPECT_EQ(read_f32(ch + cr::facing), 45.0f);
    EXPECT_EQ(read_f32(ch + cr::lean_angle), 3.0f);
    EXPECT_EQ(read_u16(ch + cr::heading), 0x2000);
    // Neither the old yaw, 0x1000, nor the rebuilt one, 0x6666, survives; yaw is set from the
    // restored heading.
    EXPECT_EQ(read_u16(ch + cr::yaw), 0x2000) << "facing yaw from the move yaw";
    EXPECT_EQ(read_u32(ch + cr::camera), camera);
    // The rebuild gave the character a new state, so the camera it keeps must be pointed at that
    // one or it would go on following the old state.
    EXPECT_EQ(read_u32(camera + game::camera_record::followed_state), new_state);
}

TEST_F(CharacterRecords, ATypeChangeWithoutAPlacementRecordChangesNothingAndSaysSo) {
    const vaddr ch = occupy(0, 1, 3);
    write_u32(ch + cr::placement_rec, 0);
    write_f32(ch + cr::pos[0], 100.0f);
    ::testing::internal::CaptureStderr();
    // Without a placement record there is nothing to rebuild from, so the call must stop before it
    // changes the type or position.
    call(game::char_change_type, ch, 52u, 2u, game::float_bits(1.5f));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_u8(ch + cr::type), 3);
    EXPECT_EQ(read_f32(ch + cr::pos[0]), 100.0f);
    EXPECT_EQ(neighbours.count(game::fn::char_init_from_placement), 0u);
    EXPECT_NE(log.find("no placement record"), std::string::npos) << log;
}

TEST_F(CharacterRecords, LookResetClearsTheFlagsBeforeTheyAreRecomputed) {
    const vaddr ch = occupy(3);
    // Starts with several flags set, so a missing clear would show up inside the fake below.
    write_u8(ch + cr::look_flags, 0x16);
    neighbours.fake(game::fn::player_look_anim_flags, [&](uint8_t* r, recomp_context*) {
        // This check runs in the middle of the reset, which is how the order is tested: the flags
        // must already be 0 when they are recomputed.
        EXPECT_EQ(game::read_u8(r, ch + cr::look_flags), 0);
        game::write_u8(r, ch + cr::look_flags, 1);
    });
    neighbours.fake(game::fn::char_look_block_check);
    call(game::char_look_reset, ch);
    // The 1 written by the fake must survive, so the flags may not be cleared again after the
    // recomputation.
    EXPECT_EQ(read_u8(ch + cr::look_flags), 1);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_look_block_check).at(0).address("character"), ch);
}

} // namespace character_records_test
