/*
 * Builds placement records, type info and the tables around them in the game's memory, runs the
 * character creation routines on them and compares the character records that result. Calls to
 * neighbouring routines are recorded and can be faked, so a test can also check what was asked of
 * them and in what order. One fixture holds eight placements with a state byte and a delay each; a
 * second one adds what automatic spawning needs. Creation returns the slot plus one, with 0 for no
 * character, and the tests turn that into a record address by subtracting one. Tests with a table
 * of cases put the shared state back before each case, because a placement that already has a
 * character refuses another.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "character_fixture.h"
#include "game/attach_effects/startup_effects.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_life.h"
#include "game/characters/character_frame.h"
#include "game/characters/placements.h"
#include "game/characters/player_stats.h"
#include "game/chardraw/looks.h"
#include "game/chardraw/type_assets.h"
#include "game/framework/asset_tree.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/sphere_visibility.h"
#include "game/gfx/viewports.h"
#include "game/kernel/heap.h"
#include "game/lights/lights.h"
#include "game/menus/match.h"
#include "game/player/player_state.h"

namespace creation_test {

using game::vaddr;
namespace cr = game::character_record;
namespace rp = game::room_placement;
namespace ti = game::char_type_info;
namespace pd = game::placement_data;
namespace ld = game::character_life_data;
namespace ps = game::player_state;

// The type the fixture's placements carry. Cases that need another type overwrite the placement's
// type byte after the record has been filled.
constexpr uint8_t type = 12;

// Holds the room's placement list, its state bytes and its delays, and points the game's own
// globals at them. The three blocks are sized for the same eight placements, so the count, the
// sizes and the loop in the set-up have to change together.
class CharacterCreation : public test::CharacterFixture {
protected:
    // The base set-up comes first because the memory helpers used here belong to it. The placement
    // list has to be allocated before the loop fills it, since each record's address is worked out
    // from the list's start.
    void SetUp() override {
        CharacterFixture::SetUp();
        life_neighbours();
        placements = data(rp::size * 8);
        write_u32(pd::room_placements, placements);
        write_u8(pd::placement_count, 8);
        // One byte per placement. 0 means untouched, the low bits hold the character's slot plus
        // one, and 0x80 marks the placement as spent. A character in slot 2 of a placement that
        // does not respawn gives 3 | 0x80, which is 0x83.
        states = data(8);
        write_u32(pd::placement_states, states);
        // Sixteen bytes hold eight 16-bit delays, so placement 6 has its delay at offset 12.
        delays = data(16);
        write_u32(pd::respawn_delays, delays);
        for (uint32_t i = 0; i < 8; i++) placement(i);

        // The address is kept so that a test can change single fields, such as the variant counts,
        // after the set-up and before it creates anything.
        info = type_info(type);
        anim_table(type, {{0}});
        // The player's character holds slot 0, as in a room.
        write_u8(character(0, 1, 1) + cr::player, 0);
    }

    // A type's info record with sizes and the values creation copies.
    vaddr type_info(uint8_t t) {
        // The info table holds 32-bit addresses, hence the step of 4 per type. The values below
        // all differ from one another, so a field copied from the wrong place shows up in the
        // checks.
        const vaddr i = data(64);
        write_u32(game::character_data::char_type_info + 4 * t, i);
        // Negative on purpose: the character's field is later read as signed, which would show a
        // copy that had lost its sign.
        write_u16(i + ti::value_02, static_cast<uint16_t>(-7));
        write_u16(i + ti::height_value, 80);
        write_u8(i + ti::sub_kind, 6);
        write_u16(i + ti::bounds_radius, 20);
        write_u16(i + ti::bounds_height, 100);
        write_u16(i + ti::bounds_b_radius, 30);
        write_u16(i + ti::bounds_b_height, 120);
        write_u16(i + ti::start_value, 33);
        write_u8(i + ti::bounce, static_cast<uint8_t>(-3));
        write_u32(i + ti::bounce_sound, 0x1234);
        write_u8(i + ti::record_byte, 9);
        write_u8(i + ti::face_a, 4);
        write_u8(i + ti::face_b, 5);
        return i;
    }

    // Clears the whole record before filling it, so calling this again undoes whatever an earlier
    // case wrote to the placement. It leaves the state byte alone; callers that want a fresh start
    // clear that themselves.
    vaddr placement(uint32_t i) {
        const vaddr p = placements + rp::size * i;
        for (uint32_t k = 0; k < rp::size; k += 4) write_u32(p + k, 0);
        write_u8(p + rp::class_byte, 4);
        write_u8(p + rp::type, type);
        write_u16(p + rp::x, 100);
        write_u16(p + rp::y, 200);
        write_u16(p + rp::z, static_cast<uint16_t>(-300));
        // The byte becomes the high byte of a 16-bit angle: 0x40 gives 0x4000, a quarter turn. The
        // facing in degrees is that angle plus 90, so 180 here.
        write_u8(p + rp::yaw, 0x40);
        write_u8(p + rp::default_key, 7);
        // Only the low nibble is the life, so 0x83 gives 3. The high bit is set to show that it is
        // dropped.
        write_u8(p + rp::life, 0x83);
        write_u8(p + rp::turn_rate, 9);
        write_f32(p + rp::scale_x, 1.5f);
        write_f32(p + rp::scale_y, 2.0f);
        // Ids start at 10, so an id cannot be mistaken for the placement's index: placement 3 has
        // id 13.
        write_u8(p + rp::id, static_cast<uint8_t>(10 + i));
        write_u8(p + rp::attack_reach, 11);
        write_u8(p + rp::sight_reach, 12);
        write_u8(p + rp::byte_11, 13);
        write_u8(p + rp::platform, 0x85);
        write_u16(p + rp::value_14, static_cast<uint16_t>(-40));
        return p;
    }
    // Gives the address without touching the record, unlike the filling helper above, so a test's
    // own changes survive.
    vaddr at_placement(uint32_t i) { return placements + rp::size * i; }

    // Returns the slot plus one, or 0 when nothing was made. A slot_plus_one of 0 leaves the
    // choice of slot to the routine, while 3 asks for slot 2. The index is signed so that -1 can
    // say the placement is not from the room's list.
    uint32_t create(uint32_t i, int32_t index, uint32_t slot_plus_one = 0, uint32_t origin = 0) {
        return U32(call(game::char_init_from_placement, at_placement(i), static_cast<uint32_t>(index), origin, 0u, slot_plus_one));
    }

    vaddr placements = 0, states = 0, delays = 0, info = 0;
};

// Follows one placement through creation, field by field. Index 3 is used because it is not a
// player's, so the values come from the placement and the type's info and not from player stats.
TEST_F(CharacterCreation, TheRecordComesFromThePlacementAndTheTypesInfo) {
    const vaddr p = at_placement(3);
    // Three independent bits in one word. Each leaves its own trace below: the fixed floor, the
    // low height and the region cursor.
    write_u32(p + rp::flag_word, (1u << 21) | (1u << 28) | (1u << 23));
    write_u8(p + rp::draw_flags, 0x24);
    // Moves y away from the fixture's 200, so the position, the fall start and the fixed floor can
    // all be traced back to this one value.
    write_u16(p + rp::y, 650);
    // The type is the third of three entries, so its sound bank is index 2. A bank of 0 would
    // prove little, because that is also the answer for a type not in the list.
    write_u8(ld::room_sound_count, 3);
    write_u16(ld::room_sound_types + 2, 5);
    write_u16(ld::room_sound_types + 4, type);
    const uint32_t got = create(3, 3, 0, 0x55);
    // Has to stop the test on 0, because the next line subtracts one to get the slot.
    ASSERT_NE(got, 0u);
    const vaddr s = game::character_of_slot(got - 1);
    EXPECT_EQ(read_u8(states + 3), (got) | 0x80) << "spent once removed: no respawn flag";
    EXPECT_EQ(read_u8(s + cr::placement), 3);
    EXPECT_EQ(read_u8(s + cr::player), 0xFF) << "index 3 is not below the player count";
    // The character keeps the address of its placement record, so later changes to that record can
    // be seen through it.
    EXPECT_EQ(read_u32(s + cr::placement_rec), p);
    EXPECT_EQ(read_u32(s + cr::class_word), 4u);
    EXPECT_EQ(read_u8(s + cr::id), 13);
    EXPECT_EQ(read_f32(s + cr::scale_x), 1.5f);
    EXPECT_EQ(read_f32(s + cr::base_scale_y), 2.0f);
    // z was stored as the 16-bit value 0xFED4 and has to be read as signed to give -300 and not
    // 65236.
    const float pos[3] = {100.0f, 650.0f, -300.0f};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(read_f32(s + cr::pos[i]), pos[i]);
        EXPECT_EQ(read_f32(s + cr::prev_pos[i]), pos[i]);
    }
    EXPECT_EQ(read_f32(s + cr::fall_start_y), 650.0f);
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(read_u8(s + cr::creation_marks[i]), 255);
    EXPECT_EQ(read_u8(s + cr::team), 255);
    EXPECT_EQ(read_u8(s + cr::default_key), 7);
    EXPECT_EQ(read_u8(s + cr::life), 3) << "the low nibble";
    EXPECT_EQ(read_u8(s + cr::turn_rate), 9);
    EXPECT_EQ(read_u8(s + cr::face_turn_rate), 9);
    EXPECT_EQ(read_u8(s + cr::attack_reach_default), 11);
    EXPECT_EQ(read_u8(s + cr::sight_reach), 12);
    EXPECT_EQ(read_u16(s + cr::heading), 0x4000);
    EXPECT_EQ(read_u16(s + cr::yaw), 0x4000);
    EXPECT_EQ(read_f32(s + cr::facing), 180.0f);
    EXPECT_EQ(read_f32(s + cr::gravity), 6.0f);
    EXPECT_EQ(read_u8(s + cr::origin), 0x55);
    EXPECT_EQ(read_u16(s + cr::fixed_floor), 650) << "flag 21";
    EXPECT_EQ(read_s16(s + cr::low_height), 150) << "flag 28";
    EXPECT_EQ(read_u8(ld::region_cursor_active), 1) << "flag 23";
    EXPECT_EQ(read_u8(s + cr::placement_byte), 13);
    EXPECT_EQ(read_u8(s + cr::colour_a[1]), 120);
    EXPECT_EQ(read_u8(s + cr::colour_b[2]), 255);
    EXPECT_EQ(read_u8(s + cr::arrival_distance), 4);
    EXPECT_EQ(read_u8(s + cr::acceleration), 100);
    EXPECT_EQ(read_u8(s + cr::anim_flags) & 0x2, 0x2);
    EXPECT_EQ(read_u8(s + cr::draw_flags), 0x24);
    EXPECT_EQ(read_u16(s + cr::platform), 0x8005) << "bit 7 moves to bit 15";
    EXPECT_EQ(read_s16(s + cr::placement_value), -40);
    // From the type's info record.
    EXPECT_EQ(read_u16(s + cr::start_value), 33) << "0: the type's default";
    EXPECT_EQ(read_u8(s + cr::info_byte), 9);
    EXPECT_EQ(static_cast<int8_t>(read_u8(s + cr::bounce)), -3);
    EXPECT_EQ(read_u32(s + cr::bounce_sound), 0x1234u);
    EXPECT_EQ(read_u8(s + cr::sub_kind), 6);
    EXPECT_EQ(read_u8(s + cr::face_a), 4);
    EXPECT_EQ(read_s16(s + cr::type_value), -7);
    EXPECT_EQ(read_f32(s + cr::type_height), 80.0f);
    // The info's radius of 20 times the placement's horizontal scale of 1.5 gives 30.
    EXPECT_EQ(read_s16(s + cr::bounds_radius), 30) << "the size at scale 1.5";
    EXPECT_EQ(read_u8(s + cr::sound_bank), 2);
    EXPECT_EQ(read_u32(s + cr::light_state), 0u) << "lighting mode 4 has no lights";
    const vaddr block = read_u32(s + cr::anim_state);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(ledger().at(block), 1) << "a level block";
    // The group set-up must have been handed this very character, not merely have been called.
    EXPECT_EQ(neighbours.calls_to(game::fn::char_group1_init).at(0).address("character"), s);
}

// Each row changes one thing about placement 2, creates its character and looks at the fields that
// depend on the change. The character is removed after its row so that the rows stay independent.
TEST_F(CharacterCreation, PlacementRulesTable) {
    struct Row {
        const char* what;
        // Runs after the reset and before the creation, so it may write to the placement, to
        // globals or to the fakes. It gets the placement's address, while check gets the
        // character's.
        std::function<void(vaddr)> arrange;
        int32_t index;
        std::function<void(vaddr s)> check;
    };
    const Row rows[] = {
        {"not from the room's list", [](vaddr) {}, -1,
         [this](vaddr s) {
             // With index -1 both the placement and the player read 255, and placement 2's state
             // byte stays 0 although its record was the source. Such a character therefore does
             // not stop the room from using that placement.
             EXPECT_EQ(read_u8(s + cr::placement), 255);
             EXPECT_EQ(read_u8(s + cr::player), 255);
             EXPECT_EQ(read_u8(states + 2), 0);
         }},
        {"a type of 255", [this](vaddr p) { write_u8(p + rp::type, 255); }, 2,
         [this](vaddr s) {
             // No info record is loaded for type 255, so the sub kind and both sizes are fixed
             // values. Without a type there are no animations either, and the state block's
             // address stays 0.
             EXPECT_EQ(read_u8(s + cr::sub_kind), 3);
             EXPECT_EQ(read_s16(s + cr::bounds_b_radius), 70);
             EXPECT_EQ(read_s16(s + cr::bounds_b_height), 70);
             EXPECT_EQ(read_u32(s + cr::anim_state), 0u);
             EXPECT_EQ(neighbours.count(game::fn::char_type_load_info), 0u);
         }},
        {"yaw byte 0xC0 faces 360 degrees", [this](vaddr p) { write_u8(p + rp::yaw, 0xC0); }, 2,
         [this](vaddr s) {
             // Three quarters of a turn is 270 degrees, and adding 90 gives 360. The result is not
             // wrapped to 0, so code that compares facings has to expect 360 as well.
             EXPECT_EQ(read_u16(s + cr::yaw), 0xC000);
             EXPECT_EQ(read_f32(s + cr::facing), 360.0f);
         }},
        {"yaw byte 0 faces 90 degrees", [this](vaddr p) { write_u8(p + rp::yaw, 0); }, 2,
         [this](vaddr s) { EXPECT_EQ(read_f32(s + cr::facing), 90.0f); }},
        {"a respawning placement leaves no spent mark", [this](vaddr p) { write_u16(p + rp::flags, rp::respawns); }, 2,
         [this](vaddr s) { EXPECT_EQ(read_u8(states + 2), game::slot_of_character(s) + 1); }},
        {"a request-only placement leaves no spent mark", [this](vaddr p) { write_u16(p + rp::flags, rp::request_only); }, 2,
         [this](vaddr s) { EXPECT_EQ(read_u8(states + 2), game::slot_of_character(s) + 1); }},
        {"fading in", [this](vaddr p) { write_u16(p + rp::flags, 0x02); }, 2,
         [this](vaddr s) {
             // The character starts invisible with full opacity as its target, and the fade mode
             // brings it there.
             EXPECT_EQ(read_u8(s + cr::alpha), 0);
             EXPECT_EQ(read_u8(s + cr::alpha_target), 255);
             EXPECT_EQ(read_u8(s + cr::fade_mode), 4);
         }},
        {"start value 1 is 0", [this](vaddr p) { write_u16(p + rp::start_value, 1); }, 2,
         [this](vaddr s) { EXPECT_EQ(read_u16(s + cr::start_value), 0); }},
        {"other start values stand", [this](vaddr p) { write_u16(p + rp::start_value, 7); }, 2,
         [this](vaddr s) { EXPECT_EQ(read_u16(s + cr::start_value), 7); }},
        {"the front end's room", [this](vaddr p) { write_u32(game::current_room, 29); write_u8(p + rp::draw_flags, 0x2C); }, 2,
         [this](vaddr s) {
             // The placement's own start value is 0 here, which elsewhere means the type's 33.
             // Room 29 takes precedence and gives 1000.
             EXPECT_EQ(read_u16(s + cr::start_value), 1000);
             // 0x2C without 0x20 leaves 0x0C; the other bits have to survive.
             EXPECT_EQ(read_u8(s + cr::draw_flags), 0x0C) << "bit 5 cleared";
         }},
        {"a type-0x3B face in multiplayer", [this](vaddr p) {
             // The face follows the player's setting plus one. The fake answers 7, which is first
             // cut down to 3, so the face is 4.
             write_u8(p + rp::type, 0x3B);
             write_u8(game::character_frame::multiplayer_active, 1);
             neighbours.fake(game::fn::mp_player_setting, 7);
         }, 2, [this](vaddr s) { EXPECT_EQ(read_u8(s + cr::face_a), 4) << "the setting is held at 3"; }},
        {"a type-0x77 face in multiplayer", [this](vaddr p) {
             write_u8(p + rp::type, 0x77);
             write_u8(game::character_frame::multiplayer_active, 1);
             neighbours.fake(game::fn::mp_player_setting, 1);
         }, 2, [this](vaddr s) { EXPECT_EQ(read_u8(s + cr::face_a), 0x11); }},
        {"flag bit 14 loads the type's assets", [this](vaddr p) { write_u32(p + rp::flag_word, 1u << 14); }, 2,
         [this](vaddr s) {
             const auto loads = neighbours.calls_to(game::fn::char_type_ensure_loaded);
             // A failed assertion here leaves only this lambda, so the loop below still removes
             // the character and goes on with the next row.
             ASSERT_EQ(loads.size(), 1u);
             EXPECT_EQ(loads[0].address("character"), s);
             EXPECT_EQ(loads[0].u32("type"), type);
         }},
        {"an attach set", [this](vaddr p) {
             write_u8(p + rp::attach_set, 9);
             neighbours.fake(game::fn::char_attach);
         }, 2, [this](vaddr s) {
             const auto attached = neighbours.calls_to(game::fn::char_attach);
             ASSERT_EQ(attached.size(), 1u);
             EXPECT_EQ(attached[0].address("character"), s);
             EXPECT_EQ(attached[0].u32("set"), 9u);
         }},
    };
    // Everything a row may have changed is put back first: the record, its state byte, the room
    // and the multiplayer flag. A new row that changes another global needs that global reset here
    // too.
    for (const Row& row : rows) {
        placement(2);
        write_u8(states + 2, 0);
        write_u32(game::current_room, 1);
        write_u8(game::character_frame::multiplayer_active, 0);
        // Clears the record of calls before the creation, so the counts in check, such as exactly
        // one load, belong to this row alone.
        neighbours.clear_calls();
        row.arrange(at_placement(2));
        const uint32_t got = create(2, row.index);
        ASSERT_NE(got, 0u) << row.what;
        SCOPED_TRACE(row.what);
        row.check(game::character_of_slot(got - 1));
        // Removes the character, so the next row can create one from the same placement and the
        // slots do not fill up.
        call(game::char_remove, game::character_of_slot(got - 1), 2u);
    }
}

// Checks which types are loaded for one placement and in what order, for a type with no variant
// list, for one with a list, and for no type at all.
TEST_F(CharacterCreation, ThePlacementsTypesAreLoadedWithTheirVariantsAndExtras) {
    // Each load as (loader, type, load word): 0 the info, 1 the animations.
    std::vector<std::array<uint32_t, 3>> loads;
    // Both loaders are faked with the same body and write to one list. That keeps the order
    // between info and animation loads, which two separate lists would lose.
    for (const auto& [loader, routine] : {std::pair{0u, game::fn::char_type_load_info.address},
                                         std::pair{1u, game::fn::char_type_load_anims.address}}) {
        // The loader number is captured by value because the loop variable is gone by the time the
        // fake runs. The list is captured by reference so that the test sees what was added.
        neighbours.fake(routine, [&loads, loader](uint8_t*, recomp_context* c) {
            // r4 and r5 carry the first two arguments. Only the low byte of r4 is compared, since
            // a type is one byte.
            loads.push_back({loader, U32(c->r4) & 0xFF, U32(c->r5)});
            c->r2 = 0;
        });
    }
    const vaddr p = placement(0);
    write_u8(p + rp::type + 1, 40);
    // The type alone, then one extra: the byte after it in the placement.
    write_u8(info + ti::extra_variants, 1);
    call(game::room_placement_types_load, p, 0u, 0x77u);
    using Loads = std::vector<std::array<uint32_t, 3>>;
    // The type's own info comes first, as its counts decide what else is loaded. With no base
    // variants the type stands for itself and is loaded again with its animations, and then comes
    // the extra type 40 from the placement.
    EXPECT_EQ(loads, (Loads{{0, type, 0x77}, {0, type, 0x77}, {1, type, 0x77}, {0, 40, 0x77}, {1, 40, 0x77}}));
    // Two base variants from the type's list 3, then the extra after them.
    const vaddr list = data(4);
    write_u8(list, 21);
    write_u8(list + 1, 22);
    write_u8(list + 2, 23);
    write_u32(ld::variant_lists + 4 * 3, list);
    write_u8(info + ti::base_variants, 2);
    write_u8(info + ti::variant_list, 3);
    loads.clear();
    call(game::room_placement_types_load, p, 0u, 0x78u);
    // With a list, the two base variants 21 and 22 replace the type itself, and the extra is the
    // next entry, 23. The placement's 40 is not used at all.
    EXPECT_EQ(loads, (Loads{{0, type, 0x78}, {0, 21, 0x78}, {1, 21, 0x78}, {0, 22, 0x78}, {1, 22, 0x78}, {0, 23, 0x78},
                            {1, 23, 0x78}}));
    // No type: nothing.
    write_u8(p + rp::type, cr::no_type);
    // The earlier loads have to be dropped, or the empty check below would see them.
    loads.clear();
    call(game::room_placement_types_load, p, 0u, 0x78u);
    EXPECT_TRUE(loads.empty());
}

// A creation is refused on account of the character in the state byte's low bits, not the spent
// bit. So placement 4 works once with 0x80 alone and fails once its slot has been written.
TEST_F(CharacterCreation, APlacementWhoseCharacterExistsOrTheScratchSlotCreatesNothing) {
    write_u8(states + 4, 0x80);
    EXPECT_NE(create(4, 4), 0u) << "a spent mark alone does not stop a request";
    EXPECT_EQ(create(4, 4), 0u) << "its character exists";
    // 26 is slot 25 plus one. The refusal leaves the state byte at 0, so the placement can still
    // be used later.
    EXPECT_EQ(create(5, 5, 26), 0u) << "slot 25 is never a character's";
    EXPECT_EQ(read_u8(states + 5), 0);
}

// Tests the two halves apart: first the state routine with a heap that gives nothing, then
// creation with a state routine that reports failure.
TEST_F(CharacterCreation, AFullHeapLeavesACharacterWithoutAnimationStateAndSaysSo) {
    // The state block itself cannot be had: 1, and no block.
    const vaddr s = character(4, type);
    // A stale address, so the check for 0 proves that the routine clears the field and does not
    // just leave it alone.
    write_u32(s + cr::anim_state, 0xDEAD0000);
    neighbours.fake(game::fn::heap_alloc, vaddr{0});
    EXPECT_EQ(game::fn::char_anim_state_init(rdram, &ctx, game::into(s), 0, 0u, 1.0f), 1u);
    EXPECT_EQ(read_u32(s + cr::anim_state), 0u);
    EXPECT_EQ(neighbours.count(game::fn::char_set_animation), 0u) << "no animation starts";

    // Creation goes on without it and tells the log.
    neighbours.fake(game::fn::char_anim_state_init, uint32_t{1});
    ::testing::internal::CaptureStderr();
    const uint32_t got = create(3, 3);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(got, 0u);
    EXPECT_EQ(read_u8(game::character_of_slot(got - 1) + cr::id), 13) << "the character is made all the same";
    // Looks for two fragments and not the whole line, so the rest of the wording may change
    // without breaking the test.
    EXPECT_NE(log.find("[game] character"), std::string::npos) << log;
    EXPECT_NE(log.find("heap is full"), std::string::npos) << log;
}

// A type whose info record did not load keeps the sizes it has, and says so
// once a run on standard output (standard error is for what ends the
// program), not at every room that makes one.
TEST_F(CharacterCreation, ATypeWithoutItsInfoRecordIsToldOnceOnStandardOutput) {
    // The message comes once a run, so this needs a type that no other test in the same program
    // sets up without an info record. Otherwise the message would already have been used up.
    const uint8_t no_info = 31;
    write_u32(game::character_data::char_type_info + 4 * no_info, 0);
    const vaddr s = character(4, no_info);
    // A marker that no info record here supplies. Reading 77 afterwards shows that the sizes were
    // left alone.
    write_u16(s + cr::bounds_height, 77);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Two set-ups stand for two rooms, and the exact comparison below allows only one line of
    // output from both.
    for (int room = 0; room < 2; room++) game::fn::char_init_type(rdram, &ctx, 4u, no_info, 0u);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[game] character type 31 has no info record: sizes not set\n");
    EXPECT_EQ(errors, "");
    EXPECT_EQ(read_u16(s + cr::bounds_height), 77) << "its sizes kept";
}

// With three players, index 2 is a player's, so the life comes from the player's stats and a state
// block is allocated. A second creation shows that some types get that block without being a
// player.
TEST_F(CharacterCreation, PlayersGetTheirStateStatsAndSetupCode) {
    write_s8(game::character_data::player_count, 3);
    const vaddr stats = game::player_stats_of(2);
    write_u32(stats + game::player_stats::setup_code, 17);
    // Differs from the placement's life of 3, so the check can tell which source was used.
    write_u8(stats + game::player_stats::health, 4);
    write_u8(ld::player_item_count, 3);
    write_u16(ld::player_carried, 0x0102);
    // A set-up byte of -2 makes this a scripted player. It also turns the default key into 1,
    // where the placement says 7.
    write_u8(ld::mp_setup_bytes + 2, static_cast<uint8_t>(-2));
    neighbours.fake(game::fn::mp_player_setting, 2);
    // Room 5 is not one of the rooms that switch the floor probe off, so both probe bits are
    // expected further down.
    write_u32(game::current_room, 5);
    // Player 2 in slot 2: the setup code is asked of the player, field 1.
    const uint32_t got = create(2, 2);
    ASSERT_EQ(got, 3u) << "a player's index is its slot";
    const vaddr s = game::character_of_slot(2);
    const vaddr state = read_u32(s + cr::player_state);
    ASSERT_NE(state, 0u);
    EXPECT_EQ(ledger().at(state), 1);
    EXPECT_EQ(read_f32(state + ps::created_float), 5.0f);
    EXPECT_EQ(read_u8(state + ps::scripted_control), 1);
    EXPECT_EQ(read_u8(s + cr::default_key), 1) << "a scripted player";
    EXPECT_EQ(read_u8(s + cr::player), 2);
    EXPECT_EQ(read_u8(s + cr::team), 2);
    EXPECT_EQ(read_u8(state + ps::item_count), 3);
    EXPECT_EQ(read_u8(state + ps::created_mark), 64);
    EXPECT_EQ(read_u8(state + ps::created_ff), 255);
    EXPECT_EQ(read_u8(s + cr::life), 4) << "from the stats, not the placement";
    EXPECT_EQ(read_u16(s + cr::carried), 0x0102);
    EXPECT_EQ(read_u32(s + cr::part_flags), 0x3Au) << "setup code 17";
    EXPECT_EQ(read_u32(s + cr::flags) & 0x6, 0x6u) << "floor and wall probes outside the listed rooms";

    // Types 0x98 and 0x28 get a state block too.
    write_u8(at_placement(4) + rp::type, 0x28);
    // Index 4 is beyond the player count, so the block here is owed to the type alone and the
    // player field reads 255.
    const vaddr other = game::character_of_slot(create(4, 4) - 1);
    EXPECT_NE(read_u32(other + cr::player_state), 0u);
    EXPECT_EQ(read_u8(other + cr::player), 255);
}

// Placement 1 created into slot 2: the player index is the placement's,
// and so are its set-up byte, its team and its life; the setup code is the
// slot's.
TEST_F(CharacterCreation, APlayerInAnotherSlotKeepsItsPlacementsIndex) {
    write_s8(game::character_data::player_count, 3);
    // The two players get different health and setup codes. Each value found in the character then
    // tells whether it came from the placement's index, 1, or from the slot, 2.
    const vaddr first = game::player_stats_of(1), second = game::player_stats_of(2);
    write_u8(first + game::player_stats::health, 4);
    write_u32(first + game::player_stats::setup_code, 5);
    write_u8(second + game::player_stats::health, 6);
    write_u32(second + game::player_stats::setup_code, 17);
    write_u8(ld::mp_setup_bytes + 1, static_cast<uint8_t>(-2));
    write_u8(ld::mp_setup_bytes + 2, 0);
    // Answers with 10 plus the player it is asked about. A team of 11 therefore means player 1 was
    // asked, where a fixed answer could not tell the two apart.
    neighbours.fake(game::fn::mp_player_setting, [this](uint8_t*, recomp_context* c) {
        c->r2 = 10 + neighbours.last(game::fn::mp_player_setting).u32("player");
    });
    write_u32(game::current_room, 5);
    // Placement 1 is sent to slot 2 by passing 3, the slot plus one. From here on index and slot
    // differ, which the usual creation of a player hides.
    ASSERT_EQ(create(1, 1, 3), 3u);
    const vaddr s = game::character_of_slot(2);
    EXPECT_EQ(read_u8(states + 1), 0x83);
    EXPECT_EQ(read_u8(s + cr::placement), 1);
    EXPECT_EQ(read_u8(s + cr::player), 1);
    const vaddr state = read_u32(s + cr::player_state);
    ASSERT_NE(state, 0u) << "the slot is below the player count";
    EXPECT_EQ(read_u8(state + ps::scripted_control), 1) << "the placement's set-up byte";
    EXPECT_EQ(read_u8(s + cr::team), 11);
    EXPECT_EQ(read_u8(s + cr::life), 4) << "player 1's stats";
    EXPECT_EQ(read_u32(s + cr::part_flags), 0x3Au) << "slot 2's setup code 17";

    // Placement 5 into slot 1: a state block by the slot, no player by the index.
    ASSERT_EQ(create(5, 5, 2), 2u);
    const vaddr other = game::character_of_slot(1);
    EXPECT_NE(read_u32(other + cr::player_state), 0u);
    EXPECT_EQ(read_u8(other + cr::player), 255);
}

// A light count of 0 in the placement means the default, which is 5 for player 0 and 3 for others.
// Any other count is taken as it is, and each view gets its own array of that size.
TEST_F(CharacterCreation, LightsComePerViewWithTheirDefaultCount) {
    // This is the last index and not a count, so 1 means two views and two light arrays.
    write_u32(game::last_view_index, 1);
    struct Row {
        const char* what;
        int32_t index;
        uint8_t count;
        uint32_t expected;
    };
    for (const Row& row : {Row{"player 0", 0, 0, 5}, {"a non-player", 3, 0, 3}, {"a count of its own", 3, 7, 7}}) {
        placement(static_cast<uint32_t>(row.index));
        // Placement 3 is used by two rows and its character is not removed in between. Without
        // clearing the byte, the second creation would be refused.
        write_u8(states + row.index, 0);
        write_u8(at_placement(row.index) + rp::draw_flags, 0x08);
        write_u8(at_placement(row.index) + rp::light_count, row.count);
        neighbours.clear_calls();
        const vaddr s = game::character_of_slot(create(row.index, row.index) - 1);
        const auto arrays = neighbours.calls_to(game::fn::light_array_alloc);
        ASSERT_EQ(arrays.size(), 2u) << row.what << ": one per view";
        // Looks at the second array, so a count passed on to the first view only would be noticed.
        EXPECT_EQ(arrays[1].u32("n"), row.expected) << row.what;
        EXPECT_NE(read_u32(s + cr::lights[1]), 0u) << row.what;
        EXPECT_EQ(read_u8(s + cr::light_count), row.expected) << row.what;
        EXPECT_NE(read_u32(s + cr::light_state), 0u) << row.what;
    }
}

// Three separate matters share this test: hold counts for a whole variant list, the extra block
// some types get, and the random animation start. The first two share the fixture's info record,
// so their order matters.
TEST_F(CharacterCreation, HoldTimesVariantBlocksAndRandomStarts) {
    // A placement held for the room holds every type of its list.
    const vaddr list = data(4);
    write_bytes(list, {type, 40, 41});
    write_u32(ld::variant_lists + 4 * 6, list);
    // Two base variants and one extra make three types, all read from the list: 12, 40 and 41. The
    // variant count and the number of animation loads both follow from this sum.
    write_u8(info + ti::base_variants, 2);
    write_u8(info + ti::variant_list, 6);
    write_u8(info + ti::extra_variants, 1);
    write_u8(at_placement(2) + rp::hold_time, 255);
    write_u32(game::current_room, 3);
    vaddr s = game::character_of_slot(create(2, 2) - 1);
    EXPECT_EQ(read_u8(s + cr::variant_count), 3);
    // The braces give all three entries the same 8-bit type, without which the list in the loop
    // would not compile.
    for (uint8_t t : {type, uint8_t{40}, uint8_t{41}}) EXPECT_EQ(read_u8(ld::hold_counts + t), 255) << int(t);
    const auto loads = neighbours.calls_to(game::fn::char_type_load_anims);
    ASSERT_EQ(loads.size(), 3u) << "each type of the list with its extra";
    EXPECT_EQ(loads[2].u32("type"), 41u);

    // The types listed at 0x800A7230 get a 12-byte block.
    write_u8(ld::variant_block_types + 8, type);
    // Drops the base variants again, so the next character does not pick from the list set up
    // above.
    write_u8(info + ti::base_variants, 0);
    s = game::character_of_slot(create(3, 3) - 1);
    const vaddr block = read_u32(s + cr::variant_block);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(read_f32(block), 0.0f);
    EXPECT_EQ(read_f32(block + 4), 1.0f);
    EXPECT_EQ(read_u8(block + 9), 255);

    // Type 0x94 starts its animation at a random time.
    struct Row {
        float length;
        uint32_t random;
        float frame;
    };
    // The frame is the random number modulo the length with its fraction cut off: 23 modulo 10 is
    // 3, for 10.0 and 10.9 alike. A length of 0.5 becomes 0, which cannot be a divisor, so those
    // rows expect frame 0.
    for (const Row& row : {Row{10.0f, 23, 3.0f}, {10.9f, 23, 3.0f}, {0.5f, 23, 0.0f}, {0.0f, 23, 0.0f}}) {
        const vaddr c = character(9, 0x94);
        const vaddr a = data(game::anim_state::size);
        write_u32(c + cr::anim_state, a);
        write_f32(a + game::anim_state::frame_count, row.length);
        // Starts from a frame that no row expects, so a result of 0 has to have been written.
        write_f32(a + game::anim_state::frame, 9.0f);
        neighbours.fake(game::fn::rand_u32, row.random);
        call(game::char_anim_random_start, c);
        EXPECT_EQ(read_f32(a + game::anim_state::frame), row.frame) << row.length << ": below 1, time 0";
    }
}

// Looks up types in the group lists and the room's sound list, then checks the flags a room gives
// a character. The base type of a group is its first entry, whatever the position of the type that
// was looked up.
TEST_F(CharacterCreation, AnimationGroupsAndSoundBanksNameTheFirstMatch) {
    const vaddr groups[2] = {data(4), data(4)};
    write_bytes(groups[0], {50, 51});
    write_bytes(groups[1], {60, 61, type});
    write_u32(ld::anim_group_lists + 4, groups[0]);
    write_u32(ld::anim_group_lists + 8, groups[1]);
    write_u8(ld::anim_group_sizes + 1, 2);
    write_u8(ld::anim_group_sizes + 2, 3);
    const vaddr c = character(9, type);
    // Type 12 is the third entry of the second group, so the answer is that group's first entry,
    // 60.
    EXPECT_EQ(call(game::char_anim_base_type, c), 60u);
    write_u8(c + cr::type, 51);
    EXPECT_EQ(call(game::char_anim_base_type, c), 50u);
    write_u8(c + cr::type, 99);
    EXPECT_EQ(call(game::char_anim_base_type, c), 99u) << "a type in no group is its own base";

    write_u8(ld::room_sound_count, 2);
    write_u16(ld::room_sound_types, 99);
    write_u16(ld::room_sound_types + 2, type);
    EXPECT_EQ(call(game::room_sound_bank_index, uint32_t{type}), 1u);
    // A type that is not listed gives 0, the same answer as the first entry. The result alone
    // cannot say whether the type was found.
    EXPECT_EQ(call(game::room_sound_bank_index, 77u), 0u);

    struct Room {
        uint32_t room;
        uint8_t hang_mark;
        uint32_t floor_flag;
    };
    const vaddr state = data(ps::size);
    // Rooms 0, 44 and 68 lose the floor bit, while 69 and 5 keep it. A hang mark in the player's
    // state removes it too, even in room 5.
    for (const Room& r : {Room{0, 0, 0}, {44, 0, 0}, {68, 0, 0}, {69, 0, 2}, {5, 0, 2}, {5, 3, 0}}) {
        write_u32(game::current_room, r.room);
        write_u32(c + cr::player_state, state);
        write_u8(state + ps::hang_mark, r.hang_mark);
        // Starts with the floor bit and one high bit set. The high bit is gone in every expected
        // result, and bit 0x4 is always added, so the routine both sets and clears.
        write_u32(c + cr::flags, 0x08000002);
        call(game::func_150829D8, c);
        EXPECT_EQ(read_u32(c + cr::flags), 0x4u | r.floor_flag) << "room " << r.room;
    }
}

// The type's set-up takes its animation data from its group's first type:
// the base type is stored and, when the base has animations, its asset
// directory (path 2, base) is looked up; the character's own type decides
// neither.
TEST_F(CharacterCreation, TheTypeSetUpFindsTheAnimationDirectoryOfItsGroupsBase) {
    // Both groups contain type 12 and differ in their first entry, which is what the test turns
    // on.
    const vaddr groups[2] = {data(4), data(4)};
    write_bytes(groups[0], {60, 61, type});
    write_bytes(groups[1], {70, type});
    // Only type 60 gets animations here, and 70 has none. Type 12 has some from the fixture, so
    // looking at the character's own type would wrongly trigger the lookup in the second row.
    anim_table(60, {{0}, {0}});
    std::vector<std::array<uint32_t, 4>> finds;
    neighbours.fake(game::fn::asset_find, [&](uint8_t*, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::asset_find);
        const auto& args = received.raw().args;
        finds.push_back({args[0], args[1], args[2], args[3]});
        c->r2 = 0x00B01230;
    });
    struct Row {
        const char* what;
        uint32_t group;
        uint8_t base;
        bool looked_up;
    };
    for (const Row& row : {Row{"a base with animations", 0, 60, true}, Row{"a base without any", 1, 70, false}}) {
        SCOPED_TRACE(row.what);
        // Just one group is visible at a time; the other gets address 0 and size 0. As the first
        // match wins, leaving both in place would give base 60 in both rows.
        for (uint32_t g = 0; g < 2; g++) {
            write_u32(ld::anim_group_lists + 4 * (3 + g), g == row.group ? groups[g] : 0);
            write_u8(ld::anim_group_sizes + 3 + g, g == row.group ? (g == 0 ? 3 : 2) : 0);
        }
        const vaddr s = character(4, type);
        // A marker for the row without a lookup, where the field must not even be cleared.
        write_u32(s + cr::anim_dir, 0x55);
        finds.clear();
        game::fn::char_init_type(rdram, &ctx, 4u, type, 0u);
        EXPECT_EQ(read_u8(s + cr::anim_base_type), row.base);
        if (row.looked_up) {
            ASSERT_EQ(finds.size(), 1u);
            // The last two values are the path, 2 and then the base type 60. The character's own
            // type 12 does not appear.
            EXPECT_EQ(finds[0], (std::array<uint32_t, 4>{0, 2, 2, 60}));
            EXPECT_EQ(read_u32(s + cr::anim_dir), 0x00B01230u);
        } else {
            EXPECT_TRUE(finds.empty());
            EXPECT_EQ(read_u32(s + cr::anim_dir), 0x55u) << "left as it was";
        }
    }
}

// The type defaults without a placement leave the start value 0 (the front
// end's 1000 is a placement's), and a type whose info asks for it gets a
// look state.
TEST_F(CharacterCreation, TypeDefaultsWithoutAPlacementAndTheLookState) {
    struct Row {
        const char* what;
        bool with_placement;
        uint32_t room;
        // Serves as the info flag and also as the number of look states expected, so it has to be
        // 0 or 1.
        uint8_t looks;
        uint16_t start;
    };
    const Row rows[] = {
        {"no placement", false, 3, 0, 0},
        {"no placement in the front end's room", false, 29, 1, 0},
        {"a placement in the front end's room", true, 29, 1, 1000},
        {"a placement of the type's default", true, 3, 0, 33},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        write_u32(game::current_room, row.room);
        write_u8(info + ti::has_look_state, row.looks);
        const vaddr s = character(4, type);
        // A leftover value, so that the rows expecting 0 prove the field is written and not
        // skipped.
        write_u16(s + cr::start_value, 0x77);
        neighbours.clear_calls();
        // Address 0 stands for no placement. In that case neither the type's 33 nor the front
        // end's 1000 applies.
        call(game::char_type_defaults_apply, s, uint32_t{type}, row.with_placement ? at_placement(2) : 0u);
        EXPECT_EQ(read_u16(s + cr::start_value), row.start);
        const auto looks = neighbours.calls_to(game::fn::char_look_state_alloc);
        ASSERT_EQ(looks.size(), row.looks);
        if (!looks.empty()) { EXPECT_EQ(looks[0].address("character"), s); }
    }
}

// Adds what the automatic path needs: a shared group made of the first three placements, and a
// fake for the view test. Here the rules about delay, distance and visibility apply, which a
// direct creation passes by.
class PlacementSpawning : public CharacterCreation {
protected:
    void SetUp() override {
        CharacterCreation::SetUp();
        write_u8(pd::shared_count, 3);
        fake_neighbours(neighbours, {"sphere_in_view"});
    }
    // Returns the slot plus one like a direct creation, and 0 when a rule held the placement back.
    uint32_t try_spawn(uint32_t i) { return U32(call(game::room_placement_try_spawn, i, 0u)); }
};

// Each try takes the frame's 2 ticks off the delay: 3 becomes 1, then 1 becomes 0 and does not
// wrap round to 65535. The try that reaches 0 still creates nothing; the next one does.
TEST_F(PlacementSpawning, ADelayCountsDownOnlyWhileTried) {
    write_u16(delays + 2 * 6, 3);
    write_u8(game::character_frame::frame_ticks8, 2);
    const std::pair<uint16_t, bool> frames[] = {{1, false}, {0, false}, {0, true}};
    for (const auto& [left, created] : frames) {
        EXPECT_EQ(try_spawn(6) != 0, created);
        EXPECT_EQ(read_u16(delays + 2 * 6), left);
    }
}

// Each row is a reason that is enough by itself to hold a placement back. The last check shows
// that the spent mark binds only the automatic path.
TEST_F(PlacementSpawning, SomePlacementsAreNeverTriedAutomatically) {
    struct Row {
        const char* what;
        std::function<void(vaddr p)> arrange;
    };
    const Row rows[] = {
        {"a spent placement", [this](vaddr) { write_u8(states + 6, 0x80); }},
        {"a character in it", [this](vaddr) { write_u8(states + 6, 3); }},
        {"spawn state 1", [this](vaddr p) { write_u8(p + rp::spawn_state, 1); }},
        {"x 0x7FFF", [this](vaddr p) { write_u16(p + rp::x, 0x7FFF); }},
    };
    // The record and its state byte are both reset, because the rows write to one or the other.
    for (const Row& row : rows) {
        placement(6);
        write_u8(states + 6, 0);
        row.arrange(at_placement(6));
        EXPECT_EQ(try_spawn(6), 0u) << row.what;
    }
    placement(6);
    write_u8(states + 6, 0x80);
    EXPECT_NE(create(6, 6), 0u) << "a request still creates a spent placement's character";
}

TEST_F(PlacementSpawning, PlayersKeepCharactersAwayAndViewsKeepSomeUnseen) {
    const vaddr player = character(0, 1, 1);
    write_u8(player + cr::player, 0);
    write_f32(player + cr::pos[0], 130.0f);
    write_f32(player + cr::pos[2], -260.0f);  // 50 from (100, -300)
    // With 1, player 0 takes part and counts for the distance; with 0, as in one row below, that
    // player is ignored.
    write_u16(pd::active_players, 1);
    // Each rule its own distance: rule 2 49 squared, rule 4 51 squared,
    // rule 6 exactly the player's 50 squared (the bound keeps it away).
    write_f32(pd::keep_away_distances, 2401.0f);
    // Rules 2, 4 and 6 pick the first, second and third of these distances. They are squared, so
    // they compare with 30 * 30 + 40 * 40 = 2500, the player's squared distance.
    write_f32(pd::keep_away_distances + 4, 2601.0f);
    write_f32(pd::keep_away_distances + 8, 2500.0f);
    struct Row {
        const char* what;
        uint32_t index;
        uint8_t rules;
        uint16_t active;
        bool created;
    };
    // The first two rows have the same rule and the same position and differ only in the index.
    // That shows index 4 is exempt from the distance rule, while 5 is not.
    const Row rows[] = {
        {"index 4 is never kept away", 4, 0x04, 1, true},
        {"index 5 within the distance", 5, 0x04, 1, false},
        {"a player not taking part", 5, 0x04, 0, true},
        {"no keep-away rule", 5, 0x00, 1, true},
        {"rule 2: a shorter distance", 5, 0x02, 1, true},
        {"rule 6: at exactly its distance", 5, 0x06, 1, false},
    };
    for (const Row& row : rows) {
        placement(row.index);
        write_u8(states + row.index, 0);
        write_u8(at_placement(row.index) + rp::spawn_rules, row.rules);
        write_u16(pd::active_players, row.active);
        const uint32_t got = try_spawn(row.index);
        EXPECT_EQ(got != 0, row.created) << row.what;
        // A character that was made has to go again, since index 5 is used by several rows.
        if (got != 0) call(game::char_remove, game::character_of_slot(got - 1), 2u);
    }

    // Seen by a view: not created.
    std::vector<float> centre;
    // The fake refers to this variable, so changing it later changes the fake's answer without
    // installing a new one.
    uint32_t seen = 1;
    neighbours.fake(game::fn::sphere_in_view, [&](uint8_t* r, recomp_context* c) {
        // The x and y come as raw float bits in r6 and r7, after the viewport and the matrix. The
        // fifth and sixth arguments, z and the radius, lie on the stack at 0x10 and 0x14.
        centre = {game::bits_float(c->r6), game::bits_float(c->r7), game::read_f32(r, U32(c->r29) + 0x10),
                  game::read_f32(r, U32(c->r29) + 0x14)};
        c->r2 = seen;
    });
    placement(4);
    write_u8(at_placement(4) + rp::spawn_rules, 0x08);
    EXPECT_EQ(try_spawn(4), 0u);
    EXPECT_EQ(centre, (std::vector<float>{100.0f, 350.0f, -300.0f, 150.0f}));
    seen = 0;
    // The refusal above left no mark on the placement, so the same one can be created as soon as
    // no view sees it.
    EXPECT_NE(try_spawn(4), 0u);
}

// Every view up to the last is asked, each with its own 384-byte viewport
// record and 64-byte matrix, a sphere of 150 around a point 150 above the
// placement and the far limit; any view that sees it stops the creation.
TEST_F(PlacementSpawning, TheOutOfViewRuleAsksEveryViewWithItsOwnRecordAndMatrix) {
    const vaddr records = data(2 * game::viewport_record::size);
    write_u32(game::viewports, records);
    write_u32(game::last_view_index, 1);
    write_f32(pd::out_of_view_far, 9000.0f);
    bool second_sees = true;
    neighbours.fake(game::fn::sphere_in_view, [&](uint8_t*, recomp_context* c) {
        // Only the second view ever reports a sighting. A loop that stopped after the first view's
        // no would create the character and fail the first pass.
        c->r2 = second_sees && neighbours.last(game::fn::sphere_in_view).address("viewport") != records ? 1 : 0;
    });
    // Set once for both passes. The pass where the placement is seen runs first and creates
    // nothing, which leaves it free for the second.
    write_u8(at_placement(4) + rp::spawn_rules, 0x08);
    for (const bool seen : {true, false}) {
        SCOPED_TRACE(seen ? "view 1 sees it" : "no view sees it");
        second_sees = seen;
        neighbours.clear_calls();
        EXPECT_EQ(try_spawn(4) != 0, !seen);
        const auto asked = neighbours.calls_to(game::fn::sphere_in_view);
        // Both passes ask both views: in the first the sighting comes only from the last view, and
        // in the second there is none.
        ASSERT_EQ(asked.size(), 2u);
        for (uint32_t v = 0; v < 2; v++) {
            EXPECT_EQ(asked[v].address("viewport"), records + game::viewport_record::size * v) << v;
            EXPECT_EQ(asked[v].address("matrix"), game::visibility_data::view_matrices + 64 * v) << v;
            EXPECT_EQ(asked[v].f32("x"), 100.0f);
            EXPECT_EQ(asked[v].f32("y"), 350.0f);
            EXPECT_EQ(asked[v].f32("z"), -300.0f);
            EXPECT_EQ(asked[v].f32("radius"), 150.0f);
            EXPECT_EQ(asked[v].f32("vertical_radius"), 150.0f);
            EXPECT_EQ(asked[v].f32("far"), 9000.0f);
        }
    }
}

// Covers spawning by group, the search for a free id and the lookup of a placement by its id. The
// later parts rewrite the count and the ids, so they have to come after the group checks.
TEST_F(PlacementSpawning, GroupsAndIds) {
    call(game::room_spawn_placements, 1u, 1u, 1u);
    // With a shared count of 3 only placements 0 to 2 are made. The next call, with 0 as its last
    // argument, adds the others and leaves these in place.
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(read_u8(states + i) != 0, i < 3) << i << ": the shared group";
    call(game::room_spawn_placements, 1u, 1u, 0u);
    for (uint32_t i = 0; i < 8; i++) EXPECT_NE(read_u8(states + i), 0) << i;

    struct IdRow {
        std::vector<uint8_t> ids;
        uint32_t free;
    };
    // The free id is the lowest one not in use, counting from 1. For 5, 0 and 1 that is 2, and an
    // empty list gives 1.
    for (const IdRow& row : {IdRow{{2, 3, 1}, 4}, {{}, 1}, {{5, 0, 1}, 2}}) {
        write_u8(pd::placement_count, static_cast<uint8_t>(row.ids.size()));
        for (size_t i = 0; i < row.ids.size(); i++) write_u8(at_placement(static_cast<uint32_t>(i)) + rp::id, row.ids[i]);
        EXPECT_EQ(call(game::room_placement_free_id), row.free) << row.ids.size();
    }
    write_u8(pd::placement_count, 255);
    const vaddr many = data(rp::size * 255);
    // The fixture's list has room for only eight records, so the global must point to a larger
    // block before anything walks 255 of them.
    write_u32(pd::room_placements, many);
    // The ids run downwards from 255 to 1, so the search cannot depend on them being in rising
    // order.
    for (uint32_t i = 0; i < 255; i++) write_u8(many + rp::size * i + rp::id, static_cast<uint8_t>(255 - i));
    EXPECT_EQ(call(game::room_placement_free_id), 255u) << "every id taken";

    // Goes back to the small list together with a small count; the two must always fit each other.
    write_u32(pd::room_placements, placements);
    write_u8(pd::placement_count, 3);
    // Placement 1 really carries id 0, so the -1 below comes from the rule about id 0 and not from
    // a search without a match.
    write_u8(at_placement(1) + rp::id, 0);
    write_u8(at_placement(2) + rp::id, 3);
    EXPECT_EQ(static_cast<int32_t>(call(game::room_placement_index, 0u)), -1) << "id 0 is never found";
    // 0x103 cut to its low byte is 3, the id of placement 2.
    EXPECT_EQ(static_cast<int32_t>(call(game::room_placement_index, 0x103u)), 2) << "low 8 bits";
    EXPECT_EQ(static_cast<int32_t>(call(game::room_placement_index, 9u)), -1);
}

} // namespace creation_test
