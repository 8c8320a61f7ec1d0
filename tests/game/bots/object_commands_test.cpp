// The object and effect commands: code + argument words in, the effect
// routines called and the result out; path-object handles, game::fn::light_controllers_message.address events,
// particle clusters and the smoothing values.
#include "game/characters/character_record.h"
#include "game/modes/object_lists.h"
#include "game/scripting/match_commands.h"
#include "game/scripting/object_commands.h"
#include "dispatcher_fixture.h"
#include "game/attach_effects/attach_list.h"
#include "game/attach_effects/trigger_marker.h"
#include "game/audio/music_handlers.h"
#include "game/behaviours/block1/owner_objects.h"
#include "game/behaviours/block1/preset_emitters.h"
#include "game/behaviours/block1/script_callbacks.h"
#include "game/behaviours/block1/script_entity_burst.h"
#include "game/behaviours/block2/class70_beam.h"
#include "game/behaviours/block2/death_explosion.h"
#include "game/behaviours/block3/ambient_emitters.h"
#include "game/behaviours/block3/explosions.h"
#include "game/behaviours/block3/gunfire.h"
#include "game/behaviours/block3/owner_effects.h"
#include "game/behaviours/block3/room_scenery.h"
#include "game/behaviours/block4/aim_dots.h"
#include "game/behaviours/block4/burn_sprites.h"
#include "game/behaviours/block4/entity_stream.h"
#include "game/behaviours/block4/level_entity_handlers.h"
#include "game/behaviours/block4/site_sounds.h"
#include "game/behaviours/block4/stage_break.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/characters/character_services.h"
#include "game/debris_effects/bound_groups.h"
#include "game/debris_effects/falling_streams.h"
#include "game/debris_effects/image_passes.h"
#include "game/effects/debris_class.h"
#include "game/effects/halos.h"
#include "game/emitters/char_effect_stream.h"
#include "game/fire_effects/impact_effects.h"
#include "game/framework/particle_clusters.h"
#include "game/framework/weather.h"
#include "game/hud/floor_contact.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/modes/object_messages.h"
#include "game/type_effects/joint_effects.h"

namespace object_commands_test {

using game::vaddr;
using test::Call;
namespace oc = game::object_commands;

// A register holding -1. Code 0 turns the word 0x1FFFF into it by keeping the low 16 bits, 0xFFFF,
// and extending their sign. Three arguments of char_effect_attach hold the same value when code 24
// runs.
constexpr uint32_t none = 0xFFFFFFFF;

// Fixture for the commands chosen by a code. It plants one character in slot 9 that answers to
// placement number 5; a test runs a command and compares the calls the fakes recorded. Placement
// numbers 4 and 6 are used below to ask for a character that is not found.
class ObjectCommands : public ScriptDispatchers {
protected:
    void SetUp() override {
        ScriptDispatchers::SetUp();
        // The whole register is compared with 5, so a word such as 0x2005 finds the character just
        // when the command has cut its high bits off first. Other numbers give 0, the null record.
        neighbours.fake(game::fn::char_by_placement_index, [c = character](uint8_t*, recomp_context* x) { x->r2 = U32(x->r4) == 5 ? c : 0; });
        // The same placement number answered as a slot: 9, to agree with the character member, or
        // -1 when nothing matches. The 9 that reaches cluster_distance_to_char in the last test
        // depends on it.
        neighbours.fake(game::fn::char_slot_by_placement, [](uint8_t*, recomp_context* x) { x->r2 = U32(x->r4) == 5 ? 9 : -1; });
        neighbours.fake(game::fn::light_controllers_message);
        // The character's x, y and z. Code 33 is checked against these numbers, and the cluster
        // move command passes the address of the first one, so changing a value or an offset here
        // changes what those tests expect.
        write_f32(character + 0x14, 10.0f);
        write_f32(character + 0x18, 100.0f);
        write_f32(character + 0x1C, -30.0f);
    }
    // (code, block) form: the words are w1, w2, ...
    int32_t objects(uint32_t code, std::vector<int32_t> words) {
        // run_block takes w1 apart from the other words, so the first word is split off and the
        // block begins with w2. An empty list gives w1 = 0, which is what the codes without
        // operands run with.
        const int32_t w1 = words.empty() ? 0 : words[0];
        if (!words.empty()) words.erase(words.begin());
        return run_block(game::script_command_objects, code, U32(w1), words);
    }
    // Initialised when the fixture object is built, before SetUp runs, so the fakes there can
    // capture its value.
    const vaddr character = game::character_of_slot(9);
};

// One table row per command. Many words carry extra high bits on purpose, to show how much of them
// is used: 0x102 arrives as the byte 2, 0x18000 as the signed halfword -32768, and 1255 (0x4E7) as
// the byte 0xE7.
TEST_F(ObjectCommands, CodesCallTheirEffectWithTheBlocksWords) {
    const vaddr c = character;
    // A row with an empty call list states that the command makes no call besides the character
    // lookup. This covers a placement number that finds nobody (0, 36 and 47 with 6) and the codes
    // 8, 50 and 52, which do nothing in this dispatcher.
    struct Case {
        uint32_t code;
        std::vector<int32_t> words;
        int32_t result;
        std::vector<Call> made;  // besides the character lookups
    } cases[] = {
        {0, {5, 0x1FFFF}, 0, {{game::fn::owner_asset6_object_create.address, {c, none, 0xFF, 1}}}},
        {0, {6, 1}, 0, {}},
        {1, {7}, 1, {{game::fn::class11_spawn_b.address, {7}}}},
        {3, {2}, 0, {{game::fn::weather_request.address, {2}}}},
        {7, {1255}, 0, {{game::fn::fixed_point_burst.address, {0xE7, 0xFF, 1}}}},
        {15, {}, 0, {{game::fn::tremor_event.address, {}}}},
        {16, {}, 0, {{game::fn::sound_post_request.address, {0x10, 0}}, {game::fn::light_controllers_message.address, {0x16, 0x1F, 0}}}},
        {18, {4}, 0, {{game::fn::broadcast_event_code23.address, {4}}}},
        {19, {0x18000}, 0, {{game::fn::scroll_overlay_create.address, {static_cast<uint32_t>(-32768)}}}},
        {20, {0x1FF}, 0, {{game::fn::vent_object_spawn.address, {0xFF, 0xFF, 1}}}},
        {22, {}, 0, {{game::fn::light_controllers_message.address, {0x23, 0x27, 0}}, {game::fn::light_controllers_message.address, {0x24, 0x27, 0}}}},
        {23, {0x102}, 0, {{game::fn::dbobj_light_create.address, {2, 0xFF, 1}}}},
        {32, {0x2005}, 0, {{game::fn::char_death_explosion.address, {c, 0xFF, 1}}}},
        {35, {5}, 0, {{game::fn::char_debris_effects.address, {c, 1, 1, 1, 1, 0, 0xFF, 1}}}},
        {37, {0x1003, 2}, 0, {{game::fn::trigger_marker_show.address, {3, 0x78, game::float_bits(2.0f)}}}},
        {42, {5}, 0, {{game::fn::char_burn_command.address, {c, 0xFF, 1}}}},
        {46, {5}, 0, {{game::fn::script_char_ring_tint.address, {c, 0xFF, 1}}}},
        {47, {6}, 0, {}},
        {47, {5}, 0, {{game::fn::char_breakup_burst.address, {c, 0xFF, 1}}}},
        {48, {}, 0, {{game::fn::handler_object_script.address, {0xFF, 1}}}},
        {51, {}, 0, {{game::fn::script_entity_burst.address, {0xFF, 1}}}},
        {27, {}, 0, {{game::fn::site_eruption_command.address, {}}}},
        {43, {}, 0, {{game::fn::light_group_toggle_b.address, {}}}},
        {44, {}, 0, {{game::fn::light_groups_toggle_event_b.address, {}}}},
        {49, {}, 0, {{game::fn::light_groups_toggle_event.address, {}}}},
        {36, {6}, 0, {}},
        {8, {1}, 0, {}}, {50, {1}, 0, {}}, {52, {1}, 0, {}},
    };
    for (const Case& k : cases) {
        // The routines a row expects are faked just before it runs, so a new row needs no other
        // set-up. A row that expects no call adds no fake.
        for (const Call& m : k.made) neighbours.fake(m.vram);
        EXPECT_EQ(objects(k.code, k.words), k.result) << k.code;
        std::vector<Call> made;
        // Eight words are read for each call, enough for the longest list in the table,
        // char_debris_effects. The placement lookup is dropped because the rows do not list it.
        for (const Call& m : calls(8)) {
            if (m.vram != game::fn::char_by_placement_index.address) made.push_back(m);
        }
        // A recorded call holds eight words whatever the routine takes, so each is cut to the
        // length its row gives and the leftover registers are not compared. The loop stops at the
        // shorter list; a differing number of calls still fails the comparison that follows.
        for (size_t i = 0; i < made.size() && i < k.made.size(); i++) made[i].args.resize(k.made[i].args.size());
        EXPECT_EQ(made, k.made) << k.code;
    }
    // Code 2 calls no effect and raises a flag byte instead. Code 2 of the dispatcher for ending
    // events lowers it again, as a later test checks.
    objects(2, {});
    EXPECT_EQ(read_u8(oc::setpiece_switch_flag), 1);

    // Code 36: the object made for the character is attached to it.
    constexpr vaddr made_object = 0x80500400;
    // The fake returns a recognisable address, so the attach call below proves that the new object
    // itself was handed on.
    neighbours.fake(game::fn::aim_dot_create_command, made_object);
    neighbours.fake(game::fn::char_attachment_add);
    objects(36, {5});
    // The order is part of the check: the lookup gives the character that the creation needs, and
    // the creation gives the object that the attachment needs.
    const std::vector<Call> expected = {{game::fn::char_by_placement_index.address, {5}},
                                        {game::fn::aim_dot_create_command.address, {c}},
                                        {game::fn::char_attachment_add.address, {made_object, c, 0x1B}}};
    EXPECT_EQ(calls_like(expected), expected);
}

// A started path object is returned as a command word: 0xE000, the handle shifted up by 6, and 4
// in the low six bits. Handle 3 gives 0xE000 + 0xC0 + 4 = 0xE0C4. Codes 5 and 6 return the same
// low bits as code 4. The stop and query tests take the handle out of such words again.
TEST_F(ObjectCommands, PathObjectsHandTheirHandleBackAsACommandWord) {
    // Captured by reference, so the assignment near the end of the test changes what the three
    // fakes return.
    gpr handle = 3;
    for (uint32_t v : {game::fn::strafe_start_line.address, game::fn::strafe_start_homing.address, game::fn::strafe_start_homing_sound.address}) {
        neighbours.fake(v, [&](uint8_t*, recomp_context* x) { x->r2 = handle; });
    }
    // Code 4 passes its eight words on unchanged and in order.
    EXPECT_EQ(objects(4, {1, 2, 3, 4, 5, 6, 7, 8}), 0xE0C4);
    EXPECT_EQ(calls(8).back(), (Call{game::fn::strafe_start_line.address, {1, 2, 3, 4, 5, 6, 7, 8}}));
    // The fourth word is a placement number and is replaced by the character's address. The fifth
    // is passed as it is, the sixth does not appear among the six arguments compared, and the
    // seventh is converted from an integer to a float.
    EXPECT_EQ(objects(5, {1, 2, 3, 5, 5, 6, 7}), 0xE0C4);
    EXPECT_EQ(calls(6).back(), (Call{game::fn::strafe_start_homing.address, {1, 2, 3, character, 5, game::float_bits(7.0f)}}));
    EXPECT_EQ(objects(5, {1, 2, 3, 4}), 0);  // no character
    // The count is 0 although the earlier run of code 5 made this call, so the record holds the
    // calls of the latest run. Without a character nothing is started and the result is a plain 0.
    EXPECT_EQ(neighbours.count(game::fn::strafe_start_homing), 0u);
    EXPECT_EQ(objects(6, {1, 2, 3, 4, 5, 6, 7, 8}), 0xE0C4);
    // Here the start of the character record table is passed as the seventh argument, not a record
    // found by placement number. The last word becomes a float, as with code 5.
    EXPECT_EQ(calls(9).back(), (Call{game::fn::strafe_start_homing_sound.address, {1, 2, 3, 4, 5, 6, game::character_data::character_records, 7,
                                                  game::float_bits(8.0f)}}));
    // A handle of 0 means that no object was started. The command then returns 0, not the tag bits
    // with an empty handle, so a script can test the result.
    handle = 0;
    EXPECT_EQ(objects(4, {1}), 0);
}

// Effects that take a point in space. The fakes look through the pointers they are given, because
// comparing the argument words would show an address and not the coordinates.
TEST_F(ObjectCommands, PositionedEffects) {
    vaddr at = 0;
    neighbours.fake(game::fn::point_explosion_effect, [&](uint8_t*, recomp_context* x) { at = U32(x->r4); });
    // 999 is 0x3E7 and the 1255 of the first test is 0x4E7, so both have the low byte 0xE7. Yet
    // 999 leads to the explosion at a given point and 1255 to the fixed burst, so the choice must
    // look at more than that byte.
    objects(7, {999, 4, -5, 6});
    ASSERT_NE(at, 0u);
    EXPECT_EQ(calls(3).back().args[1], 0xFFu);
    EXPECT_EQ(read_f32(at), 4.0f);
    EXPECT_EQ(read_f32(at + 4), -5.0f);
    EXPECT_EQ(read_f32(at + 8), 6.0f);
    std::vector<float> p;
    // The three floats are copied while the call is running, so the check does not depend on what
    // happens to that memory afterwards.
    neighbours.fake(game::fn::group5_setpiece_burst, [&](uint8_t*, recomp_context* x) {
        for (uint32_t k = 0; k < 3; k++) p.push_back(game::read_f32(rdram, U32(x->r4) + 4 * k));
    });
    objects(33, {5});
    // The character stands at (10, 100, -30); the burst is placed 50 higher in y, with x and z
    // unchanged.
    EXPECT_EQ(p, (std::vector<float>{10.0f, 150.0f, -30.0f}));
    EXPECT_EQ(neighbours.calls_to(game::fn::group5_setpiece_burst).at(0).words({"extras", "tag", "group"}),
              (std::vector<uint32_t>{1, 0xFF, 1}));

    // A floor impact below (w1, probe height, w2) only where a floor is found.
    write_f32(oc::burst_floor_y, 500.0f);
    write_f32(oc::burst_floor_depth, -1000.0f);
    bool found = false;
    vaddr contact = 0;
    // The fourth argument is the contact record to fill in. The fake writes the height 42 even
    // when it reports no floor, so a command that read the height without testing the result would
    // be caught by the first run.
    neighbours.fake(game::fn::floor_find_cached, [&](uint8_t* m, recomp_context* x) {
        contact = U32(x->r7);
        game::write_f32(m, contact, 42.0f);
        x->r2 = found;
    });
    std::vector<float> impact_at, direction;
    vaddr triangle = 0;
    // Arguments in order: the triangle, the impact position and the direction. The triangle is
    // kept as an address because the check is about where it points; the two vectors are copied as
    // numbers.
    neighbours.fake(game::fn::impact_burst_surface, [&](uint8_t*, recomp_context* x) {
        triangle = U32(x->r4);
        for (uint32_t k = 0; k < 3; k++) impact_at.push_back(game::read_f32(rdram, U32(x->r5) + 4 * k));
        for (uint32_t k = 0; k < 3; k++) direction.push_back(game::read_f32(rdram, U32(x->r6) + 4 * k));
    });
    // With found still false the probe is made but no impact follows. The probe's third argument
    // is the planted depth of -1000.
    objects(34, {7, 8});
    EXPECT_EQ(neighbours.count(game::fn::impact_burst_surface), 0u);
    EXPECT_EQ(calls(3)[0].args[2], game::float_bits(-1000.0f));
    found = true;
    objects(34, {7, 8});
    // x and z come from the words 7 and 8. The height is the 42 of the contact and not the 500 at
    // which burst_floor_y was planted.
    EXPECT_EQ(impact_at, (std::vector<float>{7.0f, 42.0f, 8.0f}));
    // The triangle the contact holds in place, and straight down.
    EXPECT_EQ(triangle, contact + game::floor_contact::triangle.offset);
    EXPECT_EQ(direction, (std::vector<float>{0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(neighbours.calls_to(game::fn::impact_burst_surface).at(0).words({"extras", "tag", "group"}),
              (std::vector<uint32_t>{1, 0xFF, 1}));

    // Effects attached by id: only with the one-byte kind table's entry.
    write_u8(oc::attach_kinds, 9);
    // These commands find their character through a different lookup, keyed by id. 0x121 has to be
    // cut down to 0x21 before it matches.
    neighbours.fake(game::fn::char_lookup, [c = character](uint8_t*, recomp_context* x) { x->r2 = U32(x->r4) == 0x21 ? c : 0; });
    neighbours.fake(game::fn::char_effect_attach);
    // The second word indexes the kind table: entry 0 holds 9, which becomes the second argument.
    // The third word, 0x1FFFE, is read as a signed halfword and arrives as -2.
    objects(24, {0x121, 0, 0x1FFFE});
    EXPECT_EQ(calls(10).back(), (Call{game::fn::char_effect_attach.address, {character, 9, static_cast<uint32_t>(-2), none, none, none, 0, 0, 0xFF, 1}}));
    // Index 1 lies past the table's single entry, and in the next run 0x22 is an id that the
    // lookup fake does not know.
    objects(24, {0x121, 1, 0});
    objects(24, {0x22, 0, 0});
    EXPECT_EQ(neighbours.count(game::fn::char_effect_attach), 0u);
}

// The second dispatcher, which ends or queries what the first one starts. Path stops carry the
// handle inside the code: 0x044 is code 4 with handle 1, and 0x0C6 is code 6 with handle 3. A bare
// 4 still makes the call, with handle 0.
TEST_F(ObjectCommands, SetPieceEventsAndPathStops) {
    neighbours.fake(game::fn::strafe_finish_by_handle);
    // The answer 6 is passed through as the result of code 9. When the placement number finds
    // nobody, the test routine is not called and the result is 0.
    neighbours.fake(game::fn::attach_kind_test_21, 6);
    // The word widths differ by code, so the rows use values that show it: code 39 keeps the byte
    // 0x34 of 0x1234, code 18 passes 0x777 whole, and code 19 extends the sign of the low
    // halfword, turning 0x1234ABCD into 0xFFFFABCD.
    struct Case {
        uint32_t code;
        int32_t w1, result;
        std::vector<Call> made;
    } cases[] = {
        {0x044, 0, 0, {{game::fn::strafe_finish_by_handle.address, {1}}}}, {4, 0, 0, {{game::fn::strafe_finish_by_handle.address, {0}}}}, {0x0C6, 0, 0, {{game::fn::strafe_finish_by_handle.address, {3}}}},
        {9, 5, 6, {{game::fn::char_by_placement_index.address, {5}}, {game::fn::attach_kind_test_21.address, {character}}}}, {9, 4, 0, {{game::fn::char_by_placement_index.address, {4}}}},
        {21, 0, 0, {{game::fn::light_controllers_message.address, {0x20, 0x18, 0}}}}, {38, 0, 0, {{game::fn::light_controllers_message.address, {0x29, 0x18, 0}}}},
        {39, 0x1234, 0, {{game::fn::stage_break_finish_command.address, {0x34}}}}, {3, 0, 0, {}}, {42, 0, 0, {}},
        {8, 0, 0, {{game::fn::script_broadcast_msg5_msg24.address, {}}}}, {10, 0, 0, {{game::fn::room_decals_clear.address, {}}}},
        {18, 0x777, 0, {{game::fn::broadcast_event_code24.address, {0x777}}}},
        {19, 0x1234ABCD, 0, {{game::fn::glow_fade_out_by_id.address, {0xFFFFABCD}}}},
        {22, 0, 0, {{game::fn::light_controllers_message.address, {0x23, 0x28, 0}}, {game::fn::light_controllers_message.address, {0x24, 0x28, 0}}}},
        {26, 0, 0, {{game::fn::light_controllers_message.address, {0x26, 0x18, 0}}}},
        {36, 5, 0, {{game::fn::char_by_placement_index.address, {5}}, {game::fn::aim_dot_remove_command.address, {character}}}},
        {36, 4, 0, {{game::fn::char_by_placement_index.address, {4}}}},
        {41, 0, 0, {{game::fn::scripted_explosion.address, {}}}},
    };
    neighbours.fake(game::fn::stage_break_finish_command);
    neighbours.fake_all(game::fn::script_broadcast_msg5_msg24, game::fn::room_decals_clear, game::fn::broadcast_event_code24,
                        game::fn::glow_fade_out_by_id, game::fn::aim_dot_remove_command, game::fn::scripted_explosion);
    for (const Case& k : cases) {
        EXPECT_EQ(run_block(game::func_1509D780, k.code, U32(k.w1), {}), k.result) << k.code;
        EXPECT_EQ(calls_like(k.made), k.made) << k.code;
    }
    // The flag is raised by hand first; otherwise a command that did nothing would pass the check
    // for 0.
    write_u8(oc::setpiece_switch_flag, 1);
    run_block(game::func_1509D780, 2, 0, {});
    EXPECT_EQ(read_u8(oc::setpiece_switch_flag), 0);
}

// In this dispatcher the event value v decides whether a command acts and with which arguments.
// Code 12 sends 0x18 for the value 3 and 0x17 for 2; code 40 swaps which of the owners 4 and 5
// gets the 1.
TEST_F(ObjectCommands, LightEventsGoByTheEventValue) {
    neighbours.fake_all(game::fn::light_controllers_message34, game::fn::broadcast_event, game::fn::light_set_by_owner, game::fn::room_light_groups_setup, game::fn::broadcast_halo_classes, game::fn::object_broadcast_class, game::fn::msg_send_type2_code8);
    // Replaces the fixture's lookup: placement number 3 finds the character here, since code 52
    // uses the event value itself as the placement number.
    neighbours.fake(game::fn::char_by_placement_index, [c = character](uint8_t*, recomp_context* x) { x->r2 = U32(x->r4) == 3 ? c : 0; });
    // Code 28 shows three outcomes: with value 5, word 2 sends the record at event_records + 32;
    // word 3 sends nothing and returns 1; with value 4 it returns 0. Codes 30 and 31 appear here
    // with values they ignore; their working values are tested further down.
    struct Case {
        uint32_t code;
        int32_t v;
        std::vector<int32_t> words;  // w2...
        int32_t result;
        std::vector<Call> made;
    } cases[] = {
        {12, 3, {}, 0, {{game::fn::light_controllers_message.address, {2, 0x18, 0}}}}, {12, 2, {}, 0, {{game::fn::light_controllers_message.address, {2, 0x17, 0}}}},
        {17, 3, {0x105}, 0, {{game::fn::light_controllers_message34.address, {5}}}},
        {28, 5, {2}, 0, {{game::fn::broadcast_event.address, {oc::event_records + 32, 0x32}}}}, {28, 5, {3}, 1, {}}, {28, 4, {0}, 0, {}},
        {40, 2, {}, 0, {{game::fn::light_set_by_owner.address, {4, 1}}, {game::fn::light_set_by_owner.address, {5, 0}}}},
        {40, 3, {}, 0, {{game::fn::light_set_by_owner.address, {4, 0}}, {game::fn::light_set_by_owner.address, {5, 1}}}},
        {45, 6, {}, 0, {{game::fn::room_light_groups_setup.address, {1}}}}, {45, 2, {}, 0, {{game::fn::room_light_groups_setup.address, {0}}}},
        {50, 3, {}, 0, {{game::fn::broadcast_halo_classes.address, {0, 0x54}}}}, {50, 5, {}, 0, {}},
        {52, 3, {}, 0, {{game::fn::char_by_placement_index.address, {3}}, {game::fn::msg_send_type2_code8.address, {character}}}},
        {15, 3, {}, 0, {}}, {53, 3, {}, 0, {}},
        {11, 3, {}, 0, {{game::fn::light_controllers_message.address, {1, 0x18, 0}}}},
        {14, 2, {}, 0, {{game::fn::light_controllers_message.address, {4, 0x17, 0}}}},
        {30, 5, {0x1AB}, 0, {}}, {31, 2, {0x1AB}, 0, {}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(run_code(game::func_1509D8FC, k.code, U32(k.v), k.words), k.result) << k.code;
        EXPECT_EQ(calls_like(k.made), k.made) << k.code << " " << k.v;
    }
    // The class message: float w3, then the bytes of w2, w4, w5, w6.
    std::vector<uint8_t> bytes;
    float f = 0;
    // Replaces the plain fake with one that reads the message behind the second argument: a float
    // first, then four single bytes from offset 4.
    neighbours.fake(game::fn::object_broadcast_class, [&](uint8_t*, recomp_context* x) {
        f = game::read_f32(rdram, U32(x->r5));
        for (uint32_t k = 0; k < 4; k++) bytes.push_back(game::read_u8(rdram, U32(x->r5) + 4 + k));
    });
    // The words and the message differ in order. The second word, 3, becomes the leading float,
    // while 0x101, 0x102, 0x103 and 0x104 are each cut to their low byte and follow as 1, 2, 3 and
    // 4.
    run_code(game::func_1509D8FC, 29, 5, {0x101, 3, 0x102, 0x103, 0x104});
    EXPECT_EQ(f, 3.0f);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3, 4}));

    // Codes 30 and 31 hand a pointer to the byte of w2, each with its message.
    struct Payload {
        uint32_t code, v;
        uint8_t message;
    } payloads[] = {{30, 2, 0x34}, {31, 5, 0x36}};
    for (const Payload& k : payloads) {
        std::vector<uint32_t> seen;
        // Both routines take the pointer first and the message second, so one recorder serves for
        // either. It captures the vector of this pass, which is why the fakes are installed again
        // on each pass.
        const auto record = [&](uint8_t*, recomp_context* x) { seen = {game::read_u8(rdram, U32(x->r4)), U32(x->r5) & 0xFF}; };
        neighbours.fake(game::fn::broadcast_event, record);
        neighbours.fake(game::fn::broadcast_halo_classes, record);
        run_code(game::func_1509D8FC, k.code, k.v, {0x1AB});
        EXPECT_EQ(seen, (std::vector<uint32_t>{0xAB, k.message})) << k.code;
        // The recorder cannot tell which routine called it, so the count checks that code 30 used
        // broadcast_event and code 31 broadcast_halo_classes.
        EXPECT_EQ(neighbours.count(k.code == 30 ? game::fn::broadcast_event.address : game::fn::broadcast_halo_classes.address), 1u)
            << k.code;
    }
}

TEST_F(ObjectCommands, PathObjectQueries) {
    // Fills the three outputs for handle 3 and leaves them alone for other handles. The last value
    // is negative so that the packing of the result can be checked.
    neighbours.fake(game::fn::strafe_aim_by_handle, [](uint8_t* m, recomp_context* x) {
        if (U32(x->r4) != 3) return;
        game::write_u32(m, U32(x->r5), 100);
        game::write_u32(m, U32(x->r6), 20);
        game::write_u32(m, U32(x->r7), static_cast<uint32_t>(-3));
    });
    // The code 0x0C4 holds handle 3 above its low six bits. Query 0 packs the first and third
    // outputs into one word: 100 is 0x64 in the high half and -3 is 0xFFFD in the low half. Query
    // 1 returns the second output, and query 2 gives 4.
    EXPECT_EQ(run_code(game::path_object_query, 0x0C4, 0, {}), 0x0064FFFD);
    EXPECT_EQ(run_code(game::path_object_query, 0x0C4, 1, {}), 20);
    EXPECT_EQ(run_code(game::path_object_query, 0x0C4, 2, {}), 4);
    EXPECT_EQ(run_code(game::path_object_query, 0x004, 0, {}), 4);  // no handle
    EXPECT_EQ(run_code(game::path_object_query, 0x084, 0, {}), 0);  // no such object

    // Query 25/4: 0 while an object of a watched class is in state 2.
    for (uint32_t k = 0; k < 3; k++) write_u32(oc::event_table3_classes + 4 * k, 60 + k);
    // With no object planted yet, nothing of the three watched classes is found and the answer is
    // 1.
    EXPECT_EQ(run_code(game::path_object_query, 25, 4, {}), 1);
    // The object has class 61, the second of the watched classes 60 to 62, so the search has to go
    // on past the first. The byte at 0x48 is its state, and it is linked in as the head of list 1
    // for its class.
    const vaddr object = 0x80340000;
    write_u8(object, 61);
    write_u8(object + 1, 1);
    write_u32(object + 8, 0);
    write_u8(object + 0x48, 2);
    write_u32(game::object_list_head(1, 61), object);
    EXPECT_EQ(run_code(game::path_object_query, 25, 4, {}), 0);
    EXPECT_EQ(run_code(game::path_object_query, 25, 3, {}), 4);
}

// Cluster commands, then stubs with a fixed result, then the smoothing values. The cluster
// commands cut the cluster number to a byte: 0x104 arrives as 4, 0x1FF as 0xFF and 0x107 as 7.
TEST_F(ObjectCommands, ClustersStubsAndSmoothingValues) {
    neighbours.fake_all(game::fn::particle_cluster_spawn, game::fn::cluster_destroy_by_kind, game::fn::cluster_follow_ref, game::fn::cluster_set_point);
    neighbours.fake(game::fn::cluster_distance_to_char, 12);
    // The first word, 0x33, does not show up in the call. The cluster number is w1, the 5 comes
    // from 0x205, and the last block word, 7, lands next to last, behind the constants 0x7FFF and
    // 0xFF.
    EXPECT_EQ(run_block(game::script_command_particle_cluster, 0x33, 0x104, {0x205, 3, 4, 5, 6, 7}), 1);
    EXPECT_EQ(calls(11), (std::vector<Call>{{game::fn::particle_cluster_spawn.address, {4, 0, 5, 3, 4, 5, 6, 0x7FFF, 0xFF, 7, 0}}}));
    EXPECT_EQ(run_block(game::script_command_cluster_destroy, 0x1FF, 0, {}), 0);
    EXPECT_EQ(calls(1), (std::vector<Call>{{game::fn::cluster_destroy_by_kind.address, {0xFF}}}));
    EXPECT_EQ(run_code(game::script_command_cluster_move, 0x107, 0, {0x2005, 0x1FFFF}), 1);
    // What is passed is the address of the character's position, not a copy of its coordinates.
    // The second word, 0x1FFFF, is read as -1.
    EXPECT_EQ(calls(3).back(), (Call{game::fn::cluster_follow_ref.address, {7, character + 0x14, none}}));
    // A move to a character that is not found still returns 1, though nothing is followed. An
    // unknown mode, such as 2 below, returns 0.
    EXPECT_EQ(run_code(game::script_command_cluster_move, 0x107, 0, {6, 1}), 1);
    EXPECT_EQ(neighbours.count(game::fn::cluster_follow_ref), 0u);
    EXPECT_EQ(run_code(game::script_command_cluster_move, 7, 1, {1, 2, 3, 4}), 1);
    EXPECT_EQ(calls(5), (std::vector<Call>{{game::fn::cluster_set_point.address, {7, 1, 2, 3, 4}}}));
    EXPECT_EQ(run_code(game::script_command_cluster_move, 7, 2, {}), 0);
    // The result is the distance the routine returned. It receives the character's slot number 9,
    // not the record address. A different mode or an unknown placement number gives 0.
    EXPECT_EQ(run_code(game::script_command_cluster_attach, 7, 0, {0x2005}), 12);
    EXPECT_EQ(calls(2).back(), (Call{game::fn::cluster_distance_to_char.address, {7, 9}}));
    EXPECT_EQ(run_code(game::script_command_cluster_attach, 7, 1, {0x2005}), 0);
    EXPECT_EQ(run_code(game::script_command_cluster_attach, 7, 0, {6}), 0);

    // These four commands return 1 whatever their words are, and the nop returns 0. The empty call
    // list afterwards covers the nop, the last one run.
    for (recomp_func_t* f : {game::script_command_true_a, game::script_command_true_b, game::script_command_true_c,
                             game::script_command_true_d}) {
        EXPECT_EQ(run_code(f, 1, 2, {}), 1);
    }
    EXPECT_EQ(run_code(game::script_command_nop, 1, 2, {}), 0);
    EXPECT_TRUE(neighbours.calls().empty());

    // w1 = 1 with three block words (w3 is read all the same): velocity and
    // value 1.5, the set mark; anything else, or an index past the values, nothing.
    struct Smooth {
        // The rows vary one condition at a time: the word count (4), w1 (0), and an index above or
        // below the table (6 and -1). The first row meets them all.
        int32_t w1, index, count;
        bool set;
    } smooths[] = {{1, 2, 3, true}, {1, 3, 4, false}, {0, 3, 3, false}, {1, 6, 3, false}, {1, -1, 3, false}};
    for (const Smooth& k : smooths) {
        // Clears the values left by the previous row, so that a rejected row can be told from an
        // accepted one.
        for (uint32_t i = 0; i < 6; i++) write_f32(oc::smooth_value + 4 * i, 0.0f);
        // 0x18000 is 1.5 in 16.16 fixed point: 0x18000 / 0x10000. The block gets just the index
        // and this value, while the word count is written separately to what the row asks for.
        fill(0x10, U32(k.w1), {k.index, 0x18000});
        write_u32(game::script_vm::arg_count, U32(k.count));
        call(game::script_smooth_value_set, 0x10u, test::block);
        for (uint32_t i = 0; i < 5; i++) {
            // The index is compared as a signed number, so the row with -1 matches no entry and
            // all the checked values must still be 0.
            EXPECT_EQ(read_f32(oc::smooth_value + 4 * i), k.set && S32(i) == k.index ? 1.5f : 0.0f) << k.index << " " << i;
        }
        if (k.set) {
            EXPECT_EQ(read_f32(oc::smooth_velocity + 4 * U32(k.index)), 1.5f);
            EXPECT_EQ(read_u8(oc::smooth_set + U32(k.index)), 1);
        }
    }
}

} // namespace object_commands_test
