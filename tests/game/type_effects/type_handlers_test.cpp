// Per-type hit bursts, kill, break-apart and reaction handlers against
// recording fakes of the effects they start, and the landed callers that
// reach them through the real function tables.
#include <bit>
#include <functional>
#include <optional>
#include <vector>

#include "game/char_behaviours/contact_callbacks.h"
#include "game/characters/character_record.h"
#include "game/characters/motion.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/rumble.h"
#include "game/frame.h"
#include "game/player/player_state.h"
#include "game/type_effects/type_handlers.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/block2/room_scenery.h"
#include "game/behaviours/block4/freeze_cutaway.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/player_life.h"
#include "game/debris_effects/puff_bursts.h"
#include "game/effects/break_apart.h"
#include "game/effects/debris_class.h"
#include "game/emitters/attached_emitter.h"
#include "game/emitters/char_effect_stream.h"
#include "game/fire_effects/impact_effects.h"
#include "game/hud/floor_contact.h"
#include "game/menus/flash_overlays.h"
#include "game/player/context_actions.h"
#include "game/emitters/drip_emitters.h"
#include "game/spray_effects/joint_trail_puffs.h"
#include "game/spray_effects/spray_debris.h"
#include "game/characters/attacks.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/block2/joint_emitter_pair.h"

namespace type_handlers_test {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace td = game::type_handler_data;
namespace dr = game::debris_ranges;

// Calls the hit, kill and reaction handlers with an attacker and a victim record and checks which
// effect services they reach and with what arguments. Both records are 812-byte entries of one
// character table, and a third entry stands for the slot that the cut-in-half handler allocates. A
// test sets the victim's type, clears the recorded calls, runs a handler and reads the calls back
// by argument name. Services that take pointers get a fake which copies the pointed-at data during
// the call. The second fixture reuses this set-up but enters through the callers in the real
// function tables.
constexpr vaddr victim = 0x800CC2D0 + 812 * 3, attacker = 0x800CC2D0, upper = 0x800CC2D0 + 812 * 6;
constexpr vaddr state = 0x80540000, camera = 0x80541000;

class TypeHandlers : public test::GameFixture {
protected:
    // Replaces the services with recorders and wipes the three records. After that func_15134070
    // answers class 3 and the slot allocator hands out the upper record; a test that needs another
    // answer fakes the routine again, and the newer fake takes over.
    void SetUp() override {
        GameFixture::SetUp();
        draws.emplace(neighbours);
        neighbours.fake_all(game::fn::floor_contact_from_object, game::fn::flash_burst_spawn,
                            game::fn::debris_effect_burst_b, game::fn::debris_and_effect_burst,
                            game::fn::debris_burst_from_ranges, game::fn::rumble_start, game::fn::freeze_cutaway_create,
                            game::fn::char_attach, game::fn::char_debris_effects, game::fn::break_apart_sound_effect,
                            game::fn::char_mark_finished, game::fn::func_1507CD64, game::fn::char_anim_state_init,
                            game::fn::flash_overlay_create, game::fn::player_drop_held_item,
                            game::fn::broadcast_class_62_42, game::fn::joint_trail_start_a, game::fn::split_half_pulse);
        neighbours.fake(game::fn::func_15134070, 3);
        neighbours.fake(game::fn::char_alloc_slot, game::reg_of(upper));
        for (vaddr c : {victim, attacker, upper}) {
            for (uint32_t i = 0; i < 812; i += 4) write_u32(c + i, 0);
            write_u32(c + cr::class_word, 7);
            // 255 stands for no player. A zero left by the wipe would read as player 0 and let the
            // player-only branches run.
            write_u8(c + cr::player, 255);
        }
        // The hit point (11, 22, 33) and the victim's position (1, 2, 3) share no value, so a
        // recorded point shows which of the two a handler used.
        const float hit[3] = {11.0f, 22.0f, 33.0f};
        for (int i = 0; i < 3; i++) write_f32(td::attack_hit_point + 4 * i, hit[i]);
        write_f32(victim + cr::pos[0], 1.0f);
        write_f32(victim + cr::pos[1], 2.0f);
        write_f32(victim + cr::pos[2], 3.0f);
    }
    // The three floats a recorded point argument named when it was called.
    void record_points(vaddr routine, unsigned arg) {
        // Reads the floats while the call runs, since the pointer may name memory that is reused
        // once the handler returns. The argument index is captured by value because the fake
        // outlives this function.
        neighbours.fake(routine, [this, arg](uint8_t* rd, recomp_context* cx) {
            const vaddr p = game::arg_word(rd, cx, arg);
            points.push_back({game::read_f32(rd, p), game::read_f32(rd, p + 4), game::read_f32(rd, p + 8)});
        });
    }
    struct Point {
        float x, y, z;
    };
    std::vector<Point> points;
    std::optional<test::RandomDraws> draws;
};

TEST_F(TypeHandlers, HitBurstsFollowTheType) {
    struct Case {
        uint8_t type;
        int8_t burst;  // -2 flash, -1 none, else the debris kind
    };
    record_points(game::fn::flash_burst_spawn.address, 0);
    record_points(game::fn::debris_effect_burst_b.address, 0);
    // The same table is checked twice, through the calls made and through hit_burst_of_type
    // directly. Types 11 and 186 map to -1 and must start neither burst, while type 0 maps to
    // debris kind 0, which is a real burst and not an absence.
    for (const Case& c : {Case{185, -2}, Case{177, 1}, Case{182, 0}, Case{149, 2}, Case{147, 5}, Case{63, 6},
                          Case{11, -1}, Case{0, 0}, Case{44, -2}, Case{186, -1}}) {
        SCOPED_TRACE(int{c.type});
        neighbours.clear_calls();
        points.clear();
        write_u8(victim + cr::type, c.type);
        call(game::type_burst_wrap, attacker, victim, 0u);
        EXPECT_EQ(game::hit_burst_of_type(c.type), c.burst);
        ASSERT_EQ(neighbours.count(game::fn::flash_burst_spawn), c.burst == -2 ? 1u : 0u);
        ASSERT_EQ(neighbours.count(game::fn::debris_effect_burst_b), c.burst >= 0 ? 1u : 0u);
        EXPECT_EQ(neighbours.count(game::fn::debris_and_effect_burst), 0u);
        if (c.burst >= 0) {
            const auto d = neighbours.calls_to(game::fn::debris_effect_burst_b).at(0);
            EXPECT_EQ(d.u32("material"), uint32_t(c.burst));
            EXPECT_EQ(d.u32("tag"), 255u);
            EXPECT_EQ(d.u32("group"), 1u);
            const auto f = neighbours.calls_to(game::fn::floor_contact_from_object).at(0);
            EXPECT_EQ(f.address("character"), victim) << "the floor contact is the character's";
            // The contact filled from the victim must be the very one passed on to the burst, so
            // the two addresses are compared rather than their contents.
            EXPECT_EQ(d.address("contact"), f.address("contact"));
        }
        if (c.burst != -1) {
            ASSERT_EQ(points.size(), 1u);
            EXPECT_EQ(points[0].x, 11.0f) << "at the hit point, not the character";
            EXPECT_EQ(points[0].z, 33.0f);
        }
    }
    write_u8(victim + cr::type, 177);
    // The second wrapper picks its kind from the same type table, 177 giving 1, but sends it to
    // the paired burst instead of the plain one.
    neighbours.clear_calls();
    call(game::type_burst_wrap_b, attacker, victim, 0u);
    ASSERT_EQ(neighbours.count(game::fn::debris_and_effect_burst), 1u) << "variant 1 pairs a templated effect";
    EXPECT_EQ(neighbours.calls_to(game::fn::debris_and_effect_burst).at(0).words({"kind", "tag", "group"}),
              (std::vector<uint32_t>{1, 255, 1}));
    EXPECT_EQ(neighbours.count(game::fn::debris_effect_burst_b), 0u);
}

TEST_F(TypeHandlers, TheKillReactionNeedsALonePlayerZeroOffCoolDown) {
    struct Case {
        int8_t players;
        uint8_t player_index;
        uint32_t switches;
        uint16_t cool_down;
        bool state;
        bool reacts;
    };
    write_u32(attacker + cr::player_state, state);
    // The first case meets every condition and each later one breaks exactly one: two players,
    // player index 1, the switch, a running cool-down, a null player state. Switch value 7 has the
    // three bits below 8 set and still fails, so those bits do not stand in for it.
    for (const Case& c : {Case{1, 0, 8, 0, true, true}, Case{2, 0, 8, 0, true, false}, Case{1, 1, 8, 0, true, false},
                          Case{1, 0, 7, 0, true, false}, Case{1, 0, 8, 5, true, false},
                          Case{1, 0, 8, 0, false, false}}) {
        SCOPED_TRACE(testing::Message() << int{c.players} << " " << int{c.player_index} << " " << c.switches << " "
                                        << c.cool_down << " " << c.state);
        neighbours.clear_calls();
        write_u8(td::players_taking_part, static_cast<uint8_t>(c.players));
        write_u8(attacker + cr::player, c.player_index);
        write_u32(td::reaction_switches, c.switches);
        write_u16(state + ps::countdown_1a0, c.cool_down);
        write_u32(attacker + cr::player_state, c.state ? state : 0);
        call(game::kill_reaction_trigger, 1u, attacker, victim);
        ASSERT_EQ(neighbours.count(game::fn::freeze_cutaway_create), c.reacts ? 1u : 0u);
        // A reaction restarts the cool-down at 1200. A refused one must leave it as it was, so the
        // case with 5 still reads 5.
        EXPECT_EQ(read_u16(state + ps::countdown_1a0), c.reacts ? 1200 : c.cool_down);
        if (c.reacts) {
            const auto r = neighbours.calls_to(game::fn::freeze_cutaway_create).at(0);
            EXPECT_EQ(r.u32("mode"), 1u);
            EXPECT_EQ(r.address("player"), attacker);
            EXPECT_EQ(r.address("focus"), victim);
        }
    }
    neighbours.clear_calls();
    write_u16(state + ps::countdown_1a0, 0);
    // A kill can arrive with a null attacker, and the handler has to test for that before it reads
    // the player index.
    call(game::kill_reaction_trigger, 1u, 0u, victim);
    EXPECT_EQ(neighbours.count(game::fn::freeze_cutaway_create), 0u) << "no attacker";
}

TEST_F(TypeHandlers, BreakApartSparesType83AndSetsTheDeathBits) {
    // Sets every condition of the kill reaction, so that its absence for type 83 below is due to
    // the type and not to a missing precondition.
    write_u8(td::players_taking_part, 1);
    write_u8(attacker + cr::player, 0);
    write_u32(td::reaction_switches, 8);
    write_u32(attacker + cr::player_state, state);
    write_u16(state + ps::countdown_1a0, 0);

    write_u8(victim + cr::type, 83);
    write_u8(attacker + cr::type, 147);  // a burst of its own, apart from the victim's
    call(game::kill_handler_break_apart, attacker, victim, 0u);
    EXPECT_EQ(neighbours.count(game::fn::debris_effect_burst_b), 1u) << "the hit burst alone";
    EXPECT_EQ(neighbours.calls_to(game::fn::debris_effect_burst_b).at(0).u32("material"),
              static_cast<uint32_t>(game::hit_burst_of_type(83)))
        << "the victim's";
    write_u8(attacker + cr::type, 0);
    EXPECT_EQ(neighbours.count(game::fn::char_debris_effects), 0u);
    EXPECT_EQ(neighbours.count(game::fn::freeze_cutaway_create), 0u);

    struct Case {
        uint8_t type;
        uint32_t set;
    };
    for (const Case& c : {Case{117, 115}, Case{128, 114}, Case{5, 0}}) {
        SCOPED_TRACE(int{c.type});
        neighbours.clear_calls();
        // The reaction of the previous case set the countdown to 1200, which would block the one
        // expected at the end of this case.
        write_u16(state + ps::countdown_1a0, 0);
        write_u8(victim + cr::type, c.type);
        // Bits 0, 16 and 31 are planted to show that the handler ORs in 0xFFFE: 0x80010001 becomes
        // 0x8001FFFF, with the planted bits kept and nothing new above bit 15.
        write_u32(victim + cr::zone_off_mask, 0x80010001);
        call(game::kill_handler_break_apart, attacker, victim, 0u);
        EXPECT_EQ(read_u32(victim + cr::zone_off_mask), 0x8001FFFFu) << "bits 1..15 only";
        const auto debris = neighbours.calls_to(game::fn::char_debris_effects);
        ASSERT_EQ(debris.size(), 1u);
        EXPECT_EQ(debris[0].u32("fewer_pieces"), 1u) << "the fifth flag";
        EXPECT_EQ(debris[0].u32("tag"), 255u);
        // The 3 is the answer of the faked func_15134070. Answering 99 after the loop makes the
        // same path skip the sound.
        EXPECT_EQ(neighbours.calls_to(game::fn::break_apart_sound_effect).at(0).u32("cls"), 3u);
        const auto sets = neighbours.calls_to(game::fn::char_attach);
        ASSERT_EQ(sets.size(), c.set != 0 ? 1u : 0u);
        if (c.set != 0) {
            EXPECT_EQ(sets[0].u32("set"), c.set);
            EXPECT_EQ(sets[0].f32("speed"), 1.0f);
        }
        EXPECT_EQ(neighbours.count(game::fn::freeze_cutaway_create), 1u) << "then the kill reaction";
    }
    // From here the victim's class is 99, and the break-apart is called directly, without the kill
    // handler around it.
    neighbours.fake(game::fn::func_15134070, 99);
    neighbours.clear_calls();
    call(game::char_break_apart, victim);
    EXPECT_EQ(neighbours.count(game::fn::break_apart_sound_effect), 0u) << "class 99 has no sound";
}

TEST_F(TypeHandlers, ReactionsBurstAboveTheFirstTypesAndRumbleShortly) {
    std::vector<std::vector<uint8_t>> descriptors;
    neighbours.fake(game::fn::rumble_start, [&](uint8_t* rd, recomp_context* cx) {
        std::vector<uint8_t> d(8);
        for (int i = 0; i < 8; i++)
            d[i] = game::read_u8(rd, neighbours.last(game::fn::rumble_start).address("descriptor") + i);
        descriptors.push_back(d);
    });
    record_points(game::fn::debris_burst_from_ranges.address, 1);
    // Types just past the accepted ones, 5 after 4 and 84 after 83, must start neither the burst
    // nor the rumble.
    for (uint8_t type : {5, 84, 150}) {
        write_u8(victim + cr::type, type);
        call(game::func_15194810, attacker, victim, 0u);
    }
    EXPECT_EQ(neighbours.count(game::fn::debris_burst_from_ranges), 0u);
    EXPECT_TRUE(descriptors.empty());
    struct Case {
        uint8_t type;
        uint32_t drawn;
        int16_t ticks;
    };
    // The rumble lasts 20 ticks plus the drawn number mod 11, so 20 to 30. A draw of 10 gives 30,
    // 11 wraps back to 20, and 25 gives 20 + 3 = 23.
    for (const Case& c : {Case{0, 0, 20}, Case{4, 10, 30}, Case{83, 11, 20}, Case{2, 25, 23}}) {
        SCOPED_TRACE(int{c.type});
        descriptors.clear();
        points.clear();
        neighbours.clear_calls();
        write_u8(victim + cr::type, c.type);
        draws->script_u32({c.drawn});
        call(game::func_15194810, attacker, victim, 0u);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].x, 1.0f);
        // The burst starts from the victim's own position, y 2 + 95, and not from the planted hit
        // point.
        EXPECT_EQ(points[0].y, 97.0f) << "95 above";
        ASSERT_EQ(descriptors.size(), 1u);
        const auto& d = descriptors[0];
        EXPECT_EQ(d[0], 1u) << "timed";
        // The duration is a big-endian halfword in bytes 2 and 3 of the descriptor.
        EXPECT_EQ(int16_t(d[2] << 8 | d[3]), c.ticks);
        EXPECT_EQ(d[4], 8u);
        EXPECT_EQ(d[5], 1u);
        EXPECT_EQ(d[6], 0xFFu);
        const auto r = neighbours.calls_to(game::fn::rumble_start).at(0);
        EXPECT_EQ(r.u32("block_size"), 0u);
        EXPECT_EQ(r.u32("group"), 0u) << "group 0";
    }
}

TEST_F(TypeHandlers, TheBurstDescriptorOfAReaction) {
    std::vector<uint8_t> ranges(dr::size);
    std::vector<int16_t> angles(4);
    // Keeps both pointed-at blocks, the range record as raw bytes and the four angles as signed
    // halfwords, before the handler returns.
    neighbours.fake(game::fn::debris_burst_from_ranges, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::debris_burst_from_ranges);
        for (uint32_t i = 0; i < dr::size; i++) ranges[i] = game::read_u8(rd, received.address("ranges") + i);
        for (uint32_t i = 0; i < 4; i++) angles[i] = game::read_s16(rd, received.address("angles") + 2 * i);
    });
    // The two scalar_b floats and the speed range come from game data, so they are planted here;
    // the other numbers checked below are set by the handler itself.
    write_f32(td::reaction_scalar_b, 0.25f);
    write_f32(td::reaction_scalar_b + 4, 0.5f);
    write_f32(td::reaction_speed_range, 7.0f);
    write_u8(victim + cr::type, 1);
    call(game::func_15194810, attacker, victim, 0u);
    EXPECT_EQ(angles, (std::vector<int16_t>{0, 255, -63, 57}));
    const vaddr d = 0x80600000;
    // Puts the copied record back into guest memory at a free address, so the normal big-endian
    // readers can decode its fields by offset.
    game::write_bytes(rdram, d, ranges.data(), ranges.size());
    EXPECT_EQ(read_f32(d + dr::scale_min), 10.0f);
    EXPECT_EQ(read_f32(d + dr::scale_range), 5.0f);
    EXPECT_EQ(read_f32(d + dr::scalar_b_min), 0.25f);
    EXPECT_EQ(read_f32(d + dr::scalar_b_range), 0.5f);
    EXPECT_EQ(read_f32(d + dr::speed_min), 5.0f);
    EXPECT_EQ(read_f32(d + dr::speed_range), 7.0f);
    EXPECT_EQ(int16_t(read_u16(d + dr::count_min)), 15);
    EXPECT_EQ(int16_t(read_u16(d + dr::count_range)), 10);
    EXPECT_EQ(int16_t(read_u16(d + dr::lifetime_min)), 70);
    EXPECT_EQ(int16_t(read_u16(d + dr::lifetime_range)), 22);
    EXPECT_EQ(int16_t(read_u16(d + dr::shade_min)), 155);
    EXPECT_EQ(int16_t(read_u16(d + dr::shade_range)), 100);
    EXPECT_EQ((std::vector<int16_t>{int16_t(read_u16(d + dr::history_min)), int16_t(read_u16(d + dr::history_range))}),
              (std::vector<int16_t>{3, 2}))
        << "the element count: 3 + 0..2";
    EXPECT_EQ(read_u8(d + dr::material), 0u);
    EXPECT_EQ(read_f32(d + dr::second_motion_chance), 0.5f);
    EXPECT_EQ(read_u16(d + dr::header_1c), 16u);
    EXPECT_EQ(read_u16(d + dr::header_1e), 15u);
    EXPECT_EQ(read_u32(d + dr::record_18), 0u);
}

// The reaction handlers hand the acting and the affected character to their
// services each in its own place: the pair burst and the remains go on the
// acting one, the break-apart and the type 62/166 burst on the affected one.
TEST_F(TypeHandlers, ReactionsPlaceTheirEffectsOnTheirOwnCharacter) {
    // The kill reaction is faked here too, so the test can see its arguments without having to
    // meet its conditions.
    neighbours.fake_all(game::fn::effect_class41_pair, game::fn::char_burst_by_class, game::fn::char_drip_emitter_spawn,
                        game::fn::char_death_spray_burst, game::fn::char_drop_items, game::fn::char_break_apart_simple,
                        game::fn::kill_reaction_trigger);
    write_u8(victim + cr::type, 62);
    // The first words the one call of a service got.
    const auto words_of = [&](const auto& service, size_t n) {
        const auto made = neighbours.calls_to(service);
        EXPECT_EQ(made.size(), 1u) << std::hex << service.address;
        return made.empty() ? std::vector<uint32_t>{} : test::declared_words(made[0], 0, n);
    };
    write_u8(attacker + cr::type, 0);  // a type the launch acts on; the victim's 62 is not
    neighbours.clear_calls();
    call(game::react_class41_pair_burst, attacker, victim, 0u);
    EXPECT_EQ(words_of(game::fn::effect_class41_pair, 2), (std::vector<uint32_t>{attacker, 500}));
    // The attacker has type 0, which the launch accepts, and the victim 62, which it does not. A
    // launch that looked at the acting character would therefore start a trail here.
    EXPECT_EQ(neighbours.count(game::fn::joint_trail_start_a), 0u) << "the launch acts on the affected";
    call(game::react_burst_and_remains, attacker, victim, 0u);
    EXPECT_EQ(words_of(game::fn::char_burst_by_class, 2), (std::vector<uint32_t>{attacker, victim}));
    EXPECT_EQ(words_of(game::fn::char_drip_emitter_spawn, 5), (std::vector<uint32_t>{attacker, victim, 1000, 255, 0}));
    call(game::react_burst_types_62_166, attacker, victim, 0u);
    EXPECT_EQ(words_of(game::fn::char_death_spray_burst, 4), (std::vector<uint32_t>{victim, attacker, 255, 1}));
    call(game::react_drop_break_apart, attacker, victim, 0u);
    EXPECT_EQ(words_of(game::fn::char_drop_items, 1), (std::vector<uint32_t>{victim}));
    EXPECT_EQ(words_of(game::fn::char_break_apart_simple, 3), (std::vector<uint32_t>{victim, 255, 1}));
    // This path asks for mode 0 of the reaction, with the acting character before the affected
    // one.
    EXPECT_EQ(words_of(game::fn::kill_reaction_trigger, 3), (std::vector<uint32_t>{0, attacker, victim}));
    // The recorder is cleared because the calls above would otherwise count against the two checks
    // for silence below.
    neighbours.clear_calls();
    write_u8(victim + cr::type, 63);
    call(game::react_burst_types_62_166, attacker, victim, 0u);
    EXPECT_EQ(neighbours.count(game::fn::char_death_spray_burst), 0u) << "other types: nothing";
    call(game::react_rumble_short, attacker, victim, 0u);
    EXPECT_EQ(neighbours.count(game::fn::rumble_start), 1u);
    EXPECT_EQ(neighbours.count(game::fn::debris_burst_from_ranges), 0u) << "the rumble alone";
}

TEST_F(TypeHandlers, CutInHalfDrawsFiveNumbersAndMakesAnUpperHalf) {
    // Five different draws, so a result shows which one it came from. The second and fourth become
    // 13 mod 10 - 5 = -2 and 19 mod 10 - 5 = 4, for offset 0x148 of the lower and the upper half.
    draws->script_u32({7, 13, 4, 19, 10923});
    write_f32(td::cut_angle_offset, 100.0f);
    write_u8(victim + cr::type, 42);
    write_u8(victim + cr::life, 6);
    write_u16(victim + cr::heading, 0x1000);
    write_u16(victim + cr::anim_id, 0x33);
    // The bits of 1.0f, which must come out as the rate when the upper half's animation is started
    // further down.
    write_u32(victim + 0x4C, 0x3F800000);
    write_u32(victim + cr::flags, 0x12345678);
    write_f32(victim + cr::facing, 45.0f);
    write_u8(victim + cr::face_a + 5, 9);
    call(game::char_cut_in_half, victim);
    EXPECT_EQ(draws->order(), "UUUUU");
    EXPECT_EQ(read_u8(victim + cr::life), 0u);
    EXPECT_EQ(neighbours.calls_to(game::fn::func_1507CD64).at(0).u32("kind"), 5u);
    EXPECT_EQ(read_u32(victim + cr::class_word), 40u);
    EXPECT_EQ(read_f32(victim + 0x3C), -3.0f);
    EXPECT_EQ(read_f32(victim + 0xBC), -12.0f) << "7 mod 5";
    EXPECT_EQ(read_f32(victim + 0x148), -2.0f) << "13 mod 10 - 5";
    // Both halves take class word 40. The upper record was zeroed in the set-up, so any nonzero
    // field checked from here on was written by the cut.
    EXPECT_EQ(read_u32(upper + cr::class_word), 40u);
    EXPECT_EQ(read_u8(upper + cr::type), 42u);
    EXPECT_EQ(read_u8(upper + cr::hit_immunity), 255u);
    EXPECT_EQ(read_u8(upper + cr::action_hold), 255u);
    EXPECT_EQ(read_f32(upper + cr::pos[1]), 2.0f);
    EXPECT_EQ(read_f32(upper + 0x3C), 10.0f);
    EXPECT_EQ(read_f32(upper + 0xBC), 14.0f);
    EXPECT_EQ(read_f32(upper + 0x148), 4.0f);
    EXPECT_EQ(read_u8(upper + cr::face_a + 5), 9u);
    // 10923 mod 10922 is 1 and the planted offset is 100, so the heading becomes 4096 + 1 - 100 =
    // 3997.
    EXPECT_EQ(read_u16(upper + cr::heading), 0x1000u + 1u - 100u) << "(10923 mod 10922) - k";
    // 0x5000 is the victim's heading 0x1000 plus a quarter turn of 0x4000. At 360 / 65536 degrees
    // a unit that is 112.5, so the upper half's facing follows the heading and not the victim's
    // facing of 45.
    EXPECT_EQ(read_f32(upper + cr::facing), float(0x5000) * 0.0054931640625f);
    EXPECT_EQ(read_u32(upper + cr::zone_off_mask), 0x0FFF0000u);
    EXPECT_EQ(read_u32(upper + cr::flags), 0x12345678u);
    const auto a = neighbours.calls_to(game::fn::char_anim_state_init).at(0);
    EXPECT_EQ(a.address("character"), upper);
    EXPECT_EQ(a.u32("anim"), 0x33u);
    EXPECT_EQ(game::float_bits(a.f32("rate")), 0x3F800000u);
    // Each half gets its pulse: the lower half side 0, the upper side 1.
    ASSERT_EQ(neighbours.count(game::fn::split_half_pulse), 2u);
    EXPECT_EQ(neighbours.calls_to(game::fn::split_half_pulse).at(0).address("character"), victim);
    EXPECT_EQ(neighbours.calls_to(game::fn::split_half_pulse).at(0).u32("side"), 0u);
    EXPECT_EQ(neighbours.calls_to(game::fn::split_half_pulse).at(1).address("character"), upper);
    EXPECT_EQ(neighbours.calls_to(game::fn::split_half_pulse).at(1).u32("side"), 1u);
}

TEST_F(TypeHandlers, TheFlashKillDrawsOnlyWithACamera) {
    // The camera word is still 0 from the wipe, so the overlay part must be skipped before it
    // draws any random number.
    write_u8(victim + cr::type, 0);
    call(game::kill_handler_flash, attacker, victim, 0u);
    EXPECT_EQ(draws->order(), "");
    EXPECT_EQ(neighbours.count(game::fn::flash_overlay_create), 0u);
    EXPECT_EQ(neighbours.count(game::fn::char_mark_finished), 1u) << "the per-type kill effects still run";
    EXPECT_EQ(test::declared_words(neighbours.calls_to(game::fn::char_mark_finished).at(0), 0, 1),
              (std::vector<uint32_t>{victim}))
        << "on the victim";
    // With a camera the handler makes two draws and takes the view from byte 0x23D of it. The
    // lifetime is 35 plus the second draw mod 11: 21 gives 45, the longest possible.
    write_u32(victim + cr::camera, camera);
    write_u8(camera + 0x23D, 2);
    draws->script_u32({99, 21});
    call(game::kill_handler_flash, attacker, victim, 0u);
    EXPECT_EQ(draws->order(), "UU");
    const auto f = neighbours.calls_to(game::fn::flash_overlay_create).at(0);
    EXPECT_EQ(f.u32("red"), 255u);
    EXPECT_EQ(f.u32("lifetime"), 45u) << "21 mod 11 + 35";
    EXPECT_EQ(f.u32("view"), 2u);
}

TEST_F(TypeHandlers, TheBurstKillBurstsAboveThenFinishesAndDies) {
    neighbours.fake(game::fn::group5_setpiece_burst);
    record_points(game::fn::group5_setpiece_burst.address, 0);
    call(game::kill_handler_burst_finish, attacker, victim, 0u);
    const std::vector<uint32_t> order = {game::fn::group5_setpiece_burst.address, game::fn::char_debris_effects.address,
                                         game::fn::char_mark_finished.address, game::fn::func_1507CD64.address};
    std::vector<uint32_t> made;
    // Compares the whole call list and not selected counts, so an extra service call fails the
    // test as much as a swapped order does.
    for (const auto& c : neighbours.calls()) made.push_back(c.vram);
    EXPECT_EQ(made, order);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].x, 1.0f);
    EXPECT_EQ(points[0].y, 52.0f) << "50 above";
    EXPECT_EQ(points[0].z, 3.0f);
    const auto burst = neighbours.last(game::fn::group5_setpiece_burst);
    EXPECT_EQ(burst.address("character"), victim);
    EXPECT_EQ(burst.words({"extras", "tag", "group"}), (std::vector<uint32_t>{1, 255, 1}));
    EXPECT_EQ(neighbours.last(game::fn::char_debris_effects)
                  .words({"splats", "scatter", "pieces", "spray", "fewer_pieces", "tag", "group"}),
              (std::vector<uint32_t>{0, 0, 1, 0, 0, 255, 1}))
        << "pieces alone";
    EXPECT_EQ(neighbours.last(game::fn::char_mark_finished).address("character"), victim);
    EXPECT_EQ(neighbours.last(game::fn::func_1507CD64).u32("kind"), 6u);
}

TEST_F(TypeHandlers, ThePlayerBurstFinishesADeadPlayerAndCalmsType71) {
    struct Case {
        uint8_t life, player, attacker_type;
        bool finishes, calms;
    };
    // The two effects are independent. The victim is finished when its life is 0 and its player is
    // not 255; an attacker of type 71 has its life set to 0 even when the victim is still alive,
    // as in the third case.
    for (const Case& c : {Case{0, 0, 71, true, true}, Case{0, 2, 5, true, false}, Case{1, 0, 71, false, true},
                          Case{0, 255, 5, false, false}}) {
        SCOPED_TRACE(testing::Message() << int{c.life} << " " << int{c.player} << " " << int{c.attacker_type});
        neighbours.clear_calls();
        write_u8(victim + cr::life, c.life);
        write_u8(victim + cr::player, c.player);
        write_u8(attacker + cr::type, c.attacker_type);
        // Planted again for each case, because a calmed attacker is left with life 0.
        write_u8(attacker + cr::life, 4);
        call(game::kill_handler_player_burst, attacker, victim, 0u);
        ASSERT_EQ(neighbours.count(game::fn::char_debris_effects), c.finishes ? 1u : 0u);
        EXPECT_EQ(neighbours.count(game::fn::char_mark_finished), c.finishes ? 1u : 0u);
        EXPECT_EQ(neighbours.count(game::fn::func_1507CD64), c.finishes ? 1u : 0u);
        if (c.finishes) {
            const auto d = neighbours.last(game::fn::char_debris_effects);
            EXPECT_EQ(d.address("character"), victim);
            EXPECT_EQ(d.words({"splats", "scatter", "pieces", "spray", "fewer_pieces", "tag", "group"}),
                      (std::vector<uint32_t>{1, 1, 1, 1, 0, 255, 1}));
            EXPECT_EQ(neighbours.last(game::fn::func_1507CD64).address("character"), victim);
            EXPECT_EQ(neighbours.last(game::fn::func_1507CD64).u32("kind"), 6u);
        }
        EXPECT_EQ(read_u8(attacker + cr::life), c.calms ? 0u : 4u);
    }
}

TEST_F(TypeHandlers, TheTypeEffectWrappersHandTheirFlag) {
    neighbours.fake(game::fn::func_15194FF4);
    // The 7 is a marker for the third argument: the wrappers must drop it and pass their own 0 or
    // 1 on.
    call(game::type_effects_attach_flag0, attacker, victim, 7u);
    call(game::type_effects_attach_flag1, attacker, victim, 7u);
    const auto calls = neighbours.calls_to(game::fn::func_15194FF4);
    ASSERT_EQ(calls.size(), 2u);
    for (uint32_t flag = 0; flag < 2; flag++) {
        EXPECT_EQ(calls[flag].address("acting"), attacker);
        EXPECT_EQ(calls[flag].address("affected"), victim);
        EXPECT_EQ(calls[flag].u32("flag"), flag);
    }
}

TEST_F(TypeHandlers, KillEffectsByType) {
    // Link numbers count from 1, so the value 9 in the owner field names table entry 8, and 0
    // means no link.
    const vaddr linked = 0x800CC2D0 + 812 * 8;
    write_u32(victim + cr::player_state, state);
    struct Case {
        uint8_t type, carried, link;
        bool finished, dies, drops, released;
    };
    // Type 3 is finished and dies, and drops its item only when it carries one. Types 22 and 124
    // let go of the linked character instead, 22 being finished as well. Type 5 has a link and an
    // item and must leave both alone.
    for (const Case& c : {Case{3, 1, 9, true, true, true, false}, Case{3, 0, 0, true, true, false, false},
                          Case{22, 1, 9, true, false, false, true}, Case{124, 1, 9, false, false, false, true},
                          Case{124, 0, 0, false, false, false, false}, Case{5, 1, 9, false, false, false, false}}) {
        SCOPED_TRACE(int{c.type});
        neighbours.clear_calls();
        write_u8(victim + cr::type, c.type);
        write_u8(state + ps::carry_state, c.carried);
        write_u8(victim + cr::owner, c.link);
        write_u8(linked + 0x232, 0);
        write_u32(linked + 0x218, 0xABCD);
        call(game::func_15194BF0, attacker, victim, 0u);
        EXPECT_EQ(neighbours.count(game::fn::char_mark_finished), c.finished ? 1u : 0u);
        EXPECT_EQ(neighbours.count(game::fn::func_1507CD64), c.dies ? 1u : 0u);
        EXPECT_EQ(neighbours.count(game::fn::player_drop_held_item), c.drops ? 1u : 0u);
        // Letting go writes 10 to byte 0x232 of the linked record, zeroes its word 0x218 and
        // clears the victim's own link, so both ends of the pair change together.
        EXPECT_EQ(read_u8(linked + 0x232), c.released ? 10u : 0u);
        EXPECT_EQ(read_u32(linked + 0x218), c.released ? 0u : 0xABCDu);
        if (c.released) {
            EXPECT_EQ(read_u8(victim + cr::owner), 0u);
        }
    }
}

TEST_F(TypeHandlers, TypeEffectsAttachByTypeAndMarkThePlayer) {
    constexpr vaddr effect = 0x80550000;
    // The fake returns a real block, because the handler goes on to write the owner and timing
    // words through the returned address.
    neighbours.fake(game::fn::char_effect_attach, game::reg_of(effect));
    write_u32(victim + cr::player_state, state);
    write_u8(victim + cr::type, 5);
    call(game::func_15194FF4, attacker, victim, 1u);
    EXPECT_EQ(neighbours.count(game::fn::broadcast_class_62_42), 1u) << "every type is announced";
    EXPECT_EQ(neighbours.count(game::fn::char_effect_attach), 0u);

    write_u8(victim + cr::type, 177);
    neighbours.clear_calls();
    call(game::func_15194FF4, attacker, victim, 1u);
    test::DeclaredCall a = neighbours.calls_to(game::fn::char_effect_attach).at(0);
    EXPECT_EQ(a.u32("duration"), 300u) << "single-player";
    EXPECT_EQ(a.u32("routine_a"), 0xFFFFFFFFu);
    EXPECT_EQ(read_u8(state + ps::contact_hook), 0u);

    // The multiplayer switch stays on for the rest of this test. It shortens the duration from 300
    // to 250, and the extra tail and the player mark also need the flag.
    write_u8(td::multiplayer_active, 1);
    neighbours.clear_calls();
    call(game::func_15194FF4, attacker, victim, 0u);
    a = neighbours.calls_to(game::fn::char_effect_attach).at(0);
    EXPECT_EQ(a.u32("duration"), 250u);
    EXPECT_EQ(a.u32("extra"), 0u) << "no extra tail without the flag";
    EXPECT_EQ(read_u8(state + ps::contact_hook), 0u) << "flag 0 leaves the player state";

    // Target 5 counts from 1 and so names entry 4 of the table. With target 0 there is no linked
    // character, and the attacker itself is stored.
    const vaddr linked = 0x800CC2D0 + 812 * 4;
    write_u8(attacker + cr::type, 255);
    write_u8(attacker + cr::target, 5);
    neighbours.clear_calls();
    call(game::func_15194FF4, attacker, victim, 1u);
    a = neighbours.calls_to(game::fn::char_effect_attach).at(0);
    EXPECT_EQ(a.u32("routine_a"), 0u);
    EXPECT_EQ(a.u32("caller"), 1u);
    EXPECT_EQ(a.u32("extra"), 12u);
    EXPECT_EQ(read_u32(effect + 0x90), 125u);
    EXPECT_EQ(read_u32(effect + 0x94), 5u);
    EXPECT_EQ(read_u32(effect + 0x98), linked) << "a type-255 actor stands for its linked character";
    EXPECT_EQ(read_u8(state + ps::contact_hook), 1u);

    write_u8(attacker + cr::target, 0);
    // Runs on the same effect block, so word 0x98 has to change from the linked record to the
    // attacker.
    call(game::func_15194FF4, attacker, victim, 1u);
    EXPECT_EQ(read_u32(effect + 0x98), attacker) << "linked number 0: its own owner";
}

// The types that take the lasting effect, every other one (all above 180
// among them) only the broadcast; and the three word lists the attach is
// made with: single-player, multiplayer without and with the flag.
TEST_F(TypeHandlers, TheTypeEffectGoesToItsListedTypesWithItsThreeWordLists) {
    // A null return stands for an effect that could not be made, so the handler must not write
    // through it. The argument lists are still recorded.
    neighbours.fake(game::fn::char_effect_attach, 0u);
    const std::vector<int> listed = {0,   1,   2,   3,   4,   17,  20,  22,  59,  80,  83,  88,  90,  95,  112, 116, 117,
                                     122, 128, 135, 136, 144, 150, 152, 153, 156, 157, 159, 160, 176, 177, 178, 180};
    std::vector<int> attached;
    // Walks every value a type byte can hold, so a type wrongly added to or missing from the list
    // shows up by number.
    for (int type = 0; type < 256; type++) {
        neighbours.clear_calls();
        write_u8(victim + cr::type, static_cast<uint8_t>(type));
        call(game::func_15194FF4, attacker, victim, 1u);
        ASSERT_EQ(neighbours.count(game::fn::broadcast_class_62_42), 1u) << type;
        if (neighbours.count(game::fn::char_effect_attach) != 0) attached.push_back(type);
    }
    EXPECT_EQ(attached, listed);
    write_u8(victim + cr::type, 153);
    struct Case { uint8_t multiplayer, flag; std::vector<uint32_t> words; };
    const uint32_t none = 0xFFFFFFFFu;
    // Word 2 is the duration and word 3 routine_a. With multiplayer and the flag both on,
    // routine_a turns from 0xFFFFFFFF to 0, and words 6 and 7 become caller 1 and extra 12; the
    // other two lists differ in duration alone.
    for (const Case& c : {Case{0, 1, {victim, 0, 300, none, none, 8, 0, 0, 255, 1}},
                          Case{1, 0, {victim, 0, 250, none, none, 8, 0, 0, 255, 1}},
                          Case{1, 1, {victim, 0, 250, 0, 0, 8, 1, 12, 255, 1}}}) {
        SCOPED_TRACE(int{c.multiplayer} * 2 + c.flag);
        write_u8(td::multiplayer_active, c.multiplayer);
        neighbours.clear_calls();
        call(game::func_15194FF4, attacker, victim, uint32_t{c.flag});
        EXPECT_EQ(test::declared_words(neighbours.calls_to(game::fn::char_effect_attach).at(0), 0, 10), c.words);
    }
}

// Types 0..4 get attached emitter kind 12, purging the ones they carry.
TEST_F(TypeHandlers, TheKindTwelveEmitterGoesToTheFirstFiveTypesOnly) {
    neighbours.fake(game::fn::func_1518D1C0);
    for (uint8_t type = 0; type < 7; type++) {
        neighbours.clear_calls();
        write_u8(victim + cr::type, type);
        call(game::func_15194394, attacker, victim, 0u);
        const auto calls = neighbours.calls_to(game::fn::func_1518D1C0);
        ASSERT_EQ(calls.size(), type <= 4 ? 1u : 0u) << int{type};
        if (type > 4) continue;
        // In order: the character, kind 12, duration 0, purge on and tag 255. Types 5 and 6 are
        // tried as the first ones past the limit.
        EXPECT_EQ(test::declared_words(calls[0], 0, 5), (std::vector<uint32_t>{victim, 12, 0, 1, 255}));
    }
}

TEST_F(TypeHandlers, TheLaunchEffectActsOnTheFirstFiveTypes) {
    for (uint8_t type = 0; type < 7; type++) {
        neighbours.clear_calls();
        write_u8(victim + cr::type, type);
        call(game::func_15194408, attacker, victim);
        EXPECT_EQ(neighbours.count(game::fn::debris_burst_from_ranges), type <= 4 ? 1u : 0u) << int{type};
        if (type > 4) continue;
        const auto t = neighbours.calls_to(game::fn::joint_trail_start_a).at(0);
        // Compared as bits, 0x3F19999A being 0.6f, so a rate that is merely close does not pass.
        EXPECT_EQ(game::float_bits(t.f32("rate")), 0x3F19999Au);
        EXPECT_EQ(t.u32("lifetime"), 90u);
    }
}

TEST_F(TypeHandlers, AttackDebrisFollowsTheAttackersFacingAndTheClass) {
    std::vector<int16_t> angles(4);
    uint8_t material = 0xEE;
    neighbours.fake(game::fn::debris_burst_from_ranges, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::debris_burst_from_ranges);
        for (uint32_t i = 0; i < 4; i++) angles[i] = game::read_s16(rd, received.address("angles") + 2 * i);
        material = game::read_u8(rd, received.address("ranges") + dr::material);
    });
    neighbours.fake(game::fn::joint_effect_by_class);
    // The yaw's high byte is the burst's byte angle: 0x4000 gives 0x40, and the burst begins half
    // a turn back from it, 64 - 128 = -64, with a width of 128.
    write_u16(attacker + cr::yaw, 0x4000);
    struct Case {
        uint32_t cls;
        uint8_t mode;
        bool bursts;
        uint8_t material;
    };
    // The class picks a 16-byte entry whose mode decides the burst: 0 and 1 become the material
    // and 2 means none. Class 99 has mode 0 planted and still must not burst, so the class is
    // tested apart from the mode.
    for (const Case& c : {Case{3, 0, true, 0}, Case{3, 1, true, 1}, Case{3, 2, false, 0}, Case{99, 0, false, 0}}) {
        SCOPED_TRACE(testing::Message() << c.cls << " " << int{c.mode});
        neighbours.clear_calls();
        neighbours.fake(game::fn::func_15134070, c.cls);
        write_u8(td::class_burst_modes + 16 * (c.cls & 0xFF), c.mode);
        call(game::attack_debris_burst, attacker, victim, 0u);
        ASSERT_EQ(neighbours.count(game::fn::debris_burst_from_ranges), c.bursts ? 1u : 0u);
        EXPECT_EQ(neighbours.count(game::fn::joint_effect_by_class), c.bursts ? 1u : 0u);
        // Without a burst the captured angles and material still belong to an earlier case, so
        // there is nothing to compare.
        if (!c.bursts) continue;
        EXPECT_EQ(angles, (std::vector<int16_t>{0x40 - 128, 128, -160, 32}));
        EXPECT_EQ(material, c.material);
    }
}

// Every field of the launch and attack bursts' descriptors, with the game-data
// tuning floats planted apart so that a swap of two shows.
TEST_F(TypeHandlers, TheLaunchAndAttackBurstsFillTheirWholeDescriptors) {
    std::vector<uint8_t> ranges(dr::size);
    neighbours.fake(game::fn::debris_burst_from_ranges, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::debris_burst_from_ranges);
        for (uint32_t i = 0; i < dr::size; i++) ranges[i] = game::read_u8(rd, received.address("ranges") + i);
    });
    neighbours.fake(game::fn::joint_effect_by_class);
    write_f32(td::launch_scalar_b, 0.125f);
    write_f32(td::launch_scalar_b + 4, 0.375f);
    write_f32(td::launch_flag_chance, 0.0625f);
    // The lift is stored as a double, unlike the other tuning values, so its 64 bits are planted
    // whole. The attack's y then is 2 + 47.25 = 49.25.
    game::write_u64(rdram, td::attack_lift, std::bit_cast<uint64_t>(47.25));
    const float scales[3] = {1.5f, 2.5f, 3.5f}, speeds[2] = {4.5f, 5.5f};
    for (int i = 0; i < 3; i++) write_f32(td::attack_scales + 4 * i, scales[i]);
    for (int i = 0; i < 2; i++) write_f32(td::attack_speeds + 4 * i, speeds[i]);
    write_u8(td::class_burst_modes + 16 * 3, 1);
    struct Expected {
        float y, scale_min, scale_range, b_min, b_range, speed_min, speed_range;
        int16_t counts[8];  // count, history, lifetime, shade: (min, range) each
        uint8_t material;
        float chance;
    };
    struct Case {
        const char* name;
        std::function<void()> run;
        // The launch acts on types 0 to 4, so the victim gets type 2 before the loop. The attack
        // reads class 3 from the shared fake, and mode 1 planted for that class gives material 1.
        Expected want;
    } cases[] = {
        {"launch", [&] { call(game::func_15194408, attacker, victim); },
         {52.0f, 6.0f, 3.0f, 0.125f, 0.375f, 13.0f, 8.0f, {12, 5, 3, 2, 30, 30, 100, 100}, 0, 0.0625f}},
        {"attack", [&] { call(game::attack_debris_burst, attacker, victim, 0u); },
         {49.25f, 1.5f, 2.5f, 3.5f, 0.0f, 4.5f, 5.5f, {15, 12, 3, 1, 31, 19, 155, 100}, 1, 0.5f}},
    };
    write_u8(victim + cr::type, 2);
    const vaddr d = 0x80600000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fill makes a field that the handler never writes read as 0xEE bytes instead of a
        // value kept from the case before.
        std::fill(ranges.begin(), ranges.end(), uint8_t{0xEE});
        c.run();
        game::write_bytes(rdram, d, ranges.data(), ranges.size());
        const Expected& w = c.want;
        EXPECT_EQ(read_f32(d + dr::x), 1.0f);
        EXPECT_EQ(read_f32(d + dr::y), w.y) << "the character's position, lifted";
        EXPECT_EQ(read_f32(d + dr::z), 3.0f);
        EXPECT_EQ((std::vector<float>{read_f32(d + dr::scale_min), read_f32(d + dr::scale_range),
                                      read_f32(d + dr::scalar_b_min), read_f32(d + dr::scalar_b_range),
                                      read_f32(d + dr::speed_min), read_f32(d + dr::speed_range)}),
                  (std::vector<float>{w.scale_min, w.scale_range, w.b_min, w.b_range, w.speed_min, w.speed_range}));
        std::vector<int16_t> counts;
        // The four min and range pairs lie next to each other from count_min on, so eight
        // halfwords in a row cover them.
        for (uint32_t i = 0; i < 8; i++) counts.push_back(static_cast<int16_t>(read_u16(d + dr::count_min + 2 * i)));
        EXPECT_EQ(counts, std::vector<int16_t>(std::begin(w.counts), std::end(w.counts)));
        EXPECT_EQ(read_u8(d + dr::material), w.material);
        EXPECT_EQ(read_f32(d + dr::second_motion_chance), w.chance);
        EXPECT_EQ(read_u16(d + dr::header_1c), 16u);
        EXPECT_EQ(read_u16(d + dr::header_1e), 15u);
        EXPECT_EQ(read_u32(d + dr::record_18), 0u);
    }
}

// The class burst and the remains for every type; the joint effect only for
// the first five.
TEST_F(TypeHandlers, TheClassBurstLeavesRemainsAndAJointEffectForTheFirstTypes) {
    neighbours.fake_all(game::fn::char_burst_by_class, game::fn::char_drip_emitter_spawn,
                        game::fn::joint_trail_start_b);
    for (uint8_t type : {0, 3, 4, 5, 83}) {
        SCOPED_TRACE(int{type});
        neighbours.clear_calls();
        write_u8(victim + cr::type, type);
        call(game::func_15194794, attacker, victim, 0u);
        std::vector<uint32_t> order;
        for (const auto& c : neighbours.calls()) order.push_back(c.vram);
        std::vector<uint32_t> want{game::fn::char_burst_by_class.address, game::fn::char_drip_emitter_spawn.address};
        // The joint effect must come last, and it goes on the victim, while the burst and the
        // remains go on the attacker.
        if (type <= 4) want.push_back(game::fn::joint_trail_start_b.address);
        EXPECT_EQ(order, want);
        const auto b = neighbours.calls_to(game::fn::char_burst_by_class).at(0);
        EXPECT_EQ(b.address("character"), attacker);
        EXPECT_EQ(b.address("second"), victim);
        const auto r = neighbours.calls_to(game::fn::char_drip_emitter_spawn).at(0);
        EXPECT_EQ(r.address("character"), attacker);
        EXPECT_EQ(r.address("second"), victim);
        EXPECT_EQ(r.words({"life", "tag", "group"}), (std::vector<uint32_t>{1000, 255, 0}));
        if (type > 4) continue;
        const auto j = neighbours.calls_to(game::fn::joint_trail_start_b).at(0);
        EXPECT_EQ(j.address("character"), victim);
        EXPECT_EQ(j.words({"tag", "group"}), (std::vector<uint32_t>{255, 1}));
    }
}

TEST_F(TypeHandlers, TheSideHitAimsByTheAttackerOrItsOwnFacing) {
    std::vector<float> aims;
    // Answers (1, 0) for any angle, so the end points below can be worked out by hand while the
    // angle asked for is kept in aims.
    neighbours.fake(game::fn::polar_to_xz_rad, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::polar_to_xz_rad);
        aims.push_back(received.f32("angle"));
        game::write_f32(rd, received.address("x"), 1.0f);
        game::write_f32(rd, received.address("z"), 0.0f);
    });
    std::vector<Point> ends;
    neighbours.fake(game::fn::func_15137610, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::func_15137610);
        // Three points are stored per call, in the order from, to, direction, so entries 0 to 2
        // belong to the call with an attacker.
        for (vaddr p : {received.address("from"), received.address("to"), received.address("direction")}) {
            ends.push_back({game::read_f32(rd, p), game::read_f32(rd, p + 4), game::read_f32(rd, p + 8)});
        }
    });
    write_f32(td::side_angle_factor, 2.0f);
    write_f32(attacker + cr::facing, 100.0f);
    write_f32(victim + cr::facing, 30.0f);
    call(game::char_side_hit_effect, attacker, victim, 0u);
    call(game::char_side_hit_effect, 0u, victim, 0u);
    // The angle is (facing - 90) times the planted factor 2. The attacker's 100 gives 20; with a
    // null attacker the victim's own 30 gives -120.
    EXPECT_EQ(aims, (std::vector<float>{20.0f, -120.0f}));
    ASSERT_EQ(ends.size(), 6u);
    // The line passes through the victim, 20 units to each side along the direction: 1 + 20 = 21
    // and 1 - 20 = -19, at height 2 + 50.
    EXPECT_EQ(ends[0].x, 21.0f);
    EXPECT_EQ(ends[0].y, 52.0f);
    EXPECT_EQ(ends[1].x, -19.0f);
    EXPECT_EQ(ends[2].x, 1.0f) << "the direction";
    EXPECT_EQ(ends[2].y, 0.0f);
}

TEST_F(TypeHandlers, TheEmitterBurstAttachesTypeEffectsInMultiplayer) {
    neighbours.fake(game::fn::func_1518D1C0);
    neighbours.fake(game::fn::complex_burst_effect);
    neighbours.fake(game::fn::char_effect_attach);
    write_u8(victim + cr::type, 0);
    call(game::char_emitter_burst, attacker, victim, 0u);
    const auto e = neighbours.calls_to(game::fn::func_1518D1C0).at(0);
    EXPECT_EQ(e.words({"kind", "duration", "purge", "tag"}), (std::vector<uint32_t>{11, 0, 1, 0xFF}))
        << "a purging emitter of any tag";
    // The burst gets the address of the victim's own position field and not that of a copy.
    EXPECT_EQ(neighbours.calls_to(game::fn::complex_burst_effect).at(0).address("position"), victim + cr::pos);
    // Multiplayer swaps the emitter for the lasting type effect, while the complex burst happens
    // in both modes.
    write_u8(td::multiplayer_active, 1);
    neighbours.clear_calls();
    call(game::char_emitter_burst, attacker, victim, 0u);
    EXPECT_EQ(neighbours.count(game::fn::func_1518D1C0), 0u);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_effect_attach).at(0).u32("extra"), 12u) << "the flag-1 attach";
    EXPECT_EQ(neighbours.calls_to(game::fn::char_effect_attach).at(0).address("character"), victim);
    EXPECT_EQ(neighbours.count(game::fn::complex_burst_effect), 1u);
    // The multiplayer switch is still on here, and func_15194320 attaches its emitter to types 0
    // and 4 all the same.
    for (uint8_t type : {0, 4, 5}) {
        neighbours.clear_calls();
        write_u8(victim + cr::type, type);
        call(game::func_15194320, attacker, victim, 0u);
        EXPECT_EQ(neighbours.count(game::fn::func_1518D1C0), type <= 4 ? 1u : 0u) << int{type};
    }
}

// The landed callers through the function tables, with only the effects
// beyond the handlers faked.
class TypeEffectsWiring : public TypeHandlers {
protected:
    void SetUp() override {
        TypeHandlers::SetUp();
        // Comes after the base set-up, which has the memory and shared fakes ready, and makes the
        // game's routines reachable for the callers under test.
        enter_game_routines();
        neighbours.fake(game::fn::floor_contact_from_object);
        neighbours.fake(game::fn::effect_burst_directed);
        neighbours.fake(game::fn::broadcast_class_62_42);
    }
};

TEST_F(TypeEffectsWiring, AGrabHitBurstsDebrisOfTheVictimsType) {
    std::vector<std::vector<uint8_t>> ranges;
    neighbours.fake(game::fn::debris_burst_from_ranges, [&](uint8_t* rd, recomp_context* cx) {
        std::vector<uint8_t> d(dr::size);
        for (uint32_t i = 0; i < dr::size; i++)
            d[i] = game::read_u8(rd, neighbours.last(game::fn::debris_burst_from_ranges).address("ranges") + i);
        ranges.push_back(d);
    });
    write_u8(victim + cr::type, 177);
    call(game::contact_cb_grab_hit, attacker, victim, 0u);
    ASSERT_EQ(ranges.size(), 1u) << "debris_effect_burst_b ran";
    const vaddr d = 0x80600000;
    game::write_bytes(rdram, d, ranges[0].data(), ranges[0].size());
    // The coordinates are those of the planted hit point, which shows that the record was filled
    // for this hit and not from the victim's position.
    EXPECT_EQ(read_f32(d + dr::x), 11.0f);
    EXPECT_EQ(read_f32(d + dr::y), 22.0f);
    EXPECT_EQ(read_f32(d + dr::z), 33.0f);
    EXPECT_EQ(read_u8(d + dr::material), 1u) << "debris kind 1";
    EXPECT_EQ(neighbours.count(game::fn::effect_burst_directed), 1u);
}

TEST_F(TypeEffectsWiring, PlayersContactReactMarksOnlyAMadeEffect) {
    constexpr vaddr touch_mask = 0x800CC268, player_count = 0x8008FD8C;
    const vaddr player = 0x800CC2D0 + 812;
    write_u8(player_count, 2);
    // Bit 1 of the mask selects character entry 1, the player record above, and the player count
    // of 2 brings that entry into range.
    write_u32(touch_mask, 0x2);
    write_u8(td::multiplayer_active, 1);
    write_u32(player + cr::player_state, state);
    write_u8(player + cr::type, 0);
    write_u8(state + ps::contact_hook, 0);
    // The three calls follow one player. A failed attach leaves the hook at 0, so the next call
    // tries again; a successful one sets it to 1, and from then on the player is passed over.
    neighbours.fake(game::fn::char_effect_attach, 0);
    call(game::players_contact_react, attacker);
    EXPECT_EQ(neighbours.count(game::fn::char_effect_attach), 1u);
    EXPECT_EQ(read_u8(state + ps::contact_hook), 0u) << "no effect was made";
    neighbours.fake(game::fn::char_effect_attach, game::reg_of(0x80550000));
    call(game::players_contact_react, attacker);
    EXPECT_EQ(read_u8(state + ps::contact_hook), 1u);
    neighbours.clear_calls();
    call(game::players_contact_react, attacker);
    EXPECT_EQ(neighbours.count(game::fn::char_effect_attach), 0u) << "a marked player is passed over";
}

} // namespace type_handlers_test
