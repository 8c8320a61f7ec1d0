// The actions that reach the character services, place and turn the
// character, and act on its player, the controllers, texts and the screen:
// each action as operands, the services it calls and what it leaves.
#include <memory>
#include <optional>

#include "game/attach_effects/startup_effects.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/characters/anim_state.h"
#include "game/characters/attacks.h"
#include "game/characters/character_kinds.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/expressions.h"
#include "game/characters/player_life.h"
#include "game/characters/player_stats.h"
#include "game/characters/talk.h"
#include "game/characters/turning.h"
#include "game/characters/visibility.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/model_parts.h"
#include "game/collision/probe.h"
#include "game/debris_effects/counter_popup.h"
#include "game/emitters/char_sprays.h"
#include "game/emitters/level_effects.h"
#include "game/frame.h"
#include "game/framework/room_warps.h"
#include "game/hud/hud_draw.h"
#include "game/hud/text_queue.h"
#include "game/hud/trig.h"
#include "game/menus/match.h"
#include "game/menus/screen_fades.h"
#include "game/menus/screens.h"
#include "game/player/context_actions.h"
#include "game/player/player_moves.h"
#include "game/scripting/room_markers.h"
#include "script_actions_fixture.h"
#include "support/random_draws.h"

namespace script_character_actions_test {

namespace fn = game::fn;

using namespace test::script_cmd;
using game::float_bits;
namespace sa = game::script_actions;

// The controller test fills pads with four pointers to records 0x10 apart, starting at pad3, so
// the record of controller 3 lies at pad3 + 0x30.
constexpr vaddr attachment = 0x80420000, pads = 0x80430000, pad3 = 0x80430100, camera = 0x80440000;
// The one id the faked char_lookup finds. It fits in a byte, so a row that passes 0x142 shows that
// just the low byte is looked up.
constexpr uint32_t lookup_id = 0x42;
// The bits of 1.0f, since expected calls list their arguments as raw words.
constexpr uint32_t one = 0x3F800000;

// Runs table rows of actions against faked services, several of which find one key and miss on
// others, so that rows can show both the found and the not-found path. The fakes are installed
// once in SetUp, while run_rows plants the characters and match globals anew before each row.
class CharacterActions : public ScriptActions {
protected:
    // Reads a stored halfword with its sign, so that 0xFFFE compares as -2.
    int16_t s16(vaddr a) { return static_cast<int16_t>(read_u16(a)); }
    void SetUp() override {
        ScriptActions::SetUp();
        // Returns an address that carries the key in its low bits: key 0xFF gives 0x805000FF, so
        // the stored move pointer tells which key was asked for.
        neighbours.fake(fn::char_type_find_move,
                        [](uint8_t*, recomp_context* c) { c->r2 = 0x80500000 + U32(c->r5); });
        // Only child 1 exists. For child 2 the answer is 0, and action 47 is then expected to stop
        // after the lookup.
        neighbours.fake(fn::char_nth_child,
                        [](uint8_t*, recomp_context* c) { c->r2 = U32(c->r5) == 1 ? other : 0; });
        neighbours.fake(fn::char_lookup,
                        [](uint8_t*, recomp_context* c) { c->r2 = U32(c->r4) == lookup_id ? other : 0; });
        neighbours.fake(fn::char_find_attachment,
                        [](uint8_t*, recomp_context* c) { c->r2 = U32(c->r5) == 2 ? attachment : 0; });
        // Id 4 maps to index 2, two different numbers, so handing on the id where the index
        // belongs would show. Other ids give 255, the miss that the not-found rows rely on.
        neighbours.fake(fn::room_marker_index_of_id,
                        [](uint8_t*, recomp_context* c) { c->r2 = U32(c->r4) == 4 ? 2 : 255; });
        // Writes through the three pointers it is given. The fractions matter: action 68 stores
        // whole numbers, and 10.75 and -20.5 must become 10 and -20, cut toward zero.
        neighbours.fake(fn::room_marker_position, [](uint8_t* m, recomp_context* c) {
            game::write_f32(m, U32(c->r5), 10.75f);
            game::write_f32(m, U32(c->r6), -20.5f);
            game::write_f32(m, U32(c->r7), 30.0f);
            c->r2 = 1;
        });
        // Action 128 is expected to pass its last operand scaled by this factor: 2 * 0.5 gives the
        // 1.0 in its row.
        write_f32(sa::type_scale_factor, 0.5f);
        plant_globals();
    }

    // Four humans and players, one view, no codes, rules or room.
    void plant_globals() {
        // The character sits in slot 3, so 4 is the smallest count that includes it. Rows plant 3
        // here or in player_count to leave it out.
        write_u8(game::match::human_count, 4);
        write_u8(game::match::player_count, 4);
        write_u32(game::match::last_view_index, 0);
        write_u16(game::match::rule_options, 0);
        write_u8(game::match::multiplayer_room, 0);
        write_u32(game::screens::code_bits, 0);
    }

    // The check stands before the plant in a row, though the plant runs first. Both default to
    // doing nothing, so a row about calls alone ends after its call list, while one that needs
    // planting but no check must spell out an empty check.
    struct Row {
        uint32_t code;
        std::vector<int32_t> ops;
        std::vector<Call> calls;
        std::function<void()> check = [] {};
        std::function<void()> plant = [] {};
    };
    // Each row on freshly planted characters: its calls, then its check.
    void run_rows(std::vector<Row>& rows) {
        // Globals outside plant_globals are not reset between rows. What a row plants there, such
        // as hud_health_segments, is still in place for the rows after it, so moving rows can
        // change what they see.
        for (Row& r : rows) {
            plant_characters();
            plant_globals();
            // Comes after the shared planting so that the row's own values win, and before
            // clear_calls so that the recorded calls are those of the action alone.
            r.plant();
            neighbours.clear_calls();
            // The result is 1 for each row, also where a lookup misses or the operand selects
            // nothing.
            EXPECT_EQ(act(r.code, r.ops), 1u) << "code " << r.code;
            expect_calls(r.calls, r.code);
            r.check();
        }
    }
};

TEST_F(CharacterActions, ServiceActionsCallTheirServices) {
    // Builds the expected char_set_animation call, with rate and blend as float bits and zeros for
    // the three arguments after them.
    const auto anim = [](vaddr c, uint32_t id, float rate, float blend) {
        return Call{fn::char_set_animation.address, {c, id, float_bits(rate), float_bits(blend), 0, 0, 0}};
    };
    // Scales, rates and blends arrive as 16.16 fixed point: 0x18000 is 1.5 and 0x8000 is 0.5. Ids
    // are cut to their low half, so 0x12345 reaches char_hit_from_object as 0x2345. Action 42 has
    // no third operand and passes 0xFFFFFFFF in its place, where action 43 passes the 7 it was
    // given.
    std::vector<Row> rows = {
        {7, {}, {{fn::char_release_link.address, {rec}}}, [&] { EXPECT_EQ(read_u32(0x800D154C), rec); }},
        {20, {0x1FF}, {{fn::char_type_find_move.address, {0, 0xFF}}}, [&] {
             // Operand 0x1FF is kept as its low byte, and the fake turns that key into 0x805000FF.
             // The halfword at 0x21C is planted as 9 so that its reset to 0 is visible, and the 3
             // expected below equals the character's slot.
             EXPECT_EQ(read_u8(rec + 0x232), 0xFF);
             EXPECT_EQ(read_u32(rec + 0x218), 0x805000FFu);
             EXPECT_EQ(read_u16(rec + 0x21C), 0);
             EXPECT_EQ(read_u8(0x800C3E78), 3);
         }, [&] { write_u16(rec + 0x21C, 9); }},
        // The move lookup reads its key as a byte: the word goes as its low byte.
        {53, {0x1FF}, {{fn::char_type_find_move.address, {0, 0xFF}}}, [&] {
             // Unlike action 20, action 53 replaces just the move pointer: the planted key 0x12
             // must survive.
             EXPECT_EQ(read_u8(rec + 0x232), 0x12);
             EXPECT_EQ(read_u32(rec + 0x218), 0x805000FFu);
         }, [&] { write_u8(rec + 0x232, 0x12); }},
        {23, {1}, {{fn::func_1518BA90.address, {rec, 255, 0}}}},
        {23, {0}, {{fn::char_marker_remove.address, {rec}}}},
        {36, {0}, {{fn::char_clear_base_expression.address, {rec}}}, [&] {
             // Both fields are planted non-zero so that the reset by operand 0 shows. Operands 1
             // and 2 ask for expressions 21 and 42, and 3 sets the halfword without calling a
             // service. With the player state pointer cleared, operand 2 must still reach its
             // service.
             EXPECT_EQ(read_u16(ps + 8), 0);
             EXPECT_EQ(read_u8(ps + 0x16), 0);
         }, [&] { write_u16(ps + 8, 1); write_u8(ps + 0x16, 0xFF); }},
        {36, {1}, {{fn::char_set_base_expression.address, {rec, 21}}}, [&] { EXPECT_EQ(read_u16(ps + 8), 1); }},
        {36, {2}, {{fn::char_set_base_expression.address, {rec, 42}}}, [&] { EXPECT_EQ(read_u8(ps + 0x16), 0xFF); }},
        {36, {2}, {{fn::char_set_base_expression.address, {rec, 42}}}, [] {}, [&] { write_u32(rec + 0x31C, 0); }},
        {36, {3}, {}, [&] { EXPECT_EQ(read_u16(ps + 8), 1); }},
        {42, {0x10, 0x12345}, {{fn::char_hit_from_object.address, {rec, 0x10, 0x2345, 0xFFFFFFFF}}}},
        {43, {0x10, 0x12345, 7}, {{fn::char_hit_from_object.address, {rec, 0x10, 0x2345, 7}}}},
        {44, {9, 1, 2, -3, 5, 6}, {{fn::area_attack_at.address,
             {one, float_bits(2.0f), float_bits(-3.0f), 9, 5, 6, 0, 0}}}},
        {47, {2, 0, 0x10000, 0x20000}, {{fn::char_nth_child.address, {rec, 2}}}},
        {47, {1, 0, 0x10000, 0x20000}, {{fn::char_nth_child.address, {rec, 1}},
             {fn::char_set_scale.address, {rec, one, float_bits(2.0f)}}}},
        {47, {1, 1, 0x10007, 0x8000, 0x10000}, {{fn::char_nth_child.address, {rec, 1}}, anim(other, 7, 0.5f, 1.0f)}},
        {47, {1, 2, 0x1AB}, {{fn::char_nth_child.address, {rec, 1}}}, [&] {
             // The second operand of action 47 picks what is done to the child: 0 scales it, 1
             // animates it, 2 sets its move key. For 2 the key is the low byte of 0x1AB, and the
             // old move pointer is dropped, on the child and not on the character itself.
             EXPECT_EQ(read_u32(other + 0x218), 0u);
             EXPECT_EQ(read_u8(other + 0x232), 0xAB);
         }, [&] { write_u32(other + 0x218, 0x80500001); }},
        {58, {0x18000}, {{fn::char_set_scale.address, {rec, float_bits(1.5f), float_bits(1.5f)}}}},
        {62, {4, 5}, {{fn::char_part_mask_add.address, {rec, 4, 5}}}},
        {74, {9}, {{fn::char_set_base_expression.address, {rec, 9}}}},
        {75, {3}, {{fn::char_attach.address, {rec, 3, 0, 0}}}},
        {76, {3}, {{fn::char_detach.address, {rec, 3}}}},
        {77, {2, 1, 0x55}, {{fn::char_find_attachment.address, {rec, 2, 1}}},
             [&] { EXPECT_EQ(read_u32(attachment + 0x38), 0x55u); }},
        {78, {0x100 | lookup_id, 0x99, 0}, {{fn::char_lookup.address, {lookup_id}}}, [&] {
             // The link is stored as slot plus one: other is in slot 5, which gives 6. Zero can
             // therefore mean no link, as the row with the unknown id 7 expects. The third operand
             // decides the flag 0x4, set for 0 and left clear for 1.
             EXPECT_EQ(read_u8(rec + 0x65), 6);
             EXPECT_EQ(read_u32(rec + 0x5C), 0x99u);
             EXPECT_EQ(read_u8(rec + 0x101), 0x4);
         }},
        {78, {lookup_id, 0x99, 1}, {{fn::char_lookup.address, {lookup_id}}}, [&] { EXPECT_EQ(read_u8(rec + 0x101), 0); }},
        {78, {7, 0x99, 0}, {{fn::char_lookup.address, {7}}}, [&] {
             // A miss must leave the link and the flag as planted, although the lookup itself was
             // made.
             EXPECT_EQ(read_u8(rec + 0x65), 0);
             EXPECT_EQ(read_u8(rec + 0x101), 0);
         }},
        {84, {0x1FF, 0x120}, {{fn::char_fade.address, {rec, 2, 0xFF, 0x20, 0}}}},
        {84, {0x1FF}, {{fn::char_fade.address, {rec, 1, 0xFF, 0, 0}}}},
        {120, {0}, {{fn::char_attach.address, {rec, 121, 0, 0}}, anim(rec, 5, 1.0f, 0.0f)},
             [&] { EXPECT_EQ(read_u8(ps + 0x4E), 2); }},
        {120, {0}, {{fn::char_attach.address, {rec, 121, 0, 0}}}, [&] { EXPECT_EQ(read_u8(ps + 0x4E), 0); },
             [&] { write_u8(game::match::human_count, 3); }},
        {120, {1}, {{fn::char_attach_set60_lights.address, {rec}}}},
        {120, {2}, {}, [&] {
             // The first operand of action 120 selects the case, and 6 and -1 select none, so they
             // make no call. Case 0 goes on to the animation only while human_count covers slot 3:
             // with 4 humans it does, with 3 it ends after the attach. Case 3 cuts 0x3009 down to
             // placement 9 before it looks for the character.
             EXPECT_EQ(read_u8(ps + 0x17), 1);
             EXPECT_EQ(read_u8(rec + 0x1C9), 6);
         }},
        {120, {3, 0x3000 | other_placement}, {{fn::char_by_placement_index.address, {other_placement}},
             {fn::char_catch_target.address, {other, float_bits(50.0f), 23, 4, 0, 1, 0, 0, 1, 0}}},
             [&] { EXPECT_EQ(read_u8(ps + 0x4E), 1); }},
        {120, {3, missing}, {{fn::char_by_placement_index.address, {missing}}}, [&] { EXPECT_EQ(read_u8(ps + 0x4E), 0); }},
        {120, {4}, {{fn::char_joint_effect.address, {rec, 255, 1}}, {fn::effect_class41_wrap.address, {rec}},
             {fn::counter_popup_spawn.address, {rec, 255, 1}}}},
        {120, {5}, {anim(rec, 22, 1.0f, 0.0f)}},
        {120, {6}, {}},
        {120, {-1}, {}},
        {122, {lookup_id}, {{fn::char_lookup.address, {lookup_id}}, {fn::char_link_to.address, {other, 3}}}, [&] {
             // The service gets the found character first and then 3, the slot of the acting one.
             // The planted 4.0 shows that the field at 0x3C is cleared, and the row after this one
             // shows that a miss leaves 0x13C alone.
             EXPECT_EQ(read_u8(rec + 0x13C), 105);
             EXPECT_EQ(f32(rec + 0x3C), 0.0f);
         }, [&] { write_f32(rec + 0x3C, 4.0f); }},
        {122, {1}, {{fn::char_lookup.address, {1}}}, [&] { EXPECT_EQ(read_u8(rec + 0x13C), 0); }},
        {128, {3, 4, 2}, {{fn::char_change_type.address, {rec, 3, 4, one}}}},
    };
    run_rows(rows);
}

TEST_F(CharacterActions, FadeWithOneOperandIgnoresTheWordAfterIt) {
    // Leaves 0x80 and 0x10 in the block as the two operands, for the second call to find there.
    act(84, {0x80, 0x10});
    write_u32(game::script_vm::arg_count, 3);  // the block now holds one operand, the speed word still follows
    neighbours.clear_calls();
    // Calls the routine directly because act would write the block and its count afresh. The
    // expected mode is 1 with speed 0, where two counted operands give mode 2 and the speed
    // itself.
    call(game::func_15097A8C, own_placement, 84u, block);
    expect_calls({{fn::char_fade.address, {rec, 1, 0x80, 0, 0}}}, 84);
}

TEST_F(CharacterActions, DependantsOfTheCharacterAreRemovedOutsideTheScratchSlot) {
    // Plants one more slot than the action may touch. Slot 25 matches in every field, so it would
    // turn up among the removed ones if the loop ran too far.
    for (uint32_t s = 0; s < 26; s++) {
        const vaddr c = game::character_of_slot(s);
        write_u32(c, s == 7 ? 0 : 1);           // slot 7 is empty
        write_u8(c + 0x124, s == 9 ? 5 : 4);    // owner slot 3 + 1, slot 9 owned by another
        write_u8(c + 5, s == 11 ? 4 : 5);       // slot 11 is of another kind
    }
    neighbours.clear_calls();
    act(141);
    // Kept in call order, so the comparison at the end also fixes that slots are removed from low
    // to high.
    std::vector<uint32_t> removed;
    for (const auto& c : neighbours.calls_to(fn::char_remove)) {
        removed.push_back(game::slot_of_character(c.address("character")));
        EXPECT_EQ(c.u32("mode"), 0u);
    }
    std::vector<uint32_t> expected;
    // Stops before slot 25. Of the 25 slots left, three are spoilt by one field each, so 22
    // removals are expected.
    for (uint32_t s = 0; s < 25; s++) {
        if (s != 7 && s != 9 && s != 11) expected.push_back(s);  // 3 names itself and goes too
    }
    EXPECT_EQ(removed, expected);
}

TEST_F(CharacterActions, PlacementActionsPutAndPointTheCharacter) {
    constexpr vaddr lists = 0x80450000, counts = 0x80450100, points = 0x80450200;
    // Both tables are indexed by placement: a pointer of 4 bytes in lists and a byte in counts.
    // The count is 3, so points 0 to 2 are valid.
    const auto plant_route = [&] {
        write_u32(sc::route_point_lists, lists);
        write_u32(sc::route_point_counts, counts);
        write_u32(lists + 4 * own_placement, points);
        write_u8(counts + own_placement, 3);
        // Clears 0x20 bytes, which is four points of 8 bytes and one more than the count allows,
        // so that a write to point 3 would be seen.
        for (uint32_t o = 0; o < 0x20; o += 4) write_u32(points + o, 0);
    };
    // A point is three signed halfwords, and the last two of its 8 bytes are not compared.
    const auto point = [&](uint32_t i) {
        return std::vector<int16_t>{s16(points + 8 * i), s16(points + 8 * i + 2), s16(points + 8 * i + 4)};
    };
    // Makes a check that both angle fields hold the same value. The inner lambda copies v because
    // it runs long after this call has returned.
    const auto facing = [&](uint16_t v) {
        return [this, v] {
            EXPECT_EQ(read_u16(rec + 0x7A), v);
            EXPECT_EQ(read_u16(rec + 0x76), v);
        };
    };
    // Action 16 takes 16.16 degrees and subtracts a quarter turn: 90 degrees is 0x4000 and leaves
    // 0, while 0 wraps to 0xC000. Action 17 takes 1/256 steps without that turn: -512 / 256 is -2,
    // still negative after truncation, and gives 0xFFFF, while -255 / 256 truncates to 0.
    std::vector<Row> rows = {
        {8, {100, sa::keep, -50}, {}, [&] {
             // sa::keep stands for a coordinate that is not to change, so y stays at the planted 7
             // while x and z are replaced.
             EXPECT_EQ(f32(rec + 0x14), 100.0f);
             EXPECT_EQ(f32(rec + 0x18), 7.0f);
             EXPECT_EQ(f32(rec + 0x1C), -50.0f);
         }, [&] { place(rec, 1, 7, 1); }},
        {9, {4}, {{fn::room_marker_index_of_id.address, {4}}, {fn::room_marker_position.address, {2, rec + 0x14, rec + 0x18, rec + 0x1C}}},
             [&] { EXPECT_EQ(f32(rec + 0x14), 10.75f); }},
        {9, {5}, {{fn::room_marker_index_of_id.address, {5}}}, [&] { EXPECT_EQ(f32(rec + 0x14), 1.0f); },
             [&] { place(rec, 1, 2, 3); }},
        {16, {90 << 16}, {}, facing(0), [&] { write_f32(sa::angle16_per_degree, 65536.0f / 360.0f); }},
        {16, {0}, {}, facing(0xC000), [&] { write_f32(sa::angle16_per_degree, 65536.0f / 360.0f); }},
        // The conversion tests the truncated integer: -100 / 65536 degrees
        // and -255 / 256 truncate to 0, not to all ones.
        {16, {-100}, {}, facing(0xC000), [&] { write_f32(sa::angle16_per_degree, 65536.0f / 360.0f); }},
        {17, {-512}, {}, facing(0xFFFF)},
        {17, {-255}, {}, facing(0)},
        {17, {0x4000 * 256 + 255}, {}, facing(0x4000)},
        {18, {0x123 * 256}, {}, [&] { EXPECT_EQ(read_u16(rec + 0x78), 0x123); }},
        {18, {-255}, {}, [&] { EXPECT_EQ(read_u16(rec + 0x78), 0); }, [&] { write_u16(rec + 0x78, 7); }},
        {67, {0, 1, -2, 3}, {}, [&] {
             // The operand counts from the second point: 0 writes point 1, and point 0 is never
             // the target in these rows. Operand 2 would be point 3, which the count of 3
             // excludes, so nothing is written.
             EXPECT_EQ(point(1), (std::vector<int16_t>{1, -2, 3}));
             EXPECT_EQ(point(0), (std::vector<int16_t>{0, 0, 0}));
         }, plant_route},
        {67, {2, 1, 2, 3}, {}, [&] { EXPECT_EQ(read_u32(points + 24), 0u); }, plant_route},  // point 3 of 3
        {68, {1, 4}, {{fn::room_marker_index_of_id.address, {4}}, {fn::room_marker_position.address, {2}}},
             [&] { EXPECT_EQ(point(2), (std::vector<int16_t>{10, -20, 30})); }, plant_route},
        {68, {1, 5}, {{fn::room_marker_index_of_id.address, {5}}}, [&] { EXPECT_EQ(point(2), (std::vector<int16_t>{0, 0, 0})); },
             plant_route},
        {90, {}, {{fn::room_place_character_now.address, {rec, 0xFF}}}},
        {91, {-1}, {}, [&] { EXPECT_EQ(read_u8(rec + 0x211), 0xFF); }},
        {92, {4}, {{fn::room_marker_index_of_id.address, {4}}}, [&] { EXPECT_EQ(read_u8(rec + 0x20F), 2); }},
        {93, {6}, {{fn::room_marker_index_of_id.address, {6}}}, [&] { EXPECT_EQ(read_u8(rec + 0x212), 0xFF); }},
        {96, {4, 0x133}, {{fn::room_marker_index_of_id.address, {4}}, {fn::char_type_find_move.address, {0, 0x33}}}, [&] {
             // Marker id 4 is stored as its index 2, and 0x20F is set to 0xFF. Of the planted
             // 0x1801 just bit 0x800 is cleared, giving 0x1001. The move key is again the low
             // byte, 0x33 out of 0x133.
             EXPECT_EQ(read_u8(rec + 0x211), 2);
             EXPECT_EQ(read_u8(rec + 0x20F), 0xFF);
             EXPECT_EQ(read_u32(rec + 0x25C), 0x1001u);
             EXPECT_EQ(read_u8(rec + 0x232), 0x33);
             EXPECT_EQ(read_u32(rec + 0x218), 0x80500033u);
             EXPECT_EQ(read_u32(0x800D154C), rec);
         }, [&] { write_u32(rec + 0x25C, 0x1801); }},
        {119, {1, -2, 0x10003}, {}, [&] {
             // Each operand is stored as a halfword, so -2 keeps its sign and 0x10003 becomes 3.
             EXPECT_EQ(s16(sa::look_target), 1);
             EXPECT_EQ(s16(sa::look_target + 2), -2);
             EXPECT_EQ(s16(sa::look_target + 4), 3);
         }},
    };
    run_rows(rows);
}

// Replaces sine and cosine by constants and scripts the random draws, so that each resulting
// position can be worked out by hand. As the constants hide the angle, the fakes record it and the
// tests check it separately.
class RandomSpots : public CharacterActions {
protected:
    void SetUp() override {
        CharacterActions::SetUp();
        // Off the axes and apart, so the sine's and the cosine's terms and
        // their signs each show.
        neighbours.fake(fn::sinf, [this](uint8_t*, recomp_context* c) {
            angles.push_back(c->f12.fl);
            c->f0.fl = sine;
        });
        neighbours.fake(fn::cosf, [this](uint8_t*, recomp_context* c) {
            cosine_angles.push_back(c->f12.fl);
            c->f0.fl = cosine;
        });
        // Made here and not as a plain member because it takes neighbours, which the base SetUp
        // has to prepare first.
        random.emplace(neighbours);
    }
    // Both are sums of powers of two, so the products in these tests are exact and can be compared
    // with EXPECT_EQ: 1800 * 0.375 is 675 and 1800 * 0.625 is 1125.
    static constexpr float sine = 0.375f, cosine = 0.625f;
    std::optional<test::RandomDraws> random;
    std::vector<float> angles, cosine_angles;  // what sinf and cosf were asked
};

TEST_F(RandomSpots, SpotBeforeTheCameraIsReflectedIntoTheBoxOnce) {
    write_u32(game::hud_radar::camera_records, camera);
    // 1800 ahead of the camera's whole x and z along its view yaw: x 100 -
    // 675, z 2000 - 1125.
    write_f32(camera + 0x2F8, 100.7f);
    // The probe is expected to start from this height, whatever the height of the character.
    write_f32(camera + 0x2FC, 40.0f);
    write_f32(camera + 0x300, 2000.2f);
    write_f32(camera + 0x39C, 1.75f);  // the camera's other yaw
    write_f32(camera + 0x3A0, 0.25f);
    // Two different extents, so that passing them in the wrong order would show.
    write_f32(sa::probe_extent_a, 3.0f);
    write_f32(sa::probe_extent_b, 4.0f);
    // Writes the surface height through the pointer argument. With the last operand 5 the
    // character must end at 12 + 5 = 17.
    neighbours.fake(fn::col_probe_surfaces, [](uint8_t* m, recomp_context* c) { game::write_f32(m,
                    U32(c->r6), 12.0f); });
    struct Case {
        uint32_t x_draw, z_draw;
        std::vector<int32_t> box;  // min x, max x, min z, max z
        float x, z;
    } cases[] = {
        {0, 799, {-925, 1000, -1000, 1300}, -875.0f, 1274.0f},  // x -575 - 400 lies 50 below -925
        {400, 400, {-1000, -625, 900, 2000}, -675.0f, 925.0f},  // -575 past -625 by 50; 875 below 900 by 25
        {400, 400, {-500, -490, 0, 1000}, -425.0f, 875.0f},     // reflected once, even past the other side
    };
    for (const Case& c : cases) {
        // The x draw is taken first. A draw has 400 subtracted from it: 0 moves the spot by -400,
        // 400 leaves it, and 799 moves it by 399, which takes z from 875 to 1274.
        random->script_u32({c.x_draw, c.z_draw});
        std::vector<int32_t> ops = c.box;
        ops.push_back(5);
        neighbours.clear_calls();
        // The fakes append to these lists, so without clearing them the comparison below would
        // also see the angles of earlier cases.
        angles.clear();
        cosine_angles.clear();
        act(52, ops);
        EXPECT_EQ(angles, std::vector<float>{0.25f}) << "the view yaw";
        EXPECT_EQ(cosine_angles, std::vector<float>{0.25f});
        EXPECT_EQ(f32(rec + 0x14), c.x);
        EXPECT_EQ(f32(rec + 0x1C), c.z);
        EXPECT_EQ(f32(rec + 0x18), 17.0f);  // 5 above the probed height
        const auto probe = neighbours.calls_to(fn::col_probe_surfaces);
        // Asserted and not just expected, because the lines below index the first probe.
        ASSERT_EQ(probe.size(), 1u);
        EXPECT_EQ(probe[0].f32("x"), c.x);
        EXPECT_EQ(probe[0].f32("y"), 40.0f);
        EXPECT_EQ(probe[0].f32("z"), c.z);
        EXPECT_EQ(probe[0].f32("gather_lo"), 3.0f);
        EXPECT_EQ(probe[0].f32("gather_hi"), 4.0f);
    }
}

TEST_F(RandomSpots, SpotOnARingOrdersItsAnglesInTheBlock) {
    // With a factor of 1 the recorded angle is the number of degrees itself.
    write_f32(sa::radians_per_degree, 1.0f);
    struct Case {
        std::vector<int32_t> ops;  // cx, cz, min r, max r, angle a, angle b
        std::vector<uint32_t> draws;
        float angle, x, z;  // x = cx - r sine, z = cz - r cosine
    } cases[] = {
        {{100, 200, 10, 20, 30, 10}, {19, 3}, 29.0f, 95.125f, 191.875f},  // swapped: angles 10..29, r 13
        {{100, 200, 10, 20, 30, 10}, {20, 9}, 10.0f, 92.875f, 188.125f},  // r 19
        {{0, 0, 5, 6, 350, 10}, {1000, 0}, 1010.0f, -1.875f, -3.125f},   // a span of 340 divides by 2^32 - 20
    };
    for (const Case& c : cases) {
        // The angle is drawn first, then the radius. In the first case 19 modulo the span of 20
        // gives 10 + 19 = 29, and 3 gives the radius 10 + 3 = 13, so x is 100 - 13 * 0.375 =
        // 95.125. In the second, 20 modulo 20 is 0 and the angle is 10.
        random->script_u32({c.draws[0], c.draws[1]});
        angles.clear();
        act(113, c.ops);
        ASSERT_EQ(angles.size(), 1u);
        EXPECT_EQ(angles[0], c.angle);
        EXPECT_EQ(f32(rec + 0x14), c.x);
        EXPECT_EQ(f32(rec + 0x1C), c.z);
    }
    // Operands start at block + 8, so word 6 is angle a. The last case passed 350 there and 10 as
    // angle b.
    EXPECT_EQ(S32(read_u32(block + 4 * 6)), 10);  // the last swapped pair stays swapped
    // An empty span or ring draws nothing and leaves the character.
    place(rec, 1, 2, 3);
    // Equal radii make the ring empty, and equal angles make the span empty. Either is enough to
    // leave x at its planted 1.
    for (const auto& ops : {std::vector<int32_t>{0, 0, 5, 5, 10, 20}, std::vector<int32_t>{0, 0, 5, 6, 40, 40}}) {
        random->clear();
        act(113, ops);
        EXPECT_EQ(random->u32_draws(), 0u);
        EXPECT_EQ(f32(rec + 0x14), 1.0f);
    }
    EXPECT_EQ(random->unused(), 0u);
}

TEST_F(CharacterActions, PlayerActionsChangeThePlayerAndTheScreen) {
    // Starts at 0xFFFF so that the 0 expected later proves the fake ran. The fake holds its own
    // share of the pointer, so the value lives as long as the fake does.
    const auto rule_seen = std::make_shared<uint16_t>(0xFFFF);
    neighbours.fake(fn::player_respawn, [rule_seen](uint8_t* m, recomp_context*) {
        *rule_seen = game::read_u16(m, game::match::rule_options);
    });
    // Puts the slot into the answer, so that 0x703 in counter_copy shows slot 3 was asked for.
    neighbours.fake(fn::func_150859AC, [](uint8_t*, recomp_context* c) { c->r2 = 0x700 + U32(c->r4); });
    // In the text rows the pen follows last_view_index: it is set at x 160 for 3, at x 10 for 2
    // and not at all for 0. The fade starts for 3 but not for 2. Action 39 clears the byte at 0x78
    // unless a second operand of 1 is given, and action 99 makes its copy even when slot 3 is no
    // player.
    std::vector<Row> rows = {
        {97, {-1}, {}, [&] {
             EXPECT_EQ(read_u16(ps + 0x8C), 0x8000);
             EXPECT_EQ(read_u16(ps + 0x8A), 0x8000);
             EXPECT_EQ(read_u8(ps + 0x8E), 2);
         }},
        {97, {5}, {}, [&] {
             // A small value goes to 0x8C with 0 in 0x8A, while 0x2000 is expected in 0x8A. The
             // planted 9 shows that 0x8F is reset.
             EXPECT_EQ(read_u16(ps + 0x8C), 5);
             EXPECT_EQ(read_u16(ps + 0x8A), 0);
             EXPECT_EQ(read_u8(ps + 0x8F), 0);
         }, [&] { write_u8(ps + 0x8F, 9); }},
        {97, {0x2000}, {}, [&] { EXPECT_EQ(read_u16(ps + 0x8A), 0x2000); }},
        {37, {0x1234}, {}, [&] {
             EXPECT_EQ(read_u16(ps + 0x8), 0x1234);
             EXPECT_EQ(read_u16(ps + 0xE), 166);
         }},
        {54, {0, 0x5}, {}, [&] { EXPECT_EQ(read_u8(ps + 0x20), 0xFA); }, [&] { write_u8(ps + 0x20, 0xFF); }},
        {59, {0x3}, {}, [&] {
             // Bits are added to those already set: 0x10 with 0x3 gives 0x13. The second operand
             // is optional, and without it the planted 7 stays. Actions 54 and 112 clear bits when
             // their switch operand is 0, but 54 takes the switch before the mask and 112 after
             // it.
             EXPECT_EQ(read_u16(ps + 0x32), 0x13);
             EXPECT_EQ(read_u16(ps + 0x34), 7);
         }, [&] { write_u16(ps + 0x32, 0x10); write_u16(ps + 0x34, 7); }},
        {59, {0x3, 9}, {}, [&] { EXPECT_EQ(read_u16(ps + 0x34), 9); }},
        {60, {5}, {}, [&] { EXPECT_EQ(read_u8(ps + 0x1A), 1); }},
        {112, {0x3, 0}, {}, [&] { EXPECT_EQ(read_u8(ps + 0x128), 0xFC); }, [&] { write_u8(ps + 0x128, 0xFF); }},
        {118, {0x1AB}, {}, [&] { EXPECT_EQ(read_u8(ps + 0x1AE), 0xAB); }},
        {140, {7}, {}, [&] { EXPECT_EQ(read_u8(ps + 0x11A), 7); }},
        {31, {0x1234}, {{fn::player_mode_byte_set.address, {rec, 0x34}}}},
        {38, {6}, {{fn::player_state_byte_set.address, {own_placement, 0, 6}}}},
        {39, {0}, {{fn::player_state_byte_set.address, {own_placement, 1, 0}}},
             [&] { EXPECT_EQ(read_u8(ps + 0x78), 0); }, [&] { write_u8(ps + 0x78, 3); }},
        {39, {0, 1}, {{fn::player_state_byte_set.address, {own_placement, 1, 0}}},
             [&] { EXPECT_EQ(read_u8(ps + 0x78), 3); }, [&] { write_u8(ps + 0x78, 3); }},
        {108, {59}, {{fn::player_equip_kind59.address, {rec}}}},
        {108, {10}, {}},
        {109, {9}, {{fn::player_unequip.address, {rec}}}},
        {33, {0x10003, 8}, {{fn::func_15085710.address, {own_placement, 3, 8}}}},
        {98, {4}, {{fn::func_15085710.address, {3, 10, 4}}, {fn::func_150859AC.address, {3, 6}}},
             [&] { EXPECT_EQ(read_u32(sa::counter_copy), 0x703u); }},
        {99, {4}, {{fn::func_150859AC.address, {3, 6}}}, [&] { EXPECT_EQ(read_u32(sa::counter_copy), 0x703u); },
             [&] { write_u8(game::match::player_count, 3); }},  // slot 3 is no player: only the copy
        {100, {7}, {{fn::func_15085710.address, {3, 2, 7}}}},
        {100, {7}, {{fn::func_15085710.address, {3, 2, 51}}}, [] {}, [&] { write_u32(game::screens::code_bits, 0x200); }},
        {100, {7}, {{fn::func_15085710.address, {3, 2, 7}}}, [] {}, [&] {
             // Code bit 0x200 turns the 7 into 51, as the row before shows, but not while
             // multiplayer_room is set.
             write_u32(game::screens::code_bits, 0x200);
             write_u8(game::match::multiplayer_room, 1);
         }},
        {101, {2}, {{fn::func_15085710.address, {3, 3, 2}}}},
        {130, {}, {{fn::player_respawn.address, {rec}}}, [&] {
             // The rule options must be zero during the respawn and back at their planted value
             // afterwards, so they are read both inside the fake and after the action.
             EXPECT_EQ(*rule_seen, 0);
             EXPECT_EQ(read_u16(game::match::rule_options), 0x1234);
         }, [&] { write_u16(game::match::rule_options, 0x1234); }},
        {133, {}, {{fn::player_lose_life.address, {3}}}},
        {135, {}, {{fn::func_1507CD64.address, {rec, 15}}}},
        {136, {}, {{fn::func_1507CD64.address, {rec, 9}}}},
        {102, {40}, {{fn::text_set_anchor.address, {rec, 40}}}},
        {103, {3}, {{fn::text_set_flags.address, {0}}}, [] {}, [&] { write_u32(game::match::last_view_index, 0); }},
        {103, {3}, {{fn::text_set_flags.address, {0}}, {fn::text_set_pen.address, {160, 115}}}, [] {},
             [&] { write_u32(game::match::last_view_index, 3); }},
        {103, {2}, {{fn::text_set_flags.address, {0}}, {fn::text_set_pen.address, {10, 115}}}, [] {},
             [&] { write_u32(game::match::last_view_index, 2); }},
        {139, {1, 2, 3, 4, 5}, {{fn::fade_start.address, {1, 2, 3, 4, 5, 3}}}, [] {},
             [&] { write_u32(game::match::last_view_index, 3); }},
        {139, {1, 2, 3, 4, 5}, {}, [] {}, [&] { write_u32(game::match::last_view_index, 2); }},
        {32, {0x105}, {}, [&] {
             // With one operand the low byte of 0x105 is stored and the segments stay at 0x0909.
             // With a second operand, as in the next row, both segment bytes take the new value 4.
             EXPECT_EQ(read_u8(rec + 0x1CA), 5);
             EXPECT_EQ(read_u16(sa::hud_health_segments), 0x0909);
         }, [&] { write_u16(sa::hud_health_segments, 0x0909); }},
        {32, {4, 0}, {}, [&] { EXPECT_EQ(read_u16(sa::hud_health_segments), 0x0404); }},
        {51, {1, -0x8000}, {}, [&] { EXPECT_EQ(f32(sa::script_float_table + 4), -0.5f); }},
        {51, {2, 0x10000}, {}, [&] { EXPECT_EQ(read_u32(sa::script_float_table + 8), 0xABCDu); },
             [&] { write_u32(sa::script_float_table + 8, 0xABCD); }},  // past the table: players_out stays
        {105, {0x12}, {}, [&] { EXPECT_EQ(read_u8(sa::script_flag_byte), 0x13); },
             [&] { write_u8(sa::script_flag_byte, 1); }},
    };
    run_rows(rows);
}

TEST_F(CharacterActions, ButtonPressesReachTheControllerAndItsPad) {
    write_u32(sa::player_pads, pads);
    // Gives each controller its own record, so that a press sent to the wrong one lands elsewhere.
    for (uint32_t c = 0; c < 4; c++) write_u32(pads + 4 * c, pad3 + 0x10 * c);
    // The halfwords are indexed by controller, so offset 6 is controller 3, the one of the
    // character's slot. Bits are planted in both places to show that a press is added to them:
    // 0x0001 becomes 0x4001.
    write_u16(sc::pad_new_buttons + 6, 0x0001);
    write_u16(pad3 + 0x30, 0x0002);
    act(85);
    EXPECT_EQ(read_u16(sc::pad_new_buttons + 6), 0x4001);
    EXPECT_EQ(read_u16(pad3 + 0x30), 0x4002);

    act(46, {1, 0x8020});
    EXPECT_EQ(read_u16(sc::pad_new_buttons + 2), 0x8020);
    EXPECT_EQ(read_u16(pad3 + 0x10), 0x8020);

    // Slot 5 has no controller, nor has controller 4.
    std::vector<uint16_t> before;
    // Covers six halfwords although there are four controllers, so that writes at index 4 or 5
    // would be seen.
    for (uint32_t c = 0; c < 6; c++) before.push_back(read_u16(sc::pad_new_buttons + 2 * c));
    act(85, {}, other_placement);
    act(46, {4, 0xFFFF});
    for (uint32_t c = 0; c < 6; c++) EXPECT_EQ(read_u16(sc::pad_new_buttons + 2 * c), before[c]) << c;
}

TEST_F(CharacterActions, PlayerStateActionsWithoutAPlayerStateTouchNothing) {
    // Only the pointer is cleared. The memory at ps stays readable, so the loop at the end can
    // tell whether an action still wrote there.
    write_u32(rec + 0x31C, 0);
    const auto before = snapshot();
    for (uint32_t code : {37u, 40u, 54u, 59u, 60u, 97u, 112u, 118u, 140u}) {
        EXPECT_EQ(act(code, {-1, 0xFF}), 1u) << code;
        EXPECT_EQ(snapshot(), before) << code;
    }
    for (uint32_t o = 0; o < 0x200; o += 4) EXPECT_EQ(read_u32(ps + o), 0u) << o;
}

} // namespace script_character_actions_test
