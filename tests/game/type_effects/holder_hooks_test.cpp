// The effect holder's hooks and the impact ring pair against recording
// fakes of the effects they make: step rings and splashes, the floor search
// they share, the wake events, the surface mark's keep, flicker and detach,
// the trail and notice hooks, and the rows of the ring pair table.
#include <cmath>
#include <optional>
#include <vector>

#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/player/player_state.h"
#include "game/spray_effects/holder_hooks.h"
#include "game/spray_effects/impact_rings.h"
#include "game/type_effects/side_trails.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/random_draws.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/attach_effects/water_effects.h"
#include "game/attach_effects/water_watch.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/common/footsteps.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/debris_effects/drops.h"
#include "game/debris_effects/image_passes.h"
#include "game/debris_effects/landing.h"
#include "game/debris_effects/puff_bursts.h"
#include "game/effects/decals.h"
#include "game/effects/emitters.h"
#include "game/effects/sprite_effects.h"
#include "game/emitters/drip_emitters.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"

namespace holder_hooks_test {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace eh = game::effect_holder;
namespace mf = game::mark_flicker;
namespace hd = game::holder_hook_data;
namespace rd = game::impact_ring_data;

// Calls the holder's hooks, the ring pair and the chunk and splash routines on planted records,
// and checks the arguments that reach the recording fakes of the effects they make. SetUp has the
// game create one holder object, points it at a character and plants the tables the hooks read.
// The floor search is a fake that logs its start and limit and answers as floor_found says. Blocks
// passed by address are copied inside the fakes, during the call. Random draws are scripted where
// a test needs an exact value, and the order of the draws is checked too, so adding or moving a
// draw in a routine breaks those tests.
constexpr vaddr frame_ticks = 0x800BE9E4;
constexpr vaddr character = 0x800CC2D0 + 812 * 2, state = 0x80560000, decal = 0x80570000;

// Character, holder and tables are given distinct values on purpose, so that a field read from the
// wrong record or row shows up as a wrong number.
class HolderHooks : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        draws.emplace(neighbours);
        write_u8(0x800DD190, 0xFF);
        write_u32(frame_ticks, 1);
        // These makers only record their calls, so a test sees what was asked for without the
        // effects running.
        neighbours.fake_all(game::fn::sound_play_for_object, game::fn::joint_effect_create,
                            game::fn::ring_spawn_callback, game::fn::tinted_sprite_spawn,
                            game::fn::object_broadcast_class, game::fn::broadcast_event_b, game::fn::broadcast_event,
                            game::fn::decal_set_handler_kinds, game::fn::char_drip_emitter_create,
                            game::fn::char_step_residue_start, game::fn::lit_model_chunk_create,
                            game::fn::drop_effect_create);
        // Answers a fixed block of plain memory as the new decal. The mark routines write their
        // tail there, and tests can read and change it directly.
        neighbours.fake(game::fn::decal_on_surface_at, game::reg_of(decal));
        // Stands in for the floor search. It notes the height the search starts from and its lower
        // limit, and only on success writes the floor height, 12, into the contact. Tests look for
        // that 12 to tell that an effect was put on the floor and not at the character.
        neighbours.fake(game::fn::floor_find_cached_dynamic, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::floor_find_cached_dynamic);
            limits.push_back(received.f32("limit"));
            starts.push_back(game::read_f32(rd, received.address("point") + 4));
            cx->r2 = floor_found ? 1 : 0;
            if (floor_found) game::write_f32(rd, received.address("contact"), 12.0f);
        });
        for (uint32_t i = 0; i < 812; i += 4) write_u32(character + i, 0);
        write_u32(character + cr::class_word, 7);
        write_u8(character + cr::id, 5);
        // 255 marks a character that is no player; the trail test changes it to 0.
        write_u8(character + cr::player, 255);
        // The hooks start their search 100 above either the character or the water surface, so
        // these two heights give starts of 140 and 170.
        write_f32(character + cr::pos[1], 40.0f);
        write_f32(character + cr::water_y, 70.0f);
        // A real object of class 46 and 0x78 bytes, taken from the game heap, so the heap must be
        // running by now.
        holder = U32(game::call_address(rdram, &ctx, game::fn::object_create.address, 46u, 0u, 0x78u, 1u, 255u, 1u));
        ASSERT_NE(holder, 0u);
        // Clears from 0x10 on, which keeps the header that the creation has just written.
        for (uint32_t i = 0x10; i < 0x78; i += 4) write_u32(holder + i, 0);
        write_u32(holder + eh::character, character);
        write_u8(holder + eh::character_id, 5);
        write_u8(holder + eh::tag, 7);
        // Each step-ring hook's own threshold, the rows alternately below and
        // above the water surface (70): a hook reading a neighbour's row starts
        // its search from the other height.
        const float thresholds[8] = {50.0f, 75.0f, 60.0f, 90.0f, 65.0f, 80.0f, 55.0f, 95.0f};
        // The surface is at 70, so a threshold of 50 puts the search at 170 and one of 75 puts it
        // at 140. The order of the rows is the order of the hooks in the step-ring test.
        for (uint32_t i = 0; i < 8; i++) write_f32(hd::step_thresholds + 4 * i, thresholds[i]);
        // Pair 1: both rings and the ground sprite.
        write_bytes(rd::pairs + 5, {0, 0, 1, 0, 0});
        // Ring rows are 8 bytes: a radius, a count and one more halfword. The planted pair uses
        // row 0 of the first table and row 1 of the second, hence the offset of 8 below.
        write_f32(rd::rings_a, 30.0f);
        write_u16(rd::rings_a + 4, 4);
        write_u16(rd::rings_a + 6, 0);
        write_f32(rd::rings_b + 8, 60.0f);
        write_u16(rd::rings_b + 12, 6);
        write_u16(rd::rings_b + 14, 0);
        // Creating the holder may already have been recorded, and tests count calls from zero.
        neighbours.clear_calls();
    }
    size_t rings() { return neighbours.count(game::fn::ring_spawn_callback); }

    std::optional<test::RandomDraws> draws;
    vaddr holder = 0;
    // What the floor search answers. It is read at the time of the call, so a test can change it
    // between hooks.
    bool floor_found = true;
    std::vector<float> limits, starts;
};

TEST_F(HolderHooks, TheRingPairFollowsItsRow) {
    const vaddr centre = 0x80580000, contact = 0x80581000;
    // Clears the whole contact, including the byte at 0x1C that says whether the ground takes
    // marks.
    for (uint32_t i = 0; i < 36; i += 4) write_u32(contact + i, 0);
    write_bytes(rd::pairs, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    call(game::ring_spawn_pair_variant, centre, contact, 0u, 255u, 1u);
    EXPECT_EQ(neighbours.calls().size(), 0u) << "a row of five -1 throws nothing";
    // Pair 1 has rings planted, so it is the null contact alone that stops them here.
    call(game::ring_spawn_pair_variant, centre, 0u, 1u, 255u, 1u);
    EXPECT_EQ(rings(), 0u) << "no FloorContact";

    // The rings go round the centre and hand their spawns a context of the
    // contact, the group and the room's look.
    game::write_vec3(rdram, centre, {1.0f, 2.0f, 3.0f});
    neighbours.fake(game::fn::room_effect_variant, 5);
    std::vector<std::vector<uint32_t>> contexts;
    // Replaces SetUp's plain fake to copy the context while the call is running, as its caller
    // need not keep it longer. An address outside memory leaves an empty entry, which fails the
    // comparison below instead of being read.
    neighbours.fake(game::fn::ring_spawn_callback, [&, this](uint8_t* rd, recomp_context*) {
        const vaddr at = neighbours.last(game::fn::ring_spawn_callback).u32("callback_word_b");
        contexts.emplace_back();
        if (game::in_ram(at, 12)) contexts.back() = {game::read_u32(rd, at), game::read_u32(rd, at + 4), game::read_u8(rd, at + 8)};
    });
    call(game::ring_spawn_pair_variant, centre, contact, 1u, 9u, 2u);
    const auto calls = neighbours.calls_to(game::fn::ring_spawn_callback);
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& ring : calls) {
        EXPECT_EQ((std::vector<float>{ring.f32("x"), ring.f32("y"), ring.f32("z"), ring.f32("callback_float")}),
                  (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
        EXPECT_EQ(ring.words({"angle_a", "angle_b", "callback_word", "callback_byte"}), (std::vector<uint32_t>{0, 255, 1, 9}))
            << "a whole turn, the pair index and the tag";
    }
    // The context holds the contact, the group 2 and the room's look 5. The tag 9 travels
    // separately, as the callback byte.
    EXPECT_EQ(contexts, (std::vector<std::vector<uint32_t>>{{contact, 2, 5}, {contact, 2, 5}}));
    // The radius and count of the first ring come from row 0 of its table, those of the second
    // from row 1: the pair's row gives an index for each.
    EXPECT_EQ(calls[0].f32("radius"), 30.0f);
    EXPECT_EQ(calls[0].u32("count"), 4u) << "count";
    EXPECT_EQ(calls[0].u32("kind"), rd::chunk_kind);
    EXPECT_EQ(calls[1].f32("radius"), 60.0f);
    EXPECT_EQ(calls[1].u32("count"), 6u);
    EXPECT_EQ(calls[1].u32("kind"), rd::spray_kind);
    EXPECT_EQ(neighbours.count(game::fn::tinted_sprite_spawn), 0u) << "ground that takes no marks";
    // The same pair on ground that takes marks must add the sprite, which shows that only this
    // byte held it back.
    write_u8(contact + 0x1C, 1);
    call(game::ring_spawn_pair_variant, centre, contact, 1u, 9u, 2u);
    EXPECT_EQ(neighbours.count(game::fn::tinted_sprite_spawn), 1u);
}

TEST_F(HolderHooks, StepRingsSearchTheMovingFloorBelow) {
    struct Case {
        // One hook and what it should make. A sound of 0 means that none is expected.
        recomp_func_t* hook;
        uint32_t look, sound, volume;
        bool splash, notice;
        float start;  // 170: the surface is above the hook's threshold; 140: not
    };
    // The splash looks at bit 0 of these flags and does not start while it is clear.
    write_u8(holder + eh::contact_flags, 1);
    write_u8(holder + 0x01, 6);  // the group, apart from every look
    // In the order of the thresholds planted by SetUp. The first, 50, is below the surface at 70
    // and gives 170; the second, 75, is above it and gives 140; and so on alternately.
    for (const Case& c : {Case{game::step_ring_v3, 3, 0, 0, false, false, 170.0f},
                          Case{game::step_ring_v3_loud, 3, 17, 21000, false, true, 140.0f},
                          Case{game::step_ring_v1_loud, 1, 17, 21000, false, false, 170.0f},
                          Case{game::step_ring_v1_splash, 1, 8, 27000, true, true, 140.0f},
                          Case{game::step_ring_v2_loud, 2, 17, 21000, false, false, 170.0f},
                          Case{game::step_ring_v2_splash, 2, 8, 27000, true, true, 140.0f},
                          Case{game::step_ring_v4, 4, 0, 0, false, false, 170.0f},
                          Case{game::step_ring_v4_b, 4, 0, 0, false, false, 140.0f}}) {
        for (bool found : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.look << " " << c.sound << " " << found);
            neighbours.clear_calls();
            starts.clear();
            limits.clear();
            floor_found = found;
            call(c.hook, holder);
            ASSERT_EQ(starts.size(), 1u);
            EXPECT_EQ(starts[0], c.start) << "100 above the water surface or the character, by the hook's own threshold";
            // The limit counts from the start and not from the character, so a search from 170
            // ends at -130 and one from 140 at -160.
            EXPECT_EQ(limits[0], c.start - 300.0f) << "300 down";
            EXPECT_EQ(rings() > 0, found);
            // The pair's ground sprite: faded from 150, with the holder's tag and group.
            const auto sprites = neighbours.calls_to(game::fn::tinted_sprite_spawn);
            ASSERT_EQ(sprites.size(), found ? 1u : 0u);
            if (found) {
                EXPECT_EQ(sprites[0].words({"fade", "second_mode", "tag", "group"}), (std::vector<uint32_t>{150, 0, 7, 6}));
            }
            const auto sounds = neighbours.calls_to(game::fn::sound_play_for_object);
            // The sound needs both a floor and a hook that has one. The splash and the notice
            // below are expected in both passes.
            ASSERT_EQ(sounds.size(), found && c.sound != 0 ? 1u : 0u);
            if (!sounds.empty()) {
                EXPECT_EQ(sounds[0].u32("id"), c.sound);
                EXPECT_EQ(sounds[0].u32("volume"), c.volume);
                EXPECT_EQ(sounds[0].address("object"), character);
            }
            EXPECT_EQ(neighbours.count(game::fn::joint_effect_create), c.splash ? 1u : 0u) << "the splash starts found or not";
            EXPECT_EQ(neighbours.count(game::fn::object_broadcast_class), c.notice ? 1u : 0u);
        }
    }
    floor_found = true;
    // With the surface at 10, under the first hook's threshold of 50, the hook that started from
    // 170 above must now start from the character, 40 + 100.
    write_f32(character + cr::water_y, 10.0f);
    starts.clear();
    call(game::step_ring_v3, holder);
    EXPECT_EQ(starts.at(0), 140.0f) << "a surface at or below the threshold: from the character";
}

TEST_F(HolderHooks, TheSurfaceSplashThrowsPairThreeAndStartsTheSplashFoundOrNot) {
    float ring_y = 0.0f;
    // Faked one level higher than in the other tests, to see the pair the hook asks for. The
    // centre is passed by address, so its height is read during the call.
    neighbours.fake(game::fn::ring_spawn_pair_variant, [&](uint8_t* rd, recomp_context*) {
        ring_y = game::read_f32(rd, neighbours.last(game::fn::ring_spawn_pair_variant).address("centre") + 4);
    });
    // Above the surface at 70, so the search starts from the character.
    write_f32(hd::splash_ring_threshold, 80.0f);
    write_u8(holder + 0x01, 5);  // the group, apart from the pair
    write_u8(holder + eh::contact_flags, 1);
    for (bool found : {true, false}) {
        SCOPED_TRACE(found);
        neighbours.clear_calls();
        starts.clear();
        floor_found = found;
        call(game::surface_splash_ring, holder);
        EXPECT_EQ(starts.at(0), 140.0f) << "a surface at 70 is below this hook's threshold: from the character";
        EXPECT_EQ(limits.back(), -160.0f);
        const auto pairs = neighbours.calls_to(game::fn::ring_spawn_pair_variant);
        const auto sounds = neighbours.calls_to(game::fn::sound_play_for_object);
        ASSERT_EQ(pairs.size(), found ? 1u : 0u);
        ASSERT_EQ(sounds.size(), found ? 1u : 0u);
        if (found) {
            EXPECT_EQ(ring_y, 12.0f) << "on the floor found";
            EXPECT_EQ(pairs[0].address("contact"), holder + eh::contact);
            // The pair is 3, while the tag 7 and the group 5 are the holder's own.
            EXPECT_EQ((std::vector<uint32_t>{pairs[0].u32("pair"), pairs[0].u32("tag"), pairs[0].u32("group")}),
                      (std::vector<uint32_t>{3, 7, 5}));
            EXPECT_EQ((std::vector<uint32_t>{sounds[0].u32("id"), sounds[0].u32("volume")}), (std::vector<uint32_t>{17, 21000}));
            EXPECT_EQ(sounds[0].address("object"), character);
        }
        EXPECT_EQ(neighbours.count(game::fn::joint_effect_create), 1u) << "the splash starts found or not";
    }
}

TEST_F(HolderHooks, TheSplashStepIsSilentOnALadder) {
    // The ladder byte lives in the player state, so the character needs one for the hook to find
    // it.
    write_u32(character + cr::player_state, state);
    write_u8(state + ps::ladder, 1);
    write_u8(holder + eh::contact_flags, 1);
    call(game::step_ring_v1_splash, holder);
    // No call at all, not even the floor search: the ladder is tested before anything else is
    // done.
    EXPECT_EQ(neighbours.calls().size(), 0u);
    call(game::step_ring_v1_loud, holder);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_for_object), 1u) << "the other hooks have no such test";
    write_u8(state + ps::ladder, 0);
    neighbours.clear_calls();
    call(game::step_ring_v1_splash, holder);
    const auto t = neighbours.calls_to(game::fn::joint_effect_create).at(0);
    // The splash is given the fixed tag 255 and group 0, not the holder's tag of 7.
    EXPECT_EQ(t.u32("tag"), 255u);
    EXPECT_EQ(t.u32("group"), 0u);
}

TEST_F(HolderHooks, WakeEventsAnnounceThenStartAndStopTheArms) {
    write_u32(character + cr::joints, 0x80500000);
    // The holder's id byte differs from the record's: the block carries the holder's.
    write_u8(holder + eh::character_id, 9);
    std::vector<std::pair<vaddr, uint32_t>> blocks;
    // Fakes a broadcast so that it copies the data block it is handed, an address followed by an
    // id byte, while the call is still running.
    const auto keep_block = [&](const auto& routine) {
        neighbours.fake(routine, [&blocks, this, &routine](uint8_t* rd, recomp_context*) {
            const vaddr data = neighbours.last(routine).address("data");
            blocks.push_back({game::read_u32(rd, data), game::read_u8(rd, data + 4)});
        });
    };
    keep_block(game::fn::broadcast_event_b);
    keep_block(game::fn::broadcast_event);
    call(game::wake_start_event, holder);
    const auto a = neighbours.calls_to(game::fn::broadcast_event_b), b = neighbours.calls_to(game::fn::broadcast_event);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].u32("message"), 10u);
    EXPECT_EQ(b[0].u32("message"), 10u);
    // The same block goes out twice, once through each broadcast. Its id is the holder's 9,
    // although the character's own record says 5.
    EXPECT_EQ(blocks, (std::vector<std::pair<vaddr, uint32_t>>{{character, 9}, {character, 9}}));
    // The two words in which the holder keeps the arms it has started. They are saved here because
    // stopping clears them.
    const vaddr t6 = read_u32(holder + 0x58), t7 = read_u32(holder + 0x60);
    ASSERT_NE(t6, 0u);
    ASSERT_NE(t7, 0u);
    call(game::wake_stop_event_b, holder);
    EXPECT_EQ(read_u32(holder + 0x58), 0u);
    EXPECT_EQ(read_u32(holder + 0x60), 0u);
    // The word at 0x98 of an arm is the address of its tail, and the first word there is what is
    // cleared. The arm itself is still in memory after the stop, so the test can look.
    EXPECT_EQ(read_u32(read_u32(t6 + 0x98)), 0u) << "released";
    // The twin events do the same.
    call(game::wake_start_event_b, holder);
    // Starts with one event of a kind and stops with the other, to show that either stop works on
    // arms made by either start.
    ASSERT_NE(read_u32(holder + 0x58), 0u);
    ASSERT_NE(read_u32(holder + 0x60), 0u);
    call(game::wake_stop_event, holder);
    EXPECT_EQ(read_u32(holder + 0x58), 0u);
    EXPECT_EQ(read_u32(holder + 0x60), 0u);
}

TEST_F(HolderHooks, TheSurfaceMarkIsKeptFlickersAndLetsGoOnce) {
    floor_found = false;
    // A failed search must leave the holder without a mark, so that the next call tries again.
    call(game::surface_mark_keep, holder);
    EXPECT_EQ(neighbours.count(game::fn::decal_on_surface_at), 0u) << "no floor: retried next frame";
    floor_found = true;
    write_f32(hd::mark_rate, 1000.0f);
    write_f32(hd::mark_approach, 0.5f);
    // Fills the tail with a pattern that is not zero. Fields that the routine leaves alone would
    // keep it, and on plain zeroed memory that could not be seen.
    for (uint32_t i = 0; i < mf::tail_size; i += 4) write_u32(decal + mf::tail + i, 0x5A5A5A5Au);
    call(game::surface_mark_keep, holder);
    // Holder and decal point at each other from here on, and the detach has to undo both links.
    ASSERT_EQ(read_u32(holder + eh::mark), decal);
    EXPECT_EQ((std::vector<uint32_t>{read_u32(decal + mf::target.offset), read_u16(decal + mf::ticks.offset)}),
              (std::vector<uint32_t>{0, 0}))
        << "the whole tail is cleared before the fields are set";
    const auto d = neighbours.calls_to(game::fn::decal_on_surface_at).at(0);
    EXPECT_EQ(d.u32("motion"), 7u);
    EXPECT_EQ(d.u32("end"), 1u);
    EXPECT_EQ(d.address("packed"), holder + 0x38);
    EXPECT_EQ(d.f32("y"), 12.0f) << "the mark sits on the floor found";
    EXPECT_EQ(read_u32(decal + mf::holder), holder);
    EXPECT_EQ(read_u8(decal + mf::keep), 1u);

    write_u32(decal + mf::rate, 20000);
    // The keep byte passes between the two routines: the holder's hook sets it, and the flicker
    // uses it up and answers 1 to go on. The loop clears it first, so that the 1 must come from
    // the hook.
    for (int frame = 0; frame < 60; frame++) {
        write_u8(decal + mf::keep, 0);
        call(game::surface_mark_keep, holder);
        EXPECT_EQ(read_u8(decal + mf::keep), 1u);
        EXPECT_EQ(call(game::surface_mark_flicker, decal), 1u);
        const float target = read_f32(decal + mf::target);
        // The target is the least value, 1000, plus a fraction below 1 of 32768, so the upper end
        // is not reached.
        EXPECT_GE(target, 1000.0f);
        EXPECT_LT(target, 1000.0f + 32768.0f);
        const int16_t ticks = static_cast<int16_t>(read_u16(decal + mf::ticks));
        EXPECT_GE(ticks, 0);
        // A new count is 10 plus 0 to 10 and then runs down, so it stays between 0 and 20.
        EXPECT_LE(ticks, 20);
    }
    // The holder has not set the keep byte since the last flicker, so the decal answers 0. This is
    // how a mark ends when its holder stops asking for it.
    EXPECT_EQ(call(game::surface_mark_flicker, decal), 0u) << "not refreshed since the last call";

    call(game::surface_mark_detach, decal);
    EXPECT_EQ(read_u32(holder + eh::mark), 0u);
    EXPECT_EQ(read_u32(decal + mf::holder), 0u);
    EXPECT_EQ(read_u32(decal + mf::template_flags) & 2, 2u);
    // The holder has a new mark by now. The decal's link was cleared by the first detach, so the
    // second has no holder to reach and must not wipe that mark.
    write_u32(holder + eh::mark, 0x80590000);
    call(game::surface_mark_detach, decal);
    EXPECT_EQ(read_u32(holder + eh::mark), 0x80590000u) << "a second detach leaves the holder alone";
}

// The mark's decal from distinct draws: its template, place, size,
// rotation and flip bits (the third draw's bit above the second's), its
// tail; one exact flicker step; the detach's hooks cleared.
TEST_F(HolderHooks, TheSurfaceMarksDecalTailAndFlickerStep) {
    neighbours.fake(game::fn::room_effect_variant, 2);
    // Colours are three bytes to a look, so look 2 starts at 6.
    write_bytes(hd::look_colours + 6, {11, 22, 33});
    // The half shows how the rate is rounded: 16384 + 1000.5 is cut to 17384, which is the 0x43,
    // 0xE8 among the template's bytes.
    write_f32(hd::mark_rate, 1000.5f);
    write_f32(hd::mark_approach, 0.5f);
    write_f32(character + cr::pos[0], 7.5f);
    write_f32(character + cr::pos[2], -3.25f);
    std::vector<uint8_t> t;
    // Copies the 40 template bytes during the call, and still answers the planted decal so that
    // the hook can go on to fill its tail.
    neighbours.fake(game::fn::decal_on_surface_at, [&](uint8_t* rd, recomp_context* cx) {
        const vaddr at = neighbours.last(game::fn::decal_on_surface_at).address("source");
        for (uint32_t i = 0; i < 40; i++) t.push_back(game::read_u8(rd, at + i));
        cx->r2 = game::reg_of(decal);
    });
    draws->script_unit({0.25f});
    // Only the low byte of 0x1A7 is kept as the angle, 0xA7. The flip takes the low bit of 3 as
    // its bit 0 and the low bit of 4 as its bit 1, which gives 1; swapped, they would give 2.
    draws->script_u32({0x1A7, 3, 4});
    call(game::surface_mark_keep, holder);
    EXPECT_EQ(draws->order(), "RUUU");
    ASSERT_EQ(t.size(), 40u);
    EXPECT_EQ(t, (std::vector<uint8_t>{0x00, 0x06, 0x03, 0x00, 0x01, 0x2C, 56, 0,    0, 0, 0, 0, 0, 0, 0x43, 0xE8,
                                        150,  255,  11,   22,   33,   255,  0,  6,    0x00, 0x44, 0x00, 0x01, 0, 0, 0, 0,
                                        0,    0,    0,    0,    0,    0,    0,  0}))
        << "rate trunc(16384 + 1000.5) = 17384, the look's colour";
    const auto d = neighbours.calls_to(game::fn::decal_on_surface_at).at(0);
    EXPECT_EQ((std::vector<float>{d.f32("x"), d.f32("y"), d.f32("z"), d.f32("half_width"), d.f32("half_length")}),
              (std::vector<float>{7.5f, 12.0f, -3.25f, 57.5f, 57.5f}));
    EXPECT_EQ(d.words({"angle", "flip", "tail", "tag", "group"}), (std::vector<uint32_t>{0xA7, 1, 32, 255, 1}));
    EXPECT_EQ(read_u32(decal + mf::holder), holder);
    EXPECT_EQ(read_u8(decal + mf::keep), 1u);
    // The target and the ticks start at 0, so the first flicker draws a fresh target at once and
    // does not wait for a count to run out.
    EXPECT_EQ((std::vector<float>{read_f32(decal + mf::target_min), read_f32(decal + mf::target_range), read_f32(decal + mf::target),
                                  read_f32(decal + mf::approach)}),
              (std::vector<float>{1000.5f, 32768.0f, 0.0f, 0.5f}));
    EXPECT_EQ((std::vector<uint16_t>{read_u16(decal + mf::ticks), read_u16(decal + mf::ticks_min), read_u16(decal + mf::ticks_range)}),
              (std::vector<uint16_t>{0, 10, 10}));

    write_u32(decal + mf::rate, 20000);
    draws->clear();
    // The ticks are drawn first and the target second: 13 % 11 = 2 gives 12 ticks, and 0.25 gives
    // 9192.5. The rate then moves half of the way from 20000, by -5403.75, which is cut toward
    // zero to -5403 and leaves 14597.
    draws->script_u32({13});
    draws->script_unit({0.25f});
    EXPECT_EQ(call(game::surface_mark_flicker, decal), 1u);
    EXPECT_EQ(draws->order(), "UR");
    EXPECT_EQ(read_u16(decal + mf::ticks), 12u) << "10 + 13 % 11";
    EXPECT_EQ(read_f32(decal + mf::target), 0.25f * 32768.0f + 1000.5f);
    EXPECT_EQ(static_cast<int32_t>(read_u32(decal + mf::rate)), 20000 - 5403) << "trunc((9192.5 - 20000) x 0.5)";
    // The flicker has used up the keep byte, so the holder must set it again before the next one.
    EXPECT_EQ(read_u8(decal + mf::keep), 0u);

    EXPECT_EQ(call(game::surface_mark_detach, decal), 0u);
    // Both handler kinds are set to 0, so the decal no longer runs the flicker and detach
    // routines.
    EXPECT_EQ(neighbours.calls_to(game::fn::decal_set_handler_kinds).at(0).words({"decal", "motion", "end"}),
              (std::vector<uint32_t>{decal, 0, 0}));
}

TEST_F(HolderHooks, TrailStatusAndNotice) {
    write_u32(character + cr::player_state, state);
    write_u8(holder + 0x01, 3);
    std::vector<uint8_t> block;
    // Keeps the 12 bytes of the emitter's description, cleared first so that the list holds one
    // call's bytes only.
    neighbours.fake(game::fn::char_drip_emitter_create, [&](uint8_t* rd, recomp_context*) {
        block.clear();
        const vaddr at = neighbours.last(game::fn::char_drip_emitter_create).address("spec");
        for (uint32_t i = 0; i < 12; i++) block.push_back(game::read_u8(rd, at + i));
    });
    // Types 0 and 4 are the ends of the range that leaves a trail and 150 is the one type outside
    // it that does. 5 and 151 are their neighbours, which must not.
    for (uint8_t type : {0, 4, 150, 5, 151}) {
        SCOPED_TRACE(int{type});
        neighbours.clear_calls();
        // Reset for each type, so that a 500 left by the type before cannot pass for a new one.
        write_u16(state + ps::special_wait, 0);
        write_u8(character + cr::type, type);
        write_u8(character + cr::player, 0);
        call(game::func_151AB854, holder);
        const bool trails = type <= 4 || type == 150;
        ASSERT_EQ(neighbours.count(game::fn::char_drip_emitter_create), trails ? 1u : 0u);
        EXPECT_EQ(read_u16(state + ps::special_wait), trails ? 500u : 0u);
        if (!trails) continue;
        const auto made = neighbours.calls_to(game::fn::char_drip_emitter_create).at(0);
        EXPECT_EQ((std::vector<uint32_t>{made.u32("extra"), made.u32("tag"), made.u32("group")}), (std::vector<uint32_t>{0, 7, 3}));
        // Type 150 has its own look, 3, and the others have look 0.
        const uint8_t look = type == 150 ? 3 : 0;
        // The character's address in big-endian order, its id 5, the halfword 0x012C, which is
        // 300, and the look near the end.
        EXPECT_EQ(block, (std::vector<uint8_t>{uint8_t(character >> 24), uint8_t(character >> 16), uint8_t(character >> 8),
                                               uint8_t(character), 5, 0, 0x01, 0x2C, 0, 0, look, 0}));
    }
    write_u8(character + cr::player, 255);
    write_u16(state + ps::special_wait, 0);
    call(game::func_151AB854, holder);
    EXPECT_EQ(read_u16(state + ps::special_wait), 0u) << "a non-player keeps its state";
    call(game::char_status_effect_4, holder);
    const auto s = neighbours.calls_to(game::fn::char_step_residue_start).at(0);
    EXPECT_EQ(s.address("character"), character);
    EXPECT_EQ(s.u32("reaction"), 4u);
    // This one takes the character itself, where the hooks above take the holder.
    call(game::char_trails_notify, character);
    const auto n = neighbours.calls_to(game::fn::object_broadcast_class).at(0);
    EXPECT_EQ(n.u32("cls"), 32u);
    EXPECT_EQ(n.u32("message"), 12u);
}

TEST_F(HolderHooks, SplashesComeOnlyAtOrUnderTheSurface) {
    neighbours.fake(game::fn::bubble_spawn_damped);
    // Answering 0 means no water contact, and the bubble must then be given a null contact.
    neighbours.fake(game::fn::char_water_contact, 0);
    // A planted emitter with just the fields the splash reads: the character, through which the
    // water height is found, and the tag.
    const vaddr emitter = 0x805C0000;
    write_u32(emitter + 0x1C, character);
    write_u8(emitter + 0x0C, 4);
    write_f32(hd::splash_floats, 0.5f);
    // Through the declaration: x and y in f12 and f14 only.
    const auto emit = [&](float y) {
        game::fn::joint_splash_emit(rdram, &ctx, 0.0f, y, 0.0f, 0.0f, -2.0f, 0.0f, game::ptr(emitter));
    };
    emit(70.5f);
    EXPECT_EQ(neighbours.count(game::fn::bubble_spawn_damped), 0u) << "above the surface";
    // The height is tested before the first draw. A refused splash therefore leaves the random
    // sequence where it was for other users.
    EXPECT_EQ(draws->order(), "");
    // Unit draws of 0 give the least values: the size is 101 here, and 202 in the next test, where
    // its draw is 1.
    draws->script_unit({0.0f, 0.0f, 0.0f});
    draws->script_u32({30, 100});
    emit(70.0f);
    ASSERT_EQ(neighbours.count(game::fn::bubble_spawn_damped), 1u) << "exactly at the surface";
    EXPECT_EQ(draws->order(), "RRRUU");
    const auto b = neighbours.calls_to(game::fn::bubble_spawn_damped).at(0);
    // Compared bit by bit, so a damping that is off in the last place fails.
    EXPECT_EQ(game::float_bits(b.f32("damping")), 0x3F7901C1u);
    EXPECT_EQ(b.address("contact"), 0u) << "no water contact";
    EXPECT_EQ(b.f32("size"), 101.0f);
    EXPECT_EQ(b.u32("lifetime"), 80u) << "50 + 30";
    // The draw of 100 is the largest remainder by 101, so 200 is the top of the alpha range.
    EXPECT_EQ(b.u32("alpha"), 200u) << "100 + 100 mod 101";
    EXPECT_EQ(b.u32("tag"), 4u);
}

TEST_F(HolderHooks, TheSplashEmitterFollowsJointOneAndThrowsAlongTheJointsVerticalMotion) {
    std::vector<uint8_t> t;
    // Copies the 48 bytes of the emitter's template during the call; an empty list afterwards
    // means that no splash was started.
    neighbours.fake(game::fn::joint_effect_create, [&](uint8_t* rd, recomp_context*) {
        const vaddr at = neighbours.last(game::fn::joint_effect_create).address("source");
        for (uint32_t i = 0; i < 48; i++) t.push_back(game::read_u8(rd, at + i));
    });
    write_f32(hd::splash_rate, 0.75f);
    const vaddr contact = holder + eh::contact;
    call(game::joint_splash_start, character, contact);
    EXPECT_TRUE(t.empty()) << "contact flag bit 0 clear: no splash";
    write_u8(holder + eh::contact_flags, 1);
    call(game::joint_splash_start, character, contact);
    ASSERT_EQ(t.size(), 48u);
    // Puts four copied bytes together as a big-endian word, so that fields can be checked by their
    // offset in the template.
    const auto word = [&](uint32_t o) { return uint32_t{t[o]} << 24 | uint32_t{t[o + 1]} << 16 | uint32_t{t[o + 2]} << 8 | t[o + 3]; };
    EXPECT_EQ(t[0x08], 5u) << "the character's id byte";
    EXPECT_EQ(word(0x0C), character);
    EXPECT_EQ(t[0x10], 1u) << "joint 1";
    EXPECT_EQ(game::bits_float(word(0x20)), 25.0f);
    EXPECT_EQ(game::bits_float(word(0x24)), 0.75f);
    EXPECT_EQ((std::vector<uint32_t>{uint32_t{t[0x28]} << 8 | t[0x29], t[0x2A], t[0x2B], t[0x2C], t[0x2D]}),
              (std::vector<uint32_t>{30, 14, 2, 0xFF, 0}));
    const auto made = neighbours.calls_to(game::fn::joint_effect_create).back();
    EXPECT_EQ((std::vector<uint32_t>{made.u32("payload"), made.u32("tag"), made.u32("group")}), (std::vector<uint32_t>{0, 255, 0}));

    // The splash: a, p, q distinct so that a swap of the three shows.
    neighbours.fake(game::fn::bubble_spawn_damped);
    neighbours.fake(game::fn::char_water_contact, 0);
    const vaddr emitter = 0x805C0000;
    write_u32(emitter + 0x1C, character);
    write_u8(emitter + 0x0C, 4);
    write_u8(emitter + 0x01, 2);
    write_f32(hd::splash_floats, 0.5f);
    write_f32(hd::splash_floats + 4, 10.0f);
    write_f32(hd::splash_floats + 8, 2.0f);
    draws->script_unit({0.5f, 0.25f, 1.0f});
    // Zero draws give the shortest lifetime, 50, and the lowest alpha, 100, leaving the unit draws
    // as the only variation.
    draws->script_u32({0, 0});
    game::fn::joint_splash_emit(rdram, &ctx, 1.0f, 60.0f, 3.0f, 0.0f, -2.0f, 0.0f, game::ptr(emitter));
    const auto b = neighbours.calls_to(game::fn::bubble_spawn_damped).at(0);
    EXPECT_EQ(game::read_vec3(rdram, b.address("position")).z, 3.0f);
    const game::Vec3 v = game::read_vec3(rdram, b.address("velocity"));
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    // The first draw, 0.5, gives 98 + 199 = 297. Times the first planted float, 0.5, and the
    // joint's speed of 2 this is 297 again, and its sign is opposite to the joint's -2.
    EXPECT_FLOAT_EQ(v.y, (0.5f * 196.0f + 199.0f) * 0.5f * 2.0f) << "against the joint's downward move: up";
    // The second draw, 0.25, times the planted 10 adds 2.5 to 454, and the planted 2 doubles it to
    // 913.
    EXPECT_FLOAT_EQ(b.f32("acceleration"), (0.25f * 10.0f + 454.0f) * 2.0f);
    EXPECT_EQ(b.f32("size"), 202.0f);
    EXPECT_EQ((std::vector<uint32_t>{b.u32("lifetime"), b.u32("alpha"), b.u32("variant"), b.u32("tag"), b.u32("group")}),
              (std::vector<uint32_t>{50, 100, 1, 4, 2}));
}

TEST_F(HolderHooks, ChunkFadesAndRingSpawns) {
    // The chunk holds its tail's address at 0x98, and the alpha being faded is a byte of that
    // tail.
    const vaddr chunk = 0x805A0000, tail = 0x805A1000;
    write_u32(chunk + 0x98, tail);
    struct Case {
        recomp_func_t* hook;
        int16_t ticks;
        uint8_t alpha, after;
    };
    // The alpha is held to 16 times the ticks left in the fast fade and 8 times in the slow one:
    // 10 ticks give 160 and 80. It is not raised: 20 ticks allow 320 and leave 200, and 2 slow
    // ticks allow 16 and leave 10. Ticks below zero give 0 and must not wrap round to a large
    // byte.
    for (const Case& c : {Case{game::chunk_fade_fast, 20, 200, 200}, Case{game::chunk_fade_fast, 10, 200, 160},
                          Case{game::chunk_fade_slow, 10, 200, 80}, Case{game::chunk_fade_slow, -3, 200, 0},
                          Case{game::chunk_fade_slow, 2, 10, 10}}) {
        write_u16(chunk + 0x1C, static_cast<uint16_t>(c.ticks));
        write_u8(tail + 0x1B, c.alpha);
        EXPECT_EQ(call(c.hook, chunk), 1u);
        EXPECT_EQ(read_u8(tail + 0x1B), c.after) << c.ticks;
    }
    // One spawn callback per ring point, each answering 1 to go on.
    const vaddr context = 0x805B0000;
    // The context that the ring pair hands to its callbacks: the contact, the group and the look.
    write_u32(context, 0x805B1000);
    write_u32(context + 4, 3);
    write_u8(context + 8, 0);
    const uint32_t f0 = game::float_bits(0.0f);
    write_f32(rd::sprays + 0x18, 2.5f);  // the spray's least size
    EXPECT_EQ(call(game::ring_chunk_spawn, 2u, 0u, f0, f0, f0, f0, f0, f0, 64u, 0u, f0, 1u, f0, context, 9u), 1u);
    EXPECT_EQ(call(game::ring_spray_spawn, 2u, 0u, f0, f0, f0, f0, f0, f0, 64u, 0u, f0, 1u, f0, context, 9u), 1u);
    const auto l = neighbours.calls_to(game::fn::lit_model_chunk_create).at(0);
    EXPECT_EQ(l.address("contact"), 0x805B1000u) << "the ring's FloorContact";
    EXPECT_EQ(l.u32("group"), 3u) << "the ring's group";
    EXPECT_EQ(l.words({"setting_f", "tag"}), (std::vector<uint32_t>{0, 9})) << "the ring's tag";
    const auto drop = neighbours.calls_to(game::fn::drop_effect_create).at(0);
    EXPECT_EQ(drop.u32("group"), 3u);
    EXPECT_EQ((std::vector<float>{drop.f32("size"), drop.f32("splat_scale"), drop.f32("splash_scale")}),
              (std::vector<float>{2.5f, 1.0f, 1.0f}));
}

// One ring point's chunk and spray from planted descriptors of distinct
// values and scripted draws: the chunk's descriptor, motion block and
// words, its velocity as the speed times the sine products, and the
// spray's direction and burst words.
TEST_F(HolderHooks, ARingPointThrowsItsChunkAndSprayFromTheirDescriptors) {
    constexpr vaddr cos_table = 0x8009A220, context = 0x805B0000, contact = 0x805B1000;
    // Plants a quarter turn in 64 steps. The last entry is written as an exact 0, because the
    // computed cosine of a rounded quarter turn is a tiny number and not zero.
    for (uint32_t i = 0; i <= 64; i++) {
        write_f32(cos_table + 4 * i, i == 64 ? 0.0f : static_cast<float>(std::cos(i * 3.14159265358979 / 128.0)));
    }
    write_u32(context, contact);
    write_u32(context + 4, 3);
    write_u8(context + 8, 2);
    write_u8(rd::look_fades + 2, 1);
    write_u8(rd::look_models + 2, 0x33);
    // Row 2 has no rings and no sprite. Its second byte names chunk 2 and its fourth spray 1, so
    // the callbacks must find their descriptors by these indices and not by the pair's number.
    write_bytes(rd::pairs + 5 * 2, {0xFF, 2, 0xFF, 1, 0xFF});
    const vaddr d = rd::chunks + rd::chunk_size * 2;
    // Most of the descriptor comes as a least value followed by a range. The integer ranges
    // include their end: 50 after the alpha of 100 means a remainder by 51, and 11 after the
    // lifetime of 30 a remainder by 12.
    write_bytes(d, {100, 50});
    write_u16(d + 2, 10);
    write_u16(d + 4, 20);
    write_f32(d + 0x08, 100.3f);
    write_f32(d + 0x0C, 40.0f);
    write_u32(d + 0x10, 2);
    write_u32(d + 0x14, 3);
    write_u16(d + 0x18, 30);
    write_u16(d + 0x1A, 11);
    write_f32(d + 0x1C, 4.5f);
    write_f32(d + 0x20, 2.0f);
    write_f32(d + 0x24, 0.75f);
    write_f32(d + 0x28, 0.5f);
    write_f32(d + 0x2C, 0.6f);
    std::vector<uint8_t> desc, motion, render;
    // Copies a block out of game memory while the call that passed it is still running.
    const auto bytes = [](uint8_t* rd, vaddr at, uint32_t n) {
        std::vector<uint8_t> b;
        for (uint32_t i = 0; i < n; i++) b.push_back(game::read_u8(rd, at + i));
        return b;
    };
    neighbours.fake(game::fn::lit_model_chunk_create, [&](uint8_t* rd, recomp_context*) {
        const auto c = neighbours.last(game::fn::lit_model_chunk_create);
        desc = bytes(rd, c.address("descriptor"), 28);
        motion = bytes(rd, c.address("header"), 32);
        render = bytes(rd, c.address("render"), 32);
    });
    const auto f = [](float v) { return game::float_bits(v); };
    // The scripts are given in the order in which the routine draws. For the floats, 0.25 sets the
    // speed, 100.3 + 10 = 110.3, 0.5 gives 4.5 + 1 = 5.5 and 0.125 gives 0.75 + 0.0625 = 0.8125.
    draws->script_unit({0.3f});
    draws->script_u32({17, 7});
    draws->script_unit({0.25f});
    draws->script_u32({5, 7});
    draws->script_unit({0.5f, 0.125f});
    // The point's own height is 99 and the centre's 8.5, so the two cannot be confused in the
    // result.
    EXPECT_EQ(call(game::ring_chunk_spawn, 2u, 1u, f(11.25f), f(99.0f), f(-6.5f), f(1.0f), f(8.5f), f(2.0f), 35u, 0u, f(30.0f),
                   2u, f(0.0f), context, 9u),
              1u);
    EXPECT_EQ(draws->order(), "RUURUURR");
    ASSERT_EQ(desc.size(), 28u);
    const auto be32 = [](const std::vector<uint8_t>& b, uint32_t o) {
        return uint32_t{b[o]} << 24 | uint32_t{b[o + 1]} << 16 | uint32_t{b[o + 2]} << 8 | b[o + 3];
    };
    const auto bef = [&](const std::vector<uint8_t>& b, uint32_t o) { return game::bits_float(be32(b, o)); };
    EXPECT_EQ((std::vector<float>{bef(desc, 0), bef(desc, 4), bef(desc, 8)}), (std::vector<float>{11.25f, 8.5f, -6.5f}))
        << "the point's x and z at the centre's height";
    EXPECT_EQ(be32(desc, 0x0C), (37u << 16) | 1u) << "lifetime 30 + 7 % 12, then 1";
    EXPECT_EQ(be32(desc, 0x10), 1u);
    EXPECT_EQ(desc[0x15], 3u) << "pieces 2 + 5 % 4";
    // Asks the game's own routine for the value, so that the comparison below can be exact. The
    // mask brings an angle such as 35 - 64 = -29 back to the byte 227.
    const auto sine = [this](uint32_t a) {
        game::fn::cos_byte_angle(rdram, &ctx, a & 0xFF);
        return ctx.f0.fl;
    };
    const float speed = 100.3f + 0.25f * 40.0f, sp = sine(17), across = sine(35 - 64), along = sine(35);
    // In floats the two ways of multiplying can differ in the last bit. The values are chosen so
    // that they do, since the check on the velocity could not tell the order of the products
    // otherwise.
    ASSERT_NE(speed * (sp * across), speed * sp * across) << "a fixture where the groupings differ";
    EXPECT_EQ(bef(motion, 0), 5.5f);
    EXPECT_EQ(f(bef(motion, 4)), f(speed * (sp * across)));
    EXPECT_EQ(f(bef(motion, 8)), f(-speed * sine(17 - 64)));
    EXPECT_EQ(f(bef(motion, 12)), f(speed * (sp * along)));
    EXPECT_EQ(bef(motion, 0x10), 0.8125f);
    EXPECT_EQ(bef(motion, 0x14), 8.5f);
    EXPECT_EQ((std::vector<uint8_t>(motion.begin() + 0x18, motion.end())), (std::vector<uint8_t>{0x2B, 0x33, 255, 117, 0, 0, 0, 0}))
        << "flags 8, the look's 0x20 and the second form's 3; the look's model, 255, alpha 100 + 17 % 51";
    EXPECT_EQ(render, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0x16, 0x06, 0, 0, 0, 0, 1,
                                             0, 0, 0, 16, 0, 0, 0, 128, 0, 0, 0, 32, 0, 9, 0, 0}));
    const auto chunk = neighbours.calls_to(game::fn::lit_model_chunk_create).at(0);
    EXPECT_EQ(chunk.words({"extra", "first_routine", "second_routine", "end_routine", "floor_routine", "water_routine", "setting_f",
                           "lights", "light_word", "tag", "group"}),
              (std::vector<uint32_t>{0, 1, 8, 0, 6, 2, 0, 0, 0, 9, 3}));
    EXPECT_EQ(chunk.address("contact"), contact);

    const vaddr s = rd::sprays + rd::spray_size * 1;
    // Again least values and ranges: the length is 2.5 + 0.75 x 4 = 5.5, the size 6 + 0.25 x 3 =
    // 6.75 and the acceleration -1.5 + 0.5 x 0.75 = -1.125.
    write_u16(s + 0x04, 5);
    write_u16(s + 0x06, 9);
    write_f32(s + 0x08, 2.5f);
    write_f32(s + 0x0C, 4.0f);
    write_u16(s + 0x10, 40);
    write_u16(s + 0x12, 9);
    write_bytes(s + 0x14, {120, 30});
    write_f32(s + 0x18, 6.0f);
    write_f32(s + 0x1C, 3.0f);
    write_f32(s + 0x20, -1.5f);
    write_f32(s + 0x24, 0.75f);
    write_f32(s + 0x28, 0.4f);
    // Faked so that the angles and the length can be read as they were passed; the direction
    // itself is not worked out here.
    neighbours.fake(game::fn::dir_from_angles);
    // Drops what is left of the chunk's script and its record of the order, so the spray's draws
    // are checked by themselves.
    draws->clear();
    draws->script_u32({12});
    draws->script_unit({0.75f, 0.5f});
    draws->script_u32({23, 45});
    draws->script_unit({0.25f, 0.5f});
    EXPECT_EQ(call(game::ring_spray_spawn, 2u, 1u, f(11.25f), f(99.0f), f(-6.5f), f(1.0f), f(8.5f), f(2.0f), 35u, 0u, f(30.0f),
                   2u, f(0.0f), context, 9u),
              1u);
    EXPECT_EQ(draws->order(), "URRUURR");
    const auto dir = neighbours.calls_to(game::fn::dir_from_angles).at(0);
    EXPECT_EQ(dir.words({"yaw", "pitch"}), (std::vector<uint32_t>{35, 7})) << "pitch 5 + 12 % 10";
    EXPECT_EQ(dir.f32("length"), 5.5f);
    const auto drop = neighbours.calls_to(game::fn::drop_effect_create).at(0);
    // The drop must be given the same block that the direction was written to.
    EXPECT_EQ(drop.address("velocity"), dir.address("out"));
    EXPECT_EQ(game::read_vec3(rdram, drop.address("position")).x, 11.25f);
    EXPECT_EQ((std::vector<float>{drop.f32("acceleration"), drop.f32("size"), drop.f32("splat_scale"), drop.f32("splash_scale")}),
              (std::vector<float>{-1.125f, 6.75f, 1.0f, 1.0f}));
    EXPECT_EQ(drop.words({"kind", "lifetime", "alpha", "callback", "lit", "wobble", "bounce", "tag", "group"}),
              (std::vector<uint32_t>{2, 43, 134, 0, 1, 1, 0, 9, 3}))
        << "lifetime 40 + 23 % 10, alpha 120 + 45 % 31, 0.5 not below 0.4";
    EXPECT_EQ(drop.address("contact"), contact);
}

// A landed chunk's height and triangle are its routine's stack arguments:
// read before the routine opens a frame of its own, the mark lands at that
// height, on that triangle.
TEST_F(HolderHooks, ALandedChunkMarksTheFloorWhereItLanded) {
    namespace lo = game::lit_object;
    const vaddr chunk = 0x805A0000, tail = 0x805A1000, parts = 0x805A2000, triangle = 0x805A3000;
    // The chunk is reached through two pointers: its parts, whose first entry gives the x and z of
    // the mark, and its tail.
    write_u32(chunk + lo::parts.offset, parts);
    write_u8(chunk + lo::first_part.offset, 0);
    write_u32(chunk + lo::tail.offset, tail);
    write_f32(parts, 7.0f);
    write_f32(parts + 8, -9.0f);
    write_f32(tail, 1.0f);
    neighbours.fake(game::fn::room_effect_variant, 2);
    write_u8(chunk + game::listed_object::tag, 0x2A);
    write_u8(chunk + game::listed_object::group, 4);
    struct Mark {
        vaddr triangle;
        float x, y, z;
    };
    std::vector<Mark> marks;
    // Makes a fake that reads the triangle and the point from the given argument words. The point
    // is an address, so its three floats are read during the call.
    const auto record = [&](unsigned triangle_word, unsigned point_word) {
        return [&marks, triangle_word, point_word](uint8_t* rd, recomp_context* cx) {
            const vaddr p = game::arg_word(rd, cx, point_word);
            marks.push_back({game::arg_word(rd, cx, triangle_word), game::read_f32(rd, p), game::read_f32(rd, p + 4),
                             game::read_f32(rd, p + 8)});
        };
    };
    neighbours.fake(game::fn::splat_on_surface, record(3, 4));
    neighbours.fake(game::fn::splat_scatter, record(3, 4));
    draws->script_u32({1, 0});
    EXPECT_EQ(call(game::chunk_land_splat, chunk, 0u, 0u, 0u, game::float_bits(20.0f), triangle), 1u);
    // Another height and another triangle than in the first call, so values left on the stack by
    // that call would be noticed.
    EXPECT_EQ(call(game::chunk_land_scatter, chunk, 0u, 0u, 0u, game::float_bits(-35.0f), triangle + 0x40), 1u);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].triangle, triangle);
    EXPECT_EQ(marks[0].y, 20.0f) << "the height it landed at";
    // The x and z are those of the chunk's first part, while the height comes from the argument.
    EXPECT_EQ(marks[0].x, 7.0f);
    EXPECT_EQ(marks[0].z, -9.0f);
    EXPECT_EQ(marks[1].triangle, triangle + 0x40);
    EXPECT_EQ(marks[1].y, -35.0f);
    EXPECT_EQ(neighbours.calls_to(game::fn::splat_scatter).at(0).words({"material", "tag", "group"}),
              (std::vector<uint32_t>{2, 0x2A, 4}))
        << "the room's look, the chunk's tag and group";
}

} // namespace holder_hooks_test
